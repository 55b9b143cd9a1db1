#include "app/MainWindow.h"
#include "base/App.h"
#include "base/Lang.h"
#include "base/Sync.h"
#include "diagnostics/Test.h"

#include "Support.h"
#include "Tasks.h"
#include "tests/app/MainWindowSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using namespace PlvTestSupport;

namespace {

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

class EntryTest : public testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override
    {
        answer = [](WPARAM) -> LRESULT { return 0; };
        if (window_)
            DestroyWindow(window_);
        // The class stands for the real one: left registered, the next main window made in this process
        // would get the stand-in's procedure and none of its own.
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        if (mutex_)
            CloseHandle(mutex_);
    }
    std::string Log() const
    {
        return ReadFileBytes(logFolder_.MenuLog());
    }

    // Plays another program in the running menu's place: holds its mutex and, when asked, shows a
    // window of its class, title and style, which answers the hello as answer gives it.
    void PretendRunningMenu(bool withWindow, bool own)
    {
        mutex_ = CreateMutexW(nullptr, own ? TRUE : FALSE, L"Local\\TAVIK_Pilvandor_Menu");
        ASSERT_NE(mutex_, nullptr);
        if (withWindow)
            MakeMenuWindow();
    }
    void MakeMenuWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg == PlvApp::ShowMessageId())
                showRequests++;
            if (msg == PlvApp::HelloMessageId())
                return answer(wp);
            return DefWindowProcW(hwnd, msg, wp, lp);
        };
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = MainWindow::ClassName;
        RegisterClassW(&wc);
        window_ = CreateWindowExW(WS_EX_TOOLWINDOW, MainWindow::ClassName, PlvApp::ProductName, WS_POPUP, 0, 0, 10,
                                  10, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
    }

    // True once the pretended menu has had exactly one request to show itself: the post may still be
    // queued when the second start has ended.
    static bool ShowRequestArrives()
    {
        for (int i = 0; i < 40 && showRequests == 0; i++) {
            PumpMessages();
            Sleep(25);
        }
        return showRequests == 1;
    }

    static inline std::atomic<int> showRequests{0};
    // The stand-in's answer to the hello's number; by default it does not know the message.
    static inline LRESULT (*answer)(WPARAM) = [](WPARAM) -> LRESULT { return 0; };
    LocalAppDataRedirect logFolder_;
    HANDLE mutex_ = nullptr;
    HWND window_ = nullptr;
};

// Runs the program with the arguments, waits for its box titled "TAVIK Start Menu", checks the
// box's text, presses Enter and returns the exit code. Under Wine a menu without a host first waits
// for one the run script may be starting, so the box is looked for as long as the program runs.
DWORD AnswerBox(const std::wstring& arguments, const std::wstring& expectedText)
{
    Task<RunResult> done = RunAsTask([arguments] { return RunPilvandor(arguments, 60000); });

    HWND box = nullptr;
    while (!box && !done.Ended(std::chrono::milliseconds(25)))
        box = FindWindowW(L"#32770", L"TAVIK Start Menu");
    EXPECT_NE(box, nullptr) << "no message box titled TAVIK Start Menu";
    if (box) {
        wchar_t text[512] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 512);
        EXPECT_EQ(std::wstring(text), expectedText);
        // Enter presses the box's default button, as a person would.
        HWND focus = GetDlgItem(box, IDOK);
        PostMessageW(focus ? focus : box, WM_KEYDOWN, VK_RETURN, 0);
        PostMessageW(focus ? focus : box, WM_KEYUP, VK_RETURN, 0xC0000000);
    }
    RunResult run = done.get();
    EXPECT_FALSE(run.timedOut);
    return run.exitCode;
}

DWORD AnswerUnknownSwitchBox(const std::wstring& expectedText)
{
    return AnswerBox(L"-bogus -other", expectedText);
}

// What menu mode shows while it cannot reach the hook host.
const wchar_t* const CannotReplaceText = L"TAVIK Start Menu cannot replace the Windows Start menu: its start-up task "
                                         L"is missing.\n\nReinstall TAVIK Start Menu, or start it with -float.";

