/*
 * Collects calendar entries from Windows' calendar and up to five iCalendar files or links, and
 * paints them as a month grid with event lines below. FetchCalendars gives each link or file a
 * reader of its own and merges the parts into one sorted FetchResult, while link answers pass
 * through a process-wide cache that is guarded by its own lock. The painting half works from Live
 * alone and starts no reads. CalendarEventsHeight and PaintCalendar both rest on ShownEventLines
 * and CalendarStatusText, so the room reserved and the lines drawn follow the same rules.
 */
#include "widgets/ui/Kinds.h"

#include "base/Errors.h"
#include "base/Lang.h"
#include "base/Sync.h"
#include "webdata/Appointments.h"
#include "webdata/Http.h"
#include "webdata/Ics.h"
#include "widgets/ui/FeedsData.h"

#include <objbase.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <system_error>

namespace PlvWidgets {

namespace {

constexpr uint64_t LargestSource = 4194304;
// Caps what is taken from each source and, once more, the merged list, so one source can fill the
// list but not exceed it.
constexpr size_t MostLines = 400;
constexpr uint64_t LinkFreshMs = 900000;

// A link's last answer: its body, or the text of its failure, kept alike for a quarter of an hour, so that
// the clicks of the month grid never ask a failing server again and its failure stays named meanwhile.
struct CachedBody {
    std::string body;
    std::wstring failure; // the text of a failed download
    bool failed = false;
    uint64_t at = 0;      // 0: no answer yet
    bool pending = false; // a download is on its way: a read that comes meanwhile waits for its answer
};

// Shared by every fetch thread. Allocated once and never destroyed: a detached fetch may still use it while
// the process ends.
struct IcsCacheRecord {
    // Guards bodies and everything in its entries. It is let go during a download, and a waiting
    // reader lets it go too.
    PlvSync::Lock lock;
    // One condition serves all links, so a woken reader has to check its own link again.
    PlvSync::Condition answered;
    std::map<std::wstring, CachedBody> bodies;
};

IcsCacheRecord& IcsCache()
{
    static auto* cache = new IcsCacheRecord;
    return *cache;
}

// The downloader used unless SetIcsDownload puts another in its place. Success needs both no
// transport error and a status from 200 to 299, so an error page that arrived intact still counts
// as a failure and leaves body untouched.
bool WebDownload(const std::wstring& link, std::string& body, std::wstring& error)
{
    PlvHttp::Result result = PlvHttp::Download(link, 15000, LargestSource, PlvHttp::Request());
    if (result.error != 0 || result.status < 200 || result.status > 299) {
        error = DownloadErrorText(result);
        return false;
    }
    body = std::move(result.body);
    return true;
}

// Read without the cache's lock, so it is to be changed only while no fetch is running.
IcsDownload icsDownload = WebDownload;

// Joins the two halves of a FILETIME into one number that grows with time, so starts compare as
// plain integers. A date that cannot be converted gives 0 and thereby sorts before the valid ones.
uint64_t StartKey(const SYSTEMTIME& time)
{
    FILETIME value{};
    if (!SystemTimeToFileTime(&time, &value))
        return 0;
    return (static_cast<uint64_t>(value.dwHighDateTime) << 32) | value.dwLowDateTime;
}

int64_t DayOf(const SYSTEMTIME& time)
{
    return DayNumberFromDate(time.wYear, time.wMonth, time.wDay);
}

std::wstring ErrorNumber(DWORD error)
{
    return std::to_wstring(error);
}

// Reads a local calendar file whole; false with the user's text.
bool ReadSourceFile(const std::wstring& path, std::string& text, std::wstring& message)
{
    // The wide sharing flags let another program keep the file open, write to it or replace it
    // while it is read here.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        message = PlvLang::Format(L"the file \"%1\" cannot be read (error %2).", path, ErrorNumber(GetLastError()));
        return false;
    }
    LARGE_INTEGER size{};
    DWORD error = 0;
    // Failures are gathered in error instead of returning at once, so the handle is closed in one
    // place and the code is kept before CloseHandle can change the thread's last error.
    if (!GetFileSizeEx(file, &size)) {
        error = GetLastError();
    } else if (static_cast<uint64_t>(size.QuadPart) > LargestSource) {
        error = ERROR_FILE_TOO_LARGE;
    } else {
        // The size was checked against LargestSource just before, so the casts to size_t and DWORD
        // lose nothing.
        text.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        // An empty file skips the read and succeeds with empty text; it is left to the calendar
        // parser to judge it.
        if (!text.empty() && !ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr))
            error = GetLastError();
        // Keeps only the bytes that came, since the file may have shrunk after its size was taken.
        // After an error nothing is kept.
        text.resize(error ? 0 : got);
    }
    CloseHandle(file);
    if (error == ERROR_FILE_TOO_LARGE)
        message = PlvLang::Translate(L"The file is too large.");
    else if (error != 0)
        message = PlvLang::Format(L"the file \"%1\" cannot be read (error %2).", path, ErrorNumber(error));
    return error == 0;
}

