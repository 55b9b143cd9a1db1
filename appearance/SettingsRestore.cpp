// The automatic backup, the restore that puts everything back when the registry refuses a value,
// and the fitting of window places restored from another computer's screens.
#include "appearance/SettingsFile.h"

#include "app/Places.h"
#include "app/Settings.h"
#include "app/Text.h"
#include "app/lang/Lang.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>

namespace PlvSettingsFile {

namespace {

std::wstring BackupFolder()
{
    PWSTR local = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)) || !local) {
        CoTaskMemFree(local);
        return {};
    }
    std::wstring folder = std::wstring(local) + L"\\TAVIK\\Pilvandor\\Backups";
    CoTaskMemFree(local);
    return folder;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SameValueName(const std::wstring& key, const std::wstring& name, const SettingValue& value)
{
    return PlvText::EqualsNoCase(key, value.key) && PlvText::EqualsNoCase(name, value.name);
}

void PutBack(const std::vector<SettingValue>& before, const std::vector<RawValue>& unfileable)
{
    DeleteKnownKeys();
    // Refusals are ignored: whatever the registry still takes is the best state there is.
    for (const SettingValue& value : before)
        (void)WriteValue(value);
    for (const RawValue& value : unfileable)
        (void)WriteRawValue(value);
}

} // namespace

std::wstring BackupPath()
{
    std::wstring folder = BackupFolder();
    if (folder.empty())
        return {};
    // A failure shows later, as a failed write of the backup.
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    wchar_t stamp[64] = {};
    swprintf(stamp, 64, L"%04u-%02u-%02u %02u_%02u_%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
             now.wSecond);
    std::wstring base = folder + L"\\PLV settings before restore " + stamp;
    // A backup never replaces another: the first of two in one second may be the only copy of
    // the settings the user had before restoring anything.
    std::wstring path = base + L".plvset";
    for (int number = 2; Exists(path) && number < 10000; number++)
        path = base + L" (" + std::to_wstring(number) + L").plvset";
    return path;
}

bool Backup(std::wstring& backupPath, std::wstring& error)
{
    std::wstring text = Format(Collect());
    backupPath.clear();
    for (int attempt = 0; attempt < 100; attempt++) {
        backupPath = BackupPath();
        if (backupPath.empty())
            return false;
        DWORD code = 0;
        if (WriteUtf8File(text, backupPath, error, false, &code))
            return true;
        // A name taken between the look and the move: the next one is tried.
        if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

bool Restore(const std::vector<SettingValue>& values, std::wstring& backupPath, std::wstring& error)
{
    error.clear();
    std::wstring backupError;
    if (!Backup(backupPath, backupError)) {
        error = PlvLang::Format(
            L"The automatic backup of the current settings could not be written: nothing was restored. %1",
            backupPath.empty() ? std::wstring() : backupError);
        return false;
    }
    std::vector<SettingValue> before = Collect();
    // Values the file cannot carry (binary data such as the colour box's custom colours) would
    // be lost with their keys; they are kept aside and written back after the file's values.
    std::vector<RawValue> unfileable = CollectUnfileable();
    DeleteKnownKeys();
    auto refused = [&](const std::wstring& key, const std::wstring& name) {
        PutBack(before, unfileable);
        error = PlvLang::Format(L"The registry refused a value (%1): the settings of before were put back.",
                                key + L"\\" + name);
        return false;
    };
    for (const SettingValue& value : values) {
        if (!WriteValue(value))
            return refused(value.key, value.name);
    }
    for (const RawValue& value : unfileable) {
        bool inFile = std::any_of(values.begin(), values.end(),
                                  [&](const SettingValue& v) { return SameValueName(value.key, value.name, v); });
        if (!inFile && !WriteRawValue(value))
            return refused(value.key, value.name);
    }
    return true;
}

RECT FittedPlace(const RECT& place, const RECT& work)
{
    int workWidth = work.right - work.left, workHeight = work.bottom - work.top;
    int width = std::min(static_cast<int>(place.right - place.left), workWidth);
    int height = std::min(static_cast<int>(place.bottom - place.top), workHeight);
    int left = work.left + (workWidth - width) / 2, top = work.top + (workHeight - height) / 2;
    return {left, top, left + width, top + height};
}

void FitWindowPlaces(const PlvScreen::Desktop& desktop)
{
    std::vector<std::wstring> keys;
    for (const wchar_t* name : {L"Float", L"Menu"}) {
        std::wstring key = FullKey(name);
        keys.push_back(key);
        std::wstring copy = PlvPlaces::PlacesKey(key);
        if (copy != key)
            keys.push_back(copy);
    }
    for (const std::wstring& key : keys) {
        DWORD left = 0, top = 0, width = 0, height = 0;
        if (!PlvSettings::ReadDword(key.c_str(), L"Left", left) || !PlvSettings::ReadDword(key.c_str(), L"Top", top) ||
            !PlvSettings::ReadDword(key.c_str(), L"Width", width) ||
            !PlvSettings::ReadDword(key.c_str(), L"Height", height))
            continue;
        int x = static_cast<int>(left), y = static_cast<int>(top);
        RECT place = {x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
        if (desktop.FromRect(place, MONITOR_DEFAULTTONULL))
            continue;
        MONITORINFO info = {sizeof(info)};
        if (!desktop.Info(desktop.FromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), info))
            continue;
        RECT fitted = FittedPlace(place, info.rcWork);
        // Each write stands alone; a refused one leaves that number as it was.
        (void)PlvSettings::WriteDword(key.c_str(), L"Left", static_cast<DWORD>(fitted.left));
        (void)PlvSettings::WriteDword(key.c_str(), L"Top", static_cast<DWORD>(fitted.top));
        (void)PlvSettings::WriteDword(key.c_str(), L"Width", static_cast<DWORD>(fitted.right - fitted.left));
        (void)PlvSettings::WriteDword(key.c_str(), L"Height", static_cast<DWORD>(fitted.bottom - fitted.top));
    }
}

} // namespace PlvSettingsFile
