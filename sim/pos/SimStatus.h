// Whether a record of the simulator's restaurant is active: Status 3, or no Status at all.
#pragma once

#include <string_view>

#include <pugixml.hpp>

namespace simpos {

inline bool SimActive(const pugi::xml_node& item) {
  const pugi::xml_attribute status = item.attribute("Status");
  return !status || std::string_view(status.value()) == "3";
}

}  // namespace simpos
