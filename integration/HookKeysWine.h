#pragma once
// Inside the hook host's key path only: the pieces HookKeys.cpp and Wine's layer
// (HookKeysWine.cpp) share, and the layer's rules, each called from the plain path only where
// HookThreadState::wine is on.
#include "integration/HookKeys.h"

namespace PlvHook {

bool IsWinKey(DWORD vk);
bool IsModifierKey(DWORD vk);
bool HostTag(ULONG_PTR extra);
KeptKey KeyOf(const KeyEvent& event, bool press, DWORD now);
INPUT Retyped(const KeptKey& key);
// Events from the first on; one the system refuses is told to the host's main thread, which logs
// it, and the rest go on all the same.
void InjectAll(const INPUT* inputs, UINT count, HookIo& io);
// Behind the keys already waiting (when the queue is full, what waits goes on first).
void Queue(HookThreadState& state, KeptKey key, HookIo& io);
bool PressQueued(const HookThreadState& state, int vk);
// A request goes out: keys kept for an earlier one go on first, those that came before the
// request's own key (serial below before), or under Wine those typed by typedBy.
void StartKeeping(HookThreadState& state, HookIo& io, uint32_t before, const DWORD* typedBy);

namespace WineLayer {

// Before the decisions over a press: what the system keeps down that it should not.
void BeforePress(HookThreadState& state, const KeyEvent& event, HookIo& io);
// A press or release of another key than the Windows keys that passed the decisions: true when
// the layer took it (a press that came after its own release).
bool TakeLatePress(HookThreadState& state, const SharedHookState& shared, const KeyEvent& event, bool wasDown,
                   HookIo& io);
// The key was pressed after the Windows key stamped time was: its kept press is stamped later.
bool PressedAfter(const HookThreadState& state, DWORD vk, DWORD time);
// The kept keys pressed after the Windows key's press were typed while it was down, unless typed
// after its release: noted as NoteOtherKey does.
void NoteKeysTypedAfter(HookThreadState& state, const KeyEvent& press);
// A kept key was typed after the Windows key stamped time was.
bool KeptAfter(const HookThreadState& state, DWORD time);
// A first press of a Windows key whose release came before it: true when taken, with the verdict.
bool TakeLateWindowsPress(HookThreadState& state, const KeyEvent& event, HookIo& io, Verdict& verdict);
void NoteWindowsRelease(HookThreadState& state, const KeyEvent& event, bool wasDown, HookIo& io);
// A key other than Alt came while a Windows key was down.
void NoteOtherKey(HookThreadState& state, const KeyEvent& event);
// The keys that came while the Windows key was down were all typed after its release.
bool OtherKeysAfter(const HookThreadState& state, const KeyEvent& release);
// A key the layer keeps: placed by its stamp.
void Keep(HookThreadState& state, KeptKey key, HookIo& io);
// The kept keys in the order they were typed.
void Order(HookThreadState& state);
// How many of the kept keys, from the first, may go now: those typed by typedBy, or, in the
// moments after the answer, those held long enough (the first that is not holds back the rest).
int Ready(const HookThreadState& state, HookIo& io, const DWORD* typedBy, bool holdsToo);
// Written before a key handed on: Shift and Ctrl as they were held at the request and as the keys
// that went on since then left them, at most RestateMost events.
inline constexpr int RestateMost = 4;
void Restate(HookThreadState& state, const KeptKey& key, INPUT* inputs, UINT& n);
// Written after the keys handed on: a Shift or Ctrl restated for the last of them as it stood before
// its last event went past the hooks, as it stands now; at most RestateMost events.
void SettleOwed(HookThreadState& state, INPUT* inputs, UINT& n);
// A key went its way past the hooks: a Shift or Ctrl among them is restated before the keys handed on.
void Passed(HookThreadState& state, const KeyEvent& event);
// A request went out, or the menu answered it.
void RequestSent(HookThreadState& state);
void Answered(HookThreadState& state, HookIo& io);
// The moments after the answer ended when their time is up.
void EndMoments(HookThreadState& state, HookIo& io);
bool InMoments(const HookThreadState& state);
// A key typed before the last answer that reaches the hooks only after the moments after it ended.
bool TypedBeforeAnswer(const HookThreadState& state, const KeyEvent& event, HookIo& io);
// The host swallowed this key's press (and will swallow its release).
void Swallowed(HookThreadState& state, DWORD vk, HookIo& io);
// The swallowed release of such a key came.
void SwallowedRelease(HookThreadState& state, DWORD vk, HookIo& io);
// Something of the layer's still waits for the hook thread's timer.
bool Waits(const HookThreadState& state);
void Tick(HookThreadState& state, HookIo& io);

} // namespace WineLayer

} // namespace PlvHook
