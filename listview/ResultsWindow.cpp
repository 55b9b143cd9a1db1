// The search results list window: filled from the search model, shown in place of the left
// panel's lists while the search box holds text, and started from the search box's keys.
#include "launch/Launch.h"
#include "listview/LeftPanel.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "listview/ResultsHead.h"
#include "listview/Scroll.h"
#include "panels/LeftPanel.h"
#include "search/FileSearch.h"
#include "search/Matcher.h"
#include "search/SearchWorker.h"
#include "search/SettingsItems.h"
#include "search/WebSearch.h"
#include "app/lang/Lang.h"

#include <shellapi.h>

#include <algorithm>

namespace PlvList {

namespace {

void ClosePopupsOfResults()
{
    if (CascadeRoot == &ResultsView)
        ClosePopups(1);
}

// The names of the shown tree and of the left panel's entries, folded once for every keystroke
// that follows: made again for a new tree, or when the left panel's entries changed.
struct ProgramIndex {
    PlvSearch::NameIndex index;
    ListItem leftRoot; // the hits of the left panel point into it
    bool built = false;
    std::vector<std::wstring> names; // the search box's candidates
    bool namesMade = false;
};

ProgramIndex& KeptIndex()
{
    static ProgramIndex kept;
    return kept;
}

// Every field a result row copies (the left panel's copies have no children).
bool SameRow(const ListItem& a, const ListItem& b)
{
    return a.name == b.name && a.path == b.path && a.sourcePaths == b.sourcePaths && a.isFolder == b.isFolder &&
           a.iconIndex == b.iconIndex && a.isShellFolder == b.isShellFolder && a.opensInExplorer == b.opensInExplorer &&
           a.childrenRead == b.childrenRead && a.kind == b.kind && a.isMissing == b.isMissing && a.note == b.note &&
           a.groupId == b.groupId && a.groupName == b.groupName && a.extraId == b.extraId &&
           a.arguments == b.arguments && a.runAsAdmin == b.runAsAdmin && a.isRecent == b.isRecent &&
           a.collectionId == b.collectionId && a.newestTime == b.newestTime;
}

bool SameRows(const std::vector<ListItem>& a, const std::vector<ListItem>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameRow);
}

std::vector<ListItem> ProgramRows(const SearchResultsState& state, std::vector<const ListItem*>& sources)
{
    std::vector<ListItem> rows;
    sources.clear();
    if (!CurrentTree)
        return rows;
    PrepareProgramIndex();
    std::vector<SearchHit> hits = KeptIndex().index.Match(state.mode, state.query);
    rows.reserve(hits.size());
    sources.reserve(hits.size());
    for (SearchHit& hit : hits) {
        sources.push_back(hit.item);
        rows.push_back(ResultRowFromHit(std::move(hit)));
    }
    return rows;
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
    std::vector<const ListItem*> sources;
    std::vector<ListItem> programs = state.patternValid ? ProgramRows(state, sources) : std::vector<ListItem>{};
    BuildResultRows(state, std::move(programs), SettingRows(state), PlvSearch::SearchFilesOn(), RunRowIcon());
    state.rowSources = std::move(sources);
    ResultsView.root = &state.resultsRoot;
    ResultsView.openRow = ResultsView.pressedRow = -1;
}

} // namespace

void PrepareProgramIndex()
{
    if (!CurrentTree)
        return;
    ProgramIndex& kept = KeptIndex();
    ListItem leftRoot;
    PlvSearch::SearchRoots(leftRoot, CurrentTree, PlvLeftPanel::RowItems());
    if (kept.built && SameRows(kept.leftRoot.children, leftRoot.children))
        return;
    // The rows shown may point into the left panel's old copies.
    SearchState().rowSources.clear();
    kept.leftRoot = std::move(leftRoot);
    kept.index.Build(PlvSearch::SearchRoots(kept.leftRoot, CurrentTree, PlvLeftPanel::RowItems()));
    kept.built = true;
}

const std::vector<std::wstring>& ProgramNames()
{
    ProgramIndex& kept = KeptIndex();
    if (!kept.namesMade && CurrentTree) {
        kept.names = PlvSearch::AllProgramNames(CurrentTree, {});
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
    SearchState().rowSources.clear();
    kept.index.Clear();
    kept.leftRoot = ListItem();
    kept.built = false;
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
    std::vector<ListItem> oldRows = Rows(ResultsView);
    int32_t oldSelection = ResultsView.hoverRow;
    int32_t oldRunRow = state.runRowIndex;
    int32_t oldKeyboard = ResultsView.keyboardRow;
    int32_t oldFirst = ResultsView.firstRow;
    Refill(state);
    const std::vector<ListItem>& rows = Rows(ResultsView);
    ResultsView.hoverRow = KeptSelection(oldRows, oldSelection, oldRunRow, rows, state.runRowIndex);
    if (oldKeyboard >= 0)
        ResultsView.keyboardRow = KeptSelection(oldRows, oldKeyboard, oldRunRow, rows, state.runRowIndex);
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
    SetHover(ResultsView, s, false);
    int32_t first = FirstRowShowing(ResultsView.firstRow, s, visible);
    if (first != ResultsView.firstRow)
        ScrollToRow(ResultsView, first);
    return true;
}

bool ActivateSearchResult(bool keepOpen)
{
    if (!SearchResultsShown())
        return false;
    SearchResultsState& state = SearchState();
    const std::vector<ListItem>& rows = Rows(ResultsView);
    int32_t selection = ResultsView.hoverRow;
    if (selection < 0 || selection >= static_cast<int32_t>(rows.size()))
        return false;
    const ListItem& row = rows[static_cast<size_t>(selection)];
    std::wstring target = row.isFolder && !row.isShellFolder ? DefaultTargetShown(ResultsView, row) : std::wstring();
    ResultActivation action = DecideActivation(rows, selection, state.runRowIndex, target);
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
