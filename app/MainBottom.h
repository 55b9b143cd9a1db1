#pragma once
// The bottom panel inside the main window: the window's copy of the panel, the slot texts its
// layout places, the hover with the scrolling of a shortened name, and the painting. UI thread only.
#include "listview/LeftPanelList.h"
#include "panels/Collections.h"
#include "panels/Tabs.h"

#include <windows.h>

#include <string>
#include <vector>

class MainWindow;

namespace PlvTabs {

// Rebuilds the window's copy from the store; the hover and the name scrolling start again.
void Reload(MainWindow& window);
// The file entries take the icons and missing marks known now (a worker finds them after a reload);
// true when one changed.
bool RefreshLooks(MainWindow& window);
// One text per slot of the copy, in the form the layout takes.
std::vector<std::wstring> SlotTexts(const MainWindow& window);
// The entry whose id is the current id; -1 when none.
int CurrentIndex(const MainWindow& window);
// How many characters of a file or folder entry's name are cut off, and whether it is shortened.
int CharsCut(const MainWindow& window, int entry);
bool NameIsCut(const MainWindow& window, int entry);
// Whether dropping the panel's own dragged entry at the place would change the slots.
bool WouldMoveChange(const MainWindow& window, PlvLeftUser::DropPlace place);
void SetHotEntry(MainWindow& window, int entry);
void OnNameScrollTimer(MainWindow& window);
// The accent line is the strip directly above the band.
void Paint(MainWindow& window, HDC dc, const PanelRects& panel, const RECT& accentLine);
void PaintDropMarks(MainWindow& window, HDC dc, const PanelRects& panel);

} // namespace PlvTabs

// The commands and menus of the panel. Each edits the store, says in a box when the registry
// refused, then reloads the copy and repaints.
namespace PlvTabs {

void Activate(MainWindow& window, int entry);
void OpenFileEntry(MainWindow& window, int entry, bool keepOpen);
void AddFromPicker(MainWindow& window, bool folder, int slot);
// True when at least one entry was added.
bool AddRowsAt(MainWindow& window, const std::vector<PlvLeftUser::Row>& rows, int slot);
// Runs the collection editor (empty id: a new collection with the items as its content); the id
// of the saved collection, empty when cancelled.
std::wstring NewCollection(MainWindow& window, const std::wstring& id, const std::vector<CollectionSource>& items,
                           int slot);
void MoveToLeftPanel(MainWindow& window, const std::wstring& id);
void ToggleIconView(MainWindow& window);
void UndoLastMove(MainWindow& window);
void MoveFocusedByKey(MainWindow& window, bool up);

void BackgroundMenu(MainWindow& window, int slot, POINT screen);
void PlusMenu(MainWindow& window);
void EntryMenu(MainWindow& window, int entry, POINT screen);
void FileEntryMenu(MainWindow& window, int entry, POINT screen);
void SeparatorMenu(MainWindow& window, int slot, POINT screen);
// What the file or folder entry's menu asked of the panel.
void CarryOutEntryOutcome(MainWindow& window, const std::wstring& id, const PlvLeftPanel::BottomEntryOutcome& outcome);
void AppendAddMenu(HMENU menu);
void AppendArrangeMenu(HMENU menu);
// The menus of the bottom panel's background, its plus button and a collection's entry, as the
// panel shows them (the caller destroys them).
HMENU BackgroundMenuItems();
HMENU PlusMenuItems();
HMENU CollectionMenuItems();
bool RunArrangeCommand(MainWindow& window, int command);

// A warning box titled with the product's name (through the box seam).
void ShowWarning(MainWindow& window, const wchar_t* english);
// Reload, layout and repaint of the whole window.
void Refresh(MainWindow& window);

// Test seams. Boxes: the English text and the MessageBox flags, answering as MessageBoxW does.
// Menus: the chosen command of a TrackPopupMenuEx with TPM_RETURNCMD. The file and folder
// picker and the collection editor as the commands call them.
using ShowBox = int (*)(const wchar_t* text, UINT flags);
using TrackMenu = int (*)(HMENU menu, UINT flags, POINT point, HWND owner, const RECT* exclude);
using PickPathFn = bool (*)(HWND owner, bool folder, const wchar_t* title, const wchar_t* name, std::wstring& path);
using EditCollectionFn = bool (*)(HWND owner, const std::wstring& id, std::wstring& savedId,
                                  const std::vector<CollectionSource>& items);
void SetShowBox(ShowBox show);
void SetTrackMenu(TrackMenu track);
void SetPickPath(PickPathFn pick);
void SetEditCollection(EditCollectionFn edit);

} // namespace PlvTabs

// Dragging entries of the panel, and drops onto it from the left panel, the lists and the shell.
namespace PlvTabs {

void BeginPress(MainWindow& window, int entry);
void OnDragMove(MainWindow& window);
void FinishDrag(MainWindow& window, bool commit, POINT point);
// Cancels a pending press or a drag; true when there was one.
bool EndDrag(MainWindow& window);
bool PressOrDragUnderWay(const MainWindow& window);
// The accepted hit for the record (entry, -2 "+", -100 - slot); -1 when refused.
int DropPlaceAt(MainWindow& window, const BottomDrop& record, bool useCache);
// Phase 0 hover, 1 drop, 2 leave or refused.
LRESULT Drop(MainWindow& window, int phase, BottomDrop* record);
// The main window's answer to a record sent by another drag: taken only when it is the record
// this thread announced for its own SendMessageW; anything else does nothing.
LRESULT OnDropMessage(MainWindow& window, WPARAM phase, LPARAM record);
// The drop on "+": the collection editor with the dropped items.
void OnNewCollectionFromDrop(MainWindow& window);
// The shell's drag: code 0 enter or move, 1 drop, 2 leave; true when the point takes the drop.
bool OnStripDrop(MainWindow* window, int code, POINT screen, const std::vector<CollectionSource>& sources);
void OnStripDropMessage(MainWindow& window);

} // namespace PlvTabs
