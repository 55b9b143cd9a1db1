// Arrangements of widgets made through the running menu (its widget menu, "Move to the Left Panel", a
// widget's settings) and the first run's own: every widget the panes were made for is drawn on the screen.
#include "panels/Recent.h"
#include "tests/programs/StartMenuFixture.h"

#include "MainWindowSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

// The widgets' outer frames drawn in a pane, top to bottom, as screen rows [top, bottom]. A frame's left
// edge is a line at one margin from the pane's side that differs from the background just outside it; a
// widget not drawn leaves no such line.
std::vector<std::pair<int, int>> DrawnFrames(HWND pane, int dpi)
{
    std::vector<std::pair<int, int>> frames;
    if (!pane || !IsWindowVisible(pane))
        return frames;
    RECT rect{};
    GetWindowRect(pane, &rect);
    Screenshot shot = Screenshot::Take(rect, pane);
    if (!shot.Valid())
        return frames;
    const int m = MulDiv(6, dpi, 96);
    int runStart = -1;
    for (int y = 0; y <= shot.Height(); y++) {
        const bool line = y < shot.Height() && shot.At(m, y) != shot.At(m - 2, y);
        if (line && runStart < 0)
            runStart = y;
        if (!line && runStart >= 0) {
            // A frame is far taller than any stray pixel of a picture or a glyph.
            if (y - runStart >= 3 * m)
                frames.push_back({rect.top + runStart, rect.top + y - 1});
            runStart = -1;
        }
    }
    return frames;
}

// The number of widgets -test lists on that side ("left" or "right").
size_t SideCount(const char* side)
{
    size_t count = 0;
    for (const std::string& line : RunTest(L"widgets", 0)) {
        char place[16] = {};
        if (sscanf(line.c_str(), "widget%*d id=%*s kind=%*s place=%15s", place) == 1 && std::string(place) == side)
            count++;
    }
    return count;
}

// Right-clicks the title line of the drawn widget of that index in the pane and waits for its menu.
bool OpenWidgetMenu(HWND main, HWND pane, size_t index)
{
    const int dpi = static_cast<int>(GetDpiForWindow(main));
    std::vector<std::pair<int, int>> frames;
    if (!WaitFor([&] { return (frames = DrawnFrames(pane, dpi)).size() > index; }, 5000))
        return false;
    RECT rect{};
    GetWindowRect(pane, &rect);
    const int x = (rect.left + rect.right) / 2, y = frames[index].first + MulDiv(14, dpi, 96);
    if (!XdotoolAndWait(L"mousemove " + std::to_wstring(x) + L" " + std::to_wstring(y) + L" click 3"))
        return false;
    return WaitFor(
        [] {
            HWND menu = FindWindowW(L"#32768", nullptr);
            return menu && IsWindowVisible(menu);
        },
        5000);
}

// What -test says of the panes' cells at the window's present size, for a failure's message.
std::string LayoutCells(HWND main)
{
    RECT client{};
    GetClientRect(main, &client);
    std::string cells;
    for (const std::string& line : RunTest(L"widgets layout " + std::to_wstring(client.right) + L" " +
                                               std::to_wstring(client.bottom) + L" " +
                                               std::to_wstring(GetDpiForWindow(main)),
                                           0))
        if (line.find("cells") != std::string::npos || line.find("widgetsr=") == 0 || line.find("leftband") == 0)
            cells += line + "; ";
    return cells;
}

class WidgetArrangementsScreenTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PlvFixture::PrepareWindowKey()); }
    void TearDown() override
    {
        windows_.CloseAll();
        PlvFixture::Clear();
        ResetProgramKey();
    }

    FloatingRuns windows_;
};

