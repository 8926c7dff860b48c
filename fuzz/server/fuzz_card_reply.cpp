// The card server's answer about a card, whatever it holds: the first input byte picks the code page of the holder's
// name, the rest is the reply. A card is usable only with status 0, a whole name and lock status 0, and then has no
// reason; nothing is read past the reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "server/orders/CardDialogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kCodePages[] = {"CP1251", "CP1252", "UTF-8", "CP866"};
  // A copy of its own, so that a read past the reply is seen.
  const std::vector<uint8_t> reply(data + 1, data + size);
  const TCardCheck check = ReadCardInformation(reply.data(), reply.size(), kCodePages[data[0] % 4]);
  if (check.usable && (!check.reason.empty() || reply.empty() || reply[0] != 0)) std::abort();
  if (!check.usable && check.reason.empty()) std::abort();
  return 0;
}
