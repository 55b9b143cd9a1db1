// The search results list window: filled from the search model, shown in place of the left
// panel's lists while the search box holds text, and started from the search box's keys.
#include "base/FileReads.h"
#include "base/Lang.h"
#include "base/Log.h"
#include "base/Payloads.h"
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
#include <atomic>
#include <chrono>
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

// The index of the names of the shown tree and of the left panel's rows, folded on a thread of its own:
// with tens of thousands of names the fold holds a thread for seconds. The job has a copy of the tree
// (the window's thread changes the shown one's icons as they come) and shares the left panel's rows
// (the window's thread changes only their looks, which the fold does not read). One job runs at a
// time; one no longer wanted is told to stop, and ends early.
struct IndexJob {
    ProgramsTree tree;
    std::shared_ptr<const ListItem> leftRows;
    // What it was begun for: the shown tree (compared, never followed) and the rows' change count.
    const ProgramsTree* shownTree = nullptr;
    uint32_t leftChange = 0;
    HWND target = nullptr;
    std::atomic<bool> stop{false};
    PlvSearch::NameIndex index;
    // The search box's candidates over what was built (PlvSearch::AllNameItems): the window points those
    // of the tree at the shown one and takes the left panel's rows' as they are.
    std::vector<const ListItem*> names;
    bool made = false;   // written before ended is set
    bool failed = false; // no memory for the fold; likewise
    PlvSync::Signal ended;
};

// What each keystroke searches: the names folded once for the shown tree and the left panel's rows,
// taken from the job that folded them. Until a new one is taken the keystrokes search the one before,
// which keeps alive the tree and the rows it points into.
struct ProgramIndex {
    PlvSearch::NameIndex index;
    bool built = false;
    const ProgramsTree* tree = nullptr;         // the tree the index points into
    std::unique_ptr<ProgramsTree> formerTree;   // that tree, when another is shown now
    std::shared_ptr<const ListItem> leftRows;   // the left panel's rows it points into
    uint32_t leftChange = 0;
    // The search box's candidates, in the index's walk order: the entries whose names they are, read in
    // place rather than copied, alive as long as the index's.
    std::vector<const ListItem*> names;
    std::shared_ptr<IndexJob> job;              // the running job, or the one ended and not taken yet
    // The tree and rows whose job failed for want of memory: not begun again until either changes.
    const ProgramsTree* failedTree = nullptr;
    uint32_t failedChange = 0;
    ProgramIndexCounts counts;
};

ProgramIndex& KeptIndex()
{
    static ProgramIndex kept;
    return kept;
}

std::atomic<ProgramIndexHook> indexHook{nullptr};
std::atomic<uint32_t> jobsStopped{0};

bool IndexIsCurrent(const ProgramIndex& kept)
{
    return kept.built && CurrentTree && kept.tree == CurrentTree &&
           kept.leftChange == PlvLeftPanel::RowsChangeCount();
}

bool JobIsCurrent(const IndexJob& job)
{
    return job.shownTree == CurrentTree && job.leftChange == PlvLeftPanel::RowsChangeCount();
}

DWORD WINAPI MakeIndex(void* parameter)
{
    std::unique_ptr<std::shared_ptr<IndexJob>> held(static_cast<std::shared_ptr<IndexJob>*>(parameter));
    IndexJob& job = **held;
    if (ProgramIndexHook hook = indexHook.load())
        hook();
    try {
        const std::vector<PlvSearch::SearchRoot> roots = PlvSearch::SearchRoots(&job.tree, job.leftRows.get());
        if (job.index.Build(roots, &job.stop)) {
            PlvSearch::AllNameItems(roots, job.names);
            job.made = true;
        }
    } catch (const std::bad_alloc&) {
        job.index.Clear(); // the search keeps the index it has; the next change tries again
        std::vector<const ListItem*>().swap(job.names);
        job.failed = true;
    }
    if (!job.made)
        jobsStopped++;
    job.ended.Set();
    // The window takes it; a window gone takes nothing, and the job goes with this thread.
    (void)PlvPayloads::PostCommand(job.target, MsgProgramIndex);
    return 0;
}

// Begins a job for the shown tree and the left panel's rows unless one runs: one for other rows or
// another tree is told to stop, and its end begins the next.
void BeginIndex()
{
    ProgramIndex& kept = KeptIndex();
    if (!CurrentTree || IndexIsCurrent(kept))
        return;
    if (kept.failedTree == CurrentTree && kept.failedChange == PlvLeftPanel::RowsChangeCount())
        return;
    if (kept.job) {
        if (!JobIsCurrent(*kept.job))
            kept.job->stop = true;
        return;
    }
    auto job = std::make_shared<IndexJob>();
    try {
        job->tree = *CurrentTree;
    } catch (const std::bad_alloc&) {
        PlvLog::Print("menu", "search: no memory for the index's copy of the programs");
        return;
    }
    job->leftRows = PlvLeftPanel::SearchRows();
    job->shownTree = CurrentTree;
    job->leftChange = PlvLeftPanel::RowsChangeCount();
    job->target = ResultsView.hwnd;
    // The thread holds the job until it ends: a window that goes may let it go.
    auto* held = new std::shared_ptr<IndexJob>(job);
    HANDLE thread = CreateThread(nullptr, 0, MakeIndex, held, 0, nullptr);
    if (!thread) {
        delete held;
        PlvLog::Print("menu", "search: no thread for the index (Windows error %lu)", GetLastError());
        return;
    }
    CloseHandle(thread);
    kept.job = std::move(job);
    kept.counts.begun++;
}

