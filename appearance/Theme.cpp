/*
 * Keeps the font size and theme choices, supplies fonts, draws icon glyphs and decides between
 * light and dark. The setters change memory alone, while the Read and Save functions work on the
 * registry alone, so a caller has to pair them. Font sizes are worked out from the setting at each
 * request and are part of the cache key, so a new setting takes effect at the next request without
 * clearing a cache. The dark decision combines the theme setting, the window's background and
 * Windows' own values, which stay cached under a lock until ForgetWindowsTheme.
 */
#include "appearance/Theme.h"

#include "appearance/Backgrounds.h"
#include "base/Settings.h"
#include "base/Sync.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace PlvTheme {

namespace {

// IsOffered searches this list and FontSizes returns it in this order, so a size added here is
// accepted, stored and listed at once.
const int OfferedSizes[] = {8, 9, 10, 11, 12, 13, 14, 16, 18, 20};

const wchar_t* const PersonalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Holds 0 or an offered size: SetFontSizeSetting is the one place that writes it, and it turns
// anything else into 0.
unsigned fontSizeSetting = 0;
unsigned themeSetting = ThemeDark;

// Windows' own theme values as last read: As Windows asks for them at every paint of every
// window of the menu. Windows announces their change (WM_SETTINGCHANGE "ImmersiveColorSet"), and
// whoever hears it forgets them.
struct WindowsValues {
    bool read = false;
    // The known flags keep a missing value apart from a stored 0. For apps the two decide
    // differently: 0 means dark, missing means light.
    bool systemLightKnown = false;
    DWORD systemLight = 0;
    bool appsLightKnown = false;
    DWORD appsLight = 0;
};
WindowsValues windowsValues;
PlvSync::Lock windowsValuesLock;

// Returns a copy made under the lock, so a caller works with one consistent set even if
// ForgetWindowsTheme runs meanwhile.
WindowsValues CurrentWindowsValues()
{
    PlvSync::Hold hold(windowsValuesLock);
    if (!windowsValues.read) {
        // Clears the previous values first, so a value that has since disappeared does not keep
        // its old number.
        windowsValues = WindowsValues{};
        windowsValues.systemLightKnown =
            PlvSettings::ReadDword(PersonalizeKey, L"SystemUsesLightTheme", windowsValues.systemLight);
        windowsValues.appsLightKnown =
            PlvSettings::ReadDword(PersonalizeKey, L"AppsUseLightTheme", windowsValues.appsLight);
        // Set even when both reads failed, so that missing values are not looked up again at every
        // paint.
        windowsValues.read = true;
    }
    return windowsValues;
}

// One cache for each face, because the key holds only DPI and size: a title and a semibold font of
// 10 points at 96 DPI would otherwise be taken for each other.
FontCache baseFonts;
FontCache titleFonts;
FontCache semiboldFonts;
FontCache iconFonts;
FontCache messageFonts; // keyed by (DPI, font size setting)

bool IsOffered(unsigned points)
{
    return std::find(std::begin(OfferedSizes), std::end(OfferedSizes), static_cast<int>(points)) !=
           std::end(OfferedSizes);
}

// Zero or a negative DPI becomes 96, the DPI of 100% scaling. This keeps DefaultFontSize from
// dividing by zero and gives such requests the same cache key as 96.
int NormalDpi(int dpi)
{
    return dpi > 0 ? dpi : 96;
}

HFONT MakeFont(const wchar_t* face, int points, int weight, int dpi)
{
    LOGFONTW font = {};
    // A negative height asks for the character height without internal leading, which is what a
    // point size means. 9 points at 96 DPI give -12.
    font.lfHeight = -MulDiv(points, NormalDpi(dpi), 72);
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    // Copies at most 31 characters; the zeroed structure supplies the terminator.
    wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

// Fills font only on success, so callers must not use it after false.
bool MessageLogFont(int dpi, LOGFONTW& font)
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0,
                                    static_cast<UINT>(NormalDpi(dpi))))
        return false;
    font = metrics.lfMessageFont;
    return true;
}

// Tries the cache, then the last font this cache made, and at last the base font. The result is
// null only when the base font cannot be had either.
HFONT TitleCacheFont(FontCache& cache, const wchar_t* face, int extraPoints, int dpi)
{
    dpi = NormalDpi(dpi);
    int points = BaseFontPoints() + extraPoints;
    HFONT font = CachedFont(cache, dpi, points, [&] { return MakeFont(face, points, FW_NORMAL, dpi); });
    return font ? font : BaseFont(dpi);
}

} // namespace

