// A REGIS answer as any server might send it, cut, echoed or garbled: its lines are read without reading outside
// the text, and a waiter is taken only from an answer whose status line is a digit other than "0" and whose code
// line holds digits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/core/Registration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The answer's data as the connection holds it: followed by a zero.
  const std::string text(reinterpret_cast<const char*>(data), size);
  TRegistrationAnswer answer;
  if (ReadRegistrationAnswer(text.c_str(), answer) != ERegistrationAnswer::Registered) return 0;
  if (answer.status.size() != 1 || answer.status[0] < '1' || answer.status[0] > '9') std::abort();
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (answer.code.empty() || !std::all_of(answer.code.begin(), answer.code.end(), digit)) std::abort();
  if (answer.code.size() > 40 || answer.name.size() > 256) std::abort();
  return 0;
}
