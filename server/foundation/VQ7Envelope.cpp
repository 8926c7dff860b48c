// Writing POS requests with every value escaped, and judging POS replies.
#include "server/foundation/VQ7Envelope.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "common/Streams.h"
#include "platform/os/CodePage.h"
#include "server/foundation/ErrorComments.h"
#include "server/foundation/Settings.h"
#include "server/foundation/Transport.h"

namespace {

// Each byte that does not start well-formed UTF-8, and each U+FFFE or U+FFFF sequence, is replaced
// by these three bytes.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// U+FFFE and U+FFFF are not characters XML may carry.
bool IsNonCharacter(std::string_view seq) { return seq == "\xEF\xBF\xBE" || seq == "\xEF\xBF\xBF"; }

// The cast to unsigned char keeps std::tolower defined for bytes above 0x7F; the result is used
// only to compare encoding names.
std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The encoding named by the XML declaration, or empty.
std::string DeclaredEncoding(std::string_view text) {
  // Only text that starts exactly with "<?xml" is looked at, so a reply with a byte-order mark or
  // leading blanks yields empty and is treated as Unicode. Without "?>", the search runs to the
  // end of the text. For example, encoding='cp1252' yields cp1252: the closing quote must match
  // the opening one.
  if (text.substr(0, 5) != "<?xml") return {};
  const size_t end = text.find("?>");
  const std::string_view decl = text.substr(0, end);
  const size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  size_t i = decl.find_first_of("\"'", at);
  if (i == std::string_view::npos) return {};
  const char quote = decl[i];
  const size_t close = decl.find(quote, i + 1);
  if (close == std::string_view::npos) return {};
  return std::string(decl.substr(i + 1, close - i - 1));
}

// An empty name counts as Unicode so that pugixml detects the encoding itself; the prefix tests
// also accept variants such as "UTF-16LE" once lowered.
bool IsUnicodeName(const std::string& encoding) {
  const std::string e = Lower(encoding);
  return e.empty() || e == "utf-8" || e == "utf8" || e.rfind("utf-16", 0) == 0 || e.rfind("utf-32", 0) == 0;
}

}  // namespace

// ASCII is taken one byte at a time. Other bytes go to os::Utf8SequenceLength: when it reports 0,
// only that byte is replaced and the scan resumes at the next one, so two stray bytes become two
// U+FFFD. The extra eighth reserved leaves room for entities.
std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
          // Every other C0 control and DEL is dropped rather than replaced.
          if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
          break;
      }
      ++i;
      continue;
    }
    const size_t length = os::Utf8SequenceLength(text, i);
    if (length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    const std::string_view seq = text.substr(i, length);
    out += IsNonCharacter(seq) ? kReplacement : seq;
    i += length;
  }
  return out;
}

// The VQ7CMD start tag is left without its '>' so that Attr can still add to it. VQ7Query is
// recorded with its start tag already closed.
VQ7Request::VQ7Request(XmlName command, Encoding encoding) {
  text_ = encoding == Encoding::Upper ? R"(<?xml version="1.0" encoding="UTF-8"?>)"
                                      : R"(<?xml version="1.0" encoding="utf-8"?>)";
  text_ += "<VQ7Query><VQ7CMD CMD=\"";
  text_ += XmlEscape(command.Text());
  text_ += '"';
  // The names in open_ are views of the literals behind XmlName, so they stay valid for the
  // builder's whole life.
  open_.push_back({"VQ7Query", false});
  open_.push_back({"VQ7CMD", true});
}

// With open_ empty and fixed_ set, every builder call throws, and Xml() returns this text
// unchanged.
VQ7Request VQ7Request::Fixed(XmlMarkup wholeRequest) {
  VQ7Request request;
  request.text_ = std::string(wholeRequest.Text());
  request.fixed_ = true;
  return request;
}