std::vector<int> FontSizes()
{
    return {std::begin(OfferedSizes), std::end(OfferedSizes)};
}

unsigned FontSizeSetting()
{
    return fontSizeSetting;
}

// 0 is not in the offered list, so choosing the default this way works but returns false.
bool SetFontSizeSetting(unsigned points)
{
    bool offered = IsOffered(points);
    fontSizeSetting = offered ? points : 0;
    return offered;
}

unsigned ReadFontSize()
{
    DWORD value = 0;
    if (!PlvSettings::ReadDword(PlvSettings::AppearanceKey, L"FontSize", value))
        return 0;
    return IsOffered(value) ? value : 0;
}

bool SaveFontSize(unsigned points)
{
    return PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"FontSize", IsOffered(points) ? points : 0);
}

int DefaultFontSize(int dpi)
{
    dpi = NormalDpi(dpi);
    LOGFONTW font;
    if (!MessageLogFont(dpi, font) || font.lfHeight == 0)
        return 0;
    // The reverse of MakeFont's calculation: a height of -12 at 96 DPI, or -18 at 144 DPI, gives 9
    // points. The sign only tells how the height is measured, so it is dropped.
    return static_cast<int>(std::lround(std::abs(font.lfHeight) * 72.0 / dpi));
}

int EffectiveFontSize(int dpi)
{
    return fontSizeSetting != 0 ? static_cast<int>(fontSizeSetting) : DefaultFontSize(dpi);
}

// The title and icon sizes build on this. A setting of 12 gives 11 points here, 13 for titles and
// 14 for icons; the smallest offered size, 8, gives 7.
int BaseFontPoints()
{
    return fontSizeSetting == 0 ? 8 : std::max(static_cast<int>(fontSizeSetting) - 1, 7);
}

int TitleFontPoints()
{
    return BaseFontPoints() + 2;
}

HFONT BaseFont(int dpi)
{
    dpi = NormalDpi(dpi);
    int points = BaseFontPoints();
    return CachedFont(baseFonts, dpi, points, [&] { return MakeFont(L"Segoe UI", points, FW_NORMAL, dpi); });
}

HFONT BaseFontForDpi(int dpi)
{
    return BaseFont(dpi);
}

HFONT TitleFont(int dpi)
{
    return TitleCacheFont(titleFonts, L"Segoe UI", 2, dpi);
}

HFONT TitleSemiboldFont(int dpi)
{
    return TitleCacheFont(semiboldFonts, L"Segoe UI Semibold", 2, dpi);
}

HFONT IconFont(int dpi)
{
    return TitleCacheFont(iconFonts, L"Segoe MDL2 Assets", 3, dpi);
}

