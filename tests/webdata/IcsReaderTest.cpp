// The calendar reader over small documents: lines, components, values, recurrence edge cases, zones.
#include "IcsFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace IcsFixtures;

namespace {

// "BEGIN:VCALENDAR", the lines (each "\n" becomes CR LF), "END:VCALENDAR".
std::string Cal(const std::string& lines)
{
    // The input uses LF line ends and leaves out the two wrapping lines. A text that already ends
    // in LF, such as one built with ZonedEvent, gets an empty line before END:VCALENDAR, so those
    // cases also need the reader to pass over empty lines.
    std::string text = "BEGIN:VCALENDAR\r\n";
    for (char c : lines)
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return text + "\r\nEND:VCALENDAR\r\n";
}

// The events as "start end allday summary" joined by " | ".
std::string Read(const std::string& text, const char* from = "2024-01-01", const char* to = "2024-02-01",
                 uint64_t maxCount = 500, bool* ok = nullptr, std::wstring* error = nullptr)
{
    // Joining the events into one text lets a single EXPECT_EQ check their number, order and
    // values, and a failure prints both lists whole. No events gives "" whether the text was
    // refused or just had nothing in the window, so a test that must tell these apart also asks
    // for ok.
    std::vector<PlvIcs::Event> events;
    std::wstring errorText;
    const bool read = PlvIcs::ReadCalendar(text, Date(from), Date(to), maxCount, events, &errorText);
    // Both outputs are optional and are written on success and on failure alike, so a caller may
    // reuse one variable for several reads.
    if (ok)
        *ok = read;
    if (error)
        *error = errorText;
    std::string out;
    for (const PlvIcs::Event& e : events) {
        if (!out.empty())
            out += " | ";
        std::string summary;
        // One '?' stands for each UTF-16 unit outside printable ASCII, which keeps the expected
        // texts plain. A line break from an escaped \n shows the same way: the summary a;b\c, a
        // line break, then d is compared as "a;b\c?d".
        for (wchar_t c : e.summary)
            summary += c >= 32 && c < 127 ? static_cast<char>(c) : '?';
        // The stamps end at the minute, so seconds do not show here: a start at 23:59:59 prints as
        // 23:59. Tests that care about seconds look at the values directly.
        out += Stamp(e.start) + " " + Stamp(e.end) + " " + (e.allDay ? "1" : "0") + " " + summary;
    }
    return out;
}

// Wraps an event without a start in depth unknown components, to probe the nesting limit. After
// Cal's VCALENDAR (level 1) and an outer VEVENT (level 2), depth 62 fills levels 3 to 64 and makes
// the inner VEVENT the 65th. Without the outer event the inner one is level 64 and is still read,
// which the neighbouring case shows by giving it a DTSTART.
std::string Nested(int depth)
{
    std::string open, close;
    // The opening and closing lines grow together, so the text stays balanced. That matters to the
    // 65th level case: its SUMMARY:A after the block must land in the outer event again.
    for (int i = 0; i < depth; i++) {
        open += "BEGIN:X-LEVEL\n";
        close += "END:X-LEVEL\n";
    }
    return open + "BEGIN:VEVENT\nSUMMARY:inner\nEND:VEVENT\n" + close;
}

// Dates from 30 January down to 2 January at 09:00, each twice (repeats are one instance), as one RDATE value.
std::string Descending(int days)
{
    std::string items;
    // Running downwards puts the earliest dates at the very end of the value. With 30 days that is
    // 58 items from 30 January to 2 January, so a reader with room for 2 instances cannot simply
    // keep the first 2 it meets.
    for (int day = days; day >= 2; day--) {
        // The longest item is a comma, 15 characters, a comma and 15 more: 32 characters and the
        // terminator, which fits in 40.
        char item[40];
        snprintf(item, sizeof(item), "%s202401%02dT090000,202401%02dT090000", items.empty() ? "" : ",", day, day);
        items += item;
    }
    return items;
}

// Events e<n> at 09:00 on the days n mod 28 + 1, in document order from the latest day.
std::string ManyEvents(int count)
{
    std::string text;
    // With 200 events, day 1 gets the numbers divisible by 28: e0, e28, e56, e84, e112, e140, e168
    // and e196. They tie on their start, so the summary decides as text, and the first three are
    // e0, e112 and e140. Counting down puts e0 last in the document.
    for (int i = count - 1; i >= 0; i--) {
        char start[32];
        // The remainder keeps the day between 1 and 28, so each number gives a real January date
        // inside the default window.
        snprintf(start, sizeof(start), "202401%02dT090000", i % 28 + 1);
        text += std::string("BEGIN:VEVENT\nDTSTART:") + start + "\nSUMMARY:e" + std::to_string(i) + "\nEND:VEVENT\n";
    }
    return text;
}

// Each row is a whole small calendar with the full list expected from it, so an extra, missing or
// misplaced event fails its row too. The names say which rule a row pins down; most rows vary one
// thing around the same event of 10 January at 09:00.
TEST(IcsReader, EdgeCasesOfLinesEventsAndRules)
{
    struct Case {
        const char* name;
        // Rows that test line ends or a missing END:VCALENDAR spell out the whole document,
        // because Cal would add CR LF and the closing line. The others give only their inner lines
        // to Cal.
        std::string text;
        // Lengths come from DTEND, DURATION or a default. A timed start alone has length zero, an
        // all-day start alone lasts one day, and an all-day P1DT1H is rounded up to two days, so
        // 10 January ends on the 12th. An override without an end takes the master's length: 90
        // minutes from 09:00 gives 10:30.
        std::string expected;
        // Rows that stop after the expected text keep this default and the window below. A row
        // that needs another window has to spell out the 500 first, because the members are filled
        // in order.
        uint64_t maxCount = 500;
        // The window includes its start and excludes its end. A zero-length event at 00:00 on 1
        // January is kept, one at 00:00 on 1 February is not, and one that ends exactly at the
        // window's start is left out. COUNT still counts instances before the window: three days
        // from 30 December leave just 1 January.
        const char* from = "2024-01-01";
        const char* to = "2024-02-01";
    };
    // The event that many rows come down to. Start and end are the same because those rows give no
    // DTEND and no DURATION.
    const std::string one = "2024-01-10_09:00 2024-01-10_09:00 0 A";
    // Some rows turn on one value. EXDATE 20240112T100000 misses the instance at 09:00, so the
    // 12th stays, while the DATE 20240113 removes its day at any time. BYDAY=1MO in a yearly rule
    // without BYMONTH means the first Monday of the year: 1 January 2024, then 6 January 2025, and
    // no Mondays of other months.
    const Case cases[] = {
        {"CR line ends", "BEGIN:VCALENDAR\rBEGIN:VEVENT\rDTSTART:20240110T090000\rSUMMARY:A\rEND:VEVENT\rEND:VCALENDAR",
         one},
        {"LF line ends", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20240110T090000\nSUMMARY:A\nEND:VEVENT\nEND:VCALENDAR",
         one},
        {"CR LF and a space continuation",
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:2024011\r\n 0T090000\r\nSUMMARY:A\r\nEND:VEVENT\r\nEND:VCALENDAR",
         one},
        {"a tab continuation loses only the tab", Cal("BEGIN:VEVENT\nDTSTART:20240110T090000\nSUMMARY:Long\n\t Name\nEND:VEVENT"),
         "2024-01-10_09:00 2024-01-10_09:00 0 Long Name"},
        {"a folded escaped comma", Cal("BEGIN:VEVENT\nDTSTART:20240110T090000\nSUMMARY:Lunch\n \\, then talk\nEND:VEVENT"),
         "2024-01-10_09:00 2024-01-10_09:00 0 Lunch, then talk"},
        {"a fold inside the escape", Cal("BEGIN:VEVENT\nDTSTART:20240110T090000\nSUMMARY:a\\\n ;b\\\\c\\nd\nEND:VEVENT"),
         "2024-01-10_09:00 2024-01-10_09:00 0 a;b\\c?d"},
        {"lower-case names and VALUE", Cal("begin:vevent\ndtstart;value=date:20240110\nsummary:low\nend:vevent"),
         "2024-01-10_00:00 2024-01-11_00:00 1 low"},
        {"a quoted TZID with separators",
         Cal("BEGIN:VTIMEZONE\nTZID:My;Zone:x\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0100\n"
             "TZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE\n"
             "BEGIN:VEVENT\nDTSTART;X-A=\"q:1\",b;TZID=\"My;Zone:x\",other:20240110T090000\nSUMMARY:A\nEND:VEVENT"),
         "2024-01-10_08:00 2024-01-10_08:00 0 A"},
        {"an unclosed quote ignores the line",
         Cal("BEGIN:VEVENT\nDTSTART;TZID=\"abc:20240110T090000\nDTSTART:20240111T090000\nSUMMARY:A\nEND:VEVENT"),
         "2024-01-11_09:00 2024-01-11_09:00 0 A"},
        {"the first DTSTART and the last SUMMARY",
         Cal("BEGIN:VEVENT\nDTSTART:20240110T090000\nDTSTART:20240112T090000\nSUMMARY:one\nSUMMARY:two\nEND:VEVENT"),
         "2024-01-10_09:00 2024-01-10_09:00 0 two"},
        {"a VEVENT open at the end", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20240110T090000\r\nSUMMARY:A", one},
        {"an END never begun", Cal("END:VTODO\nBEGIN:VEVENT\nEND:VALARM\nDTSTART:20240110T090000\nSUMMARY:A\nEND:VEVENT"),
         one},
        {"a 65th nested BEGIN",
         Cal("BEGIN:VEVENT\nDTSTART:20240110T090000\nSUMMARY:outer\n" + Nested(62) + "SUMMARY:A\nEND:VEVENT"), one},
        {"64 levels are still read",
         Cal("BEGIN:VEVENT\nDTSTART:20240110T090000\nSUMMARY:A\nEND:VEVENT\n" + Nested(62).replace(
                 Nested(62).find("SUMMARY:inner"), 13, "DTSTART:20240111T090000\nSUMMARY:B")),
         one + " | 2024-01-11_09:00 2024-01-11_09:00 0 B"},
        {"STATUS cancelled in any case hides the event",
         Cal("BEGIN:VEVENT\nDTSTART:20240110T090000\nSUMMARY:A\nSTATUS: cancelled \nEND:VEVENT\n"
             "BEGIN:VEVENT\nDTSTART:20240111T090000\nSUMMARY:B\nSTATUS:TENTATIVE\nEND:VEVENT"),
         "2024-01-11_09:00 2024-01-11_09:00 0 B"},
        {"second 60 reads as 59, no seconds as 0",
         Cal("BEGIN:VEVENT\nDTSTART:20240110T235960\nDTEND:20240111T000000\nSUMMARY:A\nEND:VEVENT\n"
             "BEGIN:VEVENT\nDTSTART:20240112T0900\nSUMMARY:B\nEND:VEVENT"),
         "2024-01-10_23:59 2024-01-11_00:00 0 A | 2024-01-12_09:00 2024-01-12_09:00 0 B"},
        {"an all-day start without end lasts one day", Cal("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240110\nSUMMARY:A\nEND:VEVENT"),
         "2024-01-10_00:00 2024-01-11_00:00 1 A"},
        {"DTEND equal to an all-day DTSTART", Cal("BEGIN:VEVENT\nDTSTART:20240110\nDTEND:20240110\nSUMMARY:A\nEND:VEVENT"),
         "2024-01-10_00:00 2024-01-11_00:00 1 A"},
        {"an all-day DURATION with hours rounds up",
         Cal("BEGIN:VEVENT\nDTSTART:20240110\nDURATION:P1DT1H\nSUMMARY:A\nEND:VEVENT"),
         "2024-01-10_00:00 2024-01-12_00:00 1 A"},
        {"a negative DURATION counts as none", Cal("BEGIN:VEVENT\nDTSTART:20240110T090000\nDURATION:-PT1H\nSUMMARY:A\nEND:VEVENT"),
         one},
        {"EXDATE timed and DATE",
         Cal("BEGIN:VEVENT\nDTSTART:20240110T090000\nRRULE:FREQ=DAILY;COUNT=5\nEXDATE:20240111T090000,20240112T100000\n"
             "EXDATE;VALUE=DATE:20240113\nSUMMARY:A\nEND:VEVENT"),
         one + " | 2024-01-12_09:00 2024-01-12_09:00 0 A | 2024-01-14_09:00 2024-01-14_09:00 0 A"},
        {"overrides moved, renamed, cancelled and without end",
         Cal("BEGIN:VEVENT\nUID:u1\nDTSTART:20240110T090000\nDTEND:20240110T103000\nRRULE:FREQ=DAILY;COUNT=4\n"
             "SUMMARY:M\nEND:VEVENT\n"
             "BEGIN:VEVENT\nUID:u1\nRECURRENCE-ID:20240111T090000\nDTSTART:20240111T150000\nDTEND:20240111T151500\n"
             "SUMMARY:Moved\nEND:VEVENT\n"
             "BEGIN:VEVENT\nUID:u1\nRECURRENCE-ID:20240112T090000\nDTSTART:20240112T090000\nSUMMARY:Renamed\nEND:VEVENT\n"
             "BEGIN:VEVENT\nUID:u1\nRECURRENCE-ID:20240113T090000\nSTATUS:CANCELLED\nSUMMARY:Gone\nEND:VEVENT"),
         "2024-01-10_09:00 2024-01-10_10:30 0 M | 2024-01-11_15:00 2024-01-11_15:15 0 Moved | "
         "2024-01-12_09:00 2024-01-12_10:30 0 Renamed"},
        {"COUNT=3 from before the window",
         Cal("BEGIN:VEVENT\nDTSTART:20231230T090000\nRRULE:FREQ=DAILY;COUNT=3\nSUMMARY:A\nEND:VEVENT"),
         "2024-01-01_09:00 2024-01-01_09:00 0 A"},
        {"UNTIL as a DATE includes its day",
         Cal("BEGIN:VEVENT\nDTSTART:20240110T090000\nRRULE:FREQ=DAILY;UNTIL=20240112\nSUMMARY:A\nEND:VEVENT"),
         one + " | 2024-01-11_09:00 2024-01-11_09:00 0 A | 2024-01-12_09:00 2024-01-12_09:00 0 A"},
        {"zero length at the window start is kept, a length ending there is not",
         Cal("BEGIN:VEVENT\nDTSTART:20240101T000000\nSUMMARY:zero\nEND:VEVENT\n"
             "BEGIN:VEVENT\nDTSTART:20231231T230000\nDTEND:20240101T000000\nSUMMARY:ended\nEND:VEVENT\n"
             "BEGIN:VEVENT\nDTSTART:20240201T000000\nSUMMARY:at the end\nEND:VEVENT"),
         "2024-01-01_00:00 2024-01-01_00:00 0 zero"},
        {"ties by summary, a prefix first",
         Cal("BEGIN:VEVENT\nDTSTART:20240110T090000\nSUMMARY:b\nEND:VEVENT\n"
             "BEGIN:VEVENT\nDTSTART:20240110T090000\nSUMMARY:ab\nEND:VEVENT\n"
             "BEGIN:VEVENT\nDTSTART:20240110T090000\nSUMMARY:a\nEND:VEVENT"),
         "2024-01-10_09:00 2024-01-10_09:00 0 a | 2024-01-10_09:00 2024-01-10_09:00 0 ab | "
         "2024-01-10_09:00 2024-01-10_09:00 0 b"},
        {"maxCount 1 keeps the earliest",
         Cal("BEGIN:VEVENT\nDTSTART:20240112T090000\nSUMMARY:late\nEND:VEVENT\n"
             "BEGIN:VEVENT\nDTSTART:20240110T090000\nRRULE:FREQ=DAILY\nSUMMARY:A\nEND:VEVENT"),
         one, 1},
        {"dense RDATE lines keep the earliest of the event", Cal("BEGIN:VEVENT\nDTSTART:20240131T090000\nRDATE:" + Descending(30) +
                                                                 "\nRDATE:" + Descending(30) + "\nSUMMARY:A\nEND:VEVENT"),
         "2024-01-02_09:00 2024-01-02_09:00 0 A | 2024-01-03_09:00 2024-01-03_09:00 0 A", 2},
        {"many events keep the earliest of the read", Cal(ManyEvents(200)),
         "2024-01-01_09:00 2024-01-01_09:00 0 e0 | 2024-01-01_09:00 2024-01-01_09:00 0 e112 | "
         "2024-01-01_09:00 2024-01-01_09:00 0 e140",
         3},
        {"an RDATE equal to an instance is handed out once, a PERIOD lasts as it says",
         Cal("BEGIN:VEVENT\nDTSTART:20240110T090000\nRRULE:FREQ=DAILY;COUNT=2\n"
             "RDATE:20240111T090000,20240120T090000/PT1H\nRDATE;VALUE=DATE:20240125\nSUMMARY:A\nEND:VEVENT"),
         one + " | 2024-01-11_09:00 2024-01-11_09:00 0 A | 2024-01-20_09:00 2024-01-20_10:00 0 A | "
               "2024-01-25_09:00 2024-01-25_09:00 0 A"},
        {"a monthly rule on the 31st skips short months",
         Cal("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240131\nRRULE:FREQ=MONTHLY;COUNT=3\nSUMMARY:A\nEND:VEVENT"),
         "2024-01-31_00:00 2024-02-01_00:00 1 A | 2024-03-31_00:00 2024-04-01_00:00 1 A | "
         "2024-05-31_00:00 2024-06-01_00:00 1 A",
         500, "2024-01-01",
         "2024-06-01"},
        {"BYDAY ordinals with BYMONTHDAY count within the month",
         Cal("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240126\nRRULE:FREQ=MONTHLY;BYDAY=-1FR;BYMONTHDAY=22,23,24,25,26,27,28,"
             "29,30,31\nSUMMARY:A\nEND:VEVENT"),
         "2024-01-26_00:00 2024-01-27_00:00 1 A | 2024-02-23_00:00 2024-02-24_00:00 1 A | "
         "2024-03-29_00:00 2024-03-30_00:00 1 A",
         500, "2024-01-01", "2024-04-01"},
        {"and within the year without BYMONTH",
         Cal("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20240101\nRRULE:FREQ=YEARLY;BYDAY=1MO;BYMONTHDAY=1,2,3,4,5,6,7\n"
             "SUMMARY:first\nEND:VEVENT\n"
             "BEGIN:VEVENT\nDTSTART;VALUE=DATE:20241227\nRRULE:FREQ=YEARLY;BYDAY=-1FR;BYMONTHDAY=25,26,27,28,29,30,31\n"
             "SUMMARY:last\nEND:VEVENT"),
         "2024-01-01_00:00 2024-01-02_00:00 1 first | 2024-12-27_00:00 2024-12-28_00:00 1 last | "
         "2025-01-06_00:00 2025-01-07_00:00 1 first | 2025-12-26_00:00 2025-12-27_00:00 1 last",
         500, "2024-01-01", "2026-01-01"},
        {"29 February only in leap years",
         Cal("BEGIN:VEVENT\nDTSTART;VALUE=DATE:20200229\nRRULE:FREQ=YEARLY\nSUMMARY:A\nEND:VEVENT"),
         "2024-02-29_00:00 2024-03-01_00:00 1 A | 2028-02-29_00:00 2028-03-01_00:00 1 A", 500, "2021-01-01",
         "2029-01-01"},
        {"an old daily rule without end starts at the window",
         Cal("BEGIN:VEVENT\nDTSTART:18000101T090000\nDTEND:18000101T100000\nRRULE:FREQ=DAILY\nSUMMARY:A\nEND:VEVENT"),
         "2024-01-01_09:00 2024-01-01_10:00 0 A | 2024-01-02_09:00 2024-01-02_10:00 0 A", 500, "2024-01-01",
         "2024-01-03"},
        {"an event without a usable start is dropped",
         Cal("BEGIN:VEVENT\nDTSTART:20241310T090000\nSUMMARY:bad\nEND:VEVENT\nBEGIN:VEVENT\nSUMMARY:none\nEND:VEVENT"),
         ""},
    };
    // A failing row does not stop the loop, and its name in the message tells it apart from the
    // others.
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.text, c.from, c.to, c.maxCount), c.expected) << c.name;
}

