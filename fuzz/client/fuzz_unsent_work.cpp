// The waiter's file of unsent work as the device's storage may hand it back, whatever it holds: the reader reads
// each without reading outside it, and what it takes is what the writer writes again, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/core/UnsentWork.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TUnsentWork work;
  TUnsentCheck check;
  if (!DecodeUnsentWork(text, work, &check)) {
    if (!work.Empty() || check.fault.empty()) std::abort();  // a refused file gives no work, and says why
    return 0;
  }
  // Taken: written again and read back, it is the same work.
  const std::string written = EncodeUnsentWork(work);
  TUnsentWork again;
  TUnsentCheck checkAgain;
  if (!DecodeUnsentWork(written, again, &checkAgain) || checkAgain.oldFormat) std::abort();
  if (EncodeUnsentWork(again) != written) std::abort();
  return 0;
}
