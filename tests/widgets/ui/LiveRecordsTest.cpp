/*
 * Checks how the live records of widgets start background reads, take in their results and run
 * countdowns, without threads, network or real time. Thread starts are caught in a list, and both
 * clocks are plain variables that a case moves by hand. A typical case adds widgets, builds their
 * records, triggers a read by showing the menu, ticking or running a command, then hands
 * MergeResult a made-up FetchResult carrying the record's current sequence number. The countdown
 * cases move the UTC clock, tick, and afterwards call ReportEndedCountdowns. All this state is
 * global to the process, so the fixture resets the starts and clocks before each case.
 */
#include "tests/widgets/WidgetsFixture.h"

#include <functional>
#include <utility>

using namespace PlvWidgetsTest;
using namespace PlvWidgets;

namespace {

// Thread starts held back until the case runs them (their results then go to no window and are freed), or refused.
struct Starts {
    // Each pair is a routine and the argument block it would have been given. A case reads the
    // size as the number of reads started so far, since entries stay until RunAll.
    static inline std::vector<std::pair<LPTHREAD_START_ROUTINE, void*>> held;
    static inline bool refuse = false;
    static bool Hold(LPTHREAD_START_ROUTINE routine, void* block)
    {
        // Returning false tells the caller that no thread was started, and the block is not kept
        // here, so RunAll will not free it.
        if (refuse)
            return false;
        held.emplace_back(routine, block);
        return true;
    }
    static void RunAll()
    {
        // The list is moved out before the loop, so a start requested by a running routine lands
        // in the emptied list and cannot invalidate the iteration.
        auto now = std::move(held);
        held.clear();
        for (auto& [routine, block] : now)
            routine(block);
    }
};

// Milliseconds: the cases treat 1800000 as thirty minutes and 600000 as ten.
uint64_t tick = 0;
uint64_t Tick()
{
    return tick;
}

// Counts in units of 100 ns, so one second is 10000000. Countdown ends are stored on this clock,
// while the intervals between fetches use the tick clock.
uint64_t utc = 0;
uint64_t Utc()
{
    return utc;
}

class LiveRecords : public WidgetsTest {
protected:
    void SetUp() override
    {
        WidgetsTest::SetUp();
        // The starts are static and outlive a case, so a leftover entry or a refusal would
        // otherwise falsify the counts of the next one.
        Starts::held.clear();
        Starts::refuse = false;
        SetThreadStarter(Starts::Hold);
        // Starts well above zero, because a zero time on a record has a meaning of its own: the
        // weather case expects weatherAt to be 0 when a new fetch is due.
        tick = 5000000;
        SetTickSource(Tick);
        utc = 134000000000000000ull;
        SetUtcSource(Utc);
    }
    void TearDown() override
    {
        // Runs whatever the case left held, so that the argument blocks are freed, and does so
        // while the base fixture is still set up.
        Starts::RunAll();
        WidgetsTest::TearDown();
    }
};

// The interval counts from the start of the last fetch and is strict. With a start at 5000000, a
// showing at 6800000 (exactly 1800000 later) fetches nothing, and one at 6800001 does.
TEST_F(LiveRecords, FeedsAreFetchedOncePerHalfHourOfShowing)
{
    const std::wstring id = Add(KindFeeds, 1);
    ASSERT_TRUE(SetSetting(id, L"Feed1", L"https://example.org/feed"));
    RebuildLive();
    SetMenuShown(true);
    EXPECT_EQ(Starts::held.size(), 1u);
    std::shared_ptr<Live> live = FindLive(id);
    ASSERT_TRUE(live);
    EXPECT_TRUE(live->feedsFetching);
    Starts::RunAll(); // its result goes nowhere: the record keeps its mark until something merges

    FetchResult done;
    done.id = id;
    // A result is matched to its request by this number, so a hand-made result has to copy it from
    // the record after the fetch was started.
    done.sequence = live->feedsSequence;
    // A feed is its title, its headlines as pairs of text and link, and a status text, which is
    // empty when there is nothing to report.
    done.feeds = {{L"News", {{L"One", L"https://example.org/1"}}, L""}};
    ASSERT_TRUE(MergeResult(done));
    EXPECT_FALSE(live->feedsFetching);
    ASSERT_EQ(live->feeds.size(), 1u);

    tick += 1800000;
    SetMenuShown(false);
    SetMenuShown(true);
    EXPECT_TRUE(Starts::held.empty()) << "shown again within 30 minutes";
    for (int second = 0; second < 5; second++)
        EXPECT_FALSE(PlvWidgets::Tick(nullptr, *live, true)) << "ticks never fetch feeds";
    EXPECT_TRUE(Starts::held.empty());
    tick += 1;
    // The menu is already shown here, so a repeated call with true also checks whether the feeds
    // are due.
    SetMenuShown(true);
    EXPECT_EQ(Starts::held.size(), 1u) << "more than 30 minutes after the last start";
}

// A weather result has to match in three ways: its widget must exist, its sequence must be
// current, and its place key must equal that of the present settings. The case breaks the place
// and then the widget, each on its own.
TEST_F(LiveRecords, WeatherMergeKeepsAForecastAndDropsAnotherPlacesResult)
{
    const std::wstring id = Add(KindWeather, 1);
    ASSERT_TRUE(SetSetting(id, L"WeatherHere", L"1"));
    RebuildLive();
    std::shared_ptr<Live> live = FindLive(id);
    SetMenuShown(true);
    ASSERT_EQ(Starts::held.size(), 1u);
    ASSERT_TRUE(live->weatherFetching);

    FetchResult good;
    good.id = id;
    good.isWeather = true;
    good.sequence = live->weatherSequence;
    // Computed from the settings as they are now. The later copies of this result keep this key
    // even after the coordinates change.
    good.placeKey = WeatherPlaceKey(live->settings);
    good.forecast.valid = true;
    good.forecast.temperature = 21.5;
    ASSERT_TRUE(MergeResult(good));
    EXPECT_EQ(live->weatherAt, tick);

    // One millisecond past ten minutes after the first fetch, which makes the weather due again.
    // Unlike feeds, weather is fetched by ticks.
    tick += 600001;
    EXPECT_FALSE(PlvWidgets::Tick(nullptr, *live, true));
    ASSERT_EQ(Starts::held.size(), 2u) << "ten minutes later the tick fetches again";
    // Copies the good result, so only the sequence, the invalid forecast and the note differ. The
    // note must be taken over while the old 21.5 degrees stay.
    FetchResult failed = good;
    failed.sequence = live->weatherSequence;
    failed.forecast = PlvWeather::Forecast();
    failed.note = L"The forecast could not be read.";
    ASSERT_TRUE(MergeResult(failed));
    EXPECT_TRUE(live->forecast.valid) << "a failed fetch keeps the forecast shown";
    EXPECT_EQ(live->forecast.temperature, 21.5);
    EXPECT_EQ(live->weatherNote, failed.note);

    // Passes ten minutes once more so that another fetch is under way when the place changes.
    tick += 600001;
    (void)PlvWidgets::Tick(nullptr, *live, true);
    // The coordinates are written straight into the record, without the steps of a settings
    // change. The sequence therefore still matches, and only the place key can cause the refusal
    // below.
    live->settings.WeatherLat = L"60.1";
    live->settings.WeatherLon = L"24.9";
    FetchResult otherPlace = good;
    otherPlace.sequence = live->weatherSequence;
    otherPlace.forecast.temperature = -3;
    EXPECT_FALSE(MergeResult(otherPlace));
    EXPECT_EQ(live->forecast.temperature, 21.5);
    // The refused result still ends the fetch: the mark is cleared and the time reset to 0. If the
    // mark stayed, the record would go on waiting for an answer that has already come.
    EXPECT_FALSE(live->weatherFetching);
    EXPECT_EQ(live->weatherAt, 0u) << "the next active tick fetches for the new place";

    FetchResult removed = good;
    removed.id = L"w99";
    EXPECT_FALSE(MergeResult(removed)) << "a result for a widget that no longer exists";
}

// Changing a source makes the sequence of the running request outdated, so its answer is refused
// although the widget and its id are unchanged. The feeds go through the settings dialog, the
// calendar through ForgetFetchedData directly.
TEST_F(LiveRecords, ResultsOfChangedSettingsAreDropped)
{
    const std::wstring id = Add(KindFeeds, 1);
    ASSERT_TRUE(SetSetting(id, L"Feed1", L"https://example.org/old"));
    // The panes are laid out, not just the records built, because the settings command below is
    // run on a widget in a pane.
    LayOutPanes();
    std::shared_ptr<Live> live = FindLive(id);
    SetMenuShown(true);
    ASSERT_EQ(Starts::held.size(), 1u);
    FetchResult old;
    old.id = id;
    // Taken before the dialog runs, so it names the request for the old address.
    old.sequence = live->feedsSequence;
    old.feeds = {{L"Old", {}, L""}};

    // The settings dialog confirms another address while the fetch runs.
    SetSettingsDialog([](HWND, int, Settings& settings) {
        settings.Feed1 = L"https://example.org/new";
        return true;
    });
    RunPaneCommand(PaneOf(1), 0, -1, CmdSettings);
    // The record is looked up again, so the checks below do not rely on the one held before the
    // settings changed.
    live = FindLive(id);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->settings.Feed1, L"https://example.org/new");
    EXPECT_FALSE(MergeResult(old)) << "fetched for the old address";
    // One placeholder entry stands for the new address, without a title and marked as being read,
    // until the answer replaces it.
    ASSERT_EQ(live->feeds.size(), 1u);
    EXPECT_TRUE(live->feeds[0].reading) << "the new address says that it is being read";
    EXPECT_TRUE(live->feeds[0].title.empty());
    ASSERT_EQ(Starts::held.size(), 2u) << "the refresh asked for the new address at once";
    FetchResult fresh;
    fresh.id = id;
    fresh.sequence = live->feedsSequence;
    fresh.feeds = {{L"New", {}, L""}};
    EXPECT_TRUE(MergeResult(fresh));
    ASSERT_EQ(live->feeds.size(), 1u);
    EXPECT_EQ(live->feeds[0].title, L"New");

