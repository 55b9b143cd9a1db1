// The pictures' worker: decodes the backgrounds' pictures and the settings window's swatches away
// from the UI thread, and hands each back as a payload to the window that asked.
#include "appearance/Backgrounds.h"

#include "appearance/Theme.h"
#include "base/Log.h"
#include "base/Payloads.h"
#include "base/Sync.h"
#include "base/Text.h"

#include <objbase.h>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>

namespace PlvBackgrounds {

namespace {

struct SwatchJob {
    MadeSwatch made; // the bitmap still empty
    int kind = KindNone;
    std::wstring file;
    bool dark = false;
    HWND window = nullptr;
    UINT message = 0;
};

// The window's size, DPI and live-resize flag, which the pictures are built for.
struct Target {
    int width = 0;
    int height = 0;
    int dpi = 96;
    bool fast = false;
};

// What the UI thread asked and the worker has not taken yet. The thread keeps the record alive while
// it runs: a thread left running after its stop ends alone and frees it.
struct Work {
    PlvSync::Lock lock;
    PlvSync::Condition wake;
    bool stop = false;
    HWND window = nullptr;
    UINT message = 0;
    std::optional<Target> target; // the window's newest, once it has one
    std::optional<PendingPicture> applies[2]; // each background's newest, the older one dropped
    std::deque<SwatchJob> swatches;
};

// The UI thread's side: the record and the thread serving it.
std::shared_ptr<Work> work;
HANDLE thread = nullptr;

// How long a stop waits for a decode under way before leaving the thread to end alone.
constexpr DWORD StopWaitMs = 2000;

std::atomic<DecodeHook> decodeHook{nullptr};

bool SameFile(const std::wstring& a, const std::wstring& b)
{
    return PlvText::EqualsNoCase(a, b);
}

// The newest request for the background that names the picture just decoded, taken out of the record;
// the picture goes to it instead of being decoded again.
bool TakeJoining(Work& record, PendingPicture& picture)
{
    std::lock_guard<PlvSync::Lock> hold(record.lock);
    std::optional<PendingPicture>& newer = record.applies[picture.which == 1 ? 1 : 0];
    if (!newer || !SameFile(newer->file, picture.file))
        return false;
    picture.generation = newer->generation;
    picture.dark = newer->dark;
    picture.state.targetWidth = newer->state.targetWidth;
    picture.state.targetHeight = newer->state.targetHeight;
    picture.state.dpi = newer->state.dpi;
    picture.state.fast = newer->state.fast;
    newer.reset();
    return true;
}

void Decode(Work& record, PendingPicture& picture)
{
    if (DecodeHook hook = decodeHook.load())
        hook(picture.file);
    const ULONGLONG start = GetTickCount64();
    picture.decoded = DecodeImage(picture);
    PlvLog::Print("menu", "backgrounds: picture %s %s in %llu ms", PlvLog::Utf8(picture.file).c_str(),
                  picture.decoded ? "decoded" : "not decoded", GetTickCount64() - start);
    // Requests that came meanwhile for the same picture take this decode; building it again for
    // the newest of them (a theme or a size that changed) costs no decode.
    (void)TakeJoining(record, picture);
    do {
        {
            std::lock_guard<PlvSync::Lock> hold(record.lock);
            if (record.target) {
                picture.state.targetWidth = record.target->width;
                picture.state.targetHeight = record.target->height;
                picture.state.dpi = record.target->dpi;
                picture.state.fast = record.target->fast;
            }
        }
        BuildDecoded(picture);
    } while (picture.decoded && TakeJoining(record, picture));
}

DWORD WINAPI Serve(void* parameter)
{
    std::shared_ptr<Work> record(*static_cast<std::shared_ptr<Work>*>(parameter));
    delete static_cast<std::shared_ptr<Work>*>(parameter);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    for (;;) {
        std::optional<PendingPicture> picture;
        std::optional<SwatchJob> swatch;
        HWND window = nullptr;
        UINT message = 0;
        {
            PlvSync::Hold hold(record->lock);
            record->wake.wait(hold, [&] {
                return record->stop || record->applies[0] || record->applies[1] || !record->swatches.empty();
            });
            if (record->stop)
                break;
            // The window's background first, then the widgets', then the settings window's swatches.
            for (std::optional<PendingPicture>& apply : record->applies) {
                if (apply) {
                    picture.emplace(std::move(*apply));
                    apply.reset();
                    break;
                }
            }
            if (!picture) {
                swatch.emplace(std::move(record->swatches.front()));
                record->swatches.pop_front();
            }
            window = record->window;
            message = record->message;
        }
        if (picture) {
            Decode(*record, *picture);
            auto decoded = std::make_unique<DecodedPictures>();
            decoded->pictures.push_back(std::move(*picture));
            // A window that is gone refuses the post, which frees what was built.
            (void)PlvPayloads::Post(window, message, 0, std::move(decoded));
        } else {
            swatch->made.bitmap = SwatchOfFile(swatch->kind, swatch->file, swatch->made.size, swatch->dark);
            if (swatch->made.bitmap)
                (void)PlvPayloads::Post(swatch->window, swatch->message, 0,
                                        std::make_unique<MadeSwatch>(std::move(swatch->made)));
        }
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

// The worker's thread, started on the first request; false when there is none to be had.
bool Running()
{
    if (thread)
        return true;
    auto* given = new (std::nothrow) std::shared_ptr<Work>(work);
    if (!given)
        return false;
    thread = CreateThread(nullptr, 0, Serve, given, 0, nullptr);
    if (!thread) {
        delete given;
        PlvLog::Print("menu", "backgrounds: no thread for the pictures; they are decoded on the window's");
        return false;
    }
    return true;
}

} // namespace

DecodedPictures::~DecodedPictures()
{
    for (PendingPicture& picture : pictures)
        DeleteBuilt(picture.state);
}

MadeSwatch::~MadeSwatch()
{
    if (bitmap)
        DeleteObject(bitmap);
}

MadeSwatch::MadeSwatch(MadeSwatch&& other) noexcept
    : source(std::move(other.source)), size(other.size), tag(other.tag), bitmap(other.bitmap)
{
    other.bitmap = nullptr;
}

void SetDecodeWindow(HWND window, UINT message)
{
    if (window) {
        if (!work)
            work = std::make_shared<Work>();
        std::lock_guard<PlvSync::Lock> hold(work->lock);
        work->window = window;
        work->message = message;
        return;
    }
    if (!work)
        return;
    {
        std::lock_guard<PlvSync::Lock> hold(work->lock);
        work->stop = true;
        work->window = nullptr;
        for (std::optional<PendingPicture>& apply : work->applies)
            apply.reset();
        work->swatches.clear();
    }
    work->wake.notify_all();
    if (thread) {
        // A decode under way cannot be cut short: its thread ends alone after it, its post refused.
        WaitForSingleObject(thread, StopWaitMs);
        CloseHandle(thread);
        thread = nullptr;
    }
    work.reset();
}

void ApplySoon(const std::wstring& source, int which)
{
    PendingPicture picture = BeginApply(source, which);
    if (picture.file.empty())
        return; // a colour or none: applied already
    if (work && work->window && Running()) {
        {
            std::lock_guard<PlvSync::Lock> hold(work->lock);
            work->applies[picture.which == 1 ? 1 : 0].emplace(std::move(picture));
        }
        work->wake.notify_all();
        return;
    }
    DecodePending(picture);
    (void)FinishApply(std::move(picture)); // drawable or not, the window paints it
}

void NoteTarget(int width, int height, int dpi, bool fast)
{
    if (!work)
        return;
    std::lock_guard<PlvSync::Lock> hold(work->lock);
    work->target = Target{width, height, dpi, fast};
}

void ReloadSoon()
{
    // Copies: applying replaces the sources read here.
    const std::wstring window = CurrentSource(0);
    const std::wstring widgets = CurrentSource(1);
    ApplySoon(window, 0);
    ApplySoon(widgets, 1);
}

bool TakeDecoded(HWND window, UINT message, LPARAM lParam)
{
    std::unique_ptr<DecodedPictures> decoded = PlvPayloads::Take<DecodedPictures>(window, message, lParam);
    if (!decoded)
        return false;
    for (PendingPicture& picture : decoded->pictures)
        (void)FinishApply(std::move(picture)); // one applied again meanwhile is dropped
    return true;
}

HBITMAP SwatchSoon(const std::wstring& source, int size, HWND window, UINT message, unsigned tag)
{
    std::wstring file;
    const int kind = size > 0 ? ResolveSource(source, file) : KindNone;
    if (kind == KindNone || kind == KindColour || !work || !work->window || !window || !Running())
        return Swatch(source, size);
    SwatchJob job;
    job.made.source = source;
    job.made.size = size;
    job.made.tag = tag;
    job.kind = kind;
    job.file = file;
    job.dark = PlvTheme::IsDark();
    job.window = window;
    job.message = message;
    {
        std::lock_guard<PlvSync::Lock> hold(work->lock);
        work->swatches.push_back(std::move(job));
    }
    work->wake.notify_all();
    return nullptr;
}

void SetDecodeHookForTests(DecodeHook hook)
{
    decodeHook = hook;
}

} // namespace PlvBackgrounds
