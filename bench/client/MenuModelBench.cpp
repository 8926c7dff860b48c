// Loading the large restaurant's menu files into the handheld's menu model, and the lookups the order dialog and the
// menu panel make. The files are written once by the order server's own record writer from the POS simulator's
// replies (the whole menu, not only what a station prices), into a device folder of the benchmark's own.
//
// As a floor for the load, the same three files are read field by field without building anything: what the model
// adds on top of that is decoding, storing and indexing. The model's memory is the heap it holds after a load.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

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
