// Arrangements of widgets made through the running menu (its widget menu, "Move to the Left Panel", a
// widget's settings) and the first run's own: every widget the panes were made for is drawn on the screen.
#include "app/MainLayout.h"
#include "app/MainWindow.h"
#include "base/Com.h"
#include "base/Screen.h"
#include "listview/LeftPanel.h"
#include "listview/Metrics.h"
#include "panels/LeftUser.h"
#include "panels/Recent.h"
#include "panels/WinFolders.h"
#include "appearance/Theme.h"
#include "base/Lang.h"
#include "integration/Power.h"
#include "tests/programs/StartMenuFixture.h"
#include "widgets/WidgetList.h"
#include "widgets/ui/Kinds.h"
#include "widgets/ui/Panes.h"

#include "DialogSupport.h"
#include "MainWindowSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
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
    // The list, the settings and the left panel's rows were written by -test: what this process read of
    // them before is stale, and so are the widgets' live records an earlier window of this process left.
    PlvWidgets::DropCaches();
    PlvWidgets::RebuildLive();
    PlvLeftUser::ForgetCache();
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

// The "TAVIK Start Menu" box once it is on the screen with its text (10 s at most: a box can be visible a
// moment before its text is set) and that text; null when none came.
HWND WaitForBox(std::wstring& text)
{
    HWND box = nullptr;
    const bool shown = WaitFor(
        [&] {
            wchar_t buffer[512] = {};
            box = FindWindowW(L"#32770", PlvApp::ProductName);
            if (!box || !IsWindowVisible(box) || !GetDlgItemTextW(box, 0xFFFF, buffer, 512))
                return false;
            text = buffer;
            return true;
        },
        10000);
    return shown ? box : nullptr;
}

// Clicks a button of a box or dialog of the menu's process with the X pointer and waits for the box to go.
bool ClickButtonOf(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    return button && ClickAt(CentreOf(button)) && WaitFor([&] { return !IsWindowVisible(dialog); }, 5000);
}

// The box of a change undone: what the user asked for that was not done, the widget that would have had no
// room, and what to do, or what the box's choice does.
std::wstring NoRoomText(const std::wstring& notDone, const std::wstring& title, bool choice = false)
{
    return notDone + L" There would be no room to show " + title + L", even with the menu as tall as the screen." +
           (choice ? L" Choose OK to keep the change anyway, or Cancel to go back."
                   : L" Move a widget to the other panel or remove one.");
}

// The settings line -test lists under a widget (after its "widgetN id=... " line).
std::string SettingsLine(const std::string& id)
{
    const std::vector<std::string> lines = RunTest(L"widgets", 0);
    for (size_t i = 0; i + 1 < lines.size(); i++)
        if (lines[i].find(" id=" + id + " ") != std::string::npos)
            return lines[i + 1];
    return {};
}

// No box stands in front of the menu: its window answers a right-click on a drawn widget with the
// widget's menu (a modal box would hold it back), which is then closed, and no box is on the screen.
void ExpectNoBox(HWND main, HWND pane)
{
    ASSERT_TRUE(OpenWidgetMenu(main, pane, 0)) << "the menu did not answer";
    EXPECT_EQ(FindWindowW(L"#32770", PlvApp::ProductName), nullptr);
    ASSERT_TRUE(PressKeys(L"Escape"));
    ASSERT_TRUE(WaitFor(
        [] {
            HWND menu = FindWindowW(L"#32768", nullptr);
            return !menu || !IsWindowVisible(menu);
        },
        5000));
}

// The window's layout at its client size in its language (code; -test lays out in English), computed here
// with what the window reads.
MainLayout LayoutIn(HWND main, const wchar_t* code, int width = -1)
{
    RECT client{};
    GetClientRect(main, &client);
    if (width >= 0)
        client.right = width;
    const int before = PlvLang::Current();
    const unsigned fontSize = PlvTheme::FontSizeSetting();
    PlvLang::UseForTests(static_cast<unsigned>(PlvLang::IndexOfCode(code)));
    (void)PlvTheme::SetFontSizeSetting(PlvTheme::ReadFontSize());
    PlvWidgets::DropCaches();
    PlvLeftUser::ForgetCache();
    PlvPower::SetFooterButtons(PlvPower::ReadPowerButtons());
    const MainLayout layout = MainLayout::Compute(client.right, client.bottom, static_cast<int>(GetDpiForWindow(main)),
                                                  -1, nullptr, -1, -1);
    PlvLang::UseForTests(static_cast<unsigned>(before));
    (void)PlvTheme::SetFontSizeSetting(fontSize);
    return layout;
}

