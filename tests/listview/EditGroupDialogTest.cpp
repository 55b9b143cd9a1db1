// The Edit Group dialog: rows and their labels, drags, ticks, what OK writes or refuses, the
// picker button, the layout and the remembered size and place.
#include "listview/EditGroup.h"
#include "listview/GroupPick.h"
#include "programs/Arrange.h"

#include "DialogSupport.h"
#include "Support.h"

#include <commctrl.h>
#include <gtest/gtest.h>

using namespace PlvDialogTest;
using namespace PlvTestSupport;
using PlvMainWindowTest::WaitFor;

namespace {

// The caption by which Run has WhileShown recognise the dialog. It must differ from Product,
// because message boxes and dialogs share one window class and AnswerWith looks its box up by
// Product.
const wchar_t Title[] = L"Edit Group";
const wchar_t Product[] = L"TAVIK Start Menu";

// Reads the template without opening a window. The items are indexed in template order, so a
// control inserted in between shifts every index after it.
TEST(EditGroupTemplate, SizableWithSevenControls)
{
    TemplateHeader t = Walk(PlvDialogs::EditGroupTemplate());
    // Both asserts stop the test here: the item indexes below are only meaningful after a complete
    // walk that found all seven controls.
    ASSERT_TRUE(t.complete);
    EXPECT_EQ(t.style, 0x80CC08C0u);
    EXPECT_EQ(t.cx, 260);
    EXPECT_EQ(t.cy, 214);
    ASSERT_EQ(t.count, 7);
    EXPECT_EQ(t.items[1].id, 100);
    EXPECT_EQ(t.items[2].id, 103);
    EXPECT_EQ(t.items[2].style, 0x50004000u);
    EXPECT_EQ(t.items[3].cls, L"SysListView32");
    EXPECT_EQ(t.items[3].style, 0x5081400Du);
    EXPECT_EQ(t.items[4].id, 102);
    EXPECT_EQ(t.items[5].text, L"OK (F5)");
}

TEST(EditGroupLabels, NotFoundAndDefaultRows)
{
    PlvDialogs::EditGroupState state;
    // The case differs on purpose from the entry's key Tools\Calc.lnk, so the label "starts by
    // default" is reached only if keys are compared without regard to case.
    state.group.defaultKey = L"tools\\CALC.lnk";
    struct Case {
        const wchar_t* key;
        const wchar_t* name;
        bool found;
        const wchar_t* label;
    };
    // The third row is both the default and not found: the missing state wins and only one suffix
    // is shown.
    const Case cases[] = {
        {L"Accessories\\Notepad.lnk", L"Notepad", false, L"Notepad (not found)"},
        {L"Tools\\Calc.lnk", L"Calc", true, L"Calc (starts by default)"},
        {L"Tools\\Calc.lnk", L"Calc", false, L"Calc (not found)"},
        {L"Tools\\Paint.lnk", L"Paint", true, L"Paint"},
    };
    for (const Case& c : cases) {
        PlvDialogs::ContentEntry entry;
        entry.key = c.key;
        entry.name = c.name;
        entry.found = c.found;
        EXPECT_EQ(PlvDialogs::ContentLabel(state, entry), c.label);
    }
    // No default, no default row.
    state.group.defaultKey.clear();
    // This entry's key is never set, so it would equal the cleared default. Equality alone must
    // not earn the suffix; a default has to exist first.
    PlvDialogs::ContentEntry entry;
    entry.name = L"Blank";
    entry.found = true;
    EXPECT_EQ(PlvDialogs::ContentLabel(state, entry), L"Blank");
}

// Switch for RefuseGroups, which the fixture installs for every test. While false all writes pass;
// a test can flip it while its dialog is open.
bool refuseGroups = false;
bool RefuseGroups(const std::wstring& subKey, const std::wstring&)
{
    // Answering true refuses the write. Only subkeys containing "Groups", in exactly this case,
    // are held back; other registry writes still go through.
    return refuseGroups && subKey.find(L"Groups") != std::wstring::npos;
}

std::wstring pickedTitle;
std::vector<std::wstring> pickedKeys;
bool pickAnswer = false;
std::vector<std::wstring> pickResult;
// Replaces the real picker so that no window opens. The keys go both ways: the caller's choice
// comes in and is recorded, and is replaced by pickResult only when pickAnswer is true. After a
// cancel it is left as it was.
bool Pick(const std::wstring& title, std::vector<std::wstring>& keys)
{
    pickedTitle = title;
    pickedKeys = keys;
    if (pickAnswer)
        keys = pickResult;
    return pickAnswer;
}

class EditGroupDialogTest : public testing::Test {
protected:
    // The hooks and the variables behind them are global, so each test has to start from a known
    // state: an empty arrangement, writes allowed and a picker that cancels. The recorded keys and
    // pickResult are not reset; they mean something only after the test has used the picker.
    void SetUp() override
    {
        ResetProgramKey();
        refuseGroups = false;
        pickAnswer = false;
        pickedTitle.clear();
        PlvArrange::SetRefuseWrite(RefuseGroups);
        PlvGroupPick::SetPickForTests(Pick);
    }
    void TearDown() override
    {
        PlvArrange::SetRefuseWrite(nullptr);
        PlvGroupPick::SetPickForTests(nullptr);
        ResetProgramKey();
    }
    // Returns the new group's id for the later calls. The check is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value.
    std::wstring Make(const wchar_t* name, const std::vector<std::wstring>& keys)
    {
        std::wstring id;
        EXPECT_TRUE(PlvArrange::CreateGroup(name, L"", keys, L"", L"", -1, id));
        return id;
    }
    // The dialog call is modal, so drive has to end the dialog itself, by OK or Cancel, or the
    // call does not come back. It must also accept a null window. The result is the dialog's own:
    // true after a saved OK, false after Cancel.
    bool Run(const std::wstring& id, const std::function<void(HWND)>& drive)
    {
        return WhileShown<bool>(Title, [&] { return PlvDialogs::EditGroupDialog(nullptr, id); }, drive);
    }
};

// Each key starts with a different letter, which is also the shown name, so the drag test can find
// a row's text from its key with substr(0, 1).
const std::vector<std::wstring> Five = {L"a.lnk", L"b.lnk", L"c.lnk", L"d.lnk", L"e.lnk"};

// Returns the labels as shown, suffix included, from top to bottom. It reads the control and not
// the dialog's entries, so it also proves that a refill reached the screen.
std::vector<std::wstring> Rows(HWND dialog)
{
    std::vector<std::wstring> rows;
    HWND list = GetDlgItem(dialog, 101);
    for (int i = 0, n = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); i < n; i++) {
        wchar_t text[256] = {};
        LVITEMW item = {};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = 256;
        SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
        rows.push_back(text);
    }
    return rows;
}

