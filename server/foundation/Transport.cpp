// The client side of the POS transport: the connection pool, the handshake, one exchange, and the old-protocol
// fall-back. Everything that touches the network runs on the caller's thread; only the pool is locked.
#include "server/foundation/Transport.h"

#include <cxxabi.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "common/Pack.h"
#include "common/Streams.h"
#include "common/StreamsCache.h"
#include "platform/os/Socket.h"
#include "platform/os/SocketError.h"
#include "server/foundation/Settings.h"

namespace {

constexpr size_t kRecordLengthSize = 4;

// One pooled connection and what was agreed on it. The connection keeps the packer's working memory for the
// exchanges it carries, so that a small request does not allocate (and the system clear) some hundreds of
// kilobytes each time.
struct tConnectInfo {
  os::Socket Socket;  // not valid while the slot is empty
  int32_t Flags = 0;
  uint32_t BaseRandseed = 0;  // 0 for the old protocol
  std::shared_ptr<TLzwWorkspace> Work;

  TLzwWorkspace& Workspace() {
    if (!Work) Work = std::make_shared<TLzwWorkspace>();
    return *Work;
  }
};

// Addresses compare as the callers wrote them, without regard to case.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const { return ::strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// The idle connections to one address: one per scrambler. The scrambler is agreed in a connection's handshake and
// cannot change on it, so a caller of the other scrambler (the bill exchange's two-pass requests between the
// symmetric ones around them) keeps a connection of its own instead of closing and reopening one every time.
struct tPooled {
  tConnectInfo Slot[2];  // [0] the two-pass pair, [1] the symmetric scrambler
  int Newest = 0;        // the slot filled last
};
using tConnects = std::map<std::string, tPooled, NoCaseLess>;

int SlotOf(int32_t flags) { return (flags & FlagSymmetric) != 0 ? 1 : 0; }

// The pool and the key. Never destroyed: a session thread may still be inside an exchange while the process ends.
struct TTransportState {
  std::mutex cs;                        // guards connects alone
  std::unique_ptr<tConnects> connects;  // created on first use
  // The key is replaced whole and read as a snapshot, so an exchange never sees a key half written by another
  // thread.
  std::mutex keyLock;
  std::shared_ptr<const std::string> CryptKey = std::make_shared<const std::string>();
};

TTransportState& State() {
  static auto* state = new TTransportState;
  return *state;
}

std::mutex& cs = State().cs;
std::unique_ptr<tConnects>& connects = State().connects;
std::mutex& keyLock = State().keyLock;
std::shared_ptr<const std::string>& CryptKey = State().CryptKey;

std::atomic<int64_t> fileBufferedReplies{0};
std::atomic<int64_t> wireNanos{0};

// Whether the calling thread's last exchange sent its whole request: from then on the server may have run it.
thread_local bool lastRequestWentOut = false;

std::shared_ptr<const std::string> KeyInForce() {
  std::lock_guard<std::mutex> lock(keyLock);
  return CryptKey;
}

// Every socket step of an exchange (connecting, sending the request, each piece of the reply) waits at most
// [VQ7SERV] RecvTimeout for the server, counted from the step's start.
os::Deadline StepDeadline() {
  const int32_t seconds = g_VQ7SERV.iRecvTimeout;
  return os::Deadline::In((seconds > 0 ? seconds : 300) * 1000);
}

void ClearError(char* ErrorBuf, int32_t ErrorBufSize) {
  if (ErrorBuf != nullptr && ErrorBufSize > 0) ErrorBuf[0] = '\0';
}

void PutError(char* ErrorBuf, int32_t ErrorBufSize, const std::string& text) {
  if (ErrorBuf == nullptr || ErrorBufSize <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(ErrorBufSize) - 1);
  std::memcpy(ErrorBuf, text.data(), n);
  ErrorBuf[n] = '\0';
}

std::string ClassName(const Stream& stream) {
  const char* mangled = typeid(stream).name();
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && plain != nullptr ? plain : mangled;
  std::free(plain);
  return name;
}

// A destination or reply buffer that took fewer bytes than it was given.
std::string WritingError(const Stream& stream, int sysErr) {
  return "Writing to " + ClassName(stream) + ". " +
         (sysErr != 0 ? os::SocketErrorMessage(sysErr) : std::string("the stream took fewer bytes"));
}

// Closing a pooled connection: stop sending, read and drop what the server still sends until it closes its end.
void ClosePooled(tConnectInfo& info) {
  info.Socket.ShutdownWrite();
  const os::Deadline deadline = StepDeadline();
  char c;
  while (info.Socket.RecvSome(&c, 1, deadline) == 1) {
  }
  info.Socket.Close();
}

// Takes the connection pooled for the address with the scrambler `flags` asks for out of the pool.
bool TakePooled(const std::string& address, int32_t flags, tConnectInfo& info) {
  std::lock_guard<std::mutex> lock(cs);
  if (!connects) connects = std::make_unique<tConnects>();
  const auto it = connects->find(address);
  if (it == connects->end()) return false;
  tConnectInfo& slot = it->second.Slot[SlotOf(flags)];
  if (!slot.Socket.Valid()) return false;
  info = std::move(slot);
  slot = tConnectInfo{};
  return true;
}

// Puts a connection back after a good exchange; the one pooled before it for the same scrambler is closed.
void PutPooled(const std::string& address, tConnectInfo& info) {
  tConnectInfo replaced;
  {
    std::lock_guard<std::mutex> lock(cs);
    if (!connects) connects = std::make_unique<tConnects>();
    tPooled& pooled = (*connects)[address];
    const int slot = SlotOf(info.Flags);
    replaced = std::move(pooled.Slot[slot]);
    pooled.Slot[slot] = std::move(info);
    pooled.Newest = slot;
  }
  if (replaced.Socket.Valid()) ClosePooled(replaced);
}

int ParsePort(const std::string& text) {
  int port = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  const auto [end, ec] = std::from_chars(first, last, port);
  if (ec != std::errc() || end != last || text.empty()) {
    throw EConvertError("'" + text + "' is not a valid integer value");
  }
  if (port < 0 || port > 65535) throw EConvertError("'" + text + "' is not a valid port number");
  return port;
}

// DoConnect: a new connection with the handshake for `flags`; fills info with what the server agreed. On failure
// info keeps what there is of the connection, to be closed with it.
bool DoConnect(const std::string& address, int32_t flags, tConnectInfo& info, std::string& error) {
  std::string host = address;
  int port = DefaultPosPort;
  const size_t colon = address.find(':');
  if (colon != std::string::npos) {
    host = address.substr(0, colon);
    port = ParsePort(address.substr(colon + 1));
  }
  os::NetError err;
  os::NetAddress to;
  if (!os::ResolveIPv4(host, static_cast<uint16_t>(port), to, &err)) {
    error = err.Text("Decode address " + address);
    return false;
  }
  info.Socket = os::Socket::Connect(to, StepDeadline(), nullptr, &err);
  if (!info.Socket.Valid()) {
    // The connect step names the host as the caller wrote it; a socket that could not be made names its own step.
    error = err.text.rfind("connect ", 0) == 0 ? err.Text("connect " + host) : err.text;
    return false;
  }
  info.Socket.SetNoDelay();  // a short request is not held back waiting for the server's acknowledgement

  const bool versioned = (flags & FlagVersionMask) > 0;
  uint8_t hello[8];
  PutU32(hello, versioned ? HelloVersioned : HelloOld);
  PutU32(hello + 4, static_cast<uint32_t>(flags));
  if (!info.Socket.SendAll(hello, versioned ? 8 : 4, StepDeadline(), nullptr, &err)) {
    error = err.Text("send handshake");
    return false;
  }
  if (!info.Socket.WaitReadable(os::Deadline::In(ReceiveHandshakeTimeout * 1000), nullptr, &err)) {
    error = err.Text("recv handshake timeout");
    return false;
  }

  uint8_t answer[8];
  size_t got = 0;
  if (!info.Socket.RecvExactly(answer, 4, StepDeadline(), nullptr, &err, &got) && got == 0) {
    error = err.Text("recv handshake");
    return false;
  }
  const uint32_t value = got == 4 ? GetU32(answer) : 0;
  if (got == 4 && value == HandshakeAnswerOld) {
    info.Flags = OldProtocolFlags;
    info.BaseRandseed = 0;
  } else if (got == 4 && value == HandshakeAnswerVersioned) {
    if (!info.Socket.RecvExactly(answer, 8, StepDeadline())) {
      error = "Illegal handshake information received";
      return false;
    }
    info.Flags = static_cast<int32_t>(GetU32(answer));
    info.BaseRandseed = GetU32(answer + 4);
  } else {
    error = "Illegal handshake received";
    return false;
  }
  return true;
}

// With bit 7 the scrambler is its own inverse; without it, requests and replies use the two halves of a pair. A
// server of the old protocol always runs with 0xC0, so a call that brings the two-pass pair cannot talk to it; the
// text says so, since it is what the person who runs the server has to learn from the log.
void CheckScramblers(int32_t flags, TScrambleProc DecodeProc, TScrambleProc EncodeProc) {
  const bool same = DecodeProc == EncodeProc;
  if (((flags & FlagSymmetric) != 0) != same) {
    char agreed[16];
    std::snprintf(agreed, sizeof agreed, "0x%02X", static_cast<unsigned>(flags) & 0xFFu);
    const std::string server = (flags & FlagVersionMask) == 0 ? "a server of the old protocol" : "the server";
    throw std::logic_error("Assertion failure (" __FILE__ ", line " + std::to_string(__LINE__) + "): " + server +
                           " agreed to flags " + agreed + ", which " + (same ? "do not allow" : "call for") +
                           " the symmetric scrambler, and the call brings " +
                           (same ? "the symmetric one" : "the two-pass pair"));
  }
}

// The request record: the block's length, then the block: the header of the versioned protocol and the body
// (packed when agreed), scrambled in one pass for the connection it goes out on. Built whole, so that it goes out
// in one send.
std::vector<uint8_t> BuildRecord(tConnectInfo& info, int32_t ReqType, std::string_view connectName,
                                 int32_t requestNum, std::string_view request, std::string_view key,
                                 TScrambleProc EncodeProc) {
  MemoryStream block;
  block.SetSize(kRecordLengthSize);  // the length goes in front once the block is whole
  block.SetPosition(kRecordLengthSize);
  if ((info.Flags & FlagVersionMask) > 0) {
    const std::string_view name = connectName.substr(0, std::min<size_t>(connectName.size(), 255));
    const uint8_t length = static_cast<uint8_t>(name.size());
    block.WriteBuffer(&length, 1);
    if (!name.empty()) block.WriteBuffer(name.data(), name.size());
    const uint8_t type = static_cast<uint8_t>(ReqType);
    block.WriteBuffer(&type, 1);
    if (ReqType == RequestTypeNumbered) {
      uint8_t number[4];
      PutU32(number, static_cast<uint32_t>(requestNum));
      block.WriteBuffer(number, 4);
    }
  }
  if ((info.Flags & FlagPack) != 0) {
    BufferStream body(request.data(), request.size());
    Pack(body, block, info.Workspace());
  } else if (!request.empty()) {
    block.WriteBuffer(request.data(), request.size());
  }
  std::vector<uint8_t> bytes = block.TakeBytes();
  const size_t blockSize = bytes.size() - kRecordLengthSize;
  PutU32(bytes.data(), static_cast<uint32_t>(blockSize));
  EncodeProc(bytes.data() + kRecordLengthSize, static_cast<int32_t>(blockSize), key, info.BaseRandseed);
  return bytes;
}

struct ExchangeArgs {
  int32_t Flags;
  int32_t ReqType;
  std::string address;
  TScrambleProc DecodeProc;
  TScrambleProc EncodeProc;
  Stream* dest;
  int32_t* RequestNum;
  std::string_view request;
  std::string_view connectName;
};

// Socket calls of an exchange, timed: the time they take is the wire's and the POS server's share of the exchange
// (on loopback a send even runs the peer's receiving side), the rest is the caller's own.
class TWireTime {
 public:
  TWireTime() : began_(std::chrono::steady_clock::now()) {}
  ~TWireTime() {
    const auto took = std::chrono::steady_clock::now() - began_;
    wireNanos += std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
  }

