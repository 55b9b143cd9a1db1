// The settings window opened from the title band or a widget pane, and the restart it may ask for.
#include "app/App.h"
#include "app/MainBottom.h"
#include "app/MainWindow.h"
#include "app/dialogs/SettingsDialog.h"
#include "app/lang/Lang.h"
#include "listview/Popups.h"

void MainWindow::OpenBandMenu(int kind)
{
    PlvList::CancelAll();
    if (kind != HitSettings)
        return; // the other band menus are not built yet
    openMenuKind = kind;
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    OpenSettings(0);
}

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

bool MainWindow::Restart(const std::wstring& reason)
{
    SavePlace();
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(path) + L"\"" + (floating ? L" -float" : L" -restarted");
    if (!floating)
        exiting = true; // WM_CLOSE now ends the menu instead of hiding it
    DWORD error = ERROR_BAD_PATHNAME;
    if (length > 0 && length < MAX_PATH) {
        STARTUPINFOW startup = {sizeof(startup)};
        PROCESS_INFORMATION process = {};
        if (CreateProcessW(path, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
            return true;
        }
        error = GetLastError();
    }
    std::wstring text = PlvLang::Format(
        L"TAVIK Start Menu could not restart (Windows error %1).\n\n%2 Close TAVIK Start Menu and start it again.",
        std::to_wstring(error), reason);
    MessageBoxW(hwnd, text.c_str(), PlvApp::ProductName, MB_OK | MB_ICONWARNING);
    return false;
}
