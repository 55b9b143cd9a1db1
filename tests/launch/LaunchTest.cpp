#include "base/App.h"
#include "base/FileReads.h"
#include "launch/Launch.h"
#include "launch/shell/Shell.h"
#include "panels/WinFolders.h"
#include "panels/Recent.h"

#include "HeldReads.h"
#include "PictureBytes.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

namespace {

// The launching with Windows' keyboard, shell and boxes replaced by a script of the test's own.
class LaunchQueue : public testing::Test {
protected:
    void SetUp() override
    {
        PlvLaunch::Platform platform;
        platform.keysDown = [this]() { return keysDown; };
        platform.execute = [this](SHELLEXECUTEINFOW& info) {
            executed.push_back(info.lpFile ? info.lpFile : L"<idlist>");
            verbs.push_back(info.lpVerb ? info.lpVerb : L"");
            parameters.push_back(info.lpParameters ? info.lpParameters : L"<none>");
            masks.push_back(info.fMask);
            if (refusePlainPaths && info.lpFile) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return false;
            }
            if (failWith == 0)
                return true;
            SetLastError(failWith);
            return false;
        };
        platform.warn = [this](HWND, const std::wstring& text) { warnings.push_back(text); };
        platform.recordRecent = [this](const std::wstring& path, const std::wstring& name) {
            recorded.push_back(path + L"|" + name);
        };
        platform.post = [this](HWND, UINT message, WPARAM wParam) { posted.push_back({message, wParam}); };
        PlvLaunch::SetPlatform(std::move(platform));
    }
    void TearDown() override
    {
        keysDown = false;
        PlvLaunch::RunPendingStarts();
        PlvLaunch::SetPlatform({});
    }

    // Runs the thread's messages (the poll timer's ticks) until no start waits, at most 2 s.
    void PumpUntilIdle()
    {
        ULONGLONG until = GetTickCount64() + 2000;
        while (PlvLaunch::PendingCount() > 0 && GetTickCount64() < until) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
            Sleep(5);
        }
    }

    bool Start(const wchar_t* name, const wchar_t* path, bool keepOpen = false, bool remember = false,
               bool record = true, const wchar_t* arguments = L"")
    {
        return PlvLaunch::StartWhenKeysUp(name, path, arguments, keepOpen, remember, false, record);
    }

    bool keysDown = false;
    bool refusePlainPaths = false;
    DWORD failWith = 0;
    std::vector<std::wstring> executed, verbs, parameters, warnings, recorded;
    std::vector<DWORD> masks;
    std::vector<std::pair<UINT, WPARAM>> posted;
};

TEST_F(LaunchQueue, StartsAskedWhileShiftIsHeldRunInOrderAfterTheRelease)
{
    keysDown = true;
    EXPECT_TRUE(Start(L"A", L"C:\\a.exe"));
    EXPECT_TRUE(Start(L"B", L"C:\\b.exe"));
    EXPECT_TRUE(executed.empty());
    EXPECT_EQ(PlvLaunch::PendingCount(), 2u);
    EXPECT_TRUE(PlvLaunch::PollRunning());

    // Still held: the ticks change nothing.
    ULONGLONG until = GetTickCount64() + 100;
    while (GetTickCount64() < until) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        Sleep(5);
    }
    EXPECT_TRUE(executed.empty());

    keysDown = false;
    // Asked after the release but before the next tick: it waits behind the other two.
    EXPECT_TRUE(Start(L"C", L"C:\\c.exe"));
    EXPECT_TRUE(executed.empty());
    PumpUntilIdle();
    EXPECT_EQ(executed, (std::vector<std::wstring>{L"C:\\a.exe", L"C:\\b.exe", L"C:\\c.exe"}));
    EXPECT_EQ(PlvLaunch::PendingCount(), 0u);
    EXPECT_FALSE(PlvLaunch::PollRunning());

    // With nothing waiting and no key down a start runs at once, not through the queue.
    EXPECT_TRUE(Start(L"D", L"C:\\d.exe"));
    EXPECT_EQ(executed.size(), 4u);
    EXPECT_FALSE(PlvLaunch::PollRunning());
}

