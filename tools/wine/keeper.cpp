// Holds Wine's "shell" desktop open for the length of a test run. Without a holder the desktop
// is torn down after every program and re-created for the next one, which costs time and races
// the taskbar: a program started at that moment finds no Shell_TrayWnd.
//   plv_wine_keeper.exe        join the desktop, wait for the taskbar, mark C:\plv-keeper.ready
//   plv_wine_keeper.exe quit   end the running keeper
//   plv_wine_keeper.exe crashed PID EVENT
//                              the prefix's crash debugger: ends the crashed process with exit
//                              code 3 (winedbg --auto would hold it until the run's time-out)
#include <windows.h>

#include <cwchar>

static const DWORD CrashedExitCode = 3;

static int EndCrashedProcess(const wchar_t* arguments)
{
    wchar_t* end = nullptr;
    DWORD pid = wcstoul(arguments, &end, 10);
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    if (!process)
        return 1;
    BOOL ended = TerminateProcess(process, CrashedExitCode);
    CloseHandle(process);
    return ended ? 0 : 1;
}

static const wchar_t QuitEventName[] = L"Local\\PlvWineKeeperQuit";

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR cmdLine, int)
{
    if (cmdLine && lstrcmpiW(cmdLine, L"quit") == 0) {
        HANDLE quit = OpenEventW(EVENT_MODIFY_STATE, FALSE, QuitEventName);
        if (!quit)
            return 1;
        SetEvent(quit);
        CloseHandle(quit);
        return 0;
    }

    if (cmdLine && wcsncmp(cmdLine, L"crashed ", 8) == 0)
        return EndCrashedProcess(cmdLine + 8);

    HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, QuitEventName);
    if (!quit)
        return 1;
    // A window of our own makes this process a member of the desktop.
    HWND window = CreateWindowExW(0, L"STATIC", L"plv wine keeper", WS_POPUP, 0, 0, 1, 1,
                                  nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 400 && !FindWindowW(L"Shell_TrayWnd", nullptr); i++)
        Sleep(25);
    HANDLE ready = CreateFileW(L"C:\\plv-keeper.ready", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready != INVALID_HANDLE_VALUE)
        CloseHandle(ready);
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &quit, FALSE, INFINITE, QS_ALLINPUT);
        if (r != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    DestroyWindow(window);
    DeleteFileW(L"C:\\plv-keeper.ready");
    CloseHandle(quit);
    return 0;
}
