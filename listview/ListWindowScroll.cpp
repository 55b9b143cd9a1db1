// The window side of list geometry: laying a list out for its window, its scroll bars, and the
// scroll bars' and wheels' messages.
#include "listview/GroupPick.h"
#include "listview/Layout.h"
#include "listview/LeftPanel.h"
#include "listview/ListWindow.h"
#include "listview/Metrics.h"
#include "listview/Popups.h"
#include "listview/Scroll.h"
#include "listview/Tiles.h"
#include "panels/Recent.h"
#include "programs/ListSettings.h"

#include <algorithm>

namespace PlvList {

namespace {

// The part of the wheel that has not made a whole notch yet: rows for every list, columns for
// the programs list.
int rowWheel = 0;
int columnWheel = 0;

void SetBar(HWND window, int bar, const ScrollBar& values)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = values.minimum;
    info.nMax = values.maximum;
    info.nPage = static_cast<UINT>(std::max(values.page, 0));
    info.nPos = values.position;
    SetScrollInfo(window, bar, &info, TRUE);
}

int ClientWidth(const ListView& list)
{
    RECT client = {};
    if (!list.hwnd || !GetClientRect(list.hwnd, &client))
        return 0;
    return client.right;
}

int ClientHeight(const ListView& list)
{
    RECT client = {};
    if (!list.hwnd || !GetClientRect(list.hwnd, &client))
        return 0;
    return client.bottom;
}

// One row move of the wheel or the scroll bar: clamped; on a change the pop-ups of the cascade
// close, the hover goes and the bar follows.
void MoveFirstRow(ListView& list, int row)
{
    row = std::clamp(row, 0, std::max(0, MaxFirstRow(list)));
    if (row == list.firstRow)
        return;
    if (&list == CascadeRoot)
        ClosePopups(1);
    list.firstRow = row;
    list.hoverRow = -1;
    UpdateVScroll(list);
    Invalidate(list);
}

unsigned int WheelLines()
{
    UINT lines = 3;
    if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
        lines = 3;
    return lines;
}

bool RectHoldsCursor(const ListView& list)
{
    if (!list.hwnd || !IsWindowVisible(list.hwnd))
        return false;
    RECT rect;
    POINT cursor;
    return GetWindowRect(list.hwnd, &rect) && GetCursorPos(&cursor) && PtInRect(&rect, cursor);
}

// The rows' tops, and for tiles their cells: a pass over the rows.
void LayOutRows(ListView& list, bool tiles, int n, int h, int dpi)
{
    list.cellRects.clear();
    list.rowTops.clear();
    // A list without varying heights reads no row here: the results list makes its rows only
    // when they are shown.
    std::vector<int32_t> kinds;
    if (&list == &ItemsView && tiles) {
        for (const ListItem& row : Rows(list)) {
            if (row.kind == KindLine)
                kinds.push_back(TileLine);
            else if (row.kind >= KindSpace && row.kind <= KindEndOfGroups)
                kinds.push_back(TileEmpty);
            else if (row.kind == KindCollection)
                kinds.push_back(TileFullRow);
            else
                kinds.push_back(TileIcon);
        }
    } else if (&list == &RecentView && tiles) {
        kinds.assign(static_cast<size_t>(n), TileIcon);
    } else if (&list == &FoldersView && tiles) {
        kinds = FoldersTileKinds();
    }
    if (tiles) {
        int total = 0;
        list.cellRects = LayoutTiles(kinds, list.columnWidths[0], dpi, &total);
        list.rowTops.assign(static_cast<size_t>(n) + 1, 0);
        for (int i = 0; i < n && i < static_cast<int>(list.cellRects.size()); i++)
            list.rowTops[static_cast<size_t>(i)] = list.cellRects[static_cast<size_t>(i)].top;
        list.rowTops[static_cast<size_t>(n)] = total;
    } else if (list.varyingHeights) {
        for (const ListItem& row : Rows(list))
            kinds.push_back(row.kind);
        list.rowTops = RowTops(kinds, h);
    }
}

} // namespace

