#pragma once
// The forecast as the weather widget paints it: the service's values condensed to the current step,
// the coming hours and one line per local day (degrees Celsius, millimetres).
#include <windows.h>

#include <string>
#include <vector>

namespace PlvWeather {

struct ForecastHour {
    SYSTEMTIME time{}; // local
    double temperature = 0;
    std::wstring symbol;
};

struct ForecastDay {
    SYSTEMTIME date{}; // local, time fields 0
    double minimum = 0;
    double maximum = 0;
    std::wstring symbol;
    double precipitation = 0;
};

struct Forecast {
    bool valid = false;
    FILETIME updated{}; // UTC; 0 when unknown
    double temperature = 0;
    std::wstring symbol;
    double precipitation = 0;
    std::vector<ForecastHour> hours;
    std::vector<ForecastDay> days;
};

} // namespace PlvWeather
