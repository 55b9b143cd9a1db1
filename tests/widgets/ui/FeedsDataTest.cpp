// The news feeds' data path against the loopback server, with the cache in the prefix's own local
// application data folder (each case removes the files it made).
#include "widgets/ui/FeedsData.h"
#include "webdata/Weather.h"
#include "widgets/ui/Kinds.h"

#include "base/Files.h"
#include "base/Lang.h"
#include "base/Payloads.h"
#include "base/Sync.h"

#include "Loopback.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace PlvTestSupport;

namespace {

// The first link is absolute and the second relative, so one feed shows both that a link is kept
// and that it is completed. The cases count on exactly these two items.
const char GoodFeed[] = "<rss version=\"2.0\"><channel><title>Good</title>"
                        "<item><title>First</title><link>http://a.example/1</link></item>"
                        "<item><title>Second</title><link>/2</link></item></channel></rss>";

// The name the cache must use, worked out here from the address: FNV-1a over the UTF-16 units.
std::wstring ExpectedName(const std::wstring& address)
{
    // The hash is worked out here rather than taken from the code under test, so a change of the
    // naming there shows as a failure. With no units the loop does not run and the name is this
    // start value.
    uint64_t hash = 0x14650fb0739d0383ULL;
    for (wchar_t unit : address) {
        // The cast keeps the unit at its 16 bits before it is mixed in. The xor comes before the
        // multiplication; the other order would give other names.
        hash ^= (uint16_t)unit;
        hash *= 0x100000001b3ULL;
    }
    wchar_t name[32];
    // Sixteen digits with leading zeros, four characters of ending and the terminator make 21,
    // which fits the 32 of the buffer.
    swprintf(name, 32, L"%016llx.xml", (unsigned long long)hash);
    return name;
}

// Empty when the folder cannot be found, so a caller has to check for that before building a path
// on it.
std::wstring LocalAppData()
{
    wchar_t* folder = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)))
        path = folder;
    // The shell's string is the caller's to free whether the call worked or not; freeing a null
    // pointer does nothing.
    CoTaskMemFree(folder);
    return path;
}

// Replaces the whole content of the file. A failed ASSERT leaves only this helper, not the case
// that called it, which then goes on with the failure recorded.
void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Printable(path);
    DWORD written = 0;
    // Empty bytes skip WriteFile, since CREATE_ALWAYS has already cut the file to nothing.
    ASSERT_TRUE(bytes.empty() || WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr));
    CloseHandle(file);
}

// Feed and error are kept side by side because they do not exclude each other: a failed download
// can come with the headlines of the cached copy.
struct Read {
    PlvFeeds::Feed feed;
    std::wstring error;
};

// Starts from an empty Read on each call, so headlines or an error of an earlier read cannot pass
// for the result of this one.
Read ReadFeed(const std::wstring& address, bool network)
{
    Read read;
    PlvWidgets::ReadFeedDocument(address, network, read.feed, read.error);
    return read;
}

std::vector<std::wstring> Titles(const PlvFeeds::Feed& feed)
{
    std::vector<std::wstring> titles;
    for (const PlvFeeds::Item& item : feed.items)
        titles.push_back(item.title);
    return titles;
}

const wchar_t NotReached[] =
    L"The server could not be reached: is this PC on the internet, and does its firewall let TAVIK Start Menu out?";

// One loopback server serves the whole suite, so a file set by one case is still there for the
// next; cases that depend on a file being absent remove it first. The cache files are kept per
// case in made_ and deleted in TearDown, also when an ASSERT ended the case early.
class FeedsData : public testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<LoopbackServer>(); }
    // Stops the server at the end of the suite instead of leaving it to the destruction of static
    // objects.
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override
    {
        for (const std::wstring& path : made_) {
            DeleteFileW(path.c_str());
            // A write that was broken off may have left its ".tmp" beside the cache file, so both
            // names are deleted.
            DeleteFileW((path + L".tmp").c_str());
        }
        ResetProgramKey();
    }
    // The cache file of the address, removed again after the case.
    std::wstring CacheOf(const std::wstring& address)
    {
        // Noted before the case reads anything, so the file is removed however the case ends. It
        // is deleted at once as well: a copy from an earlier run would otherwise be shown as
        // cached headlines.
        made_.push_back(PlvWidgets::FeedCachePath(address));
        DeleteFileW(made_.back().c_str());
        return made_.back();
    }

    static std::unique_ptr<LoopbackServer> server_;
    std::vector<std::wstring> made_;
};

