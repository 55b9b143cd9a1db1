/*
 * Measures, paints and operates the kinds of widget, choosing by live.kind in Measure, Paint,
 * AppendKindMenu and Tick. Painters put rows into the slot's list through PaintContext::AddRow; a
 * click or menu command later brings such a row back, and its code and parameters say what to do.
 * Click, RunMenuCommand and Tick answer whether the widget has to be drawn again. Slow reading is
 * started in the background and marked by the fetching flags in Live, so Tick does not start it
 * twice. The calendar works on day numbers counted from 1 January 1970, and heights rest on
 * LineHeight, so measuring and drawing must use the same fonts.
 */
#include "widgets/ui/Kinds.h"

#include "appearance/Theme.h"
#include "base/Lang.h"
#include "base/Text.h"
#include "launch/shell/Shell.h"
#include "webdata/Weather.h"
#include "widgets/ui/FeedsData.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace PlvWidgets {

namespace {

// One entry, valid while dpi, font handle and size setting are all unchanged. The starting dpi of
// -1 matches no request, so the first call measures.
struct LineHeightCache {
    int dpi = -1;
    HFONT font = nullptr;
    unsigned fontSize = 0;
    int height = 0;
};

void LocalYearMonth(int& year, int& month)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    year = now.wYear;
    month = now.wMonth;
}

// A zero in shownYear or shownMonth means that the calendar follows the clock, and so moves on by
// itself when a month ends.
void ShownMonth(const Live& live, int& year, int& month)
{
    if (live.shownYear != 0 && live.shownMonth != 0) {
        year = live.shownYear;
        month = live.shownMonth;
    } else {
        LocalYearMonth(year, month);
    }
}

// For a positive b the result lies in 0 to b - 1: Mod(-1, 7) is 6, where the % operator alone
// gives -1.
int64_t Mod(int64_t a, int64_t b)
{
    int64_t r = a % b;
    return r < 0 ? r + b : r;
}

// Rounds down instead of towards zero, so that FloorDiv(-1, 400) is -1 and years before 0 fall
// into the era before.
int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Takes back a change of one countdown on the list as stored: the last countdown that is made (stopped, as
// the change left it) becomes was again, or goes without one. countdowns then holds what was written;
// false, countdowns unchanged, when the write was refused.
bool ReplaceCountdown(const std::wstring& id, std::vector<Countdown>& countdowns, const Countdown& made,
                      const std::optional<Countdown>& was)
{
    const std::vector<Countdown> changed = countdowns;
    // Searched from the back, because a new countdown is added at the end: of two with the same
    // name and length, the last is the one just made.
    auto last = std::find_if(countdowns.rbegin(), countdowns.rend(), [&](const Countdown& c) {
        return c.name == made.name && c.length == made.length && c.end == 0;
    });
    if (last == countdowns.rend())
        return true; // another copy took it away meanwhile: nothing of it is left to take back
    // A reverse iterator's base lies one element further on. For index 2, last.base() points at
    // index 3 and std::next(last).base() at index 2, the one to erase.
    if (was)
        *last = *was;
    else
        countdowns.erase(std::next(last).base());
    if (UpdateCountdowns(id, changed, countdowns))
        return true;
    countdowns = changed;
    return false;
}

} // namespace

// Scales a length given for 96 dpi and rounds to the nearest pixel: 2 at 144 dpi is 3, and 5 at
// 120 dpi is 6. A dpi of zero or less counts as 96.
int Px(int value, int dpi)
{
    return MulDiv(value, dpi <= 0 ? 96 : dpi, 96);
}

int LineHeight(int dpi)
{
    if (dpi <= 0)
        dpi = 96;
    // Allocated once and kept until the process ends, so no destructor runs while something may
    // still measure.
    static auto* cache = new LineHeightCache;
    HFONT font = PlvTheme::BaseFont(dpi);
    unsigned fontSize = PlvTheme::FontSizeSetting();
    if (cache->dpi == dpi && cache->font == font && cache->fontSize == fontSize)
        return cache->height;
    int textHeight = 0;
    if (HDC screen = GetDC(nullptr)) {
        HGDIOBJ old = SelectObject(screen, font);
        TEXTMETRICW metrics{};
        if (GetTextMetricsW(screen, &metrics))
            textHeight = metrics.tmHeight;
        // The font belongs to the theme and must not stay selected in a DC that is given back.
        SelectObject(screen, old);
        ReleaseDC(nullptr, screen);
    }
    cache->dpi = dpi;
    cache->font = font;
    cache->fontSize = fontSize;
    cache->height = textHeight + Px(2, dpi);
    return cache->height;
}

// The factor 9/4 is the one Derived applies to the big font. A line height of 20 at 96 dpi gives 2
// + 45 = 47.
int BigRowHeight(int dpi)
{
    return Px(2, dpi) + LineHeight(dpi) * 9 / 4;
}

// Two and a half lines would be too few: it is two plus one and a half, so a line height of 20 at
// 96 dpi gives 4 + 40 + 30 = 74.
int HoursSectionHeight(int dpi)
{
    int lh = LineHeight(dpi);
    return Px(4, dpi) + 2 * lh + (3 * lh) / 2;
}

// Empty settings are left out, so a position here is not the number of the setting: with Feed1 and
// Feed3 filled, Feed3 is at 1. FollowFeedLinks expects live.feeds in this same order.
std::vector<std::wstring> FeedAddresses(const Settings& s)
{
    std::vector<std::wstring> addresses;
    for (const std::wstring* feed : {&s.Feed1, &s.Feed2, &s.Feed3, &s.Feed4, &s.Feed5}) {
        if (!feed->empty())
            addresses.push_back(*feed);
    }
    return addresses;
}

