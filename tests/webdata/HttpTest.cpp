#include "base/App.h"
#include "webdata/Http.h"

#include "Loopback.h"
#include "Tasks.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using PlvTestSupport::LoopbackServer;

// The bytes the server's routes send: 0..250 over and over.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++)
        bytes[i] = (char)(i % 251);
    return bytes;
}

class HttpDownload : public testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<LoopbackServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    static PlvHttp::Result Fetch(const std::wstring& path, const PlvHttp::Request& request = {},
                                 int32_t timeoutMs = 15000)
    {
        return PlvHttp::Download(server_->Url(path), timeoutMs, 4 * 1024 * 1024, request);
    }

    static std::unique_ptr<LoopbackServer> server_;
};

std::unique_ptr<LoopbackServer> HttpDownload::server_;

// A download given up at its time-out: not before it (less the early slack of the system's timers), and
// within twice it, which leaves a busy machine its turns while a wait that outlived the time-out, for a
// slow server that goes on for seconds to days, fails.
void ExpectEndedAtTheTimeout(DWORD took, int32_t timeoutMs, DWORD earlyMs)
{
    EXPECT_GE(took, static_cast<DWORD>(timeoutMs) - earlyMs);
    EXPECT_LT(took, 2 * static_cast<DWORD>(timeoutMs));
}

TEST(HttpNormalizeUrl, TrimsFourBlanksAndMapsTheCalendarSchemes)
{
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"  http://example.org/a \r\n", L"http://example.org/a"},
        {L"\t\nhttps://example.org/\t", L"https://example.org/"},
        {L"webcal://example.org/cal.ics", L"https://example.org/cal.ics"},
        {L"WebCals://example.org/cal.ics", L"https://example.org/cal.ics"},
        {L" \r\nwebcal:x\n", L"https:x"},
        {L"webcals:", L"https:"},
        {L"webca", L"webca"},
        {L"http://example.org/webcal:a", L"http://example.org/webcal:a"},
        // Only the four blanks: a no-break space is part of the address.
        {L"\u00a0http://a/", L"\u00a0http://a/"},
        {L"   ", L""},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvHttp::NormalizeUrl(c.in), c.out) << testing::PrintToString(std::wstring(c.in));
}

