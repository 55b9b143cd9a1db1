/*
 * Feeds argument lists to ParseStart and checks the branch, the switches and the unknown switch it
 * reports. A table of cases drives one test, which puts a program path in front of each case's
 * arguments, as the first entry of a command line is not a switch. A second test covers two
 * switches the table has no column for.
 */
#include "app/StartOptions.h"

#include <gtest/gtest.h>

using PlvApp::Branch;
using PlvApp::ParseStart;

namespace {

struct StartCase {
    std::vector<std::wstring> args; // after the program path
    Branch branch;
    bool floating;
    const wchar_t* unknown; // null: none remembered
};

class StartOptionsTest : public testing::TestWithParam<StartCase> {};

TEST_P(StartOptionsTest, DecidesBranchAndSwitches)
{
    const StartCase& c = GetParam();
    std::vector<std::wstring> argv = {L"C:\\Pilvandor.exe"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    PlvApp::StartOptions options = ParseStart(argv);
    EXPECT_EQ(options.branch, c.branch);
    EXPECT_EQ(options.floating, c.floating);
    EXPECT_EQ(options.hasUnknown, c.unknown != nullptr);
    // A null pointer must not reach the comparison with a string, so the text is compared just
    // where the case expects an unknown switch.
    if (c.unknown) {
        EXPECT_EQ(options.unknownSwitch, c.unknown);
    }
}

// A branch with the wrong number of words is reported as unknown and the branch stays None: -setup
// without a word, -power with two, -hook with one. A branch switch after -float is unknown too. Of
// two unknown switches the first is remembered, and an empty argument is passed over.
INSTANTIATE_TEST_SUITE_P(
    Table, StartOptionsTest,
    testing::Values(StartCase{{}, Branch::None, false, nullptr},
                    StartCase{{L"-FLOAT"}, Branch::None, true, nullptr},
                    StartCase{{L"-Float", L"-float"}, Branch::None, true, nullptr},
                    StartCase{{L"-test"}, Branch::Test, false, nullptr},
                    StartCase{{L"-TEST", L"version"}, Branch::Test, false, nullptr},
                    StartCase{{L"-setup"}, Branch::None, false, L"-setup"},
                    StartCase{{L"-setup", L"remove"}, Branch::Setup, false, nullptr},
                    StartCase{{L"-power", L"lock"}, Branch::Power, false, nullptr},
                    StartCase{{L"-power", L"lock", L"x"}, Branch::None, false, L"-power"},
                    StartCase{{L"-hook"}, Branch::Hook, false, nullptr},
                    StartCase{{L"-hook", L"x"}, Branch::None, false, L"-hook"},
                    StartCase{{L"-bogus", L"-other"}, Branch::None, false, L"-bogus"},
                    StartCase{{L"", L"-other"}, Branch::None, false, L"-other"},
                    StartCase{{L"-float", L"-test"}, Branch::None, true, L"-test"}));

TEST(StartOptions, RestartedAndDeElevatedAreSwitches)
{
    PlvApp::StartOptions options = ParseStart({L"x.exe", L"-RESTARTED", L"-deelevated"});
    EXPECT_TRUE(options.restarted);
    EXPECT_TRUE(options.deElevated);
    EXPECT_FALSE(options.hasUnknown);
}

} // namespace
