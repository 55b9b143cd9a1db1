/*
 * Lists the items of Windows' Apps folder and works out which application ids belong to a path.
 * EnumerateApps fills the caller's vector from the shell or from a test's source, and SetAppList
 * keeps a copy of such a list under the lock. AppDisplayName and the matching of programs in
 * AppUserModelIds work on copies of that kept list, so they find no app before it has been set.
 * Icon indexes and a shortcut's own id are asked of the shell instead.
 */
#include "launch/shell/Apps.h"

#include "base/Handles.h"
#include "base/Settings.h"
#include "base/Sync.h"
#include "base/Text.h"
#include "launch/shell/Shell.h"
#include "launch/shell/Uninstall.h"

#include <windows.h>

#include <objbase.h>
#include <propkey.h>
#include <propsys.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <algorithm>

namespace PlvApps {

namespace {

const wchar_t ProgramsKey[] = L"Software\\TAVIK\\Pilvandor\\Programs";

// Never destroyed: the programs watcher, let go at the menu's close, may still list the apps while
// the process ends. The source and the reader are set once by a test before use; the menu never
// changes them.
struct Apps {
    PlvSync::Lock lock;
    std::vector<AppEntry> list;
    AppSource source;
    LinkAppIdReader linkAppIdReader;
};
Apps& TheApps()
{
    static Apps* const apps = new Apps;
    return *apps;
}

std::wstring WindowsFolder()
{
    wchar_t folder[MAX_PATH] = {};
    UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    // For a buffer that is too small Windows returns the size it needs, so MAX_PATH or more means
    // nothing usable was written. Callers take the empty text as "folder unknown" and skip their
    // comparison.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return folder;
}

std::wstring ItemName(IShellItem* item, SIGDN form)
{
    wchar_t* name = nullptr;
    std::wstring result;
    if (SUCCEEDED(item->GetDisplayName(form, &name)) && name)
        result = name;
    // Freed on failure too: CoTaskMemFree accepts null.
    CoTaskMemFree(name);
    return result;
}

std::wstring ItemProperty(IShellItem2* item, const PROPERTYKEY& key)
{
    wchar_t* value = nullptr;
    std::wstring result;
    if (SUCCEEDED(item->GetString(key, &value)) && value)
        result = value;
    CoTaskMemFree(value);
    return result;
}

int IconIndexOf(PCIDLIST_ABSOLUTE idList)
{
    // With SHGFI_PIDL the first argument is read as an item ID list, hence the cast. Only an index
    // into the system image list is asked for, so there is no icon handle to destroy.
    SHFILEINFOW info = {};
    if (!SHGetFileInfoW(reinterpret_cast<const wchar_t*>(idList), 0, &info, sizeof(info),
                        SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON))
        return -1;
    return info.iIcon;
}

} // namespace

bool AppEntry::IsSystemApp() const
{
    if (!packaged)
        return false;
    std::wstring windows = WindowsFolder();
    if (windows.empty())
        return false;
    if (installPath.empty())
        return true;
    // The added backslash keeps a sibling out: "C:\WindowsApps\X" is not under "C:\Windows\".
    return PlvText::StartsWithNoCase(installPath, windows + L"\\");
}

bool IsAppsFolderName(std::wstring_view text)
{
    const size_t prefix = AppsFolderPrefix.size();
    // The length is tested first so that the comparison stays inside the text, which need not end
    // in a null. The prefix has 17 characters: a text of exactly 17 is refused, one of 18 can
    // pass.
    return text.size() > prefix &&
           CompareStringOrdinal(text.data(), static_cast<int>(prefix), AppsFolderPrefix.data(),
                                static_cast<int>(prefix), TRUE) == CSTR_EQUAL;
}

std::wstring AppsFolderName(std::wstring_view appId)
{
    return std::wstring(AppsFolderPrefix) + std::wstring(appId);
}

std::wstring AppIdOf(std::wstring_view text)
{
    if (!IsAppsFolderName(text))
        return {};
    return std::wstring(text.substr(AppsFolderPrefix.size()));
}

bool IsPackaged(const std::wstring& linkTarget, const std::wstring& appId)
{
    // An empty target with the id "Family!App" is packaged. An id such as "C:\Tools\a!b.exe" also
    // holds "!", but its backslash marks it as a path.
    return linkTarget.empty() && !appId.empty() && appId.find(L'!') != std::wstring::npos &&
           appId.find(L'\\') == std::wstring::npos;
}

void ShellAppSource(std::vector<AppEntry>& apps)
{
    apps.clear();
    PlvApp::ComPtr<IShellItem> folder;
    if (FAILED(SHCreateItemFromParsingName(L"shell:AppsFolder", nullptr, IID_PPV_ARGS(&folder.p))))
        return;
    PROPERTYKEY targetKey = {};
    // A property name that this Windows does not know leaves its field empty in every entry.
    // Without the target key the id alone then decides whether an entry is packaged.
    bool targetKnown = SUCCEEDED(PSGetPropertyKeyFromName(L"System.Link.TargetParsingPath", &targetKey));
    PROPERTYKEY installKey = {};
    bool installKnown = SUCCEEDED(PSGetPropertyKeyFromName(L"System.AppUserModel.PackageInstallPath", &installKey));
    PlvApp::ComPtr<IEnumShellItems> items;
    if (FAILED(folder.p->BindToHandler(nullptr, BHID_EnumItems, IID_PPV_ARGS(&items.p))))
        return;
    for (;;) {
        PlvApp::ComPtr<IShellItem> item;
        // A failure in the middle ends the loop like the end of the folder does, and the entries
        // read so far are kept.
        if (items.p->Next(1, &item.p, nullptr) != S_OK || !item.p)
            break;
        AppEntry entry;
        // The parsing name relative to the Apps folder is the part that follows
        // "shell:AppsFolder\", so AppsFolderName can build a full name from it again.
        entry.appId = ItemName(item.p, SIGDN_PARENTRELATIVEPARSING);
        entry.displayName = ItemName(item.p, SIGDN_NORMALDISPLAY);
        PlvApp::ComPtr<IShellItem2> item2;
        if (SUCCEEDED(item.p->QueryInterface(IID_PPV_ARGS(&item2.p)))) {
            if (targetKnown)
                entry.linkTarget = ItemProperty(item2.p, targetKey);
            if (installKnown)
                entry.installPath = ItemProperty(item2.p, installKey);
        }
        entry.packaged = IsPackaged(entry.linkTarget, entry.appId);
        // Needs linkTarget and appId filled in first. Desktop programs are left at icon index -1.
        if (entry.packaged) {
            PIDLIST_ABSOLUTE idList = nullptr;
            if (SUCCEEDED(SHGetIDListFromObject(item.p, &idList)) && idList) {
                entry.iconIndex = IconIndexOf(idList);
                CoTaskMemFree(idList);
            }
        }
        // An entry lacking either text is of no use to AppDisplayName, which searches by the id
        // and returns the name.
        if (!entry.appId.empty() && !entry.displayName.empty())
            apps.push_back(std::move(entry));
    }
}

void EnumerateApps(std::vector<AppEntry>& apps)
{
    // Cleared here as well, because a test's source may only append.
    apps.clear();
    if (const AppSource& source = TheApps().source)
        source(apps);
    else
        ShellAppSource(apps);
}

void SetAppSource(AppSource source)
{
    TheApps().source = std::move(source);
}

void SetLinkAppIdReader(LinkAppIdReader reader)
{
    TheApps().linkAppIdReader = std::move(reader);
}

void SetAppList(const std::vector<AppEntry>& apps)
{
    // Copied before the lock is taken. After the swap this vector holds the old list, and as it
    // was declared before the guard it is destroyed after the lock is let go, so the lock covers
    // only the swap.
    std::vector<AppEntry> copy(apps);
    Apps& known = TheApps();
    std::lock_guard<PlvSync::Lock> hold(known.lock);
    known.list.swap(copy);
}

std::vector<AppEntry> AppList()
{
    Apps& known = TheApps();
    std::lock_guard<PlvSync::Lock> hold(known.lock);
    // The returned copy is complete before the guard lets go, so callers can loop over it while
    // another thread sets a new list.
    return known.list;
}

int AppIconIndex(const std::wstring& text)
{
    if (!IsAppsFolderName(text))
        return -1;
    // Asks the shell each time and not the kept list, where ShellAppSource leaves desktop programs
    // at -1.
    PIDLIST_ABSOLUTE idList = nullptr;
    if (FAILED(SHParseDisplayName(text.c_str(), nullptr, &idList, 0, nullptr)) || !idList)
        return -1;
    int index = IconIndexOf(idList);
    CoTaskMemFree(idList);
    return index;
}

std::wstring AppDisplayName(const std::wstring& text)
{
    std::wstring id = AppIdOf(text);
    if (id.empty())
        return {};
    // The temporary list lives until the loop ends, and the name is copied out of it on return.
    // With equal ids the first entry wins.
    for (const AppEntry& app : AppList()) {
        if (PlvText::EqualsNoCase(app.appId, id))
            return app.displayName;
    }
    return {};
}

bool ShowStoreAppsOn()
{
    DWORD value = 0;
    if (!PlvSettings::ReadDword(ProgramsKey, L"ShowStoreApps", value))
        return true;
    return value != 0;
}

bool SetShowStoreApps(bool on)
{
    return PlvSettings::WriteDword(ProgramsKey, L"ShowStoreApps", on ? 1 : 0);
}

const wchar_t* PackagesRepositoryKey()
{
    return L"Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppModel\\Repository"
           L"\\Packages";
}

std::wstring ShellLinkAppId(const std::wstring& linkPath)
{
    // Loaded from its bytes, which come through the bounded reader: the item menus ask on the UI thread.
    PlvApp::ComPtr<IShellLinkW> link;
    if (!PlvShell::LoadShortcut(linkPath, &link.p))
        return {};
    PlvApp::ComPtr<IPropertyStore> store;
    if (FAILED(link.p->QueryInterface(IID_PPV_ARGS(&store.p))))
        return {};
    PROPVARIANT value;
    PropVariantInit(&value);
    std::wstring id;
    // A value of another type counts as no id. The text is copied here because PropVariantClear
    // frees it below.
    if (SUCCEEDED(store.p->GetValue(PKEY_AppUserModel_ID, &value)) && value.vt == VT_LPWSTR && value.pwszVal)
        id = value.pwszVal;
    PropVariantClear(&value);
    return id;
}

// An Apps-folder name carries its id, and an id stored in a shortcut is returned alone. Otherwise
// the program, or the shortcut's target, is compared with the link targets of the kept desktop
// entries, and the matches are ranked by score.
std::vector<std::wstring> AppUserModelIds(const std::wstring& path)
{
    if (IsAppsFolderName(path))
        return {AppIdOf(path)};
    const bool isLink = lstrcmpiW(PathFindExtensionW(path.c_str()), L".lnk") == 0;
    std::wstring program = path;
    if (isLink) {
        const LinkAppIdReader& reader = TheApps().linkAppIdReader;
        std::wstring own = reader ? reader(path) : ShellLinkAppId(path);
        if (!own.empty())
            return {own};
        program = PlvShell::ReadShortcut(path).target;
    }
    // A link to a shell item has no target path, so there is nothing to compare.
    if (program.empty())
        return {};
    // Both sides of the comparison are expanded, so "%windir%\x.exe" matches the same path written
    // out.
    program = PlvUninstall::ExpandPath(program);

    size_t slash = path.rfind(L'\\');
    std::wstring ownName = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // "C:\Menu\Editor.lnk" gives "Editor", to be compared with display names; a program path keeps
    // its extension.
    if (isLink && ownName.size() > 4)
        ownName.resize(ownName.size() - 4);

    struct Candidate {
        std::wstring id;
        int score;
    };
    std::vector<Candidate> candidates;
    for (const AppEntry& app : AppList()) {
        if (app.packaged || !PlvText::EqualsNoCase(PlvUninstall::ExpandPath(app.linkTarget), program))
            continue;
        // An id that is neither a path nor generated by Windows scores 2, and a display name equal
        // to the file name adds 1. So such an id with the wrong name (2) still ranks above a path
        // id with the right name (1), and both together give 3.
        int score = 0;
        if (!app.appId.empty() && app.appId.find(L'\\') == std::wstring::npos &&
            !PlvText::StartsWithNoCase(app.appId, L"Microsoft.AutoGenerated."))
            score = 2;
        if (PlvText::EqualsNoCase(app.displayName, ownName))
            score += 1;
        candidates.push_back({app.appId, score});
    }
    // The sort must be stable: entries of equal score stay in the order of the Apps folder.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });

    std::vector<std::wstring> ids;
    std::wstring windows = WindowsFolder();
    // Explorer's windows carry this id, so it goes ahead of the scored ones for either copy of
    // explorer.exe.
    if (!windows.empty() &&
        (PlvText::EqualsNoCase(program, windows + L"\\explorer.exe") ||
         PlvText::EqualsNoCase(program, windows + L"\\SysWOW64\\explorer.exe")))
        ids.push_back(L"Microsoft.Windows.Explorer");
    for (const Candidate& candidate : candidates) {
        // Keeps the first and thus best-ranked place of an id; the comparison is exact, letter
        // case included.
        if (std::find(ids.begin(), ids.end(), candidate.id) == ids.end())
            ids.push_back(candidate.id);
    }
    return ids;
}

std::wstring FirstAppUserModelId(const std::wstring& path)
{
    std::vector<std::wstring> ids = AppUserModelIds(path);
    return ids.empty() ? std::wstring() : ids.front();
}

} // namespace PlvApps
