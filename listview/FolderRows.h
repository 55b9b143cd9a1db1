#pragma once
// The default program and the icon of a folder row: a folder that starts a program by default
// shows that program's icon.
#include "programs/Defaults.h"
#include "programs/items/ListItem.h"

#include <string>

namespace PlvList {

// The path a folder entry starts by default, or empty. A group row keeps its default member in
// its own path and follows it through nested folders.
std::wstring DefaultTargetOf(const ProgramsTree& tree, const PlvDefaults::DefaultsList& defaults,
                             const ListItem& entry);
int FolderIconIndex(const ProgramsTree& tree, const PlvDefaults::DefaultsList& defaults, const ListItem& entry);
// The program among the folder's descendants with that path (case ignored), depth first; null
// when none.
const ListItem* FindEntryByPath(const ListItem& folder, const std::wstring& path);

} // namespace PlvList
