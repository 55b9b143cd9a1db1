// The left panel's menus inside a main window made in the test process: what a row, an empty
// slot and a bottom panel entry offer, and what their commands write, with the menu tracking,
// the boxes and the dialogs replaced by the test.
#include "tests/app/MainWindowSupport.h"
#include "tests/programs/StartMenuFixture.h"

#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "base/Settings.h"
#include "listview/ItemMenu.h"
#include "listview/Keys.h"
#include "listview/Layout.h"
#include "listview/LeftPanelList.h"
#include "listview/ListWindow.h"
#include "listview/Results.h"
#include "listview/Scroll.h"
#include "panels/Collections.h"
#include "panels/LeftUser.h"
#include "panels/Tabs.h"
#include "programs/Arrange.h"
#include "programs/ListSettings.h"

#include "MenuFixture.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using PlvLeftUser::Row;
using Entries = std::vector<PlvMenu::Entry>;

namespace {

// The left panel asks the main window's undo by this message without knowing the main window.
static_assert(PlvList::MsgUndoLastMove == MainWindow::MsgUndoLastMove);

// Filled from two directions, by Collect and by the fixture's message box replacement, and cleared
// in SetUp. Tests that end by expecting it empty thereby claim that no error was shown on the way.
std::vector<std::wstring> failures;

void Collect(const wchar_t* text)
{
    failures.push_back(text);
}

// The name leaves out the .txt that the path has, so the row counts as having a name of its own.
// Nothing is created on disk.
Row File(const std::wstring& name)
{
    return {PlvLeftUser::RowFile, name, L"C:\\nowhere\\" + name + L".txt"};
}

// One entry of a shown menu, submenus flattened after their item.
struct Shown {
    UINT id = 0;
    std::wstring label;
    bool greyed = false;
    bool checked = false;
};

// Items are visited in display order and a submenu's entries follow the item that opens it, so a
// search by id finds an entry however deep it sits. Separators are left out and do not count
// towards the size of the result.
void ReadMenu(HMENU menu, std::vector<Shown>& out)
{
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        wchar_t text[256] = {};
        // Built anew for each item because GetMenuItemInfoW overwrites cch with the length of the
        // text it returned; reusing the struct would cut off the next label.
        MENUITEMINFOW info = {sizeof(info)};
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING | MIIM_FTYPE;
        info.dwTypeData = text;
        info.cch = 256;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info))
            continue;
        if (info.fType & MFT_SEPARATOR)
            continue;
        // An item that opens a submenu gets id 0, so it cannot be mistaken for a command.
        out.push_back({info.hSubMenu ? 0 : info.wID, text, (info.fState & MFS_GRAYED) != 0,
                       (info.fState & MFS_CHECKED) != 0});
        if (info.hSubMenu)
            ReadMenu(info.hSubMenu, out);
    }
}

// Null when the id is not there. The pointer goes into the vector passed in, so one found in the
// fixture's shown is valid only until the next menu opens and refills it.
const Shown* FindShown(const std::vector<Shown>& menu, UINT id)
{
    auto at = std::find_if(menu.begin(), menu.end(), [&](const Shown& s) { return s.id == id; });
    return at == menu.end() ? nullptr : &*at;
}

