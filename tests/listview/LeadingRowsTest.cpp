// The head of the programs list and the rows that can be grouped, read from small lists spelt
// as one letter per row, in and out of the programs list's context.
#include "listview/LeadingRows.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "programs/ListSettings.h"

#include "Support.h"
#include "tests/programs/RowLetters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace PlvRowLetters;

class LeadingRows : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        tree.userRoot = UserRoot;
        tree.commonRoot = CommonRoot;
        PlvList::CurrentTree = &tree;
    }
    void TearDown() override
    {
        PlvList::MainView.root = nullptr;
        PlvList::ItemsView.root = nullptr;
        PlvList::CurrentTree = nullptr;
        PlvList::PlaceKey.clear();
        PlvList::CascadeRoot = nullptr;
    }
    ProgramsTree tree;
};

TEST_F(LeadingRows, TheHeadIsTheLeadingRunOfGroupsAndLinesHoldingAGroup)
{
    struct Case {
        const wchar_t* rows;
        int leading;
        int firstOrdinary;
    } cases[] = {
        {L"glgepp", 3, 4},  // "End of Groups" is skipped, not counted
        {L"lgep", 2, 3},    // a line at the very top is part of the run
        {L"gglp", 3, 3},    // no "End of Groups" after the head: the next row is ordinary
        {L"gg", 2, 2},      // the head is the whole list
        {L"llep", 0, 0},    // lines without a group lead nothing
        {L"pgep", 0, 0},    // the run must start at the top
        {L"", 0, 0},
    };
    for (const Case& c : cases) {
        ListItem rows = ListOf(c.rows);
        PlvList::MainView.root = &rows;
        EXPECT_EQ(PlvArrange::LeadingRowCount(PlvList::MainView), c.leading) << c.rows;
        EXPECT_EQ(PlvArrange::FirstOrdinaryRow(PlvList::MainView), c.firstOrdinary) << c.rows;
    }
}

TEST_F(LeadingRows, NoHeadOutsideTheProgramsListShowingTheProgramsWithGroupsFirst)
{
    ListItem rows = ListOf(L"glgep");
    PlvList::MainView.root = &rows;
    ASSERT_EQ(PlvArrange::LeadingRowCount(PlvList::MainView), 3);

    // The same rows in a pop-up of the programs list and in another list.
    ListView popup;
    popup.level = 1;
    popup.root = &rows;
    PlvList::CascadeRoot = &PlvList::MainView;
    EXPECT_EQ(PlvArrange::LeadingRowCount(popup), 0);
    EXPECT_EQ(PlvArrange::FirstOrdinaryRow(popup), 0);
    PlvList::ItemsView.root = &rows;
    EXPECT_EQ(PlvArrange::LeadingRowCount(PlvList::ItemsView), 0);

    PlvList::PlaceKey = L"3";
    EXPECT_EQ(PlvArrange::LeadingRowCount(PlvList::MainView), 0) << "a collection is shown";
    PlvList::PlaceKey.clear();
    PlvList::CurrentTree = nullptr;
    EXPECT_EQ(PlvArrange::LeadingRowCount(PlvList::MainView), 0) << "no tree loaded";
    PlvList::CurrentTree = &tree;
    ASSERT_TRUE(PlvSettings::SetGroupsFirst(false));
    EXPECT_EQ(PlvArrange::LeadingRowCount(PlvList::MainView), 0) << "GroupsFirst off";
    EXPECT_EQ(PlvArrange::FirstOrdinaryRow(PlvList::MainView), 0);
}

TEST_F(LeadingRows, OnlyPlainEntriesWithAnItemKeyCanBeGrouped)
{
    ListItem rows = ListOf(L"glepfsx_");
    PlvList::MainView.root = &rows;
    const std::wstring expected[] = {L"", L"", L"", L"p3", L"f4", L"", L"", L""};
    for (int row = 0; row < 8; row++) {
        EXPECT_EQ(PlvArrange::GroupableKeyAt(PlvList::MainView, row), expected[row]) << row;
        EXPECT_EQ(PlvArrange::CanGroupRow(PlvList::MainView, row), !expected[row].empty()) << row;
    }
    for (int row : {-1, 8})
        EXPECT_FALSE(PlvArrange::CanGroupRow(PlvList::MainView, row)) << row;
}

TEST_F(LeadingRows, GroupingNeedsTheProgramsContextOutsideAGroupsPopup)
{
    ListItem rows = ListOf(L"pp");
    ListView popup;
    popup.level = 2;
    popup.root = &rows;
    PlvList::CascadeRoot = &PlvList::MainView;
    EXPECT_EQ(PlvArrange::GroupableKeyAt(popup, 1), L"p1") << "a folder's pop-up of the programs list";

    ListItem group = RowOf(L'g', 0);
    group.children = rows.children;
    popup.root = &group;
    EXPECT_FALSE(PlvArrange::CanGroupRow(popup, 1)) << "a group's pop-up";

    popup.root = &rows;
    PlvList::CascadeRoot = &PlvList::ItemsView;
    EXPECT_FALSE(PlvArrange::CanGroupRow(popup, 1)) << "a pop-up of the left panel";
    PlvList::ItemsView.root = &rows;
    EXPECT_FALSE(PlvArrange::CanGroupRow(PlvList::ItemsView, 1));

    PlvList::MainView.root = &rows;
    ASSERT_TRUE(PlvArrange::CanGroupRow(PlvList::MainView, 1));
    PlvList::PlaceKey = L"3";
    EXPECT_FALSE(PlvArrange::CanGroupRow(PlvList::MainView, 1)) << "a collection is shown";
    PlvList::PlaceKey.clear();
    PlvList::CurrentTree = nullptr;
    EXPECT_FALSE(PlvArrange::CanGroupRow(PlvList::MainView, 1)) << "no tree loaded";
    EXPECT_EQ(PlvArrange::KeyOfPath(rows.children[1].path), L"");
}

} // namespace
