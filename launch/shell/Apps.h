#pragma once
// Packaged apps and the other items of Windows' Apps folder, named by their Apps-folder names
// ("shell:AppsFolder\" and the app id); the kept list of the last read, the ShowStoreApps setting
// and the application ids (AppUserModelIDs) that belong to a shortcut or program.
#include <functional>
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

    // A packaged app without an install path or installed under the Windows folder.
    bool IsSystemApp() const;
};

inline constexpr std::wstring_view AppsFolderPrefix = L"shell:AppsFolder\\";

// At least one character after "shell:AppsFolder\" (the prefix in any letter case).
bool IsAppsFolderName(std::wstring_view text);
// "shell:AppsFolder\" followed by the id, nothing checked.
std::wstring AppsFolderName(std::wstring_view appId);
// The id after the prefix of an Apps-folder name; empty for any other text.
std::wstring AppIdOf(std::wstring_view text);

// Whether an Apps-folder item is a packaged app, by its link target and id.
bool IsPackaged(const std::wstring& linkTarget, const std::wstring& appId);

// Every item of the Apps folder in enumeration order; empty when the folder cannot be read. Any
// thread with COM; no lock is held.
void EnumerateApps(std::vector<AppEntry>& apps);
// Keeps a copy of the whole list for the search and the launching.
void SetAppList(const std::vector<AppEntry>& apps);
// A copy of the kept list.
std::vector<AppEntry> AppList();

// The small system icon index of an Apps-folder name; -1 for another text or a failed lookup.
int AppIconIndex(const std::wstring& text);
// The kept display name of the name's app id (case-insensitive); empty when none.
std::wstring AppDisplayName(const std::wstring& text);

// Programs\ShowStoreApps as a flag; on when absent or unreadable.
bool ShowStoreAppsOn();
// Writes 1 or 0; true when written.
[[nodiscard]] bool SetShowStoreApps(bool on);

// The key under HKEY_CURRENT_USER in which Windows records installed packages.
const wchar_t* PackagesRepositoryKey();

// The application ids of a shortcut or program path, most likely first, no duplicates.
std::vector<std::wstring> AppUserModelIds(const std::wstring& path);
// The first of them; empty when there is none.
std::wstring FirstAppUserModelId(const std::wstring& path);

// Where the Apps folder's items and a shortcut's own id property come from: the shell unless a
// test puts fixtures in their place (null restores the shell).
using AppSource = std::function<void(std::vector<AppEntry>& apps)>;
using LinkAppIdReader = std::function<std::wstring(const std::wstring& linkPath)>;
void SetAppSource(AppSource source);
void SetLinkAppIdReader(LinkAppIdReader reader);
// The shell's Apps folder, and a shortcut's System.AppUserModel.ID.
void ShellAppSource(std::vector<AppEntry>& apps);
std::wstring ShellLinkAppId(const std::wstring& linkPath);

} // namespace PlvApps
