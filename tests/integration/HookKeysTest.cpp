#include "integration/HookKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using PlvHook::Verdict;

// Records what the decisions did, in order, as short words: "inject:E8d,E8u/PLV1",
// "post:trigger 1", so each table row reads as what a person would check.
class Recorder : public PlvHook::HookIo {
public:
    std::vector<std::string> log;
    bool asyncDown[256] = {};
    bool onButton = false;
    // Events the system refuses, each once: "41u" is A's release.
    std::vector<std::string> refused;
    // Runs once inside the next injection, as the system runs the hooks for keys typed meanwhile.
    std::function<void()> duringInject;

    UINT Inject(const INPUT* inputs, UINT count) override
    {
        std::string text = "inject:";
        for (UINT i = 0; i < count; i++) {
            char part[32];
            const KEYBDINPUT& key = inputs[i].ki;
            snprintf(part, sizeof part, "%s%02X%s", i ? "," : "", key.wVk, (key.dwFlags & KEYEVENTF_KEYUP) ? "u" : "d");
            text += part;
        }
        ULONG_PTR tag = inputs[count - 1].ki.dwExtraInfo;
        text += tag == PlvHook::TagPlv1   ? "/PLV1"
                : tag == PlvHook::TagPlv3 ? "/PLV3"
                : tag == PlvHook::TagPlv4 ? "/PLV4"
                                          : "/PLV2";
        log.push_back(text);
        if (std::function<void()> typed = std::move(duringInject)) {
            duringInject = nullptr;
            typed();
        }
        // Windows' key state follows the events it takes.
        for (UINT i = 0; i < count; i++) {
            char name[8];
            snprintf(name, sizeof name, "%02X%s", inputs[i].ki.wVk, (inputs[i].ki.dwFlags & KEYEVENTF_KEYUP) ? "u" : "d");
            if (auto it = std::find(refused.begin(), refused.end(), name); it != refused.end()) {
                refused.erase(it);
                return i;
            }
            asyncDown[inputs[i].ki.wVk & 0xFF] = (inputs[i].ki.dwFlags & KEYEVENTF_KEYUP) == 0;
        }
        return count;
    }
    DWORD LastError() override { return ERROR_ACCESS_DENIED; }
    void Post(UINT message, WPARAM wParam) override
    {
        const char* name = message == PlvHook::MsgTrigger          ? "trigger"
                           : message == PlvHook::MsgWindowsStart   ? "winstart"
                           : message == PlvHook::MsgForcedShortcut ? "forced"
                           : message == PlvHook::MsgKeyForgotten   ? "forgot"
                           : message == PlvHook::MsgKeyRefused     ? "refused"
                                                                   : "?";
        std::string what = std::to_string(wParam);
        if (message == PlvHook::MsgKeyForgotten && (wParam & PlvHook::KeyReleasedByHost))
            what = std::to_string(wParam & 0xFF) + " released";
        if (message == PlvHook::MsgKeyRefused) {
            const PlvHook::RefusedKey key = PlvHook::UnpackRefusedKey(wParam);
            char text[32];
            snprintf(text, sizeof text, "%02X%s error %lu", key.vk, key.release ? "u" : "d",
                     static_cast<unsigned long>(key.error));
            what = text;
        }
        log.push_back(std::string("post:") + name + " " + what);
    }
    bool AsyncDown(int vk) override { return asyncDown[vk & 0xFF]; }
    bool OnStartButton(POINT) override { return onButton; }
    DWORD now = 5000;
    DWORD Now() override { return now; }
};

// One step of a table: 'd' press, 'u' release; the virtual key; the verdict expected and the
// effects it must have had (joined by " | ", empty for none). Steps that are no key: 't' lets
// the vk's number of milliseconds pass, 'h' is the menu's answer (the kept keys handed over), 'o'
// an answer given by a main thread that had heard only the vk's number of requests, 'a' the host
// arming itself, 'm' the hook thread hearing of it, 'f' the hook thread's timer.
constexpr char Wait = 't';
constexpr char Timer = 'f';
constexpr char Answer = 'h';
constexpr char AnswerHeardOnly = 'o';
constexpr char Arm = 'a';
constexpr char ArmedMessage = 'm';
struct Step {
    char action;
    DWORD vk;
    Verdict verdict;
    const char* effects;
    ULONG_PTR tag = 0;
    DWORD time = 0; // the event's time stamp
};

class HookKeysTest : public testing::Test {
protected:
    PlvHook::HookThreadState state;
    PlvHook::SharedHookState shared;
    Recorder io;

    void SetUp() override { shared.armed = 1; }

    // Plays the steps; the system's key state follows the events that reach it, as a real keyboard's would.
    void Play(const std::vector<Step>& steps)
    {
        for (size_t i = 0; i < steps.size(); i++) {
            const Step& step = steps[i];
            PlvHook::KeyEvent event;
            event.vk = step.vk;
            event.press = step.action == 'd';
            event.extra = step.tag;
            event.time = step.time;
            io.log.clear();
            Verdict verdict = Verdict::Pass;
            if (step.action == Wait) {
                io.now += step.vk;
            } else if (step.action == Answer) {
                PlvHook::HandOverKeptKeys(state, io, state.requests);
            } else if (step.action == AnswerHeardOnly) {
                PlvHook::HandOverKeptKeys(state, io, step.vk);
            } else if (step.action == Arm) {
                shared.armings++;
                shared.armed = 1;
            } else if (step.action == ArmedMessage) {
                PlvHook::ForgetOnArming(state, shared);
            } else if (step.action == Timer) {
                PlvHook::HandOnHeldKeys(state, io);
            } else {
                verdict = PlvHook::OnKey(state, shared, event, io);
                if (verdict == Verdict::Pass)
                    io.asyncDown[step.vk] = event.press;
            }
            std::string effects;
            for (const std::string& entry : io.log)
                effects += (effects.empty() ? "" : " | ") + entry;
            EXPECT_EQ(verdict, step.verdict) << "step " << i << " vk " << step.vk;
            EXPECT_EQ(effects, step.effects) << "step " << i << " vk " << step.vk;
        }
    }
};