// Runs the real menu code without a user. SetUp replaces the tracking, the boxes and the dialogs;
// Open stores the rows and makes the window that reads them; Choose opens a slot's menu. The
// tracking replacement copies the menu into shown and returns chosen, as if that entry had been
// clicked, and the menu code then carries the command out. Tests steer it through chosen, answer,
// typed and picked, and read the result from shown, questions, titles and the stored rows.
class LeftMenus : public testing::Test {
protected:
    void SetUp() override
    {
        // The result is kept because only a successful call, S_FALSE included, may be matched by
        // CoUninitialize in TearDown.
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ResetProgramKey();
        PlvFixture::Clear();
        // The rows and the undo state are also held in memory, so clearing what is stored is not
        // enough: rows of the preceding test could still be read back.
        PlvLeftUser::ForgetCache();
        PlvLeftUser::ForgetUndo();
        failures.clear();
        PlvLeftPanel::SetShowFailure(Collect);
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
        ProgramsViewImpl::MenuPlatform platform;
        // Called while the menu still exists, which is why its content is copied here. Clearing
        // first means shown holds the latest menu and no leftovers. Returning 0 stands for a menu
        // closed without a choice.
        platform.track = [this](HMENU menu, HWND, POINT) {
            shown.clear();
            ReadMenu(menu, shown);
            return chosen;
        };
        platform.message = [this](const std::wstring& text, UINT) { failures.push_back(text); };
        // answer starts as IDNO, so a test has to agree explicitly before anything that asks first
        // is done.
        platform.askYesNo = [this](const std::wstring& text) {
            questions.push_back(text);
            return answer;
        };
        ProgramsViewImpl::SetMenuPlatform(platform);
        PlvLeftPanel::MenuDialogs dialogs;
        // An empty typed stands for pressing OK with the name unchanged, which is not the same as
        // cancelling: the dialog still reports success.
        dialogs.rename = [this](const wchar_t* title, const std::wstring& current, const std::wstring&,
                                std::wstring& newName) {
            titles.push_back(title);
            newName = typed.empty() ? current : typed;
            return true;
        };
        // An empty picked is a cancelled dialog.
        dialogs.pickPath = [this](bool, std::wstring& path) {
            path = picked;
            return !picked.empty();
        };
        // Editing keeps the id it was given; a new collection gets madeId, and when that is empty
        // the dialog counts as cancelled.
        dialogs.editCollection = [this](const std::wstring& id, std::wstring& savedId) {
            savedId = id.empty() ? madeId : id;
            return !savedId.empty();
        };
        PlvLeftPanel::SetMenuDialogs(dialogs);
    }
    void TearDown() override
    {
        // The window goes first: UnregisterClassW fails while a window of the class still exists,
        // and the next test registers it again.
        DestroyMainWindow(window_);
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        // The replacements hold a pointer to this fixture, so they must be gone before it is
        // destroyed.
        ProgramsViewImpl::SetMenuPlatform({});
        PlvLeftPanel::SetMenuDialogs({});
        PlvLeftPanel::SetShowFailure(nullptr);
        PlvLeftUser::ForgetCache();
        PlvLeftUser::ForgetUndo();
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }
    // The ASSERTs in here and in Choose leave only the helper, not the test that called it; later
    // checks in the test still run after such a failure.
    void Open(const std::vector<Row>& rows)
    {
        // Written before the window is created, so the list finds these rows when it is first
        // filled.
        ASSERT_TRUE(PlvLeftUser::WriteRows(rows));
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        // Kept at its start size rather than sized to the programs once they are read.
        window_->fitPending = false;
        ASSERT_NE(PlvList::ItemsView.hwnd, nullptr);
        PumpFor(200);
    }
    // The list position that shows the slot, -1 when none does.
    static int PositionOf(int32_t slot)
    {
        // A slot is an index into the stored rows and their empty continuation; a position is an
        // index into what the list shows. ShownIndices maps position to slot, so the way back is a
        // search.
        const std::vector<int32_t>& shownSlots = PlvLeftPanel::ShownIndices();
        auto at = std::find(shownSlots.begin(), shownSlots.end(), slot);
        return at == shownSlots.end() ? -1 : static_cast<int>(at - shownSlots.begin());
    }
    // Opens the slot's menu and chooses the id (0: none); what the menu showed stays in shown.
    void Choose(int32_t slot, UINT id)
    {
        // Set before the call, because RowMenu runs the tracking replacement before it returns.
        chosen = id;
        int position = PositionOf(slot);
        ASSERT_GE(position, 0) << "slot " << slot << " is not shown";
        PlvLeftPanel::RowMenu(position, POINT{100, 100});
        // Back to 0, so a menu opened later by another route does not repeat this command.
        chosen = 0;
    }

    HRESULT com_ = E_FAIL;
    std::unique_ptr<MainWindow> window_;
    UINT chosen = 0;
    int answer = IDNO;
    std::wstring typed, picked, madeId;
    std::vector<Shown> shown;
    std::vector<std::wstring> questions, titles;
};

