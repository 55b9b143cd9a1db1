#include "widgets/ui/FeedsData.h"

#include "base/Lang.h"
#include "base/Payloads.h"
#include "base/Sync.h"
#include "base/Text.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>
#include <memory>
#include <utility>

namespace PlvWidgets {

namespace {

constexpr int32_t FeedTimeoutMs = 15000;
constexpr DWORD FeedLimit = 0x400000; // 4 MiB, for a download and for a cached copy

// The cached copy whole; empty when it is missing, unreadable or larger than a download may be.
std::string ReadCacheFile(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= FeedLimit) {
        bytes.resize((size_t)size.QuadPart);
        DWORD read = 0;
        if (!ReadFile(file, bytes.data(), (DWORD)bytes.size(), &read, nullptr))
            read = 0;
        bytes.resize(read);
    }
    CloseHandle(file);
    return bytes;
}

// One feed read for the widget, cut to the block's number of headlines.
FeedData ReadCut(const std::wstring& address, bool network, int32_t headlines)
{
    FeedData feed = ReadFeed(address, network);
    if (headlines >= 0 && feed.headlines.size() > (size_t)headlines)
        feed.headlines.resize((size_t)headlines);
    return feed;
}

void PostFeeds(const FeedsJob& job, std::vector<FeedData> feeds, bool partial)
{
    auto result = std::make_unique<FetchResult>();
    result->id = job.id;
    result->sequence = job.sequence;
    result->feeds = std::move(feeds);
    result->partial = partial;
    (void)PlvPayloads::Post(job.pane, MsgFetchResult, 0, std::move(result)); // freed by Post when refused
}

} // namespace

void FeedsFetchBody(const FeedsJob& job)
{
    const size_t count = job.addresses.size();
    std::vector<FeedData> feeds(count);
    // A feed with nothing cached has not been read yet: it says so, not that it has no headlines.
    auto unread = [](const FeedData& feed) { return feed.headlines.empty() && feed.error.empty(); };
    if (!job.network) {
        for (size_t i = 0; i < count; i++) {
            feeds[i] = ReadCut(job.addresses[i], false, job.headlines);
            feeds[i].reading = unread(feeds[i]);
        }
        PostFeeds(job, std::move(feeds), false);
        return;
    }
    // Every feed is asked at once, each on a thread of its own, so that a slow or silent server costs the
    // others nothing. Each answer is posted as it comes, the feeds still out shown from their cached copies.
    // A feed read for the first time (nothing cached), or read again because the user asked, says that it
    // is being read until its answer comes.
    bool reading = false;
    for (size_t i = 0; i < count; i++) {
        feeds[i] = ReadCut(job.addresses[i], false, job.headlines);
        feeds[i].reading = job.asked || unread(feeds[i]);
        reading = reading || feeds[i].reading;
    }
    if (reading)
        PostFeeds(job, feeds, true);
    struct Arrivals {
        PlvSync::Lock lock;
        PlvSync::Condition came;
        std::vector<std::pair<size_t, FeedData>> ready;
    } arrivals;
    std::vector<PlvSync::Thread> readers;
    readers.reserve(count);
    for (size_t i = 0; i < count; i++) {
        auto read = [&arrivals, &job, i] {
            FeedData feed = ReadCut(job.addresses[i], true, job.headlines);
            std::lock_guard<PlvSync::Lock> hold(arrivals.lock);
            arrivals.ready.emplace_back(i, std::move(feed));
            arrivals.came.notify_one();
        };
        PlvSync::Thread reader(read);
        if (reader.joinable())
            readers.push_back(std::move(reader));
        else
            read(); // no thread to be had: this one reads it
    }
    for (size_t arrived = 0; arrived < count;) {
        std::vector<std::pair<size_t, FeedData>> ready;
        {
            PlvSync::Hold hold(arrivals.lock);
            arrivals.came.wait(hold, [&arrivals] { return !arrivals.ready.empty(); });
            ready.swap(arrivals.ready);
        }
        for (auto& [index, feed] : ready) {
            feeds[index] = std::move(feed);
            arrived++;
        }
        // Posted from this thread alone, so the pane takes the parts in the order they were made.
        PostFeeds(job, feeds, arrived < count);
    }
    for (PlvSync::Thread& reader : readers)
        reader.join();
}

FeedData ReadFeed(const std::wstring& address, bool network)
{
    FeedData data;
    PlvFeeds::Feed feed;
    ReadFeedDocument(address, network, feed, data.error);
    data.title = std::move(feed.title);
    for (PlvFeeds::Item& item : feed.items)
        data.headlines.push_back({std::move(item.title), std::move(item.link)});
    return data;
}

