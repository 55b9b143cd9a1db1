#pragma once
// The hook host's decisions over keyboard and mouse events: which event passes, which is
// swallowed, what is injected and which request goes to the host's main thread. No hook and no
// window here: the hook procedures feed events in and act on the verdict, and tests drive the
// same functions from tables of events.
//
// The keys meet the hooks as Windows gives them: in the order they were typed, each stamped by a
// tick of about 16 ms, so that keys of normal typing often share one stamp. Under Wine they do
// not always: what Wine alone needs lives in a layer of its own (HookKeysWine.cpp), switched on
// once at the host's start where Wine runs (HookThreadState::wine).
#include <windows.h>

#include <atomic>
#include <cstdint>

namespace PlvHook {

// Tags of the host's own injected keys, 'PLV1' to 'PLV3' with the first letter most significant.
inline constexpr ULONG_PTR TagPlv1 = 0x504C5631;
inline constexpr ULONG_PTR TagPlv2 = 0x504C5632;
inline constexpr ULONG_PTR TagPlv3 = 0x504C5633;
// The user's own keys, kept while a request was on its way and handed on by the host.
inline constexpr ULONG_PTR TagPlv4 = 0x504C5634;
// Unassigned by Windows: pressing it between the Windows key's press and release keeps
// Windows' own Start closed.
inline constexpr BYTE DummyKey = 0xE8;

// Thread messages to the host's main thread.
inline constexpr UINT MsgTrigger = WM_APP + 2;        // 1 Windows key alone, 2 Ctrl+Esc, 3 click on Start
inline constexpr UINT MsgWindowsStart = WM_APP + 3;   // 1 Alt+Windows key, 0 Alt+click
inline constexpr UINT MsgArmed = WM_APP + 5;          // to the hook thread: the host armed itself
inline constexpr UINT MsgForcedShortcut = WM_APP + 6; // the matched slot's shortcut code
inline constexpr UINT MsgKeyForgotten = WM_APP + 7;   // a virtual key, with KeyReleasedByHost
inline constexpr UINT MsgHandOver = WM_APP + 9;       // to the hook thread: hand the kept keys on
inline constexpr UINT MsgKeyRefused = WM_APP + 10;    // a kept key the system refused (PackRefusedKey)
// In a MsgKeyForgotten: the system still had the key down, and the host released it.
inline constexpr WPARAM KeyReleasedByHost = 0x100;

inline constexpr int ForcedSlotCount = 32;

// Shared between the hook thread and the host's main thread.
struct SharedHookState {
    std::atomic<uint32_t> armed{0};
    // How often the host has armed itself; counted before armed is set.
    std::atomic<uint32_t> armings{0};
    std::atomic<uint32_t> forcedSlots[ForcedSlotCount] = {};
    std::atomic<bool> altMask{false};
    std::atomic<bool> altMaskDone{false};
    std::atomic<bool> altMaskInFlight{false};
};

// Keys typed right after a request are kept from the moment it goes out until the menu has
// answered, then handed on in the order they came: before the answer they would reach the window
// that was in front. With no answer they go on after a while. Nothing else is held: a key typed
// after the answer goes its way at once.
inline constexpr int KeptKeyCount = 64;
inline constexpr DWORD KeepLimitMs = 1500;
// The hook thread's timer while keys are kept.
inline constexpr DWORD HoldTickMs = 25;

// Wine's layer (see WineKeyState).
// A press this soon after a release of the same key that came while it was up is that release's
// own, whatever the times say.
inline constexpr DWORD LatePressMs = 300;
// From the answer on the host hands the keys on itself for this long.
inline constexpr DWORD PassOnMs = 500;
// Within that, the keys that come this soon after the answer wait until this long after they came
// for those typed before them.
inline constexpr DWORD HoldMs = 200;
// How far apart two processes' clocks stamp keys of one moment, as the kept keys are sorted.
inline constexpr DWORD ModifierLetGoMs = 2;
// A held key's first repeat comes no sooner than this after its press (Windows' shortest keyboard delay).
inline constexpr DWORD RepeatDelayMs = 250;
// A key held down repeats its press within a second (Windows' longest keyboard delay). A key the
// host handed on that has said nothing for longer lost its release on the way; the system has it
// down all the same, since the host injected its press, so the system's state cannot tell.
inline constexpr DWORD KeptSilentMs = 1200;

struct KeptKey {
    WORD vk, scan;
    bool press, extended;
    DWORD time;    // when it was typed: its stamp, unless Wine's layer placed it
    DWORD arrived; // when the hook had it
    uint32_t serial; // its place in the order of coming
    // Wine's layer only.
    bool moved;  // a release whose time was set from its press's, or whose late press took its time
    bool repeat; // a press that came while the key was down
    bool late;   // a press that came after its own release, and was put before it
    DWORD stamp; // the time it came with, where that was not kept
};

// What only Wine needs, written by the hook thread. Under Wine the window that had the keyboard
// and the one taking it each hand the X server's keys on from their own process, each stamped by
// that process's clock (set from the first X event it handled, late when that came late): keys
// typed while the keyboard moves can reach the hooks out of their order, a release even before
// its press, and the X server's key state, which a window taking the keyboard takes over, can
// differ from what the hooks saw. Keys the X server gives the window that had the keyboard after
// the menu took the foreground are dropped, whereas a key the host injects goes where the
// system's foreground is.
struct WineKeyState {
    bool on = false;
    // The moments after the answer, while the keyboard may still be moving.
    bool passingOn = false;
    DWORD passOnEnd = 0;
    DWORD holdEnd = 0; // keys that came before this wait their HoldMs
    bool answered = false; // answeredAt holds the last answer's time
    DWORD answeredAt = 0;
    // The last keys kept, handed on or not, for what a modifier's release was held over.
    KeptKey lately[KeptKeyCount] = {};
    int latelyNext = 0;
    int latelyCount = 0;
    // Shift and Ctrl as they were held at the request and as the keys that went on since then left
    // them, handed on or let pass: 1 down, 2 up, 0 untouched.
    uint8_t handedModifier[256] = {};
    // Where the last of those events went past the hooks: when it was typed, and where it left the
    // key before (for kept keys typed before it that reach the hooks after it); 0 where none did.
    DWORD passedAt[256] = {};
    uint8_t beforePass[256] = {};
    // The last key handed on went with such a key as it stood before: it is restated after them.
    uint8_t owed[256] = {};
    DWORD keptPressAt[256] = {}; // a kept key's last press or repeat
    uint8_t releasedUp[256] = {}; // the key's last event was a release that came while it was up
    DWORD releasedUpTime[256] = {}; // when that release was typed
    DWORD releasedUpAt[256] = {};   // when it came
    DWORD winOtherKeyTime = 0; // the earliest time stamp of the keys that came while a Windows key was down
    // Keys whose press and release the host swallowed (Esc of Ctrl+Esc, a forced shortcut's key),
    // and when: the system must have them up.
    uint8_t swallowed[256] = {};
    DWORD swallowedAt[256] = {};
};

// Written by the hook thread only.
struct HookThreadState {
    bool keeping = false;
    bool injecting = false; // kept keys are being injected: keys the hooks see meanwhile go behind them
    // A request's key is being decided: keys the hooks see meanwhile (under Wine the system runs the
    // hooks while the host injects the dummy key for it) were typed after it, and are the request's.
    bool requesting = false;
    DWORD keepStart = 0;
    // The requests the hooks have sent; the keys kept are those of the newest, and only an answer
    // to it hands them on.
    uint32_t requests = 0;
    int keptCount = 0;
    KeptKey kept[KeptKeyCount] = {};
    uint32_t serial = 0; // keys queued so far
    uint8_t keptDown[256] = {}; // pressed while the host took the keys: their repeats and releases follow
    uint8_t keyDown[256] = {};
    uint32_t armingsSeen = 0; // the arming whose forgetting is done
    bool escSwallowed = false;
    uint32_t forcedKeyHeld = 0;
    bool winAlone = false;
    bool winOtherKey = false;
    bool winWithAlt = false;
    bool clickSwallowed = false;
    bool altClick = false;
    WineKeyState wine;
};

struct KeyEvent {
    DWORD vk = 0;
    DWORD scan = 0;
    DWORD flags = 0; // the hook's LLKHF_ flags
    bool press = false;
    ULONG_PTR extra = 0;
    DWORD time = 0; // the hook's time stamp: when the key was typed
};

// What the decisions need of the world. The hook host's is the system; tests record.
class HookIo {
public:
    virtual ~HookIo() = default;
    // How many of the events were injected, from the first on (SendInput's count).
    virtual UINT Inject(const INPUT* inputs, UINT count) = 0;
    // The error the last Inject left when it injected fewer than asked.
    virtual DWORD LastError() { return GetLastError(); }
    virtual void Post(UINT message, WPARAM wParam) = 0;
    // The system's asynchronous state of a key.
    virtual bool AsyncDown(int vk) = 0;
    virtual DWORD Now() { return GetTickCount(); }
    // The Start button was found, the point lies in it and the window at the point is the
    // taskbar, a descendant of it or a window of the taskbar's process.
    virtual bool OnStartButton(POINT point) = 0;
};

enum class Verdict { Pass, Swallow };

// One keyboard event; the verdict says whether the next hook sees it.
Verdict OnKey(HookThreadState& state, SharedHookState& shared, const KeyEvent& event, HookIo& io);
// One mouse event (WM_LBUTTONDOWN, WM_LBUTTONUP, ...).
Verdict OnMouse(HookThreadState& state, SharedHookState& shared, UINT message, POINT point, HookIo& io);
// Keys recorded as down that the system says are up lost their release on the way: forget them.
void ForgetReleasedKeys(HookThreadState& state, HookIo& io);
// The host's main thread, having heard the hooks' requests up to number answered (counted as
// HookThreadState::requests), has the menu's answer to the newest of them, or that request failed
// or went unanswered: the kept keys go on. Keys kept for a request the main thread had not heard
// of yet wait for its own answer: the menu may be hiding itself for it.
void HandOverKeptKeys(HookThreadState& state, HookIo& io, uint32_t answered);
// Kept keys that waited their longest go on, and what Wine's layer holds whose moment has come
// (the hook thread's timer, while KeepsKeys says so).
void HandOnHeldKeys(HookThreadState& state, HookIo& io);
bool KeepsKeys(const HookThreadState& state);
// The host ends: every key it holds goes on now, so that none it pressed stays down.
void FlushKeptKeys(HookThreadState& state, HookIo& io);
// The host armed itself since the last look: what was recorded before is forgotten, once per
// arming. The hooks look before deciding each event, and the hook thread on MsgArmed: an arming
// the hook thread hears of only after a key's press (the system hands the hooks their events
// before the thread's posted messages) must not forget that press.
void ForgetOnArming(HookThreadState& state, const SharedHookState& shared);
// One key event tagged 'PLV1', press or release.
INPUT TaggedKey(WORD vk, bool release, ULONG_PTR tag = TagPlv1);
// A kept key the system refused, for the log: its virtual key, whether it was the release, and
// the error the injection left.
struct RefusedKey {
    BYTE vk;
    bool release;
    DWORD error;
};
WPARAM PackRefusedKey(const RefusedKey& key);
RefusedKey UnpackRefusedKey(WPARAM packed);

} // namespace PlvHook
