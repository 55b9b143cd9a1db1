// The floating window's own size as a real process: fitted to its programs at a first start (as
// the diagnostic command line's fitsize says), and with the width locked following the programs
// list's one column when the names change.
#include "MainWindowSupport.h"
#include "tests/programs/StartMenuFixture.h"

#include "app/MainLayout.h"
#include "base/Settings.h"
#include "integration/Power.h"
#include "panels/Recent.h"
#include "programs/ListSettings.h"
#include "widgets/WidgetList.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

// The number after "key=" in a -test line; -1 when the key is missing.
long Value(const std::vector<std::string>& lines, const std::string& key)
{
    for (const std::string& line : lines) {
        size_t at = line.rfind(key + "=", 0) == 0 ? 0 : line.find(" " + key + "=");
        if (at == std::string::npos)
            continue;
        at += line[at] == ' ' ? 1 : 0;
        return std::stol(line.substr(at + key.size() + 1));
    }
    return -1;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

SIZE SizeOf(const RECT& rect)
{
    return {rect.right - rect.left, rect.bottom - rect.top};
}

class WindowSizeScreen : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        user_ = PlvFixture::UserRoot();
        ASSERT_FALSE(user_.empty());
    }
    void TearDown() override
    {
        runs_.CloseAll();
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }
    // count shortcuts "PlvFx <stem> NN", the names growing longer every seventh one.
    void LayPrograms(const std::wstring& stem, int count)
    {
        for (int i = 1; i <= count; i++) {
            wchar_t number[8];
            swprintf(number, 8, L"%02d", i);
            std::wstring name = L"PlvFx " + stem + L" " + number + std::wstring(static_cast<size_t>(i % 7) * 3, L'x');
            ASSERT_TRUE(PlvFixture::MakeShortcut(user_ + L"\\" + name + L".lnk")) << Printable(name);
        }
    }

    // A first start of the floating menu: it logs the size fitsize gave and its window takes it.
    // The context goes before the log in a failure's text.
    void StartFitted(const LocalAppDataRedirect& logFolder, SIZE expected, const std::string& context, HWND& window,
                     RECT& rect)
    {
        window = runs_.Start(L"-float -deelevated", true);
        ASSERT_NE(window, nullptr);
        const std::string line = "first start: " + std::to_string(expected.cx) + "x" + std::to_string(expected.cy) +
                                 " fitted (no scrolling)";
        EXPECT_TRUE(WaitFor([&] { return ReadFileBytes(logFolder.MenuLog()).find(line) != std::string::npos; }, 20000))
            << context << ReadFileBytes(logFolder.MenuLog());
        rect = WaitForRect(window, [&](const RECT& r) {
            SIZE size = SizeOf(r);
            return size.cx == expected.cx && size.cy == expected.cy;
        });
        EXPECT_EQ(SizeOf(rect).cx, expected.cx);
        EXPECT_EQ(SizeOf(rect).cy, expected.cy);
    }

    HRESULT com_ = E_FAIL;
    std::wstring user_;
    FloatingRuns runs_;
};

// A first start without a saved place sizes the window once to show every program without
// scrolling, logs it, keeps it for the next start, and has the size fitsize prints.
TEST_F(WindowSizeScreen, AFirstStartFitsTheWindowToItsProgramsAsFitsizeSays)
{
    LocalAppDataRedirect logFolder;
    LayPrograms(L"Program", 40);
    const std::vector<int> actions = PlvPower::AvailableActions();
    ASSERT_FALSE(actions.empty()) << "a power action for the footer";
    ASSERT_TRUE(PlvPower::WritePowerButtons(actions));

    const std::vector<std::string> fitsize = RunTest(L"fitsize", 0);
    ASSERT_EQ(fitsize.size(), 4u);
    SIZE expected = {};
    ASSERT_EQ(sscanf(fitsize[1].c_str(), "size=%ldx%ld", &expected.cx, &expected.cy), 2) << fitsize[1];
    ASSERT_EQ(Value(fitsize, "fits"), 1) << fitsize[1];
    ASSERT_GE(Value(fitsize, "entries"), 40);

    HWND window = nullptr;
    RECT rect = {};
    ASSERT_NO_FATAL_FAILURE(StartFitted(logFolder, expected, "", window, rect));

    // No column of the programs list is cut at the pane's edge: it needs no sideways scroll bar.
    HWND programs = ProgramsListOf(window);
    ASSERT_NE(programs, nullptr);
    EXPECT_FALSE(GetWindowLongPtrW(programs, GWL_STYLE) & WS_HSCROLL);
    // Every footer button the user ticked has its place.
    RECT client = {};
    GetClientRect(window, &client);
    const std::vector<std::string> layout =
        RunTest(L"layout " + std::to_wstring(client.right) + L" " + std::to_wstring(client.bottom), 0);
    EXPECT_EQ(Value(layout, "pins"), static_cast<long>(actions.size()));

    // The place is saved: the next start opens there and fits nothing.
    EXPECT_EQ(runs_.Close(0).exitCode, 0u);
    HWND again = runs_.Start();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(GetWindowRect(again, &rect));
    EXPECT_EQ(SizeOf(rect).cx, expected.cx);
    EXPECT_EQ(SizeOf(rect).cy, expected.cy);
    EXPECT_EQ(runs_.Close(1).exitCode, 0u);
    EXPECT_EQ(Count(ReadFileBytes(logFolder.MenuLog()), "first start:"), 1u) << ReadFileBytes(logFolder.MenuLog());
}

