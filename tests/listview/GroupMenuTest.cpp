// The group, separator-line and extra entries of the item menu, read as data and run against
// the registry's stores, with the menu tracking, the boxes and the dialogs replaced by the test.
#include "base/Text.h"
#include "listview/GroupMenu.h"
#include "listview/ItemMenu.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "programs/Arrange.h"
#include "programs/ListSettings.h"

#include "Support.h"
#include "tests/programs/RowLetters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace PlvRowLetters;
using namespace ProgramsViewImpl;
using Entries = std::vector<PlvMenu::Entry>;
using Tokens = std::vector<std::wstring>;

// The refusal tests compare the whole messages list with this text, which also proves that the box
// came up once and not twice.
const wchar_t NotSaved[] = L"The group could not be saved in the registry; nothing was changed.";

// Flattens a menu so that ids, order and greying compare as one string. A greyed 43, a plain 46
// and a separator give "43g 46 - "; the trailing space belongs to the expected texts.
std::string IdsText(const Entries& entries)
{
    std::string text;
    for (const PlvMenu::Entry& entry : entries)
        text += entry.separator ? "- " : std::to_string(entry.id) + (entry.greyed ? "g " : " ");
    return text;
}

// Puts a space between tokens but not around them, so an empty list gives an empty string and a
// mismatch prints readably.
std::string Joined(const Tokens& tokens)
{
    std::string text;
    for (const std::wstring& token : tokens)
        text += (text.empty() ? "" : " ") + PlvTestSupport::Printable(token);
    return text;
}

// A true result refuses the write. Both arguments are ignored, so while this is installed every
// write that consults it fails, which opens the error paths.
bool RefuseAll(const std::wstring&, const std::wstring&)
{
    return true;
}

// The fixture stands in for the user: the installed callbacks record what they were shown in the
// members below and answer from chosen, answer and typedName. They capture this, so TearDown has
// to uninstall them before the fixture goes away.
class GroupMenu : public testing::Test {
protected:
    void SetUp() override
    {
        // Tests count stored groups and compare whole orders, so values left by an earlier test
        // would break them.
        PlvTestSupport::ResetProgramKey();
        tree.userRoot = UserRoot;
        tree.commonRoot = CommonRoot;
        // These globals point into the fixture's own tree. Show replaces the children but leaves
        // the root in place, so the pointers stay valid between calls.
        PlvList::CurrentTree = &tree;
        PlvList::MainView.root = &tree.root;
        MenuPlatform platform;
        // No menu opens: the chosen command comes back at once, and 0 stands for closing the menu
        // without a choice. A null menu records -1, which differs from a menu with no entries.
        platform.track = [this](HMENU menu, HWND, POINT) {
            tracked = menu ? GetMenuItemCount(menu) : -1;
            return chosen;
        };
        platform.message = [this](const std::wstring& text, UINT) { messages.push_back(text); };
        platform.askYesNoYesFirst = [this](const std::wstring& text) {
            questions.push_back(text);
            return answer;
        };
        SetMenuPlatform(platform);
        PlvArrange::GroupDialogs dialogs;
        // An empty typedName plays the cancelled dialog. The prompt and the offered names are
        // recorded in that case too.
        dialogs.chooseName = [this](const std::wstring& prompt, const std::vector<std::wstring>& names,
                                    std::wstring& name) {
            prompts.push_back(prompt);
            shownNames = names;
            name = typedName;
            return !typedName.empty();
        };
        dialogs.editGroup = [this](const std::wstring& id) { edited.push_back(id); };
        PlvArrange::SetGroupDialogs(dialogs);
    }
    void TearDown() override
    {
        // The refusal and the callbacks are global and would reach into the next test. The view
        // pointers are cleared here because the tree they point to is destroyed after TearDown.
        PlvArrange::SetRefuseWrite(nullptr);
        PlvArrange::SetGroupDialogs({});
        SetMenuPlatform({});
        PlvList::MainView.root = nullptr;
        PlvList::CurrentTree = nullptr;
        PlvList::CascadeRoot = nullptr;
    }

    // The programs list shows these rows.
    void Show(const std::wstring& letters) { tree.root.children = ListOf(letters).children; }

    // Building the entries also records the leading rows that a later line command works on, so
    // some tests call this for that effect and drop the result.
    Entries GroupEntries(const ListView& list, int row)
    {
        Entries entries;
        PlvArrange::AddGroupMenuEntries(entries, list, row);
        return entries;
    }

    // Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. After
    // a failure the id may be empty.
    std::wstring MakeGroup(const std::wstring& name, const Tokens& keys)
    {
        std::wstring id;
        EXPECT_TRUE(PlvArrange::CreateGroup(name, L"", keys, L"", L"", -1, id));
        return id;
    }

    ProgramsTree tree;
    UINT chosen = 0;
    int tracked = 0;
    // The default is No, so a question that a test did not plan for does not ungroup anything.
    int answer = IDNO;
    std::wstring typedName;
    std::vector<std::wstring> messages, questions, prompts, shownNames, edited;
};

TEST_F(GroupMenu, LeadingGroupRowsOfferLinesAboveAndBelowExceptAtTheEndsAndBesideALine)
{
    // Entries 43 and 44 are the line entries. In "gggep" row 1 has a group on both sides, so both
    // are enabled; in "glgep" row 0 has nothing above and a line below, so both are grey.
    struct Case {
        const wchar_t* rows;
        int row;
        const char* ids; // in order; g: greyed
    } cases[] = {
        {L"glgep", 0, "43g 44g 46 27 - "}, // first row; a line below
        {L"glgep", 2, "43g 44g 46 27 - "}, // a line above; last leading row
        {L"gggep", 1, "43 44 46 27 - "},
        {L"pgep", 1, "46 27 - "},          // not leading: no line entries
        {L"glgep", 1, ""},                  // a line has no group entries
        {L"glgep", 4, ""},
        {L"glgep", 5, ""},                  // outside the rows
    };
    for (const Case& c : cases) {
        Show(c.rows);
        EXPECT_EQ(IdsText(GroupEntries(PlvList::MainView, c.row)), c.ids) << PlvTestSupport::Printable(c.rows)
                                                                           << " row " << c.row;
    }
    // The same rows and index gave "43 44 46 27 - " above. With the setting off no rows count as
    // leading, so the two line entries go while the others stay.
    ASSERT_TRUE(PlvSettings::SetGroupsFirst(false));
    Show(L"gggep");
    EXPECT_EQ(IdsText(GroupEntries(PlvList::MainView, 1)), "46 27 - ") << "no head while GroupsFirst is off";
}

TEST_F(GroupMenu, SavingTheOrderDropsLinesThatLeadDoubleOrTrail)
{
    // In the first case the opening line goes, the two lines in the middle become one and the
    // closing line goes, leaving group 1, line, group 2.
    struct Case {
        Tokens given;
        Tokens stored;
    } cases[] = {
        {{L"line", L"group:1", L"line", L"line", L"group:2", L"line"}, {L"group:1", L"line", L"group:2"}},
        {{L"group:1", L"line", L"line", L"group:3"}, {L"group:1", L"line", L"group:3"}}, // group 2 removed
        {{L"group:1", L"Line", L"group:2"}, {L"group:1", L"Line", L"group:2"}},         // exact tokens only
        {{L"line"}, {}},
    };
    for (const Case& c : cases) {
        // A different order is stored before each case, so a save that wrote nothing would leave
        // group:9 behind and fail the comparison.
        ASSERT_TRUE(PlvArrange::WriteGroupOrder(L"", {L"group:9"}));
        EXPECT_TRUE(PlvArrange::SaveGroupOrder(L"", c.given)) << Joined(c.given);
        EXPECT_EQ(Joined(PlvArrange::ReadGroupOrder(L"")), Joined(c.stored)) << Joined(c.given);
    }
    // Reading the order back gives an empty list whether the value is missing or empty, so the
    // registry is asked directly. The order saved under an empty list key is looked up as the
    // value named ".".
    HKEY key = nullptr;
    bool present = false;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\Programs\\GroupOrder", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        present = RegQueryValueExW(key, L".", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    EXPECT_FALSE(present) << "an order of lines alone deletes the value";
    PlvArrange::SetRefuseWrite(RefuseAll);
    EXPECT_FALSE(PlvArrange::SaveGroupOrder(L"", {L"group:1"}));
}

