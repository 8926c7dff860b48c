// The kitchen display document of a bill and its hand-over to the kitchen display library.
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>

#include "server/foundation/Log.h"
#include "server/foundation/Settings.h"
#include "server/foundation/VQ7Envelope.h"
#include "server/orders/BillExport.h"
#include "server/refdata/HallPlans.h"
#include "server/refdata/VQ7info.h"

namespace {

// The display unit number every order of the document carries.
constexpr const char* kUnitNum = "61";

// What a DISH element shows of a line. A kind without a name (a combo's title with btShowComboTitle above 2) is
// written without DishFlag and QNT.
struct TDishKind {
  const char* flag = nullptr;
  int32_t qnt = 0;
};

struct TDishNames {
  std::string code;
  std::string name;
  std::string altName;
  std::string printGroup;
};

// The table the kitchen shows an order for: its code, which the display units read as the table's number. The
// bill names its order as the handheld does, after the table's name or by its code; a further order of a table
// ("5.1") goes to that table. A name that is no table of the hall plans goes as it stands.
std::string KitchenTable(const std::string& orderName) {
  const std::string code = HallTableNames().TableOf(orderName);
  return code.empty() ? orderName : code;
}

void AddElement(std::string& text, const char* name, const std::string& value) {
  text += '<';
  text += name;
  text += '>';
  text += value;
  text += "</";
  text += name;
  text += '>';
}

// One check's document. The combo state runs over the lines in order: a combo line opens a combo and gives its
// portions to the lines inside it; a dish or divider closes it.
class TKitchenDocument {
 public:
  TKitchenDocument(const TNCheck& check, uint8_t showComboTitle) : m_check(check), m_title(showComboTitle) {}

  std::string Text(int32_t VDUID, const std::string& waiter) {
    m_text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SENDING_ORDERS><ORDER>";
    AddElement(m_text, "VDUID", std::to_string(VDUID));
    const std::string table = XmlEscape(KitchenTable(m_check.FTableNum));
    AddElement(m_text, "StartSession", table);
    AddElement(m_text, "ExtraOrderID", table);
    AddElement(m_text, "UnitNum", kUnitNum);
    AddElement(m_text, "Waiter", XmlEscape(waiter));
    m_text += "<DISHES>";
    for (int i = 0; i < m_check.FCheckLines.Count(); ++i) {
      const TNCheckLine& line = Line(i);
      if (line.Flag == DishType::Modificator && LeftOutAsDefault(i)) continue;
      AddLine(line);
    }
    m_text += "</DISHES></ORDER></SENDING_ORDERS>";
    return std::move(m_text);
  }

 private:
  const TNCheckLine& Line(int i) const { return *m_check.FCheckLines.GetItem(i); }

  // A default modifier of the dish it belongs to, which the dish's scheme keeps from the kitchen. The dish is the
  // nearest earlier line that is not a modifier; behind a combo it is the line the modifier names as its parent.
  bool LeftOutAsDefault(int i) const {
    if (i == 0) return false;
    const TNCheckLine& modifier = Line(i);
    int anchor = i - 1;
    while (anchor > 0 && Line(anchor).Flag == DishType::Modificator) --anchor;
    const TNCheckLine& owner = Line(anchor);
    if (owner.Flag == DishType::Bludo) return TestModySchemeDefMod(owner.Shifr, modifier.Shifr);
    if (owner.Flag != DishType::Combo || modifier.ParShifr == 0) return false;
    int parent = i - 1;
    while (parent > 0 && Line(parent).Shifr != modifier.ParShifr) --parent;
    return TestModySchemeDefMod(Line(parent).Shifr, modifier.Shifr);
  }

