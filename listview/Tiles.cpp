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
    return Scale(PlvAppearance::LeftIconSize() + 12, dpi);
}

int LeftTileHeight(int dpi)
{
    return LeftTileWidth(dpi) + (LeftNamesUnderTiles() ? FontHeight(dpi) : 0);
}

bool LeftNamesUnderTiles()
{
    return PlvAppearance::LeftIconSize() >= 48;
}

std::vector<int32_t> TileKinds(const std::vector<PlvLeftUser::Row>& rows, const std::vector<int32_t>& shown)
{
    std::vector<int32_t> kinds;
    kinds.reserve(shown.size());
    for (int32_t index : shown) {
        if (index < 0 || static_cast<size_t>(index) >= rows.size()) {
            kinds.push_back(TileEmpty);
            continue;
        }
        switch (rows[static_cast<size_t>(index)].kind) {
        case PlvLeftUser::RowLine:
            kinds.push_back(TileLine);
            break;
        case PlvLeftUser::RowCollection:
            kinds.push_back(TileFullRow);
            break;
        case PlvLeftUser::RowFile:
        case PlvLeftUser::RowFolder:
            kinds.push_back(TileIcon);
            break;
        default:
            kinds.push_back(TileEmpty);
            break;
        }
    }
    return kinds;
}

std::vector<RECT> LayoutTiles(const TileMetrics& m, const std::vector<int32_t>& kinds, int width, int* totalHeight)
{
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
    if (totalHeight)
        *totalHeight = y;
    return cells;
}

std::vector<RECT> LayoutTiles(const std::vector<int32_t>& kinds, int width, int dpi, int* totalHeight)
{
    return LayoutTiles(TileMetricsFor(dpi), kinds, width, totalHeight);
}

int UserRowsHeight(const std::vector<PlvLeftUser::Row>& rows, const std::vector<int32_t>& shown, int width,
                   bool iconView, const TileMetrics& metrics)
{
    if (!iconView)
        return PlvLeftUser::RowsHeight(rows, shown, metrics.rowHeight);
    int total = 0;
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
    size_t start = name.find_first_not_of(L" \t");
    if (start == std::wstring::npos)
        return {};
    size_t end = name.find_first_of(L" \t", start);
    return name.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

} // namespace PlvList

namespace ProgramsView {

std::vector<int32_t> UserShown(const std::vector<PlvLeftUser::Row>& rows, int height, int width, bool iconView,
                               const PlvList::TileMetrics& metrics)
{
    PlvLeftUser::HeightOf heightOf = [&](const std::vector<int32_t>& shown) {
        return PlvList::UserRowsHeight(rows, shown, width, iconView, metrics);
    };
    if (!iconView) {
        // Rows too tall for the height even without their spaces lose every space and gain no slot:
        // that is known from one count, where the fitting would measure all the rows for each space.
        std::vector<int32_t> standing;
        for (size_t i = 0; i < rows.size(); i++) {
            if (!PlvLeftUser::IsSpace(rows[i]))
                standing.push_back(static_cast<int32_t>(i));
        }
        if (static_cast<int64_t>(standing.size()) * metrics.rowHeight > std::max(0, height))
            return standing;
        return PlvLeftUser::ShownRows(rows, height, heightOf);
    }
    std::vector<int32_t> all;
    for (size_t i = 0; i < rows.size(); i++)
        all.push_back(static_cast<int32_t>(i));
    std::vector<int32_t> kinds = PlvList::TileKinds(rows, all);
    std::vector<RECT> cells = PlvList::LayoutTiles(metrics, kinds, width);
    // Lines of tiles made only of empty slots may go; a line that holds a tile, a separator and a
    // full-width row stay.
    std::vector<std::vector<int32_t>> candidates;
    size_t i = 0;
    while (i < all.size()) {
        if (kinds[i] == PlvList::TileLine) {
            i++;
            continue;
        }
        std::vector<int32_t> line{all[i]};
        size_t j = i + 1;
        while (j < all.size() && kinds[j] != PlvList::TileLine && cells[j].top == cells[i].top)
            line.push_back(all[j++]);
        bool onlyEmpty = std::all_of(line.begin(), line.end(),
                                     [&](int32_t index) { return kinds[static_cast<size_t>(index)] == PlvList::TileEmpty; });
        if (onlyEmpty)
            candidates.push_back(line);
        i = j;
    }
    return PlvLeftUser::FitRows(rows, height, candidates, heightOf);
}

std::vector<int32_t> UserShown(const std::vector<PlvLeftUser::Row>& rows, int height, int width, unsigned int dpi)
{
    int d = static_cast<int>(dpi);
    return UserShown(rows, height, width, PlvSettings::LeftIconView(), PlvList::TileMetricsFor(d));
}

} // namespace ProgramsView
