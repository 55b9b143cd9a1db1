/*
 * Tests the calendar widget from its sources to its painted rows: iCalendar files, links and
 * Windows' appointment store are read, merged into one list of lines plus a note naming the
 * sources that failed, and then laid out as a month grid. The download, the store call, the tick
 * count and the thread starter are process-wide hooks, so the cases swap them for static functions
 * and the fixture resets the cache, the download and the store call around each case. Some cases
 * use a real loopback server instead, holding back its answers to fix the order of events.
 */
#include "tests/widgets/WidgetsFixture.h"

#include "base/Lang.h"
#include "base/Payloads.h"
#include "base/Sync.h"
#include "webdata/Appointments.h"

#include "Loopback.h"

#include <algorithm>
#include <mutex>

using namespace PlvWidgetsTest;
using namespace PlvWidgets;

namespace {

// Fields not given stay zero, wDayOfWeek among them, and nothing is normalised, so callers must
// pass a real calendar date.
SYSTEMTIME Day(int year, int month, int day, int hour = 0, int minute = 0)
{
    SYSTEMTIME time = {};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    return time;
}

// The events must bring their own line ends: the closing line is appended directly after them.
std::string Calendar(const std::string& events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n";
}

// A floating time: the PC's own zone, whatever it is.
std::string Event(const std::string& start, const std::string& summary)
{
    // The first nine characters are the date and the T, so "20300110T090000" ends at
    // "20300110T235900". Each event therefore stays within its start day.
    return "BEGIN:VEVENT\r\nDTSTART:" + start + "\r\nDTEND:" + start.substr(0, 9) + "235900\r\nSUMMARY:" + summary +
           "\r\nEND:VEVENT\r\n";
}

// Gives each case an empty cache, no hooks for download or store, Windows' calendar off and a
// temporary folder for its files. TearDown repeats the resets because these hooks outlive the case
// and would reach whatever test runs next.
class CalendarWidget : public WidgetsTest {
protected:
    void SetUp() override
    {
        WidgetsTest::SetUp();
        ForgetIcsCache();
        // With no hook set, links are fetched by real requests; the loopback cases below depend on
        // that.
        SetIcsDownload(nullptr);
        PlvCalendar::SetStoreCall(nullptr);
        // Off by default, because a switched-on Windows calendar counts as a source of its own and
        // would change which lines get a name suffix.
        settings_.WindowsCalendar = false;
    }
    void TearDown() override
    {
        ForgetIcsCache();
        SetIcsDownload(nullptr);
        PlvCalendar::SetStoreCall(nullptr);
        WidgetsTest::TearDown();
    }
    std::wstring Write(const wchar_t* name, const std::string& bytes)
    {
        const std::wstring path = folder_.Path() + L"\\" + name;
        // CREATE_ALWAYS lets a case write the same name again with new contents. The share mode of
        // 0 means the handle has to be closed before the widget's reader can open the file.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        CloseHandle(file);
        return path;
    }
    // Reads January 2030 with the first of February as the end, for widget id w7. The true before
    // force allows Windows' calendar, which is still read only if the settings switch it on.
    FetchResult Fetch(bool force = false)
    {
        FetchResult result;
        FetchCalendars(result, settings_, L"w7", Day(2030, 1, 1), Day(2030, 2, 1), true, force);
        return result;
    }
    // Reduces a result to its texts in the order of its lines, so one comparison checks both
    // content and sorting.
    static std::vector<std::wstring> Texts(const FetchResult& result)
    {
        std::vector<std::wstring> texts;
        for (const PlvCalendar::Entry& entry : result.events)
            texts.push_back(entry.text);
        return texts;
    }

