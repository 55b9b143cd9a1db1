// The bottom panel's commands and menus: opening an entry or making a collection current,
// adding files and folders, collections and separator lines, moving entries, the view, the lock
// and the one-step undo. Targets are written before Order, and a refused Order rolls them back.
#include "app/MainBottom.h"
#include "app/MainWindow.h"
#include "appearance/Sizes.h"
#include "base/App.h"
#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "listview/CollectionEditor.h"
#include "listview/LeftPanelList.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "panels/LeftUser.h"
#include "programs/Arrange.h"

namespace PlvTabs {

namespace {

// These English texts also serve as the keys Box hands to PlvLang::Translate. A text that says
// nothing was changed is for a write refused outright or rolled back; PartlySaved is for a
// rollback that failed too.
const wchar_t NotSaved[] = L"The bottom panel could not be saved in the registry; nothing was changed.";
const wchar_t PartlySaved[] = L"A change could not be saved in the registry.";
const wchar_t OrderNotSaved[] = L"The new order of the bottom panel could not be saved in the registry; nothing was changed.";
const wchar_t NotPutBack[] = L"The bottom panel could not be put back in the registry; nothing was changed.";
const wchar_t ProgramsNotPutBack[] = L"The order could not be put back in the registry; nothing was changed.";
const wchar_t PlaceNotSaved[] =
    L"The new collection was saved, but its place on the bottom panel could not be saved; it is last.";
const wchar_t NotRemoved[] = L"The collection could not be removed from the registry.";
const wchar_t LockNotSaved[] = L"Lock Arrangement could not be saved in the registry; nothing was changed.";
const wchar_t SettingNotSaved[] = L"The setting could not be saved in the registry; nothing was changed.";

// Ids the menus return through TPM_RETURNCMD. A menu closed without a choice returns 0, so no
// command may have that value. Values must stay distinct, because RunArrangeCommand is offered a
// menu's choice before the menu's own commands are tested.
enum Command {
    CmdDelete = 1,
    CmdNewOrEdit = 2,
    CmdSeparatorBefore = 3,
    // Shared by two meanings: the background and plus menus use it for a new collection, the
    // collection's own menu for editing that one.
    CmdSeparatorAfter = 4,
    CmdMoveToLeft = 5,
    CmdUndo = 10,
    CmdLock = 11,
    CmdIconView = 12,
    CmdAddFile = 20,
    CmdAddFolder = 21,
};

// While one of these is null, the real box, menu, picker or editor runs.
ShowBox showBox = nullptr;
TrackMenu trackMenu = nullptr;
PickPathFn pickPath = nullptr;
EditCollectionFn editCollection = nullptr;

// The seam gets the untranslated English, so its answer does not depend on the language;
// translation happens only on the way to MessageBoxW.
int Box(MainWindow& window, const wchar_t* text, UINT flags = MB_OK | MB_ICONWARNING)
{
    if (showBox)
        return showBox(text, flags);
    return MessageBoxW(window.hwnd, PlvLang::Translate(text), PlvApp::ProductName, flags);
}

void Warn(MainWindow& window, const wchar_t* text)
{
    (void)Box(window, text);
}

// The exclude rectangle is in screen coordinates, like the point; null means the menu may cover
// anything.
int Track(MainWindow& window, HMENU menu, UINT flags, POINT point, const RECT* exclude)
{
    if (trackMenu)
        return trackMenu(menu, flags, point, window.hwnd, exclude);
    TPMPARAMS params = {};
    params.cbSize = sizeof(params);
    if (exclude)
        params.rcExclude = *exclude;
    // With TPM_RETURNCMD the BOOL result is really the chosen id, or 0 for a dismissed menu, hence
    // the cast to int.
    return static_cast<int>(
        TrackPopupMenuEx(menu, flags, point.x, point.y, window.hwnd, exclude ? &params : nullptr));
}

// Shows the menu at the point and gives its choice after destroying it.
int Choose(MainWindow& window, HMENU menu, POINT screen)
{
    int command = Track(window, menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen, nullptr);
    // DestroyMenu also destroys attached submenus, so the popup from AppendAddMenu needs no
    // cleanup of its own.
    DestroyMenu(menu);
    return command;
}

void Append(HMENU menu, UINT id, const wchar_t* english, UINT flags = 0)
{
    AppendMenuW(menu, MF_STRING | flags, id, PlvLang::Translate(english));
}

bool Edit(MainWindow& window, const std::wstring& id, std::wstring& savedId, const std::vector<CollectionSource>& items)
{
    if (editCollection)
        return editCollection(window.hwnd, id, savedId, items);
    return PlvCollections::EditorDialog(window.hwnd, id, savedId, items);
}

// The focus is kept as a plain index that can be negative or lie past the end of the entries, so
// callers may use it only when this returns true.
bool FocusedEntry(const MainWindow& window, int& entry)
{
    entry = window.zoneItems[7];
    return entry >= 0 && entry < static_cast<int>(window.bottom.entries.size());
}

// Reload can change which index an entry has, so the focus is found again by id. If the id is
// gone, the focus index stays as it was.
void FocusEntryWithId(MainWindow& window, const std::wstring& id)
{
    for (size_t i = 0; i < window.bottom.entries.size(); i++) {
        if (window.bottom.entries[i].id == id) {
            window.zoneItems[7] = static_cast<int>(i);
            return;
        }
    }
}

// The refresh runs after a refused write as well, so the panel shows what the store holds rather
// than what the command attempted.
void ReportEdit(MainWindow& window, bool ok)
{
    if (!ok)
        Warn(window, NotSaved);
    Refresh(window);
}

} // namespace

void ShowWarning(MainWindow& window, const wchar_t* english)
{
    Warn(window, english);
}

void SetShowBox(ShowBox show)
{
    showBox = show;
}

void SetTrackMenu(TrackMenu track)
{
    trackMenu = track;
}

void SetPickPath(PickPathFn pick)
{
    pickPath = pick;
}

void SetEditCollection(EditCollectionFn edit)
{
    editCollection = edit;
}

void Refresh(MainWindow& window)
{
    // The copy must be rebuilt before the layout, which works from its slots. Without a window
    // handle only the copy is renewed.
    Reload(window);
    if (window.hwnd) {
        window.ApplyLayout();
        InvalidateRect(window.hwnd, nullptr, FALSE);
    }
}

void Activate(MainWindow& window, int entry)
{
    Model& model = window.bottom;
    if (entry < 0 || entry >= static_cast<int>(model.entries.size()))
        return;
    const BottomEntry& chosen = model.entries[static_cast<size_t>(entry)];
    if (chosen.isFile) {
        OpenFileEntry(window, entry, false);
        return;
    }
    // Choosing the collection that is already current does nothing: no write and no second
    // ShowPlace.
    if (chosen.id == model.currentId)
        return;
    model.currentId = chosen.id;
    // Current only says where the next start would open; a refused write loses nothing shown.
    (void)WriteCurrent(model.currentId);
    PlvList::ShowPlace(model.currentId);
    window.currentPlace = model.currentId;
    if (window.hwnd) {
        // Only the band is repainted: a change of current collection moves no slot, so no new
        // layout is needed.
        RECT band = window.GetLayout().Bottom;
        InvalidateRect(window.hwnd, &band, FALSE);
    }
}

void OpenFileEntry(MainWindow& window, int entry, bool keepOpen)
{
    const Model& model = window.bottom;
    if (entry < 0 || entry >= static_cast<int>(model.entries.size()) || !model.entries[static_cast<size_t>(entry)].isFile)
        return;
    // A copy, so the row stays valid even if the window's entries are rebuilt while it is being
    // opened.
    PlvLeftUser::Row row = model.entries[static_cast<size_t>(entry)].row;
    PlvLeftPanel::OpenRow(row, keepOpen);
}

void AddFromPicker(MainWindow& window, bool folder, int slot)
{
    (void)PlvList::CancelAll();
    const wchar_t* title = folder ? L"Add to Bottom Panel - Folder" : L"Add to Bottom Panel - File";
    const wchar_t* name = folder ? L"LeftEntryFolder" : L"LeftEntryFile";
    std::wstring path;
    bool chosen = pickPath ? pickPath(window.hwnd, folder, title, name, path)
                           : PlvDialogs::PickPath(window.hwnd, folder, title, name, path);
    // A cancelled picker and an empty path both end here, before anything is written or refreshed.
    if (!chosen || path.empty())
        return;
    (void)AddRowsAt(window, {PlvLeftUser::RowForPath(path, folder)}, slot);
}

// The first row that is accepted goes to the slot, and each later one directly after the last
// accepted. With rows A, B, C and slot 2, if B is turned down without a write failure, A takes
// slot 2 and C follows A.
bool AddRowsAt(MainWindow& window, const std::vector<PlvLeftUser::Row>& rows, int slot)
{
    // The order before the first addition, needed to take back a batch that fails halfway.
    const std::vector<std::wstring> kept = ReadOrder();
    int added = 0;
    std::wstring lastId;
    for (const PlvLeftUser::Row& row : rows) {
        PlvLeftUser::DropPlace place;
        if (added == 0) {
            place = {slot, PlvLeftUser::MarkNone};
        } else {
            // The order is read again each time because the previous addition changed it; the id
            // finds the place that an earlier index might miss.
            place = {IndexOf(ReadOrder(), lastId), PlvLeftUser::MarkAfter};
        }
        std::wstring newId;
        int code = AddFileEntry(row, place, &newId);
        if (code == Done) {
            lastId = newId;
            added++;
            continue;
        }
        // Any other refusal concerns this row alone, so the loop goes on with the next one.
        if (code != WriteFailed)
            continue;
        // With nothing added yet there is no order to put back, and the test stops before
        // WriteOrder. If two rows were added and the third fails, the kept order is written back
        // and the count returns to 0, so the caller gets false. If that write fails too, the count
        // stays 2 and the result is true.
        if (added == 0 || WriteOrder(kept)) {
            Warn(window, NotSaved);
            added = 0;
        } else {
            Warn(window, PartlySaved);
        }
        break;
    }
    Refresh(window);
    return added > 0;
}

std::wstring NewCollection(MainWindow& window, const std::wstring& id, const std::vector<CollectionSource>& items,
                           int slot)
{
    (void)PlvList::CancelAll();
    std::wstring savedId;
    if (!Edit(window, id, savedId, items) || savedId.empty())
        return {};
    // The slot counts only for a new collection, and a negative slot leaves it where saving put
    // it. A failed move is only reported: the collection itself is already saved, so the rest
    // still runs.
    if (id.empty() && slot >= 0 && MoveEntryToSlot(savedId, {slot, PlvLeftUser::MarkNone}) == WriteFailed)
        Warn(window, PlaceNotSaved);
    (void)WriteCurrent(savedId);
    Reload(window);
    // Read after Reload, so the list shows the collection the renewed copy holds as current.
    PlvList::ShowPlace(window.bottom.currentId);
    window.currentPlace = window.bottom.currentId;
    if (window.hwnd) {
        window.ApplyLayout();
        InvalidateRect(window.hwnd, nullptr, FALSE);
    }
    return savedId;
}

// The entry is placed on the left panel first and removed here second, so a failure between the
// two leaves it in both panels rather than in neither.
void MoveToLeftPanel(MainWindow& window, const std::wstring& id)
{
    const std::vector<PlvLeftUser::Row> kept = PlvLeftUser::ReadRows();
    PlvLeftUser::Row row;
    if (RowForEntry(id, row) && PlvLeftPanel::PlaceRow(row)) {
        // Undo states kept before this point describe arrangements without the move, so all three
        // are dropped together.
        PlvLeftUser::ForgetUndo();
        ForgetUndo();
        PlvArrange::ForgetOrderUndo();
        // When the removal fails, the left panel's earlier rows are written back; whether that
        // works decides which message is true.
        if (!RemoveEntry(id))
            Warn(window, PlvLeftPanel::SaveRows(kept) ? NotSaved : PartlySaved);
    }
    Refresh(window);
}

void ToggleIconView(MainWindow& window)
{
    bool on = !PlvAppearance::BottomIconView();
    // Saved before it is applied, so a refused write leaves the view on screen equal to the stored
    // one.
    if (!PlvAppearance::SaveBottomIconView(on)) {
        Warn(window, SettingNotSaved);
        return;
    }
    PlvAppearance::SetBottomIconView(on);
    if (window.hwnd)
        window.RefreshAppearance();
}

void UndoLastMove(MainWindow& window)
{
    // One command serves three undo sources: the programs' order, the left panel and this panel.
    // The first that has a move to undo takes the call, and the others are left untouched.
    if (PlvArrange::CanUndoOrderMove()) {
        if (!PlvArrange::UndoOrderMove())
            Warn(window, ProgramsNotPutBack);
        return;
    }
    if (PlvLeftUser::HasUndo()) {
        (void)PlvLeftPanel::UndoLastMove();
        return;
    }
    std::vector<std::wstring> slots;
    if (!TakeUndo(slots))
        return;
    if (!WriteOrder(slots)) {
        Warn(window, NotPutBack);
        return;
    }
    Reload(window);
    if (window.hwnd) {
        window.ApplyLayout();
        InvalidateRect(window.hwnd, nullptr, FALSE);
    }
}

void MoveFocusedByKey(MainWindow& window, bool up)
{
    int entry = -1;
    if (!FocusedEntry(window, entry) || PlvLeftUser::IsLocked())
        return;
    const std::wstring id = window.bottom.entries[static_cast<size_t>(entry)].id;
    // Read before the swap, since this order becomes the undo state if the swap succeeds.
    const std::vector<std::wstring> kept = ReadOrder();
    int code = SwapWithNeighbour(id, up);
    if (code == WriteFailed) {
        Warn(window, OrderNotSaved);
        return;
    }
    // Nothing moved, so an older undo state stays available.
    if (code != Done)
        return;
    // Forgetting the other two matters because UndoLastMove asks them first: an older move there
    // would be undone instead of this one.
    KeepUndo(kept);
    PlvLeftUser::ForgetUndo();
    PlvArrange::ForgetOrderUndo();
    Reload(window);
    FocusEntryWithId(window, id);
    if (window.hwnd) {
        window.ApplyLayout();
        InvalidateRect(window.hwnd, nullptr, FALSE);
    }
}

void AppendAddMenu(HMENU menu)
{
    HMENU add = CreatePopupMenu();
    Append(add, CmdAddFile, L"&File...");
    Append(add, CmdAddFolder, L"F&older...");
    // MF_POPUP passes the submenu's handle in the id parameter and makes it part of the parent
    // menu, which then destroys it.
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(add), PlvLang::Translate(L"Add to Bottom &Panel"));
}

