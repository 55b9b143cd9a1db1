/*
 * Keeps the left panel's rows as a vector indexed by slot, with the gaps stored as rows of their
 * own, and turns that vector into registry text and back. The edit functions change a caller's
 * vector and store nothing; WriteRows merges it with what is stored, writes it and then replaces
 * the cache. The fitting turns rows and a height into a list of shown indices, which the hit test
 * and the neighbour and free slot lookups take in turn. An index in that list at or past the row
 * count stands for an empty slot, and putting a row there grows the vector. The cache, the undo
 * rows and the refusal hook are unlocked variables, so a worker may call just the functions that
 * leave them alone, such as ReadStoredRows and the missing-path checks.
 */
#include "panels/LeftUser.h"

#include "base/FileReads.h"
#include "base/ListMerge.h"
#include "base/Registry.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "launch/shell/Apps.h"

#include <windows.h>

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <memory>

namespace PlvLeftUser {

namespace {

bool IsSpaceAt(const std::vector<Row>& rows, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < rows.size() && IsSpace(rows[static_cast<size_t>(index)]);
}

// The empty test is needed because all_of over nothing is true, and FitRows calls front() and
// back() on a group that passes.
bool AllSpaces(const std::vector<Row>& rows, const std::vector<int32_t>& group)
{
    return !group.empty() && std::all_of(group.begin(), group.end(), [&](int32_t i) { return IsSpaceAt(rows, i); });
}

const wchar_t LeftPanelKey[] = L"Software\\TAVIK\\Pilvandor\\LeftPanel";

// Indexed by the row kinds, so the order must match the Row constants. The words are the stored
// form: a changed word makes rows saved with the old one read back as spaces.
const wchar_t* const KindWords[] = {L"space", L"small", L"line", L"file", L"folder", L"collection"};

std::vector<Row> cache;
// Kept apart from the vector, as an empty cache can be a true reading of a panel without rows.
bool cacheLoaded = false;
uint32_t cacheGeneration = 0;
std::vector<Row> undoRows;
// A flag of its own, because going back to an empty panel is a valid undo.
bool undoPresent = false;
RefuseWrite refuseWrite = nullptr;

// Spaces at the end carry nothing, since the fitting adds empty slots there anyway: a file, a
// space and a small space become just the file.
void DropTrailingSpaces(std::vector<Row>& rows)
{
    while (!rows.empty() && (rows.back().kind == RowSpace || rows.back().kind == RowSmallSpace))
        rows.pop_back();
}

bool ValidIndex(const std::vector<Row>& rows, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < rows.size();
}

// Relies on the numeric order of the kinds: line, file, folder and collection pass, both spaces do
// not.
bool IsMovable(int32_t kind)
{
    return kind >= RowLine && kind <= RowCollection;
}

// A slot the rows may grow to: the fitting never shows one MaxSlotsPast or more past the rows,
// and growing to any index a caller names would allocate without bound.
bool WithinReach(const std::vector<Row>& rows, int32_t index)
{
    // Summed in 64 bits so the limit cannot overflow. With 5 rows the last index accepted is 404.
    return index >= 0 && static_cast<int64_t>(index) < static_cast<int64_t>(rows.size()) + MaxSlotsPast;
}

// Rows added on the way are default rows, that is spaces. The index must have passed WithinReach
// first, as a negative one would turn into a huge size here.
void GrowTo(std::vector<Row>& rows, int32_t index)
{
    if (static_cast<size_t>(index) >= rows.size())
        rows.resize(static_cast<size_t>(index) + 1);
}

std::vector<int32_t> Visible(size_t count, const std::vector<bool>& hidden)
{
    std::vector<int32_t> shown;
    for (size_t i = 0; i < count; i++) {
        if (!hidden[i])
            shown.push_back(static_cast<int32_t>(i));
    }
    return shown;
}

} // namespace

namespace {

std::vector<Row> StoredRows()
{
    std::vector<Row> rows;
    std::vector<std::wstring> texts;
    // An absent or unreadable value is no rows.
    (void)PlvRegistry::ReadMultiString(LeftPanelKey, L"Rows", texts);
    for (const std::wstring& text : texts) {
        Row row;
        // A text that does not parse still takes up a slot, as a space, so the rows after it keep
        // their positions.
        if (!ParseRow(text, row))
            row = Row{};
        rows.push_back(std::move(row));
    }
    DropTrailingSpaces(rows);
    return rows;
}

// The rows as their stored text reads back (tabs dropped from names and paths).
std::vector<Row> AsStored(const std::vector<Row>& rows)
{
    std::vector<Row> stored;
    for (const Row& row : rows) {
        Row back;
        // A file, folder or collection with an empty name or path gives text that ParseRow
        // refuses, so it becomes a space here just as it would when read from the registry.
        if (!ParseRow(RowText(row), back))
            back = Row{};
        stored.push_back(std::move(back));
    }
    return stored;
}

// Compares exactly, case included, while EntryKey folds case and leaves out the name. A renamed
// file is therefore a different row with the same key.
bool SameRow(const Row& a, const Row& b)
{
    return a.kind == b.kind && a.name == b.name && a.path == b.path;
}

// One entry whatever its name: a file, folder or collection by its target; a line or space by
// its kind.
std::wstring EntryKey(const Row& row)
{
    // The kind in front keeps a file and a folder of the same path apart. Lines have no path, so
    // they all share one key.
    return std::to_wstring(row.kind) + L'\t' + PlvText::FoldCase(row.path);
}

} // namespace

std::vector<Row> ReadStoredRows()
{
    return StoredRows();
}

// Spaces, lines and collections are left out, so an entry's index is not its row's index.
std::vector<ListItem> SearchEntries(const std::vector<Row>& rows)
{
    std::vector<ListItem> entries;
    for (const Row& row : rows) {
        if (!IsFileOrFolder(row))
            continue;
        ListItem entry;
        entry.name = row.name;
        entry.path = row.path;
        entry.isFolder = row.kind == RowFolder;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The reference is to the cache itself, whose contents WriteRows and ForgetCache replace; copy the
// rows before editing them.
const std::vector<Row>& ReadRows()
{
    if (cacheLoaded)
        return cache;
    // Set even when nothing is stored, so an absent value is not read again on each call.
    cacheLoaded = true;
    cache = StoredRows();
    cacheGeneration++;
    return cache;
}

// A failed write leaves the cache and its generation as they were. Without a loaded cache there is
// nothing to tell the edit from, and the rows replace whatever is stored.
bool WriteRows(const std::vector<Row>& rows)
{
    std::vector<Row> trimmed = rows;
    // The edit was made on the rows as this copy read them; another running copy may have
    // changed the stored rows since: the edit is carried onto those, so neither change is lost.
    if (cacheLoaded) {
        // The cache may hold a name with a tab, which the stored text lacks. Without AsStored that
        // difference would pass for an edit by another copy.
        const std::vector<Row> stored = StoredRows(), read = AsStored(cache);
        // The merge gets the rows as read, the rows as edited and the rows stored now. It is
        // skipped while the first and last agree.
        if (!SameRows(stored, read))
            trimmed = PlvListMerge::Rebase(read, AsStored(trimmed), stored, SameRow, EntryKey);
    }
    DropTrailingSpaces(trimmed);
    std::vector<std::wstring> texts;
    texts.reserve(trimmed.size());
    for (const Row& row : trimmed)
        texts.push_back(RowText(row));
    if (refuseWrite && refuseWrite())
        return false;
    if (!PlvRegistry::WriteMultiString(LeftPanelKey, L"Rows", texts))
        return false;
    cache = std::move(trimmed);
    cacheLoaded = true;
    cacheGeneration++;
    return true;
}

void ForgetCache()
{
    cache.clear();
    cacheLoaded = false;
    cacheGeneration++;
}

// The counter may wrap, so compare generations for equality, not for order.
uint32_t RowsGeneration()
{
    return cacheGeneration;
}

void SetRefuseWrite(RefuseWrite refuse)
{
    refuseWrite = refuse;
}

// Spaces and lines are a bare word; the other kinds are word, tab, name, tab, path. "line" parses,
// while "line" followed by a tab is refused, as is an empty name or path. On false the row is left
// untouched.
bool ParseRow(const std::wstring& text, Row& row)
{
    // Without a tab this is npos, and the substr below then takes the whole text as the word.
    size_t tab = text.find(L'\t');
    std::wstring word = text.substr(0, tab);
    for (int32_t kind = RowSpace; kind <= RowLine; kind++) {
        if (word == KindWords[kind]) {
            if (tab != std::wstring::npos)
                return false;
            row = Row{kind, {}, {}};
            return true;
        }
    }
    for (int32_t kind = RowFile; kind <= RowCollection; kind++) {
        if (word != KindWords[kind])
            continue;
        if (tab == std::wstring::npos)
            return false;
        size_t second = text.find(L'\t', tab + 1);
        if (second == std::wstring::npos)
            return false;
        std::wstring name = text.substr(tab + 1, second - tab - 1);
        std::wstring path = text.substr(second + 1);
        if (name.empty() || path.empty())
            return false;
        row = Row{kind, std::move(name), std::move(path)};
        return true;
    }
    return false;
}

// The range check also guards the index into KindWords: an unknown kind is written as a space.
std::wstring RowText(const Row& row)
{
    if (row.kind < RowSmallSpace || row.kind > RowCollection)
        return KindWords[RowSpace];
    std::wstring text = KindWords[row.kind];
    if (row.kind >= RowFile)
        text += L"\t" + WithoutTabs(row.name) + L"\t" + WithoutTabs(row.path);
    return text;
}

// The tab separates the stored fields, so one inside a name would shift the path. Tabs are
// dropped, not replaced.
std::wstring WithoutTabs(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c != L'\t')
            out += c;
    }
    return out;
}

// An absent or unreadable value counts as unlocked.
bool IsLocked()
{
    DWORD value = 0;
    return PlvSettings::ReadDword(LeftPanelKey, L"Locked", value) && value != 0;
}

bool SetLocked(bool on)
{
    return PlvSettings::WriteDword(LeftPanelKey, L"Locked", on ? 1 : 0);
}

// Leaves a space behind so the rows below keep their indices; RemoveSpace is the edit that closes
// the gap.
bool ClearRow(std::vector<Row>& rows, int32_t index)
{
    if (!ValidIndex(rows, index) || !IsMovable(rows[static_cast<size_t>(index)].kind))
        return false;
    rows[static_cast<size_t>(index)] = Row{};
    return true;
}

// Meant for kinds without a target: a file row made here has no name or path and would read back
// as a space. The index must be an existing row, so this cannot append.
bool InsertRow(std::vector<Row>& rows, int32_t index, int32_t kind)
{
    if (!ValidIndex(rows, index))
        return false;
    rows.insert(rows.begin() + index, Row{kind, {}, {}});
    return true;
}

bool RemoveSpace(std::vector<Row>& rows, int32_t index)
{
    if (!IsSpaceAt(rows, index))
        return false;
    rows.erase(rows.begin() + index);
    return true;
}

// Just a full space counts as free; a small space is occupied. Putting a row at index 5 of 3 rows
// leaves 3 and 4 as spaces. The checks come before GrowTo, so a refusal changes nothing.
bool PutRow(std::vector<Row>& rows, int32_t index, const Row& row)
{
    if (!IsMovable(row.kind) || !WithinReach(rows, index))
        return false;
    if (ValidIndex(rows, index) && rows[static_cast<size_t>(index)].kind != RowSpace)
        return false;
    GrowTo(rows, index);
    rows[static_cast<size_t>(index)] = row;
    return true;
}

// Only the row at from must be movable. The one at to may be of any kind or lie past the rows, in
// which case from is left as a space.
bool SwapRows(std::vector<Row>& rows, int32_t from, int32_t to)
{
    if (from == to || !ValidIndex(rows, from) || !IsMovable(rows[static_cast<size_t>(from)].kind) ||
        !WithinReach(rows, to))
        return false;
    GrowTo(rows, to);
    std::swap(rows[static_cast<size_t>(from)], rows[static_cast<size_t>(to)]);
    return true;
}

bool RenameRow(std::vector<Row>& rows, int32_t index, const std::wstring& name)
{
    // Cleaned before the empty test, so a name made of tabs alone is refused.
    std::wstring clean = WithoutTabs(name);
    if (clean.empty() || !ValidIndex(rows, index) || !IsFileOrFolder(rows[static_cast<size_t>(index)]))
        return false;
    rows[static_cast<size_t>(index)].name = std::move(clean);
    return true;
}

// A from of 0 or more moves that row and ignores newRow; a negative one places newRow. The work is
// done on a copy, and a drop between rows uses up the nearest space so that as few rows as
// possible shift.
int MoveRow(std::vector<Row>& rows, int32_t from, const Row& newRow, DropPlace place, int32_t* finalIndex)
{
    if (place.index < 0)
        return 0;
    Row moving;
    if (from >= 0) {
        if (!ValidIndex(rows, from) || !IsMovable(rows[static_cast<size_t>(from)].kind))
            return 0;
        moving = rows[static_cast<size_t>(from)];
    } else {
        if (!IsMovable(newRow.kind))
            return 0;
        moving = newRow;
    }
    // Turns the mark into a gap number: after row 3 is the gap before row 4. 64 bits keep the
    // addition from overflowing.
    int64_t target = static_cast<int64_t>(place.index) + (place.mark == MarkAfter ? 1 : 0);
    if (target >= static_cast<int64_t>(rows.size()) + MaxSlotsPast)
        return 0;
    int32_t t = static_cast<int32_t>(target);
    std::vector<Row> w = rows;
    // The source becomes a space before the search below, so its own slot can be the one used up.
    if (from >= 0)
        w[static_cast<size_t>(from)] = Row{};
    int32_t n = static_cast<int32_t>(w.size());
    int32_t final = t;
    if (place.mark == MarkNone || t >= n) {
        if (t < n && w[static_cast<size_t>(t)].kind != RowSpace)
            return 0;
        GrowTo(w, t);
        w[static_cast<size_t>(t)] = moving;
    } else {
        int32_t i = t;
        // Stops at the first space from the gap down. The end of the rows counts as one too, with
        // i equal to n.
        while (i < n && w[static_cast<size_t>(i)].kind != RowSpace)
            i++;
        int32_t down = i - t;
        int32_t j = t - 1;
        while (j >= 0 && w[static_cast<size_t>(j)].kind != RowSpace)
            j--;
        // Down is at most n, so n + 1 makes the upward way lose when there is no space above.
        int32_t up = j >= 0 ? t - 1 - j : n + 1;
        // A tie goes down unless the row comes from above. Moving A after B in A, B, C gives t = 2
        // and both distances 1; going up yields B, A, C, while going down would leave a space on
        // top.
        if (up < down || (up == down && from >= 0 && from < t)) {
            // Erasing above the gap moves it up by one, hence t - 1.
            w.erase(w.begin() + j);
            final = t - 1;
            w.insert(w.begin() + final, moving);
        } else {
            // With no space below, nothing is erased and the list grows by one row.
            if (i < n)
                w.erase(w.begin() + i);
            w.insert(w.begin() + t, moving);
        }
    }
    // Trailing spaces do not count as a change. The caller's rows and finalIndex stay untouched.
    if (SameRows(w, rows))
        return 1;
    rows = std::move(w);
    if (finalIndex)
        *finalIndex = final;
    return 2;
}

// Walks the shown rows as stacked bands. With a row height of 20 a small space is 10 high, so y 4
// in it gives MarkBefore and y 5 MarkAfter. A full space or a slot past the rows has no halves.
DropPlace RowAt(const std::vector<Row>& rows, const std::vector<int32_t>& shown, int y, int rowHeight)
{
    if (y < 0 || rowHeight <= 0)
        return {};
    int top = 0;
    for (int32_t index : shown) {
        bool inside = ValidIndex(rows, index);
        int band = inside ? RowHeight(rows[static_cast<size_t>(index)], rowHeight) : rowHeight;
        if (y < top + band) {
            if (!inside || rows[static_cast<size_t>(index)].kind == RowSpace)
                return {index, MarkNone};
            return {index, y - top < band / 2 ? MarkBefore : MarkAfter};
        }
        top += band;
    }
    return {};
}

// Small spaces do not count as free, in line with PutRow, and the row count returned as a last
// resort is an index PutRow can grow to.
int32_t LastFreeSlot(const std::vector<Row>& rows, const std::vector<int32_t>& shown)
{
    for (auto index = shown.rbegin(); index != shown.rend(); ++index) {
        if (*index < 0)
            continue;
        if (!ValidIndex(rows, *index) || rows[static_cast<size_t>(*index)].kind == RowSpace)
            return *index;
    }
    return static_cast<int32_t>(rows.size());
}

// Steps through what is shown, so hidden spaces are skipped: with 0, 2, 5 shown, the neighbours of
// 2 are 0 and 5.
int32_t NeighbourIndex(const std::vector<int32_t>& shown, int32_t index, bool up)
{
    auto at = std::find(shown.begin(), shown.end(), index);
    if (at == shown.end())
        return -1;
    if (up)
        return at == shown.begin() ? -1 : *(at - 1);
    return at + 1 == shown.end() ? -1 : *(at + 1);
}

bool SameRows(const std::vector<Row>& a, const std::vector<Row>& b)
{
    std::vector<Row> left = a, right = b;
    DropTrailingSpaces(left);
    DropTrailingSpaces(right);
    if (left.size() != right.size())
        return false;
    for (size_t i = 0; i < left.size(); i++) {
        if (!SameRow(left[i], right[i]))
            return false;
    }
    return true;
}

Row RowForPath(const std::wstring& path, bool isFolder)
{
    Row row{isFolder ? RowFolder : RowFile, {}, path};
    if (PlvApps::IsAppsFolderName(path)) {
        row.name = PlvApps::AppDisplayName(path);
        if (row.name.empty())
            row.name = PlvApps::AppIdOf(path);
    } else if (!path.empty() && PathIsRootW(path.c_str())) {
        SHFILEINFOW info = {};
        if (SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_DISPLAYNAME))
            row.name = info.szDisplayName;
        if (row.name.empty())
            row.name = path;
    } else {
        std::wstring copy = path;
        // PathFindFileNameW would keep a trailing separator in the name.
        while (copy.size() > 1 && (copy.back() == L'\\' || copy.back() == L'/'))
            copy.pop_back();
        row.name = PathFindFileNameW(copy.c_str());
        // Just shortcut extensions are cut: Notes.lnk becomes Notes, a.txt stays. A folder keeps
        // its full name.
        if (!isFolder) {
            size_t dot = row.name.rfind(L'.');
            if (dot != std::wstring::npos) {
                std::wstring_view ext = std::wstring_view(row.name).substr(dot);
                if (PlvText::EqualsNoCase(ext, L".lnk") || PlvText::EqualsNoCase(ext, L".url") ||
                    PlvText::EqualsNoCase(ext, L".pif"))
                    row.name.erase(dot);
            }
        }
    }
    // ParseRow needs a name that is not empty, so a name left empty here, as for a file called
    // just .lnk, falls back to the path.
    row.name = WithoutTabs(row.name);
    if (row.name.empty())
        row.name = WithoutTabs(path);
    return row;
}