// Open, Text and Markup call this first, so the pending '>' is written before any content. After
// it, Attr on that element throws.
void VQ7Request::EndStartTag() {
  if (fixed_) throw std::logic_error("a fixed POS request takes nothing more");
  if (open_.empty()) throw std::logic_error("the POS request is already complete");
  if (open_.back().startTagOpen) {
    text_ += '>';
    open_.back().startTagOpen = false;
  }
}

// Only the value is escaped; the name is a compile-time literal already checked by XmlName.
VQ7Request& VQ7Request::Attr(XmlName name, std::string_view value) {
  if (fixed_ || open_.empty() || !open_.back().startTagOpen) {
    throw std::logic_error("attribute " + std::string(name.Text()) + " comes after the element's content");
  }
  text_ += ' ';
  text_ += name.Text();
  text_ += "=\"";
  text_ += XmlEscape(value);
  text_ += '"';
  return *this;
}

VQ7Request& VQ7Request::Open(XmlName element) {
  EndStartTag();
  text_ += '<';
  text_ += element.Text();
  open_.push_back({element.Text(), true});
  return *this;
}

// An element still in its start tag has no content and ends short: Open("Item").Attr("Id",
// 5).Close() gives <Item Id="5"/>, or <Item Id="5" /> with Blank. Once VQ7Query is closed, open_
// is empty and every further call throws.
VQ7Request& VQ7Request::Close(EmptyEnd end) {
  if (fixed_ || open_.empty()) throw std::logic_error("no element of the POS request is open");
  const OpenElement element = open_.back();
  open_.pop_back();
  if (element.startTagOpen) {
    text_ += end == EmptyEnd::Blank ? " />" : "/>";
  } else {
    text_ += "</";
    text_ += element.name;
    text_ += '>';
  }
  return *this;
}

VQ7Request& VQ7Request::Text(std::string_view value) {
  EndStartTag();
  text_ += XmlEscape(value);
  return *this;
}

VQ7Request& VQ7Request::Markup(XmlMarkup fixed) {
  EndStartTag();
  text_ += fixed.Text();
  return *this;
}

// Closing happens on a copy, so repeated calls give the same text. A VQ7CMD with only attributes
// ends as <VQ7CMD CMD="X"/></VQ7Query>.
std::string VQ7Request::Xml() const {
  VQ7Request copy = *this;
  while (!copy.open_.empty()) copy.Close();
  return copy.text_;
}

// The document is cleared first, so after any failure nothing of an earlier reply remains. A
// single-byte code page is converted to UTF-8, and pugixml is told so, ignoring the declaration. A
// failed conversion makes Load return false. Text that parses but has no document element, such as
// the empty text used to clear a reply, also counts as not loaded.
bool VQ7Reply::Load(std::string_view text) {
  doc_.reset();
  loaded_ = false;
  pugi::xml_parse_result result;
  const std::string encoding = DeclaredEncoding(text);
  if (!IsUnicodeName(encoding)) {
    std::string utf8;
    try {
      utf8 = os::ToUtf8(text, encoding);
    } catch (const os::CodePageError&) {
      return false;
    }
    result = doc_.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
  } else {
    result = doc_.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  }
  loaded_ = static_cast<bool>(result) && doc_.document_element();
  if (!loaded_) doc_.reset();
  return loaded_;
}

// The file is read whole in 64 KiB chunks; a file that cannot be opened leaves the reply not
// loaded.
bool VQ7Reply::LoadFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    doc_.reset();
    loaded_ = false;
    return false;
  }
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return Load(text);
}

bool VQ7Reply::IsQueryResult() const { return loaded_ && std::string_view(Root().name()) == "VQ7QueryResult"; }

std::string VQ7Reply::Status() const { return loaded_ ? Root().attribute("Status").value() : std::string(); }

bool VQ7Reply::IsOk() const { return IsQueryResult() && Status() == "Ok"; }

// The attribute's presence counts, even with an empty value.
bool VQ7Reply::HasErrorText() const { return loaded_ && Root().attribute("ErrorText"); }

std::string VQ7Reply::ErrorText() const { return loaded_ ? Root().attribute("ErrorText").value() : std::string(); }

