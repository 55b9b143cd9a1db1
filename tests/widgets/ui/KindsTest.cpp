/*
 * Checks what each kind of widget computes, measures, offers in its menu and paints, mostly on
 * Live records filled in by hand rather than on laid-out panes. Threads, the tick count and the
 * walk over the time zones are replaced through setter functions, so that tests can count calls
 * and choose the time. Counters kept in static members outlast a test and are therefore set to 0
 * before use. The painting tests draw on a bitmap in memory and count the lines of ink, which
 * shows how text wrapped without comparing pictures.
 */
#include "tests/widgets/WidgetsFixture.h"

#include <functional>

using namespace PlvWidgetsTest;
using namespace PlvWidgets;

namespace {

using Kinds = WidgetsTest;

// Thread starts counted and run on the spot: their results go to no window and are freed.
struct StartLog {
    static inline int starts = 0;
    // Runs the routine on the calling thread, so its work is over when the click returns. The
    // answer true tells the caller that the thread started.
    static bool Record(LPTHREAD_START_ROUTINE routine, void* block)
    {
        starts++;
        routine(block);
        return true;
    }
};

TEST_F(Kinds, MonthStepsCrossYearEnds)
{
    struct Case {
        int year, month, step, wantYear, wantMonth;
    } cases[] = {
        {2024, 1, -1, 2023, 12}, {2023, 12, 1, 2024, 1}, {2024, 6, 1, 2024, 7}, {2024, 6, -1, 2024, 5}, {1, 1, -1, 0, 12},
    };
    for (const Case& c : cases) {
        Live live;
        live.shownYear = c.year;
        live.shownMonth = c.month;
        StepShownMonth(live, c.step);
        EXPECT_EQ(live.shownYear, c.wantYear) << c.year << "-" << c.month << " " << c.step;
        EXPECT_EQ(live.shownMonth, c.wantMonth);
    }
    // A fresh record has no month shown, so the step has to start from the local date.
    Live current;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    StepShownMonth(current, 1);
    EXPECT_EQ(current.shownMonth, now.wMonth == 12 ? 1 : now.wMonth + 1) << "no month shown steps from this month";
}

TEST_F(Kinds, DayNumbersRoundTripOverYearsOneToNineThousand)
{
    // Day 0 is 1 January 1970. For 1 March 2000: 30 years of 365 days are 10950, seven leap days
    // make 10957, and 60 days of January and February make 11017.
    EXPECT_EQ(DayNumberFromDate(1970, 1, 1), 0);
    EXPECT_EQ(DayNumberFromDate(2000, 3, 1), 11017);
    EXPECT_EQ(DayNumberFromDate(1969, 12, 31), -1);
    EXPECT_EQ(DayNumberFromDate(1, 1, 1), -719162);
    const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Holds the number of the current month's first day and grows by the month's length, so a gap
    // or an overlap between months shows at once.
    int64_t expected = DayNumberFromDate(1, 1, 1);
    for (int year = 1; year <= 9999; year++) {
        // The Gregorian rule: 2000 is a leap year, 1900 is not.
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        for (int month = 1; month <= 12; month++) {
            const int days = lengths[month - 1] + (month == 2 && leap ? 1 : 0);
            for (int day = 1; day <= days; day++) {
                int64_t n = DayNumberFromDate(year, month, day);
                // ASSERT rather than EXPECT: the loop covers more than three million days, and one
                // mistake could otherwise print a failure for each day after it.
                ASSERT_EQ(n, expected + day - 1) << year << "-" << month << "-" << day;
                int64_t y = 0;
                int m = 0, d = 0;
                DateFromDayNumber(n, y, m, d);
                ASSERT_EQ(y, year);
                ASSERT_EQ(m, month);
                ASSERT_EQ(d, day);
            }
            expected += days;
        }
    }
    // Weekdays count from Sunday as 0, so Thursday is 4. The day before has a negative number, for
    // which a plain remainder in C++ could be negative too.
    SYSTEMTIME thursday = DateOfDayNumber(0);
    EXPECT_EQ(thursday.wDayOfWeek, 4);
    EXPECT_EQ(DateOfDayNumber(-1).wDayOfWeek, 3) << "before 1970 the weekday stays in range";
}

TEST_F(Kinds, CalendarWindowCoversTheGridAndTheChosenDay)
{
    const int f = FirstDayOfWeek();
    // The lines start from the chosen day, else today, while it lies in the month shown, else from the
    // month's first day (these months are long past).
    struct Case {
        int year, month;
        // SYSTEMTIME has the weekday before the day, so {2024, 1, 0, 10} is 10 January. An empty
        // one means no day is chosen.
        SYSTEMTIME selected;
        int referenceDay; // of the month shown
    } cases[] = {
        {2024, 3, {}, 1},
        {2020, 1, {}, 1},
        {2024, 3, {2024, 1, 0, 10}, 1},
        {2024, 3, {2024, 7, 0, 20}, 1},
        {2024, 3, {2024, 3, 0, 20}, 20},
    };
    for (const Case& c : cases) {
        Live live;
        live.shownYear = c.year;
        live.shownMonth = c.month;
        live.selectedDay = c.selected;
        EXPECT_EQ(ReferenceDayNumber(live), DayNumberFromDate(c.year, c.month, c.referenceDay));
        const int64_t first = DayNumberFromDate(c.year, c.month, 1);
        const int64_t g = CalendarGridStart(live);
        // The grid begins on the first of the month or up to six days earlier, so that day is
        // always in its first row.
        EXPECT_LE(g, first);
        EXPECT_GT(g, first - 7);
        // Day 0 was a Thursday, so adding 3 makes Monday 0, the same count that FirstDayOfWeek
        // uses. The extra + 7 and second remainder keep days before 1970 in the range 0 to 6.
        EXPECT_EQ(((g + 3) % 7 + 7) % 7, f) << "the grid starts on the first day of the week";
        SYSTEMTIME start{}, end{};
        CalendarWindow(live, start, end);
        const int64_t s = ReferenceDayNumber(live);
        // The window joins the 42 days of the grid with the 62 days from the reference day. For
        // March 2024 in a week that starts on Monday, the grid begins on 26 February and ends
        // before 8 April, but 1 March plus 62 days is 2 May. The window therefore runs from 26
        // February to 2 May.
        EXPECT_EQ(DayNumberFromDate(start.wYear, start.wMonth, start.wDay), std::min(s, g));
        EXPECT_EQ(DayNumberFromDate(end.wYear, end.wMonth, end.wDay), std::max(g + 42, s + 62));
    }
}

// The body's height for the settings at a width where every text fits one line.
int Height(const Settings& settings, int kind, int dpi)
{
    Live live;
    live.kind = kind;
    live.settings = settings;
    return Measure(live, 2000, dpi);
}

TEST_F(Kinds, BodyHeights)
{
    const int dpi = 96, lh = LineHeight(dpi), big = BigRowHeight(dpi);
    ASSERT_GT(lh, 2);
    // Even with no row to show, the body keeps one line and does not shrink to nothing.
    Settings none;
    none.Cpu = none.Memory = none.Drives = none.Network = none.Uptime = none.Battery = false;
    EXPECT_EQ(Height(none, KindSystem, dpi), lh) << "a system widget with every row off";
    Settings plain;
    EXPECT_EQ(Height(plain, KindFeeds, dpi), lh) << "no feed";
    EXPECT_EQ(Height(plain, KindWeather, dpi), 2 * lh) << "no place";
    EXPECT_EQ(Height(plain, 9, dpi), lh) << "an unknown kind";
    EXPECT_EQ(Height(plain, KindClock, dpi), big + lh);
    Settings clock;
    clock.Date = false;
    clock.Zone2 = L"Tokyo Standard Time";
    EXPECT_EQ(Height(clock, KindClock, dpi), big + lh) << "Zone2 alone counts one line";
    Settings feeds;
    // Only feeds that are set count, wherever the gaps are: two feeds, each with a name line and
    // three headlines, make eight lines.
    feeds.Feed2 = L"https://example.org/a";
    feeds.Feed5 = L"https://example.org/b";
    feeds.Headlines = 3;
    EXPECT_EQ(Height(feeds, KindFeeds, dpi), 2 * 4 * lh);
    Settings timer;
    timer.countdowns.resize(2);
    EXPECT_EQ(Height(timer, KindTimer, dpi), lh * (2 + 1 + 1 + 2));
    // Seven rows of a line plus 2 pixels and one more line remain whatever the source. The 4
    // pixels and five event lines exist only while a calendar source is on.
    Settings calendar;
    EXPECT_EQ(Height(calendar, KindCalendar, dpi), 7 * (2 + lh) + lh + 4 + 5 * lh);
    calendar.WindowsCalendar = false;
    EXPECT_EQ(Height(calendar, KindCalendar, dpi), 7 * (2 + lh) + lh) << "no source, no event lines";
    Settings here;
    here.WeatherHere = true;
    here.WeatherDays = 2;
    here.WeatherHours = false;
    EXPECT_EQ(Height(here, KindWeather, dpi), 2 * lh + big) << "the place, the note in the values' stead, the credit";
    Live forecast;
    forecast.kind = KindWeather;
    forecast.settings = here;
    // The two days asked for add nothing until the forecast is valid. Then comes one more line,
    // and each day takes a line plus 4 pixels; the hours add their own section after that.
    forecast.forecast.valid = true;
    EXPECT_EQ(Measure(forecast, 2000, dpi), 3 * lh + big + 2 * (4 + lh)) << "a forecast's days, also before they came";
    forecast.settings.WeatherHours = true;
    EXPECT_EQ(Measure(forecast, 2000, dpi), 3 * lh + big + 2 * (4 + lh) + HoursSectionHeight(dpi));
}

// A status, error or prompt wider than the widget takes the lines it wraps to, and the body grows by them.
TEST_F(Kinds, LinesThatWrapMakeTheBodyTaller)
{
    const int dpi = 96, lh = LineHeight(dpi), big = BigRowHeight(dpi), narrow = 150;
    const std::wstring sentence = L"The server could not be reached in time, and the next try is at 12:45 today.";
    struct Case {
        const char* name;
        int kind;
        std::function<void(Live&)> show;
        // A lower bound, since the exact number of lines depends on the font of the PC.
        int extraLines; // at least, at the narrow width
    };
    const Case cases[] = {
        {"weather status", KindWeather,
         [&](Live& l) {
             l.settings.WeatherHere = true;
             l.forecast.valid = true;
             l.weatherNote = sentence;
         },
         2},
        {"weather without a forecast", KindWeather,
         [&](Live& l) {
             l.settings.WeatherHere = true;
             l.settings.WeatherDays = 1;
             l.settings.WeatherHours = false;
             // Three sentences but only one extra line expected: without a forecast the note takes
             // the place of the big values row, and that room is used up before the body grows.
             l.weatherNote = sentence + L" " + sentence + L" " + sentence;
         },
         1},
        {"feeds prompt", KindFeeds, [](Live&) {}, 1},
        {"feed failure", KindFeeds,
         [&](Live& l) {
             l.settings.Feed1 = L"https://a.example/rss";
             l.settings.Headlines = 1;
             // The three parts are the feed's name, its headlines and its error. An error with no
             // headlines is what a failed read leaves.
             l.feeds = {{L"A", {}, sentence}};
         },
         2},
        {"calculator error", KindCalc, [&](Live& l) { l.calcResult = sentence; },
         1},
        {"timer's lines", KindTimer,
         [&](Live& l) { l.powerTimers = {sentence, sentence}; },
         4},
        {"calendar status", KindCalendar,
         [&](Live& l) {
             l.settings.Events = 1;
             l.calendarNote = sentence;
         },
         2},
    };
    for (const Case& c : cases) {
        Live live;
        live.kind = c.kind;
        c.show(live);
        // The same record is measured at both widths, so only wrapping can account for the
        // difference.
        const int wide = Measure(live, 4000, dpi), tall = Measure(live, narrow, dpi);
        EXPECT_GE(tall - wide, c.extraLines * lh) << c.name;
    }
    // A sentence in calcResult wraps, but a number must not: twelve digits broken over two lines
    // would read as two numbers.
    Live number;
    number.kind = KindCalc;
    number.calcResult = L"123456789012";
    EXPECT_EQ(Measure(number, narrow, dpi), Measure(number, 4000, dpi)) << "a number stays in the big row";
    EXPECT_EQ(Measure(number, 4000, dpi), big + 4 * lh);
}

// Lists a kind's menu as "number:text", with " (grey)" added to disabled entries. The ids are
// handed out from 100 and that base is taken off again, so the numbers are the entries' own. A
// null row stands for a click beside the rows.
std::vector<std::wstring> MenuTexts(const Live& live, const Row* row)
{
    HMENU menu = CreatePopupMenu();
    AppendKindMenu(menu, live, row, 100);
    std::vector<std::wstring> texts;
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        MENUITEMINFOW info = {sizeof(info), MIIM_STATE | MIIM_ID};
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        texts.push_back(std::to_wstring(info.wID - 100) + L":" + text + ((info.fState & MFS_GRAYED) ? L" (grey)" : L""));
    }
    DestroyMenu(menu);
    return texts;
}

