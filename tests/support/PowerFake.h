#pragma once
// The power and session actions of the tests: every Windows call is recorded and answered from
// the fields below; nothing reaches the machine. Each test executable installs it before any
// test runs (support/startup).
#include "integration/Power.h"

#include <map>
#include <string>
#include <vector>

namespace PlvTestSupport {

class PowerFake final : public PlvPower::System {
public:
    // One line per call, such as "InitiateShutdownW 0x5" or "AdjustTokenPrivileges".
    std::vector<std::string> calls;
    // The answer of a call by its name (0 when not given); a call answered with an error fails.
    std::map<std::string, DWORD> errors;
    // AdjustTokenPrivileges succeeds but leaves this as the last error (1300: not all assigned).
    DWORD adjustLastError = 0;
    bool havePowerCapabilities = true;
    SYSTEM_POWER_CAPABILITIES capabilities = {};
    bool remote = false;
    DWORD ownSession = 1;
    bool sessionsRead = true;
    std::vector<DWORD> sessions;
    std::map<DWORD, std::wstring> userNames;

    // Back to no calls, no errors and an empty machine.
    void Reset();

    DWORD LockWorkStation() override;
    DWORD DisconnectSession() override;
    DWORD SignOut(UINT flags, DWORD reason) override;
    void MonitorOff(HWND window) override;
    DWORD OpenProcessToken(HANDLE& token) override;
    DWORD LookupShutdownPrivilege(LUID& luid) override;
    bool AdjustPrivileges(HANDLE token, const TOKEN_PRIVILEGES& state, TOKEN_PRIVILEGES* previous, DWORD previousSize,
                          DWORD& lastError) override;
    void CloseToken(HANDLE token) override;
    DWORD SetSuspendState(bool hibernate) override;
    DWORD Shutdown(DWORD flags) override;
    bool PowerCapabilities(SYSTEM_POWER_CAPABILITIES& capabilities) override;
    bool RemoteSession() override;
    bool OwnSessionId(DWORD& session) override;
    bool SessionIds(std::vector<DWORD>& ids) override;
    bool SessionUserName(DWORD session, std::wstring& name) override;

private:
    DWORD Answer(const std::string& call);
};

// Installs a new fake as the process's system (support/startup does it before main).
void InstallPowerFake();
// The fake the test executable installed.
PowerFake& Power();

} // namespace PlvTestSupport