 private:
  std::chrono::steady_clock::time_point began_;
};

bool ReceiveTimed(const os::Socket& socket, void* data, size_t size, os::NetError& err, size_t* got = nullptr) {
  const TWireTime timed;
  return socket.RecvExactly(data, size, StepDeadline(), nullptr, &err, got);
}

bool SendTimed(const os::Socket& socket, const void* data, size_t size, os::NetError& err, size_t* sent = nullptr) {
  const TWireTime timed;
  return socket.SendAll(data, size, StepDeadline(), nullptr, &err, sent);
}

// Receives the reply body of length R into the destination (or the reply buffer), descrambles and unpacks it.
bool ReceiveReply(tConnectInfo& info, uint32_t R, const ExchangeArgs& a, std::string_view key,
                  std::string& error) {
  const bool versioned = (info.Flags & FlagVersionMask) > 0;
  const bool packed = (info.Flags & FlagPack) != 0;
  Stream* writing = a.dest;
  try {
    std::unique_ptr<Stream> buffer;
    bool inFile = false;
    if (packed) {
      if (R >= UseTempFileLimit) {
        buffer = std::make_unique<tTempFileCacheStream>("tmp");
        inFile = true;
        ++fileBufferedReplies;
      } else {
        auto memory = std::make_unique<tHeapMemStream>();
        memory->SetCapacity(R);
        buffer = std::move(memory);
      }
    }
    Stream& target = buffer ? *buffer : *a.dest;
    writing = &target;

    std::vector<uint8_t> piece(std::min<size_t>(R, ReceivePieceSize));
    for (uint32_t left = R; left > 0;) {
      const size_t n = std::min<size_t>(left, ReceivePieceSize);
      os::NetError err;
      if (!ReceiveTimed(info.Socket, piece.data(), n, err)) {
        error = "Disconnected receiving reply: " + err.Message();
        return false;
      }
      // The server scrambles its reply in pieces of 64 KB counted from the start of the body, each on its own.
      if (versioned && !key.empty()) a.DecodeProc(piece.data(), static_cast<int32_t>(n), key, info.BaseRandseed);
      errno = 0;
      if (target.Write(piece.data(), n) != n) {
        error = WritingError(target, errno);
        return false;
      }
      left -= static_cast<uint32_t>(n);
    }

    if (versioned) {
      const uint8_t ok = OkRes;
      os::NetError ignored;
      SendTimed(info.Socket, &ok, 1, ignored);
    }
    if (!buffer) return true;

    // The old protocol scrambles the whole reply as one buffer.
    std::unique_ptr<Stream> reader = std::move(buffer);
    if (!versioned && !key.empty()) {
      if (inFile) {
        reader = std::make_unique<tDecodeStream>(std::move(reader), static_cast<int32_t>(R), key);
      } else {
        a.DecodeProc(static_cast<tHeapMemStream&>(*reader).Memory(), static_cast<int32_t>(R), key,
                     info.BaseRandseed);
      }
    }
    if (reader->CanSeek()) reader->SetPosition(0);
    writing = a.dest;
    errno = 0;
    const int32_t rc = UnPack(*reader, *a.dest, info.Workspace());
    if (rc == PACK_FORMAT_ERROR) {
      error = "unpack Result XML body: the packed reply is damaged";
      return false;
    }
    if (rc == PACK_WRITE_ERROR) {
      error = WritingError(*a.dest, errno);
      return false;
    }
    return true;
  } catch (const StreamError& e) {
    error = "Writing to " + ClassName(*writing) + ". " + e.what();
    return false;
  }
}

bool RunExchange(const ExchangeArgs& a, std::string& error) {
  const std::shared_ptr<const std::string> keyHolder = KeyInForce();
  const std::string_view key = *keyHolder;
  int32_t localNum = 0;
  int32_t& requestNum = a.RequestNum != nullptr ? *a.RequestNum : localNum;

  tConnectInfo info;
  info.Flags = a.Flags;
  const bool fromPool = TakePooled(a.address, a.Flags, info);
  if (!fromPool && !DoConnect(a.address, a.Flags, info, error)) return false;
  CheckScramblers(info.Flags, a.DecodeProc, a.EncodeProc);
  std::vector<uint8_t> record =
      BuildRecord(info, a.ReqType, a.connectName, requestNum, a.request, key, a.EncodeProc);

  os::NetError err;
  size_t sent = 0;
  // A pooled connection the server has dropped meanwhile (seen before sending, or by a length that does not go
  // out) is replaced by a new one; the record is built again, since the new connection's flags and seed can differ.
  const bool stale = fromPool && info.Socket.PeerHasDropped();
  if (stale || !SendTimed(info.Socket, record.data(), record.size(), err, &sent)) {
    if (!fromPool || (!stale && sent >= kRecordLengthSize)) {
      error = err.Text(sent < kRecordLengthSize ? "send request size" : "send request body");
      return false;
    }
    info.Socket.Close();
    info.BaseRandseed = 0;
    if (!DoConnect(a.address, info.Flags, info, error)) return false;
    CheckScramblers(info.Flags, a.DecodeProc, a.EncodeProc);
    record = BuildRecord(info, a.ReqType, a.connectName, requestNum, a.request, key, a.EncodeProc);
    if (!SendTimed(info.Socket, record.data(), record.size(), err, &sent)) {
      error = err.Text(sent < kRecordLengthSize ? "send request size" : "send request body");
      return false;
    }
  }

  lastRequestWentOut = true;

  // The reply's head: the request number (versioned protocol) and the length, taken in one receive.
  const bool versioned = (info.Flags & FlagVersionMask) > 0;
  const size_t headSize = versioned ? 8 : 4;
  uint8_t head[8];
  size_t got = 0;
  if (!ReceiveTimed(info.Socket, head, headSize, err, &got)) {
    error = err.Text(versioned && got < 4 ? "recv Result Request Number" : "recv Result XML length");
    return false;
  }
  if (versioned) requestNum = static_cast<int32_t>(GetU32(head));
  const uint32_t R = GetU32(head + headSize - 4);
  if (!ReceiveReply(info, R, a, key, error)) return false;

  PutPooled(a.address, info);
  return true;
}

// Fall-back of the two calls that have one: versioned first unless the address is known to speak the old
// protocol; the old protocol when that failed before the request went out whole. A server may run a request it has
// received and still never confirm it (it agreed to flags of version 0, which carry no request number, or the
// connection broke before the number came), so a request that went out is never sent a second time; and since
// nothing reaches the destination before the request went out, the old-protocol exchange starts from the
// destination as the caller gave it. The old-protocol call asks
// for flags 0 (the two-pass scrambler's place in the pool) while an old connection runs with 0xC0 and is pooled in
// the symmetric scrambler's place, so each old-protocol request goes out on a new connection, which then replaces
// the pooled one, as servers of the old protocol have always been used.
int32_t CallWithFallback(const char* AddressName, const char* Request, int32_t RequestSize, Stream* dest,
                         char* ErrorBuf, int32_t ErrorBufSize) {
  int32_t requestNum = 0;
  int32_t result = 0;
  lastRequestWentOut = false;
  if (ConnectVersion(AddressName) != 0) {
    result = InternalCallVQ7XMLRPC(DefaultFlags, RequestTypeNumbered, AddressName, EncodeDecode, EncodeDecode,
                                   ErrorBufSize, ErrorBuf, dest, &requestNum, RequestSize, Request, nullptr);
  }
  if (result == 0 && requestNum == 0 && !lastRequestWentOut && ConnectVersion(AddressName) <= 0) {
    result = InternalCallVQ7XMLRPC(0, RequestTypeNumbered, AddressName, EncodeDecode, EncodeDecode, ErrorBufSize,
                                   ErrorBuf, dest, &requestNum, RequestSize, Request, nullptr);
  }
  return result;
}

// Closes what is still pooled when the process ends.
struct PoolCloser {
  ~PoolCloser() { CloseConnects(); }
} poolCloser;

}  // namespace

