#include "base/Settings.h"

namespace PlvSettings {

bool ReadDword(const wchar_t* subKey, const wchar_t* valueName, DWORD& value)
{
    DWORD data = 0;
    DWORD size = sizeof(data);
    if (RegGetValueW(HKEY_CURRENT_USER, subKey, valueName, RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS)
        return false;
    value = data;
    return true;
}

bool WriteDword(const wchar_t* subKey, const wchar_t* valueName, DWORD value)
{
    return RegSetKeyValueW(HKEY_CURRENT_USER, subKey, valueName, REG_DWORD, &value, sizeof(value)) == ERROR_SUCCESS;
}

} // namespace PlvSettings
