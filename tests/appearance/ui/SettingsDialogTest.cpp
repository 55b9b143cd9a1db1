// The settings window on screen: its template, the number checks at OK, the order and retry of
// the writes, and what it says when the registry refuses some of them.
#include "appearance/ui/SettingsDialog.h"

#include "appearance/Backgrounds.h"
#include "appearance/Sizes.h"
#include "appearance/Theme.h"
#include "base/App.h"
#include "base/Handles.h"
#include "base/Lang.h"
#include "base/Screen.h"
#include "base/Settings.h"
#include "base/dialogs/Dialogs.h"
#include "integration/Power.h"
#include "panels/LeftUser.h"
#include "panels/Recent.h"
#include "programs/Custom.h"
#include "programs/Highlight.h"
#include "programs/ListSettings.h"

#include "DialogSupport.h"
#include "tests/support/Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using PlvDialogTest::WhileShown;
using PlvMainWindowTest::WaitFor;

// WhileShown finds the window by this caption, so it has to match the text in the language in use.
// Run relies on the English one; a test that switches language puts the old one back before it
// ends, or the next test's window would not be found.
const wchar_t Title[] = L"TAVIK Start Menu - Settings";

// The names of the values the dialog tried to write, in the order of the attempts. A refused name
// is listed as well, so an empty list means that not even an attempt was made.
std::vector<std::wstring> setterCalls;
// Value names that RecordSetter refuses. A test may change the list while the window is open,
// which is how a write refused at the first OK gets through at the second.
std::vector<std::wstring> refused;

// Installed as the settings' refuse hook: true makes the write fail, false lets it go on to the
// registry. The name is recorded before the refusal is decided, so setterCalls shows attempts and
// not successes.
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
    // The box exists a moment before it is shown, so the wait asks for visibility too. When the
    // time runs out without a box, the empty text returned doubles as the answer "no message",
    // which the tests of accepted input compare against.
    WaitFor(
        [&] {
            box = FindWindowW(L"#32770", PlvApp::ProductName);
            return box && IsWindowVisible(box);
        },
        timeoutMs);
    if (!box)
        return {};
    wchar_t text[512] = {};
    // 0xFFFF is the id of the control that holds a message box's text. The buffer takes 511
    // characters and the terminator, and a longer message would be cut there.
    GetDlgItemTextW(box, 0xFFFF, text, 512);
    // The text has to be read before OK is posted, because the box takes its controls with it.
    // Waiting until the window is gone keeps a following AnswerBox from finding this same box
    // again.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    WaitFor([&] { return !IsWindow(box); }, 5000);
    return text;
}

// Gives each dialog test a reset program key, empty call lists and RecordSetter in place. The
// tests share the real registry key and the program's global state, so they cannot run side by
// side on one account.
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
        // The hook goes first, so that nothing after this test is recorded or refused by lists
        // which belong to it.
        PlvSettings::SetRefuseSetterForTests(nullptr);
        PlvTestSupport::ResetProgramKey();
    }
    // Shows the window; drive gets it and must close it.
    PlvSettings::Result Run(const std::function<void(HWND)>& drive)
    {
        // The dialog runs modally inside WhileShown, and its Result comes back once drive has
        // closed it. An ASSERT that fails inside drive leaves just that lambda; the checks after
        // Run still take place, on whatever the captured variables hold by then.
        return WhileShown<PlvSettings::Result>(Title, [] { return PlvSettings::ShowDialog(nullptr, false); }, drive);
    }
    static void Close(HWND dialog)
    {
        // After a successful OK the window is already gone and nothing is posted. After a refused
        // OK it is still open, and Cancel is what ends the modal loop so that Run can return.
        if (IsWindow(dialog))
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
};

TEST(SettingsTemplate, HoldsEveryRecordInTheKitsFrame)
{
    // Builds the narrow aspect and reads the template back from its bytes, so layout mistakes show
    // without opening a window. The items must come in the order of the records, since the loop
    // compares them by index.
    PlvSettings::Controls controls = PlvSettings::BuildControls(false);
    PlvDialogTest::TemplateHeader header = PlvDialogTest::Walk(PlvSettings::DialogTemplate(controls));
    EXPECT_EQ(header.style, 0x80C808C0u);
    EXPECT_EQ(header.title, Title);
    EXPECT_EQ(header.pointSize, 9);
    EXPECT_EQ(header.face, L"Segoe UI");
    EXPECT_EQ(header.cx, 466);
    EXPECT_EQ(header.cy, 403);
    // Stops the test on a difference in number, because the loop below uses one index for both
    // lists.
    ASSERT_EQ(header.items.size(), controls.records.size());
    for (size_t i = 0; i < header.items.size(); ++i) {
        // A template item stores its id in 16 bits, so the record's id is narrowed the same way
        // before comparing; an id of -1 becomes 0xFFFF.
        EXPECT_EQ(header.items[i].id, static_cast<WORD>(controls.records[i].id));
        EXPECT_EQ(header.items[i].style, controls.records[i].style | WS_CHILD | WS_VISIBLE);
        // Windows expects each item of a dialog template to start on a DWORD boundary. One item at
        // an odd offset would make it misread that item and those behind it.
        EXPECT_EQ(header.items[i].offset % 4, 0u);
    }
}

// Shows the window in one aspect, whether or not the screen would open it so; the caller's drive
// closes it.
void ShowIn(bool wide, const wchar_t* title, const std::function<void(HWND)>& drive)
{
    WhileShown<int>(
        title,
        [wide] {
            // The dialog procedure gets this local's address, so it must live until RunDialog
            // returns. The same flag goes into data.wide and BuildControls: the first sets the
            // Wide tick, the second the layout, and they have to agree. The appearance part is
            // released here because ShowDialog is not involved.
            PlvSettings::DialogData data;
            data.wide = wide;
            PlvDialogs::RunDialog(PlvSettings::DialogTemplate(PlvSettings::BuildControls(wide)), nullptr,
                                  PlvSettings::DialogProc, reinterpret_cast<LPARAM>(&data));
            PlvAppearance::DeleteData(data.appearance);
            return 0;
        },
        drive);
}

// Every label, tick box and button shows its whole text in every language and in both aspects:
// the columns laid out for English widen for longer texts, and the window with them.
TEST_F(SettingsDialogTest, EveryControlShowsItsWholeTextInEveryLanguage)
{
    const int before = PlvLang::Current();
    for (unsigned language = 0; language < PlvLang::Count(); language++) {
        PlvLang::UseForTests(language);
        const std::string code = PlvTestSupport::Printable(PlvLang::Info(language).code);
        // Taken after the language switch, because the caption is translated too and WhileShown
        // searches for exactly this text.
        const std::wstring title = PlvSettings::WindowTitle();
        for (bool wide : {false, true}) {
            ShowIn(wide, title.c_str(), [&](HWND dialog) {
                ASSERT_TRUE(dialog) << code;
                // The texts are measured in the dialog's own font; a device context's default font
                // has other widths, and the list of cut texts would mean nothing.
                const HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
                EXPECT_EQ(IsDlgButtonChecked(dialog, PlvSettings::IdWide) == BST_CHECKED, wide) << code;
                std::vector<std::string> cut = PlvDialogTest::CutTexts(dialog, font);
                EXPECT_TRUE(cut.empty()) << code << (wide ? " wide: " : " narrow: ") << PlvTestSupport::Joined(cut);
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            });
        }
    }
    // The language is global to the process, and the tests that use Title need the one that was
    // set before.
    PlvLang::UseForTests(static_cast<unsigned>(before));
}

