// The wide formatter: one pass over the format, each conversion written from its typed argument.
#include "platform/os/WideFormat.h"

#include "platform/os/CodePage.h"

#include <charconv>
#include <cmath>

namespace os {
namespace {

// One parsed % directive. WFormatArgs fills it in and hands it to the formatter for the
// conversion. A precision of -1 means none was given.
struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;
  enum class Size { None, Short, Char, Long, Wide, Narrow } size = Size::None;
  char16_t conv = 0;
};

// Turns each byte into one UTF-16 unit, so it is correct only for ASCII. Every caller here passes
// only digits, signs, prefixes and the fixed words "(null)" and "(pointer)".
std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Pads `body` (with its sign or prefix kept in front of zeros) to the width.
void Emit(std::u16string& out, const Spec& spec, std::u16string_view prefix, std::u16string_view body,
          bool zeroPad) {
  const size_t len = prefix.size() + body.size();
  // Width 6, prefix "-" and body "42" give len 3 and pad 3, written as "   -42", as "-00042" with
  // zero padding, or as "-42   " when left-justified.
  const size_t pad = spec.width > 0 && static_cast<size_t>(spec.width) > len ? spec.width - len : 0;
  if (spec.left) {
    out.append(prefix).append(body).append(pad, u' ');
  } else if (zeroPad) {
    out.append(prefix).append(pad, u'0').append(body);
  } else {
    out.append(pad, u' ').append(prefix).append(body);
  }
}

// The argument's value as an unsigned magnitude with its sign, cut by an h or hh prefix.
void IntegerValue(const FormatArg& arg, const Spec& spec, bool asSigned, bool& negative, uint64_t& magnitude) {
  int bits = arg.bits;
  // A float is cut toward zero and a pointer is taken as its address, both at 64 bits; an integer
  // keeps the bit width it was passed with.
  uint64_t raw = arg.kind == FormatArg::Kind::Int ? static_cast<uint64_t>(arg.i) : arg.u;
  if (arg.kind == FormatArg::Kind::Float) {
    raw = static_cast<uint64_t>(static_cast<int64_t>(arg.f));
    bits = 64;
  } else if (arg.kind == FormatArg::Kind::Pointer) {
    raw = reinterpret_cast<uintptr_t>(arg.pointer);
    bits = 64;
  }
  if (spec.size == Spec::Size::Short && bits > 16) bits = 16;
  if (spec.size == Spec::Size::Char && bits > 8) bits = 8;
  // An h or hh prefix narrows the value to 16 or 8 bits before the sign is read, so %hhu of 300
  // prints 44.
  const uint64_t mask = bits >= 64 ? ~0ULL : ((1ULL << bits) - 1);
  raw &= mask;
  // As in C, a signed conversion reads the bits of the (promoted or cut) value as a two's complement number.
  negative = false;
  // %hhd of 200: raw is 200 with its bit 7 set, so the magnitude is (55 & 0xFF) + 1 = 56 and "-56"
  // is printed.
  if (asSigned && (raw >> (bits - 1)) & 1) {
    negative = true;
    magnitude = ((~raw) & mask) + 1;
  } else {
    magnitude = raw;
  }
}

void FormatInteger(std::u16string& out, const Spec& spec, const FormatArg& arg) {
  const char16_t c = spec.conv;
  const bool asSigned = c == u'd' || c == u'i';
  // %p prints in hex like %X; every other conversion is decimal.
  const int base = (c == u'x' || c == u'X' || c == u'p') ? 16 : c == u'o' ? 8 : 10;
  bool negative = false;
  uint64_t magnitude = 0;
  IntegerValue(arg, spec, asSigned, negative, magnitude);

  // 72 bytes hold any 64-bit magnitude, even in octal, which needs 22 digits.
  char digits[72];
  auto res = std::to_chars(digits, digits + sizeof digits, magnitude, base);
  std::string body(digits, res.ptr);
  if (c == u'X' || c == u'p')
    for (char& ch : body) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  int precision = spec.precision;
  // %p defaults to two digits per pointer byte. With 8-byte pointers, 0x1A2B prints as
  // 0000000000001A2B.
  if (c == u'p' && precision < 0) precision = static_cast<int>(sizeof(void*) * 2);
  // As in C, precision 0 with a value of 0 prints no digits; the width padding still applies.
  if (precision == 0 && magnitude == 0) body.clear();
  // Precision is the least number of digits: %.5d of 42 gives "00042".
  if (precision > 0 && body.size() < static_cast<size_t>(precision)) body.insert(0, precision - body.size(), '0');

  std::string prefix;
  if (negative) prefix = "-";
  else if (asSigned && spec.plus) prefix = "+";
  else if (asSigned && spec.space) prefix = " ";
  // # adds 0x or 0X only to a nonzero value. For octal it adds a leading 0 only when the digits
  // lack one.
  if (spec.alt && magnitude != 0) {
    if (c == u'x') prefix += "0x";
    if (c == u'X') prefix += "0X";
    if (c == u'o' && (body.empty() || body[0] != '0')) body.insert(body.begin(), '0');
  }
  // The 0 flag is dropped when the output is left-justified or a precision was given, so "%05.3d"
  // pads with spaces.
  Emit(out, spec, Widen(prefix), Widen(body), spec.zero && !spec.left && spec.precision < 0);
}

void FormatFloat(std::u16string& out, const Spec& spec, const FormatArg& arg) {
  double value = arg.f;
  // Integer arguments are turned into double, so %f of 3 prints 3.000000.
  if (arg.kind == FormatArg::Kind::Int) value = static_cast<double>(arg.i);
  else if (arg.kind == FormatArg::Kind::UInt) value = static_cast<double>(arg.u);
  const char16_t c = spec.conv;
  const int precision = spec.precision < 0 ? 6 : spec.precision;
  // The sign comes from signbit, so -0.0 prints "-0.000000", while NaN never gets a minus sign.
  const bool negative = std::signbit(value) && !std::isnan(value);
  const double magnitude = std::fabs(value);

  char buf[400];
  std::to_chars_result res{};
  if (c == u'f' || c == u'F') res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, precision);
  else if (c == u'e' || c == u'E')
    res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, precision);
  else
    res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::general, precision == 0 ? 1 : precision);
  // A value or precision too long for the buffer makes to_chars fail, and the number then prints
  // as "?".
  std::string body = res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("?");
  // # forces a decimal point, placed before any exponent. %#.0f of 3 gives "3.", and %#.0e gives
  // "3.e+00".
  if (spec.alt && body.find('.') == std::string::npos && std::isfinite(magnitude)) {
    const size_t exp = body.find_first_of("eE");
    body.insert(body.begin() + static_cast<std::ptrdiff_t>(exp == std::string::npos ? body.size() : exp), '.');
  }
  // Uppercasing also turns "inf" and "nan" into "INF" and "NAN".
  if (c == u'E' || c == u'G' || c == u'F')
    for (char& ch : body) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::string prefix = negative ? "-" : spec.plus ? "+" : spec.space ? " " : "";
  // Infinite and NaN values are padded with spaces even under the 0 flag.
  Emit(out, spec, Widen(prefix), Widen(body), spec.zero && !spec.left && std::isfinite(magnitude));
}

