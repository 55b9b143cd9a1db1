// The forecast cache and its fetch against the loopback server standing in for the service, with the
// cache in the prefix's own local application data folder (each case removes the entries it uses).
#include "webdata/Weather.h"

#include "base/Lang.h"
#include "webdata/Http.h"

#include "Loopback.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstdio>
#include <memory>

using namespace PlvTestSupport;

namespace {

// Times are in FILETIME units of 100 nanoseconds: 60 seconds times 10,000,000 make 600,000,000.
constexpr uint64_t Minute = 600000000ULL;
// An hour is 36,000,000,000 units, more than 32 bits hold, so sums with it have to stay in
// uint64_t.
constexpr uint64_t Hour = 60 * Minute;

// Degrees, with north and east positive.
struct Place {
    double latitude, longitude;
};
constexpr Place Oslo = {59.9139, 10.7522}; // inside the box of frequent updates
// Inside the box that IsNordic tests, so an entry may be asked for again 30 minutes after the last
// visit.
constexpr Place North = {60, 10};
// South of the box, where the interval is 3 hours. The same age can thus be due at North and not
// yet due here.
constexpr Place South = {40, 10};

// Replaces the whole file and reports success when every byte was written, so that a half-made
// cache entry fails the test's setup and does not look like a fault of the fetch.
bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // Empty content skips the write: written stays 0, equals the size, and an empty file counts as
    // success.
    const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// Gives a UTC hour in the same units as the cache's times. Utc(2024, 6, 1, 12) is
// 133,617,168,000,000,000. The fields are not checked, and a date that SystemTimeToFileTime
// refuses leaves the zeroed FILETIME, so the result is 0.
uint64_t Utc(int year, int month, int day, int hour)
{
    SYSTEMTIME system = {};
    system.wYear = (WORD)year;
    system.wMonth = (WORD)month;
    system.wDay = (WORD)day;
    system.wHour = (WORD)hour;
    FILETIME file = {};
    SystemTimeToFileTime(&system, &file);
    return ((uint64_t)file.dwHighDateTime << 32) | file.dwLowDateTime;
}

// One server serves the whole suite, while its answer and the cache entries are set up afresh for
// each case. The server's log keeps growing across cases, which is why the tests note its length
// before a fetch and read what came after.
class WeatherFetch : public testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<LoopbackServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so without a listening server
        // no case goes on to fetch. TearDown still runs.
        ASSERT_NE(server_->Port(), 0);
        // This has to come before any fetch, as it is what points the requests at the loopback
        // server.
        PlvWeather::SetServiceBaseForTests(L"http://127.0.0.1:" + std::to_wstring(server_->Port()));
        forecast_ = ReadFileBytes(SourcePath("tests/webdata/weather/forecast.json"));
        ASSERT_FALSE(forecast_.empty());
        // The default is a forecast with neither Expires nor Last-Modified; a case that needs them
        // calls Answer again.
        Answer(200, "", forecast_);
        // Clears what a run that was broken off may have left, since TearDown did not run then. An
        // old entry could keep the first fetch from being due.
        RemoveEntries();
    }

    // The service base outlives the test object, so it is reset here and does not keep naming the
    // port of a server that ends with the suite.
    void TearDown() override
    {
        RemoveEntries();
        PlvWeather::SetServiceBaseForTests(L"");
    }

    // Covers the document, its meta and the temporary file of both, for every place the cases use.
    // A new place has to be added to the list, or its entry outlives the test. Failed deletions
    // are ignored because most of these files are usually absent.
    static void RemoveEntries()
    {
        for (Place place : {Oslo, North, South}) {
            const std::wstring base = PlvWeather::CachePath(place.latitude, place.longitude);
            for (const wchar_t* end : {L".json", L".meta", L".json.tmp", L".meta.tmp"})
                DeleteFileW((base + end).c_str());
        }
    }

    // What the service answers next.
    static void Answer(int status, const std::string& headers, const std::string& body)
    {
        // The three values are replaced together and stay until the next call, so a case with
        // empty headers does not inherit those of the case before it.
        server_->SetFile(L"forecast.status", std::to_string(status));
        server_->SetFile(L"forecast.headers", headers);
        server_->SetFile(L"forecast.body", body);
    }

    // A cached entry as an earlier run left it.
    static void Store(Place place, const std::string& json, uint64_t fetched, uint64_t expires, const char* modified)
    {
        const std::wstring base = PlvWeather::CachePath(place.latitude, place.longitude);
        // An ASSERT in a helper returns from the helper alone. The test goes on after a failed
        // Store, and its later failures may come from this one.
        ASSERT_FALSE(base.empty());
        // Cuts the path at its last backslash and creates the folder with its parents. The result
        // is ignored because an existing folder is reported as an error too; a folder that really
        // is missing shows at the write below.
        SHCreateDirectoryExW(nullptr, base.substr(0, base.rfind(L'\\')).c_str(), nullptr);
        // Empty json means that no document is written, not that one is removed. A document
        // already there stays beside the new meta, and a caller who wants none has to call
        // RemoveEntries first.
        if (!json.empty()) {
            ASSERT_TRUE(WriteBytes(base + L".json", json));
        }
        // Two numbers of at most 20 digits, an HTTP date of 29 characters and the fixed text come
        // to about 104 characters, so 200 leave room; a much longer date would be cut by snprintf.
        char meta[200];
        snprintf(meta, sizeof(meta), "fetched=%llu\r\nexpires=%llu\r\nlastmodified=%s\r\n",
                 (unsigned long long)fetched, (unsigned long long)expires, modified);
        ASSERT_TRUE(WriteBytes(base + L".meta", meta));
    }

    // Reads the files themselves and not through FetchForecast, so a test can tell what was kept
    // on disk from what the fetch returned. The two differ when a write fails.
    static PlvWeather::ForecastCache Stored(Place place)
    {
        PlvWeather::ForecastCache cache;
        const std::wstring base = PlvWeather::CachePath(place.latitude, place.longitude);
        PlvWeather::ReadMeta(base, cache);
        cache.json = ReadFileBytes(base + L".json");
        return cache;
    }

    // The requests the server saw since the mark.
    static std::string LogSince(size_t mark) { return server_->Log().substr(mark); }

    static std::unique_ptr<LoopbackServer> server_;
    std::string forecast_;
};

