/*
 * Answers from memory whether a program has a scheduled task and whether a power timer is set.
 * RefreshTaskList starts a worker thread that reads the markers and posts them to the registered
 * window; StoreTaskMarkers turns the posted list into the shared snapshot, which HasTask and
 * IsTimerSet then search. The window must be registered first, since a refresh without one does
 * nothing.
 */
#include "integration/Schedule.h"

#include "base/Payloads.h"
#include "integration/Power.h"

#include <windows.h>

#include <algorithm>
#include <memory>

namespace PlvSchedule {

namespace {

std::vector<std::wstring> snapshot; // lower-cased, sorted, unique
HWND taskListWindow = nullptr;
UINT taskListMessage = 0;
LONG running = 0;
using MarkerReader = std::function<std::vector<std::wstring>(std::wstring& error)>;
// Never destroyed: a refresh is never waited for, and may still read while the process ends.
MarkerReader& ReaderForTests()
{
    static MarkerReader* const reader = new MarkerReader;
    return *reader;
}

std::wstring Lower(std::wstring text)
{
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

} // namespace

bool HasTask(const ListItem& entry)
{
    if (entry.path.empty() || snapshot.empty())
        return false;
    return std::binary_search(snapshot.begin(), snapshot.end(), Lower(entry.path));
}

bool StoreTaskMarkers(std::vector<std::wstring>* posted)
{
    std::unique_ptr<std::vector<std::wstring>> owned(posted);
    if (!owned)
        return false;
    std::vector<std::wstring> markers;
    markers.reserve(owned->size());
    for (const std::wstring& marker : *owned)
        markers.push_back(Lower(marker));
    // Sorting and de-duplicating come before the comparison, so "B", "a", "b" equals a snapshot of
    // "a", "b" and reports no change.
    std::sort(markers.begin(), markers.end());
    markers.erase(std::unique(markers.begin(), markers.end()), markers.end());
    if (markers == snapshot)
        return false;
    snapshot.swap(markers);
    return true;
}

void SetTaskListWindow(HWND window, UINT message)
{
    taskListWindow = window;
    taskListMessage = message;
}

void SetMarkerReaderForTests(std::function<std::vector<std::wstring>(std::wstring& error)> reader)
{
    ReaderForTests() = std::move(reader);
}

void RefreshTaskList()
{
    if (!taskListWindow)
        return;
    // Claims the one worker slot; the thread gives it back, or the branch below when none started,
    // as later refreshes would otherwise all be dropped.
    if (InterlockedCompareExchange(&running, 1, 0) != 0)
        return;
    HANDLE thread = CreateThread(nullptr, 0, TaskListThread, taskListWindow, 0, nullptr);
    if (thread)
        CloseHandle(thread);
    else
        InterlockedExchange(&running, 0);
}

DWORD WINAPI TaskListThread(void* window)
{
    auto markers = std::make_unique<std::vector<std::wstring>>();
    std::wstring error;
    const MarkerReader& reader = ReaderForTests();
    *markers = reader ? reader(error) : ListTaskMarkers(error);
    // From here a new refresh may start: what it reads is at least as new as this.
    InterlockedExchange(&running, 0);
    // A failed read posts nothing, so the last snapshot stays in use instead of being emptied.
    if (error.empty())
        PlvPayloads::Post(static_cast<HWND>(window), taskListMessage, 0, std::move(markers));
    return 0;
}

} // namespace PlvSchedule

namespace PlvPower {

bool IsTimerSet(bool lock)
{
    for (const std::wstring& marker : PlvSchedule::snapshot) {
        if (marker.size() < 10 || marker.compare(0, 10, L"plv-timer:") != 0)
            continue;
        // With lock true only the exact lock marker counts; with lock false any other marker with
        // the prefix does.
        if ((marker == L"plv-timer:lock") == lock)
            return true;
    }
    return false;
}

} // namespace PlvPower
