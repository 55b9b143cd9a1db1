// Reads of the user's files on reader threads waited for a bounded time, the literal path forms that
// keep a device name from opening its device, and the files given up.
#include "base/FileReads.h"

#include "base/Log.h"
#include "base/Sync.h"
#include "base/Text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <unordered_map>
#include <vector>

namespace PlvFileReads {

namespace {

std::atomic<ReadHook> readHook{nullptr};

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, wcslen(prefix), prefix) == 0;
}

} // namespace

// One read handed to the reader's thread.
struct Reader::Slot {
    PlvSync::Lock lock;
    PlvSync::Condition wake, done;
    bool asked = false, answered = false, stop = false;
    std::wstring path;
    std::function<void()> job;
};

namespace {

// A file given up is read again in the background by a thread of its own, which waits a while, tries
// (a look at its attributes, an open and a read of its first byte) and counts the file as answering
// when the try ended within the read limit; a try that took longer waits twice as long for the
// next. A try that never ends keeps its thread, as the read given up keeps its own.
struct Retry {
    PlvSync::Lock lock;
    PlvSync::Condition wake;
    bool stop = false;
    std::atomic<bool> answered{false};
    std::wstring path;
};
std::atomic<unsigned long> retryFirstMs{RetryFirstMs}, retryLongestMs{RetryLongestMs};
// Files retried at once; any more wait for their reads to end.
constexpr size_t MostRetries = 8;
std::atomic<size_t> retriesRunning{0};

bool TryAgain(const std::wstring& path)
{
    const auto start = std::chrono::steady_clock::now();
    if (ReadHook hook = readHook.load())
        hook(path, ReadKind::Try);
    const std::wstring readable = ReadablePath(path);
    const DWORD attributes = GetFileAttributesW(readable.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        HANDLE file = CreateFileW(readable.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char first = 0;
            DWORD got = 0;
            (void)ReadFile(file, &first, 1, &got, nullptr); // its outcome is the file's answer either way
            CloseHandle(file);
        }
    }
    return std::chrono::steady_clock::now() - start <= std::chrono::milliseconds(ReadLimitMs);
}

DWORD WINAPI RunRetry(void* given)
{
    std::unique_ptr<std::shared_ptr<Retry>> owned(static_cast<std::shared_ptr<Retry>*>(given));
    const std::shared_ptr<Retry> retry = *owned;
    const unsigned long longestMs = retryLongestMs;
    unsigned long waitMs = retryFirstMs;
    for (;;) {
        {
            PlvSync::Hold hold(retry->lock);
            if (retry->wake.wait_for(hold, std::chrono::milliseconds(waitMs), [&] { return retry->stop; }))
                break;
        }
        if (TryAgain(retry->path)) {
            retry->answered = true;
            PlvLog::Print("menu", "file answers again: %s", PlvLog::Utf8(retry->path).c_str());
            break;
        }
        waitMs = std::min(waitMs * 2, longestMs);
    }
    retriesRunning--;
    return 0;
}

// Starts the retry of a file given up; null when no thread could be had for it.
std::shared_ptr<Retry> StartRetry(const std::wstring& path)
{
    if (retriesRunning.fetch_add(1) >= MostRetries) {
        retriesRunning--;
        return nullptr;
    }
    try {
        auto retry = std::make_shared<Retry>();
        retry->path = path;
        auto given = std::make_unique<std::shared_ptr<Retry>>(retry);
        HANDLE thread = CreateThread(nullptr, 64 * 1024, RunRetry, given.get(), STACK_SIZE_PARAM_IS_A_RESERVATION,
                                     nullptr);
        if (thread) {
            given.release();
            CloseHandle(thread);
            return retry;
        }
    } catch (const std::bad_alloc&) {
    }
    retriesRunning--;
    return nullptr;
}

void StopRetry(const std::shared_ptr<Retry>& retry)
{
    if (!retry)
        return;
    std::lock_guard<PlvSync::Lock> hold(retry->lock);
    retry->stop = true;
    retry->wake.notify_one();
}

// The files given up, by their lower-cased paths, each with the slot whose read was given up (its
// answered flag tells that the read ended after all) and its retry. Never destroyed: a worker let go
// at the menu's close may still give a file up while the process ends.
struct GivenUpFile {
    std::shared_ptr<Reader::Slot> slot;
    std::shared_ptr<Retry> retry;
};
struct GivenUp {
    PlvSync::Lock lock;
    std::unordered_map<std::wstring, GivenUpFile> files;
};
GivenUp& TheGivenUp()
{
    static GivenUp* const givenUp = new GivenUp;
    return *givenUp;
}

void Remember(const std::wstring& path, const std::shared_ptr<Reader::Slot>& slot)
{
    std::shared_ptr<Retry> retry = StartRetry(path);
    try {
        GivenUp& givenUp = TheGivenUp();
        std::lock_guard<PlvSync::Lock> hold(givenUp.lock);
        GivenUpFile& file = givenUp.files[PlvText::ToLower(path)];
        StopRetry(file.retry); // a file given up again has one retry
        file = {slot, retry};
    } catch (const std::bad_alloc&) {
        // Not remembered: the next caller waits for the file once more.
        StopRetry(retry);
    }
    PlvLog::Print("menu", "file given up: %s did not answer within %lu ms", PlvLog::Utf8(path).c_str(), ReadLimitMs);
}

// Readers whose threads wait for the next caller: a caller takes one for its read and gives it back, so
// that callers on several threads read at once and no read starts a thread. Never freed: at the
// process's end its threads are gone.
struct Pool {
    PlvSync::Lock lock;
    std::vector<std::unique_ptr<Reader>> idle;
};
Pool& ReaderPool()
{
    static Pool* const pool = new Pool;
    return *pool;
}
constexpr size_t MostIdleReaders = 16;

} // namespace

