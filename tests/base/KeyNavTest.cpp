/*
 * Checks keyboard movement as plain arithmetic on numbers, with no window involved: names to and
 * from zones and moves, the Tab walk round the zones, a step along a row of buttons and a move in
 * a grid filled column by column. The expectations are literal tables, so a new case is a new row.
 * The ring cases build their flags through two small helpers, while the grid cases run as a
 * parameterized suite.
 */
#include "base/KeyNav.h"

#include <gtest/gtest.h>

using PlvKeyNav::Move;
using PlvKeyNav::Pane;

namespace {

PlvKeyNav::Present AllAbsent()
{
    PlvKeyNav::Present present;
    present.fill(false);
    return present;
}

// Starts from all flags clear, so the listed zones are the only ones set; their order in the list
// does not matter. A flag's place is the zone's enum value.
PlvKeyNav::Present Only(std::initializer_list<Pane> panes)
{
    PlvKeyNav::Present present = AllAbsent();
    for (Pane pane : panes)
        present[static_cast<size_t>(pane)] = true;
    return present;
}

// The order of both tables is part of the check: a zone's or move's number is its index here, and
// a number past the end gives "?" instead of reading beyond the names.
TEST(KeyNavNames, NineZonesEightMovesAnyCase)
{
    const char* zones[] = {"search", "mode", "top", "left", "programs", "recent", "widgets", "tabs", "footer"};
    for (int i = 0; i < 9; i++)
        EXPECT_STREQ(PlvKeyNav::PaneName(i), zones[i]);
    EXPECT_STREQ(PlvKeyNav::PaneName(9), "?");
    EXPECT_STREQ(PlvKeyNav::PaneName(-1), "?");
    const char* moves[] = {"up", "down", "left", "right", "home", "end", "pageup", "pagedown"};
    for (int i = 0; i < 8; i++)
        EXPECT_STREQ(PlvKeyNav::MoveName(i), moves[i]);
    EXPECT_STREQ(PlvKeyNav::MoveName(8), "?");

    // Begins at a zone other than the expected one, so a lookup that returns true without storing
    // its result fails.
    Pane pane = Pane::Search;
    EXPECT_TRUE(PlvKeyNav::PaneByName(L"Programs", pane));
    EXPECT_EQ(pane, Pane::Programs);
    EXPECT_TRUE(PlvKeyNav::PaneByName(L"PROGRAMS", pane));
    EXPECT_EQ(pane, Pane::Programs);
    EXPECT_TRUE(PlvKeyNav::PaneByName(L"footer", pane));
    EXPECT_EQ(pane, Pane::Footer);
    // Near misses: empty, a letter short, a letter too many, a bare prefix and a trailing blank.
    // Only the whole name may match.
    for (const wchar_t* wrong : {L"", L"program", L"programss", L"foot", L"search "}) {
        EXPECT_FALSE(PlvKeyNav::PaneByName(wrong, pane)) << static_cast<const void*>(wrong);
    }
    Move move = Move::Up;
    EXPECT_TRUE(PlvKeyNav::MoveByName(L"PageDown", move));
    EXPECT_EQ(move, Move::PageDown);
    EXPECT_FALSE(PlvKeyNav::MoveByName(L"sideways", move));
    EXPECT_FALSE(PlvKeyNav::MoveByName(L"page", move));
}

struct RingCase {
    Pane from;
    bool backwards;
    PlvKeyNav::Present present;
    Pane expected;
};

// Example: from Tabs backwards with Mode and Top present, the walk skips Widgets, Recent, Programs
// and Left and stops at Top, before it gets to Mode. Search stops the walk in both directions, so
// it ends even when no flag is set.
TEST(KeyNavRing, TabWalksToTheNextPresentZoneAndSearchEndsTheWalk)
{
    PlvKeyNav::Present all;
    all.fill(true);
    const RingCase cases[] = {
        {Pane::Footer, false, AllAbsent(), Pane::Search},
        {Pane::Search, true, Only({Pane::Recent}), Pane::Recent},
        {Pane::Search, false, Only({Pane::Top, Pane::Recent}), Pane::Top},
        {Pane::Search, true, all, Pane::Footer},
        {Pane::Footer, false, all, Pane::Search},
        {Pane::Programs, false, AllAbsent(), Pane::Search},
        {Pane::Programs, true, AllAbsent(), Pane::Search},
        {Pane::Left, false, Only({Pane::Left}), Pane::Search}, // itself is not reached before search
        {Pane::Tabs, true, Only({Pane::Mode, Pane::Top}), Pane::Top},
        // Search counts as present even with its flag clear.
        {Pane::Mode, true, Only({Pane::Tabs}), Pane::Search},
    };
    for (const RingCase& c : cases) {
        EXPECT_EQ(PlvKeyNav::NextPane(c.from, c.backwards, c.present), c.expected)
            << PlvKeyNav::PaneName(static_cast<int>(c.from)) << (c.backwards ? " back" : " forward");
    }
    // A zone number outside the ring never reads past the flags.
    EXPECT_EQ(PlvKeyNav::NextPane(static_cast<Pane>(40), false, all), Pane::Mode);
}

// An empty or negative count gives -1, as there is no button to land on. For index 5 of 3 and step
// -1 the result is 2: 5 - 1 = 4 is then clamped, whereas clamping first would give 1.
TEST(KeyNavRow, StepsClampWithoutWrapping)
{
    EXPECT_EQ(PlvKeyNav::StepInRow(0, 3, -1), 0);
    EXPECT_EQ(PlvKeyNav::StepInRow(0, 3, 1), 1);
    EXPECT_EQ(PlvKeyNav::StepInRow(2, 3, 1), 2);
    EXPECT_EQ(PlvKeyNav::StepInRow(5, 3, -1), 2); // an index past the end lands on the last button
    EXPECT_EQ(PlvKeyNav::StepInRow(0, 0, 1), -1);
    EXPECT_EQ(PlvKeyNav::StepInRow(0, -4, -1), -1);
}

// An item's column is index / perColumn. Right adds perColumn and clamps to the last item, so 7 +
// 4 = 11 becomes 9, but from the last column it stays put.
struct GridCase {
    int index, count, perColumn, page;
    Move move;
    int expected;
};

class KeyNavGrid : public testing::TestWithParam<GridCase> {};

TEST_P(KeyNavGrid, MovesInColumnsAndClamps)
{
    const GridCase& c = GetParam();
    EXPECT_EQ(PlvKeyNav::MoveInGrid(c.index, c.count, c.perColumn, c.page, c.move), c.expected);
}

// 10 items, 4 per column: columns 0-3, 4-7, 8-9.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyNavGrid,
    testing::Values(GridCase{5, 10, 4, 4, Move::Right, 9}, GridCase{7, 10, 4, 4, Move::Right, 9},
                    GridCase{9, 10, 4, 4, Move::Right, 9}, GridCase{6, 10, 4, 4, Move::Right, 9},
                    GridCase{2, 10, 4, 4, Move::Right, 6}, GridCase{2, 10, 4, 4, Move::Left, 2},
                    GridCase{9, 10, 4, 4, Move::Left, 5}, GridCase{4, 10, 4, 4, Move::Left, 0},
                    GridCase{3, 10, 4, 4, Move::Down, 4}, // runs on into the next column
                    GridCase{4, 10, 4, 4, Move::Up, 3}, GridCase{0, 10, 4, 4, Move::Up, 0},
                    GridCase{9, 10, 4, 4, Move::Down, 9}, GridCase{5, 10, 4, 8, Move::PageDown, 9},
                    GridCase{5, 10, 4, 8, Move::PageUp, 0}, GridCase{5, 10, 4, 2, Move::PageDown, 7},
                    GridCase{5, 10, 4, 4, Move::Home, 0}, GridCase{5, 10, 4, 4, Move::End, 9},
                    // Empty lists give -1; an index outside the list starts from 0.
                    GridCase{0, 0, 4, 4, Move::Down, -1}, GridCase{3, -2, 4, 4, Move::Home, -1},
                    GridCase{15, 10, 4, 4, Move::Down, 1}, GridCase{-3, 10, 4, 4, Move::End, 9},
                    GridCase{15, 10, 4, 4, Move::Up, 0},
                    // Page and column sizes below 1 count as 1: one long column.
                    GridCase{5, 10, 0, 0, Move::PageDown, 6}, GridCase{5, 10, -3, 4, Move::Right, 6},
                    GridCase{5, 10, 0, 4, Move::Left, 4},
                    // A single column: right and left stay.
                    GridCase{3, 10, 20, 4, Move::Right, 3}, GridCase{3, 10, 20, 4, Move::Left, 3},
                    // An unknown move leaves the index; huge pages do not overflow.
                    GridCase{5, 10, 4, 4, static_cast<Move>(8), 5},
                    GridCase{5, 10, 4, 2147483647, Move::PageDown, 9},
                    GridCase{5, 10, 4, 2147483647, Move::PageUp, 0}));

} // namespace
