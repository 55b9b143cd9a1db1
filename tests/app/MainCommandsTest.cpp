// The title band's menus and commands in-process: the menu chosen through the seam, the Power
// menu's Shift and right-button picks, Exit in both modes, About, the account settings and the
// tip beside the Restart item.
#include "app/MainSeams.h"
#include "app/MainLayout.h"
#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "base/Payloads.h"
#include "base/Settings.h"
#include "base/Sync.h"
#include "integration/Power.h"
#include "programs/Arrangements.h"

#include "MenuFixture.h"
#include "PowerFake.h"
#include "Support.h"
#include "tests/app/MainWindowSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

// Runs one MainWindow inside the test process and checks what its menus and commands lead to. The
// fixture replaces the window's outward calls (menu tracking, message boxes, timer dialog, host
// messages, shell) with lambdas that note their arguments in lists and give back the answer a test
// has set; a fake notes the power calls. A test sets the answers, triggers a control or command,
// pumps messages where the effect is posted, and reads the lists. Two tests go further and use
// real pointer input or a real popup menu.
struct BoxSeen {
    std::wstring text, title;
    UINT flags = 0;
};

// A snapshot taken while a menu is being tracked. The window clears its marks once tracking ends,
// so a test could not read them afterwards.
struct TrackSeen {
    int kind = 0; // the window's open-menu mark while the menu is up
    bool powerMenuIsIt = false;
    std::vector<UINT> ids;
};

class MainCommands : public testing::Test {
protected:
    // As a member it is built before SetUp and destroyed after TearDown, so it spans the window's
    // whole life.
    PlvTestSupport::MenuThreadApartment apartment_;

