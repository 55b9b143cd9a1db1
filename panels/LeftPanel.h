#pragma once
// The left panel list ("Your Items"): the user's rows as list items fitted to the window's
// height, and every edit of the rows that the user makes through the list. Each edit writes the
// rows at once, rebuilds the list and tells the main window. UI thread only.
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

// The left panel list's drop targets for a row dragged from the bottom panel, at a screen point:
// the panel's rows and the collection the programs list shows. Each marks itself while it would
// take the row. A drop answers 0 not handled, 1 handled without a change, 2 added or placed.
bool PanelWouldTake(POINT screen, const PlvLeftUser::Row& row);
void ClearPanelMark();
bool CollectionWouldTake(POINT screen, const PlvLeftUser::Row& row);
void ClearCollectionMark();
int DropIntoCollection(POINT screen, const PlvLeftUser::Row& row);
int DropIntoPanel(POINT screen, const PlvLeftUser::Row& row);

// New rows from the main window's menus. kind 2 a line, 3 a file and 4 a folder chosen in a
// picker; a slot below 0 is the last free shown slot.
void AddRowAt(int kind, int32_t slot);
// A collection made in the editor, put in the slot and shown in the programs list.
void NewCollectionAt(int32_t slot);
// The main window's File and add-button entries: 5 a new collection, 2, 3 or 4 a row; everything
// goes to the last free shown slot.
void AddFromMainMenu(int command);

// A test seam for the failure boxes: when set, it takes the text instead of a box.
using ShowFailure = void (*)(const wchar_t* text);
void SetShowFailure(ShowFailure show);

} // namespace PlvLeftPanel
