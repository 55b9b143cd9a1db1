/*
 * Checks how the program settles on dark or light and which fonts it hands out. The theme tests
 * write registry values, both the program's own and those of Windows, and then ask for the
 * decision; since Windows' values are kept after the first read, they must be forgotten before a
 * new value counts. The font tests compare handles as well as sizes, because controls keep the
 * handles they were given. Drawing is checked on a bitmap whose pixels are read straight from
 * memory. The settings are shared by the whole process, so the fixture puts them back before and
 * after each of its tests.
 */
#include "appearance/Theme.h"

#include "appearance/Backgrounds.h"
#include "base/Settings.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// These are Windows' own values for the current user, not the program's. The fixture deletes the
// two that the tests write.
const wchar_t* const Personalize = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

void DeleteValue(const wchar_t* key, const wchar_t* name)
{
    // The result is ignored because the value is often absent already, which is the state wanted.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
}

void WriteSz(const wchar_t* key, const wchar_t* name, const wchar_t* text)
{
    // The size is in bytes and includes the closing null: "12" takes 3 x 2 = 6 bytes.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, text,
                              static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

void WriteDword(const wchar_t* key, const wchar_t* name, DWORD value)
{
    ASSERT_TRUE(PlvSettings::WriteDword(key, name, value));
}

LOGFONTW FontOf(HFONT font)
{
    LOGFONTW logFont = {};
    // For a font handle GetObjectW returns the number of bytes it filled in, so any other number
    // means the handle is not a live font. The structure then stays zeroed.
    EXPECT_EQ(GetObjectW(font, sizeof(logFont), &logFont), static_cast<int>(sizeof(logFont)));
    return logFont;
}

// A white bitmap to draw into, read back pixel by pixel.
class Canvas {
public:
    // A constructor cannot use ASSERT, so a failed creation is only noticed through Ready, which a
    // test must check before it draws or reads.
    Canvas(int width, int height) : width_(width), height_(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // A negative height stores the top row first, so y counts downwards in memory as it does
        // in GDI. At 32 bits a pixel the rows need no padding, and pixel x, y is simply at y *
        // width + x.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        RECT all = {0, 0, width, height};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas()
    {
        // The bitmap must leave the DC before it can be deleted. Its pixel memory goes with it, so
        // bits_ is of no use afterwards.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Dc() const { return dc_; }
    bool Ready() const { return dc_ && bitmap_ && bits_; }
    // Tells whether a pixel is anything but pure white, so the pale edge of smoothed text counts
    // as ink too. The point must lie inside the bitmap, since it is not checked.
    bool Inked(int x, int y) const
    {
        // GDI may hold drawing calls back in a batch. Reading the memory without flushing could
        // miss the latest ones.
        GdiFlush();
        // The top byte of a 32-bit pixel carries no colour, so it is masked off before the
        // comparison with white.
        return (bits_[y * width_ + x] & 0xFFFFFF) != 0xFFFFFF;
    }
    // The right and bottom edges are not counted, as usual for a RECT, so an area of 40 by 40
    // covers pixels 0 to 39.
    int InkedCount(const RECT& area) const
    {
        int count = 0;
        for (int y = area.top; y < area.bottom; y++)
            for (int x = area.left; x < area.right; x++)
                count += Inked(x, y) ? 1 : 0;
        return count;
    }

private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    std::uint32_t* bits_ = nullptr;
};

// Starts each test from the same point: no stored settings, no Windows theme values, default font
// size and the dark theme. TearDown repeats this because the settings live as long as the process
// and would otherwise reach tests without this fixture.
class ThemeTest : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        DeleteValue(Personalize, L"AppsUseLightTheme");
        DeleteValue(Personalize, L"SystemUsesLightTheme");
        // Must come after the two deletions, or a read in between could bring the old values back
        // into memory.
        PlvTheme::ForgetWindowsTheme();
        PlvTheme::SetFontSizeSetting(0);
        PlvTheme::SetThemeSetting(PlvTheme::ThemeDark);
        PlvBackgrounds::Apply(L"", 0);
    }
    void TearDown() override
    {
        DeleteValue(Personalize, L"AppsUseLightTheme");
        DeleteValue(Personalize, L"SystemUsesLightTheme");
        PlvTheme::ForgetWindowsTheme();
        PlvTheme::SetFontSizeSetting(0);
        PlvTheme::SetThemeSetting(PlvTheme::ThemeDark);
        PlvBackgrounds::Apply(L"", 0);
    }
};

TEST_F(ThemeTest, FontSizeReadsOnlyOfferedSizes)
{
    EXPECT_EQ(PlvTheme::ReadFontSize(), 0u); // absent
    WriteDword(PlvSettings::AppearanceKey, L"FontSize", 15);
    EXPECT_EQ(PlvTheme::ReadFontSize(), 0u);
    WriteDword(PlvSettings::AppearanceKey, L"FontSize", 12);
    EXPECT_EQ(PlvTheme::ReadFontSize(), 12u);
    // 12 is an offered size, so the 0 that follows comes from the value's type and not from its
    // number.
    WriteSz(PlvSettings::AppearanceKey, L"FontSize", L"12");
    EXPECT_EQ(PlvTheme::ReadFontSize(), 0u);

    // Not offered is written back as the default, and the setting in memory is left alone.
    PlvTheme::SetFontSizeSetting(14);
    ASSERT_TRUE(PlvTheme::SaveFontSize(15));
    // Starts at a number that is neither saved nor expected, so the 0 below must come from the
    // registry.
    DWORD stored = 99;
    ASSERT_TRUE(PlvSettings::ReadDword(PlvSettings::AppearanceKey, L"FontSize", stored));
    EXPECT_EQ(stored, 0u);
    EXPECT_EQ(PlvTheme::FontSizeSetting(), 14u);
    ASSERT_TRUE(PlvTheme::SaveFontSize(20));
    EXPECT_EQ(PlvTheme::ReadFontSize(), 20u);

    // The result tells whether the size is offered, not whether the setting changed: 15 returns
    // false, yet the setting goes from 14 to 0.
    EXPECT_FALSE(PlvTheme::SetFontSizeSetting(15));
    EXPECT_EQ(PlvTheme::FontSizeSetting(), 0u);
    EXPECT_TRUE(PlvTheme::SetFontSizeSetting(8));
    EXPECT_EQ(PlvTheme::FontSizeSetting(), 8u);
}

TEST_F(ThemeTest, BaseAndTitlePointsFollowTheSetting)
{
    // The base font is one point smaller than the chosen size, and the title two points larger
    // than the base: 10 gives 9 and 11. The default setting 0 gives a base of 8, the same as
    // choosing 9.
    struct {
        unsigned setting;
        int base;
    } cases[] = {{0, 8}, {8, 7}, {9, 8}, {10, 9}, {20, 19}};
    for (auto c : cases) {
        PlvTheme::SetFontSizeSetting(c.setting);
        EXPECT_EQ(PlvTheme::BaseFontPoints(), c.base) << c.setting;
        EXPECT_EQ(PlvTheme::TitleFontPoints(), c.base + 2) << c.setting;
    }
    PlvTheme::SetFontSizeSetting(0);
    // Windows' own size depends on the machine, so it is compared with itself instead of a fixed
    // number.
    int windows = PlvTheme::DefaultFontSize(96);
    EXPECT_GT(windows, 0);
    EXPECT_EQ(PlvTheme::EffectiveFontSize(96), windows);
    EXPECT_EQ(PlvTheme::DefaultFontSize(0), windows); // 0 counts as 96
    PlvTheme::SetFontSizeSetting(13);
    EXPECT_EQ(PlvTheme::EffectiveFontSize(96), 13);
}

TEST_F(ThemeTest, ThemeReadsDarkWhenAbsentAndLightWhenOutOfRange)
{
    // An absent value means dark, but a number out of range means light. The two text rows hold
    // "0" and "2", which would give light and as Windows if they were parsed; dark shows that the
    // wrong type counts as absent.
    struct {
        const wchar_t* text; // REG_SZ when set
        int dword;           // -1: absent
        unsigned expected;
    } cases[] = {{nullptr, -1, PlvTheme::ThemeDark}, {nullptr, 0, PlvTheme::ThemeLight},
                 {nullptr, 1, PlvTheme::ThemeDark},  {nullptr, 2, PlvTheme::ThemeAsWindows},
                 {nullptr, 3, PlvTheme::ThemeLight}, {nullptr, 7, PlvTheme::ThemeLight},
                 {L"0", -1, PlvTheme::ThemeDark},    {L"2", -1, PlvTheme::ThemeDark}};
    for (auto c : cases) {
        // Clears the previous row's value, so that the text rows and the absent row do not see a
        // number left from before.
        DeleteValue(PlvSettings::AppearanceKey, L"Theme");
        if (c.text)
            WriteSz(PlvSettings::AppearanceKey, L"Theme", c.text);
        if (c.dword >= 0)
            WriteDword(PlvSettings::AppearanceKey, L"Theme", static_cast<DWORD>(c.dword));
        EXPECT_EQ(PlvTheme::ReadTheme(), c.expected) << (c.text ? "text" : "dword") << " " << c.dword;
    }

    ASSERT_TRUE(PlvTheme::SaveTheme(9));
    EXPECT_EQ(PlvTheme::ReadTheme(), PlvTheme::ThemeLight);
    ASSERT_TRUE(PlvTheme::SaveTheme(PlvTheme::ThemeAsWindows));
    EXPECT_EQ(PlvTheme::ReadTheme(), PlvTheme::ThemeAsWindows);

    PlvTheme::SetThemeSetting(3);
    EXPECT_EQ(PlvTheme::ThemeSetting(), PlvTheme::ThemeLight);
    PlvTheme::SetThemeSetting(2);
    EXPECT_EQ(PlvTheme::ThemeSetting(), PlvTheme::ThemeAsWindows);
    EXPECT_STREQ(PlvTheme::ThemeName(0), L"Light");
    EXPECT_STREQ(PlvTheme::ThemeName(1), L"Dark");
    EXPECT_STREQ(PlvTheme::ThemeName(2), L"As Windows");
    EXPECT_STREQ(PlvTheme::ThemeName(7), L"Light");
}

TEST(ThemeDecision, AsWindowsRules)
{
    using W = PlvTheme::WindowsTheme;
    // The fields are filled by position: whether the background follows the taskbar, whether the
    // taskbar's colour is known, that colour, then for the system value and the apps value each a
    // flag that it is present and its number. Without the taskbar only an apps value of 0 gives
    // dark. With it a known colour decides first, and otherwise any system value but 1, or none,
    // gives dark. In the four colour rows the system value alone would give the opposite answer,
    // which shows that the colour wins. Blue 0,120,215 weighs 587 x 120 + 114 x 215 = 94950, below
    // 128000, so it is dark.
    struct {
        const char* what;
        W theme;
        bool dark;
    } cases[] = {
        {"apps value absent (older Windows)", W{}, false},
        {"apps dark", W{false, false, 0, false, 0, true, 0}, true},
        {"apps light", W{false, false, 0, false, 0, true, 1}, false},
        {"system dark does not count without the taskbar", W{false, false, 0, true, 0, true, 1}, false},
        {"taskbar, no system value", W{true, false, 0, false, 0, true, 1}, true},
        {"taskbar, system light", W{true, false, 0, true, 1, true, 0}, false},
        {"taskbar, system 2", W{true, false, 0, true, 2, true, 1}, true},
        {"taskbar colour grey is 128000 exactly: light", W{true, true, RGB(128, 128, 128), true, 0, true, 0}, false},
        {"taskbar colour one below", W{true, true, RGB(127, 128, 128), true, 1, true, 1}, true},
        {"taskbar colour white", W{true, true, RGB(255, 255, 255), false, 0, false, 0}, false},
        {"taskbar colour blue (601 weights)", W{true, true, RGB(0, 120, 215), true, 1, true, 1}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlvTheme::DecideWindowsDark(c.theme), c.dark) << c.what;
}

TEST_F(ThemeTest, AsWindowsFollowsWindowsValues)
{
    PlvTheme::SetThemeSetting(PlvTheme::ThemeAsWindows);
    // A background that does not follow the taskbar: the apps' value decides.
    PlvBackgrounds::Apply(L"rgb:102030", 0);
    EXPECT_FALSE(PlvTheme::IsDark());
    EXPECT_FALSE(PlvTheme::AppsUseDark());
    // Windows' values are read once and kept until Windows announces a change, as it does
    // after writing them: a write alone changes nothing drawn.
    WriteDword(Personalize, L"AppsUseLightTheme", 0);
    // The system value is set against the apps' value, so the dark answer below can only come from
    // the apps.
    WriteDword(Personalize, L"SystemUsesLightTheme", 1);
    EXPECT_FALSE(PlvTheme::IsDark());
    EXPECT_FALSE(PlvTheme::AppsUseDark());
    PlvTheme::ForgetWindowsTheme();
    EXPECT_TRUE(PlvTheme::IsDark());
    EXPECT_TRUE(PlvTheme::WindowsIsDark());
    EXPECT_TRUE(PlvTheme::AppsUseDark());
    WriteDword(Personalize, L"AppsUseLightTheme", 1);
    PlvTheme::ForgetWindowsTheme();
    EXPECT_FALSE(PlvTheme::IsDark());
    // Parsed as a number this text would mean dark, so the light answer shows that it was not
    // used.
    WriteSz(Personalize, L"AppsUseLightTheme", L"0"); // wrong type reads as absent
    PlvTheme::ForgetWindowsTheme();
    EXPECT_FALSE(PlvTheme::IsDark());

    // The fixed settings ignore Windows.
    WriteDword(Personalize, L"AppsUseLightTheme", 0);
    PlvTheme::ForgetWindowsTheme();
    PlvTheme::SetThemeSetting(PlvTheme::ThemeLight);
    EXPECT_FALSE(PlvTheme::IsDark());
    // WindowsIsDark goes on reporting Windows' own state, even though the fixed light setting has
    // just made IsDark false.
    EXPECT_TRUE(PlvTheme::WindowsIsDark());
    PlvTheme::SetThemeSetting(PlvTheme::ThemeDark);
    WriteDword(Personalize, L"AppsUseLightTheme", 1);
    PlvTheme::ForgetWindowsTheme();
    EXPECT_TRUE(PlvTheme::IsDark());
}

TEST_F(ThemeTest, AsWindowsWithTaskbarBackgroundFollowsTheTaskbarsLightness)
{
    // Wine's taskbar cannot be measured (it hides itself), so the background takes the colour of
    // Windows' settings, and As Windows decides from that colour.
    PlvBackgrounds::ForgetTaskbarMemory();
    PlvTheme::SetThemeSetting(PlvTheme::ThemeAsWindows);
    WriteDword(Personalize, L"AppsUseLightTheme", 0);
    WriteDword(Personalize, L"SystemUsesLightTheme", 1);
    PlvTheme::ForgetWindowsTheme();
    PlvBackgrounds::Apply(L"TaskBar", 0);
    COLORREF colour = 0;
    ASSERT_TRUE(PlvBackgrounds::TaskbarColourInUse(colour));
    // 238 on each channel weighs 238000, well above the limit of 128000, so the theme is light
    // although the apps' value says dark.
    EXPECT_EQ(colour, 0xEEEEEEu);
    EXPECT_FALSE(PlvTheme::IsDark()); // the apps' dark value does not count
    WriteDword(Personalize, L"SystemUsesLightTheme", 0);
    WriteDword(Personalize, L"AppsUseLightTheme", 1);
    // The order matters: Windows' values are forgotten first, so that the background, when it is
    // loaded again, takes its colour from the new ones.
    PlvTheme::ForgetWindowsTheme();
    PlvBackgrounds::Reload();
    ASSERT_TRUE(PlvBackgrounds::TaskbarColourInUse(colour));
    // Either dark grey will do, since both lie far below the limit: 16 on each channel weighs
    // 16000 and 28 weighs 28000.
    EXPECT_TRUE(colour == 0x101010u || colour == 0x1C1C1Cu) << colour;
    EXPECT_TRUE(PlvTheme::IsDark());
    PlvBackgrounds::Apply(L"", 0);
}

TEST_F(ThemeTest, BaseFontHeightScalesWithDpi)
{
    // The default base of 8 points becomes 8 x dpi / 72, rounded: 10.67 gives 11 at 96 and 21.33
    // gives 21 at 192. The minus sign asks GDI for the height of the characters without the extra
    // space above them.
    struct {
        int dpi;
        LONG height;
    } cases[] = {{96, -11}, {120, -13}, {144, -16}, {192, -21}};
    Canvas canvas(8, 8);
    ASSERT_TRUE(canvas.Ready());
    int measured[4] = {};
    for (int i = 0; i < 4; i++) {
        HFONT font = PlvTheme::BaseFont(cases[i].dpi);
        ASSERT_NE(font, nullptr);
        LOGFONTW logFont = FontOf(font);
        EXPECT_EQ(logFont.lfHeight, cases[i].height) << cases[i].dpi;
        EXPECT_EQ(logFont.lfWeight, FW_NORMAL);
        // GetObjectW reports the face that was asked for, so this holds even where the font is not
        // installed and another is drawn instead.
        EXPECT_STREQ(logFont.lfFaceName, L"Segoe UI");
        // The text metrics describe the font GDI really uses, which the requested height alone
        // does not prove. The old font goes back so that the DC does not hold on to this one.
        HGDIOBJ old = SelectObject(canvas.Dc(), font);
        TEXTMETRICW metrics = {};
        GetTextMetricsW(canvas.Dc(), &metrics);
        SelectObject(canvas.Dc(), old);
        measured[i] = metrics.tmHeight;
        if (i > 0) {
            EXPECT_GT(measured[i], measured[i - 1]) << cases[i].dpi;
        }
    }
    // The drawn text at 192 DPI is twice as tall as at 96, give or take the rounding.
    EXPECT_NEAR(measured[3], 2 * measured[0], 2);
    // Comparing handles, not just sizes, shows that 0 shares the entry of 96 and that no second
    // font is made.
    EXPECT_EQ(PlvTheme::BaseFont(0), PlvTheme::BaseFont(96));
    EXPECT_EQ(PlvTheme::BaseFontForDpi(144), PlvTheme::BaseFont(144));
}

TEST_F(ThemeTest, TitleIconAndMessageFontsTakeTheirSizes)
{
    // A setting of 12 gives a base of 11, titles of 13, icons of 14 and messages of 12, the
    // setting itself. The heights follow as points x dpi / 72, so the message font at 192 DPI is
    // 32 high.
    PlvTheme::SetFontSizeSetting(12); // base 11
    EXPECT_EQ(FontOf(PlvTheme::BaseFont(96)).lfHeight, -MulDiv(11, 96, 72));
    EXPECT_EQ(FontOf(PlvTheme::TitleFont(144)).lfHeight, -MulDiv(13, 144, 72));
    LOGFONTW semibold = FontOf(PlvTheme::TitleSemiboldFont(96));
    EXPECT_EQ(semibold.lfHeight, -MulDiv(13, 96, 72));
    EXPECT_STREQ(semibold.lfFaceName, L"Segoe UI Semibold");
    LOGFONTW icon = FontOf(PlvTheme::IconFont(120));
    EXPECT_EQ(icon.lfHeight, -MulDiv(14, 120, 72));
    EXPECT_STREQ(icon.lfFaceName, L"Segoe MDL2 Assets");
    EXPECT_EQ(FontOf(PlvTheme::MessageFont(192)).lfHeight, -MulDiv(12, 192, 72));

    // The default size takes Windows' message font as it is at that DPI.
    PlvTheme::SetFontSizeSetting(0);
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    ASSERT_TRUE(SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, 96));
    EXPECT_EQ(FontOf(PlvTheme::MessageFont(96)).lfHeight, metrics.lfMessageFont.lfHeight);
    EXPECT_STREQ(FontOf(PlvTheme::MessageFont(96)).lfFaceName, metrics.lfMessageFont.lfFaceName);
}

// A control given a font at one DPI or size keeps it while the window moves on to others.
TEST_F(ThemeTest, FontsHandedOutStayAliveAcrossDpiAndSizeChanges)
{
    HFONT base96 = PlvTheme::BaseFont(96);
    HFONT title96 = PlvTheme::TitleFont(96);
    HFONT message96 = PlvTheme::MessageFont(96);
    HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    // WM_SETFONT hands the control the bare handle; the control neither copies the font nor keeps
    // it alive. Deleting the font on a DPI or size change would leave the control drawing with a
    // dead handle.
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(base96), FALSE);

    HFONT base144 = PlvTheme::BaseFont(144);
    PlvTheme::TitleFont(144);
    PlvTheme::MessageFont(144);
    PlvTheme::SetFontSizeSetting(16);
    HFONT base96Larger = PlvTheme::BaseFont(96);
    PlvTheme::TitleFont(96);
    PlvTheme::MessageFont(96);
    EXPECT_NE(base96Larger, base96);
    EXPECT_NE(base144, base96);

    for (HFONT font : {base96, title96, message96, base144}) {
        // GetObjectType returns 0 for a handle that has been deleted, so this shows that the
        // earlier fonts still exist.
        EXPECT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
    }
    HFONT held = reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0));
    EXPECT_EQ(held, base96);
    EXPECT_EQ(FontOf(held).lfHeight, -11);
    DestroyWindow(edit);

    // Back at the first size the first fonts come back, not copies.
    PlvTheme::SetFontSizeSetting(0);
    EXPECT_EQ(PlvTheme::BaseFont(96), base96);
    EXPECT_EQ(PlvTheme::TitleFont(96), title96);
    EXPECT_EQ(PlvTheme::MessageFont(96), message96);
}

