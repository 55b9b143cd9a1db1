#include "webdata/Weather.h"

#include "base/App.h"
#include "base/Lang.h"
#include "base/Sync.h"
#include "webdata/CacheFiles.h"
#include "webdata/Http.h"

#include <shlobj.h>
#include <winhttp.h>

#include <cstdio>
#include <cwchar>

namespace PlvWeather {

namespace {

constexpr const wchar_t* ServiceHost = L"api.met.no";
constexpr const wchar_t* ContactAddress = L"https://tavik.app/start-menu";
constexpr uint64_t MaxCacheBytes = 2 * 1024 * 1024;
constexpr uint64_t Hour = 36000000000ULL;
constexpr uint64_t NordicInterval = 18000000000ULL;
constexpr uint64_t Interval = 108000000000ULL;
// How long an answer that was not the service's own (a sign-in page, an empty or broken body, a failed
// TLS handshake) keeps the service from being asked again: the widget's own refresh time.
constexpr uint64_t RetryWait = 6000000000ULL;

// Never destroyed: a forecast's fetch is never waited for, and may still ask while the process ends.
struct ServiceBaseOverride {
    PlvSync::Lock lock;
    std::wstring base;
};
ServiceBaseOverride& TheOverride()
{
    static ServiceBaseOverride* const given = new ServiceBaseOverride;
    return *given;
}

std::wstring PlaceText(const wchar_t* format, double latitude, double longitude)
{
    wchar_t text[160];
    swprintf(text, 160, format, latitude, longitude);
    return text;
}

uint64_t ReadUnsigned(const std::string& text)
{
    return _strtoui64(text.c_str(), nullptr, 10);
}

bool HttpTime(const std::wstring& text, uint64_t& time)
{
    SYSTEMTIME system{};
    FILETIME file{};
    if (text.empty() || !WinHttpTimeToSystemTime(text.c_str(), &system) || !SystemTimeToFileTime(&system, &file))
        return false;
    time = ((uint64_t)file.dwHighDateTime << 32) | file.dwLowDateTime;
    return true;
}

uint64_t NextTime(const ForecastCache& cache, double latitude, double longitude)
{
    uint64_t next = 0;
    if (cache.fetched != 0) {
        next = cache.fetched + (IsNordic(latitude, longitude) ? NordicInterval : Interval);
        next = next > cache.expires ? next : cache.expires;
    }
    return next > cache.retry ? next : cache.retry;
}

// The meta file is ASCII: every unit outside 32..126 is left out.
template <typename Text>
std::string Printable(const Text& text)
{
    std::string printable;
    for (auto unit : text) {
        if (unit >= 32 && unit <= 126)
            printable += (char)unit;
    }
    return printable;
}

// A body that begins with a markup tag (after white space and a byte order mark) is a web page, never
// a forecast: a network's sign-in page or a proxy's notice answered in the service's place.
bool IsPage(const std::string& body)
{
    size_t at = body.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t' || body[at] == '\r' || body[at] == '\n'))
        at++;
    return at < body.size() && body[at] == '<';
}

} // namespace

std::wstring FailureText(const std::string& failure)
{
    const size_t space = failure.find(' ');
    const std::string kind = failure.substr(0, space);
    const std::wstring value = space == std::string::npos ? std::wstring()
                                                          : std::wstring(failure.begin() + space + 1, failure.end());
    if (kind == "unreached")
        return PlvLang::Translate(L"MET Norway could not be reached: is this PC on the internet, and does its "
                                  L"firewall let TAVIK Start Menu out?");
    if (kind == "timeout")
        return PlvLang::Translate(L"MET Norway did not answer in time.");
    if (kind == "error" && !value.empty()) {
        // A secure connection that failed is named by its cause; the number stays for whoever helps.
        const uint32_t code = static_cast<uint32_t>(wcstoul(value.c_str(), nullptr, 10));
        // The service, or whatever answered in its place, was reached: only its answer was refused.
        if (code == PlvHttp::ErrorTooLarge)
            return PlvLang::Translate(L"The answer is too large.");
        const std::wstring cause = PlvHttp::SecureFailureText(code);
        if (!cause.empty())
            return PlvLang::Format(L"The secure connection to MET Norway failed (error %1). %2", value, cause);
        return PlvLang::Format(L"MET Norway not reached (error %1).", value);
    }
    if (kind == "status" && !value.empty())
        return PlvLang::Format(L"MET Norway answered %1.", value);
    if (kind == "empty")
        return PlvLang::Translate(L"MET Norway's answer was empty.");
    if (kind == "page")
        return PlvLang::Translate(L"The answer was a web page, not MET Norway's forecast: this network may ask you to "
                                  L"sign in first, in a browser.");
    if (kind == "unread")
        return UnreadText(value);
    return {};
}

std::wstring UnreadText(const std::wstring& readerError)
{
    // The reader's texts are English phrases, translated here as the sentence's part; the note may go
    // on with another sentence after this one.
    return PlvLang::Format(L"MET Norway's answer was not understood: %1",
                           std::wstring(PlvLang::Translate(readerError.c_str())) + L".");
}

std::wstring ServiceBase()
{
    ServiceBaseOverride& given = TheOverride();
    std::lock_guard<PlvSync::Lock> lock(given.lock);
    return given.base.empty() ? std::wstring(L"https://") + ServiceHost : given.base;
}

void SetServiceBaseForTests(const std::wstring& base)
{
    ServiceBaseOverride& given = TheOverride();
    std::lock_guard<PlvSync::Lock> lock(given.lock);
    given.base = base;
}

std::wstring CreditLink()
{
    return std::wstring(L"https://") + ServiceHost + L"/doc/License";
}

const std::wstring& UserAgent()
{
    // Never destroyed: fetch threads may still run while the process exits.
    static const std::wstring* const agent = [] {
        wchar_t text[96];
        swprintf(text, 96, L"TAVIK-Start-Menu/%.1f.%d (+%ls)", PlvApp::VersionNumber(), (int)PlvApp::BuildNumber(),
                 ContactAddress);
        return new std::wstring(text);
    }();
    return *agent;
}

std::wstring CachePath(double latitude, double longitude)
{
    wchar_t* folder = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)) && folder)
        path = std::wstring(folder) + L"\\TAVIK\\Pilvandor\\Weather\\" +
               PlvWidgets::CacheName(PlaceText(L"%.4f,%.4f", latitude, longitude));
    CoTaskMemFree(folder);
    return path;
}

