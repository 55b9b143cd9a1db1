/*
 * Checks on trees built in memory how a folder or group row finds its default target, which icon
 * it then shows, and how an entry is found by its path. Program and Folder make the rows, Tree
 * supplies the two roots, and a defaults list pairs a folder's path below its root with the full
 * path of the target. No window or shell takes part, and the paths need not exist on disk.
 */
#include "listview/FolderRows.h"

#include <gtest/gtest.h>

namespace {

const std::wstring User = L"C:\\Users\\u\\Programs";

ListItem Program(const std::wstring& path, int icon)
{
    ListItem item;
    item.path = path;
    // A path without a backslash is its own name: find_last_of gives npos, and npos + 1 wraps to
    // 0.
    item.name = path.substr(path.find_last_of(L'\\') + 1);
    item.iconIndex = icon;
    return item;
}

ListItem Folder(const std::wstring& path, int icon, std::vector<ListItem> children)
{
    ListItem item = Program(path, icon);
    item.isFolder = true;
    item.children = std::move(children);
    return item;
}

struct Tree {
    ProgramsTree tree;
    Tree()
    {
        tree.userRoot = User;
        tree.commonRoot = L"C:\\ProgramData\\Programs";
    }
};

TEST(FolderRows, AFolderStartsItsDefaultAndShowsItsIcon)
{
    Tree t;
    ListItem tools = Folder(User + L"\\Tools", 1,
                            {Program(User + L"\\Tools\\A.lnk", 5), Folder(User + L"\\Tools\\Deep", 2,
                                                                           {Program(User + L"\\Tools\\Deep\\B.lnk", 7),
                                                                            Program(User + L"\\Tools\\Deep\\C.lnk", -1)})});
    // The key is the path below the user root, and its case does not matter: "tools" finds the
    // folder Tools.
    PlvDefaults::DefaultsList defaults{{L"tools", User + L"\\Tools\\Deep\\B.lnk"}};
    EXPECT_EQ(PlvList::DefaultTargetOf(t.tree, defaults, tools), User + L"\\Tools\\Deep\\B.lnk");
    EXPECT_EQ(PlvList::FolderIconIndex(t.tree, defaults, tools), 7) << "found through the nested folder";

    defaults = {{L"Tools", User + L"\\TOOLS\\A.LNK"}};
    EXPECT_EQ(PlvList::FolderIconIndex(t.tree, defaults, tools), 5) << "paths compare without case";
    // C.lnk is found, but its icon is -1, so the folder's own icon 1 stays.
    defaults = {{L"Tools", User + L"\\Tools\\Deep\\C.lnk"}};
    EXPECT_EQ(PlvList::FolderIconIndex(t.tree, defaults, tools), 1) << "a negative icon keeps the folder's";
    defaults = {{L"Tools", User + L"\\Tools\\Gone.lnk"}};
    EXPECT_EQ(PlvList::FolderIconIndex(t.tree, defaults, tools), 1) << "no such child: the folder's own icon";
    defaults.clear();
    EXPECT_EQ(PlvList::DefaultTargetOf(t.tree, defaults, tools), L"");
    EXPECT_EQ(PlvList::FolderIconIndex(t.tree, defaults, tools), 1);
    EXPECT_EQ(PlvList::DefaultTargetOf(t.tree, {{L"Tools\\A.lnk", L"x"}}, Program(User + L"\\Tools\\A.lnk", 5)), L"")
        << "an entry that is no folder has no default";
}

TEST(FolderRows, AGroupRowFollowsItsDefaultMemberThroughFolders)
{
    Tree t;
    // The group's path names its default member. That member, Sub, is itself a folder, so the
    // search goes on to Sub's default Y.lnk with icon 9, past the icons 3 and 8.
    ListItem group = Folder(User + L"\\Sub", 3,
                            {Program(User + L"\\X.lnk", 4),
                             Folder(User + L"\\Sub", 8, {Program(User + L"\\Sub\\Y.lnk", 9)})});
    group.groupId = L"2";
    PlvDefaults::DefaultsList defaults{{L"Sub", User + L"\\Sub\\Y.lnk"}};
    EXPECT_EQ(PlvList::DefaultTargetOf(t.tree, defaults, group), User + L"\\Sub\\Y.lnk");
    EXPECT_EQ(PlvList::FolderIconIndex(t.tree, defaults, group), 9);
    group.path = User + L"\\X.lnk";
    EXPECT_EQ(PlvList::DefaultTargetOf(t.tree, defaults, group), User + L"\\X.lnk");
    // Only the case of the x differs from the member's path, and that is enough to find nothing.
    group.path = User + L"\\x.lnk";
    EXPECT_EQ(PlvList::DefaultTargetOf(t.tree, defaults, group), L"") << "a group's member matches exactly";
    group.path.clear();
    EXPECT_EQ(PlvList::DefaultTargetOf(t.tree, defaults, group), L"");
}

TEST(FolderRows, FindEntryByPathSearchesDepthFirst)
{
    // The icons 1, 2 and 3 tell the entries apart. The last path is stored in capitals and
    // searched for in small letters, so finding 3 shows that case is ignored.
    ListItem root = Folder(L"r", 0,
                           {Folder(L"r\\a", 0, {Program(L"r\\a\\p", 1)}), Program(L"r\\p", 2),
                            Folder(L"r\\b", 0, {Program(L"r\\B\\Q", 3)})});
    ASSERT_NE(PlvList::FindEntryByPath(root, L"r\\b\\q"), nullptr);
    EXPECT_EQ(PlvList::FindEntryByPath(root, L"r\\b\\q")->iconIndex, 3);
    EXPECT_EQ(PlvList::FindEntryByPath(root, L"r\\a"), nullptr) << "folders are not matches";
    EXPECT_EQ(PlvList::FindEntryByPath(root, L"none"), nullptr);
}

} // namespace
