/*
 * Fetches icons by shell image-list index, brings them to a wanted pixel size and draws them from
 * kept copies. IconSources lines up the image lists from large to small, and IconAtSize takes an
 * icon from them, passing over small pictures in a corner if asked, and scales it. CachedIcon
 * keeps that icon by size and index. DrawKeptIcon turns it, or a picture of a given list, into
 * premultiplied pixels once and blends from those later. The caches are shared statics without a
 * lock, so calls must not overlap between threads.
 */
#include "listview/Icons.h"

#include "base/Handles.h"
#include "programs/ProgramsView.h"

#include <commoncontrols.h>
#include <shellapi.h>

#include <algorithm>
#include <map>
#include <utility>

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

// The flags are apart from the handles so that a list that could not be had is not asked for
// again. The jumbo list has its own flag because it waits for the first size over 48.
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

// The kept copies of one size from one source: pages of SlotsPerPage icons stacked top to bottom
// in a 32-bit DIB section, each page selected in its own memory DC for good.
constexpr int SlotsPerPage = 64;

struct KeptPage {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // Points into the bitmap's own memory, so it is valid as long as the bitmap is.
    uint32_t* bits = nullptr;
};

struct KeptSize {
    std::vector<KeptPage> pages;
    // Slot numbers run on across the pages: slot 70 is place 6 on page 1.
    std::map<int, int> slots; // index -> slot
    int used = 0;
};

// A picture of size x size drawn twice, onto black and onto white, gives its premultiplied
// colours (on black) and its alpha (from the difference), whichever way it is drawn.
template <typename DrawAt> bool MakeKeptCopy(KeptPage& page, int slot, int size, DrawAt draw)
{
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    // One bitmap of double height holds both drawings, the black ground above and the white one
    // below.
    HBITMAP both = dc ? PlvApp::NewDib(size, 2 * size, &bits) : nullptr;
    bool drawn = false;
    if (both) {
        HGDIOBJ old = SelectObject(dc, both);
        auto* pixels = static_cast<uint32_t*>(bits);
        const size_t count = static_cast<size_t>(size) * static_cast<size_t>(size);
        std::fill(pixels, pixels + count, 0xFF000000u);
        std::fill(pixels + count, pixels + 2 * count, 0xFFFFFFFFu);
        drawn = draw(dc, 0, 0) && draw(dc, 0, size);
        // GDI may batch its drawing, so it has to be finished before the pixels are read directly.
        GdiFlush();
        if (drawn) {
            uint32_t* out = page.bits + static_cast<size_t>(slot) * count;
            for (size_t i = 0; i < count; i++) {
                const uint32_t black = pixels[i], white = pixels[count + i];
                // The channel that changed least keeps rounding out of the alpha.
                int alpha = 255;
                // Alpha is 255 less the widest gap between the two drawings. Half-clear red gives
                // 128, 0, 0 on black and 255, 127, 127 on white: the gaps are 127, alpha is 128
                // and the pixel becomes 0x80800000. An untouched pixel has gaps of 255 and alpha
                // 0.
                for (int shift = 0; shift < 24; shift += 8) {
                    const int onBlack = static_cast<int>((black >> shift) & 0xFF);
                    const int onWhite = static_cast<int>((white >> shift) & 0xFF);
                    alpha = std::min(alpha, 255 - std::max(0, onWhite - onBlack));
                }
                uint32_t colour = 0;
                // A premultiplied channel may not exceed its alpha, or blending could overflow, so
                // rounding differences are cut off here.
                for (int shift = 0; shift < 24; shift += 8)
                    colour |= std::min<uint32_t>((black >> shift) & 0xFF, static_cast<uint32_t>(alpha)) << shift;
                out[i] = colour | static_cast<uint32_t>(alpha) << 24;
            }
        }
        // A bitmap cannot be deleted while it is selected, so the old one goes back first.
        SelectObject(dc, old);
        DeleteObject(both);
    }
    if (dc)
        DeleteDC(dc);
    return drawn;
}

// A page is added complete or not at all. It takes its whole memory at once: 32 x 2048 pixels, or
// 256 KB, at size 32, and 16 MB at size 256.
bool AddPage(KeptSize& kept, int size)
{
    KeptPage page;
    void* bits = nullptr;
    page.dc = CreateCompatibleDC(nullptr);
    page.bitmap = page.dc ? PlvApp::NewDib(size, size * SlotsPerPage, &bits) : nullptr;
    if (!page.bitmap) {
        if (page.dc)
            DeleteDC(page.dc);
        return false;
    }
    page.bits = static_cast<uint32_t*>(bits);
    SelectObject(page.dc, page.bitmap);
    kept.pages.push_back(page);
    return true;
}

} // namespace