// A static member that is not inline needs this one definition outside the class.
std::unique_ptr<LoopbackServer> WeatherFetch::server_;

TEST(WeatherCache, EntriesAreNamedAfterTheRoundedPlace)
{
    const std::wstring base = PlvWeather::CachePath(59.9139, 10.7522);
    ASSERT_GT(base.size(), 17u);
    // The 35 characters are 10 for \Pilvandor, 8 for \Weather and 17 for the last backslash with
    // 16 hex digits. A change in how the name is made would orphan the entries users already have,
    // so the exact name is pinned.
    EXPECT_EQ(base.substr(base.size() - 35), L"\\Pilvandor\\Weather\\8177dfeecb4cbb62");
    const std::wstring zero = PlvWeather::CachePath(0, 0);
    // Latitude 0, longitude 0 is a place like any other and gets an entry of its own.
    EXPECT_EQ(zero.substr(zero.size() - 17), L"\\919c1165d5969dbd");
    // The corners belong to the box: 53 to 72 degrees of latitude and -10 to 35 of longitude, both
    // ends included. The two cases after them lie one ten-thousandth of a degree outside.
    EXPECT_TRUE(PlvWeather::IsNordic(53, -10));
    EXPECT_TRUE(PlvWeather::IsNordic(72, 35));
    EXPECT_FALSE(PlvWeather::IsNordic(52.9999, 10));
    EXPECT_FALSE(PlvWeather::IsNordic(60, 35.0001));
    EXPECT_EQ(PlvWeather::CreditLink(), L"https://api.met.no/doc/License");
}

