/*
 * Starts a built helper program three times and expects each run to start, end inside its time
 * limit and return 0.
 */
#include "Support.h"

#include <gtest/gtest.h>

using namespace PlvTestSupport;

namespace {

TEST(FetchExit, AProcessEndingDuringAFetchExitsCleanly)
{
    for (int run = 0; run < 3; run++) {
        RunResult result = RunProgram(BuiltProgram(L"plv_fetch_exit.exe"), L"", 20000);
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0u) << "run " << run;
    }
}

} // namespace
