// The main window's search, in a main window created in the test process over a fixture Start
// menu: typing shows the results under their header, Esc backs out, Enter starts the selected
// result (a small program that writes a marker file), Regex runs on Enter, Shift+Enter asks for
// the web search through the launching's seam.
#include "tests/programs/StartMenuFixture.h"

#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "appearance/Theme.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "launch/Launch.h"
#include "listview/ListWindow.h"
#include "listview/Results.h"
#include "listview/ResultsHead.h"
#include "search/History.h"
#include "search/Matcher.h"
#include "search/SearchWorker.h"

#include "MenuFixture.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

using namespace PlvTestSupport;

namespace {

// Reads the rows afresh on each call and takes nothing from the fixture, so a captureless lambda
// can use it as the condition of PumpUntil.
std::vector<std::wstring> ResultNames()
{
    return RowNames(PlvList::ResultsView);
}

// Holds Shift (or not) in the thread's keyboard state, where GetKeyState reads it.
void HoldShift(bool held)
{
    // The whole key table is read and written back, so the state of the other keys survives. 0x80
    // is the high bit, which marks a key as down. The change lasts until it is undone, so each
    // hold needs a release.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = held ? 0x80 : 0;
    keys[VK_LSHIFT] = held ? 0x80 : 0;
    SetKeyboardState(keys);
}

// The index the worker asks in place of Windows Search: one file per query, held until released
// when asked to.
class FixtureIndex : public PlvSearch::FileIndex {
public:
    // Builds the file name from the term without its first and last character: a seven-character
    // term with "zebra" in the middle gives "zebra notes.txt". The term must therefore come with a
    // wrapping character at each end. The answer depends on nothing but the term.
    bool Query(const std::wstring& term, std::vector<PlvSearch::IndexRow>& rows, std::wstring&) override
    {
        // Counted before the wait, so a test that sees the new count knows that the query has
        // begun and its answer has not been given yet.
        asked++;
        // The wait ends after 10 seconds even if nobody sets the event, so a test that fails
        // before releasing it does not block the worker for good.
        if (holding)
            WaitForSingleObject(release, 10000);
        PlvSearch::IndexRow row;
        row.name = term.substr(1, term.size() - 2) + L" notes.txt";
        row.path = L"C:\\data\\" + row.name;
        rows.push_back(row);
        return true;
    }
    ~FixtureIndex() override { CloseHandle(release); }
    // Atomic, like the flag below, because the worker's query and the test's thread both use them.
    std::atomic<int> asked{0};
    std::atomic<bool> holding{false};
    // A manual-reset event that starts unset: once set it stays set, and later queries pass
    // without waiting.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

// Gives each test a clean settings key and a known set of shortcuts, but no window: a test first
// writes the settings or launch platform it needs, then calls Open. Type and Key drive the search
// box by sending messages to its edit, and pump afterwards so that posted work is done before the
// test looks at the result.
class MainSearchTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The result is kept because TearDown may call CoUninitialize only for a call that
        // succeeded; S_FALSE, for COM already initialised on this thread, counts as success too.
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ResetProgramKey();
        PlvFixture::Clear();
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 0));
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"HighlightNew", 0));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
        marker_ = temp_.Path() + L"\\marker.txt";
        const std::wstring user = PlvFixture::UserRoot();
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Zebra Tool.lnk"));
        ASSERT_TRUE(PlvFixture::MakeFolder(user + L"\\PlvFx Kit"));
        // The link passes two arguments: the quoted marker path, which tells the program where to
        // write, and "from-link", which a test later finds in the file as proof that the link's
        // own arguments arrived.
        ASSERT_TRUE(WriteShortcut(user + L"\\PlvFx Kit\\PlvFx Marker.lnk", BuiltProgram(L"plv_marker.exe"),
                                  L"\"" + marker_ + L"\" from-link"));
    }
    void TearDown() override
    {
        // Runs after a failed assertion as well, so a Shift still held by a test that stopped
        // early does not reach the next one.
        HoldShift(false);
        // The test's platform functions capture its local variables by reference, and those are
        // gone by now. They are replaced before the window is destroyed, so that nothing during
        // its destruction can call them.
        PlvLaunch::SetPlatform({});
        // The window goes before its class, since UnregisterClassW fails while a window of the
        // class exists.
        DestroyMainWindow(window_);
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        PlvFixture::Clear();
        ResetProgramKey();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }

    // Waits for the programs tree and then for the index of its names, because a search typed
    // earlier could miss programs. Both waits pump messages, so the window keeps working
    // meanwhile.
    void Open()
    {
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        ASSERT_NE(window_->searchBox.historyEdit, nullptr);
        ASSERT_TRUE(PumpUntil([] { return PlvList::CurrentTree != nullptr; }, 20000)) << "no tree from the watcher";
        // The names are folded on a worker; the keys typed below are searched in them.
        ASSERT_TRUE(PumpUntil([] { return PlvList::ProgramIndexState().current; }, 20000)) << "no index";
        Pump();
    }
    HWND Edit() const { return window_->searchBox.historyEdit; }
    // Sends each character synchronously and pumps only after the last one, so "zebra" is complete
    // in the box before the posted messages are handled.
    void Type(const std::wstring& text)
    {
        for (wchar_t c : text)
            SendMessageW(Edit(), WM_CHAR, c, 1);
        Pump();
    }
    // The message goes straight to the edit and not through a message loop, so TranslateMessage
    // makes no WM_CHAR of it: only the handling of the key press is tested.
    void Key(UINT key)
    {
        SendMessageW(Edit(), WM_KEYDOWN, key, 1);
        Pump();
    }
    // Waits for the file to exist, while still pumping messages for the window; what is in it is
    // for the caller to check.
    bool WaitForMarker(DWORD ms) const
    {
        return PumpUntil([&] { return FileExists(marker_); }, ms);
    }

    // Starts as a failure, so TearDown does not uninitialise COM unless SetUp got as far as
    // initialising it.
    HRESULT com_ = E_FAIL;
    TempFolder temp_;
    std::wstring marker_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(MainSearchTest, TypingShowsTheHitUnderItsHeaderAndEscBringsTheListsBack)
{
    Open();
    const MainLayout layout = window_->GetLayout();
    RECT box = {};
    GetWindowRect(window_->searchBox.historyCombo, &box);
    // Turns the box's screen rectangle into client coordinates of the main window, those of the
    // layout; the 2 stands for the two corner points of the RECT.
    MapWindowPoints(nullptr, window_->hwnd, reinterpret_cast<POINT*>(&box), 2);
    EXPECT_GE(box.left, layout.Search.left);
    EXPECT_LE(box.right, layout.Search.right);
    EXPECT_EQ(box.top, layout.Search.top);

    Type(L"zebra t");
    EXPECT_TRUE(PlvList::SearchResultsShown());
    EXPECT_FALSE(IsWindowVisible(PlvList::FoldersView.hwnd));
    // The text is found inside the name, across the blank and in another letter case. The Run row
    // comes last, after the hits.
    EXPECT_EQ(ResultNames(), (std::vector<std::wstring>{L"PlvFx Zebra Tool", L"Run \"zebra t\""}));
    // The first hit is selected without an arrow key, which is what lets Enter start it right
    // after typing.
    EXPECT_EQ(PlvList::ResultsView.hoverRow, 0);
    EXPECT_EQ(PlvList::ResultsHeadCurrentText(), L"Results for \"zebra t\"");
    EXPECT_FALSE(window_->searchBox.noMatch);

    // Esc with a text passes the main window's handling and reaches the box, which clears it.
    Key(VK_ESCAPE);
    EXPECT_EQ(window_->searchBox.Text(), L"");
    EXPECT_FALSE(PlvList::SearchResultsShown());
    EXPECT_TRUE(IsWindowVisible(PlvList::FoldersView.hwnd));
    EXPECT_TRUE(IsWindowVisible(window_->hwnd)) << "Esc on a text must not hide the menu";
}