// An answer stored at tick 1000000 is fresh up to tick 1899999; at 1900000 the difference is
// 900000 and no longer below the limit. An entry without an answer is never fresh.
bool Fresh(const CachedBody& entry)
{
    return entry.at != 0 && NowTick() - entry.at < LinkFreshMs;
}

// Copies the answer out, so the caller's strings stay valid when the entry changes later. It
// touches the shared entry and therefore runs with the cache's lock held. Only one of body and
// message is set.
bool Answer(const CachedBody& entry, std::string& body, std::wstring& message)
{
    if (entry.failed) {
        message = entry.failure;
        return false;
    }
    body = entry.body;
    return true;
}

// A link's answer: from the memory cache while it is fresh (a failure as much as a body), else downloaded
// once however many reads ask for it meanwhile, and stored. A forced read skips what is kept, not a
// download already on its way.
bool ReadSourceLink(const std::wstring& link, bool force, std::string& body, std::wstring& message)
{
    IcsCacheRecord& cache = IcsCache();
    PlvSync::Hold hold(cache.lock);
    // Indexing creates the entry of a link asked for the first time; being neither pending nor
    // fresh, it falls through to the download below.
    if (cache.bodies[link].pending) {
        // The wait gives up the lock, so the downloading thread can store its answer. The waiter
        // takes that answer even when it is a failure and does not try again by itself.
        cache.answered.wait(hold, [&] { return !cache.bodies[link].pending; });
        return Answer(cache.bodies[link], body, message);
    }
    if (!force && Fresh(cache.bodies[link]))
        return Answer(cache.bodies[link], body, message);
    // Set before the lock is let go: from here on other readers of this link wait, and
    // ForgetIcsCache leaves the entry in place.
    cache.bodies[link].pending = true;
    // Never under the lock: a download may take its whole time-out.
    hold.unlock();
    std::string downloaded;
    std::wstring failure;
    const bool ok = icsDownload(link, downloaded, failure);
    hold.lock();
    // Looked up anew under the lock. Every field is then written, so a success leaves no old
    // failure text behind and a failure no old body.
    CachedBody& entry = cache.bodies[link];
    entry.pending = false;
    entry.at = NowTick();
    entry.failed = !ok;
    entry.failure = ok ? std::wstring() : failure;
    entry.body = ok ? std::move(downloaded) : std::string();
    // All waiters are woken because they may be waiting for different links; waking a single one
    // could pick a reader whose link is still on its way.
    cache.answered.notify_all();
    return Answer(entry, body, message);
}

// Whether the link's read answers from what is kept, without waiting for a download.
bool LinkKept(const std::wstring& link, bool force)
{
    IcsCacheRecord& cache = IcsCache();
    std::lock_guard<PlvSync::Lock> hold(cache.lock);
    // Uses find rather than indexing, so that merely asking adds no entry. The answer holds only
    // for this moment, and FetchCalendars uses it just to decide whether partial results are worth
    // handing on.
    auto found = cache.bodies.find(link);
    return !force && found != cache.bodies.end() && !found->second.pending && Fresh(found->second);
}

