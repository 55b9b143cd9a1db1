/*
 * Keeps one in-memory record per listed widget and runs the background fetches that fill it.
 * RebuildLive matches the records to the stored list, DueFetchPass looks for stale data, and the
 * Start functions copy what a fetch needs into a numbered job for a new thread. The thread posts
 * its result to the pane, whose window procedure calls MergeResult, where the number decides
 * whether the result still counts. The state has no lock: the thread routines here work on their
 * own job and leave the records alone. RenderSnapshot instead reads while its caller waits and
 * paints into a given DC.
 */
#include "widgets/ui/Kinds.h"

#include "base/Payloads.h"
#include "base/Sync.h"
#include "widgets/ui/FeedsData.h"

#include <objbase.h>

#include <map>
#include <memory>

namespace PlvWidgets {

namespace {

using LiveMap = std::map<std::wstring, std::shared_ptr<Live>>;

// Every record here is allocated once and never destroyed: a fetch thread is never waited for, and the
// process may end while one still runs, so nothing it can reach may be torn down under it.
struct State {
    LiveMap live;
    bool menuShown = true;
    uint64_t nextSequence = 0;
    std::vector<EndedCountdown> ended;
};

State& St()
{
    static auto* state = new State;
    return *state;
}

// On false no thread exists and the block still belongs to the caller. Closing the handle does not
// stop the thread; it only gives up the means to wait for it.
bool CreateDetached(LPTHREAD_START_ROUTINE routine, void* block)
{
    HANDLE thread = CreateThread(nullptr, 0, routine, block, 0, nullptr);
    if (!thread)
        return false;
    CloseHandle(thread);
    return true;
}

uint64_t SystemTick()
{
    return GetTickCount64();
}

ThreadStarter threadStarter = CreateDetached;
FeedsBody feedsBody = FeedsFetchBody;
TickSource tickSource = SystemTick;

// One counter serves all widgets and kinds, so a widget's numbers rise but need not be
// consecutive. The first one given out is 1.
uint64_t NextSequence()
{
    return ++St().nextSequence;
}

DWORD WINAPI FeedsThread(void* parameter)
{
    std::unique_ptr<FeedsJob> job(static_cast<FeedsJob*>(parameter));
    // The job is freed when this routine returns, so the body must not keep a reference to it.
    feedsBody(*job);
    return 0;
}

void PostResult(HWND pane, std::unique_ptr<FetchResult> result)
{
    // Post frees the result when the pane is gone or the post fails.
    (void)PlvPayloads::Post(pane, MsgFetchResult, 0, std::move(result));
}

DWORD WINAPI WeatherThread(void* parameter)
{
    std::unique_ptr<WeatherJob> job(static_cast<WeatherJob*>(parameter));
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    auto result = std::make_unique<FetchResult>(FetchWeather(job->settings, job->id, true, job->asked));
    result->sequence = job->sequence;
    PostResult(job->pane, std::move(result));
    // A failed CoInitializeEx must not be balanced; S_FALSE counts as success and must be.
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

DWORD WINAPI CalendarThread(void* parameter)
{
    std::unique_ptr<CalendarJob> job(static_cast<CalendarJob*>(parameter));
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    auto result = std::make_unique<FetchResult>();
    // Each source's lines go to the pane as they come; the last post is the whole.
    FetchCalendars(*result, job->settings, job->id, job->windowStart, job->windowEnd, true, job->force,
                   [&job](const FetchResult& part) {
                       // The part is only lent to this callback, while the post needs a result of
                       // its own to give away. Each part carries the job's sequence number, by
                       // which Current knows it as a continuation of the same request.
                       auto posted = std::make_unique<FetchResult>();
                       posted->id = part.id;
                       posted->isCalendar = true;
                       posted->events = part.events;
                       posted->note = part.note;
                       posted->windowStart = part.windowStart;
                       posted->windowEnd = part.windowEnd;
                       posted->sequence = job->sequence;
                       posted->partial = true;
                       PostResult(job->pane, std::move(posted));
                   });
    result->sequence = job->sequence;
    PostResult(job->pane, std::move(result));
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

template <typename Job>
bool Launch(LPTHREAD_START_ROUTINE routine, std::unique_ptr<Job> job)
{
    // Once the starter returns true, the thread may already have finished and freed the job, so
    // nothing may read it from here on; release only drops the pointer. On false the unique_ptr
    // frees it.
    if (!threadStarter(routine, job.get()))
        return false;
    job.release(); // the thread owns it now
    return true;
}

} // namespace

void SetThreadStarter(ThreadStarter starter)
{
    // Null puts the default back, so the pointer can be called without a check.
    threadStarter = starter ? starter : CreateDetached;
}

void SetFeedsBody(FeedsBody body)
{
    feedsBody = body ? body : FeedsFetchBody;
}

void SetTickSource(TickSource source)
{
    tickSource = source ? source : SystemTick;
}

uint64_t NowTick()
{
    return tickSource();
}

// A widget that stays listed keeps its record object, and with it the fetched data, fetching marks
// and sequence numbers; only id, kind, side and settings are read again. A removed widget's record
// leaves the map but lives on while someone holds its pointer, and a late result for it finds no
// record and is dropped.
void RebuildLive()
{
    LiveMap rebuilt;
    for (const ListEntry& entry : ReadList()) {
        auto existing = St().live.find(entry.id);
        std::shared_ptr<Live> live = existing != St().live.end() ? existing->second : std::make_shared<Live>();
        live->id = entry.id;
        live->kind = entry.kind;
        live->side = entry.side;
        live->settings = ReadSettings(entry.id);
        rebuilt[entry.id] = live;
    }
    St().live.swap(rebuilt);
}

std::shared_ptr<Live> FindLive(const std::wstring& id)
{
    auto found = St().live.find(id);
    return found == St().live.end() ? nullptr : found->second;
}

// Returns shared pointers rather than a view of the map, so a caller's loop stays valid when a
// tick inside it rebuilds the records. The order is that of the ids, not of the list.
std::vector<std::shared_ptr<Live>> AllLive()
{
    std::vector<std::shared_ptr<Live>> all;
    for (const auto& [id, live] : St().live)
        all.push_back(live);
    return all;
}

bool MenuShown()
{
    return St().menuShown;
}

void Refresh()
{
    // The records come first: the layout measures widgets by the settings they hold.
    RebuildLive();
    for (int side = 0; side < 2; side++) {
        Pane& pane = PaneOf(side);
        if (pane.window) {
            RelayoutPane(pane);
            InvalidateRect(pane.window, nullptr, FALSE);
        }
    }
    if (HWND main = MainWindowHandle())
        PlvPayloads::PostCommand(main, MainMsgWidgetsChanged);
    if (St().menuShown) {
        DueFetchPass();
        RedrawPanes();
    }
}

void SetMenuShown(bool shown)
{
    St().menuShown = shown;
    if (shown) {
        DueFetchPass();
        RedrawPanes();
    }
}

void DueFetchPass()
{
    const uint64_t now = NowTick();
    for (const std::shared_ptr<Live>& live : AllLive()) {
        switch (live->kind) {
        case KindFeeds:
            // Ticks are milliseconds: feeds are due after 30 minutes, calendars below after 15,
            // and a time of 0 means never fetched. With feedsAt at 1000000, the next fetch starts
            // from tick 2800001 on.
            if (!live->feedsFetching && (live->feedsAt == 0 || now - live->feedsAt > 1800000)) {
                live->feedsFetching = true;
                // Stamped at the start, not at the answer, so a fetch that fails or cannot start
                // waits the full interval before the next try.
                live->feedsAt = now;
                StartFeedsFetch(PaneWindow(live->side), *live, true);
            }
            break;
        case KindCalendar:
            if (!live->calendarFetching && (live->calendarAt == 0 || now - live->calendarAt > 900000))
                (void)Tick(MainWindowHandle(), *live, true); // starts the read when it is due
            break;
        case KindTimer:
            live->powerTimersAt = 0;
            break;
        case KindWeather:
            if (!live->weatherFetching)
                (void)Tick(MainWindowHandle(), *live, true);
            break;
        default:
            break;
        }
    }
}

// Does not raise feedsFetching itself; the caller does. CreatePanes starts a read without the
// network and leaves mark and time alone, so the first due pass still goes to the network.
void StartFeedsFetch(HWND pane, Live& live, bool network, bool asked)
{
    auto job = std::make_unique<FeedsJob>();
    job->pane = pane;
    job->addresses = FeedAddresses(live.settings);
    job->id = live.id;
    job->network = network;
    job->asked = asked;
    job->headlines = live.settings.Headlines;
    // Both numbers are set before the launch, since the thread may answer at once. From here on an
    // answer to an earlier request can still be merged, but no longer ends the fetching mark.
    job->sequence = live.feedsSequence = NextSequence();
    // A fetch that could not start must not keep its mark: the next due time tries again.
    if (!Launch(FeedsThread, std::move(job)))
        live.feedsFetching = false;
}

void StartWeatherFetch(HWND pane, Live& live, bool asked)
{
    auto job = std::make_unique<WeatherJob>();
    job->pane = pane;
    job->asked = asked;
    job->settings = live.settings;
    job->id = live.id;
    job->sequence = live.weatherSequence = NextSequence();
    if (!Launch(WeatherThread, std::move(job)))
        live.weatherFetching = false;
}

// The job takes the settings and the window with it, so later edits to the record do not reach a
// running fetch. As with the other two, only a failed launch touches the fetching mark here.
void StartCalendarFetch(HWND pane, Live& live, const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd, bool force)
{
    auto job = std::make_unique<CalendarJob>();
    job->pane = pane;
    job->settings = live.settings;
    job->id = live.id;
    job->windowStart = windowStart;
    job->windowEnd = windowEnd;
    job->force = force;
    job->sequence = live.calendarSequence = NextSequence();
    if (!Launch(CalendarThread, std::move(job)))
        live.calendarFetching = false;
}

namespace {

// A result of a request made before the settings changed, or older than one already merged, is dropped.
// The fetching mark stays up until the newest request is answered whole. A request that answers in parts
// (open) takes each later part of the same request in place of the one before.
bool Current(uint64_t sequence, uint64_t newest, uint64_t floor, uint64_t& merged, bool& fetching,
             bool partial = false, bool* open = nullptr)
{
    // Say request 5 answers in two parts and a whole: the first part sets merged to 5 and open to
    // true, so the second passes although 5 is not above 5. The whole closes it and, if 5 is the
    // newest, clears the mark; another 5 is then dropped. Without open, an equal number is always
    // dropped.
    const bool continues = open && *open && sequence == merged;
    if (sequence < floor || (sequence <= merged && !continues))
        return false;
    merged = sequence;
    if (open)
        *open = partial;
    if (sequence >= newest && !partial)
        fetching = false;
    return true;
}

} // namespace

// True means that the record changed and the pane needs a repaint; the pane procedure does nothing
// more on false.
bool MergeResult(const FetchResult& result)
{
    std::shared_ptr<Live> live = FindLive(result.id);
    if (!live)
        return false;
    const uint64_t now = NowTick();
    if (result.isWeather) {
        if (!Current(result.sequence, live->weatherSequence, live->weatherFloor, live->weatherMerged,
                     live->weatherFetching))
            return false;
        // The asked flag lasts as long as the fetching mark: an answer to an older request leaves
        // both up.
        live->weatherAsked = live->weatherAsked && live->weatherFetching;
        // The forecast is for a place the settings no longer name, so nothing of it is stored.
        if (result.placeKey != WeatherPlaceKey(live->settings)) {
            live->weatherFetching = false;
            live->weatherAt = 0;
            return false;
        }
        // A failed fetch does not wipe a good forecast: an invalid one replaces only another
        // invalid one. The note, label and time are taken either way.
        if (result.forecast.valid || !live->forecast.valid)
            live->forecast = result.forecast;
        live->weatherNote = result.note;
        live->placeLabel = result.placeLabel;
        live->weatherAt = now;
        return true;
    }
    if (result.isCalendar) {
        if (!Current(result.sequence, live->calendarSequence, live->calendarFloor, live->calendarMerged,
                     live->calendarFetching, result.partial, &live->calendarOpen))
            return false;
        live->calendarAsked = live->calendarAsked && live->calendarFetching;
        live->events = result.events;
        live->calendarNote = result.note;
        live->windowStart = result.windowStart;
        live->windowEnd = result.windowEnd;
        live->calendarAt = now;
        return true;
    }
    if (!Current(result.sequence, live->feedsSequence, live->feedsFloor, live->feedsMerged, live->feedsFetching,
                 result.partial, &live->feedsOpen))
        return false;
    live->feeds = result.feeds;
    return true;
}

// Blocks until the weather is read. The worker thread gives COM a multithreaded apartment whatever
// the caller's is, and the join keeps the captured references valid.
FetchResult FetchWeatherNow(const Settings& settings, bool network)
{
    FetchResult result;
    auto fetch = [&] {
        HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        FetchResult own = FetchWeather(settings, L"", network);
        MoveFetchResult(own, result);
        if (SUCCEEDED(com))
            CoUninitialize();
    };
    PlvSync::Thread worker(fetch);
    if (worker.joinable())
        worker.join();
    else
        fetch(); // no thread to be had: read here, in whatever apartment the caller is
    return result;
}

void ReadCachedForecasts()
{
    for (const std::shared_ptr<Live>& live : AllLive()) {
        if (live->kind != KindWeather)
            continue;
        FetchResult weather = FetchWeatherNow(live->settings, false);
        live->forecast = weather.forecast;
        live->weatherNote = weather.note;
        live->placeLabel = weather.placeLabel;
        live->weatherAt = 1;
    }
}

bool RenderSnapshot(int side, int width, int height, int dpi, HDC dc)
{
    SetDefaultDpi(dpi == 0 ? 96 : dpi);
    RebuildLive();
    ReadCachedForecasts();
    for (const std::shared_ptr<Live>& live : AllLive()) {
        switch (live->kind) {
        case KindSystem:
            // Two samples 400 ms apart give the record an earlier and a later reading; the caller
            // is held up that long for each such widget.
            live->previousCounters = SampleCounters();
            Sleep(400);
            live->counters = SampleCounters();
            live->drives = FixedDrives();
            break;
        case KindCalendar: {
            SYSTEMTIME today{};
            GetLocalTime(&today);
            SYSTEMTIME first = {};
            first.wYear = today.wYear;
            first.wMonth = today.wMonth;
            first.wDay = 1;
            FILETIME local{};
            SystemTimeToFileTime(&first, &local);
            // The window is reckoned in FILETIME units of 100 ns, so month ends and leap years
            // need no care: from 7 days before the first of this month to 73 days after it. For
            // March 2025 that is 22 February to 13 May.
            const uint64_t at = (static_cast<uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
            auto toTime = [](uint64_t value) {
                FILETIME time = {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
                SYSTEMTIME system{};
                FileTimeToSystemTime(&time, &system);
                return system;
            };
            FetchResult calendar = FetchCalendarNow(live->settings, toTime(at - 6048000000000ull),
                                                    toTime(at + 63072000000000ull), true, false);
            live->events = calendar.events;
            live->calendarNote = calendar.note;
            // Any value but 0 will do: 0 stands for never read.
            live->calendarAt = 1;
            break;
        }
        default:
            break;
        }
    }
    // A pane of its own without a window: PaintPane then takes its size from the area, and the
    // panes on screen keep their layout.
    Pane pane;
    pane.side = side == 0 ? 0 : 1;
    pane.area = {0, 0, width, height};
    RelayoutPane(pane);
    PaintPane(pane, dc);
    // False when no widget was drawn, be it that none is listed on the side or that none fits.
    return !pane.slots.empty();
}

void QueueEndedCountdown(const std::wstring& id, const Countdown& countdown)
{
    St().ended.push_back({id, countdown});
}

size_t PendingEndedCountdowns()
{
    return St().ended.size();
}

// Returns how many were taken out and reported. Countdowns queued while the boxes are open stay in
// the queue, and the pane's timer posts a new message for them.
size_t ReportEndedCountdowns()
{
    // Taken out first: a box runs a message loop, in which ticks may end and queue further countdowns.
    std::vector<EndedCountdown> ended;
    ended.swap(St().ended);
    for (const EndedCountdown& item : ended) {
        std::shared_ptr<Live> live = FindLive(item.id);
        if (!live) {
            // Removed since it ended: its message is still due, with its last stored settings.
            live = std::make_shared<Live>();
            live->id = item.id;
            live->settings = ReadSettings(item.id);
        }
        CountdownEnded(*live, item.countdown);
    }
    return ended.size();
}

} // namespace PlvWidgets
