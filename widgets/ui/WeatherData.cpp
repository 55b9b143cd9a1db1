/*
 * Turns the weather settings into a FetchResult: a forecast when there is one, and a note saying
 * why not or what to expect. FetchWeather starts from the coordinates in the settings, lets the
 * PC's position replace them if it is wanted and found, rounds them, then fetches and parses.
 * Failures come back as text in the note. The position source is the one piece of shared state, an
 * atomic that can be swapped between fetches.
 */
#include "widgets/ui/Kinds.h"

#include "base/Lang.h"
#include "webdata/Location.h"
#include "webdata/Weather.h"

#include <atomic>

namespace PlvWidgets {

namespace {

// Null means that positions come from PlvLocation::GetPosition.
std::atomic<PositionSource> positionSource{nullptr};

bool Position(double& latitude, double& longitude, std::wstring& error)
{
    // Loaded once, so the null test and the call see the same pointer even if SetPositionSource
    // stores another in between.
    const PositionSource source = positionSource.load();
    return source ? source(latitude, longitude, error) : PlvLocation::GetPosition(latitude, longitude, error);
}

// The local clock time of a UTC FILETIME, without seconds.
std::wstring LocalTimeText(uint64_t time)
{
    FILETIME file{(DWORD)time, (DWORD)(time >> 32)};
    SYSTEMTIME utc{}, local{};
    // The null zone means the PC's current time zone. A time that can't be converted gives empty
    // text.
    if (!FileTimeToSystemTime(&file, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return {};
    return TimeText(local, false);
}

void Append(std::wstring& note, const std::wstring& part)
{
    // An empty part adds no stray space, so callers can pass a wait text that was never filled.
    if (part.empty())
        return;
    if (!note.empty())
        note += L' ';
    note += part;
}

} // namespace

void SetPositionSource(PositionSource source)
{
    positionSource.store(source);
}

std::wstring WeatherPlaceKey(const Settings& settings)
{
    // Latitude 59.9 and longitude 10.7 give "59.9,10.7", or "59.9,10.7|here" with the PC's
    // position on. The coordinates stay in the key then, as they are the fallback.
    return settings.WeatherLat + L"," + settings.WeatherLon + (settings.WeatherHere ? L"|here" : L"");
}

FetchResult FetchWeather(const Settings& settings, const std::wstring& id, bool network, bool asked)
{
    FetchResult result;
    result.id = id;
    result.isWeather = true;
    result.placeKey = WeatherPlaceKey(settings);

    double latitude = 0, longitude = 0;
    bool found = false;
    if (!settings.WeatherLat.empty() && !settings.WeatherLon.empty())
        found = PlvWeather::ParseLatLon(settings.WeatherLat + L"," + settings.WeatherLon, latitude, longitude);
    bool located = false;
    if (settings.WeatherHere) {
        // Kept apart from the outer pair, so a failed lookup can't disturb the coordinates already
        // parsed.
        double hereLatitude = 0, hereLongitude = 0;
        std::wstring error;
        if (Position(hereLatitude, hereLongitude, error)) {
            latitude = hereLatitude;
            longitude = hereLongitude;
            result.placeLabel = PlvLang::Translate(L"This PC's location");
            found = located = true;
        } else {
            result.note = error;
            if (found)
                result.note += std::wstring(L" ") + PlvLang::Translate(L"The place chosen is shown.");
        }
    }
    if (!found) {
        // A location error already in the note says more than the general prompt, so it is kept.
        if (result.note.empty())
            result.note = PlvLang::Translate(L"No place yet: right click > Settings... to choose one.");
        return result;
    }
    // The PC's own position is kept coarse: it names a cache file and goes to the service.
    PlvWeather::RoundLatLon(latitude, longitude, located);
    const PlvWeather::ForecastCache cache = PlvWeather::FetchForecast(latitude, longitude, network);
    // The last attempt's failure stays true while the service is not asked again: it is named, with when
    // the next try will be, instead of a note that seems to read.
    const std::wstring failure = cache.fetchedNow ? cache.error : PlvWeather::FailureText(cache.failure);
    std::wstring wait;
    if (cache.next != 0) {
        if (asked && network && !cache.fetchedNow)
            wait = PlvLang::Format(L"Read Again: MET Norway is not asked again before %1.", LocalTimeText(cache.next));
        else if (!failure.empty())
            wait = PlvLang::Format(L"Next try at %1.", LocalTimeText(cache.next));
    }
    std::wstring readerError;
    // A forecast from the cache is still shown after a failed fetch, with the failure as its note.
    // That failure replaces a location error; without one, the location error stays and the wait
    // is added to it.
    if (!cache.json.empty() && PlvWeather::ParseForecast(cache, result.forecast, &readerError)) {
        if (!failure.empty())
            result.note = failure;
        Append(result.note, wait);
        return result;
    }
    if (!failure.empty())
        result.note = failure;
    else if (!cache.json.empty())
        result.note = PlvWeather::UnreadText(readerError);
    else
        result.note = PlvLang::Translate(L"Reading the forecast...");
    Append(result.note, wait);
    return result;
}

} // namespace PlvWidgets
