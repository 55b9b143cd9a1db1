// "-test widgets weather ..." run from a copy of Pilvandor.exe that has its own small cities table and
// symbol pictures beside it, with the forecast cache in a folder of the test's own.
#include "base/App.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

// A München row written with an escape and a second name, two rows of one name, twelve "Sankt" rows,
// a five-field line, comments and CR LF ends.
std::string CitiesFixture()
{
    std::string text = "# name\tsecond\tcountry\tlat\tlon\tpopulation\r\n"
                       "M\\u00fcnchen\tmuenchen\tDE\t48.1374\t11.5755\t1488202\r\n"
                       "#Oslo\toslo\tNO\t59.91\t10.75\t580000\r\n"
                       "\r\n"
                       "Short\tshort\tXX\t1.0\t2.0\r\n"
                       "Springfield\tspringfield\tUS\t39.8017\t-89.6437\t116250\r\n"
                       "Springfield\tspringfield\tUS\t37.2153\t-93.2982\t159498\r\n";
    for (int i = 1; i <= 12; ++i) {
        char line[96];
        // The row number also becomes the decimals and the population, so a printed row tells
        // which one it is: row 10 has 47.10, 13.10 and 1010.
        snprintf(line, sizeof(line), "Sankt Ort %d\tsankt ort %d\tAT\t47.%02d\t13.%02d\t%d\r\n", i, i, i, i, 1000 + i);
        text += line;
    }
    return text;
}

// Replaces an existing file, which lets a test rewrite the same path. Empty content skips
// WriteFile and still succeeds, as 0 bytes written equals size 0. The handle is closed before
// returning, because it was opened without sharing and the program started next must read the
// file.
bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// The fields are taken as UTC, since SystemTimeToFileTime applies no time zone. The result counts
// 100 ns steps from 1601. The high half is widened before the shift, as shifting a 32-bit value by
// 32 is undefined.
uint64_t FileTimeOf(int year, int month, int day, int hour, int minute)
{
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

// Builds the .meta text that lies beside a cached .json document. An expires of 0 leaves the next
// allowed request to the program's own interval.
std::string Meta(uint64_t fetched, uint64_t expires, const char* lastModified)
{
    char text[200];
    snprintf(text, sizeof(text), "fetched=%llu\r\nexpires=%llu\r\nlastmodified=%s\r\n", (unsigned long long)fetched,
             (unsigned long long)expires, lastModified);
    return text;
}

class WeatherCommands : public testing::Test {
protected:
    // Weather has to be made before symbols because CreateDirectoryW creates just the last folder
    // of a path. A failed ASSERT here makes gtest skip the test body, so no case runs against a
    // half-built folder.
    void SetUp() override
    {
        ResetProgramKey();
        program_ = folder_.Path() + L"\\Pilvandor.exe";
        ASSERT_TRUE(CopyFileW(BuiltProgram(L"Pilvandor.exe").c_str(), program_.c_str(), FALSE)) << GetLastError();
        ASSERT_TRUE(CreateDirectoryW((folder_.Path() + L"\\Weather").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(Symbols().c_str(), nullptr));
        ASSERT_TRUE(WriteBytes(folder_.Path() + L"\\Weather\\cities.txt", CitiesFixture()));
    }

    std::wstring Symbols() const { return folder_.Path() + L"\\Weather\\symbols"; }

    // The forecast cache of the private prefix (Wine's known folder does not follow LOCALAPPDATA): the
    // cases remove the entries they use before and after.
    std::wstring CacheFolder() const
    {
        wchar_t* folder = nullptr;
        std::wstring path;
        if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)) && folder)
            path = std::wstring(folder) + L"\\TAVIK\\Pilvandor\\Weather";
        // The block has to be freed whether or not the call succeeded, and CoTaskMemFree accepts
        // null. If the folder is unknown the path stays empty, which the cache test checks before
        // it writes or deletes anything.
        CoTaskMemFree(folder);
        return path;
    }

    // Returns the output cut into lines. The checks are EXPECTs because the function returns a
    // value, so a failed start is reported here and the caller still gets whatever lines there
    // are.
    std::vector<std::string> Run(const std::wstring& arguments, DWORD expectedExit)
    {
        const RunResult run = RunProgram(program_, L"-test widgets weather " + arguments, 60000);
        EXPECT_TRUE(run.started) << Printable(arguments);
        EXPECT_EQ(run.exitCode, expectedExit) << Printable(arguments) << "\n" << run.output;
        return Lines(run.output);
    }

    // gtest builds a new fixture for each test, so a table or picture written into this folder by
    // one case is not seen by another.
    TempFolder folder_;
    std::wstring program_;
};

