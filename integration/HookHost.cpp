#include "integration/HookHost.h"

#include "base/App.h"
#include "base/Log.h"
#include "base/Screen.h"
#include "integration/HookKeys.h"
#include "integration/HookPipe.h"

#include <dwmapi.h>
#include <objbase.h>

namespace PlvHook {

namespace {

// The Start button's rectangle, refreshed by the main thread and read by the mouse hook.
struct StartButtonShared {
    SRWLOCK lock = SRWLOCK_INIT;
    RECT rect = {};
    bool found = false;
    HWND taskbar = nullptr;
} button;

SharedHookState shared;
HookThreadState hookState; // the hook thread's alone
// Where the hooks' and the pipe server's notes go; set while the host runs.
std::atomic<HostInbox*> inbox{nullptr};
// Messages any process may post to a thread: the hook thread acts on a MsgHandOver only when the main
// thread asked for one, and on WM_QUIT only when the host ends (a MsgArmed only makes it look at
// the arming count).
std::atomic<int> handOverRequests{0};
// How many of the hooks' requests the main thread had heard when it last asked for the hand-over.
std::atomic<uint32_t> handOverAnswered{0};
std::atomic<bool> hookThreadEnds{false};
std::atomic<bool> keyboardInstalled{false}, mouseInstalled{false};
// Some slack for a thread timer that fires a little before its time.
constexpr DWORD TimerSlackMs = 50;
// How often, under Wine, the main thread looks for the window that takes the kept keys.
constexpr DWORD FrontLookMs = 10;

class SystemIo : public HookIo {
public:
    UINT Inject(const INPUT* inputs, UINT count) override
    {
        return SendInput(count, const_cast<INPUT*>(inputs), sizeof(INPUT));
    }
    void Post(UINT message, WPARAM wParam) override
    {
        if (HostInbox* to = inbox.load())
            to->Tell(message, wParam, 0);
    }
    bool AsyncDown(int vk) override { return (GetAsyncKeyState(vk) & 0x8000) != 0; }
    bool OnStartButton(POINT point) override
    {
        AcquireSRWLockShared(&button.lock);
        RECT rect = button.rect;
        bool found = button.found;
        HWND taskbar = button.taskbar;
        ReleaseSRWLockShared(&button.lock);
        if (!found || !taskbar || !PtInRect(&rect, point))
            return false;
        // A window that covers the button's place takes its own clicks.
        HWND at = WindowFromPoint(point);
        if (!at)
            return false;
        if (at == taskbar || IsChild(taskbar, at))
            return true;
        DWORD atProcess = 0, taskbarProcess = 0;
        GetWindowThreadProcessId(at, &atProcess);
        GetWindowThreadProcessId(taskbar, &taskbarProcess);
        return atProcess != 0 && atProcess == taskbarProcess;
    }
} systemIo;

// The hook thread's timer while keys are kept or held: it hands on those nobody asked for in time
// and those whose moment has come.
UINT_PTR keepTimer = 0;

void WatchKeeping()
{
    if (KeepsKeys(hookState) && !keepTimer)
        keepTimer = SetTimer(nullptr, 0, HoldTickMs, nullptr);
}

LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        KeyEvent event;
        event.vk = key->vkCode;
        event.scan = key->scanCode;
        event.flags = key->flags;
        event.press = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
        event.extra = key->dwExtraInfo;
        event.time = key->time;
        const Verdict verdict = OnKey(hookState, shared, event, systemIo);
        WatchKeeping();
        if (verdict == Verdict::Swallow)
            return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK MouseHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const auto* mouse = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
        const Verdict verdict = OnMouse(hookState, shared, static_cast<UINT>(wParam), mouse->pt, systemIo);
        WatchKeeping();
        if (verdict == Verdict::Swallow)
            return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

DWORD WINAPI HookThread(void* startEvent)
{
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    HINSTANCE module = GetModuleHandleW(nullptr);
    // A timer of an earlier run of the host in this process (the tests' hosts) went with its thread.
    keepTimer = 0;
    HHOOK keyboard = SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardHookProc, module, 0);
    HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, MouseHookProc, module, 0);
    keyboardInstalled = keyboard != nullptr;
    mouseInstalled = mouse != nullptr;
    SetEvent(static_cast<HANDLE>(startEvent));
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == -1 || (got == 0 && hookThreadEnds.load()))
            break;
        if (got == 0)
            continue; // another process's WM_QUIT
        if (message.hwnd == nullptr && message.message == MsgArmed)
            ForgetOnArming(hookState, shared);
        if (message.hwnd == nullptr && message.message == MsgHandOver && handOverRequests.exchange(0) > 0) {
            HandOverKeptKeys(hookState, systemIo, handOverAnswered.load());
            WatchKeeping();
        }
        if (message.hwnd == nullptr && message.message == WM_TIMER && keepTimer && message.wParam == keepTimer) {
            HandOnHeldKeys(hookState, systemIo);
            if (!KeepsKeys(hookState)) {
                KillTimer(nullptr, keepTimer);
                keepTimer = 0;
            }
            continue;
        }
        DispatchMessageW(&message);
    }
    // The host ends: a key it holds whose press went on, or whose press the user still holds, must
    // not stay down.
    FlushKeptKeys(hookState, systemIo);
    if (keyboard)
        UnhookWindowsHookEx(keyboard);
    if (mouse)
        UnhookWindowsHookEx(mouse);
    return 0;
}

