// The order server's fuzz environment: folders, the demo POS simulator, canned replies, readers, the session over a
// socket pair and the raw POS server.
#include "fuzz/support/FuzzServer.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "common/Datagram.h"
#include "common/Stream.h"
#include "platform/os/Paths.h"
#include "platform/os/Socket.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/foundation/Transport.h"
#include "server/orders/BillExchangeJournal.h"
#include "server/orders/BufOrders.h"
#include "server/orders/Dispatcher.h"
#include "server/orders/OrderCreate.h"
#include "server/orders/Session.h"
#include "server/refdata/HallPlans.h"
#include "server/refdata/RefLoader.h"
#include "server/refdata/StationPrices.h"
#include "server/refdata/VQ7info.h"
#include "server/refdata/WaiterInfo.h"
#include "sim/pos/SimCommands.h"
#include "sim/pos/SimOrders.h"

namespace fuzzserver {

namespace {

// Each name here gets a canned-reply handler in the TCannedReplies constructor, and while
// recording that handler runs the built-in of the same name from SimCommandTable::Builtin().
const char* const kCommands[] = {"ApplyPersonalCard", "ChangeSessionCourse", "CloseSeat",        "CloseVisit",
                                 "CreateOrder",       "DelWaiterMessages",   "GetEmployeeInfo",  "GetItemBlob",
                                 "GetOrder",          "GetOrderList",        "GetOrderMenu",     "GetParamValue",
                                 "GetRefData",        "GetWaiterList",       "GetWaiterMessages", "PayOrder",
                                 "PrintBill",         "SaveOrder",           "TransferDishes",   "UpdateOrder"};

// The open orders the demo restaurant starts with: two tables of waiter 1 with a few dishes, one of waiter 1002.
void SeedOrders(simpos::SimOrderBook& book) {
  // The book is replaced by an empty one first, so a second seeding from ResetOrders starts over
  // instead of adding three more orders.
  book = simpos::SimOrderBook();
  const struct {
    const char* table;
    const char* waiter;
  } orders[] = {{"1", "1"}, {"2", "1"}, {"3", "1002"}};
  for (const auto& o : orders) {
    simpos::SimOrderHead head;
    head.tableCode = o.table;
    head.orderName = std::string("Table ") + o.table;
    head.waiterCode = o.waiter;
    // Each order has seats A and B and one session holding a soup (id 1001, price 450, seat 1, one
    // modifier) and a trout (id 1003, price 1290, seat 2).
    simpos::SimOrder& order = book.CreateOrder({{"A", false}, {"B", false}}, 0, head);
    simpos::SimSession& session = book.AddSession(order, {});
    simpos::SimDish soup;
    soup.id = 1001;
    soup.price = 450;
    soup.seat = 1;
    soup.modifiers.push_back({5002, 0, "no salt"});
    book.AddDish(session, soup);
    simpos::SimDish trout;
    trout.id = 1003;
    trout.price = 1290;
    trout.seat = 2;
    book.AddDish(session, trout);
    book.Touch(order);
  }
}

// State shared between the simulator's handler threads and the fuzz target; g_cannedLock guards
// all four values below it.
std::mutex g_cannedLock;
std::vector<std::string> g_parts;
std::size_t g_nextPart = 0;
bool g_recording = false;
std::vector<std::string> g_recorded;

// No deadline, so this blocks until every byte is sent or the socket fails.
void SendAll(const os::Socket& to, std::string_view bytes) { to.SendAll(bytes.data(), bytes.size(), os::Deadline::Never()); }

// Reads and drops what the client sends until it closes (or the time runs out).
void Drain(const os::Socket& from, const std::atomic<bool>& done) {
  char buffer[4096];
  // Before `done` this keeps reading; after it, the zero-wait check keeps reading only while bytes
  // are already waiting, so the loop ends once the peer goes quiet.
  while (!done || from.WaitReadable(os::Deadline::In(0))) {
    // The short wait lets the loop see `done` change even when the client sends nothing.
    if (!from.WaitReadable(os::Deadline::In(5))) continue;
    if (from.RecvSome(buffer, sizeof buffer, os::Deadline::Never()) <= 0) return;
  }
}

// Passes bytes both ways until either side closes or neither has sent a byte for 5 s; returns what `server` sent.
std::string Relay(const os::Socket& client, const os::Socket& server) {
  std::string recorded;
  std::array<char, 65536> buffer{};
  // Moves what `from` has to `to`: 1 when bytes went, 0 when it had none, -1 when it closed or failed.
  const auto pass = [&buffer](const os::Socket& from, const os::Socket& to, std::string* keep) {
    if (!from.WaitReadable(os::Deadline::In(1))) return 0;
    const long n = from.RecvSome(buffer.data(), buffer.size(), os::Deadline::Never());
    if (n <= 0) return -1;
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(n));
    if (keep != nullptr) keep->append(bytes);
    SendAll(to, bytes);
    return 1;
  };
  // The idle deadline restarts whenever either direction moves a byte, so only 5000 ms with no
  // traffic at all ends the relay.
  for (os::Deadline idle = os::Deadline::In(5000); !idle.Passed();) {
    const int asked = pass(client, server, nullptr);
    // The server is not polled once the client has closed, and only the server's bytes are kept.
    const int answered = asked < 0 ? -1 : pass(server, client, &recorded);
    if (asked < 0 || answered < 0) break;
    if (asked + answered > 0) idle = os::Deadline::In(5000);
  }
  return recorded;
}

}  // namespace