TEST_F(Kinds, KindMenus)
{
    using Texts = std::vector<std::wstring>;
    Live timer;
    timer.kind = KindTimer;
    // Egg has a non-zero third value and its row offers Pause; Tea has 0 there and its row offers
    // Start. The third member of a Row picks the countdown.
    timer.settings.countdowns = {{L"Tea", 300, 0, 300}, {L"Egg", 60, 1, 60}};
    EXPECT_EQ(MenuTexts(timer, nullptr), (Texts{L"6:&New Countdown..."}));
    Row running{{}, RowCountdown, 1, 0};
    EXPECT_EQ(MenuTexts(timer, &running), (Texts{L"2:&Pause", L"3:&Reset", L"4:&Edit...", L"5:Remove the &Countdown",
                                                 L"6:&New Countdown..."}));
    Row paused{{}, RowCountdown, 0, 0};
    EXPECT_EQ(MenuTexts(timer, &paused)[0], L"2:S&tart");
    Row stopwatch{{}, RowStopwatch, 0, 0};
    EXPECT_EQ(MenuTexts(timer, &stopwatch), (Texts{L"7:R&eset the Stopwatch", L"6:&New Countdown..."}));

    Live calc;
    calc.kind = KindCalc;
    // Copy stays in the menu without a result but is greyed, so the entries keep their places.
    EXPECT_EQ(MenuTexts(calc, nullptr), (Texts{L"8:Cl&ear", L"9:&Copy the Result (grey)"}));
    calc.calcResult = L"6";
    EXPECT_EQ(MenuTexts(calc, nullptr)[1], L"9:&Copy the Result");

    Live feeds;
    feeds.kind = KindFeeds;
    feeds.feeds = {{L"News", {{L"One", L"https://example.org/1"}}, L""}};
    Row headline{{}, RowHeadline, 0, 0};
    // Index 1 points past the single headline, as a row can after the feed was read again. Open
    // and Copy Link must then be left out.
    Row missing{{}, RowHeadline, 1, 0};
    EXPECT_EQ(MenuTexts(feeds, &headline), (Texts{L"10:&Open", L"11:&Copy Link", L"1:&Read Again"}));
    EXPECT_EQ(MenuTexts(feeds, &missing), (Texts{L"1:&Read Again"})) << "a headline that no longer exists";
    // A record whose kind was not set gets no entries of its own.
    Live clock;
    EXPECT_TRUE(MenuTexts(clock, nullptr).empty());
    Live calendar;
    calendar.kind = KindCalendar;
    EXPECT_EQ(MenuTexts(calendar, nullptr), (Texts{L"0:&Today", L"1:&Read Again"}));
}

