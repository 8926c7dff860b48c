// The texts of the bill exchange: the SYNC request that a handheld sends (checks with their lines) and the answer
// the server sends back (the waiter's open orders). Both are records that end with a carriage return, made of
// fields that each end with a line feed.
//
//   request:  TAKE CHECK\n<waiter>\n<table>\n<visit>\n<order>\n<guests>\n<stored>\n<mark>\n<$ or 0>\n...\r
//             1\nd\n<item>\n<saved>\n<qnt>\n<parent>\n<price>\n<seat>\n<session>\nNONE\n\r  ...  $\n\r
//   answer:   TIME\n<y>\n<m>\n<d>\n<h>\n<min>\nNUML\n1\n\r  TABL...  LBLS..  CLSD..  CKLN...  EOTB...  $\nNUML\n<n>\n\r
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os/Clock.h"
#include "server/orders/BillExchangeModel.h"

class TSessionRequest;

// Longest record the reader keeps and the writer writes (bytes, the carriage return included for the writer).
inline constexpr std::size_t kRecordLen = 255;

// Reads the record that starts at `position`: its bytes up to and including the carriage return, of which only the
// first kRecordLen are kept. Advances `position` past the carriage return. False when the buffer ends first.
bool GetNextRecord(std::string_view buffer, std::string& record, std::size_t& position);
// Field n (from 1) of a record: the text between the (n-1)-th and the n-th line feed; empty when the record has
// fewer than n line feeds.
std::string getfield(int n, std::string_view record);

// The checks of a SYNC request's data (FullLength - 30 bytes). Checks whose end record never came are dropped.
std::unique_ptr<TNCheckList> VQ7GetChecksFromDatagram(std::string_view data);

// The answer text for these orders, the head record carrying `now`.
std::string VQ7CreateAnswerText(const TAnswerList& answers, const os::DateTime& now);
// Writes the answer into the request's buffer: Data the text without terminator, FullLength 30 + length,
// CurrLength the length, Command "SYNC", Seq 5. When the text cannot be made, logs "Call SendAnswer error" and
// leaves the buffer as it was (false).
bool VQ7CreateAnswerDatagram(TSessionRequest& request, const TAnswerList& answers);
// The error answer: Data the text and a zero byte, FullLength 30 + length + 1, CurrLength the length (plus one when
// countTerminator), Command "SYNC", Seq 5.
void VQ7CreateErrorAnswer(TSessionRequest& request, const std::string& text, bool countTerminator);

// "%8.3f" with "." whatever the locale: three decimals, right-aligned in at least eight characters.
std::string FormatAmount(double value);
