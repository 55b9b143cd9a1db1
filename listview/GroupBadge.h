#pragma once
// The badge of a group row: three small cards stacked down to the right.
#include <windows.h>

namespace PlvArrange {

struct GroupBadgeShape {
    RECT cards[3] = {}; // back to front
    int penWidth = 1;
};

// The badge with its left edge at x and its centre at centreY; a DPI of 0 or less counts as 96.
GroupBadgeShape GroupBadgeAt(int x, int centreY, int dpi);
// The room a list row leaves for the badge: 18 px scaled.
int GroupBadgeWidth(int dpi);
// Outlined in the palette's Mark; the back cards filled with HotFill, the front one with Mark.
void DrawGroupBadge(HDC dc, int x, int centreY, int dpi);

} // namespace PlvArrange
