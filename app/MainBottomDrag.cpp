// Dragging the bottom panel's entries, and what may be dropped onto the panel from the left
// panel, the lists and the shell. Every drop writes its target first and takes the dragged thing
// from its origin second; a refused second write rolls the first back.
#include "app/MainBottom.h"
#include "app/MainLayout.h"
#include "app/MainWindow.h"
#include "base/App.h"
#include "base/Lang.h"
#include "base/Payloads.h"
#include "listview/LeftPanelList.h"
#include "listview/Results.h"
#include "panels/LeftUser.h"
#include "programs/Arrange.h"

#include <cstdlib>

namespace PlvTabs {

namespace {

const wchar_t NotSaved[] = L"The bottom panel could not be saved in the registry; nothing was changed.";
const wchar_t PartlySaved[] = L"A change could not be saved in the registry.";
const wchar_t OrderNotSaved[] = L"The new order of the bottom panel could not be saved in the registry; nothing was changed.";
const wchar_t ContentNotRead[] = L"The content of this collection could not be read from the registry; nothing was changed.";
const wchar_t ContentNotSaved[] = L"The content of this collection could not be saved in the registry; nothing was changed.";

void Warn(MainWindow& window, const wchar_t* text)
{
    ShowWarning(window, text);
}

void InvalidateBand(MainWindow& window)
{
    if (!window.hwnd)
        return;
    RECT band = window.GetLayout().Bottom;
    InvalidateRect(window.hwnd, &band, FALSE);
}

void ResetDrag(Model& model)
{
    model.pressPending = false;
    model.dragging = false;
    model.pressedId.clear();
    model.pressPoint = {};
    model.dropPlace = {};
    model.dropMarker = {};
    model.pressedIsFile = false;
    model.lockedAtPress = false;
    model.cursorRefused = false;
}

bool IsEmptySlot(const PanelRects& panel, size_t slot)
{
    return slot < panel.slotEntry.size() && panel.slotEntry[slot] == -1 && slot < panel.slotIsSeparator.size() &&
           !panel.slotIsSeparator[slot];
}

// Packs the place under a point into one number: an entry's index, -2 for the plus button, -100
// minus the slot for an empty slot, -1 for nothing. Empty slot 3 gives -103, which Drop turns back
// into 103 - 100 = 3; slot 0 is exactly -100.
int HitAt(POINT point, const PanelRects& panel)
{
    int entry = EntryAt(point, panel);
    if (entry >= 0)
        return entry;
    if (PtInRect(&panel.plus, point))
        return -2;
    for (size_t s = 0; s < panel.slots.size(); s++) {
        if (IsEmptySlot(panel, s) && PtInRect(&panel.slots[s], point))
            return -100 - static_cast<int>(s);
    }
    return -1;
}

POINT ToScreen(const MainWindow& window, POINT point)
{
    if (window.hwnd)
        ClientToScreen(window.hwnd, &point);
    return point;
}

// An origin is either a row, where index 0 already counts, or a collection. With neither, the
// callers neither rename nor remove anything and the drop is a plain copy.
bool ComesFromSomewhere(const PlvLeftPanel::MovedSource& moved)
{
    return moved.rowIndex >= 0 || !moved.collectionId.empty();
}

} // namespace

bool PressOrDragUnderWay(const MainWindow& window)
{
    return window.bottom.pressPending || window.bottom.dragging;
}

// Notes a press that may become a click or a drag. The entry is remembered by id, as its index can
// change when the panel is reloaded.
void BeginPress(MainWindow& window, int entry)
{
    Model& model = window.bottom;
    ResetDrag(model);
    if (entry < 0 || entry >= static_cast<int>(model.entries.size()))
        return;
    const BottomEntry& pressed = model.entries[static_cast<size_t>(entry)];
    const bool locked = PlvLeftUser::IsLocked();
    // A locked panel still opens its files on a click, but nothing of it moves.
    if (!pressed.isFile && locked)
        return;
    model.pressPending = true;
    model.pressedIsFile = pressed.isFile;
    model.lockedAtPress = locked;
    model.pressedId = pressed.id;
    GetCursorPos(&model.pressPoint);
    // With the capture, moves and the release reach this window even when the cursor is outside
    // it.
    if (window.hwnd)
        SetCapture(window.hwnd);
}

// Turns a press into a drag once the cursor has gone far enough and, in the same call, works out
// the target, its marker and the cursor shape.
void OnDragMove(MainWindow& window)
{
    Model& model = window.bottom;
    POINT cursor = {};
    GetCursorPos(&cursor);
    if (model.pressPending) {
        if (model.lockedAtPress)
            return;
        const UINT dpi = static_cast<UINT>(window.dpi > 0 ? window.dpi : 96);
        // The press stays a click only while both distances are below the system's drag size. With
        // a size of 4, a move of 3 across and 3 down is still a click; 4 in either direction
        // starts the drag.
        if (std::abs(cursor.x - model.pressPoint.x) < GetSystemMetricsForDpi(SM_CXDRAG, dpi) &&
            std::abs(cursor.y - model.pressPoint.y) < GetSystemMetricsForDpi(SM_CYDRAG, dpi))
            return;
        model.pressPending = false;
        model.dragging = true;
    }
    if (!model.dragging)
        return;
    POINT client = cursor;
    if (window.hwnd)
        ScreenToClient(window.hwnd, &client);
    SlotHit target = SlotAt(client, window.GetLayout().BottomPanel());
    if (target.place.index != model.dropPlace.index || target.place.mark != model.dropPlace.mark ||
        !EqualRect(&target.marker, &model.dropMarker)) {
        model.dropPlace = target.place;
        model.dropMarker = target.marker;
        InvalidateBand(window);
    }
    bool otherTarget = false;
    PlvLeftUser::Row row;
    // Away from the slots the left panel is asked first and a collection only if it declines. The
    // mark of the one not chosen is cleared, and over a slot both are, so no stale mark stays
    // behind.
    if (RowForEntry(model.pressedId, row)) {
        if (target.place.index == -1 && PlvLeftPanel::PanelWouldTake(cursor, row)) {
            otherTarget = true;
            PlvLeftPanel::ClearCollectionMark();
        } else {
            PlvLeftPanel::ClearPanelMark();
            if (target.place.index == -1 && PlvLeftPanel::CollectionWouldTake(cursor, row))
                otherTarget = true;
            else
                PlvLeftPanel::ClearCollectionMark();
        }
    }
    model.cursorRefused = !otherTarget && !WouldMoveChange(window, model.dropPlace);
    SetCursor(LoadCursorW(nullptr, model.cursorRefused ? IDC_NO : IDC_ARROW));
}

// Ends a press or drag: a click may open the entry, a drop on a slot reorders the panel, and a
// drop elsewhere offers the row to a collection and then to the left panel. Without commit nothing
// is opened or moved.
void FinishDrag(MainWindow& window, bool commit, POINT point)
{
    Model& model = window.bottom;
    if (!PressOrDragUnderWay(window))
        return;
    // Copied out before the reset. ReleaseCapture sends WM_CAPTURECHANGED during the call, and
    // with the state already cleared a handler that comes back here finds nothing under way.
    const bool wasDragging = model.dragging;
    const bool pressedIsFile = model.pressedIsFile;
    const std::wstring pressedId = model.pressedId;
    ResetDrag(model);
    if (window.hwnd && GetCapture() == window.hwnd)
        ReleaseCapture();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    InvalidateBand(window);

    const PanelRects panel = window.GetLayout().BottomPanel();
    if (!wasDragging) {
        // A click: a file or folder entry opens when released on itself; a collection was
        // already activated by the press.
        if (commit && pressedIsFile) {
            int entry = EntryAt(point, panel);
            if (entry >= 0 && model.entries[static_cast<size_t>(entry)].id == pressedId)
                OpenFileEntry(window, entry, GetKeyState(VK_CONTROL) < 0);
        }
        return;
    }
    PlvLeftUser::Row row;
    const bool resolved = RowForEntry(pressedId, row);
    if (resolved) {
        PlvLeftPanel::ClearPanelMark();
        PlvLeftPanel::ClearCollectionMark();
    }
    if (!commit)
        return;
    SlotHit target = SlotAt(point, panel);
    if (target.place.index >= 0) {
        // The focus is an index into the entries, which the move reorders. The id is noted here
        // and looked up again after Reload, so the focus follows its entry: if the focused entry
        // goes from 0 to 1, so does the focus.
        std::wstring focusedId;
        const int focus = window.zoneItems[7];
        if (focus >= 0 && focus < static_cast<int>(model.entries.size()))
            focusedId = model.entries[static_cast<size_t>(focus)].id;
        const std::vector<std::wstring> kept = ReadOrder();
        int code = MoveEntryToSlot(pressedId, target.place);
        if (code == WriteFailed) {
            Warn(window, OrderNotSaved);
        } else if (code == Done) {
            KeepUndo(kept);
            PlvLeftUser::ForgetUndo();
            PlvArrange::ForgetOrderUndo();
            Reload(window);
            for (size_t i = 0; i < model.entries.size(); i++) {
                if (!focusedId.empty() && model.entries[i].id == focusedId)
                    window.zoneItems[7] = static_cast<int>(i);
            }
            if (window.hwnd)
                InvalidateRect(window.hwnd, nullptr, FALSE);
        }
        return;
    }
    if (!resolved)
        return;
    const POINT screen = ToScreen(window, point);
    const std::wstring shown = PlvList::CurrentPlace();
    // DropIntoCollection may change the shown collection, so its content is read beforehand; if
    // the entry then cannot be removed from the panel, this copy is written back.
    Collection kept;
    const bool keptRead = !shown.empty() && PlvCollections::Read(shown, kept);
    // A 2 means the row was taken and its entry must now leave the bottom panel. A 1 ends the drop
    // with the entry left where it is, and other results pass the row on to the left panel.
    const int intoCollection = PlvLeftPanel::DropIntoCollection(screen, row);
    if (intoCollection == 2) {
        if (RemoveEntry(pressedId)) {
            PlvLeftUser::ForgetUndo();
            ForgetUndo();
        } else {
            if (keptRead && !PlvCollections::WriteContent(kept))
                Warn(window, PartlySaved);
            else
                Warn(window, NotSaved);
        }
        Refresh(window);
        return;
    }
    if (intoCollection == 1)
        return;
    if (PlvLeftPanel::DropIntoPanel(screen, row) != 2)
        return;
    if (RemoveEntry(pressedId)) {
        PlvLeftUser::ForgetUndo();
    } else {
        // The left panel took the row: its undo puts the rows back, and only when that was
        // written did nothing change.
        Warn(window, PlvLeftPanel::UndoLastMove() ? NotSaved : PartlySaved);
    }
    Refresh(window);
}

// Cancels whatever is under way and tells whether there was anything. The point can be empty,
// because FinishDrag does not use it without commit.
bool EndDrag(MainWindow& window)
{
    if (!PressOrDragUnderWay(window))
        return false;
    FinishDrag(window, false, {});
    return true;
}

// Decides whether the thing may be dropped at the point, in HitAt's numbers, with -1 for refused.
// The last answer is kept under its hit, so hovering over one place does not read the collection
// again for each move. The cleared cache is itself correct: no place means refused.
int DropPlaceAt(MainWindow& window, const BottomDrop& record, bool useCache)
{
    Model& model = window.bottom;
    const int hit = HitAt(record.point, window.GetLayout().BottomPanel());
    if (useCache && hit == model.cachedHit)
        return model.cachedResult;
    int result = -1;
    const bool locked = PlvLeftUser::IsLocked();
    if (PlvLeftUser::IsCollection(record.row)) {
        result = hit <= -100 && !locked ? hit : -1;
    } else if (!record.items.empty()) {
        // What may fill an empty slot: no web address, and nothing moved out of a collection when
        // HasFileEntryFor already finds an entry for its path.
        const bool mayFill = !PlvCollections::IsWebAddress(record.row.path) &&
                             !(!record.moved.collectionId.empty() && HasFileEntryFor(record.row.path));
        if (hit == -2) {
            result = -2;
        } else if (hit <= -100) {
            result = !locked && mayFill ? hit : -1;
        } else if (hit >= 0 && hit < static_cast<int>(model.entries.size())) {
            const std::wstring& id = model.entries[static_cast<size_t>(hit)].id;
            Collection collection;
            // An entry takes the items only if it is not their own source, can be read as a
            // collection and lacks at least one of them. Dropping A and B on a collection with
            // both is refused; with only A it is accepted.
            if (id != record.sourceCollection && PlvCollections::Read(id, collection) &&
                !PlvCollections::NewSources(collection, record.items).empty())
                result = hit;
        }
    }
    model.cachedHit = hit;
    model.cachedResult = result;
    return result;
}

// Phase 0 with a record is hovering and only updates the highlight, phase 1 carries out the drop,
// and other phases just clear the highlight. The verdict goes back to the caller in record->hit.
LRESULT Drop(MainWindow& window, int phase, BottomDrop* record)
{
    Model& model = window.bottom;
    if (phase == 0 && record) {
        record->hit = DropPlaceAt(window, *record, true);
        const RECT band = window.GetLayout().Bottom;
        const bool over = PtInRect(&band, record->point) != FALSE;
        if (record->hit != model.hoverHit || over != model.overBand) {
            model.hoverHit = record->hit;
            model.overBand = over;
            InvalidateBand(window);
        }
        return 0;
    }
    // Both leaving and dropping pass here: highlight and cache are cleared before the drop does
    // its work, so the next drag starts afresh.
    if (model.hoverHit != -1 || model.overBand)
        InvalidateBand(window);
    model.overBand = false;
    model.hoverHit = -1;
    model.cachedHit = -1;
    model.cachedResult = -1;
    if (phase != 1 || !record)
        return 0;

    record->hit = DropPlaceAt(window, *record, false);
    const int hit = record->hit;
    const std::vector<std::wstring> kept = ReadOrder();
    if (hit <= -100) {
        const int slot = -hit - 100;
        bool done = false;
        if (PlvLeftUser::IsCollection(record->row)) {
            int code = MoveEntryToSlot(record->row.path, {slot, PlvLeftUser::MarkNone});
            if (code == WriteFailed)
                Warn(window, NotSaved);
            done = code == Done;
        } else {
            std::vector<PlvLeftUser::Row> rows;
            if (PlvLeftUser::IsFileOrFolder(record->row)) {
                rows.push_back(record->row);
            } else {
                for (const CollectionSource& item : record->items) {
                    if (!item.path.empty())
                        rows.push_back(PlvLeftUser::RowForPath(item.path, item.isFolder));
                }
            }
            done = AddRowsAt(window, rows, slot);
        }
        if (done) {
            // The slot is already written here. The earlier order is put back only if the origin
            // refuses removal, and the warning appears only if that write fails too.
            if (!PlvLeftPanel::RemoveMovedSource(record->moved) && !WriteOrder(kept))
                Warn(window, PartlySaved);
            Refresh(window);
        }
    } else if (hit == -2) {
        // The new collection is made later: the details wait in the model until the posted command
        // has OnNewCollectionFromDrop pick them up, after this call has returned.
        model.pendingItems = record->items;
        model.pendingSlot = -1;
        model.pendingMoved = record->moved;
        if (window.hwnd)
            PlvPayloads::PostCommand(window.hwnd, MainWindow::MsgNewCollectionFromDrop);
    } else if (hit >= 0 && hit < static_cast<int>(model.entries.size())) {
        const std::wstring id = model.entries[static_cast<size_t>(hit)].id;
        Collection before;
        const bool read = PlvCollections::Read(id, before);
        int code = PlvCollections::AddSources(id, record->items);
        if (code == 3)
            Warn(window, ContentNotRead);
        else if (code == 4)
            Warn(window, ContentNotSaved);
        if (code == 0 && ComesFromSomewhere(record->moved)) {
            // The item keeps the name it showed where it came from.
            if (!record->moved.itemName.empty())
                (void)PlvCollections::SetItemName(id, record->moved.itemPath, record->moved.itemName);
            // The origin still has the item, so the target gets its earlier content back, provided
            // it was read.
            if (!PlvLeftPanel::RemoveMovedSource(record->moved) && read)
                (void)PlvCollections::WriteContent(before);
        }
    }
    return 0;
}

LRESULT OnDropMessage(MainWindow& window, WPARAM phase, LPARAM record)
{
    // Another process may send or post this message with any number: a pointer is used only
    // when it is the record the drag on this thread announced for this very call.
    if (InSendMessage())
        return 0;
    auto* drop = reinterpret_cast<BottomDrop*>(record);
    if (!drop)
        return phase == 2 ? Drop(window, 2, nullptr) : 0;
    if (drop != AnnouncedDrop())
        return 0;
    return Drop(window, static_cast<int>(phase), drop);
}

void OnNewCollectionFromDrop(MainWindow& window)
{
    Model& model = window.bottom;
    std::vector<CollectionSource> items;
    // Swapping empties the model's list, so a second message finds no items and returns instead of
    // making another collection.
    items.swap(model.pendingItems);
    const int slot = model.pendingSlot;
    const PlvLeftPanel::MovedSource moved = model.pendingMoved;
    model.pendingSlot = -1;
    model.pendingMoved = {};
    if (items.empty())
        return;
    std::wstring id = NewCollection(window, L"", items, slot);
    if (id.empty() || !ComesFromSomewhere(moved))
        return;
    if (!moved.itemName.empty())
        (void)PlvCollections::SetItemName(id, moved.itemPath, moved.itemName);
    // The origin is cleared last. If that fails, the new collection is deleted again and the panel
    // and list are shown anew, so the item stays where it was.
    if (PlvLeftPanel::RemoveMovedSource(moved))
        return;
    (void)PlvCollections::Delete(id);
    Reload(window);
    PlvList::ShowPlace(window.currentPlace);
    if (window.hwnd) {
        window.ApplyLayout();
        InvalidateRect(window.hwnd, nullptr, FALSE);
    }
}

// Serves drags that bring only sources and a screen point: code 2 is leaving, 0 hovering, anything
// else the drop. It returns whether the place is accepted; an accepted drop is only recorded here
// and carried out in OnStripDropMessage.
bool OnStripDrop(MainWindow* window, int code, POINT screen, const std::vector<CollectionSource>& sources)
{
    if (!window)
        return false;
    if (code == 2) {
        (void)Drop(*window, 2, nullptr);
        return false;
    }
    BottomDrop record;
    record.point = screen;
    if (window->hwnd)
        ScreenToClient(window->hwnd, &record.point);
    record.items = sources;
    auto accepted = [](int hit) { return hit >= 0 || hit == -2 || hit <= -100; };
    if (code == 0) {
        (void)Drop(*window, 0, &record);
        return accepted(record.hit);
    }
    record.hit = DropPlaceAt(*window, record, false);
    if (!accepted(record.hit)) {
        (void)Drop(*window, 2, nullptr);
        return false;
    }
    // A copy, because the message is handled after this call returns, when the caller's list may
    // be gone.
    window->bottom.stripDrop = record;
    if (window->hwnd)
        PlvPayloads::PostCommand(window->hwnd, MainWindow::MsgStripDrop);
    return true;
}

void OnStripDropMessage(MainWindow& window)
{
    BottomDrop record = window.bottom.stripDrop;
    window.bottom.stripDrop = {};
    (void)Drop(window, 1, &record);
}

} // namespace PlvTabs