TEST_F(SettingsDialogTest, NumbersOutsideTheirRangeStopTheApply)
{
    struct Case {
        int box;
        const wchar_t* text;
        const wchar_t* message; // empty: accepted and the window closes
    };
    // The rows stand on both sides of each limit: 0 and 1, 365 and 366, 50 and 51. The empty text
    // checks that a missing number is refused like one out of range and is not taken as some
    // default.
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
        // An accepted case stores its number, so each case starts over; otherwise a value left by
        // the one before could satisfy the check.
        PlvTestSupport::ResetProgramKey();
        setterCalls.clear();
        std::wstring message;
        bool stayed = false;
        HWND focus = nullptr;
        Run([&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            // The number of recent programs is checked at OK only while its option is ticked, so
            // the tick is set for these cases. BM_SETCHECK changes the tick without a BN_CLICKED
            // to the dialog, which is enough here, as the state is read at OK.
            SendMessageW(GetDlgItem(dialog, PlvSettings::IdShowRecent), BM_SETCHECK, BST_CHECKED, 0);
            SetDlgItemTextW(dialog, c.box, c.text);
            // Posted and not sent: for a bad number the handling of OK shows a message box and
            // does not return until it is answered. A sent message would wait there and AnswerBox
            // would never be reached.
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            if (*c.message) {
                message = AnswerBox();
                stayed = PlvDialogTest::StaysAfterBox(dialog);
                focus = GetDlgItem(dialog, c.box);
            }
            // A refused number leaves the window open, so waiting for its end would only cost
            // time; the timeout is then 0 and Close ends the dialog. An accepted one gets up to
            // five seconds to write and close.
            WaitFor([&] { return !IsWindow(dialog); }, *c.message ? 0 : 5000);
            Close(dialog);
        });
        if (*c.message) {
            EXPECT_EQ(message, c.message);
            EXPECT_TRUE(stayed);
            EXPECT_NE(focus, nullptr);
            // The numbers are all checked before the first write. Checking each one just before
            // its own write would leave the options ahead of it stored although OK was refused.
            EXPECT_TRUE(setterCalls.empty()) << "nothing is written before the numbers are valid";
        } else {
            int stored = c.box == PlvSettings::IdDays ? PlvHighlight::NewDays() : PlvRecent::MaxCount();
            EXPECT_EQ(stored, _wtoi(c.text));
        }
    }
}

// Digits typed one at a time into a number box are all kept and shown whole: 365 days read back as 365
// and are saved; 999 days are refused at OK with the range message and nothing is written. Every number box
// shows as many of the widest digit as it takes.
TEST_F(SettingsDialogTest, TypedDigitsAreKeptWholeAndAValueOutOfRangeIsRefused)
{
    struct Case {
        int box;
        const wchar_t* typed;
        const wchar_t* message; // empty: accepted and the window closes
    };
    const Case cases[] = {
        {PlvSettings::IdDays, L"365", L""},
        {PlvSettings::IdDays, L"999", L"Enter a number of days from 1 to 365."},
        {PlvSettings::IdRecentMax, L"50", L""},
        {PlvSettings::IdRecentMax, L"99", L"Enter a number of programs from 1 to 50."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PlvTestSupport::Printable(c.typed));
        PlvTestSupport::ResetProgramKey();
        setterCalls.clear();
        std::wstring shown, message;
        std::vector<std::string> narrow;
        bool stayed = false;
        Run([&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            SendMessageW(GetDlgItem(dialog, PlvSettings::IdShowRecent), BM_SETCHECK, BST_CHECKED, 0);
            // BM_SETCHECK does not tell the dialog anything, so the click notification is sent by
            // hand; the dialog then treats the option as ticked by the user and updates what
            // depends on it.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(PlvSettings::IdShowRecent, BN_CLICKED), 0);
            const int boxes[] = {PlvSettings::IdDays, PlvSettings::IdRecentMax, 6115, 6163};
            for (int id : boxes) {
                // The widest digit as many times as the box takes, in the box's font, within its text's room.
                HWND edit = GetDlgItem(dialog, id);
                HDC dc = GetDC(edit);
                // A fresh device context holds the system font, so the box's font is selected
                // before measuring. The old object is selected back before the context is
                // released.
                HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
                int widest = 0;
                // In a font with proportional digits the widths differ, so each of the ten is
                // measured and the largest taken.
                for (wchar_t digit = L'0'; digit <= L'9'; digit++) {
                    SIZE size = {};
                    GetTextExtentPoint32W(dc, &digit, 1, &size);
                    widest = std::max(widest, static_cast<int>(size.cx));
                }
                SelectObject(dc, old);
                ReleaseDC(edit, dc);
                RECT room = {};
                // EM_GETRECT gives the rectangle the edit control formats text in, which is
                // smaller than the window by its border and margins. Comparing against the
                // window's own width would pass boxes that still cut the last digit.
                SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
                const int digits = PlvSettings::NumberBoxDigits(id);
                // For a box that takes 3 digits, with a widest digit of 7 px, the room must be at
                // least 21 px. Misses are collected as text and reported after the window has
                // closed, so one run lists all the narrow boxes.
                if (digits * widest > room.right - room.left)
                    narrow.push_back(std::to_string(id) + ": " + std::to_string(digits) + " digits need " +
                                     std::to_string(digits * widest) + " px, the box shows " +
                                     std::to_string(room.right - room.left));
            }
            HWND edit = GetDlgItem(dialog, c.box);
            SetWindowTextW(edit, L"");
            SendMessageW(edit, EM_SETSEL, 0, -1);
            // Characters sent one by one pass through the edit control's text limit, which
            // SetWindowTextW does not obey. With a limit of two, typing 365 would leave 36, and
            // the comparison with shown would catch it.
            for (const wchar_t* digit = c.typed; *digit; digit++)
                SendMessageW(edit, WM_CHAR, *digit, 1);
            shown = PlvDialogTest::TextOf(edit);
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            if (*c.message) {
                message = AnswerBox();
                stayed = IsWindow(dialog) != FALSE;
            }
            WaitFor([&] { return !IsWindow(dialog); }, *c.message ? 0 : 5000);
            Close(dialog);
        });
        EXPECT_TRUE(narrow.empty()) << PlvTestSupport::Joined(narrow);
        EXPECT_EQ(shown, c.typed) << "every digit typed is kept";
        if (*c.message) {
            EXPECT_EQ(message, c.message);
            EXPECT_TRUE(stayed);
            EXPECT_TRUE(setterCalls.empty()) << "nothing is written before the numbers are valid";
        } else {
            const int stored = c.box == PlvSettings::IdDays ? PlvHighlight::NewDays() : PlvRecent::MaxCount();
            EXPECT_EQ(stored, _wtoi(c.typed));
        }
    }
}

