#pragma once
// The one record of heap objects posted to the list windows and not yet taken. Every sender,
// on any thread, posts through Post; the receiving window proc accepts an lParam only through
// Take, so a pointer that teardown already freed (or that never came from a sender) is never
// used. Whoever removes an entry from the record owns the object: the receiver after Take, the
// sender when posting failed, Purge at teardown.
#include <windows.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace PlvPayloads {

using Deleter = void (*)(void* payload);

// Registers the payload for (window, message) and posts it with wParam; false (payload freed)
// when the window is null, gone or purged (PurgeWindow), or PostMessageW fails. A null payload is
// refused.
bool PostRaw(HWND window, UINT message, WPARAM wParam, void* payload, Deleter deleter);
// The registered payload posted to the window with that message and lParam, taken out of the
// record; null when the record does not hold it.
void* TakeRaw(HWND window, UINT message, LPARAM lParam);
// Frees a registered payload that the receiver has no use for; false when it is not registered.
bool Discard(HWND window, UINT message, LPARAM lParam);
// Removes every queued message of that number for the window (from the calling thread's queue)
// and frees every payload the record still holds for the pair. Returns the payloads freed.
size_t Purge(HWND window, UINT message);
// Frees every payload the record holds for the window, whatever the message, and forgets its
// commands. Called as the window goes: from then on every post of a payload or a command to it is
// refused, so that a sender let go by a bounded stop, or one never stopped, leaves nothing behind.
size_t PurgeWindow(HWND window);
// Payloads registered and not taken, for one pair or (window null) in all.
size_t Pending(HWND window = nullptr, UINT message = 0);
// The window and message of each payload registered and not taken, in the order posted: a test
// that finds one left names its sender.
struct PendingPair {
    HWND window;
    UINT message;
};
std::vector<PendingPair> PendingPairs();

template <typename T>
bool Post(HWND window, UINT message, WPARAM wParam, T* payload)
{
    return PostRaw(window, message, wParam, payload, [](void* p) { delete static_cast<T*>(p); });
}

template <typename T>
bool Post(HWND window, UINT message, WPARAM wParam, std::unique_ptr<T> payload)
{
    return Post<T>(window, message, wParam, payload.release());
}

template <typename T>
std::unique_ptr<T> Take(HWND window, UINT message, LPARAM lParam)
{
    return std::unique_ptr<T>(static_cast<T*>(TakeRaw(window, message, lParam)));
}

// Commands: private messages without a heap object that make a window act (open a dialog, ask a
// question, hide the menu, undo a move). Any program of the desktop can post a window a WM_APP
// message, and a posted message names no sender: the window acts on such a message only when
// TakeCommand finds it in the record, where this process's sender put it.
//
// Records the command and posts it; false (nothing recorded) when the window is gone or purged or
// the post fails.
bool PostCommand(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// Records the command for the length of a SendMessageW and returns the window's answer; a
// receiver that did not take it leaves nothing behind.
LRESULT SendCommand(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// True when this process recorded the command for the window, which is taken out of the record.
bool TakeCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Commands recorded and not taken, for one window or (null) in all.
size_t PendingCommands(HWND window = nullptr);

} // namespace PlvPayloads
