// The colour the taskbar shows, and single pixels read off the screen.
#include "appearance/Backgrounds.h"

namespace PlvBackgrounds {

COLORREF ScreenPixel(POINT point)
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return 0;
    COLORREF colour = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    return colour == CLR_INVALID ? 0 : colour;
}

} // namespace PlvBackgrounds
