// Reading the POS server's reference replies: the reply's shape, and attribute values read strictly, so that a
// value that is not a number is reported instead of taken as something else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "server/foundation/VQ7Envelope.h"

namespace refreply {

// How a reply file turned out.
enum class ReplyState {
  Ok,          // loaded, and not an error reply
  NotLoaded,   // missing, empty or not XML
  ErrorReply,  // the POS server answered with Status other than "Ok"
};

// Loads a reply file (a reply in a single-byte code page is turned into UTF-8). For an error reply, `error` holds
// the POS server's error number and text; for a reply that did not load, what went wrong.
ReplyState LoadReply(const std::string& file, VQ7Reply& reply, std::string& error);

// The number of child nodes (elements and text) of a node.
int ChildCount(const pugi::xml_node& node);

// The Items element of a reference reply: the document element has exactly one child; VQ7Reference stands for its
// first child; the element taken must be Items. A null node for any other shape.
pugi::xml_node ReferenceItems(const pugi::xml_node& root);

// The attribute's text when present (an empty attribute is present).
std::optional<std::string_view> Attr(const pugi::xml_node& node, const char* name);
bool Has(const pugi::xml_node& node, const char* name);
// The text, or `absent` when the attribute is missing.
std::string Text(const pugi::xml_node& node, const char* name, std::string_view absent = {});

// A decimal integer attribute; `absent` when missing. A present value that is not a decimal integer of that size
// throws RefValueError naming the attribute and the value.
int32_t Int(const pugi::xml_node& node, const char* name, int32_t absent = 0);
int64_t Int64(const pugi::xml_node& node, const char* name, int64_t absent = 0);
// A Boolean attribute: false when missing; "1", "-1", "true" (any case) and other non-zero numbers are true.
bool Bool(const pugi::xml_node& node, const char* name);
// A colour: the low 32 bits of a decimal integer, white (16,777,215) when missing.
uint32_t Color(const pugi::xml_node& node, const char* name);

}  // namespace refreply
