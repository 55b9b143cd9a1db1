/*
 * Checks the geometry of the main window: which part of the frame a point hits, what rectangle a
 * drag gives, where the window opens and whether it counts as attached to the Start button.
 * Monitors are described in FakeDesktop and handed to MainWindow, so the expected rectangles are
 * fixed numbers. Saved places and user sizes take the other path: they are written with
 * PlvSettings under the key PlaceKey returns, then read back through MainWindow. Tests that store
 * values therefore run in PlacementTest, which resets the program's key around each of them.
 */
#include "app/MainWindow.h"
#include "base/Settings.h"

#include "FakeDesktop.h"
#include "Support.h"

#include <gtest/gtest.h>

using PlvTestScreens::FakeDesktop;
using PlvTestScreens::FakeMonitor;
using PlvTestScreens::WithStart;

namespace {

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// A full-HD primary at 96 DPI with the Windows 10 Start button at its bottom-left, and a
// 2560 x 1440 secondary at 144 DPI on its right whose own taskbar holds a Start button too.
FakeMonitor Primary()
{
    // The work area ends at 1032, the top of the 48-pixel taskbar, so a 640 x 720 window standing
    // next to this Start button has its top at 1032 - 720 = 312.
    return WithStart({{0, 0, 1920, 1080}, {0, 0, 1920, 1032}, true, 96}, 0, {0, 1032, 48, 1080});
}
FakeMonitor Secondary()
{
    return WithStart({{1920, 0, 4480, 1440}, {1920, 0, 4480, 1368}, false, 144}, 0, {1920, 1368, 1992, 1440});
}

// The zone numbers are 0 inside, 1 to 4 for the top-left, top-right, bottom-left and bottom-right
// corners, and 5 to 8 for the left, right, top and bottom edges. DragCase's kind uses the same
// numbers, with 0 for a move.
struct FrameCase {
    int x, y, dpi;
    int zone;
};

TEST(FrameHit, CornersThenEdgesThenInside)
{
    // The pairs stand on either side of a limit. The corner grows with the DPI, from 16 pixels at
    // 96 to 24 at 144, while the edge stays 10 pixels wide at both. A DPI of 0 still finds the
    // corner, and points outside the window count as its nearest edge.
    const FrameCase cases[] = {
        {5, 5, 96, 1},       {15, 0, 96, 1},    {16, 0, 96, 7},    {639, 0, 96, 2},    {0, 719, 96, 3},
        {639, 719, 96, 4},   {0, 300, 96, 5},   {9, 300, 96, 5},   {10, 300, 96, 0},   {630, 300, 96, 6},
        {300, 9, 96, 7},     {300, 710, 96, 8}, {300, 300, 96, 0}, {23, 0, 144, 1},    {24, 0, 144, 7},
        {9, 300, 144, 5},    {10, 300, 144, 0}, {5, 5, 0, 1},      {-5, 300, 96, 5},   {700, 300, 96, 6},
    };
    for (const FrameCase& c : cases) {
        EXPECT_EQ(MainWindow::FrameHit({c.x, c.y}, 640, 720, c.dpi), c.zone)
            << c.x << "," << c.y << " at " << c.dpi;
    }
}

struct DragCase {
    const char* what;
    int kind;
    RECT start;
    int dx, dy, dpi;
    RECT expected;
};

TEST(DragRect, MovesSnapAndResizesStopAtTheLimits)
{
    FakeDesktop desktop({Primary(), Secondary()});
    const RECT window = {100, 100, 740, 820};
    // A move snaps both axes or neither: the first case lands at 15,307 and goes to 0,312, while
    // the second lands at 21,307 and keeps its top, though that is only 5 pixels off. A resize
    // shifts just the dragged sides, so the minimum size is measured from the opposite ones:
    // top-left stops at 740 - 240 = 500 and 820 - 200 = 620.
    const DragCase cases[] = {
        {"move within 20 px snaps to the Start place", 0, window, -85, 207, 96, {0, 312, 640, 1032}},
        {"move 21 px away does not snap", 0, window, -79, 207, 96, {21, 307, 661, 1027}},
        {"move onto the 144-DPI secondary snaps within 30 px", 0, {1945, 300, 2905, 1380}, 0, 0, 144,
         {1920, 288, 2880, 1368}},
        {"the same at 96 DPI is too far", 0, {1945, 300, 2905, 1380}, 0, 0, 96, {1945, 300, 2905, 1380}},
        {"bottom-right shrinks to 240 x 200, top-left stays", 4, window, -1000, -1000, 96, {100, 100, 340, 300}},
        {"top-left shrinks to 240 x 200, bottom-right stays", 1, window, 1000, 1000, 96, {500, 620, 740, 820}},
        {"at 144 DPI the minimum is 360 x 300", 4, window, -1000, -1000, 144, {100, 100, 460, 400}},
        {"the bottom edge snaps to the work area", 8, window, 0, 205, 96, {100, 100, 740, 1032}},
        {"the left edge snaps to the Start button's left", 5, window, -85, 0, 96, {0, 100, 740, 820}},
        {"the right edge stops at the work area's width", 6, {0, 100, 640, 820}, 3000, 0, 96, {0, 100, 1920, 820}},
    };
    for (const DragCase& c : cases) {
        // The offset from the grab point is what counts, so the window's centre serves for resizes
        // too.
        POINT grab = {(c.start.left + c.start.right) / 2, (c.start.top + c.start.bottom) / 2};
        RECT result = MainWindow::DragRect(c.kind, c.start, grab, {grab.x + c.dx, grab.y + c.dy}, c.dpi, desktop);
        EXPECT_TRUE(EqualRect(&result, &c.expected)) << c.what << ": " << Text(result);
    }
}

TEST(DragRect, WorkAreaSmallerThanTheMinimumIsTheLimit)
{
    FakeDesktop desktop({{{0, 0, 200, 150}, {0, 0, 200, 150}, true, 96, false}});
    // The drag asks for 140 x 90. The usual minimum of 240 x 200 would not fit this monitor, so
    // the window gets the whole 200 x 150 work area instead.
    RECT result = MainWindow::DragRect(4, {0, 0, 180, 140}, {90, 70}, {50, 20}, 96, desktop);
    RECT expected = {0, 0, 200, 150};
    EXPECT_TRUE(EqualRect(&result, &expected)) << Text(result);
}

class PlacementTest : public testing::Test {
protected:
    void SetUp() override { PlvTestSupport::ResetProgramKey(); }
    void TearDown() override { PlvTestSupport::ResetProgramKey(); }