TEST_F(WeatherCommands, CitiesFindsTypedNamesWithoutAccentsAndFiltersByCountry)
{
    // The ü comes out as a question mark in the program's output, although the name was found.
    const std::string munich = "city name=M?nchen country=DE lat=48.1374 lon=11.5755 population=1488202";
    // What follows a comma is a country filter: blanks inside it are ignored and an empty one
    // filters nothing, while an empty name finds nothing.
    struct Case {
        const wchar_t* typed;
        int found;
    } cases[] = {
        {L"munchen", 1}, {L"MUNCHEN", 1}, {L"\"munchen, de\"", 1}, {L"\"munchen, d e\"", 1}, {L"munchen,", 1},
        {L"\"munchen, at\"", 0}, {L"\", de\"", 0}, {L"nowhere", 0},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = Run(L"cities " + std::wstring(c.typed), 0);
        ASSERT_FALSE(lines.empty()) << Printable(c.typed);
        // The first number is the size of the loaded table, not of the search, so it stays 15 even
        // when nothing is found.
        EXPECT_EQ(lines[0], "cities=15 found=" + std::to_string(c.found)) << Printable(c.typed);
        EXPECT_EQ(HasLine(lines, munich), c.found == 1) << Printable(c.typed) << "\n" << Joined(lines);
    }

    // Two rows of one name in file order; a prefix shared by twelve rows stops at ten.
    std::vector<std::string> lines = Run(L"cities springfield", 0);
    ASSERT_EQ(lines.size(), 3u) << Joined(lines);
    EXPECT_EQ(lines[1], "city name=Springfield country=US lat=39.8017 lon=-89.6437 population=116250");
    EXPECT_EQ(lines[2], "city name=Springfield country=US lat=37.2153 lon=-93.2982 population=159498");
    lines = Run(L"cities sankt", 0);
    // The header line and ten rows; the twelve rows that match are cut, and found= gives the cut
    // number.
    ASSERT_EQ(lines.size(), 11u) << Joined(lines);
    EXPECT_EQ(lines[0], "cities=15 found=10");
    EXPECT_EQ(lines[10], "city name=Sankt Ort 10 country=AT lat=47.1000 lon=13.1000 population=1010");
    // The five-field line and the commented row are no rows.
    EXPECT_EQ(Run(L"cities short", 0), std::vector<std::string>{"cities=15 found=0"});
    EXPECT_EQ(Run(L"cities oslo", 0), std::vector<std::string>{"cities=15 found=0"});
}

TEST_F(WeatherCommands, CitiesTableOf16MiBIsNotRead)
{
    std::string big = CitiesFixture();
    // 16777216 is 16 * 1024 * 1024. The padding follows the last CR LF, so it forms one long
    // comment line and adds no row; the size alone makes the difference.
    big.resize(16777216, '#');
    ASSERT_TRUE(WriteBytes(folder_.Path() + L"\\Weather\\cities.txt", big));
    EXPECT_EQ(Run(L"cities munchen", 0), std::vector<std::string>{"cities=0 found=0"});
    // One byte below the limit the same table is read again, with its 15 rows.
    big.resize(16777215);
    ASSERT_TRUE(WriteBytes(folder_.Path() + L"\\Weather\\cities.txt", big));
    EXPECT_EQ(Run(L"cities munchen", 0)[0], "cities=15 found=1");
}