// The tick that FakeTick reports; a test sets it to move time forward without waiting.
uint64_t fakeTick = 0;
uint64_t FakeTick()
{
    return fakeTick;
}

TEST_F(Kinds, CalendarClicksMoveTheMonthAndReadTheWindow)
{
    StartLog::starts = 0;
    // Has to be in place before the first click, since calendar clicks start a thread to read the
    // events.
    SetThreadStarter(StartLog::Record);
    Live live;
    live.kind = KindCalendar;
    live.shownYear = 2024;
    live.shownMonth = 1;
    Row previous{{}, RowPreviousMonth, 0, 0};
    EXPECT_TRUE(Click(nullptr, live, &previous));
    EXPECT_EQ(live.shownYear, 2023);
    EXPECT_EQ(live.shownMonth, 12);
    // The flag stays set because the result had no window to go to. The next clicks still start
    // reads of their own, so a read under way does not hold them back.
    EXPECT_TRUE(live.calendarFetching);
    EXPECT_EQ(StartLog::starts, 1);
    // A day row carries its date as year * 10000 + month * 100 + day, so 20240103 is 3 January
    // 2024. Clicking it chooses the day and also shows its month.
    Row day{{}, RowDay, 20240103, 0};
    EXPECT_TRUE(Click(nullptr, live, &day)) << "a day of the next month shown at the end of the grid";
    EXPECT_EQ(live.shownYear, 2024);
    EXPECT_EQ(live.shownMonth, 1);
    EXPECT_EQ(live.selectedDay.wDay, 3);
    // The title leads back to today: month 0 means no month is shown, and day 0 that none is
    // chosen.
    Row title{{}, RowMonthTitle, 0, 0};
    EXPECT_TRUE(Click(nullptr, live, &title));
    EXPECT_EQ(live.shownMonth, 0);
    EXPECT_EQ(live.selectedDay.wDay, 0);
    // One read for each of the three clicks, since each of them changed the window of days to be
    // read.
    EXPECT_EQ(StartLog::starts, 3);
    Row event{{}, RowEvent, 0, 0};
    EXPECT_FALSE(Click(nullptr, live, &event));
    EXPECT_FALSE(Click(nullptr, live, nullptr));

    SetTickSource(FakeTick);
    // A stopwatchStart of 0 marks a stopped watch, so the fake time begins at a non-zero value.
    // Started at 10000 and stopped at 12500, it adds 2500 to the total.
    fakeTick = 10000;
    Live timer;
    timer.kind = KindTimer;
    Row stopwatch{{}, RowStopwatch, 0, 0};
    EXPECT_TRUE(Click(nullptr, timer, &stopwatch));
    fakeTick = 12500;
    EXPECT_TRUE(Click(nullptr, timer, &stopwatch));
    EXPECT_EQ(timer.stopwatchStart, 0u);
    EXPECT_EQ(timer.stopwatchTotal, 2500u);
}

