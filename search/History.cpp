/*
 * Loads a saved list of strings from the current user's registry in two reads, one for the size
 * and one for the data, then splits the block at its NULs.
 */
#include "search/History.h"

#include "base/Settings.h"

#include <windows.h>

namespace PlvSearch {

void ReadHistory(const std::wstring& valueName, std::vector<std::wstring>& history)
{
    history.clear();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_MULTI_SZ && size > 1) {
        // Whole characters plus two spare NULs, so that even unterminated data ends.
        DWORD characters = size / sizeof(wchar_t);
        std::vector<wchar_t> buffer(characters + 2, L'\0');
        DWORD readSize = characters * sizeof(wchar_t);
        // The value may have changed since the size was read: one that has grown fails here, and
        // the type is checked again, so history stays empty.
        if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                             &readSize) == ERROR_SUCCESS &&
            type == REG_MULTI_SZ) {
            const wchar_t* at = buffer.data();
            const wchar_t* end = buffer.data() + characters;
            while (at < end && *at && history.size() < MaxHistory) {
                std::wstring entry(at);
                // Steps over the entry and its NUL: for "ab\0c\0\0", at moves from 0 to 3 to 5,
                // where the empty string ends the loop.
                at += entry.size() + 1;
                history.push_back(std::move(entry));
            }
        }
    }
    RegCloseKey(key);
}

} // namespace PlvSearch
