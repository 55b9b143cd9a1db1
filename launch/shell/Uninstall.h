#pragma once
// Uninstalling: how an item of the menu is uninstalled (a packaged app removed by Windows' package
// manager, or a desktop program's own uninstaller found under the Uninstall keys) and doing it.
// Nothing here shows anything but the removal thread's own failure box.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace PlvUninstall {

inline constexpr int KindNone = 0;
inline constexpr int KindPackage = 1;
inline constexpr int KindProgram = 2;

struct Uninstaller {
    int kind = KindNone;
    std::wstring name;    // the app's display name, or the entry's DisplayName
    std::wstring command; // program: UninstallString with %VARIABLES% expanded
    std::wstring key;     // program: "HKLM64\SUBKEY", "HKLM32\SUBKEY" or "HKCU\SUBKEY"
    std::wstring full;    // package: its full name
    std::wstring how;     // program: "displayicon", "location", "uninstaller" or "msi"
};

// One entry of the Uninstall keys, the values as stored.
struct UninstallEntry {
    std::wstring key;
    std::wstring displayName;
    std::wstring uninstallString;
    std::wstring displayIcon;
    std::wstring installLocation;
};

// %VARIABLES% expanded into at most 520 characters; the text unchanged when the expansion fails or
// would need more. Used for the paths read from the Apps folder and the Uninstall keys.
std::wstring ExpandPath(const std::wstring& text);

Uninstaller FindUninstaller(const std::wstring& path);
// The question asked before uninstalling; empty for kind 0.
std::wstring ConfirmText(const Uninstaller& uninstaller);
// Starts the uninstaller (kind 2) or the removal thread (kind 1); true also when the user declined
// the uninstaller's elevation prompt. False with a translated error text otherwise.
bool RunUninstaller(HWND owner, const Uninstaller& uninstaller, std::wstring& error);

// Every entry of the three sources in reading order, afresh from the registry.
std::vector<UninstallEntry> ReadUninstallEntries();
Uninstaller FindProgramUninstaller(const std::wstring& exePath);
Uninstaller FindMsiUninstaller(const std::wstring& shortcutPath);
// The three passes over given entries (FindProgramUninstaller reads them itself).
Uninstaller MatchProgram(const std::vector<UninstallEntry>& entries, const std::wstring& exePath);
Uninstaller FromEntry(const UninstallEntry& entry, const wchar_t* how);

// The package full name of an app id's family; empty when none.
std::wstring PackageFullName(const std::wstring& appId);
bool RemovePackage(const std::wstring& fullName, std::wstring& error);
void RemovePackageAndTell(const std::wstring& fullName, const std::wstring& name);

// Leading blanks and quotes off, the icon index cut (with the flag) when no backslash follows the
// last comma, trailing blanks, quotes and backslashes off, then expanded.
std::wstring CleanPath(const std::wstring& text, bool cutIconIndex);
std::wstring FolderOf(const std::wstring& path);
// A drive root (3 characters or fewer) or one of the shared folders that hold many programs.
bool IsTooGeneralFolder(const std::wstring& folder);

// An uninstall command into program and arguments: quoted, or the whole text an existing file; a
// first word without a backslash or colon (MsiExec.exe /X{...}) ends at the first blank; else the
// longest part up to a blank that ends in ".exe" and names an existing file; else a first word
// with an extension that is no folder, present or not. False when none (an unquoted path with
// blanks whose program is missing).
bool SplitUninstallCommand(const std::wstring& command, std::wstring& program, std::wstring& arguments);

// What uninstalling asks of Windows beyond the registry; a test puts its own in place (null
// members: Windows'). Wine has no package manager and no FindPackagesByPackageFamily.
struct Platform {
    std::function<std::wstring(const std::wstring& family)> packageFullName;
    std::function<bool(const std::wstring& shortcut, std::wstring& productCode)> msiProductCode;
    // Starts the removal of a package on a thread of its own; false when no thread could start.
    std::function<bool(const std::wstring& fullName, const std::wstring& name)> startRemoval;
};
void SetPlatform(Platform platform);

} // namespace PlvUninstall
