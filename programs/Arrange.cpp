/*
 * Reads and writes arrangement data under HKEY_CURRENT_USER, hands out numeric ids and finds a
 * folder's list in the programs tree by its key. The functions that write or delete ask the
 * refusal hook first and return false before touching the registry if it objects. The readers fall
 * back to empty text, -1 or an empty list, so a caller cannot tell a missing value from an
 * unreadable one. ReadNumber is the one way ids are turned into numbers, which keeps the sort
 * order and the choice of the next id in agreement.
 */
#include "programs/Arrange.h"

#include "base/Registry.h"
#include "programs/ArrangeStore.h"
#include "programs/ItemKeys.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cwctype>

namespace PlvArrange {

namespace {

RefuseWrite refuseWrite = nullptr;

// An empty value name stands for the key itself, as CreateKey and DeleteKeyTree pass it.
bool Refused(const std::wstring& subKey, const std::wstring& valueName)
{
    return refuseWrite && refuseWrite(subKey, valueName);
}

} // namespace

void SetRefuseWrite(RefuseWrite refuse)
{
    refuseWrite = refuse;
}

// Never fails: it skips leading white space, takes one sign and stops at the first other
// character. " -12x" gives -12, "abc" gives 0, and numbers out of range stop at INT_MAX or
// INT_MIN.
int32_t ReadNumber(const std::wstring& text)
{
    size_t at = 0;
    while (at < text.size() && std::iswspace(text[at]))
        at++;
    bool negative = false;
    if (at < text.size() && (text[at] == L'-' || text[at] == L'+'))
        negative = text[at++] == L'-';
    int64_t value = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; at++) {
        value = value * 10 + (text[at] - L'0');
        // Capping inside the loop keeps value * 10 from overflowing however long the text is. The
        // cap is one above INT_MAX so that a negative number can still reach INT_MIN.
        if (value > static_cast<int64_t>(INT_MAX) + 1)
            value = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int32_t>(-value);
    return static_cast<int32_t>(value > INT_MAX ? INT_MAX : value);
}

// A backslash would turn the id into a path to a deeper key.
bool IsKeyId(const std::wstring& id)
{
    return !id.empty() && id.find(L'\\') == std::wstring::npos;
}

std::vector<std::wstring> SubkeyNames(const std::wstring& parent)
{
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, parent.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; index++) {
        wchar_t name[64];
        // RegEnumKeyExW overwrites the length with that of the name it found, so it is set afresh
        // for each key. The 64 includes the terminator, leaving 63 characters for a name.
        DWORD length = 64;
        LSTATUS status = RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA)
            continue; // too long to be an id; the keys after it still count
        if (status != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

// One more than the largest id, so gaps are not refilled: "2" and "7" give "8", and an empty list
// gives "1". Empty when INT_MAX is taken, which callers must treat as no id available.
std::wstring NextId(const std::vector<std::wstring>& ids)
{
    int32_t largest = 0;
    for (const std::wstring& id : ids)
        largest = std::max(largest, ReadNumber(id));
    if (largest == INT_MAX)
        return {};
    return std::to_wstring(largest + 1);
}

// Compares as numbers, so "9" comes before "10". Ids such as "1" and "01" count as equal, and text
// without a number sorts as 0.
bool IdLess(const std::wstring& a, const std::wstring& b)
{
    return ReadNumber(a) < ReadNumber(b);
}

std::wstring ReadText(const std::wstring& subKey, const wchar_t* valueName)
{
    std::wstring text;
    if (!PlvRegistry::ReadString(subKey, valueName, text))
        text.clear();
    return text;
}

// -1 stands for a missing value or one that is not a DWORD; a negative index written by SetIndex
// comes back unchanged through the cast.
int32_t ReadIndex(const std::wstring& subKey, const wchar_t* valueName)
{
    DWORD value = 0, size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), valueName, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return -1;
    return static_cast<int32_t>(value);
}

// Also succeeds when the key already exists, and then leaves its contents alone.
bool CreateKey(const std::wstring& subKey)
{
    if (Refused(subKey, L""))
        return false;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool SetText(const std::wstring& subKey, const wchar_t* valueName, const std::wstring& text)
{
    if (Refused(subKey, valueName))
        return false;
    // The size is in bytes and includes the terminator, as REG_SZ requires: "ab" is stored as 6
    // bytes.
    return RegSetKeyValueW(HKEY_CURRENT_USER, subKey.c_str(), valueName, REG_SZ, text.c_str(),
                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool SetIndex(const std::wstring& subKey, const wchar_t* valueName, int32_t index)
{
    if (Refused(subKey, valueName))
        return false;
    DWORD value = static_cast<DWORD>(index);
    return RegSetKeyValueW(HKEY_CURRENT_USER, subKey.c_str(), valueName, REG_DWORD, &value, sizeof(value)) ==
           ERROR_SUCCESS;
}

bool SetList(const std::wstring& subKey, const std::wstring& valueName, const std::vector<std::wstring>& items)
{
    if (Refused(subKey, valueName))
        return false;
    return PlvRegistry::WriteMultiString(subKey, valueName, items);
}

// A value or key that is already gone counts as success, so deleting twice is harmless.
bool DeleteValue(const std::wstring& subKey, const std::wstring& valueName)
{
    if (Refused(subKey, valueName))
        return false;
    LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, subKey.c_str(), valueName.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

bool DeleteKeyTree(const std::wstring& subKey)
{
    if (Refused(subKey, L""))
        return false;
    LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, subKey.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

// The group id wins over the extra id, and the path is used only when both are empty. The prefixes
// keep equal group and extra ids apart.
std::wstring RowKey(const ProgramsTree& tree, const ListItem& row)
{
    if (!row.groupId.empty())
        return L"group:" + row.groupId;
    if (!row.extraId.empty())
        return L"extra:" + row.extraId;
    return PlvDefaults::ItemKey(row.path, tree.userRoot, tree.commonRoot);
}

// Searches depth first and returns the node inside the tree, not a copy, or null if no folder
// matches. Group rows are skipped with all that lies under them, and keys are compared without
// regard to case.
ListItem* FindListIn(const ProgramsTree& tree, ListItem& folder, const std::wstring& listKey)
{
    if (listKey.empty())
        return &folder;
    for (ListItem& child : folder.children) {
        if (!child.isFolder || child.IsGroupRow())
            continue;
        if (_wcsicmp(PlvDefaults::ItemKey(child.path, tree.userRoot, tree.commonRoot).c_str(), listKey.c_str()) == 0)
            return &child;
        if (ListItem* found = FindListIn(tree, child, listKey))
            return found;
    }
    return nullptr;
}

// An empty key means the root's own list.
ListItem* FindList(ProgramsTree& tree, const std::wstring& listKey)
{
    return FindListIn(tree, tree.root, listKey);
}

} // namespace PlvArrange
