// Handheld datagrams through the order server's session thread, whatever they hold: the header checks, the dispatch
// and every handler's fields, with the POS simulator serving the demo restaurant behind them. Nothing may read or
// write outside the session buffer, and the session must end when the handheld stops sending.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/support/FuzzServer.h"
#include "server/orders/Dispatcher.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzserver::UseProgramDir("fuzz_session");
  fuzzserver::LoadReferenceData();
  RegisterAllHandlers();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Orders that handlers created or changed are put back now and then, so the restaurant stays small.
  static unsigned runs = 0;
  if (++runs % 256 == 0) fuzzserver::ResetOrders();
  fuzzserver::RunSession(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
