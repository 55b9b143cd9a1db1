// Every line the widgets draw reads whole in every language at the first start's width: each kind is
// shown with its prompts, statuses and errors, painted at the height it asks for, and every line drawn
// is measured in its own font against its rectangle and the widget's body.
#include "tests/widgets/WidgetsFixture.h"

#include "appearance/Theme.h"
#include "base/Lang.h"
#include "widgets/ui/Panes.h"

#include <functional>
#include <string>
#include <vector>

using namespace PlvWidgets;

namespace {

using WidgetTexts = PlvWidgetsTest::WidgetsTest;

std::string Printable(const std::wstring& text)
{
    return PlvTestSupport::Printable(text);
}

// What is wrong with a drawn line: empty when it reads whole inside the body.
std::string Fault(const DrawnLine& line)
{
    // Measures again with the line's own font on a separate memory DC, since a width taken in
    // another font would prove nothing. The font belongs to the widget, so it is only selected
    // here and put back.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, line.font);
    const int width = line.rect.right - line.rect.left, height = line.rect.bottom - line.rect.top;
    // DT_CALCRECT draws nothing and writes the needed size into this rectangle. The width given
    // matters for wrapped text, which breaks at it; the height starts at 0 and grows.
    RECT need = {0, 0, width, 0};
    std::string fault;
    if (line.format & DT_SINGLELINE) {
        // Only the flags needed to measure are passed, so alignment or an ellipsis in the line's
        // format cannot hide a text that is too long. A text of 210 px in a 200 px rectangle gives
        // "needs 210 px, has 200".
        DrawTextW(dc, line.text.c_str(), -1, &need, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        if (need.right > width)
            fault = "needs " + std::to_string(need.right) + " px, has " + std::to_string(width);
    } else {
        // The line's own flags are kept, because they decide how it wraps. The width is checked as
        // well as the height: a single word wider than the rectangle cannot be broken and widens
        // it instead.
        DrawTextW(dc, line.text.c_str(), -1, &need, DT_CALCRECT | (line.format & ~DT_CALCRECT));
        if (need.bottom > height || need.right > width)
            fault = "wraps to " + std::to_string(need.right) + "x" + std::to_string(need.bottom) + " px, has " +
                    std::to_string(width) + "x" + std::to_string(height);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    // A text can fit its own rectangle while that rectangle lies outside the body, so the position
    // is checked too, from top to bottom only.
    if (fault.empty() && (line.rect.top < line.clip.top || line.rect.bottom > line.clip.bottom))
        fault = "below the widget's end";
    return fault;
}

// One state to paint: the name appears in failure messages, the kind selects the widget, and show
// changes a fresh Live to reach the state.
struct Shown {
    const char* name;
    int kind;
    std::function<void(Live&)> show;
};

// The widgets as they show their own texts, the longest first: prompts, a failure's status, errors.
std::vector<Shown> States()
{
    using PlvLang::Format;
    using PlvLang::Translate;
    // Translated when States() runs, so the language must be set before the call. The lambdas
    // below copy this text, because they are called after this function has returned.
    const std::wstring unreached =
        Translate(L"The server could not be reached: is this PC on the internet, and does its firewall let "
                  L"TAVIK Start Menu out?");
    auto weatherPlace = [](Live& l) {
        l.settings.WeatherLat = L"59.9139";
        l.settings.WeatherLon = L"10.7522";
        l.settings.WeatherPlace = L"Oslo, NO";
    };
    return {
        {"clock", KindClock, [](Live&) {}},
        {"calendar, a failing link", KindCalendar,
         [=](Live& l) { l.calendarNote = L"Work: " + unreached; }},
        {"calendar, reading", KindCalendar, [](Live& l) { l.calendarFetching = true; }},
        {"calendar, no events", KindCalendar, [](Live&) {}},
        {"system", KindSystem, [](Live& l) { l.settings.Battery = false; }},
        {"calculator, the hint", KindCalc, [](Live&) {}},
        {"calculator, out of range", KindCalc,
         [](Live& l) {
             l.expression = L"10^400";
             // The result is put in directly; no expression is evaluated, so the state is the same
             // whatever the calculator would say.
             l.calcResult = Translate(L"The result is out of range");
         }},
        {"calculator, a bracket missing", KindCalc,
         [](Live& l) {
             l.expression = L"(1+2";
             l.calcResult = Translate(L"A closing bracket is missing");
         }},
        {"timer", KindTimer,
         [](Live& l) {
             l.settings.countdowns = {{L"", 300, 0, 120}};
             l.stopwatchStart = 1;
         }},
        {"timer, a power timer", KindTimer,
         [](Live& l) { l.powerTimers = {Format(L"%1: %2", Translate(L"Shut down"), L"2024-06-01 22:30")}; }},
        {"feeds, the prompt", KindFeeds, [](Live&) {}},
        {"feeds, failing and reading", KindFeeds,
         [=](Live& l) {
             l.settings.Feed1 = L"https://a.example/rss";
             l.settings.Feed2 = L"https://b.example/rss";
             l.settings.Feed3 = L"https://c.example/rss";
             l.settings.Headlines = 1;
             // Three addresses but two entries: the first has an error, the second has neither
             // items nor an error, and the third has no entry at all.
             l.feeds = {{L"A", {}, unreached}, {L"B", {}, L""}};
         }},
        {"weather, the prompt", KindWeather, [](Live&) {}},
        {"weather, no location", KindWeather,
         [=](Live& l) {
             weatherPlace(l);
             l.settings.WeatherHere = true;
             // The longest form of this note: the error with its code, followed by the sentence
             // saying that the chosen place is shown instead.
             l.weatherNote = Format(L"Windows' location could not be read (0x%1).", L"80040154") + L" " +
                             Translate(L"The place chosen is shown.");
         }},
        {"weather, a failure and the next try", KindWeather,
         [=](Live& l) {
             weatherPlace(l);
             l.forecast.valid = true;
             SYSTEMTIME today{};
             GetLocalTime(&today);
             // Cut to midnight, so the hours and the day drawn do not vary with the time of the
             // run.
             today.wHour = today.wMinute = today.wSecond = today.wMilliseconds = 0;
             for (int i = 0; i < 6; i++)
                 l.forecast.hours.push_back({today, -12.4, L"clearsky_day"});
             // Negative two-digit temperatures and a fractional amount make the values wide, which
             // leaves the least room beside them.
             l.forecast.days = {{today, -13, 25, L"rain", 12.5}};
             l.weatherNote = Format(L"MET Norway answered %1.", L"500") + L" " + Format(L"Next try at %1.", L"22:45");
         }},
    };
}

// Goes through each language and each state: measure the height, paint at that size, then check
// every recorded line. The checks inside the loops are EXPECT, so one run lists all the faults and
// still reaches the clean-up at the end.
TEST_F(WidgetTexts, EveryLineReadsWholeInEveryLanguageAtTheFirstStartsWidth)
{
    const int dpi = 96, lh = LineHeight(dpi);
    // The right pane at the first start: its automatic width, less the slot's and the body's margins.
    const int width = AutoWidth(dpi) - 4 * Px(6, dpi);
    std::vector<DrawnLine> lines;
    SetLineRecorder([&](const DrawnLine& line) { lines.push_back(line); });
    // The language is shared by the whole process, so the current one is kept and set again after
    // the loops.
    const int before = PlvLang::Current();
    for (unsigned language = 0; language < PlvLang::Count(); language++) {
        PlvLang::UseForTests(language);
        const std::string code = Printable(PlvLang::Info(language).code);
        // Called inside the language loop on purpose: the texts are translated while the list is
        // built, so a list made once would stay in one language.
        for (const Shown& shown : States()) {
            Live live;
            live.kind = shown.kind;
            shown.show(live);
            // The bitmap and the body both get exactly this height, so a widget that asks for too
            // little shows up as a line below its end.
            const int height = Measure(live, width, dpi);
            HDC screen = GetDC(nullptr);
            HDC dc = CreateCompatibleDC(screen);
            // Made from the screen's DC, because a new memory DC holds a monochrome bitmap and
            // would give a monochrome one.
            HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
            ReleaseDC(nullptr, screen);
            HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
            HGDIOBJ oldFont = SelectObject(dc, PlvTheme::BaseFont(dpi));
            SetBkMode(dc, TRANSPARENT);
            PaintContext context;
            context.dc = dc;
            context.dpi = dpi;
            context.baseFont = PlvTheme::BaseFont(dpi);
            context.titleFont = TitleFont(dpi);
            context.bigFont = BigFont(dpi);
            context.lineHeight = lh;
            // Emptied just before painting, so that only lines from this paint are judged, not
            // those of the previous state or of measuring.
            lines.clear();
            Paint(live, {0, 0, width, height}, context);
            // The old objects go back first: a bitmap still selected into a DC cannot be deleted.
            SelectObject(dc, oldFont);
            SelectObject(dc, oldBitmap);
            DeleteObject(bitmap);
            DeleteDC(dc);
            // Without this check a widget that drew nothing would pass, as the loop below would
            // have nothing to look at.
            EXPECT_FALSE(lines.empty()) << code << " " << shown.name;
            for (const DrawnLine& line : lines) {
                const std::string fault = Fault(line);
                EXPECT_TRUE(fault.empty()) << code << " " << shown.name << ": \"" << Printable(line.text) << "\" "
                                           << fault;
            }
        }
    }
    PlvLang::UseForTests(static_cast<unsigned>(before));
    // The recorder refers to the local list of lines, so it must be removed before this function
    // returns.
    SetLineRecorder(nullptr);
}

} // namespace
