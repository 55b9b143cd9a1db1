// The search results list and the keys of the lists inside a main window created in the test
// process, over a fixture Start menu.
#include "tests/programs/StartMenuFixture.h"

#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "appearance/Theme.h"
#include "base/Registry.h"
#include "base/Settings.h"
#include "base/Sync.h"
#include "launch/Launch.h"
#include "listview/Keys.h"
#include "listview/LeftPanelList.h"
#include "listview/ListWindow.h"
#include "listview/PaintFacts.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "listview/ResultsHead.h"
#include "listview/Scroll.h"
#include "panels/LeftUser.h"
#include "panels/WinFolders.h"

#include "MenuFixture.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <functional>
#include <memory>

using namespace PlvTestSupport;

namespace {

ListItem FileRow(const wchar_t* name)
{
    ListItem item;
    item.name = name;
    item.path = std::wstring(L"C:\\files\\") + name;
    item.note = L"C:\\files";
    return item;
}

// The index of the shown tree and the left panel's rows, folded on its worker, is taken.
bool IndexTaken()
{
    return PumpUntil([] { return PlvList::ProgramIndexState().current; }, 20000);
}

class ResultsWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ResetProgramKey();
        PlvFixture::Clear();
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"HighlightNew", 0));
        // Windows settings are not searched: their rows depend on the machine.
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"SearchSettings", 0));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
        const std::wstring user = PlvFixture::UserRoot();
        ASSERT_FALSE(user.empty());
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Folder\\Alpha.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Folder\\Beta.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Notepad.lnk"));
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        // Kept at its start size rather than sized to the programs once they are read.
        window_->fitPending = false;
        ASSERT_TRUE(PumpUntil([] { return PlvList::CurrentTree != nullptr; }, 20000)) << "no tree from the watcher";
        Pump();
    }
    void TearDown() override
    {
        DestroyMainWindow(window_);
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        // A case that pinned a row leaves none cached for the next.
        PlvLeftUser::ForgetCache();
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }

    HRESULT com_ = E_FAIL;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(ResultsWindowTest, ResultsTakeTheLeftPanelsPlaceUnderTheirHeaderAndGiveItBack)
{
    ListView& results = PlvList::ResultsView;
    ASSERT_NE(results.hwnd, nullptr);
    ASSERT_NE(PlvList::ResultsHead().window, nullptr);
    EXPECT_FALSE(PlvList::SearchResultsShown());

    PlvList::ShowSearchResults(0, L"PlvFx Note", true);
    EXPECT_TRUE(PlvList::SearchResultsShown());
    EXPECT_TRUE(IsWindowVisible(PlvList::ResultsHead().window));
    wchar_t head[128] = {};
    GetWindowTextW(PlvList::ResultsHead().window, head, 128);
    EXPECT_STREQ(head, L"Results for \"PlvFx Note\"");
    for (HWND left : {PlvList::FoldersView.hwnd, PlvList::ItemsView.hwnd}) {
        if (left) {
            EXPECT_FALSE(IsWindowVisible(left));
        }
    }
    EXPECT_EQ(RowNames(results), (std::vector<std::wstring>{L"PlvFx Notepad", L"Run \"PlvFx Note\""}));
    EXPECT_EQ(results.hoverRow, 0);

    // The list lies under its header in the left panel.
    window_->ApplyLayout();
    RECT headRect = {}, listRect = {};
    GetWindowRect(PlvList::ResultsHead().window, &headRect);
    GetWindowRect(results.hwnd, &listRect);
    EXPECT_EQ(listRect.top, headRect.bottom);
    EXPECT_EQ(listRect.left, headRect.left);
    EXPECT_GT(headRect.bottom, headRect.top);

    // A text that matches nothing: only the Run row, selected.
    PlvList::ShowSearchResults(0, L"zzqx nothing", true);
    EXPECT_EQ(RowNames(results), (std::vector<std::wstring>{L"Run \"zzqx nothing\""}));
    EXPECT_EQ(results.hoverRow, 0);
    EXPECT_EQ(PlvList::SearchState().runRowIndex, 0);

    // The close box's message clears the search through the main window.
    PlvList::HideSearchResults();
    EXPECT_FALSE(PlvList::SearchResultsShown());
    EXPECT_FALSE(IsWindowVisible(PlvList::ResultsHead().window));
    for (HWND left : {PlvList::FoldersView.hwnd, PlvList::ItemsView.hwnd}) {
        if (left) {
            EXPECT_TRUE(IsWindowVisible(left));
        }
    }
    EXPECT_EQ(PlvList::RowCount(results), 0);
    EXPECT_TRUE(PlvList::SearchState().query.empty());
}

