// -test commands of the screens and places, run against Wine's virtual desktop (1280 x 800,
// taskbar at the bottom, 20 pixels high).
#include "Support.h"

#include "base/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using PlvTestSupport::HasLine;
using PlvTestSupport::Joined;
using PlvTestSupport::Lines;
using PlvTestSupport::RunPilvandor;

namespace {

using Output = std::vector<std::string>;

// Runs the program's screen commands and compares whole lines with positions worked out for the
// desktop described above, whose work area is 1280 x 780. Pilv runs one command and splits its
// output; IsUsage recognises a refused command line. StartWindow adds a Start button for the tests
// that need one. Saved places are written straight into the registry through PlvSettings and read
// back by the next run of the program, so values must be written before that run. The fixture
// clears the program's key around a test, since one saved place would change the results of
// others.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Checks the start, the time limit and the exit code with EXPECT, so a failure is recorded but the
// lines still come back for the caller to compare and print. Command lines that should be refused
// pass 2.
Output Pilv(const std::wstring& arguments, DWORD expectedExit = 0)
{
    PlvTestSupport::RunResult result = RunPilvandor(arguments);
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, expectedExit) << Narrow(arguments);
    return Lines(result.output);
}

// The usage line may stand anywhere in the output, for example after a message about the wrong
// argument. Empty output does not count as usage.
bool IsUsage(const Output& lines)
{
    return !lines.empty() && std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("usage: Pilvandor.exe -test", 0) == 0;
    });
}

// The test helper's "Start" window inside Wine's taskbar, for as long as the object lives.
class StartWindow {
public:
    // Starts the helper and waits for its window. A constructor cannot use ASSERT to stop the
    // test, so failure only leaves ready_ false, and the test has to check Ready() before it
    // relies on the button.
    StartWindow()
    {
        std::wstring program = PlvTestSupport::BuiltProgram(L"plv_start_button.exe");
        std::wstring command = L"\"" + program + L"\" " + EventName;
        // Manual reset and not signalled at first. The event exists before the helper starts, and
        // its name goes along on the command line.
        quit_ = CreateEventW(nullptr, TRUE, FALSE, EventName);
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        // CreateProcessW may write into the command line, so it gets the string's own buffer
        // through data() and not a constant.
        if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process_))
            return;
        // Up to 400 tries with 25 ms between them, about 10 seconds. The window must be a child of
        // the taskbar; one called Start elsewhere does not count.
        for (int i = 0; i < 400 && !ready_; i++) {
            HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
            ready_ = tray && FindWindowExW(tray, nullptr, L"Start", nullptr);
            if (!ready_)
                Sleep(25);
        }
    }
    // Asks the helper to quit and waits up to 10 seconds before ending it by force, so that no
    // Start button is left for the next test. Each handle is checked first, as the constructor may
    // have returned early.
    ~StartWindow()
    {
        if (quit_)
            SetEvent(quit_);
        if (process_.hProcess) {
            if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0)
                TerminateProcess(process_.hProcess, 1);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
        if (quit_)
            CloseHandle(quit_);
    }
    // A copy would signal and close the same handles a second time.
    StartWindow(const StartWindow&) = delete;
    StartWindow& operator=(const StartWindow&) = delete;
    bool Ready() const { return ready_; }
    // Looks the window up anew at each call, so the result is where the button is now. Meant for
    // use once Ready() is true; if the window cannot be read, the rectangle stays all zero.
    RECT Rect() const
    {
        RECT rect = {};
        HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
        GetWindowRect(FindWindowExW(tray, nullptr, L"Start", nullptr), &rect);
        return rect;
    }

private:
    static constexpr const wchar_t* EventName = L"Local\\PlvTestStartButtonQuit";
    HANDLE quit_ = nullptr;
    PROCESS_INFORMATION process_ = {};
    bool ready_ = false;
};

