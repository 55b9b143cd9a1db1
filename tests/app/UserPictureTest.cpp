/*
 * Checks the way from the account's picture files to the round tile: choosing a file, decoding its
 * centred square, cutting the circle and making a 32-bit bitmap, with a plain disc where no
 * picture can be used. Pixels are premultiplied, with alpha in the top byte, then red, green and
 * blue. The test of huge pictures points the account's registry value at its own files, so it
 * needs the right to write under HKEY_LOCAL_MACHINE. The last test covers the translation of host
 * error texts.
 */
#include "app/MainWindow.h"
#include "app/UserPicture.h"
#include "base/Lang.h"
#include "base/Log.h"

#include "PictureBytes.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <psapi.h>

#include <algorithm>
#include <fstream>

using namespace PlvTestSupport;

namespace {

// Makes an empty file, which is enough for ChoosePicture to accept the path. A failed assertion
// here ends this helper but not the test that called it.
void Touch(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
}

TEST(UserPicture, ChoosesTheSmallestFileNotBelowTheSizeElseTheLargest)
{
    TempFolder folder;
    std::wstring p96 = folder.Path() + L"\\96.png", p192 = folder.Path() + L"\\192.png";
    std::wstring p448 = folder.Path() + L"\\448.png", gone = folder.Path() + L"\\208.png";
    for (const std::wstring& p : {p96, p192, p448})
        Touch(p);
    CreateDirectoryW((folder.Path() + L"\\240.png").c_str(), nullptr); // a folder is no picture
    // Neither ascending nor descending, so that the position in the list cannot pass for the
    // choice by size.
    std::vector<PlvUserTile::Candidate> candidates = {
        {96, p96}, {448, p448}, {208, gone}, {240, folder.Path() + L"\\240.png"}, {192, p192}};
    EXPECT_EQ(PlvUserTile::ChoosePicture(candidates, 100), p192); // the deleted 208 is skipped
    // A size equal to the one asked for counts as not below it.
    EXPECT_EQ(PlvUserTile::ChoosePicture(candidates, 96), p96);
    // No candidate reaches 500, so the largest file there is, 448, is taken.
    EXPECT_EQ(PlvUserTile::ChoosePicture(candidates, 500), p448);
    EXPECT_EQ(PlvUserTile::ChoosePicture({{96, gone}}, 40), L"");
    EXPECT_EQ(PlvUserTile::ChoosePicture({}, 40), L"");
    // The first of equal sizes.
    std::wstring other = folder.Path() + L"\\other.png";
    Touch(other);
    EXPECT_EQ(PlvUserTile::ChoosePicture({{192, other}, {192, p192}}, 100), other);
}

TEST(UserPicture, WithoutAPictureTheTileIsADiscOfTheColourWithSoftEdges)
{
    const int side = 40;
    std::vector<uint32_t> tile = PlvUserTile::RenderTile(side, nullptr, RGB(0x00, 0x78, 0xD7));
    ASSERT_EQ(tile.size(), static_cast<size_t>(side * side));
    // Pixels lie row after row, so row 20, column 20 is at 20 * 40 + 20 = 820. RGB() keeps red in
    // its lowest byte while the tile keeps blue there, so the expected value also proves that the
    // two were swapped.
    uint32_t centre = tile[20 * side + 20];
    EXPECT_EQ(centre, 0xFF0078D7u) << std::hex << centre; // alpha, red, green, blue
    EXPECT_EQ(tile[0], 0u);                               // outside the circle: transparent black
    EXPECT_EQ(tile[side * side - 1], 0u);
    // A pixel on the edge is partly covered and premultiplied.
    uint32_t edge = tile[5 * side + 5];
    // A circle filling the tile has radius 20 around (20, 20). The middle of pixel (5, 5) is about
    // 20.5 away and its inner corner about 19.8, so the circle covers a small part of it.
    uint32_t alpha = edge >> 24;
    EXPECT_GT(alpha, 0u);
    EXPECT_LT(alpha, 255u);
    // Premultiplied channels cannot exceed alpha. Blue is the one to test, being the largest
    // channel of this colour.
    EXPECT_LE((edge & 0xFF), alpha);
    EXPECT_TRUE(PlvUserTile::RenderTile(0, nullptr, 0).empty());
}

TEST(UserPicture, APictureIsCutToTheCircleWithItsOwnAlpha)
{
    const int side = 8;
    std::vector<uint32_t> picture(side * side, 0x80402010u); // premultiplied, half transparent
    std::vector<uint32_t> tile = PlvUserTile::RenderTile(side, &picture, RGB(255, 0, 0));
    // The centre lies wholly inside the circle, so the picture's pixel must come through
    // unchanged; red mixed in behind its half transparency would raise the red channel.
    EXPECT_EQ(tile[4 * side + 4], 0x80402010u);
    EXPECT_EQ(tile[0], 0u);
    // A picture of the wrong size is not used: the disc of the colour is drawn instead.
    std::vector<uint32_t> wrong(3, 0xFFFFFFFFu);
    EXPECT_EQ(PlvUserTile::RenderTile(side, &wrong, RGB(255, 0, 0))[4 * side + 4], 0xFFFF0000u);
}

// A 6 x 2 picture: blue, green and red pairs of columns. Its centred square is the green one.
TEST(UserPicture, DecodingCutsTheCentredSquareAndScalesIt)
{
    TempFolder folder;
    std::wstring path = folder.Path() + L"\\wide.bmp";
    {
        const int w = 6, h = 2, row = 20; // 18 bytes of pixels padded to 20
        BITMAPFILEHEADER file = {};
        BITMAPINFOHEADER info = {};
        file.bfType = 0x4D42;
        // The pixels follow the two headers directly: 14 + 40 = 54 bytes, and with two rows of 20
        // the file is 94 bytes long.
        file.bfOffBits = sizeof(file) + sizeof(info);
        file.bfSize = file.bfOffBits + row * h;
        info.biSize = sizeof(info);
        info.biWidth = w;
        info.biHeight = h;
        info.biPlanes = 1;
        info.biBitCount = 24;
        std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
        bytes.append(reinterpret_cast<const char*>(&info), sizeof(info));
        const unsigned char colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}; // BGR
        // Both rows are alike, so it does not matter that a bitmap file stores its bottom row
        // first.
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++)
                bytes.append(reinterpret_cast<const char*>(colours[x / 2]), 3);
            bytes.append(row - w * 3, '\0');
        }
        HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(out, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        // The file was opened without sharing, so it must be closed before DecodeSquare can read
        // it.
        CloseHandle(out);
    }
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(PlvUserTile::DecodeSquare(path, 4, pixels));
    ASSERT_EQ(pixels.size(), 16u);
    // The square is columns 2 and 3 of both rows, enlarged from 2 x 2 to 4 x 4. Scaling before
    // cutting could mix blue or red into its edges.
    for (uint32_t p : pixels)
        EXPECT_EQ(p, 0xFF00FF00u) << std::hex << p;
    EXPECT_FALSE(PlvUserTile::DecodeSquare(folder.Path() + L"\\missing.png", 4, pixels));
    EXPECT_FALSE(PlvUserTile::DecodeSquare(path, 0, pixels));
}

