/*
 * Holds the rows of the search results, rebuilds them for a new query and decides what the
 * selection does. A row number runs over two ranges: first the program hits, made into rows only
 * when asked for, then the stored rows in resultsRoot, of which the run row is the last.
 * FreezeResultRows turns the hits into stored rows without changing a number. Hits point at items
 * of another tree, so those items have to live as long as the hits do.
 */
#include "listview/Results.h"

#include "search/Matcher.h"

#include <algorithm>

namespace PlvList {

SearchResultsState& SearchState()
{
    // Lives until the process ends: nothing at exit must find it destroyed.
    static SearchResultsState* state = new SearchResultsState;
    return *state;
}

int32_t SearchResultsState::Count()
{
    return static_cast<int32_t>(programHits.Size() + resultsRoot.children.size());
}

// The row must be below Count(); this is not checked. With 3 hits and 2 stored rows, row 4 is
// stored row 1. A hit's row is made at the first call and kept in madeRows.
const ListItem& SearchResultsState::At(int32_t row)
{
    const size_t hits = programHits.Size();
    if (row >= 0 && static_cast<size_t>(row) < hits) {
        auto made = madeRows.find(row);
        if (made == madeRows.end())
            made = madeRows.emplace(row, ResultRowFromHit(programHits.Hit(static_cast<size_t>(row)))).first;
        return made->second;
    }
    return resultsRoot.children[static_cast<size_t>(row) - hits];
}

// Never makes a row: null means out of range or a hit nobody has asked for yet.
const ListItem* SearchResultsState::Made(int32_t row)
{
    const size_t hits = programHits.Size();
    if (row < 0 || static_cast<size_t>(row) >= hits + resultsRoot.children.size())
        return nullptr;
    if (static_cast<size_t>(row) >= hits)
        return &resultsRoot.children[static_cast<size_t>(row) - hits];
    auto made = madeRows.find(row);
    return made == madeRows.end() ? nullptr : &made->second;
}

// After this call there are no hits left, only stored rows.
const std::vector<ListItem>& SearchResultsState::All()
{
    FreezeResultRows(*this);
    return resultsRoot.children;
}

// The hits' rows go in front of the stored ones, in the order they were numbered, so the selection
// and runRowIndex stay right.
void FreezeResultRows(SearchResultsState& state)
{
    const size_t hits = state.programHits.Size();
    if (hits == 0)
        return;
    std::vector<ListItem> rows;
    rows.reserve(hits + state.resultsRoot.children.size());
    std::vector<const ListItem*> sources;
    sources.reserve(hits);
    for (size_t i = 0; i < hits; i++) {
        // A row already made is moved over, which keeps the icon it may have been given since.
        auto made = state.madeRows.find(static_cast<int32_t>(i));
        if (made != state.madeRows.end())
            rows.push_back(std::move(made->second));
        else
            rows.push_back(ResultRowFromHit(state.programHits.Hit(i)));
        // A left panel row's pop-up reads the result's own row (ResultRowFolder).
        sources.push_back(state.programHits.RootKind(i) != 2 ? state.programHits.Item(i) : nullptr);
    }
    for (ListItem& row : state.resultsRoot.children)
        rows.push_back(std::move(row));
    state.resultsRoot.children = std::move(rows);
    // One entry for each former hit, found by row number; null where the row's own content counts.
    state.rowSources = std::move(sources);
    state.programHits = PlvSearch::HitList();
    state.madeRows.clear();
}

void DropResultHits(SearchResultsState& state)
{
    // Must run before the hits are cleared: with 3 hits, a run row at 5 moves to 2. -1 means no
    // run row and stays.
    if (state.runRowIndex >= 0)
        state.runRowIndex -= static_cast<int32_t>(state.programHits.Size());
    state.programHits = PlvSearch::HitList();
    state.madeRows.clear();
}

// Covers the stored rows and the hits' rows made so far. A row made later copies the icon of its
// item.
void ApplyIconsToResultRows(SearchResultsState& state, const ProgramsView::ProgramIcons& icons,
                            std::vector<const ListItem*>& changed)
{
    ProgramsView::ApplyIcons(state.resultsRoot, icons, &changed);
    std::vector<ListItem*> made;
    made.reserve(state.madeRows.size());
    for (auto& [row, item] : state.madeRows)
        made.push_back(&item);
    ProgramsView::ApplyIconsTo(made, icons, &changed);
}

// fileSequence stays as it is; a late answer to the old search is refused because its query
// differs from the empty one.
void ForgetSearch(SearchResultsState& state)
{
    state.query.clear();
    state.patternValid = false;
    state.fileResults.clear();
    state.fileResultsQuery.clear();
    state.fileResultsMode = -1;
    state.resultsRoot = ListItem();
    state.runRowIndex = -1;
    state.rowSources.clear();
    state.programHits = PlvSearch::HitList();
    state.madeRows.clear();
}

ListItem ResultRowFromHit(const SearchHit& hit)
{
    // Works on a copy, since the other overload moves the texts out of its hit.
    return ResultRowFromHit(SearchHit(hit));
}

ListItem ResultRowFromHit(SearchHit&& hit)
{
    ListItem row;
    // Without an item the row has only a name and a note.
    if (const ListItem* item = hit.item) {
        // Every field but the children: a folder's subtree stays in the tree (ResultRowFolder).
        row.path = item->path;
        row.sourcePaths = item->sourcePaths;
        row.isFolder = item->isFolder;
        row.iconIndex = item->iconIndex;
        row.isShellFolder = item->isShellFolder;
        row.opensInExplorer = item->opensInExplorer;
        row.childrenRead = item->childrenRead;
        row.kind = item->kind;
        row.isMissing = item->isMissing;
        row.groupId = item->groupId;
        row.groupName = item->groupName;
        row.extraId = item->extraId;
        row.arguments = item->arguments;
        row.runAsAdmin = item->runAsAdmin;
        row.isRecent = item->isRecent;
        row.collectionId = item->collectionId;
        row.newestTime = item->newestTime;
    }
    // A left panel row is found as it is, not as a folder the list reads: its pop-up shows what the
    // row itself holds.
    if (hit.rootKind == 2)
        row.isShellFolder = false;
    row.name = std::move(hit.name);
    row.note = std::move(hit.rootName);
    return row;
}

// Finds the item whose children a pop-up shows, as the row itself was made without them: the hit's
// item while there are hits, the kept source after a freeze, else the row as shown.
const ListItem& ResultRowFolder(const SearchResultsState& state, int32_t row, const ListItem& shown)
{
    if (row >= 0 && static_cast<size_t>(row) < state.programHits.Size()) {
        // The left panel's row is the panel's own: what its pop-up reads stays in the result's row.
        const ListItem* item = state.programHits.Item(static_cast<size_t>(row));
        return item && state.programHits.RootKind(static_cast<size_t>(row)) != 2 ? *item : shown;
    }
    if (row >= 0 && static_cast<size_t>(row) < state.rowSources.size() && state.rowSources[static_cast<size_t>(row)])
        return *state.rowSources[static_cast<size_t>(row)];
    return shown;
}

// For programs given as finished rows: builds the rest with no hits, then puts the programs in
// front.
void BuildResultRows(SearchResultsState& state, std::vector<ListItem> programRows, std::vector<ListItem> settingRows,
                     bool filesOn, int32_t runIcon)
{
    BuildHitRows(state, PlvSearch::HitList(), std::move(settingRows), filesOn, runIcon);
    if (state.patternValid) {
        std::vector<ListItem>& rows = state.resultsRoot.children;
        rows.insert(rows.begin(), std::make_move_iterator(programRows.begin()),
                    std::make_move_iterator(programRows.end()));
        // The run row moves back by the rows put in front: 4 programs move it from 2 to 6.
        state.runRowIndex += static_cast<int32_t>(programRows.size());
    }
}

void BuildHitRows(SearchResultsState& state, PlvSearch::HitList programHits, std::vector<ListItem> settingRows,
                  bool filesOn, int32_t runIcon)
{
    // The made rows are kept by row number and would be wrong for the new hits.
    state.madeRows.clear();
    state.programHits = state.patternValid ? std::move(programHits) : PlvSearch::HitList();
    ListItem root;
    root.isFolder = true;
    if (state.patternValid) {
        if (settingRows.size() > static_cast<size_t>(MaxSettingRows))
            settingRows.resize(static_cast<size_t>(MaxSettingRows));
        for (ListItem& row : settingRows)
            root.children.push_back(std::move(row));
        // File results count only for the query and mode they were found with. They are copied, so
        // a rebuild for the same query can use them again.
        if (filesOn && state.fileResultsQuery == state.query && state.fileResultsMode == state.mode)
            root.children.insert(root.children.end(), state.fileResults.begin(), state.fileResults.end());
    }
    // The run row is added for an invalid pattern too, where it is the only row.
    ListItem run;
    run.name = PlvSearch::RunRowLabel(state.query);
    run.iconIndex = runIcon;
    root.children.push_back(std::move(run));
    // 3 hits, 2 settings and the run row give 3 + 3 - 1 = 5, the last row.
    state.runRowIndex = static_cast<int32_t>(state.programHits.Size() + root.children.size()) - 1;
    state.resultsRoot = std::move(root);
}

// False when the stored results already answer this query in this mode, so a rebuild doesn't ask
// again.
bool NeedsFileQuery(const SearchResultsState& state, bool filesOn)
{
    return state.patternValid && filesOn && state.mode != PlvSearch::ModeRegex && !state.query.empty() &&
           (state.query != state.fileResultsQuery || state.mode != state.fileResultsMode);
}

// The sequence number turns away answers to older requests; query and mode must still be the
// current ones as well.
bool AcceptsFileResults(const SearchResultsState& state, int32_t sequence, const std::wstring& query, int32_t mode,
                        bool listVisible)
{
    return listVisible && sequence == state.fileSequence && query == state.query && mode == state.mode &&
           mode != PlvSearch::ModeRegex;
}

// Finds the old selection among the new rows: the same path and name first, then the first row
// with the same path, else row 0. -1 only when there are no rows.
int32_t KeptSelection(const std::vector<ListItem>& oldRows, int32_t oldSelection, int32_t oldRunRow,
                      const std::vector<ListItem>& newRows, int32_t newRunRow)
{
    int32_t count = static_cast<int32_t>(newRows.size());
    if (count == 0)
        return -1;
    if (oldSelection < 0 || oldSelection >= static_cast<int32_t>(oldRows.size()))
        return 0;
    if (oldSelection == oldRunRow)
        return newRunRow >= 0 && newRunRow < count ? newRunRow : 0;
    const ListItem& old = oldRows[static_cast<size_t>(oldSelection)];
    int32_t samePath = -1;
    for (int32_t i = 0; i < count; i++) {
        // The run row has no path and could otherwise match any old row without one.
        if (i == newRunRow)
            continue;
        const ListItem& row = newRows[static_cast<size_t>(i)];
        if (row.path != old.path)
            continue;
        if (row.name == old.name)
            return i;
        if (samePath < 0)
            samePath = i;
    }
    return samePath >= 0 ? samePath : 0;
}

// The same choice without making a row for every hit. oldRow is read after the rebuild, so it must
// not point at a row that the rebuild destroyed.
int32_t KeptSelection(const ListItem* oldRow, bool oldWasRun, SearchResultsState& state)
{
    const int32_t count = state.Count();
    if (count == 0)
        return -1;
    if (!oldRow)
        return 0;
    const int32_t newRunRow = state.runRowIndex;
    if (oldWasRun)
        return newRunRow >= 0 && newRunRow < count ? newRunRow : 0;
    // A hit's row has its item's path: only the hits with the old path are made into rows.
    int32_t samePath = -1;
    for (int32_t i = 0; i < count; i++) {
        if (i == newRunRow)
            continue;
        if (static_cast<size_t>(i) < state.programHits.Size()) {
            const ListItem* item = state.programHits.Item(static_cast<size_t>(i));
            if (!item || item->path != oldRow->path)
                continue;
        }
        const ListItem& row = state.At(i);
        if (row.path != oldRow->path)
            continue;
        if (row.name == oldRow->name)
            return i;
        if (samePath < 0)
            samePath = i;
    }
    return samePath >= 0 ? samePath : 0;
}

// Row 7 of 5 becomes 4, and any row of an empty list becomes -1; -1 stays.
int32_t KeptKeyboardRow(int32_t row, int32_t rowCount)
{
    return row >= rowCount ? rowCount - 1 : row;
}

// -1 means the key is not one of these four, or there are no rows.
int32_t MovedSelection(int32_t selection, int32_t rowCount, UINT key, int32_t visibleRows)
{
    if (rowCount <= 0)
        return -1;
    // No selection counts as row 0, so Down then gives row 1. The wide type keeps the sums from
    // overflowing before the clamp.
    long long s = std::max(selection, 0);
    long long v = std::max(visibleRows, 1);
    switch (key) {
    case VK_PRIOR:
        s -= v;
        break;
    case VK_NEXT:
        s += v;
        break;
    case VK_UP:
        s -= 1;
        break;
    case VK_DOWN:
        s += 1;
        break;
    default:
        return -1;
    }
    // Page Down from row 8 of 10 with 5 visible gives 13, cut to 9.
    return static_cast<int32_t>(std::clamp<long long>(s, 0, rowCount - 1));
}

// Scrolls no further than needed. With 5 visible rows from 3 on, selecting 12 gives 8, so that 12
// is the last one shown.
int32_t FirstRowShowing(int32_t firstRow, int32_t selection, int32_t visibleRows)
{
    int32_t v = std::max(visibleRows, 1);
    if (selection < firstRow)
        return selection;
    if (selection >= firstRow + v)
        return selection - v + 1;
    return firstRow;
}

// Takes only what a start needs; the children and the note are left behind.
ListItem StartItemOf(const ListItem& row)
{
    ListItem item;
    item.name = row.name;
    item.path = row.path;
    item.arguments = row.arguments;
    item.runAsAdmin = row.runAsAdmin;
    return item;
}

ResultActivation DecideActivation(const std::vector<ListItem>& rows, int32_t selection, int32_t runRow,
                                  const std::wstring& defaultTarget)
{
    if (selection < 0 || selection >= static_cast<int32_t>(rows.size()))
        return ResultActivation{};
    return DecideActivation(&rows[static_cast<size_t>(selection)], selection == runRow, defaultTarget);
}

ResultActivation DecideActivation(const ListItem* selected, bool isRunRow, const std::wstring& defaultTarget)
{
    ResultActivation action;
    // Without a selected row the caller gets a ResultActivation with its default values.
    if (!selected)
        return action;
    if (isRunRow) {
        action.kind = ResultActivation::RunTyped;
        return action;
    }
    const ListItem& row = *selected;
    action.item = StartItemOf(row);
    // A folder of the list opens as a pop-up unless it has a default program, which then starts in
    // its place. Shell folders are started like programs.
    if (row.isFolder && !row.isShellFolder) {
        if (defaultTarget.empty()) {
            action.kind = ResultActivation::OpenPopup;
            return action;
        }
        action.item.path = defaultTarget;
        action.item.arguments.clear(); // the folder's default program starts with its own
    }
    action.kind = ResultActivation::Start;
    return action;
}

} // namespace PlvList