// A text counts as a calendar once a line BEGIN:VCALENDAR is found, even inside another component
// and without its END. A byte order mark and leading white space are skipped before the text is
// judged empty or a web page.
TEST(IcsReader, TextsThatAreNotACalendarSayWhy)
{
    struct Case {
        // The last row splits its literal after the byte order mark because a \x escape takes in
        // all hex digits that follow: the B and E of BEGIN would otherwise become part of the
        // \xBF.
        std::string text;
        bool ok;
        // The full message is compared, so rewording it in the reader means changing it here. The
        // words BEGIN:VCALENDAR behind "HTTP error 404:" do not help that text, since they are not
        // a line of their own.
        const wchar_t* error;
    } cases[] = {
        {"", false, L"The calendar is empty (nothing was received)."},
        {"\xEF\xBB\xBF \r\n\r\n\t\n", false, L"The calendar is empty (nothing was received)."},
        {"\xEF\xBB\xBF\r\n  <!DOCTYPE html><html>BEGIN:VEVENT</html>", false,
         L"The address returned a web page, not an iCalendar file."},
        {"HTTP error 404: BEGIN:VCALENDAR", false, L"Not an iCalendar file (no BEGIN:VCALENDAR line)."},
        {"BEGIN:VEVENT\r\nDTSTART:20240110T090000\r\nEND:VEVENT\r\n", false,
         L"Not an iCalendar file (no BEGIN:VCALENDAR line)."},
        {"\xEF\xBB\xBF" "BEGIN:X-WRAPPER\r\nBEGIN:VCALENDAR\r\n", true, L""},
    };
    for (const Case& c : cases) {
        // Both variables start with values the checks below would reject, so a pass shows they
        // were assigned.
        bool ok = !c.ok;
        std::wstring error = L"left over";
        EXPECT_EQ(Read(c.text, "2024-01-01", "2024-02-01", 500, &ok, &error), "");
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // A calendar with an empty window or no room for events reads as a calendar with no events.
    const std::string event = Cal("BEGIN:VEVENT\nDTSTART:20240110T090000\nSUMMARY:A\nEND:VEVENT");
    bool ok = false;
    // The window ends before it starts. The event's date lies between the two bounds, so a reader
    // that swapped them would return it.
    EXPECT_EQ(Read(event, "2024-02-01", "2024-01-01", 500, &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(Read(event, "2024-01-01", "2024-02-01", 0, &ok), "");
    EXPECT_TRUE(ok);
}

// A document cut short is still read, and says it did not end with its END:VCALENDAR.
TEST(IcsReader, ACalendarWithoutItsEndIsReadAndSaysSo)
{
    // The second event has no END:VEVENT, so the rows can cut the document at different places
    // after it. Both events are expected from each cut, since the second already has its start and
    // summary.
    const std::string two = "BEGIN:VEVENT\r\nDTSTART:20240110T090000\r\nSUMMARY:A\r\nEND:VEVENT\r\n"
                            "BEGIN:VEVENT\r\nDTSTART:20240111T090000\r\nSUMMARY:B\r\n";
    struct Case {
        std::string text;
        size_t events;
        // True when the outermost VCALENDAR was closed. With two BEGIN:VCALENDAR lines a single
        // END closes the inner one, so the document still counts as cut; END:VCAL closes nothing.
        bool whole;
    } cases[] = {
        {Cal("BEGIN:VEVENT\nDTSTART:20240110T090000\nSUMMARY:A\nEND:VEVENT"), 1, true},
        {"BEGIN:VCALENDAR\r\n" + two, 2, false},                       // cut inside the second event
        {"BEGIN:VCALENDAR\r\n" + two + "END:VEVENT\r\nEND:VCAL", 2, false}, // cut inside the last line
        {"BEGIN:VCALENDAR\r\nBEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", 0, false}, // the outer one is open
        {"BEGIN:VCALENDAR\r\nBEGIN:VCALENDAR\r\nEND:VCALENDAR\r\nEND:VCALENDAR\r\n", 0, true},
        {"BEGIN:VCALENDAR\r\nEND:VCALENDAR", 0, true}, // no line end after the last line is no cut
    };
    for (const Case& c : cases) {
        std::vector<PlvIcs::Event> events;
        std::wstring error;
        // Starting from the opposite value makes a reader that leaves the flag untouched fail the
        // row.
        bool whole = !c.whole;
        EXPECT_TRUE(PlvIcs::ReadCalendar(c.text, Date("2024-01-01"), Date("2024-02-01"), 500, events, &error, &whole))
            << c.text;
        EXPECT_EQ(events.size(), c.events) << c.text;
        EXPECT_EQ(whole, c.whole) << c.text;
    }
    std::vector<PlvIcs::Event> events;
    // The flag starts as true here because a refused text must set it to false. The same call
    // passes no error text, so the reader has to accept a null pointer for it on the failing path
    // as well.
    bool whole = true;
    EXPECT_FALSE(PlvIcs::ReadCalendar("<html>", Date("2024-01-01"), Date("2024-02-01"), 500, events, nullptr, &whole));
    EXPECT_FALSE(whole) << "not a calendar at all";
}

// The small readers are called directly, where values that do not show in an event list can be
// seen: the exact second, the flags, the sign of an offset, and whether a malformed text is
// refused.
TEST(IcsReader, ValueReaders)
{
    struct DateCase {
        const char* text;
        // Asks for the date alone. Only the first eight digits then count, and what follows is not
        // looked at: "20240110T093000Zjunk" reads as 10 January 2024 with no time and without the
        // UTC flag, though the text holds a Z.
        bool dateOnly;
        // The refused texts mark the limits: 29 February in a year that is no leap year, year 0,
        // hour 24, minute 60, second 61, a separator other than T, a second Z and a date of seven
        // digits. Second 60 is accepted and becomes 59.
        bool ok;
        // Rows of refused texts stop before these members, which are then zero and are not
        // compared.
        int year, month, day, hour, minute, second;
        bool isDate, utc;
    } dates[] = {
        {" 20240229 ", false, true, 2024, 2, 29, 0, 0, 0, true, false},
        {"20240110T0930", false, true, 2024, 1, 10, 9, 30, 0, false, false},
        {"20240110t093060z", false, true, 2024, 1, 10, 9, 30, 59, false, true},
        {"20240110T093000Zjunk", true, true, 2024, 1, 10, 0, 0, 0, true, false},
        {"20230229", false, false},
        {"00000101", false, false},
        {"20240110T2400", false, false},
        {"20240110T0960", false, false},
        {"20240110T093061", false, false},
        {"20240110X0930", false, false},
        {"20240110T093000ZZ", false, false},
        {"2024011", false, false},
    };
    for (const DateCase& c : dates) {
        PlvIcs::DateTimeValue v;
        // ASSERT leaves the whole test on a mismatch, so the fields below are not compared for a
        // text that was read when it should not have been, or the other way round.
        ASSERT_EQ(PlvIcs::ParseDateTime(c.text, c.dateOnly, v), c.ok) << c.text;
        if (!c.ok)
            continue;
        // Comparing the six fields as lists prints all of them when one is wrong.
        EXPECT_EQ(std::vector<int>({v.year, v.month, v.day, v.hour, v.minute, v.second}),
                  std::vector<int>({c.year, c.month, c.day, c.hour, c.minute, c.second}))
            << c.text;
        EXPECT_EQ(v.dateOnly, c.isDate) << c.text;
        EXPECT_EQ(v.utc, c.utc) << c.text;
    }

    struct DurationCase {
        const char* text;
        bool ok;
        // Weeks and days go into one number, hours, minutes and seconds into the other, and the
        // sign applies to both. P1W2D gives 7 + 2 = 9 days, and -P1DT2H3M4S gives -1 day and
        // -(7200 + 180 + 4) = -7384 seconds. PT90M stays 5400 seconds.
        int64_t days, seconds;
    } durations[] = {
        {"P1W2D", true, 9, 0},
        {" -p1dt2h3m4s ", true, -1, -7384},
        {"+PT90M", true, 0, 5400},
        {"P", false},
        {"PT", false},
        {"P1H", false},
        {"PT1D", false},
        {"P1234567890D", false},
        {"1D", false},
        {"P1D2", false},
    };
    for (const DurationCase& c : durations) {
        // No row expects -99, so an output that was not written shows up.
        int64_t days = -99, seconds = -99;
        ASSERT_EQ(PlvIcs::ParseDuration(c.text, days, seconds), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(days, c.days) << c.text;
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
    // 20,000 nine-digit weeks would overflow the seconds of days: the length saturates instead.
    std::string huge = "P";
    // The sum is about 1.4 * 10^14 days. Times 86,400 that is about 1.2 * 10^19 seconds, beyond
    // the 9.2 * 10^18 that int64_t holds. Each single number is acceptable, so the limit has to
    // apply to the running total.
    for (int i = 0; i < 20000; i++)
        huge += "999999999W";
    int64_t days = 0, seconds = 0;
    ASSERT_TRUE(PlvIcs::ParseDuration(huge, days, seconds));
    // The two checks leave the exact limit open: the result must be far past any date a SYSTEMTIME
    // can hold, yet below about 2.7 * 10^13 days, so that later sums in seconds fit.
    EXPECT_GT(days, 3000000LL * 366) << "beyond year 30827";
    EXPECT_LT(days, INT64_MAX / 86400 / 4) << "room left for days * 86,400 plus a time";

    struct OffsetCase {
        const char* text;
        bool ok;
        // Hours, minutes and optional seconds are added up and the sign is applied last: -0530 is
        // -(5 * 3600 + 30 * 60) = -19800, and -023015 is -(7200 + 1800 + 15) = -9015. The sign is
        // required, there must be four or six digits, and 24 hours, 60 minutes or 60 seconds are
        // refused.
        int32_t seconds;
    } offsets[] = {
        {"+0100", true, 3600}, {"+010000", true, 3600}, {"-0530", true, -19800}, {" -023015 ", true, -9015},
        {"+1", false},         {"0100", false},         {"+2400", false},        {"+0160", false},
        {"+010060", false},    {"+01000", false},
    };
    for (const OffsetCase& c : offsets) {
        int32_t seconds32 = 0;
        ASSERT_EQ(PlvIcs::ParseUtcOffset(c.text, seconds32), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(seconds32, c.seconds) << c.text;
        }
    }

    // Both \n and \N give a line break. An unknown escape loses its backslash, so \x becomes x,
    // and a backslash at the very end, with nothing to escape, stays.
    EXPECT_EQ(PlvIcs::UnescapeText("a\\,b\\;c\\\\d\\Ne\\nf\\x\\"), "a,b;c\\d\ne\nfx\\");
    // Items are trimmed, and those that are empty or only spaces are dropped, so the two commas in
    // a row and the lone space leave no entry.
    EXPECT_EQ(PlvIcs::SplitList(" a, ,b ,,c "), std::vector<std::string>({"a", "b", "c"}));
    // Only ASCII letters change. The two bytes of the UTF-8 letter pass through as they are, so
    // the result stays valid UTF-8 and does not depend on a locale.
    EXPECT_EQ(PlvIcs::ToUpper("abz\xC3\xA4-Q"), "ABZ\xC3\xA4-Q");
}

// Checks the date conversions in both directions, on both sides of day 0. Years 1 and 9999 guard
// the range, and 29 February 2000 covers the leap day of a century year divisible by 400.
TEST(IcsReader, DayArithmeticBeforeAndAfter1970)
{
    struct Case {
        int64_t year;
        int32_t month, day;
        int64_t days;
        // 0 is Sunday: 1 January 1970 was a Thursday, 4, and the day before it gives 3. Negative
        // day numbers therefore need a remainder that does not turn negative.
        int weekday;
    } cases[] = {
        {1970, 1, 1, 0, 4}, {1969, 12, 31, -1, 3}, {2000, 2, 29, 11016, 2}, {1601, 1, 1, -134774, 1},
        {1, 1, 1, -719162, 1}, {9999, 12, 31, 2932896, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlvIcs::DaysFromCivil(c.year, c.month, c.day), c.days) << c.year;
        int64_t y = 0;
        int32_t m = 0, d = 0;
        PlvIcs::CivilFromDays(c.days, y, m, d);
        EXPECT_EQ(std::vector<int64_t>({y, m, d}), std::vector<int64_t>({c.year, c.month, c.day}));
        EXPECT_EQ(PlvIcs::WeekdayOf(c.days), c.weekday) << c.year;
    }
    // Plain C++ division rounds towards zero and would give 0 for -1 / 86400, placing the last
    // second of 1969 on 1 January 1970. Rounding down gives day -1, and exactly -86400 still
    // belongs to day -1.
    EXPECT_EQ(PlvIcs::FloorDiv(-1, 86400), -1);
    EXPECT_EQ(PlvIcs::FloorDiv(-86400, 86400), -1);
    EXPECT_EQ(PlvIcs::FloorDiv(86399, 86400), 0);
    SYSTEMTIME t{};
    // A SYSTEMTIME holds the years 1601 to 30827. The dates just outside, 31 December 1600 and 1
    // January 30828, must be refused and not wrapped.
    EXPECT_FALSE(PlvIcs::SecondsToSystemTime(PlvIcs::DaysFromCivil(1600, 12, 31) * 86400, t));
    EXPECT_FALSE(PlvIcs::SecondsToSystemTime(PlvIcs::DaysFromCivil(30828, 1, 1) * 86400, t));
    // One second before 1970 is 23:59:59 on Wednesday, 31 December 1969. The second is checked on
    // its own because the stamp stops at the minute.
    ASSERT_TRUE(PlvIcs::SecondsToSystemTime(-1, t));
    EXPECT_EQ(Stamp(t), "1969-12-31_23:59");
    EXPECT_EQ(t.wSecond, 59);
    EXPECT_EQ(t.wDayOfWeek, 3);
}

// A rule with any part that cannot be honoured is refused as a whole, since leaving out one part
// would show instances the rule does not mean. The event itself stays, with its own start and its
// RDATEs.
TEST(IcsReader, RulesThatAreNotUsableMakeASingleEvent)
{
    struct Case {
        const char* rule;
        // Accepted are any letter case, spaces, empty parts and X- names. The number rules differ
        // by part: BYMONTHDAY takes a plus sign and BYMONTH does not, a BYDAY ordinal may be -53
        // but not 54, and zero is refused for INTERVAL and BYMONTHDAY.
        bool usable;
    } cases[] = {
        {"FREQ=DAILY", true},
        {" freq=weekly ; interval=2 ;; wkst=su; x-name=1 ", true},
        {"FREQ=MONTHLY;BYDAY=+1MO,-53SU,TU;BYMONTHDAY=-31,+1;BYSETPOS=366", true},
        {"INTERVAL=2", false},
        {"FREQ=SECONDLY", false},
        {"FREQ=DAILY;INTERVAL=0", false},
        {"FREQ=DAILY;INTERVAL=12345", false},
        {"FREQ=DAILY;COUNT=12345678", false},
        {"FREQ=DAILY;UNTIL=2024", false},
        {"FREQ=DAILY;WKST=XX", false},
        {"FREQ=YEARLY;BYMONTH=+1", false},
        {"FREQ=YEARLY;BYMONTH=13", false},
        {"FREQ=MONTHLY;BYMONTHDAY=0", false},
        {"FREQ=MONTHLY;BYDAY=54MO", false},
        {"FREQ=MONTHLY;BYDAY=M", false},
        {"FREQ=MONTHLY;BYDAY=", false},
        {"FREQ=DAILY;garbage", false},
        {"FREQ=DAILY;BYSECOND=1", false},
    };
    for (const Case& c : cases) {
        PlvIcs::Rule rule;
        EXPECT_EQ(PlvIcs::ParseRule(c.rule, rule), c.usable) << c.rule;
    }
    // A repeated BYDAY adds to the list, repeated items are dropped.
    PlvIcs::Rule rule;
    // Four BYDAY items leave three entries: the second MO is dropped, while 1MO stays beside MO
    // because its ordinal makes it a different item. BYMONTHDAY=1,1,-1 comes out without the
    // repeat and in ascending order.
    ASSERT_TRUE(PlvIcs::ParseRule("FREQ=WEEKLY;BYDAY=MO,MO;BYDAY=TU,1MO;BYMONTHDAY=1,1,-1", rule));
    EXPECT_EQ(rule.byDayWeekday.size(), 3u);
    EXPECT_EQ(rule.byMonthDay, std::vector<int32_t>({-1, 1}));

    // BYHOUR makes this daily rule unusable, so the endless series disappears. Left are the start
    // on the 10th and the RDATE on the 15th, and no instance at 10:00.
    const std::string text =
        Cal("BEGIN:VEVENT\nDTSTART:20240110T090000\nRRULE:FREQ=DAILY;BYHOUR=10\nRDATE:20240115T090000\nSUMMARY:A\nEND:VEVENT");
    EXPECT_EQ(Read(text), "2024-01-10_09:00 2024-01-10_09:00 0 A | 2024-01-15_09:00 2024-01-15_09:00 0 A");
}

// The standard zone example of Central Europe: +01:00, +02:00 from the last Sunday of March.
std::string BerlinZone(const char* from = "+0100")
{
    // The argument replaces only the TZOFFSETFROM of the daylight block. This is the offset in
    // force before the first change in 1981, so a caller can see from a date in 1980 whether its
    // spelling was read.
    return std::string("BEGIN:VTIMEZONE\nTZID:Europe/Berlin\n"
                       "BEGIN:DAYLIGHT\nDTSTART:19810329T020000\nTZOFFSETFROM:") +
           from +
           "\nTZOFFSETTO:+0200\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\nEND:DAYLIGHT\n"
           "BEGIN:STANDARD\nDTSTART:19961027T030000\nTZOFFSETFROM:+0200\nTZOFFSETTO:+0100\n"
           "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\nEND:STANDARD\nEND:VTIMEZONE\n";
}

// The name goes in without quotes, so it must not hold a colon, semicolon or comma. The event has
// no end and so length zero, and the text ends in LF, which lets callers join several of them.
std::string ZonedEvent(const char* tzid, const char* start, const char* summary = "A")
{
    return std::string("BEGIN:VEVENT\nDTSTART;TZID=") + tzid + ":" + start + "\nSUMMARY:" + summary + "\nEND:VEVENT\n";
}

// Each row gives a wall time and expects what is left after the zone's offset is taken off: 12:00
// on 1 July in Berlin, at +02:00, shows as 10:00, and 12:00 on 1 December, at +01:00, as 11:00.
TEST(IcsZones, CalendarZonesAndNames)
{
    struct Case {
        const char* name;
        // Two clock readings need a choice. On 31 March 2024 02:30 does not exist, and the offset
        // before the gap, +01:00, gives 01:30. On 27 October 02:30 comes twice, and the first one,
        // at +02:00, gives 00:30.
        std::string text;
        // UNTIL is compared as an instant and is inclusive: 09:00 at -03:00 is 12:00 UTC, so
        // UNTIL=20240111T120000Z keeps the 11th. In the RDATE row the zone goes to +02:00 on 12
        // January and back to +01:00 at 00:00 UTC on the 14th, so 23:30 on the 13th reads as
        // 21:30.
        std::string expected;
    } cases[] = {
        {"a spring-forward gap reads with the offset before",
         Cal(BerlinZone() + ZonedEvent("Europe/Berlin", "20240331T023000")),
         "2024-03-31_01:30 2024-03-31_01:30 0 A"},
        {"a repeated autumn hour reads as the first",
         Cal(BerlinZone() + ZonedEvent("Europe/Berlin", "20241027T023000")),
         "2024-10-27_00:30 2024-10-27_00:30 0 A"},
        {"summer and winter", Cal(BerlinZone() + ZonedEvent(" europe/BERLIN ", "20240701T120000") +
                                  ZonedEvent("Europe/Berlin", "20241201T120000")),
         "2024-07-01_10:00 2024-07-01_10:00 0 A | 2024-12-01_11:00 2024-12-01_11:00 0 A"},
        {"before the first transition", Cal(BerlinZone() + ZonedEvent("Europe/Berlin", "19800701T120000")),
         "1980-07-01_11:00 1980-07-01_11:00 0 A"},
        {"TZOFFSETFROM with seconds is read", Cal(BerlinZone("+010000") + ZonedEvent("Europe/Berlin", "19800701T120000")),
         "1980-07-01_11:00 1980-07-01_11:00 0 A"},
        {"UTC names", Cal(ZonedEvent("/Etc/UTC", "20240115T090000") + ZonedEvent("//zulu", "20240116T090000")),
         "2024-01-15_09:00 2024-01-15_09:00 0 A | 2024-01-16_09:00 2024-01-16_09:00 0 A"},
        {"a rule in UTC",
         Cal("BEGIN:VTIMEZONE\nTZID:Fixed\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:-0300\n"
             "TZOFFSETTO:-0300\nEND:STANDARD\nEND:VTIMEZONE\n"
             "BEGIN:VEVENT\nDTSTART;TZID=Fixed:20240110T090000\nRRULE:FREQ=DAILY;UNTIL=20240111T120000Z\nSUMMARY:A\nEND:VEVENT"),
         "2024-01-10_12:00 2024-01-10_12:00 0 A | 2024-01-11_12:00 2024-01-11_12:00 0 A"},
        {"a DATE start makes a rule unusable; another rule of the zone still counts",
         Cal("BEGIN:VTIMEZONE\nTZID:Z\nBEGIN:STANDARD\nDTSTART:19700101\nTZOFFSETFROM:+0500\nTZOFFSETTO:+0500\n"
             "END:STANDARD\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0300\nTZOFFSETTO:+0300\n"
             "END:STANDARD\nEND:VTIMEZONE\n" + ZonedEvent("Z", "20240110T090000")),
         "2024-01-10_06:00 2024-01-10_06:00 0 A"},
        {"RDATE transitions, wall and UTC",
         Cal("BEGIN:VTIMEZONE\nTZID:R\n"
             "BEGIN:STANDARD\nDTSTART:19700101T000000\nRDATE:20240114T000000Z\nTZOFFSETFROM:+0200\n"
             "TZOFFSETTO:+0100\nEND:STANDARD\n"
             "BEGIN:DAYLIGHT\nDTSTART:20240112T000000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\nEND:DAYLIGHT\n"
             "END:VTIMEZONE\n" +
             ZonedEvent("R", "20240111T090000") + ZonedEvent("R", "20240113T233000") +
             ZonedEvent("R", "20240115T090000")),
         "2024-01-11_08:00 2024-01-11_08:00 0 A | 2024-01-13_21:30 2024-01-13_21:30 0 A | "
         "2024-01-15_08:00 2024-01-15_08:00 0 A"},
    };
    // The window runs from 1980 to 2025 so that one call fits every row, including the dates
    // before Berlin's first change in 1981.
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.text, "1980-01-01", "2025-01-01"), c.expected) << c.name;

    // Offsets without a sign or with one digit make the block unusable: the only rule gone, the name is unknown
    // and the time is read as the PC's local time.
    for (const char* bad : {"+1", "0100"}) {
        // The block has a good TZOFFSETTO and only its TZOFFSETFROM is malformed, which is enough
        // to drop it. Had the +01:00 been used, the event would show at 08:00; as local time it
        // stays at 09:00.
        const std::string text = Cal("BEGIN:VTIMEZONE\nTZID:Bad\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:" +
                                     std::string(bad) + "\nTZOFFSETTO:+0100\nEND:STANDARD\nEND:VTIMEZONE\n" +
                                     ZonedEvent("Bad", "20240110T090000"));
        EXPECT_EQ(Read(text), "2024-01-10_09:00 2024-01-10_09:00 0 A") << bad;
    }
}

// One reading resolves at most 100 different zone names; a further name is treated as local time.
// All 101 zones are defined in the calendar with the same +01:00, so only the limit can make the
// last one differ.
TEST(IcsZones, TheHundredAndFirstTzidIsLocal)
{
    std::string lines;
    for (int i = 1; i <= 101; i++) {
        const std::string name = "Zone" + std::to_string(i);
        lines += "BEGIN:VTIMEZONE\nTZID:" + name +
                 "\nBEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0100\nEND:STANDARD\n"
                 "END:VTIMEZONE\n";
    }
    for (int i = 1; i <= 101; i++) {
        char start[32];
        // Gives each event its own day, 28 to a month, so the dates are real ones: number 1 falls
        // on 1 January, and number 101 on day 100 % 28 + 1 = 17 of month 100 / 28 + 1 = 4.
        snprintf(start, sizeof(start), "2024%02d%02dT090000", (i - 1) / 28 + 1, (i - 1) % 28 + 1);
        // The temporary strings behind c_str() live until the end of this statement, by which time
        // ZonedEvent has copied them into its result.
        lines += ZonedEvent(("Zone" + std::to_string(i)).c_str(), start, ("e" + std::to_string(i)).c_str());
    }
    // The first use of a name caches it; a later use of the same name finds it.
    lines += ZonedEvent("ZONE1", "20240601T090000", "again");
    std::vector<PlvIcs::Event> events;
    ASSERT_TRUE(PlvIcs::ReadCalendar(Cal(lines), Date("2024-01-01"), Date("2025-01-01"), 500, events, nullptr));
    // 101 events and the additional use of the first zone. That one comes after the limit was
    // reached and is written in capitals, yet must still find its zone.
    ASSERT_EQ(events.size(), 102u);
    for (const PlvIcs::Event& e : events) {
        // 09:00 at +01:00 shows as 8, and only e101 keeps 9. The event "again" is part of the rule
        // for 8, so a cached name that was lost would fail here.
        const bool local = e.summary == L"e101";
        EXPECT_EQ(e.start.wHour, local ? 9 : 8) << Stamp(e.start);
    }
}

// The ICU lookup behind a seam: a fake answers as ICU would, and every doubtful answer gives the PC's zone.
struct FakeIcu {
    // The state is static because the entry point is a plain function pointer and cannot carry an
    // object. A test sets the answer before it reads, and looks at the name asked for afterwards.
    static inline int32_t length = 0;
    static inline int32_t status = 0;
    static inline std::wstring asked;
    static int32_t Call(const wchar_t* id, int32_t idLength, wchar_t* out, int32_t capacity, int32_t* statusOut)
    {
        // The length decides how much of the name is taken, so the check does not rely on a
        // terminator.
        asked.assign(id, static_cast<size_t>(idLength));
        // Pins the call's contract: the room offered for the answer, and a status of 0 on entry.
        // ICU functions do nothing when they are handed a failing status, so a value left from an
        // earlier call would spoil the lookup.
        EXPECT_EQ(capacity, 127);
        EXPECT_EQ(*statusOut, 0);
        // The text is 23 characters long, which is the length the successful rows report. It is
        // written in every row, so a row that expects local time shows that the length or the
        // status was heeded, not that the text was missing.
        const std::wstring answer = L"W. Europe Standard Time";
        wcsncpy(out, answer.c_str(), static_cast<size_t>(capacity));
        *statusOut = status;
        return length;
    }
};

class IcuSeam : public testing::Test {
protected:
    // Runs after each test of this fixture, also when an ASSERT has ended it early. Without it the
    // replaced entry point would stay in force for the tests that follow in the same process.
    void TearDown() override { PlvIcs::RestoreIcuEntryPoint(); }
};

// Berlin is not defined in the calendar, so its name goes to the lookup. An answer that is used
// gives 08:00 on 15 January, one that is not gives the unchanged 09:00.
TEST_F(IcuSeam, AMappedNameGivesTheWindowsZoneAndDoubtfulAnswersGiveLocal)
{
    const std::string text = Cal(ZonedEvent("Europe/Berlin", "20240115T090000"));
    struct Case {
        // 0 means that there is no name for this zone. 128 is more than the 127 characters
        // offered, so the name did not fit in whole.
        int32_t length;
        // In ICU a positive status is an error, 0 is success and a negative one is a warning. A
        // test for "not zero" would wrongly turn down the row with -128.
        int32_t status;
        const char* expected;
    } cases[] = {
        {23, 0, "2024-01-15_08:00"},
        {23, -128, "2024-01-15_08:00"}, // a warning is still an answer
        {0, 0, "2024-01-15_09:00"},
        {128, 0, "2024-01-15_09:00"},
        {23, 1, "2024-01-15_09:00"},
    };
    PlvIcs::SetIcuEntryPointForTest(&FakeIcu::Call);
    for (const Case& c : cases) {
        FakeIcu::length = c.length;
        FakeIcu::status = c.status;
        // Cleared before every row, so the comparison at the end shows that this very read asked
        // for the name, and did not reuse what an earlier read had found.
        FakeIcu::asked.clear();
        std::vector<PlvIcs::Event> events;
        ASSERT_TRUE(PlvIcs::ReadCalendar(text, Date("2024-01-01"), Date("2024-02-01"), 10, events, nullptr));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(Stamp(events[0].start), c.expected) << c.length << " " << c.status;
        EXPECT_EQ(FakeIcu::asked, L"Europe/Berlin");
    }
    // No ICU: the name is read as the PC's local time; a Windows key name needs no ICU.
    PlvIcs::SetIcuEntryPointForTest(nullptr);
    EXPECT_EQ(Read(text), "2024-01-15_09:00 2024-01-15_09:00 0 A");
    // The key name is matched without regard to case and gives +01:00 in January while no ICU is
    // set, so this path must work without the lookup.
    EXPECT_EQ(Read(Cal(ZonedEvent("w. europe standard time", "20240115T090000"))),
              "2024-01-15_08:00 2024-01-15_08:00 0 A");
}

// Covers the cut of long texts on two kinds of input: a valid character that straddles the limit,
// and bytes that are not valid UTF-8 at all.
TEST(IcsReader, LongTextsAreCutAtACodePoint)
{
    // The 1023 letters leave room for one more unit, while the next character needs two. Keeping
    // just its first half would leave an unpaired surrogate, so the cut falls before it and the
    // summary ends at 1023.
    std::string summary(1023, 'x');
    summary += "\xF0\x9F\x98\x80"; // one code point, two UTF-16 units, across the limit
    summary += std::string(5000, 'y');
    std::vector<PlvIcs::Event> events;
    ASSERT_TRUE(PlvIcs::ReadCalendar(Cal("BEGIN:VEVENT\nDTSTART:20240110T090000\nSUMMARY:" + summary +
                                         "\nLOCATION:" + std::string(3000, '\xC3') + "\nUID: u \nEND:VEVENT"),
                                     Date("2024-01-01"), Date("2024-02-01"), 10, events, nullptr));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].summary, std::wstring(1023, L'x'));
    // Each of the 3000 lead bytes lacks its continuation byte. The length is measured after
    // replacement, since that is the text which gets stored.
    EXPECT_EQ(events[0].location.size(), PlvIcs::TextLimit) << "malformed bytes are replaced, then cut";
    // The spaces around the UID are trimmed; otherwise the same event written with and without
    // them would not be recognised as one.
    EXPECT_EQ(events[0].uid, L"u");
}

} // namespace

