// The floating menu as a real process, driven by the X mouse: resting on folder rows opens their
// pop-ups after the menu-show delay, an empty folder opens a one-line pop-up, and a click outside
// closes them.
#include "tests/app/MainWindowSupport.h"
#include "tests/programs/StartMenuFixture.h"

#include "appearance/Backgrounds.h"
#include "base/Settings.h"
#include "listview/Layout.h"
#include "listview/ListWindow.h"
#include "listview/Metrics.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <map>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

// Runs the menu as a separate process and sees it only from outside, through window handles,
// rectangles and accessible row names, while xdotool moves the real pointer. The test first opens
// a pop-up from each fixture folder and notes where its row lies, then uses those points again to
// reopen pop-ups and close them by three kinds of click. Because the menu answers in its own time,
// results are polled with WaitFor and not read once. The later steps depend on the three-line
// folder having opened.
struct Popup {
    HWND window = nullptr;
    RECT rect = {};
};

// The visible pop-up lists owned by the main window, with their client rectangles.
std::vector<Popup> Popups(HWND main)
{
    std::vector<Popup> found;
    for (HWND window : PopupLists(main)) {
        Popup popup;
        popup.window = window;
        GetClientRect(window, &popup.rect);
        found.push_back(popup);
    }
    return found;
}

// Takes the first direct child of the list class that is visible and has an area, passing the last
// child back to FindWindowExW to go on from there. It returns null while there is none yet, so the
// caller polls it.
HWND ProgramsList(HWND main)
{
    for (HWND child = FindWindowExW(main, nullptr, PlvList::ClassName, nullptr); child;
         child = FindWindowExW(main, child, PlvList::ClassName, nullptr)) {
        RECT rect = {};
        GetWindowRect(child, &rect);
        if (IsWindowVisible(child) && rect.right > rect.left && rect.bottom > rect.top)
            return child;
    }
    return nullptr;
}

class ListWindowScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The result is kept because only a successful call, S_FALSE included, may be balanced by
        // CoUninitialize in TearDown.
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        const std::wstring user = PlvFixture::UserRoot();
        ASSERT_FALSE(user.empty());
        // The folders hold three, two and no entries, so their pop-ups are 3, 2 and 1 lines high
        // and can be told apart by height alone.
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Folder\\Alpha.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Folder\\Beta.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Folder\\Gamma.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Pair\\One.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Pair\\Two.lnk"));
        ASSERT_TRUE(PlvFixture::MakeFolder(user + L"\\PlvFx Void"));
    }
    void TearDown() override
    {
        // The menu processes are closed before the fixture is cleared, so none is left running
        // over folders that are being removed.
        runs_.CloseAll();
        RunXdotool(L"mousemove 1200 20");
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }

    HRESULT com_ = E_FAIL;
    FloatingRuns runs_;
};

