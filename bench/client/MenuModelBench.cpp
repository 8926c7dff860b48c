// Loading the large restaurant's menu files into the handheld's menu model, and the lookups the order dialog and the
// menu panel make. The files are written once by the order server's own record writer from the POS simulator's
// replies (the whole menu, not only what a station prices), into a device folder of the benchmark's own.
//
// As a floor for the load, the same three files are read field by field without building anything: what the model
// adds on top of that is decoding, storing and indexing; BM_LoadBesideFieldFloor times the two in turns and reports
// their ratio. The model's memory is the heap it holds after a load.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "bench/refdata/LargeRestaurant.h"
#include "client/core/LocalFiles.h"
#include "client/core/MenuModel.h"
#include "client/core/TextFile.h"
#include "client/core/TextUtil.h"
#include "platform/os/DeviceFiles.h"
#include "platform/os/Paths.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/refdata/MenuRecords.h"
#include "server/refdata/RefLoader.h"
#include "server/refdata/VQ7info.h"
#include "sim/pos/PosSimulator.h"

namespace {

const char* const kMenuFiles[] = {"MENU7.TXT", "MODI7.TXT", "MODSC7.TXT"};

// The large restaurant's menu files in the device's \TEMP\, written once.
class LargeMenuFiles {
 public:
  static LargeMenuFiles& Get() {
    static LargeMenuFiles files;
    return files;
  }
  std::size_t Bytes() const { return m_bytes; }
  const std::vector<std::u16string>& Codes() const { return m_codes; }
  const std::vector<int32_t>& Folders() const { return m_folders; }

 private:
  LargeMenuFiles() {
    m_dir = std::filesystem::temp_directory_path() / ("client_models_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_dir / "server" / "XMLs");
    std::filesystem::create_directories(m_dir / "device" / "TEMP");
    os::SetProgramDir((m_dir / "server").string());
    os::SetDeviceRoot((m_dir / "device").string());
    InitLog((m_dir / "server" / "WBX7.LOG").string());
    simpos::PosSimulator sim;
    {
      auto lock = sim.LockRestaurant();
      sim.Restaurant().LoadText(LargeRestaurantXml());
    }
    SetRefPosCall([&sim](const std::string& request, const std::string& file, std::string&) {
      std::ofstream(file, std::ios::binary) << sim.Handle(request);
      return true;
    });
    g_VQ7SERV.sStationID = "1";
    TVQ7MenuLists lists;
    if (!Read_Menu(lists)) throw std::runtime_error("the large restaurant did not load");
    SetRefPosCall(nullptr);
    const std::string texts[] = {MenuSection(lists.Dishes), ModiSection(lists.ModyList),
                                 SchemeSection(lists.ModySchemes)};
    for (int i = 0; i < 3; ++i) {
      std::ofstream(TempFilePath(Utf8ToWideString(kMenuFiles[i])), std::ios::binary) << texts[i];
      m_bytes += texts[i].size();
    }
    for (const TVQ7DishItem& d : lists.Dishes) {
      if (d.Dish == 'T')
        m_folders.push_back(d.Sifr);
      else
        m_codes.push_back(Utf8ToWideString(d.Code));
    }
  }
  ~LargeMenuFiles() { std::filesystem::remove_all(m_dir); }

  std::filesystem::path m_dir;
  std::size_t m_bytes = 0;
  std::vector<std::u16string> m_codes;
  std::vector<int32_t> m_folders;
};

std::size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_LoadMenuFiles(benchmark::State& state) {
  const LargeMenuFiles& files = LargeMenuFiles::Get();
  std::size_t modelBytes = 0;
  int items = 0, modifiers = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::size_t before = HeapInUse();
    auto menu = std::make_unique<CMenuModel>();
    state.ResumeTiming();
    if (!menu->LoadFiles()) state.SkipWithError("the menu did not load");
    state.PauseTiming();
    modelBytes = HeapInUse() - before;
    items = menu->ItemCount();
    modifiers = menu->ModifierCount();
    menu.reset();
    state.ResumeTiming();
  }
  state.counters["items"] = items;
  state.counters["modifiers"] = modifiers;
  state.counters["file_bytes"] = static_cast<double>(files.Bytes());
  state.counters["model_bytes"] = static_cast<double>(modelBytes);
  state.counters["model_per_file_byte"] = static_cast<double>(modelBytes) / static_cast<double>(files.Bytes());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.Bytes()));
}
BENCHMARK(BM_LoadMenuFiles)->Unit(benchmark::kMillisecond);

// The floor: the three files read field by field, nothing kept.
void BM_ReadFieldsOnly(benchmark::State& state) {
  const LargeMenuFiles& files = LargeMenuFiles::Get();
  std::size_t fields = 0;
  for (auto _ : state) {
    fields = 0;
    for (const char* name : kMenuFiles) {
      CTextFileReader reader;
      reader.Open(TempFilePath(Utf8ToWideString(name)));
      for (;;) {
        if (reader.NextLine())
          ++fields;
        else if (reader.IsEndOfData())
          break;
      }
    }
    benchmark::DoNotOptimize(fields);
  }
  state.counters["fields"] = static_cast<double>(fields);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files.Bytes()));
}
BENCHMARK(BM_ReadFieldsOnly)->Unit(benchmark::kMillisecond);

