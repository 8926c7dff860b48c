// What the order server has not confirmed of one waiter's work, kept in the device folder so that a program that
// is stopped (a flat battery, a crash) loses none of it: the tables with unsent changes, the lines of a second pass
// whose answer never came, and the tables whose new order may have been made though NEWORD was never answered.
// One file per waiter; it is replaced whole, so that a stop in the middle of writing leaves the last good copy.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/core/TableList.h"

// Lines a second pass sent whose answer never came: the server may hold them or not, and the next first pass's
// answer tells which before any is sent again.
struct CUnconfirmedLines {
  std::int32_t visit = 0, order = 0;
  std::int32_t storedLines = 0;   // the stored count the pass stated
  std::vector<COrderItem> lines;  // the lines it sent after them, in order
};

// A table (as NEWORD sent it) whose new order the server may have made though NEWORD was never answered, with the
// orders (visit, order) the working list held when that NEWORD went: none of them is the one it made.
struct CUnansweredNewOrder {
  std::string table;
  std::vector<std::pair<std::int32_t, std::int32_t>> ordersBefore;
  bool operator==(const CUnansweredNewOrder&) const = default;
};

struct TUnsentWork {
  std::string waiter;                          // the waiter code the work belongs to
  std::vector<CTableOrder> tables;             // tables with changes the server has not confirmed, in list order
  std::vector<CUnconfirmedLines> unconfirmed;  // passes sent and never answered
  std::vector<CUnansweredNewOrder> newOrders;  // NEWORDs never answered
  bool Empty() const { return tables.empty() && unconfirmed.empty() && newOrders.empty(); }
};

// Whether a table holds work the server has not confirmed: changed here, or opened here and not yet created.
bool HoldsUnsentWork(const CTableOrder& table);

// The host path of a waiter's file in the device folder \Telvra\, and of the earlier copy kept beside it (".OLD").
std::string UnsentWorkPath(std::string_view waiterCode);
std::string EarlierUnsentWorkPath(const std::string& path);

// The table text a NEWORD of `table` sends, as an unanswered one is remembered by.
std::string NewOrderTableText(const CTableOrder& table);

// The file's text, and its reading. A file ends with a CRC-32 of all before it; every record must hold what the
// writer can write (known kinds, flags 0 or 1, no negative count, seat or new quantity, the current line within the
// lines). A file of the release before, without the checksum, is still taken (`oldFormat`), to be written anew at
// once. Anything else (cut short, one byte changed, emptied, garbled) is not a file of this form: false, `work`
// empty, `fault` saying why for the log.
std::string EncodeUnsentWork(const TUnsentWork& work);
struct TUnsentCheck {
  bool oldFormat = false;
  std::string fault;
};
bool DecodeUnsentWork(std::string_view text, TUnsentWork& work, TUnsentCheck* check = nullptr);

// Replaces the file at `path` with `work` (os::ReplaceFile: beside, flushed, renamed, folder flushed); the copy it
// replaces is kept beside as the earlier copy first. Work that is empty removes both. A file there that cannot be
// read is never written over nor removed: it is moved aside first (and nothing is written when it cannot be). False
// when the file could not be written; the last good copy then stays.
bool WriteUnsentWork(const std::string& path, const TUnsentWork& work);

// What reading a waiter's file found.
struct TUnsentRead {
  bool found = false;        // `work` holds what the file (or its earlier copy) kept
  bool damaged = false;      // the file could not be read (or is another waiter's): it was moved aside
  bool fromEarlier = false;  // `work` is the earlier copy's, taken in place of the damaged file
  std::string file;          // the damaged file's name in the folder ("UNSENT7_1002.TXT")
  std::string keptAs;        // the name it is kept under ("UNSENT7_1002.BAD-20261214-124500.TXT"); empty when it
                             // could not be moved (it then stays where it is, and is not written over)
  // The tables the damaged copy names, where they could be made out (none when it is another waiter's), or the
  // tables of the earlier copy taken.
  std::vector<std::u16string> tables;
};

// Reads waiter `waiter`'s file at `path`. A copy that cannot be read is moved aside beside it, never removed, and
// the earlier copy is taken in its place when that one is good; work from it whose fate the server may have settled
// since (lines past the stored count, orders not yet made) is marked to be checked against the server's view before
// anything is sent again. A file of the release before is written anew in this form.
TUnsentRead ReadUnsentWork(const std::string& path, std::string_view waiter, TUnsentWork& work);

// Tells the waiter, once, through the status interface (a box of information: his log-in goes on), that his file
// could not be read: where it is kept and which tables it held (or which the earlier copy brought back). Nothing
// when the read found no damage.
void TellUnreadableWork(const TUnsentRead& read);
