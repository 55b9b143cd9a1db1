// The left panel of a floating window on Wine's desktop: its lists stand where the diagnostic
// commands compute them, the recent programs take their rows below it or their column on the
// right, and a recorded start reaches the screen.
#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "base/Settings.h"
#include "panels/Recent.h"

#include "MainWindowSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

// Compares the program lists a real menu window shows with the rectangles that diagnostic commands
// print for the same settings. The fixture writes the window's place and two rows, the helpers
// turn command output into rectangles and numbers, and VisibleLists reads the lists' places from
// the running window. Window and commands run in processes of their own and share only the
// settings, so a test writes what it needs before Start and then polls until a list stands at the
// expected place.
constexpr int PlaceLeft = 40, PlaceTop = 20, PlaceWidth = 820, PlaceHeight = 820;

// The rectangle of a "label=l,t,r,b size=WxH" line; empty when there is none.
RECT RectLine(const std::vector<std::string>& lines, const std::string& label)
{
    // The label has to open the line and all four numbers have to be read, or the search goes on.
    // "folders=10,20,110,220 size=100x200" gives {10, 20, 110, 220}; the size is not looked at.
    for (const std::string& line : lines) {
        RECT rect = {};
        if (line.rfind(label + "=", 0) == 0 &&
            sscanf(line.c_str() + label.size() + 1, "%ld,%ld,%ld,%ld", &rect.left, &rect.top, &rect.right,
                   &rect.bottom) == 4)
            return rect;
    }
    return {};
}

// Returns -1 when no line has the key, so a caller can tell that from a printed 0.
int NumberAfter(const std::vector<std::string>& lines, const std::string& key)
{
    for (const std::string& line : lines) {
        size_t at = line.find(key + "=");
        // A key counts only at the line's start or after a space: looking for rowh, "minrowh=9" is
        // passed over.
        if (at != std::string::npos && (at == 0 || line[at - 1] == ' '))
            return atoi(line.c_str() + at + key.size() + 1);
    }
    return -1;
}

// The visible list windows of a main window, by their rectangles in its client coordinates.
struct PlacedList {
    HWND window;
    RECT rect;
};
std::vector<PlacedList> VisibleLists(HWND main)
{
    // The callback captures nothing, so the parent and the result list travel through the LPARAM.
    // EnumChildWindows returns only after the last callback, so a local is enough.
    struct Found {
        HWND main;
        std::vector<PlacedList> lists;
    } found{main, {}};
    EnumChildWindows(
        main,
        [](HWND child, LPARAM data) -> BOOL {
            auto* f = reinterpret_cast<Found*>(data);
            wchar_t name[32] = {};
            GetClassNameW(child, name, 32);
            // EnumChildWindows also walks the children of children; the GetParent test keeps lists
            // that belong directly to the main window.
            if (lstrcmpW(name, L"PLV_ProgList") != 0 || !IsWindowVisible(child) || GetParent(child) != f->main)
                return TRUE;
            RECT rect = {};
            GetWindowRect(child, &rect);
            // A RECT is passed as two points, from the screen (null) to the main window's client
            // area, where the commands' rectangles are measured too.
            MapWindowPoints(nullptr, f->main, reinterpret_cast<POINT*>(&rect), 2);
            f->lists.push_back({child, rect});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.lists;
}

// Enumerates afresh on each call, so it can be polled while the window still lays itself out. All
// four edges must match exactly; null means no list stands there yet.
HWND ListAt(HWND main, const RECT& rect)
{
    for (const PlacedList& list : VisibleLists(main)) {
        if (EqualRect(&list.rect, &rect))
            return list.window;
    }
    return nullptr;
}

std::string Describe(HWND main)
{
    std::string text;
    for (const PlacedList& list : VisibleLists(main)) {
        char line[96];
        snprintf(line, sizeof(line), " %ld,%ld,%ld,%ld", list.rect.left, list.rect.top, list.rect.right,
                 list.rect.bottom);
        text += line;
    }
    return text;
}

bool SamePixels(const Screenshot& a, const Screenshot& b)
{
    // A different size already counts as a change. Two shots without any pixels would count as the
    // same, so the caller checks that its first shot is valid.
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); y++) {
        for (int x = 0; x < a.Width(); x++) {
            if (a.At(x, y) != b.At(x, y))
                return false;
        }
    }
    return true;
}

Screenshot ShotOf(HWND list)
{
    RECT rect = {};
    GetWindowRect(list, &rect);
    return Screenshot::Take(rect, list);
}

