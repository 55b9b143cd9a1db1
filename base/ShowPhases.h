#pragma once
// Where one show of the menu spends its time, from the host's request until the first paint of
// the menu's windows is done: each part is timed on the window's thread while the show is open,
// a part inside another counted for itself only, and the whole written to the log as one line
// when the menu hides again (never during the show, which the writing would slow).
#include <windows.h>

#include <string>

namespace PlvShowPhases {

enum Phase {
    Prepare,    // the show's own preparations: places cleared, keys registered, the Start button followed
    Window,     // the window shown, stacked and brought to the front, the keyboard given to the search box
    Answer,     // the host told (under Wine the keys waiting with the window's thread handed on first)
    Lists,      // the lists' rows laid out and drawn (their icons and background apart)
    Icons,      // the rows' icons drawn
    Widgets,    // the widget panes drawn
    Background, // the background picture or colour drawn behind the window and its lists
    Paint,      // the main window's own drawing (bands, user row, bottom panel, footer) and its copy
    System,     // Windows' own work in the window's messages: its controls (the search box), frames, defaults
    PhaseCount
};

// Milliseconds of the performance counter: one clock for every process of the machine, so that a
// bench can set the menu's moments beside its own.
double NowMs();

// A show begins (a request taken at requestMs): the parts that follow on this thread are timed
// until the first paint is done. A show begun while another is open ends the other unwritten.
void Begin(double requestMs);
// Whether a show is being timed; for a caller that would have to work to name its part.
bool Open();

// Times its own scope as the phase while a show is open on this thread; nested parts are
// subtracted from the part around them.
class Part {
public:
    explicit Part(Phase phase);
    ~Part();
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

private:
    bool counted_;
};

// A window of the menu finished a paint; the show's last one so far ends its first paint, should
// the thread not wait for its messages in its own loop before the hide.
void PaintDone();

// A window's WM_PAINT as a show counts it: the paint is timed as the phase, and done once it is on
// the window.
template <typename Painter> void TimedPaint(HWND window, Phase phase, Painter&& paint)
{
    {
        Part part(phase);
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        if (dc)
            paint(dc);
        EndPaint(window, &ps);
    }
    PaintDone();
}

// The window's thread is about to wait for its next message: once a show has painted, nothing of
// its first paint is left, and its timing is closed with now as the paint's end.
void Idle();

// The line written for the last closed show ("request=... prepare=... painted=..."): the request's
// and the first paint's end as counter milliseconds, each phase in milliseconds. Empty when no
// show was timed since the last line.
std::string TakeLine();

} // namespace PlvShowPhases
