#pragma once
// The one record of heap objects posted to the list windows and not yet taken. Every sender,
// on any thread, posts through Post; the receiving window proc accepts an lParam only through
// Take, so a pointer that teardown already freed (or that never came from a sender) is never
// used. Whoever removes an entry from the record owns the object: the receiver after Take, the
// sender when posting failed, Purge at teardown.
#include <windows.h>

#include <cstddef>
#include <memory>

namespace PlvPayloads {

using Deleter = void (*)(void* payload);

// Registers the payload for (window, message) and posts it with wParam; false (payload freed)
// when the window is null or PostMessageW fails. A null payload is refused.
bool PostRaw(HWND window, UINT message, WPARAM wParam, void* payload, Deleter deleter);
// The registered payload posted to the window with that message and lParam, taken out of the
// record; null when the record does not hold it.
void* TakeRaw(HWND window, UINT message, LPARAM lParam);
// Frees a registered payload that the receiver has no use for; false when it is not registered.
bool Discard(HWND window, UINT message, LPARAM lParam);
// Removes every queued message of that number for the window (from the calling thread's queue)
// and frees every payload the record still holds for the pair. Returns the payloads freed.
size_t Purge(HWND window, UINT message);
// Frees every payload the record holds for the window, whatever the message.
size_t PurgeWindow(HWND window);
// Payloads registered and not taken, for one pair or (window null) in all.
size_t Pending(HWND window = nullptr, UINT message = 0);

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

} // namespace PlvPayloads