class LeftPanelScreen : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
        // The Float place first: the commands and the window both open there.
        std::wstring key = MainWindow::PlaceKey(true);
        // The same numbers are compared later with the client area, so the commands' rectangles
        // and the window's own are for one size.
        for (auto [name, value] : {std::pair{L"Left", PlaceLeft}, std::pair{L"Top", PlaceTop},
                                   std::pair{L"Width", PlaceWidth}, std::pair{L"Height", PlaceHeight}})
            ASSERT_TRUE(PlvSettings::WriteDword(key.c_str(), name, static_cast<DWORD>(value)));
        // The rows are cached per process: they are set before the window's process starts.
        RunTest(L"leftuser add file C:\\a.txt 1", 0);
        RunTest(L"leftuser add file C:\\b.txt 3", 0);
    }
    void TearDown() override
    {
        // The windows end before the key is reset, so no running window loses its settings midway.
        windows_.CloseAll();
        ResetProgramKey();
    }
    // Starts the window and checks that closing it ends the process with 0 (at the end).
    HWND Start()
    {
        HWND window = windows_.Start();
        // Waits up to 3 s for three lists but does not fail without them: the tests check the
        // places they need and print what they found.
        if (window)
            WaitFor([&] { return VisibleLists(window).size() >= 3; }, 3000);
        return window;
    }
    // Comes last in a test, because the checks of places and pixels need the window alive. When an
    // ASSERT leaves a test earlier, TearDown closes the window instead.
    void CloseWithExitZero()
    {
        RunResult run = windows_.Close(0);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0u);
    }

    FloatingRuns windows_;
};

} // namespace

TEST_F(LeftPanelScreen, WithoutRecentProgramsTheListsLieWhereTheRowsCommandPutsThem)
{
    std::vector<std::string> lines = RunTest(L"leftuser", 0);
    RECT userArea = RectLine(lines, "userarea"), folders = RectLine(lines, "folders");
    ASSERT_FALSE(IsRectEmpty(&userArea)) << Joined(lines);
    ASSERT_FALSE(IsRectEmpty(&folders)) << Joined(lines);

    HWND window = Start();
    ASSERT_NE(window, nullptr);
    RECT client = {};
    GetClientRect(window, &client);
    ASSERT_EQ(client.right, PlaceWidth);
    ASSERT_EQ(client.bottom, PlaceHeight);
    EXPECT_NE(ListAt(window, userArea), nullptr) << "lists at" << Describe(window);
    EXPECT_NE(ListAt(window, folders), nullptr) << "lists at" << Describe(window);
    CloseWithExitZero();
}

TEST_F(LeftPanelScreen, BelowTheLeftPanelARecordedStartReachesTheScreenWithinTwoSeconds)
{
    // Read before the recent programs are switched on, so these are the rectangles without them;
    // the expected places are worked out from them below.
    std::vector<std::string> lines = RunTest(L"leftuser", 0);
    RECT userArea = RectLine(lines, "userarea"), folders = RectLine(lines, "folders");
    int rowHeight = NumberAfter(lines, "rowh");
    ASSERT_GT(rowHeight, 0) << Joined(lines);
    ASSERT_TRUE(PlvRecent::SetShown(true));
    ASSERT_TRUE(PlvRecent::SetRightSide(false));
    ASSERT_TRUE(PlvRecent::SetIconView(false));

    HWND window = Start();
    ASSERT_NE(window, nullptr);
    // The band grows by the recent line and six rows; Your Items gives up that height.
    RECT band = folders;
    // With a row height of 20 and folders starting at 600, the band starts at 600 - 7 * 20 = 460,
    // and the items list ends there too.
    band.top -= 7 * rowHeight;
    RECT items = userArea;
    items.bottom = band.top;
    HWND bandList = nullptr, itemsList = nullptr;
    WaitFor(
        [&] {
            bandList = ListAt(window, band);
            itemsList = ListAt(window, items);
            return bandList && itemsList;
        },
        3000);
    ASSERT_NE(bandList, nullptr) << "lists at" << Describe(window);
    ASSERT_NE(itemsList, nullptr) << "lists at" << Describe(window);

    Sleep(500); // the watcher's first list, which is empty, painted
    // The items list is the control: only the band may change when a program is recorded.
    Screenshot bandBefore = ShotOf(bandList), itemsBefore = ShotOf(itemsList);
    ASSERT_TRUE(bandBefore.Valid());
    RunTest(L"recent started C:\\windows\\system32\\notepad.exe", 0);
    // Each poll takes a new shot, so the time until the change includes the painting and not just
    // the window's noticing the start.
    bool changed = WaitFor([&] { return !SamePixels(ShotOf(bandList), bandBefore); }, 2000);
    EXPECT_TRUE(changed) << "the recent rows did not change on screen within 2 s";
    EXPECT_TRUE(SamePixels(ShotOf(itemsList), itemsBefore));
    CloseWithExitZero();
}

TEST_F(LeftPanelScreen, OnTheRightTheRecentListLiesWhereTheLayoutCommandPutsIt)
{
    ASSERT_TRUE(PlvRecent::SetShown(true));
    ASSERT_TRUE(PlvRecent::SetRightSide(true));
    ASSERT_TRUE(PlvRecent::SetIconView(false));
    HWND window = Start();
    ASSERT_NE(window, nullptr);
    RECT client = {};
    GetClientRect(window, &client);
    // The command is given the client size the window really has, since the right column's place
    // depends on it.
    std::vector<std::string> lines =
        RunTest(L"layout " + std::to_wstring(client.right) + L" " + std::to_wstring(client.bottom), 0);
    RECT recent = RectLine(lines, "recentlist");
    ASSERT_FALSE(IsRectEmpty(&recent)) << Joined(lines);
    EXPECT_TRUE(WaitFor([&] { return ListAt(window, recent) != nullptr; }, 3000)) << "lists at" << Describe(window);
    CloseWithExitZero();
}
