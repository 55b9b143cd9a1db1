// The record of payloads in flight: only registered pointers are taken, each payload is freed
// exactly once by whoever removes it, also when worker threads post while the UI thread purges.
// Commands (private messages without a payload) count only when this process recorded them.
#include "base/Payloads.h"
#include "base/Sync.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

std::atomic<int> alive{0};

struct Counted {
    Counted() { alive++; }
    ~Counted() { alive--; }
    int value = 0;
};

constexpr UINT Msg = WM_APP + 0x0A;

class PayloadsTest : public testing::Test {
protected:
    void SetUp() override
    {
        alive = 0;
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override
    {
        PlvPayloads::PurgeWindow(window_);
        DestroyWindow(window_);
        EXPECT_EQ(alive, 0) << "a payload leaked";
    }
    // Every queued message of the window, in order: its lParam.
    std::vector<LPARAM> Drain()
    {
        std::vector<LPARAM> found;
        MSG msg;
        while (PeekMessageW(&msg, window_, Msg, Msg, PM_REMOVE))
            found.push_back(msg.lParam);
        return found;
    }
    HWND window_ = nullptr;
};

TEST_F(PayloadsTest, TheReceiverTakesOnlyWhatASenderRegisteredAndOnlyOnce)
{
    auto* sent = new Counted;
    sent->value = 7;
    ASSERT_TRUE(PlvPayloads::Post(window_, Msg, 0, sent));
    EXPECT_EQ(PlvPayloads::Pending(window_, Msg), 1u);
    std::vector<LPARAM> queued = Drain();
    ASSERT_EQ(queued.size(), 1u);

    // Another message number or another window does not match.
    EXPECT_EQ(PlvPayloads::Take<Counted>(window_, Msg + 1, queued[0]), nullptr);
    EXPECT_EQ(PlvPayloads::Take<Counted>(nullptr, Msg, queued[0]), nullptr);
    std::unique_ptr<Counted> taken = PlvPayloads::Take<Counted>(window_, Msg, queued[0]);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->value, 7);
    EXPECT_EQ(PlvPayloads::Take<Counted>(window_, Msg, queued[0]), nullptr) << "a second delivery finds nothing";

    Counted forged;
    EXPECT_EQ(PlvPayloads::Take<Counted>(window_, Msg, reinterpret_cast<LPARAM>(&forged)), nullptr);
    EXPECT_EQ(PlvPayloads::Take<Counted>(window_, Msg, 0), nullptr);
    EXPECT_FALSE(PlvPayloads::Discard(window_, Msg, reinterpret_cast<LPARAM>(&forged)));
}

TEST_F(PayloadsTest, AFailedPostAndADiscardFreeThePayload)
{
    EXPECT_FALSE(PlvPayloads::Post(nullptr, Msg, 0, new Counted));
    EXPECT_EQ(alive, 0);
    HWND gone = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    EXPECT_FALSE(PlvPayloads::Post(gone, Msg, 0, new Counted)) << "posting to a destroyed window fails";
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(PlvPayloads::Pending(), 0u);

    ASSERT_TRUE(PlvPayloads::Post(window_, Msg, 0, new Counted));
    std::vector<LPARAM> queued = Drain();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_TRUE(PlvPayloads::Discard(window_, Msg, queued[0]));
    EXPECT_EQ(alive, 0);
}

TEST_F(PayloadsTest, PurgeRemovesQueuedMessagesAndFreesWhatWorkersPosted)
{
    // Four threads post while this thread takes some; then the purge frees the rest.
    std::vector<PlvSync::Thread> workers;
    for (int t = 0; t < 4; t++) {
        workers.emplace_back([this] {
            for (int i = 0; i < 50; i++)
                PlvPayloads::Post(window_, Msg, 0, new Counted);
        });
    }
    int taken = 0;
    ULONGLONG end = GetTickCount64() + 5000;
    while (taken < 10 && GetTickCount64() < end) {
        MSG msg;
        if (PeekMessageW(&msg, window_, Msg, Msg, PM_REMOVE)) {
            if (PlvPayloads::Take<Counted>(window_, Msg, msg.lParam))
                taken++;
        } else {
            Sleep(1);
        }
    }
    for (PlvSync::Thread& worker : workers)
        worker.join();
    EXPECT_GT(taken, 0);
    EXPECT_EQ(static_cast<int>(PlvPayloads::Pending(window_, Msg)), alive.load());
    size_t freed = PlvPayloads::Purge(window_, Msg);
    EXPECT_EQ(static_cast<int>(freed), 200 - taken);
    EXPECT_EQ(alive, 0);
    EXPECT_TRUE(Drain().empty()) << "no message is left to deliver a freed payload";
}

