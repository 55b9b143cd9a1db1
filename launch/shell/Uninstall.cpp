/*
 * Finds the uninstaller that belongs to a program, shortcut or packaged app, words the question
 * for the user and starts the removal. FindUninstaller branches on the path: an Apps-folder name
 * leads to a package name, a shortcut without a target to a Windows Installer product code, and an
 * .exe to a match among the registry's uninstall entries. ConfirmText and RunUninstaller then go
 * by the kind of the Uninstaller found. A program's command is split and handed to the shell,
 * while a package is removed on a detached thread that reports a failure itself. Hooks set through
 * SetPlatform replace the system calls, so they must be set before the search or start they are to
 * affect.
 */
#include "launch/shell/Uninstall.h"

#include "base/App.h"
#include "base/Com.h"
#include "base/FileReads.h"
#include "base/Lang.h"
#include "base/Sync.h"
#include "base/Text.h"
#include "launch/shell/Apps.h"
#include "launch/shell/DeploymentAbi.h"
#include "launch/shell/Shell.h"
#include "search/Matcher.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <roapi.h>
#include <shlobj.h>
#include <winstring.h>
#include <inspectable.h>

#include <cwchar>
#include <cwctype>
#include <memory>

namespace PlvUninstall {

namespace {

// Hooks shared by the functions below; an empty one means that the Default function of this file
// does the work.
Platform platform;

// One registry place to read: word becomes the first part of an entry's key, and view picks the
// 64-bit or 32-bit side of the registry.
struct Source {
    const wchar_t* word;
    HKEY hive;
    REGSAM view;
};
// The order matters: MatchProgram takes the first fitting entry, so machine-wide entries come
// before the user's own. The user's key needs no view flag.
const Source Sources[] = {
    {L"HKLM64", HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
    {L"HKLM32", HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
    {L"HKCU", HKEY_CURRENT_USER, 0},
};
const wchar_t UninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Gives an empty text for a missing value, another type or a value too long for the buffer.
// RRF_NOEXPAND keeps %VARIABLES% as stored, since callers expand them later through ExpandPath.
std::wstring ReadText(HKEY key, const wchar_t* name)
{
    wchar_t buffer[2047] = {};
    // In bytes: 2047 characters of two bytes each.
    DWORD size = 4094;
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, buffer,
                     &size) != ERROR_SUCCESS)
        return {};
    buffer[2046] = 0;
    return buffer;
}

bool EndsWithNoCase(const std::wstring& text, const wchar_t* end)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // the ending.
    size_t n = wcslen(end);
    return text.size() >= n && PlvText::EqualsNoCase(std::wstring_view(text).substr(text.size() - n), end);
}

// The text from its last dot on, compared with the extension.
bool HasExtension(const std::wstring& path, const wchar_t* extension)
{
    // The last dot may sit in a folder name: "C:\App.d\tool" compares ".d\tool", which equals no
    // plain extension.
    size_t dot = path.rfind(L'.');
    return dot != std::wstring::npos && PlvText::EqualsNoCase(std::wstring_view(path).substr(dot), extension);
}

bool IsFile(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A dot in the last part of the path with something after it.
bool HasNameExtension(const std::wstring& path)
{
    // "C:\App.d\tool" fails because its dot stands before the last slash, and "tool." because
    // nothing follows the dot.
    const size_t dot = path.rfind(L'.');
    const size_t slash = path.find_last_of(L"\\/");
    return dot != std::wstring::npos && dot + 1 < path.size() && (slash == std::wstring::npos || dot > slash);
}

// Empty when Windows does not know the folder on this system. KF_FLAG_DONT_VERIFY gives the path
// without checking that the folder exists.
std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::wstring text;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        text = path;
    // The memory has to be freed whether or not the call succeeded; a null pointer is allowed.
    CoTaskMemFree(path);
    return text;
}

// Programs share these folders, so an entry located in one of them would claim every program
// below it. The data folders and the profile are here because installers that write only data
// there still name them as their location.
const KNOWNFOLDERID* const GeneralFolders[] = {
    &FOLDERID_ProgramFiles,       &FOLDERID_ProgramFilesX86,       &FOLDERID_ProgramFilesX64,
    &FOLDERID_Windows,            &FOLDERID_System,                &FOLDERID_SystemX86,
    &FOLDERID_ProgramFilesCommon, &FOLDERID_LocalAppData,          &FOLDERID_RoamingAppData,
    &FOLDERID_UserProgramFiles,   &FOLDERID_ProgramData,           &FOLDERID_Profile,
    &FOLDERID_ProgramFilesCommonX86, &FOLDERID_ProgramFilesCommonX64, &FOLDERID_UserProgramFilesCommon,
};

// Turns a package family name into the full name of an installed package, which the removal needs.
// Empty when the function is not exported or the family has no package for this user.
std::wstring DefaultPackageFullName(const std::wstring& family)
{
    using FindFunction = LONG(WINAPI*)(PCWSTR, UINT32, UINT32*, PWSTR*, UINT32*, WCHAR*, UINT32*);
    // Windows 8 and later; Wine 8 does not export it, and a static import would stop the program
    // from loading there.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto find = kernel ? reinterpret_cast<FindFunction>(GetProcAddress(kernel, "FindPackagesByPackageFamily"))
                       : nullptr;
    if (!find)
        return {};
    const UINT32 filter = 0x10 | 0x20; // PACKAGE_FILTER_HEAD | PACKAGE_FILTER_DIRECT
    UINT32 count = 0;
    UINT32 length = 0;
    // The first call passes no buffers and only asks for the sizes, so ERROR_INSUFFICIENT_BUFFER
    // is the expected answer here; success would mean that there is nothing to list.
    if (find(family.c_str(), filter, &count, nullptr, &length, nullptr, nullptr) != ERROR_INSUFFICIENT_BUFFER ||
        count == 0 || length == 0)
        return {};
    std::vector<PWSTR> names(count);
    std::vector<WCHAR> buffer(length);
    if (find(family.c_str(), filter, &count, names.data(), &length, buffer.data(), nullptr) != ERROR_SUCCESS ||
        count == 0 || !names[0])
        return {};
    // The names point into buffer, so the text has to be copied into the returned string before
    // buffer goes away.
    return names[0];
}

// Asks the Windows Installer which product a shortcut belongs to. productCode is set on success
// alone.
bool DefaultMsiProductCode(const std::wstring& shortcut, std::wstring& productCode)
{
    using TargetFunction = UINT(WINAPI*)(LPCWSTR, LPWSTR, LPWSTR, LPWSTR);
    HMODULE msi = LoadLibraryW(L"msi.dll");
    if (!msi)
        return false;
    auto target = reinterpret_cast<TargetFunction>(GetProcAddress(msi, "MsiGetShortcutTargetW"));
    // A product code is a GUID in braces, 38 characters, plus the closing zero.
    wchar_t product[39] = {};
    bool ok = target && target(shortcut.c_str(), product, nullptr, nullptr) == ERROR_SUCCESS;
    FreeLibrary(msi);
    if (ok)
        productCode = product;
    return ok;
}

bool DefaultStartRemoval(const std::wstring& fullName, const std::wstring& name)
{
    try {
        // Both names are captured by value because the thread outlives this call and the caller's
        // strings.
        PlvSync::Thread removal([fullName, name] { RemovePackageAndTell(fullName, name); });
        if (!removal.joinable())
            return false;
        removal.detach(); // it tells the user itself when the removal ends
        return true;
    } catch (...) {
        // Nothing may be thrown to the caller: a thread that cannot be created is reported as a
        // removal that did not start.
        return false;
    }
}

} // namespace

