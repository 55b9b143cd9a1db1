// The rules of the conversation over the hook pipe that need no pipe: the wire format, the peer
// comparison, the host's wait for answers and, under Wine, for the window that takes the keys, the
// watch of Windows' own Start and the menu's handling of late requests and of its watchdog.
#include "integration/HookHost.h"
#include "integration/HookKeys.h"
#include "integration/HookPipe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using PlvHook::AckWait;

TEST(HookMessage, WireFormatAndMalformedMessages)
{
    PlvHook::HookMessage message = {PlvHook::Magic, 10, 7, 0};
    unsigned char bytes[17] = {};
    std::memcpy(bytes, &message, 16);
    EXPECT_EQ(std::memcmp(bytes, "PVLP", 4), 0) << "the magic's bytes on the wire";
    PlvHook::HookMessage read = {};
    ASSERT_TRUE(PlvHook::DecodeMessage(bytes, 16, read));
    EXPECT_EQ(read.code, 10u);
    EXPECT_EQ(read.value, 7u);
    EXPECT_FALSE(PlvHook::DecodeMessage(bytes, 17, read));
    EXPECT_FALSE(PlvHook::DecodeMessage(bytes, 15, read));
    bytes[0] = 'X';
    EXPECT_FALSE(PlvHook::DecodeMessage(bytes, 16, read));
}

TEST(HookPipe, NameCarriesTheSession)
{
    EXPECT_EQ(PlvHook::PipeNameForSession(1), L"\\\\.\\pipe\\TAVIK_Pilvandor_1");
    EXPECT_EQ(PlvHook::PipeNameForSession(12), L"\\\\.\\pipe\\TAVIK_Pilvandor_12");
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    EXPECT_EQ(PlvHook::PipeName(), PlvHook::PipeNameForSession(session));
}

TEST(HookPipe, PeerComparison)
{
    PlvHook::PeerFacts me = {true, 1, L"C:\\Apps\\Pilvandor.exe", L"S-1-5-21-1-2-3-1000"};
    struct Case {
        PlvHook::PeerFacts other;
        const char* reason;
    } cases[] = {
        {me, nullptr},
        {{true, 1, L"c:\\apps\\PILVANDOR.EXE", L"S-1-5-21-1-2-3-1000"}, nullptr},
        {{true, 2, L"C:\\Apps\\Pilvandor.exe", L"S-1-5-21-1-2-3-1000"}, "another session"},
        {{false, 1, L"C:\\Apps\\Pilvandor.exe", L"S-1-5-21-1-2-3-1000"}, "another session"},
        {{true, 1, L"C:\\Copy\\Pilvandor.exe", L"S-1-5-21-1-2-3-1000"}, "another program"},
        {{true, 1, L"", L"S-1-5-21-1-2-3-1000"}, "another program"},
        {{true, 1, L"C:\\Apps\\Pilvandor.exe", L"S-1-5-21-1-2-3-1001"}, "another user"},
        {{true, 1, L"C:\\Apps\\Pilvandor.exe", L""}, "another user"},
    };
    int row = 0;
    for (const Case& c : cases)
        EXPECT_STREQ(PlvHook::ComparePeers(me, c.other), c.reason) << "row " << row++;
    PlvHook::PeerFacts unknown;
    EXPECT_STREQ(PlvHook::ComparePeers(me, unknown), "another session");
}

TEST(HookPipe, RealPeerCheck)
{
    std::string reason;
    EXPECT_TRUE(PlvHook::CheckPipePeer(GetCurrentProcessId(), reason)) << reason;
    EXPECT_FALSE(PlvHook::CheckPipePeer(0, reason));
    EXPECT_EQ(reason, "another session");
    EXPECT_FALSE(PlvHook::ProcessUserSid(GetCurrentProcessId()).empty());
    wchar_t own[1024];
    GetModuleFileNameW(nullptr, own, 1024);
    EXPECT_EQ(_wcsicmp(PlvHook::ProcessImagePath(GetCurrentProcessId()).c_str(), own), 0);
}

TEST(AckWait, AnswerStopsTheWait)
{
    AckWait wait;
    DWORD delay = 0;
    EXPECT_EQ(wait.Sent(1, 1000), AckWait::Timer::Start);
    EXPECT_EQ(wait.Pending(), 1u);
    EXPECT_EQ(wait.Acked(1, 1200, delay), AckWait::Timer::Stop);
    EXPECT_EQ(wait.Pending(), 0u);
    // A late answer after the wait gave up changes nothing.
    EXPECT_EQ(wait.Sent(2, 5000), AckWait::Timer::Start);
    EXPECT_EQ(wait.Expire(), 2u);
    EXPECT_EQ(wait.Acked(2, 6100, delay), AckWait::Timer::Keep);
    EXPECT_EQ(wait.Pending(), 0u);
}

TEST(AckWait, SecondRequestDoesNotRestartTheWait)
{
    AckWait wait;
    EXPECT_EQ(wait.Sent(1, 1000), AckWait::Timer::Start);
    EXPECT_EQ(wait.Sent(2, 1500), AckWait::Timer::Keep);
    EXPECT_EQ(wait.Pending(), 1u) << "the first unanswered request is the one timed";
    EXPECT_EQ(wait.Expire(), 1u);
}

