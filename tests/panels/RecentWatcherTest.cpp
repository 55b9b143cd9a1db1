// The recent programs' watcher: its first list, one more list after a burst of starts, a stop
// that outlasts a blocked build, the generation that drops a late list, foreign posts, and the
// panel's rows.
#include "base/Payloads.h"
#include "listview/ListWindow.h"
#include "panels/Recent.h"

#include "tests/support/Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

std::atomic<int> builds{0};
HANDLE buildEntered = nullptr;
HANDLE buildRelease = nullptr;

std::vector<PlvRecent::RecentItem> CountingBuilder(int count)
{
    builds++;
    return PlvRecent::BuildList(count);
}

std::vector<PlvRecent::RecentItem> BlockedBuilder(int)
{
    builds++;
    SetEvent(buildEntered);
    WaitForSingleObject(buildRelease, 20000);
    return {PlvRecent::RecentItem{L"Late", L"C:\\late.exe", L"", 1, false, -1}};
}

class RecentWatcher : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        builds = 0;
        window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        PlvRecent::StartWatcher(false);
        PlvRecent::SetListBuilder(nullptr);
        PlvPayloads::PurgeWindow(window);
        DestroyWindow(window);
    }
    // The lists posted to the window: waited for until `wanted` came (a bound far above a quiet
    // machine's time, which a busy one needs), then watched `moreMs` longer for any that should not
    // come. `at` gets the time each one was seen.
    std::vector<LPARAM> Lists(size_t wanted, DWORD moreMs, std::vector<ULONGLONG>* at = nullptr)
    {
        std::vector<LPARAM> lists;
        const auto take = [&] {
            MSG msg;
            while (PeekMessageW(&msg, window, PlvList::MsgRecentList, PlvList::MsgRecentList, PM_REMOVE)) {
                lists.push_back(msg.lParam);
                if (at)
                    at->push_back(GetTickCount64());
            }
        };
        for (const ULONGLONG bound = GetTickCount64() + 20000; lists.size() < wanted && GetTickCount64() < bound;
             Sleep(10))
            take();
        for (const ULONGLONG end = GetTickCount64() + moreMs; GetTickCount64() < end; Sleep(10))
            take();
        return lists;
    }
    HWND window = nullptr;
};

} // namespace

TEST_F(RecentWatcher, ABurstOfStartsGivesOneMoreList)
{
    PlvRecent::SetListBuilder(CountingBuilder);
    PlvRecent::StartWatcher(true, window);
    ASSERT_TRUE(PlvRecent::WatcherRunning());
    ASSERT_EQ(Lists(1, 1000).size(), 1u) << "the first list";
    for (int i = 0; i < 10; i++) {
        ASSERT_TRUE(PlvRecent::RecordStart(L"C:\\burst" + std::to_wstring(i) + L".exe", L"Burst"));
        Sleep(30);
    }
    const ULONGLONG last = GetTickCount64();
    std::vector<ULONGLONG> seen;
    ASSERT_EQ(Lists(1, 2000, &seen).size(), 1u);
    // Not before half a second without a change; later only by what the machine's load adds.
    EXPECT_GE(seen[0] - last, 400u);
    EXPECT_LE(seen[0] - last, 500u + 8000u);
    EXPECT_EQ(builds.load(), 2);
}

