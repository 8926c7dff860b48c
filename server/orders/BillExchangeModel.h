// The bill exchange's objects: the checks a handheld sends with SYNC (a bill per table with its lines) and the
// answers the server sends back (one per open order of the waiter), as the request parser and the answer writer
// of BillExchangeText.h fill and read them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/refdata/RefLists.h"

// Kind of a bill line.
enum class DishType : uint8_t {
  Bludo = 0,        // dish
  Modificator = 1,  // modifier
  Divider = 2,      // course divider
  Combo = 3,
  ComboMeal = 4,  // a dish inside a combo
};

// Command of a TABL record of the answer; the handheld acts on each (the server writes CRTB).
enum class TableComm : uint8_t {
  OKNM = 0,
  CNTB = 1,
  CCTB = 2,
  CLTB = 3,
  NEDTB = 4,
  CNCCTB = 5,
  CRTB = 6,
  PRCH = 7,
  HRDCP = 8,
  ERRTB = 9,
  LCTB = 10,
  CARD = 11,
  CARDPAY = 12,
  QNTOUT = 13,
};

// Longest table code and last-update mark a check keeps.
inline constexpr std::size_t kCheckTableLen = 11;
inline constexpr std::size_t kCheckLastUpdateLen = 12;
// Sessions to clear a check holds; the handheld's list is cut here.
inline constexpr std::size_t kMaxDelSessions = 99;
// Guest labels and closed-seat flags an answer has room for.
inline constexpr int kAnswerLabelSlots = 100;

struct TNCheckLine {
  int32_t Shifr = 0;  // menu item
  int32_t iQnt = 0;   // thousandths of a portion
  DishType Flag = DishType::Bludo;
  int32_t ParShifr = 0;  // the parent line's item
  int64_t iPrice = 0;
  bool Saved = true;
  bool Draft = false;
  int32_t Seat = 0;
  std::string Name;  // UTF-8; the open name of a modifier
  int32_t Session = 0;
  bool Printed = false;
  int64_t Paid = 0;
  int32_t UNI = 0;  // the line's identifier on the POS server
  int64_t Amount = 0;
  int32_t CourceCode = 0;
};

class TNCheckLineList : public TVQ7Collection<TNCheckLine> {};

// One bill of the request.
struct TNCheck {
  std::string FTableNum;  // UTF-8, at most kCheckTableLen characters
  int16_t FGuests = 0;
  bool FIsNew = false;  // line records follow the header
  bool FInfoCorrect = false;
  int16_t FStoredLines = 0;  // lines already on the POS server; the lines from this index on are new
  std::string FLastUpdate;   // at most kCheckLastUpdateLen characters
  double FTotal = 0;
  TNCheckLineList FCheckLines;
  bool FCookLater = false;
  uint32_t FCardCode = 0;
  double FMaxSum = 0;
  uint8_t FPayOff = 0;
  uint8_t FPrintPreCheck = 0;
  int32_t FVisitID = 0;
  int32_t FOrderID = 0;
  // Sessions to clear, in request order: at most kMaxDelSessions, none of them 0.
  std::vector<int32_t> FDelSessions;

  // The number of lines from FStoredLines on (0 when FStoredLines is at or past the end).
  int NewLineCount() const;
};

class TNCheckList : public TVQ7Collection<TNCheck> {
 public:
  // Writes every check into the export folder and to the kitchen displays (export mode). Runs the writer installed
  // with SetBillExportWriter; does nothing while none is installed. False, with the reason for the handheld in
  // `error`, when a bill could not be written.
  bool WriteToDir(const std::string& folder, std::string& error) const;
};

// One open order of the answer.
struct TAnswer {
  TableComm FCommand = TableComm::OKNM;
  std::string FTable1;  // at most kCheckTableLen characters
  std::string FTable2;
  int16_t FGuests = 0;
  std::string FLastUpdate;  // at most kCheckLastUpdateLen characters
  double FTotal = 0;
  uint32_t FCardCode = 0;
  double FMaxSum = 0;
  uint8_t FPayOff = 0;
  bool FPreCheck = false;
  TNCheckLineList FCheckLines;
  int32_t FVisitID = 0;
  int32_t FOrderID = 0;
  int64_t FSumToPay = 0;  // not divided by the price scale
  std::array<std::string, kAnswerLabelSlots> Labels;
  int32_t LabelsNumber = 0;
  std::array<bool, kAnswerLabelSlots> SeatClosed{};
};

class TAnswerList : public TVQ7Collection<TAnswer> {};

// The export mode's writer: called with the parsed checks of a SYNC and the export folder ([EXTSAVE] Dir), under the
// reference-data lock. Each check's new lines are its lines from FStoredLines on. The bill export installs it at
// start-up; an empty function takes it out again. It returns false, with the reason in `error`, when a bill could
// not be written.
using TBillExportWriter =
    std::function<bool(const TNCheckList& checks, const std::string& folder, std::string& error)>;
void SetBillExportWriter(TBillExportWriter writer);