    PlvTestSupport::TempFolder folder_;
    Settings settings_;
};

TEST_F(CalendarWidget, FileSourcesAreMergedInStartOrderWithTheirNamesWhenThereAreSeveral)
{
    // The later event is written first and the earlier one has an empty summary, so this one file
    // checks sorting by start as well as the replacement title.
    settings_.IcsUrl1 = Write(L"work.ics", Calendar(Event("20300110T090000", "zz b") + Event("20300105T090000", "")));
    settings_.IcsName1 = L"Work";
    FetchResult one = Fetch();
    EXPECT_EQ(one.id, L"w7");
    EXPECT_TRUE(one.isCalendar);
    EXPECT_EQ(one.note, L"");
    EXPECT_EQ(Texts(one), (std::vector<std::wstring>{L"(no title)", L"zz b"})) << "one source: no name appended";

    settings_.IcsUrl2 = Write(L"home.ics", Calendar(Event("20300110T090000", "zz a")));
    settings_.IcsName2 = L"Home";
    settings_.IcsUrl3 = Write(L"anonymous.ics", Calendar(Event("20300101T080000", "zz c")));
    FetchResult three = Fetch();
    // Both events of 10 January start at 09:00, so the text decides: "zz a" comes before "zz b"
    // although its file is the second source. With several sources the names become suffixes, but
    // the third has no name to add.
    EXPECT_EQ(Texts(three), (std::vector<std::wstring>{L"zz c", L"(no title) (Work)", L"zz a (Home)",
                                                       L"zz b (Work)"}))
        << "equal starts by text; a source without a name gets no suffix";
}

TEST_F(CalendarWidget, AFailingSourceLeavesItsTextAndTheOthersLines)
{
    settings_.IcsUrl1 = Write(L"good.ics", Calendar(Event("20300110T090000", "zz")));
    settings_.IcsName1 = L"Work";
    // This file is never written, and error 2 is Windows' code for a file that is not found. The
    // source has no name either, so the note calls it "A calendar file".
    settings_.IcsUrl2 = folder_.Path() + L"\\none.ics";
    FetchResult result = Fetch();
    // The suffix depends on how many sources are set, not on how many could be read: the one good
    // source still shows its name.
    EXPECT_EQ(Texts(result), std::vector<std::wstring>{L"zz (Work)"});
    EXPECT_EQ(result.note, L"A calendar file: the file \"" + settings_.IcsUrl2 + L"\" cannot be read (error 2).");

    settings_.IcsUrl3 = Write(L"page.ics", "<!DOCTYPE html><html><body>Sign in</body></html>");
    settings_.IcsName3 = L"Page";
    result = Fetch();
    EXPECT_EQ(result.note, L"A calendar file: the file \"" + settings_.IcsUrl2 + L"\" cannot be read (error 2).\n"
                           L"Page: not a calendar (The address returned a web page, not an iCalendar file.)")
        << "each failing source named, in the sources' order";
    EXPECT_EQ(result.events.size(), 1u);
}

// The reader hands its reasons on in English; the widget shows them in the user's language.
TEST_F(CalendarWidget, WhyASourceIsNoCalendarIsShownInTheUsersLanguage)
{
    settings_.IcsUrl1 = Write(L"empty.ics", "");
    // A byte order mark and two spaces precede the tag, so the web page must be recognised even
    // when its first byte is not "<".
    settings_.IcsUrl2 = Write(L"page.ics", "\xEF\xBB\xBF  <html><body>Sign in</body></html>");
    settings_.IcsName2 = L"Seite";
    settings_.IcsUrl3 = Write(L"notes.ics", "BEGIN:VEVENT\r\nSUMMARY:x\r\nEND:VEVENT\r\n");
    settings_.IcsName3 = L"Notizen";
    const int german = PlvLang::IndexOfCode(L"de");
    // Stops before the casts below if German is missing: a negative index would turn into a huge
    // unsigned one.
    ASSERT_GT(german, 0);
    const int before = PlvLang::Current();
    PlvLang::UseForTests(static_cast<unsigned>(german));
    const FetchResult result = Fetch();
    // The language is shared by the whole process, so it is put back before the checks and no
    // outcome of theirs can leave German on.
    PlvLang::UseForTests(static_cast<unsigned>(before));
    EXPECT_EQ(result.note, L"Eine Kalenderdatei: kein Kalender (Der Kalender ist leer (es wurde nichts empfangen).)\n"
                           L"Seite: kein Kalender (Die Adresse lieferte eine Webseite, keine iCalendar-Datei.)\n"
                           L"Notizen: kein Kalender (Keine iCalendar-Datei (keine Zeile BEGIN:VCALENDAR).)");
    EXPECT_TRUE(result.events.empty());
}

// A source that answers late keeps no other waiting: each of the others' lines come as it is read, as a
// part, with the failing one named; the slow one joins the whole when it ends. The server holds the slow
// and the failing source until the test lets each go, so every part is waited for, not timed.
TEST_F(CalendarWidget, SourcesAreReadAtOnceAndEachComesAsItIsRead)
{
    PlvTestSupport::LoopbackServer server;
    ASSERT_NE(server.Port(), 0);
    // Keeps proxy settings in the environment from steering the loopback requests away from the
    // server.
    PlvTestSupport::ClearProxyVariables();
    server.SetFile(L"good.ics", Calendar(Event("20300110T090000", "healthy")));
    settings_.IcsName1 = L"Slow";
    settings_.IcsUrl1 = server.Url(L"/hold/slow.ics"); // no such file: 404 once let go
    settings_.IcsName2 = L"Good";
    settings_.IcsUrl2 = server.Url(L"/file/good.ics");
    settings_.IcsName3 = L"Gone";
    settings_.IcsUrl3 = server.Url(L"/hold/gone.ics");
    // The parts arrive while the test's own thread polls for them, so both sides take this lock
    // until the fetch has been joined.
    struct Seen {
        PlvSync::Lock lock;
        std::vector<FetchResult> parts;
    } seen;
    FetchResult whole;
    // The fetch returns only when its slowest source has ended, so it needs its own thread while
    // the test releases the sources one at a time.
    PlvSync::Thread fetch([&] {
        FetchCalendars(whole, settings_, L"w7", Day(2030, 1, 1), Day(2030, 2, 1), false, false,
                       [&seen](const FetchResult& part) {
                           std::lock_guard<PlvSync::Lock> hold(seen.lock);
                           seen.parts.push_back(part);
                       });
    });
    // The bound only ends a hang: the server answers a loopback request in milliseconds.
    auto partsCame = [&seen](size_t count) {
        return PlvTestSupport::WaitUntil(
            [&seen, count] {
                std::lock_guard<PlvSync::Lock> hold(seen.lock);
                return seen.parts.size() >= count;
            },
            120000);
    };
    const bool first = partsCame(1);
    server.SetFile(L"gone.ics.release", "");
    // If the first part never came, the second wait is skipped, which saves another two minutes of
    // waiting.
    const bool second = first && partsCame(2);
    // Releases the slow source whatever the waits gave, because the join below cannot end before
    // it answers. The ASSERT lines come after the join for a like reason: they return from the
    // test, and the thread still uses these locals.
    server.SetFile(L"slow.ics.release", "");
    fetch.join();
    ASSERT_TRUE(first) << "the good source's part";
    ASSERT_TRUE(second) << "the gone source's part";
    // Three sources give two parts: the last one to end completes the whole, which is handed back
    // through the result and not as a part.
    ASSERT_EQ(seen.parts.size(), 2u) << "one part per source read while the slow one is out";
    EXPECT_EQ(Texts(seen.parts[0]), std::vector<std::wstring>{L"healthy (Good)"});
    EXPECT_EQ(seen.parts[0].note, L"");
    // Parts add up: the second repeats the good source's line and adds the note on the one that
    // failed since.
    EXPECT_EQ(Texts(seen.parts[1]), std::vector<std::wstring>{L"healthy (Good)"});
    EXPECT_EQ(seen.parts[1].note, L"Gone: The server answered 404.") << "the slow one is not named before it ends";
    EXPECT_EQ(Texts(whole), std::vector<std::wstring>{L"healthy (Good)"});
    // The note follows the order of the settings, not of the answers: Slow ended last but is named
    // first.
    EXPECT_EQ(whole.note, L"Slow: The server answered 404.\nGone: The server answered 404.");
}

TEST_F(CalendarWidget, ACalendarCutShortShowsWhatItHasWithANote)
{
    const std::string whole = Calendar(Event("20300110T090000", "one") + Event("20300111T090000", "two") +
                                       Event("20300112T090000", "three"));
    // Cut in the middle of the third event, as a download that broke off without a length would be.
    settings_.IcsUrl1 = Write(L"cut.ics", whole.substr(0, whole.find("SUMMARY:three")));
    settings_.IcsName1 = L"Work";
    FetchResult result = Fetch();
    // The cut falls just before the third event's SUMMARY line, so that event has its times but
    // neither title nor end line. It is kept and gets the replacement title.
    EXPECT_EQ(Texts(result), (std::vector<std::wstring>{L"one", L"two", L"(no title)"}));
    EXPECT_EQ(result.note, L"Work: the calendar is cut short (no END:VCALENDAR line): events may be missing.");

    // The same path now holds the whole calendar, and an unforced read sees it at once: files are
    // not kept for a quarter of an hour as links are.
    settings_.IcsUrl1 = Write(L"cut.ics", whole);
    EXPECT_EQ(Fetch().note, L"");
}

TEST_F(CalendarWidget, FilesUpToFourMebibytesAreRead)
{
    const std::string calendar = Calendar(Event("20300110T090000", "zz"));
    std::string exact = calendar.substr(0, calendar.size() - 2); // without the last line end
    // Pads with blank lines, leaving two bytes for the final line end, so the size is exactly 4 *
    // 1024 * 1024 = 4194304 bytes.
    exact += std::string(4194304 - exact.size() - 2, '\n');
    exact += "\r\n";
    ASSERT_EQ(exact.size(), 4194304u);
    settings_.IcsUrl1 = Write(L"exact.ics", exact);
    settings_.IcsName1 = L"Work";
    FetchResult result = Fetch();
    EXPECT_EQ(result.note, L"");
    EXPECT_EQ(result.events.size(), 1u);

    // One byte more, 4194305, is over the limit. The file is then refused as a whole, not read up
    // to the limit.
    settings_.IcsUrl1 = Write(L"exact.ics", exact + "\n");
    result = Fetch();
    EXPECT_EQ(result.note, L"Work: The file is too large.");
    EXPECT_TRUE(result.events.empty());
}

// Takes the place of the download and counts its calls. An empty body makes it fail with a 404
// text. The members are static because the hook is a plain function with no object to carry state.
struct Downloads {
    static inline int count = 0;
    static inline std::string body;
    static bool Serve(const std::wstring&, std::string& out, std::wstring& error)
    {
        count++;
        if (body.empty()) {
            error = L"The server answered 404.";
            return false;
        }
        out = body;
        return true;
    }
};

TEST_F(CalendarWidget, LinksAreDownloadedOnceInAQuarterOfAnHourUnlessForced)
{
    // Static so that the lambda can read it without a capture. It counts milliseconds: 900000 of
    // them are the quarter of an hour.
    static uint64_t tick = 1000;
    SetTickSource([]() { return tick; });
    SetIcsDownload(Downloads::Serve);
    Downloads::count = 0;
    Downloads::body = Calendar(Event("20300110T090000", "zz"));
    settings_.IcsUrl1 = L"https://calendar.example/a.ics";
    EXPECT_EQ(Fetch().events.size(), 1u);
    // One millisecond short of the limit, so the body is still served from memory and the count
    // stays at 1.
    tick += 899999;
    EXPECT_EQ(Fetch().events.size(), 1u);
    EXPECT_EQ(Downloads::count, 1);
    EXPECT_EQ(Fetch(true).events.size(), 1u);
    EXPECT_EQ(Downloads::count, 2) << "a forced read downloads again";
    // The forced read restarted the period at tick 900999. This step makes the age exactly 900000,
    // which already counts as stale.
    tick += 900000;
    Downloads::body.clear();
    FetchResult failed = Fetch();
    EXPECT_EQ(Downloads::count, 3) << "a stale body is downloaded again";
    EXPECT_EQ(failed.note, L"A calendar link: The server answered 404.");
    // The failure replaces the older body: its event is not shown any longer.
    EXPECT_TRUE(failed.events.empty());
    tick += 899999;
    EXPECT_EQ(Fetch().note, failed.note) << "a failure is kept like a body";
    EXPECT_EQ(Downloads::count, 3);
    Downloads::body = Calendar(Event("20300110T090000", "zz"));
    EXPECT_EQ(Fetch(true).events.size(), 1u);
    EXPECT_EQ(Downloads::count, 4) << "a forced read asks again after a failure too";
}

// Fetch threads started by the widget's clicks, on threads the case can wait for.
struct Joinable {
    static inline std::vector<PlvSync::Thread> threads;
    static bool Start(LPTHREAD_START_ROUTINE routine, void* block)
    {
        threads.emplace_back([routine, block] { routine(block); });
        return true;
    }
    static void JoinAll()
    {
        for (PlvSync::Thread& thread : threads)
            thread.join();
        threads.clear();
    }
};

size_t Requests(const std::string& log, const std::string& path)
{
    size_t count = 0;
    // The space after the path closes the match, so a longer path that begins the same way is not
    // counted. Moving on by one character finds the next request in the log.
    for (size_t at = log.find("GET " + path + " "); at != std::string::npos; at = log.find("GET " + path + " ", at + 1))
        count++;
    return count;
}

// Day clicks and month arrows read the calendar again each time; a link is asked once in a quarter of an
// hour however it answers, so a failing server is neither asked again meanwhile nor forgotten: it stays
// named. A read the user asks for asks again.
TEST_F(CalendarWidget, ALinkIsAskedOnceAcrossClicksAndItsFailureStaysNamed)
{
    PlvTestSupport::LoopbackServer server;
    ASSERT_NE(server.Port(), 0);
    PlvTestSupport::ClearProxyVariables();
    static uint64_t tick = 1000;
    SetTickSource([]() { return tick; });
    SetThreadStarter(Joinable::Start);
    server.SetFile(L"good.ics", Calendar(Event("20300110T090000", "healthy")));
    Live live;
    live.id = L"w5";
    live.kind = KindCalendar;
    live.settings = settings_;
    live.settings.IcsName1 = L"Slow";
    live.settings.IcsUrl1 = server.Url(L"/hold/slow.ics"); // no such file: 404 once let go
    live.settings.IcsName2 = L"Good";
    live.settings.IcsUrl2 = server.Url(L"/file/good.ics");
    // A day row carries its date as one number, year * 10000 + month * 100 + day: day 3 gives
    // 20300103.
    auto clickDays = [&live](int count) {
        for (int day = 1; day <= count; day++) {
            Row row;
            row.code = RowDay;
            row.param1 = 20300100 + day;
            EXPECT_TRUE(Click(nullptr, live, &row));
        }
    };

    // Ten clicks while the slow server holds the first request: one request, the others wait for it.
    clickDays(10);
    // Waits until the held request has reached the server, so the release comes while the clicks'
    // reads are still out and not before them.
    EXPECT_TRUE(PlvTestSupport::WaitUntil([&server] { return Requests(server.Log(), "/hold/slow.ics") > 0; }, 120000));
    server.SetFile(L"slow.ics.release", "");
    Joinable::JoinAll();
    EXPECT_EQ(Requests(server.Log(), "/hold/slow.ics"), 1u) << server.Log();
    EXPECT_EQ(Requests(server.Log(), "/file/good.ics"), 1u);

    // Ten clicks more, a quarter of an hour on: the failure is kept like a body, named, and no part waits.
    tick += 899999;
    clickDays(5);
    // With the five day clicks before it this makes ten reads. The arrows end one month ahead of
    // where they began, and the link is not asked again for another month.
    for (int step : {-1, 1, -1, 1, 1}) {
        Row arrow;
        arrow.code = step < 0 ? RowPreviousMonth : RowNextMonth;
        EXPECT_TRUE(Click(nullptr, live, &arrow));
    }
    Joinable::JoinAll();
    EXPECT_EQ(Requests(server.Log(), "/hold/slow.ics"), 1u) << server.Log();
    int parts = 0;
    FetchResult kept;
    FetchCalendars(kept, live.settings, L"w5", Day(2030, 1, 1), Day(2030, 2, 1), false, false,
                   [&parts](const FetchResult&) { parts++; });
    EXPECT_EQ(kept.note, L"Slow: The server answered 404.");
    EXPECT_EQ(Texts(kept), std::vector<std::wstring>{L"healthy (Good)"});
    EXPECT_EQ(parts, 0) << "every source answered from memory: only the whole is handed on";

    // Past the quarter of an hour a click asks again, and so does Read Again within it.
    tick += 2;
    clickDays(1);
    Joinable::JoinAll();
    EXPECT_EQ(Requests(server.Log(), "/hold/slow.ics"), 2u);
    // The command number is the menu's base plus the item, and the base is passed along as well.
    // This read is forced: it adds a third request although the second was made at the same tick.
    EXPECT_TRUE(RunMenuCommand(nullptr, live, nullptr, KindMenuBase + MenuReadAgain, KindMenuBase));
    Joinable::JoinAll();
    EXPECT_EQ(Requests(server.Log(), "/hold/slow.ics"), 3u);
    EXPECT_EQ(Requests(server.Log(), "/file/good.ics"), 3u);
}

// Gives the 100-nanosecond units of a FILETIME as one signed number, so times can be added and
// subtracted. An hour is 36000000000 units and a day 864000000000.
int64_t UtcUnits(const SYSTEMTIME& utc)
{
    FILETIME time{};
    SystemTimeToFileTime(&utc, &time);
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

SYSTEMTIME LocalOf(int64_t units)
{
    // The local file time, by another route than the reader's.
    const uint64_t value = static_cast<uint64_t>(units);
    // A FILETIME holds its low half first: the plain cast keeps the lower 32 bits and the shift
    // supplies the upper ones.
    FILETIME utc = {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)}, local{};
    FileTimeToLocalFileTime(&utc, &local);
    SYSTEMTIME time{};
    FileTimeToSystemTime(&local, &time);
    return time;
}

// Windows' calendar through the store seam: what the options carried and what came back.
struct Store {
    static inline HRESULT answer = S_OK;
    static inline bool found = true;
    static inline PlvCalendar::FindOptions options;
    static inline int64_t start = 0, length = 0;
    static HRESULT Call(int64_t rangeStart, int64_t rangeLength, const PlvCalendar::FindOptions& asked,
                        bool& storeFound, std::vector<PlvCalendar::Appointment>& appointments)
    {
        options = asked;
        start = rangeStart;
        length = rangeLength;
        storeFound = found;
        if (FAILED(answer) || !found)
            return answer;
        const int64_t nine = UtcUnits(Day(2030, 1, 10, 9, 0));
        appointments.push_back({nine, 54000000000, false, L"zz Dentist"});
        // Nine hours before 09:00 is midnight UTC, and the length is 24 hours.
        appointments.push_back({nine - 9 * 36000000000ll, 864000000000, true, L""});
        return S_OK;
    }
};

TEST_F(CalendarWidget, WindowsCalendarThroughTheStore)
{
    PlvCalendar::SetStoreCall(Store::Call);
    Store::answer = S_OK;
    Store::found = true;
    std::vector<PlvCalendar::Entry> entries;
    std::wstring text;
    ASSERT_TRUE(PlvCalendar::ReadAppointments(Day(2030, 1, 1), Day(2030, 2, 1), 400, entries, text));
    using P = PlvCalendar::Property;
    EXPECT_EQ(Store::options.properties, (std::vector<P>{P::Subject, P::StartTime, P::Duration, P::AllDay}));
    EXPECT_EQ(Store::options.maxCount, 400u);
    // The range goes to the store as a start and a length, here the 31 days from 1 January to 1
    // February.
    EXPECT_EQ(Store::length, 31 * 864000000000ll);
    ASSERT_EQ(entries.size(), 2u);
    const int64_t nine = UtcUnits(Day(2030, 1, 10, 9, 0));
    const SYSTEMTIME start = LocalOf(nine), end = LocalOf(nine + 54000000000);
    EXPECT_EQ(entries[0].start.wDay, start.wDay);
    EXPECT_EQ(entries[0].start.wHour, start.wHour);
    EXPECT_EQ(entries[0].end.wHour, end.wHour);
    EXPECT_EQ(entries[0].end.wMinute, 30);
    EXPECT_FALSE(entries[0].allDay);
    EXPECT_TRUE(entries[1].allDay);
    EXPECT_EQ(entries[1].text, L"") << "the reader keeps the empty subject";

    entries.clear();
    std::wstring note;
    ReadWindowsCalendar(Day(2030, 1, 1), Day(2030, 2, 1), entries, note);
    EXPECT_EQ(note, L"");
    ASSERT_EQ(entries.size(), 2u);
    // The replacement title is added at this level; the plain reader above hands on the empty
    // subject.
    EXPECT_EQ(entries[1].text, L"(no title)");

    struct Case {
        HRESULT answer;
        bool found;
        const wchar_t* text;
    } cases[] = {
        {E_ACCESSDENIED, true, L"Windows' privacy settings do not let programs read the calendar."},
        {static_cast<HRESULT>(0x80040154), true, L"Windows' calendar could not be read (0x80040154)."},
        // A request that never ends: the wait's bound answers, and the read reports like any failure.
        {HRESULT_FROM_WIN32(ERROR_TIMEOUT), true, L"Windows' calendar could not be read (0x800705B4)."},
        {S_OK, false, L"Windows' calendar could not be opened."},
    };
    for (const Case& c : cases) {
        Store::answer = c.answer;
        Store::found = c.found;
        // One blank entry is put in beforehand, so the size check shows that a failed read neither
        // clears the caller's list nor adds to it.
        entries.assign(1, PlvCalendar::Entry{});
        text.clear();
        EXPECT_FALSE(PlvCalendar::ReadAppointments(Day(2030, 1, 1), Day(2030, 2, 1), 400, entries, text));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(entries.size(), 1u) << "what was there stays";
    }
    // Windows' failure with a file source beside it: the file's lines and Windows' text.
    Store::answer = E_ACCESSDENIED;
    // Store::found is still false from the last case of the loop, yet the note expected below
    // gives the reason for the denied access: the failing code is reported ahead of the missing
    // store.
    settings_.WindowsCalendar = true;
    settings_.IcsUrl1 = Write(L"work.ics", Calendar(Event("20300110T090000", "zz")));
    settings_.IcsName1 = L"Work";
    FetchResult result = Fetch();
    EXPECT_EQ(Texts(result), std::vector<std::wstring>{L"zz (Work)"}) << "Windows' calendar counts as a source";
    EXPECT_EQ(result.note, L"Windows' privacy settings do not let programs read the calendar.");
    FetchResult without;
    // The settings still have Windows' calendar on; only the sixth argument differs, and the
    // store's failure leaves no note.
    FetchCalendars(without, settings_, L"", Day(2030, 1, 1), Day(2030, 2, 1), false, false);
    EXPECT_EQ(without.note, L"") << "Windows' calendar is read only when allowed";
}

TEST_F(CalendarWidget, TheSynchronousFormGivesTheSameLines)
{
    settings_.IcsUrl1 = Write(L"work.ics", Calendar(Event("20300110T090000", "zz")));
    bool started = false;
    // Returns the result instead of posting it, so there is no widget id, and tells through the
    // last argument whether the read was started. The window asked for comes back in the result.
    FetchResult result = FetchCalendarNow(settings_, Day(2030, 1, 1), Day(2030, 2, 1), true, false, &started);
    EXPECT_TRUE(started);
    EXPECT_EQ(result.id, L"");
    EXPECT_EQ(Texts(result), std::vector<std::wstring>{L"zz"});
    EXPECT_EQ(result.windowEnd.wMonth, 2);
}

// Two thread starters. Refuse reports that no thread could be made and never runs the routine.
// RunHere runs it on the caller's thread, so the whole read is over when StartCalendarFetch
// returns.
struct Starts {
    static inline int count = 0;
    static inline uint64_t sequence = 0;
    static inline std::wstring id;
    static bool Refuse(LPTHREAD_START_ROUTINE, void*)
    {
        count++;
        return false;
    }
    static bool RunHere(LPTHREAD_START_ROUTINE routine, void* block)
    {
        count++;
        // Copied before the routine runs, so the checks never need the block afterwards.
        sequence = static_cast<CalendarJob*>(block)->sequence;
        id = static_cast<CalendarJob*>(block)->id;
        routine(block);
        return true;
    }
};

TEST_F(CalendarWidget, AFetchThatCannotStartClearsTheFetchingMark)
{
    Live live;
    live.id = L"w3";
    live.settings = settings_;
    live.calendarFetching = true;
    Starts::count = 0;
    SetThreadStarter(Starts::Refuse);
    StartCalendarFetch(nullptr, live, Day(2030, 1, 1), Day(2030, 2, 1), false);
    EXPECT_EQ(Starts::count, 1);
    // Without a thread no result will ever arrive to clear the mark, so the failed start has to
    // clear it itself.
    EXPECT_FALSE(live.calendarFetching);

    live.calendarFetching = true;
    SetThreadStarter(Starts::RunHere);
    StartCalendarFetch(nullptr, live, Day(2030, 1, 1), Day(2030, 2, 1), false);
    EXPECT_EQ(Starts::count, 2);
    EXPECT_EQ(Starts::id, L"w3");
    EXPECT_EQ(Starts::sequence, live.calendarSequence) << "the job carries the request's number";
    // The read has already finished here, but its end does not touch the mark: that is left to the
    // handling of the posted result, which never comes without a window.
    EXPECT_TRUE(live.calendarFetching) << "still waiting for the posted result";
}

TEST_F(CalendarWidget, TheDaysALineMarks)
{
    struct Case {
        SYSTEMTIME start, end;
        bool allDay;
        int days;
    } cases[] = {
        {Day(2030, 1, 10, 22, 0), Day(2030, 1, 11, 0, 0), false, 1},
        {Day(2030, 1, 10, 22, 0), Day(2030, 1, 11, 0, 30), false, 2},
        {Day(2030, 1, 10), Day(2030, 1, 11), true, 1},
        {Day(2030, 1, 10), Day(2030, 1, 13), true, 3},
        {Day(2030, 1, 10, 9, 0), Day(2030, 1, 10, 9, 0), false, 1},
        {Day(2030, 1, 10, 9, 0), Day(2030, 1, 9, 9, 0), false, 1}, // an end before the start still marks its day
    };
    const int64_t tenth = DayNumberFromDate(2030, 1, 10);
    for (const Case& c : cases) {
        PlvCalendar::Entry entry{c.start, c.end, c.allDay, L"x"};
        int marked = 0;
        // Looks at nine days, 7 to 15 January, so a mark too early or too late is counted as well.
        for (int64_t day = tenth - 3; day < tenth + 6; day++)
            marked += EntryCoversDay(entry, day) ? 1 : 0;
        EXPECT_EQ(marked, c.days) << c.end.wDay << " " << c.end.wHour << ":" << c.end.wMinute;
        EXPECT_TRUE(EntryCoversDay(entry, tenth));
    }
}

TEST_F(CalendarWidget, IsoWeekNumbers)
{
    struct Case {
        int year, month, day, week;
    } cases[] = {
        {2020, 12, 28, 53}, {2024, 12, 30, 1}, {2021, 1, 3, 53}, {2021, 1, 4, 1}, {2026, 12, 14, 51},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsoWeek(DayNumberFromDate(c.year, c.month, c.day)), c.week) << c.year << "-" << c.month << "-" << c.day;
}

// Paints without a window, into a memory device context, and judges the result by the rows the
// painter records, not by pixels.
class CalendarPaint : public CalendarWidget {
protected:
    std::vector<Row> Paint(Live& live)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        std::vector<Row> rows;
        PaintContext context;
        context.dc = dc;
        context.lineHeight = 20;
        // A stock font belongs to the system and needs no deletion; the device context does, and
        // is released once painting is done.
        context.baseFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        context.titleFont = context.baseFont;
        context.slotRows = &rows;
        const RECT body = {0, 0, 280, 400};
        PaintCalendar(live, body, context);
        DeleteDC(dc);
        return rows;
    }
    static int Count(const std::vector<Row>& rows, int32_t code)
    {
        return static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](const Row& r) { return r.code == code; }));
    }
};

