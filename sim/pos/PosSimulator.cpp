// The POS simulator's listener, the server side of the transport per connection, and request dispatch.
#include "sim/pos/PosSimulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "common/Pack.h"
#include "common/Scrambler.h"
#include "common/Stream.h"
#include "server/foundation/TransportProtocol.h"

namespace simpos {

namespace {

// A request block larger than this is taken for garbage and ends the connection.
constexpr uint32_t kMaxRequestBlock = 256u << 20;

uint32_t RandomSeed() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return static_cast<uint32_t>(generator());
}

std::string Timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

// A command name as part of a file name: letters, digits, '_' and '-' only.
std::string FilePart(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, 40)) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-';
    out += plain ? c : '_';
  }
  return out.empty() ? std::string("none") : out;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::vector<uint8_t> Packed(const std::string& text, TLzwWorkspace& work) {
  BufferStream source(text.data(), text.size());
  MemoryStream packed;
  Pack(source, packed, work);
  return packed.TakeBytes();
}

// The CMD of a request text, empty when it has none.
std::string CommandOf(std::string_view request) {
  pugi::xml_document doc;
  if (!doc.load_buffer(request.data(), request.size())) return {};
  return doc.child("VQ7Query").child("VQ7CMD").attribute("CMD").value();
}

// The CMD of a request text as faults are picked by it, without reading the document: the first CMD attribute's
// value.
std::string QuickCommandOf(std::string_view request) {
  const size_t at = request.find(" CMD=\"");
  if (at == std::string_view::npos) return {};
  const size_t begin = at + 6;
  const size_t end = request.find('"', begin);
  return end == std::string_view::npos ? std::string() : std::string(request.substr(begin, end - begin));
}

}  // namespace

struct PosSimulator::Connection {
  int fd = -1;
  int id = 0;
  std::thread thread;
  std::atomic<bool> finished{false};
  TLzwWorkspace work;  // the packer's memory, kept for the connection's requests
};

PosSimulator::PosSimulator(SimOptions options) : options_(std::move(options)) {}

PosSimulator::~PosSimulator() { Stop(); }

std::string PosSimulator::Address() const { return options_.bindAddress + ":" + std::to_string(port_); }

void PosSimulator::Start() {
  if (running_) return;
  if (!options_.dataFile.empty()) {
    std::lock_guard<std::mutex> lock(restaurantLock_);
    restaurant_.Load(options_.dataFile);
  }
  if (!options_.dumpDir.empty()) std::filesystem::create_directories(options_.dumpDir);

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("cannot open a socket: ") + std::strerror(errno));
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(options_.port));
  if (::inet_pton(AF_INET, options_.bindAddress.c_str(), &sa.sin_addr) != 1) {
    ::close(fd);
    throw std::runtime_error("not an IPv4 address: " + options_.bindAddress);
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, 64) != 0) {
    const std::string why = std::strerror(errno);
    ::close(fd);
    throw std::runtime_error("cannot listen on " + options_.bindAddress + ":" + std::to_string(options_.port) +
                             ": " + why);
  }
  socklen_t length = sizeof sa;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length);
  port_ = ntohs(sa.sin_port);
  listenFd_ = fd;
  stopping_ = false;
  running_ = true;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

void PosSimulator::Stop() {
  if (!running_.exchange(false)) return;
  {
    std::lock_guard<std::mutex> lock(pauseLock_);
    stopping_ = true;
  }
  pauseWake_.notify_all();
  ::shutdown(listenFd_, SHUT_RDWR);
  acceptThread_.join();
  ::close(listenFd_);
  listenFd_ = -1;
  {
    std::lock_guard<std::mutex> lock(connectionsLock_);
    for (const auto& c : connections_) {
      if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
    }
  }
  ReapFinished(true);
}

void PosSimulator::ReapFinished(bool all) {
  std::list<std::unique_ptr<Connection>> done;
  {
    std::lock_guard<std::mutex> lock(connectionsLock_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (all || (*it)->finished) {
        done.push_back(std::move(*it));
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& c : done) {
    if (c->thread.joinable()) c->thread.join();
  }
}

void PosSimulator::AcceptLoop() {
  while (!stopping_) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_) break;
      if (errno != EINTR && errno != ECONNABORTED) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    ++accepted_;
    ReapFinished(false);
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    Connection& c = *connection;
    {
      std::lock_guard<std::mutex> lock(connectionsLock_);
      c.id = ++nextConnection_;
      connections_.push_back(std::move(connection));
    }
    c.thread = std::thread([this, &c] { Serve(c); });
  }
}