TEST_F(WeatherFetch, FirstFetchAsksPolitelyAndStoresTheAnswer)
{
    Answer(200, "Expires: Sat, 01 Jun 2024 12:00:00 GMT\nLast-Modified: Sat, 01 Jun 2024 09:12:30 GMT\n", forecast_);
    // The position in the log from which this test's request begins.
    const size_t mark = server_->Log().size();
    const uint64_t before = PlvWeather::Now();
    const PlvWeather::ForecastCache cache = PlvWeather::FetchForecast(Oslo.latitude, Oslo.longitude, true);
    const std::string log = LogSince(mark);
    // rfind with position 0 can match at the very start alone, so this asks whether the log begins
    // with the request line.
    EXPECT_EQ(log.rfind("GET /weatherapi/locationforecast/2.0/compact?lat=59.9139&lon=10.7522 HTTP/1.1\n", 0), 0u)
        << log;
    const size_t agent = log.find("\nUser-Agent: TAVIK-Start-Menu/1.0.197 (+");
    ASSERT_NE(agent, std::string::npos) << log;
    // Skips 13 characters, the line break and "User-Agent: ", and ends before the next line break,
    // leaving the header's value.
    const std::string agentLine = log.substr(agent + 13, log.find('\n', agent + 1) - agent - 13);
    EXPECT_LE(agentLine.size(), 95u);
    // The closing bracket shows that the value arrived whole within the length limit.
    EXPECT_EQ(agentLine.back(), ')');
    // Nothing is stored yet, so there is no document that a 304 could confirm.
    EXPECT_EQ(log.find("If-Modified-Since"), std::string::npos) << log;

    EXPECT_TRUE(cache.fetchedNow);
    EXPECT_EQ(cache.error, L"");
    EXPECT_EQ(cache.json, forecast_);
    EXPECT_EQ(cache.expires, Utc(2024, 6, 1, 12));
    EXPECT_EQ(cache.lastModified, L"Sat, 01 Jun 2024 09:12:30 GMT");
    EXPECT_GE(cache.fetched, before);
    const PlvWeather::ForecastCache stored = Stored(Oslo);
    EXPECT_EQ(stored.json, forecast_);
    EXPECT_EQ(stored.fetched, cache.fetched);
    EXPECT_EQ(stored.expires, cache.expires);
    EXPECT_EQ(stored.lastModified, cache.lastModified);
    // The Expires of June 2024 is already past, so the interval decides: 30 minutes after the
    // visit inside the box.
    EXPECT_EQ(PlvWeather::NextFetchTime(Oslo.latitude, Oslo.longitude), cache.fetched + 30 * Minute);

    // At once again: not due, nothing asked, the stored forecast; without the network likewise.
    const size_t again = server_->Log().size();
    for (bool network : {true, false}) {
        const PlvWeather::ForecastCache next = PlvWeather::FetchForecast(Oslo.latitude, Oslo.longitude, network);
        EXPECT_FALSE(next.fetchedNow);
        EXPECT_EQ(next.json, forecast_);
        EXPECT_EQ(next.lastModified, cache.lastModified);
    }
    // Covers both rounds of the loop, with and without the network.
    EXPECT_EQ(LogSince(again), "");
}

TEST_F(WeatherFetch, AsksOnlyWhenTheEntryIsDue)
{
    // Taken once, so that the ages of all cases refer to the same moment. They keep a minute's
    // distance from the limits, which the run time of the loop does not use up.
    const uint64_t now = PlvWeather::Now();
    // An entry is due once both the interval since the last visit and its Expires have passed.
    // North after 31 minutes is asked, but not when Expires is still an hour ahead; South after 2
    // hours is not asked, and after 3 hours and a minute it is.
    struct Case {
        Place place;
        uint64_t fetchedAgo;
        uint64_t expiresIn; // 0: none stored
        bool document;
        bool asked;
        bool conditional;
    } cases[] = {
        {South, 2 * Hour, 0, true, false, false},
        {South, 3 * Hour + Minute, 0, true, true, true},
        {North, 2 * Hour, 0, true, true, true},
        {North, 31 * Minute, 0, true, true, true},
        {North, 29 * Minute, 0, true, false, false},
        {North, 31 * Minute, Hour, true, false, false},
        {North, 31 * Minute, 0, false, true, false}, // no document: no If-Modified-Since
    };
    for (const Case& c : cases) {
        // Needed for the case without a document, because Store would leave the previous round's
        // document in place.
        RemoveEntries();
        Store(c.place, c.document ? forecast_ : "", now - c.fetchedAgo, c.expiresIn ? now + c.expiresIn : 0,
              "Sat, 01 Jun 2024 09:12:30 GMT");
        const size_t mark = server_->Log().size();
        const PlvWeather::ForecastCache cache = PlvWeather::FetchForecast(c.place.latitude, c.place.longitude, true);
        const std::string log = LogSince(mark);
        const std::string label = std::to_string(c.place.latitude) + " ago " + std::to_string(c.fetchedAgo / Minute);
        EXPECT_EQ(cache.fetchedNow, c.asked) << label;
        // The flag in the result and the server's log are compared separately, so a fetch that
        // claims a visit it did not make, or hides one, is found.
        EXPECT_EQ(!log.empty(), c.asked) << label << "\n" << log;
        EXPECT_EQ(log.find("\nIf-Modified-Since: Sat, 01 Jun 2024 09:12:30 GMT\n") != std::string::npos, c.conditional)
            << label << "\n" << log;
    }
}

