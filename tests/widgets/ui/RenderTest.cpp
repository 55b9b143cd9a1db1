// What `-test widgets render` draws of each kind on a plain background, without title or frame: the rows each
// kind must show, found as bands of pixel lines that differ from the background, and the calendar's week
// starting on the locale's first day.
#include "appearance/Backgrounds.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace PlvTestSupport;

namespace {

constexpr int Width = 300;
constexpr int Height = 500;

struct Picture {
    std::vector<DWORD> pixels;
    UINT width = 0;
    UINT height = 0;
    DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

class WidgetsRender : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        ASSERT_TRUE(PlvBackgrounds::SaveWidgetsSource(L"none"));
    }
    void TearDown() override { ResetProgramKey(); }

    // Adds the kind on the right without title or frame and applies the settings given as "NAME VALUE".
    static void Add(const wchar_t* kind, const std::vector<std::wstring>& settings)
    {
        ASSERT_EQ(RunTest(std::wstring(L"widgets add ") + kind + L" right", 0),
                  (std::vector<std::string>{"add=1 id=w1"}));
        std::vector<std::wstring> all = {L"Title 0", L"Frame 0"};
        all.insert(all.end(), settings.begin(), settings.end());
        for (const std::wstring& setting : all)
            ASSERT_EQ(RunTest(L"widgets set w1 " + setting, 0), (std::vector<std::string>{"set=1"}));
    }
    Picture Render()
    {
        const std::wstring png = folder_.Path() + L"\\right.png";
        EXPECT_EQ(RunTest(L"widgets render right " + std::to_wstring(Width) + L" " + std::to_wstring(Height) +
                              L" \"" + png + L"\"",
                          0),
                  (std::vector<std::string>{"render=1 cells=1"}));
        Picture picture;
        picture.pixels = ReadPicture(png, picture.width, picture.height);
        return picture;
    }
    // Runs of pixel lines holding anything but the background (the top-left pixel), top to bottom.
    static std::vector<std::pair<int, int>> Bands(const Picture& picture)
    {
        std::vector<std::pair<int, int>> bands;
        const DWORD background = picture.At(0, 0);
        bool inBand = false;
        for (int y = 0; y < static_cast<int>(picture.height); y++) {
            bool drawn = false;
            for (int x = 0; x < static_cast<int>(picture.width) && !drawn; x++)
                drawn = picture.At(x, y) != background;
            if (drawn && !inBand)
                bands.push_back({y, y});
            if (drawn)
                bands.back().second = y;
            inBand = drawn;
        }
        return bands;
    }
    static std::string Describe(const std::vector<std::pair<int, int>>& bands)
    {
        std::string text;
        for (const auto& [top, bottom] : bands)
            text += std::to_string(top) + "-" + std::to_string(bottom) + " ";
        return text;
    }

    TempFolder folder_;
};

TEST_F(WidgetsRender, EachKindDrawsItsRows)
{
    struct Case {
        const wchar_t* kind;
        std::vector<std::wstring> settings;
        size_t bands;
        const char* what;
    } cases[] = {
        {L"calc", {}, 1, "the hint"},
        {L"weather", {}, 3, "the prompt wrapped over two lines at this width, and the credit"},
        {L"timer", {L"Stopwatch 1", L"PowerTimers 1"}, 4,
         "stopwatch, countdown, new countdown, no timer (the second timer line is empty)"},
        {L"timer", {L"Stopwatch 0", L"PowerTimers 0"}, 2, "countdown, new countdown"},
        {L"calendar", {L"WindowsCalendar 0"}, 8, "month title, days of the week, six weeks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.kind) + " " + std::to_string(c.bands));
        ResetProgramKey();
        ASSERT_TRUE(PlvBackgrounds::SaveWidgetsSource(L"none"));
        Add(c.kind, c.settings);
        if (std::wstring(c.kind) == L"timer") {
            ASSERT_EQ(RunTest(L"widgets countdown w1 Tea 90", 0), (std::vector<std::string>{"countdown=1"}));
        }
        const Picture picture = Render();
        ASSERT_EQ(picture.width, static_cast<UINT>(Width));
        ASSERT_EQ(picture.height, static_cast<UINT>(Height));
        const std::vector<std::pair<int, int>> bands = Bands(picture);
        EXPECT_EQ(bands.size(), c.bands) << c.what << ": " << Describe(bands);
        // Rows follow one another from the top of the cell: nothing is drawn in the lower part of the picture.
        if (!bands.empty()) {
            EXPECT_LT(bands.back().second, Height / 2) << Describe(bands);
        }
    }
}

// Today's cell is filled: its column is today's weekday counted from the locale's first day of the week
// (Sunday in the United States, Monday in Germany).
TEST_F(WidgetsRender, TheCalendarWeekStartsOnTheLocalesFirstDay)
{
    Add(L"calendar", {L"WindowsCalendar 0"});
    const Picture picture = Render();
    ASSERT_EQ(picture.width, static_cast<UINT>(Width));
    const std::vector<std::pair<int, int>> bands = Bands(picture);
    ASSERT_EQ(bands.size(), 8u) << Describe(bands);

    // The grid's columns span from the leftmost to the rightmost drawn pixel of the six weeks.
    const DWORD background = picture.At(0, 0);
    int left = Width, right = -1;
    for (size_t band = 2; band < bands.size(); band++) {
        for (int y = bands[band].first; y <= bands[band].second; y++) {
            for (int x = 0; x < Width; x++) {
                if (picture.At(x, y) != background) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
    }
    ASSERT_LT(left, right);
    // The filled cell: the longest run of one colour other than the background in the week rows.
    int bestLength = 0, bestCentre = -1;
    for (size_t band = 2; band < bands.size(); band++) {
        const int y = bands[band].first + 1;
        for (int x = 0; x < Width;) {
            int end = x;
            while (end < Width && picture.At(end, y) == picture.At(x, y))
                end++;
            if (picture.At(x, y) != background && end - x > bestLength) {
                bestLength = end - x;
                bestCentre = (x + end) / 2;
            }
            x = end;
        }
    }
    const int cell = (right - left + 1) / 7;
    ASSERT_GT(bestLength, cell / 2) << "no filled cell for today";

    wchar_t first[4] = {};
    ASSERT_GT(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK, first, 4), 0);
    const int firstDay = (first[0] - L'0' + 1) % 7; // 0 = Monday there, 0 = Sunday in wDayOfWeek
    SYSTEMTIME today{};
    GetLocalTime(&today);
    EXPECT_EQ((bestCentre - left) / cell, (today.wDayOfWeek - firstDay + 7) % 7)
        << "first day " << firstDay << ", centre " << bestCentre << " of " << left << "-" << right;
}

} // namespace
