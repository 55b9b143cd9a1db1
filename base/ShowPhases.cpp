#include "base/ShowPhases.h"

#include <cstdio>

namespace PlvShowPhases {

namespace {

// All of it lives on the window's thread: a part timed on any other thread is not counted.
struct Show {
    DWORD thread = 0;
    bool open = false;
    bool closed = false; // a show timed to its end and not yet written
    double request = 0;
    double painted = 0;
    double phases[PhaseCount] = {};
    // The parts running now, innermost last, and when the innermost last started counting.
    Phase stack[8] = {};
    int depth = 0;
    double since = 0;
};

Show show;

bool OnShowThread()
{
    return show.open && GetCurrentThreadId() == show.thread;
}

} // namespace

double NowMs()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void Begin(double requestMs)
{
    show = Show{};
    show.thread = GetCurrentThreadId();
    show.open = true;
    show.request = requestMs;
}

bool Open()
{
    return OnShowThread();
}

Part::Part(Phase phase)
    : counted_(OnShowThread() && show.depth < static_cast<int>(sizeof show.stack / sizeof show.stack[0]))
{
    if (!counted_)
        return;
    const double now = NowMs();
    if (show.depth > 0)
        show.phases[show.stack[show.depth - 1]] += now - show.since;
    show.stack[show.depth++] = phase;
    show.since = now;
}

Part::~Part()
{
    // A show closed or begun anew inside the part took its stack along.
    if (!counted_ || !OnShowThread() || show.depth == 0)
        return;
    const double now = NowMs();
    show.phases[show.stack[--show.depth]] += now - show.since;
    show.since = now;
}

void PaintDone()
{
    if (!OnShowThread())
        return;
    show.painted = NowMs();
}

void Idle()
{
    if (!OnShowThread() || show.painted == 0 || show.depth != 0 || HIWORD(GetQueueStatus(QS_ALLINPUT)) != 0)
        return;
    show.painted = NowMs();
    show.open = false;
    show.closed = true;
}

std::string TakeLine()
{
    // A show still open at the hide ends with the last paint it saw; one that painted nothing is
    // dropped.
    if (show.open) {
        show.open = false;
        show.closed = show.painted > 0;
    }
    if (!show.closed)
        return {};
    show.closed = false;
    show.open = false;
    const Show& s = show;
    char line[256];
    std::snprintf(line, sizeof line,
                  "request=%.2f painted=%.2f prepare=%.2f window=%.2f answer=%.2f lists=%.2f icons=%.2f widgets=%.2f "
                  "background=%.2f paint=%.2f system=%.2f",
                  s.request, s.painted, s.phases[Prepare], s.phases[Window], s.phases[Answer], s.phases[Lists],
                  s.phases[Icons], s.phases[Widgets], s.phases[Background], s.phases[Paint], s.phases[System]);
    return line;
}

} // namespace PlvShowPhases