    const std::wstring calendarId = Add(KindCalendar, 0);
    RebuildLive();
    std::shared_ptr<Live> calendar = FindLive(calendarId);
    // Starts the calendar read directly, without showing the menu or waiting for a tick.
    ReadCalendarWindow(*calendar, false);
    ASSERT_TRUE(calendar->calendarFetching);
    FetchResult events;
    events.id = calendarId;
    events.isCalendar = true;
    events.sequence = calendar->calendarSequence;
    events.events = {{{}, {}, false, L"Old source"}};
    // Clears the mark of the running read and outdates its sequence, so the result prepared above
    // no longer counts, though nothing else about it is wrong.
    ForgetFetchedData(*calendar);
    EXPECT_FALSE(calendar->calendarFetching) << "the next tick reads again";
    EXPECT_FALSE(MergeResult(events));
    EXPECT_TRUE(calendar->events.empty());
}

// Two reads of the same feeds may overlap. An earlier one is accepted as long as no later one has
// been merged, and it leaves the fetching mark alone; after the later one it is refused. The order
// tried is cached, fresh, cached again.
TEST_F(LiveRecords, CachedHeadlinesShowUntilTheNetworkAnswersAndNeverReplaceIt)
{
    const std::wstring id = Add(KindFeeds, 1);
    ASSERT_TRUE(SetSetting(id, L"Feed1", L"https://example.org/feed"));
    RebuildLive();
    std::shared_ptr<Live> live = FindLive(id);
    StartFeedsFetch(nullptr, *live, false); // the cache-only read at creation
    const uint64_t cacheRead = live->feedsSequence;
    SetMenuShown(true); // the network read
    // The read from the cache, although not answered yet, must not count as the half-hourly fetch,
    // or the showing would have started nothing.
    ASSERT_TRUE(live->feedsFetching);
    const uint64_t networkRead = live->feedsSequence;
    // The order of the two numbers is what lets a merge tell the older result from the newer, so
    // the rest of the case depends on it.
    ASSERT_GT(networkRead, cacheRead);

    FetchResult cached;
    cached.id = id;
    cached.sequence = cacheRead;
    cached.feeds = {{L"Cached", {}, L""}};
    FetchResult fresh = cached;
    fresh.sequence = networkRead;
    fresh.feeds[0].title = L"Fresh";
    EXPECT_TRUE(MergeResult(cached));
    EXPECT_EQ(live->feeds[0].title, L"Cached");
    EXPECT_TRUE(live->feedsFetching) << "the network read is still running";
    EXPECT_TRUE(MergeResult(fresh));
    EXPECT_FALSE(live->feedsFetching);
    EXPECT_FALSE(MergeResult(cached)) << "an older result arriving late";
    EXPECT_EQ(live->feeds[0].title, L"Fresh");
}

