// The power actions as the main window runs them, in-process against the recording fake: the
// question before, the other-users question after a refusal, the warning after a failure, and
// the footer button's menu.
#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "appearance/Theme.h"
#include "base/Settings.h"
#include "base/Sync.h"
#include "integration/ClockMark.h"
#include "integration/Power.h"
#include "integration/Schedule.h"

#include "FakeTaskScheduler.h"
#include "MenuFixture.h"
#include "PowerFake.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

// Answers the boxes titled "TAVIK Start Menu" from a thread of its own, with the given buttons
// in order, and keeps their texts and default buttons.
class BoxAnswerer {
public:
    // The thread starts in the body, once the answers, lock and stop flag that Run uses have been
    // built.
    explicit BoxAnswerer(std::deque<int> answers) : answers_(std::move(answers))
    {
        thread_ = PlvSync::Thread([this] { Run(); });
    }
    ~BoxAnswerer()
    {
        // Run sees the flag at its next round, about 20 ms later. Joining here keeps the thread
        // from touching members that are being destroyed; answers not yet used are dropped.
        stop_ = true;
        thread_.join();
    }
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;
    std::vector<std::wstring> Texts()
    {
        std::lock_guard<PlvSync::Lock> lock(lock_);
        return texts_;
    }
    std::vector<int> Defaults()
    {
        std::lock_guard<PlvSync::Lock> lock(lock_);
        return defaults_;
    }

private:
    void Run()
    {
        // The box answered last. It may stay visible for a few more rounds while its thread closes
        // it, and would otherwise be recorded twice and use up the next answer.
        HWND last = nullptr;
        while (!stop_) {
            HWND box = FindWindowW(L"#32770", L"TAVIK Start Menu");
            if (box && box != last && IsWindowVisible(box)) {
                last = box;
                wchar_t text[1024] = {};
                // 0xFFFF is the control id a message box gives its text. Anything past 1023
                // characters is cut off.
                GetDlgItemTextW(box, 0xFFFF, text, 1024);
                // The button drawn as the default one.
                int id = 0;
                for (int button : {IDOK, IDYES, IDNO}) {
                    HWND control = GetDlgItem(box, button);
                    if (control && (GetWindowLongW(control, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON)
                        id = button;
                }
                // A box beyond the given answers gets IDOK and its text is still kept, so a test
                // that checks the count sees it.
                int answer = IDOK;
                {
                    // The text is stored before the answer is posted, so once the box has returned
                    // to the test's thread, Texts() already holds it.
                    std::lock_guard<PlvSync::Lock> lock(lock_);
                    texts_.push_back(text);
                    defaults_.push_back(id);
                    if (!answers_.empty()) {
                        answer = answers_.front();
                        answers_.pop_front();
                    }
                }
                PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
            }
            Sleep(20);
        }
    }
    std::deque<int> answers_;
    PlvSync::Lock lock_;
    std::vector<std::wstring> texts_;
    std::vector<int> defaults_;
    std::atomic<bool> stop_{false};
    PlvSync::Thread thread_;
};

class MainPower : public testing::Test {
protected:
    // As a member it is built before SetUp and destroyed after TearDown, so it outlasts the
    // window.
    PlvTestSupport::MenuThreadApartment apartment_;

    void SetUp() override
    {
        // The settings key and the fake start clean, and the settings are written before Create,
        // so the window comes up with them already in place.
        ResetProgramKey();
        Power().Reset();
        PlvPower::ForgetCapabilities();
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
        ASSERT_TRUE(PlvPower::WritePowerButtons({8, 9}));
        PlvPower::SetFooterButtons({8, 9});
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        // A fixed size gives every test the same room for the footer, whatever size the window
        // would open with.
        SetWindowPos(window_->hwnd, nullptr, 0, 0, 1200, 800, SWP_NOMOVE | SWP_NOZORDER);
        ShowWindow(window_->hwnd, SW_SHOW);
        Pump();
    }
    void TearDown() override
    {
        if (window_ && window_->hwnd && IsWindow(window_->hwnd))
            DestroyWindow(window_->hwnd);
        // Messages left by the destruction are dispatched while the MainWindow object still
        // exists; only then is it released. The class can be unregistered only after its last
        // window is gone.
        Pump();
        window_.reset();
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        PlvPower::SetFooterButtons({});
        Power().Reset();
        PlvPower::ForgetCapabilities();
        ResetProgramKey();
    }
    // Runs the thread's queue dry (the window's quit on destroy is taken back out).
    static void Pump()
    {
        // Five rounds with a 20 ms sleep after each give at least 100 ms, so messages that arrive
        // shortly after the queue first runs empty are handled too.
        MSG msg;
        for (int round = 0; round < 5; round++) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message != WM_QUIT) {
                    TranslateMessage(&msg);
                    DispatchMessageW(&msg);
                }
            }
            Sleep(20);
        }
    }
    std::unique_ptr<MainWindow> window_;
};

