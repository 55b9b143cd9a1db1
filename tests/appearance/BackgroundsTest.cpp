#include "appearance/Backgrounds.h"

#include "appearance/Theme.h"
#include "base/Handles.h"
#include "base/Log.h"
#include "base/Payloads.h"
#include "base/Pictures.h"
#include "base/Registry.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "PictureBytes.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <psapi.h>
#include <wincodec.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>

namespace {

void WriteSz(const wchar_t* name, const wchar_t* text)
{
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, name, REG_SZ, text,
                              static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// A taskbar that the tests describe: its facts and its pixels.
class FakeTaskbar : public PlvBackgrounds::TaskbarScreen {
public:
    PlvBackgrounds::TaskbarFacts facts;
    std::vector<DWORD> pixels;
    int copyResult = PlvBackgrounds::CopyOk;
    int looks = 0;

    void Look(HWND, PlvBackgrounds::TaskbarFacts& out) override
    {
        looks++;
        out = facts;
    }
    int Copy(const RECT&, std::vector<DWORD>& out) override
    {
        out = pixels;
        return copyResult;
    }
    // A shown taskbar of 200 × 40 at the bottom of a 1000 × 800 monitor, of one colour.
    void Shown(DWORD colour)
    {
        facts = {};
        facts.found = facts.visible = facts.haveRects = true;
        facts.monitor = {0, 0, 1000, 800};
        facts.taskbar = {0, 760, 200, 800};
        pixels.assign(200 * 40, colour);
    }
};

class BackgroundsTest : public testing::Test {
protected:
    FakeTaskbar taskbar;
    PlvBackgrounds::WindowsColours windows;

    void SetUp() override
    {
        com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        PlvTestSupport::ResetProgramKey();
        PlvTheme::SetThemeSetting(PlvTheme::ThemeDark);
        // No taskbar and dark Windows parts unless a test says otherwise.
        PlvBackgrounds::SetTaskbarSeams(&taskbar, &windows);
        PlvBackgrounds::ForgetTaskbarMemory();
        PlvBackgrounds::SetMenuWindow(nullptr);
    }
    void TearDown() override
    {
        PlvBackgrounds::SetDecodeWindow(nullptr, 0);
        PlvBackgrounds::SetDecodeHookForTests(nullptr);
        PlvBackgrounds::Apply(L"", 0);
        PlvBackgrounds::Apply(L"window", 1);
        PlvBackgrounds::Resize(0, 0, 96, false);
        PlvBackgrounds::SetMenuWindow(nullptr);
        PlvBackgrounds::SetTaskbarSeams(nullptr, nullptr);
        PlvBackgrounds::ForgetTaskbarMemory();
        PlvTestSupport::ResetProgramKey();
        if (SUCCEEDED(com))
            CoUninitialize();
    }

private:
    HRESULT com = E_FAIL;
};

TEST_F(BackgroundsTest, SavedSourcesReadWithTheirDefaults)
{
    EXPECT_EQ(PlvBackgrounds::ReadWindowSource(), L"builtin:glass");
    EXPECT_EQ(PlvBackgrounds::ReadWidgetsSource(), L"window");
    WriteSz(L"Background", L"");
    EXPECT_EQ(PlvBackgrounds::ReadWindowSource(), L""); // present but empty: no background
    WriteSz(L"Background", L"rgb:00ff80");
    WriteSz(L"WidgetsBackground", L"taskbar");
    EXPECT_EQ(PlvBackgrounds::ReadWindowSource(), L"rgb:00ff80");
    EXPECT_EQ(PlvBackgrounds::ReadWidgetsSource(), L"taskbar");
    DWORD number = 5;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, L"Background", REG_DWORD, &number,
                              sizeof(number)),
              ERROR_SUCCESS);
    EXPECT_EQ(PlvBackgrounds::ReadWindowSource(), L"builtin:glass"); // unreadable as text
}

TEST_F(BackgroundsTest, SourcesResolveToTheirKinds)
{
    PlvTestSupport::TempFolder folder;
    std::wstring picture = folder.Path() + L"\\picture.jpg";
    std::ofstream(picture.c_str()) << "not really a picture";
    ASSERT_TRUE(PlvRegistry::WriteMultiString(PlvSettings::AppearanceKey, L"UserColours",
                                              {L"1E90FF\tSky", L"12345\tShort", L"00FF00\t", L"no tab"}));

    struct {
        std::wstring source;
        int kind;
        std::wstring file;
    } cases[] = {
        {L"", PlvBackgrounds::KindNone, L""},
        {L"none", PlvBackgrounds::KindNone, L""},
        {L"taskbar", PlvBackgrounds::KindColour, L""},
        {L"TASKBAR", PlvBackgrounds::KindColour, L""},
        {L"rgb:00ff80", PlvBackgrounds::KindColour, L""},
        {L"rgb:00FF8", PlvBackgrounds::KindNone, L""},
        {L"rgb:00FG80", PlvBackgrounds::KindNone, L""},
        {L"RGB:00ff80", PlvBackgrounds::KindNone, L""}, // prefixes are case-sensitive
        {L"colour:sky", PlvBackgrounds::KindColour, L""},
        {L"colour:Short", PlvBackgrounds::KindNone, L""},
        {L"colour:Rain", PlvBackgrounds::KindNone, L""},
        {L"file:" + picture, PlvBackgrounds::KindImage, picture},
        {L"file:" + folder.Path(), PlvBackgrounds::KindNone, L""}, // a folder is no picture
        {L"file:" + folder.Path() + L"\\missing.png", PlvBackgrounds::KindNone, L""},
        {L"builtin:no-such-design", PlvBackgrounds::KindNone, L""},
        {L"window", PlvBackgrounds::KindNone, L""},
    };
    for (const auto& c : cases) {
        std::wstring file = L"left over";
        EXPECT_EQ(PlvBackgrounds::ResolveSource(c.source, file), c.kind) << PlvText::Utf8(c.source);
        EXPECT_EQ(file, c.file) << PlvText::Utf8(c.source);
    }

    std::vector<PlvBackgrounds::UserColour> colours = PlvBackgrounds::ReadUserColours();
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0].name, L"Sky");
    EXPECT_EQ(colours[0].colour, RGB(0x1E, 0x90, 0xFF));
}

TEST_F(BackgroundsTest, ParseRgbTakesExactlySixHexDigits)
{
    COLORREF colour = 0;
    EXPECT_TRUE(PlvBackgrounds::ParseRgb(L"00ff80", colour));
    EXPECT_EQ(colour, RGB(0, 255, 128));
    EXPECT_TRUE(PlvBackgrounds::ParseRgb(L"AbCdEf", colour));
    EXPECT_EQ(colour, RGB(0xAB, 0xCD, 0xEF));
    for (const wchar_t* wrong : {L"", L"00ff8", L"00ff800", L"00fg80", L" 0ff80", L"0x0ff8"})
        EXPECT_FALSE(PlvBackgrounds::ParseRgb(wrong, colour));
}

TEST_F(BackgroundsTest, NothingDrawableMeansThePlainThemeColour)
{
    // Every source is kept as applied; those that draw nothing leave the plain colour of the theme.
    PlvBackgrounds::Resize(640, 720, 96, false);
    for (const wchar_t* source : {L"rgb:10203", L"colour:Rain", L"", L"builtin:no-such-design", L"file:C:\\none.png"}) {
        EXPECT_FALSE(PlvBackgrounds::Apply(source, 0));
        EXPECT_EQ(PlvBackgrounds::CurrentSource(0), source);
        EXPECT_FALSE(PlvBackgrounds::IsDrawable(0));
    }
    PlvTheme::SetThemeSetting(PlvTheme::ThemeDark);
    EXPECT_EQ(PlvBackgrounds::MeanColour(0), RGB(30, 30, 30));
    EXPECT_EQ(PlvBackgrounds::PlainColour(), RGB(0x1E, 0x1E, 0x1E));
    PlvTheme::SetThemeSetting(PlvTheme::ThemeLight);
    EXPECT_EQ(PlvBackgrounds::MeanColour(0), RGB(255, 251, 240));
    EXPECT_EQ(PlvBackgrounds::MeanColour(1), RGB(255, 251, 240));
    EXPECT_FALSE(PlvBackgrounds::Resize(800, 720, 96, false));
}

TEST_F(BackgroundsTest, TaskbarFollowingIsTheWindowSourceOnly)
{
    PlvBackgrounds::Apply(L"rgb:102030", 0);
    PlvBackgrounds::Apply(L"Taskbar", 1);
    EXPECT_FALSE(PlvBackgrounds::WindowIsTaskbar());
    EXPECT_TRUE(PlvBackgrounds::UsesTaskbar());
    PlvBackgrounds::Apply(L"taskbar", 0);
    PlvBackgrounds::Apply(L"Window", 1);
    EXPECT_TRUE(PlvBackgrounds::WindowIsTaskbar());
    EXPECT_TRUE(PlvBackgrounds::UsesTaskbar());
    EXPECT_EQ(PlvBackgrounds::CurrentSource(1), L"Window");
    COLORREF colour = 0;
    ASSERT_TRUE(PlvBackgrounds::TaskbarColourInUse(colour)); // drawn in the dark fallback
    EXPECT_EQ(colour, 0x101010u);
    PlvBackgrounds::Apply(L"rgb:102030", 0);
    EXPECT_FALSE(PlvBackgrounds::TaskbarColourInUse(colour));
}