void LayoutColumns(ListView& list)
{
    if (!list.hwnd)
        return;
    RECT outer = {};
    GetWindowRect(list.hwnd, &outer);
    int width = outer.right - outer.left, height = outer.bottom - outer.top;
    int dpi = ListDpi();
    std::vector<int32_t> widths;
    std::vector<bool> folders;
    MeasureNames(Rows(list), dpi, widths, folders);
    // The group picker's rows carry a tick area before their names.
    if (PlvGroupPick::IsPickerList(list)) {
        for (int32_t& width : widths)
            width += PlvGroupPick::TickBoxWidth();
    }
    bool vertical = PlvSettings::ScrollVertically();
    ColumnLayout layout = vertical
                              ? LayoutVertical(widths, folders, width, height, dpi, PlvSettings::LockWidthValue())
                              : LayoutHorizontal(widths, folders, width, height, dpi);
    list.verticalColumns = vertical;
    list.rowsPerColumn = layout.rowsPerColumn;
    list.visibleColumns = layout.visibleColumns;
    list.maxFirstColumn = layout.maxFirstColumn;
    SetColumnWidths(list, layout.columnWidths);
    list.rowTops.clear();
    list.cellRects.clear();
    list.firstColumn = std::clamp(list.firstColumn, 0, std::max(0, list.maxFirstColumn));
    list.firstRow = vertical ? std::clamp(list.firstRow, 0, std::max(0, layout.maxFirstRow)) : 0;

    ScrollBar horizontal;
    horizontal.maximum = list.columnCount < 2 ? 0 : list.columnCount - 1;
    horizontal.page = (!vertical && layout.scrolls) ? list.visibleColumns : std::max(list.columnCount, 1);
    horizontal.position = list.firstColumn;
    SetBar(list.hwnd, SB_HORZ, horizontal);

    ScrollBar verticalBar;
    verticalBar.maximum = list.rowsPerColumn < 2 ? 0 : list.rowsPerColumn - 1;
    verticalBar.page = (vertical && layout.scrolls) ? layout.rowsThatFit : std::max(list.rowsPerColumn, 1);
    verticalBar.position = list.firstRow;
    SetBar(list.hwnd, SB_VERT, verticalBar);
    Invalidate(list);
}

void LayoutSingleColumn(ListView& list)
{
    if (!list.hwnd)
        return;
    int n = RowCount(list);
    int dpi = ListDpi();
    int m = ViewMargin(list);
    int h = RowHeight(dpi);
    list.rowsPerColumn = std::max(n, 1);
    SetColumnWidths(list, {std::max(0, ClientWidth(list) - 2 * m)});
    const bool tiles = (&list == &ItemsView && list.varyingHeights && PlvSettings::LeftIconView()) ||
                       (&list == &RecentView && PlvRecent::IsIconView()) ||
                       (&list == &FoldersView && PlvRecent::IconViewShown());
    LaidRows laid;
    laid.stamp = list.rowsStamp;
    laid.root = list.root;
    laid.count = n;
    laid.rowHeight = h;
    laid.varying = list.varyingHeights;
    laid.tiles = tiles;
    if (tiles) {
        const TileMetrics metrics = TileMetricsFor(dpi);
        laid.width = list.columnWidths[0];
        laid.tile = metrics.tile;
        laid.tileHeight = metrics.tileHeight;
        laid.lineHeight = metrics.lineHeight;
    }
    // The same rows at the same sizes have the same tops, and tiles the same cells at any width wider than
    // a tile, which their rectangles take when asked (RowRect): a large panel's window resized at a first
    // start laid every row out again at each size.
    LaidRows across = laid;
    across.width = list.laid.width;
    const bool kept = list.rowsStamp != 0 && across == list.laid &&
                      (laid.width == list.laid.width || (laid.width > laid.tile && list.laid.width > laid.tile));
    if (!kept) {
        LayOutRows(list, tiles, n, h, dpi);
        list.laid = laid;
    }
    list.firstRow = std::clamp(list.firstRow, 0, std::max(0, MaxFirstRow(list)));
    list.topOffset = 0;
    if (list.bottomAlign) {
        int rowsHeight = list.rowTops.size() == static_cast<size_t>(n) + 1 ? list.rowTops[static_cast<size_t>(n)]
                                                                            : n * h;
        list.topOffset = BottomOffset(ClientHeight(list), m, rowsHeight);
    }
    UpdateVScroll(list);
    Invalidate(list);
}

void UpdateVScroll(ListView& list)
{
    if (!list.hwnd)
        return;
    int count = list.verticalColumns ? list.rowsPerColumn : RowCount(list);
    SetBar(list.hwnd, SB_VERT, VerticalBar(count, MaxFirstRow(list), list.firstRow));
}

void ScrollToRow(ListView& list, int row)
{
    MoveFirstRow(list, row);
}

