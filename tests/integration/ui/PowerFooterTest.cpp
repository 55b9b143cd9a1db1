// The footer's power buttons in memory and in the registry, their labels, and the menus' tinted
// check mark.
#include "integration/Power.h"

#include "PowerFake.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

const wchar_t AppearanceKey[] = L"Software\\TAVIK\\Pilvandor\\Appearance";

// The footer list, the remembered capabilities and the write gate are shared state outside the
// fixture, so each test begins from a reset registry key, with sleep offered and an empty list.
class PowerFooter : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        PlvTestSupport::Power().Reset();
        // Sleep offered: the fake's machine has S3.
        PlvTestSupport::Power().capabilities.SystemS3 = TRUE;
        PlvPower::ForgetCapabilities();
        PlvPower::SetFooterButtons({});
    }
    void TearDown() override
    {
        PlvPower::SetPowerButtonsGateForTests(nullptr);
        PlvTestSupport::Power().Reset();
        PlvPower::ForgetCapabilities();
        PlvTestSupport::ResetProgramKey();
    }
    // The byte count must cover the closing empty string. For a literal that ends in \0, sizeof
    // does, as the language adds one more NUL.
    static void Store(const wchar_t* words, DWORD bytes)
    {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, AppearanceKey, L"PowerButtons", REG_MULTI_SZ, words, bytes),
                  ERROR_SUCCESS);
    }
};

TEST_F(PowerFooter, StoredWordsAreReadCleanAndShownInMenuOrder)
{
    const wchar_t words[] = L"sleep\0SLEEP\0lock\0no such\0";
    Store(words, sizeof words);
    // Here sleep is 6 and lock is 1. The second SLEEP is dropped as a repeat whatever its case,
    // the unknown word is dropped too, and the stored order stays.
    EXPECT_EQ(PlvPower::ReadPowerButtons(), (std::vector<int>{6, 1}));
    PlvPower::SetFooterButtons(PlvPower::ReadPowerButtons());
    EXPECT_EQ(PlvPower::ShownFooterButtons(), (std::vector<int>{1, 6}));
    // Not offered any more: kept in the list, left out of the footer.
    PlvTestSupport::Power().capabilities.SystemS3 = FALSE;
    // The capabilities are remembered once asked for, so the change in the fake counts only after
    // they are forgotten.
    PlvPower::ForgetCapabilities();
    EXPECT_EQ(PlvPower::ShownFooterButtons(), std::vector<int>{1});
    EXPECT_TRUE(PlvPower::IsFooterButton(6));
    EXPECT_EQ(PlvPower::PlainActionLabel(6), L"");

    PlvPower::ShowFooterButton(1, true); // moves to the end
    PlvPower::ShowFooterButton(9, true);
    PlvPower::ShowFooterButton(0, true);
    // The list was {6, 1}, so 1 has the last place, 9 is appended after it and 0 is ignored.
    // Action 6 is still listed although it is not offered; hiding it below leaves {1, 9}.
    EXPECT_EQ(PlvPower::FooterButtons(), (std::vector<int>{6, 1, 9}));
    PlvPower::ShowFooterButton(6, false);
    EXPECT_EQ(PlvPower::FooterButtons(), (std::vector<int>{1, 9}));
}

