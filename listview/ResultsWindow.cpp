// The search results list window: filled from the search model, shown in place of the left
// panel's lists while the search box holds text, and started from the search box's keys.
#include "base/Lang.h"
#include "base/Sync.h"
#include "launch/Launch.h"
#include "listview/LeftPanel.h"
#include "listview/LeftPanelList.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "listview/ResultsHead.h"
#include "listview/Scroll.h"
#include "panels/LeftUser.h"
#include "search/FileSearch.h"
#include "search/Matcher.h"
#include "search/SearchWorker.h"
#include "search/SettingsItems.h"
#include "search/WebSearch.h"

#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

namespace PlvList {

namespace {

void ClosePopupsOfResults()
{
    if (CascadeRoot == &ResultsView)
        ClosePopups(1);
}

// An index made on a thread of its own from a copy of the tree and the left panel's entries as
// stored: with tens of thousands of entries their sort keys held the window's thread for most of a
// second, and a copy of the panel's own entries for as long again at 400,000. Where the stored
// entries differ from the panel's (another copy changed them since), the index is not taken.
struct IndexJob {
    ProgramsTree tree;
    ListItem leftRoot;
    PlvSearch::NameIndex index;
    PlvSync::Signal made;
};

// The names of the shown tree and of the left panel's entries, folded once for every keystroke
// that follows: made again for a new tree, or when the left panel's entries changed.
struct ProgramIndex {
    PlvSearch::NameIndex index;
    ListItem leftRoot; // the hits of the left panel point into it
    bool built = false;
    std::vector<std::wstring> names; // the search box's candidates
    bool namesMade = false;
    // The index begun for the shown tree, until it is taken.
    std::shared_ptr<IndexJob> job;
    uint32_t madeHere = 0;
};

ProgramIndex& KeptIndex()
{
    static ProgramIndex kept;
    return kept;
}

// Every field a result row copies (the left panel's copies have no children) but the looks a worker
// finds of a left panel entry once it is made: its icon and whether it is missing.
bool SameRow(const ListItem& a, const ListItem& b)
{
    return a.name == b.name && a.path == b.path && a.sourcePaths == b.sourcePaths && a.isFolder == b.isFolder &&
           a.isShellFolder == b.isShellFolder && a.opensInExplorer == b.opensInExplorer &&
           a.childrenRead == b.childrenRead && a.kind == b.kind && a.note == b.note &&
           a.groupId == b.groupId && a.groupName == b.groupName && a.extraId == b.extraId &&
           a.arguments == b.arguments && a.runAsAdmin == b.runAsAdmin && a.isRecent == b.isRecent &&
           a.collectionId == b.collectionId && a.newestTime == b.newestTime;
}

bool SameRows(const std::vector<ListItem>& a, const std::vector<ListItem>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameRow);
}

PlvSearch::HitList ProgramHits(const SearchResultsState& state)
{
    if (!CurrentTree)
        return {};
    PrepareProgramIndex();
    return KeptIndex().index.Find(state.mode, state.query);
}

std::vector<ListItem> SettingRows(const SearchResultsState& state)
{
    if (!state.patternValid || !PlvSearch::SearchSettingsOn())
        return {};
    return PlvSearch::MatchSettings(state.mode, state.query, MaxSettingRows);
}

// Refills the rows and points the list at them; the selection is the caller's.
void Refill(SearchResultsState& state)
{
    ClosePopupsOfResults();
    // The old hits are replaced: were the index made again for them, they would first be made
    // into rows, every one.
    DropResultHits(state);
    PlvSearch::HitList programs = state.patternValid ? ProgramHits(state) : PlvSearch::HitList();
    BuildHitRows(state, std::move(programs), SettingRows(state), PlvSearch::SearchFilesOn(), RunRowIcon());
    state.rowSources.clear();
    ResultsView.root = &state.resultsRoot;
    ResultsView.rowSource = &state;
    ResultsView.openRow = ResultsView.pressedRow = -1;
}

// The index the worker made for the shown tree, pointed at the tree and at leftRoot's entries;
// false when none was begun for it or the entries changed since.
bool TakeMadeIndex(ProgramIndex& kept, const std::vector<PlvSearch::SearchRoot>& roots)
{
    std::shared_ptr<IndexJob> job = std::move(kept.job);
    if (!job)
        return false;
    job->made.Wait();
    return kept.index.TakeFrom(job->index, roots);
}

DWORD WINAPI MakeIndex(void* parameter)
{
    std::unique_ptr<std::shared_ptr<IndexJob>> held(static_cast<std::shared_ptr<IndexJob>*>(parameter));
    IndexJob& job = **held;
    try {
        const std::vector<ListItem> left = PlvLeftUser::SearchEntries(PlvLeftUser::ReadStoredRows());
        job.index.Build(PlvSearch::SearchRoots(job.leftRoot, &job.tree, left));
    } catch (const std::bad_alloc&) {
        job.index.Clear(); // the first keystroke tries again
    }
    job.made.Set();
    return 0;
}

} // namespace

