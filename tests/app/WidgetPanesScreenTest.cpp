// The widget panes inside the floating window: placed by the main window's layout, framed in the accent
// colour, moved by their titles, changed through their menus, hidden under the search results, and the
// boxes of countdowns that end.
#include "appearance/Backgrounds.h"
#include "base/Settings.h"
#include "widgets/WidgetList.h"

#include "MainWindowSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

// Checks the widget panes of the running floating window with real mouse and keyboard input. Each
// test adds widgets through RunTest, starts the window, and takes its click points and expected
// places from the same command-line helper, asked at the window's current client size and DPI.
// Outcomes are read from window rectangles, screenshots, message boxes and the widget list that
// RunTest prints. The window works on its own time, so a change is polled for, and where nothing
// should change the test first waits until the window has answered. The registry key is shared by
// the program and the tests, so it is reset around each test, after the windows have closed.
class WidgetPanesScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        // A fixed theme and no background keep the window's look the same from run to run, which
        // the tests that compare single pixels need.
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
    }
    void TearDown() override
    {
        windows_.CloseAll();
        ResetProgramKey();
    }

    // The pane of that title among the main window's children; null when there is none.
    static HWND Pane(HWND main, const wchar_t* title)
    {
        HWND pane = nullptr;
        // Passing the pane just found makes FindWindowExW go on after it; the null of the first
        // round starts at the first child. Both panes have the same window class, so only the
        // title tells them apart.
        while ((pane = FindWindowExW(main, pane, L"TavikPilvandorWidgets", nullptr)) != nullptr) {
            wchar_t text[64] = {};
            GetWindowTextW(pane, text, 64);
            if (lstrcmpW(text, title) == 0)
                return pane;
        }
        return nullptr;
    }
    static RECT InClient(HWND main, HWND child)
    {
        RECT rect{};
        GetWindowRect(child, &rect);
        // A null source window means screen coordinates; the count of 2 maps both corners of the
        // rectangle in one call.
        MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    // The ids of a side as -test lists them.
    static std::vector<std::string> SideIds(const char* side)
    {
        std::vector<std::string> ids;
        for (const std::string& line : RunTest(L"widgets", 0)) {
            char id[32] = {}, place[16] = {};
            // The starred fields are read but not counted, so a full match gives 2. A line such as
            // "widget1 id=w1 kind=clock place=right" yields w1 for the side "right". The widths 31
            // and 15 leave room for the terminating null. The ids keep the order of the output,
            // which is what the tests on moving widgets compare.
            if (sscanf(line.c_str(), "widget%*d id=%31s kind=%*s place=%15s", id, place) == 2 &&
                std::string(place) == side)
                ids.push_back(id);
        }
        return ids;
    }
    static POINT ScreenPoint(HWND window, int x, int y)
    {
        POINT point = {x, y};
        ClientToScreen(window, &point);
        return point;
    }
    // The title line's middle of a right slot, from -test widgets layout at the window's client size.
    static std::vector<RECT> RightTitles(HWND main)
    {
        RECT client{};
        GetClientRect(main, &client);
        std::vector<RECT> titles;
        for (const std::string& line : RunTest(L"widgets layout " + std::to_wstring(client.right) + L" " +
                                                   std::to_wstring(client.bottom) + L" " +
                                                   std::to_wstring(GetDpiForWindow(main)),
                                               0)) {
            RECT r{};
            // Returns whole title rectangles in client coordinates, in the order of the output. A
            // title line does not name its side, so the tests that use this add widgets on the
            // right only.
            if (sscanf(line.c_str(), "  title=%ld,%ld,%ld,%ld", &r.left, &r.top, &r.right, &r.bottom) == 4)
                titles.push_back(r);
        }
        return titles;
    }

    FloatingRuns windows_;
};

