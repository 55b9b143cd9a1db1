/*
 * The tests run PlvScreen's search for the Start button against a plain popup posing as the
 * taskbar, a scripted UI Automation and a scripted clock. SetUp resets the global script and hands
 * MakeFake and FakeNow to SetFinderSeam, so lookups read their answers and the time from what the
 * test has written there. A test changes the script or the child window between calls and compares
 * the result with script.finds, which tells an answer from the cache from a new lookup. TearDown
 * takes the seam away again.
 */
#include "base/Screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the fake UI Automation answers: the script of one test.
struct Script {
    bool available = false;
    PlvScreen::AutomationFind find = PlvScreen::AutomationFind::NoStartButton;
    RECT rect = {};
    bool rectReadable = true;
    // Counts calls of FindStartButton; it stays unchanged when an answer comes from the cache.
    int finds = 0;
    // Milliseconds. The clock stands still unless a test adds to it, so the limits can be checked
    // to the millisecond.
    ULONGLONG now = 1000000;
} script;

class FakeElement : public PlvScreen::AutomationElement {
public:
    // Reads the script at the time of the call, not of the creation, so an element already cached
    // reports a rectangle the test has changed since.
    bool BoundingRect(RECT& rect) override
    {
        rect = script.rect;
        return script.rectReadable;
    }
};

class FakeAutomation : public PlvScreen::Automation {
public:
    PlvScreen::AutomationFind FindStartButton(HWND, std::unique_ptr<PlvScreen::AutomationElement>& element) override
    {
        // Counted before the outcome is known: a miss is a lookup too.
        script.finds++;
        if (script.find == PlvScreen::AutomationFind::Found)
            element = std::make_unique<FakeElement>();
        return script.find;
    }
};

std::unique_ptr<PlvScreen::Automation> MakeFake()
{
    // A null result is how the tests present a system without UI Automation.
    if (!script.available)
        return nullptr;
    return std::make_unique<FakeAutomation>();
}

ULONGLONG FakeNow()
{
    return script.now;
}

