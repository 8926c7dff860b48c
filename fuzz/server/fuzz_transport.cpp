// What a POS server sends over the transport, whatever it is: the handshake answer, flags and seed, the reply's
// request number, length and pieces, packed or not, from one connection or from the old protocol's second one. The
// first input byte picks the call (bit 0: CallVQ7XMLRPC2, else CallVQ7XMLRPCToStream with its fall-back); the rest
// is the server's bytes, connection after connection, separated by "T7CN". A call ends with a result and never
// writes more than the reply could hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/FuzzServer.h"
#include "server/foundation/Settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzserver::UseProgramDir("fuzz_transport");
  g_VQ7SERV.iRecvTimeout = 2;
  fuzzserver::TRawPos::Instance();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzzserver::TRawPos& pos = fuzzserver::TRawPos::Instance();
  const std::string address = pos.Address();
  pos.Serve(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1),
            [&] { fuzzserver::CallTransport((data[0] & 1) != 0, address); });
  return 0;
}
