// Calendar time zones: resolving a TZID, the transitions of a VTIMEZONE, and the conversions between a
// zone's wall clock and UTC.
#include "webdata/Ics.h"

#include "webdata/ZoneCalls.h"

#include <algorithm>
#include <atomic>

namespace PlvIcs {

namespace {

constexpr int64_t SkipBefore1900 = -2208988800LL;
constexpr int64_t SecondsPerDay = 86400;
constexpr int64_t DaysPerYearAtMost = 366;
constexpr size_t MaxIcuName = 200;
constexpr DWORD MaxWindowsZones = 1000;

const char* const UtcNames[] = {"UTC",     "GMT",           "Z",         "Etc/UTC", "Etc/GMT",
                                "Etc/Universal", "Etc/Zulu", "Universal", "Zulu"};

IcuWindowsId FindIcu()
{
    // Only System32's copies are loaded: a library of that name beside the program must not be picked up.
    for (const wchar_t* name : {L"icu.dll", L"icuin.dll"}) {
        HMODULE library = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!library)
            continue;
        if (FARPROC entry = GetProcAddress(library, "ucal_getWindowsTimeZoneID"))
            return reinterpret_cast<IcuWindowsId>(reinterpret_cast<void*>(entry)); // kept loaded for the process
        FreeLibrary(library);
    }
    return nullptr;
}

std::atomic<bool> icuOverridden{false};
std::atomic<IcuWindowsId> icuOverride{nullptr};

IcuWindowsId IcuEntryPoint()
{
    if (icuOverridden.load())
        return icuOverride.load();
    static const IcuWindowsId entry = FindIcu();
    return entry;
}

// Through SYSTEMTIME, as the system's conversions want it; false outside the years SYSTEMTIME takes or when
// the system refuses.
template <typename Convert>
bool ThroughSystemTime(int64_t seconds, int64_t& out, Convert convert)
{
    SYSTEMTIME in{}, result{};
    if (!SecondsToSystemTime(seconds, in) || !convert(in, result))
        return false;
    out = SystemTimeToSeconds(result);
    return true;
}

// A block's UNTIL in the clock before its change.
int64_t RuleUntil(const Rule& rule, int32_t from)
{
    if (!rule.hasUntil)
        return INT64_MAX;
    const int64_t until = WallSeconds(rule.until);
    if (rule.until.dateOnly)
        return until + SecondsPerDay - 1;
    return rule.until.utc ? until + from : until;
}

// The wall seconds up to which a block's changes may reach: its last RDATE, its UNTIL, or for a COUNT as many
// of its longest periods (an estimate from above); INT64_MAX for a rule without an end.
int64_t LastReach(const RawZoneRule& rule, int64_t startWall, int32_t from, int64_t& first)
{
    first = startWall;
    int64_t last = startWall;
    Rule parsed;
    if (rule.hasRrule && ParseZoneRule(rule.rrule, startWall, parsed)) {
        if (parsed.hasUntil) {
            last = std::max(last, RuleUntil(parsed, from));
        } else if (parsed.count > 0) {
            static const int64_t LongestPeriod[] = {0, 1, 7, 31, 366};
            last = std::max(last, startWall + static_cast<int64_t>(parsed.count) * parsed.interval *
                                                  LongestPeriod[parsed.freq] * SecondsPerDay);
        } else {
            return INT64_MAX;
        }
    }
    for (const std::string& line : rule.rdates) {
        for (const std::string& item : SplitList(line)) {
            DateTimeValue value;
            if (!ParseDateTime(item, false, value) || value.dateOnly)
                continue;
            const int64_t wall = WallSeconds(value);
            first = std::min(first, wall);
            last = std::max(last, wall);
        }
    }
    return last;
}

// The zone's own TZID as written, or unescaped, names the zone: it is a TEXT value, and Exchange
// and Outlook escape the commas and semicolons of their zone names there
// ("(UTC+07:00) Bangkok\, Hanoi\, Jakarta") and quote them plainly in the events' TZID parameters.
bool NamesZone(const RawZone& zone, const std::string& tzid)
{
    const std::string own = Trim(zone.tzid);
    return EqualsAsciiNoCase(own, tzid) ||
           (own.find('\\') != std::string::npos && EqualsAsciiNoCase(Trim(UnescapeText(own)), tzid));
}

} // namespace

void SetIcuEntryPointForTest(IcuWindowsId entry)
{
    icuOverride.store(entry);
    icuOverridden.store(true);
}

void RestoreIcuEntryPoint()
{
    icuOverridden.store(false);
    icuOverride.store(nullptr);
}