TEST_F(MainSearchTest, IndexedFilesJoinTheResultsButNeverThoseOfAnotherMode)
{
    Open();
    // The worker of the lists asks the fixture index instead of Windows Search.
    PlvSearch::StopWorker();
    // Shared ownership: the test keeps its own reference to read the counter and set the event
    // while the worker uses the same object.
    auto index = std::make_shared<FixtureIndex>();
    ASSERT_TRUE(PlvSearch::StartWorker(PlvList::ResultsView.hwnd, PlvList::MsgSearchResults, index));
    Type(L"zebra");
    ASSERT_TRUE(PumpUntil([] { return ResultNames().size() == 3; }, 5000));
    EXPECT_EQ(ResultNames(), (std::vector<std::wstring>{L"PlvFx Zebra Tool", L"zebra notes.txt", L"Run \"zebra\""}));
    Key(VK_ESCAPE);

    // A wildcard answer still on its way when the mode turns to Regex is not shown as Regex files.
    index->holding = true;
    Type(L"zeb");
    // The count reaches 2 only if "zebra" led to a single query, although it was sent as five
    // characters. Waiting for it makes sure the "zeb" query is being held when the mode changes.
    ASSERT_TRUE(PumpUntil([&] { return index->asked == 2; }, 5000));
    window_->CycleSearchMode(-1); // Wildcards -> Regex
    ASSERT_EQ(window_->searchBox.Mode(), 2);
    SetEvent(index->release);
    // The condition is never true, so this simply pumps for 600 ms, time for the released answer
    // to arrive and be wrongly shown. The result of the wait is of no interest.
    PumpUntil([] { return false; }, 600);
    EXPECT_EQ(ResultNames(), std::vector<std::wstring>{L"Run \"zeb\""});
    Key(VK_RETURN);
    // Enter runs the expression over the program names, so the program joins the Run row, but
    // still no file does.
    EXPECT_EQ(ResultNames(), (std::vector<std::wstring>{L"PlvFx Zebra Tool", L"Run \"zeb\""}));
    EXPECT_EQ(index->asked, 2) << "a regular expression never asks the index";
    // Ends the worker that holds the fixture index before TearDown destroys the window it reports
    // to.
    PlvSearch::StopWorker();
}

