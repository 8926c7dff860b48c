// Small text helpers shared by the readers of the system's name-keyed files.
#pragma once

#include <cstddef>
#include <string_view>

namespace os {

// Names compared as the system compares ini and registry names: ASCII letters without regard to case.
inline bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace os
