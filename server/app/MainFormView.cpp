// The order server's main window: its form, pages, status grid, password-gated configuration page and save button,
// kept in step with the window's model.
#include "server/app/MainFormView.h"

#include <atomic>

#include "platform/forms/Forms.h"

namespace {

// The window's layout; the design gives the grid's sizes, the rest is laid out to fit them.
constexpr int kClientWidth = 545;
// The grid built from these sizes is 4 + (334 + 1) + (187 + 1) = 527 wide and 4 + 2 × 21 = 46
// high, so it fits the 545 by 260 client area.
constexpr int kClientHeight = 260;

// Atomic because RequestClose reads it from any thread. It holds the form's handle from the
// constructor until OnClose, the end of Run or the destructor clears it; null means there is no
// window to post to.
std::atomic<gui::HWND> g_liveWindow{nullptr};
// Set by RequestClose when no window took the WM_CLOSE. The constructor consumes it with exchange
// and posts the close to the new window.
std::atomic<bool> g_closeRequested{false};
// Read by ShowMainFormMessage for the title. The destructor clears it only while it still names
// that view.
TMainFormView* g_liveView = nullptr;

}  // namespace

// Members are constructed in declaration order. That order must keep form before pages and pages
// before information, configuration and the controls placed on them, because each is built on the
// one before.
struct TMainFormView::Parts {
  explicit Parts(const std::string& caption)
      : form(forms::Form::Options{caption, kClientWidth, kClientHeight, true, true, forms::WindowState::Minimised}),
        pages(&form, 0, 0, kClientWidth, kClientHeight),
        information(pages.AddPage(MainFormLayout::kInformationCaption)),
        configuration(pages.AddPage(MainFormLayout::kConfigurationCaption)),
        grid(information, 0, 0, GridWidth(), GridHeight(), MainFormLayout::kGridColumns, MainFormLayout::kGridRows),
        passwordLabel(configuration, 16, 19, MainFormLayout::kPasswordLabel),
        pwdEdit(configuration, 100, 16, 145, 21),
        group(configuration, 16, 52, 320, 96, MainFormLayout::kConnectionGroup),
        portLabel(&group, 16, 31, MainFormLayout::kPortLabel),
        txtPort(&group, 120, 28, 120, 21),
        adapterNumEdit(&group, 120, 60, 120, 21, "0"),
        save(configuration, 16, 164, 230, 34, MainFormLayout::kSaveButton, forms::PictureButton::Glyph::Save) {
    // Row 0 is the fixed heading row ("Main Server", "Port" from FillStatusGrid), and row 1 holds
    // the values.
    grid.SetFixedColumns(0);
    grid.SetFixedRows(1);
    grid.SetDefaultRowHeight(MainFormLayout::kGridRowHeight);
    for (int c = 0; c < MainFormLayout::kGridColumns; ++c) grid.SetColumnWidth(c, MainFormLayout::kGridColumnWidths[c]);
    grid.SetEnabled(false);
    pwdEdit.SetPasswordChar(char16_t(MainFormLayout::kPasswordChar));
  }

  // Each column takes one extra pixel for its grid line: 4 + 335 + 188 = 527.
  static int GridWidth() {
    int width = 4;  // the grid's sunken edge
    for (int w : MainFormLayout::kGridColumnWidths) width += w + 1;
    return width;
  }
  static int GridHeight() { return 4 + MainFormLayout::kGridRows * (MainFormLayout::kGridRowHeight + 1); }

  forms::Form form;
  forms::PageControl pages;
  forms::TabSheet* information;
  forms::TabSheet* configuration;
  forms::StringGrid grid;
  forms::Label passwordLabel;
  forms::Edit pwdEdit;
  forms::GroupBox group;
  forms::Label portLabel;
  forms::Edit txtPort;
  forms::Edit adapterNumEdit;
  forms::PictureButton save;
};

// The Automatic backend picks a display when one is present. HasDisplay tells the caller whether
// messages can be shown in a box.
bool StartMainFormDisplay() {
  gui::DisplaySettings settings;
  settings.backend = gui::BackendKind::Automatic;
  forms::Application::Instance().Initialise(settings);
  return forms::Application::Instance().HasDisplay();
}

void ShowMainFormMessage(const std::string& text) {
  // The view's caption, or "WBX7" before a view exists, is the fallback. A non-empty application
  // title, which Refresh copies from the model, takes precedence.
  std::string title = g_liveView ? g_liveView->Form().Caption() : std::string("WBX7");
  if (!forms::Application::Instance().Title().empty()) title = forms::Application::Instance().Title();
  std::u16string wideText = gui::Utf8ToWide(text);
  std::u16string wideTitle = gui::Utf8ToWide(title);
  // The owner may be null when the window has closed or never existed.
  gui::MessageBox(g_liveWindow.load(), wideText.c_str(), wideTitle.c_str(), gui::MB_OK);
}

