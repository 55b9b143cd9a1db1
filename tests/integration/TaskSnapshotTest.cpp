// The snapshot of task markers: storing, looking items up, the timer markers, and the worker that
// reads them and posts them to the Programs list window.
#include "base/Payloads.h"
#include "integration/Power.h"
#include "integration/Schedule.h"
#include "listview/ListWindow.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

ListItem ItemAt(const std::wstring& path)
{
    ListItem item;
    item.path = path;
    return item;
}

// The marker snapshot, the marker reader and the target window are set through free functions and
// outlive a test, so each test starts from an empty snapshot and puts all three back at the end.
class TaskSnapshot : public ::testing::Test {
protected:
    void SetUp() override { PlvSchedule::StoreTaskMarkers(new std::vector<std::wstring>{}); }
    void TearDown() override
    {
        PlvSchedule::SetMarkerReaderForTests({});
        // The list window is unset before it is destroyed below, so a later refresh has no handle
        // of a dead window to post to.
        PlvSchedule::SetTaskListWindow(nullptr, 0);
        PlvSchedule::StoreTaskMarkers(new std::vector<std::wstring>{});
        if (window_)
            DestroyWindow(window_);
        if (release_)
            CloseHandle(release_);
    }

    // A message-only window standing for the Programs list.
    HWND Receiver()
    {
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        return window_;
    }

    // Waits for the posted snapshot and takes it; null when none came in the time.
    std::unique_ptr<std::vector<std::wstring>> Received(DWORD timeoutMs)
    {
        // Unsigned subtraction keeps the elapsed time right even when the tick count wraps past
        // zero.
        const DWORD start = GetTickCount();
        MSG msg;
        while (GetTickCount() - start < timeoutMs) {
            // The filter takes the snapshot message of this window and leaves the others queued.
            // It works because the thread that created the window is also the one polling here.
            if (PeekMessageW(&msg, window_, PlvList::MsgTaskSnapshot, PlvList::MsgTaskSnapshot, PM_REMOVE))
                return PlvPayloads::Take<std::vector<std::wstring>>(window_, PlvList::MsgTaskSnapshot, msg.lParam);
            Sleep(10);
        }
        return nullptr;
    }

    HWND window_ = nullptr;
    HANDLE release_ = nullptr;
};

TEST_F(TaskSnapshot, MarkersAreKeptOnceWhateverTheirCase)
{
    EXPECT_FALSE(PlvSchedule::HasTask(ItemAt(L"C:\\Tools\\Backup.lnk"))); // empty snapshot
    EXPECT_TRUE(PlvSchedule::StoreTaskMarkers(
        new std::vector<std::wstring>{L"C:\\TOOLS\\BACKUP.LNK", L"c:\\tools\\backup.lnk", L"C:\\Apps\\Mail.lnk"}));
    EXPECT_TRUE(PlvSchedule::HasTask(ItemAt(L"C:\\Tools\\Backup.lnk")));
    EXPECT_TRUE(PlvSchedule::HasTask(ItemAt(L"c:\\apps\\MAIL.lnk")));
    // The whole path has to match apart from case: without .lnk it names no stored marker, and
    // neither does an empty path.
    EXPECT_FALSE(PlvSchedule::HasTask(ItemAt(L"C:\\Tools\\Backup")));
    EXPECT_FALSE(PlvSchedule::HasTask(ItemAt(L"")));

    // The same markers in another order or repeated change nothing.
    EXPECT_FALSE(PlvSchedule::StoreTaskMarkers(
        new std::vector<std::wstring>{L"c:\\apps\\mail.lnk", L"C:\\Tools\\Backup.lnk", L"C:\\APPS\\MAIL.LNK"}));
    EXPECT_FALSE(PlvSchedule::StoreTaskMarkers(nullptr));
    // A new list replaces the old one and does not add to it, so the Backup marker is gone
    // afterwards.
    EXPECT_TRUE(PlvSchedule::StoreTaskMarkers(new std::vector<std::wstring>{L"C:\\Apps\\Mail.lnk"}));
    EXPECT_FALSE(PlvSchedule::HasTask(ItemAt(L"C:\\Tools\\Backup.lnk")));
}

TEST_F(TaskSnapshot, TimerMarkers)
{
    struct Case {
        std::vector<std::wstring> markers;
        bool lock;
        bool power;
    };
    // The prefix has to open the marker, colon included, and its case is ignored. Exactly lock
    // after it sets the lock timer; the other endings here, even an empty one or lockx, set the
    // power timer. With lock and shutdown both present, both timers read as set.
    const Case cases[] = {
        {{L"plv-timer:lock"}, true, false},
        {{L"PLV-TIMER:Sleep"}, false, true},
        {{L"plv-timerlock"}, false, false},
        {{L"plv-timer:"}, false, true},
        {{L"plv-timer:lockx", L"c:\\a.lnk"}, false, true},
        {{L"plv-timer:lock", L"plv-timer:shutdown"}, true, true},
        {{L"c:\\plv-timer:lock"}, false, false},
    };
    for (const Case& c : cases) {
        PlvSchedule::StoreTaskMarkers(new std::vector<std::wstring>(c.markers));
        EXPECT_EQ(PlvPower::IsTimerSet(true), c.lock) << Printable(c.markers.front());
        EXPECT_EQ(PlvPower::IsTimerSet(false), c.power) << Printable(c.markers.front());
    }
}

TEST_F(TaskSnapshot, OneWorkerAtATimeAndNothingPostedOnAnError)
{
    PlvSchedule::RefreshTaskList(); // no window yet: nothing starts
    std::atomic<int> reads{0};
    // The event is manual-reset and starts unset: the first read is held until the test sets it,
    // and it stays set, so the later read passes at once.
    release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> fail{false};
    HANDLE release = release_;
    PlvSchedule::SetMarkerReaderForTests([&reads, &fail, release](std::wstring& error) {
        reads++;
        WaitForSingleObject(release, 10000);
        if (fail)
            error = L"Cannot list the tasks (0x80004005)";
        return std::vector<std::wstring>{L"C:\\A.lnk", L"c:\\a.lnk"};
    });
    PlvSchedule::SetTaskListWindow(Receiver(), PlvList::MsgTaskSnapshot);
    ASSERT_TRUE(window_);

    PlvSchedule::RefreshTaskList();
    PlvSchedule::RefreshTaskList();
    // While the first worker is held in its read, the second refresh must not start another; the
    // pause gives a wrong second read time to be counted.
    Sleep(200);
    EXPECT_EQ(reads, 1);
    SetEvent(release_);
    std::unique_ptr<std::vector<std::wstring>> posted = Received(5000);
    ASSERT_TRUE(posted);
    EXPECT_EQ(*posted, (std::vector<std::wstring>{L"C:\\A.lnk", L"c:\\a.lnk"})); // as read: the receiver sorts
    EXPECT_EQ(reads, 1);

    // After the first worker read, a refresh starts another; its error posts nothing.
    fail = true;
    PlvSchedule::RefreshTaskList();
    EXPECT_FALSE(Received(1000));
    // The read is counted although nothing arrives, so the silence comes from the error and not
    // from a worker that did not run.
    EXPECT_EQ(reads, 2);
}

} // namespace
