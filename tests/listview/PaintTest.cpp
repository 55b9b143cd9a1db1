/*
 * Tests how list rows look, are laid out, scroll their names and are painted. The first tests call
 * the pure functions for row look, layout, arrow, scroll steps and shown root with tables of
 * inputs and no window. The ListPainting tests build a ListView over a real window, render it into
 * a memory canvas and compare single pixels with the window palette. The name scroll is one state
 * for the whole process, so it is stopped after each of those tests, and the shorten-names setting
 * is switched back by the test that changes it.
 */
#include "listview/Paint.h"

#include "appearance/Sizes.h"
#include "ListCanvas.h"
#include "listview/Metrics.h"
#include "listview/Scroll.h"
#include "programs/ListSettings.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Gives each colour the rows may use its own number, so that a look built from the wrong palette
// field fails the comparison. Fields not set here stay 0.
Palette DistinctColours()
{
    Palette p = {};
    p.Frame = 1;
    p.Accent = 2;
    p.Text = 3;
    p.DimText = 4;
    p.HotFill = 5;
    p.SoftFill = 7;
    p.BoxFill = 8;
    p.Mark = 12;
    p.NewHighlight = 13;
    return p;
}

TEST(RowLook, FillAndFramesByState)
{
    struct Case {
        bool hot, current, ticked, distinct, isNew;
        bool fill;
        COLORREF colour;
        bool bar, frame;
    };
    const Palette p = DistinctColours();
    // The cases fix an order of precedence for the fill: hovered first, then current, then ticked,
    // then new. The frame follows the tick alone, whatever the fill, and the accent bar needs both
    // hover and distinct highlights. So a row that is current and ticked with distinct highlights
    // on gets SoftFill and a frame, but no bar.
    const Case cases[] = {
        // Distinct highlights off: hovered and current look the same.
        {true, false, false, false, false, true, p.HotFill, false, false},
        {false, true, false, false, false, true, p.HotFill, false, false},
        {true, false, true, false, false, true, p.HotFill, false, true},
        // On: the hovered row gets the accent bar, the current row its own fill.
        {true, false, false, true, false, true, p.HotFill, true, false},
        {false, true, false, true, false, true, p.SoftFill, false, false},
        {true, true, false, true, false, true, p.HotFill, true, false},
        {false, true, true, true, false, true, p.SoftFill, false, true},
        // Ticked alone: filled and framed.
        {false, false, true, false, false, true, p.HotFill, false, true},
        {false, false, true, true, true, true, p.HotFill, false, true},
        // A new program: its own fill, unless hovered.
        {false, false, false, false, true, true, p.NewHighlight, false, false},
        {true, false, false, false, true, true, p.HotFill, false, false},
        {false, false, false, true, false, false, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hot " << c.hot << " current " << c.current << " ticked " << c.ticked
                                        << " distinct " << c.distinct << " new " << c.isNew);
        PlvList::RowLook look = PlvList::ChooseRowLook(p, c.hot, c.current, c.ticked, c.distinct, c.isNew);
        EXPECT_EQ(look.fill, c.fill);
        // Without a fill the colour has no meaning, so the 0 in the last case is not compared.
        if (c.fill) {
            EXPECT_EQ(look.fillColour, c.colour);
        }
        EXPECT_EQ(look.accentBar, c.bar);
        EXPECT_EQ(look.frame, c.frame);
    }
}

