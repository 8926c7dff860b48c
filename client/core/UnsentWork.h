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

// The host path of a waiter's file in the device folder \Telvra\.
std::string UnsentWorkPath(std::string_view waiterCode);

// The file's text, and its reading: false for a text that is not a whole file of this form (cut short, garbled),
// which is then taken as no work at all.
std::string EncodeUnsentWork(const TUnsentWork& work);
bool DecodeUnsentWork(std::string_view text, TUnsentWork& work);

// Replaces the file at `path` with `work`: written beside it, flushed to the device, then put in its place. Work
// that is empty removes the file. False when the file could not be written; the last good copy then stays.
bool WriteUnsentWork(const std::string& path, const TUnsentWork& work);
// Reads the file at `path`; false (and `work` empty) when there is none or it cannot be read.
bool ReadUnsentWork(const std::string& path, TUnsentWork& work);
