#include "diagnostics/WidgetsCommands.h"

#include "Support.h"

#include <gtest/gtest.h>

using namespace PlvTestSupport;

namespace {

TEST(WidgetsCommands, ParseDateTakesThreeNumbersOfAValidRange)
{
    struct Case {
        const wchar_t* text;
        bool ok;
        WORD year, month, day;
    } cases[] = {
        {L"2024-02-29", true, 2024, 2, 29},
        {L"1601-1-1", true, 1601, 1, 1},
        {L"1600-12-31", false},
        {L"2024-13-01", false},
        {L"2024-00-10", false},
        {L"2024-01-32", false},
        {L"2024-01", false},
        {L"2024-01-01x", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        SYSTEMTIME date{};
        date.wHour = 7;
        ASSERT_EQ(PlvTest::ParseDate(c.text, date), c.ok) << Printable(c.text);
        if (c.ok) {
            EXPECT_EQ(date.wYear, c.year);
            EXPECT_EQ(date.wMonth, c.month);
            EXPECT_EQ(date.wDay, c.day);
            EXPECT_EQ(date.wHour, 0) << "the time of day is midnight";
        }
    }
}

TEST(WidgetsCommands, ReadWholeFileReadsAtMostEightMebibytes)
{
    TempFolder folder;
    const std::wstring empty = folder.Path() + L"\\empty.txt";
    const std::wstring big = folder.Path() + L"\\big.txt";
    auto write = [](const std::wstring& path, const std::string& bytes) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(bytes.empty() || WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr));
        CloseHandle(file);
    };
    write(empty, "");
    std::string content(8 * 1024 * 1024 + 1, 'a');
    content.back() = 'z';
    write(big, content);

    std::string bytes = "left over";
    EXPECT_TRUE(PlvTest::ReadWholeFile(empty.c_str(), bytes));
    EXPECT_TRUE(bytes.empty());
    ASSERT_TRUE(PlvTest::ReadWholeFile(big.c_str(), bytes));
    EXPECT_EQ(bytes.size(), 8u * 1024 * 1024);
    EXPECT_EQ(bytes.find('z'), std::string::npos);
    EXPECT_FALSE(PlvTest::ReadWholeFile((folder.Path() + L"\\missing.txt").c_str(), bytes));
}

} // namespace