namespace {

bool OnDriveLetter(const std::wstring& path)
{
    return path.size() >= 3 && path[1] == L':' && !PathIsUNCW(path.c_str());
}

// Network drives, unknown drives and letters without a drive are never asked about a path.
bool AskedDrive(unsigned int driveType)
{
    return driveType != DRIVE_UNKNOWN && driveType != DRIVE_NO_ROOT_DIR && driveType != DRIVE_REMOTE;
}

// Whether look() finds the path missing, asked through a bounded reader; a path without a drive letter,
// or on a drive that is not asked, is never looked at.
bool MissingWithin(const std::wstring& path, bool driveAsked, bool* answered, std::function<bool()> look)
{
    // A path that is not looked at counts as answered and present.
    if (answered)
        *answered = true;
    // A path that is not looked at needs no reader.
    if (!driveAsked || !OnDriveLetter(path))
        return false;
    // Shared with the reader's task, because look() may still be running when Run gives up and
    // this call returns.
    auto missing = std::make_shared<bool>(false);
    const bool ended = PlvFileReads::Run(path, [look = std::move(look), missing] { *missing = look(); });
    if (answered)
        *answered = ended;
    // The result is read only when the task ended; until then the task may still write it.
    return ended && *missing;
}

} // namespace

bool PathIsMissing(const std::wstring& path)
{
    if (!OnDriveLetter(path))
        return false;
    const wchar_t root[] = {path[0], L':', L'\\', 0};
    return PathIsMissingOn(path, GetDriveTypeW(root));
}

