#pragma once
// Windows' own calendars: the appointments of every calendar the user keeps, read through the Windows Runtime
// from a thread in the multithreaded apartment (its waits block).
#include "webdata/CalendarEntry.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PlvCalendar {

enum class Property { Subject, StartTime, Duration, AllDay };

struct FindOptions {
    std::vector<Property> properties; // fetched, in this order
    uint32_t maxCount = 0;
};

struct Appointment {
    int64_t start = 0;    // 100-ns units since 1601, UTC
    int64_t duration = 0; // 100-ns units
    bool allDay = false;
    std::wstring subject;
};

// Opens the store of all calendars read-only and finds the appointments of the range. S_OK with storeFound
// false when Windows gave no store; a failed HRESULT is the Windows Runtime's error.
using StoreCall = HRESULT (*)(int64_t rangeStart, int64_t rangeLength, const FindOptions& options, bool& storeFound,
                              std::vector<Appointment>& found);
// nullptr puts the Windows Runtime back.
void SetStoreCall(StoreCall call);

// Appends the appointments between two local times (not sorted, at most maxCount); false with the user's text
// otherwise, keeping what was appended.
[[nodiscard]] bool ReadAppointments(const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd, uint32_t maxCount,
                                    std::vector<Entry>& entries, std::wstring& errorText);

} // namespace PlvCalendar
