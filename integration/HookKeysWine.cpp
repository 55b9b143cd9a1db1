// What only Wine needs of the hook host's key path (see WineKeyState). Each rule says what was seen
// under Wine that it answers; none of it runs on Windows, where the hooks see the keys in the order
// they were typed and the system's key state follows what the hooks let pass.
#include "integration/HookKeysWine.h"

#include <algorithm>
#include <iterator>

namespace PlvHook::WineLayer {

namespace {

int64_t Since(DWORD time, DWORD base)
{
    return static_cast<int32_t>(time - base);
}

// Typed after the other: stamped after it, or in its millisecond and come after it, as keys of one
// stamp go on in the order they came.
bool TypedAfter(const KeptKey& key, const KeptKey& other)
{
    const int64_t apart = Since(key.time, other.time);
    return apart > 0 || (apart == 0 && static_cast<int32_t>(key.serial - other.serial) > 0);
}

void Remember(HookThreadState& state, const KeptKey& key)
{
    WineKeyState& wine = state.wine;
    wine.lately[wine.latelyNext] = key;
    wine.latelyNext = (wine.latelyNext + 1) % KeptKeyCount;
    wine.latelyCount = std::min(wine.latelyCount + 1, KeptKeyCount);
}

// A release of a key that was up may have overtaken its own press: when and how it came, for the
// press that may follow.
void NoteRelease(HookThreadState& state, const KeyEvent& event, bool wasDown, HookIo& io)
{
    state.wine.releasedUp[event.vk] = wasDown ? 0 : 1;
    state.wine.releasedUpTime[event.vk] = event.time;
    state.wine.releasedUpAt[event.vk] = io.Now();
}

// The kept press a release of the key belongs to: the last press kept, unless that came as a repeat
// too soon after the key's first press to be one, and the release is stamped between them: then it
// is a new press that overtook the first's release, come through another process (a second
// capital's Shift pressed before the first one's release came).
// Seen first, though: the Shift of N (stamped 9010) came 128 ms late, after the Shift of the X typed
// later (9137), and the kept keys had been sorted by their stamps meanwhile, so the last kept press
// was X's: N's Shift release, taken for X's, stayed down over "otepad" ("NOTEPADXyz9"). A kept press
// stamped no later than the release, with no release of the key stamped between them, is its own.
const KeptKey* PressOfRelease(const HookThreadState& state, const KeptKey& release)
{
    const KeptKey* stamped = nullptr;
    for (int i = 0; i < state.keptCount; i++) {
        const KeptKey& key = state.kept[i];
        if (key.vk == release.vk && key.press && Since(key.time, release.time) <= 0 &&
            (!stamped || Since(key.time, stamped->time) >= 0))
            stamped = &key;
    }
    // Nor where a repeat stamped after the release follows (a held key's release a moment early).
    for (int i = 0; i < state.keptCount && stamped; i++) {
        const KeptKey& key = state.kept[i];
        if (key.vk != release.vk)
            continue;
        if ((!key.press && Since(key.time, stamped->time) >= 0 && Since(key.time, release.time) <= 0) ||
            (key.press && key.repeat && Since(key.time, release.time) > 0))
            stamped = nullptr;
    }
    if (stamped)
        return stamped;
    const KeptKey* last = nullptr;
    for (int i = state.keptCount - 1; i >= 0; i--) {
        const KeptKey& key = state.kept[i];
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

// A press taken for a release's own though stamped after it may be the key's next press: that
// release's own press can still come, stamped before it (seen: Shift of two capitals, the first
// one's events come late through another process, and the second capital lost its Shift). Then the
// two change places: this press goes before the release, and the other goes on as the next press,
// at the time it was typed, held down.
bool TakeLateSlot(HookThreadState& state, const KeyEvent& event, HookIo& io)
{
    if (!state.keeping && !state.wine.passingOn)
        return false;
    for (int i = 0; i < state.keptCount; i++) {
        KeptKey& taken = state.kept[i];
        if (taken.vk != event.vk || !taken.late)
            continue;
        int j = i + 1;
        while (j < state.keptCount && state.kept[j].vk != event.vk)
            j++;
        if (j == state.keptCount)
            return false;
        KeptKey& release = state.kept[j];
        if (release.press || static_cast<int32_t>(taken.stamp - release.time) <= 0 ||
            static_cast<int32_t>(event.time - release.time) > 0)
            continue;
        KeptKey next = taken;
        next.time = next.stamp;
        next.arrived = io.Now();
        next.late = false;
        next.serial = state.serial; // the place the queue gives it below
        release.moved = false;
        WineKeyState& wine = state.wine;
        for (int k = 0; k < wine.latelyCount; k++) {
            KeptKey& noted = wine.lately[k];
            if (noted.vk == taken.vk && noted.late && noted.stamp == taken.stamp && noted.time == taken.time)
                noted = next;
        }
        const uint32_t serial = taken.serial;
        taken = KeyOf(event, true, release.arrived);
        taken.late = true;
        taken.serial = serial;
        Remember(state, taken);
        state.keptDown[event.vk] = 1;
        wine.keptPressAt[event.vk] = io.Now();
        Queue(state, next, io);
        return true;
    }
    return false;
}

// The system has the key down, though the hooks saw it go up or never let it reach the system: its
// release goes in, tagged as the host's. True when it went.
bool ReleaseIfDown(int vk, HookIo& io, ULONG_PTR tag = TagPlv4)
{
    if (!io.AsyncDown(vk))
        return false;
    INPUT release = TaggedKey(static_cast<WORD>(vk), true, tag);
    return io.Inject(&release, 1) == 1;
}

// Kept keys silent for KeptSilentMs lost their release on the way: released where the system
// still has them down, and forgotten. Shift, Ctrl and Alt only when modifiersToo: under X they
// do not repeat while held, so silence tells nothing of them, except when the Windows key is
// pressed, whose request they would otherwise hold back for good. Seen: a letter handed on whose
// release never reached the hooks stayed down, and the Windows key asked nothing after it.
void ForgetSilentKeptKeys(HookThreadState& state, HookIo& io, bool modifiersToo)
{
    const DWORD now = io.Now();
    for (int vk = 1; vk < 256; vk++) {
        if (!state.keyDown[vk] || !state.keptDown[vk] || now - state.wine.keptPressAt[vk] < KeptSilentMs)
            continue;
        // A press still waiting in the queue has not reached the system: a release now would
        // come before it.
        if ((!modifiersToo && IsModifierKey(static_cast<DWORD>(vk))) || PressQueued(state, vk))
            continue;
        WPARAM note = static_cast<WPARAM>(vk);
        if (ReleaseIfDown(vk, io))
            note |= KeyReleasedByHost;
        state.keyDown[vk] = 0;
        state.keptDown[vk] = 0;
        io.Post(MsgKeyForgotten, note);
    }
}

// Keys the hooks saw go up, or never let reach the system, that the system's key state still has
// down. Seen: the dummy key, pressed and released in one injection, still down 5 s after the hooks
// had its release; Esc of Ctrl+Esc, whose press and release the host swallowed, down after the
// menu took the keyboard (a window that takes the keyboard takes the X server's key state). Each
// is released, tagged as the host's.
void ReleaseKeysDownAlone(HookThreadState& state, HookIo& io)
{
    ReleaseIfDown(DummyKey, io, TagPlv1);
    for (int vk = 1; vk < 256; vk++)
        if (state.wine.swallowed[vk] && !state.keyDown[vk])
            ReleaseIfDown(vk, io);
}

// Under Wine a window that gets the keyboard takes the X server's own key state, which knows
// nothing of keys still held here: a Shift let go there may be down again for the next letter
// (seen: "NOTEPADXyz20", the X server had Shift down while the next capital was typed, though the
// host had handed on Shift's release). And while the keys go on the foreground may move, so that a
// modifier's event and the letter it was for reach two windows: a key that passed the hooks as well
// (seen: Ctrl+Esc hid the menu, Ctrl was let go while the keyboard moved to Notepad and passed, and
// "q7", handed on after it, typed nothing there: Notepad had Ctrl down). So each letter handed on
// carries the state of Shift and Ctrl, where they were held at the request and wherever the keys
// that went on since then moved them, handed on or let pass: their press again (a repeat) or their
// release. Alt is left alone: a lone release of it opens a window's menu bar.
constexpr BYTE Restated[] = {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL};
static_assert(std::size(Restated) <= RestateMost, "the injection buffers hold RestateMost events before each key");

bool IsRestated(DWORD vk)
{
    return std::find(std::begin(Restated), std::end(Restated), vk) != std::end(Restated);
}

// A Shift or Ctrl event went on, handed on or let pass: where it leaves the key is restated.
void NoteRestated(HookThreadState& state, DWORD vk, bool press)
{
    if (!IsRestated(vk))
        return;
    WineKeyState& wine = state.wine;
    wine.handedModifier[vk] = press ? 1 : 2;
    wine.beforePass[vk] = 0;
    wine.owed[vk] = 0;
}

} // namespace

void BeforePress(HookThreadState& state, const KeyEvent& event, HookIo& io)
{
    ForgetSilentKeptKeys(state, io, IsWinKey(event.vk));
    ReleaseKeysDownAlone(state, io);
    // A held key's repeats say it is still held.
    if (state.keptDown[event.vk])
        state.wine.keptPressAt[event.vk] = io.Now();
}

// Seen: the release of a letter reached the hooks before its press, stamped after it (the two came
// through two processes). A press whose own release came before it (stamped no earlier, or come at
// once) goes on with a release behind it, kept or at once, so that no key stays down.
bool TakeLatePress(HookThreadState& state, const SharedHookState& shared, const KeyEvent& event, bool wasDown,
                   HookIo& io)
{
    WineKeyState& wine = state.wine;
    if (!shared.armed.load() || IsWinKey(event.vk) || HostTag(event.extra))
        return false;
    if (!event.press) {
        NoteRelease(state, event, wasDown, io);
        return false;
    }
    const bool late = wine.releasedUp[event.vk] && !wasDown &&
                      (static_cast<int32_t>(event.time - wine.releasedUpTime[event.vk]) <= 0 ||
                       io.Now() - wine.releasedUpAt[event.vk] <= LatePressMs);
    wine.releasedUp[event.vk] = 0;
    if (!late)
        return !wasDown && TakeLateSlot(state, event, io);
    state.keyDown[event.vk] = 0;
    state.keptDown[event.vk] = 0;
    const DWORD now = io.Now();
    if (state.keeping || wine.passingOn) {
        // Kept, the press goes right before its last release, whatever the times say: stamped no
        // earlier (another process's clock), it takes the release's time.
        for (int i = state.keptCount - 1; i >= 0; i--) {
            if (state.kept[i].vk != event.vk)
                continue;
            if (state.kept[i].press || state.keptCount == KeptKeyCount)
                break;
            std::copy_backward(state.kept + i, state.kept + state.keptCount, state.kept + state.keptCount + 1);
            KeptKey& release = state.kept[i + 1];
            state.kept[i] = KeyOf(event, true, release.arrived);
            state.kept[i].late = true;
            state.kept[i].serial = state.serial++;
            if (static_cast<int32_t>(event.time - release.time) >= 0) {
                state.kept[i].time = release.time;
                release.moved = true;
            }
            Remember(state, state.kept[i]);
            state.keptCount++;
            return true;
        }
    }
    Keep(state, KeyOf(event, true, now), io);
    Keep(state, KeyOf(event, false, now), io);
    return true;
}

// Seen: the second of two quick Windows keys reached the hooks 84 ms late, behind the Shift of the
// word typed after it (its press stamped 4030 came after Shift's stamped 4099), and the host took
// that Shift for one held over the key: the tap asked nothing and the menu stayed open. A key whose
// kept press is stamped after the Windows key's was typed after it, and the Windows key goes on
// ahead of such keys.
bool PressedAfter(const HookThreadState& state, DWORD vk, DWORD time)
{
    if (!state.keptDown[vk])
        return false;
    for (int i = state.keptCount - 1; i >= 0; i--) {
        const KeptKey& key = state.kept[i];
        if (key.vk == vk && key.press)
            return static_cast<int32_t>(key.time - time) > 0;
    }
    return false;
}

void NoteKeysTypedAfter(HookThreadState& state, const KeyEvent& press)
{
    for (int i = 0; i < state.keptCount; i++) {
        const KeptKey& key = state.kept[i];
        if (!key.press || IsWinKey(key.vk) || static_cast<int32_t>(key.time - press.time) <= 0)
            continue;
        if (!state.winOtherKey || static_cast<int32_t>(key.time - state.wine.winOtherKeyTime) < 0)
            state.wine.winOtherKeyTime = key.time;
        state.winOtherKey = true;
    }
}

bool KeptAfter(const HookThreadState& state, DWORD time)
{
    for (int i = 0; i < state.keptCount; i++)
        if (static_cast<int32_t>(state.kept[i].time - time) > 0)
            return true;
    return false;
}

// Seen: a Windows key's release reached the hooks before its press, stamped after it. The system
// has had the release, so the press goes no further, and the tap asks as a Windows key alone would.
bool TakeLateWindowsPress(HookThreadState& state, const KeyEvent& event, HookIo& io, Verdict& verdict)
{
    WineKeyState& wine = state.wine;
    const bool late = wine.releasedUp[event.vk] && static_cast<int32_t>(event.time - wine.releasedUpTime[event.vk]) <= 0 &&
                      io.Now() - wine.releasedUpAt[event.vk] <= LatePressMs;
    wine.releasedUp[event.vk] = 0;
    if (!late)
        return false;
    bool alone = true;
    for (int vk = 1; vk < 256 && alone; vk++)
        alone = !state.keyDown[vk];
    if (alone) {
        io.Post(MsgTrigger, 1);
        StartKeeping(state, io, state.serial, &wine.releasedUpTime[event.vk]);
    }
    verdict = Verdict::Swallow;
    return true;
}

void NoteWindowsRelease(HookThreadState& state, const KeyEvent& event, bool wasDown, HookIo& io)
{
    NoteRelease(state, event, wasDown, io);
}

void NoteOtherKey(HookThreadState& state, const KeyEvent& event)
{
    if (!state.winOtherKey || static_cast<int32_t>(event.time - state.wine.winOtherKeyTime) < 0)
        state.wine.winOtherKeyTime = event.time;
}

// Seen: a Shift typed after the second of two quick Windows keys was released reached the hooks
// before that release, and made a shortcut of the key, so the menu did not hide. Keys that came
// while the Windows key was down count only when they were typed before its release.
bool OtherKeysAfter(const HookThreadState& state, const KeyEvent& release)
{
    return static_cast<int32_t>(state.wine.winOtherKeyTime - release.time) > 0;
}

void Keep(HookThreadState& state, KeptKey key, HookIo& io)
{
    if (key.press)
        state.wine.keptPressAt[key.vk] = io.Now();
    // A release stamped before its own press, which is waiting (seen: another process's clock
    // early by 2 ms), goes right behind it.
    const KeptKey* press = key.press ? nullptr : PressOfRelease(state, key);
    if (press && static_cast<int32_t>(press->time - key.time) > 0) {
        key.time = press->time;
        key.moved = true;
    }
    key.serial = state.serial; // the place the queue gives it, remembered with it
    Remember(state, key);
    Queue(state, key, io);
}

// The kept keys in the order they were typed: the order of their stamps, keys of one stamp in the
// order they came, as on Windows. Keys of one moment that reach the hooks through two processes
// carry two clocks a few milliseconds apart, so Shift, Ctrl and Alt are placed as hands type them
// (each seen in the traces of two quick Windows keys and a word with capitals):
// - Once a letter was pressed while a modifier was held, a letter pressed up to ModifierLetGoMs
//   before the modifier's release is the next one, as a modifier is held over its own letter far
//   longer: the release counts that much earlier ("NOtepad" before), but never ahead of a letter
//   of its own stamp that came before it. A letter of the press's own stamp that came before the
//   press was typed before it, not while it was held (seen: "x7y2Z9" typed in a burst, the 2 and
//   Shift in one millisecond and Shift's release a millisecond after Z, went on as "x7y2z9").
// - Where the release's time was set from its press's (stamped before it, or its press came late),
//   it came with the late clock and counts ModifierLetGoMs later.
// No release goes before its own press. Keys of one stamp go in the order they came, and one key's
// events of one stamp in the order they were kept: as they came, but for a press that came after its
// own release, which is kept right before it. Seen: "A&B (x)" handed on as "A&B 9x)", where the
// Shift of "(" went ahead of B's Shift release of the same stamp, and the late 9 with it.
void Order(HookThreadState& state)
{
    const int count = state.keptCount;
    if (count < 2)
        return;
    const DWORD base = state.kept[0].time;
    auto at = [&](int i) { return Since(state.kept[i].time, base); };
    int64_t order[KeptKeyCount];
    uint32_t came[KeptKeyCount]; // of one order, the one that came first goes first
    int index[KeptKeyCount];
    for (int i = 0; i < count; i++) {
        index[i] = i;
        order[i] = at(i) * 4 + 2;
        came[i] = state.kept[i].serial;
    }
    const WineKeyState& wine = state.wine;
    for (int i = 0; i < count; i++) {
        const KeptKey& key = state.kept[i];
        if (key.press || !IsModifierKey(key.vk))
            continue;
        // Its own press among those still kept: the one its time was set from, or else the last typed
        // before it.
        int press = -1;
        for (int j = 0; j < count; j++) {
            const KeptKey& other = state.kept[j];
            if (other.vk != key.vk || !other.press)
                continue;
            if (key.moved ? j < i : (at(j) <= at(i) && (press < 0 || at(j) >= at(press))))
                press = j;
        }
        if (key.moved) {
            order[i] = (at(i) + ModifierLetGoMs) * 4 + 3;
        } else {
            // What it was held over, among the keys kept lately, handed on or not.
            const KeptKey* pressed = nullptr;
            for (int j = 0; j < wine.latelyCount; j++) {
                const KeptKey& other = wine.lately[j];
                if (other.vk == key.vk && other.press && Since(other.time, base) <= at(i) &&
                    (!pressed || Since(other.time, pressed->time) > 0))
                    pressed = &other;
            }
            bool letterHeld = false;
            for (int j = 0; j < wine.latelyCount && pressed && !letterHeld; j++) {
                const KeptKey& letter = wine.lately[j];
                letterHeld = letter.press && !IsModifierKey(letter.vk) && TypedAfter(letter, *pressed) &&
                             Since(letter.time, base) < at(i) - static_cast<int64_t>(ModifierLetGoMs);
            }
            bool sameStampBefore = false;
            for (int j = 0; j < count && letterHeld; j++) {
                const KeptKey& letter = state.kept[j];
                sameStampBefore = sameStampBefore || (letter.press && !IsModifierKey(letter.vk) && at(j) == at(i) &&
                                                      static_cast<int32_t>(letter.serial - key.serial) < 0);
            }
            if (letterHeld && !sameStampBefore)
                order[i] = (at(i) - ModifierLetGoMs) * 4 + 1;
        }
        // Not ahead of its own press, which came before it: of one count, they keep that order.
        if (press >= 0)
            order[i] = std::max(order[i], order[press]);
    }
    auto before = [&](int a, int b) {
        return order[a] != order[b] ? order[a] < order[b] : static_cast<int32_t>(came[a] - came[b]) < 0;
    };
    // Where the stamps differ they tell a key's order (a capital's Shift pressed before the last one's
    // release came).
    for (int i = 0; i < count; i++) {
        for (int j = 0; j < i; j++) {
            if (state.kept[j].vk == state.kept[i].vk && at(j) == at(i) && before(i, j)) {
                order[i] = order[j];
                came[i] = came[j];
            }
        }
    }
    std::stable_sort(index, index + count, before);
    KeptKey sorted[KeptKeyCount];
    for (int i = 0; i < count; i++)
        sorted[i] = state.kept[index[i]];
    std::copy(sorted, sorted + count, state.kept);
}

int Ready(const HookThreadState& state, HookIo& io, const DWORD* typedBy, bool holdsToo)
{
    const WineKeyState& wine = state.wine;
    const bool holds = holdsToo && wine.passingOn;
    const DWORD now = io.Now();
    int count = 0;
    while (count < state.keptCount) {
        const KeptKey& key = state.kept[count];
        if (typedBy && static_cast<int32_t>(key.time - *typedBy) > 0)
            break;
        // Seen: in the moments after the answer a key typed before another reached the hooks 50 ms
        // after it, from the window that had the keyboard. A key that came while the keyboard may
        // still be moving waits for those typed before it, HoldMs at most, and no longer than
        // HoldMs after the answer: what comes later was typed once the keyboard had moved.
        if (holds && now - key.arrived < HoldMs && static_cast<int32_t>(now - wine.holdEnd) < 0)
            break;
        count++;
    }
    return count;
}

void Restate(HookThreadState& state, const KeptKey& key, INPUT* inputs, UINT& n)
{
    WineKeyState& wine = state.wine;
    if (key.press && !IsModifierKey(key.vk)) {
        for (BYTE vk : Restated) {
            // Typed before the key's last event went past the hooks: as the key stood then.
            const bool before = wine.beforePass[vk] != 0 && Since(key.time, wine.passedAt[vk]) < 0;
            const uint8_t stands = before ? wine.beforePass[vk] : wine.handedModifier[vk];
            wine.owed[vk] = before && stands != wine.handedModifier[vk] ? 1 : 0;
            const bool justSaid = n > 0 && inputs[n - 1].ki.wVk == vk;
            if (stands != 0 && !justSaid)
                inputs[n++] = TaggedKey(vk, stands == 2, TagPlv4);
        }
    }
    NoteRestated(state, key.vk, key.press);
}

void SettleOwed(HookThreadState& state, INPUT* inputs, UINT& n)
{
    for (BYTE vk : Restated) {
        if (!state.wine.owed[vk])
            continue;
        inputs[n++] = TaggedKey(vk, state.wine.handedModifier[vk] == 2, TagPlv4);
        state.wine.owed[vk] = 0;
    }
}

// Seen: Ctrl held over Ctrl+Esc and A and C typed with it, and Ctrl's release, typed after them,
// reached the hooks before them (typed 894, come at 912; A typed 679, come at 922): it went its way,
// and the letters handed on after it went without Ctrl. The letters typed before such an event are
// restated as the key stood before it, and the key as it stands now once they have gone.
void Passed(HookThreadState& state, const KeyEvent& event)
{
    if (HostTag(event.extra) || !IsRestated(event.vk))
        return;
    NoteRestated(state, event.vk, event.press);
    state.wine.beforePass[event.vk] = event.press ? 2 : 1;
    state.wine.passedAt[event.vk] = event.time;
}

// A Shift or Ctrl held at the request went on before it, to the window that had the keyboard then;
// the one the kept keys reach may have read it up. Seen: Ctrl held over Ctrl+Esc, which hid the menu,
// and A and C typed with it reached Notepad as "ac", nothing selected or copied: Notepad had last read
// Ctrl up, before the menu showed. Its press is restated too, unless it still waits among the kept
// keys, which go on in their order. Until its release reaches the hooks it is taken as held, whatever
// the system says: seen, Ctrl's release and C reached the hooks 440 ms after they were typed, after A
// had been handed on, and the system had Ctrl up as A reached them.
void RequestSent(HookThreadState& state)
{
    WineKeyState& wine = state.wine;
    std::fill(std::begin(wine.handedModifier), std::end(wine.handedModifier), uint8_t{0});
    std::fill(std::begin(wine.beforePass), std::end(wine.beforePass), uint8_t{0});
    std::fill(std::begin(wine.owed), std::end(wine.owed), uint8_t{0});
    for (BYTE vk : Restated)
        if (state.keyDown[vk] && !PressQueued(state, vk))
            wine.handedModifier[vk] = 1;
    wine.passingOn = false;
}

// Seen: after the menu has taken the foreground the X server still gives the keys to the window
// that had the keyboard for a few moments, and Wine drops them there after the hooks saw them. In
// those moments the host hands every key on itself: an injected key goes where the system's
// foreground is.
void Answered(HookThreadState& state, HookIo& io)
{
    WineKeyState& wine = state.wine;
    wine.passingOn = true;
    wine.passOnEnd = io.Now() + PassOnMs;
    wine.holdEnd = io.Now() + HoldMs;
    wine.answered = true;
    wine.answeredAt = io.Now();
}

void EndMoments(HookThreadState& state, HookIo& io)
{
    if (state.wine.passingOn && static_cast<int32_t>(io.Now() - state.wine.passOnEnd) >= 0)
        state.wine.passingOn = false;
}

bool InMoments(const HookThreadState& state)
{
    return state.wine.passingOn;
}

// Seen: with the menu slow to hide (343 ms), "1" and "0" of "NotepadXyz10", typed before the answer,
// reached the hooks 930 ms after they were typed, some 350 ms after the hand-over, when the moments
// after it had ended: let pass, they went to the window that still had the X keyboard, the hidden
// menu, and were lost. A key typed before the answer came through the window that had the keyboard
// then, however late it comes: the host hands it on, for a while after the answer (a key typed up to
// the longest keeping before it).
bool TypedBeforeAnswer(const HookThreadState& state, const KeyEvent& event, HookIo& io)
{
    const WineKeyState& wine = state.wine;
    const int64_t typed = Since(event.time, wine.answeredAt);
    return wine.answered && io.Now() - wine.answeredAt < KeepLimitMs && typed < 0 && typed > -int64_t{KeepLimitMs};
}

void Swallowed(HookThreadState& state, DWORD vk, HookIo& io)
{
    state.wine.swallowed[vk] = 1;
    state.wine.swallowedAt[vk] = io.Now();
}

void SwallowedRelease(HookThreadState& state, DWORD vk, HookIo& io)
{
    // Watched from its release on for as long as the keyboard may be moving.
    state.wine.swallowedAt[vk] = io.Now();
    ReleaseIfDown(static_cast<int>(vk), io);
}

bool Waits(const HookThreadState& state)
{
    if (state.wine.passingOn)
        return true;
    for (uint8_t watched : state.wine.swallowed)
        if (watched)
            return true;
    return false;
}

void Tick(HookThreadState& state, HookIo& io)
{
    EndMoments(state, io);
    const DWORD now = io.Now();
    bool watching = false;
    for (int vk = 1; vk < 256; vk++) {
        if (!state.wine.swallowed[vk] || state.keyDown[vk])
            continue;
        if (now - state.wine.swallowedAt[vk] >= PassOnMs)
            state.wine.swallowed[vk] = 0;
        else
            watching = true;
    }
    if (watching)
        ReleaseKeysDownAlone(state, io);
}

} // namespace PlvHook::WineLayer