// All parts of a request share one sequence number. Partial results are merged as they come and
// keep the fetching mark; the first one that is not partial closes the request, after which the
// same number is refused.
TEST_F(LiveRecords, AFeedsRequestAnsweredInPartsIsMergedPartByPart)
{
    const std::wstring id = Add(KindFeeds, 1);
    ASSERT_TRUE(SetSetting(id, L"Feed1", L"https://example.org/slow"));
    ASSERT_TRUE(SetSetting(id, L"Feed2", L"https://example.org/quick"));
    RebuildLive();
    std::shared_ptr<Live> live = FindLive(id);
    SetMenuShown(true);
    ASSERT_TRUE(live->feedsFetching);

    FetchResult part;
    part.id = id;
    part.sequence = live->feedsSequence;
    part.partial = true;
    // A part carries an entry for each feed, in the order of the settings, including the one that
    // has not answered yet, here with its cached title.
    part.feeds = {{L"Slow (cached)", {}, L""}, {L"Quick", {{L"One", L"https://example.org/1"}}, L""}};
    ASSERT_TRUE(MergeResult(part));
    EXPECT_EQ(live->feeds[1].title, L"Quick");
    EXPECT_TRUE(live->feedsFetching) << "the slow feed is still out";
    FetchResult last = part;
    last.partial = false;
    last.feeds[0] = {L"Slow", {}, L"The server could not be reached."};
    ASSERT_TRUE(MergeResult(last));
    EXPECT_EQ(live->feeds[0].title, L"Slow");
    EXPECT_FALSE(live->feedsFetching);
    EXPECT_FALSE(MergeResult(part)) << "the request is answered: a part of it arriving late";
    EXPECT_EQ(live->feeds[0].title, L"Slow");

    // A part of a request made before the settings changed is dropped like a whole answer.
    tick += 1800001;
    SetMenuShown(false);
    SetMenuShown(true);
    ASSERT_TRUE(live->feedsFetching);
    // The part is used again under the number of the new request. With the old number it would be
    // refused as already answered.
    part.sequence = live->feedsSequence;
    ASSERT_TRUE(MergeResult(part));
    // Here the request is cut off between two parts: the first has been merged, the second is
    // refused, and the titles of the first remain.
    ForgetFetchedData(*live);
    part.feeds[1].title = L"Stale";
    EXPECT_FALSE(MergeResult(part));
    EXPECT_EQ(live->feeds[1].title, L"Quick") << "what was merged before stays";
}

