#pragma once
// The geometry every list window shares: rows to rectangles and points to rows in its three
// layouts (uniform rows in columns, rows of varying height, cells), and the arithmetic of its
// scroll positions, scroll bars and wheels. Each function that reads the list DPI or the window
// has a twin that takes the margin, row height and client height, so that it can be checked with
// exact numbers.
#include "listview/ListView.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace PlvList {

// 4 px scaled for a top-level list, 2 px scaled plus 1 for a pop-up.
int ViewMargin(int level, int dpi);
int ViewMargin(const ListView& list);

// columnWidths, columnCount and columnX from the widths and the column gap.
void SetColumnWidths(ListView& list, const std::vector<int32_t>& widths, int gap);
void SetColumnWidths(ListView& list, const std::vector<int32_t>& widths);

int ColumnLeft(const ListView& list, int column, int margin);
int ColumnLeft(const ListView& list, int column);

// The client rectangle of a valid row as the list shows it; empty for a row outside the layout. A
// column that the list's right edge cuts (a list that scrolls sideways) is shown as far as the edge
// where that holds the row's icon, an ellipsis and a folder's arrow, else not at all.
RECT RowRect(const ListView& list, int row, int margin, int rowHeight);
RECT RowRect(const ListView& list, int row);
// The row's whole place in its column, also where the list's edge cuts it.
RECT ColumnRowRect(const ListView& list, int row);
// The least width of a cut column that is still shown.
int LeastShownColumn(int dpi);

// The row at a client point, -1 for none.
int HitTest(const ListView& list, int x, int y, int margin, int rowHeight);
int HitTest(const ListView& list, int x, int y);

// Rows that fit the client height, at least 1.
int VisibleRows(int clientHeight, int margin, int rowHeight);
int VisibleRows(const ListView& list);
// The largest firstRow.
int MaxFirstRow(const ListView& list, int clientHeight, int margin, int rowHeight);
int MaxFirstRow(const ListView& list);
// The firstRow that brings the row into view with v visible rows (firstRow when it is in view).
int ScrollIntoViewRow(int firstRow, int row, int visibleRows);

// What SetScrollInfo gets for a bar over count positions whose largest first position is maxFirst.
struct ScrollBar {
    int minimum = 0;
    int maximum = 0;
    int page = 1;
    int position = 0;
};
ScrollBar VerticalBar(int count, int maxFirst, int firstRow);

// Rows that one wheel notch scrolls: 0 never scrolls, WHEEL_PAGESCROLL a page, else the lines
// but at most 50.
int WheelStep(unsigned int wheelLines, int visibleRows);
// Adds the delta to the accumulator and gives the whole notches it made: positive for deltas
// towards +120 (rows up, or columns right for the column accumulator), negative the other way.
// The accumulator keeps the rest.
int TakeNotches(int& accumulator, int delta);

// The column an SB_ code of WM_HSCROLL asks for, before clamping; false for codes that do nothing.
bool HScrollTarget(int code, int firstColumn, int visibleColumns, int maxFirstColumn, int trackPosition,
                   int& column);
// The row an SB_ code of WM_VSCROLL asks for, before clamping; false for codes that do nothing.
bool VScrollTarget(int code, int firstRow, int visibleRows, int rowCount, int trackPosition, int& row);

// Tops of rows of varying height: a small space takes half a row; rowCount + 1 entries.
std::vector<int32_t> RowTops(const std::vector<int32_t>& kinds, int rowHeight);
// The free height above bottom-aligned rows.
int BottomOffset(int clientHeight, int margin, int rowsHeight);

} // namespace PlvList