    // The position is signed but stored as a DWORD: -300 keeps its bits through the cast and has
    // to come back as -300. A failed ASSERT here leaves only this helper, and the calling test
    // runs on.
    static void SavePlace(bool floating, int left, int top, int width, int height)
    {
        std::wstring key = MainWindow::PlaceKey(floating);
        ASSERT_TRUE(PlvSettings::WriteDword(key.c_str(), L"Left", static_cast<DWORD>(left)));
        ASSERT_TRUE(PlvSettings::WriteDword(key.c_str(), L"Top", static_cast<DWORD>(top)));
        ASSERT_TRUE(PlvSettings::WriteDword(key.c_str(), L"Width", static_cast<DWORD>(width)));
        ASSERT_TRUE(PlvSettings::WriteDword(key.c_str(), L"Height", static_cast<DWORD>(height)));
    }
};

// The part between prefix and mode names the monitor layout, which depends on the desktop the test
// runs on, so only the two ends are compared.
TEST_F(PlacementTest, PlaceKeyIsTheModesKeyUnderTheCurrentLayout)
{
    std::wstring menu = MainWindow::PlaceKey(false);
    std::wstring prefix = L"Software\\TAVIK\\Pilvandor\\Places\\";
    ASSERT_EQ(menu.rfind(prefix, 0), 0u);
    EXPECT_EQ(menu.substr(menu.size() - 5), L"\\Menu");
    std::wstring floating = MainWindow::PlaceKey(true);
    EXPECT_EQ(floating.substr(floating.size() - 6), L"\\Float");
}

TEST_F(PlacementTest, DefaultStartRectIsNextToTheStartButtonOnThePrimary)
{
    // Starts as true to prove that StartRect itself writes false when no place is saved.
    bool found = true;
    RECT rect = MainWindow::StartRect(false, &found, FakeDesktop({Primary(), Secondary()}));
    EXPECT_FALSE(found);
    RECT expected = {0, 312, 640, 1032};
    EXPECT_TRUE(EqualRect(&rect, &expected)) << Text(rect);

    // At 144 DPI the 1080-pixel height is cut to the work area.
    rect = MainWindow::StartRect(true, nullptr, FakeDesktop({Primary(), Secondary()}, 144));
    expected = {0, 0, 960, 1032};
    EXPECT_TRUE(EqualRect(&rect, &expected)) << Text(rect);

    // Without a readable taskbar: the work area's bottom-left corner.
    FakeMonitor bare = Primary();
    bare.hasTaskbar = false;
    bare.work = {0, 40, 1920, 1080};
    rect = MainWindow::StartRect(false, nullptr, FakeDesktop({bare}));
    expected = {0, 360, 640, 1080};
    EXPECT_TRUE(EqualRect(&rect, &expected)) << Text(rect);
}

TEST_F(PlacementTest, SavedPlaceIsUsedOnlyWhenWholeLargeEnoughAndOnAMonitor)
{
    FakeDesktop desktop({Primary(), Secondary()});
    SavePlace(false, 2000, 100, 800, 600);
    bool found = false;
    RECT rect = MainWindow::StartRect(false, &found, desktop);
    RECT expected = {2000, 100, 2800, 700};
    EXPECT_TRUE(found);
    EXPECT_TRUE(EqualRect(&rect, &expected)) << Text(rect);

    SavePlace(false, 5000, 100, 800, 600); // the secondary was unplugged
    EXPECT_FALSE(MainWindow::ReadSavedPlace(false, rect, desktop));
    SavePlace(false, 100, 100, 99, 600);
    EXPECT_FALSE(MainWindow::ReadSavedPlace(false, rect, desktop));
    // The centre lies at -300 + 800 / 2 = 100, inside the primary.
    SavePlace(false, -300, 100, 800, 600); // negative left, centre still on the primary
    EXPECT_TRUE(MainWindow::ReadSavedPlace(false, rect, desktop));
    EXPECT_EQ(rect.left, -300);
    // The other mode's place is its own.
    EXPECT_FALSE(MainWindow::ReadSavedPlace(true, rect, desktop));
}

TEST_F(PlacementTest, AttachedWhenSavedWithinTwentyScaledPixelsOfTheStartPlace)
{
    FakeDesktop desktop({Primary(), Secondary()});
    EXPECT_TRUE(MainWindow::IsAttachedToStart(false, desktop)); // no place: the default place follows

    // Both axes are 15 pixels from the Start place 0,312, within the 20 allowed at 96 DPI.
    SavePlace(false, 15, 312 - 15, 640, 720);
    EXPECT_TRUE(MainWindow::IsAttachedToStart(false, desktop));
    SavePlace(false, 25, 312, 640, 720);
    EXPECT_FALSE(MainWindow::IsAttachedToStart(false, desktop));
    // On the 144-DPI secondary the tolerance is 30 pixels.
    SavePlace(false, 1920 + 25, 1368 - 720, 640, 720);
    EXPECT_TRUE(MainWindow::IsAttachedToStart(false, desktop));

    // A stored choice wins over the distance.
    ASSERT_TRUE(PlvSettings::WriteDword(MainWindow::PlaceKey(false).c_str(), L"AttachedToStart", 0));
    EXPECT_FALSE(MainWindow::IsAttachedToStart(false, desktop));

    // Without taskbar geometry a saved window is not attached.
    FakeMonitor bare = Primary();
    bare.hasTaskbar = false;
    // This place is exactly the Start place, so only the absent taskbar can decide. It uses the
    // floating mode because the menu's key still holds the AttachedToStart of 0 from above.
    SavePlace(true, 0, 312, 640, 720);
    EXPECT_FALSE(MainWindow::IsAttachedToStart(true, FakeDesktop({bare})));
}

TEST_F(PlacementTest, UserSizesAboveThirtyThousandAreAutomatic)
{
    std::wstring key = MainWindow::PlaceKey(false);
    unsigned value = 0;
    EXPECT_FALSE(MainWindow::ReadLeftWidthUser(false, value));
    ASSERT_TRUE(PlvSettings::WriteDword(key.c_str(), L"LeftWidthUser", 30000));
    ASSERT_TRUE(MainWindow::ReadLeftWidthUser(false, value));
    EXPECT_EQ(value, 30000u);
    ASSERT_TRUE(PlvSettings::WriteDword(key.c_str(), L"LeftWidthUser", 30001));
    EXPECT_FALSE(MainWindow::ReadLeftWidthUser(false, value));
    ASSERT_TRUE(PlvSettings::WriteDword(key.c_str(), L"RecentWidthUser", 250));
    ASSERT_TRUE(MainWindow::ReadRecentWidthUser(false, value));
    EXPECT_EQ(value, 250u);
    ASSERT_TRUE(PlvSettings::WriteDword(key.c_str(), L"WidgetsHeightUser", 40000));
    EXPECT_FALSE(MainWindow::ReadWidgetsHeightUser(false, value));
    // The 250 was stored for the menu only, so the floating mode has no width of its own.
    EXPECT_FALSE(MainWindow::ReadRecentWidthUser(true, value));
}

TEST_F(PlacementTest, ForgetLeftWidthClearsEveryLayoutAndKeepsTheRest)
{
    // Covers keys directly under the program's key as well as those under Places, including a
    // two-monitor layout, so clearing only the current layout's key would fail.
    const wchar_t* keys[] = {L"Software\\TAVIK\\Pilvandor\\Float", L"Software\\TAVIK\\Pilvandor\\Menu",
                             L"Software\\TAVIK\\Pilvandor\\Places\\1920x1080\\Menu",
                             L"Software\\TAVIK\\Pilvandor\\Places\\1280x800+1920x1080\\Float"};
    for (const wchar_t* key : keys) {
        ASSERT_TRUE(PlvSettings::WriteDword(key, L"LeftWidthUser", 300));
        ASSERT_TRUE(PlvSettings::WriteDword(key, L"RecentWidthUser", 200));
    }
    EXPECT_TRUE(MainWindow::ForgetLeftWidth());
    for (size_t i = 0; i < std::size(keys); i++) {
        DWORD value = 0;
        EXPECT_FALSE(PlvSettings::ReadDword(keys[i], L"LeftWidthUser", value)) << "key " << i;
        EXPECT_TRUE(PlvSettings::ReadDword(keys[i], L"RecentWidthUser", value)) << "key " << i;
    }
    // Nothing left to delete is no failure.
    EXPECT_TRUE(MainWindow::ForgetLeftWidth());
}

} // namespace
