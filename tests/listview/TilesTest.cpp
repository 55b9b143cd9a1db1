/*
 * Checks how rows become tiles: their sizes, their kinds, the cells they are laid out in, and
 * which rows and empty slots a given height shows. The height tests rest on the layout, since a
 * set of shown rows fits only when UserRowsHeight says so. The largest test compares UserShown
 * with the answer Fitting works out from candidates, over many heights. The usual metrics are icon
 * 48, font height 16 and row height 18 at 96 DPI, which give tiles 60 by 76.
 */
#include "listview/Tiles.h"

#include "appearance/Sizes.h"
#include "listview/Metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

using Indices = std::vector<int32_t>;
using PlvLeftUser::Row;

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Rows from RowFile up are real entries and get a name and a path; the kinds below it, spaces and
// lines, carry neither.
Row R(int32_t kind)
{
    Row row;
    row.kind = kind;
    if (kind >= PlvLeftUser::RowFile) {
        row.name = L"n";
        row.path = L"p";
    }
    return row;
}

TEST(TileMetrics, TileSizesFollowTheLeftIconSize)
{
    struct Case {
        int icon, tile, tileHeight, line;
    } cases[] = {{48, 60, 76, 30}, {32, 44, 44, 22}, {96, 108, 124, 54}, {16, 28, 28, 14}};
    // A tile is the icon plus 12, and a line takes half a tile: 48 gives 60 and 30. The 16 for a
    // name is added to the height for icons 48 and 96 but not for 16 and 32, whose tiles stay
    // square.
    for (const Case& c : cases) {
        PlvList::TileMetrics m = PlvList::MakeTileMetrics(c.icon, 16, 18, 96);
        EXPECT_EQ(m.tile, c.tile) << c.icon;
        EXPECT_EQ(m.tileHeight, c.tileHeight) << c.icon;
        EXPECT_EQ(m.lineHeight, c.line) << c.icon;
    }
    EXPECT_EQ(PlvList::MakeTileMetrics(48, 16, 18, 144).tile, 90);
    // The Left functions take no icon size as an argument; they follow the one set here, so the
    // order of these calls matters.
    PlvAppearance::SetLeftIconSize(32);
    EXPECT_FALSE(PlvList::LeftNamesUnderTiles());
    EXPECT_EQ(PlvList::LeftTileHeight(96), PlvList::LeftTileWidth(96));
    PlvAppearance::SetLeftIconSize(48);
    EXPECT_TRUE(PlvList::LeftNamesUnderTiles());
    EXPECT_EQ(PlvList::LeftTileWidth(96), 60);
    EXPECT_EQ(PlvList::LeftTileHeight(96), 60 + PlvList::FontHeight(96));
}

TEST(LayoutTiles, TwoTilesALineWithLinesAndRowsAcross)
{
    PlvList::TileMetrics m = PlvList::MakeTileMetrics(48, 16, 18, 96);
    int total = -1;
    // 100 holds only one tile of 60, yet there are two columns, so the second cell runs to 120,
    // past the width. The line goes across and ends at 100. The total is 76 + 76 + 30 = 182.
    std::vector<RECT> cells = PlvList::LayoutTiles(m, {0, 0, 0, 1}, 100, &total);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(Text(cells[0]), "0,0,60,76");
    EXPECT_EQ(Text(cells[1]), "60,0,120,76") << "a cell is never narrower than the tile";
    EXPECT_EQ(Text(cells[2]), "0,76,60,152");
    EXPECT_EQ(Text(cells[3]), "0,152,100,182") << "the half line is closed first";
    EXPECT_EQ(total, 182);

    PlvList::LayoutTiles(m, {0, 2, 0, 0}, 200, &total);
    EXPECT_EQ(total, 152);

    cells = PlvList::LayoutTiles(m, {0, 3, 0}, 200, &total);
    EXPECT_EQ(Text(cells[0]), "0,0,100,76");
    EXPECT_EQ(Text(cells[1]), "0,76,200,94") << "a collection row takes a row height across";
    EXPECT_EQ(Text(cells[2]), "0,94,100,170");
    EXPECT_EQ(total, 170);
    EXPECT_TRUE(PlvList::LayoutTiles(m, {}, 200, &total).empty());
    EXPECT_EQ(total, 0);
}

