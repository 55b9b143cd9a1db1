// The hook host and the menu's pipe client over a real pipe. The host runs on a thread of this
// test executable and the test plays the menu, so both ends are the same program and pass each
// other's peer check; keys go in through SendInput and reach the host's low-level hooks.
#include "base/App.h"
#include "base/Log.h"
#include "base/Sync.h"
#include "integration/HookHost.h"
#include "integration/HookKeys.h"
#include "integration/HookPipe.h"
#include "integration/StartupTask.h"

#include "HookTestSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT MsgRequest = WM_APP + 0x28;

using PlvHookTest::HostThread;
using PlvHookTest::TaskStartsHost;

struct Request {
    WPARAM code;
    LPARAM value;
};
std::vector<Request> requests;

LRESULT CALLBACK MenuProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == MsgRequest) {
        // The message only wakes the window: the requests are what the pipe reader queued.
        PlvHook::HostRequest request;
        while (PlvHook::TakeRequest(request))
            requests.push_back({request.code, static_cast<LPARAM>(request.value)});
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

std::string ReadLog()
{
    return PlvTestSupport::ReadFileBytes(PlvLog::LogPath(false));
}

void Key(WORD vk, bool release)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof input);
}

void Tap(WORD vk)
{
    Key(vk, false);
    Key(vk, true);
}

class HookHostTest : public testing::Test {
protected:
    HWND menu = nullptr;
    size_t logStart = 0;
    TaskStartsHost task;
    std::unique_ptr<HostThread> host;

    void SetUp() override
    {
        requests.clear();
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = MenuProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"PlvTestMenuEnd";
        RegisterClassW(&windowClass);
        menu = CreateWindowExW(0, L"PlvTestMenuEnd", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance,
                               nullptr);
        ASSERT_NE(menu, nullptr);
        task.host = &host;
        PlvHook::SetTaskServiceSeam(&task);
        logStart = ReadLog().size();
    }
    void TearDown() override
    {
        PlvHook::Disconnect();
        host.reset(); // the pipe's end ends the host
        PlvHook::SetTaskServiceSeam(nullptr);
        DestroyWindow(menu);
    }

    std::string NewLog() { return ReadLog().substr(logStart); }

    // Pumps the menu's messages until the condition holds or the time is up.
    bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = 3000)
    {
        DWORD start = GetTickCount();
        for (;;) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            if (condition())
                return true;
            if (GetTickCount() - start > timeoutMs)
                return false;
            Sleep(10);
        }
    }
    bool LogHas(const std::string& text, DWORD timeoutMs = 3000)
    {
        return WaitFor([&] { return NewLog().find(text) != std::string::npos; }, timeoutMs);
    }
    // The next request from the host, or code 0 when none came.
    Request Next(DWORD timeoutMs = 3000)
    {
        if (!WaitFor([] { return !requests.empty(); }, timeoutMs))
            return {0, 0};
        Request request = requests.front();
        requests.erase(requests.begin());
        return request;
    }

    void ConnectArmed()
    {
        std::wstring error;
        ASSERT_TRUE(PlvHook::ConnectAndAnnounce(menu, MsgRequest, error)) << PlvLog::Utf8(error);
        char connected[64];
        snprintf(connected, sizeof connected, "ui connected pid=%lu", GetCurrentProcessId());
        ASSERT_TRUE(LogHas(connected)) << NewLog();
        ASSERT_TRUE(LogHas("armed (ui ready)")) << NewLog();
    }
};

TEST_F(HookHostTest, ConnectRunsTheTaskThenRequestsAndAnswers)
{
    ConnectArmed();
    std::string log = NewLog();
    EXPECT_NE(log.find("connected (task run=1)"), std::string::npos) << log;
    EXPECT_NE(log.find("hooks keyboard=1 mouse=1"), std::string::npos) << log;
    EXPECT_TRUE(PlvHook::IsConnected());

    // The Windows key alone: a toggle with the first sequence number.
    Tap(VK_LWIN);
    Request toggle = Next();
    EXPECT_EQ(toggle.code, 10u);
    EXPECT_EQ(toggle.value, 1);
    EXPECT_TRUE(LogHas("trigger=win seq=1 toggle"));
    PlvHook::SendToHost(PlvHook::CodeAck, 1, 0);

    // Ctrl+Esc: the next number.
    Key(VK_LCONTROL, false);
    Tap(VK_ESCAPE);
    Key(VK_LCONTROL, true);
    Request ctrlEsc = Next();
    EXPECT_EQ(ctrlEsc.code, 10u);
    EXPECT_EQ(ctrlEsc.value, 2);
    EXPECT_TRUE(LogHas("trigger=ctrlesc seq=2 toggle"));
    PlvHook::SendToHost(PlvHook::CodeAck, 2, 0);

    // Win+E asks nothing.
    Key(VK_LWIN, false);
    Tap('E');
    Key(VK_LWIN, true);
    EXPECT_EQ(Next(500).code, 0u);
    Sleep(1200);
    EXPECT_EQ(NewLog().find("no ack"), std::string::npos) << "both were answered in time";

    // The quit request ends the host in order.
    PlvHook::SendToHost(PlvHook::CodeQuit, 0, 0);
    EXPECT_EQ(host->Join(), 0);
    log = NewLog();
    EXPECT_NE(log.find("disarmed (ui quit (File > Exit))"), std::string::npos) << log;
    EXPECT_NE(log.find("stop rc=0"), std::string::npos) << log;
    host.reset();
}

