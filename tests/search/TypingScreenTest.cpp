// Typing in the floating menu as a real process, with the keys coming from the X server through
// xdotool as a person's would: the name of a program shows its hit in the results list under the
// header, and Esc clears the text and gives the lists back.
#include "tests/app/MainWindowSupport.h"
#include "tests/programs/StartMenuFixture.h"

#include "appearance/Backgrounds.h"
#include "base/Settings.h"
#include "listview/ListWindow.h"
#include "listview/Metrics.h"
#include "listview/ResultsHead.h"
#include "panels/LeftUser.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

const wchar_t* const TypedName = L"PlvFxQuokka";

// A window's caption (what SetWindowText gave it).
std::wstring Text(HWND window)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

std::vector<HWND> VisibleChildren(HWND main, const wchar_t* className)
{
    std::vector<HWND> found;
    for (HWND child = FindWindowExW(main, nullptr, className, nullptr); child;
         child = FindWindowExW(main, child, className, nullptr)) {
        if (IsWindowVisible(child))
            found.push_back(child);
    }
    return found;
}

// The visible lists with some room on the screen.
std::vector<HWND> ShownLists(HWND main)
{
    std::vector<HWND> shown;
    for (HWND list : VisibleChildren(main, PlvList::ClassName)) {
        RECT rect = {};
        GetWindowRect(list, &rect);
        if (rect.right > rect.left && rect.bottom > rect.top)
            shown.push_back(list);
    }
    return shown;
}

bool Differs(COLORREF a, COLORREF b)
{
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
               std::abs(GetBValue(a) - GetBValue(b)) >
           60;
}

// The first and last line of a list's picture on the screen that hold anything besides the colour
// of its bottom-right corner (its empty background); {-1, -1} when all of it is empty.
std::pair<int, int> InkedLines(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    Screenshot shot = Screenshot::Take(rect, window);
    if (!shot.Valid())
        return {-1, -1};
    COLORREF background = shot.At(shot.Width() - 3, shot.Height() - 3);
    int first = -1, last = -1;
    // A focus frame along the edges and the scroll bar's place are no rows.
    for (int y = 3; y < shot.Height() - 3; y++) {
        int inked = 0;
        for (int x = 3; x < shot.Width() - 20; x++)
            inked += Differs(shot.At(x, y), background) ? 1 : 0;
        if (inked >= 3) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    return {first, last};
}

class TypingScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        const std::wstring user = PlvFixture::UserRoot();
        ASSERT_FALSE(user.empty());
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\" + TypedName + L".lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Folder\\Alpha.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Folder\\Beta.lnk"));
    }
    void TearDown() override
    {
        runs_.CloseAll();
        XdotoolAndWait(L"mousemove 1200 20");
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }

    HRESULT com_ = E_FAIL;
    FloatingRuns runs_;
};

