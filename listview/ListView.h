#pragma once
// The record of one list window: which item's children it shows, its layout grid, its scroll
// position and its hover, open, pressed and keyboard rows. Copying copies every field.
#include "programs/ListItem.h"

#include <windows.h>

#include <cstdint>
#include <vector>

struct ListView {
    HWND hwnd = nullptr;
    int32_t level = 0;          // 0 for a top-level list, n for a pop-up n levels below it
    ListItem* root = nullptr;   // not owned; its children are the rows
    int32_t rowsPerColumn = 1;
    int32_t columnCount = 0;
    int32_t visibleColumns = 1;
    int32_t maxFirstColumn = 0;
    std::vector<int32_t> columnWidths;
    std::vector<int32_t> columnX; // columnCount + 1 left edges, gaps included
    int32_t firstColumn = 0;
    int32_t hoverRow = -1;
    int32_t openRow = -1;
    int32_t pressedRow = -1;
    bool opensLeft = false;
    bool leaveTracking = false;
    bool singleColumn = false;
    int32_t firstRow = 0;
    bool verticalColumns = false;
    bool bottomAlign = false;
    int32_t topOffset = 0;
    bool varyingHeights = false;
    std::vector<int32_t> rowTops; // rowCount + 1 tops when heights vary or cells are laid out
    int32_t keyboardRow = -1;
    std::vector<RECT> cellRects;  // one per row in icon view
};

namespace PlvList {

// The DPI at which the lists lay out, measure and paint: the main window's.
int ListDpi();
void SetListDpi(int dpi);

// The rows of a list: its root's children, or an empty sequence without a root.
const std::vector<ListItem>& Rows(const ListView& list);
int32_t RowCount(const ListView& list);

} // namespace PlvList
