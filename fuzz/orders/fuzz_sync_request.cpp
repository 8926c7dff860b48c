// A SYNC request's data as a handheld might send it, whatever it holds: read into checks, and every check's lines
// written back as an answer. Nothing may read outside the input; a check never keeps a table code longer than its
// field or more sessions to clear than its list; every counted record of the answer fits its 255 bytes and carries
// the next counter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/orders/BillExchangeText.h"
#include "sim/handheld/SyncPayload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view request(reinterpret_cast<const char*>(data), size);
  const auto checks = VQ7GetChecksFromDatagram(request);
  TAnswerList answers;
  for (const TNCheck& check : *checks) {
    if (check.FTableNum.empty() || check.FTableNum.size() > 4 * kCheckTableLen) std::abort();
    if (check.FDelSessions.size() > kMaxDelSessions) std::abort();
    TAnswer& answer = *answers.Add();
    answer.FTable1 = answer.FTable2 = check.FTableNum;
    answer.FGuests = check.FGuests;
    answer.FLastUpdate = check.FLastUpdate;
    answer.FVisitID = check.FVisitID;
    answer.FOrderID = check.FOrderID;
    for (const TNCheckLine& line : check.FCheckLines) *answer.FCheckLines.Add() = line;
  }
  const std::string text = VQ7CreateAnswerText(answers, {2024, 3, 5, 9, 7, 0, 0});
  int counter = 0;
  for (const handheld::TSyncRecord& record : handheld::SplitSyncAnswer(text)) {
    const std::size_t n = record.fields.size();
    if (n < 2 || record.fields[n - 2] != "NUML") continue;
    std::size_t length = 1;
    for (const std::string& field : record.fields) length += field.size() + 1;
    if (length > kRecordLen || record.fields[n - 1] != std::to_string(++counter)) std::abort();
  }
  if (counter < 2) std::abort();
  return 0;
}
