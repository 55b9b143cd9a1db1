/*
 * Checks the stored sizes, spacings and name lengths of the appearance settings: their defaults,
 * how bad values are corrected, and how memory and registry relate. Values are read from the
 * registry once and then served from memory, so a test must store its values before the first
 * getter call. The fixture clears the program's key and unloads the memory before each test for
 * that reason. Setters and savers work on separate copies: a setter changes memory, a saver the
 * registry.
 */
#include "appearance/Sizes.h"

#include "base/Settings.h"

#include "Support.h"

#include <gtest/gtest.h>

namespace {

// Gives each test an empty program key and nothing loaded. Unloading again afterwards keeps values
// read here from reaching later tests in the same process.
class Sizes : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        PlvAppearance::UnloadSizes();
    }
    void TearDown() override { PlvAppearance::UnloadSizes(); }
    static void Store(const wchar_t* name, DWORD value)
    {
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, name, value));
    }
    static DWORD Stored(const wchar_t* name)
    {
        // The start value matches no expected number, so a failed read cannot pass for a stored
        // one. EXPECT is used because ASSERT cannot return from a function that has a result.
        DWORD value = 0xDEAD;
        EXPECT_TRUE(PlvSettings::ReadDword(PlvSettings::AppearanceKey, name, value));
        return value;
    }
};

TEST_F(Sizes, AbsentValuesTakeTheirDefaults)
{
    EXPECT_EQ(PlvAppearance::IconSize(), 16);
    EXPECT_EQ(PlvAppearance::RowSpacing(), PlvAppearance::SpacingTight);
    EXPECT_EQ(PlvAppearance::RowSpacingPixels(), -6);
    EXPECT_EQ(PlvAppearance::LeftIconSize(), 48);
    EXPECT_TRUE(PlvAppearance::ShortenNames());
    EXPECT_EQ(PlvAppearance::MaxNameChars(), 30);
    EXPECT_EQ(PlvAppearance::BottomNameChars(), 15);
    EXPECT_FALSE(PlvAppearance::BottomIconView());
    EXPECT_EQ(PlvAppearance::BottomIconSize(), 32);
}

TEST_F(Sizes, StoredValuesAreBroughtIntoRangeWhenRead)
{
    // Two kinds of correction are mixed here. A choice that is not offered falls back to its
    // default, not to the nearest one: BottomIconSize 40 gives 32 although 36 is nearer. A
    // character count moves to the nearer end of its range: 5 gives 10 and 250 gives 100.
    // 0xFFFFFFFF must give 100, whereas read as the signed number -1 it would end at 10.
    struct Case {
        const wchar_t* name;
        DWORD stored;
        int (*get)();
        int expected;
    } cases[] = {
        {L"IconSize", 18, PlvAppearance::IconSize, 16},
        {L"IconSize", 24, PlvAppearance::IconSize, 24},
        {L"RowSpacing", 7, PlvAppearance::RowSpacing, 3},
        {L"RowSpacing", 2, PlvAppearance::RowSpacing, 2},
        {L"LeftIconSize", 40, PlvAppearance::LeftIconSize, 48},
        {L"LeftIconSize", 96, PlvAppearance::LeftIconSize, 96},
        {L"BottomIconSize", 40, PlvAppearance::BottomIconSize, 32},
        {L"BottomIconSize", 16, PlvAppearance::BottomIconSize, 16},
        {L"MaxNameChars", 5, PlvAppearance::MaxNameChars, 10},
        {L"MaxNameChars", 250, PlvAppearance::MaxNameChars, 100},
        {L"MaxNameChars", 0xFFFFFFFF, PlvAppearance::MaxNameChars, 100},
        {L"BottomNameChars", 2, PlvAppearance::BottomNameChars, 4},
    };
    for (const Case& c : cases) {
        // Without the reset and unload, the getter would go on answering with what the previous
        // case had loaded.
        PlvTestSupport::ResetProgramKey();
        PlvAppearance::UnloadSizes();
        Store(c.name, c.stored);
        EXPECT_EQ(c.get(), c.expected) << testing::PrintToString(std::wstring(c.name)) << " " << c.stored;
    }
}

TEST_F(Sizes, FlagsReadAnyNonZeroAsOn)
{
    // Each stored value is the opposite of its flag's default, so a default cannot pass for a
    // value that was read.
    Store(L"ShortenNames", 0);
    Store(L"BottomIconView", 7);
    EXPECT_FALSE(PlvAppearance::ShortenNames());
    EXPECT_TRUE(PlvAppearance::BottomIconView());
}

