// The handheld program's entry and message loop: settings, application objects, the first window, and the order in
// which they come and go.
#pragma once

#include <string>

#include "platform/gui/Types.h"

// Reads the settings, makes the application objects, runs the program and frees them again; returns Run's result.
int WinMain(gui::HINSTANCE instance, gui::HINSTANCE previous, const std::u16string& commandLine, int showCommand);
// Creates the first window and runs the message loop until the quit message; 0 when the window cannot be made.
int Run(const std::u16string& commandLine, int showCommand);

// Asks the program to end, from any thread (a signal, the device window's close box): the first window closes.
void RequestProgramClose();
