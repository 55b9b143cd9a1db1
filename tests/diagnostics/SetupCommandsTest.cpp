// -test setup: the installer's actions without setup.log, and what its Finished page would find.
#include "tests/integration/SetupFixture.h"

using namespace PlvSetupFixture;
using PlvTestSupport::Joined;
using PlvTestSupport::Lines;

namespace {

class SetupCommandsTest : public SetupTest {
protected:
    // "-test setup" with the words, run from the copy under C:.
    static PlvTestSupport::RunResult RunTestSetup(const std::wstring& words)
    {
        // No words leave the bare command, which reports; words name an action to run.
        PlvTestSupport::RunResult run =
            PlvTestSupport::RunProgram(Exe(), L"-test setup" + (words.empty() ? L"" : L" " + words), 60000);
        // ASSERT cannot stand in a function that returns a value, so a run that did not finish is
        // reported here and still returned.
        EXPECT_TRUE(run.started && !run.timedOut);
        return run;
    }
    static std::string Usage()
    {
        return PlvTestSupport::ReadFileBytes(PlvTestSupport::SourcePath("tests/data/usage.txt"));
    }
};

} // namespace

// Reports twice, first with nothing set up and then with both links, the folder and start at
// log-on in place. Both runs end with 0, as finding nothing is no failure.
TEST_F(SetupCommandsTest, WithoutWordsReportsWhatTheFinishedPageWouldFind)
{
    PlvTestSupport::RunResult run = RunTestSetup(L"");
    EXPECT_EQ(run.exitCode, 0u);
    const std::string desktop = PlvSetup::ToUtf8(UserDesktop());
    EXPECT_EQ(Lines(run.output),
              (std::vector<std::string>{
                  "links=0 standard=0 new=" + desktop + "\\TAVIK Start Menu.lnk anchor=-",
                  "view=1 autoarrange=0 spacing=0,0 cell=-",
                  "autostart=0 pilvandor=C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\TAVIK Start Menu "
                  "pilvandor_there=0"}));

    // A custom link, a standard one, start at log-on and the folder: all read, nothing written.
    const std::wstring custom = UserDesktop() + L"\\A menu.lnk";
    const std::wstring standard = PublicDesktop() + L"\\B menu.lnk";
    ASSERT_TRUE(WriteLink(custom, {Exe(), L"-float"}));
    ASSERT_TRUE(PlvSetup::CreateLink(standard, Exe(), L"", L"TAVIK Start Menu"));
    ASSERT_TRUE(CreateDirectoryW(MenuFolder().c_str(), nullptr));
    std::vector<std::wstring> messages;
    ASSERT_TRUE(PlvSetup::SetAutostart(Exe(), true, messages));
    const std::string exe = PlvSetup::ToUtf8(Exe());
    run = RunTestSetup(L"");
    EXPECT_EQ(run.exitCode, 0u);
    std::vector<std::string> lines = Lines(run.output);
    // The link with an argument of its own counts as custom, which diff=args explains, and it
    // becomes the anchor. With a standard link in place new= is empty, where the first report
    // named a path.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "link path=" + PlvSetup::ToUtf8(custom) + " kind=custom diff=args pos=- target=" + exe +
                             " args=-float",
                         "link path=" + PlvSetup::ToUtf8(standard) + " kind=standard diff= pos=- target=" + exe +
                             " args=",
                         "links=2 standard=1 new= anchor=" + PlvSetup::ToUtf8(custom),
                         "view=1 autoarrange=0 spacing=0,0 cell=-",
                         "autostart=1 pilvandor=C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\TAVIK "
                         "Start Menu pilvandor_there=1"}))
        << Joined(lines);
}

// The log position is taken before the first action, so the last check covers all three runs. The
// missing program key shows that the action wrote no first-run defaults.
TEST_F(SetupCommandsTest, WithWordsRunsTheActionWithoutTheLogOrFirstRunDefaults)
{
    size_t mark = LogMark();
    PlvTestSupport::RunResult run = RunTestSetup(L"autostart on");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output), (std::vector<std::string>{"autostart: on done", "result=done"}));
    std::wstring value;
    ASSERT_TRUE(ReadRunValue(value));
    // Windows reads this value as a command line, so the path is kept in quotes in case it holds
    // spaces.
    EXPECT_EQ(value, L"\"" + Exe() + L"\"");
    EXPECT_TRUE(LogSince(mark).empty());
    EXPECT_FALSE(ProgramKeyExists());

    // A failed action: 1 and its message.
    ASSERT_TRUE(WritePlainFile(MenuFolder()));
    // A plain file now stands at the folder's path, so the folder cannot be created and the action
    // must fail.
    run = RunTestSetup(L"pilvandor");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(Lines(run.output), (std::vector<std::string>{"pilvandor: FAILED in " + PlvSetup::ToUtf8(MenuFolder()),
                                                           "result=failed"}));

    // An unknown word gives a third exit code, 2, and a result line ahead of the whole usage text.
    run = RunTestSetup(L"bogus");
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_EQ(run.output, "result=badargs\r\n" + Usage());
    EXPECT_TRUE(LogSince(mark).empty());
}
