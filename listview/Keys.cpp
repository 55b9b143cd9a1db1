/*
 * Turns navigation keys into moves of a keyboard row across several lists, reaching the list
 * windows only through the callbacks held in KeyLists. NavigateKey computes a target index,
 * UsableIndex shifts it off separators, and MoveFocusRow closes pop-ups that no longer belong,
 * scrolls, and then sets the row. The position itself lives in the ListView records, so each call
 * reads it afresh instead of keeping state here. Most callbacks are tested before use, and an
 * unset one makes its step a no-op or falls back to a plain default. The overloads without a
 * KeyLists argument forward to the one shared instance.
 */
#include "listview/Keys.h"

#include "base/KeyNav.h"

#include <algorithm>

namespace PlvList {

namespace {

// Relies on the separator and spacer kinds being numbered consecutively from KindLine to
// KindEndOfGroups. A kind added inside that range becomes a row the keyboard skips and refuses to
// start.
bool Special(const ListItem& item)
{
    return item.kind >= KindLine && item.kind <= KindEndOfGroups;
}

// A null list and an unset visible callback both count as hidden, so callers may pass the list
// pointers unchecked.
bool Shown(const KeyLists& lists, const ListView* list)
{
    return list && lists.visible && lists.visible(*list);
}

bool ShownWithRows(const KeyLists& lists, const ListView* list)
{
    return Shown(lists, list) && RowCount(*list) > 0;
}

// Returns false for a key that is not a navigation key and leaves move unset, so the result must
// be tested before move is read.
bool MoveOf(UINT key, PlvKeyNav::Move& move)
{
    switch (key) {
    case VK_PRIOR:
        move = PlvKeyNav::Move::PageUp;
        return true;
    case VK_NEXT:
        move = PlvKeyNav::Move::PageDown;
        return true;
    case VK_END:
        move = PlvKeyNav::Move::End;
        return true;
    case VK_HOME:
        move = PlvKeyNav::Move::Home;
        return true;
    case VK_LEFT:
        move = PlvKeyNav::Move::Left;
        return true;
    case VK_UP:
        move = PlvKeyNav::Move::Up;
        return true;
    case VK_RIGHT:
        move = PlvKeyNav::Move::Right;
        return true;
    case VK_DOWN:
        move = PlvKeyNav::Move::Down;
        return true;
    default:
        return false;
    }
}

// Brings a stale or unset keyboard row into range: in a list of 5 rows, -1 gives 0 and 9 gives 4.
// An empty list also gives 0, which is no valid row there, so callers check the row count first.
int Clamped(const ListView& list)
{
    return std::clamp(list.keyboardRow, 0, std::max(RowCount(list) - 1, 0));
}

// At least 1, so a window too low for a whole row still has a page size a move can use.
int Page(const KeyLists& lists, const ListView& list)
{
    return lists.visibleRows ? std::max(lists.visibleRows(list), 1) : 1;
}

void StopHover(KeyLists& lists)
{
    if (lists.stopHoverTimers)
        lists.stopHoverTimers();
}

ListView* KeyboardListOf(const KeyLists& lists)
{
    return lists.keyboardList ? lists.keyboardList() : nullptr;
}

std::vector<ListView*> PopupsOf(const KeyLists& lists)
{
    return lists.popups ? lists.popups() : std::vector<ListView*>{};
}

// The way a move goes through the rows: a spacer met there is passed over in that direction.
int DirectionOf(PlvKeyNav::Move move)
{
    // End and PageUp look upwards because the rows before their target are the natural
    // substitutes: if the last row is a spacer, End settles on the nearest usable row above it.
    // Home and PageDown fall to the default and look downwards first.
    switch (move) {
    case PlvKeyNav::Move::Up:
    case PlvKeyNav::Move::Left:
    case PlvKeyNav::Move::End:
    case PlvKeyNav::Move::PageUp:
        return -1;
    default:
        return 1;
    }
}

// The rows the keyboard moves through: one list, or the left panel's two lists as one column
// (Your Items first, then Windows Folders; a hidden list counts no rows).
struct KeyColumn {
    // A list may be null only while its count is 0. Indexes below firstCount belong to first and
    // the rest to second, so with a firstCount of 3, index 4 is row 1 of second. The accessors do
    // no range check.
    ListView* first = nullptr;
    int firstCount = 0;
    ListView* second = nullptr;
    int secondCount = 0;

