#pragma once
// The Recycle Bin row of the Windows Folders list: the shell tells the list when the bin changes,
// and the row's tip shows its count, made on a thread of its own.
#include <windows.h>

namespace ProgramsView {

// Of the Windows Folders list: the count is ready, the bin changed.
inline constexpr UINT MsgRecycleBinCounted = WM_APP + 0x2C;
inline constexpr UINT MsgRecycleBinChanged = WM_APP + 0x2D;

// Removes the shell registration; with on and the Windows Folders list window present, makes it
// again for that window.
void WatchRecycleBin(bool on);
// Starts a count for the tip unless a fresh one is stored.
void CountRecycleBinForTip();
// The Recycle Bin messages of any list window; true when taken.
bool ListFolderMessage(UINT message, WPARAM wParam, LPARAM lParam);

// Work in the background that the cursor shows: a Recycle Bin count runs.
bool Busy();
// When busy: the cursor that shows it, and true.
bool SetBusyCursor();
// The window under the mouse, when it is one of this process, chooses its cursor again.
void RefreshCursor();

} // namespace ProgramsView
