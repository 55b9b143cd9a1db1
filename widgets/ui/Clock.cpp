#include "widgets/ui/Kinds.h"

#include "base/Text.h"

#include <algorithm>
#include <unordered_map>

namespace PlvWidgets {

namespace {

const wchar_t ZonesKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\";

std::wstring DisplayNameOf(const std::wstring& key)
{
    HKEY zone = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (ZonesKey + key).c_str(), 0, KEY_READ, &zone) != ERROR_SUCCESS)
        return key;
    wchar_t buffer[256] = {};
    std::wstring display;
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

ZoneEnumerator zoneEnumerator = nullptr;

DWORD EnumerateZone(DWORD index, DYNAMIC_TIME_ZONE_INFORMATION* zone)
{
    return zoneEnumerator ? zoneEnumerator(index, zone) : EnumDynamicTimeZoneInformation(index, zone);
}

// The zones found so far. Windows hands its zones out one index at a time, and a walk to a zone
// costs tenths of a second (under Wine up to a second for the whole list), while a clock with
// seconds repaints every second: the walk goes on from where it stopped only for a key not met
// yet, and each zone's rules for a year are resolved once, so that a paint is arithmetic.
struct ZoneBook {
    std::unordered_map<std::wstring, DYNAMIC_TIME_ZONE_INFORMATION> byKey; // lower-cased key names
    DWORD nextIndex = 0;
    bool walkEnded = false;
    struct YearRules {
        WORD year = 0;
        TIME_ZONE_INFORMATION rules{};
    };
    std::unordered_map<std::wstring, YearRules> rulesByKey;
};

ZoneBook& Book()
{
    static ZoneBook book;
    return book;
}

const DYNAMIC_TIME_ZONE_INFORMATION* FindZone(const std::wstring& lowerKey)
{
    ZoneBook& book = Book();
    for (;;) {
        auto found = book.byKey.find(lowerKey);
        if (found != book.byKey.end())
            return &found->second;
        if (book.walkEnded)
            return nullptr;
        DYNAMIC_TIME_ZONE_INFORMATION zone{};
        if (EnumerateZone(book.nextIndex, &zone) != ERROR_SUCCESS) {
            book.walkEnded = true;
            continue;
        }
        book.nextIndex++;
        // The first of two zones with one key name wins, as a walk from the start would find it.
        book.byKey.emplace(PlvText::ToLower(zone.TimeZoneKeyName), zone);
    }
}

// The zone's rules in force in the year: a zone's daylight-saving dates may differ from year to
// year, which the dynamic record resolves for one year at a time.
const TIME_ZONE_INFORMATION& RulesFor(const std::wstring& lowerKey, const DYNAMIC_TIME_ZONE_INFORMATION& zone,
                                      WORD year)
{
    ZoneBook::YearRules& known = Book().rulesByKey[lowerKey];
    if (known.year == year)
        return known.rules;
    known.year = year;
    DYNAMIC_TIME_ZONE_INFORMATION copy = zone;
    if (!GetTimeZoneInformationForYear(year, &copy, &known.rules)) {
        // The zone's standing rules, as the record gives them.
        known.rules = {};
        known.rules.Bias = zone.Bias;
        std::copy(std::begin(zone.StandardName), std::end(zone.StandardName), known.rules.StandardName);
        known.rules.StandardDate = zone.StandardDate;
        known.rules.StandardBias = zone.StandardBias;
        std::copy(std::begin(zone.DaylightName), std::end(zone.DaylightName), known.rules.DaylightName);
        known.rules.DaylightDate = zone.DaylightDate;
        known.rules.DaylightBias = zone.DaylightBias;
    }
    return known.rules;
}

} // namespace

bool TimeInZoneAt(const std::wstring& keyName, const SYSTEMTIME& utc, SYSTEMTIME& time)
{
    const std::wstring lowerKey = PlvText::ToLower(keyName);
    const DYNAMIC_TIME_ZONE_INFORMATION* zone = FindZone(lowerKey);
    if (!zone)
        return false;
    const TIME_ZONE_INFORMATION& rules = RulesFor(lowerKey, *zone, utc.wYear);
    return SystemTimeToTzSpecificLocalTime(&rules, &utc, &time) != FALSE;
}

void SetZoneEnumerator(ZoneEnumerator enumerator)
{
    zoneEnumerator = enumerator;
    ForgetTimeZones();
}

void ForgetTimeZones()
{
    Book() = ZoneBook();
}

bool TimeInZone(const std::wstring& keyName, SYSTEMTIME& time)
{
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    return TimeInZoneAt(keyName, utc, time);
}

void SortZones(std::vector<ZoneChoice>& zones)
{
    std::stable_sort(zones.begin(), zones.end(), [](const ZoneChoice& a, const ZoneChoice& b) {
        if (a.bias != b.bias)
            return a.bias > b.bias;
        return a.display < b.display;
    });
}

std::vector<std::pair<std::wstring, std::wstring>> ListTimeZones()
{
    std::vector<ZoneChoice> zones;
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    for (DWORD index = 0; EnumerateZone(index, &zone) == ERROR_SUCCESS; index++) {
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
    // One instant for every line, so that the zones show the same second as the local time.
    FILETIME utcFile{}, localFile{};
    GetSystemTimeAsFileTime(&utcFile);
    SYSTEMTIME utc{}, local{};
    FileTimeToSystemTime(&utcFile, &utc);
    if (!FileTimeToLocalFileTime(&utcFile, &localFile) || !FileTimeToSystemTime(&localFile, &local))
        GetLocalTime(&local);
    const int lh = c.lineHeight;
    int y = body.top;
    SetTextColor(c.dc, c.palette.Text);

    RECT timeRect = {body.left, y, body.right, y + BigRowHeight(c.dpi)};
    std::wstring time = TimeText(local, s.Seconds);
    SelectObject(c.dc, c.bigFont);
    DrawLine(c.dc, time, timeRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    SelectObject(c.dc, c.baseFont);
    y = timeRect.bottom;

    if (s.Date) {
        wchar_t date[128] = {};
        if (!GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_LONGDATE, &local, nullptr, date, 128, nullptr))
            date[0] = 0;
        RECT dateRect = {body.left, y, body.right, y + lh};
        DrawLine(c.dc, date, dateRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        y += lh;
    }

    const std::wstring* zones[] = {&s.Zone1, &s.Zone2, &s.Zone3};
    const std::wstring* labels[] = {&s.Label1, &s.Label2, &s.Label3};
    const int64_t localDay = DayNumberFromDate(local.wYear, local.wMonth, local.wDay);
    for (int i = 0; i < 3; i++) {
        if (zones[i]->empty())
            continue;
        std::wstring text = L"?";
        SYSTEMTIME there{};
        if (TimeInZoneAt(*zones[i], utc, there)) {
            text = TimeText(there, s.Seconds);
            const int64_t day = DayNumberFromDate(there.wYear, there.wMonth, there.wDay);
            if (day != localDay)
                text += day > localDay ? L" (+1)" : L" (-1)";
        }
        const std::wstring& label = labels[i]->empty() ? *zones[i] : *labels[i];
        RECT row = {body.left, y, body.right, y + lh};
        DrawLine(c.dc, text, row, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_RIGHT);
        SIZE size{};
        GetTextExtentPoint32W(c.dc, text.c_str(), static_cast<int>(text.size()), &size);
        RECT labelRect = row;
        labelRect.right -= size.cx + Px(8, c.dpi);
        DrawLine(c.dc, label, labelRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        y += lh;
    }
    c.y = y;
}

} // namespace PlvWidgets
