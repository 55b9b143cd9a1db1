/*
 * Checks the conversion between UTC and a zone's local time in both directions. Each UTC instant
 * of the table is converted to local time, its hour is compared, and that same local result is
 * converted back, so the second call works on the first one's output.
 */
#include "webdata/ZoneCalls.h"

#include <gtest/gtest.h>

namespace {

// Central European rules: UTC+1, UTC+2 from the last Sunday of March 02:00 to the last Sunday of October 03:00.
DYNAMIC_TIME_ZONE_INFORMATION CentralEurope()
{
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    // Windows defines UTC as local time plus bias, in minutes: -60 is one hour ahead, and
    // DaylightBias adds up with it to -120 in summer.
    zone.Bias = -60;
    zone.StandardBias = 0;
    zone.DaylightBias = -60;
    // Year 0 makes this a yearly rule: weekday 0 is Sunday and day 5 the last one in the month.
    // The hour is in the local time before the change, so 3 means 01:00 UTC.
    zone.StandardDate = {0, 10, 0, 5, 3, 0, 0, 0};
    zone.DaylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
    wcscpy_s(zone.TimeZoneKeyName, L"W. Europe Standard Time");
    return zone;
}

SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute)
{
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    return t;
}

TEST(ZoneCalls, ConvertsBothWaysAcrossDaylightSaving)
{
    const DYNAMIC_TIME_ZONE_INFORMATION zone = CentralEurope();
    struct Case {
        SYSTEMTIME utc;
        WORD localHour;
    } cases[] = {
        {At(2024, 1, 15, 8, 0), 9},   // winter: +1
        {At(2024, 7, 15, 8, 0), 10},  // summer: +2
        {At(2024, 3, 31, 0, 59), 1},  // the minute before the change
        {At(2024, 3, 31, 1, 0), 3},   // the change itself skips 02:00-03:00
    };
    for (const Case& c : cases) {
        SYSTEMTIME local{};
        ASSERT_TRUE(PlvZoneCalls::UtcToZone(&zone, c.utc, local));
        EXPECT_EQ(local.wHour, c.localHour) << c.utc.wMonth << "/" << c.utc.wDay << " " << c.utc.wHour;
        SYSTEMTIME back{};
        ASSERT_TRUE(PlvZoneCalls::ZoneToUtc(&zone, local, back));
        EXPECT_EQ(back.wHour, c.utc.wHour);
        EXPECT_EQ(back.wMinute, c.utc.wMinute);
    }
}

} // namespace