std::string FindStartButton()
{
    HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    if (!tray) {
        AcquireSRWLockExclusive(&button.lock);
        button.found = false;
        button.taskbar = nullptr;
        ReleaseSRWLockExclusive(&button.lock);
        return "none (no Shell_TrayWnd)";
    }
    RECT rect = {};
    std::string description;
    bool found = PlvScreen::LocateStartButton(tray, rect, &description);
    AcquireSRWLockExclusive(&button.lock);
    button.found = found;
    if (found)
        button.rect = rect;
    button.taskbar = tray;
    ReleaseSRWLockExclusive(&button.lock);
    return description;
}

void ReadButton(RECT& rect, bool& found)
{
    AcquireSRWLockShared(&button.lock);
    rect = button.rect;
    found = button.found;
    ReleaseSRWLockShared(&button.lock);
}

bool IsElevated()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                    elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

void RotateLog()
{
    std::wstring path = PlvLog::LogPath(false);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return;
    ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (size > 524288)
        MoveFileExW(path.c_str(), PlvLog::LogPath(true).c_str(), MOVEFILE_REPLACE_EXISTING);
}

const char* TriggerName(WPARAM trigger)
{
    switch (trigger) {
    case 1:
        return "win";
    case 2:
        return "ctrlesc";
    case 3:
        return "click";
    case 5:
        return "net";
    default:
        return "?";
    }
}

void InjectDummy()
{
    INPUT keys[2] = {TaggedKey(DummyKey, false), TaggedKey(DummyKey, true)};
    systemIo.Inject(keys, 2);
}

// The main thread's loop state.
struct Host {
    PipeServer* server = nullptr;
    DWORD hookThread = 0;
    uint32_t seq = 0;
    AckWait ack;
    UINT_PTR ackTimer = 0;
    bool uiReady = false;
    StartWatch watch;
    DWORD uiPid = 0;
    int exitCode = 0;
    bool done = false;
    bool openStart = true;
    // The hooks' requests heard so far, as the hook thread counts them.
    uint32_t heard = 0;
    bool wine = false; // Wine's layer is on (hookState.wine.on, set before the threads start)
    DWORD requestSent = 0; // when the newest request went out
    FrontWait front;        // Wine's layer: the answer's keys wait for their window
    UINT_PTR frontTimer = 0;

    HANDLE Client() const { return server ? server->client.load() : nullptr; }

