// The peers' POS requests and replies: a VQ7Query holding one VQ7CMD, answered by a VQ7QueryResult whose Status is
// "Ok" or which carries ErrorText and VQ7ErrorN. Built and read with pugixml, which escapes every value.
#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "sim/poswire/PosClient.h"

namespace poswire {

class PosRequest {
 public:
  explicit PosRequest(const char* command);
  // The VQ7CMD element, for the command's attributes and children.
  pugi::xml_node Command() const { return command_; }
  std::string Text() const;

 private:
  pugi::xml_document doc_;
  pugi::xml_node command_;
};

class PosReply {
 public:
  bool Load(std::string_view text);
  pugi::xml_node Root() const { return doc_.document_element(); }
  // A VQ7QueryResult with Status "Ok".
  bool IsOk() const;
  // ErrorText, or a word on why the reply is not usable.
  std::string Problem() const;

 private:
  pugi::xml_document doc_;
  bool loaded_ = false;
};

// One request through the client; false with `error` ("what: " and the transport's step or the reply's ErrorText)
// unless the reply came and says Ok.
bool Ask(PosClient& client, const PosRequest& request, PosReply& reply, std::string_view what, std::string& error);

}  // namespace poswire