TEST_F(GroupMenu, LineCommandsInsertIntoTheHeadAsTheMenuSawIt)
{
    Show(L"ggep");
    // The rows' group ids are their index plus one, which is why the commands below pass id 1 for
    // row 0 and id 2 for row 1.
    ASSERT_EQ(Joined(PlvArrange::LeadingRowTokens(PlvList::MainView)), "group:1 group:2");
    // Called for its effect: it records group 1 and group 2 as the head before the rows change.
    GroupEntries(PlvList::MainView, 0);
    // A new tree arriving while the menu was open does not move the line.
    Show(L"pp");
    EXPECT_TRUE(PlvArrange::RunGroupCommand(CmdLineBelow, L"1", L"g0", L""));
    EXPECT_EQ(Joined(PlvArrange::ReadGroupOrder(L"")), "group:1 line group:2");
    EXPECT_TRUE(messages.empty());

    // Above the first row, the line would lead: nothing is stored for it. (The store as these
    // rows show it: a line stored and not shown would be another copy's, and kept.)
    ASSERT_TRUE(PlvArrange::WriteGroupOrder(L"", {L"group:1", L"group:2"}));
    Show(L"ggep");
    GroupEntries(PlvList::MainView, 0);
    // The command still returns true: the result says that it was recognized, not that the store
    // changed.
    EXPECT_TRUE(PlvArrange::RunGroupCommand(CmdLineAbove, L"1", L"g0", L""));
    EXPECT_EQ(Joined(PlvArrange::ReadGroupOrder(L"")), "group:1 group:2");

    // Above the second row the line would fall between the groups, so this order does need a
    // write. The refusal leaves the store as it was and brings up the box.
    GroupEntries(PlvList::MainView, 1);
    PlvArrange::SetRefuseWrite(RefuseAll);
    EXPECT_TRUE(PlvArrange::RunGroupCommand(CmdLineAbove, L"2", L"g1", L""));
    EXPECT_EQ(Joined(PlvArrange::ReadGroupOrder(L"")), "group:1 group:2");
    EXPECT_EQ(messages, std::vector<std::wstring>{NotSaved});

    // False tells the caller that the command belongs to another handler.
    EXPECT_FALSE(PlvArrange::RunGroupCommand(CmdRemoveExtra, L"1", L"g0", L"")) << "not a group command";
}

TEST_F(GroupMenu, TheLinesOwnMenuRemovesThatLine)
{
    // The line is row 1, between groups 1 and 3. The stored order has to match the rows, because
    // the row index decides which line goes.
    Show(L"glgep");
    ASSERT_TRUE(PlvArrange::WriteGroupOrder(L"", {L"group:1", L"line", L"group:3"}));
    chosen = 0;
    EXPECT_TRUE(PlvArrange::LineMenu(PlvList::MainView, 1, POINT{5, 5}));
    EXPECT_EQ(tracked, 1) << "one entry";
    EXPECT_EQ(Joined(PlvArrange::ReadGroupOrder(L"")), "group:1 line group:3") << "closed without a choice";

    chosen = CmdRemoveLine;
    // The removal command is already chosen here, so it is the row check that keeps the store
    // unchanged: row 0 is a group, not a line.
    EXPECT_TRUE(PlvArrange::LineMenu(PlvList::MainView, 0, POINT{5, 5})) << "a group row's index";
    EXPECT_EQ(Joined(PlvArrange::ReadGroupOrder(L"")), "group:1 line group:3");
    EXPECT_TRUE(PlvArrange::LineMenu(PlvList::MainView, 1, POINT{5, 5}));
    EXPECT_EQ(Joined(PlvArrange::ReadGroupOrder(L"")), "group:1 group:3");
    EXPECT_TRUE(messages.empty());
}

