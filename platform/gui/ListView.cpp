// The list view in report view: columns in a header, rows with data and state, single selection, owner-drawn fixed
// rows, custom drawing, scrolling, and the notifications the parent relies on.
#include <algorithm>
#include <optional>

#include "platform/gui/ControlsCore.h"

namespace gui::core {

namespace {

// texts[0] is the item's label and texts[n] the text of column n. The vector may be shorter than
// the column count; a missing entry reads as empty.
struct LvItem {
  std::vector<std::u16string> texts;
  // LVIS bits. Changes made through ApplyState notify the parent; the insert path does not.
  UINT state = 0;
  LPARAM data = 0;
  int image = 0;
};

// Per-window state from StateOf. Any notification or send may destroy the list, so code re-fetches
// it with S(hwnd) after each one and stops on null.
struct ListViewState : ControlState {
  std::vector<LvItem> items;
  HWND header = nullptr;
  HFONT font = nullptr;
  // Index of the first visible row, clamped by Layout and ScrollTo.
  int top = 0;
  // Set by Measure. Zero until then, and RowHeight falls back to the default height.
  int rowHeight = 0;
  int scrollX = 0;
  // CLR_DEFAULT means the system colour is used at paint time.
  COLORREF bk = CLR_DEFAULT;
  COLORREF text = CLR_DEFAULT;
  // While this is CLR_DEFAULT, rows are filled only when selected or when custom draw changes the
  // background.
  COLORREF textBk = CLR_DEFAULT;
  // Selection mark: -1 for none, shifted by inserts and deletes.
  int mark = -1;
  // LVS_EX bits set through LVM_SETEXTENDEDLISTVIEWSTYLE, kept apart from the window's own
  // extended style.
  DWORD exStyle = 0;
  bool focused = false;
  // Set by a press and consumed by the release, which then sends NM_CLICK for clickItem.
  bool clickPending = false;
  int clickItem = -1;
  // Guards Layout against re-entry while it moves the header.
  bool inLayout = false;
};

ListViewState* S(HWND hwnd) { return StateOf<ListViewState>(hwnd); }

bool IsReport(HWND hwnd) { return (StyleOf(hwnd) & LVS_TYPEMASK) == LVS_REPORT; }
bool OwnerDraw(HWND hwnd) { return (StyleOf(hwnd) & LVS_OWNERDRAWFIXED) != 0; }
// Outside report view, or with LVS_NOCOLUMNHEADER, the header still exists but is hidden and
// counts as zero height.
bool HeaderShown(HWND hwnd) { return IsReport(hwnd) && !(StyleOf(hwnd) & LVS_NOCOLUMNHEADER); }

COLORREF BkColour(ListViewState* s) { return s->bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s->bk; }
COLORREF TextColour(ListViewState* s) { return s->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : s->text; }

struct Column {
  std::u16string text;
  int width = 0;
  int fmt = 0;
};

// The header is the only store of columns, so each call asks it afresh. Text longer than 259
// characters is cut. With no header the answer is empty.
std::vector<Column> Columns(ListViewState* s) {
  std::vector<Column> out;
  if (!s->header) return out;
  int n = int(SendMessage(s->header, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char16_t buffer[260];
    HDITEM hi;
    hi.mask = HDI_WIDTH | HDI_FORMAT | HDI_TEXT;
    hi.pszText = buffer;
    hi.cchTextMax = 260;
    buffer[0] = 0;
    SendMessage(s->header, HDM_GETITEM, WPARAM(i), reinterpret_cast<LPARAM>(&hi));
    out.push_back(Column{buffer, hi.cxy, hi.fmt});
  }
  return out;
}

// Each call queries the header again through Columns.
int TotalWidth(ListViewState* s) {
  int total = 0;
  for (const Column& c : Columns(s)) total += c.width;
  return total;
}

int HeaderHeight(HWND hwnd, ListViewState* s) {
  if (!HeaderShown(hwnd) || !s->header) return 0;
  RECT r;
  GetWindowRect(s->header, &r);
  return r.Height();
}

// One pixel more than the font height.
int DefaultRowHeight(ListViewState* s) { return FontHeight(FontOrDefault(s->font)) + 1; }

int RowHeight(ListViewState* s) { return s->rowHeight > 0 ? s->rowHeight : DefaultRowHeight(s); }

// Counts only whole rows. Example: client 100 high, header 20, rows 15: 80/15 gives 5. Never
// negative.
int CountPerPage(HWND hwnd, ListViewState* s) {
  RECT r = ClientOf(hwnd);
  return std::max(0, int(r.Height() - HeaderHeight(hwnd, s)) / std::max(1, RowHeight(s)));
}

// Client coordinates, offset by top and scrollX. The width is the sum of the columns, not the
// client width. Example: header 20, rows 15, top 3: item 5 starts at 20+2*15 = 50. Rows above top
// get rects above the header.
RECT RowRect(HWND hwnd, ListViewState* s, int index) {
  int top = HeaderHeight(hwnd, s) + (index - s->top) * RowHeight(s);
  return RECT{-s->scrollX, top, TotalWidth(s) - s->scrollX, top + RowHeight(s)};
}

// The inverse of RowRect, ignoring x. Example: header 20, rows 15, top 3, y=50 gives 3+30/15 = 5.
// Points in the header or past the last item give -1.
int RowAt(HWND hwnd, ListViewState* s, POINT p) {
  int headerHeight = HeaderHeight(hwnd, s);
  if (p.y < headerHeight) return -1;
  int index = s->top + (p.y - headerHeight) / std::max(1, RowHeight(s));
  return index >= 0 && index < int(s->items.size()) ? index : -1;
}

// An owner-drawn list asks its parent through WM_MEASUREITEM, prefilled with the default height.
// An answer of 0 keeps the default.
void Measure(HWND hwnd) {
  ListViewState* s = S(hwnd);
  if (!s) return;
  int height = DefaultRowHeight(s);
  if (OwnerDraw(hwnd)) {
    MEASUREITEMSTRUCT mis;
    mis.CtlType = ODT_LISTVIEW;
    mis.CtlID = UINT(GetDlgCtrlID(hwnd));
    mis.itemHeight = UINT(height);
    if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    if (mis.itemHeight > 0) height = int(mis.itemHeight);
    s = S(hwnd);
    if (!s) return;
  }
  s->rowHeight = height;
}

// Showing or hiding a scroll bar changes the client size, and with it the page and clamps. So the
// work repeats, up to three rounds, until the client rect comes out unchanged.
void Layout(HWND hwnd) {
  for (int round = 0; round < 3; ++round) {
    ListViewState* s = S(hwnd);
    if (!s || s->inLayout) return;
    s->inLayout = true;
    RECT client = ClientOf(hwnd);
    int total = TotalWidth(s);
    if (s->header) {
      int height = HeaderShown(hwnd) ? HeaderPreferredHeight(s->header) : 0;
      // The header is shifted left by scrollX so its columns line up with the scrolled cells. Its
      // width covers the client plus the scroll, or all the columns, whichever is larger.
      SetWindowPos(s->header, nullptr, -s->scrollX, 0, std::max<int>(client.Width() + s->scrollX, total), height,
                   SWP_NOZORDER | SWP_NOACTIVATE | (HeaderShown(hwnd) ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    }
    int perPage = CountPerPage(hwnd, s);
    int count = int(s->items.size());
    // Keeps the last page full. Example: 10 items, 4 per page: top is at most 6.
    s->top = std::clamp(s->top, 0, std::max(0, count - std::max(perPage, 1)));
    s->scrollX = std::clamp(s->scrollX, 0, std::max(0, total - int(client.Width())));
    bool noScroll = (StyleOf(hwnd) & LVS_NOSCROLL) != 0;
    SCROLLINFO v;
    v.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    v.nMin = 0;
    // LVS_NOSCROLL collapses both ranges to 0..0.
    v.nMax = noScroll ? 0 : count - 1;
    v.nPage = UINT(std::max(perPage, 1));
    v.nPos = s->top;
    SCROLLINFO h;
    h.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    h.nMin = 0;
    // Only report view gets a horizontal range.
    h.nMax = noScroll || !IsReport(hwnd) ? 0 : total - 1;
    h.nPage = UINT(std::max<int>(client.Width(), 1));
    h.nPos = s->scrollX;
    // The guard is dropped before SetScrollInfo, so only the header move and the clamping are
    // covered by it.
    s->inLayout = false;
    SetScrollInfo(hwnd, SB_VERT, &v, 1);
    SetScrollInfo(hwnd, SB_HORZ, &h, 1);
    RECT after = ClientOf(hwnd);
    if (after == client) return;
  }
}

// Spans the full client width rather than only the columns, so fills to the right of the last
// column repaint too.
void InvalidateRow(HWND hwnd, int index) {
  ListViewState* s = S(hwnd);
  if (!s) return;
  RECT r = RowRect(hwnd, s, index);
  RECT client = ClientOf(hwnd);
  r.left = 0;
  r.right = client.right;
  InvalidateRect(hwnd, &r, 1);
}

// Everything below the header.
void InvalidateRows(HWND hwnd) {
  ListViewState* s = S(hwnd);
  if (!s) return;
  RECT client = ClientOf(hwnd);
  client.top = HeaderHeight(hwnd, s);
  InvalidateRect(hwnd, &client, 1);
}

// Returns the parent's answer. A nonzero answer to LVN_ITEMCHANGING vetoes the change.
LRESULT NotifyItem(HWND hwnd, int code, int item, UINT oldState, UINT newState, UINT changed, LPARAM data) {
  NMLISTVIEW nm;
  nm.hdr.code = code;
  nm.iItem = item;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.uChanged = changed;
  nm.lParam = data;
  return Notify(hwnd, &nm.hdr);
}

bool ChangeState(HWND hwnd, int index, UINT state, UINT mask);

// Changes the masked bits of one item, without the selection and focus rules. Example: old
// SELECTED|FOCUSED, mask SELECTED, state 0 gives FOCUSED. No change answers true without
// notifying; a veto answers false.
bool ApplyState(HWND hwnd, int index, UINT state, UINT mask) {
  ListViewState* s = S(hwnd);
  if (!s || index < 0 || index >= int(s->items.size())) return false;
  UINT old = s->items[std::size_t(index)].state;
  UINT updated = (old & ~mask) | (state & mask);
  if (old == updated) return true;
  // Copied because the item may be gone once the parent has answered.
  LPARAM data = s->items[std::size_t(index)].data;
  if (NotifyItem(hwnd, LVN_ITEMCHANGING, index, old, updated, LVIF_STATE, data)) return false;
  // Re-checked because the LVN_ITEMCHANGING handler may have destroyed the list or removed items.
  s = S(hwnd);
  if (!s || index >= int(s->items.size())) return false;
  s->items[std::size_t(index)].state = updated;
  InvalidateRow(hwnd, index);
  NotifyItem(hwnd, LVN_ITEMCHANGED, index, old, updated, LVIF_STATE, data);
  return true;
}

// Selection and focus rules first: one focused item, and one selected item in single-selection lists.
bool ChangeState(HWND hwnd, int index, UINT state, UINT mask) {
  ListViewState* s = S(hwnd);
  if (!s) return false;
  bool single = (StyleOf(hwnd) & LVS_SINGLESEL) != 0;
  // In a single-selection list every other selected item is cleared first, each with its own
  // notifications, before the target changes. The loop re-reads the state and size each time,
  // since handlers can change them.
  if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && single) {
    for (int i = 0; i < int(S(hwnd)->items.size()); ++i) {
      if (i != index && (S(hwnd)->items[std::size_t(i)].state & LVIS_SELECTED)) ApplyState(hwnd, i, 0, LVIS_SELECTED);
      if (!S(hwnd)) return false;
    }
  }
  // Focus is kept to one item whatever the style.
  if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED)) {
    for (int i = 0; i < int(S(hwnd)->items.size()); ++i) {
      if (i != index && (S(hwnd)->items[std::size_t(i)].state & LVIS_FOCUSED)) ApplyState(hwnd, i, 0, LVIS_FOCUSED);
      if (!S(hwnd)) return false;
    }
  }
  return ApplyState(hwnd, index, state, mask);
}

// Clamps like Layout and does nothing when top is unchanged. It lays out again to update the
// scroll bar position, then repaints the rows.
void ScrollTo(HWND hwnd, int top) {
  ListViewState* s = S(hwnd);
  if (!s) return;
  int perPage = std::max(1, CountPerPage(hwnd, s));
  top = std::clamp(top, 0, std::max(0, int(s->items.size()) - perPage));
  if (top == s->top) return;
  s->top = top;
  Layout(hwnd);
  InvalidateRows(hwnd);
}

// Scrolls the least amount. An index above top becomes the top row; one below the page becomes the
// last whole row. Example: perPage 5, index 7 gives top 3. With partialOk, the row just after the
// page stays put if part of it shows.
void EnsureVisible(HWND hwnd, int index, bool partialOk) {
  ListViewState* s = S(hwnd);
  if (!s || index < 0 || index >= int(s->items.size())) return;
  int perPage = std::max(1, CountPerPage(hwnd, s));
  if (index < s->top) {
    ScrollTo(hwnd, index);
  } else if (index >= s->top + perPage) {
    if (partialOk && index == s->top + perPage) {
      RECT client = ClientOf(hwnd);
      if (RowRect(hwnd, s, index).top < client.bottom) return;
    }
    ScrollTo(hwnd, index - perPage + 1);
  }
}

// Copies at most size-1 characters and always terminates. A null buffer or size of 0 or less
// writes nothing.
void CopyText(const std::u16string& text, LPWSTR out, int size) {
  if (!out || size <= 0) return;
  std::size_t n = std::min<std::size_t>(text.size(), std::size_t(size - 1));
  std::copy_n(text.data(), n, out);
  out[n] = 0;
}

// Without LVS_EX_FULLROWSELECT the fill covers only the first column, and only the first column
// uses the given text colour. The other columns use the list's text colour. Missing or empty texts
// are skipped.
void DrawRowText(HWND hwnd, HDC hdc, ListViewState* s, int index, const RECT& row, COLORREF text, COLORREF back,
                 bool fillBack) {
  std::vector<Column> columns = Columns(s);
  const LvItem& item = s->items[std::size_t(index)];
  if (fillBack) {
    RECT fill = row;
    if (!(s->exStyle & LVS_EX_FULLROWSELECT) && !columns.empty()) fill.right = fill.left + columns[0].width;
    HBRUSH b = CreateSolidBrush(back);
    FillRect(hdc, &fill, b);
    DeleteObject(b);
  }
  SetBkMode(hdc, TRANSPARENT);
  int left = row.left;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    // Insets of 2 pixels in the first column and 6 in the others. Example: widths 100 and 80 from
    // x=0 give cells 2..98 and 106..174.
    RECT cell{left + (c == 0 ? 2 : 6), row.top, left + columns[c].width - (c == 0 ? 2 : 6), row.bottom};
    left += columns[c].width;
    if (c >= item.texts.size() || item.texts[c].empty() || cell.right <= cell.left) continue;
    bool selectedCell = c == 0 || (s->exStyle & LVS_EX_FULLROWSELECT);
    SetTextColor(hdc, selectedCell ? text : TextColour(s));
    int align = columns[c].fmt & LVCFMT_JUSTIFYMASK;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX |
                  (align == LVCFMT_CENTER ? DT_CENTER : align == LVCFMT_RIGHT ? DT_RIGHT : DT_LEFT);
    DrawText(hdc, item.texts[c].c_str(), int(item.texts[c].size()), &cell, format);
  }
  // Grid lines run along the row's bottom pixel and down each column's last pixel.
  if (s->exStyle & LVS_EX_GRIDLINES) {
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(hdc, pen);
    MoveToEx(hdc, row.left, row.bottom - 1, nullptr);
    LineTo(hdc, row.right, row.bottom - 1);
    int x = row.left;
    for (const Column& c : columns) {
      x += c.width;
      MoveToEx(hdc, x - 1, row.top, nullptr);
      LineTo(hdc, x - 1, row.bottom);
    }
    SelectObject(hdc, old);
    DeleteObject(pen);
  }
}

// The parent gets CDDS_PREPAINT. CDRF_SKIPDEFAULT skips all rows, CDRF_NOTIFYITEMDRAW asks about
// each row, and CDRF_NOTIFYPOSTPAINT gets a final call. Owner-drawn rows go to WM_DRAWITEM instead
// of item custom draw.
void PaintList(HWND hwnd, HDC hdc, const RECT& paint) {
  ListViewState* s = S(hwnd);
  if (!s) return;
  RECT client = ClientOf(hwnd);
  UINT id = UINT(GetDlgCtrlID(hwnd));
  HGDIOBJ oldFont = SelectObject(hdc, FontOrDefault(s->font));
  SetTextColor(hdc, TextColour(s));
  SetBkColor(hdc, BkColour(s));
  NMLVCUSTOMDRAW cd;
  cd.nmcd.hdr.code = NM_CUSTOMDRAW;
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = hdc;
  cd.nmcd.rc = client;
  cd.clrText = TextColour(s);
  cd.clrTextBk = BkColour(s);
  LRESULT answer = Notify(hwnd, &cd.nmcd.hdr);
  if (!(answer & CDRF_SKIPDEFAULT)) {
    s = S(hwnd);
    if (!s) return;
    int headerHeight = HeaderHeight(hwnd, s);
    bool owner = OwnerDraw(hwnd);
    HWND parent = GetParent(hwnd);
    // Starts at the top row and stops at the first row below the client. Rows outside the paint
    // rect or hidden under the header are skipped.
    for (int i = s->top; i < int(s->items.size()); ++i) {
      s = S(hwnd);
      if (!s || i >= int(s->items.size())) break;
      RECT row = RowRect(hwnd, s, i);
      if (row.top >= client.bottom) break;
      if (row.bottom <= std::max<LONG>(paint.top, headerHeight) || row.top >= paint.bottom) continue;
      const LvItem& item = s->items[std::size_t(i)];
      bool selected = (item.state & LVIS_SELECTED) != 0;
      bool focusedItem = (item.state & LVIS_FOCUSED) != 0;
      if (owner) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_LISTVIEW;
        dis.CtlID = id;
        dis.itemID = UINT(i);
        dis.itemAction = ODA_DRAWENTIRE;
        // ODS_FOCUS only when the item is focused and the list itself has the focus.
        dis.itemState = (selected ? ODS_SELECTED : 0) | (focusedItem && s->focused ? ODS_FOCUS : 0) |
                        (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
        dis.hwndItem = hwnd;
        dis.hDC = hdc;
        dis.rcItem = row;
        dis.itemData = UINT_PTR(item.data);
        if (parent) SendMessage(parent, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&dis));
        continue;
      }
      COLORREF text = TextColour(s);
      COLORREF back = s->textBk == CLR_DEFAULT ? BkColour(s) : s->textBk;
      bool fill = s->textBk != CLR_DEFAULT;
      // A focused list highlights its selection. Unfocused with LVS_SHOWSELALWAYS, it uses
      // button-face colours. Otherwise selected rows look like any other.
      bool showSelected = selected && (s->focused || (StyleOf(hwnd) & LVS_SHOWSELALWAYS));
      if (showSelected) {
        back = GetSysColor(s->focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        text = GetSysColor(s->focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
        fill = true;
      }
      if (answer & CDRF_NOTIFYITEMDRAW) {
        NMLVCUSTOMDRAW item_cd;
        item_cd.nmcd.hdr.code = NM_CUSTOMDRAW;
        item_cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        item_cd.nmcd.hdc = hdc;
        item_cd.nmcd.rc = row;
        item_cd.nmcd.dwItemSpec = UINT_PTR(i);
        item_cd.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | (focusedItem ? CDIS_FOCUS : 0);
        item_cd.nmcd.lItemlParam = item.data;
        item_cd.clrText = text;
        item_cd.clrTextBk = back;
        LRESULT itemAnswer = Notify(hwnd, &item_cd.nmcd.hdr);
        s = S(hwnd);
        if (!s) return;
        if (itemAnswer & CDRF_SKIPDEFAULT) continue;
        // A parent that changes the background forces a fill even when textBk is the default.
        if (item_cd.clrTextBk != back) fill = true;
        text = item_cd.clrText;
        back = item_cd.clrTextBk;
        DrawRowText(hwnd, hdc, s, i, row, text, back, fill);
        if (itemAnswer & CDRF_NOTIFYPOSTPAINT) {
          item_cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
          Notify(hwnd, &item_cd.nmcd.hdr);
        }
        continue;
      }
      DrawRowText(hwnd, hdc, s, i, row, text, back, fill);
    }
  }
  if (answer & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
    Notify(hwnd, &cd.nmcd.hdr);
  }
  SelectObject(hdc, oldFont);
}

// Takes the focus first. A press on a row selects and focuses it and sets the mark. A press below
// the rows clears the selection but keeps the focused item. Either way the click is kept for the
// release, with -1 for no row.
void ClickAt(HWND hwnd, POINT p) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  ListViewState* s = S(hwnd);
  if (!s) return;
  int index = RowAt(hwnd, s, p);
  if (index >= 0) {
    ChangeState(hwnd, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if ((s = S(hwnd))) s->mark = index;
  } else {
    // Uses ApplyState directly, so focus is untouched.
    for (int i = 0; s && i < int(s->items.size()); ++i) {
      if (s->items[std::size_t(i)].state & LVIS_SELECTED) ApplyState(hwnd, i, 0, LVIS_SELECTED);
      s = S(hwnd);
    }
  }
  if ((s = S(hwnd))) {
    s->clickPending = true;
    s->clickItem = index;
  }
}

// Moves from the focused item. With none, current is -1: down gives 0, up gives -2 clamped to 0.
// Page keys move by a page of whole rows. Other keys do nothing.
void KeyMove(HWND hwnd, WPARAM key) {
  ListViewState* s = S(hwnd);
  if (!s || s->items.empty()) return;
  int current = -1;
  for (int i = 0; i < int(s->items.size()); ++i) {
    if (s->items[std::size_t(i)].state & LVIS_FOCUSED) current = i;
  }
  int perPage = std::max(1, CountPerPage(hwnd, s));
  int next = current;
  switch (key) {
    case VK_UP: next = current - 1; break;
    case VK_DOWN: next = current + 1; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = int(s->items.size()) - 1; break;
    case VK_PRIOR: next = current - perPage; break;
    case VK_NEXT: next = current + perPage; break;
    default: return;
  }
  next = std::clamp(next, 0, int(s->items.size()) - 1);
  ChangeState(hwnd, next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EnsureVisible(hwnd, next, false);
}

// A positive subItem gives that column's cell. Otherwise LVIR_ICON is a zero-width strip at the
// left, LVIR_LABEL the first column, and any other code the whole row. Example: widths 100 and 80,
// subItem 1 gives left+100..left+180.
LRESULT ItemRectMessage(HWND hwnd, int index, RECT* out, int code, int subItem) {
  ListViewState* s = S(hwnd);
  if (!s || !out || index < 0 || index >= int(s->items.size())) return 0;
  RECT row = RowRect(hwnd, s, index);
  std::vector<Column> columns = Columns(s);
  int firstWidth = columns.empty() ? row.Width() : columns[0].width;
  if (subItem > 0) {
    if (subItem >= int(columns.size())) return 0;
    int left = row.left;
    for (int c = 0; c < subItem; ++c) left += columns[std::size_t(c)].width;
    *out = RECT{left, row.top, left + columns[std::size_t(subItem)].width, row.bottom};
    return 1;
  }
  switch (code) {
    case LVIR_ICON:
      *out = RECT{row.left, row.top, row.left, row.bottom};
      break;
    case LVIR_LABEL:
      *out = RECT{row.left, row.top, row.left + firstWidth, row.bottom};
      break;
    default:
      *out = row;
      break;
  }
  return 1;
}

// The widest text in the column plus 12. With the header, also its title plus 12, and a last
// column grows to fill the rest of the client. Example: client 300, widths 100 and 80, last column
// gives at least 200.
int AutoWidth(HWND hwnd, ListViewState* s, int column, bool useHeader) {
  HDC hdc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(hdc, FontOrDefault(s->font));
  int width = 0;
  for (const LvItem& item : s->items) {
    if (std::size_t(column) >= item.texts.size()) continue;
    SIZE size;
    GetTextExtentPoint32(hdc, item.texts[std::size_t(column)].c_str(), int(item.texts[std::size_t(column)].size()),
                         &size);
    width = std::max<int>(width, size.cx);
  }
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  width += 12;
  if (useHeader) {
    std::vector<Column> columns = Columns(s);
    if (std::size_t(column) < columns.size()) {
      HDC hh = GetDC(s->header);
      HGDIOBJ o2 = SelectObject(hh, FontOrDefault(reinterpret_cast<HFONT>(SendMessage(s->header, WM_GETFONT, 0, 0))));
      SIZE size;
      const std::u16string& t = columns[std::size_t(column)].text;
      GetTextExtentPoint32(hh, t.c_str(), int(t.size()), &size);
      SelectObject(hh, o2);
      ReleaseDC(s->header, hh);
      width = std::max<int>(width, size.cx + 12);
      if (std::size_t(column) + 1 == columns.size()) {
        int before = 0;
        for (int c = 0; c < column; ++c) before += columns[std::size_t(c)].width;
        width = std::max<int>(width, int(ClientOf(hwnd).Width()) - before);
      }
    }
  }
  return width;
}

// The header item that carries the fields a column record gives.
HDITEM HeaderItemOf(const LVCOLUMN& column) {
  HDITEM hi;
  // Only fields whose LVCF bits are set are carried. The format keeps only its justification bits.
  if (column.mask & LVCF_FMT) {
    hi.mask |= HDI_FORMAT;
    hi.fmt = column.fmt & LVCFMT_JUSTIFYMASK;
  }
  if ((column.mask & LVCF_TEXT) && column.pszText) {
    hi.mask |= HDI_TEXT;
    hi.pszText = column.pszText;
  }
  if (column.mask & LVCF_WIDTH) {
    hi.mask |= HDI_WIDTH;
    hi.cxy = column.cx;
  }
  return hi;
}

bool SetColumnWidth(HWND hwnd, int column, int width) {
  ListViewState* s = S(hwnd);
  if (!s || !s->header) return false;
  // The autosize values are replaced by a measured width before it is sent to the header.
  if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
    width = AutoWidth(hwnd, s, column, width == LVSCW_AUTOSIZE_USEHEADER);
  }
  HDITEM hi;
  hi.mask = HDI_WIDTH;
  hi.cxy = width;
  return SendMessage(s->header, HDM_SETITEM, WPARAM(column), reinterpret_cast<LPARAM>(&hi)) != 0;
}


// ---- Window messages: creation, font, size, scrolling, mouse, keys, focus, painting.

LRESULT OnNcCreate(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Called only for its effect; the answer is discarded.
  S(hwnd);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT OnCreate(HWND hwnd, UINT, WPARAM, LPARAM) {
  RECT client = ClientOf(hwnd);
  // The header gets HDS_BUTTONS unless LVS_NOSORTHEADER is set. It is created hidden at height 0,
  // and Layout sizes and shows it.
  DWORD headerStyle = WS_CHILD | ((StyleOf(hwnd) & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS);
  HWND header =
      CreateWindowEx(0, WC_HEADER, u"", headerStyle, 0, 0, client.Width(), 0, hwnd, nullptr, nullptr, nullptr);
  if (ListViewState* s = S(hwnd)) s->header = header;
  // Measure runs before Layout because Layout's page count uses the row height.
  Measure(hwnd);
  Layout(hwnd);
  return 0;
}

LRESULT OnGetDlgCode(HWND, UINT, WPARAM, LPARAM) { return DLGC_WANTARROWS; }

LRESULT OnSetFont(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  if (!s) return 0;
  s->font = reinterpret_cast<HFONT>(wParam);
  // The header shares the list's font. A nonzero lParam repaints at once.
  if (s->header) SendMessage(s->header, WM_SETFONT, wParam, 0);
  Measure(hwnd);
  Layout(hwnd);
  if (lParam) Repaint(hwnd);
  return 0;
}

LRESULT OnGetFont(HWND hwnd, UINT, WPARAM, LPARAM) {
  ListViewState* s = S(hwnd);
  return s ? reinterpret_cast<LRESULT>(s->font) : 0;
}

// An owner-drawn list asks its parent for the row height again whenever it is moved or sized.
LRESULT OnWindowPosChanged(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (OwnerDraw(hwnd)) Measure(hwnd);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT OnSize(HWND hwnd, UINT, WPARAM, LPARAM) {
  Layout(hwnd);
  return 0;
}

// A column dragged wider or narrower in the header moves every row's cells.
LRESULT OnNotify(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  ListViewState* s = S(hwnd);
  // Only HDN_ITEMCHANGED from the list's own header reacts.
  if (s && hdr && hdr->hwndFrom == s->header && hdr->code == HDN_ITEMCHANGED) {
    Layout(hwnd);
    InvalidateRows(hwnd);
  }
  return 0;
}

LRESULT OnVScroll(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  ListViewState* s = S(hwnd);
  if (!s) return 0;
  int perPage = std::max(1, CountPerPage(hwnd, s));
  // Lines are one row and pages are a page of whole rows. A scroll code with no target leaves the
  // list alone.
  if (std::optional<int> top = ScrollTarget(wParam, s->top, 1, perPage, int(s->items.size()))) ScrollTo(hwnd, *top);
  return 0;
}

LRESULT OnHScroll(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  ListViewState* s = S(hwnd);
  if (!s) return 0;
  int pageWidth = int(ClientOf(hwnd).Width());
  // Lines are 8 pixels and pages the client width. The result is clamped here, then Layout
  // realigns the header.
  std::optional<int> x = ScrollTarget(wParam, s->scrollX, 8, pageWidth, TotalWidth(s));
  if (!x) return 0;
  s->scrollX = std::clamp(*x, 0, std::max(0, TotalWidth(s) - pageWidth));
  Layout(hwnd);
  Repaint(hwnd);
  return 0;
}

LRESULT OnLButtonDown(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  // A double-click is handled as a press, so it reselects and sets up another NM_CLICK.
  ClickAt(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
  return 0;
}

// The click is told to the parent on the release, for the row the press was on.
LRESULT OnLButtonUp(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  if (!s || !s->clickPending) return 0;
  s->clickPending = false;
  NMLISTVIEW nm;
  nm.hdr.code = NM_CLICK;
  nm.iItem = s->clickItem;
  nm.ptAction = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  Notify(hwnd, &nm.hdr);
  return 0;
}

LRESULT OnKeyDown(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  KeyMove(hwnd, wParam);
  return 0;
}

// Focus shows on the selected rows, and the parent hears of it.
LRESULT FocusChanged(HWND hwnd, bool focused) {
  // Still invalidates and notifies when the state is gone.
  if (ListViewState* s = S(hwnd)) s->focused = focused;
  InvalidateRows(hwnd);
  NMHDR hdr;
  hdr.code = focused ? NM_SETFOCUS : NM_KILLFOCUS;
  Notify(hwnd, &hdr);
  return 0;
}

LRESULT OnSetFocus(HWND hwnd, UINT, WPARAM, LPARAM) { return FocusChanged(hwnd, true); }
LRESULT OnKillFocus(HWND hwnd, UINT, WPARAM, LPARAM) { return FocusChanged(hwnd, false); }

LRESULT OnEraseBkgnd(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  ListViewState* s = S(hwnd);
  if (!s) return 0;
  RECT r = ClientOf(hwnd);
  HBRUSH b = CreateSolidBrush(BkColour(s));
  FillRect(reinterpret_cast<HDC>(wParam), &r, b);
  DeleteObject(b);
  // Answers 1: the whole client, including under the header, is filled with the background.
  return 1;
}

LRESULT OnPaint(HWND hwnd, UINT, WPARAM, LPARAM) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  PaintList(hwnd, hdc, ps.rcPaint);
  EndPaint(hwnd, &ps);
  return 0;
}

// ---- Items: adding, removing, their texts, data and states, finding them.

bool ValidIndex(ListViewState* s, int index) { return index >= 0 && index < int(s->items.size()); }

// The text of a column of an item; empty for a column it has none in.
std::u16string SubItemText(const LvItem& entry, int subItem) {
  return subItem >= 0 && std::size_t(subItem) < entry.texts.size() ? entry.texts[std::size_t(subItem)]
                                                                   : std::u16string();
}

// LPSTR_TEXTCALLBACK (-1) stands for "the parent supplies the text", which this list keeps as empty.
std::u16string GivenText(LPCWSTR text) {
  return text && text != reinterpret_cast<LPCWSTR>(-1) ? std::u16string(text) : std::u16string();
}

LRESULT OnGetItemCount(HWND hwnd, UINT, WPARAM, LPARAM) {
  ListViewState* s = S(hwnd);
  return s ? LRESULT(s->items.size()) : 0;
}

// Accepted and ignored; items exist only once inserted.
LRESULT OnSetItemCount(HWND, UINT, WPARAM, LPARAM) { return 1; }

// Sub-item inserts answer -1. The index is clamped, so a past-the-end or negative iItem appends or
// prepends. The state is applied after LVN_INSERTITEM through ChangeState, so the selection rules
// and notifications apply. The index is answered even if that change is vetoed.
LRESULT OnInsertItem(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  auto* item = reinterpret_cast<const LVITEM*>(lParam);
  if (!s || !item || item->iSubItem != 0) return -1;
  LvItem entry;
  entry.texts.resize(1);
  if (item->mask & LVIF_TEXT) entry.texts[0] = GivenText(item->pszText);
  if (item->mask & LVIF_PARAM) entry.data = item->lParam;
  if (item->mask & LVIF_IMAGE) entry.image = item->iImage;
  int index = std::clamp(item->iItem, 0, int(s->items.size()));
  s->items.insert(s->items.begin() + index, entry);
  // A mark at or after the insert point moves down one.
  if (s->mark >= index) s->mark++;
  // Top moves only for inserts above it, so the visible rows stay the same.
  if (s->top > index) s->top++;
  Layout(hwnd);
  InvalidateRows(hwnd);
  NotifyItem(hwnd, LVN_INSERTITEM, index, 0, 0, 0, entry.data);
  if ((item->mask & LVIF_STATE) && item->stateMask) ChangeState(hwnd, index, item->state, item->stateMask);
  return index;
}

// The parent hears of the deletion first and may destroy the list in its answer, so the state is looked up again.
LRESULT OnDeleteItem(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  ListViewState* s = S(hwnd);
  int index = int(wParam);
  if (!s || !ValidIndex(s, index)) return 0;
  NotifyItem(hwnd, LVN_DELETEITEM, index, 0, 0, 0, s->items[std::size_t(index)].data);
  s = S(hwnd);
  if (!s || index >= int(s->items.size())) return 0;
  s->items.erase(s->items.begin() + index);
  // A deleted mark becomes -1, and marks after it move up. Top is not shifted; Layout clamps it.
  if (s->mark == index) s->mark = -1;
  if (s->mark > index) s->mark--;
  Layout(hwnd);
  InvalidateRows(hwnd);
  return 1;
}

// A parent that answers LVN_DELETEALLITEMS with nonzero is not told of each item.
LRESULT OnDeleteAllItems(HWND hwnd, UINT, WPARAM, LPARAM) {
  ListViewState* s = S(hwnd);
  if (!s) return 0;
  if (!s->items.empty()) {
    NMLISTVIEW nm;
    nm.hdr.code = LVN_DELETEALLITEMS;
    nm.iItem = -1;
    bool quiet = Notify(hwnd, &nm.hdr) != 0;
    s = S(hwnd);
    if (!s) return 0;
    if (!quiet) {
      std::vector<LPARAM> data;
      for (const LvItem& i : s->items) data.push_back(i.data);
      // The data is copied first so handlers cannot invalidate it. Each item is reported with its
      // index as it was at the start.
      for (std::size_t i = 0; i < data.size(); ++i) NotifyItem(hwnd, LVN_DELETEITEM, int(i), 0, 0, 0, data[i]);
      s = S(hwnd);
      if (!s) return 0;
    }
  }
  s->items.clear();
  // Top and mark are reset whether or not the parent was told of each item.
  s->top = 0;
  s->mark = -1;
  Layout(hwnd);
  InvalidateRows(hwnd);
  return 1;
}

// LVM_SETITEM sets what its mask says; LVM_SETITEMTEXT only the text, of the item wParam names.
LRESULT OnSetItem(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  auto* item = reinterpret_cast<const LVITEM*>(lParam);
  bool textOnly = msg == LVM_SETITEMTEXT;
  int index = textOnly ? int(wParam) : (item ? item->iItem : -1);
  // Setting text on a sub-item past the end pads texts with empty strings. Example: an item with
  // one text set at sub-item 3 grows to four texts, with 1 and 2 empty.
  if (!s || !item || !ValidIndex(s, index) || item->iSubItem < 0) return 0;
  UINT mask = textOnly ? LVIF_TEXT : item->mask;
  LvItem& entry = s->items[std::size_t(index)];
  if (mask & LVIF_TEXT) {
    if (entry.texts.size() <= std::size_t(item->iSubItem)) entry.texts.resize(std::size_t(item->iSubItem) + 1);
    entry.texts[std::size_t(item->iSubItem)] = GivenText(item->pszText);
  }
  // Data, image and state apply only to the item itself, sub-item 0.
  bool itemItself = item->iSubItem == 0;
  if (itemItself && (mask & LVIF_PARAM)) entry.data = item->lParam;
  if (itemItself && (mask & LVIF_IMAGE)) entry.image = item->iImage;
  InvalidateRow(hwnd, index);
  // ChangeState's result is answered, so a veto gives 0.
  if (itemItself && (mask & LVIF_STATE)) return ChangeState(hwnd, index, item->state, item->stateMask);
  return 1;
}

LRESULT OnGetItem(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  auto* item = reinterpret_cast<LVITEM*>(lParam);
  if (!s || !item || !ValidIndex(s, item->iItem)) return 0;
  const LvItem& entry = s->items[std::size_t(item->iItem)];
  // A column with no text copies as empty; the state is masked by stateMask.
  if (item->mask & LVIF_TEXT) CopyText(SubItemText(entry, item->iSubItem), item->pszText, item->cchTextMax);
  if (item->mask & LVIF_STATE) item->state = entry.state & item->stateMask;
  if (item->mask & LVIF_PARAM) item->lParam = entry.data;
  if (item->mask & LVIF_IMAGE) item->iImage = entry.image;
  return 1;
}

// Answers the length copied, which is at most the buffer less its terminator.
LRESULT OnGetItemText(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  auto* item = reinterpret_cast<LVITEM*>(lParam);
  int index = int(wParam);
  if (!s || !item || !ValidIndex(s, index)) return 0;
  std::u16string text = SubItemText(s->items[std::size_t(index)], item->iSubItem);
  CopyText(text, item->pszText, item->cchTextMax);
  // Example: "Hello" into a buffer of 4 copies 3 characters and answers 3.
  return LRESULT(std::min<std::size_t>(text.size(), std::size_t(std::max(item->cchTextMax - 1, 0))));
}

// Index -1 sets the state of every item.
LRESULT OnSetItemState(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  auto* item = reinterpret_cast<const LVITEM*>(lParam);
  if (!s || !item) return 0;
  auto index = std::intptr_t(wParam);
  if (index != -1) return ChangeState(hwnd, int(index), item->state, item->stateMask) ? 1 : 0;
  bool ok = true;
  // Index -1 uses ApplyState on each item, bypassing the single-selection and single-focus rules.
  // A veto on one item answers 0 but the others still change.
  for (int i = 0; i < int(S(hwnd)->items.size()); ++i) ok = ApplyState(hwnd, i, item->state, item->stateMask) && ok;
  return ok ? 1 : 0;
}

LRESULT OnGetItemState(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  // wParam is unsigned, so a negative index is huge and rejected. lParam is the mask of bits to
  // report.
  if (!s || wParam >= s->items.size()) return 0;
  return LRESULT(s->items[wParam].state & UINT(lParam));
}

// The next item after (or with LVNI_ABOVE, before) `start` that has every state the flags ask for.
LRESULT OnGetNextItem(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  if (!s) return -1;
  // Start -1 searches from item 0. Flags without the selected or focused bits match any item, so
  // the next index is answered.
  int start = int(std::intptr_t(wParam));
  UINT flags = UINT(lParam);
  UINT wanted = flags & (LVNI_SELECTED | LVNI_FOCUSED);
  auto matches = [&](int i) { return (s->items[std::size_t(i)].state & wanted) == wanted; };
  if (flags & LVNI_ABOVE) {
    for (int i = start - 1; i >= 0; --i) {
      if (matches(i)) return i;
    }
    return -1;
  }
  for (int i = start + 1; i < int(s->items.size()); ++i) {
    if (matches(i)) return i;
  }
  return -1;
}

LRESULT OnGetSelectedCount(HWND hwnd, UINT, WPARAM, LPARAM) {
  ListViewState* s = S(hwnd);
  if (!s) return 0;
  return std::count_if(s->items.begin(), s->items.end(), [](const LvItem& i) { return i.state & LVIS_SELECTED; });
}

LRESULT OnGetSelectionMark(HWND hwnd, UINT, WPARAM, LPARAM) {
  ListViewState* s = S(hwnd);
  return s ? s->mark : -1;
}

LRESULT OnSetSelectionMark(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  if (!s) return -1;
  int old = s->mark;
  // The new mark is stored without a range check.
  s->mark = int(lParam);
  return old;
}

// The rectangle's left field says which part of the item is asked for; for a sub-item its top names the column.
LRESULT OnGetItemRect(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  auto* out = reinterpret_cast<RECT*>(lParam);
  // wParam is the item, the rect's left is the LVIR code, and the sub-item is 0.
  return out ? ItemRectMessage(hwnd, int(wParam), out, out->left, 0) : 0;
}

LRESULT OnGetSubItemRect(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  auto* out = reinterpret_cast<RECT*>(lParam);
  // A top of 0 takes the LVIR code path instead of a column.
  return out ? ItemRectMessage(hwnd, int(std::intptr_t(wParam)), out, out->left, out->top) : 0;
}

LRESULT OnHitTest(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
  if (!s || !info) return -1;
  int index = RowAt(hwnd, s, info->pt);
  info->iItem = index;
  info->iSubItem = 0;
  // A point on a row but right of the last column is LVHT_NOWHERE. Without a row, a point in the
  // header is above and any other point below. iSubItem is always 0.
  if (index >= 0 && info->pt.x < TotalWidth(s) - s->scrollX) {
    info->flags = LVHT_ONITEMLABEL;
    return index;
  }
  if (index >= 0) {
    info->flags = LVHT_NOWHERE;
  } else {
    info->flags = info->pt.y < HeaderHeight(hwnd, s) ? LVHT_ABOVE : LVHT_BELOW;
  }
  return -1;
}

// ---- Scrolling and redrawing on request.

LRESULT OnEnsureVisible(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  // Answers 1 even for an index that was ignored.
  EnsureVisible(hwnd, int(wParam), lParam != 0);
  return 1;
}

// A vertical scroll by pixels moves by whole rows, at least one for any nonzero distance.
LRESULT OnScroll(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  if (!s) return 0;
  int dy = int(std::intptr_t(lParam));
  // Example, rows 15 high: dy 7 gives 1 row, 30 gives 2, -3 gives -1.
  int rows = dy / std::max(1, RowHeight(s));
  if (dy != 0 && rows == 0) rows = dy > 0 ? 1 : -1;
  ScrollTo(hwnd, s->top + rows);
  if (int dx = int(std::intptr_t(wParam))) {
    // Goes through WM_HSCROLL so OnHScroll clamps, lays out and repaints.
    SendMessage(hwnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, S(hwnd)->scrollX + dx), 0);
  }
  return 1;
}

LRESULT OnGetTopIndex(HWND hwnd, UINT, WPARAM, LPARAM) {
  ListViewState* s = S(hwnd);
  return s ? s->top : 0;
}

LRESULT OnGetCountPerPage(HWND hwnd, UINT, WPARAM, LPARAM) {
  ListViewState* s = S(hwnd);
  return s ? CountPerPage(hwnd, s) : 0;
}

LRESULT OnRedrawItems(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  // An inclusive range; a reversed range redraws nothing.
  for (int i = int(wParam); i <= int(lParam); ++i) InvalidateRow(hwnd, i);
  return 1;
}

LRESULT OnUpdate(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  InvalidateRow(hwnd, int(wParam));
  return 1;
}

LRESULT OnGetOrigin(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  auto* out = reinterpret_cast<POINT*>(lParam);
  if (!s || !out) return 0;
  *out = POINT{s->scrollX, 0};
  return 1;
}

LRESULT OnGetViewRect(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  auto* out = reinterpret_cast<RECT*>(lParam);
  if (!s || !out) return 0;
  *out = RECT{0, 0, TotalWidth(s), int(s->items.size()) * RowHeight(s)};
  return 1;
}

// ---- Columns, kept as the header's items.

LRESULT OnInsertColumn(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  auto* column = reinterpret_cast<const LVCOLUMN*>(lParam);
  if (!s || !column || !s->header) return -1;
  HDITEM hi = HeaderItemOf(*column);
  hi.mask |= HDI_FORMAT;  // a new column always has a format, left when none is given
  // Answers the header's insert result.
  return SendMessage(s->header, HDM_INSERTITEM, wParam, reinterpret_cast<LPARAM>(&hi));
}

LRESULT OnDeleteColumn(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  ListViewState* s = S(hwnd);
  if (!s || !s->header) return 0;
  // Texts are removed before the header item, so later columns' texts shift left with their
  // columns. Items without that text are untouched.
  for (LvItem& item : s->items) {
    if (wParam < item.texts.size()) item.texts.erase(item.texts.begin() + std::ptrdiff_t(wParam));
  }
  return SendMessage(s->header, HDM_DELETEITEM, wParam, 0);
}

LRESULT OnGetColumn(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  auto* column = reinterpret_cast<LVCOLUMN*>(lParam);
  if (!s || !column) return 0;
  std::vector<Column> columns = Columns(s);
  if (wParam >= columns.size()) return 0;
  const Column& c = columns[wParam];
  if (column->mask & LVCF_FMT) column->fmt = c.fmt;
  if (column->mask & LVCF_WIDTH) column->cx = c.width;
  if (column->mask & LVCF_TEXT) CopyText(c.text, column->pszText, column->cchTextMax);
  // Columns cannot be reordered, so the sub-item and order are both the column index.
  if (column->mask & LVCF_SUBITEM) column->iSubItem = int(wParam);
  if (column->mask & LVCF_ORDER) column->iOrder = int(wParam);
  return 1;
}

LRESULT OnSetColumn(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  auto* column = reinterpret_cast<const LVCOLUMN*>(lParam);
  if (!s || !column || !s->header) return 0;
  HDITEM hi = HeaderItemOf(*column);
  return SendMessage(s->header, HDM_SETITEM, wParam, reinterpret_cast<LPARAM>(&hi));
}

LRESULT OnGetColumnWidth(HWND hwnd, UINT, WPARAM wParam, LPARAM) {
  ListViewState* s = S(hwnd);
  if (!s) return 0;
  std::vector<Column> columns = Columns(s);
  return wParam < columns.size() ? columns[wParam].width : 0;
}

LRESULT OnSetColumnWidth(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  // The low word is read as signed 16 bits so the negative autosize values survive.
  return SetColumnWidth(hwnd, int(wParam), int(std::int16_t(LOWORD(std::uintptr_t(lParam))))) ? 1 : 0;
}

LRESULT OnGetHeader(HWND hwnd, UINT, WPARAM, LPARAM) {
  ListViewState* s = S(hwnd);
  return s ? reinterpret_cast<LRESULT>(s->header) : 0;
}

// ---- Colours, extended style, text width.

LRESULT OnGetBkColor(HWND hwnd, UINT, WPARAM, LPARAM) {
  ListViewState* s = S(hwnd);
  return s ? LRESULT(BkColour(s)) : 0;
}

LRESULT OnGetTextColor(HWND hwnd, UINT, WPARAM, LPARAM) {
  ListViewState* s = S(hwnd);
  return s ? LRESULT(TextColour(s)) : 0;
}

LRESULT OnGetTextBkColor(HWND hwnd, UINT, WPARAM, LPARAM) {
  ListViewState* s = S(hwnd);
  return s ? LRESULT(s->textBk == CLR_DEFAULT ? BkColour(s) : s->textBk) : 0;
}

// The three colour setters differ only in the colour they keep.
template <COLORREF ListViewState::*colour>
LRESULT OnSetColour(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  // Stored as given; CLR_DEFAULT brings back the system colour.
  if (ListViewState* s = S(hwnd)) s->*colour = COLORREF(lParam);
  Repaint(hwnd);
  return 1;
}

LRESULT OnGetStringWidth(HWND hwnd, UINT, WPARAM, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  auto text = reinterpret_cast<LPCWSTR>(lParam);
  if (!s || !text) return 0;
  Lock lock(Mutex());
  return MeasureText(ResolveFont(FontOrDefault(s->font)), text).width;
}

// A mask of 0 changes every bit; answers the style before.
LRESULT OnSetExtendedStyle(HWND hwnd, UINT, WPARAM wParam, LPARAM lParam) {
  ListViewState* s = S(hwnd);
  if (!s) return 0;
  DWORD old = s->exStyle;
  // Example: old 0x1, mask 0x4 and value 0x4 give 0x5, and 0x1 is answered.
  DWORD mask = wParam ? DWORD(wParam) : 0xFFFFFFFFu;
  s->exStyle = (old & ~mask) | (DWORD(lParam) & mask);
  Repaint(hwnd);
  return LRESULT(old);
}

LRESULT OnGetExtendedStyle(HWND hwnd, UINT, WPARAM, LPARAM) {
  ListViewState* s = S(hwnd);
  return s ? LRESULT(s->exStyle) : 0;
}

// LVM_SETITEMTEXT shares OnSetItem, and a double-click shares the press handler.
const MessageEntry kListViewMessages[] = {
    {WM_NCCREATE, OnNcCreate},
    {WM_CREATE, OnCreate},
    {WM_GETDLGCODE, OnGetDlgCode},
    {WM_SETFONT, OnSetFont},
    {WM_GETFONT, OnGetFont},
    {WM_WINDOWPOSCHANGED, OnWindowPosChanged},
    {WM_SIZE, OnSize},
    {WM_NOTIFY, OnNotify},
    {WM_VSCROLL, OnVScroll},
    {WM_HSCROLL, OnHScroll},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDown},
    {WM_LBUTTONUP, OnLButtonUp},
    {WM_KEYDOWN, OnKeyDown},
    {WM_SETFOCUS, OnSetFocus},
    {WM_KILLFOCUS, OnKillFocus},
    {WM_ERASEBKGND, OnEraseBkgnd},
    {WM_PAINT, OnPaint},
    {LVM_GETITEMCOUNT, OnGetItemCount},
    {LVM_SETITEMCOUNT, OnSetItemCount},
    {LVM_INSERTITEM, OnInsertItem},
    {LVM_DELETEITEM, OnDeleteItem},
    {LVM_DELETEALLITEMS, OnDeleteAllItems},
    {LVM_SETITEM, OnSetItem},
    {LVM_SETITEMTEXT, OnSetItem},
    {LVM_GETITEM, OnGetItem},
    {LVM_GETITEMTEXT, OnGetItemText},
    {LVM_SETITEMSTATE, OnSetItemState},
    {LVM_GETITEMSTATE, OnGetItemState},
    {LVM_GETNEXTITEM, OnGetNextItem},
    {LVM_GETSELECTEDCOUNT, OnGetSelectedCount},
    {LVM_GETSELECTIONMARK, OnGetSelectionMark},
    {LVM_SETSELECTIONMARK, OnSetSelectionMark},
    {LVM_GETITEMRECT, OnGetItemRect},
    {LVM_GETSUBITEMRECT, OnGetSubItemRect},
    {LVM_HITTEST, OnHitTest},
    {LVM_ENSUREVISIBLE, OnEnsureVisible},
    {LVM_SCROLL, OnScroll},
    {LVM_GETTOPINDEX, OnGetTopIndex},
    {LVM_GETCOUNTPERPAGE, OnGetCountPerPage},
    {LVM_REDRAWITEMS, OnRedrawItems},
    {LVM_UPDATE, OnUpdate},
    {LVM_GETORIGIN, OnGetOrigin},
    {LVM_GETVIEWRECT, OnGetViewRect},
    {LVM_INSERTCOLUMN, OnInsertColumn},
    {LVM_DELETECOLUMN, OnDeleteColumn},
    {LVM_GETCOLUMN, OnGetColumn},
    {LVM_SETCOLUMN, OnSetColumn},
    {LVM_GETCOLUMNWIDTH, OnGetColumnWidth},
    {LVM_SETCOLUMNWIDTH, OnSetColumnWidth},
    {LVM_GETHEADER, OnGetHeader},
    {LVM_GETBKCOLOR, OnGetBkColor},
    {LVM_SETBKCOLOR, OnSetColour<&ListViewState::bk>},
    {LVM_GETTEXTCOLOR, OnGetTextColor},
    {LVM_SETTEXTCOLOR, OnSetColour<&ListViewState::text>},
    {LVM_GETTEXTBKCOLOR, OnGetTextBkColor},
    {LVM_SETTEXTBKCOLOR, OnSetColour<&ListViewState::textBk>},
    {LVM_GETSTRINGWIDTH, OnGetStringWidth},
    {LVM_SETEXTENDEDLISTVIEWSTYLE, OnSetExtendedStyle},
    {LVM_GETEXTENDEDLISTVIEWSTYLE, OnGetExtendedStyle},
};

}  // namespace

LRESULT ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // All list view messages are dispatched through kListViewMessages.
  return DispatchMessageTable(kListViewMessages, hwnd, msg, wParam, lParam);
}

}  // namespace gui::core
