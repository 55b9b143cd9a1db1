// The collection editor: its template, the hint and buttons that follow the name and content,
// picking and typing names, saving, the web address question, and dragging content rows. The
// line asker, picker and boxes go through the editor's seams.
#include "listview/CollectionEditor.h"

#include "panels/Collections.h"
#include "panels/LeftUser.h"

#include "DialogSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <deque>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using PlvCollections::EditorState;

namespace {

// What the replaced asker and message box were given, and what they are to answer. The tests fill
// in the answers before a step and read the records after it.
struct Seen {
    std::vector<std::wstring> boxes;
    std::vector<std::wstring> boxTitles;
    // The reply to each message box. IDOK suits a plain message; a test that expects a question
    // sets IDYES or IDNO first.
    int answer = IDOK;
    // The line asker: the text each question offered, and the answers in turn (a false answer
    // stands for Cancel or the text confirmed unchanged).
    std::vector<std::wstring> offered;
    // Taken from the front, one for each question. Once they run out the asker answers false, so
    // an editor that keeps asking comes to an end.
    std::deque<std::pair<bool, std::wstring>> answers;
};
// The seam functions capture nothing and reach the recorder through this pointer, which is valid
// from SetUp to TearDown.
Seen* seen = nullptr;

class CollectionEditor : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        seen = &seen_;
        // The seams are, in order, the line asker, the picker and the message box. The picker is
        // left null, as no test here presses a button that needs it.
        PlvCollections::SetEditorSeams(
            [](HWND, const wchar_t*, const wchar_t*, const std::wstring& current, std::wstring& answer,
               const wchar_t*, bool*) {
                // Recorded before the answer is looked up, so a question without a prepared answer
                // is counted too.
                seen->offered.push_back(current);
                if (seen->answers.empty())
                    return false;
                auto [ok, text] = seen->answers.front();
                seen->answers.pop_front();
                // The caller's text is written only for a true answer and stays as it was for a
                // false one.
                if (ok)
                    answer = text;
                return ok;
            },
            nullptr,
            [](HWND, const wchar_t* text, const wchar_t* title, UINT) {
                seen->boxes.push_back(text);
                seen->boxTitles.push_back(title);
                return seen->answer;
            });
    }
    void TearDown() override
    {
        // The dialog goes first: it works on state_ through a pointer, and a box it might still
        // show needs the recorder.
        if (dialog_)
            DestroyWindow(dialog_);
        PlvCollections::SetEditorSeams(nullptr, nullptr, nullptr);
        seen = nullptr;
    }

    // The editor as a modeless dialog of this thread, so that its steps can be called directly.
    HWND Open(const std::wstring& id, const std::vector<CollectionSource>& items = {})
    {
        state_.id = id;
        // Items are passed on only for a new collection. With an id the editor loads the content
        // from the stored collection itself.
        state_.sources = id.empty() ? items : std::vector<CollectionSource>{};
        // The template is read while the dialog is being created, so this local vector may go when
        // the function returns.
        std::vector<WORD> t = PlvCollections::EditorTemplate(id.empty());
        dialog_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(t.data()),
                                             nullptr, PlvCollections::EditorDialogProc, reinterpret_cast<LPARAM>(&state_));
        // The dialog is shown and the queue emptied so that whatever the opening posted is done
        // before a test takes its first step.
        ShowWindow(dialog_, SW_SHOW);
        Pump();
        return dialog_;
    }
    // Handles what is waiting and returns; it does not wait for more. Messages skip
    // IsDialogMessage, so there is no keyboard navigation here.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    // Sends what a control sends its parent: the id in the low word, the notification in the high
    // word, and the control's window. As it is sent, not posted, the editor has handled it on
    // return.
    void Command(int id, int code = BN_CLICKED)
    {
        SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog_, id)));
    }
    void TypeName(const std::wstring& name)
    {
        SetDlgItemTextW(dialog_, PlvCollections::IdName, name.c_str());
        // CBN_EDITCHANGE reports typing by the user, so after setting the text from code it is
        // sent by hand.
        Command(PlvCollections::IdName, CBN_EDITCHANGE);
    }
    void PickName(const std::wstring& name)
    {
        HWND combo = GetDlgItem(dialog_, PlvCollections::IdName);
        // The search ignores case and, starting at -1, covers the whole list. A name that is not
        // found gives CB_ERR, which as a selection clears the choice.
        SendMessageW(combo, CB_SETCURSEL,
                     static_cast<WPARAM>(SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                      reinterpret_cast<LPARAM>(name.c_str()))),
                     0);
        // CB_SETCURSEL does not notify the parent, so the change is reported by hand.
        Command(PlvCollections::IdName, CBN_SELCHANGE);
    }
    // Text beyond 511 characters is cut off by the buffer.
    std::wstring TextOf(int id) const
    {
        wchar_t text[512] = {};
        GetDlgItemTextW(dialog_, id, text, 512);
        return text;
    }
    bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(dialog_, id)) != FALSE; }
    // Reads the editor's state, not the rows of the list box, so it shows what would be saved.
    std::vector<std::wstring> Paths() const
    {
        std::vector<std::wstring> paths;
        for (const CollectionSource& source : state_.sources)
            paths.push_back(source.path);
        return paths;
    }
    static CollectionSource File(const std::wstring& path) { return {false, false, path, false, false}; }
    // A failure is noted with EXPECT_TRUE, since the ASSERT macros return without a value and
    // cannot be used in a function that returns one.
    static std::wstring Make(const std::wstring& name, const std::vector<CollectionSource>& sources)
    {
        std::wstring id;
        EXPECT_TRUE(PlvCollections::Create(name, sources, id));
        return id;
    }

    Seen seen_;
    // The dialog works on this very object, so tests can look into it after each step.
    EditorState state_;
    HWND dialog_ = nullptr;
};

