#pragma once
// The column layouts of the programs list (sideways or up and down) and the size and place of a
// cascading pop-up. Pure arithmetic over measured name widths.
#include "listview/Metrics.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace PlvList {

struct ColumnLayout {
    int32_t rowsPerColumn = 1;
    int32_t columnCount = 0;
    int32_t visibleColumns = 1;
    int32_t maxFirstColumn = 0;
    bool scrolls = false;
    std::vector<int32_t> columnWidths;
    bool vertical = false;
    int32_t rowsThatFit = 0;
    int32_t maxFirstRow = 0;
};

// The margin around a top-level list: 4 px scaled.
int TopMargin(int dpi);
// The margin around a pop-up: 2 px scaled, plus 1.
int PopupMargin(int dpi);

// The columns scroll sideways when they do not fit the width.
ColumnLayout LayoutHorizontal(const RowMetrics& metrics, const std::vector<int32_t>& widths,
                              const std::vector<bool>& folders, int width, int height);
ColumnLayout LayoutHorizontal(const std::vector<int32_t>& widths, const std::vector<bool>& folders, int width,
                              int height, int dpi);
// The columns grow taller until they fit the width beside a vertical scroll bar; with lock width
// everything stands in one column.
ColumnLayout LayoutVertical(const RowMetrics& metrics, const std::vector<int32_t>& widths,
                            const std::vector<bool>& folders, int width, int height, bool lockWidth);
ColumnLayout LayoutVertical(const std::vector<int32_t>& widths, const std::vector<bool>& folders, int width,
                            int height, int dpi, bool lockWidth);

// The width all columns need side by side (0 for no entries).
int ColumnsWidth(const RowMetrics& metrics, const std::vector<int32_t>& widths, const std::vector<bool>& folders,
                 int height);
int ColumnsWidth(const std::vector<int32_t>& widths, const std::vector<bool>& folders, int height, int dpi);
// The width of one column that scrolls up and down (0 for no entries).
int VerticalListWidth(const RowMetrics& metrics, const std::vector<int32_t>& widths,
                      const std::vector<bool>& folders);
int VerticalListWidth(const std::vector<int32_t>& widths, const std::vector<bool>& folders, int dpi);

// Rows per column and columns of a pop-up of count entries on a work area of that height; returns
// the column count. A count below 1 counts as 1.
int PopupGrid(const RowMetrics& metrics, int count, int availableHeight, int& rowsPerColumn, int& columnCount);
int PopupGrid(int count, int availableHeight, int dpi, int& rowsPerColumn, int& columnCount);

// The grid and the size of a pop-up whose columns are all columnWidth wide, on a work area of
// that size. A pop-up is never wider than its work area: when its columns do not fit, the rows
// make room for a horizontal scroll bar and the pop-up shows as many whole columns as fit,
// scrolling sideways by columns as the programs list does. Pop-ups that fit are sized as before.
struct PopupLayout {
    int32_t rowsPerColumn = 1;
    int32_t columnCount = 1;
    int32_t visibleColumns = 1;
    int32_t maxFirstColumn = 0;
    bool scrolls = false; // a horizontal scroll bar is needed
    int32_t width = 0;    // the pop-up's outer size, the scroll bar included
    int32_t height = 0;
};
PopupLayout LayoutPopup(const RowMetrics& metrics, int count, int columnWidth, int workWidth, int workHeight);
PopupLayout LayoutPopup(int count, int columnWidth, int workWidth, int workHeight, int dpi);

// The pop-up's screen rectangle beside the anchor row inside the work area; leftwards receives
// the side used (true: to the left of the anchor).
RECT PlacePopup(const RECT& anchor, int width, int height, const RECT& work, bool opensLeft,
                bool* leftwards = nullptr);

// A pop-up of count entries in columns of columnWidth beside its anchor row: its grid, the width
// its columns get and its screen rectangle. It never covers the row that opened it: when it fits
// on neither side, it takes the side with more room, narrows itself to that room (its columns
// too, when not even one fits) and scrolls sideways. Only a row that leaves no room for an icon
// on either side is covered, as the plain placement puts the pop-up.
struct PopupFit {
    PopupLayout layout;
    int32_t columnWidth = 0;
    RECT rect{};
    bool leftwards = false;
};
PopupFit FitPopup(const RowMetrics& metrics, int count, int columnWidth, const RECT& anchor, const RECT& work,
                  bool opensLeft);
PopupFit FitPopup(int count, int columnWidth, const RECT& anchor, const RECT& work, bool opensLeft, int dpi);

} // namespace PlvList