void StartProgramIndex()
{
    ProgramIndex& kept = KeptIndex();
    kept.job.reset();
    if (!CurrentTree)
        return;
    auto job = std::make_shared<IndexJob>();
    job->tree = *CurrentTree;
    // The thread holds the job until it ends; nothing waits for it but a keystroke, through made.
    auto* held = new std::shared_ptr<IndexJob>(job);
    HANDLE thread = CreateThread(nullptr, 0, MakeIndex, held, 0, nullptr);
    if (!thread) {
        delete held; // the first keystroke makes the index
        return;
    }
    CloseHandle(thread);
    kept.job = std::move(job);
}

void PrepareProgramIndex()
{
    if (!CurrentTree)
        return;
    ProgramIndex& kept = KeptIndex();
    ListItem leftRoot;
    PlvSearch::SearchRoots(leftRoot, CurrentTree, PlvLeftPanel::RowItems());
    if (kept.built && SameRows(kept.leftRoot.children, leftRoot.children)) {
        // The looks arrive in batches for as long as the worker looks at the entries: the names folded
        // stay, and the copies the hits point into take the looks.
        for (size_t i = 0; i < leftRoot.children.size(); i++) {
            kept.leftRoot.children[i].iconIndex = leftRoot.children[i].iconIndex;
            kept.leftRoot.children[i].isMissing = leftRoot.children[i].isMissing;
        }
        return;
    }
    // The rows shown may point into the left panel's old copies; the hits not read yet need the
    // old index to become rows.
    FreezeResultRows(SearchState());
    SearchState().rowSources.clear();
    // The roots point at the kept left root, which takes the copies just made rather than copy the
    // panel's entries again.
    const std::vector<PlvSearch::SearchRoot> roots = PlvSearch::SearchRoots(kept.leftRoot, CurrentTree, {});
    kept.leftRoot.children = std::move(leftRoot.children);
    if (!TakeMadeIndex(kept, roots)) {
        kept.index.Build(roots);
        kept.madeHere++;
    }
    kept.built = true;
    kept.namesMade = false;
}

uint32_t ProgramIndexesMadeHere()
{
    return KeptIndex().madeHere;
}

const std::vector<std::wstring>& ProgramNames()
{
    ProgramIndex& kept = KeptIndex();
    // A name pinned only in the left panel is a candidate too.
    PrepareProgramIndex();
    if (!kept.namesMade && CurrentTree) {
        kept.names = PlvSearch::AllProgramNames(CurrentTree, PlvLeftPanel::RowItems());
        kept.namesMade = true;
    }
    return kept.names;
}

const ListItem& ShownResultFolder(int32_t row, const ListItem& shown)
{
    return ResultRowFolder(SearchState(), row, shown);
}

void ForgetProgramIndex()
{
    ProgramIndex& kept = KeptIndex();
    // The rows shown keep their own fields; what they pointed to in the tree goes with it.
    FreezeResultRows(SearchState());
    SearchState().rowSources.clear();
    kept.index.Clear();
    kept.leftRoot = ListItem();
    kept.built = false;
    kept.job.reset(); // its thread keeps what it reads until it ends
    kept.names.clear();
    kept.namesMade = false;
}

int32_t RunRowIcon()
{
    static int32_t icon = [] {
        SHSTOCKICONINFO info = {};
        info.cbSize = sizeof(info);
        if (SUCCEEDED(SHGetStockIconInfo(SIID_APPLICATION, SHGSI_SYSICONINDEX | SHGSI_SMALLICON, &info)))
            return static_cast<int32_t>(info.iSysImageIndex);
        return -1;
    }();
    return icon;
}

bool SearchResultsShown()
{
    return ResultsView.hwnd && IsWindowVisible(ResultsView.hwnd);
}

void FillSearchResults()
{
    SearchResultsState& state = SearchState();
    Refill(state);
    ResultsView.hoverRow = 0;
    ResultsView.firstRow = 0;
    LayoutSingleColumn(ResultsView);
    Invalidate(ResultsView);
}

void ShowSearchResults(int32_t mode, const std::wstring& text, bool patternValid)
{
    if (!ResultsView.hwnd)
        return;
    if (text.empty()) {
        HideSearchResults();
        return;
    }
    SearchResultsState& state = SearchState();
    state.mode = mode;
    state.query = text;
    state.patternValid = patternValid;
    if (NeedsFileQuery(state, PlvSearch::SearchFilesOn()))
        state.fileSequence = PlvSearch::PostQuery(mode, text);
    FillSearchResults();
    ShowResultsHead(true);
    if (!IsWindowVisible(ResultsView.hwnd)) {
        if (CascadeRoot == &FoldersView || CascadeRoot == &ItemsView)
            ClosePopups(1);
        for (ListView* list : {&FoldersView, &ItemsView}) {
            if (list->hwnd)
                ShowWindow(list->hwnd, SW_HIDE);
        }
        PlaceLeftWidgets(false);
        ShowWindow(ResultsView.hwnd, SW_SHOWNOACTIVATE);
    }
}

