// The POS simulator's listener, the server side of the transport per connection, and request dispatch.
#include "sim/pos/PosSimulator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string_view>

#include "sim/poswire/Wire.h"

namespace simpos {

namespace {

// A request block larger than this is taken for garbage and ends the connection.
constexpr uint32_t kMaxRequestBlock = 256u << 20;

// Each call gives one seed for a versioned connection that has no baseRandseed in the options. The
// generator is per thread and seeded once from random_device, so connection threads draw seeds
// without sharing a generator or taking a lock.
uint32_t RandomSeed() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return static_cast<uint32_t>(generator());
}

// Gives the wall-clock time of day as HH:MM:SS for log lines. localtime_r fills a local tm instead
// of a shared static one, and the eight characters plus the terminator fit the 16-byte buffer.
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
  // Keeps at most 40 characters and turns every other character into '_', so "Get Ref" gives
  // "Get_Ref". An empty name gives "none", so the dump file stem never ends in a bare dash.
  for (const char c : text.substr(0, 40)) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-';
    out += plain ? c : '_';
  }
  return out.empty() ? std::string("none") : out;
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  // Truncates any earlier file and writes in binary mode, so the dump holds the exact bytes of the
  // text.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The CMD of a request text, empty when it has none.
std::string CommandOf(std::string_view request) {
  // Parses the whole document. Text that is not well-formed XML, or that lacks VQ7Query/VQ7CMD,
  // yields an empty name.
  pugi::xml_document doc;
  if (!doc.load_buffer(request.data(), request.size())) return {};
  return doc.child("VQ7Query").child("VQ7CMD").attribute("CMD").value();
}

// The CMD of a request text as faults are picked by it, without reading the document: the first CMD attribute's
// value.
std::string QuickCommandOf(std::string_view request) {
  // Matches only the literal space, CMD, '=' and a double quote. For <VQ7CMD CMD="SaveOrder">,
  // begin is at + 6, just past the quote, and the result is SaveOrder. Single quotes, or a tab
  // before CMD, give an empty name.
  const size_t at = request.find(" CMD=\"");
  if (at == std::string_view::npos) return {};
  const size_t begin = at + 6;
  const size_t end = request.find('"', begin);
  return end == std::string_view::npos ? std::string() : std::string(request.substr(begin, end - begin));
}

}  // namespace

// One Connection per accepted socket, owned through connections_. The serving thread sets finished
// as its last step, and only after that may ReapFinished join and free the Connection without
// waiting.
struct PosSimulator::Connection {
  os::Socket socket;
  int id = 0;
  std::thread thread;
  std::atomic<bool> finished{false};
};

PosSimulator::PosSimulator(SimOptions options) : options_(std::move(options)) {}

// Stopping here joins the accept thread and every connection thread before the members they use
// are destroyed.
PosSimulator::~PosSimulator() { Stop(); }

std::string PosSimulator::Address() const { return options_.bindAddress + ":" + std::to_string(port_); }