TEST_F(WidgetPanesScreenTest, BothPanesShowWhereTheLayoutPutsThemInAccentFrames)
{
    RunTest(L"widgets add clock left", 0);
    RunTest(L"widgets add clock right", 0);
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    HWND left = Pane(main, L"Widgets (left panel)");
    HWND right = Pane(main, L"Widgets");
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(IsWindowVisible(left));
    EXPECT_TRUE(IsWindowVisible(right));

    RECT client{};
    GetClientRect(main, &client);
    RECT expected{};
    // The expected rectangle comes from the layout command at the window's real size and DPI, not
    // from fixed numbers. If the line is missing it stays all zero and the comparisons below fail.
    for (const std::string& line : RunTest(L"widgets layout " + std::to_wstring(client.right) + L" " +
                                               std::to_wstring(client.bottom) + L" " +
                                               std::to_wstring(GetDpiForWindow(main)),
                                           0)) {
        if (line.find("widgetsr=") == 0)
            sscanf(line.c_str(), "widgetsr=%ld,%ld,%ld,%ld", &expected.left, &expected.top, &expected.right,
                   &expected.bottom);
    }
    RECT placed = InClient(main, right);
    EXPECT_EQ(placed.left, expected.left);
    EXPECT_EQ(placed.top, expected.top);
    EXPECT_EQ(placed.right, expected.right);
    EXPECT_EQ(placed.bottom, expected.bottom);

    int r = -1, g = -1, b = -1;
    for (const std::string& line : RunTest(L"palette", 0)) {
        if (line.find("line=") == 0)
            sscanf(line.c_str(), "line=%d,%d,%d", &r, &g, &b);
    }
    RECT screen{};
    GetWindowRect(right, &screen);
    Screenshot shot = Screenshot::Take(screen, main);
    ASSERT_TRUE(shot.Valid());
    // The frame lies 6 pixels inside the pane at 96 DPI, scaled with the DPI: 9 pixels at 144.
    // Both samples are taken 20 pixels along their edge, away from the corner.
    const int m = MulDiv(6, static_cast<int>(GetDpiForWindow(main)), 96);
    EXPECT_EQ(shot.At(m, m + 20), RGB(r, g, b)) << "the frame's left edge";
    EXPECT_EQ(shot.At(m + 20, m), RGB(r, g, b)) << "the frame's top edge";
}

TEST_F(WidgetPanesScreenTest, TitlesDragWidgetsAndSmallMovesChangeNothing)
{
    for (int i = 0; i < 3; i++)
        RunTest(L"widgets add clock right", 0);
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    std::vector<RECT> titles = RightTitles(main);
    ASSERT_EQ(titles.size(), 3u);
    // The titles are measured once, before any input. The point stays good for the real drag
    // further down because the small move must leave the order as it was.
    const POINT second = ScreenPoint(main, (titles[1].left + titles[1].right) / 2, (titles[1].top + titles[1].bottom) / 2);

    // A first click brings the window forward; Wine passes the click that activates it to nobody.
    const POINT first = ScreenPoint(main, (titles[0].left + titles[0].right) / 2, (titles[0].top + titles[0].bottom) / 2);
    ASSERT_TRUE(XdotoolAndWait(L"mousemove " + std::to_wstring(first.x) + L" " + std::to_wstring(first.y) +
                                L" click 1"));
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }, 5000)) << "the first click";
    // The press on the title takes the capture and the release lets it go: once the window has
    // answered after that, the small move has done all it does.
    ASSERT_TRUE(XdotoolAndWait(MouseDownAndMove(second, {second.x + 1, second.y + 1})));
    ASSERT_TRUE(WaitFor([&] { return CapturingWindow(main) != nullptr; }, 5000)) << "the press on the title";
    ASSERT_TRUE(XdotoolAndWait(L"sleep 0.2 mouseup 1"));
    ASSERT_TRUE(WaitFor([&] { return CapturingWindow(main) == nullptr; }, 5000)) << "the release";
    ASSERT_TRUE(Answers(main));
    // An unchanged order proves something only once the release has been handled; read earlier,
    // the list would look right even if a move were still to come.
    EXPECT_EQ(SideIds("right"), (std::vector<std::string>{"w1", "w2", "w3"})) << "within the drag distance";

    const RECT& third = titles[2];
    // The drop point is 60 pixels below the third title, in that widget's body or beyond, so w2
    // lands after w3 and the order becomes w1, w3, w2.
    const POINT target = ScreenPoint(main, (third.left + third.right) / 2, third.bottom + 60);
    ASSERT_TRUE(XdotoolAndWait(MouseDownAndMove(second, target) + L" sleep 0.2 mouseup 1"));
    EXPECT_TRUE(WaitFor([] { return SideIds("right") == std::vector<std::string>{"w1", "w3", "w2"}; }, 3000))
        << "the second title dropped below the third: " << testing::PrintToString(SideIds("right")) << " from "
        << second.x << "," << second.y << " to " << target.x << "," << target.y;
}