void ReadFeedDocument(const std::wstring& address, bool network, PlvFeeds::Feed& feed, std::wstring& error)
{
    feed = PlvFeeds::Feed();
    error.clear();
    const std::wstring cache = FeedCachePath(address);
    std::wstring readerError;
    if (network) {
        const PlvHttp::Result result = PlvHttp::Download(address, FeedTimeoutMs, FeedLimit, PlvHttp::Request());
        if (result.error != 0 || result.status < 200 || result.status > 299) {
            error = DownloadErrorText(result);
        } else if (result.body.empty()) {
            error = PlvLang::Translate(L"Empty answer.");
        } else if (PlvFeeds::Parse(result.body, feed, &readerError, result.finalUrl)) {
            // A failed write keeps the last good copy: the feed just read is shown either way.
            if (!cache.empty())
                WriteCacheFile(cache, result.body);
            return;
        } else {
            error = PlvLang::Format(L"Not a news feed: %1", PlvLang::Translate(readerError.c_str()));
        }
    }
    // The last good copy, beside the error of this attempt when there was one.
    const std::string cached = cache.empty() ? std::string() : ReadCacheFile(cache);
    if (cached.empty())
        return;
    if (!PlvFeeds::Parse(cached, feed, &readerError, PlvHttp::NormalizeUrl(address)) && error.empty())
        error = PlvLang::Format(L"Not a news feed: %1", PlvLang::Translate(readerError.c_str()));
}

std::wstring FeedsFolder()
{
    wchar_t* folder = nullptr;
    std::wstring path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder)) && folder)
        path = std::wstring(folder) + L"\\TAVIK\\Pilvandor\\Feeds";
    CoTaskMemFree(folder);
    return path;
}

std::wstring FeedCachePath(const std::wstring& address)
{
    const std::wstring folder = FeedsFolder();
    return folder.empty() ? std::wstring() : folder + L"\\" + CacheName(address) + L".xml";
}

std::wstring DownloadErrorText(const PlvHttp::Result& result)
{
    if (result.error == PlvHttp::ErrorTooLarge)
        return PlvLang::Translate(L"The answer is too large.");
    // A server that took the request and never answered is there: the network is not to blame.
    if (result.error == PlvHttp::ErrorTimeout)
        return PlvLang::Translate(L"The server did not answer in time.");
    if (PlvHttp::IsNotReached(result.error))
        return PlvLang::Translate(L"The server could not be reached: is this PC on the internet, and does its "
                                  L"firewall let TAVIK Start Menu out?");
    if (result.error != 0)
        return PlvLang::Format(L"Not reached (error %1).", std::to_wstring(result.error));
    return PlvLang::Format(L"The server answered %1.", std::to_wstring((int32_t)result.status));
}

bool LocalPathOf(const std::wstring& source, std::wstring& path)
{
    path.clear();
    const bool letter = source.size() > 2 && ((source[0] >= L'a' && source[0] <= L'z') ||
                                              (source[0] >= L'A' && source[0] <= L'Z'));
    if (letter && source[1] == L':' && (source[2] == L'\\' || source[2] == L'/')) {
        path = source;
        return true;
    }
    if (source.size() > 2 && source[0] == L'\\' && source[1] == L'\\') {
        path = source;
        return true;
    }
    if (PlvText::StartsWithNoCase(source, L"file:")) {
        wchar_t buffer[2048];
        DWORD size = 2048;
        if (SUCCEEDED(PathCreateFromUrlW(source.c_str(), buffer, &size, 0)))
            path = buffer;
        else
            path = source.substr(5);
        return true;
    }
    return false;
}

uint64_t IcsFilesStamp(const std::array<std::wstring, 5>& icsUrls)
{
    uint64_t stamp = 0;
    for (size_t i = 0; i < icsUrls.size(); i++) {
        std::wstring path;
        if (icsUrls[i].empty() || !LocalPathOf(icsUrls[i], path) || path.rfind(L"\\\\", 0) == 0)
            continue;
        uint64_t value = 1;
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
            const uint64_t size = ((uint64_t)data.nFileSizeHigh << 32) | data.nFileSizeLow;
            const uint64_t time = ((uint64_t)data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime;
            value = size ^ time;
        }
        stamp = stamp * 1000003 + 1 + i + value;
    }
    return stamp;
}

} // namespace PlvWidgets