// Every footer button the user chose has its place at the window's client size (count of them) and is
// drawn there: its glyph or label differs from the footer behind it. The places are the layout's in the
// window's language (code).
void ExpectFooterWhole(HWND main, size_t count, const wchar_t* code = L"en")
{
    const MainLayout layout = LayoutIn(main, code);
    ASSERT_EQ(layout.FooterButtons.size(), count);
    // The window paints a new size a moment after it takes it.
    std::vector<RECT> blank;
    WaitFor(
        [&] {
            blank.clear();
            for (RECT pin : layout.FooterButtons) {
                MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&pin), 2);
                Screenshot shot = Screenshot::Take(pin, main);
                bool drawn = false;
                for (int y = 0; y < shot.Height() && !drawn; y++)
                    for (int x = 0; x < shot.Width() && !drawn; x++)
                        drawn = shot.At(x, y) != shot.At(0, 0);
                if (!drawn)
                    blank.push_back(pin);
            }
            return blank.empty();
        },
        5000);
    for (const RECT& pin : blank)
        ADD_FAILURE() << "nothing drawn at " << pin.left << "," << pin.top << "-" << pin.right << "," << pin.bottom;
}

// The saved place of the floating window (empty when none) and whether the window stands there.
RECT SavedPlace(HWND main, bool& standsThere)
{
    RECT saved{}, now{};
    standsThere = MainWindow::ReadSavedPlace(true, saved) && GetWindowRect(main, &now) && EqualRect(&saved, &now);
    return saved;
}

std::string RectText(const RECT& rect)
{
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " + std::to_string(rect.right - rect.left) +
           "x" + std::to_string(rect.bottom - rect.top);
}

// Widgets of the kind added on the right until one more would find no height within the work area for
// a window of the floating place's width (that one taken out again); named, when name is given, by it.
void FillTheRightSide(int kind, const std::function<std::wstring(int n)>& name = nullptr)
{
    const RECT start = MainWindow::StartRect(true, nullptr);
    const int dpi = static_cast<int>(GetDpiForSystem());
    for (int n = 1; n < 40; n++) {
        const std::wstring id = PlvWidgets::AddWidget(kind, 1, -1);
        ASSERT_FALSE(id.empty());
        if (name)
            RunTest(L"widgets set " + id + L" Name \"" + name(n) + L"\"", 0);
        if (SmallestWholeHeight(start.right - start.left, WorkHeight(), dpi) < 0) {
            ASSERT_TRUE(PlvWidgets::RemoveWidget(id));
            return;
        }
    }
}

// Opens the settings of a pane's widget in slot from its menu; the dialog of that title (null when
// none came).
HWND OpenWidgetSettings(HWND main, HWND pane, int slot, const std::wstring& kind)
{
    if (!OpenWidgetMenu(main, pane, slot) || !PressKeys(L"s"))
        return nullptr;
    return WaitForForegroundDialog((L"Widget Settings: " + kind).c_str());
}

// Clicks into an edit box of a dialog, puts the text in place of its few characters and waits until
// the box shows it.
bool TypeInto(HWND edit, const std::wstring& text)
{
    return edit && ClickAt(CentreOf(edit)) && FocusComesTo(edit) && PressKeys(L"End BackSpace BackSpace BackSpace") &&
           TypeText(text) && EditComesToShow(edit, text);
}

// Opens the settings of the right pane's first widget, a weather widget, from its menu and types a place
// as latitude and longitude; OK is pressed. The dialog.
HWND TypePlaceInWeatherSettings(HWND main)
{
    HWND dialog = nullptr;
    [&] {
        dialog = OpenWidgetSettings(main, RightPane(main), 0, L"Weather");
        ASSERT_NE(dialog, nullptr) << LayoutCells(main);
        ASSERT_TRUE(FocusComesTo(GetDlgItem(dialog, 7000)));
        ASSERT_TRUE(PressKeys(L"Tab Tab Tab"));
        ASSERT_TRUE(FocusComesTo(GetDlgItem(dialog, 7012)));
        ASSERT_TRUE(TypeText(L"\"59.91, 10.75\""));
        ASSERT_TRUE(EditComesToShow(GetDlgItem(dialog, 7012), L"59.91, 10.75"));
        ASSERT_TRUE(PressKeys(L"Return"));
    }();
    return dialog;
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

using Action = std::function<void(HWND main)>;

struct DrawnRow {
    const char* name;
    std::vector<const wchar_t*> laid; // -test widgets add ..., in order
    bool firstRun;
    Action change;
    size_t left, right;
    // The window starts just tall enough for the laid widgets: the change must make it grow.
    bool tight = false;
    // Laid after the tight place was saved: the window grows for them as it starts.
    std::vector<const wchar_t*> later = {};
    // What else must hold once the change is made.
    std::function<void()> check = nullptr;
};

// The rows of the case below, each a case of its own so that the shards of the test run share them out.
const std::vector<DrawnRow>& DrawnRows()
{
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
        HWND dialog = TypePlaceInWeatherSettings(main);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
    };
    static const std::vector<DrawnRow> rows = {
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
        {"a clock added while the menu was not running, at the next start",
         {L"calendar right", L"clock right"},
         false,
         nullptr,
         0,
         3,
         true,
         {L"clock right"}},
    };
    return rows;
}