TEST_F(TypingScreenTest, TypedNameShowsItsHitUnderTheHeaderAndEscBringsTheListsBack)
{
    HWND main = runs_.Start();
    ASSERT_NE(main, nullptr);
    HWND edit = SearchEdit(main);
    ASSERT_NE(edit, nullptr) << "the search edit";

    // The programs list (the largest list) has its rows once the watcher handed over the scanned
    // Start menu: only then does a search find the fixture.
    std::vector<HWND> lists;
    HWND programs = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            lists = ShownLists(main);
            long largest = 0;
            for (HWND list : lists) {
                RECT rect = {};
                GetWindowRect(list, &rect);
                long area = (rect.right - rect.left) * (rect.bottom - rect.top);
                if (area > largest) {
                    largest = area;
                    programs = list;
                }
            }
            return programs && InkedLines(programs).first >= 0;
        },
        10000))
        << "the programs list was never filled";
    ASSERT_TRUE(VisibleChildren(main, PlvList::FoundHeadClass).empty()) << "no header before a search";

    RECT box = {};
    GetWindowRect(edit, &box);
    ASSERT_TRUE(XdotoolAndWait(L"mousemove " + std::to_wstring((box.left + box.right) / 2) + L" " +
                        std::to_wstring((box.top + box.bottom) / 2) + L" click 1"));
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }, 3000)) << "the click activated the menu";
    ASSERT_TRUE(XdotoolAndWait(std::wstring(L"type --delay 40 ") + TypedName));
    ASSERT_TRUE(WaitFor([&] { return EditText(edit) == TypedName; }, 5000)) << "typed: " << Printable(EditText(edit));

    // The results list takes the place of the lists, under its header.
    HWND results = nullptr;
    std::vector<HWND> hidden;
    ASSERT_TRUE(WaitFor(
        [&] {
            results = nullptr;
            std::vector<HWND> shown = ShownLists(main);
            for (HWND list : shown) {
                if (std::find(lists.begin(), lists.end(), list) == lists.end())
                    results = results ? nullptr : list;
            }
            hidden.clear();
            for (HWND list : lists) {
                if (std::find(shown.begin(), shown.end(), list) == shown.end())
                    hidden.push_back(list);
            }
            return results && !hidden.empty();
        },
        3000))
        << "one list came and the left lists went";
    std::vector<HWND> shown = ShownLists(main);
    EXPECT_NE(std::find(shown.begin(), shown.end(), programs), shown.end()) << "the programs list stays";
    bool inTheirPlace = false;
    RECT resultsRect = {};
    GetWindowRect(results, &resultsRect);
    for (HWND list : hidden) {
        RECT rect = {}, both = {};
        GetWindowRect(list, &rect);
        inTheirPlace = inTheirPlace || IntersectRect(&both, &rect, &resultsRect);
    }
    EXPECT_TRUE(inTheirPlace) << "the results list is where the left lists were";
    std::vector<HWND> heads = VisibleChildren(main, PlvList::FoundHeadClass);
    ASSERT_EQ(heads.size(), 1u) << "one header is shown";
    EXPECT_EQ(Text(heads[0]), std::wstring(L"Results for \"") + TypedName + L"\"");
    RECT headRect = {};
    GetWindowRect(heads[0], &headRect);
    EXPECT_LE(headRect.bottom, resultsRect.top + 1) << "the header is above the results";
    EXPECT_GE(headRect.bottom, resultsRect.top - 4) << "the header sits right on the results";

    // On the screen: the program's hit and the Run row below it, two rows and no more. A text that
    // found nothing would show the Run row alone.
    int rowHeight = PlvList::RowHeight(MainWindow::WindowDpi(results));
    std::pair<int, int> ink = {-1, -1};
    bool twoRows = WaitFor(
        [&] {
            ink = InkedLines(results);
            // One row paints about one row height, three rows well over two.
            int extent = ink.second - ink.first;
            return ink.first >= 0 && extent * 10 > rowHeight * 13 && extent * 10 < rowHeight * 23;
        },
        3000);
    EXPECT_TRUE(twoRows) << "rows painted from line " << ink.first << " to " << ink.second << ", row height "
                         << rowHeight;
    EXPECT_LT(ink.first, rowHeight) << "the rows begin at the top of the list";

    // Esc on a typed text clears it, and the lists come back in place of the results.
    ASSERT_TRUE(XdotoolAndWait(L"key Escape"));
    EXPECT_TRUE(WaitFor([&] { return EditText(edit).empty(); }, 3000)) << "left: " << Printable(EditText(edit));
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(results); }, 3000)) << "the results list is hidden";
    EXPECT_TRUE(WaitFor([&] { return ShownLists(main) == lists; }, 3000)) << "the left lists are back";
    EXPECT_TRUE(VisibleChildren(main, PlvList::FoundHeadClass).empty()) << "the header is hidden";
    EXPECT_TRUE(IsWindowVisible(main)) << "the first Esc only cleared the text";

    RunResult result = runs_.Close(0);
    EXPECT_EQ(result.exitCode, 0u);
}

