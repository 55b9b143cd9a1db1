/*
 * Checks how icons are measured, picked from image lists, scaled, cached and drawn, first on
 * pictures built in memory and then through the program's icon test command. The built icons have
 * ink at known pixels, so the measured bounds, the chosen list and the scaled size can be compared
 * with exact numbers. Kept copies are judged by drawing them beside a fresh drawing on equal
 * canvases and comparing the pixels. The command tests start the program as a process of its own
 * and read its exit code, output, memory peak and log. Handle ownership matters throughout: some
 * calls take an icon over, some lend a cached one, and others hand one out to be destroyed.
 */
#include "listview/Icons.h"

#include "base/Handles.h"
#include "base/Log.h"

#include "PictureBytes.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Writes left, top, right, bottom. RECT has no equality operator, so the tests compare these
// strings, and a failure prints readable numbers.
std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// An icon of size x size pixels whose visible pixels fill ink (alpha and mask agree).
HICON MakeIcon(int size, const RECT& ink)
{
    void* bits = nullptr;
    HBITMAP colour = PlvApp::NewDib(size, size, &bits);
    // Rows of a monochrome bitmap are padded to 16 bits: for size 20, (20 + 15) / 16 * 2 gives 4
    // bytes a row. The mask starts with every bit set, which means transparent.
    std::vector<BYTE> maskBits(static_cast<size_t>((size + 15) / 16 * 2) * static_cast<size_t>(size), 0xFF);
    const int stride = (size + 15) / 16 * 2;
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const bool inked = x >= ink.left && x < ink.right && y >= ink.top && y < ink.bottom;
            pixels[y * size + x] = inked ? 0xFF2040C0u : 0u;
            // The leftmost pixel is the highest bit of its byte. For x = 10 this clears 0x20 in
            // the row's second byte, making that pixel opaque.
            if (inked)
                maskBits[static_cast<size_t>(y * stride + x / 8)] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
        }
    }
    HBITMAP mask = CreateBitmap(size, size, 1, 1, maskBits.data());
    ICONINFO info = {};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    // CreateIconIndirect copies both bitmaps, so the originals are still owned here and must be
    // deleted.
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

// Tells whether the handle still names an icon, since GetIconInfo fails on a destroyed one. On
// success it hands out new bitmaps, which have to be deleted or each check would leak two.
bool IconAlive(HICON icon)
{
    ICONINFO info = {};
    if (!GetIconInfo(icon, &info))
        return false;
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return true;
}

TEST(IconInk, BoundsAndFillOfAPixelGrid)
{
    struct Case {
        RECT ink;
        int canvas;
        bool fills;
    };
    const Case cases[] = {
        {{0, 0, 48, 48}, 256, false},   // a 48 px picture in the corner of a 256 px canvas
        {{0, 0, 192, 192}, 256, false}, // exactly three quarters still counts as the corner
        {{0, 0, 193, 10}, 256, true},   // reaches past three quarters of the width
        {{16, 0, 40, 40}, 256, true},   // starts a sixteenth in from the left
        {{2, 3, 30, 30}, 32, true},     // an ordinary icon filling its cell
        {{0, 0, 13, 4}, 16, true},      // starts at the corner but reaches past three quarters
    };
    // The ink counts as a corner picture only if it starts at the corner and stays within three
    // quarters of the canvas both ways. For 256 that limit is 192, so 193 fills; for 16 it is 12,
    // so 13 fills.
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.ink) + " in " + std::to_string(c.canvas));
        std::vector<bool> grid(static_cast<size_t>(c.canvas * c.canvas), false);
        for (int y = c.ink.top; y < c.ink.bottom; y++)
            for (int x = c.ink.left; x < c.ink.right; x++)
                grid[static_cast<size_t>(y * c.canvas + x)] = true;
        RECT bounds = {};
        ASSERT_TRUE(PlvList::InkBounds(grid, c.canvas, c.canvas, bounds));
        EXPECT_EQ(Text(bounds), Text(c.ink));
        EXPECT_EQ(PlvList::InkFills(bounds, c.canvas, c.canvas), c.fills);
    }
    RECT none = {1, 1, 1, 1};
    EXPECT_FALSE(PlvList::InkBounds(std::vector<bool>(16, false), 4, 4, none));
    EXPECT_TRUE(IsRectEmpty(&none));
    EXPECT_FALSE(PlvList::InkBounds(std::vector<bool>(3, true), 4, 4, none)); // too few pixels
}