int FeedCount(const Settings& s)
{
    return static_cast<int>(FeedAddresses(s).size());
}

bool HasCalendarSource(const Settings& s)
{
    if (s.WindowsCalendar)
        return true;
    for (const std::wstring* url : {&s.IcsUrl1, &s.IcsUrl2, &s.IcsUrl3, &s.IcsUrl4, &s.IcsUrl5}) {
        if (!url->empty())
            return true;
    }
    return false;
}

// Without a calendar source no event lines are wanted, whatever the Events setting says.
int CalendarEventLines(const Settings& s)
{
    return HasCalendarSource(s) ? s.Events : 0;
}

// A memory DC for measuring without a window. dc stays null if it cannot be made, and the
// destructor then has nothing to undo.
BaseFontDc::BaseFontDc(int dpi) : dc(CreateCompatibleDC(nullptr))
{
    if (dc)
        old = SelectObject(dc, PlvTheme::BaseFont(dpi));
}

BaseFontDc::~BaseFontDc()
{
    if (dc) {
        // The former font goes back first, so that the theme's font is no longer selected when the
        // DC is deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
    }
}

int Measure(const Live& live, int width, int dpi)
{
    const BaseFontDc measure(dpi);
    return Measure(live, width, dpi, measure.dc);
}

// Sums up the same row heights the painters are given room for, at the given width. An unknown
// kind takes one line.
int Measure(const Live& live, int width, int dpi, HDC dc)
{
    const Settings& s = live.settings;
    const int lh = LineHeight(dpi);
    // A kind's measure may leave another font in the DC: each starts from the base font.
    if (dc)
        SelectObject(dc, PlvTheme::BaseFont(dpi));
    switch (live.kind) {
    case KindClock: {
        int zones = (s.Zone1.empty() ? 0 : 1) + (s.Zone2.empty() ? 0 : 1) + (s.Zone3.empty() ? 0 : 1);
        return BigRowHeight(dpi) + lh * ((s.Date ? 1 : 0) + zones);
    }
    case KindCalendar: {
        // Seven rows with a small gap each and one more line: with a line height of 20 at 96 dpi,
        // 7 * 22 + 20 = 174.
        const int grid = 7 * (Px(2, dpi) + lh) + lh;
        const int events = CalendarEventsHeight(live, dc, width, lh);
        return events > 0 ? grid + Px(4, dpi) + events : grid;
    }
    case KindSystem: {
        int total = 0;
        for (const TextRow& row : SystemRows(live))
            total += SystemRowHeight(dc, row, width, lh, dpi);
        // With no rows at all the widget still keeps one line.
        return total > 0 ? total : lh;
    }
    case KindCalc:
        return CalculatorInputHeight(dc, width, lh) + CalculatorResultHeight(live, dc, width, lh, dpi) + 3 * lh;
    case KindTimer: {
        int total = 0;
        for (const TimerRow& row : TimerRows(live))
            total += TimerRowHeight(dc, row, width, lh, dpi);
        return total;
    }
    case KindFeeds: {
        int total = 0;
        bool follows = false;
        for (const FeedLine& line : FeedLines(live)) {
            total += FeedLineHeight(live, line, follows, dc, width, lh, dpi);
            // True after a status line and across the empty lines behind it; the first line of
            // another kind ends it. FeedLineHeight gets the value as it stood before its own line.
            follows = line.kind == FeedStatus || (follows && line.kind == FeedEmpty);
        }
        return total;
    }
    case KindWeather:
        return WeatherHeight(live, dc, width, lh, dpi);
    default:
        return lh;
    }
}