TEST_F(GroupMenu, NamesShowTheirAmpersandsAndUngroupAsksWithTheNameAsItIs)
{
    const std::wstring id = MakeGroup(L"R&D", {L"p1", L"p2"});
    Show(L"pp");
    // The row is tied to the stored group by hand, since Show knows nothing of the id that
    // MakeGroup returned.
    tree.root.children[0].groupId = id;
    tree.root.children[0].groupName = L"R&D";
    Entries entries = GroupEntries(PlvList::MainView, 0);
    // In a menu label a single ampersand marks the access key, so the one in the name is doubled.
    // The question box further down shows plain text and keeps it single.
    EXPECT_EQ(PlvMenu::Find(entries, CmdEditGroup)->label, L"&Edit R&&D...");
    EXPECT_EQ(PlvMenu::Find(entries, CmdUngroup)->label, L"Un&group R&&D...");

    // The pop-up points at this copy, so the copy has to outlive it. Level 1 makes the list a
    // pop-up, where a row is offered removal from its group.
    ListItem group = tree.root.children[0];
    group.children = ListOf(L"pp").children;
    ListView popup;
    popup.level = 1;
    popup.root = &group;
    EXPECT_EQ(PlvMenu::Find(GroupEntries(popup, 1), CmdRemoveFromGroup)->label, L"Remove from R&&D");

    answer = IDNO;
    EXPECT_TRUE(PlvArrange::RunGroupCommand(CmdUngroup, id, L"R&D", L""));
    EXPECT_EQ(questions, std::vector<std::wstring>{L"Ungroup \"R&D\"?\n\nIts items show again where they were."});
    EXPECT_EQ(PlvArrange::ReadGroups().size(), 1u) << "No changes nothing";
    EXPECT_TRUE(messages.empty());

    answer = IDYES;
    // Yes is answered, but the write is refused: the group is still stored and the user is told.
    // Once the refusal is lifted, the same command removes it.
    PlvArrange::SetRefuseWrite(RefuseAll);
    EXPECT_TRUE(PlvArrange::RunGroupCommand(CmdUngroup, id, L"R&D", L""));
    EXPECT_EQ(PlvArrange::ReadGroups().size(), 1u);
    EXPECT_EQ(messages, std::vector<std::wstring>{NotSaved});
    PlvArrange::SetRefuseWrite(nullptr);
    EXPECT_TRUE(PlvArrange::RunGroupCommand(CmdUngroup, id, L"R&D", L""));
    EXPECT_TRUE(PlvArrange::ReadGroups().empty());

    // Editing just hands the id to the dialog callback; no group 4 is stored here, and the id
    // arrives all the same.
    EXPECT_TRUE(PlvArrange::RunGroupCommand(CmdEditGroup, L"4", L"x", L""));
    EXPECT_EQ(edited, std::vector<std::wstring>{L"4"});
}

TEST_F(GroupMenu, StartByDefaultInAGroupsPopupIsCheckedForTheDefaultAndChoosingItClearsIt)
{
    const std::wstring id = MakeGroup(L"Tools", {L"p0", L"p1", L"p2"});
    ListItem group = RowOf(L'g', 0);
    group.groupId = id;
    group.children = ListOf(L"ppp").children;
    // The group row takes the path of its second child, and this match makes row 1 the checked
    // default in the loop below.
    group.path = group.children[1].path;
    ListView popup;
    popup.level = 1;
    popup.root = &group;
    for (int row = 0; row < 3; row++) {
        Entries entries = GroupEntries(popup, row);
        EXPECT_EQ(IdsText(entries), "28 29 - ");
        EXPECT_EQ(PlvMenu::Find(entries, CmdGroupDefault)->checked, row == 1) << row;
    }

    // Reads the group from the registry at each call, so the checks see what was stored and not a
    // cached copy.
    auto defaultKey = [&] {
        PlvArrange::Group read;
        EXPECT_TRUE(PlvArrange::ReadGroup(id, read));
        return read.defaultKey;
    };
    EXPECT_TRUE(PlvArrange::RunGroupCommand(CmdGroupDefault, id, L"Tools", L"p1"));
    EXPECT_EQ(defaultKey(), L"p1");
    // The command is a toggle: a key equal to the stored default clears it, another key replaces
    // it. P1 equals p1 because case is ignored, so the default becomes empty.
    EXPECT_TRUE(PlvArrange::RunGroupCommand(CmdGroupDefault, id, L"Tools", L"P1")) << "the same key in other case";
    EXPECT_EQ(defaultKey(), L"");
    EXPECT_TRUE(PlvArrange::RunGroupCommand(CmdGroupDefault, id, L"Tools", L"p2"));
    EXPECT_EQ(defaultKey(), L"p2");

    // p2 is the default at this point. Taking it out of the group must clear the default as well,
    // or the group would start an item it no longer holds.
    EXPECT_TRUE(PlvArrange::RunGroupCommand(CmdRemoveFromGroup, id, L"Tools", L"p2"));
    PlvArrange::Group read;
    ASSERT_TRUE(PlvArrange::ReadGroup(id, read));
    EXPECT_EQ(Joined(read.items), "p0 p1");
    EXPECT_EQ(read.defaultKey, L"");
    EXPECT_TRUE(messages.empty());

    PlvArrange::SetRefuseWrite(RefuseAll);
    EXPECT_TRUE(PlvArrange::RunGroupCommand(CmdRemoveFromGroup, id, L"Tools", L"p1"));
    EXPECT_EQ(messages, std::vector<std::wstring>{NotSaved});
}

