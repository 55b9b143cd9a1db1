/*
 * Checks the values a new ListItem starts with and how it behaves when copied, assigned and moved.
 * ThreeLevels builds a nested item, so that the tests can tell a deep copy from a shared one.
 */
#include "programs/items/ListItem.h"

#include <gtest/gtest.h>

namespace {

TEST(ListItem, DefaultItem)
{
    ListItem item;
    EXPECT_EQ(item.iconIndex, -1);
    EXPECT_EQ(item.kind, 0);
    EXPECT_FALSE(item.isFolder || item.isShellFolder || item.opensInExplorer || item.childrenRead ||
                 item.isMissing || item.runAsAdmin || item.isRecent);
    EXPECT_EQ(item.newestTime, 0u);
    EXPECT_TRUE(item.name.empty() && item.path.empty() && item.sourcePaths.empty() && item.children.empty());
}

// The top item fills the path and group fields too, so a field forgotten in a copy or move can
// show up.
ListItem ThreeLevels()
{
    ListItem grandchild;
    grandchild.name = L"grandchild";
    ListItem child;
    child.isFolder = true;
    child.name = L"child";
    child.children.push_back(grandchild);
    ListItem top;
    top.isFolder = true;
    top.name = L"top";
    top.path = L"C:\\top";
    top.sourcePaths = {L"C:\\top"};
    top.groupId = L"4";
    top.groupName = L"Group";
    top.children.push_back(child);
    return top;
}

TEST(ListItem, CopiesAreDeep)
{
    ListItem original = ThreeLevels();
    ListItem copy(original);
    // Changed two levels down: a copy that shared its children at either level would change the
    // original as well.
    copy.children[0].children[0].name = L"changed";
    EXPECT_EQ(original.children[0].children[0].name, L"grandchild");
    ListItem assigned;
    assigned = original;
    assigned.name = L"renamed";
    EXPECT_EQ(assigned.groupName, L"Group") << "a group row keeps its group's name";
    EXPECT_EQ(assigned.children[0].children[0].name, L"grandchild");
    assigned = assigned; // self-assignment leaves it unchanged
    EXPECT_EQ(assigned.children.size(), 1u);
    // Assigning a part of itself.
    assigned = assigned.children[0];
    // The source was an element of the very list that the assignment replaces, so its contents
    // must be secured before the old children are destroyed.
    EXPECT_EQ(assigned.name, L"child");
    ASSERT_EQ(assigned.children.size(), 1u);
    EXPECT_EQ(assigned.children[0].name, L"grandchild");
}

TEST(ListItem, MoveEmptiesTheSource)
{
    ListItem source = ThreeLevels();
    ListItem moved(std::move(source));
    EXPECT_EQ(moved.name, L"top");
    EXPECT_EQ(moved.children.size(), 1u);
    EXPECT_TRUE(moved.isFolder);
    // The standard leaves a moved-from string valid but unspecified; this test holds ListItem to
    // the stronger rule that its texts and lists end up empty.
    EXPECT_TRUE(source.name.empty() && source.path.empty() && source.sourcePaths.empty() && source.children.empty());
    ListItem target;
    target = std::move(moved);
    EXPECT_EQ(target.groupId, L"4");
    EXPECT_TRUE(moved.groupId.empty() && moved.children.empty());
}

} // namespace
