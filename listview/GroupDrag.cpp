/*
 * Handles two mouse gestures on list rows: dragging a group row to a new place, and ticking
 * several rows. A drag goes from BeginRowDrag through TrackRowDrag to DropRow, which saves the new
 * place, or treats the press as a click when the mouse hardly moved. Ticks are set by TickOnPress
 * or TickRow, stretched by DragTicks and read through TickedRows. Each gesture keeps one state for
 * the whole module, tied to one list at a time by a raw pointer, so ForgetList has to run before a
 * list goes away.
 */
#include "listview/GroupDrag.h"

#include "appearance/Theme.h"
#include "base/App.h"
#include "base/Lang.h"
#include "listview/GroupMenu.h"
#include "listview/LeadingRows.h"
#include "listview/LeftPanelList.h"
#include "listview/ListWindow.h"
#include "listview/Metrics.h"
#include "listview/Paint.h"
#include "listview/Popups.h"
#include "listview/Scroll.h"
#include "panels/LeftUser.h"
#include "panels/Tabs.h"
#include "programs/Arrange.h"
#include "programs/ItemKeys.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace PlvArrange {

namespace {

const wchar_t GroupPlaceNotSaved[] = L"The group's new place could not be saved in the registry; nothing was changed.";

struct RowDragState {
    ListView* list = nullptr;
    int row = -1;
    // Compared again at the drop: if the rows changed during the drag, another group may stand at
    // this index.
    std::wstring groupId;
    POINT press = {};
    // Stays false until the cursor leaves the system's drag box; a release before that is a click.
    bool started = false;
    // An insertion index: n means before row n, the row count means after the last row, and -1
    // means no place to drop.
    int drop = -1;
};
RowDragState drag;

struct TickState {
    ListView* list = nullptr;
    // In the order they were ticked, not sorted by row.
    std::vector<int> ticked;
    int anchor = -1;
    bool tickDrag = false;
};
TickState ticks;

ShowBox showBox = nullptr;

void Warn(const wchar_t* text)
{
    if (showBox) {
        showBox(text, MB_ICONWARNING);
        return;
    }
    MessageBoxW(PlvList::MainWindowHandle(), PlvLang::Translate(text), PlvApp::ProductName, MB_ICONWARNING);
}

// Runs only after a new place was saved; a failed save keeps the undo records.
void DropAllUndo()
{
    ForgetOrderUndo();
    PlvLeftUser::ForgetUndo();
    PlvTabs::ForgetUndo();
}

// Below the row's vertical middle counts as after it.
int InsertionAt(const ListView& list, int x, int y)
{
    const int hit = PlvList::HitTest(list, x, y);
    if (hit < 0)
        return -1;
    const RECT rect = PlvList::RowRect(list, hit);
    // For a row from 40 to 60 the middle is 50: y 49 inserts before the row, y 50 after it.
    return y >= (rect.top + rect.bottom) / 2 ? hit + 1 : hit;
}

bool PastDragBox(POINT from, POINT to)
{
    const int dpi = PlvList::ListDpi();
    return std::abs(to.x - from.x) >= GetSystemMetricsForDpi(SM_CXDRAG, static_cast<UINT>(dpi)) ||
           std::abs(to.y - from.y) >= GetSystemMetricsForDpi(SM_CYDRAG, static_cast<UINT>(dpi));
}

// The press was taken for a drag that never started, so the click is judged at the release as
// the list judges a folder row's press: in the arrow zone, or on a group with nothing to start,
// the click opens the pop-up instead of starting anything.
bool OpensAtOnce(const ListView& list, int row, POINT press)
{
    if (row < 0 || row >= PlvList::RowCount(list))
        return false;
    const ListItem& entry = PlvList::RowAt(list, row);
    if (!entry.isFolder || entry.isShellFolder)
        return false;
    if (list.hwnd)
        ScreenToClient(list.hwnd, &press);
    return PlvList::InArrowZone(PlvList::RowRect(list, row), press.x, PlvList::ListDpi()) ||
           PlvList::DefaultTargetShown(list, entry).empty();
}

void TogglePopup(ListView& list, int row)
{
    if (list.hwnd)
        KillTimer(list.hwnd, PlvList::TimerHover);
    if (row == list.openRow)
        PlvList::ClosePopups(list.level + 1);
    else
        PlvList::OpenPopup(list, row);
}

} // namespace

