#pragma once
// Conversions between UTC and a Windows time zone's local time.
//
// Windows has the dynamic-zone forms in kernel32. Wine 8 does not export them (kernelbase's are stubs), and a
// static import would abort the process at the first call, so they are looked up once; where they are
// absent the older forms are called with the TIME_ZONE_INFORMATION that begins the dynamic record, which
// gives the zone's current rules (the dynamic forms would also apply a past year's rules).
#include <windows.h>

namespace PlvZoneCalls {

// zone == nullptr means the PC's own zone, converted by the older forms (the dynamic ones want a record).
// False when the system refuses the conversion.
bool UtcToZone(const DYNAMIC_TIME_ZONE_INFORMATION* zone, const SYSTEMTIME& utc, SYSTEMTIME& local);
bool ZoneToUtc(const DYNAMIC_TIME_ZONE_INFORMATION* zone, const SYSTEMTIME& local, SYSTEMTIME& utc);

} // namespace PlvZoneCalls