TEST_F(CollectionEditor, TheTemplateHoldsItsSeventeenControls)
{
    PlvDialogTest::TemplateHeader header = PlvDialogTest::Walk(PlvCollections::EditorTemplate(true));
    // The checks below make sense only for a template that was read to its end.
    ASSERT_TRUE(header.complete);
    EXPECT_EQ(header.count, 17);
    EXPECT_EQ(header.cx, 356);
    EXPECT_EQ(header.cy, 200);
    EXPECT_EQ(header.title, L"New Collection");
    EXPECT_EQ(PlvDialogTest::Walk(PlvCollections::EditorTemplate(false)).title, L"Edit Collection");
    struct Expected {
        WORD id;
        int x, y, cx, cy;
        const wchar_t* text;
    };
    // Eight of the seventeen controls are compared, in dialog units. The height of 120 for the
    // name box takes in its drop-down list. The ids 1 and 2 are IDOK and IDCANCEL.
    const Expected expected[] = {{100, 42, 8, 234, 120, L""},        {101, 290, 7, 58, 14, L"&Rename..."},
                                 {103, 8, 54, 340, 82, L""},         {112, 134, 142, 84, 14, L"Add &Web Document..."},
                                 {109, 8, 162, 190, 10, L"Show &subfolders as submenus"},
                                 {110, 184, 178, 52, 14, L"&Create"}, {1, 240, 178, 52, 14, L"OK"},
                                 {2, 296, 178, 52, 14, L"Cancel"}};
    for (const Expected& e : expected) {
        // Looked up by id, so the order of the controls in the template is not part of this check.
        auto item = std::find_if(header.items.begin(), header.items.end(),
                                 [&](const PlvDialogTest::TemplateItem& i) { return i.id == e.id; });
        ASSERT_NE(item, header.items.end()) << e.id;
        EXPECT_EQ((std::vector<int>{item->x, item->y, item->cx, item->cy}), (std::vector<int>{e.x, e.y, e.cx, e.cy}))
            << e.id;
        EXPECT_EQ(item->text, e.text) << e.id;
    }
}