// The records of each menu file, read field by field as the floor reads them.
std::vector<std::size_t> RecordsOfEachFile() {
  std::vector<std::size_t> records;
  for (const char* name : kMenuFiles) {
    CTextFileReader reader;
    reader.Open(TempFilePath(Utf8ToWideString(name)));
    std::size_t count = 0;
    for (;;) {
      if (reader.NextLine()) continue;
      if (reader.IsEndOfData()) break;
      if (reader.IsRecordEnd()) ++count;
    }
    records.push_back(count);
  }
  return records;
}

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// The load beside its floor in one run: every iteration reads the three files field by field and then loads them
// into a new model, so that a busy moment of the machine weighs on both alike; `ratio` is the median over the
// iterations of the load's time over the floor's. Both read the same files. Checked: the floor met every record the
// server's writer wrote, and the last model finds every dish by its code and holds every modifier and scheme.
void BM_LoadBesideFieldFloor(benchmark::State& state) {
  const LargeMenuFiles& files = LargeMenuFiles::Get();
  using Clock = std::chrono::steady_clock;
  std::vector<double> floor, load, ratios;
  std::vector<std::size_t> records;
  std::unique_ptr<CMenuModel> menu;
  for (auto _ : state) {
    const auto a = Clock::now();
    records = RecordsOfEachFile();
    const auto b = Clock::now();
    menu = std::make_unique<CMenuModel>();
    if (!menu->LoadFiles()) state.SkipWithError("the menu did not load");
    const auto c = Clock::now();
    floor.push_back(std::chrono::duration<double>(b - a).count());
    load.push_back(std::chrono::duration<double>(c - b).count());
    ratios.push_back(load.back() / floor.back());
    state.SetIterationTime(load.back());
  }
  const std::size_t dishes = files.Codes().size() + files.Folders().size();
  const bool everyCode = std::all_of(files.Codes().begin(), files.Codes().end(),
                                     [&](const std::u16string& code) { return menu->FindItemByCode(code); });
  if (records != std::vector<std::size_t>{dishes, static_cast<std::size_t>(menu->ModifierCount()),
                                          menu->Schemes().size()} ||
      !everyCode)
    state.SkipWithError("the floor and the model do not hold the same menu");
  state.counters["floor_ms"] = Median(floor) * 1e3;
  state.counters["load_ms"] = Median(load) * 1e3;
  state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_LoadBesideFieldFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

CMenuModel& LoadedMenu() {
  static CMenuModel menu;
  static std::once_flag once;
  std::call_once(once, [] {
    LargeMenuFiles::Get();
    menu.LoadFiles();
  });
  return menu;
}

// Every dish by its code, as the order dialog finds a typed code.
void BM_FindEveryDishByCode(benchmark::State& state) {
  CMenuModel& menu = LoadedMenu();
  const auto& codes = LargeMenuFiles::Get().Codes();
  std::size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (const auto& code : codes) found += menu.FindItemByCode(code) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  if (found != codes.size()) state.SkipWithError("a dish was not found by its code");
  state.counters["lookups"] = static_cast<double>(codes.size());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * codes.size()));
}
BENCHMARK(BM_FindEveryDishByCode)->Unit(benchmark::kMicrosecond);

// Every folder's children with their available count, as the menu panel opens folders.
void BM_OpenEveryFolder(benchmark::State& state) {
  CMenuModel& menu = LoadedMenu();
  const auto& folders = LargeMenuFiles::Get().Folders();
  std::size_t children = 0;
  for (auto _ : state) {
    children = 0;
    for (int32_t folder : folders) {
      int available = 0;
      if (const auto* list = menu.GetGroupChildren(folder, available)) children += list->size();
    }
    benchmark::DoNotOptimize(children);
  }
  state.counters["folders"] = static_cast<double>(folders.size());
  state.counters["children"] = static_cast<double>(children);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * folders.size()));
}
BENCHMARK(BM_OpenEveryFolder)->Unit(benchmark::kMicrosecond);

// Prices of an opened order applied to the whole menu: availability of every dish, folder and modifier.
void BM_ApplyPrices(benchmark::State& state) {
  CMenuModel& menu = LoadedMenu();
  PriceList dishes, modifiers;
  for (const CMenuItem& item : menu.Items())
    if (item.ident && !item.IsFolder()) dishes.emplace_back(item.ident, item.price);
  for (const CModifier& m : menu.Modifiers())
    if (m.ident && m.group) modifiers.emplace_back(m.ident, m.price);
  for (auto _ : state) menu.ApplyPrices(dishes, modifiers);
}
BENCHMARK(BM_ApplyPrices)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
