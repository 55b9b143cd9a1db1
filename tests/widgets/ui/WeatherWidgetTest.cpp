/*
 * Checks what the weather widget says and how much room it takes, using hand-filled state instead
 * of a download. The first tests pin the texts for temperature, precipitation and units. The
 * painting tests fill a Live, ask CountWeather what will be shown, then run PaintWeather on a
 * memory DC and compare the rows it reports and the y it stops at with sums of the height helpers.
 * Counting and painting are checked on the same Live, so the two must agree.
 */
#include "tests/widgets/WidgetsFixture.h"

using namespace PlvWidgetsTest;
using namespace PlvWidgets;

namespace {

using WeatherWidget = WidgetsTest;

TEST_F(WeatherWidget, TemperatureAndPrecipitationTexts)
{
    // Pins the decimal separator, so the expected texts do not depend on the region of the PC
    // running the test.
    SetSeparatorSource([]() { return L'.'; });
    struct Case {
        double celsius;
        bool metric, unit;
        const wchar_t* text;
    } cases[] = {
        {-0.4, true, false, L"0\x00B0"},   {-0.5, true, false, L"-1\x00B0"}, {21.5, true, true, L"22\x00B0" L"C"},
        {21.5, false, true, L"71\x00B0" L"F"}, {21.5, false, false, L"71\x00B0"}, {-40, false, true, L"-40\x00B0" L"F"},
    };
    // Halves round away from zero and a rounded zero carries no minus: -0.5 gives -1, -0.4 gives
    // 0. Fahrenheit is rounded after the conversion: 21.5 C is 70.7 F, shown as 71.
    for (const Case& c : cases)
        EXPECT_EQ(TemperatureText(c.celsius, c.metric, c.unit), c.text) << c.celsius;
    // The amount goes in as millimetres: 0.4 / 25.4 is 0.0157, shown as 0.02 in.
    EXPECT_EQ(PrecipitationText(0.4, false), L"0.02 in");
    EXPECT_EQ(PrecipitationText(3, true), L"3.0 mm");
    SetSeparatorSource([]() { return L','; });
    EXPECT_EQ(PrecipitationText(3, true), L"3,0 mm");
}

TEST_F(WeatherWidget, UnitsFollowTheSettingOrTheRegion)
{
    wchar_t measure[8] = {};
    ASSERT_GT(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IMEASURE, measure, 8), 0);
    Settings s;
    s.WeatherUnits = 0;
    // Windows reports "0" for metric and "1" for US measures, so the expected value is read from
    // the region here rather than fixed.
    EXPECT_EQ(WeatherIsMetric(s), _wtoi(measure) == 0) << "Wine's default en-US measures in US units";
    s.WeatherUnits = 1;
    EXPECT_TRUE(WeatherIsMetric(s));
    s.WeatherUnits = 2;
    EXPECT_FALSE(WeatherIsMetric(s));
}

class WeatherPaint : public WeatherWidget {
protected:
    static constexpr int Lh = 20;
    std::vector<Row> Paint(Live& live, int& bottom)
    {
        // No bitmap is selected, so the pixels are lost; only the rows and the final y matter.
        HDC dc = CreateCompatibleDC(nullptr);
        std::vector<Row> rows;
        PaintContext context;
        context.dc = dc;
        context.lineHeight = Lh;
        context.baseFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        context.titleFont = context.baseFont;
        context.bigFont = context.baseFont;
        context.slotRows = &rows;
        context.y = 0;
        PaintWeather(live, {0, 0, 300, 900}, context);
        DeleteDC(dc);
        bottom = context.y;
        return rows;
    }
    static void Fill(Live& live, size_t hours, size_t days)
    {
        live.forecast.valid = true;
        live.forecast.hours.resize(hours);
        live.forecast.days.resize(days);
        for (PlvWeather::ForecastDay& day : live.forecast.days)
            day.date = {2030, 1, 0, 1};
    }
};

TEST_F(WeatherPaint, HoursAndDaysDrawnAndTheSpaceTheyTake)
{
    Live live;
    live.settings.WeatherLat = L"59.9139";
    live.settings.WeatherLon = L"10.7522";
    live.settings.WeatherDays = 9;
    Fill(live, 3, 8);
    WeatherCounts counts = CountWeather(live);
    EXPECT_FALSE(counts.prompt);
    EXPECT_EQ(counts.hours, 3);
    EXPECT_EQ(counts.days, 8) << "WeatherDays 9 with eight days";
    int bottom = 0;
    std::vector<Row> rows = Paint(live, bottom);
    // The title line, the big row and one more line, which is there only with a valid forecast:
    // the last check below expects a bottom without it.
    const int top = Lh + BigRowHeight(96) + Lh;
    EXPECT_EQ(bottom, top + HoursSectionHeight(96) + 8 * (Px(4, 96) + Lh)) << "the hours keep their full height";
    ASSERT_EQ(rows.size(), 1u) << "only the credit is a row";
    EXPECT_EQ(rows[0].code, RowCredit);
    // The credit sits at the end of the 900 px body, and the y that painting returns does not
    // include it.
    EXPECT_EQ(rows[0].rect.bottom, 900);

    Fill(live, 12, 2);
    live.settings.WeatherHours = false;
    counts = CountWeather(live);
    EXPECT_EQ(counts.hours, 0);
    EXPECT_EQ(counts.days, 2);
    (void)Paint(live, bottom);
    EXPECT_EQ(bottom, top + 2 * (Px(4, 96) + Lh));
    live.settings.WeatherHours = true;
    // Twelve hours are stored, but at most six are counted.
    EXPECT_EQ(CountWeather(live).hours, 6);

    live.forecast.valid = false;
    (void)Paint(live, bottom);
    EXPECT_EQ(bottom, Lh + BigRowHeight(96)) << "no forecast: the note in place of the values";
}

TEST_F(WeatherPaint, WithoutAPlaceOnlyThePromptAndTheCredit)
{
    struct Case {
        const wchar_t *lat, *lon;
        // One coordinate without the other still prompts; asking for the PC's position needs
        // neither.
        bool here, prompt;
    } cases[] = {
        {L"59.9", L"", false, true}, {L"", L"10.7", false, true}, {L"", L"", true, false}, {L"59.9", L"10.7", false, false},
    };
    for (const Case& c : cases) {
        Live live;
        live.settings.WeatherLat = c.lat;
        live.settings.WeatherLon = c.lon;
        live.settings.WeatherHere = c.here;
        Fill(live, 6, 3);
        EXPECT_EQ(CountWeather(live).prompt, c.prompt) << PlvTestSupport::Printable(c.lat);
        int bottom = 0;
        std::vector<Row> rows = Paint(live, bottom);
        if (c.prompt) {
            ASSERT_EQ(rows.size(), 2u);
            EXPECT_EQ(rows[0].code, RowSettingsPrompt);
            EXPECT_EQ(rows[1].code, RowCredit);
            EXPECT_EQ(bottom, Lh);
            // Fill stored three days, yet without a place none are counted.
            EXPECT_EQ(CountWeather(live).days, 0);
        } else {
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].code, RowCredit);
        }
    }
}

} // namespace
