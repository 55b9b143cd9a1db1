// The weather model: the cities table and place lookup, coordinates, the JSON reader and the forecast
// reader's edge cases (the run's zone is UTC), and hostile documents.
#include "webdata/Weather.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

using namespace PlvWeather;

namespace {

// ---- Cities ----

CityTable Table()
{
    // The rows mix both line endings and cover the odd cases: a comment, unreadable numbers, stray
    // backslashes, a line of five fields and one of eight.
    CityTable table;
    ParseCities("# comment\r\n"
                "M\\u00fcnchen\tmuenchen\tDE\t48.1374\t11.5755\t1488202\r\n"
                "Porto\tporto\tPT\tx\t-8.61\tmany\r\n"
                "Back\\\\slash\\q\tzz\tXX\t1\t2\t3\n"
                "Five\tfive\tXX\t1\t2\n"
                "Oporto\tporto\tPT\t41.15\t-8.61\t237591\textra\tfields\n",
                table);
    return table;
}

TEST(WeatherCities, RowsKeepTheirTextsAndNumbers)
{
    const CityTable table = Table();
    // Of the six lines the comment and "Five" give no row: a place needs six fields. Unreadable
    // numbers do not cost a row its place, so "Porto" stays as row 1.
    ASSERT_EQ(table.rows.size(), 4u);
    EXPECT_EQ(table.rows[0].name, L"M\u00fcnchen");
    EXPECT_EQ(table.rows[0].country, L"DE");
    EXPECT_DOUBLE_EQ(table.rows[0].latitude, 48.1374);
    EXPECT_EQ(table.rows[0].population, 1488202);
    // Unreadable numbers are 0; a lone backslash is kept, a doubled one is one.
    EXPECT_EQ(table.rows[1].latitude, 0);
    EXPECT_EQ(table.rows[1].population, 0);
    EXPECT_EQ(table.rows[2].name, L"Back\\slash\\q");
    EXPECT_EQ(table.rows[3].name, L"Oporto");
    EXPECT_EQ(table.rows[3].population, 237591);
    // The seventh field is the region; the six before it read as without it.
    EXPECT_EQ(table.rows[3].region, L"extra");
    EXPECT_EQ(table.rows[0].region, L"");
}

// The typed text is trimmed, folded and compared with the start of either name; what follows the
// last comma must be the country, spaces in it ignored. Nothing after the comma means any country,
// while an empty name finds nothing. A row that matches by both names, as "mu" does with munchen
// and muenchen, is listed once.
TEST(WeatherCities, FindMatchesNameOrSecondNameIgnoringAccentsAndCase)
{
    const CityTable table = Table();
    struct Case {
        const wchar_t* typed;
        std::vector<std::wstring> names;
    } cases[] = {
        {L"m\u00fcnchen", {L"M\u00fcnchen"}},
        {L"muenchen", {L"M\u00fcnchen"}},
        {L"  MU  ", {L"M\u00fcnchen"}},
        {L"m\u00dcNCHEN, De", {L"M\u00fcnchen"}},
        {L"porto", {L"Porto", L"Oporto"}}, // the second row by its second name
        {L"porto, p t", {L"Porto", L"Oporto"}},
        {L"porto,", {L"Porto", L"Oporto"}},
        {L"porto, de", {}},
        {L", pt", {}},
        {L"", {}},
        {L"m\u00fcnchenx", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> names;
        for (const City& city : FindCities(table, c.typed, 60))
            names.push_back(city.name);
        EXPECT_EQ(names, c.names) << testing::PrintToString(std::wstring(c.typed));
    }
    // The last argument caps the result: two rows match "porto", one is returned.
    EXPECT_EQ(FindCities(table, L"porto", 1).size(), 1u);
}

// Places as the table holds them, largest first: names that others begin with, alike names, second names.
CityTable Places()
{
    // The order of these lines matters: the tests below expect equal matches in the order of the
    // table. A seventh field, where there is one, is the region that tells places of the same name
    // apart.
    CityTable table;
    ParseCities("Cairo\t\\u0627\\u0644\\u0642\\u0627\\u0647\\u0631\\u0629\tEG\t30.06\t31.25\t7734614\n"
                "Saint Petersburg\tSankt-Peterburg\tRU\t59.94\t30.31\t5028000\n"
                "Bucharest\tBucure\\u0219ti\tRO\t44.43\t26.11\t1877155\n"
                "St. Petersburg\t\tUS\t27.77\t-82.68\t257083\tFL\n"
                "Springfield\t\tUS\t37.22\t-93.30\t166810\tMO\n"
                "Springfield\t\tUS\t42.10\t-72.59\t154341\tMA\n"
                "Kairouan\t\tTN\t35.68\t10.10\t119794\n"
                "Grahamstown\t\tZA\t-33.30\t26.53\t91548\n"
                "Bucha\t\\u0411\\u0443\\u0447\\u0430\tUA\t50.54\t30.21\t42279\n"
                "Graham\t\tUS\t47.05\t-122.29\t23491\tWA\n"
                "Washington, D.C.\tWashington D.C.\tUS\t38.90\t-77.04\t601723\tDC\n",
                table);
    return table;
}

// Matches come in two groups, each in table order: first the rows whose name or second name is
// exactly the typed one, then those that only begin with it. "Graham" therefore puts the smaller
// Graham before Grahamstown, while "Grah" is nobody's whole name and leaves Grahamstown first. A
// region may stand between name and country, but the last part is read as the country, so
// "Springfield, MO" finds nothing.
TEST(WeatherCities, PlacesNamedJustAsTypedComeFirst)
{
    const CityTable table = Places();
    struct Case {
        const wchar_t* typed;
        std::vector<std::wstring> lines; // name and region
    } cases[] = {
        {L"Graham", {L"Graham WA", L"Grahamstown "}},
        {L"graham", {L"Graham WA", L"Grahamstown "}},
        {L"Bucha", {L"Bucha ", L"Bucharest "}},
        {L"\u0431\u0443\u0447\u0430", {L"Bucha "}}, // by its second name
        {L"Bucuresti", {L"Bucharest "}},
        {L"Grah", {L"Grahamstown ", L"Graham WA"}}, // no whole name: the table's order
        {L"Springfield, MO, us", {L"Springfield MO"}},
        {L"Springfield, ma , US", {L"Springfield MA"}},
        {L"Springfield, MO", {}}, // MO is no country
        {L"Springfield, US", {L"Springfield MO", L"Springfield MA"}},
        {L"Washington, D.C.", {}},
        {L"Washington, D.C., US", {L"Washington, D.C. DC"}},
        {L"Washington, DC, US", {L"Washington, D.C. DC"}},
    };
    for (const Case& c : cases) {
        // The region is joined on because the two Springfields differ in nothing else that is
        // compared here; a row without one leaves a trailing space.
        std::vector<std::wstring> lines;
        for (const City& city : FindCities(table, c.typed, 60))
            lines.push_back(city.name + L" " + city.region);
        EXPECT_EQ(lines, c.lines) << testing::PrintToString(std::wstring(c.typed));
    }
    // The cap must apply after the whole names are moved forward. Cutting the table's order at one
    // row would return Grahamstown, which stands above Graham.
    EXPECT_EQ(FindCities(table, L"graham", 1).front().name, L"Graham") << "the whole name within the count";
}

// OK without a pick takes a place only when the text names it whole, with its country (as the place list
// writes its line), and no other place has that name there.
TEST(WeatherCities, APlaceIsTakenUnpickedOnlyWhenNamedWholeWithItsCountry)
{
    const CityTable table = Places();
    struct Case {
        const wchar_t* typed;
        const wchar_t* name; // null: none taken
        const wchar_t* region;
    } cases[] = {
        {L"Kairo", nullptr, nullptr},           // Kairouan only begins so
        {L"St. Petersburg", nullptr, nullptr},  // one place of the name, but which country's is not said
        {L"Springfield", nullptr, nullptr},
        {L"Springfield, US", nullptr, nullptr}, // two of them
        {L"Graham", nullptr, nullptr},
        {L"Grah, US", nullptr, nullptr},
        {L"", nullptr, nullptr},
        {L", US", nullptr, nullptr},
        {L"St. Petersburg, US", L"St. Petersburg", L"FL"},
        {L"st. petersburg, fl, us", L"St. Petersburg", L"FL"},
        {L"Sankt-Peterburg, RU", L"Saint Petersburg", L""},
        {L"Springfield, MO, US", L"Springfield", L"MO"},
        {L"Springfield, MA, US", L"Springfield", L"MA"},
        {L"Springfield, TX, US", nullptr, nullptr},
        {L"Graham, US", L"Graham", L"WA"},
        {L"  bucuresti , ro ", L"Bucharest", L""},
        {L"Washington, D.C., US", L"Washington, D.C.", L"DC"},
    };
    for (const Case& c : cases) {
        City city;
        // A marker that shows whether FindPlace wrote to its output: when it takes no place, the
        // caller's city must stay as it was.
        city.name = L"untouched";
        const bool found = FindPlace(table, c.typed, city);
        EXPECT_EQ(found, c.name != nullptr) << testing::PrintToString(std::wstring(c.typed));
        EXPECT_EQ(city.name, c.name ? c.name : L"untouched") << testing::PrintToString(std::wstring(c.typed));
        // The region is compared only for a place that was taken, since c.region is null in the
        // other rows.
        if (c.name) {
            EXPECT_EQ(city.region, c.region) << testing::PrintToString(std::wstring(c.typed));
        }
    }
}

// The folding that lets a plain keyboard find accented names: accents go, capitals become small,
// and the spaces between words stay.
TEST(WeatherCities, NormalizeNameDropsMarksAndCase)
{
    EXPECT_EQ(NormalizeName(L"\u00c9COLE \u00e0 L\u00e0"), L"ecole a la");
    EXPECT_EQ(NormalizeName(L""), L"");
}

// ---- Coordinates ----

TEST(WeatherPlaces, ParseLatLonReadsOnlyWholeValidPairs)
{
    // A comma can be the decimal sign or the separator. With a semicolon between the numbers
    // "48,1374; 11,5755" is clear; with commas in both roles the text is refused rather than
    // guessed at. The limits of 90 and 180 degrees are themselves valid, and anything left over
    // after a number spoils the pair.
    struct Case {
        const wchar_t* text;
        bool ok;
        double latitude, longitude;
    } cases[] = {
        {L"48,1374; 11,5755", true, 48.1374, 11.5755},
        {L"59.91,10.75", true, 59.91, 10.75},
        {L"  59.91 \t 10.75 ", true, 59.91, 10.75},
        {L"-90,180", true, -90, 180},
        {L"90.0001,0", false, 0, 0},
        {L"0,-180.5", false, 0, 0},
        {L"48,1374, 11,5755", false, 0, 0},
        {L"59.91", false, 0, 0},
        {L"59.91,", false, 0, 0},
        {L"59.91x,10", false, 0, 0},
        {L"nan 10", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Both start at -1 so that a refusal can be seen to leave the outputs alone, even where
        // only the second number is bad.
        double latitude = -1, longitude = -1;
        EXPECT_EQ(ParseLatLon(c.text, latitude, longitude), c.ok) << testing::PrintToString(std::wstring(c.text));
        EXPECT_DOUBLE_EQ(latitude, c.ok ? c.latitude : -1) << testing::PrintToString(std::wstring(c.text));
        EXPECT_DOUBLE_EQ(longitude, c.ok ? c.longitude : -1);
    }
}

TEST(WeatherPlaces, RoundLatLonFineAndCoarseHalvesAwayFromZero)
{
    // Fine keeps four decimals, coarse two. The negative longitudes are the halves: -0.125 is
    // exact in binary, times 100 it is -12.5, and away from zero that gives -13, so -0.13.
    // Rounding halves up or to even would give -0.12.
    double latitude = 59.913868, longitude = -10.75225;
    RoundLatLon(latitude, longitude, false);
    EXPECT_DOUBLE_EQ(latitude, 59.9139);
    EXPECT_DOUBLE_EQ(longitude, -10.7523);
    // The values are rounded in place, so the coarse round needs fresh input.
    latitude = 59.913868;
    longitude = -0.125;
    RoundLatLon(latitude, longitude, true);
    EXPECT_DOUBLE_EQ(latitude, 59.91);
    EXPECT_DOUBLE_EQ(longitude, -0.13);
}

// ---- JSON ----

bool Read(const std::string& text, JsonValue& value)
{
    // The root value is read at depth 0, the start of the count that the nesting test checks.
    // Success says only that one value was read, not that the text ended there.
    JsonReader reader{text};
    return ParseJsonValue(reader, value, 0);
}

// The reader is looser than JSON about how a number is written but strict about its value: one
// that is not finite is refused, including 1e999, which overflows to infinity. One bad element
// fails the whole document.
TEST(WeatherJson, ReadsValuesAndRefusesBrokenOnes)
{
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {" {\"a\" : [1, -2.5e1, true, false, null, \"x\"], \"b\": {}} ", true},
        {"[]", true},
        {"+1", true},      // strtod's forms beyond JSON
        {"0x10", true},
        {"{\"a\":1,}", false}, // a name must follow the comma
        {"[1,]", false},
        {"[1 2]", false},
        {"{\"a\" 1}", false},
        {"{1:2}", false},
        {"\"open", false},
        {"[", false},
        {"", false},
        {"nan", false}, // never a temperature
        {"[inf]", false},
        {"[-infinity]", false},
        {"[1e999]", false},
        {"[-1e999]", false},
        {"truex", true}, // bytes after the root are not examined
    };
    for (const Case& c : cases) {
        JsonValue value;
        EXPECT_EQ(Read(c.text, value), c.ok) << c.text;
    }
    JsonValue value;
    ASSERT_TRUE(Read("{\"a\":{\"b\":[0x10, 2]}, \"a\":\"second\"}", value));
    // JsonPath goes down by member names and takes the first "a", an object; had the second won,
    // "b" would not be found in its string. A missing name gives null.
    const JsonValue* first = JsonPath(&value, {"a", "b"});
    ASSERT_NE(first, nullptr); // the first of two members of one name
    ASSERT_EQ(first->items.size(), 2u);
    EXPECT_EQ(first->items[0].number, 16);
    EXPECT_EQ(JsonPath(&value, {"a", "c"}), nullptr);
    // The first "a" is an object, and JsonText gives an empty string for a value that is not text.
    EXPECT_EQ(JsonText(JsonPath(&value, {"a"})), L"");
}

// With 65 brackets the innermost array is at depth 64, the last one allowed; the 66th would be at
// 65. The limit bounds the recursion, so 100000 brackets end in a refusal instead of using up the
// stack.
TEST(WeatherJson, NestingStopsBelow64Levels)
{
    JsonValue value;
    EXPECT_TRUE(Read(std::string(65, '[') + std::string(65, ']'), value)); // depths 0..64
    EXPECT_FALSE(Read(std::string(66, '[') + std::string(66, ']'), value));
    EXPECT_FALSE(Read(std::string(100000, '['), value));
}

TEST(WeatherJson, StringEscapes)
{
    struct Case {
        std::string text;
        std::string bytes;
    } cases[] = {
        {"\"\\u00e9\"", "\xC3\xA9"},
        {"\"\\ud83d\\ude00\"", "\xED\xA0\xBD\xED\xB8\x80"}, // surrogates each on their own
        {"\"\\u0041\\u20AC\"", "A\xE2\x82\xAC"},
        {"\"\\b\\f\\n\\r\\t\\\"\\\\\\/\\q\"", "\b\f\n\r\t\"\\/q"},
        {"\"raw \xC3\xA9\x01\"", "raw \xC3\xA9\x01"},
    };
    for (const Case& c : cases) {
        JsonValue value;
        ASSERT_TRUE(Read(c.text, value)) << c.text;
        EXPECT_EQ(value.text, c.bytes) << c.text;
    }
    JsonValue value;
    // Exactly four hex digits are needed: here a quote stands where the fourth should be, and in
    // the next line the text ends inside the escape.
    EXPECT_FALSE(Read("\"\\u00e\"", value));
    EXPECT_FALSE(Read("\"\\u00", value));
}

// ---- Forecast times and the reader ----

uint64_t Utc(int year, int month, int day, int hour, int minute)
{
    // Gives the time as one 64-bit count of 100-nanosecond ticks since 1601, the form the forecast
    // functions take. A date that Windows refuses leaves the FILETIME at zero, so the result is 0.
    SYSTEMTIME system = {};
    system.wYear = (WORD)year;
    system.wMonth = (WORD)month;
    system.wDay = (WORD)day;
    system.wHour = (WORD)hour;
    system.wMinute = (WORD)minute;
    FILETIME file = {};
    SystemTimeToFileTime(&system, &file);
    return ((uint64_t)file.dwHighDateTime << 32) | file.dwLowDateTime;
}

// Seconds may be missing, minutes may not. The date must exist: 30 February and hour 24 are
// refused, and so is 1600, because FILETIME starts in 1601.
TEST(WeatherForecast, TimesNeedYearToMinute)
{
    struct Case {
        const char* text;
        bool ok;
        uint64_t time;
    } cases[] = {
        {"2024-06-01T10:00:00Z", true, Utc(2024, 6, 1, 10, 0)},
        {"2024-06-01T10:05Z", true, Utc(2024, 6, 1, 10, 5)},
        {"2024-06-01", false, 0},
        {"2024-06-01T10", false, 0},
        {"2024-02-30T10:00Z", false, 0},
        {"2024-06-01T24:00Z", false, 0},
        {"1600-12-31T10:00Z", false, 0},
    };
    for (const Case& c : cases) {
        uint64_t time = 0;
        EXPECT_EQ(ParseForecastTime(c.text, time), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(time, c.time) << c.text;
        }
    }
}

// Builds one step of the time series; a null argument leaves its block out. The one-hour block has
// the fixed symbol "h", so a test can tell whether a symbol came from it or from the six-hour
// block. The temperature and rain go in as raw text, which lets a test pass "nan" or 1e400.
std::string Step(const char* time, const char* temperature, const char* symbol6, const char* rain1 = nullptr)
{
    std::string data = "{";
    if (temperature)
        data += std::string("\"instant\":{\"details\":{\"air_temperature\":") + temperature + "}},";
    if (rain1)
        data += std::string("\"next_1_hours\":{\"summary\":{\"symbol_code\":\"h\"},\"details\":{"
                            "\"precipitation_amount\":") + rain1 + "}},";
    if (symbol6)
        data += std::string("\"next_6_hours\":{\"summary\":{\"symbol_code\":\"") + symbol6 + "\"}},";
    // Each block ends with a comma, and the reader refuses a comma before a closing brace. With
    // all blocks left out, data is still "{" and nothing is removed.
    if (data.back() == ',')
        data.pop_back();
    return std::string("{\"time\":\"") + time + "\",\"data\":" + data + "}}";
}

// Joins the steps in the order given, sorted or not, under a fixed update time of 09:00 on 1 June
// 2024.
std::string Document(const std::vector<std::string>& steps)
{
    std::string series;
    for (const std::string& step : steps)
        series += (series.empty() ? "" : ",") + step;
    return "{\"properties\":{\"meta\":{\"updated_at\":\"2024-06-01T09:00:00Z\"},\"timeseries\":[" + series + "]}}";
}

// Wraps the document in a cache entry with no other field set. The time "at" stands in for the
// present moment, so results do not depend on when the tests run.
bool Parse(const std::string& document, Forecast& forecast, std::wstring& error, uint64_t at)
{
    ForecastCache cache;
    cache.json = document;
    return ParseForecast(cache, forecast, &error, at);
}

// The given time is a month before the data, so no step has begun yet and the first one serves as
// the current one. It is not repeated in the hours, which leaves only 11:00 there. Its symbol is
// "h": the one-hour block goes before the six-hour block's "a".
TEST(WeatherForecast, ReadBeforeTheFirstStepStartsThere)
{
    Forecast forecast;
    std::wstring error;
    ASSERT_TRUE(Parse(Document({Step("2024-06-01T10:00Z", "5", "a", "0.5"), Step("2024-06-01T11:00Z", "6", "b", "1")}),
                      forecast, error, Utc(2024, 5, 1, 0, 0)));
    EXPECT_TRUE(forecast.valid);
    EXPECT_EQ(((uint64_t)forecast.updated.dwHighDateTime << 32) | forecast.updated.dwLowDateTime, Utc(2024, 6, 1, 9, 0));
    EXPECT_EQ(forecast.temperature, 5);
    EXPECT_EQ(forecast.symbol, L"h");
    EXPECT_EQ(forecast.precipitation, 0.5);
    ASSERT_EQ(forecast.hours.size(), 1u);
    EXPECT_EQ(forecast.hours[0].time.wHour, 11);
}

// On 1 June the steps at 06:00 and 18:00 are both six hours from noon. 2 June has a symbol but no
// temperature, so the day is dropped. On 3 June 12:30 is nearest to noon but has an empty symbol,
// and 11:00 wins the tie with 13:00.
TEST(WeatherForecast, DaysTakeTheSymbolNearestNoonAndDropDaysWithoutTemperature)
{
    Forecast forecast;
    std::wstring error;
    ASSERT_TRUE(Parse(Document({
                          Step("2024-06-01T06:00Z", "10", "six"),
                          Step("2024-06-01T18:00Z", "14", "eighteen"),
                          Step("2024-06-02T11:00Z", nullptr, "untempered"),
                          Step("2024-06-03T11:00Z", "1", "eleven"),
                          Step("2024-06-03T13:00Z", "2", "thirteen"),
                          Step("2024-06-03T12:30Z", "3", ""),
                      }),
                      forecast, error, Utc(2024, 6, 1, 6, 0)));
    ASSERT_EQ(forecast.days.size(), 2u);
    EXPECT_EQ(forecast.days[0].date.wDay, 1);
    EXPECT_EQ(forecast.days[0].symbol, L"six"); // the tie at six hours from noon goes to the earlier step
    EXPECT_EQ(forecast.days[0].minimum, 10);
    EXPECT_EQ(forecast.days[0].maximum, 14);
    EXPECT_EQ(forecast.days[1].date.wDay, 3);
    EXPECT_EQ(forecast.days[1].symbol, L"eleven"); // a step without a symbol takes no part
    // The step at 12:30 has no symbol, yet its temperature of 3 still counts towards the day's
    // maximum.
    EXPECT_EQ(forecast.days[1].maximum, 3);
    // A day's date carries no time of day, whichever step the day was built from.
    EXPECT_EQ(forecast.days[1].date.wHour, 0);
}

// A step giving a value no thermometer or rain gauge shows is not read: the coldest air measured was
// -89.2 degrees Celsius, the hottest 56.7, the most rain of a day 1,825 mm; taken as they came, 1e300
// degrees read as the lowest 64-bit integer. The steps around it are read as ever.
TEST(WeatherForecast, AStepBeyondWhatWeatherCanBeIsNotRead)
{
    // The limits themselves are still read: -100 and 70 degrees, 2000 mm of rain. Values just
    // beyond them are not, and one bad value, temperature or rain, drops the whole step. A missing
    // temperature is no such value, so that step is read.
    struct Case {
        const char* temperature;
        const char* rain;
        bool read;
    } cases[] = {
        {"-100", "0", true},     {"70", "2000", true},     {"-100.5", "0", false}, {"70.5", "0", false},
        {"1e300", "0", false},   {"-1e300", "0", false},   {"12", "2000.5", false}, {"12", "-0.5", false},
        {"12", "1e300", false},  {nullptr, "0.4", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.temperature ? c.temperature : "none") + " " + c.rain);
        Forecast forecast;
        std::wstring error;
        ASSERT_TRUE(Parse(Document({Step("2024-06-01T10:00Z", "5", "a", "0.5"),
                                    Step("2024-06-01T11:00Z", c.temperature, "b", c.rain),
                                    Step("2024-06-01T12:00Z", "7", "c", "1")}),
                          forecast, error, Utc(2024, 6, 1, 11, 30)))
            << PlvTestSupport::Printable(error);
        // At half past eleven the current step is the one at eleven when it is read, else the one at ten;
        // the day takes the steps from the current one on.
        const double own = c.temperature ? std::stod(c.temperature) : 7;
        // A step read without a temperature shows 0 as the current one. For the day it adds
        // nothing, so the 7 put into "own" leaves both limits at the 7 of the noon step.
        EXPECT_EQ(forecast.temperature, c.read ? (c.temperature ? own : 0) : 5);
        EXPECT_EQ(forecast.precipitation, c.read ? std::stod(c.rain) : 0.5);
        ASSERT_EQ(forecast.days.size(), 1u);
        // With -100 the day runs from -100 to 7. When the step is refused, the one at ten is
        // current and belongs to the day, so the limits are 5 and 7.
        EXPECT_EQ(forecast.days[0].minimum, c.read ? std::min(own, 7.0) : 5);
        EXPECT_EQ(forecast.days[0].maximum, c.read ? std::max(own, 7.0) : 7);
    }
    std::wstring error;
    Forecast forecast;
    // When the refused step is the only one, the whole document is refused with it.
    EXPECT_FALSE(Parse(Document({Step("2024-06-01T10:00Z", "1e300", "a")}), forecast, error, Utc(2024, 6, 1, 10, 0)));
    EXPECT_EQ(error, L"not a forecast (no readable step)");
}

// An empty error text marks the one case that must succeed: a step with a time and a data member
// is readable even when data is only a number, whereas a step without data is not. An array as the
// root is valid JSON but gets the same message as broken text.
TEST(WeatherForecast, RefusalsResetTheForecast)
{
    struct Case {
        std::string document;
        const wchar_t* error;
    } cases[] = {
        {"", L"not a forecast (unreadable JSON)"},
        {"[{}]", L"not a forecast (unreadable JSON)"},
        {"{\"properties\":{}}", L"not a forecast (no time series)"},
        {"{\"properties\":{\"timeseries\":{}}}", L"not a forecast (no time series)"},
        {Document({Step("2024-06-01", "5", "a")}), L"not a forecast (no readable step)"},
        {Document({"{\"data\":7,\"time\":\"2024-06-01T10:00Z\"}"}), L""}, // members in any order, data of any kind
        {Document({"{\"time\":\"2024-06-01T10:00Z\"}", "7"}), L"not a forecast (no readable step)"},
        {Document({Step("2024-06-01T10:00Z", "nan", "a")}), L"not a forecast (unreadable JSON)"},
        {Document({Step("2024-06-01T10:00Z", "1e400", "a")}), L"not a forecast (unreadable JSON)"},
    };
    for (const Case& c : cases) {
        Forecast forecast;
        // Old values are put in first, so the checks below can tell a reset forecast from one
        // merely left alone.
        forecast.temperature = 99;
        forecast.days.resize(3);
        std::wstring error;
        const bool ok = Parse(c.document, forecast, error, Utc(2024, 6, 1, 10, 0));
        EXPECT_EQ(ok, *c.error == 0) << c.document;
        EXPECT_EQ(error, c.error) << c.document;
        EXPECT_EQ(forecast.valid, ok);
        if (!ok) {
            EXPECT_EQ(forecast.temperature, 0);
            EXPECT_TRUE(forecast.days.empty());
        }
    }
}

// Random byte changes to the real-shaped fixtures and deep nesting end in a result, never a crash.
TEST(WeatherForecast, MutatedDocumentsEndWithoutACrash)
{
    // The first two seeds are readable forecasts, one from a file and one built here; the other
    // two are refused from the start and try nesting and unfinished text.
    std::vector<std::string> seeds = {
        PlvTestSupport::ReadFileBytes(PlvTestSupport::SourcePath("tests/webdata/weather/forecast.json")),
        Document({Step("2024-06-01T10:00Z", "5", "a", "0.5"), Step("2024-06-01T11:00Z", "6", "b", "1"),
                  Step("2024-06-01T18:00Z", "7", "c")}),
        std::string(100000, '['),
        std::string(50000, '{') + std::string(50000, '"'),
    };
    ASSERT_FALSE(seeds[0].empty());
    // A fixed seed: std::mt19937 gives the same numbers everywhere, so a failing round can be
    // repeated.
    std::mt19937 random(20241214);
    // The pieces are mostly characters that mean something in JSON, which break its structure more
    // often than random bytes would. A zero byte is among them, so the length is taken with
    // sizeof, less the closing zero, and not with strlen.
    const char pieces[] = "{}[]\",:\\u0e-+.9 \x00\xff" "tfn";
    int valid = 0;
    for (int round = 0; round < 3000; ++round) {
        // Even rounds take the two readable seeds in turn (round 0 the first, round 2 the second),
        // which gives each at least 750 of the 3000 rounds; odd rounds pick any of the four.
        std::string document = seeds[round % 2 == 0 ? round % 4 / 2 : random() % seeds.size()];
        const int changes = 1 + random() % 8;
        // Erasing can empty a short document, and the remainder by its size would then divide by
        // zero.
        for (int i = 0; i < changes && !document.empty(); ++i) {
            const size_t at = random() % document.size();
            switch (random() % 3) {
            case 0: document[at] = pieces[random() % (sizeof(pieces) - 1)]; break;
            // Up to four bytes go; near the end erase removes just what is left.
            case 1: document.erase(at, 1 + random() % 4); break;
            default: document.insert(at, 1, pieces[random() % (sizeof(pieces) - 1)]); break;
            }
        }
        Forecast forecast;
        std::wstring error;
        const bool ok = Parse(document, forecast, error, Utc(2024, 6, 1, 10, 0));
        // Success must come with no error text and a valid forecast; a refusal must lack at least
        // one of the two.
        ASSERT_EQ(ok, error.empty() && forecast.valid);
        valid += ok;
    }
    // The run is not all refusals: some changes keep the document readable.
    EXPECT_GT(valid, 0);
}

} // namespace
