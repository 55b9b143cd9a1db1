// What a drop inside the programs list writes, on hand-made lists without a window: a row moved
// in the user's order keeps that move for Undo Last Move, while a move inside a group and an
// extra item added by a drop leave no older move to undo.
#include "tests/programs/StartMenuFixture.h"

#include "listview/LeftPanelList.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "panels/LeftUser.h"
#include "programs/Arrange.h"
#include "programs/ItemKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the texts of failures so the tests can compare them. It is a global because the hook
// below is a lambda without captures, which can reach only static data.
std::vector<std::wstring> boxes;

// The list code under test works on global pointers such as CurrentTree and MainView.root. The
// fixture aims them at its own hand-made tree of A, B and C and takes them back before the tree is
// destroyed.
class ProgramsMove : public PlvFixture::StartMenuTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first because the roots read below come from it.
        PlvFixture::StartMenuTest::SetUp();
        PlvLeftUser::ForgetCache();
        PlvLeftUser::ForgetUndo();
        PlvArrange::ForgetOrderUndo();
        boxes.clear();
        PlvLeftPanel::SetShowFailure([](const wchar_t* text) { boxes.push_back(text); });
        user = PlvFixture::UserRoot();
        tree.userRoot = user;
        tree.commonRoot = PlvFixture::CommonRoot();
        tree.root.isFolder = true;
        for (const wchar_t* name : {L"A", L"B", L"C"})
            tree.root.children.push_back(Entry(name));
        PlvList::CurrentTree = &tree;
        PlvList::PlaceKey.clear();
        PlvList::MainView.root = &tree.root;
    }
    void TearDown() override
    {
        PlvLeftPanel::SetShowFailure(nullptr);
        PlvArrange::SetRefuseWrite(nullptr);
        // Both pointers lead into members of this fixture, so leaving them set would make later
        // code follow freed memory.
        PlvList::MainView.root = nullptr;
        PlvList::CurrentTree = nullptr;
        PlvArrange::ForgetOrderUndo();
        PlvLeftUser::ForgetUndo();
        PlvFixture::StartMenuTest::TearDown();
    }
    // The path is only composed; no shortcut is created on disk here.
    ListItem Entry(const std::wstring& name) const
    {
        ListItem item;
        item.name = name;
        item.path = user + L"\\PlvFx " + name + L".lnk";
        return item;
    }
    // Has to build the same path as Entry, or the key would match no row and the moves would do
    // nothing.
    std::wstring Key(const std::wstring& name) const
    {
        return PlvDefaults::ItemKey(user + L"\\PlvFx " + name + L".lnk", user, tree.commonRoot);
    }
    // An older move of the left panel and of the order, that a later edit must not let come back.
    void OlderMoves()
    {
        // Empty lists are enough, since the tests ask only whether an older move can still be
        // undone, not what it would restore.
        PlvLeftUser::KeepUndo({});
        PlvArrange::KeepOrderForUndo({});
    }

    std::wstring user;
    ProgramsTree tree;
};

TEST_F(ProgramsMove, AnOrderMoveKeepsItsUndoAndADropOnItselfWritesNothing)
{
    const std::wstring a = Key(L"A");
    // Insertion points count the gaps between rows, so for A in row 0 both gap 0 and gap 1 mean
    // its present place.
    for (int insertion : {0, 1}) {
        PlvLeftPanel::MoveProgramsRow(PlvList::MainView, L"", 0, a, insertion);
        EXPECT_TRUE(PlvArrange::ReadOrder().empty()) << insertion;
    }
    OlderMoves();
    // Gap 3 is the end of the three rows. The stored line names A and the row it now follows, C,
    // rather than a position number.
    PlvLeftPanel::MoveProgramsRow(PlvList::MainView, L"", 0, a, 3);
    const std::vector<PlvArrange::OrderLine> order = PlvArrange::ReadOrder();
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0].key, a);
    EXPECT_EQ(order[0].prev, Key(L"C"));
    EXPECT_TRUE(PlvArrange::CanUndoOrderMove()) << "Undo Last Move puts the order back";
    // Only one kind of move can be the last one, so a move in the order drops the snapshot of the
    // left panel.
    EXPECT_FALSE(PlvLeftUser::HasUndo());

    // A key that no row has any more moves nothing.
    PlvLeftPanel::MoveProgramsRow(PlvList::MainView, L"", 0, Key(L"Gone"), 2);
    EXPECT_EQ(PlvArrange::ReadOrder().size(), 1u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ProgramsMove, AMoveInsideAGroupLeavesNothingOlderToUndo)
{
    std::wstring id;
    // The call fills in the id, which ties the hand-made list item below to the stored group.
    ASSERT_TRUE(PlvArrange::CreateGroup(L"G", L"", {Key(L"A"), Key(L"B"), Key(L"C")}, L"", L"", -1, id));
    ListItem group;
    group.groupId = id;
    group.isFolder = true;
    group.children = tree.root.children;
    ListView popup;
    // The popup stands for the open group one level below the main list; its rows are copies of A,
    // B and C in the stored order.
    popup.level = 1;
    popup.root = &group;
    PlvList::CascadeRoot = &PlvList::MainView;

    OlderMoves();
    // C goes from row 2 to gap 0, so the stored items become C, A, B.
    PlvLeftPanel::MoveProgramsRow(popup, Key(L"G"), 2, Key(L"C"), 0);
    PlvArrange::Group stored;
    ASSERT_TRUE(PlvArrange::ReadGroup(id, stored));
    EXPECT_EQ(stored.items, (std::vector<std::wstring>{Key(L"C"), Key(L"A"), Key(L"B")}));
    EXPECT_FALSE(PlvArrange::CanUndoOrderMove());
    EXPECT_FALSE(PlvLeftUser::HasUndo()) << "Undo Last Move must not revert the left panel now";

    // Refused: the group stays and the user is told.
    PlvArrange::SetRefuseWrite([](const std::wstring&, const std::wstring&) { return true; });
    PlvLeftPanel::MoveProgramsRow(popup, Key(L"G"), 0, Key(L"A"), 3);
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"The new place could not be saved in the registry; nothing was changed."}));
    // TearDown does not reset this pointer, so the test does it.
    PlvList::CascadeRoot = nullptr;
}

TEST_F(ProgramsMove, AnEntryDroppedOnTheTopListBecomesAnExtraOnce)
{
    const std::wstring inner = user + L"\\PlvFx Folder\\Inner.lnk";
    // The shortcut has to exist on disk this time, inside a folder of the user's root and not as a
    // row of the top list.
    ASSERT_TRUE(PlvFixture::MakeShortcut(inner));
    OlderMoves();
    EXPECT_TRUE(PlvLeftPanel::AddExtraAt(inner, 1));
    const std::vector<PlvArrange::Extra> extras = PlvArrange::ReadExtras();
    ASSERT_EQ(extras.size(), 1u);
    EXPECT_EQ(extras[0].path, inner);
    // Gap 1 lies between A and B, so the extra is remembered as following A.
    EXPECT_EQ(extras[0].prev, Key(L"A"));
    EXPECT_FALSE(PlvArrange::CanUndoOrderMove());
    EXPECT_FALSE(PlvLeftUser::HasUndo());
    EXPECT_TRUE(boxes.empty());

    // A different gap makes no difference: the same path is refused a second time, with a message,
    // and the list keeps its single extra.
    EXPECT_FALSE(PlvLeftPanel::AddExtraAt(inner, 2));
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"This item is already in the main panel."}));
    EXPECT_EQ(PlvArrange::ReadExtras().size(), 1u);
}

} // namespace
