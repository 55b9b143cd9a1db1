#pragma once
// A thread's own key state against the system's. On Windows the thread that takes the foreground
// has its key state brought up to the system's; Wine leaves it as the thread last read it, so a
// key whose press the thread read and whose release went to another window stays down for it
// (seen: Ctrl of a Ctrl+Esc that hid the menu was let go over the window in front, and the letters
// of the next show reached the search box as Ctrl+W, Ctrl+O, ...).
#include <windows.h>

namespace PlvKeyState {

// Keys down in state (GetKeyboardState's form) that systemDown has up are let go; toggles stay.
// How many were.
int LetGoKeysUpInSystem(BYTE state[256], const bool systemDown[256]);

// This thread, having taken the foreground, has its key state brought up to the system's where
// Wine left it behind: only under Wine, where nothing else does it.
void CatchUpWithSystem();

} // namespace PlvKeyState
