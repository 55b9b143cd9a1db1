#pragma once
// The colours of everything the program draws itself, made from the background underneath so
// that text and highlights stay readable over any picture.
#include <windows.h>

// In this order: painters and the diagnostic output read the colours by position.
struct Palette {
    COLORREF Frame;        // outer band of the window frame
    COLORREF Accent;       // inner frame band, splitters, lines, focus frames, hot borders
    COLORREF Text;         // text and glyphs
    COLORREF DimText;      // unavailable buttons, secondary texts
    COLORREF HotFill;      // hot list rows, item badges
    COLORREF ButtonFill;   // hot buttons, labels, the user tile
    COLORREF SoftFill;     // rows in a secondary marked state
    COLORREF BoxFill;      // inside of tick boxes
    COLORREF Grip;         // resize mark dots
    COLORREF CornerGrip;   // diagonal lines of a hovered bottom corner
    COLORREF SplitterDots; // grip dots on splitter lines
    COLORREF Mark;         // small marks on items and buttons
    COLORREF NewHighlight; // behind the rows of newly installed programs
    bool Dark;             // made for a dark background
};

namespace PlvTheme {

// Channel by channel c + (t - c) * percent / 100, the division truncated toward zero.
COLORREF Mix(COLORREF colour, COLORREF target, int percent);
// Rec. 709 luma in integers, 0..255; below 128 the background counts as dark.
unsigned Luma(COLORREF colour);
// The colour's hue with a moderate saturation at the given HSL lightness (0..1): an accent that
// matches the picture it is drawn over.
COLORREF WithLightness(COLORREF colour, double lightness);

// The fixed palette of the theme without a background, or the one computed from the
// background's mean colour (then dark comes from the colour, not from the argument).
Palette MakePalette(bool hasBackground, COLORREF meanColour, bool dark);
// Over the main window's background, and over the widget panes' background, as they are now.
Palette WindowPalette();
Palette WidgetsPalette();

// A rounded, shaded highlight; pressed puts the light edge at the bottom. A band of bandHeight
// pixels at the top takes bandColour. Nothing for an empty rectangle.
void DrawRoundedHighlight(HDC dc, const RECT& rect, COLORREF colour, bool pressed, int dpi, COLORREF bandColour,
                          int bandHeight);

} // namespace PlvTheme