TEST_F(GroupMenu, ExtrasOfferTheirRemovalAndGroupableRowsAddToGroup)
{
    Show(L"pxg");
    // The extra id makes row 1 an extra item. The same id is stored below, so that the removal
    // command has something to delete.
    tree.root.children[1].extraId = L"5";
    tree.root.children[1].name = L"A&B";
    ASSERT_TRUE(PlvArrange::WriteExtra({L"5", L"D:\\a.exe", L"", L"", L"", -1}));
    // Row 0 can be grouped, row 1 is the extra, row 2 is a group, and row 3 lies past the last row
    // and must get no entry.
    struct Case {
        int row;
        const char* extra;
        bool group;
    } cases[] = {{0, "", true}, {1, "30 - ", false}, {2, "", false}, {3, "", false}};
    for (const Case& c : cases) {
        Entries extra, group;
        PlvArrange::AddRemoveExtraMenuEntry(extra, PlvList::MainView, c.row);
        PlvArrange::AddGroupMenuEntry(group, PlvList::MainView, c.row);
        EXPECT_EQ(IdsText(extra), c.extra) << c.row;
        EXPECT_EQ(IdsText(group), c.group ? "31 " : "") << c.row;
    }
    Entries extra;
    PlvArrange::AddRemoveExtraMenuEntry(extra, PlvList::MainView, 1);
    EXPECT_EQ(extra[0].label, L"R&emove A&&B from PLV");

    PlvArrange::SetRefuseWrite(RefuseAll);
    // The refused removal returns true, keeps the extra and shows its own message, which differs
    // from the one for groups.
    EXPECT_TRUE(PlvArrange::RemoveExtraCommand(CmdRemoveExtra, L"5"));
    EXPECT_EQ(PlvArrange::ReadExtras().size(), 1u);
    EXPECT_EQ(messages,
              std::vector<std::wstring>{L"The item could not be removed from the registry; nothing was changed."});
    PlvArrange::SetRefuseWrite(nullptr);
    EXPECT_TRUE(PlvArrange::RemoveExtraCommand(CmdRemoveExtra, L"5"));
    EXPECT_TRUE(PlvArrange::ReadExtras().empty());
    EXPECT_FALSE(PlvArrange::RemoveExtraCommand(CmdAddToGroup, L"5"));
}

TEST_F(GroupMenu, TheRequestNamesOneRowOrCountsTheRowsAndKeepsItsList)
{
    Show(L"ppfp");
    tree.root.children[0].name = L"Note&pad";
    // Rows -1 and 9 lie outside the four rows and are dropped. One row remains, so the prompt
    // names it instead of giving a count.
    PlvArrange::GroupRequest one = PlvArrange::GroupRequestFor(PlvList::MainView, {-1, 0, 9});
    EXPECT_EQ(one.prompt, L"Group \"Note&&pad\" as:");
    EXPECT_EQ(one.keys, Tokens{L"p0"});
    EXPECT_EQ(one.listKey, L"");

    // The keys keep the order in which the rows were passed, 3, 0, 1, and are not sorted by
    // position.
    PlvArrange::GroupRequest three = PlvArrange::GroupRequestFor(PlvList::MainView, {3, 0, 1});
    EXPECT_EQ(three.prompt, L"Group the 3 selected items as:");
    EXPECT_EQ(three.keys, (Tokens{L"p3", L"p0", L"p1"}));

    // In a folder's pop-up the list is the folder's.
    ListItem& folder = tree.root.children[2];
    folder.children = {RowOf(L'p', 0)};
    // The path lies below the folder's, so the key carries the folder's own key in front:
    // f2\inner.
    folder.children[0].path = folder.path + L"\\inner";
    ListView popup;
    popup.level = 1;
    popup.root = &folder;
    PlvList::CascadeRoot = &PlvList::MainView;
    PlvArrange::GroupRequest inner = PlvArrange::GroupRequestFor(popup, {0});
    EXPECT_EQ(inner.listKey, L"f2");
    EXPECT_EQ(inner.keys, Tokens{L"f2\\inner"});

    // Without a tree no key can be derived from the path. The row still yields an entry, so the
    // number of keys matches the number of rows.
    PlvList::CurrentTree = nullptr;
    PlvArrange::GroupRequest none = PlvArrange::GroupRequestFor(PlvList::MainView, {0});
    EXPECT_EQ(none.keys, Tokens{L""}) << "an empty key is kept";
}