// Builds the program's own form of a rectangle, so that a whole line can be compared: 0,0,1280,800
// is followed by size=1280x800.
std::string RectLine(const char* label, const RECT& r)
{
    return std::string(label) + "=" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + " size=" + std::to_string(r.right - r.left) +
           "x" + std::to_string(r.bottom - r.top);
}

class ScreenCommandsTest : public testing::Test {
protected:
    void SetUp() override { PlvTestSupport::ResetProgramKey(); }
    void TearDown() override { PlvTestSupport::ResetProgramKey(); }
};

TEST_F(ScreenCommandsTest, MonitorsShowTheTaskbarAndTheHelpersStartButton)
{
    Output without = Pilv(L"-test monitors");
    EXPECT_EQ(without, (Output{"monitor=0 primary=1 dpi=96", "  rect=0,0,1280,800 size=1280x800",
                               "  work=0,0,1280,780 size=1280x780", "  anchor=bottom-left side=bottom",
                               "  startbutton=none", "monitors=1"}))
        << Joined(without);

    StartWindow start;
    ASSERT_TRUE(start.Ready());
    Output with = Pilv(L"-test monitors");
    // The button replaces the text "none" on its own line, so the number of lines stays at 6.
    ASSERT_EQ(with.size(), 6u) << Joined(with);
    EXPECT_EQ(with[3], "  anchor=bottom-left side=bottom");
    EXPECT_EQ(with[4], RectLine("  startbutton", start.Rect()));
    EXPECT_EQ(with[5], "monitors=1");
    EXPECT_TRUE(IsUsage(Pilv(L"-test monitors extra", 2)));
}

// The menu's bottom edge rests on the taskbar's top edge at 780. A height of 480 therefore gives
// 300 for the top, with or without a button; what changes is beside and how the button was found.
TEST_F(ScreenCommandsTest, StartButtonPlacesTheMenuAboveIt)
{
    Output without = Pilv(L"-test startbutton");
    EXPECT_EQ(without, (Output{"follow=1", "monitor=0 taskbar=1 how=none (UI Automation unavailable)",
                               "  side=bottom beside=0 place=0,300 size=640x480", "monitors=1"}))
        << Joined(without);

    StartWindow start;
    ASSERT_TRUE(start.Ready());
    Output with = Pilv(L"-test startbutton");
    EXPECT_EQ(with, (Output{"follow=1", "monitor=0 taskbar=1 how=hwnd", RectLine("  button", start.Rect()),
                            "  side=bottom beside=1 place=0,300 size=640x480", "monitors=1"}))
        << Joined(with);
    // A menu taller than the work area is not pushed down or shrunk here: 780 - 900 gives a top of
    // -120.
    Output sized = Pilv(L"-test startbutton 800 900");
    EXPECT_TRUE(HasLine(sized, "  side=bottom beside=1 place=0,-120 size=800x900")) << Joined(sized);

    for (const wchar_t* bad : {L"-test startbutton 640", L"-test startbutton 0 480", L"-test startbutton 640 x"})
        EXPECT_TRUE(IsUsage(Pilv(bad, 2))) << Narrow(bad);
}