// Changes the box through the list itself, so the dialog learns of it by the same change
// notification as for a user's click.
void SetTick(HWND dialog, int row, bool ticked)
{
    LVITEMW item = {};
    // The mask limits the change to the check box; selection and focus of the row stay as they
    // are.
    item.stateMask = LVIS_STATEIMAGEMASK;
    // With LVS_EX_CHECKBOXES state image 1 is the empty box and 2 the ticked one; 0 would show no
    // box at all.
    item.state = INDEXTOSTATEIMAGEMASK(ticked ? 2 : 1);
    SendDlgItemMessageW(dialog, 101, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

bool Ticked(HWND dialog, int row)
{
    // The state image index sits in bits 12 to 15: a ticked row gives 0x2000, which shifted by 12
    // is 2.
    return (SendDlgItemMessageW(dialog, 101, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK) >> 12) == 2;
}

// A screen point of the row: its centre; offset -1 above row 0, +1 below the last row.
POINT RowPoint(HWND dialog, int row, int offset)
{
    HWND list = GetDlgItem(dialog, 101);
    RECT rect = {};
    // LVM_GETITEMRECT reads the wanted part from rect.left before it overwrites the rectangle, so
    // this must be set before the call.
    rect.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
    POINT point = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    if (offset < 0)
        point.y = rect.top - 6;
    if (offset > 0)
        point.y = rect.bottom + 20;
    // The rectangle was in the list's client coordinates, while both ContentRowAt and the pointer
    // move take screen coordinates.
    ClientToScreen(list, &point);
    return point;
}

// Drags the row to the drop point; the move over the list must select the row there first.
void Drag(HWND dialog, int from, POINT drop, int rowThere)
{
    HWND list = GetDlgItem(dialog, 101);
    NMLISTVIEW begin = {};
    begin.hdr.hwndFrom = list;
    begin.hdr.idFrom = 101;
    begin.hdr.code = LVN_BEGINDRAG;
    begin.iItem = from;
    // Sent, not posted, so the dialog has begun its drag before the selection is cleared and the
    // pointer moved.
    SendMessageW(dialog, WM_NOTIFY, 101, reinterpret_cast<LPARAM>(&begin));
    // Nothing selected, so that only a move seen at the drop point selects the row there: the
    // pointer reaches the dialog's thread a moment after it was moved.
    LVITEMW none = {};
    none.stateMask = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    // The X pointer itself is moved: Wine takes the pointer's place from the X server.
    PlvMainWindowTest::XdotoolAndWait(L"mousemove " + std::to_wstring(drop.x) + L" " + std::to_wstring(drop.y));
    // The move message is repeated on each poll, since an early one may still see the old pointer
    // place. It carries no coordinates of its own. If the row is not selected in time the drop
    // goes ahead anyway, and the caller's comparison of rows shows the failure.
    WaitFor(
        [&] {
            SendMessageW(dialog, WM_MOUSEMOVE, 0, 0);
            return SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) == rowThere;
        },
        3000);
    Sleep(50);
    // Sent so that the drop and the refill are finished when Drag returns and the rows can be read
    // at once.
    SendMessageW(dialog, WM_LBUTTONUP, 0, 0);
}

// Posted, because Cancel ends the modal loop on the dialog's own thread; the wait keeps the caller
// from going on while the window still exists.
void Close(HWND dialog)
{
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    WaitFor([&] { return !IsWindow(dialog); }, 5000);
}

TEST_F(EditGroupDialogTest, DragsMoveRowsAndKeepTheirTicks)
{
    struct Case {
        const char* label;
        int from, onto, offset;
        std::vector<std::wstring> order;
    };
    // The dragged row ends up at the index of the row it was dropped on. With 0 onto 3, a leaves
    // the front, b, c and d move up and a stands at index 3. Points outside the rows count as the
    // nearest end, so 1 dropped below the last row lands at index 4.
    const Case cases[] = {
        {"0 onto 3", 0, 3, 0, {L"b", L"c", L"d", L"a", L"e"}},
        {"3 onto 0", 3, 0, 0, {L"d", L"a", L"b", L"c", L"e"}},
        {"below the last", 1, 4, 1, {L"a", L"c", L"d", L"e", L"b"}},
        {"above the first", 2, 0, -1, {L"c", L"a", L"b", L"d", L"e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // SetUp runs once for the whole test, and Cancel leaves the group in place, so each case
        // has to clear the previous Tools itself.
        ResetProgramKey();
        std::wstring id = Make(L"Tools", Five);
        std::vector<std::wstring> rows;
        // No row has this number, so the check after the run fails if the dialog never appeared.
        // The two flags below start at their failing values for the same reason.
        int rowAtDrop = -2;
        bool droppedTicked = true, othersTicked = false;
        Run(id, [&](HWND dialog) {
            if (!dialog)
                return;
            // The dragged row is unticked first: the refill after the drop must keep that.
            SetTick(dialog, c.from, false);
            POINT drop = RowPoint(dialog, c.onto, c.offset);
            // Above the first row and below the last the answer must still be the nearest row,
            // which is why it is compared with onto for every offset.
            rowAtDrop = PlvDialogs::ContentRowAt(GetDlgItem(dialog, 101), drop);
            Drag(dialog, c.from, drop, c.onto);
            rows = Rows(dialog);
            for (size_t i = 0; i < rows.size(); i++) {
                bool ticked = Ticked(dialog, static_cast<int>(i));
                // The keys point to no existing shortcut, so every label carries the suffix, and
                // the row is found by its text since its index has changed.
                if (rows[i] == Five[c.from].substr(0, 1) + L" (not found)")
                    droppedTicked = ticked;
            }
            othersTicked = true;
            for (size_t i = 0; i < rows.size(); i++) {
                if (rows[i] != Five[c.from].substr(0, 1) + L" (not found)")
                    othersTicked = othersTicked && Ticked(dialog, static_cast<int>(i));
            }
            Close(dialog);
        });
        EXPECT_EQ(rowAtDrop, c.onto);
        std::vector<std::wstring> expected;
        for (const std::wstring& name : c.order)
            expected.push_back(name + L" (not found)");
        EXPECT_EQ(rows, expected);
        EXPECT_FALSE(droppedTicked);
        EXPECT_TRUE(othersTicked);
    }
}

TEST_F(EditGroupDialogTest, TicksDuringARefillChangeNoEntryAndAnUntickedDefaultIsCleared)
{
    std::wstring id = Make(L"Tools", {L"a.lnk", L"b.lnk", L"c.lnk"});
    ASSERT_TRUE(PlvArrange::SetGroupDefault(id, L"b.lnk"));
    bool keptWhileFilling = false, userTickCounted = false;
    bool result = Run(id, [&](HWND dialog) {
        if (!dialog)
            return;
        // The dialog keeps its state pointer in DWLP_USER. It is used only while the dialog is
        // open, so the entries are read before OK is posted.
        auto* state = reinterpret_cast<PlvDialogs::EditGroupState*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (!state)
            return;
        // The box changes while the list counts as being refilled: the entry stays ticked.
        state->filling = true;
        SetTick(dialog, 0, false);
        keptWhileFilling = state->entries[0].ticked;
        state->filling = false;
        // Ticking row 0 again with filling off brings box and entry back in step, so that only
        // b.lnk is missing when OK saves.
        SetTick(dialog, 0, true);
        SetTick(dialog, 1, false);
        userTickCounted = !state->entries[1].ticked;
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        WaitFor([&] { return !IsWindow(dialog); }, 5000);
    });
    EXPECT_TRUE(keptWhileFilling);
    EXPECT_TRUE(userTickCounted);
    EXPECT_TRUE(result);
    PlvArrange::Group group;
    ASSERT_TRUE(PlvArrange::ReadGroup(id, group));
    EXPECT_EQ(group.items, (std::vector<std::wstring>{L"a.lnk", L"c.lnk"}));
    // A default that is no longer a member must not be kept: b.lnk was both unticked and the
    // default, so the saved group has none.
    EXPECT_TRUE(group.defaultKey.empty());
}

// Presses the button of the product's box on screen; its text, empty when none came.
std::wstring AnswerWith(int button, HWND dialog)
{
    HWND box = nullptr;
    // The dialog has the same window class as a message box, so the box is told apart by its
    // caption and by not being the dialog. It must also be visible, as it can be found before it
    // is shown.
    WaitFor(
        [&] {
            box = FindWindowW(L"#32770", Product);
            return box && box != dialog && IsWindowVisible(box);
        },
        5000);
    if (!box)
        return {};
    wchar_t text[512] = {};
    // 0xFFFF is the control ID of a message box's text. It has to be read before the button is
    // pressed, because the box is destroyed then.
    GetDlgItemTextW(box, 0xFFFF, text, 512);
    if (button == IDYES) {
        // Enter: Yes must be the default button.
        HWND focus = GetDlgItem(box, IDYES);
        // Posted so that the key passes through the box's message loop, where Enter is turned into
        // a press of the default button; a sent message would skip that step.
        PostMessageW(focus ? focus : box, WM_KEYDOWN, VK_RETURN, 0x00010001);
        PostMessageW(focus ? focus : box, WM_KEYUP, VK_RETURN, 0xC0010001);
    } else {
        PostMessageW(box, WM_COMMAND, button, 0);
    }
    // Without this wait a second call could find the box that is just closing and answer it
    // instead of the new one.
    WaitFor([&] { return !IsWindow(box); }, 5000);
    return text;
}

void SetName(HWND dialog, const wchar_t* name)
{
    SendDlgItemMessageW(dialog, 100, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name));
}

TEST_F(EditGroupDialogTest, RenamesAndRefusesAnotherGroupsName)
{
    std::wstring tools = Make(L"Tools", {L"a.lnk", L"b.lnk"});
    std::wstring games = Make(L"Games", {L"c.lnk"});
    std::wstring warning;
    bool stayed = false;
    bool result = Run(tools, [&](HWND dialog) {
        if (!dialog)
            return;
        // Tests trimming and case together: the spaces are dropped, gAMES then matches the stored
        // Games, and the warning quotes the trimmed text as typed.
        SetName(dialog, L"  gAMES ");
        // Posted, since OK opens a modal warning here: a sent message would not return until the
        // box was closed, and AnswerWith could never run to close it.
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        warning = AnswerWith(IDOK, dialog);
        stayed = IsWindow(dialog) != FALSE;
        Close(dialog);
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(warning, L"Another group is already named \"gAMES\". Choose another name.");
    EXPECT_TRUE(stayed);
    PlvArrange::Group group;
    ASSERT_TRUE(PlvArrange::ReadGroup(tools, group));
    EXPECT_EQ(group.name, L"Tools");

    // Its own name in other case, with one member unticked.
    result = Run(tools, [&](HWND dialog) {
        if (!dialog)
            return;
        // The name matches the group's own stored name when case is ignored. That must not count
        // as another group's name, and the new case must be saved.
        SetName(dialog, L"TOOLS");
        SetTick(dialog, 0, false);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        WaitFor([&] { return !IsWindow(dialog); }, 5000);
    });
    EXPECT_TRUE(result);
    ASSERT_TRUE(PlvArrange::ReadGroup(tools, group));
    EXPECT_EQ(group.name, L"TOOLS");
    EXPECT_EQ(group.items, (std::vector<std::wstring>{L"b.lnk"}));
    // The refused rename and the saved one both leave the other group readable.
    EXPECT_TRUE(PlvArrange::ReadGroup(games, group));
}

TEST_F(EditGroupDialogTest, UntickingAllAsksBeforeUngrouping)
{
    std::wstring id = Make(L"Tools", {L"a.lnk", L"b.lnk"});
    std::wstring askedNo, askedYes;
    bool stayedAfterNo = false, noneTicked = false;
    bool result = Run(id, [&](HWND dialog) {
        if (!dialog)
            return;
        // The question names the group as read, not as typed.
        SetName(dialog, L"Renamed");
        SetTick(dialog, 0, false);
        SetTick(dialog, 1, false);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        askedNo = AnswerWith(IDNO, dialog);
        // Gives a dialog that wrongly closes after No the time to do so before it is checked.
        Sleep(100);
        stayedAfterNo = IsWindow(dialog) != FALSE;
        // Answering No must not tick the rows again, so the second OK asks the same question
        // without further changes.
        noneTicked = !Ticked(dialog, 0) && !Ticked(dialog, 1);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        askedYes = AnswerWith(IDYES, dialog);
        WaitFor([&] { return !IsWindow(dialog); }, 5000);
    });
    EXPECT_EQ(askedNo, L"Ungroup \"Tools\"?\n\nIts items show again where they were.");
    EXPECT_EQ(askedYes, askedNo);
    EXPECT_TRUE(stayedAfterNo);
    EXPECT_TRUE(noneTicked);
    EXPECT_TRUE(result);
    PlvArrange::Group group;
    // Yes removes the group itself, so its id can no longer be read, and the dialog reports true
    // as for any other saved OK.
    EXPECT_FALSE(PlvArrange::ReadGroup(id, group));
}

TEST_F(EditGroupDialogTest, ARefusedWriteStaysOpenAndASecondOkSaves)
{
    std::wstring id = Make(L"Tools", {L"a.lnk", L"b.lnk"});
    std::wstring message;
    bool stayed = false;
    // Raised only after Make, so that the group can be created first.
    refuseGroups = true;
    bool result = Run(id, [&](HWND dialog) {
        if (!dialog)
            return;
        SetName(dialog, L"Work");
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        message = AnswerWith(IDOK, dialog);
        stayed = IsWindow(dialog) != FALSE;
        // Writing is allowed again once the message box is gone. The second OK is pressed without
        // retyping, so the saved name Work proves that the dialog kept its text.
        refuseGroups = false;
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        WaitFor([&] { return !IsWindow(dialog); }, 5000);
    });
    EXPECT_EQ(message, L"The group could not be saved in the registry; nothing was changed.");
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(result);
    PlvArrange::Group group;
    ASSERT_TRUE(PlvArrange::ReadGroup(id, group));
    EXPECT_EQ(group.name, L"Work");
}

TEST_F(EditGroupDialogTest, FromStartMenuTitlesThePickerAndTakesItsKeys)
{
    std::wstring id = Make(L"Tools", {L"a.lnk", L"b.lnk", L"c.lnk"});
    std::vector<std::wstring> afterCancel, afterPick;
    std::wstring cancelTitle, cancelKeys;
    bool result = Run(id, [&](HWND dialog) {
        if (!dialog)
            return;
        // A name of blanks only is treated as none, so the picker's title falls back to the stored
        // name Tools; the later title uses the typed Work.
        SetName(dialog, L"  ");
        SetTick(dialog, 1, false);
        // Sending is fine here because Pick returns at once without a window; when the call comes
        // back any refill is done.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), 0);
        cancelTitle = pickedTitle;
        afterCancel = Rows(dialog);
        SetName(dialog, L"Work");
        pickAnswer = true;
        // The picked list replaces the rows entirely, order included: c and a swap places, new.lnk
        // is added and the unticked b.lnk is gone.
        pickResult = {L"c.lnk", L"a.lnk", L"new.lnk"};
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), 0);
        afterPick = Rows(dialog);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        WaitFor([&] { return !IsWindow(dialog); }, 5000);
    });
    EXPECT_EQ(cancelTitle, L"From Start Menu - Tools");
    EXPECT_EQ(pickedTitle, L"From Start Menu - Work");
    // Only ticked keys are handed to the picker. These come from the second press, so they also
    // show that b.lnk stayed unticked after the cancelled one.
    EXPECT_EQ(pickedKeys, (std::vector<std::wstring>{L"a.lnk", L"c.lnk"}));
    EXPECT_EQ(afterCancel, (std::vector<std::wstring>{L"a (not found)", L"b (not found)", L"c (not found)"}));
    EXPECT_EQ(afterPick, (std::vector<std::wstring>{L"c (not found)", L"a (not found)", L"new (not found)"}));
    EXPECT_TRUE(result);
    PlvArrange::Group group;
    ASSERT_TRUE(PlvArrange::ReadGroup(id, group));
    EXPECT_EQ(group.items, (std::vector<std::wstring>{L"c.lnk", L"a.lnk", L"new.lnk"}));
}

// Returns pixels in the dialog's client area, the same measure as Mapped, so that the two can be
// compared directly.
RECT ControlInDialogUnits(HWND dialog, int id)
{
    RECT rect = {};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    // The rectangle is converted as two points, top left and bottom right, hence the count of 2.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT Mapped(HWND dialog, int x, int y, int cx, int cy)
{
    RECT rect = {x, y, x + cx, y + cy};
    // Turns dialog units into pixels by the dialog's own font, so the expected places hold at any
    // font size or DPI.
    MapDialogRect(dialog, &rect);
    return rect;
}

void ExpectNear(const RECT& actual, const RECT& expected, const char* what)
{
    SCOPED_TRACE(what);
    // One pixel of play on each edge, for rounding when units are turned into pixels.
    EXPECT_NEAR(actual.left, expected.left, 1);
    EXPECT_NEAR(actual.top, expected.top, 1);
    EXPECT_NEAR(actual.right, expected.right, 1);
    EXPECT_NEAR(actual.bottom, expected.bottom, 1);
}

TEST_F(EditGroupDialogTest, LayoutFollowsTheClientAndTheSizeIsKept)
{
    std::wstring id = Make(L"Tools", {L"a.lnk"});
    RECT kept = {};
    Run(id, [&](HWND dialog) {
        if (!dialog)
            return;
        struct Expect {
            int id, x, y, cx, cy;
        };
        const Expect start[] = {{100, 60, 8, 192, 12},  {103, 8, 28, 244, 10}, {101, 8, 40, 244, 144},
                                {102, 8, 192, 76, 14},  {IDOK, 148, 192, 50, 14}, {IDCANCEL, 202, 192, 50, 14}};
        for (const Expect& e : start)
            ExpectNear(ControlInDialogUnits(dialog, e.id), Mapped(dialog, e.x, e.y, e.cx, e.cy), "template size");
        RECT client = Mapped(dialog, 0, 0, 300, 250);
        RECT frame = client;
        // The wanted size is that of the client area, so the frame is added from the window's
        // actual styles. The result starts at negative left and top values, which is why width and
        // height are taken as differences.
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
        SetWindowPos(dialog, nullptr, 120, 80, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        RECT inner = {};
        GetClientRect(dialog, &inner);
        EXPECT_NEAR(inner.right, client.right, 1);
        // The client grows from 260 x 214 to 300 x 250 units, by 40 and 36. The name gets 40
        // wider, the list 40 wider and 36 taller, the picker button moves 36 down, and OK and
        // Cancel move 40 right and 36 down.
        const Expect grown[] = {{100, 60, 8, 232, 12},  {101, 8, 40, 284, 180}, {102, 8, 228, 76, 14},
                                {IDOK, 188, 228, 50, 14}, {IDCANCEL, 242, 228, 50, 14}};
        for (const Expect& e : grown)
            ExpectNear(ControlInDialogUnits(dialog, e.id), Mapped(dialog, e.x, e.y, e.cx, e.cy), "300 x 250");
        // Taken just before Cancel: size and place must be remembered even when nothing is saved.
        GetWindowRect(dialog, &kept);
        Close(dialog);
    });
    RECT reopened = {};
    Run(id, [&](HWND dialog) {
        if (!dialog)
            return;
        GetWindowRect(dialog, &reopened);
        Close(dialog);
    });
    // Compared exactly, without the pixel of play, because a remembered window rectangle needs no
    // conversion from dialog units.
    EXPECT_EQ(reopened.left, kept.left);
    EXPECT_EQ(reopened.top, kept.top);
    EXPECT_EQ(reopened.right, kept.right);
    EXPECT_EQ(reopened.bottom, kept.bottom);
}

TEST_F(EditGroupDialogTest, F5PressesOkAndAnUnknownGroupShowsNothing)
{
    std::wstring id = Make(L"Tools", {L"a.lnk"});
    bool result = Run(id, [&](HWND dialog) {
        if (!dialog)
            return;
        SetName(dialog, L"Held");
        HWND edit = GetDlgItem(dialog, 100);
        // Bit 30 of the last argument marks a key that was already down, as when F5 is held. The
        // press posted further down has that bit clear and is a fresh one.
        PostMessageW(edit, WM_KEYDOWN, VK_F5, 0x40000001);
        Sleep(300);
        if (!IsWindow(dialog))
            return;
        PostMessageW(edit, WM_KEYDOWN, VK_F5, 0x00000001);
        WaitFor([&] { return !IsWindow(dialog); }, 5000);
    });
    EXPECT_TRUE(result);
    PlvArrange::Group group;
    ASSERT_TRUE(PlvArrange::ReadGroup(id, group));
    EXPECT_EQ(group.name, L"Held");
    // A dialog box made for it would be modal: it is counted and its making refused, so that the call
    // comes back either way (the known group shows that the count sees one).
    static int dialogsMade;
    // Calls the dialog directly on this thread, not through Run, because the hook watches only the
    // current thread. The counter is static since a lambda used as a hook procedure cannot capture
    // anything.
    const auto dialogsFor = [](const std::wstring& group) {
        dialogsMade = 0;
        HHOOK hook = SetWindowsHookExW(
            WH_CBT,
            [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
                wchar_t cls[16] = {};
                // Sees each window as it is being created. A class name longer than the buffer is
                // cut short and simply does not match.
                if (code == HCBT_CREATEWND && GetClassNameW(reinterpret_cast<HWND>(wParam), cls, 16) &&
                    wcscmp(cls, L"#32770") == 0) {
                    dialogsMade++;
                    // A nonzero answer makes the creation fail, so even the known group's dialog
                    // never opens and its call returns false.
                    return 1;
                }
                return CallNextHookEx(nullptr, code, wParam, lParam);
            },
            nullptr, GetCurrentThreadId());
        EXPECT_NE(hook, nullptr);
        EXPECT_FALSE(PlvDialogs::EditGroupDialog(nullptr, group));
        UnhookWindowsHookEx(hook);
        return dialogsMade;
    };
    // The first line proves that the hook notices a dialog; without it the zero for the unknown id
    // would say nothing.
    EXPECT_EQ(dialogsFor(id), 1);
    EXPECT_EQ(dialogsFor(L"999"), 0);
}

} // namespace
