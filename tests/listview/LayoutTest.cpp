/*
 * Checks the arithmetic that turns name widths, DPI and work area sizes into columns, rows, scroll
 * ranges and pop-up rectangles. The layout tests take fixed metrics from one helper, so their
 * expected values can be worked out by hand. The pop-up tests go step by step: first the grid,
 * then the scrolling layout, then the place beside an anchor row, and last the fit that has to
 * satisfy size and place together. The tests at the end measure the real font and write
 * PlvAppearance settings, which outlive a test, so they finish by setting fixed values again.
 */
#include "listview/Layout.h"

#include "appearance/Sizes.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using Widths = std::vector<int32_t>;

// Round numbers at 96 DPI: rows of 20, icons of 16, names capped at 244, gaps of 14, bars of 17.
PlvList::RowMetrics Metrics()
{
    // The numbers depend on each other: 210 is 30 characters of 7, and the gap of 14 is two
    // characters, the same rule the ColumnGap check holds the measured metrics to. The expected
    // values in the layout and pop-up tests are worked out from this set, so changing one number
    // means recalculating them.
    PlvList::RowMetrics m;
    m.dpi = 96;
    m.textHeight = 16;
    m.iconSize = 16;
    m.rowHeight = 20;
    m.charWidth = 7;
    m.gap = 14;
    m.maxNameWidth = 210;
    m.nameCap = 244;
    m.hScrollHeight = 17;
    m.vScrollWidth = 17;
    return m;
}

// The layout functions take one folder flag per name, so n has to equal the number of names passed
// beside it.
std::vector<bool> NoFolders(size_t n)
{
    return std::vector<bool>(n, false);
}

// A column is arrow room, icon, name and 12 of padding. Arrow room is 6 without a folder and 16
// with one, so a name of 100 gives 134 or 144. A name of 5000 is cut to nameCap, 244, and not to
// the smaller maxNameWidth of 210, which gives 278.
TEST(ColumnWidths, ArrowRoomIconCappedNameAndPadding)
{
    PlvList::RowMetrics m = Metrics();
    EXPECT_EQ(PlvList::ColumnWidth(m, 100, false), 6 + 16 + 100 + 12);
    EXPECT_EQ(PlvList::ColumnWidth(m, 100, true), 16 + 16 + 100 + 12);
    EXPECT_EQ(PlvList::ColumnWidth(m, 5000, false), 6 + 16 + 244 + 12);
    // Columns of 2 rows: the folder only widens its own column; the last column is partial.
    EXPECT_EQ(PlvList::ColumnWidths(m, Widths{10, 50, 20, 30, 40}, {false, false, true, false, false}, 2),
              (Widths{6 + 16 + 50 + 12, 16 + 16 + 30 + 12, 6 + 16 + 40 + 12}));
    // With 0 read as one row per column the two names get a column each: 6 + 16 + 10 + 12 = 44 and
    // 6 + 16 + 20 + 12 = 54.
    EXPECT_EQ(PlvList::ColumnWidths(m, Widths{10, 20}, NoFolders(2), 0), (Widths{44, 54})) << "rows below 1 count as 1";
    EXPECT_TRUE(PlvList::ColumnWidths(m, Widths{}, {}, 5).empty());
}

TEST(LayoutHorizontal, ExactFitDoesNotScrollOnePixelLessDoes)
{
    PlvList::RowMetrics m = Metrics();
    Widths names(25, 100);
    // (208 - 8) / 20 = 10 rows: three columns of 134 and two gaps = 430, plus margins 8.
    PlvList::ColumnLayout fits = PlvList::LayoutHorizontal(m, names, NoFolders(25), 438, 208);
    EXPECT_FALSE(fits.scrolls);
    EXPECT_EQ(fits.rowsPerColumn, 10);
    // 25 names in columns of 10 leave the third with five rows, but it still takes its full 134.
    EXPECT_EQ(fits.columnCount, 3);
    EXPECT_EQ(fits.visibleColumns, 3);
    EXPECT_EQ(fits.maxFirstColumn, 0);
    EXPECT_FALSE(fits.vertical);

    // One pixel less makes the bar necessary, and the bar changes the rows as well: (208 - 17 - 8)
    // / 20 = 9. Inside the margins 429 is left, which holds two columns (134 + 14 + 134 = 282) but
    // not three (430). Column 1 is therefore the last that may come first, since columns 1 and 2
    // then fill the view.
    PlvList::ColumnLayout tight = PlvList::LayoutHorizontal(m, names, NoFolders(25), 437, 208);
    EXPECT_TRUE(tight.scrolls);
    EXPECT_EQ(tight.rowsPerColumn, 9) << "the bar's height comes off the rows";
    EXPECT_EQ(tight.columnCount, 3);
    EXPECT_EQ(tight.maxFirstColumn, 1);
    EXPECT_EQ(tight.visibleColumns, 2);
    EXPECT_EQ(tight.rowsThatFit, 0);
}