// A second Start while running does nothing. The data file is loaded under restaurantLock_, the
// same lock Handle holds while a command runs.
void PosSimulator::Start() {
  if (running_) return;
  if (!options_.dataFile.empty()) {
    std::lock_guard<std::mutex> lock(restaurantLock_);
    restaurant_.Load(options_.dataFile);
  }
  if (!options_.dumpDir.empty()) std::filesystem::create_directories(options_.dumpDir);

  os::NetAddress at;
  os::NetError failed;
  if (!os::ResolveIPv4(options_.bindAddress, static_cast<uint16_t>(options_.port), at, &failed))
    throw std::runtime_error("not an IPv4 address: " + options_.bindAddress);
  os::Socket listener = os::Socket::Listen(at, 64, &failed);
  if (!listener.Valid())
    throw std::runtime_error("cannot listen on " + options_.bindAddress + ":" + std::to_string(options_.port) + ": " +
                             failed.Message());
  // port_ is read back from the listening socket rather than copied from options_.port, so Address
  // names the port actually bound.
  port_ = listener.LocalAddress().port;
  listener_ = std::move(listener);
  // stopWaits_ is reset, in case an earlier Stop cancelled it, and stopping_ is cleared before the
  // accept thread starts reading it.
  stopWaits_.Reset();
  stopping_ = false;
  running_ = true;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

void PosSimulator::Stop() {
  // The exchange lets exactly one caller proceed, so Stop and the destructor together stop only
  // once.
  if (!running_.exchange(false)) return;
  {
    // stopping_ is set under pauseLock_, so a Pause that is between testing its predicate and
    // waiting cannot miss the notify_all that follows.
    std::lock_guard<std::mutex> lock(pauseLock_);
    stopping_ = true;
  }
  pauseWake_.notify_all();
  // Every blocking socket call here is handed stopWaits_. Cancelling it before the join lets the
  // accept thread leave Accept and lets connection threads leave their reads.
  stopWaits_.Cancel();
  acceptThread_.join();
  listener_.Close();
  // With all set, every connection thread is joined, whether finished or not.
  ReapFinished(true);
}

// Moves the chosen connections out under connectionsLock_ and joins them after releasing it, so a
// slow join never holds the lock AcceptLoop needs to add a connection.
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
    os::NetError failed;
    os::Socket socket = listener_.Accept(nullptr, os::Deadline::Never(), &stopWaits_, &failed);
    if (!socket.Valid()) {
      if (stopping_) break;
      // After a failed accept that was not cancelled, the loop sleeps 10 ms, so a lasting accept
      // error does not spin a core.
      if (failed.failure != os::NetFailure::Cancelled) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    ++accepted_;
    // Finished connections are joined on each new accept, not only at Stop.
    ReapFinished(false);
    auto connection = std::make_unique<Connection>();
    connection->socket = std::move(socket);
    Connection& c = *connection;
    {
      std::lock_guard<std::mutex> lock(connectionsLock_);
      // Ids are assigned under the lock, counting from 1 per simulator.
      c.id = ++nextConnection_;
      connections_.push_back(std::move(connection));
    }
    // The thread starts only after the Connection is in the list. The reference c stays valid
    // because the unique_ptr keeps it in place until ReapFinished has joined this thread.
    c.thread = std::thread([this, &c] { Serve(c); });
  }
}

void PosSimulator::Serve(Connection& c) {
  // A Refuse fault closes the socket right after accept, before any handshake byte is read.
  if (faults_.Fire(SimFault::Refuse)) {
    Log(Timestamp() + " conn " + std::to_string(c.id) + " refused (fault refuse)");
  } else {
    poswire::Agreement agreed;
    if (Handshake(c, agreed)) {
      // Requests are served until ServeRequest ends the connection or Stop begins.
      while (!stopping_ && ServeRequest(c, agreed)) {
      }
    }
  }
  c.socket.Close();
  {
    std::lock_guard<std::mutex> lock(journalLock_);
    // closed_ is counted under journalLock_ because WaitForClosedConnections waits for it on
    // journalChanged_ with that lock.
    ++closed_;
  }
  journalChanged_.notify_all();
  // finished is set after the close and the count, so reaping never frees a Connection its thread
  // still uses.
  c.finished = true;
}

// The first little-endian word picks the protocol. A versioned hello in Versioned mode gets 12
// bytes back: the answer word, the agreed flags and the seed. An old hello, or a versioned hello
// when the mode is not Versioned, gets the 4-byte old answer with seed 0.
bool PosSimulator::Handshake(Connection& c, poswire::Agreement& agreed) {
  c.socket.SetNoDelay();
  uint8_t word[12];
  if (!c.socket.RecvExactly(word, 4, os::Deadline::Never(), &stopWaits_)) return false;
  const uint32_t hello = poswire::GetLe32(word);
  if (hello == poswire::kHelloVersioned) {
    if (faults_.Fire(SimFault::RejectHello)) {
      Log(Timestamp() + " conn " + std::to_string(c.id) + " versioned hello rejected (fault reject-hello)");
      return false;
    }
    if (!c.socket.RecvExactly(word, 4, os::Deadline::Never(), &stopWaits_)) return false;
    const int32_t requested = static_cast<int32_t>(poswire::GetLe32(word));
    if (options_.protocol == ProtocolMode::Versioned) {
      // The requested version is kept between 1 and the highest version in kClientFlags. A request
      // asking for version 0 is served as version 1.
      const int32_t version =
          std::clamp(requested & poswire::kVersionBits, 1, poswire::kClientFlags & poswire::kVersionBits);
      // The symmetric bit is echoed from the request, and the packed bit only when options_.pack
      // allows packing.
      agreed.flags = (requested & poswire::kSymmetric) | (options_.pack ? (requested & poswire::kPacked) : 0) | version;
      agreed.seed = options_.baseRandseed.value_or(RandomSeed());
      poswire::PutLe32(word, poswire::kAnswerVersioned);
      poswire::PutLe32(word + 4, static_cast<uint32_t>(agreed.flags));
      poswire::PutLe32(word + 8, agreed.seed);
      return c.socket.SendAll(word, 12, os::Deadline::Never(), &stopWaits_);
    }
  } else if (hello != poswire::kHelloOld) {
    Log(Timestamp() + " conn " + std::to_string(c.id) + " unknown hello, closed");
    return false;
  }
  agreed = poswire::Agreement{poswire::kOldFlags, 0};
  poswire::PutLe32(word, poswire::kAnswerOld);
  return c.socket.SendAll(word, 4, os::Deadline::Never(), &stopWaits_);
}