void SetCryptKey(const char* Key) {
  auto key = std::make_shared<const std::string>(Key != nullptr ? Key : "");
  std::lock_guard<std::mutex> lock(keyLock);
  CryptKey = std::move(key);
}

int32_t InternalCallVQ7XMLRPC(int32_t Flags, int32_t ReqType, const char* AddressName, TScrambleProc DecodeProc,
                              TScrambleProc EncodeProc, int32_t ErrorBufSize, char* ErrorBuf, Stream* Stream,
                              int32_t* RequestNum, int32_t RequestSize, const char* Request, const char* ConnectID) {
  ClearError(ErrorBuf, ErrorBufSize);
  lastRequestWentOut = false;
  if (Stream == nullptr) {
    PutError(ErrorBuf, ErrorBufSize, "No stream for the reply");
    return 0;
  }
  ExchangeArgs a{Flags,
                 ReqType,
                 AddressName != nullptr ? AddressName : "",
                 DecodeProc,
                 EncodeProc,
                 Stream,
                 RequestNum,
                 std::string_view(Request != nullptr ? Request : "",
                                  Request != nullptr ? static_cast<size_t>(std::max(RequestSize, 0)) : 0),
                 ConnectID != nullptr ? std::string_view(ConnectID) : std::string_view()};
  std::string error;
  if (RunExchange(a, error)) return 1;
  PutError(ErrorBuf, ErrorBufSize, error);
  return 0;
}

