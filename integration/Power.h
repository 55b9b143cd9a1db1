#pragma once
// Power and session actions: ids 1 to 9 (0 is a separator line in a list of menu rows), which
// of them the computer and its policies offer, the questions and texts around them, and their
// Windows calls. Every Windows call that acts on the machine or reads the session goes through
// one system interface, so that tests never lock, sign out or shut anything down.
#include <windows.h>

#include <powrprof.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PlvPower {

inline constexpr int ActionLock = 1;
inline constexpr int ActionSwitchUser = 2;
inline constexpr int ActionDisconnect = 3;
inline constexpr int ActionSignOut = 4;
inline constexpr int ActionDisplayOff = 5;
inline constexpr int ActionSleep = 6;
inline constexpr int ActionHibernate = 7;
inline constexpr int ActionRestart = 8;
inline constexpr int ActionShutDown = 9;

// ERROR_SHUTDOWN_USERS_LOGGED_ON: other users are signed in and the run was not forced.
inline constexpr DWORD ShutdownUsersLoggedOn = 1191;

// What the computer offers and what policy hides, in this order.
struct Capabilities {
    bool sleepStates = false;
    bool modernStandby = false;
    bool hibernateSupported = false;
    bool hiberFilePresent = false;
    bool hiberFileReduced = false;
    bool fastStartup = false;
    bool remoteSession = false;
    bool hideFastUserSwitching = false;
    bool noClose = false;
    bool hidePowerOptions = false;
    bool hidePowerButton = false;
    bool hideShutDown = false;
    bool hideRestart = false;
    bool hideSleep = false;
    bool hideHibernate = false;
    bool hideLock = false;
    bool hideSignOut = false;
    bool hideSwitchAccount = false;
    bool disableLockWorkstation = false;
    bool showSleepOption = true;
    bool showHibernateOption = false;
};
inline constexpr int CapabilityCount = 21;
// The flags by position, and their names as the command line prints them.
bool& CapabilityAt(Capabilities& record, int position);
const char* CapabilityName(int position);

struct MenuEntry {
    int action = 0; // 0: a separator line
    std::wstring label; // English, with its "&"
};

struct CallInfo {
    const wchar_t* name = L"";
    DWORD flags = 0;
};

// The Windows calls, each answering with its Windows error (0 success) where it can fail.
class System {
public:
    virtual ~System() = default;
    virtual DWORD LockWorkStation() = 0;
    virtual DWORD DisconnectSession() = 0; // WTSDisconnectSession of the own session
    virtual DWORD SignOut(UINT flags, DWORD reason) = 0; // ExitWindowsEx
    virtual void MonitorOff(HWND window) = 0; // WM_SYSCOMMAND SC_MONITORPOWER 2
    virtual DWORD OpenProcessToken(HANDLE& token) = 0;
    virtual DWORD LookupShutdownPrivilege(LUID& luid) = 0;
    // AdjustTokenPrivileges: false when the call failed; lastError is GetLastError either way.
    virtual bool AdjustPrivileges(HANDLE token, const TOKEN_PRIVILEGES& state, TOKEN_PRIVILEGES* previous,
                                  DWORD previousSize, DWORD& lastError) = 0;
    virtual void CloseToken(HANDLE token) = 0;
    virtual DWORD SetSuspendState(bool hibernate) = 0;
    virtual DWORD Shutdown(DWORD flags) = 0; // InitiateShutdownW
    virtual bool PowerCapabilities(SYSTEM_POWER_CAPABILITIES& capabilities) = 0;
    virtual bool RemoteSession() = 0;
    virtual bool OwnSessionId(DWORD& session) = 0;
    virtual bool SessionIds(std::vector<DWORD>& sessions) = 0;
    // WTSUserName of the session; false when it could not be read.
    virtual bool SessionUserName(DWORD session, std::wstring& name) = 0;
};
// The process's system; the real one unless a test installed another (kept for the process).
System& CurrentSystem();
void InstallSystem(std::unique_ptr<System> system);

// The action table.
std::wstring ActionKeyword(int action);
int ActionFromKeyword(const std::wstring& text);
std::wstring ActionName(int action);
std::wstring MenuLabel(int action);
bool NeedsConfirmation(int action);
std::wstring ConfirmText(int action);
wchar_t ActionGlyph(int action);

