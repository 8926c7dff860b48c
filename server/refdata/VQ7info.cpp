// The shared reference lists, their lock and the getters of the order service.
#include "server/refdata/VQ7info.h"

#include <algorithm>
#include <ctime>

#include "platform/os/Clock.h"

// The lock and the lists below are heap objects that are never deleted. They are initialized in
// this file in declaration order, before g_sharedStamps further down.
std::recursive_mutex& g_vq7CS = *new std::recursive_mutex;

TVQ7DishList& g_VQ7Menu = *new TVQ7DishList;
TVQ7DishList& g_VQ7InactiveMenuItems = *new TVQ7DishList;
TVQ7ModList& g_VQ7Mody = *new TVQ7ModList;
TVQ7ModSchemeList& g_VQ7ModySchemes = *new TVQ7ModSchemeList;
TVQ7PersonalList& g_VQ7PersonalList = *new TVQ7PersonalList;
TVQ7HallPlans& g_VQ7HallPlans = *new TVQ7HallPlans;
TVQ7Messages& g_VQ7Messages = *new TVQ7Messages;
TVQ7Cources& g_VQ7Cources = *new TVQ7Cources;
TVQ7GuestTypes& g_VQ7GuestTypes = *new TVQ7GuestTypes;
TVQ7UnchngOrderTypes& g_VQ7UnchngOrderTypes = *new TVQ7UnchngOrderTypes;
TVQ7OrderVoids& g_VQ7OrderVoids = *new TVQ7OrderVoids;

namespace {

SetDiscountFunc& DiscountHook() {
  static SetDiscountFunc hook;
  return hook;
}

// The stamps start ten days back, so that the first menu answer after the refresh interval rereads the menu.
struct SharedStamps {
  // g_sharedStamps is defined after the lists in the same file, so the lists already exist when
  // this constructor sets their stamps.
  SharedStamps() {
    // Straight from the system clock: this runs before main, when the test clock cannot be set anyway.
    const TDateTime start = os::ToDayCount(os::FromTimeT(std::time(nullptr))) - 10.0;
    g_VQ7Menu.FLastUpdate = start;
    g_VQ7PersonalList.FLastUpdate = start;
  }
} g_sharedStamps;

// This is a linear scan; the first course with a matching Ident wins. The caller holds g_vq7CS.
const TVQ7CourceItem* CourceByIdent(int32_t ident) {
  for (const auto& cource : g_VQ7Cources)
    if (cource.Ident == ident) return &cource;
  return nullptr;
}

// A dish ident maps to its own scheme. Otherwise a modifier with that Sifr leads to its Dish. For
// example, ident 42 is not a dish, modifier 42 has Dish 17, and the result is dish 17's scheme. A
// miss at any step gives null.
const TVQ7ModSchemeItem* SchemeOfDish(int32_t identDish) {
  if (const TVQ7DishItem* dish = g_VQ7Menu.GetBySifr(identDish)) return g_VQ7ModySchemes.GetBySifr(dish->ModScheme);
  const TVQ7ModItem* modifier = g_VQ7Mody.GetBySifr(identDish);
  if (!modifier) return nullptr;
  const TVQ7DishItem* dish = g_VQ7Menu.GetBySifr(modifier->Dish);
  return dish ? g_VQ7ModySchemes.GetBySifr(dish->ModScheme) : nullptr;
}

}  // namespace

// Unlike SharedStamps, this goes through os::Now, so a test clock applies.
TDateTime RefNow() { return os::ToDayCount(os::Now()); }

void ResetSharedRefData() {
  // Everything is cleared under one hold of the lock, so readers see either the old data or all of
  // it emptied. The zip bytes of the three lists that carry them are cleared as well.
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  g_VQ7Menu.Clear();
  g_VQ7Menu.SetZipped({});
  g_VQ7InactiveMenuItems.Clear();
  g_VQ7InactiveMenuItems.SetZipped({});
  g_VQ7Mody.Clear();
  g_VQ7Mody.SetZipped({});
  g_VQ7ModySchemes.Clear();
  g_VQ7PersonalList.Clear();
  g_VQ7HallPlans.Clear();
  g_VQ7Messages.Clear();
  g_VQ7Cources.Clear();
  g_VQ7GuestTypes.Clear();
  g_VQ7UnchngOrderTypes.Clear();
  g_VQ7OrderVoids.Clear();
  const TDateTime start = RefNow() - 10.0;
  g_VQ7Menu.FLastUpdate = start;
  g_VQ7PersonalList.FLastUpdate = start;
}