    void Arm(const char* why)
    {
        // Only this thread arms and disarms. Counted first, so that a hook that finds the host armed
        // has already forgotten what it recorded before.
        if (shared.armed.load() == 0) {
            shared.armings++;
            shared.armed = 1;
            PostThreadMessageW(hookThread, MsgArmed, 0, 0);
            PlvLog::Print("hook", "%s (%s)", "armed", why);
        }
    }
    void Disarm(const char* why)
    {
        if (shared.armed.exchange(0) != 0)
            PlvLog::Print("hook", "%s (%s)", "disarmed", why);
    }
    // The menu answered the newest request, or nobody will: the keys the hook kept since it went out
    // go on.
    void HandOver() { HandOver(heard); }
    // The same for the requests heard up to number answered: keys kept for a later one wait for its
    // own answer.
    void HandOver(uint32_t answered)
    {
        // Never back to fewer: an answer's keys waiting for their window may go on after a newer
        // request's hand-over.
        if (static_cast<int32_t>(answered - handOverAnswered.load()) > 0)
            handOverAnswered = answered;
        handOverRequests++;
        PostThreadMessageW(hookThread, MsgHandOver, 0, 0);
    }
    void StopAckTimer()
    {
        if (ackTimer)
            KillTimer(nullptr, ackTimer);
        ackTimer = 0;
    }
    void StartAckTimer(DWORD delay)
    {
        StopAckTimer();
        ackTimer = SetTimer(nullptr, 0, delay ? delay : 1, nullptr);
    }

    void SendTrigger(WPARAM trigger)
    {
        HANDLE client = Client();
        if (!shared.armed.load() || !client) {
            HandOver();
            return; // dropped: nobody is there to tell
        }
        seq++;
        InjectDummy(); // the host's process had the last input, so it may hand the foreground on
        bool allow = AllowSetForegroundWindow(uiPid) != FALSE;
        uint32_t code = trigger == 5 ? CodeShow : CodeToggle;
        if (HostSend(client, code, seq, 0)) {
            requestSent = GetTickCount();
            PlvLog::Print("hook", "trigger=%s seq=%lu %s allow_fg=%d", TriggerName(trigger), static_cast<unsigned long>(seq),
                          trigger == 5 ? "ensure" : "toggle", allow ? 1 : 0);
            if (ack.Sent(seq, GetTickCount()) == AckWait::Timer::Start)
                StartAckTimer(AckWait::LimitMs);
            return;
        }
        PlvLog::Print("hook", "trigger=%s seq=%lu: the UI cannot be told -> Windows' own Start", TriggerName(trigger),
                      static_cast<unsigned long>(seq));
        Disarm("pipe write failed");
        HandOver();
        OpenWindowsStart(openStart);
    }

    void ClosedWindowsStart(const char* trigger)
    {
        watch.ours = false;
        watch.closeTime = GetTickCount();
        PlvLog::Print("hook", "trigger=%s: Windows' Start open -> closed, no PLV", trigger);
    }

    void OnTrigger(WPARAM trigger)
    {
        if (shared.armed.load() && trigger >= 1 && trigger <= 3 && watch.ours && WindowsStartState() == 1) {
            // The user closes the Windows' Start that the host opened.
            ClosedWindowsStart(TriggerName(trigger));
            HandOver();
            OpenWindowsStart(openStart);
            return;
        }
        SendTrigger(trigger);
    }

    void OnWindowsStartWanted(WPARAM which)
    {
        const char* name = which == 1 ? "altwin" : "altclick";
        if (WindowsStartState() == 1) {
            ClosedWindowsStart(name);
        } else {
            watch.ours = true;
            watch.seen = false;
            watch.oursTime = GetTickCount();
            PlvLog::Print("hook", "trigger=%s", name);
        }
        OpenWindowsStart(openStart);
    }

