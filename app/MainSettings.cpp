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
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    const bool monitor = GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info) != FALSE;
    const bool heldBefore = monitor && HoldsAllAt(client.right, client.bottom, info.rcWork);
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
    // preview taken back) may fit the size it had before, and then it has that size again. A size
    // that held less than all before the window opened (the user made it so) is kept as well: the
    // settings window is no reason to change it.
    RECT after = {};
    GetWindowRect(hwnd, &after);
    const bool grown = after.right - after.left >= before.right - before.left &&
                       after.bottom - after.top >= before.bottom - before.top && !EqualRect(&after, &before);
    if (grown && monitor && (!heldBefore || HoldsAllAt(client.right, client.bottom, info.rcWork))) {
        SetWindowPos(hwnd, nullptr, before.left, before.top, before.right - before.left, before.bottom - before.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SavePlace();
    }
    InvalidateRect(hwnd, nullptr, FALSE);
    if (result.Restart)
        Restart(PlvLang::Translate(L"The language is saved."));
}
