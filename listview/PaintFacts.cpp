/*
 * Snapshots the global state that painting one list depends on, telling the fixed lists apart by
 * address, so that a pop-up gets false for all four of those flags, and leaving the callbacks
 * unset where they do not apply.
 */
#include "listview/PaintFacts.h"

#include "listview/FolderView.h"
#include "listview/ListWindow.h"
#include "listview/Results.h"

namespace PlvList {

// The defaultTarget callback holds a reference to the list, so the facts must not outlive it.
ListFacts FactsFor(const ListView& list)
{
    ListFacts facts;
    facts.isPrograms = &list == &MainView;
    facts.isFolders = &list == &FoldersView;
    facts.isRecent = &list == &RecentView;
    facts.isItems = &list == &ItemsView;
    facts.isKeyboardList = KeyboardList == &list;
    facts.placeKey = PlaceKey;
    facts.tree = CurrentTree;
    facts.defaults = &StartDefaults();
    facts.folderViewOpen = ProgramsView::FolderViewOpen();
    if (facts.isFolders && facts.folderViewOpen)
        facts.shownFolder = [](const ListItem& entry) { return ProgramsView::IsShownFolder(entry); };
    // A pop-up of a list that shows a collection has no start-by-default programs.
    if (CurrentTree && !ShowsPlace(list))
        facts.defaultTarget = [&list](const ListItem& entry) { return DefaultTargetShown(list, entry); };
    if (&list == &ResultsView)
        facts.rowFolder = [](int32_t row, const ListItem& entry) -> const ListItem& {
            return ShownResultFolder(row, entry);
        };
    return facts;
}

} // namespace PlvList
