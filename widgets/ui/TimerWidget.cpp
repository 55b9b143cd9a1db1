/*
 * Computes and paints the rows of a widget with a stopwatch, countdowns and pending power or lock
 * timers. A running countdown is stored as its UTC end time and a stopped one as seconds left with
 * an end of 0, so the time shown is worked out from the clock at each call rather than counted
 * down. ToggleCountdown switches between the two forms and hands the change to UpdateCountdowns.
 * TimerRows turns the state into rows, which PaintTimer measures and draws. The power timer lines
 * come from a stored list that ReadPowerTimerLines must fill beforehand. The clock, the timer list
 * and the message box are replaceable functions.
 */
#include "widgets/ui/Kinds.h"

#include "base/Lang.h"
#include "integration/Power.h"

#include <cstdio>

namespace PlvWidgets {

namespace {

// File times count units of 100 ns.
constexpr uint64_t UnitsPerSecond = 10000000;

uint64_t SystemUtc()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

void ShowBox(const std::wstring& text)
{
    // The box has no owner window and the call returns only once it is closed.
    MessageBoxW(nullptr, text.c_str(), L"TAVIK Start Menu", MB_ICONINFORMATION | MB_TOPMOST | MB_SETFOREGROUND);
}

// The program's power timers of a kind (0 power, 1 lock) as label and next-run pairs.
std::vector<std::pair<std::wstring, std::wstring>> PowerTimers(int kind, std::wstring& error)
{
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    for (const PlvPower::PendingTimer& timer : PlvPower::ReadTimers(kind == 1, error))
        pairs.emplace_back(timer.label, timer.when);
    return pairs;
}

UtcSource utcSource = SystemUtc;
TimerSource timerSource = PowerTimers;
CountdownBox countdownBox = ShowBox;

// BLACK RIGHT-POINTING POINTER and a space: in every font the widgets use.
const std::wstring StoppedSign = L"\x25BA ";

std::wstring Clock(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    wchar_t text[48];
    // Hours are not folded into days: 3725 s gives 01:02:05 and 360000 s gives 100:00:00.
    swprintf(text, 48, L"%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
             static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

} // namespace

void SetUtcSource(UtcSource source)
{
    utcSource = source ? source : SystemUtc;
}

void SetCountdownBox(CountdownBox box)
{
    countdownBox = box ? box : ShowBox;
}

uint64_t UtcNow()
{
    return utcSource();
}

int64_t CountdownSecondsLeftAt(const Countdown& countdown, uint64_t now)
{
    // An end of 0 means stopped, and the stored seconds are the answer whatever the time is.
    if (countdown.end == 0)
        return countdown.left;
    // Rounds up, so 1.5 s left shows as 2 and 0 appears only once the end is reached. Comparing
    // first keeps the unsigned subtraction from wrapping.
    if (now < countdown.end)
        return static_cast<int64_t>((countdown.end - now + UnitsPerSecond - 1) / UnitsPerSecond);
    return 0;
}

int64_t CountdownSecondsLeft(const Countdown& countdown)
{
    return CountdownSecondsLeftAt(countdown, UtcNow());
}

void ToggleCountdown(Live& live, int index)
{
    std::vector<Countdown>& countdowns = live.settings.countdowns;
    if (index < 0 || index >= static_cast<int>(countdowns.size()))
        return;
    // UpdateCountdowns takes the list from before the change as well as the new one, so the copy
    // must be made before anything is altered.
    const std::vector<Countdown> before = countdowns;
    Countdown& countdown = countdowns[static_cast<size_t>(index)];
    if (countdown.end != 0) {
        // The seconds left must be read while the end is still set; with it cleared, the old
        // stored value would come back. A countdown already past its end stores 0.
        countdown.left = static_cast<int32_t>(CountdownSecondsLeft(countdown));
        countdown.end = 0;
    } else {
        // One that has run out starts again at its full length, while a paused one goes on with
        // what it had left.
        if (countdown.left <= 0)
            countdown.left = countdown.length;
        countdown.end = UtcNow() + static_cast<uint64_t>(countdown.left) * UnitsPerSecond;
    }
    (void)UpdateCountdowns(live.id, before, countdowns); // the countdown runs as shown; a refused write is not reported
}

std::wstring DurationText(int64_t seconds, bool tenths, int tenthsDigit)
{
    std::wstring text = Clock(seconds);
    if (tenths)
        text += L"." + std::to_wstring(tenthsDigit);
    return text;
}

std::wstring CountdownMessage(const Countdown& ended)
{
    std::wstring name = ended.name.empty() ? std::wstring(PlvLang::Translate(L"Countdown")) : ended.name;
    return PlvLang::Format(L"%1: the time is up (%2).", name, Clock(ended.length));
}

void CountdownEnded(Live& live, const Countdown& ended)
{
    // The sound comes first because the standard box holds this function until the user closes it.
    if (live.settings.Sound)
        MessageBeep(MB_ICONINFORMATION);
    countdownBox(CountdownMessage(ended));
}

void SetTimerSource(TimerSource source)
{
    timerSource = source ? source : PowerTimers;
}

std::vector<TimerRow> TimerRows(const Live& live)
{
    const Settings& s = live.settings;
    std::vector<TimerRow> rows;
    if (s.Stopwatch) {
        // The total holds the milliseconds of earlier runs, and a start tick of 0 means the
        // stopwatch is stopped. 83450 ms is shown as 00:01:23.4.
        const uint64_t elapsed = live.stopwatchTotal + (live.stopwatchStart != 0 ? NowTick() - live.stopwatchStart : 0);
        rows.push_back({PlvLang::Translate(live.stopwatchStart != 0 ? L"Stopwatch (running)" : L"Stopwatch"),
                        DurationText(static_cast<int64_t>(elapsed / 1000), true, static_cast<int>(elapsed / 100 % 10)),
                        RowStopwatch, 0, false});
    }
    // Read once, so that all countdown rows are worked out for the same moment.
    const uint64_t now = UtcNow();
    for (size_t i = 0; i < s.countdowns.size(); i++) {
        const Countdown& countdown = s.countdowns[i];
        const int64_t left = CountdownSecondsLeftAt(countdown, now);
        const bool running = countdown.end != 0;
        const std::wstring plain =
            countdown.name.empty() ? std::wstring(PlvLang::Translate(L"Countdown")) : countdown.name;
        // Also kept as the row's measure, so pausing doesn't change its height. The label itself
        // says paused only when stopped part way: of a length of 300, 120 left is paused, while
        // 300 or 0 shows the plain name.
        const std::wstring paused = PlvLang::Format(L"%1 (paused)", plain);
        // A countdown that does not run is greyed, and the sign of play before its time says that a
        // click starts it.
        rows.push_back({!running && left >= 1 && left < countdown.length ? paused : plain,
                        running ? Clock(left) : StoppedSign + Clock(left), RowCountdown, static_cast<int32_t>(i),
                        !running, paused});
    }
    rows.push_back({PlvLang::Translate(L"+ New Countdown..."), L"", RowNewCountdown, 0, false});
    if (s.PowerTimers) {
        rows.push_back({live.powerTimers.empty() ? std::wstring(PlvLang::Translate(L"No power or lock timer."))
                                                 : live.powerTimers[0],
                        L"", 0, 0, true});
        // The second line is added even when blank, so this section has two rows whether there are
        // no, one or two timers.
        rows.push_back({live.powerTimers.size() > 1 ? live.powerTimers[1] : L"", L"", 0, 0, true});
    }
    return rows;
}

int TimerRowHeight(HDC dc, const TimerRow& row, int width, int lineHeight, int dpi)
{
    return ValueRowHeight(dc, row.measure.empty() ? row.label : row.measure, row.value, width, lineHeight, dpi);
}

void PaintTimer(Live& live, const RECT& body, PaintContext& context)
{
    const int width = body.right - body.left;
    for (const TimerRow& row : TimerRows(live)) {
        // Selected anew for each row, because the height is measured with the current font and
        // must not depend on what drawing the previous row left selected.
        SelectObject(context.dc, context.baseFont);
        const int height = TimerRowHeight(context.dc, row, width, context.lineHeight, context.dpi);
        const COLORREF colour = row.dim ? context.palette.DimText : context.palette.Text;
        // Rows with code 0 are the power timer lines: plain wrapped text across the full width,
        // with no value.
        if (row.code != 0) {
            DrawValueRow(context, body, row.label, row.value, row.code, row.param1, colour, height);
            continue;
        }
        SetTextColor(context.dc, colour);
        (void)DrawWrapped(context.dc, row.label, {body.left, context.y, body.right, context.y + height},
                          context.lineHeight);
        // This branch doesn't go through DrawValueRow, so it moves the drawing position down
        // itself.
        context.y += height;
    }
}

void ReadPowerTimerLines(Live& live)
{
    live.powerTimers.clear();
    // Power timers come before lock timers, and TimerRows shows the lines in this order.
    for (int kind = 0; kind < 2; kind++) {
        std::wstring error; // Task Scheduler out of reach shows as no timer
        for (const auto& [label, next] : timerSource(kind, error))
            live.powerTimers.push_back(PlvLang::Format(L"%1: %2", PlvLang::Translate(label.c_str()), next));
    }
    // The time is stamped even when nothing was found or a read failed.
    live.powerTimersAt = NowTick();
}

} // namespace PlvWidgets
