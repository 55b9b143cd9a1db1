#include "integration/HookKeys.h"

#include <algorithm>
#include <iterator>

namespace PlvHook {

namespace {

bool IsWinKey(DWORD vk)
{
    return vk == VK_LWIN || vk == VK_RWIN;
}

bool IsAltKey(DWORD vk)
{
    return vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU;
}

bool IsModifierKey(DWORD vk)
{
    return vk == VK_SHIFT || vk == VK_LSHIFT || vk == VK_RSHIFT || vk == VK_CONTROL || vk == VK_LCONTROL ||
           vk == VK_RCONTROL || IsAltKey(vk);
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

// The dummy key goes down and up in one injection, and nobody else presses it; yet under Wine, with
// the keyboard moving between processes on a busy machine, the system's key state once kept it down
// after the hooks had seen its release. Down at a later press, it is released again.
void ReleaseStrayDummy(HookIo& io)
{
    if (!io.AsyncDown(DummyKey))
        return;
    INPUT release = TaggedKey(DummyKey, true);
    io.Inject(&release, 1);
}

INPUT Retyped(const HookThreadState::KeptKey& key)
{
    INPUT input = TaggedKey(key.vk, !key.press, TagPlv4);
    input.ki.wScan = key.scan;
    if (key.extended)
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    return input;
}

// Events from the first on; one the system refuses is told to the host's main thread, which logs
// it, and the rest go on all the same.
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

// The kept keys in the order they were typed. Keys of one moment that reach the hooks through two
// processes carry two clocks a few milliseconds apart, so Shift, Ctrl and Alt are placed as hands
// type them:
// - A letter's press that came after its own release has lost its place of arrival: a modifier
//   pressed in the same moment goes before it.
// - Once a letter was pressed while a modifier was held, a letter pressed up to ModifierLetGoMs
//   before the modifier's release is the next one, as a modifier is held over its own letter far
//   longer: the release counts that much earlier. Before that, a letter of its moment is its own,
//   and the release goes behind it.
// - Where the release's time was set from its press's (stamped before it, or its press came late),
//   it came with the late clock and counts ModifierLetGoMs later.
// No release goes before its own press; keys of equal count keep their order of arrival.
void SortKept(HookThreadState& state)
{
    const int count = state.keptCount;
    if (count < 2)
        return;
    const DWORD base = state.kept[0].time;
    auto since = [&](DWORD time) { return static_cast<int64_t>(static_cast<int32_t>(time - base)); };
    auto at = [&](int i) { return since(state.kept[i].time); };
    int64_t order[KeptKeyCount];
    int index[KeptKeyCount];
    for (int i = 0; i < count; i++) {
        index[i] = i;
        order[i] = at(i) * 4 + 2;
    }
    for (int i = 0; i < count; i++) {
        const HookThreadState::KeptKey& key = state.kept[i];
        for (int j = 0; j < count && key.press && IsModifierKey(key.vk); j++) {
            const HookThreadState::KeptKey& letter = state.kept[j];
            if (letter.late && !IsModifierKey(letter.vk) && at(j) == at(i))
                order[i] = at(i) * 4 + 1;
        }
    }
    for (int i = 0; i < count; i++) {
        const HookThreadState::KeptKey& key = state.kept[i];
        if (key.press || !IsModifierKey(key.vk))
            continue;
        // Its own press among those still kept: the one its time was set from, or else the last typed
        // before it.
        int press = -1;
        for (int j = 0; j < count; j++) {
            const HookThreadState::KeptKey& other = state.kept[j];
            if (other.vk != key.vk || !other.press)
                continue;
            if (key.moved ? j < i : (at(j) <= at(i) && (press < 0 || at(j) >= at(press))))
                press = j;
        }
        if (key.moved) {
            order[i] = (at(i) + ModifierLetGoMs) * 4 + 3;
        } else {
            // What it was held over, among the keys kept lately, handed on or not.
            bool pressed = false, letterHeld = false;
            int64_t pressedAt = 0;
            for (int j = 0; j < state.latelyCount; j++) {
                const HookThreadState::KeptKey& other = state.lately[j];
                if (other.vk == key.vk && other.press && since(other.time) <= at(i) &&
                    (!pressed || since(other.time) > pressedAt)) {
                    pressed = true;
                    pressedAt = since(other.time);
                }
            }
            for (int j = 0; j < state.latelyCount && pressed && !letterHeld; j++) {
                const HookThreadState::KeptKey& letter = state.lately[j];
                letterHeld = letter.press && !IsModifierKey(letter.vk) && since(letter.time) >= pressedAt &&
                             since(letter.time) < at(i) - static_cast<int64_t>(ModifierLetGoMs);
            }
            order[i] = letterHeld ? (at(i) - ModifierLetGoMs) * 4 + 1 : at(i) * 4 + 3;
        }
        if (press >= 0)
            order[i] = std::max(order[i], order[press] + 1);
    }
    std::stable_sort(index, index + count, [&](int a, int b) { return order[a] < order[b]; });
    HookThreadState::KeptKey sorted[KeptKeyCount];
    for (int i = 0; i < count; i++)
        sorted[i] = state.kept[index[i]];
    std::copy(sorted, sorted + count, state.kept);
}

bool Due(const HookThreadState::KeptKey& key, DWORD now)
{
    return now - key.arrived >= HoldMs;
}

// Under Wine a window that gets the keyboard takes the X server's own key state, which knows
// nothing of keys still held here: a Shift let go there may be down again for the next letter. And
// while the keys go on the foreground may move, so that a modifier's event and the letter it was
// for reach two windows. So each letter handed on carries the state of Shift and Ctrl, wherever
// the keys handed on moved them since the request: their press again (a repeat) or their release.
// Alt is left alone: a lone release of it opens a window's menu bar.
constexpr BYTE Reasserted[] = {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL};

// The kept keys go on in their order, all of them, those held long enough or those typed by a given
// time (the first that is not holds back the ones typed after it); they come back through the hook
// tagged and pass. The system runs the hooks while it injects, so keys typed meanwhile reach this
// hook first: they are kept behind these and go on next.
void InjectKept(HookThreadState& state, HookIo& io, bool dueOnly = false, const DWORD* typedBy = nullptr)
{
    if (state.injecting)
        return;
    state.injecting = true;
    for (;;) {
        SortKept(state);
        int count = state.keptCount;
        if (dueOnly || typedBy) {
            const DWORD now = io.Now();
            count = 0;
            while (count < state.keptCount &&
                   (!dueOnly || Due(state.kept[count], now)) &&
                   (!typedBy || static_cast<int32_t>(state.kept[count].time - *typedBy) <= 0))
                count++;
        }
        if (count == 0)
            break;
        INPUT inputs[KeptKeyCount * (1 + std::size(Reasserted))];
        UINT n = 0;
        for (int i = 0; i < count; i++) {
            const HookThreadState::KeptKey& key = state.kept[i];
            if (key.press && !IsModifierKey(key.vk)) {
                for (BYTE vk : Reasserted) {
                    const bool justSaid = n > 0 && inputs[n - 1].ki.wVk == vk;
                    if (state.handedModifier[vk] != 0 && !justSaid)
                        inputs[n++] = TaggedKey(vk, state.handedModifier[vk] == 2, TagPlv4);
                }
            }
            if (IsModifierKey(key.vk))
                state.handedModifier[key.vk] = key.press ? 1 : 2;
            inputs[n++] = Retyped(key);
        }
        std::copy(state.kept + count, state.kept + state.keptCount, state.kept);
        state.keptCount -= count;
        InjectAll(inputs, n, io);
    }
    state.injecting = false;
}

bool PressQueued(const HookThreadState& state, int vk)
{
    for (int i = 0; i < state.keptCount; i++)
        if (state.kept[i].vk == vk && state.kept[i].press)
            return true;
    return false;
}

// The kept press a release of the key belongs to: the last press kept, unless that came as a repeat
// too soon after the key's first press to be one, and the release is stamped between them: then it
// is a new press that overtook the first's release, come through another process.
const HookThreadState::KeptKey* PressOfRelease(const HookThreadState& state, const HookThreadState::KeptKey& release)
{
    const HookThreadState::KeptKey* last = nullptr;
    for (int i = state.keptCount - 1; i >= 0; i--) {
        const HookThreadState::KeptKey& key = state.kept[i];
        if (key.vk != release.vk)
            continue;
        if (!key.press)
            return last;
        if (!last) {
            last = &key;
            if (!key.repeat)
                return last;
            continue;
        }
        const bool first = !key.repeat;
        if (first && last->time - key.time < RepeatDelayMs && static_cast<int32_t>(release.time - key.time) >= 0)
            return &key;
        return last;
    }
    return last;
}

HookThreadState::KeptKey KeyOf(const KeyEvent& event, bool press, DWORD now)
{
    return {static_cast<WORD>(event.vk), static_cast<WORD>(event.scan), press, (event.flags & LLKHF_EXTENDED) != 0,
            event.time, now, false, false, false, event.time};
}

void Remember(HookThreadState& state, const HookThreadState::KeptKey& key)
{
    state.lately[state.latelyNext] = key;
    state.latelyNext = (state.latelyNext + 1) % KeptKeyCount;
    state.latelyCount = std::min(state.latelyCount + 1, KeptKeyCount);
}

void Queue(HookThreadState& state, const HookThreadState::KeptKey& key, HookIo& io)
{
    if (state.keptCount == KeptKeyCount)
        InjectKept(state, io);
    if (state.keptCount < KeptKeyCount) {
        state.kept[state.keptCount++] = key;
        return;
    }
    // Full while an injection runs: this one goes on at once rather than be lost.
    INPUT input = Retyped(key);
    InjectAll(&input, 1, io);
}

void Keep(HookThreadState& state, const HookThreadState::KeptKey& key, HookIo& io)
{
    Remember(state, key);
    Queue(state, key, io);
}

void HandOver(HookThreadState& state, HookIo& io, bool passOn)
{
    if (!state.keeping || state.injecting)
        return;
    if (!passOn) {
        InjectKept(state, io);
        state.keeping = false;
        state.passingOn = false;
        return;
    }
    // The keyboard is moving between the menu and the window in front: a key typed before the last
    // ones kept may still be on its way from the window that had it, so those go on once held long
    // enough too.
    state.keeping = false;
    state.passingOn = true;
    state.passOnEnd = io.Now() + PassOnMs;
    InjectKept(state, io, true);
}

// A request goes out: the keys typed from now on wait for the menu's answer. Keys kept for an
// earlier request that is still unanswered go on first, those typed before the request's own key
// (typedBy, where the request came of a key): a key typed after it that reached the hook while the
// host was busy with that key is this request's.
void StartKeeping(HookThreadState& state, HookIo& io, const DWORD* typedBy)
{
    InjectKept(state, io, false, typedBy);
    std::fill(std::begin(state.handedModifier), std::end(state.handedModifier), uint8_t{0});
    state.requests++;
    state.keeping = true;
    state.keepStart = io.Now();
    state.passingOn = false;
}

// A release of a key that was up may have overtaken its own press: when and how it came, for the
// press that may follow.
void NoteRelease(HookThreadState& state, const KeyEvent& event, bool wasDown, HookIo& io)
{
    state.releasedUp[event.vk] = wasDown ? 0 : 1;
    state.releasedUpTime[event.vk] = event.time;
    state.releasedUpAt[event.vk] = io.Now();
}

bool HostTag(ULONG_PTR extra)
{
    return extra == TagPlv1 || extra == TagPlv2 || extra == TagPlv3 || extra == TagPlv4;
}

// A press taken for a release's own though stamped after it may be the key's next press: that
// release's own press can still come, stamped before it (Shift of two capitals, the first one's
// events come late through another process). Then the two change places: this press goes before
// the release, and the other goes on as the next press, at the time it was typed, held down.
bool TakeLateSlot(HookThreadState& state, const KeyEvent& event, HookIo& io)
{
    if (!state.keeping && !state.passingOn)
        return false;
    for (int i = 0; i < state.keptCount; i++) {
        HookThreadState::KeptKey& taken = state.kept[i];
        if (taken.vk != event.vk || !taken.late)
            continue;
        int j = i + 1;
        while (j < state.keptCount && state.kept[j].vk != event.vk)
            j++;
        if (j == state.keptCount)
            return false;
        HookThreadState::KeptKey& release = state.kept[j];
        if (release.press || static_cast<int32_t>(taken.stamp - release.time) <= 0 ||
            static_cast<int32_t>(event.time - release.time) > 0)
            continue;
        HookThreadState::KeptKey next = taken;
        next.time = next.stamp;
        next.arrived = io.Now();
        next.late = false;
        release.moved = false;
        for (int k = 0; k < state.latelyCount; k++) {
            HookThreadState::KeptKey& noted = state.lately[k];
            if (noted.vk == taken.vk && noted.late && noted.stamp == taken.stamp && noted.time == taken.time)
                noted = next;
        }
        taken = KeyOf(event, true, release.arrived);
        taken.late = true;
        Remember(state, taken);
        state.keptDown[event.vk] = 1;
        state.keptPressAt[event.vk] = io.Now();
        Queue(state, next, io);
        return true;
    }
    return false;
}

// A press whose own release came before it (stamped no earlier) goes on with a release behind
// it, kept or at once, so that no key stays down. True when the host took it.
bool HandOnLatePress(HookThreadState& state, const SharedHookState& shared, const KeyEvent& event, bool wasDown,
                     HookIo& io)
{
    if (!shared.armed.load() || IsWinKey(event.vk) || HostTag(event.extra))
        return false;
    if (!event.press) {
        NoteRelease(state, event, wasDown, io);
        return false;
    }
    const bool late = state.releasedUp[event.vk] && !wasDown &&
                      (static_cast<int32_t>(event.time - state.releasedUpTime[event.vk]) <= 0 ||
                       io.Now() - state.releasedUpAt[event.vk] <= LatePressMs);
    state.releasedUp[event.vk] = 0;
    if (!late)
        return !wasDown && TakeLateSlot(state, event, io);
    state.keyDown[event.vk] = 0;
    state.keptDown[event.vk] = 0;
    const DWORD now = io.Now();
    if (state.keeping || state.passingOn) {
        // Kept, the press goes right before its last release, whatever the times say: stamped no
        // earlier (another process's clock), it takes the release's time.
        for (int i = state.keptCount - 1; i >= 0; i--) {
            if (state.kept[i].vk != event.vk)
                continue;
            if (state.kept[i].press || state.keptCount == KeptKeyCount)
                break;
            std::copy_backward(state.kept + i, state.kept + state.keptCount, state.kept + state.keptCount + 1);
            HookThreadState::KeptKey& release = state.kept[i + 1];
            state.kept[i] = KeyOf(event, true, release.arrived);
            state.kept[i].late = true;
            if (static_cast<int32_t>(event.time - release.time) >= 0) {
                state.kept[i].time = release.time;
                release.moved = true;
            }
            Remember(state, state.kept[i]);
            state.keptCount++;
            return true;
        }
        Keep(state, KeyOf(event, true, now), io);
        Keep(state, KeyOf(event, false, now), io);
        return true;
    }
    INPUT inputs[2] = {Retyped(KeyOf(event, true, now)), Retyped(KeyOf(event, false, now))};
    InjectAll(inputs, 2, io);
    return true;
}

// A key that passed the decisions, typed while a request is on its way or just answered: kept, or
// held for a moment. The Windows keys go their own way (a second press is a request of its own),
// and so do keys held since before the request, with their repeats and releases. A key pressed
// while its way was the host's keeps it until its release; a release of a key that is up may be
// one that overtook its press, and waits with the keys around it.
bool KeepOrPassOn(HookThreadState& state, const KeyEvent& event, bool wasDown, HookIo& io)
{
    if (IsWinKey(event.vk) || HostTag(event.extra))
        return false;
    const bool ours = !wasDown || state.keptDown[event.vk];
    if (!ours)
        return false;
    state.keptDown[event.vk] = event.press ? 1 : 0;
    if (event.press)
        state.keptPressAt[event.vk] = io.Now();
    HookThreadState::KeptKey key = KeyOf(event, event.press, io.Now());
    key.repeat = event.press && wasDown;
    // A release stamped before its own press, which is waiting (another process's clock), goes
    // right behind it.
    const HookThreadState::KeptKey* press = key.press ? nullptr : PressOfRelease(state, key);
    if (press && static_cast<int32_t>(press->time - key.time) > 0) {
        key.time = press->time;
        key.moved = true;
    }
    Keep(state, key, io);
    return true;
}

// Step "record with the Windows key in mind".
Verdict RecordPass(HookThreadState& state, const KeyEvent& event)
{
    if (HeldKeys(state).win) {
        if (IsAltKey(event.vk)) {
            state.winWithAlt = true;
        } else {
            if (!state.winOtherKey || static_cast<int32_t>(event.time - state.winOtherKeyTime) < 0)
                state.winOtherKeyTime = event.time;
            state.winOtherKey = true;
        }
    }
    Record(state, event);
    return Verdict::Pass;
}

Verdict WinFirstPress(HookThreadState& state, const KeyEvent& event, HookIo& io)
{
    // Its release overtook it (another process's clock stamps the press before it): the system has
    // had the release, so the press goes no further, and the tap asks as a Windows key alone would.
    const bool late = state.releasedUp[event.vk] &&
                      static_cast<int32_t>(event.time - state.releasedUpTime[event.vk]) <= 0 &&
                      io.Now() - state.releasedUpAt[event.vk] <= LatePressMs;
    state.releasedUp[event.vk] = 0;
    if (late) {
        bool alone = true;
        for (int vk = 1; vk < 256 && alone; vk++)
            alone = !state.keyDown[vk];
        if (alone) {
            io.Post(MsgTrigger, 1);
            StartKeeping(state, io, &state.releasedUpTime[event.vk]);
        }
        return Verdict::Swallow;
    }
    DWORD other = event.vk == VK_LWIN ? VK_RWIN : VK_LWIN;
    if (state.keyDown[other]) {
        Record(state, event);
        return Verdict::Pass;
    }
    bool alt = HeldKeys(state).alt;
    bool alone = true;
    for (int vk = 1; vk < 256 && alone; vk++) {
        if (!state.keyDown[vk] || (alt && IsAltKey(static_cast<DWORD>(vk))))
            continue;
        alone = false;
    }
    state.winAlone = alone;
    state.winWithAlt = alt;
    state.winOtherKey = false;
    Record(state, event);
    return Verdict::Pass; // the press reaches Windows
}

Verdict WinRelease(HookThreadState& state, SharedHookState& shared, const KeyEvent& event, HookIo& io)
{
    NoteRelease(state, event, state.keyDown[event.vk] != 0, io);
    Record(state, event);
    DWORD other = event.vk == VK_LWIN ? VK_RWIN : VK_LWIN;
    if (state.keyDown[other])
        return Verdict::Pass;
    // Keys that came while it was down but were typed after its release (another process's clock)
    // leave it alone.
    const bool otherBefore =
        state.winOtherKey && static_cast<int32_t>(state.winOtherKeyTime - event.time) <= 0;
    if (state.winAlone && !otherBefore) {
        if (!state.winWithAlt && state.keptCount > 0) {
            // Keys kept for the earlier request go on now, and Windows must have the key up by then
            // or it takes them for its shortcuts: the release goes ahead of them, after the dummy.
            INPUT keys[3] = {TaggedKey(DummyKey, false), TaggedKey(DummyKey, true),
                             TaggedKey(static_cast<WORD>(event.vk), true, TagPlv4)};
            keys[2].ki.wScan = static_cast<WORD>(event.scan);
            keys[2].ki.dwFlags |= event.flags & LLKHF_EXTENDED ? KEYEVENTF_EXTENDEDKEY : 0;
            if (io.Inject(keys, 3) == 3) {
                io.Post(MsgTrigger, 1);
                StartKeeping(state, io, &event.time);
                state.winAlone = false;
                return Verdict::Swallow;
            }
        }
        // Before the release passes: Windows opens its Start only on a Windows key alone.
        InjectDummy(io);
        if (state.winWithAlt) {
            shared.altMaskDone.exchange(true);
            if (HeldKeys(state).alt)
                shared.altMask.exchange(true);
            io.Post(MsgWindowsStart, 1);
        } else {
            io.Post(MsgTrigger, 1);
            StartKeeping(state, io, &event.time);
        }
    }
    state.winWithAlt = false;
    state.winAlone = false;
    return Verdict::Pass;
}

// Windows-key events and the releases and repeats of other keys.
Verdict WinOrOther(HookThreadState& state, SharedHookState& shared, const KeyEvent& event, bool repeat, HookIo& io)
{
    if (IsWinKey(event.vk)) {
        if (!event.press)
            return WinRelease(state, shared, event, io);
        if (repeat) {
            Record(state, event);
            return Verdict::Pass;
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
                       HookIo& io)
{
    Held held = HeldKeys(state);
    if (held.win)
        return WinOrOther(state, shared, event, repeat, io);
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
        io.Post(MsgForcedShortcut, code);
        return Verdict::Swallow;
    }
    return RecordPass(state, event);
}

} // namespace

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
    for (uint8_t& key : state.releasedUp)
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
    if (state.passingOn && static_cast<int32_t>(io.Now() - state.passOnEnd) >= 0)
        state.passingOn = false;
    InjectKept(state, io, state.passingOn);
}

bool KeepsKeys(const HookThreadState& state)
{
    return state.keeping || state.keptCount > 0;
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

void ForgetSilentKeptKeys(HookThreadState& state, HookIo& io, bool modifiersToo)
{
    const DWORD now = io.Now();
    for (int vk = 1; vk < 256; vk++) {
        if (!state.keyDown[vk] || !state.keptDown[vk] || now - state.keptPressAt[vk] < KeptSilentMs)
            continue;
        // A press still waiting in the queue has not reached the system: a release now would
        // come before it.
        if ((!modifiersToo && IsModifierKey(static_cast<DWORD>(vk))) || PressQueued(state, vk))
            continue;
        WPARAM note = static_cast<WPARAM>(vk);
        if (io.AsyncDown(vk)) {
            INPUT release = TaggedKey(static_cast<WORD>(vk), true, TagPlv4);
            if (io.Inject(&release, 1) == 1)
                note |= KeyReleasedByHost;
        }
        state.keyDown[vk] = 0;
        state.keptDown[vk] = 0;
        io.Post(MsgKeyForgotten, note);
    }
}

namespace {

// The decisions over one key, whatever keeping follows them. wasDown: the key was down before
// this event, once keys whose release the hook missed are forgotten.
Verdict Decide(HookThreadState& state, SharedHookState& shared, const KeyEvent& event, HookIo& io, bool& wasDown)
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
        return Verdict::Swallow;
    }
    if (state.forcedKeyHeld != 0 && event.vk == state.forcedKeyHeld) {
        if (!event.press) {
            state.forcedKeyHeld = 0;
            state.keyDown[event.vk] = 0;
        }
        return Verdict::Swallow;
    }
    if (shared.armed.load() == 0)
        return Verdict::Pass;

    bool repeat = false;
    if (event.press) {
        ForgetReleasedKeys(state, io);
        ForgetSilentKeptKeys(state, io, IsWinKey(event.vk));
        ReleaseStrayDummy(io);
        // A held key's repeats say it is still held.
        if (state.keptDown[event.vk])
            state.keptPressAt[event.vk] = io.Now();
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
            io.Post(MsgTrigger, 2);
            StartKeeping(state, io, &event.time);
            return Verdict::Swallow;
        }
        if (held.win)
            return WinOrOther(state, shared, event, repeat, io);
        return ForcedShortcut(state, shared, event, repeat, io);
    }
    if (!event.press || repeat)
        return WinOrOther(state, shared, event, repeat, io);
    if (IsModifierKey(event.vk))
        return RecordPass(state, event);
    if (IsWinKey(event.vk))
        return WinFirstPress(state, event, io);
    return ForcedShortcut(state, shared, event, repeat, io);
}

} // namespace

