// Converting names for the displays through the platform's code pages.
#include "kitchen/display/DisplayText.h"

#include "platform/os/CodePage.h"

std::size_t TEncodedText::FitLength(std::size_t maxBytes) const {
  std::size_t fit = 0;
  // Gives the largest character end within maxBytes; 0 when the text is empty or the first
  // character does not fit.
  for (std::size_t end : CharEnds) {
    if (end > maxBytes) break;
    fit = end;
  }
  return fit;
}

TEncodedText EncodeDisplayText(std::string_view utf8, const std::string& codePage) {
  TEncodedText out;
  for (std::size_t at = 0; at < utf8.size();) {
    // Each UTF-8 sequence converts on its own, so every character gets exactly one CharEnds entry.
    // A byte that starts no valid sequence becomes "?" and the scan moves on by one byte.
    const std::size_t n = os::Utf8SequenceLength(utf8, at);
    out.Bytes += n ? os::FromUtf8(utf8.substr(at, n), codePage) : std::string("?");
    out.CharEnds.push_back(out.Bytes.size());
    at += n ? n : 1;
  }
  return out;
}
