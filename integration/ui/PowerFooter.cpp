// The footer's power buttons, the icon-font glyphs they are drawn with and the tinted check
// mark of menus.
#include "integration/Power.h"

#include "appearance/Theme.h"
#include "base/Lang.h"
#include "base/Registry.h"
#include "base/Settings.h"
#include "base/Sync.h"

#include <algorithm>
#include <map>

namespace PlvPower {

namespace {

constexpr const wchar_t* PowerButtonsValue = L"PowerButtons";

// The loaded flag tells a list not yet read from one that is empty. The gate, when set, can refuse
// writing.
struct Footer {
    bool loaded = false;
    std::vector<int> actions;
    bool (*gate)() = nullptr;
};

Footer& FooterState()
{
    static Footer footer;
    return footer;
}

// The last bitmap made for menus with the DPI and colour it was made for; SetMenuCheckGlyph
// replaces it when either changes.
struct CheckMark {
    HBITMAP bitmap = nullptr;
    int dpi = 0;
    COLORREF colour = 0;
};

CheckMark& Mark()
{
    static CheckMark mark;
    return mark;
}

// Windows calls this only for a font that exists, so being called is the answer; returning 0 ends
// the enumeration.
int CALLBACK HasGlyphFont(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// Prefers Segoe Fluent Icons and falls back to Segoe MDL2 Assets. The fonts are searched once, and
// the answer holds for the life of the process.
const wchar_t* GlyphFace()
{
    static PlvSync::Once once;
    static const wchar_t* face = L"Segoe MDL2 Assets";
    once.Run([] {
        HDC screen = GetDC(nullptr);
        LOGFONTW wanted = {};
        wanted.lfCharSet = DEFAULT_CHARSET;
        lstrcpynW(wanted.lfFaceName, L"Segoe Fluent Icons", LF_FACESIZE);
        bool found = false;
        EnumFontFamiliesExW(screen, &wanted, HasGlyphFont, reinterpret_cast<LPARAM>(&found), 0);
        ReleaseDC(nullptr, screen);
        if (found)
            face = L"Segoe Fluent Icons";
    });
    return face;
}

} // namespace

// Keeps the stored order but drops unknown words, for which ActionFromKeyword gives 0, and
// repeats. A value that cannot be read gives an empty list.
std::vector<int> ReadPowerButtons()
{
    std::vector<std::wstring> words;
    std::vector<int> actions;
    if (!PlvRegistry::ReadMultiString(PlvSettings::AppearanceKey, PowerButtonsValue, words))
        return actions;
    for (const std::wstring& word : words) {
        const int action = ActionFromKeyword(word);
        if (action != 0 && std::find(actions.begin(), actions.end(), action) == actions.end())
            actions.push_back(action);
    }
    return actions;
}

// Writes the given list only; the list in memory is changed separately through SetFooterButtons or
// ShowFooterButton.
bool WritePowerButtons(const std::vector<int>& actions)
{
    if (FooterState().gate && !FooterState().gate())
        return false;
    std::wstring data;
    for (int action : actions) {
        data += ActionKeyword(action);
        // Each keyword ends with its own NUL: two keywords of 3 and 4 letters make 4 + 5
        // characters, and the closing NUL makes 10, or 20 bytes for the registry.
        data += L'\0';
    }
    data += L'\0';
    // An empty list is a value of one NUL; a list ends with its own NUL and one more.
    if (actions.empty())
        data.assign(1, L'\0');
    return RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, PowerButtonsValue, REG_MULTI_SZ, data.c_str(),
                           static_cast<DWORD>(data.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

void SetPowerButtonsGateForTests(bool (*gate)())
{
    FooterState().gate = gate;
}

void LoadFooterButtons()
{
    Footer& footer = FooterState();
    // The registry is read once; afterwards the list in memory is the one that counts.
    if (footer.loaded)
        return;
    footer.actions = ReadPowerButtons();
    footer.loaded = true;
}

std::vector<int> FooterButtons()
{
    LoadFooterButtons();
    return FooterState().actions;
}

void SetFooterButtons(const std::vector<int>& actions)
{
    // Loading first sets the flag. Without it, the next reader would load the registry's list over
    // the one set here.
    LoadFooterButtons();
    FooterState().actions = actions;
}

void ShowFooterButton(int action, bool show)
{
    LoadFooterButtons();
    std::vector<int>& actions = FooterState().actions;
    // Removing before adding keeps an action from appearing twice and moves one that is shown
    // again to the end: 1, 2, 3 with 1 shown again becomes 2, 3, 1.
    actions.erase(std::remove(actions.begin(), actions.end(), action), actions.end());
    if (show && action != 0)
        actions.push_back(action);
}

bool IsFooterButton(int action)
{
    LoadFooterButtons();
    const std::vector<int>& actions = FooterState().actions;
    return std::find(actions.begin(), actions.end(), action) != actions.end();
}

// The order is that of AvailableActions, not of the chosen list. A chosen action that is not
// available now is skipped here but stays chosen.
std::vector<int> ShownFooterButtons()
{
    std::vector<int> shown;
    for (int action : AvailableActions()) {
        if (IsFooterButton(action))
            shown.push_back(action);
    }
    return shown;
}

// Turns a menu label into plain text: a label "Shut &down..." becomes "Shut down". The marks are
// taken out after translation, as a translated label has its own. An action without a menu row
// gives an empty text.
std::wstring PlainActionLabel(int action)
{
    for (const MenuEntry& row : MenuEntries(CachedCapabilities())) {
        if (row.action != action || action == 0)
            continue;
        std::wstring label;
        for (const wchar_t* at = PlvLang::Translate(row.label.c_str()); *at; at++) {
            if (*at != L'&')
                label += *at;
        }
        while (!label.empty() && (label.back() == L'.' || label.back() == L' '))
            label.pop_back();
        return label;
    }
    return {};
}

// Returns a font shared by all callers, one per height; they must not delete it.
HFONT GlyphFont(int pixelHeight)
{
    static std::map<int, HFONT> fonts;
    auto found = fonts.find(pixelHeight);
    if (found != fonts.end())
        return found->second;
    // A negative height asks for the size of the characters themselves, without the internal
    // leading.
    HFONT font = CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, 0, GlyphFace());
    fonts[pixelHeight] = font;
    return font;
}

void DrawIconGlyph(HDC dc, const RECT& rect, wchar_t glyph, COLORREF colour, int pixelHeight)
{
    if (!dc || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    HFONT font = GlyphFont(pixelHeight);
    // Fonts live for the process, so the answer for a font handle never changes.
    static std::map<std::pair<HFONT, wchar_t>, bool> known;
    const auto key = std::make_pair(font, glyph);
    auto found = known.find(key);
    // The font is asked only once for a glyph; the assignment stores the answer while using it.
    const bool inFont = found != known.end() ? found->second : (known[key] = PlvTheme::HasGlyph(dc, font, glyph));
    if (!inFont) {
        // The glyph's ink fills about four fifths of its cell.
        PlvTheme::DrawGlyphShape(dc, rect, glyph, colour, pixelHeight * 4 / 5);
        return;
    }
    HGDIOBJ oldFont = SelectObject(dc, font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, colour);
    RECT box = rect;
    DrawTextW(dc, &glyph, 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The DC belongs to the caller, so its colour, mode and font are put back.
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

// Makes a square 32-bit bitmap with an alpha channel, holding the check mark in the given colour.
// The caller owns it; null means that it could not be made.
HBITMAP CheckGlyphBitmap(int dpi, COLORREF colour)
{
    const int size = std::max(8, GetSystemMetricsForDpi(SM_CXMENUCHECK, static_cast<UINT>(dpi)));
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    // A negative height makes the rows run from top to bottom.
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        DeleteDC(dc);
        return nullptr;
    }
    auto* pixels = static_cast<BYTE*>(bits);
    const size_t count = static_cast<size_t>(size) * static_cast<size_t>(size);
    std::fill(pixels, pixels + count * 4, BYTE{0});
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const RECT square = {0, 0, size, size};
    // White on black makes the brightness of a pixel equal to how much of it the glyph covers; the
    // loop below turns that into colour and alpha.
    DrawIconGlyph(dc, square, 0xE73E, RGB(255, 255, 255), size);
    // GDI may still hold drawing back, so it is flushed before the pixels are read directly.
    GdiFlush();
    // The bitmap has to leave the DC before others can use it.
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    for (size_t i = 0; i < count; i++) {
        BYTE* pixel = pixels + i * 4;
        // ClearType can give the three channels different values; the largest serves as the
        // coverage.
        const unsigned coverage = std::max({pixel[0], pixel[1], pixel[2]});
        // The colour is multiplied by the alpha, the form in which Windows blends such bitmaps: a
        // channel of 200 at coverage 128 becomes 100, with alpha 128.
        pixel[0] = static_cast<BYTE>(GetBValue(colour) * coverage / 255);
        pixel[1] = static_cast<BYTE>(GetGValue(colour) * coverage / 255);
        pixel[2] = static_cast<BYTE>(GetRValue(colour) * coverage / 255);
        pixel[3] = static_cast<BYTE>(coverage);
    }
    return bitmap;
}

void SetMenuCheckGlyph(HMENU menu, UINT id, int dpi)
{
    if (!menu)
        return;
    const COLORREF colour = GetSysColor(COLOR_MENUTEXT);
    CheckMark& mark = Mark();
    // Rebuilt only when the DPI or the menu text colour has changed. After a failure the bitmap is
    // null, so the next call tries again.
    if (!mark.bitmap || mark.dpi != dpi || mark.colour != colour) {
        if (mark.bitmap)
            DeleteObject(mark.bitmap);
        mark.bitmap = CheckGlyphBitmap(dpi, colour);
        mark.dpi = dpi;
        mark.colour = colour;
    }
    // Without a bitmap the menu keeps its ordinary check mark.
    if (!mark.bitmap)
        return;
    MENUINFO info = {};
    info.cbSize = sizeof info;
    info.fMask = MIM_STYLE;
    if (GetMenuInfo(menu, &info)) {
        info.fMask = MIM_STYLE;
        // Added to the styles just read, so the others stay. It puts check marks and bitmaps in
        // the same column.
        info.dwStyle |= MNS_CHECKORBMP;
        SetMenuInfo(menu, &info);
    }
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_BITMAP;
    // The menu only refers to the bitmap and does not free it with itself; Mark() keeps ownership.
    item.hbmpItem = mark.bitmap;
    SetMenuItemInfoW(menu, id, FALSE, &item);
}

} // namespace PlvPower