TEST(RowLayout, MarksIconAndTextFromTheLeft)
{
    struct Case {
        bool task, group, cascades;
        int icon, dpi;
        int clock, badge, iconX, iconY;
        const char* text;
    };
    const RECT row = {100, 20, 400, 44};
    // A mark at -1 is absent and takes no room. At 96 DPI the content starts 6 px in, the clock
    // takes 16 and the badge 18, and the text begins 6 px after the icon: 106 + 16 = 122, + 18 =
    // 140, + 24 + 6 = 170. On the right the text stops 6 px before the edge, or 16 px where an
    // arrow follows. At 144 DPI these grow by half: 109 + 24 = 133, + 27 = 160, + 24 + 9 = 193,
    // and 400 - 24 = 376. The icon size is passed in and is not scaled.
    const Case cases[] = {
        {false, false, false, 16, 96, -1, -1, 106, 24, "128,20,394,44"},
        {false, false, true, 16, 96, -1, -1, 106, 24, "128,20,384,44"},
        {true, false, false, 16, 96, 106, -1, 122, 24, "144,20,394,44"},
        {false, true, true, 16, 96, -1, 106, 124, 24, "146,20,384,44"},
        {true, true, false, 24, 96, 106, 122, 140, 20, "170,20,394,44"},
        {true, true, true, 24, 144, 109, 133, 160, 20, "193,20,376,44"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.task << c.group << c.cascades << " " << c.icon << "@" << c.dpi);
        PlvList::RowMarks marks = PlvList::LayOutRow(row, c.task, c.group, c.cascades, c.icon, c.dpi);
        EXPECT_EQ(marks.clockX, c.clock);
        EXPECT_EQ(marks.badgeX, c.badge);
        EXPECT_EQ(marks.iconX, c.iconX);
        EXPECT_EQ(marks.iconY, c.iconY);
        EXPECT_EQ(Text(marks.text), c.text);
    }
}

TEST(RowLayout, NameRectLeavesTheArrowRoomOfAFolder)
{
    // A folder gives up 16 px for its arrow (300 - 16 = 284), others the plain 6 px inset. A
    // folder that opens in Explorer has no cascade, so its name keeps the full width.
    const RECT row = {0, 0, 300, 24};
    ListItem program;
    program.name = L"Program";
    ListItem folder;
    folder.isFolder = true;
    ListItem explorerFolder = folder;
    explorerFolder.opensInExplorer = true;
    EXPECT_EQ(PlvList::NameRect(row, program, 16, 96).right, 294);
    EXPECT_EQ(PlvList::NameRect(row, folder, 16, 96).right, 284);
    EXPECT_EQ(PlvList::NameRect(row, explorerFolder, 16, 96).right, 294);
}

TEST(RowLayout, CascadeArrowPointsRight)
{
    // The points run top, tip, bottom. In a 24 px row the 7 px arrow starts at 10 + (24 - 7) / 2 =
    // 18, has its tip 3 px lower at 21 and ends on its seventh pixel row, 24.
    POINT p[3];
    PlvList::ArrowPoints(RECT{0, 10, 200, 34}, 96, p);
    EXPECT_EQ(p[0].x, 190);
    EXPECT_EQ(p[0].y, 18);
    EXPECT_EQ(p[1].x, 194);
    EXPECT_EQ(p[1].y, 21);
    EXPECT_EQ(p[2].x, 190);
    EXPECT_EQ(p[2].y, 24);
    PlvList::ArrowPoints(RECT{0, 0, 200, 36}, 144, p);
    EXPECT_EQ(p[0].x, 185); // 200 - 12 - 3
    EXPECT_EQ(p[1].x, 191);
    EXPECT_EQ(p[0].y, 12);  // 7 px scale to 11: (36 - 11) / 2
    EXPECT_EQ(p[1].y, 17);
    EXPECT_EQ(p[2].y, 22);
}

TEST(NameScroll, WaitsStepsRestsAndJumpsBack)
{
    // A rest of 10 characters of which 4 show: the end is reached at offset 6.
    auto shorten = [](int32_t offset) {
        PlvList::ShortName name;
        name.shortened = true;
        name.atEnd = offset + 4 >= 10;
        return name;
    };
    struct Case {
        int32_t offset, phase;
        int32_t nextOffset, nextPhase;
        UINT interval;
    };
    // Phase 0 is the first wait, 1 the rolling, 2 the rest at the end and 3 the rest back at the
    // start. Leaving a wait (0 or 3) changes the phase but not the offset; the first move comes
    // with the tick after it. The step from 5 to 6 reaches the end, so it already asks for the
    // long interval of phase 2.
    const Case cases[] = {
        {0, 0, 0, 1, 150},  {0, 1, 1, 1, 150},   {4, 1, 5, 1, 150}, {5, 1, 6, 2, 1000},
        {6, 2, 0, 3, 1000}, {0, 3, 0, 1, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " phase " << c.phase);
        PlvList::NameScrollStep step = PlvList::NextNameScrollStep(c.offset, c.phase, false, shorten);
        EXPECT_FALSE(step.stop);
        EXPECT_EQ(step.offset, c.nextOffset);
        EXPECT_EQ(step.phase, c.nextPhase);
        EXPECT_EQ(step.interval, c.interval);
    }
    // An entry with a note, or a name that fits, never rolls.
    EXPECT_TRUE(PlvList::NextNameScrollStep(0, 1, true, shorten).stop);
    // A default ShortName is not marked as shortened, which is what tells the step function that
    // the name fits.
    auto fits = [](int32_t) { return PlvList::ShortName{}; };
    EXPECT_TRUE(PlvList::NextNameScrollStep(0, 0, false, fits).stop);
}

