/*
 * Works out which program a folder row stands for and borrows that program's icon. FolderIconIndex
 * asks DefaultTargetOf for a path, then FindEntryByPath for the row holding it.
 */
#include "listview/FolderRows.h"

namespace PlvList {

std::wstring DefaultTargetOf(const ProgramsTree& tree, const PlvDefaults::DefaultsList& defaults,
                             const ListItem& entry)
{
    if (!entry.isFolder)
        return {};
    if (entry.IsGroupRow()) {
        if (entry.path.empty())
            return {};
        // The first child with the group's path decides; a folder child passes the question on to
        // its own default.
        for (const ListItem& child : entry.children) {
            if (child.path == entry.path)
                return child.isFolder ? DefaultTargetOf(tree, defaults, child) : child.path;
        }
        return {};
    }
    std::wstring key = PlvDefaults::ItemKey(entry.path, tree.userRoot, tree.commonRoot);
    return PlvDefaults::DefaultFor(defaults, key);
}

const ListItem* FindEntryByPath(const ListItem& folder, const std::wstring& path)
{
    for (const ListItem& child : folder.children) {
        if (!child.isFolder) {
            if (PlvDefaults::SameKey(child.path, path))
                return &child;
            // Folders are searched but are not matches themselves, even when their path is the
            // wanted one.
            continue;
        }
        if (const ListItem* found = FindEntryByPath(child, path))
            return found;
    }
    return nullptr;
}

int FolderIconIndex(const ProgramsTree& tree, const PlvDefaults::DefaultsList& defaults, const ListItem& entry)
{
    std::wstring target = DefaultTargetOf(tree, defaults, entry);
    if (target.empty())
        return entry.iconIndex;
    const ListItem* match = FindEntryByPath(entry, target);
    // A default outside this folder, or one with a negative icon index, leaves the folder its own
    // icon.
    if (!match || match->iconIndex < 0)
        return entry.iconIndex;
    return match->iconIndex;
}

} // namespace PlvList