// Replaces all hooks at once, so a hook left empty in the given set returns to its default. The
// assignment takes no lock; call it while no other thread uses these functions.
void SetPlatform(Platform given)
{
    platform = std::move(given);
}

// The text comes back unchanged when it cannot be expanded or the result does not fit.
std::wstring ExpandPath(const std::wstring& text)
{
    wchar_t buffer[520] = {};
    DWORD needed = ExpandEnvironmentStringsW(text.c_str(), buffer, 520);
    // The size returned counts the closing zero, so at most 519 characters fit; a larger number
    // means that buffer does not hold the whole text.
    if (needed == 0 || needed > 520)
        return text;
    return buffer;
}

// Brings a registry path into the form that the comparisons expect: no blanks or quotes around it,
// no trailing backslash, variables expanded. With cutIconIndex, "C:\App\app.exe",-1 written with
// its quotes becomes C:\App\app.exe.
std::wstring CleanPath(const std::wstring& text, bool cutIconIndex)
{
    size_t begin = text.find_first_not_of(L" \"");
    if (begin == std::wstring::npos)
        return ExpandPath(std::wstring());
    std::wstring path = text.substr(begin);
    if (cutIconIndex) {
        size_t comma = path.rfind(L',');
        // A comma with a backslash after it belongs to a folder name, as in "C:\A,B\app.exe", and
        // stays.
        if (comma != std::wstring::npos && path.find(L'\\', comma) == std::wstring::npos)
            path.resize(comma);
    }
    // This has to follow the cut at the comma, which can leave a closing quote at the end.
    size_t end = path.find_last_not_of(L" \"\\");
    path.resize(end == std::wstring::npos ? 0 : end + 1);
    return ExpandPath(path);
}