TEST_F(PowerFooter, WritingKeepsTheOrderAndAnEmptyListIsOneNul)
{
    ASSERT_TRUE(PlvPower::WritePowerButtons({9, 1, 5}));
    EXPECT_EQ(PlvPower::ReadPowerButtons(), (std::vector<int>{9, 1, 5}));
    wchar_t buffer[64] = {};
    DWORD bytes = sizeof buffer;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, AppearanceKey, L"PowerButtons", RRF_RT_REG_MULTI_SZ | RRF_NOEXPAND,
                           nullptr, buffer, &bytes),
              ERROR_SUCCESS);
    // The words have 8, 4 and 17 letters; with a NUL after each and one at the end that makes 33
    // characters, or 66 bytes.
    const wchar_t expected[] = L"shutdown\0lock\0turnoffthedisplay\0";
    EXPECT_EQ(bytes, sizeof expected);
    EXPECT_EQ(std::wstring(buffer, bytes / 2), std::wstring(expected, sizeof expected / 2));

    ASSERT_TRUE(PlvPower::WritePowerButtons({}));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, AppearanceKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0;
    bytes = sizeof buffer;
    // The raw query shows the size as stored, whereas RegGetValueW supplies missing terminators to
    // strings.
    EXPECT_EQ(RegQueryValueExW(key, L"PowerButtons", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    EXPECT_EQ(bytes, sizeof(wchar_t));
    EXPECT_TRUE(PlvPower::ReadPowerButtons().empty());

    // A refused write changes nothing in memory and says so.
    PlvPower::SetFooterButtons({1, 9});
    // A gate that answers false makes the write fail, so the registry still holds the empty list
    // written above.
    PlvPower::SetPowerButtonsGateForTests([] { return false; });
    EXPECT_FALSE(PlvPower::WritePowerButtons({1}));
    EXPECT_EQ(PlvPower::FooterButtons(), (std::vector<int>{1, 9}));
    EXPECT_TRUE(PlvPower::ReadPowerButtons().empty());
}

TEST_F(PowerFooter, LabelsAndGlyphs)
{
    EXPECT_EQ(PlvPower::PlainActionLabel(9), L"Shut Down");
    EXPECT_EQ(PlvPower::PlainActionLabel(5), L"Turn Off Display");
    EXPECT_EQ(PlvPower::PlainActionLabel(3), L""); // disconnect: only in a remote session
    EXPECT_EQ(PlvPower::PlainActionLabel(0), L"");
    EXPECT_EQ(PlvPower::ActionGlyph(9), wchar_t(0xE7E8));
    // Actions run from 1 to 9; a number on either side gets a space as its glyph.
    EXPECT_EQ(PlvPower::ActionGlyph(0), L' ');
    EXPECT_EQ(PlvPower::ActionGlyph(10), L' ');
    // One font per height, kept.
    EXPECT_EQ(PlvPower::GlyphFont(17), PlvPower::GlyphFont(17));
}

// Under Wine the icon font is missing: each button's glyph is drawn as a shape of its own, never as an
// empty box or nothing.
TEST_F(PowerFooter, EveryButtonGlyphDrawsAShapeOfItsOwn)
{
    constexpr int Size = 32;
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    BITMAPINFO info = {};
    // The negative height stores the rows top-down, and 32 bits a pixel leave no padding, so the
    // memory can be read as Size * Size consecutive values.
    info.bmiHeader = {sizeof(info.bmiHeader), Size, -Size, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(bitmap && bits);
    HGDIOBJ old = SelectObject(dc, bitmap);
    std::vector<std::vector<uint32_t>> drawn;
    for (int action = 1; action <= 9; action++) {
        SCOPED_TRACE(action);
        const RECT cell = {0, 0, Size, Size};
        FillRect(dc, &cell, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        PlvPower::DrawIconGlyph(dc, cell, PlvPower::ActionGlyph(action), RGB(0, 0, 0), 24);
        // GDI may batch its drawing; the flush makes it reach the bitmap before the memory is read
        // directly.
        GdiFlush();
        const auto* p = static_cast<const uint32_t*>(bits);
        std::vector<uint32_t> pixels(p, p + Size * Size);
        // The top byte of such a pixel carries no colour, so it is masked out before the
        // comparison with white.
        const auto ink = std::count_if(pixels.begin(), pixels.end(), [](uint32_t c) { return (c & 0xFFFFFF) != 0xFFFFFF; });
        EXPECT_GE(ink, 10) << "the glyph shows";
        for (const std::vector<uint32_t>& other : drawn)
            EXPECT_NE(pixels, other) << "each action has a shape of its own";
        drawn.push_back(std::move(pixels));
    }
    // A bitmap has to be out of the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(PowerFooter, CheckMarkIsPremultipliedAndAtLeastEightPixels)
{
    // 24 DPI makes SM_CXMENUCHECK smaller than 8 pixels.
    const COLORREF colour = RGB(200, 100, 50);
    HBITMAP bitmap = PlvPower::CheckGlyphBitmap(24, colour);
    ASSERT_NE(bitmap, nullptr);
    DIBSECTION section = {};
    // GetObjectW fills a whole DIBSECTION only for a bitmap made as a DIB section, and with it
    // comes the pointer to the pixels.
    ASSERT_EQ(GetObjectW(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
    EXPECT_EQ(section.dsBm.bmWidth, 8);
    EXPECT_EQ(section.dsBm.bmHeight, 8);
    EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
    const auto* pixels = static_cast<const BYTE*>(section.dsBm.bmBits);
    // The 64 pixels have four bytes each: blue, green, red, alpha. In premultiplied form no colour
    // channel exceeds alpha; with red 200 and a coverage of 128, the red byte is 200 * 128 / 255 =
    // 100.
    for (int i = 0; i < 64; i++) {
        const BYTE* p = pixels + i * 4;
        EXPECT_LE(p[0], p[3]);
        EXPECT_LE(p[1], p[3]);
        EXPECT_LE(p[2], p[3]);
        // Each channel is the colour's scaled by the coverage.
        EXPECT_EQ(p[2], static_cast<BYTE>(200 * p[3] / 255)) << i;
    }
    DeleteObject(bitmap);

    HMENU menu = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 77, L"Rename"));
    PlvPower::SetMenuCheckGlyph(menu, 77, 96);
    MENUINFO info = {sizeof info, MIM_STYLE};
    ASSERT_TRUE(GetMenuInfo(menu, &info));
    // With this style an item's bitmap takes the check mark's column and gets none of its own.
    EXPECT_TRUE(info.dwStyle & MNS_CHECKORBMP);
    MENUITEMINFOW item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_BITMAP;
    ASSERT_TRUE(GetMenuItemInfoW(menu, 77, FALSE, &item));
    EXPECT_NE(item.hbmpItem, nullptr);
    DestroyMenu(menu);
    PlvPower::SetMenuCheckGlyph(nullptr, 77, 96); // nothing to mark: no crash
}

} // namespace
