#pragma once
// The appearance sizes kept under Appearance: icon sizes, row spacing, name widths and the
// bottom panel's view. Read once per process and kept in memory; the setters change only the
// memory (the settings window's live preview) and the savers only the registry.
#include <string>
#include <vector>

namespace PlvAppearance {

// Row spacings as stored.
inline constexpr int SpacingCompact = 0;
inline constexpr int SpacingNormal = 1;
inline constexpr int SpacingRoomy = 2;
inline constexpr int SpacingTight = 3;

// Reads the eight values once per process; later calls do nothing.
void LoadSizes();
// Forgets what was read, so that the next getter reads the registry again (a settings restore,
// tests).
void UnloadSizes();

int IconSize();
int RowSpacing();
int LeftIconSize();
bool ShortenNames();
int MaxNameChars();
int BottomNameChars();
bool BottomIconView();
int BottomIconSize();

// Memory only, the value brought into range.
void SetIconSize(int size);
void SetRowSpacing(int spacing);
void SetLeftIconSize(int size);
void SetShortenNames(bool on);
void SetMaxNameChars(int chars);
void SetBottomNameChars(int chars);
void SetBottomIconView(bool on);
void SetBottomIconSize(int size);

// Registry only, the value brought into range; true when the registry accepted it.
[[nodiscard]] bool SaveIconSize(int size);
[[nodiscard]] bool SaveRowSpacing(int spacing);
[[nodiscard]] bool SaveLeftIconSize(int size);
[[nodiscard]] bool SaveShortenNames(bool on);
[[nodiscard]] bool SaveMaxNameChars(int chars);
[[nodiscard]] bool SaveBottomNameChars(int chars);
[[nodiscard]] bool SaveBottomIconView(bool on);
[[nodiscard]] bool SaveBottomIconSize(int size);

// The ranges of the table: what a read, a setter and a saver make of a value.
int ValidIconSize(int size);
int ValidRowSpacing(int spacing);
int ValidLeftIconSize(int size);
int ValidBottomIconSize(int size);
int ValidMaxNameChars(int chars);
int ValidBottomNameChars(int chars);

std::vector<int> IconSizeChoices();      // 16, 20, 24
std::vector<int> PanelIconSizeChoices(); // 16 ... 96
std::vector<int> RowSpacingChoices();    // Tight first, then 0, 1, 2
// English; the caller translates it.
const wchar_t* RowSpacingName(int spacing);
// The spacing at 96 DPI: Tight -6, Compact 0, Normal 4, Roomy 8.
int RowSpacingPixels();
int SpacingPixels(int spacing);

// The part of a long name shown through a window of chars characters starting at offset.
std::wstring NameWindow(const std::wstring& name, int chars, int offset);

} // namespace PlvAppearance