// Everything before the last backslash, without it; empty for a bare name such as "MsiExec.exe".
std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Tells whether a folder is too widely shared to identify one program. The comparison is for the
// whole path, so "C:\Program Files" is refused and "C:\Program Files\App" is not.
bool IsTooGeneralFolder(const std::wstring& folder)
{
    // Covers an empty text and a drive's root, "C:" or "C:\".
    if (folder.size() <= 3)
        return true;
    for (const KNOWNFOLDERID* id : GeneralFolders) {
        std::wstring known = KnownFolder(*id);
        // A folder unknown on this system comes back empty and is passed over.
        if (!known.empty() && PlvText::EqualsNoCase(known, folder))
            return true;
    }
    return false;
}

// Separates a registry command into program and arguments without guessing at an unquoted path. On
// false after the last check both outputs are still empty, as cleared here.
bool SplitUninstallCommand(const std::wstring& command, std::wstring& program, std::wstring& arguments)
{
    program.clear();
    arguments.clear();
    std::wstring text = PlvSearch::TrimBlanks(command);
    if (text.empty())
        return false;
    // A leading quote marks where the program ends, and a text that is an existing file as a whole
    // has no arguments to look for.
    if (text[0] == L'"' || IsFile(text))
        return PlvSearch::SplitCommandLine(text, program, arguments);
    const std::wstring first = text.substr(0, text.find_first_of(L" \t"));
    // MsiExec.exe /X{...}: a program that Windows looks up on its path.
    if (first.find_first_of(L"\\:") == std::wstring::npos)
        return PlvSearch::SplitCommandLine(text, program, arguments);
    // A path with blanks written without quotes: Windows would run the first part that exists,
    // which may be a program planted at "C:\Program.exe". Only an .exe that ends at a blank counts.
    for (size_t end = text.find_last_of(L" \t"); end != std::wstring::npos && end > 0;
         end = text.find_last_of(L" \t", end - 1)) {
        std::wstring part = text.substr(0, end);
        if (EndsWithNoCase(part, L".exe") && IsFile(part)) {
            program = part;
            arguments = PlvSearch::TrimBlanks(std::wstring_view(text).substr(end));
            return true;
        }
    }
    // Otherwise a first word with an extension of its own ("C:\App\uninstall.cmd /q") is the
    // program, as the command line reads, also when it is gone: starting it then shows Windows' own
    // error. Windows adds no extension to a name that has one, so nothing planted can stand in for
    // it. A folder of that name would only open, so it does not count.
    const DWORD attributes = GetFileAttributesW(first.c_str());
    // Missing attributes mean that the file is gone, which is accepted here; an existing folder is
    // not.
    if (HasNameExtension(first) && (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)))
        return PlvSearch::SplitCommandLine(text, program, arguments);
    return false;
}

