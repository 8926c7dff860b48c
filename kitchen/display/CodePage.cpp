// iconv wrappers for the kitchen display names.
#include "kitchen/display/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace {

// The converter goes from the encoding named by from to the one named by to; codePage serves only
// the error text, since the code page may be either side. iconv_open reports failure as -1 cast to
// iconv_t.
iconv_t Open(const std::string& to, const std::string& from, const std::string& codePage) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("Unknown code page " + codePage);
  return cd;
}

// The length of the UTF-8 sequence that starts at text[at], judged by its lead and continuation bytes; 0 when the
// byte there cannot start a sequence or the sequence is cut short.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t n = 0;
  if (lead < 0x80) return 1;
  // Leads C0 and C1 could only start overlong two-byte forms, and F5 to FF would encode past
  // U+10FFFF, so they give 0; for example C3 A9 gives 2.
  if (lead >= 0xC2 && lead <= 0xDF) n = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) n = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) n = 4;
  else return 0;
  // A lead that promises more bytes than remain gives 0 instead of reading past the end.
  if (at + n > text.size()) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

// CharEnds rises, so the scan stops at the first end past maxBytes: with CharEnds {1, 3, 4} and
// maxBytes 2 the result is 1. It is 0 for an empty text or when the first character is wider than
// maxBytes.
std::size_t TEncodedText::FitLength(std::size_t maxBytes) const {
  std::size_t fit = 0;
  for (std::size_t end : CharEnds) {
    if (end > maxBytes) break;
    fit = end;
  }
  return fit;
}

TCodePageEncoder::TCodePageEncoder(const std::string& codePage) : m_cd(Open(codePage, "UTF-8", codePage)) {}

TCodePageEncoder::~TCodePageEncoder() { iconv_close(static_cast<iconv_t>(m_cd)); }

TEncodedText TCodePageEncoder::Encode(std::string_view utf8) const {
  auto cd = static_cast<iconv_t>(m_cd);
  TEncodedText out;
  // Each pass converts one character or one stray byte and records one end, so every CharEnds
  // entry lies on a character boundary.
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t n = SequenceLength(utf8, at);
    char buffer[16];
    char* in = const_cast<char*>(utf8.data() + at);
    std::size_t inLeft = n;
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    // Resets the conversion state so that each character converts from the initial state.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // n == 0 skips iconv. The second call, with no input, writes any closing shift sequence. A -1
    // from either call, such as for a character the code page lacks, gives "?".
    const bool converted = n > 0 && iconv(cd, &in, &inLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) &&
                           iconv(cd, nullptr, nullptr, &dst, &dstLeft) != static_cast<std::size_t>(-1);
    if (converted) out.Bytes.append(buffer, dst);
    else out.Bytes += '?';
    out.CharEnds.push_back(out.Bytes.size());
    // A stray byte advances by one, so the loop always moves forward.
    at += n > 0 ? n : 1;
  }
  return out;
}

TCodePageDecoder::TCodePageDecoder(const std::string& codePage) : m_cd(Open("UTF-8", codePage, codePage)) {}

TCodePageDecoder::~TCodePageDecoder() { iconv_close(static_cast<iconv_t>(m_cd)); }

std::string TCodePageDecoder::Decode(std::string_view bytes) const {
  auto cd = static_cast<iconv_t>(m_cd);
  // Reset once per call, because a single conversion runs over the whole input.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buffer[256];
  while (inLeft > 0) {
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    const std::size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    // Whatever was converted before a stop is kept, whether the stop was a full buffer or a bad
    // byte.
    out.append(buffer, dst);
    // iconv returns something other than -1 only after consuming all input, which ends the loop.
    // E2BIG only means the 256-byte buffer filled, so the loop converts the rest. errno is read
    // only after a -1.
    if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    out += '?';  // EILSEQ or EINVAL: a byte the code page does not define
    // The offending byte is skipped, so conversion resumes at the next byte.
    ++in;
    --inLeft;
  }
  return out;
}
