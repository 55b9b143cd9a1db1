// The weather thread's work: the place from the settings or this PC's position (a stand-in, since Wine has
// no location service), the forecast from the prefix's own cache, and the note the widget shows. The
// service is the loopback server, so a request that should not happen shows in its log.
#include "widgets/ui/Kinds.h"

#include "webdata/Weather.h"

#include "Loopback.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <memory>

using namespace PlvTestSupport;

namespace {

const wchar_t Refused[] = L"Windows' location is off for programs (Settings > Privacy > Location).";

bool RefusePosition(double&, double&, std::wstring& error)
{
    error = Refused;
    return false;
}

// A position that rounds to 59.91, 10.75 when kept coarse.
bool OsloPosition(double& latitude, double& longitude, std::wstring&)
{
    latitude = 59.913868;
    longitude = 10.752211;
    return true;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

PlvWidgets::Settings Place(const wchar_t* latitude, const wchar_t* longitude, bool here)
{
    PlvWidgets::Settings settings;
    settings.WeatherPlace = L"Somewhere";
    settings.WeatherLat = latitude;
    settings.WeatherLon = longitude;
    settings.WeatherHere = here;
    return settings;
}

class WeatherData : public testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<LoopbackServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override
    {
        ASSERT_NE(server_->Port(), 0);
        PlvWeather::SetServiceBaseForTests(L"http://127.0.0.1:" + std::to_wstring(server_->Port()));
        forecast_ = ReadFileBytes(SourcePath("tests/webdata/weather/forecast.json"));
        ASSERT_FALSE(forecast_.empty());
        server_->SetFile(L"forecast.status", "500");
        server_->RemoveFile(L"forecast.body");
        RemoveEntries();
    }

    void TearDown() override
    {
        RemoveEntries();
        PlvWidgets::SetPositionSource(nullptr);
        PlvWeather::SetServiceBaseForTests(L"");
    }

    static void RemoveEntries()
    {
        for (auto place : {std::pair{59.91, 10.75}, std::pair{59.9139, 10.7522}}) {
            const std::wstring base = PlvWeather::CachePath(place.first, place.second);
            DeleteFileW((base + L".json").c_str());
            DeleteFileW((base + L".meta").c_str());
        }
    }

    // A stored entry fetched just now, so that only an expired one would be asked again.
    static void Store(double latitude, double longitude, const std::string& json)
    {
        const std::wstring base = PlvWeather::CachePath(latitude, longitude);
        SHCreateDirectoryExW(nullptr, base.substr(0, base.rfind(L'\\')).c_str(), nullptr);
        ASSERT_TRUE(WriteBytes(base + L".json", json));
        ASSERT_TRUE(WriteBytes(base + L".meta", "fetched=" + std::to_string(PlvWeather::Now()) + "\r\n"));
    }

    static std::unique_ptr<LoopbackServer> server_;
    std::string forecast_;
};

std::unique_ptr<LoopbackServer> WeatherData::server_;

// The local time, without seconds, of the place's next download.
std::wstring NextTry(double latitude, double longitude)
{
    const uint64_t next = PlvWeather::NextFetchTime(latitude, longitude);
    FILETIME file{(DWORD)next, (DWORD)(next >> 32)};
    SYSTEMTIME utc{}, local{};
    if (next == 0 || !FileTimeToSystemTime(&file, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return {};
    return PlvWidgets::TimeText(local, false);
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

TEST_F(WeatherData, NoPlaceAsksNothing)
{
    struct Case {
        PlvWidgets::Settings settings;
        PlvWidgets::PositionSource position;
        std::wstring note;
    } cases[] = {
        {Place(L"", L"", false), nullptr, L"No place yet: right click > Settings... to choose one."},
        {Place(L"59.9139", L"", false), nullptr, L"No place yet: right click > Settings... to choose one."},
        {Place(L"x", L"10", false), nullptr, L"No place yet: right click > Settings... to choose one."},
        {Place(L"", L"", true), RefusePosition, Refused},
    };
    const size_t mark = server_->Log().size();
    for (const Case& c : cases) {
        PlvWidgets::SetPositionSource(c.position);
        const PlvWidgets::FetchResult result = PlvWidgets::FetchWeather(c.settings, L"w1", true);
        EXPECT_EQ(result.id, L"w1");
        EXPECT_TRUE(result.isWeather);
        EXPECT_EQ(result.placeKey, PlvWidgets::WeatherPlaceKey(c.settings));
        EXPECT_EQ(result.note, c.note);
        EXPECT_FALSE(result.forecast.valid);
        EXPECT_EQ(result.placeLabel, L"");
    }
    EXPECT_EQ(server_->Log().substr(mark), "");
}

TEST_F(WeatherData, RefusedLocationShowsTheChosenPlace)
{
    Store(59.9139, 10.7522, forecast_);
    PlvWidgets::SetPositionSource(RefusePosition);
    const PlvWidgets::FetchResult result = PlvWidgets::FetchWeather(Place(L"59.913868", L"10.752211", true), L"", true);
    EXPECT_EQ(result.note, std::wstring(Refused) + L" The place chosen is shown.");
    EXPECT_TRUE(result.forecast.valid);
    EXPECT_EQ(result.placeLabel, L"");
}

TEST_F(WeatherData, LocatedPcIsRoundedCoarselyAndWinsOverTheChosenPlace)
{
    Store(59.91, 10.75, forecast_);
    PlvWidgets::SetPositionSource(OsloPosition);
    const PlvWidgets::FetchResult result = PlvWidgets::FetchWeather(Place(L"48.1374", L"11.5755", true), L"", false);
    EXPECT_EQ(result.note, L"");
    EXPECT_TRUE(result.forecast.valid);
    EXPECT_EQ(result.placeLabel, L"This PC's location");
    EXPECT_EQ(result.placeKey, L"48.1374,11.5755|here");
}

TEST_F(WeatherData, NotesWhenThereIsNoForecastToShow)
{
    const PlvWidgets::Settings oslo = Place(L"59.9139", L"10.7522", false);
    // Network off and nothing stored: the forecast is still coming.
    PlvWidgets::FetchResult result = PlvWidgets::FetchWeather(oslo, L"", false);
    EXPECT_EQ(result.note, L"Reading the forecast...");
    EXPECT_FALSE(result.forecast.valid);

    // Nothing stored and the service fails: its error, and when it is asked again.
    result = PlvWidgets::FetchWeather(oslo, L"", true);
    const std::wstring next = NextTry(59.9139, 10.7522);
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(result.note, L"MET Norway answered 500. Next try at " + next + L".");
    EXPECT_FALSE(result.forecast.valid);

    // A stored document that is no forecast.
    RemoveEntries();
    Store(59.9139, 10.7522, "{\"properties\":{\"timeseries\":[]}}");
    result = PlvWidgets::FetchWeather(oslo, L"", false);
    EXPECT_EQ(result.note, L"MET Norway's answer was not understood: not a forecast (no time series).");
    EXPECT_FALSE(result.forecast.valid);
}

TEST_F(WeatherData, FailedDownloadKeepsTheStoredForecastWithItsError)
{
    Store(59.9139, 10.7522, forecast_);
    const std::wstring base = PlvWeather::CachePath(59.9139, 10.7522);
    ASSERT_TRUE(WriteBytes(base + L".meta", "fetched=1\r\n")); // long due
    const PlvWidgets::FetchResult result = PlvWidgets::FetchWeather(Place(L"59.9139", L"10.7522", false), L"", true);
    EXPECT_EQ(result.note, L"MET Norway answered 500. Next try at " + NextTry(59.9139, 10.7522) + L".");
    EXPECT_TRUE(result.forecast.valid);
}

// While the service is not asked again, the last attempt's failure is named (it stays with the entry's
// meta file, after the lines older readers know), not a forecast that seems to be read; a Read Again
// then says when the service will be asked.
TEST_F(WeatherData, TheLastFailureIsNamedUntilTheNextTry)
{
    const PlvWidgets::Settings oslo = Place(L"59.9139", L"10.7522", false);
    const std::wstring base = PlvWeather::CachePath(59.9139, 10.7522);
    // A sign-in page and an empty body are not the service's answers: asked again in 10 minutes, when
    // the widget refreshes; the service's own 500 waits the interval (30 minutes here).
    struct Case {
        const char* status;
        std::string body;
        std::wstring failure;
        uint64_t waitMinutes;
    } cases[] = {
        {"200", "<html><body>Sign in to the hotel's network</body></html>",
         L"The answer was a web page, not MET Norway's forecast: this network may ask you to sign in first, in a "
         L"browser.",
         10},
        {"200", "{\"type\":\"Feature\"}", L"MET Norway's answer was not understood: not a forecast (no time series).",
         10},
        {"200", "", L"MET Norway's answer was empty.", 10},
        {"500", "oops", L"MET Norway answered 500.", 30},
    };
    for (const Case& c : cases) {
        RemoveEntries();
        server_->SetFile(L"forecast.status", c.status);
        server_->SetFile(L"forecast.body", c.body);
        const size_t mark = server_->Log().size();
        const uint64_t asked = PlvWeather::Now();
        PlvWidgets::FetchResult result = PlvWidgets::FetchWeather(oslo, L"", true);
        const std::wstring next = NextTry(59.9139, 10.7522);
        ASSERT_FALSE(next.empty());
        EXPECT_EQ(result.note, c.failure + L" Next try at " + next + L".");
        const uint64_t answered = PlvWeather::Now(), wait = c.waitMinutes * 600000000ULL;
        const uint64_t nextTime = PlvWeather::NextFetchTime(59.9139, 10.7522);
        EXPECT_GE(nextTime, asked + wait) << c.status << " " << c.body;
        EXPECT_LE(nextTime, answered + wait) << c.status << " " << c.body;
        const std::string meta = ReadFileBytes(base + L".meta");
        EXPECT_EQ(meta.rfind("fetched=", 0), 0u) << meta;
        EXPECT_NE(meta.find("\r\nexpires="), std::string::npos) << meta;
        EXPECT_NE(meta.find("\r\nlastmodified=\r\nfailure="), std::string::npos) << meta;

        // Not due: nothing is asked, and the failure stays named, in the network's and the snapshot's call.
        for (bool network : {true, false}) {
            result = PlvWidgets::FetchWeather(oslo, L"", network);
            EXPECT_EQ(result.note.rfind(c.failure, 0), 0u) << Printable(result.note);
            EXPECT_NE(result.note.find(L"Next try at " + next + L"."), std::wstring::npos) << Printable(result.note);
            EXPECT_FALSE(result.forecast.valid);
        }
        result = PlvWidgets::FetchWeather(oslo, L"", true, true);
        EXPECT_EQ(result.note.rfind(c.failure, 0), 0u) << Printable(result.note);
        EXPECT_NE(result.note.find(L"Read Again: MET Norway is not asked again before " + next + L"."),
                  std::wstring::npos)
            << Printable(result.note);
        const std::string log = server_->Log().substr(mark);
        EXPECT_EQ(Count(log, "GET /weatherapi/"), 1u) << log;
    }

    // A good answer once due clears the failure: the forecast alone, and a Read Again says it waits.
    server_->SetFile(L"forecast.status", "200");
    server_->SetFile(L"forecast.body", forecast_);
    const std::string meta = ReadFileBytes(base + L".meta");
    ASSERT_TRUE(WriteBytes(base + L".meta", "fetched=1\r\n" + meta.substr(meta.find("lastmodified="))));
    PlvWidgets::FetchResult result = PlvWidgets::FetchWeather(oslo, L"", true, true);
    EXPECT_TRUE(result.forecast.valid);
    EXPECT_EQ(result.note, L"");
    EXPECT_EQ(ReadFileBytes(base + L".meta").find("failure="), std::string::npos);
    result = PlvWidgets::FetchWeather(oslo, L"", true);
    EXPECT_EQ(result.note, L"");
    result = PlvWidgets::FetchWeather(oslo, L"", true, true);
    EXPECT_TRUE(result.forecast.valid);
    EXPECT_EQ(result.note, L"Read Again: MET Norway is not asked again before " + NextTry(59.9139, 10.7522) + L".");
}

TEST(WeatherPlaceKey, NamesThePlaceAndWhetherThePcIsAsked)
{
    EXPECT_EQ(PlvWidgets::WeatherPlaceKey(Place(L"59.9", L"10.7", false)), L"59.9,10.7");
    EXPECT_EQ(PlvWidgets::WeatherPlaceKey(Place(L"59.9", L"10.7", true)), L"59.9,10.7|here");
    EXPECT_EQ(PlvWidgets::WeatherPlaceKey(Place(L"", L"", false)), L",");
    EXPECT_EQ(PlvWidgets::WeatherPlaceKey(Place(L"", L"", true)), L",|here");
    PlvWidgets::Settings renamed = Place(L"59.9", L"10.7", false);
    renamed.WeatherPlace = L"Oslo";
    EXPECT_EQ(PlvWidgets::WeatherPlaceKey(renamed), PlvWidgets::WeatherPlaceKey(Place(L"59.9", L"10.7", false)));
}

} // namespace