// Carries the arguments of FetchCalendarNow to its thread. The two pointers refer to the caller's
// objects, which stay alive because the caller joins the thread before it returns.
struct FetchNowJob {
    FetchResult* result = nullptr;
    const Settings* settings = nullptr;
    SYSTEMTIME windowStart{}, windowEnd{};
    bool allowWindows = false;
    bool force = false;
};

// Body of the thread behind FetchCalendarNow: it enters the multithreaded apartment, fetches into
// a result of its own and moves that to the caller's once it is complete.
void CalendarNowThread(FetchNowJob job)
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    FetchResult own;
    FetchCalendars(own, *job.settings, L"", job.windowStart, job.windowEnd, job.allowWindows, job.force);
    MoveFetchResult(own, *job.result);
    // Only a successful CoInitializeEx, which includes S_FALSE, may be balanced by CoUninitialize.
    if (SUCCEEDED(com))
        CoUninitialize();
}

} // namespace

// Passing null brings back the web downloader, so icsDownload can be called without a check.
void SetIcsDownload(IcsDownload download)
{
    icsDownload = download ? download : WebDownload;
}

// Makes the next read of each dropped link download again.
void ForgetIcsCache()
{
    IcsCacheRecord& cache = IcsCache();
    std::lock_guard<PlvSync::Lock> hold(cache.lock);
    // An entry whose download is on its way stays: its reader stores the answer there.
    for (auto entry = cache.bodies.begin(); entry != cache.bodies.end();)
        entry = entry->second.pending ? std::next(entry) : cache.bodies.erase(entry);
}

// Moves the large members and copies the rest, overwriting what the target held in them. The
// members are listed by hand, so one added to FetchResult has to be added here too, or the target
// keeps its old value.
void MoveFetchResult(FetchResult& from, FetchResult& to)
{
    to.id = from.id;
    to.sequence = from.sequence;
    to.isCalendar = from.isCalendar;
    to.events = std::move(from.events);
    to.note = from.note;
    to.windowStart = from.windowStart;
    to.windowEnd = from.windowEnd;
    to.feeds = std::move(from.feeds);
    to.partial = from.partial;
    to.isWeather = from.isWeather;
    to.placeKey = from.placeKey;
    to.forecast = std::move(from.forecast);
    to.placeLabel = from.placeLabel;
}

// Orders entries by start and then by text, which keeps lines that start together in a steady
// order from one fetch to the next.
bool EntryBefore(const PlvCalendar::Entry& a, const PlvCalendar::Entry& b)
{
    const uint64_t left = StartKey(a.start), right = StartKey(b.start);
    if (left != right)
        return left < right;
    return a.text < b.text;
}

void ReadWindowsCalendar(const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd,
                         std::vector<PlvCalendar::Entry>& entries, std::wstring& text)
{
    std::vector<PlvCalendar::Entry> own;
    std::wstring error;
    // A failed read sets the text but does not return: entries that were delivered before the
    // failure are still passed on below.
    if (!PlvCalendar::ReadAppointments(windowStart, windowEnd, MostLines, own, error))
        text = error;
    for (PlvCalendar::Entry& entry : own) {
        if (entry.text.empty())
            entry.text = PlvLang::Translate(L"(no title)");
        entries.push_back(std::move(entry));
    }
}