// Each row lays widgets with -test (or leaves the first run to lay them), starts the menu, makes its change
// through the menu's own interface, and expects that many widgets drawn on each side.
TEST_F(WidgetArrangementsScreenTest, EveryWidgetThePanesWereMadeForIsDrawn)
{
    using Action = std::function<void(HWND main)>;
    // "Add Widget" lists the kinds as Clock, Calendar, System, Calculator, ...: downs moves to one.
    auto addThroughMenu = [](int downs) {
        return [downs](HWND main) {
            ASSERT_TRUE(OpenWidgetMenu(main, RightPane(main), 0));
            std::wstring keys = L"a";
            for (int i = 0; i < downs; i++)
                keys += L" Down";
            ASSERT_TRUE(PressKeys(keys + L" Return"));
        };
    };
    struct Row {
        const char* name;
        std::vector<const wchar_t*> laid; // -test widgets add ..., in order
        bool firstRun;
        Action change;
        size_t left, right;
    } rows[] = {
        {"a third on the right, added through the menu",
         {L"clock right", L"calendar right"},
         false,
         addThroughMenu(0),
         0,
         3},
        {"a fourth on the right, added through the menu",
         {L"clock right", L"calc right", L"clock right"},
         false,
         addThroughMenu(0),
         0,
         4},
        {"the weather grown by a place typed in its settings",
         {L"weather right", L"clock right", L"system right"},
         false,
         [](HWND main) {
             ASSERT_TRUE(OpenWidgetMenu(main, RightPane(main), 0));
             ASSERT_TRUE(PressKeys(L"s"));
             HWND dialog = WaitForForegroundDialog(L"Widget Settings: Weather");
             ASSERT_NE(dialog, nullptr);
             ASSERT_TRUE(FocusComesTo(GetDlgItem(dialog, 7000)));
             ASSERT_TRUE(PressKeys(L"Tab Tab Tab"));
             ASSERT_TRUE(FocusComesTo(GetDlgItem(dialog, 7012)));
             ASSERT_TRUE(TypeText(L"\"59.91, 10.75\""));
             ASSERT_TRUE(EditComesToShow(GetDlgItem(dialog, 7012), L"59.91, 10.75"));
             ASSERT_TRUE(PressKeys(L"Return"));
             ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
         },
         0,
         3},
        {"the System widget moved to the left panel",
         {L"weather right", L"system right"},
         false,
         [](HWND main) {
             ASSERT_TRUE(OpenWidgetMenu(main, RightPane(main), 1));
             ASSERT_TRUE(PressKeys(L"l"));
         },
         1,
         1},
        {"the only widget, a fresh profile's weather, moved to the left panel",
         {L"weather right"},
         false,
         [](HWND main) {
             ASSERT_TRUE(OpenWidgetMenu(main, RightPane(main), 0));
             ASSERT_TRUE(PressKeys(L"l"));
         },
         1,
         0},
        {"the first run's calendar and weather at the first start's size", {}, true, nullptr, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        // Recently Used below the right pane, as the first run has it: the pane takes only the height its
        // widgets need, and each widget more moves the list down.
        ASSERT_TRUE(PlvRecent::SetShown(true) && PlvRecent::SetRightSide(true));
        if (row.firstRun) {
            // Programs for the first start to fit the window to, then no key at all: the start is a first run.
            ASSERT_TRUE(PlvFixture::MakeNumberedPrograms(12));
            ResetProgramKey();
        }
        for (const wchar_t* widget : row.laid)
            RunTest(std::wstring(L"widgets add ") + widget, 0);
        HWND main = windows_.Start(L"-float -deelevated", row.firstRun);
        ASSERT_NE(main, nullptr);
        const int dpi = static_cast<int>(GetDpiForWindow(main));
        if (row.change) {
            // The change starts from a drawn pane: the menu is opened on a widget the user can see.
            ASSERT_TRUE(WaitFor([&] { return DrawnFrames(RightPane(main), dpi).size() == row.laid.size(); },
                                10000))
                << "before the change: " << LayoutCells(main);
            ASSERT_NO_FATAL_FAILURE(row.change(main));
        }
        ASSERT_TRUE(WaitFor([&] { return SideCount("left") == row.left && SideCount("right") == row.right; }, 5000))
            << "the change was not made: " << SideCount("left") << " left, " << SideCount("right") << " right";
        // The first start fits the window a while after it shows; the panes follow each size.
        size_t left = 0, right = 0;
        EXPECT_TRUE(WaitFor(
            [&] {
                left = DrawnFrames(LeftPane(main), dpi).size();
                right = DrawnFrames(RightPane(main), dpi).size();
                return left == row.left && right == row.right;
            },
            20000))
            << left << " of " << row.left << " drawn on the left, " << right << " of " << row.right
            << " on the right; the layout: " << LayoutCells(main);
        windows_.CloseAll();
    }
}

} // namespace
