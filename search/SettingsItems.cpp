/*
 * Reads the shell's list of settings tasks once, keeps each as a list item beside its ID list, and
 * matches typed text against the names. SettingsStore fills two parallel vectors from its source,
 * and the number in an item's path is its place in both, which is how a path leads back to the ID
 * list to open. The free functions share one store for the whole process and one name index built
 * over its items. The on/off choice lives apart in the registry and is not consulted by the
 * matching here.
 */
#include "search/SettingsItems.h"

#include "base/Lang.h"
#include "base/Settings.h"
#include "base/Sync.h"
#include "search/Matcher.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cwctype>
#include <limits>

namespace PlvSearch {

namespace {

const wchar_t* const AllTasksFolder = L"shell:::{ED7BA470-8E54-465E-825C-99712043E01C}";
const wchar_t* const SearchSettingsValue = L"SearchSettings";

// C++ lets only one thread initialise the local static, so concurrent first callers get the same
// store.
SettingsStore& ProcessStore()
{
    // Never destroyed: callers keep the ID lists it hands out for the rest of the run.
    static SettingsStore* store = new SettingsStore(ShellSettingsSource);
    return *store;
}

} // namespace

SettingsStore::SettingsStore(SettingsSource source) : source_(std::move(source)) {}

// Pointers handed out by ItemFor die with the store, so nobody may use or free one after this.
SettingsStore::~SettingsStore()
{
    for (PIDLIST_ABSOLUTE idList : idLists_)
        CoTaskMemFree(idList);
}

// The lock is held while the source runs, so a second caller waits for the full list instead of
// seeing a partial one. The returned reference is read without the lock, which works because
// nothing changes items_ after done_ is set and the fill has ended.
const std::vector<ListItem>& SettingsStore::Items()
{
    std::lock_guard<PlvSync::Lock> hold(lock_);
    if (done_)
        return items_;
    // Marked first: a source that fails is not asked again.
    done_ = true;
    std::vector<FoundSetting> found;
    if (source_)
        source_(found);
    const std::wstring note = PlvLang::Translate(L"Settings");
    for (FoundSetting& setting : found) {
        // A dropped entry takes no index: of three found settings with the second nameless, the
        // third gets index 1. Its ID list has no other owner by now, and CoTaskMemFree accepts
        // null.
        if (setting.name.empty() || !setting.idList) {
            CoTaskMemFree(setting.idList);
            continue;
        }
        ListItem item;
        item.name = setting.name;
        // The size before the push is the index this item is about to take, in items_ and idLists_
        // alike; both must grow together or ItemFor returns another setting's ID list.
        item.path = SettingPathPrefix + std::to_wstring(items_.size());
        item.iconIndex = setting.iconIndex;
        item.note = note;
        idLists_.push_back(setting.idList);
        items_.push_back(std::move(item));
    }
    return items_;
}

// Does not fill the store: before the first Items call idLists_ is empty and every path gives
// null.
PCIDLIST_ABSOLUTE SettingsStore::ItemFor(const std::wstring& path)
{
    size_t index = 0;
    if (!SettingIndexFor(path, index))
        return nullptr;
    std::lock_guard<PlvSync::Lock> hold(lock_);
    return index < idLists_.size() ? idLists_[index] : nullptr;
}

// The prefix is compared without regard to case, and the prefix alone is refused. Reading stops at
// the first character that is no digit, so a tail such as "12abc" gives 12. On false, index is 0.
bool SettingIndexFor(const std::wstring& path, size_t& index)
{
    index = 0;
    const size_t prefixLength = wcslen(SettingPathPrefix);
    if (path.size() <= prefixLength ||
        CompareStringOrdinal(path.c_str(), static_cast<int>(prefixLength), SettingPathPrefix,
                             static_cast<int>(prefixLength), TRUE) != CSTR_EQUAL)
        return false;
    size_t value = 0;
    for (size_t i = prefixLength; i < path.size() && path[i] >= L'0' && path[i] <= L'9'; i++) {
        // The test runs before the multiplication, as the wrapped result could not be recognised.
        // With a 64-bit size_t, 1844674407370955161 may still take a 5, which gives the maximum,
        // but not a 6.
        size_t digit = static_cast<size_t>(path[i] - L'0');
        // A long run of digits names no setting; it must not wrap round to one that exists.
        if (value > (std::numeric_limits<size_t>::max() - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    index = value;
    return true;
}

// Folds all the names again at each call; repeated searches of one list should keep a
// KeptSettingsSearch instead.
std::vector<ListItem> MatchSettingsIn(const std::vector<ListItem>& kept, int32_t mode, const std::wstring& text,
                                      int32_t maxCount)
{
    if (text.empty() || maxCount <= 0)
        return {};
    return KeptSettingsSearch(kept).Match(mode, text, maxCount);
}

KeptSettingsSearch::KeptSettingsSearch(const std::vector<ListItem>& kept) : kept_(kept)
{
    index_.BuildFlat(kept);
}

std::vector<ListItem> KeptSettingsSearch::Match(int32_t mode, const std::wstring& text, int32_t maxCount)
{
    std::vector<ListItem> results;
    if (text.empty() || maxCount <= 0)
        return results;
    // Each hit is an item of the kept list itself: the result is a copy of it, named as the hit.
    const HitList hits = index_.Find(mode, text);
    // maxCount is above 0 here, so the cast to size_t cannot turn a negative limit into a huge
    // one.
    for (size_t i = 0; i < hits.Size() && results.size() < static_cast<size_t>(maxCount); i++) {
        ListItem copy = *hits.Item(i);
        copy.name = hits.Name(i);
        results.push_back(std::move(copy));
    }
    return results;
}

const std::vector<ListItem>& SettingsItems()
{
    return ProcessStore().Items();
}

// The lock covers Match as well as the creation, because one KeptSettingsSearch may serve only one
// thread at a time.
std::vector<ListItem> MatchSettings(int32_t mode, const std::wstring& text, int32_t maxCount)
{
    if (text.empty())
        return {};
    // The kept list never changes once filled: its names are folded once, at the first search.
    const std::vector<ListItem>& kept = SettingsItems();
    static PlvSync::Lock lock;
    static KeptSettingsSearch* search = nullptr; // never destroyed, as the store it reads
    std::lock_guard<PlvSync::Lock> hold(lock);
    if (!search)
        search = new KeptSettingsSearch(kept);
    return search->Match(mode, text, maxCount);
}

PCIDLIST_ABSOLUTE SettingItemFor(const std::wstring& path)
{
    return ProcessStore().ItemFor(path);
}

bool SearchSettingsOn()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, SearchSettingsValue, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS)
        return true;
    return value != 0;
}

bool SetSearchSettings(bool on)
{
    DWORD value = on ? 1 : 0;
    return RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, SearchSettingsValue, REG_DWORD, &value,
                           sizeof(value)) == ERROR_SUCCESS;
}

// Any failure just leaves fewer entries, or none, in found. Each entry's ID list passes to the
// caller, who must free it.
void ShellSettingsSource(std::vector<FoundSetting>& found)
{
    IShellItem* folder = nullptr;
    if (FAILED(SHCreateItemFromParsingName(AllTasksFolder, nullptr, IID_PPV_ARGS(&folder))))
        return;
    IEnumShellItems* items = nullptr;
    if (SUCCEEDED(folder->BindToHandler(nullptr, BHID_EnumItems, IID_PPV_ARGS(&items)))) {
        IShellItem* item = nullptr;
        // Next returns S_FALSE at the end of the list, which also ends the loop, as does an error.
        while (items->Next(1, &item, nullptr) == S_OK) {
            FoundSetting setting;
            wchar_t* name = nullptr;
            if (SUCCEEDED(item->GetDisplayName(SIGDN_NORMALDISPLAY, &name)) && name) {
                setting.name = name;
                CoTaskMemFree(name);
            }
            if (FAILED(SHGetIDListFromObject(item, &setting.idList)))
                setting.idList = nullptr;
            if (setting.idList && !setting.name.empty()) {
                // With SHGFI_PIDL the first argument is an ID list and not a path, hence the cast.
                // If the lookup fails, iconIndex stays -1.
                SHFILEINFOW info = {};
                if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(setting.idList), 0, &info, sizeof(info),
                                   SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON))
                    setting.iconIndex = info.iIcon;
            }
            found.push_back(std::move(setting)); // nameless ones are freed by the store
            item->Release();
            item = nullptr;
        }
        items->Release();
    }
    folder->Release();
}

} // namespace PlvSearch
