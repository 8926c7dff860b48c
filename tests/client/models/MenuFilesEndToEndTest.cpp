// The menu files the order server writes reach the handheld's models whole: the demo restaurant and the large
// generated restaurant are read from the POS simulator by the server's own loader, packed into the menu packets as
// WBX7 answers them, taken apart into the \TEMP\ files as a handheld stores them, and loaded.
#include <gtest/gtest.h>

#include <zip.h>

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "client/PinnedColours.h"
#include "ModelsTestSupport.h"
#include "bench/refdata/LargeRestaurant.h"
#include "client/core/MenuModel.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "platform/os/Paths.h"
#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/refdata/MenuPackets.h"
#include "server/refdata/MenuRecords.h"
#include "server/refdata/RefLoader.h"
#include "server/refdata/VQ7info.h"
#include "sim/pos/PosSimulator.h"

namespace {

const char* const kSectionFiles[kMenuPacketSections] = {"MENU7.TXT",       "MODI7.TXT",       "MODSC7.TXT",
                                                        "COURCES7.TXT",    "GUESTTYPES7.TXT", "ORDERTYPES7.TXT",
                                                        "ORDERVOIDS7.TXT"};

// The seven sections of a menu packet: their lengths, then their bytes.
std::vector<std::string> Sections(const TDatagramBuffer& dg) {
  std::vector<std::string> sections;
  const char* data = dg.Data();
  std::size_t at = kMenuPacketLengthBytes;
  for (int i = 0; i < kMenuPacketSections; ++i) {
    int32_t length = 0;
    std::memcpy(&length, data + 4 * i, 4);
    sections.emplace_back(data + at, static_cast<std::size_t>(length));
    at += static_cast<std::size_t>(length);
  }
  EXPECT_EQ(DATAGRAM_HEADER_SIZE + at, static_cast<std::size_t>(dg.Header().FullLength));
  return sections;
}

// The one entry of a menu archive.
std::string Unzip(const std::string& archive, const char* entry) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  std::string text;
  if (zip) {
    zip_stat_t stat;
    if (zip_stat(zip, entry, 0, &stat) == 0) {
      text.resize(static_cast<std::size_t>(stat.size));
      zip_file_t* file = zip_fopen(zip, entry, 0);
      if (file) {
        zip_fread(file, text.data(), stat.size);
        zip_fclose(file);
      }
    }
    zip_close(zip);
  } else if (source) {
    zip_source_free(source);
  }
  zip_error_fini(&error);
  return text;
}

std::u16string Widened(const std::string& bytes) {
  std::u16string out;
  for (unsigned char c : bytes) out.push_back(DeviceToWide(c));
  return out;
}

