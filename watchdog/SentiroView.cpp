// The watchdog's form, memo, menu, notification-area icon and timer, kept in step with the form's model.
#include "watchdog/SentiroView.h"

#include <atomic>

#include "platform/forms/Forms.h"

namespace {

constexpr int kClientWidth = 320;
constexpr int kClientHeight = 72;
constexpr int kMenuHeight = 24;

std::atomic<gui::HWND> g_liveWindow{nullptr};
std::atomic<bool> g_closeRequested{false};

// The form with the menu's shortcut: Ctrl+C closes it as its Close item does.
class TSentiroWindow : public forms::Form {
 public:
  using forms::Form::Form;

 protected:
  // Control counts as held when GetKeyState's result is negative, which means its high bit is set.
  // Ctrl+C is handled here with result 0, and every other message goes to the base form.
  bool OnMessage(gui::UINT msg, gui::WPARAM wParam, gui::LPARAM lParam, gui::LRESULT& result) override {
    if (msg == gui::WM_KEYDOWN && wParam == 'C' && gui::GetKeyState(gui::VK_CONTROL) < 0) {
      Close();
      result = 0;
      return true;
    }
    return forms::Form::OnMessage(msg, wParam, lParam, result);
  }
};

// Turns the icon's pointer message into the model's tray event. Anything other than a left
// double-click or a right button release becomes Other.
TForm1::TTrayEvent TrayEvent(gui::UINT pointerMessage) {
  if (pointerMessage == gui::WM_LBUTTONDBLCLK) return TForm1::TTrayEvent::LeftDoubleClick;
  if (pointerMessage == gui::WM_RBUTTONUP) return TForm1::TTrayEvent::RightButtonUp;
  return TForm1::TTrayEvent::Other;
}

}  // namespace

// The form has no menu bar among its components: the main menu's two items stand as a row of buttons at its top.
struct TSentiroView::Parts {
  // The buttons sit side by side, at x 0 to 80 and 80 to 190, and the memo sits below them at y 24
  // + 16 = 40. The icon's id and callback message come from a default-built TNotifyIconData.
  explicit Parts(const std::string& caption)
      : form(forms::Form::Options{caption, kClientWidth, kClientHeight, true, true, forms::WindowState::Minimised}),
        closeMenu(&form, 0, 0, 80, kMenuHeight, SentiroLayout::kCloseMenu),
        restartMenu(&form, 80, 0, 110, kMenuHeight, SentiroLayout::kRestartMenu),
        memo(&form, 8, kMenuHeight + 16, ""),
        timer(SentiroLayout::kTimerInterval, false),
        icon(TNotifyIconData{}.uID, TNotifyIconData{}.uCallbackMessage, caption) {}

  // The form is declared first because members are built in declaration order and the buttons and
  // memo take its address.
  TSentiroWindow form;
  forms::PictureButton closeMenu;
  forms::PictureButton restartMenu;
  forms::Label memo;
  forms::Timer timer;
  forms::NotifyIcon icon;
};

// Initialises the application with the backend chosen automatically, then reports whether a
// display was found.
bool StartSentiroDisplay() {
  gui::DisplaySettings settings;
  settings.backend = gui::BackendKind::Automatic;
  forms::Application::Instance().Initialise(settings);
  return forms::Application::Instance().HasDisplay();
}