void SetShowBox(ShowBox show)
{
    showBox = show;
}

// Keeps group rows among the leading rows and other rows below them. With 3 leading rows, a
// leading group dropped at 7 lands at 3. A negative index, meaning no place, passes through
// unchanged.
int ClampDropIndex(const ListView& list, int draggedRow, int to)
{
    if (to < 0)
        return to;
    const int leading = LeadingRowCount(list);
    if (draggedRow >= 0 && draggedRow < leading && PlvList::RowAt(list, draggedRow).IsGroupRow())
        return std::min(to, leading);
    return std::max(to, FirstOrdinaryRow(list));
}

bool BeginRowDrag(ListView& list, int row, int x)
{
    if (!InProgramsContext(list) || PlvLeftUser::IsLocked())
        return false;
    if (row < 0 || row >= PlvList::RowCount(list) || !PlvList::RowAt(list, row).IsGroupRow())
        return false;
    const RECT rect = PlvList::RowRect(list, row);
    const int dpi = PlvList::ListDpi();
    const bool onBadge = x >= rect.left + PlvList::Scale(4, dpi) && x < rect.left + PlvList::Scale(21, dpi);
    // On the badge the group drag always wins; elsewhere on the row the left panel's own drag goes
    // first if it can start.
    if (!onBadge && PlvLeftPanel::CanStartDrag(list, row))
        return false;
    drag = RowDragState{};
    drag.list = &list;
    drag.row = row;
    drag.groupId = PlvList::RowAt(list, row).groupId;
    // Screen coordinates, as TrackRowDrag compares them with the cursor position.
    GetCursorPos(&drag.press);
    if (list.hwnd) {
        // With the capture, moves and the release reach this list even when the cursor is outside
        // its window.
        SetCapture(list.hwnd);
        KillTimer(list.hwnd, PlvList::TimerHover);
    }
    return true;
}

bool TrackRowDrag(ListView& list, WPARAM keys)
{
    if (drag.list != &list)
        return false;
    // The button is already up, so the release was missed: the drag ends without a drop.
    if (!(keys & MK_LBUTTON)) {
        EndRowDrag();
        return true;
    }
    POINT cursor = {};
    GetCursorPos(&cursor);
    if (!drag.started) {
        if (!PastDragBox(drag.press, cursor))
            return true;
        drag.started = true;
        PlvList::ClosePopups(list.level + 1);
        if (HWND tip = PlvList::ListTooltip())
            SendMessageW(tip, TTM_POP, 0, 0);
        PlvList::SetHover(list, -1, true);
    }
    int drop = -1;
    // The capture also brings moves from over other windows, and those offer no place to drop.
    if (list.hwnd && WindowFromPoint(cursor) == list.hwnd) {
        POINT client = cursor;
        ScreenToClient(list.hwnd, &client);
        drop = ClampDropIndex(list, drag.row, InsertionAt(list, client.x, client.y));
    }
    if (drop != drag.drop) {
        drag.drop = drop;
        PlvList::Invalidate(list);
    }
    SetCursor(LoadCursorW(nullptr, drop < 0 ? IDC_NO : IDC_ARROW));
    return true;
}

bool DropRow(ListView& list, bool ctrl)
{
    if (drag.list != &list)
        return false;
    // Copied first, because EndRowDrag empties the state that the rest of the drop needs.
    const RowDragState was = drag;
    EndRowDrag();
    if (!was.started) {
        if (OpensAtOnce(list, was.row, was.press))
            TogglePopup(list, was.row);
        else
            PlvList::ActivateRow(list, was.row, ctrl);
        return true;
    }
    const ProgramsTree* tree = PlvList::CurrentTree;
    if (was.drop < 0 || !tree || was.row >= PlvList::RowCount(list) ||
        PlvList::RowAt(list, was.row).groupId != was.groupId)
        return true;
    if (LeadingRowCount(list) > 0) {
        (void)MoveLeadingRow(list, was.row, was.drop); // false only for a row that is no leading group
        return true;
    }
    // Both gaps next to the row leave it where it is: for row 2 these are 2 and 3.
    if (was.drop == was.row || was.drop == was.row + 1)
        return true;
    // The dragged row is left out, so a place below it moves up by one: row 1 dropped at 4 becomes
    // index 3 among these keys.
    std::vector<std::wstring> keys;
    const int count = PlvList::RowCount(list);
    for (int i = 0; i < count; i++) {
        if (i != was.row)
            keys.push_back(RowKey(*tree, PlvList::RowAt(list, i)));
    }
    std::wstring prev, next;
    int32_t index = -1;
    PlaceAt(keys, was.drop > was.row ? was.drop - 1 : was.drop, prev, next, index);
    if (MoveGroup(was.groupId, prev, next, index))
        DropAllUndo();
    else
        Warn(GroupPlaceNotSaved);
    return true;
}

