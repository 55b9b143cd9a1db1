// Widgets in the running floating window as a person uses them: a clock with other time zones that
// keeps the menu answering, and the calculator typed into on the X keyboard, its results read back
// and its error shown in the menu's language.
#include "appearance/Backgrounds.h"
#include "base/Lang.h"
#include "base/Settings.h"

#include "Support.h"
#include "tests/app/MainWindowSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

class WidgetsScreenTest : public testing::Test {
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
        Set(wide, L"Title 0");
        Set(wide, L"Frame 0");
        return wide;
    }
    static void Set(const std::wstring& id, const std::wstring& setting)
    {
        const std::vector<std::string> set = RunTest(L"widgets set " + id + L" " + setting, 0);
        EXPECT_FALSE(set.empty()) << PlvTestSupport::Printable(setting);
    }
    static std::wstring ClipboardText()
    {
        std::wstring text;
        (void)PlvTestSupport::ReadClipboardText(text); // not opened: no text yet, and the wait goes on
        return text;
    }
    static void EmptyTheClipboard()
    {
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    // Clicks the calculator at the pane's top (its expression line), presses the keys (xdotool key names)
    // and copies its result; the clipboard's text, once it came. The keys wait until the menu took the
    // click (the calculator's hint gives way to its caret and frame) and has the keyboard, its search
    // edit in Windows' eyes and its window in the X server's, which under Wine follows a moment later.
    // The keys go in one xdotool run: a second run started while the first still types would mix them.
    static std::wstring TypeAndCopy(HWND main, HWND pane, const std::wstring& keys)
    {
        std::vector<std::pair<int, int>> bands;
        EXPECT_TRUE(WaitFor([&] { return !(bands = TextBands(pane)).empty(); }, 5000)) << "the hint did not show";
        if (bands.empty())
            return {};
        RECT rect{};
        GetWindowRect(pane, &rect);
        const Screenshot before = Screenshot::Take(rect, pane);
        const POINT at = {(rect.left + rect.right) / 2, (bands[0].first + bands[0].second) / 2};
        EmptyTheClipboard();
        EXPECT_TRUE(
            XdotoolAndWait(L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y) + L" click 1"));
        EXPECT_TRUE(WaitFor(
            [&] {
                const Screenshot now = Screenshot::Take(rect, pane);
                return now.Valid() && now.Pixels() != before.Pixels();
            },
            5000))
            << "the calculator did not take the click";
        EXPECT_TRUE(WaitFor(
            [&] { return FocusedWindow(main) == SearchEdit(main) && XKeyboardFocusIs(main); }, 5000))
            << "the menu does not have the keyboard";
        EXPECT_TRUE(XdotoolAndWait(L"key --delay 60 " + keys + L" ctrl+c"));
        std::wstring copied;
        WaitFor([&] { return !(copied = ClipboardText()).empty(); }, 10000);
        return copied;
    }

    FloatingRuns windows_;
};

// The clock with seconds repaints every second; with two zones each paint once walked Windows' whole
// zone list (tenths of a second under Wine), and the menu answered nothing meanwhile. The menu's thread
// is held by its own work, which is the same on a busy machine, so the work is what is weighed.
TEST_F(WidgetsScreenTest, TheShownMenuWithAZonedClockAnswersAtOnce)
{
    const std::wstring id = AddBare(L"clock");
    ASSERT_FALSE(id.empty());
    Set(id, L"Seconds 1");
    Set(id, L"Zone1 \"Tokyo Standard Time\"");
    Set(id, L"Zone2 \"W. Europe Standard Time\"");
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    HWND pane = RightPane(main);
    ASSERT_NE(pane, nullptr);
    // Shown: the time, the date and the two zone lines.
    ASSERT_TRUE(WaitFor([&] { return TextBands(pane).size() >= 4; }, 10000)) << TextBands(pane).size() << " lines";

    // What a walk of the system's zone list costs a thread here and now: a clock that looked its zones up
    // again on each repaint would spend about that on the menu's thread every second.
    const DWORD self = GetCurrentThreadId();
    const double walkStart = ThreadCpuMs(self);
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    DWORD zones = 0;
    while (EnumDynamicTimeZoneInformation(zones, &zone) == ERROR_SUCCESS)
        zones++;
    const double walk = ThreadCpuMs(self) - walkStart;
    ASSERT_GT(zones, 10u);

    // The menu's own work over four seconds, four repaints of the clock and the answers asked of it: on a
    // busy machine an answer waits its turn whatever the menu does, while the work stays what it is.
    const DWORD uiThread = GetWindowThreadProcessId(main, nullptr);
    const double before = ThreadCpuMs(uiThread);
    ASSERT_GE(before, 0.0);
    size_t answers = 0;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 4000) {
        ASSERT_LT(AnswerMs(main, 120000), 120000.0) << "the menu hangs";
        answers++;
        Sleep(10);
    }
    const double work = ThreadCpuMs(uiThread) - before;
    EXPECT_LT(work, walk) << "the menu's thread worked " << work << " ms over " << answers << " answers; one walk of "
                          << zones << " zones took " << walk << " ms";
}

TEST_F(WidgetsScreenTest, TheCalculatorReadsItsOwnResults)
{
    const std::wstring id = AddBare(L"calc");
    ASSERT_FALSE(id.empty());
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    HWND pane = RightPane(main);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }, 3000));
    // 1e+14 goes into the input as digits, so the next operator applies to it.
    const std::wstring copied =
        TypeAndCopy(main, pane, L"1 0 0 0 0 0 0 0 asterisk 1 0 0 0 0 0 0 0 Return asterisk 2 Return");
    EXPECT_EQ(copied, L"2e+14") << Printable(copied);
}

TEST_F(WidgetsScreenTest, TheCalculatorsErrorAfterEnterSpeaksTheMenusLanguage)
{
    const int german = PlvLang::IndexOfCode(L"de");
    ASSERT_GE(german, 0);
    ASSERT_TRUE(PlvLang::SaveLanguage(german));
    const std::wstring expected = PlvLang::TranslateInto(static_cast<unsigned>(german), L"Syntax error");
    ASSERT_FALSE(expected.empty());
    ASSERT_NE(expected, L"Syntax error");
    const std::wstring id = AddBare(L"calc");
    ASSERT_FALSE(id.empty());
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    HWND pane = RightPane(main);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }, 3000));
    const std::wstring copied = TypeAndCopy(main, pane, L"1 plus Return");
    EXPECT_EQ(copied, expected) << Printable(copied);
}

} // namespace