// Only the service's own answers (a forecast, 304, 4xx, 5xx) move the time of the last visit and so wait
// the interval; a network that fails leaves the entry due at once, and an answer that is not the service's
// forecast (a sign-in page, an empty or oversized body, a status of no meaning here) asks again in 10
// minutes. The last good forecast stays in every failing case.
TEST_F(WeatherFetch, AnswersKeepOrReplaceTheForecast)
{
    // Four hours is beyond the 30 minutes of this place, so the entry is due in every case.
    const uint64_t old = PlvWeather::Now() - 4 * Hour;
    // The added space keeps the JSON valid but makes the old document differ from the one served,
    // so the comparison shows which of them is in the cache.
    const std::string oldJson = forecast_ + " ";
    const std::string later = "Expires: Thu, 01 Jan 2037 00:00:00 GMT\n";
    const std::wstring unreachable = L"MET Norway could not be reached: is this PC on the internet, and does its "
                                     L"firewall let TAVIK Start Menu out?";
    enum Visit { Served, Unreached, NotTheService };
    struct Case {
        const char* label;
        int status;
        std::string headers;
        std::string body;
        bool closedPort;
        std::wstring error;
        bool replaced; // the new document and its Last-Modified
        Visit visit;
        uint64_t expires;
    } cases[] = {
        {"200", 200, later + "Last-Modified: Mon, 03 Jun 2024 08:00:00 GMT\n", forecast_, false, L"", true, Served,
         Utc(2037, 1, 1, 0)},
        {"304 with Expires", 304, later, "", false, L"", false, Served, Utc(2037, 1, 1, 0)},
        {"304 without", 304, "", "", false, L"", false, Served, 5},
        {"500", 500, later, "oops", false, L"MET Norway answered 500.", false, Served, 5},
        {"404", 404, "", "gone", false, L"MET Norway answered 404.", false, Served, 5},
        {"closed port", 200, "", forecast_, true, unreachable, false, Unreached, 5},
        // Reached, and its answer refused for its size: said as such, not as a service not reached.
        {"too large", 200, "", std::string(2 * 1024 * 1024 + 1, ' '), false, L"The answer is too large.", false,
         NotTheService, 5},
        {"empty 200", 200, later, "", false, L"MET Norway's answer was empty.", false, NotTheService, 5},
        // A portal's page never replaces the last good forecast, and is not taken for the service's answer.
        {"HTML 200", 200, later, "\xEF\xBB\xBF \r\n<!DOCTYPE html><html>Sign in to the network</html>", false,
         L"The answer was a web page, not MET Norway's forecast: this network may ask you to sign in first, in a "
         L"browser.",
         false, NotTheService, 5},
        {"JSON not a forecast", 200, later, "{\"type\":\"Feature\"}", false,
         L"MET Norway's answer was not understood: not a forecast (no time series).", false, NotTheService, 5},
        {"204", 204, "", "", false, L"MET Norway answered 204.", false, NotTheService, 5},
    };
    for (const Case& c : cases) {
        RemoveEntries();
        // The expiry of 5 is long past and easily recognised: finding 5 afterwards means the
        // stored value was left alone. The 500 case sends an Expires header and still expects 5.
        Store(Oslo, oldJson, old, 5, "Sat, 01 Jun 2024 09:12:30 GMT");
        Answer(c.status, c.headers, c.body);
        if (c.closedPort)
            PlvWeather::SetServiceBaseForTests(L"http://127.0.0.1:" + std::to_wstring(ClosedPort()));
        const uint64_t before = PlvWeather::Now();
        const PlvWeather::ForecastCache cache = PlvWeather::FetchForecast(Oslo.latitude, Oslo.longitude, true);
        const uint64_t after = PlvWeather::Now();
        // Restored at once, so that the next case reaches the server again after the closed port.
        PlvWeather::SetServiceBaseForTests(L"http://127.0.0.1:" + std::to_wstring(server_->Port()));
        const PlvWeather::ForecastCache stored = Stored(Oslo);
        // True for failed visits as well: it says that a visit was tried, and the error says how
        // it ended.
        EXPECT_TRUE(cache.fetchedNow) << c.label;
        EXPECT_EQ(cache.error, c.error) << c.label;
        EXPECT_EQ(cache.json, c.replaced ? forecast_ : oldJson) << c.label;
        EXPECT_EQ(stored.json, cache.json) << c.label;
        const std::wstring modified = c.replaced ? L"Mon, 03 Jun 2024 08:00:00 GMT" : L"Sat, 01 Jun 2024 09:12:30 GMT";
        EXPECT_EQ(stored.lastModified, modified) << c.label;
        EXPECT_EQ(stored.expires, c.expires) << c.label;
        const uint64_t next = PlvWeather::NextFetchTime(Oslo.latitude, Oslo.longitude);
        // The result carries 0 when the next time is not in the future, as with the closed port,
        // and otherwise the same time that NextFetchTime reads from the stored entry.
        EXPECT_EQ(cache.next, next > after ? next : 0) << c.label << ": the time the widget names";
        if (c.visit == Served) {
            EXPECT_GE(stored.fetched, before) << c.label;
            EXPECT_EQ(stored.retry, 0u) << c.label;
            EXPECT_GE(next, before + 30 * Minute) << c.label << ": the interval inside the box";
        } else {
            EXPECT_EQ(stored.fetched, old) << c.label;
            if (c.visit == Unreached) {
                // The old visit was 4 hours ago and stays recorded, so the next time remains about
                // 3.5 hours in the past.
                EXPECT_LT(next, before) << c.label << ": due at once";
            } else {
                // The moment of the answer is not known exactly, so the 10 minutes are checked
                // against the times taken just before and just after the fetch.
                EXPECT_GE(next, before + 10 * Minute) << c.label;
                EXPECT_LE(next, after + 10 * Minute) << c.label;
            }
        }
    }

    // A handshake that fails (a plain server asked over TLS, as a network's own box may answer) is no
    // answer of the service either; its code is the system's (12157 under Wine).
    RemoveEntries();
    Store(Oslo, oldJson, old, 5, "Sat, 01 Jun 2024 09:12:30 GMT");
    PlvWeather::SetServiceBaseForTests(L"https://127.0.0.1:" + std::to_wstring(server_->Port()));
    const uint64_t before = PlvWeather::Now();
    const PlvWeather::ForecastCache cache = PlvWeather::FetchForecast(Oslo.latitude, Oslo.longitude, true);
    PlvWeather::SetServiceBaseForTests(L"http://127.0.0.1:" + std::to_wstring(server_->Port()));
    EXPECT_EQ(cache.error.rfind(L"The secure connection to MET Norway failed (error ", 0), 0u) << Printable(cache.error);
    // Named by its cause, not by its number alone.
    const std::wstring code = cache.error.substr(50, cache.error.find(L')') - 50);
    // The cause begins three characters after the bracket, past "). ". It is looked up from the
    // code found in the message, so the test holds whichever code the system reports. The 50 used
    // to cut out the code is the length of the sentence up to the number.
    EXPECT_EQ(cache.error.substr(cache.error.find(L"). ") + 3), PlvHttp::SecureFailureText(std::stoul(code)))
        << Printable(cache.error);
    EXPECT_EQ(cache.json, oldJson);
    EXPECT_EQ(Stored(Oslo).fetched, old);
    EXPECT_GE(cache.next, before + 10 * Minute);
}