TEST_F(CalendarPaint, TheGridStartsOnTheFirstDayOfTheWeek)
{
    const int f = FirstDayOfWeek(); // 0 = Monday
    // A month whose 1st falls on that weekday: the 1st opens the grid.
    int64_t first = DayNumberFromDate(2030, 1, 1);
    int year = 2030, month = 1;
    // Turns a day number into a weekday with 0 for Monday; the second + 7 and % 7 keep the result
    // from going negative. If weeks start on Monday, January 2030 opens on a Tuesday, February and
    // March on a Friday, and the loop stops at April.
    while (((first + 3) % 7 + 7) % 7 != f) {
        month = month == 12 ? 1 : month + 1;
        // The month has just been advanced, so a 1 here means it wrapped from December and the
        // year moves on.
        year += month == 1 ? 1 : 0;
        first = DayNumberFromDate(year, month, 1);
    }
    Live live;
    live.shownYear = year;
    live.shownMonth = month;
    std::vector<Row> rows = Paint(live);
    // The grid has six weeks of seven days whatever the month, filled up with days of the
    // neighbouring months.
    ASSERT_EQ(Count(rows, RowDay), 42);
    auto day = std::find_if(rows.begin(), rows.end(), [](const Row& r) { return r.code == RowDay; });
    EXPECT_EQ(day->param1, year * 10000 + month * 100 + 1);
    EXPECT_EQ(Count(rows, RowPreviousMonth) + Count(rows, RowNextMonth) + Count(rows, RowMonthTitle), 3);

    // Every month of a year: the 1st sits in the first row, after the days of the week before it.
    for (int m = 1; m <= 12; m++) {
        live.shownYear = 2031;
        live.shownMonth = m;
        rows = Paint(live);
        std::vector<int32_t> days;
        for (const Row& r : rows)
            if (r.code == RowDay)
                days.push_back(r.param1);
        ASSERT_EQ(days.size(), 42u);
        const int64_t one = DayNumberFromDate(2031, m, 1);
        // The place of the 1st is the number of days since the week began. 1 January 2031 is a
        // Wednesday, 2 in this count: with weeks from Monday it is at index 2, with weeks from
        // Sunday (6) at 2 - 6 + 7 = 3.
        const size_t at = static_cast<size_t>((((one + 3) % 7 + 7) % 7 - f + 7) % 7);
        EXPECT_EQ(days[at], 2031 * 10000 + m * 100 + 1) << m;
    }
}