void AppendArrangeMenu(HMENU menu)
{
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // The same three sources UndoLastMove tries, so the item is grey only when none of them has
    // anything to undo.
    bool undo = HasUndo() || PlvLeftUser::HasUndo() || PlvArrange::CanUndoOrderMove();
    Append(menu, CmdUndo, L"Und&o Last Move", undo ? 0 : MF_GRAYED);
    Append(menu, CmdLock, L"Lock Arran&gement", PlvLeftUser::IsLocked() ? MF_CHECKED : 0);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    Append(menu, CmdIconView, L"Icon Vie&w", PlvAppearance::BottomIconView() ? MF_CHECKED : 0);
}

// True means the command belonged here, even if its write was refused, and the caller must stop. A
// dismissed menu's 0 gives false.
bool RunArrangeCommand(MainWindow& window, int command)
{
    switch (command) {
    case CmdIconView:
        ToggleIconView(window);
        return true;
    case CmdLock:
        if (!PlvLeftUser::SetLocked(!PlvLeftUser::IsLocked()))
            Warn(window, LockNotSaved);
        return true;
    case CmdUndo:
        UndoLastMove(window);
        return true;
    default:
        return false;
    }
}

HMENU BackgroundMenuItems()
{
    HMENU menu = CreatePopupMenu();
    Append(menu, CmdNewOrEdit, L"New &Collection...");
    AppendAddMenu(menu);
    AppendArrangeMenu(menu);
    return menu;
}

