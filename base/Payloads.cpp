#include "base/Payloads.h"

#include "base/Sync.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace PlvPayloads {

namespace {

struct Entry {
    HWND window;
    UINT message;
    void* payload;
    Deleter deleter;
};

// Worker threads post while the UI thread takes and purges. Made once and never freed: a worker
// left running after its stop wait may still post while the runtime destroys its statics.
PlvSync::Lock& Lock()
{
    static PlvSync::Lock* lock = new PlvSync::Lock;
    return *lock;
}

std::vector<Entry>& Record()
{
    static std::vector<Entry>* record = new std::vector<Entry>;
    return *record;
}

struct Command {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    uint64_t number; // in the order recorded
};

// Under the same lock as the payloads.
std::vector<Command>& Commands()
{
    static std::vector<Command>* commands = new std::vector<Command>;
    return *commands;
}

// The windows purged as they go and not gone yet, under the same lock. A sender that a bounded
// stop let go, or one never stopped (a folder read), may post to such a window until it is
// destroyed; the post would succeed, its message be dropped with the window, and its payload stay
// in the record for good. A handle is not given out again right after its window is gone (its
// slot's generation changes), so one that is no window now is simply forgotten.
std::vector<HWND>& Purged()
{
    static std::vector<HWND>* purged = new std::vector<HWND>;
    return *purged;
}

// Whether a post to the window may be recorded now; under the lock. A window already gone is
// refused too, so that a late sender's post never shows in the record even for a moment.
bool Accepts(HWND window)
{
    std::vector<HWND>& purged = Purged();
    purged.erase(std::remove_if(purged.begin(), purged.end(), [](HWND w) { return !IsWindow(w); }), purged.end());
    return IsWindow(window) && std::find(purged.begin(), purged.end(), window) == purged.end();
}

// The command's number in the record; 0 (nothing recorded) when it is posted and the window does
// not accept it.
uint64_t Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool posted)
{
    static uint64_t last = 0;
    std::lock_guard<PlvSync::Lock> guard(Lock());
    if (posted && !Accepts(window))
        return 0;
    const uint64_t number = ++last;
    Commands().push_back({window, message, wParam, lParam, number});
    return number;
}

bool Forget(uint64_t number)
{
    std::lock_guard<PlvSync::Lock> guard(Lock());
    std::vector<Command>& commands = Commands();
    for (size_t i = 0; i < commands.size(); i++) {
        if (commands[i].number == number) {
            commands.erase(commands.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

// Removes the matching entry under the lock; the caller frees it outside the lock.
bool Remove(HWND window, UINT message, void* payload, Entry& removed)
{
    std::lock_guard<PlvSync::Lock> guard(Lock());
    std::vector<Entry>& record = Record();
    for (size_t i = 0; i < record.size(); i++) {
        if (record[i].window == window && record[i].message == message && record[i].payload == payload) {
            removed = record[i];
            record.erase(record.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

void Free(const Entry& entry)
{
    if (entry.payload && entry.deleter)
        entry.deleter(entry.payload);
}

// Removes every entry that matches under the lock and frees them outside it; how many went.
template <typename Match>
size_t FreeAll(const Match& matches)
{
    std::vector<Entry> freed;
    {
        std::lock_guard<PlvSync::Lock> guard(Lock());
        std::vector<Entry>& record = Record();
        for (size_t i = 0; i < record.size();) {
            if (matches(record[i])) {
                freed.push_back(record[i]);
                record.erase(record.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                i++;
            }
        }
    }
    for (const Entry& entry : freed)
        Free(entry);
    return freed.size();
}

} // namespace

bool PostRaw(HWND window, UINT message, WPARAM wParam, void* payload, Deleter deleter)
{
    if (!payload)
        return false;
    if (!window || !deleter) {
        if (deleter)
            deleter(payload);
        return false;
    }
    bool accepted = false;
    {
        std::lock_guard<PlvSync::Lock> guard(Lock());
        accepted = Accepts(window);
        if (accepted)
            Record().push_back({window, message, payload, deleter});
    }
    if (!accepted) {
        deleter(payload);
        return false;
    }
    if (PostMessageW(window, message, wParam, reinterpret_cast<LPARAM>(payload)))
        return true;
    // A purge may already have freed it; only the one that removes the entry frees it.
    Entry removed{};
    if (Remove(window, message, payload, removed))
        Free(removed);
    return false;
}

void* TakeRaw(HWND window, UINT message, LPARAM lParam)
{
    Entry removed{};
    if (!lParam || !Remove(window, message, reinterpret_cast<void*>(lParam), removed))
        return nullptr;
    return removed.payload;
}

bool Discard(HWND window, UINT message, LPARAM lParam)
{
    Entry removed{};
    if (!lParam || !Remove(window, message, reinterpret_cast<void*>(lParam), removed))
        return false;
    Free(removed);
    return true;
}

size_t Purge(HWND window, UINT message)
{
    // The queued messages go first so that none of them is dispatched after its payload is gone.
    MSG msg;
    while (window && PeekMessageW(&msg, window, message, message, PM_REMOVE | PM_NOYIELD)) {
    }
    return FreeAll([&](const Entry& entry) { return entry.window == window && entry.message == message; });
}

size_t PurgeWindow(HWND window)
{
    {
        std::lock_guard<PlvSync::Lock> guard(Lock());
        if (Accepts(window))
            Purged().push_back(window);
        std::vector<Command>& commands = Commands();
        commands.erase(std::remove_if(commands.begin(), commands.end(),
                                      [&](const Command& command) { return command.window == window; }),
                       commands.end());
    }
    return FreeAll([&](const Entry& entry) { return entry.window == window; });
}

size_t Pending(HWND window, UINT message)
{
    std::lock_guard<PlvSync::Lock> guard(Lock());
    size_t count = 0;
    for (const Entry& entry : Record()) {
        if (!window || (entry.window == window && entry.message == message))
            count++;
    }
    return count;
}

bool PostCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!window)
        return false;
    const uint64_t number = Record(window, message, wParam, lParam, true);
    if (!number)
        return false;
    if (PostMessageW(window, message, wParam, lParam))
        return true;
    (void)Forget(number);
    return false;
}

LRESULT SendCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!window)
        return 0;
    // A window going away may still be asked while it is destroyed: its answer leaves nothing.
    const uint64_t number = Record(window, message, wParam, lParam, false);
    LRESULT result = SendMessageW(window, message, wParam, lParam);
    // The receiver takes the newest equal command, this one; when it did not take it (a window
    // being destroyed), it is forgotten here, and an equal one still queued keeps its own.
    (void)Forget(number);
    return result;
}

bool TakeCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<PlvSync::Lock> guard(Lock());
    std::vector<Command>& commands = Commands();
    for (size_t i = commands.size(); i-- > 0;) {
        const Command& c = commands[i];
        if (c.window == window && c.message == message && c.wParam == wParam && c.lParam == lParam) {
            commands.erase(commands.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

std::vector<PendingPair> PendingPairs()
{
    std::lock_guard<PlvSync::Lock> guard(Lock());
    std::vector<PendingPair> pairs;
    for (const Entry& entry : Record())
        pairs.push_back({entry.window, entry.message});
    return pairs;
}

size_t PendingCommands(HWND window)
{
    std::lock_guard<PlvSync::Lock> guard(Lock());
    if (!window)
        return Commands().size();
    return static_cast<size_t>(std::count_if(Commands().begin(), Commands().end(),
                                             [&](const Command& command) { return command.window == window; }));
}

} // namespace PlvPayloads