// Any process may post to the host's thread: what it posts there, the host's own numbers included,
// does nothing. The host acts only on what its hooks and its pipe report.
TEST_F(HookHostTest, MessagesPostedFromOutsideDoNothing)
{
    ConnectArmed();
    const DWORD hostThread = host->ThreadId();
    ASSERT_NE(hostThread, 0u);
    struct Foreign {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    } posts[] = {
        {PlvHook::MsgTrigger, 3, 0},                         // a click on Start
        {PlvHook::MsgWindowsStart, 1, 0},                    // Alt+Windows key
        {PlvHook::MsgPipe, PlvHook::CodeQuit, 0},            // the menu's File > Exit
        {PlvHook::MsgPipe, PlvHook::PipeSessionEnded, 0},    // the menu gone
        {PlvHook::MsgPipe, PlvHook::PipeFailed, 0},
        {PlvHook::MsgForcedShortcut, 0x0241, 0},
        {PlvHook::MsgInbox, 0, 0},                           // a wake-up with nothing queued
        {WM_QUIT, 0, 0},
    };
    for (const Foreign& post : posts)
        EXPECT_TRUE(PostThreadMessageW(hostThread, post.message, post.wParam, post.lParam)) << post.message;

    // The Windows key after them: the host still runs, still armed, and its first request is this one.
    Tap(VK_LWIN);
    Request toggle = Next();
    EXPECT_EQ(toggle.code, 10u);
    EXPECT_EQ(toggle.value, 1);
    ASSERT_TRUE(LogHas("trigger=win seq=1 toggle")) << NewLog();
    std::string log = NewLog();
    for (const char* acted : {"trigger=click", "trigger=altwin", "disarmed", "forced shortcut", "stop rc="})
        EXPECT_EQ(log.find(acted), std::string::npos) << acted << "\n" << log;
    PlvHook::SendToHost(PlvHook::CodeAck, 1, 0);

    // The menu's own quit over the pipe still ends it.
    PlvHook::SendToHost(PlvHook::CodeQuit, 0, 0);
    EXPECT_EQ(host->Join(), 0);
    host.reset();
    EXPECT_TRUE(LogHas("disarmed (ui quit (File > Exit))")) << NewLog();
}

// Where the task cannot start a host (Wine's Task Scheduler runs none), a host that another way
// started and that has not made its pipe yet is waited for; without one the task's error stands.
TEST_F(HookHostTest, WithoutItsTaskAMenuWaitsForAHostThatIsStarting)
{
    task.missing = true;
    std::wstring error;
    // (The first look of a process gives any host its time: at most ten seconds more here.)
    EXPECT_FALSE(PlvHook::ConnectToHost(menu, MsgRequest, error));
    EXPECT_EQ(error, L"its start-up task is missing");
    EXPECT_TRUE(LogHas("no host and its start-up task is missing")) << NewLog();

    // A host that has taken its mutex: the menu waits; the host then makes its pipe (here a host of
    // this test takes over the starting one's place).
    HANDLE starting = CreateMutexW(nullptr, FALSE, PlvHook::HostMutexName);
    ASSERT_NE(starting, nullptr);
    PlvHookTest::LogMark second;
    PlvSync::Thread comes([&] {
        const bool waits =
            PlvHookTest::WaitFor([&] { return second.Has("waiting for a host started another way"); }, 10000);
        CloseHandle(starting);
        if (waits)
            host = std::make_unique<HostThread>();
    });
    const bool connected = PlvHook::ConnectAndAnnounce(menu, MsgRequest, error);
    comes.join();
    ASSERT_TRUE(connected) << PlvLog::Utf8(error) << "\n" << NewLog();
    EXPECT_TRUE(LogHas("armed (ui ready)")) << NewLog();
    EXPECT_EQ(task.runs, 0) << "the task was never there to run";
}

