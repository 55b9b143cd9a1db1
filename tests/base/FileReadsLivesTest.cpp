// The bounded reader's lives, many times over: reads that end in their time, reads given up and
// reads that end right at their limit, on two threads at once that also ask for and forget the files
// given up while the retries of those files wait and try. A lock or a wait that can be left shut
// shows as a run that does not end.
#include "base/FileReads.h"

#include "base/Sync.h"

#include "Support.h"
#include "Tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace {

void SpinMicroseconds(LONG64 us)
{
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    do
        QueryPerformanceCounter(&now);
    while ((now.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart < us);
}

// Files that do not exist: a retry's look at one answers at once, and the file reads again. The
// reads that must end have paths of their own, which no read given up shares.
std::wstring LivesPath(int i, bool mustEnd)
{
    return std::wstring(L"C:\\PlvReadLives\\") + (mustEnd ? L"sure" : L"f") + std::to_wstring(i % 40) + L".txt";
}

struct Counts {
    std::atomic<int> began{0}, finished{0};
};

struct LoopOutcome {
    int rounds = 0;
    int endedUnfinished = 0; // Run said the read ended while its job had not
    int heldNotGivenUp = 0;  // a read held past its limit that Run did not give up
    int quickGivenUp = 0;    // a read of no length, with the usual limit, that Run gave up
    int raced = 0;           // reads that ended right about their limit, either way
};

// Rounds of three kinds in turn. A read held until after Run returns, on a reader of a millisecond's
// limit: given up. A read of no length on a reader of the usual limit: ended. A read of up to three
// milliseconds on a reader of one to three: ended or given up, its end racing the caller's wait.
LoopOutcome ReadRounds(int first, int rounds, const std::shared_ptr<Counts>& counts)
{
    LoopOutcome outcome;
    PlvFileReads::Reader quick(1), usual, racing(1);
    for (int i = first; i < first + rounds; i++) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        auto release = std::make_shared<PlvSync::Signal>();
        const int kind = i % 3;
        const LONG64 spinUs = kind == 2 ? (i / 3 % 4) * 1000 : 0;
        auto job = [counts, done, release, kind, spinUs] {
            counts->began++;
            if (kind == 0)
                release->Wait();
            SpinMicroseconds(spinUs);
            *done = true;
            counts->finished++;
        };
        const std::wstring path = LivesPath(i, kind == 1);
        const bool ended = (kind == 0 ? quick : kind == 1 ? usual : racing).Run(path, job);
        release->Set();
        if (ended && !*done)
            outcome.endedUnfinished++;
        if (kind == 0 && ended)
            outcome.heldNotGivenUp++;
        if (kind == 1 && !ended)
            outcome.quickGivenUp++;
        if (kind == 2)
            outcome.raced++;
        // The record of files given up, asked and emptied beside the other thread's reads.
        (void)PlvFileReads::IsGivenUp(LivesPath(i + 1, false));
        if (i % 400 == 399)
            PlvFileReads::ForgetGivenUp(); // stops the retries while they wait or try
        outcome.rounds++;
    }
    return outcome;
}

TEST(FileReadsLives, TenThousandReadsGivenUpOrNotAllEnd)
{
    constexpr int Rounds = 5000; // on each of two threads
    PlvFileReads::ForgetGivenUp();
    // The retries of the files given up wait a millisecond, then at most four, between their tries.
    PlvFileReads::SetRetryWaits(1, 4);
    auto counts = std::make_shared<Counts>();
    PlvTestSupport::Task<LoopOutcome> one([&] { return ReadRounds(0, Rounds, counts); });
    PlvTestSupport::Task<LoopOutcome> two([&] { return ReadRounds(Rounds, Rounds, counts); });
    // Far above the runs' own time on a busy machine: only a hang reaches it.
    const bool oneEnded = one.Ended(std::chrono::minutes(20));
    const bool twoEnded = two.Ended(std::chrono::minutes(5));
    ASSERT_TRUE(oneEnded && twoEnded) << "reads begun " << counts->began.load();
    const LoopOutcome first = one.get(), second = two.get();

    EXPECT_EQ(first.rounds + second.rounds, 2 * Rounds);
    EXPECT_EQ(first.endedUnfinished + second.endedUnfinished, 0);
    EXPECT_EQ(first.heldNotGivenUp + second.heldNotGivenUp, 0);
    EXPECT_EQ(first.quickGivenUp + second.quickGivenUp, 0);
    EXPECT_EQ(first.raced + second.raced, 2 * Rounds / 3);

    // Every job given up ends on its thread, which lets its copy go.
    PlvFileReads::ForgetGivenUp();
    EXPECT_TRUE(PlvTestSupport::WaitUntil([&counts] { return counts.use_count() == 1; }, 60000));
    EXPECT_EQ(counts->began.load(), counts->finished.load());
    PlvFileReads::SetRetryWaits(PlvFileReads::RetryFirstMs, PlvFileReads::RetryLongestMs);
}

} // namespace
