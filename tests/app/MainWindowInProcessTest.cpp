// The main window created inside the test process, where its messages can be sent directly.
#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "base/Payloads.h"
#include "base/Registry.h"
#include "base/Settings.h"

#include "MenuFixture.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace PlvTestSupport;

namespace {

class MainWindowInProcess : public testing::Test {
protected:
    PlvTestSupport::MenuThreadApartment apartment_;

    void SetUp() override
    {
        ResetProgramKey();
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
    }
    void TearDown() override
    {
        Close();
        // Other tests of this process register a window class of the same name.
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
    }

    HWND Open()
    {
        window_ = std::make_unique<MainWindow>();
        if (!window_->Create(GetModuleHandleW(nullptr), true))
            return nullptr;
        return window_->hwnd;
    }
    void Close()
    {
        if (window_ && window_->hwnd && IsWindow(window_->hwnd))
            DestroyWindow(window_->hwnd);
        // The window ends the thread's message loop when destroyed: take that quit back out.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message != WM_QUIT)
                DispatchMessageW(&msg);
        }
        window_.reset();
    }

    std::unique_ptr<MainWindow> window_;
};

// The box a show brings forward: the innermost modal box over the window, only while the window is
// disabled by it (a modeless window of the menu's is not one), and only a visible, enabled one.
TEST(OpenModalBox, IsTheInnermostBoxThatDisablesTheWindow)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    auto make = [&](HWND owner) {
        return CreateWindowExW(0, L"STATIC", L"box", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, owner, nullptr,
                               instance, nullptr);
    };
    struct Case {
        const char* what;
        bool windowDisabled;
        bool dialogDisabled; // the dialog has a box of its own open
        bool dialogShown;
        int expected; // 0 none, 1 the dialog, 2 the dialog's box
    } cases[] = {
        {"a modal dialog", true, false, true, 1},
        {"a box over a modal dialog", true, true, true, 2},
        {"a modeless dialog", false, false, true, 0},
        {"a hidden dialog", true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND window = make(nullptr);
        HWND dialog = make(window);
        HWND box = c.dialogDisabled ? make(dialog) : nullptr;
        ASSERT_TRUE(window && dialog);
        SetForegroundWindow(box ? box : dialog);
        EnableWindow(window, c.windowDisabled ? FALSE : TRUE);
        EnableWindow(dialog, c.dialogDisabled ? FALSE : TRUE);
        if (!c.dialogShown)
            ShowWindow(dialog, SW_HIDE);
        HWND expected = c.expected == 1 ? dialog : c.expected == 2 ? box : nullptr;
        EXPECT_EQ(MainWindow::OpenModalBox(window), expected);
        DestroyWindow(window); // its owned windows go with it
    }
}

// Pin and On top of each mode decide whether the window is kept above the others. (Wine takes
// HWND_TOPMOST without making the window topmost, so the decision is what is checked.)
TEST_F(MainWindowInProcess, PinAndOnTopDecideTheZOrder)
{
    struct Case {
        bool floating;
        bool pin;
        bool onTop;
        bool topmost;
    };
    const Case cases[] = {
        {false, false, false, true},  // the menu stays above until pinned
        {false, true, false, false},
        {false, true, true, true},    // On top wins over Pin
        {false, false, true, true},
        {true, false, false, false},  // a floating window only with On top
        {true, true, false, false},
        {true, true, true, true},
        {true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "floating=" << c.floating << " pin=" << c.pin << " ontop=" << c.onTop);
        ASSERT_TRUE(MainWindow::SavePin(c.floating, c.pin));
        ASSERT_TRUE(MainWindow::SaveOnTop(c.floating, c.onTop));
        // The other mode's flags do not count.
        ASSERT_TRUE(MainWindow::SavePin(!c.floating, !c.pin));
        ASSERT_TRUE(MainWindow::SaveOnTop(!c.floating, !c.onTop));
        EXPECT_EQ(MainWindow::WantsTopmost(c.floating), c.topmost);
    }
}

// The z-order moves a show asks of the window: where WM_WINDOWPOSCHANGING puts it above.
std::vector<HWND> restacks;