TEST_F(CollectionEditor, DroppedItemsWithoutANameAreNamedAfterTheFirstByOk)
{
    TempFolder folder;
    const std::wstring first = folder.Path() + L"\\Alpha.txt";
    const std::wstring second = folder.Path() + L"\\Beta.txt";
    Open(L"", {File(first), File(second)});
    // The name is asked of the function for panel rows rather than spelled out, so the test does
    // not depend on how a file name is displayed.
    const std::wstring name = PlvLeftUser::RowForPath(first, false).name;
    EXPECT_EQ(TextOf(PlvCollections::IdHint), L"Type a name, or OK names it \"" + name + L"\".");
    // Create needs a typed name; OK can fall back on the name of the first item, so it alone is
    // enabled.
    EXPECT_FALSE(Enabled(PlvCollections::IdCreate));
    EXPECT_TRUE(Enabled(IDOK));
    // Items handed in at opening are not stored yet, so they count as a change from the start.
    EXPECT_TRUE(state_.dirty);
    // The missing files are listed, marked, and stay.
    wchar_t row[512] = {};
    // A row is the kind, a tab, the path and, for a missing file, the mark at its end.
    SendDlgItemMessageW(dialog_, PlvCollections::IdContent, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(row));
    EXPECT_EQ(std::wstring(row), L"File\t" + first + L"   (not found)");

    Command(IDOK);
    ASSERT_TRUE(state_.saved);
    EXPECT_EQ(PlvCollections::FindByName(name), state_.savedId);
    Collection read;
    ASSERT_TRUE(PlvCollections::Read(state_.savedId, read));
    EXPECT_EQ(read.sources.size(), 2u);
}

TEST_F(CollectionEditor, ANameTakenInAnyCaseDisablesSavingAndPickingItAsksToDiscard)
{
    const std::wstring music = Make(L"Music", {File(L"C:\\m\\song.mp3")});
    Open(L"", {File(L"C:\\x\\dropped.txt")});
    Pump();
    // For a new collection the name list opens dropped down; it is folded up here so that the
    // typing starts from a closed list.
    SendDlgItemMessageW(dialog_, PlvCollections::IdName, CB_SHOWDROPDOWN, FALSE, 0);
    // Only the letter case differs from the stored name. The lookup ignores case, while the hint
    // repeats the name as it was typed.
    TypeName(L"MUSIC");
    EXPECT_EQ(TextOf(PlvCollections::IdHint), L"A collection named \"MUSIC\" exists: pick it in the list to update it.");
    EXPECT_FALSE(Enabled(PlvCollections::IdCreate));
    EXPECT_FALSE(Enabled(IDOK));

    // With No the picked collection is not loaded: the dropped item stays, and so does the empty
    // id.
    seen_.answer = IDNO;
    PickName(L"Music");
    EXPECT_EQ(seen_.boxes, (std::vector<std::wstring>{L"Discard the changes made to the content?"}));
    EXPECT_EQ(Paths(), (std::vector<std::wstring>{L"C:\\x\\dropped.txt"}));
    EXPECT_TRUE(state_.id.empty());
    seen_.answer = IDYES;
    PickName(L"Music");
    EXPECT_EQ(state_.id, music);
    EXPECT_EQ(Paths(), (std::vector<std::wstring>{L"C:\\m\\song.mp3"}));
    // Loading replaces the content, which then matches what is stored, so there is no change left
    // to ask about.
    EXPECT_FALSE(state_.dirty);
    EXPECT_EQ(TextOf(PlvCollections::IdCreate), L"&Update");
    EXPECT_TRUE(Enabled(PlvCollections::IdRename));
}

TEST_F(CollectionEditor, EditingALoadedNameCreatesASecondCollection)
{
    const std::wstring music = Make(L"Music", {File(L"C:\\m\\song.mp3")});
    Open(music);
    EXPECT_EQ(TextOf(PlvCollections::IdCreate), L"&Update");
    // A different name detaches the editor from the loaded collection: the id is emptied but the
    // content stays, so Create writes a copy under the new name.
    TypeName(L"Music 2");
    EXPECT_TRUE(state_.id.empty());
    EXPECT_EQ(TextOf(PlvCollections::IdCreate), L"&Create");
    EXPECT_TRUE(Enabled(PlvCollections::IdCreate));
    Command(PlvCollections::IdCreate);
    const std::wstring second = PlvCollections::FindByName(L"Music 2");
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, music);
    EXPECT_EQ(state_.id, second); // the dialog stays open on the new collection
    Collection first, copy;
    // Both are read back from the store to show that the original kept its name while the copy
    // took over its content.
    ASSERT_TRUE(PlvCollections::Read(music, first));
    ASSERT_TRUE(PlvCollections::Read(second, copy));
    EXPECT_EQ(first.name, L"Music");
    ASSERT_EQ(copy.sources.size(), 1u);
    EXPECT_EQ(copy.sources[0].path, L"C:\\m\\song.mp3");
}

