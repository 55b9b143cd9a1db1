#pragma once
// The list windows ("PLV_ProgList"): the five lists that live as long as the main window, their
// module state, creation and teardown with the threads that feed them, the window procedure,
// and the window side of scrolling. Everything here runs on the UI thread.
#include "listview/ListView.h"
#include "programs/Defaults.h"
#include "programs/items/ListItem.h"
#include "programs/ProgramsView.h"

#include <windows.h>

#include <string>
#include <vector>

namespace PlvList {

inline constexpr const wchar_t* ClassName = L"PLV_ProgList";

// Private messages of a list window. Payload messages carry a heap object registered with the
// payload record (base/Payloads.h).
inline constexpr UINT MsgProgramsScanned = WM_APP + 0x0A;
inline constexpr UINT MsgFolderContents = WM_APP + 0x0B;
inline constexpr UINT MsgDropDone = WM_APP + 0x0C;
inline constexpr UINT MsgExtrasDropped = WM_APP + 0x0D;
inline constexpr UINT MsgTaskSnapshot = WM_APP + 0x0E;
inline constexpr UINT MsgRecentList = WM_APP + 0x0F;
inline constexpr UINT MsgSearchResults = WM_APP + 0x10;
inline constexpr UINT MsgDefaultAction = WM_APP + 0x11;
inline constexpr UINT MsgProgramIcons = WM_APP + 0x12;
inline constexpr UINT MsgRowIcons = WM_APP + 0x13;
// A worker folded the search's index (a command: PlvPayloads::PostCommand).
inline constexpr UINT MsgProgramIndex = WM_APP + 0x2F;
// Of the main window.
inline constexpr UINT MsgLeftPanelChanged = WM_APP + 0x16;
inline constexpr UINT MsgListClicked = WM_APP + 0x17;
inline constexpr UINT MsgListsChanged = WM_APP + 0x18;
// The main window's Undo Last Move, which knows every store that keeps an undo.
inline constexpr UINT MsgUndoLastMove = WM_APP + 0x1B;
// wParam: the recent programs' right column width before one of their settings changed.
inline constexpr UINT MsgRecentPlaceChanged = WM_APP + 0x1C;

// Timers of a list window.
inline constexpr UINT_PTR TimerHover = 1;
inline constexpr UINT_PTR TimerDragScroll = 2;
inline constexpr UINT_PTR TimerGroupTip = 3;

// The five fixed lists.
extern ListView MainView;
extern ListView ResultsView;
extern ListView FoldersView;
extern ListView RecentView;
extern ListView ItemsView;

// The programs tree in use and one that arrived while a list's menu was open (both owned here).
extern ProgramsTree* CurrentTree;
extern ProgramsTree* PendingTree;
// The collection the programs list shows instead of the programs; empty for the programs.
extern std::wstring PlaceKey;
// The list that holds the keyboard row, and the left list that last held it.
extern ListView* KeyboardList;
extern ListView* LastLeftList;
// Set while a pop-up menu of a list is shown.
extern bool MenuOpen;
// The main window the lists live in.
HWND MainWindowHandle();
// The list tooltip (null without one).
HWND ListTooltip();
// The start-by-default pairs the lists show.
const PlvDefaults::DefaultsList& StartDefaults();

// Creates the class, the five lists, the tooltip and the feeding threads; true exactly when the
// programs watcher was started.
bool CreateLists(HWND mainWindow, HINSTANCE instance, int dpi);
// Stops the threads in order with bounded waits, frees every queued payload and resets the
// module state.
void DestroyLists();
// The programs watcher thread is running; the id of the one started last (0 for none).
bool WatcherRunning();
DWORD WatcherThreadId();

// The window procedure of every list window.
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The record kept in a list window; null for any other window.
ListView* ViewOf(HWND window);

bool IsSpecialRow(const ListItem& item);
bool IsValidRow(const ListView& list, int row);

void SetFocusRow(ListView* list, int row);
void ActivateRow(ListView& list, int row, bool keepOpen);
void InvalidateAll();
void Invalidate(const ListView& list);

// The start-by-default lists of the rows; the path a folder row starts (empty for none).
void RefreshDefaults();
std::wstring DefaultTargetShown(const ListView& list, const ListItem& item);
// The programs list or one of its pop-ups shows a collection instead of the programs.
bool ShowsPlace(const ListView& list);

void PlaceMainList(const RECT& rect, int dpi);
void RefitMainList();
void CutMainListRegion(const std::vector<RECT>& rects);
void RelayoutMain();
void RelayoutAll();
void ResetMainScroll();

// Layout and scrolling of a list window.
void LayoutColumns(ListView& list);
void LayoutSingleColumn(ListView& list);
void UpdateVScroll(ListView& list);
void ScrollToRow(ListView& list, int row);
void ScrollIntoView(ListView& list, int row);
void WheelRows(ListView& list, int delta);
void ScrollToColumn(ListView& list, int column);
void ScrollMainToColumn(int column);
void OnHScroll(ListView& list, int code);
void OnVScroll(ListView& list, int code);
void OnWheel(int delta, bool horizontal);
void OnHorizontalWheel(int delta);
// Rows that one notch scrolls now: 0 with the wheel set to 0 lines.
int CurrentWheelStep(const ListView& list);

int MainListVerticalWidth(int dpi);
bool MeasureMainNames(int dpi, std::vector<int32_t>& widths, std::vector<bool>& folders);

// Hand-over of a new programs tree (owned from here on).
void ApplyProgramsTree(ProgramsTree* tree);
// Icons found after the tree: the rows that show one of their paths take it and are repainted.
void ApplyProgramIcons(const ProgramsView::ProgramIcons& icons);

struct SavedSelection {
    int32_t index = -1;
    std::wstring path;
    std::wstring name;
};
SavedSelection SaveSelection(const ListView& list);
void RestoreSelection(ListView& list, const SavedSelection& saved);
// The row of those with the saved path and name nearest to the saved index (first on a tie),
// else the saved index clamped to the rows; -1 without rows or without a saved index.
int FindSavedRow(const std::vector<ListItem>& rows, const SavedSelection& saved);

void OnButtonDown(ListView& list, int x, int y);
void StartWindowDrag(ListView& list);
void SwallowNextRightUp();
bool IsSwallowedRightUp(UINT message);

} // namespace PlvList
