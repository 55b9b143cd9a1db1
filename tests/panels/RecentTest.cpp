// The recently used programs: their settings, the hidden list, the list shown, the time texts
// and the panel's counting rules.
#include "panels/Recent.h"

#include "tests/support/Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

const wchar_t LeftPanelKey[] = L"Software\\TAVIK\\Pilvandor\\LeftPanel";
// A FILETIME counts steps of 100 nanoseconds, so one second is ten million of them.
constexpr uint64_t Second = 10000000ULL;

// Stores a number without the module's setters, which lets a test plant values that the setters
// would limit or refuse.
void WriteDword(const wchar_t* name, DWORD value)
{
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, LeftPanelKey, name, REG_DWORD, &value, sizeof(value)), ERROR_SUCCESS);
}

// A local date and time as a UTC FILETIME.
uint64_t LocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute)
{
    // The third field is the day of the week, which the conversion does not use, so 0 is fine for
    // any date.
    SYSTEMTIME local = {year, month, 0, day, hour, minute, 0, 0};
    SYSTEMTIME utc = {};
    FILETIME file = {};
    // The null zone means the zone of the machine, so the expected clock times hold wherever the
    // tests run. A result of 0 stands for a failed conversion.
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &file))
        return 0;
    return (static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

class Recent : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    void TearDown() override
    {
        // CoUninitialize must be paired only with a start that succeeded. The field begins as a
        // failure, so nothing is undone if SetUp never got as far as COM.
        if (SUCCEEDED(com))
            CoUninitialize();
    }
    HRESULT com = E_FAIL;
};

} // namespace

TEST_F(Recent, SettingsReadClamped)
{
    EXPECT_FALSE(PlvRecent::IsShown());
    // With nothing stored the side is already the right one, yet ShownOnRight stays false until
    // the list itself is switched on.
    EXPECT_TRUE(PlvRecent::RightSide());
    EXPECT_FALSE(PlvRecent::ShownOnRight());
    EXPECT_EQ(PlvRecent::RowCount(), 6);
    EXPECT_EQ(PlvRecent::MaxCount(), 20);
    ASSERT_TRUE(PlvRecent::SetShown(true));
    EXPECT_TRUE(PlvRecent::ShownOnRight());

    // Reading limits the rows to 1 to 20 and the most entries to 1 to 50, so a stored 30 gives 20
    // rows but 30 entries.
    const struct {
        DWORD stored;
        int rows;
        int most;
    } cases[] = {{0, 1, 1}, {99, 20, 50}, {7, 7, 7}, {30, 20, 30}};
    for (const auto& c : cases) {
        WriteDword(L"RecentRows", c.stored);
        WriteDword(L"RecentMax", c.stored);
        EXPECT_EQ(PlvRecent::RowCount(), c.rows) << c.stored;
        EXPECT_EQ(PlvRecent::MaxCount(), c.most) << c.stored;
    }
    ASSERT_TRUE(PlvRecent::SetRowCount(99));
    EXPECT_EQ(PlvRecent::RowCount(), 20);
    // The two setters differ: a row count of 99 is accepted and becomes 20, while a most count
    // outside 1 to 50 is refused and the 30 from the last case stays.
    EXPECT_FALSE(PlvRecent::SetMaxCount(0));
    EXPECT_FALSE(PlvRecent::SetMaxCount(51));
    EXPECT_EQ(PlvRecent::MaxCount(), 30);
}

TEST_F(Recent, HiddenList)
{
    EXPECT_FALSE(PlvRecent::HideItem(L"", 5));
    // The loop runs once more than the list can hold: p0 to p200 are 201 paths with the times 100
    // to 300, so p0 has to make room.
    for (int i = 0; i <= PlvRecent::MaxHidden; i++)
        ASSERT_TRUE(PlvRecent::HideItem(L"C:\\p" + std::to_wstring(i) + L".exe", 100 + i));
    std::vector<PlvRecent::RecentHiddenEntry> hidden = PlvRecent::ReadHidden();
    ASSERT_EQ(hidden.size(), 200u);
    EXPECT_EQ(hidden.front().path, L"C:\\p1.exe"); // the oldest went
    EXPECT_EQ(hidden.back().path, L"C:\\p200.exe");

    // p200 was hidden at time 300. A start at that same moment is still hidden, one at 301 is not,
    // and the case of the path does not matter.
    EXPECT_TRUE(PlvRecent::IsHidden(hidden, {300, L"c:\\P200.EXE", L""}));
    EXPECT_FALSE(PlvRecent::IsHidden(hidden, {301, L"C:\\p200.exe", L""})); // started again after
    ASSERT_TRUE(PlvRecent::Unhide(L"C:\\P5.exe"));
    EXPECT_EQ(PlvRecent::ReadHidden().size(), 199u);
    // An empty path clears the whole list here, whereas HideItem refuses one.
    ASSERT_TRUE(PlvRecent::Unhide(L""));
    EXPECT_TRUE(PlvRecent::ReadHidden().empty());
}