// With Scroll Vertically and Lock Width on, the window is as wide as the programs list's one
// column needs, and it follows the names when a longer one comes.
TEST_F(WindowSizeScreen, ALockedWidthFollowsTheNamesOfTheProgramsList)
{
    ASSERT_TRUE(PlvSettings::SetScrollVertically(true));
    ASSERT_TRUE(PlvSettings::WidthLocked());
    LayPrograms(L"Short", 12);
    // What the window's width is for the programs as they are: the client width vscroll gives
    // (the window has no frame of its own) within the work area.
    auto lockedWidth = [] { return Value(RunTest(L"vscroll", 0), "lockedwidth"); };
    const long narrow = lockedWidth();
    ASSERT_GT(narrow, 0);

    HWND window = runs_.Start(L"-float -deelevated", true);
    ASSERT_NE(window, nullptr);
    RECT rect = WaitForRect(window, [&](const RECT& r) { return SizeOf(r).cx == narrow; }, 20000);
    EXPECT_EQ(SizeOf(rect).cx, narrow);
    // A side edge moves the window instead of sizing it.
    POINT edge = {rect.right - 3, rect.top + (rect.bottom - rect.top) * 3 / 8};
    ASSERT_TRUE(MouseDrag(edge, {edge.x + 50, edge.y}));
    RECT moved = WaitForRect(window, [&](const RECT& r) { return r.left != rect.left; });
    EXPECT_EQ(SizeOf(moved).cx, narrow);

    ASSERT_TRUE(PlvFixture::MakeShortcut(user_ + L"\\PlvFx A far longer program name than all the others.lnk"));
    long wide = narrow;
    ASSERT_TRUE(WaitFor([&] { return (wide = lockedWidth()) > narrow; }, 10000));
    rect = WaitForRect(window, [&](const RECT& r) { return SizeOf(r).cx == wide; }, 20000);
    EXPECT_EQ(SizeOf(rect).cx, wide) << "from " << narrow;
    RECT saved = {};
    ASSERT_TRUE(MainWindow::ReadSavedPlace(true, saved));
    EXPECT_EQ(SizeOf(saved).cx, wide) << "the new width is saved";
}

// A row of a list as a screen reader finds it: its name, its place on the screen and whether it
// cascades.
struct ShownRow {
    std::wstring name;
    RECT rect{};
    bool folder = false;
};

std::vector<ShownRow> ShownRows(HWND list)
{
    std::vector<ShownRow> rows;
    IAccessible* object = nullptr;
    if (AccessibleObjectFromWindow(list, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                   reinterpret_cast<void**>(&object)) != S_OK || !object)
        return rows;
    LONG count = 0;
    if (SUCCEEDED(object->get_accChildCount(&count))) {
        for (LONG id = 1; id <= count; id++) {
            VARIANT child;
            VariantInit(&child);
            child.vt = VT_I4;
            child.lVal = id;
            ShownRow row;
            BSTR text = nullptr;
            if (object->get_accName(child, &text) == S_OK && text)
                row.name.assign(text, SysStringLen(text));
            SysFreeString(text);
            LONG x = 0, y = 0, w = 0, h = 0;
            if (object->accLocation(&x, &y, &w, &h, child) == S_OK)
                row.rect = {x, y, x + w, y + h};
            VARIANT state;
            VariantInit(&state);
            if (object->get_accState(child, &state) == S_OK && state.vt == VT_I4)
                row.folder = (state.lVal & STATE_SYSTEM_HASPOPUP) != 0;
            rows.push_back(row);
        }
    }
    object->Release();
    return rows;
}

