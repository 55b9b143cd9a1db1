#pragma once
// The search results list: what it holds for a typed text (program hits, Windows settings, the
// indexed files the worker reported, then the 'Run "text"' row), which row is selected, what the
// keys do to the selection and what Enter starts. The model here is pure; the functions that
// drive the list windows sit at the end of this header.
#include "listview/ListView.h"
#include "programs/items/ListItem.h"
#include "programs/ProgramsView.h"
#include "search/Matcher.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace PlvList {

// At most this many Windows settings are offered.
inline constexpr int32_t MaxSettingRows = 8;

// The search the results list shows (module state of the list control, UI thread only). Its
// rows are the program hits, each made into a row when it is first read, then resultsRoot's
// children; the list reads them as its row source.
struct SearchResultsState final : RowSource {
    std::wstring query;
    int32_t mode = 0;          // 0 wildcards, 1 plain text, 2 regular expression
    bool patternValid = false; // without it only the Run row is offered
    int32_t fileSequence = 0;  // of the last query handed to the worker
    std::vector<ListItem> fileResults;
    std::wstring fileResultsQuery;
    int32_t fileResultsMode = -1;
    ListItem resultsRoot; // its children are the rows after the program hits
    int32_t runRowIndex = -1;
    // Per program row given as a row (they come first), the tree item it stands for: rows carry
    // no children, so a folder row's pop-up and icon read the tree's folder. Valid while the
    // tree is shown. Program hits need none: a hit knows its item.
    std::vector<const ListItem*> rowSources;
    // The program hits, the first rows; valid while the index they came from is kept.
    PlvSearch::HitList programHits;
    std::unordered_map<int32_t, ListItem> madeRows; // by row, the hits read so far

    int32_t Count() override;
    const ListItem& At(int32_t row) override;
    const ListItem* Made(int32_t row) override;
    // Makes every hit a row of resultsRoot for good (see FreezeResultRows).
    const std::vector<ListItem>& All() override;
};

SearchResultsState& SearchState();

// The whole search forgotten: what hiding the results leaves.
void ForgetSearch(SearchResultsState& state);

// A program hit as a row: the matched item without its children, named as the hit (with its
// folder when two hits share a name), its note the root's name.
ListItem ResultRowFromHit(const SearchHit& hit);
ListItem ResultRowFromHit(SearchHit&& hit);
// The item whose children a row of the results shows: the tree's own folder for a program row,
// the row itself for any other.
const ListItem& ResultRowFolder(const SearchResultsState& state, int32_t row, const ListItem& shown);

// The rows for the state's query: the program rows and settings given (both only while the pattern
// is valid), the kept files when the file search is on and they were found for this very query and
// mode, then the Run row with the given icon. Sets resultsRoot (a folder) and runRowIndex.
void BuildResultRows(SearchResultsState& state, std::vector<ListItem> programRows, std::vector<ListItem> settingRows,
                     bool filesOn, int32_t runIcon);
// The same with the program rows as hits, each made into a row (ResultRowFromHit) only when read.
void BuildHitRows(SearchResultsState& state, PlvSearch::HitList programHits, std::vector<ListItem> settingRows,
                  bool filesOn, int32_t runIcon);
// Every program hit made a row of resultsRoot, with its tree item in rowSources: the rows then
// need the hits' index no more (the rows read so far are kept as they are). The rows keep their
// places.
void FreezeResultRows(SearchResultsState& state);
// The program hits forgotten without making them rows, for a refill that replaces them: the rows
// after them stay, the Run row keeps its index among them.
void DropResultHits(SearchResultsState& state);
// The shown rows' copies of the icons that arrived: the rows with one of the icons' paths take it,
// as ProgramsView::ApplyIcons gives it to the tree; rows not made yet read it from the tree
// when they are made. The rows changed are added to changed.
void ApplyIconsToResultRows(SearchResultsState& state, const ProgramsView::ProgramIcons& icons,
                            std::vector<const ListItem*>& changed);

// Whether a new text (already stored in the state) must go to the file-search worker.
// Regular expressions never search files.
bool NeedsFileQuery(const SearchResultsState& state, bool filesOn);

// Whether the worker's answer belongs to what the list shows now: the last sequence handed out,
// the same query, the same mode (a wildcard answer arriving after a switch to Regex is not a Regex
// result), and the list visible.
bool AcceptsFileResults(const SearchResultsState& state, int32_t sequence, const std::wstring& query, int32_t mode,
                        bool listVisible);

// The row that was selected before a refill, found again in the new rows by what it is: the Run
// row stays the Run row, any other row is found by its path (and its name among rows sharing the
// path); a row that is gone gives 0, as a fresh fill would. -1 when the new rows are empty.
int32_t KeptSelection(const std::vector<ListItem>& oldRows, int32_t oldSelection, int32_t oldRunRow,
                      const std::vector<ListItem>& newRows, int32_t newRunRow);
// The same in the state's rows, of which only those with the old row's path are made: oldRow is the
// row selected before (null for none), oldWasRun whether it was the Run row.
int32_t KeptSelection(const ListItem* oldRow, bool oldWasRun, SearchResultsState& state);

