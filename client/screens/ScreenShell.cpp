// The device's keys, full-screen screens and their message boxes.
#include "client/screens/ScreenShell.h"

#include <atomic>
#include <string>

#include "client/controls/Layout.h"
#include "client/core/Strings.h"
#include "platform/os/Registry.h"

using namespace gui;

namespace {

std::atomic<HWND> g_keyTarget{nullptr};
HHOOK g_keyboardHook = nullptr;

constexpr UINT kFirstApplicationKey = 193;
constexpr UINT kLastApplicationKey = 207;
constexpr const char* kStartButtonKey = "SOFTWARE\\Microsoft\\Shell\\Keys\\40C3";

}  // namespace

void SetKeyTargetWindow(HWND hwnd) { g_keyTarget = hwnd; }

HWND GetKeyTargetWindow() { return g_keyTarget; }

LRESULT KeyboardHookProc(int code, WPARAM, LPARAM data) {
  const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
  if (code != HC_ACTION || !key) return 1;
  if (!(key->flags & LLKHF_UP)) return 1;
  const HWND target = g_keyTarget;
  if (!target) return 1;
  // The page rocker reports only its release; the screens page on a press.
  const bool pageKey = key->vkCode == VK_F6 || key->vkCode == VK_F7;
  PostMessage(target, pageKey ? WM_KEYDOWN : WM_KEYUP, key->vkCode, 0);
  return 1;
}

void InstallKeyboardHook() {
  if (!g_keyboardHook) g_keyboardHook = SetWindowsHookEx(WH_KEYBOARD_LL, KeyboardHookProc, nullptr, 0);
}

void RemoveKeyboardHook() {
  if (g_keyboardHook) UnhookWindowsHookEx(g_keyboardHook);
  g_keyboardHook = nullptr;
}

void RegisterHardwareKeys(HWND hwnd) {
  for (UINT vk = kFirstApplicationKey; vk <= kLastApplicationKey; ++vk) {
    UnregisterFunc1(MOD_WIN, vk);
    RegisterHotKey(hwnd, int(vk), MOD_WIN, vk);
  }
  if (auto key = os::RegistryKey::Open(kStartButtonKey, false)) {
    key->WriteString("", std::string("\"") + kProgramDevicePath + "\"");
    key->WriteNumber("FLAGS", 0);
  }
}

// The top of the z-order rather than the topmost band: the window system keeps an ordinary window that a screen
// owns (a message box, the input dialog) under a topmost owner, where the waiter could never see it. Nothing but
// the program's own windows shares the device screen, and the on-screen keyboard alone stays above everything.
void ShowFullScreen(HWND hwnd) {
  if (!IsWindow(hwnd)) return;
  SetForegroundWindow(hwnd);
  SetWindowPos(hwnd, HWND_TOP, 0, 0, ScreenWidth(), ScreenHeight(), 0);
}

void ClearClipChildren(HWND hwnd) {
  const LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
  if (style & LONG_PTR(WS_CLIPCHILDREN)) SetWindowLongPtr(hwnd, GWL_STYLE, style & ~LONG_PTR(WS_CLIPCHILDREN));
}

int ScreenMessageBox(HWND screen, std::u16string_view text, std::u16string_view title, UINT type) {
  const std::u16string t(text);
  const std::u16string c(title);
  const int answer = MessageBox(screen, t.c_str(), c.c_str(), type);
  SetKeyTargetWindow(screen);
  ShowFullScreen(screen);
  return answer;
}

int ScreenMessage(HWND screen, int textIndex, int titleIndex, UINT type) {
  // GetString's buffers turn over: both texts are copied before the box opens.
  const std::u16string text = GetString(textIndex);
  const std::u16string title = GetString(titleIndex);
  return ScreenMessageBox(screen, text, title, type);
}
