// Test helpers of the handheld models: a device root of its own per test (English texts), files written into its
// \TEMP\ folder, and the menu file records as the order server writes them.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/core/LocalFiles.h"
#include "client/core/MenuModel.h"
#include "client/core/TableList.h"
#include "client/core/Status.h"
#include "client/core/Strings.h"
#include "platform/os/DeviceFiles.h"

namespace modeltest {

// Keeps the error lines the models show on the status dialog.
class RecordingStatus : public IStatusSink {
 public:
  RecordingStatus() { SetStatusSink(this); }
  ~RecordingStatus() override { SetStatusSink(nullptr); }
  void ShowError(std::u16string_view text) override { errors.emplace_back(text); }
  void ShowInfo(std::u16string_view) override {}
  void SetLine(std::u16string_view) override {}
  void Close(int) override {}

  std::vector<std::u16string> errors;
};

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) c = c == '/' ? '_' : c;
    m_dir = std::filesystem::temp_directory_path() / ("models_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir / "TEMP");
    ASSERT_TRUE(os::SetDeviceRoot(m_dir.string()));
    m_slot = GetLanguageSlot();
    SetLanguageSlot(12);
  }
  void TearDown() override {
    SetLanguageSlot(m_slot);
    os::SetDeviceRoot("");
    std::filesystem::remove_all(m_dir);
  }

  // A file of the device's \TEMP\ folder.
  std::string Path(const std::string& name) const { return (m_dir / "TEMP" / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  std::filesystem::path m_dir;
  int m_slot = 0;
};

// ---- menu file records, as the order server writes them ----

struct Dish {
  int id;
  std::string name;
  char type = 'F';
  int parent = 0;
  int scheme = 0;
  int price = 100;
  std::string code = "";
  std::string bk = "0", fg = "0";
  bool combo = false;
};

inline std::string Record(const std::vector<std::string>& fields) {
  std::string r;
  for (const auto& f : fields) r += f + "\n";
  return r + "\r";
}

inline std::string MenuRecord(int number, bool last, const Dish& d) {
  return Record({std::to_string(number), last ? "1" : "0", std::to_string(d.id), d.name, std::to_string(d.price),
                 d.code, std::string(1, d.type), std::to_string(d.parent), std::to_string(d.scheme), "0", d.bk, d.fg,
                 "2", d.combo ? "1" : "0"});
}

inline std::string Menu(const std::vector<Dish>& dishes) {
  std::string text;
  for (std::size_t i = 0; i < dishes.size(); ++i)
    text += MenuRecord(static_cast<int>(i + 1), i + 1 == dishes.size(), dishes[i]);
  return text;
}

struct Modi {
  int id;
  int group;       // 0 for a group entry
  int scheme = 0;  // own scheme
  std::string name = "m";
  int maxUse = 0;
};

inline std::string Modis(const std::vector<Modi>& modis) {
  std::string text;
  for (std::size_t i = 0; i < modis.size(); ++i) {
    const Modi& m = modis[i];
    text += Record({std::to_string(i + 1), i + 1 == modis.size() ? "1" : "0", std::to_string(m.id),
                    m.group ? "0" : "1", std::to_string(m.scheme), "0", m.name, std::to_string(m.group), "50", "0",
                    "0", "0", std::to_string(m.maxUse)});
  }
  return text;
}

// Scheme details as (group, minimum, maximum).
struct Detail {
  int group, minimum, maximum;
};

inline std::string SchemeRecord(int number, bool last, int ident, const std::vector<Detail>& details) {
  std::vector<std::string> f{std::to_string(number), last ? "1" : "0", std::to_string(ident), "0",
                             std::to_string(details.size())};
  for (const auto& d : details) {
    for (int v : {d.group, d.minimum, d.maximum, 0, 0}) f.push_back(std::to_string(v));
  }
  return Record(f);
}

// ---- order lines ----

// A modifier's line, belonging to the line with the owner identifier (0: to the dish above).
inline COrderItem ModifierLineOf(const CMenuModel& menu, int id, int owner = 0) {
  COrderItem line;
  line.FromModifier(*menu.FindModifier(id));
  line.owner = owner;
  return line;
}

inline COrderItem SeparatorLine() {
  COrderItem line;
  line.kind = kItemSeparator;
  return line;
}

}  // namespace modeltest
