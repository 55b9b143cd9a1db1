// The bottom panel in a running floating window: the tabs stand where the layout puts them, a
// click makes one current, and a right click on an empty slot opens its menu.
#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "base/Settings.h"
#include "integration/Power.h"
#include "panels/Tabs.h"

#include "MainWindowSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

// The rectangle a "layout" line gives for the label; empty when there is none.
RECT LayoutRect(const std::vector<std::string>& lines, const std::string& label)
{
    RECT rect = {};
    for (const std::string& line : lines) {
        if (line.rfind(label + "=", 0) == 0 &&
            sscanf(line.c_str() + label.size() + 1, "%ld,%ld,%ld,%ld", &rect.left, &rect.top, &rect.right,
                   &rect.bottom) == 4)
            return rect;
    }
    return {};
}

POINT ScreenMiddle(HWND window, const RECT& rect)
{
    POINT point = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(window, &point);
    return point;
}

// The window's pixels as the screen shows them.
std::vector<COLORREF> Capture(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    const std::vector<uint32_t> pixels = PlvTestSupport::ScreenPixels(rect);
    return {pixels.begin(), pixels.end()};
}

HWND VisibleMenu()
{
    HWND menu = FindWindowW(L"#32768", nullptr);
    return menu && IsWindowVisible(menu) ? menu : nullptr;
}

class BottomPanelScreen : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
    }
    void TearDown() override { windows_.CloseAll(); }

    FloatingRuns windows_;
};

TEST_F(BottomPanelScreen, TabsStandWhereTheLayoutPutsThemAndAClickMakesOneCurrent)
{
    std::vector<std::string> lines = RunTest(L"bottom set One", 0);
    ASSERT_EQ(lines, std::vector<std::string>({"result=created id=g1"}));
    lines = RunTest(L"bottom set Two \"file:C:\\windows\\notepad.exe\"", 0);
    ASSERT_EQ(lines, std::vector<std::string>({"result=created id=g2"}));

    HWND window = windows_.Start();
    ASSERT_NE(window, nullptr);
    RECT client = {};
    ASSERT_TRUE(GetClientRect(window, &client));
    lines = RunTest(L"layout " + std::to_wstring(client.right) + L" " + std::to_wstring(client.bottom), 0);
    const RECT tab1 = LayoutRect(lines, "tab1");
    const RECT tab2 = LayoutRect(lines, "tab2");
    ASSERT_FALSE(IsRectEmpty(&tab1)) << Joined(lines);
    ASSERT_FALSE(IsRectEmpty(&tab2)) << Joined(lines);
    // An empty slot that the layout adds after the stored ones.
    RECT empty = {};
    for (int i = 0; i < 64 && IsRectEmpty(&empty); i++) {
        if (HasLine(lines, "pos" + std::to_string(i) + "tab=0"))
            empty = LayoutRect(lines, "pos" + std::to_string(i));
    }

    // A tab is drawn there: its rounded face is not the plain background around it.
    HDC screen = GetDC(nullptr);
    POINT inside = ScreenMiddle(window, {tab2.left, tab2.top + 2, tab2.right, tab2.top + 3});
    POINT outside = ScreenMiddle(window, {tab2.left, tab2.top - 1, tab2.right, tab2.top});
    EXPECT_NE(GetPixel(screen, inside.x, inside.y), GetPixel(screen, outside.x, outside.y));
    ReleaseDC(nullptr, screen);

    // A click on tab2 makes it current and the programs list shows its one item instead of the programs.
    HWND programs = ProgramsListOf(window);
    ASSERT_NE(programs, nullptr);
    const std::vector<COLORREF> before = Capture(programs);
    ASSERT_TRUE(ClickAt(ScreenMiddle(window, tab2)));
    EXPECT_TRUE(WaitFor([] { return PlvTabs::ReadCurrent() == L"g2"; }, 5000)) << Printable(PlvTabs::ReadCurrent());
    EXPECT_TRUE(WaitFor([&] { return Capture(programs) != before; }, 3000));
    ASSERT_TRUE(PlvTabs::WriteCurrent(L"marker"));
    ASSERT_TRUE(ClickAt(ScreenMiddle(window, tab2)));
    Sleep(500);
    EXPECT_EQ(PlvTabs::ReadCurrent(), L"marker");

    // A right click on an empty slot opens the panel's menu.
    if (!IsRectEmpty(&empty)) {
        POINT at = ScreenMiddle(window, empty);
        ASSERT_TRUE(XdotoolAndWait(L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y) + L" click 3"));
        EXPECT_TRUE(WaitFor([] { return VisibleMenu() != nullptr; }, 5000));
        if (HWND menu = VisibleMenu()) {
            auto items = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
            wchar_t text[64] = {};
            // Menus of another process may not be readable here; when they are, the first item is checked.
            if (items && GetMenuStringW(items, 0, text, 64, MF_BYPOSITION) > 0) {
                EXPECT_STREQ(text, L"New &Collection...");
            }
            ASSERT_TRUE(PressKeys(L"Escape"));
            EXPECT_TRUE(WaitFor([] { return VisibleMenu() == nullptr; }, 5000));
        }
    } else {
        ADD_FAILURE() << "no empty slot in the layout: " << Joined(lines);
    }

    RunResult run = windows_.Close(0);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
}