// A link just set in the settings says at once, before its read has answered anything, that it is being
// read: a feed under its own name where another link stood or none did (a link kept keeps what it
// shows), a calendar's events.
TEST_F(LiveRecords, ALinkJustSetSaysAtOnceThatItIsBeingRead)
{
    const std::wstring feedsId = Add(KindFeeds, 1);
    ASSERT_TRUE(SetSetting(feedsId, L"Feed1", L"https://kept.example/feed"));
    ASSERT_TRUE(SetSetting(feedsId, L"Feed2", L"https://old.example/feed"));
    ASSERT_TRUE(SetSetting(feedsId, L"Headlines", L"2"));
    const std::wstring calendarId = Add(KindCalendar, 0);
    // With the Windows calendar off and no link set, this widget has no source at all, so its
    // status is empty until the dialog adds a link.
    ASSERT_TRUE(SetSetting(calendarId, L"WindowsCalendar", L"0"));
    LayOutPanes();
    SetMenuShown(true);
    std::shared_ptr<Live> feeds = FindLive(feedsId), calendar = FindLive(calendarId);
    ASSERT_TRUE(feeds && calendar);
    FetchResult answered;
    answered.id = feedsId;
    answered.sequence = feeds->feedsSequence;
    answered.feeds = {{L"Kept", {{L"K1", L"https://kept.example/1"}}, L""},
                      {L"Old", {{L"O1", L"https://old.example/1"}}, L""}};
    ASSERT_TRUE(MergeResult(answered));
    EXPECT_EQ(CalendarStatusText(*calendar), L"") << "no calendar to read yet";

    SetSettingsDialog([](HWND, int kind, Settings& settings) {
        if (kind == KindFeeds) {
            settings.Feed2 = L"https://new.example/feed";
            settings.Feed3 = L"https://added.example/feed";
        } else {
            settings.IcsUrl1 = L"https://calendar.example/new.ics";
        }
        return true;
    });
    // Showing the menu has already started reads, so the check below counts from here. Two more
    // are expected, one for each widget and not one for each changed link.
    const size_t started = Starts::held.size();
    RunPaneCommand(PaneOf(1), 0, -1, CmdSettings);
    RunPaneCommand(PaneOf(0), 0, -1, CmdSettings);
    ASSERT_EQ(Starts::held.size(), started + 2) << "both reads asked for, neither answered";
    std::vector<std::wstring> shown;
    for (const FeedLine& line : FeedLines(*feeds)) {
        // Empty filler lines are left out, so the expected list holds just titles, headlines and
        // status texts.
        if (line.kind != FeedEmpty)
            shown.push_back(line.text);
    }
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Kept", L"K1", L"new.example", L"Reading the feed...",
                                                L"added.example", L"Reading the feed..."}));
    EXPECT_EQ(CalendarStatusText(*calendar), L"Reading the events...");
}

