// The one place where POS requests (a VQ7Query holding one VQ7CMD) are written and POS replies (VQ7QueryResult)
// are judged. Every value that goes into a request is escaped here, so no handheld or POS text can change what a
// request says: element and attribute names, and any fixed markup, can only be string literals of the program.
//
// A handler sends a request and reads the reply like this:
//
//   VQ7Request request("GetWaiterList");
//   request.Attr("Table", tableCode).Attr("RegisteredOnly", "1");
//   VQ7Reply reply;
//   std::string error;
//   if (!VQ7Call2(request.Xml(), reply, error)) { ... transport failure: error names the step ... }
//   if (!reply.IsOk()) { SaveMessage("Error on X: " + reply.ErrorText()); answer = reply.ErrorForWaiter(); }
//   for (pugi::xml_node waiter : reply.Root().child("Waiters").children()) ...
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

// Markup fixed when the program is built: element and attribute names, whole fixed requests, fixed fragments.
// The constructor only runs at compile time, so no text that arrives at run time can become markup.
class XmlMarkup {
 public:
  consteval XmlMarkup(const char* text) : text_(text) {}  // NOLINT: implicit from literals by design
  std::string_view Text() const { return text_; }

 private:
  const char* text_;
};

// A name of an element or attribute: a literal made of letters, digits, '_', '-', '.' and ':' (not starting with
// a digit, '-' or '.'). Anything else does not compile.
class XmlName {
 public:
  consteval XmlName(const char* name) : name_(name) {  // NOLINT: implicit from literals by design
    if (name == nullptr || *name == '\0') throw "an XML name cannot be empty";
    for (const char* p = name; *p != '\0'; ++p) {
      const char c = *p;
      const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
      const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
      if (!letter && !(other && p != name)) throw "not a valid XML name";
    }
  }
  std::string_view Text() const { return name_; }

 private:
  const char* name_;
};

// Escapes text for XML content and attribute values alike: & < > " ' become entities; tab, line feed and carriage
// return become character references (so they survive attribute normalisation); other control characters, which
// XML cannot carry, are dropped; bytes that are not well-formed UTF-8 become U+FFFD.
std::string XmlEscape(std::string_view text);

// A POS request: <?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="..." ...>...</VQ7CMD></VQ7Query>.
// Attributes go on the element opened last (while it has no content yet); Open starts a child element, Close ends
// the element opened last ("/>" when it has no content), Text and Markup add content. Xml() ends what is still
// open, VQ7CMD and VQ7Query included.
class VQ7Request {
 public:
  // Some requests declare the encoding as "UTF-8" rather than "utf-8".
  enum class Encoding { Lower, Upper };
  // How an empty element ends: "/>" or " />".
  enum class EmptyEnd { Tight, Blank };

  explicit VQ7Request(XmlName command, Encoding encoding = Encoding::Lower);

  // A request whose whole text is fixed (no value of its own), sent exactly as written.
  static VQ7Request Fixed(XmlMarkup wholeRequest);

  VQ7Request& Attr(XmlName name, std::string_view value);
  VQ7Request& Attr(XmlName name, const char* value) { return Attr(name, std::string_view(value)); }
  VQ7Request& Attr(XmlName name, const std::string& value) { return Attr(name, std::string_view(value)); }
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  VQ7Request& Attr(XmlName name, T value) {
    return Attr(name, std::string_view(std::to_string(value)));
  }

  VQ7Request& Open(XmlName element);
  VQ7Request& Close(EmptyEnd end = EmptyEnd::Tight);
  VQ7Request& Text(std::string_view value);
  // Fixed markup at the current place, as content of the element opened last.
  VQ7Request& Markup(XmlMarkup fixed);

  // The request text; the builder stays usable (Xml() does not change it).
  std::string Xml() const;

 private:
  VQ7Request() = default;
  void EndStartTag();

  std::string text_;
  struct OpenElement {
    std::string_view name;
    bool startTagOpen;  // attributes may still follow
  };
  std::vector<OpenElement> open_;
  bool fixed_ = false;
};

// A POS reply, read with pugixml. Judges the envelope; the command's own elements are read from Root().
class VQ7Reply {
 public:
  // Parses the reply text; false (and Loaded() false) when it is not well-formed XML. A reply declared in a
  // single-byte code page is converted to UTF-8 first.
  bool Load(std::string_view text);
  bool LoadFile(const std::string& path);

  bool Loaded() const { return loaded_; }
  // The document element (empty when not loaded).
  pugi::xml_node Root() const { return doc_.document_element(); }
  // The document element is VQ7QueryResult.
  bool IsQueryResult() const;
  // The reply's Status attribute (empty when absent or not loaded).
  std::string Status() const;
  // Status is "Ok" on a VQ7QueryResult document element.
  bool IsOk() const;
  bool HasErrorText() const;
  std::string ErrorText() const;
  // VQ7ErrorN, when present and a number.
  std::optional<int32_t> ErrorN() const;
  // What a waiter is shown for a failed reply: the Orbelin.ini comment for VQ7ErrorN when there is one, otherwise
  // ErrorText (empty when the reply has none).
  std::string ErrorForWaiter() const;

 private:
  pugi::xml_document doc_;
  bool loaded_ = false;
};

// Sending to the configured POS server ([VQ7SERV] ServAddr) with the configured key ([VQ7SERV] ServPWD), which each
// of these sets right before the call. On a transport failure they return false with the step-named text in `error`
// and leave the reply not loaded; on success the reply is loaded when it is well-formed XML (check Loaded()). A
// server that did not agree to the scrambler the call needs (the transport's assertion; for VQ7Call2, any server of
// the old protocol) is such a failure, with the assertion's text. LastRequestWentOut() (Transport.h) tells after a
// failure whether the POS server may have run the request; ReplyTimedOut(error) whether the wait for its reply ran
// out, so that the POS server may still be running it.
//
// VQ7Call: CallVQ7XMLRPCToStream (with the old-protocol fall-back), reply in memory.
bool VQ7Call(std::string_view request, VQ7Reply& reply, std::string& error, std::string* replyText = nullptr);
// VQ7Call2: CallVQ7XMLRPC2 (two-pass scrambler, no fall-back), reply in memory.
bool VQ7Call2(std::string_view request, VQ7Reply& reply, std::string& error, std::string* replyText = nullptr);
// VQ7CallToFile: CallVQ7XMLRPC, the reply written to the file `resultPath` (a path; see os::MapPath) and loaded.
bool VQ7CallToFile(std::string_view request, const std::string& resultPath, VQ7Reply& reply, std::string& error);
// Whether a failed call's `error` says the reply did not come within [VQ7SERV] RecvTimeout.
inline bool ReplyTimedOut(std::string_view error) { return error.find(". Error=10060 ") != std::string_view::npos; }