TEST_F(WeatherCommands, LatLonReadsTheThreeSeparators)
{
    // A semicolon or a blank leaves the comma free to be a decimal sign. With commas alone,
    // "59.91,10.75" is clear, but "48,1374, 11,5755" has three and is refused. A latitude above 90
    // and "nan" are refused too. The exit code is 0 even for ok=0, as the command itself was well
    // formed.
    struct Case {
        const wchar_t* text;
        const char* line;
    } cases[] = {
        {L"\"48,1374; 11,5755\"", "ok=1 lat=48.1374 lon=11.5755"},
        {L"59.91,10.75", "ok=1 lat=59.9100 lon=10.7500"},
        {L"\"-33.8688 151.2093\"", "ok=1 lat=-33.8688 lon=151.2093"},
        {L"\"48,1374, 11,5755\"", "ok=0 lat=0.0000 lon=0.0000"},
        {L"\"91 10\"", "ok=0 lat=0.0000 lon=0.0000"},
        {L"\"nan 10\"", "ok=0 lat=0.0000 lon=0.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(L"latlon " + std::wstring(c.text), 0), std::vector<std::string>{c.line}) << Printable(c.text);
}

TEST_F(WeatherCommands, ParseReadsTheForecastInUtc)
{
    // The bytes are no real picture: symbolfile= tells whether a file of that name exists, not
    // whether it can be drawn.
    const std::string picture = "\x89PNG not decoded here";
    ASSERT_TRUE(WriteBytes(Symbols() + L"\\h12.png", picture));
    const std::vector<std::string> lines =
        Run(L"parse \"" + SourcePath("tests/webdata/weather/forecast.json") + L"\" 2024-06-01T10:30", 0);
    const std::vector<std::string> expected = {
        "ok=1 error= now temp=15.0 symbol=clearsky_day rain=0.1 hours=12 days=5",
        "hour 2024-06-01_11:00 temp=15.1 symbol=cloudy",
        "hour 2024-06-01_12:00 temp=15.2 symbol=clearsky_day",
    };
    // One summary line, 12 hours and 5 days make 18. The check comes first because the lines below
    // index up to 12 and start an iterator at 13.
    ASSERT_GE(lines.size(), 18u) << Joined(lines);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3), expected) << Joined(lines);
    EXPECT_EQ(lines[12], "hour 2024-06-01_22:00 temp=16.2 symbol=clearsky_day");
    // Each hour counted once; where only a 6-hour amount is given it counts once and the period it
    // covers is not counted again by the step inside it.
    const std::vector<std::string> days = {
        "day 2024-06-01_00:00 min=15.0 max=16.3 symbol=h12 rain=1.4 symbolfile=1",
        "day 2024-06-02_00:00 min=16.4 max=18.7 symbol=h12 rain=2.4 symbolfile=1",
        "day 2024-06-03_00:00 min=18.8 max=22.0 symbol=p10 rain=3.5 symbolfile=0",
        "day 2024-06-04_00:00 min=23.0 max=26.0 symbol=p10 rain=4.0 symbolfile=0",
        "day 2024-06-05_00:00 min=27.0 max=29.0 symbol=p10 rain=3.0 symbolfile=0",
    };
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 13, lines.end()), days) << Joined(lines);
}

// Wine reads TZ when a process starts and the programs a test starts keep the test's zone: a separate
// test run sets TZ=Europe/Oslo and runs only this case; the UTC run passes it over.
using WeatherCommandsOslo = WeatherCommands;

