/*
 * Turns the DPI, the list font and the appearance settings into the pixel sizes that lists are
 * laid out and drawn with. Lengths given at 96 DPI go through Scale, while text sizes come from
 * the font's own metrics, kept per font handle after the first good read. MetricsFor gathers the
 * numbers for one DPI, and MeasureNames produces the name widths that ColumnWidths then cuts into
 * columns.
 */
#include "listview/Metrics.h"

#include "appearance/Sizes.h"
#include "appearance/Theme.h"
#include "integration/Schedule.h"
#include "programs/ProgramsView.h"

#include <commctrl.h>

#include <algorithm>
#include <map>

namespace PlvList {

namespace {

// Text metrics per font handle: the theme keeps one font per DPI and size for the whole process,
// so a handle always stands for the same font.
const TEXTMETRICW& MetricsOfFont(HFONT font)
{
    // References into a std::map stay valid while other fonts are added, and no entry is erased,
    // so callers may hold the returned one.
    static std::map<HFONT, TEXTMETRICW> cache;
    auto found = cache.find(font);
    if (found != cache.end())
        return found->second;
    TEXTMETRICW metrics = {};
    HDC dc = GetDC(nullptr);
    bool read = false;
    if (dc) {
        HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
        read = GetTextMetricsW(dc, &metrics) != FALSE;
        if (old)
            SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    if (!read) {
        // Never cache a failure: the next call may have a screen.
        static TEXTMETRICW fallback = {};
        fallback.tmHeight = 16;
        fallback.tmAveCharWidth = 7;
        return fallback;
    }
    return cache.emplace(font, metrics).first->second;
}

int EffectiveDpi(int dpi)
{
    return dpi <= 0 ? 96 : dpi;
}

} // namespace

// MulDiv rounds to the nearest pixel instead of cutting off: 6 at 120 DPI is 7.5 and becomes 8.
int Scale(int n, int dpi)
{
    return MulDiv(n, EffectiveDpi(dpi), 96);
}

int ClampedDiff(int a, int b)
{
    // The subtraction is done in 64 bits, because INT32_MAX minus -1 would overflow an int; here
    // it comes out as INT32_MAX.
    int64_t diff = static_cast<int64_t>(a) - b;
    return diff > 0 ? static_cast<int>(std::min<int64_t>(diff, INT32_MAX)) : 0;
}

HFONT ListFont(int dpi)
{
    return PlvTheme::MessageFont(EffectiveDpi(dpi));
}

int FontHeight(int dpi)
{
    return MetricsOfFont(ListFont(dpi)).tmHeight;
}

int AverageCharWidth(int dpi)
{
    return std::max<int>(1, MetricsOfFont(ListFont(dpi)).tmAveCharWidth);
}

int CharUnit(int dpi)
{
    return AverageCharWidth(dpi);
}

int ColumnGap(int dpi)
{
    return 2 * AverageCharWidth(dpi);
}

int MaxNameWidth(int dpi)
{
    // With shortening off, the cap of 1000 characters still bounds the column: 7000 px at 7 px a
    // character.
    return (PlvAppearance::ShortenNames() ? PlvAppearance::MaxNameChars() : 1000) * AverageCharWidth(dpi);
}

int EllipsisWidth(int dpi)
{
    HDC dc = GetDC(nullptr);
    if (!dc)
        return 0;
    HGDIOBJ old = SelectObject(dc, ListFont(dpi));
    SIZE size = {};
    if (!GetTextExtentPoint32W(dc, L"...", 3, &size))
        size.cx = 0;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

int RowIconSize(int dpi)
{
    int size = PlvAppearance::IconSize();
    // Size 16 stands for the system's small icons, which are drawn at the size their image list
    // has, so that height is taken unscaled.
    if (size != 16)
        return Scale(size, dpi);
    int width = 0, height = 0;
    HIMAGELIST list = ProgramsView::SystemSmallImageList();
    if (list && ImageList_GetIconSize(list, &width, &height) && height > 0)
        return height;
    return 16;
}

int RowHeightFor(int spacingPixels, int textHeight, int iconSize, int dpi)
{
    // Text height and icon size arrive in pixels of the DPI, so the spacing alone is scaled.
    // Spacing 2 at 144 DPI with text 24 and icon 16 gives 15 + 24 = 39.
    return Scale(spacingPixels + 8, dpi) + std::max(textHeight, iconSize);
}

int RowHeight(int dpi)
{
    return RowHeightFor(PlvAppearance::RowSpacingPixels(), FontHeight(dpi), RowIconSize(dpi), dpi);
}

RowMetrics MakeMetrics(int dpi, int textHeight, int charWidth, int iconSize, int hScroll, int vScroll)
{
    RowMetrics m;
    m.dpi = EffectiveDpi(dpi);
    m.textHeight = textHeight;
    m.iconSize = iconSize;
    m.rowHeight = std::max(1, RowHeightFor(PlvAppearance::RowSpacingPixels(), textHeight, iconSize, dpi));
    m.charWidth = std::max(1, charWidth);
    m.gap = 2 * m.charWidth;
    m.maxNameWidth = (PlvAppearance::ShortenNames() ? PlvAppearance::MaxNameChars() : 1000) * m.charWidth;
    m.nameCap = m.maxNameWidth + Scale(18, dpi) + Scale(16, dpi);
    m.hScrollHeight = hScroll;
    m.vScrollWidth = vScroll;
    return m;
}

RowMetrics MetricsFor(int dpi)
{
    // Settled before the casts below, where a negative DPI would turn into a huge unsigned one.
    int effective = EffectiveDpi(dpi);
    return MakeMetrics(effective, FontHeight(effective), AverageCharWidth(effective), RowIconSize(effective),
                       GetSystemMetricsForDpi(SM_CYHSCROLL, static_cast<UINT>(effective)),
                       GetSystemMetricsForDpi(SM_CXVSCROLL, static_cast<UINT>(effective)));
}

NameMeter::NameMeter(int dpi) : dc_(GetDC(nullptr)), cap_(MaxNameWidth(dpi))
{
    old_ = dc_ ? SelectObject(dc_, ListFont(dpi)) : nullptr;
}

NameMeter::~NameMeter()
{
    if (!dc_)
        return;
    if (old_)
        SelectObject(dc_, old_);
    ReleaseDC(nullptr, dc_);
}

int NameMeter::Width(std::wstring_view name) const
{
    SIZE size = {};
    if (!dc_ || name.empty() || !GetTextExtentPoint32W(dc_, name.data(), static_cast<int>(name.size()), &size))
        size.cx = 0;
    return std::min<int>(size.cx, cap_);
}

void MeasureNames(const std::vector<ListItem>& entries, int dpi, std::vector<int32_t>& widths,
                  std::vector<bool>& folders)
{
    widths.clear();
    folders.clear();
    int badge = Scale(18, dpi);
    int clock = Scale(16, dpi);
    const NameMeter meter(dpi);
    for (const ListItem& entry : entries) {
        // The meter caps the bare name; badge and clock are added after that, so a width can reach
        // nameCap, for example 210 + 18 + 16 = 244.
        int width = meter.Width(entry.name);
        if (!entry.groupId.empty())
            width += badge;
        if (PlvSchedule::HasTask(entry))
            width += clock;
        widths.push_back(width);
        folders.push_back(entry.isFolder);
    }
}

int ColumnWidth(const RowMetrics& m, int nameWidth, bool hasFolder)
{
    // The parts mirror LayOutRow: left margin, icon, gap, name, arrow room. Each is scaled by
    // itself so that rounding agrees with the drawing: at 120 DPI two sixes make 16 px, but one
    // twelve makes 15.
    return Scale(hasFolder ? 16 : 6, m.dpi) + m.iconSize + std::min(nameWidth, m.nameCap) + Scale(6, m.dpi) +
           Scale(6, m.dpi);
}

int ColumnWidth(int nameWidth, bool hasFolder, int dpi)
{
    return ColumnWidth(MetricsFor(dpi), nameWidth, hasFolder);
}

std::vector<int32_t> ColumnWidths(const RowMetrics& m, const std::vector<int32_t>& widths,
                                  const std::vector<bool>& folders, int rowsPerColumn)
{
    std::vector<int32_t> result;
    size_t n = widths.size();
    size_t rows = static_cast<size_t>(std::max(1, rowsPerColumn));
    // Names fill a column from top to bottom before the next begins: 5 names at 2 rows give
    // columns of 2, 2 and 1. No names give no columns.
    for (size_t start = 0; start < n; start += rows) {
        size_t end = std::min(start + rows, n);
        bool folder = false;
        int widest = 0;
        for (size_t i = start; i < end; i++) {
            folder = folder || (i < folders.size() && folders[i]);
            widest = std::max<int>(widest, widths[i]);
        }
        result.push_back(ColumnWidth(m, widest, folder));
    }
    return result;
}

std::vector<int32_t> ColumnWidths(const std::vector<int32_t>& widths, const std::vector<bool>& folders,
                                  int rowsPerColumn, int dpi)
{
    return ColumnWidths(MetricsFor(dpi), widths, folders, rowsPerColumn);
}

bool InArrowZone(const RECT& row, int x, int dpi)
{
    return row.right - Scale(16, dpi) <= x && x < row.right;
}

} // namespace PlvList
