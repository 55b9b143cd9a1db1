/*
 * Checks the colours the program paints with: the palette built for a background, the arithmetic
 * behind it, and a highlight drawn into a bitmap. The palette tests flatten a palette into a list
 * and compare it with a table of red, green and blue values by index, so the list and the tables
 * must keep the same order. Mix, Luma and WithLightness are also tested by themselves, which helps
 * to trace a wrong palette to the step that caused it.
 */
#include "appearance/Palette.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Rgb {
    int r, g, b;
};

// The thirteen colours of a palette in field order, as (r, g, b).
std::vector<COLORREF> Colours(const Palette& p)
{
    // This order gives the table rows their meaning. A colour added to Palette is compared only
    // once it is added here and to the tables.
    return {p.Frame,   p.Accent,     p.Text,       p.DimText, p.HotFill,      p.ButtonFill, p.SoftFill,
            p.BoxFill, p.Grip,       p.CornerGrip, p.SplitterDots, p.Mark,    p.NewHighlight};
}

void ExpectPalette(const Palette& p, const std::vector<Rgb>& expected, bool dark)
{
    std::vector<COLORREF> got = Colours(p);
    // The size check keeps the loop from reading past the shorter list. A failure returns from
    // this helper only, so the caller goes on to its next palette.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); i++) {
        // The index in the message counts from 0 in the order of Colours, so field 4 is HotFill.
        EXPECT_EQ(GetRValue(got[i]), expected[i].r) << "field " << i;
        EXPECT_EQ(GetGValue(got[i]), expected[i].g) << "field " << i;
        EXPECT_EQ(GetBValue(got[i]), expected[i].b) << "field " << i;
    }
    EXPECT_EQ(p.Dark, dark);
}

const std::vector<Rgb> FixedDark = {{55, 55, 55},    {40, 100, 180},  {220, 220, 220}, {110, 110, 110}, {33, 54, 82},
                                    {55, 55, 55},    {31, 42, 57},    {45, 45, 45},    {120, 130, 145}, {130, 130, 130},
                                    {220, 220, 220}, {90, 150, 240},  {34, 60, 42}};
const std::vector<Rgb> FixedLight = {{225, 235, 245}, {0, 120, 215},   {30, 30, 30},    {150, 150, 150},
                                     {204, 232, 255}, {225, 235, 245}, {232, 242, 252}, {255, 255, 255},
                                     {130, 140, 155}, {140, 130, 100}, {255, 255, 255}, {0, 120, 215},
                                     {222, 244, 222}};

TEST(PaletteFixed, WithoutBackgroundTheThemeChoosesAndTheMeanIsIgnored)
{
    // Black, white and middle grey lie far enough apart to show up in the result if the mean were
    // used.
    for (COLORREF mean : {RGB(0, 0, 0), RGB(255, 255, 255), RGB(128, 128, 128)}) {
        ExpectPalette(PlvTheme::MakePalette(false, mean, true), FixedDark, true);
        ExpectPalette(PlvTheme::MakePalette(false, mean, false), FixedLight, false);
    }
}

// One background: its mean colour, the palette expected from it, and whether that palette counts
// as dark. The text in what also becomes part of the test's name.
struct MadeCase {
    const char* what;
    COLORREF mean;
    std::vector<Rgb> colours;
    bool dark;
};

class PaletteMade : public testing::TestWithParam<MadeCase> {};

TEST_P(PaletteMade, ComputedFromTheMeanColour)
{
    const MadeCase& c = GetParam();
    // The theme flag has no say once there is a background.
    ExpectPalette(PlvTheme::MakePalette(true, c.mean, true), c.colours, c.dark);
    ExpectPalette(PlvTheme::MakePalette(true, c.mean, false), c.colours, c.dark);
}

