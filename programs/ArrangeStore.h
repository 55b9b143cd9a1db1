#pragma once
// The registry under the arranging stores: values written through the refusal seam, subkeys
// enumerated past names too long to be ids, and ids made without overflow.
#include <cstdint>
#include <string>
#include <vector>

namespace PlvArrange {

inline constexpr const wchar_t* GroupsKey = L"Software\\TAVIK\\Pilvandor\\Programs\\Groups";
inline constexpr const wchar_t* ExtraKey = L"Software\\TAVIK\\Pilvandor\\Programs\\Extra";
inline constexpr const wchar_t* GroupOrderKey = L"Software\\TAVIK\\Pilvandor\\Programs\\GroupOrder";

// An id names one key below its store: not empty and without a backslash.
bool IsKeyId(const std::wstring& id);
// The names of the subkeys that an id can have (up to 63 characters); a longer name is passed
// over, never taken for the end of the list.
std::vector<std::wstring> SubkeyNames(const std::wstring& parent);
// One more than the largest number among the ids (1 when none is above 0); empty when that
// would pass the 32-bit range.
std::wstring NextId(const std::vector<std::wstring>& ids);
// Ascending by the number each id reads as.
bool IdLess(const std::wstring& a, const std::wstring& b);

std::wstring ReadText(const std::wstring& subKey, const wchar_t* valueName);
// A REG_DWORD read as signed; -1 when absent or of another type.
int32_t ReadIndex(const std::wstring& subKey, const wchar_t* valueName);

bool CreateKey(const std::wstring& subKey);
bool SetText(const std::wstring& subKey, const wchar_t* valueName, const std::wstring& text);
bool SetIndex(const std::wstring& subKey, const wchar_t* valueName, int32_t index);
bool SetList(const std::wstring& subKey, const std::wstring& valueName, const std::vector<std::wstring>& items);
// A value or key already absent counts as deleted.
bool DeleteValue(const std::wstring& subKey, const std::wstring& valueName);
bool DeleteKeyTree(const std::wstring& subKey);

} // namespace PlvArrange