TEST_F(RecentWatcher, AStopOutlastingABlockedBuildDropsTheLateList)
{
    buildEntered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    buildRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    PlvRecent::SetListBuilder(BlockedBuilder);
    PlvRecent::StartWatcher(true, window);
    ASSERT_EQ(WaitForSingleObject(buildEntered, 5000), WAIT_OBJECT_0);
    ULONGLONG start = GetTickCount64();
    PlvRecent::StartWatcher(false); // waits its 10 s, then lets the thread keep the stop event
    EXPECT_GE(GetTickCount64() - start, 9000u);
    EXPECT_FALSE(PlvRecent::WatcherRunning());

    // A new watcher starts; the old one's list arrives late and never becomes current.
    PlvRecent::SetListBuilder(CountingBuilder);
    PlvRecent::StartWatcher(true, window);
    SetEvent(buildRelease);
    std::vector<LPARAM> lists = Lists(2, 1000);
    ASSERT_EQ(lists.size(), 2u);
    for (LPARAM list : lists)
        PlvRecent::TakePostedList(window, list);
    for (const PlvRecent::RecentItem& item : PlvRecent::CurrentList())
        EXPECT_NE(item.name, L"Late");
    PlvRecent::StartWatcher(false);
    // The old thread ended by itself once released: nothing it held is left behind.
    EXPECT_EQ(PlvPayloads::Pending(window, PlvList::MsgRecentList), 0u);
    CloseHandle(buildEntered);
    CloseHandle(buildRelease);
}

TEST_F(RecentWatcher, ForeignPostsChangeNothing)
{
    PlvRecent::SetListBuilder(CountingBuilder);
    ASSERT_TRUE(PlvRecent::RecordStart(L"C:\\Windows\\notepad.exe", L"Notepad"));
    PlvRecent::StartWatcher(true, window);
    std::vector<LPARAM> lists = Lists(1, 1000);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_TRUE(PlvRecent::TakePostedList(window, lists[0]));
    size_t current = PlvRecent::CurrentList().size();
    EXPECT_FALSE(PlvRecent::TakePostedList(window, 0x12345678));
    EXPECT_FALSE(PlvRecent::TakePostedList(window, lists[0])); // taken already
    EXPECT_EQ(PlvRecent::CurrentList().size(), current);
}

TEST_F(RecentWatcher, PanelRows)
{
    PlvTestSupport::TempFolder temp;
    std::vector<PlvRecent::RecentStart> starts;
    for (int i = 0; i < 8; i++) {
        std::wstring path = temp.Path() + L"\\p" + std::to_wstring(i) + L".exe";
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        starts.push_back({1000000000ULL + static_cast<uint64_t>(8 - i), path, L"P" + std::to_wstring(i)});
    }
    const struct {
        size_t programs;
        int max;
        size_t rows;      // line included
        size_t entries;   // programs shown
        bool all;
    } cases[] = {{8, 20, 7, 5, true}, {6, 20, 7, 6, false}, {2, 20, 7, 2, false}, {8, 3, 4, 2, true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(PlvRecent::WriteStarted(std::vector<PlvRecent::RecentStart>(starts.begin(),
                                                                                starts.begin() + c.programs)));
        ASSERT_TRUE(PlvRecent::SetMaxCount(c.max));
        PlvRecent::StartWatcher(true, window);
        std::vector<LPARAM> lists = Lists(1, 0);
        ASSERT_FALSE(lists.empty());
        ASSERT_TRUE(PlvRecent::TakePostedList(window, lists.back()));
        int rows = std::min(6, c.max);
        std::vector<ListItem> items = PlvRecent::BuildItems(rows, false);
        EXPECT_EQ(items.size(), static_cast<size_t>(rows) + 1) << c.programs;
        EXPECT_EQ(items[0].kind, KindRecentLine);
        size_t entries = 0;
        bool all = false;
        for (const ListItem& item : items) {
            if (item.isRecent)
                entries++;
            if (item.path == L"plv-recent:all") {
                all = true;
                EXPECT_EQ(item.children.size(), c.programs);
            }
        }
        EXPECT_EQ(entries, c.entries) << c.programs;
        EXPECT_EQ(all, c.all) << c.programs;
        // On the right the whole list shows, up to the most, without the "All" entry.
        std::vector<ListItem> right = PlvRecent::BuildItems(rows, true);
        size_t rightEntries = 0;
        for (const ListItem& item : right)
            rightEntries += item.isRecent ? 1 : 0;
        EXPECT_EQ(rightEntries, std::min(c.programs, static_cast<size_t>(c.max)));
        PlvRecent::StartWatcher(false);
    }
}
