/*
 * Writes through the log functions into a private folder and reads the file's bytes back, checking
 * the shape of a line, its greatest length, the counting of floods and the move to the old file at
 * one mebibyte. Most tests split the file into lines and match each against one shared pattern,
 * then compare the text after the prefix. What needs a real process end, or two writers at once,
 * runs a separate writer program that inherits the redirected folder. The slow disk is played by a
 * hook that holds the first write until the test releases it.
 */
#include "base/Log.h"
#include "base/Sync.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>

using namespace PlvTestSupport;

namespace {

// LOCALAPPDATA points at a private folder for the length of a test; child processes inherit it.
class LogTest : public testing::Test {
protected:
    std::wstring LogFile() const { return folder_.MenuLog(); }

    LocalAppDataRedirect folder_;
};

// Group 1 is the tag and group 2 the text. The number before the text takes five characters,
// filled with blanks on the left. The tests use it with regex_match, so anything before or after a
// whole line makes it fail.
const std::regex LinePattern(R"(\d\d\.\d\d \d\d:\d\d:\d\d\.\d\d\d (menu|hook|first) [ \d]{4}\d (.*))");

TEST_F(LogTest, LinesCarryThePrefixAndEndInCrLf)
{
    PlvLog::Print("menu", "started %d", 42);
    PlvLog::Print("hook", "%s", "pipe broken");
    PlvLog::Print("first", "first run: the defaults written (%s)", "made");

    std::string text = ReadFileBytes(LogFile());
    std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 3u);
    const char* expected[] = {"started 42", "pipe broken", "first run: the defaults written (made)"};
    for (size_t i = 0; i < lines.size(); i++) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, LinePattern)) << lines[i];
        EXPECT_EQ(match[2].str(), expected[i]);
    }
    // The pattern only proves that some number stands there; this checks that it is this process's
    // id.
    std::string pid = std::to_string(GetCurrentProcessId());
    EXPECT_NE(lines[0].find(" " + pid + " "), std::string::npos) << lines[0];
}

// Asking for the path also makes the folders: nothing is printed in this test, yet the folder is
// expected to exist.
TEST_F(LogTest, PathNamesTheFilesUnderLocalAppData)
{
    EXPECT_EQ(PlvLog::LogPath(false), LogFile());
    EXPECT_EQ(PlvLog::LogPath(true), folder_.Path() + L"\\TAVIK\\Pilvandor\\menu_mode.old.log");
    EXPECT_TRUE(FileExists(folder_.Path() + L"\\TAVIK\\Pilvandor"));
}

// The 598 bytes take in the prefix and the line end. The prefix is 30 bytes with the tag "menu",
// and CR LF stands at 596 and 597, so 566 of the 2000 letters are kept.
TEST_F(LogTest, LongTextIsCutTo598Bytes)
{
    std::string longText(2000, 'x');
    PlvLog::Print("menu", "%s", longText.c_str());
    std::string text = ReadFileBytes(LogFile());
    EXPECT_EQ(text.size(), 598u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(text.find('\r'), 596u);
}

TEST_F(LogTest, NonAsciiTextIsLoggedAsUtf8AndNeverCutMidCharacter)
{
    std::wstring path = L"C:\\Users\\J\u00f6rg\\\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b\\\u65e5\u672c.lnk";
    PlvLog::Print("menu", "started %s", PlvLog::Utf8(path).c_str());
    // Long enough to be cut, made of two-byte characters: the cut must fall between characters.
    std::wstring longName(400, L'\u00e9');
    PlvLog::Print("menu", "%s", PlvLog::Utf8(longName).c_str());

    std::vector<std::string> lines = Lines(ReadFileBytes(LogFile()));
    ASSERT_EQ(lines.size(), 2u);
    std::string expected = "started " + PlvLog::Utf8(path);
    // Only the tail is compared, because the prefix holds the time and differs from run to run.
    EXPECT_EQ(lines[0].substr(lines[0].size() - expected.size()), expected);
    // The 2 stands for the CR LF, which is not part of the split line.
    EXPECT_LE(lines[1].size() + 2, 598u);
    // One wide character per byte is room enough, as UTF-8 text never turns into more UTF-16 units
    // than it has bytes.
    std::wstring back(lines[1].size(), L'\0');
    // With MB_ERR_INVALID_CHARS half a character at the cut makes the call return 0; without the
    // flag it would be replaced quietly and the check would pass.
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, lines[1].data(), (int)lines[1].size(),
                                    back.data(), (int)back.size());
    EXPECT_GT(units, 0) << "the cut line is not valid UTF-8";
}

