// Readable names for the cases of parameterised tests, so that ctest lists each case by what it tries and one case
// can be run by its name.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <type_traits>

namespace testnames {

// The letters and digits of a text, each run of anything else (blanks, marks, bytes of other scripts) one '_'; a
// minus sign before a number reads "Minus" so that -1 and 1 stay apart. An empty name reads "Empty".
inline std::string Readable(std::string_view text) {
  std::string name;
  bool gap = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool minus = c == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
                       (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])));
    if (c < 0x80 && std::isalnum(c)) {
      if (gap && !name.empty()) name += '_';
      name += static_cast<char>(c);
      gap = false;
    } else if (minus) {
      if (!name.empty()) name += '_';
      name += "Minus";
      gap = false;
    } else {
      gap = true;
    }
  }
  return name.empty() ? "Empty" : name;
}

inline std::string Readable(std::u16string_view text) {
  std::string ascii;
  for (const char16_t c : text) ascii += c < 0x80 ? static_cast<char>(c) : ' ';
  return Readable(std::string_view(ascii));
}

// Names a case by what gtest prints of it (its PrintTo), or by the text itself when the parameter is a text.
struct ByPrint {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      return Readable(std::string_view(info.param));
    } else {
      return Readable(::testing::PrintToString(info.param));
    }
  }
};

// Names a case by its own `name` member.
struct ByName {
  template <class T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    return Readable(std::string_view(info.param.name));
  }
};

}  // namespace testnames
