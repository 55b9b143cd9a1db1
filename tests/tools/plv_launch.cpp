// Calls the menu's launch operations as the menu does, for the end-to-end launch tests.
//   plv_launch.exe [-record] NAME PATH [ARGUMENTS]
// Starts PATH as the menu starts a row (the queue, the shell, the failure box); exits 0 when it
// started, 1 when it did not, 2 on wrong usage. With -record the start is noted as recent.
#include "launch/Launch.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return 2;
    int first = 1;
    bool record = false;
    if (argc > 1 && std::wstring(argv[1]) == L"-record") {
        record = true;
        first = 2;
    }
    if (argc - first < 2 || argc - first > 3)
        return 2;
    std::wstring name = argv[first];
    std::wstring path = argv[first + 1];
    std::wstring arguments = argc - first == 3 ? argv[first + 2] : L"";
    LocalFree(argv);

    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    bool started = PlvLaunch::StartWhenKeysUp(name, path, arguments, false, false, false, record);
    // A start that waits for Shift or Ctrl runs from the poll timer, through this message loop.
    MSG message;
    while (PlvLaunch::PendingCount() > 0 && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return started ? 0 : 1;
}
