#pragma once
// The widget list: which widgets exist, of which kind, in which pane and in which order. One registry value,
// read into a cache; every change reads it again as stored (another running copy may have changed it) and
// writes the whole list.
#include "base/Screen.h"

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace PlvWidgets {

struct Live;

struct ListEntry {
    std::wstring id;
    int kind = 0; // 0 clock, 1 calendar, 2 system, 3 calc, 4 timer, 5 feeds, 6 weather
    int side = 0; // 0 left pane, 1 right pane
};

constexpr int KindCount = 7;

// Pixels at 96 DPI around each widget in its pane and between two widgets.
constexpr int WidgetMargin = 6;
// The most widgets one pane can ever show. No window is taller than MaxWindowSide, no monitor has
// fewer than 96 DPI, and a widget with nothing in it still takes its two margins and the gap below
// it: MaxWindowSide less half a margin at the bottom, over three margins a widget. A side's widgets
// listed past it are never drawn: the panes name them as left out, read nothing of them but the names
// a note shows, and a settings file that lists more on one side is refused.
constexpr size_t MostInPane =
    static_cast<size_t>((PlvScreen::MaxWindowSide - WidgetMargin / 2) / (3 * WidgetMargin));

// The entries of "List" lines in list order: unreadable lines are skipped, the first line of an id wins.
std::vector<ListEntry> ParseList(const std::vector<std::wstring>& lines);
// Widgets\List in list order, each side's first MostInPane: the widgets the panes can show.
std::vector<ListEntry> ReadList();
// The listed widgets past MostInPane on their side (ReadList leaves them out), in list order.
std::vector<ListEntry> LeftOut();
// How many of them are on the side; first gets the side's first count of them.
size_t LeftOut(int side, size_t count, std::vector<ListEntry>& first);
// Every entry of Widgets\List as stored, in list order.
std::vector<ListEntry> WholeList();
[[nodiscard]] bool WriteList(const std::vector<ListEntry>& entries);
// The first entry of the whole list whose id equals the given one without regard to case.
bool FindEntry(const std::wstring& id, ListEntry& entry);
std::vector<ListEntry> SideList(int side);
bool SideHasWidgets(int side);
// The new id, or empty when the registry refused a write. position: within the side, -1 = last.
std::wstring AddWidget(int kind, int side, int position);
// Widgets of the entries' kinds after the last of their sides, each with its default settings, and
// the list written once: the ids in the entries' order, empty for one whose settings the registry
// refused (it is not listed) and for all when the list or NextId was refused.
std::vector<std::wstring> AddWidgets(const std::vector<ListEntry>& added);
void AppendAddMenu(HMENU menu, UINT base);
[[nodiscard]] bool MoveWidget(const std::wstring& id, int side, int position);
// Each (id, side) moved after the last widget of its side, in order, and the list written once; false
// when an id is not listed (the others still move) or the write was refused.
[[nodiscard]] bool MoveWidgetsToEnd(const std::vector<std::pair<std::wstring, int>>& moves);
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