// Records a clickable rectangle for the slot and returns its position there, or -1 when no rows
// are collected. The hover fill is painted at once, so a painter must add the row before drawing
// its text, or the fill would cover it.
int PaintContext::AddRow(const RECT& rect, int32_t code, int32_t param1, int32_t param2)
{
    if (!slotRows)
        return -1;
    Row row;
    row.rect = rect;
    row.code = code;
    row.param1 = param1;
    row.param2 = param2;
    slotRows->push_back(row);
    int index = static_cast<int>(slotRows->size()) - 1;
    if (index == hoverRowIndex && code != RowCalculator && dc) {
        HBRUSH brush = CreateSolidBrush(palette.HotFill);
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
    return index;
}

// Keeps the painter within body and hands the rows and the running y position through context.
void Paint(Live& live, const RECT& body, PaintContext& context)
{
    // The clip the pane had comes back afterwards, not none: the pane's bitmap may be larger than
    // the pane and clipped to it.
    HRGN before = CreateRectRgn(0, 0, 0, 0);
    const bool hadClip = before && GetClipRgn(context.dc, before) == 1;
    IntersectClipRect(context.dc, body.left, body.top, body.right, body.bottom);
    // Row painters such as DrawBarRow draw at y and move it down past their row.
    context.y = body.top;
    switch (live.kind) {
    case KindClock:
        PaintClock(live, body, context);
        break;
    case KindCalendar:
        PaintCalendar(live, body, context);
        break;
    case KindSystem:
        PaintSystem(live, body, context);
        break;
    case KindCalc:
        PaintCalculator(live, body, context);
        break;
    case KindTimer:
        PaintTimer(live, body, context);
        break;
    case KindFeeds:
        PaintFeeds(live, body, context);
        break;
    case KindWeather:
        PaintWeather(live, body, context);
        break;
    default:
        break;
    }
    // SelectClipRgn takes a copy of the region, so the handle still has to be deleted here. Null
    // lifts the clip, as it was when there was none.
    SelectClipRgn(context.dc, hadClip ? before : nullptr);
    if (before)
        DeleteObject(before);
}

// Made for steps of one month: December 2024 and 1 give January 2025. Storing the result stops the
// calendar from following the clock.
void StepShownMonth(Live& live, int step)
{
    int year = 0, month = 0;
    ShownMonth(live, year, month);
    month += step;
    if (month < 1) {
        month = 12;
        year--;
    } else if (month > 12) {
        month = 1;
        year++;
    }
    live.shownYear = year;
    live.shownMonth = month;
}

// param2 is the feed and param1 the headline in it. Both are checked, as the feeds may have
// changed since the row was painted. The pointer leads into live.feeds and holds only until that
// list changes.
const Headline* HeadlineOfRow(const Live& live, const Row* row)
{
    if (!row || row->code != RowHeadline)
        return nullptr;
    if (row->param2 < 0 || row->param2 >= static_cast<int>(live.feeds.size()))
        return nullptr;
    const FeedData& feed = live.feeds[static_cast<size_t>(row->param2)];
    if (row->param1 < 0 || row->param1 >= static_cast<int>(feed.headlines.size()))
        return nullptr;
    return &feed.headlines[static_cast<size_t>(row->param1)];
}

// True asks the caller to redraw, as ActivateFocused does; opening a link returns false because
// the widget itself stays as it is.
bool Click(HWND mainWindow, Live& live, const Row* row)
{
    if (!row)
        return false;
    switch (row->code) {
    case RowPreviousMonth:
    case RowNextMonth:
        StepShownMonth(live, row->code == RowPreviousMonth ? -1 : 1);
        ReadCalendarWindow(live, false);
        return true;
    case RowMonthTitle:
        // Zeros make ShownMonth follow the clock again, and an empty selectedDay stands for no
        // chosen day.
        live.shownYear = live.shownMonth = 0;
        live.selectedDay = {};
        ReadCalendarWindow(live, false);
        return true;
    case RowDay: {
        // The date is packed as year, month and day in decimal digits: 20240315 gives 2024, 3 and
        // 15.
        int year = row->param1 / 10000, month = row->param1 / 100 % 100, day = row->param1 % 100;
        live.selectedDay = {};
        live.selectedDay.wYear = static_cast<WORD>(year);
        live.selectedDay.wMonth = static_cast<WORD>(month);
        live.selectedDay.wDay = static_cast<WORD>(day);
        int shownYear = 0, shownMonth = 0;
        ShownMonth(live, shownYear, shownMonth);
        // The grid reaches into the months around, so a day of one of those turns the calendar to
        // its month. A day of the shown month leaves these fields alone, and a calendar that
        // follows the clock goes on doing so.
        if (shownYear != year || shownMonth != month) {
            live.shownYear = year;
            live.shownMonth = month;
        }
        ReadCalendarWindow(live, false);
        return true;
    }
    case RowHeadline:
        if (const Headline* headline = HeadlineOfRow(live, row))
            OpenLink(mainWindow, headline->link);
        return false;
    case RowCountdown:
        ToggleCountdown(live, std::max(0, static_cast<int>(row->param1)));
        return true;
    case RowNewCountdown:
        // The row shares the menu's code: passing the same base twice over leaves MenuNewCountdown
        // as the offset.
        return RunMenuCommand(mainWindow, live, row, KindMenuBase + MenuNewCountdown, KindMenuBase);
    case RowStopwatch:
        // stopwatchStart is 0 while it stands still, and stopwatchTotal holds the finished runs.
        // Started at tick 1000 and stopped at 6000, it adds 5000 to the total.
        if (live.stopwatchStart != 0) {
            live.stopwatchTotal += NowTick() - live.stopwatchStart;
            live.stopwatchStart = 0;
        } else {
            live.stopwatchStart = NowTick();
        }
        return true;
    case RowSettingsPrompt:
        (void)EditWidgetSettings(mainWindow, live);
        return true;
    case RowCredit:
        OpenLink(mainWindow, PlvWeather::CreditLink());
        return false;
    default:
        return false;
    }
}

// Commands are numbered from base, and RunMenuCommand must be given the same base to find the
// offset again. row is what the menu was opened on and may be null.
void AppendKindMenu(HMENU menu, const Live& live, const Row* row, UINT base)
{
    auto add = [menu, base](int offset, const wchar_t* text, bool enabled = true) {
        AppendMenuW(menu, MF_STRING | (enabled ? 0u : MF_GRAYED), base + offset, PlvLang::Translate(text));
    };
    switch (live.kind) {
    case KindCalendar:
        add(MenuToday, L"&Today");
        add(MenuReadAgain, L"&Read Again");
        break;
    case KindCalc:
        add(MenuClear, L"Cl&ear");
        add(MenuCopyResult, L"&Copy the Result", !live.calcResult.empty());
        break;
    case KindTimer:
        if (row && row->code == RowCountdown) {
            // The row dates from the last painting, so its number is checked against the present
            // list before use.
            bool running = row->param1 >= 0 && row->param1 < static_cast<int>(live.settings.countdowns.size()) &&
                           live.settings.countdowns[static_cast<size_t>(row->param1)].end != 0;
            add(MenuToggleCountdown, running ? L"&Pause" : L"S&tart");
            add(MenuResetCountdown, L"&Reset");
            add(MenuEditCountdown, L"&Edit...");
            add(MenuRemoveCountdown, L"Remove the &Countdown");
        }
        if (row && row->code == RowStopwatch)
            add(MenuResetStopwatch, L"R&eset the Stopwatch");
        add(MenuNewCountdown, L"&New Countdown...");
        break;
    case KindFeeds:
        if (HeadlineOfRow(live, row)) {
            add(MenuOpenHeadline, L"&Open");
            add(MenuCopyLink, L"&Copy Link");
        }
        add(MenuReadAgain, L"&Read Again");
        break;
    case KindWeather:
        add(MenuReadAgain, L"&Read Again");
        break;
    default:
        break;
    }
}

// The row's param1 serves as the countdown's position, -1 without a row. True means that the
// widget should be drawn again.
bool RunMenuCommand(HWND mainWindow, Live& live, const Row* row, UINT command, UINT base)
{
    const int offset = static_cast<int>(command) - static_cast<int>(base);
    const int a = row ? row->param1 : -1;
    std::vector<Countdown>& countdowns = live.settings.countdowns;
    const bool inRange = a >= 0 && a < static_cast<int>(countdowns.size());
    switch (offset) {
    case MenuToday: {
        // A made-up title row sends the command through Click, so the menu and a click on the
        // title do the same.
        Row title;
        title.code = RowMonthTitle;
        return Click(mainWindow, live, &title);
    }
    case MenuReadAgain:
        // Each kind says it is reading until the answer comes, so that a slow server is not taken for
        // a command that did nothing.
        if (live.kind == KindCalendar) {
            live.calendarAt = 0;
            live.calendarAsked = true;
            ReadCalendarWindow(live, true);
        } else if (live.kind == KindWeather) {
            live.weatherAsked = true;
            // With a request already on its way the widget just shows that it is reading; no
            // second one is started.
            if (!live.weatherFetching) {
                live.weatherFetching = true;
                StartWeatherFetch(PaneWindow(live.side), live, true);
            }
        } else {
            for (FeedData& feed : live.feeds)
                feed.reading = true;
            if (!live.feedsFetching) {
                live.feedsFetching = true;
                live.feedsAt = NowTick();
                StartFeedsFetch(PaneWindow(live.side), live, true, true);
            }
        }
        return true;
    case MenuToggleCountdown:
        ToggleCountdown(live, std::max(0, a));
        return true;
    case MenuResetCountdown:
        if (inRange) {
            // UpdateCountdowns gets the list before and after the change, so the copy has to be
            // taken first.
            const std::vector<Countdown> before = countdowns;
            Countdown& c = countdowns[static_cast<size_t>(a)];
            c.end = 0;
            c.left = c.length;
            (void)UpdateCountdowns(live.id, before, countdowns); // a refused write keeps the countdown as shown
        }
        return true;
    case MenuEditCountdown:
        if (inRange) {
            Countdown copy = countdowns[static_cast<size_t>(a)];
            if (EditCountdown(mainWindow, false, copy)) {
                // Countdowns that ended while the dialog was open are taken as stored: the edit is
                // made on the stored list.
                const Countdown original = countdowns[static_cast<size_t>(a)];
                // An edited countdown stands still at its full length. ReplaceCountdown relies on
                // that when undoing, since it looks for an entry whose end is 0.
                copy.end = 0;
                copy.left = copy.length;
                // make carries out and writes the change, and undo takes it back. Both capture
                // local variables by reference, so change must not outlive this block.
                RoomChange change;
                change.ask = RoomAsk::EditCountdown;
                change.make = [&] {
                    const std::vector<Countdown> before = countdowns;
                    Countdown& c = countdowns[static_cast<size_t>(a)];
                    c = copy;
                    if (UpdateCountdowns(live.id, before, countdowns))
                        return true;
                    // After a refused write the list goes back to what it was, so the widget shows
                    // no edit that was not stored.
                    countdowns = before;
                    return false;
                };
                // A longer name can wrap to a line more: undone, the countdown is as it was, running or not.
                change.undo = [&] { return ReplaceCountdown(live.id, countdowns, copy, original); };
                change.subject = [&] { return live.id; };
                // A refused write is not reported here: the widget shows what it holds.
                (void)ChangeWithRoom(change);
                Refresh();
            }
        }
        return true;
    case MenuRemoveCountdown:
        if (inRange) {
            const std::vector<Countdown> before = countdowns;
            countdowns.erase(countdowns.begin() + a);
            (void)UpdateCountdowns(live.id, before, countdowns); // the widget shows what it holds
            Refresh();
        }
        return true;
    case MenuNewCountdown: {
        Countdown fresh;
        fresh.length = 300;
        fresh.left = 300;
        if (EditCountdown(mainWindow, true, fresh)) {
            // Countdowns that ended while the dialog was open are taken as stored: the new one is
            // added to the stored list.
            fresh.end = 0;
            fresh.left = fresh.length;
            RoomChange change;
            change.ask = RoomAsk::NewCountdown;
            change.make = [&] {
                const std::vector<Countdown> before = countdowns;
                // Added at the end, where the backward search in ReplaceCountdown meets it first.
                countdowns.push_back(fresh);
                if (UpdateCountdowns(live.id, before, countdowns))
                    return true;
                countdowns = before;
                return false;
            };
            // One more line makes the timer taller.
            change.undo = [&] { return ReplaceCountdown(live.id, countdowns, fresh, std::nullopt); };
            change.subject = [&] { return live.id; };
            // A refused write is not reported here: the widget shows what it holds.
            (void)ChangeWithRoom(change);
            Refresh();
        }
        return true;
    }
    case MenuResetStopwatch:
        live.stopwatchStart = 0;
        live.stopwatchTotal = 0;
        return true;
    case MenuClear:
        live.expression.clear();
        live.expressionIsResult = false;
        live.calcResult.clear();
        live.history.clear();
        return true;
    case MenuCopyResult:
        if (!live.calcResult.empty())
            PlvShell::CopyToClipboard(mainWindow, live.calcResult);
        return false;
    case MenuOpenHeadline:
        if (const Headline* headline = HeadlineOfRow(live, row))
            OpenLink(mainWindow, headline->link);
        return false;
    case MenuCopyLink:
        if (const Headline* headline = HeadlineOfRow(live, row); headline && !headline->link.empty())
            PlvShell::CopyToClipboard(mainWindow, headline->link);
        return false;
    default:
        return false;
    }
}

int64_t TodayNumber()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return DayNumberFromDate(now.wYear, now.wMonth, now.wDay);
}

