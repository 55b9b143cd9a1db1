// Group-row moves and ticked rows on hand-made programs lists without a window: where a dragged
// row may land, what a move of a leading group row stores, and which rows Shift and Ctrl tick.
#include "tests/programs/StartMenuFixture.h"

#include "listview/GroupDrag.h"
#include "listview/GroupMenu.h"
#include "listview/LeadingRows.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "panels/LeftUser.h"
#include "programs/Arrange.h"
#include "programs/ListSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ListItem Entry(const std::wstring& path, int32_t kind = KindEntry)
{
    ListItem item;
    item.name = path;
    item.path = path;
    item.kind = kind;
    return item;
}

ListItem GroupRow(const std::wstring& id)
{
    ListItem item;
    item.name = L"Group " + id;
    item.groupId = id;
    item.isFolder = true;
    return item;
}

class GroupDrag : public PlvFixture::StartMenuTest {
protected:
    void SetUp() override
    {
        PlvFixture::StartMenuTest::SetUp();
        PlvLeftUser::ForgetCache();
        user = PlvFixture::UserRoot();
        tree.userRoot = user;
        tree.commonRoot = PlvFixture::CommonRoot();
        tree.root.isFolder = true;
        PlvList::CurrentTree = &tree;
        PlvList::PlaceKey.clear();
        PlvArrange::SetShowBox([](const wchar_t*, UINT) {});
    }
    void TearDown() override
    {
        PlvArrange::ClearTicks();
        PlvArrange::ForgetList(PlvList::MainView);
        PlvArrange::ForgetList(other);
        PlvArrange::SetShowBox(nullptr);
        PlvList::MainView.root = nullptr;
        PlvList::CurrentTree = nullptr;
        PlvFixture::StartMenuTest::TearDown();
    }
    std::wstring Program(const wchar_t* name) const { return user + L"\\" + name; }
    // Group A, a line, group B, "End of Groups", then ordinary rows.
    void LeadingRowsThenPrograms()
    {
        tree.root.children = {GroupRow(L"A"),         Entry(L"", KindLine), GroupRow(L"B"),
                              Entry(L"", KindEndOfGroups), Entry(Program(L"One.lnk")), Entry(Program(L"Two.lnk")),
                              Entry(Program(L"Three.lnk"))};
        PlvList::MainView.root = &tree.root;
    }

    std::wstring user;
    ProgramsTree tree;
    ListView other;
};

