// POS replies to one of the order server's readers (chosen at build time: reference lists and staff, orders, halls,
// prices), whatever they hold: the input holds one reply per request, in the order the reader asks, separated by
// zero bytes; the POS simulator sends them through the real transport. A reader takes what it can use and refuses
// the rest without reading or writing outside its data; what it raises is what the server catches around it.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "fuzz/support/FuzzServer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzserver::UseProgramDir("fuzz_pos_replies");
  fuzzserver::LoadReferenceData();
  fuzzserver::TCannedReplies::Instance();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzserver::TCannedReplies::Instance().Serve(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    fuzzserver::T7_READER();
  } catch (const std::exception&) {
  }
  return 0;
}