// The form is not shown at start (SetShowMainForm(false)). Its handle is published so that
// RequestClose can reach it from any thread.
TSentiroView::TSentiroView(TForm1& model) : m_model(model), m_parts(std::make_unique<Parts>(model.Caption)) {
  Parts& p = *m_parts;
  g_liveWindow = p.form.Handle();
  forms::Application& app = forms::Application::Instance();
  app.SetTitle(model.Caption);
  app.SetMainForm(&p.form);
  app.SetShowMainForm(false);

  // Every service captures this view. The destructor clears each one, so the model cannot call
  // into a destroyed view.
  TSentiroServices& services = m_model.Services();
  services.RegisterWindowMessage = [](const std::string& name) {
    return gui::RegisterWindowMessage(gui::Utf8ToWide(name).c_str());
  };
  services.AddNotifyIcon = [this](const TNotifyIconData& data) {
    m_parts->icon.SetTip(data.szTip);
    m_parts->icon.Add();
  };
  services.BringToFront = [this] { gui::SetForegroundWindow(m_parts->form.Handle()); };
  services.OpenPopupAtCursor = [this] { m_parts->icon.ShowMenu(); };
  services.Repaint = [this] { m_parts->form.Invalidate(); };
  services.EndProgram = [] { forms::Application::Instance().Terminate(); };

  p.closeMenu.OnClick = [this] { m_parts->form.Close(); };
  p.restartMenu.OnClick = [this] { m_model.RestartWBXMIClick(); };
  p.icon.Menu().Add(SentiroLayout::kClosePopup, [this] { m_parts->form.Close(); });
  p.icon.Menu().Add(SentiroLayout::kRestartMenu, [this] { m_model.RestartWBXPMIClick(); });
  // The model's Visible is updated from the real window just before each tray event, so the model
  // acts on current visibility.
  p.icon.OnPointer = [this](gui::UINT pointerMessage) {
    m_model.Visible = gui::IsWindowVisible(m_parts->form.Handle());
    m_model.OnNotifyIcon(TrayEvent(pointerMessage));
  };
  // The icon is added again by the notification area's own handling; the model repaints.
  p.icon.OnTaskbarCreated = [this] { m_model.OnWindowMessage(m_model.iTaskbarMsg); };
  // Each tick refreshes afterwards, so the memo text and timer state follow whatever TimerTimer
  // changed.
  p.timer.OnTimer = [this] {
    m_model.TimerTimer();
    Refresh();
  };
  p.form.OnCloseQuery = [this](bool& canClose) { canClose = m_model.FormCloseQuery(); };
  // Clearing the handle makes a later RequestClose set the pending flag instead of posting to a
  // freed window.
  p.form.OnClose = [](forms::CloseAction& action) {
    action = forms::CloseAction::Free;
    g_liveWindow = nullptr;
  };
  m_model.OnChange = [this] { Refresh(); };
  Refresh();
}

TSentiroView::~TSentiroView() {
  // OnChange is dropped first so that nothing refreshes a view that is being torn down.
  m_model.OnChange = nullptr;
  TSentiroServices& services = m_model.Services();
  services.RegisterWindowMessage = nullptr;
  services.AddNotifyIcon = nullptr;
  services.BringToFront = nullptr;
  services.OpenPopupAtCursor = nullptr;
  services.Repaint = nullptr;
  services.EndProgram = nullptr;
  g_liveWindow = nullptr;
  // The main form is unset only while it is still this view's form.
  if (forms::Application::Instance().MainForm() == &m_parts->form) forms::Application::Instance().SetMainForm(nullptr);
}

// The memo and timer are touched only where they differ from the model.
void TSentiroView::Refresh() {
  Parts& p = *m_parts;
  if (p.memo.Caption() != m_model.Memo1) p.memo.SetCaption(m_model.Memo1);
  if (p.timer.Enabled() != m_model.TimerEnabled) p.timer.SetEnabled(m_model.TimerEnabled);
}

// The first Refresh applies the timer state left by FormCreate. If the model has already ended, no
// loop runs. A close requested before the loop started is posted once, and the exchange clears the
// flag.
void TSentiroView::Run() {
  Parts& p = *m_parts;
  Refresh();
  if (m_model.Ended()) return;
  forms::Application::Instance().SetMainForm(&p.form);
  if (g_closeRequested.exchange(false)) gui::PostMessage(p.form.Handle(), gui::WM_CLOSE, 0, 0);
  forms::Application::Instance().Run();
  // Once the loop returns, the timer is stopped and the handle withdrawn, so later close requests
  // only set the flag.
  p.timer.SetEnabled(false);
  g_liveWindow = nullptr;
}

// If there is no window, or the post fails, the request waits in g_closeRequested. For example, a
// close requested before construction makes Run post WM_CLOSE as soon as it starts.
void TSentiroView::RequestClose() {
  gui::HWND window = g_liveWindow.load();
  if (!window || !gui::PostMessage(window, gui::WM_CLOSE, 0, 0)) g_closeRequested = true;
}

// These references point into m_parts and are valid only while the view lives.
forms::Form& TSentiroView::Form() { return m_parts->form; }
forms::Label& TSentiroView::Memo() { return m_parts->memo; }
forms::Timer& TSentiroView::Timer() { return m_parts->timer; }
forms::NotifyIcon& TSentiroView::Icon() { return m_parts->icon; }
forms::PictureButton& TSentiroView::CloseMenu() { return m_parts->closeMenu; }
forms::PictureButton& TSentiroView::RestartMenu() { return m_parts->restartMenu; }