TEST_F(GroupDrag, DroppedRowsKeepToTheirSideOfTheLeadingRows)
{
    LeadingRowsThenPrograms();
    ASSERT_EQ(PlvArrange::LeadingRowCount(PlvList::MainView), 3);
    ASSERT_EQ(PlvArrange::FirstOrdinaryRow(PlvList::MainView), 4);
    struct Case {
        int dragged;
        int to;
        int expected;
    } cases[] = {
        {0, 6, 3},   // a leading group row lands at most right after the last leading row
        {2, 1, 1},   // and moves freely among them
        {5, 1, 4},   // an ordinary row never lands among them nor above "End of Groups"
        {5, 6, 6},
        {0, -1, -1}, // no place stays no place
        {5, -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvArrange::ClampDropIndex(PlvList::MainView, c.dragged, c.to), c.expected)
            << c.dragged << " to " << c.to;

    // Without GroupsFirst nothing leads, and every place is open.
    ASSERT_TRUE(PlvSettings::SetGroupsFirst(false));
    EXPECT_EQ(PlvArrange::ClampDropIndex(PlvList::MainView, 5, 0), 0);
    EXPECT_EQ(PlvArrange::ClampDropIndex(PlvList::MainView, 0, 6), 6);
}

TEST_F(GroupDrag, MovingALeadingGroupRowStoresTheGroupOrderOnlyWhenItChanges)
{
    LeadingRowsThenPrograms();
    for (int to : {0, 1}) {
        EXPECT_TRUE(PlvArrange::MoveLeadingRow(PlvList::MainView, 0, to));
        EXPECT_TRUE(PlvArrange::ReadGroupOrder(L"").empty()) << "to " << to;
    }
    // Not a leading group row: the line, and an ordinary row.
    EXPECT_FALSE(PlvArrange::MoveLeadingRow(PlvList::MainView, 1, 3));
    EXPECT_FALSE(PlvArrange::MoveLeadingRow(PlvList::MainView, 5, 0));
    EXPECT_TRUE(PlvArrange::ReadGroupOrder(L"").empty());

    // Below "End of Groups" it goes last; the line left leading is not stored.
    EXPECT_TRUE(PlvArrange::MoveLeadingRow(PlvList::MainView, 0, 3));
    EXPECT_EQ(PlvArrange::ReadGroupOrder(L""), (std::vector<std::wstring>{L"group:B", L"group:A"}));
}

// A second running copy stored the order with its new group C after these rows were shown: the
// move here is carried onto that order, and C stays.
TEST_F(GroupDrag, MovingALeadingGroupRowKeepsWhatAnotherCopyStoredMeanwhile)
{
    LeadingRowsThenPrograms();
    ASSERT_TRUE(PlvArrange::WriteGroupOrder(L"", {L"group:A", L"line", L"group:B", L"group:C"}));
    EXPECT_TRUE(PlvArrange::MoveLeadingRow(PlvList::MainView, 2, 0));
    EXPECT_EQ(PlvArrange::ReadGroupOrder(L""),
              (std::vector<std::wstring>{L"group:B", L"group:A", L"line", L"group:C"}));
}

TEST_F(GroupDrag, MovingALeadingGroupRowLeavesNoOlderMoveToUndo)
{
    LeadingRowsThenPrograms();
    PlvArrange::KeepOrderForUndo({});
    PlvLeftUser::KeepUndo({});
    ASSERT_TRUE(PlvArrange::CanUndoOrderMove());
    ASSERT_TRUE(PlvLeftUser::HasUndo());
    ASSERT_TRUE(PlvArrange::MoveLeadingRow(PlvList::MainView, 2, 0));
    EXPECT_FALSE(PlvArrange::CanUndoOrderMove());
    EXPECT_FALSE(PlvLeftUser::HasUndo());
}

TEST_F(GroupDrag, ShiftTicksTheGroupableRowsFromTheAnchorAndCtrlToggles)
{
    // Rows 2..6 with a separator line at 4; rows 0 and 1 are a group and an entry.
    tree.root.children = {GroupRow(L"A"),
                          Entry(Program(L"Zero.lnk")),
                          Entry(Program(L"Two.lnk")),
                          Entry(Program(L"Three.lnk")),
                          Entry(L"", KindLine),
                          Entry(Program(L"Five.lnk")),
                          Entry(Program(L"Six.lnk"))};
    ListView& list = PlvList::MainView;
    list.root = &tree.root;
    ASSERT_TRUE(PlvSettings::SetGroupsFirst(false));

    EXPECT_FALSE(PlvArrange::IsTickPress(list, 0, true, false)) << "a group row is not ticked";
    EXPECT_FALSE(PlvArrange::IsTickPress(list, 2, false, false)) << "a plain press never ticks";
    EXPECT_TRUE(PlvArrange::IsTickPress(list, 2, false, true));

    EXPECT_TRUE(PlvArrange::TickOnPress(list, 2, true, false));
    EXPECT_TRUE(PlvArrange::EndTickDrag(list));
    EXPECT_TRUE(PlvArrange::TickOnPress(list, 6, true, false));
    EXPECT_EQ(PlvArrange::TickedRows(list), (std::vector<int>{2, 3, 5, 6}));
    EXPECT_TRUE(PlvArrange::EndTickDrag(list));
    EXPECT_FALSE(PlvArrange::EndTickDrag(list)) << "only one release ends the drag";

    // Back from the same anchor: the walking order.
    EXPECT_TRUE(PlvArrange::TickOnPress(list, 1, true, false));
    EXPECT_EQ(PlvArrange::TickedRows(list), (std::vector<int>{2, 1}));

    EXPECT_TRUE(PlvArrange::TickOnPress(list, 2, false, true));
    EXPECT_EQ(PlvArrange::TickedRows(list), (std::vector<int>{1}));
    EXPECT_FALSE(PlvArrange::IsTicked(list, 2));
    EXPECT_TRUE(PlvArrange::TickOnPress(list, 5, false, true));
    EXPECT_TRUE(PlvArrange::IsTicked(list, 5));

    // A press with Shift on a row that cannot be grouped leaves the ticks; a plain press clears them.
    EXPECT_FALSE(PlvArrange::TickOnPress(list, 4, true, false));
    EXPECT_EQ(PlvArrange::TickedRows(list), (std::vector<int>{1, 5}));
    EXPECT_FALSE(PlvArrange::TickOnPress(list, 3, false, false));
    EXPECT_TRUE(PlvArrange::TickedRows(list).empty());
}

TEST_F(GroupDrag, TicksLiveInOneListAndNeverInAGroupsPopup)
{
    tree.root.children = {Entry(Program(L"One.lnk")), Entry(Program(L"Two.lnk"))};
    ListItem group = GroupRow(L"G");
    group.children = {Entry(Program(L"In.lnk"))};
    PlvList::MainView.root = &tree.root;

    other.level = 1;
    other.root = &tree.root;
    PlvList::CascadeRoot = &PlvList::MainView;
    ASSERT_TRUE(PlvArrange::TickOnPress(PlvList::MainView, 0, false, true));
    ASSERT_TRUE(PlvArrange::TickOnPress(other, 1, false, true));
    EXPECT_TRUE(PlvArrange::TickedRows(PlvList::MainView).empty()) << "ticking elsewhere clears the first list";
    EXPECT_EQ(PlvArrange::TickedRows(other), (std::vector<int>{1}));

    other.root = &group;
    EXPECT_FALSE(PlvArrange::TickOnPress(other, 0, false, true));
    EXPECT_FALSE(PlvArrange::IsTickPress(other, 0, true, false));

    // A shown collection, or a list outside the programs, takes no ticks.
    PlvList::PlaceKey = L"7";
    EXPECT_FALSE(PlvArrange::IsTickPress(PlvList::MainView, 0, false, true));
    PlvList::PlaceKey.clear();
    EXPECT_FALSE(PlvArrange::IsTickPress(PlvList::ResultsView, 0, false, true));

    PlvArrange::ForgetList(other);
    EXPECT_TRUE(PlvArrange::TickedRows(other).empty());
    PlvList::CascadeRoot = nullptr;
}

TEST_F(GroupDrag, TickRowTicksWithoutTheGroupableTest)
{
    tree.root.children = {GroupRow(L"A"), Entry(L"", KindLine), Entry(Program(L"Two.lnk"))};
    ListView& list = PlvList::MainView;
    list.root = &tree.root;
    PlvArrange::TickRow(list, 0, false, false);
    PlvArrange::TickRow(list, 2, false, true);
    EXPECT_EQ(PlvArrange::TickedRows(list), (std::vector<int>{0, 1, 2}));
    PlvArrange::TickRow(list, 1, true, false);
    EXPECT_EQ(PlvArrange::TickedRows(list), (std::vector<int>{0, 2}));
    PlvArrange::TickRow(list, 9, false, false);
    EXPECT_EQ(PlvArrange::TickedRows(list), (std::vector<int>{0, 2})) << "outside the rows nothing changes";
}

} // namespace

