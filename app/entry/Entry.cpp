#include "app/entry/Entry.h"

#include "app/FirstRun.h"
#include "app/MainWindow.h"
#include "app/StartOptions.h"
#include "appearance/file/RestoreNote.h"
#include "appearance/file/SettingsFile.h"
#include "base/App.h"
#include "base/Elevation.h"
#include "base/KeyState.h"
#include "base/Lang.h"
#include "base/Log.h"
#include "base/Screen.h"
#include "base/ShowPhases.h"
#include "base/Text.h"
#include "diagnostics/Test.h"
#include "integration/HookHost.h"
#include "integration/HookKeys.h"
#include "integration/Power.h"
#include "integration/Setup.h"

#include <ole2.h>
#include <objbase.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

namespace PlvApp {

namespace {

struct ArgvDeleter {
    void operator()(wchar_t** argv) const { LocalFree(argv); }
};
using Argv = std::unique_ptr<wchar_t*, ArgvDeleter>;

int UnknownSwitch(const std::wstring& word)
{
    std::wstring text = PlvLang::Format(L"Unknown switch: %1\n\nUsage: Pilvandor.exe [-float]", word);
    MessageBoxW(nullptr, text.c_str(), ProductName, MB_ICONWARNING);
    return 2;
}

// Returns true when a copy at the user's level took over and this process must end.
bool RestartedAtUserLevel(const StartOptions& options)
{
    if (options.deElevated) {
        // The copy started below: confirm at once, and never restart again.
        PlvElevation::SignalDeElevated();
        if (PlvElevation::ElevationType(0) == 2)
            PlvLog::Print("menu", "started again at the user's level but still elevated: kept");
        return false;
    }
    if (IsDebuggerPresent() || PlvElevation::ElevationType(0) != 2)
        return false;
    std::wstring arguments = options.floating ? L"-float -deelevated" : L"-deelevated";
    if (options.restarted)
        arguments += L" -restarted";
    std::string way, reason;
    if (PlvElevation::RestartAtUserLevel(arguments, way, reason)) {
        PlvLog::Print("menu", "started as administrator: started again at the user's level (%s)", way.c_str());
        return true;
    }
    PlvLog::Print("menu", "started as administrator, kept: %s", reason.c_str());
    return false;
}

// A menu that has just taken the name may not have its window yet: it is given this long to show one.
constexpr DWORD MenuWindowWaitMs = 10000;

// The name is held by another process. Its menu window is told to show itself (exit code 0); when
// the holder lets the name go meanwhile, this start becomes the menu (true). A name held with no
// menu window for the whole wait is no menu at all, nor is one whose window does not answer as the
// menu's: the user is told, and the exit code is 1.
bool WaitForRunningMenu(HANDLE mutex, int& exitCode)
{
    const DWORD start = GetTickCount();
    bool told = false, standIn = false;
    for (;;) {
        bool found = false;
        if (HWND running = MainWindow::FindRunning(&found)) {
            PostMessageW(running, ShowMessageId(), 0, 0);
            PlvLog::Print("menu", "another menu runs: asked it to show itself");
            exitCode = 0;
            return false;
        }
        if (found && !standIn) {
            PlvLog::Print("menu", "a window of the menu's class does not answer as the running menu: not shown");
            standIn = true;
        }
        const DWORD wait = WaitForSingleObject(mutex, 100);
        if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
            PlvLog::Print("menu", "the menu's name was let go without a menu window: this start is the menu");
            return true;
        }
        if (GetTickCount() - start >= MenuWindowWaitMs)
            break;
        if (!told) {
            PlvLog::Print("menu", "the menu's name is held, but there is no menu window yet: waiting for it");
            told = true;
        }
    }
    PlvLog::Print("menu",
                  standIn ? "the menu's name is held, but no window of its class answered as the menu in %lu s: "
                            "not started"
                          : "the menu's name is held, but no menu window came in %lu s: not started",
                  static_cast<unsigned long>(MenuWindowWaitMs / 1000));
    MessageBoxW(nullptr,
                standIn ? PlvLang::Translate(L"TAVIK Start Menu cannot start: another program holds the name of its "
                                             L"running menu and shows a window in its place that does not answer as "
                                             L"the menu.\n\nEnd that program, or sign out and sign in again.")
                        : PlvLang::Translate(L"TAVIK Start Menu cannot start: another program holds the name of its "
                                             L"running menu, but shows no menu window.\n\nEnd that program, or sign "
                                             L"out and sign in again."),
                ProductName, MB_ICONWARNING);
    exitCode = 1;
    return false;
}

// The menu's single instance. Returns false with the exit code when this start ends here.
bool TakeMenuMutex(const StartOptions& options, HANDLE& mutex, int& exitCode)
{
    mutex = CreateMutexW(nullptr, FALSE, L"Local\\TAVIK_Pilvandor_Menu");
    if (!mutex) {
        exitCode = 1;
        return false;
    }
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (existed && !options.restarted) {
        if (WaitForRunningMenu(mutex, exitCode))
            return true;
        CloseHandle(mutex);
        mutex = nullptr;
        return false;
    }
    // A restarted copy waits for the closing copy to let go.
    DWORD wait = WaitForSingleObject(mutex, existed ? 10000 : 0);
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
        PlvLog::Print("menu", "the menu mutex was not obtained in time");
        CloseHandle(mutex);
        mutex = nullptr;
        exitCode = 1;
        return false;
    }
    return true;
}

} // namespace

