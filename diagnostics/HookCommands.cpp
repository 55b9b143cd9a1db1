// The hook host as the command line sees it: its pipe, its start-up task, who runs, and the
// Start button as the host finds it.
#include "base/Log.h"
#include "diagnostics/Commands.h"
#include "integration/HookHost.h"
#include "integration/HookPipe.h"
#include "integration/StartupTask.h"

#include <objbase.h>

namespace PlvTest {

namespace {

// A named mutex exists when it opens, or when it is there but closed to this process.
int MutexRunning(const wchar_t* name)
{
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name);
    if (mutex) {
        CloseHandle(mutex);
        return 1;
    }
    return GetLastError() == ERROR_ACCESS_DENIED ? 1 : 0;
}

} // namespace

int HookState(Args&)
{
    // Without OLE1 DDE switched off: the command looks, it shows nothing.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Print("pipe=%s", Ascii(PlvHook::PipeName()).c_str());
    Print("task=%s\\%s registered=%d", Ascii(PlvHook::StartupTaskFolder).c_str(), Ascii(PlvHook::StartupTaskName).c_str(),
          PlvHook::HasStartupTask() ? 1 : 0);
    int kind = PlvHook::StartupTaskKind();
    Print("taskusers=%s", kind == 2 ? "all" : kind == 1 ? "one" : "none");
    Print("host_running=%d menu_running=%d", MutexRunning(L"Local\\TAVIK_Pilvandor_Hook"),
          MutexRunning(L"Local\\TAVIK_Pilvandor_Menu"));
    Print("menu_feature=%d", 1);
    Print("taskexe=%s ownexe=%s other=%s", Ascii(PlvHook::TaskProgram()).c_str(),
          Ascii(PlvHook::ProcessImagePath(GetCurrentProcessId())).c_str(), Ascii(PlvHook::ForeignTaskProgram()).c_str());
    Print("log=%s", Ascii(PlvLog::LogPath(false)).c_str());
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

int Locate(Args&)
{
    RECT rect = {};
    std::string how;
    bool found = PlvHook::StartButtonOnce(rect, how);
    Print("start_button=%s", how.c_str());
    if (found)
        Print("rect=%ld,%ld,%ld,%ld", rect.left, rect.top, rect.right, rect.bottom);
    Print("windows_start=%d", PlvHook::WindowsStartState());
    return found ? 0 : 1;
}

} // namespace PlvTest
