#pragma once
// The group picker: the programs list with a tick box on each program, from which the group
// dialogs and the collection editor choose their content; and how one item key is described.
#include "programs/ListItem.h"

#include <windows.h>

#include <string>
#include <vector>

namespace PlvGroupPick {

struct EntryInfo {
    std::wstring key;
    std::wstring name; // the entry's shown name, or the key's last part less ".lnk"
    std::wstring path; // empty when not found
    bool isFolder = false;
    bool found = false; // the key names an entry of the current programs tree
};

// Depth first in tree order: an entry (not a group row) with a path whose item key is the key,
// case ignored; null when none.
const ListItem* FindEntry(const ProgramsTree& tree, const std::wstring& key);
// The key looked up in the tree (none: not found).
EntryInfo DescribeEntryIn(const ProgramsTree* tree, const std::wstring& key);
// The key looked up in the programs tree the programs list shows.
EntryInfo DescribeEntry(const std::wstring& key);

// The item key of a path under the shown programs tree's two Programs roots; empty without a
// tree or for an empty path.
std::wstring KeyOf(const std::wstring& path);

// Lets the user tick programs under the title; on OK replaces keys (kept keys first, then the
// newly ticked ones) and returns true. The picker's window is not built yet: it shows nothing
// and returns false, leaving keys untouched.
bool Run(HWND owner, const std::wstring& title, std::vector<std::wstring>& keys);
// Seam of the tests: answers every Run in the picker's place (its result is Run's). Null puts
// back none.
using PickForTests = bool (*)(const std::wstring& title, std::vector<std::wstring>& keys);
void SetPickForTests(PickForTests pick);

} // namespace PlvGroupPick
