// The first run's widgets: a calendar on the left and a weather widget on the right that uses the
// PC's location, each written whatever became of the other.
#include "app/FirstRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the fake widget store refuses, and what it was asked.
struct Store {
    bool refuseCalendar = false;
    bool refuseWeather = false;
    bool refuseSetting = false;
    std::vector<std::wstring> settings; // "id name=value"
};
Store store;

std::wstring Add(int kind, int side, int)
{
    if (kind == 1 && side == 0)
        return store.refuseCalendar ? L"" : L"w1";
    if (kind == 6 && side == 1)
        return store.refuseWeather ? L"" : L"w2";
    return L"";
}

bool Set(const std::wstring& id, const std::wstring& name, const std::wstring& value)
{
    store.settings.push_back(id + L" " + name + L"=" + value);
    return !store.refuseSetting;
}

TEST(FirstRunWidgets, TheWeatherWidgetUsesThePcsLocationWhateverBecameOfTheCalendar)
{
    struct Case {
        bool refuseCalendar, refuseWeather, refuseSetting;
        bool written;
        std::vector<std::wstring> settings;
    } cases[] = {
        {false, false, false, true, {L"w2 WeatherHere=1"}},
        {true, false, false, false, {L"w2 WeatherHere=1"}},
        {false, true, false, false, {}},
        {false, false, true, false, {L"w2 WeatherHere=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "refused: calendar " << c.refuseCalendar << ", weather "
                                        << c.refuseWeather << ", setting " << c.refuseSetting);
        store = {c.refuseCalendar, c.refuseWeather, c.refuseSetting, {}};
        EXPECT_EQ(PlvApp::AddDefaultWidgets({Add, Set}), c.written);
        EXPECT_EQ(store.settings, c.settings);
    }
}

} // namespace