// The menu key with the keyboard on a bottom-panel entry opens that entry's menu at its lower
// left corner; on a footer button, the button's menu above it.
TEST_F(BottomPanelScreen, TheMenuKeyOpensTheFocusedEntrysAndFooterButtonsMenus)
{
    ASSERT_EQ(RunTest(L"bottom set One", 0), std::vector<std::string>({"result=created id=g1"}));
    ASSERT_EQ(RunTest(L"bottom set Two", 0), std::vector<std::string>({"result=created id=g2"}));
    ASSERT_TRUE(PlvPower::WritePowerButtons({PlvPower::ActionShutDown}));

    HWND window = windows_.Start();
    ASSERT_NE(window, nullptr);
    RECT client = {};
    ASSERT_TRUE(GetClientRect(window, &client));
    std::vector<std::string> lines =
        RunTest(L"layout " + std::to_wstring(client.right) + L" " + std::to_wstring(client.bottom), 0);
    const RECT tab2 = LayoutRect(lines, "tab2");
    const RECT pin = LayoutRect(lines, "pin0");
    ASSERT_FALSE(IsRectEmpty(&tab2)) << Joined(lines);
    ASSERT_FALSE(IsRectEmpty(&pin)) << Joined(lines);

    // A click on the second tab gives it the keyboard (and makes it current).
    ASSERT_TRUE(ClickAt(ScreenMiddle(window, tab2)));
    ASSERT_TRUE(WaitFor([] { return PlvTabs::ReadCurrent() == L"g2"; }, 5000));
    ASSERT_TRUE(PressKeys(L"Menu"));
    ASSERT_TRUE(WaitFor([] { return VisibleMenu() != nullptr; }, 5000)) << "the menu key opened no menu";
    RECT menu = {};
    GetWindowRect(VisibleMenu(), &menu);
    POINT corner = {tab2.left, tab2.bottom};
    ClientToScreen(window, &corner);
    EXPECT_EQ(menu.left, corner.x);
    // Below the entry, or pushed up as far as the screen's edge needs.
    EXPECT_LE(menu.top, corner.y);
    EXPECT_GE(menu.bottom, corner.y);
    ASSERT_TRUE(PressKeys(L"Escape"));
    ASSERT_TRUE(WaitFor([] { return VisibleMenu() == nullptr; }, 5000));

    // Tab moves on to the footer's first button; its menu stands on the button's top edge.
    ASSERT_TRUE(PressKeys(L"Tab"));
    ASSERT_TRUE(PressKeys(L"shift+F10"));
    ASSERT_TRUE(WaitFor([] { return VisibleMenu() != nullptr; }, 5000)) << "Shift+F10 opened no menu";
    GetWindowRect(VisibleMenu(), &menu);
    corner = {pin.left, pin.top};
    ClientToScreen(window, &corner);
    EXPECT_EQ(menu.left, corner.x);
    EXPECT_EQ(menu.bottom, corner.y);
    ASSERT_TRUE(PressKeys(L"Escape"));
    ASSERT_TRUE(WaitFor([] { return VisibleMenu() == nullptr; }, 5000));

    RunResult run = windows_.Close(0);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
}

} // namespace
