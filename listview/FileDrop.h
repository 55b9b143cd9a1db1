#pragma once
// Files dropped onto the programs list from outside become extra items of its top list at the
// row they were dropped on.
#include <windows.h>

#include <string>
#include <vector>

struct ListView;

namespace PlvArrange {

// The insertion index of a client point in the list: the row count below the rows, else the hit
// row, or the row after it from its vertical middle down; never among the leading rows.
int FileDropIndex(const ListView& list, POINT client);
// The drop function of the programs list's drop target (screen point). Nothing happens without a
// loaded tree or while a collection is shown; a failed write is posted to the list, which tells
// the user.
void OnFilesDropped(const std::vector<std::wstring>& paths, POINTL point);

} // namespace PlvArrange
