#include "listview/Tiles.h"

#include "appearance/Sizes.h"
#include "listview/Metrics.h"

#include <gtest/gtest.h>

namespace {

using Indices = std::vector<int32_t>;
using PlvLeftUser::Row;

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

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
    for (const Case& c : cases) {
        PlvList::TileMetrics m = PlvList::MakeTileMetrics(c.icon, 16, 18, 96);
        EXPECT_EQ(m.tile, c.tile) << c.icon;
        EXPECT_EQ(m.tileHeight, c.tileHeight) << c.icon;
        EXPECT_EQ(m.lineHeight, c.line) << c.icon;
    }
    EXPECT_EQ(PlvList::MakeTileMetrics(48, 16, 18, 144).tile, 90);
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

TEST(TileKinds, RowsBecomeTilesLinesSlotsAndFullRows)
{
    std::vector<Row> rows{R(0), R(1), R(2), R(3), R(4), R(5)};
    EXPECT_EQ(PlvList::TileKinds(rows, {0, 1, 2, 3, 4, 5, 6, -1}), (Indices{2, 2, 1, 0, 0, 3, 2, 2}));
}

TEST(UserRowsHeight, SmallSpacesTakeHalfARowInListViewOnly)
{
    PlvList::TileMetrics m = PlvList::MakeTileMetrics(48, 16, 18, 96);
    std::vector<Row> rows{R(3), R(1), R(4)};
    EXPECT_EQ(PlvList::UserRowsHeight(rows, {0, 1, 2, 3}, 200, false, m), 18 + 9 + 18 + 18);
    EXPECT_EQ(PlvList::UserRowsHeight(rows, {0, 1, 2, 3}, 200, true, m), 2 * 76);
}

TEST(UserShown, ListViewDropsSpacesThenAddsSlots)
{
    PlvList::TileMetrics m = PlvList::MakeTileMetrics(48, 16, 18, 96);
    std::vector<Row> rows{R(0), R(0), R(3), R(0), R(3), R(1), R(3)};
    // All rows: 6 x 18 + 9 = 117. Leading spaces go first, then the small space from the bottom.
    EXPECT_EQ(ProgramsView::UserShown(rows, 80, 200, false, m), (Indices{2, 3, 4, 6}));
    EXPECT_EQ(ProgramsView::UserShown(rows, 99, 200, false, m), (Indices{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ProgramsView::UserShown(rows, 10, 200, false, m), (Indices{2, 4, 6})) << "real rows never drop";

    std::vector<Row> one{R(3)};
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
    EXPECT_EQ(ProgramsView::UserShown(rows, 300, 200, true, m), (Indices{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(ProgramsView::UserShown(rows, 200, 200, true, m), (Indices{2, 3, 4, 7, 8}));
}

TEST(NameFirstWord, TheLabelUnderATile)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* word;
    } cases[] = {{L"Paint 3D", L"Paint"}, {L"  Word Pad", L"Word"}, {L"\tTabbed\tname", L"Tabbed"},
                 {L"   ", L""},         {L"", L""},              {L"One", L"One"}};
    for (const Case& c : cases) {
        ListItem item;
        item.name = c.name;
        EXPECT_EQ(PlvList::NameFirstWord(item), c.word);
    }
}

} // namespace
