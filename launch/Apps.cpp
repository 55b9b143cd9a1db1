/*
 * Recognises Apps-folder names, converts between them and app ids, and keeps one app list for the
 * whole process. SetAppList and AppList share that list under a mutex and hand over copies, so no
 * caller holds a reference into it.
 */
#include "launch/Apps.h"

#include "app/Settings.h"

#include <windows.h>

#include <mutex>

namespace PlvApps {

namespace {

std::mutex appListLock;
std::vector<AppEntry> appList;

} // namespace

bool IsAppsFolderName(std::wstring_view text)
{
    const size_t prefix = AppsFolderPrefix.size();
    // The length test comes first, so the comparison stays inside the text and the bare prefix is
    // refused.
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

void EnumerateApps(std::vector<AppEntry>& apps)
{
    // The Apps folder is not read yet: no packaged apps are offered.
    apps.clear();
}

void SetAppList(const std::vector<AppEntry>& apps)
{
    // Copied before the lock is taken. After the swap this holds the old list, which is freed once
    // the lock is released.
    std::vector<AppEntry> copy(apps);
    std::lock_guard<std::mutex> hold(appListLock);
    appList.swap(copy);
}

std::vector<AppEntry> AppList()
{
    std::lock_guard<std::mutex> hold(appListLock);
    return appList;
}

bool ShowStoreAppsOn()
{
    DWORD value = 0;
    if (!PlvSettings::ReadDword(L"Software\\TAVIK\\Pilvandor\\Programs", L"ShowStoreApps", value))
        return true;
    return value != 0;
}

const wchar_t* PackagesRepositoryKey()
{
    return L"Software\\Classes\\Local Settings\\Software\\Microsoft\\Windows\\CurrentVersion\\AppModel\\Repository"
           L"\\Packages";
}

} // namespace PlvApps