// The selection after Page Up, Page Down, Up or Down (v rows to a page), clamped to the rows;
// -1 for any other key or no rows.
int32_t MovedSelection(int32_t selection, int32_t rowCount, UINT key, int32_t visibleRows);

// The first shown row once the selection must be seen: unchanged while it is, else the selection
// at the top (moving up) or at the bottom (moving down).
int32_t FirstRowShowing(int32_t firstRow, int32_t selection, int32_t visibleRows);

// What Enter does with the selected result.
struct ResultActivation {
    enum Kind { Nothing, RunTyped, Start, OpenPopup };
    Kind kind = Nothing;
    ListItem item; // Start: the item started, built as a click on the row builds it
};
// defaultTarget: the program a folder row starts by default (empty: none).
ResultActivation DecideActivation(const std::vector<ListItem>& rows, int32_t selection, int32_t runRow,
                                  const std::wstring& defaultTarget);
// The same for the selected row itself (null: nothing selected).
ResultActivation DecideActivation(const ListItem* row, bool isRunRow, const std::wstring& defaultTarget);
// The start item of a row as a click builds it: name, path, arguments and run-as flag.
ListItem StartItemOf(const ListItem& row);

// --- the list windows -------------------------------------------------------------------------

// The icon of the Run row: the system's small application icon.
int32_t RunRowIcon();

// The programs' names folded for the search, with the left panel's rows: made on a worker whenever
// the shown tree or the panel's rows change (StartProgramIndex; PrepareProgramIndex at a keystroke
// begins one only when none was), and taken when the worker posts MsgProgramIndex to the results list
// (TakeProgramIndex), the shown results then filled again. Neither the window nor a keystroke waits
// for a fold: until the new index is taken, the search reads the one before, with the tree it was made
// for (KeepFormerTree) and the rows it points into. Forget before the lists go: it tells the worker to
// stop, waiting for it no longer than for a file's read.
void StartProgramIndex();
void PrepareProgramIndex();
void TakeProgramIndex();
void ForgetProgramIndex();
// The programs' hits for a text, as the results list finds them at a keystroke.
PlvSearch::HitList ProgramHitsFor(int32_t mode, const std::wstring& text);
// The tree the shown one replaced: kept while the search's index points into it, else deleted.
void KeepFormerTree(ProgramsTree* tree);
// For a caller without the results list's window (the search bench): waits up to ms for the index
// of the shown tree and rows, taking it; false when it is not made by then.
bool WaitForProgramIndex(unsigned long ms);
struct ProgramIndexCounts {
    uint32_t begun = 0;   // workers begun
    uint32_t stopped = 0; // workers that ended without an index (told to stop)
    uint32_t taken = 0;   // indexes taken by the window's thread
    bool running = false; // a worker runs now
    bool current = false; // the index searched is of the shown tree and the panel's rows
};
ProgramIndexCounts ProgramIndexState();
// Runs on the worker before it folds (null: nothing); a test holds a fold with it.
using ProgramIndexHook = void (*)();
void SetProgramIndexHook(ProgramIndexHook hook);
// The entries whose names the search box completes from: PlvSearch::AllNameItems of the shown tree and
// the left panel's entries, made again for a new tree or when those entries changed, valid until then.
// Empty without a tree.
const std::vector<const ListItem*>& ProgramNames();
// PlvSearch::FindInItems over ProgramNames(), found from the index's folded names: a text that
// completes to none of a large left panel's names was tried on every name as it stands.
int32_t FindProgramName(int32_t mode, const std::wstring& text, int32_t start);
// ResultRowFolder of the shown results.
const ListItem& ShownResultFolder(int32_t row, const ListItem& shown);
// Runs and shows the search for the text, or hides the results for an empty text.
void ShowSearchResults(int32_t mode, const std::wstring& text, bool patternValid);
void HideSearchResults();
bool SearchResultsShown();
void FillSearchResults();
// Page Up, Page Down, Up and Down from the search box; false when not taken.
bool SearchResultsKey(UINT key);
// Enter in the search box; keepOpen is the Ctrl state.
bool ActivateSearchResult(bool keepOpen);
// Shift+Enter in the search box.
bool RunWebSearch(const std::wstring& query, bool keepOpen);
// The worker's answer (WM_APP+0x10): taken when it belongs to the current search.
void TakeFileResults(int32_t sequence, const std::wstring& query, int32_t mode, std::vector<ListItem> items);

// The place the programs list shows: a collection's key, or empty for the programs.
void ShowPlace(const std::wstring& key);
void SetPlace(const std::wstring& key);
std::wstring CurrentPlace();
std::wstring PlaceForDrop();
// For the search box: a key offered to the folder view first (Delete in the Recycle Bin), true
// when used; whether the programs list shows a folder.
bool ForwardWinKey(UINT key);
bool FolderViewOpen();
// Posts the drop's result code to the programs list, which tells the user.
bool ReportCollectionDrop(int code);
// A keyboard row kept across a change of rows: one past the end becomes the last row (-1
// without rows).
int32_t KeptKeyboardRow(int32_t row, int32_t rowCount);

} // namespace PlvList