TEST_F(LaunchQueue, ACancelledStartReportsNothing)
{
    failWith = ERROR_CANCELLED;
    EXPECT_FALSE(Start(L"Tool", L"C:\\tool.exe", false, true, true));
    EXPECT_EQ(executed.size(), 1u);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(recorded.empty());
    EXPECT_TRUE(posted.empty());
}

TEST_F(LaunchQueue, AFailedStartShowsTheSystemTextThePathAndTheArguments)
{
    failWith = ERROR_FILE_NOT_FOUND;
    EXPECT_FALSE(Start(L"Missing Tool", L"C:\\gone\\tool.exe", false, true, true, L"/x \"y z\""));
    ASSERT_EQ(warnings.size(), 1u);
    const std::wstring& text = warnings[0];
    EXPECT_EQ(text.rfind(L"Missing Tool could not be started.\n\n", 0), 0u);
    EXPECT_NE(text.find(L"\n(Windows error 2)\n\nC:\\gone\\tool.exe /x \"y z\""), std::wstring::npos);
    EXPECT_EQ(text.substr(text.size() - 9), L" /x \"y z\"");
    EXPECT_TRUE(recorded.empty());
    EXPECT_TRUE(posted.empty());

    ProgramsViewImpl::PendingStart bare{L"Bare", L"C:\\gone.exe", L"", false, false, false, false};
    std::wstring plain = PlvLaunch::FailureText(bare, 0xE0001234u);
    // No system text for the number: an empty line stands in its place; the path ends the text.
    EXPECT_EQ(plain, L"Bare could not be started.\n\n\n(Windows error 3758101044)\n\nC:\\gone.exe");
    // A system text that names its file gets the path in its place, not a raw "%1".
    std::wstring badFormat = PlvLaunch::FailureText(bare, ERROR_BAD_EXE_FORMAT);
    EXPECT_EQ(badFormat.find(L"%1"), std::wstring::npos) << PlvTestSupport::Printable(badFormat);
    EXPECT_NE(badFormat.find(L"C:\\gone.exe"), badFormat.rfind(L"C:\\gone.exe")) << "in the text and at its end";
}

TEST_F(LaunchQueue, ASuccessfulStartIsRecordedThenHidesTheMenuThenRemembersTheSearch)
{
    EXPECT_TRUE(Start(L"Tool", L"C:\\tool.exe", false, true, true));
    EXPECT_EQ(recorded, (std::vector<std::wstring>{L"C:\\tool.exe|Tool"}));
    EXPECT_EQ(posted, (std::vector<std::pair<UINT, WPARAM>>{{WM_APP + 0x14, 0}, {WM_APP + 0x15, 0}}));
    EXPECT_EQ(masks[0], 0x50Cu);
    EXPECT_EQ(verbs[0], L"");
    EXPECT_EQ(parameters[0], L"<none>");

    posted.clear();
    EXPECT_TRUE(Start(L"Tool", L"C:\\tool.exe", true, true, false, L"-a"));
    EXPECT_EQ(posted, (std::vector<std::pair<UINT, WPARAM>>{{WM_APP + 0x15, 1}}));
    EXPECT_EQ(parameters[1], L"-a");
    EXPECT_EQ(recorded.size(), 1u);

    ListItem web;
    web.name = L"Site";
    web.path = L"https://example.org/";
    ListItem admin;
    admin.name = L"Admin tool";
    admin.path = L"C:\\admin.exe";
    admin.runAsAdmin = true;
    EXPECT_TRUE(PlvLaunch::StartItem(web, true, false));
    EXPECT_TRUE(PlvLaunch::StartItem(admin, true, false));
    EXPECT_EQ(recorded, (std::vector<std::wstring>{L"C:\\tool.exe|Tool", L"C:\\admin.exe|Admin tool"}));
    EXPECT_EQ(verbs.back(), L"runas");
}

TEST_F(LaunchQueue, APathRefusedAsABadParameterIsStartedOnceMoreAsItsIdList)
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    refusePlainPaths = true;
    EXPECT_TRUE(Start(L"Marker", PlvTestSupport::BuiltProgram(L"plv_marker.exe").c_str(), true));
    EXPECT_EQ(executed.size(), 2u);
    EXPECT_EQ(executed.back(), L"<idlist>");
    EXPECT_TRUE(warnings.empty());
    // A path the shell cannot parse is tried once more without the ID-list option; refused again,
    // it is reported.
    EXPECT_FALSE(Start(L"Gone", L"C:\\plv-no-such-folder\\gone.exe", true));
    EXPECT_EQ(executed.size(), 4u);
    EXPECT_EQ(warnings.size(), 1u);
    if (SUCCEEDED(com))
        CoUninitialize();
}

