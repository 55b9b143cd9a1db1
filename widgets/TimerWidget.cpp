/*
 * Keeps a countdown either as a running end time or as a paused number of seconds, and turns both
 * into seconds left, clock text and the message shown at the end. Time is UTC in units of 100
 * nanoseconds, read through a replaceable source, and the message goes out through a replaceable
 * box. While end is 0 the rest is in left; otherwise it is worked out from end.
 */
#include "widgets/Kinds.h"

#include "app/lang/Lang.h"

#include <cstdio>

namespace PlvWidgets {

namespace {

constexpr uint64_t UnitsPerSecond = 10000000;

uint64_t SystemUtc()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

void ShowBox(const std::wstring& text)
{
    MessageBoxW(nullptr, text.c_str(), L"TAVIK Start Menu", MB_ICONINFORMATION | MB_TOPMOST | MB_SETFOREGROUND);
}

UtcSource utcSource = SystemUtc;
CountdownBox countdownBox = ShowBox;

std::wstring Clock(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    wchar_t text[48];
    // Hours do not wrap at 24: 90061 seconds give 25:01:01.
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
    if (countdown.end == 0)
        return countdown.left;
    // Rounds up, so a started second still counts: 15000000 units left give (15000000 + 9999999) /
    // 10000000 = 2 seconds, and 0 comes only once the end is reached.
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
    Countdown& countdown = countdowns[static_cast<size_t>(index)];
    if (countdown.end != 0) {
        // Must come before end is cleared: with end at 0, CountdownSecondsLeft would give back the
        // old left.
        countdown.left = static_cast<int32_t>(CountdownSecondsLeft(countdown));
        countdown.end = 0;
    } else {
        // With nothing left to resume, it starts again from its full length.
        if (countdown.left <= 0)
            countdown.left = countdown.length;
        countdown.end = UtcNow() + static_cast<uint64_t>(countdown.left) * UnitsPerSecond;
    }
    (void)WriteCountdowns(live.id, countdowns); // the countdown runs as shown; a refused write is not reported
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
    if (live.settings.Sound)
        MessageBeep(MB_ICONINFORMATION);
    // ShowBox returns only when the user closes the box, so the sound has to come first.
    countdownBox(CountdownMessage(ended));
}

void PaintTimer(Live& live, const RECT& body, PaintContext& context)
{
    // The timer's rows are drawn by its own painter, which is not part of the program yet.
    (void)live;
    (void)body;
    (void)context;
}

void ReadPowerTimerLines(Live& live)
{
    live.powerTimers.clear();
    live.powerTimersAt = NowTick();
}

} // namespace PlvWidgets
