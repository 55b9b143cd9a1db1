// The floating main window on Wine's desktop: it opens, paints its frame in the palette's
// colours, follows the mouse, keeps its place and closes.
#include "app/MainLayout.h"
#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "appearance/Palette.h"
#include "appearance/Theme.h"
#include "base/App.h"
#include "base/Settings.h"
#include "diagnostics/Test.h"

#include "MainWindowSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        // A prepared key: no first-run defaults, the plain dark theme without a picture.
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
    }
    void TearDown() override { windows_.CloseAll(); }

    FloatingRuns windows_;
};

TEST_F(MainWindowTest, AFloatingStartShowsTheWindowAndClosingItEndsTheProcess)
{
    HWND window = windows_.Start();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetParent(window), nullptr);
    LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_TRUE(exStyle & WS_EX_APPWINDOW);
    EXPECT_FALSE(exStyle & WS_EX_TOOLWINDOW);
    // It opens at the default size next to the Start button (what FloatingRuns saved for it: the
    // first start's own fit to the programs is WindowSizeScreen's).
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    RECT expected = MainWindow::StartRect(true, nullptr);
    EXPECT_EQ(rect.left, expected.left);
    EXPECT_EQ(rect.top, expected.top);
    EXPECT_EQ(rect.right - rect.left, expected.right - expected.left);
    EXPECT_EQ(rect.bottom - rect.top, expected.bottom - expected.top);

    RunResult run = windows_.Close(0);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    // Closing stored the place: the next start opens there.
    RECT saved;
    EXPECT_TRUE(MainWindow::ReadSavedPlace(true, saved));
    EXPECT_EQ(saved.left, rect.left);
    EXPECT_EQ(saved.top, rect.top);
}

TEST_F(MainWindowTest, TwoFloatingCopiesRunSideBySide)
{
    HWND first = windows_.Start();
    ASSERT_NE(first, nullptr);
    HWND second = windows_.Start();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(IsWindowVisible(first));
    EXPECT_TRUE(IsWindowVisible(second));
    EXPECT_EQ(windows_.Close(1).exitCode, 0u);
    EXPECT_TRUE(IsWindow(first));
    EXPECT_EQ(windows_.Close(0).exitCode, 0u);
}

TEST_F(MainWindowTest, EscapeWithNothingToCancelClosesTheFloatingWindow)
{
    HWND window = windows_.Start();
    ASSERT_NE(window, nullptr);
    PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    RunResult run = windows_.Wait(0);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
}

// The frame is 7 px of the palette's Frame colour and 3 px of its Accent colour, in the dark and
// in the light theme, as the screen shows it.
TEST_F(MainWindowTest, TheScreenShowsTheFrameInThePalettesColours)
{
    for (unsigned theme : {PlvTheme::ThemeDark, PlvTheme::ThemeLight}) {
        SCOPED_TRACE(theme == PlvTheme::ThemeDark ? "dark" : "light");
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", theme));
        Palette palette = PlvTheme::MakePalette(false, 0, theme == PlvTheme::ThemeDark);
        HWND window = windows_.Start();
        ASSERT_NE(window, nullptr);
        // The window is on the screen once its frame's edge shows: it may still take its size as it starts.
        RECT rect{};
        Screenshot shot;
        ASSERT_TRUE(WaitFor(
            [&] {
                shot = GetWindowRect(window, &rect) ? Screenshot::Take(rect, window) : Screenshot();
                return shot.Valid() && shot.At(0, (rect.bottom - rect.top) / 2) == palette.Frame;
            },
            10000));
        int w = rect.right - rect.left, h = rect.bottom - rect.top;
        // Along the left and the top edge, away from the resize marks.
        for (POINT at : {POINT{0, h / 2}, POINT{3, h / 3}, POINT{6, h / 2}, POINT{w / 2 + 40, 6}}) {
            SCOPED_TRACE(testing::Message() << "frame at " << at.x << "," << at.y);
            EXPECT_EQ(shot.At(at.x, at.y), palette.Frame);
        }
        for (POINT at : {POINT{7, h / 2}, POINT{9, h / 2}, POINT{w / 2 + 40, 8}, POINT{w - 8, h / 2 + 40},
                         POINT{w / 2 + 40, h - 9}}) {
            SCOPED_TRACE(testing::Message() << "accent at " << at.x << "," << at.y);
            EXPECT_EQ(shot.At(at.x, at.y), palette.Accent);
        }
        EXPECT_EQ(windows_.Close(0).exitCode, 0u);
    }
}