// Returns true whenever the row is a leading group, even if nothing moved or the save failed;
// false means only that the row is not one.
bool MoveLeadingRow(const ListView& list, int row, int to)
{
    const int leading = LeadingRowCount(list);
    if (leading == 0 || row < 0 || row >= leading || !PlvList::RowAt(list, row).IsGroupRow())
        return false;
    std::vector<std::wstring> tokens = LeadingRowTokens(list);
    // The order before the move, handed to SaveGroupOrder together with the new one.
    const std::vector<std::wstring> shown = tokens;
    if (to < 0 || static_cast<size_t>(row) >= tokens.size())
        return true;
    const std::wstring token = tokens[static_cast<size_t>(row)];
    tokens.erase(tokens.begin() + row);
    // Erasing the token shifted the later ones. With A, B, C, D, moving row 0 to 3 leaves B, C, D
    // and makes the index 2, which gives B, C, A, D.
    if (to > row)
        to--;
    to = std::min(to, static_cast<int>(tokens.size()));
    if (to == row)
        return true;
    tokens.insert(tokens.begin() + to, token);
    if (SaveGroupOrder(ListKeyOf(list), shown, tokens))
        DropAllUndo();
    else
        Warn(GroupPlaceNotSaved);
    return true;
}

void EndRowDrag()
{
    const RowDragState was = drag;
    // Emptied before ReleaseCapture, which reports the lost capture while it is still running;
    // OnCaptureLost then finds no drag to end a second time.
    drag = RowDragState{};
    if (!was.list)
        return;
    if (was.list->hwnd && GetCapture() == was.list->hwnd)
        ReleaseCapture();
    if (was.started)
        PlvList::Invalidate(*was.list);
}

bool CancelRowDrag()
{
    if (!drag.list)
        return false;
    EndRowDrag();
    return true;
}

void OnCaptureLost(ListView& list)
{
    if (ticks.list == &list)
        ticks.tickDrag = false;
    // A drag survives if the list's window holds the capture after all.
    if (drag.list == &list && (!list.hwnd || GetCapture() != list.hwnd))
        EndRowDrag();
}

// Only drops the pointers; it neither repaints nor releases the capture.
void ForgetList(const ListView& list)
{
    if (ticks.list == &list)
        ticks = TickState{};
    if (drag.list == &list)
        drag = RowDragState{};
}

int RowDropIndex(const ListView& list)
{
    return drag.list == &list && drag.started ? drag.drop : -1;
}

void DrawDropLine(HDC dc, const ListView& list)
{
    const int count = PlvList::RowCount(list);
    if (drag.list != &list || !drag.started || drag.drop < 0 || count == 0)
        return;
    // The place after the last row has no row of its own. With 5 rows, drop 5 uses the bottom of
    // row 4, while drop 2 uses the top of row 2.
    const RECT rect = PlvList::RowRect(list, std::min(drag.drop, count - 1));
    const int centre = drag.drop >= count ? rect.bottom : rect.top;
    const int thickness = PlvList::Scale(2, PlvList::ListDpi());
    const int top = centre - thickness / 2;
    PlvList::FillColour(dc, RECT{rect.left, top, rect.right, top + thickness}, PlvTheme::WindowPalette().Accent);
}

// ---- Ticks ----

namespace {

void Toggle(std::vector<int>& rows, int row)
{
    auto found = std::find(rows.begin(), rows.end(), row);
    if (found != rows.end())
        rows.erase(found);
    else
        rows.push_back(row);
}

// The anchor, then every row walked from it to the given one that passes the test.
template <typename Test>
std::vector<int> RunFromAnchor(int anchor, int row, Test test)
{
    // The anchor goes in untested. From anchor 5 to row 2 the result is 5, 4, 3, 2, or 5, 4, 2 if
    // row 3 fails the test.
    std::vector<int> rows = {anchor};
    const int step = row >= anchor ? 1 : -1;
    for (int i = anchor; i != row;) {
        i += step;
        if (test(i))
            rows.push_back(i);
    }
    return rows;
}

void BecomeTickList(ListView& list)
{
    if (ticks.list != &list) {
        // Only one list has ticks at a time; the previous one loses its own and is repainted.
        ClearTicks();
        ticks.list = &list;
    }
}

} // namespace

