#pragma once
// The programs watcher: one background thread that builds the programs tree and the collections'
// trees, posts them to the programs list, and sleeps until something they are made of changes.
#include "panels/Collections.h"
#include "programs/items/ListItem.h"

#include <windows.h>

#include <string>
#include <vector>

namespace PlvWatch {

// Posted to the programs list: wParam 0, lParam a heap ProgramsTree that the receiver owns.
inline constexpr UINT MsgProgramsScanned = WM_APP + 0x0A;
// Posted to the programs list after a tree: wParam 0, lParam a heap ProgramsView::ProgramIcons,
// the icons of rows that showed their kind's generic icon.
inline constexpr UINT MsgProgramIcons = WM_APP + 0x12;
// Changes must have stopped for this long before anything is rebuilt.
inline constexpr DWORD QuietMs = 500;
// Without a notification for every folder the wait looks again this often.
inline constexpr DWORD PollMs = 60000;
// WaitForMultipleObjects takes 64 handles: less the stop event and the four key events.
inline constexpr size_t FolderHandleLimit = 59;

struct WatchedFolder {
    std::wstring path; // lower-cased: the identity of the entry
    bool watchSubtree = false;
    bool programsRoot = false; // a change here rebuilds the programs tree, elsewhere only collections
    HANDLE changeHandle = INVALID_HANDLE_VALUE;
};

// Starts the thread. It posts every tree to the window and ends when the manual-reset stop event
// is set; the caller sets it and waits for the returned thread handle. Null when it could not start.
HANDLE Start(HWND window, HANDLE stopEvent);
// The thread procedure; the parameter is the heap record made by Start, which the thread frees.
DWORD WINAPI Thread(void* parameter);

// Brings the watched folders up to date; false when a folder of the list has no open notification.
bool CollectFolders(std::vector<WatchedFolder>& folders, const std::wstring& userRoot,
                    const std::wstring& commonRoot, const std::vector<Collection>& collections);
void AddFolder(std::vector<WatchedFolder>& folders, const std::wstring& folder, bool watchSubtree,
               bool programsRoot);
// Same rows as far as the list shows them (names, paths, icons, group and extra ids, kinds...).
bool SameItems(const std::vector<ListItem>& a, const std::vector<ListItem>& b);

} // namespace PlvWatch
