/*
 * Chooses the colours for the parts the program paints itself and draws rounded highlights with
 * them. MakePalette is the centre: without a background it returns one of two fixed tables; with
 * one it judges dark or light by Luma, derives an accent through WithLightness and blends further
 * colours from the two with Mix. WindowPalette and WidgetsPalette feed it background 0 or 1.
 * Nothing is cached here, so every call asks for the background and theme again.
 */
#include "appearance/Palette.h"

#include "appearance/Backgrounds.h"
#include "appearance/Theme.h"

#include <algorithm>
#include <cmath>

namespace PlvTheme {

namespace {

const COLORREF White = RGB(255, 255, 255);
const COLORREF Black = RGB(0, 0, 0);

// Filled by position, so a field added to or moved in Palette must be matched in both tables.
// Unlike a computed palette, ButtonFill and CornerGrip have colours of their own here.
const Palette DarkPalette = {
    RGB(55, 55, 55),    RGB(40, 100, 180),  RGB(220, 220, 220), RGB(110, 110, 110), RGB(33, 54, 82),
    RGB(55, 55, 55),    RGB(31, 42, 57),    RGB(45, 45, 45),    RGB(120, 130, 145), RGB(130, 130, 130),
    RGB(220, 220, 220), RGB(90, 150, 240),  RGB(34, 60, 42),    true,
};

const Palette LightPalette = {
    RGB(225, 235, 245), RGB(0, 120, 215),   RGB(30, 30, 30),    RGB(150, 150, 150), RGB(204, 232, 255),
    RGB(225, 235, 245), RGB(232, 242, 252), RGB(255, 255, 255), RGB(130, 140, 155), RGB(140, 130, 100),
    RGB(255, 255, 255), RGB(0, 120, 215),   RGB(222, 244, 222), false,
};

// With c = 200, t = 55 and percent = 35 the step is -5075 / 100 = -50, giving 150; rounding down
// would give 149. The clamp only matters for a percent outside 0..100.
int MixChannel(int c, int t, int percent)
{
    // C++ integer division truncates toward zero, which is the rounding the colours are made with.
    return std::clamp(c + (t - c) * percent / 100, 0, 255);
}

int Scale(int n, int dpi)
{
    // MulDiv rounds to the nearest integer, so 1 pixel at 144 DPI becomes 2 and 6 become 9. A dpi
    // of zero or less counts as 96.
    return MulDiv(n, dpi > 0 ? dpi : 96, 96);
}

} // namespace

COLORREF Mix(COLORREF colour, COLORREF target, int percent)
{
    return RGB(MixChannel(GetRValue(colour), GetRValue(target), percent),
               MixChannel(GetGValue(colour), GetGValue(target), percent),
               MixChannel(GetBValue(colour), GetBValue(target), percent));
}

unsigned Luma(COLORREF colour)
{
    // The weights add up to 10000, so white gives exactly 255 and a grey gives its own channel
    // value.
    return (2126u * GetRValue(colour) + 7152u * GetGValue(colour) + 722u * GetBValue(colour)) / 10000u;
}

// Goes from RGB to hue and saturation, then back to RGB at the new lightness. For example (40, 60,
// 100) has hue 3.67 and saturation 0.43, which is limited to 0.3; at lightness 0.68 the result is
// (149, 165, 198).
COLORREF WithLightness(COLORREF colour, double lightness)
{
    double r = GetRValue(colour) / 255.0;
    double g = GetGValue(colour) / 255.0;
    double b = GetBValue(colour) / 255.0;
    double high = std::max({r, g, b});
    double low = std::min({r, g, b});
    double d = high - low;
    double h = 0;
    double s = 0;
    // Also keeps the divisions below away from zero: the saturation's divisor vanishes only for
    // pure black or white, where d is 0 too.
    if (d > 1e-6) {
        double l0 = (high + low) / 2;
        s = d / (1 - std::fabs(2 * l0 - 1));
        // Hue is counted in sixths of the colour circle, 0 up to but not including 6. Adding 6
        // before fmod keeps it from going negative when red is highest and blue exceeds green.
        if (high == r)
            h = std::fmod((g - b) / d + 6, 6);
        else if (high == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
    }
    // Nearly grey colours keep their grey; the others get a saturation that neither shouts nor
    // fades into grey.
    if (s >= 0.04)
        s = std::clamp(1.2 * s, 0.18, 0.3);
    // c is the spread between the highest and lowest channel, x the middle channel above the
    // lowest, and m the amount added to all three to reach the wanted lightness.
    double c = (1 - std::fabs(2 * lightness - 1)) * s;
    double x = c * (1 - std::fabs(std::fmod(h, 2) - 1));
    double m = lightness - c / 2;
    double r1 = 0, g1 = 0, b1 = 0;
    switch (static_cast<int>(h) % 6) {
    case 0: r1 = c, g1 = x; break;
    case 1: r1 = x, g1 = c; break;
    case 2: g1 = c, b1 = x; break;
    case 3: g1 = x, b1 = c; break;
    case 4: r1 = x, b1 = c; break;
    default: r1 = c, b1 = x; break;
    }
    auto channel = [m](double v) { return static_cast<int>(std::clamp(std::lround((v + m) * 255), 0L, 255L)); };
    return RGB(channel(r1), channel(g1), channel(b1));
}

Palette MakePalette(bool hasBackground, COLORREF bg, bool dark)
{
    if (!hasBackground)
        return dark ? DarkPalette : LightPalette;
    // From here on the dark argument is ignored. Dark and Accent come first because the colours
    // below depend on them.
    Palette p{};
    p.Dark = Luma(bg) < 128;
    COLORREF a = WithLightness(bg, p.Dark ? 0.68 : 0.55);
    p.Frame = Mix(bg, a, 35);
    p.Accent = a;
    if (p.Dark) {
        p.Text = RGB(235, 235, 240);
        p.DimText = Mix(RGB(235, 235, 240), bg, 45);
        p.HotFill = Mix(bg, White, 20);
        p.SoftFill = Mix(bg, White, 10);
        p.BoxFill = Mix(bg, White, 15);
        p.Grip = Mix(a, White, 30);
        p.SplitterDots = Mix(a, White, 60);
        p.Mark = RGB(140, 190, 255);
        p.NewHighlight = Mix(bg, RGB(90, 210, 120), 18);
    } else {
        p.Text = RGB(30, 30, 30);
        p.DimText = RGB(150, 150, 150);
        p.HotFill = Mix(bg, a, 30);
        p.SoftFill = Mix(bg, a, 15);
        p.BoxFill = Mix(bg, White, 60);
        p.Grip = Mix(a, Black, 15);
        p.SplitterDots = White;
        p.Mark = RGB(0, 120, 215);
        p.NewHighlight = Mix(bg, RGB(40, 170, 80), 18);
    }
    p.ButtonFill = p.HotFill;
    p.CornerGrip = p.Grip;
    return p;
}

Palette WindowPalette()
{
    // The mean colour is fetched even when there is nothing to draw; MakePalette then leaves it
    // unused.
    return MakePalette(PlvBackgrounds::IsDrawable(0), PlvBackgrounds::MeanColour(0), IsDark());
}

Palette WidgetsPalette()
{
    return MakePalette(PlvBackgrounds::IsDrawable(1), PlvBackgrounds::MeanColour(1), IsDark());
}

void DrawRoundedHighlight(HDC dc, const RECT& rect, COLORREF colour, bool pressed, int dpi, COLORREF bandColour,
                          int bandHeight)
{
    if (!dc || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    int r = Scale(6, dpi);
    int w = std::max(1, Scale(1, dpi));
    COLORREF light = Mix(colour, White, 55);
    COLORREF shade = Mix(colour, Black, 14);
    COLORREF top = pressed ? shade : light;
    COLORREF bottom = pressed ? light : shade;

    int saved = SaveDC(dc);
    // The region leaves out its right and bottom edge, hence the extra pixel. RGN_AND keeps any
    // clipping the caller has already set.
    HRGN clip = CreateRoundRectRgn(rect.left, rect.top, rect.right + 1, rect.bottom + 1, 2 * r, 2 * r);
    if (clip)
        ExtSelectClipRgn(dc, clip, RGN_AND);

    TRIVERTEX vertices[2] = {};
    vertices[0].x = rect.left;
    vertices[0].y = rect.top;
    // TRIVERTEX channels are 16 bits wide, so the 8-bit value goes into the high byte.
    vertices[0].Red = static_cast<COLOR16>(GetRValue(top) << 8);
    vertices[0].Green = static_cast<COLOR16>(GetGValue(top) << 8);
    vertices[0].Blue = static_cast<COLOR16>(GetBValue(top) << 8);
    vertices[1].x = rect.right;
    vertices[1].y = rect.bottom;
    vertices[1].Red = static_cast<COLOR16>(GetRValue(bottom) << 8);
    vertices[1].Green = static_cast<COLOR16>(GetGValue(bottom) << 8);
    vertices[1].Blue = static_cast<COLOR16>(GetBValue(bottom) << 8);
    GRADIENT_RECT span = {0, 1};
    GradientFill(dc, vertices, 2, &span, 1, GRADIENT_FILL_RECT_V);

    HPEN gloss = CreatePen(PS_SOLID, w, Mix(colour, White, 85));
    if (gloss) {
        HGDIOBJ oldPen = SelectObject(dc, gloss);
        // Places the gloss line just inside the border on the light edge: at a width of 1 that is
        // top + 1, or bottom - 2 when pressed.
        int y = pressed ? rect.bottom - w - w / 2 - 1 : rect.top + w + w / 2;
        MoveToEx(dc, rect.left + r / 2, y, nullptr);
        LineTo(dc, rect.right - r / 2, y);
        SelectObject(dc, oldPen);
        DeleteObject(gloss);
    }
    if (bandHeight > 0) {
        RECT band = {rect.left, rect.top, rect.right, rect.top + bandHeight};
        HBRUSH brush = CreateSolidBrush(bandColour);
        if (brush) {
            FillRect(dc, &band, brush);
            DeleteObject(brush);
        }
    }
    // The clip has to go before the border is drawn, or the region would cut into its rounded
    // corners. This also drops the band's limit to the rounded shape.
    RestoreDC(dc, saved);
    if (clip)
        DeleteObject(clip);

    HPEN border = CreatePen(PS_INSIDEFRAME, w, Mix(colour, Black, 38));
    if (border) {
        HGDIOBJ oldPen = SelectObject(dc, border);
        // The hollow brush keeps RoundRect from painting over the gradient. It is a stock object,
        // so only the pen is deleted.
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, 2 * r, 2 * r);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(border);
    }
}

} // namespace PlvTheme