// Runs CachedFont on a cache of its own, so the fonts that other tests use are not involved.
TEST(ThemeFontCache, AFailedCreationKeepsTheFontsAlreadyMade)
{
    PlvTheme::FontCache cache;
    // These handles are made-up numbers with no font behind them. The test only tells them apart
    // by value and must not pass them to GDI.
    HFONT first = reinterpret_cast<HFONT>(static_cast<std::uintptr_t>(0x1000));
    HFONT second = reinterpret_cast<HFONT>(static_cast<std::uintptr_t>(0x2000));
    int made = 0;
    // Returns a creation function that yields the given handle and counts its calls. It copies the
    // handle, because the parameter is gone by the time CachedFont calls it, but refers to made,
    // so that the calls add up in one counter.
    auto makes = [&](HFONT font) {
        return [&made, font] {
            made++;
            return font;
        };
    };

    EXPECT_EQ(PlvTheme::CachedFont(cache, 96, 8, makes(nullptr)), nullptr); // nothing made yet
    EXPECT_EQ(PlvTheme::CachedFont(cache, 96, 8, makes(first)), first);
    EXPECT_EQ(PlvTheme::CachedFont(cache, 96, 8, makes(second)), first); // cached: not made again
    // Two calls so far: the failed one and the one that made first. The failure was not
    // remembered, or first would never have been made, and the third request was met from the
    // cache.
    EXPECT_EQ(made, 2);
    // A failure for another DPI hands back the last font made, never a deleted or null one.
    EXPECT_EQ(PlvTheme::CachedFont(cache, 144, 8, makes(nullptr)), first);
    EXPECT_EQ(PlvTheme::CachedFont(cache, 144, 8, makes(second)), second);
    EXPECT_EQ(PlvTheme::CachedFont(cache, 96, 9, makes(nullptr)), second);
    // The creation function given here would fail, but 96 DPI at size 8 is already cached, so
    // first comes back and not second, the last font made.
    EXPECT_EQ(PlvTheme::CachedFont(cache, 96, 8, makes(nullptr)), first);
    // Only 96 at 8 and 144 at 8 were stored. The fallback returned for 96 at 9 did not become an
    // entry.
    EXPECT_EQ(cache.fonts.size(), 2u);
}

