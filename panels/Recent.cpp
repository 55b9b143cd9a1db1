#include "panels/Recent.h"

#include "app/Settings.h"
#include "app/Text.h"
#include "search/SettingsItems.h"
#include "widgets/Registry.h"

#include <windows.h>

#include <shlobj.h>

#include <cstdio>

namespace PlvRecent {

namespace {

const wchar_t LeftPanelKey[] = L"Software\\TAVIK\\Pilvandor\\LeftPanel";
constexpr size_t MaxStarted = 50;

// Upper- or lower-case hexadecimal digits only, at most 16 of them.
bool ParseHex(const std::wstring& text, uint64_t& value)
{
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
        value = value * 16 + digit;
    }
    return true;
}

bool IsShellName(const std::wstring& path)
{
    return (path.size() >= 2 && path[0] == L':' && path[1] == L':') ||
           (path.size() >= 6 && CompareStringOrdinal(path.c_str(), 6, L"shell:", 6, TRUE) == CSTR_EQUAL);
}

// A folder that is not also a file (a zip file counts as a file); false when it cannot be asked.
bool IsRealFolder(PCIDLIST_ABSOLUTE item)
{
    IShellFolder* parent = nullptr;
    PCUITEMID_CHILD child = nullptr;
    if (FAILED(SHBindToParent(item, IID_PPV_ARGS(&parent), &child)))
        return false;
    SFGAOF attributes = SFGAO_FOLDER | SFGAO_STREAM;
    HRESULT asked = parent->GetAttributesOf(1, &child, &attributes);
    parent->Release();
    return SUCCEEDED(asked) && (attributes & SFGAO_FOLDER) && !(attributes & SFGAO_STREAM);
}

bool ReadFlag(const wchar_t* name, bool absent)
{
    DWORD value = 0;
    if (!PlvSettings::ReadDword(LeftPanelKey, name, value))
        return absent;
    return value != 0;
}

} // namespace

bool IsShown()
{
    return ReadFlag(L"ShowRecent", false);
}

bool SetShown(bool on)
{
    return PlvSettings::WriteDword(LeftPanelKey, L"ShowRecent", on ? 1 : 0);
}

bool RightSide()
{
    return ReadFlag(L"RecentRight", true);
}

bool SetRightSide(bool on)
{
    return PlvSettings::WriteDword(LeftPanelKey, L"RecentRight", on ? 1 : 0);
}

bool IsIconView()
{
    return ReadFlag(L"RecentIconView", false);
}

bool SetIconView(bool on)
{
    return PlvSettings::WriteDword(LeftPanelKey, L"RecentIconView", on ? 1 : 0);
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
        if (second == std::wstring::npos || second == first + 1)
            continue;
        RecentStart start;
        if (!ParseHex(line.substr(0, first), start.time))
            continue;
        start.path = line.substr(first + 1, second - first - 1);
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
    if (PCIDLIST_ABSOLUTE setting = PlvSearch::SettingItemFor(path)) {
        wchar_t* name = nullptr;
        std::wstring parsing;
        if (SUCCEEDED(SHGetNameFromIDList(setting, SIGDN_DESKTOPABSOLUTEPARSING, &name)) && name)
            parsing = name;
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
    starts.push_back({(static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime, recorded, name});
    for (RecentStart& start : ReadStarted()) {
        if (starts.size() >= MaxStarted)
            break;
        if (!PlvText::EqualsNoCase(start.path, recorded))
            starts.push_back(std::move(start));
    }
    return WriteStarted(starts);
}

} // namespace PlvRecent
