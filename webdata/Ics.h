#pragma once
// The iCalendar reader: the events of a .ics document that overlap a window, in the PC's local time, with
// their recurrence rules expanded and their time zones resolved. Logic over bytes; it keeps nothing between
// reads except the ICU entry point, so it runs on any thread.
#include <windows.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace PlvIcs {

// One occurrence handed out. Summary, location and uid are cut to TextLimit UTF-16 units (at a code-point
// boundary): several hundred copies of a multi-megabyte summary would otherwise take gigabytes.
struct Event {
    std::wstring summary;
    std::wstring location;
    SYSTEMTIME start{};
    SYSTEMTIME end{};
    bool allDay = false;
    std::wstring uid;
};
constexpr size_t TextLimit = 1024;

// text: UTF-8, or UTF-16 with its byte order mark; any other encoding is refused with a text that names it.
// [[nodiscard]] false with errorText: not a calendar, or out of memory. windowStart/windowEnd are the PC's
// local time; only the date and the time of day are used. whole, when given, tells whether the calendar
// ended with its END:VCALENDAR line: a document cut short (a download that broke off without a length to
// tell) still gives the events read, and the caller says that some may be missing.
[[nodiscard]] bool ReadCalendar(const std::string& text, const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd,
                                uint64_t maxCount, std::vector<Event>& events, std::wstring* errorText,
                                bool* whole = nullptr);

// ---- The reader's parts, for its tests ----

struct Property {
    std::string name; // upper-cased; empty: absent
    std::string value;
    std::string tzid;
    std::string valueType;
    std::string range; // RANGE, upper-cased: THISANDFUTURE on a RECURRENCE-ID changes the rest of the series
};

struct RawEvent {
    Property dtstart, dtend, duration, recurrenceId;
    std::string summary, location, uid, status;
    int64_t sequence = 0; // SEQUENCE: of two copies of one instance the higher replaces the lower
    std::string rrule;
    bool hasRrule = false;
    std::vector<Property> rdates;
    std::vector<Property> exdates;
};

struct RawZoneRule {
    std::string dtstart, offsetFrom, offsetTo, rrule;
    bool hasRrule = false;
    std::vector<std::string> rdates;
};

struct RawZone {
    std::string tzid;
    std::vector<RawZoneRule> rules;
};

constexpr size_t MaxStack = 64;
constexpr size_t MaxDateLines = 10000;

struct Parser {
    std::vector<std::string> stack;
    int64_t skipDepth = 0;
    bool calendarSeen = false;
    bool calendarEnded = false; // an END closed a VCALENDAR
    std::vector<RawZone> zones;
    std::vector<RawEvent> events;
    int32_t eventIndex = -1;
    int32_t zoneIndex = -1;
    int32_t ruleIndex = -1;
    RawEvent current;

    void HandleLine(std::string_view line);
    void EventProperty(const Property& property);
    // The text ended: an event still open is stored as if its END had come.
    void Finish();
};

struct DateTimeValue {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool dateOnly = false;
    bool utc = false;
};

[[nodiscard]] bool SplitContentLine(std::string_view line, Property& property);
std::wstring Utf8ToWide(std::string_view text);
// Utf8ToWide of a prefix, cut to at most limit units without splitting a surrogate pair.
std::wstring Utf8ToWideCut(std::string_view text, size_t limit);
[[nodiscard]] bool ParseDateTime(std::string_view text, bool dateOnly, DateTimeValue& value);
// Days and seconds kept apart; both saturate far beyond any representable date, so sums never overflow.
[[nodiscard]] bool ParseDuration(std::string_view text, int64_t& days, int64_t& seconds);
[[nodiscard]] bool ParseUtcOffset(std::string_view text, int32_t& seconds);
std::string UnescapeText(std::string_view text);
std::string Trim(std::string_view text);
std::string ToUpper(std::string_view text);
std::vector<std::string> SplitList(std::string_view text);
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);

// Calendar arithmetic on the proleptic Gregorian calendar; day 0 is 1970-01-01, a Thursday.
int64_t FloorDiv(int64_t a, int64_t b);
int64_t DaysFromCivil(int64_t year, int32_t month, int32_t day);
void CivilFromDays(int64_t days, int64_t& year, int32_t& month, int32_t& day);
int32_t DaysInMonth(int64_t year, int32_t month);
int32_t WeekdayOf(int64_t days); // 0 Sunday
int64_t WallSeconds(const DateTimeValue& value);
int64_t SystemTimeToSeconds(const SYSTEMTIME& time);
// False for years before 1601 or after 30827.
[[nodiscard]] bool SecondsToSystemTime(int64_t seconds, SYSTEMTIME& time);

