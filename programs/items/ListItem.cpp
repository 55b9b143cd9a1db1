/*
 * Copies, moves and frees whole rows, so that a ListItem with its subtree behaves as one value.
 * The constructors and assignments in the header all end in CopyFrom or MoveFrom, which list the
 * fields one by one: a field added to the struct must be added to both, or it is silently left
 * behind.
 */
#include "programs/items/ListItem.h"

#include <utility>

void ListItem::CopyFrom(const ListItem& other)
{
    if (this == &other)
        return;
    name = other.name;
    path = other.path;
    sourcePaths = other.sourcePaths;
    isFolder = other.isFolder;
    iconIndex = other.iconIndex;
    // A child may be copied from a subtree of this very item: copy first, then replace.
    std::vector<ListItem> copied(other.children);
    children.swap(copied);
    isShellFolder = other.isShellFolder;
    opensInExplorer = other.opensInExplorer;
    childrenRead = other.childrenRead;
    kind = other.kind;
    isMissing = other.isMissing;
    note = other.note;
    groupId = other.groupId;
    groupName = other.groupName;
    extraId = other.extraId;
    arguments = other.arguments;
    runAsAdmin = other.runAsAdmin;
    isRecent = other.isRecent;
    collectionId = other.collectionId;
    newestTime = other.newestTime;
}

namespace {

// A moved-from string or vector may hold anything, so it is cleared to leave the source empty.
template <typename T> void Take(T& to, T& from)
{
    to = std::move(from);
    from.clear();
}

} // namespace

void ListItem::MoveFrom(ListItem&& other) noexcept
{
    if (this == &other)
        return;
    Take(name, other.name);
    Take(path, other.path);
    Take(sourcePaths, other.sourcePaths);
    isFolder = other.isFolder;
    iconIndex = other.iconIndex;
    // The swap leaves the old children in the local until the function ends: other may be one of
    // them and is still read below.
    std::vector<ListItem> taken(std::move(other.children));
    other.children.clear();
    children.swap(taken);
    isShellFolder = other.isShellFolder;
    opensInExplorer = other.opensInExplorer;
    childrenRead = other.childrenRead;
    kind = other.kind;
    isMissing = other.isMissing;
    Take(note, other.note);
    Take(groupId, other.groupId);
    Take(groupName, other.groupName);
    Take(extraId, other.extraId);
    Take(arguments, other.arguments);
    runAsAdmin = other.runAsAdmin;
    isRecent = other.isRecent;
    Take(collectionId, other.collectionId);
    newestTime = other.newestTime;
}

void ListItem::DestroyVector(std::vector<ListItem>& items)
{
    // clear() would keep the capacity; the swap gives the storage back.
    std::vector<ListItem>().swap(items);
}
