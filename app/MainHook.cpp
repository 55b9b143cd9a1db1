// The menu's side of the hook host: the connection at creation and after a broken pipe, and the
// host's requests to show or hide the menu, answered in time so that Windows' own Start does
// not open as well.
#include "app/MainWindow.h"

#include "base/App.h"
#include "base/Lang.h"
#include "base/Log.h"
#include "base/ShowPhases.h"
#include "integration/HookPipe.h"
#include "integration/Hotkeys.h"
#include "integration/StartupTask.h"

#include <shellapi.h>

#include <cstdint>

namespace {

std::wstring OwnPath()
{
    wchar_t path[520];
    DWORD length = 520;
    if (!QueryFullProcessImageNameW(GetCurrentProcess(), 0, path, &length))
        return {};
    return std::wstring(path, length);
}

// Under Wine the keys the X server gave this window wait with this thread until it looks for
// input; a look hands them to the system and to the hook host, which keeps the keys typed after
// its request until this answer and hands them on in the order they were typed. Looked for
// after the answer, they would come behind the keys the next window in front is given.
// Windows orders the input itself; there this returns at once.
void HandWaitingKeysOn()
{
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

} // namespace

uint32_t MainWindow::TakesTheKeys() const
{
    if (!hwnd)
        return 0;
    HWND box = OpenModalBox(hwnd);
    // Window handles fit in 32 bits, as they pass between 32- and 64-bit programs.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(box ? box : hwnd));
}

bool MainWindow::ConnectHookHost(std::wstring& error)
{
    hostConnectTick = GetTickCount();
    if (!PlvHook::ConnectAndAnnounce(hwnd, MsgHostRequest, error))
        return false;
    PlvHotkeys::SyncHost();
    return true;
}

bool MainWindow::ConnectAtCreation()
{
    std::wstring error;
    if (ConnectHookHost(error)) {
        PlvLog::Print("menu", "ready (hidden until a trigger)");
        return true;
    }
    std::wstring other = PlvHook::ForeignTaskProgram();
    if (!other.empty()) {
        // The Start button belongs to a copy installed elsewhere: offer that one.
        std::wstring text = PlvLang::Format(
            L"The Windows Start menu is replaced by the TAVIK Start Menu installed in %1.\n\nThis copy (%2) can only "
            L"run in a window (started with -float).\n\nStart the installed one now?",
            other, OwnPath());
        if (MessageBoxW(nullptr, text.c_str(), PlvApp::ProductName, MB_ICONINFORMATION | MB_YESNO) == IDYES)
            ShellExecuteW(nullptr, L"open", other.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    } else {
        std::wstring text = PlvLang::Format(
            L"TAVIK Start Menu cannot replace the Windows Start menu: %1.\n\nReinstall TAVIK Start Menu, or start it "
            L"with -float.",
            HostErrorText(error));
        MessageBoxW(nullptr, text.c_str(), PlvApp::ProductName, MB_ICONWARNING);
    }
    DestroyWindow(hwnd);
    hwnd = nullptr;
    return false;
}

void MainWindow::OnHostWake()
{
    // Only what this process's pipe reader queued is acted on; a wake that finds nothing (posted
    // by another program, or a second wake for requests already taken) costs nothing.
    PlvHook::HostRequest request;
    while (PlvHook::TakeRequest(request))
        OnHookRequest(request.code, request.value, request.posted);
}

void MainWindow::OnHookRequest(WPARAM code, LPARAM value, DWORD posted)
{
    const DWORD now = GetTickCount();
    const double takenMs = PlvShowPhases::NowMs();
    const DWORD queued = now - posted;
    const auto seq = static_cast<uint32_t>(value);

    bool visible = hwnd && IsWindowVisible(hwnd) && !IsIconic(hwnd);
    HWND foreground = GetForegroundWindow();
    DWORD foregroundProcess = 0;
    if (foreground)
        GetWindowThreadProcessId(foreground, &foregroundProcess);
    bool inProcess = foreground && foregroundProcess == GetCurrentProcessId();

    const char* step = "toggle";
    uint32_t value2 = 0;
    switch (PlvHook::DecideRequest(code, now, posted, visible, inProcess, foreground == hwnd)) {
    case PlvHook::RequestAction::AnswerLate:
        // The host has already given this key to Windows' own Start: opening now would show both.
        PlvHook::SendToHost(PlvHook::CodeAck, seq, 0);
        PlvLog::Print("menu", "seq %lu came %lu ms late: Windows' Start has it -> nothing", static_cast<unsigned long>(seq),
                      static_cast<unsigned long>(queued));
        return;
    case PlvHook::RequestAction::Hide:
        Hide();
        PlvLog::Print("menu", "seq %lu hidden", static_cast<unsigned long>(seq));
        break;
    case PlvHook::RequestAction::Show:
        if (code == PlvHook::CodeShow)
            step = "show";
        if (!visible)
            PlvShowPhases::Begin(takenMs);
        // The answer names the window that takes the keys typed since the request: the menu's open
        // box, which must stay in front of the window, or the window. In front or not, the host
        // looks itself: it brings one that is not forward, and under Wine it hands the keys on once
        // the window is in front.
        (void)Show();
        value2 = TakesTheKeys();
        break;
    case PlvHook::RequestAction::AnswerOnly:
        step = "show";
        value2 = TakesTheKeys();
        break;
    case PlvHook::RequestAction::AnswerAlive:
        PlvLog::Print("menu", "host disarmed -> alive");
        PlvHook::SendToHost(PlvHook::CodeAlive, 0, 0);
        return;
    case PlvHook::RequestAction::ForcedShortcut:
        PlvHotkeys::RunForcedShortcut(static_cast<uint32_t>(value));
        return;
    case PlvHook::RequestAction::Watchdog:
        HostWatchdog();
        return;
    case PlvHook::RequestAction::Ignore:
        return;
    }
    {
        PlvShowPhases::Part part(PlvShowPhases::Answer);
        HandWaitingKeysOn();
        PlvHook::SendToHost(PlvHook::CodeAck, seq, value2);
    }
    DWORD done = GetTickCount();
    if (done - posted >= 300)
        PlvLog::Print("menu", "seq %lu slow: %lu ms in the queue, %lu ms to %s", static_cast<unsigned long>(seq),
                      static_cast<unsigned long>(queued), static_cast<unsigned long>(done - now), step);
}

void MainWindow::HostWatchdog()
{
    if (exiting || floating || !hwnd)
        return;
    KillTimer(hwnd, TimerHostWatchdog);
    PlvHook::Disconnect();
    DWORD wait = PlvHook::WatchdogWait(GetTickCount(), hostConnectTick);
    if (wait != 0) {
        PlvLog::Print("menu", "host lost -> again in %lu s", static_cast<unsigned long>((wait + 999) / 1000));
        SetTimer(hwnd, TimerHostWatchdog, wait, nullptr);
        return;
    }
    std::wstring error;
    if (ConnectHookHost(error)) {
        PlvLog::Print("menu", "host started again");
        return;
    }
    PlvLog::Print("menu", "host not started again: %s", PlvLog::Utf8(error).c_str());
    SetTimer(hwnd, TimerHostWatchdog, 60000, nullptr);
}
