#include "webdata/WeatherSymbols.h"

namespace PlvWeather {

std::wstring CreditLink()
{
    // The symbols and their credit arrive with the forecast reader; until then there is no page to open.
    return L"";
}

void FreeSymbols()
{
    // No symbol picture is cached yet.
}

} // namespace PlvWeather