namespace {

TEST_F(GroupDrag, ARightClickOnATickedRowGroupsEveryTickedRow)
{
    tree.root.children = {Entry(Program(L"One.lnk")), Entry(Program(L"Two.lnk")), Entry(Program(L"Three.lnk"))};
    ListView& list = PlvList::MainView;
    list.root = &tree.root;
    ASSERT_TRUE(PlvSettings::SetGroupsFirst(false));
    std::vector<std::wstring> prompts;
    PlvArrange::GroupDialogs dialogs;
    dialogs.chooseName = [&prompts](const std::wstring& prompt, const std::vector<std::wstring>&, std::wstring& name) {
        prompts.push_back(prompt);
        name = L"Pair";
        return true;
    };
    PlvArrange::SetGroupDialogs(dialogs);

    ASSERT_TRUE(PlvArrange::TickOnPress(list, 0, false, true));
    ASSERT_TRUE(PlvArrange::TickOnPress(list, 2, false, true));
    EXPECT_FALSE(PlvArrange::GroupTickedCommand(list, 1)) << "not on a ticked row: the item menu shows";
    EXPECT_TRUE(prompts.empty());
    EXPECT_TRUE(PlvArrange::GroupTickedCommand(list, 2));
    EXPECT_EQ(prompts, (std::vector<std::wstring>{L"Group the 2 selected items as:"}));
    EXPECT_TRUE(PlvArrange::TickedRows(list).empty()) << "the ticks are gone";
    const std::vector<PlvArrange::Group> groups = PlvArrange::ReadGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].name, L"Pair");
    EXPECT_EQ(groups[0].items.size(), 2u);
    PlvArrange::SetGroupDialogs({});
}

} // namespace