// Reads one file or link and turns its events into entries. A source that cannot be read or parsed
// yields only a text, prefixed with the source's name or a general word for it. One that is cut
// short yields both its events and a text.
void ReadIcsSource(const std::wstring& name, const std::wstring& address, bool multiple, const SYSTEMTIME& windowStart,
                   const SYSTEMTIME& windowEnd, std::vector<PlvCalendar::Entry>& entries, std::wstring& text, bool force)
{
    std::wstring path;
    const bool isFile = LocalPathOf(address, path);
    const std::wstring prefix =
        !name.empty() ? name : std::wstring(PlvLang::Translate(isFile ? L"A calendar file" : L"A calendar link"));
    std::string body;
    std::wstring message;
    if (!(isFile ? ReadSourceFile(path, body, message) : ReadSourceLink(address, force, body, message))) {
        text = prefix + L": " + message;
        return;
    }
    std::vector<PlvIcs::Event> events;
    std::wstring error;
    bool whole = false;
    if (!PlvIcs::ReadCalendar(body, windowStart, windowEnd, MostLines, events, &error, &whole)) {
        text = prefix + L": " + PlvLang::Format(L"not a calendar (%1)", PlvLang::Translate(error.c_str()));
        return;
    }
    if (!whole)
        text = prefix + L": " +
               PlvLang::Translate(L"the calendar is cut short (no END:VCALENDAR line): events may be missing.");
    for (const PlvIcs::Event& event : events) {
        PlvCalendar::Entry entry;
        entry.start = event.start;
        entry.end = event.end;
        entry.allDay = event.allDay;
        entry.text = event.summary.empty() ? std::wstring(PlvLang::Translate(L"(no title)")) : event.summary;
        // Tells the sources apart only where there are several: "Dentist" from a source named
        // "Work" becomes "Dentist (Work)", but stays "Dentist" when it is the only source. A
        // source without a name adds nothing.
        if (multiple && !name.empty())
            entry.text += L" (" + name + L")";
        entries.push_back(std::move(entry));
    }
}

// Blocks until every source that was started has answered. Readers write only to their own part
// and do so under the lock; result is written by the calling thread alone, so progress can read it
// without a lock while it is being called.
void FetchCalendars(FetchResult& result, const Settings& settings, const std::wstring& id,
                    const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd, bool allowWindows, bool force,
                    const CalendarProgress& progress)
{
    result.id = id;
    result.isCalendar = true;
    result.windowStart = windowStart;
    result.windowEnd = windowEnd;
    const std::wstring* names[] = {&settings.IcsName1, &settings.IcsName2, &settings.IcsName3, &settings.IcsName4,
                                   &settings.IcsName5};
    const std::wstring* urls[] = {&settings.IcsUrl1, &settings.IcsUrl2, &settings.IcsUrl3, &settings.IcsUrl4,
                                  &settings.IcsUrl5};
    // Windows' calendar counts here even when allowWindows is false, so with it and one link set
    // there are two sources and the link's name is still added to its lines.
    int sources = settings.WindowsCalendar ? 1 : 0;
    for (const std::wstring* url : urls)
        sources += url->empty() ? 0 : 1;
    const bool multiple = sources > 1;

    // One part per source, in the order Windows' calendar, IcsUrl1 ... IcsUrl5.
    struct Part {
        std::vector<PlvCalendar::Entry> entries;
        std::wstring text;
        bool done = false;
    };
    // Part 0 is Windows' calendar and part i + 1 belongs to urls[i]. The vector keeps its size
    // from here on, because the readers hold references to its elements.
    std::vector<Part> parts(6);
    // Rebuilds events and note from all parts that are done. It copies the entries rather than
    // moving them, since it runs again after later arrivals. It needs no lock: a part is marked
    // done only after its reader has finished writing it.
    auto combine = [&parts, &result] {
        std::vector<PlvCalendar::Entry> entries;
        std::wstring note;
        for (const Part& part : parts) {
            if (!part.done)
                continue;
            entries.insert(entries.end(), part.entries.begin(), part.entries.end());
            // Every failing source is named, each on a line of its own.
            if (!part.text.empty())
                note += (note.empty() ? L"" : L"\n") + part.text;
        }
        // Sorting comes before the cut, so the earliest starts survive: three sources with 400
        // entries each make 1200, of which the first 400 in time stay. Entries equal in start and
        // text keep the order of their sources.
        std::stable_sort(entries.begin(), entries.end(), EntryBefore);
        if (entries.size() > MostLines)
            entries.resize(MostLines);
        result.events = std::move(entries);
        result.note = note;
    };

    // Every link is read at once, each on a thread of its own, so that a slow server or a long chain of
    // redirects keeps no other source waiting; each source's lines are handed on as they come, when one
    // of them waits for a download (otherwise every source answers at once and only the whole is handed on).
    bool waits = false;
    for (const std::wstring* url : urls) {
        std::wstring path;
        // A file never counts as waiting. A forced read makes every link count, because LinkKept
        // then says no.
        waits = waits || (!url->empty() && !LocalPathOf(*url, path) && !LinkKept(*url, force));
    }
    PlvSync::Lock lock;
    PlvSync::Condition came;
    std::vector<size_t> ready;
    std::vector<PlvSync::Thread> readers;
    readers.reserve(5);
    size_t out = 0;
    for (size_t i = 0; i < 5; i++) {
        if (urls[i]->empty())
            continue;
        // Captures the locals by reference, which holds because all readers are joined before the
        // function ends. Only i is copied, as the loop goes on changing it.
        auto read = [&, i] {
            Part& part = parts[i + 1];
            std::vector<PlvCalendar::Entry> entries;
            std::wstring text;
            // The slow read fills locals without the lock; the lock is taken only to hand them
            // over, so the sources do not hold each other up.
            ReadIcsSource(*names[i], *urls[i], multiple, windowStart, windowEnd, entries, text, force);
            std::lock_guard<PlvSync::Lock> hold(lock);
            part.entries = std::move(entries);
            part.text = std::move(text);
            ready.push_back(i + 1);
            came.notify_one();
        };
        out++;
        PlvSync::Thread reader(read);
        if (reader.joinable())
            readers.push_back(std::move(reader));
        else
            read(); // no thread to be had: this one reads it
    }
    // Read on this thread after the readers have started, so both go on side by side. When it is
    // not allowed, part 0 never becomes done and adds neither entries nor text.
    if (settings.WindowsCalendar && allowWindows) {
        std::vector<PlvCalendar::Entry> entries;
        std::wstring text;
        ReadWindowsCalendar(windowStart, windowEnd, entries, text);
        std::lock_guard<PlvSync::Lock> hold(lock);
        parts[0].entries = std::move(entries);
        parts[0].text = std::move(text);
        ready.push_back(0);
        out++;
    }
    // One wake may bring several parts, so the loop counts parts rather than wakes. With no source
    // at all it is skipped, and the last combine leaves an empty result.
    for (size_t arrived = 0; arrived < out;) {
        {
            PlvSync::Hold hold(lock);
            // The condition looks at ready itself, so a part that was handed over before this wait
            // began is not missed.
            came.wait(hold, [&ready] { return !ready.empty(); });
            for (size_t index : ready)
                parts[index].done = true;
            arrived += ready.size();
            ready.clear();
        }
        // The last arrival is not reported here, as the caller gets the whole from the final
        // combine.
        if (progress && waits && arrived < out) {
            combine();
            progress(result);
        }
    }
    for (PlvSync::Thread& reader : readers)
        reader.join();
    combine();
}

