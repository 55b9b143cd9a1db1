#pragma once
// Row metrics of the lists: row height, icon size, character widths, name widths and the widths
// of columns. Each world-reading function (settings, list font) has a twin over `RowMetrics`
// so that the arithmetic can be checked with exact numbers.
#include "programs/items/ListItem.h"

#include <windows.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace PlvList {

// n pixels at 96 DPI drawn at dpi; a DPI of 0 or less counts as 96.
int Scale(int n, int dpi);

// Everything the layouts read, for one DPI.
struct RowMetrics {
    int dpi = 96;
    int textHeight = 16;
    int iconSize = 16;
    int rowHeight = 18;
    int charWidth = 7;
    int gap = 14;
    int maxNameWidth = 210;
    int nameCap = 244;       // the maximum name width with room for a group badge and a clock mark
    int hScrollHeight = 17;  // SM_CYHSCROLL at the DPI
    int vScrollWidth = 17;   // SM_CXVSCROLL at the DPI
};

// The metrics made from the given font numbers and the appearance values now in memory.
RowMetrics MakeMetrics(int dpi, int textHeight, int charWidth, int iconSize, int hScroll, int vScroll);
// The metrics of the list font and the system at that DPI.
RowMetrics MetricsFor(int dpi);

// The list font: Windows' message font at the DPI and the chosen size (owned by the theme).
HFONT ListFont(int dpi);
int FontHeight(int dpi);
int AverageCharWidth(int dpi);
int CharUnit(int dpi);
int ColumnGap(int dpi);
int MaxNameWidth(int dpi);
// "..." in the list font: what a name that does not fit ends in.
int EllipsisWidth(int dpi);
// IconSize scaled; at 16 the height of the system small-icon list (16 without one).
int RowIconSize(int dpi);
int RowHeight(int dpi);
// (spacing + 8) scaled plus the larger of the text height and the icon size.
int RowHeightFor(int spacingPixels, int textHeight, int iconSize, int dpi);

// a - b, or 0 when that is not positive.
int ClampedDiff(int a, int b);

// Names measured one at a time in the list font of a DPI, each capped at the maximum name width: a
// caller with tens of thousands of names needs no list of them. While it lives it holds a screen DC.
class NameMeter {
public:
    explicit NameMeter(int dpi);
    ~NameMeter();
    NameMeter(const NameMeter&) = delete;
    NameMeter& operator=(const NameMeter&) = delete;
    int Width(std::wstring_view name) const;

private:
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
    int cap_ = 0;
};

// Name widths in the list font, capped at the maximum name width, with room for the group badge
// and the clock mark; the folder flags run parallel.
void MeasureNames(const std::vector<ListItem>& entries, int dpi, std::vector<int32_t>& widths,
                  std::vector<bool>& folders);

std::vector<int32_t> ColumnWidths(const RowMetrics& metrics, const std::vector<int32_t>& widths,
                                  const std::vector<bool>& folders, int rowsPerColumn);
std::vector<int32_t> ColumnWidths(const std::vector<int32_t>& widths, const std::vector<bool>& folders,
                                  int rowsPerColumn, int dpi);
int ColumnWidth(const RowMetrics& metrics, int nameWidth, bool hasFolder);
int ColumnWidth(int nameWidth, bool hasFolder, int dpi);

// x lies in the last 16 px (scaled) of the row: a click there opens the folder's sub-list.
bool InArrowZone(const RECT& row, int x, int dpi);

} // namespace PlvList