TEST_F(MainPower, NoToTheQuestionRunsNothing)
{
    // The answerer must be running before the click: the question box holds this thread in its own
    // loop until someone answers.
    BoxAnswerer answerer({IDNO});
    // A click on the footer's Restart button.
    ASSERT_EQ(window_->GetLayout().FooterActions.front(), PlvPower::ActionRestart);
    ASSERT_TRUE(window_->ClickControl(MainWindow::HitFooterButton, 0));
    Pump();
    // An ASSERT, because the lines below index the first entry.
    ASSERT_EQ(answerer.Texts().size(), 1u);
    EXPECT_EQ(answerer.Texts()[0], L"Restart the computer now? Programs that are open will close.");
    EXPECT_EQ(answerer.Defaults()[0], IDNO);
    EXPECT_TRUE(Power().calls.empty());
    EXPECT_TRUE(IsWindowVisible(window_->hwnd));
}

TEST_F(MainPower, ARefusedRestartAsksAboutTheOthersAndWarnsAfterASecondFailure)
{
    // The fake looks up errors by call, with a separate key for the forced one. The first attempt
    // therefore fails because of the signed-in users, and the forced retry fails with access
    // denied.
    Power().errors["InitiateShutdownW"] = PlvPower::ShutdownUsersLoggedOn;
    Power().errors["InitiateShutdownW forced"] = ERROR_ACCESS_DENIED;
    Power().sessions = {1, 2};
    Power().userNames = {{2, L"Anna"}};
    // One answer for each box in turn: the question, the other-users question and the warning.
    BoxAnswerer answerer({IDYES, IDYES, IDOK});
    window_->RunPower(PlvPower::ActionRestart, false);
    Pump();
    const std::vector<std::wstring> texts = answerer.Texts();
    ASSERT_EQ(texts.size(), 3u);
    // rfind from position 0 that returns 0 is a prefix test, so the rest of the text may vary.
    EXPECT_EQ(texts[1].rfind(L"Other users are signed in to this computer.\n\nSigned in: Anna\n\n", 0), 0u);
    EXPECT_EQ(answerer.Defaults()[1], IDNO);
    EXPECT_EQ(texts[2].rfind(L"Windows did not restart: ", 0), 0u);
    EXPECT_NE(texts[2].find(L"(error 5)."), std::wstring::npos);
    std::vector<std::string> shutdowns;
    for (const std::string& call : Power().calls) {
        if (call.rfind("InitiateShutdownW", 0) == 0)
            shutdowns.push_back(call);
    }
    // The retry repeats the restart flag 0x4 and adds 0x1, which forces the other sessions off:
    // 0x4 | 0x1 = 0x5.
    EXPECT_EQ(shutdowns, (std::vector<std::string>{"InitiateShutdownW 0x4", "InitiateShutdownW 0x5"}));
    // The menu came back after the failure.
    EXPECT_TRUE(IsWindowVisible(window_->hwnd));
}

TEST_F(MainPower, RemoveFromTheFooterRewritesTheList)
{
    ASSERT_EQ(window_->GetLayout().FooterActions, (std::vector<int>{8, 9}));
    // A second running copy pinned Lock meanwhile: it stays.
    ASSERT_TRUE(PlvPower::WritePowerButtons({PlvPower::ActionLock, 8, 9}));
    // The menu's own loop takes the keys: the second entry, then Enter.
    PlvSync::Thread chooser([] {
        // At most 200 rounds of 20 ms, about 4 seconds, so the thread ends even if no menu
        // appears.
        for (int i = 0; i < 200; i++) {
            HWND menu = FindWindowW(L"#32768", nullptr);
            if (menu && IsWindowVisible(menu)) {
                // The first Down selects the first entry, the second Down moves to the second, and
                // Enter runs it.
                for (UINT key : {VK_DOWN, VK_DOWN, VK_RETURN}) {
                    PostMessageW(menu, WM_KEYDOWN, key, 0);
                    Sleep(30);
                }
                return;
            }
            Sleep(20);
        }
    });
    // Button 0 stands for action 8. The point lies just inside it and is converted because the
    // menu is placed in screen coordinates.
    RECT button = window_->GetLayout().FooterButtons[0];
    POINT point = {button.left + 2, button.top + 2};
    ClientToScreen(window_->hwnd, &point);
    window_->FooterButtonMenu(0, point);
    chooser.join();
    Pump();
    // The entry goes by its action, not its position: index 0 of the stored list {Lock, 8, 9} is
    // Lock, yet 8 is what disappears. The list in memory was {8, 9} and takes over Lock from the
    // stored one.
    EXPECT_EQ(PlvPower::ReadPowerButtons(), (std::vector<int>{PlvPower::ActionLock, 9}));
    EXPECT_EQ(PlvPower::FooterButtons(), (std::vector<int>{PlvPower::ActionLock, 9}));
    EXPECT_TRUE(Power().calls.empty());
}