    void SetUp() override
    {
        ResetProgramKey();
        Power().Reset();
        // The fake and the capabilities are reset both before and after each test, so neither
        // carries over to the next one.
        PlvPower::ForgetCapabilities();
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        SetWindowPos(window_->hwnd, nullptr, 0, 0, 1200, 800, SWP_NOMOVE | SWP_NOZORDER);
        ShowWindow(window_->hwnd, SW_SHOW);
        Pump();
        // Installed last, so the lists hold nothing from the window's creation and start empty for
        // the test.
        Install();
    }
    void TearDown() override
    {
        // The lambdas hold this fixture's address, so they are taken out before anything else goes
        // away.
        PlvMainSeams::SetForTests({});
        // The Exit tests have already destroyed the window by now; then there is nothing left to
        // destroy.
        if (window_ && window_->hwnd && IsWindow(window_->hwnd))
            DestroyWindow(window_->hwnd);
        // Handles what the destruction left in the queue while the MainWindow object still exists.
        Pump();
        window_.reset();
        // A class can be unregistered only when none of its windows is left, hence after the
        // destruction. The next test's Create can then register it again.
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        Power().Reset();
        PlvPower::ForgetCapabilities();
        ResetProgramKey();
    }
    void Install()
    {
        PlvMainSeams::Seams seams;
        // Stands in for the modal menu: notes the marks and ids first, then lets choose_ act as
        // the user. What it returns is the chosen id, and 0 means the menu was closed without a
        // choice.
        seams.trackMenu = [this](HMENU menu, UINT, int, int, HWND, const RECT*) {
            TrackSeen seen;
            seen.kind = window_->openMenuKind;
            seen.powerMenuIsIt = window_->powerMenu == menu;
            // The ids are kept in menu order, so front() and back() are the first and last items.
            for (int i = 0; i < GetMenuItemCount(menu); i++)
                seen.ids.push_back(GetMenuItemID(menu, i));
            tracks_.push_back(seen);
            return choose_ ? choose_(menu) : 0;
        };
        seams.shiftHeld = [this] { return shift_; };
        seams.box = [this](HWND, const std::wstring& text, const std::wstring& title, UINT flags) {
            boxes_.push_back({text, title, flags});
            return answer_;
        };
        seams.timerDialog = [this](HWND, bool lock, int action) {
            // The sign carries the lock flag: action 4 is noted as 4 without the lock and as -4
            // with it.
            timers_.push_back(lock ? -action : action);
            return false;
        };
        seams.sendToHost = [this](uint32_t code, uint32_t, uint32_t) { hostCodes_.push_back(code); };
        seams.shellExecute = [this](SHELLEXECUTEINFOW* info) {
            shellFiles_.push_back(std::wstring(info->lpVerb) + L" " + info->lpFile);
            // Set after the strings are built, since an allocation might change the last error.
            // The window reads this value when the call returns FALSE.
            SetLastError(shellError_);
            return shellError_ == 0 ? TRUE : FALSE;
        };
        PlvMainSeams::SetForTests(seams);
    }
    // Five rounds with a 20 ms pause after each, so a call takes at least 100 ms and also handles
    // messages that arrive shortly after the first ones.
    static void Pump()
    {
        MSG msg;
        for (int round = 0; round < 5; round++) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // WM_QUIT is removed from the queue but not acted on, so one posted when a window
                // ends cannot stop a later message loop.
                if (msg.message != WM_QUIT) {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
            }
            Sleep(20);
        }
    }
    // The shutdown calls the power fake saw.
    static std::vector<std::string> Shutdowns()
    {
        std::vector<std::string> found;
        for (const std::string& call : Power().calls) {
            // The fake notes a call as its name followed by its flags, so the name is compared as
            // a prefix and the flags stay in the result.
            if (call.rfind("InitiateShutdownW", 0) == 0)
                found.push_back(call);
        }
        return found;
    }
    // The position of an id in the menu; -1 when absent.
    static int PositionOf(HMENU menu, UINT id)
    {
        // Needed because WM_MENURBUTTONUP names an item by its position and not by its id.
        for (int i = 0; i < GetMenuItemCount(menu); i++) {
            if (GetMenuItemID(menu, i) == id)
                return i;
        }
        return -1;
    }

    std::unique_ptr<MainWindow> window_;
    // Plays the user while the menu counts as open, so it may also send the window messages. Left
    // empty, every menu closes without a choice.
    std::function<int(HMENU)> choose_;
    // The lambdas read this and the answers below when they are called, so a test can change them
    // without installing the seams again.
    bool shift_ = false;
    int answer_ = IDYES;
    // 0 makes the shell call succeed; any other value makes it fail with that error.
    DWORD shellError_ = 0;
    std::vector<TrackSeen> tracks_;
    std::vector<BoxSeen> boxes_;
    std::vector<int> timers_;
    std::vector<uint32_t> hostCodes_;
    std::vector<std::wstring> shellFiles_;
};