// The whole value must be a decimal int32: "12" gives 12, while "12a", " 12", "+12", an empty
// value or a value out of range give nullopt.
std::optional<int32_t> VQ7Reply::ErrorN() const {
  if (!loaded_) return std::nullopt;
  const pugi::xml_attribute attribute = Root().attribute("VQ7ErrorN");
  if (!attribute) return std::nullopt;
  const std::string_view text = attribute.value();
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// An error number with no configured comment falls back to ErrorText.
std::string VQ7Reply::ErrorForWaiter() const {
  if (const std::optional<int32_t> number = ErrorN()) {
    std::string comment = GetErrorComment(*number);
    if (!comment.empty()) return comment;
  }
  return ErrorText();
}

namespace {

using MemoryCall = int32_t (*)(std::string_view request, Stream& reply, char* errorBuf, int32_t errorBufSize);

// Runs a transport call; the scrambler assertion it raises (a server that did not agree to the scrambler this
// request needs) is a failure with its text like any other, so that the command reports it to the waiter and the
// log instead of ending the session.
template <class Call>
bool Transported(Call&& call, std::string& error) {
  // A nonzero return is success; zero means the transport wrote its message into errorBuf. Only
  // std::logic_error is turned into an error text; other exceptions pass through.
  char errorBuf[1024];
  try {
    if (call(errorBuf, static_cast<int32_t>(sizeof errorBuf)) != 0) return true;
    error = errorBuf;
  } catch (const std::logic_error& e) {
    error = e.what();
  }
  return false;
}

// The reply is cleared before the call, so a transport failure leaves it not loaded. The key is
// set before every call.
bool CallIntoMemory(MemoryCall call, std::string_view request, VQ7Reply& reply, std::string& error,
                    std::string* replyText) {
  reply.Load({});
  SetCryptKey(g_VQ7SERV.sServPWD.c_str());
  tHeapMemStream stream;
  if (!Transported([&](char* buf, int32_t size) { return call(request, stream, buf, size); }, error)) return false;
  error.clear();
  // The stream's bytes are viewed without a copy; they stay alive until Load has parsed them. A
  // reply that is not well-formed still returns true, and replyText receives the raw text either
  // way.
  const std::string_view text(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
  if (replyText != nullptr) replyText->assign(text);
  reply.Load(text);
  return true;
}

}  // namespace

bool VQ7Call(std::string_view request, VQ7Reply& reply, std::string& error, std::string* replyText) {
  return CallIntoMemory(
      [](std::string_view req, Stream& out, char* buf, int32_t size) {
        return CallVQ7XMLRPCToStream(g_VQ7SERV.sServIP.c_str(), req.data(), static_cast<int32_t>(req.size()), &out,
                                     buf, size);
      },
      request, reply, error, replyText);
}

bool VQ7Call2(std::string_view request, VQ7Reply& reply, std::string& error, std::string* replyText) {
  return CallIntoMemory(
      [](std::string_view req, Stream& out, char* buf, int32_t size) {
        return CallVQ7XMLRPC2(g_VQ7SERV.sServIP.c_str(), nullptr, req.data(), static_cast<int32_t>(req.size()),
                              nullptr, &out, buf, size);
      },
      request, reply, error, replyText);
}

// Success means only that the transport finished; whether the file held well-formed XML shows in
// reply.Loaded().
bool VQ7CallToFile(std::string_view request, const std::string& resultPath, VQ7Reply& reply, std::string& error) {
  reply.Load({});
  SetCryptKey(g_VQ7SERV.sServPWD.c_str());
  if (!Transported(
          [&](char* buf, int32_t size) {
            return CallVQ7XMLRPC(g_VQ7SERV.sServIP.c_str(), request.data(), static_cast<int32_t>(request.size()),
                                 resultPath.c_str(), buf, size);
          },
          error))
    return false;
  error.clear();
  reply.LoadFile(resultPath);
  return true;
}
