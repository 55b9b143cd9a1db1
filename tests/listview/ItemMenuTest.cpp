// The item menu of the lists' rows, read as data without a window: which rows get which menu and
// which entries, and what the chosen item actions write, with the tracking call and the message
// boxes replaced by the test.
#include "tests/programs/StartMenuFixture.h"

#include "base/Lang.h"
#include "base/Text.h"
#include "listview/GroupMenu.h"
#include "listview/ItemMenu.h"
#include "listview/ListWindow.h"
#include "listview/Results.h"
#include "panels/Collections.h"
#include "panels/LeftUser.h"
#include "panels/Recent.h"
#include "panels/WinFolders.h"
#include "programs/Arrange.h"
#include "programs/Custom.h"
#include "programs/Defaults.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ProgramsViewImpl::RowMenu;
using Entries = std::vector<PlvMenu::Entry>;

// Children and group fields stay empty, so a test that needs a group row sets groupId, groupName
// and children itself.
ListItem Row(const std::wstring& name, const std::wstring& path, int32_t kind = KindEntry, bool isFolder = false)
{
    ListItem item;
    item.name = name;
    item.path = path;
    item.kind = kind;
    item.isFolder = isFolder;
    return item;
}

// The test keeps the result in a local variable, because a view stores only a pointer to it and
// must not outlive it.
ListItem Folder(std::vector<ListItem> children)
{
    ListItem root;
    root.isFolder = true;
    root.children = std::move(children);
    return root;
}

// A greyed entry counts as present too; whether it can be chosen is checked apart, through its
// greyed field.
bool Has(const Entries& entries, UINT id)
{
    return PlvMenu::Find(entries, id) != nullptr;
}

// An absent entry yields a text no real label has, so a comparison fails with a readable message
// instead of reading through a null pointer.
std::wstring Label(const Entries& entries, UINT id)
{
    const PlvMenu::Entry* entry = PlvMenu::Find(entries, id);
    return entry ? entry->label : L"<absent>";
}

// Each id is followed by a space, the last one too, which is why expected texts look like "38 39
// ".
std::string IdsText(const Entries& entries)
{
    std::string text;
    for (UINT id : PlvMenu::Ids(entries))
        text += std::to_string(id) + " ";
    return text;
}

// Points the global list state at a tree owned by the test and swaps the menu platform for three
// callbacks that record or answer. A test gives a view a root, then either reads a row's entries
// through EntriesOf or sets chosen and calls ShowItemMenu, which runs that command as if the user
// had picked it. Views, tree, platform and refusal hooks are global, so TearDown has to put each
// of them back.
class ItemMenu : public PlvFixture::StartMenuTest {
protected:
    void SetUp() override
    {
        PlvFixture::StartMenuTest::SetUp();
        PlvLeftUser::ForgetCache();
        user = PlvFixture::UserRoot();
        tree.userRoot = user;
        tree.commonRoot = PlvFixture::CommonRoot();
        tree.root.isFolder = true;
        // A raw pointer to a member of this fixture, so TearDown clears it before the object goes
        // away. The defaults are refreshed after each change of this pointer.
        PlvList::CurrentTree = &tree;
        PlvList::RefreshDefaults();
        ProgramsViewImpl::MenuPlatform platform;
        // Only the text is kept; the box's flags are dropped, so tests can compare what was said
        // but not which kind of box said it.
        platform.message = [this](const std::wstring& text, UINT) { messages.push_back(text); };
        // The callback reads chosen when the menu is tracked, not when it is installed, so a test
        // may change it between two ShowItemMenu calls. The value stays until it is overwritten.
        platform.track = [this](HMENU, HWND, POINT) { return chosen; };
        platform.post = [this](HWND, UINT message) { posted.push_back(message); };
        ProgramsViewImpl::SetMenuPlatform(platform);
    }
    void TearDown() override
    {
        // The roots are mostly local variables of the test body, which are already destroyed when
        // TearDown runs. Without this the global views would keep dangling pointers into the next
        // test.
        for (ListView* list : {&PlvList::MainView, &PlvList::ResultsView, &PlvList::FoldersView, &PlvList::RecentView})
            list->root = nullptr;
        PlvList::SearchState().runRowIndex = -1;
        PlvList::CurrentTree = nullptr;
        PlvList::RefreshDefaults();
        // The installed callbacks captured this, so they must be gone before the fixture is
        // destroyed.
        ProgramsViewImpl::SetMenuPlatform({});
        // The tests reset these hooks themselves, but a failed ASSERT returns from the test body
        // early and would otherwise leave writes refused for the tests that follow.
        PlvCustom::SetRefuseListWrite(nullptr);
        PlvDefaults::SetRefuseChange(nullptr);
        PlvLeftUser::ForgetCache();
        PlvFixture::StartMenuTest::TearDown();
    }