Verdict OnKey(HookThreadState& state, SharedHookState& shared, const KeyEvent& input, HookIo& io)
{
    KeyEvent event = input;
    event.vk &= 0xFF;
    ForgetOnArming(state, shared);
    // Handed on by the host: decided on when they were typed.
    if (event.extra == TagPlv4)
        return Verdict::Pass;
    // Keeping that has had its time ends before the decisions, which ask whether keys are down. Keys
    // held until now are handed on inside this key's hook, if not before it.
    const bool held = state.keptCount > 0;
    HandOnHeldKeys(state, io);
    bool wasDown = false;
    const Verdict verdict = Decide(state, shared, event, io, wasDown);
    if (verdict != Verdict::Pass)
        return verdict;
    if (HandOnLatePress(state, shared, event, wasDown, io) ||
        ((state.keeping || state.passingOn) && KeepOrPassOn(state, event, wasDown, io))) {
        if (!state.keeping)
            InjectKept(state, io, true);
        return Verdict::Swallow;
    }
    // A key that goes its own way goes behind the held ones (a Windows key among them would make a
    // shortcut of them). The host's own dummy keys are no typing and let them wait their moment.
    // Keys injected from inside a key's hook reach the system after that key, so a key of the user's
    // goes on retyped behind them: let pass, a release would come before its own press still held.
    if (!state.keeping && !(event.vk == DummyKey && HostTag(event.extra))) {
        if (held && !IsWinKey(event.vk) && !HostTag(event.extra)) {
            Keep(state, KeyOf(event, event.press, io.Now()), io);
            InjectKept(state, io);
            return Verdict::Swallow;
        }
        InjectKept(state, io);
    }
    return verdict;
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
            StartKeeping(state, io, nullptr);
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
