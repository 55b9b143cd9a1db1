/*
 * Computes the geometry of lists and pop-ups from row metrics, entry widths and the room
 * available, without touching a window. The list layouts split entries into columns and decide
 * whether a scroll bar is needed and how far it can go. For pop-ups, FitPopup runs LayoutPopup for
 * the size, which uses PopupGrid for rows and columns, and then PlacePopup for the position. Sums
 * that could outgrow an int are made in 64 bits and narrowed at the end. The overloads taking a
 * dpi get their metrics from MetricsFor and forward.
 */
#include "listview/Layout.h"

#include <algorithm>
#include <climits>

namespace PlvList {

namespace {

// Sum of the widths with one gap between each two neighbours, in 64 bits: synthetic widths
// from the command line can be as large as the caller likes.
int64_t TotalWidth(const std::vector<int32_t>& columns, size_t first, int gap)
{
    int64_t total = 0;
    for (size_t i = first; i < columns.size(); i++)
        total += columns[i] + (i > first ? gap : 0);
    return total;
}

// Whole rows between the two margins: height 200, margin 4 and row height 20 give 192 / 20 = 9.
// The result is at least 1 even when the room is negative, so callers can divide by it, and a row
// height of 0 is treated as 1.
int RowsFor(const RowMetrics& m, int height)
{
    int64_t room = static_cast<int64_t>(height) - 2 * TopMargin(m.dpi);
    return static_cast<int>(std::clamp<int64_t>(room / std::max(1, m.rowHeight), 1, INT_MAX));
}

LONG Saturate(int64_t value)
{
    return static_cast<LONG>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

int TopMargin(int dpi)
{
    return Scale(4, dpi);
}

// The added pixel is outside Scale and stays one pixel at any dpi.
int PopupMargin(int dpi)
{
    return Scale(2, dpi) + 1;
}

// Columns run off to the right and scroll sideways. Without a scroll bar the full height is used
// for rows; with one, the split is made a second time.
ColumnLayout LayoutHorizontal(const RowMetrics& m, const std::vector<int32_t>& widths,
                              const std::vector<bool>& folders, int width, int height)
{
    ColumnLayout layout;
    layout.rowsPerColumn = RowsFor(m, height);
    layout.columnWidths = ColumnWidths(m, widths, folders, layout.rowsPerColumn);
    int64_t available = static_cast<int64_t>(width) - 2 * TopMargin(m.dpi);
    // An empty list never needs a scroll bar, whatever the width.
    if (!layout.columnWidths.empty() && TotalWidth(layout.columnWidths, 0, m.gap) > available) {
        // Fewer rows per column can mean more columns, so the widths are computed again. scrolls
        // is not reconsidered, which keeps the two passes from undoing each other.
        layout.scrolls = true;
        // The bar takes its height from the rows; whatever this pass gives stands.
        layout.rowsPerColumn = RowsFor(m, height - m.hScrollHeight);
        layout.columnWidths = ColumnWidths(m, widths, folders, layout.rowsPerColumn);
    }
    layout.columnCount = static_cast<int32_t>(layout.columnWidths.size());
    if (layout.scrolls) {
        // Walk back from the last column while the columns from i on still fit: the sums grow as
        // i falls, so the last i that fits is the smallest.
        int last = layout.columnCount - 1;
        // Widths 100, 80 and 60 with gap 10 and 160 available: 60 fits, 60 + 80 + 10 = 150 fits,
        // and 260 does not, so maxFirstColumn is 1 and two columns count as visible. If even the
        // last column is too wide, it is still the furthest scroll position.
        layout.maxFirstColumn = last;
        int64_t suffix = layout.columnWidths[static_cast<size_t>(last)];
        for (int i = last - 1; i >= 0; i--) {
            suffix += layout.columnWidths[static_cast<size_t>(i)] + m.gap;
            if (suffix > available)
                break;
            layout.maxFirstColumn = i;
        }
    }
    layout.visibleColumns = std::max(1, layout.columnCount - layout.maxFirstColumn);
    return layout;
}

ColumnLayout LayoutHorizontal(const std::vector<int32_t>& widths, const std::vector<bool>& folders, int width,
                              int height, int dpi)
{
    return LayoutHorizontal(MetricsFor(dpi), widths, folders, width, height);
}

// Columns stay within the width and the list scrolls up and down instead. lockWidth forces one
// column holding every row.
ColumnLayout LayoutVertical(const RowMetrics& m, const std::vector<int32_t>& widths,
                            const std::vector<bool>& folders, int width, int height, bool lockWidth)
{
    ColumnLayout layout;
    layout.vertical = true;
    layout.rowsThatFit = RowsFor(m, height);
    int n = static_cast<int>(widths.size());
    int64_t inside = static_cast<int64_t>(width) - 2 * TopMargin(m.dpi);
    int rows = 1;
    if (lockWidth) {
        rows = std::max(n, 1);
    } else {
        // Starts with as many rows as fit the height. Only if those columns are too wide is room
        // set aside for the vertical bar, and rows are added until the columns fit beside it or a
        // single column is left. Widths are computed anew for each row count because the entries
        // regroup.
        rows = std::max(1, std::min(layout.rowsThatFit, n));
        if (TotalWidth(ColumnWidths(m, widths, folders, rows), 0, m.gap) > inside) {
            int64_t beside = inside - m.vScrollWidth;
            while (rows < n && TotalWidth(ColumnWidths(m, widths, folders, rows), 0, m.gap) > beside)
                rows++;
        }
    }
    layout.columnWidths = ColumnWidths(m, widths, folders, rows);
    // The single column is cut to leave room for the bar, whether or not it is needed, but never
    // below 1. A width of 0 means no limit, which VerticalListWidth relies on.
    if (lockWidth && layout.columnWidths.size() == 1 && width > 0) {
        int64_t room = inside - m.vScrollWidth;
        layout.columnWidths[0] = static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(layout.columnWidths[0], room)));
    }
    layout.rowsPerColumn = rows;
    layout.columnCount = static_cast<int32_t>(layout.columnWidths.size());
    layout.visibleColumns = std::max(1, layout.columnCount);
    layout.maxFirstColumn = 0;
    layout.scrolls = layout.rowsThatFit < rows;
    // With 14 rows per column and 10 that fit, the list scrolls and the last first row is 4.
    layout.maxFirstRow = std::max(0, rows - layout.rowsThatFit);
    return layout;
}

ColumnLayout LayoutVertical(const std::vector<int32_t>& widths, const std::vector<bool>& folders, int width,
                            int height, int dpi, bool lockWidth)
{
    return LayoutVertical(MetricsFor(dpi), widths, folders, width, height, lockWidth);
}

// Width the columns want at this height, margins included, or 0 without entries. The layout is
// given a huge width so that ordinary columns do not trigger the scroll bar, which would take rows
// away.
int ColumnsWidth(const RowMetrics& m, const std::vector<int32_t>& widths, const std::vector<bool>& folders,
                 int height)
{
    if (widths.empty())
        return 0;
    ColumnLayout layout = LayoutHorizontal(m, widths, folders, 0x10000000, height);
    return static_cast<int>(std::min<int64_t>(TotalWidth(layout.columnWidths, 0, m.gap) + 2 * TopMargin(m.dpi), INT_MAX));
}

int ColumnsWidth(const std::vector<int32_t>& widths, const std::vector<bool>& folders, int height, int dpi)
{
    return ColumnsWidth(MetricsFor(dpi), widths, folders, height);
}

int VerticalListWidth(const RowMetrics& m, const std::vector<int32_t>& widths, const std::vector<bool>& folders)
{
    if (widths.empty())
        return 0;
    // Width 0 turns off the cut in LayoutVertical and height 0 does not matter, as lockWidth fixes
    // the rows. The bar is always counted in: a column of 150, margins of 4 and a bar of 17 give
    // 175, and LayoutVertical at 175 leaves exactly 150 for the column.
    ColumnLayout layout = LayoutVertical(m, widths, folders, 0, 0, true);
    return layout.columnWidths[0] + 2 * TopMargin(m.dpi) + m.vScrollWidth;
}

int VerticalListWidth(const std::vector<int32_t>& widths, const std::vector<bool>& folders, int dpi)
{
    return VerticalListWidth(MetricsFor(dpi), widths, folders);
}

// Fills rows first, then rounds the columns up: 25 entries at 10 rows give (25 + 9) / 10 = 3
// columns. No entries still give one row and one column, so an empty pop-up has a size.
int PopupGrid(const RowMetrics& m, int count, int availableHeight, int& rowsPerColumn, int& columnCount)
{
    int64_t entries = std::max(count, 1);
    int64_t room = static_cast<int64_t>(availableHeight) - 2 * PopupMargin(m.dpi);
    int64_t rows = std::clamp<int64_t>(room / std::max(1, m.rowHeight), 1, entries);
    int64_t columns = count < 2 ? 1 : (static_cast<int64_t>(count) + rows - 1) / rows;
    rowsPerColumn = static_cast<int>(rows);
    columnCount = static_cast<int>(columns);
    return columnCount;
}

int PopupGrid(int count, int availableHeight, int dpi, int& rowsPerColumn, int& columnCount)
{
    return PopupGrid(MetricsFor(dpi), count, availableHeight, rowsPerColumn, columnCount);
}

PopupLayout LayoutPopup(const RowMetrics& m, int count, int columnWidth, int workWidth, int workHeight)
{
    PopupLayout layout;
    const int64_t margin = PopupMargin(m.dpi), step = static_cast<int64_t>(columnWidth) + m.gap;
    // Each step includes a gap, and the one after the last column is taken off again.
    auto widthOf = [&](int64_t columns) { return 2 * margin + columns * step - m.gap; };
    int rows = 1, columns = 1;
    PopupGrid(m, count, workHeight, rows, columns);
    int64_t width = widthOf(columns);
    int64_t height = 2 * margin + static_cast<int64_t>(rows) * m.rowHeight;
    if (width > workWidth) {
        // The bar takes its height from the rows; whatever this pass gives stands.
        PopupGrid(m, count, workHeight - m.hScrollHeight, rows, columns);
        // The added gap makes up for the last column having none. Columns of 100, gap 5 and margin
        // 3 in a work width of 250 give 249 / 105 = 2 shown; of 3 columns the first can then be 0
        // or 1, and the width is 211.
        int64_t fit = (static_cast<int64_t>(workWidth) - 2 * margin + m.gap) / std::max<int64_t>(step, 1);
        int64_t shown = std::clamp<int64_t>(fit, 1, columns);
        layout.scrolls = shown < columns;
        layout.maxFirstColumn = static_cast<int32_t>(columns - shown);
        layout.visibleColumns = static_cast<int32_t>(shown);
        width = std::min<int64_t>(widthOf(shown), std::max(workWidth, 0));
        // A lone column wider than the work area has nothing to scroll to: its width is cut and no
        // bar height is added.
        height = 2 * margin + static_cast<int64_t>(rows) * m.rowHeight + (layout.scrolls ? m.hScrollHeight : 0);
    } else {
        layout.visibleColumns = columns;
    }
    layout.rowsPerColumn = rows;
    layout.columnCount = columns;
    layout.width = static_cast<int32_t>(std::clamp<int64_t>(width, 0, INT_MAX));
    layout.height = static_cast<int32_t>(std::clamp<int64_t>(height, 0, INT_MAX));
    return layout;
}

PopupLayout LayoutPopup(int count, int columnWidth, int workWidth, int workHeight, int dpi)
{
    return LayoutPopup(MetricsFor(dpi), count, columnWidth, workWidth, workHeight);
}

// Puts the pop-up beside the anchor, inside the work area if it fits. opensLeft is a preference:
// the side changes when only the other has room, and leftwards, which may be null, reports the
// side chosen.
RECT PlacePopup(const RECT& anchor, int width, int height, const RECT& work, bool opensLeft, bool* leftwards)
{
    int64_t w = width, h = height;
    bool roomRight = anchor.right + w <= work.right;
    bool roomLeft = anchor.left - w >= work.left;
    bool left;
    if (opensLeft)
        left = roomLeft;
    else
        // With no room on either side the pop-up stays on its side and is clamped below, so
        // that a cascade does not jump across its parent for nothing.
        left = !roomRight && roomLeft;
    int64_t x = left ? anchor.left - w : anchor.right;
    // The left clamp comes last, so a pop-up wider than the work area keeps its left edge in view.
    // The top edge wins in the same way below.
    x = std::min<int64_t>(x, work.right - w);
    x = std::max<int64_t>(x, work.left);
    int64_t y = anchor.top + h <= work.bottom ? anchor.top : work.bottom - h;
    y = std::max<int64_t>(y, work.top);
    if (leftwards)
        *leftwards = left;
    return RECT{Saturate(x), Saturate(y), Saturate(x + w), Saturate(y + h)};
}

PopupFit FitPopup(const RowMetrics& m, int count, int columnWidth, const RECT& anchor, const RECT& work,
                  bool opensLeft)
{
    PopupFit fit;
    fit.columnWidth = columnWidth;
    const int workWidth = Saturate(static_cast<int64_t>(work.right) - work.left);
    const int workHeight = Saturate(static_cast<int64_t>(work.bottom) - work.top);
    fit.layout = LayoutPopup(m, count, columnWidth, workWidth, workHeight);
    const int64_t rightRoom = static_cast<int64_t>(work.right) - anchor.right;
    const int64_t leftRoom = static_cast<int64_t>(anchor.left) - work.left;
    const int64_t room = std::max(leftRoom, rightRoom);
    const int64_t margins = 2 * static_cast<int64_t>(PopupMargin(m.dpi));
    // A pop-up wider than the larger side would cover its parent, so it is laid out again for that
    // side alone. With less room than the margins and one icon it keeps its full size and
    // PlacePopup clamps it.
    if (fit.layout.width > room && room >= margins + m.iconSize) {
        // With room 500 and margins of 6 in all, a column of 594 becomes 494, and one column then
        // fills the 500 exactly. The caller must draw with fit.columnWidth, not the width it
        // passed in.
        fit.columnWidth = static_cast<int32_t>(std::min<int64_t>(columnWidth, room - margins));
        fit.layout = LayoutPopup(m, count, fit.columnWidth, static_cast<int>(room), workHeight);
        // The new layout was sized for the larger side, so it must open there; with equal sides
        // the caller's preference stands.
        if (leftRoom != rightRoom)
            opensLeft = leftRoom > rightRoom;
    }
    fit.rect = PlacePopup(anchor, fit.layout.width, fit.layout.height, work, opensLeft, &fit.leftwards);
    return fit;
}

PopupFit FitPopup(int count, int columnWidth, const RECT& anchor, const RECT& work, bool opensLeft, int dpi)
{
    return FitPopup(MetricsFor(dpi), count, columnWidth, anchor, work, opensLeft);
}

} // namespace PlvList