// ActivationRow gives the index of the row to activate. The month arrows do not count, and with
// nothing else or no rows it gives -1.
TEST_F(Kinds, ActivationPassesOverTheMonthArrows)
{
    std::vector<Row> calendar = {{{}, RowPreviousMonth, 0, 0}, {{}, RowNextMonth, 0, 0}, {{}, RowMonthTitle, 0, 0}};
    EXPECT_EQ(ActivationRow(calendar), 2);
    EXPECT_EQ(ActivationRow({{{}, RowPreviousMonth, 0, 0}}), -1);
    EXPECT_EQ(ActivationRow({}), -1);
}

TEST_F(Kinds, ZoneListRunsWestToEastAndAlphabeticallyWithinABias)
{
    // The third value is the bias in minutes, which is positive west of UTC: New York has 300 and
    // Berlin -60. West to east therefore means from the largest bias to the smallest.
    std::vector<ZoneChoice> zones = {{L"b", L"(UTC+01:00) Paris", -60},
                                     {L"a", L"(UTC-05:00) New York", 300},
                                     {L"c", L"(UTC+01:00) Berlin", -60},
                                     {L"d", L"(UTC+01:00) amsterdam", -60}};
    SortZones(zones);
    std::vector<std::wstring> keys;
    for (const ZoneChoice& zone : zones)
        keys.push_back(zone.key);
    // Within -60 the display texts are compared by character code, so Berlin and Paris come before
    // amsterdam in small letters.
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"a", L"c", L"b", L"d"})) << "upper-case letters sort before lower";

    auto listed = ListTimeZones();
    ASSERT_GT(listed.size(), 10u);
    bool tokyo = false;
    for (const auto& [key, display] : listed)
        tokyo = tokyo || key == L"Tokyo Standard Time";
    EXPECT_TRUE(tokyo);
    SYSTEMTIME time{};
    EXPECT_TRUE(TimeInZone(L"TOKYO STANDARD TIME", time)) << "key names match without regard to case";
    EXPECT_FALSE(TimeInZone(L"Nowhere Standard Time", time));
}