TEST_F(CalendarPaint, EventLinesAndTheStatusLine)
{
    Live live;
    live.shownYear = 2030;
    live.shownMonth = 1;
    live.selectedDay = Day(2030, 1, 10);
    live.settings = settings_;
    // Against the chosen 10 January the first event is over, the second still runs until 00:30
    // that day and the third is yet to come.
    live.events = {
        {Day(2030, 1, 9, 8, 0), Day(2030, 1, 9, 9, 0), false, L"over"},
        {Day(2030, 1, 9, 22, 0), Day(2030, 1, 10, 0, 30), false, L"into the day"},
        {Day(2030, 1, 12), Day(2030, 1, 13), true, L"later"},
    };
    // No source: neither lines nor a status.
    EXPECT_EQ(Count(Paint(live), RowEvent), 0);
    EXPECT_EQ(CalendarStatusText(live), L"");

    // The path is never opened: painting and the status only need to see that a source is set.
    live.settings.IcsUrl1 = L"C:\\cal\\a.ics";
    // The result holds indexes into live.events, not copies, so it is out of date as soon as that
    // list changes.
    EXPECT_EQ(ShownEventLines(live), (std::vector<size_t>{1, 2})) << "a line over before the chosen day is left out";
    EXPECT_EQ(Count(Paint(live), RowEvent), 2);
    EXPECT_EQ(CalendarStatusText(live), L"") << "no status beside lines";
    live.calendarNote = L"Work: The file is too large.\nHome: not a calendar";
    EXPECT_EQ(CalendarStatusText(live), live.calendarNote) << "failing sources named under the lines";
    EXPECT_EQ(Count(Paint(live), RowEvent), 2) << "with room for both";
    live.calendarNote.clear();
    live.settings.Events = 1;
    EXPECT_EQ(Count(Paint(live), RowEvent), 1);
    // Zero switches the event lines off, and the status goes with them even though a source is
    // set.
    live.settings.Events = 0;
    EXPECT_EQ(Count(Paint(live), RowEvent), 0);
    EXPECT_EQ(CalendarStatusText(live), L"");

    live.settings.Events = 5;
    live.events.clear();
    live.calendarFetching = true;
    // A zero here means no read has ended yet, so there is no earlier answer to show and the
    // status says that reading is under way.
    live.calendarAt = 0;
    EXPECT_EQ(CalendarStatusText(live), L"Reading the events...");
    live.calendarAt = 5;
    EXPECT_EQ(CalendarStatusText(live), L"No events.") << "a fetch after the first keeps the last answer";
    live.calendarNote = L"Work: The file is too large.";
    // With no lines to show, a note takes the place of "No events.", so a failed read is not
    // passed off as an empty calendar.
    EXPECT_EQ(CalendarStatusText(live), L"Work: The file is too large.");
    // Marks a read of which some parts have arrived: the note so far stays and the reading text is
    // added below it.
    live.calendarOpen = true;
    EXPECT_EQ(CalendarStatusText(live), L"Work: The file is too large.\nReading the events...")
        << "a part of a read: the sources still out are coming";
}