class ServerMenuFiles : public modeltest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    std::filesystem::create_directories(m_dir / "server" / "XMLs");
    std::filesystem::create_directories(m_dir / "server" / "TMP");
    os::SetProgramDir((m_dir / "server").string());
    ResetSettings();
    InitLog((m_dir / "server" / "WBX7.LOG").string());
    ResetSharedRefData();
    SetRefPosCall([this](const std::string& request, const std::string& file, std::string&) {
      std::ofstream(file, std::ios::binary) << m_sim.Handle(request);
      return true;
    });
  }
  void TearDown() override {
    SetRefPosCall(nullptr);
    ResetSharedRefData();
    g_bUseBigMenu = false;
    CloseLog();
    os::SetProgramDir("");
    TempFolderTest::TearDown();
  }

  // The restaurant read into the server's shared lists as the refresh thread does.
  void Serve(const std::string& restaurantText, const char* station, bool bigMenu) {
    {
      auto lock = m_sim.LockRestaurant();
      m_sim.Restaurant().LoadText(restaurantText);
    }
    g_VQ7SERV.sStationID = station;
    g_bUseBigMenu = bigMenu;
    TVQ7MenuLists lists;
    TVQ7PersonalList staff;
    ASSERT_TRUE(Read_Menu(lists));
    ASSERT_TRUE(ReadPersonal(staff));
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    SwapInMenuLists(lists);
    SwapInStaff(staff);
    g_VQ7Menu.FLastUpdate = RefNow();
  }

  // The packet taken apart into \TEMP\ as the handheld stores a menu download; the big menu's archives unpacked.
  void StorePacket(const TWaiterMenu* waiter, bool archives) {
    std::vector<char> bytes(2000000);
    TDatagramBuffer dg(bytes.data(), bytes.size());
    {
      std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
      FillMenuPacket(dg, waiter, archives);
    }
    std::vector<std::string> sections = Sections(dg);
    if (archives) {
      sections[0] = Unzip(sections[0], "MENU7.TXT");
      sections[1] = Unzip(sections[1], "MODI7.TXT");
    }
    for (int i = 0; i < kMenuPacketSections; ++i) Write(kSectionFiles[i], sections[static_cast<std::size_t>(i)]);
  }

  // The menu as the handheld must hold it: every dish the packet carried (`sent`), and every folder that holds a
  // dish, but for a single top folder, which the handheld dissolves; each as the server described it.
  void ExpectDishes(const std::function<bool(const TVQ7DishItem&)>& sent) {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    std::map<int32_t, const TVQ7DishItem*> carried;
    for (const TVQ7DishItem& d : g_VQ7Menu)
      if (sent(d)) carried.emplace(d.Sifr, &d);
    int tops = 0;
    int32_t top = 0;
    for (const auto& [id, d] : carried)
      if (d->Parent == 0) {
        ++tops;
        top = id;
      }
    const bool dissolved = tops == 1 && carried[top]->Dish == 'T';
    std::set<int32_t> holding;  // folders with a dish somewhere below
    for (const auto& [id, d] : carried) {
      if (d->Dish == 'T') continue;
      for (int32_t up = d->Parent; up != 0 && carried.count(up) && holding.insert(up).second;)
        up = carried[up]->Parent;
    }
    int present = 0;
    for (const auto& [id, d] : carried) {
      const bool kept = d->Dish != 'T' || (holding.count(id) && !(dissolved && id == top));
      const CMenuItem* item = m_menu.FindItem(id);
      if (!kept) {
        EXPECT_EQ(item, nullptr) << id;
        continue;
      }
      ++present;
      ASSERT_NE(item, nullptr) << id << " " << d->Name;
      std::u16string name = Utf8ToWideString(d->Name);
      name.resize(std::min<std::size_t>(name.size(), 79));
      EXPECT_EQ(WideView(item->name), name) << id;
      EXPECT_EQ(item->price, static_cast<int32_t>(ScalePrice(d->Price))) << id;
      EXPECT_EQ(WideView(item->code), Widened(d->Code).substr(0, 11)) << id;
      EXPECT_EQ(item->type, static_cast<uint8_t>(d->Dish)) << id;
      EXPECT_EQ(item->parent, dissolved && d->Parent == top ? 0 : d->Parent) << id;
      EXPECT_EQ(item->scheme, d->ModScheme) << id;
      EXPECT_EQ(item->picture, d->ImgSifr) << id;
      EXPECT_EQ(item->digits, d->DigNum) << id;
      EXPECT_EQ(item->combo != 0, d->IsCombo) << id;
      EXPECT_EQ(item->bkColor, d->crBkg == d->crFg ? pinned::kWhite : d->crBkg) << id;
      if (!d->Code.empty() && d->Code.size() <= 11) {
        EXPECT_NE(m_menu.FindItemByCode(Widened(d->Code)), nullptr) << id;
      }
    }
    EXPECT_EQ(m_menu.ItemCount(), present);
  }

  // Every modifier and group the packet carried (`sent`), and every scheme.
  void ExpectModifiersAndSchemes(const std::function<bool(const TVQ7ModItem&)>& sent = nullptr) {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    int carried = 0;
    for (const TVQ7ModItem& m : g_VQ7Mody) {
      if (sent && !sent(m)) continue;
      ++carried;
      const CModifier* modifier = m_menu.FindModifier(m.Sifr);
      ASSERT_NE(modifier, nullptr) << m.Sifr << " " << m.Name;
      std::u16string name = Utf8ToWideString(m.Name);
      name.resize(std::min<std::size_t>(name.size(), 79));
      EXPECT_EQ(WideView(modifier->name), name) << m.Sifr;
      EXPECT_EQ(modifier->price, static_cast<int32_t>(ScalePrice(m.Price))) << m.Sifr;
      EXPECT_EQ(modifier->group, m.Parent) << m.Sifr;
      EXPECT_EQ(modifier->groupFlag, m.Group) << m.Sifr;
      EXPECT_EQ(modifier->scheme, m.ModSchm) << m.Sifr;
      EXPECT_EQ(modifier->dish, m.Dish) << m.Sifr;
      EXPECT_EQ(modifier->varName != 0, m.VarName) << m.Sifr;
      EXPECT_EQ(modifier->maxUse, m.MaxUse) << m.Sifr;
    }
    EXPECT_EQ(m_menu.ModifierCount(), carried);
    ASSERT_EQ(static_cast<int>(m_menu.Schemes().size()), g_VQ7ModySchemes.Count());
    for (const TVQ7ModSchemeItem& s : g_VQ7ModySchemes) {
      const CModifierScheme* scheme = m_menu.FindScheme(s.Ident);
      ASSERT_NE(scheme, nullptr) << s.Ident;
      EXPECT_EQ(scheme->autoOpen != 0, s.AutoOpen);
      ASSERT_EQ(scheme->count, s.DetailNumber) << s.Ident;
      for (int i = 0; i < s.DetailNumber; ++i) {
        const TVQ7ModSchemeDetail& d = s.Detailes[static_cast<std::size_t>(i)];
        EXPECT_EQ(scheme->groups[i].group, d.ModiGroup);
        EXPECT_EQ(scheme->groups[i].maxCount, d.UpLimit) << s.Ident;
        EXPECT_EQ(scheme->groups[i].minCount, d.DownLimit) << s.Ident;
        EXPECT_EQ(scheme->groups[i].defaultModifier, d.DefaultModifier);
        EXPECT_EQ(scheme->groups[i].replaceDefault, d.ReplaceDefModifier != 0);
      }
    }
  }

  void ExpectReferenceLists() {
    CWaiterSession session;
    session.LoadCourses();
    session.LoadGuestTypes();
    session.LoadOrderTypes();
    session.LoadVoidReasons();
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    ASSERT_EQ(static_cast<int>(session.m_Courses.size()), g_VQ7Cources.Count());
    ASSERT_GT(session.m_Courses.size(), 0u);
    int i = 0;
    for (const TVQ7CourceItem& c : g_VQ7Cources) {
      const CourseRecord& r = session.m_Courses[static_cast<std::size_t>(i++)];
      EXPECT_EQ(r.ident, c.Ident);
      EXPECT_EQ(r.draft != 0, c.Draft);
      EXPECT_EQ(r.delayCooking != 0, c.DelayCooking);
      EXPECT_EQ(std::string(r.code), c.Code);
      EXPECT_EQ(std::string(r.name), c.Name);
    }
    ASSERT_EQ(static_cast<int>(session.m_GuestTypes.size()), g_VQ7GuestTypes.Count());
    i = 0;
    for (const TVQ7GuestTypeItem& g : g_VQ7GuestTypes) {
      EXPECT_EQ(session.m_GuestTypes[static_cast<std::size_t>(i)].ident, g.Ident);
      EXPECT_EQ(std::string(session.m_GuestTypes[static_cast<std::size_t>(i++)].name), g.Name);
    }
    ASSERT_EQ(static_cast<int>(session.m_OrderTypes.size()), g_VQ7UnchngOrderTypes.Count());
    i = 0;
    for (const TVQ7UnchngOrderTypeItem& t : g_VQ7UnchngOrderTypes) {
      EXPECT_EQ(std::string(session.m_OrderTypes[static_cast<std::size_t>(i)].code), t.Code);
      EXPECT_EQ(std::string(session.m_OrderTypes[static_cast<std::size_t>(i++)].name), t.Name);
    }
    ASSERT_EQ(static_cast<int>(session.m_VoidReasons.size()), g_VQ7OrderVoids.Count());
    i = 0;
    for (const TVQ7OrderVoidItem& v : g_VQ7OrderVoids) {
      EXPECT_EQ(std::string(session.m_VoidReasons[static_cast<std::size_t>(i)].code), v.Code);
      EXPECT_EQ(std::string(session.m_VoidReasons[static_cast<std::size_t>(i++)].name), v.Name);
    }
  }

  simpos::PosSimulator m_sim;
  CMenuModel m_menu;
};

