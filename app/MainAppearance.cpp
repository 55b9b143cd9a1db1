// Following the taskbar's colour and Windows' colour settings while the menu runs.
#include "app/MainWindow.h"

#include "appearance/Backgrounds.h"
#include "appearance/Theme.h"
#include "listview/ListWindow.h"
#include "widgets/ui/Panes.h"

void MainWindow::ScheduleAppearanceRefresh(UINT delay)
{
    // Only a background that follows the taskbar has anything to read again.
    if (hwnd && PlvBackgrounds::UsesTaskbar())
        SetTimer(hwnd, TimerAppearance, delay, nullptr);
}

void MainWindow::OnAppearanceTimer()
{
    KillTimer(hwnd, TimerAppearance);
    if (PlvBackgrounds::RefreshTaskbarColour())
        RefreshAppearance();
}

void MainWindow::RefreshAppearance()
{
    if (!hwnd)
        return;
    RefreshSearchTheme();
    ApplyLayout();
    // Row heights, icon and name sizes may have changed while the lists kept their rectangles, which
    // alone would not lay them out again; and without a background picture ApplyLayout repaints none.
    PlvList::RelayoutAll();
    PlvWidgets::RelayoutPanes();
    // A larger font makes the widgets taller and the footer's buttons wider: the window grows so
    // that none is left out.
    GrowForRoom();
    InvalidateRect(hwnd, nullptr, FALSE);
    PlvList::InvalidateAll();
}

void MainWindow::OnColourSettingChange(WPARAM wParam, const wchar_t* area)
{
    if (area && lstrcmpW(area, L"ImmersiveColorSet") == 0) {
        if (PlvTheme::ThemeSetting() == PlvTheme::ThemeAsWindows || PlvBackgrounds::UsesTaskbar()) {
            PlvBackgrounds::Reload();
            RefreshAppearance();
        }
        ScheduleAppearanceRefresh(1000);
    } else if (wParam == SPI_SETDESKWALLPAPER) {
        ScheduleAppearanceRefresh(1000);
    }
}
