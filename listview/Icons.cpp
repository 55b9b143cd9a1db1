#include "listview/Icons.h"

#include "programs/ProgramsView.h"

#include <commoncontrols.h>
#include <shellapi.h>

#include <map>

namespace PlvList {

namespace {

HIMAGELIST ShellList(int which)
{
    IImageList* list = nullptr;
    if (FAILED(SHGetImageList(which, __uuidof(IImageList), reinterpret_cast<void**>(&list))) || !list)
        return nullptr;
    // The system lists live for the process; the interface doubles as the list's handle.
    return reinterpret_cast<HIMAGELIST>(list);
}

struct ShellLists {
    bool fetched = false;
    HIMAGELIST extraLarge = nullptr;
    HIMAGELIST large = nullptr;
    bool jumboFetched = false;
    HIMAGELIST jumbo = nullptr;
};

ShellLists& Lists()
{
    static ShellLists lists;
    return lists;
}

int ListIconHeight(HIMAGELIST list)
{
    int width = 0, height = 0;
    if (!list || !ImageList_GetIconSize(list, &width, &height))
        return 0;
    return height;
}

HICON CopyDeletingOriginal(HICON icon, int size)
{
    return static_cast<HICON>(CopyImage(icon, IMAGE_ICON, size, size, LR_COPYDELETEORG));
}

} // namespace

bool InkBounds(const std::vector<bool>& ink, int width, int height, RECT& bounds)
{
    bounds = {};
    if (width <= 0 || height <= 0 || ink.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
    bool any = false;
    RECT found = {width, height, 0, 0};
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            if (!ink[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)])
                continue;
            any = true;
            found.left = std::min<LONG>(found.left, x);
            found.top = std::min<LONG>(found.top, y);
            found.right = std::max<LONG>(found.right, x + 1);
            found.bottom = std::max<LONG>(found.bottom, y + 1);
        }
    }
    if (any)
        bounds = found;
    return any;
}

bool InkFills(const RECT& bounds, int width, int height)
{
    const bool smallInCorner = 16LL * bounds.left < width && 16LL * bounds.top < height &&
                               4LL * bounds.right <= 3LL * width && 4LL * bounds.bottom <= 3LL * height;
    return !smallInCorner;
}

bool MeasureIconInk(HICON icon, RECT& bounds)
{
    bounds = {};
    ICONINFO info = {};
    if (!icon || !GetIconInfo(icon, &info))
        return true;
    bool fills = true;
    BITMAP colour = {};
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof(colour), &colour) && colour.bmWidth > 0 &&
        colour.bmHeight > 0) {
        const int width = colour.bmWidth;
        const int height = colour.bmHeight;
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        std::vector<uint32_t> pixels(count);
        BITMAPINFO format = {};
        format.bmiHeader.biSize = sizeof(format.bmiHeader);
        format.bmiHeader.biWidth = width;
        format.bmiHeader.biHeight = -height;
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        HDC screen = GetDC(nullptr);
        const int colourRows =
            screen ? GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(height), pixels.data(), &format,
                               DIB_RGB_COLORS)
                   : 0;
        bool measured = false;
        std::vector<bool> ink(count, false);
        if (colourRows == height) {
            bool anyAlpha = false;
            for (uint32_t pixel : pixels)
                anyAlpha = anyAlpha || (pixel >> 24) != 0;
            if (anyAlpha) {
                for (size_t i = 0; i < count; i++)
                    ink[i] = (pixels[i] >> 24) != 0;
                measured = true;
            } else if (info.hbmMask) {
                std::vector<uint32_t> mask(count);
                BITMAPINFO maskFormat = format;
                if (GetDIBits(screen, info.hbmMask, 0, static_cast<UINT>(height), mask.data(), &maskFormat,
                              DIB_RGB_COLORS) == height) {
                    for (size_t i = 0; i < count; i++)
                        ink[i] = (mask[i] & 0xFFFFFF) == 0;
                    measured = true;
                }
            }
        }
        if (screen)
            ReleaseDC(nullptr, screen);
        if (measured && InkBounds(ink, width, height, bounds))
            fills = InkFills(bounds, width, height);
    }
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return fills;
}

bool IconInkBounds(HICON icon, RECT& bounds)
{
    return MeasureIconInk(icon, bounds);
}

std::vector<IconSource> IconSources(int size)
{
    ShellLists& lists = Lists();
    if (!lists.fetched) {
        lists.fetched = true;
        lists.extraLarge = ShellList(SHIL_EXTRALARGE);
        lists.large = ShellList(SHIL_LARGE);
    }
    if (size > 48 && !lists.jumboFetched) {
        lists.jumboFetched = true;
        lists.jumbo = ShellList(SHIL_JUMBO);
    }
    std::vector<IconSource> sources;
    if (size > 48 && lists.jumbo)
        sources.push_back({"jumbo", lists.jumbo});
    if (lists.extraLarge)
        sources.push_back({"extralarge", lists.extraLarge});
    if (lists.large)
        sources.push_back({"large", lists.large});
    if (HIMAGELIST small = ProgramsView::SystemSmallImageList())
        sources.push_back({"small", small});
    return sources;
}

HICON ScaleTakenIcon(HICON icon, int size, IconCopier copy)
{
    if (!icon)
        return nullptr;
    HICON scaled = (copy ? copy : CopyDeletingOriginal)(icon, size);
    // LR_COPYDELETEORG deletes the original only when the copy is made.
    if (!scaled)
        DestroyIcon(icon);
    return scaled;
}

IconPick IconAtSize(const std::vector<IconSource>& sources, int index, int size, bool skipCornerIcons,
                    IconCopier copy)
{
    IconPick pick;
    if (index < 0 || size <= 0)
        return pick;
    HICON kept = nullptr;
    for (const IconSource& source : sources) {
        if (!source.list)
            continue;
        HICON icon = ImageList_GetIcon(source.list, index, ILD_TRANSPARENT);
        if (!icon)
            continue;
        if (kept)
            DestroyIcon(kept);
        kept = icon;
        pick.source = source.name;
        pick.sourceSize = ListIconHeight(source.list);
        pick.fills = MeasureIconInk(icon, pick.ink);
        if (!skipCornerIcons || pick.fills)
            break;
    }
    pick.icon = ScaleTakenIcon(kept, size, copy);
    return pick;
}

IconPick IconAtSize(int index, int size, bool skipCornerIcons)
{
    if (index < 0 || size <= 0)
        return IconPick{};
    return IconAtSize(IconSources(size), index, size, skipCornerIcons);
}

IconPick ProbeIconAtSize(int index, int size, bool newChoice)
{
    return IconAtSize(index, size, newChoice);
}

HICON CachedIcon(int index, int size)
{
    // Shell image-list indices stay small; anything past this is not an index the shell gave.
    constexpr int MaxIndex = 1 << 20;
    if (index < 0 || index > MaxIndex || size <= 0)
        return nullptr;
    static std::map<int, std::vector<HICON>> cache;
    std::vector<HICON>& icons = cache[size];
    if (icons.size() <= static_cast<size_t>(index))
        icons.resize(static_cast<size_t>(index) + 1, nullptr);
    HICON& icon = icons[static_cast<size_t>(index)];
    if (!icon)
        icon = IconAtSize(index, size, true).icon;
    return icon;
}

} // namespace PlvList
