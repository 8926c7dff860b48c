// printf-style formatting into UTF-16 text with the meanings the handheld's code was written for: "%s" is a wide
// string and "%hs" a narrow one, whatever the process locale, and numbers always use ".".
//
// Supported: %d %i %u %x %X %o %c %s %f %e %E %g %G %p %%, flags "-+ #0", width and precision (also "*"), the size
// prefixes h hh l ll I64 I32 z j t L (a narrowing h or hh cuts the value; the others accept the argument as it is),
// and w or l before s or c for wide, h for narrow; %S and %C are the narrow forms. Arguments are typed, so a string
// given where a number is asked for (or the reverse) is written in its own form instead of reading garbage; a missing
// argument writes nothing, a null string "(null)". Narrow strings and characters are taken as UTF-8.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace os {

// One argument of WFormat, captured by type.
struct FormatArg {
  enum class Kind { Int, UInt, Float, Wide, Narrow, Pointer };
  Kind kind = Kind::Int;
  int bits = 32;            // the argument's width after C's promotion (32 or 64), for %x or %u of a negative number
  bool narrowChar = false;  // a char: %c writes it as a narrow character
  int64_t i = 0;
  uint64_t u = 0;
  double f = 0;
  std::u16string_view wide;
  std::string_view narrow;
  bool null = false;
  const void* pointer = nullptr;

  template <std::integral T>
  FormatArg(T v)  // NOLINT: implicit by design
      : bits(sizeof(T) > 4 ? 64 : 32),
        narrowChar(std::same_as<T, char> || std::same_as<T, signed char> || std::same_as<T, unsigned char>) {
    if constexpr (std::is_signed_v<T>) {
      kind = Kind::Int;
      i = v;
    } else {
      kind = Kind::UInt;
      u = v;
    }
  }
  template <typename E>
    requires std::is_enum_v<E>
  FormatArg(E v) : FormatArg(static_cast<std::underlying_type_t<E>>(v)) {}
  template <std::floating_point T>
  FormatArg(T v) : kind(Kind::Float), f(static_cast<double>(v)) {}
  FormatArg(const char16_t* s) : kind(Kind::Wide), wide(s ? std::u16string_view(s) : std::u16string_view()), null(!s) {}
  FormatArg(const char* s) : kind(Kind::Narrow), narrow(s ? std::string_view(s) : std::string_view()), null(!s) {}
  FormatArg(std::u16string_view s) : kind(Kind::Wide), wide(s) {}
  FormatArg(std::string_view s) : kind(Kind::Narrow), narrow(s) {}
  FormatArg(const std::u16string& s) : kind(Kind::Wide), wide(s) {}
  FormatArg(const std::string& s) : kind(Kind::Narrow), narrow(s) {}
  FormatArg(std::nullptr_t) : kind(Kind::Wide), null(true) {}
  FormatArg(const void* p) : kind(Kind::Pointer), pointer(p) {}
};

// The formatting itself, over captured arguments.
std::u16string WFormatArgs(std::u16string_view format, std::span<const FormatArg> args);

// The formatted text.
template <typename... Args>
std::u16string WFormat(std::u16string_view format, const Args&... args) {
  const std::array<FormatArg, sizeof...(Args)> captured{FormatArg(args)...};
  return WFormatArgs(format, captured);
}

// Writes the formatted text into buf (`count` units, count > 0), cut to fit and always ended by a zero; returns the
// number of units written before the zero.
template <typename... Args>
std::size_t WFormatTo(char16_t* buf, std::size_t count, std::u16string_view format, const Args&... args) {
  if (count == 0) return 0;
  const std::u16string text = WFormat(format, args...);
  const std::size_t n = text.size() < count ? text.size() : count - 1;
  text.copy(buf, n);
  buf[n] = u'\0';
  return n;
}

}  // namespace os