// Every call of Windows' zone walk, and the walks that start at the first zone.
struct ZoneWalks {
    static inline int calls = 0;
    static inline int starts = 0;
    // Counts the call and hands it on to Windows, so the clock still gets real zones. Index 0
    // marks the start of a new walk.
    static DWORD Count(DWORD index, DYNAMIC_TIME_ZONE_INFORMATION* zone)
    {
        calls++;
        starts += index == 0 ? 1 : 0;
        return EnumDynamicTimeZoneInformation(index, zone);
    }
};

TEST_F(Kinds, AClockWithZonesWalksWindowsZonesOnceUntilTheyAreForgotten)
{
    int zoneCount = 0;
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    // The walk ends at the first index Windows has no zone for, which makes zoneCount the number
    // of zones on this PC.
    while (EnumDynamicTimeZoneInformation(static_cast<DWORD>(zoneCount), &zone) == ERROR_SUCCESS)
        zoneCount++;
    ASSERT_GT(zoneCount, 10);
    ZoneWalks::calls = ZoneWalks::starts = 0;
    SetZoneEnumerator(ZoneWalks::Count);

    // A memory DC is enough here, as the test looks at the calls and not at what was drawn.
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    PaintContext context;
    context.dc = dc;
    context.lineHeight = 20;
    context.baseFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    context.bigFont = context.titleFont = context.baseFont;
    Live live;
    live.kind = KindClock;
    live.settings.Seconds = true;
    live.settings.Zone1 = L"Tokyo Standard Time";
    // An unknown name is the hard case: it takes the whole walk, and the failure has to be
    // remembered too, or each of the 99 later paints would walk again.
    live.settings.Zone2 = L"Nowhere Standard Time"; // walks to the end of the list
    live.settings.Zone3 = L"TOKYO STANDARD TIME";
    const RECT body = {0, 0, 300, 200};
    auto paint = [&](int times) {
        for (int i = 0; i < times; i++)
            PaintClock(live, body, context);
    };
    paint(1);
    const int firstCalls = ZoneWalks::calls;
    EXPECT_EQ(ZoneWalks::starts, 1) << "one walk for all three lines";
    // The one call beyond the number of zones is the one that learns that the list has ended.
    EXPECT_LE(firstCalls, zoneCount + 1) << "no zone is asked for twice";
    paint(99);
    EXPECT_EQ(ZoneWalks::calls, firstCalls) << "the next 99 paints ask Windows nothing";

    // What was remembered would otherwise last, so this is the way to have the zones read from
    // Windows again.
    ForgetTimeZones();
    paint(1);
    EXPECT_EQ(ZoneWalks::starts, 2) << "forgotten zones are looked up again";
    DeleteDC(dc);
    // Takes the counting function out again, so that it does not stay in use after this test.
    SetZoneEnumerator(nullptr);
}

