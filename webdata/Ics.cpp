/*
 * Turns the bytes of an iCalendar file into a sorted list of the events that fall in a time
 * window. ReadCalendar wraps ReadCalendarText so that its exceptions become a false return. That
 * function settles the encoding, joins folded lines and hands each to Parser::HandleLine, then
 * calls Parser::Finish, which leaves raw events and zones in the parser. A Context, pointed at
 * those zones and started with Begin, turns written times into instants and expands the events
 * that survive the duplicate and deletion checks into occurrences. Times are held as seconds, and
 * days as day numbers, both counted from 1970-01-01.
 */
#include "webdata/Ics.h"

#include "webdata/ZoneCalls.h"

#include "base/Lang.h"
#include "base/Text.h"

#include <algorithm>
#include <map>
#include <new>
#include <stdexcept>
#include <unordered_map>

namespace PlvIcs {

namespace {

const wchar_t EmptyText[] = L"The calendar is empty (nothing was received).";
const wchar_t WebPageText[] = L"The address returned a web page, not an iCalendar file.";
const wchar_t NotCalendarText[] = L"Not an iCalendar file (no BEGIN:VCALENDAR line).";
const wchar_t NoMemoryText[] = L"Not enough memory to read the calendar.";
// %1 takes the encoding name that UnreadEncoding returns.
const wchar_t EncodingText[] =
    L"The calendar is saved as %1, not as UTF-8 or as UTF-16 with a byte order mark: it cannot be read.";

// Byte order marks of encodings that are not read, longest first where one begins another.
struct Mark {
    std::string_view bytes;
    const wchar_t* name;
};
// The first two marks give their length because they hold zero bytes: built from the literal
// alone, the view would stop at the first zero. The UTF-32LE mark begins with UTF-16LE's FF FE, so
// this table has to be tried before the UTF-16 marks.
const Mark UnreadMarks[] = {
    {std::string_view("\xFF\xFE\x00\x00", 4), L"UTF-32LE"}, {std::string_view("\x00\x00\xFE\xFF", 4), L"UTF-32BE"},
    {"\x2B\x2F\x76", L"UTF-7"},  {"\xF7\x64\x4C", L"UTF-1"},      {"\xDD\x73\x66\x73", L"UTF-EBCDIC"},
    {"\x0E\xFE\xFF", L"SCSU"},    {"\xFB\xEE\x28", L"BOCU-1"},    {"\x84\x31\x95\x33", L"GB18030"},
};

// Far beyond year 30827 in either direction, yet small enough that days * 86,400 plus any time stays in range.
constexpr int64_t MaxDurationDays = 100000000000LL;
constexpr int64_t MaxDurationSeconds = 10000000000000000LL;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// ASCII letters only, whatever the locale: the bytes of a multi-byte UTF-8 character pass
// unchanged.
char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Checks nothing: the caller must have had AllDigits approve the same range. Up to nine digits fit
// the result.
int32_t Digits(std::string_view text, size_t at, size_t count)
{
    int32_t value = 0;
    for (size_t i = at; i < at + count; i++)
        value = value * 10 + (text[i] - '0');
    return value;
}

// False when the text ends before the range does, so callers can probe for an optional part
// without checking the size first.
bool AllDigits(std::string_view text, size_t at, size_t count)
{
    if (at + count > text.size())
        return false;
    for (size_t i = at; i < at + count; i++)
        if (!IsDigit(text[i]))
            return false;
    return true;
}

// A SEQUENCE value: digits with an optional "+"; anything else, 0. Held at a value no writer reaches.
int64_t ReadSequence(std::string_view raw)
{
    const std::string text = Trim(raw);
    // A lone "+" leaves no digits and counts as 0, as does "-1", whose sign is not a digit.
    size_t at = !text.empty() && text[0] == '+' ? 1 : 0;
    if (at >= text.size())
        return 0;
    int64_t value = 0;
    for (; at < text.size(); at++) {
        if (!IsDigit(text[at]))
            return 0;
        // Clamped at every digit and not once at the end, so value * 10 cannot overflow however
        // long the text is.
        value = std::min<int64_t>(value * 10 + (text[at] - '0'), 1000000000000LL);
    }
    return value;
}

// The name of the encoding the bytes are in when it is not UTF-8 and they cannot be read: a byte order
// mark of another encoding, or the zero bytes of UTF-16 or UTF-32 saved without one (a calendar's first
// characters are ASCII). Null for anything else, which is read as UTF-8.
const wchar_t* UnreadEncoding(std::string_view bytes)
{
    for (const Mark& mark : UnreadMarks)
        if (bytes.substr(0, mark.bytes.size()) == mark.bytes)
            return mark.name;
    if (bytes.size() < 4)
        return nullptr;
    // The pattern of zeros in the first four bytes tells the width and byte order. "BE" is 42 00
    // 45 00 in UTF-16LE, and "B" alone is 42 00 00 00 in UTF-32LE. UTF-16 text with its mark
    // starts with two bytes that are not zero, fits none of the patterns and is left to the
    // caller.
    const bool zero[4] = {bytes[0] == 0, bytes[1] == 0, bytes[2] == 0, bytes[3] == 0};
    if (!zero[0] && zero[1] && zero[2] && zero[3])
        return L"UTF-32LE";
    if (zero[0] && zero[1] && zero[2] && !zero[3])
        return L"UTF-32BE";
    if (!zero[0] && zero[1] && !zero[2] && zero[3])
        return L"UTF-16LE";
    if (zero[0] && !zero[1] && zero[2] && !zero[3])
        return L"UTF-16BE";
    return nullptr;
}

// UTF-16 units as UTF-8; an odd last byte is dropped, unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    std::wstring wide(bytes.size() / 2, L'\0');
    for (size_t i = 0; i < wide.size(); i++) {
        // Through unsigned char, as a plain char of 0x80 or more could be negative and would spoil
        // the other half when the two are combined.
        const unsigned first = static_cast<unsigned char>(bytes[2 * i]);
        const unsigned second = static_cast<unsigned char>(bytes[2 * i + 1]);
        wide[i] = static_cast<wchar_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    // Longer text throws, which ReadCalendar catches and reports with the same message as a lack
    // of memory.
    if (wide.size() > static_cast<size_t>(INT32_MAX))
        throw std::length_error("text");
    return PlvText::Utf8(wide);
}

} // namespace

// ---- Value readers ----

std::string Trim(std::string_view text)
{
    // Both ends move inwards and stop where they meet, so a text of blanks alone gives an empty
    // string.
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first]))
        first++;
    while (last > first && IsBlank(text[last - 1]))
        last--;
    return std::string(text.substr(first, last - first));
}