bool IsNordic(double latitude, double longitude)
{
    return latitude >= 53 && latitude <= 72 && longitude >= -10 && longitude <= 35;
}

uint64_t NextFetchTime(double latitude, double longitude)
{
    const std::wstring base = CachePath(latitude, longitude);
    if (base.empty())
        return 0;
    ForecastCache cache;
    ReadMeta(base, cache);
    return NextTime(cache, latitude, longitude);
}

bool ReadCacheFile(const std::wstring& path, std::string& bytes)
{
    bytes.clear();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && (uint64_t)size.QuadPart <= MaxCacheBytes;
    if (ok && size.QuadPart > 0) {
        bytes.resize((size_t)size.QuadPart);
        DWORD got = 0;
        ok = ReadFile(file, bytes.data(), (DWORD)bytes.size(), &got, nullptr) && got == bytes.size();
    }
    CloseHandle(file);
    if (!ok)
        bytes.clear();
    return ok;
}

void ReadMeta(const std::wstring& basePath, ForecastCache& cache)
{
    std::string text;
    if (!ReadCacheFile(basePath + L".meta", text))
        return;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "fetched")
            cache.fetched = ReadUnsigned(value);
        else if (key == "expires")
            cache.expires = ReadUnsigned(value);
        else if (key == "lastmodified")
            cache.lastModified.assign(value.begin(), value.end());
        else if (key == "failure")
            cache.failure = value;
        else if (key == "retry")
            cache.retry = ReadUnsigned(value);
    }
    for (wchar_t& unit : cache.lastModified)
        unit = (wchar_t)(unsigned char)unit;
}

