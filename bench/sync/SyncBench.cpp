// The bill exchange under load: N handhelds at once, each a waiter with 3 tables, each SYNC carrying 15 new lines
// per table (two course sessions), through the real session thread on loopback and the POS transport to the POS
// simulator. Reports SYNC round trips per second and the share of the run during which the bill exchange held the
// reference-data lock g_vq7CS (every SYNC holds it for its whole run, POS requests included).
//
// And the server's own share of a SYNC beside the POS simulator's, per SYNC, both sides timed over the same span:
// each side's work between its socket calls, the socket calls themselves left out. The time of a round over the
// handhelds (`ms_per_sync`, the handhelds' side, their wire included); the bill exchange handler's run
// (`handler_ms_per_sync`, the time it holds g_vq7CS); within it, the time spent in the socket calls of its POS
// exchanges, waiting for the replies included (`pos_wait_ms_per_sync`); within that, the simulator's own work, from
// a request's length received to its reply's last byte sent less its own socket calls (`sim_ms_per_sync`). The
// handler's run less its POS socket calls is the server's own (`server_ms_per_sync`), and `server_over_sim` is its
// ratio to the simulator's (the median over rounds). Where the rest goes: `wire_ms_per_sync`, the POS socket calls
// less the simulator's own work (loopback, the kernel's socket work on both sides, threads waking), and
// `outside_handler_ms_per_sync`, the round less the handler (the handheld's connection, its request and answer on
// the wire, the session thread).
// `pos_connections_per_sync` counts the connections the POS transport opened.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Paths.h"
#include "platform/os/Socket.h"
#include "server/foundation/Log.h"
#include "server/foundation/MemoryReuse.h"
#include "server/foundation/SessionThreads.h"
#include "server/foundation/Settings.h"
#include "server/foundation/Transport.h"
#include "server/orders/BillExchange.h"
#include "server/orders/Dispatcher.h"
#include "server/orders/Session.h"
#include "sim/handheld/HandheldClient.h"
#include "sim/handheld/SyncPayload.h"
#include "sim/pos/PosSimulator.h"
#include "sim/pos/SimCommands.h"
#include "sim/pos/SimOrders.h"

namespace {

constexpr int kHandhelds = 50;
constexpr int kTables = 3;
constexpr int kLines = 15;
constexpr int kFirstWaiter = 101;
constexpr const char* kKey = "bench key";

// SaveOrder requests the POS simulator applied: a SYNC that saves nothing is no SYNC to time.
std::atomic<long> g_savesApplied{0};

// Two sets of fifteen dishes (rounds take them in turn), a modifier group, and the employees who save them.
std::string Restaurant() {
  std::string xml = R"(<?xml version="1.0" encoding="utf-8"?><Restaurant><MenuItems>)";
  for (int i = 0; i < 2 * kLines; ++i)
    xml += "<Item Ident=\"" + std::to_string(1001 + i) + "\" Name=\"Dish " + std::to_string(i) + "\" Price=\"" +
           std::to_string(450 + 10 * i) + "\" Status=\"3\"/>";
  xml += R"(</MenuItems><ModiGroups><Item Ident="50" Name="Cooking"><RIChildItems>)"
         R"(<TModifier Ident="501" Name="Rare" Price="0"/><TModifier Ident="502" Name="Extra sauce" Price="150"/>)"
         R"(</RIChildItems></Item></ModiGroups><Employees>)";
  for (int w = 0; w < kHandhelds; ++w)
    xml += "<Item Ident=\"" + std::to_string(2000 + w) + "\" Code=\"" + std::to_string(kFirstWaiter + w) +
           "\" Name=\"Waiter\" Status=\"3\"/>";
  return xml + "</Employees></Restaurant>";
}

// Runs the server's session for every connection on the pool of session threads, as the handheld listener does.
class TListener {
 public:
  TListener() {
    os::Socket listener = os::Socket::Listen(os::NetAddress::Loopback(0), 256);
    if (!listener.Valid()) {
      std::cerr << "cannot listen\n";
      std::exit(1);
    }
    m_port = listener.LocalAddress().port;
    std::thread([listener = std::move(listener)] {
      for (;;) {
        os::Socket client = listener.Accept(nullptr, os::Deadline::Never());
        if (!client.Valid()) return;
        RunOnSessionThread(VQ7DataThreadFunc, client.Release());
      }
    }).detach();
  }
  std::uint16_t Port() const { return m_port; }

 private:
  std::uint16_t m_port = 0;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The POS simulator, the server's settings and handlers, and every waiter's three open orders.
struct TSetup {
  std::string dir;
  std::unique_ptr<simpos::PosSimulator> pos;
  std::unique_ptr<TListener> listener;
  std::vector<std::vector<std::pair<int32_t, int32_t>>> orders;  // per waiter: visit and order of each table