    void OnAck(uint32_t value, uint32_t value2)
    {
        DWORD delay = 0;
        switch (ack.Acked(value, GetTickCount(), delay)) {
        case AckWait::Timer::Stop:
            StopAckTimer();
            break;
        case AckWait::Timer::Start:
            StartAckTimer(delay);
            break;
        case AckWait::Timer::Keep:
            break;
        }
        // The window that takes the keys when the menu showed itself: a window of another process is
        // no business of the menu's.
        HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(value2));
        DWORD owner = 0;
        if (window)
            GetWindowThreadProcessId(window, &owner);
        if (owner == 0 || owner != uiPid)
            window = nullptr;
        if (window && IsWindowVisible(window) && GetForegroundWindow() != window)
            BringForward(value, window);
        // The keys go on once the menu has shown itself (with its search box taking them) or
        // hidden itself, after a window of the menu's behind has been brought forward.
        if (value != seq)
            return;
        if (!wine) {
            HandOver();
            return;
        }
        front.Answered(heard, window, requestSent);
        LookInFront();
    }

    // Wine's layer: the answer's keys go on once their window is in front (FrontWait), looked for
    // again every FrontLookMs meanwhile. And a window that takes the keyboard takes over the X
    // server's key state when its thread next handles its X events: a Shift the host hands on before
    // that is let go under the letter after it (seen: the host handed on "NotepadXyz4" in order, and
    // Notepad, taking the keyboard back from the hidden menu, got "notepadXyz4"). A message the
    // window in front answers shows its thread has handled what the X server sent it so far; a hung
    // window is not waited for long.
    void LookInFront()
    {
        HWND in = GetForegroundWindow();
        uint32_t answered = 0;
        if (!front.Ready(GetTickCount(), in, in && IsWindowVisible(in), answered)) {
            if (!frontTimer)
                frontTimer = SetTimer(nullptr, 0, FrontLookMs, nullptr);
            return;
        }
        StopFrontTimer();
        DWORD_PTR result = 0;
        if (in)
            SendMessageTimeoutW(in, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, HoldMs, &result);
        HandOver(answered);
    }
    void StopFrontTimer()
    {
        if (frontTimer)
            KillTimer(nullptr, frontTimer);
        frontTimer = 0;
    }

    // The menu's shown window is not in front: the host, which had the last input, hands it the
    // foreground.
    void BringForward(uint32_t value, HWND window)
    {
        InjectDummy();
        bool ok = SetForegroundWindow(window) != FALSE;
        PlvLog::Print("hook", "seq %lu: the UI behind -> brought forward ok=%d front=%d", static_cast<unsigned long>(value),
                      ok ? 1 : 0, GetForegroundWindow() == window ? 1 : 0);
    }

    void OnPipe(WPARAM event, LPARAM lParam)
    {
        uint32_t value = static_cast<uint32_t>(static_cast<uint64_t>(lParam));
        uint32_t value2 = static_cast<uint32_t>(static_cast<uint64_t>(lParam) >> 32);
        switch (event) {
        case CodeReady:
            uiReady = true;
            Arm("ui ready");
            break;
        case CodeAck:
            OnAck(value, value2);
            break;
        case CodeAlive:
            if (uiReady)
                Arm("ui alive again");
            break;
        case CodeQuit:
            Disarm("ui quit (File > Exit)");
            done = true;
            break;
        case CodeClearForced:
            for (auto& slot : shared.forcedSlots)
                slot.exchange(0);
            break;
        case CodeAddForced: {
            uint32_t code = value2 & 0xFFFF;
            bool stored = false;
            for (auto& slot : shared.forcedSlots) {
                if (code == 0)
                    break;
                uint32_t free = 0;
                if (slot.compare_exchange_strong(free, code)) {
                    stored = true;
                    break;
                }
            }
            PlvLog::Print("hook", "forced shortcut 0x%04lx %s", static_cast<unsigned long>(code),
                          stored ? "armed" : "refused (the list is full)");
            break;
        }
        case PipeAccepted:
            uiPid = static_cast<DWORD>(lParam);
            PlvLog::Print("hook", "ui connected pid=%lu", static_cast<unsigned long>(uiPid));
            break;
        case PipeSessionEnded:
            Disarm("ui gone");
            done = true;
            break;
        case PipeFailed:
            exitCode = 1;
            done = true;
            break;
        default:
            break;
        }
    }

    void OnAckExpired()
    {
        // A WM_TIMER can be posted by anyone: only a request that really waited its time counts.
        if (!ack.Due(GetTickCount(), TimerSlackMs))
            return;
        StopAckTimer();
        uint32_t awaited = ack.Expire();
        PlvLog::Print("hook", "no ack for seq %lu in %lu ms: the UI is hung", static_cast<unsigned long>(awaited),
                      static_cast<unsigned long>(AckWait::LimitMs));
        Disarm("no ack");
        HandOver();
        OpenWindowsStart(openStart);
        watch.ours = true;
        watch.seen = false;
        watch.oursTime = GetTickCount();
        // The newest number: the menu answers "alive" to it whatever it missed.
        if (!HostSend(Client(), CodeNoAck, seq, 0))
            PlvLog::Print("hook", "no ack: the UI cannot be told");
    }

    void OnWatchTick()
    {
        if (!shared.armed.load())
            return;
        DWORD goneAfter = 0;
        switch (WatchTick(watch, WindowsStartState(), GetTickCount(), goneAfter)) {
        case WatchAction::SendShow:
            PlvLog::Print("hook", "net: Windows' Start gone after %lu ms", static_cast<unsigned long>(goneAfter));
            SendTrigger(5);
            break;
        case WatchAction::CloseByEsc: {
            INPUT keys[2] = {TaggedKey(VK_ESCAPE, false), TaggedKey(VK_ESCAPE, true)};
            systemIo.Inject(keys, 2);
            PlvLog::Print("hook", "net: Windows' Start opened by another path -> closed");
            break;
        }
        case WatchAction::None:
            break;
        }
    }
};