TEST_F(HookHostTest, UnansweredRequestHandsOverToWindowsStartUntilTheMenuIsAlive)
{
    ConnectArmed();
    // The host counts its wait from the request it sends for the key, which may reach this thread a
    // while later on a busy machine.
    const DWORD sent = GetTickCount();
    Tap(VK_LWIN);
    EXPECT_EQ(Next().code, 10u);
    Request noAck = Next(5000);
    DWORD waited = GetTickCount() - sent;
    EXPECT_EQ(noAck.code, 12u);
    EXPECT_EQ(noAck.value, 1);
    EXPECT_GE(waited, 900u);
    std::string log = NewLog();
    EXPECT_NE(log.find("no ack for seq 1 in 1000 ms: the UI is hung"), std::string::npos) << log;
    EXPECT_NE(log.find("disarmed (no ack)"), std::string::npos) << log;
    EXPECT_NE(log.find("Windows' own Start (SC_TASKLIST posted=0)"), std::string::npos) << log;

    // Disarmed: the key is Windows' own.
    Sleep(100);
    Tap(VK_LWIN);
    EXPECT_EQ(Next(600).code, 0u);

    // "alive" arms the host again.
    PlvHook::SendToHost(PlvHook::CodeAlive, 0, 0);
    EXPECT_TRUE(LogHas("armed (ui alive again)")) << NewLog();
    Sleep(3100); // past the time the host counts Windows' Start as its own
    Tap(VK_LWIN);
    Request again = Next();
    EXPECT_EQ(again.code, 10u);
    EXPECT_EQ(again.value, 2);
    PlvHook::SendToHost(PlvHook::CodeAck, 2, 0);
}

// The host ends while it keeps a key typed after its request: the key goes on as it ends, so that
// the system has the press whose release, typed once the host is gone, reaches it directly. The
// host says once, as it starts, which way it meets the keys.
TEST_F(HookHostTest, AKeyKeptWhenTheHostEndsGoesOn)
{
    ConnectArmed();
    Tap(VK_LWIN);
    EXPECT_EQ(Next().code, 10u);
    Key('Q', false);
    EXPECT_FALSE(GetAsyncKeyState('Q') & 0x8000) << "kept until the menu answers";
    PlvHook::SendToHost(PlvHook::CodeQuit, 0, 0);
    EXPECT_EQ(host->Join(), 0);
    host.reset();
    const bool down = (GetAsyncKeyState('Q') & 0x8000) != 0;
    Key('Q', true);
    const std::string log = NewLog();
    ASSERT_EQ(log.find("no ack"), std::string::npos) << "the request was still open when the host ended: " << log;
    EXPECT_TRUE(down) << "the kept press went on as the host ended";
    EXPECT_FALSE(GetAsyncKeyState('Q') & 0x8000);
    const std::string way = PlvApp::RunsUnderWine() ? "keys: Wine's layer on" : "keys: as Windows hands them";
    EXPECT_NE(log.find(way), std::string::npos) << log;
    EXPECT_EQ(log.find("keys: "), log.rfind("keys: ")) << "said once: " << log;
}

TEST_F(HookHostTest, MenuThatAnswersOnceThenHangsStillGetsWindowsStart)
{
    ConnectArmed();
    Tap(VK_LWIN);
    Sleep(150);
    Tap(VK_LWIN);
    EXPECT_EQ(Next().value, 1);
    EXPECT_EQ(Next().value, 2);
    PlvHook::SendToHost(PlvHook::CodeAck, 1, 0); // answers the first, never the second
    Request noAck = Next(5000);
    EXPECT_EQ(noAck.code, 12u);
    EXPECT_EQ(noAck.value, 2) << "the newest number";
    EXPECT_TRUE(LogHas("no ack for seq 2 in 1000 ms")) << NewLog();
}

