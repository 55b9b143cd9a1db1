#pragma once
// The header bar above the search results: its text for a search.
#include <string>

namespace PlvList {

// "Results for "<text>"" in the current language.
std::wstring ResultsHeadText(const std::wstring& searchText);

} // namespace PlvList
