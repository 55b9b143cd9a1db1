// Clicks on widget rows in the running floating window: a countdown row starts and pauses its countdown, and a
// headline opens through the user's http handler and hides the window unless it is pinned.
#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "widgets/ui/FeedsData.h"

#include "Loopback.h"
#include "MainWindowSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

const wchar_t HandlerKey[] = L"http\\shell\\open\\command";

// The http handler of the classes, as it was before the test.
std::wstring HandlerCommand()
{
    wchar_t text[1024] = {};
    DWORD size = sizeof(text) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CLASSES_ROOT, HandlerKey, nullptr, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return {};
    return text;
}

bool SetHandlerCommand(const std::wstring& command)
{
    return RegSetKeyValueW(HKEY_CLASSES_ROOT, HandlerKey, nullptr, REG_SZ, command.c_str(),
                           static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

class WidgetClicksScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
    }
    void TearDown() override
    {
        windows_.CloseAll();
        if (!handler_.empty())
            SetHandlerCommand(handler_);
        ResetProgramKey();
    }

    // Adds a widget of the kind on the right without title or frame, so its body starts the pane.
    static std::wstring AddBare(const wchar_t* kind)
    {
        const std::vector<std::string> added = RunTest(std::wstring(L"widgets add ") + kind + L" right", 0);
        char id[32] = {};
        if (added.size() != 1 || sscanf(added[0].c_str(), "add=1 id=%31s", id) != 1)
            return {};
        const std::wstring wide(id, id + strlen(id));
        RunTest(L"widgets set " + wide + L" Title 0", 0);
        RunTest(L"widgets set " + wide + L" Frame 0", 0);
        return wide;
    }

    // A point in the middle of the pane's band of that index, or {-1, -1}.
    static POINT BandPoint(HWND pane, size_t index)
    {
        std::vector<std::pair<int, int>> bands;
        WaitFor([&] { return (bands = TextBands(pane)).size() > index; }, 5000);
        if (bands.size() <= index)
            return {-1, -1};
        RECT rect{};
        GetWindowRect(pane, &rect);
        return {(rect.left + rect.right) / 2, (bands[index].first + bands[index].second) / 2};
    }

    static std::string CountdownLine()
    {
        for (const std::string& line : RunTest(L"widgets", 0)) {
            if (line.find("  countdown name=Tea ") == 0)
                return line;
        }
        return {};
    }

    FloatingRuns windows_;
    std::wstring handler_; // the handler to put back, once the test replaced it
};

TEST_F(WidgetClicksScreenTest, ACountdownRowStartsAtTheFirstClickAndPausesAtTheSecond)
{
    const std::wstring id = AddBare(L"timer");
    ASSERT_FALSE(id.empty());
    RunTest(L"widgets set " + id + L" Stopwatch 0", 0);
    RunTest(L"widgets set " + id + L" PowerTimers 0", 0);
    RunTest(L"widgets countdown " + id + L" Tea 600", 0);
    ASSERT_EQ(CountdownLine(), "  countdown name=Tea seconds=600 running=0 left=600");

    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    HWND pane = RightPane(main);
    ASSERT_NE(pane, nullptr);
    // Rows: the countdown, then "+ New Countdown...".
    ASSERT_GE(BandPoint(pane, 1).x, 0) << "the pane shows fewer than two rows";
    const POINT first = BandPoint(pane, 0);

    const ULONGLONG startedAt = GetTickCount64();
    ASSERT_TRUE(ClickAt(first));
    EXPECT_TRUE(WaitFor([] { return CountdownLine().find(" running=1 ") != std::string::npos; }, 60000))
        << CountdownLine();
    Sleep(1200); // at least one second gone, so the pause keeps what is left below the length
    ASSERT_TRUE(ClickAt(first));
    // What the countdown may have lost: the seconds between the clicks as the test saw them, each click's
    // own time on either side included.
    const ULONGLONG betweenSeconds = (GetTickCount64() - startedAt + 999) / 1000;
    std::string paused;
    EXPECT_TRUE(WaitFor([&] { return (paused = CountdownLine()).find(" running=0 ") != std::string::npos; }, 60000))
        << paused;
    int left = -1;
    ASSERT_EQ(sscanf(paused.c_str(), "  countdown name=Tea seconds=600 running=0 left=%d", &left), 1) << paused;
    EXPECT_LT(left, 600);
    EXPECT_GE(left, 600 - static_cast<int>(betweenSeconds) - 1) << betweenSeconds << " s between the clicks";
}

