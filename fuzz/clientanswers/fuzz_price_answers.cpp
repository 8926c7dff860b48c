// The price lists of LMNU33 and OPENO and the status answers of PAYORD, ADDPLS and CLSPLS as any server might send
// them: counts that promise more pairs than follow end the reading, and a status is only a number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/core/Commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  PriceList dishes, modifiers;
  if (!ReadPriceAnswer(text, dishes, modifiers) && (!dishes.empty() || !modifiers.empty())) std::abort();
  // Every pair takes two fields of the text, each at least its ";".
  if ((dishes.size() + modifiers.size()) * 2 > size) std::abort();

  // OPENO: visit, order, then the two lists.
  TFieldReader fields(text);
  std::int32_t visit = 0, order = 0;
  PriceList openDishes, openModifiers;
  if (fields.NextInt(visit) && fields.NextInt(order) && fields.NextPairs(openDishes)) fields.NextPairs(openModifiers);

  std::string error;
  const int status = ReadStatusAnswer(text, error);
  if (status < -1) std::abort();
  if (status <= 0 && !error.empty()) std::abort();
  if (error.size() > size) std::abort();
  return 0;
}
