#pragma once
// What a paint needs to know of the list's place among the menu's lists: which fixed list it is,
// the place and folder view the programs list shows, the keyboard list and the default programs.
#include "listview/ListView.h"
#include "programs/Defaults.h"
#include "programs/items/ListItem.h"

#include <functional>
#include <string>

namespace PlvList {

struct ListFacts {
    bool isPrograms = false;
    bool isFolders = false;
    bool isRecent = false;
    bool isItems = false;
    bool isKeyboardList = false;
    std::wstring placeKey;      // the collection the programs list shows; empty for the programs
    bool folderViewOpen = false;
    int recentRows = 0;         // recent rows at the top of the Windows Folders list
    const ProgramsTree* tree = nullptr;
    const PlvDefaults::DefaultsList* defaults = nullptr;
    // The program a folder row starts by default (empty for none); unset: no defaults known.
    std::function<std::wstring(const ListItem&)> defaultTarget;
    // The item whose children a row stands for (a search result's row carries none); unset: the
    // row itself.
    std::function<const ListItem&(int32_t row, const ListItem& entry)> rowFolder;
    // The folder row is the one the programs list shows now; unset: none.
    std::function<bool(const ListItem&)> shownFolder;
};

ListFacts FactsFor(const ListView& list);

} // namespace PlvList
