/*
 * Converts times between UTC and a time zone, each direction choosing between two kernel32
 * functions. The first conversion that has a zone record looks up the dynamic forms by name and
 * keeps them in one shared table. A null zone skips that table and goes straight to the older
 * form.
 */
#include "webdata/ZoneCalls.h"

namespace PlvZoneCalls {

namespace {

using ToLocalEx = BOOL(WINAPI*)(const DYNAMIC_TIME_ZONE_INFORMATION*, const SYSTEMTIME*, SYSTEMTIME*);
using ToUtcEx = BOOL(WINAPI*)(const DYNAMIC_TIME_ZONE_INFORMATION*, const SYSTEMTIME*, SYSTEMTIME*);

// A member stays null when kernel32 lacks its export. The two are tested separately, so one
// direction may fall back while the other does not.
struct DynamicForms {
    ToLocalEx toLocal = nullptr;
    ToUtcEx toUtc = nullptr;
};

const DynamicForms& Forms()
{
    // A function-local static is initialised once even when threads race to the first call.
    static const DynamicForms forms = [] {
        DynamicForms found;
        if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
            found.toLocal = reinterpret_cast<ToLocalEx>(
                GetProcAddress(kernel, "SystemTimeToTzSpecificLocalTimeEx"));
            found.toUtc = reinterpret_cast<ToUtcEx>(
                GetProcAddress(kernel, "TzSpecificLocalTimeToSystemTimeEx"));
        }
        return found;
    }();
    return forms;
}

// The older forms take the static part of the record; nullptr still means the PC's zone.
const TIME_ZONE_INFORMATION* StaticPart(const DYNAMIC_TIME_ZONE_INFORMATION* zone, TIME_ZONE_INFORMATION& out)
{
    // Null passes through and leaves out unset, so the caller must use the returned pointer, not
    // its own record.
    if (!zone)
        return nullptr;
    out = {};
    out.Bias = zone->Bias;
    // The copies below take the destination's size, which is right only while both name arrays are
    // equally long.
    static_assert(sizeof(out.StandardName) == sizeof(zone->StandardName));
    static_assert(sizeof(out.DaylightName) == sizeof(zone->DaylightName));
    memcpy(out.StandardName, zone->StandardName, sizeof(out.StandardName));
    out.StandardDate = zone->StandardDate;
    out.StandardBias = zone->StandardBias;
    memcpy(out.DaylightName, zone->DaylightName, sizeof(out.DaylightName));
    out.DaylightDate = zone->DaylightDate;
    out.DaylightBias = zone->DaylightBias;
    return &out;
}

} // namespace

bool UtcToZone(const DYNAMIC_TIME_ZONE_INFORMATION* zone, const SYSTEMTIME& utc, SYSTEMTIME& local)
{
    if (zone && Forms().toLocal)
        return Forms().toLocal(zone, &utc, &local) != FALSE;
    // Must live until the call returns: StaticPart hands back a pointer to it.
    TIME_ZONE_INFORMATION plain;
    return SystemTimeToTzSpecificLocalTime(StaticPart(zone, plain), &utc, &local) != FALSE;
}

bool ZoneToUtc(const DYNAMIC_TIME_ZONE_INFORMATION* zone, const SYSTEMTIME& local, SYSTEMTIME& utc)
{
    if (zone && Forms().toUtc)
        return Forms().toUtc(zone, &local, &utc) != FALSE;
    TIME_ZONE_INFORMATION plain;
    return TzSpecificLocalTimeToSystemTime(StaticPart(zone, plain), &local, &utc) != FALSE;
}

} // namespace PlvZoneCalls