void PosSimulator::Serve(Connection& c) {
  if (faults_.Fire(SimFault::Refuse)) {
    Log(Timestamp() + " conn " + std::to_string(c.id) + " refused (fault refuse)");
  } else {
    int32_t flags = 0;
    uint32_t seed = 0;
    if (Handshake(c, flags, seed)) {
      while (!stopping_ && ServeRequest(c, flags, seed)) {
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(connectionsLock_);
    ::close(c.fd);
    c.fd = -1;
  }
  {
    std::lock_guard<std::mutex> lock(journalLock_);
    ++closed_;
  }
  journalChanged_.notify_all();
  c.finished = true;
}

bool PosSimulator::Handshake(Connection& c, int32_t& flags, uint32_t& seed) {
  posio::TuneSocket(c.fd, 0);
  uint8_t word[12];
  int err = 0;
  if (posio::RecvAll(c.fd, word, 4, err) != 4) return false;
  const uint32_t hello = GetU32(word);
  if (hello == HelloVersioned) {
    if (faults_.Fire(SimFault::RejectHello)) {
      Log(Timestamp() + " conn " + std::to_string(c.id) + " versioned hello rejected (fault reject-hello)");
      return false;
    }
    if (posio::RecvAll(c.fd, word, 4, err) != 4) return false;
    const int32_t requested = static_cast<int32_t>(GetU32(word));
    if (options_.protocol == ProtocolMode::Versioned) {
      const int32_t version = std::clamp(requested & FlagVersionMask, 1, DefaultFlags & FlagVersionMask);
      flags = (requested & FlagSymmetric) | (options_.pack ? (requested & FlagPack) : 0) | version;
      seed = options_.baseRandseed.value_or(RandomSeed());
      PutU32(word, HandshakeAnswerVersioned);
      PutU32(word + 4, static_cast<uint32_t>(flags));
      PutU32(word + 8, seed);
      return posio::SendAll(c.fd, word, 12, err);
    }
  } else if (hello != HelloOld) {
    Log(Timestamp() + " conn " + std::to_string(c.id) + " unknown hello, closed");
    return false;
  }
  flags = OldProtocolFlags;
  seed = 0;
  PutU32(word, HandshakeAnswerOld);
  return posio::SendAll(c.fd, word, 4, err);
}

bool PosSimulator::ServeRequest(Connection& c, int32_t flags, uint32_t seed) {
  const bool versioned = (flags & FlagVersionMask) > 0;
  const bool symmetric = (flags & FlagSymmetric) != 0;
  const bool packed = (flags & FlagPack) != 0;
  const std::string& key = options_.key;

  uint8_t word[8];
  int err = 0;
  if (posio::RecvAll(c.fd, word, 4, err) != 4) return false;
  // The service time is the simulator's own work: its socket calls are timed apart and left out, as the order
  // server's benchmark leaves out the order server's own.
  const auto began = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration onSocket{};
  auto socketCall = [&](auto call) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = call();
    onSocket += std::chrono::steady_clock::now() - start;
    return result;
  };
  const uint32_t blockSize = GetU32(word);
  if (blockSize > kMaxRequestBlock) return false;
  std::vector<uint8_t> block(blockSize);
  if (socketCall([&] { return posio::RecvAll(c.fd, block.data(), blockSize, err); }) != blockSize) return false;
  if (!versioned || symmetric) {
    EncodeDecode(block.data(), static_cast<int32_t>(blockSize), key, seed);
  } else {
    Decode2(block.data(), static_cast<int32_t>(blockSize), key, seed);
  }

  SimExchange ex;
  ex.connection = c.id;
  ex.versioned = versioned;
  ex.flags = flags;
  size_t at = 0;
  if (versioned) {
    if (blockSize < 2 || blockSize < 2u + block[0]) return false;
    ex.connectName.assign(reinterpret_cast<const char*>(block.data() + 1), block[0]);
    at = 1u + block[0];
    const uint8_t type = block[at++];
    if (type == RequestTypeNumbered) {
      if (blockSize < at + 4) return false;
      ex.clientRequestNumber = static_cast<int32_t>(GetU32(block.data() + at));
      at += 4;
    }
  }
  if (packed) {
    BufferStream body(block.data() + at, blockSize - at);
    MemoryStream text;
    if (UnPack(body, text, c.work) != PACK_OK) {
      Log(Timestamp() + " conn " + std::to_string(c.id) + " request could not be unpacked, closed");
      return false;
    }
    ex.request = text.Text();
  } else {
    ex.request.assign(reinterpret_cast<const char*>(block.data() + at), blockSize - at);
  }

  // The exchange is recorded before any reply byte goes out, so a test that has its reply finds it recorded.
  auto logLine = [&](const std::string& status) {
    std::string line = Timestamp() + " conn " + std::to_string(c.id) + (versioned ? " v" : " old") +
                       (versioned ? std::to_string(flags & FlagVersionMask) : std::string()) + " flags=0x";
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(flags));
    line += hex;
    line += " " + (ex.command.empty() ? std::string("(no command)") : ex.command) + ": request " +
            std::to_string(ex.request.size()) + " bytes";
    if (!status.empty()) line += ", reply " + std::to_string(ex.reply.size()) + " bytes " + status;
    if (!ex.fault.empty()) line += " [fault " + ex.fault + "]";
    Log(line);
  };
  auto addFault = [&](const char* name) { ex.fault = ex.fault.empty() ? std::string(name) : ex.fault + "," + name; };

  const std::string asked = QuickCommandOf(ex.request);
  const bool drop = faults_.Fire(SimFault::Drop, asked).has_value();
  const bool silent = !drop && faults_.Fire(SimFault::Silent, asked).has_value();
  if (drop || silent) {
    ex.command = CommandOf(ex.request);
    addFault(drop ? "drop" : "silent");
    Record(ex);
    logLine("");
    if (silent) WaitForPeerOrStop(c.fd);
    return false;
  }
  if (const auto slow = faults_.Fire(SimFault::Slow, asked)) {
    addFault("slow");
    if (!Pause(slow->delayMs)) return false;
  }

  std::string status;
  if (const auto error = faults_.Fire(SimFault::ErrorStatus, asked)) {
    addFault("error");
    SimReply reply;
    reply.Fail(error->errorN, error->errorText);
    ex.command = CommandOf(ex.request);
    ex.reply = reply.Text();
    status = "Error";
  } else {
    bool ok = false;
    ex.reply = Handle(ex.request, &ex.command, &ok);
    status = ok ? "Ok" : "Error";
  }

  std::vector<uint8_t> body =
      packed ? Packed(ex.reply, c.work) : std::vector<uint8_t>(ex.reply.begin(), ex.reply.end());
  const uint32_t R = static_cast<uint32_t>(body.size());
  std::vector<uint8_t> head;
  if (versioned) {
    ex.requestNumber = ex.clientRequestNumber != 0 ? ex.clientRequestNumber : ++nextRequestNumber_;
    PutU32(word, static_cast<uint32_t>(ex.requestNumber));
    head.assign(word, word + 4);
    // Pieces of 64 KB counted from the start of the body, each scrambled on its own.
    for (size_t offset = 0; offset < body.size(); offset += ReceivePieceSize) {
      const int32_t n = static_cast<int32_t>(std::min(ReceivePieceSize, body.size() - offset));
      if (symmetric) {
        EncodeDecode(body.data() + offset, n, key, seed);
      } else {
        Encode2(body.data() + offset, n, key, seed);
      }
    }
  } else {
    EncodeDecode(body.data(), static_cast<int32_t>(R), key, 0);
  }
  PutU32(word, R);
  head.insert(head.end(), word, word + 4);

  const bool cut = faults_.Fire(SimFault::CutReply, asked).has_value();
  const bool dropIdle = !cut && faults_.Fire(SimFault::DropIdle, asked).has_value();
  if (cut) addFault("cut-reply");
  if (dropIdle) addFault("drop-idle");
  Record(ex);

  const size_t sending = cut ? body.size() / 2 : body.size();
  bool delivered = socketCall([&] {
    return posio::SendAll(c.fd, head.data(), head.size(), err) &&
           (sending == 0 || posio::SendAll(c.fd, body.data(), sending, err));
  });
  serviceNanos_ +=
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began - onSocket).count();
  if (delivered && !cut && versioned) {
    uint8_t ok = 0;
    if (posio::RecvAll(c.fd, &ok, 1, err) != 1 || ok != OkRes) {
      logLine(status + " (no acknowledgement)");
      return false;
    }
  }
  logLine(delivered ? status : status + " (not delivered)");
  return delivered && !cut && !dropIdle;
}