TEST_F(PayloadsTest, AWindowPurgedAsItGoesIsPostedNothingMore)
{
    // Until it is destroyed the window still takes posts, which would go with its queue and leave
    // their payloads in the record for good.
    ASSERT_TRUE(PlvPayloads::Post(window_, Msg, 0, new Counted));
    EXPECT_EQ(PlvPayloads::PurgeWindow(window_), 1u);
    EXPECT_FALSE(PlvPayloads::Post(window_, Msg, 0, new Counted));
    EXPECT_FALSE(PlvPayloads::PostCommand(window_, Msg, 1, 2));
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(PlvPayloads::Pending(window_, Msg), 0u);
    EXPECT_EQ(PlvPayloads::PendingCommands(window_), 0u);
    // Only the message of the payload posted before the purge is queued, and it finds nothing.
    std::vector<LPARAM> queued = Drain();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(PlvPayloads::Take<Counted>(window_, Msg, queued[0]), nullptr);

    // Workers posting while another window is purged: every post that ends after the purge is
    // refused, each worker's last one among them.
    HWND other = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    std::atomic<bool> purged{false};
    std::atomic<int> refusedAfter{0};
    std::vector<PlvSync::Thread> workers;
    for (int t = 0; t < 4; t++) {
        workers.emplace_back([&] {
            for (;;) {
                const bool after = purged.load();
                const bool posted = PlvPayloads::Post(other, Msg, 0, new Counted);
                if (after) {
                    refusedAfter += posted ? 0 : 1;
                    return;
                }
                Sleep(1); // a pace, so that the record stays small
            }
        });
    }
    // The purge comes while the workers post (a hang guard only).
    const bool posting = PlvTestSupport::WaitUntil([&] { return PlvPayloads::Pending(other, Msg) > 0; }, 60000);
    PlvPayloads::PurgeWindow(other);
    EXPECT_EQ(PlvPayloads::Pending(other, Msg), 0u);
    purged = true;
    for (PlvSync::Thread& worker : workers)
        worker.join();
    ASSERT_TRUE(posting) << "the workers never posted";
    EXPECT_EQ(refusedAfter, 4);
    EXPECT_EQ(PlvPayloads::Pending(other, Msg), 0u);
    EXPECT_EQ(alive, 0);
    // The window's queued messages go with it; no payload was left for them.
    DestroyWindow(other);
}

TEST_F(PayloadsTest, PurgeLeavesOtherWindowsAndMessages)
{
    HWND other = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(PlvPayloads::Post(window_, Msg, 0, new Counted));
    ASSERT_TRUE(PlvPayloads::Post(window_, Msg + 1, 0, new Counted));
    ASSERT_TRUE(PlvPayloads::Post(other, Msg, 0, new Counted));
    EXPECT_EQ(PlvPayloads::Purge(window_, Msg), 1u);
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(PlvPayloads::PurgeWindow(window_), 1u);
    EXPECT_EQ(PlvPayloads::PurgeWindow(other), 1u);
    DestroyWindow(other);
    MSG msg;
    while (PeekMessageW(&msg, window_, 0, 0, PM_REMOVE)) {
    }
}

// A window that acts on a command only when the record holds it, as the menu's windows do.
struct CommandReceiver {
    static inline int acted = 0;
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == Msg) {
            if (PlvPayloads::TakeCommand(window, message, wParam, lParam))
                acted++;
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    HWND window = nullptr;
    CommandReceiver()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PlvCommandReceiverTest";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        acted = 0;
    }
    ~CommandReceiver()
    {
        PlvPayloads::PurgeWindow(window);
        DestroyWindow(window);
    }
    void Dispatch() const
    {
        MSG msg;
        while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
};

TEST(PayloadCommands, APostedMessageActsOnlyAsOftenAsThisProcessRecordedIt)
{
    CommandReceiver receiver;
    ASSERT_NE(receiver.window, nullptr);
    struct Case {
        const char* what;
        int recorded;      // PostCommand(Msg, 5, 0)
        int forged;        // PostMessageW(Msg, 5, 0), as another program posts it
        int forgedOther;   // PostMessageW(Msg, 6, 0): another wParam than any recorded
        int acted;
    };
    const Case cases[] = {
        {"only another program's", 0, 30, 0, 0},
        {"ours among another program's equal ones", 2, 5, 0, 2},
        {"another program's with other values", 1, 0, 4, 1},
        {"ours alone", 3, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandReceiver::acted = 0;
        for (int i = 0; i < c.forged; i++)
            ASSERT_TRUE(PostMessageW(receiver.window, Msg, 5, 0));
        for (int i = 0; i < c.recorded; i++)
            ASSERT_TRUE(PlvPayloads::PostCommand(receiver.window, Msg, 5, 0));
        for (int i = 0; i < c.forgedOther; i++)
            ASSERT_TRUE(PostMessageW(receiver.window, Msg, 6, 0));
        receiver.Dispatch();
        EXPECT_EQ(CommandReceiver::acted, c.acted);
        EXPECT_EQ(PlvPayloads::PendingCommands(receiver.window), 0u);
    }
}

TEST(PayloadCommands, ASentCommandIsTakenOnceAndLeavesNothingBehind)
{
    CommandReceiver receiver;
    PlvPayloads::SendCommand(receiver.window, Msg, 1, 2);
    EXPECT_EQ(CommandReceiver::acted, 1);
    SendMessageW(receiver.window, Msg, 1, 2);
    EXPECT_EQ(CommandReceiver::acted, 1) << "a plain send is another program's";

    // A window that does not take it (one without the check) keeps no record of it, and an equal
    // command still queued keeps its own.
    HWND plain = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    PlvPayloads::SendCommand(plain, Msg, 1, 2);
    EXPECT_EQ(PlvPayloads::PendingCommands(plain), 0u);
    DestroyWindow(plain);
    ASSERT_TRUE(PlvPayloads::PostCommand(receiver.window, Msg, 1, 2));
    PlvPayloads::SendCommand(receiver.window, Msg, 1, 2);
    EXPECT_EQ(CommandReceiver::acted, 2);
    receiver.Dispatch();
    EXPECT_EQ(CommandReceiver::acted, 3);

    // Nothing stays recorded for a post that failed, nor for a window purged.
    HWND gone = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    EXPECT_FALSE(PlvPayloads::PostCommand(gone, Msg));
    EXPECT_FALSE(PlvPayloads::PostCommand(nullptr, Msg));
    EXPECT_EQ(PlvPayloads::PendingCommands(gone), 0u);
    ASSERT_TRUE(PlvPayloads::PostCommand(receiver.window, Msg));
    PlvPayloads::PurgeWindow(receiver.window);
    receiver.Dispatch();
    EXPECT_EQ(CommandReceiver::acted, 3);
}

} // namespace
