/*
 * Maps the yes/no settings of the lists to named DWORD values under SettingsKey. The named readers
 * and writers go through ReadFlag and WriteFlag, and each reader brings the default that holds
 * while its value is absent. SettingsWide is read apart from them and without a default, so that
 * its caller can tell an unset value from a stored 0.
 */
#include "programs/ListSettings.h"

namespace PlvSettings {

bool ReadFlag(const wchar_t* valueName, bool defaultValue)
{
    DWORD value = 0;
    if (!ReadKeptDword(SettingsKey, valueName, value))
        return defaultValue;
    return value != 0;
}

bool WriteFlag(const wchar_t* valueName, bool on)
{
    return WriteDword(SettingsKey, valueName, on ? 1 : 0);
}

bool ColumnLines()
{
    return ReadFlag(L"ColumnLines", true);
}

bool DistinctHighlights()
{
    return ReadFlag(L"DistinctHighlights", false);
}

bool GroupsFirst()
{
    return ReadFlag(L"GroupsFirst", true);
}

bool LeftIconView()
{
    return ReadFlag(L"LeftIconView", false);
}

bool LockWidthValue()
{
    return ReadFlag(L"LockWidth", true);
}

bool ScrollVertically()
{
    return ReadFlag(L"ScrollVertically", false);
}

bool WidthLocked()
{
    // Turning vertical scrolling off leaves the stored LockWidth alone, so the earlier choice
    // returns with it: LockWidth 1 and ScrollVertically 0 give false here, while LockWidthValue
    // still gives true.
    return ScrollVertically() && LockWidthValue();
}

bool SetColumnLines(bool on)
{
    return WriteFlag(L"ColumnLines", on);
}

bool SetDistinctHighlights(bool on)
{
    return WriteFlag(L"DistinctHighlights", on);
}

bool SetGroupsFirst(bool on)
{
    return WriteFlag(L"GroupsFirst", on);
}

bool SetLeftIconView(bool on)
{
    return WriteFlag(L"LeftIconView", on);
}

bool SetScrollVertically(bool on)
{
    return WriteFlag(L"ScrollVertically", on);
}

bool SetLockWidth(bool on)
{
    if (!ScrollVertically())
        return false;
    return WriteFlag(L"LockWidth", on);
}

bool ReadSettingsWide(bool& wide)
{
    DWORD value = 0;
    if (!ReadDword(SettingsKey, L"SettingsWide", value))
        return false;
    wide = value != 0;
    return true;
}

bool SetSettingsWide(bool wide)
{
    return WriteFlag(L"SettingsWide", wide);
}

bool ClearSettingsWide()
{
    LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, SettingsKey, L"SettingsWide");
    // The same code comes back when the whole Settings key is missing.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

} // namespace PlvSettings