std::string ToUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = Upper(c);
    return out;
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

// Splits at every comma and drops empty items: "a, ,b" gives "a" and "b". Quotes and backslashes
// mean nothing here, so this suits lists of dates, not free text.
std::vector<std::string> SplitList(std::string_view text)
{
    std::vector<std::string> items;
    size_t at = 0;
    for (;;) {
        size_t comma = text.find(',', at);
        std::string item = Trim(text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
        if (!item.empty())
            items.push_back(std::move(item));
        if (comma == std::string_view::npos)
            break;
        at = comma + 1;
    }
    return items;
}

// One pass from left to right, each backslash taking the character after it. Two backslashes and
// an "n" therefore give one backslash and an "n", not a line break. A backslash at the very end
// has nothing to take and is kept.
std::string UnescapeText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            out += next == 'n' || next == 'N' ? '\n' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::wstring Utf8ToWide(std::string_view text)
{
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered without it.
    if (text.empty())
        return {};
    if (text.size() > static_cast<size_t>(INT32_MAX))
        throw std::length_error("text");
    // The first call only measures and the second fills a buffer of that size. With no flags set,
    // bytes that are not valid UTF-8 are replaced and do not make the call fail.
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::wstring Utf8ToWideCut(std::string_view text, size_t limit)
{
    // Every UTF-16 unit takes at least one byte and a code point at most four, so the first limit units
    // come from a prefix of 3 * limit bytes plus one sequence; the prefix ends before a continuation byte so
    // the last code point is converted whole.
    size_t prefix = limit * 3 + 4;
    // For a limit of 10 the prefix is 34 bytes, so a very long text costs no more to convert than
    // a short one.
    if (text.size() > prefix) {
        // text[prefix] is the first byte left out. While it is a continuation byte the cut would
        // fall inside a character, so it moves back until a whole character is left out.
        while (prefix > 0 && (static_cast<unsigned char>(text[prefix]) & 0xC0) == 0x80)
            prefix--;
        text = text.substr(0, prefix);
    }
    std::wstring wide = Utf8ToWide(text);
    if (wide.size() > limit) {
        size_t cut = limit;
        // A high surrogate in last place would lose its low half to the cut. It goes too, and the
        // result is then one unit shorter than the limit.
        if (cut > 0 && wide[cut - 1] >= 0xD800 && wide[cut - 1] <= 0xDBFF)
            cut--;
        wide.resize(cut);
    }
    return wide;
}

// Reads YYYYMMDD, alone or followed by T, HHMM, optional seconds and an optional Z. The value is
// written only on success, so a caller's old value survives a failure.
bool ParseDateTime(std::string_view raw, bool dateOnly, DateTimeValue& value)
{
    std::string text = Trim(raw);
    if (!AllDigits(text, 0, 8))
        return false;
    DateTimeValue v;
    v.year = Digits(text, 0, 4);
    v.month = Digits(text, 4, 2);
    v.day = Digits(text, 6, 2);
    // The year must be checked with the rest because DaysInMonth depends on it: 20230229 is
    // refused and 20240229 is read.
    if (v.year < 1 || v.month < 1 || v.month > 12 || v.day < 1 || v.day > DaysInMonth(v.year, v.month))
        return false;
    // When the property says DATE, whatever follows the day is ignored: "20240115T090000" gives 15
    // January 2024 with no time.
    if (text.size() == 8 || dateOnly) {
        v.dateOnly = true;
        value = v;
        return true;
    }
    // There is a ninth character here: the text holds at least eight digits and the case of
    // exactly eight has returned.
    if ((text[8] != 'T' && text[8] != 't') || !AllDigits(text, 9, 4))
        return false;
    v.hour = Digits(text, 9, 2);
    v.minute = Digits(text, 11, 2);
    size_t at = 13;
    if (AllDigits(text, at, 2)) {
        v.second = Digits(text, at, 2);
        at += 2;
    }
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        v.utc = true;
        at++;
    }
    // Anything left over after the seconds or the Z refuses the whole value.
    if (at != text.size() || v.hour > 23 || v.minute > 59 || v.second > 60)
        return false;
    // A leap second becomes second 59, which keeps the time within its own minute and day.
    if (v.second == 60)
        v.second = 59;
    value = v;
    return true;
}

// Reads a duration such as "-P1DT2H", which gives days -1 and seconds -7200; "P2W" gives 14 days.
// Days and seconds come back apart, since a day on the wall clock is not 86,400 seconds long when
// the clocks change. Both outputs are written only on success.
bool ParseDuration(std::string_view raw, int64_t& days, int64_t& seconds)
{
    std::string text = ToUpper(Trim(raw));
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    if (at >= text.size() || text[at] != 'P' || at + 1 >= text.size())
        return false;
    at++;
    bool timePart = false;
    bool any = false;
    int64_t d = 0, s = 0;
    while (at < text.size()) {
        // T is accepted once and changes which letters count: M is minutes after it, while before
        // it M is refused, as there is no unit of months.
        if (text[at] == 'T' && !timePart) {
            timePart = true;
            at++;
            continue;
        }
        size_t digits = 0;
        int64_t number = 0;
        // Reads up to ten digits so that a tenth one shows the number to be too long; at most nine
        // are accepted. A number must also be followed by its letter, so "P5" fails.
        while (at + digits < text.size() && IsDigit(text[at + digits]) && digits < 10)
            number = number * 10 + (text[at + digits++] - '0');
        if (digits < 1 || digits > 9 || at + digits >= text.size())
            return false;
        char designator = text[at + digits];
        at += digits + 1;
        if (!timePart && designator == 'D')
            d += number;
        else if (!timePart && designator == 'W')
            d += number * 7;
        else if (timePart && designator == 'H')
            s += number * 3600;
        else if (timePart && designator == 'M')
            s += number * 60;
        else if (timePart && designator == 'S')
            s += number;
        else
            return false;
        // A hostile list of numbers could otherwise overflow; such a length ends past any date anyway.
        d = std::min(d, MaxDurationDays);
        s = std::min(s, MaxDurationSeconds);
        any = true;
    }
    // "PT" passes the checks above and yet holds no number.
    if (!any)
        return false;
    days = negative ? -d : d;
    seconds = negative ? -s : s;
    return true;
}

// Reads "+hhmm" or "+hhmmss", where the sign is required: "+0530" gives 19800 and "-0130" gives
// -5400. The result lies between -86399 and 86399, and is written only on success.
bool ParseUtcOffset(std::string_view raw, int32_t& seconds)
{
    std::string text = Trim(raw);
    if ((text.size() != 5 && text.size() != 7) || (text[0] != '+' && text[0] != '-') ||
        !AllDigits(text, 1, text.size() - 1))
        return false;
    int32_t hours = Digits(text, 1, 2), minutes = Digits(text, 3, 2);
    int32_t secs = text.size() == 7 ? Digits(text, 5, 2) : 0;
    if (hours > 23 || minutes > 59 || secs > 59)
        return false;
    int32_t total = hours * 3600 + minutes * 60 + secs;
    seconds = text[0] == '-' ? -total : total;
    return true;
}

// ---- Calendar arithmetic ----

int64_t FloorDiv(int64_t a, int64_t b)
{
    // C++ division cuts towards zero, which would put the last second before 1970 on day 0.
    // Rounding down gives FloorDiv(-1, 86400) = -1, the day it belongs to. The divisor must not be
    // 0.
    int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The day number of a Gregorian date, 0 for 1970-01-01 and negative before it. The caller must
// give a valid month and day.
int64_t DaysFromCivil(int64_t year, int32_t month, int32_t day)
{
    // Years are counted from March, so January and February belong to the year before and the leap
    // day comes last, where it shifts no other month.
    year -= month <= 2;
    const int64_t era = FloorDiv(year, 400);
    const int64_t yoe = year - era * 400;
    // Days before the month in a year that starts in March, then the day itself: April has index
    // 1, and (153 * 1 + 2) / 5 = 31, the length of March.
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A cycle of 400 years has 146,097 days, and 719,468 is the count for 1970-01-01: cycle 4
    // gives 584,388, and year 369 of it with day 306 gives 135,080, which together make 719,468
    // and so day 0.
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, by the same cycles of 400 years that start in March.
void CivilFromDays(int64_t days, int64_t& year, int32_t& month, int32_t& day)
{
    days += 719468;
    const int64_t era = FloorDiv(days, 146097);
    const int64_t doe = days - era * 146097;
    // The corrections take out the leap days before the division by 365. The last term matters
    // only on the final day of a cycle: for 146,096 the sum is 145,999, which gives year 399,
    // where without it 146,000 would give 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the year that began in March, so the calendar year is one higher.
    year = yoe + era * 400 + (month <= 2);
}

// Gregorian leap years: 2000 has 29 days in February and 1900 has 28. A month outside 1 to 12
// gives 0, so no day is valid in it.
int32_t DaysInMonth(int64_t year, int32_t month)
{
    static const int32_t Lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return Lengths[month - 1];
}

// 0 is Sunday, as in SYSTEMTIME. Day 0 was a Thursday and gives 4; day 3 gives 3 - 7 + 4 = 0.
// Rounding down keeps the result in 0 to 6 before 1970 too.
int32_t WeekdayOf(int64_t days)
{
    return static_cast<int32_t>(days - FloorDiv(days + 4, 7) * 7 + 4);
}

// The clock reading as seconds, as if it were UTC. It takes no account of the zone, so walls of
// two zones compare properly only after conversion.
int64_t WallSeconds(const DateTimeValue& value)
{
    return DaysFromCivil(value.year, value.month, value.day) * 86400 + value.hour * 3600 + value.minute * 60 +
           value.second;
}

// Milliseconds are dropped, and the stored weekday is not consulted.
int64_t SystemTimeToSeconds(const SYSTEMTIME& time)
{
    return DaysFromCivil(time.wYear, time.wMonth, time.wDay) * 86400 + time.wHour * 3600 + time.wMinute * 60 +
           time.wSecond;
}

bool SecondsToSystemTime(int64_t seconds, SYSTEMTIME& time)
{
    const int64_t days = FloorDiv(seconds, 86400);
    // Always 0 to 86,399, before 1970 as well, because the day was rounded down.
    const int64_t rest = seconds - days * 86400;
    int64_t year = 0;
    int32_t month = 0, day = 0;
    CivilFromDays(days, year, month, day);
    // The range of years a SYSTEMTIME can hold. The output is left as it was when the year falls
    // outside.
    if (year < 1601 || year > 30827)
        return false;
    time = {};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wDayOfWeek = static_cast<WORD>(WeekdayOf(days));
    time.wHour = static_cast<WORD>(rest / 3600);
    time.wMinute = static_cast<WORD>(rest / 60 % 60);
    time.wSecond = static_cast<WORD>(rest % 60);
    return true;
}

// ---- Lines and components ----

bool SplitContentLine(std::string_view line, Property& property)
{
    // The name ends at the first semicolon or colon. A line with neither, or with nothing before
    // it, is no property, so a name is never empty; EventProperty relies on that to tell a field
    // not yet set.
    size_t at = line.find_first_of(";:");
    if (at == std::string_view::npos || at == 0)
        return false;
    Property p;
    p.name = ToUpper(line.substr(0, at));
    // One turn per parameter, each leaving the position on the next semicolon or on the colon
    // before the value. "DTSTART;TZID=Europe/Paris:20240115T090000" gives the name DTSTART, the
    // tzid Europe/Paris and the rest as value.
    while (at < line.size() && line[at] == ';') {
        at++;
        size_t end = line.find_first_of("=;:", at);
        if (end == std::string_view::npos)
            return false;
        const std::string name = ToUpper(Trim(line.substr(at, end - at)));
        at = end;
        std::string first;
        bool haveFirst = false;
        if (line[at] == '=') {
            at++;
            for (;;) {
                std::string value;
                // Inside quotes a comma, semicolon or colon is plain text, so the end is sought
                // from the closing quote and not from the first separator.
                if (at < line.size() && line[at] == '"') {
                    size_t close = line.find('"', at + 1);
                    if (close == std::string_view::npos)
                        return false;
                    value = std::string(line.substr(at + 1, close - at - 1));
                    at = close + 1;
                    // Of a list of values only the first is kept; the others are still read, to
                    // find where the parameter ends.
                    if (!haveFirst) {
                        first = std::move(value);
                        haveFirst = true;
                    }
                    if (at < line.size() && line[at] == ',') {
                        at++;
                        continue;
                    }
                    // Whatever stands between the closing quote and the next separator is not a value.
                    at = line.find_first_of(";:", at);
                    if (at == std::string_view::npos)
                        return false;
                    break;
                }
                size_t stop = line.find_first_of(",;:", at);
                if (stop == std::string_view::npos)
                    return false;
                if (!haveFirst) {
                    first = std::string(line.substr(at, stop - at));
                    haveFirst = true;
                }
                at = stop;
                if (line[at] == ',') {
                    at++;
                    continue;
                }
                break;
            }
        }
        // Other parameters have been stepped over just the same, as the colon that starts the
        // value can only be found past them.
        if (name == "TZID")
            p.tzid = first;
        else if (name == "VALUE")
            p.valueType = ToUpper(Trim(first));
        else if (name == "RANGE")
            p.range = ToUpper(Trim(first));
    }
    if (at >= line.size() || line[at] != ':')
        return false;
    p.value = std::string(line.substr(at + 1));
    // Handed over only here, so a line that fails leaves the caller's property untouched.
    property = std::move(p);
    return true;
}

// Takes one whole, unfolded line; lines must come in file order. The stack holds the open
// components, and eventIndex, zoneIndex and ruleIndex hold the stack position of the open event,
// zone and zone rule, or a negative number when none is open.
void Parser::HandleLine(std::string_view line)
{
    if (line.empty())
        return;
    Property p;
    if (!SplitContentLine(line, p))
        return;
    if (p.name == "BEGIN") {
        // Past the greatest depth a component is only counted, along with whatever is nested in
        // it, so that each END inside takes one off the count and does not close a component on
        // the stack.
        if (skipDepth > 0 || stack.size() >= MaxStack) {
            skipDepth++;
            return;
        }
        std::string component = ToUpper(Trim(p.value));
        const int32_t depth = static_cast<int32_t>(stack.size());
        if (component == "VCALENDAR") {
            calendarSeen = true;
        } else if (component == "VEVENT" && eventIndex < 0 && zoneIndex < 0) {
            // Events and zones open only outside one another. One nested in another is stacked
            // like any unknown component, and its lines are ignored.
            current = RawEvent();
            eventIndex = depth;
        } else if (component == "VTIMEZONE" && eventIndex < 0 && zoneIndex < 0) {
            zones.emplace_back();
            zoneIndex = depth;
        } else if ((component == "STANDARD" || component == "DAYLIGHT") && zoneIndex >= 0 &&
                   depth == zoneIndex + 1) {
            // A rule must stand directly in its zone. No second zone can begin while one is open,
            // so the last zone in the list is the open one.
            zones.back().rules.emplace_back();
            ruleIndex = depth;
        }
        // Unknown components are stacked as well: with a VALARM on top, its DESCRIPTION or
        // DURATION cannot pass for the event's own.
        stack.push_back(std::move(component));
        return;
    }
    if (p.name == "END") {
        if (skipDepth > 0) {
            skipDepth--;
            return;
        }
        const std::string component = ToUpper(Trim(p.value));
        // Finds the innermost open component of that name. An END that matches none is ignored,
        // and one that skips over others closes them too: with VCALENDAR, VEVENT and VALARM open,
        // END:VEVENT gives found = 2 and pops the alarm, then the event.
        size_t found = stack.size();
        while (found > 0 && stack[found - 1] != component)
            found--;
        if (found == 0)
            return;
        while (stack.size() >= found) {
            const int32_t index = static_cast<int32_t>(stack.size()) - 1;
            // The event joins the list as it closes, so the list follows the order of the ENDs;
            // the choice between equal copies later depends on that order.
            if (index == eventIndex) {
                events.push_back(std::move(current));
                current = RawEvent();
                eventIndex = -1;
            }
            // The positions must be cleared with the pop, or the next component at the same depth
            // would be taken for the closed one.
            if (index == ruleIndex)
                ruleIndex = -1;
            if (index == zoneIndex)
                zoneIndex = -1;
            if (stack.back() == "VCALENDAR")
                calendarEnded = true;
            stack.pop_back();
        }
        return;
    }
    if (stack.empty())
        return;
    // Only the innermost component receives the line.
    const int32_t top = static_cast<int32_t>(stack.size()) - 1;
    if (top == eventIndex) {
        EventProperty(p);
    } else if (top == ruleIndex) {
        RawZoneRule& rule = zones.back().rules.back();
        if (p.name == "DTSTART")
            rule.dtstart = std::move(p.value);
        else if (p.name == "TZOFFSETFROM")
            rule.offsetFrom = std::move(p.value);
        else if (p.name == "TZOFFSETTO")
            rule.offsetTo = std::move(p.value);
        else if (p.name == "RRULE" && !rule.hasRrule) {
            // The first RRULE of a rule counts, whereas a repeated start or offset replaces the
            // earlier one.
            rule.rrule = std::move(p.value);
            rule.hasRrule = true;
        } else if (p.name == "RDATE" && rule.rdates.size() < MaxDateLines)
            rule.rdates.push_back(std::move(p.value));
    } else if (top == zoneIndex && p.name == "TZID") {
        zones.back().tzid = std::move(p.value);
    }
}

// Where a property is repeated, the first start, end, duration, recurrence identifier and RRULE
// count, but the last summary, location, UID, status and sequence. Dates are kept as whole
// properties, because reading them later needs their TZID and VALUE parameters.
void Parser::EventProperty(const Property& p)
{
    RawEvent& e = current;
    if (p.name == "DTSTART") {
        if (e.dtstart.name.empty())
            e.dtstart = p;
    } else if (p.name == "DTEND") {
        if (e.dtend.name.empty())
            e.dtend = p;
    } else if (p.name == "DURATION") {
        if (e.duration.name.empty())
            e.duration = p;
    } else if (p.name == "RECURRENCE-ID") {
        if (e.recurrenceId.name.empty())
            e.recurrenceId = p;
    } else if (p.name == "SUMMARY") {
        e.summary = UnescapeText(p.value);
    } else if (p.name == "LOCATION") {
        e.location = UnescapeText(p.value);
    } else if (p.name == "UID") {
        e.uid = Trim(p.value);
    } else if (p.name == "STATUS") {
        e.status = ToUpper(Trim(p.value));
    } else if (p.name == "SEQUENCE") {
        e.sequence = ReadSequence(p.value);
    } else if (p.name == "RRULE") {
        if (!e.hasRrule) {
            e.rrule = p.value;
            e.hasRrule = true;
        }
    } else if (p.name == "RDATE") {
        // The bound is on lines, not dates: one line can carry a long list.
        if (e.rdates.size() < MaxDateLines)
            e.rdates.push_back(p);
    } else if (p.name == "EXDATE") {
        if (e.exdates.size() < MaxDateLines)
            e.exdates.push_back(p);
    }
}

// To be called once after the last line. It keeps an event that the end of the text left open, as
// in a download cut short; calendarEnded is not touched, so the cut still shows.
void Parser::Finish()
{
    if (eventIndex >= 0) {
        events.push_back(std::move(current));
        current = RawEvent();
        eventIndex = -1;
    }
}

// ---- The read ----

Context::Context()
{
    // ParseValue hands out pointers to these two zones, so the values it reads must not outlive
    // the context.
    localZone.kind = 0;
    utcZone.kind = 1;
}

void Context::Begin(const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd)
{
    DYNAMIC_TIME_ZONE_INFORMATION pc{};
    // The PC's zone is used by its key only when it has one and the user has not turned daylight
    // saving off.
    usePcZone = GetDynamicTimeZoneInformation(&pc) != TIME_ZONE_ID_INVALID && pc.TimeZoneKeyName[0] != 0 &&
                !pc.DynamicDaylightTimeDisabled;
    pcZone = pc;
    windowStartLocal = SystemTimeToSeconds(windowStart);
    windowEndLocal = SystemTimeToSeconds(windowEnd);
    // Where the conversion fails, the local value stands in unchanged, so the window has both
    // bounds in any case.
    if (!LocalToUtc(windowStartLocal, windowStartUtc))
        windowStartUtc = windowStartLocal;
    if (!LocalToUtc(windowEndLocal, windowEndUtc))
        windowEndUtc = windowEndLocal;
    int64_t year = 0;
    int32_t month = 0, day = 0;
    CivilFromDays(FloorDiv(windowEndLocal, 86400), year, month, day);
    // Midnight of 1 January two years after the window's last year: a window that ends in 2024
    // gives 2026-01-01.
    zoneHorizon = DaysFromCivil(year + 2, 1, 1) * 86400;
    budget = ReadBudget;
}

// Reads one value with the parameters of its property. The text comes separately because a line
// such as EXDATE holds several values under one set of parameters. False leaves the outputs as
// they were.
bool Context::ParseValue(const Property& property, std::string_view text, int64_t& wall, bool& dateOnly,
                         const Zone*& zone)
{
    DateTimeValue value;
    if (!ParseDateTime(text, property.valueType == "DATE", value))
        return false;
    wall = WallSeconds(value);
    dateOnly = value.dateOnly;
    // The order decides: a Z outranks a TZID, a date is taken in local time whatever its TZID, and
    // a time with neither is local as well.
    if (value.utc)
        zone = &utcZone;
    else if (value.dateOnly)
        zone = &localZone;
    else if (!Trim(property.tzid).empty())
        zone = &ResolveTimeZone(*this, property.tzid);
    else
        zone = &localZone;
    return true;
}

bool Context::OccurrenceBefore(const Occurrence& a, const Occurrence& b) const
{
    if (a.start != b.start)
        return a.start < b.start;
    // An equal index means the very same texts, so the string comparison can be spared.
    if (a.texts == b.texts)
        return false;
    return texts[a.texts].summary < texts[b.texts].summary;
}

// Sorts the list and keeps its first maxCount entries, which are the earliest; cutting before the
// sort would drop the wrong ones. With oneEach, repeated copies go first, so they take no places
// from other occurrences.
void Context::Cut(std::vector<Occurrence>& list, bool oneEach) const
{
    // Copies of one instance share its start and texts, so the instance as the last key puts them side by side.
    auto before = [this](const Occurrence& a, const Occurrence& b) {
        if (OccurrenceBefore(a, b))
            return true;
        return !OccurrenceBefore(b, a) && a.instance < b.instance;
    };
    std::sort(list.begin(), list.end(), before);
    if (oneEach)
        list.erase(std::unique(list.begin(), list.end(),
                               [](const Occurrence& a, const Occurrence& b) { return a.instance == b.instance; }),
                   list.end());
    if (list.size() > maxCount)
        list.resize(static_cast<size_t>(maxCount));
}

namespace {

// The instance a RECURRENCE-ID names, however it is written: its day, or its instant in UTC; the text
// itself where it does not read.
std::string InstanceKey(Context& context, const Property& id)
{
    int64_t wall = 0, utc = 0;
    bool dateOnly = false;
    const Zone* zone = nullptr;
    // The letters keep the kinds of key apart from each other and from the "M" of a master.
    // 20240115 gives D19737 and 20240115T090000Z gives T1705309200; the same instant written in
    // another zone gives the same key.
    if (context.ParseValue(id, id.value, wall, dateOnly, zone)) {
        if (dateOnly)
            return "D" + std::to_string(FloorDiv(wall, 86400));
        if (context.ZoneToUtc(*zone, wall, utc))
            return "T" + std::to_string(utc);
    }
    return "R" + Trim(id.value);
}

// One item of a master's EXDATE lines, by the day of its wall time.
struct Exdate {
    int64_t day = 0;
    int64_t wall = 0;
    bool dateOnly = false;
    // Points to a zone the context handed out.
    const Zone* zone = nullptr;
};

// A master's EXDATE items, read once for all the overrides asked about. A date-time item is converted to
// UTC the first time an override of a day near its own is asked about, and never again: thousands of
// overrides beside a day of thousands of EXDATEs would otherwise convert each of them once per override.
struct Exdates {
    bool masterAllDay = false;
    // instants and converted go by the index in this list, so its order must not change once
    // ReadExdates has returned.
    std::vector<Exdate> items;     // sorted by day
    std::vector<int64_t> dateDays; // the days of the DATE items, sorted
    // Per item: its instant in UTC, or NoInstant for a DATE or a failed conversion. The instants of one
    // day's items are converted together and then sorted among themselves.
    std::vector<int64_t> instants;
    std::vector<char> converted; // by the first item of each day
};

// No real instant can equal it, as years have four digits here, and it sorts before all of them.
constexpr int64_t NoInstant = INT64_MIN;

Exdates ReadExdates(Context& context, const RawEvent& master)
{
    Exdates exdates;
    int64_t masterWall = 0;
    bool masterDate = false;
    const Zone* masterZone = nullptr;
    const Property& start = master.dtstart;
    // True only when the master has a start that can be read and is a date.
    exdates.masterAllDay = !start.name.empty() &&
                           context.ParseValue(start, start.value, masterWall, masterDate, masterZone) && masterDate;
    for (const Property& line : master.exdates) {
        for (const std::string& item : SplitList(line.value)) {
            Exdate e;
            // An item that cannot be read is left out; the rest of its line still counts.
            if (context.ParseValue(line, item, e.wall, e.dateOnly, e.zone)) {
                e.day = FloorDiv(e.wall, 86400);
                exdates.items.push_back(e);
                if (e.dateOnly)
                    exdates.dateDays.push_back(e.day);
            }
        }
    }
    std::sort(exdates.items.begin(), exdates.items.end(),
              [](const Exdate& a, const Exdate& b) { return a.day < b.day; });
    std::sort(exdates.dateDays.begin(), exdates.dateDays.end());
    // Sized after the sort, when the number of items is final; nothing is converted yet.
    exdates.instants.assign(exdates.items.size(), NoInstant);
    exdates.converted.assign(exdates.items.size(), 0);
    return exdates;
}

// Whether the master's EXDATEs name the instance a RECURRENCE-ID names, as the master's own instances are
// excluded: by the day where the master or either value is a date, else by the instant.
bool Excludes(Context& context, Exdates& exdates, const Property& id)
{
    int64_t wall = 0, utc = 0;
    bool dateOnly = false;
    const Zone* zone = nullptr;
    if (!context.ParseValue(id, id.value, wall, dateOnly, zone))
        return false;
    const int64_t day = FloorDiv(wall, 86400);
    // The range of indexes whose items fall on one day, the end not included; both are equal when
    // there are none.
    auto itemsOf = [&](int64_t d) {
        auto from = std::lower_bound(exdates.items.begin(), exdates.items.end(), d,
                                     [](const Exdate& e, int64_t value) { return e.day < value; });
        auto to = std::upper_bound(from, exdates.items.end(), d,
                                   [](int64_t value, const Exdate& e) { return value < e.day; });
        return std::pair<size_t, size_t>(static_cast<size_t>(from - exdates.items.begin()),
                                         static_cast<size_t>(to - exdates.items.begin()));
    };
    if (exdates.masterAllDay || dateOnly) {
        const auto [from, to] = itemsOf(day);
        return from != to;
    }
    // A plain date excludes a timed instance by the day on its own clock. This comes before the
    // conversion to UTC, so it still holds for a time that cannot be converted.
    if (std::binary_search(exdates.dateDays.begin(), exdates.dateDays.end(), day))
        return true;
    if (!context.ZoneToUtc(*zone, wall, utc))
        return false;
    // Two walls of one instant lie less than two days apart, whatever their zones.
    for (int64_t d = day - 2; d <= day + 2; d++) {
        const auto [from, to] = itemsOf(d);
        if (from == to)
            continue;
        const auto first = exdates.instants.begin() + static_cast<ptrdiff_t>(from);
        const auto last = exdates.instants.begin() + static_cast<ptrdiff_t>(to);
        // The flag sits on the day's first item and covers them all, so a day already converted
        // goes straight to the search.
        if (!exdates.converted[from]) {
            for (size_t i = from; i < to; i++) {
                const Exdate& e = exdates.items[i];
                int64_t instant = 0;
                if (!e.dateOnly && context.ZoneToUtc(*e.zone, e.wall, instant))
                    exdates.instants[i] = instant;
            }
            // Sorting the slice breaks the link between an instant and its item, which is
            // harmless: the only use of the instants is the search below.
            std::sort(first, last);
            exdates.converted[from] = 1;
        }
        if (std::binary_search(first, last, utc))
            return true;
    }
    return false;
}

} // namespace

// Does the work of ReadCalendar and may throw. True with no events means a calendar with nothing
// to show; false means that the text could not be read as a calendar, and errorText then gives the
// reason.
bool ReadCalendarText(const std::string& text, const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd,
                      uint64_t maxCount, std::vector<Event>& events, std::wstring* errorText, bool* whole)
{
    events.clear();
    if (errorText)
        errorText->clear();
    // Assumed incomplete until the parse shows otherwise, so every early failure reports it so.
    if (whole)
        *whole = false;
    auto fail = [&](const std::wstring& reason) {
        events.clear();
        if (errorText)
            *errorText = reason;
        return false;
    };

    // Some Windows programs save calendars as UTF-16 with its byte order mark.
    std::string decoded;
    // Refers either to the caller's text or to decoded, which is declared first so that it
    // outlives the view.
    std::string_view body(text);
    if (const wchar_t* encoding = UnreadEncoding(body)) {
        return fail(PlvLang::Format(EncodingText, encoding));
    } else if (body.substr(0, 2) == "\xFF\xFE" || body.substr(0, 2) == "\xFE\xFF") {
        // FE FF marks big-endian units and FF FE little-endian ones; the mark itself is not passed
        // on.
        decoded = Utf16ToUtf8(body.substr(2), body[0] == '\xFE');
        body = decoded;
    } else if (body.substr(0, 3) == "\xEF\xBB\xBF") {
        body.remove_prefix(3);
    }
    const size_t firstVisible = body.find_first_not_of(" \t\r\n");
    if (firstVisible == std::string_view::npos)
        return fail(EmptyText);

    Parser parser;
    // A line can go on in the next one, so it is handled only when a line that does not continue
    // it turns up. "SUMMARY:Team me" followed by " eting" becomes "SUMMARY:Team meeting": the one
    // blank that marks the continuation goes, further ones stay.
    std::string pending;
    size_t at = 0;
    while (at < body.size()) {
        size_t end = body.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = body.size();
        std::string_view physical = body.substr(at, end - at);
        if (!physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
            pending.append(physical.substr(1));
        } else {
            parser.HandleLine(pending);
            pending.assign(physical);
        }
        // CR LF, a lone LF and a lone CR each end one line.
        at = end;
        if (at < body.size())
            at += body[at] == '\r' && at + 1 < body.size() && body[at + 1] == '\n' ? 2 : 1;
    }
    // The last line has no successor to push it out. Finish must follow it, or an END in that line
    // would come too late.
    parser.HandleLine(pending);
    parser.Finish();

    // Judged only after the whole parse, as lines may come before the calendar begins. A first
    // visible character of "<" suggests a web page, such as a login form.
    if (!parser.calendarSeen)
        return fail(body[firstVisible] == '<' ? WebPageText : NotCalendarText);
    // Every VCALENDAR begun has ended: an outer one still open is cut short too.
    if (whole)
        *whole = parser.calendarEnded &&
                 std::find(parser.stack.begin(), parser.stack.end(), "VCALENDAR") == parser.stack.end();

    const int64_t startLocal = SystemTimeToSeconds(windowStart);
    const int64_t endLocal = SystemTimeToSeconds(windowEnd);
    // An empty window or a count of 0 is no error, and by now whole has its answer.
    if (maxCount == 0 || endLocal <= startLocal)
        return true;

    Context context;
    // The context only points at the parser's zones, so the parser must outlive it and take no
    // more lines.
    context.calendarZones = &parser.zones;
    context.maxCount = maxCount;
    context.Begin(windowStart, windowEnd);

    // One instance per UID and RECURRENCE-ID: of several copies (calendars merged, an update written after
    // the original) the highest SEQUENCE counts, and of equal ones the later in the file.
    // The master of a UID is its instance "M".
    std::vector<char> superseded(parser.events.size(), 0);
    // Maps a UID and instance to the index of the best copy so far.
    std::map<std::pair<std::string, std::string>, size_t> instanceAt;
    for (size_t i = 0; i < parser.events.size(); i++) {
        const RawEvent& event = parser.events[i];
        // Without a UID nothing ties two events together, so each one stands on its own.
        if (event.uid.empty())
            continue;
        const std::string instance = event.recurrenceId.name.empty() ? "M" : InstanceKey(context, event.recurrenceId);
        const auto [at, added] = instanceAt.try_emplace({event.uid, instance}, i);
        if (added)
            continue;
        // With sequences 2, 1 and 2 in file order, the second copy loses to the first and the
        // third then replaces the first, since an equal number lets the later one win.
        const bool newer = event.sequence >= parser.events[at->second].sequence;
        superseded[newer ? at->second : i] = 1;
        if (newer)
            at->second = i;
    }
    // These pointers lead into parser.events, which must not grow or move from here on.
    std::unordered_map<std::string, const RawEvent*> masters;
    std::unordered_map<std::string, std::vector<const RawEvent*>> overrides;
    for (const auto& [key, at] : instanceAt) {
        if (key.second == "M")
            masters.emplace(key.first, &parser.events[at]);
        else
            overrides[key.first].push_back(&parser.events[at]);
    }

    // A server that deletes a modified instance raises the series' SEQUENCE and excludes the day, and may
    // leave the old override behind: an override older than its master whose instance the master excludes
    // was deleted. One that is as new as the master stands.
    std::unordered_map<const RawEvent*, Exdates> exdatesOf;
    auto deleted = [&](const RawEvent& event, const RawEvent& master) {
        if (event.sequence >= master.sequence || master.exdates.empty())
            return false;
        // A master's EXDATEs are read when its first doubtful override turns up, and the result
        // serves the others.
        auto found = exdatesOf.find(&master);
        if (found == exdatesOf.end())
            found = exdatesOf.emplace(&master, ReadExdates(context, master)).first;
        return Excludes(context, found->second, event.recurrenceId);
    };
    // The overrides that stand, and of them those that change every later instance of their series too.
    std::vector<char> standing(parser.events.size(), 1);
    std::unordered_map<std::string, std::vector<const RawEvent*>> changes;
    for (size_t i = 0; i < parser.events.size(); i++) {
        const RawEvent& event = parser.events[i];
        if (superseded[i] || event.recurrenceId.name.empty() || event.uid.empty())
            continue;
        // An override whose master is missing cannot be checked for deletion, and stands.
        auto found = masters.find(event.uid);
        if (found == masters.end())
            continue;
        if (deleted(event, *found->second))
            standing[i] = 0;
        else if (event.recurrenceId.range == "THISANDFUTURE")
            changes[event.uid].push_back(&event);
    }

    for (size_t i = 0; i < parser.events.size(); i++) {
        const RawEvent& event = parser.events[i];
        // Cancelled overrides give no event of their own, but they stay in the overrides list that
        // goes to ExpandEvent with their master.
        if (superseded[i] || !standing[i] || event.status == "CANCELLED")
            continue;
        if (event.recurrenceId.name.empty()) {
            auto found = event.uid.empty() ? overrides.end() : overrides.find(event.uid);
            auto changed = event.uid.empty() ? changes.end() : changes.find(event.uid);
            context.ExpandEvent(event, nullptr, found == overrides.end() ? nullptr : &found->second,
                                changed == changes.end() ? nullptr : &changed->second);
        } else {
            // An override is expanded with its master at hand, or with null when the file has
            // none.
            auto found = event.uid.empty() ? masters.end() : masters.find(event.uid);
            context.ExpandEvent(event, found == masters.end() ? nullptr : found->second, nullptr);
        }
    }

    // The limit applies across all events, so the list is sorted and cut again once every event
    // has been expanded. Copies are not merged here.
    context.Cut(context.occurrences, false);
    events.reserve(context.occurrences.size());
    for (const Occurrence& o : context.occurrences) {
        Event event;
        // The range was checked when the occurrence was kept.
        if (!SecondsToSystemTime(o.start, event.start) || !SecondsToSystemTime(o.end, event.end))
            continue;
        const EventTexts& t = context.texts[o.texts];
        event.summary = t.summary;
        event.location = t.location;
        event.uid = t.uid;
        event.allDay = o.allDay;
        events.push_back(std::move(event));
    }
    return true;
}

// The entry that lets no standard exception out: a failed allocation or a text too long to convert
// gives false, no events and the memory message.
bool ReadCalendar(const std::string& text, const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd,
                  uint64_t maxCount, std::vector<Event>& events, std::wstring* errorText, bool* whole)
{
    try {
        return ReadCalendarText(text, windowStart, windowEnd, maxCount, events, errorText, whole);
    } catch (const std::exception&) {
        events.clear();
        // Gives the list's memory back before the message below needs some.
        events.shrink_to_fit();
        if (errorText) {
            try {
                *errorText = NoMemoryText;
            } catch (const std::exception&) {
                // Storing the message can fail for the same lack of memory; the caller then gets
                // false with an empty text.
                errorText->clear();
            }
        }
        return false;
    }
}

} // namespace PlvIcs