TEST(AckWait, NewerRequestIsTimedWhenTheAwaitedOneIsAnswered)
{
    // The menu answers seq 1 and then hangs: seq 2 must still end in Windows' own Start.
    AckWait wait;
    DWORD delay = 0;
    wait.Sent(1, 1000);
    wait.Sent(2, 1400);
    EXPECT_EQ(wait.Acked(1, 1900, delay), AckWait::Timer::Start);
    EXPECT_EQ(delay, 500u) << "1000 ms from seq 2's own sending";
    EXPECT_EQ(wait.Pending(), 2u);
    // Answered long after its time: the wait ends at once.
    wait.Sent(3, 2000);
    EXPECT_EQ(wait.Acked(2, 3100, delay), AckWait::Timer::Start);
    EXPECT_EQ(delay, 0u);
    EXPECT_EQ(wait.Pending(), 3u);
    // An answer to a request not awaited leaves the wait alone but is not waited for later.
    wait.Sent(4, 3200);
    EXPECT_EQ(wait.Acked(4, 3300, delay), AckWait::Timer::Keep);
    EXPECT_EQ(wait.Acked(3, 3400, delay), AckWait::Timer::Stop);
    EXPECT_EQ(wait.Pending(), 0u);
}

// Under Wine the keys kept for a request go on once the window that takes them is in front. Each row
// is the host's looks at the window in front after the menu's answer, in milliseconds after it, the
// show held back as a busy machine holds it: the keys go at the first look that finds their window,
// so that they reach it, and at none before, when they would reach the window behind.
TEST(FrontWait, TheKeysWaitForTheWindowThatTakesThem)
{
    const HWND menu = reinterpret_cast<HWND>(0x100), box = reinterpret_cast<HWND>(0x300);
    const HWND behind = reinterpret_cast<HWND>(0x200);
    constexpr DWORD Sent = 5000, Answer = Sent + 80; // the request went out, and was answered 80 ms later
    struct Look {
        DWORD after;
        HWND front;
        bool shown;
    };
    struct Case {
        const char* what;
        HWND named; // the window the answer names
        std::vector<Look> looks;
        int goes; // the look at which the keys go
    } cases[] = {
        {"shown: the menu in front at the answer", menu, {{0, menu, true}}, 0},
        {"shown: the menu held back past 200 ms, the window behind in front until then",
         menu,
         {{0, behind, true}, {100, behind, true}, {200, behind, true}, {250, behind, true}, {300, menu, true}},
         4},
        {"shown: the menu in front but not shown yet", menu, {{0, menu, false}, {40, menu, true}}, 1},
        {"shown with a box of its own open: the box", box, {{0, menu, true}, {30, box, true}}, 1},
        {"hidden: no window in front for 250 ms, then the window behind",
         nullptr,
         {{0, nullptr, false}, {200, nullptr, false}, {250, behind, true}},
         2},
        {"hidden: the menu's hidden window still in front", nullptr, {{0, menu, false}, {30, behind, true}}, 1},
        {"shown, but the menu never comes: the window in front once the hook thread keeps the keys no longer",
         menu,
         {{0, behind, true}, {1000, behind, true}, {PlvHook::KeepLimitMs - 81, behind, true},
          {PlvHook::KeepLimitMs - 80, behind, true}},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlvHook::FrontWait wait;
        wait.Answered(3, c.named, Sent);
        int went = -1;
        for (size_t i = 0; i < c.looks.size() && went < 0; i++) {
            const Look& look = c.looks[i];
            uint32_t answered = 0;
            if (wait.Ready(Answer + look.after, look.front, look.shown, answered)) {
                went = static_cast<int>(i);
                EXPECT_EQ(answered, 3u) << "the requests heard when the answer came";
            }
        }
        EXPECT_EQ(went, c.goes);
        EXPECT_FALSE(wait.Waiting());
        uint32_t again = 0;
        EXPECT_FALSE(wait.Ready(Answer + 5000, behind, true, again)) << "the keys go on once";
    }

    // A newer answer takes the place of one whose window has not come.
    PlvHook::FrontWait wait;
    wait.Answered(3, menu, Sent);
    uint32_t answered = 0;
    EXPECT_FALSE(wait.Ready(Answer, behind, true, answered));
    wait.Answered(4, nullptr, Sent + 300);
    EXPECT_TRUE(wait.Ready(Sent + 400, behind, true, answered));
    EXPECT_EQ(answered, 4u);
}

TEST(StartWatch, WindowsStartOpenedByAnotherPath)
{
    PlvHook::StartWatch watch;
    watch.closeTime = 10000;
    DWORD gone = 0;
    // Within 3000 ms of the host's own close: left alone.
    EXPECT_EQ(PlvHook::WatchTick(watch, 1, 13000, gone), PlvHook::WatchAction::None);
    EXPECT_EQ(PlvHook::WatchTick(watch, 1, 13001, gone), PlvHook::WatchAction::CloseByEsc);
    EXPECT_TRUE(watch.netPending);
    // Still open: waits up to 1000 ms, then the show request goes anyway.
    EXPECT_EQ(PlvHook::WatchTick(watch, 1, 14001, gone), PlvHook::WatchAction::None);
    EXPECT_EQ(PlvHook::WatchTick(watch, 1, 14002, gone), PlvHook::WatchAction::SendShow);
    EXPECT_EQ(gone, 1001u);
    // The next close is possible 500 ms after that one (closeTime moved back 2500 ms).
    EXPECT_EQ(PlvHook::WatchTick(watch, 1, 13501, gone), PlvHook::WatchAction::None);
    EXPECT_EQ(PlvHook::WatchTick(watch, 1, 13502, gone), PlvHook::WatchAction::CloseByEsc);
    EXPECT_EQ(PlvHook::WatchTick(watch, 0, 13600, gone), PlvHook::WatchAction::SendShow);
    EXPECT_EQ(gone, 98u);
}

TEST(StartWatch, WindowsStartTheHostOpened)
{
    PlvHook::StartWatch watch;
    DWORD gone = 0;
    struct Tick {
        int state;
        DWORD now;
        bool oursAfter;
    };
    // Seen open, then closed: no longer ours; never seen: ours for 3000 ms.
    watch.ours = true;
    watch.oursTime = 1000;
    for (Tick t : {Tick{0, 2000, true}, Tick{1, 2100, true}, Tick{1, 9000, true}, Tick{0, 9050, false}}) {
        EXPECT_EQ(PlvHook::WatchTick(watch, t.state, t.now, gone), PlvHook::WatchAction::None);
        EXPECT_EQ(watch.ours, t.oursAfter) << t.now;
    }
    watch = {};
    watch.ours = true;
    watch.oursTime = 1000;
    for (Tick t : {Tick{-1, 3999, true}, Tick{-1, 4001, false}}) {
        EXPECT_EQ(PlvHook::WatchTick(watch, t.state, t.now, gone), PlvHook::WatchAction::None);
        EXPECT_EQ(watch.ours, t.oursAfter) << t.now;
    }
}

TEST(MenuRequests, LatenessRuleAndAnswers)
{
    using PlvHook::RequestAction;
    EXPECT_FALSE(PlvHook::IsLateRequest(5999, 5000));
    EXPECT_TRUE(PlvHook::IsLateRequest(6000, 5000));
    EXPECT_FALSE(PlvHook::IsLateRequest(100, 0xFFFFFF00u)) << "across the tick count's wrap: 356 ms";
    EXPECT_TRUE(PlvHook::IsLateRequest(1000, 0xFFFFFFF0u)) << "across the wrap: 1016 ms";

    // The menu's path hands in the tick counts themselves, so the lateness is the rule above,
    // wrap included.
    struct Case {
        WPARAM code;
        DWORD now, posted;
        bool visible, foregroundInProcess, menuIsForeground;
        RequestAction action;
    } cases[] = {
        {10, 6100, 5000, false, false, false, RequestAction::AnswerLate},
        {11, 6000, 5000, true, true, true, RequestAction::AnswerLate},
        {10, 1000, 0xFFFFFFF0u, false, false, false, RequestAction::AnswerLate},
        {11, 100, 0xFFFFFF00u, false, false, false, RequestAction::Show},
        {10, 5010, 5000, false, false, false, RequestAction::Show},
        {10, 5010, 5000, true, false, false, RequestAction::Show},      // another program in front
        {10, 5010, 5000, true, true, false, RequestAction::Hide},       // a dialog of the menu in front
        {10, 5010, 5000, true, true, true, RequestAction::Hide},
        {11, 5010, 5000, true, true, true, RequestAction::AnswerOnly},  // already in front
        {11, 5010, 5000, true, true, false, RequestAction::Show},
        {11, 5010, 5000, false, false, false, RequestAction::Show},
        {12, 10000, 5000, true, true, true, RequestAction::AnswerAlive},
        {13, 5000, 5000, false, false, false, RequestAction::ForcedShortcut},
        {65537, 5000, 5000, false, false, false, RequestAction::Watchdog},
        {99, 5000, 5000, false, false, false, RequestAction::Ignore},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvHook::DecideRequest(c.code, c.now, c.posted, c.visible, c.foregroundInProcess, c.menuIsForeground),
                  c.action)
            << c.code << " " << c.now << " " << c.posted;
}

TEST(MenuRequests, WatchdogReconnectsAtMostOnceAMinute)
{
    EXPECT_EQ(PlvHook::WatchdogWait(1000, 1000), 60000u);
    EXPECT_EQ(PlvHook::WatchdogWait(60999, 1000), 1u);
    EXPECT_EQ(PlvHook::WatchdogWait(61000, 1000), 0u);
    EXPECT_EQ(PlvHook::WatchdogWait(20000, 0xFFFFF000u), 60000u - (20000u + 0x1000u));
}

} // namespace
