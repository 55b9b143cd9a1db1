#pragma once
// The recently used programs: their settings under the LeftPanel key (each getter reads the
// value now, each setter writes at once), the store of starts, and the panel with its watcher.
#include "programs/items/ListItem.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PlvRecent {

// One recorded start of LeftPanel\RecentStarted.
struct RecentStart {
    uint64_t time = 0; // FILETIME, UTC
    std::wstring path;
    std::wstring name;
};

// One RecentHidden string: starts of the path at or before the time are hidden.
struct RecentHiddenEntry {
    std::wstring path;
    uint64_t time = 0;
};

// One program of the list shown.
struct RecentItem {
    std::wstring name;
    std::wstring path;
    std::wstring whenText; // made when the list was built
    uint64_t time = 0;
    bool added = false; // shows its stored whenText as it stands
    int32_t iconIndex = -1;
};

inline constexpr int MaxHidden = 200;

bool IsShown();
[[nodiscard]] bool SetShown(bool on);
bool RightSide();
[[nodiscard]] bool SetRightSide(bool on);
// ShowRecent and RecentRight both on.
bool ShownOnRight();
bool IsIconView();
[[nodiscard]] bool SetIconView(bool on);
// RecentRows, 1..20 (6 when absent); the setter clamps before it writes.
int RowCount();
[[nodiscard]] bool SetRowCount(int rows);
// RecentMax, 1..50 (20 when absent); a value outside 1..50 is refused unwritten.
int MaxCount();
[[nodiscard]] bool SetMaxCount(int most);
// A test seam under the setters above: when set and returning true, the write is refused as the
// registry refuses one (Wine enforces no key security).
using RefuseSetting = bool (*)();
void SetRefuseSetting(RefuseSetting refuse);

// The readable RecentStarted strings in stored order (newest first); malformed ones skipped.
std::vector<RecentStart> ReadStarted();
[[nodiscard]] bool WriteStarted(const std::vector<RecentStart>& starts);
// The path recorded for a started item; empty for a folder, a web address or an empty path.
// Needs COM for shell names.
std::wstring StartKey(const std::wstring& path);
// Puts the start first under its recorded path, drops older starts of that path, keeps 50.
// False when nothing is recordable or the registry refused; callers ignore it.
bool RecordStart(const std::wstring& path, const std::wstring& name);
int StartedCount();

// RecentHidden, oldest first; malformed strings skipped.
std::vector<RecentHiddenEntry> ReadHidden();
[[nodiscard]] bool WriteHidden(const std::vector<RecentHiddenEntry>& hidden);
// Hides the starts of the path at or before the time; keeps the newest 200 entries.
[[nodiscard]] bool HideItem(const std::wstring& path, uint64_t time);
// Shows the path again; an empty path shows every hidden program again.
[[nodiscard]] bool Unhide(const std::wstring& path);
bool IsHidden(const std::vector<RecentHiddenEntry>& hidden, const RecentStart& start);

// A file's icon as the programs list finds it (its source measured before the shell decodes it, a
// shortcut's own where the shell gives the generic one): the programs scan knows it and its caller
// hands it down (the recent store sits below the scan). Null: the shell's answer.
using IconOf = int32_t (*)(const std::wstring& path);

// At most count programs to show, newest first, without duplicates, hidden and missing ones.
// now 0: the system time. Needs COM for shell names.
std::vector<RecentItem> BuildList(int count, uint64_t now = 0, IconOf iconOf = nullptr);
// "Just now", "%1 min ago", "Today at %1", ... for a start at start seen at now (FILETIMEs, UTC).
std::wstring WhenText(uint64_t start, uint64_t now);
// Whole days since 1 January 1601 of a local date; 0 when it cannot be converted.
int64_t DayNumber(const SYSTEMTIME& date);
bool IsShellName(const std::wstring& path);

// The panel's counting rules for count programs in rows (full: the right column, which scrolls).
bool NeedsAllEntry(int count, int rows, bool full);
int ShownCount(int count, int rows, bool full);

// The panel: the current list that the watcher keeps, the rows made from it and the Windows
// Folders list's top rows that show them. UI thread, except the watcher's own body.

// What the watcher posts: a list tagged with the generation of the watcher that built it, so a
// late list of a stopped watcher never becomes the current one after a new start.
struct PostedList {
    uint32_t generation = 0;
    std::vector<RecentItem> items;
};

const std::vector<RecentItem>& CurrentList();
// Takes a posted list (WM_APP+0x0F, lParam) of the window: the current list when it comes from
// the running watcher, then the places refreshed; false when the lParam was none of ours or the
// list was stale. The payload is freed in every case.
bool TakePostedList(HWND window, LPARAM lParam);
// The panel's rows for rows programs (full: the right column's whole list).
std::vector<ListItem> BuildItems(int rows, bool full);
// Puts the rows for rows programs at the top of the Windows Folders list; false when unchanged.
bool FillList(int rows);
// How many rows the panel below the left panel may have (1..20).
int RowsThatFit(int wanted);
// The leading rows of the Windows Folders list that belong to the panel; set to 0 on a rebuild.
int RecentRowCount();
void ForgetRecentRows();
// The left panel's rectangle, for RowsThatFit.
void SetLeftRect(const RECT& rect);
// Fills the Recent list of the right column; false when unchanged.
bool FillRightList();
// Moves, shows or hides the Recent list (client coordinates of the main window; empty: hidden).
void PlaceRightList(const RECT& rect);
int RightWidth();
// The recent line's drag on the Windows Folders list (client x, y); true when the message was used.
bool OnSplitterMouse(HWND window, UINT message, int x, int y);
bool LineDragRunning();
// Whether the panel has rows in the Windows Folders list shown as tiles.
bool IconViewShown();
void Refresh();
void OnActivate();
// Takes a program out of view: hidden up to its start time; false when it is not in the current
// list or the registry refused.
bool RemoveFromPanel(const std::wstring& path);
// Flip RecentIconView or RecentRight (a refusal is told) and apply the setting either way.
void ToggleIconView();
void ToggleRightSide();
// After a panel setting changed: the Windows Folders list rebuilt and the main window told to
// lay itself out again and to fit its right column.
void ApplySettingChange();
// Where the panel's warnings go; null: a message box owned by the main window.
using ShowFailure = void (*)(const wchar_t* text);
void SetShowFailure(ShowFailure show);

// Starts the watcher (posting to the Windows Folders list, or to the given window) when on and
// none runs; stops it when not on.
void StartWatcher(bool on);
void StartWatcher(bool on, HWND target);
bool WatcherRunning();
// A test seam under the watcher's builds: null puts BuildList back.
using ListBuilder = std::vector<RecentItem> (*)(int count);
void SetListBuilder(ListBuilder builder);

} // namespace PlvRecent