void UseProgramDir(const std::string& name) {
  // The pid in the folder name keeps parallel fuzz processes apart, e.g. name "orders" with pid
  // 4242 gives "orders-4242" under the temp folder.
  const auto dir = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "TMP");
  std::filesystem::create_directories(dir / "XMLs");
  os::SetProgramDir(dir.string());
  InitLog((dir / "WBX7.LOG").string());
}

simpos::PosSimulator& DemoPos() {
  // The static is initialised once, on the first call, so the simulator is built, started and
  // seeded only once per process.
  static simpos::PosSimulator* pos = [] {
    simpos::SimOptions options;
    options.dataFile = T7_DEMO_DATA "/restaurant.xml";
    options.key = kPosKey;
    options.journalLimit = 1;
    options.baseRandseed = 12345;
    auto* sim = new simpos::PosSimulator(options);
    sim->Start();
    {
      // The simulator is already running, so its order book is seeded only under the restaurant
      // lock.
      auto lock = sim->LockRestaurant();
      SeedOrders(sim->Restaurant().State<simpos::SimOrderBook>());
    }
    // These settings globals point the server's POS client at this simulator, using the same key
    // the simulator was given.
    g_VQ7SERV.sServIP = sim->Address();
    g_VQ7SERV.sServPWD = kPosKey;
    g_VQ7SERV.sStationID = "15";
    g_VQ7SERV.sPayStationID = "15";
    g_VQ7SERV.iRecvTimeout = 5;
    g_PAYOFF.sReceiptMaketCode = "1";
    g_PAYOFF.sPaymentCode = "1";
    g_DRAFTTODO.sActiveCourseCode = "1";
    g_WBX.iSessionRecvTimeout = 5;
    return sim;
  }();
  return *pos;
}

void LoadReferenceData() {
  // The simulator must exist and the settings must point at it before the readers below query the
  // POS.
  DemoPos();
  TVQ7PersonalList staff;
  TVQ7MenuLists menu;
  // Read_Menu is skipped when ReadPersonal fails, and either failure throws.
  if (!ReadPersonal(staff) || !Read_Menu(menu)) throw std::runtime_error("the demo reference data did not load");
  {
    // Both lists are swapped in under the server's shared lock, so other threads never see staff
    // from one load and menu from another.
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    SwapInStaff(staff);
    SwapInMenuLists(menu);
  }
  ReadPlans();
}

void ResetOrders() {
  simpos::PosSimulator& pos = DemoPos();
  {
    auto lock = pos.LockRestaurant();
    SeedOrders(pos.Restaurant().State<simpos::SimOrderBook>());
  }
  // The server-side caches are emptied after the simulator is reseeded, so both sides start from
  // the same orders.
  ResetBufOrders();
  SaveJournal().Clear();
}

TCannedReplies& TCannedReplies::Instance() {
  static TCannedReplies replies;
  return replies;
}

TCannedReplies::TCannedReplies() {
  simpos::PosSimulator& pos = DemoPos();
  for (const char* command : kCommands) {
    // The capture is a pointer into the static kCommands array, so it stays valid as long as the
    // handler does.
    pos.SetHandler(command, [command](simpos::SimCommandContext& ctx) {
      {
        std::lock_guard<std::mutex> lock(g_cannedLock);
        if (!g_recording) {
          // Each command call takes the next part in order; with parts "a" and "b" the first two
          // calls answer "a" and "b", and every later call answers empty.
          ctx.reply.SetRawText(g_nextPart < g_parts.size() ? g_parts[g_nextPart++] : std::string());
          return;
        }
      }
      // The built-in runs without g_cannedLock held, and its reply text is appended afterwards in
      // the order the calls finish.
      simpos::SimCommandTable::Builtin().Find(command)(ctx);
      std::lock_guard<std::mutex> lock(g_cannedLock);
      g_recorded.push_back(ctx.reply.Text());
    });
  }
}

