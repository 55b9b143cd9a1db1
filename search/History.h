#pragma once
// The search box's history in the registry: a REG_MULTI_SZ under the program's key, newest first.
#include <string>
#include <vector>

namespace PlvSearch {

inline constexpr size_t MaxHistory = 10;

// Replaces history with the value's strings, up to the first empty one and at most ten. A value
// that is missing, of another type or of at most one byte gives an empty history.
void ReadHistory(const std::wstring& valueName, std::vector<std::wstring>& history);

} // namespace PlvSearch