// Needs no window: it builds the entry lists directly. In a menu label a single ampersand
// underlines the next letter, so one belonging to a name has to be doubled to be drawn, while
// those in \"Sche&dule\" and \"R&emove\" stay single.
TEST(LeftMenuEntries, NamesDoubleTheirAmpersandsAndOnlyFilesOfferASchedule)
{
    PlvLeftPanel::RowActs file = PlvLeftPanel::MakeRowActs(File(L"R&D"));
    ASSERT_TRUE(file.valid);
    EXPECT_TRUE(file.ownName) << "not the name the path gives";
    Entries left;
    PlvLeftPanel::AppendItemEntries(left, file, true, false);
    EXPECT_EQ(PlvMenu::Find(left, PlvLeftPanel::IdSchedule)->label, L"Sche&dule R&&D Task...");
    EXPECT_EQ(PlvMenu::Find(left, PlvLeftPanel::IdRemove)->label, L"R&emove R&&D");
    // Rename carries the glyph when the row's name differs from the one its path gives, and lacks
    // it for the folder below, whose name is taken from RowForPath.
    EXPECT_TRUE(PlvMenu::Find(left, PlvLeftPanel::IdRename)->checkGlyph);
    EXPECT_EQ(PlvMenu::Find(left, PlvLeftPanel::IdLineAbove)->label, L"Add Separator Line &Above");
    EXPECT_EQ(PlvMenu::Find(left, PlvLeftPanel::IdMoveToOtherPanel)->label, L"Move to Botto&m Panel");
    EXPECT_EQ(left.front().id, static_cast<UINT>(PlvLeftPanel::IdSchedule));
    EXPECT_EQ(left.back().id, static_cast<UINT>(PlvLeftPanel::IdProperties));

    Row folderRow = {PlvLeftUser::RowFolder, L"", L"C:\\nowhere\\Folder"};
    folderRow.name = PlvLeftUser::RowForPath(folderRow.path, true).name;
    PlvLeftPanel::RowActs folder = PlvLeftPanel::MakeRowActs(folderRow);
    EXPECT_FALSE(folder.ownName);
    Entries bottom;
    PlvLeftPanel::AppendItemEntries(bottom, folder, false, true);
    EXPECT_EQ(PlvMenu::Find(bottom, PlvLeftPanel::IdSchedule), nullptr) << "a folder row";
    EXPECT_FALSE(PlvMenu::Find(bottom, PlvLeftPanel::IdRename)->checkGlyph);
    EXPECT_EQ(PlvMenu::Find(bottom, PlvLeftPanel::IdLineAbove), nullptr) << "without lines";
    EXPECT_EQ(PlvMenu::Find(bottom, PlvLeftPanel::IdMoveToOtherPanel)->label, L"Mo&ve to Left Panel");

    // Neither row stands for a file or folder: a line has no path, and a collection keeps its id
    // in that field.
    EXPECT_FALSE(PlvLeftPanel::MakeRowActs({PlvLeftUser::RowLine, L"", L""}).valid);
    EXPECT_FALSE(PlvLeftPanel::MakeRowActs({PlvLeftUser::RowCollection, L"C", L"g1"}).valid);
}

TEST_F(LeftMenus, EachKindOfRowOffersItsOwnEntriesAndOnlyStoredSpacesTheirRemoval)
{
    Open({File(L"A"), {PlvLeftUser::RowSpace, L"", L""}, {PlvLeftUser::RowSmallSpace, L"", L""},
          {PlvLeftUser::RowLine, L"", L""}});
    // The four rows take slots 0 to 3, so slot 5 is shown by the list but has nothing stored.
    const int32_t past = 5; // an empty slot below the rows
    ASSERT_GE(PositionOf(past), 0);
    // Slots 1 and 5 both look empty and offer the same entries except 6, which is there only for a
    // stored space. Entry 2 is on the file and the line, and 10 and 11 are in all five menus.
    struct Case {
        int32_t slot;
        std::vector<UINT> present;
        std::vector<UINT> absent;
    } cases[] = {
        {0, {2, 3, 43, 44, 49, 25, 10, 11}, {6, 7, 32}},
        {1, {7, 8, 50, 9, 32, 6, 10, 11}, {2}},
        {2, {6, 10, 11}, {7, 2}},
        {3, {2, 10, 11}, {6, 3}},
        {past, {7, 8, 50, 9, 32, 10, 11}, {6}},
    };
    for (const Case& c : cases) {
        Choose(c.slot, 0);
        for (UINT id : c.present)
            EXPECT_NE(FindShown(shown, id), nullptr) << "slot " << c.slot << " lacks " << id;
        for (UINT id : c.absent)
            EXPECT_EQ(FindShown(shown, id), nullptr) << "slot " << c.slot << " has " << id;
    }
    // Opened again because shown still holds the menu of the empty slot from the last case. Entry
    // 2 is the removal, worded here for a line.
    Choose(3, 0);
    EXPECT_EQ(FindShown(shown, 2)->label, L"&Remove Separator Line");
    // Six menus have been opened and closed by now, and none of them added or removed a row.
    EXPECT_EQ(PlvLeftUser::ReadRows().size(), 4u) << "closed without a choice";
}