// A press on a free area moves the window; a press on the frame resizes it; the place is stored
// and the next start opens there.
TEST_F(MainWindowTest, TheMouseMovesAndResizesTheWindowAndTheNextStartOpensThere)
{
    HWND window = windows_.Start();
    ASSERT_NE(window, nullptr);
    // The drag starts from the place the window opens at, its saved one: on a busy machine it may be
    // read before the window has gone there.
    RECT before;
    ASSERT_TRUE(MainWindow::ReadSavedPlace(true, before));
    const RECT opened = WaitForRect(window, [&](const RECT& r) { return EqualRect(&r, &before) != FALSE; }, 60000);
    ASSERT_TRUE(EqualRect(&opened, &before)) << "the window stands at " << opened.left << "," << opened.top
                                             << " rather than its saved " << before.left << "," << before.top;
    POINT grab = {(before.left + before.right) / 2, (before.top + before.bottom) / 2};
    ASSERT_TRUE(MouseDrag(grab, {grab.x - 120, grab.y - 90}));
    // The drag's last steps may still be on their way on a busy machine: wait for where it ends.
    RECT moved = WaitForRect(
        window, [&](const RECT& r) { return r.left == before.left - 120 && r.top == before.top - 90; }, 15000);
    EXPECT_EQ(moved.left, before.left - 120);
    EXPECT_EQ(moved.top, before.top - 90);
    EXPECT_EQ(moved.right - moved.left, before.right - before.left);

    // The right edge, between the resize marks.
    POINT edge = {moved.right - 3, moved.top + (moved.bottom - moved.top) * 3 / 8};
    ASSERT_TRUE(MouseDrag(edge, {edge.x + 40, edge.y}));
    RECT resized = WaitForRect(window, [&](const RECT& r) { return r.right == moved.right + 40; }, 15000);
    EXPECT_EQ(resized.left, moved.left);
    EXPECT_EQ(resized.right, moved.right + 40);
    EXPECT_EQ(windows_.Close(0).exitCode, 0u);

    RunResult geometry = RunPilvandor(L"-test geometry float");
    ASSERT_EQ(geometry.exitCode, 0u);
    std::vector<std::string> lines = Lines(geometry.output);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1], "source=registry");
    char open[128];
    snprintf(open, sizeof(open), "open=%ld,%ld,%ld,%ld size=%ldx%ld", resized.left, resized.top, resized.right,
             resized.bottom, resized.right - resized.left, resized.bottom - resized.top);
    EXPECT_EQ(lines[3], open);
    // The window moved away from the Start button no longer follows it.
    EXPECT_EQ(lines.back(), "attached=0");

    HWND again = windows_.Start();
    ASSERT_NE(again, nullptr);
    RECT reopened;
    ASSERT_TRUE(GetWindowRect(again, &reopened));
    EXPECT_EQ(reopened.left, resized.left);
    EXPECT_EQ(reopened.top, resized.top);
    EXPECT_EQ(reopened.right, resized.right);
    EXPECT_EQ(reopened.bottom, resized.bottom);
}

TEST_F(MainWindowTest, EscapeDuringAMoveTakesTheWindowBack)
{
    HWND window = windows_.Start();
    ASSERT_NE(window, nullptr);
    RECT before;
    ASSERT_TRUE(GetWindowRect(window, &before));
    POINT grab = {(before.left + before.right) / 2, (before.top + before.bottom) / 2};
    ASSERT_TRUE(RunXdotool(MouseDownAndMove(grab, {grab.x - 100, grab.y - 50}) + L" key Escape sleep 0.3 mouseup 1"));
    RECT during = WaitForRect(window, [&](const RECT&) { return false; }, 1500);
    EXPECT_EQ(during.left, before.left);
    EXPECT_EQ(during.top, before.top);
    EXPECT_EQ(windows_.Close(0).exitCode, 0u);
}

} // namespace