TEST_F(CollectionEditor, RowsMoveByDragAndTheCheckBoxOnlyServesFolders)
{
    // The target is the row's index after the move. Moving A from 0 to 2 gives B, C, A, D; moving
    // D from 3 to 1 gives A, D, B, C.
    struct Move {
        int from, to;
        std::vector<std::wstring> result;
    };
    const Move moves[] = {{0, 2, {L"B", L"C", L"A", L"D"}}, {3, 1, {L"A", L"D", L"B", L"C"}}};
    for (const Move& m : moves) {
        std::vector<CollectionSource> sources = {File(L"A"), File(L"B"), File(L"C"), File(L"D")};
        ASSERT_TRUE(PlvCollections::MoveSource(sources, m.from, m.to));
        std::vector<std::wstring> paths;
        for (const CollectionSource& s : sources)
            paths.push_back(s.path);
        EXPECT_EQ(paths, m.result);
    }

    // The same through the list's drag notifications.
    CollectionSource folder = {true, true, L"C:\\windows", false, false};
    // By position the fields are: folder, with subfolders, path, shown as a submenu, web address.
    CollectionSource web = {false, false, L"https://example.com/", false, true};
    CollectionSource submenu = {true, false, L"C:\\windows\\system32", true, false};
    Open(L"", {File(L"A"), folder, web, submenu});
    HWND list = GetDlgItem(dialog_, PlvCollections::IdContent);
    // The middle of a row in screen coordinates, as a drag list notification carries them. Five
    // pixels in from the left keeps the point inside the row.
    auto rowPoint = [&](int row) {
        RECT rect = {};
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
        POINT point = {rect.left + 5, (rect.top + rect.bottom) / 2};
        ClientToScreen(list, &point);
        return point;
    };
    // The structure has no field for the dragged row, so the drop depends on the begin step before
    // it. TRUE allows the drag to start.
    DRAGLISTINFO info = {DL_BEGINDRAG, list, rowPoint(0)};
    EXPECT_EQ(PlvCollections::EditorOnDragList(dialog_, state_, &info), TRUE);
    info = {DL_DROPPED, list, rowPoint(2)};
    PlvCollections::EditorOnDragList(dialog_, state_, &info);
    EXPECT_EQ(Paths(), (std::vector<std::wstring>{L"C:\\windows", L"https://example.com/", L"A",
                                                  L"C:\\windows\\system32"}));
    // The selection follows the moved row to its new place.
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);

    // Row by row: only the folder enables the check box, and shows its subfolders flag.
    const bool enabled[] = {true, false, false, false};
    // After the drop the rows are the folder, the web address, A and the submenu. The last is a
    // folder as well, but as a submenu it leaves the check box disabled and unchecked.
    for (int row = 0; row < 4; row++) {
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the notification follows by hand.
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        Command(PlvCollections::IdContent, LBN_SELCHANGE);
        EXPECT_EQ(Enabled(PlvCollections::IdSubfolders), enabled[row]) << row;
        EXPECT_EQ(IsDlgButtonChecked(dialog_, PlvCollections::IdSubfolders) == BST_CHECKED, enabled[row]) << row;
    }
}

