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

HANDLE MakeEvent()
{
    return CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

struct Kept {
    PlvSync::Lock lock;
    HKEY watched = nullptr; // the key as last opened, while a watch on it is armed
    HANDLE changed = nullptr;
    EventMaker makeEvent = MakeEvent;
    std::map<std::pair<std::wstring, std::wstring>, std::optional<DWORD>> values;
    unsigned long long asks = 0;
};

// Never destroyed: a paint on another thread may read while the process ends.
Kept& TheKept()
{
    static Kept* kept = new Kept;
    return *kept;
}

void CloseWatch(Kept& kept)
{
    if (kept.watched)
        RegCloseKey(kept.watched);
    kept.watched = nullptr;
}

// A watch that cannot be armed (the key was deleted: a key made again under the name is another key)
// is closed, for the next read to open the key anew.
bool Arm(Kept& kept)
{
    // Thread-agnostic: the watch must outlive the thread that happened to read first.
    if (RegNotifyChangeKeyValue(kept.watched, TRUE,
                                REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_THREAD_AGNOSTIC,
                                kept.changed, TRUE) == ERROR_SUCCESS)
        return true;
    CloseWatch(kept);
    return false;
}

// Opens and arms the watch on the key as it is now. False while the key does not exist: a read
// makes no key, and asks the registry until the key is there to be watched.
bool OpenWatch(Kept& kept)
{
    if (!kept.changed && !(kept.changed = kept.makeEvent()))
        return false;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, WatchedKey, 0, KEY_NOTIFY, &kept.watched) != ERROR_SUCCESS) {
        kept.watched = nullptr;
        return false;
    }
    // A watch closed before this one signals as it goes: that is no change after this watch.
    ResetEvent(kept.changed);
    return Arm(kept);
}

// Whether the kept values may be used; drops them when anything changed since they were read.
// The watch is armed again before the values are read anew, so a write in between is not missed.
bool Current(Kept& kept)
{
    if (kept.watched && WaitForSingleObject(kept.changed, 0) != WAIT_OBJECT_0)
        return true;
    kept.values.clear();
    if (kept.watched && Arm(kept))
        return true;
    return OpenWatch(kept);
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
    if (!Current(kept)) {
        kept.asks++;
        return ReadDword(subKey, valueName, value);
    }
    auto key = std::make_pair(std::wstring(subKey), std::wstring(valueName));
    auto found = kept.values.find(key);
    if (found == kept.values.end()) {
        DWORD read = 0;
        std::optional<DWORD> answer;
        kept.asks++;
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

unsigned long long KeptAsks()
{
    Kept& kept = TheKept();
    PlvSync::Hold hold(kept.lock);
    return kept.asks;
}

void SetEventMakerForTests(EventMaker make)
{
    Kept& kept = TheKept();
    PlvSync::Hold hold(kept.lock);
    kept.makeEvent = make ? make : MakeEvent;
    CloseWatch(kept);
    if (kept.changed)
        CloseHandle(kept.changed);
    kept.changed = nullptr;
    kept.values.clear();
}

} // namespace PlvSettings
