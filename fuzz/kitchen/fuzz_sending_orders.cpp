// Any document given to SendOrder is either refused or becomes packets whose every field fits and reads back as it
// was written.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "kitchen/display/OrderDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<TVduOrder> orders;
  try {
    orders = ReadSendingOrders(std::string_view(reinterpret_cast<const char*>(data), size), "CP1251");
  } catch (const std::runtime_error&) {
    return 0;
  }
  for (const TVduOrder& order : orders) {
    for (const TVduPacket& packet : OrderPackets(order, {1, 2})) {
      const TVduPacketBytes bytes = EncodeVduPacket(packet);  // throws, and so aborts, when a field does not fit
      std::string error;
      const auto back = DecodeVduPacket(bytes, error);
      if (!back) std::abort();
      // NaN quantities cannot compare equal; the reader never yields them.
      if (!(*back == packet)) std::abort();
    }
  }
  return 0;
}
