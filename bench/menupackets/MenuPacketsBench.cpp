// The menu packets of the large restaurant (10,000 dishes, 2,000 modifiers), built into a session-sized buffer as
// the handlers build them, under the reference lock. The shared lists are read once from the POS simulator's
// replies with the big menu on, so the menu and modifier archives are real.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "bench/refdata/LargeRestaurant.h"
#include "common/Datagram.h"
#include "platform/os/Paths.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/foundation/VQ7Envelope.h"
#include "server/refdata/MenuPackets.h"
#include "server/refdata/RefLoader.h"
#include "server/refdata/VQ7info.h"
#include "sim/pos/PosSimulator.h"

namespace {

constexpr std::size_t kSessionBuffer = 2000000;
const char* const kWaiter = "1000";

// The large restaurant in the shared lists, and the waiter's price list reply, made once.
class LargeMenu {
 public:
  static LargeMenu& Get() {
    static LargeMenu menu;
    return menu;
  }
  const pugi::xml_node WaiterReply() const { return m_waiterReply.document_element(); }

 private:
  LargeMenu() {
    m_dir = std::filesystem::temp_directory_path() / ("menupackets_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_dir / "XMLs");
    std::filesystem::create_directories(m_dir / "TMP");
    os::SetProgramDir(m_dir.string());
    InitLog((m_dir / "WBX7.LOG").string());
    {
      auto lock = m_sim.LockRestaurant();
      m_sim.Restaurant().LoadText(LargeRestaurantXml());
    }
    SetRefPosCall([this](const std::string& request, const std::string& file, std::string&) {
      std::ofstream(file, std::ios::binary) << m_sim.Handle(request);
      return true;
    });
    g_VQ7SERV.sStationID = "1";
    g_bUseBigMenu = true;
    TVQ7MenuLists lists;
    TVQ7PersonalList staff;
    if (!Read_Menu(lists) || !ReadPersonal(staff)) throw std::runtime_error("the large restaurant did not load");
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    SwapInMenuLists(lists);
    SwapInStaff(staff);
    g_VQ7Menu.FLastUpdate = RefNow();  // the answers do not reread
    m_waiterReply.load_string(m_sim.Handle(menurequest::WaiterPrices(kWaiter)).c_str());
  }
  ~LargeMenu() { std::filesystem::remove_all(m_dir); }

  std::filesystem::path m_dir;
  simpos::PosSimulator m_sim;
  pugi::xml_document m_waiterReply;
};

TDatagramBuffer Request(std::vector<char>& bytes, const char* command) {
  TDatagramBuffer dg(bytes.data(), bytes.size());
  SetDatagramCommand(dg.Header(), command);
  SetDatagramWaiterNum(dg.Header(), kWaiter);
  dg.Header().FullLength = 30;
  dg.Header().ProtocolNo = 158;
  return dg;
}

void BM_Lmnubg(benchmark::State& state) {
  LargeMenu::Get();
  std::vector<char> bytes(kSessionBuffer);
  TDatagramBuffer dg = Request(bytes, "LMNUBG");
  for (auto _ : state) {
    int32_t l1 = 0, l2 = 0;
    VQ7CreateMenuInfoBig(dg, l1, l2);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["packet_bytes"] = dg.Header().FullLength;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * dg.Header().FullLength);
  if (dg.Header().FullLength <= static_cast<int32_t>(DATAGRAM_HEADER_SIZE)) state.SkipWithError("no menu was packed");
}
BENCHMARK(BM_Lmnubg)->Unit(benchmark::kMicrosecond);

// The waiter's packet without the POS round trip of the price list: the list is read from a reply made once.
void BM_Lmnu32AllDishes(benchmark::State& state) {
  LargeMenu& menu = LargeMenu::Get();
  std::vector<char> bytes(kSessionBuffer);
  TDatagramBuffer dg = Request(bytes, "LMNU32");
  for (auto _ : state) {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    TWaiterMenu waiter;
    ReadPricesArray(menu.WaiterReply(), kPricesArrayCapacity, waiter);
    FillMenuPacket(dg, &waiter, false);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["packet_bytes"] = dg.Header().FullLength;
  if (dg.Header().FullLength <= static_cast<int32_t>(DATAGRAM_HEADER_SIZE)) state.SkipWithError("no menu was packed");
}
BENCHMARK(BM_Lmnu32AllDishes)->Unit(benchmark::kMicrosecond);

void BM_WaiterIdentifierList(benchmark::State& state) {
  LargeMenu& menu = LargeMenu::Get();
  std::size_t entries = 0;
  for (auto _ : state) {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    TWaiterMenu waiter;
    entries = static_cast<std::size_t>(ReadPricesArray(menu.WaiterReply(), kPricesArrayCapacity, waiter));
    benchmark::DoNotOptimize(waiter.Entries.data());
  }
  state.counters["entries"] = static_cast<double>(entries);
  if (entries == 0) state.SkipWithError("the price list gave no entry");
}
BENCHMARK(BM_WaiterIdentifierList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
