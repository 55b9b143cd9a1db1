// The rename dialog: its two template forms and the results of what the user does in it.
#include "base/dialogs/Dialogs.h"

#include "DialogSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

using namespace PlvDialogTest;
using namespace PlvTestSupport;

namespace {

// Given both to the dialog and to WhileShown, so the two have to stay the same.
const wchar_t Title[] = L"Rename Test";

// What the template must hold for one original name. An empty name asks for the small form, any
// other for the wide one. Sizes and positions are in dialog units.
struct FormCase {
    const wchar_t* original;
    WORD count;
    int cx, cy;
    int okX, okY;
};

// Checks the bytes of the template without opening a window, then the rule that decides whether
// the original name is offered.
TEST(RenameTemplate, SmallAndWideForms)
{
    const FormCase cases[] = {
        {L"", 4, 220, 62, 108, 40},
        {L"Original", 6, 260, 76, 148, 54},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "original=" << (*c.original ? "yes" : "no"));
        TemplateHeader t = Walk(PlvDialogs::RenameTemplate(Title, L"Name:", c.original));
        // The items are picked by position below, so a template that could not be walked to its
        // end stops the test here.
        ASSERT_TRUE(t.complete);
        EXPECT_EQ(t.style, 0x80C808C0u);
        EXPECT_EQ(t.count, c.count);
        EXPECT_EQ(t.cx, c.cx);
        EXPECT_EQ(t.cy, c.cy);
        EXPECT_EQ(t.pointSize, 9);
        EXPECT_EQ(t.face, L"Segoe UI");
        for (const TemplateItem& item : t.items) {
            // Windows expects each item of a dialog template on a 4-byte boundary. One that is off
            // would be read from the wrong place, along with those after it.
            EXPECT_EQ(item.offset % 4, 0u) << "item " << item.id;
            EXPECT_EQ(item.style & 0x50000000u, 0x50000000u);
            EXPECT_EQ(item.creation, 0);
        }
        // The edit is the second item in both forms. Its width is the dialog's less 16: 204 in the
        // small form, 244 in the wide one.
        const TemplateItem& edit = t.items[1];
        EXPECT_EQ(edit.id, 100);
        EXPECT_EQ(edit.style, 0x50810080u);
        EXPECT_EQ(edit.cx, c.cx - 16);
        // OK and Cancel come last in both forms, so they are counted from the end: items 2 and 3
        // of four, or 4 and 5 of six.
        const TemplateItem& ok = t.items[t.items.size() - 2];
        EXPECT_EQ(ok.id, IDOK);
        EXPECT_EQ(ok.style, 0x50010001u);
        EXPECT_EQ(ok.x, c.okX);
        EXPECT_EQ(ok.y, c.okY);
        const TemplateItem& cancel = t.items.back();
        EXPECT_EQ(cancel.id, IDCANCEL);
        EXPECT_EQ(cancel.x, c.okX + 54);
        // The original name and its button sit between the edit and OK, and only in the wide form.
        // With four items, indexes 2 and 3 are OK and Cancel.
        if (c.count == 6) {
            EXPECT_EQ(t.items[2].style, 0x50004080u);
            EXPECT_EQ(t.items[2].text, L"Original name: Original");
            const TemplateItem& restore = t.items[3];
            EXPECT_EQ(restore.id, 101);
            // The button shares OK's row, y 54. It ends at 8 + 104 = 112, clear of OK at 148.
            EXPECT_EQ(restore.x, 8);
            EXPECT_EQ(restore.y, 54);
            EXPECT_EQ(restore.cx, 104);
            EXPECT_EQ(restore.cy, 14);
            EXPECT_EQ(restore.text, L"Restore &Original Name");
        }
    }
    // The original row shows only when it differs exactly from the current name.
    EXPECT_FALSE(PlvDialogs::ShowsOriginalName(L"Notepad", nullptr));
    EXPECT_FALSE(PlvDialogs::ShowsOriginalName(L"Notepad", L""));
    EXPECT_FALSE(PlvDialogs::ShowsOriginalName(L"Notepad", L"Notepad"));
    // The comparison regards case, so a name changed only from "Notepad" to "notepad" can still be
    // restored.
    EXPECT_TRUE(PlvDialogs::ShowsOriginalName(L"Notepad", L"notepad"));
}

