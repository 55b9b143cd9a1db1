// The settings window opened from the title band or a widget pane.
#include "app/MainBottom.h"
#include "app/MainWindow.h"
#include "appearance/ui/SettingsDialog.h"
#include "base/App.h"
#include "base/Lang.h"
#include "listview/Popups.h"

void MainWindow::OpenSettings(int page)
{
    PlvSettings::Result result = PlvSettings::ShowDialog(hwnd, page == 1);
    openMenuKind = 0;
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, hwnd, 0};
    trackingMouse = TrackMouseEvent(&track) != FALSE;
    SetHover(0, -1);
    // A collection given back its name shows it on its tab.
    if (result.ReloadBottom)
        PlvTabs::Reload(*this);
    if (result.Relayout || result.ReloadBottom)
        ApplyLayout();
    SendMessageW(hwnd, MsgAppearanceChanged, 0, 0);
    InvalidateRect(hwnd, nullptr, FALSE);
    if (result.Restart)
        Restart(PlvLang::Translate(L"The language is saved."));
}