HMENU PlusMenuItems()
{
    HMENU menu = CreatePopupMenu();
    Append(menu, CmdNewOrEdit, L"New &Collection...");
    AppendAddMenu(menu);
    return menu;
}

HMENU CollectionMenuItems()
{
    HMENU menu = CreatePopupMenu();
    Append(menu, CmdNewOrEdit, L"&Edit Collection...");
    Append(menu, CmdDelete, L"&Delete Collection...");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    Append(menu, CmdSeparatorBefore, L"Add Separator Line Be&fore");
    Append(menu, CmdSeparatorAfter, L"Add Separator Line &After");
    Append(menu, CmdMoveToLeft, L"Mo&ve to Left Panel");
    AppendArrangeMenu(menu);
    return menu;
}

void BackgroundMenu(MainWindow& window, int slot, POINT screen)
{
    HMENU menu = BackgroundMenuItems();
    int command = Choose(window, menu, screen);
    if (RunArrangeCommand(window, command))
        return;
    if (command == CmdNewOrEdit)
        (void)NewCollection(window, L"", {}, slot);
    else if (command == CmdAddFile || command == CmdAddFolder)
        AddFromPicker(window, command == CmdAddFolder, slot);
}

void PlusMenu(MainWindow& window)
{
    HMENU menu = PlusMenuItems();
    RECT plus = window.GetLayout().Plus;
    POINT corner = {plus.left, plus.bottom};
    if (window.hwnd) {
        // Treats the rectangle as two points and turns it from client into screen coordinates.
        // With the client area's origin at (200, 50), a button from (100, 500) to (120, 520)
        // becomes (300, 550) to (320, 570), so the corner must be taken again: (300, 570).
        MapWindowPoints(window.hwnd, nullptr, reinterpret_cast<POINT*>(&plus), 2);
        corner = {plus.left, plus.bottom};
    }
    // The excluded button rectangle with TPM_VERTICAL lets the menu flip above the button when
    // there is no room below, instead of covering it.
    int command = Track(window, menu, TPM_RETURNCMD | TPM_VERTICAL, corner, &plus);
    DestroyMenu(menu);
    if (command == CmdNewOrEdit) {
        // A new collection from here takes no particular slot: it comes last.
        (void)NewCollection(window, L"", {}, -1);
    } else if (command == CmdAddFile || command == CmdAddFolder) {
        AddFromPicker(window, command == CmdAddFolder, -1);
    }
}

