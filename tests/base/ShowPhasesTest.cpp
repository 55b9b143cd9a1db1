// The show's timing: a part inside another is counted for itself only, nothing is counted outside
// a show or on another thread, and the show closes when its thread would wait with nothing left.
#include "base/ShowPhases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

// The clock moved on by at least ms: what a part spends, without a fixed sleep.
void Spend(double ms)
{
    const double until = PlvShowPhases::NowMs() + ms;
    while (PlvShowPhases::NowMs() < until) {
    }
}

std::map<std::string, double> Values(const std::string& line)
{
    std::map<std::string, double> values;
    size_t at = 0;
    while (at < line.size()) {
        size_t equals = line.find('=', at), end = line.find(' ', at);
        if (end == std::string::npos)
            end = line.size();
        if (equals != std::string::npos && equals < end)
            values[line.substr(at, equals - at)] = std::atof(line.substr(equals + 1, end - equals - 1).c_str());
        at = end + 1;
    }
    return values;
}

void DrainMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST(ShowPhases, NestedPartsCountForThemselvesAndNothingOutsideAShow)
{
    DrainMessages();
    (void)PlvShowPhases::TakeLine();
    {
        PlvShowPhases::Part outside(PlvShowPhases::Lists);
        Spend(1);
    }
    EXPECT_FALSE(PlvShowPhases::Open());
    EXPECT_EQ(PlvShowPhases::TakeLine(), "");

    const double request = PlvShowPhases::NowMs();
    PlvShowPhases::Begin(request);
    ASSERT_TRUE(PlvShowPhases::Open());
    const double before = PlvShowPhases::NowMs();
    {
        PlvShowPhases::Part lists(PlvShowPhases::Lists);
        Spend(2);
        {
            PlvShowPhases::Part icons(PlvShowPhases::Icons);
            Spend(3);
        }
        Spend(2);
    }
    const double after = PlvShowPhases::NowMs();
    // Another thread's work is not the show's.
    HANDLE other = CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
            PlvShowPhases::Part widgets(PlvShowPhases::Widgets);
            Spend(2);
            return 0;
        },
        nullptr, 0, nullptr);
    ASSERT_NE(other, nullptr);
    WaitForSingleObject(other, INFINITE);
    CloseHandle(other);
    PlvShowPhases::PaintDone();
    PlvShowPhases::Idle();
    EXPECT_FALSE(PlvShowPhases::Open());

    auto values = Values(PlvShowPhases::TakeLine());
    EXPECT_EQ(values.size(), 11u);
    EXPECT_NEAR(values["request"], request, 0.01);
    EXPECT_GE(values["painted"], after - 0.01);
    EXPECT_GE(values["icons"], 3 - 0.01);
    EXPECT_GE(values["lists"], 4 - 0.01);
    // Counted twice, the icons would make the two more than the whole span.
    EXPECT_LE(values["lists"] + values["icons"], after - before + 0.01);
    EXPECT_EQ(values["widgets"], 0);
    EXPECT_EQ(PlvShowPhases::TakeLine(), "");
}

TEST(ShowPhases, TheShowClosesOnlyWhenItsThreadWouldWaitAfterPainting)
{
    DrainMessages();
    (void)PlvShowPhases::TakeLine();
    PlvShowPhases::Begin(PlvShowPhases::NowMs());
    // Nothing painted yet: an idle moment is still before the first paint.
    PlvShowPhases::Idle();
    EXPECT_TRUE(PlvShowPhases::Open());
    PlvShowPhases::PaintDone();
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0));
    PlvShowPhases::Idle();
    EXPECT_TRUE(PlvShowPhases::Open());
    DrainMessages();
    PlvShowPhases::Idle();
    EXPECT_FALSE(PlvShowPhases::Open());
    EXPECT_NE(PlvShowPhases::TakeLine(), "");

    // A show hidden before its thread waited is written with its last paint.
    PlvShowPhases::Begin(PlvShowPhases::NowMs());
    PlvShowPhases::PaintDone();
    EXPECT_NE(PlvShowPhases::TakeLine(), "");
    // One hidden before any paint has nothing to say.
    PlvShowPhases::Begin(PlvShowPhases::NowMs());
    EXPECT_EQ(PlvShowPhases::TakeLine(), "");
}

} // namespace