FetchResult FetchCalendarNow(const Settings& settings, const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd,
                             bool allowWindows, bool force, bool* started)
{
    FetchResult result;
    // Filled by position, so the order has to match the fields of FetchNowJob.
    FetchNowJob job{&result, &settings, windowStart, windowEnd, allowWindows, force};
    if (started)
        *started = true;
    // A thread of its own: the reads join the multithreaded apartment, whatever the caller's is.
    PlvSync::Thread worker([job] { CalendarNowThread(job); });
    if (worker.joinable()) {
        worker.join();
    } else {
        // Taken at once, before another call can replace the reason why the thread did not start.
        const DWORD error = GetLastError();
        if (started)
            *started = false;
        result.isCalendar = true;
        result.windowStart = windowStart;
        result.windowEnd = windowEnd;
        result.note = PlvLang::Format(L"The calendar could not be read: %1", PlvApp::ErrorText(error));
    }
    return result;
}

// ---- Painting ----

int64_t CoveredEnd(const PlvCalendar::Entry& entry)
{
    // Gives the first day after the entry. A timed entry from the 10th at 22:00 to the 11th at
    // 01:00 yields the 12th and so covers two days; ending at 00:00 on the 11th it yields the 11th
    // and covers only the 10th. An all-day entry's end date is taken as already exclusive.
    const int64_t first = DayOf(entry.start);
    int64_t end = DayOf(entry.end);
    const SYSTEMTIME& e = entry.end;
    if (!entry.allDay && (e.wHour != 0 || e.wMinute != 0 || e.wSecond != 0))
        end++;
    // An entry without length, or with an end before its start, still covers the day it starts on.
    return std::max(end, first + 1);
}

