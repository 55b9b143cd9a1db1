/*
 * Runs the program's folder watcher on its own thread and checks when it posts a new tree and when
 * it stays quiet. The fixture gives the watcher a message-only window and a stop event;
 * CountingProc takes the posted trees into the global list that the tests read. Nothing reaches
 * that list unless the test thread pumps messages, so the tests wait with PumpFor and PumpUntil,
 * not with a plain sleep. The last two tests call the watcher's helper functions directly, with no
 * thread or window.
 */
#include "StartMenuFixture.h"

#include "base/Payloads.h"
#include "programs/ListSettings.h"
#include "programs/Watch.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using PlvFixture::Child;

// A message-only window that keeps every tree the watcher posts, with the time it arrived.
struct Received {
    // Taken when the message is dispatched, so it is never earlier than the moment of posting.
    ULONGLONG at;
    std::unique_ptr<ProgramsTree> tree;
};
// Written and read on the test thread alone, since CountingProc runs inside DispatchMessageW, so
// it needs no lock.
std::vector<Received> received;
ULONGLONG startedAt = 0; // when the watcher was started

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == PlvWatch::MsgProgramsScanned) {
        // From here the list owns the tree; clearing the list frees it.
        received.push_back({GetTickCount64(), PlvPayloads::Take<ProgramsTree>(window, message, lParam)});
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void PumpFor(DWORD ms)
{
    ULONGLONG end = GetTickCount64() + ms;
    for (;;) {
        ULONGLONG now = GetTickCount64();
        if (now >= end)
            return;
        // The check above leaves now below end, so the unsigned difference cannot wrap.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG msg;
        // Empty the queue before the next wait, because MsgWaitForMultipleObjects wakes for newly
        // arrived input, not for messages that an earlier peek left behind.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
}

// Pumps in slices of 20 ms, so it returns soon after the wanted tree and can overrun the limit by
// about one slice. More than count trees also give true; a test that needs an exact number checks
// the size itself.
bool PumpUntil(size_t count, DWORD ms)
{
    ULONGLONG end = GetTickCount64() + ms;
    while (received.size() < count && GetTickCount64() < end)
        PumpFor(20);
    return received.size() >= count;
}

class WatchTest : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        PlvTestSupport::ResetProgramKey();
        PlvFixture::Clear();
        received.clear();
        WNDCLASSW type = {};
        type.lpfnWndProc = CountingProc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.lpszClassName = L"PlvWatchTestSink";
        // The class outlives a test, so registering it again for the next one fails; window
        // creation then uses the class already there.
        RegisterClassW(&type);
        window_ = CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance,
                                  nullptr);
        ASSERT_NE(window_, nullptr);
        // Manual reset: once set, the event stays set, however late the thread looks at it.
        stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // Read before the start, so that the first tree's time includes starting the thread.
        startedAt = GetTickCount64();
        thread_ = PlvWatch::Start(window_, stop_);
        ASSERT_NE(thread_, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT in SetUp, when there may be no thread to stop.
        if (thread_) {
            SetEvent(stop_);
            EXPECT_EQ(WaitForSingleObject(thread_, 10000), WAIT_OBJECT_0) << "the stop event ends the thread";
            CloseHandle(thread_);
        }
        CloseHandle(stop_);
        // Trees posted before the thread ended may still be queued. They are dispatched while the
        // window exists, so that CountingProc can take them.
        PumpFor(50);
        DestroyWindow(window_);
        received.clear();
        // The folders are cleared after the thread has ended, so this deletion cannot start
        // another rebuild.
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }

    HRESULT com_ = E_FAIL;
    HWND window_ = nullptr;
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
};

