// The order dialog's grid of menu buttons: laid out from the settings, filled from the menu model and the current
// order, with a stack of navigation levels (a folder's entries, a group's modifiers, a scheme's groups) and paging.
#pragma once

#include <cstdint>
#include <vector>

#include "client/controls/MenuButtonPanel.h"
#include "client/controls/MenuGrid.h"
#include "client/controls/SessionData.h"

struct CModifierScheme;

// What a level shows.
enum MenuLevelKind : int32_t {
  kLevelFolder = 1,          // a menu folder's folders and dishes (0 is the menu's root)
  kLevelGroup = 2,           // a group of a dish's scheme: its modifiers, chosen under the dish line
  kLevelOwner = 4,           // the owner's own use: never filled, never paged
  kLevelSchemeGroups = 5,    // a dish's scheme (or the dish): its groups with limits and chosen counts
  kLevelSubGroup = 6,        // a group of a modifier's own scheme: sub-modifiers, chosen under the modifier line
  kLevelModifierGroups = 7,  // a modifier's own scheme: its groups, counted after the current line
};

struct CMenuLevel {
  int32_t kind = 0;
  int32_t id = 0;
  int32_t parentId = 0;  // the owner's: the identifier of the level below
  int32_t flag = 0;      // the owner's

  bool operator==(const CMenuLevel&) const = default;
};

// Paging directions of ScrollPage.
constexpr int kScrollBack = 2;
constexpr int kScrollForward = 3;

class COrderMenuPanel : public CMenuButtonPanel {
 public:
  // Lays out the grid for the screen and settings of the layout in use; removes every cell first.
  void Layout(int baseCommandId, int tableIndex);
  // Builds the level's cells from its first row. 0 (every cell cleared and hidden) when a folder or group has no
  // entries, or for a kind that is not filled.
  int Fill(int id, int kind);
  // The level's cells from row firstRow on; 0 when there is nothing to show (the cells stay as they were).
  int FillPage(int id, int kind, int firstRow);
  // Pages the top level back (2) or forward (3); 0 when the level cannot be paged at all.
  int ScrollPage(int direction);
  // Rebuilds the shown level after the order changed (the owner calls it twice after a new layout).
  void Refresh();
  void ShowCurrentLevel();
  // Pushes the level unless the top level is the same; popping is the owner's.
  void PushLevel(int kind, int id, int parentId, int flag);
  int TopLevelKind() const { return levels.empty() ? 0 : levels.back().kind; }
  int TopLevelId() const { return levels.empty() ? 0 : levels.back().id; }
  // The base command identifier plus the index of the cell hit, or 0.
  int HitTestCommand(int x, int y) const;

  // The order at the table index of the session's working tables, or null.
  CTableOrder* Order() const { return SessionOrder(tableIndex); }

  std::vector<CMenuLevel> levels;
  int columns = 0;
  int rows = 0;
  uint8_t fullHeight = 0;  // set by the owner: the grid starts at the order list's top
  int tableIndex = 0;
  int baseCommandId = 0;
  int lastFirstRow = 0;
  int firstRow = 0;
  gui::RECT panelRect;
  int fillState = 0;  // 1 after a fill, 2 after a refresh that did not refill, 3 after a page fill
  int lastFillId = 0;
  int lastFillKind = 0;
  uint8_t canPageBack = 0;
  uint8_t canPageForward = 0;
  uint8_t canGoBack = 0;

 private:
  struct CEntry {
    void* item = nullptr;
    int32_t cellKind = 0;
    uint8_t minimum = 0;
    uint8_t maximum = 0;
    uint8_t chosen = 0;
  };
  enum class Entries { kNone, kEmpty, kListed };

  // The level's entries that take cells, in order; kNone for a kind that is not filled or a missing list.
  Entries CollectEntries(int id, int kind, std::vector<CEntry>& out) const;
  void CollectSchemeGroups(int id, int kind, std::vector<CEntry>& out) const;
  const CModifierScheme* SchemeOf(int id) const;
  void ClearCells();
  void PlaceEntries(const std::vector<CEntry>& entries, std::size_t from);
  void ShowFilledCells();
};

// 1 when one of the scheme's groups has a minimum other than 0; 0 otherwise and for a missing scheme.
int SchemeHasMandatoryGroup(const CModifierScheme* scheme);