TEST_F(ListWindowScreenTest, RestingOnFolderRowsOpensTheirPopupsAndAClickOutsideClosesThem)
{
    HWND main = runs_.Start();
    ASSERT_NE(main, nullptr);
    HWND list = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (list = ProgramsList(main)) != nullptr; }, 10000)) << "no programs list";
    RECT listRect = {};
    GetWindowRect(list, &listRect);

    int dpi = MainWindow::WindowDpi(list);
    int margin = PlvList::TopMargin(dpi);
    int rowHeight = PlvList::RowHeight(dpi);
    int popupMargin = PlvList::PopupMargin(dpi);
    UINT delay = 400;
    // If the call fails, delay keeps the 400 set above, and the waits below still have a usable
    // base.
    SystemParametersInfoW(SPI_GETMENUSHOWDELAY, 0, &delay, 0);
    ASSERT_TRUE(WaitForRow(list, L"PlvFx Folder")) << "the watcher's first tree";
    // Read once, after the fixture's row has shown up: the row numbers taken from it below hold
    // only while the list stays as it is.
    const std::vector<std::wstring> rows = AccessibleRows(list);

    // Rest on each folder row of the first column in turn: its pop-up, a whole number of rows high,
    // replaces the one before. Note the pop-ups by their number of lines.
    struct Folder {
        const wchar_t* name;
        int lines;
    };
    std::map<int, POINT> rowsOfPopups; // lines -> where the folder row is
    // Whole rows in one column: a list 500 px high with margin 4 and rows of 20 gives 492 / 20 =
    // 24, so rows 0 to 23. The point worked out below is right only for these, as it adds no
    // column offset.
    int rowsThatFit = (listRect.bottom - listRect.top - 2 * margin) / rowHeight;
    for (const Folder& folder : {Folder{L"PlvFx Folder", 3}, Folder{L"PlvFx Pair", 2}, Folder{L"PlvFx Void", 1}}) {
        const int row = AccessibleRowOf(rows, folder.name);
        ASSERT_GE(row, 0) << Printable(folder.name);
        ASSERT_LT(row, rowsThatFit) << Printable(folder.name) << " lies in the first column";
        POINT at = {listRect.left + margin + 30, listRect.top + margin + row * rowHeight + rowHeight / 2};
        ASSERT_TRUE(RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y)));
        std::vector<Popup> open;
        const bool opened = WaitFor(
            [&] {
                open = Popups(main);
                // The count alone would also accept the pop-up of the folder before. The height
                // settles it: two margins plus 3, 2 or 1 rows, the empty folder still taking one
                // line.
                return open.size() == 1 && open[0].rect.bottom == 2 * popupMargin + folder.lines * rowHeight;
            },
            delay + 5000);
        EXPECT_TRUE(opened) << Printable(folder.name) << ": " << open.size() << " pop-ups, the first "
                            << (open.empty() ? 0 : open[0].rect.bottom) << " px high";
        // A folder that failed is skipped, as open may be empty here, and the others are still
        // tried.
        if (!opened)
            continue;
        EXPECT_GE(open[0].rect.right, PlvList::Scale(120, dpi));
        rowsOfPopups[folder.lines] = at;
    }
    EXPECT_TRUE(rowsOfPopups.count(3)) << "the folder of three opened";
    EXPECT_TRUE(rowsOfPopups.count(2)) << "the folder of two opened";
    EXPECT_TRUE(rowsOfPopups.count(1)) << "the empty folder opened a one-line pop-up";
    ASSERT_TRUE(rowsOfPopups.count(3));

    // A click on the main window's own surface closes the pop-ups.
    POINT folder = rowsOfPopups[3];
    ASSERT_TRUE(RunXdotool(L"mousemove " + std::to_wstring(folder.x) + L" " + std::to_wstring(folder.y)));
    ASSERT_TRUE(WaitFor([&] { return Popups(main).size() == 1; }, delay + 3000));
    // Three pixels above the list should be the main window itself; if another window, such as a
    // child or a pop-up, is there, the strip below the list is tried.
    POINT surface = {(listRect.left + listRect.right) / 2, listRect.top - 3};
    if (WindowFromPoint(surface) != main)
        surface = {(listRect.left + listRect.right) / 2, listRect.bottom + 3};
    ASSERT_EQ(WindowFromPoint(surface), main) << "a point of the main window's own surface";
    ASSERT_TRUE(RunXdotool(L"mousemove " + std::to_wstring(surface.x) + L" " + std::to_wstring(surface.y) +
                           L" click 1"));
    EXPECT_TRUE(WaitFor([&] { return Popups(main).empty(); }, 3000)) << "the outside click closed the pop-up";
    EXPECT_TRUE(IsWindow(main));

    // So does a click on a row of the list that opened them, which only closes them.
    ASSERT_TRUE(RunXdotool(L"mousemove " + std::to_wstring(folder.x) + L" " + std::to_wstring(folder.y)));
    ASSERT_TRUE(WaitFor([&] { return Popups(main).size() == 1; }, delay + 3000));
    // The handle is kept because the pointer then rests on another folder row, which may open a
    // pop-up of its own; waiting for this window to go is not upset by that.
    HWND first = Popups(main)[0].window;
    POINT other = rowsOfPopups.count(2) ? rowsOfPopups[2] : rowsOfPopups[1];
    ASSERT_TRUE(RunXdotool(L"mousemove " + std::to_wstring(other.x) + L" " + std::to_wstring(other.y) +
                           L" click 1"));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(first); }, 3000)) << "the click closed the pop-up";

    // A click on another program's window takes the activation away, and the pop-ups go with it.
    ASSERT_TRUE(RunXdotool(L"mousemove " + std::to_wstring(folder.x) + L" " + std::to_wstring(folder.y)));
    ASSERT_TRUE(WaitFor([&] { return Popups(main).size() == 1; }, delay + 3000));
    first = Popups(main)[0].window;
    RECT mainRect = {};
    GetWindowRect(main, &mainRect);
    POINT desktop = {mainRect.right + 40, (mainRect.top + mainRect.bottom) / 2};
    // Too near the right edge, the point goes to the left side: on a screen 1280 wide a window
    // ending at 1240 gives 1280, which is not below 1275. The left side then needs the window to
    // start beyond 45.
    if (desktop.x >= GetSystemMetrics(SM_CXSCREEN) - 5)
        desktop.x = mainRect.left - 40;
    ASSERT_GT(desktop.x, 5) << "room beside the window";
    ASSERT_TRUE(RunXdotool(L"mousemove " + std::to_wstring(desktop.x) + L" " + std::to_wstring(desktop.y) +
                           L" click 1"));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(first); }, 3000)) << "leaving the menu closed the pop-up";

    RunResult result = runs_.Close(0);
    EXPECT_EQ(result.exitCode, 0u);
}

} // namespace