TEST_F(BackgroundsTest, ShippedDesignsBesideTheExecutable)
{
    // The listing of a folder: patterns, then landscapes, each in character-code order.
    PlvTestSupport::TempFolder fixture;
    for (const wchar_t* name : {L"tile_waves_light.png", L"tile_waves_dark.png", L"tile_Dots_light.png",
                                L"scene_waves_light.jpg", L"scene_hills_light.jpg", L"tile__light.png",
                                L"tile_nolight.png", L"scene_hills_dark.png"})
        std::ofstream((fixture.Path() + L"\\" + name).c_str()) << "x";
    CreateDirectoryW((fixture.Path() + L"\\tile_folder_light.png").c_str(), nullptr);
    std::vector<PlvBackgrounds::ShippedDesign> designs = PlvBackgrounds::ListDesigns(fixture.Path());
    std::vector<std::wstring> names;
    for (const auto& design : designs)
        names.push_back(design.name + (design.kind == PlvBackgrounds::KindPattern ? L"/pattern" : L"/landscape"));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Dots/pattern", L"waves/pattern", L"hills/landscape",
                                                L"waves/landscape"}));
    ASSERT_EQ(designs.size(), 4u);
    EXPECT_EQ(designs[1].lightFile, fixture.Path() + L"\\tile_waves_light.png");
    EXPECT_EQ(designs[1].darkFile, fixture.Path() + L"\\tile_waves_dark.png");
    EXPECT_EQ(designs[2].darkFile, L""); // a dark file of another extension is not its twin
    EXPECT_TRUE(PlvBackgrounds::ListDesigns(fixture.Path() + L"\\missing").empty());

    // The designs folder beside the executable holds the shipped designs, each with its dark twin;
    // glass, the default, among them.
    std::wstring folder = PlvBackgrounds::DesignsFolder();
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ(folder.substr(folder.size() - 12), L"\\Backgrounds");
    bool glass = false;
    for (const auto& design : PlvBackgrounds::ListDesigns()) {
        EXPECT_FALSE(design.darkFile.empty()) << PlvText::Utf8(design.name);
        glass = glass || design.name == L"glass";
    }
    EXPECT_TRUE(glass);

    // Resolving follows the theme; a design without a dark file takes its light one; a pattern
    // and a landscape of one name are both listed and "builtin:" takes the pattern.
    const wchar_t* added[] = {L"scene_zzhills_light.jpg", L"tile_zzsame_light.png", L"scene_zzsame_light.jpg"};
    for (const wchar_t* name : added)
        std::ofstream((folder + L"\\" + name).c_str()) << "x";
    std::wstring file;
    PlvTheme::SetThemeSetting(PlvTheme::ThemeDark);
    EXPECT_EQ(PlvBackgrounds::ResolveSource(L"builtin:GLASS", file), PlvBackgrounds::KindPattern);
    EXPECT_EQ(file, folder + L"\\tile_glass_dark.png");
    EXPECT_EQ(PlvBackgrounds::ResolveSource(L"builtin:zzhills", file), PlvBackgrounds::KindLandscape);
    EXPECT_EQ(file, folder + L"\\scene_zzhills_light.jpg");
    EXPECT_EQ(PlvBackgrounds::ResolveSource(L"builtin:zzsame", file), PlvBackgrounds::KindPattern);
    EXPECT_EQ(file, folder + L"\\tile_zzsame_light.png");
    int both = 0;
    for (const auto& design : PlvBackgrounds::ListDesigns())
        both += design.name == L"zzsame" ? 1 : 0;
    EXPECT_EQ(both, 2);
    PlvTheme::SetThemeSetting(PlvTheme::ThemeLight);
    EXPECT_EQ(PlvBackgrounds::ResolveSource(L"builtin:glass", file), PlvBackgrounds::KindPattern);
    EXPECT_EQ(file, folder + L"\\tile_glass_light.png");
    EXPECT_EQ(PlvBackgrounds::ResolveSource(L"Builtin:glass", file), PlvBackgrounds::KindNone);
    EXPECT_EQ(PlvBackgrounds::ReadWindowSource(), L"builtin:glass");
    PlvBackgrounds::Resize(640, 720, 96, false);
    EXPECT_TRUE(PlvBackgrounds::Apply(PlvBackgrounds::ReadWindowSource(), 0)); // the default draws
    for (const wchar_t* name : added)
        DeleteFileW((folder + L"\\" + name).c_str());
}

} // namespace

namespace {

TEST_F(BackgroundsTest, ColourNamesAreTrimmedAndUniqueButForTheirOwn)
{
    ASSERT_TRUE(PlvRegistry::WriteMultiString(PlvSettings::AppearanceKey, L"UserColours",
                                              {L"1E90FF\tSky", L"00FF00\tGreen"}));
    EXPECT_EQ(PlvBackgrounds::TrimName(L" \t Sky \r\n"), L"Sky");
    EXPECT_EQ(PlvBackgrounds::TrimName(L"Deep  Sea"), L"Deep  Sea");
    EXPECT_EQ(PlvBackgrounds::TrimName(L"  \t "), L"");

    struct {
        const wchar_t* name;
        const wchar_t* own;
        bool ok;
        const wchar_t* reason;
    } cases[] = {
        {L"Ocean", L"", true, L""},
        {L"  Ocean  ", L"", true, L""},
        {L"sky", L"", false, L"used"},
        {L"  SKY ", L"", false, L"used"},
        {L"SKY", L"Sky", true, L""},        // its own name in another case
        {L"green", L"sky", false, L"used"}, // another colour's name while editing
        {L"   ", L"", false, L"empty"},
        {L"", L"Sky", false, L"empty"},
        {L"Deep\tSea", L"", false, L"empty"},
    };
    for (const auto& c : cases) {
        std::wstring reason = L"left over";
        EXPECT_EQ(PlvBackgrounds::CheckColourName(c.name, c.own, &reason), c.ok) << PlvText::Utf8(c.name);
        EXPECT_EQ(reason, c.reason) << PlvText::Utf8(c.name);
    }
    EXPECT_FALSE(PlvBackgrounds::CheckColourName(L"Green", L""));
}

TEST_F(BackgroundsTest, ScreenPixelReadsWhatTheScreenShows)
{
    // A small top-most window of one colour: the pixel at its middle is that colour.
    HBRUSH brush = CreateSolidBrush(RGB(0x33, 0x66, 0x99));
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = brush;
    windowClass.lpszClassName = L"PlvScreenPixelTest";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"", WS_POPUP, 40, 50,
                                  60, 60, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    COLORREF seen = 0;
    for (int attempt = 0; attempt < 50 && seen != RGB(0x33, 0x66, 0x99); attempt++) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        Sleep(20);
        seen = PlvBackgrounds::ScreenPixel(POINT{70, 80});
    }
    EXPECT_EQ(seen, RGB(0x33, 0x66, 0x99));
    DestroyWindow(window);
    UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
    DeleteObject(brush);

    // Off every screen there is no pixel to read.
    EXPECT_EQ(PlvBackgrounds::ScreenPixel(POINT{-30000, -30000}), 0u);
}

} // namespace