TEST(IconInk, MeasuresARealIcon)
{
    HICON corner = MakeIcon(64, {0, 0, 12, 12});
    ASSERT_NE(corner, nullptr);
    RECT bounds = {};
    // The result is the verdict on filling, not success: 12 of 64 pixels is well within the limit
    // of 48, so it is false although the bounds were found. IconInkBounds below instead tells
    // whether ink was found.
    EXPECT_FALSE(PlvList::MeasureIconInk(corner, bounds));
    EXPECT_EQ(Text(bounds), "0,0,12,12");
    DestroyIcon(corner);

    HICON full = MakeIcon(32, {2, 2, 30, 30});
    EXPECT_TRUE(PlvList::IconInkBounds(full, bounds));
    EXPECT_EQ(Text(bounds), "2,2,30,30");
    DestroyIcon(full);

    // No icon: unknown, counted as filling, and the bounds emptied.
    bounds = {1, 2, 3, 4};
    EXPECT_TRUE(PlvList::MeasureIconInk(nullptr, bounds));
    EXPECT_TRUE(IsRectEmpty(&bounds));
}

// Replaces the scaling step of ScaleTakenIcon, so that its failure path runs without a real
// failure.
HICON FailingCopy(HICON, int)
{
    return nullptr;
}

// ScaleTakenIcon owns the icon from the call on, even when it returns null. A caller therefore
// must not destroy the icon it passed, only the scaled one it gets back.
TEST(IconAtSize, AFailedScalingDestroysTheTakenIcon)
{
    HICON icon = MakeIcon(32, {0, 0, 32, 32});
    ASSERT_TRUE(IconAlive(icon));
    EXPECT_EQ(PlvList::ScaleTakenIcon(icon, 24, FailingCopy), nullptr);
    EXPECT_FALSE(IconAlive(icon));

    HICON other = MakeIcon(32, {0, 0, 32, 32});
    HICON scaled = PlvList::ScaleTakenIcon(other, 24);
    ASSERT_NE(scaled, nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(scaled, &info));
    BITMAP bitmap = {};
    // A monochrome icon has no colour bitmap; its mask has the same width, so either one serves
    // for this check.
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    EXPECT_EQ(bitmap.bmWidth, 24);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    DestroyIcon(scaled);
}

// Two one-picture lists for the picking tests: a 64 px list whose picture sits in the corner, and
// a 32 px list whose picture fills its cell. The sources only refer to the lists, which the
// fixture creates and destroys around each test.
class IconLists : public testing::Test {
protected:
    void SetUp() override
    {
        cornerList_ = ImageList_Create(64, 64, ILC_COLOR32 | ILC_MASK, 1, 1);
        fullList_ = ImageList_Create(32, 32, ILC_COLOR32 | ILC_MASK, 1, 1);
        ASSERT_NE(cornerList_, nullptr);
        ASSERT_NE(fullList_, nullptr);
        HICON corner = MakeIcon(64, {0, 0, 12, 12});
        HICON full = MakeIcon(32, {1, 1, 31, 31});
        // Index 0 is what the tests ask for in both lists. The list copies the picture, so the
        // icons can be destroyed straight after.
        ASSERT_EQ(ImageList_AddIcon(cornerList_, corner), 0);
        ASSERT_EQ(ImageList_AddIcon(fullList_, full), 0);
        DestroyIcon(corner);
        DestroyIcon(full);
        // The order counts: the corner picture comes first, so a pick of the second list shows
        // that the first was passed over.
        sources_ = {{"jumbo", cornerList_}, {"large", fullList_}};
    }
    void TearDown() override
    {
        ImageList_Destroy(cornerList_);
        ImageList_Destroy(fullList_);
    }
    HIMAGELIST cornerList_ = nullptr;
    HIMAGELIST fullList_ = nullptr;
    std::vector<PlvList::IconSource> sources_;
};