bool EntryCoversDay(const PlvCalendar::Entry& entry, int64_t day)
{
    return day >= DayOf(entry.start) && day < CoveredEnd(entry);
}

// A week belongs to the year of its Thursday. Monday 29 December 2025 has Thursday 1 January 2026,
// 0 days into that year, so week 1; Friday 1 January 2027 has Thursday 31 December 2026, 364 days
// in, so 364 / 7 + 1 = 53.
int IsoWeek(int64_t day)
{
    // The second remainder keeps the weekday between 0 and 6 for negative day numbers, where %
    // alone gives a negative result.
    const int64_t weekday = ((day + 3) % 7 + 7) % 7; // 0 = Monday
    const int64_t thursday = day - weekday + 3;
    int64_t year = 0;
    int month = 0, dayOfMonth = 0;
    DateFromDayNumber(thursday, year, month, dayOfMonth);
    return static_cast<int>((thursday - DayNumberFromDate(year, 1, 1)) / 7 + 1);
}

// Returns indexes into live.events, valid only while that list is unchanged. It takes the first
// s.Events entries that have not ended before the reference day, so one that began earlier and
// still runs is included.
std::vector<size_t> ShownEventLines(const Live& live)
{
    std::vector<size_t> shown;
    const Settings& s = live.settings;
    if (s.Events <= 0 || !HasCalendarSource(s))
        return shown;
    const int64_t reference = ReferenceDayNumber(live);
    for (size_t i = 0; i < live.events.size() && shown.size() < static_cast<size_t>(s.Events); i++) {
        if (CoveredEnd(live.events[i]) > reference)
            shown.push_back(i);
    }
    return shown;
}

std::wstring CalendarStatusText(const Live& live)
{
    const Settings& s = live.settings;
    if (s.Events <= 0 || !HasCalendarSource(s))
        return {};
    // A first read, one the user asked for and one whose sources are still coming say so, under the
    // sources of this read that failed already; otherwise the sources that failed are named, under the
    // lines of the others.
    if (live.calendarFetching && (live.calendarAt == 0 || live.calendarAsked || live.calendarOpen)) {
        const std::wstring reading = PlvLang::Translate(L"Reading the events...");
        // While sources are still coming, the failures known so far stand above the reading line;
        // otherwise a note from an earlier read is held back.
        return live.calendarOpen && !live.calendarNote.empty() ? live.calendarNote + L"\n" + reading : reading;
    }
    if (!ShownEventLines(live).empty())
        return live.calendarNote;
    if (!live.calendarNote.empty())
        return live.calendarNote;
    return PlvLang::Translate(L"No events.");
}

// Height of the part below the grid. With 3 events and lines of 20 it is 60; a status wrapping to
// 80 beside existing events raises it to 20 + 80 = 100.
int CalendarEventsHeight(const Live& live, HDC dc, int width, int lineHeight)
{
    const Settings& s = live.settings;
    if (s.Events <= 0 || !HasCalendarSource(s))
        return 0;
    const std::wstring status = CalendarStatusText(live);
    if (status.empty())
        return s.Events * lineHeight;
    // One event line stays beside the status when there are events.
    const int beside = ShownEventLines(live).empty() ? 0 : lineHeight;
    return std::max(s.Events * lineHeight, beside + WrappedHeight(dc, status, width, lineHeight));
}

