#pragma once
// The left panel's geometry: Your Items at the top, the Windows Folders band at the bottom, and
// the search results list with its header over the whole panel while a search is shown.
#include "panels/LeftUser.h"
#include "programs/items/ListItem.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace PlvList {

// 4 px scaled (96 for a DPI of 0 or less).
int MarginAtDpi(int dpi);
// The split line of the Windows Folders band: bottom - min(band height + 2 margins, panel height).
int SplitFoldersBand(const RECT& rect, int dpi, int bandHeight, RECT& upper, RECT& band);
// The height the Windows Folders rows need: as tiles while the recent rows at its top are in
// icon view, else rows.
int WindowsFoldersHeight();
// The height the Windows Folders band wants for folderRows Windows folders with the recent rows the
// user asked for at its top (when the recent list is shown in the left panel): not what the rows
// now fill, which follows the window's size, so that a size can be sought from it.
int FoldersBandFor(int folderRows, int dpi);
// FoldersBandFor the Windows folders the list holds now (its rows without the recent ones at its top).
int FoldersBandNow(int dpi);
// Whether the left lists in that rectangle show each of their rows without scrolling: the Windows
// Folders band of foldersHeight whole, and every one of the user's own rows above the left widgets.
bool LeftRowsWhole(const RECT& rect, int dpi, int foldersHeight);
// One tile kind per Windows Folders row: the recent rows at the top are tiles under their line,
// every later row (the Windows folders) a full-width row.
std::vector<int32_t> FoldersTileKinds(const std::vector<ListItem>& rows, int recentRows);
std::vector<int32_t> FoldersTileKinds();
// The height the user's own rows take in the rectangle (without the empty slots the fitting adds), with
// the list's margins; 0 without rows.
int UserRowsRoom(const RECT& rect, int dpi);
// The fitting of the user's stored rows in the panel's view at the DPI, made once for each set of rows,
// view and size of rows and kept: what it answers for a height asks nothing of the rows.
const PlvLeftUser::FitPlan& UserRowsPlan(int dpi);
// How many times UserRowsPlan has made a plan: a new count is a new plan.
uint32_t UserRowsPlansMade();
// Takes the left widgets pane's band off the bottom of the rectangle; an empty band without one.
void SplitWidgetsArea(const RECT& rect, int dpi, RECT& upper, RECT& band);
// The width the left panel's own rows need: two tiles in icon view, else the widest file or
// folder row's column; 0 without such rows.
int LeftPanelWidth(int dpi);

// Where the three lists and the results header go in a left rectangle.
struct LeftPanelPlaces {
    RECT head{};    // the results header's band (empty without a header)
    RECT results{}; // the search results list, below the header
    RECT folders{}; // Windows Folders
    RECT items{};   // Your Items
    RECT widgets{}; // the left widgets pane, between Your Items and Windows Folders (empty without one)
};
LeftPanelPlaces LeftPanelPlacesFor(const RECT& rect, int dpi, int foldersHeight, int headRowHeight);

// Shows the left widgets pane in its band, or hides it (while the search results cover the panel).
void PlaceLeftWidgets(bool show);
// Places the left panel's lists and the results header (the main window's layout).
void LayoutLeftPanel(const RECT& rect);

// Fills the Windows Folders list and starts reading its folders ahead on a thread.
void RebuildWindowsFolders();
// After the choice of folders changed: fills the list again and tells the main window.
void RefreshWindowsFolders();
// After the user's rows were edited elsewhere: Your Items again, and the main window told.
void RebuildUserRows();
// Waits (at most 10 s) for the preload thread and empties the Windows Folders list's root.
void StopWindowsFolders();

} // namespace PlvList