// Cells placed at one width and moved to another are where a layout at the other width places them.
TEST(LayoutTiles, CellsMoveAcrossToAnotherWidth)
{
    PlvList::TileMetrics m = PlvList::MakeTileMetrics(48, 16, 18, 96);
    const Indices kinds = {PlvList::TileIcon, PlvList::TileIcon, PlvList::TileIcon, PlvList::TileLine,
                           PlvList::TileEmpty, PlvList::TileFullRow, PlvList::TileIcon, PlvList::TileEmpty};
    // These widths are all above the tile's 60. At 60 a tile in the first column and a full row
    // would both span 0 to 60, and their edges could not tell them apart.
    for (int from : {61, 100, 119, 120, 121, 200, 333}) {
        const std::vector<RECT> placed = PlvList::LayoutTiles(m, kinds, from);
        for (int to : {0, 30, 60, 61, 120, 121, 500}) {
            const std::vector<RECT> there = PlvList::LayoutTiles(m, kinds, to);
            for (size_t i = 0; i < kinds.size(); i++)
                EXPECT_EQ(Text(PlvList::TileAcross(placed[i], m.tile, from, to)), Text(there[i]))
                    << "cell " << i << " from " << from << " to " << to;
        }
    }
}

TEST(TileKinds, RowsBecomeTilesLinesSlotsAndFullRows)
{
    std::vector<Row> rows{R(0), R(1), R(2), R(3), R(4), R(5)};
    // Both kinds of space become an empty tile. So do 6, one past the rows, and -1: an index
    // without a row means an added empty slot.
    EXPECT_EQ(PlvList::TileKinds(rows, {0, 1, 2, 3, 4, 5, 6, -1}), (Indices{2, 2, 1, 0, 0, 3, 2, 2}));
}

TEST(UserRowsHeight, SmallSpacesTakeHalfARowInListViewOnly)
{
    PlvList::TileMetrics m = PlvList::MakeTileMetrics(48, 16, 18, 96);
    std::vector<Row> rows{R(3), R(1), R(4)};
    // Index 3 is past the rows, a slot of a full row height. In icon view the small space has a
    // whole cell, so the four cells fill two lines.
    EXPECT_EQ(PlvList::UserRowsHeight(rows, {0, 1, 2, 3}, 200, false, m), 18 + 9 + 18 + 18);
    EXPECT_EQ(PlvList::UserRowsHeight(rows, {0, 1, 2, 3}, 200, true, m), 2 * 76);
}

