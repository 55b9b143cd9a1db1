// The reader under allocation failure: every allocation of a read is made to fail in turn.
#include "IcsFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {

// -1: no failure; otherwise the number of allocations of this thread still to succeed before one fails.
thread_local long allocationsBeforeFailure = -1;
thread_local long allocationsCounted = 0;

} // namespace

// This test program's allocations all come here, so a read can be made to fail at any of its allocations.
void* operator new(std::size_t size)
{
    allocationsCounted++;
    if (allocationsBeforeFailure >= 0 && allocationsBeforeFailure-- == 0)
        throw std::bad_alloc();
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

// The replaced pair hands blocks to malloc and free; the compiler, seeing free after new, would warn.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
#pragma GCC diagnostic pop

namespace {

// The read made to fail at each of its allocations in turn ends with either the memory error or (where the
// library has a fallback, as a sort without its buffer has) the whole result: never a partial one reported
// as success.
void ReadFailingEachAllocation(const IcsFixtures::RfcExample& example)
{
    const std::string text = IcsFixtures::RfcDocument(example);
    const SYSTEMTIME from = IcsFixtures::Date(example.from), to = IcsFixtures::Date(example.to);

    // Counted on a second read: the first may make a one-time allocation of the process.
    std::vector<PlvIcs::Event> whole;
    ASSERT_TRUE(PlvIcs::ReadCalendar(text, from, to, 500, whole, nullptr));
    allocationsCounted = 0;
    ASSERT_TRUE(PlvIcs::ReadCalendar(text, from, to, 500, whole, nullptr));
    const long allocations = allocationsCounted;
    ASSERT_FALSE(whole.empty()) << example.name;

    long failed = 0, reported = 0;
    for (long n = 0; n < allocations; n++) {
        std::vector<PlvIcs::Event> events;
        events.reserve(1);
        std::wstring error;
        error.reserve(64);
        allocationsBeforeFailure = n;
        const bool ok = PlvIcs::ReadCalendar(text, from, to, 500, events, &error);
        const bool failureHappened = allocationsBeforeFailure < 0;
        allocationsBeforeFailure = -1;
        failed += failureHappened;
        if (!ok) {
            reported++;
            EXPECT_TRUE(failureHappened) << example.name << " " << n;
            EXPECT_TRUE(events.empty()) << example.name << " " << n;
            EXPECT_EQ(error, L"Not enough memory to read the calendar.") << example.name << " " << n;
            continue;
        }
        ASSERT_EQ(events.size(), whole.size()) << example.name << " allocation " << n;
        for (size_t i = 0; i < events.size(); i++) {
            EXPECT_EQ(IcsFixtures::Stamp(events[i].start), IcsFixtures::Stamp(whole[i].start)) << n;
            EXPECT_EQ(events[i].uid, whole[i].uid) << n;
        }
    }
    EXPECT_EQ(failed, allocations) << example.name << ": every allocation of the read failed once";
    EXPECT_GT(reported, allocations / 2) << example.name << ": most failures end in the memory error";
}

TEST(IcsMemory, AnyFailedAllocationEndsTheReadWithItsTextOrTheWholeResult)
{
    for (const IcsFixtures::RfcExample& example : IcsFixtures::RfcExamples())
        ReadFailingEachAllocation(example);
}

} // namespace