TEST(ShownRoot, FolderViewThenPlaceThenNothing)
{
    // collectionIds and collectionTrees belong together by index, so "Games" must lead to the
    // second tree. The addresses are compared, because the caller has to get the tree's own node
    // and not a copy. A folder view wins even when the place names an existing collection.
    ProgramsTree tree;
    tree.root.children.resize(3);
    tree.collectionIds = {L"work", L"Games"};
    tree.collectionTrees.resize(2);
    tree.collectionTrees[1].children.resize(1);
    ListItem folderView;
    EXPECT_EQ(PlvList::ShownRoot(tree, L"", nullptr), &tree.root);
    EXPECT_EQ(PlvList::ShownRoot(tree, L"Games", nullptr), &tree.collectionTrees[1]);
    EXPECT_EQ(PlvList::ShownRoot(tree, L"work", &folderView), &folderView);
    // The comparison is exact, and a place that names no collection shows nothing.
    ListItem* none = PlvList::ShownRoot(tree, L"games", nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->isFolder);
    EXPECT_TRUE(none->children.empty());
    // Children left behind in the item returned for an unknown place must not show up in the next
    // such lookup.
    none->children.resize(2);
    EXPECT_TRUE(PlvList::ShownRoot(tree, L"missing", nullptr)->children.empty());
}

// Fixture with one list on one window. The list starts without rows; a test adds them with
// AddRows, sets the list's state, calls Render and then reads pixels with At. A pixel read before
// a new Render still shows the state painted last.
class ListPainting : public testing::Test {
protected:
    static constexpr int Width = 260;
    static constexpr int Height = 160;

    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        PlvAppearance::UnloadSizes();
        PlvList::SetListDpi(96);
        ASSERT_TRUE(canvas_.Open(L"PlvPaintTestList", Width, Height));
        window_ = canvas_.window;
        memory_ = canvas_.memory;
        // The window carries the pointer to list_, since Render is given no list, and list_ refers
        // back to the window and to root_. All three have to be linked before the first Render.
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&list_));
        list_.hwnd = window_;
        list_.root = &root_;
    }
    void TearDown() override
    {
        // The scroll state names this window and outlives the test, also when an assertion ended
        // the test early, so it is stopped while the window still exists.
        PlvList::StopNameScroll();
        canvas_.Close();
    }

    // Appends count entries and gives every column the same width. The number of columns is
    // rounded up: 6 rows at 3 per column make (6 + 2) / 3 = 2, and 7 would make 3. perColumn must
    // not be 0. The columns are worked out from count and not from the rows already there, so call
    // it once per test.
    void AddRows(int count, int perColumn, int columnWidth)
    {
        for (int i = 0; i < count; i++) {
            ListItem entry;
            entry.name = L"Entry " + std::to_wstring(i);
            root_.children.push_back(entry);
        }
        list_.rowsPerColumn = perColumn;
        const int columns = (count + perColumn - 1) / perColumn;
        PlvList::SetColumnWidths(list_, std::vector<int32_t>(static_cast<size_t>(columns), columnWidth));
    }

    void Render() { canvas_.Render(); }

    COLORREF At(int x, int y) { return canvas_.At(x, y); }

    // A point at the row's right end: inside the row, past its text and icon.
    POINT RowEnd(int row)
    {
        RECT r = PlvList::RowRect(list_, row);
        return POINT{r.right - 2, (r.top + r.bottom) / 2};
    }

    HWND window_ = nullptr;
    ListItem root_;
    ListView list_;
    HDC memory_ = nullptr;
    PlvTestSupport::ListCanvas canvas_;
};

