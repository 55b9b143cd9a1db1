#pragma once
// The search worker: one background thread that asks the file index for what the user types,
// once the typing has paused for QuietMs, and posts the files to the search results list. The
// UI thread hands in queries through the query slot and never waits for the index.
#include "programs/items/ListItem.h"
#include "search/FileSearch.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PlvSearch {

// A query waits this long for the next one before the index is asked.
inline constexpr int QuietMs = 120;
// Stopping waits this long for the worker, then leaves it to end on its own.
inline constexpr int StopWaitMs = 3000;

// The posted answer to one query (lParam of the result message; the receiver owns it). It carries
// the mode it was asked in, so that an answer that arrives after a switch of mode is not taken
// for one of the new mode.
struct FileResults {
    int32_t sequence = 0;
    std::wstring query;
    int32_t mode = 0;
    std::vector<ListItem> items; // at most MaxFileResults, in the index's order
};

// Starts the worker with the Windows index unless one runs; its results go to the window with
// that message. False when no worker runs afterwards (the thread could not be started): the file
// search is then simply unavailable.
bool StartWorker(HWND window, UINT message);
// The same with another index (the tests' fixture).
bool StartWorker(HWND window, UINT message, std::shared_ptr<FileIndex> index);
// Stops the worker: returns once it ended, or after StopWaitMs with the worker left to end on its
// own (it then posts nothing).
void StopWorker();
// Hands a query to the worker; returns its sequence number (the first query of the process is 1).
int32_t PostQuery(int32_t mode, const std::wstring& text);
// Whether a worker thread is kept (started and not stopped).
bool WorkerRunning();

} // namespace PlvSearch
