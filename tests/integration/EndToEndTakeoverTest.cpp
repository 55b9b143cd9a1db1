// The Start-button takeover as the user meets it: the hook host and the menu run as their own
// processes in Wine's shell desktop, and the Windows key and clicks come from the X server
// through xdotool, as a person's would.
#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "base/App.h"
#include "base/Log.h"
#include "base/Sync.h"
#include "integration/HookKeys.h"
#include "integration/HookPipe.h"
#include "panels/LeftUser.h"
#include "panels/Tabs.h"
#include "programs/items/ProgramsRoots.h"

#include "HookTestSupport.h"
#include "PictureBytes.h"
#include "Support.h"
#include "tests/app/MainWindowSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

using namespace PlvHookTest;

namespace {

std::wstring Exe()
{
    return PlvTestSupport::BuiltProgram(L"Pilvandor.exe");
}

HWND MenuWindow()
{
    return FindWindowW(MainWindow::ClassName, PlvApp::ProductName);
}

bool MenuVisible()
{
    HWND window = MenuWindow();
    return window && IsWindowVisible(window);
}

std::string Pid(const char* prefix, DWORD pid)
{
    return prefix + std::to_string(pid);
}

// Suspends or resumes one thread: the menu's UI thread standing still is a menu that hangs
// while its pipe reader still takes the host's requests.
bool SetThreadSuspended(DWORD threadId, bool suspend)
{
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId);
    if (!thread)
        return false;
    DWORD result = suspend ? SuspendThread(thread) : ResumeThread(thread);
    CloseHandle(thread);
    return result != static_cast<DWORD>(-1);
}

// Answers every "TAVIK Start Menu" box with Enter until the process ends; texts gets what they said.
DWORD AnswerBoxesUntilEnd(Background& run, std::vector<std::wstring>& texts, DWORD timeoutMs = 30000)
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        DWORD code = run.Wait(25);
        if (code != STILL_ACTIVE)
            return code;
        PlvMainWindowTest::AnswerBox(texts);
    }
    return STILL_ACTIVE;
}

// The keys the system has down, "65 160 ", or nothing.
std::string KeysDown()
{
    std::string down;
    for (int vk = 1; vk < 256; vk++)
        if (GetAsyncKeyState(vk) & 0x8000)
            down += std::to_string(vk) + " ";
    return down;
}

// Wine's own Start popup, when something opened it.
void CloseWineStartPopup()
{
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (popup && IsWindowVisible(popup)) {
        PlvMainWindowTest::XdotoolAndWait(L"key Escape");
        WaitFor([&] { return !IsWindowVisible(popup); }, 2000);
    }
}

class Takeover : public testing::Test {
protected:
    LogMark mark;
    HANDLE buttonQuit = nullptr;
    std::unique_ptr<Background> button, host, menu, notepad;
    HWND note = nullptr, noteEdit = nullptr; // Notepad's window and its edit

    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
    }
    // The test's "Start" window in Wine's taskbar, where the host looks for the button.
    void PutStartButton()
    {
        const wchar_t* eventName = L"Local\\PlvTakeoverStartButton";
        buttonQuit = CreateEventW(nullptr, TRUE, FALSE, eventName);
        button = std::make_unique<Background>(PlvTestSupport::BuiltProgram(L"plv_start_button.exe"), eventName);
        ASSERT_TRUE(WaitFor([] { return StartWindow() != nullptr; }));
    }
    void TearDown() override
    {
        notepad.reset();
        if (menu)
            menu->End();
        if (host) {
            EXPECT_EQ(host->Wait(8000), 0u) << "the host ends with its menu: " << mark.Text();
        }
        host.reset();
        menu.reset();
        if (buttonQuit) {
            SetEvent(buttonQuit);
            if (button)
                button->Wait(5000);
            CloseHandle(buttonQuit);
        }
        button.reset();
        CloseWineStartPopup();
    }

    static HWND StartWindow()
    {
        HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
        return tray ? FindWindowExW(tray, nullptr, L"Start", nullptr) : nullptr;
    }
    bool LogHas(const std::string& text, DWORD timeoutMs = 8000)
    {
        return WaitFor([&] { return mark.Has(text); }, timeoutMs);
    }
    void StartHost()
    {
        host = std::make_unique<Background>(Exe(), L"-hook");
        ASSERT_TRUE(host->Started());
        ASSERT_TRUE(LogHas("hooks keyboard=1 mouse=1")) << mark.Text();
    }
    // The menu as tools/start.sh starts it after the host: connected, armed and hidden.
    void StartMenu()
    {
        menu = std::make_unique<Background>(Exe(), L"-deelevated");
        ASSERT_TRUE(menu->Started());
        ASSERT_TRUE(LogHas("ready (hidden until a trigger)", 15000)) << mark.Text();
        ASSERT_TRUE(LogHas("armed (ui ready)")) << mark.Text();
        std::string log = mark.Text();
        EXPECT_NE(log.find(Pid("ui connected pid=", menu->Pid())), std::string::npos) << log;
        EXPECT_NE(log.find("connected (task run=0)"), std::string::npos) << log;
        ASSERT_TRUE(WaitFor([] { return MenuWindow() != nullptr; }));
        EXPECT_FALSE(MenuVisible());
    }
    // The host and the menu up, and Notepad in front of them.
    void StartWithNotepad()
    {
        PutStartButton();
        StartHost();
        StartMenu();
        notepad = std::make_unique<Background>(L"C:\\windows\\system32\\notepad.exe", L"");
        ASSERT_TRUE(notepad->Started());
        ASSERT_TRUE(WaitFor([&] { return (note = FindWindowW(L"Notepad", nullptr)) && IsWindowVisible(note); }, 15000));
        noteEdit = FindWindowExW(note, nullptr, L"Edit", nullptr);
        ASSERT_NE(noteEdit, nullptr);
    }
    // Notepad in front again, clicked where it lost the foreground.
    void NotepadInFront()
    {
        if (WaitFor([&] { return GetForegroundWindow() == note; }, 1000))
            return;
        RECT rect = {};
        GetWindowRect(noteEdit, &rect);
        ASSERT_TRUE(PlvMainWindowTest::ClickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}));
        ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == note; }, 5000)) << "Notepad in front";
    }
    void Key(const wchar_t* keys) { ASSERT_TRUE(PlvMainWindowTest::XdotoolAndWait(std::wstring(L"key ") + keys)); }
    // The menu's window, or a box of its own, is in front.
    bool MenuInFront() const
    {
        DWORD owner = 0;
        GetWindowThreadProcessId(GetForegroundWindow(), &owner);
        return menu && owner == menu->Pid();
    }
    // The Windows key through the host until the menu is hidden. Each press waits for the host's
    // request for it and for the menu's answer to that very request, however long a busy machine
    // takes: a show's "shown front=", written once the show was on the screen, answers no later
    // key, and a key pressed again too soon reaches the menu after the hide and shows it again, in
    // front of what the test does next. A menu shown without the foreground is first shown in
    // front; a key lost before any hook is pressed again; a host that gave up on a slow answer is
    // armed again before the next key.
    bool HideByKey()
    {
        for (int tries = 0; tries < 3 && MenuVisible(); tries++) {
            const bool hides = MenuInFront();
            LogMark road;
            if (!PlvMainWindowTest::XdotoolAndWait(L"key super"))
                return false;
            std::string seq;
            if (!WaitFor([&] { return !(seq = RequestOf(road.Text())).empty(); }, 10000))
                continue;
            if (!hides) {
                WaitFor([&] { return MenuInFront(); }, 10000);
                continue;
            }
            const bool hidden =
                WaitFor([&] { return road.Has("seq " + seq + " hidden") && !MenuVisible(); }, 10000);
            if (road.Has("disarmed (no ack)") && !WaitFor([&] { return road.Has("armed (ui alive again)"); }, 10000))
                return false;
            if (hidden)
                return true;
        }
        return !MenuVisible();
    }
    // The number of the first request the host sent for the Windows key in a log's text, or nothing.
    static std::string RequestOf(const std::string& log)
    {
        const std::string sent = "trigger=win seq=";
        const size_t at = log.find(sent);
        if (at == std::string::npos)
            return {};
        const size_t digits = at + sent.size();
        return log.substr(digits, log.find_first_not_of("0123456789", digits) - digits);
    }
};

