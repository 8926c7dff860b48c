// A full reference refresh of the large restaurant, in its parts: reading the replies into lists, the deep copy
// (or the swap) under the reference lock, and the station prices with the menu files and archives. The POS round
// trips are left out: the replies are made once by the simulator's handlers and written as files by a stand-in
// for the transport, as the transport itself would.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/refdata/LargeRestaurant.h"
#include "platform/os/Paths.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/refdata/MenuRecords.h"
#include "server/refdata/RefLoader.h"
#include "server/refdata/RefreshThread.h"
#include "server/refdata/StationPrices.h"
#include "server/refdata/VQ7info.h"
#include "sim/pos/PosSimulator.h"

namespace {

std::string Attribute(const std::string& request, const std::string& name) {
  const std::string marker = " " + name + "=\"";
  const std::size_t at = request.find(marker);
  if (at == std::string::npos) return {};
  const std::size_t start = at + marker.size();
  return request.substr(start, request.find('"', start) - start);
}

// One key per request kind: the DateTime of the station prices changes from call to call.
std::string RequestKey(const std::string& request) {
  return Attribute(request, "CMD") + "/" + Attribute(request, "RefName") + "/" + Attribute(request, "ParamName") +
         "/" + Attribute(request, "OnlyActive");
}

// The large restaurant's replies, made once, and a program folder for the reply files and menu files.
class Replies {
 public:
  static Replies& Get() {
    static Replies replies;
    return replies;
  }

  bool Call(const std::string& request, const std::string& file, std::string& error) {
    const std::string key = RequestKey(request);
    auto found = m_replies.find(key);
    if (found == m_replies.end()) found = m_replies.emplace(key, m_sim.Handle(request)).first;
    std::ofstream(file, std::ios::binary) << found->second;
    return true;
  }

