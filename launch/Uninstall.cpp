/*
 * Expands environment variables in one call on a stack buffer; the returned count includes the
 * terminator.
 */
#include "launch/Uninstall.h"

#include <windows.h>

namespace PlvUninstall {

std::wstring ExpandPath(const std::wstring& text)
{
    wchar_t buffer[520] = {};
    DWORD needed = ExpandEnvironmentStringsW(text.c_str(), buffer, 520);
    if (needed == 0 || needed > 520)
        return text;
    return buffer;
}

} // namespace PlvUninstall
