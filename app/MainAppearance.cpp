// Following the taskbar's colour and Windows' colour settings while the menu runs.
#include "app/MainWindow.h"

#include "appearance/Backgrounds.h"
#include "appearance/Theme.h"
#include "appearance/ui/SettingsDialog.h"
#include "base/Log.h"
#include "listview/ListWindow.h"
#include "widgets/ui/Panes.h"

void MainWindow::StartBackgrounds()
{
    PlvBackgrounds::SetDecodeWindow(hwnd, MsgBackgroundsDecoded);
    // The pictures are built for the window's size along with their decode: scaling a large one takes
    // seconds as well.
    RECT client = {};
    if (GetClientRect(hwnd, &client))
        (void)PlvBackgrounds::Resize(client.right, client.bottom, dpi, false); // nothing is drawn yet
    PlvBackgrounds::ApplySoon(PlvBackgrounds::ReadWindowSource(), 0);
    PlvBackgrounds::ApplySoon(PlvBackgrounds::ReadWidgetsSource(), 1);
}

void MainWindow::TakeDecodedBackgrounds(LPARAM lParam)
{
    if (!PlvBackgrounds::TakeDecoded(hwnd, MsgBackgroundsDecoded, lParam))
        return;
    // Only the colours change (every surface takes its palette from the background as it paints): the
    // window and its lists are drawn again where they stand.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    PlvList::InvalidateAll();
    // An open settings window waits for a picture the user just added, to say when it cannot be read.
    PlvSettings::NoteBackgroundsDecoded();
    PlvLog::Print("menu", "backgrounds: the decoded pictures are drawn");
}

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
        PlvTheme::ForgetWindowsTheme();
        if (PlvTheme::ThemeSetting() == PlvTheme::ThemeAsWindows || PlvBackgrounds::UsesTaskbar()) {
            PlvBackgrounds::ReloadSoon();
            RefreshAppearance();
        }
        ScheduleAppearanceRefresh(1000);
    } else if (wParam == SPI_SETDESKWALLPAPER) {
        ScheduleAppearanceRefresh(1000);
    }
}