namespace {

using PlvBackgrounds::BackgroundState;

// Pixels of a background painted into a w × h memory picture at the origin.
struct Painted {
    int width;
    std::vector<DWORD> pixels;
    COLORREF At(int x, int y) const
    {
        DWORD p = pixels[static_cast<size_t>(y) * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};

Painted PaintInto(int width, int height, POINT origin, int which)
{
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, width, height};
    PlvBackgrounds::Paint(dc, all, origin, which);
    GdiFlush();
    Painted painted{width, std::vector<DWORD>(static_cast<const DWORD*>(bits),
                                              static_cast<const DWORD*>(bits) + static_cast<size_t>(width) * height)};
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return painted;
}

// Scaled pixels differ between Windows' and Wine's scalers: only the middle of a plain area is compared.
void ExpectNear(COLORREF seen, COLORREF wanted, const char* where)
{
    EXPECT_LE(std::abs(GetRValue(seen) - GetRValue(wanted)), 2) << where;
    EXPECT_LE(std::abs(GetGValue(seen) - GetGValue(wanted)), 2) << where;
    EXPECT_LE(std::abs(GetBValue(seen) - GetBValue(wanted)), 2) << where;
}

TEST_F(BackgroundsTest, PicturesAreDecodedCappedAndMeasured)
{
    PlvTestSupport::TempFolder folder;
    std::wstring black = folder.Path() + L"\\black.png";
    std::wstring huge = folder.Path() + L"\\huge.png";
    std::wstring broken = folder.Path() + L"\\broken.png";
    ASSERT_TRUE(PlvTestSupport::WritePicture(black, 40, 30, [](int, int) { return 0u; }));
    ASSERT_TRUE(PlvTestSupport::WritePicture(huge, 6000, 3000, [](int x, int) { return x < 3000 ? 0x336699u : 0u; }));
    std::ofstream(broken.c_str()) << "not a picture";

    int width = 0, height = 0;
    EXPECT_TRUE(PlvBackgrounds::ImageSize(huge, width, height));
    EXPECT_EQ(width, 4096);
    EXPECT_EQ(height, 2048);
    PlvBackgrounds::DecodedImage image;
    ASSERT_TRUE(PlvBackgrounds::DecodePixels(huge, image));
    EXPECT_EQ(image.width, 4096);
    EXPECT_EQ(image.height, 2048);
    EXPECT_EQ(image.pixels.size(), 4096u * 2048u * 4u);
    // Reduced as it was read, each half keeps its colour to its edge.
    const auto pixel = [&](size_t x, size_t y) {
        const BYTE* at = image.pixels.data() + (y * 4096 + x) * 4;
        return RGB(at[2], at[1], at[0]);
    };
    EXPECT_EQ(pixel(0, 0), RGB(0x33, 0x66, 0x99));
    EXPECT_EQ(pixel(2047, 2047), RGB(0x33, 0x66, 0x99));
    EXPECT_EQ(pixel(2048, 0), RGB(0, 0, 0));
    EXPECT_EQ(pixel(4095, 2047), RGB(0, 0, 0));
    EXPECT_FALSE(PlvBackgrounds::DecodePixels(broken, image));
    EXPECT_EQ(image.width, 0);
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_FALSE(PlvBackgrounds::ImageSize(broken, width, height));
    EXPECT_EQ(width, 0);

    // A user picture's mean is washed toward the theme's plain colour, as its bitmap is.
    PlvBackgrounds::Resize(640, 720, 96, false);
    struct {
        unsigned theme;
        COLORREF mean;
    } themes[] = {{PlvTheme::ThemeLight, RGB(127, 125, 120)}, {PlvTheme::ThemeDark, RGB(15, 15, 15)}};
    for (const auto& t : themes) {
        PlvTheme::SetThemeSetting(t.theme);
        EXPECT_TRUE(PlvBackgrounds::Apply(L"file:" + black, 0));
        EXPECT_EQ(PlvBackgrounds::MeanColour(0), t.mean);
        Painted painted = PaintInto(8, 8, {300, 300}, 0);
        EXPECT_EQ(painted.At(4, 4), t.mean); // a plain picture scales to the same plain colour
    }
    EXPECT_EQ(PlvBackgrounds::ImageWidth(), 40);
    EXPECT_EQ(PlvBackgrounds::ImageHeight(), 30);
    // An unreadable picture draws nothing.
    EXPECT_FALSE(PlvBackgrounds::Apply(L"file:" + broken, 0));
    EXPECT_EQ(PlvBackgrounds::Placement(0).kind, PlvBackgrounds::KindNone);
    EXPECT_EQ(PlvBackgrounds::ImageWidth(), 0);
}

TEST(PictureHeaders, LargePicturesAreReducedToTheCap)
{
    struct {
        unsigned width, height, cappedWidth, cappedHeight;
    } sizes[] = {{6000, 3000, 4096, 2048}, {3000, 6000, 2048, 4096}, {4096, 4096, 4096, 4096},
                 {100000, 1, 4096, 1},     {30000, 7, 4096, 1},       {640, 480, 640, 480}};
    for (const auto& c : sizes) {
        unsigned width = 0, height = 0;
        PlvBackgrounds::CappedSize(c.width, c.height, width, height);
        EXPECT_EQ(width, c.cappedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(height, c.cappedHeight) << c.width << "x" << c.height;
    }
}

// What the background's calls make of a picture file: its pixels, its size, it chosen as the background
// and painted, and its swatch.
struct Look {
    bool decoded = false, sized = false, applied = false, swatch = false;
    int kind = -1;
    COLORREF middle = 0;
};

Look LookAt(const std::wstring& file)
{
    Look look;
    PlvBackgrounds::DecodedImage image;
    look.decoded = PlvBackgrounds::DecodePixels(file, image) || !image.pixels.empty();
    int width = 0, height = 0;
    look.sized = PlvBackgrounds::ImageSize(file, width, height);
    look.applied = PlvBackgrounds::Apply(L"file:" + file, 0);
    look.kind = PlvBackgrounds::Placement(0).kind;
    look.middle = PaintInto(8, 8, {0, 0}, 0).At(4, 4);
    HBITMAP swatch = PlvBackgrounds::Swatch(L"file:" + file, 32);
    look.swatch = swatch != nullptr;
    if (swatch)
        DeleteObject(swatch);
    return look;
}

// Each hostile picture, under the names a user may give it: refused from its headers, in less time than
// a small sound picture takes, the process never near the gigabytes its decoder would take, the
// background falling back to the plain colour, and the file named in the log.
TEST_F(BackgroundsTest, APictureWithAHugeHeaderIsRefusedBeforeItIsDecoded)
{
    using namespace PlvTestSupport;
    TempFolder folder;
    const std::string hugeJpeg = HeaderOnlyJpeg(folder.Path(), 30000, 30000);
    const std::string strayJpeg = HeaderOnlyJpeg(folder.Path(), 30000, 30000, std::string("\x00", 1));
    const std::string sixteenJpeg = HeaderOnlyJpeg(folder.Path(), 16384, 16384);
    ASSERT_FALSE(hugeJpeg.empty());
    ASSERT_FALSE(strayJpeg.empty());
    ASSERT_FALSE(sixteenJpeg.empty());
    const std::string iconOfHugePng = IconHolding({HeaderOnlyPng(32, 32), HeaderOnlyPng(30000, 30000)});
    struct {
        const wchar_t* name;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {L"huge-header.jpg", hugeJpeg, " is 30000x30000, more than 67108864 pixels (JPEG)"},
        {L"huge-header.png", HeaderOnlyPng(30000, 30000), " is 30000x30000, more than 67108864 pixels (PNG)"},
        {L"icon-inside.png", iconOfHugePng, " is 30000x30000, more than 67108864 pixels (icon)"},
        {L"icon-inside.jpg", iconOfHugePng, " is 30000x30000, more than 67108864 pixels (icon)"},
        {L"stray-byte.jpg", strayJpeg, " is 30000x30000, more than 67108864 pixels (JPEG)"},
        {L"sixteen-k.jpg", sixteenJpeg, " is 16384x16384, more than 67108864 pixels (JPEG)"},
        {L"cut.jpg", hugeJpeg.substr(0, 2 + 2 * 65537 + 40), ": its pixel size cannot be read from its headers (JPEG)"},
        {L"other.png", std::string("DDS ") + std::string(200, '\x01'),
         ": its pixel size cannot be read from its headers (no known picture)"},
    };
    PlvBackgrounds::Resize(640, 720, 96, false);
    // Small sound pictures looked at the same way in the same run, each file once: decoding and painting
    // one costs more than reading a header, while a decoder let loose on the hostile ones takes seconds.
    double sound = 0.0;
    for (int i = 0; i < 3; i++) {
        const std::wstring file = folder.Path() + L"\\sound-" + std::to_wstring(i) + L".png";
        ASSERT_TRUE(WritePicture(file, 64, 64, [](int x, int) { return x < 32 ? 0x336699u : 0x996633u; }));
        Look look;
        const double ms = ElapsedMs([&] { look = LookAt(file); });
        ASSERT_TRUE(look.decoded && look.sized && look.applied && look.swatch) << PlvLog::Utf8(file);
        sound = i == 0 ? ms : std::min(sound, ms);
    }
    for (const auto& c : cases) {
        const std::wstring file = folder.Path() + L"\\" + c.name;
        ASSERT_TRUE(WriteBytes(file, c.bytes));
        const size_t logStart = ReadFileBytes(PlvLog::LogPath(false)).size();
        Look look;
        const double first = ElapsedMs([&] { look = LookAt(file); });
        EXPECT_FALSE(look.decoded) << PlvLog::Utf8(file);
        EXPECT_FALSE(look.sized) << PlvLog::Utf8(file);
        // Chosen as the background it falls back as an unreadable file does.
        EXPECT_FALSE(look.applied) << PlvLog::Utf8(file);
        EXPECT_EQ(look.kind, PlvBackgrounds::KindNone);
        EXPECT_EQ(look.middle, PlvBackgrounds::PlainColour());
        EXPECT_FALSE(look.swatch) << PlvLog::Utf8(file);
        const double refused = std::min(first, LeastMs([&] { LookAt(file); }, 2));
        EXPECT_LT(refused, 10 * sound) << PlvLog::Utf8(file) << ": " << refused << " ms against " << sound << " ms";
        const std::string log = ReadFileBytes(PlvLog::LogPath(false)).substr(logStart);
        EXPECT_NE(log.find("picture refused: " + PlvLog::Utf8(file) + c.logged), std::string::npos) << log;
    }
    // Nothing near the hundreds of megabytes any of them would take was ever held.
    PROCESS_MEMORY_COUNTERS memory = {};
    ASSERT_TRUE(K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory)));
    EXPECT_LT(memory.PeakPagefileUsage, 400u * 1024u * 1024u);
    // A picture at the limit is still taken, reduced to the cap.
    const std::wstring large = folder.Path() + L"\\large.png";
    ASSERT_TRUE(WritePicture(large, 8192, 4, [](int x, int) { return x < 4096 ? 0x102030u : 0x405060u; }));
    int width = 0, height = 0;
    EXPECT_TRUE(PlvBackgrounds::ImageSize(large, width, height));
    EXPECT_EQ(width, 4096);
    EXPECT_EQ(height, 2);
}

// Pictures each of whose frames is within the limit that a decoder would still hold gigabytes of (every
// frame of a GIF; a PNG at 16 bits a sample; an 8-bit one past the working limit of a picture that is only
// painted at the window's size, with its copy at 4 bytes a pixel): as the background of the menu's own
// command, in a process of its own, each is refused from its headers in its time and the process stays
// small; smaller ones of the same kinds are drawn, and so are large ones of few bits a pixel, reduced as
// they are read without a whole copy at 4 bytes a pixel.
TEST_F(BackgroundsTest, PicturesADecoderWouldHoldGigabytesOfAreRefusedFromTheirHeaders)
{
    using namespace PlvTestSupport;
    TempFolder folder;
    struct {
        const wchar_t* name;
        std::string bytes;
        bool drawn;
        const char* logged;
        SIZE_T mostMegabytes; // the process's peak
    } cases[] = {
        {L"twelve-frames.gif", ConstantGif(8192, 8192, 12), false,
         " is 8192x8192 in 12 frames, 877658112 bytes to hold, more than 167772160 (GIF)", 500},
        {L"sixteen-bit.png", ZeroPng(8192, 8192, 16, 6), false,
         " is 8192x8192 in 1 frames, 609222656 bytes to hold, more than 167772160 (PNG)", 500},
        {L"eight-bit.png", ZeroPng(8192, 8192, 8, 6), false,
         " is 8192x8192 in 1 frames, 340787200 bytes to hold, more than 167772160 (PNG)", 500},
        {L"three-frames.gif", ConstantGif(640, 480, 3), true, nullptr, 500},
        {L"small-sixteen-bit.png", ZeroPng(640, 480, 16, 6), true, nullptr, 500},
        {L"one-bit.png", ZeroPng(8192, 8192, 1, 0), true, nullptr, 250},
        {L"grey.png", ZeroPng(8192, 8192, 8, 0), true, nullptr, 250},
        {L"one-frame.gif", ConstantGif(8192, 8192, 1), true, nullptr, 250},
    };
    // A small sound picture drawn the same way, timed just before: the start of the program dominates
    // it and a refusal, which reads headers only, while decoding one of these takes seconds. The command
    // decodes and draws the picture once at the window's size: bgrect would also time twenty resizes of
    // the drawn picture, seconds each for the large ones, which only a hang guard would have bounded.
    const std::wstring small = folder.Path() + L"\\small.png";
    ASSERT_TRUE(WritePicture(small, 64, 64, [](int x, int) { return x < 32 ? 0x336699u : 0x996633u; }));
    const ULONGLONG smallStart = GetTickCount64();
    const RunResult smallRun = RunPilvandor(L"-test palette \"file:" + small + L"\"", 120000);
    const ULONGLONG smallTook = GetTickCount64() - smallStart;
    ASSERT_NE(smallRun.output.find(" active=1 "), std::string::npos) << smallRun.output;
    for (const auto& c : cases) {
        const std::wstring file = folder.Path() + L"\\" + c.name;
        ASSERT_TRUE(WriteBytes(file, c.bytes)) << Printable(file);
        const size_t logStart = ReadFileBytes(PlvLog::LogPath(false)).size();
        const ULONGLONG start = GetTickCount64();
        const RunResult run = RunPilvandor(L"-test palette \"file:" + file + L"\"", 120000);
        const ULONGLONG took = GetTickCount64() - start;
        ASSERT_TRUE(run.started);
        EXPECT_FALSE(run.timedOut) << Printable(file);
        EXPECT_NE(run.output.find(c.drawn ? " active=1 " : " active=0 "), std::string::npos)
            << Printable(file) << run.output;
        // The bound is the refusal's; the large pictures drawn are decoded and painted, which takes
        // longer (a hang still ends the run at its timeout).
        if (!c.drawn) {
            EXPECT_LT(took, 10 * smallTook) << Printable(file) << ": " << took << " ms against " << smallTook << " ms";
        }
        EXPECT_GT(run.peakWorkingSet, 0u);
        EXPECT_LT(run.peakWorkingSet, c.mostMegabytes * 1024u * 1024u) << Printable(file) << " " << run.peakWorkingSet;
        const std::string log = ReadFileBytes(PlvLog::LogPath(false)).substr(logStart);
        if (c.logged) {
            EXPECT_NE(log.find("picture refused: " + PlvLog::Utf8(file) + c.logged), std::string::npos) << log;
        }
    }
}

// A DDS texture: a picture of 32 bits a pixel whose format the header reader does not know.
std::string Dds(uint32_t width, uint32_t height, bool withPixels)
{
    using PlvTestSupport::LittleEndian;
    std::string out = "DDS " + LittleEndian(124, 4) + LittleEndian(0x100F, 4) + LittleEndian(height, 4) +
                      LittleEndian(width, 4) + LittleEndian(width * 4, 4) + std::string(8, '\0') + std::string(44, '\0');
    out += LittleEndian(32, 4) + LittleEndian(0x41, 4) + LittleEndian(0, 4) + LittleEndian(32, 4) +
           LittleEndian(0x00FF0000, 4) + LittleEndian(0x0000FF00, 4) + LittleEndian(0x000000FF, 4) +
           LittleEndian(0xFF000000, 4);
    out += LittleEndian(0x1000, 4) + std::string(16, '\0');
    if (withPixels)
        out += std::string(static_cast<size_t>(width) * height * 4, '\x40');
    return out;
}

// Content the header reader does not know (WebP, HEIC and DDS among it), and a JPEG past the working
// limit: where this system's decoders decode a picture whole when they open it (Wine's do, as the probe
// sees), each is refused before any decoder sees it; where they wait to be asked (Windows'), the decoder
// is asked for the frame's size first, a picture within the limits is drawn and a larger one that its
// decoder cannot scale is refused before its pixels are copied.
TEST_F(BackgroundsTest, ContentTheHeadersDoNotTellIsAskedOfItsDecoderWhereDecodersWaitToBeAsked)
{
    using namespace PlvTestSupport;
    TempFolder folder;
    const std::wstring small = folder.Path() + L"\\small.dds", huge = folder.Path() + L"\\huge.dds";
    const std::wstring large = folder.Path() + L"\\large.dds", photo = folder.Path() + L"\\photo.jpg";
    ASSERT_TRUE(WriteBytes(small, Dds(64, 32, true)));
    ASSERT_TRUE(WriteBytes(huge, Dds(30000, 30000, false)));
    ASSERT_TRUE(WriteBytes(large, Dds(5200, 5200, true)));
    const std::string jpeg = HeaderOnlyJpeg(folder.Path(), 6000, 6000);
    ASSERT_FALSE(jpeg.empty());
    ASSERT_TRUE(WriteBytes(photo, jpeg));
    PlvBackgrounds::Resize(640, 720, 96, false);

    PlvApp::ComPtr<IWICImagingFactory> factory;
    factory.p = PlvBackgrounds::CreateImagingFactory();
    ASSERT_TRUE(factory);
    PlvPictures::SetDecodesWhole(-1);
    EXPECT_TRUE(PlvPictures::DecodersDecodeWhole(factory.p)) << "Wine's JPEG decoder decodes whole on opening";
    for (const std::wstring& file : {small, huge, large, photo}) {
        const size_t logStart = ReadFileBytes(PlvLog::LogPath(false)).size();
        EXPECT_FALSE(PlvBackgrounds::Apply(L"file:" + file, 0)) << Printable(file);
        EXPECT_NE(ReadFileBytes(PlvLog::LogPath(false)).substr(logStart).find("picture refused: " + PlvLog::Utf8(file)),
                  std::string::npos)
            << Printable(file);
    }

    // As on Windows: the decoders wait to be asked. (Wine's DDS decoder still reads the whole file when it
    // opens it: under this stand-in only what follows the decoder's answer is the program's.)
    PlvPictures::SetDecodesWhole(0);
    PlvPictures::ForgetChecks();
    EXPECT_TRUE(PlvBackgrounds::Apply(L"file:" + small, 0));
    EXPECT_EQ(PlvBackgrounds::ImageWidth(), 64);
    EXPECT_EQ(PlvBackgrounds::ImageHeight(), 32);
    const size_t logStart = ReadFileBytes(PlvLog::LogPath(false)).size();
    EXPECT_FALSE(PlvBackgrounds::Apply(L"file:" + large, 0));
    const std::string log = ReadFileBytes(PlvLog::LogPath(false)).substr(logStart);
    EXPECT_NE(log.find("picture: " + PlvLog::Utf8(large) + " is 5200x5200 in 1 frames to its decoder (32 bits a pixel)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("picture refused: " + PlvLog::Utf8(large) + " is 5200x5200 and its decoder offers no scale"),
              std::string::npos)
        << log;
    // A JPEG past the working limit goes to its decoder's reduced scale, which Wine's does not offer.
    EXPECT_FALSE(PlvBackgrounds::Apply(L"file:" + photo, 0));
    EXPECT_NE(ReadFileBytes(PlvLog::LogPath(false))
                  .substr(logStart)
                  .find("picture refused: " + PlvLog::Utf8(photo) + " is 6000x6000 and its decoder offers no scale"),
              std::string::npos);
    PlvPictures::SetDecodesWhole(-1);
}

TEST_F(BackgroundsTest, PicturesCoverTheTargetCentred)
{
    struct {
        int pictureWidth, pictureHeight, targetWidth, targetHeight;
        int width, height, x, y, clipX, clipY;
    } cases[] = {
        {1000, 500, 640, 720, 1440, 720, -400, 0, 0, 0},
        {500, 1000, 720, 640, 720, 1440, 0, -400, 0, 0},
        {640, 720, 640, 720, 640, 720, 0, 0, 0, 0},
        {641, 720, 640, 720, 641, 720, 0, 0, 0, 0}, // half a pixel each side truncates toward zero
        {10, 10, 640, 720, 720, 720, -40, 0, 0, 0},
        // Far from the window's shape: only the part over the target is built.
        {4096, 1, 640, 720, 640, 720, 0, 0, 1474240, 0},
        {1, 4096, 720, 640, 720, 640, 0, 0, 0, 1474240},
    };
    for (const auto& c : cases) {
        PlvBackgrounds::CoverPlan plan;
        ASSERT_TRUE(PlvBackgrounds::PlanCover(c.pictureWidth, c.pictureHeight, c.targetWidth, c.targetHeight, plan));
        EXPECT_EQ(plan.width, c.width) << c.pictureWidth << "x" << c.pictureHeight;
        EXPECT_EQ(plan.height, c.height) << c.pictureWidth << "x" << c.pictureHeight;
        EXPECT_EQ(plan.x, c.x) << c.pictureWidth << "x" << c.pictureHeight;
        EXPECT_EQ(plan.y, c.y) << c.pictureWidth << "x" << c.pictureHeight;
        EXPECT_EQ(plan.clipX, c.clipX) << c.pictureWidth << "x" << c.pictureHeight;
        EXPECT_EQ(plan.clipY, c.clipY) << c.pictureWidth << "x" << c.pictureHeight;
    }
    PlvBackgrounds::CoverPlan plan;
    ASSERT_TRUE(PlvBackgrounds::PlanCover(4096, 1, 640, 720, plan));
    EXPECT_EQ(plan.scaledWidth, 2949120);
    EXPECT_FALSE(PlvBackgrounds::PlanCover(0, 10, 640, 720, plan));
    EXPECT_FALSE(PlvBackgrounds::PlanCover(10, 10, 0, 720, plan));

    PlvTestSupport::TempFolder folder;
    std::wstring landscape = folder.Path() + L"\\landscape.png";
    std::wstring strip = folder.Path() + L"\\strip.png";
    ASSERT_TRUE(PlvTestSupport::WritePicture(landscape, 1000, 500, [](int, int) { return 0x808080u; }));
    ASSERT_TRUE(PlvTestSupport::WritePicture(strip, 4096, 1, [](int, int) { return 0xFF0000u; }));
    PlvBackgrounds::Resize(640, 720, 96, false);
    ASSERT_TRUE(PlvBackgrounds::Apply(L"file:" + landscape, 0));
    PlvBackgrounds::BackgroundPlacement placed = PlvBackgrounds::Placement(0);
    EXPECT_EQ(placed.kind, PlvBackgrounds::KindImage);
    EXPECT_EQ(placed.width, 1440);
    EXPECT_EQ(placed.height, 720);
    EXPECT_EQ(placed.x, -400);
    EXPECT_EQ(placed.y, 0);

    // The strip would need a bitmap of 8.5 GB: it is built over the target alone, and the process
    // stays small.
    ASSERT_TRUE(PlvBackgrounds::Apply(L"file:" + strip, 0));
    placed = PlvBackgrounds::Placement(0);
    EXPECT_EQ(placed.width, 640);
    EXPECT_EQ(placed.height, 720);
    EXPECT_EQ(placed.x, 0);
    EXPECT_EQ(placed.y, 0);
    PROCESS_MEMORY_COUNTERS memory = {};
    ASSERT_TRUE(K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory)));
    EXPECT_LT(memory.PeakPagefileUsage, 1024u * 1024u * 1024u);
    Painted painted = PaintInto(640, 720, {0, 0}, 0);
    ExpectNear(painted.At(100, 360), RGB(142, 15, 15), "the strip's middle, washed");
    ExpectNear(painted.At(639, 719), RGB(142, 15, 15), "the strip's middle, washed");
}

