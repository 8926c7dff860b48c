// Swapping freshly read lists in while session threads read through the getters: a reader sees one whole
// generation of the data or the next, never a mix. Run under the thread sanitizer as well (-DT7_TSAN=ON).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "server/refdata/RefLoader.h"
#include "server/refdata/VQ7info.h"

namespace {

constexpr int kDishes = 200;

void FillGeneration(int generation, TVQ7MenuLists& menu, TVQ7PersonalList& staff) {
  const std::string tag = std::to_string(generation);
  for (int i = 1; i <= kDishes; ++i) {
    TVQ7DishItem* dish = menu.Dishes.Add();
    dish->Sifr = i;
    dish->Code = tag;
    dish->Name = "gen " + tag;
    dish->DishCateg = generation;
  }
  menu.Dishes.SetZipped(std::vector<uint8_t>(16, static_cast<uint8_t>(generation)));
  for (int i = 0; i < generation % 5 + 1; ++i) {
    TVQ7CourceItem* cource = menu.Cources.Add();
    cource->Ident = i;
    cource->Code = tag;
  }
  TVQ7ModItem* modifier = menu.ModyList.Add();
  modifier->Sifr = 1;
  modifier->Dish = generation;
  TVQ7PersonalItem* waiter = staff.Add();
  waiter->Ident = 1;
  waiter->Code = "1";
  waiter->Name = "gen " + tag;
}

TEST(SwapUnderReaders, EveryReaderSeesOneWholeGeneration) {
  ResetSharedRefData();
  {
    TVQ7MenuLists first;
    TVQ7PersonalList staff;
    FillGeneration(0, first, staff);
    SwapInMenuLists(first);
    SwapInStaff(staff);
  }
  {
    std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
    g_VQ7PersonalList.GetByCode("1")->Operations[0] = 42;  // as a registration would
  }
  std::atomic<bool> done{false};
  std::atomic<int> mixed{0};
  std::atomic<long> reads{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&, r] {
      while (!done.load()) {
        std::string code, name, alt;
        int32_t categ = -1;
        const int32_t ident = 1 + (r * 37 + static_cast<int>(reads.load() % kDishes)) % kDishes;
        if (GetMenuItemInfo(ident, code, name, alt, categ)) {
          if (name != "gen " + code || categ != std::stoi(code)) ++mixed;
        } else {
          ++mixed;
        }
        std::string cCode;
        bool draft = false, delay = false;
        const int32_t count = GetCourceNumber();
        GetCourceInfo(count - 1, cCode, draft, delay);  // may have changed since: only must not crash
        if (GetModiDish(1) < 0) ++mixed;
        {
          // A menu answer walks the whole list under the lock.
          std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
          const std::string first = g_VQ7Menu.GetItem(0)->Code;
          for (const auto& dish : g_VQ7Menu)
            if (dish.Code != first) ++mixed;
          if (g_VQ7Menu.FZipped.empty() || g_VQ7Menu.FZipped[0] != static_cast<uint8_t>(std::stoi(first))) ++mixed;
          const TVQ7PersonalItem* waiter = g_VQ7PersonalList.GetByCode("1");
          if (!waiter || waiter->Operations[0] != 42) ++mixed;
        }
        ++reads;
      }
    });
  }
  for (int generation = 1; generation <= 300; ++generation) {
    TVQ7MenuLists fresh;
    TVQ7PersonalList staff;
    FillGeneration(generation, fresh, staff);
    {
      std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
      SwapInStaff(staff);
      SwapInMenuLists(fresh);
    }
    // The old generation is freed here, outside the lock, while readers go on.
  }
  done = true;
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(mixed.load(), 0);
  EXPECT_GT(reads.load(), 0);
  std::string code, name, alt;
  int32_t categ = 0;
  ASSERT_TRUE(GetMenuItemInfo(1, code, name, alt, categ));
  EXPECT_EQ(code, "300");
  ResetSharedRefData();
}

}  // namespace