TEST(HttpIsNotReached, ExactlyTheFourUnreachableErrors)
{
    struct Case {
        uint32_t error;
        bool notReached;
    } cases[] = {
        {12002, true}, {12007, true}, {12029, true}, {12030, true}, {0, false},     {223, false},
        {12006, false}, {10060, false}, {12001, false}, {12031, false}, {8, false}, {31, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvHttp::IsNotReached(c.error), c.notReached) << c.error;
}

TEST_F(HttpDownload, BodiesArriveWholeUpToTheLimit)
{
    struct Case {
        const wchar_t* path;
        uint32_t error;
        uint32_t status;
        size_t bytes;
    } cases[] = {
        {L"/exact", 0, 200, 4194304},  // exactly the limit
        {L"/over", 223, 200, 0},       // one byte more: nothing handed back
        {L"/chunked", 0, 200, 100000}, // no length, in chunks
        {L"/close", 0, 200, 70000},    // ended by closing the connection
        {L"/cut", 12030, 200, 0},      // closed after 200 of the 100,000 bytes it announced
        {L"/missing", 0, 404, 8},      // the status is not judged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        const PlvHttp::Result result = Fetch(c.path);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.status, c.status);
        ASSERT_EQ(result.body.size(), c.bytes);
        if (c.status == 200 && c.bytes > 0) {
            EXPECT_TRUE(result.body == Pattern(c.bytes)) << "the body's bytes differ from what was sent";
        }
        EXPECT_EQ(result.finalUrl, server_->Url(c.path));
    }
}

TEST_F(HttpDownload, NotModifiedGivesItsStatusAndBothDateTexts)
{
    const PlvHttp::Result result = Fetch(L"/notmodified");
    EXPECT_EQ(result.error, 0u);
    EXPECT_EQ(result.status, 304u);
    EXPECT_TRUE(result.body.empty());
    EXPECT_EQ(result.expires, L"Thu, 01 Jan 2037 00:00:00 GMT");
    EXPECT_EQ(result.lastModified, L"Wed, 21 Oct 2015 07:28:00 GMT");
}

TEST_F(HttpDownload, AnExpiresOf128CharactersComesBackEmpty)
{
    const PlvHttp::Result whole = Fetch(L"/expires127");
    EXPECT_EQ(whole.error, 0u);
    EXPECT_EQ(whole.expires, std::wstring(127, L'E'));
    const PlvHttp::Result cut = Fetch(L"/expires128");
    EXPECT_EQ(cut.error, 0u);
    EXPECT_EQ(cut.status, 200u);
    EXPECT_EQ(cut.body, "x");
    EXPECT_TRUE(cut.expires.empty());
    EXPECT_TRUE(cut.lastModified.empty());
}

TEST_F(HttpDownload, TheServerSeesTheRequestAsSent)
{
    const size_t before = server_->Log().size();
    // No path asks for "/".
    const PlvHttp::Result plain = PlvHttp::Download(L" http://127.0.0.1:" + std::to_wstring(server_->Port()) + L"\r\n",
                                                    15000, 4096, {});
    EXPECT_EQ(plain.error, 0u);
    EXPECT_EQ(plain.body, "root");
    std::string log = server_->Log().substr(before);
    EXPECT_EQ(log.rfind("GET / HTTP/1.1\n", 0), 0u) << log;
    EXPECT_NE(log.find("\nUser-Agent: TAVIK Start Menu\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("If-Modified-Since"), std::string::npos) << log;
    // Wine cannot decode a compressed answer, so it must ask for none.
    if (PlvApp::RunsUnderWine()) {
        EXPECT_NE(log.find("\nAccept-Encoding: identity\n"), std::string::npos) << log;
    }

    const size_t middle = server_->Log().size();
    PlvHttp::Request request;
    request.userAgent = L"Forecast reader/1.0";
    request.ifModifiedSince = L"Wed, 21 Oct 2015 07:28:00 GMT";
    EXPECT_EQ(Fetch(L"/", request).error, 0u);
    log = server_->Log().substr(middle);
    EXPECT_NE(log.find("\nUser-Agent: Forecast reader/1.0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nIf-Modified-Since: Wed, 21 Oct 2015 07:28:00 GMT\n"), std::string::npos) << log;
}

TEST_F(HttpDownload, ARedirectIsFollowed)
{
    const size_t before = server_->Log().size();
    const PlvHttp::Result result = Fetch(L"/moved");
    EXPECT_EQ(result.error, 0u);
    EXPECT_EQ(result.status, 200u);
    EXPECT_EQ(result.body, "the target's bytes");
    const std::string log = server_->Log().substr(before);
    EXPECT_NE(log.find("GET /target HTTP/1.1\n"), std::string::npos) << log;
    // Wine does not answer the final-address query: the requested address stands in.
    EXPECT_EQ(result.finalUrl, server_->Url(PlvApp::RunsUnderWine() ? L"/moved" : L"/target"));
}

TEST_F(HttpDownload, OtherSchemesAreRefusedWithoutTraffic)
{
    const size_t before = server_->Log().size();
    for (const std::wstring& url : {L"ftp://127.0.0.1:" + std::to_wstring(server_->Port()) + L"/x",
                                    std::wstring(L"file:///C:/windows/win.ini")}) {
        const PlvHttp::Result result = PlvHttp::Download(url, 15000, 4096, {});
        EXPECT_EQ(result.error, 12006u) << testing::PrintToString(url);
        EXPECT_EQ(result.status, 0u);
        EXPECT_TRUE(result.finalUrl.empty());
    }
    EXPECT_EQ(server_->Log().size(), before);
}

TEST_F(HttpDownload, UnreachableServersGiveTheirErrorsAtOnce)
{
    const int closed = PlvTestSupport::ClosedPort();
    ASSERT_NE(closed, 0);
    struct Case {
        std::wstring url;
        uint32_t error;
    } cases[] = {
        {L"http://127.0.0.1:" + std::to_wstring(closed) + L"/", 12029},
        {L"http://no-such-host.invalid/feed", 12007},
    };
    // Given a minute, the error comes in a fraction of it: a download that waited for its time-out
    // would take all of it.
    const int32_t timeoutMs = 60000;
    for (const Case& c : cases) {
        const DWORD start = GetTickCount();
        const PlvHttp::Result result = PlvHttp::Download(c.url, timeoutMs, 4096, {});
        EXPECT_EQ(result.error, c.error) << testing::PrintToString(c.url);
        EXPECT_EQ(result.status, 0u);
        EXPECT_TRUE(PlvHttp::IsNotReached(result.error));
        EXPECT_LT(GetTickCount() - start, static_cast<DWORD>(timeoutMs / 2));
    }
}

TEST_F(HttpDownload, ASilentServerEndsInTheTimeout)
{
    // "never": the connection is taken and nothing is answered; "stall": headers and a tenth of the
    // body, then silence. Both end within the time-out as 12002, with no body.
    struct Case {
        const wchar_t* path;
        uint32_t status;
    } cases[] = {{L"/never", 0}, {L"/stall", 200}};
    const int32_t timeoutMs = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        const DWORD start = GetTickCount();
        const PlvHttp::Result result = Fetch(c.path, {}, timeoutMs);
        const DWORD took = GetTickCount() - start;
        EXPECT_EQ(result.error, 12002u);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(result.body.empty());
        ExpectEndedAtTheTimeout(took, timeoutMs, 500);
    }
}

// The time given is the whole download's: a server that sends a byte of its body every quarter of a
// second, with each wait far within any step's time-out, is given up when the time is over.
TEST_F(HttpDownload, ADripFedBodyIsGivenUpAtTheDownloadsTime)
{
    const int32_t timeoutMs = 3000;
    const DWORD start = GetTickCount();
    const PlvHttp::Result result = Fetch(L"/drip", {}, timeoutMs);
    const DWORD took = GetTickCount() - start;
    EXPECT_EQ(result.error, 12002u);
    EXPECT_EQ(result.status, 200u);
    EXPECT_TRUE(result.body.empty());
    ExpectEndedAtTheTimeout(took, timeoutMs, 100); // the whole body would take 25,000 s
}

// The time given holds over the whole request: a server that drips its headers a byte at a time (200 s
// of them), or a chain of eleven redirects that each answer after 0.7 s (8.4 s), is given up when the
// time is over, and the next download is served at once.
TEST_F(HttpDownload, SlowHeadersAndSlowRedirectsEndAtTheDownloadsTime)
{
    const int32_t timeoutMs = 3000;
    for (const wchar_t* path : {L"/dripheaders", L"/chain/1"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(path)));
        const size_t before = server_->Log().size();
        const DWORD start = GetTickCount();
        const PlvHttp::Result result = Fetch(path, {}, timeoutMs);
        const DWORD took = GetTickCount() - start;
        EXPECT_EQ(result.error, 12002u);
        EXPECT_TRUE(result.body.empty());
        ExpectEndedAtTheTimeout(took, timeoutMs, 100); // the chain would take 8.4 s
        if (std::wstring(path) == L"/chain/1") {
            // The chain was being followed when the time ran out, not refused at its first link.
            EXPECT_NE(server_->Log().find("GET /chain/2 HTTP/1.1\n", before), std::string::npos);
        }

        // The slow server goes on sending for minutes (or a link of the chain for 0.7 s): a download
        // that waited for the one given up would be served after it, far past the time-out.
        const DWORD again = GetTickCount();
        const PlvHttp::Result next = Fetch(L"/");
        EXPECT_EQ(next.error, 0u);
        EXPECT_EQ(next.body, "root");
        EXPECT_LT(GetTickCount() - again, static_cast<DWORD>(timeoutMs));
    }
}

// Downloads' lives, many times over: answers that come before the time is over, at it and after
// it, so that the end of the exchange races the caller's wait, the close from outside and the grace
// wait after it; now and then a server that never answers leaves its exchange to end alone. A lock
// or a wait that can be left shut shows as a run that does not end.
// Only a hang ends the wait for a loop of many downloads: it goes on while some round of it ends within
// a minute, however long a busy machine makes the whole (at a load of 50 on 8 cores, ten minutes).
template <typename Tally>
bool EndsWhileRoundsGoOn(PlvTestSupport::Task<Tally>& loop, const std::atomic<int>& rounds)
{
    int seen = -1;
    while (!loop.Ended(std::chrono::minutes(1))) {
        const int now = rounds.load();
        if (now == seen)
            return false;
        seen = now;
    }
    return true;
}

TEST_F(HttpDownload, TenThousandDownloadsRacingTheirTimeAllEnd)
{
    constexpr int Rounds = 10000;
    // A server of its own that outlives the rounds on a busy machine (the suite's ends after three
    // minutes when a test dies before stopping it).
    LoopbackServer server(1800);
    ASSERT_NE(server.Port(), 0);
    struct Tally {
        int answered = 0, timedOut = 0, other = 0, neverAnswered = 0;
        std::string firstOther;
    };
    std::atomic<int> round{0};
    PlvTestSupport::Task<Tally> loop([&] {
        Tally tally;
        const int32_t timeouts[] = {1, 2, 4, 8, 15000};
        for (int i = 0; i < Rounds; i++, round++) {
            const bool never = i % 500 == 250;
            const std::wstring path = never ? L"/never/" + std::to_wstring(i) : L"/";
            const PlvHttp::Result result =
                PlvHttp::Download(server.Url(path), never ? 1 : timeouts[i % 5], 4096, {});
            if (result.error == 0 && result.status == 200 && result.body == "root" && !never) {
                tally.answered++;
            } else if (result.error == 12002 && result.body.empty()) {
                tally.timedOut++;
                tally.neverAnswered += never ? 1 : 0;
            } else {
                if (!tally.other)
                    tally.firstOther = "round " + std::to_string(i) + ": error " + std::to_string(result.error) +
                                       ", status " + std::to_string(result.status);
                tally.other++;
            }
        }
        return tally;
    });
    ASSERT_TRUE(EndsWhileRoundsGoOn(loop, round)) << "the loop hung in round " << round.load();
    const Tally tally = loop.get();
    EXPECT_EQ(tally.other, 0) << tally.firstOther;
    EXPECT_EQ(tally.answered + tally.timedOut, Rounds);
    EXPECT_EQ(tally.neverAnswered, Rounds / 500);
    // The downloads given the usual time are answered: the loopback server takes milliseconds.
    EXPECT_GE(tally.answered, Rounds / 5);

    // The next download after them all is served as any other.
    const PlvHttp::Result next = PlvHttp::Download(server.Url(L"/"), 15000, 4096, {});
    EXPECT_EQ(next.error, 0u);
    EXPECT_EQ(next.body, "root");
}

// Downloads cut by their time beside downloads given all the time they need, on threads of their own. Wine
// gives a closed handle's value to the next handle opened: an exchange cut in its body that went on calling on
// its request's value read another download's body, set its time-outs to nothing or closed it, and a cut
// download came back as answered in full with part of its body.
TEST_F(HttpDownload, ACutDownloadLeavesTheOthersRequestsAlone)
{
    constexpr int Threads = 8;
    constexpr int Rounds = 300;
    LoopbackServer server(1800);
    ASSERT_NE(server.Port(), 0);
    const std::string body = Pattern(100000); // what /chunked sends, in pieces of 8 KiB
    struct Tally {
        int whole = 0, cut = 0, other = 0;
        std::string firstOther;
    };
    std::vector<PlvTestSupport::Task<Tally>> loops;
    std::atomic<int> rounds{0};
    for (int t = 0; t < Threads; t++) {
        loops.emplace_back([&server, &body, &rounds, t] {
            Tally tally;
            // Over the time the body takes (about 40 ms under Wine), so that most cuts come inside it,
            // between two of the exchange's calls or in one of them.
            const int32_t timeouts[] = {10, 20, 30, 45, 60};
            auto count = [&](const char* which, int round, const PlvHttp::Result& result, bool mayBeCut) {
                if (result.error == 0 && result.status == 200 && result.body == body)
                    tally.whole++;
                else if (mayBeCut && result.error == 12002 && result.body.empty())
                    tally.cut++;
                else if (!tally.other++)
                    tally.firstOther = std::string(which) + " download of round " + std::to_string(round) +
                                       ": error " + std::to_string(result.error) + ", status " +
                                       std::to_string(result.status) + ", " + std::to_string(result.body.size()) +
                                       " bytes";
            };
            const std::wstring url = server.Url(L"/chunked");
            for (int i = 0; i < Rounds; i++) {
                count("a short", i, PlvHttp::Download(url, timeouts[(i + t) % 5], 1 << 20, {}), true);
                count("a long", i, PlvHttp::Download(url, 60000, 1 << 20, {}), false);
                rounds++;
            }
            return tally;
        });
    }
    int whole = 0, cut = 0;
    for (PlvTestSupport::Task<Tally>& loop : loops) {
        ASSERT_TRUE(EndsWhileRoundsGoOn(loop, rounds)) << "a loop hung after " << rounds.load() << " rounds";
        const Tally tally = loop.get();
        EXPECT_EQ(tally.other, 0) << tally.firstOther;
        whole += tally.whole;
        cut += tally.cut;
    }
    EXPECT_EQ(whole + cut, 2 * Threads * Rounds);
    // The short times did cut: a test whose every download ended in time would show nothing.
    EXPECT_GT(cut, 0);
}

} // namespace
