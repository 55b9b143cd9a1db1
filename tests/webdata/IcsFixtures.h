/*
 * Builds iCalendar text as strings and turns short date notations into values that a test can
 * compare; the calendar reader itself is not called here. A row of RfcExamples becomes a document
 * through RfcDocument, its window goes through Date, and its expected dates go through
 * ExpandExpected. Stamp prints a SYSTEMTIME in the same layout as ExpandExpected, so starts can be
 * compared as plain strings. The other calendars are put together from Crlf, ZoneBlock and
 * VTimezone, whose results end in CR LF and can therefore be appended to one another.
 */
#pragma once
// Calendar documents shared by the reader's tests: the standard's recurrence examples in New York time,
// each with the instances the standard lists for it, and calendars in the shapes real writers give them.
#include "webdata/Ics.h"

#include "base/Text.h"

#include <chrono>
#include <initializer_list>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace IcsFixtures {

// New York's rules since 1967, as the standard's own VTIMEZONE example gives them.
inline const char* NewYorkZone()
{
    // The adjacent literals form one string. UNTIL is in UTC and names the last onset itself:
    // 19730429T070000Z is 02:00 at -0500 on 29 April 1973. The first STANDARD block covers the
    // autumns up to 2006 alone, while the spring rule changes several times, so there are more
    // DAYLIGHT blocks than STANDARD ones. 1974 and 1975 follow no yearly rule and are given as a
    // DTSTART and an RDATE. The two blocks from 2007 have no UNTIL and so apply to later years
    // without end.
    return "BEGIN:VTIMEZONE\r\n"
           "TZID:America/New_York\r\n"
           "LAST-MODIFIED:20050809T050000Z\r\n"
           "BEGIN:DAYLIGHT\r\n"
           "DTSTART:19670430T020000\r\n"
           "RRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=-1SU;UNTIL=19730429T070000Z\r\n"
           "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\n"
           "END:DAYLIGHT\r\n"
           "BEGIN:STANDARD\r\n"
           "DTSTART:19671029T020000\r\n"
           "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;UNTIL=20061029T060000Z\r\n"
           "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\n"
           "END:STANDARD\r\n"
           "BEGIN:DAYLIGHT\r\n"
           "DTSTART:19740106T020000\r\nRDATE:19750223T020000\r\n"
           "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\n"
           "END:DAYLIGHT\r\n"
           "BEGIN:DAYLIGHT\r\n"
           "DTSTART:19760425T020000\r\n"
           "RRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=-1SU;UNTIL=19860427T070000Z\r\n"
           "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\n"
           "END:DAYLIGHT\r\n"
           "BEGIN:DAYLIGHT\r\n"
           "DTSTART:19870405T020000\r\n"
           "RRULE:FREQ=YEARLY;BYMONTH=4;BYDAY=1SU;UNTIL=20060402T070000Z\r\n"
           "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\n"
           "END:DAYLIGHT\r\n"
           "BEGIN:DAYLIGHT\r\n"
           "DTSTART:20070311T020000\r\n"
           "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
           "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nTZNAME:EDT\r\n"
           "END:DAYLIGHT\r\n"
           "BEGIN:STANDARD\r\n"
           "DTSTART:20071104T020000\r\n"
           "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
           "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nTZNAME:EST\r\n"
           "END:STANDARD\r\n"
           "END:VTIMEZONE\r\n";
}

// One example: the event's start (New York wall time), its further lines, the window, and the instances
// in UTC. expected: "@13" or "@14" sets the UTC hour (09:00 EDT or EST) of the dates after it; a date is
// YYYY-MM-DD; "A..B" is every day from A to B, "A..B/n" every n-th day.
struct RfcExample {
    // Labels the row in failure messages; it does not go into the document.
    const char* name;
    // Written straight after "DTSTART;TZID=America/New_York:", so it has the form YYYYMMDDTHHMMSS
    // with no Z or offset.
    const char* start;
    // One or more content lines, with CR LF between them but none at the end, because RfcDocument
    // adds the last one. "friday the 13th" uses this to put an EXDATE before its RRULE, which
    // takes the start itself out of the result.
    const char* lines;
    // YYYY-MM-DD, read by Date as midnight. In each row it is the day of the event's start.
    const char* from;
    // YYYY-MM-DD, read by Date as midnight. It lies after the last expected day in each row, and
    // it is what bounds the rules that have neither COUNT nor UNTIL, such as "every other day".
    const char* to;
    // Has to open with an "@" mark, since ExpandExpected starts from hour 0, and has to be in time
    // order. A range that crosses a clock change must be split there: New York left daylight time
    // on 26 October 1997, so "daily until" runs to 1997-10-25 under @13 and goes on from
    // 1997-10-26 under @14.
    const char* expected;
};

