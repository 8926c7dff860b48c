// The order dialog's line commands (quantity, plus and minus one, deletion) and the end of a visit: saving for the
// next synchronisation, the bill request, payment, the change calculator and the whole-bill print.
#include <algorithm>
#include <climits>
#include <string>

#include "client/core/ClientSettings.h"
#include "client/core/MenuModel.h"
#include "client/core/Printing.h"
#include "client/core/Quantity.h"
#include "client/core/Registration.h"
#include "client/core/Strings.h"
#include "client/core/TableList.h"
#include "client/core/TextUtil.h"
#include "client/core/WaiterSession.h"
#include "client/screens/NumPadDlg.h"
#include "client/screens/OrderDlg.h"
#include "client/screens/ScreenShell.h"
#include "common/TableName.h"
#include "platform/os/WideFormat.h"

using namespace gui;

namespace {

// Quantities are thousandths and sums hundredths in 32 bits: what the pad may set stays inside them.
constexpr int64_t kMaxQuantityUnits = INT_MAX / 1000;
constexpr int64_t kMaxSumUnits = INT_MAX / 100;

// A number typed on the pad: whole units and up to three decimals of the first `limit` characters.
struct TypedNumber {
  bool valid = false;     // digits were found
  bool tooLarge = false;  // the whole part exceeds what the order can hold
  bool finer = false;     // a decimal other than 0 after the third
  int64_t units = 0;
  int fraction = 0;       // the decimals read, as written
  int fractionDigits = 0;
};

TypedNumber ReadTypedNumber(std::u16string_view text, std::size_t limit, int64_t maxUnits) {
  TypedNumber n;
  text = text.substr(0, std::min(limit, text.size()));
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    n.valid = true;
    n.units = n.units * 10 + (text[i] - u'0');
    if (n.units > maxUnits) {
      n.tooLarge = true;
      return n;
    }
  }
  if (i < text.size() && text[i] == u'.') {
    for (++i; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
      n.valid = true;
      if (n.fractionDigits < 3) {
        n.fraction = n.fraction * 10 + (text[i] - u'0');
        ++n.fractionDigits;
      } else if (text[i] != u'0') {
        n.finer = true;
      }
    }
  }
  return n;
}

// Hundredths of a typed sum: one decimal counts tenths, further decimals after the second are ignored.
int64_t Hundredths(const TypedNumber& n) {
  int cents = n.fraction;
  if (n.fractionDigits == 1) cents *= 10;
  if (n.fractionDigits == 3) cents /= 10;
  return n.units * 100 + cents;
}

// Thousandths of a typed quantity.
int64_t Thousandths(const TypedNumber& n) {
  int part = n.fraction;
  for (int d = n.fractionDigits; d < 3; ++d) part *= 10;
  return n.units * 1000 + part;
}

const COrderItem& LineAt(const CTableOrder& order, int index) { return order.lines[std::size_t(index)]; }

bool AnyAddedThisVisit(const CTableOrder& order) {
  return std::any_of(order.lines.begin(), order.lines.end(), [](const COrderItem& l) { return l.addedThisVisit; });
}

// Removes lines [first, end) and keeps the order's first unsent line on the same line.
void EraseLines(CTableOrder& order, int first, int end) {
  const int removedBefore = std::max(0, std::min(end, order.firstUnsent) - first);
  order.lines.erase(order.lines.begin() + first, order.lines.begin() + end);
  order.firstUnsent -= removedBefore;
  order.RecalcSums();
}

void RemoveAddedLines(CTableOrder& order) {
  for (int i = order.LineCount() - 1; i >= 0; --i)
    if (LineAt(order, i).addedThisVisit) EraseLines(order, i, i + 1);
  order.SetCurrentItem(-1);
}

}  // namespace

// ---- quantities ----

