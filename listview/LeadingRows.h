#pragma once
// The rules for the head of the programs list and for the rows that can be grouped: with
// GroupsFirst on, the group rows and separator lines that lead the programs list form its head,
// which only group-row moves and the group entries rearrange; every other row of the programs
// list and its pop-ups that is a plain entry can be ticked and grouped. UI thread only: they read
// the lists' current tree.
#include <string>

struct ListView;

namespace PlvArrange {

// The programs list or one of its cascading pop-ups, while a programs tree is loaded and the list
// shows the programs rather than a collection.
bool InProgramsContext(const ListView& list);
// The item key of a path against the roots of the tree the programs list holds; empty before the
// first tree has arrived.
std::wstring KeyOfPath(const std::wstring& path);

// The longest run of group rows and separator lines from the top of the programs list itself
// (never a pop-up) while GroupsFirst is on, a tree is loaded and no collection is shown, provided
// the run holds a group row; 0 otherwise. "End of Groups" is not one of them.
int LeadingRowCount(const ListView& list);
// The row after the leading rows, and after "End of Groups" when that follows them directly.
int FirstOrdinaryRow(const ListView& list);
// A plain entry (no group row, line, space or shell folder) with an item key, in the programs
// context and not in a group's pop-up. Ordinary folders count.
bool CanGroupRow(const ListView& list, int row);
// The row's item key when it can be grouped, else empty.
std::wstring GroupableKeyAt(const ListView& list, int row);

} // namespace PlvArrange