TEST_F(MainSearchTest, AProgramAddedWhileSearchingJoinsTheShownResults)
{
    Open();
    Type(L"newcomer");
    // Makes sure the name is not known yet; otherwise the second row awaited below would prove
    // nothing.
    ASSERT_EQ(ResultNames(), std::vector<std::wstring>{L"Run \"newcomer\""});
    ASSERT_TRUE(PlvFixture::MakeShortcut(PlvFixture::UserRoot() + L"\\PlvFx Newcomer.lnk"));
    // Nothing more is typed, so the new row can come only from the lists noticing the shortcut and
    // searching again. Hence the long limit.
    EXPECT_TRUE(PumpUntil([] { return ResultNames().size() == 2; }, 15000));
    EXPECT_EQ(ResultNames(), (std::vector<std::wstring>{L"PlvFx Newcomer", L"Run \"newcomer\""}));
}

TEST_F(MainSearchTest, EnterStartsTheHitAndTheTextIsRememberedBeforeTheMenuHides)
{
    // A floating window counts as pinned until Pin is turned off; then a start minimises it.
    ASSERT_TRUE(MainWindow::SavePin(true, false));
    Open();
    Type(L"marker");
    ASSERT_EQ(ResultNames(), (std::vector<std::wstring>{L"PlvFx Marker", L"Run \"marker\""}));
    Key(VK_RETURN);
    ASSERT_TRUE(WaitForMarker(10000));
    EXPECT_NE(ReadFileBytes(marker_).find("args=from-link"), std::string::npos);
    ASSERT_TRUE(PumpUntil([&] { return IsIconic(window_->hwnd) != FALSE; }, 3000)) << "the floating menu minimises";
    Pump();
    std::vector<std::wstring> history;
    // By now the box is empty, so the entry must have been taken from it before it was cleared.
    // Hiding without a start stores nothing, as another test checks, so it is the start that
    // stored it.
    PlvSearch::ReadHistory(L"SearchHistory", history);
    EXPECT_EQ(history, std::vector<std::wstring>{L"marker"});
    EXPECT_EQ(window_->searchBox.Text(), L"");
    EXPECT_FALSE(PlvList::SearchResultsShown());
}