// Draws downwards with top as the running edge and registers each clickable area through AddRow
// along the way. On return context.y holds the lower edge of what was drawn.
void PaintCalendar(Live& live, const RECT& body, PaintContext& context)
{
    HDC dc = context.dc;
    const int dpi = context.dpi < 1 ? 96 : context.dpi;
    const int lh = context.lineHeight;
    const Settings& s = live.settings;
    const Palette& palette = context.palette;
    const UINT centred = DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX;
    const int64_t grid = CalendarGridStart(live);
    int year = 0, month = 0;
    {
        // The shown month is the one of the grid's eighth day: always inside the month.
        int64_t y = 0;
        int d = 0;
        DateFromDayNumber(grid + 7, y, month, d);
        year = static_cast<int>(y);
    }
    int top = body.top;

    // Header: the arrows and the month's title.
    const int arrow = Px(4, dpi) + lh;
    RECT previous = {body.left, top, body.left + arrow, top + lh + Px(2, dpi)};
    RECT next = {body.right - arrow, top, body.right, previous.bottom};
    RECT title = {previous.right, top, next.left, previous.bottom};
    context.AddRow(previous, RowPreviousMonth, 0, 0);
    context.AddRow(next, RowNextMonth, 0, 0);
    context.AddRow(title, RowMonthTitle, 0, 0);
    SelectObject(dc, context.titleFont);
    SetTextColor(dc, palette.Text);
    DrawLine(dc, L"<", previous, centred);
    DrawLine(dc, L">", next, centred);
    SYSTEMTIME first = {};
    first.wYear = static_cast<WORD>(year);
    first.wMonth = static_cast<WORD>(month);
    first.wDay = 1;
    wchar_t monthText[128] = {};
    // If the month cannot be formatted the title stays blank and the grid is drawn all the same.
    if (GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_YEARMONTH, &first, nullptr, monthText, 128, nullptr))
        DrawLine(dc, monthText, title, centred | DT_END_ELLIPSIS);
    top = previous.bottom;

    // Columns.
    SelectObject(dc, context.baseFont);
    int weekColumn = 0;
    if (s.WeekNumbers) {
        SIZE size{};
        // 53 is the highest ISO week number, so its width serves for the whole column.
        GetTextExtentPoint32W(dc, L"53", 2, &size);
        weekColumn = size.cx + Px(8, dpi);
    }
    // Whole pixels only: a width of 220 gives cells of 31 and leaves 3 pixels free at the right.
    // The lower bound of 1 keeps the rectangles valid in a very narrow body.
    const int cell = std::max(1, static_cast<int>((body.right - body.left - weekColumn) / 7));
    const int daysLeft = body.left + weekColumn;

    // Weekday names.
    const int firstDay = FirstDayOfWeek();
    SetTextColor(dc, palette.DimText);
    for (int i = 0; i < 7; i++) {
        wchar_t name[32] = {};
        // The locale constants run from Monday to Sunday, so firstDay counts from 0 for Monday;
        // with 6 the columns run 6, 0, 1 and so on, starting with Sunday.
        GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTESTDAYNAME1 + static_cast<LCTYPE>((firstDay + i) % 7),
                        name, 32);
        RECT r = {daysLeft + i * cell, top, daysLeft + (i + 1) * cell, top + lh};
        DrawLine(dc, name, r, centred);
    }
    top += lh;

    // Six weeks.
    const int64_t today = TodayNumber();
    // A wDay of 0 means no selection; INT64_MIN then matches no day of the grid.
    const int64_t selected = live.selectedDay.wDay != 0 ? SelectedDayNumber(live) : INT64_MIN;
    const COLORREF todayText = palette.Dark ? RGB(0x14, 0x14, 0x14) : RGB(0xFF, 0xFF, 0xFF);
    const int rowHeight = lh + Px(2, dpi);
    const int mark = std::max(Px(3, dpi), 2);
    for (int week = 0; week < 6; week++) {
        const int rowTop = top + week * rowHeight;
        if (s.WeekNumbers) {
            const int64_t weekStart = grid + week * 7;
            // The row is numbered by the Monday it contains, which need not be its first day. A
            // row starting on Sunday has weekday 6 and moves on (7 - 6) % 7 = 1 day; one starting
            // on Monday moves 0.
            const int64_t monday = weekStart + ((7 - (((weekStart + 3) % 7 + 7) % 7)) % 7);
            RECT r = {body.left, rowTop, body.left + weekColumn, rowTop + rowHeight};
            SetTextColor(dc, palette.DimText);
            DrawLine(dc, std::to_wstring(IsoWeek(monday)), r, centred);
        }
        for (int column = 0; column < 7; column++) {
            const int64_t day = grid + week * 7 + column;
            int64_t y = 0;
            int m = 0, d = 0;
            DateFromDayNumber(day, y, m, d);
            RECT r = {daysLeft + column * cell, rowTop, daysLeft + (column + 1) * cell, rowTop + rowHeight};
            // The date travels in the row as one number: 5 March 2026 becomes 20260305.
            context.AddRow(r, RowDay, static_cast<int32_t>(y * 10000 + m * 100 + d), 0);
            COLORREF number = m == month ? palette.Text : palette.DimText;
            COLORREF markColour = palette.Accent;
            if (day == today) {
                RECT fill = {r.left + Px(1, dpi), r.top + Px(1, dpi), r.right - Px(1, dpi), r.bottom - Px(1, dpi)};
                HBRUSH brush = CreateSolidBrush(palette.Accent);
                FillRect(dc, &fill, brush);
                DeleteObject(brush);
                // The mark takes the text's colour too, since an accent mark would vanish on the
                // accent fill.
                number = markColour = todayText;
            } else if (day == selected) {
                HBRUSH brush = CreateSolidBrush(palette.Accent);
                FrameRect(dc, &r, brush);
                DeleteObject(brush);
            }
            SetTextColor(dc, number);
            DrawLine(dc, std::to_wstring(d), r, centred);
            // Looks through all fetched events, not just those listed below the grid, so days of
            // events that have no line are marked as well.
            const bool marked = std::any_of(live.events.begin(), live.events.end(),
                                            [&](const PlvCalendar::Entry& e) { return EntryCoversDay(e, day); });
            if (marked) {
                const int left = (r.left + r.right - mark) / 2;
                RECT square = {left, r.bottom - Px(1, dpi) - mark, left + mark, r.bottom - Px(1, dpi)};
                HBRUSH brush = CreateSolidBrush(markColour);
                FillRect(dc, &square, brush);
                DeleteObject(brush);
            }
        }
    }
    top += 6 * rowHeight;
    // Set before the early return, so the caller knows where the grid ends when no events are
    // shown.
    context.y = top;
    if (s.Events <= 0 || !HasCalendarSource(s))
        return;

    // Event lines, or one status line.
    top += Px(4, dpi);
    const std::vector<size_t> shown = ShownEventLines(live);
    const std::wstring status = CalendarStatusText(live);
    // The status keeps the room its lines wrap to below the events; the first event stays.
    SelectObject(dc, context.baseFont);
    const int statusHeight = status.empty() ? 0 : WrappedHeight(dc, status, body.right - body.left, lh);
    for (size_t j = 0; j < shown.size(); j++) {
        // With lines of 20, a status of 40 and the bottom at 100, an event at 40 just fits (40 +
        // 20 + 40 = 100), while one at 60 would need 120 and ends the list.
        if (statusHeight > 0 && j > 0 && top + lh + statusHeight > body.bottom)
            break;
        const PlvCalendar::Entry& entry = live.events[shown[j]];
        RECT line = {body.left, top, body.right, top + lh};
        // The row carries the position among the shown lines, not the index in live.events;
        // ShownEventLines translates between them.
        context.AddRow(line, RowEvent, static_cast<int32_t>(j), 0);
        wchar_t date[64] = {};
        GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &entry.start, L"ddd d", date, 64, nullptr);
        std::wstring datePart = date;
        if (!entry.allDay)
            datePart += L" " + TimeText(entry.start, false);
        SelectObject(dc, context.titleFont);
        SetTextColor(dc, palette.Text);
        SIZE size{};
        // Measured while the title font is still selected, because the date is drawn in it and the
        // entry's text starts right after that width.
        GetTextExtentPoint32W(dc, datePart.c_str(), static_cast<int>(datePart.size()), &size);
        DrawLine(dc, datePart, line, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SelectObject(dc, context.baseFont);
        RECT textRect = line;
        textRect.left += size.cx + Px(6, dpi);
        DrawLine(dc, entry.text, textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        top += lh;
    }
    if (!status.empty()) {
        const RECT room = {body.left, top, body.right, top + statusHeight};
        SelectObject(dc, context.baseFont);
        SetTextColor(dc, palette.DimText);
        top += DrawWrapped(dc, status, room, lh);
    }
    context.y = top;
}

} // namespace PlvWidgets