TEST_F(SettingsDialogTest, AnUntickedOptionsNumberIsNeitherCheckedNorWritten)
{
    std::wstring message;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        // The option is unticked first and the number is then made unreadable: "abc" would be
        // refused if it were looked at, so a closing window without a message proves that it was
        // not.
        SendMessageW(GetDlgItem(dialog, PlvSettings::IdHighlightNew), BM_SETCHECK, BST_UNCHECKED, 0);
        SetDlgItemTextW(dialog, PlvSettings::IdDays, L"abc");
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        // No box is expected, so this wait runs its full time in the good case; hence 1.5 seconds
        // instead of the usual five.
        message = AnswerBox(1500);
        WaitFor([&] { return !IsWindow(dialog); }, 5000);
        Close(dialog);
    });
    EXPECT_EQ(message, L"");
    // One attempt in all: the unticked option itself. The number behind it is not written, so
    // NewDays still gives the 7 it has with nothing stored.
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
    // Both changes are written, ScrollVertically ahead of the value that depends on it, and
    // Relayout tells the caller that the layout has to be made again.
    EXPECT_EQ(setterCalls, (std::vector<std::wstring>{L"ScrollVertically", L"LockWidth"}));
    EXPECT_TRUE(PlvSettings::ScrollVertically());
    EXPECT_FALSE(PlvSettings::LockWidthValue());
    EXPECT_TRUE(result.Relayout);

    // Second half, from a reset key: LockWidth is unticked while ScrollVertically is off. The
    // changed tick is then ignored, nothing is attempted, the value reads true as before, and no
    // new layout is asked for.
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
    // The refused value lies between two that are accepted, so the test also shows that the dialog
    // goes on after a refusal.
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
        stayed = PlvDialogTest::StaysAfterBox(dialog);
        // From here the registry accepts the value. Clearing setterCalls as well leaves only the
        // second OK's attempts in it.
        refused.clear();
        setterCalls.clear();
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        closed = WaitFor([&] { return !IsWindow(dialog); }, 5000);
        // The single name in this list shows that GroupsFirst, which comes after the refused
        // value, was stored at the first OK. The dialog has to remember which values are written,
        // or the retry would repeat all three.
        retry = setterCalls;
        Close(dialog);
    });
    EXPECT_EQ(first, L"A change could not be saved in the registry.");
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(retry, (std::vector<std::wstring>{L"DistinctHighlights"}));
    EXPECT_FALSE(PlvSettings::ColumnLines());
    EXPECT_FALSE(PlvSettings::GroupsFirst());
    EXPECT_TRUE(PlvSettings::DistinctHighlights());
}

TEST_F(SettingsDialogTest, ARefusalWithNothingWrittenSaysNothingChanged)
{
    refused = {L"ColumnLines"};
    std::wstring message;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        // The only change made, and it is refused. With no other value stored the message can say
        // that nothing was changed; in the test above two writes had gone through, so the weaker
        // sentence was right there.
        SendMessageW(GetDlgItem(dialog, PlvSettings::IdColumnLines), BM_SETCHECK, BST_UNCHECKED, 0);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        message = AnswerBox();
        Close(dialog);
    });
    EXPECT_EQ(message, L"The setting could not be saved in the registry; nothing was changed.");
    EXPECT_TRUE(PlvSettings::ColumnLines());
}

// "Wide" takes the other aspect and stores it at once; Cancel puts back what was stored when the
// window opened (nothing stored included), unless another copy has stored its own since, and OK
// keeps the aspect shown.
TEST_F(SettingsDialogTest, CancelPutsBackTheStoredAspectAndOkKeepsTheOneShown)
{
    // Each row gives the state before opening, the clicks on Wide and the way the window is
    // closed. In "there and back" two clicks end at narrow, which is stored at once; Cancel must
    // then remove the value again, because none was there at opening.
    struct Case {
        const char* what;
        int stored; // -1: nothing stored
        int clicks;
        bool otherCopyStores;
        bool ok;
    } cases[] = {
        {"nothing stored", -1, 1, false, false},
        {"narrow stored", 0, 1, false, false},
        {"wide stored", 1, 1, false, false},
        {"there and back", -1, 2, false, false},
        {"another copy's since", 0, 1, true, false},
        {"OK", -1, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlvTestSupport::ResetProgramKey();
        if (c.stored >= 0) {
            ASSERT_TRUE(PlvSettings::SetSettingsWide(c.stored == 1));
        }
        bool shown = false, storedAtOnce = false, closed = false;
        Run([&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            // BM_CLICK is sent, so the dialog has handled the click when the call returns and the
            // tick and the stored value can be read directly.
            for (int i = 0; i < c.clicks; i++)
                SendMessageW(GetDlgItem(dialog, PlvSettings::IdWide), BM_CLICK, 0, 0);
            shown = IsDlgButtonChecked(dialog, PlvSettings::IdWide) == BST_CHECKED;
            // Starts as the opposite of what is shown, so a read that succeeds without setting it
            // cannot pass as a match.
            bool stored = !shown;
            storedAtOnce = PlvSettings::ReadSettingsWide(stored) && stored == shown;
            if (c.otherCopyStores) {
                // Plays the other copy by storing the aspect this window does not show. Cancel can
                // tell from the difference that the stored value is no longer its own and must
                // leave it alone.
                ASSERT_TRUE(PlvSettings::SetSettingsWide(!shown));
            }
            PostMessageW(dialog, WM_COMMAND, c.ok ? IDOK : IDCANCEL, 0);
            closed = WaitFor([&] { return !IsWindow(dialog); }, 5000);
            Close(dialog);
        });
        EXPECT_TRUE(storedAtOnce);
        EXPECT_TRUE(closed);
        bool wide = false;
        const bool present = PlvSettings::ReadSettingsWide(wide);
        // After OK the stored aspect is the one shown; after another copy's write it is that
        // copy's, the opposite. In the remaining cases even the presence of the value has to be as
        // before, since "nothing stored" and "narrow stored" are different states.
        if (c.ok || c.otherCopyStores) {
            EXPECT_TRUE(present);
            EXPECT_EQ(wide, c.ok ? shown : !shown);
        } else {
            EXPECT_EQ(present, c.stored >= 0);
            if (present) {
                EXPECT_EQ(wide, c.stored == 1);
            }
        }
    }
}

// The Wide tick takes the wide aspect only where the wide window fits the screen: in English it
// does at 1280 x 800, and in Russian with a few pixels to spare, and the window switches with every
// text whole; the German and Bulgarian windows are wider than that, so the tick keeps the narrow
// aspect, the box says why in the language shown and the stored aspect stays as it was, after OK as
// after Cancel.
TEST_F(SettingsDialogTest, WideIsTakenOnlyWhereTheWideWindowFitsTheScreen)
{
    struct Case {
        const wchar_t* code;
        bool fits;
        int close;
    } cases[] = {{L"en", true, IDCANCEL}, {L"ru", true, IDCANCEL}, {L"de", false, IDOK}, {L"bg", false, IDCANCEL}};
    // The language is put back also where a case stops the test, or the next test finds no window.
    struct LanguageBack {
        int before = PlvLang::Current();
        ~LanguageBack() { PlvLang::UseForTests(static_cast<unsigned>(before)); }
    } back;
    for (const Case& c : cases) {
        const std::string code = PlvTestSupport::Printable(c.code);
        SCOPED_TRACE(code);
        PlvTestSupport::ResetProgramKey();
        // With narrow stored the window opens narrow, which the drive asserts, and the final check
        // on the stored aspect has a known value to compare with.
        ASSERT_TRUE(PlvSettings::SetSettingsWide(false));
        const int language = PlvLang::IndexOfCode(c.code);
        ASSERT_GE(language, 0);
        PlvLang::UseForTests(static_cast<unsigned>(language));
        // The premise: the screen holds the narrow window, and the wide one as the case says.
        MONITORINFO info = {sizeof(info)};
        const HMONITOR monitor = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
        ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
        // The size is taken from the work area, which leaves out the taskbar, and the monitor's
        // DPI, because the dialog's pixels grow with it while the screen stays the same.
        const PlvSettings::AspectFit fit =
            PlvSettings::AspectSizes(info.rcWork.right - info.rcWork.left, info.rcWork.bottom - info.rcWork.top,
                                     static_cast<int>(PlvScreen::MonitorDpi(monitor)));
        ASSERT_TRUE(fit.narrowFits);
        ASSERT_EQ(fit.wideFits, c.fits) << "wide " << fit.wideWidth << " x " << fit.wideHeight << " on "
                                        << info.rcWork.right - info.rcWork.left << " x "
                                        << info.rcWork.bottom - info.rcWork.top;

        const std::wstring title = PlvSettings::WindowTitle();
        RECT opened = {}, shown = {};
        bool ticked = true, closed = false;
        std::wstring said;
        std::vector<std::string> cut;
        // WhileShown is called directly because Run searches for the English caption.
        WhileShown<PlvSettings::Result>(
            title.c_str(), [] { return PlvSettings::ShowDialog(nullptr, false); },
            [&](HWND dialog) {
                ASSERT_NE(dialog, nullptr);
                ASSERT_EQ(IsDlgButtonChecked(dialog, PlvSettings::IdWide), BST_UNCHECKED);
                GetWindowRect(dialog, &opened);
                // Posted because a wide window that does not fit brings up a message box from
                // within the click's handling; a sent click would not return until somebody
                // answered it.
                PostMessageW(GetDlgItem(dialog, PlvSettings::IdWide), BM_CLICK, 0, 0);
                if (c.fits) {
                    // The posted click is handled some time later, so the test waits until the
                    // window is wider than it opened. Only then do the cut texts belong to the
                    // wide layout.
                    EXPECT_TRUE(WaitFor(
                        [&] {
                            GetWindowRect(dialog, &shown);
                            return shown.right - shown.left > opened.right - opened.left;
                        },
                        5000))
                        << "the window took the wide aspect's size";
                    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
                    cut = PlvDialogTest::CutTexts(dialog, font);
                } else {
                    // The tick is put back before the box shows.
                    said = AnswerBox();
                    GetWindowRect(dialog, &shown);
                }
                ticked = IsDlgButtonChecked(dialog, PlvSettings::IdWide) == BST_CHECKED;
                PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(c.close), 0);
                closed = WaitFor([&] { return !IsWindow(dialog); }, 5000);
                Close(dialog);
            });
        EXPECT_TRUE(closed);
        EXPECT_EQ(ticked, c.fits);
        RECT within = {};
        // The intersection equals the window only when the window lies wholly inside the work
        // area. A window from 100 to 1300 on an area from 0 to 1280 would intersect as 100 to 1280
        // and fail.
        EXPECT_TRUE(IntersectRect(&within, &shown, &info.rcWork) && EqualRect(&within, &shown))
            << "the window lies on the work area: " << shown.left << "," << shown.top << " - " << shown.right << ","
            << shown.bottom;
        EXPECT_TRUE(cut.empty()) << PlvTestSupport::Joined(cut);
        bool wide = true;
        EXPECT_TRUE(PlvSettings::ReadSettingsWide(wide));
        // Where the wide aspect fitted, the click had stored it and Cancel put narrow back. Where
        // it did not fit, the tick was never taken, so narrow stays stored even for the case
        // closed with OK.
        EXPECT_FALSE(wide) << "the narrow aspect stays stored";
        if (!c.fits) {
            EXPECT_EQ(said, PlvLang::TranslateInto(static_cast<unsigned>(language),
                                                   L"The wide settings window does not fit on this screen, so "
                                                   L"it stays narrow."));
            EXPECT_EQ(shown.right - shown.left, opened.right - opened.left);
            EXPECT_EQ(shown.bottom - shown.top, opened.bottom - opened.top);
        }
    }
}

