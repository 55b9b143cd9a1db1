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

} // namespace PlvCollections