LRESULT CALLBACK RecordRestacks(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_WINDOWPOSCHANGING) {
        const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (position->hwndInsertAfter == HWND_TOPMOST || position->hwndInsertAfter == HWND_NOTOPMOST)
            restacks.push_back(position->hwndInsertAfter);
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// Shown again from hidden, the window keeps the band it was left in without a restack; On top
// changed while it was hidden moves it to the other band at the show.
TEST_F(MainWindowInProcess, AShowRestacksTheWindowOnlyWhenItsBandChanged)
{
    ASSERT_TRUE(MainWindow::SaveOnTop(true, false));
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(SetWindowSubclass(window, RecordRestacks, 1, 0));
    struct Case {
        bool onTop;
        std::vector<HWND> restacks;
    };
    const Case cases[] = {
        {false, {}},
        {true, {HWND_TOPMOST}},
        {true, {}},
        {false, {HWND_NOTOPMOST}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onTop);
        window_->Hide();
        ASSERT_TRUE(IsIconic(window));
        ASSERT_TRUE(MainWindow::SaveOnTop(true, c.onTop));
        restacks.clear();
        ASSERT_TRUE(window_->Show()) << "in front";
        EXPECT_EQ(restacks, c.restacks);
        EXPECT_EQ(window_->zOrderBand, c.onTop ? 1 : 0);
    }
    RemoveWindowSubclass(window, RecordRestacks, 1);
}

TEST_F(MainWindowInProcess, TheTogglesFlipTheFlagsOfTheWindowsMode)
{
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(MainWindow::IsPinned(true)); // absent: a floating window stays open
    window_->TogglePin();
    EXPECT_FALSE(MainWindow::IsPinned(true));
    bool saved = true;
    EXPECT_TRUE(MainWindow::ReadPin(true, saved));
    EXPECT_FALSE(saved);
    window_->TogglePin();
    EXPECT_TRUE(MainWindow::IsPinned(true));
    window_->ToggleOnTop();
    EXPECT_TRUE(MainWindow::IsOnTop(true));
    window_->ToggleOnTop();
    EXPECT_FALSE(MainWindow::IsOnTop(true));
    // The menu's flags stay as they were.
    EXPECT_FALSE(MainWindow::ReadPin(false, saved));
    EXPECT_FALSE(MainWindow::IsOnTop(false));
}

TEST_F(MainWindowInProcess, ADpiChangeTakesTheSuggestedRectangleAndKeepsTheUserSizesInProportion)
{
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    window_->leftWidthUser = 300;
    window_->recentWidthUser = -1;
    window_->widgetsHeightUser = 150;
    // Wine keeps every window at 96 DPI: the change is from a DPI the window no longer has.
    window_->dpi = 144;
    RECT suggested = {100, 80, 100 + 700, 80 + 560};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, suggested.left);
    EXPECT_EQ(rect.top, suggested.top);
    EXPECT_EQ(rect.right, suggested.right);
    EXPECT_EQ(rect.bottom, suggested.bottom);
    EXPECT_EQ(window_->dpi, static_cast<int>(GetDpiForWindow(window)));
    EXPECT_EQ(window_->leftWidthUser, MulDiv(300, window_->dpi, 144));
    EXPECT_EQ(window_->recentWidthUser, -1);
    EXPECT_EQ(window_->widgetsHeightUser, MulDiv(150, window_->dpi, 144));
}

// What the timer below saw while the settings window was open.
struct SettingsWatch {
    HWND main = nullptr;
    int ticks = 0;
    int mostShown = 0;
};
SettingsWatch settingsWatch;

// Every visible settings window.
std::vector<HWND> SettingsWindows()
{
    std::vector<HWND> found;
    for (HWND window = FindWindowExW(nullptr, nullptr, L"#32770", L"TAVIK Start Menu - Settings"); window;
         window = FindWindowExW(nullptr, window, L"#32770", L"TAVIK Start Menu - Settings"))
        if (IsWindowVisible(window))
            found.push_back(window);
    return found;
}

