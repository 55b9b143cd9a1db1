#pragma once
// What the item menu asks of the groups: which entry a row starts, whether it is a group row or
// stands in a group's pop-up, and the group entries and commands of the menu. The group and
// separator-line entries, their commands and the ticked rows are not built yet: their builders
// add nothing and their commands are not taken.
#include "app/MenuEntries.h"
#include "programs/LeadingRows.h"
#include "programs/ListItem.h"

#include <windows.h>

#include <string>
#include <vector>

struct ListView;

namespace PlvArrange {

// The entry a click on the row starts and the item menu acts on: for a group row with a path, its
// first member with exactly that path; otherwise, and when no member has it, the row itself.
const ListItem& StartMember(const ListItem& row);
// A group row with a path that one of its members (not the row itself) has exactly.
bool GroupHasDefault(const ListItem& row);
// The row is a group row, or the list is a group's pop-up (then for every index); false for an
// index outside the rows of any other list.
bool IsGroupRowAt(const ListView& list, int row);

// The separator line's own menu; true when it showed one.
bool LineMenu(const ListView& list, int row, POINT point);
// The grouping of every ticked row when the row is one of them; true when it ran.
bool GroupTickedCommand(const ListView& list, int row);

// Menu builders: each appends its entries and, when it appended any, a separator.
void AddGroupMenuEntries(std::vector<PlvMenu::Entry>& menu, const ListView& list, int row);
void AddRemoveExtraMenuEntry(std::vector<PlvMenu::Entry>& menu, const ListView& list, int row);
// "Add to &Group..." when the row can be grouped; no separator.
void AddGroupMenuEntry(std::vector<PlvMenu::Entry>& menu, const ListView& list, int row);

// Command runners: false when the id is not theirs.
bool RunGroupCommand(UINT id, const std::wstring& groupId, const std::wstring& groupName,
                     const std::wstring& memberKey);
bool RemoveExtraCommand(UINT id, const std::wstring& extraId);
bool AddToGroupCommand(UINT id, const ListView& list, int row);

} // namespace PlvArrange
