#include "base/FileReads.h"

#include "HeldReads.h"
#include "PictureBytes.h"
#include "Support.h"

#include <gtest/gtest.h>

using namespace PlvTestSupport;

namespace {

TEST(FileReads, DeviceNamesAndThePathsThatReachTheFileItself)
{
    struct {
        const wchar_t* path;
        bool device;
    } names[] = {
        {L"C:\\x\\aux.lnk", true},         {L"C:\\x\\AUX", true},          {L"C:\\x\\com1.txt", true},
        {L"C:\\x\\LPT0.lnk", true},        {L"C:\\x\\com\u00b9.lnk", true}, {L"C:\\x\\nul .txt", true},
        {L"C:\\x\\conin$.lnk", true},      {L"C:\\x\\com10.txt", false},   {L"C:\\x\\auxiliary.lnk", false},
        {L"C:\\aux\\notes.txt", false},    {L"C:\\x\\comx.lnk", false},    {L"aux.lnk", true},
    };
    for (const auto& c : names)
        EXPECT_EQ(PlvFileReads::NamesDevice(c.path), c.device) << Printable(c.path);

    struct {
        const wchar_t* path;
        const wchar_t* literal;
        bool devicePath;
    } paths[] = {
        {L"C:\\x\\aux.lnk", L"\\\\?\\C:\\x\\aux.lnk", false},
        {L"\\\\server\\share\\aux.lnk", L"\\\\?\\UNC\\server\\share\\aux.lnk", false},
        // Forms the system normalises first would name another file literally: they stay.
        {L"C:\\x/aux.lnk", L"C:\\x/aux.lnk", false},
        {L"C:\\x\\..\\aux.lnk", L"C:\\x\\..\\aux.lnk", false},
        {L"C:\\x\\.\\aux.lnk", L"C:\\x\\.\\aux.lnk", false},
        {L"C:\\x\\aux.lnk.", L"C:\\x\\aux.lnk.", false},
        {L"x\\aux.lnk", L"x\\aux.lnk", false},
        {L"\\\\?\\C:\\x\\aux.lnk", L"\\\\?\\C:\\x\\aux.lnk", false},
        {L"\\\\?\\UNC\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x", false},
        {L"\\\\.\\COM1", L"\\\\.\\COM1", true},
        {L"\\\\.\\pipe\\anything", L"\\\\.\\pipe\\anything", true},
        {L"\\\\?\\GLOBALROOT\\Device\\Null", L"\\\\?\\GLOBALROOT\\Device\\Null", true},
    };
    for (const auto& c : paths) {
        EXPECT_EQ(PlvFileReads::LiteralPath(c.path), c.literal) << Printable(c.path);
        EXPECT_EQ(PlvFileReads::IsDevicePath(c.path), c.devicePath) << Printable(c.path);
    }
    EXPECT_EQ(PlvFileReads::ReadablePath(L"C:\\x\\aux.lnk"), L"\\\\?\\C:\\x\\aux.lnk");
    EXPECT_EQ(PlvFileReads::ReadablePath(L"C:\\x\\notepad.lnk"), L"C:\\x\\notepad.lnk");
}

// A file named like a device is read as the file it is, in its time.
TEST(FileReads, AFileNamedLikeADeviceIsReadAsThatFile)
{
    TempFolder folder;
    for (const wchar_t* name : {L"aux.lnk", L"COM1.png", L"nul"}) {
        const std::wstring path = folder.Path() + L"\\" + name;
        ASSERT_TRUE(WriteBytes(L"\\\\?\\" + path, std::string("the file's own bytes")));
        std::string bytes;
        // A device that held the read would have it given up at the limit, not read.
        EXPECT_EQ(PlvFileReads::ReadHead(path, 1024, bytes), PlvFileReads::Outcome::Read) << Printable(path);
        EXPECT_EQ(bytes, "the file's own bytes") << Printable(path);
        EXPECT_TRUE(PlvFileReads::Answers(path)) << Printable(path);
    }
    std::string bytes;
    DWORD error = 0;
    EXPECT_EQ(PlvFileReads::ReadHead(folder.Path() + L"\\missing.lnk", 1024, bytes, &error),
              PlvFileReads::Outcome::Failed);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(PlvFileReads::Answers(folder.Path() + L"\\missing.lnk"));
}

// A read that does not end is given up in its time and the file remembered: the next caller is not held
// again while its read hangs and no try of it answers, and a look at the record costs no thread and no
// wait (a thousand looks take less time than one look at the file did); once that read ends it is read
// again. Other files are read meanwhile.
TEST(FileReads, AReadThatDoesNotEndIsGivenUpAndRememberedUntilItEnds)
{
    TempFolder folder;
    HeldReads hold(L"held.lnk");
    ASSERT_TRUE(hold.Ready());
    const std::wstring held = folder.Path() + L"\\held.lnk", other = folder.Path() + L"\\other.lnk";
    ASSERT_TRUE(WriteBytes(held, "first"));
    ASSERT_TRUE(WriteBytes(other, "other"));
    std::string bytes;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(PlvFileReads::ReadHead(held, 64, bytes), PlvFileReads::Outcome::GivenUp);
    const ULONGLONG took = GetTickCount64() - start;
    EXPECT_GE(took, PlvFileReads::ReadLimitMs - 50);
    // The read is held until the release below: one not given up would not end; twice the limit leaves
    // a busy machine its turns.
    EXPECT_LT(took, 2 * PlvFileReads::ReadLimitMs);
    EXPECT_TRUE(PlvFileReads::IsGivenUp(held));
    EXPECT_FALSE(PlvFileReads::Answers(held));

    EXPECT_EQ(PlvFileReads::ReadHead(held, 64, bytes), PlvFileReads::Outcome::GivenUp);
    EXPECT_EQ(hold.Count(), 1) << "a file given up was read again";
    EXPECT_EQ(PlvFileReads::ReadHead(other, 64, bytes), PlvFileReads::Outcome::Read);
    EXPECT_EQ(bytes, "other");
    int givenUp = 0;
    const double looks = LeastMs([&] {
        givenUp = 0;
        for (int i = 0; i < 1000; i++)
            givenUp += PlvFileReads::IsGivenUp(held) ? 1 : 0;
    });
    EXPECT_EQ(givenUp, 1000);
    // Against reads of the other file in the same run, each of which hands its read to a reader's thread
    // and waits for it: a thousand looks cost less than a hundred of them.
    const double reads = LeastMs([&] {
        for (int i = 0; i < 100; i++)
            PlvFileReads::ReadHead(other, 64, bytes);
    });
    EXPECT_LT(looks, reads) << looks << " ms against " << reads << " ms";

    // Its reads end: it is read as any file.
    hold.Release();
    EXPECT_TRUE(WaitUntil([&] { return !PlvFileReads::IsGivenUp(held); }, 10000));
    EXPECT_EQ(PlvFileReads::ReadHead(held, 64, bytes), PlvFileReads::Outcome::Read);
    EXPECT_EQ(bytes, "first");
}

// A file given up is tried again in the background, and works again once a try answers, though the
// read given up never ends: a file that was only slow, and one written anew meanwhile.
TEST(FileReads, AGivenUpFileThatAnswersATryLaterWorksAgain)
{
    struct QuickTries {
        QuickTries() { PlvFileReads::SetRetryWaits(100, 200); }
        ~QuickTries() { PlvFileReads::SetRetryWaits(PlvFileReads::RetryFirstMs, PlvFileReads::RetryLongestMs); }
    } quick;
    TempFolder folder;
    for (bool rewritten : {false, true}) {
        SCOPED_TRACE(rewritten ? "written anew" : "only slow");
        HeldReads hold(L"slow.lnk", 1);
        ASSERT_TRUE(hold.Ready());
        hold.LetTriesGo();
        const std::wstring slow = folder.Path() + L"\\slow.lnk";
        ASSERT_TRUE(WriteBytes(slow, "first"));
        std::string bytes;
        EXPECT_EQ(PlvFileReads::ReadHead(slow, 64, bytes), PlvFileReads::Outcome::GivenUp);
        if (rewritten) {
            ASSERT_TRUE(WriteBytes(slow, "second, longer"));
        }
        EXPECT_TRUE(WaitUntil([&] { return !PlvFileReads::IsGivenUp(slow); }, 10000));
        EXPECT_GE(hold.Tries(), 1);
        EXPECT_EQ(PlvFileReads::ReadHead(slow, 64, bytes), PlvFileReads::Outcome::Read);
        EXPECT_EQ(bytes, rewritten ? "second, longer" : "first");
        EXPECT_EQ(hold.Count(), 2) << "the read given up is held still; the file was read by a new one";
    }
}

} // namespace
