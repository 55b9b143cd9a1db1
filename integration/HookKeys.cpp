#include "integration/HookKeys.h"

#include "integration/HookKeysWine.h"

#include <algorithm>
#include <iterator>

namespace PlvHook {

bool IsWinKey(DWORD vk)
{
    return vk == VK_LWIN || vk == VK_RWIN;
}

bool IsModifierKey(DWORD vk)
{
    return vk == VK_SHIFT || vk == VK_LSHIFT || vk == VK_RSHIFT || vk == VK_CONTROL || vk == VK_LCONTROL ||
           vk == VK_RCONTROL || vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU;
}

bool HostTag(ULONG_PTR extra)
{
    return extra == TagPlv1 || extra == TagPlv2 || extra == TagPlv3 || extra == TagPlv4;
}

KeptKey KeyOf(const KeyEvent& event, bool press, DWORD now)
{
    KeptKey key = {};
    key.vk = static_cast<WORD>(event.vk);
    key.scan = static_cast<WORD>(event.scan);
    key.press = press;
    key.extended = (event.flags & LLKHF_EXTENDED) != 0;
    key.time = key.stamp = event.time;
    key.arrived = now;
    return key;
}

INPUT Retyped(const KeptKey& key)
{
    // The host's own dummy key keeps its own tag where it goes behind held keys.
    INPUT input = TaggedKey(key.vk, !key.press, key.vk == DummyKey ? TagPlv1 : TagPlv4);
    input.ki.wScan = key.scan;
    if (key.extended)
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    return input;
}

void InjectAll(const INPUT* inputs, UINT count, HookIo& io)
{
    UINT done = 0;
    while (done < count) {
        done += io.Inject(inputs + done, count - done);
        if (done >= count)
            break;
        const KEYBDINPUT& refused = inputs[done].ki;
        io.Post(MsgKeyRefused, PackRefusedKey({static_cast<BYTE>(refused.wVk), (refused.dwFlags & KEYEVENTF_KEYUP) != 0,
                                               io.LastError()}));
        done++;
    }
}

bool PressQueued(const HookThreadState& state, int vk)
{
    for (int i = 0; i < state.keptCount; i++)
        if (state.kept[i].vk == vk && state.kept[i].press)
            return true;
    return false;
}

namespace {

bool IsAltKey(DWORD vk)
{
    return vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU;
}

struct Held {
    bool shift, ctrl, alt, win;
};

Held HeldKeys(const HookThreadState& state)
{
    const uint8_t* down = state.keyDown;
    return {down[VK_LSHIFT] || down[VK_RSHIFT], down[VK_LCONTROL] || down[VK_RCONTROL],
            down[VK_LMENU] || down[VK_RMENU], down[VK_LWIN] || down[VK_RWIN]};
}

void Record(HookThreadState& state, const KeyEvent& event)
{
    state.keyDown[event.vk] = event.press ? 1 : 0;
}

bool InjectDummy(HookIo& io)
{
    INPUT keys[2] = {TaggedKey(DummyKey, false), TaggedKey(DummyKey, true)};
    return io.Inject(keys, 2) == 2;
}

// The waiting keys go on from the first, all of them or the first count, as one injection each
// round; they come back through the hook tagged and pass. Under Wine the system runs the hooks while
// it injects, so keys typed meanwhile reach this hook first: they wait behind these and go on next.
// count says how many may go; it is asked again each round.
template <typename Count> void InjectKept(HookThreadState& state, HookIo& io, Count count)
{
    if (state.injecting)
        return;
    state.injecting = true;
    for (;;) {
        if (state.wine.on)
            WineLayer::Order(state);
        const int going = std::min(count(), state.keptCount);
        if (going <= 0)
            break;
        // Each key, and under Wine what is restated before it and after the last.
        INPUT inputs[KeptKeyCount * (1 + WineLayer::RestateMost) + WineLayer::RestateMost];
        UINT n = 0;
        for (int i = 0; i < going; i++) {
            if (state.wine.on)
                WineLayer::Restate(state, state.kept[i], inputs, n);
            inputs[n++] = Retyped(state.kept[i]);
        }
        std::copy(state.kept + going, state.kept + state.keptCount, state.kept);
        state.keptCount -= going;
        if (state.wine.on)
            WineLayer::SettleOwed(state, inputs, n);
        InjectAll(inputs, n, io);
    }
    state.injecting = false;
}

void InjectAllKept(HookThreadState& state, HookIo& io)
{
    InjectKept(state, io, [&] { return state.keptCount; });
}

// What may go now outside the keeping: everything, or under Wine in the moments after the answer
// what has been held long enough.
void InjectWhatMayGo(HookThreadState& state, HookIo& io)
{
    if (!state.wine.on) {
        InjectAllKept(state, io);
        return;
    }
    InjectKept(state, io, [&] { return WineLayer::Ready(state, io, nullptr, true); });
}

// Outside a keeping, and outside a request being decided, the waiting keys go on as they may.
void GoOnIfFree(HookThreadState& state, HookIo& io)
{
    if (!state.keeping && !state.requesting)
        InjectWhatMayGo(state, io);
}

// The keeping ends: what was kept goes on.
void HandOver(HookThreadState& state, HookIo& io, bool answered)
{
    if (!state.keeping)
        return;
    state.keeping = false;
    if (answered && state.wine.on) {
        WineLayer::Answered(state, io);
        InjectWhatMayGo(state, io);
        return;
    }
    InjectAllKept(state, io);
}

} // namespace

// A request goes out: the keys typed from now on wait for the menu's answer. Keys kept for an
// earlier request that is still unanswered go on first: those that came before the request's own
// key (whose serial is below before), or under Wine those typed before it (typedBy). A key that
// reaches the hook while the host is busy with the request's key (its own injections) is the new
// request's.
void StartKeeping(HookThreadState& state, HookIo& io, uint32_t before, const DWORD* typedBy)
{
    if (state.wine.on && typedBy) {
        InjectKept(state, io, [&] { return WineLayer::Ready(state, io, typedBy, false); });
    } else {
        InjectKept(state, io, [&] {
            int count = 0;
            while (count < state.keptCount && static_cast<int32_t>(state.kept[count].serial - before) < 0)
                count++;
            return count;
        });
    }
    state.requests++;
    state.keeping = true;
    state.requesting = false;
    state.keepStart = io.Now();
    if (state.wine.on)
        WineLayer::RequestSent(state);
}

namespace {

bool HoldsKeys(const HookThreadState& state)
{
    return state.keptCount > 0 || state.injecting;
}

// A Windows key's event may not pass ahead of keys the host holds: keys injected inside a key's
// hook reach the system after that key, so that letters would come with the Windows key down (its
// shortcuts). It goes behind them, retyped, with what must come before it (the dummy key before a
// tap's release), and everything goes on now.
Verdict BehindHeldKeys(HookThreadState& state, const KeyEvent& event, HookIo& io, bool dummyFirst)
{
    KeyEvent behind = event;
    // Last, also where Wine's layer sorts the keys by their stamps.
    for (int i = 0; i < state.keptCount; i++)
        if (static_cast<int32_t>(state.kept[i].time - behind.time) > 0)
            behind.time = state.kept[i].time;
    const DWORD now = io.Now();
    if (dummyFirst) {
        KeyEvent dummy = behind;
        dummy.vk = DummyKey;
        dummy.scan = 0;
        dummy.flags = 0;
        Queue(state, KeyOf(dummy, true, now), io);
        Queue(state, KeyOf(dummy, false, now), io);
    }
    Queue(state, KeyOf(behind, behind.press, now), io);
    InjectAllKept(state, io);
    return Verdict::Swallow;
}

// Step "record with the Windows key in mind".
Verdict RecordPass(HookThreadState& state, const KeyEvent& event)
{
    if (HeldKeys(state).win) {
        if (IsAltKey(event.vk)) {
            state.winWithAlt = true;
        } else {
            if (state.wine.on)
                WineLayer::NoteOtherKey(state, event);
            state.winOtherKey = true;
        }
    }
    Record(state, event);
    return Verdict::Pass;
}

// The first press of a Windows key. On Windows it ends the keeping: the keys typed while it is down
// are its shortcuts and go their way at once; the keys kept before it go on ahead of it.
Verdict WinFirstPress(HookThreadState& state, const KeyEvent& event, HookIo& io)
{
    if (state.wine.on) {
        Verdict verdict = Verdict::Pass;
        if (WineLayer::TakeLateWindowsPress(state, event, io, verdict))
            return verdict;
    } else {
        state.keeping = false;
    }
    DWORD other = event.vk == VK_LWIN ? VK_RWIN : VK_LWIN;
    if (!state.keyDown[other]) {
        bool alt = HeldKeys(state).alt;
        bool alone = true;
        for (int vk = 1; vk < 256 && alone; vk++) {
            if (!state.keyDown[vk] || (alt && IsAltKey(static_cast<DWORD>(vk))))
                continue;
            if (state.wine.on && WineLayer::PressedAfter(state, static_cast<DWORD>(vk), event.time))
                continue;
            alone = false;
        }
        state.winAlone = alone;
        state.winWithAlt = alt;
        state.winOtherKey = false;
        if (state.wine.on)
            WineLayer::NoteKeysTypedAfter(state, event);
    }
    Record(state, event);
    if (HoldsKeys(state) && state.wine.on && !state.injecting && WineLayer::KeptAfter(state, event.time)) {
        // Under Wine, ahead of the kept keys typed after it.
        Queue(state, KeyOf(event, true, io.Now()), io);
        InjectKept(state, io, [&] { return WineLayer::Ready(state, io, &event.time, false); });
        return Verdict::Swallow;
    }
    if (HoldsKeys(state))
        return BehindHeldKeys(state, event, io, false);
    return Verdict::Pass; // the press reaches Windows
}

Verdict WinRelease(HookThreadState& state, SharedHookState& shared, const KeyEvent& event, HookIo& io,
                   uint32_t before)
{
    if (state.wine.on)
        WineLayer::NoteWindowsRelease(state, event, state.keyDown[event.vk] != 0, io);
    Record(state, event);
    DWORD other = event.vk == VK_LWIN ? VK_RWIN : VK_LWIN;
    if (state.keyDown[other])
        return HoldsKeys(state) ? BehindHeldKeys(state, event, io, false) : Verdict::Pass;
    const bool otherKey = state.winOtherKey && !(state.wine.on && WineLayer::OtherKeysAfter(state, event));
    const bool tap = state.winAlone && !otherKey;
    const bool withAlt = state.winWithAlt;
    state.winWithAlt = false;
    state.winAlone = false;
    if (!tap)
        return HoldsKeys(state) ? BehindHeldKeys(state, event, io, false) : Verdict::Pass;
    if (withAlt) {
        // Before the release passes: Windows opens its Start only on a Windows key alone.
        const Verdict verdict = HoldsKeys(state) ? BehindHeldKeys(state, event, io, true)
                                                 : (InjectDummy(io), Verdict::Pass);
        shared.altMaskDone.exchange(true);
        if (HeldKeys(state).alt)
            shared.altMask.exchange(true);
        io.Post(MsgWindowsStart, 1);
        return verdict;
    }
    Verdict verdict = Verdict::Pass;
    state.requesting = true;
    if (HoldsKeys(state)) {
        if (state.wine.on) {
            // Under Wine the keys that came while the key was down wait for its release, which
            // decides by their stamps whose they are: the release goes ahead of them, after the dummy.
            INPUT keys[3] = {TaggedKey(DummyKey, false), TaggedKey(DummyKey, true),
                             TaggedKey(static_cast<WORD>(event.vk), true, TagPlv4)};
            keys[2].ki.wScan = static_cast<WORD>(event.scan);
            keys[2].ki.dwFlags |= event.flags & LLKHF_EXTENDED ? KEYEVENTF_EXTENDEDKEY : 0;
            if (io.Inject(keys, 3) == 3) {
                io.Post(MsgTrigger, 1);
                StartKeeping(state, io, before, &event.time);
                return Verdict::Swallow;
            }
        }
        verdict = BehindHeldKeys(state, event, io, true);
    } else {
        InjectDummy(io);
    }
    io.Post(MsgTrigger, 1);
    StartKeeping(state, io, before, &event.time);
    return verdict;
}

// Windows-key events and the releases and repeats of other keys.
Verdict WinOrOther(HookThreadState& state, SharedHookState& shared, const KeyEvent& event, bool repeat, HookIo& io,
                   uint32_t before)
{
    if (IsWinKey(event.vk)) {
        if (!event.press)
            return WinRelease(state, shared, event, io, before);
        if (repeat) {
            Record(state, event);
            return HoldsKeys(state) ? BehindHeldKeys(state, event, io, false) : Verdict::Pass;
        }
        return WinFirstPress(state, event, io);
    }
    if (!event.press) {
        Record(state, event);
        return Verdict::Pass;
    }
    return RecordPass(state, event);
}

Verdict ForcedShortcut(HookThreadState& state, SharedHookState& shared, const KeyEvent& event, bool repeat,
                       HookIo& io, uint32_t before)
{
    Held held = HeldKeys(state);
    if (held.win)
        return WinOrOther(state, shared, event, repeat, io, before);
    uint32_t modifiers = (held.shift ? 1u : 0u) | (held.ctrl ? 2u : 0u) | (held.alt ? 4u : 0u);
    for (auto& slot : shared.forcedSlots) {
        uint32_t code = slot.load();
        if (code == 0 || (code & 0xFF) != event.vk || ((code >> 8) & 7) != modifiers)
            continue;
        state.keyDown[event.vk] = 1;
        state.forcedKeyHeld = event.vk;
        // With Alt down, the swallowed key would leave Windows an Alt tap that opens a menu bar.
        if (held.alt || held.win)
            InjectDummy(io);
        if (state.wine.on)
            WineLayer::Swallowed(state, event.vk, io);
        io.Post(MsgForcedShortcut, code);
        return Verdict::Swallow;
    }
    return RecordPass(state, event);
}

// The decisions over one key, whatever keeping follows them. wasDown: the key was down before
// this event, once keys whose release the hook missed are forgotten. before: the serial of the
// first key queued after this one came.
Verdict Decide(HookThreadState& state, SharedHookState& shared, const KeyEvent& event, HookIo& io, bool& wasDown,
               uint32_t before)
{
    wasDown = state.keyDown[event.vk] != 0;
    if (event.extra == TagPlv1 && event.vk == DummyKey)
        return Verdict::Pass;
    if (event.extra == TagPlv2 || event.extra == TagPlv3) {
        Record(state, event);
        if (event.extra == TagPlv3 && !HeldKeys(state).alt) {
            bool wasInFlight = shared.altMaskInFlight.exchange(false);
            if (wasInFlight && shared.altMaskDone.load())
                shared.altMask.exchange(false);
        }
        return Verdict::Pass;
    }
    if (event.vk == VK_ESCAPE && !event.press && state.escSwallowed) {
        state.escSwallowed = false;
        state.keyDown[VK_ESCAPE] = 0;
        if (state.wine.on)
            WineLayer::SwallowedRelease(state, VK_ESCAPE, io);
        return Verdict::Swallow;
    }
    if (state.forcedKeyHeld != 0 && event.vk == state.forcedKeyHeld) {
        if (!event.press) {
            state.forcedKeyHeld = 0;
            state.keyDown[event.vk] = 0;
            if (state.wine.on)
                WineLayer::SwallowedRelease(state, event.vk, io);
        }
        return Verdict::Swallow;
    }
    if (shared.armed.load() == 0)
        return Verdict::Pass;

    bool repeat = false;
    if (event.press) {
        ForgetReleasedKeys(state, io);
        if (state.wine.on)
            WineLayer::BeforePress(state, event, io);
        repeat = wasDown = state.keyDown[event.vk] != 0;
    } else if ((event.vk == VK_LMENU || event.vk == VK_RMENU) && shared.altMask.load()) {
        // The Alt release after Alt+Windows key or Alt+click would open a menu bar in the window
        // in front: a dummy key in between makes it a plain release.
        shared.altMaskInFlight.exchange(true);
        INPUT keys[3] = {TaggedKey(DummyKey, false, TagPlv2), TaggedKey(DummyKey, true, TagPlv2),
                         TaggedKey(static_cast<WORD>(event.vk), true, TagPlv3)};
        keys[2].ki.wScan = static_cast<WORD>(event.scan);
        if (event.flags & LLKHF_EXTENDED)
            keys[2].ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        if (io.Inject(keys, 3) == 3)
            return Verdict::Swallow;
        shared.altMaskInFlight.exchange(false);
    }

    Held held = HeldKeys(state);
    if (event.vk == VK_ESCAPE) {
        if (!event.press) {
            Record(state, event);
            return Verdict::Pass;
        }
        if (repeat)
            return state.escSwallowed ? Verdict::Swallow : RecordPass(state, event);
        if (held.ctrl && !held.shift && !held.alt && !held.win) {
            state.escSwallowed = true;
            state.keyDown[VK_ESCAPE] = 1;
            if (state.wine.on)
                WineLayer::Swallowed(state, VK_ESCAPE, io);
            io.Post(MsgTrigger, 2);
            StartKeeping(state, io, before, &event.time);
            return Verdict::Swallow;
        }
        if (held.win)
            return WinOrOther(state, shared, event, repeat, io, before);
        return ForcedShortcut(state, shared, event, repeat, io, before);
    }
    if (!event.press || repeat)
        return WinOrOther(state, shared, event, repeat, io, before);
    if (IsModifierKey(event.vk))
        return RecordPass(state, event);
    if (IsWinKey(event.vk))
        return WinFirstPress(state, event, io);
    return ForcedShortcut(state, shared, event, repeat, io, before);
}

// A key that passed the decisions waits when the host keeps keys for a request (those pressed
// since it went out, with their repeats and releases; a key held since before it goes its way),
// and behind any key the host still holds, so that none overtakes another. The Windows keys went
// their own way in the decisions, and the host's own keys pass.
bool Waits(const HookThreadState& state, const KeyEvent& event, bool wasDown, HookIo& io)
{
    if (IsWinKey(event.vk) || HostTag(event.extra))
        return false;
    if (HoldsKeys(state) || state.requesting)
        return true;
    const bool keeps = state.keeping || (state.wine.on && (WineLayer::InMoments(state) ||
                                                          WineLayer::TypedBeforeAnswer(state, event, io)));
    return keeps && (!wasDown || state.keptDown[event.vk]);
}

} // namespace

void Queue(HookThreadState& state, KeptKey key, HookIo& io)
{
    key.serial = state.serial++;
    if (state.keptCount == KeptKeyCount)
        InjectAllKept(state, io);
    if (state.keptCount < KeptKeyCount) {
        state.kept[state.keptCount++] = key;
        return;
    }
    // Full while an injection runs: this one goes on at once rather than be lost.
    INPUT input = Retyped(key);
    InjectAll(&input, 1, io);
}

INPUT TaggedKey(WORD vk, bool release, ULONG_PTR tag)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    input.ki.dwExtraInfo = tag;
    return input;
}

