// The settings window on screen: its template, the number checks at OK, the order and retry of
// the writes, and what it says when the registry refuses some of them.
#include "app/dialogs/SettingsDialog.h"

#include "app/App.h"
#include "panels/Recent.h"
#include "programs/Highlight.h"
#include "programs/ListSettings.h"

#include "DialogSupport.h"
#include "tests/support/Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using PlvDialogTest::WhileShown;
using PlvMainWindowTest::WaitFor;

// WhileShown is given this caption to find the window by, and the template test expects the same
// text as the title.
const wchar_t Title[] = L"TAVIK Start Menu - Settings";

// The names of the settings whose setters were tried, in call order, refused ones included. The
// list outlives a test, so whoever compares it clears it first.
std::vector<std::wstring> setterCalls;
// Names whose write is to fail; empty lets each one through.
std::vector<std::wstring> refused;

// Returning true refuses the write. The name is recorded before the decision, so a refused setter
// still shows up in setterCalls.
bool RecordSetter(const wchar_t* name)
{
    setterCalls.push_back(name);
    for (const std::wstring& one : refused)
        if (one == name)
            return true;
    return false;
}

// Waits for the product's message box, presses its OK and returns its text; empty when none came.
std::wstring AnswerBox(DWORD timeoutMs = 5000)
{
    HWND box = nullptr;
    WaitFor(
        [&] {
            // Dialogs and message boxes share the class #32770, so the caption is what tells the
            // box from the settings window.
            box = FindWindowW(L"#32770", PlvApp::ProductName);
            return box && IsWindowVisible(box);
        },
        timeoutMs);
    if (!box)
        return {};
    wchar_t text[512] = {};
    // The text is read before OK is posted, because the control goes away with the box.
    GetDlgItemTextW(box, 0xFFFF, text, 512);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    // Once the box is gone, a later AnswerBox cannot find this one again and take it for a new
    // one.
    WaitFor([&] { return !IsWindow(box); }, 5000);
    return text;
}

// Each test starts from a reset program key and empty lists, with RecordSetter watching the
// writes. A test then changes controls inside Run and checks the stored values after the window
// has closed.
class SettingsDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        setterCalls.clear();
        refused.clear();
        PlvSettings::SetRefuseSetterForTests(RecordSetter);
    }
    void TearDown() override
    {
        // The hook is taken out even after a failed test, so it cannot record or refuse writes
        // made outside this fixture.
        PlvSettings::SetRefuseSetterForTests(nullptr);
        PlvTestSupport::ResetProgramKey();
    }
    // Shows the window; drive gets it and must close it.
    PlvSettings::Result Run(const std::function<void(HWND)>& drive)
    {
        return WhileShown<PlvSettings::Result>(Title, [] { return PlvSettings::ShowDialog(nullptr, false); }, drive);
    }
    // Does nothing once the window has closed by itself, so a drive function can end with it
    // whether or not its OK was accepted.
    static void Close(HWND dialog)
    {
        if (IsWindow(dialog))
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
};

TEST(SettingsTemplate, HoldsEveryRecordInTheKitsFrame)
{
    PlvSettings::Controls controls = PlvSettings::BuildControls(false);
    PlvDialogTest::TemplateHeader header = PlvDialogTest::Walk(PlvSettings::DialogTemplate(controls));
    EXPECT_EQ(header.style, 0x80C808C0u);
    EXPECT_EQ(header.title, Title);
    EXPECT_EQ(header.pointSize, 9);
    EXPECT_EQ(header.face, L"Segoe UI");
    // Width and height are in dialog units, not pixels, so they do not depend on the DPI.
    EXPECT_EQ(header.cx, 466);
    EXPECT_EQ(header.cy, 403);
    // This has to stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(header.items.size(), controls.records.size());
    for (size_t i = 0; i < header.items.size(); ++i) {
        EXPECT_EQ(header.items[i].id, static_cast<WORD>(controls.records[i].id));
        // The records leave out WS_CHILD and WS_VISIBLE; the template adds them to each item.
        EXPECT_EQ(header.items[i].style, controls.records[i].style | WS_CHILD | WS_VISIBLE);
        // Windows expects each item of a dialog template to start on a DWORD boundary.
        EXPECT_EQ(header.items[i].offset % 4, 0u);
    }
}

