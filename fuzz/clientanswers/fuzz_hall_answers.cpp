// The hall list (HLLST) and a plan's table positions (HLPOS) as any server might send them: the input is cut at
// "\x01\x02" into the list and the positions. Names, texts and codes stay within their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "client/core/HallPlans.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find("\x01\x02");
  const std::string_view list = input.substr(0, cut);
  const std::string_view positions = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 2);

  const std::vector<std::u16string> names = ReadHallList(list);
  for (const std::u16string& name : names)
    if (name.size() > 79) std::abort();

  CHallPlan plan(names.empty() ? std::u16string_view(u"Hall") : std::u16string_view(names.front()).substr(0, 79));
  ReadHallPositions(positions, plan);
  for (const CPlanTablePos& pos : plan.positions) {
    if (pos.code[11] != 0 || pos.text[79] != 0 || pos.name[79] != 0) std::abort();
    if (plan.FindTablePos(pos.code) == nullptr) std::abort();
  }
  return 0;
}
