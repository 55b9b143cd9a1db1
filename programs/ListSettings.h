#pragma once
// The yes/no settings of the lists, kept as REG_DWORD values under Settings. The lists read them
// on every paint: each reader gets the value as last read until the program's key changes.
#include "base/Settings.h"

namespace PlvSettings {

// On when the value is a readable REG_DWORD other than 0; the default on any failure.
bool ReadFlag(const wchar_t* valueName, bool defaultValue);
// Stores 1 or 0 as REG_DWORD under Settings.
[[nodiscard]] bool WriteFlag(const wchar_t* valueName, bool on);

bool ColumnLines();        // absent: on
bool DistinctHighlights(); // absent: off
bool GroupsFirst();        // absent: on
bool LeftIconView();       // absent: off
bool LockWidthValue();     // the stored LockWidth itself; absent: on
bool ScrollVertically();   // absent: off
// LockWidth is in force only while the list scrolls vertically.
bool WidthLocked();

[[nodiscard]] bool SetColumnLines(bool on);
[[nodiscard]] bool SetDistinctHighlights(bool on);
[[nodiscard]] bool SetGroupsFirst(bool on);
[[nodiscard]] bool SetLeftIconView(bool on);
[[nodiscard]] bool SetScrollVertically(bool on);
// Refused (false, nothing written) while ScrollVertically is off.
[[nodiscard]] bool SetLockWidth(bool on);

// The settings window's wide aspect: false (wide untouched) when it cannot be read as a DWORD.
[[nodiscard]] bool ReadSettingsWide(bool& wide);
[[nodiscard]] bool SetSettingsWide(bool wide);
// True when the value was deleted or was not there.
[[nodiscard]] bool ClearSettingsWide();

} // namespace PlvSettings