TEST_F(ScreenCommandsTest, GeometryReadsTheSavedPlaceOfTheLayout)
{
    // With nothing saved, the default height of 720 ends at the work area's bottom, so the top is
    // 780 - 720 = 60.
    Output fresh = Pilv(L"-test geometry menu");
    EXPECT_EQ(fresh, (Output{"mode=menu", "source=default",
                             "layout=1280x800 key=Software\\TAVIK\\Pilvandor\\Places\\1280x800\\Menu",
                             "open=0,60,640,780 size=640x720", "leftwidth=auto", "recentwidth=auto", "attached=1"}))
        << Joined(fresh);

    const wchar_t* key = L"Software\\TAVIK\\Pilvandor\\Places\\1280x800\\Float";
    // Left and Top with Width and Height give the edges 300 + 500 = 800 and 100 + 400 = 500. The
    // left width of 180 is taken over, while 40000 for the other column is out of range and reads
    // as auto.
    ASSERT_TRUE(PlvSettings::WriteDword(key, L"Left", 300));
    ASSERT_TRUE(PlvSettings::WriteDword(key, L"Top", 100));
    ASSERT_TRUE(PlvSettings::WriteDword(key, L"Width", 500));
    ASSERT_TRUE(PlvSettings::WriteDword(key, L"Height", 400));
    ASSERT_TRUE(PlvSettings::WriteDword(key, L"LeftWidthUser", 180));
    ASSERT_TRUE(PlvSettings::WriteDword(key, L"RecentWidthUser", 40000));
    Output saved = Pilv(L"-test GEOMETRY Float");
    EXPECT_EQ(saved, (Output{"mode=float", "source=registry",
                             "layout=1280x800 key=Software\\TAVIK\\Pilvandor\\Places\\1280x800\\Float",
                             "open=300,100,800,500 size=500x400", "leftwidth=180", "recentwidth=auto", "attached=0"}))
        << Joined(saved);

    for (const wchar_t* bad : {L"-test geometry", L"-test geometry both", L"-test geometry menu float"})
        EXPECT_TRUE(IsUsage(Pilv(bad, 2))) << Narrow(bad);
}

// The "open=L,T,R,B size=WxH" line's rectangle, or an empty one.
RECT OpenRect(const Output& lines)
{
    // A line counts only when all four numbers are read. If none does, the empty rectangle comes
    // back and the caller's check of its width and height fails.
    RECT rect = {};
    for (const std::string& line : lines) {
        long l = 0, t = 0, r = 0, b = 0;
        if (sscanf(line.c_str(), "open=%ld,%ld,%ld,%ld", &l, &t, &r, &b) == 4)
            rect = {l, t, r, b};
    }
    return rect;
}

TEST_F(ScreenCommandsTest, SavedPlacesNearTheEndsOfTheNumberRangeAreNotUsed)
{
    const wchar_t* key = L"Software\\TAVIK\\Pilvandor\\Places\\1280x800\\Float";
    // The values are stored unsigned but read as signed, so 0xFFFFFF00 is a height of -256. In the
    // first case 2147483000 + 2000 exceeds 2147483647, the largest signed value. A place is judged
    // by its centre: at -200 with a width of 500 the centre is at 50, on the screen, so it is
    // used; at 5000 it is at 5250, on no monitor.
    struct Case {
        const char* what;
        DWORD left, top, width, height;
        bool used;
    } cases[] = {
        {"the right edge passes the range", 2147483000u, 100, 2000, 400, false},
        {"the bottom edge passes the range", 100, 2147483000u, 500, 2000, false},
        {"far left, the sum of both edges passes the range", static_cast<DWORD>(-2147483000), 100, 1000, 400, false},
        {"the widest width", 0, 100, 0x7FFFFFFFu, 400, false},
        {"a width above the signed range", 300, 100, 0x80000000u, 400, false},
        {"a height that reads as negative", 300, 100, 500, 0xFFFFFF00u, false},
        {"negative corner, centre on no monitor", static_cast<DWORD>(-3000), static_cast<DWORD>(-3000), 500, 400,
         false},
        {"on no monitor", 5000, 100, 500, 400, false},
        {"a good place", 300, 100, 500, 400, true},
        {"a good place partly left of the screen", static_cast<DWORD>(-200), 100, 500, 400, true},
    };
    const RECT screen = {0, 0, 1280, 800};
    // All four values are written again for each case, so nothing is left over from the case
    // before.
    for (const Case& c : cases) {
        ASSERT_TRUE(PlvSettings::WriteDword(key, L"Left", c.left));
        ASSERT_TRUE(PlvSettings::WriteDword(key, L"Top", c.top));
        ASSERT_TRUE(PlvSettings::WriteDword(key, L"Width", c.width));
        ASSERT_TRUE(PlvSettings::WriteDword(key, L"Height", c.height));
        Output lines = Pilv(L"-test geometry float");
        EXPECT_TRUE(HasLine(lines, c.used ? "source=registry" : "source=default")) << c.what << "\n" << Joined(lines);
        RECT open = OpenRect(lines);
        // Half the width is added to the left edge. Adding both edges first could pass the range
        // of a long for the very values tested here.
        POINT centre = {open.left + (open.right - open.left) / 2, open.top + (open.bottom - open.top) / 2};
        EXPECT_TRUE(open.right > open.left && open.bottom > open.top && PtInRect(&screen, centre))
            << c.what << ": the window opens off the screen\n" << Joined(lines);
        // The default place must lie on the screen entirely, which holds when its intersection
        // with the screen is the rectangle itself. A saved place may stick out, so it is not held
        // to this.
        if (!c.used) {
            RECT inside = {};
            EXPECT_TRUE(IntersectRect(&inside, &open, &screen) && EqualRect(&inside, &open))
                << c.what << ": the default place lies on the screen\n" << Joined(lines);
        }
    }
}