TEST_F(Recent, ListShownLeavesOutDuplicatesHiddenAndMissing)
{
    PlvTestSupport::TempFolder temp;
    std::vector<std::wstring> paths;
    for (const wchar_t* name : {L"a.exe", L"b.exe", L"c.exe"}) {
        std::wstring path = temp.Path() + L"\\" + name;
        // The programs must exist on disk, because the list leaves out paths that are missing.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        paths.push_back(path);
    }
    // Any fixed moment will do, since only the distance between a start and now counts in this
    // test.
    uint64_t now = 1000 * Second * 3600;
    ASSERT_TRUE(PlvRecent::WriteStarted({{now - 10 * Second, paths[0], L"A"},
                                         {now - 20 * Second, temp.Path() + L"\\gone.exe", L"Gone"},
                                         {now - 30 * Second, paths[1], L""},
                                         {now - 40 * Second, paths[2], L"C"},
                                         {now - 50 * Second, paths[0], L"A old"}}));
    std::vector<PlvRecent::RecentItem> items = PlvRecent::BuildList(10, now);
    // Of the five starts the missing file and the older start of a.exe drop out, which leaves a, b
    // and c with the newest first.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].name, L"A");
    EXPECT_EQ(items[0].whenText, L"Just now");
    EXPECT_FALSE(items[0].added);
    EXPECT_FALSE(items[1].name.empty()); // from the shell or the file name
    EXPECT_EQ(items[2].name, L"C");
    EXPECT_EQ(PlvRecent::BuildList(2, now).size(), 2u);
    EXPECT_TRUE(PlvRecent::BuildList(0, now).empty());

    // Hiding at the exact time of the start is enough to remove c.exe from the list.
    ASSERT_TRUE(PlvRecent::HideItem(paths[2], now - 40 * Second));
    items = PlvRecent::BuildList(10, now);
    ASSERT_EQ(items.size(), 2u);
    // The count covers the stored starts, including the hidden, missing and repeated ones.
    EXPECT_EQ(PlvRecent::StartedCount(), 5);
}

TEST(RecentText, WhenText)
{
    uint64_t now = LocalTime(2026, 6, 17, 15, 30); // a Wednesday
    ASSERT_NE(now, 0u);
    // The first four cases sit on the borders: 59 and 60 seconds, then 3599 and 3600, where
    // minutes give way to a clock time. Earlier days use the weekday up to six days back, then the
    // date, with the year added only when it is not the current one.
    const struct {
        uint64_t start;
        const wchar_t* text;
    } cases[] = {
        {now - 59 * Second, L"Just now"},
        {now - 60 * Second, L"1 min ago"},
        {now - 3599 * Second, L"59 min ago"},
        {now - 3600 * Second, L"Today at 14:30"},
        {LocalTime(2026, 6, 16, 23, 5), L"Yesterday at 23:05"},
        {LocalTime(2026, 6, 11, 9, 0), L"Thursday at 09:00"},  // six days
        {LocalTime(2026, 6, 10, 9, 0), L"10 Jun"},             // seven days
        {LocalTime(2025, 12, 28, 9, 0), L"28 Dec 2025"},
        {LocalTime(2026, 6, 17, 18, 0), L"Today at 18:00"},   // later today
        {LocalTime(2026, 6, 19, 8, 0), L"19 Jun"},            // a later day
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlvRecent::WhenText(c.start, now), c.text) << (now - c.start) / Second;
}

TEST_F(Recent, CountingRules)
{
    // When the list is not full and 8 items meet 6 rows, one row goes to the entry for all items,
    // so 5 are shown. Exactly 6 items fit without it. A full list ignores the rows and stops at
    // the most count, which is 20 by default, so 30 items show 20.
    const struct {
        int count, rows;
        bool full;
        bool all;
        int shown;
    } cases[] = {
        {8, 6, false, true, 5}, {6, 6, false, false, 6}, {2, 6, false, false, 2},
        {0, 6, false, false, 0}, {30, 6, true, false, 20}, {8, 6, true, false, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlvRecent::NeedsAllEntry(c.count, c.rows, c.full), c.all) << c.count << " " << c.rows;
        EXPECT_EQ(PlvRecent::ShownCount(c.count, c.rows, c.full), c.shown) << c.count << " " << c.rows;
    }
    // Lowering the most count shortens the full list as well, although 8 items are there.
    ASSERT_TRUE(PlvRecent::SetMaxCount(3));
    EXPECT_EQ(PlvRecent::ShownCount(8, 6, true), 3);
}