Capabilities ReadCapabilities();
Capabilities ReadCapabilitiesWith(System& system);
std::vector<MenuEntry> MenuEntries(const Capabilities& record);
bool LockAvailable(const Capabilities& record);
// LockAvailable(ReadCapabilities()) from the only two policies it depends on: what each show
// asks, in three registry reads instead of some twenty.
bool ReadLockAvailable();
bool HybridShutdown(const Capabilities& record);
// The cached record, read on first need and kept until forgotten.
const Capabilities& CachedCapabilities();
std::vector<int> AvailableActions();
void ForgetCapabilities();

[[nodiscard]] DWORD RunAction(int action, bool bootOptions, const Capabilities& record, HWND window, bool forced);
[[nodiscard]] DWORD RunActionWith(System& system, int action, bool bootOptions, const Capabilities& record, HWND window,
                                  bool forced);
CallInfo DescribeCall(int action, bool bootOptions, const Capabilities& record, bool forced);
bool OthersBlockedShutdown(int action, DWORD error);
std::vector<std::wstring> OtherSignedInUsers();
std::wstring OthersSignedInWarning(int action, const std::vector<std::wstring>& names);

// A run of "-power KEYWORD": 2 for an unknown keyword (nothing called), else the action runs on
// a hidden window without a question: 0 done, 1 failed.
int RunPowerSwitch(const std::wstring& keyword, System& system);

// The footer's power buttons: the stored choice and its copy in memory.
std::vector<int> ReadPowerButtons();
[[nodiscard]] bool WritePowerButtons(const std::vector<int>& actions);
void LoadFooterButtons();
std::vector<int> FooterButtons();
void SetFooterButtons(const std::vector<int>& actions);
void ShowFooterButton(int action, bool show);
bool IsFooterButton(int action);
// The footer's buttons in menu order, only those the computer offers now (cached record).
std::vector<int> ShownFooterButtons();
// The translated menu label without "&" and without trailing dots and blanks; empty when not offered.
std::wstring PlainActionLabel(int action);
// Seam of the tests: refuses the write of the footer's buttons when it returns false. Empty puts
// back the real write.
void SetPowerButtonsGateForTests(bool (*gate)());

// The icon font of the glyphs at a pixel height, made once per height and kept.
HFONT GlyphFont(int pixelHeight);
// A glyph of that font centred in the rectangle, or its drawn shape where the font lacks it (Wine has no
// icon font); the footer's buttons draw theirs so.
void DrawIconGlyph(HDC dc, const RECT& rect, wchar_t glyph, COLORREF colour, int pixelHeight);
// The check-mark glyph in the colour, premultiplied, as a square 32-bit bitmap at least 8 pixels wide.
HBITMAP CheckGlyphBitmap(int dpi, COLORREF colour);

void SetMenuCheckGlyph(HMENU menu, UINT id, int dpi);

// Power timers: one run-once task per action in the program's task folder, starting this
// executable with "-power KEYWORD" at the chosen local time.
struct TimerInfo {
    int action = 0;
    std::wstring label;    // English; shown translated
    std::wstring taskName; // "Timer - " and the English label
    std::wstring program;  // this executable; empty when unknown
    std::wstring arguments;
};
struct PendingTimer {
    std::wstring label;
    std::wstring when; // the next run as NextRunText gives it
};
struct TimerDialogState {
    bool lock = false;
    int action = 0;
    std::vector<TimerInfo> offered;
    std::wstring caption;
    bool changed = false;
};
std::wstring TimerLabel(int action);
TimerInfo TimerFor(int action, const std::wstring& label);
std::vector<TimerInfo> TimerChoices(bool lock);
std::vector<TimerInfo> AvailableTimers(bool lock, const Capabilities& record);
bool ScheduleTimer(const TimerInfo& timer, const SYSTEMTIME& when, std::wstring& error);
std::vector<PendingTimer> ReadTimers(bool lock, std::wstring& error);
bool RemoveTimers(bool lock, std::wstring& error);
// The proposed time: the next full five minutes after now, one hour later, seconds 0.
SYSTEMTIME ProposedTimerTime(const SYSTEMTIME& now);
void UpdateTimerStatus(HWND dialog, const TimerDialogState& state);
INT_PTR CALLBACK TimerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
std::vector<WORD> TimerTemplate(const std::wstring& caption);
// Whether the task snapshot holds the lock timer's marker (lock) or another timer's marker.
bool IsTimerSet(bool lock);
// True when a timer was set or removing was tried (the task marks then need a refresh).
bool TimerDialog(HWND owner, bool lock, int action);
// Seam of the tests: the local time the timers take as now. Empty puts back the clock.
void SetTimerClockForTests(std::function<SYSTEMTIME()> clock);

} // namespace PlvPower
