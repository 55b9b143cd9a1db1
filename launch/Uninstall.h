#pragma once
// Uninstalling programs and packaged apps.
#include <string>

namespace PlvUninstall {

// %VARIABLES% expanded into at most 520 characters; the text unchanged when the expansion fails or
// would need more. Used for the paths read from the Apps folder and the Uninstall keys.
std::wstring ExpandPath(const std::wstring& text);

} // namespace PlvUninstall