// Rows whose rules use HOURLY, MINUTELY, BYHOUR, BYYEARDAY or BYWEEKNO expect the event's first
// start alone, although such a rule describes more instances. The notation has no minutes either,
// so a start at 09:20 could not be written in it.
inline const std::vector<RfcExample>& RfcExamples()
{
    // Built on the first call and kept until the program ends, so the reference and the pointers
    // in the rows stay valid. The two "week start" rows differ only in WKST. The start, 5 August
    // 1997, is a Tuesday: with weeks from Monday, Sunday the 10th is in the same week and counts;
    // with weeks from Sunday, the 10th opens a skipped week and the next instance is the 17th.
    // "february 30 ignored" also needs the zone's 2007 rule, as its March dates already fall under
    // @13.
    static const std::vector<RfcExample> examples = {
        {"daily for 10", "19970902T090000", "RRULE:FREQ=DAILY;COUNT=10", "1997-09-02", "1997-09-12",
         "@13 1997-09-02..1997-09-11"},
        {"daily until", "19970902T090000", "RRULE:FREQ=DAILY;UNTIL=19971224T000000Z", "1997-09-02", "1997-12-24",
         "@13 1997-09-02..1997-10-25 @14 1997-10-26..1997-12-23"},
        {"every other day", "19970902T090000", "RRULE:FREQ=DAILY;INTERVAL=2", "1997-09-02", "1997-12-02",
         "@13 1997-09-02..1997-10-24/2 @14 1997-10-26..1997-12-01/2"},
        {"every 10 days, 5 times", "19970902T090000", "RRULE:FREQ=DAILY;INTERVAL=10;COUNT=5", "1997-09-02",
         "1997-10-13", "@13 1997-09-02 1997-09-12 1997-09-22 1997-10-02 1997-10-12"},
        {"january days, yearly", "19980101T090000",
         "RRULE:FREQ=YEARLY;UNTIL=20000131T140000Z;BYMONTH=1;BYDAY=SU,MO,TU,WE,TH,FR,SA", "1998-01-01",
         "2000-02-01", "@14 1998-01-01..1998-01-31 1999-01-01..1999-01-31 2000-01-01..2000-01-31"},
        {"january days, daily", "19980101T090000", "RRULE:FREQ=DAILY;UNTIL=20000131T140000Z;BYMONTH=1",
         "1998-01-01", "2000-02-01", "@14 1998-01-01..1998-01-31 1999-01-01..1999-01-31 2000-01-01..2000-01-31"},
        {"weekly for 10", "19970902T090000", "RRULE:FREQ=WEEKLY;COUNT=10", "1997-09-02", "1997-11-05",
         "@13 1997-09-02..1997-10-21/7 @14 1997-10-28 1997-11-04"},
        {"weekly until", "19970902T090000", "RRULE:FREQ=WEEKLY;UNTIL=19971224T000000Z", "1997-09-02",
         "1997-12-24", "@13 1997-09-02..1997-10-21/7 @14 1997-10-28..1997-12-23/7"},
        {"every other week", "19970902T090000", "RRULE:FREQ=WEEKLY;INTERVAL=2;WKST=SU", "1997-09-02",
         "1998-02-18", "@13 1997-09-02..1997-10-14/14 @14 1997-10-28..1998-02-17/14"},
        {"tuesday and thursday until", "19970902T090000",
         "RRULE:FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH", "1997-09-02", "1997-10-03",
         "@13 1997-09-02 1997-09-04 1997-09-09 1997-09-11 1997-09-16 1997-09-18 1997-09-23 1997-09-25 "
         "1997-09-30 1997-10-02"},
        {"tuesday and thursday count", "19970902T090000", "RRULE:FREQ=WEEKLY;COUNT=10;WKST=SU;BYDAY=TU,TH",
         "1997-09-02", "1997-10-03",
         "@13 1997-09-02 1997-09-04 1997-09-09 1997-09-11 1997-09-16 1997-09-18 1997-09-23 1997-09-25 "
         "1997-09-30 1997-10-02"},
        {"every other week mo we fr", "19970901T090000",
         "RRULE:FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000Z;WKST=SU;BYDAY=MO,WE,FR", "1997-09-01",
         "1997-12-23",
         "@13 1997-09-01 1997-09-03 1997-09-05 1997-09-15 1997-09-17 1997-09-19 1997-09-29 1997-10-01 "
         "1997-10-03 1997-10-13 1997-10-15 1997-10-17 @14 1997-10-27 1997-10-29 1997-10-31 1997-11-10 "
         "1997-11-12 1997-11-14 1997-11-24 1997-11-26 1997-11-28 1997-12-08 1997-12-10 1997-12-12 1997-12-22"},
        {"every other week tu th, 8", "19970902T090000", "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH",
         "1997-09-02", "1997-10-17",
         "@13 1997-09-02 1997-09-04 1997-09-16 1997-09-18 1997-09-30 1997-10-02 1997-10-14 1997-10-16"},
        {"first friday, 10", "19970905T090000", "RRULE:FREQ=MONTHLY;COUNT=10;BYDAY=1FR", "1997-09-05",
         "1998-06-06",
         "@13 1997-09-05 1997-10-03 @14 1997-11-07 1997-12-05 1998-01-02 1998-02-06 1998-03-06 1998-04-03 "
         "@13 1998-05-01 1998-06-05"},
        {"first friday until", "19970905T090000", "RRULE:FREQ=MONTHLY;UNTIL=19971224T000000Z;BYDAY=1FR",
         "1997-09-05", "1997-12-06", "@13 1997-09-05 1997-10-03 @14 1997-11-07 1997-12-05"},
        {"first and last sunday", "19970907T090000", "RRULE:FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU",
         "1997-09-07", "1998-06-01",
         "@13 1997-09-07 1997-09-28 @14 1997-11-02 1997-11-30 1998-01-04 1998-01-25 1998-03-01 1998-03-29 "
         "@13 1998-05-03 1998-05-31"},
        {"second-to-last monday", "19970922T090000", "RRULE:FREQ=MONTHLY;COUNT=6;BYDAY=-2MO", "1997-09-22",
         "1998-02-17", "@13 1997-09-22 1997-10-20 @14 1997-11-17 1997-12-22 1998-01-19 1998-02-16"},
        {"third-to-last day", "19970928T090000", "RRULE:FREQ=MONTHLY;BYMONTHDAY=-3", "1997-09-28", "1998-02-27",
         "@13 1997-09-28 @14 1997-10-29 1997-11-28 1997-12-29 1998-01-29 1998-02-26"},
        {"2nd and 15th", "19970902T090000", "RRULE:FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15", "1997-09-02",
         "1998-01-16",
         "@13 1997-09-02 1997-09-15 1997-10-02 1997-10-15 @14 1997-11-02 1997-11-15 1997-12-02 1997-12-15 "
         "1998-01-02 1998-01-15"},
        {"first and last day", "19970930T090000", "RRULE:FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1", "1997-09-30",
         "1998-02-02",
         "@13 1997-09-30 1997-10-01 @14 1997-10-31 1997-11-01 1997-11-30 1997-12-01 1997-12-31 1998-01-01 "
         "1998-01-31 1998-02-01"},
        {"every 18 months", "19970910T090000",
         "RRULE:FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15", "1997-09-10", "1999-03-14",
         "@13 1997-09-10..1997-09-15 @14 1999-03-10..1999-03-13"},
        {"tuesdays every other month", "19970902T090000", "RRULE:FREQ=MONTHLY;INTERVAL=2;BYDAY=TU", "1997-09-02",
         "1998-04-01",
         "@13 1997-09-02..1997-09-30/7 @14 1997-11-04..1997-11-25/7 1998-01-06..1998-01-27/7 "
         "1998-03-03..1998-03-31/7"},
        {"june and july", "19970610T090000", "RRULE:FREQ=YEARLY;COUNT=10;BYMONTH=6,7", "1997-06-10", "2001-07-11",
         "@13 1997-06-10 1997-07-10 1998-06-10 1998-07-10 1999-06-10 1999-07-10 2000-06-10 2000-07-10 "
         "2001-06-10 2001-07-10"},
        {"every other year, first quarter", "19970310T090000", "RRULE:FREQ=YEARLY;INTERVAL=2;COUNT=10;BYMONTH=1,2,3",
         "1997-03-10", "2003-03-11",
         "@14 1997-03-10 1999-01-10 1999-02-10 1999-03-10 2001-01-10 2001-02-10 2001-03-10 2003-01-10 "
         "2003-02-10 2003-03-10"},
        {"year days", "19970101T090000", "RRULE:FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200",
         "1997-01-01", "2006-01-02", "@14 1997-01-01"},
        {"20th monday", "19970519T090000", "RRULE:FREQ=YEARLY;BYDAY=20MO", "1997-05-19", "1999-05-18",
         "@13 1997-05-19 1998-05-18 1999-05-17"},
        {"week number 20", "19970512T090000", "RRULE:FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO", "1997-05-12",
         "1999-05-18", "@13 1997-05-12"},
        {"thursdays in march", "19970313T090000", "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=TH", "1997-03-13",
         "1999-03-26",
         "@14 1997-03-13 1997-03-20 1997-03-27 1998-03-05 1998-03-12 1998-03-19 1998-03-26 1999-03-04 "
         "1999-03-11 1999-03-18 1999-03-25"},
        {"summer thursdays", "19970605T090000", "RRULE:FREQ=YEARLY;BYDAY=TH;BYMONTH=6,7,8", "1997-06-05",
         "1999-08-27", "@13 1997-06-05..1997-08-28/7 1998-06-04..1998-08-27/7 1999-06-03..1999-08-26/7"},
        {"friday the 13th", "19970902T090000",
         "EXDATE;TZID=America/New_York:19970902T090000\r\nRRULE:FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13",
         "1997-09-02", "2000-10-14", "@14 1998-02-13 1998-03-13 1998-11-13 @13 1999-08-13 2000-10-13"},
        {"saturday after first sunday", "19970913T090000",
         "RRULE:FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13", "1997-09-13", "1998-06-14",
         "@13 1997-09-13 1997-10-11 @14 1997-11-08 1997-12-13 1998-01-10 1998-02-07 1998-03-07 @13 1998-04-11 "
         "1998-05-09 1998-06-13"},
        {"election day", "19961105T090000",
         "RRULE:FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8", "1996-11-05", "2004-11-03",
         "@14 1996-11-05 2000-11-07 2004-11-02"},
        {"third tu, we or th", "19970904T090000", "RRULE:FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3",
         "1997-09-04", "1997-11-07", "@13 1997-09-04 1997-10-07 @14 1997-11-06"},
        {"second-to-last weekday", "19970929T090000", "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2",
         "1997-09-29", "1998-03-31",
         "@13 1997-09-29 @14 1997-10-30 1997-11-27 1997-12-30 1998-01-29 1998-02-26 1998-03-30"},
        {"every 3 hours", "19970902T090000", "RRULE:FREQ=HOURLY;INTERVAL=3;UNTIL=19970902T170000Z", "1997-09-02",
         "1997-09-03", "@13 1997-09-02"},
        {"every 15 minutes", "19970902T090000", "RRULE:FREQ=MINUTELY;INTERVAL=15;COUNT=6", "1997-09-02",
         "1997-09-03", "@13 1997-09-02"},
        {"every 90 minutes", "19970902T090000", "RRULE:FREQ=MINUTELY;INTERVAL=90;COUNT=4", "1997-09-02",
         "1997-09-03", "@13 1997-09-02"},
        {"every 20 minutes, daily", "19970902T090000",
         "RRULE:FREQ=DAILY;BYHOUR=9,10,11,12,13,14,15,16;BYMINUTE=0,20,40", "1997-09-02", "1997-09-04",
         "@13 1997-09-02"},
        {"every 20 minutes, minutely", "19970902T090000",
         "RRULE:FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16", "1997-09-02", "1997-09-04",
         "@13 1997-09-02"},
        {"week start monday", "19970805T090000", "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO",
         "1997-08-05", "1997-08-25", "@13 1997-08-05 1997-08-10 1997-08-19 1997-08-24"},
        {"week start sunday", "19970805T090000", "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU",
         "1997-08-05", "1997-09-01", "@13 1997-08-05 1997-08-17 1997-08-19 1997-08-31"},
        {"february 30 ignored", "20070115T090000", "RRULE:FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5", "2007-01-15",
         "2007-03-31", "@14 2007-01-15 2007-01-30 2007-02-15 @13 2007-03-15 2007-03-30"},
    };
    // Callers get the shared table by const reference, so no test can alter the rows another one
    // reads.
    return examples;
}

