// A stand-in kitchen display library for the binding tests: it remembers how InitDLL was called.
#include <cstdint>

namespace {
int g_initCalls = 0;
std::uint16_t g_port = 0;
std::int32_t g_restCode = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) bool InitDLL(std::uint16_t Port, std::int32_t RestCode) {
  ++g_initCalls;
  g_port = Port;
  g_restCode = RestCode;
#ifdef LUMORA_STUB_REFUSE
  return false;
#else
  return true;
#endif
}

#ifndef LUMORA_STUB_NOSEND
extern "C" __attribute__((visibility("default"))) bool SendOrder(const char* Buffer, std::int32_t Count) {
  return Buffer != nullptr && Count > 0;
}
#endif

// For the tests: how often InitDLL ran and with what.
extern "C" __attribute__((visibility("default"))) int StubInitCalls(std::uint16_t* Port, std::int32_t* RestCode) {
  *Port = g_port;
  *RestCode = g_restCode;
  return g_initCalls;
}