// Day number of the grid's first cell, at most six days before the first of the month. For March
// 2024 the first is day 19783, a Friday, so w is 4 counted from Monday. A week starting on Monday
// goes back 4 days to 26 February; one starting on Sunday (6) goes back Mod(-2, 7) = 5 days to the
// 25th.
int64_t CalendarGridStart(const Live& live)
{
    int year = 0, month = 0;
    ShownMonth(live, year, month);
    const int f = FirstDayOfWeek();
    const int64_t d1 = DayNumberFromDate(year, month, 1);
    const int64_t w = Mod(d1 + 3, 7);
    return d1 - Mod(w - f, 7);
}

// Covers both the 42 days of the grid and the 62 days from the reference day. With the grid at
// 19779 and the reference day 19783, it runs from 19779 to 19845.
void CalendarWindow(const Live& live, SYSTEMTIME& start, SYSTEMTIME& end)
{
    const int64_t g = CalendarGridStart(live);
    const int64_t s = ReferenceDayNumber(live);
    start = DateOfDayNumber(std::min(s, g));
    end = DateOfDayNumber(std::max(g + 42, s + 62));
}

void ReadCalendarWindow(Live& live, bool force)
{
    SYSTEMTIME start{}, end{};
    CalendarWindow(live, start, end);
    // Set before the request goes out; Tick leaves the calendar alone for as long as it stands.
    live.calendarFetching = true;
    StartCalendarFetch(PaneWindow(live.side), live, start, end, force);
}