void COrderDlg::SetQuantity() {
  CTableOrder* order = Order();
  if (!order || order->preCheck || order->currentLine < 0 || order->currentLine >= order->LineCount()) return;
  COrderItem& line = order->lines[std::size_t(order->currentLine)];
  if (line.kind != kItemDish) return;
  CNumPadDlg pad;
  pad.Run(GetString(7), 19);
  BackToFront();
  const std::u16string text = pad.Result();
  if (text.empty()) return;
  const TypedNumber n = ReadTypedNumber(text, 11, kMaxQuantityUnits);
  if (n.tooLarge) {
    MessageText(std::u16string(GetString(kTextNumberTooLarge)), 86);
    return;
  }
  const int64_t q = Thousandths(n);
  if (q <= 0) return;
  // The quantity is judged by the decimals its dish is sold in, the ones the order list and the bill show it with:
  // what they cannot show is refused, so that they, the sum and the POS server hold the same quantity.
  const int decimals = QuantityDecimals(Menu(), line);
  const int32_t step = QuantityStep(decimals);
  if (n.finer || q % step != 0) {
    const std::u16string stepText = Utf8ToWide(QuantityNumber(step, decimals));
    MessageText(os::WFormat(std::u16string(GetString(kTextQuantityStep)), std::u16string(WideView(line.name)),
                            stepText),
                86);
    return;
  }
  if (!g_Settings.CAN.DDQ && q < line.quantity) return;
  line.quantity = int32_t(q);
  line.sum = line.quantity * 0.001 * line.price * 0.01;
  order->RecalcSums();
  RebindList();
}

void COrderDlg::StepQuantity(int delta) {
  CTableOrder* order = Order();
  if (!order || order->preCheck || order->currentLine < 0 || order->currentLine >= order->LineCount()) return;
  const int current = order->currentLine;
  COrderItem& line = order->lines[std::size_t(current)];
  if (line.kind != kItemDish || line.sent) return;
  const int64_t quantity = int64_t(line.quantity) + delta;
  if (quantity < 100) return;
  if (quantity > int64_t(kMaxQuantityUnits) * 1000) {
    MessageText(std::u16string(GetString(kTextNumberTooLarge)), 86);
    return;
  }
  line.quantity = int32_t(quantity);
  if (line.combo)
    for (int i = current + 1; i < order->LineCount() && LineAt(*order, i).owner == line.menuId; ++i)
      order->lines[std::size_t(i)].quantity = line.quantity;
  order->RecalcSums();
  RebindList();
}

// ---- deletion ----

void COrderDlg::DeleteLine() {
  CTableOrder* order = Order();
  CMenuModel* menu = Menu();
  if (!order || !menu || order->LineCount() == 0) return;
  const int current = order->currentLine;
  if (current < 0 || current >= order->LineCount()) return;
  const COrderItem line = LineAt(*order, current);
  if (line.sent) return;
  if (!g_Settings.CAN.DDQ && (line.kind == kItemDish || line.kind == kItemServerCombo)) return;

  // Makes the dish at or above `from` current (none when it is sent or missing); answers its index or -1.
  auto dishAbove = [order](int from) {
    int i = std::min(from, order->LineCount() - 1);
    while (i >= 0 && LineAt(*order, i).kind == kItemModifier) --i;
    if (i < 0 || LineAt(*order, i).sent) {
      order->SetCurrentItem(-1);
      return -1;
    }
    order->SetCurrentItem(i);
    return i;
  };
  auto comboScheme = [menu, order](int dish) -> int {
    if (dish < 0) return 0;
    const COrderItem& d = LineAt(*order, dish);
    const CMenuItem* item = menu->FindItem(d.menuId);
    return item && item->scheme >= 1 && d.serverModCount == 0 && (d.combo || item->type == 'L') ? item->scheme : 0;
  };
  auto openScheme = [this](const int* kinds, int scheme) {
    PopWhileKindIn(kinds);
    ShowLevel(kLevelSchemeGroups, scheme, m_Panel.TopLevelId());
  };

  if (line.kind == kItemSeparator) {
    EraseLines(*order, current, current + 1);
    int index = order->firstUnsent < current ? current - 1 : current;
    if (index < 0 || index >= order->LineCount()) {
      order->SetCurrentItem(-1);
    } else if (const int dish = dishAbove(index); int scheme = comboScheme(dish)) {
      static constexpr int kinds[] = {kLevelGroup, kLevelSchemeGroups, kLevelSubGroup, kLevelModifierGroups, 0};
      openScheme(kinds, scheme);
    }
  } else if (line.kind == kItemModifier && line.owner != 0) {
    EraseLines(*order, current, current + 1);
    int index = current;
    if (index >= order->LineCount() || LineAt(*order, index).owner == 0) index = std::min(current - 1, order->LineCount() - 1);
    order->SetCurrentItem(index);
    int owner = index;
    while (owner >= 0 && !(LineAt(*order, owner).kind == kItemModifier && LineAt(*order, owner).owner == 0)) --owner;
    const CModifier* modifier = owner >= 0 ? menu->FindModifier(LineAt(*order, owner).menuId) : nullptr;
    const CModifierScheme* scheme = modifier && modifier->scheme ? menu->FindScheme(modifier->scheme) : nullptr;
    if (scheme && !order->CheckSchemeGroups(*menu, owner, scheme)) {
      static constexpr int kinds[] = {kLevelSubGroup, kLevelModifierGroups, 0};
      PopWhileKindIn(kinds);
      if (SchemeHasMandatoryGroup(scheme)) ShowLevel(kLevelModifierGroups, scheme->ident, m_Panel.TopLevelId());
    } else {
      m_Panel.ShowCurrentLevel();
      RedrawPanel();
    }
  } else if (line.kind == kItemModifier) {
    int end = current + 1;
    while (end < order->LineCount() && LineAt(*order, end).kind == kItemModifier && LineAt(*order, end).owner == line.menuId)
      ++end;
    EraseLines(*order, current, end);
    const int dish = dishAbove(current - 1);
    const CMenuItem* item = dish >= 0 ? menu->FindItem(LineAt(*order, dish).menuId) : nullptr;
    if (const int scheme = comboScheme(dish)) {
      static constexpr int kinds[] = {kLevelSchemeGroups, kLevelGroup, kLevelModifierGroups, kLevelSubGroup, 0};
      openScheme(kinds, scheme);
    } else {
      static constexpr int comboKinds[] = {kLevelGroup, kLevelModifierGroups, kLevelSubGroup, 0};
      static constexpr int dishKinds[] = {kLevelGroup, kLevelSchemeGroups, kLevelSubGroup, kLevelModifierGroups, 0};
      if (PopWhileKindIn(item && item->combo ? comboKinds : dishKinds)) {
        m_Panel.ShowCurrentLevel();
        RedrawPanel();
      }
    }
  } else {
    int end = current + 1;
    while (end < order->LineCount()) {
      const COrderItem& next = LineAt(*order, end);
      if (next.kind == kItemSeparator || ((next.kind == kItemDish || next.kind == kItemServerCombo) && next.owner == 0))
        break;
      ++end;
    }
    EraseLines(*order, current, end);
    if (!m_Panel.levels.empty()) m_Panel.levels.back().flag = 0;
    int index = std::min(current, order->LineCount() - 1);
    if (index < 0 || LineAt(*order, index).sent) {
      order->SetCurrentItem(-1);
    } else {
      while (index > 0 && LineAt(*order, index).owner != 0 && !LineAt(*order, index).sent) --index;
      order->SetCurrentItem(LineAt(*order, index).sent ? -1 : index);
    }
    static constexpr int kinds[] = {kLevelSubGroup, kLevelModifierGroups, kLevelGroup, kLevelSchemeGroups, 0};
    PopWhileKindIn(kinds);
    m_Panel.ShowCurrentLevel();
    RedrawPanel();
  }
  RebindList();
}

