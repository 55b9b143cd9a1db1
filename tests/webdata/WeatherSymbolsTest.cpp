// The weather pictures drawn through WIC into a DIB, from a symbols folder of the test's own.
#include "webdata/Weather.h"

#include "base/Handles.h"

#include "Support.h"

#include <gtest/gtest.h>

using namespace PlvTestSupport;

namespace {

constexpr DWORD Red = 0xFF0000;

// SetUp points the weather code at an empty temporary folder and makes a 100 by 100 canvas; each
// test writes the pictures it needs and reads the drawn pixels through bits_. The symbol cache and
// the program folder outlive one test, so both are reset before and after.
class WeatherSymbols : public testing::Test {
protected:
    void SetUp() override
    {
        // S_FALSE (COM already up on this thread) counts as success too and needs its own
        // CoUninitialize; a failed call must not get one.
        com_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        PlvWeather::FreeSymbols();
        PlvWeather::SetProgramFolderForTests(folder_.Path());
        // CreateDirectoryW makes one level at a time, so the parent comes first.
        ASSERT_TRUE(CreateDirectoryW((folder_.Path() + L"\\Weather").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(PlvWeather::SymbolsFolder().c_str(), nullptr));
        canvas_ = PlvApp::NewDib(100, 100, reinterpret_cast<void**>(&bits_));
        ASSERT_NE(canvas_, nullptr);
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, canvas_);
    }

    void TearDown() override
    {
        PlvWeather::FreeSymbols();
        PlvWeather::SetProgramFolderForTests(L"");
        // TearDown runs even when an ASSERT stopped SetUp halfway, hence the checks. The canvas
        // has to leave the DC before it can be deleted.
        if (dc_) {
            SelectObject(dc_, old_);
            DeleteDC(dc_);
        }
        if (canvas_)
            DeleteObject(canvas_);
        if (com_)
            CoUninitialize();
    }

    bool Picture(const std::wstring& path) const
    {
        return WritePicture(path, 64, 64, [](int, int) { return Red; });
    }

    std::wstring Png(const wchar_t* code) const { return PlvWeather::SymbolsFolder() + L"\\" + code + L".png"; }

    bool Draw(const wchar_t* code, int width, int height)
    {
        // GDI may batch its calls, so it is flushed before the bits are touched directly and again
        // before they are read.
        GdiFlush();
        memset(bits_, 0, 100 * 100 * 4);
        const RECT rect = {0, 0, width, height};
        const bool drawn = PlvWeather::DrawSymbol(dc_, code, rect);
        GdiFlush();
        return drawn;
    }

    bool IsRed(int x, int y) const
    {
        const DWORD pixel = bits_[y * 100 + x];
        return ((pixel >> 16) & 0xFF) > 240 && ((pixel >> 8) & 0xFF) < 16 && (pixel & 0xFF) < 16;
    }

    TempFolder folder_;
    bool com_ = false;
    HBITMAP canvas_ = nullptr;
    DWORD* bits_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// In 100 by 40 the square has side 40 and starts at (100 - 40) / 2 = 30, so it fills columns 30 to
// 69.
TEST_F(WeatherSymbols, PictureIsASquareCentredInTheRectangle)
{
    ASSERT_TRUE(Picture(Png(L"rain")));
    ASSERT_TRUE(Draw(L"rain", 100, 40));
    for (int y : {0, 20, 39}) {
        EXPECT_FALSE(IsRed(29, y)) << y;
        EXPECT_TRUE(IsRed(30, y)) << y;
        EXPECT_TRUE(IsRed(69, y)) << y;
        EXPECT_FALSE(IsRed(70, y)) << y;
    }
    EXPECT_EQ(bits_[40 * 100 + 50], 0u);
}

TEST_F(WeatherSymbols, EachSizeIsReadOnceUntilFreed)
{
    ASSERT_TRUE(Picture(Png(L"sun")));
    EXPECT_TRUE(Draw(L"sun", 32, 32));
    // The shorter side counts: 48 by 60 caches side 48, which 60 by 48 uses again below, shifted
    // right by (60 - 48) / 2 = 6.
    EXPECT_TRUE(Draw(L"sun", 48, 60));
    ASSERT_TRUE(DeleteFileW(Png(L"sun").c_str()));
    EXPECT_TRUE(Draw(L"sun", 32, 32)); // from the cache: no file to read
    EXPECT_TRUE(Draw(L"sun", 60, 48));
    EXPECT_TRUE(IsRed(6 + 47, 47));
    EXPECT_FALSE(Draw(L"sun", 40, 40)); // a size not tried yet reads the file, which is gone
    PlvWeather::FreeSymbols();
    EXPECT_FALSE(Draw(L"sun", 32, 32));
}

// A failed read is remembered per size: writing the file later helps side 33, not yet tried, but
// not side 32.
TEST_F(WeatherSymbols, MissingPictureStaysMissingAtThatSizeUntilFreed)
{
    EXPECT_FALSE(Draw(L"fog", 32, 32));
    ASSERT_TRUE(Picture(Png(L"fog")));
    EXPECT_FALSE(Draw(L"fog", 32, 32));
    EXPECT_TRUE(Draw(L"fog", 33, 33));
    PlvWeather::FreeSymbols();
    EXPECT_TRUE(Draw(L"fog", 32, 32));
}

// Codes come from a downloaded document: one that would reach a picture outside the folder draws nothing.
TEST_F(WeatherSymbols, OnlyPlainCodesNameAFile)
{
    // Real pictures lie where the refused codes point, so a false result comes from the code check
    // and not from a missing file.
    ASSERT_TRUE(Picture(folder_.Path() + L"\\x.png"));
    ASSERT_TRUE(Picture(Png(L"Rain")));
    ASSERT_TRUE(Picture(Png(L"a_1")));
    struct Case {
        const wchar_t* code;
        bool drawn;
    } cases[] = {
        {L"a_1", true},
        {L"..\\..\\x", false},
        {L"../../x", false},
        {L"Rain", false},
        {L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Draw(c.code, 32, 32), c.drawn) << testing::PrintToString(std::wstring(c.code));
    EXPECT_TRUE(PlvWeather::IsSymbolCode(std::wstring(64, L'z')));
    EXPECT_FALSE(PlvWeather::IsSymbolCode(std::wstring(65, L'z')));
    EXPECT_FALSE(Draw(L"a_1", 2, 40)); // too small a square
}

} // namespace
