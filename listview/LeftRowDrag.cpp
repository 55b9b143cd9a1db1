// The row drag inside the program: which rows may be dragged, what a drag carries, how the
// cursor and the marks follow the mouse, and what a drop decides and writes. The drag lives in
// PlvList::Drag; the list windows feed it their mouse messages.
#include "listview/LeftPanelList.h"

#include "appearance/Theme.h"
#include "base/App.h"
#include "base/Lang.h"
#include "base/Payloads.h"
#include "base/Text.h"
#include "listview/GroupDrag.h"
#include "listview/GroupMenu.h"
#include "listview/LeadingRows.h"
#include "listview/ListWindow.h"
#include "listview/Metrics.h"
#include "listview/Paint.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "listview/RowDrag.h"
#include "listview/Scroll.h"
#include "panels/Collections.h"
#include "panels/Recent.h"
#include "panels/Tabs.h"
#include "programs/Arrange.h"

#include <commctrl.h>

#include <algorithm>

namespace PlvLeftPanel {

namespace {

using PlvLeftUser::DropPlace;
using PlvLeftUser::Row;
using PlvList::Drag;
using PlvList::ItemsView;
using PlvList::MainView;

const wchar_t NewPlaceNotSaved[] = L"The new place could not be saved in the registry; nothing was changed.";
const wchar_t GroupNotSaved[] = L"The group could not be saved in the registry; nothing was changed.";
const wchar_t ContentNotRead[] =
    L"The content of this collection could not be read from the registry; nothing was changed.";
const wchar_t ContentNotSaved[] =
    L"The content of this collection could not be saved in the registry; nothing was changed.";
const wchar_t PartlySaved[] = L"A change could not be saved in the registry.";
const wchar_t AlreadyExtra[] = L"This item is already in the main panel.";
const wchar_t SearchRefusal[] =
    L"Items cannot be moved while a search is active: the left panel shows its results. Press Esc or click the X "
    L"above the results to clear the search, then drag again.";

// The bottom panel's entry dragged over the lists: the marks it leaves.
bool entryMarkShown = false;
// Means something only while entryMarkShown is true. It is kept apart from Drag because an entry
// from the bottom panel is marked without Drag being active.
DropPlace entryMark;
bool collectionMark = false;

// A popup counts as part of the results when it belongs to the cascade opened from them. Level 0
// is a list itself, a level above 0 is a popup, and CascadeRoot tells which list the popups hang
// from.
bool FromResults(const ListView& view)
{
    return &view == &PlvList::ResultsView || (view.level > 0 && PlvList::CascadeRoot == &PlvList::ResultsView);
}

bool FromRecent(const ListView& view)
{
    return &view == &PlvList::RecentView || (view.level > 0 && PlvList::CascadeRoot == &PlvList::RecentView);
}

bool IsRow(const ListView& view, int row)
{
    return row >= 0 && row < PlvList::RowCount(view);
}

bool Locked()
{
    return PlvLeftUser::IsLocked();
}

// The window under a screen point is this list's.
bool UnderPoint(const ListView& view, POINT screen)
{
    return view.hwnd && WindowFromPoint(screen) == view.hwnd;
}

// Below the middle of the row under the point counts as after it; -1 off the rows.
int InsertionUnder(const ListView& view, POINT screen)
{
    // The result is an insertion index, so it runs from 0 to the row count, one more than the last
    // row. For a row 2 with top 40 and bottom 60, y = 49 gives 2 and y = 50 gives 3.
    POINT client = screen;
    ScreenToClient(view.hwnd, &client);
    const int hit = PlvList::HitTest(view, client.x, client.y);
    if (hit < 0)
        return -1;
    const RECT rect = PlvList::RowRect(view, hit);
    return client.y >= (rect.top + rect.bottom) / 2 ? hit + 1 : hit;
}

// Gives one key per row in row order, so an insertion index of the view can be used on the result
// unchanged. Without a current tree no key can be made and the list is empty.
std::vector<std::wstring> RowKeysOf(const ListView& view)
{
    std::vector<std::wstring> keys;
    const ProgramsTree* tree = PlvList::CurrentTree;
    if (!tree)
        return keys;
    const int count = PlvList::RowCount(view);
    for (int i = 0; i < count; i++)
        keys.push_back(PlvArrange::RowKey(*tree, PlvList::RowAt(view, i)));
    return keys;
}

// Called after a successful write that none of the three kept undo states describes.
// MoveProgramsRow does not use it for a plain order move, because that move keeps an order undo of
// its own.
void DropAllUndo()
{
    PlvLeftUser::ForgetUndo();
    PlvTabs::ForgetUndo();
    PlvArrange::ForgetOrderUndo();
}

void Refresh(const ListView* view)
{
    if (view)
        PlvList::Invalidate(*view);
}

// Compares root owners rather than parents, so a popup or dialog owned by the main window still
// counts as inside the program. With no window under the point the answer is false, which
// TrackDrag takes as having left the program.
bool SameWindowTree(HWND under)
{
    HWND main = PlvList::MainWindowHandle();
    if (!under || !main)
        return false;
    return GetAncestor(main, GA_ROOTOWNER) == GetAncestor(under, GA_ROOTOWNER);
}

// Starts or stops the repeating timer; the direction itself stays in Drag.autoScroll. Setting a
// timer that already runs restarts its 150 ms, so TrackDrag calls this only when the direction
// changes.
void SetDragScroll(int32_t direction)
{
    if (!ItemsView.hwnd)
        return;
    if (direction != 0)
        SetTimer(ItemsView.hwnd, PlvList::TimerDragScroll, 150, nullptr);
    else
        KillTimer(ItemsView.hwnd, PlvList::TimerDragScroll);
}

// Fills the record from the live Drag, so FinishDrag has to call it before it resets Drag. The
// point is converted to the main window's client coordinates.
BottomDrop BottomDropFor(POINT screen)
{
    BottomDrop record;
    record.point = screen;
    if (HWND main = PlvList::MainWindowHandle())
        ScreenToClient(main, &record.point);
    record.items = Drag.sources;
    record.sourceCollection = Drag.shownPlace;
    // Stays -1 unless the receiver writes a hit, so an unanswered question reads as no target.
    record.hit = -1;
    const std::vector<Row>& rows = PlvLeftUser::ReadRows();
    // A left row is read afresh from the stored rows. If its index is now past the end, the
    // record's row stays empty instead of falling back to Drag.row, which is filled only for drags
    // from other lists.
    if (Drag.leftRow >= 0 && static_cast<size_t>(Drag.leftRow) < rows.size())
        record.row = rows[static_cast<size_t>(Drag.leftRow)];
    else if (Drag.leftRow < 0)
        record.row = Drag.row;
    record.moved = DragMovedSource();
    return record;
}

// Phase 2 ends the bottom panel's part in a drag without dropping there. It is sent before a drop
// is written elsewhere, so no mark of the drag stays behind.
void ClearBottomPanel()
{
    if (HWND main = PlvList::MainWindowHandle())
        (void)PlvTabs::SendDrop(main, 2, nullptr);
}

// Written first, the left panel's rows; then the collection the item leaves. When that second
// write fails the rows from before go back.
void MoveIntoLeftPanel(const RowDrag& was, const MovedSource& moved)
{
    // MoveRow changes only the copy, and a result of 2 is the one that is carried on with. The
    // untouched rows are needed twice: by CommitMovedRows and for the way back below.
    const std::vector<Row> before = PlvLeftUser::ReadRows();
    std::vector<Row> rows = before;
    int32_t slot = -1;
    if (PlvLeftUser::MoveRow(rows, was.leftRow, was.row, was.leftDrop, &slot) != 2)
        return;
    if (!CommitMovedRows(rows, before, slot))
        return;
    // A row that was already in the left panel has been moved by the write above, and an item
    // without a source collection is copied. Neither leaves anything to remove.
    if (was.leftRow >= 0 || moved.collectionId.empty())
        return;
    // The item would now stand in both places, so the earlier rows are written back, the list is
    // rebuilt and the main window is told. The warning appears only if this second write fails
    // too.
    if (!RemoveMovedSource(moved)) {
        if (PlvLeftUser::WriteRows(before)) {
            Rebuild();
            if (HWND main = PlvList::MainWindowHandle())
                PlvPayloads::PostCommand(main, PlvList::MsgLeftPanelChanged);
        } else {
            ShowText(PartlySaved, MB_ICONWARNING);
        }
    }
    // Reached only for items that came out of a collection. Such a move touches two stores, and an
    // undo of the left panel's rows alone would reverse just half of it.
    PlvLeftUser::ForgetUndo();
}

// Adds first and removes from the source afterwards, so a failed add leaves the source as it was.
// AddSources answers 0 for added, 3 for content that could not be read and 4 for content that
// could not be written.
void DropIntoShownCollection(const std::wstring& target, const RowDrag& was, const MovedSource& moved)
{
    // Read before the add, because this is the content that goes back if the source cannot be
    // removed afterwards.
    Collection kept;
    const bool read = PlvCollections::Read(target, kept);
    const int code = PlvCollections::AddSources(target, was.sources);
    if (code == 3) {
        ShowText(ContentNotRead, MB_ICONWARNING);
        return;
    }
    if (code == 4) {
        ShowText(ContentNotSaved, MB_ICONWARNING);
        return;
    }
    // Without a row index or a collection in the moved record the drop is a copy, for example of a
    // search result, and ends here. Any other code than 0 also leaves the source in place.
    if (code != 0 || (moved.rowIndex < 0 && moved.collectionId.empty()))
        return;
    // The conditions run in order: remove the source, and if that fails write the earlier content
    // back. The warning is shown only when that restoring write fails as well.
    if (!RemoveMovedSource(moved) && read && !PlvCollections::WriteContent(kept))
        ShowText(PartlySaved, MB_ICONWARNING);
}

DropPlace NoPlace()
{
    return DropPlace{};
}

} // namespace

// ---- Which rows drag --------------------------------------------------------------------------

bool RowIsDraggable(const ListView& view, int row)
{
    // In the left panel everything except the two kinds of space can be dragged, as long as the
    // row lies within RowItemCount. In the other lists a row must be an entry with a path, since
    // the path is what the drag carries.
    if (!IsRow(view, row))
        return false;
    const ListItem& item = PlvList::RowAt(view, row);
    if (&view == &ItemsView)
        return row < RowItemCount() && item.kind != KindSpace && item.kind != KindSmallSpace;
    return item.kind == KindEntry && !item.path.empty();
}

// While search results are shown only they and their popups may start a drag. Otherwise the left
// list must be visible. Its window must exist in both cases.
bool CanStartDrag(const ListView& view, int row)
{
    if (!IsRow(view, row) || !ItemsView.hwnd)
        return false;
    if (PlvList::SearchResultsShown()) {
        if (!FromResults(view))
            return false;
    } else if (!IsWindowVisible(ItemsView.hwnd)) {
        return false;
    }
    return RowIsDraggable(view, row);
}

// True for a row that could be dragged if no search were active, so the caller can explain the
// refusal instead of ignoring the mouse. Rows of the left list are left out.
bool DragBlockedBySearch(const ListView& view, int row)
{
    return IsRow(view, row) && PlvList::SearchResultsShown() && !FromResults(view) && &view != &ItemsView &&
           RowIsDraggable(view, row);
}

// Takes back the pending press, the hover timer and the mouse capture before the text is shown, so
// the list is not left holding a half-started drag.
void RefuseDragWhileSearching(ListView& view)
{
    Drag.source = nullptr;
    Drag.refused = false;
    view.pressedRow = -1;
    if (view.hwnd) {
        KillTimer(view.hwnd, PlvList::TimerHover);
        if (GetCapture() == view.hwnd)
            ReleaseCapture();
    }
    ShowText(SearchRefusal, MB_ICONINFORMATION);
}

// ---- The drag ----------------------------------------------------------------------------------

void BeginDrag()
{
    // Expects Drag.source, Drag.pressedRow and Drag.rightButton to be set by the press. The source
    // is cleared at once, so the press is used up even when one of the early returns is taken.
    ListView* view = Drag.source;
    Drag.source = nullptr;
    const int i = Drag.pressedRow;
    if (!view || !IsRow(*view, i))
        return;
    // The path and file data below come from the member StartMember returns, while the keys that
    // identify a row in the list are made from the row itself.
    const ListItem& item = PlvArrange::StartMember(PlvList::RowAt(*view, i));
    const bool fromLeft = view == &ItemsView;
    const bool showsPlace = PlvList::ShowsPlace(*view);
    const ProgramsTree* tree = PlvList::CurrentTree;

    // A leftRow of -1 means that the drag does not come from the left panel; the drop code relies
    // on this to choose between a stored row and Drag.row.
    Drag.leftRow = -1;
    Drag.row = Row{};
    Drag.sources.clear();
    Drag.shownPlace.clear();
    Drag.filePath.clear();
    Drag.bottomTarget = -1;

    // An out-only drag finds no target inside the lists and can only leave the program. Results,
    // recent items and folders begin as out-only; in the remaining lists it applies to paths
    // starting with "::".
    if (fromLeft)
        Drag.outOnly = Locked();
    else if (FromResults(*view) || FromRecent(*view) || view == &PlvList::FoldersView)
        Drag.outOnly = true;
    else
        Drag.outOnly = item.path.rfind(L"::", 0) == 0;

    Drag.fileExists = false;
    // Lifts the restriction for results, recent items and folders whose path names something that
    // exists. A result for an existing C:\\Docs\\a.txt can therefore be dropped inside, while one
    // whose file is gone stays out-only.
    if (Drag.outOnly && (FromResults(*view) || FromRecent(*view) || view == &PlvList::FoldersView) &&
        !item.path.empty() && GetFileAttributesW(item.path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        Drag.fileExists = true;
        Drag.outOnly = false;
    }
    // Comes after the file check so that the lock has the last word for items of a shown
    // collection.
    if (showsPlace && Locked())
        Drag.outOnly = true;

    Drag.originCollection.clear();
    Drag.originPath.clear();
    Drag.originName.clear();

    if (fromLeft) {
        // The list position is not the stored index, so it is translated through ShownIndices. A
        // position without a stored row returns before Drag.active is set, and no drag begins.
        const std::vector<int32_t>& shown = ShownIndices();
        if (static_cast<size_t>(i) >= shown.size())
            return;
        Drag.leftRow = shown[static_cast<size_t>(i)];
        const std::vector<Row>& rows = PlvLeftUser::ReadRows();
        if (Drag.leftRow >= 0 && static_cast<size_t>(Drag.leftRow) < rows.size()) {
            const Row& stored = rows[static_cast<size_t>(Drag.leftRow)];
            // Other kinds of row leave Drag.sources empty, and CollectionTargetAt refuses an empty
            // content, so they can be moved within the left panel but not into a collection.
            if (PlvLeftUser::IsFileOrFolder(stored))
                Drag.sources =
                    PlvCollections::SourcesForPaths(stored.path, stored.kind == PlvLeftUser::RowFolder, {});
        }
    } else if (!Drag.outOnly) {
        Drag.row = PlvLeftUser::RowForPath(item.path, item.isFolder);
        Drag.sources = PlvCollections::SourcesForPaths(item.path, item.isFolder, item.sourcePaths);
        if (showsPlace) {
            // Remembered so that CollectionTargetAt can refuse a drop into the very collection the
            // item comes from.
            Drag.shownPlace = PlvList::PlaceKey;
            Collection collection;
            // The origin fields are what make a drop a move: DragMovedSource reports a collection
            // only when they are set. If the collection cannot be read they stay empty and nothing
            // will be removed from it.
            if (!item.path.empty() && PlvCollections::Read(PlvList::PlaceKey, collection)) {
                Drag.originCollection = PlvList::PlaceKey;
                Drag.originPath = item.path;
                Drag.originName = PlvCollections::ItemName(collection, item.path);
                // The name the item has in the collection goes with it, so it is kept as the row's
                // name in the left panel.
                if (!Drag.originName.empty())
                    Drag.row.name = Drag.originName;
            }
        }
    }
    // This path is handed to the outside drag once the mouse leaves the program. When it is empty,
    // TrackDrag never makes that switch.
    Drag.filePath = RowPathAt(*view, i);

    // Index and key are kept together because the rows may change during the drag. MoveProgramsRow
    // trusts the index only while the row there still has this key.
    Drag.programsRow = -1;
    Drag.programsKey.clear();
    Drag.programsDrop = -1;
    if (view == &MainView && !showsPlace && !Drag.outOnly && tree) {
        Drag.programsRow = i;
        Drag.programsKey = PlvArrange::RowKey(*tree, PlvList::RowAt(*view, i));
    }
    // The counterpart for the items of a shown collection, found again by path instead of by key.
    // Since programsRow needs a list without a place and placeRow needs one with it, at most one
    // of them is set.
    Drag.placeRow = -1;
    Drag.placeKey.clear();
    Drag.placePath.clear();
    if (view == &MainView && showsPlace && !Drag.outOnly && !PlvList::RowAt(*view, i).path.empty()) {
        Collection collection;
        if (PlvCollections::Read(PlvList::PlaceKey, collection)) {
            Drag.placeRow = i;
            Drag.placeKey = PlvList::PlaceKey;
            Drag.placePath = PlvList::RowAt(*view, i).path;
        }
    }
    Drag.groupDrop = -1;
    // Only a right-button drag of a programs row can end in a group, and GroupRowAt refuses while
    // this key is empty. The left button reorders instead.
    Drag.groupableKey = Drag.rightButton && Drag.programsRow >= 0 ? PlvArrange::GroupableKeyAt(*view, i) : L"";

    Drag.sourcePopup = nullptr;
    Drag.popupDrop = -1;
    Drag.sourcePath.clear();
    // A popup row can be reordered only in a left-button drag, in a cascade of the programs list,
    // and in a folder that is neither an extra nor a shell folder. The path is kept too, because
    // the same row may be dropped on the main list, where AddExtraAt adds it.
    if (view->level > 0 && PlvList::CascadeRoot == &MainView && PlvList::PlaceKey.empty() && !Drag.outOnly && tree &&
        view->root && view->root->extraId.empty() && !view->root->isShellFolder && !Drag.rightButton) {
        Drag.sourcePopup = view;
        Drag.sourcePopupRow = i;
        Drag.sourceKey = PlvArrange::RowKey(*tree, PlvList::RowAt(*view, i));
        Drag.folderKey = PlvArrange::RowKey(*tree, *view->root);
        Drag.sourcePath = item.path;
    }
    view->pressedRow = -1;
    if (view->hwnd)
        KillTimer(view->hwnd, PlvList::TimerHover);
    // The capture goes to a list window and not to the popup the drag may have started in, since
    // popups are closed or hidden below.
    Drag.captureList = PlvList::SearchResultsShown() ? &PlvList::ResultsView : &ItemsView;
    if (Drag.captureList->hwnd)
        SetCapture(Drag.captureList->hwnd);
    Drag.active = true;
    Drag.leftDrop = NoPlace();
    Drag.autoScroll = 0;

    // The source popup stays open because it is itself a drop target; only deeper ones close. A
    // drag from a list closes every popup. Other popups are hidden rather than destroyed, and
    // DestroyHiddenPopups clears them away when the drag is over.
    if (Drag.sourcePopup)
        PlvList::ClosePopups(Drag.sourcePopup->level + 1);
    else if (view->level == 0)
        PlvList::ClosePopups(1);
    else {
        PlvList::ClosePopups(view->level + 1);
        PlvList::HidePopups();
    }
    if (HWND tip = PlvList::ListTooltip())
        SendMessageW(tip, TTM_POP, 0, 0);
    PlvList::SetHover(ItemsView, -1, false);
    PlvList::Invalidate(ItemsView);
    TrackDrag();
}

// Finds the target under the cursor and updates the marks. The places are asked in a fixed order:
// left list, programs list, source popup, group row, collection, bottom panel. Once one accepts,
// the later ones are given "no target", which also wipes their old mark.
void TrackDrag()
{
    if (!Drag.active)
        return;
    POINT point = {};
    GetCursorPos(&point);
    if (!Drag.filePath.empty() && !SameWindowTree(WindowFromPoint(point))) {
        // Copied because FinishDrag resets Drag, and both values are still needed for the outside
        // drag.
        const std::wstring path = Drag.filePath;
        const bool right = Drag.rightButton;
        // Keeps the capture and the hidden popups, since the mouse button is still down and the
        // drag goes on outside. The popups are destroyed only after DragOutUnhooked returns.
        FinishDrag(false, nullptr, true);
        PlvList::DragOutUnhooked(path, right);
        PlvList::DestroyHiddenPopups();
        return;
    }
    if (Drag.outOnly) {
        SetCursor(LoadCursorW(nullptr, IDC_NO));
        return;
    }
    bool found = false;
    int32_t direction = 0;
    const DropPlace place = LeftDropPlaceAt(point, &direction);
    if (place.index != Drag.leftDrop.index || place.mark != Drag.leftDrop.mark) {
        Drag.leftDrop = place;
        PlvList::Invalidate(ItemsView);
    }
    found = place.index >= 0;
    const int32_t programs = found ? -1 : ProgramsInsertionAt(point);
    if (programs != Drag.programsDrop) {
        Drag.programsDrop = programs;
        PlvList::Invalidate(MainView);
    }
    found = found || programs >= 0;
    const int32_t popup = found ? -1 : PopupInsertionAt(point);
    if (popup != Drag.popupDrop) {
        Drag.popupDrop = popup;
        Refresh(Drag.sourcePopup);
    }
    found = found || popup >= 0;
    const int32_t group = found ? -1 : GroupRowAt(point);
    if (group != Drag.groupDrop) {
        Drag.groupDrop = group;
        PlvList::Invalidate(MainView);
    }
    found = found || group >= 0;
    bool collection = false;
    // A left row under the lock may not go into a collection, so the question is skipped for it.
    // FinishDrag applies the same rule through lockedLeftRow.
    if (!found && (Drag.leftRow == -1 || !Locked()))
        collection = !CollectionTargetAt(point, Drag.sources, Drag.shownPlace).empty();
    if (collection != Drag.collectionTarget) {
        Drag.collectionTarget = collection;
        PlvList::Invalidate(MainView);
    }
    found = found || collection;
    // The bottom panel is asked even when another place has accepted, but with a point far off the
    // screen, so that it drops a mark it may still show.
    Drag.bottomTarget = AskBottomPanel(0, found ? POINT{-32768, -32768} : point);
    // Touching the timer only on a change keeps a stream of mouse moves from restarting its
    // interval again and again, which would hold the scrolling back.
    if (direction != Drag.autoScroll) {
        Drag.autoScroll = direction;
        SetDragScroll(direction);
    }
    SetCursor(LoadCursorW(nullptr, found || Drag.bottomTarget != -1 ? IDC_ARROW : IDC_NO));
}

void OnDragScrollTimer()
{
    if (!Drag.active || Drag.autoScroll == 0) {
        if (ItemsView.hwnd)
            KillTimer(ItemsView.hwnd, PlvList::TimerDragScroll);
        return;
    }
    // Moves by one row, then looks for the target again: the rows have shifted under a mouse that
    // may be standing still. TrackDrag also stops the timer once LeftDropPlaceAt reports that the
    // end is reached.
    PlvList::ScrollToRow(ItemsView, ItemsView.firstRow + Drag.autoScroll);
    TrackDrag();
}

// Phase 0 asks while the drag moves, 1 drops and 2 ends without a drop. The answer comes back in
// the record's hit field, with -1 for no target or no main window.
int32_t AskBottomPanel(int phase, POINT screen)
{
    HWND main = PlvList::MainWindowHandle();
    if (!main)
        return -1;
    BottomDrop record = BottomDropFor(screen);
    // BottomDropFor has converted the point to client coordinates, which would shift the marker
    // value: with the client area at (100, 200), -32768 would become -32868 and -32968. The raw
    // value is put back so that the receiver gets it unchanged.
    if (screen.x == -32768 && screen.y == -32768)
        record.point = screen;
    (void)PlvTabs::SendDrop(main, phase, &record);
    return record.hit;
}

// Tells what has to disappear from the source after a drop: a row of the left panel or an item of
// a collection, never both. An empty result means that the drop copies. It reads Drag and must be
// called before the reset in FinishDrag.
MovedSource DragMovedSource()
{
    MovedSource moved;
    if (Drag.leftRow >= 0) {
        const std::vector<Row>& rows = PlvLeftUser::ReadRows();
        if (static_cast<size_t>(Drag.leftRow) < rows.size() &&
            PlvLeftUser::HasTarget(rows[static_cast<size_t>(Drag.leftRow)])) {
            moved.rowIndex = Drag.leftRow;
            moved.rowPath = rows[static_cast<size_t>(Drag.leftRow)].path;
        }
    } else if (!Drag.originCollection.empty()) {
        moved.collectionId = Drag.originCollection;
        moved.itemPath = Drag.originPath;
        moved.itemName = Drag.originName;
    }
    return moved;
}

// Ends every drag, dropped or not. It first works out the targets and copies what it needs, then
// resets Drag and the marks, and only then writes. With keepCapture the capture and the hidden
// popups are left for the caller.
void FinishDrag(bool drop, const POINT* at, bool keepCapture)
{
    if (!Drag.active)
        return;
    POINT point = {};
    if (at)
        point = *at;
    else
        GetCursorPos(&point);
    // Not a left row while the panels are locked: such a row only leaves the program.
    const bool lockedLeftRow = Drag.leftRow >= 0 && Locked();
    DropPlace left;
    int32_t programs = -1, popup = -1, group = -1;
    std::wstring groupId, collection;
    // The targets are worked out anew for the drop point instead of being taken from the last
    // marks, because the mouse or the rows may have moved since the last TrackDrag. An out-only
    // drag skips this and keeps every target empty.
    if (drop && !Drag.outOnly) {
        left = LeftDropPlaceAt(point, nullptr);
        if (left.index < 0)
            programs = ProgramsInsertionAt(point);
        if (left.index < 0 && programs < 0)
            popup = PopupInsertionAt(point);
        if (left.index < 0) {
            group = GroupRowAt(point);
            // The group's id is taken now, while the row index is known to fit the list; the write
            // below needs only the id.
            if (group >= 0)
                groupId = PlvList::RowAt(MainView, group).groupId;
        }
        if (left.index < 0 && programs < 0 && popup < 0 && group < 0 && !lockedLeftRow)
            collection = CollectionTargetAt(point, Drag.sources, Drag.shownPlace);
    }
    // This copy and the two records after it must be made before Drag is reset, since the helpers
    // read the live Drag. The copy gets the place just worked out, not the last marked one.
    RowDrag was = Drag;
    was.leftDrop = left;
    const MovedSource moved = DragMovedSource();
    const BottomDrop bottom = BottomDropFor(point);
    // A drag given up while the right button is still held would be followed by that button's
    // release; the list is told to ignore it. A negative GetKeyState value means the button is
    // down.
    if (!drop && !keepCapture && was.rightButton && GetKeyState(VK_RBUTTON) < 0)
        PlvList::SwallowNextRightUp();

    // Done before the capture is released and before any write. Releasing the capture notifies the
    // window at once, and a call to FinishDrag or TrackDrag from there finds no active drag and
    // returns.
    Drag = RowDrag{};
    if (ItemsView.hwnd)
        KillTimer(ItemsView.hwnd, PlvList::TimerDragScroll);
    if (!keepCapture) {
        const ListView* capture = was.captureList ? was.captureList : &ItemsView;
        if (capture->hwnd && GetCapture() == capture->hwnd)
            ReleaseCapture();
        PlvList::DestroyHiddenPopups();
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    PlvList::Invalidate(ItemsView);
    PlvList::Invalidate(MainView);
    Refresh(was.sourcePopup);

    // The targets exclude one another, so at most one branch writes. An insertion in the main list
    // has three meanings: reorder an item of the shown collection, add a popup row as an extra, or
    // move a programs row.
    if (programs >= 0) {
        ClearBottomPanel();
        if (was.placeRow >= 0)
            ReorderPlaceItem(was.placeKey, was.placeRow, was.placePath, programs);
        else if (was.programsRow < 0 && !was.sourcePath.empty())
            (void)AddExtraAt(was.sourcePath, programs);
        else
            MoveProgramsRow(MainView, L"", was.programsRow, was.programsKey, programs);
    } else if (popup >= 0 && was.sourcePopup) {
        ClearBottomPanel();
        PlvList::RememberOpenPath();
        MoveProgramsRow(*was.sourcePopup, was.folderKey, was.sourcePopupRow, was.sourceKey, popup);
    } else if (!groupId.empty()) {
        ClearBottomPanel();
        if (PlvArrange::AddToGroup(groupId, {was.groupableKey}))
            DropAllUndo();
        else
            ShowText(GroupNotSaved, MB_ICONWARNING);
    } else if (!collection.empty()) {
        ClearBottomPanel();
        DropIntoShownCollection(collection, was, moved);
    } else if (left.index >= 0 && !lockedLeftRow) {
        ClearBottomPanel();
        MoveIntoLeftPanel(was, moved);
    } else if (HWND main = PlvList::MainWindowHandle()) {
        // With no target in the lists the bottom panel gets the last word. Phase 1 lets it take
        // the drop; a cancelled or out-only drag, or a left row under the lock, sends phase 2
        // instead.
        BottomDrop record = bottom;
        (void)PlvTabs::SendDrop(main, drop && !was.outOnly && !lockedLeftRow ? 1 : 2, &record);
    }
}

// ---- Drop targets ----------------------------------------------------------------------------

DropPlace LeftDropPlaceAt(POINT screen, int32_t* direction)
{
    // Serves both this drag and the bottom panel's entries. The checks on Drag apply only to an
    // active drag from outside the left panel. A caller that passes no direction gets no
    // scrolling.
    if (direction)
        *direction = 0;
    if (!ItemsView.hwnd || !IsWindowVisible(ItemsView.hwnd) || Locked())
        return NoPlace();
    if (Drag.active && Drag.leftRow == -1) {
        if (PlvCollections::IsWebAddress(Drag.row.path))
            return NoPlace();
        // An item that would leave its collection is refused when the left panel already holds its
        // path, compared without regard to case. Otherwise the collection would lose it for a
        // duplicate.
        if (!Drag.originCollection.empty() && !Drag.row.path.empty()) {
            for (const Row& stored : PlvLeftUser::ReadRows()) {
                if (PlvLeftUser::IsFileOrFolder(stored) && PlvText::EqualsNoCase(stored.path, Drag.row.path))
                    return NoPlace();
            }
        }
    }
    POINT client = screen;
    ScreenToClient(ItemsView.hwnd, &client);
    RECT rect = {};
    GetClientRect(ItemsView.hwnd, &rect);
    if (!PtInRect(&rect, client))
        return NoPlace();
    const int h = PlvList::RowHeight(PlvList::ListDpi());
    const int m = PlvList::ViewMargin(ItemsView);
    // The scroll zones are half a row high plus the margin, and count only while there is
    // something left to scroll to. With a row height of 20, a margin of 4 and a bottom of 200, y
    // below 14 scrolls up and y from 186 scrolls down.
    if (direction) {
        if (client.y < m + h / 2 && ItemsView.firstRow > 0)
            *direction = -1;
        else if (client.y >= rect.bottom - h / 2 - m && ItemsView.firstRow < PlvList::MaxFirstRow(ItemsView))
            *direction = 1;
    }
    const std::vector<int32_t>& shown = ShownIndices();
    // Without cells the list is a plain column, and the place comes from the distance to the top
    // of the content. If the first visible row starts at 66, the margin is 4 and the offset 0,
    // then y = 24 becomes 24 + 66 - 4 = 86.
    if (ItemsView.cellRects.empty()) {
        int top = 0;
        if (!ItemsView.rowTops.empty()) {
            const int first = std::clamp(ItemsView.firstRow, 0, static_cast<int>(ItemsView.rowTops.size()) - 1);
            top = ItemsView.rowTops[static_cast<size_t>(first)];
        }
        return PlvLeftUser::RowAt(PlvLeftUser::ReadRows(), shown, client.y + top - m - ItemsView.topOffset, h);
    }
    const int position = PlvList::HitTest(ItemsView, client.x, client.y);
    if (position < 0 || static_cast<size_t>(position) >= shown.size())
        return NoPlace();
    DropPlace place;
    place.index = shown[static_cast<size_t>(position)];
    const RECT r = PlvList::RowRect(ItemsView, position);
    const ListItem& item = PlvList::RowAt(ItemsView, position);
    // In the cell layout a line is split by its vertical middle and an ordinary cell by its
    // horizontal one. A special row takes the drop on itself, without a before or after.
    if (item.kind == KindLine)
        place.mark = client.y < (r.top + r.bottom) / 2 ? PlvLeftUser::MarkBefore : PlvLeftUser::MarkAfter;
    else if (PlvList::IsSpecialRow(item))
        place.mark = PlvLeftUser::MarkNone;
    else
        place.mark = client.x < (r.left + r.right) / 2 ? PlvLeftUser::MarkBefore : PlvLeftUser::MarkAfter;
    return place;
}

int32_t ProgramsInsertionAt(POINT screen)
{
    // Two kinds of drag may insert here: an item of the collection that is still being shown, or a
    // programs row or popup row while no collection is shown. Comparing the keys stops a drop if
    // the list has changed to another collection.
    const bool placeCase = Drag.placeRow >= 0 && PlvList::ShowsPlace(MainView) && PlvList::PlaceKey == Drag.placeKey;
    if (!placeCase && (PlvList::ShowsPlace(MainView) || (Drag.programsRow < 0 && Drag.sourcePath.empty())))
        return -1;
    if (!MainView.hwnd || Locked() || Drag.rightButton || !UnderPoint(MainView, screen))
        return -1;
    const int c = InsertionUnder(MainView, screen);
    if (c < 0)
        return -1;
    // Items of a collection may go anywhere in it. For programs rows ClampDropIndex adjusts the
    // index; the dragged row is -1 when the drag comes from a popup.
    return placeCase ? c : PlvArrange::ClampDropIndex(MainView, Drag.programsRow, c);
}

int32_t PopupInsertionAt(POINT screen)
{
    const ListView* popup = Drag.sourcePopup;
    if (!popup || !popup->hwnd || Locked() || Drag.rightButton || !UnderPoint(*popup, screen))
        return -1;
    const int c = InsertionUnder(*popup, screen);
    if (c < 0)
        return -1;
    // Keeps the insertion below the rows that come before the ordinary ones: if the first ordinary
    // row is 2, a point over row 0 still gives 2.
    return std::max(c, PlvArrange::FirstOrdinaryRow(*popup));
}

// The right-button counterpart of ProgramsInsertionAt, which refuses that button, so the two never
// both accept. Only group rows count, and not the dragged row itself.
int32_t GroupRowAt(POINT screen)
{
    if (!Drag.rightButton || Drag.groupableKey.empty() || !MainView.hwnd || PlvList::ShowsPlace(MainView))
        return -1;
    if (!UnderPoint(MainView, screen))
        return -1;
    POINT client = screen;
    ScreenToClient(MainView.hwnd, &client);
    const int row = PlvList::HitTest(MainView, client.x, client.y);
    if (!IsRow(MainView, row) || row == Drag.programsRow || !PlvList::RowAt(MainView, row).IsGroupRow())
        return -1;
    return row;
}

// Returns the key of the shown collection if it would take the content, otherwise an empty string.
// The cheap checks come first because this runs on mouse moves and ends in reading the collection.
std::wstring CollectionTargetAt(POINT screen, const std::vector<CollectionSource>& content,
                                const std::wstring& sourcePlace)
{
    if (!PlvList::ShowsPlace(MainView) || content.empty())
        return {};
    if (PlvList::PlaceKey == sourcePlace)
        return {};
    if (!MainView.hwnd || !IsWindowVisible(MainView.hwnd) || !UnderPoint(MainView, screen))
        return {};
    Collection collection;
    if (!PlvCollections::Read(PlvList::PlaceKey, collection))
        return {};
    // A collection that already holds all of the content is no target, so neither a mark nor a
    // drop happens there.
    return PlvCollections::NewSources(collection, content).empty() ? std::wstring() : PlvList::PlaceKey;
}

// ---- Moves in the programs list --------------------------------------------------------------

void MoveProgramsRow(const ListView& view, const std::wstring& listKey, int32_t dragged, const std::wstring& key,
                     int32_t insertion)
{
    // The insertion counts the rows as they stand, with the dragged row still among them. The key
    // identifies the row, and the index is only a first guess in case the list was rebuilt.
    const ProgramsTree* tree = PlvList::CurrentTree;
    if (!tree || key.empty())
        return;
    const int count = PlvList::RowCount(view);
    int d = -1;
    if (IsRow(view, dragged) && PlvArrange::RowKey(*tree, PlvList::RowAt(view, dragged)) == key) {
        d = dragged;
    } else {
        for (int i = 0; i < count; i++) {
            if (PlvArrange::RowKey(*tree, PlvList::RowAt(view, i)) == key)
                d = i;
        }
    }
    if (d < 0)
        return;
    // The keys leave the dragged row out, so the neighbours are those it will have after the move,
    // not itself.
    std::vector<std::wstring> keys;
    for (int i = 0; i < count; i++) {
        if (i != d)
            keys.push_back(PlvArrange::RowKey(*tree, PlvList::RowAt(view, i)));
    }
    // Turns the insertion into an index without the dragged row. With rows A B C D E and B (1)
    // dropped at 3, the keys are A C D E and the index is 2, between C and D. Dropping B at 1 or 2
    // gives 1, its own place, and nothing is written.
    const int e = d < insertion ? insertion - 1 : insertion;
    if (e == d)
        return;
    std::wstring prev, next;
    int32_t index = -1;
    PlvArrange::PlaceAt(keys, e, prev, next, index);
    // Inside a group the order belongs to the group, so the move is written there and the general
    // order is not touched.
    if (view.root && view.root->IsGroupRow()) {
        if (PlvArrange::MoveInGroup(view.root->groupId, key, prev, next))
            DropAllUndo();
        else
            ShowText(NewPlaceNotSaved, MB_ICONWARNING);
        PlvArrange::ForgetOrderUndo();
        return;
    }
    // Receives the insertion before the adjustment, unlike PlaceInOrder and the others. True means
    // the move is dealt with and nothing more may be written.
    if (PlvArrange::MoveLeadingRow(view, d, insertion))
        return;
    // Read before the write, since afterwards the former order would be gone and could not be kept
    // for undo.
    const std::vector<PlvArrange::OrderLine> kept = PlvArrange::ReadOrder();
    // Both prefixes have six characters, so the rest from position 6 is the id. A shorter key is
    // harmless: it matches neither prefix and goes to the last branch whole.
    const std::wstring prefix = key.substr(0, 6);
    bool ok = false;
    bool orderMove = false;
    if (prefix == L"group:") {
        ok = PlvArrange::MoveGroup(key.substr(6), prev, next, index);
    } else if (prefix == L"extra:") {
        ok = PlvArrange::MoveExtra(key.substr(6), prev, next, index);
    } else {
        ok = PlvArrange::PlaceInOrder(key, listKey, prev, next, index);
        orderMove = true;
    }
    if (!ok) {
        ShowText(NewPlaceNotSaved, MB_ICONWARNING);
        return;
    }
    PlvLeftUser::ForgetUndo();
    PlvTabs::ForgetUndo();
    // Only a move through PlaceInOrder can be undone from the kept order. After moving a group or
    // an extra an older order undo is dropped.
    if (orderMove)
        PlvArrange::KeepOrderForUndo(kept);
    else
        PlvArrange::ForgetOrderUndo();
}

// Nothing is taken out of the main list, so the insertion needs no adjustment. True is returned
// only when an item was really added; a path that is already there is a successful call with a
// count of 0 and gets its own message.
bool AddExtraAt(const std::wstring& path, int32_t insertion)
{
    if (!PlvList::CurrentTree || path.empty())
        return false;
    std::wstring prev, next;
    int32_t index = -1;
    PlvArrange::PlaceAt(RowKeysOf(MainView), insertion, prev, next, index);
    int added = 0;
    if (!PlvArrange::AddExtra({path}, L"", prev, next, index, &added)) {
        ShowText(NewPlaceNotSaved, MB_ICONWARNING);
        return false;
    }
    if (added == 0) {
        ShowText(AlreadyExtra, MB_ICONINFORMATION);
        return false;
    }
    DropAllUndo();
    return true;
}

void ReorderPlaceItem(const std::wstring& placeKey, int32_t from, const std::wstring& itemPath, int32_t insertion)
{
    // Rows without a path stay in the list for now, so that its positions match the row indexes
    // that from and insertion refer to.
    std::vector<std::wstring> paths;
    const int count = PlvList::RowCount(MainView);
    for (int i = 0; i < count; i++)
        paths.push_back(PlvList::RowAt(MainView, i).path);
    if (paths.empty())
        return;
    // If the row at the old index no longer has this path, the first row with it is taken. When
    // there is none, the item has gone and nothing is written.
    if (from < 0 || from >= count || !PlvText::EqualsNoCase(paths[static_cast<size_t>(from)], itemPath)) {
        from = -1;
        for (int i = 0; i < count && from < 0; i++) {
            if (PlvText::EqualsNoCase(paths[static_cast<size_t>(i)], itemPath))
                from = i;
        }
        if (from < 0)
            return;
    }
    // Removing the item moves everything below it up by one. Dragging row 1 to insertion 4
    // therefore gives 3, while insertion 1 or 2 gives 1 and changes nothing.
    int to = from < insertion ? insertion - 1 : insertion;
    if (to == from)
        return;
    std::wstring moving = paths[static_cast<size_t>(from)];
    paths.erase(paths.begin() + from);
    to = std::clamp(to, 0, static_cast<int>(paths.size()));
    paths.insert(paths.begin() + to, std::move(moving));
    // The empty paths have done their work as placeholders and must not reach the stored order.
    // They go only after the move, when positions no longer matter.
    paths.erase(std::remove(paths.begin(), paths.end(), std::wstring()), paths.end());
    if (!PlvCollections::SetOrder(placeKey, paths)) {
        ShowText(NewPlaceNotSaved, MB_ICONWARNING);
        return;
    }
    DropAllUndo();
}

// ---- The bottom panel's entries over the lists ------------------------------------------------

DropPlace EntryDropPlaceAt(POINT screen, const Row& row)
{
    // Tries the move on a copy of the rows and throws the copy away, so a place is offered only
    // where MoveRow would accept the entry. The -1 says that the row is not yet in the left panel.
    const DropPlace place = LeftDropPlaceAt(screen, nullptr);
    if (place.index < 0 || !PlvLeftUser::HasTarget(row))
        return NoPlace();
    std::vector<Row> rows = PlvLeftUser::ReadRows();
    return PlvLeftUser::MoveRow(rows, -1, row, place, nullptr) == 2 ? place : NoPlace();
}

// Sets the mark or, with on false, clears it, and repaints only when something changed. Called for
// each mouse move, it would otherwise redraw the list all the time.
bool MarkEntryTarget(POINT screen, const Row& row, bool on)
{
    const DropPlace place = on ? EntryDropPlaceAt(screen, row) : NoPlace();
    const bool shown = place.index >= 0;
    if (shown != entryMarkShown || place.index != entryMark.index || place.mark != entryMark.mark) {
        entryMarkShown = shown;
        entryMark = place;
        PlvList::Invalidate(ItemsView);
    }
    return shown;
}

bool DropEntry(POINT screen, const Row& row)
{
    const DropPlace place = EntryDropPlaceAt(screen, row);
    (void)MarkEntryTarget(screen, row, false);
    if (place.index < 0)
        return false;
    // The trial in EntryDropPlaceAt kept no rows, so the move is made again, this time with the
    // slot that CommitMovedRows needs.
    const std::vector<Row> before = PlvLeftUser::ReadRows();
    std::vector<Row> rows = before;
    int32_t slot = -1;
    if (PlvLeftUser::MoveRow(rows, -1, row, place, &slot) != 2)
        return false;
    return CommitMovedRows(rows, before, slot);
}

// Works like MarkEntryTarget, but the whole main list is the target, so a single flag is enough.
// Rows that are not a file or folder never set it.
bool MarkCollectionTarget(POINT screen, const Row& row, bool on)
{
    bool mark = false;
    if (on && PlvLeftUser::IsFileOrFolder(row))
        mark = !CollectionTargetAt(
                    screen, PlvCollections::SourcesForPaths(row.path, row.kind == PlvLeftUser::RowFolder, {}), L"")
                    .empty();
    if (mark != collectionMark) {
        collectionMark = mark;
        PlvList::Invalidate(MainView);
    }
    return mark;
}

// The return value says whether the drop landed on a collection that could take it, which stays
// true when saving failed and a message was shown. Whether the item went in is told through added.
bool DropEntryIntoCollection(POINT screen, const Row& row, bool* added)
{
    if (added)
        *added = false;
    (void)MarkCollectionTarget(screen, row, false);
    if (!PlvLeftUser::IsFileOrFolder(row))
        return false;
    const std::vector<CollectionSource> content =
        PlvCollections::SourcesForPaths(row.path, row.kind == PlvLeftUser::RowFolder, {});
    const std::wstring target = CollectionTargetAt(screen, content, L"");
    if (target.empty())
        return false;
    const int code = PlvCollections::AddSources(target, content);
    if (code == 3)
        ShowText(ContentNotRead, MB_ICONWARNING);
    else if (code == 4)
        ShowText(ContentNotSaved, MB_ICONWARNING);
    if (added)
        *added = code == 0;
    return true;
}

// The bottom panel's drag asks through these older names.
bool PanelWouldTake(POINT screen, const Row& row)
{
    return MarkEntryTarget(screen, row, true);
}

void ClearPanelMark()
{
    (void)MarkEntryTarget(POINT{}, Row{}, false);
}

bool CollectionWouldTake(POINT screen, const Row& row)
{
    return MarkCollectionTarget(screen, row, true);
}

void ClearCollectionMark()
{
    (void)MarkCollectionTarget(POINT{}, Row{}, false);
}

int DropIntoCollection(POINT screen, const Row& row)
{
    // Gives 0 when the point is no target, 1 when the collection was hit but nothing was added,
    // and 2 when the item went in.
    bool added = false;
    if (!DropEntryIntoCollection(screen, row, &added))
        return 0;
    return added ? 2 : 1;
}

// There is no middle answer here: a refused place and a failed commit both give 0.
int DropIntoPanel(POINT screen, const Row& row)
{
    return DropEntry(screen, row) ? 2 : 0;
}

// ---- Marks -------------------------------------------------------------------------------------

bool DropTargetShown()
{
    return entryMarkShown;
}

// While a drag is on, every space gets a dotted outline so that it can be seen as a place, and
// then the target is marked. Both this drag and a bottom panel entry are served, the active drag
// first.
void PaintDropMarks(HDC dc, const ListView& view)
{
    if (&view != &ItemsView || (!Drag.active && !entryMarkShown))
        return;
    int dpi = PlvList::ListDpi();
    if (dpi < 1)
        dpi = 96;
    // The padding grows with the display: 3 pixels at 96 dpi, and 9 / 2 = 4 at 144 dpi.
    const int pad = MulDiv(6, dpi, 96) / 2;
    const Palette palette = PlvTheme::WindowPalette();
    const int count = PlvList::RowCount(view);
    HPEN pen = CreatePen(PS_DOT, 1, palette.DimText);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    for (int i = 0; i < count; i++) {
        if (PlvList::RowAt(view, i).kind != KindSpace)
            continue;
        const RECT r = PlvList::RowRect(view, i);
        Rectangle(dc, r.left + pad, r.top + 1, r.right - pad, r.bottom - 1);
    }
    // The old objects go back into the device context before the pen is deleted, because GDI must
    // not delete a pen that is still selected.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);

    const DropPlace target = Drag.active ? Drag.leftDrop : entryMark;
    if (target.index < 0)
        return;
    const std::vector<int32_t>& shown = ShownIndices();
    // The target holds the index of a stored row, so its position in the list has to be looked up.
    // A row that is not shown gets no mark.
    auto at = std::find(shown.begin(), shown.end(), target.index);
    if (at == shown.end() || at - shown.begin() >= count)
        return;
    const int position = static_cast<int>(at - shown.begin());
    RECT r = PlvList::RowRect(view, position);
    if (target.mark == PlvLeftUser::MarkNone) {
        RECT frame = {r.left + pad, r.top, r.right - pad, r.bottom};
        const int thickness = MulDiv(2, dpi, 96);
        HBRUSH brush = CreateSolidBrush(palette.Accent);
        // FrameRect draws one pixel, so the frame is thickened by shrinking it inwards: two rounds
        // at 96 dpi, three at 144.
        for (int i = 0; i < thickness; i++) {
            FrameRect(dc, &frame, brush);
            InflateRect(&frame, -1, -1);
        }
        DeleteObject(brush);
        return;
    }
    const bool before = target.mark == PlvLeftUser::MarkBefore;
    // Cells stand side by side and get an upright bar at their left or right edge; lines and plain
    // rows get a level one. The bar is three pixels wide: around x = 100 it covers 99 to 101.
    if (!view.cellRects.empty() && PlvList::RowAt(view, position).kind != KindLine) {
        const int x = before ? r.left : r.right;
        PlvList::FillColour(dc, RECT{x - 1, r.top + pad, x + 2, r.bottom - pad}, palette.Accent);
    } else {
        const int y = before ? r.top : r.bottom;
        PlvList::FillColour(dc, RECT{r.left + pad, y - 1, r.right - pad, y + 2}, palette.Accent);
    }
}

void PaintDropTarget(HDC dc, const ListView& view)
{
    const int dpi = PlvList::ListDpi();
    const int thickness = MulDiv(2, dpi > 0 ? dpi : 96, 96);
    const Palette palette = PlvTheme::WindowPalette();
    HBRUSH brush = CreateSolidBrush(palette.Accent);
    // Takes the rectangle by value, since each round shrinks it.
    auto frame = [&](RECT rect) {
        for (int i = 0; i < thickness; i++) {
            FrameRect(dc, &rect, brush);
            InflateRect(&rect, -1, -1);
        }
    };
    int insertion = -1;
    const int count = PlvList::RowCount(view);
    if (&view == &MainView) {
        // Checked without requiring an active drag, because an entry from the bottom panel sets
        // collectionMark while Drag is idle.
        if ((Drag.active && Drag.collectionTarget) || collectionMark) {
            RECT client = {};
            if (view.hwnd)
                GetClientRect(view.hwnd, &client);
            frame(client);
        }
        if (Drag.active && IsRow(view, Drag.groupDrop))
            frame(PlvList::RowRect(view, Drag.groupDrop));
        insertion = Drag.programsDrop;
    } else if (&view == Drag.sourcePopup) {
        insertion = Drag.popupDrop;
    }
    DeleteObject(brush);
    if (!Drag.active || insertion < 0 || count == 0)
        return;
    // An insertion equal to the row count has no row of its own. With 10 rows and insertion 10 the
    // bar goes to the bottom of row 9; for smaller values it goes to the top of the row.
    const RECT r = PlvList::RowRect(view, std::min(insertion, count - 1));
    const int y = insertion < count ? r.top : r.bottom;
    PlvList::FillColour(dc, RECT{r.left, y - thickness / 2, r.right, y - thickness / 2 + thickness}, palette.Accent);
}

} // namespace PlvLeftPanel
