#pragma once
// Saved arrangements of the programs list and Sort in Natural Order. Not kept yet: sorting and
// restoring report failure and no arrangement is listed.
#include <string>
#include <vector>

namespace PlvArrangements {

struct Saved {
    std::wstring number; // the key's name
    std::wstring saved;  // its Saved text as stored
};

bool SortNaturalOrder();
bool Restore(const std::wstring& number);
std::vector<Saved> List();
std::wstring SavedText(const Saved& entry);

} // namespace PlvArrangements
