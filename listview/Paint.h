#pragma once
// Painting of a list window: background, rows, icons, highlights, marks, shortened names and the
// empty text, over the palette; the sideways roll of a long name on the hovered or keyboard row;
// and the root the programs list shows.
#include "appearance/Palette.h"
#include "listview/ListView.h"
#include "listview/Shorten.h"
#include "programs/items/ListItem.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>

namespace PlvList {

// Timer of a list window that rolls a long name.
inline constexpr UINT_PTR TimerNameScroll = 7;

// Paints the whole client area of the list's window into dc.
void Paint(ListView& list, HDC dc);

// What one paint reads of the settings and the theme, taken anew for each paint.
struct PaintStyle {
    Palette palette = {};
    uint64_t newCutoff = 0;    // 0 while the new-program highlight is off
    int dpi = 96;
    int iconSize = 16;         // the row icon size
    HIMAGELIST smallList = nullptr; // set only when rows draw from the system small list
    bool shortenNames = false;
};
PaintStyle CurrentPaintStyle();

// How a row's background looks.
struct RowLook {
    bool fill = false;
    COLORREF fillColour = 0;
    bool accentBar = false; // 3 px at the left edge
    bool frame = false;     // 1 px all round in Accent
};
RowLook ChooseRowLook(const Palette& palette, bool hot, bool current, bool ticked, bool distinct, bool isNew);

// Where the marks, the icon and the name of a row go.
struct RowMarks {
    int clockX = -1; // -1 without a scheduled task
    int badgeX = -1; // -1 for a row that is not a group
    int iconX = 0;
    int iconY = 0;
    RECT text = {};
    int arrowRoom = 0;
};
RowMarks LayOutRow(const RECT& row, bool hasTask, bool isGroup, bool cascades, int iconSize, int dpi);
// The three corners of the cascade arrow.
void ArrowPoints(const RECT& row, int dpi, POINT points[3]);

void FillColour(HDC dc, const RECT& rect, COLORREF colour);
RECT NameRect(const RECT& row, const ListItem& entry);
RECT NameRect(const RECT& row, const ListItem& entry, int iconSize, int dpi);
void DrawName(HDC dc, const ListItem& entry, const RECT& rect, int scrollOffset);
void DrawName(HDC dc, const ListItem& entry, const RECT& rect, int scrollOffset, bool shortenNames);
void DrawRow(HDC dc, const PaintStyle& style, const RECT& row, const ListItem& entry, bool hot, bool current,
             bool distinct, bool hasDefault, int iconIndex, bool ticked, int scrollOffset);

// The long-name roll: one for the whole process, UI thread only.
struct NameScrollState {
    HWND window = nullptr;
    ListView* list = nullptr;
    int32_t row = -1;
    int32_t offset = 0;
    int32_t phase = 0; // 0 waiting, 1 stepping, 2 resting at the end, 3 resting at the start
};
const NameScrollState& NameScroll();
// One timer step: the next state and the interval in ms to wait, 0 to stop. shorten gives the
// name's short form at an offset.
struct NameScrollStep {
    bool stop = false;
    int32_t offset = 0;
    int32_t phase = 0;
    UINT interval = 0;
};
NameScrollStep NextNameScrollStep(int32_t offset, int32_t phase, bool hasNote,
                                  const std::function<ShortName(int32_t)>& shorten);

void StartNameScroll(ListView& list, int row);
void StopNameScroll();
void StopNameScrollIn(const ListView& list);
void OnNameScrollTimer(ListView& list);

// The entry whose children the programs list shows: an open folder view's root, the programs for
// an empty place key, the collection with that id, else an empty folder kept for the process.
ListItem* ShownRoot(ProgramsTree& tree, const std::wstring& placeKey, ListItem* folderViewRoot);

} // namespace PlvList