void HideSearchResults()
{
    if (!ResultsView.hwnd)
        return;
    ClosePopupsOfResults();
    ShowWindow(ResultsView.hwnd, SW_HIDE);
    ShowResultsHead(false);
    for (ListView* list : {&FoldersView, &ItemsView}) {
        if (list->hwnd && !IsWindowVisible(list->hwnd))
            ShowWindow(list->hwnd, SW_SHOWNOACTIVATE);
    }
    PlaceLeftWidgets(true);
    ResultsView.root = nullptr;
    ResultsView.rowSource = nullptr;
    ResultsView.hoverRow = -1;
    ForgetSearch(SearchState());
}

void TakeFileResults(int32_t sequence, const std::wstring& query, int32_t mode, std::vector<ListItem> items)
{
    SearchResultsState& state = SearchState();
    if (!AcceptsFileResults(state, sequence, query, mode, SearchResultsShown()))
        return;
    state.fileResults = std::move(items);
    state.fileResultsQuery = query;
    state.fileResultsMode = mode;
    if (state.fileResults.empty())
        return;
    // The user may have moved the selection while the files were searched: it stays on the same
    // row (the Run row stays the Run row), wherever the new files put it.
    // Only the two rows it needs are kept from before, not every row.
    auto kept = [&](int32_t row, std::optional<ListItem>& copy) {
        if (IsValidRow(ResultsView, row))
            copy = RowAt(ResultsView, row);
        return row >= 0 && row == state.runRowIndex;
    };
    std::optional<ListItem> oldSelection, oldKeyboard;
    const bool selectionWasRun = kept(ResultsView.hoverRow, oldSelection);
    const bool keyboardWasRun = kept(ResultsView.keyboardRow, oldKeyboard);
    const bool hadKeyboard = ResultsView.keyboardRow >= 0;
    int32_t oldFirst = ResultsView.firstRow;
    Refill(state);
    ResultsView.hoverRow = KeptSelection(oldSelection ? &*oldSelection : nullptr, selectionWasRun, state);
    if (hadKeyboard)
        ResultsView.keyboardRow = KeptSelection(oldKeyboard ? &*oldKeyboard : nullptr, keyboardWasRun, state);
    LayoutSingleColumn(ResultsView);
    ScrollToRow(ResultsView, oldFirst);
    int32_t first = FirstRowShowing(ResultsView.firstRow, ResultsView.hoverRow, VisibleRows(ResultsView));
    if (first != ResultsView.firstRow)
        ScrollToRow(ResultsView, first);
    Invalidate(ResultsView);
}

bool SearchResultsKey(UINT key)
{
    if (!SearchResultsShown() || RowCount(ResultsView) == 0)
        return false;
    int32_t visible = VisibleRows(ResultsView);
    int32_t s = MovedSelection(ResultsView.hoverRow, RowCount(ResultsView), key, visible);
    if (s < 0)
        return false;
    ClosePopupsOfResults();
    // Scrolling first: a scroll drops the hover, and the hover is the selection Enter starts.
    int32_t first = FirstRowShowing(ResultsView.firstRow, s, visible);
    if (first != ResultsView.firstRow)
        ScrollToRow(ResultsView, first);
    SetHover(ResultsView, s, false);
    return true;
}

bool ActivateSearchResult(bool keepOpen)
{
    if (!SearchResultsShown())
        return false;
    SearchResultsState& state = SearchState();
    int32_t selection = ResultsView.hoverRow;
    if (!IsValidRow(ResultsView, selection))
        return false;
    const ListItem& row = RowAt(ResultsView, selection);
    std::wstring target = row.isFolder && !row.isShellFolder ? DefaultTargetShown(ResultsView, row) : std::wstring();
    ResultActivation action = DecideActivation(&row, selection == state.runRowIndex, target);
    switch (action.kind) {
    case ResultActivation::RunTyped:
        ClosePopups(1);
        PlvLaunch::RunTypedCommand(state.query, keepOpen);
        return true;
    case ResultActivation::OpenPopup:
        ScrollIntoView(ResultsView, selection);
        OpenPopup(ResultsView, selection);
        return true;
    case ResultActivation::Start:
        ClosePopups(1);
        PlvLaunch::StartItem(action.item, keepOpen, true);
        return true;
    default:
        return false;
    }
}

bool RunWebSearch(const std::wstring& query, bool keepOpen)
{
    int32_t engine = PlvWebSearch::CurrentEngine();
    std::wstring address = PlvWebSearch::QueryUrl(engine, query);
    if (address.empty())
        return false;
    ClosePopups(1);
    std::wstring name = PlvLang::Format(L"The web search (%1)", PlvWebSearch::EngineName(engine));
    return PlvLaunch::StartWhenKeysUp(name, address, L"", keepOpen, true, false, false);
}

} // namespace PlvList
