#pragma once
// The hook host process (-hook): catches the Windows key, Ctrl+Esc and clicks on the Start
// button and asks the menu over the hook pipe to show itself; when the menu does not answer in
// time, Windows' own Start opens instead.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <string>

namespace PlvHook {

struct HostOptions {
    DWORD noMenuLimitMs = 120000; // the host ends when no menu connected within this time
    // False: Windows' own Start is only logged, not opened (Wine's taskbar has no such Start,
    // and a test must not leave a popup of the shell behind).
    bool openWindowsStart = true;
};

// The hook host process: its exit code (0 orderly end, 1 failure, 3 another host runs).
int HostMain();
// The same with other limits; the host runs on the calling thread.
int HostRun(const HostOptions& options);

// Looks for the Start button once, as the host does; COM is entered and left inside.
[[nodiscard]] bool StartButtonOnce(RECT& rect, std::string& description);
// Windows' own Start: -1 not found or unreadable, 0 cloaked or hidden, 1 shown.
int WindowsStartState();
// Toggles Windows' own Start through the taskbar, logged; with post false only logged.
void OpenWindowsStart(bool post = true);

// The host's wait for acknowledgements. Every request is timed from its own sending: when the
// awaited one is answered and a newer one is still open, the wait goes on for that one, so a
// menu that answers once and then hangs still hands the key to Windows' own Start.
class AckWait {
public:
    static constexpr DWORD LimitMs = 1000;
    enum class Timer { Keep, Start, Stop };
    // A request went out; Start: nothing was awaited, the timer runs LimitMs.
    Timer Sent(uint32_t seq, DWORD now);
    // An answer came; Start: the timer runs again for delay ms (the next open request's rest).
    Timer Acked(uint32_t seq, DWORD now, DWORD& delay);
    // The timer fired: the request that was awaited (0 for none); nothing is awaited afterwards.
    uint32_t Expire();
    // Whether the awaited request has waited its LimitMs (less the slack) by now.
    bool Due(DWORD now, DWORD slackMs) const { return !open_.empty() && now - open_.front().sent + slackMs >= LimitMs; }
    uint32_t Pending() const { return open_.empty() ? 0 : open_.front().seq; }

private:
    struct Open {
        uint32_t seq;
        DWORD sent;
    };
    std::deque<Open> open_;
};

// Under Wine the keys kept for a request go on, after the menu's answer, only once the window that
// takes them is in front: Wine drops keys injected while no shown window is in front (as right after
// the menu hid itself) and gives them to whichever window is, so that while a busy machine brings the
// menu up they would reach the window behind it. The window is the one the answer names (the menu's
// own when it showed itself), else any shown window. One that never comes is waited for as long as
// the hook thread keeps keys at all (KeepLimitMs from the request): then the keys go to the window in
// front, where the user sees them. Windows needs none of it: the menu is in front when it answers.
class FrontWait {
public:
    // The menu answered the newest request heard: answered requests heard in all, the window it
    // named (null for any shown window) and when the request went out.
    void Answered(uint32_t answered, HWND window, DWORD sent);
    // One look at the window in front (null for none) and whether it is shown: true when the keys
    // go on now, with the count of requests heard when the answer came.
    [[nodiscard]] bool Ready(DWORD now, HWND front, bool shown, uint32_t& answered);
    bool Waiting() const { return waiting_; }

private:
    bool waiting_ = false;
    uint32_t answered_ = 0;
    HWND window_ = nullptr;
    DWORD sent_ = 0;
};

// The 50 ms watch of Windows' own Start while armed.
struct StartWatch {
    bool ours = false;    // the host opened Windows' Start itself
    bool seen = false;    // since then it was seen open
    DWORD oursTime = 0;
    DWORD closeTime = 0;  // when the host last closed it
    bool netPending = false;
    DWORD netTime = 0;
};
enum class WatchAction { None, SendShow, CloseByEsc };
// One tick with state s of WindowsStartState; SendShow logs the time gone (now - netTime before).
WatchAction WatchTick(StartWatch& watch, int s, DWORD now, DWORD& goneAfter);

} // namespace PlvHook