// A null string argument prints "(null)", a number printed as text takes its plain decimal or
// shortest float form, and a pointer prints only "(pointer)".
std::u16string AsWideText(const FormatArg& arg) {
  switch (arg.kind) {
    case FormatArg::Kind::Wide: return arg.null ? u"(null)" : std::u16string(arg.wide);
    case FormatArg::Kind::Narrow: return arg.null ? u"(null)" : Utf8ToUtf16(arg.narrow);
    case FormatArg::Kind::Int: return Widen(std::to_string(arg.i));
    case FormatArg::Kind::UInt: return Widen(std::to_string(arg.u));
    case FormatArg::Kind::Float: {
      char buf[64];
      auto res = std::to_chars(buf, buf + sizeof buf, arg.f);
      return Widen(std::string_view(buf, res.ptr - buf));
    }
    case FormatArg::Kind::Pointer: return u"(pointer)";
  }
  return {};
}

void FormatString(std::u16string& out, const Spec& spec, const FormatArg& arg) {
  std::u16string text = AsWideText(arg);
  // Precision counts UTF-16 units. For "a" followed by one character from outside the basic plane
  // (three units), %.2s would cut between the surrogates, so cut drops to 1 and "a" is kept.
  if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision)) {
    size_t cut = spec.precision;
    if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] < 0xDC00) --cut;  // never half a surrogate pair
    text.resize(cut);
  }
  Emit(out, spec, {}, text, false);
}