 private:
  Replies() {
    m_dir = std::filesystem::temp_directory_path() / ("refdata_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_dir / "XMLs");
    os::SetProgramDir(m_dir.string());
    InitLog((m_dir / "WBX7.LOG").string());
    auto lock = m_sim.LockRestaurant();
    m_sim.Restaurant().LoadText(LargeRestaurantXml());
  }
  ~Replies() { std::filesystem::remove_all(m_dir); }

  std::filesystem::path m_dir;
  simpos::PosSimulator m_sim;
  std::map<std::string, std::string> m_replies;
};

void UseLargeRestaurant() {
  Replies::Get();  // sets the program folder before the first request is made
  SetRefPosCall([](const std::string& request, const std::string& file, std::string& error) {
    return Replies::Get().Call(request, file, error);
  });
  g_VQ7SERV.sStationID = "1";
}

void CountItems(benchmark::State& state, const TVQ7MenuLists& lists) {
  state.counters["dishes"] = lists.Dishes.Count();
  state.counters["modifiers"] = lists.ModyList.Count();
}

// Reading and reworking the menu replies into private lists (no lock), by [SORTMENU] SortBy.
void BM_MenuRead(benchmark::State& state) {
  UseLargeRestaurant();
  g_bUseBigMenu = false;
  g_iSortMenuBy = static_cast<int32_t>(state.range(0));
  TVQ7MenuLists lists;
  for (auto _ : state) {
    lists.Clear();
    if (!Read_Menu(lists)) state.SkipWithError("menu read failed");
  }
  CountItems(state, lists);
  g_iSortMenuBy = 0;
}
BENCHMARK(BM_MenuRead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_StaffRead(benchmark::State& state) {
  UseLargeRestaurant();
  TVQ7PersonalList staff;
  for (auto _ : state)
    if (!ReadPersonal(staff)) state.SkipWithError("staff read failed");
  state.counters["waiters"] = staff.Count();
}
BENCHMARK(BM_StaffRead)->Unit(benchmark::kMicrosecond);

// The station prices: the price reply, dropping and pruning, MENU7.TXT, MODI7.TXT and both archives.
void BM_StationPricesAndMenuFiles(benchmark::State& state) {
  UseLargeRestaurant();
  TVQ7MenuLists read;
  Read_Menu(read);
  TVQ7DishList dishes;
  TVQ7ModList modifiers;
  for (auto _ : state) {
    state.PauseTiming();
    dishes.Assign(read.Dishes);
    modifiers.Assign(read.ModyList);
    state.ResumeTiming();
    if (!LoadStationPrices(dishes, modifiers)) state.SkipWithError("station prices failed");
  }
  state.counters["menu.zip"] = dishes.FZipSize;
  state.counters["mody.zip"] = modifiers.FZipSize;
}
BENCHMARK(BM_StationPricesAndMenuFiles)->Unit(benchmark::kMillisecond);

// The menu records alone, as the files and the menu packets write them.
void BM_MenuRecords(benchmark::State& state) {
  UseLargeRestaurant();
  TVQ7MenuLists read;
  Read_Menu(read);
  for (auto _ : state) {
    benchmark::DoNotOptimize(MenuSection(read.Dishes));
    benchmark::DoNotOptimize(ModiSection(read.ModyList));
  }
}
BENCHMARK(BM_MenuRecords)->Unit(benchmark::kMillisecond);

// The menu files and archives alone, from lists already priced.
void BM_MenuFiles(benchmark::State& state) {
  UseLargeRestaurant();
  TVQ7MenuLists read;
  Read_Menu(read);
  LoadStationPrices(read.Dishes, read.ModyList);
  for (auto _ : state) {
    WriteMenuFiles(read.Dishes);
    WriteModiFiles(read.ModyList);
  }
  state.counters["menu.zip"] = read.Dishes.FZipSize;
}
BENCHMARK(BM_MenuFiles)->Unit(benchmark::kMillisecond);

struct ReadLists {
  TVQ7MenuLists menu;
  TVQ7PersonalList staff;
  ReadLists() {
    UseLargeRestaurant();
    g_bUseBigMenu = true;
    Read_Menu(menu);
    ReadPersonal(staff);
    g_bUseBigMenu = false;
  }
};

// The swap as the lists' deep copies would do it: every item and both archives copied while g_vq7CS is held.
void BM_DeepCopyUnderLock(benchmark::State& state) {
  ReadLists fresh;
  for (auto _ : state) {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    g_VQ7PersonalList.Assign(fresh.staff);
    g_VQ7Menu.Assign(fresh.menu.Dishes);
    g_VQ7InactiveMenuItems.Assign(fresh.menu.InactiveDishes);
    g_VQ7Mody.Assign(fresh.menu.ModyList);
    g_VQ7ModySchemes.Assign(fresh.menu.ModySchemes);
    g_VQ7OrderVoids.Assign(fresh.menu.OrderVoids);
    g_VQ7Cources.Assign(fresh.menu.Cources);
    g_VQ7GuestTypes.Assign(fresh.menu.GuestTypes);
    g_VQ7UnchngOrderTypes.Assign(fresh.menu.UnchngOrderTypes);
  }
  ResetSharedRefData();
}
BENCHMARK(BM_DeepCopyUnderLock)->Unit(benchmark::kMicrosecond);

// The swap the refresh thread does: the freshly read lists take the shared lists' place, the waiters' rights and
// tables are carried over; this is all the lock is held for.
void BM_SwapUnderLock(benchmark::State& state) {
  ReadLists fresh;
  for (auto _ : state) {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    SwapInStaff(fresh.staff);
    SwapInMenuLists(fresh.menu);
  }
  ResetSharedRefData();
}
BENCHMARK(BM_SwapUnderLock)->Unit(benchmark::kMicrosecond);

// One whole refresh tick with the big menu: staff, menu, station prices, files, archives and the swap. The
// counters lock_held_us (mean) and lock_held_max_us are how long the handhelds could have waited.
void BM_FullRefresh(benchmark::State& state) {
  UseLargeRestaurant();
  g_bUseBigMenu = true;
  g_VQ7SERV.iRefUpdateTime = 60;
  TRefReadThread thread;
  int64_t longestSwap = 0;
  int64_t totalSwap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    while (thread.TimeCount() < 60) thread.Tick();  // counting ticks read nothing
    state.ResumeTiming();
    if (!thread.Tick()) state.SkipWithError("no read");
    longestSwap = std::max(longestSwap, thread.LastSwapNanoseconds());
    totalSwap += thread.LastSwapNanoseconds();
  }
  state.counters["lock_held_us"] = static_cast<double>(totalSwap) / 1000.0 / static_cast<double>(state.iterations());
  state.counters["lock_held_max_us"] = static_cast<double>(longestSwap) / 1000.0;
  state.counters["dishes"] = g_VQ7Menu.Count();
  g_bUseBigMenu = false;
  ResetSharedRefData();
}
BENCHMARK(BM_FullRefresh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