int WinMain(HINSTANCE instance)
{
    std::vector<std::wstring> arguments;
    int argc = 0;
    Argv argv(CommandLineToArgvW(GetCommandLineW(), &argc));
    if (argv) {
        for (int i = 0; i < argc; i++)
            arguments.emplace_back(argv.get()[i]);
    }
    // Without a split command line the start goes on as a plain menu.
    StartOptions options = ParseStart(arguments);

    switch (options.branch) {
    case Branch::Test:
        return PlvTest::Main(argc - 2, argv.get() + 2);
    case Branch::Setup:
        if (!PlvText::EqualsNoCase(arguments[2], L"remove"))
            PlvApp::WriteFirstRunDefaults(); // its outcome is logged; the setup action runs either way
        return PlvSetup::Run(argc - 2, argv.get() + 2);
    case Branch::Power:
        return PlvPower::RunPowerSwitch(arguments[2], PlvPower::CurrentSystem());
    case Branch::Hook:
        return PlvHook::HostMain();
    case Branch::None:
        break;
    }
    argv.reset();

    if (options.hasUnknown)
        return UnknownSwitch(options.unknownSwitch);

    if (RestartedAtUserLevel(options))
        return 0;

    HANDLE mutex = nullptr;
    if (!options.floating) {
        int exitCode = 0;
        if (!TakeMenuMutex(options, mutex, exitCode))
            return exitCode;
        SetHoldsMenuName(true); // its window answers a later start's hello
    }

    // A restore or merge that a killed copy left half done is rolled back before anything reads
    // the settings; the user learns why they are as they were once the window is up (below).
    std::wstring recovered;
    if (PlvSettingsFile::RecoverUnfinished(recovered))
        PlvLog::Print("settings", "%s", PlvText::Utf8(recovered).c_str());

    WriteFirstRunDefaults(); // a user's first start; partial or failed writes leave the stores' own defaults

    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    HRESULT ole = OleInitialize(nullptr);
    auto release = [&] {
        if (SUCCEEDED(ole))
            OleUninitialize();
        if (SUCCEEDED(com))
            CoUninitialize();
        if (mutex) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    };

    int exitCode = 0;
    {
        MainWindow window;
        if (!window.Create(instance, options.floating)) {
            release();
            return options.floating ? 1 : 2;
        }
        // The box waits for the user as long as they like: the window exists meanwhile and its
        // messages run in the box's loop, so the hook host has its menu and its answers and does
        // not give up on it.
        if (!recovered.empty())
            MessageBoxW(window.Window(), recovered.c_str(), ProductName, MB_OK | MB_ICONWARNING);
        (void)window.TellRestored(PlvSettingsFile::ParentProcessId()); // told or not, the menu runs on
        MSG msg;
        BOOL got;
        for (;;) {
            PlvShowPhases::Idle();
            got = GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0 || got == -1)
                break;
            // What the window's own parts do not time inside a message is Windows' own work.
            PlvShowPhases::Part part(PlvShowPhases::System);
            PlvKeyState::FollowReadKeys(msg, GetMessageExtraInfo() == static_cast<LPARAM>(PlvHook::TagPlv4));
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (got == 0)
            exitCode = static_cast<int>(static_cast<UINT>(msg.wParam));
        // The Start-button finder's UI Automation objects belong to this thread's apartment:
        // released while COM still runs.
        PlvScreen::ReleaseAutomationCache();
        release();
    }
    return exitCode;
}

} // namespace PlvApp