TEST_F(EntryTest, UnknownSwitchShowsABoxAndExitsWithTwo)
{
    ASSERT_TRUE(PlvLang::SaveLanguage(0));
    EXPECT_EQ(AnswerUnknownSwitchBox(L"Unknown switch: -bogus\n\nUsage: Pilvandor.exe [-float]"), 2u);
}

TEST_F(EntryTest, TheUnknownSwitchBoxSpeaksTheSavedLanguage)
{
    ASSERT_TRUE(PlvLang::SaveLanguage(PlvLang::IndexOfCode(L"de")));
    std::wstring german = PlvLang::TranslateInto(PlvLang::IndexOfCode(L"de"),
                                                 L"Unknown switch: %1\n\nUsage: Pilvandor.exe [-float]");
    ASSERT_FALSE(german.empty()) << "no German table";
    ASSERT_NE(german.find(L"%1"), std::wstring::npos);
    german.replace(german.find(L"%1"), 2, L"-bogus");
    EXPECT_NE(german.find(L"Pilvandor.exe [-float]"), std::wstring::npos);
    EXPECT_EQ(german.find(L"Unknown switch"), std::wstring::npos);
    EXPECT_EQ(AnswerUnknownSwitchBox(german), 2u);
}

struct ExitCase {
    const wchar_t* arguments;
    DWORD exitCode;
};

// Runs that end without any window: a box would hang them until the time-out. A known power
// word is never run in a separate process: it would act on the machine (the in-process tests
// of the power switch run it against the fake).
TEST_F(EntryTest, BranchOffsAndStartsWithoutWindowEndWithTheirCodes)
{
    const ExitCase cases[] = {
        {L"-power nosuchword", 2},
        {L"-power \"shut down\"", 2},
        {L"-setup bogus", 2}, // an unknown action changes nothing
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << PlvTest::Ascii(c.arguments));
        RunResult run = RunPilvandor(c.arguments, 10000);
        ASSERT_TRUE(run.started);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, c.exitCode);
    }
}