void RefreshButton()
{
    RECT before = {};
    bool foundBefore = false;
    ReadButton(before, foundBefore);
    FindStartButton();
    RECT after = {};
    bool found = false;
    ReadButton(after, found);
    if (found && (!foundBefore || !EqualRect(&before, &after)))
        PlvLog::Print("hook", "button moved rect=%ld,%ld,%ld,%ld", after.left, after.top, after.right, after.bottom);
}

// One note of the host's own threads, as the main loop handles it.
void OnNote(Host& host, const HostInbox::Note& note, UINT_PTR& noMenuTimer)
{
    switch (note.message) {
    case MsgTrigger:
        host.heard++;
        host.OnTrigger(note.wParam);
        break;
    case MsgWindowsStart:
        host.OnWindowsStartWanted(note.wParam);
        break;
    case MsgPipe:
        if (note.wParam == PipeAccepted && noMenuTimer) {
            KillTimer(nullptr, noMenuTimer);
            noMenuTimer = 0;
        }
        host.OnPipe(note.wParam, note.lParam);
        break;
    case MsgForcedShortcut: {
        bool allow = host.uiPid && AllowSetForegroundWindow(host.uiPid);
        bool told = HostSend(host.Client(), CodeForcedShortcut, static_cast<uint32_t>(note.wParam), 0);
        PlvLog::Print("hook", "forced shortcut 0x%04lx swallowed: ui told=%d allow_fg=%d",
                      static_cast<unsigned long>(note.wParam), told ? 1 : 0, allow ? 1 : 0);
        break;
    }
    case MsgKeyForgotten:
        PlvLog::Print("hook", "key 0x%02x held without its release seen: forgotten (Windows: %s)",
                      static_cast<unsigned>(note.wParam & 0xFF),
                      (note.wParam & KeyReleasedByHost) ? "down, released by the host" : "up");
        break;
    case MsgKeyRefused: {
        const RefusedKey key = UnpackRefusedKey(note.wParam);
        PlvLog::Print("hook", "kept key 0x%02x %s refused by the system (error %lu): the next ones go on",
                      static_cast<unsigned>(key.vk), key.release ? "release" : "press",
                      static_cast<unsigned long>(key.error));
        break;
    }
    default:
        break;
    }
}

void ResetState()
{
    shared.armed = 0;
    for (auto& slot : shared.forcedSlots)
        slot = 0;
    shared.altMask = false;
    shared.altMaskDone = false;
    shared.altMaskInFlight = false;
    shared.armings = 0;
    hookState = HookThreadState{};
    handOverRequests = 0;
    handOverAnswered = 0;
    hookThreadEnds = false;
    keyboardInstalled = false;
    mouseInstalled = false;
}

} // namespace

AckWait::Timer AckWait::Sent(uint32_t seq, DWORD now)
{
    open_.push_back({seq, now});
    return open_.size() == 1 ? Timer::Start : Timer::Keep;
}

AckWait::Timer AckWait::Acked(uint32_t seq, DWORD now, DWORD& delay)
{
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        if (it->seq != seq)
            continue;
        bool wasAwaited = it == open_.begin();
        open_.erase(it);
        if (!wasAwaited)
            return Timer::Keep;
        if (open_.empty())
            return Timer::Stop;
        DWORD waited = now - open_.front().sent;
        delay = waited >= LimitMs ? 0 : LimitMs - waited;
        return Timer::Start;
    }
    return Timer::Keep; // late, or never asked: nothing to wait for any more
}