TEST_F(GroupMenu, TheChosenNameGroupsTheRowsOrTellsWhyNot)
{
    Show(L"ppp");
    // Zeta is created first and so gets the lower id; a list sorted by name would show Alpha first
    // and fail below.
    MakeGroup(L"Zeta", {L"other"});
    MakeGroup(L"Alpha", {L"more"});
    typedName.clear(); // cancelled
    PlvArrange::AskGroupName(PlvArrange::GroupRequestFor(PlvList::MainView, {1}));
    EXPECT_EQ(prompts, std::vector<std::wstring>{L"Group \"p1\" as:"});
    EXPECT_EQ(shownNames, (Tokens{L"Zeta", L"Alpha"})) << "in the order of their ids";
    EXPECT_EQ(PlvArrange::ReadGroups().size(), 2u);

    // No group has this name, so a third one is created, holding the key of row 2.
    typedName = L"Work";
    EXPECT_TRUE(PlvArrange::AddToGroupCommand(CmdAddToGroup, PlvList::MainView, 2));
    std::vector<PlvArrange::Group> groups = PlvArrange::ReadGroups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[2].name, L"Work");
    EXPECT_EQ(Joined(groups[2].items), "p2");
    EXPECT_TRUE(messages.empty());

    typedName = L"Alpha"; // an existing group takes the rows
    // Alpha is at index 1, after Zeta. The new keys are appended behind "more" in the order of the
    // request.
    PlvArrange::AskGroupName(PlvArrange::GroupRequestFor(PlvList::MainView, {0, 1}));
    EXPECT_EQ(Joined(PlvArrange::ReadGroups()[1].items), "more p0 p1");

    PlvArrange::GroupRequest elsewhere = PlvArrange::GroupRequestFor(PlvList::MainView, {0});
    // The list key is replaced with one that matches no folder in the tree, and the request is
    // expected to end in the box.
    elsewhere.listKey = L"no such folder";
    PlvArrange::AskGroupName(elsewhere);
    EXPECT_EQ(messages, std::vector<std::wstring>{NotSaved});
    prompts.clear();
    PlvArrange::AskGroupName(PlvArrange::GroupRequest{});
    EXPECT_TRUE(prompts.empty()) << "no rows, no question";
}

TEST(GroupTip, ShowsRightOfTheItemOrLeftOfItNearTheWorkAreasRightEdge)
{
    // The gap is 8 pixels at 96 DPI and grows with it: 300 + 8 = 308, and at 144 DPI 300 + 12 =
    // 312. In the fourth case 808 + 400 passes 1000, so the tip goes left to 600 - 8 - 400 = 192.
    // In the last, 600 + 400 is exactly 1000 and still fits.
    const RECT work = {0, 0, 1000, 700};
    struct Case {
        RECT item;
        SIZE tip;
        int dpi;
        POINT place;
    } cases[] = {
        {{100, 50, 300, 70}, {400, 80}, 96, {308, 50}},
        {{100, 50, 300, 70}, {400, 80}, 144, {312, 50}},
        {{100, 50, 300, 70}, {400, 80}, 0, {308, 50}},    // no DPI counts as 96
        {{600, 50, 800, 70}, {400, 80}, 96, {192, 50}},   // beyond the right edge: left of the item
        {{100, 50, 800, 70}, {400, 80}, 96, {0, 50}},     // but never left of the work area
        {{300, 50, 592, 70}, {400, 80}, 96, {600, 50}},   // ends on the edge: stays right
    };
    for (const Case& c : cases) {
        POINT place = PlvArrange::GroupTipPlace(c.item, c.tip, work, c.dpi);
        EXPECT_EQ(place.x, c.place.x) << c.item.left << " " << c.dpi;
        // The top of the tip lines up with the top of the item in every case.
        EXPECT_EQ(place.y, c.place.y);
    }
}

} // namespace
