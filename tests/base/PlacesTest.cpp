/*
 * These tests pin how window places are kept in the registry, with a separate copy for each
 * arrangement of monitors. They run from the signature that names an arrangement, through the key
 * built from it and the move of older values into that key, to dialogs that read their place on
 * opening and write it on closing. Registry state is shared between the tests, so both fixtures
 * reset the program's key before and after each of their tests. Adoption and clamping mostly run
 * against a fake desktop, which makes the expected numbers fixed; the dialog tests use a real
 * window and compare with the monitor it is on.
 */
#include "base/Places.h"
#include "base/Settings.h"

#include "Support.h"
#include "tests/app/FakeDesktop.h"

#include <gtest/gtest.h>

#include <climits>

using PlvPlaces::MonitorTerm;
using PlvTestScreens::FakeDesktop;
using PlvTestScreens::FakeMonitor;

namespace {

// Root of the program's settings below HKEY_CURRENT_USER; the fixture helpers append a relative
// key to it.
const std::wstring Program = L"Software\\TAVIK\\Pilvandor";

// Turns a position and a size into the edges a monitor term holds: Term(-1920, 0, 1920, 1080)
// covers -1920 to 0 and so lies directly left of the primary.
MonitorTerm Term(int left, int top, int width, int height, bool primary = false)
{
    return {{left, top, left + width, top + height}, primary};
}

// Only sizes enter the text, while positions decide their order. In the four-monitor case the
// primary's 2560x1440 comes first although two screens lie left of it. Those two share the left
// edge -1920, so their tops decide: -580 puts 800x600 before 1920x1080 at 500. An empty list still
// gives a usable name, "none".
TEST(ScreenLayout, SignatureOrdersPrimaryThenLeftThenTop)
{
    struct Case {
        std::vector<MonitorTerm> monitors;
        const wchar_t* signature;
    } cases[] = {
        {{}, L"none"},
        {{Term(0, 0, 1920, 1080, true)}, L"1920x1080"},
        {{Term(-1920, 0, 1920, 1080), Term(0, 0, 2560, 1440, true)}, L"2560x1440+1920x1080"},
        {{Term(0, 0, 2560, 1440, true), Term(-1920, 0, 1920, 1080)}, L"2560x1440+1920x1080"},
        {{Term(2560, 0, 1280, 1024), Term(-1920, 500, 1920, 1080), Term(-1920, -580, 800, 600),
          Term(0, 0, 2560, 1440, true)},
         L"2560x1440+800x600+1920x1080+1280x1024"},
        // Equal places keep the enumeration order.
        {{Term(0, 0, 800, 600), Term(0, 0, 1024, 768)}, L"800x600+1024x768"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvPlaces::SignatureOf(c.monitors), c.signature);
}

// The prefix is matched without regard to case, and the result carries the program's own spelling
// of it. Something must follow the prefix and its backslash: the bare key, the key with only a
// trailing backslash and a longer name such as PilvandorX all come back unchanged.
TEST(ScreenLayout, OnlyKeysBelowTheProgramsKeyGetAPerLayoutCopy)
{
    struct Case {
        const wchar_t* key;
        const wchar_t* copy;
    } cases[] = {
        {L"Software\\TAVIK\\Pilvandor\\Menu", L"Software\\TAVIK\\Pilvandor\\Places\\1920x1080\\Menu"},
        {L"software\\tavik\\PILVANDOR\\Dialogs\\Name", L"Software\\TAVIK\\Pilvandor\\Places\\1920x1080\\Dialogs\\Name"},
        {L"Software\\TAVIK\\Pilvandor", L"Software\\TAVIK\\Pilvandor"},
        {L"Software\\TAVIK\\Pilvandor\\", L"Software\\TAVIK\\Pilvandor\\"},
        {L"Software\\TAVIK\\PilvandorX\\Menu", L"Software\\TAVIK\\PilvandorX\\Menu"},
        {L"Software\\Other\\Menu", L"Software\\Other\\Menu"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvPlaces::PlacesKeyFor(c.key, L"1920x1080"), c.copy);
}

// Reads the real desktop, so only the part that can be predicted is compared: the primary's size,
// which the ordering puts at the front. Any further monitors may follow it.
TEST(ScreenLayout, CurrentSignatureNamesTheScreensAsTheyAre)
{
    std::wstring signature = PlvPlaces::ScreenLayoutKey();
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
    std::wstring primary = std::to_wstring(info.rcMonitor.right - info.rcMonitor.left) + L"x" +
                           std::to_wstring(info.rcMonitor.bottom - info.rcMonitor.top);
    EXPECT_EQ(signature.substr(0, primary.size()), primary);
}

// One full-HD screen with its taskbar at the bottom.
FakeDesktop OneScreen()
{
    // The work area ends at 1040, so a place with top 320 and height 720 just fits.
    return FakeDesktop({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true, 96}});
}

// Seeds old values in the real registry and runs the adoption on them. The exact counts the tests
// expect hold only if nothing is left from an earlier test, hence the reset on both sides.
class AdoptionTest : public testing::Test {
protected:
    void SetUp() override { PlvTestSupport::ResetProgramKey(); }
    void TearDown() override { PlvTestSupport::ResetProgramKey(); }

    // ASSERT_TRUE leaves only this helper when it fails: the test is marked as failed but
    // continues, so later failures may merely follow from a value that was not stored.
    static void Put(const std::wstring& relative, const wchar_t* name, DWORD value)
    {
        ASSERT_TRUE(PlvSettings::WriteDword((Program + L"\\" + relative).c_str(), name, value));
    }
    static bool Get(const std::wstring& relative, const wchar_t* name, DWORD& value)
    {
        return PlvSettings::ReadDword((Program + L"\\" + relative).c_str(), name, value);
    }
    // Asks for the key itself, not for values in it, so an emptied key still counts as existing.
    // That is what lets a test tell a removed key from one that merely lost its values.
    static bool Exists(const std::wstring& relative)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, (Program + L"\\" + relative).c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    // Writes a complete menu place in which only the width varies. The rest fits OneScreen
    // exactly, 320 + 720 being the work area's bottom of 1040, so the width alone decides whether
    // the place fits.
    static void PutMenuPlace(DWORD width)
    {
        Put(L"Menu", L"Left", 0);
        Put(L"Menu", L"Top", 320);
        Put(L"Menu", L"Width", width);
        Put(L"Menu", L"Height", 720);
    }
};

TEST_F(AdoptionTest, OldPlacesMoveOnceIntoTheLayout)
{
    PutMenuPlace(640);
    Put(L"Menu", L"LeftWidthUser", 210);
    Put(L"Menu", L"Pin", 1); // not a place: stays where it is
    Put(L"Schedule", L"X", 50);
    Put(L"Dialogs\\Name", L"X", 0xFFFFFFF6); // -10
    Put(L"Dialogs\\Name", L"Y", 20);
    // Writing a value and deleting it again leaves a key without values. It must survive the
    // adoption, because only keys that the move itself empties are candidates for removal.
    ASSERT_TRUE(PlvSettings::WriteDword((Program + L"\\Pickers\\Open").c_str(), L"W", 400));
    ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, (Program + L"\\Pickers\\Open").c_str(), L"W"), ERROR_SUCCESS);

