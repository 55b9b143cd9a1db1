#pragma once
// A thread's own key state against the system's. On Windows the thread that takes the foreground
// has its key state brought up to the system's; Wine leaves it as the thread last read it, so a
// key whose press the thread read and whose release went to another window stays down for it
// (seen: Ctrl of a Ctrl+Esc that hid the menu was let go over the window in front, and the letters
// of the next show reached the search box as Ctrl+W, Ctrl+O, ...).
#include <windows.h>

#include <cstdint>

namespace PlvKeyState {

// Keys down in state (GetKeyboardState's form) that systemDown has up are let go; toggles stay.
// How many were.
int LetGoKeysUpInSystem(BYTE state[256], const bool systemDown[256]);

// This thread, having taken the foreground, has its key state brought up to the system's where
// Wine left it behind: only under Wine, where nothing else does it. What the thread read of Shift
// and Ctrl before (FollowReadKeys) is forgotten.
void CatchUpWithSystem();

// Shift and Ctrl as the key messages a thread read since it was activated left them: 0 none read,
// 1 down, 2 up.
struct ReadModifiers {
    uint8_t shift = 0;
    uint8_t ctrl = 0;
};
// A key message the thread read (WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN or WM_SYSKEYUP and its virtual
// key): true when it was Shift or Ctrl, noted in read.
bool NoteModifier(ReadModifiers& read, UINT message, WPARAM vk);
// Shift and Ctrl in state (GetKeyboardState's form) put where read has them, a side's key held
// where the thread holds one; how many keys changed.
int PutReadModifiers(const ReadModifiers& read, BYTE state[256]);

// Before the UI thread translates a message it read. Under Wine a window that takes the keyboard
// takes the X server's key state when its thread next handles its X events, which may come between
// any two key messages: the keys the hook host hands on were typed before and are up for the X
// server, so that a Shift or Ctrl the host pressed again before a letter was let go under it (seen:
// Ctrl held over Ctrl+Esc and A typed with it, handed on as Ctrl, A: the search box typed "a"). A
// key the host handed on (handedOn) goes with Shift and Ctrl as the key messages read since the
// activation left them. Only under Wine.
void FollowReadKeys(const MSG& message, bool handedOn);

} // namespace PlvKeyState