// The rows of a list that lie in its height: every one of them lies whole across the list too, with
// room for its icon, its arrow and an ellipsis, and its name shown whole or ending in the ellipsis.
// Returns the names of the rows that do not, with why; counts the rows seen.
std::vector<std::string> RowsNotWhole(HWND list, int& seen)
{
    std::vector<std::string> faults;
    RECT client = {};
    GetClientRect(list, &client);
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const int dpi = MainWindow::WindowDpi(list);
    auto m = [dpi](int n) { return MulDiv(n, dpi, 96); };
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, PlvList::ListFont(dpi));
    auto width = [dc](const std::wstring& text) {
        SIZE size = {};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
    const int ellipsis = width(L"...");
    for (const ShownRow& row : ShownRows(list)) {
        if (row.name.empty() || row.rect.top < client.top || row.rect.bottom > client.bottom)
            continue;
        seen++;
        const std::string name = Printable(row.name);
        if (row.rect.left < client.left || row.rect.right > client.right) {
            faults.push_back(name + ": cut at the list's edge");
            continue;
        }
        const int room = (row.rect.right - row.rect.left) - m(6) - PlvList::RowIconSize(dpi) - m(6) -
                         m(row.folder ? 16 : 6);
        if (width(row.name) > room && room < ellipsis)
            faults.push_back(name + ": " + std::to_string(room) + " px for its name");
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return faults;
}

// After a language change the window is as wide as the programs' columns need in the language
// shown, from the place the English window saved: the programs list scrolls no more sideways than
// in English, every row of it and of the left panel lies whole in its list, each name whole or
// ellipsized beside its arrow, within the work area. A width the user made wider than that stays.
TEST_F(WindowSizeScreen, AfterALanguageChangeEveryColumnHoldsItsRows)
{
    LocalAppDataRedirect logFolder;
    LayPrograms(L"Program", 30);
    for (const wchar_t* folder : {L"PlvFx Administrative Tools", L"PlvFx System Tools and Utilities"}) {
        ASSERT_TRUE(PlvFixture::MakeShortcut(user_ + L"\\" + folder + L"\\Inside.lnk"));
    }
    const std::vector<std::string> fitsize = RunTest(L"fitsize", 0);
    ASSERT_EQ(fitsize.size(), 4u);
    SIZE english = {};
    ASSERT_EQ(sscanf(fitsize[1].c_str(), "size=%ldx%ld", &english.cx, &english.cy), 2) << fitsize[1];
    HWND window = nullptr;
    RECT rect = {};
    ASSERT_NO_FATAL_FAILURE(StartFitted(logFolder, english, "", window, rect));
    EXPECT_EQ(runs_.Close(0).exitCode, 0u);
    RECT saved = {};
    ASSERT_TRUE(MainWindow::ReadSavedPlace(true, saved));

    MONITORINFO work = {sizeof(work)};
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&saved, MONITOR_DEFAULTTONEAREST), &work));
    const LONG workWidth = work.rcWork.right - work.rcWork.left;
    ASSERT_LT(saved.right - saved.left, workWidth) << "the English window leaves room to widen";

    struct Case {
        const wchar_t* code;
        bool userWidest; // the user made the window as wide as the work area (else it has the English width)
        bool widens;     // the language's columns need more than the English width gives them
    } cases[] = {{L"en", false, false}, {L"de", false, true}, {L"ru", false, true}, {L"ru", true, false}};
    size_t run = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.code) + (c.userWidest ? " widest" : ""));
        const int language = PlvLang::IndexOfCode(c.code);
        ASSERT_GE(language, 0);
        ASSERT_TRUE(PlvLang::SaveLanguage(language));
        const DWORD width = static_cast<DWORD>(c.userWidest ? workWidth : saved.right - saved.left);
        const std::wstring place = MainWindow::PlaceKey(true);
        ASSERT_TRUE(PlvSettings::WriteDword(place.c_str(), L"Width", width));
        ASSERT_TRUE(PlvSettings::WriteDword(place.c_str(), L"Left", static_cast<DWORD>(c.userWidest ? work.rcWork.left
                                                                                                    : saved.left)));
        const size_t logged = Count(ReadFileBytes(logFolder.MenuLog()), "programs' columns: ");
        window = runs_.Start();
        ASSERT_NE(window, nullptr);
        // Logged once the programs were read and the window took its width.
        ASSERT_TRUE(WaitFor(
            [&] { return Count(ReadFileBytes(logFolder.MenuLog()), "programs' columns: ") > logged; }, 20000))
            << ReadFileBytes(logFolder.MenuLog());
        ASSERT_TRUE(GetWindowRect(window, &rect));
        EXPECT_LE(rect.right - rect.left, workWidth);
        if (c.widens) {
            EXPECT_GT(rect.right - rect.left, static_cast<LONG>(width));
        } else {
            EXPECT_EQ(rect.right - rect.left, static_cast<LONG>(width));
        }
        HWND programs = ProgramsListOf(window);
        ASSERT_NE(programs, nullptr);
        EXPECT_FALSE(GetWindowLongPtrW(programs, GWL_STYLE) & WS_HSCROLL);
        std::vector<HWND> lefts;
        for (HWND list = FindWindowExW(window, nullptr, PlvList::ClassName, nullptr); list;
             list = FindWindowExW(window, list, PlvList::ClassName, nullptr)) {
            if (list != programs && IsWindowVisible(list))
                lefts.push_back(list);
        }
        // The left panel's Windows folders come from a worker of their own.
        auto leftRows = [&] {
            size_t rows = 0;
            for (HWND list : lefts)
                rows += ShownRows(list).size();
            return rows;
        };
        EXPECT_TRUE(WaitFor([&] { return leftRows() > 0; }, 10000));
        int seen = 0;
        std::vector<std::string> faults = RowsNotWhole(programs, seen);
        EXPECT_TRUE(faults.empty()) << "programs: " << Joined(faults);
        EXPECT_GE(seen, 32) << "the programs' rows";
        for (HWND list : lefts) {
            faults = RowsNotWhole(list, seen);
            EXPECT_TRUE(faults.empty()) << "left panel: " << Joined(faults);
        }
        EXPECT_EQ(runs_.Close(run++).exitCode, 0u);
    }
}

