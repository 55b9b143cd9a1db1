#pragma once
// The left panel list ("Your Items"): the user's rows as list items fitted to the window's
// height, and every edit of the rows that the user makes through the list. Each edit writes the
// rows at once, rebuilds the list and tells the main window. UI thread only.
#include "base/MenuEntries.h"
#include "listview/ItemMenu.h"
#include "panels/Collections.h"
#include "panels/LeftUser.h"
#include "programs/items/ListItem.h"
#include "programs/ui/CustomDialogs.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ListView;

namespace PlvLeftPanel {

// The list item that shows a row.
ListItem ItemForRow(const PlvLeftUser::Row& row);
// The icon of a file or folder row; -1 for any other row. The row shows the icon of its kind until a
// worker has looked at its file (its own icon for a file on a local fixed disk,
// ProgramsView::EntryIcon), which then comes to the list as PlvList::MsgRowIcons.
int32_t RowIconIndex(const PlvLeftUser::Row& row);
// Whether the worker found the file or folder row's path surely gone (PlvLeftUser::PathIsMissing);
// false until it has looked. Neither asks the disk: both serve the bottom panel and the menus on the UI
// thread.
bool RowIsMissing(const PlvLeftUser::Row& row);

// What the worker found for the rows of one rebuild: each row's path (by the row's slot) and each other
// path asked about, with its icon and whether it is missing. The last batch of a worker comes with
// wParam 1.
struct RowLooks {
    struct Look {
        int32_t icon = -1;
        bool missing = false;
    };
    uint32_t rebuild = 0;
    std::vector<std::pair<int32_t, Look>> rows;
    std::vector<std::pair<std::wstring, Look>> others;
};
// The list's rows take the looks posted to it; then the callback set here runs (the main window's
// bottom panel shows the same files).
void TakeRowLooks(HWND window, WPARAM wParam, LPARAM lParam);
void SetLooksArrived(std::function<void()> arrived);
// Tells the worker to stop and waits for it a bounded time (the lists are going).
void StopIconFetch();
// Whether looks are wanted that have not arrived yet.
bool LooksPending();

// The items of the stored rows, in row order (the search walks them too).
const std::vector<ListItem>& RowItems();
// The same items as the children of their root, for the search's index to point into and a worker to
// fold: a rebuild makes a new root, and the root's rows change only in their looks (icon, missing) and
// in what a folder row's pop-up read into it.
std::shared_ptr<const ListItem> SearchRows();
// Changes at every rebuild of the rows: what is worked out from all of them is kept while it stays.
uint32_t RowsChangeCount();
// The row index shown at each list position.
const std::vector<int32_t>& ShownIndices();

void Rebuild();
void Relayout();
// Empties the module state when the lists go.
void Forget();

// The edits; each writes at once and tells the main window.
bool EditRow(int command, int32_t slot); // 2 clear, 6 remove a space
void PutRowAt(const PlvLeftUser::Row& row, int32_t slot);
bool TryPutRowAt(const PlvLeftUser::Row& row, int32_t slot);
void InsertLine(int32_t slot, bool after);
void AddPath(const std::wstring& path, bool isFolder);
bool PlaceRow(const PlvLeftUser::Row& row);
bool SaveRows(const std::vector<PlvLeftUser::Row>& rows);
// True when the snapshot was written back; false without one or when the registry refused
// (that refusal is reported with the usual box and the snapshot kept).
bool UndoLastMove();
// Alt+Up / Alt+Down on the keyboard row of the list; true when the key was used.
bool MoveSelectedByKey(bool up);
bool RemoveMovedSource(const MovedSource& source);

std::wstring RowPathAt(const ListView& view, int position);
void RemoveWindowsFolder(const std::wstring& id);
void DrawIconAt(HDC dc, int iconIndex, int x, int y, int size);
// A folder row shows its contents in the programs list; a file row starts with the row's name
// and path only.
void OpenRow(const PlvLeftUser::Row& row, bool keepOpen);
// The same for the file or folder row shown at a position of the list; false for any other row.
bool OpenRowAt(int position, bool keepOpen);

// ---- Menus ----------------------------------------------------------------------------------

// Menu ids of the left panel's menus (the run-as, app and properties ids are the item menu's).
enum MenuId : UINT {
    IdRemove = 2,
    IdRename = 3,
    IdRemoveSpace = 6,
    IdAddFile = 7,
    IdAddFolder = 8,
    IdNewLine = 9,
    IdUndo = 10,
    IdLock = 11,
    IdAddToCollection = 12,
    IdProperties = 25,
    IdSchedule = 26,
    IdIconView = 32,
    IdLineAbove = 43,
    IdLineBelow = 44,
    IdEditCollection = 47,
    IdDeleteCollection = 48,
    IdMoveToOtherPanel = 49,
    IdNewCollection = 50,
    IdBottomIconView = 51,
};

// What the item entries of one file or folder row offer, taken before its menu shows.
struct RowActs {
    bool valid = false; // a file or folder row
    std::wstring name;
    std::wstring path;
    bool isFolder = false;
    bool ownName = false; // the name is not the one the path gives
    std::vector<CollectionSource> collectionContent;
    ProgramsViewImpl::ItemActs itemActs;
    ProgramsViewImpl::AppActs appActs;
    std::wstring schedulePath; // files only
};
// Fills the record for a file or folder row; any other row leaves it invalid.
RowActs MakeRowActs(const PlvLeftUser::Row& row);

// The entries a file or folder row shares with a bottom panel entry, in the wording of the panel.
void AppendItemEntries(std::vector<PlvMenu::Entry>& menu, const RowActs& acts, bool withLines, bool forBottom);
// "Und&o Last Move" (greyed without anything to undo) and "Lock Arran&gement".
void AppendArrangeEntries(std::vector<PlvMenu::Entry>& menu);
// 10 and 11; false for any other id.
bool RunArrangeCommand(UINT id);
// The row's own commands that need no slot; false for an id that is none of them.
bool RunItemCommand(UINT id, const RowActs& acts);

// The entries of a row's menu: a space's, a file or folder row's (acts valid), a collection's or a
// line's; stored rows also offer their removal. The shell's own entries come below them.
std::vector<PlvMenu::Entry> RowMenuEntries(const ListItem& item, bool stored, const RowActs& acts);
// The menu of the row at a position of the list, an empty slot included.
void RowMenu(int position, POINT screen);
// The list's free area: "Icon Vie&w" alone.
void IconViewMenu(POINT screen);
// The programs list's free area: the arrange entries alone.
void ArrangeMenu(HWND owner, POINT screen);
void ToggleIconView();

// The entries of a bottom panel file or folder entry's menu; the shell's come below them.
std::vector<PlvMenu::Entry> BottomEntryMenuEntries(const RowActs& acts, bool withLines);
// The item menu of a bottom panel file or folder entry, for a copy of its row: it runs the
// row's own actions itself and hands back what the bottom panel is to do with the entry.
struct EntryMenuChoice {
    enum Kind { None, Remove, Rename, SeparatorBefore, SeparatorAfter, MoveToLeftPanel, IconView };
    int32_t kind = None;
    std::wstring newName; // Rename
};
using BottomEntryOutcome = EntryMenuChoice;
EntryMenuChoice ShowBottomEntryMenu(const PlvLeftUser::Row& row, POINT screen, bool withLines);
EntryMenuChoice BottomEntryMenu(const PlvLeftUser::Row& row, POINT screen, bool withLines);

// The main window's add commands: 3 a file, 4 a folder, 2 a separator line, 5 a new collection,
// each into the last free shown slot.
void AddFromMainMenu(int command);
// 2 a line, 3 a file, 4 a folder (both through the picker) into the slot; below 0: the last free
// shown slot.
void AddRowAt(int kind, int32_t slot);
void NewCollectionAt(int32_t slot);
// 47 edit, 48 delete (collection rows), 49 move to the bottom panel, for a stored row with a target.
void CollectionRowCommand(UINT id, int32_t slot);
void RenameRowDialog(int32_t slot);
void RowProperties(int32_t slot);
// The new name the properties dialog gave a bottom panel entry; empty for none.
std::wstring EntryProperties(const PlvLeftUser::Row& row);

// The dialogs the commands open; a test puts its own in place (null members: the real ones).
struct MenuDialogs {
    // True with the name typed when confirmed.
    std::function<bool(const wchar_t* title, const std::wstring& current, const std::wstring& original,
                       std::wstring& newName)>
        rename;
    std::function<bool(bool folder, std::wstring& path)> pickPath;
    // The collection editor for an id (empty: a new one); true with the saved id when saved.
    std::function<bool(const std::wstring& id, std::wstring& savedId)> editCollection;
    // The properties dialog: 1 OK, 2 Windows' properties, 0 cancelled.
    std::function<int(PlvCustom::EntryProperties& entry)> properties;
};
void SetMenuDialogs(MenuDialogs dialogs);

// The edit sequence for rows made outside the edits above, the undo dropped; false (after the
// failure box) when refused.
bool CommitRows(const std::vector<PlvLeftUser::Row>& rows, int32_t scrollSlot);
// The same for rows a drag moved: the undo of this move is kept and the other two are dropped.
bool CommitMovedRows(const std::vector<PlvLeftUser::Row>& rows, const std::vector<PlvLeftUser::Row>& before,
                     int32_t scrollSlot);
// The failure box of the panel (or the test's seam).
void ReportFailure(const wchar_t* text);

// The number of positions that show a stored row (the rest are empty slots).
int32_t RowItemCount();

// ---- The row drag (PlvList::Drag) ----
bool RowIsDraggable(const ListView& view, int row);
bool CanStartDrag(const ListView& view, int row);
bool DragBlockedBySearch(const ListView& view, int row);
// A refused press that moved: forgets it and tells why with the information box.
void RefuseDragWhileSearching(ListView& view);
// Starts the drag of the pressed view and row stored in the record.
void BeginDrag();
void TrackDrag();
void OnDragScrollTimer();
// Ends the drag; with drop false it cancels. Without a point the cursor position is taken.
void FinishDrag(bool drop, const POINT* point, bool keepCapture);
// The hover request to the bottom panel; its hit (-1 none, or when there is no main window).
int32_t AskBottomPanel(int phase, POINT screen);
MovedSource DragMovedSource();

// ---- Drop targets at a screen point ----
// Outside the left panel or while locked (-1, none); direction, when given, is the auto-scroll.
PlvLeftUser::DropPlace LeftDropPlaceAt(POINT screen, int32_t* direction);
int32_t ProgramsInsertionAt(POINT screen);
int32_t PopupInsertionAt(POINT screen);
// The group row under the point for a right-button drag of a groupable entry; -1 none.
int32_t GroupRowAt(POINT screen);
// The collection shown by the programs list when it would take something of the content.
std::wstring CollectionTargetAt(POINT screen, const std::vector<CollectionSource>& content,
                                const std::wstring& sourcePlace);

// ---- Moves inside the programs list ----
// The list key is empty for the top programs list, the row key of the pop-up's folder otherwise.
void MoveProgramsRow(const ListView& view, const std::wstring& listKey, int32_t dragged, const std::wstring& key,
                     int32_t insertion);
// A pop-up's entry dropped on the top programs list; true when it became an extra.
bool AddExtraAt(const std::wstring& path, int32_t insertion);
void ReorderPlaceItem(const std::wstring& placeKey, int32_t from, const std::wstring& itemPath, int32_t insertion);

// ---- A bottom panel entry over the lists ----
PlvLeftUser::DropPlace EntryDropPlaceAt(POINT screen, const PlvLeftUser::Row& row);
bool MarkEntryTarget(POINT screen, const PlvLeftUser::Row& row, bool on);
bool DropEntry(POINT screen, const PlvLeftUser::Row& row);
bool MarkCollectionTarget(POINT screen, const PlvLeftUser::Row& row, bool on);
// True when the shown collection was the target; added tells whether anything was added.
bool DropEntryIntoCollection(POINT screen, const PlvLeftUser::Row& row, bool* added);

// ---- Marks ----
bool DropTargetShown();
// The free slots and the drop place on the left panel list.
void PaintDropMarks(HDC dc, const ListView& view);
// The collection frame, the group row frame and the insertion line on the programs lists.
void PaintDropTarget(HDC dc, const ListView& view);

// The bottom panel's drag asks through these: each marks itself while it would take the row.
// A drop answers 0 not handled, 1 handled without a change, 2 added or placed.
bool PanelWouldTake(POINT screen, const PlvLeftUser::Row& row);
void ClearPanelMark();
bool CollectionWouldTake(POINT screen, const PlvLeftUser::Row& row);
void ClearCollectionMark();
int DropIntoCollection(POINT screen, const PlvLeftUser::Row& row);
int DropIntoPanel(POINT screen, const PlvLeftUser::Row& row);

// A test seam for the failure boxes: when set, it takes the text instead of a box.
using ShowFailure = void (*)(const wchar_t* text);
void SetShowFailure(ShowFailure show);
// A box with the program's title and the icon, or the text to the seam.
void ShowText(const wchar_t* text, UINT icon);

} // namespace PlvLeftPanel
