/*
 * Formats, measures and paints the weather widget. WeatherHeight and PaintWeather go through the
 * same three layouts: a prompt without a place, a short form without a valid forecast, and the
 * full form. Both ask CountWeather and WeatherStatusText, so they agree on the state, but each
 * adds up its rows by itself: a change to a row's height belongs in both. Values stay metric until
 * the text functions convert them for display.
 */
#include "widgets/ui/Kinds.h"

#include "base/Lang.h"
#include "webdata/Weather.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace PlvWidgets {

bool RegionIsMetric()
{
    wchar_t text[8] = {};
    // LOCALE_IMEASURE gives "0" for metric and "1" for US measures. If it can't be read, metric is
    // used.
    if (!GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IMEASURE, text, 8))
        return true;
    return _wtoi(text) == 0;
}

bool WeatherIsMetric(const Settings& settings)
{
    // 1 forces metric and 2 the other units; any other value follows the Windows region.
    if (settings.WeatherUnits == 1)
        return true;
    if (settings.WeatherUnits == 2)
        return false;
    return RegionIsMetric();
}

std::wstring TemperatureText(double celsius, bool metric, bool withUnit)
{
    // 20 degrees Celsius gives 20 * 9 / 5 + 32 = 68 Fahrenheit.
    const double value = metric ? celsius : celsius * 9 / 5 + 32;
    // Rounded as a whole number first, so -0.4 shows as 0 and never as "-0".
    std::wstring text = std::to_wstring(std::llround(value)) + L"\x00B0";
    if (withUnit)
        text += metric ? L"C" : L"F";
    return text;
}

std::wstring PrecipitationText(double millimetres, bool metric)
{
    wchar_t text[64];
    // Inches get a second decimal because they are coarser: 2.54 mm is "2.5 mm" or "0.10 in".
    if (metric)
        swprintf(text, 64, L"%.1f mm", millimetres);
    else
        swprintf(text, 64, L"%.2f in", millimetres / 25.4);
    std::wstring result = text;
    // The units hold no dot, so only the decimal point changes: "2.5 mm" becomes "2,5 mm" where
    // the separator is a comma.
    std::replace(result.begin(), result.end(), L'.', DecimalSeparator());
    return result;
}

bool WeatherHasPlace(const Settings& settings)
{
    // The PC's position is enough alone; otherwise both coordinates are needed, as half a pair
    // names no place.
    return settings.WeatherHere || (!settings.WeatherLat.empty() && !settings.WeatherLon.empty());
}

WeatherCounts CountWeather(const Live& live)
{
    WeatherCounts counts;
    const Settings& s = live.settings;
    counts.prompt = !WeatherHasPlace(s);
    if (counts.prompt || !live.forecast.valid)
        return counts;
    // Six is also the number of columns that PaintWeather divides the width into.
    if (s.WeatherHours)
        counts.hours = static_cast<int>(std::min<size_t>(6, live.forecast.hours.size()));
    // The clamp to 0 comes before the cast, since a negative number would turn into a huge size_t
    // and let every day through. With 5 days set and 3 in the forecast, the count is 3.
    counts.days = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(0, s.WeatherDays)),
                                                    live.forecast.days.size()));
    return counts;
}

namespace {

const wchar_t Prompt[] = L"No place yet: right click > Settings... to choose one.";
const wchar_t Reading[] = L"Reading the forecast...";

// The rows under the header of a place's forecast: now, the status line, the hours and the days.
int ForecastRows(const Settings& s, int lineHeight, int dpi)
{
    // Days are taken from the setting and not from the forecast, so a short forecast keeps the
    // same room. With a line height of 20 and a gap of 4 pixels, 3 days take 3 * 24 = 72.
    return BigRowHeight(dpi) + lineHeight + s.WeatherDays * (Px(4, dpi) + lineHeight) +
           (s.WeatherHours ? HoursSectionHeight(dpi) : 0);
}

} // namespace

std::wstring WeatherStatusText(const Live& live)
{
    // A read the user asked for says so until its answer comes; the note it replaces may be its reason.
    if (live.weatherAsked && live.weatherFetching)
        return PlvLang::Translate(Reading);
    return live.weatherNote;
}

int WeatherHeight(const Live& live, HDC dc, int width, int lineHeight, int dpi)
{
    const int lh = lineHeight;
    // The added line is for the credit under the prompt.
    if (CountWeather(live).prompt)
        return WrappedHeight(dc, PlvLang::Translate(Prompt), width, lh) + lh;
    const std::wstring note = WeatherStatusText(live);
    if (!live.forecast.valid) {
        // Only the place, the note in the values' stead and the credit: a forecast's room kept while it
        // is read or fails would push the widgets after it out of their pane for nothing.
        const std::wstring text = note.empty() ? std::wstring(PlvLang::Translate(Reading)) : note;
        // The first line is the header and the last the credit. The note gets at least the big
        // row's height, the same minimum that PaintWeather applies.
        return lh + std::max(BigRowHeight(dpi), WrappedHeight(dc, text, width, lh)) + lh;
    }
    // An empty note still takes one line, so the rows below don't move when a one-line note
    // appears.
    const int status = note.empty() ? lh : WrappedHeight(dc, note, width, lh);
    // ForecastRows already counts one status line, which is taken out and replaced by the measured
    // height. With lines of 20 and a note of two lines, this gives 20 + rows - 20 + 40 + 20 = rows
    // + 60.
    return lh + ForecastRows(live.settings, lh, dpi) - lh + status + lh;
}

