/*
 * Checks the rows of the timer widget: the stopwatch, the countdowns, the row for a new countdown
 * and the lines for power timers. Fake tick, UTC and timer sources fix the time, so the texts can
 * be compared exactly. ReadPowerTimerLines stores its lines in Live, TimerRows turns Live into
 * rows, and PaintTimer draws them and records the clickable ones.
 */
#include "tests/widgets/WidgetsFixture.h"

using namespace PlvWidgetsTest;
using namespace PlvWidgets;

namespace {

using TimerWidget = WidgetsTest;

// FILETIME counts in units of 100 ns, so this many make one second.
constexpr uint64_t Second = 10000000;
constexpr uint64_t Noon = 133000000000000000ull; // a fixed UTC FILETIME

uint64_t AtNoon()
{
    return Noon;
}

TEST_F(TimerWidget, DurationTexts)
{
    // Hours run on past a day, so 360000 s reads 100:00:00, and a negative duration is clipped to
    // zero. The digit is put after the point as given: 83 s with digit 4 ends in 23.4.
    struct Case {
        int64_t seconds;
        bool tenths;
        int digit;
        const wchar_t* text;
    } cases[] = {
        {83, true, 4, L"00:01:23.4"}, {360000, false, 0, L"100:00:00"}, {-3, false, 0, L"00:00:00"},
        {3599, false, 0, L"00:59:59"}, {0, true, 0, L"00:00:00.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DurationText(c.seconds, c.tenths, c.digit), c.text) << c.seconds;
}

TEST_F(TimerWidget, RowsOfTheStopwatchAndTheCountdowns)
{
    SetUtcSource(AtNoon);
    // Static, so that the lambda can read it without a capture and the variable outlives the test
    // body.
    static uint64_t tick = 0;
    SetTickSource([]() { return tick; });
    Live live;
    live.settings.PowerTimers = false;
    // A start other than 0 means running: 80000 ms from before plus 4450 - 1000 since the start
    // make 83450 ms. The tenth is cut, not rounded, hence 23.4.
    live.stopwatchTotal = 80000;
    live.stopwatchStart = 1000;
    tick = 1000 + 3450;
    // The fields are name, full seconds, due time and seconds left. A due time of 0 means not
    // running, and the seconds left then tell the state: all of them is not started, none is
    // finished, anything between is paused. A running one counts from its due time and rounds up,
    // so 0.2 s still shows one second. An empty name becomes "Countdown".
    live.settings.countdowns = {
        {L"Tea", 180, 0, 180},                      // not started
        {L"Tea", 180, 0, 179},                      // paused after 1 s
        {L"", 60, Noon + 2 * Second / 10, 0},       // running, 0.2 s left
        {L"Egg", 300, 0, 0},                        // finished
        {L"Long", 360000, 0, 360000},
    };
    std::vector<TimerRow> rows = TimerRows(live);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].label, L"Stopwatch (running)");
    EXPECT_EQ(rows[0].value, L"00:01:23.4");
    EXPECT_EQ(rows[0].code, RowStopwatch);
    struct Want {
        const wchar_t* label;
        const wchar_t* value;
        bool dim;
    } want[] = {
        // A countdown that does not run is greyed, with the sign of play before its time.
        {L"Tea", L"\x25BA 00:03:00", true},
        {L"Tea (paused)", L"\x25BA 00:02:59", true},
        {L"Countdown", L"00:00:01", false},
        {L"Egg", L"\x25BA 00:00:00", true},
        {L"Long", L"\x25BA 100:00:00", true},
    };
    for (int i = 0; i < 5; i++) {
        const TimerRow& row = rows[static_cast<size_t>(i) + 1];
        EXPECT_EQ(row.label, want[i].label) << i;
        EXPECT_EQ(row.value, want[i].value) << i;
        EXPECT_EQ(row.dim, want[i].dim) << i;
        EXPECT_EQ(row.code, RowCountdown);
        // The parameter is the index into the countdown list, not the row number, which is one
        // higher because of the stopwatch row.
        EXPECT_EQ(row.param1, i);
    }
    EXPECT_EQ(rows[6].label, L"+ New Countdown...");
    EXPECT_EQ(rows[6].code, RowNewCountdown);

    live.stopwatchStart = 0;
    live.settings.Stopwatch = false;
    live.settings.countdowns.clear();
    rows = TimerRows(live);
    ASSERT_EQ(rows.size(), 1u) << "only the new-countdown row is left";
}

// The timers a fake scheduler holds, with an error text that must change nothing.
std::vector<std::pair<std::wstring, std::wstring>> TwoTimers(int kind, std::wstring& error)
{
    error = L"The scheduler failed.";
    // Each kind gives a timer of its own, so seeing both lines later proves that both kinds were
    // asked for, kind 0 first.
    if (kind == 0)
        return {{L"Shut down", L"2024-06-01 22:30"}};
    return {{L"Lock", L"2024-06-02 07:00:30"}};
}

TEST_F(TimerWidget, PowerTimerLines)
{
    static uint64_t tick = 0;
    SetTickSource([]() { return tick; });
    Live live;
    live.settings.Stopwatch = false;
    tick = 4242;
    // The old line must vanish even though the read finds nothing: a read replaces the list, and
    // it stamps the time also when the list is empty.
    live.powerTimers = {L"stale"};
    ReadPowerTimerLines(live);
    EXPECT_TRUE(live.powerTimers.empty()) << "the program's own scheduler gives no timer yet";
    EXPECT_EQ(live.powerTimersAt, 4242u);
    std::vector<TimerRow> rows = TimerRows(live);
    // Row 0 is the one for a new countdown. The power timers take two rows even when there are
    // none, the second one blank.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].label, L"No power or lock timer.");
    EXPECT_EQ(rows[2].label, L"");
    EXPECT_TRUE(rows[1].dim && rows[2].dim);
    EXPECT_EQ(rows[1].code, 0) << "not clickable";

    SetTimerSource(TwoTimers);
    tick = 5000;
    ReadPowerTimerLines(live);
    ASSERT_EQ(live.powerTimers.size(), 2u);
    EXPECT_EQ(live.powerTimers[0], L"Shut down: 2024-06-01 22:30");
    EXPECT_EQ(live.powerTimers[1], L"Lock: 2024-06-02 07:00:30");
    EXPECT_EQ(live.powerTimersAt, 5000u);
    rows = TimerRows(live);
    EXPECT_EQ(rows[1].label, L"Shut down: 2024-06-01 22:30");
    EXPECT_EQ(rows[2].label, L"Lock: 2024-06-02 07:00:30");
}

TEST_F(TimerWidget, PaintingRegistersTheClickableRows)
{
    SetUtcSource(AtNoon);
    // A memory DC is enough, as the case checks only positions and codes, not pixels.
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    std::vector<Row> rows;
    PaintContext context;
    context.dc = dc;
    context.lineHeight = 20;
    context.baseFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    context.titleFont = context.baseFont;
    context.slotRows = &rows;
    Live live;
    live.settings.countdowns = {{L"A", 10, 0, 10}, {L"B", 10, 0, 10}};
    const RECT body = {0, 50, 200, 300};
    // The first row goes where context.y points, and painting moves it down by one line height per
    // row.
    context.y = body.top;
    PaintTimer(live, body, context);
    // Released before the checks, because a failing ASSERT leaves the function at once and would
    // leak it.
    DeleteDC(dc);
    // Six rows are painted but four recorded: the two power-timer lines have code 0 and take no
    // clicks.
    ASSERT_EQ(rows.size(), 4u);
    const int32_t codes[] = {RowStopwatch, RowCountdown, RowCountdown, RowNewCountdown};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(rows[i].code, codes[i]);
        EXPECT_EQ(rows[i].rect.top, 50 + 20 * static_cast<LONG>(i));
    }
    EXPECT_EQ(rows[2].param1, 1);
    EXPECT_EQ(context.y, 50 + 6 * 20) << "two power-timer lines below";
}

} // namespace