// Read Again on each kind says at once that it reads, even over what an earlier answer shows, until its
// own answer comes; then that answer shows.
TEST_F(LiveRecords, ReadAgainSaysItReadsUntilItsAnswerComes)
{
    const std::wstring weatherId = Add(KindWeather, 1);
    ASSERT_TRUE(SetSetting(weatherId, L"WeatherLat", L"59.9139"));
    ASSERT_TRUE(SetSetting(weatherId, L"WeatherLon", L"10.7522"));
    const std::wstring calendarId = Add(KindCalendar, 1);
    ASSERT_TRUE(SetSetting(calendarId, L"IcsUrl1", L"https://calendar.example/a.ics"));
    const std::wstring feedsId = Add(KindFeeds, 1);
    ASSERT_TRUE(SetSetting(feedsId, L"Feed1", L"https://example.org/feed"));
    ASSERT_TRUE(SetSetting(feedsId, L"Headlines", L"2"));
    RebuildLive();
    std::shared_ptr<Live> weather = FindLive(weatherId), calendar = FindLive(calendarId), feeds = FindLive(feedsId);
    SYSTEMTIME today{};
    GetLocalTime(&today);
    today.wHour = 23;
    today.wMinute = 0;
    // What earlier answers left on screen.
    weather->forecast.valid = true;
    weather->weatherNote = L"MET Norway answered 500.";
    calendar->events = {{today, today, false, L"Dentist"}};
    calendar->calendarNote = L"Work: The server answered 404.";
    calendar->calendarAt = tick;
    feeds->feeds = {{L"News", {{L"One", L""}, {L"Two", L""}}, L""}};
    // Joins the status texts of all feed lines, so an empty result means that no feed shows a
    // status.
    auto feedStatus = [&feeds] {
        std::wstring status;
        for (const FeedLine& line : FeedLines(*feeds))
            status += line.kind == FeedStatus ? line.text : L"";
        return status;
    };
    ASSERT_EQ(WeatherStatusText(*weather), L"MET Norway answered 500.");
    ASSERT_EQ(CalendarStatusText(*calendar), L"Work: The server answered 404.");
    ASSERT_EQ(feedStatus(), L"");

    // The command number is an offset from the base passed as the last argument, which lets the
    // callee work out which menu entry was chosen.
    for (const std::shared_ptr<Live>& live : {weather, calendar, feeds})
        EXPECT_TRUE(RunMenuCommand(nullptr, *live, nullptr, KindMenuBase + MenuReadAgain, KindMenuBase));
    // The menu is never shown in this case, so these three starts come from the commands alone,
    // one from each widget.
    EXPECT_EQ(Starts::held.size(), 3u);
    EXPECT_EQ(WeatherStatusText(*weather), L"Reading the forecast...");
    EXPECT_EQ(CalendarStatusText(*calendar), L"Reading the events...");
    EXPECT_EQ(feedStatus(), L"Reading the feed...");
    EXPECT_EQ(FeedLines(*feeds)[1].text, L"One") << "the headlines stay meanwhile";

    FetchResult forecast;
    forecast.id = weatherId;
    forecast.isWeather = true;
    forecast.sequence = weather->weatherSequence;
    forecast.placeKey = WeatherPlaceKey(weather->settings);
    forecast.note = L"MET Norway did not answer in time.";
    ASSERT_TRUE(MergeResult(forecast));
    EXPECT_EQ(WeatherStatusText(*weather), L"MET Norway did not answer in time.");
    FetchResult events;
    events.id = calendarId;
    events.isCalendar = true;
    events.sequence = calendar->calendarSequence;
    // Sends back the events already shown, so that only the status text can change between the
    // partial and the final answer.
    events.events = calendar->events;
    events.partial = true;
    ASSERT_TRUE(MergeResult(events));
    EXPECT_EQ(CalendarStatusText(*calendar), L"Reading the events...") << "a part: the rest is still coming";
    // The same result is now final. Its sequence is accepted a second time because the part before
    // it did not close the request.
    events.partial = false;
    events.note = L"A calendar link: The server did not answer in time.";
    ASSERT_TRUE(MergeResult(events));
    EXPECT_EQ(CalendarStatusText(*calendar), events.note);
    FetchResult headlines;
    headlines.id = feedsId;
    headlines.sequence = feeds->feedsSequence;
    headlines.feeds = {{L"News", {{L"One", L""}, {L"Two", L""}}, L"The server did not answer in time."}};
    ASSERT_TRUE(MergeResult(headlines));
    EXPECT_EQ(feedStatus(), L"The server did not answer in time.");

    // A fetch the ticks start says nothing while it runs: what is shown stays.
    tick += 600001;
    (void)PlvWidgets::Tick(nullptr, *weather, true);
    ASSERT_TRUE(weather->weatherFetching);
    EXPECT_EQ(WeatherStatusText(*weather), L"MET Norway did not answer in time.");
}

// A refused start must not leave a fetching mark behind, since no result would ever come to clear
// it. Weather and calendar try again at the next tick; the feeds wait for a showing after their
// half hour.
TEST_F(LiveRecords, AFetchThatCannotStartIsTriedAgain)
{
    const std::wstring feeds = Add(KindFeeds, 1);
    ASSERT_TRUE(SetSetting(feeds, L"Feed1", L"https://example.org/feed"));
    const std::wstring weather = Add(KindWeather, 1);
    const std::wstring calendar = Add(KindCalendar, 0);
    RebuildLive();
    Starts::refuse = true;
    SetMenuShown(true);
    for (const std::wstring& id : {feeds, weather, calendar}) {
        std::shared_ptr<Live> live = FindLive(id);
        // Each record uses just the mark of its own kind, so testing all three marks covers every
        // widget with one check.
        EXPECT_FALSE(live->feedsFetching || live->weatherFetching || live->calendarFetching)
            << PlvTestSupport::Printable(id);
    }
    Starts::refuse = false;
    tick += 1000;
    // The feeds are left out because ticks do not fetch them.
    for (const std::wstring& id : {weather, calendar})
        (void)PlvWidgets::Tick(nullptr, *FindLive(id), true);
    EXPECT_EQ(Starts::held.size(), 2u) << "the weather and the calendar at their next tick";
    // Only a second has passed since the refused start, and that attempt counts towards the half
    // hour, so the feeds are not due yet.
    SetMenuShown(true);
    EXPECT_EQ(Starts::held.size(), 2u);
    // Now 1801000 ms after the refused start, past the 1800000 ms limit.
    tick += 1800000;
    SetMenuShown(true);
    EXPECT_EQ(Starts::held.size(), 3u) << "the feeds at their next due showing";
}

