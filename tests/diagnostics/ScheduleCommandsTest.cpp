// -test schedule under Wine's own Task Scheduler: what a task would run for an item, and daily
// tasks made, found, replaced and deleted in the program's folder.
#include "base/Text.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <windows.h>

#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

// Drives the schedule and timer commands and checks both the printed lines and the task files that
// the Task Scheduler leaves on disk. TaskFile gives the place of such a file and HoldsText
// searches its bytes. ScheduleCommands prepares a program and a shortcut to it, which its tests
// turn into tasks; TimerCommands needs no files, and compares its actions with the power menu's
// rows from PowerMenuNames. Tasks live outside the program's key, so resetting that key does not
// remove them: both fixtures delete theirs in TearDown, before the reset.
std::wstring TaskFile(const std::wstring& name)
{
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    return std::wstring(system) + L"\\tasks\\TAVIK Start Menu\\" + name;
}

// Task Scheduler keeps its files in UTF-16 or UTF-8; the text is looked for in either.
bool HoldsText(const std::string& bytes, const std::wstring& text)
{
    // Both searches work on bytes. A wchar_t takes two bytes on Windows, so the wide form is the
    // text's own memory with its length doubled, not a converted copy.
    const std::string narrow = PlvText::Utf8(text);
    const std::string wide(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes.find(narrow) != std::string::npos || bytes.find(wide) != std::string::npos;
}

class ScheduleCommands : public ::testing::Test {
protected:
    // COM is initialised before the shortcut is written. Tool.exe is an empty file: the tests look
    // at the task made for it and never need it to run.
    void SetUp() override
    {
        ResetProgramKey();
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        program_ = folder_.Path() + L"\\Tool.exe";
        HANDLE file = CreateFileW(program_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        link_ = folder_.Path() + L"\\Tool.lnk";
        ASSERT_TRUE(WriteShortcut(link_, program_, L"-a \"two words\"", folder_.Path()));
    }
    // Runs even when an ASSERT in SetUp or in the test has failed, so both task names used here
    // are deleted whether or not they were made. That works because deleting a missing task also
    // exits with 0.
    void TearDown() override
    {
        for (const wchar_t* name : {L"My_Label-Tool", L"Tool"})
            RunTest(std::wstring(L"schedule delete \"") + name + L"\"", 0);
        // CoUninitialize must match a successful CoInitializeEx, and S_FALSE for a thread already
        // initialised counts as one. The E_FAIL that com_ starts with keeps the call out if SetUp
        // never got that far.
        if (SUCCEEDED(com_))
            CoUninitialize();
        ResetProgramKey();
    }

    HRESULT com_ = E_FAIL;
    TempFolder folder_;
    std::wstring program_;
    std::wstring link_;
};

TEST_F(ScheduleCommands, ItemShowsWhatItsTaskWouldRun)
{
    // The label comes first in the task's name, then a hyphen and the item's name. Characters that
    // cannot stand in the name become underscores: My/La:bel with Tool.lnk gives My_La_bel-Tool.
    std::vector<std::string> lines = RunTest(L"schedule \"" + link_ + L"\" \"My/La:bel\"", 0);
    const std::string exe = Printable(program_);
    EXPECT_EQ(lines, (std::vector<std::string>{"ok=1 name=My_La_bel-Tool folder=\\TAVIK Start Menu", "exe=" + exe,
                                               "args=-a \"two words\"", "startdir=" + Printable(folder_.Path()),
                                               "highest=0", "command=\"" + exe + "\" -a \"two words\""}));

    // A script is no program: Explorer opens it, in the shortcut's working folder.
    const std::wstring script = folder_.Path() + L"\\job.vbs";
    HANDLE file = CreateFileW(script.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    const std::wstring scriptLink = folder_.Path() + L"\\Job.lnk";
    ASSERT_TRUE(WriteShortcut(scriptLink, script, L"", folder_.Path()));
    lines = RunTest(L"schedule \"" + scriptLink + L"\"", 0);
    EXPECT_TRUE(HasLine(lines, "exe=C:\\windows\\explorer.exe")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "args=\"" + Printable(script) + "\"")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "startdir=" + Printable(folder_.Path()))) << Joined(lines);

    // An item that leads to no program still prints its lines, with ok=0 and an empty exe, and
    // exits with 1.
    lines = RunTest(L"schedule \"" + folder_.Path() + L"\\missing.exe\"", 1);
    EXPECT_EQ(lines.front().substr(0, 5), "ok=0 ") << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "exe=")) << Joined(lines);
}

