#include "launch/Launch.h"

#include "base/App.h"
#include "base/Errors.h"
#include "base/FileReads.h"
#include "base/Lang.h"
#include "base/Payloads.h"
#include "launch/shell/Apps.h"
#include "launch/shell/Shell.h"
#include "panels/Collections.h"
#include "panels/Recent.h"
#include "search/Matcher.h"
#include "search/SettingsItems.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>
#include <utility>
#include <vector>

namespace PlvLaunch {

namespace {

// The UI thread's own: the starts waiting for Shift and Ctrl, and the poll timer (0 when none).
std::vector<ProgramsViewImpl::PendingStart> queue;
UINT_PTR pollTimer = 0;
HWND mainWindow = nullptr;
Platform platform;
int wineLayer = -1; // -1: not looked for yet

bool KeysDown()
{
    if (platform.keysDown)
        return platform.keysDown();
    return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0 || (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}

bool Execute(SHELLEXECUTEINFOW& info)
{
    if (platform.execute)
        return platform.execute(info);
    return ShellExecuteExW(&info) != FALSE;
}

void Warn(const std::wstring& text)
{
    if (platform.warn)
        platform.warn(mainWindow, text);
    else
        MessageBoxW(mainWindow, text.c_str(), PlvApp::ProductName, MB_ICONWARNING);
}

void Record(const std::wstring& path, const std::wstring& name)
{
    if (platform.recordRecent)
        platform.recordRecent(path, name);
    else
        (void)PlvRecent::RecordStart(path, name);
}

void Post(UINT message, WPARAM wParam)
{
    if (platform.post)
        platform.post(mainWindow, message, wParam);
    else if (mainWindow)
        PlvPayloads::PostCommand(mainWindow, message, wParam);
}

// A path of the file system (a drive's or a share's), which the shell opens and may wait for.
bool IsFileSystemPath(const std::wstring& path)
{
    return (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') || path.compare(0, 2, L"\\\\") == 0;
}

} // namespace

void SetMainWindow(HWND window)
{
    mainWindow = window;
}

void SetPlatform(Platform replacement)
{
    platform = std::move(replacement);
}

size_t PendingCount()
{
    return queue.size();
}

bool PollRunning()
{
    return pollTimer != 0;
}

void SetWineLayer(bool on)
{
    wineLayer = on ? 1 : 0;
}

bool WineLayer()
{
    if (wineLayer < 0)
        wineLayer = PlvApp::RunsUnderWine() ? 1 : 0;
    return wineLayer == 1;
}

bool NamesUnknownClass(const std::wstring& path)
{
    const size_t begin = _wcsnicmp(path.c_str(), L"shell:", 6) == 0 ? 6 : 0;
    for (size_t at = begin; at < path.size();) {
        size_t end = path.find(L'\\', at);
        if (end == std::wstring::npos)
            end = path.size();
        // "::{" + 36 characters + "}": a segment that names a class.
        if (end - at == 40 && path.compare(at, 3, L"::{") == 0 && path[at + 39] == L'}') {
            const std::wstring key = L"CLSID\\" + path.substr(at + 2, 38);
            HKEY opened = nullptr;
            if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
                return true;
            RegCloseKey(opened);
        }
        at = end + 1;
    }
    return false;
}

bool GoesAsIdList(const std::wstring& path)
{
    return (path.size() >= 2 && path[0] == L':' && path[1] == L':') || PlvApps::IsAppsFolderName(path);
}

std::wstring FailureText(const ProgramsViewImpl::PendingStart& start, DWORD code)
{
    std::wstring text = PlvLang::Format(L"%1 could not be started.\n\n%2\n(Windows error %3)\n\n", start.name,
                                        PlvApp::SystemText(code, start.path),
                                        std::to_wstring(static_cast<unsigned long>(code)));
    text += start.path;
    if (!start.arguments.empty())
        text += L" " + start.arguments;
    return text;
}

bool ShellStart(const ProgramsViewImpl::PendingStart& start)
{
    // Windows' shell never ends resolving a shortcut that leads back to itself (Wine's dies in
    // it): such a shortcut is refused before it reaches the shell.
    std::vector<std::wstring> chain;
    std::wstring givenUp;
    if (PlvShell::ShortcutLoop(start.path, chain, &givenUp)) {
        Warn(PlvShell::ShortcutLoopText(start.name, chain));
        SetLastError(ERROR_CANT_RESOLVE_FILENAME);
        return false;
    }
    // The shell would wait for a file that does not answer as long as it takes, on this thread.
    if (givenUp.empty() && IsFileSystemPath(start.path) && !PlvFileReads::Answers(start.path))
        givenUp = start.path;
    if (!givenUp.empty()) {
        Warn(PlvShell::GivenUpText(givenUp));
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    // The shell opens a file by its plain path, which for a device name is the device: such a
    // shortcut starts its target as the shortcut gives it.
    std::wstring file = start.path, arguments = start.arguments, folder;
    bool runAsAdmin = start.runAsAdmin;
    if (PlvFileReads::NamesDevice(start.path)) {
        const PlvShell::ShortcutInfo link = PlvShell::ReadShortcut(start.path);
        if (!link.ok || link.target.empty()) {
            Warn(PlvShell::DeviceNameText(start.name, start.path));
            SetLastError(ERROR_BAD_PATHNAME);
            return false;
        }
        file = link.target;
        arguments = link.arguments.empty() ? arguments
                    : arguments.empty()     ? link.arguments
                                            : link.arguments + L" " + arguments;
        folder = link.workFolder;
        runAsAdmin = runAsAdmin || link.runAsAdmin;
    }
    if (WineLayer() && NamesUnknownClass(file)) {
        Warn(FailureText(start, ERROR_NOT_SUPPORTED));
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC | SEE_MASK_INVOKEIDLIST;
    info.hwnd = mainWindow;
    info.lpVerb = runAsAdmin ? L"runas" : nullptr;
    info.lpFile = file.c_str();
    info.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    // A kept Windows setting goes as a copy of its own ID list; a path the shell cannot parse is
    // still tried as a plain file name.
    PIDLIST_ABSOLUTE idList = nullptr;
    if (PCIDLIST_ABSOLUTE setting = PlvSearch::SettingItemFor(start.path))
        idList = ILCloneFull(setting);
    else if (GoesAsIdList(file) && FAILED(SHParseDisplayName(file.c_str(), nullptr, &idList, 0, nullptr)))
        idList = nullptr;
    if (idList) {
        info.lpIDList = idList;
        info.lpFile = nullptr;
    }
    bool started = Execute(info);
    DWORD code = started ? ERROR_SUCCESS : GetLastError();
    // Some shells (Wine's) take SEE_MASK_INVOKEIDLIST only together with an ID list and refuse a
    // plain path, a command name or a web address as a bad parameter; Windows never does. The
    // same start once more as the item's ID list, which serves full paths; when that is not to
    // be had or fails too, once more as the plain path without that option.
    if (!started && code == ERROR_INVALID_PARAMETER && !idList) {
        if (SUCCEEDED(SHParseDisplayName(file.c_str(), nullptr, &idList, 0, nullptr)) && idList) {
            info.lpIDList = idList;
            info.lpFile = nullptr;
            started = Execute(info);
            code = started ? ERROR_SUCCESS : GetLastError();
        }
        if (!started && code != ERROR_CANCELLED) {
            info.fMask &= ~static_cast<ULONG>(SEE_MASK_INVOKEIDLIST);
            info.lpIDList = nullptr;
            info.lpFile = file.c_str();
            started = Execute(info);
            code = started ? ERROR_SUCCESS : GetLastError();
        }
    }
    if (idList)
        CoTaskMemFree(idList);
    SetLastError(code);

    if (!started) {
        if (code != ERROR_CANCELLED)
            Warn(FailureText(start, code));
        return false;
    }
    if (start.recordRecent)
        Record(start.path, start.name);
    if (!start.keepOpen)
        Post(MsgHideUnlessPinned, 0);
    if (start.rememberSearch)
        Post(MsgStarted, start.keepOpen ? 1 : 0);
    return true;
}

void RunPendingStarts()
{
    if (pollTimer != 0) {
        KillTimer(nullptr, pollTimer);
        pollTimer = 0;
    }
    std::vector<ProgramsViewImpl::PendingStart> waiting = std::move(queue);
    queue.clear();
    for (const ProgramsViewImpl::PendingStart& start : waiting)
        (void)ProgramsViewImpl::LaunchNow(start);
}

void CALLBACK PendingTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    if (!KeysDown())
        RunPendingStarts();
}

bool StartWhenKeysUp(const std::wstring& name, const std::wstring& path, const std::wstring& arguments,
                     bool keepOpen, bool rememberSearch, bool runAsAdmin, bool recordRecent)
{
    ProgramsViewImpl::PendingStart start{name, path, arguments, keepOpen, rememberSearch, runAsAdmin, recordRecent};
    if (queue.empty() && !KeysDown())
        return ProgramsViewImpl::LaunchNow(start);
    // Behind whatever waits already, so that starts run in the order they were asked for.
    queue.push_back(std::move(start));
    if (pollTimer == 0) {
        pollTimer = SetTimer(nullptr, 0, 15, PendingTimerProc);
        if (pollTimer == 0)
            RunPendingStarts();
    }
    return true;
}

bool RunTypedCommand(const std::wstring& typed, bool keepOpen)
{
    std::wstring program, arguments;
    if (!PlvSearch::SplitCommandLine(typed, program, arguments))
        return false;
    return StartWhenKeysUp(PlvSearch::RunRowLabel(typed), program, arguments, keepOpen, true, false, false);
}

bool StartItem(const ListItem& item, bool keepOpen, bool rememberSearch)
{
    return StartWhenKeysUp(item.name, item.path, item.arguments, keepOpen, rememberSearch, item.runAsAdmin,
                           !PlvCollections::IsWebAddress(item.path));
}

} // namespace PlvLaunch

namespace ProgramsViewImpl {

bool LaunchNow(const PendingStart& start)
{
    auto run = [copy = start]() { return PlvLaunch::ShellStart(copy); };
    return run();
}

} // namespace ProgramsViewImpl
