#include "appearance/Backgrounds.h"

#include "app/Settings.h"
#include "app/Text.h"
#include "app/Theme.h"
#include "Support.h"
#include "widgets/Registry.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

void WriteSz(const wchar_t* name, const wchar_t* text)
{
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, name, REG_SZ, text,
                              static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

class BackgroundsTest : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        PlvTheme::SetThemeSetting(PlvTheme::ThemeDark);
    }
    void TearDown() override
    {
        PlvBackgrounds::Apply(L"", 0);
        PlvBackgrounds::Apply(L"window", 1);
        PlvTestSupport::ResetProgramKey();
    }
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
    // Every source is kept as applied, but none draws yet: the plain colour of the theme stands in.
    for (const wchar_t* source : {L"rgb:102030", L"taskbar", L"", L"builtin:glass"}) {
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
    EXPECT_FALSE(PlvBackgrounds::Resize(640, 720, 96, false));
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
    EXPECT_FALSE(PlvBackgrounds::TaskbarColourInUse(colour)); // nothing is drawn in its colour
}

TEST_F(BackgroundsTest, ShippedDesignsBesideTheExecutable)
{
    std::wstring folder = PlvBackgrounds::DesignsFolder();
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ(folder.substr(folder.size() - 12), L"\\Backgrounds");
    const wchar_t* files[] = {L"tile_waves_light.png", L"tile_waves_dark.png", L"tile_Dots_light.png",
                              L"scene_waves_light.jpg", L"scene_hills_light.jpg", L"tile__light.png"};
    auto removeAll = [&] {
        for (const wchar_t* name : files)
            DeleteFileW((folder + L"\\" + name).c_str());
        RemoveDirectoryW(folder.c_str());
    };
    removeAll(); // what an interrupted run left
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    for (const wchar_t* name : files)
        std::ofstream((folder + L"\\" + name).c_str()) << "x";

    std::vector<PlvBackgrounds::ShippedDesign> designs = PlvBackgrounds::ListDesigns();
    std::vector<std::wstring> names;
    for (const auto& design : designs)
        names.push_back(design.name + (design.kind == PlvBackgrounds::KindPattern ? L"/pattern" : L"/landscape"));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Dots/pattern", L"waves/pattern", L"hills/landscape",
                                                L"waves/landscape"}));

    std::wstring file;
    PlvTheme::SetThemeSetting(PlvTheme::ThemeDark);
    EXPECT_EQ(PlvBackgrounds::ResolveSource(L"builtin:WAVES", file), PlvBackgrounds::KindPattern);
    EXPECT_EQ(file, folder + L"\\tile_waves_dark.png");
    EXPECT_EQ(PlvBackgrounds::ResolveSource(L"builtin:hills", file), PlvBackgrounds::KindLandscape);
    EXPECT_EQ(file, folder + L"\\scene_hills_light.jpg"); // no dark variant
    PlvTheme::SetThemeSetting(PlvTheme::ThemeLight);
    EXPECT_EQ(PlvBackgrounds::ResolveSource(L"builtin:waves", file), PlvBackgrounds::KindPattern);
    EXPECT_EQ(file, folder + L"\\tile_waves_light.png");
    EXPECT_EQ(PlvBackgrounds::ResolveSource(L"Builtin:waves", file), PlvBackgrounds::KindNone);

    removeAll();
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