  TSetup() {
    KeepFreedMemoryForReuse();  // as WBX7 does at start
    char pattern[] = "/tmp/syncbench-XXXXXX";
    dir = ::mkdtemp(pattern);
    os::SetProgramDir(dir);
    InitLog(dir + "/WBX7.LOG");

    simpos::SimOptions options;
    options.key = kKey;
    options.journalLimit = 100;
    pos = std::make_unique<simpos::PosSimulator>(options);
    pos->Restaurant().LoadText(Restaurant());
    // Each order keeps only its two newest sessions, so that its size stays steady however long the run.
    pos->SetHandler("SaveOrder", [](simpos::SimCommandContext& ctx) {
      simpos::SimCommandTable::Builtin().Find("SaveOrder")(ctx);
      ++g_savesApplied;
      const pugi::xml_node asked = ctx.cmd.child("Order");
      simpos::SimOrderBook& book = ctx.restaurant.State<simpos::SimOrderBook>();
      simpos::SimOrder* order =
          book.FindOrder(asked.attribute("visit").as_int(), asked.attribute("orderIdent").as_int());
      if (order != nullptr && order->sessions.size() > 2)
        order->sessions.erase(order->sessions.begin(), order->sessions.end() - 2);
    });
    pos->Start();
    {
      auto lock = pos->LockRestaurant();
      simpos::SimOrderBook& book = pos->Restaurant().State<simpos::SimOrderBook>();
      for (int w = 0; w < kHandhelds; ++w) {
        orders.emplace_back();
        for (int t = 0; t < kTables; ++t) {
          simpos::SimOrderHead head;
          head.tableCode = std::to_string(w * kTables + t + 1);
          head.orderName = "Table " + head.tableCode;
          head.waiterCode = std::to_string(kFirstWaiter + w);
          simpos::SimOrder& order = book.CreateOrder({{"A", false}, {"B", false}}, 0, head);
          orders.back().emplace_back(book.VisitOf(order)->visitID, order.orderID);
        }
      }
    }

    g_VQ7SERV.sServIP = pos->Address();
    g_VQ7SERV.sServPWD = kKey;
    g_VQ7SERV.sStationID = "15";
    g_DRAFTTODO.sActiveCourseCode = "1";
    RegisterBillExchangeHandlers();
    listener = std::make_unique<TListener>();
  }

