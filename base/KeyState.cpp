#include "base/KeyState.h"

#include "base/App.h"
#include "base/Log.h"

namespace PlvKeyState {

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

} // namespace PlvKeyState
