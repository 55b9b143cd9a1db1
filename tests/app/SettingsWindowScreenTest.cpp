// The settings window opened from the floating window's Settings label: its size by the aspect it
// opens in, its German texts shown whole and its wide aspect kept off a screen it does not fit, a
// tick box changed by its mnemonic and kept by Enter, and Esc keeping nothing.
#include "appearance/Backgrounds.h"
#include "base/App.h"
#include "base/Lang.h"
#include "base/Settings.h"
#include "programs/ListSettings.h"

#include "DialogSupport.h"
#include "MainWindowSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

const wchar_t Title[] = L"TAVIK Start Menu - Settings";

class SettingsWindowScreen : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
    }
    void TearDown() override
    {
        if (HWND dialog = FindWindowW(L"#32770", Title))
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        windows_.CloseAll();
        ResetProgramKey();
    }
    // Clicks the Settings label of a new floating window; the settings window, or null.
    HWND OpenFromTheBand(const wchar_t* title = Title)
    {
        HWND main = windows_.Start();
        return main ? OpenSettingsFromTheBand(main, title) : nullptr;
    }
    // The outer size the aspect listing gives for the aspect the window opens in now.
    static SIZE ExpectedSize()
    {
        std::vector<std::string> lines = RunTest(L"settings aspect", 0);
        SIZE narrow = {}, wide = {};
        int w = 0, h = 0, dpi = 0, nf = 0, wf = 0;
        char pick[16] = {};
        if (lines.size() < 2 ||
            std::sscanf(lines[0].c_str(), "work=%dx%d dpi=%d narrow=%ldx%ld narrowfits=%d wide=%ldx%ld widefits=%d pick=%15s",
                        &w, &h, &dpi, &narrow.cx, &narrow.cy, &nf, &wide.cx, &wide.cy, &wf, pick) != 10)
            return {};
        return lines[1].find("opens=wide") != std::string::npos ? wide : narrow;
    }

    FloatingRuns windows_;
};

void ExpectSize(HWND dialog, SIZE expected)
{
    RECT rect = {};
    ASSERT_TRUE(GetWindowRect(dialog, &rect));
    EXPECT_NEAR(rect.right - rect.left, expected.cx, 4);
    EXPECT_NEAR(rect.bottom - rect.top, expected.cy, 4);
}

TEST_F(SettingsWindowScreen, OpensAtTheSizeOfItsAspect)
{
    SIZE expected = ExpectedSize();
    ASSERT_GT(expected.cx, 0);
    HWND dialog = OpenFromTheBand();
    ASSERT_NE(dialog, nullptr);
    wchar_t cls[32] = {};
    GetClassNameW(dialog, cls, 32);
    EXPECT_STREQ(cls, L"#32770");
    ExpectSize(dialog, expected);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
}

