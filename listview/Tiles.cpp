/*
 * Computes the left panel's icon view: tile sizes, the rectangle of each row in two columns, and
 * the rows that fit a height. Rows are turned into kinds, and LayoutTiles places the kinds.
 * TileFitPlan makes the same walk for heights alone, so a change to one must be made in the other,
 * or the rows chosen to fit would take another height than planned. The overloads that take a DPI
 * read the settings and pass on to those with explicit metrics.
 */
#include "listview/Tiles.h"

#include "appearance/Sizes.h"
#include "listview/Metrics.h"
#include "programs/ListSettings.h"

#include <algorithm>

namespace PlvList {

TileMetrics MakeTileMetrics(int leftIconSize, int textHeight, int rowHeight, int dpi)
{
    TileMetrics m;
    m.tile = Scale(leftIconSize + 12, dpi);
    // textHeight is added unscaled, as TileMetricsFor passes a font height already taken at the
    // DPI. Where Scale changes nothing, icons of 48 with text of 16 give a tile of 60, a
    // tileHeight of 76 and a lineHeight of 30; icons of 32 give 44, 44 and 22.
    m.tileHeight = m.tile + (leftIconSize >= 48 ? textHeight : 0);
    m.lineHeight = std::max(Scale(8, dpi), m.tile / 2);
    m.rowHeight = rowHeight;
    return m;
}

TileMetrics TileMetricsFor(int dpi)
{
    return MakeTileMetrics(PlvAppearance::LeftIconSize(), FontHeight(dpi), RowHeight(dpi), dpi);
}

int LeftTileWidth(int dpi)
{
    // Must stay the same formula as the tile width in MakeTileMetrics.
    return Scale(PlvAppearance::LeftIconSize() + 12, dpi);
}

int LeftTileHeight(int dpi)
{
    return LeftTileWidth(dpi) + (LeftNamesUnderTiles() ? FontHeight(dpi) : 0);
}

bool LeftNamesUnderTiles()
{
    // The same limit of 48 decides in MakeTileMetrics whether the name adds to the height.
    return PlvAppearance::LeftIconSize() >= 48;
}

namespace {

int32_t TileKind(const PlvLeftUser::Row& row)
{
    switch (row.kind) {
    case PlvLeftUser::RowLine:
        return TileLine;
    case PlvLeftUser::RowCollection:
        return TileFullRow;
    case PlvLeftUser::RowFile:
    case PlvLeftUser::RowFolder:
        return TileIcon;
    default:
        // A row of another kind still takes up a tile's place, so its neighbours keep their
        // columns.
        return TileEmpty;
    }
}

} // namespace

std::vector<int32_t> TileKinds(const std::vector<PlvLeftUser::Row>& rows, const std::vector<int32_t>& shown)
{
    std::vector<int32_t> kinds;
    kinds.reserve(shown.size());
    for (int32_t index : shown) {
        // An index outside rows becomes an empty tile instead of being dropped, so kinds stays
        // parallel to shown.
        const bool inside = index >= 0 && static_cast<size_t>(index) < rows.size();
        kinds.push_back(inside ? TileKind(rows[static_cast<size_t>(index)]) : TileEmpty);
    }
    return kinds;
}

PlvLeftUser::FitPlan TileFitPlan(const std::vector<PlvLeftUser::Row>& rows, const TileMetrics& m)
{
    // The tiles laid out as LayoutTiles lays them, whose heights no width changes. A line of tiles that
    // are all spaces is a candidate: it starts a line and ends one, so hiding it takes a tile's height
    // away and moves no other tile to another line.
    PlvLeftUser::FitPlan plan;
    // y is the height of the finished lines and column the next free place, 0 or 1; a line half
    // filled is not in y yet.
    int64_t y = 0;
    int column = 0;
    int32_t first = -1;
    int32_t lineBegin = -1; // the line of tiles being laid, while all of it is spaces
    auto closeLine = [&](int32_t end) {
        // The end is exclusive. For icon, icon, space, space, icon, the last icon closes the
        // candidate from 2 to 4, worth one tileHeight.
        if (lineBegin >= 0)
            plan.AddCandidate(lineBegin, end, m.tileHeight);
        lineBegin = -1;
    };
    for (size_t i = 0; i < rows.size(); i++) {
        const int32_t index = static_cast<int32_t>(i);
        const int32_t kind = TileKind(rows[i]);
        const bool space = PlvLeftUser::IsSpace(rows[i]);
        if (!space && first < 0)
            first = index;
        if (kind == TileLine || kind == TileFullRow) {
            closeLine(index);
            // A half-filled line of tiles counts with its full height before the separator or
            // full-width row starts.
            y = (column == 0 ? y : y + m.tileHeight) + (kind == TileLine ? m.lineHeight : m.rowHeight);
            column = 0;
            continue;
        }
        if (column == 0) {
            closeLine(index);
            lineBegin = space ? index : -1;
            column = 1;
        } else {
            // One tile that is not a space rules the whole line out as a candidate.
            if (!space)
                lineBegin = -1;
            column = 0;
            y += m.tileHeight;
        }
    }
    const int32_t count = static_cast<int32_t>(rows.size());
    closeLine(count);
    if (column == 1)
        y += m.tileHeight;
    // Tiles left alone in the last line have been added to y above. When every row is a space,
    // first falls back to count.
    plan.Finish(count, y, first < 0 ? count : first, m.tileHeight, 2, column == 1);
    return plan;
}

std::vector<RECT> LayoutTiles(const TileMetrics& m, const std::vector<int32_t>& kinds, int width, int* totalHeight)
{
    // A cell is never narrower than a tile: at width 100 and tile 60 the second cell runs from 60
    // to 120, past the edge, rather than overlapping the first.
    int cell = std::max(m.tile, width / 2);
    int full = std::max(width, m.tile);
    std::vector<RECT> cells;
    cells.reserve(kinds.size());
    int y = 0, column = 0;
    for (int32_t kind : kinds) {
        if (kind == TileLine || kind == TileFullRow) {
            // A half-filled line of tiles is closed first.
            int top = column == 0 ? y : y + m.tileHeight;
            int height = kind == TileLine ? m.lineHeight : m.rowHeight;
            cells.push_back(RECT{0, top, full, top + height});
            y = top + height;
            column = 0;
            continue;
        }
        cells.push_back(RECT{column * cell, y, (column + 1) * cell, y + m.tileHeight});
        if (column == 1) {
            column = 0;
            y += m.tileHeight;
        } else {
            column = 1;
        }
    }
    if (column == 1)
        y += m.tileHeight;
    // Three icons and a separator with tileHeight 76 and lineHeight 30 give 182: two lines of
    // tiles, 152, and the line.
    if (totalHeight)
        *totalHeight = y;
    return cells;
}

std::vector<RECT> LayoutTiles(const std::vector<int32_t>& kinds, int width, int dpi, int* totalHeight)
{
    return LayoutTiles(TileMetricsFor(dpi), kinds, width, totalHeight);
}

RECT TileAcross(const RECT& cell, int tile, int from, int to)
{
    const int cellFrom = std::max(tile, from / 2), fullFrom = std::max(from, tile);
    const int cellTo = std::max(tile, to / 2), fullTo = std::max(to, tile);
    // Only a cell that spans the whole first width counts as full width. With tile 60, from 200
    // and to 300, the cell 0 to 200 becomes 0 to 300, and the tile 100 to 200 becomes 150 to 300.
    if (cell.left == 0 && cell.right == fullFrom && fullFrom != cellFrom)
        return RECT{0, cell.top, fullTo, cell.bottom};
    const int column = cell.left >= cellFrom ? 1 : 0;
    return RECT{column * cellTo, cell.top, (column + 1) * cellTo, cell.bottom};
}

int UserRowsHeight(const std::vector<PlvLeftUser::Row>& rows, const std::vector<int32_t>& shown, int width,
                   bool iconView, const TileMetrics& metrics)
{
    if (!iconView)
        return PlvLeftUser::RowsHeight(rows, shown, metrics.rowHeight);
    int total = 0;
    // The rectangles are discarded; the layout runs for its total height.
    LayoutTiles(metrics, TileKinds(rows, shown), width, &total);
    return total;
}

int UserRowsHeight(const std::vector<PlvLeftUser::Row>& rows, const std::vector<int32_t>& shown, int width, int dpi)
{
    return UserRowsHeight(rows, shown, width, PlvSettings::LeftIconView(), TileMetricsFor(dpi));
}

std::wstring NameFirstWord(const ListItem& entry)
{
    const std::wstring& name = entry.name;
    // Leading blanks are skipped, so the label is empty only for a name without any other
    // character.
    size_t start = name.find_first_not_of(L" \t");
    if (start == std::wstring::npos)
        return {};
    size_t end = name.find_first_of(L" \t", start);
    return name.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

} // namespace PlvList

namespace ProgramsView {

std::vector<int32_t> UserShown(const std::vector<PlvLeftUser::Row>& rows, int height, int, bool iconView,
                               const PlvList::TileMetrics& metrics)
{
    // The width places the tiles side by side and changes no height.
    const PlvLeftUser::FitPlan plan =
        iconView ? PlvList::TileFitPlan(rows, metrics) : PlvLeftUser::ListFitPlan(rows, metrics.rowHeight);
    return plan.ShownAt(height);
}

std::vector<int32_t> UserShown(const std::vector<PlvLeftUser::Row>& rows, int height, int width, unsigned int dpi)
{
    int d = static_cast<int>(dpi);
    return UserShown(rows, height, width, PlvSettings::LeftIconView(), PlvList::TileMetricsFor(d));
}

} // namespace ProgramsView