// Stands in for the message box that reports an ended countdown. The callback receives nothing but
// the text, so the list of texts and the id of the widget to disturb are static, and a case has to
// set them before use.
struct Boxes {
    static inline std::vector<std::wstring> shown;
    static inline std::wstring timer;
    static void Record(const std::wstring& text)
    {
        shown.push_back(text);
        // Only the first box disturbs the list. The second report must still arrive although its
        // widget is gone by then, which shows that the reports do not depend on the stored
        // countdowns.
        if (shown.size() == 1) {
            // The user's other commands run while a box is open: the countdowns and the list change under it.
            EXPECT_TRUE(WriteCountdowns(timer, {}));
            EXPECT_TRUE(RemoveWidget(timer));
            Refresh();
        }
    }
};

// Ticks only store that a countdown has ended and queue its report; ReportEndedCountdowns shows
// the boxes later. A box opened inside a tick could let the widgets being looped over change or
// vanish.
TEST_F(LiveRecords, CountdownsEndedTogetherAreReportedOnceEachAfterTheLoops)
{
    const std::wstring clock = Add(KindClock, 1);
    const std::wstring timer = Add(KindTimer, 1);
    ASSERT_TRUE(SetSetting(timer, L"Sound", L"0"));
    // The numbers are the length in seconds, the end on the UTC clock and the seconds left. An end
    // of 0 means not running, so "Tea" ends in two seconds, "Egg" in three, and "Rest" stays
    // paused.
    ASSERT_TRUE(WriteCountdowns(timer, {{L"Tea", 3, utc + 20000000, 3}, {L"Egg", 7, utc + 30000000, 7}, {L"Rest", 9, 0, 9}}));
    LayOutPanes();
    Boxes::shown.clear();
    Boxes::timer = timer;
    SetCountdownBox(Boxes::Record);

    // The clock lands exactly on the end of "Tea", which already counts as ended.
    utc += 20000000;
    EXPECT_TRUE(TickPane(PaneOf(1), true));
    EXPECT_TRUE(Boxes::shown.empty()) << "no box inside the tick";
    utc += 10000000;
    (void)TickPane(PaneOf(1), true);
    std::vector<Countdown> stored = ReadSettings(timer).countdowns;
    ASSERT_EQ(stored.size(), 3u);
    // Setting the end to 0 is what keeps later ticks from finding the same countdown again, and
    // the seconds left equal the full length, ready for another start.
    EXPECT_EQ(stored[0].end, 0u);
    EXPECT_EQ(stored[0].left, 3);
    EXPECT_EQ(stored[1].end, 0u);

    EXPECT_EQ(ReportEndedCountdowns(), 2u);
    EXPECT_EQ(Boxes::shown, (std::vector<std::wstring>{L"Tea: the time is up (00:00:03).",
                                                        L"Egg: the time is up (00:00:07)."}));
    // The first call emptied the queue, so nothing is reported twice.
    EXPECT_EQ(ReportEndedCountdowns(), 0u);
    (void)TickPane(PaneOf(1), true);
    EXPECT_EQ(ReportEndedCountdowns(), 0u) << "a later tick reports nothing again";
    // The record is gone because the first box removed the widget and refreshed, while the clock
    // in the same pane was left alone.
    EXPECT_FALSE(FindLive(timer));
    ASSERT_TRUE(FindLive(clock));
}

TEST_F(LiveRecords, ATimerThatDidNotFitStillEndsItsCountdowns)
{
    const std::wstring timer = Add(KindTimer, 1);
    // Has no name, so the report falls back to "Countdown". The time in the text is the full
    // length of 3600 s, not the one second this run still had to go.
    ASSERT_TRUE(WriteCountdowns(timer, {{L"", 3600, utc + 10000000, 3600}}));
    LayOutPanes();
    // An empty slot list imitates a pane without room for the widget. The tick has to find the
    // countdown without going through what is laid out.
    PaneOf(1).slots.clear();
    Boxes::shown.clear();
    SetCountdownBox([](const std::wstring& text) { Boxes::shown.push_back(text); });
    utc += 10000000;
    (void)TickPane(PaneOf(1), false);
    EXPECT_EQ(ReportEndedCountdowns(), 1u);
    EXPECT_EQ(Boxes::shown, (std::vector<std::wstring>{L"Countdown: the time is up (01:00:00)."}));
}