TEST_F(HookHostTest, ForcedShortcutSlots)
{
    ConnectArmed();
    const uint32_t ctrlAltK = 'K' | (6u << 8);
    PlvHook::SendToHost(PlvHook::CodeAddForced, 0, ctrlAltK);
    EXPECT_TRUE(LogHas("forced shortcut 0x064b armed")) << NewLog();
    Key(VK_LCONTROL, false);
    Key(VK_LMENU, false);
    Tap('K');
    Key(VK_LMENU, true);
    Key(VK_LCONTROL, true);
    Request forced = Next();
    EXPECT_EQ(forced.code, 13u);
    EXPECT_EQ(forced.value, static_cast<LPARAM>(ctrlAltK));
    EXPECT_TRUE(LogHas("forced shortcut 0x064b swallowed: ui told=1")) << NewLog();

    PlvHook::SendToHost(PlvHook::CodeAddForced, 0, 0);
    EXPECT_TRUE(LogHas("forced shortcut 0x0000 refused (the list is full)")) << NewLog();
    for (int i = 1; i < 32; i++)
        PlvHook::SendToHost(PlvHook::CodeAddForced, 0, 0x200 + static_cast<uint32_t>(i));
    PlvHook::SendToHost(PlvHook::CodeAddForced, 0, 0x241);
    EXPECT_TRUE(LogHas("forced shortcut 0x0241 refused (the list is full)")) << NewLog();
    PlvHook::SendToHost(PlvHook::CodeClearForced, 0, 0);
    PlvHook::SendToHost(PlvHook::CodeAddForced, 0, 0x241);
    EXPECT_TRUE(LogHas("forced shortcut 0x0241 armed")) << NewLog();
}

// A malformed message ends the session, and with it the host.
TEST_F(HookHostTest, MalformedMessageEndsTheHost)
{
    struct Case {
        DWORD length;
        uint32_t magic;
    } cases[] = {{17, PlvHook::Magic}, {16, 0x50564C50}, {8, PlvHook::Magic}};
    for (const Case& c : cases) {
        host = std::make_unique<HostThread>();
        ASSERT_TRUE(WaitFor([] { return WaitNamedPipeW(PlvHook::PipeName().c_str(), 0) != FALSE; })) << c.length;
        HANDLE pipe = PlvHook::OpenHostPipe();
        ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
        unsigned char bytes[17] = {};
        PlvHook::HookMessage ready = {c.magic, PlvHook::CodeReady, 0, 0};
        memcpy(bytes, &ready, 16);
        DWORD written = 0;
        OVERLAPPED overlapped = {};
        overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!WriteFile(pipe, bytes, c.length, nullptr, &overlapped))
            GetOverlappedResult(pipe, &overlapped, &written, TRUE);
        CloseHandle(overlapped.hEvent);
        EXPECT_EQ(host->Join(), 0) << c.length;
        host.reset();
        CloseHandle(pipe);
        std::string log = NewLog();
        EXPECT_EQ(log.find("armed (ui ready)"), std::string::npos) << "never acted on: " << c.length;
        // Else it ends only when its two minutes without a menu are over, and says so.
        EXPECT_EQ(log.find("no UI in"), std::string::npos) << "ended by the message: " << c.length;
    }
}

TEST_F(HookHostTest, SecondHostAndStrangersAreRefused)
{
    host = std::make_unique<HostThread>();
    ASSERT_TRUE(WaitFor([] { return WaitNamedPipeW(PlvHook::PipeName().c_str(), 0) != FALSE; }));
    // In this process and in another: the host's mutex says no.
    EXPECT_EQ(PlvHook::HostRun({}), 3);
    PlvTestSupport::RunResult second = PlvTestSupport::RunPilvandor(L"-hook", 10000);
    EXPECT_TRUE(second.started);
    EXPECT_EQ(second.exitCode, 3u);

    // Another program at the menu's end: cut off without a word, and the host listens again.
    PlvTestSupport::RunResult stranger =
        PlvTestSupport::RunProgram(PlvTestSupport::BuiltProgram(L"plv_pipe_peer.exe"), L"client", 10000);
    EXPECT_EQ(stranger.exitCode, 0u);
    EXPECT_TRUE(LogHas("pipe: client pid ")) << NewLog();
    EXPECT_TRUE(LogHas("refused (another program)")) << NewLog();
    ConnectArmed();
}

// Programs connecting in turn, each with a pid of its own: a few lines and a count, never a line
// each, so that no flood moves the host's history out of the log.
TEST_F(HookHostTest, StrangersConnectingInTurnAreCountedNotEachWritten)
{
    host = std::make_unique<HostThread>();
    ASSERT_TRUE(WaitFor([] { return WaitNamedPipeW(PlvHook::PipeName().c_str(), 0) != FALSE; }));
    const int strangers = 8;
    for (int i = 0; i < strangers; i++) {
        PlvTestSupport::RunResult stranger =
            PlvTestSupport::RunProgram(PlvTestSupport::BuiltProgram(L"plv_pipe_peer.exe"), L"client", 10000);
        ASSERT_EQ(stranger.exitCode, 0u);
    }
    ConnectArmed(); // the host took every refusal before it took the menu
    PlvLog::WriteCounts();
    const std::string log = NewLog();
    int written = 0;
    for (size_t at = log.find("pipe: client pid "); at != std::string::npos; at = log.find("pipe: client pid ", at + 1))
        written++;
    int counted = 0;
    const std::string countLine = " more lines of \"pipe: client refused (another program)\" not written)";
    const size_t count = log.find(countLine);
    if (count != std::string::npos)
        counted = atoi(log.c_str() + log.rfind('(', count) + 1);
    EXPECT_LE(written, 3) << log;
    EXPECT_EQ(written + counted, strangers) << log;
}

