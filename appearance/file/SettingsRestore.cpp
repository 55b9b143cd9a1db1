// The automatic backup and its pruning, the record of a restore or merge under way and the
// roll-back of one that was cut off, the restore that puts everything back when the registry
// refuses a value, and the fitting of window places restored from another computer's screens.
#include "appearance/file/SettingsFile.h"

#include "base/Lang.h"
#include "base/Places.h"
#include "base/Registry.h"
#include "base/Settings.h"
#include "base/Text.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>

namespace PlvSettingsFile {

namespace {

std::wstring BackupFolder()
{
    const std::wstring folder = LocalDataFolder();
    return folder.empty() ? folder : folder + L"\\Backups";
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

// Outside the scope, so that neither the deletion of a restore nor a restored file touches it.
const wchar_t UnderWayKey[] = L"RestoreUnderWay";
const wchar_t KeptKey[] = L"RestoreUnderWay\\Kept";
const wchar_t BackupPattern[] = L"\\PLV settings before restore *.plvset";
constexpr DWORD StartChangeWaitMs = 5000;

// The stamp names a process that still runs, other than this one (which makes no change while
// it looks for a cut-off one).
bool StampRuns(const std::wstring& stamp)
{
    unsigned long id = 0;
    if (swscanf(stamp.c_str(), L"%lu", &id) != 1 || id == 0 || id == GetCurrentProcessId())
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process)
        return false;
    DWORD code = 0;
    bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE && ProcessStamp(process) == stamp;
    CloseHandle(process);
    return runs;
}

bool SetText(const std::wstring& key, const wchar_t* name, const std::wstring& text)
{
    return RegSetKeyValueW(HKEY_CURRENT_USER, FullKey(key).c_str(), name, REG_SZ, text.c_str(),
                           static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// A kept value's name in the record: its key and name escaped, so that the TAB between them is
// the only one.
std::wstring KeptName(const RawValue& value)
{
    return Escape(value.key, false) + L"\t" + Escape(value.name, false);
}

std::vector<RawValue> ReadKept()
{
    std::vector<RawValue> kept;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, FullKey(KeptKey).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return kept;
    DWORD longestName = 0, largestData = 0;
    if (RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName,
                         &largestData, nullptr, nullptr) == ERROR_SUCCESS) {
        std::vector<wchar_t> name(longestName + 2);
        std::vector<BYTE> data(largestData + 8);
        for (DWORD index = 0;; index++) {
            DWORD nameLength = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size()), type = 0;
            if (RegEnumValueW(opened, index, name.data(), &nameLength, nullptr, &type, data.data(), &size) !=
                ERROR_SUCCESS)
                break;
            std::wstring both(name.data(), nameLength);
            size_t tab = both.find(L'\t');
            RawValue value;
            if (tab == std::wstring::npos || !Unescape(both.substr(0, tab), value.key) ||
                !Unescape(both.substr(tab + 1), value.name))
                continue;
            value.type = type;
            value.data.assign(data.begin(), data.begin() + size);
            kept.push_back(std::move(value));
        }
    }
    RegCloseKey(opened);
    return kept;
}

bool WriteRecord(const wchar_t* kind, const std::vector<RawValue>& kept, const std::wstring& backupPath)
{
    for (const RawValue& value : kept) {
        if (RegSetKeyValueW(HKEY_CURRENT_USER, FullKey(KeptKey).c_str(), KeptName(value).c_str(), value.type,
                            value.data.empty() ? nullptr : value.data.data(),
                            static_cast<DWORD>(value.data.size())) != ERROR_SUCCESS)
            return false;
    }
    // The backup's path last: a record without it was cut off before the change began.
    return SetText(UnderWayKey, L"Kind", kind) &&
           SetText(UnderWayKey, L"Process", ProcessStamp(GetCurrentProcess())) &&
           SetText(UnderWayKey, L"Backup", backupPath);
}

} // namespace

std::wstring LocalDataFolder()
{
    PWSTR local = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)) || !local) {
        CoTaskMemFree(local);
        return {};
    }
    std::wstring folder = std::wstring(local) + L"\\TAVIK\\Pilvandor";
    CoTaskMemFree(local);
    return folder;
}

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

namespace {

bool WriteBackup(std::wstring& backupPath, std::wstring& error)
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

} // namespace

bool Backup(std::wstring& backupPath, std::wstring& error)
{
    if (!WriteBackup(backupPath, error))
        return false;
    PruneBackups(BackupFolder(), backupPath);
    return true;
}

