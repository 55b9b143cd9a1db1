// The recently used programs' -test command: settings, the lists, time texts and edits.
#include "Support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

// Runs the program with its recent commands and compares the lines it prints. RunTest takes the
// arguments and the expected exit code, 0 for a command carried out and 1 for one refused; wrong
// usage goes through RunPilvandor, where the exit code is 2. Each call is a run of its own, so a
// later command sees an earlier one only through what the program saved, and the order of calls
// within a test matters. The fixture resets the program's key before and after a test, so that a
// test starts from the defaults.
class RecentCommands : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override { ResetProgramKey(); }
};

// Gives the first line that begins with the prefix, whole; rfind from position 0 can match only at
// the start. Without such a line the result is an empty string, so the caller's comparison fails
// and shows it.
std::string Field(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0)
            return line;
    }
    return {};
}

} // namespace

TEST_F(RecentCommands, DefaultsAndSettings)
{
    std::vector<std::string> lines = RunTest(L"recent", 0);
    EXPECT_TRUE(HasLine(lines, "show=0 rows=6 min=1 max=20 iconview=0 right=1 pane=0")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "usedprograms=1 started=0 startedmax=50")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "maxitems=20 (1..50) leftshown=6")) << Joined(lines);
    EXPECT_EQ(lines.back(), "result=ok");

    // A row count above the maximum is clamped, 99 to 20, and still exits with 0. A max of 51 is
    // refused instead and leaves the 20 as it was. The leftshown value below is 20, no longer 6,
    // because the rows saved here are still in force.
    lines = RunTest(L"recent rows 99", 0);
    EXPECT_EQ(Field(lines, "show="), "show=0 rows=20 min=1 max=20 iconview=0 right=1 pane=0");
    lines = RunTest(L"recent max 51", 1);
    EXPECT_EQ(lines.back(), "result=refused");
    EXPECT_EQ(Field(lines, "maxitems="), "maxitems=20 (1..50) leftshown=20");
    lines = RunTest(L"recent show 1", 0);
    EXPECT_EQ(Field(lines, "show="), "show=1 rows=20 min=1 max=20 iconview=0 right=1 pane=1");
}

TEST_F(RecentCommands, NotesAndUsage)
{
    EXPECT_EQ(RunTest(L"recent note 0", 0), std::vector<std::string>{"note=Just now"});
    EXPECT_EQ(RunTest(L"recent note 30", 0), std::vector<std::string>{"note=30 min ago"});
    for (const wchar_t* wrong : {L"recent note -1", L"recent show 2", L"recent rows x", L"recent bogus",
                                 L"recent hidden 1", L"recent started"}) {
        RunResult run = RunPilvandor(std::wstring(L"-test ") + wrong);
        EXPECT_EQ(run.exitCode, 2u) << Printable(wrong);
        EXPECT_EQ(run.output.rfind("usage:", 0), 0u) << Printable(wrong);
    }
    EXPECT_EQ(RunTest(L"recent hidden", 0), std::vector<std::string>{"hidden=0 max=200"});
}

TEST_F(RecentCommands, StartsHideAndTheLists)
{
    TempFolder temp;
    std::vector<std::wstring> programs;
    for (int i = 0; i < 8; i++) {
        std::wstring path = temp.Path() + L"\\p" + std::to_wstring(i) + L".exe";
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        programs.push_back(path);
    }
    // Starting the same path twice must leave one entry, hence started=1 after the second run.
    RunTest(L"recent started \"" + programs[0] + L"\" P0", 0);
    std::vector<std::string> lines = RunTest(L"recent started \"" + programs[0] + L"\" P0", 0);
    EXPECT_EQ(Field(lines, "usedprograms="), "usedprograms=1 started=1 startedmax=50");
    for (size_t i = 1; i < programs.size(); i++)
        RunTest(L"recent started \"" + programs[i] + L"\"", 0);
    // Eight programs do not fit into 6 rows: 5 show items and the sixth leads to the whole list.
    lines = RunTest(L"recent rows 6", 0);
    EXPECT_TRUE(HasLine(lines, "items=5 allrow=1 allitems=8 allname=All Recently Used Programs")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "paneitems=8 paneall=0 panescrolls=1")) << Joined(lines);
    EXPECT_NE(Field(lines, "item 0 ").find("name=p7.exe note=Just now"), std::string::npos) << Joined(lines);

    // A folder and a web address are not recorded; a missing file is, but is not listed.
    RunTest(L"recent started \"" + temp.Path() + L"\"", 1);
    RunTest(L"recent started https://example.org/", 1);
    lines = RunTest(L"recent started \"" + temp.Path() + L"\\gone.exe\"", 0);
    EXPECT_EQ(Field(lines, "usedprograms="), "usedprograms=1 started=9 startedmax=50");
    EXPECT_TRUE(HasLine(lines, "items=5 allrow=1 allitems=8 allname=All Recently Used Programs")) << Joined(lines);

    RunTest(L"recent hide \"" + temp.Path() + L"\\unlisted.exe\"", 1);
    // With p7.exe hidden, 7 programs remain, still more than the 6 rows, so items stays 5 and only
    // allitems drops.
    lines = RunTest(L"recent hide \"" + programs[7] + L"\"", 0);
    EXPECT_TRUE(HasLine(lines, "items=5 allrow=1 allitems=7 allname=All Recently Used Programs")) << Joined(lines);
    lines = RunTest(L"recent hidden", 0);
    EXPECT_EQ(lines.back(), "hidden=1 max=200");
    RunTest(L"recent unhide all", 0);
    EXPECT_EQ(RunTest(L"recent hidden", 0).back(), "hidden=0 max=200");
}