std::string DemoRestaurant() {
  std::ifstream in(T7_DEMO_DATA "/restaurant.xml", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ServerMenuFiles, TheDemoRestaurantsBigMenuLoadsWhole) {
  Serve(DemoRestaurant(), "15", true);
  StorePacket(nullptr, true);
  ASSERT_EQ(m_menu.LoadFiles(), 1);
  ExpectDishes([](const TVQ7DishItem&) { return true; });
  ExpectModifiersAndSchemes();
  ExpectReferenceLists();
  EXPECT_GE(m_menu.ItemCount(), 190);
}

TEST_F(ServerMenuFiles, TheDemoRestaurantsWaiterMenuLoadsWhole) {
  Serve(DemoRestaurant(), "15", false);
  // What the waiter may sell, from the POS simulator's answer to the server's request.
  pugi::xml_document reply;
  ASSERT_TRUE(reply.load_string(m_sim.Handle(menurequest::WaiterPrices("1002")).c_str()));
  TWaiterMenu waiter;
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    ASSERT_GT(ReadPricesArray(reply.document_element(), kPricesArrayCapacity, waiter), 0);
  }
  StorePacket(&waiter, false);
  ASSERT_EQ(m_menu.LoadFiles(), 1);
  // The waiter's packet holds every folder, the dishes the waiter sells, every group and the modifiers listed.
  const std::set<int64_t> listed(waiter.Entries.begin(), waiter.Entries.end());
  ASSERT_GT(waiter.DishCount, 100);
  ExpectDishes([&](const TVQ7DishItem& d) { return d.Dish == 'T' || listed.count(d.Sifr) != 0; });
  ExpectModifiersAndSchemes([&](const TVQ7ModItem& m) { return m.Group != 0 || listed.count(m.Sifr) != 0; });
  ExpectReferenceLists();
}

