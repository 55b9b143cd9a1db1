/*
 * Computes the size and place of a group row's badge and paints it with GDI. DrawGroupBadge takes
 * its rectangles and pen width from GroupBadgeAt, so drawing and geometry cannot drift apart.
 */
#include "listview/GroupBadge.h"

#include "appearance/Palette.h"

#include <algorithm>

namespace PlvArrange {

namespace {

int EffectiveDpi(int dpi)
{
    return dpi <= 0 ? 96 : dpi;
}

} // namespace

GroupBadgeShape GroupBadgeAt(int x, int centreY, int dpi)
{
    dpi = EffectiveDpi(dpi);
    const int c = MulDiv(14, dpi, 96);
    const int w = 2 * c / 3;
    const int h = c / 2;
    // Each card is shifted by s. At 96 DPI c is 14, w 9, h 7 and s 2, so the cards span 13 by 11
    // px, inside the 18 px of GroupBadgeWidth.
    const int s = std::max(1, (c - w) / 2);
    const int top = centreY - (h + 2 * s) / 2;
    GroupBadgeShape shape;
    shape.penWidth = std::max(1, MulDiv(1, dpi, 96));
    for (int i = 0; i < 3; i++)
        shape.cards[i] = RECT{x + i * s, top + i * s, x + i * s + w, top + i * s + h};
    return shape;
}

int GroupBadgeWidth(int dpi)
{
    return MulDiv(18, EffectiveDpi(dpi), 96);
}

void DrawGroupBadge(HDC dc, int x, int centreY, int dpi)
{
    if (!dc)
        return;
    const GroupBadgeShape shape = GroupBadgeAt(x, centreY, dpi);
    const Palette palette = PlvTheme::WindowPalette();
    HPEN pen = CreatePen(PS_SOLID, shape.penWidth, palette.Mark);
    HBRUSH back = CreateSolidBrush(palette.HotFill);
    HBRUSH front = CreateSolidBrush(palette.Mark);
    if (pen && back && front) {
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, back);
        for (int i = 0; i < 3; i++) {
            // The front card comes last, so it covers the two behind it.
            if (i == 2)
                SelectObject(dc, front);
            const RECT& card = shape.cards[i];
            RoundRect(dc, card.left, card.top, card.right, card.bottom, 3, 3);
        }
        // The old objects go back first: a pen or brush still selected into a DC must not be
        // deleted.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
    }
    if (pen)
        DeleteObject(pen);
    if (back)
        DeleteObject(back);
    if (front)
        DeleteObject(front);
}

} // namespace PlvArrange
