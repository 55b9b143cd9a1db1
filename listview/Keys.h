#pragma once
// The keys of the lists. The lists never take the keyboard focus: the main window's keyboard zones
// hand the keys meant for a list to the functions here, which move the keyboard row of the
// keyboard list, open and close pop-ups from the keyboard, start the keyboard row and open its
// menu. The list panes are 1 (left panel: Your Items and Windows Folders as one column),
// 2 (programs list and its pop-ups) and 3 (recently used programs); 0 is none.
//
// Every function has a twin over `KeyLists`, which holds what the keys need of the list windows,
// so that the moves are checked from tables over plain records.
#include "listview/ListView.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace PlvList {

struct KeyLists {
    // The fixed lists (null when the list has no record).
    ListView* items = nullptr;    // Your Items
    ListView* folders = nullptr;  // Windows Folders
    ListView* programs = nullptr; // the programs list
    ListView* recent = nullptr;   // recently used programs
    std::function<bool(const ListView& list)> visible;
    // Rows one page holds: the rows that fit the window.
    std::function<int(const ListView& list)> visibleRows;
    std::function<ListView*()> keyboardList;
    std::function<ListView*()> lastLeftList;
    // The open pop-ups, deepest last, and the top-level list they cascade from.
    std::function<std::vector<ListView*>()> popups;
    std::function<ListView*()> cascadeRoot;
    std::function<void(int level)> closePopups;
    std::function<void(ListView& list, int row)> openPopup;
    // Makes the list the keyboard list with that row (null: no keyboard list).
    std::function<void(ListView* list, int row)> setFocusRow;
    std::function<void()> stopHoverTimers;
    // Scrolling a single-column list (or one column of the vertical layout) so that a row is seen.
    std::function<void(ListView& list, int row)> scrollIntoView;
    // Sideways scrolling of the programs list to a first column.
    std::function<void(int column)> scrollMainToColumn;
    // The same for a pop-up wider than its work area.
    std::function<void(ListView& popup, int column)> scrollPopupToColumn;
    // A row's client rectangle, whole also where the list's edge cuts its column, and the client
    // area's right edge.
    std::function<RECT(const ListView& list, int row)> rowRect;
    std::function<int(const ListView& list)> clientRight;
    std::function<std::wstring(const ListView& list, const ListItem& item)> defaultTarget;
    std::function<void(ListView& list, int row, bool keepOpen)> activateRow;
    // The row's menu at a screen point: the left panel's for Your Items, the item menu otherwise.
    std::function<void(ListView& list, int row, POINT screen)> rowMenu;
    std::function<POINT(const ListView& list, POINT client)> toScreen;
    // Closes every pop-up and cancels a drag in the lists (the keyboard left the lists' zones).
    std::function<void()> cancelAll;
};

// The lists of the list windows: empty (no lists, every key goes on) until the list windows
// exist and bind themselves with BindWindowKeyLists.
KeyLists& WindowKeyLists();
void BindWindowKeyLists();

bool PaneHasRows(const KeyLists& lists, int pane);
void FocusPane(KeyLists& lists, int pane);
bool NavigateKey(KeyLists& lists, UINT key);
bool ActivateFocusRow(KeyLists& lists, bool keepOpen);
bool FocusRowMenu(KeyLists& lists);
void MoveFocusRow(KeyLists& lists, ListView& list, int row);
void OpenFocusRowPopup(KeyLists& lists, ListView& list, int row);
void EnsureRowVisible(KeyLists& lists, ListView& list, int row);

// The same over the list windows.
void CancelAllLists();
bool PaneHasRows(int pane);
void FocusPane(int pane);
bool NavigateKey(UINT key);
bool ActivateFocusRow(bool keepOpen);
bool FocusRowMenu();
void MoveFocusRow(ListView& list, int row);
void OpenFocusRowPopup(ListView& list, int row);
void EnsureRowVisible(ListView& list, int row);

} // namespace PlvList
