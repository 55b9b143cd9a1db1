#pragma once
// The process entry: it sits above every other folder, since it hands a start to the -test command
// line as well as to the menu and the hook host.
#include <windows.h>

namespace PlvApp {

// The whole process: branch-offs, single instance, COM, the main window and its message loop.
int WinMain(HINSTANCE instance);

} // namespace PlvApp
