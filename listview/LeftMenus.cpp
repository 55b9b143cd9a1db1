// The context menus of the left panel list and the commands behind them: a row's, an empty
// slot's and the free area's menus, the item entries a bottom panel file or folder entry shares,
// the arrange entries the programs list's free area offers too, and the dialogs they open.
#include "listview/LeftPanelList.h"

#include "appearance/Sizes.h"
#include "base/Payloads.h"
#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Text.h"
#include "integration/Power.h"
#include "integration/Schedule.h"
#include "launch/shell/Shell.h"
#include "listview/CollectionEditor.h"
#include "listview/LeftPanel.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "panels/Tabs.h"
#include "programs/Arrange.h"
#include "programs/ListSettings.h"

namespace PlvLeftPanel {

namespace {

using PlvLeftUser::Row;
using PlvList::ItemsView;
using PlvMenu::Item;

// Replacements for the dialogs these commands open. Each hook is tested where it is used, and the
// real dialog opens when that hook is unset.
MenuDialogs dialogs;

HWND MainWindow()
{
    return PlvList::MainWindowHandle();
}

// Without a main window the message is dropped silently, so callers cannot count on it having been
// sent.
void Post(UINT message)
{
    if (HWND main = MainWindow())
        PlvPayloads::PostCommand(main, message);
}

// The original name is the one RowForPath derives from the path alone; the dialog gets it beside
// the present name. Use newName only when this returns true: a cancelled, emptied or unchanged
// name gives false, whatever newName then holds.
bool AskRename(const wchar_t* title, const wchar_t* prompt, const Row& row, std::wstring& newName)
{
    const std::wstring original = PlvLeftUser::RowForPath(row.path, row.kind == PlvLeftUser::RowFolder).name;
    const bool confirmed = dialogs.rename ? dialogs.rename(title, row.name, original, newName)
                                          : PlvDialogs::RenameDialog(MainWindow(), title, prompt, row.name, newName,
                                                                     original.c_str());
    // An unchanged name is no new name: nothing is written for it.
    return confirmed && !newName.empty() && newName != row.name;
}

// An empty id asks for a new collection, as NewCollectionAt does; otherwise the id names the one
// to edit. savedId receives the id that was saved.
bool EditCollection(const std::wstring& id, std::wstring& savedId)
{
    if (dialogs.editCollection)
        return dialogs.editCollection(id, savedId);
    return PlvCollections::EditorDialog(MainWindow(), id, savedId, {});
}

// The properties dialog of a row; the new name it gave, empty for none.
std::wstring PropertiesOf(const Row& row)
{
    // The read also serves as the test for a shortcut: a path that cannot be read as one still
    // gets its dialog, with isShortcut false.
    PlvShell::ShortcutInfo link = PlvShell::ReadShortcut(row.path);
    PlvCustom::EntryProperties entry;
    entry.shownName = row.name;
    entry.file = row.path;
    entry.isShortcut = link.ok;
    entry.target = link.target;
    entry.arguments = link.arguments;
    entry.startIn = link.workFolder;
    PlvList::ClosePopups(1);
    int result = dialogs.properties ? dialogs.properties(entry) : PlvCustom::PropertiesDialog(MainWindow(), entry);
    // Result 2 hands over to Windows' own properties window and yields no name. Only result 1 can
    // yield one, and only when it is neither empty nor the name already shown, so callers can take
    // any nonempty return as a real rename.
    if (result == 2) {
        ProgramsViewImpl::WindowsProperties(row.path);
        return {};
    }
    if (result != 1 || entry.shownName.empty() || entry.shownName == row.name)
        return {};
    return entry.shownName;
}

// Works on its own copy of the rows and commits it only when RenameRow accepts the change, so a
// refused name or slot writes nothing.
void RenameStored(int32_t slot, const std::wstring& name)
{
    std::vector<Row> rows = PlvLeftUser::ReadRows();
    if (PlvLeftUser::RenameRow(rows, slot, name))
        (void)CommitRows(rows, slot); // a refusal has shown its box
}

// The stored file or folder row of a slot, or null.
const Row* FileOrFolderAt(int32_t slot)
{
    const std::vector<Row>& rows = PlvLeftUser::ReadRows();
    // The negative test must come first: cast to size_t, -1 would turn into a huge index. Lines,
    // spaces and collections give null as well, so callers need no check of the kind.
    if (slot < 0 || static_cast<size_t>(slot) >= rows.size() || !PlvLeftUser::IsFileOrFolder(rows[slot]))
        return nullptr;
    return &rows[static_cast<size_t>(slot)];
}

// Builds, tracks and destroys the menu, with the shell's entries of the path when one is given;
// the chosen id (a shell choice has run already).
UINT TrackEntries(const std::vector<PlvMenu::Entry>& entries, HWND owner, POINT point, const std::wstring& shellPath)
{
    HMENU menu = PlvMenu::Build(entries);
    // A menu that could not be built looks like a cancelled one to the callers, since both give 0.
    if (!menu)
        return 0;
    // The mark is set by command id on the finished menu, and only when the Rename entry is
    // present and asks for it, which it does for a row with a name of its own.
    if (const PlvMenu::Entry* rename = PlvMenu::Find(entries, IdRename); rename && rename->checkGlyph)
        PlvPower::SetMenuCheckGlyph(menu, IdRename, PlvList::ListDpi());
    // The shell's entries live only as long as this context object. It has to outlast the tracking
    // and the invoking, and is released just before the menu is destroyed.
    IContextMenu* context = shellPath.empty() ? nullptr : ProgramsViewImpl::AppendShellMenu(menu, shellPath, owner);
    UINT id = ProgramsViewImpl::TrackMenu(menu, owner, point);
    if (context) {
        // A choice in the shell's id range is run here, while the context still exists, and its id
        // is returned all the same. Callers must let such an id pass without acting on it again.
        if (id >= ProgramsViewImpl::CmdFirstShell && id <= ProgramsViewImpl::CmdLastShell)
            ProgramsViewImpl::InvokeShellCommand(context, id, point);
        context->Release();
    }
    DestroyMenu(menu);
    // Reached after every menu that was shown, a cancelled one included, and only once the menu is
    // gone.
    ProgramsViewImpl::ApplyHeldScan();
    return id;
}

} // namespace

// Replaces the whole set at once: a hook left unset in the new set brings the real dialog back,
// even if the old set had one.
void SetMenuDialogs(MenuDialogs given)
{
    dialogs = std::move(given);
}

// Collects everything the item entries need before the menu is built, so that the entries offered
// and the command run later rest on the same data. Any row but a file or folder comes back with
// valid false and the rest unset.
RowActs MakeRowActs(const Row& row)
{
    RowActs acts;
    if (!PlvLeftUser::IsFileOrFolder(row))
        return acts;
    acts.valid = true;
    acts.name = row.name;
    acts.path = row.path;
    acts.isFolder = row.kind == PlvLeftUser::RowFolder;
    // Compares the stored name with the one the path would give. A row whose path gives "Notes"
    // but which is shown as "Work" has its own name, and its Rename entry gets the check mark.
    acts.ownName = row.name != PlvLeftUser::RowForPath(row.path, acts.isFolder).name;
    acts.collectionContent = PlvCollections::SourcesForPaths(row.path, acts.isFolder, {});
    acts.itemActs = ProgramsViewImpl::MakeItemActs(row.path, acts.isFolder);
    acts.appActs = ProgramsViewImpl::MakeAppActs(row.path, row.name, acts.isFolder);
    // A folder keeps an empty schedulePath, which both leaves out the Schedule entry and makes
    // RunItemCommand refuse the command.
    if (!acts.isFolder)
        acts.schedulePath = row.path;
    return acts;
}

// Serves both panels: forBottom changes only the wording, never the ids, so each panel's caller
// has to give the shared ids their meaning. withLines leaves out the two separator entries where a
// line cannot be placed.
void AppendItemEntries(std::vector<PlvMenu::Entry>& menu, const RowActs& acts, bool withLines, bool forBottom)
{
    using PlvLang::Format;
    using PlvLang::Translate;
    // An ampersand in a menu text marks the access key, so a name such as "R&D" has to be escaped
    // before it goes into a label.
    const std::wstring name = PlvText::MenuEscape(acts.name);
    if (!acts.schedulePath.empty())
        menu.push_back(Item(IdSchedule, Format(L"Sche&dule %1 Task...", name)));
    menu.push_back(Item(IdRemove, Format(L"R&emove %1", name)));
    menu.push_back(Item(IdRename, Translate(L"Re&name...")));
    // back() is the Rename entry just added; an entry pushed between the two lines would take the
    // mark instead.
    menu.back().checkGlyph = acts.ownName;
    if (withLines) {
        menu.push_back(
            Item(IdLineAbove, Translate(forBottom ? L"Add Separator Line Be&fore" : L"Add Separator Line &Above")));
        menu.push_back(
            Item(IdLineBelow, Translate(forBottom ? L"Add Separator Line &After" : L"Add Separator Line &Below")));
    }
    menu.push_back(Item(IdMoveToOtherPanel, Translate(forBottom ? L"Mo&ve to Left Panel" : L"Move to Botto&m Panel")));
    if (!acts.collectionContent.empty())
        menu.push_back(Item(IdAddToCollection, Translate(L"Add to Co&llection...")));
    ProgramsViewImpl::AddRunAsEntries(menu, acts.itemActs, false);
    ProgramsViewImpl::AddAppActEntries(menu, acts.appActs);
    menu.push_back(Item(IdProperties, Translate(L"Start Menu &Properties...")));
}

void AppendArrangeEntries(std::vector<PlvMenu::Entry>& menu)
{
    // One Undo entry stands for three separate histories: the left panel, the bottom panel and the
    // programs order. It is greyed only when none of them has anything to undo.
    const bool undo = PlvLeftUser::HasUndo() || PlvTabs::HasUndo() || PlvArrange::CanUndoOrderMove();
    menu.push_back(Item(IdUndo, PlvLang::Translate(L"Und&o Last Move"), !undo));
    menu.push_back(Item(IdLock, PlvLang::Translate(L"Lock Arran&gement"), false, PlvLeftUser::IsLocked()));
}

// True means that the id was one of the arrange commands, not that it succeeded; refusals and
// failed saves also return true once they have been reported. A cancelled menu's 0 gives false.
bool RunArrangeCommand(UINT id)
{
    if (id == IdUndo) {
        // The main window's undo puts back the programs order first, then the left panel, then
        // the bottom panel: only it knows them all.
        if (PlvTabs::HasUndo() || PlvArrange::CanUndoOrderMove())
            Post(PlvList::MsgUndoLastMove);
        else
            (void)UndoLastMove(); // a refusal has shown its box
        return true;
    }
    if (id == IdLock) {
        // Flips the present state, and the entry's check mark is read from the same IsLocked, so
        // the menu and the command agree without any state passed between them.
        if (!PlvLeftUser::SetLocked(!PlvLeftUser::IsLocked()))
            ReportFailure(L"Lock Arrangement could not be saved in the registry; nothing was changed.");
        return true;
    }
    return false;
}

// Like RunArrangeCommand, returns whether the id was recognised, not whether the action worked.
// The acts must be those the menu was built from.
bool RunItemCommand(UINT id, const RowActs& acts)
{
    if (id == IdAddToCollection) {
        ProgramsViewImpl::AddToCollection(acts.name, acts.collectionContent);
    } else if (id >= ProgramsViewImpl::CmdRunAs && id <= ProgramsViewImpl::CmdCopyPath) {
        (void)ProgramsViewImpl::RunItemAct(id, acts.itemActs); // it tells its own failures
    } else if (id == IdSchedule && !acts.schedulePath.empty()) {
        PlvSchedule::ScheduleDialog(MainWindow(), acts.name, acts.schedulePath);
        // Refreshed however the dialog ended, since its result is not looked at.
        PlvSchedule::RefreshTaskList();
    } else if (ProgramsViewImpl::IsAppAct(id)) {
        PlvList::ClosePopups(1);
        ProgramsViewImpl::RunAppAct(id, acts.appActs);
    } else {
        return false;
    }
    return true;
}

// The branches are tried in order and at most one of the first four applies. An empty slot past
// the stored rows gets 7 entries as a KindSpace: the submenu, New Separator Line, a separator,
// Icon View, a separator, Undo and Lock. A stored space gets 9, with a separator and Remove Space
// added.
std::vector<PlvMenu::Entry> RowMenuEntries(const ListItem& item, bool stored, const RowActs& acts)
{
    using PlvLang::Translate;
    std::vector<PlvMenu::Entry> menu;
    if (item.kind == KindSpace) {
        menu.push_back(PlvMenu::Submenu(Translate(L"Add to L&eft Panel"),
                                        {Item(IdAddFile, Translate(L"&File...")),
                                         Item(IdAddFolder, Translate(L"F&older...")),
                                         Item(IdNewCollection, Translate(L"New &Collection..."))}));
        menu.push_back(Item(IdNewLine, Translate(L"New Separator &Line")));
        menu.push_back(PlvMenu::Separator());
        menu.push_back(Item(IdIconView, Translate(L"Icon Vie&w"), false, PlvSettings::LeftIconView()));
    } else if (acts.valid) {
        AppendItemEntries(menu, acts, stored, false);
    } else if (item.kind == KindCollection) {
        menu.push_back(Item(IdEditCollection, Translate(L"&Edit Collection...")));
        menu.push_back(Item(IdDeleteCollection, Translate(L"&Delete Collection...")));
        menu.push_back(Item(IdLineAbove, Translate(L"Add Separator Line &Above")));
        menu.push_back(Item(IdLineBelow, Translate(L"Add Separator Line &Below")));
        menu.push_back(Item(IdMoveToOtherPanel, Translate(L"Move to Botto&m Panel")));
    } else if (item.kind == KindLine) {
        menu.push_back(Item(IdRemove, Translate(L"&Remove Separator Line")));
    }
    // Empty slots past the rows are no spaces of the user's: only stored ones can be removed.
    if (stored && (item.kind == KindSpace || item.kind == KindSmallSpace)) {
        // A small space has no entries yet at this point, so the test keeps its menu from opening
        // with a separator.
        if (!menu.empty())
            menu.push_back(PlvMenu::Separator());
        menu.push_back(Item(IdRemoveSpace, Translate(L"Remove S&pace")));
    }
    if (!menu.empty())
        menu.push_back(PlvMenu::Separator());
    AppendArrangeEntries(menu);
    return menu;
}

void RowMenu(int position, POINT screen)
{
    const std::vector<int32_t>& shown = ShownIndices();
    // The position indexes two lists, the rows on show and the slots behind them, so it must lie
    // inside both.
    if (position < 0 || position >= PlvList::RowCount(ItemsView) || static_cast<size_t>(position) >= shown.size())
        return;
    // Taken as a copy because tracking a menu dispatches messages, and the list could be rebuilt
    // in the meantime.
    const ListItem item = PlvList::RowAt(ItemsView, position);
    const int32_t slot = shown[static_cast<size_t>(position)];
    const std::vector<Row>& rows = PlvLeftUser::ReadRows();
    // A slot can lie past the stored rows: that is an empty place, where things can be added but
    // nothing removed.
    const bool stored = slot >= 0 && static_cast<size_t>(slot) < rows.size();
    RowActs acts;
    if (!PlvList::IsSpecialRow(item) && stored)
        acts = MakeRowActs(rows[static_cast<size_t>(slot)]);

    const std::vector<PlvMenu::Entry> menu = RowMenuEntries(item, stored, acts);
    std::wstring shellPath;
    // Only an entry or collection whose target is present gets the shell's entries; for the others
    // the path stays empty and TrackEntries adds none.
    if ((item.kind == KindEntry || item.kind == KindCollection) && !item.isMissing)
        shellPath = item.path;

    const UINT id = TrackEntries(menu, ItemsView.hwnd, screen, shellPath);
    switch (id) {
    case 0:
        break;
    case IdRemove:
    case IdRemoveSpace:
        (void)EditRow(static_cast<int>(id), slot);
        break;
    case IdRename:
        RenameRowDialog(slot);
        break;
    case IdAddFile:
    case IdAddFolder:
    case IdNewLine:
        // Translates the menu ids into the kinds AddRowAt knows: 3 for a file, 4 for a folder, 2
        // for a separator line.
        AddRowAt(id == IdAddFile ? 3 : id == IdAddFolder ? 4 : 2, slot);
        break;
    case IdUndo:
    case IdLock:
        (void)RunArrangeCommand(id);
        break;
    case IdProperties:
        RowProperties(slot);
        break;
    case IdIconView:
        ToggleIconView();
        break;
    case IdLineAbove:
    case IdLineBelow:
        InsertLine(slot, id == IdLineBelow);
        break;
    case IdEditCollection:
    case IdDeleteCollection:
    case IdMoveToOtherPanel:
        CollectionRowCommand(id, slot);
        break;
    case IdNewCollection:
        NewCollectionAt(slot);
        break;
    // A shell choice that TrackEntries has already run also ends up here. The shell's id range
    // must therefore stay apart from the ids RunItemCommand accepts, or the choice would run
    // twice.
    default:
        (void)RunItemCommand(id, acts);
        break;
    }
}

void IconViewMenu(POINT screen)
{
    UINT id = TrackEntries({Item(IdIconView, PlvLang::Translate(L"Icon Vie&w"), false, PlvSettings::LeftIconView())},
                           ItemsView.hwnd, screen, {});
    if (id == IdIconView)
        ToggleIconView();
}

// The owner is passed in, so another list can show this menu over its own window. A cancelled menu
// needs no test, as RunArrangeCommand ignores 0.
void ArrangeMenu(HWND owner, POINT screen)
{
    std::vector<PlvMenu::Entry> menu;
    AppendArrangeEntries(menu);
    (void)RunArrangeCommand(TrackEntries(menu, owner, screen, {}));
}

void ToggleIconView()
{
    // The setting is saved before the rows are rebuilt. When saving fails the rows stay as they
    // are, so the view goes on matching the stored setting.
    if (!PlvSettings::SetLeftIconView(!PlvSettings::LeftIconView())) {
        ReportFailure(L"The setting could not be saved in the registry; nothing was changed.");
        return;
    }
    PlvList::RebuildUserRows();
}

EntryMenuChoice ShowBottomEntryMenu(const Row& row, POINT screen, bool withLines)
{
    return BottomEntryMenu(row, screen, withLines);
}

std::vector<PlvMenu::Entry> BottomEntryMenuEntries(const RowActs& acts, bool withLines)
{
    std::vector<PlvMenu::Entry> menu;
    AppendItemEntries(menu, acts, withLines, true);
    menu.push_back(PlvMenu::Separator());
    AppendArrangeEntries(menu);
    // Has its own id and its own setting, apart from the left panel's Icon View, though the label
    // is the same.
    menu.push_back(Item(IdBottomIconView, PlvLang::Translate(L"Icon Vie&w"), false, PlvAppearance::BottomIconView()));
    return menu;
}

// Splits the work with the caller: undo, lock and the item commands run here, while whatever
// changes the bottom panel itself comes back as a choice for the caller to carry out. A choice
// left as it was constructed means there is nothing more to do.
EntryMenuChoice BottomEntryMenu(const Row& row, POINT screen, bool withLines)
{
    EntryMenuChoice choice;
    const RowActs acts = MakeRowActs(row);
    // The left panel's window owns this menu too, so without that window no menu appears.
    if (!acts.valid || !ItemsView.hwnd)
        return choice;
    const std::vector<PlvMenu::Entry> menu = BottomEntryMenuEntries(acts, withLines);
    const std::wstring shellPath = RowIsMissing(row) ? std::wstring() : row.path;

    const UINT id = TrackEntries(menu, ItemsView.hwnd, screen, shellPath);
    switch (id) {
    case IdRemove: choice.kind = EntryMenuChoice::Remove; break;
    case IdLineAbove: choice.kind = EntryMenuChoice::SeparatorBefore; break;
    case IdLineBelow: choice.kind = EntryMenuChoice::SeparatorAfter; break;
    case IdMoveToOtherPanel: choice.kind = EntryMenuChoice::MoveToLeftPanel; break;
    case IdBottomIconView: choice.kind = EntryMenuChoice::IconView; break;
    case IdUndo:
    case IdLock:
        (void)RunArrangeCommand(id);
        break;
    case IdRename: {
        std::wstring name;
        if (AskRename(L"Rename Bottom Panel Item", L"Name shown in the bottom panel:", row, name)) {
            choice.kind = EntryMenuChoice::Rename;
            choice.newName = name;
        }
        break;
    }
    case IdProperties:
        choice.newName = EntryProperties(row);
        // An empty name covers a cancelled dialog, an unchanged name and the switch to Windows'
        // properties; kind then stays untouched and the caller renames nothing.
        if (!choice.newName.empty())
            choice.kind = EntryMenuChoice::Rename;
        break;
    default:
        (void)RunItemCommand(id, acts);
        break;
    }
    return choice;
}

void AddFromMainMenu(int command)
{
    // Command 5 is a new collection; of the others AddRowAt acts on 2, 3 and 4 and ignores the
    // rest. The main menu has no clicked row, so it passes -1 where the row menu passes a slot.
    if (command == 5)
        NewCollectionAt(-1);
    else
        AddRowAt(command, -1);
}

// A line needs no dialog and goes in at once. A file or folder is picked first, and a cancelled or
// empty pick adds nothing.
void AddRowAt(int kind, int32_t slot)
{
    if (kind == 2) {
        PutRowAt(Row{PlvLeftUser::RowLine, {}, {}}, slot);
        return;
    }
    if (kind != 3 && kind != 4)
        return;
    const bool folder = kind == 4;
    PlvList::ClosePopups(1);
    std::wstring path;
    const bool picked = dialogs.pickPath
                            ? dialogs.pickPath(folder, path)
                            : PlvDialogs::PickPath(MainWindow(), folder,
                                                   folder ? L"Add to Left Panel - Folder" : L"Add to Left Panel - File",
                                                   folder ? L"LeftEntryFolder" : L"LeftEntryFile", path);
    // RowForPath supplies the name, so a newly added row starts without a name of its own and its
    // Rename entry without a check mark.
    if (picked && !path.empty())
        PutRowAt(PlvLeftUser::RowForPath(path, folder), slot);
}

void NewCollectionAt(int32_t slot)
{
    PlvList::ClosePopups(1);
    std::wstring savedId;
    if (!EditCollection(L"", savedId) || savedId.empty())
        return;
    // A collection's row keeps the collection's id in the field where a file row keeps its path.
    // That is why CollectionRowCommand passes row.path wherever an id is wanted.
    if (!TryPutRowAt(Row{PlvLeftUser::RowCollection, PlvCollections::NameOf(savedId), savedId}, slot))
        return;
    // The new collection is the one shown now; a refusal of these leaves it in the panel all the same.
    (void)PlvTabs::RemoveEntry(savedId);
    (void)PlvTabs::WriteCurrent(savedId);
    PlvList::ShowPlace(savedId);
}

// Moving to the other panel also works for file and folder rows, so the guard asks only for a row
// with a target; editing and deleting test for a collection themselves.
void CollectionRowCommand(UINT id, int32_t slot)
{
    const std::vector<Row>& rows = PlvLeftUser::ReadRows();
    if (slot < 0 || static_cast<size_t>(slot) >= rows.size() || !PlvLeftUser::HasTarget(rows[slot]))
        return;
    // Copied because the steps below open dialogs and remove the row, yet still need its id
    // afterwards.
    const Row row = rows[static_cast<size_t>(slot)];
    PlvList::ClosePopups(1);
    const bool collection = PlvLeftUser::IsCollection(row);
    if (id == IdEditCollection && collection) {
        std::wstring savedId;
        if (!EditCollection(row.path, savedId))
            return;
        Rebuild();
        // The row's name is renewed by the rebuild above; the list showing the collection's
        // content has to be loaded again only when this collection is the one on show.
        if (PlvList::CurrentPlace() == row.path)
            PlvList::ShowPlace(row.path);
        Post(PlvList::MsgListsChanged);
    } else if (id == IdDeleteCollection && collection) {
        const std::wstring question = PlvLang::Format(
            L"Delete the collection \"%1\"?\n\nOnly the collection is removed: its folders and shortcuts are not "
            L"touched.",
            PlvCollections::NameOf(row.path));
        // Anything but a clear yes, closing the box included, keeps the collection.
        if (ProgramsViewImpl::AskYesNo(question) != IDYES)
            return;
        // The collection goes before its row: if deleting it fails, the row is still there and the
        // user can try again.
        if (!PlvCollections::Delete(row.path)) {
            ReportFailure(L"The collection could not be removed from the registry.");
            return;
        }
        (void)EditRow(IdRemove, slot);
        if (PlvList::CurrentPlace() == row.path)
            PlvList::ShowPlace(L"");
    } else if (id == IdMoveToOtherPanel) {
        // The order is noted before anything is added, because it is what the bottom panel goes
        // back to if the row cannot be taken out of the left panel.
        const std::vector<std::wstring> kept = PlvTabs::ReadOrder();
        // The two calls report success differently: AddEntry returns true, AddFileEntry returns 0.
        const bool added = collection ? PlvTabs::AddEntry(row.path)
                                      : PlvTabs::AddFileEntry(row, PlvLeftUser::DropPlace{}, nullptr) == 0;
        if (!added) {
            ReportFailure(L"The bottom panel could not be saved in the registry; nothing was changed.");
            return;
        }
        // Adding comes before removing, so a failure in between leaves the item in both panels for
        // a moment rather than in neither. Success ends here; what follows only undoes the
        // addition.
        if (EditRow(IdRemove, slot))
            return;
        // The slot stays (its refusal has shown a box): the bottom panel goes back to what it was.
        if (!PlvTabs::WriteOrder(kept))
            ReportFailure(L"A change could not be saved in the registry.");
        Post(PlvList::MsgLeftPanelChanged);
    }
}

void RenameRowDialog(int32_t slot)
{
    const Row* row = FileOrFolderAt(slot);
    if (!row)
        return;
    // The copy keeps the name and path steady while the dialog is open, whatever happens to the
    // stored rows meanwhile.
    const Row copy = *row;
    std::wstring name;
    if (AskRename(L"Rename Left Panel Item", L"Name shown in the left panel:", copy, name))
        RenameStored(slot, name);
}

void RowProperties(int32_t slot)
{
    const Row* row = FileOrFolderAt(slot);
    if (!row)
        return;
    const Row copy = *row;
    std::wstring name = PropertiesOf(copy);
    // The new name is stored through RenameStored, which reads the rows afresh after the dialog
    // has closed.
    if (!name.empty())
        RenameStored(slot, name);
}

// Only returns the new name and stores nothing, unlike RowProperties: the row belongs to the
// bottom panel, whose caller saves the name through the Rename choice.
std::wstring EntryProperties(const Row& row)
{
    return PropertiesOf(row);
}

} // namespace PlvLeftPanel
