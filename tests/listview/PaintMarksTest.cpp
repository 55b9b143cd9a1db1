/*
 * Checks the geometry of the clock mark and the group badge at several DPIs, then draws real rows
 * into a memory bitmap and probes single pixels. The row test takes its probe points from the same
 * ClockMarkAt and GroupBadgeAt that the first tests pin down, so it shows that DrawRow puts the
 * marks where they say. Task markers are shared state, which the row test fills and empties again.
 */
#include "integration/ClockMark.h"
#include "integration/Schedule.h"
#include "listview/GroupBadge.h"
#include "listview/Metrics.h"
#include "listview/Paint.h"
#include "listview/Scroll.h"

#include "appearance/Sizes.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(ClockMark, AFaceShowingThreeOClockAtEachDpi)
{
    struct Case {
        int dpi;
        const char* box;
        int up, right, pen;
    };
    // Left edge 10, centre 50.
    const Case cases[] = {
        {96, "10,44,23,57", 4, 3, 1},  {0, "10,44,23,57", 4, 3, 1},   {120, "10,43,25,58", 4, 3, 1},
        {144, "10,41,29,60", 6, 4, 2}, {192, "10,38,35,63", 8, 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        PlvSchedule::ClockMarkShape shape = PlvSchedule::ClockMarkAt(10, 50, c.dpi);
        EXPECT_EQ(Text(shape.box), c.box);
        EXPECT_EQ(shape.centre.y - shape.minuteEnd.y, c.up);
        EXPECT_EQ(shape.minuteEnd.x, shape.centre.x);
        EXPECT_EQ(shape.hourEnd.x - shape.centre.x, c.right);
        EXPECT_EQ(shape.hourEnd.y, shape.centre.y);
        EXPECT_EQ(shape.penWidth, c.pen);
    }
}

TEST(GroupBadge, ThreeCardsStackedDownToTheRight)
{
    // At 96 DPI a card is 9 by 7 and each next one is shifted by 2, so the stack is 11 high and
    // starts at 30 - 5 = 25.
    PlvArrange::GroupBadgeShape badge = PlvArrange::GroupBadgeAt(20, 30, 96);
    EXPECT_EQ(Text(badge.cards[0]), "20,25,29,32");
    EXPECT_EQ(Text(badge.cards[1]), "22,27,31,34");
    EXPECT_EQ(Text(badge.cards[2]), "24,29,33,36");
    EXPECT_EQ(badge.penWidth, 1);
    badge = PlvArrange::GroupBadgeAt(0, 0, 192); // c 28, w 18, h 14, s 5
    EXPECT_EQ(Text(badge.cards[0]), "0,-12,18,2");
    EXPECT_EQ(Text(badge.cards[2]), "10,-2,28,12");
    EXPECT_EQ(badge.penWidth, 2);
    EXPECT_EQ(PlvArrange::GroupBadgeWidth(96), 18);
    EXPECT_EQ(PlvSchedule::ClockMarkWidth(144), 24);
}

// Rows drawn into a bitmap show their marks where the row layout puts them.
TEST(RowMarks, ATaskRowShowsItsClockAndAGroupRowItsBadge)
{
    PlvAppearance::UnloadSizes();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC, since a new memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 60);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT all = {0, 0, 300, 60};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    PlvList::PaintStyle style = PlvList::CurrentPaintStyle();
    style.dpi = 96;
    ListItem task;
    task.name = L"Backup";
    task.path = L"C:\\Tools\\Backup.lnk";
    // The marker is stored in lower case and the item's path is in mixed case; the match must not
    // depend on case.
    ASSERT_TRUE(PlvSchedule::StoreTaskMarkers(new std::vector<std::wstring>{L"c:\\tools\\backup.lnk"}));
    ASSERT_TRUE(PlvSchedule::HasTask(task));
    const RECT first = {0, 0, 300, 30};
    PlvList::DrawRow(dc, style, first, task, false, false, false, false, -1, false, 0);
    const PlvSchedule::ClockMarkShape clock = PlvSchedule::ClockMarkAt(6, 15, 96);
    // The circle's leftmost point and the hour hand are in the accent colour.
    EXPECT_EQ(GetPixel(dc, clock.box.left, clock.centre.y), style.palette.Accent);
    EXPECT_EQ(GetPixel(dc, clock.hourEnd.x - 1, clock.hourEnd.y), style.palette.Accent);

    ListItem group;
    group.name = L"Office";
    group.groupId = L"g1";
    group.isFolder = true;
    const RECT second = {0, 30, 300, 60};
    PlvList::DrawRow(dc, style, second, group, false, false, false, false, -1, false, 0);
    const PlvArrange::GroupBadgeShape badge = PlvArrange::GroupBadgeAt(6, 45, 96);
    // The front card is drawn over the others, so its middle (14,47) is free. The back card
    // 6,40,15,47 is probed at (7,41), inside its frame and outside the next card, which starts at
    // (8,42).
    const RECT& front = badge.cards[2];
    EXPECT_EQ(GetPixel(dc, (front.left + front.right) / 2, (front.top + front.bottom) / 2), style.palette.Mark);
    EXPECT_EQ(GetPixel(dc, badge.cards[0].left + 1, badge.cards[0].top + 1), style.palette.HotFill);
    // The folder's arrow at the right end, in Text without a default program.
    POINT arrow[3];
    PlvList::ArrowPoints(second, 96, arrow);
    EXPECT_EQ(GetPixel(dc, arrow[0].x + 1, arrow[1].y), style.palette.Text);

    // An empty list replaces the marker, so that later tests in this process do not see the task.
    PlvSchedule::StoreTaskMarkers(new std::vector<std::wstring>{});
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace
