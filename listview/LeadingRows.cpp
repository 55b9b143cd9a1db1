/*
 * Works out, from the rows on show and the current tree, where the head of the programs list ends
 * and which rows may join a group. InProgramsContext gates both questions: LeadingRowCount feeds
 * FirstOrdinaryRow, and GroupableKeyAt feeds CanGroupRow, so a row can be grouped exactly when its
 * key is not empty. Nothing is cached; each call reads the shared list state anew.
 */
#include "listview/LeadingRows.h"

#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "programs/ItemKeys.h"
#include "programs/ListSettings.h"

namespace PlvArrange {

bool InProgramsContext(const ListView& list)
{
    if (!PlvList::CurrentTree || !PlvList::PlaceKey.empty())
        return false;
    return &list == &PlvList::MainView || (list.level > 0 && PlvList::CascadeRoot == &PlvList::MainView);
}

std::wstring KeyOfPath(const std::wstring& path)
{
    const ProgramsTree* tree = PlvList::CurrentTree;
    return tree ? PlvDefaults::ItemKey(path, tree->userRoot, tree->commonRoot) : std::wstring();
}

int LeadingRowCount(const ListView& list)
{
    if (&list != &PlvList::MainView || !InProgramsContext(list) || !PlvSettings::GroupsFirst())
        return 0;
    const int count = PlvList::RowCount(list);
    int run = 0;
    bool holdsGroup = false;
    for (; run < count; run++) {
        const ListItem& row = PlvList::RowAt(list, run);
        if (row.IsGroupRow())
            holdsGroup = true;
        else if (row.kind != KindLine)
            break;
    }
    // Line, group, line, entry gives 3; line, line, entry gives 0, because separators alone form
    // no head.
    return holdsGroup ? run : 0;
}

int FirstOrdinaryRow(const ListView& list)
{
    const int leading = LeadingRowCount(list);
    // The bound is tested before RowAt, since a list of nothing but leading rows has no row at
    // that index. With 3 leading rows and the end marker at index 3 the result is 4.
    if (leading > 0 && leading < PlvList::RowCount(list) && PlvList::RowAt(list, leading).kind == KindEndOfGroups)
        return leading + 1;
    return leading;
}

bool CanGroupRow(const ListView& list, int row)
{
    return !GroupableKeyAt(list, row).empty();
}

std::wstring GroupableKeyAt(const ListView& list, int row)
{
    if (!InProgramsContext(list) || row < 0 || row >= PlvList::RowCount(list))
        return {};
    if (list.root && list.root->IsGroupRow())
        return {};
    const ListItem& item = PlvList::RowAt(list, row);
    if (item.kind != KindEntry || item.IsGroupRow() || item.isShellFolder)
        return {};
    return KeyOfPath(item.path);
}

} // namespace PlvArrange