LRESULT CALLBACK Plain(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

class StartButtonTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The script is global, so the clock and the counter of the test before would otherwise
        // carry over.
        script = Script{};
        PlvScreen::SetFinderSeam(MakeFake, FakeNow);
        WNDCLASSW start = {};
        start.lpfnWndProc = Plain;
        start.hInstance = GetModuleHandleW(nullptr);
        start.lpszClassName = L"Start";
        // The class is not unregistered, so when a later test runs in the same process this call
        // fails and the class from before serves. The result is therefore not checked.
        RegisterClassW(&start);
        // The popup has no border, so its client area starts at screen position 0,700. The
        // rectangles expected in the tests build on that.
        taskbar_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"bar", WS_POPUP | WS_VISIBLE, 0, 700, 800, 40,
                                   nullptr, nullptr, start.hInstance, nullptr);
        ASSERT_NE(taskbar_, nullptr);
    }
    void TearDown() override
    {
        // Destroys the child Start windows along with it, so tests need not remove theirs.
        DestroyWindow(taskbar_);
        PlvScreen::SetFinderSeam(nullptr, nullptr);
    }
    // Sits at the taskbar's client origin: 48 by 40 there is {0, 700, 48, 740} on the screen.
    HWND AddStartWindow(bool visible = true)
    {
        return CreateWindowExW(0, L"Start", L"Start", WS_CHILD | (visible ? WS_VISIBLE : 0), 0, 0, 48, 40, taskbar_,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    // Returns the description and leaves the result in found_, so one call gives both to check.
    std::string Locate(RECT& rect)
    {
        std::string how;
        found_ = PlvScreen::LocateStartButton(taskbar_, rect, &how);
        return how;
    }
    HWND taskbar_ = nullptr;
    bool found_ = false;
};

TEST_F(StartButtonTest, DescriptionsSayHowOrWhyNot)
{
    using PlvScreen::AutomationFind;
    // A visible child window is enough for success, whatever UI Automation says. The rectangle {5,
    // 5, 5, 30} has no width, so that row falls back to the window and says "hwnd".
    struct Case {
        bool window;
        bool available;
        AutomationFind find;
        RECT uiaRect;
        bool found;
        const char* how;
    } cases[] = {
        {false, false, AutomationFind::Found, {}, false, "none (UI Automation unavailable)"},
        {true, false, AutomationFind::Found, {}, true, "hwnd"},
        {false, true, AutomationFind::NoTaskbarElement, {}, false, "none (no UIA element for the taskbar)"},
        {true, true, AutomationFind::NoTaskbarElement, {}, true, "hwnd"},
        {false, true, AutomationFind::NoStartButton, {}, false, "none (no StartButton AutomationId)"},
        {true, true, AutomationFind::NoStartButton, {}, true, "hwnd"},
        {false, true, AutomationFind::Found, {0, 0, 0, 0}, false, "none (StartButton has no rectangle)"},
        {true, true, AutomationFind::Found, {5, 5, 5, 30}, true, "hwnd"},
        {false, true, AutomationFind::Found, {380, 700, 420, 740}, true, "uia"},
        {true, true, AutomationFind::Found, {380, 700, 420, 740}, true, "hwnd+uia(uia rect)"},
    };
    for (const Case& c : cases) {
        HWND start = c.window ? AddStartWindow() : nullptr;
        script.available = c.available;
        script.find = c.find;
        script.rect = c.uiaRect;
        // The rows differ in whether MakeFake yields anything, so nothing kept from the row before
        // may answer.
        PlvScreen::ReleaseAutomationCache();
        RECT rect = {};
        EXPECT_EQ(Locate(rect), c.how);
        EXPECT_EQ(found_, c.found) << c.how;
        if (c.found) {
            // The element's rectangle wins over the child window's.
            RECT expected = std::string(c.how).find("uia") != std::string::npos ? c.uiaRect : RECT{0, 700, 48, 740};
            EXPECT_TRUE(EqualRect(&rect, &expected)) << c.how << " " << rect.left << "," << rect.top;
        }
        // Left in place, the window would be found by the next row that expects none.
        if (start)
            DestroyWindow(start);
    }
    RECT rect = {};
    std::string how;
    EXPECT_FALSE(PlvScreen::LocateStartButton(nullptr, rect, &how));
    EXPECT_EQ(how, "none (no taskbar)");
}

TEST_F(StartButtonTest, HiddenStartWindowIsNotTheButton)
{
    // UI Automation is unavailable by default, so this window is the only thing that could be
    // found.
    AddStartWindow(false);
    RECT rect = {};
    EXPECT_EQ(Locate(rect), "none (UI Automation unavailable)");
    EXPECT_FALSE(found_);
}

TEST_F(StartButtonTest, FoundButtonIsCachedTenSecondsAndFollowsTheWindow)
{
    // The automation exists but finds no button: the window gives the rectangle while script.finds
    // counts the lookups.
    script.available = true;
    HWND start = AddStartWindow();
    RECT rect = {};
    ASSERT_TRUE(PlvScreen::StartButtonRect(taskbar_, rect));
    EXPECT_EQ(script.finds, 1);
    // Within ten seconds the cached window answers with where it is now, without a new lookup.
    SetWindowPos(start, nullptr, 100, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // At exactly 10000 ms the entry still holds; the one millisecond added below ends it.
    script.now += 10000;
    ASSERT_TRUE(PlvScreen::StartButtonRect(taskbar_, rect));
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(script.finds, 1);
    script.now += 1;
    ASSERT_TRUE(PlvScreen::StartButtonRect(taskbar_, rect));
    EXPECT_EQ(script.finds, 2);
    // A window that went away falls through to a new lookup at once.
    DestroyWindow(start);
    // The new lookup has neither a window nor an element to find, hence the failure with a third
    // find.
    EXPECT_FALSE(PlvScreen::StartButtonRect(taskbar_, rect));
    EXPECT_EQ(script.finds, 3);
}

TEST_F(StartButtonTest, MissIsRememberedForTwoSeconds)
{
    script.available = true;
    RECT rect = {};
    EXPECT_FALSE(PlvScreen::StartButtonRect(taskbar_, rect));
    EXPECT_EQ(script.finds, 1);
    // The limit is inclusive here too: 2000 ms after the miss no lookup is made, at 2001 ms one
    // is.
    script.now += 2000;
    EXPECT_FALSE(PlvScreen::StartButtonRect(taskbar_, rect));
    EXPECT_EQ(script.finds, 1);
    script.now += 1;
    script.find = PlvScreen::AutomationFind::Found;
    script.rect = {300, 700, 340, 740};
    EXPECT_TRUE(PlvScreen::StartButtonRect(taskbar_, rect));
    EXPECT_EQ(script.finds, 2);
    // A cached element answers with its current rectangle; an empty one means a new lookup.
    script.rect = {310, 700, 350, 740};
    EXPECT_TRUE(PlvScreen::StartButtonRect(taskbar_, rect));
    EXPECT_EQ(rect.left, 310);
    EXPECT_EQ(script.finds, 2);
    // The new lookup meets the same empty rectangle, so it fails as well.
    script.rect = {};
    EXPECT_FALSE(PlvScreen::StartButtonRect(taskbar_, rect));
    EXPECT_EQ(script.finds, 3);
}

// Ahead of need, only a found button whose cache runs out within the margin is looked up again.
TEST_F(StartButtonTest, RefreshAheadRenewsOnlyAFoundButtonAboutToRunOut)
{
    script.available = true;
    HWND start = AddStartWindow();
    RECT rect = {};
    ASSERT_TRUE(PlvScreen::StartButtonRect(taskbar_, rect));
    ASSERT_EQ(script.finds, 1);
    // finds is the running total, not the lookups of one row. In the last row the entry is 8000 +
    // 500 = 8500 ms old; with the margin of 2000 that makes 10500, past the 10000 it lives, so it
    // is renewed.
    struct Case {
        ULONGLONG advance;
        int finds;
    };
    const Case cases[] = {
        {8000, 1}, // 8 s old, 2 s margin: still good at the end of the margin
        {1, 2},    // 8.001 s old: renewed now
        {8000, 2}, // 8 s after the renewal
        {500, 3},
    };
    for (const Case& c : cases) {
        script.now += c.advance;
        EXPECT_TRUE(PlvScreen::RefreshStartButtonAhead(taskbar_, 2000));
        EXPECT_EQ(script.finds, c.finds) << "after " << c.advance << " ms more";
    }
    // After a renewal the button is answered from the cache.
    ASSERT_TRUE(PlvScreen::StartButtonRect(taskbar_, rect));
    EXPECT_EQ(script.finds, 3);

    // A miss keeps its own two seconds; another taskbar is not looked up ahead.
    DestroyWindow(start);
    EXPECT_FALSE(PlvScreen::StartButtonRect(taskbar_, rect));
    EXPECT_EQ(script.finds, 4);
    // With the margin the miss would be 3900 ms old, past its two seconds, and still no lookup is
    // made.
    script.now += 1900;
    EXPECT_FALSE(PlvScreen::RefreshStartButtonAhead(taskbar_, 2000));
    EXPECT_FALSE(PlvScreen::RefreshStartButtonAhead(nullptr, 2000));
    EXPECT_EQ(script.finds, 4);
}

TEST_F(StartButtonTest, CacheBelongsToOneTaskbar)
{
    script.available = true;
    AddStartWindow();
    RECT rect = {};
    ASSERT_TRUE(PlvScreen::StartButtonRect(taskbar_, rect));
    HWND other = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"bar2", WS_POPUP | WS_VISIBLE, 0, 0, 800, 40, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    // This taskbar has no Start child, so true here could only be the first taskbar's answer.
    EXPECT_FALSE(PlvScreen::StartButtonRect(other, rect));
    EXPECT_EQ(script.finds, 2);
    DestroyWindow(other);
}

} // namespace
