#pragma once
// Reading shortcut (.lnk) files through the Windows shell.
#include <string>
#include <string_view>

namespace PlvShell {

struct ShortcutInfo {
    bool ok = false;          // a .lnk file that Windows loaded
    std::wstring target;      // raw stored path, %VARIABLES% expanded; empty for a shell-item link
    std::wstring arguments;   // as stored
    std::wstring workFolder;  // %VARIABLES% expanded
    bool runAsAdmin = false;  // SLDF_RUNAS_USER
};

// Needs COM on the calling thread. Any failure gives ok false and every field empty.
ShortcutInfo ReadShortcut(std::wstring_view path);

// %VARIABLES% expanded; a text without "%" or one that cannot be expanded comes back unchanged.
std::wstring ExpandVariables(const std::wstring& text);

} // namespace PlvShell