TEST(UserPicture, TheBitmapIsASquareOfTheSideWithTheTile)
{
    HBITMAP bitmap = PlvUserTile::PictureBitmap(48, RGB(0, 0x78, 0xD7));
    ASSERT_NE(bitmap, nullptr);
    DIBSECTION dib = {};
    // GetObjectW fills a whole DIBSECTION just for a bitmap made as a DIB section; for another
    // kind it returns a smaller size, and there would be no pixels to read through bmBits.
    ASSERT_EQ(GetObjectW(bitmap, sizeof(dib), &dib), static_cast<int>(sizeof(dib)));
    EXPECT_EQ(dib.dsBm.bmWidth, 48);
    EXPECT_EQ(dib.dsBm.bmHeight, 48);
    EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
    const auto* bits = static_cast<const uint32_t*>(dib.dsBm.bmBits);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[24 * 48 + 24] >> 24, 255u);
    EXPECT_EQ(bits[0] >> 24, 0u);
    DeleteObject(bitmap);
    EXPECT_EQ(PlvUserTile::PictureBitmap(0, 0), nullptr);
    EXPECT_EQ(PlvUserTile::PictureBitmap(-3, 0), nullptr);
}

// The account's picture is whatever file its registry value names: a hostile one is refused from its
// headers, in less time than a small sound picture takes, and the tile is the disc of the colour, as
// without a picture.
TEST(UserPicture, AHugePictureIsRefusedFromItsHeadersAndTheDiscDrawn)
{
    // The result is kept because CoUninitialize may follow a successful call alone, which includes
    // the one that finds COM already initialized on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    TempFolder folder;
    const std::string hugeIcon = IconHolding({HeaderOnlyPng(48, 48), HeaderOnlyPng(30000, 30000)});
    // At four bytes a pixel, 30000 x 30000 would take 3.6 GB and 16384 x 16384 would take 1 GiB.
    // The icon also holds a 48 x 48 image, the very side asked for below, and must still be
    // refused.
    const struct {
        const wchar_t* name;
        std::string bytes;
    } cases[] = {
        {L"icon-inside.png", hugeIcon},
        {L"stray-byte.jpg", HeaderOnlyJpeg(folder.Path(), 30000, 30000, std::string(1, '\0'))},
        {L"sixteen-k.jpg", HeaderOnlyJpeg(folder.Path(), 16384, 16384)},
    };
    const std::wstring key =
        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\AccountPicture\\Users\\" + PlvUserTile::CurrentUserSid();
    HKEY users = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &users, nullptr),
              ERROR_SUCCESS);
    // Makes the file the account's picture. The size is in bytes and counts the terminating null,
    // as REG_SZ data should.
    const auto name = [&](const std::wstring& path) {
        return RegSetValueExW(users, L"Image448", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                              static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    };
    // The tile of small sound pictures made the same way in the same run, each file once: decoding one
    // costs more than reading a header, while a decoder let loose on the hostile ones takes seconds.
    double sound = 0.0;
    for (int i = 0; i < 3; i++) {
        const std::wstring path = folder.Path() + L"\\sound-" + std::to_wstring(i) + L".png";
        ASSERT_TRUE(WritePicture(path, 96, 96, [](int x, int) { return x < 48 ? 0x336699u : 0x996633u; }));
        ASSERT_TRUE(name(path));
        std::vector<uint32_t> pixels;
        HBITMAP bitmap = nullptr;
        bool decoded = false;
        const double ms = ElapsedMs([&] {
            decoded = PlvUserTile::DecodeSquare(path, 48, pixels);
            // PictureBitmap takes no path: it finds the file through the registry value, which is
            // why name(path) comes first.
            bitmap = PlvUserTile::PictureBitmap(48, RGB(0, 0x78, 0xD7));
        });
        ASSERT_TRUE(decoded) << Printable(path);
        ASSERT_NE(bitmap, nullptr);
        DeleteObject(bitmap);
        // The first run sets the minimum; starting from 0.0, std::min would keep zero and the
        // limit below would be zero as well.
        sound = i == 0 ? ms : std::min(sound, ms);
    }
    for (const auto& c : cases) {
        const std::wstring path = folder.Path() + L"\\" + c.name;
        ASSERT_GT(c.bytes.size(), 100u);
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        ASSERT_TRUE(name(path));
        bool fromAccount = false;
        // Proves that the tile is really asked to show this file. Otherwise the disc could appear
        // just because no picture was found.
        ASSERT_EQ(PlvUserTile::PicturePath(448, &fromAccount), path);
        // The log's length before the attempt, so that the search below sees just what this file
        // added.
        const size_t logStart = ReadFileBytes(PlvLog::LogPath(false)).size();
        std::vector<uint32_t> pixels;
        bool decoded = true;
        HBITMAP bitmap = nullptr;
        // Runs more than once, so the bitmap of the run before is deleted first; the last one
        // stays for the checks below.
        const auto tile = [&] {
            decoded = PlvUserTile::DecodeSquare(path, 48, pixels);
            if (bitmap)
                DeleteObject(bitmap);
            bitmap = PlvUserTile::PictureBitmap(48, RGB(0, 0x78, 0xD7));
        };
        // The least of several runs, as for the sound pictures, so that one interruption of the
        // process does not decide the comparison.
        const double refused = std::min(ElapsedMs(tile), LeastMs(tile, 2));
        EXPECT_FALSE(decoded) << Printable(path);
        EXPECT_LT(refused, 10 * sound) << Printable(path) << ": " << refused << " ms against " << sound << " ms";
        ASSERT_NE(bitmap, nullptr);
        DIBSECTION dib = {};
        ASSERT_EQ(GetObjectW(bitmap, sizeof(dib), &dib), static_cast<int>(sizeof(dib)));
        EXPECT_EQ(static_cast<const uint32_t*>(dib.dsBm.bmBits)[24 * 48 + 24], 0xFF0078D7u) << Printable(path);
        DeleteObject(bitmap);
        const std::string log = ReadFileBytes(PlvLog::LogPath(false)).substr(logStart);
        EXPECT_NE(log.find("picture refused: " + PlvLog::Utf8(path) + " is "), std::string::npos) << log;
    }
    RegDeleteValueW(users, L"Image448");
    RegCloseKey(users);
    // Nothing near the gigabytes any of them would take was ever held.
    PROCESS_MEMORY_COUNTERS memory = {};
    ASSERT_TRUE(K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory)));
    // The peak covers the process's whole life, so memory taken and freed again during a refusal
    // would show too. The limit of 400 MB is well below the 1 GiB of the smallest case.
    EXPECT_LT(memory.PeakPagefileUsage, 400u * 1024u * 1024u);
    if (SUCCEEDED(com))
        CoUninitialize();
}

TEST(UserPicture, TheSidOfTheProcessUserIsReadable)
{
    std::wstring sid = PlvUserTile::CurrentUserSid();
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a test of the prefix.
    EXPECT_EQ(sid.rfind(L"S-1-", 0), 0u);
}

// The code is taken out, the sentence translated with %1 in its place, and the code put back. With
// nothing after "0x" there is no code, and the text is translated as it stands. The expected texts
// come from PlvLang too, so the test does not depend on the current language.
TEST(HostError, TheStartErrorKeepsItsCodeAndOtherErrorsAreTranslated)
{
    EXPECT_EQ(MainWindow::HostErrorText(L"its start-up task did not start (error 0x80070002)"),
              PlvLang::Format(L"its start-up task did not start (error 0x%1)", L"80070002"));
    EXPECT_EQ(MainWindow::HostErrorText(L"its start-up task did not start (error 0x"),
              PlvLang::Translate(L"its start-up task did not start (error 0x"));
    EXPECT_EQ(MainWindow::HostErrorText(L"its start-up task is missing"),
              PlvLang::Translate(L"its start-up task is missing"));
}

} // namespace
