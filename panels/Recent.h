#pragma once
// Settings of the recently used programs panel, under the LeftPanel key. Each getter reads the
// value now; each setter writes it at once and says whether the registry accepted it.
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

// At most count programs to show, newest first, without duplicates, hidden and missing ones.
// now 0: the system time. Needs COM for shell names.
std::vector<RecentItem> BuildList(int count, uint64_t now = 0);
// "Just now", "%1 min ago", "Today at %1", ... for a start at start seen at now (FILETIMEs, UTC).
std::wstring WhenText(uint64_t start, uint64_t now);
// Whole days since 1 January 1601 of a local date; 0 when it cannot be converted.
int64_t DayNumber(const SYSTEMTIME& date);
bool IsShellName(const std::wstring& path);

// The panel's counting rules for count programs in rows (full: the right column, which scrolls).
bool NeedsAllEntry(int count, int rows, bool full);
int ShownCount(int count, int rows, bool full);

} // namespace PlvRecent
