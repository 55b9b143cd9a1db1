#pragma once
// The bottom panel inside the main window: the window's copy of the panel, the slot texts its
// layout places, the hover with the scrolling of a shortened name, and the painting. UI thread only.
#include "panels/Tabs.h"

#include <windows.h>

#include <string>
#include <vector>

class MainWindow;

namespace PlvTabs {

// Rebuilds the window's copy from the store; the hover and the name scrolling start again.
void Reload(MainWindow& window);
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