// Paints from the top of the body down, with y as the top of the next row. Each way out stores the
// end of the content in context.y before it calls DrawCredit. Fonts and colours stay selected in
// the device context from one step to the next, so each step sets those it depends on.
void PaintWeather(Live& live, const RECT& body, PaintContext& context)
{
    HDC dc = context.dc;
    const Settings& s = live.settings;
    const PlvWeather::Forecast& forecast = live.forecast;
    const bool metric = WeatherIsMetric(s);
    const int lh = context.lineHeight;
    const int big = BigRowHeight(context.dpi);
    const int dpi = context.dpi;
    const UINT single = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    const WeatherCounts counts = CountWeather(live);
    int y = body.top;
    const LONG left = body.left, right = body.right;

    const int width = right - left;
    if (counts.prompt) {
        SelectObject(dc, context.baseFont);
        const std::wstring prompt = PlvLang::Translate(Prompt);
        RECT line = {left, y, right, y + WrappedHeight(dc, prompt, width, lh)};
        context.AddRow(line, RowSettingsPrompt, 0, 0);
        SetTextColor(dc, context.palette.DimText);
        context.y = y + DrawWrapped(dc, prompt, line, lh);
        DrawCredit(context, body);
        return;
    }

    // Header: the place, and the time of the forecast on the right.
    std::wstring stamp;
    // FILETIME holds the time in two 32-bit halves; a joined value of 0 counts as no time and
    // leaves the stamp out.
    const uint64_t updated = (static_cast<uint64_t>(forecast.updated.dwHighDateTime) << 32) |
                             forecast.updated.dwLowDateTime;
    SYSTEMTIME utc{}, local{};
    if (forecast.valid && updated != 0 && FileTimeToSystemTime(&forecast.updated, &utc) &&
        SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        stamp = PlvLang::Format(L"Forecast %1", TimeText(local, false));
    RECT header = {left, y, right, y + lh};
    SelectObject(dc, context.baseFont);
    SetTextColor(dc, context.palette.DimText);
    SIZE stampSize{};
    if (!stamp.empty()) {
        DrawLine(dc, stamp, header, single | DT_RIGHT);
        // Measured while the base font that drew the stamp is still selected; the title font
        // chosen below would give another width.
        GetTextExtentPoint32W(dc, stamp.c_str(), static_cast<int>(stamp.size()), &stampSize);
    }
    RECT place = header;
    // Keeps a long place name off the stamp. Without a stamp its width is 0 and the name gets all
    // but the small gap.
    place.right -= stampSize.cx + Px(6, dpi);
    // A label delivered with the live data goes before the place name in the settings.
    const std::wstring& placeText = live.placeLabel.empty() ? s.WeatherPlace : live.placeLabel;
    SelectObject(dc, context.titleFont);
    SetTextColor(dc, context.palette.Text);
    DrawLine(dc, placeText, place, single | DT_END_ELLIPSIS);
    y += lh;

    if (!forecast.valid) {
        SelectObject(dc, context.baseFont);
        SetTextColor(dc, context.palette.DimText);
        const std::wstring status = WeatherStatusText(live);
        const std::wstring text = status.empty() ? std::wstring(PlvLang::Translate(Reading)) : status;
        const int used = DrawWrapped(dc, text, {left, y, right, y + WrappedHeight(dc, text, width, lh)}, lh);
        context.y = y + std::max(big, used);
        DrawCredit(context, body);
        return;
    }

    // Now: symbol, temperature, precipitation.
    RECT symbol = {left, y, left + big, y + big};
    (void)PlvWeather::DrawSymbol(dc, forecast.symbol, symbol); // a missing picture leaves the square empty
    // Temperature and precipitation share this rectangle, one at its left edge and the other at
    // its right.
    RECT values = {left + big + Px(6, dpi), y, right, y + big};
    SelectObject(dc, context.bigFont);
    SetTextColor(dc, context.palette.Text);
    DrawLine(dc, TemperatureText(forecast.temperature, metric, true), values, single);
    SelectObject(dc, context.baseFont);
    SetTextColor(dc, context.palette.DimText);
    const std::wstring rain = PlvLang::Format(L"%1 / h", PrecipitationText(forecast.precipitation, metric));
    DrawLine(dc, rain, values, single | DT_RIGHT);
    y += big;

    // Status: wrapped over as many lines as it needs, so that a failure's next try reads whole.
    const std::wstring statusText = WeatherStatusText(live);
    // Without a text the line is still skipped, matching the room that WeatherHeight keeps for it.
    if (!statusText.empty())
        y += DrawWrapped(dc, statusText, {left, y, right, y + WrappedHeight(dc, statusText, width, lh)}, lh);
    else
        y += lh;

    // Hours.
    if (s.WeatherHours) {
        // Always a sixth of the width, so fewer hours leave the right side empty instead of
        // spreading out. The division drops the remainder: 200 pixels give columns of 33, with 2
        // left over.
        const int w = (right - left) / 6;
        // With a line height of 20 the symbol takes 30: time at 0 to 20, picture at 20 to 50,
        // temperature at 50 to 70.
        const int symbolHeight = (3 * lh) / 2;
        for (int i = 0; i < counts.hours; i++) {
            const PlvWeather::ForecastHour& hour = forecast.hours[static_cast<size_t>(i)];
            const int x = left + i * w;
            wchar_t time[32] = {};
            GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOMINUTESORSECONDS, &hour.time, nullptr, time, 32);
            RECT label = {x, y, x + w, y + lh};
            SelectObject(dc, context.baseFont);
            SetTextColor(dc, context.palette.DimText);
            DrawLine(dc, time, label, single | DT_CENTER);
            RECT picture = {x, y + lh, x + w, y + lh + symbolHeight};
            (void)PlvWeather::DrawSymbol(dc, hour.symbol, picture);
            RECT degrees = {x, y + lh + symbolHeight, x + w, y + 2 * lh + symbolHeight};
            SetTextColor(dc, context.palette.Text);
            DrawLine(dc, TemperatureText(hour.temperature, metric, false), degrees, single | DT_CENTER);
        }
        // The full section is skipped even when there are no hours to draw, because ForecastRows
        // counts it whenever the setting is on.
        y += HoursSectionHeight(dpi);
    }

    // Days: their names in a column as wide as the longest of them ("Today" in some languages).
    const int d = Px(4, dpi) + lh;
    SYSTEMTIME today{};
    GetLocalTime(&today);
    std::vector<std::wstring> labels;
    SelectObject(dc, context.baseFont);
    // The column starts at two sevenths of the width and only grows: at 280 pixels it is 80, and a
    // label of 90 with a gap of 4 widens it to 94. All labels are measured before the first row is
    // drawn, so that the rows line up.
    LONG e = left + (right - left) * 2 / 7;
    for (int i = 0; i < counts.days; i++) {
        const PlvWeather::ForecastDay& day = forecast.days[static_cast<size_t>(i)];
        std::wstring label;
        // Only the date parts are compared, since today also carries the time of day.
        if (day.date.wYear == today.wYear && day.date.wMonth == today.wMonth && day.date.wDay == today.wDay) {
            label = PlvLang::Translate(L"Today");
        } else {
            wchar_t date[64] = {};
            if (GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &day.date, L"ddd d", date, 64, nullptr))
                label = date;
        }
        SIZE size{};
        GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &size);
        e = std::max<LONG>(e, left + size.cx + Px(4, dpi));
        // Pushed even when the date could not be formatted and the label is empty, as the next
        // loop finds labels by the day's index.
        labels.push_back(std::move(label));
    }
    for (int i = 0; i < counts.days; i++) {
        const PlvWeather::ForecastDay& day = forecast.days[static_cast<size_t>(i)];
        const std::wstring& label = labels[static_cast<size_t>(i)];
        RECT labelRect = {left, y, e, y + d};
        SelectObject(dc, context.baseFont);
        SetTextColor(dc, context.palette.Text);
        DrawLine(dc, label, labelRect, single | DT_END_ELLIPSIS);
        // Inset by a pixel's scaled width above and below and by two on the right, which keeps the
        // picture about square within the row height d.
        RECT picture = {e, y + Px(1, dpi), e + d - Px(2, dpi), y + d - Px(1, dpi)};
        (void)PlvWeather::DrawSymbol(dc, day.symbol, picture);
        // Starts a small gap after the picture's right edge. The temperature range is drawn at its
        // left and the precipitation at its right.
        RECT rest = {e + d - Px(2, dpi) + Px(6, dpi), y, right, y + d};
        const std::wstring range =
            TemperatureText(day.maximum, metric, false) + L" / " + TemperatureText(day.minimum, metric, false);
        SelectObject(dc, context.titleFont);
        DrawLine(dc, range, rest, single);
        SelectObject(dc, context.baseFont);
        SetTextColor(dc, context.palette.DimText);
        DrawLine(dc, PrecipitationText(day.precipitation, metric), rest, single | DT_RIGHT);
        // The same step that ForecastRows counts for each day.
        y += d;
    }
    context.y = y;
    DrawCredit(context, body);
}

} // namespace PlvWidgets
