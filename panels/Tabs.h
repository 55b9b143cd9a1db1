#pragma once
// The bottom panel of tabs under the programs list.
#include <windows.h>

struct MainLayout;

namespace PlvTabs {

// Index of the bottom-panel entry whose rectangle holds the client point; -1 when none.
int EntryAt(POINT point, const MainLayout& layout);
// Drops the bottom panel's undo snapshot of its last move; the panel keeps none yet.
void ForgetUndo();

} // namespace PlvTabs