TEST_F(Kinds, ZoneTimesFollowEachYearsRules)
{
    // Only day and hour are compared, which is enough to see the offset and a change of date.
    // Tokyo: 20 + 9 is 29, so 5 o'clock on day 2. New York in winter: 3 - 5 is -2, so 22 o'clock
    // on day 14.
    struct Case {
        const wchar_t* key;
        WORD year, month, day, utcHour;
        WORD wantDay, wantHour;
    } cases[] = {
        {L"Tokyo Standard Time", 2024, 7, 1, 20, 2, 5},      // +9, into the next day
        {L"W. Europe Standard Time", 2024, 1, 15, 12, 15, 13}, // winter: +1
        {L"W. Europe Standard Time", 2024, 7, 15, 12, 15, 14}, // summer: +2
        {L"w. europe standard time", 2023, 7, 15, 12, 15, 14}, // another year's rules, another case
        {L"Eastern Standard Time", 2024, 1, 15, 3, 14, 22}, // -5, into the day before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << PlvTestSupport::Printable(c.key) << " " << c.year << "-" << c.month);
        SYSTEMTIME utc{};
        utc.wYear = c.year;
        utc.wMonth = c.month;
        utc.wDay = c.day;
        utc.wHour = c.utcHour;
        SYSTEMTIME there{};
        ASSERT_TRUE(TimeInZoneAt(c.key, utc, there));
        EXPECT_EQ(there.wDay, c.wantDay);
        EXPECT_EQ(there.wHour, c.wantHour);
    }
    SYSTEMTIME utc{2024, 1, 0, 1, 0, 0, 0, 0}, there{};
    EXPECT_FALSE(TimeInZoneAt(L"Nowhere Standard Time", utc, there));
}

