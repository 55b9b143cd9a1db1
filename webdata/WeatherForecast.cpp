/*
 * Turns the service's JSON answer into the current weather, up to twelve coming hours and a
 * summary for each day. The text is first parsed into a tree of JsonValue by recursive calls that
 * share one position in JsonReader. Each element of the time series then becomes a ForecastStep,
 * and ParseForecast draws the current values, the hours and the days from those steps. A step that
 * cannot be read is dropped alone; a document without a usable step fails and leaves an empty
 * Forecast. Times are compared in UTC, and local time serves for the hours shown and for dividing
 * the days.
 */
#include "webdata/Weather.h"

#include "base/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace PlvWeather {

namespace {

// Each nested object or array costs one more recursive call, so this bounds the stack that a
// deeply nested answer can use.
constexpr int MaxDepth = 64;
// File times count units of 100 nanoseconds: 3,600 seconds times 10,000,000.
constexpr uint64_t Hour = 36000000000ULL;
// FetchForecast stores these phrases in the meta file, which keeps printable ASCII only, and they
// are translated after being read back. Any other character would be lost on the way and the
// phrase would no longer match its translation.
constexpr const wchar_t* Unreadable = L"not a forecast (unreadable JSON)";
constexpr const wchar_t* NoSeries = L"not a forecast (no time series)";
constexpr const wchar_t* NoStep = L"not a forecast (no readable step)";

// What weather can be, with room to spare: the coldest air ever measured was -89.2 degrees Celsius
// (Vostok), the hottest 56.7 (Death Valley), the most rain of one day 1,825 mm (Foc-Foc). A step
// beyond them is a fault of the service, not weather: it is not read, rather than shown as a number
// no thermometer shows (1e300 degrees would print as the lowest 64-bit integer).
constexpr double ColdestAir = -100;
constexpr double HottestAir = 70;
constexpr double MostRain = 2000; // millimetres in the one or six hours of a step

struct ForecastStep {
    uint64_t time = 0;
    double temperature = 0;
    // Tells a measured 0 degrees from a missing temperature, which is stored as 0 too.
    bool hasTemperature = false;
    std::wstring symbol1, symbol6, symbol12;
    // Negative means no amount is known; 0 is a known dry period.
    double rain1 = -1;
    double rain6 = -1;
};

// Three bytes are enough, because a code comes from four hex digits and cannot exceed 0xFFFF. 0xE5
// becomes C3 A5.
void AppendUtf8(std::string& text, unsigned code)
{
    if (code < 0x80) {
        text += (char)code;
    } else if (code < 0x800) {
        text += (char)(0xC0 | (code >> 6));
        text += (char)(0x80 | (code & 0x3F));
    } else {
        text += (char)(0xE0 | (code >> 12));
        text += (char)(0x80 | ((code >> 6) & 0x3F));
        text += (char)(0x80 | (code & 0x3F));
    }
}

// On a mismatch the position stays where it was, so the caller can try the next word. The position
// must not lie past the end of the bytes, or compare throws.
bool Literal(JsonReader& reader, const char* word)
{
    const size_t length = strlen(word);
    if (reader.bytes.compare(reader.at, length, word) != 0)
        return false;
    reader.at += length;
    return true;
}

// Accepts null and values of other kinds, so that lookups can be chained without tests between
// them. Of two members with the same name the first is taken.
const JsonValue* Member(const JsonValue* value, const char* name)
{
    if (!value || value->kind != JsonValue::Object)
        return nullptr;
    for (const auto& member : value->members) {
        if (member.first == name)
            return &member.second;
    }
    return nullptr;
}

double NumberOr(const JsonValue* value, double fallback)
{
    return value && value->kind == JsonValue::Number ? value->number : fallback;
}

// Uses the time zone set on this PC. If the conversion to it fails, the UTC time is returned
// instead.
SYSTEMTIME LocalTime(uint64_t time)
{
    FILETIME file{(DWORD)time, (DWORD)(time >> 32)};
    SYSTEMTIME utc{}, local{};
    if (!FileTimeToSystemTime(&file, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return utc;
    return local;
}

// A step needs a readable time and a data member. A missing temperature, symbol or rain amount is
// allowed, but a value outside the limits refuses the whole step.
bool ReadStep(const JsonValue& element, ForecastStep& step)
{
    if (element.kind != JsonValue::Object || element.members.empty())
        return false;
    const JsonValue* time = Member(&element, "time");
    if (!time || time->kind != JsonValue::String || !ParseForecastTime(time->text, step.time))
        return false;
    const JsonValue* data = Member(&element, "data");
    if (!data)
        return false;
    const JsonValue* temperature = JsonPath(data, {"instant", "details", "air_temperature"});
    step.hasTemperature = temperature && temperature->kind == JsonValue::Number;
    step.temperature = step.hasTemperature ? temperature->number : 0;
    step.symbol1 = JsonText(JsonPath(data, {"next_1_hours", "summary", "symbol_code"}));
    step.symbol6 = JsonText(JsonPath(data, {"next_6_hours", "summary", "symbol_code"}));
    step.symbol12 = JsonText(JsonPath(data, {"next_12_hours", "summary", "symbol_code"}));
    // An amount the service leaves out reads as -1, none known; one it gives must be one rain can be.
    auto rain = [&](const char* period, double& amount) {
        amount = NumberOr(JsonPath(data, {period, "details", "precipitation_amount"}), -1);
        return amount == -1 || (amount >= 0 && amount <= MostRain);
    };
    const bool air = !step.hasTemperature || (step.temperature >= ColdestAir && step.temperature <= HottestAir);
    // A refused one-hour amount leaves the six-hour one unread, which does not matter, as the
    // caller drops the step.
    return rain("next_1_hours", step.rain1) && rain("next_6_hours", step.rain6) && air;
}

// Clears what was already filled in, such as the update time, so a failed parse never leaves half
// a forecast. It returns false so that callers can return its result directly.
bool Fail(Forecast& forecast, std::wstring* error, const wchar_t* text)
{
    forecast = Forecast();
    if (error)
        *error = text;
    return false;
}

} // namespace

void SkipJsonSpace(JsonReader& reader)
{
    while (reader.at < reader.bytes.size()) {
        const char c = reader.bytes[reader.at];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return;
        ++reader.at;
    }
}

// On success the position is just behind the closing quote. On failure it has not moved, though
// text may hold a part.
bool ParseJsonString(JsonReader& reader, std::string& text)
{
    text.clear();
    const std::string& bytes = reader.bytes;
    if (reader.at >= bytes.size() || bytes[reader.at] != '"')
        return false;
    size_t at = reader.at + 1;
    while (at < bytes.size()) {
        const char c = bytes[at++];
        if (c == '"') {
            reader.at = at;
            return true;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (at >= bytes.size())
            return false;
        const char escape = bytes[at++];
        switch (escape) {
        case 'b': text += '\b'; break;
        case 'f': text += '\f'; break;
        case 'n': text += '\n'; break;
        case 'r': text += '\r'; break;
        case 't': text += '\t'; break;
        case 'u': {
            // at is never past the end here, so the subtraction cannot wrap around.
            if (bytes.size() - at < 4)
                return false;
            unsigned code = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = PlvText::HexDigit(static_cast<unsigned char>(bytes[at + i]));
                if (digit < 0)
                    return false;
                code = code * 16 + digit;
            }
            at += 4;
            // Each surrogate is written on its own: symbol codes and times are ASCII, so pairs never matter.
            AppendUtf8(text, code);
            break;
        }
        // Covers the quote, the backslash and the slash, which stand for themselves; an unknown
        // escape is accepted the same way.
        default: text += escape; break;
        }
    }
    return false;
}

// Skips leading space, reads one value and leaves the position just behind it. A failure at any
// depth is passed up and ends the whole parse, with value possibly half filled.
bool ParseJsonValue(JsonReader& reader, JsonValue& value, int depth)
{
    value = JsonValue();
    if (depth > MaxDepth)
        return false;
    SkipJsonSpace(reader);
    const std::string& bytes = reader.bytes;
    if (reader.at >= bytes.size())
        return false;
    const char c = bytes[reader.at];
    if (c == '{') {
        value.kind = JsonValue::Object;
        ++reader.at;
        SkipJsonSpace(reader);
        if (reader.at < bytes.size() && bytes[reader.at] == '}') {
            ++reader.at;
            return true;
        }
        for (;;) {
            SkipJsonSpace(reader);
            std::string name;
            if (!ParseJsonString(reader, name))
                return false;
            SkipJsonSpace(reader);
            if (reader.at >= bytes.size() || bytes[reader.at] != ':')
                return false;
            ++reader.at;
            // The member is added first and its value parsed in place, which avoids copying whole
            // subtrees. The reference stays good because the inner call adds only to that value's
            // own lists.
            value.members.emplace_back(std::move(name), JsonValue());
            if (!ParseJsonValue(reader, value.members.back().second, depth + 1))
                return false;
            SkipJsonSpace(reader);
            if (reader.at >= bytes.size())
                return false;
            // After a comma the loop demands another name, so {"a":1,} is refused. Arrays do the
            // same with a value.
            const char next = bytes[reader.at++];
            if (next == '}')
                return true;
            if (next != ',')
                return false;
        }
    }
    if (c == '[') {
        value.kind = JsonValue::Array;
        ++reader.at;
        SkipJsonSpace(reader);
        if (reader.at < bytes.size() && bytes[reader.at] == ']') {
            ++reader.at;
            return true;
        }
        for (;;) {
            value.items.emplace_back();
            if (!ParseJsonValue(reader, value.items.back(), depth + 1))
                return false;
            SkipJsonSpace(reader);
            if (reader.at >= bytes.size())
                return false;
            const char next = bytes[reader.at++];
            if (next == ']')
                return true;
            if (next != ',')
                return false;
        }
    }
    if (c == '"') {
        value.kind = JsonValue::String;
        return ParseJsonString(reader, value.text);
    }
    if (Literal(reader, "true")) {
        value.kind = JsonValue::Bool;
        value.flag = true;
        return true;
    }
    if (Literal(reader, "false")) {
        value.kind = JsonValue::Bool;
        return true;
    }
    // The fresh JsonValue set at the top stands for null.
    if (Literal(reader, "null"))
        return true;
    // strtod needs a terminated text: a copy of the number's possible span (at most a few hundred bytes
    // in any real document) keeps it from running past the input.
    const size_t span = bytes.find_first_of(",]} \t\r\n", reader.at);
    const std::string number = bytes.substr(reader.at, span == std::string::npos ? std::string::npos : span - reader.at);
    char* end = nullptr;
    const double read = strtod(number.c_str(), &end);
    if (end == number.c_str())
        return false;
    // "nan", "inf" and overflowing numbers would become temperatures that spoil every sum.
    if (!std::isfinite(read))
        return false;
    value.kind = JsonValue::Number;
    value.number = read;
    // Moves on only by what strtod used. From "12abc" it takes two characters, and an enclosing
    // object or array then refuses the "a".
    reader.at += end - number.c_str();
    return true;
}

// Gives null as soon as one name is missing or a value on the way is not an object.
const JsonValue* JsonPath(const JsonValue* value, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        value = Member(value, name);
        if (!value)
            return nullptr;
    }
    return value;
}

// Each byte becomes one unit without UTF-8 decoding, which is enough for ASCII symbol codes. A
// missing value or one of another kind gives an empty text.
std::wstring JsonText(const JsonValue* value)
{
    if (!value || value->kind != JsonValue::String)
        return {};
    std::wstring text;
    text.reserve(value->text.size());
    for (char c : value->text)
        text += (wchar_t)(unsigned char)c;
    return text;
}

bool ParseForecastTime(const std::string& text, uint64_t& time)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Seconds may be left out and then count as 0. What follows them, such as "Z", is not looked
    // at, so the time is taken as UTC.
    if (sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour, &minute, &second) < 5)
        return false;
    // The limits also make the casts to WORD below exact. A day that its month lacks, such as 30
    // February, passes here and is refused by SystemTimeToFileTime.
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    SYSTEMTIME system{};
    system.wYear = (WORD)year;
    system.wMonth = (WORD)month;
    system.wDay = (WORD)day;
    system.wHour = (WORD)hour;
    system.wMinute = (WORD)minute;
    system.wSecond = (WORD)second;
    FILETIME file{};
    if (!SystemTimeToFileTime(&system, &file))
        return false;
    time = ((uint64_t)file.dwHighDateTime << 32) | file.dwLowDateTime;
    return true;
}

