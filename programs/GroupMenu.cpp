/*
 * Finds the entry that a group row stands for and tells whether a row counts as a group.
 * StartMember hands back a reference either to the row itself or into its children, so it lives no
 * longer than the row, and GroupHasDefault tells the two cases apart by address. Nothing here
 * changes a list or keeps state.
 */
#include "programs/GroupMenu.h"

#include "listview/ListView.h"

namespace PlvArrange {

const ListItem& StartMember(const ListItem& row)
{
    if (!row.IsGroupRow() || row.path.empty())
        return row;
    for (const ListItem& member : row.children) {
        if (member.path == row.path)
            return member;
    }
    return row;
}

bool GroupHasDefault(const ListItem& row)
{
    return &StartMember(row) != &row;
}

bool IsGroupRowAt(const ListView& list, int row)
{
    if (list.root && list.root->IsGroupRow())
        return true;
    // The range is tested first, so RowAt is not called with a negative or too large index.
    return row >= 0 && row < PlvList::RowCount(list) && PlvList::RowAt(list, row).IsGroupRow();
}

bool LineMenu(const ListView&, int, POINT)
{
    return false;
}

bool GroupTickedCommand(const ListView&, int)
{
    return false;
}

void AddGroupMenuEntries(std::vector<PlvMenu::Entry>&, const ListView&, int) {}

void AddRemoveExtraMenuEntry(std::vector<PlvMenu::Entry>&, const ListView&, int) {}

void AddGroupMenuEntry(std::vector<PlvMenu::Entry>&, const ListView&, int) {}

bool RunGroupCommand(UINT, const std::wstring&, const std::wstring&, const std::wstring&)
{
    return false;
}

bool RemoveExtraCommand(UINT, const std::wstring&)
{
    return false;
}

bool AddToGroupCommand(UINT, const ListView&, int)
{
    return false;
}

} // namespace PlvArrange