TEST_F(LeftMenus, AFileChosenOnAnEmptySlotBelowTheRowsGoesIntoThatSlot)
{
    TempFolder folder;
    picked = folder.Path() + L"\\picked.txt";
    // The file is really created, so the chosen path exists when the row is made from it.
    HANDLE made = CreateFileW(picked.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    Open({File(L"A")});
    Choose(3, PlvLeftPanel::IdAddFile);
    const std::vector<Row>& rows = PlvLeftUser::ReadRows();
    // One row was stored and slot 3 was chosen, so slots 1 and 2 are filled with spaces. Without
    // them the file would move up to slot 1, away from where the menu was opened.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].kind, PlvLeftUser::RowSpace);
    EXPECT_EQ(rows[2].kind, PlvLeftUser::RowSpace);
    EXPECT_EQ(rows[3].path, picked);
    EXPECT_EQ(rows[3].kind, PlvLeftUser::RowFile);

    // Slot 1 is now a stored space, and the line takes its place rather than pushing the file
    // further down.
    Choose(1, PlvLeftPanel::IdNewLine);
    EXPECT_EQ(PlvLeftUser::ReadRows()[1].kind, PlvLeftUser::RowLine);
    // From the main window's File menu: the last free shown slot.
    const int32_t last = PlvLeftUser::LastFreeSlot(PlvLeftUser::ReadRows(), PlvLeftPanel::ShownIndices());
    // Slot 2 is still free, but the search wants the last free one, which lies beyond the stored
    // rows; storing there has to fill the slots in between again.
    ASSERT_GT(last, 3);
    PlvLeftPanel::AddFromMainMenu(2);
    ASSERT_GT(PlvLeftUser::ReadRows().size(), static_cast<size_t>(last));
    EXPECT_EQ(PlvLeftUser::ReadRows()[static_cast<size_t>(last)].kind, PlvLeftUser::RowLine);
    EXPECT_TRUE(failures.empty());
}

TEST_F(LeftMenus, TheListsContextMenusAndTheMenuKeyOpenTheLeftPanelsMenus)
{
    Open({File(L"A")});
    // A right click on a row, beside the rows, and the keyboard row's menu.
    RECT rect = PlvList::RowRect(PlvList::ItemsView, 2);
    POINT at = {rect.left + 5, rect.top + 2};
    // WM_CONTEXTMENU carries screen coordinates, while RowRect gives them relative to the list.
    ClientToScreen(PlvList::ItemsView.hwnd, &at);
    SendMessageW(PlvList::ItemsView.hwnd, WM_CONTEXTMENU, 0, MAKELPARAM(at.x, at.y));
    EXPECT_NE(FindShown(shown, PlvLeftPanel::IdAddFile), nullptr) << "an empty slot's menu";

    RECT window = {};
    GetWindowRect(PlvList::ItemsView.hwnd, &window);
    // A point 50 pixels to the right of the list belongs to no row, so the menu shrinks to its
    // single general entry.
    SendMessageW(PlvList::ItemsView.hwnd, WM_CONTEXTMENU, 0, MAKELPARAM(window.right + 50, window.top));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].id, static_cast<UINT>(PlvLeftPanel::IdIconView));

    PlvList::KeyboardList = &PlvList::ItemsView;
    PlvList::ItemsView.keyboardRow = 0;
    // Without this the file row's entries could be left over from an earlier menu and the check
    // would prove nothing.
    shown.clear();
    EXPECT_TRUE(PlvList::FocusRowMenu());
    EXPECT_NE(FindShown(shown, PlvLeftPanel::IdRemove), nullptr) << "the file row's menu";
    EXPECT_EQ(FindShown(shown, PlvLeftPanel::IdRemove)->label, L"R&emove A");
}