TEST_F(SettingsDialogTest, DependentControlsFollowTheirTickBoxes)
{
    // Each flag starts as the opposite of what is expected, so a drive that ends early cannot pass
    // by leaving them untouched.
    bool lockBefore = true, lockAfter = false, recentBefore = true, recentAfter = false;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        lockBefore = IsWindowEnabled(GetDlgItem(dialog, PlvSettings::IdLockWidth)) != FALSE;
        recentBefore = IsWindowEnabled(GetDlgItem(dialog, PlvSettings::IdRecentMax)) != FALSE;
        // BM_CLICK makes the button notify the dialog as a mouse click does, which is what enables
        // the dependent controls; BM_SETCHECK would change the tick alone.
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

namespace {

TEST(SettingsNameList, OpensBelowUnlessThereIsMoreRoomAbove)
{
    const RECT work = {0, 0, 1000, 800};
    struct Case {
        RECT box;
        int width, wanted;
        RECT expected;
    };
    // In the first row 680 px lie below the box and the list takes 120 to 420. In the second only
    // 180 lie below and 600 above, so 300 px go upwards from 600. A wanted height of 900 fits on
    // neither side and is cut to the larger one: 600 above in the third row, 480 below in the
    // fourth. In the fifth a width of 250 from 900 would end at 1150, so the list moves left to
    // 750.
    const Case cases[] = {
        {{100, 100, 300, 120}, 200, 300, {100, 120, 300, 420}},   // fits below
        {{100, 600, 300, 620}, 200, 300, {100, 300, 300, 600}},   // upwards, whole
        {{100, 600, 300, 620}, 200, 900, {100, 0, 300, 600}},     // upwards, cut to the room above
        {{100, 300, 300, 320}, 200, 900, {100, 320, 300, 800}},   // more room below: stays, cut
        {{900, 100, 980, 120}, 250, 100, {750, 120, 1000, 220}},  // pulled left off the right edge
        {{0, 100, 80, 120}, 1200, 100, {0, 120, 1000, 220}},      // never wider than the work area
        {{100, 780, 300, 800}, 200, 30, {100, 750, 300, 780}},    // nothing below
    };
    for (const Case& c : cases) {
        RECT got = PlvSettings::NameListRect(c.box, work, c.width, c.wanted, 20);
        EXPECT_EQ(got.left, c.expected.left);
        EXPECT_EQ(got.top, c.expected.top);
        EXPECT_EQ(got.right, c.expected.right);
        EXPECT_EQ(got.bottom, c.expected.bottom);
    }
}

// Carries the dialog into the window enumeration and the list found out of it, since the callback
// gets a single parameter.
struct ListSearch {
    HWND owner = nullptr;
    HWND found = nullptr;
};

BOOL CALLBACK FindNameList(HWND window, LPARAM context)
{
    auto* search = reinterpret_cast<ListSearch*>(context);
    wchar_t cls[32] = {};
    GetClassNameW(window, cls, 32);
    // The list is a pop-up of its own, owned by the dialog and not its child, so GetDlgItem would
    // not find it. The owner test keeps out other windows' lists, and one that is hidden counts as
    // closed.
    if (lstrcmpW(cls, L"SysListView32") == 0 && GetWindow(window, GW_OWNER) == search->owner &&
        IsWindowVisible(window))
        search->found = window;
    return TRUE;
}

// The names' pop-up list of the dialog, waited for up to timeoutMs; null when none is open.
HWND NameListOf(HWND dialog, DWORD timeoutMs = 3000)
{
    ListSearch search{dialog, nullptr};
    WaitFor(
        [&] {
            // Cleared on each round; otherwise a list seen once would still be reported after it
            // had closed. With a timeout of 0 the function is used as a look at the present state.
            search.found = nullptr;
            EnumThreadWindows(GetWindowThreadProcessId(dialog, nullptr), FindNameList,
                              reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        timeoutMs);
    return search.found;
}

bool RowTicked(HWND list, int row)
{
    // A list view keeps its check box as a state image index in bits 12 to 15: 1 is unticked, 2 is
    // ticked. A state of 0x2000 shifted by 12 gives 2, so the row is ticked.
    return ((SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK) >> 12) & 0xF) == 2;
}

std::vector<bool> Ticks(HWND list)
{
    // Row 0 is the "all" row and the names follow from row 1, so the result has one entry more
    // than there are names.
    std::vector<bool> ticks;
    for (int i = 0, n = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); i < n; ++i)
        ticks.push_back(RowTicked(list, i));
    return ticks;
}

// Two renamed left panel rows and one renamed program.
class SettingsNamesTest : public SettingsDialogTest {
protected:
    void SetUp() override
    {
        // The base class comes first because it resets the key the names below are written to. The
        // cache of left panel rows is dropped next, so that rows of an earlier test are not taken
        // for stored ones.
        SettingsDialogTest::SetUp();
        PlvLeftUser::ForgetCache();
        for (const wchar_t* name : {L"one.txt", L"two.txt"}) {
            std::wstring path = folder_.Path() + L"\\" + name;
            HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            // The file only has to exist. Its handle was opened without sharing, so keeping it
            // open would block later access and the removal of the folder.
            CloseHandle(file);
            PlvLeftUser::Row row = PlvLeftUser::RowForPath(path, false);
            // The row comes with the file's own name; giving it another one is what makes it a
            // renamed row and puts it in the names' list.
            row.name = std::wstring(L"Mine ") + name;
            rows_.push_back(row);
        }
        ASSERT_TRUE(PlvLeftUser::WriteRows(rows_));
        ASSERT_TRUE(PlvCustom::SetShownName(L"Tools\\editor.lnk", L"My editor"));
    }
    void TearDown() override
    {
        SettingsDialogTest::TearDown();
        // After the key is reset, the cached rows would still describe this test's files, so they
        // are dropped too.
        PlvLeftUser::ForgetCache();
    }
    static void OpenList(HWND dialog)
    {
        // Posts the notification a click on the box would cause. It returns before the list
        // exists, so callers wait for it with NameListOf.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(PlvSettings::IdNamesBox, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, PlvSettings::IdNamesBox)));
    }
    PlvTestSupport::TempFolder folder_;
    // The rows as they were stored, kept so that a test can write a changed copy of them.
    std::vector<PlvLeftUser::Row> rows_;
};

TEST_F(SettingsNamesTest, TickAllFollowsTheNamesAndSetsThemAll)
{
    std::vector<bool> afterAll, afterNone, afterEach, afterOneOff;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        OpenList(dialog);
        HWND list = NameListOf(dialog);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
        // Row 0 sets all the names at once, in both directions. Ticking rows 1 to 3 one by one
        // makes row 0 ticked by itself, and unticking row 2 then takes the tick off row 0 too:
        // false, true, false, true.
        PlvSettings::SetRowTick(list, 0, true);
        afterAll = Ticks(list);
        PlvSettings::SetRowTick(list, 0, false);
        afterNone = Ticks(list);
        for (int row = 1; row <= 3; ++row)
            PlvSettings::SetRowTick(list, row, true);
        afterEach = Ticks(list);
        PlvSettings::SetRowTick(list, 2, false);
        afterOneOff = Ticks(list);
        Close(dialog);
    });
    EXPECT_EQ(afterAll, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(afterNone, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(afterEach, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(afterOneOff, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(PlvCustom::ReadNames().size(), 1u) << "Cancel restores nothing";
}

TEST_F(SettingsNamesTest, AClickOnTheBoxWhileOpenClosesTheListWithoutReopeningIt)
{
    bool opened = false, closed = false, released = false, reopened = true;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        HWND box = GetDlgItem(dialog, PlvSettings::IdNamesBox);
        ASSERT_TRUE(PlvMainWindowTest::ClickAt(PlvMainWindowTest::CentreOf(box)));
        HWND list = NameListOf(dialog);
        opened = list != nullptr;
        // Two clicks on the same spot within the double-click time would reach the box as a double
        // click and take another path.
        Sleep(GetDoubleClickTime() + 100); // part of the input: a second click, not a double click
        // Watching starts before the second click, so that its button release cannot slip by
        // uncounted.
        PlvDialogTest::TakenMessages ups(GetWindowThreadProcessId(dialog, nullptr), {WM_LBUTTONUP});
        ASSERT_TRUE(ups.Watching());
        ASSERT_TRUE(PlvMainWindowTest::ClickAt(PlvMainWindowTest::CentreOf(box)));
        // The press closes the list, and the release that follows could open it again. Seeing it
        // closed once is therefore not enough, and the test looks again after the release has been
        // handled.
        closed = WaitFor([&] { return NameListOf(dialog, 0) == nullptr; }, 3000);
        // The click's release taken and what it posted done: a list it opened again shows by then.
        released = WaitFor([&] { return ups.Count(WM_LBUTTONUP) > 0; }, 10000) && ups.Drained(dialog);
        reopened = NameListOf(dialog, 0) != nullptr;
        Close(dialog);
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(released);
    EXPECT_FALSE(reopened);
}

// The pixels of the box's text area (the drop-down button left out) in the highlight colour.
int HighlightPixels(HWND box)
{
    RECT rect = {};
    GetWindowRect(box, &rect);
    // The drop-down button is as wide as a vertical scroll bar at the window's DPI; 96 is used
    // when no DPI can be read.
    int button = GetSystemMetricsForDpi(SM_CXVSCROLL, GetDpiForWindow(box) ? GetDpiForWindow(box) : 96);
    HDC screen = GetDC(nullptr);
    int found = 0;
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // Read from the screen itself, so the box must not be covered. The frame is left out by 2 px
    // on each side, and only exact matches with the system's highlight colour count, not the
    // blended edges of the text.
    for (int y = rect.top + 2; y < rect.bottom - 2; ++y)
        for (int x = rect.left + 2; x < rect.right - button - 2; ++x)
            found += GetPixel(screen, x, y) == highlight ? 1 : 0;
    ReleaseDC(nullptr, screen);
    return found;
}

TEST_F(SettingsNamesTest, TheFocusedBoxIsHighlightedOnlyWhileItsListIsClosed)
{
    int closed = 0, open = -1;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        HWND box = GetDlgItem(dialog, PlvSettings::IdNamesBox);
        SetForegroundWindow(dialog);
        // WM_NEXTDLGCTL with a handle and TRUE moves the focus the way the dialog manager does,
        // keeping the default button right, which a bare SetFocus would not.
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
        RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        WaitFor([&] { return (closed = HighlightPixels(box)) > 0; }, 2000);
        OpenList(dialog);
        ASSERT_NE(NameListOf(dialog), nullptr);
        RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        // The predicate stores each count in open, so the variable holds the last one read, and
        // the check below reports a real number of pixels when the wait fails.
        WaitFor([&] { return (open = HighlightPixels(box)) == 0; }, 2000);
        Close(dialog);
    });
    EXPECT_GT(closed, 0);
    EXPECT_EQ(open, 0);
}

TEST_F(SettingsNamesTest, ANameThatCannotBeRestoredIsNamedAloneAndStaysTicked)
{
    std::wstring message;
    bool stayed = false;
    std::vector<bool> after;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        OpenList(dialog);
        HWND list = NameListOf(dialog);
        ASSERT_NE(list, nullptr);
        // The first row ("Mine one.txt") and the program; then the row is renamed behind the window's back.
        PlvSettings::SetRowTick(list, 1, true);
        PlvSettings::SetRowTick(list, 3, true);
        // The stored row gets a name that differs from the one the window listed, so the row
        // ticked here can no longer be restored. The program's name is untouched and goes through,
        // which is why the message names the row alone.
        std::vector<PlvLeftUser::Row> changed = rows_;
        changed[0].name = L"Changed";
        EXPECT_TRUE(PlvLeftUser::WriteRows(changed));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        message = AnswerBox();
        stayed = PlvDialogTest::StaysAfterBox(dialog);
        OpenList(dialog);
        HWND again = NameListOf(dialog);
        // If the list does not open, after stays empty and the comparison below fails.
        if (again)
            after = Ticks(again);
        Close(dialog);
    });
    EXPECT_EQ(message, L"These names could not be restored:\nMine one.txt (Left panel) - was one.txt");
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(PlvCustom::ReadNames().empty()) << "the program's name was restored";
    // Left: the failed row, now "Changed", still ticked, and "Mine two.txt" unticked.
    EXPECT_EQ(after, (std::vector<bool>{false, true, false}));
}

} // namespace

