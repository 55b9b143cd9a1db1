#pragma once
// A widget's two records: the settings the user chose (one registry key per widget, described once by a
// field table) and the run-time record of a shown widget with what was fetched or sampled for it.
#include "webdata/CalendarEntry.h"
#include "webdata/ForecastRecords.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PlvWidgets {

// The longest countdown, in seconds (100 hours).
constexpr int32_t MaxCountdownSeconds = 360000;

struct Countdown {
    std::wstring name;
    int32_t length = 0; // seconds, 1..MaxCountdownSeconds
    uint64_t end = 0;   // UTC FILETIME while it runs, 0 while paused or stopped
    int32_t left = 0;   // seconds left while paused, 0..length
};

struct Settings {
    std::wstring Name;
    bool Title = true;
    bool Frame = true;
    bool Seconds = false;
    bool Date = true;
    std::wstring Zone1, Zone2, Zone3;
    std::wstring Label1, Label2, Label3;
    bool WeekNumbers = false;
    bool WindowsCalendar = true;
    int32_t Events = 5;
    std::wstring IcsName1, IcsName2, IcsName3, IcsName4, IcsName5;
    std::wstring IcsUrl1, IcsUrl2, IcsUrl3, IcsUrl4, IcsUrl5;
    bool Cpu = true, Memory = true, Drives = true, Network = true, Uptime = true, Battery = true;
    bool Stopwatch = true, PowerTimers = true, Sound = true;
    std::vector<Countdown> countdowns;
    int32_t Headlines = 5;
    std::wstring Feed1, Feed2, Feed3, Feed4, Feed5;
    std::wstring WeatherPlace;
    std::wstring WeatherLat, WeatherLon;
    bool WeatherHere = false;
    int32_t WeatherDays = 3;
    bool WeatherHours = true;
    int32_t WeatherUnits = 0;
};

// One entry of the field table; exactly one pointer is set, into the settings object the table was built for.
struct SettingField {
    std::wstring name;
    bool* boolField = nullptr;
    int32_t* intField = nullptr;
    std::wstring* textField = nullptr;
    int32_t min = 0;
    int32_t max = 0;
};

struct Headline {
    std::wstring title;
    std::wstring link;
};

struct FeedData {
    std::wstring title;
    std::vector<Headline> headlines;
    std::wstring error;
    // The feed's answer is still on its way (what it holds meanwhile is its cached copy).
    bool reading = false;
};

struct CounterSample {
    uint64_t idle = 0;   // 100-ns units
    uint64_t kernel = 0; // includes idle
    uint64_t user = 0;
    uint64_t received = 0;
    uint64_t sent = 0;
    uint64_t tick = 0;
    bool valid = false;
};

struct DriveInfo {
    std::wstring root;
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
};

// The run-time record of a listed widget. Held by shared pointer in the live map and never copied.
struct Live {
    Live() = default;
    Live(const Live&) = delete;
    Live& operator=(const Live&) = delete;

    std::wstring id;
    int32_t kind = 0;
    int32_t side = 1;
    Settings settings;
    std::vector<DriveInfo> drives;
    uint64_t drivesAt = 0;
    int32_t shownYear = 0, shownMonth = 0;
    SYSTEMTIME selectedDay{};
    std::vector<PlvCalendar::Entry> events;
    std::wstring calendarNote;
    uint64_t calendarAt = 0;
    SYSTEMTIME windowStart{}, windowEnd{};
    bool calendarFetching = false;
    bool calendarAsked = false; // the read running was asked for by the user (Read Again)
    int64_t dayShown = 0;
    uint64_t icsStamp = 0;
    uint64_t icsCheckedAt = 0;
    std::vector<FeedData> feeds;
    uint64_t feedsAt = 0;
    bool feedsFetching = false;
    std::wstring expression;
    std::wstring calcResult;
    std::vector<std::wstring> history;
    // The expression is the result that Enter put there, not edited since: a digit typed now starts anew.
    bool expressionIsResult = false;
    // A result that was not exact (1/3), as Enter put it at the start of the expression, and its value:
    // what is typed after it goes on from the value, not from the decimal its digits write.
    std::wstring carriedText;
    double carriedValue = 0;
    CounterSample counters;
    CounterSample previousCounters;
    uint64_t stopwatchStart = 0;
    uint64_t stopwatchTotal = 0;
    std::vector<std::wstring> powerTimers;
    uint64_t powerTimersAt = 0;
    PlvWeather::Forecast forecast;
    std::wstring weatherNote;
    std::wstring placeLabel;
    uint64_t weatherAt = 0;
    bool weatherFetching = false;
    bool weatherAsked = false; // the fetch running was asked for by the user (Read Again)
    int32_t weatherHour = -1;
    // Per kind of data: the newest fetch asked for, the first one asked with the current settings (results
    // of earlier ones are stale), and the newest one merged (an older result never replaces it).
    uint64_t feedsSequence = 0, feedsFloor = 0, feedsMerged = 0;
    // The merged feeds request answers in parts: a later part of the same request still replaces it.
    bool feedsOpen = false;
    uint64_t calendarSequence = 0, calendarFloor = 0, calendarMerged = 0;
    bool calendarOpen = false; // the last merged calendar result was a part: the rest of it may follow
    uint64_t weatherSequence = 0, weatherFloor = 0, weatherMerged = 0;
};

// The table over one settings object, 46 entries in registry order; valid while that object lives.
std::vector<SettingField> SettingFields(Settings& settings);
// "Software\TAVIK\Pilvandor\Widgets\<id>".
std::wstring WidgetKey(const std::wstring& id);
// Cached by id; missing values keep the defaults, numbers out of range are clamped.
Settings ReadSettings(const std::wstring& id);
// Every field and the countdowns; false when any write failed (the others are still made).
[[nodiscard]] bool SaveSettings(const std::wstring& id, const Settings& settings);
// The "Countdowns" value. A list that could not be read back as written (a TAB in a name, a length out
// of 1..MaxCountdownSeconds) is refused whole: false, nothing written.
[[nodiscard]] bool WriteCountdowns(const std::wstring& id, const std::vector<Countdown>& countdowns);
// The "Countdowns" value as stored now, past the cache.
std::vector<Countdown> StoredCountdowns(const std::wstring& id);
// A change of a widget's countdowns, from before to countdowns, made on the countdowns as stored
// now (another running copy may have changed them meanwhile) and written; countdowns then holds
// what was written. False when the write was refused; countdowns stays as the caller made it.
[[nodiscard]] bool UpdateCountdowns(const std::wstring& id, const std::vector<Countdown>& before,
                                    std::vector<Countdown>& countdowns);
// One field by its value name, checked against its type and range; false without saving when refused.
[[nodiscard]] bool SetSetting(const std::wstring& id, const std::wstring& name, const std::wstring& value);

// One stored "Countdowns" line; false for a line that is skipped.
[[nodiscard]] bool ParseCountdownLine(const std::wstring& line, Countdown& countdown);
std::wstring CountdownLine(const Countdown& countdown);
// Forgets every cached settings record.
void DropSettingsCache();

} // namespace PlvWidgets