TEST_F(Takeover, WindowsKeyAndStartButtonShowAndHideTheMenu)
{
    PutStartButton();
    StartHost();
    EXPECT_TRUE(mark.Has("button=hwnd")) << "the host found the test's Start window: " << mark.Text();
    StartMenu();

    // One host per session.
    PlvTestSupport::RunResult second = PlvTestSupport::RunPilvandor(L"-hook", 10000);
    EXPECT_EQ(second.exitCode, 3u);

    Key(L"super");
    ASSERT_TRUE(WaitFor(MenuVisible)) << mark.Text();
    EXPECT_TRUE(LogHas("trigger=win seq=1 toggle")) << mark.Text();
    EXPECT_TRUE(LogHas("shown front=")) << mark.Text();
    Sleep(500); // painted
    RECT rect = {};
    GetWindowRect(MenuWindow(), &rect);
    auto shown = PlvMainWindowTest::Screenshot::Take(rect, nullptr);

    Key(L"super");
    ASSERT_TRUE(WaitFor([] { return !MenuVisible(); })) << mark.Text();
    EXPECT_TRUE(LogHas("seq 2 hidden")) << mark.Text();
    // The screen where the menu was comes to differ from what it showed, once what lay behind it
    // has painted itself again.
    ASSERT_TRUE(shown.Valid());
    int differing = 0, total = 0;
    WaitFor([&] {
        auto gone = PlvMainWindowTest::Screenshot::Take(rect, nullptr);
        differing = total = 0;
        for (int y = 0; gone.Valid() && y < shown.Height(); y += 4) {
            for (int x = 0; x < shown.Width(); x += 4) {
                total++;
                differing += shown.At(x, y) != gone.At(x, y) ? 1 : 0;
            }
        }
        return total > 0 && differing > total / 2;
    });
    EXPECT_GT(total, 0) << "a screenshot where the menu was";
    EXPECT_GT(differing, total / 2) << "the menu was on the screen";

    // A click on the Start button in the taskbar.
    RECT start = {};
    GetWindowRect(StartWindow(), &start);
    ASSERT_TRUE(PlvMainWindowTest::XdotoolAndWait(L"mousemove " + std::to_wstring((start.left + start.right) / 2) +
                                                  L" " + std::to_wstring((start.top + start.bottom) / 2) +
                                                  L" click 1"));
    ASSERT_TRUE(WaitFor(MenuVisible)) << mark.Text();
    EXPECT_TRUE(LogHas("trigger=click seq=3 toggle")) << mark.Text();
    Key(L"super");
    ASSERT_TRUE(WaitFor([] { return !MenuVisible(); })) << mark.Text();

    // Starting the menu again shows the running one.
    PlvTestSupport::RunResult again = PlvTestSupport::RunPilvandor(L"-deelevated", 15000);
    EXPECT_EQ(again.exitCode, 0u);
    EXPECT_TRUE(WaitFor(MenuVisible)) << mark.Text();
    EXPECT_TRUE(LogHas("another menu runs: asked it to show itself")) << mark.Text();
    EXPECT_FALSE(mark.Has("no ack")) << mark.Text();

    // The menu going away ends the host.
    menu->End();
    EXPECT_EQ(host->Wait(8000), 0u);
    EXPECT_TRUE(LogHas("disarmed (ui gone)")) << mark.Text();
    EXPECT_TRUE(LogHas("stop rc=0")) << mark.Text();
}

// A menu whose threads stand still: the host waits 1000 ms, gives the key to Windows' own Start
// and stops catching; the menu, running again, only answers and says it is alive.
TEST_F(Takeover, HungMenuHandsTheKeyToWindowsUntilItIsAliveAgain)
{
    StartHost();
    StartMenu();
    DWORD uiThread = GetWindowThreadProcessId(MenuWindow(), nullptr);
    ASSERT_TRUE(SetThreadSuspended(uiThread, true));
    Key(L"super");
    bool handedOver = LogHas("no ack for seq 1 in 1000 ms: the UI is hung", 6000);
    // What Wine's shell does with the host's request for Windows' own Start.
    bool popup = WaitFor([] { return IsWindowVisible(FindWindowW(L"#32768", nullptr)) != FALSE; }, 1000);
    printf("Wine's Start popup after the hand-over: %d\n", popup ? 1 : 0);
    EXPECT_TRUE(SetThreadSuspended(uiThread, false));
    ASSERT_TRUE(handedOver) << mark.Text();
    EXPECT_TRUE(mark.Has("disarmed (no ack)")) << mark.Text();
    EXPECT_TRUE(mark.Has("Windows' own Start (SC_TASKLIST posted=")) << mark.Text();
    EXPECT_TRUE(LogHas("armed (ui alive again)")) << mark.Text();
    std::string log = mark.Text();
    EXPECT_NE(log.find("seq 1 came "), std::string::npos) << log;
    EXPECT_NE(log.find("host disarmed -> alive"), std::string::npos) << log;
    EXPECT_FALSE(MenuVisible()) << "a late request opens nothing";
    CloseWineStartPopup();

    Key(L"super");
    EXPECT_TRUE(WaitFor(MenuVisible)) << mark.Text();
    EXPECT_TRUE(LogHas("trigger=win seq=2 toggle")) << mark.Text();
}

