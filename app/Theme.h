#pragma once
// The font size and theme settings, and the fonts every drawing path selects.
#include <vector>

namespace PlvTheme {

// The offered font sizes in points; any other value counts as the default (0).
std::vector<int> FontSizes();
// The setting in memory: points, or 0 for Windows' own size.
unsigned FontSizeSetting();
// Becomes points when offered, else 0; returns whether it was offered.
bool SetFontSizeSetting(unsigned points);
// The stored Appearance\FontSize, or 0 when absent, unreadable or not offered.
unsigned ReadFontSize();

} // namespace PlvTheme