TEST(LayoutHorizontal, EdgeCases)
{
    PlvList::RowMetrics m = Metrics();
    PlvList::ColumnLayout empty = PlvList::LayoutHorizontal(m, {}, {}, 0, 0);
    EXPECT_EQ(empty.columnCount, 0);
    // At least one column counts as visible even when there is none to show, while columnCount
    // stays 0.
    EXPECT_EQ(empty.visibleColumns, 1);
    EXPECT_FALSE(empty.scrolls);

    // 5 - 8 is negative, so the row count comes from the lower limit of 1. The three columns of 44
    // with two gaps take 160 and fit easily in 1000.
    PlvList::ColumnLayout low = PlvList::LayoutHorizontal(m, Widths{10, 10, 10}, NoFolders(3), 1000, 5);
    EXPECT_EQ(low.rowsPerColumn, 1) << "a height below two margins and a row still gives one row";
    EXPECT_EQ(low.columnCount, 3);

    // No column fits even alone: the range ends at the last column.
    PlvList::ColumnLayout narrow = PlvList::LayoutHorizontal(m, Widths{100, 100, 100}, NoFolders(3), 50, 28);
    EXPECT_TRUE(narrow.scrolls);
    EXPECT_EQ(narrow.columnCount, 3);
    // A column needs 134 and only 50 - 8 = 42 is there. The range still runs to index 2, because
    // otherwise the last column could not be reached; visibleColumns stays at 1 although even that
    // column is cut off.
    EXPECT_EQ(narrow.maxFirstColumn, 2);
    EXPECT_EQ(narrow.visibleColumns, 1);
}

TEST(LayoutVertical, LockedWidthPutsEverythingInOneColumn)
{
    PlvList::RowMetrics m = Metrics();
    // The last argument locks the width. (408 - 8) / 20 = 20 rows fit, the 50 names stay in one
    // column, and the first row can go as far as 50 - 20 = 30.
    PlvList::ColumnLayout layout = PlvList::LayoutVertical(m, Widths(50, 100), NoFolders(50), 100, 408, true);
    EXPECT_TRUE(layout.vertical);
    EXPECT_EQ(layout.rowsThatFit, 20);
    EXPECT_EQ(layout.rowsPerColumn, 50);
    EXPECT_EQ(layout.columnCount, 1);
    EXPECT_TRUE(layout.scrolls);
    EXPECT_EQ(layout.maxFirstRow, 30);
    EXPECT_EQ(layout.columnWidths, Widths{100 - 8 - 17}) << "narrowed to the width beside the bar";
    // Five rows need no bar, and a width of 0 does not narrow the column: it keeps its natural 134
    // instead of dropping below zero.
    EXPECT_EQ(PlvList::LayoutVertical(m, Widths(5, 100), NoFolders(5), 0, 408, true).columnWidths, Widths{134});
}