TEST_F(IconLists, ACornerPictureIsSkippedOnlyWhenAsked)
{
    PlvList::IconPick old = PlvList::IconAtSize(sources_, 0, 48, false);
    EXPECT_EQ(old.source, "jumbo");
    EXPECT_EQ(old.sourceSize, 64);
    EXPECT_FALSE(old.fills);
    // The ink is given in pixels of the source picture, not of the 48 px result.
    EXPECT_EQ(Text(old.ink), "0,0,12,12");
    ASSERT_NE(old.icon, nullptr);
    DestroyIcon(old.icon);

    PlvList::IconPick chosen = PlvList::IconAtSize(sources_, 0, 48, true);
    EXPECT_EQ(chosen.source, "large");
    EXPECT_EQ(chosen.sourceSize, 32);
    EXPECT_TRUE(chosen.fills);
    ASSERT_NE(chosen.icon, nullptr);
    RECT drawn = {};
    PlvList::IconInkBounds(chosen.icon, drawn);
    // The source ink is 30 of 32 pixels wide, about 45 at 48 px. Left unscaled it would stay 30
    // and fail here.
    EXPECT_GT(drawn.right - drawn.left, 40); // scaled up to 48 px
    DestroyIcon(chosen.icon);
}

// Skipping corner pictures is a preference, not a ban: when no source fills its cell, the last one
// is still returned, marked as not filling, rather than no icon.
TEST_F(IconLists, OnlyCornerPicturesLeaveTheLastOneTaken)
{
    std::vector<PlvList::IconSource> corners = {{"extralarge", cornerList_}};
    PlvList::IconPick pick = PlvList::IconAtSize(corners, 0, 48, true);
    EXPECT_EQ(pick.source, "extralarge");
    EXPECT_FALSE(pick.fills);
    ASSERT_NE(pick.icon, nullptr);
    DestroyIcon(pick.icon);
}

TEST_F(IconLists, NothingForABadIndexOrSize)
{
    // A negative index, a zero size, and an index past the single picture of each list. All give a
    // null icon, the source name "none" and fills set, so there is nothing to destroy.
    for (auto [index, size] : {std::pair{-1, 48}, std::pair{0, 0}, std::pair{5, 48}}) {
        PlvList::IconPick pick = PlvList::IconAtSize(sources_, index, size, true);
        EXPECT_EQ(pick.icon, nullptr);
        EXPECT_EQ(pick.source, "none");
        EXPECT_TRUE(pick.fills);
    }
    EXPECT_EQ(PlvList::CachedIcon(-1, 16), nullptr);
}

// The same index and size must give the same handle, and another size a different one. The icons
// belong to the cache, so the test does not destroy them.
TEST(CachedIcon, KeepsOneIconPerIndexAndSize)
{
    SHFILEINFOW info = {};
    ASSERT_NE(SHGetFileInfoW(L"C:\\windows\\notepad.exe", 0, &info, sizeof(info), SHGFI_SYSICONINDEX), 0u);
    HICON first = PlvList::CachedIcon(info.iIcon, 32);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PlvList::CachedIcon(info.iIcon, 32), first);
    HICON other = PlvList::CachedIcon(info.iIcon, 20);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
}