namespace {

// The layout the running window has: the same computation over the same settings.
MainLayout LayoutOf(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    return MainLayout::Compute(client.right, client.bottom, 96, -1, nullptr, -1, -1);
}

std::string FloatLeftWidth()
{
    RunResult run = RunPilvandor(L"-test leftwidth");
    std::vector<std::string> lines = Lines(run.output);
    return lines.empty() ? std::string() : lines[0];
}

TEST_F(MainWindowTest, TheUserRowShowsAPictureAndAName)
{
    HWND window = windows_.Start();
    ASSERT_NE(window, nullptr);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    MainLayout layout = LayoutOf(window);
    Palette palette = PlvTheme::MakePalette(false, 0, true);
    Screenshot shot = Screenshot::Take(rect, window);
    ASSERT_TRUE(shot.Valid());
    // Wine has no account pictures: the drawn disc in the accent colour stands in.
    const RECT& picture = layout.UserPicture;
    EXPECT_EQ(shot.At((picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2), palette.Accent);
    EXPECT_EQ(shot.At(picture.left, picture.top), PlvBackgrounds::PlainColour());
    // The name is drawn: its rectangle holds pixels of another colour than the background.
    int inked = 0;
    for (int y = layout.UserName.top; y < layout.UserName.bottom; y++) {
        for (int x = layout.UserName.left; x < layout.UserName.right; x++)
            inked += shot.At(x, y) != PlvBackgrounds::PlainColour();
    }
    EXPECT_GT(inked, 10);
}

TEST_F(MainWindowTest, DraggingTheLeftSplitterStoresTheNewWidthAndEscapeKeepsTheOld)
{
    HWND window = windows_.Start();
    ASSERT_NE(window, nullptr);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    MainLayout layout = LayoutOf(window);
    const RECT& bar = layout.LeftSplitter;
    POINT grab = {rect.left + (bar.left + bar.right) / 2, rect.top + (bar.top + bar.bottom) / 3};

    // Escape during the drag: nothing changes.
    ASSERT_TRUE(RunXdotool(MouseDownAndMove(grab, {grab.x + 60, grab.y}) + L" key Escape sleep 0.3 mouseup 1"));
    Sleep(2500);
    EXPECT_EQ(FloatLeftWidth(), "float leftwidth=auto");

    ASSERT_TRUE(MouseDrag(grab, {grab.x + 60, grab.y}));
    std::string expected = "float leftwidth=" + std::to_string(layout.LeftWidth + 60);
    std::string width;
    for (int i = 0; i < 40 && width != expected; i++) {
        Sleep(250);
        width = FloatLeftWidth();
    }
    EXPECT_EQ(width, expected);
    // The window lays itself out with the new width.
    EXPECT_EQ(windows_.Close(0).exitCode, 0u);
}

// The splitter's drag line is drawn over the child lists too, not only on the window's own
// surface between them: the screen shows it inverted across the list under the new place.
TEST_F(MainWindowTest, TheSplitterDragLineCrossesTheLists)
{
    HWND window = windows_.Start();
    ASSERT_NE(window, nullptr);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    MainLayout layout = LayoutOf(window);
    const RECT& bar = layout.LeftSplitter;
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    POINT grab = {origin.x + (bar.left + bar.right) / 2, origin.y + (bar.top + bar.bottom) / 3};
    const int shift = 60;
    // The two lines of the drag at the new place, in screen pixels.
    const int middle = origin.x + (bar.left + bar.right) / 2 + shift;

    // The visible lists that the line's column crosses, and the part of them the line spans.
    std::vector<RECT> crossed;
    for (HWND child = FindWindowExW(window, nullptr, L"PLV_ProgList", nullptr); child;
         child = FindWindowExW(window, child, L"PLV_ProgList", nullptr)) {
        RECT list;
        if (!IsWindowVisible(child) || !GetWindowRect(child, &list))
            continue;
        RECT span = {middle - 1, origin.y + bar.top, middle + 2, origin.y + bar.bottom};
        RECT both;
        if (IntersectRect(&both, &list, &span) && both.right - both.left == 3 && both.bottom - both.top > 20)
            crossed.push_back(both);
    }
    ASSERT_FALSE(crossed.empty()) << "no list lies under the new place of the splitter";

    Screenshot before = Screenshot::Take(rect, window);
    ASSERT_TRUE(before.Valid());
    // The rows of each crossed part where either line shows inverted.
    auto rowsShown = [&](const Screenshot& during, const RECT& part) {
        int inverted = 0;
        for (int y = part.top; y < part.bottom; y++) {
            bool seen = false;
            for (int x : {middle - 1, middle + 1}) {
                COLORREF was = before.At(x - rect.left, y - rect.top);
                COLORREF now = during.At(x - rect.left, y - rect.top);
                seen = seen || (was != CLR_INVALID && now == (~was & 0xFFFFFF));
            }
            inverted += seen;
        }
        return inverted;
    };
    ASSERT_TRUE(XdotoolAndWait(MouseDownAndMove(grab, {grab.x + shift, grab.y})));
    // Wine puts what the window drew outside its painting on the screen when its thread next
    // wakes: look a few times during the drag.
    std::vector<int> shown(crossed.size(), 0);
    for (int attempt = 0; attempt < 20; attempt++) {
        Sleep(200);
        Screenshot during = Screenshot::Take(rect, window);
        bool all = during.Valid();
        for (size_t i = 0; i < crossed.size(); i++) {
            shown[i] = during.Valid() ? rowsShown(during, crossed[i]) : 0;
            // A dotted line: about every other pixel of each of the two lines is inverted.
            all = all && shown[i] * 3 >= crossed[i].bottom - crossed[i].top;
        }
        if (all)
            break;
    }
    ASSERT_TRUE(XdotoolAndWait(L"mouseup 1"));
    for (size_t i = 0; i < crossed.size(); i++) {
        const RECT& part = crossed[i];
        EXPECT_GE(shown[i] * 3, part.bottom - part.top)
            << shown[i] << " of " << part.bottom - part.top << " rows show the line at y " << part.top << ".."
            << part.bottom;
    }
    EXPECT_EQ(windows_.Close(0).exitCode, 0u);
}

} // namespace

namespace {

void WriteBackground(const wchar_t* source)
{
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, L"Background", REG_SZ, source,
                              static_cast<DWORD>((wcslen(source) + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// A colour background fills the window inside its frame and shows through the programs list
// where it has no rows.
TEST_F(MainWindowTest, TheScreenShowsAColourBackgroundInsideTheFrameAndBehindTheList)
{
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 0));
    WriteBackground(L"rgb:336699"); // what only the settings file or the registry can give
    HWND window = windows_.Start();
    ASSERT_NE(window, nullptr);
    RECT rect, client;
    ASSERT_TRUE(GetWindowRect(window, &rect));
    ASSERT_TRUE(GetClientRect(window, &client));
    Sleep(500);
    Screenshot shot = Screenshot::Take(rect, window);
    ASSERT_TRUE(shot.Valid());
    MainLayout layout = MainLayout::Compute(client.right, client.bottom, MainWindow::WindowDpi(window), -1, nullptr,
                                            -1, -1);
    const COLORREF colour = RGB(0x33, 0x66, 0x99);
    const RECT& list = layout.ProgramsList;
    // Inside the frame: just inside its inner edge, between the title band and the footer, and
    // the bottom of the programs list, below its rows.
    for (POINT at : {POINT{layout.Inner.left + 1, (list.top + list.bottom) / 2},
                     POINT{layout.Inner.right - 2, layout.Inner.top + 1},
                     POINT{list.left + 4, list.bottom - 3}, POINT{(list.left + list.right) / 2, list.bottom - 3}}) {
        SCOPED_TRACE(testing::Message() << "at " << at.x << "," << at.y);
        EXPECT_EQ(shot.At(at.x, at.y), colour);
    }
    EXPECT_EQ(windows_.Close(0).exitCode, 0u);
}

// Start-up reads the taskbar's colour more than once; the log says how it was found once.
TEST_F(MainWindowTest, ATaskbarBackgroundLogsItsReadingOncePerStart)
{
    LocalAppDataRedirect logFolder;
    WriteBackground(L"taskbar");
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, L"TaskbarRgb", REG_SZ, L"1E90FF",
                              7 * sizeof(wchar_t)),
              ERROR_SUCCESS);
    HWND window = windows_.Start();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(windows_.Close(0).exitCode, 0u);
    std::string log = ReadFileBytes(logFolder.MenuLog());
    size_t count = 0;
    for (size_t at = log.find("taskbar source="); at != std::string::npos; at = log.find("taskbar source=", at + 1))
        count++;
    EXPECT_EQ(count, 1u) << log;
    // Wine's taskbar hides itself: the saved colour is kept.
    EXPECT_NE(log.find("taskbar source=kept read=autohide rgb=1E90FF share=0 transparency=1 light=0"),
              std::string::npos)
        << log;
}

} // namespace