  ~TSetup() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

TSetup& Setup() {
  static TSetup setup;
  return setup;
}

// The second pass of a waiter's synchronisation: three tables, each with fifteen new lines in two sessions. The
// lines change from round to round, as a waiter's orders do: each round takes the other set of dishes (the server
// would take the lines of the round before, sent again at the same stored count, for lines it has saved already),
// and the first dish's quantity changes too.
std::string Payload(int waiter, int round) {
  std::vector<handheld::TSyncTable> tables;
  const int32_t firstDish = 1001 + (round % 2) * kLines;
  for (int t = 0; t < kTables; ++t) {
    const auto [visit, order] = Setup().orders[static_cast<std::size_t>(waiter)][static_cast<std::size_t>(t)];
    handheld::TSyncTable table;
    table.name = std::to_string(waiter * kTables + t + 1);
    table.visit = visit;
    table.order = order;
    table.guests = 2;
    for (int i = 0; i < kLines; ++i) {
      if (i == 8) {
        table.lines.push_back(handheld::TSyncLine::Separator(3, 2));
      } else if (i % 3 == 1) {
        table.lines.push_back(handheld::TSyncLine::Modifier(502, firstDish + i - 1, 1, 1));
      } else {
        const int32_t quantity = i == 0 ? 1000 * (1 + round % 3) : 1000;
        table.lines.push_back(handheld::TSyncLine::Dish(firstDish + i, 1 + i % 2, 1, quantity));
      }
    }
    tables.push_back(std::move(table));
  }
  return handheld::BuildSyncPayload(tables, std::to_string(kFirstWaiter + waiter), true);
}

bool OneSync(std::uint16_t port, int waiter, int round) {
  handheld::THandheldConnection c;
  handheld::TConnectOptions options;
  options.port = port;
  options.timeoutMs = 120000;
  if (!c.Connect(options)) return false;
  handheld::TRequest request;
  request.command = "SYNC";
  request.data = Payload(waiter, round);
  request.terminateData = false;
  request.waiter = std::to_string(kFirstWaiter + waiter);
  const auto reply = c.Request(request);
  c.End();
  if (reply && reply->DataText().rfind("TIME\n", 0) == 0) return true;
  static std::atomic<bool> told{false};
  if (!told.exchange(true)) std::cerr << "SYNC failed: " << (reply ? reply->DataText() : c.LastError()) << "\n";
  return false;
}

void BM_SyncRoundTrips(benchmark::State& state) {
  const int handhelds = static_cast<int>(state.range(0));
  TSetup& setup = Setup();
  const std::uint16_t port = setup.listener->Port();

  std::barrier start(handhelds + 1), done(handhelds + 1);
  std::atomic<bool> stop{false};
  std::atomic<long> failed{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < handhelds; ++i)
    workers.emplace_back([&, i] {
      for (int round = 0;; ++round) {
        start.arrive_and_wait();
        if (stop) return;
        if (!OneSync(port, i, round)) ++failed;
        done.arrive_and_wait();
      }
    });

  // One round untimed first: a waiter's first SYNC also reads what the server has not cached yet.
  start.arrive_and_wait();
  done.arrive_and_wait();

  const std::size_t requestsBefore = setup.pos->ExchangeCount();
  const long savesBefore = g_savesApplied;
  const int connectionsBefore = setup.pos->ConnectionsAccepted();
  const TBillExchangeLockTime before = BillExchangeLockTime();
  const auto began = std::chrono::steady_clock::now();
  using Ms = std::chrono::duration<double, std::milli>;
  std::vector<double> msPerSync, handlerMsPerSync, waitMsPerSync, simMsPerSync, serverOverSim;
  for (auto _ : state) {
    const auto roundBegan = std::chrono::steady_clock::now();
    const auto serviceBefore = setup.pos->ServiceTime();
    const auto waitBefore = TransportWireTime();
    const auto heldBefore = BillExchangeLockTime().held;
    start.arrive_and_wait();
    done.arrive_and_wait();
    const double round = Ms(std::chrono::steady_clock::now() - roundBegan).count();
    state.SetIterationTime(round / 1000);
    msPerSync.push_back(round / handhelds);
    handlerMsPerSync.push_back(Ms(BillExchangeLockTime().held - heldBefore).count() / handhelds);
    waitMsPerSync.push_back(Ms(TransportWireTime() - waitBefore).count() / handhelds);
    simMsPerSync.push_back(Ms(setup.pos->ServiceTime() - serviceBefore).count() / handhelds);
    serverOverSim.push_back((handlerMsPerSync.back() - waitMsPerSync.back()) / simMsPerSync.back());
  }
  const auto wall = std::chrono::steady_clock::now() - began;
  const TBillExchangeLockTime after = BillExchangeLockTime();
  stop = true;
  start.arrive_and_wait();
  for (auto& w : workers) w.join();

  const double syncs = static_cast<double>(state.iterations() * handhelds);
  state.SetItemsProcessed(state.iterations() * handhelds);
  state.counters["syncs_per_s"] = benchmark::Counter(syncs, benchmark::Counter::kIsRate);
  state.counters["vq7CS_held_share"] =
      std::chrono::duration<double>(after.held - before.held).count() / std::chrono::duration<double>(wall).count();
  state.counters["ms_held_per_sync"] = std::chrono::duration<double, std::milli>(after.held - before.held).count() /
                                       static_cast<double>(std::max<uint64_t>(1, after.exchanges - before.exchanges));
  const double requestsPerSync = static_cast<double>(setup.pos->ExchangeCount() - requestsBefore) / std::max(1.0, syncs);
  state.counters["pos_requests_per_sync"] = requestsPerSync;
  state.counters["pos_connections_per_sync"] =
      static_cast<double>(setup.pos->ConnectionsAccepted() - connectionsBefore) / std::max(1.0, syncs);
  const double handler = Median(handlerMsPerSync);
  const double wait = Median(waitMsPerSync);
  state.counters["ms_per_sync"] = Median(msPerSync);
  state.counters["handler_ms_per_sync"] = handler;
  state.counters["pos_wait_ms_per_sync"] = wait;
  state.counters["sim_ms_per_sync"] = Median(simMsPerSync);
  state.counters["server_ms_per_sync"] = handler - wait;
  state.counters["wire_ms_per_sync"] = wait - Median(simMsPerSync);
  state.counters["outside_handler_ms_per_sync"] = Median(msPerSync) - handler;
  state.counters["server_over_sim"] = Median(serverOverSim);
  state.counters["failed"] = static_cast<double>(failed);
  const double savesPerSync = static_cast<double>(g_savesApplied - savesBefore) / std::max(1.0, syncs);
  state.counters["pos_saves_per_sync"] = savesPerSync;
  // Every table's new lines reach the POS server in every round, or the figures are not those of a SYNC.
  if (failed > 0 || savesPerSync < kTables)
    state.SkipWithError("the SYNCs did not save every table's new lines on the POS server");
}

BENCHMARK(BM_SyncRoundTrips)->Arg(1)->Arg(kHandhelds)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