    // The entries of the row of the list that shows root.
    Entries EntriesOf(ListView& list, ListItem& root, int row)
    {
        // The list goes on showing root after the call, so later calls on the same list see these
        // rows, and root must live as long as they do.
        list.root = &root;
        return ProgramsViewImpl::ItemMenuEntries(list, row, ProgramsViewImpl::MenuValuesFor(list, row));
    }

    // Creates the missing parent folders under the user root, then writes the link there. The
    // result is its full path, or an empty string if the link could not be written; a failed
    // folder creation is not checked by itself but shows up in that second step.
    std::wstring Shortcut(const std::wstring& relative, const std::wstring& target)
    {
        std::wstring path = user + L"\\" + relative;
        SHCreateDirectoryExW(nullptr, path.substr(0, path.rfind(L'\\')).c_str(), nullptr);
        return PlvTestSupport::WriteShortcut(path, target) ? path : std::wstring();
    }

    std::wstring user;
    ProgramsTree tree;
    UINT chosen = 0;
    std::vector<std::wstring> messages;
    std::vector<UINT> posted;
    PlvTestSupport::TempFolder temp;
};

TEST_F(ItemMenu, RowsThatAreNoItemsGetNoMenuAndTheRecentRowsOnlyTheToggles)
{
    ListItem results = Folder({Row(L"Notepad", L"C:\\windows\\notepad.exe"), Row(L"Run \"x\"", L"x")});
    PlvList::ResultsView.root = &results;
    PlvList::SearchState().runRowIndex = 1;
    // Row 1 has a name and a path like any program; it gets no menu only because runRowIndex names
    // it.
    EXPECT_EQ(ProgramsViewImpl::MenuKindFor(PlvList::ResultsView, 1), RowMenu::None);
    EXPECT_EQ(ProgramsViewImpl::MenuKindFor(PlvList::ResultsView, 0), RowMenu::Full);

    // Rows 0 and 1 are separators, row 2 is told apart by its "plv-recent:all" path and row 3 by
    // its kind.
    ListItem programs = Folder({Row(L"", L"", KindLine), Row(L"", L"", KindEndOfGroups),
                                Row(L"All Recently Used Programs", L"plv-recent:all"), Row(L"", L"", KindRecentLine)});
    PlvList::MainView.root = &programs;
    EXPECT_EQ(ProgramsViewImpl::MenuKindFor(PlvList::MainView, 0), RowMenu::None);
    EXPECT_EQ(ProgramsViewImpl::MenuKindFor(PlvList::MainView, 1), RowMenu::None);
    // The root has four rows, 0 to 3, so row 4 is one past the end and must give no menu rather
    // than be read.
    EXPECT_EQ(ProgramsViewImpl::MenuKindFor(PlvList::MainView, 4), RowMenu::None);
    EXPECT_TRUE(EntriesOf(PlvList::MainView, programs, 0).empty());

    for (bool on : {false, true}) {
        ASSERT_TRUE(PlvRecent::SetIconView(on));
        // The two settings always get opposite values, so check marks swapped between entries 38
        // and 39 would fail. With on false, 38 is unchecked and 39 is checked.
        ASSERT_TRUE(PlvRecent::SetRightSide(!on));
        for (int row : {2, 3}) {
            Entries entries = EntriesOf(PlvList::RecentView, programs, row);
            EXPECT_EQ(IdsText(entries), "38 39 ");
            EXPECT_EQ(PlvMenu::Find(entries, 38)->checked, on);
            EXPECT_EQ(PlvMenu::Find(entries, 39)->checked, !on);
        }
    }
}

