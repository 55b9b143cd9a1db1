/*
 * Decides whether metric units apply: a setting of 1 or 2 settles it, and any other value follows
 * the user's region.
 */
#include "widgets/Kinds.h"

namespace PlvWidgets {

void PaintWeather(Live& live, const RECT& body, PaintContext& context)
{
    // The forecast comes with the weather widget's own painter.
    (void)live;
    (void)body;
    (void)context;
}

bool RegionIsMetric()
{
    wchar_t text[8] = {};
    if (!GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_IMEASURE, text, 8))
        return true;
    // LOCALE_IMEASURE reads "0" for metric and "1" for U.S. units.
    return _wtoi(text) == 0;
}

bool WeatherIsMetric(const Settings& settings)
{
    if (settings.WeatherUnits == 1)
        return true;
    if (settings.WeatherUnits == 2)
        return false;
    return RegionIsMetric();
}

} // namespace PlvWidgets
