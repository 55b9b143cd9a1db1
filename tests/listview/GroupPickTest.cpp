// How the group dialogs describe an item key: found in the programs tree, or named from the key.
#include "listview/GroupPick.h"

#include <gtest/gtest.h>

namespace {

// The path is given separately from the name, so a row can show a name that differs from its file,
// as "Paint Shown" does for Paint.lnk.
ListItem Entry(const std::wstring& name, const std::wstring& path, bool folder = false)
{
    ListItem item;
    item.name = name;
    item.path = path;
    item.isFolder = folder;
    return item;
}

// The tree has entries under both roots, one inside a folder and one inside a group row that has
// no path itself. A row without a path and a line come first, so a search has to get past them.
ProgramsTree SampleTree()
{
    ProgramsTree tree;
    tree.userRoot = L"C:\\User\\Programs";
    tree.commonRoot = L"C:\\Common\\Programs";
    ListItem accessories = Entry(L"Accessories", L"C:\\Common\\Programs\\Accessories", true);
    accessories.children.push_back(Entry(L"Paint Shown", L"C:\\Common\\Programs\\Accessories\\Paint.lnk"));
    ListItem group;
    group.name = L"Tools";
    group.groupId = L"3";
    group.children.push_back(Entry(L"Grouped Calc", L"C:\\User\\Programs\\Calc.lnk"));
    ListItem pathless = Entry(L"No Path", L"");
    ListItem spacer = Entry(L"", L"C:\\User\\Programs\\Spacer.lnk");
    // The line keeps a path that would match the key Spacer.lnk, so it is its kind that must
    // exclude it.
    spacer.kind = KindLine;
    tree.root.children = {spacer, pathless, accessories, group};
    return tree;
}

TEST(GroupPickDescribe, FoundInTheTreeOrNamedFromTheKey)
{
    ProgramsTree tree = SampleTree();
    struct Case {
        const wchar_t* key;
        bool found;
        const wchar_t* name;
        const wchar_t* path;
        bool folder;
    };
    // A key is a path below either root, compared without regard to case. A found key takes the
    // row's name. Otherwise the name is the text after the last backslash without .lnk:
    // "Tools\a.lnk" gives "a", and "Dir\" gives an empty name. A bare ".lnk" stays whole, since
    // cutting it would leave nothing.
    const Case cases[] = {
        {L"accessories\\PAINT.lnk", true, L"Paint Shown", L"C:\\Common\\Programs\\Accessories\\Paint.lnk", false},
        {L"Accessories", true, L"Accessories", L"C:\\Common\\Programs\\Accessories", true},
        {L"Calc.lnk", true, L"Grouped Calc", L"C:\\User\\Programs\\Calc.lnk", false}, // inside a group row
        {L"Spacer.lnk", false, L"Spacer", L"", false},                                 // not an entry row
        {L"Accessories\\Notepad.lnk", false, L"Notepad", L"", false},
        {L"Notepad.LNK", false, L"Notepad", L"", false},
        {L".lnk", false, L".lnk", L"", false},
        {L"Tools\\a.lnk", false, L"a", L"", false},
        {L"app:Microsoft.Foo!App", false, L"app:Microsoft.Foo!App", L"", false},
        {L"Dir\\", false, L"", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key);
        PlvGroupPick::EntryInfo info = PlvGroupPick::DescribeEntryIn(&tree, c.key);
        // The key comes back exactly as given, even where the tree spells it differently.
        EXPECT_EQ(info.key, c.key);
        EXPECT_EQ(info.found, c.found);
        EXPECT_EQ(info.name, c.name);
        // The path is filled for found entries and stays empty for names derived from the key.
        EXPECT_EQ(info.path, c.path);
        EXPECT_EQ(info.isFolder, c.folder);
    }
    // Without a programs tree nothing is found.
    PlvGroupPick::EntryInfo none = PlvGroupPick::DescribeEntryIn(nullptr, L"Accessories\\Paint.lnk");
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.name, L"Paint");
}

TEST(GroupPickRun, WithoutAProgramsTreeItLeavesTheKeys)
{
    std::vector<std::wstring> keys = {L"a.lnk", L"b.lnk"};
    // Nothing in this test sets up a tree, so Run returns false without waiting for input, and the
    // caller's keys keep their content and order.
    EXPECT_FALSE(PlvGroupPick::Run(nullptr, L"From Start Menu - Tools", keys));
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"a.lnk", L"b.lnk"}));
}

} // namespace
