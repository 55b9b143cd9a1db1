#include "integration/HookKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using PlvHook::Verdict;

// Records what the decisions did, in order, as short words: "inject:E8d,E8u/PLV1",
// "post:trigger 1", so each table row reads as what a person would check. Beside it, what reached
// the system, in order ("41d", and "|" where the menu answered): the events the hook let pass and
// those it injected.
class Recorder : public PlvHook::HookIo {
public:
    std::vector<std::string> log;
    std::vector<std::string> system;
    bool asyncDown[256] = {};
    bool onButton = false;
    // Events the system refuses, each once: "41u" is A's release.
    std::vector<std::string> refused;
    // Runs once inside the next injection, as the system runs the hooks for keys typed meanwhile.
    std::function<void()> duringInject;

    static std::string Name(WORD vk, bool release)
    {
        char name[8];
        snprintf(name, sizeof name, "%02X%s", vk, release ? "u" : "d");
        return name;
    }
    UINT Inject(const INPUT* inputs, UINT count) override
    {
        std::string text = "inject:";
        for (UINT i = 0; i < count; i++)
            text += (i ? "," : "") + Name(inputs[i].ki.wVk, (inputs[i].ki.dwFlags & KEYEVENTF_KEYUP) != 0);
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
            const bool release = (inputs[i].ki.dwFlags & KEYEVENTF_KEYUP) != 0;
            const std::string name = Name(inputs[i].ki.wVk, release);
            if (auto it = std::find(refused.begin(), refused.end(), name); it != refused.end()) {
                refused.erase(it);
                return i;
            }
            asyncDown[inputs[i].ki.wVk & 0xFF] = !release;
            system.push_back(name);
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
            what = Name(key.vk, key.release) + " error " + std::to_string(key.error);
        }
        log.push_back(std::string("post:") + name + " " + what);
    }
    bool AsyncDown(int vk) override { return asyncDown[vk & 0xFF]; }
    bool OnStartButton(POINT) override { return onButton; }
    DWORD now = 5000;
    DWORD Now() override { return now; }
};

// What the events that reached the system type, as a window would show it: letters and digits,
// capitals and the signs over the digits with Shift, "^" before a key typed with Ctrl, "#" before
// one typed with the Windows key, and "|" where the menu answered.
std::string Typed(const std::vector<std::string>& events)
{
    bool down[256] = {};
    std::string text;
    for (const std::string& event : events) {
        if (event == "|") {
            text += '|';
            continue;
        }
        const int vk = std::stoi(event.substr(0, 2), nullptr, 16);
        const bool press = event[2] == 'd';
        down[vk] = press;
        const bool letter = vk >= 'A' && vk <= 'Z', digit = vk >= '0' && vk <= '9';
        if (!press || !(letter || digit))
            continue;
        const bool shift = down[VK_LSHIFT] || down[VK_RSHIFT], ctrl = down[VK_LCONTROL] || down[VK_RCONTROL];
        if (down[VK_LWIN] || down[VK_RWIN])
            text += '#';
        if (ctrl)
            text += '^';
        if (letter)
            text += static_cast<char>(shift || ctrl ? vk : vk - 'A' + 'a');
        else
            text += shift ? ")!@#$%^&*("[vk - '0'] : static_cast<char>(vk);
    }
    return text;
}

// One step of a table: 'd' press, 'u' release; the virtual key; the verdict expected and the
// effects it must have had (joined by " | ", empty for none; null where the row checks only what
// reached the system). Steps that are no key: 't' lets the vk's number of milliseconds pass, 'h'
// is the menu's answer (the kept keys handed over), 'o' an answer given by a main thread that had
// heard only the vk's number of requests, 'a' the host arming itself, 'm' the hook thread hearing
// of it, 'f' the hook thread's timer, 'e' the host ending, 'c' a click on the Start button, 's' the
// system setting the vk down by itself (under Wine, taking the X server's key state), 'r' the system
// setting it up (a release that went its way past the hooks).
constexpr char Wait = 't';
constexpr char Timer = 'f';
constexpr char Answer = 'h';
constexpr char AnswerHeardOnly = 'o';
constexpr char Arm = 'a';
constexpr char ArmedMessage = 'm';
constexpr char HostEnds = 'e';
constexpr char Click = 'c';
constexpr char SystemDown = 's';
constexpr char SystemUp = 'r';
struct Step {
    char action;
    DWORD vk;
    Verdict verdict;
    const char* effects;
    ULONG_PTR tag = 0;
    DWORD time = 0; // the event's time stamp
};

constexpr Verdict Pass = Verdict::Pass;
constexpr Verdict Swallow = Verdict::Swallow;
const char* const MaskAndWin = "inject:E8d,E8u/PLV1 | post:trigger 1";

// A key typed, as a table row writes it: only what reaches the system is checked.
Step Down(DWORD vk, DWORD time)
{
    return {'d', vk, Pass, nullptr, 0, time};
}
Step Up(DWORD vk, DWORD time)
{
    return {'u', vk, Pass, nullptr, 0, time};
}

// A word typed as Windows hands it to the hooks: in the order typed, a capital with Shift around
// it, each event stamped by a tick of 16 ms that perTick events in a row share.
std::vector<Step> Word(const char* text, DWORD stamp, int perTick)
{
    std::vector<Step> steps;
    auto add = [&](char action, DWORD vk) {
        const DWORD time = stamp + 16 * static_cast<DWORD>(steps.size() / perTick);
        steps.push_back({action, vk, Pass, nullptr, 0, time});
    };
    for (const char* c = text; *c; c++) {
        const bool capital = *c >= 'A' && *c <= 'Z';
        const DWORD vk = capital || (*c >= '0' && *c <= '9') ? static_cast<DWORD>(*c) : static_cast<DWORD>(*c - 'a' + 'A');
        if (capital)
            add('d', VK_LSHIFT);
        add('d', vk);
        add('u', vk);
        if (capital)
            add('u', VK_LSHIFT);
    }
    return steps;
}

std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts)
{
    std::vector<Step> steps;
    for (const std::vector<Step>& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

// The decisions over a table of events, as Windows gives them to the hooks (wine false) or as
// Wine does (true).
class HookKeysTest : public testing::Test {
protected:
    PlvHook::HookThreadState state;
    PlvHook::SharedHookState shared;
    Recorder io;

    // A fresh start in that mode, with no key down anywhere.
    void SetMode(bool wine)
    {
        state = {};
        state.wine.on = wine;
        std::fill(std::begin(io.asyncDown), std::end(io.asyncDown), false);
        io.system.clear();
    }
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
                io.system.push_back("|");
                PlvHook::HandOverKeptKeys(state, io, state.requests);
            } else if (step.action == AnswerHeardOnly) {
                io.system.push_back("|");
                PlvHook::HandOverKeptKeys(state, io, step.vk);
            } else if (step.action == Arm) {
                shared.armings++;
                shared.armed = 1;
            } else if (step.action == ArmedMessage) {
                PlvHook::ForgetOnArming(state, shared);
            } else if (step.action == Timer) {
                PlvHook::HandOnHeldKeys(state, io);
            } else if (step.action == HostEnds) {
                PlvHook::FlushKeptKeys(state, io);
            } else if (step.action == SystemDown || step.action == SystemUp) {
                io.asyncDown[step.vk] = step.action == SystemDown;
            } else if (step.action == Click) {
                PlvHook::OnMouse(state, shared, WM_LBUTTONDOWN, {10, 790}, io);
                verdict = PlvHook::OnMouse(state, shared, WM_LBUTTONUP, {10, 790}, io);
            } else {
                verdict = PlvHook::OnKey(state, shared, event, io);
                if (verdict == Verdict::Pass) {
                    io.asyncDown[step.vk] = event.press;
                    io.system.push_back(Recorder::Name(static_cast<WORD>(step.vk), !event.press));
                }
            }
            if (!step.effects)
                continue;
            std::string effects;
            for (const std::string& entry : io.log)
                effects += (effects.empty() ? "" : " | ") + entry;
            EXPECT_EQ(verdict, step.verdict) << "step " << i << " vk " << step.vk;
            EXPECT_EQ(effects, step.effects) << "step " << i << " vk " << step.vk;
        }
    }
    // Neither the system nor the hook has a key down.
    void ExpectNoKeyDown()
    {
        for (int vk = 1; vk < 256; vk++) {
            EXPECT_FALSE(io.asyncDown[vk]) << "Windows has key " << vk << " down";
            EXPECT_FALSE(state.keyDown[vk]) << "the hook has key " << vk << " down";
        }
    }
};