TEST_F(ScheduleCommands, CreateReplaceFindAndDeleteADailyTask)
{
    std::vector<std::string> lines = RunTest(L"schedule create \"" + link_ + L"\" 08:00 My/Label", 0);
    ASSERT_EQ(lines.size(), 1u);
    // The user name differs between machines, so the line is checked in pieces around it. Its last
    // 7 characters must be " error=", which proves that no error text follows.
    EXPECT_EQ(lines[0].rfind("created=1 name=My_Label-Tool user=", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" what=Every 1 day at 08:00 error="), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 7), " error=") << lines[0];

    // The shortcut's path is kept in the task's Documentation element, so the task can be traced
    // back to its item.
    EXPECT_TRUE(HoldsText(ReadFileBytes(TaskFile(L"My_Label-Tool")), L"<Documentation>" + link_ + L"</Documentation>"));

    // The slash becomes an underscore again, so this run meets the task made above under the same
    // name, My_Label-Tool.
    RunTest(L"schedule create \"" + link_ + L"\" 09:15 My/Label", 0); // replaced without asking
    lines = RunTest(L"schedule exists My_Label-Tool", 0);
    EXPECT_EQ(lines, std::vector<std::string>{"exists=1 folder=\\TAVIK Start Menu name=My_Label-Tool error="});

    lines = RunTest(L"schedule delete My_Label-Tool", 0);
    EXPECT_EQ(lines, std::vector<std::string>{"deleted=1 folder=\\TAVIK Start Menu name=My_Label-Tool error="});
    EXPECT_FALSE(FileExists(TaskFile(L"My_Label-Tool")));
    RunTest(L"schedule delete My_Label-Tool", 0); // already gone counts as deleted
    lines = RunTest(L"schedule exists My_Label-Tool", 0);
    EXPECT_EQ(lines, std::vector<std::string>{"exists=0 folder=\\TAVIK Start Menu name=My_Label-Tool error="});
}

TEST_F(ScheduleCommands, RefusedTasksAreNotMade)
{
    struct Case {
        std::wstring arguments;
        std::string tail; // the end of the one line
    };
    // The first time lacks its leading zero and the second shortcut does not exist. Only the end
    // of the line is given, since what stands before it is not part of the check.
    const Case cases[] = {
        {L"schedule create \"" + link_ + L"\" 7:30", "what=Every 1 day at 7:30 error=\"7:30\" is not a time (HH:MM)."},
        {L"schedule create \"" + folder_.Path() + L"\\gone.lnk\" 08:00", "error=no command for this item"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = RunTest(c.arguments, 1);
        ASSERT_EQ(lines.size(), 1u) << Printable(c.arguments);
        EXPECT_EQ(lines[0].substr(0, 10), "created=0 ") << lines[0];
        // Without this check a line shorter than the tail would make the subtraction below wrap
        // round, and substr would throw.
        ASSERT_GE(lines[0].size(), c.tail.size());
        EXPECT_EQ(lines[0].substr(lines[0].size() - c.tail.size()), c.tail) << lines[0];
    }
    // With no label the task is named after the item alone, so the first case would have made a
    // task called Tool.
    EXPECT_FALSE(FileExists(TaskFile(L"Tool")));

    // Two words after "create" are an item and its label.
    const std::vector<std::string> lines = RunTest(L"schedule create X", 1);
    EXPECT_TRUE(HasLine(lines, "ok=0 name=X-create folder=\\TAVIK Start Menu")) << Joined(lines);
}

TEST_F(ScheduleCommands, ANameHoldingAPathReachesNoOtherFolder)
{
    // A real task called Tool must exist first; otherwise the last check could not tell a refused
    // name from one that reached the task.
    RunTest(L"schedule create \"" + link_ + L"\" 08:00", 0);
    ASSERT_TRUE(FileExists(TaskFile(L"Tool")));
    // The first two names would lead back to the task just made if they were taken as paths. A
    // separator in a label is replaced when a task is created, but in a name given to delete or
    // exists it is an error with exit code 1.
    for (const wchar_t* name : {L"\"..\\TAVIK Start Menu\\Tool\"", L"\"\\TAVIK Start Menu\\Tool\"", L"a/Tool"}) {
        std::vector<std::string> lines = RunTest(std::wstring(L"schedule delete ") + name, 1);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].substr(0, 10), "deleted=0 ") << lines[0];
        EXPECT_NE(lines[0].find("is not valid."), std::string::npos) << lines[0];
        lines = RunTest(std::wstring(L"schedule exists ") + name, 1);
        EXPECT_NE(lines[0].find("is not valid."), std::string::npos) << lines[0];
    }
    EXPECT_TRUE(FileExists(TaskFile(L"Tool")));
}

} // namespace