bool WriteMeta(const std::wstring& basePath, const ForecastCache& cache)
{
    char numbers[96];
    snprintf(numbers, sizeof(numbers), "fetched=%llu\r\nexpires=%llu\r\n", (unsigned long long)cache.fetched,
             (unsigned long long)cache.expires);
    std::string text = numbers + ("lastmodified=" + Printable(cache.lastModified) + "\r\n");
    // Lines after the three: readers that know only those pass over them.
    const std::string failure = Printable(cache.failure);
    if (!failure.empty())
        text += "failure=" + failure + "\r\n";
    if (cache.retry != 0)
        text += "retry=" + std::to_string(cache.retry) + "\r\n";
    return PlvWidgets::WriteCacheFile(basePath + L".meta", text);
}

ForecastCache FetchForecast(double latitude, double longitude, bool network)
{
    ForecastCache cache;
    const std::wstring base = CachePath(latitude, longitude);
    if (base.empty()) {
        cache.error = PlvLang::Translate(L"No folder for the forecast (LOCALAPPDATA).");
        return cache;
    }
    ReadMeta(base, cache);
    if (!ReadCacheFile(base + L".json", cache.json))
        cache.json.clear();
    const uint64_t now = Now();
    const uint64_t next = NextTime(cache, latitude, longitude);
    cache.next = now < next ? next : 0;
    if (!network || now < next)
        return cache;

    const std::wstring url =
        ServiceBase() + PlaceText(L"/weatherapi/locationforecast/2.0/compact?lat=%.4f&lon=%.4f", latitude, longitude);
    PlvHttp::Request request;
    request.userAgent = UserAgent();
    if (!cache.json.empty())
        request.ifModifiedSince = cache.lastModified;
    const PlvHttp::Result result = PlvHttp::Download(url, 15000, MaxCacheBytes, request);
    cache.fetchedNow = true;
    cache.failure.clear();
    cache.retry = 0;
    uint64_t expires = 0;
    const bool hasExpires = HttpTime(result.expires, expires);

    // Only the service's own answers (a forecast, 304, its 4xx and 5xx) count as a visit and wait the
    // interval. Anything else may be a network that is not yet open (a hotel's sign-in page, a failed
    // handshake, an empty or broken body): the entry stays due, asked again after a short wait.
    bool served = false;
    if (result.error == 0 && (result.status == 200 || result.status == 203)) {
        ForecastCache fresh;
        fresh.json = result.body;
        Forecast forecast;
        std::wstring readerError;
        // Only a document the reader accepts replaces the last good forecast: a proxy's or a portal's
        // page answered with 200 must not destroy it.
        if (result.body.empty()) {
            cache.failure = "empty";
        } else if (IsPage(result.body)) {
            cache.failure = "page";
        } else if (!ParseForecast(fresh, forecast, &readerError)) {
            cache.failure = "unread " + Printable(readerError);
        } else if (PlvWidgets::WriteCacheFile(base + L".json", result.body)) {
            served = true;
            cache.json = result.body;
            cache.expires = hasExpires ? expires : now + Hour;
            cache.lastModified = result.lastModified;
        } else {
            // The new Last-Modified must not sit beside the old document: the service would answer 304
            // and the old forecast would pass for current. The new one is still shown this time.
            served = true;
            cache.json = result.body;
        }
    } else if (result.error == 0 && result.status == 304) {
        served = true;
        if (hasExpires)
            cache.expires = expires;
    } else if (result.error == 0 && result.status >= 400 && result.status <= 599) {
        served = true;
        cache.failure = "status " + std::to_string(result.status);
    } else if (result.error == PlvHttp::ErrorTimeout) {
        cache.failure = "timeout";
    } else if (PlvHttp::IsNotReached(result.error)) {
        cache.failure = "unreached";
    } else if (result.error != 0) {
        cache.failure = "error " + std::to_string(result.error);
    } else {
        cache.failure = "status " + std::to_string((int32_t)result.status);
    }
    if (served)
        cache.fetched = now;
    else if (!PlvHttp::IsNotReached(result.error))
        cache.retry = now + RetryWait;
    // A network that failed keeps the entry due at once: the service itself was not asked.
    // The failure stays with the entry until the next attempt, so that the widget can name it while the
    // service is not asked again; a good answer clears it.
    cache.error = FailureText(cache.failure);
    // A failed meta write leaves the entry due, which only asks the service again early.
    (void)WriteMeta(base, cache);
    const uint64_t again = NextTime(cache, latitude, longitude);
    cache.next = now < again ? again : 0;
    return cache;
}

} // namespace PlvWeather