namespace {

// Every value under the Appearance key as name and bytes.
std::vector<std::pair<std::wstring, std::vector<BYTE>>> AppearanceValues()
{
    std::vector<std::pair<std::wstring, std::vector<BYTE>>> values;
    HKEY key = nullptr;
    // A missing key gives an empty list, so two snapshots taken while there is no key compare
    // equal.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\Appearance", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256, size = 0, type = 0;
        // The first call asks only for the size of the data. It also overwrites nameLength with
        // the name's length: for "Theme" it comes back as 5, without the terminator, which is too
        // short for the second call, so it is set to 256 again.
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(size);
        nameLength = 256;
        RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data.data(), &size);
        values.emplace_back(name, data);
    }
    RegCloseKey(key);
    return values;
}

void SelectEntry(HWND dialog, int id, int index)
{
    HWND list = GetDlgItem(dialog, id);
    // CB_SETCURSEL does not send CBN_SELCHANGE, so the notification is sent by hand. Being sent,
    // it is handled before SelectEntry returns, and tests can read the preview on the next line.
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

TEST_F(SettingsDialogTest, ANameWidthIsPreviewedOnlyWhenValidAndTheLastValidOneIsSaved)
{
    PlvAppearance::SetMaxNameChars(30);
    std::vector<int> previewed;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        // From 30, the 5 is out of range and leaves the preview at 30, 50 is taken, and the second
        // 5 leaves it at 50. At OK the box still shows 5, yet 50 is saved and no message stops the
        // window.
        for (const wchar_t* typed : {L"5", L"50", L"5"}) {
            SetDlgItemTextW(dialog, 6115, typed);
            // Setting an edit control's text notifies its parent within the call, so the preview
            // is already up to date here.
            previewed.push_back(PlvAppearance::MaxNameChars());
        }
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        WaitFor([&] { return !IsWindow(dialog); }, 5000);
        Close(dialog);
    });
    EXPECT_EQ(previewed, (std::vector<int>{30, 50, 50}));
    DWORD stored = 0;
    EXPECT_TRUE(PlvSettings::ReadDword(PlvSettings::AppearanceKey, L"MaxNameChars", stored));
    EXPECT_EQ(stored, 50u);
}

