#pragma once
// Packaged apps and the other items of Windows' Apps folder, named by their Apps-folder names
// ("shell:AppsFolder\" and the app id).
#include <string>
#include <string_view>
#include <vector>

namespace PlvApps {

struct AppEntry {
    std::wstring displayName;
    std::wstring appId;
    std::wstring linkTarget;  // set for desktop programs
    std::wstring installPath;
    bool packaged = false;    // no link target, the id holds "!" and no "\"
    int iconIndex = -1;
};

inline constexpr std::wstring_view AppsFolderPrefix = L"shell:AppsFolder\\";

// At least one character after "shell:AppsFolder\" (the prefix in any letter case).
bool IsAppsFolderName(std::wstring_view text);
// "shell:AppsFolder\" followed by the id, nothing checked.
std::wstring AppsFolderName(std::wstring_view appId);
// The id after the prefix of an Apps-folder name; empty for any other text.
std::wstring AppIdOf(std::wstring_view text);

// Every item of the Apps folder in enumeration order; empty when the folder cannot be read.
void EnumerateApps(std::vector<AppEntry>& apps);
// Keeps a copy of the whole list for the search and the launching.
void SetAppList(const std::vector<AppEntry>& apps);
// A copy of the kept list.
std::vector<AppEntry> AppList();

// Programs\ShowStoreApps as a flag; on when absent or unreadable.
bool ShowStoreAppsOn();

// The key under HKEY_CURRENT_USER in which Windows records installed packages.
const wchar_t* PackagesRepositoryKey();

} // namespace PlvApps
