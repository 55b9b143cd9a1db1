#pragma once
// What the main window's commands ask of Windows, each through one call here so that a test can
// answer in Windows' place: the title band's menu, the Shift key, message boxes, the shell's
// open, the start of a new copy of the program, the settings file's pickers and merge dialog,
// the timer dialog and the word to the hook host. Empty members take the real calls.
#include "appearance/file/SettingsFile.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace PlvMainSeams {

using Conflicts = std::vector<std::pair<PlvSettingsFile::SettingValue, PlvSettingsFile::SettingValue>>;

struct Seams {
    // TrackPopupMenuEx with TPM_RETURNCMD: the chosen id, 0 for none.
    std::function<int(HMENU menu, UINT flags, int x, int y, HWND owner, const RECT* exclude)> trackMenu;
    std::function<bool()> shiftHeld;
    // MessageBoxW: the button pressed.
    std::function<int(HWND owner, const std::wstring& text, const std::wstring& title, UINT flags)> box;
    // ShellExecuteExW; the error of a failure is left in GetLastError.
    std::function<BOOL(SHELLEXECUTEINFOW* info)> shellExecute;
    // GetModuleFileNameW of the executable, and CreateProcessW of it with the command line; each
    // leaves its error in GetLastError. The handles a start returns are closed through closeHandle.
    std::function<DWORD(wchar_t* buffer, DWORD size)> modulePath;
    std::function<BOOL(const wchar_t* path, wchar_t* commandLine, PROCESS_INFORMATION* process)> startProcess;
    std::function<BOOL(HANDLE handle)> closeHandle;
    std::function<bool(HWND owner, std::wstring& path)> pickExportFile;
    std::function<bool(HWND owner, const wchar_t* title, std::wstring& path)> pickRestoreFile;
    std::function<bool(HWND owner, const Conflicts& conflicts, std::vector<bool>& ticks)> mergeDialog;
    std::function<bool(HWND owner, bool lock, int action)> timerDialog;
    std::function<void(uint32_t code, uint32_t value, uint32_t value2)> sendToHost;
};

// Installs the test's answers; a default Seams puts every real call back.
void SetForTests(Seams seams);

int TrackMenu(HMENU menu, UINT flags, int x, int y, HWND owner, const RECT* exclude);
bool ShiftHeld();
int Box(HWND owner, const std::wstring& text, const std::wstring& title, UINT flags);
BOOL ShellExecute(SHELLEXECUTEINFOW* info);
DWORD ModulePath(wchar_t* buffer, DWORD size);
BOOL StartProcess(const wchar_t* path, wchar_t* commandLine, PROCESS_INFORMATION* process);
BOOL CloseProcessHandle(HANDLE handle);
bool PickExportFile(HWND owner, std::wstring& path);
bool PickRestoreFile(HWND owner, const wchar_t* title, std::wstring& path);
bool MergeDialog(HWND owner, const Conflicts& conflicts, std::vector<bool>& ticks);
bool TimerDialog(HWND owner, bool lock, int action);
void SendToHost(uint32_t code, uint32_t value, uint32_t value2);

} // namespace PlvMainSeams
