/*
 * Stores collections in the current user's registry, one key per id, with separate values for
 * name, sources, hidden paths, item names and order. ListIds finds the keys, DisplayOrderIds puts
 * the tab order in front, and Read turns a key into a Collection that holds the raw source lines
 * beside the parsed sources. Value writes pass through WriteString, WriteLines and DeleteValue,
 * which ask the refuseWrite hook first. Values are written one after another without a rollback,
 * so a failure midway leaves the earlier ones changed.
 */
#include "panels/Collections.h"

#include "base/Lang.h"
#include "base/ListMerge.h"
#include "base/Registry.h"
#include "base/Text.h"
#include "panels/Tabs.h"

#include <windows.h>

#include <algorithm>

namespace PlvCollections {

namespace {

const wchar_t NameValue[] = L"Name";
const wchar_t OriginalNameValue[] = L"OriginalName";
const wchar_t SourcesValue[] = L"Sources";
const wchar_t HiddenValue[] = L"Hidden";
const wchar_t NamesValue[] = L"Names";
const wchar_t OrderValue[] = L"Order";

// Ids run up to nine digits so that every number fits a signed 32-bit integer.
constexpr int32_t HighestNumber = 999999999;

// Null refuses nothing. When it returns true, the write is skipped and reported as failed.
RefuseWrite refuseWrite = nullptr;

bool IsRefused(const std::wstring& id, const wchar_t* valueName)
{
    // Delete passes a null valueName, which stands for the whole key.
    return refuseWrite && refuseWrite(id, valueName);
}

bool WriteString(const std::wstring& id, const wchar_t* valueName, const std::wstring& text)
{
    if (IsRefused(id, valueName))
        return false;
    // The size is in bytes and includes the terminating NUL: a text of three characters is written
    // as 8 bytes.
    return RegSetKeyValueW(HKEY_CURRENT_USER, KeyPath(id).c_str(), valueName, REG_SZ, text.c_str(),
                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// A list without strings is written as a single NUL.
bool WriteLines(const std::wstring& id, const wchar_t* valueName, const std::vector<std::wstring>& lines)
{
    if (IsRefused(id, valueName))
        return false;
    return PlvRegistry::WriteMultiString(KeyPath(id), valueName, lines);
}

// Success when the value was deleted or was not there.
bool DeleteValue(const std::wstring& id, const wchar_t* valueName)
{
    if (IsRefused(id, valueName))
        return false;
    LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, KeyPath(id).c_str(), valueName);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

// An empty list deletes the value instead of writing it.
bool WriteOrDelete(const std::wstring& id, const wchar_t* valueName, const std::vector<std::wstring>& lines)
{
    return lines.empty() ? DeleteValue(id, valueName) : WriteLines(id, valueName, lines);
}

std::vector<std::wstring> ReadLines(const std::wstring& id, const wchar_t* valueName)
{
    std::vector<std::wstring> lines;
    // Absent or unreadable: an empty list.
    (void)PlvRegistry::ReadMultiString(KeyPath(id), valueName, lines);
    return lines;
}

bool Contains(const std::vector<std::wstring>& list, const std::wstring& text)
{
    // An exact comparison, used for ids; paths go through ContainsNoCase.
    return std::find(list.begin(), list.end(), text) != list.end();
}

bool ContainsNoCase(const std::vector<std::wstring>& list, const std::wstring& text)
{
    return std::any_of(list.begin(), list.end(), [&](const std::wstring& item) {
        return PlvText::EqualsNoCase(item, text);
    });
}

bool HasSource(const std::vector<CollectionSource>& sources, const CollectionSource& source)
{
    // SameSource leaves withSubfolders out, so the same folder with and without its subfolders
    // counts as one source.
    return std::any_of(sources.begin(), sources.end(),
                       [&](const CollectionSource& other) { return SameSource(other, source); });
}

std::vector<std::wstring> Lines(const std::vector<CollectionSource>& sources)
{
    std::vector<std::wstring> lines;
    for (const CollectionSource& source : sources)
        lines.push_back(SourceLine(source));
    return lines;
}

// The number for a new collection, 0 when the numbers have run out. Keys without a valid Name
// count, so a number is never handed out again while a higher one exists.
int32_t NewNumber()
{
    int32_t highest = 0;
    for (const std::wstring& id : ListIds())
        highest = std::max(highest, IdNumber(id));
    // Keys g1, g2 and g7 give 8: gaps are not filled.
    return highest >= HighestNumber ? 0 : highest + 1;
}

// A file or web item is named by a Sources line of its own.
bool IsSingleSource(const CollectionSource& source)
{
    return !source.isFolder;
}

} // namespace

const wchar_t* GroupsKey()
{
    return L"Software\\TAVIK\\Pilvandor\\Groups";
}

std::wstring KeyPath(const std::wstring& id)
{
    return std::wstring(GroupsKey()) + L"\\" + id;
}

int32_t IdNumber(std::wstring_view id)
{
    // A g and one to nine digits. "g12" gives 12, while "g", "12" and "G3" give 0. "g0" also ends
    // up as 0, which callers treat as no id.
    if (id.size() < 2 || id.size() > 10 || id[0] != L'g')
        return 0;
    int32_t number = 0;
    for (wchar_t c : id.substr(1)) {
        if (c < L'0' || c > L'9')
            return 0;
        // Nine digits reach 999999999 at most, so the sum cannot overflow.
        number = number * 10 + (c - L'0');
    }
    return number;
}

bool ParseSource(const std::wstring& line, CollectionSource& source)
{
    // Reset first, so a line that is refused leaves a default source and not the caller's old one.
    source = CollectionSource{};
    auto after = [&](std::wstring_view prefix, std::wstring& path) {
        // The path must not be empty: a line that holds just the prefix is refused. Nothing is
        // assigned on a mismatch, so the next prefix starts with a clean path.
        if (line.size() <= prefix.size() || line.compare(0, prefix.size(), prefix) != 0)
            return false;
        path = line.substr(prefix.size());
        return true;
    };
    CollectionSource parsed;
    if (after(L"submenu\t", parsed.path)) {
        // A submenu is a folder with its subfolders by definition; its line has no digit for them.
        parsed.isFolder = parsed.asSubmenu = parsed.withSubfolders = true;
    } else if (after(L"file\t", parsed.path)) {
    } else if (after(L"web\t", parsed.path)) {
        parsed.isWeb = true;
    } else if (after(L"folder\t0\t", parsed.path)) {
        parsed.isFolder = true;
    } else if (after(L"folder\t1\t", parsed.path)) {
        // "folder", tab, "1", tab and a path gives that folder with its subfolders; any digit but
        // 0 or 1 makes the line invalid.
        parsed.isFolder = parsed.withSubfolders = true;
    } else {
        return false;
    }
    source = parsed;
    return true;
}

std::wstring SourceLine(const CollectionSource& source)
{
    // Tested before isFolder, because a submenu source has both flags set and would otherwise be
    // written as a plain folder.
    if (source.asSubmenu)
        return L"submenu\t" + source.path;
    if (source.isWeb)
        return L"web\t" + source.path;
    if (source.isFolder)
        return std::wstring(L"folder\t") + (source.withSubfolders ? L"1" : L"0") + L"\t" + source.path;
    return L"file\t" + source.path;
}

bool SameSource(const CollectionSource& a, const CollectionSource& b)
{
    // withSubfolders is not compared; Update adds that comparison where it matters.
    return a.isFolder == b.isFolder && a.asSubmenu == b.asSubmenu && a.isWeb == b.isWeb &&
           PlvText::EqualsNoCase(a.path, b.path);
}

std::vector<std::wstring> ListIds()
{
    std::vector<std::wstring> ids;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, GroupsKey(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ids;
    for (DWORD index = 0;; index++) {
        wchar_t name[256];
        // RegEnumKeyExW overwrites length with the size of the name it returned, so it is set
        // again for each key.
        DWORD length = 256;
        LSTATUS status = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            break;
        // Keys whose names are not ids are passed over.
        if (IdNumber(name) > 0)
            ids.emplace_back(name);
    }
    RegCloseKey(key);
    // By number, not by text, so g2 comes before g10. Ids with leading zeros can share a number;
    // those keep the order of the enumeration.
    std::stable_sort(ids.begin(), ids.end(),
                     [](const std::wstring& a, const std::wstring& b) { return IdNumber(a) < IdNumber(b); });
    return ids;
}

std::vector<std::wstring> DisplayOrderIds()
{
    std::vector<std::wstring> ids;
    std::vector<std::wstring> order;
    // Absent or unreadable: every collection by number.
    (void)PlvRegistry::ReadMultiString(PlvTabs::TabsKey(), L"Order", order);
    for (const std::wstring& text : order) {
        // Entries that are no ids and repeated ones are dropped. An id without a key stays in the
        // list; ReadAll drops it when Read fails.
        if (IdNumber(text) > 0 && !Contains(ids, text))
            ids.push_back(text);
    }
    // Collections missing from the tab order follow by number: order g3, g1 with keys g1 to g4
    // gives g3, g1, g2, g4.
    for (const std::wstring& id : ListIds()) {
        if (!Contains(ids, id))
            ids.push_back(id);
    }
    return ids;
}

std::vector<Collection> ReadAll()
{
    std::vector<Collection> collections;
    for (const std::wstring& id : DisplayOrderIds()) {
        Collection collection;
        if (Read(id, collection))
            collections.push_back(std::move(collection));
    }
    return collections;
}

bool Read(const std::wstring& id, Collection& collection)
{
    collection = Collection{};
    if (IdNumber(id) <= 0)
        return false;
    std::wstring name;
    // A key counts as a collection only with a Name that is not empty. The other values may be
    // absent and then read as empty lists.
    if (!PlvRegistry::ReadString(KeyPath(id), NameValue, name) || name.empty())
        return false;
    collection.id = id;
    collection.name = std::move(name);
    collection.sourceLines = ReadLines(id, SourcesValue);
    for (const std::wstring& line : collection.sourceLines) {
        CollectionSource source;
        // A line that cannot be parsed is missing from sources but stays in sourceLines, from
        // which WriteContent writes it back.
        if (ParseSource(line, source))
            collection.sources.push_back(std::move(source));
    }
    collection.hidden = ReadLines(id, HiddenValue);
    collection.names = ReadLines(id, NamesValue);
    collection.order = ReadLines(id, OrderValue);
    return true;
}

std::wstring NameOf(const std::wstring& id)
{
    std::wstring name;
    if (IdNumber(id) <= 0 || !PlvRegistry::ReadString(KeyPath(id), NameValue, name))
        return {};
    return name;
}

std::wstring OriginalName(const std::wstring& id)
{
    std::wstring name;
    if (IdNumber(id) <= 0 || !PlvRegistry::ReadString(KeyPath(id), OriginalNameValue, name))
        return {};
    return name;
}

std::wstring FindByName(const std::wstring& name)
{
    std::wstring trimmed = PlvText::Trim(name);
    if (trimmed.empty())
        return {};
    for (const Collection& collection : ReadAll()) {
        // The first match in display order wins when stored names differ only in case.
        if (PlvText::EqualsNoCase(collection.name, trimmed))
            return collection.id;
    }
    return {};
}

// An empty result means the name can be used; otherwise it is the message to show. Create passes
// no currentId, so there any match is a clash.
std::wstring CheckNewName(const std::wstring& name, const std::wstring& currentId)
{
    std::wstring trimmed = PlvText::Trim(name);
    if (trimmed.empty())
        return PlvLang::Translate(L"Type a name for the collection.");
    std::wstring found = FindByName(trimmed);
    // A collection may keep its own name or change just its case.
    if (!found.empty() && found != currentId)
        return PlvLang::Format(L"A collection named \"%1\" exists: pick it in the list to update it.", trimmed);
    return {};
}

bool WriteNameAndSources(const std::wstring& id, const std::wstring& name, const std::vector<CollectionSource>& sources)
{
    // Sources are not attempted when the name fails. An empty list is written too, not deleted as
    // WriteOrDelete would.
    return WriteString(id, NameValue, name) && WriteLines(id, SourcesValue, Lines(sources));
}

bool Create(const std::wstring& name, const std::vector<CollectionSource>& sources, std::wstring& id)
{
    // Stays empty when the name is refused or the numbers have run out. After a failed write it
    // holds the id that was tried, so the return value decides.
    id.clear();
    if (!CheckNewName(name, {}).empty())
        return false;
    int32_t number = NewNumber();
    // With the numbers used up the next id would not be one: a key written under it could never
    // be read back.
    if (number <= 0)
        return false;
    id = L"g" + std::to_wstring(number);
    // This also brings the key into being, and the tab entry follows only once the content is
    // stored.
    if (!WriteNameAndSources(id, PlvText::Trim(name), sources))
        return false;
    // The key stays when the slot cannot be written; the collection is then listed by number.
    return PlvTabs::AddEntry(id);
}

bool Update(const std::wstring& id, const std::wstring& name, const std::vector<CollectionSource>& edited,
            const std::vector<CollectionSource>* opened)
{
    Collection old;
    if (!Read(id, old) || !CheckNewName(name, id).empty())
        return false;
    // Without opened, the edited list simply replaces the stored one.
    std::vector<CollectionSource> sources = edited;
    if (opened) {
        auto same = [](const CollectionSource& a, const CollectionSource& b) {
            // SameSource alone would miss a folder whose subfolders were switched on or off, and
            // that edit would pass for no change.
            return SameSource(a, b) && a.withSubfolders == b.withSubfolders;
        };
        auto path = [](const CollectionSource& source) { return PlvText::FoldCase(source.path); };
        // Rebase gets the list as the edit began, as it was left, and as it is stored now, since
        // the stored one may have changed in between.
        sources = PlvListMerge::Rebase(*opened, edited, old.sources, same, path);
    }
    // The sources found in both lists, once in the old order and once in the new, so that
    // additions and removals alone do not count as reordering.
    std::vector<CollectionSource> keptOld, keptNew;
    for (const CollectionSource& source : old.sources) {
        if (HasSource(sources, source))
            keptOld.push_back(source);
    }
    for (const CollectionSource& source : sources) {
        if (HasSource(old.sources, source))
            keptNew.push_back(source);
    }
    // Old A, B, C and new A, C, D both leave A, C: no reordering. New C, A differs from A, C and
    // drops the item order. Unequal sizes, which repeated sources can cause, count as a change.
    bool orderChanged = keptOld.size() != keptNew.size();
    for (size_t i = 0; !orderChanged && i < keptOld.size(); i++)
        orderChanged = !SameSource(keptOld[i], keptNew[i]);
    if (!WriteNameAndSources(id, PlvText::Trim(name), sources))
        return false;
    // The user's item order does not survive a reordering of the sources.
    if (orderChanged && !old.order.empty())
        return DeleteValue(id, OrderValue);
    return true;
}

bool Rename(const std::wstring& id, const std::wstring& newName)
{
    Collection collection;
    std::wstring trimmed = PlvText::Trim(newName);
    if (!Read(id, collection) || trimmed.empty())
        return false;
    std::wstring found = FindByName(trimmed);
    // A match on the collection itself is allowed, so a rename can change only the case.
    if (!found.empty() && found != id)
        return false;
    // An OriginalName that exists holds the name from before the first rename: it is kept.
    std::wstring original;
    bool hasOriginal = PlvRegistry::ReadString(KeyPath(id), OriginalNameValue, original);
    // Written before the new name, so that a failure here leaves the old name in place instead of
    // losing it. Renaming Tools to Work and then to Office keeps Tools as OriginalName.
    if (trimmed != collection.name && !hasOriginal && !WriteString(id, OriginalNameValue, collection.name))
        return false;
    return WriteString(id, NameValue, trimmed);
}

bool RestoreName(const std::wstring& id)
{
    std::wstring original = OriginalName(id);
    Collection collection;
    if (original.empty() || !Read(id, collection))
        return false;
    std::wstring found = FindByName(original);
    if (!found.empty() && found != id)
        return false;
    // OriginalName is deleted only after the name is back, so a failed write loses nothing and the
    // call can be repeated.
    return WriteString(id, NameValue, original) && DeleteValue(id, OriginalNameValue);
}

bool Delete(const std::wstring& id)
{
    // Needed before the tree is deleted: an empty id would give a path that names no single
    // collection below GroupsKey.
    if (IdNumber(id) <= 0)
        return false;
    // The slot and Current are tidied first; the collection is gone whatever they answer.
    (void)PlvTabs::RemoveEntry(id);
    // Current must not go on naming a collection that is being deleted.
    if (PlvTabs::ReadCurrent() == id)
        (void)PlvTabs::WriteCurrent(L"");
    if (IsRefused(id, nullptr))
        return false;
    LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, KeyPath(id).c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

bool IsWebAddress(std::wstring_view text)
{
    for (std::wstring_view prefix : {std::wstring_view(L"http://"), std::wstring_view(L"https://")}) {
        // The scheme alone is not an address; at least one character must follow it.
        if (text.size() > prefix.size() && PlvText::StartsWithNoCase(text, prefix))
            return true;
    }
    return false;
}

std::wstring WebDisplayName(std::wstring_view address)
{
    std::wstring_view text = address;
    size_t at = address.size() >= 3 ? address.find(L"://") : std::wstring_view::npos;
    if (at != std::wstring_view::npos)
        text = address.substr(at + 3);
    // One slash at the end is cut, but a text that is just a slash stays.
    if (text.size() > 1 && text.back() == L'/')
        text.remove_suffix(1);
    // An address with nothing after its scheme is shown whole rather than as an empty name.
    return text.empty() ? std::wstring(address) : std::wstring(text);
}

void AddSourceForPath(bool isFolder, const std::wstring& path, std::vector<CollectionSource>& sources)
{
    // Names that start with two colons are shell objects without a file path, which a source line
    // is not made for.
    if (path.empty() || path.compare(0, 2, L"::") == 0)
        return;
    CollectionSource source;
    source.path = path;
    if (isFolder) {
        // A folder added by its path takes in its subfolders and is shown as plain content, not as
        // a submenu.
        source.isFolder = source.withSubfolders = true;
    } else if (IsWebAddress(path)) {
        source.isWeb = true;
    }
    if (!HasSource(sources, source))
        sources.push_back(std::move(source));
}

std::vector<CollectionSource> SourcesForPaths(const std::wstring& path, bool isFolder,
                                              const std::vector<std::wstring>& sourceFolders)
{
    std::vector<CollectionSource> sources;
    // A folder put together from several source folders adds each of them, and path itself is not
    // used then. For a single item, sourceFolders is ignored.
    if (isFolder && !sourceFolders.empty()) {
        for (const std::wstring& folder : sourceFolders)
            AddSourceForPath(true, folder, sources);
    } else {
        AddSourceForPath(isFolder, path, sources);
    }
    return sources;
}

std::vector<CollectionSource> NewSources(const Collection& collection, const std::vector<CollectionSource>& candidates)
{
    std::vector<CollectionSource> kept;
    for (const CollectionSource& candidate : candidates) {
        // Also checked against kept, so a candidate given twice is added once.
        if (!HasSource(collection.sources, candidate) && !HasSource(kept, candidate))
            kept.push_back(candidate);
    }
    return kept;
}

// Returns 0 when something was added or shown again, 1 when there was nothing to do, 2 when the
// collection cannot be read, 3 when its sources cannot be read and 4 when a write failed.
int AddSources(const std::wstring& id, const std::vector<CollectionSource>& sources)
{
    Collection collection;
    if (!Read(id, collection))
        return 2;
    std::vector<std::wstring> lines;
    // The raw lines are read again with their status, because Read turns an unreadable value into
    // an empty list, and writing that back with the additions would erase the existing sources. An
    // absent value is fine and starts empty.
    long status = PlvRegistry::ReadMultiStringStatus(KeyPath(id), SourcesValue, lines);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return 3;
    // Adding an item again shows it again.
    std::vector<std::wstring> hidden;
    for (const std::wstring& path : collection.hidden) {
        bool added = std::any_of(sources.begin(), sources.end(),
                                 [&](const CollectionSource& source) { return PlvText::EqualsNoCase(source.path, path); });
        if (!added)
            hidden.push_back(path);
    }
    const bool shownAgain = hidden.size() != collection.hidden.size();
    if (shownAgain && !WriteOrDelete(id, HiddenValue, hidden))
        return 4;
    std::vector<CollectionSource> added = NewSources(collection, sources);
    // Showing a hidden item again is a change in itself, even if its source is already in the
    // list.
    if (added.empty())
        return shownAgain ? 0 : 1;
    // Appended to the raw lines, so existing ones keep their order, including those that cannot be
    // parsed.
    for (const CollectionSource& source : added)
        lines.push_back(SourceLine(source));
    return WriteLines(id, SourcesValue, lines) ? 0 : 4;
}

// Returns 0 when an existing collection took the sources, 1 when a new one was created, 2 when
// nothing was new and 3 for failures and empty input. These differ from the codes of AddSources,
// which are translated below.
int AddToCollection(const std::wstring& name, const std::vector<CollectionSource>& sources, std::wstring& id)
{
    id.clear();
    if (sources.empty() || PlvText::Trim(name).empty())
        return 3;
    std::wstring found = FindByName(name);
    if (found.empty())
        return Create(name, sources, id) ? 1 : 3;
    // Set before the sources are added, so the caller learns the id even when nothing was new or
    // the write failed.
    id = found;
    switch (AddSources(found, sources)) {
    case 0:
        return 0;
    case 1:
        return 2;
    default:
        return 3;
    }
}

// Returns 0 when the item's own source line was removed, 1 when the item is hidden, 2 for an empty
// path or unreadable collection, 3 when the sources cannot be read and 4 when a write failed.
int RemoveItem(const std::wstring& id, const std::wstring& itemPath)
{
    Collection collection;
    if (itemPath.empty() || !Read(id, collection))
        return 2;
    // An item with a source line of its own loses that line. Any other comes out of a folder
    // source, which would bring it back, so its path goes on the hidden list instead.
    bool single = std::any_of(collection.sources.begin(), collection.sources.end(), [&](const CollectionSource& source) {
        return IsSingleSource(source) && PlvText::EqualsNoCase(source.path, itemPath);
    });
    if (single) {
        std::vector<std::wstring> lines;
        // The collection was read a moment ago: an absent Sources here is as unreadable as a broken one.
        if (PlvRegistry::ReadMultiStringStatus(KeyPath(id), SourcesValue, lines) != ERROR_SUCCESS)
            return 3;
        std::vector<std::wstring> kept;
        for (const std::wstring& line : lines) {
            CollectionSource source;
            // Every matching line goes, not just the first. A folder line with the same path and
            // lines that cannot be parsed are kept.
            if (ParseSource(line, source) && IsSingleSource(source) && PlvText::EqualsNoCase(source.path, itemPath))
                continue;
            kept.push_back(line);
        }
        return WriteLines(id, SourcesValue, kept) ? 0 : 4;
    }
    // Already hidden: the result is the same and nothing is written.
    if (ContainsNoCase(collection.hidden, itemPath))
        return 1;
    collection.hidden.push_back(itemPath);
    return WriteLines(id, HiddenValue, collection.hidden) ? 1 : 4;
}

std::wstring ItemName(const Collection& collection, const std::wstring& itemPath)
{
    for (const std::wstring& line : collection.names) {
        size_t tab = line.find(L'\t');
        // A line is path, tab, name, split at its first tab. Lines without a tab are skipped, and
        // the first match wins.
        if (tab != std::wstring::npos && PlvText::EqualsNoCase(std::wstring_view(line).substr(0, tab), itemPath))
            return line.substr(tab + 1);
    }
    return {};
}

bool SetItemName(const std::wstring& id, const std::wstring& itemPath, const std::wstring& name)
{
    Collection collection;
    if (itemPath.empty() || !Read(id, collection))
        return false;
    std::vector<std::wstring> lines;
    for (const std::wstring& line : collection.names) {
        size_t tab = line.find(L'\t');
        // All earlier names of the item are dropped, so at most one line per path is left. Lines
        // without a tab are carried over.
        if (tab != std::wstring::npos && PlvText::EqualsNoCase(std::wstring_view(line).substr(0, tab), itemPath))
            continue;
        lines.push_back(line);
    }
    std::wstring trimmed = PlvText::Trim(name);
    // A blank name takes the item's own name away. If that was the last line, the Names value is
    // deleted too.
    if (!trimmed.empty())
        lines.push_back(itemPath + L"\t" + trimmed);
    return WriteOrDelete(id, NamesValue, lines);
}

bool SetOrder(const std::wstring& id, const std::vector<std::wstring>& paths)
{
    Collection collection;
    // The content is not used; the read makes sure that the collection exists, so no key is
    // written for one that does not. An empty order deletes the value.
    if (!Read(id, collection))
        return false;
    return WriteOrDelete(id, OrderValue, paths);
}

bool WriteContent(const Collection& collection)
{
    const std::wstring& id = collection.id;
    if (IdNumber(id) <= 0)
        return false;
    // Writes sourceLines, not sources: a change made only to the parsed list would not be stored.
    // The name is left alone, and the first failure stops the writes after it.
    return WriteOrDelete(id, SourcesValue, collection.sourceLines) && WriteOrDelete(id, HiddenValue, collection.hidden) &&
           WriteOrDelete(id, NamesValue, collection.names) && WriteOrDelete(id, OrderValue, collection.order);
}

void SetRefuseWrite(RefuseWrite refuse)
{
    // One hook for the whole process, replaced by each call; null turns it off.
    refuseWrite = refuse;
}

} // namespace PlvCollections
