// Writing POS requests and judging POS replies on the peers' side.
#include "sim/poswire/PosXml.h"

#include <sstream>

namespace poswire {

// The document is a declaration, then VQ7Query holding VQ7CMD with the CMD attribute. command_ is
// kept so callers can add to the command later.
PosRequest::PosRequest(const char* command) {
  pugi::xml_node declaration = doc_.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "utf-8";
  command_ = doc_.append_child("VQ7Query").append_child("VQ7CMD");
  command_.append_attribute("CMD") = command;
}

// The document's own declaration is its only one: pugixml adds none of its own.
std::string PosRequest::Text() const {
  std::ostringstream out;
  doc_.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

// loaded_ keeps the parse result; after a failed load, IsOk is false and Problem reports malformed
// XML.
bool PosReply::Load(std::string_view text) {
  loaded_ = static_cast<bool>(doc_.load_buffer(text.data(), text.size()));
  return loaded_;
}

// The root name and Status value must match exactly, case included.
bool PosReply::IsOk() const {
  return loaded_ && std::string_view(Root().name()) == "VQ7QueryResult" &&
         std::string_view(Root().attribute("Status").value()) == "Ok";
}

std::string PosReply::Problem() const {
  if (!loaded_) return "a reply that is not well-formed XML";
  if (const pugi::xml_attribute text = Root().attribute("ErrorText")) return text.value();
  return "a reply without Status Ok";
}

// Load's result is not checked, because IsOk and Problem read loaded_ themselves. A transport
// failure and a bad reply both get the `what` prefix.
bool Ask(PosClient& client, const PosRequest& request, PosReply& reply, std::string_view what, std::string& error) {
  std::string text;
  std::string failed;
  if (!client.Call(request.Text(), text, failed)) {
    error = std::string(what) + ": " + failed;
    return false;
  }
  reply.Load(text);
  if (reply.IsOk()) return true;
  error = std::string(what) + ": " + reply.Problem();
  return false;
}

}  // namespace poswire
