#include "appearance/Sizes.h"

#include "app/Settings.h"

#include <algorithm>

namespace PlvAppearance {

bool SaveBottomNameChars(int chars)
{
    return PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"BottomNameChars",
                                   static_cast<DWORD>(std::clamp(chars, 4, 100)));
}

} // namespace PlvAppearance
