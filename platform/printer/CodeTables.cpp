// The code tables a portable receipt printer offers, numbered as its "select character code table" command takes them.
#include "platform/printer/CodeTables.h"

#include <iterator>

namespace printer {

namespace {

struct TTable {
  int number;
  const char* codePage;
};

constexpr TTable kTables[] = {
    {0, "CP437"},   {2, "CP850"},   {3, "CP860"},   {4, "CP863"},   {5, "CP865"},   {13, "CP857"},
    {14, "CP737"},  {15, "ISO-8859-7"}, {16, "CP1252"}, {17, "CP866"}, {18, "CP852"}, {19, "CP858"},
    {36, "CP862"},  {45, "CP1250"}, {46, "CP1251"}, {47, "CP1253"}, {48, "CP1254"}, {49, "CP1255"},
    {50, "CP1256"}, {51, "CP1257"},
};

const TTable* Find(int number) {
  for (const TTable& table : kTables)
    if (table.number == number) return &table;
  return nullptr;
}

}  // namespace

std::string CodePageOfTable(int number) {
  const TTable* table = Find(number);
  return table ? table->codePage : kTables[0].codePage;
}

bool KnownTable(int number) { return Find(number) != nullptr; }

}  // namespace printer