// A window of the menu's class, title and style is believed only when its process is this program's
// (in this session, for this user) and answers the hello with its number mixed with its process's id:
// this process's own window passes the first test, so the answer decides.
TEST_F(EntryTest, AWindowOfTheMenusClassIsTheRunningMenuOnlyWhenItAnswersAsTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(MakeMenuWindow());
    struct Case {
        const char* what;
        LRESULT (*answer)(WPARAM);
        bool believed;
    };
    const Case cases[] = {
        {"knows no hello", [](WPARAM) -> LRESULT { return 0; }, false},
        {"one answer to every number", [](WPARAM) -> LRESULT { return PlvApp::HelloAnswer(7, GetCurrentProcessId()); },
         false},
        {"another process's answer", [](WPARAM n) -> LRESULT { return PlvApp::HelloAnswer(n, GetCurrentProcessId() + 4); },
         false},
        {"the menu's answer", [](WPARAM n) -> LRESULT { return PlvApp::HelloAnswer(n, GetCurrentProcessId()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answer = c.answer;
        bool standIn = false;
        EXPECT_EQ(MainWindow::FindRunning(&standIn), c.believed ? window_ : nullptr);
        EXPECT_EQ(standIn, !c.believed);
    }
    // A floating copy's window is no menu at all.
    SetWindowLongPtrW(window_, GWL_EXSTYLE, 0);
    bool standIn = true;
    EXPECT_EQ(MainWindow::FindRunning(&standIn), nullptr);
    EXPECT_FALSE(standIn);
}

// Another program that holds the menu's name and shows a window of the menu's class, title and style in
// its place: the start never asks it to show itself, waits for the real menu as for a bare holder, says
// so and ends with 1.
TEST_F(EntryTest, AWindowInTheMenusPlaceIsToldAndEndsWithOne)
{
    PretendRunningMenu(true, true);
    showRequests = 0;
    Task<DWORD> done = RunAsTask([] {
        return AnswerBox(L"-deelevated", L"TAVIK Start Menu cannot start: another program holds the name of its running "
                                         L"menu and shows a window in its place that does not answer as the menu.\n\n"
                                         L"End that program, or sign out and sign in again.");
    });
    // The stand-in lives on this thread: its messages are pumped while the start runs.
    while (!done.Ended(std::chrono::milliseconds(20)))
        PumpMessages();
    EXPECT_EQ(done.get(), 1u);
    PumpMessages();
    EXPECT_EQ(showRequests, 0);
    EXPECT_EQ(Log().find("another menu runs"), std::string::npos) << Log();
    EXPECT_NE(Log().find("a window of the menu's class does not answer as the running menu: not shown"),
              std::string::npos)
        << Log();
}

// Another program that holds the menu's name and shows no menu window: the start waits for a
// window, then says so and ends with 1 (it never claims to have shown a menu).
TEST_F(EntryTest, AHeldNameWithoutAMenuWindowIsToldAndEndsWithOne)
{
    PretendRunningMenu(false, true);
    const DWORD start = GetTickCount();
    EXPECT_EQ(AnswerBox(L"-deelevated", L"TAVIK Start Menu cannot start: another program holds the name of its "
                                        L"running menu, but shows no menu window.\n\nEnd that program, or sign out "
                                        L"and sign in again."),
              1u);
    EXPECT_GE(GetTickCount() - start, 9500u);
    EXPECT_NE(Log().find("the menu's name is held, but no menu window came in 10 s: not started"), std::string::npos)
        << Log();
}

// A name that nobody holds any longer (another program made it without taking it) is taken, and the
// start goes on to be the menu (here without a hook host to reach).
TEST_F(EntryTest, ANameLetGoIsTakenOnceFree)
{
    PretendRunningMenu(false, false);
    EXPECT_EQ(AnswerBox(L"-deelevated", CannotReplaceText), 2u);
    EXPECT_NE(Log().find("the menu's name was let go without a menu window: this start is the menu"),
              std::string::npos)
        << Log();
}

TEST_F(EntryTest, MenuModeWithoutTheHookHostSaysSoAndExitsWithTwo)
{
    EXPECT_EQ(AnswerBox(L"-deelevated", CannotReplaceText), 2u);
    EXPECT_NE(Log().find("screens "), std::string::npos) << Log();
}

TEST_F(EntryTest, AFloatingStartTakesNoMutex)
{
    PretendRunningMenu(false, true);
    // Not told to show the other menu: it went on to open its own window. The switch is read
    // without regard to case.
    PlvMainWindowTest::FloatingRuns runs;
    HWND window = runs.Start(L"-FLOAT -deelevated");
    ASSERT_NE(window, nullptr);
    RunResult run = runs.Close(0);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
}

TEST_F(EntryTest, ARestartedMenuWaitsForTheOldCopyAndGivesUp)
{
    PretendRunningMenu(false, true);
    DWORD start = GetTickCount();
    RunResult run = RunPilvandor(L"-restarted -deelevated", 30000);
    DWORD took = GetTickCount() - start;
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_GE(took, 9500u);
}

TEST_F(EntryTest, ARestartedMenuTakesOverWhenTheOldCopyEnds)
{
    for (bool abandon : {false, true}) {
        SCOPED_TRACE(abandon ? "old copy died holding it" : "old copy released it");
        HANDLE owned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // The old copy: owns the mutex for half a second, then lets go or dies with it.
        PlvSync::Thread old([&] {
            HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Local\\TAVIK_Pilvandor_Menu");
            SetEvent(owned);
            Sleep(500);
            if (!abandon)
                ReleaseMutex(mutex);
            CloseHandle(mutex);
        });
        WaitForSingleObject(owned, 5000);
        // It took the mutex and went on to the menu, which cannot reach the hook host.
        DWORD exitCode = AnswerBox(L"-restarted -deelevated", CannotReplaceText);
        old.join();
        CloseHandle(owned);
        EXPECT_EQ(exitCode, 2u);
    }
}

} // namespace