    std::vector<PlvPlaces::OldPlace> old = PlvPlaces::CollectOldPlaces();
    // Five values from Menu, one from Schedule and two from Dialogs\Name make 8; Pin is not among
    // them. The indexes below rely on this order: Menu fills 0 to 4, Schedule is 5 and the dialog
    // starts at 6.
    ASSERT_EQ(old.size(), 8u);
    EXPECT_EQ(old[0].key, L"Menu");
    EXPECT_EQ(old[0].value, L"Left");
    EXPECT_EQ(old[5].key, L"Schedule");
    EXPECT_EQ(old[6].key, L"Dialogs\\Name");
    EXPECT_TRUE(PlvPlaces::OldPlacesFit(OneScreen()));

    int count = -1;
    EXPECT_EQ(PlvPlaces::AdoptOldPlaces(L"1920x1080", &count, OneScreen()), PlvPlaces::AdoptMoved);
    EXPECT_EQ(count, 8);
    DWORD value = 0;
    ASSERT_TRUE(Get(L"Places\\1920x1080\\Menu", L"Width", value));
    EXPECT_EQ(value, 640u);
    ASSERT_TRUE(Get(L"Places\\1920x1080\\Dialogs\\Name", L"X", value));
    // The registry holds an unsigned DWORD, so a negative coordinate survives only if its bits are
    // copied unchanged: 0xFFFFFFF6 reads as -10 again after the cast.
    EXPECT_EQ(static_cast<int>(value), -10);
    ASSERT_TRUE(Get(L"Places\\1920x1080\\Schedule", L"X", value));
    EXPECT_FALSE(Get(L"Menu", L"Width", value));
    EXPECT_TRUE(Get(L"Menu", L"Pin", value));
    // The emptied Dialogs keys go; Menu, Schedule and an empty Pickers subkey stay.
    EXPECT_FALSE(Exists(L"Dialogs"));
    EXPECT_TRUE(Exists(L"Schedule"));
    EXPECT_TRUE(Exists(L"Pickers\\Open"));
    EXPECT_FALSE(PlvPlaces::HasOldPlaces());
    EXPECT_TRUE(PlvPlaces::LayoutHasPlaces(L"1920x1080"));

