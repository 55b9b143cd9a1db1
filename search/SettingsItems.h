#pragma once
// The Windows settings that the search offers beside the programs.
#include "programs/ListItem.h"

#include <vector>

namespace PlvSearch {

// The settings items, read once per process under their own lock; later calls change nothing.
std::vector<ListItem> SettingsItems();

} // namespace PlvSearch
