// The window widened or narrowed by the right column: the middle keeps its width, the window
// stays within its work area and never gets narrower than 240 px scaled.
#include "app/MainWindow.h"

#include <gtest/gtest.h>

TEST(RightColumn, SpanCountsTheSplitterAndItsGaps)
{
    EXPECT_EQ(MainWindow::RightColumnSpan(240, 96), 240 + 2 * 2 + 3);
    EXPECT_EQ(MainWindow::RightColumnSpan(240, 192), 240 + 2 * 4 + 3);
    EXPECT_EQ(MainWindow::RightColumnSpan(0, 96), 0);
    EXPECT_EQ(MainWindow::RightColumnSpan(-5, 96), 0);
}

TEST(RightColumn, TheWindowChangesByTheSpanWithinItsWorkArea)
{
    const RECT work = {0, 0, 1920, 1040};
    const struct {
        const char* what;
        RECT window;
        RECT work;
        int oldSpan, newSpan, dpi;
        RECT expected;
    } cases[] = {
        {"added", {100, 300, 740, 1020}, work, 0, 247, 96, {100, 300, 987, 1020}},
        {"removed", {100, 300, 987, 1020}, work, 247, 0, 96, {100, 300, 740, 1020}},
        {"unchanged", {100, 300, 740, 1020}, work, 247, 247, 96, {100, 300, 740, 1020}},
        {"wider natural width", {100, 300, 987, 1020}, work, 247, 300, 96, {100, 300, 1040, 1020}},
        // At the right edge of the work area the window grows to the left.
        {"at the right edge", {1280, 300, 1920, 1020}, work, 0, 247, 96, {1033, 300, 1920, 1020}},
        // No wider than the work area, and then from its left edge.
        {"wider than the work area", {0, 0, 700, 600}, {0, 0, 800, 600}, 0, 247, 96, {0, 0, 800, 600}},
        {"work area off the origin", {-1500, 0, -900, 600}, {-1920, 0, -1000, 1040}, 0, 500, 96,
         {-1920, 0, -1000, 600}},
        // Never narrower than 240 px scaled.
        {"narrow", {100, 0, 400, 600}, work, 247, 0, 96, {100, 0, 340, 600}},
        {"narrow at 192 DPI", {100, 0, 600, 600}, work, 247, 0, 192, {100, 0, 580, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RECT fitted = MainWindow::RightColumnFit(c.window, c.work, c.oldSpan, c.newSpan, c.dpi);
        EXPECT_EQ(fitted.left, c.expected.left);
        EXPECT_EQ(fitted.top, c.expected.top);
        EXPECT_EQ(fitted.right, c.expected.right);
        EXPECT_EQ(fitted.bottom, c.expected.bottom);
    }
}