// A white canvas the painters draw on in black, read back by pixel rows.
class NoteCanvas {
public:
    // Makes a 32-bit bitmap that GDI draws on and the test can read through bits_. The context
    // gets the same stock font for its three fonts and a line height of 20, so the pixel positions
    // in the tests are multiples of 20.
    NoteCanvas(int width, int height) : width_(width), height_(height)
    {
        BITMAPINFO info{};
        // The negative height puts the top row first in memory, so pixel x of row y is at y *
        // width_ + x. Without it InkedLines would read the picture upside down.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        // The DC's first bitmap is kept because it must be selected again before this one can be
        // deleted.
        old_ = SelectObject(dc_, bitmap_);
        RECT all = {0, 0, width, height};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(dc_, TRANSPARENT);
        context.dc = dc_;
        context.lineHeight = 20;
        context.baseFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        context.titleFont = context.baseFont;
        context.bigFont = context.baseFont;
        // The painter adds its clickable rows to this vector, where the tests can look at them
        // afterwards.
        context.slotRows = &rows;
        context.palette.Text = RGB(0, 0, 0);
        context.palette.DimText = RGB(0, 0, 0);
    }
    ~NoteCanvas()
    {
        // A bitmap cannot be deleted while it is selected into a DC, so the order of these three
        // calls matters.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // Runs of pixel rows with ink between the two rows: the text lines drawn there.
    int InkedLines(int top, int bottom) const
    {
        // GDI may hold drawing calls back in a batch; they must be finished before the memory is
        // read directly.
        GdiFlush();
        int lines = 0;
        bool inLine = false;
        for (int y = std::max(0, top); y < std::min(bottom, height_); y++) {
            bool ink = false;
            for (int x = 0; x < width_ && !ink; x++)
                ink = (bits_[y * width_ + x] & 0xFFFFFF) != 0xFFFFFF;
            // Counts a line where ink begins after an empty row. Lines of text that touch count as
            // one, so the result can be too low but not too high for whole letters; an accent
            // standing clear above a row would count separately.
            lines += ink && !inLine;
            inLine = ink;
        }
        return lines;
    }

    PaintContext context;
    std::vector<Row> rows;

private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
};

// Notes, errors and prompts longer than the widget is wide wrap over the room below them instead of one
// cut line above an empty area.
TEST(WidgetNotes, WrapOverTheRoomTheWidgetHas)
{
    const std::wstring unreached = L"MET Norway could not be reached: is this PC on the internet, and does its "
                                   L"firewall let TAVIK Start Menu out?";
    {
        NoteCanvas canvas(160, 400);
        Live live;
        // With both latitude and longitude set there is a place, so the note is painted. The next
        // block sets the latitude alone and gets the prompt to choose a place.
        live.settings.WeatherLat = L"59.9139";
        live.settings.WeatherLon = L"10.7522";
        live.weatherNote = unreached;
        PaintWeather(live, {0, 0, 160, 400}, canvas.context);
        // The rows from 20 to 380 leave out the first line, for the place, and the last, for the
        // credit.
        EXPECT_GE(canvas.InkedLines(20, 380), 4) << "the weather's note";
        EXPECT_GT(canvas.context.y, 20 + BigRowHeight(96)) << "the lines it took";
        EXPECT_LE(canvas.context.y, 380) << "above the credit";
    }
    {
        NoteCanvas canvas(160, 400);
        Live live;
        live.settings.WeatherLat = L"59.9139";
        PaintWeather(live, {0, 0, 160, 400}, canvas.context);
        EXPECT_GE(canvas.InkedLines(0, 380), 2) << "the weather's prompt";
        // The prompt must come first in the rows, and its area has to reach at least 40, two lines
        // of 20, so that a click on the second line counts as well.
        ASSERT_EQ(canvas.rows.size(), 2u);
        EXPECT_EQ(canvas.rows[0].code, RowSettingsPrompt);
        EXPECT_GE(canvas.rows[0].rect.bottom, 40) << "the prompt's row holds its lines";
    }
    {
        NoteCanvas canvas(160, 400);
        Live live;
        live.settings.Feed1 = L"https://a.example/rss";
        // One name line and five headline lines take 6 * 20 = 120 pixels. The error may use the
        // five headline lines, from 20 to 120, and the painter ends at 120 however many of them it
        // filled.
        live.settings.Headlines = 5;
        live.feeds = {{L"A", {}, L"the feed could not be read: the server answered 503 Service Unavailable."}};
        PaintFeeds(live, {0, 0, 160, 400}, canvas.context);
        EXPECT_GE(canvas.InkedLines(20, 120), 3) << "the feed's error over its headline lines";
        EXPECT_EQ(canvas.InkedLines(120, 400), 0) << "not past them";
        EXPECT_EQ(canvas.context.y, 6 * 20);
    }
    {
        NoteCanvas canvas(160, 400);
        Live live;
        PaintFeeds(live, {0, 0, 160, 400}, canvas.context);
        EXPECT_GE(canvas.InkedLines(0, 400), 2) << "the feeds' prompt";
    }
    {
        NoteCanvas canvas(400, 60);
        // The return value is the height used. The box is 60 high, but a text that fits one line
        // reports just that line, so what follows can move up.
        EXPECT_EQ(DrawWrapped(canvas.context.dc, L"Short", {0, 0, 400, 60}, 20), 20) << "one line, centred in it";
        EXPECT_EQ(canvas.InkedLines(0, 60), 1);
    }
}

} // namespace
