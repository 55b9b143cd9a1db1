/*
 * Keeps the font size setting in memory and reads the stored one, both checked against a single
 * table, so a size outside the table becomes 0.
 */
#include "app/Theme.h"

#include "app/Settings.h"

#include <windows.h>

#include <algorithm>

namespace PlvTheme {

namespace {

const int OfferedSizes[] = {8, 9, 10, 11, 12, 13, 14, 16, 18, 20};

unsigned fontSizeSetting = 0;

bool IsOffered(unsigned points)
{
    return std::find(std::begin(OfferedSizes), std::end(OfferedSizes), static_cast<int>(points)) !=
           std::end(OfferedSizes);
}

} // namespace

std::vector<int> FontSizes()
{
    return {std::begin(OfferedSizes), std::end(OfferedSizes)};
}

unsigned FontSizeSetting()
{
    return fontSizeSetting;
}

bool SetFontSizeSetting(unsigned points)
{
    bool offered = IsOffered(points);
    // 15 is not in the table and becomes 0. Passing 0 also gives false, although the default is
    // then set.
    fontSizeSetting = offered ? points : 0;
    return offered;
}

unsigned ReadFontSize()
{
    DWORD value = 0;
    if (!PlvSettings::ReadDword(PlvSettings::AppearanceKey, L"FontSize", value))
        return 0;
    return IsOffered(value) ? value : 0;
}

} // namespace PlvTheme
