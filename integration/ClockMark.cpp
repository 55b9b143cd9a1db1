/*
 * Works out the clock mark's geometry in pixels for a DPI and draws it with GDI. DrawClockMark
 * takes its coordinates and pen width from ClockMarkAt, while ClockMarkWidth scales the reserved
 * room on its own.
 */
#include "integration/ClockMark.h"

#include "appearance/Palette.h"

#include <algorithm>

namespace PlvSchedule {

namespace {

int EffectiveDpi(int dpi)
{
    return dpi <= 0 ? 96 : dpi;
}

} // namespace

ClockMarkShape ClockMarkAt(int left, int centreY, int dpi)
{
    dpi = EffectiveDpi(dpi);
    const int size = MulDiv(12, dpi, 96);
    const int r = size / 2;
    ClockMarkShape shape;
    shape.penWidth = std::max(1, MulDiv(1, dpi, 96));
    // The added 1 makes up for the exclusive right and bottom edges, keeping the centre in the
    // exact middle: at 96 DPI r is 6 and the box is 13 px wide.
    shape.box = RECT{left, centreY - r, left + 2 * r + 1, centreY + r + 1};
    shape.centre = POINT{left + r, centreY};
    shape.minuteEnd = POINT{left + r, centreY - (2 * r) / 3};
    shape.hourEnd = POINT{left + r + size / 4, centreY};
    return shape;
}

int ClockMarkWidth(int dpi)
{
    return MulDiv(16, EffectiveDpi(dpi), 96);
}

void DrawClockMark(HDC dc, int left, int centreY, int dpi)
{
    if (!dc)
        return;
    const ClockMarkShape shape = ClockMarkAt(left, centreY, dpi);
    HPEN pen = CreatePen(PS_SOLID, shape.penWidth, PlvTheme::WindowPalette().Accent);
    if (!pen)
        return;
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // With no fill, the row's background shows through the face.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, shape.box.left, shape.box.top, shape.box.right, shape.box.bottom);
    MoveToEx(dc, shape.centre.x, shape.centre.y, nullptr);
    LineTo(dc, shape.minuteEnd.x, shape.minuteEnd.y);
    MoveToEx(dc, shape.centre.x, shape.centre.y, nullptr);
    LineTo(dc, shape.hourEnd.x, shape.hourEnd.y);
    // The pen must leave the DC before it is deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

} // namespace PlvSchedule
