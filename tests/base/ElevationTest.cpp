#include "base/Elevation.h"

#include "Support.h"
#include "tests/app/MainWindowSupport.h"

#include <gtest/gtest.h>

using namespace PlvTestSupport;

namespace {

TEST(Elevation, NamesOfTypesAndOwners)
{
    EXPECT_STREQ(PlvElevation::ElevationName(1), "default");
    EXPECT_STREQ(PlvElevation::ElevationName(2), "full");
    EXPECT_STREQ(PlvElevation::ElevationName(3), "limited");
    EXPECT_STREQ(PlvElevation::ElevationName(0), "unknown");
    EXPECT_STREQ(PlvElevation::DesktopOwnerName(1), "same");
    EXPECT_STREQ(PlvElevation::DesktopOwnerName(2), "other");
    EXPECT_STREQ(PlvElevation::DesktopOwnerName(0), "none");
    EXPECT_EQ(PlvElevation::WithError("OpenProcessToken failed", 5), "OpenProcessToken failed (Windows error 5)");
}

TEST(Elevation, OwnSidIsReadable)
{
    std::string sid = PlvElevation::ProcessUserSid(0);
    ASSERT_FALSE(sid.empty());
    EXPECT_TRUE(IsValidSid(const_cast<char*>(sid.data())));
    EXPECT_EQ(PlvElevation::ProcessUserSid(2147483644), "");
}

TEST(Elevation, TheCopyConfirmsThroughTheEvent)
{
    std::string reason;
    HANDLE event = PlvElevation::MakeDeElevatedEvent(reason);
    ASSERT_NE(event, nullptr) << reason;
    // A floating copy started at the user's level signals at once, before its window opens.
    PlvMainWindowTest::FloatingRuns runs;
    HWND window = runs.Start();
    EXPECT_NE(window, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    RunResult run = runs.Close(0);
    EXPECT_EQ(run.exitCode, 0u);
    CloseHandle(event);
}

TEST(Elevation, AnEventMadeByAnotherProgramIsNotTrusted)
{
    // Whoever makes the event first chooses its permissions and could fake the copy's signal.
    HANDLE squatter = CreateEventW(nullptr, FALSE, FALSE, L"Local\\TavikPilvandorDeElevated");
    ASSERT_NE(squatter, nullptr);
    std::string reason;
    HANDLE event = PlvElevation::MakeDeElevatedEvent(reason);
    EXPECT_EQ(event, nullptr);
    EXPECT_NE(reason.find("existed already"), std::string::npos) << reason;
    if (event)
        CloseHandle(event);
    CloseHandle(squatter);
}

TEST(Elevation, APlainStartLogsWhatBecameOfItsLevel)
{
    std::vector<std::wstring> boxes;
    RunResult run;
    std::string log;
    {
        LocalAppDataRedirect folder;
        ResetProgramKey();
        // The menu that goes on (here or in the copy) cannot reach the hook host and says so.
        run = PlvMainWindowTest::RunAnsweringBoxes(L"", boxes, 5000);
        log = ReadFileBytes(folder.MenuLog());
    }

    if (PlvElevation::ElevationType(0) != 2) {
        EXPECT_EQ(log.find("started as administrator"), std::string::npos) << log;
        return;
    }
    bool restarted = log.find("started as administrator: started again at the user's level (") != std::string::npos;
    bool kept = log.find("started as administrator, kept: ") != std::string::npos;
    EXPECT_TRUE(restarted != kept) << log;
    // Restarted: this process ends with 0 and the copy carries on; kept: the menu goes on here.
    EXPECT_EQ(run.exitCode, restarted ? 0u : 2u) << log;
    ASSERT_EQ(boxes.size(), 1u) << log;
    EXPECT_EQ(boxes[0].find(L"TAVIK Start Menu cannot replace the Windows Start menu"), 0u);
}

} // namespace