TEST_F(LiveRecords, ACountdownThatEndsWhileTheSettingsDialogIsOpenIsNotWrittenBackRunning)
{
    const std::wstring timer = Add(KindTimer, 1);
    ASSERT_TRUE(WriteCountdowns(timer, {{L"Tea", 3, utc + 30000000, 3}}));
    LayOutPanes();
    Boxes::shown.clear();
    SetCountdownBox([](const std::wstring& text) { Boxes::shown.push_back(text); });
    // The settings handed to the dialog were read while "Tea" was still running. The tick inside
    // then stops it in the store, so saving that older copy whole would start it again with an end
    // in the past.
    SetSettingsDialog([](HWND, int, Settings& settings) {
        utc += 30000000;
        (void)TickPane(PaneOf(1), true); // the pane's timer runs while the dialog is open
        settings.Name = L"Kitchen";
        return true;
    });
    RunPaneCommand(PaneOf(1), 0, -1, CmdSettings);
    Settings stored = ReadSettings(timer);
    EXPECT_EQ(stored.Name, L"Kitchen");
    ASSERT_EQ(stored.countdowns.size(), 1u);
    EXPECT_EQ(stored.countdowns[0].end, 0u) << "saved as it stood when the dialog closed";
    EXPECT_EQ(stored.countdowns[0].left, 3);
    EXPECT_EQ(ReportEndedCountdowns(), 1u);
    // If the old end had been written back, this tick would find it passed and report "Tea" a
    // second time.
    utc += 60000000;
    (void)TickPane(PaneOf(1), true);
    EXPECT_EQ(ReportEndedCountdowns(), 0u);
    EXPECT_EQ(Boxes::shown.size(), 1u);
}

TEST_F(LiveRecords, CountdownsStartPauseAndCountInWholeSeconds)
{
    // A record made by hand that is not among the live ones. Its id comes from a real widget, so
    // the toggles have a place to store the countdowns.
    Live live;
    live.id = Add(KindTimer, 1);
    live.settings.countdowns = {{L"Tea", 300, 0, 0}};
    ToggleCountdown(live, 0);
    EXPECT_EQ(live.settings.countdowns[0].end, utc + 300 * 10000000ull) << "no seconds left starts the full length";
    // 1005 times 0.1 s. Of 300 s, 199.5 remain, which is shown and stored as 200.
    utc += 1005 * 1000000ull; // 100.5 s
    EXPECT_EQ(CountdownSecondsLeft(live.settings.countdowns[0]), 200) << "rounded up";
    ToggleCountdown(live, 0);
    EXPECT_EQ(live.settings.countdowns[0].end, 0u);
    EXPECT_EQ(live.settings.countdowns[0].left, 200);
    // There is no countdown at index 5, so this must change nothing.
    ToggleCountdown(live, 5);
    EXPECT_EQ(ReadSettings(live.id).countdowns[0].left, 200) << "written at the pause";
    // The end, 100, lies before the given time, 200. The answer is 0 and not the huge number that
    // an unsigned subtraction would give.
    EXPECT_EQ(CountdownSecondsLeftAt({L"", 5, 100, 5}, 200), 0);
    // Hours are not cut to two digits: 360000 / 3600 is 100. Below, a negative duration is shown
    // as zero, with the given tenths digit added.
    EXPECT_EQ(DurationText(360000, false, 0), L"100:00:00");
    EXPECT_EQ(DurationText(-5, true, 7), L"00:00:00.7");
}

// Another running copy writes the stored list behind this copy's cache and live records; each
// change made here keeps what it wrote.
void StoreBehindTheCaches(const std::wstring& subKey, const wchar_t* name, const std::vector<std::wstring>& lines)
{
    PlvTestSupport::StoreRawList(subKey, name, lines);
}

// Each change must be applied to the stored list as it is at that moment. Writing back the cached
// list of w1 and w2 would lose w8.
TEST_F(LiveRecords, AChangeOfTheWidgetListKeepsTheWidgetsAnotherCopyAdded)
{
    struct Case {
        const char* what;
        std::function<bool(const std::wstring& mine)> change;
        std::vector<std::wstring> ids; // w1 and w2 here before; the other copy added w8
    };
    const Case cases[] = {
        {"add", [](const std::wstring&) { return !PlvWidgets::AddWidget(KindClock, 1, -1).empty(); },
         {L"w1", L"w2", L"w8", L"w9"}},
        {"move", [](const std::wstring& mine) { return PlvWidgets::MoveWidget(mine, 0, 0); }, {L"w2", L"w1", L"w8"}},
        {"remove", [](const std::wstring& mine) { return PlvWidgets::RemoveWidget(mine); }, {L"w1", L"w8"}},
    };
    for (const Case& c : cases) {
        // Starts from an empty store for each change, so the ids begin at w1 again and the
        // expected lists hold.
        Fresh();
        Add(KindCalendar, 0);
        const std::wstring mine = Add(KindTimer, 1);
        ASSERT_EQ(Ids(PlvWidgets::ReadList()), (std::vector<std::wstring>{L"w1", L"w2"})); // cached now
        StoreBehindTheCaches(WidgetsKey, L"List", {L"w1\tcalendar\tleft", L"w2\ttimer\tright", L"w8\tfeeds\tright"});
        // The other copy has used up w8, so the stored counter stands at 9 and the added widget
        // must become w9.
        const DWORD next = 9;
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, WidgetsKey.c_str(), L"NextId", REG_DWORD, &next, sizeof(next)),
                  ERROR_SUCCESS);
        ASSERT_TRUE(c.change(mine)) << c.what;
        // Without this, the list could come from this copy's cache and say nothing about what was
        // stored.
        PlvWidgets::DropCaches();
        EXPECT_EQ(Ids(PlvWidgets::ReadList()), c.ids) << c.what;
    }
}