std::unique_ptr<LoopbackServer> FeedsData::server_;

TEST_F(FeedsData, TheCacheFileIsNamedByTheExactAddress)
{
    const std::wstring folder = PlvWidgets::FeedsFolder();
    ASSERT_FALSE(LocalAppData().empty());
    EXPECT_EQ(folder, LocalAppData() + L"\\TAVIK\\Pilvandor\\Feeds");
    // The names are written out as literals. The second, third and fourth addresses differ only in
    // one capital or a trailing space and still get different files, so nothing is trimmed or
    // folded; the last has a unit above ASCII.
    struct Case {
        const wchar_t* address;
        const wchar_t* name;
    } cases[] = {
        {L"", L"14650fb0739d0383.xml"},
        {L"http://example.org/feed", L"6b064b1b2d4d1fe6.xml"},
        {L"http://example.org/Feed", L"ec194c2246bee8c6.xml"},
        {L"http://example.org/feed ", L"28d1652dfa0cfd72.xml"},
        {L"\u00e9", L"44bd12d473cccd1e.xml"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvWidgets::FeedCachePath(c.address), folder + L"\\" + c.name) << Printable(c.address);
}

TEST_F(FeedsData, AGoodAnswerIsCachedAndStaysWhenLaterAnswersAreNot)
{
    const std::wstring address = server_->Url(L"/file/news.xml");
    const std::wstring cache = CacheOf(address);
    EXPECT_EQ(cache, PlvWidgets::FeedsFolder() + L"\\" + ExpectedName(address));
    server_->SetFile(L"news.xml", GoodFeed);

    // The first read fills the cache that the failing reads below fall back on.
    Read read = ReadFeed(address, true);
    EXPECT_EQ(read.error, L"");
    EXPECT_EQ(read.feed.title, L"Good");
    EXPECT_EQ(Titles(read.feed), (std::vector<std::wstring>{L"First", L"Second"}));
    EXPECT_EQ(read.feed.items[1].link, server_->Url(L"/2")); // against the address that answered
    // The cache holds the bytes as the server sent them, not a feed written out again.
    EXPECT_EQ(ReadFileBytes(cache), GoodFeed);

    // An empty answer, a login page and a 404: the cached copy is shown with what went wrong, and kept.
    struct Later {
        const char* body; // nullptr: the file is gone (404)
        const wchar_t* error;
    } laters[] = {
        {"", L"Empty answer."},
        {"<html><body>Sign in to use this network</body></html>",
         L"Not a news feed: the document is not an RSS or Atom feed"},
        {"<rss><channel>", L"Not a news feed: the document is not well-formed XML"},
        {nullptr, L"The server answered 404."},
    };
    // The order is free except that nullptr removes the file. Each round must leave the cache as
    // it found it, or the next round would have no good copy to show.
    for (const Later& later : laters) {
        if (later.body)
            server_->SetFile(L"news.xml", later.body);
        else
            server_->RemoveFile(L"news.xml");
        read = ReadFeed(address, true);
        EXPECT_EQ(read.error, later.error);
        EXPECT_EQ(read.feed.title, L"Good");
        // The two titles come from the cached copy here, since none of these answers holds an
        // item.
        EXPECT_EQ(Titles(read.feed), (std::vector<std::wstring>{L"First", L"Second"})) << Printable(later.error);
        EXPECT_EQ(read.feed.items[1].link, server_->Url(L"/2")); // against the address itself
        EXPECT_EQ(ReadFileBytes(cache), GoodFeed) << Printable(later.error);
    }
    // An answer that is not kept must not leave a half-finished write behind either.
    EXPECT_FALSE(FileExists(cache + L".tmp"));

    // With the network off the cached copy is read without an error.
    read = ReadFeed(address, false);
    EXPECT_EQ(read.error, L"");
    EXPECT_EQ(read.feed.items.size(), 2u);
}

TEST_F(FeedsData, RelativeLinksOfADownloadResolveAgainstItsAddress)
{
    // One expected link lies under the server's root and the other under /f, the folder of the
    // document, so both the host and the path of the address count.
    const std::wstring address = server_->Url(L"/f/atom.xml");
    CacheOf(address);
    const Read read = ReadFeed(address, true);
    ASSERT_EQ(read.feed.items.size(), 2u) << Printable(read.error);
    EXPECT_EQ(read.feed.items[0].link, server_->Url(L"/posts/1"));
    EXPECT_EQ(read.feed.items[1].link, server_->Url(L"/f/2"));
}

TEST_F(FeedsData, WithoutADownloadTheCacheDecides)
{
    // A port on which nothing listens makes the connection fail at once, without a wait for a
    // timeout. Zero means that no such port was found.
    const int closed = ClosedPort();
    ASSERT_NE(closed, 0);
    const std::wstring address = L"http://127.0.0.1:" + std::to_wstring(closed) + L"/feed.xml";
    const std::wstring cache = CacheOf(address);

    // Nothing cached: an unreachable server says so; with the network off nothing is said.
    Read read = ReadFeed(address, true);
    EXPECT_EQ(read.error, NotReached);
    EXPECT_TRUE(read.feed.items.empty());
    read = ReadFeed(address, false);
    EXPECT_EQ(read.error, L"");
    EXPECT_EQ(read.feed.title, L"");
    EXPECT_TRUE(read.feed.items.empty());

    // Puts a copy in place without a download, so the unreachable server now has headlines to
    // stand beside its error.
    PlvWidgets::WriteCacheFile(cache, GoodFeed);
    read = ReadFeed(address, true);
    EXPECT_EQ(read.error, NotReached);
    EXPECT_EQ(Titles(read.feed), (std::vector<std::wstring>{L"First", L"Second"}));

    // A cached copy that is not a feed says so when nothing else went wrong.
    PlvWidgets::WriteCacheFile(cache, "<html><body>not a feed</body></html>");
    // The network is off here so that the reader's complaint is the only one; with it on, the
    // unreachable server would be a second thing to report.
    read = ReadFeed(address, false);
    EXPECT_EQ(read.error, L"Not a news feed: the document is not an RSS or Atom feed");
    // The reader's reason is English; the line is in the user's language, the reason too.
    const int german = PlvLang::IndexOfCode(L"de");
    // The index is cast to unsigned below, where a negative "not found" would become a huge
    // number.
    ASSERT_GT(german, 0);
    const int before = PlvLang::Current();
    PlvLang::UseForTests(static_cast<unsigned>(german));
    read = ReadFeed(address, false);
    // The language is shared by the whole process, so it is put back before the result is
    // compared.
    PlvLang::UseForTests(static_cast<unsigned>(before));
    EXPECT_EQ(read.error, L"Kein Newsfeed: das Dokument ist kein RSS- oder Atom-Feed");

    // A copy larger than a download may be is not read.
    std::string big = GoodFeed;
    // One byte over 4 MiB: 4 * 1024 * 1024 + 1 = 4194305. Spaces after the root element are
    // allowed in XML, so the padding leaves the feed well-formed and only its size can be the
    // reason to refuse it.
    big.resize(4 * 1024 * 1024 + 1, ' ');
    PlvWidgets::WriteCacheFile(cache, big);
    // Shows that the writer stored the large copy in full; without this an empty result could just
    // mean that nothing was written.
    ASSERT_EQ(ReadFileBytes(cache).size(), big.size());
    read = ReadFeed(address, false);
    EXPECT_EQ(read.error, L"");
    EXPECT_TRUE(read.feed.items.empty());
    // Cutting off one space gives exactly 4194304 bytes, which is still read: the limit itself is
    // allowed.
    big.resize(4 * 1024 * 1024);
    PlvWidgets::WriteCacheFile(cache, big);
    EXPECT_EQ(ReadFeed(address, false).feed.items.size(), 2u);
}

// A message-only window that keeps every fetch result posted to it.
class ResultSink {
public:
    ResultSink()
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"PlvTestFeedsSink";
        // A later sink in the same process registers the same name again. That call fails and its
        // result is not used, as the class from the first time is still there with the same Proc.
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 windowClass.hInstance, nullptr);
        // Set after the window is made, so messages sent during its creation find no sink and go
        // to DefWindowProcW.
        SetWindowLongPtrW(window, GWLP_USERDATA, (LONG_PTR)this);
    }
    ~ResultSink()
    {
        // Messages still queued die with the window and never reach Proc, so the payloads they
        // stood for are purged by the window's handle afterwards.
        DestroyWindow(window);
        PlvPayloads::PurgeWindow(window);
    }
    // Pumps until a result passes the test or the time is up.
    const PlvWidgets::FetchResult* WaitFor(const std::function<bool(const PlvWidgets::FetchResult&)>& test,
                                           DWORD timeoutMs)
    {
        // The difference of two unsigned tick counts stays right when the counter wraps around.
        const DWORD start = GetTickCount();
        for (;;) {
            MSG message;
            // Takes the messages of the calling thread only, so WaitFor has to run on the thread
            // that made the sink.
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            // Looks through everything kept so far, oldest first, so a result that came in during
            // an earlier wait can match at once. The pointer returned belongs to results and is
            // good until that list is cleared or the sink goes away.
            for (const auto& result : results) {
                if (test(*result))
                    return result.get();
            }
            // Tested after the queue was emptied and searched, so even a timeout of 0 gets one
            // full look.
            if (GetTickCount() - start > timeoutMs)
                return nullptr;
            Sleep(20);
        }
    }

    HWND window = nullptr;
    std::vector<std::unique_ptr<PlvWidgets::FetchResult>> results;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // The window carries its sink in the user data, because a window procedure is a static
        // function without an object.
        auto* sink = (ResultSink*)GetWindowLongPtrW(window, GWLP_USERDATA);
        if (sink && message == PlvWidgets::MsgFetchResult) {
            // Take hands over ownership of the result behind lParam; when it gives nothing,
            // nothing is kept.
            if (auto result = PlvPayloads::Take<PlvWidgets::FetchResult>(window, message, lParam))
                sink->results.push_back(std::move(result));
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

TEST_F(FeedsData, ASlowFeedFirstCostsTheGoodFeedAfterItNothing)
{
    // This file ends the slow answer, so it must be gone before the fetch starts.
    server_->RemoveFile(L"drip.stop");
    server_->SetFile(L"good.xml", GoodFeed);
    PlvWidgets::FeedsJob job;
    // The slow address comes first on purpose: feeds read strictly one after the other would hold
    // back the good one.
    job.addresses = {server_->Url(L"/drip"), server_->Url(L"/file/good.xml")};
    CacheOf(job.addresses[0]);
    CacheOf(job.addresses[1]);
    job.id = L"w1";
    job.network = true;
    job.sequence = 7;
    ResultSink sink;
    job.pane = sink.window;
    // The fetch runs beside the test thread, which has to stay free to pump the sink's window. The
    // job is captured by reference and so must outlive the join.
    PlvSync::Thread fetch([&job] { PlvWidgets::FeedsFetchBody(job); });

    // The good feed shows while the slow one still sends a byte every quarter of a second.
    const PlvWidgets::FetchResult* first = sink.WaitFor(
        [](const PlvWidgets::FetchResult& result) {
            return result.feeds.size() == 2 && result.feeds[1].headlines.size() == 2;
        },
        20000);
    ASSERT_NE(first, nullptr) << "no headlines of the good feed";
    // The slow feed is still open, so this result may not claim to be whole. The id and the
    // sequence come back as the job gave them.
    EXPECT_TRUE(first->partial);
    EXPECT_EQ(first->id, L"w1");
    EXPECT_EQ(first->sequence, 7u);
    EXPECT_EQ(first->feeds[1].title, L"Good");
    EXPECT_EQ(first->feeds[0].error, L"") << "the slow feed is shown from its (empty) cache meanwhile";
    EXPECT_TRUE(first->feeds[0].headlines.empty());
    EXPECT_TRUE(first->feeds[0].reading) << "read for the first time";
    EXPECT_FALSE(first->feeds[1].reading);

    // The slow server breaks off: its feed ends with an error, and the last result says it is whole.
    server_->SetFile(L"drip.stop", "");
    const PlvWidgets::FetchResult* last =
        sink.WaitFor([](const PlvWidgets::FetchResult& result) { return !result.partial; }, 20000);
    fetch.join();
    ASSERT_NE(last, nullptr);
    EXPECT_NE(last->feeds[0].error, L"");
    EXPECT_EQ(last->feeds[1].title, L"Good");
    EXPECT_EQ(sink.results.back().get(), last) << "the whole result comes last";
    // Other cases share the server, so its files are put back as they were.
    server_->RemoveFile(L"drip.stop");
}

// The title and headlines go into the XML as they are, so they must hold no markup characters.
// Each link is the headline after a slash: "A1" gives "/A1".
std::string FeedOf(const std::string& title, const std::vector<std::string>& headlines)
{
    std::string feed = "<rss version=\"2.0\"><channel><title>" + title + "</title>";
    for (const std::string& headline : headlines)
        feed += "<item><title>" + headline + "</title><link>/" + headline + "</link></item>";
    return feed + "</channel></rss>";
}

// Every line the widget draws from a result of these addresses, titles included.
std::vector<std::wstring> Shown(const PlvWidgets::FetchResult& result, const std::vector<std::wstring>& addresses,
                                int headlines)
{
    // Builds what the widget would hold after the result: the feeds are matched to the addresses
    // by their order. At least two addresses are needed, as at() throws otherwise.
    PlvWidgets::Live live;
    live.settings.Feed1 = addresses.at(0);
    live.settings.Feed2 = addresses.at(1);
    live.settings.Headlines = headlines;
    live.feeds = result.feeds;
    std::vector<std::wstring> texts;
    for (const PlvWidgets::FeedLine& line : PlvWidgets::FeedLines(live))
        texts.push_back(line.text);
    return texts;
}

// A feed still on its first read says so (not "No headlines."), each feed is named apart from the other
// of its site, and a Read Again that the server answers with 503 shows each feed's cached headlines with
// the failure under them, first saying that it reads.
TEST_F(FeedsData, ReadsAndFailuresAreShownWithEachFeedsCachedHeadlines)
{
    server_->SetFile(L"alpha.xml", FeedOf("Alpha", {"A1", "A2"}));
    server_->SetFile(L"beta.xml", FeedOf("Beta", {"B1", "B2"}));
    // The held address does not answer until this file exists, which keeps Beta on its first read
    // for as long as the case needs.
    server_->RemoveFile(L"beta.xml.release");
    PlvWidgets::FeedsJob job;
    job.addresses = {server_->Url(L"/file/alpha.xml"), server_->Url(L"/hold/beta.xml")};
    for (const std::wstring& address : job.addresses)
        CacheOf(address);
    job.id = L"w2";
    job.network = true;
    job.headlines = 3;
    job.sequence = 1;
    ResultSink sink;
    job.pane = sink.window;
    PlvSync::Thread first([&job] { PlvWidgets::FeedsFetchBody(job); });
    // Waits until the first feed is no longer being read. Beta is still held then, so this result
    // shows one finished feed beside one unfinished.
    const PlvWidgets::FetchResult* alpha = sink.WaitFor(
        [](const PlvWidgets::FetchResult& result) { return result.feeds.size() == 2 && !result.feeds[0].reading; },
        20000);
    // Both feeds are on one host, so the untitled one is named by its address with the path, where
    // a feed alone on its site would show just the host.
    const std::wstring beta = server_->Url(L"/hold/beta.xml").substr(7); // without "http://"
    ASSERT_NE(alpha, nullptr) << "no answer of the first feed";
    // Eight lines: a title and three headline lines for each feed, with "" where a line has
    // nothing to show. Alpha has two headlines, so its third line is empty.
    EXPECT_EQ(Shown(*alpha, job.addresses, 3),
              (std::vector<std::wstring>{L"Alpha", L"A1", L"A2", L"", beta, L"Reading the feed...", L"", L""}));
    server_->SetFile(L"beta.xml.release", "");
    const PlvWidgets::FetchResult* whole =
        sink.WaitFor([](const PlvWidgets::FetchResult& result) { return !result.partial; }, 20000);
    first.join();
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(Shown(*whole, job.addresses, 3),
              (std::vector<std::wstring>{L"Alpha", L"A1", L"A2", L"", L"Beta", L"B1", L"B2", L""}));

    // Read Again, and the server answers 503 for both.
    server_->SetFile(L"alpha.xml.status", "503");
    server_->SetFile(L"beta.xml.status", "503");
    // Without this the wait below would find the whole result of the first round at once. The
    // pointers alpha and whole are dead from here on.
    sink.results.clear();
    job.asked = true;
    job.sequence = 2;
    // Runs on the test thread this time, so the results queue up and are dispatched by the wait
    // below, in the order they were posted.
    PlvWidgets::FeedsFetchBody(job);
    ASSERT_NE(sink.WaitFor([](const PlvWidgets::FetchResult& result) { return !result.partial; }, 5000), nullptr);
    // The first and the last result are compared separately below, so they have to be two
    // different ones.
    ASSERT_GE(sink.results.size(), 2u);
    EXPECT_EQ(Shown(*sink.results.front(), job.addresses, 3),
              (std::vector<std::wstring>{L"Alpha", L"A1", L"A2", L"Reading the feed...", L"Beta", L"B1", L"B2",
                                         L"Reading the feed..."}))
        << "before any answer";
    EXPECT_EQ(Shown(*sink.results.back(), job.addresses, 3),
              (std::vector<std::wstring>{L"Alpha", L"A1", L"A2", L"The server answered 503.", L"Beta", L"B1", L"B2",
                                         L"The server answered 503."}));
    // The ".status" files would make the server go on answering 503 to later cases that use these
    // names.
    for (const wchar_t* name : {L"alpha.xml.status", L"beta.xml.status", L"beta.xml.release"})
        server_->RemoveFile(name);
}

// A server that takes the request and never answers is named as such by the feeds, the calendar and the
// weather alike, after their 15 seconds, not taken for a PC without internet. The three wait together.
TEST_F(FeedsData, ASilentServerIsSaidNotToAnswerInTime)
{
    const std::wstring feed = server_->Url(L"/never/feed.xml");
    CacheOf(feed);
    Read read;
    std::wstring calendarText;
    PlvWeather::ForecastCache forecast;
    // Any fixed place will do, as nothing answers; it only has to give a cache path that can be
    // removed at the end.
    const double latitude = 1.2345, longitude = 2.3456;
    const std::wstring place = PlvWeather::CachePath(latitude, longitude);
    // Has to be set before the weather thread starts, and is shared by the process, so it is taken
    // back after the joins.
    PlvWeather::SetServiceBaseForTests(server_->Url(L"/never"));
    // Each thread writes to its own variables, which are read only after all three joins, so no
    // lock is needed.
    PlvSync::Thread feeds([&] { read = ReadFeed(feed, true); });
    PlvSync::Thread calendar([&] {
        std::vector<PlvCalendar::Entry> entries;
        // The fields are year, month, day of the week and day: from 1 January to 1 February 2030.
        SYSTEMTIME start{2030, 1, 0, 1}, end{2030, 2, 0, 1};
        PlvWidgets::ReadIcsSource(L"Work", server_->Url(L"/never/work.ics"), false, start, end, entries, calendarText,
                                  true);
    });
    PlvSync::Thread weather([&] { forecast = PlvWeather::FetchForecast(latitude, longitude, true); });
    feeds.join();
    calendar.join();
    weather.join();
    PlvWeather::SetServiceBaseForTests(L"");
    EXPECT_EQ(read.error, L"The server did not answer in time.");
    EXPECT_EQ(calendarText, L"Work: The server did not answer in time.");
    EXPECT_EQ(forecast.error, L"MET Norway did not answer in time.");
    EXPECT_TRUE(forecast.fetchedNow);
    EXPECT_EQ(forecast.next, 0u) << "the service was not reached: asked again at the next refresh";
    // CachePath gives the name without an ending; the forecast and its details are two files
    // beside each other.
    for (const wchar_t* end : {L".json", L".meta"})
        DeleteFileW((place + end).c_str());
}

TEST(FeedsDataTexts, DownloadErrorTextNamesWhatWentWrong)
{
    ResetProgramKey();
    // An error number comes before the status: 223 with status 200 still says that the answer is
    // too large. With error 0 the status is named. Numbers without a text of their own are printed
    // as they are, the error unsigned and the status signed.
    struct Case {
        uint32_t error;
        uint32_t status;
        std::wstring text;
    } cases[] = {
        {223, 200, L"The answer is too large."},
        {12002, 0, L"The server did not answer in time."},
        {12007, 0, NotReached},
        {12029, 0, NotReached},
        {12030, 0, NotReached},
        {12006, 0, L"Not reached (error 12006)."},
        {4294967295u, 0, L"Not reached (error 4294967295)."},
        {0, 404, L"The server answered 404."},
        {0, 304, L"The server answered 304."},
        {0, 4294967295u, L"The server answered -1."},
    };
    for (const Case& c : cases) {
        PlvHttp::Result result;
        result.error = c.error;
        result.status = c.status;
        EXPECT_EQ(PlvWidgets::DownloadErrorText(result), c.text) << c.error << " " << c.status;
    }
}

TEST(FeedsDataFiles, WriteCacheFileReplacesWholeOrNotAtAll)
{
    TempFolder folder;
    // Two levels of folders are missing, so making just the last one would not be enough.
    const std::wstring path = folder.Path() + L"\\deeper\\still\\cache.xml";
    PlvWidgets::WriteCacheFile(path, "first copy");
    EXPECT_EQ(ReadFileBytes(path), "first copy") << "missing folders are made";
    PlvWidgets::WriteCacheFile(path, "second");
    EXPECT_EQ(ReadFileBytes(path), "second");
    EXPECT_FALSE(FileExists(path + L".tmp"));

    // Another writer holds the ".tmp" without sharing: this write gives up and the old copy stays whole.
    HANDLE held = CreateFileW((path + L".tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    PlvWidgets::WriteCacheFile(path, "third, longer than the second");
    EXPECT_EQ(ReadFileBytes(path), "second");
    // The holder leaves an empty ".tmp" behind when it closes, so the next write must also cope
    // with a leftover of that name.
    CloseHandle(held);

    // Empty content is a write like any other: the file stays, with no bytes in it.
    PlvWidgets::WriteCacheFile(path, "");
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(ReadFileBytes(path), "");

    // The bytes reach the disk before the rename: a flush that fails (a full disk) keeps the old copy.
    PlvFiles::SetFlush([](HANDLE) -> BOOL {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    });
    EXPECT_FALSE(PlvWidgets::WriteCacheFile(path, "fourth"));
    PlvFiles::SetFlush(nullptr);
    // The old copy is the empty one from the write before; "fourth" must not show, not even in
    // part.
    EXPECT_EQ(ReadFileBytes(path), "");
    EXPECT_FALSE(FileExists(path + L".tmp"));
}

TEST(FeedsDataFiles, LocalPathOfTellsFilesFromWebAddresses)
{
    // A drive needs a letter, a colon and a slash of either kind, and a share needs more than its
    // two backslashes. A plain path comes back unchanged, forward slashes included, while a file
    // address in any case gets backslashes and has %20 turned into a space.
    struct Case {
        const wchar_t* source;
        bool local;
        const wchar_t* path;
    } cases[] = {
        {L"C:\\Calendars\\home.ics", true, L"C:\\Calendars\\home.ics"},
        {L"d:/calendars/work.ics", true, L"d:/calendars/work.ics"},
        {L"\\\\server\\share\\team.ics", true, L"\\\\server\\share\\team.ics"},
        {L"file:///C:/Calendars/home.ics", true, L"C:\\Calendars\\home.ics"},
        {L"FILE:///C:/My%20Calendars/a.ics", true, L"C:\\My Calendars\\a.ics"},
        {L"C:", false, L""},
        {L"C:x", false, L""},
        {L"\\\\", false, L""},
        {L"1:\\x", false, L""},
        {L"https://example.org/cal.ics", false, L""},
        {L"webcal://example.org/cal.ics", false, L""},
        {L"", false, L""},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so a refusal that leaves the old path in place is caught: on false it
        // must come back empty.
        std::wstring path = L"left over";
        EXPECT_EQ(PlvWidgets::LocalPathOf(c.source, path), c.local) << Printable(c.source);
        EXPECT_EQ(path, c.path) << Printable(c.source);
    }
}

TEST(FeedsDataFiles, IcsFilesStampFollowsLocalFilesOnly)
{
    using Sources = std::array<std::wstring, 5>;
    TempFolder folder;
    const std::wstring file = folder.Path() + L"\\home.ics";
    WriteBytes(file, "BEGIN:VCALENDAR\r\n");
    // Only slot 1 is a file on this PC; the empty slots, the web address and the share must add
    // nothing.
    Sources sources = {L"", file, L"https://example.org/a.ics", L"\\\\server\\share\\b.ics", L""};
    const uint64_t first = PlvWidgets::IcsFilesStamp(sources);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(PlvWidgets::IcsFilesStamp(sources), first);

    // Web addresses and shares are not polled: changing them leaves the stamp.
    Sources others = sources;
    others[2] = L"https://example.org/other.ics";
    others[3] = L"\\\\other\\share\\c.ics";
    EXPECT_EQ(PlvWidgets::IcsFilesStamp(others), first);
    // Without a local file the stamp is 0, the value for nothing to watch, and so a real file must
    // not give it.
    EXPECT_EQ(PlvWidgets::IcsFilesStamp(Sources{L"", L"", L"https://a.example/x.ics", L"\\\\s\\h\\y.ics", L""}), 0u);

    // A new size changes it, and so does a new time at the same size.
    WriteBytes(file, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    const uint64_t grown = PlvWidgets::IcsFilesStamp(sources);
    EXPECT_NE(grown, first);
    // The right to write attributes is enough to set a time, and the bytes stay untouched, so the
    // time is the one thing that differs.
    HANDLE handle = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    FILETIME time = {};
    // A fixed time well in the past, so it cannot be the one the file was just given.
    time.dwHighDateTime = 0x01D00000;
    ASSERT_TRUE(SetFileTime(handle, nullptr, nullptr, &time));
    CloseHandle(handle);
    EXPECT_NE(PlvWidgets::IcsFilesStamp(sources), grown);

    // The same file in another slot gives another stamp; a missing file still counts.
    Sources moved = {file, L"", L"", L"", L""};
    // The slot is part of the stamp, so moving a calendar counts as a change even though the file
    // itself is the same.
    EXPECT_NE(PlvWidgets::IcsFilesStamp(moved), PlvWidgets::IcsFilesStamp(sources));
    EXPECT_NE(PlvWidgets::IcsFilesStamp(Sources{folder.Path() + L"\\missing.ics", L"", L"", L"", L""}), 0u);
}

} // namespace

namespace {

TEST_F(FeedsData, TheFeedsThreadPostsEachAnswerThenTheWholeResultWithEveryAddressCut)
{
    // Twelve items against a limit of five below, so that the cut can be seen.
    std::string twelve;
    for (int i = 1; i <= 12; i++)
        twelve += "<item><title>Story " + std::to_string(i) + "</title><link>/" + std::to_string(i) + "</link></item>";
    server_->SetFile(L"twelve.xml", "<rss><channel><title>Twelve</title>" + twelve + "</channel></rss>");
    const int closed = ClosedPort();
    ASSERT_NE(closed, 0);

    // A plain STATIC window is enough: nothing dispatches messages here, so the posted results
    // wait in this thread's queue until they are taken out by hand.
    HWND pane = CreateWindowExW(0, L"STATIC", L"pane", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(pane);
    PlvWidgets::FeedsJob job;
    job.pane = pane;
    job.id = L"w7";
    job.sequence = 42;
    job.network = true;
    job.headlines = 5;
    job.addresses = {server_->Url(L"/file/twelve.xml"), L"http://127.0.0.1:" + std::to_wstring(closed) + L"/"};
    for (const std::wstring& address : job.addresses)
        CacheOf(address);
    PlvWidgets::FeedsFetchBody(job);

    // First every feed marked as being read (nothing is cached), then one result as each feed answers;
    // only the last says it is whole.
    std::vector<std::unique_ptr<PlvWidgets::FetchResult>> posted;
    MSG message;
    // The filter names one window and one message, so unrelated messages stay in the queue. Take
    // turns lParam back into a result that this list owns.
    while (PeekMessageW(&message, pane, PlvWidgets::MsgFetchResult, PlvWidgets::MsgFetchResult, PM_REMOVE))
        posted.push_back(PlvPayloads::Take<PlvWidgets::FetchResult>(pane, PlvWidgets::MsgFetchResult, message.lParam));
    // One result before any answer and one for each of the two feeds. The second feed's address
    // refuses the connection, which counts as its answer.
    ASSERT_EQ(posted.size(), 3u);
    ASSERT_TRUE(posted[0] && posted[1] && posted[2]);
    EXPECT_TRUE(posted[0]->partial);
    ASSERT_EQ(posted[0]->feeds.size(), 2u);
    EXPECT_TRUE(posted[0]->feeds[0].reading && posted[0]->feeds[1].reading);
    EXPECT_TRUE(posted[1]->partial);
    const std::unique_ptr<PlvWidgets::FetchResult>& result = posted[2];
    EXPECT_FALSE(result->partial);
    EXPECT_EQ(result->id, L"w7");
    EXPECT_EQ(result->sequence, 42u);
    ASSERT_EQ(result->feeds.size(), 2u);
    EXPECT_EQ(result->feeds[0].title, L"Twelve");
    EXPECT_EQ(result->feeds[0].error, L"");
    ASSERT_EQ(result->feeds[0].headlines.size(), 5u);
    EXPECT_EQ(result->feeds[0].headlines[4].title, L"Story 5");
    // The last one kept is item 5, at index 4, and its link "/5" is completed with the server's
    // address.
    EXPECT_EQ(result->feeds[0].headlines[4].link, server_->Url(L"/5"));
    EXPECT_EQ(result->feeds[1].error, NotReached);
    EXPECT_TRUE(result->feeds[1].headlines.empty());
    EXPECT_FALSE(result->feeds[0].reading || result->feeds[1].reading);

    // A pane that is gone: the result is freed, nothing stays registered.
    DestroyWindow(pane);
    // Counted after the window is gone and compared with the count after the fetch, not with 0, so
    // payloads left by other code do not matter.
    const size_t pending = PlvPayloads::Pending();
    PlvWidgets::FeedsFetchBody(job);
    EXPECT_EQ(PlvPayloads::Pending(), pending);
}

} // namespace