// Collects the entries that have both a name and a command, in the order of Sources. A key that
// cannot be opened is passed over, so the result may be empty or partial.
std::vector<UninstallEntry> ReadUninstallEntries()
{
    std::vector<UninstallEntry> entries;
    for (const Source& source : Sources) {
        HKEY root = nullptr;
        if (RegOpenKeyExW(source.hive, UninstallKey, 0, KEY_READ | source.view, &root) != ERROR_SUCCESS)
            continue;
        for (DWORD index = 0;; index++) {
            wchar_t name[256] = {};
            // The call overwrites length with the name's length, so it has to start at the full
            // buffer size for each key.
            DWORD length = 256;
            // Any failure ends this source, the normal one being that no more keys are left.
            if (RegEnumKeyExW(root, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            HKEY sub = nullptr;
            if (RegOpenKeyExW(root, name, 0, KEY_READ | source.view, &sub) != ERROR_SUCCESS)
                continue;
            UninstallEntry entry;
            entry.displayName = ReadText(sub, L"DisplayName");
            entry.uninstallString = ReadText(sub, L"UninstallString");
            entry.displayIcon = ReadText(sub, L"DisplayIcon");
            entry.installLocation = ReadText(sub, L"InstallLocation");
            DWORD system = 0;
            DWORD size = sizeof(system);
            bool isSystem = RegGetValueW(sub, nullptr, L"SystemComponent", RRF_RT_REG_DWORD, nullptr, &system,
                                         &size) == ERROR_SUCCESS &&
                            system == 1;
            // An entry with a ParentKeyName belongs to another entry, as updates do, and would not
            // uninstall the program itself.
            bool isPart = !isSystem && !ReadText(sub, L"ParentKeyName").empty();
            // Closed before the filter below, so that skipped entries leave no open handle.
            RegCloseKey(sub);
            if (isSystem || isPart || entry.displayName.empty() || entry.uninstallString.empty())
                continue;
            // For example "HKCU\App1"; FindMsiUninstaller relies on the part after the first
            // backslash being the registry key's name.
            entry.key = std::wstring(source.word) + L"\\" + name;
            entries.push_back(std::move(entry));
        }
        RegCloseKey(root);
    }
    return entries;
}

// The command is expanded here, so that ConfirmText shows the same text that RunUninstaller later
// splits. how records which rule found the entry.
Uninstaller FromEntry(const UninstallEntry& entry, const wchar_t* how)
{
    Uninstaller result;
    result.kind = KindProgram;
    result.name = entry.displayName;
    result.command = ExpandPath(entry.uninstallString);
    result.key = entry.key;
    result.how = how;
    return result;
}

// Tries three rules from the most to the least exact: the icon is the program itself, the install
// folder contains it, or the uninstaller lies in the same folder. Each rule goes through all
// entries before the next one starts. exePath must already be cleaned, as FindUninstaller does.
Uninstaller MatchProgram(const std::vector<UninstallEntry>& entries, const std::wstring& exePath)
{
    for (const UninstallEntry& entry : entries) {
        if (!entry.displayIcon.empty() && PlvText::EqualsNoCase(CleanPath(entry.displayIcon, true), exePath))
            return FromEntry(entry, L"displayicon");
    }
    // The deepest install folder wins: for C:\Suite\Tool\t.exe an entry at C:\Suite\Tool beats one
    // at C:\Suite. Between equal lengths the earlier entry stays.
    const UninstallEntry* best = nullptr;
    size_t bestLength = 0;
    for (const UninstallEntry& entry : entries) {
        if (entry.installLocation.empty())
            continue;
        std::wstring location = CleanPath(entry.installLocation, false);
        // The length test needs room for a backslash and one more character, and it keeps the
        // index below within exePath. The backslash test stops "C:\App" from claiming
        // "C:\App2\x.exe", where index 6 holds "2". The folder check comes last because it asks
        // Windows for many known folders.
        if (location.empty() || location.size() + 2 > exePath.size() || location.size() <= bestLength ||
            exePath[location.size()] != L'\\' || !PlvText::StartsWithNoCase(exePath, location) ||
            IsTooGeneralFolder(location))
            continue;
        best = &entry;
        bestLength = location.size();
    }
    if (best)
        return FromEntry(*best, L"location");
    std::wstring folder = FolderOf(exePath);
    // In a shared folder an uninstaller next to the program says nothing about whose it is.
    if (folder.empty() || IsTooGeneralFolder(folder))
        return {};
    for (const UninstallEntry& entry : entries) {
        std::wstring program;
        std::wstring arguments;
        // A command such as MsiExec.exe /X{...} has no folder part, so it cannot equal folder,
        // which is not empty here.
        if (SplitUninstallCommand(ExpandPath(entry.uninstallString), program, arguments) &&
            PlvText::EqualsNoCase(FolderOf(CleanPath(program, false)), folder))
            return FromEntry(entry, L"uninstaller");
    }
    return {};
}

Uninstaller FindProgramUninstaller(const std::wstring& exePath)
{
    return MatchProgram(ReadUninstallEntries(), exePath);
}

// Matches a Windows Installer shortcut through its product code, which is also the name of the
// product's uninstall key. Empty when the shortcut belongs to no product, the lookup did not end
// in time or the entry was filtered out.
Uninstaller FindMsiUninstaller(const std::wstring& shortcutPath)
{
    // The installer opens the shortcut by its plain path, on a reader's thread waited for a bounded
    // time; a name Windows takes for a device would open the device, and is no installer's shortcut.
    if (PlvFileReads::NamesDevice(shortcutPath))
        return {};
    // Held by a shared pointer that the lookup captures too: if the wait ends first, the late
    // thread still writes into live memory.
    struct Asked {
        bool found = false;
        std::wstring product;
    };
    auto asked = std::make_shared<Asked>();
    // Copied here so that the reader's thread does not touch the shared platform.
    const auto lookup = platform.msiProductCode;
    const bool ended = PlvFileReads::Run(shortcutPath, [shortcutPath, asked, lookup] {
        // The installer reads the shortcut through the shell, which wants COM on the thread.
        PlvApp::ComScope com;
        asked->found = lookup ? lookup(shortcutPath, asked->product) : DefaultMsiProductCode(shortcutPath, asked->product);
    });
    // The answer is read after an ended lookup alone, because otherwise the other thread may still
    // be writing it.
    const std::wstring product = ended && asked->found ? asked->product : std::wstring();
    if (product.empty())
        return {};
    for (const UninstallEntry& entry : ReadUninstallEntries()) {
        size_t slash = entry.key.find(L'\\');
        // With the key "HKLM64\{...}" the backslash is at index 6 and the comparison starts at 7.
        if (slash != std::wstring::npos && PlvText::EqualsNoCase(std::wstring_view(entry.key).substr(slash + 1), product))
            return FromEntry(entry, L"msi");
    }
    return {};
}

// An app id is the family name, "!" and the app's name within the package: "Family!App" looks up
// "Family". Without a "!" there is no package and the result is empty.
std::wstring PackageFullName(const std::wstring& appId)
{
    size_t bang = appId.find(L'!');
    if (bang == std::wstring::npos)
        return {};
    std::wstring family = appId.substr(0, bang);
    return platform.packageFullName ? platform.packageFullName(family) : DefaultPackageFullName(family);
}

// The entry point of the search. A default Uninstaller means that none was found, which
// RunUninstaller answers with an error text.
Uninstaller FindUninstaller(const std::wstring& path)
{
    if (PlvApps::IsAppsFolderName(path)) {
        std::wstring id = PlvApps::AppIdOf(path);
        std::vector<PlvApps::AppEntry> apps = PlvApps::AppList();
        // An empty list is filled by enumerating the apps here, so the search also works when
        // AppList has nothing to give.
        if (apps.empty())
            PlvApps::EnumerateApps(apps);
        for (const PlvApps::AppEntry& app : apps) {
            if (!app.packaged || !PlvText::EqualsNoCase(app.appId, id))
                continue;
            // System apps are passed over, so no removal is offered for them.
            if (app.IsSystemApp())
                continue;
            Uninstaller result;
            std::wstring full = PackageFullName(id);
            // Without a full name the result stays at its defaults, since the removal would have
            // nothing to name the package by.
            if (!full.empty()) {
                result.kind = KindPackage;
                result.name = app.displayName;
                result.full = full;
            }
            return result;
        }
        return {};
    }
    std::wstring target = path;
    if (HasExtension(path, L".lnk")) {
        PlvShell::ShortcutInfo link = PlvShell::ReadShortcut(path);
        if (!link.ok)
            return {};
        // A shortcut made by the Windows Installer can hold a product reference instead of a file
        // path, so the shortcut itself is looked up.
        if (link.target.empty())
            return FindMsiUninstaller(path);
        target = link.target;
    }
    std::wstring cleaned = CleanPath(target, false);
    // The registry rules compare program paths, so documents, folders and scripts end here.
    if (!HasExtension(cleaned, L".exe"))
        return {};
    return FindProgramUninstaller(cleaned);
}

// The question to ask before RunUninstaller. It shows a program's full command, so that the user
// sees what will start; a result without an uninstaller gives an empty text.
std::wstring ConfirmText(const Uninstaller& uninstaller)
{
    if (uninstaller.kind == KindPackage)
        return PlvLang::Format(L"Uninstall %1?\n\nWindows removes this app and its data for this user.",
                               uninstaller.name);
    if (uninstaller.kind == KindProgram)
        return PlvLang::Format(L"Uninstall %1?\n\nIts own uninstaller starts:\n%2", uninstaller.name,
                               uninstaller.command);
    return {};
}

// Starts the removal and does not wait for its end: true means started, or declined by the user at
// the elevation prompt. error is set whenever false comes back.
bool RunUninstaller(HWND owner, const Uninstaller& uninstaller, std::wstring& error)
{
    error.clear();
    if (uninstaller.kind == KindPackage) {
        bool started = platform.startRemoval ? platform.startRemoval(uninstaller.full, uninstaller.name)
                                             : DefaultStartRemoval(uninstaller.full, uninstaller.name);
        if (!started)
            error = PlvLang::Format(L"The removal of %1 could not be started.", uninstaller.name);
        return started;
    }
    if (uninstaller.kind != KindProgram) {
        error = PlvLang::Translate(L"No uninstaller was found for this item.");
        return false;
    }
    std::wstring program;
    std::wstring arguments;
    if (!SplitUninstallCommand(uninstaller.command, program, arguments)) {
        error = PlvLang::Format(L"The uninstaller's command line could not be read: %1", uninstaller.command);
        return false;
    }
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // NOASYNC has the shell finish the start before the call returns, so this thread need not live
    // on or handle messages. NO_UI suppresses the shell's own message, as the error text below
    // takes its place.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpFile = program.c_str();
    info.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info))
        return true;
    DWORD code = GetLastError();
    // The user declined the elevation prompt. That is a choice and not a failure, so error stays
    // empty.
    if (code == ERROR_CANCELLED)
        return true;
    error = PlvLang::Format(L"The uninstaller of %1 could not be started (Windows error %2).\n\n%3", uninstaller.name,
                            std::to_wstring(code), uninstaller.command);
    return false;
}

