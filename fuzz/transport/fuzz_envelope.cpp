// Fuzzes the POS request envelope and reply reader. Odd first byte: the input is a value put into a request as an
// attribute and as text, which must leave exactly the structure the program wrote and come back the same from both
// places (and as given when it is clean UTF-8 text). Even first byte: the input is a reply text to load and judge.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "platform/os/CodePage.h"
#include "server/foundation/VQ7Envelope.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Clean text: well-formed UTF-8 without control characters other than tab and line breaks, without U+FFFE/U+FFFF.
bool IsClean(std::string_view text) {
  if (!os::IsValidUtf8(text)) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return false;
    if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
      return false;
    }
  }
  return true;
}

void FuzzValue(std::string_view value) {
  VQ7Request request("Fuzz");
  request.Attr("Value", value).Open("Note").Text(value).Close();
  const std::string xml = request.Xml();
  pugi::xml_document doc;
  constexpr unsigned options = pugi::parse_default | pugi::parse_ws_pcdata;  // keep a value that is all blanks
  Check(static_cast<bool>(doc.load_buffer(xml.data(), xml.size(), options, pugi::encoding_utf8)));
  const pugi::xml_node query = doc.document_element();
  Check(std::string_view(query.name()) == "VQ7Query");
  Check(query.first_child() == query.last_child());
  const pugi::xml_node cmd = query.first_child();
  Check(std::string_view(cmd.name()) == "VQ7CMD");
  Check(std::string_view(cmd.attribute("CMD").value()) == "Fuzz");
  Check(cmd.first_attribute().next_attribute() == cmd.last_attribute());
  Check(cmd.first_child() == cmd.last_child());
  const pugi::xml_node note = cmd.first_child();
  Check(std::string_view(note.name()) == "Note");
  Check(note.first_attribute() == pugi::xml_attribute());
  const std::string attribute = cmd.attribute("Value").value();
  const std::string text = note.text().get();
  Check(note.first_child() == note.last_child());
  Check(attribute == text);
  if (IsClean(value)) Check(attribute == value);
}

void FuzzReply(std::string_view text) {
  VQ7Reply reply;
  if (!reply.Load(text)) {
    Check(!reply.Loaded() && !reply.IsOk() && reply.ErrorText().empty());
    return;
  }
  (void)reply.IsOk();
  (void)reply.ErrorN();
  (void)reply.Status();
  (void)reply.ErrorText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) != 0) {
    FuzzValue(rest);
  } else {
    FuzzReply(rest);
  }
  return 0;
}