WPARAM PackRefusedKey(const RefusedKey& key)
{
    return static_cast<WPARAM>(key.vk) | (key.release ? 0x100u : 0u) | static_cast<WPARAM>(key.error) << 16;
}

RefusedKey UnpackRefusedKey(WPARAM packed)
{
    return {static_cast<BYTE>(packed & 0xFF), (packed & 0x100) != 0, static_cast<DWORD>(packed >> 16)};
}

void ForgetOnArming(HookThreadState& state, const SharedHookState& shared)
{
    const uint32_t armings = shared.armings.load();
    if (armings == state.armingsSeen)
        return;
    state.armingsSeen = armings;
    for (uint8_t& key : state.keyDown)
        key = 0;
    for (uint8_t& key : state.wine.releasedUp)
        key = 0;
    state.escSwallowed = false;
    state.winWithAlt = false;
    state.winOtherKey = false;
    state.winAlone = false;
}

void HandOverKeptKeys(HookThreadState& state, HookIo& io, uint32_t answered)
{
    if (static_cast<int32_t>(answered - state.requests) < 0)
        return;
    HandOver(state, io, true);
}

void HandOnHeldKeys(HookThreadState& state, HookIo& io)
{
    if (state.keeping && io.Now() - state.keepStart >= KeepLimitMs)
        HandOver(state, io, false);
    if (state.keeping)
        return;
    if (state.wine.on)
        WineLayer::Tick(state, io);
    InjectWhatMayGo(state, io);
}