int32_t Zone::OffsetAt(int64_t utc) const
{
    auto after = std::upper_bound(transitions.begin(), transitions.end(), utc,
                                  [](int64_t value, const ZoneTransition& t) { return value < t.instant; });
    if (after != transitions.begin())
        return (after - 1)->offset;
    if (firstYear.empty())
        return initialOffset;
    // Before the first onset the zone is read back by the day of the year: the block whose onset last
    // came before the time, that year or the year before. Onsets of the years around are all looked at,
    // as an offset moves an onset over the turn of a year.
    int64_t year = 0;
    int32_t month = 0, day = 0;
    CivilFromDays(FloorDiv(utc, SecondsPerDay), year, month, day);
    int64_t latest = INT64_MIN;
    int32_t offset = initialOffset;
    for (int64_t y = year - 2; y <= year + 1; y++) {
        for (const Observance& o : firstYear) {
            const int64_t onset = DaysFromCivil(y, o.month, o.day) * SecondsPerDay + o.timeOfDay - o.from;
            if (onset <= utc && onset >= latest) {
                latest = onset;
                offset = o.to;
            }
        }
    }
    return offset;
}

const Zone& ResolveTimeZone(Context& context, std::string_view raw)
{
    const std::string tzid = Trim(raw);
    for (const Context::CachedZone& entry : context.zoneCache)
        if (EqualsAsciiNoCase(entry.tzid, tzid))
            return entry.zone;
    if (context.zoneCache.size() >= MaxCachedZones)
        return context.localZone;
    context.zoneCache.push_back({tzid, Zone()});
    Zone& zone = context.zoneCache.back().zone;

    if (context.calendarZones)
        for (const RawZone& raw : *context.calendarZones)
            if (NamesZone(raw, tzid) && context.BuildTransitions(raw, zone))
                return zone;

    std::string_view name(tzid);
    while (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    for (const char* utcName : UtcNames) {
        if (EqualsAsciiNoCase(name, utcName)) {
            zone.kind = 1;
            return zone;
        }
    }

    const std::wstring wide = Utf8ToWide(name);
    if (!wide.empty() && context.FindWindowsZone(wide, zone.windowsZone)) {
        zone.kind = 3;
        return zone;
    }

    if (IcuWindowsId icu = IcuEntryPoint(); icu && !wide.empty() && wide.size() <= MaxIcuName) {
        wchar_t windowsName[128] = {};
        int32_t status = 0;
        const int32_t length = icu(wide.c_str(), static_cast<int32_t>(wide.size()), windowsName, 127, &status);
        if (status <= 0 && length >= 1 && length <= 127) {
            windowsName[length] = 0;
            if (context.FindWindowsZone(windowsName, zone.windowsZone))
                zone.kind = 3;
        }
    }
    return zone;
}

bool Context::FindWindowsZone(const std::wstring& keyName, DYNAMIC_TIME_ZONE_INFORMATION& found)
{
    if (!windowsZonesListed) {
        windowsZonesListed = true;
        for (DWORD index = 0; index < MaxWindowsZones; index++) {
            DYNAMIC_TIME_ZONE_INFORMATION info{};
            if (EnumDynamicTimeZoneInformation(index, &info) != ERROR_SUCCESS)
                break;
            windowsZones.push_back(info);
        }
    }
    for (const DYNAMIC_TIME_ZONE_INFORMATION& info : windowsZones) {
        if (CompareStringOrdinal(info.TimeZoneKeyName, -1, keyName.c_str(), -1, TRUE) == CSTR_EQUAL) {
            found = info;
            return true;
        }
    }
    return false;
}

bool Context::BuildTransitions(const RawZone& raw, Zone& zone)
{
    struct Collected {
        int64_t instant;
        int32_t from;
        int32_t to;
        size_t block;
    };
    struct Usable {
        size_t index;
        int64_t startWall;
        int32_t from, to;
        int64_t reach; // how near its changes come to the years read: larger is nearer
    };
    // Writers that keep a zone's whole history give a block for every change since the 1800s, oldest
    // first. The bound on blocks is spent on those whose changes reach the years read, then on the latest
    // before them (the offset in force when the years read begin), never on the oldest.
    const int64_t readFrom = std::min(windowStartLocal, windowStartUtc) - 2 * SecondsPerDay;
    std::vector<Usable> usable;
    for (size_t i = 0; i < raw.rules.size(); i++) {
        const RawZoneRule& rule = raw.rules[i];
        DateTimeValue start;
        int32_t from = 0, to = 0;
        if (!ParseDateTime(rule.dtstart, false, start) || start.dateOnly || !ParseUtcOffset(rule.offsetFrom, from) ||
            !ParseUtcOffset(rule.offsetTo, to))
            continue;
        // The start is the wall time before the change, whatever suffix it carries.
        const int64_t startWall = WallSeconds(start);
        int64_t first = startWall;
        const int64_t last = LastReach(rule, startWall, from, first);
        usable.push_back({i, startWall, from, to, first > zoneHorizon ? INT64_MIN : std::min(last, readFrom)});
    }
    if (usable.size() > MaxZoneRules) {
        std::stable_sort(usable.begin(), usable.end(),
                         [](const Usable& a, const Usable& b) { return a.reach > b.reach; });
        usable.resize(MaxZoneRules);
        std::sort(usable.begin(), usable.end(), [](const Usable& a, const Usable& b) { return a.index < b.index; });
    }

    std::vector<Collected> collected;
    for (const Usable& chosen : usable) {
        if (collected.size() >= MaxTransitions)
            break;
        const RawZoneRule& rule = raw.rules[chosen.index];
        const int64_t startWall = chosen.startWall;
        const int32_t from = chosen.from, to = chosen.to;

        Rule parsed;
        const bool hasRule = rule.hasRrule && ParseZoneRule(rule.rrule, startWall, parsed);
        const int64_t until = hasRule ? RuleUntil(parsed, from) : INT64_MAX;
        RuleCursor cursor;
        cursor.Init(hasRule ? &parsed : nullptr, startWall, until, SkipBefore1900, zoneHorizon, budget);
        int64_t t = 0;
        while (collected.size() < MaxTransitions && cursor.Next(t))
            collected.push_back({t - from, from, to, chosen.index});

        for (const std::string& line : rule.rdates) {
            for (const std::string& item : SplitList(line)) {
                if (collected.size() >= MaxTransitions)
                    break;
                DateTimeValue value;
                if (!ParseDateTime(item, false, value) || value.dateOnly)
                    continue;
                const int64_t wall = WallSeconds(value);
                collected.push_back({value.utc ? wall : wall - from, from, to, chosen.index});
            }
        }
    }
    if (collected.empty())
        return false;
    std::stable_sort(collected.begin(), collected.end(),
                     [](const Collected& a, const Collected& b) { return a.instant < b.instant; });
    zone.kind = 2;
    zone.initialOffset = collected.front().from;
    zone.transitions.clear();
    zone.transitions.reserve(collected.size());
    for (const Collected& c : collected)
        zone.transitions.push_back({c.instant, c.to});

    // A zone written from its current rules (the standard's own example starts in October) describes
    // the years before its first onset by the blocks of its first year, not by the first block's offset
    // before the change, which may be summer time.
    zone.firstYear.clear();
    std::vector<size_t> seen;
    for (const Collected& c : collected) {
        if (c.instant >= collected.front().instant + DaysPerYearAtMost * SecondsPerDay)
            break;
        if (std::find(seen.begin(), seen.end(), c.block) != seen.end())
            continue;
        seen.push_back(c.block);
        const int64_t wall = c.instant + c.from;
        const int64_t days = FloorDiv(wall, SecondsPerDay);
        Observance o;
        int64_t year = 0;
        CivilFromDays(days, year, o.month, o.day);
        o.timeOfDay = wall - days * SecondsPerDay;
        o.from = c.from;
        o.to = c.to;
        zone.firstYear.push_back(o);
    }
    if (zone.firstYear.size() < 2)
        zone.firstYear.clear();
    return true;
}

bool Context::ZoneToUtc(const Zone& zone, int64_t wall, int64_t& utc)
{
    switch (zone.kind) {
    case 1:
        utc = wall;
        return true;
    case 2: {
        const int32_t before = zone.OffsetAt(wall - SecondsPerDay);
        const int32_t after = zone.OffsetAt(wall + SecondsPerDay);
        if (zone.OffsetAt(wall - after) != after)
            utc = wall - before; // inside a gap: read with the offset before the change
        else if (zone.OffsetAt(wall - before) == before)
            utc = std::min(wall - after, wall - before); // a repeated wall time: the first of the two
        else
            utc = wall - after;
        return true;
    }
    case 3:
        return ThroughSystemTime(wall, utc, [&](const SYSTEMTIME& in, SYSTEMTIME& out) {
            return PlvZoneCalls::ZoneToUtc(&zone.windowsZone, in, out);
        });
    default:
        return LocalToUtc(wall, utc);
    }
}

bool Context::UtcToZone(const Zone& zone, int64_t utc, int64_t& wall)
{
    switch (zone.kind) {
    case 1:
        wall = utc;
        return true;
    case 2:
        wall = utc + zone.OffsetAt(utc);
        return true;
    case 3:
        return ThroughSystemTime(utc, wall, [&](const SYSTEMTIME& in, SYSTEMTIME& out) {
            return PlvZoneCalls::UtcToZone(&zone.windowsZone, in, out);
        });
    default:
        return UtcToLocal(utc, wall);
    }
}

bool Context::LocalToUtc(int64_t local, int64_t& utc)
{
    return ThroughSystemTime(local, utc, [&](const SYSTEMTIME& in, SYSTEMTIME& out) {
        return PlvZoneCalls::ZoneToUtc(usePcZone ? &pcZone : nullptr, in, out);
    });
}

bool Context::UtcToLocal(int64_t utc, int64_t& local)
{
    return ThroughSystemTime(utc, local, [&](const SYSTEMTIME& in, SYSTEMTIME& out) {
        return PlvZoneCalls::UtcToZone(usePcZone ? &pcZone : nullptr, in, out);
    });
}

} // namespace PlvIcs