// If the finished text went through formatting a second time, its %s and %n would reach for
// arguments that were not given.
TEST_F(LogTest, FormatCharactersInArgumentsAreNotInterpreted)
{
    PlvLog::Print("menu", "opened %s", "C:\\100%s done %n");
    std::vector<std::string> lines = Lines(ReadFileBytes(LogFile()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("opened C:\\100%s done %n"), std::string::npos);
}

TEST_F(LogTest, NothingIsWrittenWithoutLocalAppData)
{
    SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
    EXPECT_EQ(PlvLog::LogPath(false), L"");
    PlvLog::Print("menu", "lost line");

    // With "C:\" in front this makes 303 characters, more than the 260 of MAX_PATH. The path then
    // comes back empty, just as with the variable unset.
    std::wstring tooLong(300, L'a');
    SetEnvironmentVariableW(L"LOCALAPPDATA", (L"C:\\" + tooLong).c_str());
    EXPECT_EQ(PlvLog::LogPath(false), L"");
    PlvLog::Print("menu", "lost line");

    EXPECT_FALSE(FileExists(folder_.Path() + L"\\TAVIK"));
}

TEST_F(LogTest, ALockedFileLosesTheLineAndTheCallerGoesOn)
{
    PlvLog::Print("menu", "before");
    // Share mode 0 refuses other opens of the file until the handle is closed, so the next line
    // cannot be written. It is dropped, not kept for later: two lines are expected at the end.
    HANDLE locked = CreateFileW(LogFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    PlvLog::Print("menu", "while locked");
    CloseHandle(locked);
    PlvLog::Print("menu", "after");

    std::vector<std::string> lines = Lines(ReadFileBytes(LogFile()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("before"), std::string::npos);
    EXPECT_NE(lines[1].find("after"), std::string::npos);
}

// A flood of one event (another program posting the same message again and again) is written a few
// times and then counted, so that it cannot move the log aside; the count comes before the next
// other line, and a line seen before the flood is written again after it.
TEST_F(LogTest, AFloodOfOneLineIsCountedNotWrittenEachTime)
{
    PlvLog::Print("menu", "before");
    // Written out in full, the flood would take 40000 lines of 54 bytes, about 2.1 million, which
    // is well past the one-mebibyte cap. Three are written and 40000 - 3 = 39997 are counted.
    for (int i = 0; i < 40000; i++)
        PlvLog::Print("menu", "host disarmed -> alive");
    // The first different line makes the pending count come out ahead of it.
    PlvLog::Print("hook", "after %d", 1);
    PlvLog::Print("hook", "after %d", 2);
    PlvLog::Print("menu", "host disarmed -> alive");

    EXPECT_FALSE(FileExists(PlvLog::LogPath(true)));
    std::vector<std::string> lines = Lines(ReadFileBytes(LogFile()));
    const std::vector<std::string> expected = {"before",
                                               "host disarmed -> alive",
                                               "host disarmed -> alive",
                                               "host disarmed -> alive",
                                               "(the line before came 39997 more times)",
                                               "after 1",
                                               "after 2",
                                               "host disarmed -> alive"};
    ASSERT_EQ(lines.size(), expected.size()) << ReadFileBytes(LogFile());
    for (size_t i = 0; i < lines.size(); i++) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, LinePattern)) << lines[i];
        EXPECT_EQ(match[2].str(), expected[i]);
        EXPECT_EQ(match[1].str(), i == 5 || i == 6 ? "hook" : "menu") << lines[i];
    }
}

// Programs that connect to the host's pipe in turn give a new process id with each refusal: the
// lines are counted by reason, the first three of each written, so that the flood cannot move the
// log aside; the counts are written when asked (and at the process's end, below).
TEST_F(LogTest, AFloodWithChangingDetailsIsCountedPerReason)
{
    PlvLog::Print("menu", "before");
    const char* const program = "pipe: client refused (another program)";
    const char* const user = "pipe: client refused (another user)";
    // Every third round is the other user: 10000 against 20000 of the other program, which leaves
    // 9997 and 19997 after three of each. The id alternates with i % 2, so the rounds written are
    // 0, 1 and 3 for the program and 2, 5 and 8 for the user.
    for (int i = 0; i < 30000; i++) {
        const bool byUser = i % 3 == 2;
        PlvLog::PrintCounted("hook", byUser ? user : program, "pipe: client pid %d refused (%s)",
                             (byUser ? 200 : 100) + i % 2, byUser ? "another user" : "another program");
    }
    PlvLog::Print("hook", "after");
    // Counts kept by key do not come out with the next other line, as the count of a repeated line
    // does: "after" stands before both of them.
    PlvLog::WriteCounts();

    EXPECT_FALSE(FileExists(PlvLog::LogPath(true)));
    const std::vector<std::string> expected = {
        "before",
        "pipe: client pid 100 refused (another program)",
        "pipe: client pid 101 refused (another program)",
        "pipe: client pid 200 refused (another user)",
        "pipe: client pid 101 refused (another program)",
        "pipe: client pid 201 refused (another user)",
        "pipe: client pid 200 refused (another user)",
        "after",
        "(19997 more lines of \"pipe: client refused (another program)\" not written)",
        "(9997 more lines of \"pipe: client refused (another user)\" not written)"};
    std::vector<std::string> lines = Lines(ReadFileBytes(LogFile()));
    ASSERT_EQ(lines.size(), expected.size()) << ReadFileBytes(LogFile());
    for (size_t i = 0; i < lines.size(); i++) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, LinePattern)) << lines[i];
        EXPECT_EQ(match[2].str(), expected[i]);
    }
    // Nothing more is counted: a second call writes nothing.
    PlvLog::WriteCounts();
    EXPECT_EQ(Lines(ReadFileBytes(LogFile())).size(), expected.size());
}