    // A second run finds nothing left to move. The count must be written in that case too, or it
    // would still show the 8 of the first run.
    EXPECT_EQ(PlvPlaces::AdoptOldPlaces(L"1920x1080", &count, OneScreen()), PlvPlaces::AdoptNoOld);
    EXPECT_EQ(count, 0);
}

// One pixel more than the 1920 of the work area is enough to refuse. The move is all or nothing at
// this point: the dialog's X would be harmless by itself, yet it stays under its old key as well.
TEST_F(AdoptionTest, AMenuPlaceWiderThanTheWorkAreaBlocksEverything)
{
    PutMenuPlace(1921);
    Put(L"Dialogs\\Name", L"X", 10);
    EXPECT_FALSE(PlvPlaces::OldPlacesFit(OneScreen()));
    int count = -1;
    EXPECT_EQ(PlvPlaces::AdoptOldPlaces(L"1920x1080", &count, OneScreen()), PlvPlaces::AdoptNotFitting);
    EXPECT_EQ(count, 0);
    DWORD value = 0;
    EXPECT_TRUE(Get(L"Dialogs\\Name", L"X", value));
    EXPECT_TRUE(Get(L"Menu", L"Width", value));
    EXPECT_FALSE(PlvPlaces::LayoutHasPlaces(L"1920x1080"));
}

// The place begins at 4000, far beyond the only screen's right edge at 1920. Once Top is deleted
// the same key no longer describes a rectangle, so there is nothing to judge and it does not block
// an adoption.
TEST_F(AdoptionTest, AFloatPlaceOffEveryMonitorDoesNotFit)
{
    Put(L"Float", L"Left", 4000);
    Put(L"Float", L"Top", 0);
    Put(L"Float", L"Width", 640);
    Put(L"Float", L"Height", 480);
    EXPECT_FALSE(PlvPlaces::OldPlacesFit(OneScreen()));
    // A key without all four values passes.
    ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, (Program + L"\\Float").c_str(), L"Top"), ERROR_SUCCESS);
    EXPECT_TRUE(PlvPlaces::OldPlacesFit(OneScreen()));
}