TEST(LayoutVertical, UnlockedColumnsGrowUntilTheyFitBesideTheBar)
{
    PlvList::RowMetrics m = Metrics();
    Widths names(50, 100);
    // 440 - 8 = 432 holds three columns (430), and 50 names at 20 rows need exactly three, so
    // nothing scrolls and no room is set aside for a bar.
    PlvList::ColumnLayout wide = PlvList::LayoutVertical(m, names, NoFolders(50), 440, 408, false);
    EXPECT_EQ(wide.rowsPerColumn, 20);
    EXPECT_EQ(wide.columnCount, 3);
    EXPECT_FALSE(wide.scrolls);

    // 292 inside: 3 columns (430) do not fit; beside the bar 285 takes 2 columns (282) at 25 rows.
    PlvList::ColumnLayout two = PlvList::LayoutVertical(m, names, NoFolders(50), 300 + 10, 408, false);
    // 25 is the smallest row count that puts 50 names into two columns. Only 20 rows fit the
    // height, so the first row can go to 25 - 20 = 5, and the columns themselves do not scroll.
    EXPECT_EQ(two.rowsPerColumn, 25);
    EXPECT_EQ(two.columnCount, 2);
    EXPECT_TRUE(two.scrolls);
    EXPECT_EQ(two.maxFirstRow, 5);
    EXPECT_EQ(two.maxFirstColumn, 0);

    // 300 - 8 - 17 = 275 is less than the 282 two columns need, so the columns grow once more, to
    // one of 50 rows.
    PlvList::ColumnLayout one = PlvList::LayoutVertical(m, names, NoFolders(50), 300, 408, false);
    EXPECT_EQ(one.rowsPerColumn, 50) << "ends in a single column";
    EXPECT_EQ(one.columnCount, 1);
}

TEST(ListWidths, ColumnsSideBySideAndOneScrollingColumn)
{
    PlvList::RowMetrics m = Metrics();
    // An empty list asks for no width, not even its margins or the bar.
    EXPECT_EQ(PlvList::ColumnsWidth(m, {}, {}, 500), 0);
    EXPECT_EQ(PlvList::VerticalListWidth(m, {}, {}), 0);
    // The same 25 names and height as in the exact fit above, so this width, passed back to
    // LayoutHorizontal, is the smallest that does not scroll.
    EXPECT_EQ(PlvList::ColumnsWidth(m, Widths(25, 100), NoFolders(25), 208), 430 + 8);
    // The folder is the row with the short name. Its wider arrow room is still added to the
    // longest name, 100, because a column takes the maximum of both separately. The bar's 17 is
    // included although there are only two rows, as no height is passed that could rule it out.
    EXPECT_EQ(PlvList::VerticalListWidth(m, Widths{100, 30}, {false, true}), 16 + 16 + 100 + 12 + 8 + 17);
}

TEST(PopupGrid, RowsFitTheWorkAreaAndCountsBelowOneCountAsOne)
{
    PlvList::RowMetrics m = Metrics();
    // The pop-up margin is 3 on both sides: (406 - 6) / 20 = 20 rows, while 405 gives 19 and so a
    // sixth column for 100 entries. The rows never exceed the count, so 3 entries in 800 give 3
    // rows and not 39. A height of 0 still gives one row.
    struct Case {
        int count, height, rows, columns;
    } cases[] = {
        {0, 800, 1, 1},   {-5, 800, 1, 1},  {1, 800, 1, 1},      {3, 800, 3, 3 / 3},
        {100, 406, 20, 5}, {101, 406, 20, 6}, {100, 405, 19, 6}, {10, 0, 1, 10},
    };
    for (const Case& c : cases) {
        // Starting at -1, a value no case expects, shows up an output that was not written.
        int rows = -1, columns = -1;
        int result = PlvList::PopupGrid(m, c.count, c.height, rows, columns);
        EXPECT_EQ(rows, c.rows) << c.count << " in " << c.height;
        EXPECT_EQ(columns, c.columns) << c.count << " in " << c.height;
        EXPECT_EQ(result, columns);
    }
    int rows = 0, columns = 0;
    PlvList::PopupGrid(m, INT_MAX, 1000, rows, columns);
    EXPECT_EQ(rows, 49);
    // Rounding the column count up means adding rows - 1, here 48, and that sum no longer fits in
    // an int when the count is INT_MAX; the expected value is therefore built in 64 bits.
    EXPECT_EQ(columns, static_cast<int>((static_cast<int64_t>(INT_MAX) + 48) / 49)) << "no overflow";
}

