// A settings file as a server's registration answer or a person might write it: read, written back and read again
// without reading or writing outside any buffer. What is written always reads back, to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/core/ClientSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CClientSettings settings;
  if (!settings.ApplyXml(text)) return 0;
  const std::string written = settings.ToXml();
  CClientSettings again;
  if (!again.ApplyXml(written)) std::abort();
  if (again.ToXml() != written) std::abort();
  return 0;
}