// Both cases pick item 408, and only Shift differs. The expected flags differ by one bit: 0x404 is
// 0x4 with 0x400 added.
TEST_F(MainCommands, RestartFromThePowerMenuFollowsShift)
{
    struct Case {
        bool shift;
        const char* call;
    };
    for (const Case& c : {Case{true, "InitiateShutdownW 0x404"}, Case{false, "InitiateShutdownW 0x4"}}) {
        // Both cases share one window and one set of lists; without clearing them the second would
        // also count the first one's menu, box and shutdown.
        Power().Reset();
        boxes_.clear();
        tracks_.clear();
        shift_ = c.shift;
        choose_ = [](HMENU) { return 408; };
        ASSERT_TRUE(window_->ClickControl(MainWindow::HitPowerButton, -1));
        ASSERT_EQ(tracks_.size(), 1u);
        EXPECT_EQ(tracks_[0].kind, MainWindow::HitPowerButton);
        EXPECT_TRUE(tracks_[0].powerMenuIsIt);
        EXPECT_EQ(tracks_[0].ids.back(), 460u);
        // The question came first, then the restart with or without the start-up options.
        ASSERT_EQ(boxes_.size(), 1u);
        // MB_DEFBUTTON2 makes No the default, so pressing Enter at the question does not restart
        // the machine.
        EXPECT_EQ(boxes_[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
        EXPECT_EQ(Shutdowns(), std::vector<std::string>{c.call});
        EXPECT_EQ(window_->openMenuKind, 0);
        EXPECT_EQ(window_->powerMenu, nullptr);
        // Puts the window back in its normal state for the next case, whatever the command did to
        // it.
        ShowWindow(window_->hwnd, SW_RESTORE);
        Pump();
    }
}

TEST_F(MainCommands, RightButtonOnAPowerItemOpensItsTimerInstead)
{
    // Sends the right release from inside the tracking, as the real menu would, and then returns
    // 0. The timer can therefore come only from the pick the window noted, not from a chosen id.
    choose_ = [this](HMENU menu) {
        const int position = PositionOf(menu, 404);
        EXPECT_GE(position, 0);
        SendMessageW(window_->hwnd, WM_MENURBUTTONUP, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(menu));
        return 0;
    };
    window_->OpenBandMenu(MainWindow::HitPowerButton);
    // Item 404 leads to action 4, and the positive sign says the lock flag was off. No power call
    // is made: the item opens its timer in place of its own action.
    EXPECT_EQ(timers_, std::vector<int>{4});
    EXPECT_EQ(window_->timerPick, 0);
    EXPECT_TRUE(Power().calls.empty());
    EXPECT_EQ(window_->openMenuKind, 0);

    // A right release in another menu picks nothing.
    timers_.clear();
    choose_ = [this](HMENU menu) {
        SendMessageW(window_->hwnd, WM_MENURBUTTONUP, 0, reinterpret_cast<LPARAM>(menu));
        return 0;
    };
    window_->OpenBandMenu(MainWindow::HitFile);
    EXPECT_TRUE(timers_.empty());
    EXPECT_EQ(window_->timerPick, 0);

    // Set a Timer... preselects shut down.
    choose_ = [](HMENU) { return 460; };
    window_->OpenBandMenu(MainWindow::HitPowerButton);
    EXPECT_EQ(timers_, std::vector<int>{9});
    EXPECT_TRUE(Power().calls.empty());
}

// The band's buttons act on the system's clicks, pressed and released over them: another program's
// posted or sent press and release at the File button open nothing; the X pointer pressed on File and
// released over Help opens neither, and its click on Help, then on File, opens each menu once.
TEST_F(MainCommands, TheButtonsActOnTheSystemsClicksOnly)
{
    // Keeps other windows from covering the buttons, since the real pointer's clicks go to
    // whatever is on top.
    SetWindowPos(window_->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window_->hwnd);
    Pump();
    const MainLayout layout = window_->GetLayout();
    // The centres come from the window's own layout in client coordinates; HitAt then confirms
    // them, so a later miss is not the fault of a wrong point.
    auto centre = [&](int kind) {
        const RECT rect = MainLayout::ButtonRect(kind, layout);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    };
    const POINT file = centre(MainWindow::HitFile), help = centre(MainWindow::HitHelp);
    ASSERT_EQ(window_->HitAt(file), MainWindow::HitFile);
    ASSERT_EQ(window_->HitAt(help), MainWindow::HitHelp);
    const LPARAM at = MAKELPARAM(file.x, file.y);
    // Tried both posted, which goes through the queue, and sent, which reaches the window
    // procedure directly. Neither way may open a menu or leave a button pressed.
    PostMessageW(window_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window_->hwnd, WM_LBUTTONUP, 0, at);
    SendMessageW(window_->hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(window_->hwnd, WM_LBUTTONUP, 0, at);
    Pump();
    EXPECT_TRUE(tracks_.empty());
    EXPECT_EQ(window_->pressedKind, 0);

    // ClientToScreen overwrites its argument, so copies are converted and the client points stay
    // as they are.
    POINT screenFile = file, screenHelp = help;
    ClientToScreen(window_->hwnd, &screenFile);
    ClientToScreen(window_->hwnd, &screenHelp);
    ASSERT_EQ(WindowFromPoint(screenFile), window_->hwnd);
    auto kinds = [&] {
        std::vector<int> seen;
        for (const TrackSeen& track : tracks_)
            seen.push_back(track.kind);
        return seen;
    };
    // Waits up to 10 s for the given number of menus. The extra Pump afterwards gives an unwanted
    // further menu time to appear, so that the exact comparison of kinds catches it.
    auto pumpUntil = [&](size_t count) {
        const ULONGLONG until = GetTickCount64() + 10000;
        while (tracks_.size() < count && GetTickCount64() < until)
            Pump();
        Pump();
    };
    // The input comes in its order: once Help's menu has opened, the drag before it has been handled.
    ASSERT_TRUE(PlvMainWindowTest::XdotoolAndWait(PlvMainWindowTest::MouseDownAndMove(screenFile, screenHelp) +
                                                  L" sleep 0.2 mouseup 1 sleep 0.2 click 1"));
    pumpUntil(1);
    EXPECT_EQ(kinds(), std::vector<int>{MainWindow::HitHelp});
    ASSERT_TRUE(PlvMainWindowTest::ClickAt(screenFile));
    pumpUntil(2);
    EXPECT_EQ(kinds(), (std::vector<int>{MainWindow::HitHelp, MainWindow::HitFile}));
    SetWindowPos(window_->hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// choose_ stays empty here, so every menu closes without a choice and no command runs; otherwise
// an item such as Exit could end the window between cases.
TEST_F(MainCommands, EachBandControlOpensItsMenuAndClearsTheMarkAfter)
{
    struct Case {
        int kind;
        UINT first, last;
    };
    // First and last mean the place in the menu, not the size of the number: File begins with id 8
    // and ends with id 1, which is Exit.
    for (const Case& c : {Case{MainWindow::HitFile, 8, 1}, Case{MainWindow::HitHelp, 301, 304},
                          Case{MainWindow::HitAddButton, 9, 18}}) {
        tracks_.clear();
        ASSERT_TRUE(window_->ClickControl(c.kind, -1));
        ASSERT_EQ(tracks_.size(), 1u) << c.kind;
        EXPECT_EQ(tracks_[0].kind, c.kind);
        EXPECT_FALSE(tracks_[0].powerMenuIsIt);
        EXPECT_EQ(tracks_[0].ids.front(), c.first) << c.kind;
        EXPECT_EQ(tracks_[0].ids.back(), c.last) << c.kind;
        EXPECT_EQ(window_->openMenuKind, 0) << c.kind;
    }
}

TEST_F(MainCommands, AboutAndUnknownIds)
{
    window_->OnCommand(301, false);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, L"About TAVIK Start Menu");
    EXPECT_EQ(boxes_[0].text, MainWindow::AboutText());
    EXPECT_EQ(boxes_[0].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(MainWindow::AboutText().find(L"TAVIK Start Menu 1.0"), 0u);

    // Ids of no row do nothing at all, also through WM_COMMAND from a menu.
    for (int id : {0, 2, 4, 12, 302, 345, 400, 410, 459, 491, 507}) {
        // Each id is tried as a direct call and as a message. SendCommand is used because the
        // window ignores a bare WM_COMMAND, which would prove nothing about the ids.
        window_->OnCommand(id, false);
        PlvPayloads::SendCommand(window_->hwnd, WM_COMMAND, static_cast<WPARAM>(id));
    }
    Pump();
    // The one box is still that of About above; another would mean one of these ids did something.
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(timers_.empty());
    EXPECT_TRUE(Power().calls.empty());
    EXPECT_TRUE(IsWindow(window_->hwnd));
}

// The arrangement ids go to the arrangements, which ask first: answered No, nothing is saved or sorted.
std::vector<std::wstring> arrangementQuestions;

TEST_F(MainCommands, SortInNaturalOrderAsksFirst)
{
    // The list lives outside the fixture and would keep the questions of an earlier run, so it is
    // emptied first.
    arrangementQuestions.clear();
    // The arrangements ask through a hook of their own and not through the window's box seam, so
    // boxes_ has to stay empty below.
    PlvArrangements::SetShowBox([](HWND, const std::wstring& text, UINT) {
        arrangementQuestions.push_back(text);
        return IDNO;
    });
    window_->OnCommand(PlvArrangements::CmdSortNatural, false);
    PlvPayloads::SendCommand(window_->hwnd, WM_COMMAND, PlvArrangements::CmdSortNatural);
    Pump();
    // Taken out before the checks, so the hook does not outlast the test whatever they find.
    PlvArrangements::SetShowBox(nullptr);
    // One question from the direct call and one from the message.
    EXPECT_EQ(arrangementQuestions.size(), 2u);
    EXPECT_TRUE(PlvArrangements::List().empty());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(MainCommands, ExitFloatingTellsNoHost)
{
    // Id 1 is Exit. The window is gone only after the pump, and TearDown then finds no window to
    // destroy.
    window_->OnCommand(1, false);
    EXPECT_FALSE(window_->exiting);
    Pump();
    EXPECT_TRUE(hostCodes_.empty());
    EXPECT_FALSE(IsWindow(window_->hwnd));
}

TEST_F(MainCommands, ExitInMenuModeTellsTheHostToQuit)
{
    // Only the flag is changed on a window that already exists, which is enough to make Exit take
    // the other path.
    window_->floating = false;
    // A menu command this process did not give (another program's message) does nothing.
    SendMessageW(window_->hwnd, WM_COMMAND, 1, 0);
    PostMessageW(window_->hwnd, WM_COMMAND, 1, 0);
    Pump();
    EXPECT_FALSE(window_->exiting);
    EXPECT_TRUE(hostCodes_.empty());
    ASSERT_TRUE(IsWindow(window_->hwnd));
    // Sent, not posted: the exiting mark and the host's code 4 can be checked at once, while the
    // window itself goes away only during the pump that follows.
    PlvPayloads::SendCommand(window_->hwnd, WM_COMMAND, 1);
    EXPECT_TRUE(window_->exiting);
    EXPECT_EQ(hostCodes_, std::vector<uint32_t>{4});
    Pump();
    EXPECT_FALSE(IsWindow(window_->hwnd));
}

TEST_F(MainCommands, AccountSettingsOpenOrSayWhyNot)
{
    ASSERT_TRUE(window_->ClickControl(MainWindow::HitUserTile, -1));
    EXPECT_EQ(shellFiles_, std::vector<std::wstring>{L"open ms-settings:yourinfo"});
    EXPECT_TRUE(boxes_.empty());
    Pump();
    // The floating window is pinned: it stays.
    EXPECT_TRUE(IsWindowVisible(window_->hwnd));

    // ERROR_FILE_NOT_FOUND is 2, the number the message must show. Only the beginning and the
    // number are compared; the text between them is left open.
    shellError_ = ERROR_FILE_NOT_FOUND;
    EXPECT_FALSE(window_->OpenAccountSettings());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text.rfind(L"Windows did not open the account settings: ", 0), 0u);
    EXPECT_NE(boxes_[0].text.find(L"(error 2)."), std::wstring::npos) << Printable(boxes_[0].text);
    EXPECT_EQ(boxes_[0].flags, static_cast<UINT>(MB_OK | MB_ICONWARNING));
}

// Needs no window: the place is worked out from rectangles, the tip's width and the dpi alone.
TEST(RestartTip, GoesRightOfTheItemUnlessTheScreenEndsThere)
{
    const RECT work = {0, 0, 1000, 700};
    struct Case {
        RECT item;
        int width, dpi;
        POINT expected;
    };
    // The gap is 8 pixels at 96 dpi and 16 at 192. In the third case the tip would end at 900 + 8
    // + 150 = 1058, past 1000, so it goes to 700 - 8 - 150 = 542. In the fourth the left side
    // would give 100 - 8 - 150 = -58, so it is held at 0. The top is the item's top in each case.
    const Case cases[] = {
        {{100, 200, 300, 220}, 150, 96, {308, 200}},  // item.right + 2 * 4
        {{100, 200, 300, 220}, 150, 192, {316, 200}}, // scaled
        {{700, 50, 900, 70}, 150, 96, {542, 50}},     // would pass the right edge: left of the item
        {{100, 50, 900, 70}, 150, 96, {0, 50}},       // no room either side: at the work area's left
    };
    for (const Case& c : cases) {
        const POINT place = MainWindow::RestartTipPlace(c.item, work, c.width, c.dpi);
        EXPECT_EQ(place.x, c.expected.x) << c.item.left << " " << c.dpi;
        EXPECT_EQ(place.y, c.expected.y);
    }
}

TEST_F(MainCommands, RestartTipShowsOnlyBesideRestart)
{
    // Highlighting reaches the window as WM_MENUSELECT while the real menu is up.
    HMENU menu = MainWindow::BuildMenu(MainWindow::HitPowerButton);
    ASSERT_TRUE(menu);
    // No menu is being tracked here, so the mark that tells the window which menu is the Power
    // menu is set by hand.
    window_->powerMenu = menu;
    // The low word holds the item's id and the high word its flags, as Windows sends them while a
    // highlight moves.
    SendMessageW(window_->hwnd, WM_MENUSELECT, MAKEWPARAM(409, MF_HILITE), reinterpret_cast<LPARAM>(menu));
    EXPECT_EQ(window_->powerMenuTip, nullptr); // nothing made for another item
    SendMessageW(window_->hwnd, WM_MENUSELECT, MAKEWPARAM(408, MF_HILITE), reinterpret_cast<LPARAM>(menu));
    HWND tip = window_->powerMenuTip;
    ASSERT_TRUE(tip);
    wchar_t name[64] = {};
    GetClassNameW(tip, name, 64);
    EXPECT_STREQ(name, L"tooltips_class32");
    // Another item, a submenu flag, another menu or the menu's end hide it; the window is kept.
    for (LPARAM other : {MAKEWPARAM(409, MF_HILITE), MAKEWPARAM(408, MF_HILITE | MF_POPUP), MAKEWPARAM(0, 0xFFFF)}) {
        SendMessageW(window_->hwnd, WM_MENUSELECT, static_cast<WPARAM>(other), reinterpret_cast<LPARAM>(menu));
        EXPECT_FALSE(IsWindowVisible(tip));
        // Highlights Restart again after each hiding, so every round and the check after the loop
        // start from a tip that has been called for. The handle must stay the same: the tip window
        // is reused, not made anew.
        SendMessageW(window_->hwnd, WM_MENUSELECT, MAKEWPARAM(408, MF_HILITE), reinterpret_cast<LPARAM>(menu));
        EXPECT_EQ(window_->powerMenuTip, tip);
    }
    SendMessageW(window_->hwnd, WM_EXITMENULOOP, 0, 0);
    EXPECT_FALSE(IsWindowVisible(tip));
    // Cleared before the menu is destroyed, so the window does not keep a dead handle.
    window_->powerMenu = nullptr;
    DestroyMenu(menu);
}

// The real menu, walked with the arrow keys: when Restart is highlighted its tip stands beside
// it (or, at the screen's right edge, left of it); on the next item it is gone.
TEST_F(MainCommands, RestartTipFollowsTheHighlightInTheRealMenu)
{
    MONITORINFO monitor = {sizeof(monitor)};
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window_->hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor));
    const RECT work = monitor.rcWork;
    for (bool atRightEdge : {false, true}) {
        std::atomic<bool> done{false};
        RECT item = {}, tip = {};
        bool shown = false, hiddenAfter = false;
        PlvMainSeams::Seams seams;
        seams.trackMenu = [&](HMENU menu, UINT flags, int x, int y, HWND owner, const RECT*) {
            // TrackPopupMenuEx runs its own message loop and blocks this thread until the menu
            // closes, so the keys have to come from a second thread.
            PlvSync::Thread driver([&, menu] {
                HWND popup = nullptr;
                // Looks for the popup for about 4 s (200 tries, 20 ms apart) and skips a menu
                // window that is not visible.
                for (int i = 0; i < 200 && !popup; i++) {
                    popup = FindWindowW(L"#32768", nullptr);
                    if (popup && !IsWindowVisible(popup))
                        popup = nullptr;
                    Sleep(20);
                }
                // Presses Down until Restart is highlighted, at most 15 times, with a pause for
                // the menu to handle each key.
                for (int step = 0; popup && step < 15 && !shown; step++) {
                    PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
                    Sleep(120);
                    if (GetMenuState(menu, 408, MF_BYCOMMAND) & MF_HILITE) {
                        // The tip follows the highlight a moment later: its place is waited for (the
                        // bound only ends a hang), and the checks below say where it stood.
                        int position = -1;
                        // GetMenuItemRect takes a position, so the id is turned into one first.
                        for (int p = 0; p < GetMenuItemCount(menu); p++)
                            position = GetMenuItemID(menu, p) == 408 ? p : position;
                        const auto placed = [&] {
                            // The distance from the expected edge, with one pixel allowed: if the
                            // item ends at 300, a tip starting at 307, 308 or 309 is in place.
                            const LONG side = atRightEdge ? tip.right - (item.left - 8) : tip.left - (item.right + 8);
                            return std::labs(side) <= 1 && std::labs(tip.top - item.top) <= 1;
                        };
                        for (const ULONGLONG since = GetTickCount64();
                             !(shown && placed()) && GetTickCount64() - since < 60000; Sleep(25)) {
                            HWND tipWindow = window_->powerMenuTip;
                            // The rectangles are read together in each round, so the place is
                            // judged on one state; the item's is read only once the tip is
                            // visible.
                            shown = tipWindow && IsWindowVisible(tipWindow) && GetWindowRect(tipWindow, &tip) &&
                                    GetMenuItemRect(nullptr, menu, static_cast<UINT>(position), &item);
                        }
                    }
                }
                PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
                for (const ULONGLONG since = GetTickCount64(); !hiddenAfter && GetTickCount64() - since < 60000;
                     Sleep(25))
                    hiddenAfter = window_->powerMenuTip && !IsWindowVisible(window_->powerMenuTip);
                // Closes the menu, which lets TrackPopupMenuEx return; without it the test's
                // thread would stay in the menu's loop.
                PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
                done = true;
            });
            // Opening 5 pixels from the right edge leaves no room beside the items there, so the
            // tip has to go to the left.
            const int at = atRightEdge ? static_cast<int>(work.right) - 5 : x;
            const int chosen = static_cast<int>(TrackPopupMenuEx(menu, flags, at, y, owner, nullptr));
            // The driver writes to this round's locals, so it has to end before they are read or
            // go out of scope.
            driver.join();
            return chosen;
        };
        // Replaces the fixture's whole set with one that has only trackMenu, so nothing is added
        // to its lists in this test.
        PlvMainSeams::SetForTests(seams);
        window_->OpenBandMenu(MainWindow::HitPowerButton);
        EXPECT_TRUE(done);
        // Stops here when the tip was never seen, because the rectangles compared below would then
        // hold no real reading.
        ASSERT_TRUE(shown) << atRightEdge;
        // Wine draws the tooltip's frame one pixel outside the point it is tracked to.
        if (atRightEdge) {
            EXPECT_NEAR(tip.right, item.left - 8, 1) << "left of the item near the right edge";
            EXPECT_GE(tip.left, work.left);
        } else {
            EXPECT_NEAR(tip.left, item.right + 8, 1);
        }
        EXPECT_NEAR(tip.top, item.top, 1);
        EXPECT_TRUE(hiddenAfter) << atRightEdge;
        EXPECT_TRUE(Power().calls.empty());
        EXPECT_EQ(window_->openMenuKind, 0);
    }
}

} // namespace
