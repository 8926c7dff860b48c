// The shared reference data of the order server: one instance of each list, the lock that guards them all, and
// the locked getters through which the order service reads them.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "server/refdata/RefLists.h"

// The reference-data lock. Re-entrant: code that holds it may call the getters. Always taken before the open-order
// cache lock, never after it.
extern std::recursive_mutex& g_vq7CS;

// The shared lists, guarded by g_vq7CS. The lock and the lists live until the process is gone (they are never
// destroyed), so a refresh still waiting for the POS server when the process ends cannot touch freed lists.
extern TVQ7DishList& g_VQ7Menu;               // categories and dishes on sale
extern TVQ7DishList& g_VQ7InactiveMenuItems;  // dishes no longer on sale
extern TVQ7ModList& g_VQ7Mody;
extern TVQ7ModSchemeList& g_VQ7ModySchemes;
extern TVQ7PersonalList& g_VQ7PersonalList;
extern TVQ7HallPlans& g_VQ7HallPlans;
extern TVQ7Messages& g_VQ7Messages;
extern TVQ7Cources& g_VQ7Cources;
extern TVQ7GuestTypes& g_VQ7GuestTypes;
extern TVQ7UnchngOrderTypes& g_VQ7UnchngOrderTypes;
extern TVQ7OrderVoids& g_VQ7OrderVoids;

// The current local time as a day count.
TDateTime RefNow();

// Empties all eleven shared lists and sets the time stamps of the menu and the staff to ten days before now, as at
// start-up. The program start does this once; tests use it to begin afresh.
void ResetSharedRefData();

// ---- locked getters (each takes g_vq7CS for its lookup and copies the values out) ----

// Dish of the modifier with that Sifr, 0 when there is none.
int32_t GetModiDish(int32_t ident);
int32_t GetCourceNumber();
// False (outs untouched) when iIndex is not a position in the course list.
bool GetCourceInfo(int32_t iIndex, std::string& sCode, bool& bDraft, bool& bDelayCooking);
bool GetCourceInfoByIdent(int32_t iIdent, std::string& sCode, bool& bDraft, bool& bDelayCooking);
// The code and name of the course with this identifier, for the kitchen's course lines.
bool GetCourceNameByIdent(int32_t iIdent, std::string& sCode, std::string& sName);
// True with the name of that dish among the dishes no longer on sale; else false and an empty name.
bool GetInactiveMenuItem(int32_t iIdent, std::string& sName);
bool GetMenuItemInfo(int32_t ident, std::string& sCode, std::string& sName, std::string& sAltName, int32_t& iCateg);
bool GetModiItemInfo(int32_t ident, std::string& sCode, std::string& sName, std::string& sAltName, int32_t& iCateg);
// Whether identMod is a default modifier of the dish's scheme (or, for a modifier standing for a dish, of that
// dish's scheme) and the scheme leaves default modifiers out of the kitchen export.
bool TestModySchemeDefMod(int32_t identDish, int32_t identMod);

// The discount step of the card service, run while g_vq7CS is held. The card service installs it at start-up.
using SetDiscountFunc = std::function<int32_t(const std::string& cardno, const std::string& promo,
                                              const std::string& visitid)>;
void SetSetDiscountHook(SetDiscountFunc hook);
// Runs the installed discount step under g_vq7CS; -1 (nothing applied) when none is installed.
int32_t SetDiscount(const std::string& cardno, const std::string& promo, const std::string& visitid);