// ---- the end of a visit ----

bool COrderDlg::Save() {
  m_ExitChoice = ORDER_EXIT_OTHER;
  CTableOrder* order = Order();
  if (!CheckComponents() || !order) return false;
  order->RemoveEmptySeparators();
  const bool added = AnyAddedThisVisit(*order);
  if (g_Settings.CHPACK.Pack == 1 || (g_Settings.CHPACK.Pack == 2 && added && Message(64, 46, MB_YESNO) == IDYES))
    order->MergeEqualLines();
  while (order->LineCount() > 0 && order->lines.back().kind == kItemSeparator)
    EraseLines(*order, order->LineCount() - 1, order->LineCount());
  if (order->Name().empty() && tablename::Fits(newTableName)) {
    order->SetName(newTableName);
    order->guests = 0;
    for (char16_t c : guestText) {
      if (c < u'0' || c > u'9' || order->guests > 100000) break;
      order->guests = order->guests * 10 + (c - u'0');
    }
  }
  CWaiterSession& session = *g_pSession;
  session.m_StatusText = std::u16string(order->Name().substr(0, 10));
  if (order->LineCount() == 0 || order->LineCount() > order->storedLines) order->state = 1;
  // The first unsent line: the first line this visit added, wherever the waiter put it.
  int first = std::min(m_LinesAtOpening, order->LineCount());
  for (int i = 0; i < order->LineCount(); ++i)
    if (LineAt(*order, i).addedThisVisit) {
      first = std::min(first, i);
      break;
    }
  order->firstUnsent = first;
  if (g_Settings.CAN.QOS && added && Message(45, 46, MB_YESNO) != IDYES) {
    RemoveAddedLines(*order);
    session.m_StatusText.clear();
    m_ExitChoice = ORDER_EXIT_NOTHING;
    return true;
  }
  session.SaveTablesFile();
  const bool exceeded = order->stampValid && order->IsServiceTimeExceeded();
  if (!order->stampValid || exceeded) {
    order->stampValid = 0;
    if (!exceeded) return false;
    // What this visit entered is lost; the other tables and the lines the order had keep as they are.
    RemoveAddedLines(*order);
    session.SaveTablesFile();
    m_ExitChoice = ORDER_EXIT_NOTHING;
    Message(42, 86);
    return true;
  }
  order->stampValid = 0;
  if (!order->preCheck) {
    session.m_TableNotice = std::u16string(order->Name());
    if (g_pPrintQueue && g_Settings.CAN.CLC != 3 && added) PrintBill(g_pPrintQueue, *order, session);
    m_ExitChoice = ORDER_EXIT_SYNC;
  } else {
    session.m_StatusText.clear();
    order->changedSinceSync = 0;
    m_ExitChoice = ORDER_EXIT_NOTHING;
  }
  return true;
}

