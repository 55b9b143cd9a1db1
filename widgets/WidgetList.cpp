/*
 * Keeps the widgets in one registry value, a tab-separated line of id, kind and side for each, and
 * serves them from a cache split by how many a pane can show. Readers go through Current, which
 * fills the cache once and reuses it until it is dropped. Adding, moving and removing take a fresh
 * copy from StoredList, edit it and hand it to WriteList, which drops the cache before it writes.
 * Ids are compared without regard to case, and new ones are numbered from a counter stored beside
 * the list.
 */
#include "widgets/WidgetList.h"

#include "base/Lang.h"
#include "base/Registry.h"
#include "base/Text.h"
#include "widgets/Records.h"

#include <list>
#include <unordered_map>
#include <unordered_set>

namespace PlvWidgets {

namespace {

const wchar_t WidgetsKey[] = L"Software\\TAVIK\\Pilvandor\\Widgets";
// Indexed by kind and written into the stored list, so a changed name would make ParseList skip
// the lines already saved under the old one.
const wchar_t* const KindNames[KindCount] = {L"clock", L"calendar", L"system", L"calc",
                                             L"timer", L"feeds",    L"weather"};
// In the same order as KindNames; AppendAddMenu passes these English names to Translate.
const wchar_t* const KindDisplayNames[KindCount] = {L"Clock", L"Calendar",   L"System", L"Calculator",
                                                    L"Timer", L"News Feeds", L"Weather"};

struct ListCache {
    bool valid = false;
    std::vector<ListEntry> whole;   // as stored
    std::vector<ListEntry> shown;   // each side's first MostInPane
    std::vector<ListEntry> leftOut; // the rest
    size_t leftOutOf[2] = {0, 0};   // of them on each side
};

// Never destroyed, like every record a worker or an exit path could still reach.
ListCache& Cached()
{
    static auto* cache = new ListCache;
    return *cache;
}

// The entries past MostInPane on their side, in list order; the others go to shown.
std::vector<ListEntry> PastBound(const std::vector<ListEntry>& entries, std::vector<ListEntry>& shown)
{
    std::vector<ListEntry> past;
    size_t count[2] = {0, 0};
    for (const ListEntry& entry : entries) {
        // The count goes up before the test, so the entry numbered MostInPane still goes to shown
        // and the next one of its side is the first in past.
        if (++count[entry.side == 0 ? 0 : 1] > MostInPane)
            past.push_back(entry);
        else
            shown.push_back(entry);
    }
    return past;
}

// The reference is to the shared cache itself, whose vectors DropCaches empties, so it must not be
// used across a call to DropCaches or WriteList.
const ListCache& Current()
{
    ListCache& cache = Cached();
    if (cache.valid)
        return cache;
    std::vector<std::wstring> lines;
    // A failed read counts as an empty list, which is cached like any other.
    if (!PlvRegistry::ReadMultiString(WidgetsKey, L"List", lines))
        lines.clear();
    cache.whole = ParseList(lines);
    // PastBound appends to shown, so the entries of an earlier read must go first.
    cache.shown.clear();
    cache.leftOut = PastBound(cache.whole, cache.shown);
    cache.leftOutOf[0] = cache.leftOutOf[1] = 0;
    for (const ListEntry& entry : cache.leftOut)
        cache.leftOutOf[entry.side == 0 ? 0 : 1]++;
    cache.valid = true;
    return cache;
}

// The list as stored now, for a change: another running copy may have changed it since this one
// cached it, and writing back the cached list would undo that.
std::vector<ListEntry> StoredList()
{
    Cached().valid = false;
    return Current().whole;
}

int IndexOf(const std::vector<ListEntry>& entries, const std::wstring& id)
{
    for (size_t i = 0; i < entries.size(); i++) {
        if (PlvText::EqualsNoCase(entries[i].id, id))
            return static_cast<int>(i);
    }
    return -1;
}

DWORD ReadNextId()
{
    DWORD next = 1;
    DWORD size = sizeof(next);
    // A missing value, or one that is not a DWORD, starts the numbering at 1.
    if (RegGetValueW(HKEY_CURRENT_USER, WidgetsKey, L"NextId", RRF_RT_REG_DWORD, nullptr, &next, &size) !=
        ERROR_SUCCESS)
        next = 1;
    return next;
}

// The ids of the list folded as EqualsNoCase compares, and the next free number from NextId on.
class NewIds {
public:
    // Read as signed: a stored number above 2147483647 turns negative, and Candidate then starts
    // again at 1.
    explicit NewIds(const std::vector<ListEntry>& entries) : n_(static_cast<int32_t>(ReadNextId()))
    {
        for (const ListEntry& entry : entries)
            taken_.insert(PlvText::FoldCase(entry.id));
    }
    std::wstring Take()
    {
        // The insert both tests an id and reserves it, so one object never hands out the same id
        // twice. With w3 and w4 listed and NextId 3, it tries 3 and 4, returns w5, and WriteNext
        // then stores 6.
        while (!taken_.insert(PlvText::FoldCase(L"w" + std::to_wstring(Candidate()))).second)
            n_ = Candidate() + 1;
        const int64_t number = Candidate();
        n_ = number + 1;
        last_ = number;
        return L"w" + std::to_wstring(number);
    }
    // NextId after the last id taken.
    [[nodiscard]] bool WriteNext() const
    {
        // Needs a Take before it: with last_ still 0 this would set NextId back to 1.
        DWORD next = static_cast<DWORD>(last_ + 1);
        return RegSetKeyValueW(HKEY_CURRENT_USER, WidgetsKey, L"NextId", REG_DWORD, &next, sizeof(next)) ==
               ERROR_SUCCESS;
    }

private:
    int64_t Candidate() const { return n_ >= 2 ? n_ : 1; }
    int64_t n_;
    int64_t last_ = 0;
    std::unordered_set<std::wstring> taken_;
};

// The list as it is changed entry by entry: each entry put after the last of its side costs no walk
// over a long list.
class ListEdit {
public:
    explicit ListEdit(const std::vector<ListEntry>& entries) : entries_(entries.begin(), entries.end())
    {
        // Walking in list order leaves last_ at each side's last entry, while emplace keeps the
        // first entry of an id, the one IndexOf would find.
        for (auto at = entries_.begin(); at != entries_.end(); ++at) {
            last_[Side(*at)] = at;
            byId_.emplace(PlvText::FoldCase(at->id), at);
        }
    }
    // After the last entry of its side, or last of all when the side has none (InsertionIndex with -1).
    void Append(const ListEntry& entry)
    {
        auto& last = last_[Side(entry)];
        last = entries_.insert(last == entries_.end() ? entries_.end() : std::next(last), entry);
        byId_.emplace(PlvText::FoldCase(entry.id), last);
    }
    // The listed entry of the id moved to the end of the side; false when it is not listed.
    bool MoveToEnd(const std::wstring& id, int side)
    {
        auto found = byId_.find(PlvText::FoldCase(id));
        if (found == byId_.end())
            return false;
        const auto at = found->second;
        ListEntry entry = *at;
        // The id must leave the map as well, because the emplace in Append does not replace a key
        // that is already there.
        byId_.erase(found);
        // The entry still has its old side here. That side's last_ must stop pointing at the node
        // before it is erased: with left a, right b, left c, moving c makes a the last on the
        // left.
        auto& last = last_[Side(entry)];
        if (last == at) {
            // The side's last before it, sought backwards from it.
            last = entries_.end();
            for (auto before = at; before != entries_.begin();) {
                --before;
                if (Side(*before) == Side(entry)) {
                    last = before;
                    break;
                }
            }
        }
        entries_.erase(at);
        entry.side = side;
        Append(entry);
        return true;
    }
    std::vector<ListEntry> Entries() const { return {entries_.begin(), entries_.end()}; }

private:
    static int Side(const ListEntry& entry) { return entry.side == 0 ? 0 : 1; }
    // A linked list, because inserting or erasing one entry leaves the iterators to the others,
    // held in last_ and byId_, valid.
    std::list<ListEntry> entries_;
    // Declared after entries_, whose end() it needs; end() marks a side without entries.
    std::list<ListEntry>::iterator last_[2] = {entries_.end(), entries_.end()};
    std::unordered_map<std::wstring, std::list<ListEntry>::iterator> byId_;
};

} // namespace

std::wstring KindName(int kind)
{
    return kind >= 0 && kind < KindCount ? KindNames[kind] : L"";
}

std::wstring KindDisplayName(int kind)
{
    return kind >= 0 && kind < KindCount ? KindDisplayNames[kind] : L"";
}

bool KindFromName(const std::wstring& text, int& kind)
{
    for (int k = 0; k < KindCount; k++) {
        if (PlvText::EqualsNoCase(text, KindNames[k])) {
            kind = k;
            return true;
        }
    }
    return false;
}

std::wstring SideName(int side)
{
    return side == 0 ? L"left" : L"right";
}

bool SideFromName(const std::wstring& text, int& side)
{
    if (PlvText::EqualsNoCase(text, L"left"))
        side = 0;
    else if (PlvText::EqualsNoCase(text, L"right"))
        side = 1;
    else
        return false;
    return true;
}

void DropCaches()
{
    ListCache& cache = Cached();
    cache.valid = false;
    cache.whole.clear();
    cache.shown.clear();
    cache.leftOut.clear();
    cache.leftOutOf[0] = cache.leftOutOf[1] = 0;
    DropSettingsCache();
}

std::vector<ListEntry> ParseList(const std::vector<std::wstring>& lines)
{
    std::vector<ListEntry> entries;
    std::unordered_set<std::wstring> ids;
    for (const std::wstring& line : lines) {
        std::vector<std::wstring> parts = PlvText::SplitAtTabs(line);
        // Parts after the third are ignored.
        if (parts.size() < 3 || parts[0].empty())
            continue;
        ListEntry entry;
        entry.id = parts[0];
        if (!KindFromName(parts[1], entry.kind) || !SideFromName(parts[2], entry.side))
            continue;
        // An id is noted only once its line has passed the checks, so a bad line does not block a
        // later good one with the same id.
        if (ids.insert(PlvText::FoldCase(entry.id)).second)
            entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<ListEntry> ReadList()
{
    return Current().shown;
}

std::vector<ListEntry> LeftOut()
{
    return Current().leftOut;
}

size_t LeftOut(int side, size_t count, std::vector<ListEntry>& first)
{
    first.clear();
    const ListCache& cache = Current();
    const size_t index = side == 0 ? 0 : 1;
    // Filling stops at count, but the return value is the side's full number: with 7 left out and
    // a count of 3, first gets 3 entries and the result is 7.
    for (auto at = cache.leftOut.begin(); at != cache.leftOut.end() && first.size() < count; ++at) {
        if ((at->side == 0 ? 0 : 1) == index)
            first.push_back(*at);
    }
    return cache.leftOutOf[index];
}

std::vector<ListEntry> WholeList()
{
    return Current().whole;
}

bool WriteList(const std::vector<ListEntry>& entries)
{
    // Empties the cached vectors before entries is read, so entries must be a copy and not a
    // reference into the cache. The next reader then loads what the registry really holds, even
    // after a refused write.
    DropCaches();
    std::vector<std::wstring> lines;
    for (const ListEntry& entry : entries)
        lines.push_back(entry.id + L"\t" + KindName(entry.kind) + L"\t" + SideName(entry.side));
    return PlvRegistry::WriteMultiString(WidgetsKey, L"List", lines);
}

bool FindEntry(const std::wstring& id, ListEntry& entry)
{
    const std::vector<ListEntry>& entries = Current().whole;
    int index = IndexOf(entries, id);
    if (index < 0)
        return false;
    entry = entries[static_cast<size_t>(index)];
    return true;
}

std::vector<ListEntry> SideList(int side)
{
    std::vector<ListEntry> found;
    // Parsed entries have side 0 or 1, so any other side finds nothing.
    for (const ListEntry& entry : Current().shown) {
        if (entry.side == side)
            found.push_back(entry);
    }
    return found;
}

bool SideHasWidgets(int side)
{
    for (const ListEntry& entry : Current().shown) {
        if (entry.side == side)
            return true;
    }
    return false;
}

// In the list left, right, left, side 0 at position 1 gives index 2. Side 1 at -1, or at a
// position past its end, also gives 2, just after its only entry. A side without entries gives the
// end of the list.
size_t InsertionIndex(const std::vector<ListEntry>& entries, int side, int position)
{
    int count = 0;
    size_t afterLast = entries.size();
    bool any = false;
    for (size_t i = 0; i < entries.size(); i++) {
        if (entries[i].side != side)
            continue;
        if (position >= 0 && count == position)
            return i;
        count++;
        any = true;
        afterLast = i + 1;
    }
    return any ? afterLast : entries.size();
}

std::wstring AddWidget(int kind, int side, int position)
{
    std::vector<ListEntry> entries = StoredList();
    NewIds ids(entries);
    ListEntry entry;
    entry.id = ids.Take();
    entry.kind = kind;
    entry.side = side;
    entries.insert(entries.begin() + static_cast<ptrdiff_t>(InsertionIndex(entries, side, position)), entry);
    // The list is written last, so a refused write of the settings or of NextId leaves no listed
    // widget without settings and none whose number could be tried again.
    if (!SaveSettings(entry.id, Settings()) || !ids.WriteNext() || !WriteList(entries))
        return L"";
    return entry.id;
}

std::vector<std::wstring> AddWidgets(const std::vector<ListEntry>& added)
{
    if (added.empty())
        return {};
    const std::vector<ListEntry> stored = StoredList();
    NewIds ids(stored);
    ListEdit edit(stored);
    std::vector<std::wstring> made;
    for (const ListEntry& wanted : added) {
        ListEntry entry = wanted;
        entry.id = ids.Take();
        if (!SaveSettings(entry.id, Settings())) {
            // An empty id holds the place, so that made stays in step with added.
            made.emplace_back();
            continue;
        }
        edit.Append(entry);
        made.push_back(entry.id);
    }
    if (!ids.WriteNext() || !WriteList(edit.Entries()))
        made.assign(added.size(), std::wstring());
    return made;
}

void AppendAddMenu(HMENU menu, UINT base)
{
    // The command id less base is the kind, so the menu's owner needs KindCount free ids from base
    // on.
    for (int kind = 0; kind < KindCount; kind++)
        AppendMenuW(menu, MF_STRING, base + kind, PlvLang::Translate(KindDisplayNames[kind]));
}

bool MoveWidget(const std::wstring& id, int side, int position)
{
    std::vector<ListEntry> entries = StoredList();
    int index = IndexOf(entries, id);
    if (index < 0)
        return false;
    ListEntry entry = entries[index];
    // Taken out before the index is worked out, so position counts the side without the moved
    // widget: in a, b, c on one side, moving a to position 1 gives b, a, c.
    entries.erase(entries.begin() + index);
    entry.side = side;
    entries.insert(entries.begin() + static_cast<ptrdiff_t>(InsertionIndex(entries, side, position)), entry);
    return WriteList(entries);
}

bool MoveWidgetsToEnd(const std::vector<std::pair<std::wstring, int>>& moves)
{
    ListEdit edit(StoredList());
    bool found = true;
    for (const auto& [id, side] : moves)
        found = edit.MoveToEnd(id, side) && found;
    return WriteList(edit.Entries()) && found;
}

bool RemoveWidget(const std::wstring& id)
{
    std::vector<ListEntry> entries = StoredList();
    int index = IndexOf(entries, id);
    if (index < 0)
        return false;
    const std::wstring listed = entries[index].id;
    entries.erase(entries.begin() + index);
    // The list goes first: if this write is refused, the widget is still listed and keeps its
    // settings.
    if (!WriteList(entries))
        return false;
    DropCaches();
    LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, WidgetKey(listed).c_str());
    // A settings key that is already gone counts as removed.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

bool DeleteAll()
{
    DropCaches();
    // NextId goes with the key, so numbering starts again at 1.
    LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, WidgetsKey);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

} // namespace PlvWidgets