// The alias gives this case a suite name of its own, by which a test run can select it, while it
// uses the same fixture.
TEST_F(WeatherCommandsOslo, ParseSplitsDaysAtLocalMidnight)
{
    TIME_ZONE_INFORMATION zone = {};
    // Bias is UTC minus local time in minutes without the summer hour, so Oslo has -60 in June
    // too.
    if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID || zone.Bias != -60)
        GTEST_SKIP() << "runs in the test run with TZ=Europe/Oslo";
    const std::vector<std::string> lines =
        Run(L"parse \"" + SourcePath("tests/webdata/weather/forecast.json") + L"\" 2024-06-01T10:30", 0);
    ASSERT_GE(lines.size(), 18u) << Joined(lines);
    EXPECT_EQ(lines[0], "ok=1 error= now temp=15.0 symbol=clearsky_day rain=0.1 hours=12 days=5");
    // 11:00 UTC is 13:00 here: one hour for the zone and one for summer time.
    EXPECT_EQ(lines[1], "hour 2024-06-01_13:00 temp=15.1 symbol=cloudy");
    const std::vector<std::string> days = {
        "day 2024-06-01_00:00 min=15.0 max=16.1 symbol=h10 rain=1.2 symbolfile=0",
        "day 2024-06-02_00:00 min=16.2 max=18.5 symbol=h10 rain=2.4 symbolfile=0",
        "day 2024-06-03_00:00 min=18.6 max=21.0 symbol=p10 rain=2.7 symbolfile=0",
        "day 2024-06-04_00:00 min=22.0 max=25.0 symbol=p10 rain=4.0 symbolfile=0",
        "day 2024-06-05_00:00 min=26.0 max=29.0 symbol=p10 rain=4.0 symbolfile=0",
    };
    // Local midnight is 22:00 UTC, so the step of 16.2 degrees that belongs to 1 June in the UTC
    // case opens 2 June here and is its minimum. The first day ends two hours sooner, with a
    // maximum of 16.1 instead of 16.3 and 1.2 mm of rain instead of 1.4. No picture is written in
    // this case, hence symbolfile=0 throughout.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 13, lines.end()), days) << Joined(lines);
}

TEST_F(WeatherCommands, ParseRefusesWhatIsNoForecast)
{
    const std::wstring file = folder_.Path() + L"\\doc.json";
    // A refused document still prints the full summary line with zero counts, so its form does not
    // depend on success.
    const std::string zeros = " now temp=0.0 symbol= rain=0.0 hours=0 days=0";
    // An array at the top is valid JSON but is reported as unreadable, and so is the last
    // document: its brackets balance, but 64 arrays lie inside four outer levels. The third has a
    // step whose time lacks the hour and whose data is empty.
    struct Case {
        std::string document;
        const char* error;
    } cases[] = {
        {"[1,2]", "not a forecast (unreadable JSON)"},
        {"{\"properties\":{\"timeseries\":[]}}", "not a forecast (no time series)"},
        {"{\"properties\":{\"timeseries\":[{\"time\":\"2024-06-01\",\"data\":{}}]}}", "not a forecast (no readable step)"},
        {"{\"properties\":{\"timeseries\":[{\"time\":\"2024-06-01T10:00Z\",\"data\":" + std::string(64, '[') +
             std::string(64, ']') + "}]}}",
         "not a forecast (unreadable JSON)"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteBytes(file, c.document));
        EXPECT_EQ(Run(L"parse \"" + file + L"\"", 1), std::vector<std::string>{"ok=0 error=" + std::string(c.error) + zeros})
            << c.document;
    }
    // A file that cannot be read gives the same exit code as a refused document but a line of its
    // own.
    EXPECT_EQ(Run(L"parse \"" + folder_.Path() + L"\\missing.json\"", 1), std::vector<std::string>{"read=0"});
    // A time without minutes is no time.
    const std::vector<std::string> usage = Run(L"parse \"" + file + L"\" 2024-06-01T12", 2);
    // The file still holds the last refused document, so exit code 2 instead of 1 shows that the
    // time word is judged before the document.
    ASSERT_FALSE(usage.empty());
    EXPECT_EQ(usage[0].rfind("usage:", 0), 0u);
}