TEST_F(ResultsWindowTest, FilesArrivingKeepTheRunRowSelected)
{
    ListView& results = PlvList::ResultsView;
    PlvList::ShowSearchResults(0, L"PlvFx Note", true);
    ASSERT_EQ(PlvList::RowCount(results), 2);
    // The user moves to the Run row while the files are searched.
    EXPECT_TRUE(PlvList::SearchResultsKey(VK_DOWN));
    EXPECT_EQ(results.hoverRow, 1);
    EXPECT_FALSE(PlvList::SearchResultsKey(VK_HOME));

    int32_t sequence = PlvList::SearchState().fileSequence;
    ASSERT_GT(sequence, 0) << "the text went to the file search";
    // An answer for an older query, or one asked in another mode, is dropped.
    PlvList::TakeFileResults(sequence - 1, L"PlvFx Note", 0, {FileRow(L"old.txt")});
    PlvList::TakeFileResults(sequence, L"PlvFx Note", 1, {FileRow(L"other mode.txt")});
    EXPECT_EQ(PlvList::RowCount(results), 2);

    PlvList::TakeFileResults(sequence, L"PlvFx Note", 0, {FileRow(L"PlvFx Notes.txt")});
    EXPECT_EQ(RowNames(results),
              (std::vector<std::wstring>{L"PlvFx Notepad", L"PlvFx Notes.txt", L"Run \"PlvFx Note\""}));
    EXPECT_EQ(results.hoverRow, 2) << "Enter must still run the typed text, not open the file";
    EXPECT_EQ(PlvList::SearchState().runRowIndex, 2);

    // Typing on: the kept files belong to the old text and are not shown.
    PlvList::ShowSearchResults(0, L"PlvFx Notep", true);
    EXPECT_EQ(RowNames(results), (std::vector<std::wstring>{L"PlvFx Notepad", L"Run \"PlvFx Notep\""}));
    EXPECT_GT(PlvList::SearchState().fileSequence, sequence);

    // A regular expression asks no files.
    int32_t before = PlvList::SearchState().fileSequence;
    PlvList::ShowSearchResults(2, L"Note.*", true);
    EXPECT_EQ(PlvList::SearchState().fileSequence, before);
    PlvList::TakeFileResults(before, L"Note.*", 0, {FileRow(L"wild.txt")});
    EXPECT_EQ(RowNamed(results, L"wild.txt"), -1);
    PlvList::HideSearchResults();
}

