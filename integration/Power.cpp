/*
 * Decides which power actions a session may offer, runs them and words the questions around them.
 * The Actions table holds the fixed texts and glyph of each action, found by its number.
 * ReadCapabilitiesWith gathers hardware, policies and settings into one Capabilities record;
 * MenuEntries turns it into menu rows, and RunActionWith uses such a record to choose how to sleep
 * and whether a shutdown is hybrid. Both functions ending in With that read or act take the System
 * they call, while their shorter forms pass CurrentSystem(). CachedCapabilities keeps one record
 * until ForgetCapabilities is called.
 */
#include "integration/Power.h"

#include "base/Lang.h"
#include "base/Text.h"

#include <iterator>

namespace PlvPower {

namespace {

struct Action {
    const wchar_t* label;
    // The action's keyword is this text without its spaces ("switch user" gives "switchuser"), so
    // rewording it also changes what ActionFromKeyword accepts.
    const wchar_t* name;
    const wchar_t* question; // null: runs without asking
    wchar_t glyph;
};

// A row's place is its action number minus one, so the rows must keep the order of the Action
// constants. The two labels with the access key D do not meet in one menu: MenuEntries offers
// Disconnect in a remote session and the display row outside one.
const Action Actions[] = {
    {L"&Lock", L"lock", nullptr, 0xE72E},
    {L"S&witch User", L"switch user", L"Switch to another user now? Your programs stay open.", 0xE748},
    {L"&Disconnect", L"disconnect", L"Disconnect this session now? Your programs stay open.", 0xE836},
    {L"Sign &Out", L"sign out", L"Sign out now? Programs that are open will close.", 0xF3B1},
    {L"Turn Off &Display", L"turn off the display", nullptr, 0xE7F4},
    {L"&Sleep", L"sleep", L"Put the computer to sleep now?", 0xE708},
    {L"&Hibernate", L"hibernate", L"Hibernate the computer now?", 0xE823},
    {L"&Restart", L"restart", L"Restart the computer now? Programs that are open will close.", 0xE777},
    {L"Sh&ut Down", L"shut down", L"Shut down the computer now? Programs that are open will close.", 0xE7E8},
};
constexpr int ActionCount = static_cast<int>(std::size(Actions));

// Numbers start at 1, so 1 gives the first row and 9 the last. 0, which marks a menu separator,
// and 10 give null, which the callers turn into an empty text, false or a blank.
const Action* Find(int action)
{
    return action >= 1 && action <= ActionCount ? &Actions[action - 1] : nullptr;
}

// These names follow the flags in CapabilityAt position by position, so a new flag goes to the
// same place in both lists. A list shorter than CapabilityCount still compiles and ends in null
// pointers.
const char* const CapabilityNames[CapabilityCount] = {
    "s1s3",          "aoac",         "s4",         "hiberfile",   "reduced",       "hiberboot",  "remote",
    "nofus",         "noclose",      "hidepoweroptions", "hidepowerbutton", "hideshutdown", "hiderestart",
    "hidesleep",     "hidehibernate", "hidelock",  "hidesignout", "hideswitch",    "disablelock", "showsleep",
    "showhibernate",
};

constexpr const wchar_t* PoliciesSystem = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr const wchar_t* PoliciesExplorer = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr const wchar_t* StartPolicy = L"SOFTWARE\\Microsoft\\PolicyManager\\current\\device\\Start";
constexpr const wchar_t* FlyoutSettings = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FlyoutMenuSettings";

// A REG_DWORD; false when absent, unreadable or of another type.
bool ReadDword(HKEY root, const wchar_t* key, const wchar_t* name, DWORD& value)
{
    DWORD size = sizeof value;
    return RegGetValueW(root, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
}

// An absent or unreadable value and any number but 1 count as not set, so a policy stored as 2 has
// no effect here.
bool IsOne(HKEY root, const wchar_t* key, const wchar_t* name)
{
    DWORD value = 0;
    return ReadDword(root, key, name, value) && value == 1;
}

// A user policy counts when either hive sets it.
bool Policy(const wchar_t* key, const wchar_t* name)
{
    return IsOne(HKEY_CURRENT_USER, key, name) || IsOne(HKEY_LOCAL_MACHINE, key, name);
}

struct Cache {
    bool read = false;
    Capabilities record;
};

Cache& Cached()
{
    static Cache cache;
    return cache;
}

// The shutdown privilege, enabled for the time of one call and put back after it.
class ShutdownPrivilege {
public:
    explicit ShutdownPrivilege(System& system) : system_(system) {}
    ~ShutdownPrivilege()
    {
        // token_ is set once Enable has succeeded; on a failure Enable has closed the token itself
        // and there is nothing to put back.
        if (!token_)
            return;
        // Windows reports here the privileges the call changed. A count of 0 means the privilege
        // was already enabled, and it stays so.
        if (previous_.header.PrivilegeCount > 0) {
            DWORD ignored = 0;
            // Restoring is best effort: the process ends or goes on either way.
            system_.AdjustPrivileges(token_, previous_.header, nullptr, 0, ignored);
        }
        system_.CloseToken(token_);
    }
    ShutdownPrivilege(const ShutdownPrivilege&) = delete;
    ShutdownPrivilege& operator=(const ShutdownPrivilege&) = delete;

    DWORD Enable()
    {
        HANDLE token = nullptr;
        if (DWORD error = system_.OpenProcessToken(token))
            return error;
        TOKEN_PRIVILEGES wanted = {};
        wanted.PrivilegeCount = 1;
        wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (DWORD error = system_.LookupShutdownPrivilege(wanted.Privileges[0].Luid)) {
            system_.CloseToken(token);
            return error;
        }
        DWORD lastError = 0;
        // AdjustTokenPrivileges reports success even when the account lacks the privilege and says
        // so in the last error, hence both tests below.
        const bool adjusted = system_.AdjustPrivileges(token, wanted, &previous_.header, sizeof previous_, lastError);
        if (!adjusted || lastError != 0) {
            system_.CloseToken(token);
            previous_.header.PrivilegeCount = 0;
            // A failure without an error code becomes ERROR_ACCESS_DENIED, since 0 would tell
            // RunActionWith that the privilege is held.
            return lastError != 0 ? lastError : ERROR_ACCESS_DENIED;
        }
        token_ = token;
        return 0;
    }

private:
    System& system_;
    HANDLE token_ = nullptr;
    // Room for the previous state of a few privileges after the header.
    struct {
        TOKEN_PRIVILEGES header;
        LUID_AND_ATTRIBUTES more[4];
    } previous_ = {};
};

// Boot options matter to a restart and hybrid to a shutdown; for other actions the result is 0. A
// forced shutdown with fast startup ready combines SHUTDOWN_POWEROFF 0x8, SHUTDOWN_HYBRID 0x200
// and SHUTDOWN_FORCE_OTHERS 0x1 into 0x209.
DWORD ShutdownFlags(int action, bool bootOptions, const Capabilities& record, bool forced)
{
    DWORD flags = 0;
    if (action == ActionRestart)
        flags = SHUTDOWN_RESTART | (bootOptions ? SHUTDOWN_RESTART_BOOTOPTIONS : 0);
    else if (action == ActionShutDown)
        flags = SHUTDOWN_POWEROFF | (HybridShutdown(record) ? SHUTDOWN_HYBRID : 0);
    if (forced && (action == ActionRestart || action == ActionShutDown))
        flags |= SHUTDOWN_FORCE_OTHERS;
    return flags;
}

} // namespace

// The position is not checked here and must be from 0 to CapabilityCount - 1. The reference points
// into r, so a caller can set the flag through it but must not keep it longer than the record.
bool& CapabilityAt(Capabilities& r, int position)
{
    bool* const flags[CapabilityCount] = {
        &r.sleepStates,     &r.modernStandby,  &r.hibernateSupported,    &r.hiberFilePresent, &r.hiberFileReduced,
        &r.fastStartup,     &r.remoteSession,  &r.hideFastUserSwitching, &r.noClose,          &r.hidePowerOptions,
        &r.hidePowerButton, &r.hideShutDown,   &r.hideRestart,           &r.hideSleep,        &r.hideHibernate,
        &r.hideLock,        &r.hideSignOut,    &r.hideSwitchAccount,     &r.disableLockWorkstation,
        &r.showSleepOption, &r.showHibernateOption,
    };
    return *flags[position];
}

const char* CapabilityName(int position)
{
    return position >= 0 && position < CapabilityCount ? CapabilityNames[position] : "";
}

std::wstring ActionKeyword(int action)
{
    std::wstring keyword;
    if (const Action* found = Find(action)) {
        for (const wchar_t* at = found->name; *at; at++) {
            if (*at != L' ')
                keyword += *at;
        }
    }
    return keyword;
}

int ActionFromKeyword(const std::wstring& text)
{
    if (text.empty())
        return 0;
    for (int action = 1; action <= ActionCount; action++) {
        if (PlvText::EqualsNoCase(text, ActionKeyword(action)))
            return action;
    }
    return 0;
}

std::wstring ActionName(int action)
{
    const Action* found = Find(action);
    return found ? found->name : L"";
}

std::wstring MenuLabel(int action)
{
    const Action* found = Find(action);
    return found ? found->label : L"";
}

bool NeedsConfirmation(int action)
{
    const Action* found = Find(action);
    return found && found->question;
}

std::wstring ConfirmText(int action)
{
    const Action* found = Find(action);
    return found && found->question ? found->question : L"";
}

wchar_t ActionGlyph(int action)
{
    const Action* found = Find(action);
    return found ? found->glyph : L' ';
}

Capabilities ReadCapabilities()
{
    return ReadCapabilitiesWith(CurrentSystem());
}

Capabilities ReadCapabilitiesWith(System& system)
{
    Capabilities r;
    SYSTEM_POWER_CAPABILITIES power = {};
    if (system.PowerCapabilities(power)) {
        r.sleepStates = power.SystemS1 || power.SystemS2 || power.SystemS3;
        // The headers name the modern-standby flag a spare byte: it follows Hiberboot and WakeAlarmPresent.
        r.modernStandby = power.spare2[2] != 0;
        r.hibernateSupported = power.SystemS4;
        r.hiberFilePresent = power.HiberFilePresent;
    }
    // Value 1 stands for the reduced hibernation file, which serves fast startup but cannot hold a
    // full hibernation, so MenuEntries then leaves Hibernate out.
    r.hiberFileReduced = IsOne(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Power", L"HiberFileType");
    r.fastStartup = IsOne(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Power",
                          L"HiberbootEnabled");
    r.remoteSession = system.RemoteSession();
    r.hideFastUserSwitching = Policy(PoliciesSystem, L"HideFastUserSwitching");
    r.noClose = Policy(PoliciesExplorer, L"NoClose");
    r.hidePowerOptions = Policy(PoliciesExplorer, L"HidePowerOptions");
    r.hidePowerButton = IsOne(HKEY_LOCAL_MACHINE, StartPolicy, L"HidePowerButton");
    r.hideShutDown = IsOne(HKEY_LOCAL_MACHINE, StartPolicy, L"HideShutDown");
    r.hideRestart = IsOne(HKEY_LOCAL_MACHINE, StartPolicy, L"HideRestart");
    r.hideSleep = IsOne(HKEY_LOCAL_MACHINE, StartPolicy, L"HideSleep");
    r.hideHibernate = IsOne(HKEY_LOCAL_MACHINE, StartPolicy, L"HideHibernate");
    r.hideLock = IsOne(HKEY_LOCAL_MACHINE, StartPolicy, L"HideLock");
    r.hideSignOut = IsOne(HKEY_LOCAL_MACHINE, StartPolicy, L"HideSignOut");
    r.hideSwitchAccount = IsOne(HKEY_LOCAL_MACHINE, StartPolicy, L"HideSwitchAccount");
    r.disableLockWorkstation = Policy(PoliciesSystem, L"DisableLockWorkstation");
    // Unlike the policies above, an absent value here leaves the record's initial setting alone,
    // and any number but 0 turns the option on.
    DWORD value = 0;
    if (ReadDword(HKEY_LOCAL_MACHINE, FlyoutSettings, L"ShowSleepOption", value))
        r.showSleepOption = value != 0;
    if (ReadDword(HKEY_LOCAL_MACHINE, FlyoutSettings, L"ShowHibernateOption", value))
        r.showHibernateOption = value != 0;
    return r;
}

bool LockAvailable(const Capabilities& r)
{
    return !r.hideLock && !r.disableLockWorkstation;
}

// Reads just the two flags LockAvailable looks at, fresh and past the cache; a flag added there
// must be read here too.
bool ReadLockAvailable()
{
    Capabilities r;
    r.hideLock = IsOne(HKEY_LOCAL_MACHINE, StartPolicy, L"HideLock");
    r.disableLockWorkstation = Policy(PoliciesSystem, L"DisableLockWorkstation");
    return LockAvailable(r);
}

// A hybrid shutdown saves the kernel session in the hibernation file, so the setting alone is not
// enough: hibernation support and the file must be there too.
bool HybridShutdown(const Capabilities& r)
{
    return r.fastStartup && r.hibernateSupported && r.hiberFilePresent;
}

std::vector<MenuEntry> MenuEntries(const Capabilities& r)
{
    // Any one of these three policies takes away Sleep, Hibernate, Restart and Shut Down together;
    // Lock, Sign Out and the display row do not depend on them.
    const bool powerAllowed = !r.noClose && !r.hidePowerOptions && !r.hidePowerButton;
    const struct {
        int action;
        bool offered;
    } candidates[] = {
        {ActionLock, LockAvailable(r)},
        {ActionSwitchUser, !r.remoteSession && !r.hideFastUserSwitching && !r.hideSwitchAccount},
        {ActionDisconnect, r.remoteSession},
        {ActionSignOut, !r.hideSignOut},
        {0, true},
        {ActionDisplayOff, !r.remoteSession},
        {ActionSleep, !r.remoteSession && powerAllowed && !r.hideSleep && r.showSleepOption &&
                          (r.sleepStates || r.modernStandby)},
        {ActionHibernate, !r.remoteSession && powerAllowed && !r.hideHibernate && r.showHibernateOption &&
                              r.hibernateSupported && r.hiberFilePresent && !r.hiberFileReduced},
        {0, true},
        {ActionRestart, powerAllowed && !r.hideRestart},
        {ActionShutDown, powerAllowed && !r.hideShutDown},
    };
    std::vector<MenuEntry> rows;
    for (const auto& candidate : candidates) {
        // A separator goes in just after an action row, so an empty group adds none. In a remote
        // session with noClose set and nothing else hidden, Lock, Disconnect and Sign Out are
        // followed by one separator, the second is skipped, no power row comes, and the check
        // after the loop removes the trailing one, which leaves three rows.
        if (candidate.action == 0) {
            if (!rows.empty() && rows.back().action != 0)
                rows.push_back({0, L""});
        } else if (candidate.offered) {
            rows.push_back({candidate.action, MenuLabel(candidate.action)});
        }
    }
    if (!rows.empty() && rows.back().action == 0)
        rows.pop_back();
    return rows;
}

// The reference points into the cache: after ForgetCapabilities the next call rewrites the record
// in place, and a holder of the reference sees the new values. Nothing locks the cache, so its
// users must share one thread.
const Capabilities& CachedCapabilities()
{
    Cache& cache = Cached();
    if (!cache.read) {
        cache.record = ReadCapabilities();
        cache.read = true;
    }
    return cache.record;
}

std::vector<int> AvailableActions()
{
    std::vector<int> actions;
    for (const MenuEntry& row : MenuEntries(CachedCapabilities())) {
        if (row.action != 0)
            actions.push_back(row.action);
    }
    return actions;
}

void ForgetCapabilities()
{
    Cached().read = false;
}

DWORD RunAction(int action, bool bootOptions, const Capabilities& record, HWND window, bool forced)
{
    return RunActionWith(CurrentSystem(), action, bootOptions, record, window, forced);
}

// Returns 0 for success, else an error number; an unknown action gives 1. The window is used just
// where the display is turned off.
DWORD RunActionWith(System& system, int action, bool bootOptions, const Capabilities& record, HWND window, bool forced)
{
    switch (action) {
    case ActionLock:
        return system.LockWorkStation();
    case ActionSwitchUser:
    case ActionDisconnect:
        return system.DisconnectSession();
    case ActionSignOut:
        return system.SignOut(EWX_LOGOFF, SHTDN_REASON_FLAG_PLANNED);
    case ActionDisplayOff:
        system.MonitorOff(window);
        return 0;
    case ActionSleep:
    case ActionHibernate:
    case ActionRestart:
    case ActionShutDown: {
        // A computer with modern standby only sleeps by turning its display off.
        if (action == ActionSleep && !record.sleepStates) {
            system.MonitorOff(window);
            return 0;
        }
        // This object lives until the block is left, so the privilege is still enabled while the
        // return expressions below run and is put back after them. The case needs its braces
        // because the jump to default must not cross this declaration.
        ShutdownPrivilege privilege(system);
        if (DWORD error = privilege.Enable())
            return error;
        if (action == ActionSleep || action == ActionHibernate)
            return system.SetSuspendState(action == ActionHibernate);
        return system.Shutdown(ShutdownFlags(action, bootOptions, record, forced));
    }
    default:
        return 1;
    }
}

// Mirrors RunActionWith without acting, so a change to a case there belongs here too. The 2 is the
// SC_MONITORPOWER value that switches the display off.
CallInfo DescribeCall(int action, bool bootOptions, const Capabilities& record, bool forced)
{
    switch (action) {
    case ActionLock:
        return {L"LockWorkStation", 0};
    case ActionSwitchUser:
    case ActionDisconnect:
        return {L"WTSDisconnectSession", 0};
    case ActionSignOut:
        return {L"ExitWindowsEx", 0};
    case ActionDisplayOff:
        return {L"SC_MONITORPOWER", 2};
    case ActionSleep:
        return record.sleepStates ? CallInfo{L"SetSuspendState(sleep)", 0} : CallInfo{L"SC_MONITORPOWER", 2};
    case ActionHibernate:
        return {L"SetSuspendState(hibernate)", 0};
    case ActionRestart:
    case ActionShutDown:
        return {L"InitiateShutdownW", ShutdownFlags(action, bootOptions, record, forced)};
    default:
        return {};
    }
}

bool OthersBlockedShutdown(int action, DWORD error)
{
    return (action == ActionRestart || action == ActionShutDown) && error == ShutdownUsersLoggedOn;
}

// An empty list can mean that nobody else is signed in or that the sessions could not be read;
// OthersSignedInWarning then leaves the names out.
std::vector<std::wstring> OtherSignedInUsers()
{
    System& system = CurrentSystem();
    std::vector<std::wstring> names;
    DWORD own = 0;
    std::vector<DWORD> sessions;
    if (!system.OwnSessionId(own) || !system.SessionIds(sessions))
        return names;
    for (DWORD session : sessions) {
        if (session == own)
            continue;
        std::wstring name;
        if (!system.SessionUserName(session, name) || name.empty())
            continue;
        bool known = false;
        for (const std::wstring& earlier : names)
            known = known || PlvText::EqualsNoCase(earlier, name);
        if (!known)
            names.push_back(name);
    }
    return names;
}

std::wstring OthersSignedInWarning(int action, const std::vector<std::wstring>& names)
{
    std::wstring text = PlvLang::Translate(L"Other users are signed in to this computer.");
    if (!names.empty()) {
        std::wstring joined;
        for (const std::wstring& name : names)
            joined += (joined.empty() ? L"" : L", ") + name;
        text += L"\n\n" + PlvLang::Format(L"Signed in: %1", joined);
    }
    text += L"\n\n";
    text += PlvLang::Translate(
        action == ActionShutDown
            ? L"Shut down anyway? Their open programs will close and their unsaved work will be lost."
            : L"Restart anyway? Their open programs will close and their unsaved work will be lost.");
    return text;
}

// Returns 2 for an unknown keyword, 0 when the action succeeded and 1 when it failed. No question
// is asked, and forced is false, so Windows can still refuse a restart or shutdown because of
// other signed-in users.
int RunPowerSwitch(const std::wstring& keyword, System& system)
{
    const int action = ActionFromKeyword(keyword);
    if (action == 0)
        return 2;
    // The display is turned off through a window of this thread; a hidden one serves.
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    const DWORD error = RunActionWith(system, action, false, ReadCapabilitiesWith(system), window, false);
    if (window)
        DestroyWindow(window);
    return error == 0 ? 0 : 1;
}

} // namespace PlvPower
