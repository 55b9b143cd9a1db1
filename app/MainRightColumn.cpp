// The right column beside the programs (recent programs or widgets): the window grows or shrinks
// with it, so that showing or hiding it leaves the middle as the user sized it.
#include "app/MainWindow.h"

#include "base/Screen.h"
#include "listview/LeftPanel.h"
#include "listview/Tiles.h"
#include "panels/Recent.h"
#include "programs/ListSettings.h"
#include "widgets/ui/Panes.h"
#include "widgets/WidgetList.h"

#include <algorithm>

bool MainWindow::HasRightColumn()
{
    return PlvRecent::ShownOnRight() || PlvWidgets::SideHasWidgets(1);
}

int MainWindow::RecentColumnWidth(int dpi)
{
    if (PlvRecent::IsIconView())
        return 2 * (PlvList::LeftTileWidth(dpi) + PlvList::MarginAtDpi(dpi));
    return PlvScreen::Scale(240, dpi);
}

int MainWindow::RightColumnSpan(int width, int dpi)
{
    // The column, the splitter line of 3 px and a gap of 2 px scaled on each side of it.
    return width > 0 ? width + 2 * PlvScreen::Scale(2, dpi) + 3 : 0;
}

RECT MainWindow::ResizedInWorkArea(const RECT& window, const RECT& workArea, int width, int dpi)
{
    width = std::min(width, static_cast<int>(workArea.right - workArea.left));
    width = std::max(width, PlvScreen::Scale(240, dpi));
    int left = std::min(static_cast<int>(window.left), static_cast<int>(workArea.right) - width);
    left = std::max(left, static_cast<int>(workArea.left));
    return {left, window.top, left + width, window.bottom};
}

RECT MainWindow::RightColumnFit(const RECT& window, const RECT& workArea, int oldSpan, int newSpan, int dpi)
{
    if (oldSpan == newSpan)
        return window;
    return ResizedInWorkArea(window, workArea, static_cast<int>(window.right - window.left) + (newSpan - oldSpan),
                             dpi);
}

void MainWindow::FitRightColumn(int old)
{
    if (!hwnd)
        return;
    if (!PlvSettings::WidthLocked()) {
        int newSpan = RightColumnSpan(RightColumnWidthToCome(), dpi);
        int oldSpan = RightColumnSpan(std::max(old, 0), dpi);
        RECT window = {};
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof(monitor);
        if (newSpan != oldSpan && GetWindowRect(hwnd, &window) &&
            GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
            RECT fitted = RightColumnFit(window, monitor.rcWork, oldSpan, newSpan, dpi);
            SetWindowPos(hwnd, nullptr, fitted.left, fitted.top, fitted.right - fitted.left,
                         fitted.bottom - fitted.top, SWP_NOZORDER | SWP_NOACTIVATE);
            SavePlace();
        }
    }
    ApplyLayout();
    InvalidateRect(hwnd, nullptr, FALSE);
}