TEST_F(AdoptionTest, OldPlacesNearTheEndsOfTheNumberRangeDoNotFit)
{
    // Stored DWORDs are read as signed numbers: 0xFFFFFFFF becomes -1 and 0x80000000 the lowest
    // int. In the third case left and width are each valid, but the centre, 2147483000 + 1000,
    // exceeds the highest int, 2147483647, and must not wrap round to a point that seems to be on
    // a screen.
    struct Case {
        const char* what;
        DWORD left, width;
    } cases[] = {
        {"a width that reads as negative", 100, 0xFFFFFFFFu},
        {"a width above the signed range", 100, 0x80000000u},
        {"the centre passes the range", 2147483000u, 2000},
    };
    for (const Case& c : cases) {
        Put(L"Float", L"Left", c.left);
        Put(L"Float", L"Top", 0);
        Put(L"Float", L"Width", c.width);
        Put(L"Float", L"Height", 480);
        EXPECT_FALSE(PlvPlaces::OldPlacesFit(OneScreen())) << c.what;
    }
    // Top and Height are still those of the loop, so this passing case shows that the refusals
    // came from Left and Width.
    Put(L"Float", L"Left", 100);
    Put(L"Float", L"Width", 640);
    EXPECT_TRUE(PlvPlaces::OldPlacesFit(OneScreen()));
}

TEST_F(AdoptionTest, ALayoutWithPlacesTakesOnlyTheOldValuesItLacks)
{
    // An earlier adoption moved the window's place but could not move the dialog's.
    Put(L"Places\\1920x1080\\Menu", L"Left", 5);
    Put(L"Places\\1920x1080\\Menu", L"Width", 700);
    Put(L"Menu", L"Width", 640);
    Put(L"Dialogs\\Name", L"X", 30);
    Put(L"Dialogs\\Name", L"Y", 40);

    int count = -1;
    EXPECT_EQ(PlvPlaces::AdoptOldPlaces(L"1920x1080", &count, OneScreen()), PlvPlaces::AdoptMoved);
    // Only the dialog's X and Y count. The menu's width is present on both sides and is therefore
    // not moved.
    EXPECT_EQ(count, 2);
    DWORD value = 0;
    ASSERT_TRUE(Get(L"Places\\1920x1080\\Dialogs\\Name", L"Y", value));
    EXPECT_EQ(value, 40u);
    // The layout's own value wins and the old one waits for a layout without it.
    ASSERT_TRUE(Get(L"Places\\1920x1080\\Menu", L"Width", value));
    EXPECT_EQ(value, 700u);
    EXPECT_TRUE(Get(L"Menu", L"Width", value));

    // An old value still exists, but the layout already has its own, so the result differs from
    // AdoptNoOld: something old is waiting, yet nothing is to be done here.
    EXPECT_EQ(PlvPlaces::AdoptOldPlaces(L"1920x1080", &count, OneScreen()), PlvPlaces::AdoptHasLayout);
    EXPECT_EQ(count, 0);
    // Another layout without places still receives it.
    EXPECT_EQ(PlvPlaces::AdoptOldPlaces(L"1280x800", &count, OneScreen()), PlvPlaces::AdoptMoved);
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(Get(L"Places\\1280x800\\Menu", L"Width", value));
    EXPECT_EQ(value, 640u);
}

// The layout's Menu key already exists here, with a value in it, and that must not bypass the
// check: 3000 is wider than the 1920 available, so no width may appear in the layout.
TEST_F(AdoptionTest, RetriedValuesKeepTheFitCheck)
{
    Put(L"Places\\1920x1080\\Menu", L"Pin", 1);
    PutMenuPlace(3000);
    int count = -1;
    EXPECT_EQ(PlvPlaces::AdoptOldPlaces(L"1920x1080", &count, OneScreen()), PlvPlaces::AdoptNotFitting);
    EXPECT_EQ(count, 0);
    DWORD value = 0;
    EXPECT_FALSE(Get(L"Places\\1920x1080\\Menu", L"Width", value));
}

