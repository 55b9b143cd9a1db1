#pragma once
// The appearance sizes kept under Appearance: icon sizes, row spacing, name widths.

namespace PlvAppearance {

// Writes Appearance\BottomNameChars, brought into 4..100; true when the registry accepted it.
[[nodiscard]] bool SaveBottomNameChars(int chars);

} // namespace PlvAppearance