// Right and bottom lie one past the last ink, so a single inked pixel at 2, 3 gives 2, 3, 3, 4.
// Bad sizes, too short an ink vector or no ink give false and empty bounds.
bool InkBounds(const std::vector<bool>& ink, int width, int height, RECT& bounds)
{
    bounds = {};
    if (width <= 0 || height <= 0 || ink.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return false;
    bool any = false;
    // Starts inside out, so the first inked pixel sets all four sides.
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
    // Ink that starts in the first sixteenth and ends within three quarters, both ways, is a small
    // picture in a corner. In a 256 frame, 0 to 48 counts as one, as 192 is at most 768; 0 to 200
    // does not, nor does 48 pixels centred from 104. Multiplying avoids the rounding of a
    // division.
    const bool smallInCorner = 16LL * bounds.left < width && 16LL * bounds.top < height &&
                               4LL * bounds.right <= 3LL * width && 4LL * bounds.bottom <= 3LL * height;
    return !smallInCorner;
}

// Returns whether the ink fills its frame. Whatever cannot be measured, and an icon without ink,
// counts as filling with empty bounds, so IconAtSize does not pass over it.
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
        // A negative height asks for rows from the top down, the order InkBounds reads them in.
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
            // Icons without an alpha channel have 0 in every top byte, which would look wholly
            // clear; their mask then tells the ink.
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
                    // In an icon's mask, black is where the picture covers and white is where the
                    // ground shows through.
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
    // GetIconInfo makes both bitmaps for the caller, who has to delete them.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return fills;
}

// The result is not whether bounds were found: it is true for a null icon too, with bounds empty.
bool IconInkBounds(HICON icon, RECT& bounds)
{
    return MeasureIconInk(icon, bounds);
}

// The order is the order of preference in IconAtSize. Size 64 starts with the jumbo list, size 48
// with the extra large one; a list that could not be had is left out.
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

// Takes over the icon whatever happens. A copier passed in must do as CopyDeletingOriginal does:
// dispose of the original when it succeeds and leave it alone when it returns null.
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

// The caller owns the icon in the result, which is null when no source gave one or scaling failed.
// If each source has a corner picture and those are to be skipped, the last one obtained is used
// after all.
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
        // At most one icon is held at a time; source, sourceSize and ink are overwritten along
        // with it, so they describe the icon that is scaled.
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
    // Checked here as well, so that a bad index or size does not fetch the shell's lists.
    if (index < 0 || size <= 0)
        return IconPick{};
    return IconAtSize(IconSources(size), index, size, skipCornerIcons);
}

IconPick ProbeIconAtSize(int index, int size, bool newChoice)
{
    return IconAtSize(index, size, newChoice);
}

// The icon stays the cache's, and callers must not destroy it. A failure leaves null in its place,
// so the next call tries again.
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

bool DrawKeptIcon(HDC dc, int index, int size, int x, int y, HIMAGELIST list)
{
    constexpr int MaxIndex = 1 << 20;
    if (list) {
        int width = 0, height = 0;
        // Slots are square, so pictures of another shape are drawn straight from their list.
        if (!ImageList_GetIconSize(list, &width, &height) || width != height)
            return ImageList_Draw(list, index, dc, x, y, ILD_TRANSPARENT) != FALSE;
        size = width;
    }
    if (index < 0 || index > MaxIndex || size <= 0 || size > 256)
        return false;
    // Never destroyed: the copies live as long as the icons they stand for.
    static auto* sizes = new std::map<std::pair<HIMAGELIST, int>, KeptSize>;
    // The list is part of the key because one index means different pictures in different lists;
    // null stands for the icons of CachedIcon.
    KeptSize& kept = (*sizes)[{list, size}];
    auto draw = [&](HDC into, int left, int top) {
        if (list)
            return ImageList_Draw(list, index, into, left, top, ILD_TRANSPARENT) != FALSE;
        HICON icon = CachedIcon(index, size);
        return icon && DrawIconEx(into, left, top, icon, size, size, 0, nullptr, DI_NORMAL) != FALSE;
    };
    auto found = kept.slots.find(index);
    if (found == kept.slots.end()) {
        // The next free slot decides the page: with 64 used it is page 1, which does not exist yet
        // and is added.
        const int page = kept.used / SlotsPerPage;
        // No page to keep it in: drawn as it comes, every time.
        if (page >= static_cast<int>(kept.pages.size()) && !AddPage(kept, size))
            return draw(dc, x, y);
        // An icon not to be had yet is asked for again at the next draw, as CachedIcon does.
        if (!MakeKeptCopy(kept.pages[static_cast<size_t>(page)], kept.used % SlotsPerPage, size, draw))
            return false;
        // The slot is counted as used once its copy is made, so a failed attempt leaves it free
        // for the next one.
        found = kept.slots.emplace(index, kept.used++).first;
    }
    const KeptPage& page = kept.pages[static_cast<size_t>(found->second / SlotsPerPage)];
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Slot 70 at size 32 is read from page 1 at y 192. AC_SRC_ALPHA expects premultiplied colours,
    // which is how MakeKeptCopy stores them.
    return GdiAlphaBlend(dc, x, y, size, size, page.dc, 0, (found->second % SlotsPerPage) * size, size, size,
                         blend) != FALSE;
}

} // namespace PlvList