TEST_F(AdoptionTest, LayoutsAreListedAndResultsNamed)
{
    EXPECT_TRUE(PlvPlaces::ListLayouts().empty());
    // With no layout stored, the Places key is not reported as empty: KeyIsEmpty returning true is
    // kept for a key that is there and holds nothing.
    EXPECT_FALSE(PlvPlaces::KeyIsEmpty(Program + L"\\Places"));
    Put(L"Places\\1920x1080\\Menu", L"Left", 1);
    Put(L"Places\\1280x800\\Float", L"Left", 1);
    std::vector<std::wstring> layouts = PlvPlaces::ListLayouts();
    ASSERT_EQ(layouts.size(), 2u);
    // Searched for instead of indexed, so the test does not depend on the order in which the
    // layouts are listed.
    EXPECT_NE(std::find(layouts.begin(), layouts.end(), L"1280x800"), layouts.end());
    // Codes 0 to 4 have names. The last two entries test both sides of that range: 5 lies above
    // it, and the loop turns 6 into -1 to get below it.
    const char* names[] = {"noold", "haslayout", "notfitting", "moved", "failed", "?", "?"};
    for (int code = 0; code < 7; code++)
        EXPECT_STREQ(PlvPlaces::AdoptResultName(code == 6 ? -1 : code), names[code]);
}

// Names are looked up without regard to case, and the table's spelling goes into the key: "NAME"
// ends in Dialogs\Name. A table entry may also lie outside Dialogs, as schedule does, while a name
// the table lacks, such as MyOwn, gets a key of its own below Dialogs.
TEST(DialogPlaces, TableAndKeys)
{
    int count = 0;
    const PlvPlaces::DialogName* table = PlvPlaces::DialogNameTable(count);
    ASSERT_EQ(count, 20);
    EXPECT_STREQ(table[0].name, L"addfolders");
    EXPECT_STREQ(table[9].key, L"Software\\TAVIK\\Pilvandor\\Schedule");
    EXPECT_STREQ(table[19].key, L"Software\\TAVIK\\Pilvandor\\Dialogs\\Countdown");
    std::wstring layout = PlvPlaces::ScreenLayoutKey();
    std::wstring base = Program + L"\\Places\\" + layout;
    EXPECT_EQ(PlvPlaces::DialogPlaceKey(L"NAME"), base + L"\\Dialogs\\Name");
    EXPECT_EQ(PlvPlaces::DialogPlaceKey(L"schedule"), base + L"\\Schedule");
    EXPECT_EQ(PlvPlaces::DialogPlaceKey(L"MyOwn"), base + L"\\Dialogs\\MyOwn");
}

TEST(DialogPlaces, ClampKeepsTheRectangleInsideTheWorkArea)
{
    const RECT work = {0, 0, 1280, 780};
    // An edge that sticks out is pulled back by the rectangle's own size: x 3000 with width 300
    // becomes 1280 - 300 = 980. When the rectangle is larger than the work area, as with 2000 x
    // 900, the top left corner wins and the rest hangs over at the right and bottom.
    struct Case {
        int x, y, w, h;
        POINT expected;
    } cases[] = {
        {100, 100, 300, 200, {100, 100}}, {3000, 100, 300, 200, {980, 100}}, {1200, 700, 200, 200, {1080, 580}},
        {-50, -20, 300, 200, {0, 0}},     {100, 100, 2000, 900, {0, 0}},     {1280, 780, 10, 10, {1270, 770}},
    };
    for (const Case& c : cases) {
        POINT p = PlvPlaces::ClampInto(work, c.x, c.y, c.w, c.h);
        EXPECT_EQ(p.x, c.expected.x) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.expected.y) << c.x << "," << c.y;
    }
    // Through the nearest monitor: a place on a removed second screen comes back.
    FakeDesktop desktop({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true, 96}});
    // The old place lies on no monitor, so the nearest one supplies the work area: 1920 - 400 =
    // 1520, and y was already inside.
    POINT back = PlvPlaces::ClampToWorkArea(3000, 100, 400, 300, desktop);
    EXPECT_EQ(back.x, 1520);
    EXPECT_EQ(back.y, 100);
}

