#pragma once
// The font size and theme settings, the fonts every drawing path selects, and the light/dark
// decision. Fonts belong to their caches for the whole process: callers select them, hand them
// to controls and never delete them.
#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace PlvTheme {

// The offered font sizes in points; any other value counts as the default (0).
std::vector<int> FontSizes();
// The setting in memory: points, or 0 for Windows' own size.
unsigned FontSizeSetting();
// Becomes points when offered, else 0; returns whether it was offered.
bool SetFontSizeSetting(unsigned points);
// The stored Appearance\FontSize, or 0 when absent, unreadable or not offered.
unsigned ReadFontSize();
// Writes Appearance\FontSize (0 for a size that is not offered); the setting in memory stays.
[[nodiscard]] bool SaveFontSize(unsigned points);
// Points of Windows' message font at the DPI; 0 when unknown.
int DefaultFontSize(int dpi);
// The setting, or Windows' size when the setting is the default.
int EffectiveFontSize(int dpi);
// 8 for the default, else one below the setting and at least 7.
int BaseFontPoints();
int TitleFontPoints();

// "Segoe UI" at the base size.
HFONT BaseFont(int dpi);
HFONT BaseFontForDpi(int dpi);
// "Segoe UI" and "Segoe UI Semibold" two points above the base, the icon font three above.
HFONT TitleFont(int dpi);
HFONT TitleSemiboldFont(int dpi);
HFONT IconFont(int dpi);
// Windows' message font at the DPI, at the chosen size when one is set: the font of list rows.
HFONT MessageFont(int dpi);

// Whether the font has a real glyph for the character (no substitute box).
bool HasGlyph(HDC dc, HFONT font, wchar_t glyph);
// Draws an icon-font glyph centred in the rectangle: from the icon font when it has the glyph,
// else as a small drawing of the same meaning, so that the buttons stay legible where the icon
// fonts are not installed.
void DrawGlyph(HDC dc, const RECT& rect, wchar_t glyph, COLORREF colour, int dpi);
// The drawing alone, in a square of size pixels centred in the rectangle.
void DrawGlyphShape(HDC dc, const RECT& rect, wchar_t glyph, COLORREF colour, int size);

// Theme values.
inline constexpr unsigned ThemeLight = 0;
inline constexpr unsigned ThemeDark = 1;
inline constexpr unsigned ThemeAsWindows = 2;

unsigned ThemeSetting();
// Values above 2 become Light.
void SetThemeSetting(unsigned value);
// The stored Appearance\Theme: Dark when absent or unreadable, Light for a value above 2.
unsigned ReadTheme();
[[nodiscard]] bool SaveTheme(unsigned value);
// English; the settings window translates it.
const wchar_t* ThemeName(unsigned value);
// Whether the menu is drawn dark now, and what As Windows would give now.
bool IsDark();
bool WindowsIsDark();
// Windows' AppsUseLightTheme is readable and 0.
bool AppsUseDark();
// Windows' theme values are read again at the next ask: Windows changed them (WM_SETTINGCHANGE
// with "ImmersiveColorSet"). Until then the values last read are used.
void ForgetWindowsTheme();

// What As Windows decides from: the window background and Windows' own theme values.
struct WindowsTheme {
    bool windowIsTaskbar = false;    // the window's background follows the taskbar
    bool taskbarColourInUse = false; // ... and is drawn as that colour
    COLORREF taskbarColour = 0;
    bool systemLightKnown = false; // SystemUsesLightTheme readable
    DWORD systemLight = 0;
    bool appsLightKnown = false; // AppsUseLightTheme readable
    DWORD appsLight = 0;
};
bool DecideWindowsDark(const WindowsTheme& theme);
// Windows' values as they are now, with the window background's state.
WindowsTheme ReadWindowsTheme();

// A check box centred in the rectangle, themed ("BUTTON") at the window's DPI, else drawn as a
// classic frame control; a null window means the system DPI.
void DrawCheckBox(HWND window, HDC dc, const RECT& rect, bool checked);
// The width in pixels that DrawCheckBox uses.
int CheckBoxWidth(HWND window);

// Fonts made once for each (DPI, size) and kept until the process ends. A control that was given
// a font (WM_SETFONT) at one DPI or size keeps a live font when the window moves on to another,
// and a failed creation never leaves a caller with a deleted handle.
struct FontCache {
    std::map<std::pair<int, int>, HFONT> fonts; // (DPI, size) -> font
    HFONT last = nullptr;                       // the font made most recently
};
// The cached font for the key, else make() once (a null result is not kept); when making fails,
// the most recently made font of this cache, which may be null.
template <typename Make>
HFONT CachedFont(FontCache& cache, int dpi, int size, Make make)
{
    auto key = std::make_pair(dpi, size);
    auto found = cache.fonts.find(key);
    if (found != cache.fonts.end())
        return found->second;
    HFONT font = make();
    if (!font)
        return cache.last;
    cache.fonts.emplace(key, font);
    cache.last = font;
    return font;
}

} // namespace PlvTheme
