/*
 * Checks what the feeds widget does with links, fetched feeds and paint calls, using data made by
 * hand instead of a download. The link cases put recording functions in place of the shell and the
 * message box, call OpenLink, and then look at what was recorded and at the window's queue for the
 * request to hide. The line cases fill a Live with addresses and feeds and compare the lines
 * FeedLines makes of it. Fetched feeds are matched to the addresses that are set, in order, so a
 * gap in the settings takes up no entry. The last case paints such a Live and checks the rows that
 * painting registers.
 */
#include "tests/widgets/WidgetsFixture.h"

using namespace PlvWidgetsTest;
using namespace PlvWidgets;

namespace {

using FeedsWidget = WidgetsTest;

// Static because the functions handed to SetLinkShell and SetLinkBox have no object to record
// into. What they record outlives a case, so LinkOpening clears it in SetUp.
struct Shell {
    static inline std::vector<std::wstring> opened;
    static inline std::vector<std::wstring> boxes;
    // Follows the ShellExecute rule that a value above 32 means success, so 42 passes for an
    // opened link.
    static inline INT_PTR answer = 42;
    static INT_PTR Open(HWND, const std::wstring& link)
    {
        opened.push_back(link);
        return answer;
    }
    static void Box(HWND, const std::wstring& text) { boxes.push_back(text); }
};

class LinkOpening : public FeedsWidget {
protected:
    void SetUp() override
    {
        FeedsWidget::SetUp();
        Shell::opened.clear();
        Shell::boxes.clear();
        Shell::answer = 42;
        // From here on OpenLink ends in the recorders, so no browser starts and no box blocks the
        // run.
        SetLinkShell(Shell::Open);
        SetLinkBox(Shell::Box);
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(window_);
        FeedsWidget::TearDown();
    }
    // Tells whether the menu was asked to hide since the last call. It empties the window's queue
    // as it looks, so a request from one link cannot be counted for the next.
    bool HideAsked()
    {
        MSG message{};
        bool asked = false;
        while (PeekMessageW(&message, window_, 0, 0, PM_REMOVE))
            asked = asked || message.message == MainMsgHideUnlessPinned;
        return asked;
    }
    HWND window_ = nullptr;
};

TEST_F(LinkOpening, OnlyWebLinksOpenAndWhatTheShellGetsStaysOneArgument)
{
    // The scheme is taken in any case and passed on as typed. A space and a quote are escaped, as
    // they could end the argument on a command line; an existing %41 and the letter above ASCII
    // stay as they are. Another scheme, a single slash or a control character opens nothing.
    struct Case {
        const wchar_t* link;
        const wchar_t* opened; // nullptr: nothing opens, no box
    } cases[] = {
        {L"HTTPS://a.example/", L"HTTPS://a.example/"},
        {L"http://a.example/x y", L"http://a.example/x%20y"},
        {L"https://a.example/\"--x", L"https://a.example/%22--x"},
        {L"http://a.example/\x00FC?q=%41", L"http://a.example/\x00FC?q=%41"},
        {L"ftp://a", nullptr},
        {L"javascript:x", nullptr},
        {L"", nullptr},
        {L"http:/a.example", nullptr},
        {L"http://a.example/\nx", nullptr},
        {L"http://a.example/\tx", nullptr},
        {L"http://a.example/\x007Fx", nullptr},
    };
    for (const Case& c : cases) {
        Shell::opened.clear();
        OpenLink(window_, c.link);
        // The boxes are not cleared between links, so one shown for any link would fail the checks
        // after it too.
        EXPECT_TRUE(Shell::boxes.empty()) << PlvTestSupport::Printable(c.link);
        if (c.opened) {
            ASSERT_EQ(Shell::opened.size(), 1u) << PlvTestSupport::Printable(c.link);
            EXPECT_EQ(Shell::opened[0], c.opened);
            EXPECT_TRUE(HideAsked()) << PlvTestSupport::Printable(c.link);
        } else {
            EXPECT_TRUE(Shell::opened.empty()) << PlvTestSupport::Printable(c.link);
            EXPECT_FALSE(HideAsked()) << PlvTestSupport::Printable(c.link);
        }
    }
}

TEST_F(LinkOpening, ALinkTheShellRefusesIsToldAndTheMenuStays)
{
    // Its value is 31, within the range up to 32 that stands for failure.
    Shell::answer = SE_ERR_NOASSOC;
    OpenLink(window_, L"https://a.example/x y");
    ASSERT_EQ(Shell::boxes.size(), 1u);
    // The text names the link as it was given, with its space, not in the escaped form the shell
    // got.
    EXPECT_EQ(Shell::boxes[0], L"The link could not be opened:\n\nhttps://a.example/x y");
    EXPECT_FALSE(HideAsked());
}

TEST_F(FeedsWidget, TheLinesOfEachFeed)
{
    Live live;
    live.settings.Feed2 = L"https://feeds.example.net/rss?x=1";
    live.settings.Feed4 = L"https://second.example/atom#top";
    live.settings.Headlines = 3;
    // Two addresses are set and nothing has been fetched: each gives a title and three lines, 2 *
    // (1 + 3) = 8, so the second title is at index 4.
    std::vector<FeedLine> lines = FeedLines(live);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].kind, FeedTitle);
    EXPECT_EQ(lines[0].text, L"feeds.example.net");
    EXPECT_EQ(lines[1].kind, FeedStatus);
    EXPECT_EQ(lines[1].text, L"Reading the feed...");
    EXPECT_EQ(lines[2].kind, FeedEmpty);
    EXPECT_EQ(lines[4].text, L"second.example");

    // Entry 0 belongs to Feed2 and entry 1 to Feed4, as Feed1 and Feed3 are empty. The reading
    // flag is left out and so is off, which is why the second feed says "No headlines." and not
    // that it is being read.
    live.feeds = {{L"", {{L"One", L"https://a/1"}, {L"Two", L"https://a/2"}}, L""}, {L"Second", {}, L""}};
    lines = FeedLines(live);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].text, L"feeds.example.net") << "no title: the host";
    EXPECT_EQ(lines[1].kind, FeedHeadline);
    EXPECT_EQ(lines[1].text, L"One");
    EXPECT_EQ(lines[2].kind, FeedHeadline);
    // A headline line carries its place within the feed in param1 and the place of the fetched
    // entry in param2.
    EXPECT_EQ(lines[2].param1, 1);
    EXPECT_EQ(lines[2].param2, 0) << "the first fetched entry belongs to Feed2";
    EXPECT_EQ(lines[3].kind, FeedEmpty);
    EXPECT_EQ(lines[4].text, L"Second");
    EXPECT_EQ(lines[5].text, L"No headlines.");

    live.feeds[1].error = L"The server answered 404.";
    EXPECT_EQ(FeedLines(live)[5].text, L"The server answered 404.");

    Live empty;
    lines = FeedLines(empty);
    // Without an address there is a single line, the prompt, and no title or empty lines around
    // it.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, FeedPrompt);
}