// Each row lays widgets with -test (or leaves the first run to lay them), starts the menu, makes its change
// through the menu's own interface, and expects that many widgets drawn on each side.
class WidgetArrangementsDrawn : public WidgetArrangementsScreenTest, public testing::WithParamInterface<size_t> {};

TEST_P(WidgetArrangementsDrawn, EveryWidgetThePanesWereMadeForIsDrawn)
{
    const DrawnRow& row = DrawnRows()[GetParam()];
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
    for (const wchar_t* widget : row.later)
        RunTest(std::wstring(L"widgets add ") + widget, 0);
    HWND main = windows_.Start(L"-float -deelevated", row.firstRun);
    ASSERT_NE(main, nullptr);
    const int dpi = static_cast<int>(GetDpiForWindow(main));
    if (row.change) {
        // The change starts from a drawn pane: the menu is opened on a widget the user can see.
        const size_t laidRight = SideCount("right");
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
    if (row.tight) {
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

INSTANTIATE_TEST_SUITE_P(EachArrangement, WidgetArrangementsDrawn, testing::Range<size_t>(0, DrawnRows().size()));

// An added widget that not even a window as tall as the work area could draw is refused with a box that
// names it, and the list stays as it was, every widget still drawn.
TEST_F(WidgetArrangementsScreenTest, AnAddWithoutRoomIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(PlvRecent::SetShown(true) && PlvRecent::SetRightSide(true));
    ASSERT_NO_FATAL_FAILURE(FillTheRightSide(1)); // calendars
    const std::vector<std::string> before = SideKinds("right");
    ASSERT_GE(before.size(), 1u);
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    // The window grows for them as it starts: the menu opens on the first drawn calendar.
    ASSERT_TRUE(OpenWidgetMenu(main, RightPane(main), 0)) << LayoutCells(main);
    ASSERT_TRUE(PressKeys(L"a Down Return")); // Add Widget > Calendar
    std::vector<std::wstring> texts;
    ASSERT_TRUE(WaitFor(
        [&] {
            AnswerBox(texts);
            return !texts.empty();
        },
        10000));
    EXPECT_EQ(texts[0], NoRoomText(L"The widget \"Calendar\" was not added.", L"Calendar"));
    EXPECT_EQ(SideKinds("right"), before);
}

// A fresh profile's Calendar and Clock on the left; the calendar made taller than the left panel can be
// (twenty event lines and the week numbers), kept with OK in the box: the Clock stays drawn, a clock
// added from the File menu finds its room on the right, a restart keeps it so, and the calendar is
// reached from the File menu and from the other pane's menu, where fewer event lines bring it back.
TEST_F(WidgetArrangementsScreenTest, AWidgetWithoutRoomLeavesTheOthersDrawnAndStaysWithinReach)
{
    RunTest(L"widgets add calendar left", 0);
    RunTest(L"widgets add clock left", 0);
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    const int dpi = static_cast<int>(GetDpiForWindow(main));
    ASSERT_TRUE(WaitFor([&] { return DrawnFrames(LeftPane(main), dpi).size() == 2; }, 10000)) << LayoutCells(main);

    HWND dialog = OpenWidgetSettings(main, LeftPane(main), 0, L"Calendar");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(ClickAt(CentreOf(GetDlgItem(dialog, 7012)))); // Show the week numbers
    ASSERT_TRUE(TypeInto(GetDlgItem(dialog, 7016), L"20"));   // the event lines
    ASSERT_TRUE(PressKeys(L"Return"));
    std::wstring text;
    HWND box = WaitForBox(text);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(text, NoRoomText(L"The settings of the widget \"Calendar\" were not saved.", L"Calendar", true));
    ASSERT_TRUE(ClickButtonOf(box, IDOK)); // keeps the user's values
    ASSERT_TRUE(WaitFor([] { return SettingsLine("w1").find(" events=20") != std::string::npos; }, 5000))
        << SettingsLine("w1");
    EXPECT_TRUE(WaitFor([&] { return DrawnFrames(LeftPane(main), dpi).size() == 1; }, 10000))
        << "the clock is drawn: " << LayoutCells(main);

    // File > Add Widget > Clock: into the empty right panel, without a box.
    POINT file{};
    ASSERT_TRUE(LayoutCentre(main, "file", file));
    ASSERT_TRUE(ClickAt(file));
    ASSERT_TRUE(WaitFor([] { return FindWindowW(L"#32768", nullptr) != nullptr; }, 5000));
    ASSERT_TRUE(PressKeys(L"i Return"));
    EXPECT_TRUE(WaitFor([&] { return DrawnFrames(RightPane(main), dpi).size() == 1; }, 10000)) << LayoutCells(main);
    EXPECT_EQ(SideKinds("right"), (std::vector<std::string>{"clock"}));
    EXPECT_EQ(FindWindowW(L"#32770", PlvApp::ProductName), nullptr);

    // A restart keeps both clocks drawn.
    windows_.CloseAll();
    main = windows_.Start();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(WaitFor(
        [&] {
            return DrawnFrames(LeftPane(main), dpi).size() == 1 && DrawnFrames(RightPane(main), dpi).size() == 1;
        },
        10000))
        << LayoutCells(main);

    // The calendar by its name at the end of File > Add Widget: its settings open from there.
    ASSERT_TRUE(LayoutCentre(main, "file", file));
    ASSERT_TRUE(ClickAt(file));
    ASSERT_TRUE(WaitFor([] { return FindWindowW(L"#32768", nullptr) != nullptr; }, 5000));
    ASSERT_TRUE(PressKeys(L"i Up Right s"));
    dialog = WaitForForegroundDialog(L"Widget Settings: Calendar");
    ASSERT_NE(dialog, nullptr) << "the calendar from the File menu";
    ASSERT_TRUE(ClickButtonOf(dialog, IDCANCEL));

    // And from the other pane's menu (its last entries: the calendar, Add Widget, Widgets Background...),
    // with five event lines again: it is drawn, without a box.
    ASSERT_TRUE(OpenWidgetMenu(main, RightPane(main), 0));
    ASSERT_TRUE(PressKeys(L"Up Up Up Right s"));
    dialog = WaitForForegroundDialog(L"Widget Settings: Calendar");
    ASSERT_NE(dialog, nullptr) << "the calendar from the right pane's menu";
    ASSERT_TRUE(TypeInto(GetDlgItem(dialog, 7016), L"5"));
    ASSERT_TRUE(PressKeys(L"Return"));
    EXPECT_TRUE(WaitFor([&] { return DrawnFrames(LeftPane(main), dpi).size() == 2; }, 10000)) << LayoutCells(main);
    ExpectNoBox(main, RightPane(main));
}

// While a calendar finds no room at any height (twenty event lines and the week numbers on the left),
// changes to other widgets pass without a box: the weather without its hours, a feed added.
TEST_F(WidgetArrangementsScreenTest, WhileAWidgetFindsNoRoomChangesToTheOthersPass)
{
    for (const wchar_t* step : {L"add calendar left", L"add clock left", L"set w1 Events 20", L"set w1 WeekNumbers 1",
                                L"add weather right", L"set w3 WeatherLat 59.9100", L"set w3 WeatherLon 10.7500",
                                L"set w3 WeatherPlace Oslo", L"add feeds right"})
        RunTest(std::wstring(L"widgets ") + step, 0);
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    const int dpi = static_cast<int>(GetDpiForWindow(main));
    // Not at the work area's height either: the left band there holds the clock alone.
    RECT client{};
    GetClientRect(main, &client);
    const std::vector<std::string> full = RunTest(L"widgets layout " + std::to_wstring(client.right) + L" " +
                                                      std::to_wstring(WorkHeight()) + L" " + std::to_wstring(dpi),
                                                  0);
    ASSERT_NE(Joined(full).find("leftcells=1 of 2"), std::string::npos) << Joined(full);
    ASSERT_TRUE(WaitFor([&] { return DrawnFrames(RightPane(main), dpi).size() == 2; }, 10000)) << LayoutCells(main);

    // The weather from three days with hours to three days without.
    HWND dialog = OpenWidgetSettings(main, RightPane(main), 0, L"Weather");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(ClickAt(CentreOf(GetDlgItem(dialog, 7028)))); // Show the next hours
    ASSERT_TRUE(PressKeys(L"Return"));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
    ExpectNoBox(main, RightPane(main));
    EXPECT_NE(SettingsLine("w3").find(" hours=0 "), std::string::npos) << SettingsLine("w3");

    // A feed added to the news feeds.
    dialog = OpenWidgetSettings(main, RightPane(main), 1, L"News Feeds");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(TypeInto(GetDlgItem(dialog, 7016), L"https://example.org/feed.xml"));
    ASSERT_TRUE(PressKeys(L"Return"));
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 5000));
    ExpectNoBox(main, RightPane(main));
    EXPECT_NE(SettingsLine("w4").find(" feed1=https://example.org/feed.xml "), std::string::npos) << SettingsLine("w4");
    EXPECT_EQ(DrawnFrames(RightPane(main), dpi).size(), 2u) << LayoutCells(main);
}

// Clocks fill the right panel below a weather without a place up to what the work area's height holds: a
// place typed in the weather's settings leaves a clock without room, and the box names that clock, not
// the weather; Cancel goes back to the dialog, whose own Cancel leaves everything as it was.
TEST_F(WidgetArrangementsScreenTest, TheBoxNamesTheWidgetLeftWithoutRoom)
{
    ASSERT_FALSE(PlvWidgets::AddWidget(6, 1, -1).empty()); // the weather, w1
    ASSERT_NO_FATAL_FAILURE(FillTheRightSide(0, [](int n) { return L"Clock " + std::to_wstring(n + 1); }));
    const std::vector<std::string> before = SideKinds("right");
    ASSERT_GE(before.size(), 3u);
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    HWND dialog = TypePlaceInWeatherSettings(main);
    ASSERT_NE(dialog, nullptr);
    std::wstring text;
    HWND box = WaitForBox(text);
    ASSERT_NE(box, nullptr);
    const std::wstring notSaved = L"The settings of the widget \"Weather\" were not saved.";
    const std::wstring clock = notSaved + L" There would be no room to show Clock ";
    EXPECT_EQ(text.rfind(clock, 0), 0u) << PlvTestSupport::Printable(text);
    const std::wstring number = text.substr(clock.size(), text.find(L',') - clock.size());
    EXPECT_EQ(text, NoRoomText(notSaved, L"Clock " + number, true));
    ASSERT_TRUE(ClickButtonOf(box, IDCANCEL));
    dialog = WaitForForegroundDialog(L"Widget Settings: Weather");
    ASSERT_NE(dialog, nullptr) << "Cancel goes back to the dialog";
    EXPECT_EQ(EditText(GetDlgItem(dialog, 7012)), L"59.91, 10.75") << "with what was typed";
    ASSERT_TRUE(ClickButtonOf(dialog, IDCANCEL));
    EXPECT_NE(SettingsLine("w1").find(" lat= "), std::string::npos) << "nothing changed: " << SettingsLine("w1");
    EXPECT_EQ(SideKinds("right"), before);
}

// A font of 20 pt chosen in the settings window: the window grows to show every widget and every footer
// button, or, where no window could show the widgets, the size is refused with the box, goes back in its
// list, and nothing changes.
TEST_F(WidgetArrangementsScreenTest, ALargerFontShowsEveryWidgetAndFooterButtonOrIsRefused)
{
    struct Row {
        const char* name;
        std::vector<const wchar_t*> laid;
        bool fillWithCalendars; // calendars added until one more would find no room
        bool refused;
    } rows[] = {
        // News feeds below them would need more than the screen's height at 20 pt: their prompt wraps.
        {"a calculator and a timer", {L"calc right", L"timer right"}, false, false},
        {"calendars that fill the work area's height", {}, true, true},
    };
    const int dpi = static_cast<int>(GetDpiForSystem());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        const std::vector<int> actions = PlvPower::AvailableActions();
        ASSERT_TRUE(PlvPower::WritePowerButtons(actions));
        for (const wchar_t* widget : row.laid)
            RunTest(std::wstring(L"widgets add ") + widget, 0);
        if (row.fillWithCalendars) {
            ASSERT_NO_FATAL_FAILURE(FillTheRightSide(1));
        }
        const size_t count = SideCount("right");
        HWND main = windows_.Start();
        ASSERT_NE(main, nullptr);
        HWND settings = OpenSettingsFromTheBand(main);
        ASSERT_NE(settings, nullptr);
        // The font sizes list "Default", then 8 to 20 pt: the last is 20 pt.
        HWND fonts = GetDlgItem(settings, 6104);
        ASSERT_NE(fonts, nullptr);
        const std::wstring before = PlvDialogTest::TextOf(fonts);
        // Opened and closed again, the list keeps the focus; End then chooses its last entry at once, so
        // that no key of this test's meets the box.
        ASSERT_TRUE(ClickAt(CentreOf(fonts)));
        ASSERT_TRUE(PressKeys(L"Escape"));
        ASSERT_TRUE(FocusComesTo(fonts));
        ASSERT_TRUE(PressKeys(L"End"));
        if (row.refused) {
            std::wstring text;
            HWND box = WaitForBox(text);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(text, NoRoomText(L"The size was not changed.", L"Calendar"));
            ASSERT_TRUE(ClickButtonOf(box, IDOK));
            EXPECT_TRUE(WaitFor([&] { return PlvDialogTest::TextOf(fonts) == before; }, 5000))
                << "the list shows the size the menu keeps";
        } else {
            ASSERT_TRUE(WaitFor([&] { return PlvDialogTest::TextOf(fonts) == L"20 pt"; }, 5000))
                << PlvTestSupport::Printable(PlvDialogTest::TextOf(fonts));
        }
        ASSERT_TRUE(PressKeys(L"Return"));
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(settings); }, 5000));
        const std::vector<std::string> appearance = RunTest(L"appearance", 0);
        EXPECT_EQ(std::find(appearance.begin(), appearance.end(), "fontsize=20") != appearance.end(), !row.refused)
            << Joined(appearance);
        EXPECT_TRUE(WaitFor([&] { return DrawnFrames(RightPane(main), dpi).size() == count; }, 10000))
            << DrawnFrames(RightPane(main), dpi).size() << " of " << count << "; " << LayoutCells(main);
        ExpectFooterWhole(main, actions.size());
        windows_.CloseAll();
    }
}

