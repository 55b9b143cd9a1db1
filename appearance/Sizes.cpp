/*
 * Keeps the appearance sizes in one in-memory record that is filled from the registry on first
 * use. Getters and setters reach it through Loaded, while the Save functions write straight to the
 * registry and leave the record alone, so a change that should both show and last needs a Set and
 * a Save. Reads, setters and savers share the same Valid functions, which keeps both sides within
 * the same ranges. UnloadSizes makes the next access read afresh.
 */
#include "appearance/Sizes.h"

#include "base/Settings.h"

#include <algorithm>

namespace PlvAppearance {

namespace {

// Both the validity test and the choices offered for the left and bottom panels, so a size added
// here is accepted and offered at once. The fallbacks 48 and 32 must stay in the list.
const int PanelSizes[] = {16, 20, 24, 32, 36, 48, 64, 80, 96};

// LoadSizes overwrites every field, so a missing registry value yields the fallback written there,
// not the initializer here. A changed default has to be changed in both places.
struct Sizes {
    bool loaded = false;
    int iconSize = 16;
    int rowSpacing = SpacingTight;
    int leftIconSize = 48;
    bool shortenNames = true;
    int maxNameChars = 30;
    int bottomNameChars = 15;
    bool bottomIconView = false;
    int bottomIconSize = 32;
};

Sizes sizes;

bool IsPanelSize(int size)
{
    return std::find(std::begin(PanelSizes), std::end(PanelSizes), size) != std::end(PanelSizes);
}

// A value that cannot be read as a REG_DWORD keeps the default.
int ReadInt(const wchar_t* name, int fallback)
{
    DWORD value = 0;
    if (!PlvSettings::ReadDword(PlvSettings::AppearanceKey, name, value))
        return fallback;
    // Stored numbers above INT_MAX are as wrong as any other out-of-range value.
    return value > 0x7FFFFFFFu ? -1 : static_cast<int>(value);
}

bool ReadBool(const wchar_t* name, bool fallback)
{
    DWORD value = 0;
    if (!PlvSettings::ReadDword(PlvSettings::AppearanceKey, name, value))
        return fallback;
    // Any nonzero number counts as on, though the savers write only 0 or 1.
    return value != 0;
}

bool Write(const wchar_t* name, int value)
{
    return PlvSettings::WriteDword(PlvSettings::AppearanceKey, name, static_cast<DWORD>(value));
}

// Setters need the load as well: without it the first getter afterwards would read the registry
// and overwrite the value just set.
Sizes& Loaded()
{
    LoadSizes();
    return sizes;
}

} // namespace

int ValidIconSize(int size)
{
    // A size outside the list goes to the default rather than to the nearest one: 22 becomes 16,
    // not 20 or 24.
    return size == 20 || size == 24 ? size : 16;
}

int ValidRowSpacing(int spacing)
{
    // Relies on Compact, Normal and Roomy being consecutive. Tight lies outside that range and is
    // reached through the fallback, as is any unknown number.
    return spacing >= SpacingCompact && spacing <= SpacingRoomy ? spacing : SpacingTight;
}

int ValidLeftIconSize(int size)
{
    return IsPanelSize(size) ? size : 48;
}

int ValidBottomIconSize(int size)
{
    return IsPanelSize(size) ? size : 32;
}

int ValidMaxNameChars(int chars)
{
    // Name widths are clamped instead of reset: 5 becomes 10 and 250 becomes 100.
    return std::clamp(chars, 10, 100);
}

int ValidBottomNameChars(int chars)
{
    return std::clamp(chars, 4, 100);
}

void LoadSizes()
{
    if (sizes.loaded)
        return;
    // Built up in a local copy and assigned at the end, so the shared record is replaced in one
    // step with loaded already set.
    Sizes read;
    read.loaded = true;
    read.iconSize = ValidIconSize(ReadInt(L"IconSize", 16));
    read.rowSpacing = ValidRowSpacing(ReadInt(L"RowSpacing", SpacingTight));
    read.leftIconSize = ValidLeftIconSize(ReadInt(L"LeftIconSize", 48));
    read.shortenNames = ReadBool(L"ShortenNames", true);
    // A huge stored number reads as -1 above and so clamps to the low end; keep it at the top.
    int maxChars = ReadInt(L"MaxNameChars", 30);
    read.maxNameChars = maxChars < 0 ? 100 : ValidMaxNameChars(maxChars);
    int bottomChars = ReadInt(L"BottomNameChars", 15);
    read.bottomNameChars = bottomChars < 0 ? 100 : ValidBottomNameChars(bottomChars);
    read.bottomIconView = ReadBool(L"BottomIconView", false);
    read.bottomIconSize = ValidBottomIconSize(ReadInt(L"BottomIconSize", 32));
    sizes = read;
}

void UnloadSizes()
{
    // Values that were set but not saved are lost here too.
    sizes = Sizes();
}

int IconSize() { return Loaded().iconSize; }
int RowSpacing() { return Loaded().rowSpacing; }
int LeftIconSize() { return Loaded().leftIconSize; }
bool ShortenNames() { return Loaded().shortenNames; }
int MaxNameChars() { return Loaded().maxNameChars; }
int BottomNameChars() { return Loaded().bottomNameChars; }
bool BottomIconView() { return Loaded().bottomIconView; }
int BottomIconSize() { return Loaded().bottomIconSize; }

void SetIconSize(int size) { Loaded().iconSize = ValidIconSize(size); }
void SetRowSpacing(int spacing) { Loaded().rowSpacing = ValidRowSpacing(spacing); }
void SetLeftIconSize(int size) { Loaded().leftIconSize = ValidLeftIconSize(size); }
void SetShortenNames(bool on) { Loaded().shortenNames = on; }
void SetMaxNameChars(int chars) { Loaded().maxNameChars = ValidMaxNameChars(chars); }
void SetBottomNameChars(int chars) { Loaded().bottomNameChars = ValidBottomNameChars(chars); }
void SetBottomIconView(bool on) { Loaded().bottomIconView = on; }
void SetBottomIconSize(int size) { Loaded().bottomIconSize = ValidBottomIconSize(size); }

// The return value tells only whether the registry took the number, not whether it was brought
// into range first.
bool SaveIconSize(int size) { return Write(L"IconSize", ValidIconSize(size)); }
bool SaveRowSpacing(int spacing) { return Write(L"RowSpacing", ValidRowSpacing(spacing)); }
bool SaveLeftIconSize(int size) { return Write(L"LeftIconSize", ValidLeftIconSize(size)); }
bool SaveShortenNames(bool on) { return Write(L"ShortenNames", on ? 1 : 0); }
bool SaveMaxNameChars(int chars) { return Write(L"MaxNameChars", ValidMaxNameChars(chars)); }
bool SaveBottomNameChars(int chars) { return Write(L"BottomNameChars", ValidBottomNameChars(chars)); }
bool SaveBottomIconView(bool on) { return Write(L"BottomIconView", on ? 1 : 0); }
bool SaveBottomIconSize(int size) { return Write(L"BottomIconSize", ValidBottomIconSize(size)); }

std::vector<int> IconSizeChoices()
{
    return {16, 20, 24};
}

std::vector<int> PanelIconSizeChoices()
{
    return std::vector<int>(std::begin(PanelSizes), std::end(PanelSizes));
}

std::vector<int> RowSpacingChoices()
{
    return {SpacingTight, SpacingCompact, SpacingNormal, SpacingRoomy};
}

const wchar_t* RowSpacingName(int spacing)
{
    switch (spacing) {
    case SpacingCompact:
        return L"Compact";
    case SpacingNormal:
        return L"Normal";
    case SpacingRoomy:
        return L"Roomy";
    // Covers Tight and any unknown number, in line with ValidRowSpacing.
    default:
        return L"Tight";
    }
}

int SpacingPixels(int spacing)
{
    int valid = ValidRowSpacing(spacing);
    // The factor works because Compact, Normal and Roomy are stored as 0, 1 and 2; Tight, stored
    // as 3, needs its own case.
    return valid == SpacingTight ? -6 : 4 * valid;
}

int RowSpacingPixels()
{
    return SpacingPixels(RowSpacing());
}

// The start is clamped so that the window stays full at the end of the name: "Calculator" with 4
// chars and offset 8 starts at 6 and gives "ator". A count of zero or less, or one that covers the
// whole name, returns it unchanged. Characters are wchar_t units.
std::wstring NameWindow(const std::wstring& name, int chars, int offset)
{
    int length = static_cast<int>(name.size());
    if (chars <= 0 || chars >= length)
        return name;
    int start = std::clamp(offset, 0, length - chars);
    return name.substr(static_cast<size_t>(start), static_cast<size_t>(chars));
}

} // namespace PlvAppearance
