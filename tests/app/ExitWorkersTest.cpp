// Workers the menu lets go at its close, or never waits for, may still run while the process ends and
// the runtime destroys the static objects: what they use of the product's lasts until the process is
// gone. Each case holds one such worker back until every static object is destroyed, then lets it do
// its work (plv_exit_workers.exe).
#include "Support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace PlvTestSupport;

namespace {

TEST(ExitWorkers, AWorkerHeldPastTheEndOfStaticsFinishesCleanly)
{
    const char* const cases[] = {
        "language", "picture refused", "task markers", "file given up", "uninstaller",
        "icon of a kind", "apps", "feed", "forecast service", "host requests",
    };
    LocalAppDataRedirect appData; // the cases' log
    for (const char* name : cases) {
        TempFolder folder;
        const std::wstring wide(name, name + std::strlen(name));
        const RunResult result =
            RunProgram(BuiltProgram(L"plv_exit_workers.exe"), L"\"" + wide + L"\" \"" + folder.Path() + L"\"", 120000);
        ASSERT_TRUE(result.started) << name;
        EXPECT_FALSE(result.timedOut) << name;
        EXPECT_EQ(result.exitCode, 0u) << name << std::hex << ": exit code 0x" << result.exitCode;
        EXPECT_EQ(result.output, std::string(name) + ": done\r\n") << name;
    }
}

} // namespace