int32_t CallVQ7XMLRPC(const char* AddressName, const char* Request, int32_t RequestSize, const char* ResultFile,
                      char* ErrorBuf, int32_t ErrorBufSize) {
  ClearError(ErrorBuf, ErrorBufSize);
  lastRequestWentOut = false;
  std::unique_ptr<TOwnFileCacheStream> file;
  try {
    file = TOwnFileCacheStream::CompatibleCreate(ResultFile != nullptr ? ResultFile : "", FileModeCreate);
  } catch (const StreamError& e) {
    PutError(ErrorBuf, ErrorBufSize, e.what());
    return 0;
  }
  int32_t result = CallWithFallback(AddressName, Request, RequestSize, file.get(), ErrorBuf, ErrorBufSize);
  try {
    file->commit();
  } catch (const StreamError& e) {
    if (result != 0) PutError(ErrorBuf, ErrorBufSize, std::string("Writing to TOwnFileCacheStream. ") + e.what());
    result = 0;
  }
  return result;
}

int32_t CallVQ7XMLRPCToStream(const char* AddressName, const char* Request, int32_t RequestSize, Stream* ResultStream,
                              char* ErrorBuf, int32_t ErrorBufSize) {
  ClearError(ErrorBuf, ErrorBufSize);
  return CallWithFallback(AddressName, Request, RequestSize, ResultStream, ErrorBuf, ErrorBufSize);
}