// In German, opened by a click on the menu's band: every label, tick box and button shows its whole
// text, and a click on its Wide tick keeps the window narrow and on the screen with a box that says
// why (the German window's wide aspect is wider than this screen, as the aspect listing says in the
// language saved).
TEST_F(SettingsWindowScreen, InGermanEveryTextIsWholeAndWideKeepsTheWindowOnTheScreen)
{
    const int german = PlvLang::IndexOfCode(L"de");
    ASSERT_GE(german, 1);
    ASSERT_TRUE(PlvLang::SaveLanguage(german));
    const std::vector<std::string> aspects = RunTest(L"settings aspect", 0);
    ASSERT_GE(aspects.size(), 1u);
    ASSERT_NE(aspects[0].find("widefits=0"), std::string::npos) << aspects[0];
    ASSERT_NE(aspects[0].find(" lang=de"), std::string::npos) << aspects[0];
    const std::wstring title = PlvLang::TranslateInto(static_cast<unsigned>(german), Title);
    HWND dialog = OpenFromTheBand(title.c_str());
    ASSERT_NE(dialog, nullptr);
    HWND wide = GetDlgItem(dialog, 7162);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(PlvDialogTest::TextOf(wide), PlvLang::TranslateInto(static_cast<unsigned>(german), L"Wide"));
    ASSERT_EQ(SendMessageW(wide, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The window's font made again in this process: 9-point "Segoe UI" at the window's DPI.
    const UINT dpi = GetDpiForWindow(dialog) ? GetDpiForWindow(dialog) : 96;
    HFONT font = CreateFontW(-MulDiv(9, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH,
                             L"Segoe UI");
    ASSERT_NE(font, nullptr);
    std::vector<std::string> cut = PlvDialogTest::CutTexts(dialog, font);
    EXPECT_TRUE(cut.empty()) << "narrow: " << Joined(cut);
    DeleteObject(font);

    RECT tick = {}, before = {};
    GetWindowRect(wide, &tick);
    GetWindowRect(dialog, &before);
    ASSERT_TRUE(ClickAt({tick.left + 6, (tick.top + tick.bottom) / 2}));
    ASSERT_TRUE(WaitFor([] { return FindWindowW(L"#32770", PlvApp::ProductName) != nullptr; }, 5000))
        << "a box says why";
    std::vector<std::wstring> said;
    AnswerBox(said);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], PlvLang::TranslateInto(static_cast<unsigned>(german),
                                              L"The wide settings window does not fit on this screen, so it stays "
                                              L"narrow."));
    EXPECT_EQ(SendMessageW(wide, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    RECT after = {};
    GetWindowRect(dialog, &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    bool stored = true;
    EXPECT_FALSE(PlvSettings::ReadSettingsWide(stored)) << "nothing is stored";
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
}

TEST_F(SettingsWindowScreen, ASavedWideChoiceOpensWideWhenItFits)
{
    RunTest(L"settings aspect set wide", 0);
    std::vector<std::string> lines = RunTest(L"settings aspect", 0);
    ASSERT_GE(lines.size(), 2u);
    if (lines[0].find("widefits=1") == std::string::npos)
        GTEST_SKIP() << "the wide window does not fit this screen: " << lines[0];
    SIZE expected = ExpectedSize();
    HWND dialog = OpenFromTheBand();
    ASSERT_NE(dialog, nullptr);
    ExpectSize(dialog, expected);
    EXPECT_EQ(SendDlgItemMessageW(dialog, 7162, BM_GETCHECK, 0, 0), BST_CHECKED);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
}

TEST_F(SettingsWindowScreen, AMnemonicAndEnterKeepATickAndEscKeepsNothing)
{
    struct Case {
        const wchar_t* close;
        DWORD expected; // ColumnLines afterwards; 2: absent
    };
    for (const Case& c : {Case{L"Escape", 2}, Case{L"Return", 0}}) {
        SCOPED_TRACE(Printable(c.close));
        HWND dialog = OpenFromTheBand();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == dialog; }, 3000));
        // "Blue &lines between columns".
        ASSERT_TRUE(PressKeys(L"alt+l"));
        ASSERT_TRUE(WaitFor([&] { return SendDlgItemMessageW(dialog, 7103, BM_GETCHECK, 0, 0) == BST_UNCHECKED; },
                            3000));
        ASSERT_TRUE(PressKeys(c.close));
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
        DWORD value = 2;
        if (!PlvSettings::ReadDword(PlvSettings::SettingsKey, L"ColumnLines", value))
            value = 2;
        EXPECT_EQ(value, c.expected);
        windows_.CloseAll();
    }
}

// The settings windows of that title on the screen.
int SettingsWindowsShown()
{
    int count = 0;
    for (HWND window = FindWindowExW(nullptr, nullptr, L"#32770", Title); window;
         window = FindWindowExW(nullptr, window, L"#32770", Title))
        count += IsWindowVisible(window) ? 1 : 0;
    return count;
}

// Another program's posts of the window's private messages do nothing: the settings window's
// (WM_APP+0x24), the question whether to force a restart (WM_APP+0x21), a menu command (Exit). The
// widget pane's own command opens one settings window, on the widgets' background.
TEST_F(SettingsWindowScreen, OnlyTheMenusOwnRequestOpensItOnTheWidgetsBackground)
{
    RunTest(L"widgets add clock right", 0);
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    for (int i = 0; i < 30; i++) {
        ASSERT_TRUE(PostMessageW(main, WM_APP + 0x24, 0, 0));
        ASSERT_TRUE(PostMessageW(main, WM_APP + 0x21, 2, 0));
        ASSERT_TRUE(PostMessageW(main, WM_COMMAND, 1, 0));
    }
    // The pane's menu is input, which the window takes after every message posted before it.
    HWND pane = RightPane(main);
    ASSERT_NE(pane, nullptr);
    const POINT at = CentreOf(pane);
    ASSERT_TRUE(XdotoolAndWait(L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y) + L" click 3"));
    ASSERT_TRUE(WaitFor(
        [] {
            HWND menu = FindWindowW(L"#32768", nullptr);
            return menu && IsWindowVisible(menu);
        },
        5000));
    // "Widgets &Background..."
    ASSERT_TRUE(PressKeys(L"b"));
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            dialog = FindWindowW(L"#32770", Title);
            return dialog && IsWindowVisible(dialog);
        },
        10000));
    HWND widgetsBox = GetDlgItem(dialog, 6161);
    ASSERT_NE(widgetsBox, nullptr);
    DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    EXPECT_TRUE(WaitFor(
        [&] {
            GUITHREADINFO info = {sizeof(info)};
            return GetGUIThreadInfo(thread, &info) && info.hwndFocus == widgetsBox;
        },
        3000));
    EXPECT_EQ(SettingsWindowsShown(), 1);
    EXPECT_EQ(FindWindowW(L"#32770", PlvApp::ProductName), nullptr) << "a question of another program's posts";
    EXPECT_TRUE(IsWindow(main));
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
    EXPECT_TRUE(IsWindow(main)) << "another program's Exit closed the window";
}

} // namespace
