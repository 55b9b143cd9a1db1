// "-test widgets weather ...": the cities table, coordinates, the forecast reader, the forecast cache and
// this PC's location, each run once on the command line.
#include "diagnostics/WidgetsCommands.h"

#include "webdata/Location.h"
#include "webdata/Weather.h"

#include <cstdio>

namespace PlvTest {

namespace {

// Upper limit handed to FindCities. The cities= figure comes from CityCount instead, so it does
// not depend on the search text.
constexpr size_t CityLines = 10;

// Splits the 64-bit count over the two halves of a FILETIME: the first cast keeps the low 32 bits,
// the shift brings down the high 32. No time zone is applied. A time of 0 comes out as the first
// day of the year 1601; if the conversion fails, the zeroed fields are returned.
SYSTEMTIME SystemTimeOf(uint64_t time)
{
    FILETIME file{(DWORD)time, (DWORD)(time >> 32)};
    SYSTEMTIME system{};
    FileTimeToSystemTime(&file, &system);
    return system;
}

int Cities(Args& args)
{
    const std::vector<PlvWeather::City> found = PlvWeather::FindCities(args[2], CityLines);
    Print("cities=%d found=%d", (int)PlvWeather::CityCount(), (int)found.size());
    for (const PlvWeather::City& city : found)
        Print("city name=%s country=%s lat=%.4f lon=%.4f population=%lld", Ascii(city.name).c_str(),
              Ascii(city.country).c_str(), city.latitude, city.longitude, (long long)city.population);
    return 0;
}

// Text that cannot be read still exits with 0; the ok= field carries the outcome.
int LatLon(Args& args)
{
    double latitude = 0, longitude = 0;
    const bool ok = PlvWeather::ParseLatLon(args[2], latitude, longitude);
    Print("ok=%s lat=%.4f lon=%.4f", Bit(ok), latitude, longitude);
    return 0;
}

int Parse(Args& args)
{
    uint64_t now = 0;
    // The fourth word is optional and sets the time the forecast is read at. Without it now stays
    // 0 and is passed on as such.
    if (args.size() == 4 && !PlvWeather::ParseForecastTime(Ascii(args[3]), now))
        return Usage();
    // Only json is filled, from the file, so the parser gets its input in the same type that Get
    // hands it after a fetch.
    PlvWeather::ForecastCache cache;
    if (!ReadWholeFile(args[2], cache.json)) {
        Print("read=0");
        return 1;
    }
    PlvWeather::Forecast forecast;
    std::wstring error;
    const bool ok = PlvWeather::ParseForecast(cache, forecast, &error, now);
    Print("ok=%s error=%s now temp=%.1f symbol=%s rain=%.1f hours=%d days=%d", Bit(ok), Ascii(error).c_str(),
          forecast.temperature, Ascii(forecast.symbol).c_str(), forecast.precipitation, (int)forecast.hours.size(),
          (int)forecast.days.size());
    for (const PlvWeather::ForecastHour& hour : forecast.hours)
        Print("hour %s temp=%.1f symbol=%s", FormatTime(hour.time).c_str(), hour.temperature,
              Ascii(hour.symbol).c_str());
    const std::wstring symbols = PlvWeather::SymbolsFolder();
    for (const PlvWeather::ForecastDay& day : forecast.days) {
        // Only a plain code names a file: a downloaded "..\x" never reaches outside the folder.
        const bool file = PlvWeather::IsSymbolCode(day.symbol) &&
                          GetFileAttributesW((symbols + L"\\" + day.symbol + L".png").c_str()) != INVALID_FILE_ATTRIBUTES;
        Print("day %s min=%.1f max=%.1f symbol=%s rain=%.1f symbolfile=%s", FormatTime(day.date).c_str(), day.minimum,
              day.maximum, Ascii(day.symbol).c_str(), day.precipitation, Bit(file));
    }
    return ok ? 0 : 1;
}

int Get(Args& args)
{
    double latitude = 0, longitude = 0;
    // The two words are joined with a comma so that the parser behind latlon checks them: 59.9 and
    // 10.7 become "59.9,10.7".
    if (!PlvWeather::ParseLatLon(std::wstring(args[2]) + L"," + args[3], latitude, longitude))
        return Usage();
    // Rounds both values in place before their first use, so the fetch, the Nordic test and the
    // next fetch time all work on the same position.
    PlvWeather::RoundLatLon(latitude, longitude, false);
    // Only the word "net" turns the flag on. Another fifth word is taken as if it were absent and
    // does not end in the usage.
    const bool network = args.size() == 5 && IsWord(args[4], L"net");
    const PlvWeather::ForecastCache cache = PlvWeather::FetchForecast(latitude, longitude, network);
    PlvWeather::Forecast forecast;
    // With no bytes the parser is not called, and the line shows parsed=0 and days=0. The exit
    // code is 0 either way.
    const bool parsed = !cache.json.empty() && PlvWeather::ParseForecast(cache, forecast);
    Print("asked=%s bytes=%d error=%s nordic=%s nextallowed=%s lastmodified=%s parsed=%s days=%d",
          Bit(cache.fetchedNow), (int)cache.json.size(), Ascii(cache.error).c_str(),
          Bit(PlvWeather::IsNordic(latitude, longitude)),
          FormatTime(SystemTimeOf(PlvWeather::NextFetchTime(latitude, longitude))).c_str(),
          Ascii(cache.lastModified).c_str(), Bit(parsed), (int)forecast.days.size());
    return 0;
}

int Here(Args&)
{
    bool ok = false;
    double latitude = 0, longitude = 0;
    std::wstring error;
    // The block carries the addresses of this function's locals, so these must stay alive for as
    // long as the thread may write to them.
    auto* block = new PlvLocation::PositionArgs{&ok, &latitude, &longitude, &error};
    HANDLE thread = CreateThread(nullptr, 0, PlvLocation::PositionThread, block, 0, nullptr);
    if (!thread) {
        // Taken before the delete and the Print, as either could replace the thread's last error.
        const DWORD code = GetLastError();
        delete block;
        Print("ok=0 lat=0.0 lon=0.0 error=the location thread could not be started (error %lu)", (unsigned long)code);
        return 1;
    }
    // Waits without a time limit: returning earlier would leave the thread writing to dead locals.
    // Once the thread has started, this function neither reads nor frees the block.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    Print("ok=%s lat=%.1f lon=%.1f error=%s", Bit(ok), latitude, longitude, Ascii(error).c_str());
    return 0;
}

} // namespace

// The counts include the words "weather" and the subcommand, so "weather latlon TEXT" is 3. The
// first row with the right word decides: a wrong count gives the usage at once, without trying
// further rows.
int WidgetsWeather(Args& args)
{
    struct Word {
        const wchar_t* word;
        size_t minCount, maxCount;
        int (*run)(Args&);
    } static const Words[] = {
        {L"cities", 3, 3, Cities}, {L"latlon", 3, 3, LatLon}, {L"parse", 3, 4, Parse},
        {L"get", 4, 5, Get},       {L"here", 2, 2, Here},
    };
    if (args.size() < 2)
        return Usage();
    for (const Word& word : Words) {
        if (IsWord(args[1], word.word))
            return args.size() >= word.minCount && args.size() <= word.maxCount ? word.run(args) : Usage();
    }
    return Usage();
}

} // namespace PlvTest
