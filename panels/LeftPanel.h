#pragma once
// The left panel list ("Your Items"): the user's rows as list items fitted to the window's
// height, and every edit of the rows that the user makes through the list. Each edit writes the
// rows at once, rebuilds the list and tells the main window. UI thread only.
#include "panels/Collections.h"
#include "panels/LeftUser.h"
#include "programs/ListItem.h"

#include <windows.h>

#include <string>
#include <vector>

struct ListView;

namespace PlvLeftPanel {

// Where a dragged row or item was taken from, so that it can be removed there once placed.
struct MovedSource {
    int32_t rowIndex = -1;
    std::wstring rowPath;
    std::wstring collectionId;
    std::wstring itemPath;
    std::wstring itemName;
};

// The list item that shows a row.
ListItem ItemForRow(const PlvLeftUser::Row& row);
// The icon of a file or folder row; -1 for any other row.
int32_t RowIconIndex(const PlvLeftUser::Row& row);

// The items of the stored rows, in row order (the search walks them too).
const std::vector<ListItem>& RowItems();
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
void OpenRow(const PlvLeftUser::Row& row, bool keepOpen);

// The item menu of a bottom panel file or folder entry: it runs the row's own actions itself and
// hands back what the bottom panel is to do with the entry.
struct BottomEntryOutcome {
    enum Kind { None, Remove, Rename, SeparatorBefore, SeparatorAfter, MoveToLeftPanel, IconView };
    Kind kind = None;
    std::wstring newName; // Rename
};
BottomEntryOutcome ShowBottomEntryMenu(HWND owner, const PlvLeftUser::Row& row, POINT screen);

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
