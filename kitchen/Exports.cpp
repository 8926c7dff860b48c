// The exports of the kitchen display library: one sender per process, logging beside the library's own file.
#include <dlfcn.h>

#include <exception>
#include <string>

#include "kitchen/Lumora.h"
#include "kitchen/display/VduSender.h"

#define LUMORA_EXPORT __attribute__((visibility("default")))

namespace {

// The file this code was loaded from, whatever name or folder the host loaded it by.
std::string OwnLibraryFile() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnLibraryFile), &info) && info.dli_fname) return info.dli_fname;
  return LUMORA_LIBRARY_FILE;
}

TVduSender& Sender() {
  // Destroyed when the library is unloaded, which closes its socket.
  static TVduSender sender(OwnLibraryFile());
  return sender;
}

}  // namespace

// Neither export lets an exception reach the host.
extern "C" LUMORA_EXPORT bool InitDLL(std::uint16_t Port, std::int32_t RestCode) {
  try {
    return Sender().InitDLL(Port, RestCode);
  } catch (const std::exception&) {
    return false;
  }
}

extern "C" LUMORA_EXPORT bool SendOrder(const char* Buffer, std::int32_t Count) {
  try {
    return Sender().SendOrder(Buffer, Count);
  } catch (const std::exception&) {
    return false;
  }
}

// Compile-time check that the exports match the types the server binds them as.
[[maybe_unused]] static constexpr TLumoraInitDLL kInitDLLType = &InitDLL;
[[maybe_unused]] static constexpr TLumoraSendOrder kSendOrderType = &SendOrder;
