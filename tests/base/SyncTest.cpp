// The one-time set-up: a body that throws leaves it to be done by the next caller, whether that
// caller came later or was waiting while the body ran. A caller left waiting for ever shows as a
// thread that does not end within a bound only a hang reaches.
#include "base/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr auto HangBound = std::chrono::seconds(60);

// What the callers share; held by each thread, so that one left waiting after a failed case still
// has it.
struct Shared {
    PlvSync::Once once;
    std::atomic<int> failedRuns{0}, doneRuns{0};
    std::atomic<int> thrownToCaller{0}, returned{0};
    PlvSync::Signal throwingEntered, letItThrow;
};

// A caller whose body succeeds: it counts its run and its return.
PlvSync::Thread Caller(const std::shared_ptr<Shared>& shared)
{
    return PlvSync::Thread([shared] {
        shared->once.Run([&] { shared->doneRuns++; });
        shared->returned++;
    });
}

// Waits for the threads, all within one hang bound; one that is still waiting is let go and reported.
bool AllEnd(std::vector<PlvSync::Thread>& threads)
{
    const auto deadline = std::chrono::steady_clock::now() + HangBound;
    bool all = true;
    for (PlvSync::Thread& thread : threads) {
        if (!thread.wait_for(deadline - std::chrono::steady_clock::now())) {
            thread.detach();
            all = false;
        }
    }
    return all;
}

TEST(SyncOnce, ABodyThatThrowsIsRunAgainByTheNextCaller)
{
    auto shared = std::make_shared<Shared>();
    EXPECT_THROW(shared->once.Run([&] {
        shared->failedRuns++;
        throw std::bad_alloc();
    }),
                 std::bad_alloc)
        << "the exception goes to the caller that ran the body";
    std::vector<PlvSync::Thread> callers;
    callers.push_back(Caller(shared));
    ASSERT_TRUE(AllEnd(callers)) << "a caller after the throw waits for ever";
    EXPECT_EQ(shared->doneRuns, 1) << "the second caller ran its body";
    // Done now: neither this thread nor another runs a body again.
    shared->once.Run([&] { shared->doneRuns++; });
    callers.push_back(Caller(shared));
    ASSERT_TRUE(AllEnd(callers));
    EXPECT_EQ(shared->failedRuns, 1);
    EXPECT_EQ(shared->doneRuns, 1);
    EXPECT_EQ(shared->returned, 2);
}

// Callers that came while the body ran, and one that came after it threw: exactly one of them runs
// its body, and every one returns. Whether a caller was already waiting when the body threw or came
// just after is the system's to decide; either way it must not wait for ever.
TEST(SyncOnce, CallersWaitingOnABodyThatThrowsTakeItOver)
{
    for (int round = 0; round < 20; round++) {
        auto shared = std::make_shared<Shared>();
        PlvSync::Thread throwing([shared] {
            try {
                shared->once.Run([&] {
                    shared->failedRuns++;
                    shared->throwingEntered.Set();
                    shared->letItThrow.Wait();
                    throw std::bad_alloc();
                });
            } catch (const std::bad_alloc&) {
                shared->thrownToCaller++;
            }
        });
        ASSERT_TRUE(shared->throwingEntered.WaitFor(HangBound)) << "round " << round;
        std::vector<PlvSync::Thread> callers;
        for (int i = 0; i < 4; i++)
            callers.push_back(Caller(shared));
        shared->letItThrow.Set();
        callers.push_back(Caller(shared));
        callers.push_back(std::move(throwing));
        ASSERT_TRUE(AllEnd(callers)) << "round " << round << ": a caller waits for ever";
        EXPECT_EQ(shared->failedRuns, 1) << "round " << round;
        EXPECT_EQ(shared->thrownToCaller, 1) << "round " << round;
        EXPECT_EQ(shared->doneRuns, 1) << "round " << round << ": one body, and only one, did the set-up";
        EXPECT_EQ(shared->returned, 5) << "round " << round;
    }
}

} // namespace