// The rows tie in with the other tests. Accent equals WithLightness of the mean, at 0.68 in the
// dark rows and 0.55 in the light ones: navy 20,40,80 gives 149,165,198 in both tables. Frame
// agrees with Mix of the mean 35 percent towards Accent: for navy's red, 20 + 129 x 35 / 100 =
// 65.15, cut to 65. A change to Mix or WithLightness therefore shows up here as well.
INSTANTIATE_TEST_SUITE_P(
    Table, PaletteMade,
    testing::Values(
        // Luma exactly 128: light; a grey accent at lightness 0.55.
        MadeCase{"grey", RGB(128, 128, 128),
                 {{132, 132, 132}, {140, 140, 140}, {30, 30, 30}, {150, 150, 150}, {131, 131, 131}, {131, 131, 131},
                  {129, 129, 129}, {204, 204, 204}, {119, 119, 119}, {119, 119, 119}, {255, 255, 255}, {0, 120, 215},
                  {113, 135, 120}},
                 false},
        // One step below the boundary: dark, a nearly grey colour keeps its grey.
        MadeCase{"below grey", RGB(127, 128, 128),
                 {{143, 144, 144}, {173, 174, 174}, {235, 235, 240}, {187, 187, 190}, {152, 153, 153}, {152, 153, 153},
                  {139, 140, 140}, {146, 147, 147}, {197, 198, 198}, {197, 198, 198}, {222, 222, 222}, {140, 190, 255},
                  {121, 142, 127}},
                 true},
        MadeCase{"dark navy", RGB(20, 40, 80),
                 {{65, 83, 121}, {149, 165, 198}, {235, 235, 240}, {139, 148, 168}, {67, 83, 115}, {67, 83, 115},
                  {43, 61, 97}, {55, 72, 106}, {180, 192, 215}, {180, 192, 215}, {212, 219, 232}, {140, 190, 255},
                  {32, 70, 87}},
                 true},
        MadeCase{"light amber", RGB(255, 200, 120),
                 {{227, 182, 116}, {175, 147, 106}, {30, 30, 30}, {150, 150, 150}, {231, 185, 116}, {231, 185, 116},
                  {243, 193, 118}, {255, 233, 201}, {149, 125, 91}, {149, 125, 91}, {255, 255, 255}, {0, 120, 215},
                  {217, 195, 113}},
                 false}),
    [](const testing::TestParamInfo<MadeCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameterised test's name,
        // so "below grey" becomes below_grey. The names must also differ from each other.
        std::string name = info.param.what;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

struct MixCase {
    COLORREF colour, target;
    int percent;
    COLORREF expected;
};

TEST(PaletteMix, TruncatesTowardTheStartAndStaysInRange)
{
    // In the last row a half step of 127.5 is cut to 127 in both directions: 0 rises to 127, while
    // 255 falls to 128.
    const MixCase cases[] = {
        {RGB(200, 200, 200), RGB(0, 0, 0), 15, RGB(170, 170, 170)},     // 200 - 30
        {RGB(10, 10, 10), RGB(255, 255, 255), 99, RGB(252, 252, 252)},  // 10 + 242.55 -> 252
        {RGB(1, 2, 3), RGB(0, 0, 0), 50, RGB(1, 1, 2)},                 // -0.5 -> 0, -1, -1.5 -> -1
        {RGB(0, 0, 0), RGB(255, 255, 255), 100, RGB(255, 255, 255)},
        {RGB(255, 255, 255), RGB(0, 0, 0), 100, RGB(0, 0, 0)},
        {RGB(0, 128, 255), RGB(255, 128, 0), 0, RGB(0, 128, 255)},
        {RGB(0, 255, 0), RGB(255, 0, 255), 50, RGB(127, 128, 127)},
    };
    for (const MixCase& c : cases)
        EXPECT_EQ(PlvTheme::Mix(c.colour, c.target, c.percent), c.expected) << c.percent;
}

TEST(PaletteLuma, Rec709Weights)
{
    EXPECT_EQ(PlvTheme::Luma(RGB(128, 128, 128)), 128u);
    // 127 x 0.2126 + 128 x 0.7874 is about 127.79, so the result is cut, not rounded. This is what
    // puts "below grey" on the dark side of 128.
    EXPECT_EQ(PlvTheme::Luma(RGB(127, 128, 128)), 127u);
    EXPECT_EQ(PlvTheme::Luma(RGB(255, 255, 255)), 255u);
    EXPECT_EQ(PlvTheme::Luma(RGB(0, 0, 0)), 0u);
    EXPECT_EQ(PlvTheme::Luma(RGB(0, 255, 0)), 182u); // green weighs most
    EXPECT_EQ(PlvTheme::Luma(RGB(0, 0, 255)), 18u);
}

struct LightnessCase {
    COLORREF colour;
    double lightness;
    COLORREF expected;
};

TEST(PaletteWithLightness, KeepsHueBoundsSaturationSetsLightness)
{
    // Full red at 0.5 with saturation 0.3 spans 0.5 plus and minus 0.15: 0.65 x 255 = 165.75 gives
    // 166 and 0.35 x 255 = 89.25 gives 89, so channels are rounded here. Near grey 127,128,128 is
    // not raised to 0.3, as its palette row shows.
    const LightnessCase cases[] = {
        {RGB(0, 0, 0), 0.68, RGB(173, 173, 173)},         // grey: L x 255 on every channel
        {RGB(255, 255, 255), 0.55, RGB(140, 140, 140)},
        {RGB(255, 0, 0), 0.5, RGB(166, 89, 89)},          // full red: saturation lowered to 0.3
        {RGB(10, 200, 10), 0.55, RGB(106, 175, 106)},     // green sector
        {RGB(20, 40, 80), 0.68, RGB(149, 165, 198)},      // blue sector
        {RGB(250, 250, 252), 0.5, RGB(89, 89, 166)},      // faint tint of a light colour: raised to 0.3
        {RGB(127, 128, 128), 0.0, RGB(0, 0, 0)},
        {RGB(127, 128, 128), 1.0, RGB(255, 255, 255)},
    };
    for (const LightnessCase& c : cases) {
        COLORREF got = PlvTheme::WithLightness(c.colour, c.lightness);
        EXPECT_EQ(got, c.expected) << GetRValue(c.colour) << "," << GetGValue(c.colour) << "," << GetBValue(c.colour)
                                   << " -> " << GetRValue(got) << "," << GetGValue(got) << "," << GetBValue(got);
    }
}

TEST(PaletteHighlight, PaintsShadedRoundedAreaAndIgnoresEmptyRectangles)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
    // one made to match it would have no colours to compare.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 60, 40);
    ReleaseDC(nullptr, screen);
    ASSERT_TRUE(dc && bitmap);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 60, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    RECT empty = {10, 10, 10, 30};
    PlvTheme::DrawRoundedHighlight(dc, empty, RGB(0, 0, 200), false, 96, RGB(255, 0, 0), 0);
    // The point lies on the line where the rectangle's left and right edges meet, so a stray
    // outline would show here.
    EXPECT_EQ(GetPixel(dc, 10, 20), RGB(255, 255, 255));

    RECT box = {0, 0, 60, 40};
    PlvTheme::DrawRoundedHighlight(dc, box, RGB(0, 0, 200), false, 96, RGB(255, 0, 0), 0);
    // Both points lie in the middle column, away from the rounded corners. Only their order is
    // compared, not exact shades.
    COLORREF top = GetPixel(dc, 30, 6);
    COLORREF bottom = GetPixel(dc, 30, 35);
    // Not pressed: lit at the top, shaded at the bottom; the rounded corner stays outside.
    EXPECT_GT(GetRValue(top), GetRValue(bottom));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));

    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace
