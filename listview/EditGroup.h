#pragma once
// The Edit Group dialog: renames a group, takes members out, changes their order and adds
// programs through the group picker; the registry is written only on OK.
#include "programs/Arrange.h"

#include <windows.h>

#include <string>
#include <vector>

namespace PlvDialogs {

struct ContentEntry {
    std::wstring key;
    std::wstring name; // the entry's name, or the key's last part less ".lnk" when not found
    std::wstring path; // empty when not found
    bool isFolder = false;
    bool found = false;
    bool ticked = true;
};

struct EditGroupState {
    std::wstring id;
    PlvArrange::Group group; // as read when the dialog opened
    std::vector<ContentEntry> entries; // in list order
    bool filling = false; // the list is being refilled: its notifications are not the user's
    int dragged = -1;
    bool saved = false;
};

// False at once for a group that does not exist; else true when OK saved or ungrouped it.
bool EditGroupDialog(HWND owner, const std::wstring& id);
INT_PTR CALLBACK EditGroupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
std::vector<WORD> EditGroupTemplate();
void FillGroupContent(HWND dialog, EditGroupState& state, int select);
std::wstring ContentLabel(const EditGroupState& state, const ContentEntry& entry);
// The row for a drop at the screen point: the row hit; else 0 above row 0, the last row below
// or beside the rows, -1 for an empty list.
int ContentRowAt(HWND list, POINT screen);
std::vector<std::wstring> TickedContentKeys(const EditGroupState& state);
void EditGroupOk(HWND dialog, EditGroupState& state);
void EditGroupPickPrograms(HWND dialog, EditGroupState& state);
void LayoutEditGroup(HWND dialog);
// Moves the entry at from to the index of to (after it when moved down, before it when moved up).
void MoveContentEntry(std::vector<ContentEntry>& entries, int from, int to);

} // namespace PlvDialogs
