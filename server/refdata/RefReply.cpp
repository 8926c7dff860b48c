// Shape checks and strict attribute reading for the POS server's reference replies.
#include "server/refdata/RefReply.h"

#include <cstring>

#include "server/refdata/RefLists.h"

namespace refreply {

namespace {

// Every strict reader ends here for a present value that does not parse, so the caller gets the
// attribute name and raw text, e.g. Price="12a" is not a number.
[[noreturn]] void BadValue(const char* name, std::string_view value) {
  throw RefValueError(std::string(name) + "=\"" + std::string(value) + "\" is not a number");
}

}  // namespace

ReplyState LoadReply(const std::string& file, VQ7Reply& reply, std::string& error) {
  if (!reply.LoadFile(file) || !reply.Root()) {
    error = "the reply is not XML";
    return ReplyState::NotLoaded;
  }
  const std::string status = reply.Status();
  // A reply with no Status attribute counts as Ok; only a present status other than "Ok" makes it
  // an error reply.
  if (!status.empty() && status != "Ok") {
    const auto number = reply.ErrorN();
    // A missing error number shows as "?", so the text still reads "error ?: <text>".
    error = "error " + (number ? std::to_string(*number) : std::string("?")) + ": " + reply.ErrorText();
    return ReplyState::ErrorReply;
  }
  return ReplyState::Ok;
}

int ChildCount(const pugi::xml_node& node) {
  int count = 0;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) ++count;
  return count;
}

pugi::xml_node ReferenceItems(const pugi::xml_node& root) {
  // Text nodes are counted too, so stray text beside the single element also rejects the reply.
  if (ChildCount(root) != 1) return {};
  pugi::xml_node node = root.first_child();
  // When VQ7Reference has no child, first_child is a null node with an empty name, and the Items
  // test below rejects it.
  if (std::strcmp(node.name(), "VQ7Reference") == 0) node = node.first_child();
  if (std::strcmp(node.name(), "Items") != 0) return {};
  return node;
}

std::optional<std::string_view> Attr(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute attr = node.attribute(name);
  if (!attr) return std::nullopt;
  return std::string_view(attr.value());
}

bool Has(const pugi::xml_node& node, const char* name) { return static_cast<bool>(node.attribute(name)); }

std::string Text(const pugi::xml_node& node, const char* name, std::string_view absent) {
  const auto value = Attr(node, name);
  return std::string(value ? *value : absent);
}

int32_t Int(const pugi::xml_node& node, const char* name, int32_t absent) {
  const auto text = Attr(node, name);
  // Only a missing attribute yields `absent`; a present value is always parsed and never quietly
  // replaced by a default.
  if (!text) return absent;
  int32_t value = 0;
  if (!TryDecimal(*text, value)) BadValue(name, *text);
  return value;
}

int64_t Int64(const pugi::xml_node& node, const char* name, int64_t absent) {
  const auto text = Attr(node, name);
  if (!text) return absent;
  int64_t value = 0;
  if (!TryDecimal64(*text, value)) BadValue(name, *text);
  return value;
}

bool Bool(const pugi::xml_node& node, const char* name) {
  const auto text = Attr(node, name);
  if (!text) return false;
  int64_t number = 0;
  // Numbers are tried first, so "-1" and "2" are true and "0" is false; other text is true only
  // when it is "true" in any case, e.g. "yes" gives false.
  if (TryDecimal64(*text, number)) return number != 0;
  std::string lower(*text);
  // ASCII-only lowercasing, so the locale plays no part in the comparison.
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "true";
}

uint32_t Color(const pugi::xml_node& node, const char* name) {
  const auto text = Attr(node, name);
  if (!text) return 16777215u;
  int64_t value = 0;
  if (!TryDecimal64(*text, value)) BadValue(name, *text);
  // Masking keeps the low 32 bits: -1 becomes 0xFFFFFFFF and 4294967296 becomes 0.
  return static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
}

}  // namespace refreply
