// The chooser of a group or collection name: its template, the open list, the keys and the
// names it gives back in both modes.
#include "base/dialogs/Dialogs.h"
#include "panels/Collections.h"

#include "DialogSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

using namespace PlvDialogTest;
using namespace PlvTestSupport;
using PlvMainWindowTest::WaitFor;

namespace {

const wchar_t GroupCaption[] = L"Group Name";
// ChooseCollection is given no caption, so this text has to match the one the dialog sets itself.
const wchar_t CollectionCaption[] = L"Add to Collection";

TEST(ChooserTemplate, BothModes)
{
    // Checks the template in memory without showing a dialog. The same caption serves both modes,
    // since what differs is the label and the OK text.
    for (bool groupMode : {true, false}) {
        SCOPED_TRACE(groupMode ? "group" : "collection");
        TemplateHeader t = Walk(PlvDialogs::ChooserTemplate(GroupCaption, groupMode ? L"OK (F5)" : L"OK", groupMode));
        // The count and completeness are asserted because the checks below index the items
        // directly.
        ASSERT_TRUE(t.complete);
        EXPECT_EQ(t.style, 0x80C808C0u);
        EXPECT_EQ(t.cx, 230);
        EXPECT_EQ(t.cy, 74);
        ASSERT_EQ(t.count, 5);
        EXPECT_EQ(t.items[0].id, 101);
        EXPECT_EQ(t.items[0].style, 0x50004080u);
        // This is the template's own label; the running dialog replaces it with the caller's text,
        // as the tests below read from the control.
        EXPECT_EQ(t.items[1].text, groupMode ? L"&Group name:" : L"&Collection name:");
        EXPECT_EQ(t.items[2].cls, L"COMBOBOX");
        EXPECT_EQ(t.items[2].style, 0x50210042u);
        EXPECT_EQ(t.items[2].x, 60);
        // A combo box's height includes its dropped list, which is why it may exceed the dialog's
        // own 74 units.
        EXPECT_EQ(t.items[2].cy, 120);
        EXPECT_EQ(t.items[3].id, IDOK);
        EXPECT_EQ(t.items[3].text, groupMode ? L"OK (F5)" : L"OK");
        EXPECT_EQ(t.items[3].x, 118);
        EXPECT_EQ(t.items[4].id, IDCANCEL);
        EXPECT_EQ(t.items[4].x, 172);
    }
}

// Clears the program's key on both sides of a test, so collections created by one test are not
// listed in another.
class ChooserDialogTest : public testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override { ResetProgramKey(); }
};

// The edit field is a child of the combo box and not of the dialog, so GetDlgItem on the dialog
// cannot reach it. Keys have to go to this window.
HWND EditOf(HWND dialog)
{
    return FindWindowExW(GetDlgItem(dialog, 100), nullptr, L"Edit", nullptr);
}