// A 32-bit canvas filled with one colour, drawn into through its DC.
class Canvas {
public:
    // The width is kept as the row stride for reading pixels; rows of a 32-bit bitmap need no
    // padding.
    Canvas(int width, int height, uint32_t fill) : width_(width)
    {
        void* bits = nullptr;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = PlvApp::NewDib(width, height, &bits);
        pixels_ = static_cast<uint32_t*>(bits);
        old_ = SelectObject(dc_, bitmap_);
        std::fill(pixels_, pixels_ + static_cast<size_t>(width) * static_cast<size_t>(height), fill);
    }
    ~Canvas()
    {
        // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back
        // first.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // A copy would free the same DC and bitmap a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    HDC Dc() const { return dc_; }
    // The largest difference of one colour channel between the two canvases' size x size squares at x, y.
    int Differs(const Canvas& other, int x, int y, int size) const
    {
        // GDI may batch drawing calls, so they must be finished before the bits are read directly.
        // One call covers both canvases, as it flushes the whole thread's batch.
        GdiFlush();
        int most = 0;
        for (int row = y; row < y + size; row++)
            for (int column = x; column < x + size; column++)
                for (int shift = 0; shift < 24; shift += 8) {
                    // This canvas's width indexes both pixel arrays, so the two canvases must be
                    // equally wide and the square must lie inside them. The shifts 0, 8 and 16
                    // leave out the top byte, which GDI drawing does not keep meaningful.
                    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(column);
                    most = std::max(most, std::abs(static_cast<int>((pixels_[at] >> shift) & 0xFF) -
                                                   static_cast<int>((other.pixels_[at] >> shift) & 0xFF)));
                }
        return most;
    }

private:
    int width_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* pixels_ = nullptr;
};

// A list of one size x size picture, alpha or masked, with a hole and a half-seen edge where the
// kind allows.
HIMAGELIST ListOfOnePicture(int size, bool alpha)
{
    HIMAGELIST list = ImageList_Create(size, size, (alpha ? ILC_COLOR32 : ILC_COLOR24) | ILC_MASK, 1, 0);
    HICON icon = nullptr;
    if (alpha) {
        icon = MakeIcon(size, {2, 2, size - 2, size - 2});
        // The icon is taken apart, edited and built again, because its pixels cannot be changed in
        // place. GetIconInfo returns copies, so they outlive the icon destroyed below and are
        // deleted once the new one exists.
        ICONINFO info = {};
        GetIconInfo(icon, &info);
        BITMAP colour = {};
        GetObjectW(info.hbmColor, sizeof colour, &colour);
        std::vector<uint32_t> pixels(static_cast<size_t>(size * size));
        BITMAPINFO format = {};
        // The negative height asks for rows from the top down, so index size + x below is the
        // second row, just above the ink that starts at row 2.
        format.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        HDC screen = GetDC(nullptr);
        GetDIBits(screen, info.hbmColor, 0, size, pixels.data(), &format, DIB_RGB_COLORS);
        for (int x = 0; x < size; x++)
            pixels[static_cast<size_t>(size + x)] = 0x80102040u; // half seen, premultiplied
        SetDIBits(screen, info.hbmColor, 0, size, pixels.data(), &format, DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        DestroyIcon(icon);
        icon = CreateIconIndirect(&info);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    } else {
        // The margins differ on every side, for 16 px 3, 1, 1 and 4, so a shifted or mirrored copy
        // would not match.
        icon = MakeIcon(size, {3, 1, size - 1, size - 4});
    }
    ImageList_AddIcon(list, icon);
    DestroyIcon(icon);
    return list;
}

// The rows draw their icons from kept copies: each looks as the icon drawn anew does, on any
// background, at its first draw and at the later ones.
TEST(KeptIcon, LooksAsTheIconDrawnAnew)
{
    SHFILEINFOW notepad = {}, folder = {};
    ASSERT_NE(SHGetFileInfoW(L"C:\\windows\\notepad.exe", 0, &notepad, sizeof(notepad), SHGFI_SYSICONINDEX), 0u);
    ASSERT_NE(SHGetFileInfoW(L"C:\\windows", 0, &folder, sizeof(folder), SHGFI_SYSICONINDEX), 0u);
    // Test lists live for the run: the copies are kept by list.
    HIMAGELIST masked = ListOfOnePicture(16, false), alpha = ListOfOnePicture(20, true);
    ASSERT_NE(masked, nullptr);
    ASSERT_NE(alpha, nullptr);
    struct Case {
        const char* what;
        int index, size;
        HIMAGELIST list;
    } cases[] = {
        {"notepad at 32", notepad.iIcon, 32, nullptr},
        {"notepad at 20", notepad.iIcon, 20, nullptr},
        {"a folder at 24", folder.iIcon, 24, nullptr},
        {"a masked picture of a list", 0, 16, masked},
        {"a half-seen picture of a list", 0, 20, alpha},
    };
    // The same cases repeat on each background, so a copy kept from the white pass is drawn again
    // on black and blue. Any background colour baked into it would show there.
    for (uint32_t background : {0xFFFFFFu, 0x000000u, 0x2050A0u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(background));
            const int size = c.size;
            // Three cells side by side: the first draw goes into the left one, a later draw into
            // the right one, and the middle stays empty to catch drawing outside the icon. At 16
            // px they start at 0, 32 and 16.
            Canvas anew(3 * size, size, background), kept(3 * size, size, background);
            if (c.list) {
                ASSERT_TRUE(ImageList_Draw(c.list, c.index, anew.Dc(), 0, 0, ILD_TRANSPARENT));
                ASSERT_TRUE(ImageList_Draw(c.list, c.index, anew.Dc(), 2 * size, 0, ILD_TRANSPARENT));
            } else {
                HICON icon = PlvList::CachedIcon(c.index, size);
                ASSERT_NE(icon, nullptr);
                ASSERT_TRUE(DrawIconEx(anew.Dc(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL));
                ASSERT_TRUE(DrawIconEx(anew.Dc(), 2 * size, 0, icon, size, size, 0, nullptr, DI_NORMAL));
            }
            ASSERT_TRUE(PlvList::DrawKeptIcon(kept.Dc(), c.index, size, 0, 0, c.list));
            ASSERT_TRUE(PlvList::DrawKeptIcon(kept.Dc(), c.index, size, 2 * size, 0, c.list));
            // One step of rounding apart at most: the copy holds premultiplied colours.
            EXPECT_LE(kept.Differs(anew, 0, 0, size), 2);
            EXPECT_LE(kept.Differs(anew, 2 * size, 0, size), 2);
            EXPECT_EQ(kept.Differs(anew, size, 0, size), 0) << "nothing drawn beside the icon";
        }
    }
    Canvas none(16, 16, 0);
    EXPECT_FALSE(PlvList::DrawKeptIcon(none.Dc(), -1, 16, 0, 0));
    EXPECT_FALSE(PlvList::DrawKeptIcon(none.Dc(), notepad.iIcon, 0, 0, 0));
}

using PlvTestSupport::Lines;
using PlvTestSupport::RunPilvandor;

TEST(IconCommand, PrintsTheListsAndPixelsOfAFile)
{
    auto run = RunPilvandor(L"-test icon C:\\windows\\notepad.exe");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);
    std::vector<std::string> lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 3u) << run.output;
    // A search from the end limited to position 0 matches only at the start, so this tests a
    // prefix. No size was given, so px=48 is the command's default.
    EXPECT_EQ(lines[0].rfind("icon path=C:\\windows\\notepad.exe px=48 index=", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].find("index=-1"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" fillcell=1"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("old list=", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("new list=", 0), 0u) << lines[2];
    for (size_t i = 1; i < 3; i++) {
        // 48 px never takes the jumbo list; the copy is drawn at most 48 px wide.
        EXPECT_EQ(lines[i].find("list=jumbo"), std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].find("list=none"), std::string::npos) << lines[i];
        int w = -1, h = -1;
        const size_t at = lines[i].find("drawnw=");
        ASSERT_NE(at, std::string::npos);
        // Both numbers must be read, or the range checks below would judge the starting value -1.
        ASSERT_EQ(sscanf(lines[i].c_str() + at, "drawnw=%d drawnh=%d", &w, &h), 2);
        EXPECT_GT(w, 0);
        EXPECT_LE(w, 48);
        EXPECT_GT(h, 0);
        EXPECT_LE(h, 48);
    }
}

// A shortcut to a program whose one icon is an 8192x8192 picture (within the pixel limit, far past the
// 256 pixels icons are drawn at): the program's icon is refused from its resources, so the command ends
// at once with the shortcut's own icon and never holds the picture the shell would decode.
TEST(IconCommand, AShortcutToAProgramWithAHugeIconCostsNothing)
{
    PlvTestSupport::TempFolder folder;
    const std::wstring program = folder.Path() + L"\\Huge icon.exe", shortcut = folder.Path() + L"\\Huge icon.lnk";
    ASSERT_TRUE(PlvTestSupport::WriteBytes(program,
                                           PlvTestSupport::ProgramWithIcon(PlvTestSupport::ZeroPng(8192, 8192, 1, 0))));
    // COM is needed in this process only to write the shortcut; the command runs in its own.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(PlvTestSupport::WriteShortcut(shortcut, program));
    if (SUCCEEDED(com))
        CoUninitialize();
    // The log's size before the run marks where this run's lines begin, so an older refusal cannot
    // satisfy the check.
    const size_t logStart = PlvTestSupport::ReadFileBytes(PlvLog::LogPath(false)).size();
    auto run = RunPilvandor(L"-test icon \"" + shortcut + L"\"", 120000);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(run.output.find("index=-1"), std::string::npos) << run.output;
    EXPECT_GT(run.peakWorkingSet, 0u);
    // Decoded at 4 bytes a pixel, 8192 x 8192 takes 256 MiB, so a peak under 150 MiB shows that
    // the full picture was not held in memory.
    EXPECT_LT(run.peakWorkingSet, 150u * 1024u * 1024u) << run.peakWorkingSet;
    const std::string log = PlvTestSupport::ReadFileBytes(PlvLog::LogPath(false)).substr(logStart);
    EXPECT_NE(log.find("picture refused: " + PlvLog::Utf8(program) + " holds an icon of 8192x8192"), std::string::npos)
        << log;
}

// A file without an icon index ends with exit code 1 and only the heading line; the two list lines
// are left out.
TEST(IconCommand, AMissingFileHasNoIndex)
{
    auto run = RunPilvandor(L"-test icon C:\\no\\such\\file.xyz 32");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 1u);
    std::vector<std::string> lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "icon path=C:\\no\\such\\file.xyz px=32 index=-1 fillcell=1");
}

// Wrong arguments end with exit code 2, unlike the missing file's 1, and print no icon line. The
// cases are a size too small, one too large, no path, an extra argument and a size that is not
// wholly a number.
TEST(IconCommand, RefusesSizesOutsideTheRange)
{
    const wchar_t* bad[] = {L"-test icon C:\\windows\\notepad.exe 7", L"-test icon C:\\windows\\notepad.exe 257",
                            L"-test icon", L"-test icon C:\\windows\\notepad.exe 48 x",
                            L"-test icon C:\\windows\\notepad.exe 4x"};
    for (const wchar_t* arguments : bad) {
        // Copying character by character narrows the text correctly only because these arguments
        // are plain ASCII.
        SCOPED_TRACE(testing::Message() << std::string(arguments, arguments + wcslen(arguments)));
        auto run = RunPilvandor(arguments);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_EQ(run.output.find("icon path="), std::string::npos);
    }
}

} // namespace
