/*
 * Turns a list's layout into pixels and back: where a row is drawn, which row lies under a point,
 * how far the list can scroll and where a scroll or wheel message leads. A list is laid out in one
 * of three ways, tried in this order: placed cells, one column with a top per row, or columns of
 * equally high rows. The short forms fill in the margin and row height from the shared DPI and
 * pass on to the long ones, which take them as numbers. Nothing here scrolls: the targets go back
 * to the caller, and in the list itself only the column widths and positions are written.
 */
#include "listview/Scroll.h"

#include "listview/Layout.h"
#include "listview/Metrics.h"
#include "listview/Tiles.h"

#include <algorithm>

namespace PlvList {

namespace {

int listDpi = 96;

RECT Empty()
{
    return RECT{0, 0, 0, 0};
}

int ClientHeight(const ListView& list)
{
    RECT client = {};
    if (!list.hwnd || !GetClientRect(list.hwnd, &client))
        return 0;
    return client.bottom - client.top;
}

} // namespace

int ListDpi()
{
    return listDpi;
}

void SetListDpi(int dpi)
{
    listDpi = dpi <= 0 ? 96 : dpi;
}

// A row source takes precedence over the root. The empty list is static because a reference to it
// is returned.
const std::vector<ListItem>& Rows(const ListView& list)
{
    static const std::vector<ListItem> none;
    if (list.rowSource)
        return list.rowSource->All();
    return list.root ? list.root->children : none;
}

int32_t RowCount(const ListView& list)
{
    if (list.rowSource)
        return list.rowSource->Count();
    return list.root ? static_cast<int32_t>(list.root->children.size()) : 0;
}

// Nothing is checked here: the row must be within RowCount, and without a row source the root must
// not be null.
const ListItem& RowAt(const ListView& list, int32_t row)
{
    if (list.rowSource)
        return list.rowSource->At(row);
    return list.root->children[static_cast<size_t>(row)];
}

int ViewMargin(int level, int dpi)
{
    return level > 0 ? PopupMargin(dpi) : TopMargin(dpi);
}

int ViewMargin(const ListView& list)
{
    return ViewMargin(list.level, ListDpi());
}

void SetColumnWidths(ListView& list, const std::vector<int32_t>& widths, int gap)
{
    list.columnWidths = widths;
    list.columnCount = static_cast<int32_t>(widths.size());
    // One entry more than there are columns: widths 100 and 80 with a gap of 4 give 0, 104 and
    // 188, the last being where a further column would start.
    list.columnX.assign(widths.size() + 1, 0);
    for (size_t i = 0; i < widths.size(); i++)
        list.columnX[i + 1] = list.columnX[i] + widths[i] + gap;
}

void SetColumnWidths(ListView& list, const std::vector<int32_t>& widths)
{
    SetColumnWidths(list, widths, ColumnGap(ListDpi()));
}

int ColumnLeft(const ListView& list, int column, int margin)
{
    if (list.columnX.empty())
        return margin;
    int last = static_cast<int>(list.columnX.size()) - 1;
    int f = std::clamp(list.firstColumn, 0, std::min(list.columnCount, last));
    int c = std::clamp(column, 0, last);
    // The first shown column lands on the margin and those before it go left of it. With positions
    // 0, 104, 188, a margin of 2 and firstColumn 1, column 1 is at 2 and column 0 at -102.
    return list.columnX[static_cast<size_t>(c)] + margin - list.columnX[static_cast<size_t>(f)];
}

int ColumnLeft(const ListView& list, int column)
{
    return ColumnLeft(list, column, ViewMargin(list));
}

int LeastShownColumn(int dpi)
{
    return Scale(6, dpi) + RowIconSize(dpi) + Scale(6, dpi) + EllipsisWidth(dpi) + Scale(16, dpi);
}

namespace {

// What the client area shows of a column that starts at x: all of it, else what reaches the list's
// right edge when that holds a row's icon, an ellipsis and an arrow, else nothing (0). Rows cut at
// the edge would lose their arrows and end in a part of a letter.
int ShownWidth(const ListView& list, int x, int width)
{
    RECT client = {};
    if (!list.hwnd || !GetClientRect(list.hwnd, &client) || x + width <= client.right)
        return width;
    const int shown = client.right - x;
    return shown >= LeastShownColumn(ListDpi()) ? shown : 0;
}

RECT ColumnRowRect(const ListView& list, int row, int margin, int rowHeight, bool shown)
{
    if (row < 0)
        return Empty();
    int left = ColumnLeft(list, 0, margin);
    if (!list.cellRects.empty()) {
        if (static_cast<size_t>(row) >= list.cellRects.size())
            return Empty();
        // Cells are placed relative to the first shown row's cell, whose top comes to lie at the
        // margin plus the top offset.
        int f = std::clamp(list.firstRow, 0, static_cast<int>(list.cellRects.size()) - 1);
        RECT cell = list.cellRects[static_cast<size_t>(row)];
        // Tiles placed at another width keep their tops and take the width the list has now across.
        if (list.laid.tiles && !list.columnWidths.empty() && list.laid.width != list.columnWidths[0])
            cell = TileAcross(cell, list.laid.tile, list.laid.width, list.columnWidths[0]);
        OffsetRect(&cell, left, margin + list.topOffset - list.cellRects[static_cast<size_t>(f)].top);
        return cell;
    }
    if (!list.rowTops.empty()) {
        // The tops hold one entry more than the rows, so a row needs the next entry too: it is the
        // row's bottom.
        if (static_cast<size_t>(row) + 1 >= list.rowTops.size())
            return Empty();
        int f = std::clamp(list.firstRow, 0, static_cast<int>(list.rowTops.size()) - 1);
        int base = list.topOffset + margin - list.rowTops[static_cast<size_t>(f)];
        int width = list.columnWidths.empty() ? 0 : list.columnWidths[0];
        return RECT{left, base + list.rowTops[static_cast<size_t>(row)], left + width,
                    base + list.rowTops[static_cast<size_t>(row) + 1]};
    }
    int rows = std::max(1, list.rowsPerColumn);
    // With 10 rows per column, row 23 is row 3 of column 2. firstRow counts rows within a column
    // here, so all columns scroll down together.
    int column = row / rows, r = row % rows;
    if (column >= list.columnCount || static_cast<size_t>(column) >= list.columnWidths.size())
        return Empty();
    int x = ColumnLeft(list, column, margin);
    int y = margin + list.topOffset + (r - list.firstRow) * rowHeight;
    int width = list.columnWidths[static_cast<size_t>(column)];
    if (shown)
        width = ShownWidth(list, x, width);
    if (width <= 0)
        return Empty();
    return RECT{x, y, x + width, y + rowHeight};
}

} // namespace

RECT RowRect(const ListView& list, int row, int margin, int rowHeight)
{
    return ColumnRowRect(list, row, margin, rowHeight, true);
}

RECT RowRect(const ListView& list, int row)
{
    return RowRect(list, row, ViewMargin(list), RowHeight(ListDpi()));
}

// Unlike RowRect, this keeps the full column width where the window's right edge cuts the column
// or leaves it out.
RECT ColumnRowRect(const ListView& list, int row)
{
    return ColumnRowRect(list, row, ViewMargin(list), RowHeight(ListDpi()), false);
}

int HitTest(const ListView& list, int x, int y, int margin, int rowHeight)
{
    // Rows scrolled off the top still have rectangles above the margin, so points up there are
    // refused first. It also keeps the division below from rounding a negative distance to row 0.
    if (x < margin || y < margin + list.topOffset || list.rowsPerColumn < 1)
        return -1;
    int count = RowCount(list);
    if (!list.cellRects.empty()) {
        int cells = std::min(count, static_cast<int>(list.cellRects.size()));
        POINT point{x, y};
        for (int i = 0; i < cells; i++) {
            RECT rect = RowRect(list, i, margin, rowHeight);
            if (PtInRect(&rect, point))
                return i;
        }
        return -1;
    }
    if (list.rowTops.empty()) {
        int r = (y - margin - list.topOffset) / std::max(1, rowHeight) + list.firstRow;
        // Below a column's last row the sum further down would name a row of the next column.
        if (r >= list.rowsPerColumn)
            return -1;
        for (int c = std::max(0, list.firstColumn); c < list.columnCount; c++) {
            int left = ColumnLeft(list, c, margin);
            // Columns are tried from left to right, so a point before this one lies in the gap
            // after the previous one.
            if (x < left)
                return -1;
            // The same cut as in RowRect, so a column too narrow to be drawn takes no hits either.
            if (static_cast<size_t>(c) < list.columnWidths.size() &&
                x < left + ShownWidth(list, left, list.columnWidths[static_cast<size_t>(c)])) {
                int row = c * list.rowsPerColumn + r;
                return row < count ? row : -1;
            }
        }
        return -1;
    }
    if (list.columnWidths.empty() || x >= ColumnLeft(list, 0, margin) + list.columnWidths[0])
        return -1;
    int f = std::clamp(list.firstRow, 0, static_cast<int>(list.rowTops.size()) - 1);
    int target = list.rowTops[static_cast<size_t>(f)] + y - list.topOffset - margin;
    // The row is the last one whose top is not below the target: with tops 0, 20, 30, 50 a target
    // of 20 finds 30 as the first greater one, hence row 1. Past the end it finds the closing
    // entry, which the count refuses.
    auto above = std::upper_bound(list.rowTops.begin(), list.rowTops.end(), target);
    int row = static_cast<int>(above - list.rowTops.begin()) - 1;
    return row >= 0 && row < count ? row : -1;
}

int HitTest(const ListView& list, int x, int y)
{
    return HitTest(list, x, y, ViewMargin(list), RowHeight(ListDpi()));
}

int VisibleRows(int clientHeight, int margin, int rowHeight)
{
    // Only whole rows count, and at least one, so paging moves even in a window lower than a row
    // or not yet made.
    return std::max(1, (clientHeight - 2 * margin) / std::max(1, rowHeight));
}

int VisibleRows(const ListView& list)
{
    return VisibleRows(ClientHeight(list), ViewMargin(list), RowHeight(ListDpi()));
}

int MaxFirstRow(const ListView& list, int clientHeight, int margin, int rowHeight)
{
    int n = RowCount(list);
    // The tops are used only when they match the current row count; otherwise the rows are taken
    // as equally high.
    if (!list.verticalColumns && list.rowTops.size() == static_cast<size_t>(n) + 1) {
        // The first row from which the rest fit the room; the tops only grow, so it is sought by halves
        // rather than row by row through a panel of tens of thousands.
        const int room = clientHeight - 2 * margin;
        const auto tops = list.rowTops.begin();
        // With tops 0, 20, 30, 50, 70 and room for 45, the first top of at least 25 is 30, so row
        // 2 is the furthest first row: rows 2 and 3 take 40.
        const int first = static_cast<int>(std::lower_bound(tops, tops + n, tops[n] - room) - tops);
        // When not even the last row fits the room the search ends at n, and the last row is taken
        // so that it can still be reached.
        return first < n ? first : (n < 2 ? 0 : n - 1);
    }
    int count = list.verticalColumns ? list.rowsPerColumn : n;
    return std::max(0, count - VisibleRows(clientHeight, margin, rowHeight));
}

int MaxFirstRow(const ListView& list)
{
    return MaxFirstRow(list, ClientHeight(list), ViewMargin(list), RowHeight(ListDpi()));
}

// Moves as little as needed: with 10 visible rows from row 5, row 17 gives 8, which puts it last.
// The result is not held to the scroll range.
int ScrollIntoViewRow(int firstRow, int row, int visibleRows)
{
    if (row < firstRow)
        return row;
    if (row >= firstRow + visibleRows)
        return row - visibleRows + 1;
    return firstRow;
}

ScrollBar VerticalBar(int count, int maxFirst, int firstRow)
{
    ScrollBar bar;
    bar.maximum = count < 2 ? 0 : count - 1;
    // Windows lets the thumb go no further than maximum - page + 1, so this page makes that end at
    // maxFirst: 100 rows with maxFirst 90 give 99 - 10 + 1 = 90. With nothing to scroll the page
    // covers every row.
    bar.page = maxFirst > 0 ? count - maxFirst : std::max(count, 1);
    bar.position = firstRow;
    return bar;
}

int WheelStep(unsigned int wheelLines, int visibleRows)
{
    if (wheelLines == 0)
        return 0;
    // Tested before the cap below: the constant is the largest unsigned value and would otherwise
    // become 50 lines.
    if (wheelLines == WHEEL_PAGESCROLL)
        return visibleRows;
    return static_cast<int>(std::min(wheelLines, 50u));
}

// Fine wheels send parts of a notch, so the rest is carried over: 100 kept plus 50 gives one notch
// and keeps 30. The sum is made in 64 bits so that it cannot overflow.
int TakeNotches(int& accumulator, int delta)
{
    int64_t sum = static_cast<int64_t>(accumulator) + delta;
    int64_t notches = sum / WHEEL_DELTA; // towards zero: the rest keeps the sign of the sum
    accumulator = static_cast<int>(sum - notches * WHEEL_DELTA);
    return static_cast<int>(notches);
}

// The target may lie outside the range, such as -1 from column 0, and the caller has to clamp it.
// For other codes, such as the end of a scroll, it returns false and leaves column untouched.
bool HScrollTarget(int code, int firstColumn, int visibleColumns, int maxFirstColumn, int trackPosition,
                   int& column)
{
    switch (code) {
    case SB_LINELEFT: column = firstColumn - 1; return true;
    case SB_LINERIGHT: column = firstColumn + 1; return true;
    case SB_PAGELEFT: column = firstColumn - visibleColumns; return true;
    case SB_PAGERIGHT: column = firstColumn + visibleColumns; return true;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: column = trackPosition; return true;
    case SB_LEFT: column = 0; return true;
    case SB_RIGHT: column = maxFirstColumn; return true;
    default: return false;
    }
}

bool VScrollTarget(int code, int firstRow, int visibleRows, int rowCount, int trackPosition, int& row)
{
    switch (code) {
    case SB_LINEUP: row = firstRow - 1; return true;
    case SB_LINEDOWN: row = firstRow + 1; return true;
    case SB_PAGEUP: row = firstRow - visibleRows; return true;
    case SB_PAGEDOWN: row = firstRow + visibleRows; return true;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: row = trackPosition; return true;
    case SB_TOP: row = 0; return true;
    // This is past the last possible first row, so here too the caller must clamp.
    case SB_BOTTOM: row = rowCount; return true;
    default: return false;
    }
}

// With a row height of 20, a row, a small space and a row give 0, 20, 30, 50. The closing entry is
// the height of all rows, and an empty list gives a single 0.
std::vector<int32_t> RowTops(const std::vector<int32_t>& kinds, int rowHeight)
{
    std::vector<int32_t> tops(kinds.size() + 1, 0);
    for (size_t i = 0; i < kinds.size(); i++)
        tops[i + 1] = tops[i] + (kinds[i] == KindSmallSpace ? rowHeight / 2 : rowHeight);
    return tops;
}

// The height left over when the rows do not fill the window: 300 high with margins of 2 and rows
// of 200 leaves 96. Rows that fill it or more give 0, never a negative shift.
int BottomOffset(int clientHeight, int margin, int rowsHeight)
{
    return std::max(0, clientHeight - 2 * margin - rowsHeight);
}

} // namespace PlvList
