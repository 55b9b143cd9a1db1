#pragma once
// The Windows settings and Control Panel tasks that the search offers beside the programs: read
// once per process from the shell's list of all tasks, each kept with its ID list under a path
// "::plv-setting\<index>" that is valid only for the current run.
#include "base/Sync.h"
#include "programs/items/ListItem.h"
#include "search/Matcher.h"

#include <windows.h>

#include <shtypes.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace PlvSearch {

inline constexpr const wchar_t* SettingPathPrefix = L"::plv-setting\\";

// One setting as a source found it; its ID list passes to the kept list (CoTaskMemFree frees it).
struct FoundSetting {
    std::wstring name;
    PIDLIST_ABSOLUTE idList = nullptr;
    int32_t iconIndex = -1;
};

// Where the settings come from: the shell (ShellSettingsSource), or a fixture list in the tests.
using SettingsSource = std::function<void(std::vector<FoundSetting>& found)>;

// The kept settings: filled by the first call that needs them, under their own lock, never again.
class SettingsStore {
public:
    explicit SettingsStore(SettingsSource source);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Enumerates once; the list does not change after the call that filled it has returned.
    const std::vector<ListItem>& Items();
    // The kept ID list of a setting path, not a copy; null for any other path or index.
    PCIDLIST_ABSOLUTE ItemFor(const std::wstring& path);

private:
    SettingsSource source_;
    PlvSync::Lock lock_;
    bool done_ = false;
    std::vector<ListItem> items_;
    std::vector<PIDLIST_ABSOLUTE> idLists_;
};

// The process's settings, from the shell; needs COM on the calling thread for the first call.
const std::vector<ListItem>& SettingsItems();
// The kept settings matching the text, at most maxCount, in the matcher's order, each named as
// its hit. An empty text gives none.
std::vector<ListItem> MatchSettings(int32_t mode, const std::wstring& text, int32_t maxCount);
PCIDLIST_ABSOLUTE SettingItemFor(const std::wstring& path);

// Settings\SearchSettings: absent or unreadable reads as on.
bool SearchSettingsOn();
[[nodiscard]] bool SetSearchSettings(bool on);

// The same matching over any kept list.
std::vector<ListItem> MatchSettingsIn(const std::vector<ListItem>& kept, int32_t mode, const std::wstring& text,
                                      int32_t maxCount);

// Matching over one kept list with its names folded once, when the list is kept: what the
// search runs at each keystroke. The list must outlive it unchanged; one thread at a time.
class KeptSettingsSearch {
public:
    explicit KeptSettingsSearch(const std::vector<ListItem>& kept);
    // As MatchSettingsIn over the kept list.
    std::vector<ListItem> Match(int32_t mode, const std::wstring& text, int32_t maxCount);

private:
    const std::vector<ListItem>& kept_;
    NameIndex index_;
};
// The index that a setting path names: its leading run of digits (none counts as 0). False for
// another path, or a number too large for an index.
bool SettingIndexFor(const std::wstring& path, size_t& index);
// The shell's folder of all Control Panel tasks.
void ShellSettingsSource(std::vector<FoundSetting>& found);

} // namespace PlvSearch
