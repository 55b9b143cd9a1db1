// The weather data that the build puts beside Pilvandor.exe: the real cities table and a picture for
// every symbol code of the forecast service, read as the program reads them.
#include "webdata/Weather.h"

#include "base/Handles.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

std::wstring BuildFolder()
{
    std::wstring program = BuiltProgram(L"Pilvandor.exe");
    return program.substr(0, program.find_last_of(L'\\'));
}

// Every symbol code of the forecast service, with its own spellings ("lightssleet..."). A code marked
// true comes as _day, _night and _polartwilight, never bare.
struct ServiceCode {
    const wchar_t* code;
    bool timesOfDay;
};
const ServiceCode ServiceCodes[] = {
    {L"clearsky", true}, {L"fair", true}, {L"partlycloudy", true}, {L"cloudy", false},
    {L"rainshowers", true}, {L"rainshowersandthunder", true}, {L"sleetshowers", true}, {L"snowshowers", true},
    {L"rain", false}, {L"heavyrain", false}, {L"heavyrainandthunder", false}, {L"sleet", false},
    {L"snow", false}, {L"snowandthunder", false}, {L"fog", false}, {L"sleetshowersandthunder", true},
    {L"snowshowersandthunder", true}, {L"rainandthunder", false}, {L"sleetandthunder", false},
    {L"lightrainshowersandthunder", true}, {L"heavyrainshowersandthunder", true},
    {L"lightssleetshowersandthunder", true}, {L"heavysleetshowersandthunder", true},
    {L"lightssnowshowersandthunder", true}, {L"heavysnowshowersandthunder", true},
    {L"lightrainandthunder", false}, {L"lightsleetandthunder", false}, {L"heavysleetandthunder", false},
    {L"lightsnowandthunder", false}, {L"heavysnowandthunder", false}, {L"lightrainshowers", true},
    {L"heavyrainshowers", true}, {L"lightsleetshowers", true}, {L"heavysleetshowers", true},
    {L"lightsnowshowers", true}, {L"heavysnowshowers", true}, {L"lightrain", false}, {L"lightsleet", false},
    {L"heavysleet", false}, {L"lightsnow", false}, {L"heavysnow", false},
};

std::vector<std::wstring> AllSymbolCodes()
{
    std::vector<std::wstring> codes;
    for (const ServiceCode& entry : ServiceCodes) {
        if (!entry.timesOfDay) {
            codes.push_back(entry.code);
            continue;
        }
        for (const wchar_t* suffix : {L"_day", L"_night", L"_polartwilight"})
            codes.push_back(std::wstring(entry.code) + suffix);
    }
    return codes;
}

std::vector<std::string> RunWeather(const std::wstring& arguments)
{
    return RunTest(L"widgets weather " + arguments, 0);
}

