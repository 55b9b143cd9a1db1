// -test widgets ics: a calendar file read for a window, in the PC's zone the run gives the program.
#include "base/Sync.h"

#include "Support.h"
#include "tests/webdata/IcsFixtures.h"

#include <gtest/gtest.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <atomic>

using namespace PlvTestSupport;

namespace {

// Wine takes the PC's zone from TZ when a process starts, and a program started by a test inherits the test's
// own zone (a change of TZ inside the test does not reach it): the test runs set TZ, these cases check it.
bool PcZoneIs(LONG bias)
{
    // Bias is in minutes and is what must be added to local time to get UTC, so a zone east of UTC
    // has a negative one: Tokyo, at +09:00, gives -(9 * 60) = -540.
    TIME_ZONE_INFORMATION zone{};
    const DWORD kind = GetTimeZoneInformation(&zone);
    // The bias alone is not enough. A zone such as London also has bias 0 but changes its clocks
    // in summer; its DaylightDate.wMonth is not zero, so it is refused in winter too, and the
    // expected times below cannot depend on the time of year.
    return zone.Bias == bias && kind != TIME_ZONE_ID_DAYLIGHT && zone.DaylightDate.wMonth == 0;
}

// Writes the bytes as they are, with no translation of line ends, because the cases depend on
// exact CRLFs, byte order marks and NUL bytes. The ASSERT leaves only this function, not the test
// that called it, so a caller goes on to run the program on a file that could not be created.
void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // An empty string skips WriteFile and counts as success; CREATE_ALWAYS has by then left a file
    // of length zero, which is what the empty.ics case needs.
    EXPECT_TRUE(bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

// GoogleTest builds a new fixture object for each case, so each has its own folder_. The Tokyo
// cases further down are plain TESTs and hold their own TempFolder, because SetUp here would fail
// in their zone.
class IcsCommand : public testing::Test {
protected:
    std::wstring Write(const wchar_t* name, const std::string& bytes)
    {
        const std::wstring path = folder_.Path() + L"\\" + name;
        WriteBytes(path, bytes);
        return path;
    }

    // A fatal failure in SetUp keeps the test body from running, so a wrong zone shows up as this
    // one message and not as a list of shifted times.
    void SetUp() override { ASSERT_TRUE(PcZoneIs(0)) << "these cases expect the PC's zone to be UTC: run with TZ=UTC"; }

    // The path is quoted because it may hold blanks. The window is left bare so that "2024-01-01
    // 2024-02-01" arrives as two arguments, and an empty window adds nothing at all, which is how
    // the default window is reached. The cases below expect exit code 0 for a calendar that was
    // read, 1 for a file that could not be used and 2 for wrong arguments.
    std::vector<std::string> Ics(const std::wstring& path, const std::wstring& window, DWORD exitCode)
    {
        return RunTest(L"widgets ics \"" + path + L"\"" + (window.empty() ? L"" : L" " + window), exitCode);
    }

    TempFolder folder_;
};

// The body has to end with its own CRLF, as the text from Event does; otherwise END:VCALENDAR
// would be glued to the last line of the body.
std::string Calendar(const std::string& body)
{
    return "BEGIN:VCALENDAR\r\n" + body + "END:VCALENDAR\r\n";
}

// start is put straight after DTSTART, so it brings its own separator: ":20240110T090000" for a
// time, ";VALUE=DATE:20240115" for a whole day, ";TZID=...:" for a zone. more is inserted as
// complete lines, each ending in CRLF, or END:VEVENT would run into the last of them.
std::string Event(const std::string& start, const std::string& summary, const std::string& more = "")
{
    return "BEGIN:VEVENT\r\nDTSTART" + start + "\r\nSUMMARY:" + summary + "\r\n" + more + "END:VEVENT\r\n";
}

// The end of the window is exclusive: an event that starts at 2024-02-01 00:00 is left out of a
// window that ends on 2024-02-01. The holiday has no DTEND and so lasts one day, to midnight of
// the 16th.
TEST_F(IcsCommand, PrintsTheEventsOfTheWindow)
{
    const std::wstring file = Write(L"a.ics", Calendar(Event(":20240110T090000", "Meeting", "DTEND:20240110T100000\r\n") +
                                                      Event(";VALUE=DATE:20240115", "Holiday") +
                                                      Event(":20240201T000000", "At the end")));
    std::vector<std::string> lines = Ics(file, L"2024-01-01 2024-02-01", 0);
    EXPECT_EQ(lines, std::vector<std::string>({
                         "ok=1 events=2 error=",
                         "event start=2024-01-10_09:00 end=2024-01-10_10:00 allday=0 summary=Meeting",
                         "event start=2024-01-15_00:00 end=2024-01-16_00:00 allday=1 summary=Holiday",
                     }));
    // A window of no length and one whose end lies before its start are not errors: both are read
    // successfully and give no events.
    EXPECT_EQ(Ics(file, L"2024-01-10 2024-01-10", 0), std::vector<std::string>({"ok=1 events=0 error="}));
    EXPECT_EQ(Ics(file, L"2024-02-01 2024-01-01", 0), std::vector<std::string>({"ok=1 events=0 error="}));
}

TEST_F(IcsCommand, WithoutDatesReadsTheNext31Days)
{
    SYSTEMTIME now{};
    GetSystemTime(&now); // the child runs in UTC
    FILETIME today{};
    // The time of day is cut off before the conversion, so that adding whole days below moves from
    // midnight to midnight.
    now.wHour = now.wMinute = now.wSecond = now.wMilliseconds = 0;
    SystemTimeToFileTime(&now, &today);
    auto dayAfter = [&](int days) {
        ULARGE_INTEGER value{{today.dwLowDateTime, today.dwHighDateTime}};
        // FILETIME counts steps of 100 ns, and a day has 86,400 * 10,000,000 = 864,000,000,000 of
        // them. For days = -2 the cast wraps round to a huge unsigned number, but the sum wraps
        // back modulo 2^64 and comes out two days earlier, as wanted.
        value.QuadPart += static_cast<ULONGLONG>(days) * 864000000000ULL;
        FILETIME time{value.LowPart, value.HighPart};
        SYSTEMTIME st{};
        FileTimeToSystemTime(&time, &st);
        char text[16];
        snprintf(text, sizeof(text), "%04u%02u%02u", st.wYear, st.wMonth, st.wDay);
        return std::string(text);
    };
    // The dates keep clear of the edges of the window: days 1 and 30 lie inside it, days 32 and -2
    // outside, and nothing is placed on day 31 or on yesterday. They are worked out from today's
    // date because the program takes its default window from the clock.
    const std::wstring file =
        Write(L"soon.ics", Calendar(Event(";VALUE=DATE:" + dayAfter(1), "Tomorrow") +
                                    Event(";VALUE=DATE:" + dayAfter(30), "Day 30") +
                                    Event(";VALUE=DATE:" + dayAfter(32), "Day 32") +
                                    Event(";VALUE=DATE:" + dayAfter(-2), "Before")));
    std::vector<std::string> lines = Ics(file, L"", 0);
    // Fatal, because lines[1] and lines[2] are read below and would be out of range if an event
    // were missing.
    ASSERT_EQ(lines.size(), 3u) << Joined(lines);
    EXPECT_EQ(lines[0], "ok=1 events=2 error=");
    EXPECT_NE(lines[1].find("summary=Tomorrow"), std::string::npos);
    EXPECT_NE(lines[2].find("summary=Day 30"), std::string::npos);
}

TEST_F(IcsCommand, FilesThatAreNotCalendarsAndWrongArguments)
{
    struct Case {
        const wchar_t* name;
        // A std::string and not a pointer, so that WriteBytes gets the length along with the text,
        // zero for the first row.
        std::string bytes;
        const char* line;
    } cases[] = {
        {L"empty.ics", "", "ok=0 events=0 error=The calendar is empty (nothing was received)."},
        {L"page.ics", "\r\n<html><body>Sign in</body></html>",
         "ok=0 events=0 error=The address returned a web page, not an iCalendar file."},
        {L"text.ics", "Not found", "ok=0 events=0 error=Not an iCalendar file (no BEGIN:VCALENDAR line)."},
    };
    // Each of these files can be opened but holds no calendar, so the program prints its ok=0 line
    // with the reason and exits with 1. The web page starts with a blank line to check that
    // leading white space does not hide the markup.
    for (const Case& c : cases)
        EXPECT_EQ(Ics(Write(c.name, c.bytes), L"2024-01-01 2024-02-01", 1), std::vector<std::string>({c.line}));
    // A file that cannot be opened has its own answer, read=0 without an ok= line, though the exit
    // code is 1 as for unusable contents.
    EXPECT_EQ(Ics(folder_.Path() + L"\\missing.ics", L"2024-01-01 2024-02-01", 1),
              std::vector<std::string>({"read=0"}));

    const std::wstring file = Write(L"ok.ics", Calendar(Event(":20240110T090000", "A")));
    // A month of 13, a start in the year 1600 and a start without an end. The file itself is good,
    // so the usage text and exit code 2 can only come from the arguments.
    for (const wchar_t* window : {L"2024-13-01 2024-02-01", L"1600-01-01 2024-01-01", L"2024-01-01"}) {
        std::vector<std::string> lines = Ics(file, window, 2);
        ASSERT_FALSE(lines.empty()) << Printable(window);
        EXPECT_EQ(lines[0].rfind("usage:", 0), 0u) << Printable(window) << "\n" << Joined(lines);
    }
}

TEST_F(IcsCommand, ZonesOfTheCalendarOfWindowsAndOfThePc)
{
    // The two rules give Berlin +01:00 in winter and +02:00 in summer, changing on the last Sunday
    // of March and of October. Both parts are needed for the cases below, which sit on the two
    // changes.
    const std::string berlin =
        "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:19810329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
        "BEGIN:STANDARD\r\nDTSTART:19961027T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    // Both local times are awkward ones. On 31 March 2024 the clock jumps from 02:00 to 03:00, so
    // 02:30 does not exist; it is read with the offset before the change, and 02:30 - 01:00 =
    // 01:30 UTC. On 27 October 02:30 happens twice; the first one is taken, still at +02:00, which
    // gives 00:30 UTC. A timed event without DTEND ends when it starts.
    const std::wstring own = Write(L"berlin.ics", Calendar(berlin + Event(";TZID=Europe/Berlin:20240331T023000", "spring") +
                                                          Event(";TZID=Europe/Berlin:20241027T023000", "autumn")));
    std::vector<std::string> lines = Ics(own, L"2024-01-01 2025-01-01", 0);
    EXPECT_EQ(lines, std::vector<std::string>({
                         "ok=1 events=2 error=",
                         "event start=2024-03-31_01:30 end=2024-03-31_01:30 allday=0 summary=spring",
                         "event start=2024-10-27_00:30 end=2024-10-27_00:30 allday=0 summary=autumn",
                     }));

}

TEST_F(IcsCommand, CalendarsAsTheirWritersWriteThem)
{
    // The window and exit code vary by row, since the fixtures lie in different years and the last
    // row is refused. In the period.ics row the event begins on 28 August, before the window, and
    // is listed because it runs on into September; its start is printed as it is and not cut to
    // the window.
    struct Case {
        const wchar_t* name;
        // Has to carry its length: the utf32.ics row contains NUL bytes and passes 8 explicitly,
        // where a plain literal would stop after two bytes. Those bytes begin with FF FE, the mark
        // of UTF-16LE too, so the reader has to look at the two zero bytes that follow to tell the
        // encodings apart.
        std::string bytes;
        const wchar_t* window;
        DWORD exitCode;
        std::vector<std::string> lines;
    } cases[] = {
        {L"exchange.ics", IcsFixtures::ExchangeCalendar(), L"2019-04-01 2019-05-01", 0,
         {"ok=1 events=4 error=", "event start=2019-04-30_01:00 end=2019-04-30_02:00 allday=0 summary=Singapore",
          "event start=2019-04-30_02:00 end=2019-04-30_03:00 allday=0 summary=Bangkok",
          "event start=2019-04-30_03:30 end=2019-04-30_04:30 allday=0 summary=Mumbai",
          "event start=2019-04-30_07:00 end=2019-04-30_08:00 allday=0 summary=Berlin"}},
        {L"lotus.ics", IcsFixtures::LotusCalendar(), L"2005-01-01 2005-05-01", 0,
         {"ok=1 events=2 error=", "event start=2005-01-10_14:00 end=2005-01-10_15:00 allday=0 summary=January",
          "event start=2005-04-11_13:00 end=2005-04-11_14:00 allday=0 summary=April"}},
        {L"rfc.ics", IcsFixtures::RfcNewYorkCalendar(), L"1998-03-01 1998-04-01", 0,
         {"ok=1 events=1 error=",
          "event start=1998-03-12_13:30 end=1998-03-12_14:30 allday=0 summary=XYZ Project Review"}},
        {L"deleted.ics", IcsFixtures::DeletedOverrideCalendar(), L"2024-08-01 2024-09-01", 0,
         {"ok=1 events=3 error=", "event start=2024-08-05_00:00 end=2024-08-06_00:00 allday=1 summary=Team day",
          "event start=2024-08-12_00:00 end=2024-08-13_00:00 allday=1 summary=Team day",
          "event start=2024-08-26_00:00 end=2024-08-27_00:00 allday=1 summary=Team day"}},
        {L"period.ics", IcsFixtures::RdatePeriodCalendar(), L"2024-09-01 2024-10-01", 0,
         {"ok=1 events=1 error=", "event start=2024-08-28_00:00 end=2024-09-02_00:00 allday=0 summary=Away"}},
        {L"utf16le.ics", IcsFixtures::Utf16(IcsFixtures::PlainCalendar(), false), L"2024-01-01 2024-02-01", 0,
         {"ok=1 events=1 error=", "event start=2024-01-10_09:00 end=2024-01-10_10:00 allday=0 summary=Caf? ?"}},
        {L"utf16be.ics", IcsFixtures::Utf16(IcsFixtures::PlainCalendar(), true), L"2024-01-01 2024-02-01", 0,
         {"ok=1 events=1 error=", "event start=2024-01-10_09:00 end=2024-01-10_10:00 allday=0 summary=Caf? ?"}},
        {L"thisandfuture.ics", IcsFixtures::ThisAndFutureCalendar(), L"2024-09-01 2024-10-01", 0,
         {"ok=1 events=10 error=", "event start=2024-09-02_09:00 end=2024-09-02_10:00 allday=0 summary=Standup",
          "event start=2024-09-03_09:00 end=2024-09-03_10:00 allday=0 summary=Standup",
          "event start=2024-09-04_09:00 end=2024-09-04_10:00 allday=0 summary=Standup",
          "event start=2024-09-05_11:00 end=2024-09-05_11:30 allday=0 summary=Standup moved",
          "event start=2024-09-06_11:00 end=2024-09-06_11:30 allday=0 summary=Standup moved",
          "event start=2024-09-07_11:00 end=2024-09-07_11:30 allday=0 summary=Standup moved",
          "event start=2024-09-08_11:00 end=2024-09-08_11:30 allday=0 summary=Standup moved",
          "event start=2024-09-09_11:00 end=2024-09-09_11:30 allday=0 summary=Standup moved",
          "event start=2024-09-10_11:00 end=2024-09-10_11:30 allday=0 summary=Standup moved",
          "event start=2024-09-11_11:00 end=2024-09-11_11:30 allday=0 summary=Standup moved"}},
        {L"utf32.ics", std::string("\xFF\xFE\0\0B\0\0\0", 8), L"2024-01-01 2024-02-01", 1,
         {"ok=0 events=0 error=The calendar is saved as UTF-32LE, not as UTF-8 or as UTF-16 with a byte order mark: "
          "it cannot be read."}},
    };
    // The whole output is compared, so an extra line, a missing one or a different order fails the
    // row as much as a wrong time does.
    for (const Case& c : cases)
        EXPECT_EQ(Ics(Write(c.name, c.bytes), c.window, c.exitCode), c.lines) << Printable(c.name);
}

// A separate test run sets TZ=Asia/Tokyo and runs only these cases; the UTC run passes them over.
TEST(IcsCommandTokyo, UtcNamesMoveAndUnknownNamesStayLocal)
{
    // Skipped rather than failed, unlike the fixture's SetUp, because in the UTC run this zone is
    // not expected.
    if (!PcZoneIs(-540))
        GTEST_SKIP() << "runs in the test run with TZ=Asia/Tokyo";
    // In Tokyo (+09:00, no daylight time): UTC names move 09:00 to 18:00; a floating time and an IANA name
    // without its VTIMEZONE (no ICU under Wine) stay 09:00; a Windows key name in any case is that zone.
    TempFolder folder;
    const std::wstring names = folder.Path() + L"\\names.ics";
    // The event with the Windows key name is written last but expected first: 09:00 at +01:00 is
    // 08:00 UTC and 17:00 in Tokyo, ahead of the 18:00 of the event named etc on the same day. The
    // case therefore also checks that events are sorted by their converted start and not by their
    // place in the file.
    WriteBytes(names, Calendar(Event(";TZID=/Etc/UTC:20240115T090000", "etc") + Event(";TZID=utc:20240116T090000", "utc") +
                               Event(":20240117T090000Z", "z") + Event(":20240118T090000", "floating") +
                               Event(";TZID=Europe/Berlin:20240119T090000", "berlin") +
                               Event(";TZID=w. europe standard time:20240115T090000", "windows")));
    EXPECT_EQ(RunTest(L"widgets ics \"" + names + L"\" 2024-01-01 2024-02-01", 0), std::vector<std::string>({
                         "ok=1 events=6 error=",
                         "event start=2024-01-15_17:00 end=2024-01-15_17:00 allday=0 summary=windows",
                         "event start=2024-01-15_18:00 end=2024-01-15_18:00 allday=0 summary=etc",
                         "event start=2024-01-16_18:00 end=2024-01-16_18:00 allday=0 summary=utc",
                         "event start=2024-01-17_18:00 end=2024-01-17_18:00 allday=0 summary=z",
                         "event start=2024-01-18_09:00 end=2024-01-18_09:00 allday=0 summary=floating",
                         "event start=2024-01-19_09:00 end=2024-01-19_09:00 allday=0 summary=berlin",
                     }));
}

// Some writers name an all-day series' instances at midnight UTC, which east of UTC is the morning of the same
// date: an instance moved, replaced or excluded so is the one of the date written, as in UTC.
TEST(IcsCommandTokyo, AllDayInstancesNamedAtMidnightUtcKeepTheirDates)
{
    if (!PcZoneIs(-540))
        GTEST_SKIP() << "runs in the test run with TZ=Asia/Tokyo";
    TempFolder folder;
    const std::wstring path = folder.Path() + L"\\fridays.ics";
    // The series falls on 3, 10, 17, 24 and 31 January and 7 February. The EXDATE removes the 17th
    // and one override moves the 10th to Saturday the 11th. The THISANDFUTURE override moves the
    // 24th to the 27th, three days on, and takes the rest along: 31 January becomes 3 February and
    // 7 February becomes the 10th. That leaves 1 + 1 + 3 = 5 events.
    WriteBytes(path, Calendar(Event(";VALUE=DATE:20250103", "Friday",
                                    "UID:f\r\nRRULE:FREQ=WEEKLY;COUNT=6\r\nEXDATE:20250117T000000Z\r\n") +
                              Event(";VALUE=DATE:20250111", "Saturday", "UID:f\r\nRECURRENCE-ID:20250110T000000Z\r\n") +
                              Event(";VALUE=DATE:20250127", "Monday",
                                    "UID:f\r\nRECURRENCE-ID;RANGE=THISANDFUTURE:20250124T000000Z\r\n")));
    EXPECT_EQ(RunTest(L"widgets ics \"" + path + L"\" 2025-01-01 2025-03-01", 0), std::vector<std::string>({
                         "ok=1 events=5 error=",
                         "event start=2025-01-03_00:00 end=2025-01-04_00:00 allday=1 summary=Friday",
                         "event start=2025-01-11_00:00 end=2025-01-12_00:00 allday=1 summary=Saturday",
                         "event start=2025-01-27_00:00 end=2025-01-28_00:00 allday=1 summary=Monday",
                         "event start=2025-02-03_00:00 end=2025-02-04_00:00 allday=1 summary=Monday",
                         "event start=2025-02-10_00:00 end=2025-02-11_00:00 allday=1 summary=Monday",
                     }));
}

// Runs the program on a hostile file and watches its peak memory while it runs.
struct HostileRun {
    // Written by the thread that RunWatched starts, so it may be read only after that thread has
    // been joined.
    RunResult run;
    SIZE_T peak = 0;
    // Tells a peak that was never read from a small one: without it a peak of 0 would pass the
    // memory limit unnoticed.
    bool measured = false;
};

// RunPilvandor returns only when the run is over, so it goes on a second thread while this one
// finds the child process and samples its memory. timeoutMs is handed on to that call; the loop
// here has no limit of its own and ends when the thread sets done.
HostileRun RunWatched(const std::wstring& path, DWORD timeoutMs)
{
    HostileRun result;
    std::atomic<bool> done{false};
    // The lambda holds references to result and done, locals of this function, so the join below
    // must come before the return on every path.
    PlvSync::Thread runner([&] {
        result.run = RunPilvandor(L"-test widgets ics \"" + path + L"\" 2024-01-01 2024-02-01", timeoutMs);
        done = true;
    });
    HANDLE child = nullptr;
    while (!done) {
        // The child may not have started yet on the first rounds, so the search is repeated until
        // a handle has been opened; after that the same handle serves to the end.
        if (!child) {
            HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
            PROCESSENTRY32W entry{};
            entry.dwSize = sizeof(entry);
            // Both the parent's process ID and the file name must match, so that another copy of
            // the program, started by something else, is not measured by mistake.
            for (BOOL more = Process32FirstW(snapshot, &entry); more && !child; more = Process32NextW(snapshot, &entry))
                if (entry.th32ParentProcessID == GetCurrentProcessId() && _wcsicmp(entry.szExeFile, L"Pilvandor.exe") == 0)
                    child = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.th32ProcessID);
            CloseHandle(snapshot);
        }
        PROCESS_MEMORY_COUNTERS memory{};
        // The system itself keeps the highest working set reached, so a spike between two samples
        // still shows in the next one; only growth after the last sample can be missed. A reading
        // of zero is not accepted as a measurement.
        if (child && K32GetProcessMemoryInfo(child, &memory, sizeof(memory)) && memory.PeakWorkingSetSize > 0) {
            result.peak = std::max(result.peak, memory.PeakWorkingSetSize);
            result.measured = true;
        }
        Sleep(20);
    }
    // The join makes run complete and visible to this thread; the handle is closed and the result
    // returned only after it.
    runner.join();
    if (child)
        CloseHandle(child);
    return result;
}

TEST_F(IcsCommand, HostileFilesEndQuicklyInLittleMemory)
{
    auto repeat = [](const std::string& piece, int count) {
        std::string text;
        for (int i = 0; i < count; i++)
            text += piece;
        return text;
    };
    char buffer[64];
    std::string rdateLines, rdateItems;
    // The day runs in steps of 31 and the hour in steps of 24, which have no common factor, so the
    // lines name 31 * 24 = 744 different times, all in January, and then repeat. That is more than
    // the 500 events expected for this file, so the limit on events is reached with and without
    // duplicates.
    for (int i = 0; i < 10001; i++) {
        snprintf(buffer, sizeof(buffer), "RDATE:202401%02dT%02d0000\r\n", 1 + i % 31, i % 24);
        rdateLines += buffer;
    }
    // One RDATE line with 200,000 values. Day, hour and minute count like the digits of a number:
    // i = 800 gives day 26, 01:01. There are 31 * 24 * 60 = 44,640 different times, so each one
    // comes up at least four times.
    for (int i = 0; i < 200000; i++) {
        snprintf(buffer, sizeof(buffer), "%s202401%02dT%02d%02d00", i ? "," : "", 1 + i % 31, i / 31 % 24, i / 744 % 60);
        rdateItems += buffer;
    }
    // 400 items each: every month day with both signs, every weekday with every ordinal.
    std::string monthDays, byDay;
    const char* const weekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    for (int i = 0; i < 400; i++) {
        // The sign changes after each run of 31: i = 0 to 30 gives 1 to 31, i = 31 to 61 gives -1
        // to -31, and so on.
        monthDays += (i ? "," : "") + std::to_string(i / 31 % 2 ? -(1 + i % 31) : 1 + i % 31);
        // Runs from -53 to 53. Zero is not a valid ordinal, so it is written as a bare weekday: i
        // = 53 gives "TH".
        const int ordinal = i % 107 - 53;
        byDay += (i ? "," : "") + (ordinal ? std::to_string(ordinal) : std::string()) + weekdays[i % 7];
    }
    std::string summary = "SUMMARY:";
    // Each piece ends in CRLF and a blank, which is how iCalendar folds a long line. The 40,540
    // pieces of 74 letters therefore unfold into a single summary of nearly 3 million characters,
    // which the daily rule below pairs with 31 instances.
    for (int i = 0; i < 3000000 / 74; i++)
        summary += std::string(74, static_cast<char>('a' + i % 26)) + "\r\n ";
    std::string zones, zoned;
    // 100 zones of 64 yearly rules, each starting in the year 1 with COUNT=9999, would come to
    // about 64 million changes if they were expanded in full. Each zone is used by one event, so
    // none of them can be passed over as unused.
    for (int z = 0; z < 100; z++) {
        zones += "BEGIN:VTIMEZONE\r\nTZID:Z" + std::to_string(z) + "\r\n";
        for (int r = 0; r < 64; r++) {
            snprintf(buffer, sizeof(buffer), "DTSTART:0001%02d01T020000\r\n", 1 + r % 12);
            zones += std::string("BEGIN:STANDARD\r\n") + buffer + "RRULE:FREQ=YEARLY;COUNT=9999\r\nTZOFFSETFROM:" +
                     (r % 2 ? "+0100" : "+0200") + "\r\nTZOFFSETTO:" + (r % 2 ? "+0200" : "+0100") + "\r\nEND:STANDARD\r\n";
        }
        zones += "END:VTIMEZONE\r\n";
        zoned += Event(";TZID=Z" + std::to_string(z) + ":20240115T090000", "z");
    }
    // 18,000 overrides of 15 January older than their master, beside 86,400 EXDATEs of the master in its zone:
    // every second of 16 January (dense), or one a day from 1900 on (spread, the same size and counts).
    auto beside = [&](bool dense) {
        std::string text = "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
                           "BEGIN:DAYLIGHT\r\nDTSTART:19810329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                           "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
                           "BEGIN:STANDARD\r\nDTSTART:19961027T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
                           "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
                           "BEGIN:VEVENT\r\nUID:u\r\nSEQUENCE:2\r\nDTSTART;TZID=Europe/Berlin:20240101T090000\r\n"
                           "RRULE:FREQ=DAILY\r\nSUMMARY:m\r\n";
        const int64_t firstDay = PlvIcs::DaysFromCivil(1900, 1, 1);
        for (int i = 0; i < 86400; i++) {
            int64_t year = 2024;
            int32_t month = 1, day = 16;
            if (!dense)
                PlvIcs::CivilFromDays(firstDay + i, year, month, day);
            // In the spread form each EXDATE is at 10:00 while the master's instances are at
            // 09:00, so it excludes none of them. In the dense form the second equals i, and the
            // last one, 86,399, is 23:59:59.
            const int second = dense ? i : 10 * 3600;
            // Every hundredth value opens a new EXDATE line and the others follow a comma. 86,400
            // divides evenly by 100, so the last line is closed by the check on i % 100 == 99 and
            // needs no handling after the loop.
            snprintf(buffer, sizeof(buffer), "%s%04d%02d%02dT%02d%02d%02d", i % 100 ? "," : "EXDATE;TZID=Europe/Berlin:",
                     static_cast<int>(year), month, day, second / 3600, second / 60 % 60, second % 60);
            text += buffer;
            if (i % 100 == 99)
                text += "\r\n";
        }
        text += "END:VEVENT\r\n";
        for (int i = 0; i < 18000; i++) {
            // Four seconds apart, so that all 18,000 stay within the day: the last is 4 * 17,999 =
            // 71,996 seconds, or 19:59:56. The master's own instance at 09:00:00 is among them.
            const int second = 4 * i;
            snprintf(buffer, sizeof(buffer), "RECURRENCE-ID;TZID=Europe/Berlin:20240115T%02d%02d%02d\r\n", second / 3600,
                     second / 60 % 60, second % 60);
            text += std::string("BEGIN:VEVENT\r\nUID:u\r\nSEQUENCE:1\r\n") + buffer + "SUMMARY:o\r\nEND:VEVENT\r\n";
        }
        return Calendar(text);
    };
    struct Case {
        const wchar_t* name;
        std::string text;
        // Null where the number of events is not fixed by the case; then only the beginning "ok=1
        // events=" is checked.
        const char* firstLine;
        const Case* against = nullptr; // the calendar it is timed against; the ordinary one when none
    };
    // Declared before the table because the dense.ics row keeps a pointer to it. The two differ in
    // where their EXDATEs lie and not in their number, so timing one against the other shows
    // whether the cost depends on the dates.
    const Case spread = {L"spread.ics", beside(false), "ok=1 events=500 error="};
    const Case cases[] = {
        {L"nested.ics", Calendar(repeat("BEGIN:X\r\n", 10000) + Event(":20240110T090000", "deep")), "ok=1 events=0 error="},
        {L"rdates.ics", Calendar(Event(":20240110T090000", "r", rdateLines)), "ok=1 events=500 error="},
        {L"rdateline.ics", Calendar(Event(":20240110T090000", "r", "RDATE:" + rdateItems + "\r\n")),
         "ok=1 events=500 error="},
        {L"yearly.ics",
         Calendar(repeat(Event(":00010101T090000", "y",
                               "RRULE:FREQ=YEARLY;COUNT=9999999;BYMONTHDAY=" + monthDays + ";BYDAY=" + byDay + "\r\n"),
                         1000)),
         nullptr},
        {L"summary.ics", Calendar(Event(":20240101T090000", "s", summary + "\r\nRRULE:FREQ=DAILY\r\n")),
         "ok=1 events=31 error="},
        {L"zones.ics", Calendar(zones + zoned), "ok=1 events=100 error="},
        {L"duration.ics", Calendar(Event(":20240110T090000", "d", "DURATION:P" + repeat("999999999W", 20000) + "\r\n")),
         "ok=1 events=0 error="},
        {L"dense.ics", beside(true), "ok=1 events=500 error=", &spread},
    };
    // A file of ordinary events about as large as the largest hostile one, read by the same command
    // just before each hostile file: the start of the program dominates both on a quiet machine, and
    // a busy machine slows both alike, while a run-away expansion takes many times as long.
    std::string ordinary;
    // These events are all in 2023, outside the window, and the one added below in January 2024 is
    // the single event expected. Days stop at 28 so that each month has them.
    for (int i = 0; i < 10000; i++) {
        snprintf(buffer, sizeof(buffer), ":2023%02d%02dT%02d0000", 1 + i % 12, 1 + i % 28, i % 24);
        ordinary += Event(buffer, "o" + std::to_string(i),
                          "DESCRIPTION:" + repeat(std::string(74, static_cast<char>('a' + i % 26)) + "\r\n ", 4) +
                              "end\r\n");
    }
    const std::wstring ordinaryFile = Write(L"ordinary.ics", Calendar(ordinary + Event(":20240110T090000", "in")));
    // Only a stop for a run that hangs; what counts as too slow is decided by the comparison with
    // the baseline below.
    const DWORD wholeRun = 120000;
    for (const Case& c : cases) {
        const std::wstring baselineFile = c.against ? Write(c.against->name, c.against->text) : ordinaryFile;
        // Unsigned subtraction keeps the difference right even when the tick count passes its
        // maximum and starts again between the two readings.
        DWORD began = GetTickCount();
        const HostileRun plain = RunWatched(baselineFile, wholeRun);
        const DWORD baseline = GetTickCount() - began;
        // Fatal, unlike most checks on the hostile run: without a good baseline the comparison of
        // times would mean nothing.
        ASSERT_FALSE(plain.run.timedOut) << Printable(baselineFile);
        ASSERT_EQ(Lines(plain.run.output).front(), c.against ? c.against->firstLine : "ok=1 events=1 error=");
        began = GetTickCount();
        HostileRun watched = RunWatched(Write(c.name, c.text), wholeRun);
        const DWORD took = GetTickCount() - began;
        EXPECT_FALSE(watched.run.timedOut) << Printable(c.name);
        EXPECT_EQ(watched.run.exitCode, 0u) << Printable(c.name) << "\n" << watched.run.output.substr(0, 300);
        const std::vector<std::string> lines = Lines(watched.run.output);
        ASSERT_FALSE(lines.empty()) << Printable(c.name);
        if (c.firstLine)
            EXPECT_EQ(lines[0], c.firstLine) << Printable(c.name);
        else
            EXPECT_EQ(lines[0].rfind("ok=1 events=", 0), 0u) << Printable(c.name) << " " << lines[0];
        // The limit moves with the machine: with a baseline of 300 ms the hostile file must take
        // less than 2,400 ms.
        EXPECT_LT(took, 8 * baseline) << Printable(c.name) << ": " << took << " ms against " << baseline << " ms for "
                                      << Printable(baselineFile);
        EXPECT_TRUE(watched.measured) << Printable(c.name) << ": the program's memory was never read";
        EXPECT_LT(watched.peak, 400u * 1024 * 1024) << Printable(c.name);
        printf("hostile %s: %lu ms (%s %lu ms), peak %llu MB\n", Printable(c.name).c_str(),
               static_cast<unsigned long>(took), c.against ? Printable(c.against->name).c_str() : "ordinary.ics",
               static_cast<unsigned long>(baseline),
               static_cast<unsigned long long>(watched.peak / (1024 * 1024)));
    }
}

} // namespace
