// The number pad: a full-screen dialog with a caption, a display field and a 4 x 4 field of picture keys, on which
// codes, passwords, table numbers, quantities and sums are typed. In entry mode OK returns the typed text; as a
// change calculator OK shows the change for an amount due and the pad stays open until Cancel.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/controls/MenuButtonPanel.h"
#include "client/controls/StaticLabel.h"
#include "client/screens/ScreenShell.h"
#include "platform/gui/WindowImpl.h"

class CNumPadDlg : public CScreenShell {
 public:
  static constexpr int kTemplate = 201;
  static constexpr int kDefaultMaxLength = 20;
  static constexpr std::size_t kResultMax = 20;

  // Controls and keys.
  static constexpr gui::UINT kCaptionId = 200;
  static constexpr gui::UINT kSecondLabelId = 201;
  static constexpr gui::UINT kDisplayId = 202;
  static constexpr gui::UINT kOkKey = 206;
  static constexpr gui::UINT kCancelKey = 210;
  static constexpr gui::UINT kBackspaceKey = 214;

  CNumPadDlg() = default;
  ~CNumPadDlg() override;

  // Entry mode: runs the pad modally over the active window with the caption (and a second line under it), taking
  // at most maxLength characters. Afterwards Result() holds the text typed, empty after Cancel.
  void Run(std::u16string_view caption, int maxLength, std::u16string_view secondLabel = {});
  // Change calculator: OK shows, in the caption, the typed amount less the amount due written with changeFormat
  // (a format with one floating-point value); only Cancel ends it.
  void RunChangeCalculator(std::u16string_view caption, std::u16string_view secondLabel, double amountDue,
                           std::u16string_view changeFormat);

  const std::u16string& Result() const { return m_Result; }
  // The display field's text (what has been typed so far).
  std::u16string DisplayText() const;
  bool IsChangeCalculator() const { return m_AmountDue >= 0.00001; }
  const CMenuButtonPanel& Keys() const { return m_Keys; }

 private:
  void RunModal();
  void OnInitDialog() override;
  void OnTimer(gui::UINT_PTR id) override;
  void OnLButtonUp(gui::WPARAM wParam, gui::LPARAM lParam) override;
  void OnCommand(gui::WORD id, gui::WORD code, gui::LPARAM control) override;
  void OnPaint() override;
  void OnDestroy() override;
  void CreateControls();
  void AppendKey(char16_t ch);
  void Backspace();
  void Accept();
  void ShowChange();
  void SetDisplayText(const std::u16string& text);
  void FitDisplayFont(const std::u16string& text);

  std::vector<std::unique_ptr<CStaticLabel>> m_Labels;
  CMenuButtonPanel m_Keys;
  int m_MaxLength = kDefaultMaxLength;
  double m_AmountDue = 0;
  std::u16string m_ChangeFormat;
  std::u16string m_Result;
  std::u16string m_Caption;
  std::u16string m_SecondLabel;
  gui::HFONT m_DisplayFont = nullptr;  // the display's font when a long entry made it smaller
  int m_DisplayFontHeight = 0;
};

// Where a key of the number pad lies in the layout in use (the dialog's client coordinates); empty for no key.
gui::RECT NumPadKeyRect(gui::UINT keyId);

// The text the next number pad shows at its start (a table picked on the hall plan). The next pad to open takes it
// and empties it, so it never shows in a later entry.
void SetNumPadDefaultText(std::u16string_view text);
std::u16string NumPadDefaultText();
