// Test helper: puts a child window of class "Start" into the taskbar ("Shell_TrayWnd") over
// Wine's own Start button, the shape Windows 10 gives its Start button, so that the program's
// Windows search finds a real window on a real taskbar. It stays until the named event given
// as its argument is set (or 60 s pass), then removes the window.
// Usage: plv_start_button EVENTNAME
#include <windows.h>

#include <shellapi.h>

#include <cstdio>

namespace {

LRESULT CALLBACK StartProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND WaitForTray()
{
    for (int i = 0; i < 200; i++) {
        if (HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr))
            return tray;
        Sleep(25);
    }
    return nullptr;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc != 2) {
        fprintf(stderr, "usage: plv_start_button EVENTNAME\n");
        return 2;
    }
    HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, argv[1]);
    HWND tray = WaitForTray();
    if (!quit || !tray) {
        fprintf(stderr, "no taskbar\n");
        return 1;
    }
    // Over Wine's button when there is one, else at the taskbar's left end.
    RECT place = {0, 0, 48, 0};
    RECT trayClient = {};
    GetClientRect(tray, &trayClient);
    place.bottom = trayClient.bottom;
    if (HWND button = FindWindowExW(tray, nullptr, L"Button", nullptr)) {
        RECT screen = {};
        GetWindowRect(button, &screen);
        MapWindowPoints(HWND_DESKTOP, tray, reinterpret_cast<POINT*>(&screen), 2);
        place = screen;
    }

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = StartProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"Start";
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassW(&windowClass);
    HWND start = CreateWindowExW(0, L"Start", L"Start", WS_CHILD | WS_VISIBLE, place.left, place.top,
                                 place.right - place.left, place.bottom - place.top, tray, nullptr,
                                 windowClass.hInstance, nullptr);
    if (!start) {
        fprintf(stderr, "cannot create the Start window: %lu\n", GetLastError());
        return 1;
    }
    SetWindowPos(start, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    ULONGLONG end = GetTickCount64() + 60000;
    for (;;) {
        ULONGLONG now = GetTickCount64();
        if (now >= end)
            break;
        DWORD wait = MsgWaitForMultipleObjects(1, &quit, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        if (wait != WAIT_OBJECT_0 + 1)
            break;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    DestroyWindow(start);
    CloseHandle(quit);
    return 0;
}