// Another copy of the program is refused by the host and says it cannot take over; the real
// one connects afterwards.
TEST_F(Takeover, CopyFromAnotherFolderIsRefused)
{
    PlvTestSupport::TempFolder folder;
    std::wstring copy = folder.Path() + L"\\Pilvandor.exe";
    ASSERT_TRUE(CopyFileW(Exe().c_str(), copy.c_str(), FALSE));
    StartHost();

    Background stranger(copy, L"-deelevated");
    ASSERT_TRUE(stranger.Started());
    std::vector<std::wstring> boxes;
    EXPECT_EQ(AnswerBoxesUntilEnd(stranger, boxes), 2u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"TAVIK Start Menu cannot replace the Windows Start menu: the program answering it is not "
                        L"TAVIK Start Menu.\n\nReinstall TAVIK Start Menu, or start it with -float.");
    std::string log = mark.Text();
    EXPECT_NE(log.find(Pid("pipe: client pid ", stranger.Pid()) + " refused (another program)"), std::string::npos)
        << log;
    EXPECT_NE(log.find("pipe server pid "), std::string::npos) << log;
    EXPECT_NE(log.find("connect failed: the program answering it is not TAVIK Start Menu (task run=0)"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("ui connected"), std::string::npos) << log;

    StartMenu();
}

// Neither host nor start-up task: the menu tries the task, says so and ends with 2.
TEST_F(Takeover, WithoutHostAndTaskTheMenuSaysSoAndEnds)
{
    Background alone(Exe(), L"-deelevated");
    std::vector<std::wstring> boxes;
    EXPECT_EQ(AnswerBoxesUntilEnd(alone, boxes), 2u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].find(L"TAVIK Start Menu cannot replace the Windows Start menu: its start-up task is missing."),
              0u);
    EXPECT_TRUE(mark.Has("no host and its start-up task is missing")) << mark.Text();
}

// A shortcut at link to the marker program, which appends a line to the counter file at each start.
void WriteMarkerShortcut(const std::wstring& link, const std::wstring& counter)
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    EXPECT_TRUE(PlvTestSupport::WriteShortcut(link, PlvTestSupport::BuiltProgram(L"plv_marker.exe"),
                                              L"-append \"" + counter + L"\""));
    if (SUCCEEDED(com))
        CoUninitialize();
}

// A forced shortcut whose keys another program holds goes to the host, which catches the keys
// before anyone else and has the menu start the program; a forced shortcut that Windows gives
// is registered by the menu itself and never sent.
TEST_F(Takeover, ForcedShortcutIsCaughtByTheHostAndStartsItsProgram)
{
    const uint16_t held = (HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 | 'Y';
    // The other program: this test holds the keys for as long as it runs.
    ASSERT_TRUE(RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_ALT, 'Y'));
    PlvTestSupport::TempFolder folder;
    const std::wstring counter = folder.Path() + L"\\starts.txt";
    const std::wstring link = folder.Path() + L"\\Forced.lnk";
    const std::wstring freeLink = folder.Path() + L"\\Free.lnk";
    WriteMarkerShortcut(link, counter);
    PlvTestSupport::RunTest(L"hotkey force \"" + link + L"\" ctrl+alt+y", 0);
    PlvTestSupport::RunTest(L"hotkey force \"" + freeLink + L"\" ctrl+alt+u", 0);

    PutStartButton();
    StartHost();
    StartMenu();
    char armed[64];
    std::snprintf(armed, sizeof armed, "forced shortcut 0x%04x armed", static_cast<unsigned>(held));
    EXPECT_TRUE(LogHas(armed)) << mark.Text();
    EXPECT_FALSE(mark.Has("forced shortcut 0x0655")) << "Windows gave Ctrl+Alt+U: " << mark.Text();

    Key(L"ctrl+alt+y");
    EXPECT_TRUE(LogHas("swallowed: ui told=1")) << mark.Text();
    EXPECT_TRUE(WaitFor([&] { return PlvTestSupport::ReadFileBytes(counter).find("started") != std::string::npos; }))
        << "the program did not start: " << mark.Text();
    UnregisterHotKey(nullptr, 7);
}

// The time the older log was last written, or zero when there is none: a rotation changes it.
ULONGLONG OldLogStamp()
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(PlvLog::LogPath(true).c_str(), GetFileExInfoStandard, &data))
        return 0;
    return static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

// Any program of the desktop can post the menu's request message. The menu acts only on what its
// own pipe reader queued: posted requests to drop the host, show, hide, answer "alive" and start a
// forced shortcut do nothing, a flood of them leaves the window answering and the log in place, and
// the Windows key still goes the real road.
TEST_F(Takeover, RequestsPostedByAnotherProgramDoNothing)
{
    PlvTestSupport::TempFolder folder;
    const std::wstring counter = folder.Path() + L"\\starts.txt";
    const std::wstring link = folder.Path() + L"\\Forced.lnk";
    WriteMarkerShortcut(link, counter);
    const uint16_t forced = (HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 | 'Y';
    ASSERT_TRUE(RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_ALT, 'Y')); // so that the host, not Windows, takes it
    PlvTestSupport::RunTest(L"hotkey force \"" + link + L"\" ctrl+alt+y", 0);

    PutStartButton();
    StartHost();
    StartMenu();
    const HWND window = MenuWindow();
    const UINT request = MainWindow::MsgHostRequest;
    const struct {
        WPARAM code;
        LPARAM value;
    } posts[] = {{PlvHook::PipeBroken, 0}, {PlvHook::CodeShow, 1}, {PlvHook::CodeToggle, 2},
                 {PlvHook::CodeNoAck, 3},  {PlvHook::CodeForcedShortcut, forced}, {PlvHook::CodeToggle, 4}};
    for (const auto& post : posts)
        ASSERT_TRUE(PostMessageW(window, request, post.code, post.value));
    // Posted after them, a second start's show request is handled after them.
    LogMark posting;
    ASSERT_TRUE(PostMessageW(window, PlvApp::ShowMessageId(), 0, 0));
    ASSERT_TRUE(WaitFor(MenuVisible)) << mark.Text();
    WaitFor([] { return false; }, 300); // a program the shortcut had started would have written by now
    std::string log = posting.Text();
    for (const char* line : {"host lost", "host disarmed -> alive", "hidden", "seq ", "no ack", "disarmed"})
        EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(PlvTestSupport::ReadFileBytes(counter), "") << "the forced shortcut's program started";
    // The host still has its menu: the Windows key goes the real road.
    ASSERT_TRUE(HideByKey()) << mark.Text();

    // How the window answers without a flood, on this machine now.
    DWORD lateMs = 100;
    auto probe = [&](DWORD& slowest) {
        DWORD_PTR result = 0;
        const DWORD start = GetTickCount();
        const bool answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result) != 0;
        const DWORD took = GetTickCount() - start;
        slowest = std::max(slowest, took);
        return answered && took <= lateMs;
    };
    DWORD calmSlowest = 0;
    for (int i = 0; i < 200; i++) {
        probe(calmSlowest);
        Sleep(5);
    }
    // The flood is allowed what the machine's other work made the calm window wait.
    lateMs = std::max<DWORD>(lateMs, calmSlowest);

    // A flood: the window answers a message sent from here within 100 ms, or the longest it took without
    // the flood, all along (but for the odd moment the machine's other work takes), and the log stays
    // where it is.
    const ULONGLONG oldLog = OldLogStamp();
    const size_t logBefore = PlvTestSupport::ReadFileBytes(PlvLog::LogPath(false)).size();
    std::atomic<bool> flooding{true};
    std::atomic<int> posted{0};
    PlvSync::Thread flood([&] {
        const WPARAM codes[] = {PlvHook::CodeNoAck, PlvHook::CodeToggle, PlvHook::CodeShow, PlvHook::PipeBroken, 99};
        for (int i = 0; i < 10000; i++)
            posted += PostMessageW(window, request, codes[i % 5], i) ? 1 : 0;
        // Handled once every post before it was.
        PostMessageW(window, PlvApp::ShowMessageId(), 0, 0);
        flooding = false;
    });
    DWORD slowest = 0;
    int probes = 0, late = 0;
    const DWORD floodStart = GetTickCount();
    while (flooding || !MenuVisible()) {
        late += probe(slowest) ? 0 : 1;
        probes++;
        if (GetTickCount() - floodStart > 120000)
            break;
        Sleep(5);
    }
    flood.join();
    printf("flood: %d posts handled in %lu ms; of %d probes %d took over %lu ms, the slowest %lu ms (%lu ms without "
           "a flood)\n",
           posted.load(), GetTickCount() - floodStart, probes, late, lateMs, slowest, calmSlowest);
    EXPECT_GT(posted.load(), 1000);
    EXPECT_TRUE(MenuVisible()) << "the flood was not handled within 120 s";
    EXPECT_LE(late * 100, probes) << "more than one probe in a hundred waited over " << lateMs << " ms; the slowest "
                                  << slowest;
    EXPECT_LT(slowest, std::max<DWORD>(1000, calmSlowest + 100)) << calmSlowest << " ms without a flood";
    EXPECT_TRUE(HideByKey()) << "the real road after the flood: " << mark.Text();
    EXPECT_EQ(OldLogStamp(), oldLog) << "the log was moved aside";
    const size_t logAfter = PlvTestSupport::ReadFileBytes(PlvLog::LogPath(false)).size();
    EXPECT_GE(logAfter, logBefore);
    EXPECT_LT(logAfter - logBefore, 64u * 1024u) << mark.Text().substr(0, 4000);
    EXPECT_FALSE(mark.Has("no ack")) << mark.Text();
    EXPECT_FALSE(mark.Has("host lost")) << mark.Text();

    // The host's own request still starts the forced shortcut's program.
    Key(L"ctrl+alt+y");
    EXPECT_TRUE(WaitFor([&] { return PlvTestSupport::ReadFileBytes(counter).find("started") != std::string::npos; }))
        << "the program did not start: " << mark.Text();
    UnregisterHotKey(nullptr, 7);
}