// A clock on the left in a window just tall enough for it below one row of the user's: a program pinned
// from its menu in the programs list takes a second row, and the window grows so that the clock stays
// drawn.
TEST_F(WidgetArrangementsScreenTest, APinnedProgramLeavesTheClockDrawn)
{
    ASSERT_TRUE(PlvFixture::MakeNumberedPrograms(1));
    RunTest(L"leftuser add file C:\\windows\\notepad.exe 1", 0);
    RunTest(L"widgets add clock left", 0);
    const int tight = SaveTightPlace();
    ASSERT_GT(tight, 0);
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    const int dpi = static_cast<int>(GetDpiForWindow(main));
    ASSERT_TRUE(WaitFor([&] { return DrawnFrames(LeftPane(main), dpi).size() == 1; }, 10000)) << LayoutCells(main);
    // The program's row, as the programs list orders them, once the list draws it.
    int index = -1, entries = 0;
    for (const std::string& line : RunTest(L"programs", 0)) {
        if (line.rfind("entry=", 0) != 0)
            continue;
        if (line.find(" name=PlvFx Program 1") != std::string::npos)
            index = entries;
        entries++;
    }
    ASSERT_GE(index, 0);
    HWND list = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            return (list = ProgramsListOf(main)) != nullptr && TextBands(list).size() > static_cast<size_t>(index);
        },
        10000));
    const POINT row = RowPoint(list, index, false);
    ASSERT_TRUE(XdotoolAndWait(L"mousemove " + std::to_wstring(row.x) + L" " + std::to_wstring(row.y) + L" click 3"));
    ASSERT_TRUE(WaitFor([] { return FindWindowW(L"#32768", nullptr) != nullptr; }, 5000));
    ASSERT_TRUE(PressKeys(L"v")); // Pin in PLV
    EXPECT_TRUE(WaitFor([] { return Joined(RunTest(L"leftuser", 0)).find("name=PlvFx Program 1") != std::string::npos; },
                        5000))
        << Joined(RunTest(L"leftuser", 0));
    EXPECT_TRUE(WaitFor([&] { return DrawnFrames(LeftPane(main), dpi).size() == 1; }, 10000)) << LayoutCells(main);
    RECT now{};
    ASSERT_TRUE(GetWindowRect(main, &now));
    EXPECT_GT(now.bottom - now.top, tight) << "the room came from a taller window";
    EXPECT_EQ(FindWindowW(L"#32770", PlvApp::ProductName), nullptr);
}