TEST_F(ResultsWindowTest, AFolderFoundBySearchOpensTheShownTreesOwnFolder)
{
    // The result's row is not a copy of the folder's subtree: its pop-up shows the tree's folder,
    // and after a new tree arrives, the new tree's.
    PlvList::ShowSearchResults(PlvSearch::ModePlainText, L"PlvFx Fo", true);
    ListView& results = PlvList::ResultsView;
    int row = RowNamed(results, L"PlvFx Folder");
    ASSERT_GE(row, 0);
    const ListItem& shown = PlvList::Rows(results)[static_cast<size_t>(row)];
    EXPECT_TRUE(shown.isFolder);
    EXPECT_TRUE(shown.children.empty());
    int inTree = RowNamed(PlvList::MainView, L"PlvFx Folder");
    ASSERT_GE(inTree, 0);
    EXPECT_EQ(&PlvList::ShownResultFolder(row, shown), &PlvList::Rows(PlvList::MainView)[static_cast<size_t>(inTree)]);
    // The row's icon is painted from the same folder (its default program's icon lies inside).
    PlvList::ListFacts facts = PlvList::FactsFor(results);
    ASSERT_TRUE(facts.rowFolder);
    EXPECT_EQ(&facts.rowFolder(row, shown), &PlvList::Rows(PlvList::MainView)[static_cast<size_t>(inTree)]);
    EXPECT_FALSE(PlvList::FactsFor(PlvList::MainView).rowFolder);

    PlvList::OpenPopup(results, row);
    ASSERT_EQ(PlvList::PopupStack.size(), 1u);
    EXPECT_EQ(PlvList::PopupStack[0]->root, &PlvList::Rows(PlvList::MainView)[static_cast<size_t>(inTree)]);
    std::vector<std::wstring> names;
    for (const ListItem& child : PlvList::Rows(*PlvList::PopupStack[0]))
        names.push_back(child.name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Alpha", L"Beta"}));

    PlvList::ApplyProgramsTree(new ProgramsTree(*PlvList::CurrentTree));
    EXPECT_TRUE(PlvList::PopupStack.empty());
    // Until the new tree's names are folded the results point into the tree before, kept for them.
    ASSERT_TRUE(IndexTaken());
    row = RowNamed(results, L"PlvFx Folder");
    inTree = RowNamed(PlvList::MainView, L"PlvFx Folder");
    ASSERT_GE(row, 0);
    ASSERT_GE(inTree, 0);
    EXPECT_EQ(&PlvList::ShownResultFolder(row, PlvList::Rows(results)[static_cast<size_t>(row)]),
              &PlvList::Rows(PlvList::MainView)[static_cast<size_t>(inTree)]);
    // Rows that are no program hits stand for themselves.
    const int32_t runRow = PlvList::SearchState().runRowIndex;
    const ListItem& run = PlvList::Rows(results)[static_cast<size_t>(runRow)];
    EXPECT_EQ(&PlvList::ShownResultFolder(runRow, run), &run);
}

TEST_F(ResultsWindowTest, ThousandsOfHitsMakeOnlyTheRowsShownOrMovedTo)
{
    // 3,000 programs that all match, put into the tree out of their order.
    constexpr int Many = 3000;
    auto* tree = new ProgramsTree(*PlvList::CurrentTree);
    auto name = [](int i) {
        wchar_t text[32];
        swprintf(text, 32, L"PlvFx Many %04d", i);
        return std::wstring(text);
    };
    for (int i = 0; i < Many; i++) {
        ListItem entry;
        entry.name = name((i * 7) % Many);
        entry.path = L"C:\\PlvFx Many\\" + entry.name + L".lnk";
        tree->root.children.push_back(std::move(entry));
    }
    PlvList::ApplyProgramsTree(tree);
    ASSERT_EQ(PlvList::CurrentTree, tree);
    ASSERT_TRUE(IndexTaken());

    ListView& results = PlvList::ResultsView;
    const PlvList::SearchResultsState& state = PlvList::SearchState();
    PlvList::ShowSearchResults(PlvSearch::ModePlainText, L"PlvFx Many", true);
    ASSERT_EQ(PlvList::RowCount(results), Many + 1);
    EXPECT_EQ(state.runRowIndex, Many);
    const int visible = PlvList::VisibleRows(results);
    ASSERT_GT(visible, 2);
    ASSERT_LT(visible, 200);

    // What a paint of the list reads: the rows on screen, in their order.
    RECT client = {};
    GetClientRect(results.hwnd, &client);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    auto paint = [&] { SendMessageW(results.hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT); };
    auto expectShownNames = [&] {
        for (int row = results.firstRow; row < results.firstRow + visible && row < Many; row++)
            EXPECT_EQ(PlvList::RowAt(results, row).name, name(row)) << "row " << row;
    };
    paint();
    // The rows on screen, a last one partly, and the selected first row.
    EXPECT_GE(state.madeRows.size(), static_cast<size_t>(visible));
    EXPECT_LE(state.madeRows.size(), static_cast<size_t>(visible) + 2);
    expectShownNames();

    // Ten pages down: the selection moves, the list follows it and the selection stays (a
    // scroll must not drop it: Enter starts it).
    for (int page = 0; page < 10; page++)
        EXPECT_TRUE(PlvList::SearchResultsKey(VK_NEXT));
    EXPECT_EQ(results.hoverRow, 10 * visible);
    EXPECT_TRUE(PlvList::SearchResultsKey(VK_UP));
    EXPECT_EQ(results.hoverRow, 10 * visible - 1);
    EXPECT_TRUE(PlvList::SearchResultsKey(VK_DOWN));
    paint();
    expectShownNames();
    EXPECT_LE(state.madeRows.size(), static_cast<size_t>(3 * visible + 12)) << "two screens and the rows passed";

    // Files arriving keep the selected hit selected, found by what it is.
    const int selected = results.hoverRow;
    ASSERT_GE(selected, 0);
    const int32_t sequence = PlvList::SearchState().fileSequence;
    ASSERT_GT(sequence, 0);
    PlvList::TakeFileResults(sequence, L"PlvFx Many", PlvSearch::ModePlainText, {FileRow(L"PlvFx Many.txt")});
    EXPECT_EQ(PlvList::RowCount(results), Many + 2);
    EXPECT_EQ(results.hoverRow, selected);
    EXPECT_EQ(PlvList::RowAt(results, selected).name, name(selected));
    paint();
    EXPECT_LE(state.madeRows.size(), static_cast<size_t>(visible + 4)) << "the rows of one screen and the selection";

    // The end of the list: the last hits, the file, the Run row.
    PlvList::ScrollToRow(results, Many + 2 - visible);
    paint();
    expectShownNames();
    EXPECT_EQ(PlvList::RowAt(results, Many).name, L"PlvFx Many.txt");
    EXPECT_EQ(PlvList::RowAt(results, Many + 1).name, L"Run \"PlvFx Many\"");
    EXPECT_LE(state.madeRows.size(), static_cast<size_t>(2 * visible + 4));

    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    PlvList::HideSearchResults();
}

// The names of the search box's entries, as the search box reads them.
std::vector<std::wstring> NamesOf(const std::vector<const ListItem*>& entries)
{
    std::vector<std::wstring> names;
    for (const ListItem* entry : entries)
        names.push_back(entry->name);
    return names;
}

TEST_F(ResultsWindowTest, TheSearchBoxsNamesAreKeptWithTheShownTreeAndTheLeftPanel)
{
    const std::vector<const ListItem*>& entries = PlvList::ProgramNames();
    const std::vector<std::wstring> names = NamesOf(entries);
    EXPECT_EQ(names, PlvSearch::AllProgramNames(PlvList::CurrentTree, PlvLeftPanel::RowItems()));
    EXPECT_NE(std::find(names.begin(), names.end(), L"PlvFx Notepad"), names.end());
    EXPECT_EQ(&PlvList::ProgramNames(), &entries);

    // A name pinned only in the left panel joins them once its row is written.
    EXPECT_EQ(std::find(names.begin(), names.end(), L"PlvFx Pinned"), names.end());
    ASSERT_TRUE(PlvLeftPanel::TryPutRowAt({PlvLeftUser::RowFile, L"PlvFx Pinned", L"C:\\nowhere\\pinned.txt"}, -1));
    ASSERT_TRUE(IndexTaken());
    EXPECT_EQ(&PlvList::ProgramNames(), &entries);
    const std::vector<std::wstring> pinned = NamesOf(PlvList::ProgramNames());
    EXPECT_NE(std::find(pinned.begin(), pinned.end(), L"PlvFx Pinned"), pinned.end());
    EXPECT_EQ(pinned, PlvSearch::AllProgramNames(PlvList::CurrentTree, PlvLeftPanel::RowItems()));

    // A new tree without the notepad: the names follow it.
    auto* tree = new ProgramsTree(*PlvList::CurrentTree);
    auto& top = tree->root.children;
    top.erase(std::remove_if(top.begin(), top.end(), [](const ListItem& item) { return item.name == L"PlvFx Notepad"; }),
              top.end());
    PlvList::ApplyProgramsTree(tree);
    ASSERT_EQ(PlvList::CurrentTree, tree);
    ASSERT_TRUE(IndexTaken());
    const std::vector<std::wstring> after = NamesOf(PlvList::ProgramNames());
    EXPECT_EQ(after, PlvSearch::AllProgramNames(tree, PlvLeftPanel::RowItems()));
    EXPECT_EQ(std::find(after.begin(), after.end(), L"PlvFx Notepad"), after.end());
}

// Holds the index's worker before it folds while held is set, counting the workers that came.
std::atomic<PlvSync::Signal*> heldFold{nullptr};
std::atomic<int> foldsCome{0};
void HoldFold()
{
    foldsCome++;
    if (PlvSync::Signal* held = heldFold.load())
        held->Wait();
}

struct FoldHold {
    PlvSync::Signal release;
    FoldHold()
    {
        foldsCome = 0;
        heldFold = &release;
        PlvList::SetProgramIndexHook(HoldFold);
    }
    void Release()
    {
        heldFold = nullptr;
        release.Set();
    }
    ~FoldHold()
    {
        Release();
        PlvList::SetProgramIndexHook(nullptr);
    }
};

bool HitsName(int32_t mode, const std::wstring& text, const std::wstring& name)
{
    const PlvSearch::HitList hits = PlvList::ProgramHitsFor(mode, text);
    for (size_t i = 0; i < hits.Size(); i++) {
        if (hits.Name(i) == name)
            return true;
    }
    return false;
}

// The names are folded on a worker only, never at a keystroke: a keystroke neither copies nor compares
// the left panel's rows (their change count tells the index's rows apart) and searches the index it
// has while a new one is folded; a burst of changes stops the worker of the rows or tree before and
// runs one worker at a time; the index taken has the new names, the results shown are filled again.
TEST_F(ResultsWindowTest, TheNamesAreFoldedOnOneWorkerAtATimeAndKeystrokesSearchTheIndexTheyHave)
{
    ASSERT_TRUE(IndexTaken());
    const PlvList::ProgramIndexCounts at = PlvList::ProgramIndexState();
    for (int i = 0; i < 20; i++)
        EXPECT_TRUE(HitsName(PlvSearch::ModePlainText, L"notepad", L"PlvFx Notepad"));
    EXPECT_FALSE(PlvList::ProgramIndexState().running);
    EXPECT_EQ(PlvList::ProgramIndexState().begun, at.begun) << "a keystroke began a fold of the same rows";
    EXPECT_EQ(PlvList::ProgramIndexState().taken, at.taken);

    {
        FoldHold hold;
        PlvList::ShowSearchResults(PlvSearch::ModePlainText, L"PlvFx", true);
        const int before = PlvList::RowCount(PlvList::ResultsView);
        ASSERT_TRUE(PlvLeftPanel::TryPutRowAt({PlvLeftUser::RowFile, L"PlvFx Pinned", L"C:\\nowhere\\pinned.txt"}, -1));
        ASSERT_TRUE(PumpUntil([] { return foldsCome.load() == 1; }, 20000));
        // While the fold is held, keystrokes answer from the index before, without the new row.
        EXPECT_TRUE(PlvList::ProgramIndexState().running);
        EXPECT_FALSE(PlvList::ProgramIndexState().current);
        EXPECT_TRUE(HitsName(PlvSearch::ModePlainText, L"notepad", L"PlvFx Notepad"));
        EXPECT_FALSE(HitsName(PlvSearch::ModePlainText, L"pinned", L"PlvFx Pinned"));
        const std::vector<std::wstring> names = NamesOf(PlvList::ProgramNames());
        EXPECT_EQ(std::find(names.begin(), names.end(), L"PlvFx Pinned"), names.end());
        // Three trees arrive: the held worker is told to stop, and none other begins meanwhile.
        for (int i = 0; i < 3; i++)
            PlvList::ApplyProgramsTree(new ProgramsTree(*PlvList::CurrentTree));
        EXPECT_EQ(PlvList::ProgramIndexState().begun, at.begun + 1);
        EXPECT_TRUE(HitsName(PlvSearch::ModePlainText, L"notepad", L"PlvFx Notepad"));
        hold.Release();
        ASSERT_TRUE(IndexTaken());
        const PlvList::ProgramIndexCounts after = PlvList::ProgramIndexState();
        EXPECT_EQ(after.begun, at.begun + 2) << "one stopped for the rows before, one for the rows and tree now";
        EXPECT_EQ(after.stopped, at.stopped + 1);
        EXPECT_EQ(after.taken, at.taken + 1);
        EXPECT_EQ(foldsCome.load(), 2);
        // The results shown were filled from the new index.
        EXPECT_EQ(PlvList::RowCount(PlvList::ResultsView), before + 1);
        EXPECT_GE(RowNamed(PlvList::ResultsView, L"PlvFx Pinned"), 0);
        PlvList::HideSearchResults();
    }
    EXPECT_TRUE(HitsName(PlvSearch::ModePlainText, L"pinned", L"PlvFx Pinned"));
    const std::vector<std::wstring> names = NamesOf(PlvList::ProgramNames());
    EXPECT_EQ(names, PlvSearch::AllProgramNames(PlvList::CurrentTree, PlvLeftPanel::RowItems()));
    for (const wchar_t* name : {L"PlvFx Pinned", L"PlvFx Notepad"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << Printable(name);

    // The looks that arrive for the rows change neither their count nor the index.
    const PlvList::ProgramIndexCounts looked = PlvList::ProgramIndexState();
    ASSERT_TRUE(PumpUntil([] { return !PlvLeftPanel::LooksPending(); }, 20000));
    EXPECT_TRUE(PlvList::ProgramIndexState().current);
    EXPECT_EQ(PlvList::ProgramIndexState().begun, looked.begun);
}

// A window that closes while the index's worker is held does not wait for it beyond a file's read:
// the worker is told to stop, let go, and ends on its own once it runs again.
TEST_F(ResultsWindowTest, AClosingWindowLetsAHeldIndexWorkerGo)
{
    ASSERT_TRUE(IndexTaken());
    const uint32_t stopped = PlvList::ProgramIndexState().stopped;
    FoldHold hold;
    PlvList::ApplyProgramsTree(new ProgramsTree(*PlvList::CurrentTree));
    ASSERT_TRUE(PumpUntil([] { return foldsCome.load() == 1; }, 20000));
    DestroyMainWindow(window_);
    EXPECT_FALSE(PlvList::ProgramIndexState().running) << "the closed window still holds the worker";
    EXPECT_EQ(PlvList::ProgramIndexState().stopped, stopped) << "the held worker ran on before it was let go";
    hold.Release();
    ASSERT_TRUE(PumpUntil([stopped] { return PlvList::ProgramIndexState().stopped == stopped + 1; }, 20000))
        << "the worker let go did not end";
}

TEST_F(ResultsWindowTest, KeysOfTheProgramsZoneOpenAndCloseAFolder)
{
    ListView& programs = PlvList::MainView;
    int folder = RowNamed(programs, L"PlvFx Folder");
    ASSERT_GE(folder, 0);
    window_->SetKeyZone(4, -1);
    EXPECT_EQ(window_->keyZone, 4);
    EXPECT_EQ(PlvList::KeyboardList, &programs);
    PlvList::MoveFocusRow(programs, folder);

    EXPECT_TRUE(window_->ZoneKey(WM_KEYDOWN, VK_RIGHT));
    ASSERT_EQ(PlvList::PopupStack.size(), 1u);
    EXPECT_EQ(PlvList::KeyboardList, PlvList::PopupStack[0].get());
    EXPECT_EQ(PlvList::KeyboardList->keyboardRow, 0);
    EXPECT_EQ(PlvList::Rows(*PlvList::KeyboardList)[0].name, L"Alpha");

    EXPECT_TRUE(window_->ZoneKey(WM_KEYDOWN, VK_LEFT));
    EXPECT_TRUE(PlvList::PopupStack.empty());
    EXPECT_EQ(PlvList::KeyboardList, &programs);
    EXPECT_EQ(programs.keyboardRow, folder);

    // Leaving the zone takes the keyboard row out of the lists.
    window_->SetKeyZone(0, -1);
    EXPECT_EQ(PlvList::KeyboardList, nullptr);
    // Typing a letter in another zone goes back to the search box.
    window_->SetKeyZone(4, -1);
    EXPECT_FALSE(window_->ZoneKey(WM_CHAR, L'a'));
    EXPECT_EQ(window_->keyZone, 0);
}

TEST_F(ResultsWindowTest, TabWalksOnlyTheZonesThatHaveSomethingToFocus)
{
    // No widgets, no recently used programs and (here) no Your Items rows.
    EXPECT_EQ(window_->ZoneItemCount(5), 0);
    EXPECT_EQ(window_->ZoneItemCount(6), 0);
    EXPECT_EQ(window_->ZoneItemCount(4), 1);
    std::vector<int> seen;
    window_->SetKeyZone(0, -1);
    for (int i = 0; i < 10; i++) {
        EXPECT_TRUE(window_->ZoneKey(WM_KEYDOWN, VK_TAB));
        EXPECT_TRUE(window_->ZoneKey(WM_CHAR, L'\t')) << "the Tab character is not typed";
        seen.push_back(window_->keyZone);
        if (window_->keyZone == 0)
            break;
    }
    MainWindow::ZoneCounts counts = window_->CurrentZoneCounts();
    for (int zone : seen)
        EXPECT_TRUE(zone == 0 || counts[static_cast<size_t>(zone)] > 0) << "zone " << zone << " has nothing";
    EXPECT_NE(std::find(seen.begin(), seen.end(), 4), seen.end()) << "the programs zone is reached";
    EXPECT_EQ(seen.back(), 0);
}

} // namespace

namespace {

COLORREF PixelOfWindow(HWND window, POINT at)
{
    RECT client = {};
    GetClientRect(window, &client);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    COLORREF pixel = GetPixel(dc, at.x, at.y);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixel;
}

TEST_F(ResultsWindowTest, TheTitleBandZoneFramesItsFocusedControl)
{
    MainLayout layout = window_->GetLayout();
    window_->SetKeyZone(2, 0);
    RECT frame = window_->FocusFrameRect(layout);
    EXPECT_TRUE(EqualRect(&frame, &layout.File));
    EXPECT_TRUE(window_->ZoneKey(WM_KEYDOWN, VK_RIGHT));
    frame = window_->FocusFrameRect(layout);
    EXPECT_TRUE(EqualRect(&frame, &layout.Settings));
    EXPECT_TRUE(window_->ZoneKey(WM_KEYDOWN, VK_LEFT));
    EXPECT_TRUE(window_->ZoneKey(WM_KEYDOWN, VK_LEFT)); // the row does not wrap
    EXPECT_EQ(window_->zoneItems[2], 0);

    // The main window paints the frame in its accent colour on the control's edge.
    COLORREF accent = PlvTheme::WindowPalette().Accent;
    POINT edge = {layout.File.left, (layout.File.top + layout.File.bottom) / 2};
    EXPECT_EQ(PixelOfWindow(window_->hwnd, edge), accent);
    // The lists' zones draw no frame: the lists show their own keyboard row.
    window_->SetKeyZone(4, -1);
    frame = window_->FocusFrameRect(layout);
    EXPECT_TRUE(IsRectEmpty(&frame));
}

} // namespace

namespace {

// Starts go to a recorder instead of the shell.
struct StartRecorder {
    std::vector<std::wstring> files;
    std::vector<std::wstring> parameters;
    StartRecorder()
    {
        PlvLaunch::Platform platform;
        platform.keysDown = [] { return false; };
        platform.execute = [this](SHELLEXECUTEINFOW& info) {
            files.push_back(info.lpFile ? info.lpFile : L"");
            parameters.push_back(info.lpParameters ? info.lpParameters : L"");
            return true;
        };
        platform.warn = [](HWND, const std::wstring&) {};
        platform.recordRecent = [](const std::wstring&, const std::wstring&) {};
        platform.post = [](HWND, UINT, WPARAM) {};
        PlvLaunch::SetPlatform(std::move(platform));
    }
    ~StartRecorder() { PlvLaunch::SetPlatform({}); }
};

TEST_F(ResultsWindowTest, EnterOnTheOnlyRowRunsTheTypedCommandLine)
{
    StartRecorder starts;
    PlvList::ShowSearchResults(0, L"zzqxtool.exe --fast", true);
    ASSERT_EQ(PlvList::RowCount(PlvList::ResultsView), 1);
    EXPECT_TRUE(PlvList::ActivateSearchResult(false));
    ASSERT_EQ(starts.files.size(), 1u);
    EXPECT_EQ(starts.files[0], L"zzqxtool.exe");
    EXPECT_EQ(starts.parameters[0], L"--fast");

    // A click on the Run row runs it the same way.
    PlvList::ActivateRow(PlvList::ResultsView, PlvList::SearchState().runRowIndex, false);
    ASSERT_EQ(starts.files.size(), 2u);
    EXPECT_EQ(starts.files[1], L"zzqxtool.exe");

    // Enter on a program hit starts that program.
    PlvList::ShowSearchResults(0, L"PlvFx Note", true);
    ASSERT_EQ(PlvList::ResultsView.hoverRow, 0);
    EXPECT_TRUE(PlvList::ActivateSearchResult(false));
    ASSERT_EQ(starts.files.size(), 3u);
    EXPECT_NE(starts.files[2].find(L"PlvFx Notepad.lnk"), std::wstring::npos);
    PlvList::HideSearchResults();
    EXPECT_FALSE(PlvList::ActivateSearchResult(false)) << "nothing is shown";
}

TEST_F(ResultsWindowTest, TheHeadersCloseBoxIsFilledWhileTheMouseIsOverIt)
{
    PlvList::ShowSearchResults(0, L"PlvFx", true);
    window_->ApplyLayout();
    HWND head = PlvList::ResultsHead().window;
    RECT client = {};
    GetClientRect(head, &client);
    ASSERT_GT(client.bottom, 0);
    RECT box = FoundHead::CloseBox(client);
    POINT corner = {box.left + 1, box.top + 1};
    COLORREF hot = PlvTheme::WindowPalette().HotFill;
    EXPECT_NE(PixelOfWindow(head, corner), hot);
    SendMessageW(head, WM_MOUSEMOVE, 0, MAKELPARAM(box.left + 2, client.bottom / 2));
    EXPECT_EQ(PixelOfWindow(head, corner), hot);
    SendMessageW(head, WM_MOUSELEAVE, 0, 0);
    EXPECT_NE(PixelOfWindow(head, corner), hot);
    PlvList::HideSearchResults();
}

} // namespace

namespace {

TEST_F(ResultsWindowTest, APlaceShowsItsCollectionAndKeepsTheKeyboardRowInside)
{
    auto* tree = new ProgramsTree;
    tree->root.isFolder = true;
    for (int i = 0; i < 20; i++) {
        ListItem entry;
        entry.name = L"Entry " + std::to_wstring(i);
        entry.path = L"C:\\nowhere\\Entry " + std::to_wstring(i) + L".lnk";
        tree->root.children.push_back(entry);
    }
    ListItem collection;
    collection.isFolder = true;
    for (int i = 0; i < 5; i++)
        collection.children.push_back(FileRow((L"kept " + std::to_wstring(i)).c_str()));
    tree->collectionIds.push_back(L"g7");
    tree->collectionTrees.push_back(collection);
    PlvList::ApplyProgramsTree(tree);
    ListView& programs = PlvList::MainView;
    ASSERT_EQ(PlvList::RowCount(programs), 20);
    programs.keyboardRow = 12;

    PlvList::ShowPlace(L"g7");
    EXPECT_EQ(PlvList::CurrentPlace(), L"g7");
    EXPECT_EQ(PlvList::PlaceForDrop(), L"g7");
    ASSERT_EQ(PlvList::RowCount(programs), 5);
    EXPECT_EQ(PlvList::Rows(programs)[0].name, L"kept 0");
    EXPECT_EQ(programs.keyboardRow, 4);

    PlvList::ShowPlace(L"");
    EXPECT_EQ(PlvList::RowCount(programs), 20);
    EXPECT_EQ(programs.keyboardRow, 4);
    EXPECT_EQ(programs.firstColumn, 0);
}

} // namespace