// Each step lets the other copy rewrite the stored countdowns and then makes one change through a
// record that still holds the older list. The change must touch only its own countdown.
TEST_F(LiveRecords, AChangeOfTheCountdownsKeepsTheOnesAnotherCopyChanged)
{
    Live live;
    live.id = Add(KindTimer, 1);
    ASSERT_TRUE(WriteCountdowns(live.id, {{L"Tea", 300, 0, 300}}));
    live.settings = ReadSettings(live.id);
    // The other copy started "Tea" and added "Egg".
    const uint64_t started = utc + 300 * 10000000ull;
    StoreBehindTheCaches(WidgetKey(live.id), L"Countdowns",
                         {CountdownLine({L"Tea", 300, started, 300}), CountdownLine({L"Egg", 420, 0, 420})});
    auto names = [](const std::vector<Countdown>& countdowns) {
        std::vector<std::wstring> out;
        for (const Countdown& countdown : countdowns)
            out.push_back(countdown.name + (countdown.end ? L" runs" : L""));
        return out;
    };

    // Started here too: both copies agree on "Tea" running; "Egg" stays.
    ToggleCountdown(live, 0);
    EXPECT_EQ(names(StoredCountdowns(live.id)), (std::vector<std::wstring>{L"Tea runs", L"Egg"}));
    EXPECT_EQ(names(live.settings.countdowns), names(StoredCountdowns(live.id))) << "the widget shows them all";

    // A new one from the menu, while the other copy removed "Tea".
    StoreBehindTheCaches(WidgetKey(live.id), L"Countdowns", {CountdownLine({L"Egg", 420, 0, 420})});
    SetCountdownDialog([](HWND, bool, Countdown& countdown) {
        countdown.name = L"Rice";
        countdown.length = 600;
        return true;
    });
    // No row is passed, since a new countdown does not refer to an existing one. The record still
    // lists "Tea", which must not come back.
    ASSERT_TRUE(RunMenuCommand(nullptr, live, nullptr, KindMenuBase + MenuNewCountdown, KindMenuBase));
    EXPECT_EQ(names(StoredCountdowns(live.id)), (std::vector<std::wstring>{L"Egg", L"Rice"}));

    // Removed here while the other copy started "Egg": "Rice" goes, "Egg" runs on.
    StoreBehindTheCaches(WidgetKey(live.id), L"Countdowns",
                         {CountdownLine({L"Egg", 420, started, 420}), CountdownLine({L"Rice", 600, 0, 600})});
    // The 1 is the place of "Rice" in the record's list of "Egg" and "Rice". The removal must not
    // write back that list's "Egg", which is not running there.
    Row rice{{}, RowCountdown, 1, 0};
    ASSERT_TRUE(RunMenuCommand(nullptr, live, &rice, KindMenuBase + MenuRemoveCountdown, KindMenuBase));
    EXPECT_EQ(names(StoredCountdowns(live.id)), std::vector<std::wstring>{L"Egg runs"});

    // The end of a countdown found by a tick keeps one the other copy added meanwhile.
    Live timer;
    timer.id = live.id;
    timer.kind = KindTimer;
    // Read before the other copy writes again, so this record knows "Egg" as running and has never
    // seen "Tea".
    timer.settings = ReadSettings(live.id);
    timer.settings.PowerTimers = false;
    StoreBehindTheCaches(WidgetKey(live.id), L"Countdowns",
                         {CountdownLine({L"Egg", 420, started, 420}), CountdownLine({L"Tea", 300, 0, 300})});
    // Moves the clock exactly onto the end of "Egg". The call below reaches the widgets' tick
    // through its Live argument, not the clock function of the same name above.
    utc = started;
    (void)Tick(nullptr, timer, true);
    EXPECT_EQ(names(StoredCountdowns(live.id)), (std::vector<std::wstring>{L"Egg", L"Tea"}));
    EXPECT_EQ(ReportEndedCountdowns(), 1u);
}

} // namespace