// A process that ends during a flood writes its count as it ends: of one line again and again, and of
// lines counted by their key.
TEST_F(LogTest, AFloodsCountIsWrittenWhenTheProcessEnds)
{
    const std::wstring writer = BuiltProgram(L"plv_logwriter.exe");
    struct Case {
        const wchar_t* arguments;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {L"500 repeat same",
         {"repeat: the same line", "repeat: the same line", "repeat: the same line",
          "(the line before came 497 more times)"}},
        {L"500 refusals counted",
         {"refusals: client 0", "refusals: client 1", "refusals: client 2",
          "(497 more lines of \"refusals\" not written)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PlvLog::Utf8(c.arguments));
        // Both cases write to the same file, so the lines of the one before must go first.
        DeleteFileW(LogFile().c_str());
        RunResult run = RunProgram(writer, c.arguments, 60000);
        ASSERT_TRUE(run.started && !run.timedOut);
        EXPECT_EQ(run.exitCode, 0u);
        std::vector<std::string> lines = Lines(ReadFileBytes(LogFile()));
        ASSERT_EQ(lines.size(), c.expected.size()) << ReadFileBytes(LogFile());
        for (size_t i = 0; i < lines.size(); i++) {
            std::smatch match;
            ASSERT_TRUE(std::regex_match(lines[i], match, LinePattern)) << lines[i];
            EXPECT_EQ(match[2].str(), c.expected[i]);
        }
    }
}

// A thread whose write the disk holds up holds up no other thread's line.
HANDLE writeEntered = nullptr, writeRelease = nullptr;
// Counts the calls of the hook, of which only the first is held. It is atomic because two threads
// write, and it stands outside the test, like the two events, because the hook captures nothing.
std::atomic<int> writesHeld{0};

TEST_F(LogTest, AWriteHeldUpByTheDiskHoldsUpNoOtherThread)
{
    // Both events are manual-reset: once set they stay set, so it does not matter whether the
    // waiting side gets there before or after.
    writeEntered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    writeRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    writesHeld = 0;
    // The first write waits, as on a slow disk, until the test lets it go.
    PlvLog::SetWriteHookForTests([] {
        // The atomic increment returns the old value, so exactly one caller sees 0 and waits. The
        // wait ends after 30 seconds at the latest, so a failure cannot hang the run.
        if (writesHeld++ == 0) {
            SetEvent(writeEntered);
            WaitForSingleObject(writeRelease, 30000);
        }
    });
    PlvSync::Thread slow([] { PlvLog::Print("menu", "a line on a slow disk"); });
    // The second thread may start only once the first is inside its write; otherwise it could be
    // the first caller of the hook and be held itself.
    ASSERT_EQ(WaitForSingleObject(writeEntered, 10000), WAIT_OBJECT_0);
    std::atomic<bool> done{false};
    PlvSync::Thread quick([&] {
        PlvLog::Print("menu", "a line of another thread");
        done = true;
    });
    const DWORD start = GetTickCount();
    // Ten seconds is well below the 30 that the slow write is held, so a line finished in this
    // loop was finished while the other still waited. The unsigned difference stays right when the
    // tick count wraps.
    while (!done && GetTickCount() - start < 10000)
        Sleep(10);
    EXPECT_TRUE(done) << "the other thread waited for the slow write";
    // Released before the joins, as joining the slow thread first would sit out its whole wait.
    SetEvent(writeRelease);
    slow.join();
    quick.join();
    // The hook goes only after both threads have ended, and the events after that, so no write can
    // still be using them.
    PlvLog::SetWriteHookForTests(nullptr);
    CloseHandle(writeEntered);
    CloseHandle(writeRelease);
    std::string text = ReadFileBytes(LogFile());
    EXPECT_NE(text.find("a line of another thread"), std::string::npos) << text;
    EXPECT_NE(text.find("a line on a slow disk"), std::string::npos) << text;
}

// Writes the file whole: size bytes of filler lines.
void WriteFiller(const std::wstring& path, size_t size, char mark)
{
    std::string bytes;
    while (bytes.size() < size)
        bytes += std::string(62, mark) + "\r\n";
    // Filler lines are 64 bytes each, and the last is cut to fit. A size of 1048575 loses just the
    // final line feed, while 1048576 - 40000 is 15759 whole lines.
    bytes.resize(size);
    PlvLog::LogPath(false); // makes the folders
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr));
    CloseHandle(file);
}