// The cached copy stays on screen beside what went wrong with the last read, and a read on its way says
// so: each case is one feed with three headline lines.
TEST_F(FeedsWidget, AFailureOrAReadStandsUnderTheHeadlinesItStillHas)
{
    const std::vector<Headline> two = {{L"One", L"https://a/1"}, {L"Two", L"https://a/2"}};
    const std::vector<Headline> four = {{L"One", L""}, {L"Two", L""}, {L"Three", L""}, {L"Four", L""}};
    struct Case {
        const char* label;
        std::vector<Headline> headlines;
        std::wstring error;
        bool reading;
        std::vector<std::wstring> lines; // the three lines under the title; "" for an empty one
    } cases[] = {
        {"cached copy and a failure", two, L"The server answered 503.", false,
         {L"One", L"Two", L"The server answered 503."}},
        {"a full copy gives up its last line", four, L"The server did not answer in time.", false,
         {L"One", L"Two", L"The server did not answer in time."}},
        {"read again", four, L"", true, {L"One", L"Two", L"Reading the feed..."}},
        {"first read, nothing cached", {}, L"", true, {L"Reading the feed...", L"", L""}},
        {"nothing but the failure", {}, L"Empty answer.", false, {L"Empty answer.", L"", L""}},
        {"a good read", four, L"", false, {L"One", L"Two", L"Three"}},
    };
    for (const Case& c : cases) {
        Live live;
        live.settings.Feed1 = L"https://a.example/rss";
        live.settings.Headlines = 3;
        live.feeds = {{L"A", c.headlines, c.error, c.reading}};
        const std::vector<FeedLine> lines = FeedLines(live);
        ASSERT_EQ(lines.size(), 4u) << c.label;
        for (size_t i = 0; i < 3; i++) {
            EXPECT_EQ(lines[i + 1].text, c.lines[i]) << c.label << " line " << i;
            const bool headline = i < c.headlines.size() && c.lines[i] == c.headlines[i].title;
            EXPECT_EQ(lines[i + 1].kind, headline ? FeedHeadline : c.lines[i].empty() ? FeedEmpty : FeedStatus)
                << c.label << " line " << i;
        }
    }
}