// The headline's link goes to the program registered for http in the classes; the test's one writes
// what it was given to a file. Under Wine ShellExecuteW honours that registration (checked first below).
TEST_F(WidgetClicksScreenTest, AHeadlineOpensThroughTheHttpHandlerAndHidesTheWindowUnlessPinned)
{
    ClearProxyVariables();
    LoopbackServer server;
    ASSERT_NE(server.Port(), 0);
    const std::wstring link = server.Url(L"/story");
    const std::string feed = "<rss version=\"2.0\"><channel><title>Local news</title><item><title>Story</title><link>" +
                             PlvText::Utf8(link) + "</link></item></channel></rss>";
    server.SetFile(L"news.xml", feed);

    TempFolder folder;
    const std::wstring marker = folder.Path() + L"\\opened.txt";
    const std::wstring command =
        L"\"" + BuiltProgram(L"plv_marker.exe") + L"\" \"" + marker + L"\" \"%1\"";
    handler_ = HandlerCommand();
    ASSERT_FALSE(handler_.empty());
    ASSERT_TRUE(SetHandlerCommand(command));
    ASSERT_GT(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, L"http://a.example/check", nullptr, nullptr,
                                                      SW_SHOWNORMAL)),
              32);
    ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(marker).find("args=http://a.example/check\r\n") == 0; }, 10000))
        << "the user's http handler did not run: " << ReadFileBytes(marker);
    DeleteFileW(marker.c_str());

    const std::wstring id = AddBare(L"feeds");
    ASSERT_FALSE(id.empty());
    const std::wstring address = server.Url(L"/file/news.xml");
    RunTest(L"widgets set " + id + L" Feed1 " + address, 0);
    RunTest(L"widgets set " + id + L" Headlines 1", 0);
    const std::wstring cache = PlvWidgets::FeedCachePath(address);
    ASSERT_FALSE(cache.empty());

    struct Case {
        bool pinned;
        bool hides;
    } cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pinned ? "pinned" : "not pinned");
        ASSERT_TRUE(MainWindow::SavePin(true, c.pinned));
        HWND main = windows_.Start();
        ASSERT_NE(main, nullptr);
        HWND pane = RightPane(main);
        ASSERT_NE(pane, nullptr);
        // Rows: the feed's title, then its one headline once the feed is read (before that, the line
        // "Reading the feed..." stands where the headline comes).
        ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(cache) == feed; }, 10000)) << "the feed was not read";
        Sleep(500);
        const POINT story = BandPoint(pane, 1);
        ASSERT_GE(story.x, 0) << "the headline did not show";
        ASSERT_TRUE(ClickAt(story));
        EXPECT_TRUE(WaitFor([&] { return ReadFileBytes(marker).find(PlvText::Utf8(link)) != std::string::npos; },
                            10000))
            << ReadFileBytes(marker);
        // The floating window hides by minimizing.
        auto hidden = [&] { return !IsWindowVisible(main) || IsIconic(main); };
        if (c.hides) {
            EXPECT_TRUE(WaitFor(hidden, 3000));
        } else {
            Sleep(500);
            EXPECT_FALSE(hidden());
        }
        windows_.CloseAll();
        DeleteFileW(marker.c_str());
        DeleteFileW(cache.c_str());
    }
}

} // namespace
