// The hidden entries dialog and the entry properties dialog: their templates, the list they show
// and what each button does to the registry or the record.
#include "base/Registry.h"
#include "programs/Custom.h"
#include "programs/ui/CustomDialogs.h"

#include "DialogSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

using namespace PlvDialogTest;
using namespace PlvTestSupport;
using PlvMainWindowTest::WaitFor;

namespace {

TEST(CustomDialogTemplates, ControlsAsLaidOut)
{
    TemplateHeader hidden = Walk(PlvCustom::HiddenTemplate());
    ASSERT_TRUE(hidden.complete);
    EXPECT_EQ(hidden.style, 0x80C808C0u);
    EXPECT_EQ(hidden.cx, 260);
    EXPECT_EQ(hidden.cy, 170);
    EXPECT_EQ(hidden.title, L"Hidden Items");
    ASSERT_EQ(hidden.count, 5);
    EXPECT_EQ(hidden.items[1].cls, L"LISTBOX");
    EXPECT_EQ(hidden.items[1].style, 0x50B10100u);
    EXPECT_EQ(hidden.items[1].cy, 119);
    EXPECT_EQ(hidden.items[4].id, IDCANCEL);
    EXPECT_EQ(hidden.items[4].style, 0x50010001u);
    EXPECT_EQ(hidden.items[4].x, 196);

    TemplateHeader properties = Walk(PlvCustom::PropertiesTemplate());
    ASSERT_TRUE(properties.complete);
    EXPECT_EQ(properties.cx, 320);
    EXPECT_EQ(properties.cy, 158);
    EXPECT_EQ(properties.title, L"Start Menu Properties");
    ASSERT_EQ(properties.count, 15);
    // Labels sit at even places and their edits at the odd place after them. For i = 2 these are
    // items 4 and 5: the label at y 42, the edit with id 102 at y 40.
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        const TemplateItem& label = properties.items[2 * i];
        const TemplateItem& edit = properties.items[2 * i + 1];
        EXPECT_EQ(label.y, 10 + 16 * i);
        EXPECT_EQ(edit.id, 100 + i);
        EXPECT_EQ(edit.y, 8 + 16 * i);
        // The first edit takes typing and has its own style; the other four are read-only, which
        // PropertiesDialogTest checks on the live controls.
        EXPECT_EQ(edit.style, i == 0 ? 0x50810080u : 0x50810880u);
    }
    EXPECT_EQ(properties.items[10].id, 105);
    EXPECT_EQ(properties.items[10].style, 0x50010003u);
    EXPECT_EQ(properties.items[11].y, 106);
    EXPECT_EQ(properties.items[12].id, 107);
    EXPECT_EQ(properties.items[13].x, 204);
    EXPECT_EQ(properties.items[14].x, 260);
}

const wchar_t HiddenTitle[] = L"Hidden Items";

// A failed ASSERT leaves this function, not the calling test, which then goes on with whatever the
// registry holds.
void StoreHidden(const std::vector<std::wstring>& keys)
{
    ASSERT_TRUE(PlvRegistry::WriteMultiString(PlvCustom::ProgramsKey(), L"Hidden", keys));
}

// Reads the texts in the order shown. LB_GETTEXT is given no buffer size, so an entry must fit in
// 256 characters including its closing null.
std::vector<std::wstring> Lines(HWND dialog)
{
    std::vector<std::wstring> lines;
    HWND list = GetDlgItem(dialog, 100);
    for (LRESULT i = 0, n = SendMessageW(list, LB_GETCOUNT, 0, 0); i < n; i++) {
        wchar_t text[256] = {};
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        lines.push_back(text);
    }
    return lines;
}

// A control that does not exist also reads as disabled, because IsWindowEnabled returns FALSE for
// a null window.
bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// The switch lets a test install the hook first and start refusing later. Writes of values other
// than "Hidden" are let through even while it is on.
bool refuseHidden = false;
bool RefuseHidden(const wchar_t* valueName)
{
    return refuseHidden && lstrcmpW(valueName, L"Hidden") == 0;
}

class HiddenDialogTest : public testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override
    {
        // The hook is global, so it is taken out here; otherwise it would stay in place for the
        // tests that follow.
        PlvCustom::SetRefuseListWrite(nullptr);
        refuseHidden = false;
        ResetProgramKey();
    }
    // Shows the dialog and hands its window to drive. The window can be null, so a drive checks it
    // first and must close the dialog before it returns.
    void Run(const std::function<void(HWND)>& drive)
    {
        WhileShown<int>(HiddenTitle, [] { PlvCustom::HiddenDialog(nullptr); return 0; }, drive);
    }
};

