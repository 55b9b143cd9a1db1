// The settings scope in the registry: collected in its fixed order, written back one value at a
// time, deleted whole before a restore, exported to a file.
#include "appearance/file/SettingsFile.h"

#include "base/Settings.h"
#include "base/Text.h"

#include <functional>

namespace PlvSettingsFile {

namespace {

// Asked by WriteValue and WriteRawValue before they touch the registry; null refuses nothing.
// DeleteKnownKeys does not consult it.
RefuseWrite refuseWrite = nullptr;

// Subkey names by index until the registry refuses one; names up to 255 characters.
std::vector<std::wstring> Subkeys(const std::wstring& key)
{
    std::vector<std::wstring> names;
    HKEY opened = nullptr;
    // A key that cannot be opened gives an empty list, so WalkScope passes over a missing parent
    // without a special case.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, FullKey(key).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; index++) {
        wchar_t name[256] = {};
        // The call replaces this capacity with the length of the name found, so it is set again
        // for each index.
        DWORD length = 256;
        if (RegEnumKeyExW(opened, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(opened);
    return names;
}

// Every key whose values the scope holds, in the order of collection.
void WalkScope(const std::function<void(const std::wstring& key)>& visit)
{
    // The empty name stands for the program key itself; FullKey adds no backslash for it.
    visit(L"");
    for (const std::wstring& known : KnownKeys())
        visit(known);
    for (const std::wstring& name : Subkeys(L"Groups")) {
        if (IsCollectionKey(L"Groups\\" + name))
            visit(L"Groups\\" + name);
    }
    for (const wchar_t* parent : {L"Programs\\Groups", L"Programs\\Extra", L"Programs\\Arrangements"}) {
        for (const std::wstring& name : Subkeys(parent)) {
            std::wstring key = std::wstring(parent) + L"\\" + name;
            // One test serves all three parents: a subkey is visited if it fits any of the three
            // patterns, and other names are left out of the scope.
            if (IsGroupKey(key) || IsExtraKey(key) || IsArrangementKey(key))
                visit(key);
        }
    }
    visit(L"Programs\\GroupOrder");
    visit(L"Widgets");
    for (const std::wstring& name : Subkeys(L"Widgets")) {
        if (IsWidgetKey(L"Widgets\\" + name))
            visit(L"Widgets\\" + name);
    }
    // Depth first, each key before its subkeys, subkeys in the registry's order.
    std::vector<std::wstring> stack = {L"Places"};
    // The subkeys are pushed in reverse because the stack hands back the last one first. With A
    // and B under Places, B is pushed before A; A is popped and visited, its own subkeys go on
    // top, and B waits until all of A's branch is done.
    while (!stack.empty()) {
        std::wstring key = std::move(stack.back());
        stack.pop_back();
        // Places is only the root to expand here and is not visited by this loop.
        if (key != L"Places")
            visit(key);
        std::vector<std::wstring> names = Subkeys(key);
        for (auto name = names.rbegin(); name != names.rend(); ++name)
            stack.push_back(key + L"\\" + *name);
    }
}

// Each in-scope value of one key as stored: name, type and bytes.
void EnumerateValues(const std::wstring& key,
                     const std::function<void(const std::wstring& name, DWORD type, const BYTE* data, DWORD size)>& take)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, FullKey(key).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return;
    DWORD longestName = 0, largestData = 0;
    if (RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName,
                         &largestData, nullptr, nullptr) != ERROR_SUCCESS) {
        RegCloseKey(opened);
        return;
    }
    // The longest name is reported without its terminator, and the enumeration needs room for one:
    // a longest name of 10 characters gives a buffer of 12.
    std::vector<wchar_t> name(longestName + 2);
    std::vector<BYTE> data(largestData + 8);
    for (DWORD index = 0;; index++) {
        // Both sizes go in as capacities and come back as the lengths used; without the reset, a
        // short value would leave too little room for a longer one after it.
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD size = static_cast<DWORD>(data.size());
        DWORD type = REG_NONE;
        if (RegEnumValueW(opened, index, name.data(), &nameLength, nullptr, &type, data.data(), &size) !=
            ERROR_SUCCESS)
            break;
        std::wstring valueName(name.data(), nameLength);
        // The data pointer leads into the shared buffer, which the next value overwrites, so the
        // callback has to copy what it keeps.
        if (InScope(key, valueName))
            take(valueName, type, data.data(), size);
    }
    RegCloseKey(opened);
}

// Splits the scope in two: Collect takes what passes, CollectUnfileable the rest. A REG_DWORD
// under 4 bytes fails because CollectKey copies exactly 4.
bool Fileable(DWORD type, DWORD size)
{
    return (type == REG_DWORD && size >= 4) || type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

} // namespace

std::wstring FullKey(const std::wstring& key)
{
    return key.empty() ? std::wstring(PlvSettings::ProgramKey) : std::wstring(PlvSettings::ProgramKey) + L"\\" + key;
}

// Appends without clearing, which lets Collect gather all keys into one vector in the order of the
// walk.
void CollectKey(const std::wstring& key, std::vector<SettingValue>& values)
{
    EnumerateValues(key, [&](const std::wstring& name, DWORD type, const BYTE* data, DWORD size) {
        if (!Fileable(type, size))
            return;
        SettingValue value;
        value.key = key;
        value.name = name;
        const auto* units = reinterpret_cast<const wchar_t*>(data);
        // Counts whole characters, so an odd last byte is dropped: 7 bytes give 3 characters.
        size_t count = size / sizeof(wchar_t);
        if (type == REG_DWORD) {
            value.type = REG_DWORD;
            memcpy(&value.dword, data, 4);
        } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
            // An expandable string is recorded as REG_SZ, so WriteValue later writes it back as a
            // plain string.
            value.type = REG_SZ;
            value.text.assign(units, count);
            // Stored strings may end with no terminator or with several; the text is kept without
            // them.
            while (!value.text.empty() && value.text.back() == L'\0')
                value.text.pop_back();
        } else {
            value.type = REG_MULTI_SZ;
            // Stored as a, 0, b, c, 0, 0, the list gives "a" from 0 to 1, then "bc" from 2 to 4,
            // and stops at 5, where an item would be empty. A last item without a terminator ends
            // at count.
            for (size_t at = 0; at < count;) {
                size_t end = at;
                while (end < count && units[end])
                    end++;
                if (end == at)
                    break; // the list's end mark
                value.list.emplace_back(units + at, end - at);
                at = end + 1;
            }
        }
        values.push_back(std::move(value));
    });
}

std::vector<SettingValue> Collect()
{
    std::vector<SettingValue> values;
    WalkScope([&](const std::wstring& key) { CollectKey(key, values); });
    return values;
}

// Keeps the original type and bytes, so that WriteRawValue can put back what the settings file has
// no form for.
std::vector<RawValue> CollectUnfileable()
{
    std::vector<RawValue> values;
    WalkScope([&](const std::wstring& key) {
        EnumerateValues(key, [&](const std::wstring& name, DWORD type, const BYTE* data, DWORD size) {
            if (!Fileable(type, size))
                values.push_back(RawValue{key, name, type, std::vector<BYTE>(data, data + size)});
        });
    });
    return values;
}

void SetRefuseWrite(RefuseWrite refuse)
{
    refuseWrite = refuse;
}

// False means either that the hook refused or that the registry did; the caller cannot tell which.
bool WriteValue(const SettingValue& value)
{
    if (refuseWrite && refuseWrite(value.key, value.name))
        return false;
    std::wstring key = FullKey(value.key);
    LSTATUS status;
    if (value.type == REG_DWORD) {
        status = RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), value.name.c_str(), REG_DWORD, &value.dword, 4);
    } else if (value.type == REG_SZ) {
        // The size is in bytes and includes the terminator: "ab" is written as 6 bytes.
        status = RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), value.name.c_str(), REG_SZ, value.text.c_str(),
                                 static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t)));
    } else {
        // Built here rather than through the shared list writer, which refuses empty items: a
        // restore must write what the file holds.
        std::wstring data;
        // The items "a" and "bc" become a, 0, b, c, 0, 0, which is 12 bytes. An empty list becomes
        // a single null, which CollectKey reads back as no items.
        for (const std::wstring& item : value.list) {
            data += item;
            data += L'\0';
        }
        data += L'\0';
        status = RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), value.name.c_str(), REG_MULTI_SZ, data.data(),
                                 static_cast<DWORD>(data.size() * sizeof(wchar_t)));
    }
    // Runs whether or not the write succeeded, but not after a refusal by the hook, which returns
    // earlier.
    PlvSettings::ForgetKept();
    return status == ERROR_SUCCESS;
}