TEST_F(WidgetPanesScreenTest, APressOnABodyMovesTheWindowAndTabReachesTheWidgets)
{
    RunTest(L"widgets add clock right", 0);
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    HWND right = Pane(main, L"Widgets");
    ASSERT_NE(right, nullptr);
    int r = -1, g = -1, b = -1;
    for (const std::string& line : RunTest(L"palette", 0)) {
        if (line.find("line=") == 0)
            sscanf(line.c_str(), "line=%d,%d,%d", &r, &g, &b);
    }
    const int m = MulDiv(6, static_cast<int>(GetDpiForWindow(main)), 96);
    // Samples one pixel further in than the frame's edge at m, where the accent colour appears
    // only while the widgets have the keyboard focus. A screenshot that failed counts as not
    // shown, so the polling goes on.
    auto focusFrameShown = [&] {
        RECT screen{};
        GetWindowRect(right, &screen);
        Screenshot shot = Screenshot::Take(screen, main);
        return shot.Valid() && shot.At(m + 1, m + 30) == RGB(r, g, b);
    };
    // The pixel must not have the accent colour before the first Tab, or the loop below would
    // prove nothing.
    EXPECT_FALSE(focusFrameShown());
    bool reached = false;
    // Which part has the keyboard shows only in the window's pixels: after each Tab the frame is
    // waited for as long as a busy machine takes to draw it, and a Tab that went elsewhere costs that.
    for (int press = 0; press < 9 && !reached; press++) {
        ASSERT_TRUE(PressKeys(L"Tab"));
        reached = WaitFor(focusFrameShown, 3000);
    }
    EXPECT_TRUE(reached) << "Tab reaches the widgets and their focus frame shows";

    std::vector<RECT> titles = RightTitles(main);
    ASSERT_EQ(titles.size(), 1u);
    RECT before{};
    GetWindowRect(main, &before);
    // The point is 12 pixels below the title, so the press lands on the body. A drag from a title
    // would move the widget, as the test above shows, and not the window.
    const POINT body = ScreenPoint(main, titles[0].left + 30, titles[0].bottom + 12);
    ASSERT_TRUE(XdotoolAndWait(MouseDownAndMove(body, {body.x - 40, body.y + 30}) + L" sleep 0.2 mouseup 1"));
    RECT after{};
    // The result of the wait is not used: each poll refreshes the rectangle, and the two checks
    // after it judge the last one read. The drag goes 40 pixels left and 30 down, so the left edge
    // must shrink and the top must grow.
    WaitFor(
        [&] {
            GetWindowRect(main, &after);
            return after.left < before.left && after.top > before.top;
        },
        10000);
    EXPECT_LT(after.left, before.left) << "the window followed the mouse";
    EXPECT_GT(after.top, before.top);
}

TEST_F(WidgetPanesScreenTest, TheMenuMovesAndAsksBeforeRemoving)
{
    for (int i = 0; i < 2; i++)
        RunTest(L"widgets add clock right", 0);
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    std::vector<RECT> titles = RightTitles(main);
    ASSERT_EQ(titles.size(), 2u);
    // The click goes 10 pixels below the second title, into the body of w2; the key "u" then moves
    // that widget up.
    const POINT second = ScreenPoint(main, (titles[1].left + titles[1].right) / 2, titles[1].bottom + 10);
    const std::wstring at = std::to_wstring(second.x) + L" " + std::to_wstring(second.y);
    ASSERT_TRUE(XdotoolAndWait(L"mousemove " + at + L" click 3"));
    ASSERT_TRUE(WaitFor(MenuShown, 5000)) << "the widget's menu";
    ASSERT_TRUE(PressKeys(L"u"));
    EXPECT_TRUE(WaitFor([] { return SideIds("right") == std::vector<std::string>{"w2", "w1"}; }, 3000));

    // This is the first slot as it was measured before the move, which now holds w2.
    const POINT first = ScreenPoint(main, (titles[0].left + titles[0].right) / 2, titles[0].bottom + 10);
    ASSERT_TRUE(XdotoolAndWait(L"mousemove " + std::to_wstring(first.x) + L" " + std::to_wstring(first.y) +
                                L" click 3"));
    ASSERT_TRUE(WaitFor(MenuShown, 5000)) << "the widget's menu";
    ASSERT_TRUE(PressKeys(L"m"));
    HWND box = nullptr;
    // #32770 is the window class of standard dialogs and message boxes; together with the title it
    // singles out the question.
    EXPECT_TRUE(WaitFor([&box] { return (box = FindWindowW(L"#32770", L"TAVIK Start Menu")) != nullptr; }, 3000));
    ASSERT_NE(box, nullptr);
    wchar_t text[256] = {};
    // 0xFFFF is the control id of the text in a standard message box.
    GetDlgItemTextW(box, 0xFFFF, text, 256);
    EXPECT_STREQ(text, L"Remove the widget \"Clock\"? Its settings are deleted.");
    std::vector<std::wstring> said;
    AnswerBox(said); // Enter: No is the default button
    // The list was the same before the box was answered, so reading it at once could miss a late
    // removal. The window answers again only when the command has returned.
    ASSERT_TRUE(Answers(main)) << "the menu's command came back from the box";
    EXPECT_EQ(SideIds("right"), (std::vector<std::string>{"w2", "w1"})) << "No keeps the widget";
}

