// Menu files of a simulated restaurant, through the order server's loader and writer.
#include "bench/client/controls2/RestaurantMenu.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/os/Paths.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/refdata/MenuRecords.h"
#include "server/refdata/RefLoader.h"
#include "sim/pos/PosSimulator.h"

// Runs the order server's menu loader in this process against a POS simulator on this stack: the
// hook hands each request to the simulator and writes its reply into the file the loader names. If
// Read_Menu fails, all three texts come back empty and nothing is thrown. The hook, log and
// program folder are cleared before returning, so the captured simulator is no longer reachable
// once it goes out of scope.
CRestaurantMenuFiles ReadRestaurantMenu(const std::string& restaurant, const std::string& workFolder) {
  const std::filesystem::path work(workFolder);
  std::filesystem::create_directories(work / "XMLs");
  std::filesystem::create_directories(work / "TMP");
  os::SetProgramDir(work.string());
  ResetSettings();
  InitLog((work / "WBX7.LOG").string());
  simpos::PosSimulator pos;
  pos.Restaurant().LoadText(restaurant);
  SetRefPosCall([&pos](const std::string& request, const std::string& replyFile, std::string&) {
    std::ofstream(replyFile, std::ios::binary) << pos.Handle(request);
    return true;
  });
  TVQ7MenuLists lists;
  CRestaurantMenuFiles files;
  if (Read_Menu(lists)) {
    files.menu = MenuSection(lists.Dishes);
    files.modifiers = ModiSection(lists.ModyList);
    files.schemes = SchemeSection(lists.ModySchemes);
  }
  SetRefPosCall(nullptr);
  CloseLog();
  os::SetProgramDir("");
  return files;
}

std::string DemoRestaurant() {
  // If the demo file cannot be opened, the two iterators are equal at once and the result is an
  // empty string.
  std::ifstream in(T7_DEMO_DATA "/restaurant.xml", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Paths are joined by plain concatenation, so `folder` must already end in '/'. Write failures are
// not reported.
void WriteMenuFiles(const CRestaurantMenuFiles& files, const std::string& folder) {
  std::ofstream(folder + "MENU7.TXT", std::ios::binary) << files.menu;
  std::ofstream(folder + "MODI7.TXT", std::ios::binary) << files.modifiers;
  std::ofstream(folder + "MODSC7.TXT", std::ios::binary) << files.schemes;
}