TEST_F(ScreenCommandsTest, ZoneAndDragFollowTheFrameRules)
{
    struct Case {
        const wchar_t* args;
        const char* zone;
    } zones[] = {
        {L"-test zone 640 720 5 5", "zone=tl"},        {L"-test zone 640 720 630 715", "zone=br"},
        {L"-test zone 640 720 300 300", "zone=move"},  {L"-test zone 640 720 9 300 144", "zone=l"},
        {L"-test zone 640 720 23 5 144", "zone=tl"},   {L"-test zone 640 720 300 715", "zone=b"},
    };
    for (const Case& c : zones)
        EXPECT_EQ(Pilv(c.args), Output{c.zone}) << Narrow(c.args);
    for (const wchar_t* bad : {L"-test zone 640 720 5 5 0", L"-test zone 640 720 5x 5", L"-test zone 640 720 5"})
        EXPECT_TRUE(IsUsage(Pilv(bad, 2))) << Narrow(bad);

    // A move that ends within 20 pixels of the place next to the Start button snaps onto it.
    EXPECT_EQ(Pilv(L"-test drag move 10 290 650 790 5 -5"),
              (Output{"zone=move dpi=96", "start=10,290,650,790 size=640x500", "result=0,280,640,780 size=640x500"}));
    // Dragging the bottom right corner far inwards stops at the smallest size, 240 x 200 at 96 DPI
    // and so 360 x 300 at 144. The top left corner stays at 100,100.
    EXPECT_EQ(Pilv(L"-test drag br 100 100 740 820 -1000 -1000 144"),
              (Output{"zone=br dpi=144", "start=100,100,740,820 size=640x720", "result=100,100,460,400 size=360x300"}));
    // Here the bottom right corner is the fixed one: 740 - 240 and 700 - 200 put the top left at
    // 500,500. Stopping at the smallest size must not push the window along.
    EXPECT_EQ(Pilv(L"-test drag TL 100 100 740 700 1000 1000"),
              (Output{"zone=tl dpi=96", "start=100,100,740,700 size=640x600", "result=500,500,740,700 size=240x200"}));
    for (const wchar_t* bad : {L"-test drag side 0 0 100 100 0 0", L"-test drag move 0 0 100 100 0",
                               L"-test drag move 0 0 100 100 0 0 0", L"-test drag move 0 0 100 100 0 z"})
        EXPECT_TRUE(IsUsage(Pilv(bad, 2))) << Narrow(bad);
}

