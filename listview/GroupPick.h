#pragma once
// The group picker: the programs list with a tick box on each program, from which the group
// dialogs and the collection editor choose their content; and how one item key is described.
#include "listview/ListView.h"
#include "programs/items/ListItem.h"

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
// newly ticked ones) and returns true. False, keys untouched, without a programs tree, while a
// picker is open, or when cancelled.
bool Run(HWND owner, const std::wstring& title, std::vector<std::wstring>& keys);
// The dialog: its template (the caller's title, the counter 100, "OK (F5)" and "Cancel"), its
// procedure and the steps of its opening and sizing.
std::vector<WORD> PickerTemplate(const std::wstring& title);
INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void PlaceDialog(HWND dialog);
void LayoutDialog(HWND dialog);
void UpdateCount();
LRESULT CALLBACK F5SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);
void SubclassChildren(HWND dialog);
inline constexpr UINT_PTR F5SubclassId = 72;
inline constexpr int CounterId = 100;

// The open picker's dialog (null when none), its list record and the keys ticked, in order.
HWND OpenDialog();
ListView& PickerList();
const std::vector<std::wstring>& TickedKeys();
// The hooks of the item list control for the picker's list and its cascade pop-ups.
bool IsPickerList(const ListView& list);
// The tick area at the left of every picker row (6 px and the tick box); 0 without a picker list.
int TickBoxWidth();
std::wstring TickKey(const ListView& list, int row);
bool IsTicked(const std::wstring& key);
void OnButtonDown(ListView& list, int x, int y);
void OnButtonUp(ListView& list, int x, int y);
void OnWheel(int delta, bool horizontal);
// A new programs tree while the picker is open: its list shows it, the ticks kept.
void AdoptTree(ProgramsTree* tree);

// Seam of the tests: answers every Run in the picker's place (its result is Run's). Null puts
// back none.
using PickForTests = bool (*)(const std::wstring& title, std::vector<std::wstring>& keys);
void SetPickForTests(PickForTests pick);

} // namespace PlvGroupPick
