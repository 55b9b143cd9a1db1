#pragma once
// The weather widget's data: the table of cities beside the executable and the place lookup over it,
// the per-place forecast cache with its polite fetch, the forecast document reader, and the symbol
// pictures.
#include "webdata/ForecastRecords.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace PlvWeather {

// ---- Cities and places ----

struct City {
    std::wstring name;
    std::wstring country;
    double latitude = 0;
    double longitude = 0;
    int64_t population = 0;
    std::wstring region;   // a readable first-level division ("MO"), from the line's seventh field; may be empty
};

// The rows in file order with the matching keys of their name and of their second name.
struct CityTable {
    std::vector<City> rows;
    std::vector<std::wstring> nameKeys;
    std::vector<std::wstring> secondKeys;
};

// Fills the table from the bytes of a cities file; lines of fewer than six TAB-separated fields are skipped.
void ParseCities(const std::string& bytes, CityTable& table);
// The table of "<program folder>\Weather\cities.txt", read once per process by the first caller on any
// thread; a missing, empty or 16 MiB file gives an empty table.
const CityTable& Cities();
size_t CityCount();
// Rows whose name or second name begins with the typed name (accents and case ignored): those named just
// so first, then the others, each in file order; "name, cc" keeps only the country cc, and "name, region,
// cc" as the place list writes a line, only that region of it.
std::vector<City> FindCities(const CityTable& table, const std::wstring& typed, size_t maxCount);
std::vector<City> FindCities(const std::wstring& typed, size_t maxCount);
// The one row whose whole name (or second name) the text is, with its ", cc" (and region) as a line of the
// place list gives it; false when no row or more than one is so named, or when the country is left out.
[[nodiscard]] bool FindPlace(const CityTable& table, const std::wstring& typed, City& city);
[[nodiscard]] bool FindPlace(const std::wstring& typed, City& city);
// "lat; lon" (decimal commas allowed), "lat,lon" or "lat lon"; the outputs are written only on success.
[[nodiscard]] bool ParseLatLon(const std::wstring& text, double& latitude, double& longitude);
// Four decimals, or two when coarse; halves away from zero.
void RoundLatLon(double& latitude, double& longitude, bool coarse);
// Decomposed, without combining marks, lower case.
std::wstring NormalizeName(const std::wstring& text);
// The running executable's folder, without a trailing backslash.
std::wstring ProgramFolder();
// Tests only: another folder stands for the executable's (the symbols and the cities table); empty restores it.
void SetProgramFolderForTests(const std::wstring& folder);

// ---- The forecast cache and the fetch ----

struct ForecastCache {
    std::string json;       // the stored or newly fetched document
    uint64_t fetched = 0;   // FILETIME (UTC) of the last attempt that reached the service
    uint64_t expires = 0;   // no download before this FILETIME (UTC)
    std::wstring lastModified;
    std::wstring error;     // the user's text when this call's download failed
    bool fetchedNow = false;
    // How the last attempt failed, as the meta file keeps it ("status 500", "error 12175", "unreached",
    // "timeout", "empty", "page" (a web page came instead), "unread <the reader's text>"); empty after a
    // good answer. Kept as a code, not as the user's text, so a language chosen later shows it in that
    // language.
    std::string failure;
    // FILETIME (UTC) before which the service is not asked again after an answer that was not its own
    // (a sign-in page, an empty or unreadable body, a failed handshake); 0 otherwise.
    uint64_t retry = 0;
    uint64_t next = 0;      // FILETIME (UTC) before which the service is not asked; 0 when due now
};

// The user's text for a failure code of the meta file; empty for an empty or unknown code.
std::wstring FailureText(const std::string& failure);
// "MET Norway's answer was not understood: " and the reader's text, translated, as a sentence.
std::wstring UnreadText(const std::wstring& readerError);

// The cached forecast of the place, fetched again first when the network is allowed and the place is
// due. Blocking; for worker threads.
ForecastCache FetchForecast(double latitude, double longitude, bool network);
// LocalAppData + "\TAVIK\Pilvandor\Weather\" + the place's cache name; empty when the folder is unknown.
std::wstring CachePath(double latitude, double longitude);
// The earliest FILETIME of the next download; 0 when the place was never fetched.
uint64_t NextFetchTime(double latitude, double longitude);
// Inside the box where the service updates often (latitudes 53..72, longitudes -10..35).
bool IsNordic(double latitude, double longitude);
// The whole file when it has at most 2 MiB; false and empty otherwise.
[[nodiscard]] bool ReadCacheFile(const std::wstring& path, std::string& bytes);
// fetched, expires, lastModified, failure and retry of "<base>.meta"; missing keys stay 0 or empty.
void ReadMeta(const std::wstring& basePath, ForecastCache& cache);
[[nodiscard]] bool WriteMeta(const std::wstring& basePath, const ForecastCache& cache);
// "TAVIK-Start-Menu/<version>.<build> (+<contact>)", made once per process.
const std::wstring& UserAgent();
// "https://" + the service's host, or what a test set.
std::wstring ServiceBase();
// Tests only: the loopback server stands for the service ("http://127.0.0.1:P"); empty restores it.
void SetServiceBaseForTests(const std::wstring& base);

// ---- The forecast document ----

struct JsonValue {
    enum Kind : int32_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };
    int32_t kind = Null;
    double number = 0;
    bool flag = false;
    std::string text;
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;
};

struct JsonReader {
    const std::string& bytes;
    size_t at = 0;
};

void SkipJsonSpace(JsonReader& reader);
// A string at the reader's double quote, escapes resolved into UTF-8.
[[nodiscard]] bool ParseJsonString(JsonReader& reader, std::string& text);
// One value at depth (the root at 0); deeper than 64, an unfinished value or a number that is not
// finite fails.
[[nodiscard]] bool ParseJsonValue(JsonReader& reader, JsonValue& value, int depth);
// The value reached through the member names (the first member of each name), or null.
const JsonValue* JsonPath(const JsonValue* value, std::initializer_list<const char*> names);
// A string value's bytes as UTF-16 units, one each; anything else is empty.
std::wstring JsonText(const JsonValue* value);
// "YYYY-MM-DDTHH:MM[:SS]..." as UTC.
[[nodiscard]] bool ParseForecastTime(const std::string& text, uint64_t& time);
uint64_t Now();

// Reads the cached document at the UTC FILETIME time (0: now) into the forecast; the error is one of
// three plain English texts.
[[nodiscard]] bool ParseForecast(const ForecastCache& cache, Forecast& forecast, std::wstring* error = nullptr,
                                 uint64_t time = 0);

// ---- Symbols ----

// The symbol's picture scaled to a square, centred in the rectangle; false when nothing was painted.
bool DrawSymbol(HDC dc, const std::wstring& code, const RECT& rect);
// Frees every cached picture; the next draw reads the files again.
void FreeSymbols();
std::wstring SymbolsFolder();
// A code the forecast may name a picture with: 1 to 64 of a-z, 0-9 and "_". Any other text (a
// downloaded "..\..\x") never becomes a path.
bool IsSymbolCode(const std::wstring& code);
// The service's licence page for its data.
std::wstring CreditLink();

} // namespace PlvWeather