TEST_F(CollectionEditor, AWebAddressIsAskedAgainUntilValidConfirmedUnchangedOrCancelled)
{
    Open(L"");
    // A space in the middle: refused with its message, asked again with the same text; that text
    // confirmed unchanged ends without adding.
    seen_.answers = {{true, L"http://a b"}, {false, L""}};
    Command(PlvCollections::IdAddWeb);
    EXPECT_EQ(seen_.offered, (std::vector<std::wstring>{L"http://", L"http://a b"}));
    EXPECT_EQ(seen_.boxes,
              (std::vector<std::wstring>{L"A web page address starts with http:// or https:// and has no spaces."}));
    EXPECT_EQ(seen_.boxTitles, (std::vector<std::wstring>{L"Add Web Document"}));
    EXPECT_TRUE(state_.sources.empty());

    // An answer of blanks only: the message, and the question again with "http://".
    seen_ = {};
    // The reset above empties the recorder in place, so the seams' pointer still leads to it.
    seen_.answers = {{true, L" \t "}, {false, L""}};
    Command(PlvCollections::IdAddWeb);
    EXPECT_EQ(seen_.offered, (std::vector<std::wstring>{L"http://", L"http://"}));
    EXPECT_EQ(seen_.boxes,
              (std::vector<std::wstring>{L"A web page address starts with http:// or https:// and has no spaces."}));
    EXPECT_TRUE(state_.sources.empty());

    // "http://" confirmed unchanged at once: nothing, and no message.
    seen_ = {};
    // No answer is prepared, so the asker gives false at the first question.
    Command(PlvCollections::IdAddWeb);
    EXPECT_EQ(seen_.offered.size(), 1u);
    EXPECT_TRUE(seen_.boxes.empty());
    EXPECT_TRUE(state_.sources.empty());

    // Blanks around the address are removed before it is checked and stored; only those inside it
    // are refused.
    seen_.answers = {{true, L"  https://example.com/page  "}};
    Command(PlvCollections::IdAddWeb);
    ASSERT_EQ(state_.sources.size(), 1u);
    EXPECT_TRUE(state_.sources[0].isWeb);
    EXPECT_EQ(state_.sources[0].path, L"https://example.com/page");
    EXPECT_TRUE(state_.dirty);
}

TEST_F(CollectionEditor, OkWithTheNameListDownOnlyClosesIt)
{
    Make(L"Existing", {});
    Open(L"", {File(L"C:\\x\\a.txt")});
    Pump();
    HWND combo = GetDlgItem(dialog_, PlvCollections::IdName);
    // Without a list that is down, OK would take its normal way and the checks below would test
    // something else.
    ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)); // dropped down at opening
    Command(IDOK);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(state_.saved);
    EXPECT_TRUE(IsWindowVisible(dialog_));
}

TEST_F(CollectionEditor, RenamingRefusesATakenNameAndShowsTheNewOne)
{
    const std::wstring music = Make(L"Music", {File(L"C:\\m\\song.mp3")});
    Make(L"Films", {});
    Open(music);
    // Differs from the existing "Films" in case alone, which is enough to be taken.
    seen_.answers = {{true, L"films"}};
    Command(PlvCollections::IdRename);
    EXPECT_EQ(seen_.offered, (std::vector<std::wstring>{L"Music"}));
    EXPECT_EQ(seen_.boxes,
              (std::vector<std::wstring>{L"A collection named \"films\" exists already: the name was not changed."}));
    EXPECT_EQ(PlvCollections::NameOf(music), L"Music");
    EXPECT_FALSE(state_.saved);

    seen_.answers = {{true, L"Songs"}};
    Command(PlvCollections::IdRename);
    EXPECT_EQ(PlvCollections::NameOf(music), L"Songs");
    // A rename is stored at once, without OK, so it already counts as saved.
    EXPECT_TRUE(state_.saved);
    EXPECT_EQ(state_.savedId, music);
    EXPECT_EQ(TextOf(PlvCollections::IdName), L"Songs");
    // The id survives the rename; the name alone has changed.
    EXPECT_EQ(state_.id, music);
}

// The modal editor: Cancel after Create still reports the saved collection.
TEST_F(CollectionEditor, CancelAfterCreateReturnsTheSavedId)
{
    // The modal call does not return until the dialog is closed, so the steps are passed as a
    // function to run while it is up.
    std::wstring savedId;
    bool saved = PlvDialogTest::WhileShown<bool>(
        L"New Collection", [&] { return PlvCollections::EditorDialog(nullptr, L"", savedId, {}); },
        [](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            HWND combo = GetDlgItem(dialog, PlvCollections::IdName);
            SendMessageW(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"Made"));
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(PlvCollections::IdName, CBN_EDITCHANGE),
                         reinterpret_cast<LPARAM>(combo));
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(PlvCollections::IdCreate, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, PlvCollections::IdCreate)));
            // Besides being what is tested, Cancel ends the dialog and lets the modal call return.
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        });
    EXPECT_TRUE(saved);
    EXPECT_EQ(savedId, PlvCollections::FindByName(L"Made"));
    // The comparison above would also hold for two empty ids, so this check is needed with it.
    EXPECT_FALSE(savedId.empty());
}

} // namespace