TEST(LayoutPopup, APopupWiderThanItsWorkAreaShowsWholeColumnsAndScrollsSideways)
{
    PlvList::RowMetrics m = Metrics(); // pop-up margin 3, so a column of 150 takes 164 with its gap
    // n columns are 3 + 3 + n * 164 - 14 wide, so three take 484 and fit exactly. At 483 the bar
    // comes off the rows, (780 - 17 - 6) / 20 = 37, and only two columns show: 320 wide and 37 *
    // 20 + 6 + 17 = 763 high. For 1000 entries 28 columns are needed and 7 show, so the first can
    // go to 21.
    struct Case {
        const char* what;
        int count, columnWidth, workWidth, workHeight;
        int rows, columns, visible, maxFirst;
        bool scrolls;
        int width, height;
    } cases[] = {
        {"150 entries fit as before", 150, 150, 1280, 780, 38, 4, 4, 0, false, 648, 766},
        {"one entry", 1, 150, 1280, 780, 1, 1, 1, 0, false, 156, 26},
        {"an exact fit does not scroll", 100, 150, 484, 780, 38, 3, 3, 0, false, 484, 766},
        {"one pixel less scrolls", 100, 150, 483, 780, 37, 3, 2, 1, true, 320, 763},
        {"1000 entries: the bar's height comes from the rows", 1000, 150, 1280, 780, 37, 28, 7, 21, true, 1140, 763},
        {"a column wider than the work area", 100, 500, 300, 780, 37, 3, 1, 2, true, 300, 763},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlvList::PopupLayout layout = PlvList::LayoutPopup(m, c.count, c.columnWidth, c.workWidth, c.workHeight);
        EXPECT_EQ(layout.rowsPerColumn, c.rows);
        EXPECT_EQ(layout.columnCount, c.columns);
        EXPECT_EQ(layout.visibleColumns, c.visible);
        EXPECT_EQ(layout.maxFirstColumn, c.maxFirst);
        EXPECT_EQ(layout.scrolls, c.scrolls);
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.height, c.height);
        EXPECT_LE(layout.width, c.workWidth);
        EXPECT_LE(layout.height, c.workHeight);
        // Whatever the scrolling does, the grid must have a place for each entry, or the last ones
        // could never be shown.
        EXPECT_GE(static_cast<int64_t>(layout.rowsPerColumn) * layout.columnCount, c.count);
        // A pop-up that fits is exactly its grid's width, as before.
        int rows = 0, columns = 0;
        PlvList::PopupGrid(m, c.count, c.workHeight, rows, columns);
        if (!c.scrolls) {
            EXPECT_EQ(layout.rowsPerColumn, rows);
            EXPECT_EQ(layout.width, 2 * 3 + columns * (c.columnWidth + 14) - 14);
        }
    }
    // Only one column of 1000 fits in 1280, so the pop-up is that column plus two margins and the
    // range runs to the last column.
    PlvList::PopupLayout huge = PlvList::LayoutPopup(m, INT_MAX, 1000, 1280, 780);
    EXPECT_EQ(huge.width, 1000 + 6);
    EXPECT_EQ(huge.maxFirstColumn, huge.columnCount - 1) << "no overflow";
}

TEST(PlacePopup, OpensBesideTheRowInsideTheWorkArea)
{
    const RECT work{0, 0, 1000, 800};
    // The pop-up goes to the side asked for, then to the other one if only that has room, and
    // otherwise slides over the row to stay inside: 1000 - 200 = 800. Its top starts at the row's
    // top and moves up when the bottom would pass 800, but stops at 0, so one 900 high hangs out
    // below. A width of 1200 likewise starts at 0 and runs over the right edge.
    struct Case {
        RECT anchor;
        int width, height;
        bool opensLeft;
        RECT expected;
        bool leftwards;
    } cases[] = {
        {{100, 50, 300, 70}, 200, 100, false, {300, 50, 500, 150}, false},
        {{700, 50, 900, 70}, 200, 100, false, {500, 50, 700, 150}, true},   // near the right edge
        {{800, 50, 900, 70}, 100, 100, false, {900, 50, 1000, 150}, false}, // exactly fits
        {{100, 50, 900, 70}, 200, 100, false, {800, 50, 1000, 150}, false}, // no room either side
        {{300, 50, 500, 70}, 200, 100, true, {100, 50, 300, 150}, true},
        {{100, 50, 300, 70}, 200, 100, true, {300, 50, 500, 150}, false},   // no room on the left
        {{100, 750, 300, 770}, 200, 100, false, {300, 700, 500, 800}, false},
        {{100, 750, 300, 770}, 200, 900, false, {300, 0, 500, 900}, false}, // never above the top
        {{100, 50, 300, 70}, 1200, 100, false, {0, 50, 1200, 150}, false},
    };
    for (const Case& c : cases) {
        // Preset to the opposite of the expected answer, so a call that leaves the flag alone
        // fails.
        bool leftwards = !c.leftwards;
        RECT placed = PlvList::PlacePopup(c.anchor, c.width, c.height, work, c.opensLeft, &leftwards);
        EXPECT_TRUE(EqualRect(&placed, &c.expected))
            << placed.left << "," << placed.top << "," << placed.right << "," << placed.bottom << " for anchor "
            << c.anchor.left << "," << c.anchor.top;
        EXPECT_EQ(leftwards, c.leftwards) << c.anchor.left << "," << c.anchor.top;
    }
    // The anchor's right edge plus this width is about twice INT_MAX, so the sum has to be made in
    // a wider type. The flag's pointer is left out here.
    RECT distant = PlvList::PlacePopup(RECT{INT_MAX - 10, 0, INT_MAX, 10}, INT_MAX, 10, work, false);
    EXPECT_EQ(distant.left, 0) << "huge sizes do not overflow";
}

