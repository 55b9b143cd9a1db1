/*
 * Turns a drop point into an insertion index among the shown rows, then into the neighbouring keys
 * between which AddExtra stores the dropped paths.
 */
#include "listview/FileDrop.h"

#include "base/Payloads.h"
#include "listview/LeadingRows.h"
#include "listview/ListWindow.h"
#include "listview/Scroll.h"
#include "panels/LeftUser.h"
#include "panels/Tabs.h"
#include "programs/Arrange.h"

#include <algorithm>

namespace PlvArrange {

int FileDropIndex(const ListView& list, POINT client)
{
    int index = PlvList::RowCount(list);
    int row = PlvList::HitTest(list, client.x, client.y);
    if (row >= 0 && row < index) {
        RECT rect = PlvList::RowRect(list, row);
        // For a row from 20 to 40 the middle is 30: y 29 inserts before it, y 30 after it.
        index = client.y >= (rect.top + rect.bottom) / 2 ? row + 1 : row;
    }
    // The floor also holds for an empty list or a drop on a leading row.
    return std::max(index, FirstOrdinaryRow(list));
}

void OnFilesDropped(const std::vector<std::wstring>& paths, POINTL point)
{
    ListView& list = PlvList::MainView;
    if (!PlvList::CurrentTree || !list.hwnd || !PlvList::PlaceKey.empty())
        return;
    POINT client = {point.x, point.y};
    ScreenToClient(list.hwnd, &client);
    const int index = FileDropIndex(list, client);
    std::vector<std::wstring> keys;
    // One key per row, leading rows included, so that the index counts the same rows as this list.
    for (int row = 0; row < PlvList::RowCount(list); row++)
        keys.push_back(RowKey(*PlvList::CurrentTree, PlvList::RowAt(list, row)));
    std::wstring prev, next;
    int32_t place = -1;
    PlaceAt(keys, index, prev, next, place);
    int added = 0;
    const bool saved = AddExtra(paths, L"", prev, next, place, &added);
    // Every extra written is an edit of its own: an undo of an older move would now put back an
    // arrangement the user no longer expects.
    if (added > 0) {
        // Tested by count rather than by success, since a failed call may still have written some
        // extras.
        ForgetOrderUndo();
        PlvLeftUser::ForgetUndo();
        PlvTabs::ForgetUndo();
    }
    if (!saved)
        PlvPayloads::PostCommand(list.hwnd, PlvList::MsgExtrasDropped);
}

} // namespace PlvArrange
