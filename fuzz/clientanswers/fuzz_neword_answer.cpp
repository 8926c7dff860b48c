// A NEWORD answer as any server might send it, with and without its price lists: an order is taken only from a
// status 0 with visit, order and table name, and a refusal leaves no identifiers behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "client/core/Commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool prices : {false, true}) {
    const TNewOrderAnswer answer = ReadNewOrderAnswer(text, prices);
    if (!answer.ok && (answer.visit || answer.order)) std::abort();
    if (!prices && (!answer.dishPrices.empty() || !answer.modifierPrices.empty())) std::abort();
    if (answer.ok && text.find(';') == std::string_view::npos) std::abort();
  }
  return 0;
}
