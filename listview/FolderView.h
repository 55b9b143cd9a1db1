#pragma once
// A shell folder of the Windows Folders list shown inside the programs list (Documents, the
// Recycle Bin...), read on a thread of its own and read again when the shell reports changes; the
// same reader fills the shell folders that open as pop-ups, and the Recycle Bin row's count and
// change watch live here too. Every call below belongs to the UI thread, except the readers' own.
#include "programs/items/ListItem.h"

#include <windows.h>

#include <shobjidl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ListView;

namespace ProgramsView {

// Of the programs list: a folder read is done (wParam its number, lParam a FolderRead through
// PlvPayloads), the shell saw a change in the shown folder, and the timer that gathers a burst
// of changes into one read. WM_APP+0x2B (close the view) is PlvList::MsgCloseFolderView.
inline constexpr UINT MsgFolderRead = WM_APP + 0x29;
inline constexpr UINT MsgFolderChanged = WM_APP + 0x2A;
inline constexpr UINT_PTR TimerFolderChanged = 8;
inline constexpr UINT FolderChangeDelay = 400;
// Of the Windows Folders list: the count is ready, the bin changed.
inline constexpr UINT MsgRecycleBinCounted = WM_APP + 0x2C;
inline constexpr UINT MsgRecycleBinChanged = WM_APP + 0x2D;
// Of the programs list: a pop-up folder's rows (wParam its number, lParam a PopupRead).
inline constexpr UINT MsgPopupRead = WM_APP + 0x2E;

// What a reader hands back; the read number tells a current result from a stale one.
struct FolderRead {
    int32_t number = 0;
    ListItem folder;
};
struct PopupRead {
    int32_t number = 0;
    const ListView* list = nullptr; // compared, never followed: the pop-up may be gone
    ListItem folder;
};

// ---- The folder view ---------------------------------------------------------------------------

void OpenFolderView(const ListItem& row);
// Closes without showing anything else; false when no view was open.
bool CloseFolderView();
// Closes and, when a view was open, shows the programs again.
void LeaveFolderView();
bool FolderViewOpen();
bool FolderViewReading();
// The root whose children the programs list shows while a view is open; null otherwise.
ListItem* FolderViewItem();
bool IsShownFolder(const ListItem& item);
// Whether the list shows the view's rows: the programs list and its pop-ups while a view is open.
bool HoldsFolderRows(const ListView& list);
bool ShowsRecycleBin();
void ReadFolderViewAsync();
// The folder view's messages of the programs list; true when taken.
bool FolderViewMessage(UINT message, WPARAM wParam, LPARAM lParam);
// "Docs - 3 items"; empty when no view is open.
std::wstring FolderHeadText();
// The digits of n grouped by three from the right with the user's thousands separator.
std::wstring FormatThousands(uint64_t n);
// The same with a given separator.
std::wstring GroupThousands(uint64_t n, const std::wstring& separator);

// Lets the shell open the folder (in Explorer) instead.
void OpenInExplorer(const ListItem& item, bool keepOpen);

// ---- The shell's own menu of the shown rows ------------------------------------------------------

// The paths of the ticked rows in tick order (indexes outside the rows passed over); without a
// ticked row, the row's own path when it is valid.
std::vector<std::wstring> SelectedRowPaths(const ListView& list, int row, const std::vector<int>& ticked);
// The same with the list's own ticks.
std::vector<std::wstring> SelectedRowPaths(const ListView& list, int row);
// The shell's ID lists of the paths (the caller frees them with CoTaskMemFree); in the Recycle Bin
// view found among the bin's items, since deleted files have no path of their own.
std::vector<PIDLIST_ABSOLUTE> IdListsFor(const std::vector<std::wstring>& paths);
// The shell's context menu of those items (one reference for the caller), or null.
IContextMenu* ShellMenuFor(const std::vector<std::wstring>& paths);
// Where ShellMenuFor gets its menu: a test puts a recording menu in place (null: the shell's).
// Wine gives no menu for the Recycle Bin's items.
using ShellMenuMaker = std::function<IContextMenu*(const std::vector<std::wstring>& paths)>;
void SetShellMenuMaker(ShellMenuMaker maker);
// The shell's menu of a row of the folder view at the screen point; its command runs, and the
// view is read again after it.
void ShellRowMenu(ListView& list, int row, POINT point);

// ---- Pop-up folders ------------------------------------------------------------------------------

// Reads a shell folder row's children on a thread; its pop-up opens when they come and the row
// is still the one wanted.
void ReadPopupFolderAsync(ListView& list, int row);
void CancelPopupRead();
// The Recycle Bin and pop-up read messages of any list window; true when taken.
bool ListFolderMessage(UINT message, WPARAM wParam, LPARAM lParam);

// ---- The Recycle Bin row -------------------------------------------------------------------------

// Removes the shell registration; with on and the Windows Folders list window present, makes it
// again for that window.
void WatchRecycleBin(bool on);
// Starts a count for the tip unless a fresh one is stored.
void CountRecycleBinForTip();

// ---- The busy cursor -----------------------------------------------------------------------------

// Work in the background that the cursor shows: a pop-up or folder read, a Recycle Bin count.
bool Busy();
// When busy: the cursor that shows it, and true.
bool SetBusyCursor();
// The window under the mouse, when it is one of this process, chooses its cursor again.
void RefreshCursor();

} // namespace ProgramsView

namespace ProgramsViewImpl {

// Delete while the Recycle Bin is shown deletes the ticked rows for good; true when the key was
// used (always while the bin is shown).
bool WinKey(UINT key);

} // namespace ProgramsViewImpl