void ForgetFetchedData(Live& live)
{
    // Zero stands for not read yet; for calendar and weather, Tick takes it as due at once.
    live.feedsAt = 0;
    live.calendarAt = 0;
    live.forecast = PlvWeather::Forecast();
    live.weatherNote.clear();
    live.placeLabel.clear();
    live.weatherAt = 0;
    // Whatever is still on its way was asked for with the old settings.
    live.feedsFloor = live.feedsSequence + 1;
    // With 7 as the last number given out the floor becomes 8, so requests made up to now lie
    // below it.
    live.calendarFloor = live.calendarSequence + 1;
    live.weatherFloor = live.weatherSequence + 1;
    // Cleared although old requests may still be running, as Tick would otherwise hold back the
    // new ones.
    live.feedsFetching = false;
    live.calendarFetching = false;
    live.weatherFetching = false;
    live.calendarAsked = false;
    live.weatherAsked = false;
}

// Carries the feeds already read over to the new order of addresses. When A, B, C becomes A, C,
// the entry of C moves from position 2 to 1 without being read again; a new address starts out as
// reading.
void FollowFeedLinks(Live& live, const Settings& before)
{
    const std::vector<std::wstring> old = FeedAddresses(before);
    std::vector<FeedData> feeds;
    for (const std::wstring& address : FeedAddresses(live.settings)) {
        const size_t at = static_cast<size_t>(std::find(old.begin(), old.end(), address) - old.begin());
        if (at < old.size() && at < live.feeds.size()) {
            // Copied, not moved, because the same address entered twice finds the same old entry
            // both times.
            feeds.push_back(live.feeds[at]);
        } else {
            FeedData reading;
            reading.reading = true;
            feeds.push_back(std::move(reading));
        }
    }
    live.feeds = std::move(feeds);
}

// True when a setting differs that decides what is fetched. A new setting of that sort has to be
// added here, or changing it would go unnoticed.
bool FetchSettingsDiffer(const Settings& a, const Settings& b)
{
    if (WeatherPlaceKey(a) != WeatherPlaceKey(b) || a.WindowsCalendar != b.WindowsCalendar ||
        a.Headlines != b.Headlines)
        return true;
    // Pointers to members let one loop compare the same field in both settings.
    const std::wstring Settings::* texts[] = {
        &Settings::Feed1,    &Settings::Feed2,    &Settings::Feed3,    &Settings::Feed4,    &Settings::Feed5,
        &Settings::IcsUrl1,  &Settings::IcsUrl2,  &Settings::IcsUrl3,  &Settings::IcsUrl4,  &Settings::IcsUrl5,
        &Settings::IcsName1, &Settings::IcsName2, &Settings::IcsName3, &Settings::IcsName4, &Settings::IcsName5,
    };
    for (auto text : texts) {
        if (a.*text != b.*text)
            return true;
    }
    return false;
}