constexpr Verdict Pass = Verdict::Pass;
constexpr Verdict Swallow = Verdict::Swallow;
const char* const MaskAndWin = "inject:E8d,E8u/PLV1 | post:trigger 1";

TEST_F(HookKeysTest, WindowsKeyAloneAsksForToggleWithTheMaskKeyBeforeTheRelease)
{
    Play({{'d', VK_LWIN, Pass, ""}, {'d', VK_LWIN, Pass, ""}, {'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}});
    // The right Windows key alike.
    Play({{'d', VK_RWIN, Pass, ""}, {'u', VK_RWIN, Pass, MaskAndWin}});
}

TEST_F(HookKeysTest, WindowsKeyWithAnotherKeyOrAfterShiftAsksNothing)
{
    // Win+E: E passes to Windows, the release asks nothing.
    Play({{'d', VK_LWIN, Pass, ""}, {'d', 'E', Pass, ""}, {'u', 'E', Pass, ""}, {'u', VK_LWIN, Pass, ""}});
    // Shift held first: not alone.
    Play({{'d', VK_LSHIFT, Pass, ""}, {'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, ""}, {'u', VK_LSHIFT, Pass, ""}});
    // Shift pressed while Win is held: another key.
    Play({{'d', VK_LWIN, Pass, ""}, {'d', VK_LSHIFT, Pass, ""}, {'u', VK_LSHIFT, Pass, ""}, {'u', VK_LWIN, Pass, ""}});
    // The second Windows key pressed meanwhile does not spoil the first: its release counts.
    Play({{'d', VK_LWIN, Pass, ""}, {'d', VK_RWIN, Pass, ""}, {'u', VK_RWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}});
    // And alone again afterwards.
    Play({{'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}});
}

TEST_F(HookKeysTest, CtrlEscIsSwallowedWithItsRepeatsAndRelease)
{
    Play({{'d', VK_LCONTROL, Pass, ""},
          {'d', VK_ESCAPE, Swallow, "post:trigger 2"},
          {'d', VK_ESCAPE, Swallow, ""},
          {'u', VK_LCONTROL, Pass, ""},
          {'u', VK_ESCAPE, Swallow, ""},
          {Answer, 0, Pass, ""},
          {Wait, 600, Pass, ""},
          // Esc alone afterwards is the user's again.
          {'d', VK_ESCAPE, Pass, ""},
          {'u', VK_ESCAPE, Pass, ""}});
    // Ctrl+Shift+Esc is Windows' task manager.
    Play({{'d', VK_LCONTROL, Pass, ""},
          {'d', VK_LSHIFT, Pass, ""},
          {'d', VK_ESCAPE, Pass, ""},
          {'u', VK_ESCAPE, Pass, ""},
          {'u', VK_LSHIFT, Pass, ""},
          {'u', VK_LCONTROL, Pass, ""}});
}

TEST_F(HookKeysTest, AltWindowsKeyWantsWindowsStartAndMasksTheAltRelease)
{
    Play({{'d', VK_LMENU, Pass, ""},
          {'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, "inject:E8d,E8u/PLV1 | post:winstart 1"}});
    EXPECT_TRUE(shared.altMask);
    EXPECT_TRUE(shared.altMaskDone);
    // The user's Alt release is swallowed and replaced by dummy key + an Alt release of our own.
    Play({{'u', VK_LMENU, Swallow, "inject:E8d,E8u,A4u/PLV3"}});
    EXPECT_TRUE(shared.altMaskInFlight);
    // The injected events come back through the hook and pass; the tagged Alt release ends the mask.
    Play({{'d', PlvHook::DummyKey, Pass, "", PlvHook::TagPlv2},
          {'u', PlvHook::DummyKey, Pass, "", PlvHook::TagPlv2},
          {'u', VK_LMENU, Pass, "", PlvHook::TagPlv3}});
    EXPECT_FALSE(shared.altMaskInFlight);
    EXPECT_FALSE(shared.altMask);
    // The next Alt tap is the user's own.
    Play({{'d', VK_LMENU, Pass, ""}, {'u', VK_LMENU, Pass, ""}});
}

// Keys typed at once after the Windows key wait until the menu has answered (it then has the
// keyboard) and go on in their order; those of the next moments are held a moment each. Keys held
// since before the request, the Windows key and the host's own keys go their usual way.
TEST_F(HookKeysTest, KeysTypedAfterARequestWaitForTheMenusAnswerAndGoOnInOrder)
{
    Play({{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', 'A', Swallow, ""},
          {'u', 'A', Swallow, ""},
          {'d', VK_LSHIFT, Swallow, ""},
          {'d', 'B', Swallow, ""},
          {'d', PlvHook::DummyKey, Pass, "", PlvHook::TagPlv1},
          {'u', PlvHook::DummyKey, Pass, "", PlvHook::TagPlv1},
          {'u', 'B', Swallow, ""},
          {'u', VK_LSHIFT, Swallow, ""},
          {Wait, 80, Pass, ""},
          // Answered: they go once held their moment, as keys typed before them may still come.
          {Answer, 0, Pass, ""},
          {Wait, 120, Pass, ""},
          {Timer, 0, Pass, "inject:41d,41u,A0d,42d,42u,A0u/PLV4"},
          // They come back through the hook as the user's keys.
          {'d', 'A', Pass, "", PlvHook::TagPlv4},
          {'u', 'A', Pass, "", PlvHook::TagPlv4},
          {'d', 'C', Swallow, ""},
          {Wait, 200, Pass, ""},
          {Timer, 0, Pass, "inject:A0u,43d/PLV4"},
          {'u', 'C', Swallow, ""},
          {Wait, 400, Pass, ""},
          {'d', 'D', Swallow, "inject:43u/PLV4 | inject:A0u,44d/PLV4"},
          {'u', 'D', Pass, ""}});

    // Without an answer the kept keys go on by themselves after a while.
    Play({{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', 'F', Swallow, ""},
          {Wait, 1600, Pass, ""},
          {'u', 'F', Swallow, "inject:46d/PLV4 | inject:46u/PLV4"},
          {'d', 'G', Pass, ""},
          {'u', 'G', Pass, ""}});

    // A second Windows key while the first request is on its way is a request of its own: the keys
    // kept so far go on first, behind the Windows key's release (else Windows takes them for its
    // shortcuts).
    Play({{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', 'H', Swallow, ""},
          {'u', 'H', Swallow, ""},
          {'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Swallow, "inject:E8d,E8u,5Bu/PLV4 | post:trigger 1 | inject:48d,48u/PLV4"},
          {'d', 'J', Swallow, ""},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:4Ad/PLV4"},
          {'u', 'J', Swallow, ""},
          {Wait, 200, Pass, ""},
          {Timer, 0, Pass, "inject:4Au/PLV4"}});

    // Two quick Windows keys: the answer to the first, given before the main thread heard of the
    // second, leaves the keys kept for the second, whose answer (the menu hidden) hands them on.
    Play({{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', 'L', Swallow, ""},
          {AnswerHeardOnly, state.requests + 1, Pass, ""},
          {'u', 'L', Swallow, ""},
          {Wait, 200, Pass, ""},
          {AnswerHeardOnly, state.requests + 2, Pass, "inject:4Cd,4Cu/PLV4"}});

    // Ctrl+Esc typed while the keys are handed on is a request as ever: the Ctrl goes on with the
    // typed keys, the Esc is swallowed with its release.
    Play({{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {Answer, 0, Pass, ""},
          {'d', VK_LCONTROL, Swallow, ""},
          {'d', VK_ESCAPE, Swallow, "post:trigger 2 | inject:A2d/PLV4"},
          {'u', VK_ESCAPE, Swallow, ""},
          {'u', VK_LCONTROL, Swallow, ""},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:A2u/PLV4"}});

    // A key handed on whose release the hook never saw is forgotten at the next press, as any
    // other, once its moments of handing on are over: the Windows key alone still asks.
    Play({{'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}, {'d', 'K', Swallow, ""},
          {Wait, 200, Pass, ""}, {Answer, 0, Pass, "inject:4Bd/PLV4"}});
    io.asyncDown['K'] = false;
    Play({{Wait, 600, Pass, ""}, {'d', VK_LWIN, Pass, "post:forgot 75"}, {'u', VK_LWIN, Pass, MaskAndWin}});
}

// Under Wine keys typed while the keyboard moves from one window to another reach the hook out of
// their order, a release even before its press, each stamped with the time it was typed.
TEST_F(HookKeysTest, KeysThatOvertookOthersGoOnInTheOrderTheyWereTypedAndNoneStaysDown)
{
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"kept: N's release and O overtake N's press",
         {{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', 'O', Swallow, "", 0, 110},
          {'u', 'O', Swallow, "", 0, 115},
          {'u', 'N', Swallow, "", 0, 105},
          {'d', 'T', Swallow, "", 0, 120},
          {'d', 'N', Swallow, "", 0, 100},
          {'u', 'T', Swallow, "", 0, 125},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:4Ed,4Eu,4Fd,4Fu,54d,54u/PLV4"}}},
        {"kept: the press stamped after its release, a process's clock being late, goes right before it",
         {{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'u', 'N', Swallow, "", 0, 205},
          {'d', 'O', Swallow, "", 0, 210},
          {'u', 'O', Swallow, "", 0, 215},
          {'d', 'N', Swallow, "", 0, 220},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:4Ed,4Eu,4Fd,4Fu/PLV4"}}},
        {"kept: Shift and N's releases come before their presses, which a late clock stamps after O's: Shift goes "
         "around N",
         {{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'u', VK_LSHIFT, Swallow, "", 0, 551},
          {'u', 'N', Swallow, "", 0, 551},
          {'d', VK_LSHIFT, Swallow, "", 0, 558},
          {'d', 'N', Swallow, "", 0, 559},
          {'d', 'O', Swallow, "", 0, 555},
          {'u', 'O', Swallow, "", 0, 559},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:A0d,4Ed,4Eu,A0u,4Fd,4Fu/PLV4"}}},
        {"kept: Shift's and N's releases come before their presses and a millisecond apart: Shift goes around N",
         {{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'u', VK_LSHIFT, Swallow, "", 0, 490},
          {'u', 'N', Swallow, "", 0, 491},
          {'d', VK_LSHIFT, Swallow, "", 0, 499},
          {'d', 'N', Swallow, "", 0, 499},
          {'d', 'O', Swallow, "", 0, 499},
          {'u', 'O', Swallow, "", 0, 506},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:A0d,4Ed,4Eu,A0u,4Fd,4Fu/PLV4"}}},
        {"kept: Shift's and N's presses come before their releases, which a clock early by 2 ms stamps before "
         "them: none goes before its press",
         {{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', VK_LSHIFT, Swallow, "", 0, 173},
          {'d', 'N', Swallow, "", 0, 173},
          {'u', VK_LSHIFT, Swallow, "", 0, 171},
          {'u', 'N', Swallow, "", 0, 171},
          {'d', 'O', Swallow, "", 0, 179},
          {'u', 'O', Swallow, "", 0, 187},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:A0d,4Ed,4Eu,A0u,4Fd,4Fu/PLV4"}}},
        {"kept: O's press comes before Shift's and N's releases, stamped a millisecond after them: O goes "
         "without Shift",
         {{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', VK_LSHIFT, Swallow, "", 0, 169},
          {'d', 'N', Swallow, "", 0, 169},
          {'d', 'O', Swallow, "", 0, 186},
          {'u', 'O', Swallow, "", 0, 194},
          {'u', VK_LSHIFT, Swallow, "", 0, 185},
          {'u', 'N', Swallow, "", 0, 185},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:A0d,4Ed,A0u,4Eu,A0u,4Fd,4Fu/PLV4"}}},
        {"kept: O's press comes before Shift's release, stamped in the same millisecond or one before it: O goes "
         "without Shift",
         {{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', VK_LSHIFT, Swallow, "", 0, 369},
          {'d', 'N', Swallow, "", 0, 369},
          {'d', 'O', Swallow, "", 0, 412},
          {'u', VK_LSHIFT, Swallow, "", 0, 413},
          {'u', 'N', Swallow, "", 0, 413},
          {'u', 'O', Swallow, "", 0, 421},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:A0d,4Ed,A0u,4Fd,4Eu,4Fu/PLV4"}}},
        {"kept: a second capital's Shift and X released before their presses come: each press goes before its own "
         "release, not the first Shift's",
         {{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', VK_LSHIFT, Swallow, "", 0, 100},
          {'d', 'N', Swallow, "", 0, 100},
          {'u', VK_LSHIFT, Swallow, "", 0, 108},
          {'u', 'N', Swallow, "", 0, 108},
          {'u', VK_LSHIFT, Swallow, "", 0, 228},
          {'u', 'X', Swallow, "", 0, 228},
          {'d', VK_LSHIFT, Swallow, "", 0, 220},
          {'d', 'X', Swallow, "", 0, 220},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:A0d,4Ed,A0u,4Eu,A0d,58d,A0u,58u/PLV4"}}},
        {"kept: the first capital's Shift and N released before their presses come, and the next capital's Shift "
         "pressed before them: each Shift press goes with its own release",
         {{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'u', VK_LSHIFT, Swallow, "", 0, 714},
          {'u', 'N', Swallow, "", 0, 714},
          {'d', 'O', Swallow, "", 0, 723},
          {'u', 'O', Swallow, "", 0, 731},
          {'d', VK_LSHIFT, Swallow, "", 0, 823},
          {'d', VK_LSHIFT, Swallow, "", 0, 696},
          {'d', 'X', Swallow, "", 0, 823},
          {'d', 'N', Swallow, "", 0, 696},
          {'u', VK_LSHIFT, Swallow, "", 0, 831},
          {'u', 'X', Swallow, "", 0, 832},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:A0d,4Ed,A0u,4Eu,A0u,4Fd,4Fu,A0d,58d,A0u,58u/PLV4"}}},
        {"kept: the next capital's Shift press comes before the last one's release: it is a press of its own, "
         "not a repeat",
         {{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', VK_LSHIFT, Swallow, "", 0, 100},
          {'d', 'N', Swallow, "", 0, 100},
          {'d', VK_LSHIFT, Swallow, "", 0, 231},
          {'u', VK_LSHIFT, Swallow, "", 0, 114},
          {'u', 'N', Swallow, "", 0, 114},
          {'d', 'O', Swallow, "", 0, 127},
          {'u', 'O', Swallow, "", 0, 139},
          {'d', 'X', Swallow, "", 0, 231},
          {'u', VK_LSHIFT, Swallow, "", 0, 240},
          {'u', 'X', Swallow, "", 0, 240},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:A0d,4Ed,A0u,4Eu,A0u,4Fd,4Fu,A0d,58d,A0u,58u/PLV4"}}},
        {"kept: Shift's and N's releases come before their presses, which are stamped a millisecond apart and "
         "a millisecond before them: Shift is down for N's press",
         {{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'u', VK_LSHIFT, Swallow, "", 0, 279},
          {'u', 'N', Swallow, "", 0, 280},
          {'d', 'O', Swallow, "", 0, 287},
          {'d', VK_LSHIFT, Swallow, "", 0, 277},
          {'d', 'N', Swallow, "", 0, 278},
          {'u', 'O', Swallow, "", 0, 299},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:A0d,4Ed,A0u,4Eu,A0u,4Fd,4Fu/PLV4"}}},
        {"kept: N's release comes first, then Shift's and N's presses stamped in one millisecond: Shift goes "
         "before N",
         {{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'u', 'N', Swallow, "", 0, 100},
          {'d', 'O', Swallow, "", 0, 110},
          {'d', VK_LSHIFT, Swallow, "", 0, 91},
          {'d', 'N', Swallow, "", 0, 91},
          {'u', VK_LSHIFT, Swallow, "", 0, 100},
          {'u', 'O', Swallow, "", 0, 119},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:A0d,4Ed,A0u,4Eu,A0u,4Fd,4Fu/PLV4"}}},
        {"handed on: Shift and N went on before Shift's release came, and O, stamped a millisecond before "
         "that release, comes first: O goes without Shift",
         {{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {Answer, 0, Pass, ""},
          {'d', VK_LSHIFT, Swallow, "", 0, 100},
          {'d', 'N', Swallow, "", 0, 100},
          {Wait, 200, Pass, ""},
          {Timer, 0, Pass, "inject:A0d,4Ed/PLV4"},
          {'d', 'O', Swallow, "", 0, 115},
          {'u', VK_LSHIFT, Swallow, "", 0, 116},
          {'u', 'N', Swallow, "", 0, 116},
          {'u', 'O', Swallow, "", 0, 124},
          {Wait, 200, Pass, ""},
          {Timer, 0, Pass, "inject:A0u,4Fd,4Eu,4Fu/PLV4"}}},
        {"kept: a held A repeats, its release stamped a moment before the repeat: the release goes last",
         {{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', 'A', Swallow, "", 0, 100},
          {'d', 'A', Swallow, "", 0, 360},
          {'u', 'A', Swallow, "", 0, 350},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:41d,41d,41u/PLV4"}}},
        {"kept: Shift's release comes before its press, stamped before N's: Shift is down for N's press",
         {{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'u', VK_LSHIFT, Swallow, "", 0, 790},
          {'d', VK_LSHIFT, Swallow, "", 0, 777},
          {'d', 'N', Swallow, "", 0, 778},
          {'u', 'N', Swallow, "", 0, 790},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:A0d,4Ed,A0u,4Eu/PLV4"}}},
        {"handed on: the press comes after its release, both go on",
         {{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {Answer, 0, Pass, ""},
          {'u', 'N', Swallow, "", 0, 205},
          {'d', 'N', Swallow, "", 0, 200},
          {Wait, 200, Pass, ""},
          {Timer, 0, Pass, "inject:4Ed,4Eu/PLV4"}}},
        {"no request: the press comes after its release, both go on",
         {{'u', 'N', Pass, "", 0, 305}, {'d', 'N', Swallow, "inject:4Ed,4Eu/PLV4", 0, 300}}},
        {"the press stamped after its release, a process's clock being late, but come at once: both go on",
         {{'u', 'N', Pass, "", 0, 500}, {Wait, 20, Pass, ""}, {'d', 'N', Swallow, "inject:4Ed,4Eu/PLV4", 0, 530}}},
        {"a release of a key that was up, then a press a while later: a press as ever",
         {{'u', 'N', Pass, "", 0, 400}, {Wait, 400, Pass, ""}, {'d', 'N', Pass, "", 0, 810}, {'u', 'N', Pass, "", 0, 820}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state = {};
        Play(c.steps);
        for (int vk = 1; vk < 256; vk++) {
            EXPECT_FALSE(io.asyncDown[vk]) << "Windows has key " << vk << " down";
            EXPECT_FALSE(state.keyDown[vk]) << "the hook has key " << vk << " down";
        }
        // And the Windows key is alone.
        Play({{Wait, 600, Pass, ""}, {'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}});
    }
}

// In the moments after the answer the keyboard is still on its way to the menu under Wine: a key
// typed before another may reach the hook after it. Each is held a little while for those typed
// before it, then goes on in the order they were typed; none waits past a key that goes its own
// way, nor past those moments.
TEST_F(HookKeysTest, KeysOfTheMomentsAfterTheAnswerWaitForThoseTypedBeforeThem)
{
    ASSERT_EQ(io.now, 5000u);
    Play({{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {Answer, 0, Pass, ""},
          // B came first; A, typed before it, comes 50 ms later.
          {'d', 'B', Swallow, "", 0, 4990},
          {Wait, 50, Pass, ""},
          {'d', 'A', Swallow, "", 0, 4950},
          {Timer, 0, Pass, ""},
          {Wait, 150, Pass, ""},
          {Timer, 0, Pass, ""},
          {Wait, 50, Pass, ""},
          {Timer, 0, Pass, "inject:41d,42d/PLV4"},
          // Stamped by a clock far behind the host's: held all the same.
          {'u', 'A', Swallow, "", 0, 100},
          {Wait, 190, Pass, ""},
          {Timer, 0, Pass, ""},
          {Wait, 10, Pass, ""},
          {Timer, 0, Pass, "inject:41u/PLV4"},
          // A key that goes its own way, as the Windows key, goes behind those held; the host's own
          // dummy keys let them wait.
          {'u', 'B', Swallow, "", 0, 5380},
          {'d', PlvHook::DummyKey, Pass, "", PlvHook::TagPlv1},
          {'u', PlvHook::DummyKey, Pass, "", PlvHook::TagPlv1},
          {'d', VK_LWIN, Pass, "inject:42u/PLV4"},
          {'u', VK_LWIN, Pass, MaskAndWin}});
    EXPECT_EQ(state.keptCount, 0);

    // The moments after the answer end: the keys still held go on before the next key, which follows
    // them retyped (let pass, it would reach the system before keys injected inside its hook).
    Play({{Answer, 0, Pass, ""},
          {'d', 'E', Swallow, "", 0, io.now},
          {Wait, 600, Pass, ""},
          {'u', 'E', Swallow, "inject:45d/PLV4 | inject:45u/PLV4"},
          {'d', 'F', Pass, ""},
          {'u', 'F', Pass, ""}});
    for (int vk = 1; vk < 256; vk++)
        EXPECT_EQ(io.asyncDown[vk], state.keyDown[vk] != 0) << "key " << vk;
}

// The system refuses some kept keys (another desktop in front, a window of higher integrity): each is
// logged, and the keys behind it still go on.
TEST_F(HookKeysTest, KeptKeysTheSystemRefusesAreLoggedAndTheRestGoOn)
{
    struct Case {
        std::vector<std::string> refused;
        const char* effects;
    } cases[] = {
        {{}, "inject:41d,41u,42d,42u/PLV4"},
        {{"41u"}, "inject:41d,41u,42d,42u/PLV4 | post:refused 41u error 5 | inject:42d,42u/PLV4"},
        {{"41d", "42u"}, "inject:41d,41u,42d,42u/PLV4 | post:refused 41d error 5 | inject:41u,42d,42u/PLV4 | "
                         "post:refused 42u error 5"},
        {{"41d", "41u", "42d", "42u"}, "inject:41d,41u,42d,42u/PLV4 | post:refused 41d error 5 | inject:41u,42d,42u/PLV4 | "
                       "post:refused 41u error 5 | inject:42d,42u/PLV4 | post:refused 42d error 5 | "
                       "inject:42u/PLV4 | post:refused 42u error 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effects);
        state = {};
        Play({{'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}, {'d', 'A', Swallow, ""},
              {'u', 'A', Swallow, ""}, {'d', 'B', Swallow, ""}, {'u', 'B', Swallow, ""}});
        io.refused = c.refused;
        Play({{Wait, 200, Pass, ""}, {Answer, 0, Pass, c.effects}});
        EXPECT_TRUE(io.refused.empty()) << "every key was offered";
    }
}

// A kept key whose release never reached the hook stays down for Windows too (the host injected its
// press), so Windows' key state cannot tell it from a held key; a held key repeats, though. Once it
// has been silent for long it is released and forgotten, and the Windows key is alone again. A Shift,
// Ctrl or Alt, which do not repeat under X, only then when the Windows key is pressed.
TEST_F(HookKeysTest, AKeptKeyWhoseReleaseNeverCameHoldsTheWindowsKeyBackOnlyWhileItMayBeHeld)
{
    const std::string forgotY = "inject:59u/PLV4 | post:forgot 89 released";
    const std::string forgotShift = "inject:A0u/PLV4 | post:forgot 160 released";
    struct Case {
        const char* what;
        DWORD vk;
        std::vector<Step> after; // the steps once the key went on and its release was lost
    } cases[] = {
        {"a letter: not yet 1 s after its press, then released before the Windows key's press",
         'Y',
         {{Wait, 800, Pass, ""},
          {'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, ""},
          {Wait, 200, Pass, ""},
          {'d', VK_LWIN, Pass, forgotY.c_str()},
          {'u', VK_LWIN, Pass, MaskAndWin}}},
        {"a letter held down repeats and stays held",
         'Y',
         {{Wait, 900, Pass, ""},
          {'d', 'Y', Pass, ""},
          {Wait, 900, Pass, ""},
          {'d', 'Y', Pass, ""},
          {Wait, 900, Pass, ""},
          {'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, ""},
          {'u', 'Y', Pass, ""},
          {'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin}}},
        {"a letter silent for long is released before its own next press, which counts as new",
         'Y',
         {{Wait, 1300, Pass, ""}, {'d', 'Y', Pass, forgotY.c_str()}, {'u', 'Y', Pass, ""},
          {'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}}},
        {"a Shift silent for long stays for other keys, and goes at the Windows key",
         VK_LSHIFT,
         {{Wait, 1300, Pass, ""},
          {'d', 'Q', Pass, ""},
          {'u', 'Q', Pass, ""},
          {'d', VK_LWIN, Pass, forgotShift.c_str()},
          {'u', VK_LWIN, Pass, MaskAndWin}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state = {};
        char handedOn[32];
        snprintf(handedOn, sizeof handedOn, "inject:%02lXd/PLV4", static_cast<unsigned long>(c.vk));
        Play({{'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}, {'d', c.vk, Swallow, ""},
              {Wait, 200, Pass, ""}, {Answer, 0, Pass, handedOn}});
        ASSERT_TRUE(io.asyncDown[c.vk]) << "the host injected the press";
        Play(c.after);
        EXPECT_EQ(state.keyDown[c.vk] != 0, io.asyncDown[c.vk]) << "the hook and Windows agree";
    }
}

// The system runs the hooks while the kept keys are injected: a key typed meanwhile reaches the
// hook then, and goes on behind them, neither before them nor past the host.
TEST_F(HookKeysTest, AKeyTypedWhileTheKeptKeysGoOnFollowsThem)
{
    Play({{'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}, {'d', 'A', Swallow, ""}, {'u', 'A', Swallow, ""}});
    std::string typedMeanwhile;
    io.duringInject = [&] {
        PlvHook::KeyEvent b;
        b.vk = 'B';
        b.press = true;
        typedMeanwhile = PlvHook::OnKey(state, shared, b, io) == Verdict::Swallow ? "swallowed" : "passed";
    };
    io.log.clear();
    io.now += PlvHook::HoldMs;
    PlvHook::HandOverKeptKeys(state, io, state.requests);
    EXPECT_EQ(typedMeanwhile, "swallowed");
    EXPECT_EQ(io.log, (std::vector<std::string>{"inject:41d,41u/PLV4"}));
    // Come in the moments after the answer, it is held its moment too.
    Play({{Wait, PlvHook::HoldMs, Pass, ""}, {Timer, 0, Pass, "inject:42d/PLV4"}});

    // N, typed after a second Windows key's release, reaches the hook while the host's dummy key goes
    // out for that key: it waits for the new request's answer, as the keys typed after it will.
    Play({{'u', 'B', Swallow, "", 0, io.now},
          {'d', VK_LWIN, Pass, "inject:42u/PLV4"}});
    const DWORD released = io.now + 10;
    io.duringInject = [&] {
        PlvHook::KeyEvent n;
        n.vk = 'N';
        n.press = true;
        n.time = released + 10;
        typedMeanwhile = PlvHook::OnKey(state, shared, n, io) == Verdict::Swallow ? "swallowed" : "passed";
    };
    typedMeanwhile.clear();
    Play({{'u', VK_LWIN, Pass, "inject:E8d,E8u/PLV1 | post:trigger 1", 0, released}});
    EXPECT_EQ(typedMeanwhile, "swallowed");
    Play({{Wait, PlvHook::HoldMs, Pass, ""}, {Timer, 0, Pass, ""}, {Answer, 0, Pass, "inject:4Ed/PLV4"}});
}

// Under Wine a Windows key's release can reach the hook before its press, stamped after it: the tap
// asks all the same, and the press, come after the release, goes no further.
TEST_F(HookKeysTest, AWindowsKeyWhoseReleaseOvertookItsPressAsksAsATap)
{
    Play({{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'u', VK_LWIN, Pass, "", 0, 202},
          {'d', VK_LWIN, Swallow, "post:trigger 1", 0, 186},
          {'d', 'N', Swallow, "", 0, 227}});
    EXPECT_EQ(state.requests, 2u);
    EXPECT_FALSE(io.asyncDown[VK_LWIN]);
    Play({{Wait, PlvHook::HoldMs, Pass, ""}, {Answer, 0, Pass, "inject:4Ed/PLV4"}, {'u', 'N', Swallow, "", 0, 300}});
    // Shift typed after a Windows key's release reaches the hook before that release: the key was
    // alone all the same, and Shift waits for the request's answer.
    Play({{'d', VK_LWIN, Pass, "inject:4Eu/PLV4", 0, 600},
          {'d', VK_LSHIFT, Swallow, "", 0, 680},
          {'u', VK_LWIN, Swallow, "inject:E8d,E8u,5Bu/PLV4 | post:trigger 1", 0, 640},
          {Wait, PlvHook::HoldMs, Pass, ""},
          {Answer, 0, Pass, "inject:A0d/PLV4"},
          {'u', VK_LSHIFT, Swallow, "", 0, 700}});
    // One typed before the release makes a shortcut of it.
    Play({{Wait, PlvHook::PassOnMs, Pass, ""},
          {'d', VK_LWIN, Pass, "inject:A0u/PLV4", 0, 900},
          {'d', 'E', Pass, "", 0, 910},
          {'u', VK_LWIN, Pass, "", 0, 910},
          {'u', 'E', Pass, "", 0, 920}});
    // A press stamped after the release that came while the key was up is a press of its own.
    Play({{Wait, PlvHook::HoldMs, Pass, ""},
          {'u', VK_LWIN, Pass, "", 0, 1400},
          {'d', VK_LWIN, Pass, "", 0, 1500},
          {'u', VK_LWIN, Pass, MaskAndWin, 0, 1510}});
}

TEST_F(HookKeysTest, OwnInjectedKeysPassUntouched)
{
    // The dummy key tagged 'PLV1' between Win's press and release leaves Win alone.
    Play({{'d', VK_LWIN, Pass, ""},
          {'d', PlvHook::DummyKey, Pass, "", PlvHook::TagPlv1},
          {'u', PlvHook::DummyKey, Pass, "", PlvHook::TagPlv1},
          {'u', VK_LWIN, Pass, MaskAndWin}});
    // A 'PLV1' Esc (the host closing Windows' Start) counts like the user's own Esc.
    Play({{'d', VK_ESCAPE, Pass, "", PlvHook::TagPlv1}, {'u', VK_ESCAPE, Pass, "", PlvHook::TagPlv1}});
}

TEST_F(HookKeysTest, ADummyKeyTheSystemStillHasDownIsReleasedAtTheNextPress)
{
    // The system lost the dummy's release after the hooks saw it; the next key typed releases it.
    Play({{'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}, {Answer, 0, Pass, ""}, {Wait, 2000, Pass, ""}});
    io.asyncDown[PlvHook::DummyKey] = true;
    Play({{'d', 'N', Pass, "inject:E8u/PLV1"}, {'u', 'N', Pass, ""}, {'d', 'O', Pass, ""}});
}

TEST_F(HookKeysTest, DisarmedEverythingPassesAndNothingIsRecorded)
{
    shared.armed = 0;
    Play({{'d', VK_LCONTROL, Pass, ""}, {'d', VK_ESCAPE, Pass, ""}, {'u', VK_ESCAPE, Pass, ""}, {'u', VK_LCONTROL, Pass, ""},
          {'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, ""}});
    for (int vk = 0; vk < 256; vk++)
        EXPECT_EQ(state.keyDown[vk], 0) << vk;
    // A release whose press was swallowed while armed is still swallowed after disarming.
    shared.armed = 1;
    Play({{'d', VK_LCONTROL, Pass, ""}, {'d', VK_ESCAPE, Swallow, "post:trigger 2"}});
    shared.armed = 0;
    Play({{'u', VK_ESCAPE, Swallow, ""}});
}

TEST_F(HookKeysTest, ForcedShortcutIsSwallowedWithItsRepeatsAndRelease)
{
    const uint32_t ctrlAltK = 'K' | (6u << 8);
    shared.forcedSlots[3] = ctrlAltK;
    char expected[64];
    snprintf(expected, sizeof expected, "inject:E8d,E8u/PLV1 | post:forced %u", ctrlAltK);
    Play({{'d', VK_LCONTROL, Pass, ""},
          {'d', VK_LMENU, Pass, ""},
          {'d', 'K', Swallow, expected},
          {'d', 'K', Swallow, ""},
          {'u', 'K', Swallow, ""},
          {'u', VK_LMENU, Pass, ""},
          {'u', VK_LCONTROL, Pass, ""}});
    // Other modifiers, or K alone: no match.
    Play({{'d', VK_LCONTROL, Pass, ""}, {'d', 'K', Pass, ""}, {'u', 'K', Pass, ""}, {'u', VK_LCONTROL, Pass, ""}});
    // Without Alt the dummy key is not needed.
    shared.forcedSlots[3] = 'K' | (2u << 8);
    snprintf(expected, sizeof expected, "post:forced %u", 'K' | (2u << 8));
    Play({{'d', VK_LCONTROL, Pass, ""}, {'d', 'K', Swallow, expected}, {'u', 'K', Swallow, ""}, {'u', VK_LCONTROL, Pass, ""}});
}

TEST_F(HookKeysTest, KeyWhoseReleaseWasNotSeenIsForgottenAtTheNextPress)
{
    Play({{'d', VK_LSHIFT, Pass, ""}});
    io.asyncDown[VK_LSHIFT] = false; // released where the hook could not see it
    Play({{'d', VK_LWIN, Pass, "post:forgot 160"}, {'u', VK_LWIN, Pass, MaskAndWin}});
}

// Keys recorded before the host armed itself do not count; a Windows key pressed after it does,
// however late the hook thread hears of the arming (the system hands the hooks their events
// before the thread's posted messages, the more so on a busy machine).
TEST_F(HookKeysTest, ArmingForgetsWhatCameBeforeItAndNothingAfter)
{
    Play({{'d', 'A', Pass, ""}});
    io.asyncDown['A'] = true; // still held as far as Windows knows, so nothing is forgotten
    Play({{Arm, 0, Pass, ""}, {'d', VK_LWIN, Pass, ""}, {ArmedMessage, 0, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}});
}

TEST_F(HookKeysTest, StartButtonClick)
{
    POINT point = {10, 790};
    io.onButton = true;
    EXPECT_EQ(PlvHook::OnMouse(state, shared, WM_LBUTTONDOWN, point, io), Swallow);
    EXPECT_EQ(PlvHook::OnMouse(state, shared, WM_LBUTTONUP, point, io), Swallow);
    ASSERT_EQ(io.log.size(), 1u);
    EXPECT_EQ(io.log[0], "post:trigger 3");

    // A window over the button's place, or a click elsewhere, passes.
    io.log.clear();
    io.onButton = false;
    EXPECT_EQ(PlvHook::OnMouse(state, shared, WM_LBUTTONDOWN, point, io), Pass);
    EXPECT_EQ(PlvHook::OnMouse(state, shared, WM_LBUTTONUP, point, io), Pass);
    EXPECT_TRUE(io.log.empty());

    // With Alt held, Windows' own Start is wanted and the Alt release gets masked.
    io.onButton = true;
    io.asyncDown[VK_MENU] = true;
    EXPECT_EQ(PlvHook::OnMouse(state, shared, WM_LBUTTONDOWN, point, io), Swallow);
    EXPECT_TRUE(shared.altMask);
    EXPECT_EQ(PlvHook::OnMouse(state, shared, WM_LBUTTONUP, point, io), Swallow);
    ASSERT_EQ(io.log.size(), 1u);
    EXPECT_EQ(io.log[0], "post:winstart 0");

    // Disarmed: the press passes, but a release whose press was swallowed is still swallowed.
    io.log.clear();
    io.asyncDown[VK_MENU] = false;
    EXPECT_EQ(PlvHook::OnMouse(state, shared, WM_LBUTTONDOWN, point, io), Swallow);
    shared.armed = 0;
    EXPECT_EQ(PlvHook::OnMouse(state, shared, WM_LBUTTONUP, point, io), Swallow);
    EXPECT_EQ(PlvHook::OnMouse(state, shared, WM_LBUTTONDOWN, point, io), Pass);
    EXPECT_TRUE(io.log.empty()) << "no request while disarmed";
}

} // namespace