// A restore cut off by a killed copy is rolled back at the next start, and the box that says so
// waits for the user as long as they like. Meanwhile the menu's window exists and answers the
// hook host, which therefore keeps its menu: the Windows key works with the box open.
TEST_F(Takeover, TheRecoveryBoxAtStartKeepsTheHostsMenuAnswering)
{
    PlvTestSupport::TempFolder folder;
    const std::wstring backup = folder.Path() + L"\\gone.txt"; // unreadable: the box says so
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\RestoreUnderWay", L"Backup", REG_SZ,
                              backup.c_str(), static_cast<DWORD>((backup.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    StartHost();
    menu = std::make_unique<Background>(Exe(), L"-deelevated");
    ASSERT_TRUE(menu->Started());
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = FindWindowW(L"#32770", PlvApp::ProductName)) && IsWindowVisible(box); },
                        15000))
        << mark.Text();
    ASSERT_TRUE(LogHas("armed (ui ready)")) << "the host has its menu while the box waits: " << mark.Text();
    EXPECT_TRUE(mark.Has(Pid("ui connected pid=", menu->Pid()))) << mark.Text();
    EXPECT_EQ(GetWindow(box, GW_OWNER), MenuWindow()) << "the box belongs to the menu's window";

    // The host's request is answered from inside the box's wait: the menu shows, nothing is late.
    Key(L"super");
    EXPECT_TRUE(LogHas("trigger=win seq=1 toggle")) << mark.Text();
    EXPECT_TRUE(WaitFor(MenuVisible)) << mark.Text();
    EXPECT_TRUE(LogHas("shown front=")) << mark.Text();
    EXPECT_TRUE(IsWindow(box)) << "the box still waits";
    EXPECT_FALSE(mark.Has("no ack")) << mark.Text();

    std::vector<std::wstring> texts;
    PlvMainWindowTest::AnswerBox(texts);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].find(L"A restore or merge of the settings was cut off before it ended"), 0u) << texts[0];
    EXPECT_EQ(menu->Wait(0), static_cast<DWORD>(STILL_ACTIVE)) << "the menu goes on";
}

// Watches the keyboard from a low-level hook of the test's own: the letters and digits that reach
// the system's input from the X server, in their order, whatever the programs do with them.
class KeyWatch {
public:
    KeyWatch()
    {
        self = this;
        thread_ = PlvSync::Thread([this] {
            threadId_ = GetCurrentThreadId();
            HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, Proc, GetModuleHandleW(nullptr), 0);
            ready_ = true;
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0)
                DispatchMessageW(&message);
            if (hook)
                UnhookWindowsHookEx(hook);
        });
        while (!ready_)
            Sleep(5);
    }
    ~KeyWatch()
    {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
        self = nullptr;
    }
    KeyWatch(const KeyWatch&) = delete;
    KeyWatch& operator=(const KeyWatch&) = delete;
    // The letters (lower case) and digits pressed since the last call.
    std::wstring Take()
    {
        std::lock_guard<PlvSync::Lock> lock(lock_);
        std::wstring taken;
        taken.swap(typed_);
        return taken;
    }
    struct Event {
        DWORD vk;
        bool press;
        bool injected;
        DWORD time;    // its stamp
        DWORD arrived; // when this hook had it, by this machine's tick count
    };
    // Every key event since the last call, in the order they came.
    std::vector<Event> TakeRecord()
    {
        std::lock_guard<PlvSync::Lock> lock(lock_);
        std::vector<Event> taken;
        taken.swap(record_);
        return taken;
    }
    // The same, for a failure's message: "A0d@5120+3" is Shift's press stamped 5120 that reached this
    // hook 3 ms after its stamp by this machine's tick count, a leading '*' one injected.
    static std::string Text(const std::vector<Event>& events)
    {
        std::string text;
        for (const Event& event : events) {
            char one[32];
            snprintf(one, sizeof one, "%s%02lX%s@%lu+%lu ", event.injected ? "*" : "", static_cast<unsigned long>(event.vk),
                     event.press ? "d" : "u", static_cast<unsigned long>(event.time),
                     static_cast<unsigned long>(event.arrived - event.time));
            text += one;
        }
        return text;
    }
    std::string TakeEvents() { return Text(TakeRecord()); }