// A shell that refuses SEE_MASK_INVOKEIDLIST without an ID list as a bad parameter (Wine's): the
// start is tried once more without that option, and only a refusal of that kind is tried again.
TEST_F(LaunchQueue, AStartRefusedForTheIdListOptionRunsOnceMoreWithoutIt)
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    DWORD plainError = ERROR_SUCCESS; // what the start without the option answers
    DWORD firstError = 0;             // 0: the refusal of the option
    PlvLaunch::Platform platform;
    platform.keysDown = [] { return false; };
    platform.execute = [&](SHELLEXECUTEINFOW& info) {
        executed.push_back(info.lpFile ? info.lpFile : L"<idlist>");
        parameters.push_back(info.lpParameters ? info.lpParameters : L"<none>");
        masks.push_back(info.fMask);
        DWORD error = ERROR_SUCCESS;
        if ((info.fMask & SEE_MASK_INVOKEIDLIST) == SEE_MASK_INVOKEIDLIST && !info.lpIDList)
            error = firstError ? firstError : ERROR_INVALID_PARAMETER;
        else if (!info.lpIDList)
            error = plainError;
        SetLastError(error);
        return error == ERROR_SUCCESS;
    };
    platform.warn = [this](HWND, const std::wstring& text) { warnings.push_back(text); };
    platform.recordRecent = [this](const std::wstring& path, const std::wstring&) { recorded.push_back(path); };
    platform.post = [this](HWND, UINT message, WPARAM wParam) { posted.push_back({message, wParam}); };
    PlvLaunch::SetPlatform(std::move(platform));

    // A typed command: the shell cannot parse "cmd" into an ID list; without the option it runs.
    EXPECT_TRUE(PlvLaunch::RunTypedCommand(L"cmd /c echo x > C:\\plv-marker.txt", false));
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_EQ(masks[0], 0x50Cu);
    EXPECT_EQ(masks[1], 0x500u);
    EXPECT_EQ(executed[1], L"cmd");
    EXPECT_EQ(parameters[1], L"/c echo x > C:\\plv-marker.txt");
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(posted, (std::vector<std::pair<UINT, WPARAM>>{{WM_APP + 0x14, 0}, {WM_APP + 0x15, 0}}));

    // A web address, as the web search starts it.
    EXPECT_TRUE(Start(L"The web search (Google)", L"https://www.google.com/search?q=cats", false, true, false));
    EXPECT_EQ(masks.back(), 0x500u);
    EXPECT_EQ(executed.back(), L"https://www.google.com/search?q=cats");
    EXPECT_TRUE(warnings.empty());

    // A name that starts nothing shows what the start without the option answered, not the refusal.
    masks.clear();
    plainError = ERROR_FILE_NOT_FOUND;
    EXPECT_FALSE(PlvLaunch::RunTypedCommand(L"plvnosuchtool /q", false));
    EXPECT_EQ(masks.size(), 2u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L"(Windows error 2)"), std::wstring::npos);

    // A start that fails for another reason is not tried again and shows its own error; a
    // cancelled one is not tried again and shows nothing.
    masks.clear();
    firstError = ERROR_ACCESS_DENIED;
    EXPECT_FALSE(Start(L"Tool", L"C:\\tool.exe"));
    EXPECT_EQ(masks.size(), 1u);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[1].find(L"(Windows error 5)"), std::wstring::npos);
    firstError = ERROR_CANCELLED;
    EXPECT_FALSE(Start(L"Tool", L"C:\\tool.exe"));
    EXPECT_EQ(masks.size(), 2u);
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(recorded.empty());
    if (SUCCEEDED(com))
        CoUninitialize();
}

