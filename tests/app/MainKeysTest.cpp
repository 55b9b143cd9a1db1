/*
 * Checks keyboard movement and focus display in the main window without opening one. The zone walk
 * and the title band's button order are compared as plain return values. The focus frame is also
 * painted into a memory bitmap and its pixels counted, so the reported width and the drawn width
 * must agree.
 */
#include "app/MainWindow.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyZones, TabSkipsZonesWithoutItems)
{
    // search, mode, top, left, programs, recent, widgets, tabs, footer
    MainWindow::ZoneCounts noWidgetsNoRecent = {1, 1, 9, 1, 1, 0, 0, 3, 2};
    // Only zone 5 has items, so going back from 0 wraps to 8 and passes 8, 7 and 6 to reach 5.
    // With no items anywhere the expected answer is 0, whatever the start.
    MainWindow::ZoneCounts onlyRecent = {1, 0, 0, 0, 0, 4, 0, 0, 0};
    MainWindow::ZoneCounts none = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case {
        const MainWindow::ZoneCounts* counts;
        int from;
        bool back;
        int to;
    } cases[] = {
        {&noWidgetsNoRecent, 0, false, 1}, {&noWidgetsNoRecent, 1, false, 2}, {&noWidgetsNoRecent, 4, false, 7},
        {&noWidgetsNoRecent, 8, false, 0}, {&noWidgetsNoRecent, 0, true, 8},  {&noWidgetsNoRecent, 7, true, 4},
        {&onlyRecent, 0, true, 5},         {&onlyRecent, 5, false, 0},        {&none, 3, false, 0},
        {&none, 0, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainWindow::NextZone(c.from, c.back, *c.counts), c.to) << c.from << (c.back ? " back" : "");
}

TEST(KeyZones, TheTitleBandSkipsLockWhileItIsUnavailable)
{
    // The two lists differ only in 17, the lock button; the others keep their order.
    EXPECT_EQ(MainWindow::TopButtonsFor(true), (std::vector<int>{13, 11, 12, 20, 23, 16, 17, 18, 19}));
    EXPECT_EQ(MainWindow::TopButtonsFor(false), (std::vector<int>{13, 11, 12, 20, 23, 16, 18, 19}));
}

// The frame painted at a DPI into a white bitmap: how many pixels of the accent colour lie on the
// row through the middle, from the left edge inwards.
int FrameThickness(int dpi)
{
    const int size = 40;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size;
    // A negative height stores the top row first, so pixel (x, y) is at y * size + x.
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, size, size};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT frame = {5, 5, 35, 35};
    MainWindow::DrawFocusFrameAt(dc, frame, dpi, RGB(255, 0, 0));
    // GDI may batch drawing calls; flush them before reading the bitmap's memory directly.
    GdiFlush();
    const auto* pixels = static_cast<const DWORD*>(bits);
    int thick = 0;
    // Row 20 is clear of the top and bottom edges, and stopping before x = 20 keeps the right edge
    // out of the count.
    for (int x = 5; x < 20; x++) {
        // Pixels hold red in the high colour byte, unlike RGB(), and the mask drops the unused top
        // byte.
        if ((pixels[20 * size + x] & 0xFFFFFF) != 0xFF0000)
            break;
        thick++;
    }
    // Nothing is drawn outside the rectangle.
    EXPECT_EQ(pixels[20 * size + 4] & 0xFFFFFF, 0xFFFFFFu);
    // A bitmap must not be deleted while selected into a DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return thick;
}

TEST(FocusFrame, TwoPixelsAt96DpiThreeAt144DrawnInwards)
{
    EXPECT_EQ(MainWindow::FocusFrameWidth(96), 2);
    EXPECT_EQ(MainWindow::FocusFrameWidth(144), 3);
    // A DPI of 0 gives the same width as 96.
    EXPECT_EQ(MainWindow::FocusFrameWidth(0), 2);
    EXPECT_EQ(FrameThickness(96), 2);
    EXPECT_EQ(FrameThickness(144), 3);
    EXPECT_EQ(FrameThickness(192), 4);
}

} // namespace