// Periodic work for one widget; the result says whether to redraw. Most kinds rest while active is
// false, but countdowns still end then.
bool Tick(HWND mainWindow, Live& live, bool active)
{
    (void)mainWindow;
    const uint64_t now = NowTick();
    switch (live.kind) {
    case KindClock:
        return active;
    case KindCalendar: {
        if (!active || live.calendarFetching || !HasCalendarSource(live.settings) || live.settings.Events <= 0)
            return false;
        bool due = live.calendarAt == 0 || now - live.calendarAt > 900000;
        if (now - live.icsCheckedAt > 4999) {
            live.icsCheckedAt = now;
            const Settings& s = live.settings;
            uint64_t stamp = IcsFilesStamp({s.IcsUrl1, s.IcsUrl2, s.IcsUrl3, s.IcsUrl4, s.IcsUrl5});
            if (stamp != live.icsStamp) {
                // The first stamp is merely noted, since icsStamp is 0 until then; a later
                // difference means that the files changed and makes a reading due.
                due = due || live.icsStamp != 0;
                live.icsStamp = stamp;
            }
        }
        const int64_t g = CalendarGridStart(live);
        bool stale = live.windowStart.wDay == 0;
        if (!stale) {
            int64_t loadedStart = DayNumberFromDate(live.windowStart.wYear, live.windowStart.wMonth,
                                                    live.windowStart.wDay);
            int64_t loadedEnd = DayNumberFromDate(live.windowEnd.wYear, live.windowEnd.wMonth, live.windowEnd.wDay);
            // The end is compared with the grid alone, not with the 62 days of CalendarWindow. The
            // reference day moves on each midnight, and the stricter test would ask for a new
            // reading every day.
            stale = loadedStart > std::min(ReferenceDayNumber(live), g) || loadedEnd < g + 42;
        }
        if (due || stale)
            ReadCalendarWindow(live, false);
        const int64_t today = TodayNumber();
        // The grid depends on the date, so a redraw is asked for when the day turns; the requests
        // started above do not count as a change.
        const bool changed = today != live.dayShown;
        live.dayShown = today;
        return changed;
    }
    case KindSystem:
        if (!active)
            return false;
        // The last sample is moved over before the new one is taken; the other way round both
        // would be equal.
        live.previousCounters = live.counters;
        live.counters = SampleCounters();
        if (live.settings.Drives && (live.drivesAt == 0 || now - live.drivesAt >= 10001)) {
            live.drives = FixedDrives();
            live.drivesAt = now;
        }
        return true;
    case KindTimer: {
        bool running = false;
        const uint64_t utc = UtcNow();
        const std::vector<Countdown> before = live.settings.countdowns;
        bool ended = false;
        for (size_t i = 0; i < live.settings.countdowns.size(); i++) {
            Countdown& countdown = live.settings.countdowns[i];
            if (countdown.end == 0)
                continue;
            // Set before the end is tested, so the tick on which a countdown runs out still asks
            // for a redraw.
            running = true;
            if (utc < countdown.end)
                continue;
            // The message is a modal box; it is shown after every loop over the records has finished.
            QueueEndedCountdown(live.id, countdown);
            // Queued first, while the entry still has its end time; setting it to 0 afterwards
            // keeps the next tick from queuing it again.
            countdown.end = 0;
            countdown.left = countdown.length;
            ended = true;
        }
        if (ended)
            (void)UpdateCountdowns(live.id, before, live.settings.countdowns); // reported once either way: reset here
        if (active && live.settings.PowerTimers && (live.powerTimersAt == 0 || now - live.powerTimersAt > 60000)) {
            ReadPowerTimerLines(live);
            return true;
        }
        return active && (running || live.stopwatchStart != 0);
    }
    case KindWeather:
        if (active && !live.weatherFetching) {
            SYSTEMTIME local{};
            GetLocalTime(&local);
            // A forecast also counts as old when the hour changes: one fetched at 10:58 is fetched
            // again at 11:00.
            if (live.weatherAt != 0 && now - live.weatherAt <= 600000 && local.wHour == live.weatherHour)
                return false;
            live.weatherHour = local.wHour;
            live.weatherFetching = true;
            StartWeatherFetch(PaneWindow(live.side), live);
        }
        return false;
    default:
        return false;
    }
}

// Days since 1 January 1970. Years are counted from March, which puts the leap day last, and
// grouped in eras of 400 years or 146097 days. For 1 March 2024: era 5, yoe 24, doy 0, doe 24 *
// 365 + 6 = 8766, and 730485 + 8766 - 719468 = 19783.
int64_t DayNumberFromDate(int64_t y, int m, int d)
{
    y -= m <= 2 ? 1 : 0;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DayNumberFromDate. 19783 becomes 739251, which is era 5 and doe 8766; that gives
// yoe 24, doy 0 and mp 0, so 1 March 2024. January and February belong to the March year before,
// hence the 1 added at the end.
void DateFromDayNumber(int64_t n, int64_t& year, int& month, int& day)
{
    n += 719468;
    const int64_t era = FloorDiv(n, 146097);
    const int64_t doe = n - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

SYSTEMTIME DateOfDayNumber(int64_t n)
{
    int64_t year = 0;
    int month = 0, day = 0;
    DateFromDayNumber(n, year, month, day);
    SYSTEMTIME date{};
    date.wYear = static_cast<WORD>(year);
    date.wMonth = static_cast<WORD>(month);
    date.wDay = static_cast<WORD>(day);
    // SYSTEMTIME counts from Sunday as 0, and day 0 was a Thursday, hence 4. CalendarGridStart
    // adds 3 because it counts from Monday.
    date.wDayOfWeek = static_cast<WORD>(Mod(n + 4, 7));
    return date;
}

// 0 is Monday and 6 is Sunday, as Windows gives it; a failed query counts as Monday.
int FirstDayOfWeek()
{
    wchar_t text[8] = {};
    if (!GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, text, 8))
        return 0;
    return static_cast<int>(Mod(_wtoi(text), 7));
}

int64_t SelectedDayNumber(const Live& live)
{
    if (live.selectedDay.wDay != 0)
        return DayNumberFromDate(live.selectedDay.wYear, live.selectedDay.wMonth, live.selectedDay.wDay);
    return TodayNumber();
}

// The day that events are shown from: the chosen day if it lies in the shown month, otherwise
// today if that does, otherwise the first of the month.
int64_t ReferenceDayNumber(const Live& live)
{
    int year = 0, month = 0;
    ShownMonth(live, year, month);
    const int64_t first = DayNumberFromDate(year, month, 1);
    // next is the first day after the month, so the range test needs no month lengths; December
    // goes on to January of the next year.
    const int64_t next = month == 12 ? DayNumberFromDate(year + 1, 1, 1) : DayNumberFromDate(year, month + 1, 1);
    auto shown = [first, next](int64_t day) { return day >= first && day < next; };
    if (live.selectedDay.wDay != 0) {
        const int64_t chosen = SelectedDayNumber(live);
        if (shown(chosen))
            return chosen;
    }
    const int64_t today = TodayNumber();
    return shown(today) ? today : first;
}

std::wstring TimeText(const SYSTEMTIME& time, bool seconds)
{
    wchar_t text[64] = {};
    if (!GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, seconds ? 0 : TIME_NOSECONDS, &time, nullptr, text, 64))
        return L"";
    return text;
}