TEST(DialogPlaces, ACornerNearTheEndOfTheNumberRangeDoesNotWrapRound)
{
    const RECT work = {0, 0, 1280, 780};
    // Here adding the size to the corner can exceed the int range: 2147483000 + 2000 would wrap to
    // a negative number and look as if it were left of the right edge. The expected x is 0 because
    // 2000 is wider than the work area; with width 300 it is the usual 1280 - 300 = 980.
    struct Case {
        int x, y, w, h;
        POINT expected;
    } cases[] = {
        {2147483000, 100, 2000, 200, {0, 100}},        {100, 2147483000, 300, 2000, {100, 0}},
        {2147483000, 100, 300, 200, {980, 100}},       {INT_MAX, INT_MAX, INT_MAX, INT_MAX, {0, 0}},
        {INT_MIN, INT_MIN, 300, 200, {0, 0}},
    };
    for (const Case& c : cases) {
        POINT p = PlvPlaces::ClampInto(work, c.x, c.y, c.w, c.h);
        EXPECT_EQ(p.x, c.expected.x) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.expected.y) << c.x << "," << c.y;
    }
    FakeDesktop desktop({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true, 96}});
    POINT back = PlvPlaces::ClampToWorkArea(2147483000, 100, 400, 300, desktop);
    EXPECT_EQ(back.x, 1520);
    EXPECT_EQ(back.y, 100);
}

// Unlike the clamping above, a drag may push most of the window out, as long as a strip of 48
// pixels stays reachable on each axis. To the right the limit is 1280 - 48 = 1232, to the left 48
// - 400 = -352; upwards the same rule gives 48 - 300 = -252.
TEST(DialogPlaces, DraggingKeepsFortyEightPixelsInside)
{
    const RECT work = {0, 0, 1280, 780};
    struct Case {
        POINT wanted;
        POINT expected;
    } cases[] = {
        {{100, 100}, {100, 100}}, {{5000, 100}, {1232, 100}}, {{-5000, 100}, {48 - 400, 100}},
        {{100, -900}, {100, 48 - 300}}, {{100, 2000}, {100, 732}},
    };
    for (const Case& c : cases) {
        POINT p = PlvPlaces::LimitDrag(c.wanted, 400, 300, work, 48);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }
}

// Gives each test a real window of 300 x 200 at 200, 150, which is never shown. The place is saved
// when the window is destroyed, so tests destroy it themselves and then read the registry.
class DialogWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        window_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"place", WS_POPUP | WS_THICKFRAME, 200, 150, 300, 200,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override
    {
        // The window has to go before the reset: destroying it can write its place, which would
        // otherwise stay in the registry for the next test.
        if (window_)
            DestroyWindow(window_);
        PlvTestSupport::ResetProgramKey();
    }
    RECT Rect() const
    {
        RECT r = {};
        GetWindowRect(window_, &r);
        return r;
    }
    // Set back to null by a test that destroys the window itself, so that TearDown does not
    // destroy it a second time.
    HWND window_ = nullptr;
};

TEST_F(DialogWindowTest, SavedPlaceIsRestoredInsideTheWorkAreaAndSavedOnClose)
{
    std::wstring key = PlvPlaces::DialogPlaceKey(L"hidden");
    ASSERT_TRUE(PlvPlaces::WriteDword(key, L"X", 3000));
    ASSERT_TRUE(PlvPlaces::WriteDword(key, L"Y", 40));
    PlvPlaces::RestoreDialogPlace(window_, L"hidden");
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &info));
    RECT placed = Rect();
    // The real monitor's size is unknown, so the check is that X 3000 was pulled back until the
    // window's right edge meets the work area's. The width of 300 must not change on the way.
    EXPECT_EQ(placed.right, info.rcWork.right);
    EXPECT_EQ(placed.top, 40);
    EXPECT_EQ(placed.right - placed.left, 300);

    // Moves the window away from the restored place, so the values read below can only come from
    // the save on closing and not from the 3000 and 40 stored above.
    SetWindowPos(window_, nullptr, 120, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    DestroyWindow(window_);
    window_ = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(PlvPlaces::ReadXY(key, x, y));
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 130);
    EXPECT_FALSE(PlvPlaces::ReadWH(key, w, h)); // not sizable: no size kept
}