bool PathIsMissingOn(const std::wstring& path, unsigned int driveType)
{
    if (!OnDriveLetter(path) || !AskedDrive(driveType))
        return false;
    // A drive without a medium must not ask the user to insert one.
    DWORD old = 0;
    BOOL modeSet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old);
    DWORD attributes = GetFileAttributesW(path.c_str());
    // Read before the error mode is restored, as that call could overwrite the last error.
    DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
    if (modeSet)
        SetThreadErrorMode(old, nullptr);
    // Other errors, such as denied access or a drive not ready, do not prove the path missing.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool PathIsMissingWithin(const std::wstring& path, bool* answered)
{
    // Passes true because PathIsMissing asks the drive type itself, which puts that question
    // inside the bounded reader as well.
    return MissingWithin(path, true, answered, [path] { return PathIsMissing(path); });
}

bool PathIsMissingWithin(const std::wstring& path, unsigned int driveType, bool* answered)
{
    return MissingWithin(path, AskedDrive(driveType), answered,
                         [path, driveType] { return PathIsMissingOn(path, driveType); });
}

void KeepUndo(const std::vector<Row>& rows)
{
    undoRows = rows;
    DropTrailingSpaces(undoRows);
    undoPresent = true;
}

bool HasUndo()
{
    return undoPresent;
}