namespace {

// base, dpi and size are what title and big were made from; a difference in one of them means the
// two are out of date.
struct DerivedFonts {
    HFONT base = nullptr;
    int dpi = 0;
    unsigned size = 0;
    HFONT title = nullptr;
    HFONT big = nullptr;
};

DerivedFonts& Fonts()
{
    static auto* fonts = new DerivedFonts; // the record itself stays: painters may run while the process ends
    return *fonts;
}

// Holds one set of fonts. A call with another dpi deletes the former handles, so callers must not
// keep them across such a call or leave them selected in a DC.
DerivedFonts& Derived(int dpi)
{
    DerivedFonts* fonts = &Fonts();
    HFONT base = PlvTheme::BaseFont(dpi);
    const unsigned size = PlvTheme::FontSizeSetting();
    if (fonts->base != base || fonts->dpi != dpi || fonts->size != size) {
        if (fonts->title)
            DeleteObject(fonts->title);
        if (fonts->big)
            DeleteObject(fonts->big);
        LOGFONTW font{};
        GetObjectW(base, sizeof(font), &font);
        LOGFONTW title = font;
        title.lfWeight = 600;
        LOGFONTW big = font;
        // Scaling keeps the sign, and with it the meaning of the height: -12 becomes -27.
        big.lfHeight = font.lfHeight * 9 / 4;
        big.lfWeight = 300;
        fonts->title = CreateFontIndirectW(&title);
        fonts->big = CreateFontIndirectW(&big);
        fonts->base = base;
        fonts->dpi = dpi;
        fonts->size = size;
    }
    return *fonts;
}

LineRecorder& Recorder()
{
    static auto* recorder = new LineRecorder;
    return *recorder;
}

// Shared by measuring and drawing, so both break lines at the same places. DT_EDITCONTROL also
// breaks a word too long for the line, and DT_NOPREFIX keeps an ampersand as a character.
constexpr UINT WrapFormat = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;

int FontHeight(HDC dc, int fallback)
{
    TEXTMETRICW metrics{};
    return GetTextMetricsW(dc, &metrics) && metrics.tmHeight > 0 ? static_cast<int>(metrics.tmHeight) : fallback;
}

} // namespace

HFONT TitleFont(int dpi)
{
    return Derived(dpi <= 0 ? 96 : dpi).title;
}

HFONT BigFont(int dpi)
{
    return Derived(dpi <= 0 ? 96 : dpi).big;
}

void FreeFonts()
{
    DerivedFonts& fonts = Fonts();
    if (fonts.title)
        DeleteObject(fonts.title);
    if (fonts.big)
        DeleteObject(fonts.big);
    // The emptied record matches no real font, so a later call to Derived makes the fonts anew
    // instead of returning deleted handles.
    fonts = DerivedFonts();
}

// The recorder gets each line that DrawLine draws; an empty one switches recording off.
void SetLineRecorder(LineRecorder recorder)
{
    Recorder() = std::move(recorder);
}

void DrawLine(HDC dc, const std::wstring& given, const RECT& rect, UINT format)
{
    // Feed titles, calendar entries and place names come from the network: their bidirectional
    // controls reorder nothing of the line.
    const std::wstring text = PlvText::BidiInert(given);
    // DrawTextW takes a rectangle it may change, so it gets a copy and the recorder sees the one
    // asked for.
    RECT drawn = rect;
    DrawTextW(dc, text.c_str(), -1, &drawn, format);
    if (Recorder()) {
        DrawnLine line;
        line.text = text;
        line.rect = rect;
        line.format = format;
        line.font = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
        GetClipBox(dc, &line.clip);
        Recorder()(line);
    }
}