bool NamesDevice(const std::wstring& path)
{
    size_t start = path.find_last_of(L"\\/");
    start = start == std::wstring::npos ? 0 : start + 1;
    size_t end = path.find_first_of(L".:", start);
    if (end == std::wstring::npos)
        end = path.size();
    while (end > start && path[end - 1] == L' ')
        end--;
    if (end - start < 3 || end - start > 7)
        return false; // every ordinary name but a few passes here
    const std::wstring base = PlvText::ToLower(std::wstring_view(path).substr(start, end - start));
    for (const wchar_t* device : {L"con", L"prn", L"aux", L"nul", L"conin$", L"conout$"}) {
        if (base == device)
            return true;
    }
    if (base.size() != 4 || (base.compare(0, 3, L"com") != 0 && base.compare(0, 3, L"lpt") != 0))
        return false;
    const wchar_t digit = base[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' || digit == L'\u00b3';
}

std::wstring LiteralPath(const std::wstring& path)
{
    if (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\"))
        return path;
    // The literal form skips the system's normalising: only a path that needs none names the same file.
    const bool plain = path.find(L'/') == std::wstring::npos && path.find(L"\\.\\") == std::wstring::npos &&
                       path.find(L"\\..\\") == std::wstring::npos && !path.empty() && path.back() != L'.' &&
                       path.back() != L' ';
    if (!plain)
        return path;
    if (path.size() > 2 && StartsWith(path, L"\\\\") && path[2] != L'\\')
        return L"\\\\?\\UNC\\" + path.substr(2);
    if (path.size() > 3 && path[1] == L':' && path[2] == L'\\')
        return L"\\\\?\\" + path;
    return path;
}

std::wstring ReadablePath(const std::wstring& path)
{
    return NamesDevice(path) ? LiteralPath(path) : path;
}

bool IsDevicePath(const std::wstring& path)
{
    if (StartsWith(path, L"\\\\.\\"))
        return true;
    if (!StartsWith(path, L"\\\\?\\"))
        return false;
    const bool drive = path.size() > 6 && path[5] == L':' && path[6] == L'\\';
    return !drive && !PlvText::StartsWithNoCase(std::wstring_view(path).substr(4), L"UNC\\");
}

Reader::~Reader()
{
    Stop();
}

DWORD WINAPI Reader::Serve(void* given)
{
    std::unique_ptr<std::shared_ptr<Slot>> owned(static_cast<std::shared_ptr<Slot>*>(given));
    const std::shared_ptr<Slot> slot = *owned;
    PlvSync::Hold hold(slot->lock);
    for (;;) {
        slot->wake.wait(hold, [&] { return slot->asked || slot->stop; });
        if (!slot->asked)
            return 0;
        const std::wstring path = slot->path;
        std::function<void()> job = std::move(slot->job);
        slot->job = nullptr;
        slot->asked = false;
        hold.unlock();
        if (ReadHook hook = readHook.load())
            hook(path, ReadKind::Read);
        try {
            job();
        } catch (...) {
            // Out of memory inside the job: it leaves its result as it found it.
        }
        hold.lock();
        slot->answered = true;
        slot->done.notify_one();
        // A slot given up ends its thread here: its caller has gone on with another.
        if (slot->stop)
            return 0;
    }
}

bool Reader::Start()
{
    try {
        auto slot = std::make_shared<Slot>();
        auto given = std::make_unique<std::shared_ptr<Slot>>(slot);
        thread_ = CreateThread(nullptr, 256 * 1024, Serve, given.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (!thread_)
            return false;
        given.release();
        slot_ = std::move(slot);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void Reader::Stop()
{
    if (!slot_)
        return;
    {
        std::lock_guard<PlvSync::Lock> hold(slot_->lock);
        slot_->stop = true;
        slot_->wake.notify_one();
    }
    // Its thread is idle and ends at once, owning its slot as well. It is not waited for: a reader of a
    // thread ends with that thread, where the system holds every other thread's start and end until
    // the ending thread is done.
    CloseHandle(thread_);
    thread_ = nullptr;
    slot_.reset();
}

bool Reader::Run(const std::wstring& path, std::function<void()> job)
{
    if (IsGivenUp(path))
        return false;
    if (!slot_ && !Start()) {
        if (ReadHook hook = readHook.load())
            hook(path, ReadKind::Read);
        job();
        return true;
    }
    PlvSync::Hold hold(slot_->lock);
    slot_->path = path;
    slot_->job = std::move(job);
    slot_->asked = true;
    slot_->answered = false;
    slot_->wake.notify_one();
    if (slot_->done.wait_for(hold, std::chrono::milliseconds(limitMs_), [&] { return slot_->answered; }))
        return true;
    slot_->stop = true; // its thread ends once the read returns, if ever
    hold.unlock();
    CancelSynchronousIo(thread_);
    CloseHandle(thread_);
    thread_ = nullptr;
    // Given up until the read ends after all or a try in the background answers.
    Remember(path, slot_);
    slot_.reset();
    return false;
}

bool Run(const std::wstring& path, std::function<void()> job)
{
    Pool& pool = ReaderPool();
    std::unique_ptr<Reader> reader;
    {
        std::lock_guard<PlvSync::Lock> hold(pool.lock);
        if (!pool.idle.empty()) {
            reader = std::move(pool.idle.back());
            pool.idle.pop_back();
        }
    }
    if (!reader) {
        reader.reset(new (std::nothrow) Reader());
        if (!reader) {
            job(); // no memory for a reader: read on this thread
            return true;
        }
    }
    const bool ended = reader->Run(path, std::move(job));
    std::lock_guard<PlvSync::Lock> hold(pool.lock);
    if (pool.idle.size() < MostIdleReaders) {
        try {
            pool.idle.push_back(std::move(reader));
        } catch (const std::bad_alloc&) {
            // The reader ends with its thread.
        }
    }
    return ended;
}

bool Answers(const std::wstring& path)
{
    return Run(path, [path] { (void)GetFileAttributesW(ReadablePath(path).c_str()); });
}

Outcome ReadHead(const std::wstring& path, size_t most, std::string& bytes, DWORD* error)
{
    bytes.clear();
    if (error)
        *error = ERROR_SUCCESS;
    struct Result {
        bool opened = false, read = false;
        DWORD error = ERROR_SUCCESS;
        std::string bytes;
    };
    std::shared_ptr<Result> result;
    try {
        result = std::make_shared<Result>();
    } catch (const std::bad_alloc&) {
        if (error)
            *error = ERROR_NOT_ENOUGH_MEMORY;
        return Outcome::Failed;
    }
    const bool ended = Run(path, [path, most, result] {
        HANDLE file = CreateFileW(ReadablePath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            result->error = GetLastError();
            return;
        }
        result->opened = true;
        std::string read;
        for (;;) {
            const size_t chunk = std::min<size_t>(most - read.size(), 65536);
            if (chunk == 0)
                break;
            const size_t had = read.size();
            read.resize(had + chunk);
            DWORD got = 0;
            if (!ReadFile(file, read.data() + had, static_cast<DWORD>(chunk), &got, nullptr)) {
                result->error = GetLastError();
                CloseHandle(file);
                return;
            }
            read.resize(had + got);
            if (got == 0)
                break;
        }
        CloseHandle(file);
        result->bytes = std::move(read);
        result->read = true;
    });
    if (!ended)
        return Outcome::GivenUp;
    if (error)
        *error = result->error;
    if (!result->read)
        return Outcome::Failed;
    bytes = std::move(result->bytes);
    return Outcome::Read;
}

bool IsGivenUp(const std::wstring& path)
{
    // Every read asks, the UI thread's too: the answer is what the record holds, with no look at
    // the file (which could wait on it as the read did).
    GivenUp& givenUp = TheGivenUp();
    std::lock_guard<PlvSync::Lock> hold(givenUp.lock);
    if (givenUp.files.empty())
        return false;
    auto found = givenUp.files.find(PlvText::ToLower(path));
    if (found == givenUp.files.end())
        return false;
    bool ended = found->second.retry && found->second.retry->answered;
    if (!ended) {
        std::lock_guard<PlvSync::Lock> slot(found->second.slot->lock);
        ended = found->second.slot->answered;
    }
    if (!ended)
        return true;
    StopRetry(found->second.retry);
    givenUp.files.erase(found);
    return false;
}

void ForgetGivenUp()
{
    GivenUp& givenUp = TheGivenUp();
    std::lock_guard<PlvSync::Lock> hold(givenUp.lock);
    for (auto& [key, file] : givenUp.files)
        StopRetry(file.retry);
    givenUp.files.clear();
}

void SetReadHook(ReadHook hook)
{
    readHook = hook;
}

void SetRetryWaits(unsigned long firstMs, unsigned long longestMs)
{
    retryFirstMs = firstMs;
    retryLongestMs = longestMs;
}

} // namespace PlvFileReads