TEST_F(BackgroundsTest, PatternsTileFromTheWindowsCorner)
{
    PlvTestSupport::TempFolder folder;
    std::wstring tile = folder.Path() + L"\\quarters.png";
    // Four plain quarters, so that the middle of each survives any scaler.
    ASSERT_TRUE(PlvTestSupport::WritePicture(tile, 64, 64, [](int x, int y) {
        return x < 32 ? (y < 32 ? 0xFF0000u : 0x00FF00u) : (y < 32 ? 0x0000FFu : 0xFFFF00u);
    }));
    // A pattern is drawn as a "builtin:" design; its file is given straight to a state here.
    std::wstring designs = PlvBackgrounds::DesignsFolder();
    CreateDirectoryW(designs.c_str(), nullptr);
    std::wstring light = designs + L"\\tile_quarterstest_light.png";
    ASSERT_TRUE(CopyFileW(tile.c_str(), light.c_str(), FALSE));

    PlvBackgrounds::Resize(640, 720, 144, false);
    ASSERT_TRUE(PlvBackgrounds::Apply(L"builtin:quarterstest", 0));
    PlvBackgrounds::BackgroundPlacement placed = PlvBackgrounds::Placement(0);
    EXPECT_EQ(placed.kind, PlvBackgrounds::KindPattern);
    EXPECT_EQ(placed.width, 96);
    EXPECT_EQ(placed.height, 96);
    EXPECT_EQ(PlvBackgrounds::MeanColour(0), RGB(127, 127, 63)); // the quarters' mean, not washed

    // Painted with origin (100, 30) the brush origin is (92, 66): the context's point (20, 90)
    // shows the tile's (24, 24).
    Painted painted = PaintInto(100, 100, {100, 30}, 0);
    ExpectNear(painted.At(20, 90), RGB(255, 0, 0), "top left quarter");
    ExpectNear(painted.At(68, 90), RGB(0, 0, 255), "top right quarter");
    ExpectNear(painted.At(20, 42), RGB(0, 255, 0), "bottom left quarter");
    ExpectNear(painted.At(68, 42), RGB(255, 255, 0), "bottom right quarter");
    DeleteFileW(light.c_str());
    RemoveDirectoryW(designs.c_str()); // only when the test made it
}