TEST_F(LeftMenus, RenamingWritesOnlyAChangedNameAndDropsTheUndoOfAMove)
{
    Open({File(L"A"), File(L"B")});
    PlvList::KeyboardList = &PlvList::ItemsView;
    PlvList::ItemsView.keyboardRow = 0;
    // false moves the row down, as the next check shows: A is now in slot 1, which is why the
    // menus below are opened on that slot.
    ASSERT_TRUE(PlvLeftPanel::MoveSelectedByKey(false));
    ASSERT_EQ(PlvLeftUser::ReadRows()[1].name, L"A");
    Choose(1, 0);
    EXPECT_FALSE(FindShown(shown, PlvLeftPanel::IdUndo)->greyed) << "a move to undo";

    // The dialog returns the current name with success. Nothing is written in that case, so the
    // undo of the move must survive; writing the same name again would throw it away for no
    // change.
    typed.clear(); // OK with the name as it was
    Choose(1, PlvLeftPanel::IdRename);
    EXPECT_EQ(titles, std::vector<std::wstring>{L"Rename Left Panel Item"});
    EXPECT_TRUE(PlvLeftUser::HasUndo()) << "nothing was written";

    typed = L"Renamed";
    Choose(1, PlvLeftPanel::IdRename);
    EXPECT_EQ(PlvLeftUser::ReadRows()[1].name, L"Renamed");
    // The menu is opened again without a choice, only to read the state of its undo entry after
    // the rename.
    Choose(1, 0);
    EXPECT_TRUE(FindShown(shown, PlvLeftPanel::IdUndo)->greyed) << "the rename dropped the move's undo";
    EXPECT_TRUE(FindShown(shown, PlvLeftPanel::IdRename) != nullptr);
    EXPECT_TRUE(failures.empty());
}

TEST_F(LeftMenus, TheArrangeEntriesUndoTheLeftPanelsMoveAndLockTheArrangement)
{
    Open({File(L"A"), File(L"B")});
    PlvList::KeyboardList = &PlvList::ItemsView;
    PlvList::ItemsView.keyboardRow = 0;
    ASSERT_TRUE(PlvLeftPanel::MoveSelectedByKey(false));
    // Set directly because ArrangeMenu belongs to no slot and Choose cannot open it. It is not
    // reset in between, so the value holds for later calls until it is changed.
    chosen = PlvLeftPanel::IdUndo;
    PlvLeftPanel::ArrangeMenu(PlvList::MainView.hwnd, POINT{100, 100});
    EXPECT_EQ(shown.size(), 2u) << "the arrange entries alone";
    EXPECT_EQ(PlvLeftUser::ReadRows()[0].name, L"A") << "the move was undone at once";
    EXPECT_FALSE(PlvLeftUser::HasUndo());

    chosen = PlvLeftPanel::IdLock;
    PlvLeftPanel::ArrangeMenu(PlvList::MainView.hwnd, POINT{100, 100});
    EXPECT_TRUE(PlvLeftUser::IsLocked());
    // The same choice a second time. The menu is copied before the choice is carried out, so shown
    // has the check mark of the locked state, while IsLocked, asked afterwards, already sees it
    // unlocked.
    PlvLeftPanel::ArrangeMenu(PlvList::MainView.hwnd, POINT{100, 100});
    EXPECT_TRUE(FindShown(shown, PlvLeftPanel::IdLock)->checked);
    EXPECT_FALSE(PlvLeftUser::IsLocked()) << "chosen again it unlocks";
    EXPECT_TRUE(failures.empty());
}

