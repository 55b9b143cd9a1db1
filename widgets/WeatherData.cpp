#include "widgets/Kinds.h"

namespace PlvWidgets {

std::wstring WeatherPlaceKey(const Settings& settings)
{
    return settings.WeatherLat + L"," + settings.WeatherLon + (settings.WeatherHere ? L"|here" : L"");
}

FetchResult FetchWeather(const Settings& settings, const std::wstring& id, bool network)
{
    // No forecast is fetched yet: the result names the place and carries no forecast.
    (void)network;
    FetchResult result;
    result.id = id;
    result.isWeather = true;
    result.placeKey = WeatherPlaceKey(settings);
    return result;
}

} // namespace PlvWidgets