TEST_F(BackgroundsTest, PaintingContinuesTheEdgesAndFollowsTheWindow)
{
    PlvTestSupport::TempFolder folder;
    std::wstring picture = folder.Path() + L"\\edges.png";
    // The target's own size, so nothing is scaled: the last column red with a yellow top and a
    // cyan bottom pixel, the rest blue.
    ASSERT_TRUE(PlvTestSupport::WritePicture(picture, 640, 720, [](int x, int y) {
        if (x < 639)
            return 0x0000FFu;
        return y == 0 ? 0xFFFF00u : y == 719 ? 0x00FFFFu : 0xFF0000u;
    }));
    PlvTheme::SetThemeSetting(PlvTheme::ThemeLight);
    PlvBackgrounds::Resize(640, 720, 96, false);
    ASSERT_TRUE(PlvBackgrounds::Apply(L"file:" + picture, 0));
    auto washed = [](COLORREF c) {
        return RGB((GetRValue(c) + 255) / 2, (GetGValue(c) + 251) / 2, (GetBValue(c) + 240) / 2);
    };
    // A rectangle wholly right of the bitmap (and reaching above and below it).
    Painted right = PaintInto(60, 740, {700, -10}, 0);
    EXPECT_EQ(right.At(30, 5), washed(RGB(255, 255, 0)));
    EXPECT_EQ(right.At(30, 10), washed(RGB(255, 255, 0)));
    EXPECT_EQ(right.At(30, 400), washed(RGB(255, 0, 0)));
    EXPECT_EQ(right.At(59, 729), washed(RGB(0, 255, 255)));
    EXPECT_EQ(right.At(0, 735), washed(RGB(0, 255, 255)));
    // A child window's part matches the window's at the same place.
    Painted inside = PaintInto(10, 10, {635, 100}, 0);
    EXPECT_EQ(inside.At(0, 0), washed(RGB(0, 0, 255)));
    EXPECT_EQ(inside.At(4, 0), washed(RGB(255, 0, 0)));
    EXPECT_EQ(inside.At(9, 0), washed(RGB(255, 0, 0)));

    // The widgets under "Window" paint the window's background; their own colour otherwise.
    PlvBackgrounds::Apply(L"Window", 1);
    EXPECT_TRUE(PlvBackgrounds::IsDrawable(1));
    EXPECT_EQ(PlvBackgrounds::MeanColour(1), PlvBackgrounds::MeanColour(0));
    EXPECT_EQ(PaintInto(10, 10, {635, 100}, 1).At(9, 0), washed(RGB(255, 0, 0)));
    EXPECT_EQ(PlvBackgrounds::Placement(1).width, 640);
    PlvBackgrounds::Apply(L"rgb:336699", 1);
    EXPECT_EQ(PaintInto(10, 10, {635, 100}, 1).At(9, 0), RGB(0x33, 0x66, 0x99));
    EXPECT_EQ(PlvBackgrounds::MeanColour(1), RGB(0x33, 0x66, 0x99));
    // A background that is not drawable paints the plain colour.
    PlvBackgrounds::Apply(L"builtin:no-such-design", 0);
    EXPECT_EQ(PaintInto(10, 10, {0, 0}, 0).At(5, 5), RGB(255, 251, 240));
}

TEST_F(BackgroundsTest, ResizingRebuildsOnlyWhatChanged)
{
    PlvTestSupport::TempFolder folder;
    std::wstring picture = folder.Path() + L"\\grey.png";
    ASSERT_TRUE(PlvTestSupport::WritePicture(picture, 100, 50, [](int, int) { return 0x808080u; }));
    EXPECT_FALSE(PlvBackgrounds::Apply(L"file:" + picture, 0)) << "no target yet";
    EXPECT_EQ(PlvBackgrounds::ImageWidth(), 100);
    EXPECT_TRUE(PlvBackgrounds::Resize(640, 720, 96, false));
    EXPECT_TRUE(PlvBackgrounds::IsDrawable(0));
    EXPECT_FALSE(PlvBackgrounds::Resize(640, 720, 96, false)); // the same again
    EXPECT_TRUE(PlvBackgrounds::Resize(700, 720, 96, true));
    EXPECT_FALSE(PlvBackgrounds::Resize(700, 720, 96, true)); // a live resize that did not move
    EXPECT_TRUE(PlvBackgrounds::Resize(700, 720, 96, false)); // it ended: built again properly
    EXPECT_FALSE(PlvBackgrounds::Resize(700, 720, 0, false)); // 0 is 96
    EXPECT_EQ(PlvBackgrounds::Placement(0).width, 1440);

    // A colour keeps its brush and only takes the size.
    PlvBackgrounds::Apply(L"rgb:112233", 0);
    EXPECT_FALSE(PlvBackgrounds::Resize(800, 600, 96, false));
    EXPECT_EQ(PlvBackgrounds::Placement(0).width, 800);
    EXPECT_EQ(PlvBackgrounds::Placement(0).height, 600);
    EXPECT_EQ(PlvBackgrounds::Placement(0).kind, PlvBackgrounds::KindColour);
}

