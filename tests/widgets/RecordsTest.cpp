#include "WidgetsFixture.h"

#include "base/Registry.h"

using namespace PlvWidgetsTest;
using PlvWidgets::Countdown;

namespace {

using Records = WidgetsTest;

TEST_F(Records, StoredNumbersOutOfRangeAreClamped)
{
    const std::wstring key = PlvWidgets::WidgetKey(L"w1");
    StoreDword(key, L"Events", 0xFFFFFFFFu);
    StoreDword(key, L"Headlines", 100);
    StoreDword(key, L"WeatherDays", 0);
    StoreDword(key, L"Title", 7);
    PlvWidgets::Settings s = PlvWidgets::ReadSettings(L"w1");
    EXPECT_EQ(s.Events, 0);
    EXPECT_EQ(s.Headlines, 30);
    EXPECT_EQ(s.WeatherDays, 1);
    EXPECT_TRUE(s.Title);
    PlvWidgets::Settings missing = PlvWidgets::ReadSettings(L"w99");
    EXPECT_EQ(missing.Events, 5);
    EXPECT_TRUE(missing.WindowsCalendar);
    EXPECT_EQ(missing.WeatherDays, 3);
    EXPECT_EQ(PlvWidgets::SettingFields(missing).size(), 46u);
}

TEST_F(Records, SetSettingChecksTypeAndRange)
{
    const std::wstring id = Add(1, 0);
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        bool ok;
    } cases[] = {
        {L"Events", L"21", false}, {L"Events", L"-1", false}, {L"Events", L"", false},  {L"Events", L"4x", false},
        {L"events", L" 20", true}, {L"Title", L"true", false}, {L"Title", L"0", true}, {L"WeatherDays", L"10", false},
        {L"WeatherDays", L"9", true}, {L"NoSuch", L"1", false}, {L"Zone1", L"Tokyo Standard Time", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvWidgets::SetSetting(id, c.name, c.value), c.ok) << PlvTestSupport::Printable(c.name) << "="
                                                                     << PlvTestSupport::Printable(c.value);
    PlvWidgets::DropCaches();
    PlvWidgets::Settings s = PlvWidgets::ReadSettings(id);
    EXPECT_EQ(s.Events, 20);
    EXPECT_FALSE(s.Title);
    EXPECT_EQ(s.WeatherDays, 9);
    EXPECT_FALSE(PlvWidgets::SetSetting(L"w77", L"Title", L"1")) << "an id not in the list";

    ASSERT_TRUE(PlvWidgets::SetSetting(id, L"Name", L"Mine"));
    ASSERT_TRUE(PlvWidgets::SetSetting(id, L"Name", L"-"));
    std::wstring name = L"left over";
    EXPECT_TRUE(PlvRegistry::ReadString(PlvWidgets::WidgetKey(id), L"Name", name)) << "an empty REG_SZ, not a deletion";
    EXPECT_EQ(name, L"");
}

TEST_F(Records, CountdownLinesThatReadAndThatAreSkipped)
{
    struct Case {
        const wchar_t* line;
        bool ok;
        int length, left;
        unsigned long long end;
    } cases[] = {
        {L"Tea\t300\t0\t300", true, 300, 300, 0},
        {L"Tea\t300\t0", false},
        {L"Tea\t0\t0\t0", false},
        {L"Tea\t360001\t0\t1", false},
        {L"Tea\t360000\t0\t1", true, 360000, 1, 0},
        {L"Tea\t300\t0\t500", true, 300, 300, 0},
        {L"Tea\t300\t0\t-4", true, 300, 0, 0},
        {L"\t 25x\t133000000000000000\t7\tmore", true, 25, 7, 133000000000000000ull},
    };
    for (const Case& c : cases) {
        Countdown countdown;
        ASSERT_EQ(PlvWidgets::ParseCountdownLine(c.line, countdown), c.ok) << PlvTestSupport::Printable(c.line);
        if (!c.ok)
            continue;
        EXPECT_EQ(countdown.length, c.length);
        EXPECT_EQ(countdown.left, c.left);
        EXPECT_EQ(countdown.end, c.end);
    }
}

TEST_F(Records, WrittenCountdownsReadBackAndUnreadableOnesAreRefused)
{
    const std::wstring id = Add(4, 1);
    (void)PlvWidgets::ReadSettings(id); // cached now: the write must drop it
    std::vector<Countdown> list = {{L"Tea", 300, 0, 120}, {L"", 5, 133000000000000000ull, 5}};
    ASSERT_TRUE(PlvWidgets::WriteCountdowns(id, list));
    std::vector<Countdown> read = PlvWidgets::ReadSettings(id).countdowns;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].left, 120);
    EXPECT_EQ(read[1].end, 133000000000000000ull);

    const std::vector<std::vector<Countdown>> refused = {
        {{L"Tea\ttime", 300, 0, 300}},
        {{L"Long", PlvWidgets::MaxCountdownSeconds + 1, 0, 1}},
        {{L"Tea", 300, 0, 300}, {L"None", 0, 0, 0}},
    };
    for (const std::vector<Countdown>& bad : refused) {
        EXPECT_FALSE(PlvWidgets::WriteCountdowns(id, bad));
        EXPECT_EQ(PlvWidgets::ReadSettings(id).countdowns.size(), 2u) << "nothing was written";
    }
}

} // namespace
