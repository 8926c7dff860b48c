// Making and freeing the application objects.
#include "client/screens/App.h"

#include "client/controls/ImageCache.h"
#include "client/core/HallPlans.h"
#include "client/core/Log.h"
#include "client/core/Strings.h"
#include "client/core/WaiterSession.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Dialogs.h"

namespace {

// The labels of a message box's buttons, in the language of the settings.
std::u16string MessageBoxButtonText(int buttonId) {
  switch (buttonId) {
    case gui::IDOK: return GetString(kTextOk);
    case gui::IDCANCEL: return GetString(kTextCancel);
    case gui::IDYES: return GetString(kTextYes);
    case gui::IDNO: return GetString(kTextNo);
    default: return {};
  }
}

}  // namespace

void CreateAppObjects() {
  g_pSession = new CWaiterSession;
  // The plans of the last run: the main screen shows them at once, and the first synchronisation compares them
  // with the server's.
  LoadPlansFile(*g_pSession->m_pHallPlans);
  g_pImageCache = new CImageCache;
  CLog::Create(0);
  // Message boxes say Yes and No in the language of the settings, as every other text the waiter reads.
  gui::SetMessageBoxLabelSource(MessageBoxButtonText);
}

void DestroyAppObjects() {
  // The registration and the bill exchange work on the session: its destructor ends them first.
  delete g_pSession;
  g_pSession = nullptr;
  delete g_pImageCache;
  g_pImageCache = nullptr;
  CLog::Close();
  gui::SetMessageBoxLabelSource(nullptr);
}