// The dialog saves where it was closed. The key is emptied around each test so that no position
// carries over.
class RenameDialogTest : public testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override { ResetProgramKey(); }
};

// How the user leaves the dialog: by OK, by the button that restores the original name, or by
// Escape.
enum class End { Ok, Restore, Escape };

// One visit to the dialog: how it opens, what is typed, how it is left and what the caller must
// get. When the result is false the caller's name must stay as it was, so newName is null in those
// rows.
struct RenameCase {
    const wchar_t* label;
    const wchar_t* current;
    const wchar_t* original;
    const wchar_t* typed; // null: the text is left as it opened
    // Not the same as the result: an unchanged name leaves OK enabled and still returns false.
    bool okEnabled;       // after typing
    End end;
    bool result;
    const wchar_t* newName; // when the result is true
    bool restored;
    bool address = false; // asked as a text the caller checks itself (AskTextDialog)
};

TEST_F(RenameDialogTest, ResultsOfWhatTheUserDoes)
{
    // In a name, blanks around other text are kept but blanks alone are refused. The restore row
    // gives "Notepad Plus" and drops the typed "Changed".
    const RenameCase cases[] = {
        {L"unchanged", L"Notepad", nullptr, nullptr, true, End::Ok, false, nullptr, false},
        {L"case only", L"Notepad", nullptr, L"notepad", true, End::Ok, true, L"notepad", false},
        {L"emptied", L"Notepad", nullptr, L"", false, End::Ok, false, nullptr, false},
        {L"blanks only", L"Notepad", nullptr, L"   ", false, End::Ok, false, nullptr, false},
        {L"a tab only", L"Notepad", nullptr, L"\t", false, End::Ok, false, nullptr, false},
        {L"blanks kept", L"Notepad", nullptr, L"  Otter  ", true, End::Ok, true, L"  Otter  ", false},
        {L"restored", L"Notepad", L"Notepad Plus", L"Changed", true, End::Restore, true, L"Notepad Plus", true},
        {L"escape", L"Notepad", nullptr, L"Changed", true, End::Escape, false, nullptr, false},
        {L"new empty name", L"", nullptr, nullptr, false, End::Ok, false, nullptr, false},
        // A web address: blanks alone are an answer the caller can explain; an empty field is none.
        {L"address of blanks", L"http://", nullptr, L" \t ", true, End::Ok, true, L" \t ", false, true},
        {L"address emptied", L"http://", nullptr, L"", false, End::Ok, false, nullptr, false, true},
        {L"address unchanged", L"http://", nullptr, nullptr, true, End::Ok, false, nullptr, false, true},
        {L"address typed", L"http://", nullptr, L"https://a.example", true, End::Ok, true, L"https://a.example", false,
         true},
    };
    for (const RenameCase& c : cases) {
        SCOPED_TRACE(testing::Message() << Printable(c.label));
        std::wstring newName = L"untouched";
        // Starts as true, the opposite of what nearly all rows expect, so a dialog that fails to
        // write false is noticed.
        bool restored = true;
        bool okEnabled = false, hadRestore = false;
        std::wstring opened;
        bool result = WhileShown<bool>(
            Title,
            [&] {
                // AskTextDialog has no restored result. It is set to false here so that the check
                // after the loop's dialog holds for these rows too.
                if (c.address) {
                    restored = false;
                    return PlvDialogs::AskTextDialog(nullptr, Title, L"Address:", c.current, newName);
                }
                return PlvDialogs::RenameDialog(nullptr, Title, L"Name:", c.current, newName, c.original, &restored);
            },
            [&](HWND dialog) {
                // Without a dialog there is nothing to drive. The values recorded below then keep
                // their defaults and the expectations fail.
                if (!dialog)
                    return;
                HWND edit = GetDlgItem(dialog, 100);
                opened = TextOf(edit);
                hadRestore = GetDlgItem(dialog, 101) != nullptr;
                // Sent, not posted, so the dialog has dealt with the new text before the state of
                // OK is read.
                if (c.typed)
                    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.typed));
                okEnabled = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
                if (c.end == End::Escape) {
                    // Posted to the edit so that the key passes through the dialog's own message
                    // loop, which turns Escape into a cancel. A sent message would go past that
                    // loop.
                    PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
                    PostMessageW(edit, WM_KEYUP, VK_ESCAPE, 0xC0010001);
                } else {
                    // Posted even to a disabled OK: the result rules must refuse what OK refused.
                    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.end == End::Ok ? IDOK : 101, BN_CLICKED), 0);
                }
                // Waits up to five seconds for the dialog to go, so that the drive does not end
                // while the posted message is still on its way.
                PlvMainWindowTest::WaitFor([&] { return !IsWindow(dialog); }, 5000);
            });
        EXPECT_EQ(opened, c.current);
        EXPECT_EQ(hadRestore, c.original != nullptr);
        EXPECT_EQ(okEnabled, c.okEnabled);
        EXPECT_EQ(result, c.result);
        // A refused or cancelled dialog must not write to the caller's string, not even the text
        // that was typed.
        EXPECT_EQ(newName, c.result ? c.newName : L"untouched");
        EXPECT_EQ(restored, c.restored);
    }
}