TMainFormView::TMainFormView(TKestrelMain& model)
    : m_model(model), m_parts(std::make_unique<Parts>(model.Caption)) {
  Parts& p = *m_parts;
  g_liveView = this;
  g_liveWindow = p.form.Handle();
  forms::Application::Instance().SetMainForm(&p.form);

  // The model's ActivePage is set from the control before PagesChange runs, since the handler
  // tests it to lock the configuration page.
  p.pages.OnChange = [this] {
    m_model.ActivePage = m_parts->pages.ActivePage() == m_parts->configuration ? TKestrelMain::TPage::Configuration
                                                                                : TKestrelMain::TPage::Information;
    m_model.PagesChange();
    Refresh();
  };
  // While Refresh writes the model into the controls, edits are not copied back, so the model
  // stays the source of what is shown.
  p.pwdEdit.OnChange = [this] {
    if (!m_refreshing) m_model.PwdEdit.Text = m_parts->pwdEdit.Text();
  };
  // Only Enter (13) is handled. The edit's text is copied first because PwdEditKeyPress compares
  // the model's text. Setting key to 0 keeps the Enter from reaching the edit.
  p.pwdEdit.OnKeyPress = [this](char16_t& key) {
    if (key != 13) return;
    m_model.PwdEdit.Text = m_parts->pwdEdit.Text();
    m_model.PwdEditKeyPress(char(key));
    key = 0;
    Refresh();
  };
  p.txtPort.OnChange = [this] {
    if (!m_refreshing) m_model.txtPort.Text = m_parts->txtPort.Text();
  };
  p.adapterNumEdit.OnChange = [this] {
    if (!m_refreshing) m_model.AdapterNumEdit.Text = m_parts->adapterNumEdit.Text();
  };
  p.save.OnClick = [this] {
    m_model.btnSaveSettingsClick();
    Refresh();
  };
  // Clearing the handle makes a later RequestClose record its request instead of posting to a
  // freed window.
  p.form.OnClose = [](forms::CloseAction& action) {
    action = forms::CloseAction::Free;
    g_liveWindow = nullptr;
  };
  // ServerApp wraps this callback after the view is built, so presence updates follow every
  // refresh.
  m_model.OnChange = [this] { Refresh(); };
  Refresh();
  // A close asked for before the window existed reaches it now, so it also ends a message box the model shows
  // before Run.
  if (g_closeRequested.exchange(false)) gui::PostMessage(p.form.Handle(), gui::WM_CLOSE, 0, 0);
}

TMainFormView::~TMainFormView() {
  // This stops the model from calling Refresh on a destroyed view, wrapper included.
  m_model.OnChange = nullptr;
  if (g_liveView == this) g_liveView = nullptr;
  g_liveWindow = nullptr;
  if (forms::Application::Instance().MainForm() == &m_parts->form) forms::Application::Instance().SetMainForm(nullptr);
}

void TMainFormView::Refresh() {
  Parts& p = *m_parts;
  m_refreshing = true;
  p.form.SetCaption(m_model.Caption);
  forms::Application::Instance().SetTitle(m_model.ApplicationTitle);
  for (int c = 0; c < MainFormLayout::kGridColumns; ++c) {
    for (int r = 0; r < MainFormLayout::kGridRows; ++r) p.grid.SetCell(c, r, m_model.StatusGrid[c][r]);
  }
  p.pages.SetActivePage(m_model.ActivePage == TKestrelMain::TPage::Configuration ? p.configuration : p.information);
  p.pwdEdit.SetText(m_model.PwdEdit.Text);
  p.pwdEdit.SetEnabled(m_model.PwdEdit.Enabled);
  p.txtPort.SetText(m_model.txtPort.Text);
  p.txtPort.SetEnabled(m_model.txtPort.Enabled);
  p.adapterNumEdit.SetText(m_model.AdapterNumEdit.Text);
  p.adapterNumEdit.SetEnabled(m_model.AdapterNumEdit.Enabled);
  // The model names the control to focus when a handler moves the focus; the view follows once per change.
  if (m_model.Focus != m_shownFocus) {
    // Recording the shown focus means a focus the user moved by hand is not pulled back by later
    // refreshes; only a new Focus from the model moves it.
    m_shownFocus = m_model.Focus;
    switch (m_model.Focus) {
      case TKestrelMain::TControl::PwdEdit: p.pwdEdit.SetFocus(); break;
      case TKestrelMain::TControl::txtPort: p.txtPort.SetFocus(); break;
      case TKestrelMain::TControl::AdapterNumEdit: p.adapterNumEdit.SetFocus(); break;
      case TKestrelMain::TControl::None: break;
    }
  }
  m_refreshing = false;
}

void TMainFormView::Run() {
  Parts& p = *m_parts;
  // Minimised is true unless the model changed it, so the window starts minimised.
  p.form.SetWindowState(m_model.Minimised ? forms::WindowState::Minimised : forms::WindowState::Normal);
  forms::Application::Instance().SetMainForm(&p.form);
  forms::Application::Instance().Run();
  g_liveWindow = nullptr;
}

void TMainFormView::RequestClose() {
  gui::HWND window = g_liveWindow.load();
  // If there is no window or the post fails, the flag carries the request to the next view built.
  if (!window || !gui::PostMessage(window, gui::WM_CLOSE, 0, 0)) g_closeRequested = true;
}

forms::Form& TMainFormView::Form() { return m_parts->form; }
forms::PageControl& TMainFormView::Pages() { return m_parts->pages; }
forms::StringGrid& TMainFormView::StatusGrid() { return m_parts->grid; }
forms::Edit& TMainFormView::PwdEdit() { return m_parts->pwdEdit; }
forms::Edit& TMainFormView::TxtPort() { return m_parts->txtPort; }
forms::Edit& TMainFormView::AdapterNumEdit() { return m_parts->adapterNumEdit; }
forms::PictureButton& TMainFormView::SaveButton() { return m_parts->save; }