bool IsTickPress(const ListView& list, int row, bool shift, bool ctrl)
{
    return (shift || ctrl) && CanGroupRow(list, row);
}

// A plain press clears the ticks and returns false, so the caller can go on with it as an ordinary
// press. With both keys held, Ctrl decides.
bool TickOnPress(ListView& list, int row, bool shift, bool ctrl)
{
    if (!shift && !ctrl) {
        ClearTicks();
        return false;
    }
    if (!CanGroupRow(list, row))
        return false;
    BecomeTickList(list);
    if (ctrl) {
        Toggle(ticks.ticked, row);
        ticks.anchor = row;
        ticks.tickDrag = false;
    } else {
        // Ctrl can untick the last row and still leave an anchor; with nothing ticked, Shift
        // starts afresh at the pressed row.
        if (ticks.anchor < 0 || ticks.ticked.empty()) {
            ticks.ticked = {row};
            ticks.anchor = row;
        } else {
            ExtendTicks(row);
        }
        ticks.tickDrag = true;
        if (list.hwnd)
            SetCapture(list.hwnd);
    }
    if (list.hwnd)
        KillTimer(list.hwnd, PlvList::TimerHover);
    PlvList::Invalidate(list);
    return true;
}

void ExtendTicks(int row)
{
    if (!ticks.list || ticks.anchor < 0)
        return;
    const ListView& list = *ticks.list;
    // Replaces the whole set, so rows ticked earlier outside the run lose their ticks. Repainting
    // is left to the caller.
    ticks.ticked = RunFromAnchor(ticks.anchor, row, [&list](int i) { return CanGroupRow(list, i); });
}

bool DragTicks(ListView& list, int x, int y, WPARAM keys)
{
    if (ticks.list != &list || !ticks.tickDrag)
        return false;
    if (!(keys & MK_LBUTTON)) {
        ticks.tickDrag = false;
        return false;
    }
    const int row = PlvList::HitTest(list, x, y);
    // Over a row that cannot be grouped, the last run stays as it was.
    if (ticks.anchor >= 0 && CanGroupRow(list, row)) {
        const std::vector<int> before = ticks.ticked;
        ExtendTicks(row);
        if (ticks.ticked != before)
            PlvList::Invalidate(list);
    }
    return true;
}

bool EndTickDrag(ListView& list)
{
    if (ticks.list != &list || !ticks.tickDrag)
        return false;
    // Ends only the dragging; the ticked rows and the anchor remain for the next press.
    ticks.tickDrag = false;
    if (list.hwnd && GetCapture() == list.hwnd)
        ReleaseCapture();
    return true;
}

// Unlike TickOnPress, this takes any existing row without asking CanGroupRow, lets Shift win over
// Ctrl, and has the two flags in the opposite order.
void TickRow(ListView& list, int row, bool ctrl, bool shift)
{
    if (row < 0 || row >= PlvList::RowCount(list))
        return;
    BecomeTickList(list);
    if (shift && ticks.anchor >= 0) {
        ticks.ticked = RunFromAnchor(ticks.anchor, row, [](int) { return true; });
    } else if (ctrl) {
        Toggle(ticks.ticked, row);
        ticks.anchor = row;
    } else {
        ticks.ticked = {row};
        ticks.anchor = row;
    }
    PlvList::Invalidate(list);
}

void ClearTicks()
{
    const TickState was = ticks;
    // Reset before the capture is released, for the same reason as in EndRowDrag; the copy still
    // tells which list to repaint.
    ticks = TickState{};
    if (was.tickDrag && was.list && was.list->hwnd && GetCapture() == was.list->hwnd)
        ReleaseCapture();
    if (was.list && !was.ticked.empty())
        PlvList::Invalidate(*was.list);
}

bool IsTicked(const ListView& list, int row)
{
    return ticks.list == &list && std::find(ticks.ticked.begin(), ticks.ticked.end(), row) != ticks.ticked.end();
}

std::vector<int> TickedRows(const ListView& list)
{
    return ticks.list == &list ? ticks.ticked : std::vector<int>{};
}

} // namespace PlvArrange