// Hands out a copy and keeps the undo; it stays until ForgetUndo or the next KeepUndo.
bool TakeUndo(std::vector<Row>& rows)
{
    if (!undoPresent)
        return false;
    rows = undoRows;
    return true;
}

void ForgetUndo()
{
    undoRows.clear();
    undoPresent = false;
}

// The hit test, RowsHeight and ListFitPlan all take heights from here, so they agree on rounding:
// half of 21 is 10.
int RowHeight(const Row& row, int rowHeight)
{
    return row.kind == RowSmallSpace ? rowHeight / 2 : rowHeight;
}

int RowsHeight(const std::vector<Row>& rows, const std::vector<int32_t>& shown, int rowHeight)
{
    int total = 0;
    for (int32_t index : shown) {
        bool inside = index >= 0 && static_cast<size_t>(index) < rows.size();
        total += inside ? RowHeight(rows[static_cast<size_t>(index)], rowHeight) : rowHeight;
    }
    return total;
}

std::vector<int32_t> ShownRows(const std::vector<Row>& rows, int height, const HeightOf& heightOf)
{
    std::vector<std::vector<int32_t>> candidates;
    for (size_t i = 0; i < rows.size(); i++) {
        if (IsSpaceAt(rows, static_cast<int32_t>(i)))
            candidates.push_back({static_cast<int32_t>(i)});
    }
    return FitRows(rows, height, candidates, heightOf);
}

