// A REGIS answer as any server might send it, cut, echoed or garbled: its lines are read without reading outside
// the text, and no waiter is taken from an answer whose status line says there is none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/core/Registration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The answer's data as the connection holds it: followed by a zero.
  const std::string text(reinterpret_cast<const char*>(data), size);
  TRegistrationAnswer answer;
  if (!ReadRegistrationAnswer(text.c_str(), answer)) return 0;
  if (answer.status == "0") std::abort();
  if (answer.code.size() > 40 || answer.name.size() > 256) std::abort();
  return 0;
}