// Makes a whole calendar with one event out of a row. The TZID in DTSTART has to match the one in
// NewYorkZone letter for letter, or the event would name a zone that the document does not define.
// There is no DTEND or DURATION, as the rows describe starts only.
inline std::string RfcDocument(const RfcExample& example)
{
    // The first operand must be a std::string: two const char pointers cannot be added, and
    // NewYorkZone returns one.
    return std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n") + NewYorkZone() +
           "BEGIN:VEVENT\r\nUID:rfc@test\r\nDTSTART;TZID=America/New_York:" + example.start + "\r\n" +
           example.lines + "\r\nSUMMARY:rfc\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// ---- Calendars as real writers produce them ----

// The lines joined with CR LF.
inline std::string Crlf(std::initializer_list<const char*> lines)
{
    // The last line gets its CR LF too, so a caller can go on with another block or a single
    // property. An element that begins with a space becomes a folded continuation of the element
    // before it.
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// One block of a VTIMEZONE (kind STANDARD or DAYLIGHT): its first onset, its offsets and a further line
// when one is given.
inline std::string ZoneBlock(const std::string& kind, const std::string& start, const std::string& from,
                             const std::string& to, const std::string& line = "")
{
    // The start is local time on the clock in force before the change, so it is read with the
    // "from" offset: 02:00 at -0500 is 07:00 UTC. An empty further line is left out altogether, as
    // adding its CR LF alone would put a blank line inside the block.
    return "BEGIN:" + kind + "\r\nDTSTART:" + start + "\r\nTZOFFSETFROM:" + from + "\r\nTZOFFSETTO:" + to + "\r\n" +
           (line.empty() ? "" : line + "\r\n") + "END:" + kind + "\r\n";
}

// The tzid is written as it is given, so a caller whose name holds commas, semicolons or
// backslashes must escape them first. The blocks must already end in CR LF, as those from
// ZoneBlock do.
inline std::string VTimezone(const std::string& tzid, const std::string& blocks)
{
    return "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\n" + blocks + "END:VTIMEZONE\r\n";
}

// Exchange's zone without daylight time: two equal blocks from 1601.
inline std::string ExchangeFixedZone(const std::string& tzid, const std::string& offset)
{
    // Each block changes from the offset to the same offset and both begin at the same moment, so
    // either one gives the same answer for a date: +0700 stays +0700 all year.
    return VTimezone(tzid, ZoneBlock("STANDARD", "16010101T000000", offset, offset) +
                               ZoneBlock("DAYLIGHT", "16010101T000000", offset, offset));
}

// Exchange 2010 and Outlook: the zone's name is a TEXT value with its commas and semicolons escaped, the
// events name it in a quoted parameter.
inline std::string ExchangeCalendar()
{
    // The doubled backslashes are C++ escapes: "\\," puts one backslash and a comma into the
    // calendar. Once unescaped, each zone name must equal the name in the events' quoted
    // parameters, where commas, semicolons and the backslash stand as they are. All four events
    // start at 09:00 on 30 April 2019, but in UTC that is 02:00, 01:00, 07:00 (Berlin, in daylight
    // time) and 03:30, so an event matched with the wrong zone shows up as a wrong hour.
    return Crlf({"BEGIN:VCALENDAR", "METHOD:PUBLISH", "PRODID:Microsoft Exchange Server 2010", "VERSION:2.0",
                 "X-WR-CALNAME:Calendar"}) +
           ExchangeFixedZone("(UTC+07:00) Bangkok\\, Hanoi\\, Jakarta", "+0700") +
           ExchangeFixedZone("(UTC+08:00) Kuala Lumpur\\, Singapore", "+0800") +
           // A name of the user's own, with a semicolon and a backslash escaped.
           ExchangeFixedZone("Site\\; Chennai\\, Kolkata \\\\ Mumbai", "+0530") +
           VTimezone("(UTC+01:00) Amsterdam\\, Berlin\\, Bern\\, Rome\\, Stockholm\\, Vienna",
                     ZoneBlock("STANDARD", "16010101T030000", "+0200", "+0100",
                               "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=10") +
                         ZoneBlock("DAYLIGHT", "16010101T020000", "+0100", "+0200",
                                   "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=-1SU;BYMONTH=3")) +
           Crlf({
               "BEGIN:VEVENT", "UID:040000008200E00074C5B7101A82E00800000000A0B1C2D3E4F5", "SUMMARY:Bangkok",
               "DTSTART;TZID=\"(UTC+07:00) Bangkok, Hanoi, Jakarta\":20190430T090000",
               "DTEND;TZID=\"(UTC+07:00) Bangkok, Hanoi, Jakarta\":20190430T100000", "END:VEVENT",
               "BEGIN:VEVENT", "UID:040000008200E00074C5B7101A82E00800000000A0B1C2D3E4F6", "SUMMARY:Singapore",
               "DTSTART;TZID=\"(UTC+08:00) Kuala Lumpur, Singapore\":20190430T090000",
               "DTEND;TZID=\"(UTC+08:00) Kuala Lumpur, Singapore\":20190430T100000", "END:VEVENT",
               "BEGIN:VEVENT", "UID:040000008200E00074C5B7101A82E00800000000A0B1C2D3E4F7", "SUMMARY:Berlin",
               "DTSTART;TZID=\"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna\":20190430T090000",
               "DTEND;TZID=\"(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna\":20190430T100000",
               "END:VEVENT",
               "BEGIN:VEVENT", "UID:040000008200E00074C5B7101A82E00800000000A0B1C2D3E4F8", "SUMMARY:Mumbai",
               "DTSTART;TZID=\"Site; Chennai, Kolkata \\ Mumbai\":20190430T090000",
               "DTEND;TZID=\"Site; Chennai, Kolkata \\ Mumbai\":20190430T100000", "END:VEVENT",
               "END:VCALENDAR",
           });
}

// Lotus Notes: the zone's yearly rules name the onset's own hour and minute.
inline std::string LotusZone(const char* byHour = "2")
{
    // Ends at "BYDAY=" so that each block can add its own weekday and month. The default hour 2
    // agrees with the blocks' 02:00 onsets; another value makes the rule name a different hour
    // from its DTSTART.
    const std::string rule = "RRULE:FREQ=YEARLY;BYMINUTE=0;BYHOUR=" + std::string(byHour) + ";BYDAY=";
    return VTimezone("Eastern", ZoneBlock("STANDARD", "19501029T020000", "-0400", "-0500", rule + "-1SU;BYMONTH=10") +
                                    ZoneBlock("DAYLIGHT", "19500402T020000", "-0500", "-0400", rule + "1SU;BYMONTH=4"));
}

inline std::string LotusCalendar(const char* byHour = "2")
{
    // The two meetings lie on either side of the spring change, which the first-Sunday rule puts
    // on 3 April 2005. 09:00 is therefore 14:00 UTC on 10 January and 13:00 UTC on 11 April.
    // byHour is passed on to the zone and changes nothing in the events.
    return "BEGIN:VCALENDAR\r\nX-LOTUS-CHARSET:UTF-8\r\nVERSION:2.0\r\n"
           "PRODID:-//Lotus Development Corporation//NONSGML Notes 8.5.3//EN_C\r\nMETHOD:PUBLISH\r\n" +
           LotusZone(byHour) +
           Crlf({"BEGIN:VEVENT", "DTSTART;TZID=\"Eastern\":20050110T090000", "DTEND;TZID=\"Eastern\":20050110T100000",
                 "SUMMARY:January", "UID:85256FB2005B4A6E-Lotus_Notes_Generated-1", "END:VEVENT",
                 "BEGIN:VEVENT", "DTSTART;TZID=\"Eastern\":20050411T090000", "DTEND;TZID=\"Eastern\":20050411T100000",
                 "SUMMARY:April", "UID:85256FB2005B4A6E-Lotus_Notes_Generated-2", "END:VEVENT",
                 "END:VCALENDAR"});
}

// The standard's own example: New York from an autumn onset of 1998 on, and a meeting in March 1998. start
// replaces the meeting's date-times.
inline std::string RfcNewYorkCalendar(const char* start = "19980312T083000", const char* end = "19980312T093000")
{
    // Neither block has an RRULE, so each onset happens once, and the default meeting lies before
    // both. A caller that gives a later start must give an end as well, because the end keeps its
    // 1998 default. Both are local times without a Z. The ATTENDEE element and the one after it,
    // which begins with a space, are a single folded line.
    return Crlf({"BEGIN:VCALENDAR", "PRODID:-//xyz Corp//NONSGML PDA Calendar Version 1.0//EN", "VERSION:2.0"}) +
           VTimezone("America/New_York", ZoneBlock("STANDARD", "19981025T020000", "-0400", "-0500", "TZNAME:EST") +
                                             ZoneBlock("DAYLIGHT", "19990404T020000", "-0500", "-0400", "TZNAME:EDT")) +
           Crlf({"BEGIN:VEVENT", "DTSTAMP:19980309T231000Z", "UID:guid-1.example.com",
                 "ORGANIZER:mailto:mrbig@example.com",
                 "ATTENDEE;RSVP=TRUE;ROLE=REQ-PARTICIPANT;CUTYPE=GROUP:",
                 " mailto:employee-A@example.com",
                 "DESCRIPTION:Project XYZ Review Meeting", "CATEGORIES:MEETING", "CLASS:PUBLIC",
                 "CREATED:19980309T130000Z", "SUMMARY:XYZ Project Review"}) +
           "DTSTART;TZID=America/New_York:" + start + "\r\nDTEND;TZID=America/New_York:" + end + "\r\n" +
           Crlf({"LOCATION:1CP Conference Room 4350", "END:VEVENT", "END:VCALENDAR"});
}

// A server deleted a moved instance: the series' SEQUENCE went up with an EXDATE, the old override stayed.
// overrideSequence: the override's SEQUENCE.
inline std::string DeletedOverrideCalendar(const char* overrideSequence = "1")
{
    // All three events share one UID: the series at SEQUENCE 1, the same series at SEQUENCE 2 and
    // the override. The rule gives 5, 12, 19 and 26 August 2024; the EXDATE removes the 19th,
    // which the override would move to the 20th. The default "1" makes the override older than the
    // newer series, and "2" would make it equal. The first Crlf stops inside the third event so
    // that the SEQUENCE line can be put in there.
    return Crlf({"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Example Corp.//CalDAV Server//EN",
                 "BEGIN:VEVENT", "UID:team-day@example.com", "SEQUENCE:1", "DTSTART;VALUE=DATE:20240805",
                 "RRULE:FREQ=WEEKLY;COUNT=4", "SUMMARY:Team day", "END:VEVENT",
                 "BEGIN:VEVENT", "UID:team-day@example.com", "SEQUENCE:2", "DTSTART;VALUE=DATE:20240805",
                 "RRULE:FREQ=WEEKLY;COUNT=4", "EXDATE;VALUE=DATE:20240819", "SUMMARY:Team day", "END:VEVENT",
                 "BEGIN:VEVENT", "UID:team-day@example.com", "RECURRENCE-ID;VALUE=DATE:20240819"}) +
           "SEQUENCE:" + overrideSequence + "\r\n" +
           Crlf({"DTSTART;VALUE=DATE:20240820", "SUMMARY:Team day (moved)", "END:VEVENT", "END:VCALENDAR"});
}

// Two RDATE periods that start before September and reach into it; the first is excluded.
inline std::string RdatePeriodCalendar()
{
    // The periods have lengths of their own: 25 August plus ten days ends on 4 September, 28
    // August plus five days on 2 September. The EXDATE equals the first period's start, so only
    // the second should reach into September. The event's own start on 20 August has no duration.
    return Crlf({"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//test//EN", "BEGIN:VEVENT", "UID:period@example.com",
                 "DTSTART:20240820T120000Z", "RDATE;VALUE=PERIOD:20240825T000000Z/P10D,20240828T000000Z/P5D",
                 "EXDATE:20240825T000000Z", "SUMMARY:Away", "END:VEVENT", "END:VCALENDAR"});
}

// "This and all following events" of a daily stand-up changed from 5 September on: one override whose
// RECURRENCE-ID carries RANGE=THISANDFUTURE moves them to 11:00 for half an hour under a new name.
inline std::string ThisAndFutureCalendar()
{
    // The rule gives ten days, 2 to 11 September. The first three stay at 09:00 to 10:00, and the
    // seven from the 5th move by two hours. RECURRENCE-ID holds the original 09:00 start, not the
    // new one, since it has to match an instance of the rule.
    return Crlf({"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Example Corp.//Web Calendar//EN", "BEGIN:VEVENT",
                 "UID:r1", "DTSTAMP:20240901T080000Z", "DTSTART:20240902T090000Z", "DTEND:20240902T100000Z",
                 "RRULE:FREQ=DAILY;COUNT=10", "SUMMARY:Standup", "END:VEVENT", "BEGIN:VEVENT", "UID:r1",
                 "DTSTAMP:20240904T170000Z", "RECURRENCE-ID;RANGE=THISANDFUTURE:20240905T090000Z",
                 "DTSTART:20240905T110000Z", "DTEND:20240905T113000Z", "SUMMARY:Standup moved", "END:VEVENT",
                 "END:VCALENDAR"});
}

// A calendar with a non-ASCII summary, in UTF-8.
inline std::string PlainCalendar()
{
    // The summary's bytes are an e with an acute accent (C3 A9) and the euro sign (E2 82 AC). A
    // hex escape in C++ takes in every hex digit that follows it, so a letter from a to f placed
    // directly after one would change the byte.
    return Crlf({"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//test//EN", "BEGIN:VEVENT", "UID:plain@example.com",
                 "DTSTART:20240110T090000Z", "DTEND:20240110T100000Z", "SUMMARY:Caf\xC3\xA9 \xE2\x82\xAC",
                 "END:VEVENT", "END:VCALENDAR"});
}

// UTF-8 text as UTF-16 bytes, with the byte order mark when asked.
inline std::string Utf16(const std::string& utf8, bool bigEndian, bool mark = true)
{
    // Wide characters are 16-bit units on Windows, so a character beyond U+FFFF is already two
    // units here and the loop needs no special case for it.
    std::wstring wide = PlvText::Wide(utf8);
    // The mark goes in as an ordinary unit, so the loop below gives it the chosen byte order too:
    // FE FF for big endian, FF FE for little endian.
    if (mark)
        wide.insert(wide.begin(), L'\xFEFF');
    std::string bytes;
    for (wchar_t unit : wide) {
        // For the euro sign, 0x20AC, high is 0x20 and low is 0xAC: big endian writes 20 AC, little
        // endian AC 20.
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        // The braces make a string of exactly two bytes, zeros included. ASCII letters have a zero
        // high byte, so the result must be handled by its size and not as a C string.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// Turns YYYY-MM-DD into a count of days, so that adding a step crosses month and year ends
// correctly. The text must hold a real date: if it cannot be read, the parts stay 0, which is no
// calendar date.
inline std::chrono::sys_days Day(const std::string& text)
{
    int y = 0, m = 0, d = 0;
    sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d);
    return std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                                       std::chrono::day{static_cast<unsigned>(d)}};
}

// The expected starts as "YYYY-MM-DD_HH:00", in order.
inline std::vector<std::string> ExpandExpected(const std::string& expected)
{
    std::vector<std::string> starts;
    std::istringstream words(expected);
    std::string word;
    // Kept from word to word, so one "@" mark holds for all the dates up to the next mark.
    int hour = 0;
    // Captures by reference, so each call prints the hour in force at that moment.
    auto add = [&](std::chrono::sys_days day) {
        const std::chrono::year_month_day ymd{day};
        char text[32];
        snprintf(text, sizeof(text), "%04d-%02u-%02u_%02d:00", static_cast<int>(ymd.year()),
                 static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hour);
        starts.push_back(text);
    };
    while (words >> word) {
        if (word[0] == '@') {
            // "@13" gives 13; std::stoi throws if no number follows the mark.
            hour = std::stoi(word.substr(1));
            continue;
        }
        const size_t range = word.find("..");
        if (range == std::string::npos) {
            add(Day(word));
            continue;
        }
        const size_t slash = word.find('/', range);
        const int step = slash == std::string::npos ? 1 : std::stoi(word.substr(slash + 1));
        // For "1997-09-02..1997-10-24/2", range is 10 and slash is 22, so ten characters from
        // position 12 are taken: "1997-10-24". Without a slash the count comes from npos and stays
        // huge, and substr cuts it off at the end of the word.
        const std::chrono::sys_days last = Day(word.substr(range + 2, slash - range - 2));
        // The last day is included only if a step lands on it: 1997-09-02..1997-10-21/7 spans 49
        // days and gives eight dates. The step must be above zero, or the loop would not end. A
        // range whose end lies before its start adds nothing.
        for (std::chrono::sys_days day = Day(word.substr(0, range)); day <= last; day += std::chrono::days{step})
            add(day);
    }
    return starts;
}

inline SYSTEMTIME Date(const char* text)
{
    // Zeroed first, so the time of day is midnight. The day of the week stays 0 and is not worked
    // out from the date.
    SYSTEMTIME time{};
    int y = 0, m = 0, d = 0;
    sscanf(text, "%d-%d-%d", &y, &m, &d);
    time.wYear = static_cast<WORD>(y);
    time.wMonth = static_cast<WORD>(m);
    time.wDay = static_cast<WORD>(d);
    return time;
}

// Must keep the layout of ExpandExpected, for example "1997-09-02_13:00", or equal starts would
// compare as different. The minute is the real one, so a start at 13:20 does not match an expected
// 13:00; seconds are left out.
inline std::string Stamp(const SYSTEMTIME& t)
{
    char text[32];
    snprintf(text, sizeof(text), "%04u-%02u-%02u_%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
    return text;
}

} // namespace IcsFixtures
