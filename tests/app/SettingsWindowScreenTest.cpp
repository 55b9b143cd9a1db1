// The settings window opened from the floating window's Settings label: its size by the aspect it
// opens in, a tick box changed by its mnemonic and kept by Enter, and Esc keeping nothing.
#include "appearance/Backgrounds.h"
#include "base/App.h"
#include "base/Settings.h"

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

TEST_F(SettingsWindowScreen, AWidgetPanesAppearanceRequestOpensItOnTheWidgetsBackground)
{
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(PostMessageW(main, WM_APP + 0x24, 0, 0));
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
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
}

} // namespace