// ---- Recurrence rules ----

constexpr size_t MaxRuleList = 400;
constexpr int32_t MaxOrdinal = 53;

struct Rule {
    int32_t freq = 0; // 1 DAILY, 2 WEEKLY, 3 MONTHLY, 4 YEARLY
    int32_t interval = 1;
    int32_t count = 0;
    bool hasUntil = false;
    DateTimeValue until;
    int32_t weekStart = 1;
    std::vector<int32_t> byMonth;
    std::vector<int32_t> byMonthDay;
    std::vector<int32_t> bySetPos;
    std::vector<int32_t> byDayOrdinal;
    std::vector<int32_t> byDayWeekday;
};

[[nodiscard]] bool ParseRule(std::string_view text, Rule& rule);
// A VTIMEZONE block's rule, whose onset is at onsetWall: a BYHOUR, BYMINUTE or BYSECOND that names only the
// onset's own hour, minute or second (as Lotus Notes writes them) changes nothing and is read past.
[[nodiscard]] bool ParseZoneRule(std::string_view text, int64_t onsetWall, Rule& rule);
[[nodiscard]] bool ParseIntList(std::string_view text, int32_t low, int32_t high, bool signs,
                                std::vector<int32_t>& values);

constexpr int32_t MaxPeriodsPerCursor = 100000;
constexpr int64_t ReadBudget = 20000000;

struct RuleCursor {
    Rule rule;
    bool hasRule = false;
    int64_t start = 0;
    int64_t until = INT64_MAX;
    int64_t horizon = 0;
    int64_t* budget = nullptr;
    int64_t startDay = 0, timeOfDay = 0;
    int64_t weekStartDay = 0;
    int64_t period = 0;
    int64_t year = 0;
    int32_t month = 0, day = 0, weekday = 0;
    int32_t periodsDone = 0;
    int32_t occurrencesDone = 0;
    bool started = false, finished = false;
    std::vector<int64_t> candidates;
    std::vector<int64_t> scratch;
    size_t next = 0;
    // Lookups built from the rule, so a day is tested in constant time however long the lists are.
    std::array<std::bitset<2 * MaxOrdinal + 1>, 7> byDayOrdinals;
    std::array<bool, 7> byDayAnyOrdinal{};
    std::array<bool, 7> byDayWeekdays{};
    std::array<bool, 13> byMonthSet{};
    std::bitset<32> positiveMonthDays, negativeMonthDays;
    // Work of the period being filled, charged to the budget with the period itself.
    int64_t examined = 0;

    void Init(const Rule* rule, int64_t start, int64_t until, int64_t skipTo, int64_t horizon, int64_t& budget);
    [[nodiscard]] bool Next(int64_t& seconds);
    bool NextPeriod();
    bool FilterDay(int64_t day) const;
    void AddMonthDays(int64_t first, int32_t length, int64_t rangeFirst, int32_t rangeLength);
    void AddWeekdays(int64_t first, int32_t length);
    void AddYearDays(int64_t year, int64_t first, int32_t length);
};

// ---- Time zones ----

struct ZoneTransition {
    int64_t instant = 0;
    int32_t offset = 0;
};

// A block of a VTIMEZONE by its first onset's month, day and wall time, and its offsets.
struct Observance {
    int32_t month = 1, day = 1;
    int64_t timeOfDay = 0;
    int32_t from = 0, to = 0;
};

struct Zone {
    int32_t kind = 0; // 0 the PC's local zone, 1 UTC, 2 transitions, 3 a Windows zone
    std::vector<ZoneTransition> transitions;
    int32_t initialOffset = 0;
    // The blocks whose first onsets fall in the zone's first year, when there are two or more: a time
    // before the first transition is read by them, year after year back.
    std::vector<Observance> firstYear;
    DYNAMIC_TIME_ZONE_INFORMATION windowsZone{};

    int32_t OffsetAt(int64_t utc) const;
};

constexpr size_t MaxCachedZones = 100;
constexpr size_t MaxZoneRules = 64;
constexpr size_t MaxTransitions = 20000;

