#pragma once
// Tiles of the left panel's icon view (two a line, separator lines and collection rows across the
// width), the height of the user's shown rows, and which of those rows fit into the panel.
#include "panels/LeftUser.h"
#include "programs/items/ListItem.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PlvList {

// Tile kinds.
inline constexpr int32_t TileIcon = 0;
inline constexpr int32_t TileLine = 1;
inline constexpr int32_t TileEmpty = 2;
inline constexpr int32_t TileFullRow = 3;

struct TileMetrics {
    int tile = 60;       // width of a tile
    int tileHeight = 76; // with the name under the icon when the icons are 48 px or larger
    int lineHeight = 30;
    int rowHeight = 18;  // of a full-width row
};

// From LeftIconSize, the list font and the row height at the DPI.
TileMetrics TileMetricsFor(int dpi);
TileMetrics MakeTileMetrics(int leftIconSize, int textHeight, int rowHeight, int dpi);

int LeftTileWidth(int dpi);
int LeftTileHeight(int dpi);
bool LeftNamesUnderTiles();

std::vector<int32_t> TileKinds(const std::vector<PlvLeftUser::Row>& rows, const std::vector<int32_t>& shown);
// The fitting of the rows as tiles: a line of tiles that are all spaces is what it may hide.
PlvLeftUser::FitPlan TileFitPlan(const std::vector<PlvLeftUser::Row>& rows, const TileMetrics& metrics);
std::vector<RECT> LayoutTiles(const TileMetrics& metrics, const std::vector<int32_t>& kinds, int width,
                              int* totalHeight = nullptr);
std::vector<RECT> LayoutTiles(const std::vector<int32_t>& kinds, int width, int dpi, int* totalHeight = nullptr);
// A cell LayoutTiles placed at one width as it places it at another: a tile keeps its column, a line or a
// full-width row spans the width. The first width is wider than a tile, where the two are told apart.
RECT TileAcross(const RECT& cell, int tile, int from, int to);

// The height the shown rows take in list view (LeftIconView off) or as tiles.
int UserRowsHeight(const std::vector<PlvLeftUser::Row>& rows, const std::vector<int32_t>& shown, int width, int dpi);
int UserRowsHeight(const std::vector<PlvLeftUser::Row>& rows, const std::vector<int32_t>& shown, int width,
                   bool iconView, const TileMetrics& metrics);

// The label under a tile: the name's first word.
std::wstring NameFirstWord(const ListItem& entry);

} // namespace PlvList

namespace ProgramsView {

// Which of the user's rows the left panel shows in that height and width.
std::vector<int32_t> UserShown(const std::vector<PlvLeftUser::Row>& rows, int height, int width, unsigned int dpi);
std::vector<int32_t> UserShown(const std::vector<PlvLeftUser::Row>& rows, int height, int width, bool iconView,
                               const PlvList::TileMetrics& metrics);

} // namespace ProgramsView