std::string PosSimulator::Handle(std::string_view request, std::string* command, bool* ok) {
  SimReply reply;
  pugi::xml_document doc;
  if (command != nullptr) command->clear();
  if (ok != nullptr) *ok = false;
  if (!doc.load_buffer(request.data(), request.size())) {
    reply.Fail(SimErrorBadRequest, "The request is not well-formed XML");
    return reply.Text();
  }
  const pugi::xml_node cmd = doc.child("VQ7Query").child("VQ7CMD");
  if (!cmd) {
    reply.Fail(SimErrorBadRequest, "The request holds no VQ7Query with a VQ7CMD");
    return reply.Text();
  }
  const std::string name = cmd.attribute("CMD").value();
  if (command != nullptr) *command = name;
  SimHandler handler;
  {
    std::lock_guard<std::mutex> lock(handlersLock_);
    const auto it = handlers_.find(name);
    if (it != handlers_.end()) handler = it->second;
  }
  if (!handler) handler = SimCommandTable::Builtin().Find(name);
  if (!handler) {
    reply.Fail(SimErrorUnknownCommand, "Unknown command: " + name);
    return reply.Text();
  }
  std::lock_guard<std::mutex> lock(restaurantLock_);
  SimCommandContext ctx{cmd, name, restaurant_, reply, *this};
  try {
    handler(ctx);
  } catch (const std::exception& e) {
    reply.Fail(SimErrorHandlerFailed, std::string("Simulator error in ") + name + ": " + e.what());
  }
  if (ok != nullptr) *ok = !reply.Failed();
  return reply.Text();
}