// Height in whole lines, at least one. With a font height of 18 and a line height of 20, three
// lines measure 54, and (54 + 19) / 20 * 20 gives 60. The font selected in dc is the one measured.
int WrappedHeight(HDC dc, const std::wstring& text, int width, int lineHeight)
{
    const int lh = std::max(1, lineHeight);
    if (text.empty() || width <= 0)
        return lh;
    RECT measure = {0, 0, width, 0};
    // The text is prepared as in DrawLine, so what is measured is what will be drawn.
    DrawTextW(dc, PlvText::BidiInert(text).c_str(), -1, &measure, WrapFormat | DT_CALCRECT);
    const int fontHeight = FontHeight(dc, lh);
    if (measure.bottom <= fontHeight)
        return lh;
    return (static_cast<int>(measure.bottom) + lh - 1) / lh * lh;
}

// A negative fraction means a row without a bar. height includes the bar: 45 at 96 dpi leaves 40
// for the text and 5 for the bar and its gaps.
void DrawBarRow(PaintContext& c, const RECT& body, const std::wstring& text, double fraction, int height)
{
    const int lh = c.lineHeight;
    const bool bar = fraction >= 0;
    const int textHeight = std::max(lh, height - (bar ? Px(5, c.dpi) : 0));
    RECT row = {body.left, c.y, body.right, c.y + textHeight + (bar ? Px(5, c.dpi) : 0)};
    if (bar) {
        RECT track = {body.left, row.bottom - Px(1, c.dpi) - std::max(2, Px(3, c.dpi)), body.right,
                      row.bottom - Px(1, c.dpi)};
        HBRUSH trackBrush = CreateSolidBrush(c.palette.SoftFill);
        FillRect(c.dc, &track, trackBrush);
        DeleteObject(trackBrush);
        RECT part = track;
        // The clamp keeps a fraction above 1 from painting past the end of the track.
        part.right = part.left + static_cast<LONG>((track.right - track.left) * std::clamp(fraction, 0.0, 1.0));
        HBRUSH accent = CreateSolidBrush(c.palette.Accent);
        FillRect(c.dc, &part, accent);
        DeleteObject(accent);
    }
    RECT textRect = {row.left, row.top, row.right, row.top + textHeight};
    SetTextColor(c.dc, c.palette.Text);
    (void)DrawWrapped(c.dc, text, textRect, lh);
    c.y = row.bottom;
}

namespace {

int TextWidth(HDC dc, const std::wstring& text)
{
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
}

// The room a row's label has beside its value in the title font (none beside an empty value).
int LabelRoom(HDC dc, const std::wstring& value, int width, int dpi)
{
    if (value.empty())
        return width;
    HGDIOBJ old = SelectObject(dc, TitleFont(dpi));
    const int valueWidth = TextWidth(dc, value);
    SelectObject(dc, old);
    // A value 50 wide in a row of 200 at 96 dpi leaves 142. The result can drop to zero or below
    // for a wide value, and WrappedHeight then answers one line.
    return width - valueWidth - Px(8, dpi);
}

} // namespace

// Uses the same LabelRoom as DrawValueRow, so the measured height fits what is drawn. dc must come
// with the base font selected.
int ValueRowHeight(HDC dc, const std::wstring& label, const std::wstring& value, int width, int lineHeight, int dpi)
{
    return WrappedHeight(dc, label, LabelRoom(dc, value, width, dpi), lineHeight);
}

void DrawValueRow(PaintContext& c, const RECT& body, const std::wstring& label, const std::wstring& value,
                  int32_t code, int32_t param1, COLORREF colour, int height)
{
    RECT row = {body.left, c.y, body.right, c.y + std::max(height, static_cast<int>(c.lineHeight))};
    // Added before the text so that the hover fill lies beneath it; a code of 0 makes a row that
    // cannot be clicked.
    if (code != 0)
        c.AddRow(row, code, param1, 0);
    SetTextColor(c.dc, colour);
    SelectObject(c.dc, c.baseFont);
    const int room = LabelRoom(c.dc, value, body.right - body.left, c.dpi);
    if (!value.empty()) {
        SelectObject(c.dc, c.titleFont);
        // The value keeps to the first line at the right, while a long label wraps beside it.
        RECT first = {row.left, row.top, row.right, row.top + c.lineHeight};
        DrawLine(c.dc, value, first, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_RIGHT);
        SelectObject(c.dc, c.baseFont);
    }
    RECT labelRect = {row.left, row.top, row.left + room, row.bottom};
    (void)DrawWrapped(c.dc, label, labelRect, c.lineHeight);
    c.y = row.bottom;
}

// Returns the height used, which may exceed that of room, since its bottom is not looked at. Of
// format only DT_RIGHT has an effect.
int DrawWrapped(HDC dc, const std::wstring& text, const RECT& room, int lineHeight, UINT format)
{
    const int lh = std::max(1, lineHeight);
    const int width = static_cast<int>(room.right - room.left);
    const int used = WrappedHeight(dc, text, width, lh);
    if (used <= lh) {
        // One line sits centred in its line as the single-line texts around it do.
        RECT line = {room.left, room.top, room.right, room.top + lh};
        DrawLine(dc, text, line, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (format & DT_RIGHT));
        return lh;
    }
    RECT area = {room.left, room.top, room.right, room.top + used};
    DrawLine(dc, text, area, WrapFormat | (format & DT_RIGHT));
    return used;
}

// Placed on the last line of body, wherever the rows above ended, and c.y is left as it was.
void DrawCredit(PaintContext& c, const RECT& body)
{
    RECT row = {body.left, body.bottom - c.lineHeight, body.right, body.bottom};
    c.AddRow(row, RowCredit, 0, 0);
    SetTextColor(c.dc, c.palette.DimText);
    DrawLine(c.dc, PlvLang::Translate(L"Data from MET Norway"), row,
             DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

} // namespace PlvWidgets
