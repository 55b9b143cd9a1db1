#pragma once
// The user's own rows of the left panel: the row record, its text form under LeftPanel\Rows with
// a process-wide cache, the slot edits and the move rule, the hit test, the fitting of the rows
// into the panel's height (spaces dropped while the rows do not fit, empty slots added while they
// do), the lock flag and the one-step undo of the last move. UI thread only; no window.
#include "programs/items/ListItem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace PlvLeftUser {

// Kinds of a row.
inline constexpr int32_t RowSpace = 0;
inline constexpr int32_t RowSmallSpace = 1;
inline constexpr int32_t RowLine = 2;
inline constexpr int32_t RowFile = 3;
inline constexpr int32_t RowFolder = 4;
inline constexpr int32_t RowCollection = 5;

struct Row {
    int32_t kind = RowSpace;
    std::wstring name;
    std::wstring path;
};

// Where a dragged row is to go: a slot index (-1 nowhere) and a mark.
inline constexpr int32_t MarkNone = 0;   // on the slot itself (empty, or past the rows)
inline constexpr int32_t MarkBefore = 1; // the upper half of an occupied row
inline constexpr int32_t MarkAfter = 2;  // its lower half
struct DropPlace {
    int32_t index = -1;
    int32_t mark = MarkNone;
};

// The fitting never shows a slot further than this past the rows, so no edit may reach one.
inline constexpr int32_t MaxSlotsPast = 400;

inline bool HasTarget(const Row& row) { return row.kind >= RowFile && row.kind <= RowCollection; }
inline bool IsFileOrFolder(const Row& row) { return row.kind == RowFile || row.kind == RowFolder; }
inline bool IsCollection(const Row& row) { return row.kind == RowCollection; }
inline bool IsSpace(const Row& row) { return row.kind == RowSpace || row.kind == RowSmallSpace; }

// The stored rows, read from the registry on the first call and served from the cache after.
const std::vector<Row>& ReadRows();
// The rows as stored now, read afresh: on any thread (the cache is the window thread's).
std::vector<Row> ReadStoredRows();
// What the search reads of the file and folder rows: entries named and located like their rows.
std::vector<ListItem> SearchEntries(const std::vector<Row>& rows);
// Writes the rows (trailing spaces dropped); on success the cache holds them. Rows stored by
// another copy since the cache was read are kept: the change from the cache to rows is made on
// them.
[[nodiscard]] bool WriteRows(const std::vector<Row>& rows);
// Empties the cache so that the next read goes to the registry (a test that resets the key).
void ForgetCache();
// Changes whenever the cache does (a read, a write, a forget): what is worked out from all the rows is
// kept while it stays the same.
uint32_t RowsGeneration();
// A test seam under WriteRows: when set and returning true, the write is refused as the registry
// refuses one (Wine enforces no key security).
using RefuseWrite = bool (*)();
void SetRefuseWrite(RefuseWrite refuse);

[[nodiscard]] bool ParseRow(const std::wstring& text, Row& row);
std::wstring RowText(const Row& row);
std::wstring WithoutTabs(const std::wstring& text);

bool IsLocked();
[[nodiscard]] bool SetLocked(bool on);

// Edits of a caller's list; each returns false and leaves the list as it was when refused.
[[nodiscard]] bool ClearRow(std::vector<Row>& rows, int32_t index);
[[nodiscard]] bool InsertRow(std::vector<Row>& rows, int32_t index, int32_t kind);
[[nodiscard]] bool RemoveSpace(std::vector<Row>& rows, int32_t index);
[[nodiscard]] bool PutRow(std::vector<Row>& rows, int32_t index, const Row& row);
[[nodiscard]] bool SwapRows(std::vector<Row>& rows, int32_t from, int32_t to);
[[nodiscard]] bool RenameRow(std::vector<Row>& rows, int32_t index, const std::wstring& name);
// 0 refused, 1 nothing changed, 2 changed (finalIndex, when given, receives the row's index).
int MoveRow(std::vector<Row>& rows, int32_t from, const Row& newRow, DropPlace place, int32_t* finalIndex);

// The drop place at y from the top of the first shown row.
DropPlace RowAt(const std::vector<Row>& rows, const std::vector<int32_t>& shown, int y, int rowHeight);
// The last shown empty slot (or slot past the rows); the number of rows when there is none.
int32_t LastFreeSlot(const std::vector<Row>& rows, const std::vector<int32_t>& shown);
// The shown index just before (up) or after the given one; -1 at the ends or when not shown.
int32_t NeighbourIndex(const std::vector<int32_t>& shown, int32_t index, bool up);
bool SameRows(const std::vector<Row>& a, const std::vector<Row>& b);