TEST_F(LaunchQueue, ATypedCommandStartsItsProgramWithItsArgumentsAndIsNotRecorded)
{
    EXPECT_FALSE(PlvLaunch::RunTypedCommand(L"   ", false));
    EXPECT_TRUE(executed.empty());
    EXPECT_TRUE(PlvLaunch::RunTypedCommand(L"\"C:\\Some Tools\\tool.exe\" -a b", false));
    ASSERT_EQ(executed.size(), 1u);
    EXPECT_EQ(executed[0], L"C:\\Some Tools\\tool.exe");
    EXPECT_EQ(parameters[0], L"-a b");
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(posted, (std::vector<std::pair<UINT, WPARAM>>{{WM_APP + 0x14, 0}, {WM_APP + 0x15, 0}}));

    failWith = ERROR_FILE_NOT_FOUND;
    EXPECT_FALSE(PlvLaunch::RunTypedCommand(L"nosuchtool /q", true));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind(L"Run \"nosuchtool /q\" could not be started.", 0), 0u);
    EXPECT_EQ(parameters.back(), L"/q");
}

// Wine's shell makes an item of a class it does not have (the Run dialog's among them) and reports
// its start as done while nothing opens. The Wine layer refuses such a start, says so and records
// nothing; without the layer, as on Windows, the shell's answer stands.
TEST_F(LaunchQueue, AShellObjectOfAClassNotRegisteredIsRefusedUnderTheWineLayer)
{
    const std::wstring unknown = L"shell:::{7D2A1C54-0B4F-4E61-9A2B-5C3D8E9F0A11}";
    const std::wstring computer = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
    struct Case {
        bool wine;
        std::wstring path;
        bool started;
    } cases[] = {
        {true, unknown, false},
        {true, L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{7D2A1C54-0B4F-4E61-9A2B-5C3D8E9F0A11}", false},
        {true, computer, true},
        {true, L"C:\\tool.exe", true},
        {false, unknown, true},
    };
    const bool found = PlvLaunch::WineLayer();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wine << " " << PlvTestSupport::Printable(c.path));
        PlvLaunch::SetWineLayer(c.wine);
        executed.clear();
        warnings.clear();
        recorded.clear();
        posted.clear();
        EXPECT_EQ(Start(L"Run...", c.path.c_str(), false, false, true), c.started);
        EXPECT_EQ(executed.size(), c.started ? 1u : 0u);
        EXPECT_EQ(recorded, c.started ? std::vector<std::wstring>{c.path + L"|Run..."} : std::vector<std::wstring>{});
        EXPECT_EQ(posted.size(), c.started ? 1u : 0u) << "the menu hides only after a start";
        if (c.started) {
            EXPECT_TRUE(warnings.empty());
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].rfind(L"Run... could not be started.\n\n", 0), 0u);
            EXPECT_NE(warnings[0].find(L"\n(Windows error 50)\n\n" + c.path), std::wstring::npos)
                << PlvTestSupport::Printable(warnings[0]);
        }
    }
    PlvLaunch::SetWineLayer(found);
}