namespace {

// The names of the power menu's rows as -test power prints them ("rowN=NAME id=..."), in order.
std::vector<std::string> PowerMenuNames()
{
    std::vector<std::string> names;
    for (const std::string& line : RunTest(L"power", 0)) {
        // Other lines of the output are skipped. A line such as "row0=lock id=..." gives "lock",
        // the text between the first equals sign and " id=".
        if (line.rfind("row", 0) != 0 || line.find('=') == std::string::npos || line.find(" id=") == std::string::npos)
            continue;
        const size_t start = line.find('=') + 1;
        names.push_back(line.substr(start, line.find(" id=") - start));
    }
    return names;
}

class TimerCommands : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    // Clearing exits with 0 even when no power timer is set, so this also suits the tests that
    // never set one.
    void TearDown() override
    {
        RunTest(L"timer clear power", 0);
        ResetProgramKey();
    }
};

TEST_F(TimerCommands, ListsTheActionsThePowerMenuOffers)
{
    std::vector<std::string> lines = RunTest(L"timer power", 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "marks=plv-timer:NAME error=");
    std::vector<std::string> names;
    for (const std::string& line : lines) {
        if (line.rfind("action name=", 0) != 0)
            continue;
        // "action name=" is 12 characters long, so the name starts at position 12 and ends before
        // " label=".
        names.push_back(line.substr(12, line.find(" label=") - 12));
        EXPECT_NE(line.find(" task=Timer - "), std::string::npos) << line;
        EXPECT_NE(line.find("Pilvandor.exe -power "), std::string::npos) << line;
    }
    // Compares order as well as content: the timer's actions must follow the rows of the power
    // menu.
    EXPECT_EQ(names, PowerMenuNames());
    EXPECT_EQ(lines[0].rfind("action name=lock label=Lock task=Timer - Lock run=", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 12), " -power lock") << lines[0];

    // The action's name is matched without regard to case. One action leaves two lines, its own
    // and the closing marks line.
    lines = RunTest(L"timer LOCK", 0);
    ASSERT_EQ(lines.size(), 2u) << Joined(lines);
    EXPECT_EQ(lines[0].rfind("action name=lock label=Lock task=Timer - Lock run=", 0), 0u) << lines[0];
}

TEST_F(TimerCommands, WrongShapesGiveTheUsage)
{
    // These are errors of shape, such as an hour without minutes or a missing time, and exit with
    // 2. A well-formed date that cannot be used exits with 1 instead, as the next test shows.
    for (const wchar_t* arguments :
         {L"timer", L"timer clear", L"timer other", L"timer set lock restart 2030-01-01 07:00",
          L"timer set power restart 2030-01-01 7", L"timer set power nothing 2030-01-01 07:00",
          L"timer set power restart 2030-01 07:00", L"timer set power restart 2030-01-01"}) {
        const RunResult result = RunPilvandor(std::wstring(L"-test ") + arguments);
        EXPECT_EQ(result.exitCode, 2u) << Printable(arguments);
    }
}

TEST_F(TimerCommands, SettingAndClearing)
{
    struct Case {
        const wchar_t* arguments;
        const char* line;
    };
    // The cases fail at different stages: a time already past, a day that 2030 does not have as it
    // is no leap year, and a valid time, with seconds, that gets as far as making the trigger.
    const Case cases[] = {
        {L"timer set power restart 2020-01-01 07:00", "set=0 task=Timer - Restart error=That time has passed: choose a later one."},
        {L"timer set power restart 2030-02-29 07:00", "set=0 task=Timer - Restart error=The date or the time is not valid."},
        // Wine's Task Scheduler makes daily triggers only.
        {L"timer set power restart 2030-01-01 07:00:30", "set=0 task=Timer - Restart error=Cannot create a trigger (0x80004001)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunTest(c.arguments, 1), std::vector<std::string>{c.line}) << Printable(c.arguments);
    // The last case fails while the task is being built, so no half-made task may remain.
    EXPECT_FALSE(FileExists(TaskFile(L"Timer - Restart")));
    EXPECT_EQ(RunTest(L"timer clear power", 0), std::vector<std::string>{"cleared=1 error="});
    EXPECT_EQ(RunTest(L"timer clear lock extra words", 0), std::vector<std::string>{"cleared=1 error="});
}

} // namespace
