// Registers the window system's own classes: the standard controls and the dialog classes.
#include "platform/gui/ControlsCore.h"
#include "platform/gui/Dialogs.h"

namespace gui::core {

// Registers each control class in the table under its global class style, then marks the class
// record as a system class; the dialog class is registered last.
void RegisterSystemClasses() {
  struct Entry {
    const char16_t* name;
    WNDPROC proc;
    UINT style;
  };
  const Entry entries[] = {
      {WC_BUTTON, ButtonProc, CS_DBLCLKS | CS_PARENTDC},
      {WC_STATIC, StaticProc, CS_PARENTDC},
      {WC_EDIT, EditProc, CS_DBLCLKS | CS_PARENTDC},
      {WC_COMBOBOX, ComboBoxProc, CS_DBLCLKS | CS_PARENTDC},
      {WC_COMBOLBOX, ComboListProc, CS_DBLCLKS},
      {WC_LISTVIEW, ListViewProc, CS_DBLCLKS},
      {WC_HEADER, HeaderProc, CS_DBLCLKS},
  };
  for (const Entry& e : entries) {
    WNDCLASS wc;
    wc.style = e.style | CS_GLOBALCLASS;
    wc.lpfnWndProc = e.proc;
    wc.lpszClassName = e.name;
    RegisterClass(wc);
    // The lock is held only for the lookup and flag write, and is released at the end of each
    // iteration.
    Lock lock(Mutex());
    // If no record is found for the name, nothing is marked.
    if (ClassRecord* c = FindClass(e.name)) c->system = true;
  }
  RegisterDialogClass();
}

}  // namespace gui::core