namespace {

// The lines of a text (LF ends) handed to the parser one by one.
void HandleLines(PlvIcs::Parser& parser, const std::string& text)
{
    // Feeds single lines without wrapping them in a VCALENDAR. Every line of the text must end in
    // LF, the last one too, as in the texts of BerlinZone: the step to end + 1 counts on a line
    // end having been found.
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        parser.HandleLine(std::string_view(text).substr(at, end - at));
        at = end + 1;
    }
}

// Looks at the list of offset changes itself, which the events show only indirectly: how many
// changes a zone gets, where the list begins and ends, and what holds outside it.
TEST(IcsZones, TransitionsRunFromTheRulesStartToTheHorizon)
{
    PlvIcs::Parser parser;
    HandleLines(parser, BerlinZone());
    // Fatal checks, because the code below takes zones[0].
    ASSERT_EQ(parser.zones.size(), 1u);
    ASSERT_EQ(parser.zones[0].rules.size(), 2u);

    PlvIcs::Context context;
    // The context holds a pointer to the parser's list and no copy, so the parser has to stay
    // alive for as long as the context is used.
    context.calendarZones = &parser.zones;
    // Sets the window first, because the horizon up to which a zone's rules are expanded comes
    // from it.
    context.Begin(Date("2024-06-01"), Date("2024-07-01"));
    PlvIcs::Zone zone;
    ASSERT_TRUE(context.BuildTransitions(parser.zones[0], zone));
    EXPECT_EQ(zone.kind, 2);
    // Before the first change the TZOFFSETFROM of that change holds, here +01:00.
    EXPECT_EQ(zone.initialOffset, 3600);
    // Spring changes 1981 to 2026 and autumn changes 1996 to 2026: the horizon is 1 January 2026, and the year
    // that begins on it is still looked at.
    ASSERT_EQ(zone.transitions.size(), 46u + 31u);
    auto utc = [](int y, int m, int d, int h) { return PlvIcs::DaysFromCivil(y, m, d) * 86400 + h * 3600; };
    // The block says 02:00 wall time, read with the offset before the change: 02:00 - 1 hour =
    // 01:00 UTC. In autumn it is 03:00 - 2 hours, again 01:00 UTC.
    EXPECT_EQ(zone.transitions.front().instant, utc(1981, 3, 29, 1));
    EXPECT_EQ(zone.transitions.front().offset, 7200);
    EXPECT_EQ(zone.transitions.back().instant, utc(2026, 10, 25, 1));
    EXPECT_EQ(zone.transitions.back().offset, 3600);
    struct Case {
        // A change takes effect at its own instant, and one second earlier the old offset still
        // holds. September 1990 lies before the first autumn rule, so +02:00 stays. July 2030 lies
        // after the last change, so that change's +01:00 holds, though it is summer.
        int64_t at;
        int32_t offset;
    } cases[] = {
        {utc(1981, 3, 29, 1) - 1, 3600}, {utc(1981, 3, 29, 1), 7200},  {utc(1990, 9, 30, 0), 7200},
        {utc(2024, 3, 31, 1) - 1, 3600}, {utc(2024, 3, 31, 1), 7200},  {utc(2024, 10, 27, 1) - 1, 7200},
        {utc(2024, 10, 27, 1), 3600},    {utc(2030, 7, 1, 0), 3600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zone.OffsetAt(c.at), c.offset) << c.at;
}

} // namespace