TEST_F(LogTest, ALogOfOneMebibyteIsKeptAsTheOldOneAndANewOneBegun)
{
    const std::wstring old = PlvLog::LogPath(true);
    WriteFiller(LogFile(), 1048575, 'a'); // one byte short: still written to
    PlvLog::Print("menu", "below the cap");
    EXPECT_FALSE(FileExists(old));
    std::string full = ReadFileBytes(LogFile());
    // The line went in although it carried the file past the cap: what counts is the size found
    // before the write, so the next line is the one that moves the log.
    ASSERT_GT(full.size(), 1048576u);

    WriteFiller(old, 100, 'z'); // an older copy is replaced
    PlvLog::Print("menu", "past the cap");
    EXPECT_EQ(ReadFileBytes(old), full);
    std::vector<std::string> lines = Lines(ReadFileBytes(LogFile()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("past the cap"), std::string::npos);
}

// Two processes cross the cap together: the log is moved aside once, and no line is lost.
TEST_F(LogTest, TwoProcessesPastTheCapMoveTheLogAsideOnce)
{
    WriteFiller(LogFile(), 1048576 - 40000, 'a');
    std::wstring writer = BuiltProgram(L"plv_logwriter.exe");
    RunResult first, second;
    PlvSync::Thread a([&] { first = RunProgram(writer, L"1000 alpha", 120000); });
    PlvSync::Thread b([&] { second = RunProgram(writer, L"1000 beta", 120000); });
    a.join();
    b.join();
    ASSERT_TRUE(first.started && second.started);

    const std::string older = ReadFileBytes(PlvLog::LogPath(true));
    // A second move would have replaced the old file with one that lacks the filler, so its size
    // and its first line show that there was one move.
    ASSERT_GE(older.size(), 1048576u - 40000u) << "the filler was moved aside, and only once";
    ASSERT_EQ(older.substr(0, 64), std::string(62, 'a') + "\r\n");
    // Past the filler come the lines written before the move; those in the new file are added, and
    // together they must make up all 2000.
    std::vector<std::string> lines = Lines(older.substr(1048576 - 40000));
    for (const std::string& line : Lines(ReadFileBytes(LogFile())))
        lines.push_back(line);
    EXPECT_EQ(lines.size(), 2000u);
    for (const std::string& line : lines)
        ASSERT_TRUE(std::regex_match(line, LinePattern)) << line;
}

TEST_F(LogTest, TwoProcessesWritingAtOnceLeaveWholeLines)
{
    std::wstring writer = BuiltProgram(L"plv_logwriter.exe");
    RunResult first, second;
    PlvSync::Thread a([&] { first = RunProgram(writer, L"1000 alpha", 120000); });
    PlvSync::Thread b([&] { second = RunProgram(writer, L"1000 beta", 120000); });
    a.join();
    b.join();
    ASSERT_TRUE(first.started && second.started);
    EXPECT_EQ(first.exitCode, 0u);
    EXPECT_EQ(second.exitCode, 0u);

    std::vector<std::string> lines = Lines(ReadFileBytes(LogFile()));
    // At about 80 bytes a line the file stays far below the cap, so every line is in this one
    // file. The full number also shows that none was folded into a count.
    ASSERT_EQ(lines.size(), 2000u);
    int alpha = 0, beta = 0;
    // Matched against the whole text, so two lines run together or one torn apart would fail.
    const std::regex body(R"((alpha|beta) line \d+ of a run that checks whole lines)");
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, LinePattern)) << line;
        std::string text = match[2].str();
        // After this match the text begins with a or b, so its first letter is enough to tell the
        // writers apart.
        ASSERT_TRUE(std::regex_match(text, body)) << line;
        (text[0] == 'a' ? alpha : beta)++;
    }
    EXPECT_EQ(alpha, 1000);
    EXPECT_EQ(beta, 1000);
}

} // namespace
