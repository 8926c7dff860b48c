// A handheld's turn: its program runs from the start window until the waiter leaves it.
#include "tools/waiter/Turn.h"

#include "client/screens/StartDlg.h"
#include "platform/gui/Gui.h"
#include "tools/waiter/Handheld.h"
#include "tools/waiter/Script.h"
#include "tools/waiter/Waiter.h"

namespace waiter {

bool PlayTurn(THandheld& handheld, TScript& script, std::initializer_list<TWaiter*> waiters, std::string& error) {
  if (!handheld.PowerOn(error)) return false;
  bool played = false;
  {
    CStartDlg start;
    if (!start.CreateStartWindow()) {
      error = handheld.Name() + ": the program's start window cannot be made";
    } else {
      for (TWaiter* w : waiters) {
        w->SetStartWindow(&start);
        w->SetHandheld(&handheld);
      }
      script.Start();
      gui::RunMessageLoop();
      for (TWaiter* w : waiters) {
        w->SetStartWindow(nullptr);
        w->SetHandheld(nullptr);
      }
      if (script.Failed()) error = script.Failure();
      else if (!script.Done()) error = handheld.Name() + ": the program ended with the waiter's steps left";
      else if (gui::IsWindow(start.hwnd)) error = handheld.Name() + ": the program did not end";
      else played = true;
      if (gui::IsWindow(start.hwnd)) {
        // The loops ended without the program: it is shut down as its exit would, the quit it posts taken back.
        start.Shutdown(-1);
        gui::MSG msg;
        while (gui::PeekMessage(&msg, nullptr, 0, 0, gui::PM_REMOVE)) {
        }
      }
    }
  }
  handheld.PowerOff();
  return played;
}

}  // namespace waiter