// An "&" in a label normally underlines the next character and is not drawn itself. The window
// text reads the same either way, so the style is checked as well as the text.
TEST_F(RenameDialogTest, OriginalNameShownAsItIs)
{
    std::wstring shown;
    DWORD style = 0;
    std::wstring newName;
    bool result = WhileShown<bool>(
        Title, [&] { return PlvDialogs::RenameDialog(nullptr, Title, L"Name:", L"Tools", newName, L"A & B"); },
        [&](HWND dialog) {
            if (!dialog)
                return;
            // The prompt is a Static too, so the label is found by how its text begins.
            for (HWND label : ChildrenOf(dialog, L"Static")) {
                std::wstring text = TextOf(label);
                if (text.find(L"Original name:") == 0) {
                    shown = text;
                    style = static_cast<DWORD>(GetWindowLongW(label, GWL_STYLE));
                }
            }
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    EXPECT_FALSE(result);
    EXPECT_EQ(shown, L"Original name: A & B");
    EXPECT_EQ(style & SS_NOPREFIX, static_cast<DWORD>(SS_NOPREFIX));
}

// Closes the dialog at a known place, checks what was saved, then opens it again. It is cancelled
// both times, so the position must be kept without a new name.
TEST_F(RenameDialogTest, ReopensWhereItWasClosed)
{
    std::wstring newName;
    // Opens the dialog with the same arguments each time, so only the saved position can make the
    // second opening differ.
    auto open = [&](const std::function<void(HWND)>& drive) {
        WhileShown<bool>(
            Title, [&] { return PlvDialogs::RenameDialog(nullptr, Title, L"Name:", L"Tools", newName); }, drive);
    };
    open([](HWND dialog) {
        if (!dialog)
            return;
        // The two zeros are a size that SWP_NOSIZE ignores; only the position changes.
        SetWindowPos(dialog, nullptr, 140, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    std::vector<std::string> lines = RunTest(L"dialogs", 0);
    bool found = false;
    // The match must be at the start of the line. The blank after "none" ends that field, so a
    // longer value would not pass.
    for (const std::string& line : lines)
        found = found || line.find("dialog=name saved=140,90 size=none ") == 0;
    EXPECT_TRUE(found) << Joined(lines);

    RECT reopened = {};
    open([&](HWND dialog) {
        if (!dialog)
            return;
        // Read before the cancel is posted, while the window surely exists. If no dialog came, the
        // rectangle stays zero and the checks below fail.
        GetWindowRect(dialog, &reopened);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(reopened.left, 140);
    EXPECT_EQ(reopened.top, 90);
}

} // namespace