// The value of "key=" in a line of the command's output, up to the next " key=" or the line's end.
std::string Field(const std::string& line, const std::string& key, const std::string& next)
{
    const size_t start = line.find(key + "=");
    if (start == std::string::npos)
        return {};
    const size_t from = start + key.size() + 1;
    const size_t end = next.empty() ? std::string::npos : line.find(" " + next + "=", from);
    return line.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// A place as the user types it, and the row it is meant to find.
struct TypedPlace {
    const wchar_t* typed;
    const wchar_t* name;
    const wchar_t* country;
};

TEST(WeatherFiles, TheCitiesTableFindsPlacesTypedWithoutAccentsAndByCountry)
{
    std::vector<std::string> lines = RunWeather(L"cities Oslo");
    ASSERT_FALSE(lines.empty());
    int count = 0, found = 0;
    ASSERT_EQ(sscanf(lines[0].c_str(), "cities=%d found=%d", &count, &found), 2) << lines[0];
    EXPECT_GE(count, 20000);
    bool oslo = false;
    for (const std::string& line : lines) {
        const double lat = atof(Field(line, "lat", "lon").c_str());
        const double lon = atof(Field(line, "lon", "population").c_str());
        oslo |= Field(line, "country", "lat") == "NO" && lat > 59.8 && lat < 60.0 && lon > 10.6 && lon < 10.9;
    }
    EXPECT_TRUE(oslo) << Joined(lines);

    // São Paulo is written with an escape in the file; typed plainly it is found all the same.
    lines = RunWeather(L"cities \"sao paulo\"");
    ASSERT_GE(lines.size(), 2u) << Joined(lines);
    EXPECT_EQ(Field(lines[1], "name", "country"), "S?o Paulo") << Joined(lines);
    EXPECT_EQ(Field(lines[1], "country", "lat"), "BR");

    lines = RunWeather(L"cities \"frankfurt, de\"");
    ASSERT_GE(lines.size(), 3u) << "Frankfurt am Main and Frankfurt (Oder)\n" << Joined(lines);
    for (size_t i = 1; i < lines.size(); i++)
        EXPECT_EQ(Field(lines[i], "country", "lat"), "DE") << lines[i];
}

TEST(WeatherFiles, TheCitiesTableCoversTheWorldInItsOwnFormat)
{
    const std::string bytes = ReadFileBytes(BuildFolder() + L"\\Weather\\cities.txt");
    ASSERT_GT(bytes.size(), 0u);
    EXPECT_LT(bytes.size(), 16777215u) << "a larger table is not read at all";
    // The data's licence asks for its credit: the header names the source and the licence.
    EXPECT_NE(bytes.find("\n# Data: GeoNames"), std::string::npos);
    EXPECT_NE(bytes.find("CC BY 4.0"), std::string::npos);
    for (unsigned char c : bytes)
        ASSERT_TRUE(c == '\t' || c == '\n' || (c >= 32 && c < 127)) << "a byte outside ASCII: " << (int)c;

    PlvWeather::CityTable table;
    PlvWeather::ParseCities(bytes, table);
    std::set<std::wstring> countries;
    for (const PlvWeather::City& city : table.rows) {
        ASSERT_FALSE(city.name.empty());
        ASSERT_EQ(city.country.size(), 2u) << Printable(city.name);
        EXPECT_TRUE(city.latitude >= -90 && city.latitude <= 90 && city.longitude >= -180 && city.longitude <= 180)
            << Printable(city.name);
        countries.insert(city.country);
    }
    EXPECT_GE(table.rows.size(), 20000u);
    EXPECT_GE(countries.size(), 240u);

    // Typed as a keyboard without their letters would type them: marks dropped, and letters that have no
    // decomposition (Ł, ø, ß) found through the ASCII spelling beside the name.
    const TypedPlace cases[] = {
        {L"lodz", L"\u0141\u00f3d\u017a", L"PL"},
        {L"reykjavik", L"Reykjav\u00edk", L"IS"},
        {L"ZURICH", L"Z\u00fcrich", L"CH"},
        {L"tromso", L"Troms\u00f8", L"NO"},
        {L"Vaduz, li", L"Vaduz", L"LI"},
        {L"Funafuti", L"Funafuti", L"TV"},
    };
    for (const TypedPlace& c : cases) {
        bool seen = false;
        for (const PlvWeather::City& city : PlvWeather::FindCities(table, c.typed, 60))
            seen |= city.name == c.name && city.country == c.country;
        EXPECT_TRUE(seen) << Printable(c.typed);
    }
}

// A place typed by its name in its own language, or in English where the table names it in its own,
// is the first one offered: the one OK takes.
TEST(WeatherFiles, PlacesAreFoundByTheirOwnNameAndByTheirEnglishName)
{
    const std::string bytes = ReadFileBytes(BuildFolder() + L"\\Weather\\cities.txt");
    PlvWeather::CityTable table;
    PlvWeather::ParseCities(bytes, table);
    const TypedPlace cases[] = {
        {L"Wien", L"Vienna", L"AT"},
        {L"M\u00fcnchen", L"Munich", L"DE"},
        {L"Praha", L"Prague", L"CZ"},
        {L"Warszawa", L"Warsaw", L"PL"},
        {L"Lisboa", L"Lisbon", L"PT"},
        {L"Bruxelles", L"Brussels", L"BE"},
        {L"\u041c\u043e\u0441\u043a\u0432\u0430", L"Moscow", L"RU"}, // Москва
        {L"\u6771\u4eac", L"Tokyo", L"JP"},                                // 東京
        {L"Geneva", L"Gen\u00e8ve", L"CH"},
        {L"lodz", L"\u0141\u00f3d\u017a", L"PL"}, // an ASCII spelling where nothing else differs
    };
    for (const TypedPlace& c : cases) {
        const std::vector<PlvWeather::City> found = PlvWeather::FindCities(table, c.typed, 60);
        ASSERT_FALSE(found.empty()) << Printable(c.typed);
        EXPECT_EQ(found.front().name, c.name) << Printable(c.typed);
        EXPECT_EQ(found.front().country, c.country) << Printable(c.typed);
    }
}

// In the shipped table, a place named just as typed comes before the larger places whose names begin so,
// and only a whole name with its country is taken without a pick.
TEST(WeatherFiles, AWholeNameComesFirstAndOnlyAWholeLineIsTakenUnpicked)
{
    const std::string bytes = ReadFileBytes(BuildFolder() + L"\\Weather\\cities.txt");
    PlvWeather::CityTable table;
    PlvWeather::ParseCities(bytes, table);
    const TypedPlace first[] = {
        {L"Graham", L"Graham", L"US"},
        {L"Bucha", L"Bucha", L"UA"},
        {L"Ans", L"Ans", L"BE"},
        {L"Luba", L"Luba", L"GQ"},
        {L"Kairo", L"Kairouan", L"TN"}, // no place of that name: the first that begins so
    };
    for (const TypedPlace& c : first) {
        const std::vector<PlvWeather::City> found = PlvWeather::FindCities(table, c.typed, 60);
        ASSERT_FALSE(found.empty()) << Printable(c.typed);
        EXPECT_EQ(found.front().name, c.name) << Printable(c.typed);
        EXPECT_EQ(found.front().country, c.country) << Printable(c.typed);
    }
    struct Case {
        const wchar_t* typed;
        const wchar_t* region; // null: none taken
    } cases[] = {
        {L"Kairo", nullptr},
        {L"St. Petersburg", nullptr},
        {L"Springfield", nullptr},
        {L"Springfield, US", nullptr},
        {L"Springfield, MO, US", L"MO"},
        {L"Springfield, IL, US", L"IL"},
        {L"St. Petersburg, US", L"FL"},
    };
    for (const Case& c : cases) {
        PlvWeather::City city;
        EXPECT_EQ(PlvWeather::FindPlace(table, c.typed, city), c.region != nullptr) << Printable(c.typed);
        if (c.region) {
            EXPECT_EQ(city.region, c.region) << Printable(c.typed);
        }
    }
}

TEST(WeatherFiles, EverySymbolCodeOfTheServiceHasAPictureThatDrawsWithItsAlpha)
{
    const std::vector<std::wstring> codes = AllSymbolCodes();
    ASSERT_EQ(codes.size(), 83u);
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    PlvWeather::FreeSymbols();
    PlvWeather::SetProgramFolderForTests(BuildFolder());
    constexpr int Side = 64;
    constexpr DWORD Ground = 0x00FF00FF;
    DWORD* bits = nullptr;
    HBITMAP canvas = PlvApp::NewDib(Side, Side, reinterpret_cast<void**>(&bits));
    ASSERT_NE(canvas, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, canvas);
    for (const std::wstring& code : codes) {
        const std::wstring path = PlvWeather::SymbolsFolder() + L"\\" + code + L".png";
        UINT width = 0, height = 0;
        EXPECT_FALSE(ReadPicture(path, width, height).empty()) << Printable(path);
        EXPECT_GE(width, 96u) << Printable(code);
        EXPECT_EQ(width, height) << Printable(code);
        // Drawn as the widget draws it, at a day line's and at a large square's size: the corners keep the
        // ground (transparent there), and the picture covers a fair part of the square (a thin moon the least).
        for (int side : {24, Side}) {
            GdiFlush();
            for (int i = 0; i < Side * Side; i++)
                bits[i] = Ground;
            const RECT rect = {0, 0, side, side};
            EXPECT_TRUE(PlvWeather::DrawSymbol(dc, code, rect)) << Printable(code) << " at " << side;
            GdiFlush();
            int painted = 0;
            for (int y = 0; y < side; y++) {
                for (int x = 0; x < side; x++)
                    painted += (bits[y * Side + x] & 0xFFFFFF) != Ground;
            }
            EXPECT_EQ(bits[0] & 0xFFFFFF, Ground) << Printable(code) << " at " << side;
            EXPECT_EQ(bits[(side - 1) * Side + side - 1] & 0xFFFFFF, Ground) << Printable(code) << " at " << side;
            EXPECT_GT(painted, side * side / 10) << Printable(code) << " at " << side;
        }
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(canvas);
    PlvWeather::FreeSymbols();
    PlvWeather::SetProgramFolderForTests(L"");
    if (com)
        CoUninitialize();
}

TEST(WeatherFiles, AForecastOfEveryCodeFindsEachDaysPicture)
{
    // One day per code, each with its symbol at noon, as the service writes the document.
    const std::vector<std::wstring> codes = AllSymbolCodes();
    std::string json = "{\"type\":\"Feature\",\"properties\":{\"meta\":{\"updated_at\":\"2024-01-01T06:00:00Z\"},"
                       "\"timeseries\":[";
    for (size_t i = 0; i < codes.size(); i++) {
        SYSTEMTIME day = {2024, 1, 0, 1, 12, 0, 0, 0};
        FILETIME file;
        SystemTimeToFileTime(&day, &file);
        const uint64_t time = (((uint64_t)file.dwHighDateTime << 32) | file.dwLowDateTime) + i * 864000000000ull;
        file = {(DWORD)time, (DWORD)(time >> 32)};
        FileTimeToSystemTime(&file, &day);
        char step[320];
        snprintf(step, sizeof(step),
                 "%s{\"time\":\"%04u-%02u-%02uT12:00:00Z\",\"data\":{"
                 "\"instant\":{\"details\":{\"air_temperature\":%d}},"
                 "\"next_6_hours\":{\"summary\":{\"symbol_code\":\"%s\"},\"details\":{\"precipitation_amount\":0.5}}}}",
                 i ? "," : "", day.wYear, day.wMonth, day.wDay, (int)i % 30, Printable(codes[i]).c_str());
        json += step;
    }
    json += "]}}";
    TempFolder folder;
    const std::wstring path = folder.Path() + L"\\forecast.json";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, json.data(), (DWORD)json.size(), &written, nullptr));
    CloseHandle(file);

    const std::vector<std::string> lines = RunWeather(L"parse \"" + path + L"\" 2024-01-01T12:00");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Field(lines[0], "days", ""), std::to_string(codes.size())) << lines[0];
    size_t day = 0;
    for (const std::string& line : lines) {
        if (line.rfind("day ", 0) != 0)
            continue;
        ASSERT_LT(day, codes.size());
        EXPECT_EQ(Field(line, "symbol", "rain"), Printable(codes[day])) << line;
        EXPECT_EQ(Field(line, "symbolfile", ""), "1") << line;
        day++;
    }
    EXPECT_EQ(day, codes.size()) << Joined(lines);
}

} // namespace
