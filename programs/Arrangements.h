#pragma once
// Saved arrangements of the programs list and Sort in Natural Order. Not kept yet: sorting and
// restoring report failure and no arrangement is listed.
#include <windows.h>

#include <string>
#include <vector>

namespace PlvArrangements {

struct Saved {
    std::wstring number; // the key's name
    std::wstring saved;  // its Saved text as stored
};

bool SortNaturalOrder();
bool Restore(const std::wstring& number);
std::vector<Saved> List();
std::wstring SavedText(const Saved& entry);

// The File menu's sort and restore entries (ids 480 to 490), appended to the menu; none yet.
void AddMenu(HMENU menu);
// Runs one of those ids; false for any other id (and, while there are no entries, for all).
bool RunCommand(HWND owner, UINT id);

} // namespace PlvArrangements
