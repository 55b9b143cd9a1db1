// The menu's main window and the hook host in one process over a real pipe: the window is made
// in menu mode, its start-up task starts the host on a thread, and the host's requests reach the
// window through the pipe reader as they do in the program.
#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "base/Screen.h"
#include "base/Settings.h"
#include "base/Sync.h"
#include "integration/HookPipe.h"

#include "HookTestSupport.h"
#include "MenuFixture.h"
#include "Support.h"
#include "tests/app/MainWindowSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace PlvHookTest;

namespace {

void Key(WORD vk, bool release)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

void Tap(WORD vk)
{
    Key(vk, false);
    Key(vk, true);
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// Right after an attempt the wait is the whole minute, or a second less on a slow machine.
bool WaitsAMinute(const LogMark& mark)
{
    return mark.Has("host lost -> again in 60 s") || mark.Has("host lost -> again in 59 s");
}

// The finder's UI Automation and clock as a test drives them: lookups of the test's own thread
// are counted (the host's thread looks for the button too), and time stands still unless moved.
struct Finder {
    DWORD thread = 0;
    int lookups = 0;
    ULONGLONG now = 5000000;
} finder;

class NoButtonAutomation : public PlvScreen::Automation {
public:
    PlvScreen::AutomationFind FindStartButton(HWND, std::unique_ptr<PlvScreen::AutomationElement>&) override
    {
        if (GetCurrentThreadId() == finder.thread)
            finder.lookups++;
        return PlvScreen::AutomationFind::NoStartButton;
    }
};

std::unique_ptr<PlvScreen::Automation> MakeNoButtonAutomation()
{
    return std::make_unique<NoButtonAutomation>();
}

ULONGLONG FinderNow()
{
    return finder.now;
}

// A child window of class "Start" in Wine's taskbar, where Windows 10 has its Start button.
class StartWindow {
public:
    explicit StartWindow(int left)
    {
        WNDCLASSW start = {};
        start.lpfnWndProc = DefWindowProcW;
        start.hInstance = GetModuleHandleW(nullptr);
        start.lpszClassName = L"Start";
        RegisterClassW(&start);
        HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
        RECT client = {};
        if (tray && GetClientRect(tray, &client))
            window_ = CreateWindowExW(0, L"Start", L"Start", WS_CHILD | WS_VISIBLE, left, 0, 48, client.bottom, tray,
                                      nullptr, start.hInstance, nullptr);
    }
    ~StartWindow()
    {
        if (window_)
            DestroyWindow(window_);
    }
    StartWindow(const StartWindow&) = delete;
    StartWindow& operator=(const StartWindow&) = delete;
    HWND Window() const { return window_; }
    void MoveTo(int left) { SetWindowPos(window_, nullptr, left, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }

private:
    HWND window_ = nullptr;
};

class MenuWindowRequests : public testing::Test {
protected:
    PlvTestSupport::MenuThreadApartment apartment_;
    TaskStartsHost task;
    std::unique_ptr<HostThread> host;
    std::unique_ptr<MainWindow> menu;

    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
        task.host = &host;
        PlvHook::SetTaskServiceSeam(&task);
    }
    void TearDown() override
    {
        if (menu && menu->hwnd && IsWindow(menu->hwnd))
            DestroyWindow(menu->hwnd); // disconnects: the host ends with its menu
        WaitFor([] { return false; }, 50);
        menu.reset();
        if (host) {
            EXPECT_EQ(host->Join(), 0);
        }
        host.reset();
        PlvHook::SetTaskServiceSeam(nullptr);
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
    }

    // The menu made as the program makes it: connected and armed, hidden.
    void OpenMenu(const LogMark& mark)
    {
        menu = std::make_unique<MainWindow>();
        ASSERT_TRUE(menu->Create(GetModuleHandleW(nullptr), false)) << mark.Text();
        ASSERT_TRUE(WaitFor([&] { return mark.Has("armed (ui ready)"); })) << mark.Text();
        std::string log = mark.Text();
        char connected[64];
        snprintf(connected, sizeof connected, "ui connected pid=%lu", GetCurrentProcessId());
        EXPECT_NE(log.find(connected), std::string::npos) << log;
        EXPECT_NE(log.find("connected (task run=1)"), std::string::npos) << log;
        EXPECT_NE(log.find("ready (hidden until a trigger)"), std::string::npos) << log;
        EXPECT_FALSE(IsWindowVisible(menu->hwnd));
    }
    bool Visible() const { return IsWindowVisible(menu->hwnd) != FALSE; }
    // As the pipe reader hands a request of the host to the window.
    void Request(uint32_t code, uint32_t value) { PlvHook::QueueRequest(code, value); }
};

TEST_F(MenuWindowRequests, TogglesShowAndHideAndShowRequestsOnlyShow)
{
    LogMark mark;
    OpenMenu(mark);
    // The Windows key through the host's hook: the first request shows the menu in front.
    Tap(VK_LWIN);
    ASSERT_TRUE(WaitFor([&] { return Visible(); })) << mark.Text();
    ASSERT_TRUE(WaitFor([&] { return mark.Has("shown front=1"); })) << mark.Text();
    EXPECT_TRUE(mark.Has("trigger=win seq=1 toggle")) << mark.Text();

    // Again while the menu is in front: hidden, and the answer keeps the host armed.
    Tap(VK_LWIN);
    ASSERT_TRUE(WaitFor([&] { return !Visible(); })) << mark.Text();
    EXPECT_TRUE(WaitFor([&] { return mark.Has("seq 2 hidden"); })) << mark.Text();

    // A show request shows a hidden menu and never hides a shown one.
    Request(PlvHook::CodeShow, 3);
    ASSERT_TRUE(WaitFor([&] { return Visible(); })) << mark.Text();
    // The show's line follows once it is on the screen.
    ASSERT_TRUE(WaitFor([&] { return Count(mark.Text(), "shown front=") == 2; })) << mark.Text();
    const size_t shown = Count(mark.Text(), "shown front=");
    Request(PlvHook::CodeShow, 4);
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(Visible());
    size_t after = Count(mark.Text(), "shown front=");
    EXPECT_EQ(after, shown) << "in front already: only answered";

    // Unknown codes change nothing.
    Request(99, 5);
    WaitFor([] { return false; }, 200);
    EXPECT_TRUE(Visible());
    Sleep(1100);
    WaitFor([] { return false; }, 50);
    EXPECT_FALSE(mark.Has("no ack")) << "every request was answered in time: " << mark.Text();
}

// A box of the menu's own is never left behind the menu: the Windows key hides the menu while the
// box is in front, and the next one shows the menu with the box in front of it, where it takes a
// click. The box's modal loop runs on this thread, the menu's, so a second thread does the keys.
TEST_F(MenuWindowRequests, AShowWhileTheMenusOwnBoxIsOpenBringsTheBoxToTheFront)
{
    LogMark mark;
    OpenMenu(mark);
    Tap(VK_LWIN);
    ASSERT_TRUE(WaitFor([&] { return Visible() && GetForegroundWindow() == menu->hwnd; })) << mark.Text();

    const wchar_t* const title = L"A box of the menu";
    struct Seen {
        HWND box = nullptr;
        bool hidden = false, shown = false, boxInFront = false, clicked = false;
        HWND front = nullptr;
        std::string showLog;
    } seen;
    auto steps = [&] {
        using PlvMainWindowTest::WaitFor;
        HWND main = menu->hwnd;
        if (!WaitFor([&] { return (seen.box = FindWindowW(L"#32770", title)) && IsWindowVisible(seen.box); }, 10000))
            return;
        if (!WaitFor([&] { return GetForegroundWindow() == seen.box; }, 5000))
            return;
        Tap(VK_LWIN);
        seen.hidden = WaitFor([&] { return !IsWindowVisible(main); }, 5000);
        LogMark showing;
        Tap(VK_LWIN);
        seen.shown = WaitFor([&] { return IsWindowVisible(main) && showing.Has("shown front="); }, 5000);
        seen.showLog = showing.Text();
        seen.boxInFront = WaitFor([&] { return GetForegroundWindow() == seen.box; }, 3000);
        seen.front = GetForegroundWindow();
        HWND ok = GetDlgItem(seen.box, IDOK);
        seen.clicked = ok && PlvMainWindowTest::ClickAt(PlvMainWindowTest::CentreOf(ok)) &&
                       WaitFor([&] { return !IsWindow(seen.box); }, 5000);
    };
    PlvSync::Thread keys([&] {
        steps();
        // Whatever went wrong, the box is closed, or this thread would wait for it for ever.
        if (HWND box = FindWindowW(L"#32770", title))
            PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
    });
    const int answer = MessageBoxW(menu->hwnd, L"Saved.", title, MB_OKCANCEL);
    keys.join();

    ASSERT_NE(seen.box, nullptr) << "the box opened";
    EXPECT_TRUE(seen.hidden) << "the key hid the menu from its own box: " << mark.Text();
    EXPECT_TRUE(seen.shown) << mark.Text();
    EXPECT_TRUE(seen.boxInFront) << "in front: " << seen.front << " box " << seen.box << " menu " << menu->hwnd
                                 << "\n" << mark.Text();
    EXPECT_TRUE(seen.clicked) << "the box took the click on its OK button";
    EXPECT_EQ(answer, IDOK);
    EXPECT_NE(seen.showLog.find("shown front=1"), std::string::npos) << seen.showLog;
}

// A request that waited 1000 ms in the queue went to Windows' own Start: answered, nothing else.
TEST_F(MenuWindowRequests, LateRequestIsOnlyAnswered)
{
    LogMark mark;
    OpenMenu(mark);
    Request(PlvHook::CodeToggle, 41);
    Request(PlvHook::CodeShow, 42);
    Sleep(1150); // part of the input: the menu's thread looks at nothing while the requests age past 1000 ms
    WaitFor([&] { return mark.Has("seq 42 came"); }, 2000);
    std::string log = mark.Text();
    EXPECT_NE(log.find("seq 41 came 1"), std::string::npos) << log;
    EXPECT_NE(log.find("ms late: Windows' Start has it -> nothing"), std::string::npos) << log;
    EXPECT_NE(log.find("seq 42 came 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("shown front="), std::string::npos) << log;
    EXPECT_FALSE(Visible());
}

// A menu too busy to answer: the host gives up after 1000 ms and says so; the menu, back, only
// answers the late toggle and says it is alive, which arms the host again.
TEST_F(MenuWindowRequests, BusyMenuLetsWindowsStartOpenThenArmsTheHostAgain)
{
    LogMark mark;
    OpenMenu(mark);
    Tap(VK_LWIN);
    Sleep(1600); // the menu's thread does not look at its messages
    EXPECT_TRUE(WaitFor([&] { return mark.Has("armed (ui alive again)"); })) << mark.Text();
    std::string log = mark.Text();
    EXPECT_NE(log.find("no ack for seq 1 in 1000 ms: the UI is hung"), std::string::npos) << log;
    EXPECT_NE(log.find("disarmed (no ack)"), std::string::npos) << log;
    EXPECT_NE(log.find("seq 1 came "), std::string::npos) << log;
    EXPECT_NE(log.find("host disarmed -> alive"), std::string::npos) << log;
    EXPECT_FALSE(Visible());
    // Armed again: the next key shows the menu.
    Tap(VK_LWIN);
    EXPECT_TRUE(WaitFor([&] { return Visible(); })) << mark.Text();
}

// While the menu is hidden, the Start button's place is kept known and the window kept there, so
// that a show finds the window in place and looks nothing up; a button that moved while the menu
// was hidden is followed before the show.
TEST_F(MenuWindowRequests, AHiddenMenuKeepsToTheStartButtonSoThatItsShowLooksNothingUp)
{
    finder = Finder{};
    finder.thread = GetCurrentThreadId();
    PlvScreen::SetFinderSeam(MakeNoButtonAutomation, FinderNow);
    struct Restore {
        ~Restore() { PlvScreen::SetFinderSeam(nullptr, nullptr); }
    } restore;
    StartWindow start(120);
    ASSERT_NE(start.Window(), nullptr);
    LogMark mark;
    OpenMenu(mark);
    ASSERT_TRUE(menu->attachedToStart);
    auto tick = [&] { SendMessageW(menu->hwnd, WM_TIMER, MainWindow::TimerFollowStart, 0); };
    // Where the menu belongs next to the button as it is now.
    auto place = [&] {
        RECT rect = {};
        GetWindowRect(menu->hwnd, &rect);
        PlvScreen::TaskbarGeometry geometry;
        EXPECT_TRUE(PlvScreen::ReadTaskbarGeometry(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), geometry));
        EXPECT_TRUE(geometry.HasStart);
        return PlvScreen::MenuOrigin(geometry, rect.right - rect.left, rect.bottom - rect.top);
    };
    auto topLeft = [&] {
        RECT rect = {};
        GetWindowRect(menu->hwnd, &rect);
        return POINT{rect.left, rect.top};
    };

    struct Case {
        int buttonLeft;
    };
    for (const Case& c : {Case{200}, Case{420}, Case{90}}) {
        SCOPED_TRACE(c.buttonLeft);
        start.MoveTo(c.buttonLeft);
        LogMark moved;
        tick();
        POINT expected = place();
        EXPECT_EQ(expected.x, c.buttonLeft) << "the menu lines up with the button";
        EXPECT_EQ(topLeft().x, expected.x);
        EXPECT_EQ(topLeft().y, expected.y);
        EXPECT_FALSE(Visible());
        EXPECT_TRUE(moved.Has("followed the Start button to")) << moved.Text();
    }

    // The button found is looked up again on the tick before its ten seconds run out ...
    int lookups = finder.lookups;
    finder.now += 7000;
    tick();
    EXPECT_EQ(finder.lookups, lookups) << "still fresh at the next tick";
    finder.now += 1500;
    tick();
    EXPECT_EQ(finder.lookups, lookups + 1) << "it would run out before the tick after";
    // ... so that the show, eleven seconds after the first lookup, finds it cached.
    finder.now += 2000;
    lookups = finder.lookups;
    start.MoveTo(300);
    LogMark shown;
    Request(PlvHook::CodeShow, 7);
    ASSERT_TRUE(WaitFor([&] { return shown.Has("shown front="); })) << shown.Text();
    EXPECT_TRUE(Visible());
    EXPECT_EQ(finder.lookups, lookups) << "no lookup while the user waits";
    // A button that moved since the last tick is still followed by the show itself.
    EXPECT_EQ(topLeft().x, 300);
    EXPECT_TRUE(shown.Has("followed the Start button to 300,")) << shown.Text();
}

// The pipe breaks: a reconnection waits until a minute after the last attempt; then it runs
// the start-up task again, and when that fails the menu tries again a minute later.
TEST_F(MenuWindowRequests, WatchdogReconnectsAtMostOnceAMinute)
{
    LogMark mark;
    OpenMenu(mark);
    PlvHook::SendToHost(PlvHook::CodeQuit, 0, 0); // the host ends, the pipe breaks
    ASSERT_TRUE(WaitFor([&] { return mark.Has("host lost -> again in "); })) << mark.Text();
    EXPECT_TRUE(WaitsAMinute(mark)) << mark.Text();
    EXPECT_EQ(host->Join(), 0);
    host.reset();

    // 61 s since the last attempt: at once.
    LogMark again;
    menu->hostConnectTick = GetTickCount() - 61000;
    Request(PlvHook::PipeBroken, 0);
    ASSERT_TRUE(WaitFor([&] { return again.Has("host started again"); }, 10000)) << again.Text();
    EXPECT_TRUE(WaitFor([&] { return again.Has("armed (ui ready)"); })) << again.Text();
    EXPECT_EQ(task.runs, 2);

    // 45 s since the last attempt: 15 s left.
    LogMark second;
    PlvHook::SendToHost(PlvHook::CodeQuit, 0, 0);
    EXPECT_EQ(host->Join(), 0);
    host.reset();
    ASSERT_TRUE(WaitFor([&] { return WaitsAMinute(second); })) << second.Text();
    menu->hostConnectTick = GetTickCount() - 45000;
    Request(PlvHook::PipeBroken, 0);
    EXPECT_TRUE(WaitFor([&] { return second.Has("host lost -> again in 15 s"); })) << second.Text();

    // The task has gone: the failure is logged, nothing is shown.
    LogMark third;
    task.missing = true;
    menu->hostConnectTick = GetTickCount() - 60000;
    Request(PlvHook::PipeBroken, 0);
    EXPECT_TRUE(WaitFor([&] { return third.Has("host not started again: its start-up task is missing"); }))
        << third.Text();
    EXPECT_EQ(FindWindowW(L"#32770", nullptr), nullptr);
    EXPECT_FALSE(PlvHook::IsConnected());
    EXPECT_FALSE(third.Has("host started again")) << third.Text();
}

} // namespace