TEST_F(Sizes, AValueOfAnotherTypeTakesTheDefault)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // 24 is an offered size, so a reader that converted the text would return 24 and not the
    // default 16.
    const wchar_t text[] = L"24";
    RegSetValueExW(key, L"IconSize", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text));
    RegCloseKey(key);
    EXPECT_EQ(PlvAppearance::IconSize(), 16);
}

TEST_F(Sizes, ValuesAreReadOncePerProcess)
{
    EXPECT_EQ(PlvAppearance::IconSize(), 16);
    Store(L"IconSize", 24);
    EXPECT_EQ(PlvAppearance::IconSize(), 16) << "another writer is not seen until the next start";
}

TEST_F(Sizes, SettersChangeMemoryOnlyAndSaversTheRegistryOnly)
{
    Store(L"IconSize", 20);
    PlvAppearance::SetIconSize(24);
    EXPECT_EQ(PlvAppearance::IconSize(), 24);
    EXPECT_EQ(Stored(L"IconSize"), 20u);

    ASSERT_TRUE(PlvAppearance::SaveRowSpacing(5));
    EXPECT_EQ(Stored(L"RowSpacing"), 3u) << "saved brought into range";
    // Nothing here has asked for the row spacing yet, but it must already be in memory when this
    // save writes 1, or the next check would read 1 instead of 3.
    ASSERT_TRUE(PlvAppearance::SaveRowSpacing(1));
    EXPECT_EQ(PlvAppearance::RowSpacing(), 3) << "memory untouched by a save";

    PlvAppearance::SetMaxNameChars(1000);
    EXPECT_EQ(PlvAppearance::MaxNameChars(), 100);
    PlvAppearance::SetBottomIconSize(33);
    EXPECT_EQ(PlvAppearance::BottomIconSize(), 32);
    ASSERT_TRUE(PlvAppearance::SaveLeftIconSize(50));
    EXPECT_EQ(Stored(L"LeftIconSize"), 48u);
    ASSERT_TRUE(PlvAppearance::SaveShortenNames(false));
    EXPECT_EQ(Stored(L"ShortenNames"), 0u);
    ASSERT_TRUE(PlvAppearance::SaveBottomIconView(true));
    EXPECT_EQ(Stored(L"BottomIconView"), 1u);
    ASSERT_TRUE(PlvAppearance::SaveBottomNameChars(200));
    EXPECT_EQ(Stored(L"BottomNameChars"), 100u);
}

TEST_F(Sizes, SpacingNamesPixelsAndChoices)
{
    struct Case {
        int spacing;
        const wchar_t* name;
        int pixels;
    } cases[] = {{0, L"Compact", 0}, {1, L"Normal", 4}, {2, L"Roomy", 8}, {3, L"Tight", -6}, {9, L"Tight", -6},
                 {-1, L"Tight", -6}};
    for (const Case& c : cases) {
        EXPECT_STREQ(PlvAppearance::RowSpacingName(c.spacing), c.name);
        EXPECT_EQ(PlvAppearance::SpacingPixels(c.spacing), c.pixels) << c.spacing;
    }
    // The choices are ordered by pixels, -6, 0, 4, 8, not by their stored numbers. The extra
    // parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(PlvAppearance::RowSpacingChoices(), (std::vector<int>{3, 0, 1, 2}));
    EXPECT_EQ(PlvAppearance::IconSizeChoices(), (std::vector<int>{16, 20, 24}));
    EXPECT_EQ(PlvAppearance::PanelIconSizeChoices(), (std::vector<int>{16, 20, 24, 32, 36, 48, 64, 80, 96}));
    EXPECT_EQ(PlvAppearance::ValidLeftIconSize(36), 36);
    EXPECT_EQ(PlvAppearance::ValidBottomIconSize(37), 32);
}

TEST_F(Sizes, NameWindowShowsAClampedWindowOfTheName)
{
    // The name has 10 characters, so a window of 4 can start at 6 at the latest: a start of 8
    // becomes 6 and shows "ator", and -3 becomes 0. A width of 0, or one at least as long as the
    // name, shows the whole name.
    EXPECT_EQ(PlvAppearance::NameWindow(L"Calculator", 4, 8), L"ator");
    EXPECT_EQ(PlvAppearance::NameWindow(L"Calculator", 4, 2), L"lcul");
    EXPECT_EQ(PlvAppearance::NameWindow(L"Calculator", 4, -3), L"Calc");
    EXPECT_EQ(PlvAppearance::NameWindow(L"Calculator", 20, 5), L"Calculator");
    EXPECT_EQ(PlvAppearance::NameWindow(L"Calculator", 10, 5), L"Calculator");
    EXPECT_EQ(PlvAppearance::NameWindow(L"Calculator", 0, 5), L"Calculator");
}

} // namespace