namespace {

// The worker's side of a test: each decode waits until the test lets it go.
std::atomic<int> decodesStarted{0};
HANDLE letDecode = nullptr;

void HoldDecode(const std::wstring&)
{
    decodesStarted++;
    WaitForSingleObject(letDecode, 30000);
}

// The next message of that number for the window, taken from the queue; 0 when none came in time.
LPARAM NextPosted(HWND window, UINT message, DWORD timeoutMs)
{
    MSG msg;
    const ULONGLONG start = GetTickCount64();
    while (GetTickCount64() - start < timeoutMs) {
        if (PeekMessageW(&msg, window, message, message, PM_REMOVE))
            return msg.lParam;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 25, QS_POSTMESSAGE);
    }
    return 0;
}

} // namespace

// Applying a picture from the UI thread returns at once: the picture is decoded and built on the worker
// while the background draws what it drew, requests that come meanwhile for the same picture (a burst of
// theme changes) take that decode, and the window takes the picture when it is posted. A result for a
// request that another replaced is dropped; a swatch is made there as well.
TEST_F(BackgroundsTest, PicturesAreDecodedOnTheWorkerAndABurstDecodesOnce)
{
    PlvTestSupport::TempFolder folder;
    const std::wstring grey = folder.Path() + L"\\grey.png", wide = folder.Path() + L"\\wide.png";
    ASSERT_TRUE(PlvTestSupport::WritePicture(grey, 100, 50, [](int, int) { return 0x808080u; }));
    ASSERT_TRUE(PlvTestSupport::WritePicture(wide, 300, 50, [](int, int) { return 0x204060u; }));
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const UINT decoded = WM_APP + 7, swatched = WM_APP + 8;
    letDecode = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    decodesStarted = 0;
    PlvBackgrounds::SetDecodeHookForTests(HoldDecode);
    PlvBackgrounds::SetDecodeWindow(window, decoded);
    PlvBackgrounds::Resize(640, 720, 96, false);
    PlvBackgrounds::Apply(L"rgb:102030", 0);

    PlvBackgrounds::ApplySoon(L"file:" + grey, 0);
    ASSERT_TRUE(PlvTestSupport::WaitUntil([] { return decodesStarted.load() == 1; }, 10000));
    // The decode is held on the worker, and this thread goes on: the colour is still drawn.
    EXPECT_TRUE(PlvBackgrounds::IsPending(0));
    EXPECT_TRUE(PlvBackgrounds::IsPending(1)) << "the widgets show the window's background";
    EXPECT_EQ(PlvBackgrounds::Placement(0).kind, PlvBackgrounds::KindColour);
    EXPECT_EQ(PlvBackgrounds::MeanColour(0), RGB(0x10, 0x20, 0x30));
    for (int i = 0; i < 7; i++)
        PlvBackgrounds::ReloadSoon();
    PlvBackgrounds::Resize(800, 600, 96, false);
    SetEvent(letDecode);
    const LPARAM posted = NextPosted(window, decoded, 10000);
    ASSERT_NE(posted, 0);
    EXPECT_FALSE(PlvBackgrounds::TakeDecoded(window, decoded, posted + 1)) << "no payload of the worker's";
    EXPECT_TRUE(PlvBackgrounds::TakeDecoded(window, decoded, posted));
    EXPECT_EQ(decodesStarted.load(), 1) << "the burst joined the decode under way";
    EXPECT_FALSE(PlvBackgrounds::IsPending(0));
    EXPECT_EQ(PlvBackgrounds::Placement(0).kind, PlvBackgrounds::KindImage);
    // Built on the worker for the size the window took meanwhile.
    EXPECT_EQ(PlvBackgrounds::Placement(0).width, 1200);
    EXPECT_EQ(PlvBackgrounds::Placement(0).height, 600);
    EXPECT_EQ(PlvBackgrounds::ImageWidth(), 100);
    EXPECT_EQ(NextPosted(window, decoded, 500), 0) << "one post for the burst";

    // Another picture applied while the first decodes: the first's result is dropped, the second drawn.
    ResetEvent(letDecode);
    PlvBackgrounds::ApplySoon(L"file:" + grey, 0);
    ASSERT_TRUE(PlvTestSupport::WaitUntil([] { return decodesStarted.load() == 2; }, 10000));
    PlvBackgrounds::ApplySoon(L"file:" + wide, 0);
    SetEvent(letDecode);
    const LPARAM stale = NextPosted(window, decoded, 10000);
    ASSERT_NE(stale, 0);
    EXPECT_TRUE(PlvBackgrounds::TakeDecoded(window, decoded, stale));
    EXPECT_TRUE(PlvBackgrounds::IsPending(0));
    const LPARAM fresh = NextPosted(window, decoded, 10000);
    ASSERT_NE(fresh, 0);
    EXPECT_TRUE(PlvBackgrounds::TakeDecoded(window, decoded, fresh));
    EXPECT_EQ(decodesStarted.load(), 3);
    EXPECT_FALSE(PlvBackgrounds::IsPending(0));
    EXPECT_EQ(PlvBackgrounds::ImageWidth(), 300);

    // A colour's swatch is made at once; a picture's comes from the worker with its tag.
    HBITMAP colour = PlvBackgrounds::SwatchSoon(L"rgb:336699", 24, window, swatched, 5);
    EXPECT_NE(colour, nullptr);
    DeleteObject(colour);
    EXPECT_EQ(PlvBackgrounds::SwatchSoon(L"file:" + wide, 24, window, swatched, 5), nullptr);
    std::unique_ptr<PlvBackgrounds::MadeSwatch> made =
        PlvPayloads::Take<PlvBackgrounds::MadeSwatch>(window, swatched, NextPosted(window, swatched, 10000));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->source, L"file:" + wide);
    EXPECT_EQ(made->tag, 5u);
    EXPECT_NE(made->bitmap, nullptr);

    PlvBackgrounds::SetDecodeWindow(nullptr, 0);
    PlvBackgrounds::SetDecodeHookForTests(nullptr);
    // Without a decode window the picture is decoded on the calling thread again.
    PlvBackgrounds::ApplySoon(L"file:" + grey, 0);
    EXPECT_FALSE(PlvBackgrounds::IsPending(0));
    EXPECT_EQ(PlvBackgrounds::ImageWidth(), 100);
    PlvPayloads::PurgeWindow(window);
    DestroyWindow(window);
    CloseHandle(letDecode);
    letDecode = nullptr;
}

TEST_F(BackgroundsTest, WashingBlendsHalfWayToThePlainColour)
{
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    DWORD* pixels = static_cast<DWORD*>(bits);
    PlvTheme::SetThemeSetting(PlvTheme::ThemeLight);
    pixels[0] = 0x00000000;
    pixels[1] = 0xAAFFFFFF;
    PlvBackgrounds::WashImage(bitmap);
    EXPECT_EQ(pixels[0], 0x007F7D78u); // red 127, green 125, blue 120
    EXPECT_EQ(pixels[1], 0xAAFFFDF7u); // the fourth byte is left alone
    PlvTheme::SetThemeSetting(PlvTheme::ThemeDark);
    pixels[0] = 0;
    PlvBackgrounds::WashImage(bitmap);
    EXPECT_EQ(pixels[0], 0x000F0F0Fu);
    DeleteObject(bitmap);
    PlvBackgrounds::WashImage(nullptr); // nothing to wash
}

TEST_F(BackgroundsTest, SwatchesPreviewSources)
{
    PlvTestSupport::TempFolder folder;
    std::wstring picture = folder.Path() + L"\\wide.png";
    ASSERT_TRUE(PlvTestSupport::WritePicture(picture, 300, 100, [](int x, int) { return x < 100 || x >= 200 ? 0xFF0000u : 0x00FF00u; }));
    taskbar.Shown(0x204060);
    struct {
        std::wstring source;
        bool made;
        COLORREF middle;
    } cases[] = {
        {L"taskbar", true, RGB(0x20, 0x40, 0x60)},
        {L"rgb:336699", true, RGB(0x33, 0x66, 0x99)},
        {L"file:" + picture, true, RGB(15, 142, 15)}, // the centred square, washed dark
        {L"file:" + folder.Path() + L"\\missing.png", false, 0},
        {L"", false, 0},
    };
    for (const auto& c : cases) {
        HBITMAP swatch = PlvBackgrounds::Swatch(c.source, 24);
        EXPECT_EQ(swatch != nullptr, c.made) << PlvText::Utf8(c.source);
        if (!swatch)
            continue;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, swatch);
        ExpectNear(GetPixel(dc, 12, 12), c.middle, PlvText::Utf8(c.source).c_str());
        BITMAP info = {};
        GetObjectW(swatch, sizeof(info), &info);
        EXPECT_EQ(info.bmWidth, 24);
        EXPECT_EQ(info.bmHeight, 24);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(swatch);
    }
    EXPECT_EQ(PlvBackgrounds::Swatch(L"rgb:336699", 0), nullptr);
}