bool COrderDlg::AskPrintBill() {
  if (!IsEditable(true)) return false;
  CTableOrder* order = Order();
  if (!order || order->LineCount() == 0 || order->preCheck) return false;
  if (Message(62, 46, MB_YESNO) != IDYES) return false;
  order->billRequested = 1;
  return Save();
}

void COrderDlg::Pay() {
  CTableOrder* order = Order();
  if (!order) return;
  if (!g_bPaymentAllowed.load()) {
    Message(143, 87);
    return;
  }
  if (order->HasUnsentLines()) {
    Message(99, 87);
    return;
  }
  const int64_t due = order->dueSum < 1 ? 0 : order->dueSum;
  const std::u16string dueText = os::WFormat(u"%.2f", double(due) / 100.0);
  const std::u16string toPay = os::WFormat(std::u16string(GetString(109)), dueText);
  CNumPadDlg pad;
  pad.Run(GetString(108), 19, toPay);
  BackToFront();
  const std::u16string text = pad.Result();
  if (text.empty()) return;
  const TypedNumber n = ReadTypedNumber(text, 20, kMaxSumUnits);
  if (n.tooLarge || Hundredths(n) > INT_MAX) {
    MessageText(std::u16string(GetString(kTextNumberTooLarge)), 86);
    return;
  }
  const int64_t paid = Hundredths(n);
  if (due >= 1 && paid < due) {
    Message(100, 87);
    return;
  }
  std::string error;
  EPayment outcome = EPayment::NoOrder;
  if (!g_pSession->PayOrder(*order, int32_t(paid), error, &outcome)) {
    // A refusal may stand for an order the POS server has closed: paid by a payment whose answer the handheld
    // never heard, or at the cash desk. One the server no longer lists leaves the waiter's tables with this box,
    // rather than at a later synchronisation that would take it for lost work.
    const bool closed =
        outcome == EPayment::Refused && g_pSession->IsOrderListed(order->visitId, order->orderId) == 0;
    std::u16string reason = Utf8ToWide(error);
    if (reason.size() > 255) reason.resize(255);
    MessageText(reason, 86);
    if (!closed) return;
    order->Reset();
    m_ExitChoice = ORDER_EXIT_OTHER;
    EndDialog(IDOK);
    return;
  }
  const std::u16string change = os::WFormat(u"%.2f", double(paid - due) / 100.0);
  MessageText(os::WFormat(std::u16string(GetString(67)), change), 87);
  order->Reset();
  m_ExitChoice = ORDER_EXIT_OTHER;
  EndDialog(IDOK);
}

void COrderDlg::PrintFromStart() {
  CTableOrder* order = Order();
  if (!order || !g_pPrintQueue) return;
  const int32_t firstUnsent = order->firstUnsent;
  order->firstUnsent = 0;
  PrintBill(g_pPrintQueue, *order, *g_pSession);
  order->firstUnsent = firstUnsent;
}

void COrderDlg::PrintWholeBill() {
  m_ExitChoice = ORDER_EXIT_OTHER;
  CTableOrder* order = Order();
  if (!CheckComponents() || !order) return;
  if (order->stampValid && !order->IsServiceTimeExceeded() && !order->preCheck && g_pPrintQueue &&
      !order->HasUnsentLines())
    PrintFromStart();
}

void COrderDlg::ChangeCalculator() {
  const CTableOrder* order = Order();
  if (!order || order->LineCount() == 0) return;
  CNumPadDlg pad;
  const std::u16string total = os::WFormat(u"%10.2f", order->total);
  pad.RunChangeCalculator(GetString(108), total, order->total, GetString(14));
  BackToFront();
}