void PruneBackups(const std::wstring& folder, const std::wstring& kept, size_t count)
{
    struct Found {
        std::wstring path;
        ULONGLONG written = 0;
    };
    std::vector<Found> backups;
    WIN32_FIND_DATAW data = {};
    HANDLE find = FindFirstFileW((folder + BackupPattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        backups.push_back({folder + L"\\" + data.cFileName,
                           (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                               data.ftLastWriteTime.dwLowDateTime});
    } while (FindNextFileW(find, &data));
    FindClose(find);
    // Newest first; the names order backups of one second.
    std::sort(backups.begin(), backups.end(), [](const Found& a, const Found& b) {
        return a.written != b.written ? a.written > b.written : a.path > b.path;
    });
    size_t left = count;
    for (const Found& backup : backups) {
        bool isKept = PlvText::EqualsNoCase(backup.path, kept);
        if (isKept || left > 0) {
            if (left > 0)
                left--;
            continue;
        }
        DeleteFileW(backup.path.c_str()); // one that cannot go now goes at a later backup
    }
}

bool TakeForChange(ChangeLock& lock, std::wstring& error)
{
    if (!lock.Take(0, error))
        return false;
    // The holder of the lock has settled a record that was cut off; one still there belongs to a
    // change that runs, and is left to it.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, FullKey(UnderWayKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return true;
    RegCloseKey(key);
    error = ChangeUnderWayText();
    return false;
}

bool BeginChange(const wchar_t* kind, const std::vector<RawValue>& kept, std::wstring& backupPath,
                 std::wstring& error)
{
    backupPath.clear();
    if (!Backup(backupPath, error))
        return false;
    if (WriteRecord(kind, kept, backupPath))
        return true;
    EndChange();
    error = PlvLang::Format(L"\"%1\" could not be written.", FullKey(UnderWayKey));
    return false;
}

std::wstring ProcessStamp(HANDLE process)
{
    FILETIME created = {}, exited = {}, kernel = {}, user = {};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        created = {};
    wchar_t text[64] = {};
    swprintf(text, 64, L"%lu %llX", static_cast<unsigned long>(GetProcessId(process)),
             (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime);
    return text;
}

void EndChange()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, FullKey(UnderWayKey).c_str()); // already gone is fine
}

OtherChange SettleOtherChange(std::wstring& message)
{
    message.clear();
    const std::wstring key = FullKey(UnderWayKey);
    std::wstring stamp, backup, kind;
    // A change of another copy that is still running is not cut off.
    if (PlvRegistry::ReadString(key, L"Process", stamp) && StampRuns(stamp))
        return OtherChange::Running;
    if (!PlvRegistry::ReadString(key, L"Backup", backup) || backup.empty()) {
        EndChange(); // cut off while it was being recorded: nothing was changed yet
        return OtherChange::None;
    }
    (void)PlvRegistry::ReadString(key, L"Kind", kind); // without one it is told as a restore
    std::wstring text, error;
    std::vector<SettingValue> values;
    std::vector<std::wstring> skipped;
    if (!ReadFile(backup, text, error) || !Parse(text, values, skipped, error)) {
        // Told once; the settings stay as they were left and the backup stays on disk.
        EndChange();
        message = PlvLang::Format(L"A restore or merge of the settings was cut off before it ended, and its backup "
                                  L"could not be read: %1\n\nThe settings stay as it left them.",
                                  error);
        return OtherChange::PutBack;
    }
    PutBack(values, ReadKept());
    EndChange();
    message = PlvLang::Format(kind == L"merge"
                                  ? L"A merge of settings was cut off before it ended. The settings from before it "
                                    L"were put back from its backup \"%1\"."
                                  : L"A restore of the settings was cut off before it ended. The settings from before "
                                    L"it were put back from its backup \"%1\".",
                              backup);
    return OtherChange::PutBack;
}

bool RecoverUnfinished(std::wstring& message)
{
    message.clear();
    // A change that holds the lock is under way, not cut off; a start waits a little for one that
    // is about to end (the copy that restarts this one lets go as it ends).
    ChangeLock lock;
    std::wstring error;
    bool nested = false;
    if (!lock.Acquire(StartChangeWaitMs, error, nested))
        return false;
    return SettleOtherChange(message) == OtherChange::PutBack;
}

bool FarFewer(size_t fileValues, size_t currentValues)
{
    return currentValues > 0 && fileValues * 2 < currentValues;
}

bool Restore(const std::vector<SettingValue>& values, std::wstring& backupPath, std::wstring& error)
{
    error.clear();
    backupPath.clear();
    if (!WidgetsFit(values, error))
        return false;
    ChangeLock lock;
    if (!TakeForChange(lock, error))
        return false;
    // Values the file cannot carry (binary data such as the colour box's custom colours) would
    // be lost with their keys; they are kept aside and written back after the file's values.
    std::vector<RawValue> unfileable = CollectUnfileable();
    std::wstring backupError;
    if (!BeginChange(L"overwrite", unfileable, backupPath, backupError)) {
        error = PlvLang::Format(
            L"The automatic backup of the current settings could not be written: nothing was restored. %1",
            backupPath.empty() ? std::wstring() : backupError);
        return false;
    }
    std::vector<SettingValue> before = Collect();
    DeleteKnownKeys();
    auto refused = [&](const std::wstring& key, const std::wstring& name) {
        PutBack(before, unfileable);
        EndChange();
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
    EndChange();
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
