// Reads of the user's files on reader threads waited for a bounded time, the literal path forms that
// keep a device name from opening its device, and the files given up.
#include "base/FileReads.h"

#include "base/Log.h"
#include "base/Text.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace PlvFileReads {

namespace {

std::atomic<ReadHook> readHook{nullptr};

uint64_t FromFileTime(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// What a file looks like from outside: enough to tell that it changed.
struct Look {
    bool known = false;
    uint64_t size = 0;
    uint64_t lastWrite = 0;
    bool operator==(const Look& other) const
    {
        return known == other.known && size == other.size && lastWrite == other.lastWrite;
    }
};

Look LookAt(const std::wstring& path)
{
    Look look;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExW(ReadablePath(path).c_str(), GetFileExInfoStandard, &data)) {
        look.known = true;
        look.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        look.lastWrite = FromFileTime(data.ftLastWriteTime);
    }
    return look;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, wcslen(prefix), prefix) == 0;
}

} // namespace

// One read handed to the reader's thread.
struct Reader::Slot {
    std::mutex lock;
    std::condition_variable wake, done;
    bool asked = false, answered = false, stop = false;
    std::wstring path;
    std::function<void()> job;
};

namespace {

// The files given up, by their lower-cased paths, each with the slot whose read was given up (its
// answered flag tells that the read ended after all) and how the file looked then.
struct GivenUpFile {
    std::shared_ptr<Reader::Slot> slot;
    Look look;
};
std::mutex givenUpLock;
std::unordered_map<std::wstring, GivenUpFile> givenUp;

void Remember(const std::wstring& path, const std::shared_ptr<Reader::Slot>& slot, const Look& look)
{
    try {
        std::lock_guard<std::mutex> hold(givenUpLock);
        givenUp[PlvText::ToLower(path)] = {slot, look};
    } catch (const std::bad_alloc&) {
        // Not remembered: the next caller waits for the file once more.
    }
    PlvLog::Print("menu", "file given up: %s did not answer within %lu ms", PlvLog::Utf8(path).c_str(), ReadLimitMs);
}

void Forget(const std::wstring& key)
{
    std::lock_guard<std::mutex> hold(givenUpLock);
    givenUp.erase(key);
}

// How the file looks now, asked on a thread of its own and waited for up to ChangeLookMs: the look
// may wait on the same device or share as the read did. Unknown when it did not answer.
Look LookWithin(const std::wstring& path)
{
    struct Asked {
        std::mutex lock;
        std::condition_variable done;
        bool answered = false;
        std::wstring path;
        Look look;
    };
    std::shared_ptr<Asked> asked;
    try {
        asked = std::make_shared<Asked>();
        asked->path = path;
    } catch (const std::bad_alloc&) {
        return Look();
    }
    auto* given = new (std::nothrow) std::shared_ptr<Asked>(asked);
    if (!given)
        return Look();
    HANDLE thread = CreateThread(
        nullptr, 64 * 1024,
        [](void* parameter) -> DWORD {
            std::unique_ptr<std::shared_ptr<Asked>> owned(static_cast<std::shared_ptr<Asked>*>(parameter));
            Asked& mine = **owned;
            const Look look = LookAt(mine.path);
            std::lock_guard<std::mutex> hold(mine.lock);
            mine.look = look;
            mine.answered = true;
            mine.done.notify_one();
            return 0;
        },
        given, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread) {
        delete given;
        return Look();
    }
    Look look;
    {
        std::unique_lock<std::mutex> hold(asked->lock);
        if (asked->done.wait_for(hold, std::chrono::milliseconds(ChangeLookMs), [&] { return asked->answered; }))
            look = asked->look;
    }
    if (!look.known)
        CancelSynchronousIo(thread);
    CloseHandle(thread);
    return look;
}

// Readers whose threads wait for the next caller: a caller takes one for its read and gives it back, so
// that callers on several threads read at once and no read starts a thread. Never freed: at the
// process's end its threads are gone.
struct Pool {
    std::mutex lock;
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
    std::unique_lock<std::mutex> hold(slot->lock);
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
            hook(path);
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
        std::lock_guard<std::mutex> hold(slot_->lock);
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
            hook(path);
        job();
        return true;
    }
    std::unique_lock<std::mutex> hold(slot_->lock);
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
    // How the file looks now, so that a changed file is read again; where even that does not answer,
    // the file is given up until its read ends.
    Remember(path, slot_, LookWithin(path));
    slot_.reset();
    return false;
}

bool Run(const std::wstring& path, std::function<void()> job)
{
    Pool& pool = ReaderPool();
    std::unique_ptr<Reader> reader;
    {
        std::lock_guard<std::mutex> hold(pool.lock);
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
    std::lock_guard<std::mutex> hold(pool.lock);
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
    {
        // Every read asks: the usual answer costs no more than a look at an empty record.
        std::lock_guard<std::mutex> hold(givenUpLock);
        if (givenUp.empty())
            return false;
    }
    const std::wstring key = PlvText::ToLower(path);
    GivenUpFile file;
    {
        std::lock_guard<std::mutex> hold(givenUpLock);
        auto found = givenUp.find(key);
        if (found == givenUp.end())
            return false;
        file = found->second;
    }
    bool ended = false;
    {
        std::lock_guard<std::mutex> hold(file.slot->lock);
        ended = file.slot->answered;
    }
    // Where the file could be looked at then, a file that looks different now is another file.
    if (ended || (file.look.known && !(LookWithin(path) == file.look))) {
        Forget(key);
        return false;
    }
    return true;
}

void ForgetGivenUp()
{
    std::lock_guard<std::mutex> hold(givenUpLock);
    givenUp.clear();
}

void SetReadHook(ReadHook hook)
{
    readHook = hook;
}

} // namespace PlvFileReads
