// The open-order cache against the POS simulator on loopback: the first load, and the refresh that a bill exchange
// runs, with 500 open orders of 20 lines each, when a few of them changed and when none did. POS round trips are
// included (the simulator answers in-process over TCP), as are the reply dumps the server writes into TMP.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/BenchBrief.h"
#include "platform/os/Paths.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/foundation/Transport.h"
#include "server/orders/BufOrders.h"
#include "sim/pos/PosSimulator.h"
#include "sim/pos/SimOrders.h"

namespace {

constexpr int kOrders = 500;
constexpr int kDishesPerOrder = 10;  // each with one modifier: 20 lines

// A POS simulator holding kOrders open orders, and a program folder for the log and the dumps.
struct TPosWithOrders {
  std::string dir;
  simpos::PosSimulator sim{Options()};
  std::vector<std::pair<int32_t, int32_t>> orders;

  static simpos::SimOptions Options() {
    simpos::SimOptions options;
    options.journalLimit = 16;
    return options;
  }

  // The size of the last order-list reply the simulator sent.
  size_t LastListBytes() const {
    size_t bytes = 0;
    for (const simpos::SimExchange& e : sim.Exchanges())
      if (e.command == "GetOrderList") bytes = e.reply.size();
    return bytes;
  }

  TPosWithOrders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "t7bench-XXXXXX").string();
    dir = std::string(mkdtemp(pattern.data())) + "/";
    os::SetProgramDir(dir);
    InitLog(dir + "WBX7.LOG");
    sim.Restaurant().LoadText("<Restaurant/>");
    sim.Start();
    g_VQ7SERV.sServIP = sim.Address();
    simpos::SimOrderBook& book = sim.Restaurant().State<simpos::SimOrderBook>();
    for (int i = 0; i < kOrders; ++i) {
      simpos::SimOrderHead head;
      head.tableCode = std::to_string(1 + i);
      head.orderName = "Table " + head.tableCode;
      head.waiterCode = std::to_string(1 + i % 12);
      head.waiterID = 2001 + i % 12;
      simpos::SimOrder& order = book.CreateOrder({{"A", false}, {"B", false}, {"C", false}}, 0, head);
      simpos::SimSession& session = book.AddSession(order, {});
      for (int d = 0; d < kDishesPerOrder; ++d) {
        simpos::SimDish dish;
        dish.id = 1001 + d;
        dish.price = 450 + 10 * d;
        dish.seat = 1 + d % 3;
        dish.modifiers.push_back({502, 150, ""});
        book.AddDish(session, dish);
      }
      book.Touch(order);
      orders.emplace_back(book.VisitOf(order)->visitID, order.orderID);
    }
  }
  ~TPosWithOrders() {
    CloseConnects();
    sim.Stop();
    CloseLog();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // A new version for n orders spread over the list (their lines stay as they were).
  void Change(int n, int round) {
    auto lock = sim.LockRestaurant();
    simpos::SimOrderBook& book = sim.Restaurant().State<simpos::SimOrderBook>();
    for (int k = 0; k < n; ++k) {
      const auto& ids = orders[static_cast<size_t>((round * 7 + k * (kOrders / n)) % kOrders)];
      book.Touch(*book.FindOrder(ids.first, ids.second));
    }
  }
};

TPosWithOrders& Pos() {
  static TPosWithOrders pos;
  return pos;
}

void BM_FirstLoad(benchmark::State& state) {
  Pos();
  for (auto _ : state) {
    ResetBufOrders();
    LoadOrders();
  }
  if (g_BufOrders.Count() != kOrders || g_BufOrders.GetItem(0)->OrderItems.Count() != 2 * kDishesPerOrder)
    state.SkipWithError("the cache did not load every order with its lines");
  state.counters["orders"] = g_BufOrders.Count();
}

void BM_RefreshWithChanges(benchmark::State& state) {
  const int changed = static_cast<int>(state.range(0));
  ResetBufOrders();
  LoadOrders();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Pos().Change(changed, ++round);
    state.ResumeTiming();
    UpdateOrders();
  }
  if (g_BufOrders.Count() != kOrders || g_BufOrders.FLastVersion != Pos().sim.Restaurant().State<simpos::SimOrderBook>().Version())
    state.SkipWithError("the cache is not up to date");
  state.counters["changed"] = changed;
}

void BM_RefreshWithoutChanges(benchmark::State& state) {
  ResetBufOrders();
  LoadOrders();
  for (auto _ : state) UpdateOrders();
}

// One list request of the refresh on its own: the round trip and the reading of 500 orders' heads.
void BM_ReadOrderList(benchmark::State& state) {
  Pos();
  for (auto _ : state) {
    TBufOrderList list;
    ReadOrderList(list);
    benchmark::DoNotOptimize(list.Count());
  }
  state.counters["reply_bytes"] = static_cast<double>(Pos().LastListBytes());
}

BENCHMARK(BM_ReadOrderList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstLoad)->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(5));
BENCHMARK(BM_RefreshWithChanges)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefreshWithoutChanges)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
