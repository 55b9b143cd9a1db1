// The hook host as its own process (-hook) and the commands that look at it: hookstate and locate.
#include "Support.h"

#include "base/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using PlvTestSupport::Background;
using PlvTestSupport::Lines;
using PlvTestSupport::RunPilvandor;

namespace {

using Output = std::vector<std::string>;

// Runs the program and returns its output as lines. The checks are EXPECTs, so a wrong exit code
// is reported and the caller still gets the lines to compare.
Output Pilv(const std::wstring& arguments, DWORD expectedExit)
{
    PlvTestSupport::RunResult result = RunPilvandor(arguments);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, expectedExit);
    return Lines(result.output);
}

// Matches whole lines only, so "menu_feature=1" is not found in a longer line that contains it.
bool Has(const Output& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Joined(const Output& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// Reads the whole log each time; callers cut off the older part by an offset.
std::string ReadLog()
{
    return PlvTestSupport::ReadFileBytes(PlvLog::LogPath(false));
}

// Polls the log until the text appears at or after the offset, so entries of earlier runs do not
// count. The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
// 0x20, or 32 ms.
bool WaitForLog(size_t from, const std::string& text, DWORD timeoutMs = 5000)
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        if (ReadLog().find(text, from) != std::string::npos)
            return true;
        Sleep(25);
    }
    return false;
}

TEST(HookCommands, HookStateWithoutHostOrTask)
{
    Output lines = Pilv(L"-test hookstate", 0);
    DWORD session = 0;
    // The pipe's name ends in the session number, and the started program runs in the session of
    // this test.
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    EXPECT_TRUE(Has(lines, "pipe=\\\\.\\pipe\\TAVIK_Pilvandor_" + std::to_string(session))) << Joined(lines);
    // Wine's Task Scheduler keeps no such task (and could not run it).
    EXPECT_TRUE(Has(lines, "task=\\TAVIK\\TAVIK Start Menu registered=0")) << Joined(lines);
    EXPECT_TRUE(Has(lines, "taskusers=none")) << Joined(lines);
    EXPECT_TRUE(Has(lines, "host_running=0 menu_running=0")) << Joined(lines);
    EXPECT_TRUE(Has(lines, "menu_feature=1")) << Joined(lines);
    std::wstring own = PlvTestSupport::BuiltProgram(L"Pilvandor.exe");
    std::string ownAscii(own.begin(), own.end());
    // The path is compared without regard to case, so the line is checked in three parts: head,
    // path and tail. The length comes first: it makes sure the subtraction and substr after it
    // stay inside the line. Nothing may stand after "taskexe=" and "other=".
    bool ownLine = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        const std::string head = "taskexe= ownexe=", tail = " other=";
        return line.size() == head.size() + ownAscii.size() + tail.size() && line.rfind(head, 0) == 0 &&
               line.compare(line.size() - tail.size(), tail.size(), tail) == 0 &&
               _stricmp(line.substr(head.size(), ownAscii.size()).c_str(), ownAscii.c_str()) == 0;
    });
    EXPECT_TRUE(ownLine) << Joined(lines);
    std::wstring log = PlvLog::LogPath(false);
    EXPECT_TRUE(Has(lines, "log=" + std::string(log.begin(), log.end()))) << Joined(lines);
    // Any argument is wrong usage.
    Output usage = Pilv(L"-test hookstate now", 2);
    EXPECT_FALSE(Has(usage, "menu_feature=1"));
}

TEST(HookCommands, HostProcessLogsRefusesStrangersAndStaysAlone)
{
    // Taken before the host starts, so that its first entries already lie behind the offset.
    size_t from = ReadLog().size();
    Background host(PlvTestSupport::BuiltProgram(L"Pilvandor.exe"), L"-hook");
    ASSERT_NE(host.Pid(), 0u);
    char hooks[80];
    // The pid is padded to five places, as in the log: 212 is written with two more spaces before
    // it.
    snprintf(hooks, sizeof hooks, "hook %5lu hooks keyboard=1 mouse=1", host.Pid());
    ASSERT_TRUE(WaitForLog(from, hooks)) << ReadLog().substr(from);
    std::string log = ReadLog().substr(from);
    EXPECT_NE(log.find("start elevated=1 button="), std::string::npos) << "Wine's token is elevated: " << log;

    Output state = Pilv(L"-test hookstate", 0);
    EXPECT_TRUE(Has(state, "host_running=1 menu_running=0")) << Joined(state);

    // A second host in the session ends at once with 3.
    PlvTestSupport::RunResult second = RunPilvandor(L"-hook", 10000);
    EXPECT_EQ(second.exitCode, 3u);

    // Another program as the menu: refused with its pid, and the host goes on listening.
    Background stranger(PlvTestSupport::BuiltProgram(L"plv_pipe_peer.exe"), L"client");
    ASSERT_EQ(WaitForSingleObject(stranger.Process(), 10000), WAIT_OBJECT_0);
    // A start value other than 0, so a failed query cannot pass for a clean exit.
    DWORD strangerExit = 99;
    GetExitCodeProcess(stranger.Process(), &strangerExit);
    EXPECT_EQ(strangerExit, 0u) << "cut off without a word";
    char refused[96];
    snprintf(refused, sizeof refused, "pipe: client pid %lu refused (another program)", stranger.Pid());
    EXPECT_TRUE(WaitForLog(from, refused)) << ReadLog().substr(from);
    // A wait of 0 ms only asks whether the process has ended; the timeout is the wanted answer.
    EXPECT_EQ(WaitForSingleObject(host.Process(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "still serving";
}

TEST(HookCommands, LocateWithoutAndWithAStartWindow)
{
    // Wine's own button is a "Button" without a name, and Wine has no UI Automation.
    Output none = Pilv(L"-test locate", 1);
    ASSERT_EQ(none.size(), 2u) << Joined(none);
    EXPECT_EQ(none[0].rfind("start_button=", 0), 0u);
    EXPECT_EQ(none[1], "windows_start=-1");

    const wchar_t* eventName = L"Local\\PlvTestLocateStartQuit";
    // Created before the helper starts, so the event exists when the helper gets its name. It is a
    // manual-reset event and begins unset.
    HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, eventName);
    Background helper(PlvTestSupport::BuiltProgram(L"plv_start_button.exe"), eventName);
    HWND start = nullptr;
    // Waits up to 400 * 25 ms, or 10 s, for the helper's window. Both the tray and its child are
    // looked up anew each time, as either may still be absent.
    for (int i = 0; i < 400 && !start; i++) {
        if (HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr))
            start = FindWindowExW(tray, nullptr, L"Start", nullptr);
        if (!start)
            Sleep(25);
    }
    ASSERT_NE(start, nullptr);
    RECT rect = {};
    // Read from the live window, so the expected rectangle does not depend on the screen's size.
    GetWindowRect(start, &rect);
    Output found = Pilv(L"-test locate", 0);
    ASSERT_EQ(found.size(), 3u) << Joined(found);
    EXPECT_EQ(found[0].rfind("start_button=", 0), 0u);
    char expected[80];
    snprintf(expected, sizeof expected, "rect=%ld,%ld,%ld,%ld", rect.left, rect.top, rect.right, rect.bottom);
    EXPECT_EQ(found[1], expected);
    EXPECT_EQ(found[2], "windows_start=-1");
    // The helper is told to quit and given 5 s to do so before the handle is closed.
    SetEvent(quit);
    WaitForSingleObject(helper.Process(), 5000);
    CloseHandle(quit);
}

} // namespace
