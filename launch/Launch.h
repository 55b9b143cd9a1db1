#pragma once
// Starting what the user chose: one record per start, run at once or, while Shift or Ctrl is
// held, queued until both are released (a 15 ms thread timer polls only while starts wait).
// Every start goes through one ShellExecuteExW; shell namespace paths and Apps-folder names go to
// the shell as item ID lists. Everything here belongs to the UI thread.
#include "programs/items/ListItem.h"

#include <windows.h>

#include <functional>
#include <string>

namespace ProgramsViewImpl {

// One start waiting to run, copied by value wherever it goes.
struct PendingStart {
    std::wstring name;      // what the user sees; "%1" of the failure text
    std::wstring path;      // a file, folder, web address, "::" path or Apps-folder name
    std::wstring arguments; // empty: none
    bool keepOpen = false;  // the menu stays shown and keeps its search text
    bool rememberSearch = false;
    bool runAsAdmin = false;
    bool recordRecent = false;
};

// Runs the start now through a callable that owns its own copy; true when it started.
bool LaunchNow(const PendingStart& start);

} // namespace ProgramsViewImpl

namespace PlvLaunch {

// Posted to the main window after a start that remembers the search: its number in the main
// window's own set. It puts the search text into the history; wParam 0 also clears the box.
inline constexpr UINT MsgStarted = WM_APP + 0x15;
// Posted to the main window after a start that does not keep the menu open: it hides the menu
// unless it is pinned. Its number in the main window's own set.
inline constexpr UINT MsgHideUnlessPinned = WM_APP + 0x14;

// The window that owns the failure boxes and is told of starts (MsgHideUnlessPinned unless the
// start keeps the menu open, then MsgStarted); null: none is told.
void SetMainWindow(HWND window);

// A list entry: its name, path, arguments and run-as flag; recorded as recent unless a web address.
bool StartItem(const ListItem& item, bool keepOpen, bool rememberSearch);
// The text typed into the search box, started as a command (the Run row): split into program and
// arguments, named by the Run row's label, never recorded as recent; false when nothing to run.
// The search results list passes its query text.
bool RunTypedCommand(const std::wstring& typed, bool keepOpen);
// Runs the start now, or queues it while Shift or Ctrl is down or other starts wait (true then).
bool StartWhenKeysUp(const std::wstring& name, const std::wstring& path, const std::wstring& arguments,
                     bool keepOpen, bool rememberSearch, bool runAsAdmin, bool recordRecent);
// Stops the poll and runs every queued start in the order asked.
void RunPendingStarts();
void CALLBACK PendingTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);
// Performs the start; on failure shows the warning box (not for a cancelled start).
bool ShellStart(const ProgramsViewImpl::PendingStart& start);

// The number of starts waiting, and whether the poll timer runs.
size_t PendingCount();
bool PollRunning();

// The failure text of a start that Windows refused with the error code.
std::wstring FailureText(const ProgramsViewImpl::PendingStart& start, DWORD code);
// The shell's ID list is used for "::" paths and Apps-folder names.
bool GoesAsIdList(const std::wstring& path);

// What only Wine needs, switched on at the first start where Wine is found (a test sets it): Wine's
// shell makes an item of any class identifier and reports its start as done while nothing opens, so
// a start of a shell object whose class is not registered is refused as not supported, said and not
// recorded. Windows fails such a start itself.
void SetWineLayer(bool on);
bool WineLayer();
// The path names a shell object ("::{class}" segments, also after "shell:") of a class that is not
// registered.
bool NamesUnknownClass(const std::wstring& path);

// What the launching asks of Windows; a test puts its own in place (null members: Windows').
struct Platform {
    std::function<bool()> keysDown;                           // Shift or Ctrl held now
    std::function<bool(SHELLEXECUTEINFOW& info)> execute;     // ShellExecuteExW; last error set on failure
    std::function<void(HWND owner, const std::wstring& text)> warn; // the failure box
    std::function<void(const std::wstring& path, const std::wstring& name)> recordRecent;
    std::function<void(HWND window, UINT message, WPARAM wParam)> post;
};
void SetPlatform(Platform platform);

} // namespace PlvLaunch