TEST_F(MainSearchTest, ATextMatchingNothingOffersTheRunRowAndEnterRunsIt)
{
    Open();
    // Program and marker path are each quoted, as either may contain blanks; "typed" is the
    // argument looked for in the file afterwards.
    const std::wstring typed = L"\"" + BuiltProgram(L"plv_marker.exe") + L"\" \"" + marker_ + L"\" typed";
    Type(typed);
    EXPECT_EQ(ResultNames(), std::vector<std::wstring>{PlvSearch::RunRowLabel(typed)});
    EXPECT_EQ(PlvList::ResultsView.hoverRow, 0);
    EXPECT_TRUE(window_->searchBox.noMatch) << "no program name matches: the text is drawn red";
    Key(VK_RETURN);
    ASSERT_TRUE(WaitForMarker(10000));
    EXPECT_NE(ReadFileBytes(marker_).find("args=typed"), std::string::npos);
}

TEST_F(MainSearchTest, ATypedCommandByItsNameRunsWithItsArguments)
{
    const std::wstring made = L"C:\\plv-marker.txt";
    // Removes what an earlier run may have left, which would otherwise pass for the output of this
    // one.
    DeleteFileW(made.c_str());
    Open();
    Type(L"cmd /c echo x > " + made);
    // Checks the last row only, the place of the Run row, whatever else the text finds above it.
    EXPECT_EQ(ResultNames().back(), PlvSearch::RunRowLabel(L"cmd /c echo x > " + made));
    Key(VK_RETURN);
    // cmd creates the file before it writes the line.
    EXPECT_TRUE(PumpUntil([&] { return ReadFileBytes(made).rfind("x", 0) == 0; }, 15000)) << "cmd did not run";
    DeleteFileW(made.c_str());
}

TEST_F(MainSearchTest, RegexModeRunsItsExpressionOnTheFirstEnterAndStartsOnTheSecond)
{
    // Written before Open, so that the new window starts in this mode.
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::ProgramKey, L"SearchMode", 2));
    Open();
    ASSERT_EQ(window_->searchBox.Mode(), 2);
    // An invalid expression: typing offers the Run row only, Enter shows nothing more, in red.
    Type(L"mark(");
    EXPECT_EQ(ResultNames(), std::vector<std::wstring>{L"Run \"mark(\""});
    // Not red yet: in this mode the expression is not tried before Enter, so typing cannot tell
    // that it is invalid.
    EXPECT_FALSE(window_->searchBox.noMatch);
    Key(VK_RETURN);
    EXPECT_EQ(ResultNames(), std::vector<std::wstring>{L"Run \"mark(\""});
    EXPECT_TRUE(window_->searchBox.noMatch);
    // The request to run is used up even when the expression is invalid, so it does not linger and
    // run the next text typed.
    EXPECT_FALSE(window_->regexRunRequested);
    Key(VK_ESCAPE);

    Type(L"^plvfx m.rker$");
    EXPECT_EQ(ResultNames(), std::vector<std::wstring>{L"Run \"^plvfx m.rker$\""});
    Key(VK_RETURN);
    // "^plvfx m.rker$" must cover the whole name: the dot stands for the "a" of "Marker", and
    // letter case is ignored.
    EXPECT_EQ(ResultNames(), (std::vector<std::wstring>{L"PlvFx Marker", L"Run \"^plvfx m.rker$\""}));
    EXPECT_FALSE(window_->searchBox.noMatch);
    EXPECT_TRUE(window_->regexShown);
    // The first Enter only ran the expression. With regexShown set, the next one starts the
    // selected hit.
    EXPECT_FALSE(FileExists(marker_));
    Key(VK_RETURN);
    ASSERT_TRUE(WaitForMarker(10000));

    // One more character goes back to the Run row alone.
    Type(L"x");
    EXPECT_EQ(ResultNames().size(), 1u);
    EXPECT_FALSE(window_->regexShown);
}

