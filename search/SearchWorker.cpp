#include "search/SearchWorker.h"

#include "base/Payloads.h"
#include "base/Sync.h"
#include "search/Matcher.h"

#include <objbase.h>
#include <shlobj.h>

#include <chrono>
#include <utility>

namespace PlvSearch {

namespace {

// Everything the UI thread and the worker share, under one lock.
struct QuerySlot {
    PlvSync::Lock lock;
    PlvSync::Condition wake;
    std::wstring text;
    int32_t mode = 0;
    bool pending = false;
    int32_t latest = 0; // the number of the last query handed in; counts for the whole process
    bool stop = false;
    bool ended = true;
    HWND window = nullptr; // cleared when the worker is asked to stop: it then posts nothing
    UINT message = 0;
    // A worker left running after the stop wait belongs to an older generation: it must neither
    // take queries meant for a worker started later nor report that one as ended.
    uint64_t generation = 0;
    bool running = false;
    PlvSync::Thread thread;
};

// Made once and never freed: a worker left to end on its own after the stop wait still takes
// the lock on its way out, also while the runtime destroys its statics at process exit.
QuerySlot& Slot()
{
    static QuerySlot* slot = new QuerySlot();
    return *slot;
}

void WorkerLoop(QuerySlot* slot, uint64_t generation, std::shared_ptr<FileIndex> index)
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    PlvSync::Hold hold(slot->lock);
    auto leaving = [&] { return slot->stop || slot->generation != generation; };
    for (;;) {
        if (leaving())
            break;
        if (!slot->pending) {
            slot->wake.wait(hold);
            continue;
        }
        // The quiet period: every newer query starts it again, so a burst of typing asks once.
        int32_t sequence = slot->latest;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(QuietMs);
        for (;;) {
            slot->wake.wait_until(hold, deadline, [&] { return leaving() || slot->latest != sequence; });
            if (leaving() || slot->latest == sequence)
                break;
            sequence = slot->latest;
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(QuietMs);
        }
        if (leaving())
            break;
        slot->pending = false;
        const std::wstring text = slot->text;
        const int32_t mode = slot->mode;
        hold.unlock();

        auto results = std::make_unique<FileResults>();
        results->sequence = sequence;
        results->query = text;
        results->mode = mode;
        const std::vector<std::wstring> programs = ProgramsFolders();
        results->items = FileSearchIn(*index, mode, text, MaxFileResults, nullptr, programs);

        hold.lock();
        // Through the record of payloads in flight: the receiver takes only what is registered
        // there, and the lists' teardown frees what is still queued. A failed post frees it.
        if (!leaving() && slot->window)
            PlvPayloads::Post(slot->window, slot->message, 0, std::move(results));
        // Otherwise (stopping, no window) the payload is freed here.
    }
    if (slot->generation == generation)
        slot->ended = true;
    hold.unlock();
    slot->wake.notify_all();
    if (SUCCEEDED(com))
        CoUninitialize();
}

} // namespace

bool StartWorker(HWND window, UINT message)
{
    return StartWorker(window, message, std::make_shared<WindowsSearchIndex>());
}

bool StartWorker(HWND window, UINT message, std::shared_ptr<FileIndex> index)
{
    if (!index)
        return false;
    QuerySlot& slot = Slot();
    std::lock_guard<PlvSync::Lock> hold(slot.lock);
    if (slot.running)
        return true;
    slot.window = window;
    slot.message = message;
    slot.stop = false;
    slot.ended = false;
    slot.generation++;
    slot.thread = PlvSync::Thread([&slot, generation = slot.generation, index = std::move(index)] {
        WorkerLoop(&slot, generation, index);
    });
    if (!slot.thread.joinable()) {
        // No thread: no file results, the rest of the search goes on.
        slot.window = nullptr;
        slot.ended = true;
        return false;
    }
    slot.running = true;
    return true;
}

void StopWorker()
{
    QuerySlot& slot = Slot();
    PlvSync::Hold hold(slot.lock);
    if (!slot.running)
        return;
    slot.stop = true;
    slot.window = nullptr;
    slot.wake.notify_all();
    const bool ended = slot.wake.wait_for(hold, std::chrono::milliseconds(StopWaitMs), [&] { return slot.ended; });
    PlvSync::Thread thread = std::move(slot.thread);
    slot.running = false;
    hold.unlock();
    if (ended)
        thread.join();
    else
        thread.detach(); // it ends by itself after its query and posts nothing
}

int32_t PostQuery(int32_t mode, const std::wstring& text)
{
    QuerySlot& slot = Slot();
    int32_t sequence = 0;
    {
        std::lock_guard<PlvSync::Lock> hold(slot.lock);
        slot.mode = mode;
        slot.text = text;
        slot.pending = true;
        sequence = ++slot.latest;
    }
    slot.wake.notify_all();
    return sequence;
}

bool WorkerRunning()
{
    QuerySlot& slot = Slot();
    std::lock_guard<PlvSync::Lock> hold(slot.lock);
    return slot.running;
}

} // namespace PlvSearch