// heightOf measures the whole shown list after each step, so it suits layouts where hiding a space
// does not simply take off its own height. Rows that are no spaces stay shown even when they do
// not fit.
std::vector<int32_t> FitRows(const std::vector<Row>& rows, int height,
                             const std::vector<std::vector<int32_t>>& candidates, const HeightOf& heightOf)
{
    int available = std::max(0, height);
    std::vector<bool> hidden(rows.size(), false);
    int32_t first = 0;
    while (static_cast<size_t>(first) < rows.size() && IsSpaceAt(rows, first))
        first++;
    auto tooTall = [&] { return heightOf(Visible(rows.size(), hidden)) > available; };
    auto hide = [&](const std::vector<int32_t>& group) {
        for (int32_t i : group)
            hidden[static_cast<size_t>(i)] = true;
    };
    // For space, A, small space, B, space the order of hiding is 0, then 4, then 2, stopping as
    // soon as the rows fit.
    for (const std::vector<int32_t>& group : candidates) {
        if (!tooTall())
            break;
        if (AllSpaces(rows, group) && group.back() < first)
            hide(group);
    }
    for (auto group = candidates.rbegin(); group != candidates.rend(); ++group) {
        if (!tooTall())
            break;
        if (AllSpaces(rows, *group) && group->front() > first)
            hide(*group);
    }
    std::vector<int32_t> shown = Visible(rows.size(), hidden);
    int32_t next = static_cast<int32_t>(rows.size());
    for (int added = 0; added < 400; added++) {
        shown.push_back(next + added);
        int need = heightOf(shown);
        // A layout that reports no height stops at once instead of collecting 400 slots.
        if (need > available || need < 1) {
            shown.pop_back();
            break;
        }
    }
    return shown;
}

