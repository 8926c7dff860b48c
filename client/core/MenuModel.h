// The handheld's menu in memory: the dishes and folders of MENU7.TXT, the modifiers and groups of MODI7.TXT and the
// modifier schemes of MODSC7.TXT, with the lookups the order dialog and the menu panel make, the availability that
// the price lists set and the checks of a scheme's limits.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// (identifier, price in hundredths) pairs, as the price requests deliver them.
using PriceList = std::vector<std::pair<int32_t, int32_t>>;

// Colours are 32-bit with red in the lowest byte.
constexpr uint32_t kMenuWhite = 0x00FFFFFF;
constexpr uint32_t kMenuBlack = 0x00000000;

// A dish or a folder.
struct CMenuItem {
  int32_t price = 0;      // hundredths
  int32_t ident = 0;      // 0 marks an empty slot
  int32_t parent = 0;     // folder identifier, 0 at the top level
  int32_t scheme = 0;     // modifier scheme, 0 none
  int32_t digits = 0;     // decimals of the quantity (0 to 3)
  uint8_t combo = 0;
  char16_t name[80] = {};
  char16_t code[12] = {};
  uint8_t type = 0;       // 'T' folder, 'F' dish, 'L' dish whose scheme has a group with a minimum
  uint8_t unavailable = 0;
  int32_t picture = 0;
  uint32_t bkColor = kMenuWhite;
  uint32_t fgColor = kMenuBlack;

  bool IsFolder() const { return type == 'T'; }
};

struct CModifier {
  int32_t price = 0;      // hundredths
  int32_t ident = 0;
  int32_t group = 0;      // the group it belongs to; 0 for a group entry itself
  int32_t groupFlag = 0;  // non-zero for a group entry
  char16_t name[80] = {};
  uint32_t bkColor = kMenuWhite;
  uint32_t fgColor = kMenuBlack;
  uint8_t unavailable = 0;
  int32_t scheme = 0;     // own scheme: choosing the modifier opens a further choice; 0 none
  int32_t dish = 0;       // linked dish, 0 none
  uint8_t varName = 0;    // the modifier takes a free-text name
  int32_t maxUse = 0;     // times it may be chosen under one line, 0 no limit
};

// One group of a scheme; the maximum comes before the minimum. A group whose minimum is not 0 is mandatory.
struct CSchemeGroup {
  int32_t group = 0;
  uint8_t maxCount = 0;  // 0 no maximum
  uint8_t minCount = 0;  // 0 none
  int32_t defaultModifier = 0;
  uint8_t replaceDefault = 0;
};

struct CModifierScheme {
  static constexpr int kMaxGroups = 20;

  int32_t ident = 0;
  uint8_t autoOpen = 0;
  int32_t count = 0;  // group entries in use (0 to 20)
  CSchemeGroup groups[kMaxGroups] = {};

  // The first entry of that group, or null.
  const CSchemeGroup* FindGroupEntry(int32_t group) const;
  // Index of the first entry of that group, or -1.
  int IndexOfGroup(int32_t group) const;
};

class CMenuModel {
 public:
  using ItemList = std::vector<CMenuItem*>;
  using ModifierList = std::vector<CModifier*>;

  CMenuModel() = default;
  ~CMenuModel() = default;
  CMenuModel(const CMenuModel&) = delete;
  CMenuModel& operator=(const CMenuModel&) = delete;

  // Reads \TEMP\MENU7.TXT, MODI7.TXT and MODSC7.TXT: 1 on success, 0 on failure (the model is then empty; a
  // corrupted file is reported on the status line and, when it could not be stored, deleted).
  int LoadFiles();
  // The same from the files in `folder` (a path on this machine ending in '/').
  int LoadFilesFrom(const std::string& folder);
  void Clear();

  CMenuItem* FindItem(int32_t ident) const;
  CModifier* FindModifier(int32_t ident) const;
  const ModifierList* FindModifierGroup(int32_t group) const;
  // The first dish with the code; a folder only when no dish has it.
  CMenuItem* FindItemByCode(std::u16string_view code) const;
  const CModifierScheme* FindScheme(int32_t ident) const;

  // The folder's children in file order, or null; `count` gets the number of available ones (0 when null).
  const ItemList* GetGroupChildren(int32_t folder, int& count) const;
  // 1 when the dish's scheme allows `count` modifiers of the group.
  int IsModifierCountAllowed(int32_t dish, int32_t group, int count) const;
  // 1 when the folder holds an available entry; marks the sub-folders met on the way.
  int FolderHasAvailableEntry(int32_t folder);
  int SchemeRequiresChoice(int32_t scheme) const;
  int SchemeAllowsWithoutChoice(int32_t scheme) const;
  // Prices and availability from the two price lists.
  void ApplyPrices(const PriceList& dishes, const PriceList& modifiers);

  const std::vector<CMenuItem>& Items() const { return m_items; }
  const std::vector<CModifier>& Modifiers() const { return m_modifiers; }
  const std::vector<CModifierScheme>& Schemes() const { return m_schemes; }
  // Dishes and folders present (identifier not 0), modifiers present.
  int ItemCount() const { return static_cast<int>(m_itemMap.size()); }
  int ModifierCount() const { return static_cast<int>(m_modifierMap.size()); }

 private:
  struct LoadFailure {
    int message;  // the text index shown on the status line
  };
  enum class ReadResult { kOk, kCorrupt, kMissing };
  ReadResult ReadMenuFile(const std::string& path);
  ReadResult ReadModiFile(const std::string& path);
  void ReadSchemeFile(const std::string& path);
  void PruneFolders();
  void IndexItems();
  int FolderHasAvailableEntry(int32_t folder, std::vector<int32_t>& path);

  std::vector<CMenuItem> m_items;
  std::unordered_map<int32_t, CMenuItem*> m_itemMap;
  std::unordered_map<int32_t, ItemList> m_children;
  std::unordered_map<std::u16string, CMenuItem*> m_codeMap;
  std::vector<CModifier> m_modifiers;
  std::unordered_map<int32_t, CModifier*> m_modifierMap;
  std::unordered_map<int32_t, ModifierList> m_groups;
  std::vector<CModifierScheme> m_schemes;
  int32_t m_itemEstimate = 0;
  int32_t m_modifierEstimate = 0;
};