TEST(LaunchPaths, ClassesAreLookedUpInEachShellSegment)
{
    struct Case {
        const wchar_t* path;
        bool unknown;
    } cases[] = {
        {L"shell:::{7D2A1C54-0B4F-4E61-9A2B-5C3D8E9F0A11}", true},
        {L"SHELL:::{7D2A1C54-0B4F-4E61-9A2B-5C3D8E9F0A11}", true},
        {L"::{7d2a1c54-0b4f-4e61-9a2b-5c3d8e9f0a11}", true},
        {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{7D2A1C54-0B4F-4E61-9A2B-5C3D8E9F0A11}", true},
        {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", false},
        {L"shell:::{20d04fe0-3aea-1069-a2d8-08002b30309d}\\C:\\", false},
        {L"::{7D2A1C54}", false}, // no class identifier: the shell judges it
        {L"::plv-setting\\3", false},
        {L"shell:AppsFolder\\Some.App_1abc!Main", false},
        {L"C:\\tool.exe", false},
        {L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvLaunch::NamesUnknownClass(c.path), c.unknown) << PlvTestSupport::Printable(c.path);
}

// Shortcuts that lead back to themselves: one to itself, a pair to each other, and one whose
// relative target names its own file. None reaches the shell; a chain that ends at a program does.
class ShortcutLoops : public LaunchQueue {
protected:
    void SetUp() override
    {
        LaunchQueue::SetUp();
        com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        const std::wstring tool = PlvTestSupport::BuiltProgram(L"plv_marker.exe");
        self = Link(L"Self.lnk", tool);
        ASSERT_TRUE(PlvTestSupport::WriteShortcut(self, self));
        a = Link(L"A.lnk", tool);
        b = Link(L"B.lnk", a);
        ASSERT_TRUE(PlvTestSupport::WriteShortcut(a, b));
        ends = Link(L"Ends.lnk", Link(L"Tool.lnk", tool));
    }
    void TearDown() override
    {
        LaunchQueue::TearDown();
        if (SUCCEEDED(com))
            CoUninitialize();
    }
    std::wstring Link(const wchar_t* name, const std::wstring& target)
    {
        std::wstring path = temp.Path() + L"\\" + name;
        EXPECT_TRUE(PlvTestSupport::WriteShortcut(path, target)) << PlvTestSupport::Printable(path);
        return path;
    }
    PlvTestSupport::TempFolder temp;
    HRESULT com = E_FAIL;
    std::wstring self, a, b, ends;
};

TEST_F(ShortcutLoops, AreRefusedBeforeTheShellWithTheirChain)
{
    struct Case {
        std::wstring path;
        std::vector<std::wstring> chain;
    };
    const Case cases[] = {
        {self, {self, self}},
        {a, {a, b, a}},
        {b, {b, a, b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PlvTestSupport::Printable(c.path));
        warnings.clear();
        std::vector<std::wstring> chain;
        ASSERT_TRUE(PlvShell::ShortcutLoop(c.path, chain));
        EXPECT_EQ(chain, c.chain);
        EXPECT_FALSE(Start(L"Loop", c.path.c_str(), false, true, true));
        ASSERT_EQ(warnings.size(), 1u);
        std::wstring expected = L"Loop was not started: its shortcut leads back to itself.\n\n" + c.chain[0];
        for (size_t i = 1; i < c.chain.size(); i++)
            expected += L"\n-> " + c.chain[i];
        EXPECT_EQ(warnings[0], expected);
        std::wstring error;
        EXPECT_FALSE(PlvShell::RunAs(nullptr, c.path, PlvShell::RunAsAdmin, error));
        EXPECT_EQ(error, L"\"" + c.path + L"\" was not started: its shortcut leads back to itself.\n\n" +
                             expected.substr(expected.find(L"\n\n") + 2));
    }
    EXPECT_TRUE(executed.empty());
    EXPECT_TRUE(recorded.empty());
    EXPECT_TRUE(posted.empty());

    // Two spellings of one file are one shortcut.
    std::wstring upper = temp.Path() + L"\\SELF.LNK";
    std::vector<std::wstring> chain;
    ASSERT_TRUE(PlvTestSupport::WriteShortcut(a, upper));
    EXPECT_TRUE(PlvShell::ShortcutLoop(a, chain));

    // A shortcut to a shortcut to a program starts.
    EXPECT_FALSE(PlvShell::ShortcutLoop(ends, chain));
    EXPECT_TRUE(Start(L"Ends", ends.c_str()));
    EXPECT_EQ(executed, std::vector<std::wstring>{ends});
}

// The shell opens a file by its plain path, which for "aux.lnk" is the serial device: such a shortcut
// starts its target with its arguments, and a file of such a name that is no shortcut is not started.
// A shortcut whose bytes do not come is given up in its time with a box naming it, and the next start
// of it does not wait again.
TEST_F(ShortcutLoops, ShortcutsThatWouldHoldTheMenuAreStartedThroughTheirBytesOrGivenUp)
{
    const std::wstring tool = PlvTestSupport::BuiltProgram(L"plv_marker.exe");
    const std::wstring plain = temp.Path() + L"\\Plain.lnk", aux = temp.Path() + L"\\aux.lnk";
    ASSERT_TRUE(PlvTestSupport::WriteShortcut(plain, tool, L"--given", temp.Path()));
    ASSERT_TRUE(MoveFileExW((L"\\\\?\\" + plain).c_str(), (L"\\\\?\\" + aux).c_str(), MOVEFILE_REPLACE_EXISTING));
    // A read held by the device would be given up at the reader's limit, and the start with it, with a box.
    EXPECT_TRUE(Start(L"aux", aux.c_str(), false, false, true, L"--typed"));
    EXPECT_EQ(executed, std::vector<std::wstring>{tool});
    EXPECT_EQ(parameters, std::vector<std::wstring>{L"--given --typed"});
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(recorded, std::vector<std::wstring>{aux + L"|aux"});

    const std::wstring device = temp.Path() + L"\\COM1.txt";
    ASSERT_TRUE(PlvTestSupport::WriteBytes(L"\\\\?\\" + device, "notes"));
    EXPECT_FALSE(Start(L"COM1", device.c_str()));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], L"COM1 was not started: Windows takes the name of \"" + device + L"\" for a device.");
    EXPECT_EQ(executed.size(), 1u);

    const std::wstring held = Link(L"Held.lnk", tool);
    PlvTestSupport::HeldReads hold(L"Held.lnk");
    ASSERT_TRUE(hold.Ready());
    const std::wstring box = L"The file \"" + held + L"\" did not answer in time and was left alone.";
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(Start(L"Held", held.c_str()));
    // The read is held as long as the hold lasts: one not given up would never end; twice the limit
    // leaves a busy machine its turns.
    EXPECT_LT(GetTickCount64() - start, 2 * PlvFileReads::ReadLimitMs);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[1], box);
    EXPECT_FALSE(Start(L"Held", held.c_str()));
    EXPECT_EQ(hold.Count(), 1) << "the second start read it again";
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[2], box);
    EXPECT_EQ(executed.size(), 1u);
}