// Candidates must come in ascending order, since Finish runs a binary search over their ends.
void FitPlan::AddCandidate(int32_t begin, int32_t end, int64_t height)
{
    begins_.push_back(begin);
    ends_.push_back(end);
    heights_.push_back(height);
}

// Call once, after the last AddCandidate and before any height is asked: it uses up the heights,
// and the answers read taken_.
void FitPlan::Finish(int32_t rowCount, int64_t allHeight, int32_t firstStanding, int64_t slotStep,
                     int32_t slotsPerStep, bool halfLine)
{
    rowCount_ = rowCount;
    allHeight_ = allHeight;
    slotStep_ = slotStep;
    slotsPerStep_ = std::max(1, slotsPerStep);
    halfLine_ = halfLine;
    const size_t count = begins_.size();
    // Counts the candidates ending at or before the first standing row: with ends 1, 2, 5 and that
    // row at 2, two are leading.
    leading_ = static_cast<size_t>(std::lower_bound(ends_.begin(), ends_.end(), firstStanding + 1) - ends_.begin());
    taken_.assign(count + 1, 0);
    for (size_t k = 0; k < count; k++) {
        // Maps hiding order to row order: with 5 candidates, 2 of them leading, the order is 0, 1,
        // 4, 3, 2.
        const size_t candidate = k < leading_ ? k : count - 1 - (k - leading_);
        taken_[k + 1] = taken_[k] + heights_[candidate];
    }
    std::vector<int64_t>().swap(heights_);
}