void PosSimulator::SetHandler(std::string name, SimHandler handler) {
  std::lock_guard<std::mutex> lock(handlersLock_);
  handlers_[std::move(name)] = std::move(handler);
}

void PosSimulator::Record(SimExchange& exchange) {
  {
    std::lock_guard<std::mutex> lock(journalLock_);
    exchange.number = ++nextExchange_;
    if (!options_.dumpDir.empty()) {
      char number[24];
      std::snprintf(number, sizeof number, "%06lld", static_cast<long long>(exchange.number));
      const std::string stem = std::string(number) + "-" + FilePart(exchange.command);
      WriteFile(std::filesystem::path(options_.dumpDir) / (stem + "-request.xml"), exchange.request);
      WriteFile(std::filesystem::path(options_.dumpDir) / (stem + "-reply.xml"), exchange.reply);
    }
    exchanges_.push_back(exchange);
    ++recorded_;
    if (options_.journalLimit > 0 && exchanges_.size() > options_.journalLimit) exchanges_.pop_front();
  }
  journalChanged_.notify_all();
}

void PosSimulator::Log(const std::string& line) const {
  if (options_.log) options_.log(line);
}

std::vector<SimExchange> PosSimulator::Exchanges() const {
  std::lock_guard<std::mutex> lock(journalLock_);
  return std::vector<SimExchange>(exchanges_.begin(), exchanges_.end());
}

size_t PosSimulator::ExchangeCount() const {
  std::lock_guard<std::mutex> lock(journalLock_);
  return recorded_;
}

void PosSimulator::ClearExchanges() {
  std::lock_guard<std::mutex> lock(journalLock_);
  exchanges_.clear();
  recorded_ = 0;
}

bool PosSimulator::WaitForExchanges(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(journalLock_);
  return journalChanged_.wait_for(lock, timeout, [&] { return recorded_ >= n; });
}

bool PosSimulator::WaitForClosedConnections(int n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(journalLock_);
  return journalChanged_.wait_for(lock, timeout, [&] { return closed_ >= n; });
}

bool PosSimulator::Pause(int ms) {
  std::unique_lock<std::mutex> lock(pauseLock_);
  pauseWake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_.load(); });
  return !stopping_;
}

void PosSimulator::WaitForPeerOrStop(int fd) {
  while (!stopping_) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    const int n = ::poll(&p, 1, 100);
    if (n < 0 && errno != EINTR) return;
    if (n <= 0) continue;
    char scratch[4096];
    if (::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) <= 0) return;
  }
}

}  // namespace simpos
