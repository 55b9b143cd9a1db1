/*
 * Keeps the ordered slots of a panel in the registry and answers where a point falls among them. A
 * slot is a collection id, a file entry beginning with "@", a separator beginning with "|", or
 * empty to hold a gap. The editing functions read the slots with ReadOrder, change a copy and
 * store it with WriteOrder. A successful WriteOrder forgets the kept undo and remembers what it
 * wrote, so KeepUndo has to come after the write it is meant to take back. The functions at the
 * end work on names, sizes and rectangles and write nothing.
 */
#include "panels/Tabs.h"

#include "appearance/Sizes.h"
#include "base/ListMerge.h"
#include "base/Registry.h"
#include "base/Screen.h"
#include "base/Text.h"
#include "panels/Collections.h"

#include <algorithm>
#include <cwctype>

namespace PlvTabs {

namespace {

const wchar_t OrderValue[] = L"Order";
const wchar_t CurrentValue[] = L"Current";
// A multi-string ends at its first empty string, so a gap needs a visible mark to be stored.
const wchar_t EmptyStored[] = L"-";

// The slots to go back to. An empty list is a valid state to restore, so undoPresent tells
// separately whether an undo is kept.
std::vector<std::wstring> undoSlots;
bool undoPresent = false;
// The slots this copy wrote last: what the move that the undo takes back left.
std::vector<std::wstring> lastWritten;
// A copy of lastWritten from the moment the undo was kept; TakeUndo compares it with the slots now
// stored.
std::vector<std::wstring> undoAfter;
// Asked with the value's name before a write or a delete in this namespace; null refuses nothing.
RefuseWrite refuseWrite = nullptr;

bool IsRefused(const wchar_t* valueName)
{
    return refuseWrite && refuseWrite(valueName);
}

// Gaps after the last used slot mean nothing, so lists are trimmed before they are stored or
// compared.
void DropTrailingEmpty(std::vector<std::wstring>& slots)
{
    while (!slots.empty() && slots.back().empty())
        slots.pop_back();
}

// The leading decimal digits after the first character; 0 when there are none. Saturates rather
// than overflowing on a hand-edited number.
int64_t SlotNumber(const std::wstring& id)
{
    int64_t number = 0;
    // The limit is applied at each digit, so the product stays far inside 64 bits however long the
    // number is. "@12" followed by a tab gives 12.
    for (size_t i = 1; i < id.size() && id[i] >= L'0' && id[i] <= L'9'; i++)
        number = std::min<int64_t>(number * 10 + (id[i] - L'0'), INT32_MAX);
    return number;
}

// One above the highest number in use, so a new id cannot equal one in the slots. Gaps are not
// refilled: @1 and @4 give 5, and no entry at all gives 1.
int64_t NextNumber(const std::vector<std::wstring>& slots, wchar_t lead)
{
    int64_t highest = 0;
    for (const std::wstring& slot : slots) {
        if (!slot.empty() && slot[0] == lead)
            highest = std::max(highest, SlotNumber(slot));
    }
    return highest + 1;
}

bool Contains(const std::vector<std::wstring>& list, const std::wstring& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

bool InRect(const RECT& rect, POINT point)
{
    return !IsRectEmpty(&rect) && PtInRect(&rect, point);
}

int Write(const std::vector<std::wstring>& slots)
{
    return WriteOrder(slots) ? Done : WriteFailed;
}

} // namespace

const wchar_t* TabsKey()
{
    return L"Software\\TAVIK\\Pilvandor\\Tabs";
}

bool ParseFileEntry(const std::wstring& id, PlvLeftUser::Row& row)
{
    // Cleared first and filled only on success, so a failed call leaves a default row and not the
    // caller's old one.
    row = PlvLeftUser::Row{};
    size_t tab = id.find(L'\t');
    // The form is "@", a number, a tab and the row text. The number only keeps ids apart and is
    // not checked here.
    if (id.empty() || id[0] != L'@' || tab == std::wstring::npos)
        return false;
    PlvLeftUser::Row parsed;
    if (!PlvLeftUser::ParseRow(id.substr(tab + 1), parsed) || !PlvLeftUser::IsFileOrFolder(parsed))
        return false;
    row = parsed;
    return true;
}

bool IsFileEntry(const std::wstring& id)
{
    // Looks at the first character only, so an entry whose row no longer parses still counts as a
    // file entry.
    return !id.empty() && id[0] == L'@';
}

bool IsSeparator(const std::wstring& id)
{
    return !id.empty() && id[0] == L'|';
}

// An empty result is how the callers learn that an id no longer resolves: ReadOrder drops such a
// slot and AddEntry refuses it.
std::wstring EntryName(const std::wstring& id)
{
    if (IsFileEntry(id)) {
        PlvLeftUser::Row row;
        return ParseFileEntry(id, row) ? row.name : std::wstring();
    }
    return PlvCollections::NameOf(id);
}

int32_t IndexOf(const std::vector<std::wstring>& slots, const std::wstring& id)
{
    // Without this test an empty id would match the first gap.
    if (id.empty())
        return -1;
    auto at = std::find(slots.begin(), slots.end(), id);
    return at == slots.end() ? -1 : static_cast<int32_t>(at - slots.begin());
}

std::vector<std::wstring> LeftPanelCollectionIds()
{
    std::vector<std::wstring> ids;
    for (const PlvLeftUser::Row& row : PlvLeftUser::ReadRows()) {
        if (PlvLeftUser::IsCollection(row))
            ids.push_back(row.path);
    }
    return ids;
}

std::vector<std::wstring> ReadOrder()
{
    std::vector<std::wstring> stored;
    // Absent or unreadable: no stored slots; the collections are still appended below.
    (void)PlvRegistry::ReadMultiString(TabsKey(), OrderValue, stored);
    const std::vector<std::wstring> inLeftPanel = LeftPanelCollectionIds();
    std::vector<std::wstring> slots;
    for (const std::wstring& text : stored) {
        // A collection the left panel already shows leaves a gap here, so the slots after it keep
        // their positions.
        if (text == EmptyStored || Contains(inLeftPanel, text)) {
            slots.emplace_back();
        } else if (IsSeparator(text)) {
            if (!Contains(slots, text))
                slots.push_back(text);
        } else if (!text.empty() && !Contains(slots, text) && !EntryName(text).empty()) {
            slots.push_back(text);
        }
    }
    // Trimmed before the collections are appended, so they follow the last used slot directly.
    DropTrailingEmpty(slots);
    // The readable collections in display order; only their names are read, since the layout
    // reads the slots on every computation.
    for (const std::wstring& id : PlvCollections::DisplayOrderIds()) {
        // A collection not stored yet appears at the end without having been written; the next
        // WriteOrder of these slots makes its place permanent.
        if (!Contains(slots, id) && !Contains(inLeftPanel, id) && !PlvCollections::NameOf(id).empty())
            slots.push_back(id);
    }
    return slots;
}

BottomEntry MakeEntry(const std::wstring& slot)
{
    BottomEntry entry;
    entry.id = slot;
    entry.isFile = ParseFileEntry(slot, entry.row);
    // For a file entry that does not parse, isFile is false and the name is empty, which ShownName
    // turns into a question mark.
    entry.name = entry.isFile ? entry.row.name : EntryName(slot);
    return entry;
}

// Gaps and separators are left out, so an index into this list is not a slot index.
std::vector<BottomEntry> ReadEntries()
{
    std::vector<BottomEntry> entries;
    for (const std::wstring& slot : ReadOrder()) {
        if (!slot.empty() && !IsSeparator(slot))
            entries.push_back(MakeEntry(slot));
    }
    return entries;
}

std::wstring ReadCurrent()
{
    // The value is read into 256 characters: a longer one is no id this program wrote.
    wchar_t buffer[256] = {};
    // The size is in bytes, terminator included. A longer value makes the call fail and reads as
    // no current entry.
    DWORD bytes = sizeof(buffer);
    if (RegGetValueW(HKEY_CURRENT_USER, TabsKey(), CurrentValue, RRF_RT_REG_SZ, nullptr, buffer, &bytes) !=
        ERROR_SUCCESS)
        return {};
    buffer[255] = L'\0';
    return buffer;
}

std::wstring NewFileEntryId(const std::vector<std::wstring>& slots, const PlvLeftUser::Row& row)
{
    // The row text is part of the id, so changing the row changes the id; see RenameFileEntry.
    return L"@" + std::to_wstring(NextNumber(slots, L'@')) + L"\t" + PlvLeftUser::RowText(row);
}

std::wstring NewSeparatorId(const std::vector<std::wstring>& slots)
{
    return L"|" + std::to_wstring(NextNumber(slots, L'|'));
}

// Compares the path without regard to case and ignores the name, so a renamed entry for the same
// file is found too.
bool HasFileEntryFor(const std::wstring& path)
{
    if (path.empty())
        return false;
    for (const std::wstring& slot : ReadOrder()) {
        PlvLeftUser::Row row;
        if (ParseFileEntry(slot, row) && PlvText::EqualsNoCase(row.path, path))
            return true;
    }
    return false;
}

bool WriteOrder(const std::vector<std::wstring>& slots)
{
    // A copy, because gaps are replaced by the stored mark and the caller's slots must stay as
    // they are.
    std::vector<std::wstring> stored = slots;
    DropTrailingEmpty(stored);
    for (std::wstring& slot : stored) {
        if (slot.empty())
            slot = EmptyStored;
    }
    if (IsRefused(OrderValue) || !PlvRegistry::WriteMultiString(TabsKey(), OrderValue, stored))
        return false;
    // Reached only after the registry took the slots, so a failed write leaves the undo and
    // lastWritten untouched.
    ForgetUndo();
    // Kept with real empty strings, not the stored mark, so it can be compared with what ReadOrder
    // returns.
    lastWritten = slots;
    DropTrailingEmpty(lastWritten);
    return true;
}

bool WriteCurrent(const std::wstring& id)
{
    if (IsRefused(CurrentValue))
        return false;
    // The size is in bytes and counts the terminator: three characters take (3 + 1) * 2 = 8.
    return RegSetKeyValueW(HKEY_CURRENT_USER, TabsKey(), CurrentValue, REG_SZ, id.c_str(),
                           static_cast<DWORD>((id.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool Reset()
{
    bool ok = true;
    // A failure on one value does not stop the other from being deleted. A value or key that does
    // not exist counts as done.
    for (const wchar_t* value : {OrderValue, CurrentValue}) {
        if (IsRefused(value)) {
            ok = false;
            continue;
        }
        LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, TabsKey(), value);
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && status != ERROR_PATH_NOT_FOUND)
            ok = false;
    }
    return ok;
}

bool AddEntry(const std::wstring& id)
{
    if (EntryName(id).empty())
        return false;
    std::vector<std::wstring> slots = ReadOrder();
    // An id already present keeps its place, but the slots are written all the same, and the
    // result is that of the write.
    if (IndexOf(slots, id) < 0)
        slots.push_back(id);
    return WriteOrder(slots);
}

// Returns 0 when refused, 1 when nothing would change and 2 when slots was changed. The work is
// done on a copy, so slots and finalIndex are set only with 2. A from of -1 inserts a new id;
// otherwise from has to be the slot that holds the id.
int MoveEntry(std::vector<std::wstring>& slots, int32_t from, const std::wstring& id, PlvLeftUser::DropPlace place,
              int32_t* finalIndex)
{
    if (place.index < 0 || id.empty())
        return 0;
    if (from >= 0) {
        if (static_cast<size_t>(from) >= slots.size() || slots[static_cast<size_t>(from)] != id)
            return 0;
    } else if (IndexOf(slots, id) >= 0) {
        return 0;
    }
    // Growing to any slot a caller names would allocate without bound; the panel never shows
    // a slot that far past the stored ones.
    const int64_t target = static_cast<int64_t>(place.index) + (place.mark == PlvLeftUser::MarkAfter ? 1 : 0);
    if (target >= static_cast<int64_t>(slots.size()) + PlvLeftUser::MaxSlotsPast)
        return 0;
    const int32_t t = static_cast<int32_t>(target);
    std::vector<std::wstring> w = slots;
    if (from >= 0)
        w[static_cast<size_t>(from)].clear();
    const int32_t n = static_cast<int32_t>(w.size());
    int32_t final = t;
    // Without a mark the entry goes into the slot itself, which has to be empty. Past the end
    // there is nothing to push aside, so the list grows up to the target.
    if (place.mark == PlvLeftUser::MarkNone || t >= n) {
        if (t < n && !w[static_cast<size_t>(t)].empty())
            return 0;
        if (t >= n)
            w.resize(static_cast<size_t>(t) + 1);
        w[static_cast<size_t>(t)] = id;
    } else {
        // Looks for the nearest gap on each side. down is how many entries would shift right to
        // fill the one at i, up how many would shift left to fill the one at j.
        int32_t i = t;
        while (i < n && !w[static_cast<size_t>(i)].empty())
            i++;
        const int32_t down = i - t;
        int32_t j = t - 1;
        while (j >= 0 && !w[static_cast<size_t>(j)].empty())
            j--;
        // With no gap on the left, n + 1 is larger than any possible down, so the right side wins.
        // That side works without a gap too, as the list then grows by one.
        const int32_t up = j >= 0 ? t - 1 - j : n + 1;
        // On a tie, an entry coming from the left closes its own side. Moving A after B in A, B, C
        // gives t = 2, up = 1 and down = 1: the gap at 0 is erased and A goes in at 1, for B, A,
        // C.
        if (up < down || (up == down && from >= 0 && from < t)) {
            w.erase(w.begin() + j);
            // Erasing the gap at j moves the insertion point one to the left.
            final = t - 1;
            w.insert(w.begin() + final, id);
        } else {
            if (i < n)
                w.erase(w.begin() + i);
            w.insert(w.begin() + t, id);
        }
    }
    std::vector<std::wstring> before = slots, after = w;
    DropTrailingEmpty(before);
    DropTrailingEmpty(after);
    // Compared without trailing gaps, so a move that differs only there is reported as no change
    // and not written.
    if (before == after)
        return 1;
    slots = std::move(w);
    if (finalIndex)
        *finalIndex = final;
    return 2;
}

int AddFileEntry(const PlvLeftUser::Row& row, PlvLeftUser::DropPlace place, std::wstring* newId)
{
    if (!PlvLeftUser::IsFileOrFolder(row))
        return Refused;
    std::vector<std::wstring> slots = ReadOrder();
    std::wstring id = NewFileEntryId(slots, row);
    if (place.index < 0) {
        DropTrailingEmpty(slots);
        // A negative index means the first slot after the last used one.
        place = {static_cast<int32_t>(slots.size()), PlvLeftUser::MarkNone};
    }
    switch (MoveEntry(slots, -1, id, place, nullptr)) {
    case 0:
        return Refused;
    case 1:
        return NoChange;
    default:
        break;
    }
    if (!WriteOrder(slots))
        return WriteFailed;
    if (newId)
        *newId = id;
    return Done;
}

int MoveEntryToSlot(const std::wstring& id, PlvLeftUser::DropPlace place)
{
    std::vector<std::wstring> slots = ReadOrder();
    int32_t from = IndexOf(slots, id);
    // An id without a slot is accepted if it still resolves to a name; MoveEntry then inserts it
    // as new.
    if (from < 0 && EntryName(id).empty())
        return Refused;
    switch (MoveEntry(slots, from, id, place, nullptr)) {
    case 0:
        return Refused;
    case 1:
        return NoChange;
    default:
        return Write(slots);
    }
}

int SwapWithNeighbour(const std::wstring& id, bool up)
{
    std::vector<std::wstring> slots = ReadOrder();
    int32_t index = IndexOf(slots, id);
    if (index < 0)
        return Refused;
    int32_t other = up ? index - 1 : index + 1;
    if (other < 0)
        return NoChange;
    // Moving the last slot down adds a gap to swap with: A, B becomes A, gap, B.
    if (static_cast<size_t>(other) >= slots.size())
        slots.resize(static_cast<size_t>(other) + 1);
    // The neighbour is the next slot of whatever kind, so the entry may trade places with a gap or
    // a separator.
    std::swap(slots[static_cast<size_t>(index)], slots[static_cast<size_t>(other)]);
    return Write(slots);
}

bool MoveEntryInList(std::vector<BottomEntry>& entries, int32_t from, int32_t before)
{
    // before is an index in the list as it stands before the move, and count means the end. Both
    // from and from + 1 would leave the entry where it is.
    const int32_t count = static_cast<int32_t>(entries.size());
    if (from < 0 || from >= count || before < 0 || before > count || before == from || before == from + 1)
        return false;
    BottomEntry moving = std::move(entries[static_cast<size_t>(from)]);
    entries.erase(entries.begin() + from);
    // Removing the entry shifts the later ones left by one. In A, B, C, D, moving 0 before 3
    // inserts at 2 and gives B, C, A, D.
    entries.insert(entries.begin() + (from < before ? before - 1 : before), std::move(moving));
    return true;
}

bool WriteEntries(const std::vector<BottomEntry>& entries)
{
    std::vector<std::wstring> slots = ReadOrder();
    size_t k = 0;
    for (std::wstring& slot : slots) {
        // Gaps and separators keep their places while the entries are refilled in order: slots A,
        // |1, B with entries B, A become B, |1, A.
        if (slot.empty() || IsSeparator(slot))
            continue;
        // When the entries run out, the slots left over become gaps; surplus entries are appended
        // below.
        slot = k < entries.size() ? entries[k++].id : std::wstring();
    }
    for (; k < entries.size(); k++)
        slots.push_back(entries[k].id);
    return WriteOrder(slots);
}

int MoveEntryBefore(const std::wstring& id, const std::wstring& beforeId)
{
    std::vector<BottomEntry> entries = ReadEntries();
    if (entries.empty())
        return Refused;
    auto find = [&](const std::wstring& wanted) {
        for (size_t i = 0; i < entries.size(); i++) {
            if (!wanted.empty() && entries[i].id == wanted)
                return static_cast<int32_t>(i);
        }
        return -1;
    };
    int32_t from = find(id);
    // An empty beforeId means the end of the list.
    int32_t before = beforeId.empty() ? static_cast<int32_t>(entries.size()) : find(beforeId);
    if (from < 0 || before < 0)
        return Refused;
    if (!MoveEntryInList(entries, from, before))
        return NoChange;
    return WriteEntries(entries) ? Done : WriteFailed;
}

bool RemoveEntry(const std::wstring& id)
{
    std::vector<std::wstring> slots = ReadOrder();
    int32_t index = IndexOf(slots, id);
    // A collection shown in the left panel has no slot here, so removing it counts as already
    // done.
    if (index < 0)
        return !id.empty() && Contains(LeftPanelCollectionIds(), id);
    // Cleared rather than erased, so the other entries stay in their places.
    slots[static_cast<size_t>(index)].clear();
    return WriteOrder(slots);
}

bool AddSeparator(const std::wstring& id, bool after)
{
    std::vector<std::wstring> slots = ReadOrder();
    int32_t index = IndexOf(slots, id);
    if (index < 0 || IsSeparator(id))
        return false;
    std::wstring separator = NewSeparatorId(slots);
    // Inserting shifts every later slot one to the right, even when there is a gap nearby.
    // RemoveSeparator erases the slot and so closes the space again.
    slots.insert(slots.begin() + index + (after ? 1 : 0), separator);
    return WriteOrder(slots);
}

bool RemoveSeparator(const std::wstring& id)
{
    std::vector<std::wstring> slots = ReadOrder();
    int32_t index = IndexOf(slots, id);
    if (index < 0 || !IsSeparator(id))
        return false;
    slots.erase(slots.begin() + index);
    return WriteOrder(slots);
}

bool RenameFileEntry(const std::wstring& id, const std::wstring& newName, std::wstring* newId)
{
    std::vector<std::wstring> slots = ReadOrder();
    int32_t index = IndexOf(slots, id);
    PlvLeftUser::Row row;
    // A name of tabs only would be stored empty, and the entry would no longer read back.
    if (index < 0 || !ParseFileEntry(id, row) || PlvLeftUser::WithoutTabs(newName).empty())
        return false;
    row.name = newName;
    // Keeps the "@", number and tab in front and replaces only the row text. The old id is then no
    // longer in the slots, so a caller that goes on using the entry needs newId.
    std::wstring renamed = id.substr(0, id.find(L'\t') + 1) + PlvLeftUser::RowText(row);
    slots[static_cast<size_t>(index)] = renamed;
    if (!WriteOrder(slots))
        return false;
    if (newId)
        *newId = renamed;
    return true;
}

void SetRefuseWrite(RefuseWrite refuse)
{
    refuseWrite = refuse;
}

// Takes the slots as they were before the move, and is called after WriteOrder stored the result:
// undoAfter is taken from lastWritten, and an earlier call would be forgotten by that write.
void KeepUndo(const std::vector<std::wstring>& slots)
{
    undoSlots = slots;
    DropTrailingEmpty(undoSlots);
    undoAfter = lastWritten;
    undoPresent = true;
}

bool HasUndo()
{
    return undoPresent;
}

bool TakeUndo(std::vector<std::wstring>& slots)
{
    if (!undoPresent)
        return false;
    // Another running copy may have changed the slots since the move: only the move is undone.
    std::vector<std::wstring> now = ReadOrder();
    // Trimmed because undoAfter is trimmed too; trailing gaps would otherwise look like a change.
    DropTrailingEmpty(now);
    // Only hands the slots back. The caller writes them, and the undo stays available until a
    // WriteOrder succeeds.
    slots = now == undoAfter ? undoSlots : PlvListMerge::Rebase(undoAfter, undoSlots, now);
    return true;
}

void ForgetUndo()
{
    undoSlots.clear();
    undoPresent = false;
}

namespace {
// Set only while SendDrop runs. It points to the caller's record and owns nothing.
const BottomDrop* announcedDrop = nullptr;
} // namespace

const BottomDrop* AnnouncedDrop()
{
    return announcedDrop;
}

LRESULT SendDrop(HWND mainWindow, int phase, BottomDrop* record)
{
    // Put back afterwards instead of set to null, so a send made from inside another one leaves
    // the outer record announced.
    const BottomDrop* before = announcedDrop;
    announcedDrop = record;
    // SendMessageW returns only when the window has handled the message, so the record can live on
    // the caller's stack.
    LRESULT result = SendMessageW(mainWindow, WM_APP + 0x19, static_cast<WPARAM>(phase), reinterpret_cast<LPARAM>(record));
    announcedDrop = before;
    return result;
}

bool RowForEntry(const std::wstring& id, PlvLeftUser::Row& row)
{
    row = {};
    if (IsFileEntry(id))
        return ParseFileEntry(id, row);
    std::wstring name = PlvCollections::NameOf(id);
    if (name.empty())
        return false;
    row.kind = PlvLeftUser::RowCollection;
    row.name = name;
    // A collection row carries its id in the path field, which is where LeftPanelCollectionIds
    // reads it.
    row.path = id;
    return true;
}

std::wstring ShownName(const std::wstring& slot)
{
    if (slot.empty())
        return {};
    if (IsSeparator(slot))
        return std::wstring(1, SeparatorMark);
    BottomEntry entry = MakeEntry(slot);
    // A slot whose entry no longer resolves still takes a place, so the others keep theirs.
    if (entry.name.empty())
        return L"?";
    // File names are cut to the configured number of characters, while collection names are shown
    // whole.
    if (entry.isFile)
        return IconMark + PlvAppearance::NameWindow(entry.name, PlvAppearance::BottomNameChars(), 0);
    return entry.name;
}

Tile TileMetrics(int dpi, int textHeight)
{
    if (dpi <= 0)
        dpi = 96;
    Tile tile;
    const int iconSize = PlvAppearance::BottomIconSize();
    tile.iconSize = PlvScreen::Scale(iconSize, dpi);
    tile.padding = PlvScreen::Scale(6, dpi);
    tile.width = tile.iconSize + 2 * tile.padding;
    // Decided by the unscaled icon size, so the label's position does not depend on the dpi.
    tile.labelBelow = iconSize >= 48;
    tile.height = tile.width + (tile.labelBelow ? textHeight : 0);
    // The label starts slightly inside the lower padding. Where scaling at 96 dpi changes nothing,
    // a 48 icon gives a width of 48 + 2 * 6 = 60 and a label top of 56.
    tile.labelTop = tile.width - PlvScreen::Scale(4, dpi);
    return tile;
}

int TextHeight(HDC dc)
{
    SIZE size = {};
    // The height comes from the font selected into dc. Without a dc, or when measuring fails, it
    // is 0.
    if (!dc || !GetTextExtentPoint32W(dc, L"Ag", 2, &size))
        return 0;
    return size.cy;
}

// Returns an index into panel.entries, which is not a slot index.
int EntryAt(POINT point, const PanelRects& panel)
{
    for (size_t i = 0; i < panel.entries.size(); i++) {
        if (PtInRect(&panel.entries[i], point))
            return static_cast<int>(i);
    }
    return -1;
}

SlotHit SlotAt(POINT point, const PanelRects& panel)
{
    SlotHit hit;
    if (!PtInRect(&panel.band, point))
        return hit;
    for (size_t i = 0; i < panel.slots.size(); i++) {
        const RECT& slot = panel.slots[i];
        if (!InRect(slot, point))
            continue;
        hit.place.index = static_cast<int32_t>(i);
        // The lengths are checked because slotIsSeparator and slotEntry may be shorter than slots;
        // a slot beyond their end counts as empty.
        bool separator = i < panel.slotIsSeparator.size() && panel.slotIsSeparator[i];
        bool entry = i < panel.slotEntry.size() && panel.slotEntry[i] >= 0;
        if (entry || separator) {
            // In a slot from 100 to 140 the middle is 120, so x = 119 drops before it and x = 120
            // after it.
            bool before = point.x < (slot.left + slot.right) / 2;
            hit.place.mark = before ? PlvLeftUser::MarkBefore : PlvLeftUser::MarkAfter;
            LONG edge = before ? slot.left : slot.right;
            // A bar three pixels wide on the chosen edge; an empty slot is marked as a whole
            // instead, with no before or after.
            hit.marker = {edge - 1, slot.top, edge + 2, slot.bottom};
        } else {
            hit.marker = slot;
        }
        return hit;
    }
    return hit;
}

// Packs the result into one number: 0 and up is an entry, -2 the plus, -100 - i the empty slot i
// (slot 3 gives -103) and -1 nothing. Entries are tested first. A separator gives -1 here;
// SeparatorAt finds those.
int HitTest(POINT point, const PanelRects& panel)
{
    int entry = EntryAt(point, panel);
    if (entry >= 0)
        return entry;
    if (PtInRect(&panel.plus, point))
        return -2;
    for (size_t i = 0; i < panel.slots.size(); i++) {
        bool separator = i < panel.slotIsSeparator.size() && panel.slotIsSeparator[i];
        bool empty = (i >= panel.slotEntry.size() || panel.slotEntry[i] < 0) && !separator;
        if (empty && InRect(panel.slots[i], point))
            return -100 - static_cast<int>(i);
    }
    return -1;
}

// Returns a slot index, unlike EntryAt, or -1 when the point is on no separator.
int SeparatorAt(POINT point, const PanelRects& panel)
{
    for (size_t i = 0; i < panel.slots.size() && i < panel.slotIsSeparator.size(); i++) {
        if (panel.slotIsSeparator[i] && InRect(panel.slots[i], point))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace PlvTabs
