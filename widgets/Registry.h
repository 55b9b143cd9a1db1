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

} // namespace PlvRegistry