// The same, once in each mode.
class HookKeysBothTest : public HookKeysTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        HookKeysTest::SetUp();
        SetMode(GetParam());
    }
    void Reset() { SetMode(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Modes, HookKeysBothTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Wine" : "Windows"; });

// As Windows gives the keys.
class HookKeysWindowsTest : public HookKeysTest {
protected:
    void SetUp() override
    {
        HookKeysTest::SetUp();
        SetMode(false);
    }
};

// As Wine does, with the traces its rules came from.
class HookKeysWineTest : public HookKeysTest {
protected:
    void SetUp() override
    {
        HookKeysTest::SetUp();
        SetMode(true);
    }
};

// The decisions over the Windows key, Ctrl+Esc, Alt and the forced shortcuts, alike in both modes.

TEST_P(HookKeysBothTest, WindowsKeyAloneAsksForToggleWithTheMaskKeyBeforeTheRelease)
{
    Play({{'d', VK_LWIN, Pass, ""}, {'d', VK_LWIN, Pass, ""}, {'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}});
    // The right Windows key alike.
    Play({{'d', VK_RWIN, Pass, ""}, {'u', VK_RWIN, Pass, MaskAndWin}});
}

TEST_P(HookKeysBothTest, WindowsKeyWithAnotherKeyOrAfterShiftAsksNothing)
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

TEST_P(HookKeysBothTest, CtrlEscIsSwallowedWithItsRepeatsAndRelease)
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

TEST_P(HookKeysBothTest, AltWindowsKeyWantsWindowsStartAndMasksTheAltRelease)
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

// Keys typed between a request and the menu's answer wait, then reach the system in the order they
// were typed, each with the modifiers it was typed with; those typed once the menu has the keyboard
// go on at once. Rows as Windows gives the keys to the hooks: in the order typed, several keys of
// normal typing sharing one stamp. Wine's layer must type them alike.
TEST_P(HookKeysBothTest, KeysTypedBetweenARequestAndItsAnswerGoOnAsTyped)
{
    const std::vector<Step> winTap = {Down(VK_LWIN, 1000), Up(VK_LWIN, 1000)};
    // Under Wine the keys typed before the answer may wait a moment longer for late ones.
    const std::vector<Step> answer = {{Wait, 80, Pass, nullptr},
                                      {Answer, 0, Pass, nullptr},
                                      {Wait, PlvHook::HoldMs, Pass, nullptr},
                                      {Timer, 0, Pass, nullptr}};
    const std::vector<Step> ctrlZ = {Down(VK_LCONTROL, 1000), Down('Z', 1000), Up('Z', 1016), Up(VK_LCONTROL, 1016)};
    // Stamped a millisecond at a time, as xdotool's burst reached the hooks under Wine: 2 and Shift in
    // one millisecond, Z five later and Shift's release one after Z.
    const std::vector<Step> burst = {
        Down('X', 1000), Up('X', 1000), Down('7', 1000), Up('7', 1000), Down('Y', 1001), Up('Y', 1001),
        Down('2', 1001), Up('2', 1001), Down(VK_LSHIFT, 1001), Down('Z', 1006), Up(VK_LSHIFT, 1007),
        Up('Z', 1007), Down('9', 1007), Up('9', 1008)};
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* typed; // "|" where the menu answered
    } cases[] = {
        {"Note, typed with no gap: one stamp", Join({winTap, Word("Note", 1000, 100), answer}), "|Note"},
        {"Note, two events a tick", Join({winTap, Word("Note", 1000, 2), answer}), "|Note"},
        {"x7y2Z9, three events a tick", Join({winTap, Word("x7y2Z9", 1000, 3), answer}), "|x7y2Z9"},
        {"x7y2Z9 in a burst: Shift pressed in the millisecond of the 2 before it", Join({winTap, burst, answer}),
         "|x7y2Z9"},
        {"WordPad, one stamp", Join({winTap, Word("WordPad", 1000, 100), answer}), "|WordPad"},
        {"Control12, two events a tick", Join({winTap, Word("Control12", 1000, 2), answer}), "|Control12"},
        {"a rolled Shift: B pressed before Shift is let go",
         Join({winTap,
               {Down(VK_LSHIFT, 1000), Down('A', 1000), Up('A', 1016), Down('B', 1016), Up(VK_LSHIFT, 1016),
                Up('B', 1031)},
               answer}),
         "|AB"},
        {"Shift let go before the next letter, all in one tick",
         Join({winTap,
               {Down(VK_LSHIFT, 1000), Down('A', 1000), Up(VK_LSHIFT, 1000), Up('A', 1000), Down('B', 1000),
                Up('B', 1000)},
               answer}),
         "|Ab"},
        {"Ctrl+Z", Join({winTap, ctrlZ, answer}), "|^Z"},
        {"Ctrl held from its Ctrl+Esc over Z",
         Join({{Down(VK_LCONTROL, 1000), Down(VK_ESCAPE, 1000), Up(VK_ESCAPE, 1016), Down('Z', 1016), Up('Z', 1031),
                Up(VK_LCONTROL, 1031)},
               answer}),
         "|^Z"},
        {"the Windows key pressed while keys are kept: they go on ahead of it",
         Join({winTap, Word("ab", 1016, 2), {Down(VK_LWIN, 1047), Up(VK_LWIN, 1047)}, answer}), "ab|"},
        {"Windows+E while keys are kept: the kept key ahead of it, E with it",
         Join({winTap, Word("a", 1016, 2), {Down(VK_LWIN, 1031), Down('E', 1047), Up('E', 1047), Up(VK_LWIN, 1063)},
               answer}),
         "a#e|"},
        {"no answer: the keys go on after a while",
         Join({winTap, Word("No", 1000, 2), {{Wait, PlvHook::KeepLimitMs, Pass, nullptr}, {Timer, 0, Pass, nullptr}}}),
         "No"},
        {"no answer, and the next key comes: the kept ones go on ahead of it",
         Join({winTap, Word("N", 1000, 2), {{Wait, PlvHook::KeepLimitMs, Pass, nullptr}}, Word("o", 2500, 2)}), "No"},
        {"the Start button clicked, then a word",
         Join({Word("Ta", 1000, 2), {{Click, 0, Swallow, nullptr}}, Word("sk7", 1100, 2), answer}), "Ta|sk7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        io.system.clear();
        io.onButton = true;
        Play(c.steps);
        EXPECT_EQ(Typed(io.system), c.typed);
        ExpectNoKeyDown();
        // And the Windows key is alone afterwards.
        Play({{Wait, 600, Pass, ""}, {'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}});
    }
}

// Once the menu has the keyboard a key is not held: it reaches the system while its own hook runs.
TEST_P(HookKeysBothTest, KeysTypedOnceTheMenuHasTheKeyboardAreNotDelayed)
{
    Play({{'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}, {Wait, 80, Pass, ""}, {Answer, 0, Pass, ""},
          {Wait, PlvHook::HoldMs, Pass, ""}});
    for (const Step& key : Word("Ok", io.now, 2)) {
        const size_t before = io.system.size();
        Play({key});
        ASSERT_GT(io.system.size(), before) << "key " << key.vk << " waits";
        EXPECT_EQ(io.system.back(), Recorder::Name(static_cast<WORD>(key.vk), key.action == 'u'));
    }
    EXPECT_EQ(Typed(io.system), "|Ok");
    ExpectNoKeyDown();
}

// The host ends (its menu quit or went away): a key it holds goes on, so that none it pressed, and
// none the user still holds, stays down once its release no longer passes the host.
TEST_P(HookKeysBothTest, TheKeysTheHostHoldsGoOnWhenItEnds)
{
    Play({{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', 'A', Swallow, ""},
          {'u', 'A', Swallow, ""},
          {'d', 'B', Swallow, ""},
          {HostEnds, 0, Pass, "inject:41d,41u,42d/PLV4"}});
    // B's release, typed once the hooks are gone, reaches the system by itself.
    io.asyncDown['B'] = false;
    io.system.push_back("42u");
    EXPECT_EQ(Typed(io.system), "ab");
    for (int vk = 1; vk < 256; vk++)
        EXPECT_FALSE(io.asyncDown[vk]) << "Windows has key " << vk << " down";
    EXPECT_FALSE(PlvHook::KeepsKeys(state));
}

// The system refuses some kept keys (another desktop in front, a window of higher integrity): each is
// logged, and the keys behind it still go on.
TEST_P(HookKeysBothTest, KeptKeysTheSystemRefusesAreLoggedAndTheRestGoOn)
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
        Reset();
        Play({{'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}, {'d', 'A', Swallow, ""},
              {'u', 'A', Swallow, ""}, {'d', 'B', Swallow, ""}, {'u', 'B', Swallow, ""}});
        io.refused = c.refused;
        Play({{Wait, 200, Pass, ""}, {Answer, 0, Pass, c.effects}});
        EXPECT_TRUE(io.refused.empty()) << "every key was offered";
    }
}

// Under Wine the system runs the hooks while the kept keys are injected: a key typed meanwhile
// reaches the hook then, and goes on behind them, neither before them nor past the host.
TEST_P(HookKeysBothTest, AKeyTypedWhileTheKeptKeysGoOnFollowsThem)
{
    Play({{'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}, {'d', 'A', Swallow, ""}, {'u', 'A', Swallow, ""}});
    std::string typedMeanwhile;
    io.duringInject = [&] {
        PlvHook::KeyEvent b;
        b.vk = 'B';
        b.press = true;
        typedMeanwhile = PlvHook::OnKey(state, shared, b, io) == Verdict::Swallow ? "swallowed" : "passed";
    };
    io.now += PlvHook::HoldMs;
    Play({{Answer, 0, Pass, nullptr}, {Wait, PlvHook::HoldMs, Pass, nullptr}, {Timer, 0, Pass, nullptr}});
    EXPECT_EQ(typedMeanwhile, "swallowed");
    EXPECT_EQ(Typed(io.system), "|ab");
    EXPECT_EQ(io.system.back(), "42d");
}

TEST_P(HookKeysBothTest, OwnInjectedKeysPassUntouched)
{
    // The dummy key tagged 'PLV1' between Win's press and release leaves Win alone.
    Play({{'d', VK_LWIN, Pass, ""},
          {'d', PlvHook::DummyKey, Pass, "", PlvHook::TagPlv1},
          {'u', PlvHook::DummyKey, Pass, "", PlvHook::TagPlv1},
          {'u', VK_LWIN, Pass, MaskAndWin}});
    // A 'PLV1' Esc (the host closing Windows' Start) counts like the user's own Esc.
    Play({{'d', VK_ESCAPE, Pass, "", PlvHook::TagPlv1}, {'u', VK_ESCAPE, Pass, "", PlvHook::TagPlv1}});
}

TEST_P(HookKeysBothTest, DisarmedEverythingPassesAndNothingIsRecorded)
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

TEST_P(HookKeysBothTest, ForcedShortcutIsSwallowedWithItsRepeatsAndRelease)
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

TEST_P(HookKeysBothTest, KeyWhoseReleaseWasNotSeenIsForgottenAtTheNextPress)
{
    Play({{'d', VK_LSHIFT, Pass, ""}});
    io.asyncDown[VK_LSHIFT] = false; // released where the hook could not see it
    Play({{'d', VK_LWIN, Pass, "post:forgot 160"}, {'u', VK_LWIN, Pass, MaskAndWin}});
}

// Keys recorded before the host armed itself do not count; a Windows key pressed after it does,
// however late the hook thread hears of the arming (the system hands the hooks their events
// before the thread's posted messages, the more so on a busy machine).
TEST_P(HookKeysBothTest, ArmingForgetsWhatCameBeforeItAndNothingAfter)
{
    Play({{'d', 'A', Pass, ""}});
    io.asyncDown['A'] = true; // still held as far as Windows knows, so nothing is forgotten
    Play({{Arm, 0, Pass, ""}, {'d', VK_LWIN, Pass, ""}, {ArmedMessage, 0, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}});
}

TEST_P(HookKeysBothTest, StartButtonClick)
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

// As Windows gives them, the keys typed after a request wait for the menu's answer (it then has the
// keyboard) and go on at once in the order they came; keys held since before the request, the
// Windows key and the host's own keys go their usual way, and nothing else is held.
TEST_F(HookKeysWindowsTest, KeysTypedAfterARequestWaitForTheAnswerAndThoseAfterItPassAtOnce)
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
          {Answer, 0, Pass, "inject:41d,41u,A0d,42d,42u,A0u/PLV4"},
          // They come back through the hook as the user's keys.
          {'d', 'A', Pass, "", PlvHook::TagPlv4},
          {'u', 'A', Pass, "", PlvHook::TagPlv4},
          {'d', 'C', Pass, ""},
          {'u', 'C', Pass, ""}});

    // Without an answer the kept keys go on by themselves after a while, ahead of the next key.
    Play({{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', 'F', Swallow, ""},
          {Wait, 1600, Pass, ""},
          {'u', 'F', Swallow, "inject:46d,46u/PLV4"},
          {'d', 'G', Pass, ""},
          {'u', 'G', Pass, ""}});

    // A second Windows key while the first request is on its way ends the keeping: the keys kept so
    // far go on ahead of it, retyped behind them, and its tap is a request of its own.
    Play({{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', 'H', Swallow, ""},
          {'u', 'H', Swallow, ""},
          {'d', VK_LWIN, Swallow, "inject:48d,48u,5Bd/PLV4"},
          {'d', VK_LWIN, Pass, "", PlvHook::TagPlv4},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', 'J', Swallow, ""},
          {Answer, 0, Pass, "inject:4Ad/PLV4"},
          {'u', 'J', Pass, ""}});

    // Two quick Windows keys: the answer to the first, given before the main thread heard of the
    // second, leaves the keys kept for the second, whose answer (the menu hidden) hands them on.
    Play({{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', 'L', Swallow, ""},
          {AnswerHeardOnly, state.requests + 1, Pass, ""},
          {'u', 'L', Swallow, ""},
          {AnswerHeardOnly, state.requests + 2, Pass, "inject:4Cd,4Cu/PLV4"}});

    // Ctrl+Esc typed while keys are kept is a request as ever: the Ctrl goes on ahead of it, the Esc
    // is swallowed with its release.
    Play({{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', VK_LCONTROL, Swallow, ""},
          {'d', VK_ESCAPE, Swallow, "post:trigger 2 | inject:A2d/PLV4"},
          {'u', VK_ESCAPE, Swallow, ""},
          {'u', VK_LCONTROL, Swallow, ""},
          {Answer, 0, Pass, "inject:A2u/PLV4"}});

    // A key handed on whose release the hook never saw is forgotten at the next press, as any
    // other: the Windows key alone still asks.
    Play({{'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}, {'d', 'K', Swallow, ""},
          {Answer, 0, Pass, "inject:4Bd/PLV4"}});
    io.asyncDown['K'] = false;
    Play({{'d', VK_LWIN, Pass, "post:forgot 75"}, {'u', VK_LWIN, Pass, MaskAndWin}});
}

// Escape of Ctrl+Esc never reaches Windows: nothing of it is down afterwards, and nothing is
// released for it.
TEST_F(HookKeysWindowsTest, CtrlEscLeavesNoEscapeDown)
{
    Play({{'d', VK_LCONTROL, Pass, ""},
          {'d', VK_ESCAPE, Swallow, "post:trigger 2"},
          {'u', VK_ESCAPE, Swallow, ""},
          {'u', VK_LCONTROL, Pass, ""},
          {Answer, 0, Pass, ""},
          {Wait, 60, Pass, ""},
          {'d', 'A', Pass, ""},
          {'u', 'A', Pass, ""},
          {Timer, 0, Pass, ""}});
    EXPECT_EQ(std::count(io.system.begin(), io.system.end(), "1Bd"), 0);
    EXPECT_EQ(std::count(io.system.begin(), io.system.end(), "1Bu"), 0);
    ExpectNoKeyDown();
}

// What only Wine's layer does, each from the traces it answers.

// Keys typed at once after the Windows key wait until the menu has answered (it then has the
// keyboard) and go on in their order; those of the next moments are held a moment each. Keys held
// since before the request, the Windows key and the host's own keys go their usual way.
TEST_F(HookKeysWineTest, KeysTypedAfterARequestWaitForTheMenusAnswerAndGoOnInOrder)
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
          // Later than HoldMs after the answer the keyboard has moved: a key goes on at once, handed
          // on by the host for the rest of the moments, and on its own way after them.
          {'u', 'C', Swallow, "inject:43u/PLV4"},
          {Wait, 400, Pass, ""},
          {'d', 'D', Pass, ""},
          {'u', 'D', Pass, ""}});

    // Without an answer the kept keys go on by themselves after a while, ahead of the next key.
    Play({{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', 'F', Swallow, ""},
          {Wait, 1600, Pass, ""},
          {'u', 'F', Swallow, "inject:46d,46u/PLV4"},
          {'d', 'G', Pass, ""},
          {'u', 'G', Pass, ""}});

    // A second Windows key while the first request is on its way is a request of its own: the keys
    // kept so far go on ahead of its press, which is retyped behind them (else Windows takes them
    // for its shortcuts).
    Play({{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', 'H', Swallow, ""},
          {'u', 'H', Swallow, ""},
          {'d', VK_LWIN, Swallow, "inject:48d,48u,5Bd/PLV4"},
          {'u', VK_LWIN, Pass, MaskAndWin},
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

// Seen: " (" of "A&B (x)" as Wine handed it to the hooks, in the order they came, stamped from base
// on: 9's release first, then B's Shift, B, the space and the Shift of "(", all but two in one
// millisecond; and what goes on, "B (".
std::vector<Step> TypedAAndB(DWORD base)
{
    return {{'d', VK_LSHIFT, Swallow, "", 0, base + 57}, {'u', '9', Swallow, "", 0, base + 59},
            {'d', 'B', Swallow, "", 0, base + 57},       {'u', VK_LSHIFT, Swallow, "", 0, base + 58},
            {'u', 'B', Swallow, "", 0, base + 58},       {'d', VK_SPACE, Swallow, "", 0, base + 58},
            {'u', VK_SPACE, Swallow, "", 0, base + 58},  {'d', VK_LSHIFT, Swallow, "", 0, base + 58},
            {'d', '9', Swallow, "", 0, base + 58},       {'u', VK_LSHIFT, Swallow, "", 0, base + 59}};
}
const char* const AAndBHandedOn = "inject:A0d,42d,A0u,42u,A0u,20d,20u,A0d,39d,39u,A0u/PLV4";

// Under Wine keys typed while the keyboard moves from one window to another reach the hook out of
// their order, a release even before its press, each stamped with the time it was typed.
TEST_F(HookKeysWineTest, KeysThatOvertookOthersGoOnInTheOrderTheyWereTypedAndNoneStaysDown)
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
        {"handed on: Shift and N went on at the answer before Shift's release came, and O, stamped a "
         "millisecond before that release, comes first: O goes without Shift",
         {{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {'d', VK_LSHIFT, Swallow, "", 0, 100},
          {'d', 'N', Swallow, "", 0, 100},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:A0d,4Ed/PLV4"},
          {'d', 'O', Swallow, "", 0, 115},
          {'u', VK_LSHIFT, Swallow, "", 0, 116},
          {'u', 'N', Swallow, "", 0, 116},
          {'u', 'O', Swallow, "", 0, 124},
          {Wait, 200, Pass, ""},
          {Timer, 0, Pass, "inject:A0u,4Fd,4Eu,4Fu/PLV4"}}},
        {"kept: \"A&B (x)\" with 9's release first and the Shift of \"(\" in the moment of B's Shift release: "
         "each key's events go on in the order they came, \"B (\"",
         Join({{{'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}},
               TypedAAndB(0),
               {{Wait, 200, Pass, ""}, {Answer, 0, Pass, AAndBHandedOn}}})},
        {"handed on: \"A&B (x)\" as above in the moments after the answer: \"B (\"",
         Join({{{'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}, {Answer, 0, Pass, ""}},
               TypedAAndB(5000),
               {{Wait, 200, Pass, ""}, {Timer, 0, Pass, AAndBHandedOn}}})},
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
        SetMode(true);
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
// typed before another may reach the hook after it. Each key that comes while the keyboard may be
// moving is held a little while for those typed before it, then they go on in the order they were
// typed; none waits past HoldMs after the answer, past a key that goes its own way, nor past those
// moments.
TEST_F(HookKeysWineTest, KeysOfTheMomentsAfterTheAnswerWaitForThoseTypedBeforeThem)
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
          // C comes 150 ms after the answer: it waits no longer than HoldMs after the answer.
          {Wait, 100, Pass, ""},
          {'d', 'C', Swallow, "", 0, 5150},
          {Timer, 0, Pass, ""},
          {Wait, 50, Pass, ""},
          {Timer, 0, Pass, "inject:41d,42d,43d/PLV4"},
          // Later the keyboard has moved: each key goes on at once, stamped by whatever clock.
          {'u', 'A', Swallow, "inject:41u/PLV4", 0, 100},
          {'u', 'C', Swallow, "inject:43u/PLV4", 0, 5260},
          {'u', 'B', Swallow, "inject:42u/PLV4", 0, 5270}});
    EXPECT_EQ(state.keptCount, 0);

    // A key that goes its own way, as the Windows key, goes behind those held, retyped; the host's
    // own dummy keys let them wait.
    Play({{'d', VK_LWIN, Pass, ""},
          {'u', VK_LWIN, Pass, MaskAndWin},
          {Answer, 0, Pass, ""},
          {'d', 'E', Swallow, "", 0, io.now},
          {'u', 'E', Swallow, "", 0, io.now},
          {'d', PlvHook::DummyKey, Pass, "", PlvHook::TagPlv1},
          {'u', PlvHook::DummyKey, Pass, "", PlvHook::TagPlv1},
          {'d', VK_LWIN, Swallow, "inject:45d,45u,5Bd/PLV4", 0, io.now},
          {'u', VK_LWIN, Pass, MaskAndWin}});
    EXPECT_EQ(state.keptCount, 0);

    // The moments after the answer end: the keys still held go on ahead of the next key, which
    // follows them retyped (let pass, it would reach the system before keys injected inside its hook).
    Play({{Answer, 0, Pass, ""},
          {'d', 'E', Swallow, "", 0, io.now},
          {Wait, 600, Pass, ""},
          {'u', 'E', Swallow, "inject:45d,45u/PLV4"},
          {'d', 'F', Pass, ""},
          {'u', 'F', Pass, ""}});
    for (int vk = 1; vk < 256; vk++)
        EXPECT_EQ(io.asyncDown[vk], state.keyDown[vk] != 0) << "key " << vk;
}

// A kept key whose release never reached the hook stays down for Windows too (the host injected its
// press), so Windows' key state cannot tell it from a held key; a held key repeats, though. Once it
// has been silent for long it is released and forgotten, and the Windows key is alone again. A Shift,
// Ctrl or Alt, which do not repeat under X, only then when the Windows key is pressed.
TEST_F(HookKeysWineTest, AKeptKeyWhoseReleaseNeverCameHoldsTheWindowsKeyBackOnlyWhileItMayBeHeld)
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
        SetMode(true);
        char handedOn[32];
        snprintf(handedOn, sizeof handedOn, "inject:%02lXd/PLV4", static_cast<unsigned long>(c.vk));
        Play({{'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}, {'d', c.vk, Swallow, ""},
              {Wait, 200, Pass, ""}, {Answer, 0, Pass, handedOn}});
        ASSERT_TRUE(io.asyncDown[c.vk]) << "the host injected the press";
        Play(c.after);
        EXPECT_EQ(state.keyDown[c.vk] != 0, io.asyncDown[c.vk]) << "the hook and Windows agree";
    }
}

// Under Wine a Windows key's release can reach the hook before its press, stamped after it: the tap
// asks all the same, and the press, come after the release, goes no further.
TEST_F(HookKeysWineTest, AWindowsKeyWhoseReleaseOvertookItsPressAsksAsATap)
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
    Play({{'d', VK_LWIN, Swallow, "inject:4Eu,5Bd/PLV4", 0, 600},
          {'d', VK_LSHIFT, Swallow, "", 0, 680},
          {'u', VK_LWIN, Swallow, "inject:E8d,E8u,5Bu/PLV4 | post:trigger 1", 0, 640},
          {Wait, PlvHook::HoldMs, Pass, ""},
          {Answer, 0, Pass, "inject:A0d/PLV4"},
          {'u', VK_LSHIFT, Swallow, "", 0, 700}});
    // One typed before the release makes a shortcut of it.
    Play({{Wait, PlvHook::PassOnMs, Pass, ""},
          {'d', VK_LWIN, Swallow, "inject:A0u,5Bd/PLV4", 0, 900},
          {'d', 'E', Pass, "", 0, 910},
          {'u', VK_LWIN, Pass, "", 0, 910},
          {'u', 'E', Pass, "", 0, 920}});
    // A press stamped after the release that came while the key was up is a press of its own.
    Play({{Wait, PlvHook::HoldMs, Pass, ""},
          {'u', VK_LWIN, Pass, "", 0, 1400},
          {'d', VK_LWIN, Pass, "", 0, 1500},
          {'u', VK_LWIN, Pass, MaskAndWin, 0, 1510}});
}

// Seen: of two quick Windows keys the second reached the hook 84 ms late, behind the Shift of the
// word typed after it ("A0d@4099" came before "5Bd@4030", its release "5Bu@4048" after both). The
// key was alone all the same: it goes on ahead of the kept keys typed after it, its tap asks, and
// those keys wait for the new request's answer.
TEST_F(HookKeysWineTest, AWindowsKeyThatCameBehindKeysTypedAfterItGoesAheadOfThemAndAsks)
{
    Play({{'d', VK_LWIN, Pass, "", 0, 3994},
          {'u', VK_LWIN, Pass, MaskAndWin, 0, 4014},
          {'d', VK_LSHIFT, Swallow, "", 0, 4099},
          {'d', VK_LWIN, Swallow, "inject:5Bd/PLV4", 0, 4030},
          {'u', VK_LWIN, Swallow, "inject:E8d,E8u,5Bu/PLV4 | post:trigger 1", 0, 4048},
          {'d', 'N', Swallow, "", 0, 4099},
          {'u', VK_LSHIFT, Swallow, "", 0, 4107},
          {'u', 'N', Swallow, "", 0, 4107}});
    EXPECT_EQ(state.requests, 2u);
    Play({{Wait, PlvHook::HoldMs, Pass, ""}, {Answer, 0, Pass, "inject:A0d,4Ed,A0u,4Eu/PLV4"}});
    EXPECT_EQ(Typed(io.system), "|N");
    ExpectNoKeyDown();

    // E typed while the key was down, come before it, makes a shortcut of it: E goes on between the
    // key's press and its release, and nothing asks.
    SetMode(true);
    Play({{'d', VK_LWIN, Pass, "", 0, 3994},
          {'u', VK_LWIN, Pass, MaskAndWin, 0, 4014},
          {'d', 'E', Swallow, "", 0, 4040},
          {'d', VK_LWIN, Swallow, "inject:5Bd/PLV4", 0, 4030},
          {'u', 'E', Swallow, "", 0, 4045},
          {'u', VK_LWIN, Swallow, "inject:45d,45u,5Bu/PLV4", 0, 4048}});
    EXPECT_EQ(state.requests, 1u);
    EXPECT_EQ(Typed(io.system), "#e");

    // Shift typed before the Windows key makes a shortcut of it, as ever.
    SetMode(true);
    Play({{'d', VK_LWIN, Pass, "", 0, 3994},
          {'u', VK_LWIN, Pass, MaskAndWin, 0, 4014},
          {'d', VK_LSHIFT, Swallow, "", 0, 4020},
          {'d', VK_LWIN, Swallow, "inject:A0d,5Bd/PLV4", 0, 4030},
          {'u', VK_LWIN, Pass, "", 0, 4048}});
    EXPECT_EQ(state.requests, 1u);
}

// Seen: in the moments after the answer the Shift of N (stamped 9010) came 128 ms late, after the
// Shift of X typed later (9137), and N's Shift release was taken for X's: "NOTEPADXyz9". Each release
// goes with its own press.
TEST_F(HookKeysWineTest, AShiftThatCameLateBehindALaterShiftIsReleasedWhereItWasTyped)
{
    io.now = 9000;
    Play({{'d', VK_LWIN, Pass, "", 0, 8972},
          {'u', VK_LWIN, Pass, MaskAndWin, 0, 8988},
          {Answer, 0, Pass, ""},
          {Wait, 40, Pass, ""},
          {'d', 'O', Swallow, "", 0, 9035},
          {'u', 'O', Swallow, "", 0, 9042},
          {'d', 'D', Swallow, "", 0, 9121},
          {'u', 'D', Swallow, "", 0, 9129},
          {'d', VK_LSHIFT, Swallow, "", 0, 9137},
          {'d', VK_LSHIFT, Swallow, "", 0, 9010},
          {'d', 'N', Swallow, "", 0, 9010},
          {'d', 'X', Swallow, "", 0, 9137},
          {'u', VK_LSHIFT, Swallow, "", 0, 9019},
          {'u', 'N', Swallow, "", 0, 9019},
          {'u', VK_LSHIFT, Swallow, "", 0, 9143},
          {'u', 'X', Swallow, "", 0, 9144},
          {Wait, PlvHook::HoldMs, Pass, ""},
          {Timer, 0, Pass, nullptr}});
    EXPECT_EQ(Typed(io.system), "|NodX");
    ExpectNoKeyDown();
}

// Seen: with the menu slow to hide, "1" and "0" of "NotepadXyz10", typed before the answer, reached
// the hook 930 ms after they were typed, once the moments after the answer had ended ("31d@3896"
// came at 4826, the answer at 4290): let pass, they went to the hidden menu, which still had the X
// keyboard. The host hands them on; a key typed after the answer passes.
TEST_F(HookKeysWineTest, AKeyTypedBeforeTheAnswerThatComesAfterItsMomentsIsHandedOn)
{
    io.now = 4000;
    Play({{'d', VK_LWIN, Pass, "", 0, 3646},
          {'u', VK_LWIN, Pass, MaskAndWin, 0, 3662},
          {Wait, 290, Pass, ""},
          {Answer, 0, Pass, ""},
          {Wait, PlvHook::PassOnMs + 36, Pass, ""},
          {'d', '1', Swallow, "inject:31d/PLV4", 0, 3896},
          {'u', '1', Swallow, "inject:31u/PLV4", 0, 3906},
          {'d', '0', Swallow, "inject:30d/PLV4", 0, 3915},
          {'u', '0', Swallow, "inject:30u/PLV4", 0, 3923},
          {'d', 'A', Pass, "", 0, 4830},
          {'u', 'A', Pass, "", 0, 4840}});
    EXPECT_EQ(Typed(io.system), "|10a");
    ExpectNoKeyDown();
}

TEST_F(HookKeysWineTest, ADummyKeyTheSystemStillHasDownIsReleasedAtTheNextPress)
{
    // The system lost the dummy's release after the hooks saw it; the next key typed releases it.
    Play({{'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}, {Answer, 0, Pass, ""}, {Wait, 2000, Pass, ""}});
    io.asyncDown[PlvHook::DummyKey] = true;
    Play({{'d', 'N', Pass, "inject:E8u/PLV1"}, {'u', 'N', Pass, ""}, {'d', 'O', Pass, ""}});
}

// Seen: Ctrl+Esc hid the menu, Ctrl was let go while the keyboard moved to Notepad, and "q7", typed
// at once and handed on by the host some 100 ms later, typed nothing there (Notepad "", search box
// ""): Notepad had Ctrl down. Ctrl's release passed the hooks, so the letters handed on carry it.
// And seen: Ctrl held over Ctrl+Esc, which hid the menu, and over A and C: Notepad got "ac", nothing
// selected or copied, as it had last read Ctrl up. A Shift or Ctrl held at the request is restated as
// well, as held until its release reaches the hooks.
TEST_F(HookKeysWineTest, AShiftOrCtrlHeldAtTheRequestOrLetGoPastTheHooksIsRestatedBeforeTheLettersHandedOn)
{
    struct Case {
        const char* what;
        DWORD start;
        std::vector<Step> steps;
    } cases[] = {
        {"the trace: Ctrl let go in the moments after the answer, q7 handed on after it",
         5383660,
         {{Wait, 17, Pass, ""},
          {'d', VK_LCONTROL, Pass, "", 0, 5383677},
          {Wait, 15, Pass, ""},
          {'d', VK_ESCAPE, Swallow, "post:trigger 2", 0, 5383692},
          {Wait, 68, Pass, ""},
          {Answer, 0, Pass, ""},
          {SystemDown, VK_ESCAPE, Pass, ""},
          {Wait, 47, Pass, ""},
          {'u', VK_ESCAPE, Swallow, "inject:1Bu/PLV4", 0, 5383807},
          {Wait, 12, Pass, ""},
          {'u', VK_LCONTROL, Pass, "", 0, 5383819},
          {Wait, 20, Pass, ""},
          {'d', 'Q', Swallow, "", 0, 5383839},
          {Wait, 15, Pass, ""},
          {'u', 'Q', Swallow, "", 0, 5383854},
          {Wait, 18, Pass, ""},
          {'d', '7', Swallow, "", 0, 5383872},
          {Wait, 15, Pass, ""},
          {'u', '7', Swallow, "", 0, 5383887},
          {Wait, 85, Pass, ""},
          {Timer, 0, Pass, "inject:A2u,51d,51u,A2u,37d,37u/PLV4"}}},
        {"Ctrl let go before the answer, Q kept",
         5000,
         {{'d', VK_LCONTROL, Pass, "", 0, 5000},
          {'d', VK_ESCAPE, Swallow, "post:trigger 2", 0, 5010},
          {'u', VK_ESCAPE, Swallow, "", 0, 5050},
          {'u', VK_LCONTROL, Pass, "", 0, 5060},
          {'d', 'Q', Swallow, "", 0, 5080},
          {'u', 'Q', Swallow, "", 0, 5090},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:A2u,51d,51u/PLV4"}}},
        {"the trace: Ctrl held over Ctrl+Esc, which hid the menu, and over A and C, whose presses came late "
         "and C's first; the letters handed on with Ctrl, then its release",
         4141011,
         {{'d', VK_LCONTROL, Pass, "", 0, 4141003},
          {Wait, 111, Pass, ""},
          {'d', VK_ESCAPE, Swallow, "post:trigger 2", 0, 4141117},
          {Wait, 121, Pass, ""},
          {'d', 'C', Swallow, "", 0, 4141242},
          {Wait, 3, Pass, ""},
          {Answer, 0, Pass, ""},
          {Wait, 13, Pass, ""},
          {'u', VK_ESCAPE, Swallow, "", 0, 4141148},
          {Wait, 4, Pass, ""},
          {'d', 'A', Swallow, "", 0, 4141179},
          {Wait, 3, Pass, ""},
          {'u', 'A', Swallow, "", 0, 4141210},
          {Wait, 69, Pass, ""},
          {'u', 'C', Swallow, "", 0, 4141273},
          {Wait, 32, Pass, ""},
          {'u', VK_LCONTROL, Swallow, "", 0, 4141364},
          {Wait, 108, Pass, ""},
          {Timer, 0, Pass, "inject:A2d,41d,41u,A2d,43d,43u,A2u/PLV4"}}},
        {"the trace: Ctrl held over Ctrl+Esc, which showed the menu, and over A and C, its release come 285 ms "
         "late, after them: the letters handed on with Ctrl, x and y after its release without",
         6284466,
         {{'d', VK_LCONTROL, Pass, "", 0, 6284463},
          {Wait, 14, Pass, ""},
          {'d', VK_ESCAPE, Swallow, "post:trigger 2", 0, 6284478},
          {Wait, 14, Pass, ""},
          {'u', VK_ESCAPE, Swallow, "", 0, 6284484},
          {Wait, 9, Pass, ""},
          {'d', 'A', Swallow, "", 0, 6284492},
          {Wait, 4, Pass, ""},
          {'u', 'A', Swallow, "", 0, 6284499},
          {Wait, 8, Pass, ""},
          {'d', 'C', Swallow, "", 0, 6284507},
          {Wait, 6, Pass, ""},
          {'u', 'C', Swallow, "", 0, 6284514},
          {Wait, 30, Pass, ""},
          {Answer, 0, Pass, ""},
          {Wait, 158, Pass, ""},
          {Timer, 0, Pass, "inject:A2d,41d,41u/PLV4"},
          {Wait, 22, Pass, ""},
          {Timer, 0, Pass, "inject:A2d,43d,43u/PLV4"},
          {Wait, 75, Pass, ""},
          {'u', VK_LCONTROL, Pass, "", 0, 6284521},
          {Wait, 2, Pass, ""},
          {'d', 'X', Swallow, "inject:A2u,58d/PLV4", 0, 6284536},
          {Wait, 13, Pass, ""},
          {'u', 'X', Swallow, "inject:58u/PLV4", 0, 6284554},
          {Wait, 95, Pass, ""},
          {'d', 'Y', Swallow, "inject:A2u,59d/PLV4", 0, 6284755},
          {Wait, 10, Pass, ""},
          {'u', 'Y', Swallow, "inject:59u/PLV4", 0, 6284778}}},
        {"the trace: Ctrl held over Ctrl+Esc, which hid the menu, and over A and C, its release typed after them "
         "and come before them: it goes its way, the letters go with Ctrl, and Ctrl goes up after them",
         8212505,
         {{'d', VK_LCONTROL, Pass, "", 0, 8212501},
          {Wait, 118, Pass, ""},
          {'d', VK_ESCAPE, Swallow, "post:trigger 2", 0, 8212614},
          {Wait, 33, Pass, ""},
          {'u', VK_ESCAPE, Swallow, "", 0, 8212644},
          {Wait, 256, Pass, ""},
          {'u', VK_LCONTROL, Pass, "", 0, 8212894},
          {Wait, 10, Pass, ""},
          {'d', 'A', Swallow, "", 0, 8212679},
          {Wait, 15, Pass, ""},
          {'u', 'A', Swallow, "", 0, 8212712},
          {Wait, 12, Pass, ""},
          {'d', 'C', Swallow, "", 0, 8212745},
          {Wait, 13, Pass, ""},
          {'u', 'C', Swallow, "", 0, 8212777},
          {Wait, 6, Pass, ""},
          {Answer, 0, Pass, ""},
          {Wait, 200, Pass, ""},
          {Timer, 0, Pass, "inject:A2d,41d,41u,A2d,43d,43u,A2u/PLV4"}}},
        {"Shift held over a click on the Start button and over N",
         5000,
         {{'d', VK_LSHIFT, Pass, "", 0, 4990},
          {Click, 0, Swallow, "post:trigger 3"},
          {'d', 'N', Swallow, "", 0, 5040},
          {'u', 'N', Swallow, "", 0, 5048},
          {'u', VK_LSHIFT, Swallow, "", 0, 5120},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:A0d,4Ed,4Eu,A0u/PLV4"}}},
        {"the trace: Ctrl held over Ctrl+Esc, which showed the menu slowly, and over A and C; the system has Ctrl "
         "up as A comes, and Ctrl's release and C come 440 ms late, after A was handed on: C goes with Ctrl all "
         "the same, x and y after its release without",
         6695233,
         {{'d', VK_LCONTROL, Pass, "", 0, 6695220},
          {Wait, 111, Pass, ""},
          {'d', VK_ESCAPE, Swallow, "post:trigger 2", 0, 6695335},
          {Wait, 33, Pass, ""},
          {'u', VK_ESCAPE, Swallow, "", 0, 6695366},
          {Wait, 26, Pass, ""},
          {SystemUp, VK_LCONTROL, Pass, ""},
          {'d', 'A', Swallow, "post:forgot 162", 0, 6695396},
          {Wait, 49, Pass, ""},
          {'u', 'A', Swallow, "", 0, 6695427},
          {Wait, 405, Pass, ""},
          {Answer, 0, Pass, "inject:A2d,41d,41u/PLV4"},
          {Wait, 42, Pass, ""},
          {'d', 'C', Swallow, "", 0, 6695459},
          {Wait, 33, Pass, ""},
          {'u', 'C', Swallow, "", 0, 6695520},
          {Wait, 16, Pass, ""},
          {'u', VK_LCONTROL, Swallow, "", 0, 6695617},
          {Wait, 2, Pass, ""},
          {'d', 'X', Swallow, "", 0, 6695634},
          {Wait, 4, Pass, ""},
          {'u', 'X', Swallow, "", 0, 6695687},
          {Wait, 5, Pass, ""},
          {'d', 'Y', Swallow, "", 0, 6695720},
          {Wait, 2, Pass, ""},
          {'u', 'Y', Swallow, "", 0, 6695742},
          {Wait, 112, Pass, ""},
          {Timer, 0, Pass, "inject:A2d,43d,43u,A2u,58d,58u,A2u,59d,59u/PLV4"}}},
        {"Shift pressed after a second Windows key, come before its late release: its press waits among the "
         "kept keys, and the a typed before it goes without it",
         3994,
         {{'d', VK_LWIN, Pass, "", 0, 3994},
          {'u', VK_LWIN, Pass, MaskAndWin, 0, 4014},
          {'d', 'A', Swallow, "", 0, 4085},
          {'u', 'A', Swallow, "", 0, 4092},
          {'d', VK_LSHIFT, Swallow, "", 0, 4099},
          {'d', VK_LWIN, Swallow, "inject:5Bd/PLV4", 0, 4030},
          {'u', VK_LWIN, Swallow, "inject:E8d,E8u,5Bu/PLV4 | post:trigger 1", 0, 4048},
          {'d', 'N', Swallow, "", 0, 4099},
          {'u', VK_LSHIFT, Swallow, "", 0, 4107},
          {'u', 'N', Swallow, "", 0, 4107},
          {Wait, 200, Pass, ""},
          {Answer, 0, Pass, "inject:41d,41u,A0d,4Ed,A0u,4Eu/PLV4"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetMode(true);
        io.now = c.start;
        io.onButton = true;
        Play(c.steps);
        Play({{Wait, PlvHook::PassOnMs, Pass, nullptr}, {Timer, 0, Pass, nullptr}});
        ExpectNoKeyDown();
    }
}

// Under Wine up to four Shift and Ctrl events are restated before each key handed on: a Windows key
// while the menu is slow, both Shifts and both Ctrls pressed and let go, then a held A's presses
// until the host holds all it can go on each once, at the answer, when the queue is full, or as the
// host ends.
TEST_F(HookKeysWineTest, AFullQueueWithEveryShiftAndCtrlRestatedGoesOnWhole)
{
    constexpr int Presses = PlvHook::KeptKeyCount - 8;
    std::vector<Step> typed = {{'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}};
    std::vector<std::string> batch;
    for (DWORD vk : {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL}) {
        typed.push_back({'d', vk, Swallow, ""});
        typed.push_back({'u', vk, Swallow, ""});
        batch.push_back(Recorder::Name(static_cast<WORD>(vk), false));
        batch.push_back(Recorder::Name(static_cast<WORD>(vk), true));
    }
    for (int i = 0; i < Presses; i++) {
        typed.push_back({'d', 'A', Swallow, ""});
        batch.insert(batch.end(), {"A0u", "A1u", "A2u", "A3u", "41d"});
    }
    const std::vector<Step> released = {{Wait, PlvHook::HoldMs, Pass, nullptr}, {Timer, 0, Pass, nullptr}};
    struct Case {
        const char* what;
        std::vector<Step> last;
        std::vector<std::string> before, after; // what reaches the system around the batch
    } cases[] = {
        {"at the answer", Join({{{Answer, 0, Pass, nullptr}, {'u', 'A', Swallow, nullptr}}, released}), {"|"}, {"41u"}},
        {"when the queue is full", Join({{{'u', 'A', Swallow, nullptr}, {Answer, 0, Pass, nullptr}}, released}), {},
         {"|", "41u"}},
        {"as the host ends", {{HostEnds, 0, Pass, nullptr}, {'u', 'A', Pass, ""}}, {}, {"41u"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetMode(true);
        Play(typed);
        Play(c.last);
        std::vector<std::string> whole = {"5Bd", "E8d", "E8u", "5Bu"};
        whole.insert(whole.end(), c.before.begin(), c.before.end());
        whole.insert(whole.end(), batch.begin(), batch.end());
        whole.insert(whole.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(io.system, whole);
        ExpectNoKeyDown();
    }
}

// N, typed after a second Windows key's release, reaches the hook while the host's dummy key goes
// out for that key (the system runs the hooks while it injects): it waits for the new request's
// answer, as the keys typed after it will.
TEST_P(HookKeysBothTest, AKeyTypedAfterASecondWindowsKeyWaitsForItsAnswer)
{
    Play({{'d', VK_LWIN, Pass, ""}, {'u', VK_LWIN, Pass, MaskAndWin}, {Wait, 30, Pass, ""},
          {'d', VK_LWIN, Pass, "", 0, io.now}});
    const DWORD released = io.now + 10;
    std::string typedMeanwhile;
    io.duringInject = [&] {
        PlvHook::KeyEvent n;
        n.vk = 'N';
        n.press = true;
        n.time = released + 10;
        typedMeanwhile = PlvHook::OnKey(state, shared, n, io) == Verdict::Swallow ? "swallowed" : "passed";
    };
    Play({{'u', VK_LWIN, Pass, "inject:E8d,E8u/PLV1 | post:trigger 1", 0, released}});
    EXPECT_EQ(typedMeanwhile, "swallowed");
    // Neither the first request's answer nor the hook thread's timer hands it on.
    Play({{Wait, PlvHook::HoldMs, Pass, ""},
          {AnswerHeardOnly, state.requests - 1, Pass, ""},
          {Timer, 0, Pass, ""},
          {Answer, 0, Pass, "inject:4Ed/PLV4"}});
}

// Seen: Ctrl+Esc, then letters 60 ms apart, and the system still had Esc down, though the host had
// swallowed its press and its release: the menu took the keyboard, and with it the X server's key
// state. Such a key is released, at its own release, at the next press, or by the hook thread's
// timer while the keyboard may be moving.
TEST_F(HookKeysWineTest, AnEscOfCtrlEscTheSystemHasDownIsReleased)
{
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"down before its release came",
         {{'d', VK_LCONTROL, Pass, ""},
          {'d', VK_ESCAPE, Swallow, "post:trigger 2"},
          {Wait, 30, Pass, ""},
          {SystemDown, VK_ESCAPE, Pass, ""},
          {'u', VK_ESCAPE, Swallow, "inject:1Bu/PLV4"},
          {'u', VK_LCONTROL, Pass, ""},
          {Answer, 0, Pass, ""}}},
        {"down after its release, at the next press",
         {{'d', VK_LCONTROL, Pass, ""},
          {'d', VK_ESCAPE, Swallow, "post:trigger 2"},
          {'u', VK_ESCAPE, Swallow, ""},
          {'u', VK_LCONTROL, Pass, ""},
          {Answer, 0, Pass, ""},
          {SystemDown, VK_ESCAPE, Pass, ""},
          {Wait, 60, Pass, ""},
          {'d', 'A', Swallow, "inject:1Bu/PLV4"},
          {'u', 'A', Swallow, ""}}},
        {"down after its release, with no key typed",
         {{'d', VK_LCONTROL, Pass, ""},
          {'d', VK_ESCAPE, Swallow, "post:trigger 2"},
          {'u', VK_ESCAPE, Swallow, ""},
          {'u', VK_LCONTROL, Pass, ""},
          {Answer, 0, Pass, ""},
          {SystemDown, VK_ESCAPE, Pass, ""},
          {Wait, 60, Pass, ""},
          {Timer, 0, Pass, "inject:1Bu/PLV4"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetMode(true);
        Play(c.steps);
        Play({{Wait, PlvHook::PassOnMs, Pass, nullptr}, {Timer, 0, Pass, nullptr}});
        EXPECT_FALSE(io.asyncDown[VK_ESCAPE]);
        ExpectNoKeyDown();
        EXPECT_FALSE(PlvHook::KeepsKeys(state)) << "the watch ends";
    }
    // An Esc pressed again is the user's: it is not released under them.
    Play({{'d', VK_LCONTROL, Pass, ""}, {'d', VK_ESCAPE, Swallow, "post:trigger 2"}, {'u', VK_ESCAPE, Swallow, ""},
          {'u', VK_LCONTROL, Pass, ""}, {Answer, 0, Pass, ""}, {Wait, PlvHook::HoldMs, Pass, ""},
          {'d', VK_ESCAPE, Swallow, "inject:A2u,1Bd/PLV4"}, {Timer, 0, Pass, ""},
          {'u', VK_ESCAPE, Swallow, "inject:1Bu/PLV4"}});
}

} // namespace