TEST_F(ScreenCommandsTest, LeftWidthShowsAndForgetsTheDraggedWidth)
{
    EXPECT_EQ(Pilv(L"-test leftwidth"), (Output{"float leftwidth=auto", "menu leftwidth=auto"}));
    ASSERT_TRUE(PlvSettings::WriteDword(L"Software\\TAVIK\\Pilvandor\\Places\\1280x800\\Menu", L"LeftWidthUser", 260));
    // A width saved for another screen layout. It does not appear in the list below, which shows
    // the current layout only, but the reset has to remove it too.
    ASSERT_TRUE(PlvSettings::WriteDword(L"Software\\TAVIK\\Pilvandor\\Places\\640x480\\Float", L"LeftWidthUser", 90));
    EXPECT_EQ(Pilv(L"-test leftwidth"), (Output{"float leftwidth=auto", "menu leftwidth=260"}));
    EXPECT_EQ(Pilv(L"-test leftwidth RESET"), (Output{"reset=ok", "float leftwidth=auto", "menu leftwidth=auto"}));
    DWORD value = 0;
    EXPECT_FALSE(
        PlvSettings::ReadDword(L"Software\\TAVIK\\Pilvandor\\Places\\640x480\\Float", L"LeftWidthUser", value));
    EXPECT_TRUE(IsUsage(Pilv(L"-test leftwidth forget", 2)));
    EXPECT_TRUE(IsUsage(Pilv(L"-test leftwidth reset now", 2)));
}

TEST_F(ScreenCommandsTest, DialogsListTheirPlacesAndFitClamps)
{
    Output fresh = Pilv(L"-test dialogs");
    // One line with the count and one for each of the 20 dialogs.
    ASSERT_EQ(fresh.size(), 21u) << Joined(fresh);
    EXPECT_EQ(fresh[0], "dialogs=20");
    EXPECT_EQ(fresh[1], "dialog=addfolders saved=none size=none "
                        "key=Software\\TAVIK\\Pilvandor\\Places\\1280x800\\Dialogs\\AddFolders");
    // The schedule dialog's key lies directly under the layout, not under Dialogs like the others
    // checked here.
    EXPECT_EQ(fresh[10], "dialog=schedule saved=none size=none key=Software\\TAVIK\\Pilvandor\\Places\\1280x800\\Schedule");

    const wchar_t* key = L"Software\\TAVIK\\Pilvandor\\Places\\1280x800\\Dialogs\\EditGroup";
    // A position left of the main screen is stored as an unsigned value and must be printed as -20
    // again.
    ASSERT_TRUE(PlvSettings::WriteDword(key, L"X", static_cast<DWORD>(-20)));
    ASSERT_TRUE(PlvSettings::WriteDword(key, L"Y", 30));
    ASSERT_TRUE(PlvSettings::WriteDword(key, L"W", 500));
    ASSERT_TRUE(PlvSettings::WriteDword(key, L"H", 400));
    EXPECT_TRUE(HasLine(Pilv(L"-test dialogs"), "dialog=editgroup saved=-20,30 size=500,400 "
                                           "key=Software\\TAVIK\\Pilvandor\\Places\\1280x800\\Dialogs\\EditGroup"));

    EXPECT_EQ(Pilv(L"-test dialogs fit 100 100 300 200"), Output{"fit=100,100 moved=0"});
    // The far edges decide: 1280 - 200 = 1080 and 780 - 200 = 580, so the dialog ends at the edge
    // of the work area and not behind the taskbar.
    EXPECT_EQ(Pilv(L"-test dialogs fit 1200 700 200 200"), Output{"fit=1080,580 moved=1"});
    // A dialog of 2000 is wider than the work area, so its left edge wins and goes to 0. Negative
    // positions are accepted and clamped, whereas a zero or negative size gives the usage.
    EXPECT_EQ(Pilv(L"-test dialogs FIT 3000 -50 2000 200"), Output{"fit=0,0 moved=1"});
    for (const wchar_t* bad : {L"-test dialogs fit 1 2 3", L"-test dialogs fit 1 2 0 4", L"-test dialogs fit a 2 3 4",
                               L"-test dialogs list", L"-test dialogs fit 1 2 3 -4"})
        EXPECT_TRUE(IsUsage(Pilv(bad, 2))) << Narrow(bad);
}