// A new file or folder row for a path, named as the shell would name it.
Row RowForPath(const std::wstring& path, bool isFolder);
// True only when the path surely does not exist: network paths, unknown drives and drives
// without a medium count as present.
bool PathIsMissing(const std::wstring& path);
// The same through a bounded reader (PlvFileReads), for a worker: a drive that does not answer within
// the reader's limit counts as present, and answered (when given) is set false.
bool PathIsMissingWithin(const std::wstring& path, bool* answered = nullptr);
// The same for a path whose drive's type (GetDriveTypeW of its root) the caller has asked already: a
// worker that looks at many paths asks each drive once, as under Wine every ask is a call to another
// process.
bool PathIsMissingOn(const std::wstring& path, unsigned int driveType);
bool PathIsMissingWithin(const std::wstring& path, unsigned int driveType, bool* answered);

// The one-step undo of the last move.
void KeepUndo(const std::vector<Row>& rows);
bool HasUndo();
[[nodiscard]] bool TakeUndo(std::vector<Row>& rows);
void ForgetUndo();

// The height a set of shown indices needs.
using HeightOf = std::function<int(const std::vector<int32_t>& shown)>;

// Half the row height for a small space, else the row height.
int RowHeight(const Row& row, int rowHeight);
// The sum over the shown indices; an index outside the rows counts a whole row.
int RowsHeight(const std::vector<Row>& rows, const std::vector<int32_t>& shown, int rowHeight);

// Every space and small space is a candidate of its own.
std::vector<int32_t> ShownRows(const std::vector<Row>& rows, int height, const HeightOf& heightOf);
// Hides candidates (leading ones from the top, the rest from the bottom up) while the rows are
// taller than the height, then appends empty slots past the rows while they fit (at most 400).
std::vector<int32_t> FitRows(const std::vector<Row>& rows, int height,
                             const std::vector<std::vector<int32_t>>& candidates, const HeightOf& heightOf);

// FitRows worked out once for a set of rows whose candidates are runs of spaces that each take just
// their own height away when hidden (a space in list view, a line of empty tiles in icon view): the
// rows' height, the candidates in the order the fitting hides them with the height each takes, and
// what the empty slots past the rows add. Any height is then answered without a pass over the rows,
// and the rows shown at it with one: a large panel asked at every height a fit tries, or at every size
// its window takes, was fitted row by row each time.
class FitPlan {
public:
    // While it is made, in the rows' order: a candidate, the rows [begin, end), all of them spaces.
    void AddCandidate(int32_t begin, int32_t end, int64_t height);
    // Then the rows' count, their height, the first row that is no space (the candidates before it are
    // hidden first, from the top, the others from the bottom up) and the empty slots: each slotsPerStep
    // of them add slotStep, the first none where the rows end in a line of tiles with room for one more.
    void Finish(int32_t rowCount, int64_t allHeight, int32_t firstStanding, int64_t slotStep, int32_t slotsPerStep,
                bool halfLine);

    int32_t RowCount() const { return rowCount_; }
    // How many candidates the fitting hides at the height.
    size_t HiddenAt(int height) const;
    // The shown rows' height at the height, without the empty slots.
    int64_t RowsHeightAt(int height) const;
    // How many empty slots the fitting adds past the rows at the height (at most MaxSlotsPast).
    int32_t SlotsAt(int height) const;
    // What FitRows gives at the height: the rows not hidden, in order, then the slots.
    std::vector<int32_t> ShownAt(int height) const;

private:
    bool Hidden(size_t candidate, size_t hidden) const;

    int32_t rowCount_ = 0;
    int64_t allHeight_ = 0;
    std::vector<int32_t> begins_, ends_; // the candidates in the rows' order
    std::vector<int64_t> heights_;       // theirs while the plan is made
    size_t leading_ = 0;                 // the candidates before the first row that is no space
    std::vector<int64_t> taken_;         // [k]: the height the first k candidates hidden take away
    int64_t slotStep_ = 0;
    int32_t slotsPerStep_ = 1;
    bool halfLine_ = false;
};

// The plan of list view: every space a candidate of its own, each row of its RowHeight.
FitPlan ListFitPlan(const std::vector<Row>& rows, int rowHeight);

} // namespace PlvLeftUser

namespace PlvLeftPanel {

// Where a dragged row or item was taken from, so that it can be removed there once placed. The
// bottom panel's drag state keeps one, so it stands with the rows' store.
struct MovedSource {
    int32_t rowIndex = -1;
    std::wstring rowPath;
    std::wstring collectionId;
    std::wstring itemPath;
    std::wstring itemName;
};

} // namespace PlvLeftPanel