TEST_F(DialogWindowTest, SizableDialogKeepsItsSizeWithinTheWorkAreaAndItsMinimum)
{
    std::wstring key = PlvPlaces::DialogPlaceKey(L"editgroup");
    ASSERT_TRUE(PlvPlaces::WriteDword(key, L"W", 100000));
    ASSERT_TRUE(PlvPlaces::WriteDword(key, L"H", 100));
    // The last two arguments are the least width and height. The stored width of 100000 is cut to
    // the work area and the stored height of 100 is raised to 180. A window as wide as the work
    // area has only one place left, so it also moves from 200 to the area's left edge.
    PlvPlaces::RestoreSizableDialogPlace(window_, L"editgroup", 0, 180);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &info));
    RECT placed = Rect();
    EXPECT_EQ(placed.right - placed.left, info.rcWork.right - info.rcWork.left);
    EXPECT_EQ(placed.bottom - placed.top, 180);
    EXPECT_EQ(placed.left, info.rcWork.left);

    DestroyWindow(window_);
    window_ = nullptr;
    int w = 0, h = 0;
    // Closing stores the corrected size, which replaces the unusable one in the registry.
    ASSERT_TRUE(PlvPlaces::ReadWH(key, w, h));
    EXPECT_EQ(w, info.rcWork.right - info.rcWork.left);
    EXPECT_EQ(h, 180);
}

// One zero spoils the pair: the valid height of 500 is not applied either, and the window keeps
// the size and position it was created with.
TEST_F(DialogWindowTest, SavedSizeOfZeroIsIgnored)
{
    std::wstring key = PlvPlaces::DialogPlaceKey(L"grouppick");
    ASSERT_TRUE(PlvPlaces::WriteDword(key, L"W", 0));
    ASSERT_TRUE(PlvPlaces::WriteDword(key, L"H", 500));
    PlvPlaces::RestoreSizableDialogPlace(window_, L"grouppick", 0, 0);
    RECT placed = Rect();
    EXPECT_EQ(placed.right - placed.left, 300);
    EXPECT_EQ(placed.bottom - placed.top, 200);
    EXPECT_EQ(placed.left, 200);
}

TEST_F(DialogWindowTest, SwitchingPlacesSavesTheOldOneAndOpensTheNewOne)
{
    PlvPlaces::RestoreDialogPlace(window_, L"settings");
    std::wstring narrow = PlvPlaces::DialogPlaceKey(L"settingsnarrow");
    ASSERT_TRUE(PlvPlaces::WriteDword(narrow, L"X", 60));
    ASSERT_TRUE(PlvPlaces::WriteDword(narrow, L"Y", 70));
    // Saves the current position under the old name and returns where the new place would be,
    // without moving the window; moving it is left to the caller.
    POINT at = PlvPlaces::SwitchDialogPlace(window_, L"settingsnarrow", 200, 100);
    EXPECT_EQ(at.x, 60);
    EXPECT_EQ(at.y, 70);
    int x = 0, y = 0;
    ASSERT_TRUE(PlvPlaces::ReadXY(PlvPlaces::DialogPlaceKey(L"settings"), x, y));
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
    // From now on the window saves under its new name.
    DestroyWindow(window_);
    window_ = nullptr;
    ASSERT_TRUE(PlvPlaces::ReadXY(narrow, x, y));
    // The window never went to 60, so its unchanged left edge of 200 overwrites the stored 60.
    // This shows both that the name was switched and that the switch itself moved nothing.
    EXPECT_EQ(x, 200);
}

} // namespace