TEST_F(MainPower, RightClickOnTheLockOrPowerButtonOpensItsTimer)
{
    FakeTaskScheduler scheduler; // no timers set
    struct Case {
        RECT button;
        const wchar_t* title;
        bool comboEnabled;
    };
    const MainLayout layout = window_->GetLayout();
    ASSERT_FALSE(IsRectEmpty(&layout.LockButton));
    for (const Case& c : {Case{layout.PowerButton, L"Power Timer", true}, Case{layout.LockButton, L"Lock Timer", false}}) {
        std::wstring status;
        // Starts as the opposite of the expected value, so the check below fails if the driver
        // never finds the dialog.
        bool comboEnabled = !c.comboEnabled;
        HWND focused = nullptr, date = nullptr;
        std::atomic<bool> closed{false};
        PlvSync::Thread driver([&] {
            // Gives up after about 10 seconds, or as soon as FooterRightClick has returned without
            // the dialog being seen.
            for (int i = 0; i < 500 && !closed; i++) {
                HWND dialog = FindWindowW(L"#32770", c.title);
                if (dialog && IsWindowVisible(dialog)) {
                    wchar_t text[256] = {};
                    SendMessageW(GetDlgItem(dialog, 103), WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
                    status = text;
                    comboEnabled = IsWindowEnabled(GetDlgItem(dialog, 100));
                    date = GetDlgItem(dialog, 101);
                    // GetFocus would only report this thread's own focus, so the dialog's thread
                    // is asked instead. The structure's size has to be filled in for the call to
                    // work.
                    GUITHREADINFO info = {sizeof info};
                    if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info))
                        focused = info.hwndFocus;
                    // The key goes to the focused control, as a real key press would, and the
                    // dialog's message loop turns it into a cancel.
                    PostMessageW(focused ? focused : dialog, WM_KEYDOWN, VK_ESCAPE, 0);
                    return;
                }
                Sleep(20);
            }
        });
        const POINT centre = {(c.button.left + c.button.right) / 2, (c.button.top + c.button.bottom) / 2};
        EXPECT_TRUE(window_->FooterRightClick(centre));
        closed = true;
        // The driver writes the locals without a lock; they may be read only after this join.
        driver.join();
        EXPECT_EQ(status, L"No timer is set.") << Printable(c.title);
        EXPECT_EQ(comboEnabled, c.comboEnabled) << Printable(c.title);
        // With the combo disabled, the focus has to land on the date control or on a child window
        // of it.
        if (!c.comboEnabled) {
            EXPECT_TRUE(focused && (focused == date || IsChild(date, focused)));
        }
        EXPECT_FALSE(FindWindowW(L"#32770", c.title)); // Escape closed it
    }
}

TEST_F(MainPower, ASetTimerMarksItsButton)
{
    RECT client = {};
    GetClientRect(window_->hwnd, &client);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC, because a fresh memory DC holds a monochrome bitmap and would lose
    // the accent colour.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF accent = PlvTheme::WindowPalette().Accent;
    const int windowDpi = window_->dpi;
    // Wine keeps every window at 96 DPI: the larger one is the window's own value, as after a DPI change.
    for (int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        window_->dpi = dpi;
        const MainLayout layout = window_->GetLayout();
        // The mark grows with the DPI: 12 pixels at 96, 18 at 144.
        const int size = MulDiv(12, dpi, 96);
        // Checks two pixels of the clock for the accent colour: the left edge of its box at centre
        // height, and the one just left of the hour hand's end. The clock sits 2 pixels in from
        // the button's bottom right corner: for a right edge of 100 and a bottom of 50 at 96 DPI,
        // it is asked for at x 86, y 42.
        auto marked = [&](const RECT& button) {
            const PlvSchedule::ClockMarkShape clock =
                PlvSchedule::ClockMarkAt(button.right - size - 2, button.bottom - size / 2 - 2, dpi);
            return GetPixel(dc, clock.box.left, clock.centre.y) == accent &&
                   GetPixel(dc, clock.hourEnd.x - 1, clock.hourEnd.y) == accent;
        };

        ASSERT_TRUE(PlvSchedule::StoreTaskMarkers(new std::vector<std::wstring>{L"plv-timer:lock"}));
        window_->Paint(dc);
        EXPECT_TRUE(marked(layout.LockButton));
        EXPECT_FALSE(marked(layout.PowerButton));

        // The new list replaces the previous one, so the lock button has to lose its mark in the
        // same bitmap.
        ASSERT_TRUE(PlvSchedule::StoreTaskMarkers(new std::vector<std::wstring>{L"plv-timer:shutdown"}));
        window_->Paint(dc);
        EXPECT_FALSE(marked(layout.LockButton));
        EXPECT_TRUE(marked(layout.PowerButton));
    }
    window_->dpi = windowDpi;

    // The markers are kept outside the window, so they are emptied here to keep later tests from
    // painting them.
    PlvSchedule::StoreTaskMarkers(new std::vector<std::wstring>{});
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace
