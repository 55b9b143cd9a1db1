#pragma once
// The highlight of recently installed or changed programs: its two settings, the newest time of
// an entry and the cut-off the list painting compares with. Times are FILETIME counts.
#include "programs/items/ListItem.h"

#include <cstdint>
#include <string>

namespace PlvHighlight {

inline constexpr uint64_t OneDay = 864000000000ULL;

bool Enabled();                   // Settings\HighlightNew; absent: on
[[nodiscard]] bool SetEnabled(bool on);
int NewDays();                    // Settings\HighlightNewDays clamped to 1..365; absent: 7
[[nodiscard]] bool SetNewDays(int days); // refused outside 1..365
uint64_t Now();
// 0 while the highlight is off; else now less NewDays days (1 when now is not past that span).
uint64_t NewCutoff();
// The cut-off for a number of days, whatever the settings say.
uint64_t CutoffForDays(int days);

// The later of creation and last-write time; 0 for an empty path or unreadable attributes.
uint64_t FileNewestTime(const std::wstring& path);
// The entry's own newest time; for a shortcut also its target's when the target lies on a
// removable, fixed or RAM drive (then targetNewer tells it came from the target).
uint64_t EntryNewestTime(const std::wstring& path, bool* targetNewer = nullptr);
// A shortcut's own newest time raised to its target's when the target lies on a removable,
// fixed or RAM drive.
uint64_t NewestWithTarget(uint64_t own, const std::wstring& target, bool* targetNewer = nullptr);
// Folders and group rows take the largest newest time among their children.
void PropagateNewest(ListItem& item);

} // namespace PlvHighlight
