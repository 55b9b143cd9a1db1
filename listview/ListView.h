#pragma once
// The record of one list window: which item's children it shows, its layout grid, its scroll
// position and its hover, open, pressed and keyboard rows. Copying copies every field.
#include "programs/items/ListItem.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace PlvList {

// Rows made only when they are read, for a list that may hold far more rows than it ever shows
// (the search results). A row read stays put until the rows change or All is called.
class RowSource {
public:
    virtual int32_t Count() = 0;
    virtual const ListItem& At(int32_t row) = 0;
    // The row when it was made already, else null: nothing is made.
    virtual const ListItem* Made(int32_t row) = 0;
    // Every row made, in one sequence: costs a row per row.
    virtual const std::vector<ListItem>& All() = 0;

protected:
    ~RowSource() = default;
};

// What a single column's row tops and cells were laid out for: the rows (their owner's stamp, their
// root and count), the row height and whether heights vary, and for tiles their sizes and the width
// they were placed at.
struct LaidRows {
    uint64_t stamp = 0;
    const ListItem* root = nullptr;
    int32_t count = 0;
    int32_t rowHeight = 0;
    bool varying = false;
    bool tiles = false;
    int32_t width = 0;
    int32_t tile = 0;
    int32_t tileHeight = 0;
    int32_t lineHeight = 0;
    bool operator==(const LaidRows&) const = default;
};

} // namespace PlvList

struct ListView {
    HWND hwnd = nullptr;
    int32_t level = 0;          // 0 for a top-level list, n for a pop-up n levels below it
    ListItem* root = nullptr;   // not owned; its children are the rows
    PlvList::RowSource* rowSource = nullptr; // not owned; when set, the rows come from it instead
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
    // Set anew by the list's owner whenever the rows it shows change (0: never, for a list whose owner
    // does not): a single column keeps the tops and cells it laid out for the same rows.
    uint64_t rowsStamp = 0;
    PlvList::LaidRows laid;
};

namespace PlvList {

// The DPI at which the lists lay out, measure and paint: the main window's.
int ListDpi();
void SetListDpi(int dpi);

// The rows of a list: its root's children, or an empty sequence without a root. A list with a row
// source makes every row for it: read such a list through RowAt.
const std::vector<ListItem>& Rows(const ListView& list);
int32_t RowCount(const ListView& list);
// One row, 0 <= row < RowCount.
const ListItem& RowAt(const ListView& list, int32_t row);

} // namespace PlvList