TEST_F(HiddenDialogTest, ListsSortedAndUnhidesOneThenAll)
{
    // Stored out of order and in mixed case: an ordinal sort would put "Zeta" first, while the
    // dialog must ignore case and show it last.
    StoreHidden({L"Zeta\\b.lnk", L"alpha.lnk", L"app:Beta!x"});
    std::vector<std::wstring> opened, afterOne, afterAll;
    LRESULT selected = -1;
    // This list starts non-empty and the flags below start opposite to what is expected, so the
    // test cannot pass if the dialog never appeared.
    std::vector<std::wstring> storedAfterOne, storedAfterAll = {L"x"};
    bool unhideAfterAll = true, allAfterAll = true, closeFocused = false, closed = false;
    Run([&](HWND dialog) {
        if (!dialog)
            return;
        opened = Lines(dialog);
        selected = SendDlgItemMessageW(dialog, 100, LB_GETCURSEL, 0, 0);
        // Sent, not posted, so the button's work is finished when the next line reads the list. It
        // acts on the selected line, which is the first one, "alpha.lnk".
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), 0);
        afterOne = Lines(dialog);
        storedAfterOne = PlvCustom::ReadHidden();
        // The focus sits on "Unhide All" when it is pressed and disabled.
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 102)), TRUE);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), 0);
        afterAll = Lines(dialog);
        storedAfterAll = PlvCustom::ReadHidden();
        unhideAfterAll = Enabled(dialog, 101);
        allAfterAll = Enabled(dialog, 102);
        // GetFocus would report the calling thread's focus; GetGUIThreadInfo asks for the thread
        // that owns the dialog.
        DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
        GUITHREADINFO info = {sizeof(info)};
        // A disabled button that kept the focus would leave the keyboard without a working target,
        // so the focus must have moved on to the IDCANCEL button.
        closeFocused = GetGUIThreadInfo(thread, &info) && info.hwndFocus == GetDlgItem(dialog, IDCANCEL);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        closed = WaitFor([&] { return !IsWindow(dialog); }, 5000);
    });
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"alpha.lnk", L"app:Beta!x", L"Zeta\\b.lnk"}));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(afterOne, (std::vector<std::wstring>{L"app:Beta!x", L"Zeta\\b.lnk"}));
    // The registry keeps its own order and loses just the one key: "Zeta" still comes before
    // "app:Beta!x", though the list shows them the other way round.
    EXPECT_EQ(storedAfterOne, (std::vector<std::wstring>{L"Zeta\\b.lnk", L"app:Beta!x"}));
    EXPECT_TRUE(afterAll.empty());
    EXPECT_TRUE(storedAfterAll.empty());
    EXPECT_FALSE(unhideAfterAll);
    EXPECT_FALSE(allAfterAll);
    EXPECT_TRUE(closeFocused);
    EXPECT_TRUE(closed);
}

// SetUp has reset the program's key and nothing is stored here, so the dialog opens with an empty
// list.
TEST_F(HiddenDialogTest, NothingHiddenDisablesBothAndEscapeCloses)
{
    bool unhide = true, all = true, closed = false;
    Run([&](HWND dialog) {
        if (!dialog)
            return;
        unhide = Enabled(dialog, 101);
        all = Enabled(dialog, 102);
        // Pressing the disabled "Unhide" anyway changes nothing and shows nothing.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), 0);
        HWND focus = GetDlgItem(dialog, IDCANCEL);
        // The keys are posted because the dialog's message loop turns Escape into IDCANCEL; a sent
        // message would go straight to the button and bypass that loop.
        PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageW(focus, WM_KEYUP, VK_ESCAPE, 0xC0010001);
        closed = WaitFor([&] { return !IsWindow(dialog); }, 5000);
    });
    EXPECT_FALSE(unhide);
    EXPECT_FALSE(all);
    EXPECT_TRUE(closed);
}

TEST_F(HiddenDialogTest, RefusedWriteWarnsAndShowsWhatTheRegistryHolds)
{
    StoreHidden({L"b.lnk", L"a.lnk"});
    PlvCustom::SetRefuseListWrite(RefuseHidden);
    refuseHidden = true;
    std::wstring boxText, boxTitle;
    std::vector<std::wstring> after;
    Run([&](HWND dialog) {
        if (!dialog)
            return;
        // Posted, because the warning box keeps the handler from returning: a sent message would
        // block here and the box could never be answered.
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), 0);
        HWND box = nullptr;
        WaitFor(
            [&] {
                // The warning has the same title as the dialog, so the search may find the dialog
                // itself first; the wait goes on until another window turns up.
                box = FindWindowW(L"#32770", HiddenTitle);
                return box && box != dialog;
            },
            5000);
        if (box && box != dialog) {
            boxTitle = TextOf(box);
            wchar_t text[512] = {};
            GetDlgItemTextW(box, 0xFFFF, text, 512);
            boxText = text;
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            WaitFor([&] { return !IsWindow(box); }, 5000);
        }
        // The handler continues after the box has gone, so the dialog gets a moment to finish
        // updating its list.
        Sleep(200);
        after = Lines(dialog);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        WaitFor([&] { return !IsWindow(dialog); }, 5000);
    });
    EXPECT_EQ(boxText, L"The change could not be saved in the registry; nothing was changed.");
    EXPECT_EQ(boxTitle, L"Hidden Items");
    // The list shows both entries again in sorted order, while the registry still holds them in
    // the order in which they were stored.
    EXPECT_EQ(after, (std::vector<std::wstring>{L"a.lnk", L"b.lnk"}));
    EXPECT_EQ(PlvCustom::ReadHidden(), (std::vector<std::wstring>{L"b.lnk", L"a.lnk"}));
}