TEST(LaunchPaths, ShellPathsAndAppsFolderNamesGoAsItemIdLists)
{
    EXPECT_TRUE(PlvLaunch::GoesAsIdList(L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"));
    EXPECT_TRUE(PlvLaunch::GoesAsIdList(L"shell:AppsFolder\\Some.App_1abc!Main"));
    EXPECT_TRUE(PlvLaunch::GoesAsIdList(L"SHELL:APPSFOLDER\\x"));
    EXPECT_FALSE(PlvLaunch::GoesAsIdList(L":{20D04FE0-3AEA-1069-A2D8-08002B30309D}"));
    EXPECT_FALSE(PlvLaunch::GoesAsIdList(L"shell:AppsFolder\\"));
    EXPECT_FALSE(PlvLaunch::GoesAsIdList(L"C:\\tool.exe"));
}

// The recently used programs as the launching records them.
class RecentStarts : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    void TearDown() override
    {
        if (SUCCEEDED(com))
            CoUninitialize();
    }
    std::vector<std::wstring> Paths()
    {
        std::vector<std::wstring> paths;
        for (const PlvRecent::RecentStart& start : PlvRecent::ReadStarted())
            paths.push_back(start.path);
        return paths;
    }
    HRESULT com = E_FAIL;
    PlvTestSupport::TempFolder temp;
};

TEST_F(RecentStarts, AStartGoesFirstOnceAndTheListKeepsFifty)
{
    ASSERT_TRUE(PlvRecent::RecordStart(L"C:\\a.exe", L"A"));
    ASSERT_TRUE(PlvRecent::RecordStart(L"C:\\b.exe", L"B"));
    ASSERT_TRUE(PlvRecent::RecordStart(L"c:\\A.EXE", L"A again"));
    std::vector<PlvRecent::RecentStart> starts = PlvRecent::ReadStarted();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].path, L"c:\\A.EXE");
    EXPECT_EQ(starts[0].name, L"A again");
    EXPECT_EQ(starts[1].path, L"C:\\b.exe");
    EXPECT_GE(starts[0].time, starts[1].time);
    EXPECT_GT(starts[1].time, 0u);

    for (int i = 0; i < 55; i++)
        ASSERT_TRUE(PlvRecent::RecordStart(L"C:\\p" + std::to_wstring(i) + L".exe", L"P"));
    std::vector<std::wstring> paths = Paths();
    ASSERT_EQ(paths.size(), 50u);
    EXPECT_EQ(paths.front(), L"C:\\p54.exe");
    EXPECT_EQ(paths.back(), L"C:\\p5.exe");
}