bool FitPlan::Hidden(size_t candidate, size_t hidden) const
{
    // The first ones hidden are the leading candidates from the top, then the others from the bottom up.
    if (candidate < leading_)
        return candidate < std::min(hidden, leading_);
    return hidden > leading_ && candidate >= begins_.size() - (hidden - leading_);
}

size_t FitPlan::HiddenAt(int height) const
{
    const int64_t available = std::max(0, height);
    if (allHeight_ <= available)
        return 0;
    // The fewest candidates whose heights take the rows down to the height; every one where none do.
    auto enough = std::lower_bound(taken_.begin() + 1, taken_.end(), allHeight_ - available);
    return static_cast<size_t>(enough - taken_.begin()) - (enough == taken_.end() ? 1 : 0);
}

int64_t FitPlan::RowsHeightAt(int height) const
{
    return allHeight_ - taken_[HiddenAt(height)];
}

int32_t FitPlan::SlotsAt(int height) const
{
    const int64_t available = std::max(0, height);
    const size_t hidden = HiddenAt(height);
    const int64_t rows = allHeight_ - taken_[hidden];
    // A last row hidden with its candidate leaves the rows ending in a whole line.
    const bool lastHidden = !ends_.empty() && ends_.back() == rowCount_ && Hidden(ends_.size() - 1, hidden);
    const int32_t free = halfLine_ && !lastHidden ? 1 : 0;
    int32_t slots = 0;
    for (int32_t n = 1; n <= MaxSlotsPast; n++) {
        // Rounds up to whole lines: with 4 per step and 1 free, slot 1 adds none, slots 2 to 5 one
        // step, slot 6 two.
        const int64_t steps = n <= free ? 0 : (n - free + slotsPerStep_ - 1) / slotsPerStep_;
        const int64_t need = rows + steps * slotStep_;
        if (need > available || need < 1)
            break;
        slots = n;
    }
    return slots;
}

std::vector<int32_t> FitPlan::ShownAt(int height) const
{
    const size_t hidden = HiddenAt(height);
    const int32_t slots = SlotsAt(height);
    std::vector<int32_t> shown;
    shown.reserve(static_cast<size_t>(rowCount_) + static_cast<size_t>(slots));
    size_t candidate = 0;
    for (int32_t i = 0; i < rowCount_;) {
        // Rows and candidates advance together, so each candidate is passed once.
        while (candidate < ends_.size() && ends_[candidate] <= i)
            candidate++;
        if (candidate < ends_.size() && begins_[candidate] <= i && Hidden(candidate, hidden)) {
            i = ends_[candidate];
            continue;
        }
        shown.push_back(i++);
    }
    for (int32_t n = 0; n < slots; n++)
        shown.push_back(rowCount_ + n);
    return shown;
}

FitPlan ListFitPlan(const std::vector<Row>& rows, int rowHeight)
{
    FitPlan plan;
    int64_t all = 0;
    int32_t first = -1;
    for (size_t i = 0; i < rows.size(); i++) {
        const int32_t index = static_cast<int32_t>(i);
        const int height = RowHeight(rows[i], rowHeight);
        all += height;
        if (IsSpace(rows[i]))
            plan.AddCandidate(index, index + 1, height);
        else if (first < 0)
            first = index;
    }
    const int32_t count = static_cast<int32_t>(rows.size());
    // With spaces alone the count stands in for the first row, which makes every candidate a
    // leading one, as in FitRows.
    plan.Finish(count, all, first < 0 ? count : first, rowHeight, 1, false);
    return plan;
}

} // namespace PlvLeftUser
