/*
 * Passes the main window's requests to Windows and to the program's own dialogs, unless a
 * replacement is installed. One shared Seams object holds the replacements; the calling functions
 * look there first and otherwise make the real call with the same arguments. The choice is made
 * anew at each call, so a replacement works from the moment SetForTests returns.
 */
#include "app/MainSeams.h"

#include "integration/HookPipe.h"
#include "integration/Power.h"

#include <shellapi.h>

namespace PlvMainSeams {

namespace {

// Built on first use, so it is ready however early a caller comes. Access to its members is not
// locked.
Seams& Installed()
{
    static Seams seams;
    return seams;
}

} // namespace

// Replaces the whole set, so members left empty in the new one lose any earlier replacement.
void SetForTests(Seams seams)
{
    Installed() = std::move(seams);
}

int TrackMenu(HMENU menu, UINT flags, int x, int y, HWND owner, const RECT* exclude)
{
    if (Installed().trackMenu)
        return Installed().trackMenu(menu, flags, x, y, owner, exclude);
    // The structure's size must be set for Windows to accept it; without an exclude rectangle a
    // null pointer is passed instead.
    TPMPARAMS params = {sizeof(params), {}};
    if (exclude)
        params.rcExclude = *exclude;
    return static_cast<int>(TrackPopupMenuEx(menu, flags, x, y, owner, exclude ? &params : nullptr));
}

bool ShiftHeld()
{
    if (Installed().shiftHeld)
        return Installed().shiftHeld();
    // The high bit means the key is down and makes the SHORT negative. The state is that of the
    // thread's last retrieved message, not of this instant.
    return GetKeyState(VK_SHIFT) < 0;
}

int Box(HWND owner, const std::wstring& text, const std::wstring& title, UINT flags)
{
    if (Installed().box)
        return Installed().box(owner, text, title, flags);
    return MessageBoxW(owner, text.c_str(), title.c_str(), flags);
}

BOOL ShellExecute(SHELLEXECUTEINFOW* info)
{
    if (Installed().shellExecute)
        return Installed().shellExecute(info);
    return ShellExecuteExW(info);
}

DWORD ModulePath(wchar_t* buffer, DWORD size)
{
    if (Installed().modulePath)
        return Installed().modulePath(buffer, size);
    // A path that does not fit returns the buffer size itself: with 260 characters of room, 260
    // means cut off.
    return GetModuleFileNameW(nullptr, buffer, size);
}

BOOL StartProcess(const wchar_t* path, wchar_t* commandLine, PROCESS_INFORMATION* process)
{
    if (Installed().startProcess)
        return Installed().startProcess(path, commandLine, process);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    // The command line must be writable, since CreateProcessW may change it. On success the caller
    // owns both handles in process.
    return CreateProcessW(path, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, process);
}

BOOL CloseProcessHandle(HANDLE handle)
{
    if (Installed().closeHandle)
        return Installed().closeHandle(handle);
    return CloseHandle(handle);
}

bool PickExportFile(HWND owner, std::wstring& path)
{
    if (Installed().pickExportFile)
        return Installed().pickExportFile(owner, path);
    return PlvSettingsFile::PickExportFile(owner, path);
}

bool PickRestoreFile(HWND owner, const wchar_t* title, std::wstring& path)
{
    if (Installed().pickRestoreFile)
        return Installed().pickRestoreFile(owner, title, path);
    return PlvSettingsFile::PickRestoreFile(owner, title, path);
}

bool MergeDialog(HWND owner, const Conflicts& conflicts, std::vector<bool>& ticks)
{
    if (Installed().mergeDialog)
        return Installed().mergeDialog(owner, conflicts, ticks);
    return PlvSettingsFile::MergeDialog(owner, conflicts, ticks);
}

bool TimerDialog(HWND owner, bool lock, int action)
{
    if (Installed().timerDialog)
        return Installed().timerDialog(owner, lock, action);
    return PlvPower::TimerDialog(owner, lock, action);
}

void SendToHost(uint32_t code, uint32_t value, uint32_t value2)
{
    if (Installed().sendToHost) {
        Installed().sendToHost(code, value, value2);
        return;
    }
    PlvHook::SendToHost(code, value, value2);
}

} // namespace PlvMainSeams