TEST_F(ListPainting, TheHoveredRowTakesTheHotFill)
{
    AddRows(3, 3, 200);
    list_.hoverRow = 1;
    Render();
    const Palette palette = PlvTheme::WindowPalette();
    POINT hovered = RowEnd(1);
    POINT plain = RowEnd(0);
    EXPECT_EQ(At(hovered.x, hovered.y), palette.HotFill);
    EXPECT_NE(At(plain.x, plain.y), palette.HotFill);
    EXPECT_NE(At(RowEnd(2).x, RowEnd(2).y), palette.HotFill);
    // The fill ends with the row.
    RECT r = PlvList::RowRect(list_, 1);
    EXPECT_NE(At(r.right + 2, hovered.y), palette.HotFill);
}

TEST_F(ListPainting, DistinctHighlightsMarkHoverAndCurrentApart)
{
    ASSERT_TRUE(PlvSettings::SetDistinctHighlights(true));
    AddRows(3, 3, 200);
    list_.hoverRow = 0;
    // The open row is what the painter treats as the current one, here apart from the hovered row
    // so that both looks can be seen in one picture.
    list_.openRow = 2;
    Render();
    const Palette palette = PlvTheme::WindowPalette();
    RECT hovered = PlvList::RowRect(list_, 0);
    const int middle = (hovered.top + hovered.bottom) / 2;
    // The accent bar covers the pixel at left + 1 and has ended by left + 5, where the hover fill
    // shows.
    EXPECT_EQ(At(hovered.left + 1, middle), palette.Accent);
    EXPECT_EQ(At(hovered.left + 5, middle), palette.HotFill);
    EXPECT_EQ(At(RowEnd(2).x, RowEnd(2).y), palette.SoftFill);
}

TEST_F(ListPainting, ColumnLinesStandBetweenColumns)
{
    // Six rows at three per column give two columns and so a single gap, with the line in its
    // middle. The probe 3 px to the left is off the line.
    AddRows(6, 3, 100);
    Render();
    const Palette palette = PlvTheme::WindowPalette();
    const int gap = PlvList::ColumnGap(96);
    const int second = PlvList::ColumnLeft(list_, 1);
    EXPECT_EQ(At(second - gap / 2, Height / 2), palette.Accent);
    EXPECT_NE(At(second - gap / 2 - 3, Height / 2), palette.Accent);

    // The same pixel is read again after a second Render, so the setting alone accounts for the
    // difference.
    ASSERT_TRUE(PlvSettings::SetColumnLines(false));
    Render();
    EXPECT_NE(At(second - gap / 2, Height / 2), palette.Accent);
}

TEST_F(ListPainting, AnEmptyPopupIsFramedAndSaysSo)
{
    // No rows were added, and a level above 0 makes the list a popup, which gets a frame.
    list_.level = 1;
    Render();
    const Palette palette = PlvTheme::WindowPalette();
    EXPECT_EQ(At(0, 0), palette.Accent);
    EXPECT_EQ(At(Width - 1, Height - 1), palette.Accent);
    // Sampled near the bottom, clear of the frame and of the text in the first row.
    const COLORREF background = At(Width / 2, Height - 10);
    // "(empty)" is written beside the icon column in the first row.
    const int margin = PlvList::ViewMargin(list_);
    // The text starts after the margin, a 6 px inset, the icon and another 6 px, as in the row
    // layout without marks.
    const int textLeft = margin + 12 + PlvList::RowIconSize(96);
    // Counts the pixels that differ from the background. The exact number depends on the font, so
    // the test asks just for more than a few.
    int written = 0;
    for (int y = margin; y < margin + PlvList::RowHeight(96); y++)
        for (int x = textLeft; x < Width - margin; x++)
            written += At(x, y) != background ? 1 : 0;
    EXPECT_GT(written, 10);
    // The icon column has to stay blank. The count starts at x = 1, because the frame lies on x =
    // 0.
    int leftOfIt = 0;
    for (int y = margin; y < margin + PlvList::RowHeight(96); y++)
        for (int x = 1; x < textLeft; x++)
            leftOfIt += At(x, y) != background ? 1 : 0;
    EXPECT_EQ(leftOfIt, 0);
}