TEST_F(SettingsDialogTest, UntickingShortenGreysTheNameWidthAtOnce)
{
    PlvAppearance::SetShortenNames(true);
    bool before = false, after = true;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        before = IsWindowEnabled(GetDlgItem(dialog, 6115)) != FALSE;
        // A click and not BM_SETCHECK, because the greying hangs on the notification. The preview
        // follows the tick as well, so Cancel has something to put back.
        SendMessageW(GetDlgItem(dialog, 6113), BM_CLICK, 0, 0);
        after = IsWindowEnabled(GetDlgItem(dialog, 6115)) != FALSE;
        Close(dialog);
    });
    EXPECT_TRUE(before);
    EXPECT_FALSE(after);
    EXPECT_TRUE(PlvAppearance::ShortenNames()) << "Cancel puts the preview back";
}

TEST_F(SettingsDialogTest, CancelPutsBackThePreviewedLookAndWritesNothing)
{
    // Both the stored theme and the one in use are set to 1, so that the window opens with the two
    // in agreement and any difference afterwards comes from the dialog.
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
    PlvTheme::SetThemeSetting(1);
    PlvTheme::SetFontSizeSetting(0);
    PlvAppearance::SetIconSize(16);
    (void)PlvBackgrounds::Apply(L"", 0);
    // Taken after the preparation and compared as raw bytes at the end, so a write of any value
    // under this key would show, even one the test does not name.
    auto before = AppearanceValues();
    unsigned previewedFont = 0, previewedTheme = 0;
    int previewedIcon = 0;
    std::wstring previewedBackground;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        SelectEntry(dialog, 6104, 3); // the third offered size
        SelectEntry(dialog, 6106, 0); // Light
        SelectEntry(dialog, 6108, 2); // 24
        SelectEntry(dialog, 6102,
                    static_cast<int>(SendDlgItemMessageW(dialog, 6102, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                         reinterpret_cast<LPARAM>(L"Glass"))));
        // The previews are read while the window is open; after Close the old look is back and
        // there would be nothing to see.
        previewedBackground = PlvBackgrounds::CurrentSource(0);
        previewedFont = PlvTheme::FontSizeSetting();
        previewedTheme = PlvTheme::ThemeSetting();
        previewedIcon = PlvAppearance::IconSize();
        Close(dialog);
    });
    EXPECT_EQ(previewedFont, static_cast<unsigned>(PlvAppearance::FontSizeChoices()[3]));
    EXPECT_EQ(previewedTheme, 0u);
    EXPECT_EQ(previewedIcon, 24);
    EXPECT_EQ(previewedBackground, L"builtin:glass");
    EXPECT_EQ(PlvBackgrounds::CurrentSource(0), L"");
    EXPECT_EQ(PlvTheme::FontSizeSetting(), 0u);
    EXPECT_EQ(PlvTheme::ThemeSetting(), 1u);
    EXPECT_EQ(PlvAppearance::IconSize(), 16);
    EXPECT_EQ(AppearanceValues(), before);
}