// A downloaded code is never a path: the picture where "..\..\x" points exists and is still not found.
TEST_F(WeatherCommands, ParseNamesNoFileOutsideTheSymbolsFolder)
{
    // From Weather\symbols, "..\..\x" leads back to this folder, so a plain joining of the paths
    // would find the file and print symbolfile=1.
    ASSERT_TRUE(WriteBytes(folder_.Path() + L"\\x.png", "png"));
    ASSERT_TRUE(WriteBytes(Symbols() + L"\\rain.png", "png"));
    // Serves as a format string whose one %s takes the code, so no other percent sign may be added
    // to it.
    const std::string step = "{\"time\":\"2024-06-01T12:00Z\",\"data\":{\"instant\":{\"details\":{\"air_temperature\":"
                             "5}},\"next_6_hours\":{\"summary\":{\"symbol_code\":\"%s\"}}}}";
    const std::wstring file = folder_.Path() + L"\\doc.json";
    // The backslashes are escaped twice, once for C++ and once for JSON, and print as single ones.
    struct Case {
        const char* code; // as written in the document
        const char* printed;
        const char* file;
    } cases[] = {{"rain", "rain", "1"}, {"..\\\\..\\\\x", "..\\..\\x", "0"}, {"../../x", "../../x", "0"}};
    for (const Case& c : cases) {
        char element[400];
        snprintf(element, sizeof(element), step.c_str(), c.code);
        ASSERT_TRUE(WriteBytes(file, "{\"properties\":{\"timeseries\":[" + std::string(element) + "]}}"));
        const std::vector<std::string> lines = Run(L"parse \"" + file + L"\" 2024-06-01T12:00", 0);
        // The code is printed unchanged even when the picture is refused. A single step gives
        // equal minimum and maximum, and without a rain amount the sum is 0.0.
        EXPECT_TRUE(HasLine(lines, std::string("day 2024-06-01_00:00 min=5.0 max=5.0 symbol=") + c.printed +
                                       " rain=0.0 symbolfile=" + c.file))
            << Joined(lines);
    }
}