int DishCount(const CMenuModel& menu) {
  int dishes = 0;
  for (const CMenuItem& item : menu.Items()) dishes += item.ident != 0 && !item.IsFolder();
  return dishes;
}

// The whole menu of the large restaurant (the 9,800 of its 10,000 dishes that are on sale, 2,000 modifiers),
// written by the server's own record writer as the menu packet writes its records.
TEST_F(ServerMenuFiles, TheLargeRestaurantsWholeMenuLoadsWhole) {
  Serve(LargeRestaurantXml(), "1", false);
  StorePacket(nullptr, true);  // the other five lists as the packet carries them; the archives are not used here
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    Write("MENU7.TXT", MenuSection(g_VQ7Menu));
    Write("MODI7.TXT", ModiSection(g_VQ7Mody));
  }
  ASSERT_EQ(m_menu.LoadFiles(), 1);
  EXPECT_EQ(DishCount(m_menu), 9800);
  EXPECT_EQ(m_menu.ModifierCount() - static_cast<int>(m_menu.FindModifierGroup(0)->size()), 2000);
  ExpectDishes([](const TVQ7DishItem&) { return true; });
  ExpectModifiersAndSchemes();
  ExpectReferenceLists();
}

// The big menu: the dishes priced at the station, from the archives WBX7 sends.
TEST_F(ServerMenuFiles, TheLargeRestaurantsBigMenuLoadsWhole) {
  Serve(LargeRestaurantXml(), "1", true);
  StorePacket(nullptr, true);
  ASSERT_EQ(m_menu.LoadFiles(), 1);
  EXPECT_GT(DishCount(m_menu), 9000);
  ExpectDishes([](const TVQ7DishItem&) { return true; });
  ExpectModifiersAndSchemes();
  ExpectReferenceLists();
}

}  // namespace