bool KeepsKeys(const HookThreadState& state)
{
    return state.keeping || state.keptCount > 0 || (state.wine.on && WineLayer::Waits(state));
}

void FlushKeptKeys(HookThreadState& state, HookIo& io)
{
    state.keeping = false;
    state.wine.passingOn = false;
    InjectAllKept(state, io);
}

void ForgetReleasedKeys(HookThreadState& state, HookIo& io)
{
    for (int vk = 1; vk < 256; vk++) {
        // A key the host keeps has not reached the system yet.
        if (!state.keyDown[vk] || io.AsyncDown(vk) || (state.keptDown[vk] && (state.keeping || PressQueued(state, vk))))
            continue;
        if ((vk == VK_ESCAPE && state.escSwallowed) || static_cast<uint32_t>(vk) == state.forcedKeyHeld)
            continue;
        state.keyDown[vk] = 0;
        io.Post(MsgKeyForgotten, static_cast<WPARAM>(vk));
    }
}

Verdict OnKey(HookThreadState& state, SharedHookState& shared, const KeyEvent& input, HookIo& io)
{
    KeyEvent event = input;
    event.vk &= 0xFF;
    ForgetOnArming(state, shared);
    // Handed on by the host: decided on when they were typed.
    if (event.extra == TagPlv4)
        return Verdict::Pass;
    const uint32_t before = state.serial;
    // Keeping that has had its time ends before the decisions, which ask whether keys are down. Its
    // keys go on once this one is decided, and this one behind them: keys injected inside a key's
    // hook reach the system after that key.
    if (state.keeping && io.Now() - state.keepStart >= KeepLimitMs)
        state.keeping = false;
    if (state.wine.on)
        WineLayer::EndMoments(state, io);
    bool wasDown = false;
    const Verdict verdict = Decide(state, shared, event, io, wasDown, before);
    if (verdict != Verdict::Pass) {
        GoOnIfFree(state, io);
        return verdict;
    }
    if (state.wine.on && WineLayer::TakeLatePress(state, shared, event, wasDown, io)) {
        GoOnIfFree(state, io);
        return Verdict::Swallow;
    }
    if (!Waits(state, event, wasDown, io)) {
        if (state.wine.on)
            WineLayer::Passed(state, event);
        return Verdict::Pass;
    }
    state.keptDown[event.vk] = event.press ? 1 : 0;
    KeptKey key = KeyOf(event, event.press, io.Now());
    if (state.wine.on) {
        key.repeat = event.press && wasDown;
        WineLayer::Keep(state, key, io);
    } else {
        Queue(state, key, io);
    }
    GoOnIfFree(state, io);
    return Verdict::Swallow;
}

