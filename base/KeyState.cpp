/*
 * Corrects the calling thread's keyboard state under Wine, and does nothing elsewhere. On
 * activation the notes on Shift and Ctrl are cleared and keys the system has up are let go; after
 * that each key message read either updates the notes or, when it was handed on, has the state put
 * in line with them. Both paths work on a copy of the state and write it back only when a key in
 * it changed.
 */
#include "base/KeyState.h"

#include "base/App.h"
#include "base/Log.h"

namespace PlvKeyState {

namespace {

// The UI thread's alone.
ReadModifiers readSinceActivation;

bool IsKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// One of Shift and Ctrl (generic, left and right keys) put where read says: 0 leaves it.
int Put(uint8_t read, BYTE state[256], int generic, int left, int right)
{
    // The high bit of a key's byte says it is down; the low bit is its toggle, which the masks
    // here leave alone.
    const bool down = (state[generic] & 0x80) != 0;
    const bool sideDown = ((state[left] | state[right]) & 0x80) != 0;
    int changed = 0;
    if (read == 1) {
        if (!down) {
            state[generic] |= 0x80;
            changed++;
        }
        // The left key stands in only when neither side is held: with everything up two bytes
        // change, with the generic and the right key down none does.
        if (!sideDown) {
            state[left] |= 0x80;
            changed++;
        }
    } else if (read == 2) {
        for (int vk : {generic, left, right}) {
            if (state[vk] & 0x80) {
                state[vk] &= static_cast<BYTE>(~0x80);
                changed++;
            }
        }
    }
    return changed;
}

} // namespace

bool NoteModifier(ReadModifiers& read, UINT message, WPARAM vk)
{
    if (!IsKeyMessage(message))
        return false;
    // The WM_SYS forms, sent while Alt is held, count like the plain ones. The last message read
    // of either side's key decides.
    const uint8_t stands = message == WM_KEYDOWN || message == WM_SYSKEYDOWN ? 1 : 2;
    switch (vk) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
        read.shift = stands;
        return true;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        read.ctrl = stands;
        return true;
    default:
        return false;
    }
}

int PutReadModifiers(const ReadModifiers& read, BYTE state[256])
{
    return Put(read.shift, state, VK_SHIFT, VK_LSHIFT, VK_RSHIFT) + Put(read.ctrl, state, VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
}

int LetGoKeysUpInSystem(BYTE state[256], const bool systemDown[256])
{
    int letGo = 0;
    for (int vk = 1; vk < 256; vk++) {
        if ((state[vk] & 0x80) && !systemDown[vk]) {
            state[vk] &= static_cast<BYTE>(~0x80);
            letGo++;
        }
    }
    return letGo;
}

void CatchUpWithSystem()
{
    if (!PlvApp::RunsUnderWine())
        return;
    // Cleared before the state is fetched, so that notes from the last activation are gone even
    // when that call fails.
    readSinceActivation = {};
    BYTE state[256];
    if (!GetKeyboardState(state))
        return;
    // Only a key the thread holds down can be let go: the system is asked about those alone, each
    // question a trip to Wine's server on every show.
    bool systemDown[256] = {};
    for (int vk = 1; vk < 256; vk++)
        systemDown[vk] = (state[vk] & 0x80) && (GetAsyncKeyState(vk) & 0x8000) != 0;
    const int letGo = LetGoKeysUpInSystem(state, systemDown);
    if (letGo > 0 && !SetKeyboardState(state))
        PlvLog::Print("keys", "the thread's key state could not be brought up to the system's (error %lu)",
                      GetLastError());
}

void FollowReadKeys(const MSG& message, bool handedOn)
{
    if (!IsKeyMessage(message.message) || !PlvApp::RunsUnderWine())
        return;
    // NoteModifier stands first so that Shift and Ctrl are noted whether handed on or not; their
    // own messages change no state here.
    if (NoteModifier(readSinceActivation, message.message, message.wParam) || !handedOn)
        return;
    if (readSinceActivation.shift == 0 && readSinceActivation.ctrl == 0)
        return;
    BYTE state[256];
    if (!GetKeyboardState(state))
        return;
    if (PutReadModifiers(readSinceActivation, state) > 0 && !SetKeyboardState(state))
        PlvLog::Print("keys", "Shift and Ctrl could not be put where the keys read left them (error %lu)", GetLastError());
}

} // namespace PlvKeyState