// Also false once the dialog is gone, so a wait for a closed list has to be paired with a check
// that the window still exists.
bool Dropped(HWND dialog)
{
    return SendDlgItemMessageW(dialog, 100, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

// Posts the key so that it passes through the dialog's message loop, where dialog keys are
// handled; a sent message would bypass it. Bit 30 of the key data says the key was already down,
// which marks an auto-repeat. The caller has to wait for the effect.
void Key(HWND window, WPARAM key, bool repeat = false)
{
    PostMessageW(window, WM_KEYDOWN, key, repeat ? 0x40000001 : 0x00000001);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

// Sends each character and returns after the edit field has handled it, so the text and the state
// of OK can be read at once.
void Type(HWND edit, const wchar_t* text)
{
    for (const wchar_t* p = text; *p; p++)
        SendMessageW(edit, WM_CHAR, *p, 1);
}

bool OkEnabled(HWND dialog)
{
    return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
}

// The starting name is a marker: if it is still there afterwards, the dialog left the caller's
// string alone.
struct Outcome {
    bool result = false;
    std::wstring name = L"untouched";
};

// Offers three names that are deliberately out of alphabetical order and hands the open dialog to
// drive. The drive functions return at once on a null window, and the starting values of their
// results then make the checks fail.
Outcome RunGroup(const std::function<void(HWND)>& drive)
{
    Outcome outcome;
    outcome.result = WhileShown<bool>(
        GroupCaption,
        [&] {
            return PlvDialogs::ChooseGroup(nullptr, GroupCaption, L"Group \"Notepad\" as:",
                                           {L"Zinnia", L"apricot", L"Moss"}, outcome.name);
        },
        drive);
    return outcome;
}

TEST_F(ChooserDialogTest, GroupModeOpensWithTheListDroppedAndEnterPicksFirst)
{
    std::vector<std::wstring> listed;
    // Starts at a value that the check rejects, since CB_ERR is expected for a list with nothing
    // selected.
    LRESULT selectedAtOpen = 0;
    bool droppedAtOpen = false, closedAfterEnter = false, stillOpen = false;
    std::wstring label, okText, fieldAfterEnter;
    Outcome outcome = RunGroup([&](HWND dialog) {
        if (!dialog)
            return;
        HWND combo = GetDlgItem(dialog, 100);
        droppedAtOpen = WaitFor([&] { return Dropped(dialog); }, 3000);
        selectedAtOpen = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; i++) {
            // CB_GETLBTEXT takes no buffer size, so the buffer must hold the longest name offered.
            wchar_t text[64] = {};
            SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            listed.push_back(text);
        }
        label = TextOf(GetDlgItem(dialog, 101));
        okText = TextOf(GetDlgItem(dialog, IDOK));
        HWND edit = EditOf(dialog);
        // Nothing is selected at first, so Down moves to the first name. The key is posted, hence
        // the wait for the field to change.
        Key(edit, VK_DOWN);
        WaitFor([&] { return TextOf(edit) == L"Zinnia"; }, 3000);
        // With the list down, Enter takes the selection and closes the list; it must not press OK
        // as well.
        Key(edit, VK_RETURN);
        closedAfterEnter = WaitFor([&] { return !Dropped(dialog); }, 3000);
        fieldAfterEnter = TextOf(edit);
        // Gives an Enter that wrongly reached OK the time to close the dialog before its window is
        // checked.
        Sleep(200);
        stillOpen = IsWindow(dialog) != FALSE;
        // With the list closed, the second Enter presses OK.
        Key(edit, VK_RETURN);
        WaitFor([&] { return !IsWindow(dialog); }, 5000);
    });
    EXPECT_TRUE(droppedAtOpen);
    EXPECT_EQ(selectedAtOpen, CB_ERR);
    // The names appear in the order given; a sorted list would start with apricot.
    EXPECT_EQ(listed, (std::vector<std::wstring>{L"Zinnia", L"apricot", L"Moss"}));
    EXPECT_EQ(label, L"Group \"Notepad\" as:");
    EXPECT_EQ(okText, L"OK (F5)");
    EXPECT_TRUE(closedAfterEnter);
    EXPECT_EQ(fieldAfterEnter, L"Zinnia");
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(outcome.name, L"Zinnia");
}

// One typed text with the expected state of OK, the dialog's result and the name the caller is
// left with.
struct TypedCase {
    const wchar_t* typed;
    bool okEnabled;
    bool result;
    const wchar_t* name;
};

TEST_F(ChooserDialogTest, TypedNamesComeBackTrimmedAndAsTyped)
{
    // Blanks alone leave OK disabled, blanks around a name are cut off, and "moss" comes back as
    // typed although the list offers "Moss".
    const TypedCase cases[] = {
        {L"   ", false, false, L"untouched"},
        {L"  Heron  ", true, true, L"Heron"},
        {L"moss", true, true, L"moss"},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(Printable(c.typed));
        // Starts as the opposite of the expected state, so a drive that never ran cannot pass.
        bool okEnabled = !c.okEnabled, endedByOk = false;
        Outcome outcome = RunGroup([&](HWND dialog) {
            if (!dialog)
                return;
            WaitFor([&] { return Dropped(dialog); }, 3000);
            // Closes the list first, so that the typing and OK are tested without it.
            SendDlgItemMessageW(dialog, 100, CB_SHOWDROPDOWN, FALSE, 0);
            Type(EditOf(dialog), c.typed);
            okEnabled = OkEnabled(dialog);
            // Pressed even when disabled: a blank name must not end the dialog.
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            // An accepted name gets up to five seconds to close the dialog. For a blank one half a
            // second is enough to see that it stays open.
            endedByOk = WaitFor([&] { return !IsWindow(dialog); }, c.result ? 5000 : 500);
            // A dialog that is still open has to be cancelled, or the call that shows it would not
            // return.
            if (!endedByOk)
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(okEnabled, c.okEnabled);
        EXPECT_EQ(endedByOk, c.result);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.name, c.name);
    }
}

TEST_F(ChooserDialogTest, F5ClosesTheListAndPressesOkOnce)
{
    bool heldStaysOpen = false, closedByF5 = false;
    Outcome outcome = RunGroup([&](HWND dialog) {
        if (!dialog)
            return;
        HWND edit = EditOf(dialog);
        WaitFor([&] { return Dropped(dialog); }, 3000);
        // An auto-repeated F5 alone presses nothing.
        Key(edit, VK_F5, true);
        // Nothing is expected to happen, so there is no change to wait for and a fixed pause is
        // used.
        Sleep(300);
        heldStaysOpen = IsWindow(dialog) && Dropped(dialog);
        Key(edit, VK_DOWN);
        WaitFor([&] { return TextOf(edit) == L"Zinnia"; }, 3000);
        // A fresh F5 with the list down closes it and presses OK in one step, keeping the name
        // that Down selected. The repeated F5 posted right after it must not add a second press.
        Key(edit, VK_F5);
        Key(edit, VK_F5, true);
        closedByF5 = WaitFor([&] { return !IsWindow(dialog); }, 5000);
        if (!closedByF5)
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_TRUE(heldStaysOpen);
    EXPECT_TRUE(closedByF5);
    EXPECT_TRUE(outcome.result);
    EXPECT_EQ(outcome.name, L"Zinnia");
}

TEST_F(ChooserDialogTest, CollectionModeWithoutCollections)
{
    // The flags start opposite to what is expected, so each of them has to be set by the drive.
    bool droppedAtOpen = true, okAtOpen = true, okTyped = false, openAfterF5 = false;
    LRESULT count = -1;
    std::wstring label, okText;
    std::wstring name = L"untouched";
    bool result = WhileShown<bool>(
        CollectionCaption, [&] { return PlvDialogs::ChooseCollection(nullptr, L"Notepad", name); },
        [&](HWND dialog) {
            if (!dialog)
                return;
            // The list should stay closed, so the test gives it time to drop instead of waiting
            // for it.
            Sleep(300);
            droppedAtOpen = Dropped(dialog);
            count = SendDlgItemMessageW(dialog, 100, CB_GETCOUNT, 0, 0);
            okAtOpen = OkEnabled(dialog);
            label = TextOf(GetDlgItem(dialog, 101));
            okText = TextOf(GetDlgItem(dialog, IDOK));
            HWND edit = EditOf(dialog);
            // The blanks around the name show that this mode trims as well: the caller gets
            // "Reading".
            Type(edit, L" Reading ");
            okTyped = OkEnabled(dialog);
            // F5 stands for OK in group mode alone. Here OK is enabled, so a dialog that stays
            // open shows that the key itself is ignored.
            Key(edit, VK_F5);
            Sleep(300);
            openAfterF5 = IsWindow(dialog) != FALSE;
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            WaitFor([&] { return !IsWindow(dialog); }, 5000);
        });
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(droppedAtOpen);
    EXPECT_FALSE(okAtOpen);
    EXPECT_TRUE(okTyped);
    EXPECT_TRUE(openAfterF5);
    EXPECT_EQ(label, L"Add \"Notepad\" to:");
    EXPECT_EQ(okText, L"OK");
    EXPECT_TRUE(result);
    EXPECT_EQ(name, L"Reading");
}

TEST_F(ChooserDialogTest, CollectionModeListsTheStoredCollectionsAndEnterPicksOne)
{
    std::wstring first, second;
    // The names come from the stored collections this time, and the ampersand in the second has to
    // be listed as it is.
    ASSERT_TRUE(PlvCollections::Create(L"Reading", {}, first));
    ASSERT_TRUE(PlvCollections::Create(L"Games & Toys", {}, second));
    // The expected order is taken from ReadAll and not from the order of creation, so the test
    // holds whichever way the collections are stored.
    std::vector<std::wstring> expected;
    for (const Collection& collection : PlvCollections::ReadAll())
        expected.push_back(collection.name);
    ASSERT_EQ(expected.size(), 2u);

    std::vector<std::wstring> listed;
    bool droppedAtOpen = false;
    std::wstring name = L"untouched";
    bool result = WhileShown<bool>(
        CollectionCaption, [&] { return PlvDialogs::ChooseCollection(nullptr, L"Notepad", name); },
        [&](HWND dialog) {
            if (!dialog)
                return;
            HWND combo = GetDlgItem(dialog, 100);
            droppedAtOpen = WaitFor([&] { return Dropped(dialog); }, 3000);
            for (LRESULT i = 0, n = SendMessageW(combo, CB_GETCOUNT, 0, 0); i < n; i++) {
                wchar_t text[64] = {};
                SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
                listed.push_back(text);
            }
            HWND edit = EditOf(dialog);
            // The same two steps as in group mode: the first Enter takes the selected name and
            // closes the list, the second presses OK.
            Key(edit, VK_DOWN);
            WaitFor([&] { return TextOf(edit) == expected[0]; }, 3000);
            Key(edit, VK_RETURN);
            WaitFor([&] { return !Dropped(dialog); }, 3000);
            Key(edit, VK_RETURN);
            WaitFor([&] { return !IsWindow(dialog); }, 5000);
        });
    EXPECT_TRUE(droppedAtOpen);
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(result);
    EXPECT_EQ(name, expected[0]);
}

TEST_F(ChooserDialogTest, CancelGivesNothingAndBothModesReopenWhereClosed)
{
    Outcome cancelled = RunGroup([](HWND dialog) {
        if (!dialog)
            return;
        // Moves the window without changing its size, its place in the stack or the focus. The
        // call is finished before the cancel is posted, so the dialog closes at 150, 110.
        SetWindowPos(dialog, nullptr, 150, 110, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(cancelled.result);
    EXPECT_EQ(cancelled.name, L"untouched");

    RECT reopened = {};
    std::wstring name;
    // The other mode has to open where the group chooser was closed, then is moved and cancelled
    // in turn. The two modes therefore share one position, and cancelling keeps it too.
    WhileShown<bool>(
        CollectionCaption, [&] { return PlvDialogs::ChooseCollection(nullptr, L"Notepad", name); },
        [&](HWND dialog) {
            if (!dialog)
                return;
            GetWindowRect(dialog, &reopened);
            SetWindowPos(dialog, nullptr, 170, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    EXPECT_EQ(reopened.left, 150);
    EXPECT_EQ(reopened.top, 110);
    // Back in group mode, the position left by the collection chooser is expected, which shows
    // that the sharing works in both directions.
    Outcome again = RunGroup([&](HWND dialog) {
        if (!dialog)
            return;
        GetWindowRect(dialog, &reopened);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(reopened.left, 170);
    EXPECT_EQ(reopened.top, 130);
}

} // namespace
