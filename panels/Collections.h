#pragma once
// Collections of files, folders, sub-menus and web pages, and the item trees they show.
#include "programs/ListItem.h"

#include <string>
#include <string_view>
#include <vector>

struct CollectionSource {
    bool isFolder = false;
    bool withSubfolders = false;
    std::wstring path; // a path or a web address
    bool asSubmenu = false;
    bool isWeb = false;
};

struct Collection {
    std::wstring id; // "g" and a number
    std::wstring name;
    std::vector<CollectionSource> sources;
    std::vector<std::wstring> hidden; // paths left out
    std::vector<std::wstring> names;  // path, tab, shown name
    std::vector<std::wstring> order;  // paths in the user's order
};

namespace PlvCollections {

const wchar_t* CollectionsKey(); // "Software\TAVIK\Pilvandor\Groups"

// Every collection in the bottom panel's order; reads the registry only, any thread.
std::vector<Collection> ReadAll();
// One root per collection, built from its sources, appended with its id to the tree.
void BuildItemTrees(const std::vector<Collection>& collections, ProgramsTree& tree);

// The shown name of the collection with that id; empty when there is none.
std::wstring NameOf(const std::wstring& id);

bool IsWebAddress(std::wstring_view text);
std::wstring WebAddressName(std::wstring_view address);

// The collection with that id; false when there is none.
[[nodiscard]] bool Read(const std::wstring& id, Collection& collection);
// The item's own name inside the collection (its Names line, the path compared without regard to
// case); empty when it has none.
std::wstring ItemNameIn(const Collection& collection, const std::wstring& path);
// What adding the paths to a collection would add. Adding is not built yet: nothing.
std::vector<CollectionSource> SourcesForPaths(const std::vector<std::wstring>& paths, bool isFolder,
                                              const std::vector<std::wstring>& sourceFolders);
// 0 added, 1 created, 2 already there, 3 failed (not built yet: always 3).
int AddToCollection(const std::wstring& name, const std::vector<CollectionSource>& sources, std::wstring& id);
// 0 or 1 done, 2 the collection is gone or the path empty, 3 unreadable, 4 refused.
int RemoveItem(const std::wstring& id, const std::wstring& path);
// The item's own name in the collection; an empty name drops it. False when refused or unread.
[[nodiscard]] bool SetItemName(const std::wstring& id, const std::wstring& path, const std::wstring& name);

} // namespace PlvCollections