TEST_F(MainSearchTest, ShiftEnterAsksForTheWebSearchThroughTheStartSeam)
{
    std::vector<std::wstring> files;
    std::vector<std::wstring> warnings;
    std::vector<std::pair<UINT, WPARAM>> posted;
    int recorded = 0;
    // Captured by reference, so the test can make later starts fail without setting another
    // platform.
    bool fail = false;
    PlvLaunch::Platform platform;
    platform.keysDown = [] { return false; };
    platform.execute = [&](SHELLEXECUTEINFOW& info) {
        files.push_back(info.lpFile ? info.lpFile : L"");
        if (fail) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        return true;
    };
    platform.warn = [&](HWND, const std::wstring& text) { warnings.push_back(text); };
    platform.recordRecent = [&](const std::wstring&, const std::wstring&) { recorded++; };
    // Messages are recorded and not delivered, so the menu neither hides nor clears its text, and
    // the second Enter below searches for the same words.
    platform.post = [&](HWND, UINT message, WPARAM wParam) { posted.push_back({message, wParam}); };
    PlvLaunch::SetPlatform(platform);
    // Regex mode too: Shift+Enter searches the web without running the expression.
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::ProgramKey, L"SearchMode", 2));
    Open();
    Type(L"cats dogs");
    // Shift must be down before the key is sent, because the key press is handled within that
    // call.
    HoldShift(true);
    Key(VK_RETURN);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], L"https://www.google.com/search?q=cats%20dogs");
    EXPECT_EQ(recorded, 0) << "a web search is not recorded as recent";
    EXPECT_FALSE(window_->regexShown);
    ASSERT_EQ(posted.size(), 2u);
    // The order counts: the request to hide is posted before the message that a start succeeded.
    EXPECT_EQ(posted[0], std::make_pair(static_cast<UINT>(MainWindow::MsgHideUnlessPinned), WPARAM(0)));
    EXPECT_EQ(posted[1], std::make_pair(PlvLaunch::MsgStarted, WPARAM(0))) << "the search is remembered";

    // Its name, as a failure shows it.
    fail = true;
    Key(VK_RETURN);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L"The web search (Google)"), std::wstring::npos) << PlvText::Utf8(warnings[0]);
    HoldShift(false);
}