void FormatChar(std::u16string& out, const Spec& spec, const FormatArg& arg) {
  std::u16string text;
  if (arg.kind == FormatArg::Kind::Int || arg.kind == FormatArg::Kind::UInt) {
    const uint64_t v = arg.kind == FormatArg::Kind::Int ? static_cast<uint64_t>(arg.i) : arg.u;
    // %C, an h prefix, or an argument marked narrowChar keeps only the low byte. A byte from 0x80
    // up becomes U+FFFD.
    const bool narrow = spec.size == Spec::Size::Narrow || spec.size == Spec::Size::Short || arg.narrowChar;
    const uint32_t code = static_cast<uint32_t>(narrow ? (v & 0xFF) : (v & 0xFFFF));
    text = narrow && code >= 0x80 ? std::u16string(1, u'\uFFFD') : std::u16string(1, static_cast<char16_t>(code));
  } else {
    // A non-integer argument prints the first UTF-16 unit of its text.
    text = AsWideText(arg).substr(0, 1);
  }
  Emit(out, spec, {}, text, false);
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::u16string WFormatArgs(std::u16string_view format, std::span<const FormatArg> args) {
  std::u16string out;
  out.reserve(format.size() + 16);
  size_t next = 0;
  // Arguments are used in order. A conversion with none left writes nothing, and extra arguments
  // are ignored.
  auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };
  auto takeInt = [&]() -> int {
    const FormatArg* a = take();
    if (!a) return 0;
    // A * width or precision takes the next argument; one that is not an integer counts as 0.
    return a->kind == FormatArg::Kind::Int ? static_cast<int>(a->i)
           : a->kind == FormatArg::Kind::UInt ? static_cast<int>(a->u)
                                              : 0;
  };

  size_t i = 0;
  while (i < format.size()) {
    const char16_t ch = format[i++];
    if (ch != u'%') {
      out.push_back(ch);
      continue;
    }
    const size_t start = i - 1;
    Spec spec;
    // Flags may come in any order and may repeat.
    for (; i < format.size(); ++i) {
      const char16_t f = format[i];
      if (f == u'-') spec.left = true;
      else if (f == u'+') spec.plus = true;
      else if (f == u' ') spec.space = true;
      else if (f == u'#') spec.alt = true;
      else if (f == u'0') spec.zero = true;
      else break;
    }
    if (i < format.size() && format[i] == u'*') {
      spec.width = takeInt();
      // As in C, a negative * width means left-justify at its absolute value.
      if (spec.width < 0) {
        spec.left = true;
        spec.width = -spec.width;
      }
      ++i;
    } else {
      while (i < format.size() && IsDigit(format[i])) spec.width = spec.width * 10 + (format[i++] - u'0');
    }
    if (i < format.size() && format[i] == u'.') {
      ++i;
      // A "." with no digits means precision 0, so "%.f" prints no fractional part.
      spec.precision = 0;
      if (i < format.size() && format[i] == u'*') {
        // A negative * precision acts as if none was given, since every formatter treats a
        // precision below 0 that way.
        spec.precision = takeInt();
        ++i;
      } else {
        while (i < format.size() && IsDigit(format[i])) spec.precision = spec.precision * 10 + (format[i++] - u'0');
      }
    }
    // Size prefixes.
    while (i < format.size()) {
      const std::u16string_view rest = format.substr(i);
      // I64, I32, z, j, t, L and q are accepted and ignored; the argument's own bit width decides
      // the value.
      if (rest.starts_with(u"I64") || rest.starts_with(u"I32")) {
        i += 3;
      } else if (rest.starts_with(u"hh")) {
        spec.size = Spec::Size::Char;
        i += 2;
      } else if (rest[0] == u'h') {
        spec.size = Spec::Size::Short;
        ++i;
      } else if (rest[0] == u'l' || rest[0] == u'w') {
        // l or w counts only when no size came before it, so "hl" stays short.
        if (spec.size == Spec::Size::None) spec.size = rest[0] == u'w' ? Spec::Size::Wide : Spec::Size::Long;
        ++i;
      } else if (rest[0] == u'z' || rest[0] == u'j' || rest[0] == u't' || rest[0] == u'L' || rest[0] == u'q') {
        ++i;
      } else {
        break;
      }
    }
    if (i >= format.size()) {  // an unfinished conversion is written as it stands
      out.append(format.substr(start));
      break;
    }
    spec.conv = format[i++];
    switch (spec.conv) {
      case u'%': out.push_back(u'%'); break;
      case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': case u'p':
        // A text argument given to a number conversion is printed as text instead.
        if (const FormatArg* a = take()) {
          if (a->kind == FormatArg::Kind::Wide || a->kind == FormatArg::Kind::Narrow) FormatString(out, spec, *a);
          else FormatInteger(out, spec, *a);
        }
        break;
      case u'f': case u'F': case u'e': case u'E': case u'g': case u'G':
        if (const FormatArg* a = take()) {
          if (a->kind == FormatArg::Kind::Wide || a->kind == FormatArg::Kind::Narrow) FormatString(out, spec, *a);
          else FormatFloat(out, spec, *a);
        }
        break;
      case u'S':
        spec.size = Spec::Size::Narrow;
        [[fallthrough]];
      case u's':
        if (const FormatArg* a = take()) FormatString(out, spec, *a);
        break;
      // For %C, the Narrow size makes FormatChar read only the integer's low byte.
      case u'C':
        spec.size = Spec::Size::Narrow;
        [[fallthrough]];
      case u'c':
        if (const FormatArg* a = take()) FormatChar(out, spec, *a);
        break;
      default:  // not a conversion: written as it stands
        out.append(format.substr(start, i - start));
        break;
    }
  }
  return out;
}

}  // namespace os