uint32_t AckWait::Expire()
{
    uint32_t awaited = Pending();
    open_.clear();
    return awaited;
}

void FrontWait::Answered(uint32_t answered, HWND window, DWORD sent)
{
    waiting_ = true;
    answered_ = answered;
    window_ = window;
    sent_ = sent;
}

bool FrontWait::Ready(DWORD now, HWND front, bool shown, uint32_t& answered)
{
    if (!waiting_)
        return false;
    const bool come = front && shown && (!window_ || front == window_);
    if (!come && now - sent_ < KeepLimitMs)
        return false;
    waiting_ = false;
    answered = answered_;
    return true;
}

WatchAction WatchTick(StartWatch& watch, int s, DWORD now, DWORD& goneAfter)
{
    if (watch.netPending) {
        if (s == 1 && now - watch.netTime <= 1000)
            return WatchAction::None;
        watch.netPending = false;
        goneAfter = now - watch.netTime;
        return WatchAction::SendShow;
    }
    if (watch.ours) {
        if (s == 1)
            watch.seen = true;
        else if (s == 0 && (watch.seen || now - watch.oursTime > 3000))
            watch.ours = false;
        else if (s == -1 && !watch.seen && now - watch.oursTime > 3000)
            watch.ours = false;
        return WatchAction::None;
    }
    if (s == 1 && now - watch.closeTime > 3000) {
        watch.netPending = true;
        watch.netTime = now;
        watch.closeTime = now - 2500; // at most one close every 3000 ms, counted from the last
        return WatchAction::CloseByEsc;
    }
    return WatchAction::None;
}

int WindowsStartState()
{
    HWND start = FindWindowW(L"Windows.UI.Core.CoreWindow", L"Start");
    if (!start)
        return -1;
    DWORD cloaked = 0;
    if (FAILED(DwmGetWindowAttribute(start, DWMWA_CLOAKED, &cloaked, sizeof cloaked)))
        return -1;
    return cloaked || !IsWindowVisible(start) ? 0 : 1;
}

void OpenWindowsStart(bool post)
{
    HWND tray = post ? FindWindowW(L"Shell_TrayWnd", nullptr) : nullptr;
    bool posted = tray && PostMessageW(tray, WM_SYSCOMMAND, SC_TASKLIST, 0);
    PlvLog::Print("hook", "Windows' own Start (SC_TASKLIST posted=%d)", posted ? 1 : 0);
}

bool StartButtonOnce(RECT& rect, std::string& description)
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    description = FindStartButton();
    bool found = false;
    ReadButton(rect, found);
    PlvScreen::ReleaseAutomationCache();
    if (SUCCEEDED(com))
        CoUninitialize();
    return found;
}

int HostMain()
{
    return HostRun(HostOptions{});
}

