// A RIGHTS answer as any server might send it: only a whole answer gives rights, and never more table codes than
// the handheld keeps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "client/core/Registration.h"
#include "client/core/WaiterSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TRightsAnswer rights;
  const bool read = ReadRightsAnswer(text, rights);
  if (rights.tables.size() > RIGHTS_TABLES_MAX) std::abort();
  // A refused or unreadable answer leaves what it was given untouched.
  if (!read && (rights.a || rights.b || rights.c || !rights.tables.empty())) std::abort();
  if (read && (text.size() < 2 || text.substr(0, 2) != "0;")) std::abort();
  return 0;
}