TEST_F(ItemMenu, GroupRowsActOnTheirDefaultMemberOrShowOnlyTheGroupEntries)
{
    const std::wstring tool = Shortcut(L"PlvFxMenu\\Tool.lnk", PlvTestSupport::BuiltProgram(L"plv_marker.exe"));
    ListItem group = Row(L"Group", L"");
    group.groupId = L"7";
    group.groupName = L"Group";
    group.children = {Row(L"Tool", tool)};
    // Copied before the path is set: group keeps an empty path and so has no default, while
    // withDefault carries the path of its only child. That path is the only difference between the
    // two rows.
    ListItem withDefault = group;
    withDefault.path = tool;
    ListItem programs = Folder({group, withDefault});

    // The view has no root yet at this point, which must give no menu instead of a crash.
    EXPECT_EQ(ProgramsViewImpl::MenuKindFor(PlvList::MainView, 0), RowMenu::None);
    PlvList::MainView.root = &programs;
    EXPECT_EQ(ProgramsViewImpl::MenuKindFor(PlvList::MainView, 0), RowMenu::GroupOnly);
    EXPECT_EQ(IdsText(EntriesOf(PlvList::MainView, programs, 0)), "43 44 46 27 ") << "the group entries alone";

    EXPECT_TRUE(PlvArrange::GroupHasDefault(withDefault));
    EXPECT_FALSE(PlvArrange::GroupHasDefault(group));
    // Compares addresses: the result must be the group's own child, not a copy of it.
    EXPECT_EQ(&PlvArrange::StartMember(withDefault), &withDefault.children[0]);
    EXPECT_EQ(ProgramsViewImpl::MenuKindFor(PlvList::MainView, 1), RowMenu::Full);
    ProgramsViewImpl::ItemMenuValues values = ProgramsViewImpl::MenuValuesFor(PlvList::MainView, 1);
    // The actions take the member's path from start, while groupId still names the group, so one
    // menu can serve both.
    EXPECT_EQ(values.start.path, tool);
    EXPECT_EQ(values.groupId, L"7");
    EXPECT_TRUE(values.inGroup);
    Entries entries = EntriesOf(PlvList::MainView, programs, 1);
    EXPECT_FALSE(Has(entries, ProgramsViewImpl::CmdStartByDefault)) << IdsText(entries);
    EXPECT_TRUE(Has(entries, ProgramsViewImpl::CmdHide));

    // Every row of a group's pop-up is in the group.
    ListView popup;
    // The row inside has no groupId of its own; only the root of this list, the group, carries
    // one.
    popup.level = 1;
    popup.root = &withDefault;
    EXPECT_TRUE(PlvArrange::IsGroupRowAt(popup, 0));
    EXPECT_FALSE(Has(EntriesOf(popup, withDefault, 0), ProgramsViewImpl::CmdStartByDefault));
    EXPECT_FALSE(PlvArrange::IsGroupRowAt(PlvList::ResultsView, 0));
}

TEST_F(ItemMenu, StartByDefaultIsGreyedOrAbsentWhereNoDefaultCanBe)
{
    const std::wstring marker = PlvTestSupport::BuiltProgram(L"plv_marker.exe");
    const std::wstring nested = Shortcut(L"PlvFxMenu\\Tool.lnk", marker);
    const std::wstring top = Shortcut(L"PlvFxTop.lnk", marker);
    // Four places for a path: inside a subfolder of the user root, directly in the root, a folder
    // instead of a program, and a path outside the Programs roots. In this order the entry is
    // enabled, greyed, greyed and absent, as the cases below expect.
    ListItem programs = Folder({Row(L"Tool", nested), Row(L"Top", top),
                                Row(L"Sub", user + L"\\PlvFxMenu\\Sub", KindEntry, true),
                                Row(L"Elsewhere", temp.Path() + L"\\x.exe")});
    struct Case {
        int row;
        bool present;
        bool greyed;
    } cases[] = {{0, true, false}, {1, true, true}, {2, true, true}, {3, false, false}};
    for (const Case& c : cases) {
        Entries entries = EntriesOf(PlvList::MainView, programs, c.row);
        const PlvMenu::Entry* entry = PlvMenu::Find(entries, ProgramsViewImpl::CmdStartByDefault);
        ASSERT_EQ(entry != nullptr, c.present) << c.row << ": " << IdsText(entries);
        if (entry) {
            EXPECT_EQ(entry->greyed, c.greyed) << c.row;
        }
    }
    // The Windows-folders list never offers it.
    EXPECT_FALSE(Has(EntriesOf(PlvList::FoldersView, programs, 0), ProgramsViewImpl::CmdStartByDefault));
}