TEST_F(ScreenCommandsTest, DialogPlacesNearTheEndOfTheNumberRangeComeBackIntoTheWorkArea)
{
    // Position plus size would pass the signed range in these calls. The results must be the same
    // as for any place too far out: 1280 - 300 = 980 across, 780 - 200 = 580 down, and 0,0 when
    // the dialog itself is too large.
    EXPECT_EQ(Pilv(L"-test dialogs fit 2147483000 100 300 200"), Output{"fit=980,100 moved=1"});
    EXPECT_EQ(Pilv(L"-test dialogs fit 100 2147483000 300 200"), Output{"fit=100,580 moved=1"});
    EXPECT_EQ(Pilv(L"-test dialogs fit 2147483647 2147483647 2147483647 2147483647"), Output{"fit=0,0 moved=1"});
}

TEST_F(ScreenCommandsTest, PlacesAdoptMovesOldValuesOnce)
{
    EXPECT_EQ(Pilv(L"-test places"), (Output{"layout=1280x800 haslayout=0", "old=0 oldfits=1", "layouts=0"}));
    EXPECT_EQ(Pilv(L"-test places adopt"), Output{"adopt=noold moved=0 layout=1280x800"});

    const wchar_t* menu = L"Software\\TAVIK\\Pilvandor\\Menu";
    // Four values of the menu and one of a dialog, kept outside any layout, make the moved=5
    // expected below.
    ASSERT_TRUE(PlvSettings::WriteDword(menu, L"Left", 0));
    ASSERT_TRUE(PlvSettings::WriteDword(menu, L"Top", 60));
    ASSERT_TRUE(PlvSettings::WriteDword(menu, L"Width", 640));
    ASSERT_TRUE(PlvSettings::WriteDword(menu, L"Height", 720));
    ASSERT_TRUE(PlvSettings::WriteDword(L"Software\\TAVIK\\Pilvandor\\Dialogs\\Name", L"X", 10));
    EXPECT_EQ(Pilv(L"-test places"), (Output{"layout=1280x800 haslayout=0", "old=1 oldfits=1", "layouts=0"}));
    EXPECT_EQ(Pilv(L"-test places adopt"), Output{"adopt=moved moved=5 layout=1280x800"});
    EXPECT_EQ(Pilv(L"-test places"),
              (Output{"layout=1280x800 haslayout=1", "old=0 oldfits=1", "layouts=1", "kept=1280x800"}));
    // The first run took the old values away, so a second finds nothing to move and leaves the
    // layout's places alone.
    EXPECT_EQ(Pilv(L"-test places adopt"), Output{"adopt=noold moved=0 layout=1280x800"});
    // The place moved is the one the window opens with.
    EXPECT_TRUE(HasLine(Pilv(L"-test geometry menu"), "source=registry"));
}

TEST_F(ScreenCommandsTest, PlacesThatDoNotFitStayOld)
{
    const wchar_t* floating = L"Software\\TAVIK\\Pilvandor\\Float";
    ASSERT_TRUE(PlvSettings::WriteDword(floating, L"Left", 0));
    ASSERT_TRUE(PlvSettings::WriteDword(floating, L"Top", 0));
    // Wider than the 1280 pixels of the screen, so the old places cannot belong to this layout.
    ASSERT_TRUE(PlvSettings::WriteDword(floating, L"Width", 1400));
    ASSERT_TRUE(PlvSettings::WriteDword(floating, L"Height", 600));
    ASSERT_TRUE(PlvSettings::WriteDword(L"Software\\TAVIK\\Pilvandor\\Schedule", L"X", 10));
    EXPECT_EQ(Pilv(L"-test places"), (Output{"layout=1280x800 haslayout=0", "old=1 oldfits=0", "layouts=0"}));
    EXPECT_EQ(Pilv(L"-test places adopt"), Output{"adopt=notfitting moved=0 layout=1280x800"});
    DWORD value = 0;
    // One place that does not fit holds back the others as well: the schedule dialog's value must
    // still be under its old key.
    EXPECT_TRUE(PlvSettings::ReadDword(L"Software\\TAVIK\\Pilvandor\\Schedule", L"X", value));
    EXPECT_TRUE(IsUsage(Pilv(L"-test places adopt now", 2)));
    EXPECT_TRUE(IsUsage(Pilv(L"-test places list", 2)));
}

} // namespace
