#include "widgets/ui/Kinds.h"

#include "base/Lang.h"
#include "webdata/Location.h"
#include "webdata/Weather.h"

#include <atomic>

namespace PlvWidgets {

namespace {

std::atomic<PositionSource> positionSource{nullptr};

bool Position(double& latitude, double& longitude, std::wstring& error)
{
    const PositionSource source = positionSource.load();
    return source ? source(latitude, longitude, error) : PlvLocation::GetPosition(latitude, longitude, error);
}

} // namespace

void SetPositionSource(PositionSource source)
{
    positionSource.store(source);
}

std::wstring WeatherPlaceKey(const Settings& settings)
{
    return settings.WeatherLat + L"," + settings.WeatherLon + (settings.WeatherHere ? L"|here" : L"");
}

FetchResult FetchWeather(const Settings& settings, const std::wstring& id, bool network)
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
        if (result.note.empty())
            result.note = PlvLang::Translate(L"No place yet: right click > Settings... to choose one.");
        return result;
    }
    // The PC's own position is kept coarse: it names a cache file and goes to the service.
    PlvWeather::RoundLatLon(latitude, longitude, located);
    const PlvWeather::ForecastCache cache = PlvWeather::FetchForecast(latitude, longitude, network);
    std::wstring readerError;
    if (!cache.json.empty() && PlvWeather::ParseForecast(cache, result.forecast, &readerError)) {
        if (!cache.error.empty())
            result.note = cache.error;
        return result;
    }
    if (!cache.error.empty())
        result.note = cache.error;
    else if (!cache.json.empty())
        result.note = PlvLang::Format(L"MET Norway's answer was not understood: %1", readerError);
    else
        result.note = PlvLang::Translate(L"Reading the forecast...");
    return result;
}

} // namespace PlvWidgets