// Every failure the cache keeps becomes the user's sentence whole in the language shown: the secure
// connection's failures by their cause, the reader's phrases translated inside the sentence that names
// them, a web page said to be no forecast of the service.
TEST(WeatherFailureText, EveryFailureIsASentenceOfItsOwnLanguage)
{
    // A null german leaves that case to the English comparison. The failure is the short form that
    // the cache keeps, and the sentence is made from it when shown.
    struct Case {
        const char* failure;
        const wchar_t* english;
        const wchar_t* german;
    } cases[] = {
        {"error 12157",
         L"The secure connection to MET Norway failed (error 12157). No secure connection could be agreed on with "
         L"the other side.",
         L"Die sichere Verbindung zu MET Norway ist fehlgeschlagen (Fehler 12157). Mit der Gegenseite lie\u00DF sich "
         L"keine sichere Verbindung vereinbaren."},
        {"error 12037",
         L"The secure connection to MET Norway failed (error 12037). The certificate received has expired or is not "
         L"valid yet: is this PC's clock right?",
         L"Die sichere Verbindung zu MET Norway ist fehlgeschlagen (Fehler 12037). Das erhaltene Zertifikat ist "
         L"abgelaufen oder noch nicht g\u00FCltig: Geht die Uhr dieses PCs richtig?"},
        {"error 12045",
         L"The secure connection to MET Norway failed (error 12045). The certificate received comes from an "
         L"authority that this PC does not trust.",
         nullptr},
        {"error 12175",
         L"The secure connection to MET Norway failed (error 12175). The certificate received was not accepted.",
         nullptr},
        {"error 12188",
         L"The secure connection to MET Norway failed (error 12188). The secure connection to the proxy server "
         L"failed.",
         nullptr},
        {"error 223", L"The answer is too large.", L"Die Antwort ist zu gro\u00DF."},
        {"error 31", L"MET Norway not reached (error 31).", L"MET Norway nicht erreicht (Fehler 31)."},
        {"page",
         L"The answer was a web page, not MET Norway's forecast: this network may ask you to sign in first, in a "
         L"browser.",
         nullptr},
        {"unread not a forecast (unreadable JSON)",
         L"MET Norway's answer was not understood: not a forecast (unreadable JSON).",
         L"Die Antwort von MET Norway wurde nicht verstanden: keine Vorhersage (unlesbares JSON)."},
        {"unread not a forecast (no readable step)",
         L"MET Norway's answer was not understood: not a forecast (no readable step).",
         L"Die Antwort von MET Norway wurde nicht verstanden: keine Vorhersage (kein lesbarer Zeitschritt)."},
        {"", L"", L""},
    };
    // Index 0 is the language of the source texts, so a German index of 0 or below would make the
    // comparison meaningless.
    const int german = PlvLang::IndexOfCode(L"de");
    ASSERT_GT(german, 0);
    for (const Case& c : cases) {
        // Set in every round, because a case with a German text leaves German selected.
        PlvLang::UseForTests(0);
        EXPECT_EQ(PlvWeather::FailureText(c.failure), c.english) << c.failure;
        if (c.german) {
            PlvLang::UseForTests(static_cast<unsigned>(german));
            EXPECT_EQ(PlvWeather::FailureText(c.failure), c.german) << c.failure;
        }
    }
    // An answer too large is told in every language, also where an older run stored its number.
    for (unsigned language = 0; language < PlvLang::Count(); language++) {
        PlvLang::UseForTests(language);
        const std::wstring told = PlvWeather::FailureText("error 223");
        const std::string code = Printable(PlvLang::Info(language).code);
        EXPECT_EQ(told, PlvLang::TranslateInto(language, L"The answer is too large.")) << code;
        // Language 0 is skipped because there the sentence is meant to equal its source text.
        if (language > 0) {
            EXPECT_NE(told, L"The answer is too large.") << code << ": not translated";
        }
    }
    // The chosen language outlasts this test, and other tests here compare English messages.
    PlvLang::UseForTests(0);
    // Not one of the secure connection's failures: no cause to name.
    for (uint32_t other : {0u, 12002u, 12029u, 12150u, 223u})
        EXPECT_EQ(PlvHttp::SecureFailureText(other), L"") << other;
}