TEST_F(HookHostTest, MenuRefusesAServerThatIsNotTheProgram)
{
    const wchar_t* eventName = L"Local\\PlvTestPipePeerQuit";
    HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, eventName);
    std::wstring program = PlvTestSupport::BuiltProgram(L"plv_pipe_peer.exe");
    std::wstring command = L"\"" + program + L"\" server " + eventName;
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    ASSERT_TRUE(WaitFor([] { return WaitNamedPipeW(PlvHook::PipeName().c_str(), 0) != FALSE; }));
    std::wstring error;
    EXPECT_FALSE(PlvHook::ConnectToHost(menu, MsgRequest, error));
    EXPECT_EQ(error, L"the program answering it is not TAVIK Start Menu");
    std::string log = NewLog();
    EXPECT_NE(log.find("refused (another program)"), std::string::npos) << log;
    EXPECT_NE(log.find("connect failed: the program answering it is not TAVIK Start Menu (task run=0)"), std::string::npos)
        << log;
    SetEvent(quit);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(quit);
}

TEST_F(HookHostTest, BrokenPipeReachesTheMenuAndDisconnectPostsNothing)
{
    ConnectArmed();
    // A stop of our own says nothing.
    PlvHook::Disconnect();
    EXPECT_FALSE(PlvHook::IsConnected());
    EXPECT_EQ(host->Join(), 0) << "the menu went: the host ends";
    host.reset();
    EXPECT_TRUE(LogHas("disarmed (ui gone)")) << NewLog();
    EXPECT_EQ(Next(300).code, 0u);
    // Sending while not connected writes and logs nothing.
    size_t before = ReadLog().size();
    PlvHook::SendToHost(PlvHook::CodeReady, 0, 0);
    EXPECT_EQ(ReadLog().size(), before);

    // The host going away breaks the pipe: the reader posts 65537.
    ConnectArmed();
    PlvHook::SendToHost(PlvHook::CodeQuit, 0, 0);
    EXPECT_EQ(host->Join(), 0);
    host.reset();
    Request broken = Next();
    EXPECT_EQ(broken.code, PlvHook::PipeBroken);
    EXPECT_EQ(broken.value, 0);
    EXPECT_TRUE(PlvHook::IsConnected()) << "the handle stays until the watchdog disconnects";
}

TEST(HookHostAlone, EndsWhenNoMenuComes)
{
    size_t start = ReadLog().size();
    DWORD began = GetTickCount();
    PlvHook::HostOptions options;
    options.noMenuLimitMs = 1500;
    EXPECT_EQ(PlvHook::HostRun(options), 0);
    EXPECT_GE(GetTickCount() - began, 1400u);
    std::string log = ReadLog().substr(start);
    EXPECT_NE(log.find("start elevated="), std::string::npos) << log;
    EXPECT_NE(log.find("no UI in 120 s -> end"), std::string::npos) << log;
    EXPECT_NE(log.find("stop rc=0"), std::string::npos) << log;
}

} // namespace

namespace {

// The host tells its own injected keys by the tag in their extra information: it must arrive.
ULONG_PTR seenTag = 0;
LRESULT CALLBACK TagProbe(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    if (code == HC_ACTION && key->vkCode == PlvHook::DummyKey)
        seenTag = key->dwExtraInfo;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(InjectedKeys, TagReachesTheLowLevelHook)
{
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, TagProbe, GetModuleHandleW(nullptr), 0);
    ASSERT_NE(hook, nullptr);
    INPUT keys[2] = {PlvHook::TaggedKey(PlvHook::DummyKey, false, PlvHook::TagPlv3),
                     PlvHook::TaggedKey(PlvHook::DummyKey, true, PlvHook::TagPlv3)};
    ASSERT_EQ(SendInput(2, keys, sizeof(INPUT)), 2u);
    DWORD start = GetTickCount();
    while (seenTag == 0 && GetTickCount() - start < 2000) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        Sleep(5);
    }
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(seenTag, PlvHook::TagPlv3);
}

} // namespace
