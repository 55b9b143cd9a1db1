// The real Windows calls of the power and session actions.
#include "integration/Power.h"

#include <wtsapi32.h>

namespace PlvPower {

namespace {

// Implements the System interface with direct Win32 calls and holds the one instance the process
// uses. BOOL results that need an error code pass through ErrorOf, which reads GetLastError
// straight after the call, so nothing may run between the two. Queries return false on failure and
// hand their values back through references. CurrentSystem returns whatever Installed holds: a
// WindowsSystem until InstallSystem puts another in its place.
DWORD ErrorOf(BOOL ok)
{
    return ok ? 0 : GetLastError();
}

class WindowsSystem final : public System {
public:
    DWORD LockWorkStation() override { return ErrorOf(::LockWorkStation()); }
    DWORD DisconnectSession() override
    {
        // The final FALSE means the call does not wait, so 0 says that the disconnect was
        // accepted, not that it has finished.
        return ErrorOf(WTSDisconnectSession(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, FALSE));
    }
    DWORD SignOut(UINT flags, DWORD reason) override { return ErrorOf(ExitWindowsEx(flags, reason)); }
    void MonitorOff(HWND window) override { SendMessageW(window, WM_SYSCOMMAND, SC_MONITORPOWER, 2); }
    DWORD OpenProcessToken(HANDLE& token) override
    {
        return ErrorOf(::OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    }
    DWORD LookupShutdownPrivilege(LUID& luid) override
    {
        return ErrorOf(LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &luid));
    }
    bool AdjustPrivileges(HANDLE token, const TOKEN_PRIVILEGES& state, TOKEN_PRIVILEGES* previous, DWORD previousSize,
                          DWORD& lastError) override
    {
        TOKEN_PRIVILEGES copy = state;
        DWORD returned = 0;
        SetLastError(0);
        // The call can succeed without granting the privilege and says so only through the last
        // error (ERROR_NOT_ALL_ASSIGNED), so both results go to the caller. Without a previous
        // buffer, its size and length pointer must be zero and null too.
        const BOOL ok = AdjustTokenPrivileges(token, FALSE, &copy, previous ? previousSize : 0, previous,
                                              previous ? &returned : nullptr);
        lastError = GetLastError();
        return ok != FALSE;
    }
    void CloseToken(HANDLE token) override { CloseHandle(token); }
    DWORD SetSuspendState(bool hibernate) override
    {
        // The last FALSE leaves wake events enabled, so a wake timer can still rouse the machine.
        return ::SetSuspendState(hibernate ? TRUE : FALSE, FALSE, FALSE) ? 0 : GetLastError();
    }
    DWORD Shutdown(DWORD flags) override
    {
        // InitiateShutdownW returns its error code directly, so ErrorOf has no place here. The 0
        // is the grace period in seconds.
        return InitiateShutdownW(nullptr, nullptr, 0, flags, SHTDN_REASON_FLAG_PLANNED);
    }
    bool PowerCapabilities(SYSTEM_POWER_CAPABILITIES& capabilities) override
    {
        return GetPwrCapabilities(&capabilities) != FALSE;
    }
    bool RemoteSession() override { return GetSystemMetrics(SM_REMOTESESSION) != 0; }
    bool OwnSessionId(DWORD& session) override
    {
        return ProcessIdToSessionId(GetCurrentProcessId(), &session) != FALSE;
    }
    bool SessionIds(std::vector<DWORD>& sessions) override
    {
        WTS_SESSION_INFOW* info = nullptr;
        DWORD count = 0;
        if (!WTSEnumerateSessionsW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &info, &count))
            return false;
        // Ids are appended: whatever the caller's vector already held stays in front.
        for (DWORD i = 0; i < count; i++)
            sessions.push_back(info[i].SessionId);
        WTSFreeMemory(info);
        return true;
    }
    bool SessionUserName(DWORD session, std::wstring& name) override
    {
        wchar_t* buffer = nullptr;
        DWORD bytes = 0;
        if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, session, WTSUserName, &buffer, &bytes))
            return false;
        if (buffer)
            name = buffer;
        // WTS allocated the buffer, so it goes back through WTSFreeMemory once the text is copied.
        WTSFreeMemory(buffer);
        return true;
    }
};

// A function-local static is built on first use, so static initialisers in other source files can
// call CurrentSystem at any time.
std::unique_ptr<System>& Installed()
{
    static std::unique_ptr<System> system = std::make_unique<WindowsSystem>();
    return system;
}

} // namespace

System& CurrentSystem()
{
    return *Installed();
}

// A null pointer is ignored, which keeps the dereference in CurrentSystem valid. Replacing
// destroys the former system, so references taken from CurrentSystem before must not be used
// afterwards.
void InstallSystem(std::unique_ptr<System> system)
{
    if (system)
        Installed() = std::move(system);
}

} // namespace PlvPower