// ucal_getWindowsTimeZoneID of ICU.
using IcuWindowsId = int32_t (*)(const wchar_t* id, int32_t length, wchar_t* winid, int32_t capacity,
                                 int32_t* status);
// Tests put a fake in place of the system's ICU (nullptr: no ICU); RestoreIcuEntryPoint undoes it.
void SetIcuEntryPointForTest(IcuWindowsId entry);
void RestoreIcuEntryPoint();

// ---- One read ----

// One kept occurrence: local start (its start key) and end, and which event's texts it shows.
struct Occurrence {
    int64_t start = 0;
    int64_t end = 0;
    bool allDay = false;
    uint32_t texts = 0;
    // The instance it shows, as its series gives it (the event's wall seconds, before any change moves it):
    // an RDATE that repeats a rule's instance is that instance again, while a change may move another
    // instance onto the same start.
    int64_t instance = 0;
};

struct EventTexts {
    std::wstring summary, location, uid;
};

struct EventExpansion {
    const Zone* zone = nullptr;
    bool allDay = false;
    int64_t durationDays = 0, durationSeconds = 0;
    std::vector<int64_t> excludedInstants;
    std::vector<int64_t> excludedDays;
    uint32_t texts = 0;
};

struct Context {
    DYNAMIC_TIME_ZONE_INFORMATION pcZone{};
    bool usePcZone = false;
    int64_t windowStartLocal = 0, windowEndLocal = 0;
    int64_t windowStartUtc = 0, windowEndUtc = 0;
    int64_t zoneHorizon = 0;
    int64_t budget = ReadBudget;
    const std::vector<RawZone>* calendarZones = nullptr;
    struct CachedZone {
        std::string tzid;
        Zone zone;
    };
    std::deque<CachedZone> zoneCache; // a deque: appending never moves the zones handed out
    std::vector<DYNAMIC_TIME_ZONE_INFORMATION> windowsZones;
    bool windowsZonesListed = false;
    Zone localZone; // kind 0
    Zone utcZone;   // kind 1

    uint64_t maxCount = 0;
    std::vector<EventTexts> texts;
    std::vector<Occurrence> occurrences; // the read's list, trimmed to the earliest maxCount as it grows

    Context();
    // The PC's zone, the window in local and UTC seconds, the zone horizon.
    void Begin(const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd);

    [[nodiscard]] bool ParseValue(const Property& property, std::string_view text, int64_t& wall, bool& dateOnly,
                                  const Zone*& zone);
    [[nodiscard]] bool ZoneToUtc(const Zone& zone, int64_t wall, int64_t& utc);
    [[nodiscard]] bool UtcToZone(const Zone& zone, int64_t utc, int64_t& wall);
    [[nodiscard]] bool LocalToUtc(int64_t local, int64_t& utc);
    [[nodiscard]] bool UtcToLocal(int64_t utc, int64_t& local);
    bool BuildTransitions(const RawZone& raw, Zone& zone);
    bool FindWindowsZone(const std::wstring& keyName, DYNAMIC_TIME_ZONE_INFORMATION& zone);

    // changes: the master's overrides of "this and all future" instances that stand, each of which takes
    // over the master's instances after its own.
    void ExpandEvent(const RawEvent& event, const RawEvent* master, const std::vector<const RawEvent*>* overrides,
                     const std::vector<const RawEvent*>* changes = nullptr);
    // True when the occurrence was kept (it overlaps the window and survives the exclusions).
    // The length is the event's, or an RDATE period's own.
    bool EmitOccurrence(const EventExpansion& expansion, int64_t t, int64_t durationDays, int64_t durationSeconds,
                        std::vector<Occurrence>& out);
    void AddExclusions(EventExpansion& expansion, const Property& line, int64_t low, int64_t high);
    bool OccurrenceBefore(const Occurrence& a, const Occurrence& b) const;
    // Sorted, and cut to the earliest maxCount; oneEach: one per instance (a single event's own list).
    void Cut(std::vector<Occurrence>& list, bool oneEach) const;
};

const Zone& ResolveTimeZone(Context& context, std::string_view tzid);

// The body of ReadCalendar; may throw std::bad_alloc, which ReadCalendar turns into its error text.
bool ReadCalendarText(const std::string& text, const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd,
                      uint64_t maxCount, std::vector<Event>& events, std::wstring* errorText, bool* whole = nullptr);

} // namespace PlvIcs