int32_t GetModiDish(int32_t ident) {
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  const TVQ7ModItem* modifier = g_VQ7Mody.GetBySifr(ident);
  // 0 stands for no modifier with that Sifr.
  return modifier ? modifier->Dish : 0;
}

int32_t GetCourceNumber() {
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  return g_VQ7Cources.Count();
}

bool GetCourceInfo(int32_t iIndex, std::string& sCode, bool& bDraft, bool& bDelayCooking) {
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  const TVQ7CourceItem* cource = g_VQ7Cources.GetItem(iIndex);
  if (!cource) return false;
  sCode = cource->Code;
  bDraft = cource->Draft;
  bDelayCooking = cource->DelayCooking;
  return true;
}

// On a miss the outs are left untouched. GetMenuItemInfo, by contrast, resets its outs on a miss.
bool GetCourceInfoByIdent(int32_t iIdent, std::string& sCode, bool& bDraft, bool& bDelayCooking) {
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  const TVQ7CourceItem* cource = CourceByIdent(iIdent);
  if (!cource) return false;
  sCode = cource->Code;
  bDraft = cource->Draft;
  bDelayCooking = cource->DelayCooking;
  return true;
}

bool GetCourceNameByIdent(int32_t iIdent, std::string& sCode, std::string& sName) {
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  const TVQ7CourceItem* cource = CourceByIdent(iIdent);
  if (!cource) return false;
  sCode = cource->Code;
  sName = cource->Name;
  return true;
}

bool GetInactiveMenuItem(int32_t iIdent, std::string& sName) {
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  const TVQ7DishItem* dish = g_VQ7InactiveMenuItems.GetBySifr(iIdent);
  sName = dish ? dish->Name : std::string();
  return dish != nullptr;
}

bool GetMenuItemInfo(int32_t ident, std::string& sCode, std::string& sName, std::string& sAltName, int32_t& iCateg) {
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  const TVQ7DishItem* dish = g_VQ7Menu.GetBySifr(ident);
  // On a miss every out is reset: the strings to empty and the category to 0.
  sCode = dish ? dish->Code : std::string();
  sName = dish ? dish->Name : std::string();
  sAltName = dish ? dish->AltName : std::string();
  iCateg = dish ? dish->DishCateg : 0;
  return dish != nullptr;
}

bool GetModiItemInfo(int32_t ident, std::string& sCode, std::string& sName, std::string& sAltName, int32_t& iCateg) {
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  const TVQ7ModItem* modifier = g_VQ7Mody.GetBySifr(ident);
  sCode = modifier ? modifier->Code : std::string();
  sName = modifier ? modifier->Name : std::string();
  // Modifiers carry no alternate name or category here, so these two outs are cleared even on a
  // hit.
  sAltName.clear();
  iCateg = 0;
  return modifier != nullptr;
}

bool TestModySchemeDefMod(int32_t identDish, int32_t identMod) {
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  const TVQ7ModSchemeItem* scheme = SchemeOfDish(identDish);
  if (!scheme) return false;
  // The detail count is capped at kSchemeDetailSlots, so a larger DetailNumber never reads past
  // the Detailes array.
  const int details = std::min(scheme->DetailNumber, kSchemeDetailSlots);
  for (int i = 0; i < details; ++i)
    if (scheme->Detailes[static_cast<std::size_t>(i)].DefaultModifier == identMod) return scheme->IgnoreDefaultForKitchen;
  return false;
}

void SetSetDiscountHook(SetDiscountFunc hook) {
  // The hook is replaced under g_vq7CS, so a discount step that is running finishes before the new
  // hook takes over.
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  DiscountHook() = std::move(hook);
}

int32_t SetDiscount(const std::string& cardno, const std::string& promo, const std::string& visitid) {
  std::lock_guard<std::recursive_mutex> lock(g_vq7CS);
  if (!DiscountHook()) return -1;
  // The hook runs while g_vq7CS is held. Because the lock is re-entrant, the hook may call the
  // getters in this file.
  return DiscountHook()(cardno, promo, visitid);
}
