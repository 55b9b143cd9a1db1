#include "base/Settings.h"

#include "base/Sync.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace PlvSettings {

namespace {

// The key watched is the program key's parent: a change notification on a deleted key is not
// signalled under Wine, while the deletion of the program key is a change in its parent's subtree.
constexpr const wchar_t* WatchedKey = L"Software\\TAVIK";

struct Kept {
    PlvSync::Lock lock;
    HKEY watched = nullptr;
    HANDLE changed = nullptr;
    bool armed = false;
    std::map<std::pair<std::wstring, std::wstring>, std::optional<DWORD>> values;
};

// Never destroyed: a paint on another thread may read while the process ends.
Kept& TheKept()
{
    static Kept* kept = new Kept;
    return *kept;
}

bool Arm(Kept& kept)
{
    // Thread-agnostic: the watch must outlive the thread that happened to read first.
    kept.armed = RegNotifyChangeKeyValue(kept.watched, TRUE,
                                         REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET |
                                             REG_NOTIFY_THREAD_AGNOSTIC,
                                         kept.changed, TRUE) == ERROR_SUCCESS;
    return kept.armed;
}

// Whether the kept values may be used; drops them when anything changed since they were read.
// The watch is armed again before the values are read anew, so a write in between is not missed.
bool Current(Kept& kept)
{
    if (!kept.changed) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, WatchedKey, 0, nullptr, 0, KEY_NOTIFY, nullptr, &kept.watched,
                            nullptr) != ERROR_SUCCESS)
            kept.watched = nullptr;
        kept.changed = kept.watched ? CreateEventW(nullptr, FALSE, FALSE, nullptr) : nullptr;
        if (!kept.changed)
            return false;
        kept.values.clear();
        return Arm(kept);
    }
    if (WaitForSingleObject(kept.changed, 0) == WAIT_OBJECT_0 || !kept.armed) {
        kept.values.clear();
        return Arm(kept);
    }
    return true;
}

} // namespace

bool ReadDword(const wchar_t* subKey, const wchar_t* valueName, DWORD& value)
{
    DWORD data = 0;
    DWORD size = sizeof(data);
    if (RegGetValueW(HKEY_CURRENT_USER, subKey, valueName, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS)
        return false;
    value = data;
    return true;
}

bool WriteDword(const wchar_t* subKey, const wchar_t* valueName, DWORD value)
{
    const bool written =
        RegSetKeyValueW(HKEY_CURRENT_USER, subKey, valueName, REG_DWORD, &value, sizeof(value)) == ERROR_SUCCESS;
    ForgetKept();
    return written;
}

bool ReadKeptDword(const wchar_t* subKey, const wchar_t* valueName, DWORD& value)
{
    Kept& kept = TheKept();
    PlvSync::Hold hold(kept.lock);
    if (!Current(kept))
        return ReadDword(subKey, valueName, value);
    auto key = std::make_pair(std::wstring(subKey), std::wstring(valueName));
    auto found = kept.values.find(key);
    if (found == kept.values.end()) {
        DWORD read = 0;
        std::optional<DWORD> answer;
        if (ReadDword(subKey, valueName, read))
            answer = read;
        found = kept.values.emplace(std::move(key), answer).first;
    }
    if (!found->second)
        return false;
    value = *found->second;
    return true;
}

void ForgetKept()
{
    Kept& kept = TheKept();
    PlvSync::Hold hold(kept.lock);
    kept.values.clear();
}

} // namespace PlvSettings