// A shell that refuses the ID-list option for anything but an ID list (Wine's) still gets the
// engine's address, once more without that option.
TEST_F(MainSearchTest, ShiftEnterReachesTheStartWhereTheShellRefusesTheIdListOption)
{
    std::vector<std::wstring> files;
    std::vector<ULONG> masks;
    std::vector<std::wstring> warnings;
    PlvLaunch::Platform platform;
    platform.keysDown = [] { return false; };
    platform.execute = [&](SHELLEXECUTEINFOW& info) {
        files.push_back(info.lpFile ? info.lpFile : L"<idlist>");
        masks.push_back(info.fMask);
        // The option consists of more than one bit, so the whole mask is compared: a call with
        // only some of the bits is not refused.
        if ((info.fMask & SEE_MASK_INVOKEIDLIST) == SEE_MASK_INVOKEIDLIST) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        return true;
    };
    platform.warn = [&](HWND, const std::wstring& text) { warnings.push_back(text); };
    platform.recordRecent = [](const std::wstring&, const std::wstring&) {};
    platform.post = [](HWND, UINT, WPARAM) {};
    PlvLaunch::SetPlatform(platform);
    Open();
    Type(L"cats dogs");
    HoldShift(true);
    Key(VK_RETURN);
    HoldShift(false);
    ASSERT_FALSE(files.empty());
    // Looks at the last attempt only, so the number of refused ones before it is left open.
    EXPECT_EQ(files.back(), L"https://www.google.com/search?q=cats%20dogs");
    EXPECT_EQ(masks.back() & SEE_MASK_INVOKEIDLIST, 0u);
    // A refusal that a later attempt makes good must not reach the user as a warning.
    EXPECT_TRUE(warnings.empty()) << (warnings.empty() ? "" : PlvText::Utf8(warnings[0]));
}

TEST_F(MainSearchTest, HidingOrMinimisingTheMenuClearsTheSearch)
{
    ASSERT_TRUE(MainWindow::SavePin(true, false));
    Open();
    Type(L"zebra");
    ASSERT_TRUE(PlvList::SearchResultsShown());
    window_->Hide();
    Pump();
    EXPECT_EQ(window_->searchBox.Text(), L"");
    EXPECT_FALSE(PlvList::SearchResultsShown());
    std::vector<std::wstring> history;
    PlvSearch::ReadHistory(L"SearchHistory", history);
    EXPECT_TRUE(history.empty()) << "hiding alone remembers nothing";

    // The second half needs the window shown again, as minimising is to be tested apart from
    // hiding.
    ShowWindow(window_->hwnd, SW_RESTORE);
    Pump();
    Type(L"zeb");
    ASSERT_TRUE(PlvList::SearchResultsShown());
    ShowWindow(window_->hwnd, SW_MINIMIZE);
    Pump();
    EXPECT_EQ(window_->searchBox.Text(), L"");
    EXPECT_FALSE(PlvList::SearchResultsShown());
}

TEST_F(MainSearchTest, TheBoxTakesTheFontOfTheSizeAndTheColoursOfTheTheme)
{
    Open();
    const unsigned before = PlvTheme::FontSizeSetting();
    std::vector<int> sizes = PlvTheme::FontSizes();
    ASSERT_FALSE(sizes.empty());
    PlvTheme::SetFontSizeSetting(static_cast<unsigned>(sizes.back()));
    window_->RefreshSearchTheme();
    HFONT font = PlvTheme::BaseFontForDpi(window_->dpi);
    // Compares handles, not the look of the fonts: both combo boxes must use the very font that
    // the theme hands out for this DPI.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(window_->searchBox.historyCombo, WM_GETFONT, 0, 0)), font);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(window_->searchBox.modeCombo, WM_GETFONT, 0, 0)), font);
    // Puts back the size found at the start, so the change does not carry over to later tests.
    PlvTheme::SetFontSizeSetting(before);

    // The edit's colours come from the main window; red while nothing matches.
    HDC dc = GetDC(Edit());
    Type(L"zzzq");
    ASSERT_TRUE(window_->searchBox.noMatch);
    // Sends the message an edit sends its parent before drawing. The handler leaves its colours in
    // the device context, where they can be read without any painting.
    SendMessageW(window_->hwnd, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(Edit()));
    EXPECT_EQ(GetTextColor(dc), RGB(200, 0, 0));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
    Key(VK_ESCAPE);
    // Asked again with the same device context, which would otherwise still hold the red from
    // before.
    SendMessageW(window_->hwnd, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(Edit()));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    ReleaseDC(Edit(), dc);
}

} // namespace