// A window just wide enough for the footer's power buttons with their English labels (as a first start
// in English makes it), then Russian chosen: the window grows wider as it starts, so that every button
// shows its whole Russian label and the recent list's title reads whole.
TEST_F(WidgetArrangementsScreenTest, InRussianAWindowSizedForTheEnglishFooterShowsEveryButton)
{
    const std::vector<int> actions = PlvPower::AvailableActions();
    ASSERT_TRUE(PlvPower::WritePowerButtons(actions));
    PlvPower::SetFooterButtons(actions);
    RunTest(L"widgets add calendar right", 0);
    RunTest(L"widgets add weather right", 0);
    PlvWidgets::DropCaches();
    RECT rect = MainWindow::StartRect(true, nullptr);
    const int dpi = static_cast<int>(GetDpiForSystem());
    const int height = rect.bottom - rect.top;
    auto labelsWhole = [&](int width) {
        const MainLayout layout = MainLayout::Compute(width, height, dpi, -1, nullptr, -1, -1);
        bool whole = layout.FooterButtons.size() == actions.size();
        for (size_t i = 0; i < layout.FooterLabels.size(); i++)
            whole = whole && layout.FooterLabels[i] == PlvPower::PlainActionLabel(layout.FooterActions[i]);
        return whole;
    };
    int width = 400;
    while (width < 2000 && !labelsWhole(width))
        width++;
    ASSERT_LT(width, 2000);
    rect.left = rect.right - width;
    const std::wstring key = MainWindow::PlaceKey(true);
    const std::pair<const wchar_t*, LONG> values[] = {
        {L"Left", rect.left}, {L"Top", rect.top}, {L"Width", width}, {L"Height", height}};
    for (const auto& [name, value] : values) {
        DWORD data = static_cast<DWORD>(value);
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &data, sizeof(data));
    }
    ASSERT_TRUE(PlvLang::SaveLanguage(PlvLang::IndexOfCode(L"ru")));
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    RECT now{};
    bool stands = false;
    EXPECT_TRUE(WaitFor(
        [&] {
            GetWindowRect(main, &now);
            return now.right - now.left > width && LayoutIn(main, L"ru").TextsWhole;
        },
        10000))
        << "the window stays " << now.right - now.left << " wide";
    const RECT saved = SavedPlace(main, stands);
    EXPECT_TRUE(stands) << "the grown size is kept: " << RectText(saved);
    ExpectFooterWhole(main, actions.size(), L"ru");
}

