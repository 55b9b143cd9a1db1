// Room for the widgets: the window's size is fitted once at the first start, so whatever makes a
// pane need more room later (a widget added or moved, its settings, a countdown, a larger font)
// would leave widgets undrawn and out of reach. The window grows for them instead.
#include "app/MainWindow.h"

#include "app/MainBottom.h"
#include "base/Log.h"
#include "base/Screen.h"
#include "listview/LeftPanel.h"
#include "listview/ListWindow.h"
#include "listview/Metrics.h"
#include "panels/Recent.h"

#include <algorithm>

namespace {

// The Windows Folders list's own rows, without the recent rows at its top.
int FolderRowsNow()
{
    return PlvList::RowCount(PlvList::FoldersView) - PlvRecent::RecentRowCount();
}

} // namespace

int MainWindow::HeightForWidgets(const RECT& workArea) const
{
    RECT window = {}, client = {};
    if (!hwnd || !GetWindowRect(hwnd, &window) || !GetClientRect(hwnd, &client))
        return -1;
    const int width = client.right;
    const std::vector<std::wstring> slotTexts = PlvTabs::SlotTexts(*this);
    // The recent rows the user asked for count, not those the present size leaves them: a taller
    // window gives them their room back before the widgets below them.
    const int band = PlvList::FoldersBandFor(FolderRowsNow(), dpi);
    auto whole = [&](int height) {
        const MainLayout layout =
            MainLayout::Compute(width, height, dpi, leftWidthUser, &slotTexts, recentWidthUser, widgetsHeightUser);
        return MainLayout::WidgetsWhole(layout, dpi, band);
    };
    const int frame = (window.bottom - window.top) - client.bottom;
    const int most = std::min(static_cast<int>(workArea.bottom - workArea.top), PlvScreen::MaxWindowSide) - frame;
    if (whole(client.bottom))
        return client.bottom;
    return MainLayout::SmallestWholeHeight(client.bottom + 1, most, PlvList::RowHeight(dpi), whole);
}

bool MainWindow::GrowForWidgets()
{
    if (!hwnd || moving || splitterDrag || IsIconic(hwnd) || IsZoomed(hwnd))
        return true;
    RECT window = {}, client = {};
    HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetWindowRect(hwnd, &window) || !GetClientRect(hwnd, &client) || !GetMonitorInfoW(monitor, &info))
        return true;
    const int height = HeightForWidgets(info.rcWork);
    if (height < 0) {
        PlvLog::Print("menu", "no room for every widget within the work area's height");
        return false;
    }
    if (height <= client.bottom)
        return true;
    const int width = window.right - window.left;
    const int windowHeight = height + (window.bottom - window.top) - client.bottom;
    RECT rect = window;
    if (attachedToStart) {
        PlaceOnMonitor(rect, monitor, width, windowHeight);
    } else {
        // A window the user put elsewhere keeps its top edge unless its bottom would leave the work area.
        rect.bottom = rect.top + windowHeight;
        const LONG below = std::max(0L, rect.bottom - info.rcWork.bottom);
        rect.top -= below;
        rect.bottom -= below;
    }
    SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    PlvLog::Print("menu", "grown to %ldx%ld for the widgets", rect.right - rect.left, rect.bottom - rect.top);
    SavePlace();
    return true;
}
