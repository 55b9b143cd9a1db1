#pragma once
// The widget list: which widgets exist, of which kind, in which pane and in which order.
#include <string>
#include <vector>

namespace PlvWidgets {

struct ListEntry {
    std::wstring id;
    int kind = 0; // 0 clock, 1 calendar, 2 system, 3 calc, 4 timer, 5 feeds, 6 weather
    int side = 0; // 0 left pane, 1 right pane
};

// Widgets\List in list order; unreadable lines are skipped, the first line of an id wins.
std::vector<ListEntry> ReadList();
// The kind's registry name; empty outside 0..6.
std::wstring KindName(int kind);
// "left" for 0, "right" for any other value.
std::wstring SideName(int side);

} // namespace PlvWidgets