TEST_F(RecentStarts, FoldersAndWebAddressesAreNotRecordedMissingFilesAre)
{
    EXPECT_FALSE(PlvRecent::RecordStart(temp.Path(), L"Folder"));
    EXPECT_FALSE(PlvRecent::RecordStart(L"https://example.org/", L"Site"));
    EXPECT_FALSE(PlvRecent::RecordStart(L"", L"Nothing"));
    EXPECT_TRUE(Paths().empty());
    EXPECT_TRUE(PlvRecent::RecordStart(temp.Path() + L"\\gone.exe", L"Gone"));
    EXPECT_EQ(Paths(), (std::vector<std::wstring>{temp.Path() + L"\\gone.exe"}));
}

TEST_F(RecentStarts, MalformedStringsAreSkipped)
{
    const wchar_t data[] = L"1A\tC:\\ok.exe\tOk\0"
                           L"\tC:\\notime.exe\tX\0"
                           L"1B\t\tempty path\0"
                           L"1C\tC:\\onetab.exe\0"
                           L"1G\tC:\\nothex.exe\tX\0"
                           L"1D\tC:\\noname.exe\t\0";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\LeftPanel", L"RecentStarted",
                              REG_MULTI_SZ, data, sizeof(data)),
              ERROR_SUCCESS);
    std::vector<PlvRecent::RecentStart> starts = PlvRecent::ReadStarted();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].time, 0x1Au);
    EXPECT_EQ(starts[0].name, L"Ok");
    EXPECT_EQ(starts[1].path, L"C:\\noname.exe");
    EXPECT_EQ(starts[1].name, L"");
}

// The real launching, driven through a second program as the menu would run it.
class LaunchEndToEnd : public testing::Test {
protected:
    void SetUp() override { PlvTestSupport::ResetProgramKey(); }
    PlvTestSupport::TempFolder temp;
};

std::wstring MakeLink(const std::wstring& linkPath, const std::wstring& target, const std::wstring& arguments)
{
    return PlvTestSupport::WriteShortcut(linkPath, target, arguments) ? linkPath : std::wstring();
}

// Waits up to the time for the file to appear.
bool WaitForFile(const std::wstring& path, DWORD ms)
{
    ULONGLONG until = GetTickCount64() + ms;
    while (GetTickCount64() < until) {
        if (PlvTestSupport::FileExists(path))
            return true;
        Sleep(50);
    }
    return PlvTestSupport::FileExists(path);
}

TEST_F(LaunchEndToEnd, AShortcutToAProgramRunsItWithItsArgumentsAndIsRecorded)
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::wstring marker = temp.Path() + L"\\marker.txt";
    std::wstring link = MakeLink(temp.Path() + L"\\Marker Tool.lnk", PlvTestSupport::BuiltProgram(L"plv_marker.exe"),
                                 L"\"" + marker + L"\" one \"two three\"");
    ASSERT_FALSE(link.empty());
    PlvTestSupport::RunResult run = PlvTestSupport::RunProgram(PlvTestSupport::BuiltProgram(L"plv_launch.exe"),
                                                               L"-record \"Marker Tool\" \"" + link + L"\"");
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    ASSERT_TRUE(WaitForFile(marker, 10000));
    std::string text = PlvTestSupport::ReadFileBytes(marker);
    EXPECT_NE(text.find("args=one two three\r\n"), std::string::npos) << text;

    std::vector<PlvRecent::RecentStart> starts = PlvRecent::ReadStarted();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].path, link);
    EXPECT_EQ(starts[0].name, L"Marker Tool");
    if (SUCCEEDED(com))
        CoUninitialize();
}

struct BoxSearch {
    DWORD process;
    HWND box;
};

BOOL CALLBACK FindBox(HWND window, LPARAM lParam)
{
    BoxSearch* search = reinterpret_cast<BoxSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[32] = {}, title[64] = {};
    GetClassNameW(window, className, 32);
    GetWindowTextW(window, title, 64);
    if (owner == search->process && std::wstring(className) == L"#32770" &&
        std::wstring(title) == L"TAVIK Start Menu" && IsWindowVisible(window)) {
        search->box = window;
        return FALSE;
    }
    return TRUE;
}