// The profiles a first start is fitted for: what the user has, and what fitsize must say of it.
struct FirstStartProfile {
    const char* name;
    int programs;     // shortcuts laid besides the prefix's own
    bool recentLeft;  // the recent list in the left panel
    bool leftWidgets; // a calendar in the left panel
};

class FirstStartProfiles : public WindowSizeScreen, public testing::WithParamInterface<FirstStartProfile> {};

// The first start takes the size fitsize prints, and at it the left lists show every row of theirs
// (the user's rows, the recent rows asked for, the Windows folders) without a scroll bar, as the
// programs list shows its programs.
TEST_P(FirstStartProfiles, TakesTheSizeFitsizePrintsWithEveryLeftRowShown)
{
    const FirstStartProfile& profile = GetParam();
    LocalAppDataRedirect logFolder;
    LayPrograms(L"Fit", profile.programs);
    if (profile.recentLeft) {
        ASSERT_TRUE(PlvRecent::SetShown(true));
        ASSERT_TRUE(PlvRecent::SetRightSide(false));
    }
    if (profile.leftWidgets) {
        ASSERT_FALSE(PlvWidgets::AddWidget(1, 0, -1).empty());
    }

    const std::vector<std::string> fitsize = RunTest(L"fitsize", 0);
    ASSERT_EQ(fitsize.size(), 4u);
    SIZE expected = {};
    ASSERT_EQ(sscanf(fitsize[1].c_str(), "size=%ldx%ld", &expected.cx, &expected.cy), 2) << fitsize[1];
    ASSERT_EQ(Value(fitsize, "fits"), 1) << fitsize[1];
    EXPECT_EQ(Value(fitsize, "leftrows"), 1) << fitsize[3];
    if (profile.leftWidgets) {
        EXPECT_EQ(Value(fitsize, "leftwhole"), 1) << fitsize[3];
    }

    HWND window = nullptr;
    RECT rect = {};
    ASSERT_NO_FATAL_FAILURE(StartFitted(logFolder, expected, "fitsize: " + fitsize[1] + "\n", window, rect));

    // Every list but the programs list lies in the left panel here: none of them scrolls.
    HWND programs = ProgramsListOf(window);
    ASSERT_NE(programs, nullptr);
    int lefts = 0;
    for (HWND child = FindWindowExW(window, nullptr, PlvList::ClassName, nullptr); child;
         child = FindWindowExW(window, child, PlvList::ClassName, nullptr)) {
        if (child == programs || !IsWindowVisible(child))
            continue;
        lefts++;
        EXPECT_FALSE(GetWindowLongPtrW(child, GWL_STYLE) & WS_VSCROLL) << "left list " << lefts;
    }
    EXPECT_GE(lefts, 1);
    if (profile.leftWidgets) {
        HWND pane = LeftPane(window);
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(IsWindowVisible(pane));
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, FirstStartProfiles,
                         testing::Values(FirstStartProfile{"Default", 3, false, false},
                                         FirstStartProfile{"RecentInTheLeftPanel", 3, true, false},
                                         FirstStartProfile{"LeftWidgets", 3, false, true},
                                         FirstStartProfile{"ManyPrograms", 90, false, false}),
                         [](const testing::TestParamInfo<FirstStartProfile>& info) { return info.param.name; });

} // namespace
