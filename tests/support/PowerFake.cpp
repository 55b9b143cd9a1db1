/*
 * Stands in for the operating system's power and session calls, so that a test can see what would
 * have been asked of the machine. An action appends a line to calls and, where it can fail, takes
 * its result from the errors map; the queries only copy out fields the test has set.
 * InstallPowerFake has to run before Power() is used, since Power() dereferences the pointer set
 * there.
 */
#include "PowerFake.h"

#include <cstdio>

namespace PlvTestSupport {

namespace {

// Borrowed: InstallSystem takes the ownership, and this pointer only keeps the concrete type
// within reach of the tests.
PowerFake* installed = nullptr;

std::string Hex(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", static_cast<unsigned long>(value));
    return text;
}

// A handle value no real token has; only ever passed back to the fake.
HANDLE const FakeToken = reinterpret_cast<HANDLE>(static_cast<intptr_t>(0x7A11));

} // namespace

// Assigns over the object in place, so the installed pointer stays valid.
void PowerFake::Reset()
{
    *this = PowerFake();
}

// Looks up the bare call name, without the arguments that calls records, so one entry covers every
// set of flags.
DWORD PowerFake::Answer(const std::string& call)
{
    auto found = errors.find(call);
    return found == errors.end() ? 0 : found->second;
}

DWORD PowerFake::LockWorkStation()
{
    calls.push_back("LockWorkStation");
    return Answer("LockWorkStation");
}

DWORD PowerFake::DisconnectSession()
{
    calls.push_back("WTSDisconnectSession");
    return Answer("WTSDisconnectSession");
}

DWORD PowerFake::SignOut(UINT flags, DWORD reason)
{
    calls.push_back("ExitWindowsEx " + Hex(flags) + " " + Hex(reason));
    return Answer("ExitWindowsEx");
}

void PowerFake::MonitorOff(HWND window)
{
    calls.push_back(std::string("SC_MONITORPOWER 0x2") + (window ? "" : " nowindow"));
}

DWORD PowerFake::OpenProcessToken(HANDLE& token)
{
    calls.push_back("OpenProcessToken");
    DWORD error = Answer("OpenProcessToken");
    // The token is left untouched on an error, so a caller that goes on regardless shows up as
    // "badtoken" later.
    if (error == 0)
        token = FakeToken;
    return error;
}

DWORD PowerFake::LookupShutdownPrivilege(LUID& luid)
{
    calls.push_back("LookupPrivilegeValueW");
    luid = {19, 0};
    return Answer("LookupPrivilegeValueW");
}

// A non-null previous marks the enabling call, a null one the restoring call. Only enabling can
// fail; with adjustLastError at 1300 and no error entry it returns true with lastError 1300.
bool PowerFake::AdjustPrivileges(HANDLE token, const TOKEN_PRIVILEGES& state, TOKEN_PRIVILEGES* previous, DWORD,
                                 DWORD& lastError)
{
    const bool enabling = state.PrivilegeCount == 1 && state.Privileges[0].Attributes == SE_PRIVILEGE_ENABLED;
    calls.push_back(std::string(previous ? "AdjustTokenPrivileges enable" : "AdjustTokenPrivileges restore") +
                    (token == FakeToken ? "" : " badtoken") + (previous && !enabling ? " notenabling" : ""));
    if (previous) {
        // The privilege was off before: the saved state turns it off again.
        previous->PrivilegeCount = 1;
        previous->Privileges[0].Luid = state.Privileges[0].Luid;
        previous->Privileges[0].Attributes = 0;
        const DWORD error = Answer("AdjustTokenPrivileges");
        lastError = error != 0 ? error : adjustLastError;
        return error == 0;
    }
    lastError = 0;
    return true;
}

void PowerFake::CloseToken(HANDLE token)
{
    calls.push_back(token == FakeToken ? "CloseHandle" : "CloseHandle badtoken");
}

DWORD PowerFake::SetSuspendState(bool hibernate)
{
    calls.push_back(hibernate ? "SetSuspendState(hibernate)" : "SetSuspendState(sleep)");
    return Answer("SetSuspendState");
}

DWORD PowerFake::Shutdown(DWORD flags)
{
    calls.push_back("InitiateShutdownW " + Hex(flags));
    // The "forced" entry applies only to flags with SHUTDOWN_FORCE_OTHERS and wins over the plain
    // one, so a forced and an unforced attempt can be answered differently.
    const auto forced = errors.find("InitiateShutdownW forced");
    if ((flags & SHUTDOWN_FORCE_OTHERS) && forced != errors.end())
        return forced->second;
    return Answer("InitiateShutdownW");
}

bool PowerFake::PowerCapabilities(SYSTEM_POWER_CAPABILITIES& out)
{
    out = capabilities;
    return havePowerCapabilities;
}

bool PowerFake::RemoteSession()
{
    return remote;
}

bool PowerFake::OwnSessionId(DWORD& session)
{
    session = ownSession;
    return true;
}

bool PowerFake::SessionIds(std::vector<DWORD>& ids)
{
    ids = sessions;
    return sessionsRead;
}

bool PowerFake::SessionUserName(DWORD session, std::wstring& name)
{
    auto found = userNames.find(session);
    if (found == userNames.end())
        return false;
    name = found->second;
    return true;
}

PowerFake& Power()
{
    return *installed;
}

// Called once by the start-up file of each test executable.
void InstallPowerFake()
{
    auto fake = std::make_unique<PowerFake>();
    installed = fake.get();
    PlvPower::InstallSystem(std::move(fake));
}

} // namespace PlvTestSupport