// Each row stands for one kind of path: a web address, a store app, a shell name, a shortcut with
// a missing target and a working shortcut. Entries that need a file must be absent for the first
// three.
TEST_F(ItemMenu, WhatAnItemOffersFollowsWhatItsPathIs)
{
    const std::wstring marker = PlvTestSupport::BuiltProgram(L"plv_marker.exe");
    // The link file itself exists and only its target is missing, so its folder and its properties
    // can still be opened while the target entry is greyed.
    const std::wstring missing = Shortcut(L"PlvFxMenu\\Gone.lnk", L"C:\\plv-no-such-folder\\gone.exe");
    const std::wstring plain = Shortcut(L"PlvFxMenu\\Tool.lnk", marker);
    ListItem programs = Folder({Row(L"Web", L"https://example.com/"),
                                Row(L"App", L"shell:AppsFolder\\Vendor.App_abc!Main"),
                                Row(L"Control", L"::{26EE0668-A00A-44D7-9371-BEB064C98683}"), Row(L"Gone", missing),
                                Row(L"Tool", plain)});
    using namespace ProgramsViewImpl;
    const UINT runAsAndFolders[] = {CmdRunAs, CmdOpenTarget, CmdOpenFolder, CmdCopyPath};

    Entries web = EntriesOf(PlvList::MainView, programs, 0);
    for (UINT id : runAsAndFolders)
        EXPECT_FALSE(Has(web, id)) << id;
    for (UINT id : {static_cast<UINT>(CmdPin), static_cast<UINT>(CmdShortcutKey), static_cast<UINT>(CmdUninstall)})
        EXPECT_FALSE(Has(web, id)) << id;
    EXPECT_TRUE(ProgramsViewImpl::MenuValuesFor(PlvList::MainView, 0).web); // so no shell entries either

    Entries app = EntriesOf(PlvList::MainView, programs, 1);
    for (UINT id : runAsAndFolders)
        EXPECT_FALSE(Has(app, id)) << id;
    // A store app can be pinned although it has no file path. The label says pin rather than
    // unpin, since no left panel row holds it.
    EXPECT_EQ(Label(app, CmdPin), PlvLang::Translate(L"Pin in PL&V"));
    EXPECT_TRUE(Has(app, CmdHide)) << IdsText(app);
    EXPECT_FALSE(Has(app, CmdProperties));

    Entries shell = EntriesOf(PlvList::MainView, programs, 2);
    for (UINT id : runAsAndFolders)
        EXPECT_FALSE(Has(shell, id)) << id;
    EXPECT_FALSE(Has(shell, CmdPin));
    EXPECT_FALSE(Has(shell, CmdShortcutKey)); // no app actions for a shell name
    EXPECT_FALSE(Has(shell, CmdRename));      // it lies outside the Programs folders: no item key

    Entries gone = EntriesOf(PlvList::MainView, programs, 3);
    // ASSERT, because the next line reads through the result of Find, which is null for an absent
    // entry.
    ASSERT_TRUE(Has(gone, CmdOpenTarget)) << IdsText(gone);
    EXPECT_TRUE(PlvMenu::Find(gone, CmdOpenTarget)->greyed);
    // A .lnk path gets this label; an .exe path gets "Open &Containing Folder", as the pin test
    // below shows.
    EXPECT_EQ(Label(gone, CmdOpenFolder), PlvLang::Translate(L"Open Short&cut Folder"));
    EXPECT_TRUE(Has(gone, CmdProperties));

    Entries tool = EntriesOf(PlvList::MainView, programs, 4);
    EXPECT_FALSE(PlvMenu::Find(tool, CmdOpenTarget)->greyed);
    EXPECT_TRUE(Has(tool, CmdShortcutKey));
    // The item menu's order: schedule, the run-as block, a separator, the pin entry.
    std::vector<UINT> ids = PlvMenu::Ids(tool);
    // Gives the position of an id in the menu. An absent id gets ids.size(), which is past every
    // real position, so it fails whenever it stands on the left of EXPECT_LT.
    auto at = [&](UINT id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    EXPECT_LT(at(CmdSchedule), at(CmdOpenTarget));
    EXPECT_LT(at(CmdCopyPath), at(CmdPin));
    EXPECT_LT(at(CmdPin), at(CmdShortcutKey));
    EXPECT_LT(at(CmdShortcutKey), at(CmdRename));
}

TEST_F(ItemMenu, AnAmpersandInANameShowsAsItStands)
{
    // Every "&" is doubled, so a pair becomes four. Windows menus take a single one as the mark of
    // the access key and show a doubled one as one character.
    EXPECT_EQ(PlvText::MenuEscape(L"A&B && C"), L"A&&B &&&& C");
    const std::wstring tool = Shortcut(L"PlvFxMenu\\Tool.lnk", PlvTestSupport::BuiltProgram(L"plv_marker.exe"));
    ListItem programs = Folder({Row(L"Fish & Chips", tool)});
    Entries entries = EntriesOf(PlvList::MainView, programs, 0);
    // Only the inserted name is escaped; the single "&" of the template has to survive as the
    // access key.
    EXPECT_EQ(Label(entries, ProgramsViewImpl::CmdSchedule), PlvLang::Format(L"Sche&dule %1 Task...", L"Fish && Chips"));

    // A chosen Windows folder of the left panel, shown under a name with "&".
    std::vector<std::wstring> ids = PlvWinFolders::ChosenIds();
    ASSERT_FALSE(ids.empty());
    ListItem folder;
    ASSERT_TRUE(PlvWinFolders::ItemForId(ids[0], folder));
    // Only the shown name changes. The rest stays as ItemForId filled it, so the row is still
    // recognised as a chosen Windows folder and offers its removal.
    folder.name = L"Mine & Yours";
    ListItem windows = Folder({folder});
    Entries panel = EntriesOf(PlvList::FoldersView, windows, 0);
    EXPECT_EQ(Label(panel, ProgramsViewImpl::CmdRemoveWindowsFolder), PlvLang::Format(L"R&emove %1", L"Mine && Yours"));
    EXPECT_FALSE(Has(panel, ProgramsViewImpl::CmdRename)); // never the programs list's own entries
}

TEST_F(ItemMenu, CollectionEntriesActOnTheStoredCollection)
{
    using namespace ProgramsViewImpl;
    const std::wstring tool = Shortcut(L"PlvFxMenu\\Tool.lnk", PlvTestSupport::BuiltProgram(L"plv_marker.exe"));
    ListItem programs = Folder({Row(L"Tool", tool)});
    EXPECT_TRUE(Has(EntriesOf(PlvList::MainView, programs, 0), CmdAddToCollection));

    CollectionSource source;
    source.path = tool;
    std::wstring id;
    ASSERT_TRUE(PlvCollections::Create(L"Fish & Chips", {source}, id));
    // The row lies in the programs list, so its values name no collection. Filling in the id and
    // name by hand makes them describe a row seen inside one.
    ItemMenuValues values = MenuValuesFor(PlvList::MainView, 0);
    values.collectionId = id;
    values.collectionName = PlvCollections::NameOf(id);
    // EntriesOf would compute the values afresh and lose the collection, so the entries are built
    // from the changed values directly.
    Entries inside = ItemMenuEntries(PlvList::MainView, 0, values);
    EXPECT_EQ(Label(inside, CmdRemoveFromCollection), PlvLang::Format(L"Remove from %1", L"Fish && Chips"));
    EXPECT_TRUE(Has(inside, CmdRenameInCollection));
    EXPECT_FALSE(Has(inside, CmdRestoreInCollection)); // the item has no name of its own yet

    RunItemMenuCommand(CmdRemoveFromCollection, values);
    Collection after;
    ASSERT_TRUE(PlvCollections::Read(id, after));
    // Removing the last item leaves an empty collection that can still be read, not a deleted one.
    EXPECT_TRUE(after.sources.empty());
    EXPECT_TRUE(messages.empty());

    ASSERT_TRUE(PlvCollections::Delete(id));
    // The values still hold the id of the deleted collection, as an open menu would if the
    // collection vanished meanwhile. The command must say so with a single message.
    RunItemMenuCommand(CmdRemoveFromCollection, values);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], PlvLang::Translate(L"This collection is gone; nothing was changed."));
}

