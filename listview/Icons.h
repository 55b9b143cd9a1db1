#pragma once
// Shell icons at any pixel size: which system image list gives the best picture for a size, where
// the visible pixels of an icon lie, and the icons of each size kept for the whole run.
#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PlvList {

struct IconPick {
    HICON icon = nullptr;       // owned by the caller; none when no list gave one
    std::string source = "none"; // "jumbo", "extralarge", "large", "small" or "none"
    int32_t sourceSize = 0;      // icon height of the list used
    RECT ink = {};               // visible pixels of the list's icon, empty when unknown
    bool fills = true;           // the picture does not sit small in the top-left corner
};

// Bounds of the ink in a width x height grid of pixels, row by row (right and bottom exclusive);
// false and an empty rectangle without ink.
bool InkBounds(const std::vector<bool>& ink, int width, int height, RECT& bounds);
// False only for a picture small in the top-left corner of its canvas.
bool InkFills(const RECT& bounds, int width, int height);

// The visible pixels of the icon (alpha, else the mask); returns whether they fill the canvas,
// true when they cannot be measured.
bool MeasureIconInk(HICON icon, RECT& bounds);
bool IconInkBounds(HICON icon, RECT& bounds);

// One candidate list for IconAtSize.
struct IconSource {
    const char* name = "none";
    HIMAGELIST list = nullptr;
};
// The system lists in the order they are tried for a size: jumbo (only above 48), extra large,
// large, small; those that exist.
std::vector<IconSource> IconSources(int size);

// Scales the taken icon to size x size; the taken icon is gone afterwards whether or not the copy
// succeeded. copy stands for CopyImage with LR_COPYDELETEORG.
using IconCopier = HICON (*)(HICON icon, int size);
HICON ScaleTakenIcon(HICON icon, int size, IconCopier copy = nullptr);

IconPick IconAtSize(int index, int size, bool skipCornerIcons);
IconPick IconAtSize(const std::vector<IconSource>& sources, int index, int size, bool skipCornerIcons,
                    IconCopier copy = nullptr);
IconPick ProbeIconAtSize(int index, int size, bool newChoice);

// The icon of that size for the index, made on first use and kept for the run; none for a
// negative index. The caller never destroys it.
HICON CachedIcon(int index, int size);

// Draws the icon of the index at size x size, as DrawIconEx draws CachedIcon (or, given a list,
// as ImageList_Draw draws the list's icon at the list's own size), from a premultiplied copy made
// at the first draw and kept for the run like the icon itself: under Wine a blend of a kept copy
// costs a small part of drawing the icon anew. False when there is no icon to draw.
bool DrawKeptIcon(HDC dc, int index, int size, int x, int y, HIMAGELIST list = nullptr);

} // namespace PlvList
