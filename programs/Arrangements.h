#pragma once
// Saved arrangements of the main panel (the top list of the programs tree) and Sort in Natural
// Order. Before every sort and restore the current arrangement is saved as a numbered key under
// Programs\Arrangements, so each step can be undone from the File menu; the last ten are kept.
// An arrangement covers the top list only: its Order lines, the places of its groups and extras,
// its group order and whether its folders come first. UI thread only.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PlvArrangements {

inline constexpr UINT CmdSortNatural = 480;
inline constexpr UINT CmdRestoreFirst = 481; // 481 to 490: the first to the tenth listed arrangement
inline constexpr UINT CmdRestoreLast = 490;
inline constexpr size_t MaxKept = 10;

struct Saved {
    std::wstring number; // the key's own name, as it stands in the registry
    std::wstring saved;  // its Saved text as stored; empty when absent
};

// The names of the saved arrangements, ascending by their number. Only names of 1 to 10 digits
// with a value from 1 to 2147483647 count: a hand-edited "007" is kept under its own name, so
// reading and deleting it reach the key that is there.
std::vector<std::wstring> Numbers();
std::wstring KeyPath(const std::wstring& number);
// Newest (highest number) first.
std::vector<Saved> List();
// The Saved time in the user's short date and time without seconds; any other text unchanged.
std::wstring SavedText(const Saved& entry);

// One stored line: key or id, prev, next and the index, joined by single tabs.
std::wstring Line(const std::wstring& key, const std::wstring& prev, const std::wstring& next, int32_t index);
// False unless the line has exactly four fields and a non-empty first one.
bool ParseLine(const std::wstring& line, std::wstring& key, std::wstring& prev, std::wstring& next,
               int32_t& index);

// Saves the current arrangement as a new key; nothing is left behind when a write fails.
[[nodiscard]] bool Save(std::wstring* number = nullptr);
// Saves the current arrangement, then restores the given one. True when every step succeeded.
[[nodiscard]] bool Restore(const std::wstring& number);
// Saves the current arrangement, then puts the top list into natural order.
[[nodiscard]] bool SortNaturalOrder();

// Appends the sort entry, or the submenu with the sort and restore entries, to the File menu.
void AddMenu(HMENU menu);
// Runs 480 to 490 with their questions; true when the id was one of them.
bool RunCommand(HWND owner, UINT id);

// A test seam in place of the message boxes of RunCommand: it gets the owner, the text and the
// MessageBoxW flags and returns what the box would. Null restores the real boxes.
using ShowBox = int (*)(HWND owner, const std::wstring& text, UINT flags);
void SetShowBox(ShowBox show);

} // namespace PlvArrangements