TEST(UserShown, ListViewDropsSpacesThenAddsSlots)
{
    PlvList::TileMetrics m = PlvList::MakeTileMetrics(48, 16, 18, 96);
    std::vector<Row> rows{R(0), R(0), R(3), R(0), R(3), R(1), R(3)};
    // All rows: 6 x 18 + 9 = 117. Leading spaces go first, then the small space from the bottom.
    EXPECT_EQ(ProgramsView::UserShown(rows, 80, 200, false, m), (Indices{2, 3, 4, 6}));
    // Dropping row 0 gives 117 - 18 = 99, which just fits, as the limit is inclusive. At 80 both
    // leading spaces go, leaving 81, and row 5 with its 9 must follow.
    EXPECT_EQ(ProgramsView::UserShown(rows, 99, 200, false, m), (Indices{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ProgramsView::UserShown(rows, 10, 200, false, m), (Indices{2, 4, 6})) << "real rows never drop";

    std::vector<Row> one{R(3)};
    // One row and four slots take 5 x 18 = 90; a fifth slot would need 108.
    EXPECT_EQ(ProgramsView::UserShown(one, 100, 200, false, m), (Indices{0, 1, 2, 3, 4}));
    EXPECT_EQ(ProgramsView::UserShown(one, -5, 200, false, m), (Indices{0}));
    EXPECT_EQ(ProgramsView::UserShown({}, 1000000, 200, false, m).size(), 400u) << "at most 400 slots";
}

TEST(UserShown, IconViewDropsOnlyLinesOfEmptySlots)
{
    PlvList::TileMetrics m = PlvList::MakeTileMetrics(48, 16, 18, 96);
    // Lines: [0 space, 1 space] [2 file, 3 space] [4 line] [5 space, 6 space] [7 file]
    std::vector<Row> rows{R(0), R(0), R(3), R(0), R(2), R(0), R(0), R(3)};
    // Full height: 76 + 76 + 30 + 76 + 76 = 334.
    EXPECT_EQ(ProgramsView::UserShown(rows, 334 + 75, 200, true, m), (Indices{0, 1, 2, 3, 4, 5, 6, 7, 8}))
        << "a slot beside the last tile still fits";
    // Without the first line the height is 334 - 76 = 258, which fits 300 but not 200. For 200 the
    // line of 5 and 6 goes too, leaving 182. Space 3 stays, because it shares its line with file
    // 2.
    EXPECT_EQ(ProgramsView::UserShown(rows, 300, 200, true, m), (Indices{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ProgramsView::UserShown(rows, 200, 200, true, m), (Indices{2, 3, 4, 7, 8}));
}

// Rows written as letters: _ a space, s a small space, - a line, c a collection, D a folder, any other a
// file.
std::vector<Row> Spelt(const char* text)
{
    std::vector<Row> rows;
    for (const char* at = text; *at; at++) {
        const char c = *at;
        rows.push_back(R(c == '_' ? PlvLeftUser::RowSpace
                         : c == 's' ? PlvLeftUser::RowSmallSpace
                         : c == '-' ? PlvLeftUser::RowLine
                         : c == 'c' ? PlvLeftUser::RowCollection
                         : c == 'D' ? PlvLeftUser::RowFolder
                                    : PlvLeftUser::RowFile));
    }
    return rows;
}

// The fitting itself, candidate by candidate, that the shown rows are worked out from without it: each
// space a candidate in list view, each line of empty tiles in icon view.
Indices Fitting(const std::vector<Row>& rows, int height, bool iconView, const PlvList::TileMetrics& m)
{
    auto heightOf = [&](const Indices& shown) { return PlvList::UserRowsHeight(rows, shown, 200, iconView, m); };
    if (!iconView)
        return PlvLeftUser::ShownRows(rows, height, heightOf);
    Indices all;
    for (size_t i = 0; i < rows.size(); i++)
        all.push_back(static_cast<int32_t>(i));
    const Indices kinds = PlvList::TileKinds(rows, all);
    const std::vector<RECT> cells = PlvList::LayoutTiles(m, kinds, 200);
    std::vector<Indices> candidates;
    for (size_t i = 0; i < all.size();) {
        if (kinds[i] == PlvList::TileLine) {
            i++;
            continue;
        }
        Indices line{all[i]};
        size_t j = i + 1;
        // Cells of one line share their top, so a change of top ends the line. A TileLine ends it
        // too and is itself no candidate.
        while (j < all.size() && kinds[j] != PlvList::TileLine && cells[j].top == cells[i].top)
            line.push_back(all[j++]);
        auto empty = [&](int32_t at) { return kinds[static_cast<size_t>(at)] == PlvList::TileEmpty; };
        if (std::all_of(line.begin(), line.end(), empty))
            candidates.push_back(line);
        i = j;
    }
    return PlvLeftUser::FitRows(rows, height, candidates, heightOf);
}

// What the panel shows at a height is the fitting's, in both views and at every height from none to past
// what the rows and their 400 slots need: spaces leading, inside and trailing, in runs of odd and even
// length, beside tiles, before lines and collections, and panels of nothing but spaces or no rows.
TEST(UserShown, EveryHeightShowsWhatTheFittingShows)
{
    const char* const sets[] = {
        "",        "F",           "__F_F-_FFF", "_s_F__F_sF", "F_-_F", "FF__FF___F", "c__c_F",
        "_F_",     "F__",         "____",       "s",          "F_F_F_F_F_F_F_F_F_F",  "-_-__-",
        "D_cs-F_", "__F__F__F__", "FsFsFs--",   "_cc_",
    };
    for (int icon : {48, 32}) {
        const PlvList::TileMetrics m = PlvList::MakeTileMetrics(icon, 16, 18, 96);
        for (const char* set : sets) {
            const std::vector<Row> rows = Spelt(set);
            for (bool iconView : {false, true}) {
                std::vector<int> heights;
                for (int height = -1; height <= 1000; height++)
                    heights.push_back(height);
                // Past them, where the slots come to their 400.
                heights.insert(heights.end(), {1500, 2500, 7200, 7300, 15300, 16000, 100000, INT_MAX});
                // 400 slots take 400 x 18 = 7200 in list view and 200 lines x 76 = 15200 in icon
                // view with icons of 48, so the last heights go past the limit in both.
                for (int height : heights) {
                    ASSERT_EQ(ProgramsView::UserShown(rows, height, 200, iconView, m),
                              Fitting(rows, height, iconView, m))
                        << "rows " << set << (iconView ? ", tiles of " : ", list, icons of ") << icon << ", height "
                        << height;
                }
            }
        }
    }
}

TEST(NameFirstWord, TheLabelUnderATile)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* word;
    } cases[] = {{L"Paint 3D", L"Paint"}, {L"  Word Pad", L"Word"}, {L"\tTabbed\tname", L"Tabbed"},
                 {L"   ", L""},         {L"", L""},              {L"One", L"One"}};
    // Spaces and tabs before the word are skipped and the next one ends it; a name of nothing but
    // spaces gives an empty label.
    for (const Case& c : cases) {
        ListItem item;
        item.name = c.name;
        EXPECT_EQ(PlvList::NameFirstWord(item), c.word);
    }
}

} // namespace