TEST_F(SettingsDialogTest, NumbersOutsideTheirRangeStopTheApply)
{
    struct Case {
        int box;
        const wchar_t* text;
        const wchar_t* message; // empty: accepted and the window closes
    };
    // Both ends of each range are tried together with the first value outside: 0 and 366 are
    // refused for the days, 1 and 365 accepted. An empty box is refused like a number out of
    // range.
    const Case cases[] = {
        {PlvSettings::IdDays, L"0", L"Enter a number of days from 1 to 365."},
        {PlvSettings::IdDays, L"366", L"Enter a number of days from 1 to 365."},
        {PlvSettings::IdDays, L"", L"Enter a number of days from 1 to 365."},
        {PlvSettings::IdDays, L"1", L""},
        {PlvSettings::IdDays, L"365", L""},
        {PlvSettings::IdRecentMax, L"0", L"Enter a number of programs from 1 to 50."},
        {PlvSettings::IdRecentMax, L"51", L"Enter a number of programs from 1 to 50."},
        {PlvSettings::IdRecentMax, L"1", L""},
        {PlvSettings::IdRecentMax, L"50", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_wstring(c.box) + L" " + c.text);
        // An accepted case has stored its number, so the key is reset to keep it from being the
        // next case's starting point.
        PlvTestSupport::ResetProgramKey();
        setterCalls.clear();
        std::wstring message;
        bool stayed = false;
        HWND focus = nullptr;
        Run([&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            // The number of recent programs counts only while its option is ticked, and the option
            // starts unticked.
            SendMessageW(GetDlgItem(dialog, PlvSettings::IdShowRecent), BM_SETCHECK, BST_CHECKED, 0);
            SetDlgItemTextW(dialog, c.box, c.text);
            // Posted rather than sent: a sent OK would not return while the message box is open,
            // and AnswerBox would never get to press its button.
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            if (*c.message) {
                message = AnswerBox();
                // Gives a window that wrongly closes after the box time to do so before its state
                // is read.
                Sleep(100);
                stayed = IsWindow(dialog) != FALSE;
                focus = GetDlgItem(dialog, c.box);
            }
            // A refused number leaves the window open, so there is nothing to wait for and Close
            // cancels it. An accepted one should close it within five seconds.
            WaitFor([&] { return !IsWindow(dialog); }, *c.message ? 0 : 5000);
            Close(dialog);
        });
        if (*c.message) {
            EXPECT_EQ(message, c.message);
            EXPECT_TRUE(stayed);
            EXPECT_NE(focus, nullptr);
            EXPECT_TRUE(setterCalls.empty()) << "nothing is written before the numbers are valid";
        } else {
            // The getters read back what OK stored: after "365" in the days box, NewDays must give
            // 365.
            int stored = c.box == PlvSettings::IdDays ? PlvHighlight::NewDays() : PlvRecent::MaxCount();
            EXPECT_EQ(stored, _wtoi(c.text));
        }
    }
}

TEST_F(SettingsDialogTest, AnUntickedOptionsNumberIsNeitherCheckedNorWritten)
{
    std::wstring message;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        SendMessageW(GetDlgItem(dialog, PlvSettings::IdHighlightNew), BM_SETCHECK, BST_UNCHECKED, 0);
        SetDlgItemTextW(dialog, PlvSettings::IdDays, L"abc");
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        // No box is expected, so this normally runs its full time; the shorter limit keeps the
        // test quick.
        message = AnswerBox(1500);
        WaitFor([&] { return !IsWindow(dialog); }, 5000);
        Close(dialog);
    });
    EXPECT_EQ(message, L"");
    // Only the tick itself changed, so one setter runs and the days keep their 7.
    EXPECT_EQ(setterCalls, (std::vector<std::wstring>{L"HighlightNew"}));
    EXPECT_FALSE(PlvHighlight::Enabled());
    EXPECT_EQ(PlvHighlight::NewDays(), 7);
}

TEST_F(SettingsDialogTest, LockWidthFollowsScrollVerticallyAndOnlyWhenItIsTicked)
{
    PlvSettings::Result result = Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        SendMessageW(GetDlgItem(dialog, PlvSettings::IdScrollVertically), BM_SETCHECK, BST_CHECKED, 0);
        SendMessageW(GetDlgItem(dialog, PlvSettings::IdLockWidth), BM_SETCHECK, BST_UNCHECKED, 0);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        WaitFor([&] { return !IsWindow(dialog); }, 5000);
        Close(dialog);
    });
    // The order matters here: the option is written before the one that depends on it.
    EXPECT_EQ(setterCalls, (std::vector<std::wstring>{L"ScrollVertically", L"LockWidth"}));
    EXPECT_TRUE(PlvSettings::ScrollVertically());
    EXPECT_FALSE(PlvSettings::LockWidthValue());
    EXPECT_TRUE(result.Relayout);

    // Puts ScrollVertically back to unticked, so the second run unticks LockWidth alone. That must
    // write nothing and ask for no new layout.
    PlvTestSupport::ResetProgramKey();
    setterCalls.clear();
    result = Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        SendMessageW(GetDlgItem(dialog, PlvSettings::IdLockWidth), BM_SETCHECK, BST_UNCHECKED, 0);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        WaitFor([&] { return !IsWindow(dialog); }, 5000);
        Close(dialog);
    });
    EXPECT_TRUE(setterCalls.empty());
    EXPECT_TRUE(PlvSettings::LockWidthValue());
    EXPECT_FALSE(result.Relayout);
}

