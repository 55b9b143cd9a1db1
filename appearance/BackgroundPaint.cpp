// Drawing a background into a window's context.
#include "appearance/Backgrounds.h"

namespace PlvBackgrounds {

void Paint(HDC dc, const RECT& rect, POINT offset, int which)
{
    (void)offset;
    (void)which;
    if (!dc || rect.left >= rect.right || rect.top >= rect.bottom)
        return;
    // No source is drawable yet: every background is the plain theme colour.
    HBRUSH brush = CreateSolidBrush(PlainColour());
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

} // namespace PlvBackgrounds
