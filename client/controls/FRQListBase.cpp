// The seat dialog's lists: creation, row font, selection and the column fit they share.
#include "client/controls/FRQListBase.h"

#include "client/controls/ControlHelpers.h"
#include "client/controls/ControlSettings.h"
#include "client/controls/Layout.h"
#include "client/core/ClientSettings.h"

using namespace gui;

CFRQListBase::~CFRQListBase() {
  // The list's own procedure sees its last messages: the object is half gone by now.
  if (HWND list = UnsubclassWindow()) DestroyWindow(list);
  // The fonts are deleted only after the window is gone, so the list never holds a deleted font.
  if (font_) DeleteObject(font_);
  if (headerFont_) DeleteObject(headerFont_);
}

void CFRQListBase::CreateList(SuperclassInfo& cls, HWND parent, UINT id, int left, int top, int width, int height,
                              DWORD style) {
  scrollBarWidth_ = VerticalScrollBarWidth();
  // The rectangle is remembered for FittedWidth and WidenForScrollBar, which size against it and
  // not against the current window.
  created_ = RECT{left, top, left + width, top + height};
  parent_ = parent;
  id_ = id;
  Create(cls, parent, created_, u"", style, 0, id);
}

void CFRQListBase::CreateSeatList(SuperclassInfo& cls, HWND parent, UINT id, int left, int top, int width,
                                  int height) {
  CreateList(cls, parent, id, left, top, width, height, kSeatListStyle);
  // The row font is set before the column is added; the list measures rows with it while it is
  // being set.
  SetRowFont(ListFontHeight(), FW_BOLD);
  ListViewInsertColumn(hwnd, 0, u"", -1, LVCFMT_CENTER, -1, -1, -1);
}

void CFRQListBase::SetRowFont(int height, int weight) {
  HFONT old = font_;
  // The new font is created and set before the old one is deleted, so the list never holds a
  // deleted font.
  font_ = SetControlFont(hwnd, height, weight);
  if (old) DeleteObject(old);
}

void CFRQListBase::SetHeaderFont() {
  HFONT old = headerFont_;
  // IsHighRes chooses between the ORDFCL and ORDFCLNR settings; both supply the TFSZ height.
  headerFont_ = CreateControlFont((IsHighRes() ? g_Settings.ORDFCL : g_Settings.ORDFCLNR).TFSZ, FW_NORMAL);
  SendMessage(reinterpret_cast<HWND>(SendMessage(hwnd, LVM_GETHEADER, 0, 0)), WM_SETFONT,
              reinterpret_cast<WPARAM>(headerFont_), 1);
  if (old) DeleteObject(old);
}

void CFRQListBase::ReplaceRows(int count, const std::function<LPARAM(int)>& dataOf) {
  SendMessage(hwnd, LVM_DELETEALLITEMS, 0, 0);
  // dataOf is called once per row, in order from 0, and its value becomes the item's lParam.
  for (int i = 0; i < count; ++i) ListViewInsertItem(hwnd, LVIF_TEXT | LVIF_PARAM, i, u"", 0, 0, 0, dataOf(i));
}

int CFRQListBase::RowCount() const { return int(SendMessage(hwnd, LVM_GETITEMCOUNT, 0, 0)); }

int CFRQListBase::SelectedRow() const {
  return int(SendMessage(hwnd, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
}

LPARAM CFRQListBase::RowData(int row) const {
  // The check also catches -1 from SelectedRow when nothing is selected, and RowCount() - 1 on an
  // empty list.
  if (row < 0 || row >= RowCount()) return 0;
  LVITEM item;
  item.mask = LVIF_PARAM;
  item.iItem = row;
  // Only the lParam is asked for; a failed LVM_GETITEM answers 0.
  return SendMessage(hwnd, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)) ? item.lParam : 0;
}

LPARAM CFRQListBase::SelectedData() const { return RowData(SelectedRow()); }

LPARAM CFRQListBase::LastData() const { return RowData(RowCount() - 1); }

void CFRQListBase::SelectRow(int row) {
  SelectRowInPlace(row);
  SendMessage(hwnd, LVM_ENSUREVISIBLE, WPARAM(row), 0);
}

void CFRQListBase::SelectRowInPlace(int row) {
  ListViewSetItemState(hwnd, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CFRQListBase::RedrawRow(int row) { SendMessage(hwnd, LVM_REDRAWITEMS, WPARAM(row), LPARAM(row)); }

int CFRQListBase::FittedWidth(int others) const {
  // Example: a list made 200 wide in high resolution, with others 17, gives 200 - 4 - 17 = 179.
  return created_.right - created_.left - (IsHighRes() ? 4 : 2) - others;
}

bool CFRQListBase::MoreRowsThanFit() const {
  return RowCount() > int(SendMessage(hwnd, LVM_GETCOUNTPERPAGE, 0, 0));
}

void CFRQListBase::WidenForScrollBar() {
  if (!MoreRowsThanFit()) return;
  // Width grows by the bar; height, position and the rest stay as made. Nothing here narrows it
  // again when the rows later fit.
  SetWindowPos(hwnd, HWND_TOP, created_.left, created_.top, created_.right - created_.left + scrollBarWidth_,
               created_.bottom - created_.top, 0);
}

int CFRQListBase::LineHeight() const {
  HDC hdc = GetDC(hwnd);
  // The list's own font: while a new font is being set the list measures with it before font_ holds it.
  auto font = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
  HGDIOBJ old = SelectObject(hdc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm;
  GetTextMetrics(hdc, &tm);
  SelectObject(hdc, old);
  ReleaseDC(hwnd, hdc);
  // Example: tmHeight 16 and leading 2 give 18, so MeasureTwoLines sets 36.
  return tm.tmHeight + tm.tmExternalLeading;
}

void CFRQListBase::MeasureTwoLines(MEASUREITEMSTRUCT* measure) const { measure->itemHeight = UINT(2 * LineHeight()); }