TEST(ThemeGlyphs, GlyphsStayLegibleWithoutTheIconFont)
{
    Canvas canvas(40, 40);
    ASSERT_TRUE(canvas.Ready());
    EXPECT_TRUE(PlvTheme::HasGlyph(canvas.Dc(), PlvTheme::BaseFont(96), L'A'));
    // Without a font there is no glyph to find, so the answer must be false and not that of the
    // font already in the DC.
    EXPECT_FALSE(PlvTheme::HasGlyph(canvas.Dc(), nullptr, L'A'));

    // The box is 32 pixels square with its centre at 20,20 and leaves a margin of 4 pixels, in
    // which stray ink can be caught.
    RECT box = {4, 4, 36, 36};
    struct {
        wchar_t glyph;
        POINT inked;  // a point the drawing must cover
        POINT blank;  // a point it must leave alone
    } cases[] = {
        {0xE710, {20, 20}, {8, 8}},   // add: the cross's centre, not the corner
        {0xE72E, {20, 30}, {20, 13}}, // lock: the body, the hollow inside the shackle
        {0xE7E8, {9, 21}, {20, 27}},  // power: the left of the ring, its hollow centre below the bar
        {0x0041, {20, 20}, {6, 6}},   // anything else: a dot
    };
    for (const auto& c : cases) {
        RECT all = {0, 0, 40, 40};
        // Wipes the previous shape, whose ink could otherwise satisfy or spoil the checks of this
        // one.
        FillRect(canvas.Dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        PlvTheme::DrawGlyphShape(canvas.Dc(), box, c.glyph, RGB(0, 0, 0), 32);
        EXPECT_TRUE(canvas.Inked(c.inked.x, c.inked.y)) << std::hex << static_cast<int>(c.glyph);
        EXPECT_FALSE(canvas.Inked(c.blank.x, c.blank.y)) << std::hex << static_cast<int>(c.glyph);
        // The box lies inside the canvas, so equal counts mean that there is no ink in the margin.
        EXPECT_EQ(canvas.InkedCount(all), canvas.InkedCount(box)) << "drawn outside its box";
    }

    // Through the font or through the drawing, the add glyph shows ink in the middle of its button.
    RECT all = {0, 0, 40, 40};
    FillRect(canvas.Dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    PlvTheme::DrawGlyph(canvas.Dc(), box, 0xE710, RGB(0, 0, 0), 96);
    RECT middle = {12, 12, 28, 28};
    // The font and the drawn shape cover different pixels, so only some ink is asked for, more
    // than 8 of the 256 pixels in the middle. The check thus holds with or without the icon font.
    EXPECT_GT(canvas.InkedCount(middle), 8);
}

} // namespace