TEST_F(WeatherFetch, AnswerWithoutExpiresIsDueAgainAfterAnHourAtTheEarliest)
{
    // The literal is split after \xE9 because a hex escape takes in every hex digit that follows,
    // and the 00 would become part of it. \xFC needs no split, as M is not a hex digit.
    Answer(200, "Last-Modified: Mon, 03 Jun 2024 08:00:\xE9" "00 G\xFCMT\n", forecast_);
    const PlvWeather::ForecastCache cache = PlvWeather::FetchForecast(South.latitude, South.longitude, true);
    EXPECT_EQ(cache.error, L"");
    // Without an Expires header the entry is given one, an hour after the visit.
    EXPECT_EQ(cache.expires, cache.fetched + Hour);
    // Outside the box the interval of 3 hours is later than the hour.
    EXPECT_EQ(PlvWeather::NextFetchTime(South.latitude, South.longitude), cache.fetched + 3 * Hour);
    // Characters outside printable ASCII are left out of the meta.
    const std::string meta = ReadFileBytes(PlvWeather::CachePath(South.latitude, South.longitude) + L".meta");
    // The surrounding line breaks make this a match of the whole line: the two foreign bytes are
    // gone and the rest of the date has closed up to 08:00:00 GMT.
    EXPECT_NE(meta.find("\r\nlastmodified=Mon, 03 Jun 2024 08:00:00 GMT\r\n"), std::string::npos) << meta;
}

