// Files written whole: the bytes flushed to the disk before the rename puts them in place, and a
// flush that fails leaving the old file as it was.
#include "base/Files.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <string>

using namespace PlvTestSupport;

namespace {

// What the disk held when the flush came.
struct AtFlush {
    int calls = 0;
    LONGLONG flushedSize = -1;
    std::wstring target;
    std::string targetBytes;
    bool fail = false;
};
AtFlush atFlush;

BOOL WINAPI RecordFlush(HANDLE file)
{
    atFlush.calls++;
    LARGE_INTEGER size = {};
    atFlush.flushedSize = GetFileSizeEx(file, &size) ? size.QuadPart : -1;
    atFlush.targetBytes = FileExists(atFlush.target) ? ReadFileBytes(atFlush.target) : "<none>";
    if (atFlush.fail) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return FlushFileBuffers(file);
}

class FilesWrittenWhole : public testing::Test {
protected:
    void SetUp() override { PlvFiles::SetFlush(RecordFlush); }
    void TearDown() override
    {
        PlvFiles::SetFlush(nullptr);
        atFlush = AtFlush();
    }
    TempFolder folder_;
};

TEST_F(FilesWrittenWhole, TheNewBytesAreFlushedBeforeTheyReplaceTheOld)
{
    atFlush.target = folder_.Path() + L"\\cache.json";
    ASSERT_TRUE(PlvFiles::WriteWhole(atFlush.target, "old"));
    ASSERT_EQ(atFlush.calls, 1);
    EXPECT_EQ(atFlush.targetBytes, "<none>");

    const std::string bytes(100000, 'n');
    DWORD code = 1;
    ASSERT_TRUE(PlvFiles::WriteWhole(atFlush.target, bytes, true, &code));
    EXPECT_EQ(code, 0u);
    // Flushed once, with every byte written and the old file still under the name.
    EXPECT_EQ(atFlush.calls, 2);
    EXPECT_EQ(atFlush.flushedSize, static_cast<LONGLONG>(bytes.size()));
    EXPECT_EQ(atFlush.targetBytes, "old");
    EXPECT_EQ(ReadFileBytes(atFlush.target), bytes);
    EXPECT_FALSE(FileExists(atFlush.target + L".tmp"));
}

TEST_F(FilesWrittenWhole, AFailedFlushLeavesTheOldFile)
{
    atFlush.target = folder_.Path() + L"\\settings.plvset";
    ASSERT_TRUE(PlvFiles::WriteWhole(atFlush.target, "old"));
    atFlush.fail = true;
    DWORD code = 0;
    EXPECT_FALSE(PlvFiles::WriteWhole(atFlush.target, "new", true, &code));
    EXPECT_EQ(code, static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(ReadFileBytes(atFlush.target), "old");
    EXPECT_FALSE(FileExists(atFlush.target + L".tmp"));
    // Never over an existing file when told so, flushed or not.
    atFlush.fail = false;
    EXPECT_FALSE(PlvFiles::WriteWhole(atFlush.target, "new", false, &code));
    EXPECT_TRUE(code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) << code;
    EXPECT_EQ(ReadFileBytes(atFlush.target), "old");
    EXPECT_FALSE(FileExists(atFlush.target + L".tmp"));
}

} // namespace
