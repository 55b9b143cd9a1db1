#pragma once
// The hook pipe between the menu and the hook host of one session: its 16-byte message, the
// peer check both ends make, the host's server thread and the menu's client.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

namespace PlvHook {

// The only record on the pipe; every field little-endian.
struct HookMessage {
    uint32_t magic;
    uint32_t code;
    uint32_t value;
    uint32_t value2;
};
static_assert(sizeof(HookMessage) == 16, "the wire message is 16 bytes");

// The hook host's single-instance mutex, taken first of all at its start.
inline constexpr wchar_t HostMutexName[] = L"Local\\TAVIK_Pilvandor_Hook";

// 'PLVP' with the first letter most significant: the wire bytes read "PVLP".
inline constexpr uint32_t Magic = 0x504C5650;

// Menu to host.
inline constexpr uint32_t CodeReady = 1;
inline constexpr uint32_t CodeAck = 2;
inline constexpr uint32_t CodeAlive = 3;
inline constexpr uint32_t CodeQuit = 4;
inline constexpr uint32_t CodeClearForced = 5;
inline constexpr uint32_t CodeAddForced = 6;
// Host to menu.
inline constexpr uint32_t CodeToggle = 10;
inline constexpr uint32_t CodeShow = 11;
inline constexpr uint32_t CodeNoAck = 12;
inline constexpr uint32_t CodeForcedShortcut = 13;

// Pipe events the host's server thread posts to the host's main thread.
inline constexpr UINT MsgPipe = WM_APP + 4;
inline constexpr WPARAM PipeAccepted = 0x10000;
inline constexpr WPARAM PipeSessionEnded = 0x10001;
inline constexpr WPARAM PipeFailed = 0x10002;
// What the menu's reader posts when the pipe broke (wParam, lParam 0).
inline constexpr WPARAM PipeBroken = 65537;

// Messages of one session are exactly 16 bytes with the magic; anything else ends the session.
[[nodiscard]] bool DecodeMessage(const void* bytes, DWORD length, HookMessage& message);

// "\\.\pipe\TAVIK_Pilvandor_" and the caller's session id.
std::wstring PipeName();
// The same name for a given session id.
std::wstring PipeNameForSession(DWORD session);

// What the peer check compares of one process; unknown parts are empty / not known.
struct PeerFacts {
    bool sessionKnown = false;
    DWORD session = 0;
    std::wstring imagePath;
    std::wstring userSid;
};
// The facts of a process (pid 0 gives nothing known).
PeerFacts ReadPeerFacts(DWORD processId);
// null when the other process may talk to this one, else "another session", "another program"
// or "another user".
const char* ComparePeers(const PeerFacts& mine, const PeerFacts& other);
// The peer check of both ends: the other process runs in this session, from this executable,
// under this user.
[[nodiscard]] bool CheckPipePeer(DWORD processId, std::string& reason);
// The full path of a process's executable; empty when it cannot be read.
std::wstring ProcessImagePath(DWORD processId);
// The string form of the user SID of a process's token; empty when it cannot be read.
std::wstring ProcessUserSid(DWORD processId);

// One message written within 1000 ms (a stuck peer cancels the write); false otherwise.
[[nodiscard]] bool WriteMessage(HANDLE pipe, uint32_t code, uint32_t value, uint32_t value2);

// What the host's own threads (the hooks and the pipe server) tell its main thread. Any process of the
// desktop may post a message to a thread, so the main thread acts only on what this queue holds; the
// message MsgInbox posted with each entry only wakes it, and a foreign one finds nothing to do.
inline constexpr UINT MsgInbox = WM_APP + 8;
class HostInbox {
public:
    struct Note {
        UINT message = 0; // MsgTrigger, MsgWindowsStart, MsgPipe, MsgForcedShortcut, MsgKeyForgotten or MsgKeyRefused
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };
    explicit HostInbox(DWORD thread) : thread_(thread) {}
    // Queues the note and wakes the thread. Never blocks for long: the hooks call it.
    void Tell(UINT message, WPARAM wParam, LPARAM lParam);
    // The oldest note; false when there is none.
    bool Take(Note& note);

private:
    DWORD thread_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::deque<Note> notes_;
};

// The host's pipe server: set inbox and stop before the thread starts. The accepted client's
// handle is published in client before the main thread hears of it.
struct PipeServer {
    HostInbox* inbox = nullptr;
    HANDLE stop = nullptr;
    std::atomic<HANDLE> client{nullptr};
};
// Thread body; the parameter is the PipeServer.
DWORD WINAPI PipeServerThread(void* server);
// One message to the menu on the published handle; false for no handle or a failed write.
[[nodiscard]] bool HostSend(HANDLE pipe, uint32_t code, uint32_t value, uint32_t value2);

// The menu's side. All on the UI thread but the reader, which queues each request of the host
// (and PipeBroken when the pipe broke) in this process and posts the message given at connect to
// the window given there. Any program of the desktop can post that message too, so the window
// acts only on what TakeRequest gives: the message itself only wakes the UI thread.
struct HostRequest {
    uint32_t code = 0;
    uint32_t value = 0;
    DWORD posted = 0; // the tick count when the reader queued it: the host's wait counts from then
};
[[nodiscard]] bool ConnectToHost(HWND window, UINT message, std::wstring& error);
// What the reader does with one request, also for a test that plays the pipe: queued, the window woken.
void QueueRequest(uint32_t code, uint32_t value);
// The oldest queued request, taken out; false when there is none.
bool TakeRequest(HostRequest& request);
// Opens and checks the pipe once; INVALID_HANDLE_VALUE with the last error set on failure
// (ERROR_ACCESS_DENIED when the server failed the peer check).
HANDLE OpenHostPipe();
void SendToHost(uint32_t code, uint32_t value, uint32_t value2);
bool IsConnected();
void Disconnect();

// The menu's rules for a request of the host, without a window: the tick count now and when the
// request was posted, whether the menu is visible, whether the foreground window belongs to the
// menu's process, and whether it is the menu's window itself.
enum class RequestAction { Ignore, AnswerLate, Hide, Show, AnswerOnly, AnswerAlive, ForcedShortcut, Watchdog };
// A 10 or 11 that waited 1000 ms or more (tick counts modulo 2^32) is only answered.
bool IsLateRequest(DWORD now, DWORD posted);
RequestAction DecideRequest(WPARAM code, DWORD now, DWORD posted, bool visible, bool foregroundInProcess,
                            bool menuIsForeground);

// The watchdog's pace: 0 when a reconnection may run now (60 s passed since the last attempt),
// else the milliseconds left.
DWORD WatchdogWait(DWORD now, DWORD lastAttempt);

// Connects and says "ready": what the main window does at creation and from its watchdog.
// The forced shortcuts follow from the keyboard-shortcut code.
[[nodiscard]] bool ConnectAndAnnounce(HWND window, UINT message, std::wstring& error);

} // namespace PlvHook