Verdict OnMouse(HookThreadState& state, SharedHookState& shared, UINT message, POINT point, HookIo& io)
{
    ForgetOnArming(state, shared);
    if (message == WM_LBUTTONUP && state.clickSwallowed) {
        state.clickSwallowed = false;
        if (state.altClick) {
            state.altClick = false;
            shared.altMaskDone.exchange(true);
            if (!HeldKeys(state).alt && !shared.altMaskInFlight.load())
                shared.altMask.exchange(false);
            io.Post(MsgWindowsStart, 0);
        } else if (shared.armed.load()) {
            io.Post(MsgTrigger, 3);
            StartKeeping(state, io, state.serial, nullptr);
        }
        return Verdict::Swallow;
    }
    if (message == WM_LBUTTONDOWN && shared.armed.load()) {
        if (!io.OnStartButton(point))
            return Verdict::Pass;
        state.clickSwallowed = true;
        ForgetReleasedKeys(state, io);
        if (HeldKeys(state).alt || io.AsyncDown(VK_MENU)) {
            state.altClick = true;
            shared.altMaskDone.exchange(false);
            shared.altMask.exchange(true);
        } else {
            state.altClick = false;
        }
        return Verdict::Swallow;
    }
    return Verdict::Pass;
}

} // namespace PlvHook
