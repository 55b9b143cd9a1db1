/*
 * Checks the list's layout arithmetic: which row lies under a point, which rectangle a row fills,
 * and how far the first row or column may move. The hit tests build a Fixture, set the layout
 * fields by hand (rowsPerColumn, rowTops or cellRects, with columnX through SetColumnWidths) and
 * expect HitTest and RowRect to agree. The scrolling helpers mostly take plain numbers. The
 * cut-column test needs a real window, because there the visible width decides the result. A hit
 * of -1 means no row, and 0,0,0,0 is a row without a place.
 */
#include "listview/Scroll.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

namespace {

constexpr int M = 4;  // margin
constexpr int H = 20; // row height

// list.root points into the same object, so a Fixture must stay where it was built: a copy's list
// would still point at the first one's root.
struct Fixture {
    ListItem root;
    ListView list;
    explicit Fixture(int rows)
    {
        root.children.resize(static_cast<size_t>(rows));
        list.root = &root;
    }
};

// RECT has no operator==, so rectangles are compared as text, which a failure can also print.
// Right and bottom are exclusive.
std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(ListRows, AListWithoutARootHasNoRows)
{
    ListView list;
    EXPECT_EQ(PlvList::RowCount(list), 0);
    EXPECT_TRUE(PlvList::Rows(list).empty());
    ListView copy = list;
    EXPECT_EQ(copy.hoverRow, -1);
    EXPECT_EQ(PlvList::ViewMargin(0, 96), 4);
    EXPECT_EQ(PlvList::ViewMargin(2, 96), 3);
    EXPECT_EQ(PlvList::ViewMargin(1, 192), 5);
}

TEST(HitTest, UniformRowsInColumns)
{
    Fixture f(13);
    f.list.rowsPerColumn = 10;
    PlvList::SetColumnWidths(f.list, {100, 100}, 14);
    // Each start sums the widths and gaps before it: 0, 100 + 14, 114 + 100 + 14. The extra last
    // entry closes the last column, whose right edge is that entry less the gap.
    EXPECT_EQ(f.list.columnX, (std::vector<int32_t>{0, 114, 228}));
    struct Case {
        int x, y, row;
    } cases[] = {
        {3, 10, -1},           // left margin
        {10, 3, -1},           // top margin
        {4, 4, 0},             // first pixel of row 0
        {103, 23, 0},          // last pixel of row 0
        {103, 24, 1},          // top edge of row 1
        {104, 10, -1},         // the gap between columns
        {118, 10, 10},         // column 1
        {118, 4 + 3 * 20, -1}, // column 1, row 3: past the rows
        {218, 10, -1},         // right of the last column
        {10, 4 + 10 * 20, -1}, // below the last row of a column
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvList::HitTest(f.list, c.x, c.y, M, H), c.row) << c.x << "," << c.y;
    // Row 11 is the second row of column 1: left 4 + 114, top 4 + 20. Row 25 does not exist.
    EXPECT_EQ(Text(PlvList::RowRect(f.list, 11, M, H)), "118,24,218,44");
    EXPECT_EQ(Text(PlvList::RowRect(f.list, 25, M, H)), "0,0,0,0");

    f.list.firstColumn = 1; // scrolled sideways
    EXPECT_EQ(PlvList::ColumnLeft(f.list, 1, M), 4);
    EXPECT_EQ(PlvList::HitTest(f.list, 10, 10, M, H), 10);
    f.list.firstColumn = 0;
    f.list.firstRow = 2; // scrolled down
    EXPECT_EQ(PlvList::HitTest(f.list, 10, 4, M, H), 2);
    // Row 2 is still the first one shown, but now starts at 4 + 30 = 34.
    f.list.topOffset = 30;
    EXPECT_EQ(PlvList::HitTest(f.list, 10, 33, M, H), -1);
    EXPECT_EQ(PlvList::HitTest(f.list, 10, 34, M, H), 2);
}

TEST(HitTest, ThreeRowsLaidOutForTenHitNothingBelowThem)
{
    Fixture f(3);
    f.list.rowsPerColumn = 10;
    PlvList::SetColumnWidths(f.list, {100}, 14);
    // y 105 falls in slot 5 of the ten laid out, so the row number must be checked against the row
    // count too.
    EXPECT_EQ(PlvList::HitTest(f.list, 10, 4 + 5 * 20 + 1, M, H), -1);
    // Zero rows per column must give no hit, not a division by zero.
    f.list.rowsPerColumn = 0;
    EXPECT_EQ(PlvList::HitTest(f.list, 10, 10, M, H), -1);
}

TEST(HitTest, VaryingHeights)
{
    Fixture f(3);
    // One entry more than there are rows: the last, 50, is the bottom of row 2.
    f.list.rowTops = {0, 20, 30, 50};
    PlvList::SetColumnWidths(f.list, {100}, 14);
    EXPECT_EQ(PlvList::HitTest(f.list, 10, M + 19, M, H), 0);
    EXPECT_EQ(PlvList::HitTest(f.list, 10, M + 20, M, H), 1) << "a row's top edge belongs to it";
    EXPECT_EQ(PlvList::HitTest(f.list, 10, M + 30, M, H), 2);
    EXPECT_EQ(PlvList::HitTest(f.list, 10, M + 49, M, H), 2);
    EXPECT_EQ(PlvList::HitTest(f.list, 10, M + 50, M, H), -1) << "below the last row";
    EXPECT_EQ(PlvList::HitTest(f.list, 104, M + 5, M, H), -1) << "right of the column";
    EXPECT_EQ(Text(PlvList::RowRect(f.list, 1, M, H)), "4,24,104,34");
    f.list.firstRow = 1;
    EXPECT_EQ(PlvList::HitTest(f.list, 10, M, M, H), 1);
    // Tops count from the first row shown: 4 + 30 - 20 = 14 down to 4 + 50 - 20 = 34.
    EXPECT_EQ(Text(PlvList::RowRect(f.list, 2, M, H)), "4,14,104,34");
}

TEST(HitTest, Cells)
{
    Fixture f(3);
    // Cell rectangles leave out the margin: the point (70, 10) is (66, 6) here, inside the second
    // cell.
    f.list.cellRects = {{0, 0, 60, 76}, {60, 0, 120, 76}, {0, 76, 60, 152}};
    f.list.rowTops = {0, 0, 76, 152};
    PlvList::SetColumnWidths(f.list, {200}, 14);
    EXPECT_EQ(PlvList::HitTest(f.list, 70, 10, M, H), 1);
    EXPECT_EQ(PlvList::HitTest(f.list, 70, M + 80, M, H), -1) << "no cell beside the last tile";
    EXPECT_EQ(Text(PlvList::RowRect(f.list, 2, M, H)), "4,80,64,156");
    // Cell 2 starts at 76, which is now scrolled away, so y 10 becomes 10 - 4 + 76 = 82 and lies
    // in it.
    f.list.firstRow = 2;
    EXPECT_EQ(PlvList::HitTest(f.list, 10, 10, M, H), 2);
}

// A column that the list's right edge cuts (the list scrolls sideways) is shown as far as the edge
// when that leaves its rows their icon, an ellipsis and an arrow, and not at all when it leaves less;
// the row's rectangle and a click follow what is shown, while the keyboard's rectangle stays the
// row's whole one, so that it scrolls until the row is seen whole.
TEST(HitTest, AColumnCutByTheListsEdgeIsShownNarrowedOrNotAtAll)
{
    PlvList::SetListDpi(96);
    const int least = PlvList::LeastShownColumn(96);
    // The table relies on these bounds: a column cut by one pixel, 199 wide, has to be above the
    // least width.
    ASSERT_GT(least, 40);
    ASSERT_LT(least, 190);
    Fixture f(30);
    f.list.rowsPerColumn = 10;
    PlvList::SetColumnWidths(f.list, {200, 200, 200}, 14);
    // The third column starts at 4 + 428.
    const int left = 432;
    // A popup without a frame has a client area as large as the window, so SetWindowPos sets the
    // client width exactly.
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 800, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    f.list.hwnd = window;
    struct Case {
        const char* what;
        int clientWidth;
        int right; // of the third column's rows; 0: not shown
    } cases[] = {
        {"whole", left + 200, left + 200},
        {"whole with room to spare", left + 260, left + 200},
        {"cut by a pixel", left + 199, left + 199},
        {"cut to the least it is shown at", left + least, left + least},
        {"cut below that", left + least - 1, 0},
        {"past the edge", left - 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, c.clientWidth, 300, SWP_NOZORDER | SWP_NOACTIVATE));
        const RECT row = PlvList::RowRect(f.list, 21, M, H);
        if (c.right > 0) {
            EXPECT_EQ(Text(row), std::to_string(left) + ",24," + std::to_string(c.right) + ",44");
            EXPECT_EQ(PlvList::HitTest(f.list, c.right - 1, 30, M, H), 21);
        } else {
            EXPECT_EQ(Text(row), "0,0,0,0");
            // Aims at the last visible pixel where a sliver of the column remains, otherwise at
            // the column's start beyond the edge.
            EXPECT_EQ(PlvList::HitTest(f.list, std::max(left, c.clientWidth - 1), 30, M, H), -1);
        }
        EXPECT_EQ(PlvList::HitTest(f.list, c.clientWidth + 5, 30, M, H), -1) << "past the edge";
        EXPECT_EQ(Text(PlvList::RowRect(f.list, 1, M, H)), "4,24,204,44") << "the first column stays whole";
        const RECT whole = PlvList::ColumnRowRect(f.list, 21);
        EXPECT_EQ(whole.left, left);
        EXPECT_EQ(whole.right, left + 200);
    }
    DestroyWindow(window);
}