// The first run's calendar and weather with a calculator and news feeds added on the right, started for the
// first time in the language (an index); its window.
HWND FirstStartWithFourWidgets(FloatingRuns& windows, int language)
{
    ResetProgramKey();
    const std::vector<std::string> first = RunTest(L"firstrun apply", 0);
    EXPECT_NE(Joined(first).find("apply=made"), std::string::npos) << Joined(first);
    EXPECT_TRUE(PlvLang::SaveLanguage(language));
    PlvWidgets::DropCaches();
    EXPECT_FALSE(PlvWidgets::AddWidget(PlvWidgets::KindCalc, 1, -1).empty());
    EXPECT_FALSE(PlvWidgets::AddWidget(PlvWidgets::KindFeeds, 1, -1).empty());
    return windows.Start(L"-float -deelevated", true);
}

// Started for the first time in each language with four widgets: at the size the start gives the window,
// every footer label and the recent list's title read whole (wherever a window as wide as the screen shows
// them whole), and every widget the panes hold is drawn. (The settings window's controls read whole in every
// language: SettingsDialogTest.) A case for each language, so that the shards of the test run share them out.
class WidgetArrangementsFirstStart : public WidgetArrangementsScreenTest,
                                     public testing::WithParamInterface<unsigned> {};

TEST_P(WidgetArrangementsFirstStart, ShowsItsTextsAndWidgetsWhole)
{
    const unsigned language = GetParam();
    ASSERT_TRUE(PlvFixture::MakeNumberedPrograms(12));
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
    const std::wstring code = PlvLang::Info(language).code;
    RECT saved{};
    HWND main = FirstStartWithFourWidgets(windows_, static_cast<int>(language));
    ASSERT_NE(main, nullptr);
    const int dpi = static_cast<int>(GetDpiForWindow(main));
    // The start fits the window once the programs are read, and grows it for what it holds.
    RECT client{}, window{};
    bool texts = false, stands = false;
    size_t left = 0, right = 0;
    const bool shown = WaitFor(
        [&] {
            saved = SavedPlace(main, stands);
            GetClientRect(main, &client);
            GetWindowRect(main, &window);
            const int frame = (window.right - window.left) - client.right;
            // Where not even a window as wide as the screen shows the texts whole, none has to.
            texts = LayoutIn(main, code.c_str()).TextsWhole ||
                    !LayoutIn(main, code.c_str(), info.rcWork.right - info.rcWork.left - frame).TextsWhole;
            left = DrawnFrames(LeftPane(main, static_cast<int>(language)), dpi).size();
            right = DrawnFrames(RightPane(main, static_cast<int>(language)), dpi).size();
            return stands && texts && left == 1 && right == 3;
        },
        20000);
    EXPECT_TRUE(shown) << "saved " << RectText(saved) << (stands ? "" : " (the window stands elsewhere)")
                       << ", client " << client.right << "x" << client.bottom << (texts ? "" : ", texts cut")
                       << "; drawn " << left << " left, " << right << " right; " << LayoutCells(main);
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, WidgetArrangementsFirstStart, testing::Range(0u, PlvLang::Count()),
                         [](const testing::TestParamInfo<unsigned>& info) {
                             // Test names take letters and digits only: "pt-BR" is "ptBR".
                             std::string name;
                             for (wchar_t c : std::wstring(PlvLang::Info(info.param).code)) {
                                 if (iswalnum(c))
                                     name += static_cast<char>(c);
                             }
                             return name;
                         });

