/*
 * Tests the geometry that places a menu next to the taskbar, with plain rectangles instead of a
 * real desktop. GeometryFrom turns monitor, work area, taskbar and start button into a
 * TaskbarGeometry; MenuOrigin derives the menu's corner from it, and the two snapping functions
 * pull a rectangle towards the same lines. The tests of later steps mostly build the geometry by
 * hand, so an error in GeometryFrom does not spread to them.
 */
#include "base/Screen.h"

#include <gtest/gtest.h>

using PlvScreen::GeometryFrom;
using PlvScreen::MenuOrigin;
using PlvScreen::TaskbarGeometry;

namespace {

// A 1920 x 1080 screen with a 48-pixel taskbar at each edge.
const RECT Screen = {0, 0, 1920, 1080};
// Bar and work area meet without a gap, here at 1080 - 48 = 1032.
const RECT BottomBar = {0, 1032, 1920, 1080}, BottomWork = {0, 0, 1920, 1032};
const RECT TopBar = {0, 0, 1920, 48}, TopWork = {0, 48, 1920, 1080};
// The bars at the sides are 62 pixels wide, so the work area starts at 62 on the left and ends at
// 1920 - 62 = 1858 on the right.
const RECT LeftBar = {0, 0, 62, 1080}, LeftWork = {62, 0, 1920, 1080};
const RECT RightBar = {1858, 0, 1920, 1080}, RightWork = {0, 0, 1858, 1080};

struct GeometryCase {
    const char* what;
    RECT bar, work;
    bool windows11;
    // -1 stands for a setting that is not present.
    int taskbarAl;
    // Edges count 0 bottom, 1 top, 2 left, 3 right. Alignments are the corner to use without a
    // start button: 0 bottom left, 1 bottom centre, 2 top left, 3 top right.
    int edge, alignment;
};

// Only a bottom taskbar on Windows 11 looks at TaskbarAl, where anything but 0 in these cases
// means centred. For the other edges the alignment follows from the edge alone: the right taskbar
// gives 3 even with TaskbarAl 0.
TEST(ScreenGeometry, EdgeAndAlignmentFollowTheTaskbarAndWindowsVersion)
{
    const GeometryCase cases[] = {
        {"bottom, Windows 10", BottomBar, BottomWork, false, -1, 0, 0},
        {"bottom, Windows 10 ignores TaskbarAl", BottomBar, BottomWork, false, 1, 0, 0},
        {"bottom, Windows 11 without TaskbarAl is centred", BottomBar, BottomWork, true, -1, 0, 1},
        {"bottom, Windows 11 TaskbarAl 1", BottomBar, BottomWork, true, 1, 0, 1},
        {"bottom, Windows 11 TaskbarAl 0 is left", BottomBar, BottomWork, true, 0, 0, 0},
        {"top", TopBar, TopWork, true, -1, 1, 2},
        {"left", LeftBar, LeftWork, false, -1, 2, 2},
        {"right", RightBar, RightWork, true, 0, 3, 3},
    };
    for (const GeometryCase& c : cases) {
        TaskbarGeometry g = GeometryFrom(Screen, c.work, c.bar, c.windows11, c.taskbarAl, nullptr);
        EXPECT_EQ(g.Edge, c.edge) << c.what;
        EXPECT_EQ(g.Alignment, c.alignment) << c.what;
        EXPECT_FALSE(g.HasStart) << c.what;
        EXPECT_TRUE(EqualRect(&g.WorkArea, &c.work)) << c.what;
    }
}

TEST(ScreenGeometry, StartButtonCountsOnlyOnTheMonitorHoldingItsCentre)
{
    // Primary 0..1920, secondary to its right; the button sits on the secondary's taskbar.
    const RECT secondary = {1920, 0, 3200, 1024};
    // The centre is at 1944, 1000, which is on the secondary monitor and outside the primary.
    const RECT start = {1920, 976, 1968, 1024};
    TaskbarGeometry onPrimary = GeometryFrom(Screen, BottomWork, BottomBar, false, -1, &start);
    EXPECT_FALSE(onPrimary.HasStart);
    TaskbarGeometry onSecondary =
        GeometryFrom(secondary, {1920, 0, 3200, 976}, {1920, 976, 3200, 1024}, false, -1, &start);
    ASSERT_TRUE(onSecondary.HasStart);
    EXPECT_TRUE(EqualRect(&onSecondary.Start, &start));
    POINT origin = MenuOrigin(onSecondary, 640, 720);
    EXPECT_EQ(origin.x, 1920);
    EXPECT_EQ(origin.y, 976 - 720);
    // A button whose centre is just past the monitor's right edge does not count either.
    const RECT straddling = {1900, 1032, 1942, 1080};
    // The centre lies at (1900 + 1942) / 2 = 1921. A monitor's right edge of 1920 is already
    // outside it, so the button is not counted although its left part is on the screen.
    EXPECT_FALSE(GeometryFrom(Screen, BottomWork, BottomBar, false, -1, &straddling).HasStart);
}

// Builds a geometry directly. Without a button HasStart keeps its default, and the alignment then
// chooses the corner.
TaskbarGeometry With(int edge, RECT work, const RECT* start, int alignment = 0)
{
    TaskbarGeometry g;
    g.Edge = edge;
    g.WorkArea = work;
    g.Alignment = alignment;
    if (start) {
        g.HasStart = true;
        g.Start = *start;
    }
    return g;
}

struct OriginCase {
    const char* what;
    TaskbarGeometry g;
    int w, h;
    POINT expected;
};

TEST(ScreenGeometry, MenuOriginLinesUpWithTheStartButtonInsideTheWorkArea)
{
    // At the bottom the menu stands on the work area, so y is 1032 - 720 = 312, and x follows the
    // button unless the menu would stick out: from 1880 it is moved back to 1920 - 640 = 1280. For
    // a side taskbar y follows the button in the same way: 400 + 720 passes 1080, giving 360. A
    // button nearer to the corner than its own size, such as 20 against a width of 48, counts as
    // sitting in the corner.
    const RECT win10Start = {0, 1032, 48, 1080};
    const RECT centred = {900, 1032, 948, 1080};
    const RECT nearRight = {1880, 1032, 1920, 1080};
    const RECT topStart = {20, 0, 68, 48};
    const RECT leftStart = {0, 400, 62, 448};
    const RECT leftNearTop = {0, 30, 62, 78};
    const RECT rightStart = {1858, 700, 1920, 748};
    const OriginCase cases[] = {
        {"bottom, button at the corner", With(0, BottomWork, &win10Start), 640, 720, {0, 312}},
        {"bottom, centred button", With(0, BottomWork, &centred), 640, 720, {900, 312}},
        {"bottom, button close the right end keeps the menu inside", With(0, BottomWork, &nearRight), 640, 720,
         {1280, 312}},
        {"bottom, menu wider than the work area starts at its left", With(0, BottomWork, &centred), 2500, 720,
         {0, 312}},
        {"top, button within its width of the left edge", With(1, TopWork, &topStart), 640, 720, {0, 48}},
        {"left, kept above the bottom", With(2, LeftWork, &leftStart), 640, 720, {62, 360}},
        {"left, button in the middle", With(2, LeftWork, &leftStart), 640, 300, {62, 400}},
        {"left, button close the top", With(2, LeftWork, &leftNearTop), 640, 500, {62, 0}},
        {"right", With(3, RightWork, &rightStart), 640, 200, {1218, 700}},
        {"right, kept above the bottom", With(3, RightWork, &rightStart), 640, 720, {1218, 360}},
        {"no button, bottom-left", With(0, BottomWork, nullptr, 0), 640, 720, {0, 312}},
        {"no button, bottom-centred", With(0, BottomWork, nullptr, 1), 640, 720, {640, 312}},
        {"no button, top-left", With(2, LeftWork, nullptr, 2), 640, 720, {62, 0}},
        {"no button, top-right", With(3, RightWork, nullptr, 3), 640, 720, {1218, 0}},
    };
    for (const OriginCase& c : cases) {
        POINT origin = MenuOrigin(c.g, c.w, c.h);
        EXPECT_EQ(origin.x, c.expected.x) << c.what;
        EXPECT_EQ(origin.y, c.expected.y) << c.what;
    }
}

struct SnapCase {
    const char* what;
    TaskbarGeometry g;
    RECT rect;
    // Bit mask of the edges the user is moving; the others must keep their position even when they
    // are close to a line.
    int edges;
    RECT expected;
};

TEST(ScreenGeometry, SnapEdgesMovesOnlyMovingEdgesWithinTheDistance)
{
    using namespace PlvScreen;
    const RECT start = {300, 1032, 348, 1080};
    const RECT leftStart = {0, 400, 62, 448};
    // The distance is 20 and each edge is judged by itself: 310 goes to the button's 300 and 1020
    // to the work area's 1032, while 321 and 1011 are both 21 away and stay. The opposite edge
    // does not follow, so snapping changes the size: 310 to 950 becomes 300 to 950.
    const SnapCase cases[] = {
        {"bottom: left edge to the button, bottom to the work area", With(0, BottomWork, &start),
         {310, 300, 950, 1020}, MoveLeft | MoveBottom, {300, 300, 950, 1032}},
        {"bottom: 21 pixels away stays", With(0, BottomWork, &start), {321, 300, 950, 1011},
         MoveLeft | MoveBottom, {321, 300, 950, 1011}},
        {"bottom: an edge that is not moving stays", With(0, BottomWork, &start), {310, 300, 950, 1020},
         MoveRight | MoveTop, {310, 300, 950, 1020}},
        {"left taskbar: top to the button, left to the work area", With(2, LeftWork, &leftStart),
         {70, 390, 700, 1000}, MoveLeft | MoveTop, {62, 400, 700, 1000}},
        {"no button, bottom-left corner", With(0, BottomWork, nullptr, 0), {15, 100, 600, 1040},
         MoveLeft | MoveBottom | MoveTop | MoveRight, {0, 100, 600, 1032}},
        {"no button, top-right corner", With(3, RightWork, nullptr, 3), {900, 12, 1845, 700},
         MoveLeft | MoveBottom | MoveTop | MoveRight, {900, 0, 1858, 700}},
    };
    for (const SnapCase& c : cases) {
        // Works on a copy, because SnapEdges changes the rectangle in place.
        RECT rect = c.rect;
        SnapEdges(c.g, rect, c.edges, 20);
        EXPECT_TRUE(EqualRect(&rect, &c.expected))
            << c.what << ": " << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
}

TEST(ScreenGeometry, SnapToMenuPlaceWithinTheDistanceOnBothAxes)
{
    const RECT start = {0, 1032, 48, 1080};
    TaskbarGeometry g = With(0, BottomWork, &start);
    // The menu's own place for this size is 0, 312. The rectangle is off by exactly 20 on both
    // axes, and the limit itself still counts as close. It is moved as a whole and keeps its size
    // of 640 x 720.
    RECT close = {20, 312 - 20, 660, 1032 - 20};
    EXPECT_TRUE(PlvScreen::SnapToMenuPlace(g, close, 20));
    RECT placed = {0, 312, 640, 1032};
    EXPECT_TRUE(EqualRect(&close, &placed));
    // Off by 21 in x and by nothing in y: one axis beyond the distance is enough to refuse, and
    // the rectangle must then stay untouched.
    RECT away = {21, 312, 661, 1032};
    RECT before = away;
    EXPECT_FALSE(PlvScreen::SnapToMenuPlace(g, away, 20));
    EXPECT_TRUE(EqualRect(&away, &before));
}

// Alignments end at 3 and edges start at 0, so 4 and -1 test the first number outside the range on
// either side; both give "?" and not a null pointer.
TEST(ScreenGeometry, NamesOfAnchorsAndSides)
{
    EXPECT_STREQ(PlvScreen::AlignmentName(1), "bottom-center");
    EXPECT_STREQ(PlvScreen::AlignmentName(4), "?");
    EXPECT_STREQ(PlvScreen::EdgeName(3), "right");
    EXPECT_STREQ(PlvScreen::EdgeName(-1), "?");
}

} // namespace