TEST(Scrolling, VisibleRowsAndTheLargestFirstRow)
{
    EXPECT_EQ(PlvList::VisibleRows(208, M, H), 10);
    EXPECT_EQ(PlvList::VisibleRows(0, M, H), 1);
    Fixture f(25);
    EXPECT_EQ(PlvList::MaxFirstRow(f.list, 208, M, H), 15);
    EXPECT_EQ(PlvList::MaxFirstRow(f.list, 1000, M, H), 0);
    f.list.verticalColumns = true;
    f.list.rowsPerColumn = 13;
    // With verticalColumns the limit follows the 13 rows of a column, not all 25: 13 - 10 = 3.
    EXPECT_EQ(PlvList::MaxFirstRow(f.list, 208, M, H), 3);

    Fixture v(4);
    v.list.rowTops = {0, 20, 40, 60, 80};
    // The room is 58 - 8 = 50: from row 2 on 80 - 40 = 40 fits, from row 1 on 60 does not. With no
    // room at all the last row is the limit.
    EXPECT_EQ(PlvList::MaxFirstRow(v.list, 58, M, H), 2) << "the first row from which the rest fits";
    EXPECT_EQ(PlvList::MaxFirstRow(v.list, 5, M, H), 3);

    EXPECT_EQ(PlvList::ScrollIntoViewRow(5, 2, 10), 2);
    // Row 15 becomes the last of ten visible rows: 15 - 10 + 1 = 6. Row 14 is already visible from
    // 5, so nothing moves.
    EXPECT_EQ(PlvList::ScrollIntoViewRow(5, 15, 10), 6);
    EXPECT_EQ(PlvList::ScrollIntoViewRow(5, 14, 10), 5);

    // The page is 25 - 15 = 10, so the furthest position Windows allows, maximum - page + 1, is 15
    // again.
    PlvList::ScrollBar bar = PlvList::VerticalBar(25, 15, 4);
    EXPECT_EQ(bar.maximum, 24);
    EXPECT_EQ(bar.page, 10);
    EXPECT_EQ(bar.position, 4);
    bar = PlvList::VerticalBar(1, 0, 0);
    EXPECT_EQ(bar.maximum, 0);
    EXPECT_EQ(bar.page, 1);
}