// Runs plv_launch.exe with the arguments until it shows its box (whose text comes back), answers
// it and waits for the exit.
struct BoxedRun {
    std::wstring text;
    bool boxShown = false;
    bool ended = false;
    DWORD exitCode = 0;
};
BoxedRun RunUntilTheBox(const std::wstring& arguments)
{
    BoxedRun run;
    std::wstring command = L"\"" + PlvTestSupport::BuiltProgram(L"plv_launch.exe") + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return run;
    BoxSearch search{process.dwProcessId, nullptr};
    ULONGLONG until = GetTickCount64() + 20000;
    while (!search.box && GetTickCount64() < until &&
           WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
        if (!search.box)
            Sleep(50);
    }
    if (search.box) {
        run.boxShown = true;
        wchar_t buffer[2048] = {};
        GetDlgItemTextW(search.box, 0xFFFF, buffer, 2048);
        run.text = buffer;
        PostMessageW(search.box, WM_COMMAND, IDOK, 0);
    }
    run.ended = WaitForSingleObject(process.hProcess, 15000) == WAIT_OBJECT_0;
    if (!run.ended)
        TerminateProcess(process.hProcess, 9);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

// The shell dies in a shortcut that leads to itself: the start must say so and live on.
TEST_F(LaunchEndToEnd, AShortcutToItselfIsRefusedAndTheProgramLivesOn)
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::wstring self = temp.Path() + L"\\Self.lnk";
    ASSERT_FALSE(MakeLink(self, PlvTestSupport::BuiltProgram(L"plv_marker.exe"), L"").empty());
    ASSERT_FALSE(MakeLink(self, self, L"").empty());
    BoxedRun run = RunUntilTheBox(L"-record \"Self\" \"" + self + L"\"");
    ASSERT_TRUE(run.boxShown) << "no box appeared";
    EXPECT_EQ(run.text, L"Self was not started: its shortcut leads back to itself.\n\n" + self + L"\n-> " + self);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_TRUE(PlvRecent::ReadStarted().empty());
    if (SUCCEEDED(com))
        CoUninitialize();
}

// The left panel's Run row as the menu starts it: under Wine, which has no Run dialog, the start is
// refused with its box and not recorded, where Wine's shell would report it done and open nothing.
TEST_F(LaunchEndToEnd, TheRunRowUnderWineSaysItCannotStartAndIsNotRecorded)
{
    if (!PlvApp::RunsUnderWine())
        GTEST_SKIP() << "Windows opens the Run dialog";
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const ListItem root = PlvWinFolders::BuildRoot();
    ASSERT_FALSE(root.children.empty());
    const ListItem& run = root.children.front();
    ASSERT_EQ(run.name, L"Run...");
    BoxedRun boxed = RunUntilTheBox(L"-record \"" + run.name + L"\" \"" + run.path + L"\"");
    ASSERT_TRUE(boxed.boxShown) << "no box appeared";
    EXPECT_TRUE(boxed.ended);
    EXPECT_EQ(boxed.exitCode, 1u);
    EXPECT_EQ(boxed.text.rfind(L"Run... could not be started.", 0), 0u) << PlvTestSupport::Printable(boxed.text);
    EXPECT_NE(boxed.text.find(L"(Windows error 50)\n\n" + run.path), std::wstring::npos)
        << PlvTestSupport::Printable(boxed.text);
    EXPECT_TRUE(PlvRecent::ReadStarted().empty());
    if (SUCCEEDED(com))
        CoUninitialize();
}

TEST_F(LaunchEndToEnd, AMissingProgramShowsTheFailureBoxAndNothingHangs)
{
    std::wstring missing = temp.Path() + L"\\gone\\tool.exe";
    BoxedRun run = RunUntilTheBox(L"-record \"Gone Tool\" \"" + missing + L"\" \"-x 1\"");
    ASSERT_TRUE(run.boxShown) << "no failure box appeared";
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 1u);
    // Wine's error number may differ from Windows'; the form is the same.
    const std::wstring& text = run.text;
    EXPECT_EQ(text.rfind(L"Gone Tool could not be started.", 0), 0u);
    EXPECT_NE(text.find(L"(Windows error "), std::wstring::npos);
    EXPECT_EQ(text.substr(text.size() - (missing.size() + 5)), missing + L" -x 1");
    // A failed start is not recorded.
    EXPECT_TRUE(PlvRecent::ReadStarted().empty());
}

} // namespace