TEST(SettingsFontSizes, DefaultFirstThenPoints)
{
    std::vector<int> choices = PlvAppearance::FontSizeChoices();
    ASSERT_EQ(choices.size(), 11u);
    EXPECT_EQ(choices[0], 0);
    EXPECT_EQ(PlvAppearance::FontSizeLabel(12, 96), L"12 pt");
    int windows = PlvTheme::DefaultFontSize(96);
    // When no default size can be found the label is plain "Default"; otherwise the size in points
    // is added in brackets.
    EXPECT_EQ(PlvAppearance::FontSizeLabel(0, 96),
              windows > 0 ? L"Default (" + std::to_wstring(windows) + L" pt)" : std::wstring(L"Default"));
}

} // namespace

namespace {

int EntryIndex(HWND dialog, int id, const wchar_t* label)
{
    // Searches from the start for the whole label. A missing entry gives CB_ERR, which is -1, and
    // sent on as a selection that would clear the list's choice.
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(label)));
}

TEST_F(SettingsDialogTest, TheTaskbarBackgroundMakesTheThemeFollowWindowsUntilCancel)
{
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
    PlvTheme::SetThemeSetting(1);
    (void)PlvBackgrounds::Apply(PlvBackgrounds::BuiltinSource(L"glass"), 0); // drawable or not, it is the source in use
    // The source in use is read back and not assumed, so the check after Cancel compares with what
    // the window really found at opening.
    std::wstring sourceAtOpen = PlvBackgrounds::CurrentSource(0);
    auto before = AppearanceValues();
    unsigned theme = 0;
    std::wstring previewed;
    int themeSelection = -1, taskbar = -1;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        taskbar = EntryIndex(dialog, 6102, L"Same as the taskbar");
        ASSERT_GE(taskbar, 0);
        SelectEntry(dialog, 6102, taskbar);
        theme = PlvTheme::ThemeSetting();
        previewed = PlvBackgrounds::CurrentSource(0);
        themeSelection = static_cast<int>(SendDlgItemMessageW(dialog, 6106, CB_GETCURSEL, 0, 0));
        Close(dialog);
    });
    EXPECT_EQ(theme, PlvTheme::ThemeAsWindows);
    EXPECT_EQ(themeSelection, 2) << "the Theme list follows";
    EXPECT_EQ(previewed, L"taskbar");
    EXPECT_EQ(PlvTheme::ThemeSetting(), 1u);
    EXPECT_EQ(PlvBackgrounds::CurrentSource(0), sourceAtOpen);
    EXPECT_EQ(AppearanceValues(), before);
}

TEST_F(SettingsDialogTest, AnActionEntryChosenByKeyOpensItsChooserAndACancelKeepsTheAppliedBackground)
{
    (void)PlvBackgrounds::Apply(L"", 0); // no background: nothing to draw
    int opened = 0;
    // Stands in for the colour chooser: it counts its openings and returns false, as a user's
    // Cancel would. It refers to the local opened, so it has to be taken out again before the test
    // ends.
    PlvAppearance::SetColourDialogForTests(
        [&](HWND, const std::wstring&, std::wstring&, COLORREF&, std::function<void(COLORREF)>) {
            ++opened;
            return false;
        });
    int selection = -2, none = -1;
    bool answered = false;
    std::wstring source = L"?";
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        none = EntryIndex(dialog, 6102, L"None");
        SelectEntry(dialog, 6102, EntryIndex(dialog, 6102, L"+ New color..."));
        // The chooser need not have opened when SelectEntry returns, so the test waits for it
        // before it looks at what the cancel left behind.
        WaitFor([&] { return opened > 0; }, 3000);
        // The choice's handling, with the cancelled chooser in it, and what it posted have ended.
        PlvDialogTest::TakenMessages queue(GetWindowThreadProcessId(dialog, nullptr), {});
        answered = queue.Drained(dialog);
        selection = static_cast<int>(SendDlgItemMessageW(dialog, 6102, CB_GETCURSEL, 0, 0));
        source = PlvBackgrounds::CurrentSource(0);
        Close(dialog);
    });
    PlvAppearance::SetColourDialogForTests({});
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(answered);
    EXPECT_EQ(selection, none);
    EXPECT_EQ(source, L"");
}

TEST_F(SettingsDialogTest, OkSavesThePreviewedBackground)
{
    (void)PlvBackgrounds::Apply(L"", 0); // no background: nothing to draw
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        SelectEntry(dialog, 6102, EntryIndex(dialog, 6102, L"Glass"));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        WaitFor([&] { return !IsWindow(dialog); }, 5000);
        Close(dialog);
    });
    // Read from the stored setting and not from the source in use, which the preview had already
    // changed before OK.
    EXPECT_EQ(PlvBackgrounds::ReadWindowSource(), L"builtin:glass");
}

} // namespace

