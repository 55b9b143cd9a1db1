// Leaves the search worker inside a long index query and ends the process, for the test that the
// process still exits cleanly: the worker is stopped (which gives up after its wait), the query is
// let go just as the process exits, so the left worker runs its way out while the runtime ends.
//   plv_search_worker.exe   prints "stopped_ms=N running=0|1 held=0|1" and exits 0; held=1: the query
//   had not ended when the stop came back
#include "search/SearchWorker.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);

class SlowIndex : public PlvSearch::FileIndex {
public:
    bool Query(const std::wstring&, std::vector<PlvSearch::IndexRow>& rows, std::wstring&) override
    {
        SetEvent(entered);
        // Longer than the test gives the whole process: a stop that waited for the query never returns.
        WaitForSingleObject(release, 120000);
        SetEvent(ended);
        PlvSearch::IndexRow row;
        row.path = L"C:\\data\\late.txt";
        row.name = L"late.txt";
        rows.push_back(row);
        return true;
    }
};

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int main()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PlvSearchWorkerTool";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (!window || !PlvSearch::StartWorker(window, WM_APP + 0x10, std::make_shared<SlowIndex>()))
        return 1;
    PlvSearch::PostQuery(1, L"late");
    if (WaitForSingleObject(entered, 5000) != WAIT_OBJECT_0)
        return 1;
    DWORD before = GetTickCount();
    PlvSearch::StopWorker();
    DWORD stopped = GetTickCount() - before;
    const bool held = WaitForSingleObject(ended, 0) == WAIT_TIMEOUT;
    char line[64];
    int length = snprintf(line, sizeof(line), "stopped_ms=%lu running=%d held=%d\r\n",
                          static_cast<unsigned long>(stopped), PlvSearch::WorkerRunning() ? 1 : 0, held ? 1 : 0);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
    SetEvent(release);
    return 0;
}
