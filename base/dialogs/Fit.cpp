#include "base/dialogs/Dialogs.h"

#include "base/Sync.h"

#include <algorithm>

namespace PlvDialogs {

namespace {

// The margin kept between a row's last control and the column's right edge.
constexpr int InnerMargin = 7;

// The templates' font at 96 DPI and its average character width, measured once: dialog units
// scale with the font, so widths in units hold at every DPI.
struct Measurer {
    PlvSync::Lock lock;
    HDC dc = nullptr;
    HFONT font = nullptr;
    int baseX = 0;
    int baseY = 0;
};

Measurer& TheMeasurer()
{
    static Measurer measurer;
    return measurer;
}

bool Ready(Measurer& m)
{
    if (m.dc)
        return true;
    m.font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI");
    m.dc = CreateCompatibleDC(nullptr);
    if (!m.font || !m.dc) {
        if (m.dc)
            DeleteDC(m.dc);
        if (m.font)
            DeleteObject(m.font);
        m.dc = nullptr;
        m.font = nullptr;
        return false;
    }
    SelectObject(m.dc, m.font);
    static const wchar_t alphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent = {};
    m.baseX = GetTextExtentPoint32W(m.dc, alphabet, 52, &extent) && extent.cx > 0 ? (extent.cx / 26 + 1) / 2 : 6;
    TEXTMETRICW metrics = {};
    m.baseY = GetTextMetricsW(m.dc, &metrics) && metrics.tmHeight > 0 ? static_cast<int>(metrics.tmHeight) : 16;
    return true;
}

bool Overlap(const FitBox& a, const FitBox& b)
{
    // A drop-down's height in a template is its open list's: its row is one line.
    const int aBottom = a.y + std::min(a.cy, 14), bBottom = b.y + std::min(b.cy, 14);
    return a.y < bBottom && b.y < aBottom;
}

} // namespace

int TextNeed(const wchar_t* cls, DWORD style, const std::wstring& text)
{
    if (text.empty() || !cls)
        return 0;
    const bool isStatic = lstrcmpiW(cls, L"STATIC") == 0, isButton = lstrcmpiW(cls, L"BUTTON") == 0;
    if (!isStatic && !isButton)
        return 0;
    const DWORD type = style & 0xF;
    if (isButton && (type == BS_GROUPBOX || type == BS_OWNERDRAW))
        return 0;
    Measurer& m = TheMeasurer();
    std::lock_guard<PlvSync::Lock> guard(m.lock);
    if (!Ready(m))
        return 0;
    RECT rect = {0, 0, 0, 0};
    UINT format = DT_CALCRECT | DT_SINGLELINE;
    if (isStatic && (style & SS_NOPREFIX))
        format |= DT_NOPREFIX;
    DrawTextW(m.dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
    // Rounded up, with a unit to spare for the rounding of other DPIs' fonts.
    int units = (static_cast<int>(rect.right - rect.left) * 4 + m.baseX - 1) / m.baseX + 1;
    if (isButton) {
        const bool tick = type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_AUTORADIOBUTTON ||
                          type == BS_RADIOBUTTON || type == BS_AUTO3STATE || type == BS_3STATE;
        units += tick ? 14 : 10; // the box and its gap, or a push button's edges
    }
    return units;
}

int WrappedTextHeight(const std::wstring& text, int cx)
{
    if (text.empty() || cx <= 0)
        return 0;
    Measurer& m = TheMeasurer();
    std::lock_guard<PlvSync::Lock> guard(m.lock);
    if (!Ready(m))
        return 0;
    // A unit narrower than the control, for the rounding of other DPIs' fonts: a line that only
    // just fits here may break one word earlier there.
    RECT rect = {0, 0, std::max(1, (cx - 1) * m.baseX / 4), 0};
    DrawTextW(m.dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_WORDBREAK);
    return (static_cast<int>(rect.bottom - rect.top) * 8 + m.baseY - 1) / m.baseY;
}

int NumberBoxNeed(int digits)
{
    Measurer& m = TheMeasurer();
    std::lock_guard<PlvSync::Lock> guard(m.lock);
    if (!Ready(m) || digits <= 0)
        return 0;
    int widest = 0;
    for (wchar_t digit = L'0'; digit <= L'9'; digit++) {
        SIZE extent = {};
        if (GetTextExtentPoint32W(m.dc, &digit, 1, &extent))
            widest = std::max(widest, static_cast<int>(extent.cx));
    }
    TEXTMETRICW metrics = {};
    const int average = GetTextMetricsW(m.dc, &metrics) ? static_cast<int>(metrics.tmAveCharWidth) : m.baseX;
    // The digits, the edit's own margins (at most an average character on each side, as the system
    // gives a font's edit), its sunken edge and the caret.
    const int pixels = digits * widest + 2 * average + 2 * 2 + 1;
    return (pixels * 4 + m.baseX - 1) / m.baseX + 1;
}

int FitColumn(std::vector<FitBox>& boxes, int left, int width)
{
    const int edge = left + width - InnerMargin;
    const size_t count = boxes.size();
    std::vector<int> grow(count), push(count, 0);
    for (size_t i = 0; i < count; i++)
        grow[i] = std::max(0, boxes[i].need - boxes[i].cx);
    // What grows to the left of a control on its row moves it right by as much.
    for (size_t i = 0; i < count; i++) {
        for (size_t j = 0; j < count; j++) {
            if (j != i && grow[j] > 0 && boxes[j].x + boxes[j].cx <= boxes[i].x + 1 && Overlap(boxes[i], boxes[j]))
                push[i] += grow[j];
        }
    }
    int wider = 0;
    for (size_t i = 0; i < count; i++) {
        const int oldRight = boxes[i].x + boxes[i].cx;
        const int newRight = oldRight + push[i] + grow[i];
        wider = std::max(wider, newRight - std::max(oldRight, edge));
    }
    for (size_t i = 0; i < count; i++) {
        FitBox& box = boxes[i];
        const int oldRight = box.x + box.cx;
        box.x += push[i];
        box.cx += grow[i];
        // Controls that reached the column's edge keep reaching it.
        if (oldRight >= edge - 1 && wider > 0)
            box.cx = std::max(box.cx, oldRight + wider - box.x);
    }
    return wider;
}

} // namespace PlvDialogs