private:
    static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        if (code == HC_ACTION && self) {
            std::lock_guard<PlvSync::Lock> lock(self->lock_);
            self->record_.push_back({key->vkCode, (key->flags & LLKHF_UP) == 0, (key->flags & LLKHF_INJECTED) != 0,
                                     key->time, GetTickCount()});
        }
        if (code == HC_ACTION && self && wParam == WM_KEYDOWN && !(key->flags & LLKHF_INJECTED)) {
            const DWORD vk = key->vkCode;
            if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
                std::lock_guard<PlvSync::Lock> lock(self->lock_);
                self->typed_ += static_cast<wchar_t>(vk >= 'A' ? vk - 'A' + 'a' : vk);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline KeyWatch* self = nullptr;
    PlvSync::Thread thread_;
    std::atomic<DWORD> threadId_{0};
    std::atomic<bool> ready_{false};
    PlvSync::Lock lock_;
    std::wstring typed_;
    std::vector<Event> record_;
};

// What a run of key events types (Shift, letters and digits), or nothing where a key's release
// comes before its press.
std::wstring TypedBy(const std::vector<KeyWatch::Event>& events)
{
    std::wstring text;
    bool down[256] = {};
    for (const KeyWatch::Event& event : events) {
        const DWORD vk = event.vk & 0xFF;
        if (!event.press && !down[vk])
            return L"";
        down[vk] = event.press;
        if (event.press && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')))
            text += static_cast<wchar_t>(vk >= 'A' && !down[VK_LSHIFT] && !down[VK_RSHIFT] ? vk - 'A' + 'a' : vk);
    }
    return text;
}

// Under Wine the keys typed while the keyboard moves between two processes reach the hooks through
// both, often in another order than the one they were typed in; each carries the time it was
// typed, as the clock of the process that read it says, and a hook puts them back in order by
// those stamps. Where the two clocks are further apart than the keys, the stamps too tell another
// order, and no hook can know the true one. True when the stamps of the word's keys (after the last
// Windows key) do not type it.
// The word's keys as they reached the hooks from the X server: after the last Windows key, none
// injected.
std::vector<KeyWatch::Event> WordKeys(const std::vector<KeyWatch::Event>& events)
{
    std::vector<KeyWatch::Event> keys;
    for (const KeyWatch::Event& event : events) {
        if (event.injected)
            continue;
        if (event.vk == VK_LWIN || event.vk == VK_RWIN)
            keys.clear();
        else
            keys.push_back(event);
    }
    return keys;
}

bool StampedOutOfOrder(const std::vector<KeyWatch::Event>& events, const std::wstring& word)
{
    std::vector<KeyWatch::Event> keys = WordKeys(events);
    std::stable_sort(keys.begin(), keys.end(), [](const KeyWatch::Event& a, const KeyWatch::Event& b) {
        return static_cast<int32_t>(a.time - b.time) < 0;
    });
    return TypedBy(keys) != word;
}

// A hook that orders the keys by their stamps waits a while for keys typed before the ones it has
// (the host HoldMs); on a busy machine Wine hands some keys on from a process that stood still for
// longer. True when a key of the word reached the hooks more than limitMs after one stamped after
// it.
bool CameLate(const std::vector<KeyWatch::Event>& events, DWORD limitMs)
{
    const std::vector<KeyWatch::Event> keys = WordKeys(events);
    for (size_t i = 0; i < keys.size(); i++)
        for (size_t j = 0; j < i; j++)
            if (static_cast<int32_t>(keys[j].time - keys[i].time) > 0 && keys[i].arrived - keys[j].arrived > limitMs)
                return true;
    return false;
}

// Letters typed at once after the Windows key, with another program in front, go to the search box
// in their order and nowhere else: the first ones are typed before the menu is up, the next ones
// before the keyboard focus has followed it.
TEST_F(Takeover, LettersTypedRightAfterTheWindowsKeyReachTheSearchBox)
{
    ASSERT_NO_FATAL_FAILURE(StartWithNotepad());
    HWND edit = PlvMainWindowTest::SearchEdit(MenuWindow());
    ASSERT_NE(edit, nullptr);
    KeyWatch watch;

    std::vector<std::string> wrong;
    for (int i = 1; i <= 20; i++) {
        ASSERT_NO_FATAL_FAILURE(NotepadInFront());
        const std::wstring word = L"abc" + std::to_wstring(i);
        watch.Take();
        watch.TakeEvents();
        LogMark typed;
        ASSERT_TRUE(PlvMainWindowTest::XdotoolAndWait(L"key super type --delay 60 " + word));
        // Every key has reached the system's input and the search box shows the word, or some went
        // astray.
        std::wstring arrived;
        WaitFor(
            [&] {
                arrived += watch.Take();
                return arrived.size() >= word.size() && PlvMainWindowTest::EditText(edit) == word;
            },
            5000);
        arrived += watch.Take();
        const std::wstring got = PlvMainWindowTest::EditText(edit), lost = PlvMainWindowTest::EditText(noteEdit);
        if (got != word || !lost.empty())
            wrong.push_back(PlvTestSupport::Printable(word + L": reached the system \"" + arrived + L"\", search box \"" +
                                                      got + L"\", Notepad \"" + lost + L"\"") +
                            "\nkey events: " + watch.TakeEvents() + "\n" + typed.Text());
        SetWindowTextW(noteEdit, L"");
        ASSERT_TRUE(HideByKey()) << mark.Text();
    }
    const std::string all = PlvTestSupport::Joined(wrong);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of 20 words did not reach the search box whole:\n" << all;
}

// A shortcut to a program that the test names, laid under a name Windows takes for a device: written
// under a plain name, then renamed through the literal path (a plain "aux.lnk" is the serial device).
// Removed with its folder when the test ends.
class DeviceNamedShortcut {
public:
    DeviceNamedShortcut(const std::wstring& folder, const wchar_t* name, const std::wstring& target,
                        const std::wstring& arguments)
        : folder_(folder), path_(folder + L"\\" + name)
    {
        CreateDirectoryW(folder_.c_str(), nullptr);
        const std::wstring plain = folder_ + L"\\PlvFx plain.lnk";
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        made_ = PlvTestSupport::WriteShortcut(plain, target, arguments) &&
                MoveFileExW((L"\\\\?\\" + plain).c_str(), (L"\\\\?\\" + path_).c_str(), MOVEFILE_REPLACE_EXISTING);
        if (SUCCEEDED(com))
            CoUninitialize();
    }
    ~DeviceNamedShortcut()
    {
        DeleteFileW((L"\\\\?\\" + path_).c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    bool Made() const { return made_; }
    const std::wstring& Path() const { return path_; }

private:
    std::wstring folder_, path_;
    bool made_ = false;
};

// "aux.lnk" among the programs and pinned in the left panel: typed and started with Enter it starts
// its target (the shell is never handed the plain path, which is the serial device), and the menu
// answers its messages within a second and shows on the next Windows key (the key's way through a
// busy machine may take longer; a menu stuck on the device never shows).
TEST_F(Takeover, ADeviceNamedShortcutStartsItsTargetAndTheMenuKeepsAnswering)
{
    PlvTestSupport::TempFolder folder;
    const std::wstring counter = folder.Path() + L"\\starts.txt";
    std::wstring user, common;
    ProgramsView::ProgramsRoots(user, common);
    ASSERT_FALSE(user.empty());
    DeviceNamedShortcut aux(user + L"\\PlvFx Devices", L"aux.lnk", PlvTestSupport::BuiltProgram(L"plv_marker.exe"),
                            L"-append \"" + counter + L"\"");
    ASSERT_TRUE(aux.Made());
    ASSERT_TRUE(PlvLeftUser::WriteRows({{PlvLeftUser::RowFile, L"aux", aux.Path()}}));
    PutStartButton();
    StartHost();
    StartMenu();
    KeyWatch watch;

    Key(L"super");
    ASSERT_TRUE(WaitFor(MenuVisible)) << mark.Text();
    HWND edit = PlvMainWindowTest::SearchEdit(MenuWindow());
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(PlvMainWindowTest::XdotoolAndWait(L"type --delay 60 aux"));
    ASSERT_TRUE(WaitFor([&] { return PlvMainWindowTest::EditText(edit) == L"aux"; }))
        << "search box \"" << PlvTestSupport::Printable(PlvMainWindowTest::EditText(edit)) << "\", key events "
        << watch.TakeEvents() << "\n" << mark.Text();
    Key(L"Return");
    EXPECT_TRUE(WaitFor([&] { return PlvTestSupport::ReadFileBytes(counter).find("started") != std::string::npos; },
                        15000))
        << "the shortcut's target did not start: " << mark.Text();
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(MenuWindow(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer), 0);

    // The start hid the menu; the Windows key shows it again. Under Wine the key's press or its
    // release is now and then lost before any hook sees it while the X focus is with the program
    // just started: then the key is pressed again, as a user would.
    ASSERT_TRUE(WaitFor([] { return !MenuVisible(); })) << mark.Text();
    const auto reachedTheHooks = [](const std::string& events, const char* event) {
        return (" " + events).find(std::string(" ") + event + "@") != std::string::npos;
    };
    std::string events;
    bool shown = false;
    for (int tries = 0; tries < 3; tries++) {
        watch.TakeEvents();
        Key(L"super");
        shown = WaitFor(MenuVisible);
        const std::string these = watch.TakeEvents();
        events += these + "| ";
        if (shown || (reachedTheHooks(these, "5Bd") && reachedTheHooks(these, "5Bu")))
            break;
    }
    EXPECT_TRUE(shown) << mark.Text() << "key events of each try: " << events;
    EXPECT_FALSE(mark.Has("no ack")) << mark.Text();
}

// A small program whose only icon is one 12000x12000 PNG, pinned in the left panel and put in the bottom
// panel: the rows' icons are found off the UI thread and the program's measured before any extraction,
// so the menu is ready at once and answers the Windows key within a second.
TEST_F(Takeover, ARowOfAProgramWithAHugeIconLeavesTheMenuAnswering)
{
    PlvTestSupport::TempFolder folder;
    const std::wstring program = folder.Path() + L"\\Huge icon.exe";
    ASSERT_TRUE(PlvTestSupport::WriteBytes(
        program, PlvTestSupport::ProgramWithIcon(PlvTestSupport::ZeroPng(12000, 12000, 1, 0))));
    const PlvLeftUser::Row row{PlvLeftUser::RowFile, L"Huge icon", program};
    ASSERT_TRUE(PlvLeftUser::WriteRows({row}));
    std::vector<std::wstring> slots = PlvTabs::ReadOrder();
    slots.push_back(PlvTabs::NewFileEntryId(slots, row));
    ASSERT_TRUE(PlvTabs::WriteOrder(slots));
    PutStartButton();
    StartHost();
    StartMenu();

    Key(L"super");
    EXPECT_TRUE(WaitFor(MenuVisible, 1000)) << mark.Text();
    EXPECT_TRUE(LogHas("picture refused: " + PlvLog::Utf8(program) + " is 12000x12000")) << mark.Text();
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(MenuWindow(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer), 0);
    EXPECT_FALSE(mark.Has("no ack")) << mark.Text();
}

// Two quick Windows keys (the menu shows and hides again), then at once a word for the window in
// front, as in a hurry: every key reaches that window in the order it was typed, with its modifiers
// and its release, and the next Windows key shows the menu. A word that Wine spoiled before any hook
// saw it is left out of the comparison and counted: the test's own hook, which sees the keys before
// the host's, proves it (keys lost; stamps that type another word; a key handed on by a process
// that stood still, later than the host waits for it after a key typed after it).
TEST_F(Takeover, TwoQuickWindowsKeysThenAWordReachTheWindowInFrontWhole)
{
    ASSERT_NO_FATAL_FAILURE(StartWithNotepad());
    KeyWatch watch;

    std::vector<std::string> wrong;
    int tries = 0, compared = 0, lostByWine = 0, misstampedByWine = 0, lateByWine = 0;
    // Twenty words; more, up to forty, where Wine spoiled so many that fewer than five were compared.
    constexpr int Tries = 20, MostTries = 40, Wanted = 5;
    while (tries < Tries || (compared < Wanted && tries < MostTries)) {
        const int i = ++tries;
        ASSERT_NO_FATAL_FAILURE(NotepadInFront());
        ASSERT_TRUE(WaitFor([] { return !MenuVisible(); }, 5000)) << mark.Text();
        const std::wstring word = L"NotepadXyz" + std::to_wstring(i);
        const int pauseMs = (i * 7) % 31; // 0 to 30 ms after the second key
        wchar_t pause[16];
        swprintf(pause, 16, L"0.%03d", pauseMs);
        watch.Take();
        watch.TakeRecord();
        LogMark typed;
        // A letter every 15 ms: xdotool's type spends half its delay on each of a letter's events.
        ASSERT_TRUE(PlvMainWindowTest::XdotoolAndWait(L"key --delay 30 super super sleep " + std::wstring(pause) +
                                                      L" type --delay 30 " + word));
        std::wstring got;
        WaitFor([&] { return (got = PlvMainWindowTest::EditText(noteEdit)) == word && KeysDown().empty(); }, 5000);
        got = PlvMainWindowTest::EditText(noteEdit);
        const std::wstring arrived = watch.Take();
        const std::string down = KeysDown();
        const std::vector<KeyWatch::Event> events = watch.TakeRecord();
        const bool lost = arrived.size() < word.size();
        const bool misstamped = !lost && StampedOutOfOrder(events, word);
        const bool late = !lost && !misstamped && CameLate(events, PlvHook::HoldMs);
        lostByWine += lost ? 1 : 0;
        misstampedByWine += misstamped ? 1 : 0;
        lateByWine += late ? 1 : 0;
        const bool counted = !lost && !misstamped && !late;
        compared += counted ? 1 : 0;
        // Shown and hidden again by the menu itself.
        const bool menuHidden = WaitFor([] { return !MenuVisible(); }, 2000) && typed.Has(" hidden");
        // A key whose release Wine lost before any hook stays down whatever the host does.
        if ((counted && got != word) || (!lost && !down.empty()) || !menuHidden) {
            const std::wstring what = word + L" " + std::to_wstring(pauseMs) + L" ms after: reached the hooks \"" +
                                      arrived + L"\", Notepad \"" + got + L"\"" +
                                      (misstamped ? L" (stamped out of order: not compared)" : L"") +
                                      (late ? L" (came late: not compared)" : L"") +
                                      (lost ? L" (keys lost before any hook: not compared)" : L"");
            wrong.push_back(PlvTestSupport::Printable(what) + ", keys down: " + down +
                            (menuHidden ? "" : ", the menu did not show and hide") +
                            "\nkey events: " + KeyWatch::Text(events) + "\n" + typed.Text());
        }
        SetWindowTextW(noteEdit, L"");
        if (!menuHidden) {
            ASSERT_TRUE(HideByKey()) << mark.Text();
        }
    }
    const std::string all = PlvTestSupport::Joined(wrong);
    printf("of %d words, %d compared whole; Wine spoiled %d before any hook: %d lost keys, %d came stamped out of "
           "order, %d came late\n",
           tries, compared, tries - compared, lostByWine, misstampedByWine, lateByWine);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << tries << " words went wrong:\n" << all;
    EXPECT_GE(compared, Wanted) << "Wine spoiled " << tries - compared << " of " << tries << " words";

    // The next Windows key asks, and the menu shows.
    LogMark next;
    ASSERT_TRUE(PlvMainWindowTest::XdotoolAndWait(L"key super"));
    EXPECT_TRUE(WaitFor(MenuVisible, 5000)) << next.Text();
    EXPECT_TRUE(next.Has("toggle")) << next.Text();
    ASSERT_TRUE(HideByKey()) << mark.Text();
}

// Words typed with no gap at all after the Windows key, the menu not yet shown, reach its search box
// exactly, capitals and digits as typed, and nothing reaches the window in front; then Ctrl+Esc and
// letters 60 ms apart: the same, and no key is left down (Esc's press and release never reached the
// system, yet under Wine the menu takes the keyboard with Esc down).
TEST_F(Takeover, WordsTypedWithNoGapAfterTheWindowsKeyOrCtrlEscReachTheSearchBoxExactly)
{
    ASSERT_NO_FATAL_FAILURE(StartWithNotepad());
    HWND edit = PlvMainWindowTest::SearchEdit(MenuWindow());
    ASSERT_NE(edit, nullptr);
    KeyWatch watch;
    const wchar_t* const words[] = {L"Note", L"x7y2Z9", L"WordPad", L"Task7", L"Control12"};
    struct Try {
        const wchar_t* keys; // what xdotool types before the word
        const wchar_t* word;
    };
    std::vector<Try> tries;
    for (int round = 0; round < 2; round++)
        for (const wchar_t* word : words)
            tries.push_back({L"key --delay 0 super type --delay 0 ", word});
    // Esc held a moment, as a hand holds it: under Wine the menu takes the keyboard while it is down.
    for (const wchar_t* word : {L"note", L"word", L"task", L"cont", L"ab12"})
        tries.push_back({L"keydown ctrl keydown Escape sleep 0.1 keyup Escape keyup ctrl type --delay 60 ", word});

    std::vector<std::string> wrong;
    for (const Try& t : tries) {
        ASSERT_NO_FATAL_FAILURE(NotepadInFront());
        const std::wstring word = t.word;
        watch.TakeRecord();
        LogMark typed;
        ASSERT_TRUE(PlvMainWindowTest::XdotoolAndWait(std::wstring(t.keys) + word));
        WaitFor([&] { return PlvMainWindowTest::EditText(edit) == word && KeysDown().empty(); }, 5000);
        const std::wstring got = PlvMainWindowTest::EditText(edit), lost = PlvMainWindowTest::EditText(noteEdit);
        const std::string down = KeysDown();
        if (got != word || !lost.empty() || !down.empty())
            wrong.push_back(PlvTestSupport::Printable(std::wstring(t.keys) + word + L": search box \"" + got +
                                                      L"\", Notepad \"" + lost + L"\"") +
                            ", keys down: " + down + "\nkey events: " + watch.TakeEvents() + "\n" + typed.Text());
        SetWindowTextW(noteEdit, L"");
        ASSERT_TRUE(HideByKey()) << mark.Text();
    }
    const std::string all = PlvTestSupport::Joined(wrong);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << tries.size() << " words went wrong:\n" << all;
}


// Ctrl+Esc hides the menu while Ctrl is let go over the window in front, the next letters go there,
// and the letters of the next show are letters, not Ctrl+letters: the menu's own key state must not
// keep Ctrl down from the press it read before it hid.
TEST_F(Takeover, ACtrlLetGoAfterCtrlEscHidTheMenuLeavesTheNextShowsLettersPlain)
{
    ASSERT_NO_FATAL_FAILURE(StartWithNotepad());
    HWND edit = PlvMainWindowTest::SearchEdit(MenuWindow());
    ASSERT_NE(edit, nullptr);
    KeyWatch watch;
    std::vector<std::string> wrong;
    const wchar_t* const words[] = {L"WordPad", L"note", L"x7y2Z9"};
    for (int round = 0; round < 9; round++) {
        const std::wstring word = words[round % 3];
        ASSERT_NO_FATAL_FAILURE(NotepadInFront());
        // The menu has the keyboard once a letter typed reaches its search box.
        ASSERT_TRUE(PlvMainWindowTest::XdotoolAndWait(L"key super type a"));
        ASSERT_TRUE(WaitFor([&] { return PlvMainWindowTest::EditText(edit) == L"a"; }, 5000)) << mark.Text();
        watch.TakeRecord();
        ASSERT_TRUE(PlvMainWindowTest::XdotoolAndWait(
            L"keydown ctrl keydown Escape sleep 0.1 keyup Escape keyup ctrl type --delay 60 q7"));
        ASSERT_TRUE(WaitFor([&] { return !MenuVisible() && PlvMainWindowTest::EditText(noteEdit) == L"q7"; }, 5000))
            << PlvTestSupport::Printable(L"Notepad \"" + PlvMainWindowTest::EditText(noteEdit) + L"\", search box \"" +
                                         PlvMainWindowTest::EditText(edit) + L"\"")
            << ", menu visible " << MenuVisible() << ", keys down: " << KeysDown()
            << "\nkey events: " << watch.TakeEvents() << "\n" << mark.Text();
        SetWindowTextW(noteEdit, L"");

        watch.TakeRecord();
        LogMark typed;
        ASSERT_TRUE(PlvMainWindowTest::XdotoolAndWait(L"key super type --delay 0 " + word));
        WaitFor([&] { return PlvMainWindowTest::EditText(edit) == word; }, 5000);
        const std::wstring got = PlvMainWindowTest::EditText(edit), lost = PlvMainWindowTest::EditText(noteEdit);
        if (got != word || !lost.empty())
            wrong.push_back(PlvTestSupport::Printable(word + L": search box \"" + got + L"\", Notepad \"" + lost + L"\"") +
                            "\nkey events: " + watch.TakeEvents() + "\n" + typed.Text());
        SetWindowTextW(noteEdit, L"");
        ASSERT_TRUE(HideByKey()) << mark.Text();
    }
    const std::string all = PlvTestSupport::Joined(wrong);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of 9 words went wrong:\n" << all;
}

// The clipboard emptied, once no other program has it open.
bool EmptyClipboardNow()
{
    return WaitFor(
        [] {
            if (!OpenClipboard(nullptr))
                return false;
            const bool emptied = EmptyClipboard() != FALSE;
            CloseClipboard();
            return emptied;
        },
        2000);
}

// The clipboard's text, or "(busy)" while another program has it open.
std::wstring ClipboardText()
{
    std::wstring text;
    return PlvTestSupport::ReadClipboardText(text) ? text : L"(busy)";
}

// What a program copied since the clipboard's number was emptied: "(nothing)" while the number is
// the same, else the text once the program let go of the clipboard. The clipboard is not opened
// before the number changed: opened now and then, it would keep a copy out.
std::wstring CopiedSince(DWORD emptied, const std::wstring& expected)
{
    if (GetClipboardSequenceNumber() == emptied)
        return L"(nothing)";
    std::wstring copied;
    WaitFor([&] { return (copied = ClipboardText()) == expected; }, 2000);
    return copied;
}

// An edit's selection in another process, "0-12".
std::wstring Selection(HWND edit)
{
    DWORD_PTR both = 0;
    if (!SendMessageTimeoutW(edit, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &both))
        return L"(no answer)";
    return std::to_wstring(LOWORD(both)) + L"-" + std::to_wstring(HIWORD(both));
}

// Ctrl held down over Ctrl+Esc and over the letters typed after it, then let go: the window that
// gets the keyboard gets Ctrl+A and Ctrl+C, whatever window had it when Ctrl went down. With the menu
// shown over Notepad, Ctrl+Esc hides it and Notepad selects its text whole and copies it, with nothing
// typed, as it does with no menu at all; with the menu hidden, Ctrl+Esc shows it, its search box takes
// them and types nothing, and the letters typed once Ctrl is up are plain.
TEST_F(Takeover, CtrlHeldOverCtrlEscGoesWithTheLettersTypedWhileItIsHeld)
{
    ASSERT_NO_FATAL_FAILURE(StartWithNotepad());
    HWND edit = PlvMainWindowTest::SearchEdit(MenuWindow());
    ASSERT_NE(edit, nullptr);
    KeyWatch watch;
    // In a hurry (xdotool's 12 ms from key to key), and as slower hands type.
    const wchar_t* const paces[] = {L"keydown ctrl key Escape a c keyup ctrl",
                                    L"keydown ctrl sleep 0.1 key --delay 60 Escape a c sleep 0.06 keyup ctrl"};
    std::vector<std::string> wrong;
    constexpr int Rounds = 8;
    for (int round = 0; round < Rounds; round++) {
        const std::wstring ctrlEscAc = paces[round % 2];
        const std::wstring text = L"Plv copy " + std::to_wstring(round);
        const std::wstring whole = L"0-" + std::to_wstring(text.size());
        const std::wstring none = std::to_wstring(text.size()) + L"-" + std::to_wstring(text.size());

        // Shown over Notepad: Notepad gets them.
        ASSERT_NO_FATAL_FAILURE(NotepadInFront());
        SetWindowTextW(noteEdit, text.c_str());
        SendMessageW(noteEdit, EM_SETSEL, text.size(), text.size());
        ASSERT_TRUE(EmptyClipboardNow());
        DWORD emptied = GetClipboardSequenceNumber();
        // The menu has the keyboard once a letter typed reaches its search box.
        ASSERT_TRUE(PlvMainWindowTest::XdotoolAndWait(L"key super type a"));
        ASSERT_TRUE(WaitFor([&] { return PlvMainWindowTest::EditText(edit) == L"a"; }, 5000)) << mark.Text();
        watch.TakeRecord();
        LogMark hidden;
        ASSERT_TRUE(PlvMainWindowTest::XdotoolAndWait(ctrlEscAc));
        WaitFor([&] { return !MenuVisible() && GetClipboardSequenceNumber() != emptied && KeysDown().empty(); },
                5000);
        std::wstring got = PlvMainWindowTest::EditText(noteEdit), selected = Selection(noteEdit),
                     copied = CopiedSince(emptied, text);
        if (MenuVisible() || got != text || selected != whole || copied != text || !KeysDown().empty())
            wrong.push_back(PlvTestSupport::Printable(L"the menu shown: Notepad \"" + got + L"\" selected " +
                                                      selected + L", clipboard \"" + copied + L"\"") +
                            ", menu visible " + std::to_string(MenuVisible()) + ", keys down: " + KeysDown() +
                            "\nkey events: " + watch.TakeEvents() + "\n" + hidden.Text());

        // Hidden: the search box gets them, and Notepad nothing.
        ASSERT_NO_FATAL_FAILURE(NotepadInFront());
        SetWindowTextW(noteEdit, text.c_str());
        SendMessageW(noteEdit, EM_SETSEL, text.size(), text.size());
        ASSERT_TRUE(EmptyClipboardNow());
        emptied = GetClipboardSequenceNumber();
        watch.TakeRecord();
        LogMark shown;
        ASSERT_TRUE(PlvMainWindowTest::XdotoolAndWait(ctrlEscAc + L" type --delay 60 xy"));
        WaitFor([&] { return PlvMainWindowTest::EditText(edit) == L"xy" && KeysDown().empty(); }, 5000);
        const std::wstring searched = PlvMainWindowTest::EditText(edit);
        got = PlvMainWindowTest::EditText(noteEdit);
        selected = Selection(noteEdit);
        copied = CopiedSince(emptied, L"");
        if (!MenuVisible() || searched != L"xy" || got != text || selected != none || copied != L"(nothing)" ||
            !KeysDown().empty())
            wrong.push_back(PlvTestSupport::Printable(L"the menu hidden: search box \"" + searched + L"\", Notepad \"" +
                                                      got + L"\" selected " + selected + L", clipboard \"" + copied +
                                                      L"\"") +
                            ", menu visible " + std::to_string(MenuVisible()) + ", keys down: " + KeysDown() +
                            "\nkey events: " + watch.TakeEvents() + "\n" + shown.Text());
        ASSERT_TRUE(HideByKey()) << mark.Text();
    }
    const std::string all = PlvTestSupport::Joined(wrong);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << 2 * Rounds << " tries went wrong:\n" << all;
}

} // namespace