bool WriteRawValue(const RawValue& value)
{
    if (refuseWrite && refuseWrite(value.key, value.name))
        return false;
    // Empty data goes in as a null pointer with size 0, since data() of an empty vector need not
    // point to anything usable.
    const bool written = RegSetKeyValueW(HKEY_CURRENT_USER, FullKey(value.key).c_str(), value.name.c_str(),
                                         value.type, value.data.empty() ? nullptr : value.data.data(),
                                         static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS;
    PlvSettings::ForgetKept();
    return written;
}

void DeleteKnownKeys()
{
    // Failures are a key or value already gone: nothing to report.
    for (const std::wstring& known : KnownKeys())
        RegDeleteTreeW(HKEY_CURRENT_USER, FullKey(known).c_str());
    for (const wchar_t* tree : {L"Groups", L"Widgets", L"Places"})
        RegDeleteTreeW(HKEY_CURRENT_USER, FullKey(tree).c_str());
    // The program key is not deleted as a tree, which would take every key under it; only these
    // two of its values go.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, L"SearchMode");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, L"SearchHistory");
    PlvSettings::ForgetKept();
}

// Values that Fileable rejects are not in the exported file; they are reached only through
// CollectUnfileable.
bool Export(const std::wstring& path, std::wstring& error)
{
    return WriteUtf8File(Format(Collect()), path, error);
}

} // namespace PlvSettingsFile