TEST_F(ItemMenu, ChosenItemActionsWriteTheirListsOrSayNothingWasChanged)
{
    const std::wstring tool = Shortcut(L"PlvFxMenu\\Tool.lnk", PlvTestSupport::BuiltProgram(L"plv_marker.exe"));
    ListItem programs = Folder({Row(L"Tool", tool)});
    PlvList::MainView.root = &programs;
    // Two lists with a user order; sorting one drops only its own lines.
    ASSERT_TRUE(PlvArrange::WriteOrder({{L"PlvFxMenu\\Tool.lnk", L"PlvFxMenu", L"", L"", 0},
                                        {L"Other.lnk", L"", L"", L"", 0}}));

    chosen = ProgramsViewImpl::CmdHide;
    ProgramsViewImpl::ShowItemMenu(PlvList::MainView, 0, {0, 0});
    // The hidden list stores the path relative to the user root, extension included, not the full
    // path.
    EXPECT_EQ(PlvCustom::ReadHidden(), std::vector<std::wstring>{L"PlvFxMenu\\Tool.lnk"});

    chosen = ProgramsViewImpl::CmdByName;
    ProgramsViewImpl::ShowItemMenu(PlvList::MainView, 0, {0, 0});
    EXPECT_TRUE(PlvCustom::SortedByName(L"PlvFxMenu"));
    std::vector<PlvArrange::OrderLine> order = PlvArrange::ReadOrder();
    // The line of the PlvFxMenu folder is gone and the one whose folder is empty, the top level,
    // remains. ASSERT guards the order[0] below.
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0].key, L"Other.lnk");
    chosen = ProgramsViewImpl::CmdFoldersFirst;
    ProgramsViewImpl::ShowItemMenu(PlvList::MainView, 0, {0, 0});
    EXPECT_FALSE(PlvCustom::SortedByName(L"PlvFxMenu"));
    EXPECT_TRUE(messages.empty());

    // Refused writes leave the lists and say so.
    ASSERT_TRUE(PlvCustom::Unhide(L"PlvFxMenu\\Tool.lnk"));
    // A hook that returns true refuses the write, here for whichever list is passed. The item was
    // made visible again just before, so that the refused CmdHide has a change to make.
    PlvCustom::SetRefuseListWrite([](const wchar_t*) { return true; });
    // Each command must give exactly one message, even CmdRestoreName for an item without a name
    // of its own and CmdFoldersFirst for a folder that is not sorted by name.
    for (UINT id : {ProgramsViewImpl::CmdRestoreName, ProgramsViewImpl::CmdHide, ProgramsViewImpl::CmdFoldersFirst,
                    ProgramsViewImpl::CmdByName}) {
        messages.clear();
        chosen = id;
        ProgramsViewImpl::ShowItemMenu(PlvList::MainView, 0, {0, 0});
        EXPECT_EQ(messages, std::vector<std::wstring>{PlvLang::Translate(PlvDefaults::SaveFailedText)}) << id;
    }
    // CmdByName came last in the loop, so this shows that its refused write left no trace.
    EXPECT_FALSE(PlvCustom::SortedByName(L"PlvFxMenu"));
    PlvCustom::SetRefuseListWrite(nullptr);

    // Start by default: the refusal is told, not passed over.
    PlvDefaults::SetRefuseChange([](const wchar_t*, const std::wstring&) { return true; });
    messages.clear();
    chosen = ProgramsViewImpl::CmdStartByDefault;
    ProgramsViewImpl::ShowItemMenu(PlvList::MainView, 0, {0, 0});
    EXPECT_EQ(messages, std::vector<std::wstring>{PlvLang::Translate(PlvDefaults::SaveFailedText)});
    EXPECT_FALSE(PlvDefaults::IsExplicitDefault(L"PlvFxMenu\\Tool.lnk"));
    PlvDefaults::SetRefuseChange(nullptr);
    messages.clear();
    // chosen is still CmdStartByDefault, so this repeats the refused choice with the hook gone;
    // now it succeeds silently.
    ProgramsViewImpl::ShowItemMenu(PlvList::MainView, 0, {0, 0});
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(PlvDefaults::IsExplicitDefault(L"PlvFxMenu\\Tool.lnk"));
    // posted is not cleared anywhere in this test, unlike messages, so the check covers all the
    // commands above.
    EXPECT_TRUE(posted.empty()); // none of these hides the menu
}