namespace {

// ---- Copies of one event ----

std::string Vevent(const std::string& lines)
{
    // The lines come without a final LF, which is added here. A series text that ends in LF
    // therefore needs something after it, as the SUMMARY in the callers.
    return "BEGIN:VEVENT\n" + lines + "\nEND:VEVENT\n";
}

// Events with the same UID and the same instance are copies, and one of them counts: the one with
// the higher SEQUENCE or, when equal, the later in the file. The winner is used whole, so its
// EXDATEs and its cancellation apply and those of the loser do not.
TEST(IcsReader, CopiesOfOneInstanceGiveItOnceTheHighestSequenceWinning)
{
    const std::string series = "DTSTART:20240110T090000\nRRULE:FREQ=DAILY;COUNT=3\n";
    const std::string older = Vevent("UID:u\nSEQUENCE:1\n" + series + "SUMMARY:older");
    // Excludes the 11th, which the older copy still has. The expected 10th and 12th thus show that
    // the rule and the EXDATEs came from the same copy.
    const std::string newer = Vevent("UID:u\nSEQUENCE:2\n" + series + "EXDATE:20240111T090000\nSUMMARY:newer");
    // The id and the sequence are passed as complete lines, so a row can vary them freely. Each
    // such override moves its instance to 15:00 on the 11th and so stands out from the series at
    // 09:00.
    auto moved = [](const char* id, const char* sequence, const char* summary) {
        return Vevent(std::string("UID:u\n") + id + "\n" + sequence + "\nDTSTART:20240111T150000\nSUMMARY:" + summary);
    };
    const std::string fixedZone = "BEGIN:VTIMEZONE\nTZID:Fixed\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
                                  "TZOFFSETFROM:+0300\nTZOFFSETTO:+0300\nEND:STANDARD\nEND:VTIMEZONE\n";
    auto at = [](const char* day, const char* summary, const char* time = "09:00") {
        return std::string("2024-01-") + day + "_" + time + " 2024-01-" + day + "_" + time + " 0 " + summary;
    };
    struct Case {
        const char* name;
        // An unreadable SEQUENCE counts as 0, like a missing one, so +3 wins although it stands
        // first. Instances are compared as instants: 12:00 at +03:00 and 09:00Z on the 11th are
        // the same one, and the copy in UTC wins with SEQUENCE 1 over none.
        std::string text;
        std::string expected;
    } cases[] = {
        {"two masters: the higher SEQUENCE, with its EXDATE", Cal(older + newer),
         at("10", "newer") + " | " + at("12", "newer")},
        {"in either order", Cal(newer + older), at("10", "newer") + " | " + at("12", "newer")},
        {"equal SEQUENCE: the later in the file",
         Cal(Vevent("UID:u\nSEQUENCE:4\nDTSTART:20240110T090000\nSUMMARY:first") +
             Vevent("UID:u\nSEQUENCE:4\nDTSTART:20240112T090000\nSUMMARY:second")),
         at("12", "second")},
        {"no SEQUENCE counts as 0, a signed one is read",
         Cal(Vevent("UID:u\nSEQUENCE: +3 \nDTSTART:20240110T090000\nSUMMARY:three") +
             Vevent("UID:u\nDTSTART:20240112T090000\nSUMMARY:none") +
             Vevent("UID:u\nSEQUENCE:two\nDTSTART:20240113T090000\nSUMMARY:unreadable")),
         at("10", "three")},
        {"a newer master that is cancelled ends the series",
         Cal(older + Vevent("UID:u\nSEQUENCE:2\nSTATUS:CANCELLED\n" + series + "SUMMARY:gone")), ""},
        {"one override written twice",
         Cal(older + moved("RECURRENCE-ID:20240111T090000", "SEQUENCE:1", "moved") +
             moved("RECURRENCE-ID:20240111T090000", "SEQUENCE:1", "again")),
         at("10", "older") + " | " + at("11", "again", "15:00") + " | " + at("12", "older")},
        {"an older override after a newer one stays out",
         Cal(older + moved("RECURRENCE-ID:20240111T090000", "SEQUENCE:3", "moved") +
             moved("RECURRENCE-ID:20240111T090000", "SEQUENCE:2", "stale")),
         at("10", "older") + " | " + at("11", "moved", "15:00") + " | " + at("12", "older")},
        {"one instance named in its zone and in UTC",
         Cal(fixedZone + Vevent("UID:u\nDTSTART;TZID=Fixed:20240110T120000\nRRULE:FREQ=DAILY;COUNT=2\nSUMMARY:M") +
             Vevent("UID:u\nRECURRENCE-ID;TZID=Fixed:20240111T120000\nDTSTART;TZID=Fixed:20240111T130000\n"
                    "SUMMARY:zoned") +
             Vevent("UID:u\nSEQUENCE:1\nRECURRENCE-ID:20240111T090000Z\nDTSTART:20240111T140000Z\nSUMMARY:utc")),
         at("10", "M") + " | " + at("11", "utc", "14:00")},
        {"other UIDs and events without one are not copies",
         Cal(Vevent("UID:a\nDTSTART:20240110T090000\nSUMMARY:x") + Vevent("UID:b\nDTSTART:20240110T090000\nSUMMARY:x") +
             Vevent("DTSTART:20240111T090000\nSUMMARY:y") + Vevent("DTSTART:20240111T090000\nSUMMARY:y")),
         at("10", "x") + " | " + at("10", "x") + " | " + at("11", "y") + " | " + at("11", "y")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.text), c.expected) << c.name;
}

// ---- Changes to this and all future instances ----

TEST(IcsReader, AChangeToThisAndAllFutureInstancesCarriesOnUntilTheNext)
{
    // Ends in "COUNT=" so that each row can add its own number and further lines.
    const std::string series = "UID:r1\nDTSTART:20240902T090000Z\nDTEND:20240902T100000Z\nRRULE:FREQ=DAILY;COUNT=";
    const std::string master = Vevent(series + "10\nSUMMARY:Standup");
    // The id continues the property name, so it begins with a colon or with a semicolon and
    // parameters. An empty end leaves out DTEND, and further lines in more begin with LF. The name
    // override is allowed for a variable because it has a special meaning only in class
    // declarations.
    auto override = [](const std::string& id, const char* start, const char* end, const char* summary,
                       const std::string& more = "") {
        return Vevent("UID:r1\nRECURRENCE-ID" + id + "\nDTSTART:" + start + (*end ? "\nDTEND:" : "") + end +
                      "\nSUMMARY:" + summary + more);
    };
    // Moves the instance of 5 September from 09:00 to 11:00 and shortens it from an hour to 30
    // minutes. The shift of two hours, the new length and the summary then hold for 6 to 11
    // September too.
    const std::string moved = override(";RANGE=THISANDFUTURE:20240905T090000Z", "20240905T110000Z",
                                       "20240905T113000Z", "Standup moved");
    // Days first to last of September, each from..to (UTC) with the summary.
    auto days = [](int first, int last, const char* from, const char* to, const char* summary) {
        std::string out;
        for (int day = first; day <= last; day++) {
            char text[96];
            snprintf(text, sizeof(text), "%s2024-09-%02d_%s 2024-09-%02d_%s 0 %s", out.empty() ? "" : " | ", day, from,
                     day, to, summary);
            out += text;
        }
        return out;
    };
    const std::string before = days(2, 4, "09:00", "10:00", "Standup");
    const std::string berlin = BerlinZone();
    // The five Fridays run from 15 March to 12 April 2024 at 09:00 in Berlin. That is 08:00 UTC up
    // to the 29th and 07:00 UTC after the change of 31 March, which makes the two ways of shifting
    // differ.
    const std::string fridays = Vevent("UID:w\nDTSTART;TZID=Europe/Berlin:20240315T090000\n"
                                       "DTEND;TZID=Europe/Berlin:20240315T100000\nRRULE:FREQ=WEEKLY;COUNT=5\nSUMMARY:Friday");
    // The two Fridays before the change that begins on the 29th, so they are the same in both
    // zoned rows. The text ends in a separator because more always follows.
    const std::string march = "2024-03-15_08:00 2024-03-15_09:00 0 Friday | 2024-03-22_08:00 2024-03-22_09:00 0 Friday | ";
    // Daily 27 to 30 March 2025 at 10:00; an instance of it moved by a single override; one at 10:00 in March.
    const std::string daily27 = Vevent("UID:d\nDTSTART:20250327T100000Z\nRRULE:FREQ=DAILY;COUNT=4\nSUMMARY:Original");
    // Builds one override for a single day, moved to another day at the same hour. The three of
    // them, 28 to 26, 29 to 27 and 30 to 28, amount to one move by two days.
    auto single = [](const char* day, const char* to) {
        return Vevent(std::string("UID:d\nRECURRENCE-ID:202503") + day + "T100000Z\nDTSTART:202503" + to +
                      "T100000Z\nSUMMARY:Moved");
    };
    auto at = [](const char* day, const char* summary) {
        return std::string("2025-03-") + day + "_10:00 2025-03-" + day + "_10:00 0 " + summary;
    };
    // The moved instance of the 29th lands on the untouched one of the 27th, and both are shown:
    // an instance is known by its original time and not by where it ends up. On equal starts Moved
    // sorts before Original.
    const std::string movedOnto27 =
        at("26", "Moved") + " | " + at("27", "Moved") + " | " + at("27", "Original") + " | " + at("28", "Moved");
    struct Case {
        const char* name;
        std::string text;
        // The zone of the override decides the shift. From 29 March 09:00 to 1 April 10:00 in
        // Berlin is three days and an hour of wall time, so 5 April becomes 8 April 10:00, 08:00
        // UTC. Written in UTC the move is exactly three days, and 5 April 07:00 becomes 8 April
        // 07:00.
        std::string expected;
        // Moves can cross the window's edge. With the 5th moved to the 10th, a window from 12 to
        // 14 September shows the instances of the 7th and 8th. With the 20th moved to the 15th,
        // the window from the 16th shows those of the 21st and 22nd. Selecting by original time
        // would lose them.
        const char* from = "2024-09-01";
        const char* to = "2024-10-01";
    } cases[] = {
        {"the instance named and every later one move, last and are named as the override says",
         ThisAndFutureCalendar(), before + " | " + days(5, 11, "11:00", "11:30", "Standup moved")},
        {"RANGE is read in any case",
         Cal(master + override(";RANGE=thisAndFuture:20240905T090000Z", "20240905T110000Z", "20240905T113000Z", "M")),
         before + " | " + days(5, 11, "11:00", "11:30", "M")},
        {"another RANGE changes the one instance",
         Cal(master + override(";RANGE=THISANDPRIOR:20240905T090000Z", "20240905T110000Z", "20240905T113000Z", "M")),
         before + " | 2024-09-05_11:00 2024-09-05_11:30 0 M | " + days(6, 11, "09:00", "10:00", "Standup")},
        {"a later change, first in the file, takes over from its own instance; without an end, the series' length",
         Cal(override(";RANGE=THISANDFUTURE:20240908T090000Z", "20240908T140000Z", "", "Afternoon") + master + moved),
         before + " | " + days(5, 7, "11:00", "11:30", "Standup moved") + " | " +
             days(8, 11, "14:00", "15:00", "Afternoon")},
        {"an override of one later instance replaces that one only",
         Cal(master + moved + override(":20240909T090000Z", "20240909T160000Z", "20240909T170000Z", "Once")),
         before + " | " + days(5, 8, "11:00", "11:30", "Standup moved") +
             " | 2024-09-09_16:00 2024-09-09_17:00 0 Once | " + days(10, 11, "11:00", "11:30", "Standup moved")},
        {"EXDATE and RDATE of the series count by their own times",
         Cal(Vevent(series + "10\nEXDATE:20240907T090000Z,20240908T110000Z\nEXDATE;VALUE=DATE:20240910\n"
                             "RDATE:20240915T090000Z\nSUMMARY:Standup") +
             moved),
         before + " | " + days(5, 6, "11:00", "11:30", "Standup moved") + " | " +
             days(8, 9, "11:00", "11:30", "Standup moved") + " | " + days(11, 11, "11:00", "11:30", "Standup moved") +
             " | " + days(15, 15, "11:00", "11:30", "Standup moved")},
        {"a cancelled change ends the series at its instance", Cal(master + override(";RANGE=THISANDFUTURE:20240905T090000Z",
                                                                                  "20240905T110000Z", "20240905T113000Z",
                                                                                  "M", "\nSTATUS:CANCELLED")),
         before},
        {"a change older than the master that excludes its instance was deleted",
         Cal(Vevent(series + "10\nSEQUENCE:2\nEXDATE:20240905T090000Z\nSUMMARY:Standup") +
             override(";RANGE=THISANDFUTURE:20240905T090000Z", "20240905T110000Z", "20240905T113000Z", "M",
                      "\nSEQUENCE:1")),
         before + " | " + days(6, 11, "09:00", "10:00", "Standup")},
        {"moved days later: instances from before the window come into it",
         Cal(Vevent(series + "30\nSUMMARY:Standup") +
             override(";RANGE=THISANDFUTURE:20240905T090000Z", "20240910T090000Z", "20240910T100000Z", "Later")),
         days(12, 13, "09:00", "10:00", "Later"), "2024-09-12", "2024-09-14"},
        {"moved days earlier: instances from after the window come into it",
         Cal(Vevent(series + "30\nSUMMARY:Standup") +
             override(";RANGE=THISANDFUTURE:20240920T090000Z", "20240915T110000Z", "20240915T120000Z", "Earlier")),
         "2024-09-16_09:00 2024-09-16_10:00 0 Standup | 2024-09-16_11:00 2024-09-16_12:00 0 Earlier | "
         "2024-09-17_09:00 2024-09-17_10:00 0 Standup | 2024-09-17_11:00 2024-09-17_12:00 0 Earlier",
         "2024-09-16", "2024-09-18"},
        {"a zoned series moved across the change to summer time keeps the wall time of the override's zone",
         Cal(berlin + fridays +
             Vevent("UID:w\nRECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/Berlin:20240329T090000\n"
                    "DTSTART;TZID=Europe/Berlin:20240401T100000\nDTEND;TZID=Europe/Berlin:20240401T110000\nSUMMARY:Monday")),
         march + "2024-04-01_08:00 2024-04-01_09:00 0 Monday | 2024-04-08_08:00 2024-04-08_09:00 0 Monday | "
                 "2024-04-15_08:00 2024-04-15_09:00 0 Monday",
         "2024-03-01", "2024-05-01"},
        {"an override written in UTC shifts by UTC's clock",
         Cal(berlin + fridays +
             Vevent("UID:w\nRECURRENCE-ID;RANGE=THISANDFUTURE:20240329T080000Z\nDTSTART:20240401T080000Z\n"
                    "DTEND:20240401T090000Z\nSUMMARY:Monday")),
         march + "2024-04-01_08:00 2024-04-01_09:00 0 Monday | 2024-04-08_07:00 2024-04-08_08:00 0 Monday | "
                 "2024-04-15_07:00 2024-04-15_08:00 0 Monday",
         "2024-03-01", "2024-05-01"},
        {"all-day instances move by days and last as the override",
         Cal(Vevent("UID:a\nDTSTART;VALUE=DATE:20240902\nRRULE:FREQ=WEEKLY;COUNT=4\nSUMMARY:Office") +
             Vevent("UID:a\nRECURRENCE-ID;VALUE=DATE;RANGE=THISANDFUTURE:20240909\nDTSTART;VALUE=DATE:20240910\n"
                    "DTEND;VALUE=DATE:20240912\nSUMMARY:Away")),
         "2024-09-02_00:00 2024-09-03_00:00 1 Office | 2024-09-10_00:00 2024-09-12_00:00 1 Away | "
         "2024-09-17_00:00 2024-09-19_00:00 1 Away | 2024-09-24_00:00 2024-09-26_00:00 1 Away"},
        {"an all-day instance named at midnight of a zone's clock is that date, whatever the zone",
         Cal("BEGIN:VTIMEZONE\nTZID:Eastern\nBEGIN:STANDARD\nDTSTART:16010101T000000\nTZOFFSETFROM:-0500\n"
             "TZOFFSETTO:-0500\nEND:STANDARD\nEND:VTIMEZONE\n" +
             Vevent("UID:f\nDTSTART;VALUE=DATE:20250103\nRRULE:FREQ=WEEKLY;COUNT=6\nSUMMARY:Friday") +
             Vevent("UID:f\nRECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Eastern:20250124T000000\n"
                    "DTSTART;VALUE=DATE:20250127\nSUMMARY:Monday")),
         "2025-01-03_00:00 2025-01-04_00:00 1 Friday | 2025-01-10_00:00 2025-01-11_00:00 1 Friday | "
         "2025-01-17_00:00 2025-01-18_00:00 1 Friday | 2025-01-27_00:00 2025-01-28_00:00 1 Monday | "
         "2025-02-03_00:00 2025-02-04_00:00 1 Monday | 2025-02-10_00:00 2025-02-11_00:00 1 Monday",
         "2025-01-01", "2025-03-01"},
        {"a move onto an earlier instance's start shows both",
         Cal(daily27 + Vevent("UID:d\nRECURRENCE-ID;RANGE=THISANDFUTURE:20250328T100000Z\n"
                              "DTSTART:20250326T100000Z\nSUMMARY:Moved")),
         movedOnto27, "2025-03-01", "2025-04-01"},
        {"as the same move written as single overrides does", Cal(daily27 + single("28", "26") + single("29", "27") +
                                                                  single("30", "28")),
         movedOnto27, "2025-03-01", "2025-04-01"},
        {"an RDATE repeating a moved instance is still one, an EXDATE still removes its instance",
         Cal(Vevent("UID:d\nDTSTART:20250327T100000Z\nRRULE:FREQ=DAILY;COUNT=4\nRDATE:20250329T100000Z\n"
                    "EXDATE:20250330T100000Z\nSUMMARY:Original") +
             Vevent("UID:d\nRECURRENCE-ID;RANGE=THISANDFUTURE:20250328T100000Z\nDTSTART:20250326T100000Z\n"
                    "SUMMARY:Moved")),
         at("26", "Moved") + " | " + at("27", "Moved") + " | " + at("27", "Original"), "2025-03-01", "2025-04-01"},
        {"a change moved onto the days of the next change shows the instances of both",
         Cal(Vevent("UID:d\nDTSTART:20250301T100000Z\nRRULE:FREQ=DAILY;COUNT=8\nSUMMARY:S") +
             Vevent("UID:d\nRECURRENCE-ID;RANGE=THISANDFUTURE:20250303T100000Z\nDTSTART:20250305T100000Z\nSUMMARY:A") +
             Vevent("UID:d\nRECURRENCE-ID;RANGE=THISANDFUTURE:20250305T100000Z\nDTSTART:20250305T100000Z\nSUMMARY:B")),
         at("01", "S") + " | " + at("02", "S") + " | " + at("05", "A") + " | " + at("05", "B") + " | " + at("06", "A") +
             " | " + at("06", "B") + " | " + at("07", "B") + " | " + at("08", "B"),
         "2025-03-01", "2025-04-01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.text, c.from, c.to), c.expected) << c.name;
}

// An override older than its master is gone when the master's EXDATEs name its instance: in any zone or as a
// date, however many other overrides of the same days are asked about.
TEST(IcsReader, OlderOverridesOfExcludedInstancesAreGone)
{
    const std::string fixedZone = "BEGIN:VTIMEZONE\nTZID:Fixed\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
                                  "TZOFFSETFROM:+0300\nTZOFFSETTO:+0300\nEND:STANDARD\nEND:VTIMEZONE\n";
    // 12:00 at +03:00 is 09:00 UTC, and the seven days run from 5 to 11 August. The EXDATEs remove
    // the 6th (in UTC, between two times that match no instance of the series), the 8th (in the
    // zone) and the 10th (as a date), which leaves 5, 7, 9 and 11.
    const std::string master =
        Vevent("UID:x\nSEQUENCE:2\nDTSTART;TZID=Fixed:20240805T120000\nRRULE:FREQ=DAILY;COUNT=7\n"
               "EXDATE:20240806T100000Z,20240806T090000Z,20240806T070000Z\nEXDATE;TZID=Fixed:20240808T120000\n"
               "EXDATE;VALUE=DATE:20240810\nSUMMARY:M");
    // Has no DTSTART, so an override that stands is shown at its RECURRENCE-ID. SEQUENCE 1 is
    // below the master's 2, which is what lets the EXDATEs decide about it.
    auto older = [](const std::string& id, const char* summary) {
        return Vevent("UID:x\nSEQUENCE:1\nRECURRENCE-ID" + id + "\nSUMMARY:" + summary);
    };
    auto at = [](const char* day, const char* time, const char* summary) {
        return std::string("2024-08-") + day + "_" + time + " 2024-08-" + day + "_" + time + " 0 " + summary;
    };
    const std::string m5 = at("05", "09:00", "M"), m7 = at("07", "09:00", "M"), m9 = at("09", "09:00", "M"),
                      m11 = at("11", "09:00", "M");
    const std::string series = m5 + " | " + m7 + " | " + m9 + " | " + m11;
    struct Case {
        const char* name;
        // In the second row three overrides ask about 6 August. 14:00 at +03:00 is 11:00 UTC,
        // which no EXDATE names, so it is kept; 10:00 UTC and 10:00 at +03:00 = 07:00 UTC are both
        // excluded. The answer for one time must not be reused for the whole day.
        std::string overrides;
        std::string expected;
    } cases[] = {
        {"named in the zone, excluded in UTC among others of its day", older(";TZID=Fixed:20240806T120000", "a"),
         series},
        {"the same day asked again after its EXDATEs were read",
         older(";TZID=Fixed:20240806T140000", "kept") + older(":20240806T100000Z", "b") +
             older(";TZID=Fixed:20240806T100000", "c"),
         m5 + " | " + at("06", "11:00", "kept") + " | " + m7 + " | " + m9 + " | " + m11},
        {"named in UTC, excluded in the zone", older(":20240808T090000Z", "d"), series},
        {"on a day excluded as a date", older(";TZID=Fixed:20240810T120000", "e"), series},
        {"an instance not excluded stays replaced", older(";TZID=Fixed:20240809T120000", "f"),
         m5 + " | " + m7 + " | " + at("09", "09:00", "f") + " | " + m11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(Cal(fixedZone + master + c.overrides), "2024-08-01", "2024-09-01"), c.expected) << c.name;
}

// ---- RDATE periods ----

TEST(IcsReader, AnRdatePeriodLastsAsItsOwnEndOrDurationSays)
{
    const std::string zone = "BEGIN:VTIMEZONE\nTZID:Fixed\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
                             "TZOFFSETFROM:+0300\nTZOFFSETTO:+0300\nEND:STANDARD\nEND:VTIMEZONE\n";
    // The event itself lasts an hour, so a period of 30 minutes, two hours or a week shows that
    // its own length was used. The argument is a complete RDATE line, parameters included.
    auto event = [](const std::string& rdate) {
        return Vevent("DTSTART:20240910T120000Z\nDTEND:20240910T130000Z\n" + rdate + "\nSUMMARY:A");
    };
    const std::string master = "2024-09-10_12:00 2024-09-10_13:00 0 A | ";
    struct Case {
        const char* name;
        std::string text;
        // A bad end can be of two kinds: one that reads but lies before the start gives length
        // zero, one that does not read leaves the event's hour. In the last row P10D from 25
        // August reaches 4 September, so the window from 1 September must look back by the
        // period's length.
        std::string expected;
    } cases[] = {
        {"a duration", Cal(event("RDATE;VALUE=PERIOD:20240913T120000Z/PT2H")),
         master + "2024-09-13_12:00 2024-09-13_14:00 0 A"},
        {"an end", Cal(event("RDATE;VALUE=PERIOD:20240913T120000Z/20240913T123000Z")),
         master + "2024-09-13_12:00 2024-09-13_12:30 0 A"},
        {"an end in the line's zone", Cal(zone + event("RDATE;TZID=Fixed;VALUE=PERIOD:20240913T150000/20240913T170000")),
         master + "2024-09-13_12:00 2024-09-13_14:00 0 A"},
        {"a duration of a day and a week", Cal(event("RDATE;VALUE=PERIOD:20240913T120000Z/P1D,20240915T120000Z/P1W")),
         master + "2024-09-13_12:00 2024-09-14_12:00 0 A | 2024-09-15_12:00 2024-09-22_12:00 0 A"},
        {"an end before its start gives no length", Cal(event("RDATE;VALUE=PERIOD:20240913T120000Z/20240913T110000Z")),
         master + "2024-09-13_12:00 2024-09-13_12:00 0 A"},
        {"an end that does not read keeps the event's length", Cal(event("RDATE;VALUE=PERIOD:20240913T120000Z/soon")),
         master + "2024-09-13_12:00 2024-09-13_13:00 0 A"},
        {"a period that starts before the window and reaches into it",
         Cal(Vevent("DTSTART:20240820T120000Z\nRDATE;VALUE=PERIOD:20240825T000000Z/P10D\nSUMMARY:A")),
         "2024-08-25_00:00 2024-09-04_00:00 0 A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.text, "2024-09-01", "2024-10-01"), c.expected) << c.name;
}

// ---- A zone's whole history ----

// A zone written with its whole history (London's shape): a first block, 39 years of a spring and an autumn
// change, then the rules in force since 1981 and 1996; 81 blocks, oldest first or newest first. The first 64
// of them end with a spring change of 1932, after which nothing would turn the clocks back.
std::string LongHistoryZone(bool newestFirst)
{
    std::vector<std::string> blocks;
    // The offset before this block has seconds, so the zone also needs the six-digit form to be
    // read for its oldest entry.
    blocks.push_back("BEGIN:STANDARD\nDTSTART:18471201T000000\nTZOFFSETFROM:-000115\nTZOFFSETTO:+0000\nEND:STANDARD\n");
    // Two blocks a year for 39 years make 78; with the first block and the two yearly rules that
    // is 81.
    for (int year = 1901; year <= 1939; year++) {
        const std::string y = std::to_string(year);
        blocks.push_back("BEGIN:DAYLIGHT\nDTSTART:" + y + "0415T020000\nTZOFFSETFROM:+0000\nTZOFFSETTO:+0100\nEND:DAYLIGHT\n");
        blocks.push_back("BEGIN:STANDARD\nDTSTART:" + y + "1007T030000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0000\nEND:STANDARD\n");
    }
    blocks.push_back("BEGIN:DAYLIGHT\nDTSTART:19810329T010000\nTZOFFSETFROM:+0000\nTZOFFSETTO:+0100\n"
                     "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\nEND:DAYLIGHT\n");
    blocks.push_back("BEGIN:STANDARD\nDTSTART:19961027T020000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0000\n"
                     "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\nEND:STANDARD\n");
    // Only the order of the blocks changes. Which of them matter must not depend on where they
    // stand in the file.
    if (newestFirst)
        std::reverse(blocks.begin(), blocks.end());
    std::string zone = "BEGIN:VTIMEZONE\nTZID:Europe/London\n";
    for (const std::string& block : blocks)
        zone += block;
    return zone + "END:VTIMEZONE\n";
}

// A zone may have more blocks than are expanded. Those that matter for the window have to be
// chosen by the years they cover, and the rows pick windows in the old blocks, in the gap after
// 1939 and under the current rules.
TEST(IcsZones, ALongHistoryKeepsTheBlocksThatReachTheYearsRead)
{
    struct Case {
        const char* name;
        const char* start;
        const char* from;
        const char* to;
        // One stamp serves as start and end, since the event has no length. London in summer is at
        // +01:00, so 11:00 on 10 July 2024 gives 10:00; in winter the time is unchanged.
        const char* expected;
    } cases[] = {
        {"winter now", "20241210T110000", "2024-12-01", "2025-01-01", "2024-12-10_11:00"},
        {"summer now", "20240710T110000", "2024-07-01", "2024-08-01", "2024-07-10_10:00"},
        {"a summer of the old blocks", "19250710T120000", "1925-07-01", "1925-08-01", "1925-07-10_11:00"},
        {"a winter of the old blocks", "19251210T120000", "1925-12-01", "1926-01-01", "1925-12-10_12:00"},
        {"a winter between the old blocks and the rules", "19601210T120000", "1960-12-01", "1961-01-01",
         "1960-12-10_12:00"},
    };
    for (bool newestFirst : {false, true}) {
        const std::string zone = LongHistoryZone(newestFirst);
        for (const Case& c : cases) {
            const std::string text = Cal(zone + ZonedEvent("Europe/London", c.start));
            EXPECT_EQ(Read(text, c.from, c.to), std::string(c.expected) + " " + c.expected + " 0 A")
                << c.name << (newestFirst ? ", newest first" : ", oldest first");
        }
    }
}

// The counterpart of the long history: here no block can be left out as too old, so the limit
// itself must hold.
TEST(IcsZones, NoMoreThan64BlocksAreExpandedWhenMoreReachTheYearsRead)
{
    // 70 blocks whose yearly rules have no end: each reaches the years read.
    std::string text = "BEGIN:VTIMEZONE\nTZID:Many\n";
    for (int i = 0; i < 70; i++) {
        char block[200];
        // Number i gets the day 1 + i % 28 of month 1 + i / 28, so the 70 blocks start on
        // different days, up to 14 March. Days stop at 28, so every year has each of them. The
        // text is 106 characters long and fits the buffer.
        snprintf(block, sizeof(block),
                 "BEGIN:DAYLIGHT\nDTSTART:2000%02d%02dT020000\nTZOFFSETFROM:+0000\nTZOFFSETTO:+0100\n"
                 "RRULE:FREQ=YEARLY\nEND:DAYLIGHT\n",
                 1 + i / 28, 1 + i % 28);
        text += block;
    }
    text += "END:VTIMEZONE\n";
    PlvIcs::Parser parser;
    HandleLines(parser, text);
    ASSERT_EQ(parser.zones.size(), 1u);
    // The parser keeps all 70 blocks; the limit applies later, when the changes are worked out.
    ASSERT_EQ(parser.zones[0].rules.size(), 70u);
    PlvIcs::Context context;
    context.calendarZones = &parser.zones;
    context.Begin(Date("2024-06-01"), Date("2024-07-01"));
    PlvIcs::Zone zone;
    ASSERT_TRUE(context.BuildTransitions(parser.zones[0], zone));
    // Each block changes once a year from 2000 up to the year that begins on the horizon, 1 January 2026;
    // of blocks that reach alike, the first 64 in the document.
    EXPECT_EQ(zone.transitions.size(), 64u * 27u);
    std::set<std::pair<int32_t, int32_t>> days;
    for (const PlvIcs::ZoneTransition& t : zone.transitions) {
        int64_t year = 0;
        int32_t month = 0, day = 0;
        // The changes fall at 02:00 with +00:00 before them, so the UTC day is the day the block
        // names and identifies the block.
        PlvIcs::CivilFromDays(PlvIcs::FloorDiv(t.instant, 86400), year, month, day);
        days.insert({month, day});
    }
    EXPECT_EQ(days.size(), 64u);
    // Number 63, counted from 0, is day 63 % 28 + 1 = 8 of month 63 / 28 + 1 = 3. Number 64 is the
    // day after and must be missing.
    EXPECT_TRUE(days.count({3, 8})) << "the 64th block";
    EXPECT_FALSE(days.count({3, 9})) << "the 65th block";
}

} // namespace

namespace {

// ---- Calendars as real writers produce them ----

TEST(IcsWriters, EachWritersShapeReadsAsItsWriterMeantIt)
{
    const std::string fixedZone = "BEGIN:VTIMEZONE\nTZID:Fixed\nBEGIN:STANDARD\nDTSTART:19700101T000000\n"
                                  "TZOFFSETFROM:+0300\nTZOFFSETTO:+0300\nEND:STANDARD\nEND:VTIMEZONE\n";
    // A single block with different offsets before and after its change in October 1998. In March
    // 08:30 is read at -04:00 and gives 12:30.
    const std::string oneBlock = "BEGIN:VTIMEZONE\nTZID:America/New_York\nBEGIN:STANDARD\nDTSTART:19981025T020000\n"
                                 "TZOFFSETFROM:-0400\nTZOFFSETTO:-0500\nEND:STANDARD\nEND:VTIMEZONE\n";
    // %1 stands for the name of the encoding, so the rows state only what differs.
    const std::string unread = "The calendar is saved as %1, not as UTF-8 or as UTF-16 with a byte order mark: it "
                               "cannot be read.";
    // Works on a copy, so the pattern stays whole for the next row. The return type deduced from
    // replace is a string and not a reference to the local one.
    auto encoding = [&](const char* name) {
        std::string text = unread;
        return text.replace(text.find("%1"), 2, name);
    };
    auto teamDay = [](int day) {
        char text[64];
        snprintf(text, sizeof(text), "2024-08-%02d_00:00 2024-08-%02d_00:00 1 Team day", day, day + 1);
        return std::string(text);
    };
    // The two characters outside ASCII come out as one '?' each. The same text is expected from
    // UTF-8 and from both byte orders of UTF-16, also when a stray last byte follows.
    const std::string plain = "2024-01-10_09:00 2024-01-10_10:00 0 Caf? ?";
    struct Case {
        const char* name;
        // The UTF-32 rows give their length to the string constructor because they hold zero
        // bytes, at which a plain literal would end.
        std::string text;
        const char* from;
        const char* to;
        std::string expected;
        // Left out where the read succeeds. Empty therefore means both "no message" and
        // "accepted", and the loop derives the expected result from it.
        std::string error;
    } cases[] = {
        {"Exchange and Outlook: escaped zone names, quoted parameters", ExchangeCalendar(), "2019-04-01", "2019-05-01",
         "2019-04-30_01:00 2019-04-30_02:00 0 Singapore | 2019-04-30_02:00 2019-04-30_03:00 0 Bangkok | "
         "2019-04-30_03:30 2019-04-30_04:30 0 Mumbai | 2019-04-30_07:00 2019-04-30_08:00 0 Berlin"},
        {"a parameter that keeps the backslashes still names the zone",
         Cal("BEGIN:VTIMEZONE\nTZID:A\\, B\nBEGIN:STANDARD\nDTSTART:16010101T000000\nTZOFFSETFROM:+0700\n"
             "TZOFFSETTO:+0700\nEND:STANDARD\nEND:VTIMEZONE\n" +
             Vevent("DTSTART;TZID=\"A\\, B\":20190430T090000\nSUMMARY:raw") +
             Vevent("DTSTART;TZID=\"A, B\":20190430T100000\nSUMMARY:plain")),
         "2019-04-01", "2019-05-01", "2019-04-30_02:00 2019-04-30_02:00 0 raw | 2019-04-30_03:00 2019-04-30_03:00 0 plain"},
        {"Lotus Notes: the rules name the onset's hour and minute", LotusCalendar(), "2005-01-01", "2005-05-01",
         "2005-01-10_14:00 2005-01-10_15:00 0 January | 2005-04-11_13:00 2005-04-11_14:00 0 April"},
        {"Lotus Notes shape with another hour: the rules are not read", LotusCalendar("3"), "2005-01-01", "2005-05-01",
         "2005-01-10_14:00 2005-01-10_15:00 0 January | 2005-04-11_14:00 2005-04-11_15:00 0 April"},
        {"the standard's New York example: March before the October onset", RfcNewYorkCalendar(), "1998-03-01",
         "1998-04-01", "1998-03-12_13:30 1998-03-12_14:30 0 XYZ Project Review"},
        {"the same zone in July before the onset", RfcNewYorkCalendar("19980712T083000", "19980712T093000"),
         "1998-07-01", "1998-08-01", "1998-07-12_12:30 1998-07-12_13:30 0 XYZ Project Review"},
        {"the same zone years before", RfcNewYorkCalendar("19900104T083000", "19900704T093000"), "1990-01-01",
         "1990-02-01", "1990-01-04_13:30 1990-07-04_13:30 0 XYZ Project Review"},
        {"the same zone after the onset", RfcNewYorkCalendar("19981215T083000", "19981215T093000"), "1998-12-01",
         "1999-01-01", "1998-12-15_13:30 1998-12-15_14:30 0 XYZ Project Review"},
        {"a zone of one block keeps its offset before the change",
         Cal(oneBlock + Vevent("DTSTART;TZID=America/New_York:19980312T083000\nSUMMARY:one")), "1998-03-01",
         "1998-04-01", "1998-03-12_12:30 1998-03-12_12:30 0 one"},
        {"a deleted override: older than the master that excludes its day", DeletedOverrideCalendar("1"), "2024-08-01",
         "2024-09-01", teamDay(5) + " | " + teamDay(12) + " | " + teamDay(26)},
        {"an override as new as that master stands", DeletedOverrideCalendar("2"), "2024-08-01", "2024-09-01",
         teamDay(5) + " | " + teamDay(12) + " | 2024-08-20_00:00 2024-08-21_00:00 1 Team day (moved) | " +
             teamDay(26)},
        {"an override newer than that master stands", DeletedOverrideCalendar("3"), "2024-08-01", "2024-09-01",
         teamDay(5) + " | " + teamDay(12) + " | 2024-08-20_00:00 2024-08-21_00:00 1 Team day (moved) | " +
             teamDay(26)},
        {"timed: the excluded instant goes, an older override of another instance stays",
         Cal(fixedZone +
             Vevent("UID:t\nSEQUENCE:2\nDTSTART;TZID=Fixed:20240805T120000\nRRULE:FREQ=WEEKLY;COUNT=3\n"
                    "EXDATE:20240812T090000Z\nSUMMARY:T") +
             Vevent("UID:t\nSEQUENCE:1\nRECURRENCE-ID;TZID=Fixed:20240812T120000\n"
                    "DTSTART;TZID=Fixed:20240813T120000\nSUMMARY:deleted") +
             Vevent("UID:t\nSEQUENCE:1\nRECURRENCE-ID;TZID=Fixed:20240819T120000\n"
                    "DTSTART;TZID=Fixed:20240820T120000\nSUMMARY:moved")),
         "2024-08-01", "2024-09-01", "2024-08-05_09:00 2024-08-05_09:00 0 T | 2024-08-20_09:00 2024-08-20_09:00 0 moved"},
        {"RDATE periods from before the window keep their EXDATE", RdatePeriodCalendar(), "2024-09-01", "2024-10-01",
         "2024-08-28_00:00 2024-09-02_00:00 0 Away"},
        {"UTF-8", PlainCalendar(), "2024-01-01", "2024-02-01", plain},
        {"UTF-16 LE with its mark", Utf16(PlainCalendar(), false), "2024-01-01", "2024-02-01", plain},
        {"UTF-16 BE with its mark", Utf16(PlainCalendar(), true), "2024-01-01", "2024-02-01", plain},
        {"UTF-16 LE with an odd last byte", Utf16(PlainCalendar(), false) + "x", "2024-01-01", "2024-02-01", plain},
        {"UTF-16 LE without a mark", Utf16(PlainCalendar(), false, false), "2024-01-01", "2024-02-01", "",
         encoding("UTF-16LE")},
        {"UTF-16 BE without a mark", Utf16(PlainCalendar(), true, false), "2024-01-01", "2024-02-01", "",
         encoding("UTF-16BE")},
        {"UTF-32 LE", std::string("\xFF\xFE\0\0B\0\0\0", 8), "2024-01-01", "2024-02-01", "", encoding("UTF-32LE")},
        {"UTF-32 BE", std::string("\0\0\xFE\xFF\0\0\0B", 8), "2024-01-01", "2024-02-01", "", encoding("UTF-32BE")},
        {"UTF-7", "+/v8-BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", "2024-01-01", "2024-02-01", "", encoding("UTF-7")},
        {"GB 18030", "\x84\x31\x95\x33" + PlainCalendar(), "2024-01-01", "2024-02-01", "", encoding("GB18030")},
    };
    for (const Case& c : cases) {
        bool ok = false;
        std::wstring error;
        EXPECT_EQ(Read(c.text, c.from, c.to, 500, &ok, &error), c.expected) << c.name;
        EXPECT_EQ(ok, c.error.empty()) << c.name;
        // Widens the message byte by byte, which is right for plain ASCII only.
        EXPECT_EQ(error, std::wstring(c.error.begin(), c.error.end())) << c.name;
    }

    // The summary of the UTF-16 calendar is the one written.
    for (bool bigEndian : {false, true}) {
        // Read shows every character outside ASCII as '?', so a wrong decoding of the same length
        // would pass the rows above. This compares the real characters for both byte orders.
        std::vector<PlvIcs::Event> events;
        ASSERT_TRUE(PlvIcs::ReadCalendar(Utf16(PlainCalendar(), bigEndian), Date("2024-01-01"), Date("2024-02-01"),
                                         10, events, nullptr));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].summary, L"Caf\u00e9 \u20ac");
    }
}

// Some writers repeat the onset's time of day in the rule. Within a zone that adds nothing and is
// accepted if it agrees with DTSTART; for an event the same parts make the rule unusable.
TEST(IcsWriters, AZoneRuleMayNameItsOwnOnsetTime)
{
    // 2 April 1950, a Sunday, at 02:30:00. BYHOUR, BYMINUTE and BYSECOND in the rows are held
    // against this time.
    const int64_t onset = PlvIcs::DaysFromCivil(1950, 4, 2) * 86400 + 2 * 3600 + 30 * 60;
    struct Case {
        const char* rule;
        // BYHOUR=2,2 agrees, because each value in the list is the onset's hour; 2,3 does not.
        // BYMINUTE=0 contradicts the 30 minutes, while BYSECOND=0 fits. BYYEARDAY is refused for
        // zones as for events.
        bool zone;
        bool event;
    } cases[] = {
        {"FREQ=YEARLY;BYMINUTE=30;BYHOUR=2;BYDAY=1SU;BYMONTH=4", true, false},
        {"FREQ=YEARLY;BYHOUR=2,2;BYSECOND=0;BYMONTH=4", true, false},
        {"FREQ=YEARLY;BYHOUR=3;BYMONTH=4", false, false},
        {"FREQ=YEARLY;BYMINUTE=0;BYMONTH=4", false, false},
        {"FREQ=YEARLY;BYHOUR=2,3;BYMONTH=4", false, false},
        {"FREQ=YEARLY;BYSECOND=1;BYMONTH=4", false, false},
        {"FREQ=YEARLY;BYHOUR=24;BYMONTH=4", false, false},
        {"FREQ=YEARLY;BYYEARDAY=92", false, false},
        {"FREQ=YEARLY;BYDAY=1SU;BYMONTH=4", true, true},
    };
    for (const Case& c : cases) {
        PlvIcs::Rule rule;
        EXPECT_EQ(PlvIcs::ParseZoneRule(c.rule, onset, rule), c.zone) << c.rule;
        EXPECT_EQ(PlvIcs::ParseRule(c.rule, rule), c.event) << c.rule;
    }
    PlvIcs::Rule rule;
    // The accepted parts leave an ordinary yearly rule behind: April, weekday 0, which is Sunday,
    // with ordinal 1.
    ASSERT_TRUE(PlvIcs::ParseZoneRule("FREQ=YEARLY;BYMINUTE=30;BYHOUR=2;BYDAY=1SU;BYMONTH=4", onset, rule));
    EXPECT_EQ(rule.freq, 4);
    EXPECT_EQ(rule.byMonth, std::vector<int32_t>({4}));
    EXPECT_EQ(rule.byDayWeekday, std::vector<int32_t>({0}));
    EXPECT_EQ(rule.byDayOrdinal, std::vector<int32_t>({1}));
}

} // namespace