TEST_F(SettingsDialogTest, ARefusalAmongWrittenValuesSaysAChangeWasNotSavedAndTheRetryWritesOnlyIt)
{
    // The refused setting is the middle one of three changes, which shows that the apply carries
    // on after a failure.
    refused = {L"DistinctHighlights"};
    std::wstring first, second;
    bool stayed = false, closed = false;
    std::vector<std::wstring> retry;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        // Three changed values: the second is refused.
        SendMessageW(GetDlgItem(dialog, PlvSettings::IdColumnLines), BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessageW(GetDlgItem(dialog, PlvSettings::IdDistinctHighlights), BM_SETCHECK, BST_CHECKED, 0);
        SendMessageW(GetDlgItem(dialog, PlvSettings::IdGroupsFirst), BM_SETCHECK, BST_UNCHECKED, 0);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        first = AnswerBox();
        Sleep(100);
        stayed = IsWindow(dialog) != FALSE;
        // Lifts the refusal and forgets the first pass, so that retry holds just what the second
        // OK writes.
        refused.clear();
        setterCalls.clear();
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        closed = WaitFor([&] { return !IsWindow(dialog); }, 5000);
        retry = setterCalls;
        Close(dialog);
    });
    EXPECT_EQ(first, L"A change could not be saved in the registry.");
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(closed);
    // The other two values were saved by the first OK and no longer count as changed.
    EXPECT_EQ(retry, (std::vector<std::wstring>{L"DistinctHighlights"}));
    EXPECT_FALSE(PlvSettings::ColumnLines());
    EXPECT_FALSE(PlvSettings::GroupsFirst());
    EXPECT_TRUE(PlvSettings::DistinctHighlights());
}

TEST_F(SettingsDialogTest, ARefusalWithNothingWrittenSaysNothingChanged)
{
    // The only change is the refused one, so nothing has been saved and the box uses its other
    // wording.
    refused = {L"ColumnLines"};
    std::wstring message;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        SendMessageW(GetDlgItem(dialog, PlvSettings::IdColumnLines), BM_SETCHECK, BST_UNCHECKED, 0);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        message = AnswerBox();
        Close(dialog);
    });
    EXPECT_EQ(message, L"The setting could not be saved in the registry; nothing was changed.");
    EXPECT_TRUE(PlvSettings::ColumnLines());
}

TEST_F(SettingsDialogTest, DependentControlsFollowTheirTickBoxes)
{
    // Each flag starts as the opposite of what is expected, so the checks fail if the window never
    // came up.
    bool lockBefore = true, lockAfter = false, recentBefore = true, recentAfter = false;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        lockBefore = IsWindowEnabled(GetDlgItem(dialog, PlvSettings::IdLockWidth)) != FALSE;
        recentBefore = IsWindowEnabled(GetDlgItem(dialog, PlvSettings::IdRecentMax)) != FALSE;
        // BM_CLICK notifies the dialog as a user's click does, which BM_SETCHECK would not. It is
        // sent, so the click has been handled before the enabled states are read.
        for (int id : {PlvSettings::IdScrollVertically, PlvSettings::IdShowRecent})
            SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
        lockAfter = IsWindowEnabled(GetDlgItem(dialog, PlvSettings::IdLockWidth)) != FALSE;
        recentAfter = IsWindowEnabled(GetDlgItem(dialog, PlvSettings::IdRecentMax)) != FALSE;
        Close(dialog);
    });
    EXPECT_FALSE(lockBefore);
    EXPECT_TRUE(lockAfter);
    EXPECT_FALSE(recentBefore);
    EXPECT_TRUE(recentAfter);
    EXPECT_TRUE(setterCalls.empty()) << "Cancel writes nothing";
}

} // namespace
