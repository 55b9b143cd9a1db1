// Recurrence: reading RRULE, walking it period by period, and expanding one event into the occurrences
// that overlap the window.
#include "webdata/Ics.h"

#include <algorithm>

namespace PlvIcs {

namespace {

const char* const WeekdayNames[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

int32_t WeekdayFromName(std::string_view name)
{
    for (int32_t i = 0; i < 7; i++)
        if (name == WeekdayNames[i])
            return i;
    return -1;
}

// 1 to maxDigits digits and nothing else; the value.
bool ReadNumber(std::string_view text, size_t maxDigits, int32_t& value)
{
    if (text.empty() || text.size() > maxDigits)
        return false;
    int32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

void Deduplicate(std::vector<int32_t>& values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

constexpr int64_t SecondsPerDay = 86400;
constexpr int64_t MarginSeconds = 172800;
constexpr int64_t MaxLengthSeconds = 316224000;
constexpr int32_t MaxYear = 9999;

} // namespace

bool ParseIntList(std::string_view text, int32_t low, int32_t high, bool signs, std::vector<int32_t>& values)
{
    std::vector<std::string> items = SplitList(text);
    if (items.empty())
        return false;
    std::vector<int32_t> out;
    for (const std::string& item : items) {
        std::string_view digits(item);
        bool negative = false;
        if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
            if (!signs)
                return false;
            negative = digits[0] == '-';
            digits.remove_prefix(1);
        }
        int32_t value = 0;
        if (!ReadNumber(digits, 3, value) || value < low || value > high)
            return false;
        if (out.size() < MaxRuleList)
            out.push_back(negative ? -value : value);
    }
    values = std::move(out);
    return true;
}

namespace {

// A BYHOUR, BYMINUTE or BYSECOND value whose every item is the onset's own field.
bool NamesOnly(std::string_view value, int32_t high, int32_t field)
{
    std::vector<int32_t> items;
    if (!ParseIntList(value, 0, high, false, items))
        return false;
    return std::all_of(items.begin(), items.end(), [&](int32_t item) { return item == field; });
}

// onset: the wall seconds of a zone block's onset; null for an event's rule.
bool ReadRule(std::string_view raw, const int64_t* onset, Rule& result)
{
    Rule rule;
    const int64_t timeOfDay = onset ? *onset - FloorDiv(*onset, SecondsPerDay) * SecondsPerDay : 0;
    const std::string text = ToUpper(Trim(raw));
    size_t at = 0;
    while (at <= text.size()) {
        size_t semicolon = text.find(';', at);
        if (semicolon == std::string::npos)
            semicolon = text.size();
        const std::string_view part = std::string_view(text).substr(at, semicolon - at);
        at = semicolon + 1;
        const size_t equals = part.find('=');
        if (equals == std::string_view::npos) {
            if (!Trim(part).empty())
                return false;
            continue;
        }
        const std::string name = Trim(part.substr(0, equals));
        const std::string value = Trim(part.substr(equals + 1));
        if (name == "FREQ") {
            if (value == "DAILY")
                rule.freq = 1;
            else if (value == "WEEKLY")
                rule.freq = 2;
            else if (value == "MONTHLY")
                rule.freq = 3;
            else if (value == "YEARLY")
                rule.freq = 4;
            else
                return false;
        } else if (name == "INTERVAL") {
            if (!ReadNumber(value, 4, rule.interval) || rule.interval < 1)
                return false;
        } else if (name == "COUNT") {
            if (!ReadNumber(value, 7, rule.count) || rule.count < 1)
                return false;
        } else if (name == "UNTIL") {
            if (!ParseDateTime(value, false, rule.until))
                return false;
            rule.hasUntil = true;
        } else if (name == "WKST") {
            rule.weekStart = WeekdayFromName(value);
            if (rule.weekStart < 0)
                return false;
        } else if (name == "BYMONTH") {
            if (!ParseIntList(value, 1, 12, false, rule.byMonth))
                return false;
        } else if (name == "BYMONTHDAY") {
            if (!ParseIntList(value, 1, 31, true, rule.byMonthDay))
                return false;
        } else if (name == "BYSETPOS") {
            if (!ParseIntList(value, 1, 366, true, rule.bySetPos))
                return false;
        } else if (name == "BYDAY") {
            const std::vector<std::string> items = SplitList(value);
            if (items.empty())
                return false;
            for (const std::string& item : items) {
                if (item.size() < 2)
                    return false;
                const int32_t weekday = WeekdayFromName(std::string_view(item).substr(item.size() - 2));
                if (weekday < 0)
                    return false;
                std::string_view prefix = std::string_view(item).substr(0, item.size() - 2);
                int32_t ordinal = 0;
                if (!prefix.empty()) {
                    bool negative = false;
                    if (prefix[0] == '+' || prefix[0] == '-') {
                        negative = prefix[0] == '-';
                        prefix.remove_prefix(1);
                    }
                    if (!ReadNumber(prefix, 2, ordinal) || ordinal < 1 || ordinal > MaxOrdinal)
                        return false;
                    if (negative)
                        ordinal = -ordinal;
                }
                if (rule.byDayWeekday.size() < MaxRuleList) {
                    rule.byDayWeekday.push_back(weekday);
                    rule.byDayOrdinal.push_back(ordinal);
                }
            }
        } else if (name == "BYHOUR" || name == "BYMINUTE" || name == "BYSECOND") {
            // An event's rule with them makes one event; a zone's that names its own onset time is read.
            const bool same = name == "BYHOUR"     ? NamesOnly(value, 23, static_cast<int32_t>(timeOfDay / 3600))
                              : name == "BYMINUTE" ? NamesOnly(value, 59, static_cast<int32_t>(timeOfDay / 60 % 60))
                                                   : NamesOnly(value, 60, static_cast<int32_t>(timeOfDay % 60));
            if (!onset || !same)
                return false;
        } else if (name == "BYYEARDAY" || name == "BYWEEKNO") {
            return false;
        }
    }
    if (rule.freq == 0)
        return false;
    // Repeats change no result (candidates are kept without duplicates) but would multiply the work of every
    // period: what is left is at most 12 months, 62 month days, 732 set positions and 7 x 107 weekday pairs.
    Deduplicate(rule.byMonth);
    Deduplicate(rule.byMonthDay);
    Deduplicate(rule.bySetPos);
    std::vector<int32_t> pairs;
    for (size_t i = 0; i < rule.byDayWeekday.size(); i++)
        pairs.push_back(rule.byDayWeekday[i] * 1000 + rule.byDayOrdinal[i] + MaxOrdinal);
    Deduplicate(pairs);
    rule.byDayWeekday.clear();
    rule.byDayOrdinal.clear();
    for (int32_t pair : pairs) {
        rule.byDayWeekday.push_back(pair / 1000);
        rule.byDayOrdinal.push_back(pair % 1000 - MaxOrdinal);
    }
    result = std::move(rule);
    return true;
}

} // namespace

bool ParseRule(std::string_view text, Rule& rule)
{
    return ReadRule(text, nullptr, rule);
}

bool ParseZoneRule(std::string_view text, int64_t onsetWall, Rule& rule)
{
    return ReadRule(text, &onsetWall, rule);
}

// ---- The cursor ----

void RuleCursor::Init(const Rule* source, int64_t startSeconds, int64_t untilSeconds, int64_t skipTo,
                      int64_t horizonSeconds, int64_t& sharedBudget)
{
    *this = RuleCursor();
    hasRule = source && source->freq != 0;
    if (hasRule)
        rule = *source;
    start = startSeconds;
    until = untilSeconds;
    horizon = horizonSeconds;
    budget = &sharedBudget;
    startDay = FloorDiv(start, SecondsPerDay);
    timeOfDay = start - startDay * SecondsPerDay;
    CivilFromDays(startDay, year, month, day);
    weekday = WeekdayOf(startDay);
    weekStartDay = startDay - ((weekday - rule.weekStart + 7) % 7);

    for (size_t i = 0; i < rule.byDayWeekday.size(); i++) {
        const int32_t w = rule.byDayWeekday[i];
        byDayWeekdays[w] = true;
        byDayOrdinals[w].set(static_cast<size_t>(rule.byDayOrdinal[i] + MaxOrdinal));
        if (rule.byDayOrdinal[i] == 0)
            byDayAnyOrdinal[w] = true;
    }
    for (int32_t m : rule.byMonth)
        byMonthSet[m] = true;
    for (int32_t v : rule.byMonthDay) {
        if (v > 0)
            positiveMonthDays.set(v);
        else
            negativeMonthDays.set(-v);
    }

    if (hasRule && rule.count == 0 && skipTo > start) {
        const int64_t skipDay = FloorDiv(skipTo, SecondsPerDay);
        int64_t skipYear = 0;
        int32_t skipMonth = 0, skipDayOfMonth = 0;
        CivilFromDays(skipDay, skipYear, skipMonth, skipDayOfMonth);
        int64_t d = 0;
        switch (rule.freq) {
        case 1: d = skipDay - startDay; break;
        case 2: d = (skipDay - weekStartDay) / 7; break;
        case 3: d = (skipYear * 12 + skipMonth) - (year * 12 + month); break;
        default: d = skipYear - year; break;
        }
        d /= rule.interval;
        period = d >= 2 ? d - 1 : 0;
    }
}

bool RuleCursor::Next(int64_t& seconds)
{
    if (finished)
        return false;
    if (!started) {
        started = true;
        occurrencesDone = 1;
        seconds = start;
        if (!hasRule)
            finished = true;
        return true;
    }
    if (!hasRule) {
        finished = true;
        return false;
    }
    for (;;) {
        while (next < candidates.size()) {
            const int64_t t = candidates[next++] * SecondsPerDay + timeOfDay;
            if (t <= start)
                continue;
            if (t > until || (rule.count != 0 && occurrencesDone >= rule.count)) {
                finished = true;
                return false;
            }
            occurrencesDone++;
            seconds = t;
            return true;
        }
        if (periodsDone >= MaxPeriodsPerCursor || --*budget < 0) {
            finished = true;
            return false;
        }
        periodsDone++;
        if (!NextPeriod()) {
            finished = true;
            return false;
        }
    }
}

bool RuleCursor::NextPeriod()
{
    candidates.clear();
    next = 0;
    examined = 0;
    const int64_t n = period * rule.interval;
    period++;
    const int64_t horizonDay = FloorDiv(horizon, SecondsPerDay);
    switch (rule.freq) {
    case 1: {
        const int64_t d = startDay + n;
        if (d > horizonDay)
            return false;
        examined++;
        if (FilterDay(d))
            candidates.push_back(d);
        break;
    }
    case 2: {
        const int64_t first = weekStartDay + 7 * n;
        if (first > horizonDay)
            return false;
        examined += 7;
        for (int64_t d = first; d < first + 7; d++)
            if (FilterDay(d))
                candidates.push_back(d);
        break;
    }
    case 3: {
        const int64_t total = year * 12 + (month - 1) + n;
        const int64_t y = FloorDiv(total, 12);
        const int32_t m = static_cast<int32_t>(total - y * 12) + 1;
        if (y > MaxYear)
            return false;
        const int64_t first = DaysFromCivil(y, m, 1);
        if (first > horizonDay)
            return false;
        if (!rule.byMonth.empty() && !byMonthSet[m])
            break;
        const int32_t length = DaysInMonth(y, m);
        AddMonthDays(first, length, first, length);
        break;
    }
    default: {
        const int64_t y = year + n;
        if (y > MaxYear)
            return false;
        const int64_t first = DaysFromCivil(y, 1, 1);
        if (first > horizonDay)
            return false;
        AddYearDays(y, first, static_cast<int32_t>(DaysFromCivil(y + 1, 1, 1) - first));
        break;
    }
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    if (!rule.bySetPos.empty() && !candidates.empty()) {
        examined += static_cast<int64_t>(rule.bySetPos.size());
        scratch.clear();
        const int64_t size = static_cast<int64_t>(candidates.size());
        for (int32_t position : rule.bySetPos) {
            const int64_t index = position > 0 ? position - 1 : size + position;
            if (index >= 0 && index < size)
                scratch.push_back(candidates[static_cast<size_t>(index)]);
        }
        std::sort(scratch.begin(), scratch.end());
        scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
        candidates.swap(scratch);
    }
    // The period itself was paid for by the caller; the days and list items it examined are paid here, so
    // long lists cannot make one period cost more than the budget allows.
    *budget -= examined + static_cast<int64_t>(candidates.size());
    return true;
}

bool RuleCursor::FilterDay(int64_t d) const
{
    const int32_t w = WeekdayOf(d);
    if (!rule.byDayWeekday.empty()) {
        if (!byDayWeekdays[w])
            return false;
    } else if (rule.freq == 2 && w != weekday) {
        return false;
    }
    const bool monthDays = rule.freq == 1 && !rule.byMonthDay.empty();
    if (rule.byMonth.empty() && !monthDays)
        return true;
    int64_t y = 0;
    int32_t m = 0, dayOfMonth = 0;
    CivilFromDays(d, y, m, dayOfMonth);
    if (!rule.byMonth.empty() && !byMonthSet[m])
        return false;
    if (monthDays)
        return positiveMonthDays[dayOfMonth] || negativeMonthDays[DaysInMonth(y, m) - dayOfMonth + 1];
    return true;
}

void RuleCursor::AddMonthDays(int64_t first, int32_t length, int64_t rangeFirst, int32_t rangeLength)
{
    if (!rule.byMonthDay.empty()) {
        examined += static_cast<int64_t>(rule.byMonthDay.size());
        const int64_t rangeLast = rangeFirst + rangeLength - 1;
        for (int32_t v : rule.byMonthDay) {
            const int32_t dayOfMonth = v > 0 ? v : length + v + 1;
            if (dayOfMonth < 1 || dayOfMonth > length)
                continue;
            const int64_t d = first + dayOfMonth - 1;
            if (rule.byDayWeekday.empty()) {
                candidates.push_back(d);
                continue;
            }
            const auto& ordinals = byDayOrdinals[WeekdayOf(d)];
            const int64_t fromStart = (d - rangeFirst) / 7 + 1;
            const int64_t fromEnd = (rangeLast - d) / 7 + 1;
            if (ordinals[MaxOrdinal] || (fromStart <= MaxOrdinal && ordinals[MaxOrdinal + fromStart]) ||
                (fromEnd <= MaxOrdinal && ordinals[MaxOrdinal - fromEnd]))
                candidates.push_back(d);
        }
    } else if (!rule.byDayWeekday.empty()) {
        AddWeekdays(first, length);
    } else if (day <= length) {
        candidates.push_back(first + day - 1);
    }
}

void RuleCursor::AddWeekdays(int64_t first, int32_t length)
{
    const int64_t lastDay = first + length - 1;
    const int32_t firstWeekday = WeekdayOf(first);
    const int32_t lastWeekday = WeekdayOf(lastDay);
    examined += static_cast<int64_t>(rule.byDayWeekday.size());
    for (size_t i = 0; i < rule.byDayWeekday.size(); i++) {
        const int32_t w = rule.byDayWeekday[i];
        const int32_t k = rule.byDayOrdinal[i];
        const int64_t firstOf = first + (w - firstWeekday + 7) % 7;
        const int64_t lastOf = lastDay - (lastWeekday - w + 7) % 7;
        if (k == 0) {
            for (int64_t d = firstOf; d <= lastOf; d += 7)
                candidates.push_back(d);
        } else if (k > 0) {
            const int64_t d = firstOf + 7 * (k - 1);
            if (d <= lastDay)
                candidates.push_back(d);
        } else {
            const int64_t d = lastOf + 7 * (k + 1);
            if (d >= first)
                candidates.push_back(d);
        }
    }
}

void RuleCursor::AddYearDays(int64_t y, int64_t first, int32_t length)
{
    if (!rule.byDayWeekday.empty() && rule.byMonthDay.empty() && rule.byMonth.empty()) {
        AddWeekdays(first, length);
        return;
    }
    for (int32_t m = 1; m <= 12; m++) {
        const bool inByMonth = !rule.byMonth.empty();
        if (inByMonth ? !byMonthSet[m] : (rule.byMonthDay.empty() && m != month))
            continue;
        const int64_t monthFirst = DaysFromCivil(y, m, 1);
        const int32_t monthLength = DaysInMonth(y, m);
        if (inByMonth)
            AddMonthDays(monthFirst, monthLength, monthFirst, monthLength);
        else
            AddMonthDays(monthFirst, monthLength, first, length);
    }
}

// ---- One event ----

namespace {

// An event's length from its own DTEND or DURATION; false when it gives neither.
bool OwnLength(Context& context, const RawEvent& event, int64_t start, bool allDay, const Zone& zone, int64_t& days,
               int64_t& seconds)
{
    days = 0;
    seconds = 0;
    int64_t endWall = 0;
    bool endDateOnly = false;
    const Zone* endZone = nullptr;
    if (!event.dtend.name.empty() &&
        context.ParseValue(event.dtend, event.dtend.value, endWall, endDateOnly, endZone)) {
        if (allDay) {
            days = FloorDiv(endWall, SecondsPerDay) - FloorDiv(start, SecondsPerDay);
        } else {
            int64_t startUtc = 0, endUtc = 0;
            if (context.ZoneToUtc(zone, start, startUtc) && context.ZoneToUtc(*endZone, endWall, endUtc))
                seconds = endUtc - startUtc;
        }
    } else if (int64_t d = 0, s = 0; !event.duration.name.empty() && ParseDuration(event.duration.value, d, s)) {
        days = d;
        if (allDay && s > 0)
            days += (s + SecondsPerDay - 1) / SecondsPerDay;
        seconds = allDay ? 0 : s;
    } else {
        return false;
    }
    if (days < 0 || seconds < 0) {
        days = 0;
        seconds = 0;
    }
    return true;
}

// The length of an RDATE PERIOD from the text after its "/": an end (read with the line's TZID and VALUE)
// or a duration, as an event's own DTEND or DURATION gives it; false, leaving the lengths, when it does not read.
bool PeriodLength(Context& context, const Property& line, std::string_view end, int64_t start, const Zone& zone,
                  bool allDay, int64_t& days, int64_t& seconds)
{
    RawEvent period;
    const std::string text = Trim(end);
    const size_t p = text.find_first_not_of("+-");
    if (p != std::string::npos && (text[p] == 'P' || text[p] == 'p')) {
        period.duration = line;
        period.duration.name = "DURATION";
        period.duration.value = text;
    } else {
        period.dtend = line;
        period.dtend.name = "DTEND";
        period.dtend.value = text;
    }
    int64_t d = 0, s = 0;
    if (!OwnLength(context, period, start, allDay, zone, d, s))
        return false;
    days = allDay && d == 0 ? 1 : d;
    seconds = s;
    return true;
}

// One RDATE instance: its start in the event's wall clock and its length.
struct Instance {
    int64_t start = 0;
    int64_t days = 0, seconds = 0;
    int64_t length = 0;
};

// Hands every RDATE instance of the event to use, or with periodsOnly only its PERIODs.
template <typename Use>
void ForEachRdate(Context& context, const RawEvent& event, int64_t start, const EventExpansion& x, bool periodsOnly,
                  Use use)
{
    const int64_t timeOfDay = start - FloorDiv(start, SecondsPerDay) * SecondsPerDay;
    for (const Property& line : event.rdates) {
        for (const std::string& whole : SplitList(line.value)) {
            const size_t slash = whole.find('/');
            if (periodsOnly && slash == std::string::npos)
                continue;
            const std::string item = whole.substr(0, slash);
            int64_t wall = 0;
            bool dateOnly = false;
            const Zone* zone = nullptr;
            if (!context.ParseValue(line, item, wall, dateOnly, zone))
                continue;
            // A PERIOD lasts as its own end or duration says; one whose end does not read, as the event.
            Instance instance;
            instance.days = x.durationDays;
            instance.seconds = x.durationSeconds;
            if (slash != std::string::npos)
                (void)PeriodLength(context, line, std::string_view(whole).substr(slash + 1), wall, *zone, x.allDay,
                                   instance.days, instance.seconds);
            instance.length = std::min(instance.days * SecondsPerDay + instance.seconds, MaxLengthSeconds);
            if (x.allDay) {
                instance.start = FloorDiv(wall, SecondsPerDay) * SecondsPerDay;
            } else if (dateOnly) {
                instance.start = FloorDiv(wall, SecondsPerDay) * SecondsPerDay + timeOfDay;
            } else if (zone == x.zone || (zone->kind == x.zone->kind && zone->kind < 2)) {
                instance.start = wall;
            } else {
                int64_t utc = 0;
                if (!context.ZoneToUtc(*zone, wall, utc) || !context.UtcToZone(*x.zone, utc, instance.start))
                    continue;
            }
            use(instance);
        }
    }
}

// An event's start: its wall seconds, whether it is a date, its zone; false when it has none that reads.
bool EventStart(Context& context, const RawEvent& event, int64_t& start, bool& allDay, const Zone*& zone)
{
    const Property& property = event.dtstart.name.empty() ? event.recurrenceId : event.dtstart;
    return !property.name.empty() && context.ParseValue(property, property.value, start, allDay, zone);
}

// An event's length into x: its own, or for an override without one its master's, when the master's start
// is a date exactly when the override's is.
void EventLength(Context& context, const RawEvent& event, const RawEvent* master, int64_t start, EventExpansion& x)
{
    if (!OwnLength(context, event, start, x.allDay, *x.zone, x.durationDays, x.durationSeconds) &&
        !event.recurrenceId.name.empty() && master) {
        int64_t masterWall = 0;
        bool masterAllDay = false;
        const Zone* masterZone = nullptr;
        if (EventStart(context, *master, masterWall, masterAllDay, masterZone) && masterAllDay == x.allDay)
            OwnLength(context, *master, masterWall, masterAllDay, *masterZone, x.durationDays, x.durationSeconds);
    }
    if (x.allDay && x.durationDays == 0)
        x.durationDays = 1;
}

bool SameClock(const Zone& a, const Zone& b)
{
    return &a == &b || (a.kind == b.kind && a.kind < 2);
}

// Wall seconds of one clock as those of another, through UTC.
bool WallIn(Context& context, const Zone& from, int64_t wall, const Zone& to, int64_t& out)
{
    if (SameClock(from, to)) {
        out = wall;
        return true;
    }
    int64_t utc = 0;
    return context.ZoneToUtc(from, wall, utc) && context.UtcToZone(to, utc, out);
}

EventTexts TextsOf(const RawEvent& event)
{
    EventTexts texts;
    texts.summary = Utf8ToWideCut(event.summary, TextLimit);
    texts.location = Utf8ToWideCut(event.location, TextLimit);
    texts.uid = Utf8ToWideCut(event.uid, TextLimit);
    return texts;
}

// An override of "this and all future" instances, as the instances after its own take it: each is moved by
// the override's start against the instance it names, a shift of wall time in the override's zone, and
// takes the override's length and texts.
struct SeriesChange {
    int64_t after = 0; // the master's instances after these wall seconds of its clock take the change
    int64_t shift = 0;
    bool hidden = false; // cancelled: those instances are gone
    EventExpansion shape; // zone, date or time, length and texts of the changed instances; no exclusions
};

bool ReadChange(Context& context, const RawEvent& change, const RawEvent& master, const EventExpansion& x,
                SeriesChange& out)
{
    const Property& id = change.recurrenceId;
    int64_t idWall = 0, start = 0;
    bool idDate = false;
    const Zone* idZone = nullptr;
    if (!context.ParseValue(id, id.value, idWall, idDate, idZone) ||
        !EventStart(context, change, start, out.shape.allDay, out.shape.zone))
        return false;
    // An all-day series' instance is a date, which some writers name at midnight UTC and others at
    // midnight of their own zone: the date written counts, as it does for the series' exclusions, not
    // the day that midnight falls on in the PC's zone.
    if (x.allDay && !idDate) {
        idWall = FloorDiv(idWall, SecondsPerDay) * SecondsPerDay;
        idDate = true;
        idZone = &context.localZone;
    }
    // The instance named, as the master's own instances are excluded: by its day where the master or the
    // value is a date, else by its instant in the master's clock.
    if (x.allDay || idDate)
        out.after = FloorDiv(idWall, SecondsPerDay) * SecondsPerDay + SecondsPerDay - 1;
    else if (!WallIn(context, *idZone, idWall, *x.zone, out.after))
        return false;
    int64_t named = 0;
    if (!WallIn(context, *idZone, idWall, *out.shape.zone, named))
        return false;
    out.shift = start - named;
    out.hidden = change.status == "CANCELLED";
    EventLength(context, change, &master, start, out.shape);
    return true;
}

} // namespace

void Context::ExpandEvent(const RawEvent& event, const RawEvent* master,
                          const std::vector<const RawEvent*>* overrides, const std::vector<const RawEvent*>* changes)
{
    EventExpansion x;
    int64_t start = 0;
    if (!EventStart(*this, event, start, x.allDay, x.zone))
        return;
    const bool isOverride = !event.recurrenceId.name.empty();
    EventLength(*this, event, master, start, x);

    Rule rule;
    const bool hasRule = !isOverride && event.hasRrule && ParseRule(event.rrule, rule);
    int64_t until = INT64_MAX;
    if (hasRule && rule.hasUntil) {
        until = WallSeconds(rule.until);
        if (rule.until.dateOnly) {
            until += SecondsPerDay - 1;
        } else if (rule.until.utc) {
            int64_t wall = 0;
            if (UtcToZone(*x.zone, until, wall))
                until = wall;
        }
    }

    std::vector<SeriesChange> series;
    if (!isOverride && changes) {
        for (const RawEvent* change : *changes) {
            SeriesChange c;
            if (!ReadChange(*this, *change, event, x, c))
                continue;
            c.shape.texts = static_cast<uint32_t>(this->texts.size());
            this->texts.push_back(TextsOf(*change));
            series.push_back(std::move(c));
        }
        std::stable_sort(series.begin(), series.end(),
                         [](const SeriesChange& a, const SeriesChange& b) { return a.after < b.after; });
    }

    const int64_t length = std::min(x.durationDays * SecondsPerDay + x.durationSeconds, MaxLengthSeconds);
    // An RDATE PERIOD may last longer than the event: the window and the exclusions are looked at as far
    // back as the longest instance reaches.
    int64_t longest = length;
    if (!isOverride)
        ForEachRdate(*this, event, start, x, true,
                     [&](const Instance& instance) { longest = std::max(longest, instance.length); });
    // A changed instance starts where its shift and its clock put it and lasts as the change says: instances
    // that far before or after the window may be moved into it. The extra day allows for the clocks.
    int64_t ahead = 0;
    for (const SeriesChange& c : series) {
        const int64_t shift = std::clamp(c.shift, -MaxLengthSeconds, MaxLengthSeconds);
        const int64_t changedLength =
            std::min(c.shape.durationDays * SecondsPerDay + c.shape.durationSeconds, MaxLengthSeconds);
        longest = std::max(longest, changedLength + std::max<int64_t>(shift, 0) + SecondsPerDay);
        ahead = std::max(ahead, std::max<int64_t>(-shift, 0) + SecondsPerDay);
    }
    const int64_t low = std::min(windowStartLocal, windowStartUtc) - longest - MarginSeconds;
    const int64_t high = std::max(windowEndUtc, windowEndLocal) + ahead + MarginSeconds;

    if (!isOverride) {
        for (const Property& line : event.exdates)
            AddExclusions(x, line, low, high);
        if (overrides)
            for (const RawEvent* other : *overrides)
                AddExclusions(x, other->recurrenceId, low, high);
        std::sort(x.excludedInstants.begin(), x.excludedInstants.end());
        std::sort(x.excludedDays.begin(), x.excludedDays.end());
    }

    x.texts = static_cast<uint32_t>(this->texts.size());
    this->texts.push_back(TextsOf(event));

    // An instance after a change is excluded by its own time, as the series gives it, and then handed out as
    // the latest change before it makes it.
    auto emitChanged = [&](const SeriesChange& c, int64_t t, std::vector<Occurrence>& out) {
        if (c.hidden || std::binary_search(x.excludedDays.begin(), x.excludedDays.end(), FloorDiv(t, SecondsPerDay)))
            return false;
        int64_t utc = 0, wall = 0;
        if (!x.allDay && (!ZoneToUtc(*x.zone, t, utc) ||
                          std::binary_search(x.excludedInstants.begin(), x.excludedInstants.end(), utc)))
            return false;
        if (!WallIn(*this, *x.zone, t, *c.shape.zone, wall))
            return false;
        return EmitOccurrence(c.shape, wall + c.shift, c.shape.durationDays, c.shape.durationSeconds, out);
    };

    // Only the earliest maxCount of one event can survive its own cut, so the list is trimmed as it grows:
    // dense RDATE lines would otherwise hold every occurrence at once.
    std::vector<Occurrence> own;
    const size_t trimAt = maxCount > 100000 ? SIZE_MAX : static_cast<size_t>(maxCount) * 2 + 64;
    auto emit = [&](int64_t t, int64_t days, int64_t seconds) {
        auto later = std::lower_bound(series.begin(), series.end(), t,
                                      [](const SeriesChange& c, int64_t value) { return c.after < value; });
        const bool kept = later == series.begin() ? EmitOccurrence(x, t, days, seconds, own)
                                                  : emitChanged(*std::prev(later), t, own);
        if (kept)
            own.back().instance = t;
        if (own.size() >= trimAt)
            Cut(own, true);
        return kept;
    };

    RuleCursor cursor;
    cursor.Init(hasRule ? &rule : nullptr, start, until, low, high, budget);
    uint64_t handedOut = 0;
    int64_t t = 0;
    while (handedOut < maxCount && cursor.Next(t) && t <= high) {
        if (t + length >= low && emit(t, x.durationDays, x.durationSeconds))
            handedOut++;
    }

    if (!isOverride)
        ForEachRdate(*this, event, start, x, false, [&](const Instance& instance) {
            if (instance.start <= high && instance.start + instance.length >= low)
                emit(instance.start, instance.days, instance.seconds);
        });

    Cut(own, !isOverride);
    occurrences.insert(occurrences.end(), own.begin(), own.end());
    if (occurrences.size() >= trimAt)
        Cut(occurrences, false);
}

void Context::AddExclusions(EventExpansion& x, const Property& line, int64_t low, int64_t high)
{
    for (const std::string& item : SplitList(line.value)) {
        int64_t wall = 0;
        bool dateOnly = false;
        const Zone* zone = nullptr;
        if (!ParseValue(line, item, wall, dateOnly, zone))
            continue;
        if (!x.allDay && !dateOnly) {
            int64_t utc = 0;
            if (wall >= low - SecondsPerDay && wall <= high + SecondsPerDay && ZoneToUtc(*zone, wall, utc))
                x.excludedInstants.push_back(utc);
        } else {
            x.excludedDays.push_back(FloorDiv(wall, SecondsPerDay));
        }
    }
}

bool Context::EmitOccurrence(const EventExpansion& x, int64_t t, int64_t durationDays, int64_t durationSeconds,
                             std::vector<Occurrence>& out)
{
    const int64_t d = FloorDiv(t, SecondsPerDay);
    if (std::binary_search(x.excludedDays.begin(), x.excludedDays.end(), d))
        return false;
    Occurrence o;
    o.allDay = x.allDay;
    o.texts = x.texts;
    if (x.allDay) {
        o.start = d * SecondsPerDay;
        o.end = (d + durationDays) * SecondsPerDay;
        if (!(o.start < windowEndLocal && o.end > windowStartLocal))
            return false;
    } else {
        int64_t startUtc = 0, endUtc = 0;
        if (!ZoneToUtc(*x.zone, t, startUtc) ||
            std::binary_search(x.excludedInstants.begin(), x.excludedInstants.end(), startUtc))
            return false;
        if (durationDays == 0)
            endUtc = startUtc;
        else if (!ZoneToUtc(*x.zone, t + durationDays * SecondsPerDay, endUtc))
            return false;
        endUtc = std::max(endUtc + durationSeconds, startUtc);
        const bool atStart = endUtc == startUtc && startUtc == windowStartUtc;
        if (!(startUtc < windowEndUtc && (endUtc > windowStartUtc || atStart)))
            return false;
        if (!UtcToLocal(startUtc, o.start) || !UtcToLocal(endUtc, o.end))
            return false;
    }
    // Occurrences that cannot be handed out as SYSTEMTIME are dropped before they count against maxCount.
    SYSTEMTIME check;
    if (!SecondsToSystemTime(o.start, check) || !SecondsToSystemTime(o.end, check))
        return false;
    out.push_back(o);
    return true;
}

} // namespace PlvIcs
