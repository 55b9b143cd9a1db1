// A news feeds widget in the floating window fetches its feed once the menu shows and caches the answer.
#include "appearance/Backgrounds.h"
#include "base/Settings.h"
#include "widgets/ui/FeedsData.h"

#include "Loopback.h"
#include "MainWindowSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

const char Feed[] = "<rss version=\"2.0\"><channel><title>Menu feed</title>"
                    "<item><title>Shown</title><link>http://a.example/1</link></item></channel></rss>";

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Moves on by one character after a match, so overlapping matches count too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// The widget is set up by commands before the window starts. The cache file then shows that the
// answer arrived, and the server's log shows how often it was asked for.
TEST(FeedsWidgetScreenTest, TheShownMenuFetchesTheFeedOnceAndCachesIt)
{
    ResetProgramKey();
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
    ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
    LoopbackServer server;
    server.SetFile(L"menu.xml", Feed);
    const std::wstring address = server.Url(L"/file/menu.xml");
    const std::wstring cache = PlvWidgets::FeedCachePath(address);
    ASSERT_FALSE(cache.empty());
    // A file left by an earlier run would satisfy the wait below without any fetch.
    DeleteFileW(cache.c_str());

    const std::vector<std::string> added = RunTest(L"widgets add feeds right", 0);
    char id[32] = {};
    ASSERT_EQ(added.size(), 1u);
    // The widget's id is needed by the set command below; 31 characters leave room for the
    // terminating null.
    ASSERT_EQ(sscanf(added[0].c_str(), "add=1 id=%31s", id), 1) << Joined(added);
    RunTest(L"widgets set " + std::wstring(id, id + strlen(id)) + L" Feed1 " + address, 0);

    FloatingRuns windows;
    HWND main = windows.Start();
    ASSERT_NE(main, nullptr);
    bool cached = false;
    for (int waited = 0; waited < 10000 && !cached; waited += 50) {
        Sleep(50);
        // Comparing the whole content keeps a partly written file from ending the wait, which
        // sleeps for 10 seconds at most.
        cached = ReadFileBytes(cache) == Feed;
    }
    EXPECT_TRUE(cached) << "the cache file does not hold the answer";
    Sleep(500); // a second request would have arrived by now
    const std::string log = server.Log();
    // Matches the full request line, so a longer path with the same beginning is not counted.
    EXPECT_EQ(Count(log, "GET /file/menu.xml HTTP/1.1\n"), 1u) << log;
    // The window goes before the cache file and the settings it works with.
    windows.CloseAll();
    DeleteFileW(cache.c_str());
    ResetProgramKey();
}

} // namespace