TEST_F(ListPainting, AnEmptyClientAreaPaintsNothing)
{
    AddRows(3, 3, 200);
    SetWindowPos(window_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT all = {0, 0, Width, Height};
    // The window is now 0 by 0, but the memory bitmap keeps its size. Filled with black
    // beforehand, it shows by a pixel that is still black that Render drew nothing.
    FillRect(memory_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    Render();
    EXPECT_EQ(At(5, 5), RGB(0, 0, 0));
}

TEST_F(ListPainting, ALongNameRollsOnTheTimerAndStopsWhenAsked)
{
    AddRows(3, 3, 140);
    root_.children[0].name = L"Alpha Bravo Charlie Delta Echo Foxtrot Golf Hotel";
    // With shortening off no name is cut, so the start is refused. A row of -1 means that nothing
    // scrolls.
    PlvAppearance::SetShortenNames(false);
    PlvList::StartNameScroll(list_, 0);
    EXPECT_EQ(PlvList::NameScroll().row, -1);

    PlvAppearance::SetShortenNames(true);
    PlvList::StartNameScroll(list_, 0);
    ASSERT_EQ(PlvList::NameScroll().row, 0);
    EXPECT_EQ(PlvList::NameScroll().window, window_);
    PlvList::OnNameScrollTimer(list_); // the first wait is over
    EXPECT_EQ(PlvList::NameScroll().phase, 1);
    EXPECT_EQ(PlvList::NameScroll().offset, 0);
    int steps = 0;
    // The bound of 200 makes a roll that never reaches its end fail the test instead of hanging
    // it.
    while (PlvList::NameScroll().phase == 1 && steps < 200) {
        PlvList::OnNameScrollTimer(list_);
        steps++;
    }
    EXPECT_EQ(PlvList::NameScroll().phase, 2);
    EXPECT_GT(PlvList::NameScroll().offset, 0);
    // Each tick in phase 1 moves by one character, including the one that reaches the end and
    // switches to phase 2, so the offset equals the number of ticks.
    EXPECT_EQ(PlvList::NameScroll().offset, steps);
    PlvList::OnNameScrollTimer(list_); // back to the start
    EXPECT_EQ(PlvList::NameScroll().phase, 3);
    EXPECT_EQ(PlvList::NameScroll().offset, 0);

    // Starting the same row again changes nothing; another list's stop leaves it alone.
    PlvList::OnNameScrollTimer(list_);
    PlvList::OnNameScrollTimer(list_);
    // The two ticks before this took phase 3 to phase 1 and then moved one character. A restart
    // would put the offset back to 0, so the 1 shows that the running scroll was kept.
    PlvList::StartNameScroll(list_, 0);
    EXPECT_EQ(PlvList::NameScroll().offset, 1);
    ListView other;
    PlvList::StopNameScrollIn(other);
    EXPECT_EQ(PlvList::NameScroll().row, 0);
    PlvList::StopNameScrollIn(list_);
    EXPECT_EQ(PlvList::NameScroll().row, -1);
    EXPECT_EQ(PlvList::NameScroll().window, nullptr);

    // A name that fits stops at its first step.
    PlvList::StartNameScroll(list_, 1);
    // The start does not measure the name: the short "Entry 1" is accepted, and the first tick
    // finds that it fits and stops.
    EXPECT_EQ(PlvList::NameScroll().row, 1);
    PlvList::OnNameScrollTimer(list_);
    EXPECT_EQ(PlvList::NameScroll().row, -1);

    // Tiles never roll.
    list_.cellRects.assign(3, RECT{0, 0, 60, 60});
    // Cell rectangles are what make the list show tiles. Shortening is still on and row 0 still
    // has its long name, so the refusal comes from them alone.
    PlvList::StartNameScroll(list_, 0);
    EXPECT_EQ(PlvList::NameScroll().row, -1);
    // Turned off again because the setting outlives this test and decides whether names scroll in
    // others.
    PlvAppearance::SetShortenNames(false);
}

// The ink of the first row, cut to its bounding box: '#' where the row is drawn in another colour
// than its background.
std::vector<std::string> RowInk(const PlvTestSupport::ListCanvas& canvas, const ListView& list)
{
    const RECT r = PlvList::RowRect(list, 0);
    // Taken at the row's right end, past the text, so the name must be short enough to leave that
    // pixel free.
    const COLORREF background = canvas.At(r.right - 2, (r.top + r.bottom) / 2);
    std::vector<std::string> ink;
    for (int y = r.top; y < r.bottom; y++) {
        std::string line;
        for (int x = r.left; x < r.right - 4; x++)
            line += canvas.At(x, y) == background ? '.' : '#';
        ink.push_back(line);
    }
    // Blank lines go from the bottom and the top; blank ones between inked lines stay, since they
    // are part of the shape.
    while (!ink.empty() && ink.back().find('#') == std::string::npos)
        ink.pop_back();
    while (!ink.empty() && ink.front().find('#') == std::string::npos)
        ink.erase(ink.begin());
    // npos is the largest size_t, so a blank line leaves the minimum alone, but its rfind result
    // would win the maximum and has to be skipped. The lines ".##.." and "...#." give first 1 and
    // last 3 and are cut to "##." and "..#".
    size_t first = std::string::npos, last = 0;
    for (const std::string& line : ink) {
        first = std::min(first, line.find('#'));
        if (line.find('#') != std::string::npos)
            last = std::max(last, line.rfind('#'));
    }
    for (std::string& line : ink)
        line = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
    return ink;
}

// A name with a right-to-left override is drawn in its own order ("evil.exe"), not reversed
// ("exe.live").
TEST_F(ListPainting, ANamesBidirectionalControlsReorderNothing)
{
    AddRows(1, 1, 200);
    // Renames the one row, paints it again and returns its ink. As the ink is cut to its bounding
    // box, two pictures compare equal even if one stands further to the right.
    auto inkOf = [&](const wchar_t* name) {
        root_.children[0].name = name;
        Render();
        return RowInk(canvas_, list_);
    };
    const std::vector<std::string> plain = inkOf(L"evil.exe"), reversed = inkOf(L"exe.live");
    // Both checks come first because the comparison below would mean nothing if no text were
    // drawn, or if the two orders gave the same picture.
    ASSERT_FALSE(plain.empty());
    ASSERT_NE(plain, reversed);
    const std::vector<std::string> drawn = inkOf(L"\u202Eevil.exe");
    EXPECT_EQ(drawn, plain);
    EXPECT_NE(drawn, reversed);
}

TEST_F(ListPainting, LinesAndEndOfGroupsDrawTheirBars)
{
    AddRows(4, 4, 220);
    root_.children[0].kind = KindLine;
    root_.children[1].kind = KindSpace;
    root_.children[2].kind = KindEndOfGroups;
    root_.children[3].kind = KindCollection;
    root_.children[3].name = L"Work";
    list_.hoverRow = 1; // a space row never shows a hover
    Render();
    const Palette palette = PlvTheme::WindowPalette();
    // The pixel row through the middle of a 3 px bar centred in the row: for a row from 0 to 24
    // the bar starts at 21 / 2 = 10 and its middle is 11.
    auto barRow = [&](int row) {
        RECT r = PlvList::RowRect(list_, row);
        return (r.top + r.bottom - 3) / 2 + 1;
    };
    const RECT line = PlvList::RowRect(list_, 0);
    EXPECT_EQ(At(line.left + 8, barRow(0)), palette.Accent);
    EXPECT_EQ(At(line.right - 8, barRow(0)), palette.Accent);
    EXPECT_NE(At(line.left + 3, barRow(0)), palette.Accent); // 6 px in from each end
    const RECT space = PlvList::RowRect(list_, 1);
    // Row 1 is the hovered one, yet it shows neither the hover fill nor, in the next check, a bar.
    EXPECT_NE(At(space.right - 2, (space.top + space.bottom) / 2), palette.HotFill);
    EXPECT_NE(At(space.left + 8, barRow(1)), palette.Accent);
    const RECT end = PlvList::RowRect(list_, 2);
    EXPECT_EQ(At(end.left + 8, barRow(2)), palette.Accent);
    EXPECT_EQ(At(end.right - 8, barRow(2)), palette.Accent);
    EXPECT_NE(At((end.left + end.right) / 2, barRow(2)), palette.Accent); // the text stands between the bars
}

} // namespace
