// The settings window opened from the title band or a widget pane.
#include "app/MainBottom.h"
#include "app/MainWindow.h"
#include "appearance/ui/SettingsDialog.h"
#include "base/Lang.h"
#include "base/Payloads.h"

void MainWindow::OpenSettings(int page)
{
    // One settings window at a time: the open one comes to the front instead.
    if (HWND open = PlvSettings::OpenDialog()) {
        SetForegroundWindow(open);
        return;
    }
    RECT before = {}, client = {};
    GetWindowRect(hwnd, &before);
    GetClientRect(hwnd, &client);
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
    PlvPayloads::SendCommand(hwnd, MsgAppearanceChanged);
    // The preview grows the window for the widgets and the footer; what stands now (Cancel, or a
    // preview taken back) may fit the size it had before, and then it has that size again.
    RECT after = {};
    GetWindowRect(hwnd, &after);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    const bool grown = after.right - after.left >= before.right - before.left &&
                       after.bottom - after.top >= before.bottom - before.top && !EqualRect(&after, &before);
    if (grown && GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info) &&
        HoldsAllAt(client.right, client.bottom, info.rcWork)) {
        SetWindowPos(hwnd, nullptr, before.left, before.top, before.right - before.left, before.bottom - before.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SavePlace();
    }
    InvalidateRect(hwnd, nullptr, FALSE);
    if (result.Restart)
        Restart(PlvLang::Translate(L"The language is saved."));
}
