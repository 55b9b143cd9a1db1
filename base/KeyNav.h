#pragma once
// Keyboard navigation without a mouse: the nine focus zones of the menu window, the ring that Tab
// walks, a step along a row of buttons and the cursor moves in a list laid out column by column.
// Pure functions; the window keeps the focused zone and the index per zone.
#include <array>
#include <cstdint>
#include <string_view>

namespace PlvKeyNav {

// The zones in the order Tab visits them.
enum class Pane : std::int32_t {
    Search = 0,
    Mode = 1,
    Top = 2,
    Left = 3,
    Programs = 4,
    Recent = 5,
    Widgets = 6,
    Tabs = 7,
    Footer = 8,
};
inline constexpr int PaneCount = 9;

enum class Move : std::int32_t {
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    Home = 4,
    End = 5,
    PageUp = 6,
    PageDown = 7,
};
inline constexpr int MoveCount = 8;

// One flag per zone, in ring order: whether the window shows that zone now.
using Present = std::array<bool, PaneCount>;

// Names compare without regard to case; false for anything but the nine (eight) names.
[[nodiscard]] bool PaneByName(std::wstring_view name, Pane& pane);
const char* PaneName(int pane); // "?" outside 0..8
[[nodiscard]] bool MoveByName(std::wstring_view name, Move& move);
const char* MoveName(int move); // "?" outside 0..7

// The zone Tab (or Shift+Tab, backwards) reaches: the next present one, the search box always
// counting as present so that the walk ends.
Pane NextPane(Pane pane, bool backwards, const Present& present);

// A step along a row of buttons, clamped to the row; -1 for an empty row.
int StepInRow(int index, int count, int step);

// The cursor after a key in a list whose items run down the first column, then the next one.
// -1 for an empty list.
int MoveInGrid(int index, int count, int perColumn, int page, Move move);

} // namespace PlvKeyNav
