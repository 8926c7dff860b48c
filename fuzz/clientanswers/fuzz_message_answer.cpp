// An MSGS answer as any server might send it: only whole message lines are taken, each text at most 255
// characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "client/core/ServerMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<CServerMessage> messages = ParseMessageAnswer(text, os::DateTime{2026, 12, 13, 21, 30, 15});
  if (!messages.empty() && text.find("MSGS:") == std::string_view::npos) std::abort();
  for (const CServerMessage& m : messages) {
    if (m.Text.size() > 255) std::abort();
    if (m.Time != u"21.30:015") std::abort();
  }
  // Each message line takes at least its three separators, its line feed and its carriage return.
  if (messages.size() * 5 > size) std::abort();
  return 0;
}