// Opening the settings window or a widget's menu and cancelling changes nothing, the window's saved place
// neither, in English and in Russian (where the window grew for the texts as it started); the settings
// window opened from the band reads whole.
TEST_F(WidgetArrangementsScreenTest, CancelInTheSettingsWindowOrAWidgetsMenuChangesNothing)
{
    ASSERT_TRUE(PlvFixture::MakeNumberedPrograms(12));
    for (const wchar_t* code : {L"en", L"ru"}) {
        SCOPED_TRACE(Printable(code));
        const int language = PlvLang::IndexOfCode(code);
        ASSERT_GE(language, 0);
        RECT saved{};
        HWND main = FirstStartWithFourWidgets(windows_, language);
        ASSERT_NE(main, nullptr);
        const int dpi = static_cast<int>(GetDpiForWindow(main));
        bool stands = false;
        ASSERT_TRUE(WaitFor(
            [&] {
                saved = SavedPlace(main, stands);
                return stands && DrawnFrames(RightPane(main, language), dpi).size() == 3;
            },
            20000))
            << RectText(saved) << "; " << LayoutCells(main);

        // The settings window from the band's label, and Esc.
        const MainLayout layout = LayoutIn(main, code);
        POINT label = {(layout.Settings.left + layout.Settings.right) / 2,
                       (layout.Settings.top + layout.Settings.bottom) / 2};
        ClientToScreen(main, &label);
        ASSERT_TRUE(ClickAt(label));
        const std::wstring title =
            PlvLang::TranslateInto(static_cast<unsigned>(language), L"TAVIK Start Menu - Settings");
        HWND settings = nullptr;
        ASSERT_TRUE(WaitFor(
            [&] {
                settings = FindWindowW(L"#32770", title.c_str());
                return settings && IsWindowVisible(settings);
            },
            10000));
        const UINT settingsDpi = GetDpiForWindow(settings) ? GetDpiForWindow(settings) : 96;
        HFONT font = CreateFontW(-MulDiv(9, static_cast<int>(settingsDpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                 FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                 DEFAULT_PITCH, L"Segoe UI");
        const std::vector<std::string> cut = PlvDialogTest::CutTexts(settings, font);
        DeleteObject(font);
        EXPECT_TRUE(cut.empty()) << Joined(cut);
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == settings; }, 5000));
        ASSERT_TRUE(PressKeys(L"Escape"));
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(settings); }, 5000));
        RECT after = SavedPlace(main, stands);
        EXPECT_TRUE(stands && EqualRect(&after, &saved))
            << "after the settings' Cancel: " << RectText(after) << ", before " << RectText(saved);

        // A widget's menu, and Esc.
        ASSERT_TRUE(OpenWidgetMenu(main, RightPane(main, language), 0)) << LayoutCells(main);
        ASSERT_TRUE(PressKeys(L"Escape"));
        ASSERT_TRUE(WaitFor(
            [] {
                HWND menu = FindWindowW(L"#32768", nullptr);
                return !menu || !IsWindowVisible(menu);
            },
            5000));
        after = SavedPlace(main, stands);
        EXPECT_TRUE(stands && EqualRect(&after, &saved))
            << "after the menu's Esc: " << RectText(after) << ", before " << RectText(saved);
        windows_.CloseAll();
    }
}

} // namespace