TEST_F(WeatherCommands, GetReadsTheCacheWithoutTheNetwork)
{
    const std::wstring cache = CacheFolder();
    ASSERT_FALSE(cache.empty());
    // The destructor does the clearing because a failed ASSERT returns from the test early, and
    // entries left in this shared folder would change the next run. Remove ignores files that are
    // not there.
    struct Entries {
        std::wstring folder;
        void Remove() const
        {
            for (const wchar_t* name : {L"8177dfeecb4cbb62", L"57c791380851552e", L"beb12b6f9774ed2e"})
                for (const wchar_t* end : {L".json", L".meta"})
                    DeleteFileW((folder + L"\\" + name + end).c_str());
        }
        ~Entries() { Remove(); }
    } entries{cache};
    entries.Remove();
    // With nothing cached the command still ends with 0 and does not ask the network. The date
    // 1601-01-01 is a file time of zero, meaning no earlier request holds the next one back.
    EXPECT_EQ(Run(L"get 59.91 10.75", 0),
              std::vector<std::string>{"asked=0 bytes=0 error= nordic=1 nextallowed=1601-01-01_00:00 lastmodified= "
                                       "parsed=0 days=0"});

    const int made = SHCreateDirectoryExW(nullptr, cache.c_str(), nullptr);
    ASSERT_TRUE(made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS) << made;
    const std::string document = ReadFileBytes(SourcePath("tests/webdata/weather/forecast.json"));
    ASSERT_FALSE(document.empty());
    // The next allowed time is counted from this moment: 30 minutes for the place marked nordic
    // gives 10:30, three hours for the other gives 13:00.
    const uint64_t fetched = FileTimeOf(2024, 6, 1, 10, 0);
    const char* modified = "Sat, 01 Jun 2024 09:12:30 GMT";
    for (const wchar_t* name : {L"8177dfeecb4cbb62", L"57c791380851552e"}) {
        ASSERT_TRUE(WriteBytes(cache + L"\\" + name + L".json", document));
        ASSERT_TRUE(WriteBytes(cache + L"\\" + name + L".meta", Meta(fetched, 0, modified)));
    }
    const std::string held = "asked=0 bytes=" + std::to_string(document.size()) + " error= ";
    // Read today, only the last step is left: one day.
    EXPECT_EQ(Run(L"get 59.9139 10.7522", 0),
              std::vector<std::string>{held + "nordic=1 nextallowed=2024-06-01_10:30 lastmodified=" + modified +
                                       " parsed=1 days=1"});
    EXPECT_EQ(Run(L"get 48.1374 11.5755", 0),
              std::vector<std::string>{held + "nordic=0 nextallowed=2024-06-01_13:00 lastmodified=" + modified +
                                       " parsed=1 days=1"});
    // A fifth word other than "net" reads offline the same.
    EXPECT_EQ(Run(L"get 48.1374 11.5755 x", 0)[0],
              held + "nordic=0 nextallowed=2024-06-01_13:00 lastmodified=" + modified + " parsed=1 days=1");

    // A later Expires wins over both intervals.
    const uint64_t expires = FileTimeOf(2024, 6, 1, 15, 0);
    for (const wchar_t* name : {L"8177dfeecb4cbb62", L"57c791380851552e"})
        ASSERT_TRUE(WriteBytes(cache + L"\\" + name + L".meta", Meta(fetched, expires, modified)));
    // The blanks round the searched text make it match the whole field and not part of a longer
    // value.
    EXPECT_NE(Run(L"get 59.9139 10.7522", 0)[0].find(" nextallowed=2024-06-01_15:00 "), std::string::npos);
    EXPECT_NE(Run(L"get 48.1374 11.5755", 0)[0].find(" nextallowed=2024-06-01_15:00 "), std::string::npos);

    // A latitude out of range, a missing longitude, an unknown word and a command without its
    // text. Here 91 is a usage error, while latlon answers it with ok=0 and exit code 0.
    for (const wchar_t* words : {L"get 91 10", L"get 10", L"nothing", L"latlon"}) {
        const std::vector<std::string> usage = Run(words, 2);
        ASSERT_FALSE(usage.empty()) << Printable(words);
        EXPECT_EQ(usage[0].rfind("usage:", 0), 0u) << Printable(words);
    }
}

// Wine has no location service: the runtime's class is not registered, and the command says so quickly.
TEST_F(WeatherCommands, HereReportsWhyThereIsNoPosition)
{
    if (!PlvApp::RunsUnderWine())
        GTEST_SKIP() << "Windows answers with its own location settings";
    // Against a usage answer timed just before: the start of the program dominates both, while a wait
    // for a position that never comes would not end.
    DWORD start = GetTickCount();
    Run(L"nothing", 2);
    // Unsigned subtraction gives the right span even if the tick counter wraps to 0 between the
    // two readings.
    const DWORD usage = GetTickCount() - start;
    start = GetTickCount();
    // 0x80040154 is the COM code for a class that is not registered. The exit code is 0 because
    // giving the reason counts as an answer.
    EXPECT_EQ(Run(L"here", 0),
              std::vector<std::string>{"ok=0 lat=0.0 lon=0.0 error=Windows' location could not be read (0x80040154)."});
    const DWORD took = GetTickCount() - start;
    // The limit scales with the machine: if the usage answer took 200 ms, this one may take just
    // under 2000 ms.
    EXPECT_LT(took, 10 * usage) << took << " ms against " << usage << " ms";
}

} // namespace