    int Count() const { return firstCount + secondCount; }
    bool Spacer(int index) const
    {
        return index < firstCount ? Special(RowAt(*first, index)) : Special(RowAt(*second, index - firstCount));
    }
    ListView& ListOf(int index) const { return index < firstCount ? *first : *second; }
    int RowOf(int index) const { return index < firstCount ? index : index - firstCount; }
};

// Pop-ups and lists outside the left panel form a column of their own with a null second, which
// NavigateKey uses to tell the two cases apart. For either left list the result is the same pair
// in the same order, so the caller must work out which half its list is in.
KeyColumn ColumnOf(const KeyLists& lists, ListView& list)
{
    if (list.level > 0 || (&list != lists.items && &list != lists.folders))
        return {&list, RowCount(list), nullptr, 0};
    return {lists.items, Shown(lists, lists.items) ? RowCount(*lists.items) : 0, lists.folders,
            Shown(lists, lists.folders) ? RowCount(*lists.folders) : 0};
}

// The row nearest to the target that is not a separator or spacer: first from the target on in the
// move's direction, then back the other way; -1 when every row is one.
int UsableIndex(const KeyColumn& column, int target, int direction)
{
    const int count = column.Count();
    if (count <= 0)
        return -1;
    // The target may lie outside the column, and the clamp makes it a valid start for both passes.
    target = std::clamp(target, 0, count - 1);
    // With direction -1, target 2 and five rows, the order is 2, 1, 0 and then 2, 3, 4. The
    // nearest row in the move's direction therefore wins even when one behind is closer.
    for (int step : {direction, -direction}) {
        for (int i = target; i >= 0 && i < count; i += step) {
            if (!column.Spacer(i))
                return i;
        }
    }
    return -1;
}

} // namespace

bool PaneHasRows(const KeyLists& lists, int pane)
{
    switch (pane) {
    case 1:
        return ShownWithRows(lists, lists.items) || ShownWithRows(lists, lists.folders);
    case 2:
        return ShownWithRows(lists, lists.programs);
    case 3:
        return ShownWithRows(lists, lists.recent);
    default:
        return false;
    }
}

// Picks the pane's list, then the row in it. An unknown pane, or one with no visible rows, clears
// the keyboard list.
void FocusPane(KeyLists& lists, int pane)
{
    ListView* found = nullptr;
    if (pane == 1) {
        // The left list used last is preferred only while it is still shown and holds a keyboard
        // row; otherwise the first shown list with rows is taken, from the top.
        ListView* last = lists.lastLeftList ? lists.lastLeftList() : nullptr;
        if (ShownWithRows(lists, last) && last->keyboardRow >= 0)
            found = last;
        else if (ShownWithRows(lists, lists.items))
            found = lists.items;
        else if (ShownWithRows(lists, lists.folders))
            found = lists.folders;
    } else if (pane == 2 && ShownWithRows(lists, lists.programs)) {
        found = lists.programs;
    } else if (pane == 3 && ShownWithRows(lists, lists.recent)) {
        found = lists.recent;
    }
    if (!lists.setFocusRow)
        return;
    if (!found) {
        lists.setFocusRow(nullptr, -1);
        return;
    }
    // The frame never stands on a spacer: the nearest row below it takes the keyboard, else the
    // nearest above; a pane of spacers only keeps the list with no keyboard row.
    const KeyColumn column = ColumnOf(lists, *found);
    // Converts the row of the list into an index of the joined column: row 1 of the second list
    // after 3 rows in the first is 4. The search can then cross from one list into the other,
    // which is why the result is read back through ListOf and RowOf.
    const int start = found == column.first ? Clamped(*found) : column.firstCount + Clamped(*found);
    const int index = UsableIndex(column, start, 1);
    if (index < 0)
        lists.setFocusRow(found, -1);
    else
        lists.setFocusRow(&column.ListOf(index), column.RowOf(index));
}

// Returns true when the key is used up, even if nothing moved, and false when the caller should
// pass it on. Hover timers are stopped only once the key is known to be meant for the list.
bool NavigateKey(KeyLists& lists, UINT key)
{
    ListView* list = KeyboardListOf(lists);
    PlvKeyNav::Move move;
    if (!list || !list->hwnd || RowCount(*list) == 0 || !MoveOf(key, move))
        return false;
    StopHover(lists);
    int row = Clamped(*list);
    int count = RowCount(*list);
    const ListItem& item = RowAt(*list, row);

    // The row may have been clamped from -1 onto a spacer, so the kind is checked as well as the
    // folder flag. On a row that is no folder, Right goes on as an ordinary move.
    if (move == PlvKeyNav::Move::Right && item.isFolder && !Special(item)) {
        OpenFocusRowPopup(lists, *list, row);
        return true;
    }

    const KeyColumn column = ColumnOf(lists, *list);
    int next = 0;
    // Joined left panel: Left and Right have nowhere to go and are swallowed. The total count is
    // passed as the rows per column too, which makes both lists one grid column, while the page
    // size comes from the list the keyboard is in.
    if (column.second) {
        if (move == PlvKeyNav::Move::Left || move == PlvKeyNav::Move::Right || column.Count() == 0)
            return true;
        int combined = list == column.first ? row : column.firstCount + row;
        next = PlvKeyNav::MoveInGrid(combined, column.Count(), column.Count(), Page(lists, *list), move);
    } else {
        // Left from the first column of a pop-up closes it: with 10 rows per column, row 3 closes
        // and row 13 moves a column back. The function returns at once because the list may be
        // among the pop-ups just closed.
        if (move == PlvKeyNav::Move::Left && list->level > 0 && row < list->rowsPerColumn) {
            if (lists.closePopups)
                lists.closePopups(list->level);
            return true;
        }
        // A single-column list is one grid column of all its rows. Lists that scroll up and down
        // page by the rows in view, while a list scrolling sideways pages by a full column.
        int perColumn = list->singleColumn ? count : list->rowsPerColumn;
        int page = list->singleColumn || list->verticalColumns ? Page(lists, *list) : list->rowsPerColumn;
        next = PlvKeyNav::MoveInGrid(row, count, perColumn, page, move);
    }
    next = UsableIndex(column, next, DirectionOf(move));
    if (next < 0) {
        // Spacers only: there is no row to stand on.
        if (lists.setFocusRow)
            lists.setFocusRow(list, -1);
        return true;
    }
    MoveFocusRow(lists, column.ListOf(next), column.RowOf(next));
    return true;
}

// Takes the row as given; skipping spacers is the caller's work. Pop-ups are closed before
// scrolling and before the new row is set.
void MoveFocusRow(KeyLists& lists, ListView& list, int row)
{
    if (list.level > 0) {
        // The pop-up opened from this very row stays open. From another row, closing starts one
        // level below the list, leaving the list itself for the calls that follow.
        if (list.openRow >= 0 && list.openRow != row && lists.closePopups)
            lists.closePopups(list.level + 1);
    } else if (!PopupsOf(lists).empty()) {
        // A top-level list keeps the cascade only if it is its root and the row is the one it
        // opened from. Moving in any other top-level list closes from level 1.
        ListView* root = lists.cascadeRoot ? lists.cascadeRoot() : nullptr;
        if ((root != &list || row != list.openRow) && lists.closePopups)
            lists.closePopups(1);
    }
    EnsureRowVisible(lists, list, row);
    if (lists.setFocusRow)
        lists.setFocusRow(&list, row);
}

namespace {

// Scrolls a list that scrolls sideways by whole columns until the row's column is seen.
void ScrollColumnIntoView(KeyLists& lists, ListView& list, int row, const std::function<void(int column)>& scroll)
{
    if (!scroll)
        return;
    // Rows fill a column from top to bottom, so with 10 rows per column row 23 is in column 2. A
    // column left of the first shown one is reached in a single scroll.
    int column = row / std::max(list.rowsPerColumn, 1);
    if (column < list.firstColumn)
        scroll(column);
    if (!lists.rowRect || !lists.clientRight)
        return;
    // To the right it goes one column at a time, as the number of columns that fit depends on
    // their widths. The rectangle is asked for again on each pass because every scroll moves the
    // row.
    while (list.firstColumn < list.maxFirstColumn) {
        if (lists.rowRect(list, row).right <= lists.clientRight(list))
            break;
        int before = list.firstColumn;
        scroll(before + 1);
        if (list.firstColumn == before)
            break; // the list did not scroll: nothing more to gain
    }
}

} // namespace

// Chooses the scrolling by the kind of list. A negative row, meaning no keyboard row, changes
// nothing.
void EnsureRowVisible(KeyLists& lists, ListView& list, int row)
{
    if (row < 0)
        return;
    // A pop-up shows all its rows, unless it is wider than the room beside its row and scrolls sideways.
    if (list.level > 0) {
        if (list.maxFirstColumn > 0 && lists.scrollPopupToColumn)
            ScrollColumnIntoView(lists, list, row, [&](int column) { lists.scrollPopupToColumn(list, column); });
        return;
    }
    if (list.singleColumn) {
        if (lists.scrollIntoView)
            lists.scrollIntoView(list, row);
        return;
    }
    int perColumn = std::max(list.rowsPerColumn, 1);
    if (list.verticalColumns) {
        // The columns share one vertical position, so only the place within the column counts:
        // with 10 rows per column, row 23 scrolls to row 3.
        if (lists.scrollIntoView)
            lists.scrollIntoView(list, row % (list.rowsPerColumn < 2 ? 1 : perColumn));
        return;
    }
    ScrollColumnIntoView(lists, list, row, lists.scrollMainToColumn);
}

// Opens the row's pop-up unless it is open already, then moves the keyboard to its first row. The
// scroll comes first, so that the row has its final place when the pop-up opens.
void OpenFocusRowPopup(KeyLists& lists, ListView& list, int row)
{
    EnsureRowVisible(lists, list, row);
    if (row != list.openRow) {
        if (lists.openPopup)
            lists.openPopup(list, row);
        // The callback reports nothing, so openRow tells whether the pop-up opened. If it did not,
        // the keyboard stays where it is.
        if (row != list.openRow)
            return;
    }
    std::vector<ListView*> popups = PopupsOf(lists);
    if (popups.empty())
        return;
    ListView* deepest = popups.back();
    // Focus moves only to a direct child with rows. If the deepest pop-up is further down the
    // cascade, the keyboard row is left alone.
    if (deepest && deepest->level == list.level + 1 && RowCount(*deepest) > 0 && lists.setFocusRow)
        lists.setFocusRow(deepest, 0);
}

// Unlike NavigateKey this does not clamp: an unset or outdated row starts nothing and gives false,
// so a key never starts a row the user did not choose.
bool ActivateFocusRow(KeyLists& lists, bool keepOpen)
{
    ListView* list = KeyboardListOf(lists);
    if (!list || list->keyboardRow < 0 || list->keyboardRow >= RowCount(*list))
        return false;
    StopHover(lists);
    int row = list->keyboardRow;
    const ListItem& item = RowAt(*list, row);
    if (Special(item))
        return false;
    // A folder with no default target has nothing to start, so its pop-up opens instead and
    // keepOpen plays no part. An unset defaultTarget counts as no target, while shell folders go
    // straight to activateRow.
    if (item.isFolder && !item.isShellFolder && (!lists.defaultTarget || lists.defaultTarget(*list, item).empty())) {
        OpenFocusRowPopup(lists, *list, row);
        return true;
    }
    if (lists.activateRow)
        lists.activateRow(*list, row, keepOpen);
    return true;
}

bool FocusRowMenu(KeyLists& lists)
{
    ListView* list = KeyboardListOf(lists);
    if (!list || list->keyboardRow < 0 || list->keyboardRow >= RowCount(*list))
        return false;
    int row = list->keyboardRow;
    StopHover(lists);
    // Scrolling must come before rowRect, or the menu would appear where the row used to be. The
    // point is the row's bottom left corner: a rectangle with left 4 and bottom 40 gives (4, 40)
    // before the change to screen coordinates.
    EnsureRowVisible(lists, *list, row);
    RECT rect = lists.rowRect ? lists.rowRect(*list, row) : RECT{};
    POINT point = {rect.left, rect.bottom};
    if (lists.toScreen)
        point = lists.toScreen(*list, point);
    if (lists.rowMenu)
        lists.rowMenu(*list, row, point);
    return true;
}

// Gives the same instance on each call, so BindWindowKeyLists can fill it in place and references
// taken earlier stay good.
KeyLists& WindowKeyLists()
{
    // Lives until the process ends: a key may arrive while the lists are torn down.
    static KeyLists* lists = new KeyLists;
    return *lists;
}

// Does nothing until the callback is bound.
void CancelAllLists()
{
    if (WindowKeyLists().cancelAll)
        WindowKeyLists().cancelAll();
}

bool PaneHasRows(int pane)
{
    return PaneHasRows(WindowKeyLists(), pane);
}

void FocusPane(int pane)
{
    FocusPane(WindowKeyLists(), pane);
}

bool NavigateKey(UINT key)
{
    return NavigateKey(WindowKeyLists(), key);
}

bool ActivateFocusRow(bool keepOpen)
{
    return ActivateFocusRow(WindowKeyLists(), keepOpen);
}

bool FocusRowMenu()
{
    return FocusRowMenu(WindowKeyLists());
}

void MoveFocusRow(ListView& list, int row)
{
    MoveFocusRow(WindowKeyLists(), list, row);
}

void OpenFocusRowPopup(ListView& list, int row)
{
    OpenFocusRowPopup(WindowKeyLists(), list, row);
}

void EnsureRowVisible(ListView& list, int row)
{
    EnsureRowVisible(WindowKeyLists(), list, row);
}

} // namespace PlvList
