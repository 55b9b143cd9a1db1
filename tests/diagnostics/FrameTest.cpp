/*
 * Starts the built program with -test and compares its exit code, standard output and -out file
 * byte for byte with fixed texts. The usage text comes from a data file, while the version text
 * stands below. The FrameHelpers tests need no process: they call the PlvTest functions for text,
 * numbers and zone names directly. Exit codes keep one meaning throughout: 0 for success, 1 for an
 * output file that cannot be written, 2 for wrong usage.
 */
#include "diagnostics/Test.h"

#include "Support.h"

#include <gtest/gtest.h>

using namespace PlvTestSupport;

namespace {

// Compared as raw bytes, so the carriage returns and the empty phase line are part of the expected
// output.
const char VersionOutput[] =
    "release=TAVIK Start Menu 1.0 Built 197, December 4, 2026. Made by TAVIK for everyone who starts their day "
    "from the Start button.\r\n"
    "built=197\r\n"
    "rel=1.0\r\n"
    "phase=\r\n";

std::string UsageText()
{
    std::string usage = ReadFileBytes(SourcePath("tests/data/usage.txt"));
    // An empty text is reported here, since it would otherwise equal the output of a program that
    // printed nothing. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value.
    EXPECT_FALSE(usage.empty()) << "the usage fixture is missing";
    return usage;
}

class FrameTest : public testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
};

TEST_F(FrameTest, VersionPrintsFourLines)
{
    // Two spellings show that the command word is matched without regard to case.
    for (const wchar_t* word : {L"version", L"VERSION"}) {
        RunResult run = RunPilvandor(std::wstring(L"-test ") + word);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(run.output, VersionOutput);
    }
}

struct UsageCase {
    const wchar_t* arguments;
    DWORD exitCode;
};

TEST_F(FrameTest, UsageTextAndExitCodes)
{
    const std::string usage = UsageText();
    // Each case prints the same text; only the code tells them apart. Help that was asked for
    // gives 0 even with extra words, while a missing, unknown or overlong command gives 2.
    const UsageCase cases[] = {
        {L"-test", 2},
        {L"-test help", 0},
        {L"-test HELP x y", 0},
        {L"-test nosuch", 2},
        {L"-test version extra", 2},
        // A last "-out" with no file after it is an argument of the command.
        {L"-test version -out", 2},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << PlvTest::Ascii(c.arguments));
        RunResult run = RunPilvandor(c.arguments);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.output, usage);
    }
}

TEST_F(FrameTest, OutWritesTheFileAndNothingElse)
{
    TempFolder folder;
    std::wstring first = folder.Path() + L"\\first.txt";
    std::wstring last = folder.Path() + L"\\last.txt";

    RunResult run = RunPilvandor(L"-test version -out \"" + last + L"\"");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(ReadFileBytes(last), VersionOutput);

    // Without this, the file left by the first run would satisfy the check after the second.
    DeleteFileW(last.c_str());
    // With two -out options the last one wins, in either case of letters, and the first file is
    // not even created.
    run = RunPilvandor(L"-test -out \"" + first + L"\" version -OUT \"" + last + L"\"");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(ReadFileBytes(last), VersionOutput);
    EXPECT_FALSE(FileExists(first));

    // Only "-out FILE": no command, so the usage text goes into the file.
    run = RunPilvandor(L"-test -out \"" + first + L"\"");
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_EQ(ReadFileBytes(first), UsageText());
}

TEST_F(FrameTest, AnOutFileThatCannotBeWrittenFails)
{
    TempFolder folder;
    std::wstring missing = folder.Path() + L"\\no such folder\\out.txt";
    RunResult run = RunPilvandor(L"-test version -out \"" + missing + L"\"");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.output, "") << "the output must not fall back to standard output";

    // Wrong usage keeps its own code.
    run = RunPilvandor(L"-test nosuch -out \"" + missing + L"\"");
    // The code 2 for wrong usage outranks the 1 for the file that cannot be written.
    EXPECT_EQ(run.exitCode, 2u);
}

TEST(FrameHelpers, AsciiKeepsPrintableUnitsOnly)
{
    EXPECT_EQ(PlvTest::Ascii(L"Notepad ~!"), "Notepad ~!");
    // Each unit outside the printable range becomes one question mark, so the text keeps its
    // length: five units in, five out.
    EXPECT_EQ(PlvTest::Ascii(L"a\tb\r\n"), "a?b??");
    EXPECT_EQ(PlvTest::Ascii(L"J\u00f6rg"), "J?rg");
    EXPECT_EQ(PlvTest::Ascii(L"x\U0001F600y"), "x??y"); // both halves of a surrogate pair
    // 0x7f and 0x1f lie just outside the two ends of the printable range.
    EXPECT_EQ(PlvTest::Ascii(std::wstring(L"\x7f\x1f", 2)), "??");
}

TEST(FrameHelpers, ParseIntTable)
{
    struct Case {
        const wchar_t* text;
        bool ok;
        int value;
    };
    // Leading blanks and a sign are accepted, while anything after the digits, even a blank, is
    // refused. Numbers too large for an int are no error: they are held at the nearest limit.
    const Case cases[] = {
        {L"0", true, 0},           {L"-17", true, -17},           {L"+5", true, 5},
        {L"  42", true, 42},       {L"5x", false, 0},             {L"", false, 0},
        {L"x", false, 0},          {L"4 ", false, 0},             {L"99999999999", true, 2147483647},
        {L"-99999999999", true, -2147483647 - 1},                  {L"-", false, 0},
    };
    for (const Case& c : cases) {
        int value = 0;
        EXPECT_EQ(PlvTest::ParseInt(c.text, value), c.ok) << PlvTest::Ascii(c.text);
        // The value is compared only after success; what a refused text leaves in it is not part
        // of the contract tested here.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << PlvTest::Ascii(c.text);
        }
    }
    int value = 0;
    EXPECT_FALSE(PlvTest::ParseInt(nullptr, value));
}

TEST(FrameHelpers, FrameZoneNames)
{
    EXPECT_STREQ(PlvTest::FrameZoneName(0), "move");
    EXPECT_STREQ(PlvTest::FrameZoneName(4), "br");
    EXPECT_STREQ(PlvTest::FrameZoneName(10), "splith");
    EXPECT_STREQ(PlvTest::FrameZoneName(19), "pin");
    // Numbers without a name give "?", whether they are gaps between named zones, as 21 is, or lie
    // below zero.
    EXPECT_STREQ(PlvTest::FrameZoneName(21), "?");
    EXPECT_STREQ(PlvTest::FrameZoneName(23), "ontop");
    EXPECT_STREQ(PlvTest::FrameZoneName(24), "?");
    EXPECT_STREQ(PlvTest::FrameZoneName(-1), "?");
}

} // namespace
