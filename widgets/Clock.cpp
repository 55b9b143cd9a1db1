/*
 * Draws the clock widget and supplies the list of time zones to choose from. Both work from the
 * system's enumeration of dynamic zones: the list sorts the records by offset and display name,
 * while painting looks up each configured zone by its registry key name and converts the current
 * UTC time with it. Painting runs from top to bottom, with each row moving the y position that the
 * next one starts from.
 */
#include "widgets/Kinds.h"

#include "app/Text.h"
#include "webdata/ZoneCalls.h"

#include <algorithm>

namespace PlvWidgets {

namespace {

const wchar_t ZonesKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\";

// Tries the name in the user's language first, then the plain Display value, then the key name
// itself, so the result is empty only when the key is.
std::wstring DisplayNameOf(const std::wstring& key)
{
    HKEY zone = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (ZonesKey + key).c_str(), 0, KEY_READ, &zone) != ERROR_SUCCESS)
        return key;
    wchar_t buffer[256] = {};
    std::wstring display;
    // This size is in bytes, not characters.
    if (RegLoadMUIStringW(zone, L"MUI_Display", buffer, sizeof(buffer), nullptr, 0, nullptr) == ERROR_SUCCESS) {
        display = buffer;
    } else {
        DWORD size = sizeof(buffer) - sizeof(wchar_t);
        buffer[0] = 0;
        if (RegGetValueW(zone, nullptr, L"Display", RRF_RT_REG_SZ, nullptr, buffer, &size) == ERROR_SUCCESS)
            display = buffer;
    }
    RegCloseKey(zone);
    return display.empty() ? key : display;
}

} // namespace

// Walks the zones until the key name matches, ignoring case. An unknown name returns false and
// leaves time as it was.
bool TimeInZone(const std::wstring& keyName, SYSTEMTIME& time)
{
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    for (DWORD index = 0; EnumDynamicTimeZoneInformation(index, &zone) == ERROR_SUCCESS; index++) {
        if (!PlvText::EqualsNoCase(zone.TimeZoneKeyName, keyName))
            continue;
        SYSTEMTIME utc{};
        GetSystemTime(&utc);
        return PlvZoneCalls::UtcToZone(&zone, utc, time);
    }
    return false;
}

void SortZones(std::vector<ZoneChoice>& zones)
{
    std::stable_sort(zones.begin(), zones.end(), [](const ZoneChoice& a, const ZoneChoice& b) {
        // Bias is the minutes to add to local time to get UTC, so descending order runs from west
        // to east: 480 (UTC-8) comes before -60 (UTC+1).
        if (a.bias != b.bias)
            return a.bias > b.bias;
        return a.display < b.display;
    });
}

std::vector<std::pair<std::wstring, std::wstring>> ListTimeZones()
{
    std::vector<ZoneChoice> zones;
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    for (DWORD index = 0; EnumDynamicTimeZoneInformation(index, &zone) == ERROR_SUCCESS; index++) {
        ZoneChoice choice;
        choice.key = zone.TimeZoneKeyName;
        choice.display = DisplayNameOf(choice.key);
        choice.bias = zone.Bias;
        zones.push_back(std::move(choice));
    }
    SortZones(zones);
    std::vector<std::pair<std::wstring, std::wstring>> list;
    for (ZoneChoice& choice : zones)
        list.emplace_back(std::move(choice.key), std::move(choice.display));
    return list;
}

void PaintClock(Live& live, const RECT& body, PaintContext& c)
{
    const Settings& s = live.settings;
    SYSTEMTIME local{};
    GetLocalTime(&local);
    const int lh = c.lineHeight;
    int y = body.top;
    SetTextColor(c.dc, c.palette.Text);

    RECT timeRect = {body.left, y, body.right, y + BigRowHeight(c.dpi)};
    std::wstring time = TimeText(local, s.Seconds);
    SelectObject(c.dc, c.bigFont);
    DrawTextW(c.dc, time.c_str(), -1, &timeRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    // The date, the zone rows and the width measured for the labels all rely on this font being
    // back in place.
    SelectObject(c.dc, c.baseFont);
    y = timeRect.bottom;

    if (s.Date) {
        wchar_t date[128] = {};
        if (!GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_LONGDATE, &local, nullptr, date, 128, nullptr))
            date[0] = 0;
        RECT dateRect = {body.left, y, body.right, y + lh};
        DrawTextW(c.dc, date, -1, &dateRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        y += lh;
    }

    const std::wstring* zones[] = {&s.Zone1, &s.Zone2, &s.Zone3};
    const std::wstring* labels[] = {&s.Label1, &s.Label2, &s.Label3};
    // Whole day numbers compare correctly across a month's end: with 31 January here and 1
    // February there, the zone's number is larger and the row gets (+1).
    const int64_t localDay = DayNumberFromDate(local.wYear, local.wMonth, local.wDay);
    for (int i = 0; i < 3; i++) {
        if (zones[i]->empty())
            continue;
        // Stays on screen when the zone is unknown or its conversion fails.
        std::wstring text = L"?";
        SYSTEMTIME there{};
        if (TimeInZone(*zones[i], there)) {
            text = TimeText(there, s.Seconds);
            const int64_t day = DayNumberFromDate(there.wYear, there.wMonth, there.wDay);
            if (day != localDay)
                text += day > localDay ? L" (+1)" : L" (-1)";
        }
        const std::wstring& label = labels[i]->empty() ? *zones[i] : *labels[i];
        RECT row = {body.left, y, body.right, y + lh};
        DrawTextW(c.dc, text.c_str(), -1, &row, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_RIGHT);
        // The time is drawn first and measured, so that a long label ends in an ellipsis 8 scaled
        // pixels before it.
        SIZE size{};
        GetTextExtentPoint32W(c.dc, text.c_str(), static_cast<int>(text.size()), &size);
        RECT labelRect = row;
        labelRect.right -= size.cx + Px(8, c.dpi);
        DrawTextW(c.dc, label.c_str(), -1, &labelRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        y += lh;
    }
    // Tells the caller where the drawn content ends.
    c.y = y;
}

} // namespace PlvWidgets