// Undo Last Move takes back the latest move: an edit of the rows drops the programs order's and
// the bottom panel's snapshots, and only a move keeps one of its own.
TEST_F(LeftMenus, EveryEditDropsTheOtherStoresUndoSoUndoTakesBackTheLatestMove)
{
    Open({File(L"A"), File(L"B")});
    // Takes the rows as text, so two states can be compared by content.
    auto texts = [] {
        std::vector<std::wstring> out;
        for (const Row& row : PlvLeftUser::ReadRows())
            out.push_back(PlvLeftUser::RowText(row));
        return out;
    };
    const std::vector<std::wstring> start = texts();
    // Plants a snapshot in the programs order and in the bottom panel, so that finding none
    // afterwards proves the edit dropped them. It has to run before each edit, since the one
    // before has cleared them.
    auto keepOtherUndo = [] {
        PlvArrange::KeepOrderForUndo({});
        PlvTabs::KeepUndo({L"g1"});
    };

    // The programs reordered, then a row moved by Alt+Down: the undo puts the row back.
    keepOtherUndo();
    PlvList::KeyboardList = &PlvList::ItemsView;
    PlvList::ItemsView.keyboardRow = 0;
    ASSERT_TRUE(PlvLeftPanel::MoveSelectedByKey(false));
    ASSERT_NE(texts(), start);
    EXPECT_FALSE(PlvArrange::CanUndoOrderMove());
    EXPECT_FALSE(PlvTabs::HasUndo());
    // Runs the command without a menu. With the other two snapshots gone, the left panel's move is
    // the only one left that it can take back.
    ASSERT_TRUE(PlvLeftPanel::RunArrangeCommand(PlvLeftPanel::IdUndo));
    EXPECT_EQ(texts(), start) << "the left panel's move was undone";

    struct Case {
        const char* edit;
        std::function<void()> run;
    };
    // The cases run one after another on the same rows, each starting from what the previous one
    // left. The last calls EditRow directly, with 2 as the command for removing.
    const Case cases[] = {
        {"rename", [this] { typed = L"Renamed"; Choose(0, PlvLeftPanel::IdRename); }},
        {"a line below", [this] { Choose(0, PlvLeftPanel::IdLineBelow); }},
        {"remove", [] { EXPECT_TRUE(PlvLeftPanel::EditRow(2, 0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        const std::vector<std::wstring> before = texts();
        keepOtherUndo();
        c.run();
        ASSERT_NE(texts(), before) << "the edit was written";
        EXPECT_FALSE(PlvArrange::CanUndoOrderMove());
        EXPECT_FALSE(PlvTabs::HasUndo());
        // Unlike a move, these edits keep no snapshot of their own, so afterwards there is nothing
        // to undo in any of the three places.
        EXPECT_FALSE(PlvLeftUser::HasUndo());
        Choose(0, 0);
        ASSERT_NE(FindShown(shown, PlvLeftPanel::IdUndo), nullptr);
        EXPECT_TRUE(FindShown(shown, PlvLeftPanel::IdUndo)->greyed) << "nothing left to undo";
    }
    EXPECT_TRUE(failures.empty());
}

TEST_F(LeftMenus, CollectionRowsAreDeletedAndMovedToTheBottomPanel)
{
    std::wstring shownId, tabId;
    ASSERT_TRUE(PlvCollections::Create(L"Shown", {}, shownId));
    ASSERT_TRUE(PlvCollections::Create(L"Tab", {}, tabId));
    // Only the second collection is a bottom panel entry beforehand; moving it there later meets
    // an entry that already exists.
    ASSERT_TRUE(PlvTabs::AddEntry(tabId));
    Open({{PlvLeftUser::RowCollection, L"Shown", shownId}, {PlvLeftUser::RowCollection, L"Tab", tabId}});
    // The collection about to be deleted is the one on show, so the delete also has to send the
    // main list back to the programs.
    PlvList::ShowPlace(shownId);
    ASSERT_EQ(PlvList::CurrentPlace(), shownId);

    answer = IDNO;
    Choose(0, PlvLeftPanel::IdDeleteCollection);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], L"Delete the collection \"Shown\"?\n\nOnly the collection is removed: its folders and "
                            L"shortcuts are not touched.");
    // The question was answered with no, so the row is still there; the same command with yes then
    // removes both the row and the collection.
    EXPECT_EQ(PlvLeftUser::ReadRows()[0].path, shownId);
    answer = IDYES;
    Choose(0, PlvLeftPanel::IdDeleteCollection);
    EXPECT_NE(PlvLeftUser::ReadRows()[0].kind, PlvLeftUser::RowCollection);
    EXPECT_TRUE(PlvCollections::NameOf(shownId).empty());
    EXPECT_EQ(PlvList::CurrentPlace(), L"") << "the programs show again";

    // Already a tab: the move succeeds and only empties the slot.
    Choose(1, PlvLeftPanel::IdMoveToOtherPanel);
    // The emptied slot may be stored as a space or, being at the end, not at all. Both are fine,
    // so -1 stands in when there is no second row, which also avoids reading past the end.
    EXPECT_NE(PlvLeftUser::ReadRows().size() > 1 ? PlvLeftUser::ReadRows()[1].kind : -1, PlvLeftUser::RowCollection);
    std::vector<std::wstring> order = PlvTabs::ReadOrder();
    // Exactly one: the move neither lost the tab nor added it a second time.
    EXPECT_EQ(std::count(order.begin(), order.end(), tabId), 1);
    EXPECT_TRUE(failures.empty());
}

TEST_F(LeftMenus, ABottomEntrysMenuTellsThePanelWhatToDo)
{
    Open({File(L"A")});
    const Row row = File(L"Entry");
    // The menu does not edit the panel itself but returns a kind for the caller to act on. Kind 0
    // means there is nothing to do, as when the menu is closed.
    struct Case {
        UINT id;
        int32_t kind;
    } cases[] = {{0, 0}, {2, 1}, {43, 3}, {44, 4}, {49, 5}, {51, 6}};
    for (const Case& c : cases) {
        chosen = c.id;
        EXPECT_EQ(PlvLeftPanel::ShowBottomEntryMenu(row, POINT{100, 100}, true).kind, c.kind) << c.id;
    }
    // shown still holds the menu of the last case. The same command, 43, is worded \"before\"
    // here, since the bottom panel's entries stand side by side.
    EXPECT_EQ(FindShown(shown, 43)->label, L"Add Separator Line Be&fore");
    EXPECT_NE(FindShown(shown, 51), nullptr);

    chosen = PlvLeftPanel::IdRename;
    typed.clear();
    // The dialog was confirmed, but an unchanged name is reported like a closed menu, so the
    // caller has nothing to write.
    EXPECT_EQ(PlvLeftPanel::ShowBottomEntryMenu(row, POINT{100, 100}, true).kind, 0) << "an unchanged name";
    typed = L"Other";
    PlvLeftPanel::EntryMenuChoice renamed = PlvLeftPanel::ShowBottomEntryMenu(row, POINT{100, 100}, true);
    EXPECT_EQ(renamed.kind, PlvLeftPanel::EntryMenuChoice::Rename);
    EXPECT_EQ(renamed.newName, L"Other");
    EXPECT_EQ(titles.back(), L"Rename Bottom Panel Item");
    EXPECT_EQ(PlvLeftUser::ReadRows().size(), 1u) << "the left panel is not touched";
}

TEST_F(LeftMenus, UnderXvfbARightClickOnAnEmptySlotThenGLocksTheArrangement)
{
    // Puts the system's own menu tracking back for this test, so the click and the key travel
    // through a real menu.
    ProgramsViewImpl::SetMenuPlatform({}); // the real menu
    Open({File(L"A")});
    const int position = PositionOf(2);
    ASSERT_GE(position, 0);
    RECT rect = PlvList::RowRect(PlvList::ItemsView, position);
    POINT at = {rect.left + 20, (rect.top + rect.bottom) / 2};
    ClientToScreen(PlvList::ItemsView.hwnd, &at);
    // Button 3 is the right one. The second of waiting gives the menu time to open; g then picks
    // the lock entry by its underlined letter.
    ASSERT_TRUE(PlvMainWindowTest::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y) +
                                              L" click 3 sleep 1 key g"));
    // The messages are pumped while waiting, since the click and the key are handled on this
    // thread. 10000 is only the upper limit.
    EXPECT_TRUE(PumpUntil([] { return PlvLeftUser::IsLocked(); }, 10000)) << "not locked";
    PumpFor(200);
    // Asks a second time through the program's own text report, which also shows that locking
    // leaves nothing to undo.
    EXPECT_TRUE(HasLine(RunTest(L"leftuser", 0), "locked=1 canundo=0"));
}

} // namespace