namespace {

// A gate for writing the power buttons; here false means refused, the opposite of RecordSetter's
// true.
bool RefusePowerButtons()
{
    return false;
}

TEST_F(SettingsDialogTest, APowerButtonIsPreviewedAtOnceWrittenAtOkAndPutBackAtCancel)
{
    struct Case {
        bool ok;
        bool refused;
        const wchar_t* message; // empty: none
    };
    const Case cases[] = {
        {true, false, L""},
        {false, false, L""},
        {true, true, L"The power buttons could not be saved in the registry; they are shown until PLV closes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ok) + " " + std::to_string(c.refused));
        PlvTestSupport::ResetProgramKey();
        PlvPower::SetFooterButtons({});
        PlvPower::SetPowerButtonsGateForTests(c.refused ? RefusePowerButtons : nullptr);
        std::vector<int> offered = PlvPower::AvailableActions();
        // The test works with the second action offered, because a mix-up of indexes would not
        // show with the first.
        ASSERT_GE(offered.size(), 2u);
        std::wstring label, glyph, message;
        bool tickedAtOpen = true;
        std::vector<int> previewed;
        Run([&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            // Tick boxes and glyphs are numbered in the order of the offered actions, so first id
            // plus 1 belongs to offered[1] in both rows.
            label = PlvDialogTest::TextOf(GetDlgItem(dialog, PlvSettings::IdPowerTickFirst + 1));
            glyph = PlvDialogTest::TextOf(GetDlgItem(dialog, PlvSettings::IdPowerGlyphFirst + 1));
            tickedAtOpen = SendDlgItemMessageW(dialog, PlvSettings::IdPowerTickFirst + 1, BM_GETCHECK, 0, 0) != 0;
            SendMessageW(GetDlgItem(dialog, PlvSettings::IdPowerTickFirst + 1), BM_CLICK, 0, 0);
            previewed = PlvPower::FooterButtons();
            PostMessageW(dialog, WM_COMMAND, c.ok ? IDOK : IDCANCEL, 0);
            if (*c.message)
                message = AnswerBox();
            // The window closes even when the write was refused, unlike with a refused option
            // value, where it stays open for another try.
            WaitFor([&] { return !IsWindow(dialog); }, 5000);
            Close(dialog);
        });
        PlvPower::SetPowerButtonsGateForTests(nullptr);
        EXPECT_EQ(label, PlvPower::PlainActionLabel(offered[1]));
        EXPECT_EQ(glyph, std::wstring(1, PlvPower::ActionGlyph(offered[1])));
        EXPECT_FALSE(tickedAtOpen);
        EXPECT_EQ(previewed, (std::vector<int>{offered[1]}));
        EXPECT_EQ(message, c.message);
        // Only an accepted OK reaches the registry. A refused one stores nothing yet leaves the
        // new button in the footer, so the two checks below part ways in that case.
        bool written = c.ok && !c.refused;
        EXPECT_EQ(PlvPower::ReadPowerButtons(), written ? previewed : std::vector<int>{});
        // A refused write leaves the buttons shown until the program ends; Cancel puts them back.
        EXPECT_EQ(PlvPower::FooterButtons(), c.ok ? previewed : std::vector<int>{});
    }
    PlvPower::SetFooterButtons({});
}

// What the footer draws for a glyph over a background (0x00RRGGBB), the same size.
std::vector<uint32_t> FooterGlyph(wchar_t glyph, int width, int height, uint32_t background, int pixelHeight)
{
    std::vector<uint32_t> pixels;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    // Without a device context no bitmap is asked for, and without a bitmap the result stays
    // empty, which cannot equal a glyph read from the screen.
    if (HBITMAP bitmap = dc ? PlvApp::NewDib(width, height, &bits) : nullptr) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        auto* p = static_cast<uint32_t*>(bits);
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        std::fill(p, p + count, background);
        const RECT cell = {0, 0, width, height};
        PlvPower::DrawIconGlyph(dc, cell, glyph, GetSysColor(COLOR_WINDOWTEXT), pixelHeight);
        // GDI may hold drawing back in a batch; it has to be flushed before the bitmap's memory is
        // read directly.
        GdiFlush();
        pixels.assign(p, p + count);
        // The top byte of each pixel is not part of the colour and may differ after GDI has drawn,
        // so it is cleared for the comparison.
        for (uint32_t& pixel : pixels)
            pixel &= 0xFFFFFFu;
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
    }
    if (dc)
        DeleteDC(dc);
    return pixels;
}

// Under Wine the icon font is missing: the settings window's power glyphs are drawn as the footer
// draws them, a shape for each button, never the font's empty box.
TEST_F(SettingsDialogTest, EachPowerGlyphLooksAsTheFooterDrawsIt)
{
    const std::vector<int> offered = PlvPower::AvailableActions();
    ASSERT_GE(offered.size(), 2u);
    std::vector<std::vector<uint32_t>> shown(offered.size()), wanted(offered.size());
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        SetForegroundWindow(dialog);
        // The glyph is 16 px high at 96 DPI and grows with the window's DPI; at 144 it is 24.
        const int pixelHeight = MulDiv(16, GetDpiForWindow(dialog) ? static_cast<int>(GetDpiForWindow(dialog)) : 96, 96);
        for (size_t n = 0; n < offered.size(); n++) {
            HWND glyph = GetDlgItem(dialog, PlvSettings::IdPowerGlyphFirst + static_cast<int>(n));
            ASSERT_NE(glyph, nullptr);
            RECT rect = {};
            GetWindowRect(glyph, &rect);
            RedrawWindow(glyph, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            // The control's top left pixel serves as the background colour, so the expected
            // picture is drawn over the same colour the dialog has there.
            const std::vector<uint32_t> corner = PlvTestSupport::ScreenPixels({rect.left, rect.top, rect.left + 1, rect.top + 1});
            // No pixel read: nothing drawn matches, and the comparison below says so.
            const uint32_t background = corner.empty() ? 0u : corner[0];
            wanted[n] = FooterGlyph(PlvPower::ActionGlyph(offered[n]), rect.right - rect.left, rect.bottom - rect.top,
                                    background, pixelHeight);
            // Painting may lag behind, so the screen is read again until it matches or two seconds
            // have passed; shown keeps the last reading for the check after the window has closed.
            WaitFor([&] { return (shown[n] = PlvTestSupport::ScreenPixels(rect)) == wanted[n]; }, 2000);
        }
        Close(dialog);
    });
    for (size_t n = 0; n < offered.size(); n++) {
        SCOPED_TRACE(offered[n]);
        EXPECT_EQ(shown[n], wanted[n]);
        // Matching the footer is not enough: if the font lacked the glyphs, both sides could show
        // the same empty box. Comparing each glyph with those before it rules that out.
        for (size_t m = 0; m < n; m++)
            EXPECT_NE(shown[n], shown[m]) << "each button has a glyph of its own";
    }
}

} // namespace

namespace {

// A second running copy stores its theme, a row spacing and two pinned power buttons while this
// copy's settings window is open; OK here writes only what was changed here (the font size and
// one more power button) and the other copy's values all stay.
TEST_F(SettingsDialogTest, OkWritesOnlyWhatChangedHereOverAnotherCopysChanges)
{
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
    PlvTheme::SetThemeSetting(1);
    PlvTheme::SetFontSizeSetting(0);
    PlvAppearance::SetRowSpacing(PlvAppearance::RowSpacingChoices()[0]);
    PlvPower::SetFooterButtons({});
    const std::vector<int> offered = PlvPower::AvailableActions();
    ASSERT_GE(offered.size(), 3u);
    // The last choice, while this copy has the first in use, so the two can be told apart
    // afterwards.
    const int otherSpacing = PlvAppearance::RowSpacingChoices().back();
    std::vector<int> shownAtOk;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        // The other copy's OK.
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 0));
        // The other copy is played by writing to the registry alone. This copy's settings in
        // memory keep the old theme, spacing and buttons, and an OK that wrote all it holds would
        // put them back.
        ASSERT_TRUE(PlvAppearance::SaveRowSpacing(otherSpacing));
        ASSERT_TRUE(PlvPower::WritePowerButtons({offered[0], offered[2]}));
        // This copy's change.
        SelectEntry(dialog, 6104, 3);
        SendMessageW(GetDlgItem(dialog, PlvSettings::IdPowerTickFirst + 1), BM_CLICK, 0, 0);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        WaitFor([&] { return !IsWindow(dialog); }, 5000);
        Close(dialog);
    });
    // Start values that differ from the expected ones where possible; the theme's 9 could not be
    // mistaken for the 0 the other copy stored.
    DWORD theme = 9, fontSize = 0, spacing = 0;
    EXPECT_TRUE(PlvSettings::ReadDword(PlvSettings::AppearanceKey, L"Theme", theme));
    EXPECT_EQ(theme, 0u) << "the other copy's theme";
    EXPECT_TRUE(PlvSettings::ReadDword(PlvSettings::AppearanceKey, L"RowSpacing", spacing));
    EXPECT_EQ(static_cast<int>(spacing), otherSpacing) << "the other copy's row spacing";
    EXPECT_TRUE(PlvSettings::ReadDword(PlvSettings::AppearanceKey, L"FontSize", fontSize));
    EXPECT_EQ(fontSize, static_cast<DWORD>(PlvAppearance::FontSizeChoices()[3])) << "this copy's font size";
    // Both copies' buttons, stored and shown.
    std::vector<int> stored = PlvPower::ReadPowerButtons(), shown = PlvPower::FooterButtons();
    // The test asks which buttons are there and not in what order, so all the lists are sorted
    // before comparing.
    std::sort(stored.begin(), stored.end());
    std::sort(shown.begin(), shown.end());
    std::vector<int> both = {offered[0], offered[1], offered[2]};
    std::sort(both.begin(), both.end());
    // The other copy stored buttons 0 and 2, this one ticked 1, so OK must add its change to the
    // stored list. Writing this window's own list would leave just button 1.
    EXPECT_EQ(stored, both);
    EXPECT_EQ(shown, both);
    // The footer's buttons are global state that later tests would otherwise start with.
    PlvPower::SetFooterButtons({});
}

} // namespace
