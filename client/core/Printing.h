// Bill printing: the order dialog composes a bill (PrintBill) into the print queue, and the print thread sends the
// queued bills one by one to the portable printer through the printer library loaded from \Telvra\.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/DynLib.h"
#include "platform/printer/BixolonPrn.h"

class CMenuModel;
class CTableOrder;
class CWaiterSession;

inline constexpr int PRINT_MODE = 28;             // PrintText's first argument
inline constexpr std::size_t PRINT_TEXT_MAX = 4000;  // wide characters of one job's text
inline constexpr std::size_t PRINT_BYTES_MAX = 4095;  // bytes of the text in the printer's code page

struct CPrintJob {
  std::vector<std::u16string> lines;
  std::int32_t number = 0;
  std::u16string tableName;  // at most 10 characters
};

class CPrintQueue {
 public:
  // A copy of the oldest job, or null when there is none.
  std::unique_ptr<CPrintJob> TakeFirstJob();
  // Removes the first job with that number.
  void RemoveJob(std::int32_t number);
  // Appends a job under the next number; returns the number.
  std::int32_t AddJob(CPrintJob job);
  std::size_t JobCount();

  std::uint8_t m_bPrintAll = 1;  // a bill lists all lines; clear: only the lines added since the order was opened
  std::int32_t m_JobCounter = 1;

 private:
  std::mutex m_Lock;
  std::vector<CPrintJob> m_Jobs;
};

// The printer library with its entry points, made on the first printed job and kept for the program's life.
class CPrinterDll {
 public:
  CPrinterDll();
  ~CPrinterDll();

  bool Loaded() const { return m_Lib.Loaded(); }

  TOpenReader m_pOpenReader = nullptr;
  TOpenPrinter m_pOpenPrinter = nullptr;
  TClosePrinter m_pClosePrinter = nullptr;
  TReadTracks m_pReadTracks = nullptr;
  TCancelReadTracks m_pCancelReadTracks = nullptr;
  TPrintText m_pPrintText = nullptr;
  TSetCharSett m_pSetCharSett = nullptr;
  std::uint8_t m_bOpened = 0;

 private:
  os::DynLib m_Lib;
};

// -10 when the library is not loaded, -2 when OpenPrinter is missing, else OpenPrinter's result.
int PrinterOpen(const std::u16string& port, char* answer);
// -10 when the library is not loaded, -3 when the printer is not open, -2 when PrintText is missing, else
// PrintText's result for the text in the printer's code page.
int PrinterPrintText(const std::u16string& text, char* answer);

// The printer for one job: opens it when it is not open yet (again after a failed open).
class CPrinterSession {
 public:
  CPrinterSession();
  void SetCharSet(int charSet);
  void Print(const std::u16string& text);
  bool Succeeded() const { return m_bSuccess != 0; }

 private:
  std::uint8_t m_bSuccess = 0;
};

// The print queue of the program; null while printing is off.
extern CPrintQueue* g_pPrintQueue;

// Creates the queue and starts the print thread. A print.xml that names an unknown port is refused: printing then
// follows the settings alone, and PrintSetupProblem says why.
void StartPrintQueue();
// Why print.xml was refused by the last start, in the language of the settings; empty when it was not.
std::u16string PrintSetupProblem();
// Stops and joins the print thread, then frees the queue.
void StopPrintQueue();

// Composes the bill of `order` for `session`'s waiter and appends it to `queue`; nothing when the order has no line
// from its first unsent line on.
void PrintBill(CPrintQueue* queue, const CTableOrder& order, const CWaiterSession& session);
// The lines of a bill as PrintBill composes them, and its total. Quantities print with the decimals of their
// dishes in `menu` (ORDFCL QDN without it), at least one.
std::vector<std::u16string> ComposeBill(const CTableOrder& order, const std::u16string& waiterName, bool printAll,
                                        double* total = nullptr, const CMenuModel* menu = nullptr);
// A job's text as the printer gets it: each line followed by a line feed, then "-" on a line of its own.
std::u16string JobText(const CPrintJob& job);
// The bytes of the text in the printer's code page: a character the code page lacks becomes "?", and so does a
// control character other than the line feed, so no text can send the printer a command.
std::string PrinterBytes(const std::u16string& text);