namespace {

using namespace Abi;

// The system text of the code; the restricted description that the Windows Runtime may leave is
// read where combase gives it.
std::wstring HresultText(HRESULT code)
{
    std::wstring text;
    using GetInfo = HRESULT(WINAPI*)(IUnknown**);
    HMODULE combase = GetModuleHandleW(L"combase.dll");
    auto get = combase ? reinterpret_cast<GetInfo>(GetProcAddress(combase, "GetRestrictedErrorInfo")) : nullptr;
    IUnknown* info = nullptr;
    // Where no information was left the call gives S_FALSE, so S_OK is tested and not mere
    // success.
    if (get && get(&info) == S_OK && info) {
        IRestrictedErrorInfo* details = nullptr;
        if (SUCCEEDED(info->QueryInterface(IID_IRestrictedErrorInfo, reinterpret_cast<void**>(&details))) && details) {
            BSTR description = nullptr;
            BSTR restricted = nullptr;
            BSTR sid = nullptr;
            HRESULT stored = S_OK;
            // The information may stem from an earlier error on this thread, so it counts only
            // when its code is the one asked for. The restricted text is preferred, then the
            // general description.
            if (SUCCEEDED(details->GetErrorDetails(&description, &stored, &restricted, &sid)) && stored == code)
                text = restricted && *restricted ? restricted : description ? description : L"";
            SysFreeString(description);
            SysFreeString(restricted);
            SysFreeString(sid);
            details->Release();
        }
        info->Release();
    }
    if (text.empty())
        text = PlvShell::ErrorText(static_cast<DWORD>(code));
    // System messages usually end in a line break, which would leave a gap in the message box.
    while (!text.empty() && iswspace(text.back()))
        text.pop_back();
    return text;
}

} // namespace