// Going back to December after choosing a day of January shows December's lines, as its dots do.
TEST_F(CalendarPaint, TheEventLinesFollowTheMonthShown)
{
    SetThreadStarter(Starts::Refuse); // no read: the lines held are what is shown
    Live live;
    live.settings = settings_;
    live.settings.IcsUrl1 = L"C:\\cal\\a.ics";
    live.events = {
        {Day(2030, 12, 5, 9, 0), Day(2030, 12, 5, 10, 0), false, L"december"},
        {Day(2031, 1, 12), Day(2031, 1, 13), true, L"january"},
        {Day(2031, 1, 20, 9, 0), Day(2031, 1, 20, 10, 0), false, L"later"},
    };
    auto shown = [&live] {
        std::vector<std::wstring> texts;
        for (size_t index : ShownEventLines(live))
            texts.push_back(live.events[index].text);
        return texts;
    };
    Row day;
    day.code = RowDay;
    day.param1 = 20310110;
    Click(nullptr, live, &day);
    // The chosen day lies in the month shown, so the lines begin at 10 January and December's is
    // left out.
    EXPECT_EQ(shown(), (std::vector<std::wstring>{L"january", L"later"}));
    Row previous;
    previous.code = RowPreviousMonth;
    Click(nullptr, live, &previous);
    EXPECT_EQ(live.shownMonth, 12);
    // The chosen day is still 10 January, but the month shown is earlier, so the lines now begin
    // with that month and December's comes back.
    EXPECT_EQ(shown(), (std::vector<std::wstring>{L"december", L"january", L"later"}));
    SYSTEMTIME start{}, end{};
    CalendarWindow(live, start, end);
    // The window to read must open no later than 1 December, or the next read would lose the line
    // just shown.
    EXPECT_LE(DayNumberFromDate(start.wYear, start.wMonth, start.wDay), DayNumberFromDate(2030, 12, 1))
        << "the read covers the month shown";
    Click(nullptr, live, &previous);
    EXPECT_EQ(shown(), (std::vector<std::wstring>{L"december", L"january", L"later"})) << "November";
}

} // namespace
