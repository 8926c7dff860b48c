// The strict reading of an XML text: pugixml finds the structure (tags that match, quoted attribute values), and what
// it lets pass is looked for in its tree and in the text as written.
#include "sim/poswire/XmlCheck.h"

#include <cstdint>
#include <set>

#include <pugixml.hpp>

namespace poswire {

namespace {

bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the UTF-8 sequence at `at` with its character in `c`; 0 when the bytes there are not one (cut, too
// long a form, a surrogate).
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& c) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    c = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) length = 2, c = lead & 0x1F, least = 0x80;
  else if ((lead & 0xF0) == 0xE0) length = 3, c = lead & 0x0F, least = 0x800;
  else if ((lead & 0xF8) == 0xF0) length = 4, c = lead & 0x07, least = 0x10000;
  else return 0;
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  if (c < least || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

// Where the first byte is that is not UTF-8 or not a character an XML document may hold; npos when there is none.
std::size_t FirstBadCharacter(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = 0;
    const std::size_t length = DecodeUtf8(text, at, c);
    if (length == 0 || !IsXmlChar(c)) return at;
    at += length;
  }
  return std::string_view::npos;
}

constexpr const char* kDigits = "0123456789";
constexpr const char* kEncodingChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-";

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsDigit(char c, bool hex) {
  return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// Whether every "&" of `raw` (text or an attribute value as written) begins a reference an XML document may hold
// without a document type: one of the five named entities, or a character reference to an XML character. False with
// the offset of the first that does not.
bool ReferencesAreKnown(std::string_view raw, std::size_t& bad) {
  for (std::size_t at = raw.find('&'); at != std::string_view::npos; at = raw.find('&', at + 1)) {
    bad = at;
    const std::string_view rest = raw.substr(at + 1);
    const std::size_t end = rest.find(';');
    if (end == std::string_view::npos) return false;
    const std::string_view name = rest.substr(0, end);
    if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") continue;
    if (name.size() < 2 || name[0] != '#') return false;
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return false;
    char32_t c = 0;
    for (char d : digits) {
      if (!IsDigit(d, hex)) return false;
      c = c * (hex ? 16 : 10) + static_cast<char32_t>(d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
    }
    if (!IsXmlChar(c)) return false;
  }
  return true;
}

class TStrictReading {
 public:
  // `shift`: how many bytes of the text came before what pugixml read (a byte order mark), for the offsets.
  TStrictReading(std::size_t shift, std::string& problem) : shift_(shift), problem_(problem) {}

  bool Check(const pugi::xml_document& doc, bool startsWithDeclaration) {
    int elements = 0;
    bool first = true;
    bool declared = false;
    for (const pugi::xml_node& node : doc.children()) {
      switch (node.type()) {
        case pugi::node_declaration:
          if (declared) return Fail("a second XML declaration", node);
          if (!first || !startsWithDeclaration) return Fail("the XML declaration is not at the start", node);
          declared = true;
          if (!Declaration(node)) return false;
          break;
        case pugi::node_element:
          if (++elements > 1) return Fail("a second document element", node);
          if (!Element(node)) return false;
          break;
        case pugi::node_pcdata:
        case pugi::node_cdata:
          return Fail("text outside the document element", node);
        case pugi::node_doctype:
          return Fail("a document type declaration", node);
        case pugi::node_comment:
          if (!Comment(node)) return false;
          break;
        default:
          break;
      }
      first = false;
    }
    if (elements == 0) return Fail("no document element", doc);
    return true;
  }

 private:
  bool Fail(const std::string& what, const pugi::xml_node& node) {
    problem_ = what;
    if (const std::ptrdiff_t at = node.offset_debug(); at >= 0) problem_ += " at byte " + std::to_string(shift_ + at);
    return false;
  }

  // version first, then encoding and standalone, each at most once and in that order.
  bool Declaration(const pugi::xml_node& node) {
    const char* order[] = {"version", "encoding", "standalone"};
    std::size_t next = 0;
    for (const pugi::xml_attribute& a : node.attributes()) {
      while (next < 3 && std::string_view(a.name()) != order[next]) {
        if (next == 0) return Fail("an XML declaration without its version first", node);
        ++next;
      }
      if (next == 3) return Fail(std::string("an XML declaration with ") + a.name(), node);
      ++next;
    }
    const std::string_view version = node.attribute("version").value();
    if (version.size() < 3 || version.substr(0, 2) != "1." || version.find_first_not_of(kDigits, 2) != std::string_view::npos)
      return Fail("an XML declaration of version \"" + std::string(version) + "\"", node);
    if (const pugi::xml_attribute encoding = node.attribute("encoding")) {
      const std::string_view name = encoding.value();
      if (name.empty() || !IsLetter(name[0]) || name.find_first_not_of(kEncodingChars) != std::string_view::npos)
        return Fail("an XML declaration of encoding \"" + std::string(name) + "\"", node);
    }
    if (const pugi::xml_attribute standalone = node.attribute("standalone")) {
      const std::string_view value = standalone.value();
      if (value != "yes" && value != "no") return Fail("an XML declaration of standalone \"" + std::string(value) + "\"", node);
    }
    return true;
  }

  bool Comment(const pugi::xml_node& node) {
    const std::string_view value = node.value();
    if (value.find("--") != std::string_view::npos || (!value.empty() && value.back() == '-'))
      return Fail("\"--\" in a comment", node);
    return true;
  }

  bool Text(std::string_view raw, const char* what, const pugi::xml_node& node) {
    std::size_t bad = 0;
    if (!ReferencesAreKnown(raw, bad))
      return Fail(std::string("an unknown reference or a bare \"&\" in ") + what + " \"" +
                      std::string(raw.substr(bad, 12)) + "\"",
                  node);
    return true;
  }

  bool Element(const pugi::xml_node& element) {
    std::set<std::string_view> names;
    for (const pugi::xml_attribute& a : element.attributes()) {
      if (!names.insert(a.name()).second)
        return Fail(std::string("the attribute ") + a.name() + " twice in " + element.name(), element);
      const std::string_view value = a.value();
      if (value.find('<') != std::string_view::npos)
        return Fail(std::string("a \"<\" in the value of ") + a.name() + " of " + element.name(), element);
      if (!Text(value, "the value of an attribute", element)) return false;
    }
    for (const pugi::xml_node& child : element.children()) {
      switch (child.type()) {
        case pugi::node_element:
          if (!Element(child)) return false;
          break;
        case pugi::node_pcdata:
          if (std::string_view(child.value()).find("]]>") != std::string_view::npos)
            return Fail("\"]]>\" in text", child);
          if (!Text(child.value(), "text", child)) return false;
          break;
        case pugi::node_comment:
          if (!Comment(child)) return false;
          break;
        default:
          break;
      }
    }
    return true;
  }

  std::size_t shift_;
  std::string& problem_;
};

}  // namespace

bool CheckXml(std::string_view text, std::string& problem) {
  if (const std::size_t bad = FirstBadCharacter(text); bad != std::string_view::npos) {
    problem = "a byte that is no XML character at byte " + std::to_string(bad);
    return false;
  }
  std::string_view body = text;
  const std::size_t bom = body.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  body.remove_prefix(bom);
  // As written: no references replaced, no line ends or blanks in attribute values changed. A fragment keeps text
  // outside the document element in the tree, where it is found.
  const unsigned options = pugi::parse_cdata | pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration |
                           pugi::parse_doctype | pugi::parse_fragment;
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(body.data(), body.size(), options, pugi::encoding_utf8);
  if (!parsed) {
    problem = std::string(parsed.description()) + " at byte " + std::to_string(bom + parsed.offset);
    return false;
  }
  return TStrictReading(bom, problem).Check(doc, body.rfind("<?xml", 0) == 0);
}

}  // namespace poswire
