/*
 * Decides which menu a list row gets, builds and tracks it, and runs the chosen command. For the
 * full menu, ShowItemMenu has MenuValuesFor copy what the row stands for, and both ItemMenuEntries
 * and RunItemMenuCommand work from that copy, as the rows may change while the menu is open. The
 * order after tracking matters: a shell command runs while the shell's menu object is held, then
 * object and menu are freed, the held scan is applied, the own command runs, and the queued
 * actions come last. Adding to a group departs from this, as it needs the old rows.
 */
#include "listview/ItemMenu.h"

#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Text.h"
#include "integration/Power.h"
#include "integration/Schedule.h"
#include "launch/shell/Apps.h"
#include "listview/FolderView.h"
#include "listview/GroupMenu.h"
#include "listview/LeftPanel.h"
#include "listview/LeftPanelList.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "panels/Recent.h"
#include "panels/WinFolders.h"
#include "programs/Custom.h"
#include "programs/Defaults.h"
#include "programs/ItemKeys.h"
#include "programs/ProgramsView.h"
#include "programs/ui/CustomDialogs.h"
#include "search/SettingsItems.h"

namespace ProgramsViewImpl {

namespace {

// Marks a row by its path although it names no file; MenuKindFor compares it exactly, letter case
// included.
const wchar_t RecentAllPath[] = L"plv-recent:all";
const wchar_t LeftPanelNotSaved[] = L"The left panel could not be saved in the registry; nothing was changed.";
const wchar_t CollectionNotChanged[] = L"The collection could not be changed in the registry; nothing was changed.";

HWND MainWindow()
{
    return PlvList::MainWindowHandle();
}

// The level test matters because CascadeRoot tells only where the open pop-ups began: with a
// cascade open from FoldersView, another list at level 0 must not count as a Windows list.
bool IsWindowsList(const ListView& list)
{
    return &list == &PlvList::FoldersView || (list.level > 0 && PlvList::CascadeRoot == &PlvList::FoldersView);
}

// Start by default flipped for the key: false when the store refused.
bool ToggleStartDefault(const std::wstring& key)
{
    // Without a tree nothing is toggled, yet the result is true, so the caller shows no message
    // about a refused save.
    if (!PlvList::CurrentTree)
        return true;
    bool saved = PlvDefaults::ToggleDefault(*PlvList::CurrentTree, PlvList::StartDefaults(), key);
    // Done after a refused save as well, so that the lists show the defaults as they now stand.
    PlvList::RefreshDefaults();
    PlvList::InvalidateAll();
    return saved;
}

void PropertiesCommand(const ItemMenuValues& values)
{
    PlvList::ClosePopups(1);
    const ListItem& start = values.start;
    // Read again here, because the acts in values keep only flags of the shortcut and not its
    // target, arguments or work folder.
    PlvShell::ShortcutInfo link = PlvShell::ReadShortcut(start.path);
    PlvCustom::EntryProperties entry;
    // The starting contents must come from the same values that SavePropertiesChanges compares
    // with later; a field filled from elsewhere would look like a change made by the user.
    entry.shownName = start.name;
    entry.file = start.path;
    entry.isShortcut = link.ok;
    entry.target = link.target;
    entry.arguments = link.arguments;
    entry.startIn = link.workFolder;
    entry.canStartByDefault = values.canDefault;
    entry.startByDefault = values.isDefault;
    entry.canHide = true;
    // A row being shown counts as not hidden, so a ticked box after OK is by itself the wish to
    // hide it.
    entry.hidden = false;
    int result = PlvCustom::PropertiesDialog(MainWindow(), entry);
    // 2 asks for Windows' own properties and drops whatever was edited here; 1 saves, and any
    // other result leaves everything as it was.
    if (result == 2) {
        WindowsProperties(start.path);
        return;
    }
    if (result != 1)
        return;
    if (!SavePropertiesChanges(values, entry))
        ShowMessage(PlvLang::Translate(L"A change could not be saved in the registry."));
}

// Serves both collection commands: an empty newName stands for giving up the collection's own
// name. Restore gets there by skipping the dialog, and the dialog's restore choice by clearing the
// text.
void CollectionRename(UINT id, const ItemMenuValues& values)
{
    PlvList::ClosePopups(1);
    const ListItem& start = values.start;
    Collection collection;
    bool read = PlvCollections::Read(values.collectionId, collection);
    // If the collection names the item itself, start.name may be that name, so the original is
    // worked out from the path. When the collection cannot be read, start.name is taken.
    std::wstring original = read && !PlvCollections::ItemName(collection, start.path).empty()
                                ? ProgramsView::DisplayNameOf(start.path)
                                : start.name;
    std::wstring newName;
    if (id == CmdRenameInCollection) {
        bool restore = false;
        std::wstring title = PlvLang::Format(L"Rename %1", start.name);
        if (!PlvDialogs::RenameDialog(MainWindow(), title.c_str(), L"Name shown by PLV:", start.name, newName,
                                      original.c_str(), &restore))
            return;
        if (restore)
            newName.clear();
    }
    if (!PlvCollections::SetItemName(values.collectionId, start.path, newName))
        ShowMessage(PlvLang::Translate(CollectionNotChanged));
}

} // namespace

bool SavePropertiesChanges(const ItemMenuValues& values, const PlvCustom::EntryProperties& entry)
{
    // The later writes stand to the left of && so that they run even after an earlier one failed:
    // with the name refused and the box ticked, Hide is still called and the result stays false.
    bool allSaved = true;
    // An untouched name is not written; otherwise pressing OK alone would store the shown name as
    // one given by the user.
    if (entry.shownName != values.start.name)
        allSaved = PlvCustom::SetShownName(values.key, entry.shownName);
    // A refused default is a change that was not saved like the others, and is told with them.
    if (values.canDefault && entry.startByDefault != values.isDefault)
        allSaved = ToggleStartDefault(values.key) && allSaved;
    if (entry.hidden)
        allSaved = PlvCustom::Hide(values.key) && allSaved;
    return allSaved;
}

// The order of the tests counts: RowAt may be asked only for a valid row, and the special rows
// must be sorted out before the group test, since whatever passes all of them gets the full menu.
RowMenu MenuKindFor(const ListView& list, int row)
{
    if (!PlvList::IsValidRow(list, row))
        return RowMenu::None;
    if (&list == &PlvList::ResultsView && row == PlvList::SearchState().runRowIndex)
        return RowMenu::None;
    const ListItem& item = PlvList::RowAt(list, row);
    // A line has a menu only among the leading rows; the same kind of row further down has none.
    if (item.kind == KindLine)
        return row < PlvArrange::LeadingRowCount(list) ? RowMenu::Line : RowMenu::None;
    if (item.kind == KindEndOfGroups)
        return RowMenu::None;
    if (item.kind == KindRecentLine || item.path == RecentAllPath)
        return RowMenu::Recent;
    // A group without a default has no start member for the item commands to work on, so only the
    // commands of the group itself are left.
    if (item.IsGroupRow() && !PlvArrange::GroupHasDefault(item))
        return RowMenu::GroupOnly;
    return RowMenu::Full;
}

ItemMenuValues MenuValuesFor(const ListView& list, int row)
{
    ItemMenuValues values;
    if (!PlvList::IsValidRow(list, row))
        return values;
    const ListItem& item = PlvList::RowAt(list, row);
    if (item.IsGroupRow()) {
        values.groupId = item.groupId;
        values.groupName = item.groupName;
    } else if (list.root && list.root->IsGroupRow()) {
        // Inside the pop-up of a group the row itself is no group row, so the group is taken from
        // the row the list was opened from.
        values.groupId = list.root->groupId;
        values.groupName = list.root->groupName;
    }
    values.inGroup = PlvArrange::IsGroupRowAt(list, row);
    // From here on most values describe the start member and not the row: for a group that is the
    // member it starts. Only isRecent and the group facts still come from the row.
    values.start = PlvArrange::StartMember(item);
    const ListItem& start = values.start;
    values.sources = PlvCollections::SourcesForPaths(start.path, start.isFolder, start.sourcePaths);
    const ProgramsTree* tree = PlvList::CurrentTree;
    // Without a tree the key stays empty, and an empty key switches off the default, rename, hide
    // and sort entries.
    if (tree)
        values.key = PlvDefaults::ItemKey(start.path, tree->userRoot, tree->commonRoot);
    // A default belongs to a folder, so the key must lie in one: "Games\Chess" can be a default,
    // "Chess" cannot. A folder must also have a default of its own to start.
    if (tree && values.key.find(L'\\') != std::wstring::npos)
        values.canDefault = !start.isFolder || PlvDefaults::FolderHasDefault(*tree, PlvList::StartDefaults(), values.key);
    // canDefault is true only with a tree, so testing it first also guards the dereference.
    values.isDefault = values.canDefault && PlvDefaults::IsDefaultInFolder(*tree, PlvList::StartDefaults(), values.key);
    values.web = PlvCollections::IsWebAddress(start.path);
    values.setting = PlvSearch::SettingItemFor(start.path) != nullptr;
    // An empty target leaves out the Schedule entry. A folder is scheduled through the target it
    // starts by default, a program through its own path.
    if (!values.web && !values.setting)
        values.scheduleTarget = start.isFolder ? PlvList::DefaultTargetShown(list, start) : start.path;
    // For a web address acts.path stays empty, which keeps the run-as, folder and Pin entries
    // away.
    if (!values.web) {
        values.acts = MakeItemActs(start.path, start.isFolder);
        values.appActs = MakeAppActs(start.path, start.name, start.isFolder);
    }
    // Asked only for the Windows-folders list itself and not for its pop-ups, so Remove and Open
    // in Explorer appear on its own rows alone.
    if (&list == &PlvList::FoldersView)
        values.winId = PlvWinFolders::IdForTarget(start.path, start.runAsAdmin);
    values.showsPlace = PlvList::ShowsPlace(list);
    // The menu later tests the name and not the id, so a place whose key gives no collection name
    // gets no collection entries.
    if (values.showsPlace) {
        values.collectionId = PlvList::PlaceKey;
        if (!values.collectionId.empty())
            values.collectionName = PlvCollections::NameOf(values.collectionId);
    }
    values.isRecent = item.isRecent;
    values.windowsList = IsWindowsList(list);
    values.canGroup = PlvArrange::CanGroupRow(list, row);
    if (!values.key.empty()) {
        values.renamed = !PlvCustom::ShownNameFor(values.key).empty();
        // The sort state is that of the folder holding the item, the same one OverrideFor changes.
        values.sortedByName = PlvCustom::SortedByName(PlvCustom::ParentKey(values.key));
    }
    Collection collection;
    // Read must stand before ItemName, as it fills the collection that ItemName looks in; the
    // cheaper tests in front spare the reading for rows outside a collection.
    values.renamedInCollection = !values.collectionName.empty() && !start.path.empty() &&
                                 PlvCollections::Read(values.collectionId, collection) &&
                                 !PlvCollections::ItemName(collection, start.path).empty();
    return values;
}

std::vector<PlvMenu::Entry> ItemMenuEntries(const ListView& list, int row, const ItemMenuValues& values)
{
    using PlvLang::Format;
    using PlvLang::Translate;
    using PlvMenu::Item;
    using PlvMenu::Separator;
    std::vector<PlvMenu::Entry> menu;
    // All other kinds return here, so everything below may rely on the full menu and its filled
    // values.
    switch (MenuKindFor(list, row)) {
    case RowMenu::None:
    case RowMenu::Line:
        return menu;
    case RowMenu::Recent:
        return RecentMenuEntries();
    case RowMenu::GroupOnly:
        PlvArrange::AddGroupMenuEntries(menu, list, row);
        return menu;
    case RowMenu::Full:
        break;
    }
    const ListItem& start = values.start;
    // In menu text "&" marks the access key: a name such as "R&D" put in unescaped would appear as
    // "RD" with the D underlined.
    const std::wstring escapedName = PlvText::MenuEscape(start.name);
    if (values.isRecent) {
        menu.push_back(Item(CmdRemoveRecent, Translate(L"R&emove from Recently Used Programs")));
        AddRecentToggles(menu);
        menu.push_back(Separator());
    }
    if (!values.winId.empty()) {
        menu.push_back(Item(CmdRemoveWindowsFolder, Format(L"R&emove %1", escapedName)));
        if (PlvWinFolders::IsShellFolderId(values.winId))
            menu.push_back(Item(CmdOpenInExplorer, Translate(L"&Open in Explorer"), false,
                                PlvWinFolders::OpensInExplorer(values.winId)));
        menu.push_back(Separator());
    }
    PlvArrange::AddGroupMenuEntries(menu, list, row);
    PlvArrange::AddRemoveExtraMenuEntry(menu, list, row);
    if (&list != &PlvList::FoldersView && !values.key.empty() && !values.showsPlace && !values.inGroup)
        menu.push_back(Item(CmdStartByDefault, Translate(L"Start by Default"), !values.canDefault, values.isDefault));
    if (!values.scheduleTarget.empty())
        menu.push_back(Item(CmdSchedule, Format(L"Sche&dule %1 Task...", escapedName)));
    const ItemActs& acts = values.acts;
    // Passing false for withPin keeps Pin out of AddRunAsEntries, and it is added here once for
    // both kinds of path: below a separator for a file, alone for an apps-folder name.
    if (!acts.path.empty() && !acts.path.starts_with(L"::")) {
        if (!PlvApps::IsAppsFolderName(acts.path)) {
            AddRunAsEntries(menu, acts, false);
            menu.push_back(Separator());
        }
        menu.push_back(Item(CmdPin, Translate(acts.pinnedRow < 0 ? L"Pin in PL&V" : L"Unpin from PL&V")));
    }
    AddAppActEntries(menu, values.appActs);
    // A row shown inside a collection can be taken out or renamed there; elsewhere it can be added
    // to one. The two sets never appear together.
    if (!values.collectionName.empty() && !start.path.empty()) {
        menu.push_back(Item(CmdRemoveFromCollection,
                            Format(L"Remove from %1", PlvText::MenuEscape(values.collectionName))));
        menu.push_back(Item(CmdRenameInCollection, Format(L"Rena&me %1...", escapedName)));
        if (values.renamedInCollection) {
            // back() is still the rename entry pushed just above; the mark has to be set before
            // Restore Name is pushed. ShowItemMenu looks for it once the menu is built.
            menu.back().checkGlyph = true;
            menu.push_back(Item(CmdRestoreInCollection, Translate(L"Restore &Name")));
        }
    } else if (!values.sources.empty()) {
        menu.push_back(Item(CmdAddToCollection, Translate(L"Add to Co&llection...")));
    }
    if (values.canGroup)
        PlvArrange::AddToGroupEntry(menu);
    // collectionName is filled only when showsPlace is set and this block needs it unset, so the
    // two rename entries, which share the access key M, never meet in one menu.
    if (!values.key.empty() && !values.windowsList && !values.showsPlace) {
        menu.push_back(Separator());
        menu.push_back(Item(CmdRename, Translate(L"Rena&me in PLV...")));
        if (values.renamed) {
            menu.back().checkGlyph = true;
            menu.push_back(Item(CmdRestoreName, Translate(L"Restore &Name")));
        }
        menu.push_back(Item(CmdHide, Translate(L"&Hide from PLV")));
        // Both entries take their tick from this one value, so exactly one of them is ticked.
        const bool byName = values.sortedByName;
        menu.push_back(PlvMenu::Submenu(Translate(L"S&ort"),
                                        {Item(CmdFoldersFirst, Translate(L"Folders &First"), false, !byName),
                                         Item(CmdByName, Translate(L"By &Name"), false, byName)}));
        menu.push_back(Item(CmdNewFolder, Translate(L"New &Folder Here")));
        menu.push_back(Item(CmdNewShortcut, Translate(L"New &Shortcut Here")));
        // PropertiesCommand reads the path as a shortcut file, so an apps-folder name is not
        // offered the dialog.
        if (!PlvApps::IsAppsFolderName(start.path)) {
            menu.push_back(Separator());
            menu.push_back(Item(CmdProperties, Translate(L"Start Menu &Properties...")));
        }
    }
    return menu;
}

void RunItemMenuCommand(UINT id, const ItemMenuValues& values)
{
    // Two branches test ranges and lean on the numbering in MenuCommand: 13 to 17 go to RunItemAct
    // and 18 to 24 to OverrideFor. An id inserted between those would be sent there too.
    const ListItem& start = values.start;
    if (id == CmdAddToCollection) {
        AddToCollection(start.name, values.sources);
    } else if (id >= CmdRunAs && id <= CmdPin) {
        PlvList::ClosePopups(1);
        (void)RunItemAct(id, values.acts);
    } else if (id >= CmdRename && id <= CmdNewShortcut) {
        // OverrideFor closes the pop-ups itself, so unlike its neighbours this branch does not.
        OverrideFor(id, values.key, start.name, start.path);
    } else if (id == CmdProperties) {
        PropertiesCommand(values);
    } else if (id == CmdSchedule) {
        PlvList::ClosePopups(1);
        PlvSchedule::ScheduleDialog(MainWindow(), start.name, values.scheduleTarget);
        // Refreshed after the dialog however it was answered, as its result is not looked at.
        PlvSchedule::RefreshTaskList();
    } else if (IsAppAct(id)) {
        PlvList::ClosePopups(1);
        RunAppAct(id, values.appActs);
    } else if (id == CmdRecentRightSide) {
        PlvRecent::ToggleRightSide();
    } else if (id == CmdRecentIconView) {
        PlvRecent::ToggleIconView();
    } else if (id == CmdRemoveRecent) {
        if (!PlvRecent::RemoveFromPanel(start.path))
            ShowMessage(PlvLang::Translate(L"This item could not be removed from Recently Used Programs (the registry "
                                           L"refused, or it is no longer in the list)."));
    } else if (id == CmdRemoveFromCollection) {
        PlvList::ClosePopups(1);
        int result = PlvCollections::RemoveItem(values.collectionId, start.path);
        // 0 and 1 need no message; 2 means that the collection no longer exists, and any other
        // result is told as a failed save.
        if (result == 2)
            ShowMessage(PlvLang::Translate(L"This collection is gone; nothing was changed."));
        else if (result != 0 && result != 1)
            ShowMessage(PlvLang::Translate(CollectionNotChanged));
    } else if (id == CmdRenameInCollection || id == CmdRestoreInCollection) {
        CollectionRename(id, values);
    } else if (id == CmdRemoveExtra) {
        (void)PlvArrange::RemoveExtraCommand(id, start.extraId);
    } else if (id == CmdUngroup || id == CmdGroupDefault || id == CmdRemoveFromGroup || id == CmdLineAbove ||
               id == CmdLineBelow || id == CmdEditGroup) {
        (void)PlvArrange::RunGroupCommand(id, values.groupId, values.groupName, values.key);
    } else if (id == CmdOpenInExplorer && !values.winId.empty()) {
        // The state is read now and not taken from the tick in the menu, so the command flips what
        // is stored at this moment.
        bool was = PlvWinFolders::OpensInExplorer(values.winId);
        if (!PlvWinFolders::SetOpenInExplorer(values.winId, !was)) {
            ShowMessage(PlvLang::Translate(LeftPanelNotSaved));
            return;
        }
        // If the folder has just been switched to Explorer while it is shown in the folder view,
        // that view is left; switching back needs no such step.
        if (!was && ProgramsView::IsShownFolder(start))
            ProgramsView::LeaveFolderView();
        PlvList::RefreshWindowsFolders();
    } else if (id == CmdRemoveWindowsFolder && !values.winId.empty()) {
        PlvLeftPanel::RemoveWindowsFolder(values.winId);
    } else if (id == CmdStartByDefault) {
        if (!ToggleStartDefault(values.key))
            ShowMessage(PlvLang::Translate(PlvDefaults::SaveFailedText));
    }
}

void ShowItemMenu(ListView& list, int row, POINT point)
{
    RowMenu kind = MenuKindFor(list, row);
    if (kind == RowMenu::None)
        return;
    if (kind == RowMenu::Line) {
        (void)PlvArrange::LineMenu(list, row, point);
        return;
    }
    if (kind == RowMenu::Recent) {
        RecentPanelMenu(list.hwnd, point);
        return;
    }
    // When this handles the ticked rows it returns true, and the row gets no menu of its own.
    if (PlvArrange::GroupTickedCommand(list, row))
        return;
    if (kind == RowMenu::GroupOnly) {
        const ListItem& item = PlvList::RowAt(list, row);
        // Copied, because messages are dispatched while the menu is open and the row behind the
        // reference may be gone once an id is chosen.
        std::wstring groupId = item.groupId;
        std::wstring groupName = item.groupName;
        std::vector<PlvMenu::Entry> entries;
        PlvArrange::AddGroupMenuEntries(entries, list, row);
        HMENU menu = entries.empty() ? nullptr : PlvMenu::Build(entries);
        if (!menu)
            return;
        UINT id = TrackMenu(menu, list.hwnd, point);
        DestroyMenu(menu);
        ApplyHeldScan();
        (void)PlvArrange::RunGroupCommand(id, groupId, groupName, std::wstring());
        return;
    }

    ItemMenuValues values = MenuValuesFor(list, row);
    std::vector<PlvMenu::Entry> entries = ItemMenuEntries(list, row, values);
    HMENU menu = PlvMenu::Build(entries);
    if (!menu)
        return;
    // The mark can be set only on a built menu. An entry that is absent, or that was added without
    // checkGlyph, is passed over.
    for (UINT id : {static_cast<UINT>(CmdRenameInCollection), static_cast<UINT>(CmdRename)}) {
        if (const PlvMenu::Entry* entry = PlvMenu::Find(entries, id); entry && entry->checkGlyph)
            PlvPower::SetMenuCheckGlyph(menu, id, PlvList::ListDpi());
    }
    // Stays null for a web address, so each use below tests it first. It must live until the
    // chosen shell command has been invoked.
    IContextMenu* context = values.web ? nullptr : AppendShellMenu(menu, values.start.path, list.hwnd);
    UINT id = TrackMenu(menu, list.hwnd, point);
    // Shell commands run here, before the release further down, since they are carried out by the
    // context object itself.
    if (id >= CmdFirstShell && id <= CmdLastShell) {
        if (context)
            InvokeShellCommand(context, id, point);
    }
    // The group picker works on the rows the menu was made from: it runs before the held scan.
    if (id == CmdAddToGroup) {
        // The clean-up is repeated in this branch because its order differs: the group command
        // comes before the scan instead of after it.
        if (context)
            context->Release();
        DestroyMenu(menu);
        (void)PlvArrange::AddToGroupCommand(id, list, row);
        ApplyHeldScan();
        RunAfterMenu();
        return;
    }
    if (context)
        context->Release();
    DestroyMenu(menu);
    // After this call the row number may point at something else, so list and row are not used
    // again and the command gets only the copied values.
    ApplyHeldScan();
    if (id < CmdFirstShell)
        RunItemMenuCommand(id, values);
    // Comes last, when the menu is destroyed and the shell object released, and also after a shell
    // command, so nothing queued is left for the next menu.
    RunAfterMenu();
}

} // namespace ProgramsViewImpl