uint64_t Now()
{
    FILETIME file{};
    GetSystemTimeAsFileTime(&file);
    return ((uint64_t)file.dwHighDateTime << 32) | file.dwLowDateTime;
}

// A time of 0 means now, and error may be null. On success error is left untouched.
bool ParseForecast(const ForecastCache& cache, Forecast& forecast, std::wstring* error, uint64_t time)
{
    forecast = Forecast();
    JsonValue root;
    JsonReader reader{cache.json};
    // Text after the root value is not examined.
    if (cache.json.empty() || !ParseJsonValue(reader, root, 0) || root.kind != JsonValue::Object)
        return Fail(forecast, error, Unreadable);
    const JsonValue* series = JsonPath(&root, {"properties", "timeseries"});
    if (!series || series->kind != JsonValue::Array || series->items.empty())
        return Fail(forecast, error, NoSeries);
    // The update time is optional: without a readable one, forecast.updated keeps its default.
    const JsonValue* updated = JsonPath(&root, {"properties", "meta", "updated_at"});
    uint64_t updatedAt = 0;
    if (updated && updated->kind == JsonValue::String && ParseForecastTime(updated->text, updatedAt))
        forecast.updated = {(DWORD)updatedAt, (DWORD)(updatedAt >> 32)};
    const uint64_t at = time ? time : Now();

    std::vector<ForecastStep> steps;
    for (const JsonValue& element : series->items) {
        ForecastStep step;
        if (ReadStep(element, step))
            steps.push_back(std::move(step));
    }
    if (steps.empty())
        return Fail(forecast, error, NoStep);

    // The current step is the last one in the list that has begun: with steps at 10, 11 and 12
    // o'clock and the time 11:40, it is the one at 11. If all lie ahead, the first is used.
    size_t current = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].time <= at)
            current = i;
    }
    const ForecastStep& now = steps[current];
    forecast.temperature = now.temperature;
    // The shortest period that has a symbol describes the present best.
    forecast.symbol = !now.symbol1.empty() ? now.symbol1 : !now.symbol6.empty() ? now.symbol6 : now.symbol12;
    // An unknown amount, -1, is shown as no rain.
    forecast.precipitation = now.rain1 > 0 ? now.rain1 : 0;

    // Steps without a one-hour symbol or a temperature are passed over and do not count towards
    // the twelve.
    for (size_t i = current + 1; i < steps.size() && forecast.hours.size() < 12; ++i) {
        if (steps[i].hasTemperature && !steps[i].symbol1.empty())
            forecast.hours.push_back({LocalTime(steps[i].time), steps[i].temperature, steps[i].symbol1});
    }

    // Runs parallel to forecast.days: every new day must add an entry to both.
    std::vector<int> bestDistance;
    uint64_t gate = 0;
    for (size_t i = current; i < steps.size(); ++i) {
        const ForecastStep& step = steps[i];
        const SYSTEMTIME local = LocalTime(step.time);
        size_t d = 0;
        while (d < forecast.days.size() && !(forecast.days[d].date.wYear == local.wYear &&
                                             forecast.days[d].date.wMonth == local.wMonth &&
                                             forecast.days[d].date.wDay == local.wDay))
            ++d;
        if (d == forecast.days.size()) {
            ForecastDay day;
            day.date.wYear = local.wYear;
            day.date.wMonth = local.wMonth;
            day.date.wDayOfWeek = local.wDayOfWeek;
            day.date.wDay = local.wDay;
            // The extremes start reversed so that the first temperature replaces both. A day that
            // gets none keeps minimum above maximum, and that is how it is recognised and dropped
            // at the end.
            day.minimum = 1000000000;
            day.maximum = -1000000000;
            forecast.days.push_back(day);
            // Larger than any real distance from noon, which is at most 12, so the first symbol is
            // taken whatever its hour.
            bestDistance.push_back(99);
        }
        ForecastDay& day = forecast.days[d];
        if (step.hasTemperature) {
            day.minimum = std::min(day.minimum, step.temperature);
            day.maximum = std::max(day.maximum, step.temperature);
        }
        // A day is better described by a longer period, so the one-hour symbol comes last here,
        // unlike for the current weather.
        const std::wstring& candidate = !step.symbol6.empty() ? step.symbol6
                                      : !step.symbol12.empty() ? step.symbol12 : step.symbol1;
        // The symbol nearest to local noon wins. On a tie the earlier step stays: 11 o'clock is
        // kept over 13.
        const int distance = std::abs((int)local.wHour - 12);
        if (!candidate.empty() && distance < bestDistance[d]) {
            day.symbol = candidate;
            bestDistance[d] = distance;
        }
        // gate is the end of the period whose rain is already counted, so overlapping amounts are
        // not added twice. A six-hour amount at 18:00 moves it to midnight, and a step at 19:00
        // adds nothing. The whole amount goes to the local day on which its step begins.
        if (step.time >= gate) {
            if (step.rain1 >= 0) {
                day.precipitation += step.rain1;
                gate = step.time + Hour;
            } else if (step.rain6 >= 0) {
                day.precipitation += step.rain6;
                gate = step.time + 6 * Hour;
            }
        }
    }
    std::vector<ForecastDay> kept;
    for (ForecastDay& day : forecast.days) {
        if (day.minimum <= day.maximum)
            kept.push_back(std::move(day));
    }
    forecast.days = std::move(kept);
    // Set only here, after every failure has returned through Fail.
    forecast.valid = true;
    return true;
}

} // namespace PlvWeather
