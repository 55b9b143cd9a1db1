/*
 * Works out how recent an entry is and the time from which entries count as new. EntryNewestTime
 * reads the file's own times, and for a shortcut NewestWithTarget may raise the result to that of
 * its target. PropagateNewest then carries the times of the entries up to their folders and
 * groups. Times are 64-bit counts of 100 nanoseconds; 0 means that no time could be read or, as a
 * cut-off, that the highlight is off.
 */
#include "programs/Highlight.h"

#include "base/FileReads.h"
#include "base/Settings.h"
#include "launch/shell/Shell.h"
#include "programs/ScanCache.h"

#include <windows.h>

#include <shlwapi.h>

#include <algorithm>

namespace PlvHighlight {

namespace {

uint64_t FromFileTime(const FILETIME& time)
{
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

} // namespace

bool Enabled()
{
    DWORD value = 0;
    if (!PlvSettings::ReadKeptDword(PlvSettings::SettingsKey, L"HighlightNew", value))
        return true;
    return value != 0;
}

bool SetEnabled(bool on)
{
    return PlvSettings::WriteDword(PlvSettings::SettingsKey, L"HighlightNew", on ? 1 : 0);
}

int NewDays()
{
    DWORD value = 0;
    if (!PlvSettings::ReadKeptDword(PlvSettings::SettingsKey, L"HighlightNewDays", value))
        return 7;
    // Both limits are checked while the value is still unsigned, so a huge number becomes 365 and
    // cannot turn negative in the cast.
    if (value < 1)
        return 1;
    if (value > 365)
        return 365;
    return static_cast<int>(value);
}

bool SetNewDays(int days)
{
    if (days < 1 || days > 365)
        return false;
    return PlvSettings::WriteDword(PlvSettings::SettingsKey, L"HighlightNewDays", static_cast<DWORD>(days));
}

uint64_t Now()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return FromFileTime(now);
}

uint64_t CutoffForDays(int days)
{
    uint64_t now = Now();
    uint64_t span = static_cast<uint64_t>(days < 0 ? 0 : days) * OneDay;
    // Returns 1 instead of 0 when the span reaches past the start, since NewCutoff uses 0 for off.
    // Negative days count as 0 and give the present time.
    return now > span ? now - span : 1;
}

uint64_t NewCutoff()
{
    if (!Enabled())
        return 0;
    return CutoffForDays(NewDays());
}

uint64_t FileNewestTime(const std::wstring& path)
{
    if (path.empty())
        return 0;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    // A copied file often keeps an old write time but gets a fresh creation time, so the later of
    // the two is needed.
    return std::max(FromFileTime(data.ftCreationTime), FromFileTime(data.ftLastWriteTime));
}

uint64_t EntryNewestTime(const std::wstring& path, bool* targetNewer)
{
    if (targetNewer)
        *targetNewer = false;
    // A name that Windows takes for a device is read through the literal path only, and never by the
    // shell, which would open the device.
    if (PlvFileReads::NamesDevice(path))
        return FileNewestTime(PlvFileReads::LiteralPath(path));
    uint64_t result = FileNewestTime(path);
    if (path.empty() || lstrcmpiW(PathFindExtensionW(path.c_str()), L".lnk") != 0)
        return result;
    PlvShell::ShortcutInfo link = PlvShell::ReadShortcut(path);
    if (!link.ok)
        return result;
    return NewestWithTarget(result, link.target, targetNewer);
}

uint64_t NewestWithTarget(uint64_t own, const std::wstring& target, bool* targetNewer)
{
    if (targetNewer)
        *targetNewer = false;
    uint64_t result = own;
    // Only a target like C:\Apps\a.exe goes on; a network path such as \\server\share has no colon
    // in second place and keeps the shortcut's own time.
    if (target.size() <= 2 || target[1] != L':' || target[2] != L'\\')
        return result;
    // Only local drives: a network or optical target could keep the scan waiting.
    wchar_t drive[4] = {target[0], L':', L'\\', L'\0'};
    UINT type = GetDriveTypeW(drive);
    // A mapped network drive also has a letter, so the form of the path alone is not enough.
    if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED && type != DRIVE_RAMDISK)
        return result;
    uint64_t targetTime = FileNewestTime(target);
    if (targetTime > result) {
        result = targetTime;
        if (targetNewer)
            *targetNewer = true;
    }
    return result;
}

// Goes into the nested folders first, so that their times are final when the parent takes the
// largest. The folder's own former time is replaced, and an empty folder gets 0.
void PropagateNewest(ListItem& item)
{
    for (ListItem& child : item.children) {
        if (child.isFolder || child.IsGroupRow())
            PropagateNewest(child);
    }
    if (item.isFolder || item.IsGroupRow()) {
        uint64_t newest = 0;
        for (const ListItem& child : item.children)
            newest = std::max(newest, child.newestTime);
        item.newestTime = newest;
    }
}

} // namespace PlvHighlight