void TCannedReplies::Serve(std::string_view input) {
  std::lock_guard<std::mutex> lock(g_cannedLock);
  g_parts.clear();
  g_nextPart = 0;
  // Splitting at every zero byte, "x\0\0y" gives "x", "" and "y".
  for (std::size_t zero = input.find('\0'); zero != std::string_view::npos; zero = input.find('\0')) {
    g_parts.emplace_back(input.substr(0, zero));
    input.remove_prefix(zero + 1);
  }
  // The last piece is always added, so an empty input still gives one empty part.
  g_parts.emplace_back(input);
}

void TCannedReplies::StartRecording() {
  std::lock_guard<std::mutex> lock(g_cannedLock);
  g_recording = true;
  g_recorded.clear();
}

std::string TCannedReplies::StopRecording() {
  std::lock_guard<std::mutex> lock(g_cannedLock);
  g_recording = false;
  std::string joined;
  for (std::size_t i = 0; i < g_recorded.size(); ++i) {
    // This is the inverse of Serve's split only while no recorded reply itself contains a zero
    // byte.
    if (i != 0) joined += '\0';
    joined += g_recorded[i];
  }
  return joined;
}

// The readers run for what they do to the server's state, and their results are ignored.
void ReadReferenceLists() {
  TVQ7PersonalList staff;
  TVQ7MenuLists menu;
  ReadPersonal(staff);
  Read_Menu(menu);
  std::array<int32_t, 3> rights{};
  std::array<int32_t, 1000> tables{};
  // tableCount starts at the array's capacity, 1000.
  int32_t tableCount = static_cast<int32_t>(tables.size());
  GetWaiterRights("1", rights, tableCount, tables.data());
  TestWaiterRegistration("1");
  std::vector<int32_t> carried;
  ReadWaiterMessage(2001, carried);
}

void ReadOrders() {
  // The order caches are emptied first, so every run loads from a known empty state.
  ResetBufOrders();
  LoadOrders();
  UpdateOrders();
  std::string error;
  GetWaiterOrders("1", &error);
  TBufOrder order;
  ReadOrderNow(1, 1, order, &error);
}

void ReadHalls() {
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    // Swapping with an empty plan set clears the current hall plans under the lock, so ReadPlans
    // loads them from nothing.
    TVQ7HallPlans none;
    g_VQ7HallPlans.Slots().swap(none.Slots());
  }
  ResetHallPictureState();
  ReadPlans();
  // Each answer is written over its request: the list, hall 0's tables, the first page of hall 0's picture.
  std::vector<char> bytes(sizeof(TDatagramBig));
  TDatagramBuffer dg(bytes.data(), bytes.size());
  const auto request = [&](std::string_view text) {
    std::fill(bytes.begin(), bytes.end(), '\0');
    std::memcpy(dg.Data(), text.data(), text.size());
    // The length counts the header, the text and its zero byte; for "0.0" it is
    // DATAGRAM_HEADER_SIZE + 4.
    dg.Header().FullLength = static_cast<int32_t>(DATAGRAM_HEADER_SIZE + text.size() + 1);
  };
  int32_t length = 0, length2 = 0;
  request("");
  VQ7GetHallList(dg, length, length2);
  request("0");
  VQ7GetHallPosList(dg, length, length2);
  request("0.0");
  VQ7GetHallImagePage(1, dg, length, length2);
}

void ReadPrices() {
  LoadPrices(1, 1, "1");
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  // LoadStationPrices reads the shared g_VQ7Menu and g_VQ7Mody, so it runs under g_vq7CS.
  LoadStationPrices(g_VQ7Menu, g_VQ7Mody);
}

void RunSession(std::string_view bytes) {
  os::Socket server, handheld;
  // Without a socket pair nothing can run, so the process aborts.
  if (!os::Socket::Pair(server, handheld)) std::abort();
  // The session owns its end and closes it.
  std::thread session(VQ7DataThreadFunc, server.Release());
  // Writing on its own thread while this thread reads keeps both directions moving, so neither
  // side blocks on a full socket buffer.
  std::thread writer([&handheld, bytes] {
    SendAll(handheld, bytes);
    // Shutting down the write side is what tells the session its input has ended.
    handheld.ShutdownWrite();
  });
  char buffer[65536];
  // The session's answers are read and dropped until it closes its end.
  while (handheld.RecvSome(buffer, sizeof buffer, os::Deadline::Never()) > 0) {
  }
  writer.join();
  session.join();
}

