// The geometry of moving and resizing the captionless main window by its frame.
#include "app/MainWindow.h"

#include <algorithm>

// Numbers the part of the frame under the point: 1 to 4 for the corners, 5 to 8 for left, right,
// top and bottom, 0 inside. Corners are tested first, since an edge would claim their points too.
// No zone is narrower than 10 pixels.
int MainWindow::FrameHit(POINT point, int width, int height, int dpi)
{
    int corner = std::max(10, PlvScreen::Scale(16, dpi));
    int edge = std::max(10, PlvScreen::Scale(6, dpi));
    int x = point.x, y = point.y;
    if (y < corner && x < corner)
        return 1;
    if (y < corner && x >= width - corner)
        return 2;
    if (y >= height - corner && x < corner)
        return 3;
    if (y >= height - corner && x >= width - corner)
        return 4;
    if (x < edge)
        return 5;
    if (x >= width - edge)
        return 6;
    if (y < edge)
        return 7;
    if (y >= height - edge)
        return 8;
    return 0;
}

// Works from the rectangle and cursor at the start of the drag, not from the last step, so
// snapping and clamping do not add up.
RECT MainWindow::DragRect(int kind, const RECT& start, POINT startCursor, POINT cursor, int dpi,
                          const PlvScreen::Desktop& desktop)
{
    int tolerance = PlvScreen::Scale(20, dpi);
    int dx = cursor.x - startCursor.x, dy = cursor.y - startCursor.y;
    RECT rect = start;
    PlvScreen::TaskbarGeometry geometry;
    if (kind == 0) {
        OffsetRect(&rect, dx, dy);
        if (desktop.Geometry(desktop.FromPoint(cursor, MONITOR_DEFAULTTONEAREST), geometry))
            PlvScreen::SnapToMenuPlace(geometry, rect, tolerance);
        return rect;
    }
    // An unknown kind gives the start rectangle back and keeps the index into Edges in range.
    if (kind < 1 || kind > 8)
        return rect;

    using namespace PlvScreen;
    // Indexed by FrameHit's number, so the two orders must match: 3, the lower left corner, moves
    // left and bottom.
    static const int Edges[] = {0,
                                MoveLeft | MoveTop,
                                MoveRight | MoveTop,
                                MoveLeft | MoveBottom,
                                MoveRight | MoveBottom,
                                MoveLeft,
                                MoveRight,
                                MoveTop,
                                MoveBottom};
    int edges = Edges[kind];
    if (edges & MoveLeft)
        rect.left += dx;
    if (edges & MoveRight)
        rect.right += dx;
    if (edges & MoveTop)
        rect.top += dy;
    if (edges & MoveBottom)
        rect.bottom += dy;

    HMONITOR monitor = desktop.FromRect(rect, MONITOR_DEFAULTTONEAREST);
    if (desktop.Geometry(monitor, geometry))
        SnapEdges(geometry, rect, edges, tolerance);
    MONITORINFO info = {};
    if (!desktop.Info(monitor, info))
        return rect;
    int workW = info.rcWork.right - info.rcWork.left, workH = info.rcWork.bottom - info.rcWork.top;
    // The minimum is capped at the work area, because std::clamp needs its lower bound no larger
    // than its upper. On a work area 200 wide, a scaled minimum of 240 becomes 200.
    int minW = std::min(Scale(240, dpi), workW), minH = std::min(Scale(200, dpi), workH);
    int width = std::clamp<int>(rect.right - rect.left, minW, workW);
    int height = std::clamp<int>(rect.bottom - rect.top, minH, workH);
    // The dragged edge gives way; the opposite edge stays where it was.
    if (edges & MoveLeft)
        rect.left = rect.right - width;
    else
        rect.right = rect.left + width;
    if (edges & MoveTop)
        rect.top = rect.bottom - height;
    else
        rect.bottom = rect.top + height;
    return rect;
}