  void AddLine(const TNCheckLine& line) {
    const int32_t q = line.iQnt / 1000;
    switch (line.Flag) {
      case DishType::Bludo:
        m_comboOpen = false;
        m_comboQnt = 0;
        AddDish(line, {"cltDishLine", q}, MenuItemNames(line.Shifr));
        return;
      case DishType::Divider:
        m_comboOpen = false;
        m_comboQnt = 0;
        AddDish(line, {"cltDishLine", 1}, CourseNames(line.Shifr));
        return;
      case DishType::Combo:
        m_comboOpen = true;
        m_comboQnt = q;
        if (m_title == 2) return;
        AddDish(line, {m_title == 0 ? "cltComboComp" : m_title == 1 ? "cltCombo" : nullptr, q},
                MenuItemNames(line.Shifr));
        return;
      case DishType::ComboMeal:
        AddDish(line, {m_title == 0 ? "cltComboComp" : "cltDishLine", m_comboQnt}, MenuItemNames(line.Shifr));
        return;
      case DishType::Modificator:
        break;
    }
    if (!m_comboOpen) {
      AddDish(line, {"cltModi", 1}, ModifierNames(line.Shifr));
    } else if (line.ParShifr != 0) {
      AddDish(line, {"cltModi", m_title == 0 ? m_comboQnt : 1}, ModifierNames(line.Shifr));
    } else {
      // A modifier without a parent inside a combo stands for one of the combo's dishes, which the kitchen cooks:
      // the dish is named, as the POS server is given it.
      AddDish(line, {m_title == 0 ? "cltModi" : m_title == 1 ? "cltComboComp" : "cltDishLine", m_comboQnt},
              MenuItemNames(ComponentDish(line.Shifr)));
    }
  }

  // The menu item's names and kitchen category, which becomes the print group of the modifiers after it.
  TDishNames MenuItemNames(int32_t ident) {
    TDishNames names;
    int32_t category = 0;
    if (!GetMenuItemInfo(ident, names.code, names.name, names.altName, category)) return {};
    m_printGroup = category;
    names.printGroup = std::to_string(category);
    return names;
  }

  // The dish a combo component stands for: the modifier's dish, or the line's own item when it names a dish.
  static int32_t ComponentDish(int32_t ident) {
    const int32_t dish = GetModiDish(ident);
    return dish > 0 ? dish : ident;
  }

  // A course divider shows its course, so that the cook sees where a course begins.
  TDishNames CourseNames(int32_t ident) const {
    TDishNames names;
    if (!GetCourceNameByIdent(ident, names.code, names.name)) return {};
    names.printGroup = std::to_string(m_printGroup);
    return names;
  }

  TDishNames ModifierNames(int32_t ident) const {
    TDishNames names;
    int32_t category = 0;
    if (!GetModiItemInfo(ident, names.code, names.name, names.altName, category)) return {};
    names.printGroup = std::to_string(m_printGroup);
    return names;
  }

  void AddDish(const TNCheckLine& line, const TDishKind& kind, const TDishNames& names) {
    m_text += "<DISH>";
    if (kind.flag != nullptr) {
      AddElement(m_text, "DishFlag", kind.flag);
      AddElement(m_text, "QNT", std::to_string(kind.qnt));
    }
    AddElement(m_text, "DishSifr", std::to_string(line.Shifr));
    AddElement(m_text, "DishCode", XmlEscape(names.code));
    AddElement(m_text, "DishName", XmlEscape(names.name));
    AddElement(m_text, "AltDishName", XmlEscape(names.altName));
    AddElement(m_text, "PrintGroup", names.printGroup);
    m_text += "</DISH>";
  }

  const TNCheck& m_check;
  const uint8_t m_title;
  std::string m_text;
  bool m_comboOpen = false;
  int32_t m_comboQnt = 0;
  int32_t m_printGroup = 0;
};

// The kitchen display library keeps one socket, buffer and counter per process and has no locks of its own.
std::mutex g_sendOrderLock;

}  // namespace

std::string KitchenDocumentText(const TNCheck& check, int32_t VDUID, const std::string& waiter,
                                uint8_t showComboTitle) {
  return TKitchenDocument(check, showComboTitle).Text(VDUID, waiter);
}

bool SendKitchenDocument(const std::string& document, const std::string& tableCode) {
  const TSendOrder send = g_VDU.SendOrder;
  if (g_VDU.VDUID <= 0 || send == nullptr) return false;
  bool sent = false;
  try {
    std::lock_guard<std::mutex> lock(g_sendOrderLock);
    sent = send(document.data(), static_cast<int32_t>(document.size()));
  } catch (const std::exception& e) {
    SaveMessage(std::string("Error: Call Lumora.dll SendOrder: ") + e.what());
    return false;
  } catch (...) {
    SaveMessage("Error: Call Lumora.dll SendOrder: unknown exception");
    return false;
  }
  if (!sent)
    SaveMessage("Error: Call Lumora.dll SendOrder: the kitchen displays did not get the order of table " + tableCode +
                " (the library's log says why)");
  return sent;
}