// On a 1024x600 work area: 300 entries in columns of 150 are 1796 px wide at full height and fit
// beside no row; a pop-up then takes the wider side, narrows to it and scrolls sideways.
TEST(FitPopup, APopupNeverCoversTheRowThatOpenedIt)
{
    PlvList::RowMetrics m = Metrics();
    const RECT work{0, 0, 1024, 600};
    // In the first case 600 is free on the left and 174 on the right. Three columns take 484,
    // giving 600 - 484 = 116. With the bar (600 - 17 - 6) / 20 = 28 rows fit, 583 high, so the top
    // moves from 100 up to 17. In the narrowed case 1024 - 900 = 124 minus two margins leaves a
    // column of 118.
    struct Case {
        const char* what;
        RECT anchor;
        int count;
        bool opensLeft;
        RECT expected;
        int columnWidth;
        bool leftwards, scrolls, covers;
    } cases[] = {
        {"300 beside a row on the right: the left side, three columns", {600, 100, 850, 120}, 300, false,
         {116, 17, 600, 600}, 150, true, true, false},
        {"more room on the right wins over the side asked for", {100, 100, 300, 120}, 300, true,
         {300, 17, 948, 600}, 150, false, true, false},
        {"a pop-up that fits opens to the right as before", {100, 100, 300, 120}, 20, false,
         {300, 100, 456, 506}, 150, false, false, false},
        {"and flips to the left at the edge", {700, 100, 900, 120}, 20, false, {544, 100, 700, 506}, 150, true,
         false, false},
        {"room for less than a column narrows the column", {0, 100, 900, 120}, 20, false, {900, 100, 1024, 506},
         118, false, false, false},
        {"no room for an icon on either side: placed over the row", {10, 100, 1014, 120}, 20, false,
         {868, 100, 1024, 506}, 150, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlvList::PopupFit fit = PlvList::FitPopup(m, c.count, 150, c.anchor, work, c.opensLeft);
        EXPECT_TRUE(EqualRect(&fit.rect, &c.expected))
            << fit.rect.left << "," << fit.rect.top << "," << fit.rect.right << "," << fit.rect.bottom;
        EXPECT_EQ(fit.columnWidth, c.columnWidth);
        EXPECT_EQ(fit.leftwards, c.leftwards);
        EXPECT_EQ(fit.layout.scrolls, c.scrolls);
        EXPECT_EQ(fit.rect.right - fit.rect.left, fit.layout.width);
        RECT common = {};
        // IntersectRect does not count a shared edge as overlap, so a pop-up ending at 600 does
        // not cover a row that begins at 600.
        EXPECT_EQ(IntersectRect(&common, &fit.rect, &c.anchor) != FALSE, c.covers);
        RECT inside = {};
        // A rectangle equal to its own intersection with the work area lies wholly inside it.
        EXPECT_TRUE(IntersectRect(&inside, &fit.rect, &work) && EqualRect(&inside, &fit.rect));
    }
}

TEST(MetricsFor, RowHeightsFollowSpacingIconSizeAndTheMeasuredFont)
{
    for (int dpi : {96, 144}) {
        // The font is measured on the machine running the test, so the expected heights are built
        // from this value rather than written as constants.
        int text = PlvList::FontHeight(dpi);
        ASSERT_GT(text, 0);
        for (int spacing : {0, 1, 2, 3}) {
            for (int icon : {16, 20, 24}) {
                PlvAppearance::SetRowSpacing(spacing);
                PlvAppearance::SetIconSize(icon);
                // An icon of 16 keeps 16 pixels at both DPIs, while the others scale: at 144 DPI
                // 20 becomes 30 and 24 becomes 36.
                int iconPx = icon == 16 ? 16 : MulDiv(icon, dpi, 96);
                int expected = MulDiv(PlvAppearance::SpacingPixels(spacing) + 8, dpi, 96) + std::max(text, iconPx);
                EXPECT_EQ(PlvList::RowIconSize(dpi), iconPx) << dpi << " " << icon;
                EXPECT_EQ(PlvList::RowHeight(dpi), expected) << dpi << " spacing " << spacing << " icon " << icon;
                EXPECT_EQ(PlvList::MetricsFor(dpi).rowHeight, expected);
            }
        }
    }
    // The loops leave the last combination in the shared settings; tests that run later read them
    // too.
    PlvAppearance::SetRowSpacing(3);
    PlvAppearance::SetIconSize(16);
    // Spacing plus 8 plus the larger of text and icon: -6 + 8 + 16 = 18 and 8 + 8 + 16 = 32. These
    // sizes are passed in, so the settings above play no part.
    EXPECT_EQ(PlvList::RowHeightFor(-6, 16, 16, 96), 18);
    EXPECT_EQ(PlvList::RowHeightFor(8, 16, 16, 96), 32);
    EXPECT_EQ(PlvList::RowHeightFor(8, 16, 16, 0), 32) << "DPI 0 counts as 96";
}

TEST(MetricsFor, NameWidthsFollowTheShortenSetting)
{
    int unit = PlvList::AverageCharWidth(96);
    ASSERT_GE(unit, 1);
    EXPECT_EQ(PlvList::CharUnit(96), unit);
    EXPECT_EQ(PlvList::ColumnGap(96), 2 * unit);
    PlvAppearance::SetShortenNames(true);
    PlvAppearance::SetMaxNameChars(20);
    EXPECT_EQ(PlvList::MaxNameWidth(96), 20 * unit);
    PlvAppearance::SetShortenNames(false);
    // With shortening off there is still a limit, 1000 characters, so one endless name cannot make
    // a column of unbounded width.
    EXPECT_EQ(PlvList::MaxNameWidth(96), 1000 * unit);
    PlvAppearance::SetShortenNames(true);
    PlvAppearance::SetMaxNameChars(30);
    // The zone is the last 16 pixels of the row, 84 to 99. The right edge, 100, is already
    // outside, as usual for a RECT.
    EXPECT_TRUE(PlvList::InArrowZone(RECT{0, 0, 100, 20}, 84, 96));
    EXPECT_FALSE(PlvList::InArrowZone(RECT{0, 0, 100, 20}, 83, 96));
    EXPECT_FALSE(PlvList::InArrowZone(RECT{0, 0, 100, 20}, 100, 96));
    EXPECT_EQ(PlvList::ClampedDiff(5, 9), 0);
    EXPECT_EQ(PlvList::ClampedDiff(9, 5), 4);
}

TEST(MeasureNames, CapsNamesAndAddsTheGroupBadge)
{
    PlvAppearance::SetShortenNames(true);
    PlvAppearance::SetMaxNameChars(10);
    std::vector<ListItem> entries(3);
    entries[0].name = L"a";
    entries[1].name = std::wstring(200, L'W');
    entries[1].isFolder = true;
    entries[2].name = L"a";
    entries[2].groupId = L"4";
    // Both outputs start with stale content of the wrong length, so the checks show that they are
    // replaced and not appended to.
    std::vector<int32_t> widths{99};
    std::vector<bool> folders{true, true};
    PlvList::MeasureNames(entries, 96, widths, folders);
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_EQ(folders, (std::vector<bool>{false, true, false}));
    EXPECT_GT(widths[0], 0);
    EXPECT_EQ(widths[1], PlvList::MaxNameWidth(96));
    // The same name as in the first entry, so the difference is the group badge alone: 18 pixels
    // at 96 DPI.
    EXPECT_EQ(widths[2], widths[0] + 18);
    PlvAppearance::SetMaxNameChars(30);
}

} // namespace