// A name that is pinned only in the left panel is one of the names the box completes from: typed,
// it keeps the text's normal colour, and Enter starts it. A name found nowhere turns red.
TEST_F(TypingScreenTest, ANamePinnedOnlyInTheLeftPanelStaysUnmarkedAndEnterStartsIt)
{
    TempFolder folder;
    const std::wstring counter = folder.Path() + L"\\starts.txt";
    const std::wstring link = folder.Path() + L"\\Pinned.lnk";
    ASSERT_TRUE(WriteShortcut(link, BuiltProgram(L"plv_marker.exe"), L"-append \"" + counter + L"\""));
    const wchar_t* const pinned = L"PlvFxWombat";
    ASSERT_TRUE(PlvLeftUser::WriteRows({{PlvLeftUser::RowFile, pinned, link}}));

    HWND main = runs_.Start();
    ASSERT_NE(main, nullptr);
    HWND edit = SearchEdit(main);
    ASSERT_NE(edit, nullptr) << "the search edit";
    ASSERT_TRUE(WaitFor([&] { return ProgramsListOf(main) && InkedLines(ProgramsListOf(main)).first >= 0; }, 10000))
        << "the programs list was never filled";
    RECT box = {};
    GetWindowRect(edit, &box);
    ASSERT_TRUE(XdotoolAndWait(L"mousemove " + std::to_wstring((box.left + box.right) / 2) + L" " +
                               std::to_wstring((box.top + box.bottom) / 2) + L" click 1"));
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }, 3000)) << "the click activated the menu";

    // The text's pixels that are red: the box's mark of a name that matches nothing.
    auto redPixels = [&] {
        Screenshot shot = Screenshot::Take(box, edit);
        int red = 0;
        for (int y = 0; y < shot.Height(); y++) {
            for (int x = 0; x < shot.Width(); x++) {
                COLORREF c = shot.At(x, y);
                red += GetRValue(c) > 150 && GetRValue(c) - GetGValue(c) > 70 && GetRValue(c) - GetBValue(c) > 70;
            }
        }
        return red;
    };
    ASSERT_TRUE(XdotoolAndWait(L"type --delay 40 PlvFxNoSuchName"));
    ASSERT_TRUE(WaitFor([&] { return EditText(edit) == L"PlvFxNoSuchName"; }, 5000)) << Printable(EditText(edit));
    EXPECT_TRUE(WaitFor([&] { return redPixels() > 10; }, 3000)) << "a name found nowhere is shown red";
    ASSERT_TRUE(XdotoolAndWait(L"key Escape"));
    ASSERT_TRUE(WaitFor([&] { return EditText(edit).empty(); }, 3000));

    ASSERT_TRUE(XdotoolAndWait(std::wstring(L"type --delay 40 ") + pinned));
    ASSERT_TRUE(WaitFor([&] { return EditText(edit) == pinned; }, 5000)) << Printable(EditText(edit));
    // The search ran for the whole name (its results are painted), and the box's picture has
    // settled: two looks in a row agree.
    ASSERT_TRUE(WaitFor([&] { return VisibleChildren(main, PlvList::FoundHeadClass).size() == 1; }, 3000));
    std::vector<COLORREF> last;
    const bool settled = WaitFor(
        [&] {
            Screenshot shot = Screenshot::Take(box, edit);
            std::vector<COLORREF> now;
            for (int y = 0; y < shot.Height(); y++) {
                for (int x = 0; x < shot.Width(); x++)
                    now.push_back(shot.At(x, y));
            }
            const bool same = !now.empty() && now == last;
            last = std::move(now);
            return same;
        },
        5000);
    EXPECT_TRUE(settled);
    EXPECT_EQ(redPixels(), 0) << "the pinned name is one the box knows";

    ASSERT_TRUE(XdotoolAndWait(L"key Return"));
    EXPECT_TRUE(WaitFor([&] { return ReadFileBytes(counter).find('\n') != std::string::npos; }, 15000))
        << "Enter did not start the pinned program";
}

} // namespace