TEST_F(WatchTest, OneRebuildAfterABurstOfCopiesAndTheNextTreeAfterADelete)
{
    ASSERT_TRUE(PumpUntil(1, 20000)) << "the first tree is posted at once";
    // Quiet: an armed notification must not fire by itself, or every cycle would rebuild.
    PumpFor(1500);
    ASSERT_EQ(received.size(), 1u);

    // Ten shortcuts made elsewhere on the same drive, then moved in one after another: each move is a
    // rename, so the whole burst lands well inside one quiet period even on a busy machine, where
    // writing ten shortcuts in place could take longer than the period and rightly rebuild midway.
    PlvTestSupport::TempFolder staging;
    for (int i = 0; i < 10; i++)
        ASSERT_TRUE(PlvFixture::MakeShortcut(staging.Path() + L"\\PlvFx Copy " + std::to_wstring(i) + L".lnk"));
    const std::wstring folder = PlvFixture::UserRoot() + L"\\PlvFx Burst";
    ASSERT_TRUE(PlvFixture::MakeFolder(folder));
    for (int i = 0; i < 10; i++) {
        std::wstring name = L"\\PlvFx Copy " + std::to_wstring(i) + L".lnk";
        ASSERT_TRUE(MoveFileW((staging.Path() + name).c_str(), (folder + name).c_str()));
    }
    const ULONGLONG lastCopy = GetTickCount64();
    ASSERT_TRUE(PumpUntil(2, 20000));
    // A second rebuild caused by the same burst would show up in this time and make the count
    // three.
    PumpFor(2000);
    ASSERT_EQ(received.size(), 2u) << "one rebuild for the whole burst";
    // The 50 ms allow for the coarse steps of GetTickCount64.
    EXPECT_GE(received[1].at, lastCopy + PlvWatch::QuietMs - 50) << "not before the quiet period";
    // Later only by a rebuild, weighed against the first tree's scan in this run (a busy machine slows
    // both) or, were that one quicker, the quiet period.
    const ULONGLONG firstScan = received[0].at - startedAt;
    // If the first scan took 3000 ms and that is longer than the quiet period, the tree may come
    // up to 12000 ms after the quiet period ends.
    const ULONGLONG rebuild = std::max<ULONGLONG>(firstScan, PlvWatch::QuietMs);
    EXPECT_LE(received[1].at, lastCopy + PlvWatch::QuietMs + 4 * rebuild)
        << received[1].at - lastCopy << " ms after the last copy; the first tree took " << firstScan << " ms";
    const ListItem* burst = Child(received[1].tree->root, L"PlvFx Burst");
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->children.size(), 10u);

    // This also proves that the watcher listens again after a rebuild.
    ASSERT_TRUE(DeleteFileW((folder + L"\\PlvFx Copy 3.lnk").c_str()));
    ASSERT_TRUE(PumpUntil(3, 20000));
    burst = Child(received[2].tree->root, L"PlvFx Burst");
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->children.size(), 9u);
    EXPECT_EQ(Child(*burst, L"PlvFx Copy 3"), nullptr);
}

TEST_F(WatchTest, OnlyGroupsFirstOfTheSettingsRebuilds)
{
    ASSERT_TRUE(PumpUntil(1, 20000));
    // Both values lie under the same key, so a change of the key alone does not tell the watcher
    // whether to rebuild.
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"ColumnLines", 0));
    PumpFor(2000);
    EXPECT_EQ(received.size(), 1u) << "another setting rebuilds nothing";
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"GroupsFirst", 0));
    EXPECT_TRUE(PumpUntil(2, 10000));
}

TEST(Watch, FolderListMergesMarksAndKeepsOpenHandles)
{
    // Paths that differ in case are one folder: the later spelling replaces the earlier, a mark
    // set by either call stays set, and an empty path adds nothing.
    std::vector<PlvWatch::WatchedFolder> list;
    PlvWatch::AddFolder(list, L"C:\\A", false, false);
    PlvWatch::AddFolder(list, L"c:\\a", true, false);
    PlvWatch::AddFolder(list, L"", true, true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, L"c:\\a");
    EXPECT_TRUE(list[0].watchSubtree);

    PlvTestSupport::TempFolder user, common;
    std::vector<PlvWatch::WatchedFolder> folders;
    ASSERT_TRUE(PlvWatch::CollectFolders(folders, user.Path(), common.Path(), {}));
    ASSERT_EQ(folders.size(), 2u);
    HANDLE first = folders[0].changeHandle;
    EXPECT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(folders[0].programsRoot && folders[0].watchSubtree);
    // The second call gets the list filled by the first and must keep its open handle instead of
    // opening another.
    ASSERT_TRUE(PlvWatch::CollectFolders(folders, user.Path(), common.Path(), {}));
    EXPECT_EQ(folders[0].changeHandle, first) << "an open notification is taken over";
    EXPECT_FALSE(PlvWatch::CollectFolders(folders, user.Path(), L"C:\\PlvFx does not exist", {}));
    // The handles stay open after CollectFolders, even when it returns false, so the test closes
    // them; INVALID_HANDLE_VALUE marks a folder without one.
    for (auto& folder : folders) {
        if (folder.changeHandle != INVALID_HANDLE_VALUE)
            FindCloseChangeNotification(folder.changeHandle);
    }
}

TEST(Watch, SameItemsComparesWhatTheListShows)
{
    ListItem a;
    a.name = L"x";
    a.isFolder = true;
    a.children.resize(1);
    ListItem b = a;
    b.newestTime = 5; // not shown: not compared
    EXPECT_TRUE(PlvWatch::SameItems({a}, {b}));
    // The difference sits one level down, so the comparison has to descend into the children.
    b.children[0].path = L"C:\\y";
    EXPECT_FALSE(PlvWatch::SameItems({a}, {b}));
    EXPECT_FALSE(PlvWatch::SameItems({a}, {a, a}));
}

} // namespace