HFONT MessageFont(int dpi)
{
    dpi = NormalDpi(dpi);
    int setting = static_cast<int>(fontSizeSetting);
    // The key holds the setting, not the resulting points, so Windows' own size is stored under 0.
    HFONT font = CachedFont(messageFonts, dpi, setting, [&]() -> HFONT {
        LOGFONTW logFont;
        if (!MessageLogFont(dpi, logFont))
            return nullptr;
        // Replaces the height alone; face, weight and the rest stay as Windows has them.
        if (setting != 0)
            logFont.lfHeight = -MulDiv(setting, dpi, 72);
        return CreateFontIndirectW(&logFont);
    });
    // A stock object needs no deleting, so the rule that callers never delete a font holds for the
    // fallback too.
    return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

bool HasGlyph(HDC dc, HFONT font, wchar_t glyph)
{
    if (!dc || !font)
        return false;
    HGDIOBJ old = SelectObject(dc, font);
    WORD index = 0xFFFF;
    // With this flag a missing character yields 0xFFFF. Without it the index of the font's
    // substitute box would come back and pass for a real glyph.
    DWORD done = GetGlyphIndicesW(dc, &glyph, 1, &index, GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, old);
    return done != GDI_ERROR && index != 0xFFFF;
}

void DrawGlyph(HDC dc, const RECT& rect, wchar_t glyph, COLORREF colour, int dpi)
{
    if (!dc || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    // Windows substitutes another face when the icon font is not installed, so a valid handle
    // proves nothing; the glyph itself has to be checked.
    HFONT font = IconFont(dpi);
    // Fonts live for the process, so the answer for a font handle never changes.
    static std::map<std::pair<HFONT, wchar_t>, bool> known;
    auto key = std::make_pair(font, glyph);
    auto found = known.find(key);
    bool fromFont = found != known.end() ? found->second : (known[key] = HasGlyph(dc, font, glyph));
    if (!fromFont) {
        // The same size in pixels as the icon font would have: with the default setting 8 + 3 = 11
        // points, which is 15 pixels at 96 DPI.
        DrawGlyphShape(dc, rect, glyph, colour, MulDiv(BaseFontPoints() + 3, NormalDpi(dpi), 72));
        return;
    }
    HGDIOBJ oldFont = SelectObject(dc, font);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = SetTextColor(dc, colour);
    RECT box = rect;
    // DT_VCENTER works only together with DT_SINGLELINE.
    DrawTextW(dc, &glyph, 1, &box, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

void DrawGlyphShape(HDC dc, const RECT& rect, wchar_t glyph, COLORREF colour, int size)
{
    if (!dc || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    // Shrinks to the shorter side of the rectangle, but never below 4 pixels, even where the
    // rectangle is smaller.
    size = std::min({size, static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top)});
    if (size < 4)
        size = 4;
    int left = rect.left + (rect.right - rect.left - size) / 2;
    int top = rect.top + (rect.bottom - rect.top - size) / 2;
    // Points on a 0..100 grid of the glyph's square.
    auto x = [&](int u) { return left + MulDiv(u, size, 100); };
    auto y = [&](int u) { return top + MulDiv(u, size, 100); };
    // LineTo stops short of its end point, and GDI leaves out the right and bottom edges of
    // shapes. That is why a span such as 15 to 86 is centred on 50.
    auto line = [&](int x1, int y1, int x2, int y2) {
        MoveToEx(dc, x(x1), y(y1), nullptr);
        LineTo(dc, x(x2), y(y2));
    };

    // The stroke grows with the shape: size 15 gives 1 pixel, size 30 gives 3.
    HPEN pen = CreatePen(PS_SOLID, std::max(1, size / 10), colour);
    HBRUSH brush = CreateSolidBrush(colour);
    if (!pen || !brush) {
        if (pen)
            DeleteObject(pen);
        if (brush)
            DeleteObject(brush);
        return;
    }
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // With no fill brush, Ellipse and Rectangle draw outlines only; the solid brush is for the
    // lock's body and the default dot.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    switch (glyph) {
    case 0xE710: // add
        line(15, 50, 86, 50);
        line(50, 15, 50, 86);
        break;
    case 0xE72E: { // lock: a filled body under an open arch
        RECT body = {x(20), y(45), x(80), y(90)};
        FillRect(dc, &body, brush);
        // By default Arc runs counterclockwise from the first end point to the second, here from
        // the right over the top to the left. Swapping the points would draw the lower half
        // instead.
        Arc(dc, x(30), y(10), x(71), y(60), x(70), y(35), x(30), y(35));
        line(30, 35, 30, 46);
        line(70, 35, 70, 46);
        break;
    }
    case 0xE7E8: // power: a ring open at the top with a bar through the gap
        Arc(dc, x(15), y(20), x(86), y(91), x(35), y(20), x(65), y(20));
        line(50, 8, 50, 52);
        break;
    case 0xE708: // sleep: a crescent moon, its inner edge a circle further right
        // Both circles have radius 35, centred at 50 and 85 across, and cross near (68, 20) and
        // (68, 80). Using these as the end points of both arcs makes the tips meet.
        Arc(dc, x(15), y(15), x(86), y(86), x(68), y(20), x(68), y(80));
        Arc(dc, x(50), y(15), x(121), y(86), x(68), y(20), x(68), y(80));
        break;
    case 0xE823: // hibernate: a clock
        Ellipse(dc, x(15), y(15), x(86), y(86));
        line(50, 50, 50, 27);
        line(50, 50, 67, 59);
        break;
    case 0xE777: // restart: a ring with an arrowhead at its open end
        Arc(dc, x(15), y(15), x(86), y(86), x(68), y(20), x(84), y(40));
        line(68, 20, 52, 14);
        line(68, 20, 62, 36);
        break;
    case 0xE7F4: // turn off the display: a screen on its stand
        Rectangle(dc, x(10), y(15), x(91), y(68));
        line(50, 68, 50, 84);
        line(30, 84, 71, 84);
        break;
    case 0xE748: // switch user: two heads and shoulders
        Ellipse(dc, x(12), y(18), x(42), y(48));
        Arc(dc, x(2), y(55), x(52), y(105), x(52), y(80), x(2), y(80));
        Ellipse(dc, x(58), y(18), x(88), y(48));
        Arc(dc, x(48), y(55), x(98), y(105), x(98), y(80), x(48), y(80));
        break;
    case 0xE836: // disconnect: a line broken in the middle
        line(8, 50, 38, 50);
        line(62, 50, 92, 50);
        line(36, 75, 64, 25);
        break;
    case 0xF3B1: // sign out: an open frame with an arrow leaving it
        line(50, 15, 15, 15);
        line(15, 15, 15, 85);
        line(15, 85, 50, 85);
        line(35, 50, 90, 50);
        line(90, 50, 75, 35);
        line(90, 50, 75, 65);
        break;
    case 0xE73E: // a check mark
        line(12, 52, 38, 78);
        line(38, 78, 88, 22);
        break;
    default: { // any other glyph: a dot, so that the button still shows something to press
        SelectObject(dc, brush);
        Ellipse(dc, x(30), y(30), x(71), y(71));
        break;
    }
    }
    // The old objects go back first, because GDI does not delete a pen or brush that is still
    // selected.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

unsigned ThemeSetting()
{
    return themeSetting;
}

void SetThemeSetting(unsigned value)
{
    themeSetting = value <= ThemeAsWindows ? value : ThemeLight;
}

unsigned ReadTheme()
{
    DWORD value = 0;
    if (!PlvSettings::ReadDword(PlvSettings::AppearanceKey, L"Theme", value))
        return ThemeDark;
    return value <= ThemeAsWindows ? value : ThemeLight;
}

bool SaveTheme(unsigned value)
{
    return PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", value <= ThemeAsWindows ? value : ThemeLight);
}

const wchar_t* ThemeName(unsigned value)
{
    if (value == ThemeDark)
        return L"Dark";
    if (value == ThemeAsWindows)
        return L"As Windows";
    return L"Light";
}

bool DecideWindowsDark(const WindowsTheme& theme)
{
    if (theme.windowIsTaskbar) {
        if (theme.taskbarColourInUse) {
            // The weights add up to 1000, so the sum is the brightness times 1000. Grey 127 gives
            // 127000 and is dark, grey 128 gives 128000 and is light; RGB(0, 120, 215) gives 94950
            // and is dark.
            unsigned weighted = 299u * GetRValue(theme.taskbarColour) + 587u * GetGValue(theme.taskbarColour) +
                                114u * GetBValue(theme.taskbarColour);
            return weighted < 128000u;
        }
        // Anything but a known 1 is dark here, so a missing value means dark for the taskbar, the
        // opposite of the apps rule below.
        return !theme.systemLightKnown || theme.systemLight != 1;
    }
    // Windows before the dark mode has no AppsUseLightTheme: light, as its apps are.
    return theme.appsLightKnown && theme.appsLight == 0;
}

WindowsTheme ReadWindowsTheme()
{
    WindowsTheme theme;
    theme.windowIsTaskbar = PlvBackgrounds::WindowIsTaskbar();
    theme.taskbarColourInUse = PlvBackgrounds::TaskbarColourInUse(theme.taskbarColour);
    // Taken once, so that the system and apps values come from the same read.
    const WindowsValues values = CurrentWindowsValues();
    theme.systemLightKnown = values.systemLightKnown;
    theme.systemLight = values.systemLight;
    theme.appsLightKnown = values.appsLightKnown;
    theme.appsLight = values.appsLight;
    return theme;
}

bool WindowsIsDark()
{
    return DecideWindowsDark(ReadWindowsTheme());
}

// A fixed Light or Dark answers without asking Windows for anything.
bool IsDark()
{
    if (themeSetting == ThemeDark)
        return true;
    if (themeSetting == ThemeLight)
        return false;
    return WindowsIsDark();
}

// Follows neither the theme setting nor the taskbar, so it can differ from IsDark.
bool AppsUseDark()
{
    const WindowsValues values = CurrentWindowsValues();
    return values.appsLightKnown && values.appsLight == 0;
}

void ForgetWindowsTheme()
{
    PlvSync::Hold hold(windowsValuesLock);
    // Only marks the values as stale; the registry is read by whichever call asks next.
    windowsValues.read = false;
}

} // namespace PlvTheme
