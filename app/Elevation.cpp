/*
 * Reads the elevation type of a process's token as a small number and sets a named event if it
 * exists.
 */
#include "app/Elevation.h"

#include <windows.h>

namespace PlvElevation {

int ElevationType(unsigned long processId)
{
    // GetCurrentProcess gives a pseudo handle that needs no closing; only the one from OpenProcess
    // is closed below.
    HANDLE process = processId == 0 ? GetCurrentProcess()
                                     : OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return 0;
    // Stays 0 when the token cannot be opened or queried, which keeps a failure apart from 1, the
    // default type.
    int type = 0;
    HANDLE token = nullptr;
    if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
        TOKEN_ELEVATION_TYPE value = TokenElevationTypeDefault;
        DWORD size = 0;
        if (GetTokenInformation(token, TokenElevationType, &value, sizeof(value), &size))
            type = value == TokenElevationTypeFull ? 2 : value == TokenElevationTypeLimited ? 3 : 1;
        CloseHandle(token);
    }
    if (processId != 0)
        CloseHandle(process);
    return type;
}

const char* ElevationName(int type)
{
    switch (type) {
    case 1: return "default";
    case 2: return "full";
    case 3: return "limited";
    default: return "unknown";
    }
}

void SignalDeElevated()
{
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, L"Local\\TavikPilvandorDeElevated");
    if (!event)
        return;
    SetEvent(event);
    CloseHandle(event);
}

} // namespace PlvElevation
