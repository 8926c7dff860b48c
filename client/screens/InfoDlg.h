// A line of text on the whole screen for a moment ("Order creating...", "Seat adding..."), shown right before a
// request that holds the screen while it waits for the server. It closes by itself about 50 ms after it opened.
#pragma once

#include <string>
#include <string_view>

#include "client/screens/ScreenShell.h"

class CInfoDlg : public CScreenShell {
 public:
  static constexpr int kTemplate = 243;
  static constexpr gui::UINT kTextId = 1004;
  static constexpr gui::UINT kShowText = 1004;  // command: the text control takes the text
  static constexpr gui::UINT kEnd = 1101;       // command: ends the dialog with its parameter
  static constexpr gui::UINT kCloseDelayMs = 50;

  explicit CInfoDlg(std::u16string_view text = {}) : m_Text(text) {}
  ~CInfoDlg() override;

  void SetText(std::u16string_view text) { m_Text = text; }
  const std::u16string& Text() const { return m_Text; }
  // Runs modally over the owner; returns once the dialog has closed itself.
  gui::INT_PTR Run(gui::HWND owner);

 private:
  void OnInitDialog() override;
  void OnCommand(gui::WORD id, gui::WORD code, gui::LPARAM control) override;
  void OnTimer(gui::UINT_PTR id) override;
  void OnActivate(gui::WPARAM state) override;
  gui::HWND m_TextControl = nullptr;
  gui::HFONT m_Font = nullptr;
  std::u16string m_Text;
};

// Shows message `index` (GetString) in an information dialog over the owner.
void ShowInfoDialog(gui::HWND owner, int index);
