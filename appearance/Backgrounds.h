#pragma once
// The backgrounds of the menu window (0) and of the widget panes (1): the source strings that name
// them, the sources kept in the registry, and what the palette and the theme ask of them.
// Nothing is drawn from a background yet: every background paints as the plain theme colour.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace PlvBackgrounds {

// Kinds a source resolves to.
inline constexpr int KindNone = 0;
inline constexpr int KindPattern = 1;
inline constexpr int KindLandscape = 2;
inline constexpr int KindImage = 3;
inline constexpr int KindColour = 4;

// Appearance\Background; the built-in design "glass" when absent or unreadable. A present but
// empty value is the empty source (no background).
std::wstring ReadWindowSource();
// Appearance\WidgetsBackground; "window" when absent or unreadable.
std::wstring ReadWidgetsSource();

// Write Appearance\Background or Appearance\WidgetsBackground; true when the registry accepted it.
[[nodiscard]] bool SaveWindowSource(const std::wstring& source);
[[nodiscard]] bool SaveWidgetsSource(const std::wstring& source);
// "taskbar": the background follows the taskbar's colour.
std::wstring TaskbarSource();

// Makes the source background 0 (window) or 1 (widgets); true when it is then drawable.
bool Apply(const std::wstring& source, int which);
// Gives both backgrounds the window's client size and DPI (0 = 96); true when either changed.
bool Resize(int width, int height, int dpi, bool fast);

// The kind of a source and, for designs and pictures, the file it draws (emptied first).
int ResolveSource(const std::wstring& source, std::wstring& file);
// Exactly six hexadecimal digits, red first.
[[nodiscard]] bool ParseRgb(std::wstring_view text, COLORREF& colour);
// Whether the source is "window" (any case): the widgets take the window's background.
bool IsWindowSource(std::wstring_view source);

bool IsDrawable(int which);
// Paints background which (0 window, 1 widgets) into the rectangle as if the context's origin lay
// at offset inside the main window; nothing for an empty rectangle.
void Paint(HDC dc, const RECT& rect, POINT offset, int which);
// The colour palettes are made from: the background's mean, or the plain theme colour.
COLORREF MeanColour(int which);
// 0x1E1E1E when the menu is drawn dark, 0xF0FBFF when light.
COLORREF PlainColour();
// The source last applied (1 gives the widgets' own, "window" included).
std::wstring CurrentSource(int which);

// Whether the window's source is "taskbar", and whether it is drawn as the taskbar's colour.
bool WindowIsTaskbar();
bool UsesTaskbar();
[[nodiscard]] bool TaskbarColourInUse(COLORREF& colour);

// The shipped designs beside the executable.
struct ShippedDesign {
    std::wstring name;
    int kind = KindNone; // pattern or landscape
    std::wstring lightFile;
    std::wstring darkFile; // empty when the design has no dark variant
};
// The executable's folder and "\Backgrounds"; empty when the module path cannot be read.
std::wstring DesignsFolder();
// Patterns first, then landscapes, each sorted by name.
std::vector<ShippedDesign> ListDesigns();

// The user's named colours (Appearance\UserColours).
struct UserColour {
    std::wstring name;
    COLORREF colour = 0;
};
std::vector<UserColour> ReadUserColours();
// The text without leading and trailing spaces, tabs, carriage returns and line feeds.
std::wstring TrimName(std::wstring_view text);
// Whether name (trimmed) may be given to a colour whose present name is ownName (empty for a new
// colour); reason, when given, is "empty", "used" or the empty text.
[[nodiscard]] bool CheckColourName(std::wstring_view name, std::wstring_view ownName, std::wstring* reason = nullptr);

// The colour of one pixel of the screen; 0 when it cannot be read.
COLORREF ScreenPixel(POINT point);

} // namespace PlvBackgrounds