// Removes the package for the current user and blocks until Windows has finished, so it belongs on
// a thread of its own. Each step runs only if hr still shows success, and the clean-up at the end
// releases whatever was obtained until then.
bool RemovePackage(const std::wstring& fullName, std::wstring& error)
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED); // a failure is no reason to stop
    HSTRING className = nullptr;
    HSTRING name = nullptr;
    IInspectable* instance = nullptr;
    IPackageManager* manager = nullptr;
    IDeploymentOperation* operation = nullptr;
    IDeploymentResult* result = nullptr;
    HRESULT hr = WindowsCreateString(PackageManagerClass, static_cast<UINT32>(wcslen(PackageManagerClass)), &className);
    if (SUCCEEDED(hr))
        hr = RoActivateInstance(className, &instance);
    if (SUCCEEDED(hr))
        hr = instance->QueryInterface(IID_IPackageManager, reinterpret_cast<void**>(&manager));
    if (SUCCEEDED(hr))
        hr = WindowsCreateString(fullName.c_str(), static_cast<UINT32>(fullName.size()), &name);
    if (SUCCEEDED(hr))
        hr = manager->RemovePackageAsync(name, &operation);
    // No time limit: the removal ends when Windows says so. A failed removal still gives its
    // result, which tells why.
    if (SUCCEEDED(hr))
        hr = PlvApp::WaitForAsyncEnd(operation, INFINITE);
    if (SUCCEEDED(hr))
        hr = operation->GetResults(&result);
    bool removed = false;
    if (SUCCEEDED(hr) && result) {
        HRESULT code = S_OK;
        hr = result->get_ExtendedErrorCode(&code);
        if (SUCCEEDED(hr)) {
            // Two outcomes are kept apart: hr tells whether the calls worked, code whether the
            // removal itself did. A negative HRESULT is a failure.
            removed = code >= 0;
            if (!removed) {
                HSTRING text = nullptr;
                std::wstring deployment;
                if (SUCCEEDED(result->get_ErrorText(&text)) && text)
                    deployment = WindowsGetStringRawBuffer(text, nullptr);
                WindowsDeleteString(text);
                wchar_t hex[16];
                // Eight digits and the closing zero fit easily; access denied, for example, reads
                // 80070005.
                swprintf(hex, 16, L"%08X", static_cast<unsigned>(code));
                error = deployment + L" (error 0x" + hex + L")";
            }
        }
    }
    if (FAILED(hr)) {
        removed = false;
        error = HresultText(hr);
    }
    // Released from the last obtained to the first, and before CoUninitialize, since COM objects
    // must not be used after it. Steps not reached left null pointers.
    IUnknown* held[] = {result, operation, manager, instance};
    for (IUnknown* object : held) {
        if (object)
            object->Release();
    }
    WindowsDeleteString(name);
    WindowsDeleteString(className);
    // Balances a successful CoInitializeEx alone; after a failed one the call would take away an
    // initialisation made by someone else.
    if (SUCCEEDED(com))
        CoUninitialize();
    return removed;
}

// The body of the removal thread. Success is silent; a failure is shown here because
// RunUninstaller returned long before.
void RemovePackageAndTell(const std::wstring& fullName, const std::wstring& name)
{
    std::wstring error;
    if (RemovePackage(fullName, error))
        return;
    // The box has no owner window, so the topmost and foreground flags keep it from opening unseen
    // behind others.
    MessageBoxW(nullptr, PlvLang::Format(L"%1 could not be uninstalled.\n\n%2", name, error).c_str(),
                PlvApp::ProductName, MB_OK | MB_ICONWARNING | MB_TOPMOST | MB_SETFOREGROUND);
}

} // namespace PlvUninstall
