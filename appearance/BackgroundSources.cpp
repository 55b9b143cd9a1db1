/*
 * Stores the chosen sources as strings under the user's appearance key, and deletes them on a
 * reset along with the lists of user pictures and colours.
 */
#include "appearance/Backgrounds.h"

#include "base/Settings.h"

namespace PlvBackgrounds {

namespace {

bool SaveSource(const wchar_t* value, const std::wstring& source)
{
    // The size counts the terminating zero: "window" takes 14 bytes.
    return RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, value, REG_SZ, source.c_str(),
                           static_cast<DWORD>((source.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

} // namespace

bool SaveWindowSource(const std::wstring& source)
{
    return SaveSource(L"Background", source);
}

bool SaveWidgetsSource(const std::wstring& source)
{
    return SaveSource(L"WidgetsBackground", source);
}

bool Reset()
{
    bool allGone = true;
    for (const wchar_t* value : {L"Background", L"UserImages", L"UserColours", L"WidgetsBackground"}) {
        LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, value);
        // A value that was not there counts as gone, and a failure does not stop the other
        // deletions.
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && status != ERROR_PATH_NOT_FOUND)
            allGone = false;
    }
    return allGone;
}

std::wstring TaskbarSource()
{
    return L"taskbar";
}

} // namespace PlvBackgrounds
