#include "app/MainWindow.h"
#include "base/App.h"
#include "base/Lang.h"
#include "diagnostics/Test.h"

#include "Support.h"
#include "tests/app/MainWindowSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

using namespace PlvTestSupport;

namespace {

void PumpMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

// Starts Pilvandor.exe on a thread while this thread pumps its own messages, so that windows of
// the test can receive what the program posts.
RunResult RunWhilePumping(const std::wstring& arguments, DWORD timeoutMs = 30000)
{
    std::future<RunResult> done = std::async(std::launch::async, [&] { return RunPilvandor(arguments, timeoutMs); });
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        PumpMessages();
    }
    return done.get();
}

class EntryTest : public testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override
    {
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

    // Plays a running menu: holds its mutex and, when asked, shows a window of its class and title.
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
    LocalAppDataRedirect logFolder_;
    HANDLE mutex_ = nullptr;
    HWND window_ = nullptr;
};

// Runs the program with the arguments, waits for its box titled "TAVIK Start Menu", checks the
// box's text, presses Enter and returns the exit code. Under Wine a menu without a host first waits
// for one the run script may be starting, so the box is looked for as long as the program runs.
DWORD AnswerBox(const std::wstring& arguments, const std::wstring& expectedText)
{
    std::future<RunResult> done =
        std::async(std::launch::async, [arguments] { return RunPilvandor(arguments, 60000); });

    HWND box = nullptr;
    while (!box && done.wait_for(std::chrono::milliseconds(25)) != std::future_status::ready)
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

TEST_F(EntryTest, ASecondMenuAsksTheRunningOneToShow)
{
    PretendRunningMenu(true, false);
    showRequests = 0;
    RunResult run = RunWhilePumping(L"-deelevated");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(ShowRequestArrives());
    EXPECT_NE(Log().find("another menu runs: asked it to show itself"), std::string::npos) << Log();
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

// A menu that shows its window while the start waits is asked to show itself; a name that nobody
// holds any longer (another program made it without taking it) is taken, and the start goes on to be
// the menu (here without a hook host to reach).
TEST_F(EntryTest, AHeldNameIsShownOnceItsWindowComesOrTakenOnceFree)
{
    PretendRunningMenu(false, true);
    showRequests = 0;
    std::future<RunResult> done = std::async(std::launch::async, [] { return RunPilvandor(L"-deelevated", 30000); });
    bool made = false;
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (!made && Log().find("there is no menu window yet: waiting for it") != std::string::npos) {
            ASSERT_NO_FATAL_FAILURE(MakeMenuWindow());
            made = true;
        }
        PumpMessages();
    }
    EXPECT_TRUE(made) << Log();
    EXPECT_EQ(done.get().exitCode, 0u);
    EXPECT_TRUE(ShowRequestArrives());

    DestroyWindow(window_);
    window_ = nullptr;
    CloseHandle(mutex_);
    mutex_ = nullptr;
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
        std::thread old([&] {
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