TRawPos& TRawPos::Instance() {
  static TRawPos pos;
  return pos;
}

// Port 0 lets the system pick a free loopback port; Address reports the port that was chosen.
TRawPos::TRawPos() : m_listen(os::Socket::Listen(os::NetAddress::Loopback(0), 16)) {
  if (!m_listen.Valid()) throw std::runtime_error("cannot listen on loopback");
}

std::string TRawPos::Address() const { return "127.0.0.1:" + std::to_string(m_listen.LocalAddress().port); }

// Runs `call` while the listener hands every connection, with its number from 0, to `serve` on a thread of its own;
// then closes the client's pooled connections and waits for the connection threads, which see `done` set.
void TRawPos::Exchange(const std::function<void()>& call, const Server& serve) {
  std::atomic<bool> done{false};
  std::thread server([&] {
    std::vector<std::thread> connections;
    while (!done) {
      // The accept times out, so the loop checks `done` regularly.
      os::Socket connection = m_listen.Accept(nullptr, os::Deadline::In(5));
      if (!connection.Valid()) continue;
      // n is read before emplace_back, which numbers the connections 0, 1, 2 in the order they
      // were accepted.
      connections.emplace_back([&serve, &done, connection = std::move(connection), n = connections.size()] {
        serve(connection, n, done);
      });
    }
    for (std::thread& c : connections) c.join();
  });
  call();
  // The client's pooled connections are closed before `done` is set, so each connection thread
  // sees its peer close and can finish its drain or relay.
  CloseConnects();
  done = true;
  server.join();
}

void TRawPos::Serve(std::string_view input, const std::function<void()>& call) {
  std::vector<std::string_view> parts;
  // "abT7CNcd" splits into "ab" and "cd"; a connection past the last part is sent nothing and only
  // gets the shutdown.
  for (std::size_t mark = input.find(kConnectionMark); mark != std::string_view::npos;
       mark = input.find(kConnectionMark)) {
    parts.push_back(input.substr(0, mark));
    input.remove_prefix(mark + kConnectionMark.size());
  }
  parts.push_back(input);
  Exchange(call, [&parts](const os::Socket& connection, std::size_t n, const std::atomic<bool>& done) {
    if (n < parts.size()) SendAll(connection, parts[n]);
    // The reply ends with a shutdown of the write side, and the request is then read until the
    // client closes.
    connection.ShutdownWrite();
    Drain(connection, done);
  });
}

std::string TRawPos::Record(const simpos::PosSimulator& pos, const std::function<void()>& call) {
  std::map<std::size_t, std::string> recorded;
  std::mutex lock;
  Exchange(call, [&](const os::Socket& connection, std::size_t n, const std::atomic<bool>&) {
    // Each accepted connection gets its own upstream connection to the simulator.
    const os::Socket upstream = os::Socket::Connect(os::NetAddress::Loopback(static_cast<std::uint16_t>(pos.Port())), os::Deadline::In(5000));
    std::string sent = upstream.Valid() ? Relay(connection, upstream) : std::string();
    // Connection threads finish in any order; the map is guarded by the mutex and keyed by n, so
    // the join below follows connection order.
    std::lock_guard<std::mutex> g(lock);
    recorded[n] = std::move(sent);
  });
  std::string joined;
  for (const auto& [n, bytes] : recorded) {
    if (n != 0) joined += kConnectionMark;
    joined += bytes;
  }
  return joined;
}

void CallTransport(bool second, const std::string& address) {
  constexpr std::string_view request =
      R"(<?xml version="1.0" encoding="utf-8"?><VQ7Query><VQ7CMD CMD="GetRefData" RefName="Tables"/></VQ7Query>)";
  // The key must match the one the simulator was started with.
  SetCryptKey(kPosKey);
  MemoryStream reply;
  char error[512] = {};
  // A server that agrees to flags whose scrambler is not the one the call uses (an old-protocol answer to
  // CallVQ7XMLRPC2, or any such flags) makes the transport raise on its scrambler check; its callers catch it.
  try {
    if (second) {
      int32_t number = 0;
      CallVQ7XMLRPC2(address.c_str(), "fuzz", request.data(), static_cast<int32_t>(request.size()), &number, &reply,
                     error, sizeof error);
    } else {
      CallVQ7XMLRPCToStream(address.c_str(), request.data(), static_cast<int32_t>(request.size()), &reply, error,
                            sizeof error);
    }
  } catch (const std::logic_error&) {
  }
  // The transport must leave the last byte of the error buffer zero, keeping the message
  // terminated within the buffer; otherwise the process aborts.
  if (error[sizeof error - 1] != 0) std::abort();
}

}  // namespace fuzzserver