int HostRun(const HostOptions& options)
{
    HANDLE mutex = CreateMutexW(nullptr, TRUE, HostMutexName);
    if (!mutex)
        return 1;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return 3;
    }
    RotateLog();
    // The hook's points are physical pixels; the button's rectangle must be too. Where version 2
    // is unknown (Wine), version 1 gives the same coordinates.
    if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    ResetState();
    // Decided once for the host's run: Wine hands the keys to the hooks otherwise than Windows does.
    hookState.wine.on = PlvApp::RunsUnderWine();
    // On the heap: a thread that does not end in time may still tell it something (see below).
    auto* notes = new HostInbox(GetCurrentThreadId());
    inbox = notes;
    const DWORD began = GetTickCount();

    std::string how = FindStartButton();
    RECT rect = {};
    bool found = false;
    ReadButton(rect, found);
    PlvLog::Print("hook", "start elevated=%d button=%s rect=%ld,%ld,%ld,%ld", IsElevated() ? 1 : 0, how.c_str(),
                  rect.left, rect.top, rect.right, rect.bottom);
    PlvLog::Print("hook", "keys: %s", hookState.wine.on ? "Wine's layer on (keys may reach the hooks through two processes)"
                                                         : "as Windows hands them to the hooks");

    Host host;
    host.openStart = options.openWindowsStart;
    host.wine = hookState.wine.on;
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE hookThread = started ? CreateThread(nullptr, 0, HookThread, started, 0, &host.hookThread) : nullptr;
    if (hookThread)
        WaitForSingleObject(started, 5000);
    if (started)
        CloseHandle(started);
    PlvLog::Print("hook", "hooks keyboard=%d mouse=%d", keyboardInstalled ? 1 : 0, mouseInstalled ? 1 : 0);

    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE pipeThread = nullptr;
    if (keyboardInstalled && mouseInstalled && stop) {
        host.server = new PipeServer;
        host.server->inbox = notes;
        host.server->stop = stop;
        pipeThread = CreateThread(nullptr, 0, PipeServerThread, host.server, 0, nullptr);
    }
    if (!pipeThread)
        host.exitCode = 1;

    if (host.exitCode == 0) {
        UINT_PTR buttonTimer = SetTimer(nullptr, 0, 1000, nullptr);
        UINT_PTR watchTimer = SetTimer(nullptr, 0, 50, nullptr);
        UINT_PTR noMenuTimer = SetTimer(nullptr, 0, options.noMenuLimitMs, nullptr);
        while (!host.done) {
            const BOOL got = GetMessageW(&message, nullptr, 0, 0);
            if (got == -1)
                break;
            // Nothing of the host's own posts WM_QUIT here: one comes from another process, and the host
            // ends only on what its own threads report.
            if (got == 0)
                continue;
            if (message.hwnd == nullptr) {
                if (message.message == MsgInbox) {
                    HostInbox::Note note;
                    while (!host.done && notes->Take(note))
                        OnNote(host, note, noMenuTimer);
                } else if (message.message == WM_TIMER) {
                    if (message.wParam == buttonTimer) {
                        RefreshButton();
                    } else if (message.wParam == watchTimer) {
                        host.OnWatchTick();
                    } else if (noMenuTimer && message.wParam == noMenuTimer) {
                        // A WM_TIMER can be posted by anyone: the host ends only when the time is really up.
                        if (GetTickCount() - began + TimerSlackMs >= options.noMenuLimitMs) {
                            PlvLog::Print("hook", "no UI in 120 s -> end");
                            host.done = true;
                        }
                    } else if (host.ackTimer && message.wParam == host.ackTimer) {
                        host.OnAckExpired();
                    } else if (host.frontTimer && message.wParam == host.frontTimer) {
                        host.LookInFront();
                    }
                }
                // Every other thread message, the hooks' and the pipe's numbers posted from outside
                // included, is ignored.
            }
            DispatchMessageW(&message);
        }
        KillTimer(nullptr, buttonTimer);
        KillTimer(nullptr, watchTimer);
        if (noMenuTimer)
            KillTimer(nullptr, noMenuTimer);
        host.StopAckTimer();
        host.StopFrontTimer();
    }

    host.Disarm("host ends");
    bool hooksEnded = true;
    if (hookThread) {
        hookThreadEnds = true;
        PostThreadMessageW(host.hookThread, WM_QUIT, 0, 0);
        hooksEnded = WaitForSingleObject(hookThread, 5000) == WAIT_OBJECT_0;
        CloseHandle(hookThread);
    }
    bool serverEnded = true;
    if (pipeThread) {
        SetEvent(stop);
        serverEnded = WaitForSingleObject(pipeThread, 3000) == WAIT_OBJECT_0;
        CloseHandle(pipeThread);
    }
    if (host.server) {
        if (HANDLE client = host.server->client.exchange(nullptr))
            CloseHandle(client);
        if (serverEnded)
            delete host.server; // else the thread may still read it: left to the process's end
    }
    if (stop && serverEnded)
        CloseHandle(stop);
    inbox = nullptr;
    if (hooksEnded && serverEnded)
        delete notes; // else a thread may still hold it: left to the process's end
    PlvScreen::ReleaseAutomationCache();
    PlvLog::Print("hook", "stop rc=%d", host.exitCode);
    if (SUCCEEDED(com))
        CoUninitialize();
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return host.exitCode;
}

} // namespace PlvHook