TEST_F(FeedsWidget, TwoFeedsOfOneSiteAreToldApartUntilTheyHaveTitles)
{
    Live live;
    live.settings.Feed1 = L"https://news.example/world/rss";
    live.settings.Feed2 = L"https://news.example/sport/rss";
    live.settings.Feed3 = L"https://other.example/rss?x=1";
    live.settings.Headlines = 1;
    // None of the three has a title, so each must be named from its address. The first two share a
    // host and need the path as well; the third is alone on its host.
    live.feeds = {{L"", {}, L"The server answered 503."}, {L"", {}, L"The server answered 503."}, {}};
    std::vector<std::wstring> titles;
    for (const FeedLine& line : FeedLines(live))
        if (line.kind == FeedTitle)
            titles.push_back(line.text);
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"news.example/world/rss", L"news.example/sport/rss",
                                                 L"other.example"}));
    live.feeds[1].title = L"Sport";
    // One headline line per feed makes two lines each, so index 2 is the second feed's title.
    EXPECT_EQ(FeedLines(live)[2].text, L"Sport") << "the feed's own title wins";
    EXPECT_EQ(FeedName(L"https://news.example/a", {L"https://news.example/a"}), L"news.example")
        << "an address is no other feed of its own site";
}

TEST_F(FeedsWidget, HostsOfAddresses)
{
    // The host ends at the first slash, question mark or hash after the scheme, and a scheme is
    // not required. A backslash ends nothing, so a Windows path comes back whole.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"https://feeds.example.net/rss?x=1", L"feeds.example.net"},
        {L"http://a.example?x", L"a.example"},
        {L"https://a.example#x", L"a.example"},
        {L"a.example/rss", L"a.example"},
        {L"ab", L"ab"},
        {L"C:\\feeds\\a.xml", L"C:\\feeds\\a.xml"},
    };
    for (const auto& [address, host] : cases)
        EXPECT_EQ(AddressHost(address), host) << PlvTestSupport::Printable(address);
}

TEST_F(FeedsWidget, PaintingRegistersTheHeadlines)
{
    // A memory DC lets the painting run without a window on screen.
    HDC dc = CreateCompatibleDC(nullptr);
    std::vector<Row> rows;
    PaintContext context;
    context.dc = dc;
    context.lineHeight = 20;
    // A stock font needs no cleanup, and the row positions come from the fixed lineHeight of 20,
    // not from the font.
    context.baseFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    context.titleFont = context.baseFont;
    context.slotRows = &rows;
    Live live;
    live.settings.Feed1 = L"https://a.example/rss";
    live.settings.Headlines = 3;
    live.feeds = {{L"A", {{L"One", L"https://a/1"}, {L"Two", L"https://a/2"}}, L""}};
    PaintFeeds(live, {0, 10, 200, 200}, context);
    DeleteDC(dc);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, RowHeadline);
    // The area starts at 10 and the title takes 20, so the first headline is at 30 and the second
    // at 50.
    EXPECT_EQ(rows[0].rect.top, 30);
    EXPECT_EQ(rows[1].param1, 1);
    // The empty third line still takes its height: one title and three lines of 20 from 10 end at
    // 90. It registers no row, and neither does the title, hence the two rows.
    EXPECT_EQ(context.y, 10 + 4 * 20);
}

} // namespace
