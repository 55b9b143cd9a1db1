#pragma once
// Text and text-list values under HKEY_CURRENT_USER: the registry format of every text the
// program keeps. Each call opens and closes what it needs; nothing is cached.
#include <string>
#include <vector>

namespace PlvRegistry {

// One REG_SZ value. False, with the text empty, when the value is missing or of another type.
[[nodiscard]] bool ReadString(const std::wstring& subKey, const std::wstring& valueName, std::wstring& text);

// One REG_MULTI_SZ value. A missing value or one of another type gives false and an empty list;
// so does data that cannot be read, so that a caller who reads, changes and writes a list never
// replaces the user's list with an empty one. The list ends at the first empty item.
[[nodiscard]] bool ReadMultiString(const std::wstring& subKey, const std::wstring& valueName,
                                   std::vector<std::wstring>& items);
// The same read with the registry's answer: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND for an absent value
// (or key), any other code for a value that is there and cannot be read. The list is empty unless
// the read succeeded.
[[nodiscard]] long ReadMultiStringStatus(const std::wstring& subKey, const std::wstring& valueName,
                                         std::vector<std::wstring>& items);

// Writes the list whole as one REG_MULTI_SZ value, creating missing keys. An empty item would
// silently end the list at the next read, so a list holding one is refused: false, nothing written.
[[nodiscard]] bool WriteMultiString(const std::wstring& subKey, const std::wstring& valueName,
                                    const std::vector<std::wstring>& items);

// A value exactly as stored (its type and bytes) or its absence, so that a step that has to be
// undone puts back what was there, whatever it held.
struct SavedValue {
    bool present = false;
    unsigned long type = 0;
    std::vector<unsigned char> data;
};
// False when the value exists but could not be read; saved then says absent.
[[nodiscard]] bool SaveValue(const std::wstring& subKey, const std::wstring& valueName, SavedValue& saved);
// Writes the saved type and bytes back, or deletes the value when it was absent (a missing value
// or key counts as deleted).
[[nodiscard]] bool RestoreValue(const std::wstring& subKey, const std::wstring& valueName, const SavedValue& saved);

} // namespace PlvRegistry
