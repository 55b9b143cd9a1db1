/*
 * Widens or narrows the window by as much as its right column of recent items and widgets has
 * changed, keeps it within the monitor's work area and saves the new place, then lays the content
 * out again.
 */
#include "app/MainWindow.h"

#include "app/Screen.h"
#include "listview/Tiles.h"
#include "panels/Recent.h"
#include "programs/ListSettings.h"
#include "widgets/Panes.h"

#include <algorithm>

void MainWindow::FitRightColumn(int old)
{
    if (hwnd && !PlvSettings::WidthLocked()) {
        auto m = [this](int n) { return PlvScreen::Scale(n, dpi); };
        const int g = m(2);
        const bool recent = PlvRecent::ShownOnRight();
        const bool widgets = PlvWidgets::SideHasWidgets(1);
        int natural = recent ? (PlvRecent::IsIconView() ? 2 * m(4) + 2 * PlvList::LeftTileWidth(dpi) : m(240)) : 0;
        if (widgets)
            natural = std::max(natural, PlvWidgets::AutoWidth(dpi));
        int column = 0;
        if (recent || widgets) {
            // A width set by the user (-1 when there is none) wins over the natural one, but
            // neither goes below the scaled 80.
            const int w = std::max(m(80), recentWidthUser >= 0 ? recentWidthUser : natural);
            column = w > 0 ? w + 2 * g + 3 : 0;
        }
        // Padded just as the new column is, so an old width of 200 and a new one of 240 differ by
        // 40; zero or less means there was no column.
        const int before = old <= 0 ? 0 : old + 2 * g + 3;
        if (column != before) {
            RECT window{};
            GetWindowRect(hwnd, &window);
            MONITORINFO monitor = {sizeof(monitor)};
            GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
            const RECT& work = monitor.rcWork;
            int width = window.right - window.left + column - before;
            width = std::max(m(240), std::min(width, static_cast<int>(work.right - work.left)));
            // A window that would pass the right edge moves left: at 1700 and 400 wide in a work
            // area of 0 to 1920, it goes to 1520.
            const int left = std::max(static_cast<int>(work.left),
                                      std::min(static_cast<int>(window.left), static_cast<int>(work.right) - width));
            SetWindowPos(hwnd, nullptr, left, window.top, width, window.bottom - window.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            SavePlace();
        }
    }
    // Needed even when the window keeps its size, since the column's content may have changed.
    ApplyLayout();
    if (hwnd)
        InvalidateRect(hwnd, nullptr, FALSE);
}