TEST(Scrolling, WheelNotchesKeepTheirRest)
{
    int accumulator = 0;
    // A notch is 120. The rest is kept with its sign: 250 leaves 10, and 10 - 130 = -120 is one
    // whole notch back.
    EXPECT_EQ(PlvList::TakeNotches(accumulator, 60), 0);
    EXPECT_EQ(PlvList::TakeNotches(accumulator, 60), 1);
    EXPECT_EQ(accumulator, 0);
    EXPECT_EQ(PlvList::TakeNotches(accumulator, 250), 2);
    EXPECT_EQ(accumulator, 10);
    EXPECT_EQ(PlvList::TakeNotches(accumulator, -130), -1);
    EXPECT_EQ(accumulator, 0);
    EXPECT_EQ(PlvList::TakeNotches(accumulator, -100), 0);
    EXPECT_EQ(PlvList::TakeNotches(accumulator, 100), 0);

    EXPECT_EQ(PlvList::WheelStep(0, 10), 0) << "no lines: the wheel never scrolls rows";
    EXPECT_EQ(PlvList::WheelStep(3, 10), 3);
    EXPECT_EQ(PlvList::WheelStep(100, 10), 50);
    // WHEEL_PAGESCROLL is the largest UINT, so it must be recognised before the cap that turns 100
    // lines into 50.
    EXPECT_EQ(PlvList::WheelStep(WHEEL_PAGESCROLL, 10), 10);
}

TEST(Scrolling, ScrollBarCodes)
{
    // Horizontal and vertical codes share their values (SB_LINELEFT is SB_LINEUP), so one table
    // serves both. From 5, a page of 10 back gives -5: the target is not clamped here. An unknown
    // code leaves the output as it was.
    struct Case {
        int code;
        bool known;
        int column, row;
    } cases[] = {
        {SB_LINELEFT, true, 4, 4},   {SB_LINERIGHT, true, 6, 6}, {SB_PAGELEFT, true, 2, -5},
        {SB_PAGERIGHT, true, 8, 15}, {SB_THUMBPOSITION, true, 7, 7}, {SB_THUMBTRACK, true, 7, 7},
        {SB_LEFT, true, 0, 0},       {SB_RIGHT, true, 9, 40},    {SB_ENDSCROLL, false, -1, -1},
    };
    for (const Case& c : cases) {
        int column = -1, row = -1;
        EXPECT_EQ(PlvList::HScrollTarget(c.code, 5, 3, 9, 7, column), c.known) << c.code;
        EXPECT_EQ(PlvList::VScrollTarget(c.code, 5, 10, 40, 7, row), c.known) << c.code;
        EXPECT_EQ(column, c.column) << c.code;
        EXPECT_EQ(row, c.row) << c.code;
    }
}

TEST(Scrolling, RowTopsAndBottomAlignment)
{
    // The small space takes half a row, 10 of 20.
    EXPECT_EQ(PlvList::RowTops({KindEntry, KindSmallSpace, KindLine}, 20), (std::vector<int32_t>{0, 20, 30, 50}));
    // 200 - 2 * 4 - 50 = 142. Rows taller than the room give 0, not a negative offset.
    EXPECT_EQ(PlvList::BottomOffset(200, M, 50), 142);
    EXPECT_EQ(PlvList::BottomOffset(40, M, 50), 0);
}

} // namespace
