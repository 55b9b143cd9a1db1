// Arrangements of widgets made through the running menu (its widget menu, "Move to the Left Panel", a
// widget's settings) and the first run's own: every widget the panes were made for is drawn on the screen.
#include "app/MainLayout.h"
#include "base/Com.h"
#include "base/Screen.h"
#include "listview/LeftPanel.h"
#include "listview/Metrics.h"
#include "panels/Recent.h"
#include "panels/WinFolders.h"
#include "tests/programs/StartMenuFixture.h"
#include "widgets/WidgetList.h"

#include "DialogSupport.h"
#include "MainWindowSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The smallest client height at which the window of that width draws every widget now listed, as the
// window itself reckons it; -1 when none up to most does.
int SmallestWholeHeight(int width, int most, int dpi)
{
    // The list and the settings were written by -test: what this process read of them before is stale.
    PlvWidgets::DropCaches();
    int folderRows = 0;
    {
        PlvApp::ComScope com;
        folderRows = static_cast<int>(PlvWinFolders::BuildRoot().children.size());
    }
    const int band = PlvList::FoldersBandFor(folderRows, dpi);
    return MainLayout::SmallestWholeHeight(PlvScreen::Scale(200, dpi), most, 1, [&](int height) {
        return MainLayout::WidgetsWhole(MainLayout::Compute(width, height, dpi, -1, nullptr, -1, -1), dpi, band);
    });
}

// Saves the floating window's place at the Start button with the default width and the least height that
// draws the widgets now listed: anything that needs more room then needs a taller window. The height.
int SaveTightPlace()
{
    RECT rect = MainWindow::StartRect(true, nullptr);
    const int dpi = static_cast<int>(GetDpiForSystem());
    const int height = SmallestWholeHeight(rect.right - rect.left, rect.bottom - rect.top, dpi);
    if (height < 0)
        return -1;
    rect.top = rect.bottom - height;
    const std::wstring key = MainWindow::PlaceKey(true);
    const std::pair<const wchar_t*, LONG> values[] = {
        {L"Left", rect.left}, {L"Top", rect.top}, {L"Width", rect.right - rect.left}, {L"Height", height}};
    for (const auto& [name, value] : values) {
        DWORD data = static_cast<DWORD>(value);
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &data, sizeof(data));
    }
    return height;
}

// The kinds -test lists on that side ("left" or "right"), in the side's order.
std::vector<std::string> SideKinds(const char* side)
{
    std::vector<std::string> kinds;
    for (const std::string& line : RunTest(L"widgets", 0)) {
        char kind[16] = {}, place[16] = {};
        if (sscanf(line.c_str(), "widget%*d id=%*s kind=%15s place=%15s", kind, place) == 2 &&
            std::string(place) == side)
            kinds.push_back(kind);
    }
    return kinds;
}