const wchar_t PropertiesTitle[] = L"Start Menu Properties";

// The way a case closes the dialog: the OK button, button 107, or the Escape key.
enum class End { Ok, Windows, Escape };

// One run of the dialog: label, typed, tickBoth and end say what is done, the remaining fields
// what must come out.
struct PropertiesCase {
    const wchar_t* label;
    const wchar_t* typed; // null: left as opened
    bool tickBoth;
    End end;
    // 1 after OK, 2 after button 107 and 0 after Escape.
    int result;
    const wchar_t* shownName;
    bool startByDefault, hidden;
};

TEST(PropertiesDialogTest, ShowsTheRecordAndReturnsWhatTheUserChose)
{
    ResetProgramKey();
    // Only OK writes to the record: "  Otter  " comes back as "Otter" and three blanks as an empty
    // name. The last two cases type and tick as well, yet the record must keep its opening values.
    const PropertiesCase cases[] = {
        {L"trimmed", L"  Otter  ", false, End::Ok, 1, L"Otter", false, true},
        {L"blanks", L"   ", false, End::Ok, 1, L"", false, true},
        {L"ticked", nullptr, true, End::Ok, 1, L"Notepad", true, false},
        {L"windows", L"Changed", true, End::Windows, 2, L"Notepad", false, true},
        {L"escape", L"Changed", true, End::Escape, 0, L"Notepad", false, true},
    };
    for (const PropertiesCase& c : cases) {
        SCOPED_TRACE(Printable(c.label));
        PlvCustom::EntryProperties entry;
        entry.shownName = L"Notepad";
        entry.file = L"C:\\Menu\\Notepad.lnk";
        // Field 102 then shows "(not a shortcut)" in place of the target, while the record keeps
        // the target, as the last check in the loop confirms.
        entry.isShortcut = false;
        entry.target = L"C:\\windows\\notepad.exe";
        entry.arguments = L"-x";
        entry.startIn = L"C:\\windows";
        entry.canStartByDefault = true;
        // Disables box 106, which must still show the tick that comes from hidden.
        entry.canHide = false;
        entry.hidden = true;
        std::vector<std::wstring> fields;
        bool readOnly = true, box105 = false, box106 = true, ticked106 = false;
        int result = WhileShown<int>(
            PropertiesTitle, [&] { return PlvCustom::PropertiesDialog(nullptr, entry); },
            [&](HWND dialog) {
                if (!dialog)
                    return;
                for (int id = 100; id <= 104; id++) {
                    fields.push_back(TextOf(GetDlgItem(dialog, id)));
                    bool ro = (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & ES_READONLY) != 0;
                    // The name must be editable and the other four fields read-only; a single
                    // field that breaks this turns the flag off for good.
                    if (id == 100 ? ro : !ro)
                        readOnly = false;
                }
                box105 = Enabled(dialog, 105);
                box106 = Enabled(dialog, 106);
                ticked106 = SendDlgItemMessageW(dialog, 106, BM_GETCHECK, 0, 0) == BST_CHECKED;
                if (c.typed)
                    SendDlgItemMessageW(dialog, 100, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed));
                if (c.tickBoth) {
                    // Despite its name, tickBoth ticks 105 and clears 106. BM_SETCHECK also works
                    // on the disabled 106, so the "ticked" case ends with hidden off.
                    SendDlgItemMessageW(dialog, 105, BM_SETCHECK, BST_CHECKED, 0);
                    SendDlgItemMessageW(dialog, 106, BM_SETCHECK, BST_UNCHECKED, 0);
                }
                if (c.end == End::Escape) {
                    HWND edit = GetDlgItem(dialog, 100);
                    PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
                    PostMessageW(edit, WM_KEYUP, VK_ESCAPE, 0xC0010001);
                } else {
                    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.end == End::Ok ? IDOK : 107, BN_CLICKED), 0);
                }
                WaitFor([&] { return !IsWindow(dialog); }, 5000);
            });
        EXPECT_EQ(fields, (std::vector<std::wstring>{L"Notepad", L"C:\\Menu\\Notepad.lnk", L"(not a shortcut)", L"-x",
                                                     L"C:\\windows"}));
        EXPECT_TRUE(readOnly);
        EXPECT_TRUE(box105);
        EXPECT_FALSE(box106);
        EXPECT_TRUE(ticked106);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(entry.shownName, c.shownName);
        EXPECT_EQ(entry.startByDefault, c.startByDefault);
        EXPECT_EQ(entry.hidden, c.hidden);
        EXPECT_EQ(entry.target, L"C:\\windows\\notepad.exe");
    }
    ResetProgramKey();
}

} // namespace