void ScrollIntoView(ListView& list, int row)
{
    int target = ScrollIntoViewRow(list.firstRow, row, VisibleRows(list));
    if (target != list.firstRow)
        ScrollToRow(list, target);
}

int CurrentWheelStep(const ListView& list)
{
    return WheelStep(WheelLines(), VisibleRows(list));
}

void WheelRows(ListView& list, int delta)
{
    int step = CurrentWheelStep(list);
    if (step == 0)
        return;
    int notches = TakeNotches(rowWheel, delta);
    for (; notches > 0; notches--)
        MoveFirstRow(list, list.firstRow - step);
    for (; notches < 0; notches++)
        MoveFirstRow(list, list.firstRow + step);
}

void ScrollToColumn(ListView& list, int column)
{
    column = std::clamp(column, 0, std::max(0, list.maxFirstColumn));
    if (column == list.firstColumn)
        return;
    // The pop-ups below the list: every pop-up for the programs list, the deeper ones for a pop-up.
    ClosePopups(list.level + 1);
    list.firstColumn = column;
    list.hoverRow = -1;
    if (list.hwnd) {
        SCROLLINFO info = {};
        info.cbSize = sizeof(info);
        info.fMask = SIF_POS;
        info.nPos = column;
        SetScrollInfo(list.hwnd, SB_HORZ, &info, TRUE);
    }
    Invalidate(list);
}

void ScrollMainToColumn(int column)
{
    ScrollToColumn(MainView, column);
}

void OnHScroll(ListView& list, int code)
{
    if (code > SB_RIGHT)
        return;
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    if (list.hwnd)
        GetScrollInfo(list.hwnd, SB_HORZ, &info);
    int column = list.firstColumn;
    if (HScrollTarget(code, list.firstColumn, list.visibleColumns, list.maxFirstColumn, info.nTrackPos, column))
        ScrollToColumn(list, column);
}

void OnVScroll(ListView& list, int code)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
    if (list.hwnd)
        GetScrollInfo(list.hwnd, SB_VERT, &info);
    int row = list.firstRow;
    if (VScrollTarget(code, list.firstRow, VisibleRows(list), RowCount(list), info.nTrackPos, row))
        ScrollToRow(list, row);
}

namespace {

// A pop-up wider than its work area under the cursor scrolls its columns with either wheel, the
// deepest first; true when one took the delta.
bool WheelPopupColumns(int delta)
{
    for (auto popup = PopupStack.rbegin(); popup != PopupStack.rend(); ++popup) {
        ListView& list = **popup;
        if (list.maxFirstColumn <= 0 || !RectHoldsCursor(list))
            continue;
        int notches = TakeNotches(columnWheel, delta);
        for (; notches > 0; notches--)
            ScrollToColumn(list, list.firstColumn + 1);
        for (; notches < 0; notches++)
            ScrollToColumn(list, list.firstColumn - 1);
        return true;
    }
    return false;
}

} // namespace

void OnHorizontalWheel(int delta)
{
    if (WheelPopupColumns(delta))
        return;
    if (MainView.verticalColumns)
        return;
    int notches = TakeNotches(columnWheel, delta);
    for (; notches > 0; notches--)
        ScrollToColumn(MainView, MainView.firstColumn + 1);
    for (; notches < 0; notches++)
        ScrollToColumn(MainView, MainView.firstColumn - 1);
}

void OnWheel(int delta, bool horizontal)
{
    // As in the programs list's sideways layout, a notch towards the user scrolls right.
    if (WheelPopupColumns(horizontal ? delta : -delta))
        return;
    if (!horizontal) {
        for (ListView* list : {&ResultsView, &FoldersView, &ItemsView, &RecentView}) {
            if (RectHoldsCursor(*list)) {
                WheelRows(*list, delta);
                return;
            }
        }
    }
    if (!MainView.verticalColumns) {
        OnHorizontalWheel(horizontal ? delta : -delta);
        return;
    }
    if (!horizontal)
        WheelRows(MainView, delta);
}

bool MeasureMainNames(int dpi, std::vector<int32_t>& widths, std::vector<bool>& folders)
{
    widths.clear();
    folders.clear();
    if (!CurrentTree || !MainView.root)
        return false;
    MeasureNames(Rows(MainView), dpi, widths, folders);
    return true;
}

int MainListVerticalWidth(int dpi)
{
    std::vector<int32_t> widths;
    std::vector<bool> folders;
    if (!MeasureMainNames(dpi, widths, folders))
        return 0;
    return VerticalListWidth(widths, folders, dpi);
}

} // namespace PlvList