void EntryMenu(MainWindow& window, int entry, POINT screen)
{
    const Model& model = window.bottom;
    if (entry < 0 || entry >= static_cast<int>(model.entries.size()))
        return;
    if (model.entries[static_cast<size_t>(entry)].isFile) {
        FileEntryMenu(window, entry, screen);
        return;
    }
    // Id and name are copied before the menu opens: it runs a message loop in which the entries
    // may be rebuilt, and the index could then mean another entry.
    const std::wstring id = model.entries[static_cast<size_t>(entry)].id;
    const std::wstring name = model.entries[static_cast<size_t>(entry)].name;
    HMENU menu = CollectionMenuItems();
    int command = Choose(window, menu, screen);
    if (RunArrangeCommand(window, command))
        return;
    switch (command) {
    case CmdNewOrEdit:
        (void)NewCollection(window, id, {}, -1);
        break;
    case CmdDelete: {
        std::wstring question = PlvLang::Format(
            L"Delete the collection \"%1\"?\n\nOnly the collection is removed: its folders and shortcuts are not "
            L"touched.",
            name);
        // Box is bypassed because the question already contains the collection's name and is no
        // longer a text Translate could look up. MB_DEFBUTTON2 makes No the default, so a stray
        // Enter deletes nothing.
        int answer = showBox ? showBox(question.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
                             : MessageBoxW(window.hwnd, question.c_str(), PlvApp::ProductName,
                                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        if (answer != IDYES)
            break;
        if (!PlvCollections::Delete(id))
            Warn(window, NotRemoved);
        Reload(window);
        if (PlvList::CurrentPlace() == id) {
            PlvList::ShowPlace(L"");
            window.currentPlace.clear();
        }
        if (window.hwnd) {
            window.ApplyLayout();
            InvalidateRect(window.hwnd, nullptr, FALSE);
        }
        break;
    }
    case CmdSeparatorBefore:
    case CmdSeparatorAfter:
        ReportEdit(window, AddSeparator(id, command == CmdSeparatorAfter));
        break;
    case CmdMoveToLeft:
        MoveToLeftPanel(window, id);
        break;
    default:
        break;
    }
}

void FileEntryMenu(MainWindow& window, int entry, POINT screen)
{
    const Model& model = window.bottom;
    if (entry < 0 || entry >= static_cast<int>(model.entries.size()) || !model.entries[static_cast<size_t>(entry)].isFile)
        return;
    // Copied for the same reason as in EntryMenu: the outcome is carried out by id after the menu
    // closes.
    const std::wstring id = model.entries[static_cast<size_t>(entry)].id;
    PlvLeftUser::Row row = model.entries[static_cast<size_t>(entry)].row;
    CarryOutEntryOutcome(window, id, PlvLeftPanel::ShowBottomEntryMenu(row, screen, true));
}

// Each edit ends in a refresh, through ReportEdit or inside MoveToLeftPanel, so callers need not
// add one. Kinds not listed ask nothing of the panel.
void CarryOutEntryOutcome(MainWindow& window, const std::wstring& id, const PlvLeftPanel::BottomEntryOutcome& outcome)
{
    using Outcome = PlvLeftPanel::BottomEntryOutcome;
    switch (outcome.kind) {
    case Outcome::Remove:
        ReportEdit(window, RemoveEntry(id));
        break;
    case Outcome::Rename:
        ReportEdit(window, RenameFileEntry(id, outcome.newName, nullptr));
        break;
    case Outcome::SeparatorBefore:
    case Outcome::SeparatorAfter:
        ReportEdit(window, AddSeparator(id, outcome.kind == Outcome::SeparatorAfter));
        break;
    case Outcome::MoveToLeftPanel:
        MoveToLeftPanel(window, id);
        break;
    case Outcome::IconView:
        ToggleIconView(window);
        break;
    default:
        break;
    }
}

void SeparatorMenu(MainWindow& window, int slot, POINT screen)
{
    const Model& model = window.bottom;
    // Takes a slot index, not an entry index: separators occupy slots but are not entries.
    if (slot < 0 || slot >= static_cast<int>(model.slots.size()) || !IsSeparator(model.slots[static_cast<size_t>(slot)]))
        return;
    const std::wstring id = model.slots[static_cast<size_t>(slot)];
    HMENU menu = CreatePopupMenu();
    // The id 1 is local to this menu. It equals CmdDelete, which is harmless because the choice is
    // compared here and goes to no other handler.
    Append(menu, 1, L"&Remove Separator Line");
    if (Choose(window, menu, screen) == 1)
        ReportEdit(window, RemoveSeparator(id));
}

} // namespace PlvTabs