bool PosSimulator::ServeRequest(Connection& c, const poswire::Agreement& agreed) {
  const bool versioned = agreed.Versioned();
  const int32_t flags = agreed.flags;
  const os::Deadline never = os::Deadline::Never();

  uint8_t word[8];
  if (!c.socket.RecvExactly(word, 4, never, &stopWaits_)) return false;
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
  const uint32_t blockSize = poswire::GetLe32(word);
  // A length word above 256 MiB ends the connection before any buffer is allocated.
  if (blockSize > kMaxRequestBlock) return false;
  std::vector<uint8_t> block(blockSize);
  if (!socketCall([&] { return c.socket.RecvExactly(block.data(), blockSize, never, &stopWaits_); })) return false;

  SimExchange ex;
  ex.connection = c.id;
  ex.versioned = versioned;
  ex.flags = flags;
  poswire::Request request;
  std::string problem;
  if (!poswire::OpenRequest(std::move(block), agreed, options_.key, request, problem)) {
    Log(Timestamp() + " conn " + std::to_string(c.id) + " request could not be read (" + problem + "), closed");
    return false;
  }
  ex.connectName = request.connectName;
  // clientRequestNumber stays 0 when the request carries no number. The versioned reply then takes
  // the simulator's own counter.
  if (request.numbered) ex.clientRequestNumber = request.number;
  ex.request = std::move(request.text);

  // The exchange is recorded before any reply byte goes out, so a test that has its reply finds it recorded.
  auto logLine = [&](const std::string& status) {
    std::string line = Timestamp() + " conn " + std::to_string(c.id) + (versioned ? " v" : " old") +
                       (versioned ? std::to_string(flags & poswire::kVersionBits) : std::string()) + " flags=0x";
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(flags));
    line += hex;
    line += ' ';
    line += ex.command.empty() ? std::string_view("(no command)") : std::string_view(ex.command);
    line += ": request " + std::to_string(ex.request.size()) + " bytes";
    if (!status.empty()) line += ", reply " + std::to_string(ex.reply.size()) + " bytes " + status;
    if (!ex.fault.empty()) line += " [fault " + ex.fault + "]";
    Log(line);
  };
  auto addFault = [&](const char* name) { ex.fault = ex.fault.empty() ? std::string(name) : ex.fault + "," + name; };

  // Faults are matched on the quick scan of the raw text. The parsed name serves only the record
  // and the log.
  const std::string asked = QuickCommandOf(ex.request);
  // Drop is tried first, and Silent only when Drop does not fire. Drop closes at once. Silent
  // reads and discards until the peer closes or Stop begins, and never replies.
  const bool drop = faults_.Fire(SimFault::Drop, asked).has_value();
  const bool silent = !drop && faults_.Fire(SimFault::Silent, asked).has_value();
  if (drop || silent) {
    ex.command = CommandOf(ex.request);
    addFault(drop ? "drop" : "silent");
    Record(ex);
    logLine("");
    if (silent) WaitForPeerOrStop(c.socket);
    return false;
  }
  if (const auto slow = faults_.Fire(SimFault::Slow, asked)) {
    addFault("slow");
    // Stop during the delay ends the connection with no reply.
    if (!Pause(slow->delayMs)) return false;
  }

  std::string status;
  // An ErrorStatus fault replaces the handler, so the request leaves restaurant_ unchanged.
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

  std::vector<uint8_t> body = poswire::SealReply(ex.reply, agreed, options_.key);
  std::vector<uint8_t> head;
  if (versioned) {
    ex.requestNumber = ex.clientRequestNumber != 0 ? ex.clientRequestNumber : ++nextRequestNumber_;
    poswire::PutLe32(word, static_cast<uint32_t>(ex.requestNumber));
    head.assign(word, word + 4);
  }
  // The length word follows the request number on the versioned protocol and stands alone on the
  // old one.
  poswire::PutLe32(word, static_cast<uint32_t>(body.size()));
  head.insert(head.end(), word, word + 4);

  // CutReply is tried first, and DropIdle only when CutReply does not fire.
  const bool cut = faults_.Fire(SimFault::CutReply, asked).has_value();
  const bool dropIdle = !cut && faults_.Fire(SimFault::DropIdle, asked).has_value();
  if (cut) addFault("cut-reply");
  if (dropIdle) addFault("drop-idle");
  Record(ex);

  // A cut reply sends the whole head but only half the body, for example 50 of 101 bytes, and then
  // the connection ends.
  const size_t sending = cut ? body.size() / 2 : body.size();
  bool delivered = socketCall([&] {
    return c.socket.SendAll(head.data(), head.size(), never, &stopWaits_) &&
           (sending == 0 || c.socket.SendAll(body.data(), sending, never, &stopWaits_));
  });
  // The first length word was read before began, and later socket time is subtracted, so only the
  // simulator's own work is added.
  serviceNanos_ +=
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began - onSocket).count();
  if (delivered && !cut && versioned) {
    uint8_t ok = 0;
    // A full versioned reply must be answered by one byte equal to kAcknowledge. Any other byte,
    // or none, closes the connection.
    if (!c.socket.RecvExactly(&ok, 1, never, &stopWaits_) || ok != poswire::kAcknowledge) {
      logLine(status + " (no acknowledgement)");
      return false;
    }
  }
  logLine(delivered ? status : status + " (not delivered)");
  // drop-idle closes the connection after a reply that was delivered.
  return delivered && !cut && !dropIdle;
}

