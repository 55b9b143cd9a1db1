// "-test widgets feed FILE" and "-test widgets fetch URL": the feed reader and the HTTP client run
// once on the command line.
#include "diagnostics/WidgetsCommands.h"

#include "webdata/Feeds.h"
#include "webdata/Http.h"

namespace PlvTest {

namespace {

constexpr size_t FeedItemLines = 10;

} // namespace

int WidgetsFeed(Args& args)
{
    std::string bytes;
    if (!ReadWholeFile(args[1], bytes)) {
        Print("read=0");
        return 1;
    }
    PlvFeeds::Feed feed;
    std::wstring error;
    // No outer base: the lines show the links as the document gives them.
    const bool ok = PlvFeeds::Parse(bytes, feed, &error);
    Print("ok=%s title=%s items=%d error=%s", Bit(ok), Ascii(feed.title).c_str(), (int)feed.items.size(),
          Ascii(error).c_str());
    for (size_t i = 0; i < feed.items.size() && i < FeedItemLines; i++)
        Print("item title=%s link=%s", Ascii(feed.items[i].title).c_str(), Ascii(feed.items[i].link).c_str());
    return ok ? 0 : 1;
}

int WidgetsFetch(Args& args)
{
    const PlvHttp::Result result = PlvHttp::Download(args[1], 15000, 4 * 1024 * 1024, PlvHttp::Request());
    Print("error=%lu status=%d bytes=%d final=%s", (unsigned long)result.error, (int)result.status,
          (int)result.body.size(), Ascii(result.finalUrl).c_str());
    // An answer that is not a success (a 404, a 500) is a failed fetch as the widgets see it.
    return result.error == 0 && result.status >= 200 && result.status <= 299 ? 0 : 1;
}

} // namespace PlvTest