// The work area's height of the primary monitor, where the floating window opens.
int WorkHeight()
{
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcWork.bottom - info.rcWork.top;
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
    auto placeTypedInWeatherSettings = [](HWND main) {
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
    };
    struct Row {
        const char* name;
        std::vector<const wchar_t*> laid; // -test widgets add ..., in order
        bool firstRun;
        Action change;
        size_t left, right;
        // The window starts just tall enough for the laid widgets: the change must make it grow.
        bool tight = false;
        // Laid after the tight place was saved: they start undrawn.
        std::vector<const wchar_t*> undrawn = {};
        // What else must hold once the change is made.
        std::function<void()> check = nullptr;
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
         placeTypedInWeatherSettings,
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
        {"a clock added through the menu to a window just tall enough for two widgets",
         {L"calendar right", L"clock right"},
         false,
         addThroughMenu(0),
         0,
         3,
         true},
        {"the weather grown by its settings in a window just tall enough for it",
         {L"weather right", L"calendar right", L"clock right"},
         false,
         placeTypedInWeatherSettings,
         0,
         3,
         true},
        {"a clock moved to a left panel just tall enough for its calendar",
         {L"calendar left", L"clock right", L"clock right"},
         false,
         [](HWND main) {
             ASSERT_TRUE(OpenWidgetMenu(main, RightPane(main), 0));
             ASSERT_TRUE(PressKeys(L"l"));
         },
         2,
         1,
         true},
        {"the timer grown by its first countdown in a window just tall enough for it",
         {L"timer right", L"calendar right", L"clock right"},
         false,
         [](HWND main) {
             ASSERT_TRUE(OpenWidgetMenu(main, RightPane(main), 0));
             ASSERT_TRUE(PressKeys(L"n"));
             HWND dialog = WaitForForegroundDialog(L"New Countdown");
             ASSERT_NE(dialog, nullptr);
             ASSERT_TRUE(FocusComesTo(GetDlgItem(dialog, 7000)));
             ASSERT_TRUE(TypeText(L"Kettle"));
             ASSERT_TRUE(EditComesToShow(GetDlgItem(dialog, 7000), L"Kettle"));
             ASSERT_TRUE(PressKeys(L"Return"));
             ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
         },
         0,
         3,
         true},
        {"a larger font chosen in the settings window in a window just tall enough for the widgets",
         {L"calendar right", L"clock right"},
         false,
         [](HWND main) {
             HWND settings = OpenSettingsFromTheBand(main);
             ASSERT_NE(settings, nullptr);
             // The font sizes list "Default", then 8 to 20 pt: five down from the top is 12 pt.
             HWND fonts = GetDlgItem(settings, 6104);
             ASSERT_NE(fonts, nullptr);
             ASSERT_TRUE(ClickAt(CentreOf(fonts)));
             ASSERT_TRUE(PressKeys(L"Home Down Down Down Down Down Return"));
             ASSERT_TRUE(WaitFor([&] { return PlvDialogTest::TextOf(fonts) == L"12 pt"; }, 5000))
                 << PlvDialogTest::TextOf(fonts).size();
             ASSERT_TRUE(PressKeys(L"Return"));
             ASSERT_TRUE(WaitFor([&] { return !IsWindow(settings); }, 5000));
         },
         0,
         2,
         true,
         {},
         [] {
             const std::vector<std::string> lines = RunTest(L"appearance", 0);
             EXPECT_NE(std::find(lines.begin(), lines.end(), "fontsize=12"), lines.end()) << "the font was not kept";
         }},
        {"a widget moved to the left panel and back stands where it stood",
         {L"clock right", L"calendar right", L"system right"},
         false,
         [](HWND main) {
             ASSERT_TRUE(OpenWidgetMenu(main, RightPane(main), 1));
             ASSERT_TRUE(PressKeys(L"l"));
             const int dpi = static_cast<int>(GetDpiForWindow(main));
             ASSERT_TRUE(WaitFor([&] { return DrawnFrames(LeftPane(main), dpi).size() == 1; }, 10000))
                 << LayoutCells(main);
             ASSERT_TRUE(OpenWidgetMenu(main, LeftPane(main), 0));
             ASSERT_TRUE(PressKeys(L"g"));
         },
         0,
         3,
         false,
         {},
         [] { EXPECT_EQ(SideKinds("right"), (std::vector<std::string>{"clock", "calendar", "system"})); }},
        {"a widget an earlier arrangement left undrawn, moved to the left panel from the pane's menu",
         {L"calendar right", L"clock right"},
         false,
         [](HWND main) {
             // From the bottom of the menu: "Widgets Background...", "Add Widget", then the undrawn clock.
             ASSERT_TRUE(OpenWidgetMenu(main, RightPane(main), 0));
             ASSERT_TRUE(PressKeys(L"Up Up Up Right"));
             ASSERT_TRUE(PressKeys(L"l"));
         },
         1,
         2,
         true,
         {L"clock right"}},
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
        const int tightHeight = row.tight ? SaveTightPlace() : 0;
        ASSERT_GE(tightHeight, 0) << "no height holds the laid widgets";
        for (const wchar_t* widget : row.undrawn)
            RunTest(std::wstring(L"widgets add ") + widget, 0);
        HWND main = windows_.Start(L"-float -deelevated", row.firstRun);
        ASSERT_NE(main, nullptr);
        const int dpi = static_cast<int>(GetDpiForWindow(main));
        if (row.change) {
            // The change starts from a drawn pane: the menu is opened on a widget the user can see.
            const size_t laidRight = SideCount("right") - row.undrawn.size();
            ASSERT_TRUE(WaitFor([&] { return DrawnFrames(RightPane(main), dpi).size() == laidRight; }, 10000))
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
        if (row.check)
            row.check();
        // (A widget that starts undrawn may find its room on the other side without a taller window.)
        if (row.tight && row.undrawn.empty()) {
            // The room came from a taller window, kept as its place.
            RECT now{}, saved{};
            ASSERT_TRUE(GetWindowRect(main, &now));
            EXPECT_GT(now.bottom - now.top, tightHeight);
            ASSERT_TRUE(MainWindow::ReadSavedPlace(true, saved));
            EXPECT_EQ(saved.bottom - saved.top, now.bottom - now.top);
            EXPECT_EQ(saved.right - saved.left, now.right - now.left);
        }
        windows_.CloseAll();
    }
}

// An added widget that not even a window as tall as the work area could draw is refused with a box that
// names it, and the list stays as it was, every widget still drawn.
TEST_F(WidgetArrangementsScreenTest, AnAddWithoutRoomIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(PlvRecent::SetShown(true) && PlvRecent::SetRightSide(true));
    RECT start = MainWindow::StartRect(true, nullptr);
    const int dpi = static_cast<int>(GetDpiForSystem());
    // Calendars on the right until one more would find no height in the work area.
    for (int i = 0; i < 12; i++) {
        const std::wstring id = PlvWidgets::AddWidget(1, 1, -1);
        ASSERT_FALSE(id.empty());
        if (SmallestWholeHeight(start.right - start.left, WorkHeight(), dpi) < 0) {
            ASSERT_TRUE(PlvWidgets::RemoveWidget(id));
            break;
        }
    }
    const std::vector<std::string> before = SideKinds("right");
    ASSERT_GE(before.size(), 1u);
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    // The window grows for them at the first change only: the menu opens on the first drawn calendar.
    ASSERT_TRUE(OpenWidgetMenu(main, RightPane(main), 0)) << LayoutCells(main);
    ASSERT_TRUE(PressKeys(L"a Down Return")); // Add Widget > Calendar
    std::vector<std::wstring> texts;
    ASSERT_TRUE(WaitFor(
        [&] {
            AnswerBox(texts);
            return !texts.empty();
        },
        10000));
    EXPECT_EQ(texts[0], L"There is no room to show Calendar: remove a widget or give the menu more height.");
    EXPECT_EQ(SideKinds("right"), before);
}

} // namespace