PlvSearch::HitList ProgramHits(const SearchResultsState& state)
{
    return ProgramHitsFor(state.mode, state.query);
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

// Fills the results again, the selection kept on the same row (the Run row stays the Run row) and
// the list where it was, after change() gave them new parts.
template <typename Change>
void RefillKeepingSelection(SearchResultsState& state, Change change)
{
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
    change();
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

} // namespace

PlvSearch::HitList ProgramHitsFor(int32_t mode, const std::wstring& text)
{
    if (!CurrentTree)
        return {};
    PrepareProgramIndex();
    ProgramIndex& kept = KeptIndex();
    return kept.built ? kept.index.Find(mode, text) : PlvSearch::HitList();
}

void StartProgramIndex()
{
    BeginIndex();
}

void PrepareProgramIndex()
{
    // Nothing is copied or compared here: the change count says whether the left panel's rows are
    // those of the index (looks that arrive change only the rows' icons and missing marks, which the
    // hits read from the rows themselves).
    BeginIndex();
}

void TakeProgramIndex()
{
    ProgramIndex& kept = KeptIndex();
    if (!kept.job || !kept.job->ended.IsSet())
        return;
    std::shared_ptr<IndexJob> job = std::move(kept.job);
    if (job->failed) {
        kept.failedTree = job->shownTree;
        kept.failedChange = job->leftChange;
    }
    if (job->made && CurrentTree && job->shownTree == CurrentTree) {
        const std::vector<PlvSearch::SearchRoot> roots = PlvSearch::SearchRoots(CurrentTree, job->leftRows.get());
        auto take = [&] {
            // Pointed at the shown tree; false when a name changed in it since the copy was made. The left
            // panel's rows (the last root) are the job's own and are taken without a walk: a panel of a
            // hundred thousand rows held the window's thread for a tenth of a second here.
            if (!kept.index.TakeFrom(job->index, roots, 1, &job->names))
                return;
            kept.built = true;
            kept.tree = CurrentTree;
            kept.leftRows = job->leftRows;
            kept.leftChange = job->leftChange;
            kept.names = std::move(job->names);
            kept.counts.taken++;
        };
        if (SearchResultsShown())
            RefillKeepingSelection(SearchState(), take);
        else
            take();
        // The rows shown were made again from the new index (their pop-ups closed): nothing points
        // into the tree before it now.
        if (kept.tree == CurrentTree)
            kept.formerTree.reset();
        if (IndexIsCurrent(kept))
            PlvLog::Print("menu", "search: the index is current: %zu names, %zu left panel rows", kept.names.size(),
                          kept.leftRows ? kept.leftRows->children.size() : size_t{0});
    }
    BeginIndex();
}

bool WaitForProgramIndex(unsigned long ms)
{
    const ULONGLONG deadline = GetTickCount64() + ms;
    ProgramIndex& kept = KeptIndex();
    while (!IndexIsCurrent(kept)) {
        BeginIndex();
        const ULONGLONG now = GetTickCount64();
        if (!kept.job || now >= deadline ||
            !kept.job->ended.WaitFor(std::chrono::milliseconds(deadline - now)))
            return false;
        TakeProgramIndex();
    }
    return true;
}

void KeepFormerTree(ProgramsTree* tree)
{
    ProgramIndex& kept = KeptIndex();
    if (tree && kept.built && kept.tree == tree) {
        // Its index is searched until the new tree's is taken.
        kept.formerTree.reset(tree);
        return;
    }
    delete tree;
}

ProgramIndexCounts ProgramIndexState()
{
    ProgramIndex& kept = KeptIndex();
    ProgramIndexCounts counts = kept.counts;
    counts.stopped = jobsStopped.load();
    counts.running = kept.job && !kept.job->ended.IsSet();
    counts.current = IndexIsCurrent(kept);
    return counts;
}

void SetProgramIndexHook(ProgramIndexHook hook)
{
    indexHook = hook;
}

const std::vector<const ListItem*>& ProgramNames()
{
    // A name pinned only in the left panel is a candidate too.
    PrepareProgramIndex();
    return KeptIndex().names;
}

int32_t FindProgramName(int32_t mode, const std::wstring& text, int32_t start)
{
    PrepareProgramIndex();
    ProgramIndex& kept = KeptIndex();
    // The names are the index's entries, one for one, in its walk order.
    return kept.built ? kept.index.FirstMatch(mode, text, start) : -1;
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
    if (std::shared_ptr<IndexJob> job = std::move(kept.job)) {
        // It reads no disk and stops within a few names; a closing window waits no longer than for a
        // file's read, and one that runs on then goes with its own copies.
        job->stop = true;
        if (!job->ended.WaitFor(std::chrono::milliseconds(PlvFileReads::ReadLimitMs)))
            PlvLog::Print("menu", "search: the index's worker did not stop in time and was let go");
    }
    kept.index.Clear();
    kept.built = false;
    kept.tree = nullptr;
    kept.failedTree = nullptr;
    kept.formerTree.reset();
    kept.leftRows.reset();
    kept.names.clear();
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
    if (items.empty()) {
        state.fileResults.clear();
        state.fileResultsQuery = query;
        state.fileResultsMode = mode;
        return;
    }
    // The user may have moved the selection while the files were searched: it stays on the same
    // row, wherever the new files put it.
    RefillKeepingSelection(state, [&] {
        state.fileResults = std::move(items);
        state.fileResultsQuery = query;
        state.fileResultsMode = mode;
    });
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