TEST_F(BackgroundsTest, SourceMakersAndNames)
{
    EXPECT_EQ(PlvBackgrounds::BuiltinSource(L"glass"), L"builtin:glass");
    EXPECT_EQ(PlvBackgrounds::FileSource(L"C:\\a.png"), L"file:C:\\a.png");
    EXPECT_EQ(PlvBackgrounds::ColourSource(L"Sky"), L"colour:Sky");
    EXPECT_EQ(PlvBackgrounds::WindowSource(), L"window");
    EXPECT_EQ(PlvBackgrounds::TaskbarSource(), L"taskbar");
    EXPECT_EQ(PlvBackgrounds::RgbSource(RGB(0, 0xAB, 0x0F)), L"rgb:00AB0F");
    std::wstring rest = L"kept";
    EXPECT_TRUE(PlvBackgrounds::FilePath(L"file:", rest));
    EXPECT_EQ(rest, L"");
    EXPECT_FALSE(PlvBackgrounds::FilePath(L"File:x", rest));
    EXPECT_TRUE(PlvBackgrounds::ColourName(L"colour:Deep Sea", rest));
    EXPECT_EQ(rest, L"Deep Sea");
    EXPECT_FALSE(PlvBackgrounds::ColourName(L"color:x", rest));
    for (int kind = -1; kind <= 5; kind++) {
        const char* names[] = {"none", "none", "pattern", "landscape", "image", "colour", "none"};
        EXPECT_STREQ(PlvBackgrounds::KindName(kind), names[kind + 1]);
    }
    COLORREF colour = 0;
    EXPECT_TRUE(PlvBackgrounds::ColourOf(L"rgb:00ff80", colour));
    EXPECT_EQ(colour, RGB(0, 255, 128));
    EXPECT_FALSE(PlvBackgrounds::ColourOf(L"builtin:glass", colour));

    // Reset removes the saved backgrounds and the user's lists, and is content when they are gone.
    WriteSz(L"Background", L"taskbar");
    ASSERT_TRUE(PlvBackgrounds::AddUserColour(L"Sky", 0xFF901E));
    ASSERT_TRUE(PlvBackgrounds::AddUserImage(L"C:\\a.png"));
    EXPECT_TRUE(PlvBackgrounds::Reset());
    EXPECT_EQ(PlvBackgrounds::ReadWindowSource(), L"builtin:glass");
    EXPECT_TRUE(PlvBackgrounds::ReadUserColours().empty());
    EXPECT_TRUE(PlvBackgrounds::ReadUserImages().empty());
    EXPECT_TRUE(PlvBackgrounds::Reset());
}

} // namespace

namespace {

TEST_F(BackgroundsTest, UserColoursAndPicturesAreKeptInTheRegistry)
{
    ASSERT_TRUE(PlvRegistry::WriteMultiString(PlvSettings::AppearanceKey, L"UserColours",
                                              {L"1e90ff\tSky", L"12345\tBad", L"00FF00"}));
    std::vector<PlvBackgrounds::UserColour> colours = PlvBackgrounds::ReadUserColours();
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0].name, L"Sky");
    EXPECT_EQ(colours[0].colour, RGB(30, 144, 255));
    ASSERT_TRUE(PlvBackgrounds::WriteUserColours(colours));
    std::vector<std::wstring> lines;
    ASSERT_TRUE(PlvRegistry::ReadMultiString(PlvSettings::AppearanceKey, L"UserColours", lines));
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"1E90FF\tSky"}));
    ASSERT_TRUE(PlvBackgrounds::WriteUserColours({}));
    EXPECT_TRUE(PlvBackgrounds::ReadUserColours().empty());

    // Names are trimmed and unique; an edit may keep its own name in another case.
    EXPECT_TRUE(PlvBackgrounds::AddUserColour(L"  Sky  ", RGB(30, 144, 255)));
    EXPECT_FALSE(PlvBackgrounds::AddUserColour(L"sky", RGB(1, 2, 3)));
    EXPECT_FALSE(PlvBackgrounds::AddUserColour(L"   ", RGB(1, 2, 3)));
    EXPECT_FALSE(PlvBackgrounds::AddUserColour(L"Deep\tSea", RGB(1, 2, 3)));
    EXPECT_TRUE(PlvBackgrounds::AddUserColour(L"Grass", RGB(0, 128, 0)));
    EXPECT_TRUE(PlvBackgrounds::EditUserColour(L"sky", L"SKY", RGB(0, 0, 255)));
    EXPECT_FALSE(PlvBackgrounds::EditUserColour(L"SKY", L"grass", RGB(0, 0, 255))); // another's name
    EXPECT_FALSE(PlvBackgrounds::EditUserColour(L"Rain", L"Storm", RGB(0, 0, 255)));  // no such colour
    colours = PlvBackgrounds::ReadUserColours();
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0].name, L"SKY");
    EXPECT_EQ(colours[0].colour, RGB(0, 0, 255));
    EXPECT_EQ(colours[1].name, L"Grass");

    // A rename follows into the saved backgrounds that name the colour; a removal does not.
    WriteSz(L"Background", L"colour:sky");
    WriteSz(L"WidgetsBackground", L"colour:Grass");
    EXPECT_TRUE(PlvBackgrounds::EditUserColour(L"Sky", L"  Ocean ", RGB(0, 0, 128)));
    EXPECT_EQ(PlvBackgrounds::ReadWindowSource(), L"colour:Ocean");
    EXPECT_EQ(PlvBackgrounds::ReadWidgetsSource(), L"colour:Grass");
    std::wstring file;
    EXPECT_EQ(PlvBackgrounds::ResolveSource(L"colour:OCEAN", file), PlvBackgrounds::KindColour);
    EXPECT_TRUE(PlvBackgrounds::RemoveUserColour(L"ocean"));
    EXPECT_FALSE(PlvBackgrounds::RemoveUserColour(L"ocean"));
    EXPECT_EQ(PlvBackgrounds::ReadWindowSource(), L"colour:Ocean");
    EXPECT_EQ(PlvBackgrounds::ResolveSource(L"colour:Ocean", file), PlvBackgrounds::KindNone);
    ASSERT_EQ(PlvBackgrounds::ReadUserColours().size(), 1u);

    // Pictures are listed once, whatever the case of their path, and removed by it.
    EXPECT_TRUE(PlvBackgrounds::AddUserImage(L"C:\\Pictures\\Beach.jpg"));
    EXPECT_TRUE(PlvBackgrounds::AddUserImage(L"c:\\pictures\\beach.JPG"));
    EXPECT_TRUE(PlvBackgrounds::AddUserImage(L"C:\\Pictures\\Hills.png"));
    EXPECT_FALSE(PlvBackgrounds::AddUserImage(L""));
    EXPECT_EQ(PlvBackgrounds::ReadUserImages(),
              (std::vector<std::wstring>{L"C:\\Pictures\\Beach.jpg", L"C:\\Pictures\\Hills.png"}));
    EXPECT_TRUE(PlvBackgrounds::RemoveUserImage(L"C:\\PICTURES\\BEACH.JPG"));
    EXPECT_FALSE(PlvBackgrounds::RemoveUserImage(L"C:\\Pictures\\Beach.jpg"));
    EXPECT_TRUE(PlvBackgrounds::RemoveUserImage(L"C:\\Pictures\\Hills.png"));
    EXPECT_TRUE(PlvBackgrounds::ReadUserImages().empty());
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, L"UserImages", RRF_RT_ANY, &type, nullptr,
                           &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    EXPECT_EQ(size, sizeof(wchar_t)); // an empty list is a single NUL
}