TEST_F(ItemMenu, ThePinEntryFindsTheLeftPanelRowInAnyLetterCase)
{
    // No file is created here; the row is found by comparing path texts alone.
    const std::wstring path = temp.Path() + L"\\Pinned.exe";
    std::wstring other = path;
    CharUpperW(other.data());
    // -1 means that no left panel row holds the path.
    EXPECT_EQ(ProgramsViewImpl::MakeItemActs(other, false).pinnedRow, -1);
    // The spacer in front makes the expected index 1, which shows that pinnedRow counts all stored
    // rows and not just the files.
    std::vector<PlvLeftUser::Row> rows = {{PlvLeftUser::RowSpace, L"", L""},
                                          {PlvLeftUser::RowFile, L"Pinned", path}};
    ASSERT_TRUE(PlvLeftUser::WriteRows(rows));
    ProgramsViewImpl::ItemActs acts = ProgramsViewImpl::MakeItemActs(other, false);
    EXPECT_EQ(acts.pinnedRow, 1);
    Entries entries;
    ProgramsViewImpl::AddRunAsEntries(entries, acts, true);
    EXPECT_EQ(Label(entries, ProgramsViewImpl::CmdPin), PlvLang::Translate(L"Unpin from PL&V"));
    Entries without;
    // The last argument decides whether the pin entry is added; the same acts without it still
    // give the folder entry.
    ProgramsViewImpl::AddRunAsEntries(without, acts, false);
    EXPECT_FALSE(Has(without, ProgramsViewImpl::CmdPin));
    EXPECT_EQ(Label(without, ProgramsViewImpl::CmdOpenFolder), PlvLang::Translate(L"Open &Containing Folder"));
}

} // namespace

