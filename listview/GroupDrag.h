#pragma once
// The mouse inside the programs list beyond a click: a group row dragged by its badge to another
// place, and rows ticked with Shift or Ctrl so that several can be grouped at once. One drag and
// one set of ticks for the whole process; UI thread only. The list window calls in on presses,
// moves, releases and a lost capture, each in the order the window procedure gives.
#include <windows.h>

#include <vector>

struct ListView;

namespace PlvArrange {

// ---- Where a dragged row may land -----------------------------------------------------------

// A leading group row stays among the leading rows (at most right after the last one); any other
// row lands at or after the first ordinary row. A negative index is handed back unchanged.
int ClampDropIndex(const ListView& list, int draggedRow, int to);

// ---- The group-row drag ------------------------------------------------------------------------

// A left press on a group row: true when it starts a group-row drag (the press is then taken).
bool BeginRowDrag(ListView& list, int row, int x);
// A mouse move: true while a group-row drag of this list runs (the move is then taken).
bool TrackRowDrag(ListView& list, WPARAM keys);
// The left release: true when this list had a group-row drag; moves the group, or activates the
// pressed row when the cursor never left the drag box.
bool DropRow(ListView& list, bool ctrl);
// Moves a leading group row among the leading rows; false when the row is no leading group row.
bool MoveLeadingRow(const ListView& list, int row, int to);
void EndRowDrag();
// True when a drag was under way.
bool CancelRowDrag();
void OnCaptureLost(ListView& list);
// Before a list goes away: its ticks and its drag are forgotten without repaint or capture release.
void ForgetList(const ListView& list);
// The insertion line while a group row of this list is dragged.
void DrawDropLine(HDC dc, const ListView& list);
// For the painting and the tests: the index where the dragged group row would land (-1 none).
int RowDropIndex(const ListView& list);

// ---- Ticked rows -------------------------------------------------------------------------------

// A left press: true when it ticked (taken). A plain press clears every tick.
bool TickOnPress(ListView& list, int row, bool shift, bool ctrl);
// Whether such a press would tick: Shift or Ctrl held on a groupable row.
bool IsTickPress(const ListView& list, int row, bool shift, bool ctrl);
// Ticks without asking whether the row can be grouped (the folder view's own selection).
void TickRow(ListView& list, int row, bool ctrl, bool shift);
// A mouse move while Shift holds the capture: true when a tick drag of this list runs.
bool DragTicks(ListView& list, int x, int y, WPARAM keys);
void ExtendTicks(int row);
// The left release: true when it ended a tick drag of this list.
bool EndTickDrag(ListView& list);
void ClearTicks();
bool IsTicked(const ListView& list, int row);
// The ticked rows in the order ticked when the list holds the ticks, else empty.
std::vector<int> TickedRows(const ListView& list);

// A test seam for the warning boxes: when set, it takes the text and icon instead of a box.
using ShowBox = void (*)(const wchar_t* text, UINT icon);
void SetShowBox(ShowBox show);

} // namespace PlvArrange
