#pragma once
// The widget list: which widgets exist, of which kind, in which pane and in which order. One registry value,
// read into a cache; every change reads it again as stored (another running copy may have changed it) and
// writes the whole list.
#include <windows.h>

#include <string>
#include <vector>

namespace PlvWidgets {

struct Live;

struct ListEntry {
    std::wstring id;
    int kind = 0; // 0 clock, 1 calendar, 2 system, 3 calc, 4 timer, 5 feeds, 6 weather
    int side = 0; // 0 left pane, 1 right pane
};

constexpr int KindCount = 7;

// Widgets\List in list order; unreadable lines are skipped, the first line of an id wins.
std::vector<ListEntry> ReadList();
[[nodiscard]] bool WriteList(const std::vector<ListEntry>& entries);
// The first entry whose id equals the given one without regard to case.
bool FindEntry(const std::wstring& id, ListEntry& entry);
std::vector<ListEntry> SideList(int side);
bool SideHasWidgets(int side);
// The new id, or empty when the registry refused a write. position: within the side, -1 = last.
std::wstring AddWidget(int kind, int side, int position);
void AppendAddMenu(HMENU menu, UINT base);
[[nodiscard]] bool MoveWidget(const std::wstring& id, int side, int position);
[[nodiscard]] bool RemoveWidget(const std::wstring& id);
[[nodiscard]] bool DeleteAll();
// Forgets the list and every cached widget setting.
void DropCaches();

bool KindFromName(const std::wstring& text, int& kind);
// The kind's registry name; empty outside 0..6.
std::wstring KindName(int kind);
// The English display name; empty outside 0..6.
std::wstring KindDisplayName(int kind);
bool SideFromName(const std::wstring& text, int& side);
// "left" for 0, "right" for any other value.
std::wstring SideName(int side);

// Where an entry goes among the list so that it stands at position within its side (-1: after the side's last).
size_t InsertionIndex(const std::vector<ListEntry>& entries, int side, int position);

} // namespace PlvWidgets