TEST_F(WidgetPanesScreenTest, MovingTheOnlyWidgetRightWidensTheWindow)
{
    RunTest(L"widgets add clock left", 0);
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    HWND left = Pane(main, L"Widgets (left panel)");
    ASSERT_NE(left, nullptr);
    ASSERT_TRUE(IsWindowVisible(left));
    EXPECT_FALSE(IsWindowVisible(Pane(main, L"Widgets")));
    RECT before{};
    GetWindowRect(main, &before);
    // The height into the pane scales with the DPI, 60 pixels at 96 and 75 at 120, to stay below
    // the title; the 40 pixels across do not scale.
    const POINT body = ScreenPoint(left, 40, MulDiv(60, static_cast<int>(GetDpiForWindow(main)), 96));
    ASSERT_TRUE(XdotoolAndWait(L"mousemove " + std::to_wstring(body.x) + L" " + std::to_wstring(body.y) +
                                L" click 3"));
    ASSERT_TRUE(WaitFor(MenuShown, 5000)) << "the widget's menu";
    ASSERT_TRUE(PressKeys(L"g"));
    // The right pane was hidden while it had no widget. Once it shows, the window must have grown
    // wider to hold it, and the left pane, now empty, must be gone.
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(Pane(main, L"Widgets")); }, 3000));
    RECT after{};
    GetWindowRect(main, &after);
    EXPECT_GT(after.right - after.left, before.right - before.left);
    EXPECT_FALSE(IsWindowVisible(left));
}

TEST_F(WidgetPanesScreenTest, ASearchHidesTheLeftPaneAndEscapeShowsItAgain)
{
    RunTest(L"widgets add clock left", 0);
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    HWND left = Pane(main, L"Widgets (left panel)");
    ASSERT_NE(left, nullptr);
    ASSERT_TRUE(IsWindowVisible(left));
    // The search box gets the focus by a click, so that the typed letters go there.
    ASSERT_TRUE(ClickAt(CentreOf(SearchEdit(main))));
    ASSERT_TRUE(TypeText(L"zq"));
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(left); }, 3000));
    ASSERT_TRUE(PressKeys(L"Escape"));
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(left); }, 3000));
}

TEST_F(WidgetPanesScreenTest, CountdownsThatEndShowOneBoxEach)
{
    RunTest(L"widgets add timer right", 0);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const unsigned long long utc = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    // FILETIME counts in units of 100 nanoseconds, so 30000000 of them are 3 seconds.
    const unsigned long long end = utc + 30000000ull;
    // Each entry holds tab-separated fields, among them the name, the length in seconds and the
    // end time. Egg has a length of 5 but the same end as Tea, so both are due together. The nulls
    // are added as single characters because a string literal would be cut off at an embedded one;
    // the last ends the REG_MULTI_SZ list.
    const std::wstring data = L"Tea\t3\t" + std::to_wstring(end) + L"\t3" + L'\0' + L"Egg\t5\t" + std::to_wstring(end) +
                              L"\t5" + L'\0' + L'\0';
    // The countdowns are written before the window starts, so it finds them already running. The
    // size is in bytes and takes in the nulls, which data.size() counts.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\Widgets\\w1", L"Countdowns",
                              REG_MULTI_SZ, data.data(), static_cast<DWORD>(data.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    std::vector<std::wstring> said;
    // Both end 3 s from now; each box is answered as it shows.
    EXPECT_TRUE(WaitFor(
        [&] {
            // The texts gather in said across the polls, so boxes answered in different rounds add
            // up.
            AnswerBox(said);
            return said.size() >= 2;
        },
        30000));
    // Answered, each countdown is stored stopped and back at its length: none can end again. The window
    // then answers, and a box it still had to show is up by then.
    const auto stopped = [] {
        bool tea = false, egg = false;
        // Both flags start at false on each call, so the two countdowns must be seen stopped in
        // one and the same listing.
        for (const std::string& line : RunTest(L"widgets", 0)) {
            tea = tea || line == "  countdown name=Tea seconds=3 running=0 left=3";
            egg = egg || line == "  countdown name=Egg seconds=5 running=0 left=5";
        }
        return tea && egg;
    };
    EXPECT_TRUE(WaitFor(stopped, 15000)) << Joined(RunTest(L"widgets", 0));
    ASSERT_TRUE(Answers(main));
    // Picks up a box beyond the two expected, if there is one; the count checked next would then
    // be 3.
    AnswerBox(said);
    EXPECT_EQ(said.size(), 2u);
    // The boxes may come in either order, so each text is counted instead of compared by position.
    EXPECT_EQ(std::count(said.begin(), said.end(), L"Tea: the time is up (00:00:03)."), 1);
    EXPECT_EQ(std::count(said.begin(), said.end(), L"Egg: the time is up (00:00:05)."), 1);
    bool reset = false;
    for (const std::string& line : RunTest(L"widgets", 0))
        reset = reset || line == "  countdown name=Tea seconds=3 running=0 left=3";
    EXPECT_TRUE(reset);
}

} // namespace
