// Ends the process while a widget fetch thread is still running, for the exit test.
//   plv_fetch_exit.exe
// A feeds fetch is started whose body waits until the process is ending: until the runtime has run every
// exit handler registered after this program's first one, which destroys whatever static objects the widgets
// and the payload record built. Then the body does its real work (a result posted through the payload record).
// Exits 0 when that finished cleanly; 3 when the body never finished; a crash gives the exception's code.
#include "widgets/ui/FeedsData.h"
#include "widgets/ui/Panes.h"

#include <windows.h>

#include <cstdlib>

namespace {

HANDLE proceed = nullptr;
HANDLE finished = nullptr;

void BlockingBody(const PlvWidgets::FeedsJob& job)
{
    WaitForSingleObject(proceed, INFINITE);
    PlvWidgets::FeedsFetchBody(job);
    SetEvent(finished);
}

// Registered before anything else, so it runs after every other exit handler.
void LastAtExit()
{
    SetEvent(proceed);
    if (WaitForSingleObject(finished, 5000) != WAIT_OBJECT_0)
        TerminateProcess(GetCurrentProcess(), 3);
    Sleep(100); // the thread's own end: freeing its block after the post
}

} // namespace

int main()
{
    proceed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!proceed || !finished || atexit(LastAtExit) != 0)
        return 2;
    HWND pane = CreateWindowExW(0, L"STATIC", L"pane", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    PlvWidgets::SetFeedsBody(BlockingBody);
    PlvWidgets::Live live;
    live.id = L"w1";
    live.kind = 5;
    // A closed loopback port: the download fails at once and never leaves the machine.
    live.settings.Feed1 = L"http://127.0.0.1:1/feed";
    PlvWidgets::StartFeedsFetch(pane, live, true);
    // Some state the UI thread builds before it ends, as the menu does.
    PlvWidgets::RebuildLive();
    (void)PlvWidgets::ReadSettings(L"w1");
    return 0;
}