// Always returns a reply text. ok is true only when a handler ran and left the reply without a
// failure.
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
    // The handler is copied under the lock and run after it is released. A handler set by
    // SetHandler wins over the built-in table.
    if (it != handlers_.end()) handler = it->second;
  }
  if (!handler) handler = SimCommandTable::Builtin().Find(name);
  if (!handler) {
    reply.Fail(SimErrorUnknownCommand, "Unknown command: " + name);
    return reply.Text();
  }
  // The handler runs under restaurantLock_, so commands from all connections change restaurant_
  // one at a time.
  std::lock_guard<std::mutex> lock(restaurantLock_);
  SimCommandContext ctx{cmd, name, restaurant_, reply, *this};
  try {
    handler(ctx);
  } catch (const std::exception& e) {
    // Only exceptions derived from std::exception become an error reply.
    reply.Fail(SimErrorHandlerFailed, std::string("Simulator error in ") + name + ": " + e.what());
  }
  if (ok != nullptr) *ok = !reply.Failed();
  return reply.Text();
}

void PosSimulator::SetHandler(std::string name, SimHandler handler) {
  std::lock_guard<std::mutex> lock(handlersLock_);
  // Replaces any handler already set for that name; the next request to arrive uses it.
  handlers_[std::move(name)] = std::move(handler);
}

void PosSimulator::Record(SimExchange& exchange) {
  {
    std::lock_guard<std::mutex> lock(journalLock_);
    // Numbers are taken under journalLock_, so dump files such as 000007-SaveOrder-request.xml
    // follow journal order.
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
    // journalLimit 0 keeps every exchange. Otherwise the oldest ones are dropped, but recorded_
    // still counts them, so ExchangeCount can exceed the size of Exchanges().
    if (options_.journalLimit > 0 && exchanges_.size() > options_.journalLimit) exchanges_.pop_front();
  }
  // Wakes WaitForExchanges callers after the lock is released.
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
  // recorded_ restarts at 0, so WaitForExchanges counts only exchanges recorded after the clear.
  // closed_ is not reset.
  recorded_ = 0;
}

bool PosSimulator::WaitForExchanges(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(journalLock_);
  // Returns false when the timeout passes first.
  return journalChanged_.wait_for(lock, timeout, [&] { return recorded_ >= n; });
}

bool PosSimulator::WaitForClosedConnections(int n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(journalLock_);
  return journalChanged_.wait_for(lock, timeout, [&] { return closed_ >= n; });
}

bool PosSimulator::Pause(int ms) {
  std::unique_lock<std::mutex> lock(pauseLock_);
  // Returns early when Stop begins, and then returns false so the caller ends the connection.
  pauseWake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_.load(); });
  return !stopping_;
}

void PosSimulator::WaitForPeerOrStop(const os::Socket& socket) {
  char scratch[4096];
  // Discards whatever arrives until the peer closes, a read fails, or Stop cancels the wait.
  while (!stopping_ && socket.RecvSome(scratch, sizeof scratch, os::Deadline::Never(), &stopWaits_) > 0) {
  }
}

}  // namespace simpos