int32_t CallVQ7XMLRPC2(const char* AddressName, const char* ConnectName, const char* Request, int32_t RequestSize,
                       int32_t* RequestNum, Stream* Stream, char* ErrorBuf, int32_t ErrorBufSize) {
  constexpr int32_t flags = DefaultFlags & ~FlagSymmetric;
  auto* handleStream = dynamic_cast<HandleStream*>(Stream);
  if (handleStream == nullptr) {
    return InternalCallVQ7XMLRPC(flags, RequestTypeNumbered, AddressName, Decode2, Encode2, ErrorBufSize, ErrorBuf,
                                 Stream, RequestNum, RequestSize, Request, ConnectName);
  }
  TCacheStream cache(handleStream->Handle(), handleStream->Size());
  cache.Seek(0, SeekOrigin::Begin);
  int32_t result = InternalCallVQ7XMLRPC(flags, RequestTypeNumbered, AddressName, Decode2, Encode2, ErrorBufSize,
                                         ErrorBuf, &cache, RequestNum, RequestSize, Request, ConnectName);
  try {
    cache.commit();
  } catch (const StreamError& e) {
    if (result != 0) PutError(ErrorBuf, ErrorBufSize, std::string("Writing to TCacheStream. ") + e.what());
    result = 0;
  }
  handleStream->Seek(cache.Position(), SeekOrigin::Begin);
  return result;
}

int32_t ConnectVersion(const char* AddressName) {
  std::lock_guard<std::mutex> lock(cs);
  if (!connects) return -1;
  const auto it = connects->find(AddressName != nullptr ? AddressName : "");
  if (it == connects->end()) return -1;
  // The connection pooled last tells what the server spoke most recently.
  const tPooled& pooled = it->second;
  for (const int slot : {pooled.Newest, 1 - pooled.Newest})
    if (pooled.Slot[slot].Socket.Valid()) return pooled.Slot[slot].Flags & FlagVersionMask;
  return -1;
}

void CloseConnects() {
  std::unique_ptr<tConnects> closing;
  {
    std::lock_guard<std::mutex> lock(cs);
    closing = std::move(connects);
  }
  if (!closing) return;
  // Closing ends the pooled connections at once, without waiting for the server's end.
  for (const auto& [address, pooled] : *closing)
    for (const tConnectInfo& info : pooled.Slot) info.Socket.ShutdownBoth();
}

bool LastRequestWentOut() { return lastRequestWentOut; }

int64_t TransportFileBufferedReplies() { return fileBufferedReplies.load(); }

std::chrono::nanoseconds TransportWireTime() { return std::chrono::nanoseconds(wireNanos.load()); }