// The settings window's own requests while it is open (the widget pane's command, from this process)
// bring it forward: there is never a second one.
TEST_F(MainWindowInProcess, ASecondRequestForTheSettingsWindowOpensNoOther)
{
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    settingsWatch = {window, 0, 0};
    // Once it is open: three requests; once they have been handled (posted messages come before a
    // timer's), every settings window is cancelled, tick after tick, until the first call returns.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        std::vector<HWND> open = SettingsWindows();
        settingsWatch.mostShown = std::max(settingsWatch.mostShown, static_cast<int>(open.size()));
        if (open.empty())
            return;
        if (settingsWatch.ticks++ == 0) {
            for (int i = 0; i < 3; i++)
                PlvPayloads::PostCommand(settingsWatch.main, MainWindow::MsgOpenAppearance);
            return;
        }
        for (HWND dialog : open)
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    ASSERT_NE(timer, 0u);
    window_->OpenSettings(0);
    KillTimer(nullptr, timer);
    EXPECT_GE(settingsWatch.ticks, 2);
    EXPECT_EQ(settingsWatch.mostShown, 1);
    EXPECT_TRUE(SettingsWindows().empty());
    EXPECT_EQ(PlvPayloads::PendingCommands(window), 0u);
}

TEST_F(MainWindowInProcess, AShowRequestReachesOnlyTheMenu)
{
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_MINIMIZE);
    SendMessageW(window, RegisterWindowMessageW(L"TAVIK_Pilvandor_Show"), 0, 0);
    EXPECT_TRUE(IsIconic(window));
}

} // namespace

namespace {

// A taskbar of one colour that the test changes.
class OneColourTaskbar : public PlvBackgrounds::TaskbarScreen {
public:
    DWORD colour = 0x202830;
    void Look(HWND, PlvBackgrounds::TaskbarFacts& facts) override
    {
        facts = {};
        facts.found = facts.visible = facts.haveRects = true;
        facts.monitor = {0, 0, 1000, 800};
        facts.taskbar = {0, 760, 100, 800};
    }
    int Copy(const RECT&, std::vector<DWORD>& pixels) override
    {
        pixels.assign(100 * 40, colour);
        return PlvBackgrounds::CopyOk;
    }
};

// A window whose background follows the taskbar reads its colour again when Windows' colours
// change and a while after it is hidden; the colour it measured is kept for the next start.
TEST_F(MainWindowInProcess, ABackgroundFollowingTheTaskbarIsRecolouredAfterAHideAndAColourChange)
{
    OneColourTaskbar taskbar;
    PlvBackgrounds::WindowsColours windows;
    PlvBackgrounds::SetTaskbarSeams(&taskbar, &windows);
    PlvBackgrounds::ForgetTaskbarMemory();
    ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"taskbar"));
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    COLORREF colour = 0;
    EXPECT_TRUE(PlvBackgrounds::TaskbarColourInUse(colour));
    EXPECT_EQ(colour, RGB(0x20, 0x28, 0x30));
    std::wstring saved;
    EXPECT_TRUE(PlvRegistry::ReadString(PlvSettings::AppearanceKey, L"TaskbarRgb", saved));
    EXPECT_EQ(saved, L"202830");

    taskbar.colour = 0x1E90FF;
    SendMessageW(window, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
    EXPECT_TRUE(PlvBackgrounds::TaskbarColourInUse(colour));
    EXPECT_EQ(colour, RGB(0x1E, 0x90, 0xFF));

    taskbar.colour = 0x336699;
    SendMessageW(window, WM_SHOWWINDOW, FALSE, 0);
    EXPECT_TRUE(PlvBackgrounds::TaskbarColourInUse(colour));
    EXPECT_EQ(colour, RGB(0x1E, 0x90, 0xFF)) << "not before the timer";
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 3000 && PlvBackgrounds::TaskbarColourInUse(colour) &&
           colour != RGB(0x33, 0x66, 0x99)) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(20);
    }
    EXPECT_EQ(colour, RGB(0x33, 0x66, 0x99));
    EXPECT_EQ(PlvBackgrounds::MeanColour(0), RGB(0x33, 0x66, 0x99));

    Close();
    PlvBackgrounds::SetTaskbarSeams(nullptr, nullptr);
    PlvBackgrounds::SetMenuWindow(nullptr);
    PlvBackgrounds::ForgetTaskbarMemory();
    PlvBackgrounds::Apply(L"", 0);
}

} // namespace