TEST_F(BackgroundsTest, TaskbarColourMeasuredFromTheScreen)
{
    // A uniform taskbar gives exactly its colour, with every sampled pixel near it.
    taskbar.Shown(0x202830);
    PlvBackgrounds::TaskbarReading reading;
    COLORREF colour = PlvBackgrounds::TaskbarColour(&reading);
    EXPECT_EQ(colour, RGB(32, 40, 48));
    EXPECT_EQ(reading.source, L"screen");
    EXPECT_EQ(reading.read, L"screen");
    EXPECT_EQ(reading.share, 1000);
    EXPECT_FALSE(reading.unusable);
    EXPECT_EQ(reading.captured.top, 760);
    EXPECT_EQ(reading.captured.right, 200);
    // Without a menu window nothing is written, though the colour is kept in memory.
    std::wstring saved;
    EXPECT_FALSE(PlvRegistry::ReadString(PlvSettings::AppearanceKey, L"TaskbarRgb", saved));
    COLORREF kept = 0;
    EXPECT_TRUE(PlvBackgrounds::ReadSavedTaskbarRgb(kept));
    EXPECT_EQ(kept, RGB(32, 40, 48));

    // One colour on a fifth of the taskbar, the rest spread: no colour dominates, and a refresh of
    // a background following the taskbar changes nothing.
    ASSERT_TRUE(PlvBackgrounds::Apply(L"taskbar", 0));
    for (size_t i = 0; i < taskbar.pixels.size(); i++)
        taskbar.pixels[i] = (i / 2) % 5 == 0 ? 0x202830u : static_cast<DWORD>(i * 2654435761u) & 0xFFFFFFu;
    colour = PlvBackgrounds::TaskbarColour(&reading);
    EXPECT_EQ(reading.read, L"noshare");
    EXPECT_TRUE(reading.unusable);
    EXPECT_LT(reading.share, 250);
    EXPECT_EQ(reading.source, L"kept");
    EXPECT_FALSE(PlvBackgrounds::RefreshTaskbarColour());
    // A new colour on the screen recolours it.
    taskbar.Shown(0x1E90FF);
    EXPECT_TRUE(PlvBackgrounds::RefreshTaskbarColour());
    ASSERT_TRUE(PlvBackgrounds::TaskbarColourInUse(colour));
    EXPECT_EQ(colour, RGB(30, 144, 255));
    EXPECT_EQ(PlvBackgrounds::MeanColour(0), RGB(30, 144, 255));
    EXPECT_FALSE(PlvBackgrounds::RefreshTaskbarColour());

    // The copy failing is passing; the taskbar missing is lasting.
    struct {
        const wchar_t* read;
        bool unusable;
        std::function<void(FakeTaskbar&)> make;
    } reasons[] = {
        {L"notaskbar", false, [](FakeTaskbar& t) { t.facts.found = false; }},
        {L"hidden", false, [](FakeTaskbar& t) { t.facts.visible = false; }},
        {L"autohide", false, [](FakeTaskbar& t) { t.facts.autoHide = true; }},
        {L"covered", true, [](FakeTaskbar& t) { t.facts.covered = true; }},
        {L"offscreen", false, [](FakeTaskbar& t) { t.facts.taskbar = {0, 900, 200, 940}; }},
        {L"offscreen", false, [](FakeTaskbar& t) { t.facts.haveRects = false; }},
        {L"nodc", true, [](FakeTaskbar& t) { t.copyResult = PlvBackgrounds::CopyNoDc; }},
        {L"nocopy", true, [](FakeTaskbar& t) { t.copyResult = PlvBackgrounds::CopyFailed; }},
    };
    for (const auto& r : reasons) {
        taskbar.Shown(0x202830);
        taskbar.copyResult = PlvBackgrounds::CopyOk;
        r.make(taskbar);
        COLORREF measured = 0;
        EXPECT_FALSE(PlvBackgrounds::SampleTaskbar(measured, reading)) << PlvText::Utf8(r.read);
        EXPECT_EQ(reading.read, r.read);
        EXPECT_EQ(reading.unusable, r.unusable) << PlvText::Utf8(r.read);
    }
}

TEST_F(BackgroundsTest, TheMenuWindowIsLeftOutOfTheTaskbar)
{
    // The left half is grey, under the menu; the right half blue.
    std::vector<DWORD> pixels(200 * 40);
    for (int y = 0; y < 40; y++) {
        for (int x = 0; x < 200; x++)
            pixels[y * 200 + x] = x < 100 ? 0x808080u : 0x1E90FFu;
    }
    RECT menu = {0, 700, 100, 800};
    COLORREF colour = 0;
    int share = 0;
    ASSERT_TRUE(PlvBackgrounds::DominantColour(pixels, 200, 40, POINT{0, 760}, &menu, colour, share));
    EXPECT_EQ(colour, RGB(30, 144, 255));
    EXPECT_EQ(share, 1000);
    ASSERT_TRUE(PlvBackgrounds::DominantColour(pixels, 200, 40, POINT{0, 760}, nullptr, colour, share));
    EXPECT_EQ(share, 500); // a tie: the lower bin, blue's, wins
    EXPECT_EQ(colour, RGB(30, 144, 255));
    // Only every second pixel counts: odd columns of another colour change nothing.
    for (int y = 0; y < 40; y++) {
        for (int x = 1; x < 200; x += 2)
            pixels[y * 200 + x] = 0xFF0000u;
    }
    ASSERT_TRUE(PlvBackgrounds::DominantColour(pixels, 200, 40, POINT{0, 760}, &menu, colour, share));
    EXPECT_EQ(colour, RGB(30, 144, 255));
    RECT everything = {0, 0, 1000, 1000};
    EXPECT_FALSE(PlvBackgrounds::DominantColour(pixels, 200, 40, POINT{0, 760}, &everything, colour, share));
    EXPECT_EQ(share, 0);

    // Through the seam: the menu's rectangle is left out of what is measured.
    taskbar.Shown(0x1E90FF);
    taskbar.pixels = pixels;
    taskbar.facts.haveMenu = true;
    taskbar.facts.menu = menu;
    PlvBackgrounds::TaskbarReading reading;
    EXPECT_EQ(PlvBackgrounds::TaskbarColour(&reading), RGB(30, 144, 255));
    EXPECT_EQ(reading.share, 1000);
}

TEST_F(BackgroundsTest, TaskbarColourFallsBackOnWindowsColours)
{
    taskbar.facts.found = false;
    std::vector<BYTE> palette(32, 0);
    palette[20] = 0x11;
    palette[21] = 0x22;
    palette[22] = 0x33;
    struct {
        const char* name;
        std::function<void(PlvBackgrounds::WindowsColours&)> make;
        COLORREF colour;
        const wchar_t* source;
    } cases[] = {
        {"palette", [&](auto& w) { w.havePrevalence = true; w.prevalence = 1; w.havePalette = true; w.palette = palette; },
         RGB(0x11, 0x22, 0x33), L"accent"},
        {"short palette", [&](auto& w) { w.havePrevalence = true; w.prevalence = 1; w.havePalette = true;
             w.palette.assign(16, 0x44); w.haveAccent = true; w.accent = 0xFF102030; },
         0x102030, L"accent"},
        {"no accent values", [](auto& w) { w.havePrevalence = true; w.prevalence = 1; }, 0xD77800, L"accent"},
        {"light", [](auto& w) { w.haveLight = true; w.light = 1; }, 0xEEEEEE, L"light"},
        {"dark before 22000", [](auto& w) { w.build = 21999; }, 0x101010, L"dark"},
        {"dark from 22000", [](auto& w) { w.build = 22000; }, 0x1C1C1C, L"dark"},
        {"prevalence 2", [](auto& w) { w.havePrevalence = true; w.prevalence = 2; w.build = 7601; }, 0x101010, L"dark"},
    };
    for (const auto& c : cases) {
        windows = PlvBackgrounds::WindowsColours();
        c.make(windows);
        PlvBackgrounds::TaskbarReading reading;
        EXPECT_EQ(PlvBackgrounds::TaskbarColour(&reading), c.colour) << c.name;
        EXPECT_EQ(reading.source, c.source) << c.name;
        EXPECT_EQ(reading.read, L"notaskbar") << c.name;
        EXPECT_TRUE(reading.transparency) << c.name; // absent counts as on
    }
    windows = PlvBackgrounds::WindowsColours();
    windows.haveTransparency = true;
    PlvBackgrounds::TaskbarReading reading;
    PlvBackgrounds::TaskbarColour(&reading);
    EXPECT_FALSE(reading.transparency);

    // A saved colour, when it is six hexadecimal digits, stands in for a failed measurement.
    struct {
        const wchar_t* saved;
        COLORREF colour;
        const wchar_t* source;
    } saved[] = {{L"1e90FF", RGB(30, 144, 255), L"kept"}, {L"1E90F", 0x101010, L"dark"}, {L"1E90FG", 0x101010, L"dark"}};
    for (const auto& s : saved) {
        WriteSz(L"TaskbarRgb", s.saved);
        PlvBackgrounds::ForgetTaskbarMemory();
        EXPECT_EQ(PlvBackgrounds::TaskbarColour(&reading), s.colour) << PlvText::Utf8(s.saved);
        EXPECT_EQ(reading.source, s.source) << PlvText::Utf8(s.saved);
        EXPECT_EQ(reading.hadSaved, s.source == std::wstring(L"kept"));
    }
}

TEST_F(BackgroundsTest, TheMenuSavesAndLogsEachNewWayOfFindingTheColour)
{
    PlvTestSupport::LocalAppDataRedirect appData;
    HWND menu = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(menu, nullptr);
    PlvBackgrounds::SetMenuWindow(menu);
    taskbar.Shown(0x202830);
    EXPECT_EQ(PlvBackgrounds::TaskbarColour(), RGB(32, 40, 48));
    std::wstring saved;
    ASSERT_TRUE(PlvRegistry::ReadString(PlvSettings::AppearanceKey, L"TaskbarRgb", saved));
    EXPECT_EQ(saved, L"202830");
    // Another colour measured the same way: saved, but the log's key (screen/screen) repeats.
    taskbar.Shown(0x1E90FF);
    EXPECT_EQ(PlvBackgrounds::TaskbarColour(), RGB(30, 144, 255));
    ASSERT_TRUE(PlvRegistry::ReadString(PlvSettings::AppearanceKey, L"TaskbarRgb", saved));
    EXPECT_EQ(saved, L"1E90FF");
    taskbar.facts.autoHide = true;
    PlvBackgrounds::TaskbarColour();
    PlvBackgrounds::TaskbarColour();
    DestroyWindow(menu);
    PlvBackgrounds::SetMenuWindow(nullptr);

    std::ifstream log(appData.MenuLog().c_str());
    std::string line;
    std::vector<std::string> taskbarLines;
    while (std::getline(log, line)) {
        if (line.find("taskbar source=") != std::string::npos)
            taskbarLines.push_back(line.substr(line.find("taskbar source=")));
    }
    ASSERT_EQ(taskbarLines.size(), 2u);
    EXPECT_EQ(taskbarLines[0].rfind("taskbar source=screen read=screen rgb=202830 share=100 transparency=1 light=0", 0), 0u)
        << taskbarLines[0];
    EXPECT_EQ(taskbarLines[1].rfind("taskbar source=kept read=autohide rgb=1E90FF share=0", 0), 0u) << taskbarLines[1];
}

} // namespace