// A document that could not be written must not leave the new Last-Modified beside the old document:
// the service would answer 304 and the old forecast would pass for current.
TEST_F(WeatherFetch, FailedDocumentWriteKeepsTheOldConditionalRequest)
{
    const std::string oldJson = forecast_ + " ";
    // An hour is past the 30 minutes of this place and the expiry is past too, so the fetch below
    // does ask.
    Store(Oslo, oldJson, PlvWeather::Now() - Hour, 5, "Sat, 01 Jun 2024 09:12:30 GMT");
    Answer(200, "Expires: Thu, 01 Jan 2037 00:00:00 GMT\nLast-Modified: Mon, 03 Jun 2024 08:00:00 GMT\n", forecast_);
    const std::wstring base = PlvWeather::CachePath(Oslo.latitude, Oslo.longitude);
    // Share mode 0 keeps the name open for this handle alone, so the fetch cannot open its
    // temporary document file while the handle is held.
    HANDLE held = CreateFileW((base + L".json.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const PlvWeather::ForecastCache cache = PlvWeather::FetchForecast(Oslo.latitude, Oslo.longitude, true);
    // Closed and then deleted, so that the second fetch below can write its document.
    CloseHandle(held);
    DeleteFileW((base + L".json.tmp").c_str());
    EXPECT_TRUE(cache.fetchedNow);
    EXPECT_EQ(cache.json, forecast_); // shown this time
    PlvWeather::ForecastCache stored = Stored(Oslo);
    // Document, Last-Modified and Expires all stay as they were. The new Expires of 2037 beside
    // the old document would keep it from being replaced for years.
    EXPECT_EQ(stored.json, oldJson);
    EXPECT_EQ(stored.lastModified, L"Sat, 01 Jun 2024 09:12:30 GMT");
    EXPECT_EQ(stored.expires, 5u);

    // Due again: the request still names the old document's time.
    Store(Oslo, "", 1, 5, "Sat, 01 Jun 2024 09:12:30 GMT");
    // The Store above passed no document, so the old one is still on disk, and its presence is
    // what makes the next request conditional.
    const size_t mark = server_->Log().size();
    PlvWeather::FetchForecast(Oslo.latitude, Oslo.longitude, true);
    EXPECT_NE(LogSince(mark).find("\nIf-Modified-Since: Sat, 01 Jun 2024 09:12:30 GMT\n"), std::string::npos)
        << LogSince(mark);
    // With the temporary name free again, the same answer now replaces the old document.
    EXPECT_EQ(Stored(Oslo).json, forecast_);
}

} // namespace