namespace {

TEST_F(ItemMenu, ThePropertiesDialogTellsARefusedDefaultWithItsOtherChanges)
{
    const std::wstring tool = Shortcut(L"PlvFxMenu\\Tool.lnk", PlvTestSupport::BuiltProgram(L"plv_marker.exe"));
    ListItem programs = Folder({Row(L"Tool", tool)});
    PlvList::MainView.root = &programs;
    // Read once and used for both saves: the key still finds the item after its shown name has
    // changed.
    ProgramsViewImpl::ItemMenuValues values = ProgramsViewImpl::MenuValuesFor(PlvList::MainView, 0);
    // Setting a default has to be possible and not yet done, or the refusal below would prove
    // nothing.
    ASSERT_TRUE(values.canDefault);
    ASSERT_FALSE(values.isDefault);
    PlvCustom::EntryProperties entry;
    entry.shownName = L"My Tool";
    entry.startByDefault = true;

    PlvDefaults::SetRefuseChange([](const wchar_t*, const std::wstring&) { return true; });
    // The result is false as soon as one part fails, but the parts are independent: the refused
    // default neither stops nor undoes the new name.
    EXPECT_FALSE(ProgramsViewImpl::SavePropertiesChanges(values, entry));
    EXPECT_EQ(PlvCustom::ShownNameFor(values.key), L"My Tool"); // what could be written stays written
    EXPECT_FALSE(PlvDefaults::IsExplicitDefault(values.key));
    PlvDefaults::SetRefuseChange(nullptr);

    // Goes back to the name of the shortcut itself. startByDefault is still true from above, so
    // this save asks for the default again, this time without the refusal.
    entry.shownName = L"Tool";
    EXPECT_TRUE(ProgramsViewImpl::SavePropertiesChanges(values, entry));
    EXPECT_TRUE(PlvDefaults::IsExplicitDefault(values.key));
}

} // namespace
