// The locked getters of the order service over the shared lists.
#include <gtest/gtest.h>

#include "server/refdata/VQ7info.h"

namespace {

class Getters : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shared lists are global, so they are cleared before the fixture fills them; leftovers from
    // another suite would break counts such as GetCourceNumber() == 1.
    ResetSharedRefData();
    // The soup (201) gets scheme 501, which ignores defaults for the kitchen; the tea (101) gets
    // scheme 500, which does not.
    TVQ7DishItem* soup = g_VQ7Menu.Add();
    soup->Sifr = 201;
    soup->Code = "21";
    soup->Name = "Soup";
    soup->DishCateg = 4;
    soup->ModScheme = 501;
    TVQ7DishItem* tea = g_VQ7Menu.Add();
    tea->Sifr = 101;
    tea->ModScheme = 500;

    TVQ7ModSchemeItem* soupScheme = g_VQ7ModySchemes.Add();
    soupScheme->Ident = 501;
    soupScheme->IgnoreDefaultForKitchen = true;
    soupScheme->DetailNumber = 1;
    // The fourth value, 302, is the modifier that TestModySchemeDefMod matches against; the first
    // value is the modifier group.
    soupScheme->Detailes[0] = {300, 1, 0, 302, 0};
    soupScheme->Detailes[1] = {300, 1, 0, 303, 0};  // beyond DetailNumber: not a detail
    TVQ7ModSchemeItem* teaScheme = g_VQ7ModySchemes.Add();
    teaScheme->Ident = 500;
    teaScheme->DetailNumber = 1;
    teaScheme->Detailes[0] = {300, 1, 0, 302, 0};

    // Modifier 601 names dish 201 in its Dish field, so GetModiDish and TestModySchemeDefMod can
    // reach the soup through it.
    TVQ7ModItem* standsForSoup = g_VQ7Mody.Add();
    standsForSoup->Sifr = 601;
    standsForSoup->Code = "6";
    standsForSoup->Name = "Soup part";
    standsForSoup->Dish = 201;

    TVQ7CourceItem* c = g_VQ7Cources.Add();
    c->Ident = 9;
    c->Code = "K1";
    c->Draft = true;

    // Only the inactive list holds 999, so InactiveDishName can tell it apart from the active
    // soup.
    TVQ7DishItem* old = g_VQ7InactiveMenuItems.Add();
    old->Sifr = 999;
    old->Name = "Old pie";
  }
  void TearDown() override {
    // The hook is cleared so a later test's SetDiscount without a hook gets -1 again.
    SetSetDiscountHook(nullptr);
    ResetSharedRefData();
  }
};

// An unknown ident returns false and clears every out value to "" or 0 rather than leaving the
// caller's "x" and 7.
TEST_F(Getters, MenuItemInfoOfAnUnknownIdentIsEmpty) {
  std::string code = "x", name = "x", alt = "x";
  int32_t categ = 7;
  EXPECT_FALSE(GetMenuItemInfo(5, code, name, alt, categ));
  EXPECT_EQ(code + name + alt, "");
  EXPECT_EQ(categ, 0);
  EXPECT_TRUE(GetMenuItemInfo(201, code, name, alt, categ));
  EXPECT_EQ(code, "21");
  EXPECT_EQ(name, "Soup");
  EXPECT_EQ(alt, "");
  EXPECT_EQ(categ, 4);
}

// Modifiers carry no alternative name or category, so those outs are cleared. GetModiDish gives 0
// for an unknown modifier.
TEST_F(Getters, ModifierInfoHasNoAlternativeNameOrCategory) {
  std::string code, name, alt = "x";
  int32_t categ = 7;
  EXPECT_TRUE(GetModiItemInfo(601, code, name, alt, categ));
  EXPECT_EQ(code, "6");
  EXPECT_EQ(name, "Soup part");
  EXPECT_EQ(alt, "");
  EXPECT_EQ(categ, 0);
  EXPECT_EQ(GetModiDish(601), 201);
  EXPECT_EQ(GetModiDish(1), 0);
}

// Unlike GetMenuItemInfo, an index past the end (1 when there is one course) or a negative index
// returns false and leaves the outs as they were. A found course writes all three outs, so delay
// drops to false.
TEST_F(Getters, CourseInfoPastTheEndLeavesOutsUntouched) {
  std::string code = "keep";
  bool draft = false, delay = true;
  EXPECT_EQ(GetCourceNumber(), 1);
  EXPECT_FALSE(GetCourceInfo(1, code, draft, delay));
  EXPECT_FALSE(GetCourceInfo(-1, code, draft, delay));
  EXPECT_EQ(code, "keep");
  EXPECT_TRUE(delay);
  EXPECT_TRUE(GetCourceInfo(0, code, draft, delay));
  EXPECT_EQ(code, "K1");
  EXPECT_TRUE(draft);
  EXPECT_FALSE(delay);
  code = "keep";
  EXPECT_FALSE(GetCourceInfoByIdent(8, code, draft, delay));
  EXPECT_EQ(code, "keep");
  EXPECT_TRUE(GetCourceInfoByIdent(9, code, draft, delay));
  EXPECT_EQ(code, "K1");
}

// A miss still clears the out name, so "x" becomes "".
TEST_F(Getters, InactiveDishName) {
  std::string name = "x";
  EXPECT_TRUE(GetInactiveMenuItem(999, name));
  EXPECT_EQ(name, "Old pie");
  EXPECT_FALSE(GetInactiveMenuItem(201, name));
  EXPECT_EQ(name, "");
}

// The scheme is found through the dish's ModScheme, or, for a modifier, through the dish it names.
// Only slots below DetailNumber are searched.
TEST_F(Getters, DefaultModifierTestFollowsTheDishScheme) {
  EXPECT_TRUE(TestModySchemeDefMod(201, 302));   // the soup's scheme leaves defaults out of the kitchen
  EXPECT_FALSE(TestModySchemeDefMod(201, 303));  // a slot beyond DetailNumber does not count
  EXPECT_FALSE(TestModySchemeDefMod(101, 302));  // the tea's scheme keeps them
  EXPECT_TRUE(TestModySchemeDefMod(601, 302));   // a modifier standing for the soup answers for the soup
  EXPECT_FALSE(TestModySchemeDefMod(12345, 302));
}

// With no hook, SetDiscount returns -1. With a hook, it returns the hook's result, and the getter
// called inside the hook returns instead of waiting.
TEST_F(Getters, DiscountRunsUnderTheLockOrAppliesNothing) {
  EXPECT_EQ(SetDiscount("1", "", "2"), -1);
  bool heldLock = false;
  SetSetDiscountHook([&](const std::string& card, const std::string&, const std::string&) {
    // Re-entrant: a getter inside the discount step must not block.
    heldLock = GetCourceNumber() == 1;
    return card == "42" ? 0 : 1;
  });
  EXPECT_EQ(SetDiscount("42", "", "1"), 0);
  EXPECT_TRUE(heldLock);
  EXPECT_EQ(SetDiscount("43", "", "1"), 1);
}

}  // namespace
