/*
 * Stores recently used programs in registry multi-strings and turns them into a list for display.
 * RecordStart puts a start at the front of the store under the path StartKey picks, and BuildList
 * walks that store from the front, leaves out duplicates, hidden and missing entries, and labels
 * the rest through WhenText. ReadStarted and ReadHidden skip lines they cannot parse, so a damaged
 * line costs one entry and not the list. Single settings pass through WriteSetting and its refusal
 * hook, while the two lists are written straight to the registry. Times are 64-bit FILETIME values
 * in UTC, stored as hexadecimal text.
 */
#include "panels/Recent.h"

#include "base/FileReads.h"
#include "base/Lang.h"
#include "base/Registry.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "panels/LeftUser.h"
#include "search/SettingsItems.h"

#include <windows.h>

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>

namespace PlvRecent {

namespace {

const wchar_t LeftPanelKey[] = L"Software\\TAVIK\\Pilvandor\\LeftPanel";
// Equals the top of the RecentMax range, so the store can still fill the longest list that setting
// allows.
constexpr size_t MaxStarted = 50;

// Upper- or lower-case hexadecimal digits only, at most 16 of them.
bool ParseHex(const std::wstring& text, uint64_t& value)
{
    // Sixteen digits are exactly 64 bits, so the multiplication below cannot overflow.
    if (text.empty() || text.size() > 16)
        return false;
    value = 0;
    for (wchar_t c : text) {
        unsigned digit;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        else if (c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else
            return false;
        // "1F" gives 0 * 16 + 1 = 1, then 1 * 16 + 15 = 31. A bad digit later in the text leaves a
        // partial value behind, so callers drop the entry on false.
        value = value * 16 + digit;
    }
    return true;
}


// A folder that is not also a file (a zip file counts as a file); false when it cannot be asked.
bool IsRealFolder(PCIDLIST_ABSOLUTE item)
{
    IShellFolder* parent = nullptr;
    // Points into item and is not freed here; only the parent folder is released.
    PCUITEMID_CHILD child = nullptr;
    if (FAILED(SHBindToParent(item, IID_PPV_ARGS(&parent), &child)))
        return false;
    // GetAttributesOf takes the attributes asked about and leaves those that hold, so both bits
    // have to be set beforehand.
    SFGAOF attributes = SFGAO_FOLDER | SFGAO_STREAM;
    HRESULT asked = parent->GetAttributesOf(1, &child, &attributes);
    parent->Release();
    return SUCCEEDED(asked) && (attributes & SFGAO_FOLDER) && !(attributes & SFGAO_STREAM);
}

bool ReadFlag(const wchar_t* name, bool absent)
{
    DWORD value = 0;
    if (!PlvSettings::ReadKeptDword(LeftPanelKey, name, value))
        return absent;
    return value != 0;
}

// The clamp runs on the unsigned value, before the cast: for 1 to 20, a stored 0 gives 1 and
// 0xFFFFFFFF gives 20, where a cast first would have made it -1.
int ReadClamped(const wchar_t* name, int absent, int low, int high)
{
    DWORD value = 0;
    if (!PlvSettings::ReadKeptDword(LeftPanelKey, name, value))
        return absent;
    return static_cast<int>(std::clamp<DWORD>(value, static_cast<DWORD>(low), static_cast<DWORD>(high)));
}

// Asked by WriteSetting before it touches the registry; WriteHidden and WriteStarted do not ask
// it. Null refuses nothing.
RefuseSetting refuseSetting = nullptr;

bool WriteSetting(const wchar_t* name, DWORD value)
{
    if (refuseSetting && refuseSetting())
        return false;
    return PlvSettings::WriteDword(LeftPanelKey, name, value);
}

std::wstring Hex(uint64_t value)
{
    // Sixteen digits and the terminator fit the buffer. The text has no prefix or padding, which
    // is the form ParseHex reads back.
    wchar_t text[24];
    swprintf(text, 24, L"%llX", static_cast<unsigned long long>(value));
    return text;
}

uint64_t Now()
{
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

bool ToLocal(uint64_t time, SYSTEMTIME& local)
{
    FILETIME file = {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
    SYSTEMTIME utc = {};
    // The null zone means the system's own time zone. False from either conversion leaves the
    // caller without a usable local time.
    return FileTimeToSystemTime(&file, &utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
}

// A shell name that the shell can parse; false for a missing one.
PIDLIST_ABSOLUTE ParseShellName(const std::wstring& path)
{
    PIDLIST_ABSOLUTE item = nullptr;
    if (FAILED(SHParseDisplayName(path.c_str(), nullptr, &item, 0, nullptr)))
        return nullptr;
    // The caller owns the list and frees it with CoTaskMemFree.
    return item;
}

} // namespace

bool IsShellName(const std::wstring& path)
{
    // The length tests come first, so neither comparison reads past the end of a short path.
    // "Shell:" in any case counts, even with nothing after it.
    return (path.size() >= 2 && path[0] == L':' && path[1] == L':') ||
           (path.size() >= 6 && CompareStringOrdinal(path.c_str(), 6, L"shell:", 6, TRUE) == CSTR_EQUAL);
}

bool ShownOnRight()
{
    return IsShown() && RightSide();
}

int RowCount()
{
    return ReadClamped(L"RecentRows", 6, 1, 20);
}

bool SetRowCount(int rows)
{
    return WriteSetting(L"RecentRows", static_cast<DWORD>(std::clamp(rows, 1, 20)));
}

int MaxCount()
{
    return ReadClamped(L"RecentMax", 20, 1, 50);
}

bool SetMaxCount(int most)
{
    if (most < 1 || most > 50)
        return false;
    return WriteSetting(L"RecentMax", static_cast<DWORD>(most));
}

// Counts the readable entries of the store, including hidden and missing programs, so it can be
// larger than the list BuildList returns.
int StartedCount()
{
    return static_cast<int>(ReadStarted().size());
}

std::vector<RecentHiddenEntry> ReadHidden()
{
    std::vector<std::wstring> lines;
    std::vector<RecentHiddenEntry> hidden;
    if (!PlvRegistry::ReadMultiString(LeftPanelKey, L"RecentHidden", lines))
        return hidden;
    for (const std::wstring& line : lines) {
        size_t bar = line.find(L'|');
        // A line is the hexadecimal time, a bar and the path, as in "1F|C:\a.exe". A line without
        // a bar, a time or a path is skipped. The first bar splits it, since the time cannot
        // contain one.
        if (bar == std::wstring::npos || bar == 0 || bar + 1 >= line.size())
            continue;
        RecentHiddenEntry entry;
        if (!ParseHex(line.substr(0, bar), entry.time))
            continue;
        entry.path = line.substr(bar + 1);
        hidden.push_back(std::move(entry));
    }
    return hidden;
}

bool WriteHidden(const std::vector<RecentHiddenEntry>& hidden)
{
    std::vector<std::wstring> lines;
    for (const RecentHiddenEntry& entry : hidden)
        lines.push_back(Hex(entry.time) + L"|" + entry.path);
    // Writes the entries as they come; the limit of MaxHidden is applied in HideItem.
    return PlvRegistry::WriteMultiString(LeftPanelKey, L"RecentHidden", lines);
}

bool HideItem(const std::wstring& path, uint64_t time)
{
    if (path.empty())
        return false;
    std::vector<RecentHiddenEntry> hidden = ReadHidden();
    // Removing the old entry before appending keeps one entry for the path and puts it last, so
    // the front stays the place to trim from.
    std::erase_if(hidden, [&](const RecentHiddenEntry& entry) { return PlvText::EqualsNoCase(entry.path, path); });
    hidden.push_back({path, time});
    if (hidden.size() > static_cast<size_t>(MaxHidden))
        hidden.erase(hidden.begin(), hidden.end() - MaxHidden);
    return WriteHidden(hidden);
}

bool Unhide(const std::wstring& path)
{
    std::vector<RecentHiddenEntry> hidden = ReadHidden();
    std::erase_if(hidden, [&](const RecentHiddenEntry& entry) {
        return path.empty() || PlvText::EqualsNoCase(entry.path, path);
    });
    // Writes even when no entry matched, so the result tells whether the registry took the list,
    // not whether the path had been hidden.
    return WriteHidden(hidden);
}

bool IsHidden(const std::vector<RecentHiddenEntry>& hidden, const RecentStart& start)
{
    return std::any_of(hidden.begin(), hidden.end(), [&](const RecentHiddenEntry& entry) {
        // A later start brings the program back without touching the hidden list: an entry with
        // time 100 hides a start at 100 but not one at 101.
        return entry.time >= start.time && PlvText::EqualsNoCase(entry.path, start.path);
    });
}

std::vector<RecentItem> BuildList(int count, uint64_t now, IconOf iconOf)
{
    std::vector<RecentItem> items;
    if (count <= 0)
        return items;
    // Read once for the whole loop, so that each start is checked against the same hidden list.
    std::vector<RecentHiddenEntry> hidden = ReadHidden();
    if (now == 0)
        now = Now();
    for (const RecentStart& start : ReadStarted()) {
        // Counts accepted items, not starts looked at. Stopping here also spares the remaining
        // starts their shell and disk queries.
        if (items.size() >= static_cast<size_t>(count))
            break;
        bool known = std::any_of(items.begin(), items.end(),
                                 [&](const RecentItem& item) { return PlvText::EqualsNoCase(item.path, start.path); });
        // These comparisons need no shell or disk, so they run before the costlier checks below.
        if (known || IsHidden(hidden, start))
            continue;
        RecentItem item{start.name, start.path, WhenText(start.time, now), start.time, false, -1};
        // A shell name is no file path, so it is checked by parsing it rather than by looking for
        // a file.
        bool shellName = IsShellName(start.path);
        if (shellName) {
            PIDLIST_ABSOLUTE parsed = ParseShellName(start.path);
            if (!parsed)
                continue;
            SHFILEINFOW info = {};
            // With SHGFI_PIDL the first argument is read as an item list instead of a string. On
            // failure iconIndex stays -1.
            if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(parsed), 0, &info, sizeof(info),
                               SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON))
                item.iconIndex = info.iIcon;
            CoTaskMemFree(parsed);
        } else {
            if (PlvLeftUser::PathIsMissingWithin(start.path))
                continue;
            SHFILEINFOW info = {};
            // A given callback has the last word: the shell is not asked even when it returns -1.
            if (iconOf)
                item.iconIndex = iconOf(start.path);
            else if (SHGetFileInfoW(start.path.c_str(), 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
                item.iconIndex = info.iIcon;
        }
        // The shell opens the file by its plain path, which for a device name is the device.
        if (item.name.empty() && !shellName && !PlvFileReads::NamesDevice(start.path)) {
            SHFILEINFOW info = {};
            if (SHGetFileInfoW(start.path.c_str(), 0, &info, sizeof(info), SHGFI_DISPLAYNAME))
                item.name = info.szDisplayName;
        }
        // The last resort is the part of the path after its final backslash, so the row still has
        // some text.
        if (item.name.empty())
            item.name = PathFindFileNameW(start.path.c_str());
        items.push_back(std::move(item));
    }
    return items;
}

int64_t DayNumber(const SYSTEMTIME& date)
{
    // Only the date is copied, so the time of day drops out and two times on the same date give
    // the same number.
    SYSTEMTIME midnight = {};
    midnight.wYear = date.wYear;
    midnight.wMonth = date.wMonth;
    midnight.wDay = date.wDay;
    FILETIME file = {};
    if (!SystemTimeToFileTime(&midnight, &file))
        return 0;
    uint64_t value = (static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
    // A day has 24 * 3600 * 10,000,000 = 864,000,000,000 units of 100 ns.
    return static_cast<int64_t>(value / 864000000000ULL);
}

std::wstring WhenText(uint64_t start, uint64_t now)
{
    // The first limit is 60 seconds and the next one an hour. Both need start <= now, because the
    // unsigned difference would wrap to a huge number for a start in the future, as after the
    // clock was set back.
    if (start <= now && now - start < 600000000ULL)
        return PlvLang::Translate(L"Just now");
    // The division rounds down: 150 seconds are 1,500,000,000 units, which gives 2 minutes.
    if (start <= now && now - start < 36000000000ULL)
        return PlvLang::Format(L"%1 min ago", std::to_wstring((now - start) / 600000000ULL));
    SYSTEMTIME startLocal = {}, nowLocal = {};
    if (!ToLocal(start, startLocal) || !ToLocal(now, nowLocal))
        return {};
    wchar_t clock[16];
    swprintf(clock, 16, L"%02d:%02d", startLocal.wHour, startLocal.wMinute);
    // Counts calendar days, not spans of 24 hours: a start at 23:50 seen at 01:00 is 70 minutes
    // old, yet the difference is 1 and the text says yesterday.
    int64_t days = DayNumber(nowLocal) - DayNumber(startLocal);
    if (days == 0)
        return PlvLang::Format(L"Today at %1", clock);
    if (days == 1)
        return PlvLang::Format(L"Yesterday at %1", clock);
    // Stops at six days, since a start seven days back falls on today's weekday and would be
    // ambiguous. Older starts, and those on a future date, get a date instead.
    if (days >= 2 && days <= 6) {
        static const wchar_t* const weekdays[] = {L"Sunday at %1",   L"Monday at %1", L"Tuesday at %1",
                                                  L"Wednesday at %1", L"Thursday at %1", L"Friday at %1",
                                                  L"Saturday at %1"};
        // The table begins with Sunday because wDayOfWeek counts from Sunday as 0.
        return PlvLang::Format(weekdays[startLocal.wDayOfWeek % 7], clock);
    }
    static const wchar_t* const months[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                            L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
    // Turns months 1 to 12 into indexes 0 to 11: January gives 12 % 12 = 0, December 23 % 12 = 11.
    std::wstring text = std::to_wstring(startLocal.wDay) + L" " +
                        PlvLang::Translate(months[(startLocal.wMonth + 11) % 12]);
    if (startLocal.wYear != nowLocal.wYear)
        text += L" " + std::to_wstring(startLocal.wYear);
    return text;
}

bool NeedsAllEntry(int count, int rows, bool full)
{
    return !full && count > rows;
}

int ShownCount(int count, int rows, bool full)
{
    // When the programs do not fit, one row is left for the entry NeedsAllEntry asks for: 10
    // programs in 6 rows show 5, while 4 programs show all 4. With a single row and several
    // programs none is shown.
    int shown = full ? std::min(MaxCount(), count) : std::min(count > rows ? rows - 1 : rows, count);
    return std::max(0, shown);
}

bool IsShown()
{
    return ReadFlag(L"ShowRecent", false);
}

bool SetShown(bool on)
{
    return WriteSetting(L"ShowRecent", on ? 1 : 0);
}

bool RightSide()
{
    return ReadFlag(L"RecentRight", true);
}

bool SetRightSide(bool on)
{
    return WriteSetting(L"RecentRight", on ? 1 : 0);
}

void SetRefuseSetting(RefuseSetting refuse)
{
    refuseSetting = refuse;
}

bool IsIconView()
{
    return ReadFlag(L"RecentIconView", false);
}

bool SetIconView(bool on)
{
    return WriteSetting(L"RecentIconView", on ? 1 : 0);
}

std::vector<RecentStart> ReadStarted()
{
    std::vector<std::wstring> lines;
    std::vector<RecentStart> starts;
    if (!PlvRegistry::ReadMultiString(LeftPanelKey, L"RecentStarted", lines))
        return starts;
    for (const std::wstring& line : lines) {
        size_t first = line.find(L'\t');
        if (first == std::wstring::npos || first == 0)
            continue;
        size_t second = line.find(L'\t', first + 1);
        // The path must not be empty, but the name may be; BuildList then finds one.
        if (second == std::wstring::npos || second == first + 1)
            continue;
        RecentStart start;
        if (!ParseHex(line.substr(0, first), start.time))
            continue;
        start.path = line.substr(first + 1, second - first - 1);
        // The name is everything after the second tab, so a tab inside it survives being written
        // and read back.
        start.name = line.substr(second + 1);
        starts.push_back(std::move(start));
    }
    return starts;
}

bool WriteStarted(const std::vector<RecentStart>& starts)
{
    std::vector<std::wstring> lines;
    for (const RecentStart& start : starts) {
        wchar_t time[24];
        swprintf(time, 24, L"%llX", static_cast<unsigned long long>(start.time));
        lines.push_back(std::wstring(time) + L"\t" + start.path + L"\t" + start.name);
    }
    return PlvRegistry::WriteMultiString(LeftPanelKey, L"RecentStarted", lines);
}

std::wstring StartKey(const std::wstring& path)
{
    if (path.empty())
        return {};
    // Settings items are tried first; the returned list is not freed here. They are recorded by
    // their parsing name, which has to begin with "::" so that IsShellName recognises it when the
    // list is built.
    if (PCIDLIST_ABSOLUTE setting = PlvSearch::SettingItemFor(path)) {
        wchar_t* name = nullptr;
        std::wstring parsing;
        if (SUCCEEDED(SHGetNameFromIDList(setting, SIGDN_DESKTOPABSOLUTEPARSING, &name)) && name)
            parsing = name;
        // Runs on failure too, as CoTaskMemFree accepts null.
        CoTaskMemFree(name);
        if (parsing.size() < 2 || parsing[0] != L':' || parsing[1] != L':' || IsRealFolder(setting))
            return {};
        return parsing;
    }
    if (IsShellName(path)) {
        PIDLIST_ABSOLUTE item = nullptr;
        if (FAILED(SHParseDisplayName(path.c_str(), nullptr, &item, 0, nullptr)) || !item)
            return {};
        bool folder = IsRealFolder(item);
        CoTaskMemFree(item);
        return folder ? std::wstring() : path;
    }
    if (path.size() >= 3 && path.find(L"://") != std::wstring::npos)
        return {};
    DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so it is ruled out
    // first. A path that cannot be queried is still recorded; BuildList checks for missing files
    // when it shows them.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    return path;
}

bool RecordStart(const std::wstring& path, const std::wstring& name)
{
    std::wstring recorded = StartKey(path);
    if (recorded.empty())
        return false;
    std::vector<RecentStart> starts;
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    // The new start goes in before the old ones are read, which gives it the front place and
    // counts it towards MaxStarted: 50 stored starts and a new path drop the last one.
    starts.push_back({(static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime, recorded, name});
    for (RecentStart& start : ReadStarted()) {
        if (starts.size() >= MaxStarted)
            break;
        // Starting B with A, B, C stored gives B, A, C, with B under its new time and name.
        if (!PlvText::EqualsNoCase(start.path, recorded))
            starts.push_back(std::move(start));
    }
    return WriteStarted(starts);
}

} // namespace PlvRecent
