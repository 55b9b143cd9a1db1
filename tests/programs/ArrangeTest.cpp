/*
 * Exercises the saved arrangement of a programs list: groups, extra rows, moved rows and the undo
 * of a move. Most tests write values under HKEY_CURRENT_USER through PlvArrange, then read them
 * back or apply them to a small in-memory ProgramsTree and compare the resulting row names.
 * Members and neighbours are named by keys relative to the tree's root folder, such as
 * "Tools\T1.lnk", and these match without regard to letter case. Failure paths run through a write
 * hook that can refuse a chosen registry write; the hook and its two variables are shared by the
 * tests, so the fixture resets them around each one.
 */
#include "base/Registry.h"
#include "base/Text.h"
#include "programs/Arrange.h"
#include "programs/ArrangeStore.h"
#include "programs/Custom.h"
#include "programs/ProgramsView.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <functional>

namespace {

using Strings = std::vector<std::wstring>;
using PlvArrange::Group;

// The path puts the entry under the same C:\U that Fixture uses as userRoot, so
// Entry(L"Tools\\T1") is named T1 and answers to the key "Tools\T1.lnk". The shown name never
// carries the extension, while the key does.
ListItem Entry(const std::wstring& rel)
{
    ListItem item;
    size_t slash = rel.find_last_of(L'\\');
    item.name = slash == std::wstring::npos ? rel : rel.substr(slash + 1);
    item.path = L"C:\\U\\" + rel + L".lnk";
    return item;
}

ListItem Folder(const std::wstring& rel, std::vector<ListItem> children)
{
    ListItem item = Entry(rel);
    // Replaces the path Entry made, because a folder's key has no ".lnk": "Tools" and not
    // "Tools.lnk".
    item.path = L"C:\\U\\" + rel;
    item.isFolder = true;
    item.children = std::move(children);
    return item;
}

// Top list A, B, C, D, Tools; Tools holds T1 and T2.
ProgramsTree Fixture()
{
    ProgramsTree tree;
    tree.userRoot = L"C:\\U";
    tree.commonRoot = L"C:\\C";
    tree.root.isFolder = true;
    for (const wchar_t* name : {L"A", L"B", L"C", L"D"})
        tree.root.children.push_back(Entry(name));
    // Tools is the fifth row, so tests reach it as children[4]. The keys of its children include
    // the folder, which lets a group at the top claim "Tools\T1.lnk" from inside it.
    tree.root.children.push_back(Folder(L"Tools", {Entry(L"Tools\\T1"), Entry(L"Tools\\T2")}));
    return tree;
}

// The rows of a list as their shown names; "-" a line, "E" the End-of-Groups row.
Strings Names(const ListItem& list)
{
    Strings names;
    for (const ListItem& row : list.children)
        names.push_back(row.kind == KindLine ? L"-" : row.kind == KindEndOfGroups ? L"E" : row.name);
    return names;
}

// Leaves prev, next and defaultKey empty, so a test that needs a neighbour or a default member
// sets it afterwards. With no neighbour and index -1 the group row lands at position 0 of its
// list.
Group MakeGroup(const std::wstring& id, const std::wstring& name, Strings items, const std::wstring& list = L"",
                int32_t index = -1)
{
    Group group;
    group.id = id;
    group.name = name;
    group.items = std::move(items);
    group.list = list;
    group.index = index;
    return group;
}

Strings ItemsOf(const std::wstring& id)
{
    Group group;
    // EXPECT is used since gtest's ASSERT macros need a function that returns void. When the read
    // fails, the test is marked failed and goes on with whatever items the group holds.
    EXPECT_TRUE(PlvArrange::ReadGroup(id, group)) << "group " << id.size();
    return group.items;
}

// Answers false for any failed open, not only for an absent key. The path is relative to
// HKEY_CURRENT_USER, the form GroupKeyPath returns.
bool KeyExists(const std::wstring& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The hooks below receive only the subkey and the value name, so what they count or compare
// against lives here. SetUp puts both back to their start values.
int writesSeen = 0;
std::wstring refusedKey;

// Returning false lets the write go on, so this hook only observes. A count of 0 shows that a call
// gave up before it tried to write anything.
bool CountWrites(const std::wstring&, const std::wstring&)
{
    writesSeen++;
    return false;
}

// Compares the whole subkey without letter case, so writes to other groups pass and the operation
// can fail part-way through.
bool RefuseUnderKey(const std::wstring& subKey, const std::wstring&)
{
    return _wcsicmp(subKey.c_str(), refusedKey.c_str()) == 0;
}

bool RefuseAll(const std::wstring&, const std::wstring&)
{
    return true;
}

class Arrange : public testing::Test {
protected:
    void SetUp() override
    {
        // Ids are derived from the keys already stored, so a group left by an earlier test would
        // change the ids that a test expects.
        PlvTestSupport::ResetProgramKey();
        writesSeen = 0;
        refusedKey.clear();
    }
    // Runs even when an ASSERT leaves the test early, so a refusing hook cannot stay on and fail
    // the tests that follow.
    void TearDown() override { PlvArrange::SetRefuseWrite(nullptr); }
};

TEST_F(Arrange, NewGroupAndExtraIdsFollowTheLargestNumber)
{
    std::wstring id;
    ASSERT_TRUE(PlvArrange::CreateGroup(L"First", L"", {L"A.lnk"}, L"", L"", -1, id));
    EXPECT_EQ(id, L"1");

    PlvTestSupport::ResetProgramKey();
    ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"2", L"Two", {L"A.lnk"})));
    // Ids 2 and 10 tell numeric order from text order: as text "10" sorts before "2" and the
    // largest would be 2. The next id must be 11, one above the largest number.
    ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"10", L"Ten", {L"B.lnk"})));
    ASSERT_TRUE(PlvArrange::CreateGroup(L"Next", L"", {L"C.lnk"}, L"", L"", -1, id));
    EXPECT_EQ(id, L"11");
    std::vector<Group> groups = PlvArrange::ReadGroups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].id + L"," + groups[1].id + L"," + groups[2].id, L"2,10,11") << "numeric order";

    PlvTestSupport::ResetProgramKey();
    // An id that is not a number does not count towards the largest, so numbering starts at 1
    // beside it.
    ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"abc", L"Letters", {L"A.lnk"})));
    ASSERT_TRUE(PlvArrange::CreateGroup(L"Next", L"", {L"C.lnk"}, L"", L"", -1, id));
    EXPECT_EQ(id, L"1");

    PlvTestSupport::TempFolder folder;
    const std::wstring file = folder.Path() + L"\\x.txt";
    std::ofstream(file.c_str()) << "x";
    // Extras are numbered by the same rule as groups: with 3 and 12 stored the next is 13, not the
    // free 4.
    for (const wchar_t* existing : {L"3", L"12"})
        ASSERT_TRUE(PlvArrange::WriteExtra({existing, L"C:\\elsewhere\\" + std::wstring(existing), L"", L"", L"", 0}));
    int added = 0;
    ASSERT_TRUE(PlvArrange::AddExtra({file}, L"", L"", L"", 0, &added));
    EXPECT_EQ(added, 1);
    std::vector<PlvArrange::Extra> extras = PlvArrange::ReadExtras();
    ASSERT_EQ(extras.size(), 3u);
    EXPECT_EQ(extras.back().id, L"13");
    EXPECT_EQ(extras.back().path, file);
}

TEST_F(Arrange, GroupValuesReadBackWhenAbsentOrOfAnotherType)
{
    const std::wstring one = PlvArrange::GroupKeyPath(L"1"), two = PlvArrange::GroupKeyPath(L"2");
    // Writes Items directly instead of through WriteGroup, which is how the group comes to have no
    // Default value at all. An absent Default falls back to the first member, whereas a stored
    // empty one stays empty.
    ASSERT_TRUE(PlvRegistry::WriteMultiString(one, L"Items", {L"A.lnk", L"B.lnk"}));
    // The size is in bytes and counts the terminator: "3" and its null are two wide characters, 4
    // bytes.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, one.c_str(), L"Index", REG_SZ, L"3", 4), ERROR_SUCCESS);
    ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"2", L"Two", {L"C.lnk"})));
    Group group;
    ASSERT_TRUE(PlvArrange::ReadGroup(L"1", group));
    EXPECT_EQ(group.defaultKey, L"A.lnk") << "no Default value: the first member";
    EXPECT_EQ(group.index, -1) << "Index of another type";
    ASSERT_TRUE(PlvArrange::ReadGroup(L"2", group));
    EXPECT_EQ(group.defaultKey, L"") << "a written empty Default means none";
    ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, two.c_str(), L"Index"), ERROR_SUCCESS);
    ASSERT_TRUE(PlvArrange::ReadGroup(L"2", group));
    EXPECT_EQ(group.index, -1) << "Index absent";
    // "01" equals 1 as a number but is another id, so the stored group 1 must not answer to it.
    EXPECT_FALSE(PlvArrange::ReadGroup(L"01", group)) << "ids compare exactly";
}

TEST_F(Arrange, EditAddRemoveAndDefaultKeepTheMembersClean)
{
    ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"1", L"One", {L"X.lnk"})));
    // Empty keys are dropped, and a key that repeats in other letter case is dropped in favour of
    // the first spelling: A, a, empty, B becomes A, B.
    ASSERT_TRUE(PlvArrange::EditGroup(L"1", L"Renamed", {L"A.lnk", L"a.lnk", L"", L"B.lnk"}));
    EXPECT_EQ(ItemsOf(L"1"), (Strings{L"A.lnk", L"B.lnk"}));

    // Both calls must be turned down before any write. An edit whose keys are all empty would
    // leave a group with no members, and a default has to be one of the members.
    PlvArrange::SetRefuseWrite(CountWrites);
    EXPECT_FALSE(PlvArrange::EditGroup(L"1", L"Renamed", {L"", L""}));
    EXPECT_FALSE(PlvArrange::SetGroupDefault(L"1", L"Z.lnk")) << "no member";
    EXPECT_EQ(writesSeen, 0);
    PlvArrange::SetRefuseWrite(nullptr);

    ASSERT_TRUE(PlvArrange::SetGroupDefault(L"1", L"b.LNK"));
    Group group;
    ASSERT_TRUE(PlvArrange::ReadGroup(L"1", group));
    EXPECT_EQ(group.defaultKey, L"B.lnk") << "the member's stored spelling";
    ASSERT_TRUE(PlvArrange::SetGroupDefault(L"1", L""));
    ASSERT_TRUE(PlvArrange::ReadGroup(L"1", group));
    EXPECT_EQ(group.defaultKey, L"");

    // Group 2 takes group 1's members: the emptied group 1 goes.
    ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"2", L"Two", {L"C.lnk"})));
    // A key belongs to one group at a time. Adding "a.lnk" here takes "A.lnk" out of group 1
    // despite the other case, and group 2 stores the spelling it was given.
    ASSERT_TRUE(PlvArrange::AddToGroup(L"2", {L"a.lnk"}));
    EXPECT_EQ(ItemsOf(L"1"), (Strings{L"B.lnk"}));
    ASSERT_TRUE(PlvArrange::AddToGroup(L"2", {L"B.lnk", L""}));
    EXPECT_FALSE(KeyExists(PlvArrange::GroupKeyPath(L"1")));
    EXPECT_EQ(ItemsOf(L"2"), (Strings{L"C.lnk", L"a.lnk", L"B.lnk"}));
    EXPECT_FALSE(PlvArrange::AddToGroup(L"2", {L""})) << "nothing to add";

    // Removing a key that is no member succeeds and leaves the rest alone. Once the third real
    // removal takes the last member, the group's own key goes too.
    ASSERT_TRUE(PlvArrange::RemoveFromGroup(L"2", L"Nope.lnk"));
    ASSERT_TRUE(PlvArrange::RemoveFromGroup(L"2", L"A.LNK"));
    ASSERT_TRUE(PlvArrange::RemoveFromGroup(L"2", L"B.lnk"));
    ASSERT_TRUE(PlvArrange::RemoveFromGroup(L"2", L"C.lnk"));
    EXPECT_FALSE(KeyExists(PlvArrange::GroupKeyPath(L"2")));
    EXPECT_TRUE(PlvArrange::DeleteGroup(L"2")) << "already gone";
}

// The group editor read [A, B]; while it was open another running copy added C.
TEST_F(Arrange, AnEditFromTheEditorKeepsMembersAnotherCopyAdded)
{
    // The list as the editor first read it is what tells a removal from an addition made
    // elsewhere. With A, B, C stored and only B sent back, A was in this list and so is removed,
    // while C was not and so is kept after the sent keys.
    const Strings opened = {L"A.lnk", L"B.lnk"};
    struct Case {
        Strings keys;
        Strings items;
    };
    const Case cases[] = {
        {{L"A.lnk", L"B.lnk", L"D.lnk"}, {L"A.lnk", L"B.lnk", L"D.lnk", L"C.lnk"}},
        {{L"B.lnk"}, {L"B.lnk", L"C.lnk"}},
        {{L"B.lnk", L"A.lnk"}, {L"B.lnk", L"A.lnk", L"C.lnk"}},
    };
    for (const Case& c : cases) {
        // Rewritten for each case, because the edit below changes the stored group.
        ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"1", L"One", {L"A.lnk", L"B.lnk", L"C.lnk"})));
        ASSERT_TRUE(PlvArrange::EditGroup(L"1", L"One", c.keys, &opened));
        EXPECT_EQ(ItemsOf(L"1"), c.items);
    }
}

TEST_F(Arrange, RefusedWritesKeepEveryMembership)
{
    ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"1", L"One", {L"A.lnk", L"B.lnk"})));
    ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"2", L"Two", {L"C.lnk"})));
    PlvArrange::SetRefuseWrite(RefuseUnderKey);

    // With 1 and 2 taken, the new group's id will be 3, so this refuses the new group's own key. A
    // and C must then stay in the groups they came from.
    refusedKey = PlvArrange::GroupKeyPath(L"3");
    std::wstring id;
    EXPECT_FALSE(PlvArrange::CreateGroup(L"New", L"", {L"A.lnk", L"C.lnk"}, L"", L"", -1, id));
    EXPECT_FALSE(KeyExists(refusedKey));
    refusedKey = PlvArrange::GroupKeyPath(L"2");
    EXPECT_FALSE(PlvArrange::AddToGroup(L"2", {L"B.lnk"}));
    EXPECT_FALSE(PlvArrange::EditGroup(L"2", L"Two", {L"A.lnk"}));
    PlvArrange::SetRefuseWrite(nullptr);
    EXPECT_EQ(ItemsOf(L"1"), (Strings{L"A.lnk", L"B.lnk"}));
    EXPECT_EQ(ItemsOf(L"2"), (Strings{L"C.lnk"}));

    // A half-written new group is taken away again.
    refusedKey.clear();
    // Refuses a single value of group 3 and lets its other writes through, unlike RefuseUnderKey,
    // which blocks the whole key. The failed create must leave no key behind.
    PlvArrange::SetRefuseWrite([](const std::wstring& subKey, const std::wstring& value) {
        return value == L"Index" && subKey == PlvArrange::GroupKeyPath(L"3");
    });
    EXPECT_FALSE(PlvArrange::CreateGroup(L"New", L"", {L"D.lnk"}, L"", L"", -1, id));
    EXPECT_FALSE(KeyExists(PlvArrange::GroupKeyPath(L"3")));
}

// A write whose take from the other groups is refused half-way puts every group back, so that
// the caller's "nothing was changed" holds.
TEST_F(Arrange, ARefusedTakePutsEveryGroupBack)
{
    struct Case {
        const char* operation;
        std::function<bool()> run;
    };
    // Captured by reference in the create case; its text must survive, since a failed create does
    // not touch the id it was passed.
    std::wstring id = L"untouched";
    const Case cases[] = {
        {"create", [&] { return PlvArrange::CreateGroup(L"New", L"", {L"B.lnk", L"C.lnk"}, L"", L"", -1, id); }},
        {"edit", [] { return PlvArrange::EditGroup(L"1", L"One", {L"A.lnk", L"B.lnk", L"C.lnk"}); }},
        {"add", [] { return PlvArrange::AddToGroup(L"1", {L"B.lnk", L"D.lnk"}); }},
    };
    // Each case needs B from group 2 and then C or D from group 3, so the first take succeeds
    // before the second is refused. Putting things back therefore means restoring group 2's
    // deleted key as well as group 1's old items.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        PlvTestSupport::ResetProgramKey();
        ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"1", L"One", {L"A.lnk"})));
        ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"2", L"Two", {L"B.lnk"})));
        ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"3", L"Three", {L"C.lnk", L"D.lnk"})));
        // Group 2 gives up its only member (its key goes) before group 3 refuses.
        refusedKey = PlvArrange::GroupKeyPath(L"3");
        PlvArrange::SetRefuseWrite(RefuseUnderKey);
        EXPECT_FALSE(c.run());
        PlvArrange::SetRefuseWrite(nullptr);
        EXPECT_EQ(ItemsOf(L"1"), (Strings{L"A.lnk"}));
        EXPECT_EQ(ItemsOf(L"2"), (Strings{L"B.lnk"}));
        EXPECT_EQ(ItemsOf(L"3"), (Strings{L"C.lnk", L"D.lnk"}));
        EXPECT_EQ(PlvArrange::ReadGroups().size(), 3u) << "no new group stays";
        EXPECT_EQ(id, L"untouched");
    }
}

TEST_F(Arrange, IdsThatNameNoGroupKeyAreRefused)
{
    ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"1", L"One", {L"A.lnk"})));
    ASSERT_TRUE(PlvArrange::WriteExtra({L"1", L"C:\\x", L"", L"", L"", 0}));
    // A backslash separates registry keys, so an id that contains one would reach a key other than
    // a single group's, and an empty id names no key of its own. The checks at the end show that
    // group 1 and the extra survive the refused calls.
    EXPECT_FALSE(PlvArrange::DeleteGroup(L""));
    EXPECT_FALSE(PlvArrange::DeleteGroup(L"1\\"));
    EXPECT_FALSE(PlvArrange::DeleteExtra(L""));
    EXPECT_FALSE(PlvArrange::WriteGroup(MakeGroup(L"1\\sub", L"Sub", {L"B.lnk"})));
    EXPECT_EQ(ItemsOf(L"1"), (Strings{L"A.lnk"}));
    EXPECT_EQ(PlvArrange::ReadExtras().size(), 1u);
    EXPECT_FALSE(KeyExists(PlvArrange::GroupKeyPath(L"1\\sub")));
}

// The place is that of the first key as chosen, not of the topmost row, and is told in terms of
// the rows that stay. Choosing C then A leaves B, D, Tools; C stood between B and D, hence prev B,
// next D, index 1. Keys that match no row put the group at the front.
TEST_F(Arrange, GroupAsTakesThePlaceOfTheFirstChosenRow)
{
    ProgramsTree tree = Fixture();
    struct Case {
        Strings keys;
        const wchar_t* prev;
        const wchar_t* next;
        int32_t index;
    } cases[] = {
        {{L"C.lnk", L"A.lnk"}, L"B.lnk", L"D.lnk", 1},
        {{L"B.lnk", L"C.lnk"}, L"A.lnk", L"D.lnk", 1},
        {{L"X.lnk", L"Y.lnk"}, L"", L"A.lnk", 0},
    };
    for (const Case& c : cases) {
        PlvTestSupport::ResetProgramKey();
        std::wstring id;
        ASSERT_TRUE(PlvArrange::GroupAs(tree, tree.root, L"", L"Pair", c.keys, &id));
        Group group;
        ASSERT_TRUE(PlvArrange::ReadGroup(id, group));
        EXPECT_EQ(group.prev, c.prev) << c.keys[0];
        EXPECT_EQ(group.next, c.next) << c.keys[0];
        EXPECT_EQ(group.index, c.index) << c.keys[0];
        EXPECT_EQ(group.items, c.keys);
    }
    // A name that a group has, in other letter case, adds to that group.
    std::wstring id;
    // The last pass of the loop reset the key and created "Pair" as group 1 with X and Y, so
    // "PAIR" finds that group and D goes to its end.
    ASSERT_TRUE(PlvArrange::GroupAs(tree, tree.root, L"", L"PAIR", {L"D.lnk"}, &id));
    EXPECT_EQ(id, L"1");
    EXPECT_EQ(ItemsOf(L"1"), (Strings{L"X.lnk", L"Y.lnk", L"D.lnk"}));
}

// The member is taken out first and then put after prev, or before next if prev is not found, or
// at the end if neither is. Moving A leaves B, C: prev C gives B, C, A; next B gives A, B, C;
// unknown Q and R give B, C, A. The stored spelling "A" is kept although "a" was asked for.
TEST_F(Arrange, MoveInGroup)
{
    struct Case {
        const wchar_t* prev;
        const wchar_t* next;
        Strings result;
    } cases[] = {
        {L"C", L"", {L"B", L"C", L"A"}},
        {L"", L"B", {L"A", L"B", L"C"}},
        {L"Q", L"R", {L"B", L"C", L"A"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"1", L"One", {L"A", L"B", L"C"})));
        ASSERT_TRUE(PlvArrange::MoveInGroup(L"1", L"a", c.prev, c.next));
        EXPECT_EQ(ItemsOf(L"1"), c.result) << c.prev << "/" << c.next;
    }
    // A key that is no member and a group that does not exist both fail, unlike RemoveFromGroup,
    // which accepts an absent member.
    EXPECT_FALSE(PlvArrange::MoveInGroup(L"1", L"Z", L"", L""));
    EXPECT_FALSE(PlvArrange::MoveInGroup(L"9", L"A", L"", L""));
}

TEST_F(Arrange, FindListFindsFoldersOnly)
{
    ProgramsTree tree = Fixture();
    tree.root.children[4].children.push_back(Folder(L"Tools\\Deep", {Folder(L"Tools\\Deep\\Deeper", {})}));
    EXPECT_EQ(PlvArrange::FindList(tree, L""), &tree.root);
    ListItem* deeper = PlvArrange::FindList(tree, L"tools\\deep\\DEEPER");
    ASSERT_NE(deeper, nullptr);
    EXPECT_EQ(deeper->name, L"Deeper");
    EXPECT_EQ(PlvArrange::FindList(tree, L"A.lnk"), nullptr);
    // A group row is marked as a folder too, but its groupId keeps it from being found as a list,
    // even though its path matches the key "G".
    ListItem group = Folder(L"G", {});
    group.groupId = L"1";
    tree.root.children.push_back(group);
    EXPECT_EQ(PlvArrange::FindList(tree, L"G"), nullptr);
}

// PlaceAt turns a position into neighbours and an index, and ResolvePlace turns them back into a
// position. PlaceAt limits the position to 0 up to the number of keys, so 7 becomes 3 and -4
// becomes 0.
TEST_F(Arrange, PlaceRule)
{
    const Strings keys = {L"A", L"B", L"C"};
    struct At {
        int32_t position;
        const wchar_t* prev;
        const wchar_t* next;
        int32_t index;
    } ats[] = {{0, L"", L"A", 0}, {3, L"C", L"", 3}, {7, L"C", L"", 3}, {-4, L"", L"A", 0}};
    for (const At& at : ats) {
        std::wstring prev, next;
        // Starts at a value that no case expects, so a call that left it unset would show.
        int32_t index = 99;
        PlvArrange::PlaceAt(keys, at.position, prev, next, index);
        EXPECT_EQ(prev, at.prev) << at.position;
        EXPECT_EQ(next, at.next) << at.position;
        EXPECT_EQ(index, at.index) << at.position;
    }
    struct Resolve {
        const wchar_t* prev;
        const wchar_t* next;
        int32_t index;
        int32_t position;
    } resolves[] = {{L"B", L"A", 0, 2}, {L"X", L"C", 0, 2}, {L"X", L"Y", 9, 3}, {L"", L"", -1, 0}, {L"a", L"", 0, 1}};
    for (const Resolve& r : resolves)
        EXPECT_EQ(PlvArrange::ResolvePlace(keys, r.prev, r.next, r.index), r.position) << r.prev << r.next << r.index;
}

// Groups claim members in id order, so group 1 gets B and group 3 is left with D. Group 4 has no
// member in the tree and gets no row. Group 5 names a list that does not exist, so it falls back
// to the top list, and as its neighbour is unknown too, its index 1 puts it second.
TEST_F(Arrange, GroupRowsClaimTheirMembersOnce)
{
    ProgramsTree tree = Fixture();
    Group one = MakeGroup(L"1", L"One", {L"B.lnk", L"Tools\\T1.lnk", L"b.LNK"});
    one.prev = L"A.lnk";
    one.defaultKey = L"Tools\\T1.lnk";
    Group three = MakeGroup(L"3", L"Three", {L"b.lnk", L"D.lnk"});
    three.prev = L"C.lnk";
    ASSERT_TRUE(PlvArrange::WriteGroup(one));
    ASSERT_TRUE(PlvArrange::WriteGroup(three));
    ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"4", L"Gone", {L"Uninstalled.lnk"})));
    Group lost = MakeGroup(L"5", L"Lost", {L"Tools\\T2.lnk"}, L"Deleted folder", 1);
    lost.prev = L"No row";
    ASSERT_TRUE(PlvArrange::WriteGroup(lost));
    PlvArrange::ApplyGroups(tree);

    EXPECT_EQ(Names(tree.root), (Strings{L"A", L"Lost", L"One", L"C", L"Three", L"Tools"}));
    const ListItem& row = tree.root.children[2];
    EXPECT_EQ(row.groupId, L"1");
    EXPECT_TRUE(row.isFolder);
    EXPECT_EQ(Names(row), (Strings{L"B", L"T1"}));
    EXPECT_EQ(row.path, L"C:\\U\\Tools\\T1.lnk") << "the default member's path";
    EXPECT_EQ(Names(tree.root.children[4]), (Strings{L"D"})) << "B went to the smaller id";
    EXPECT_TRUE(tree.root.children[5].children.empty()) << "members leave their sub-folder";
}

TEST_F(Arrange, GroupRowIconsFollowTheirMembersFetchedLater)
{
    ProgramsTree tree = Fixture();
    Group withDefault = MakeGroup(L"1", L"Default", {L"A.lnk", L"B.lnk"});
    withDefault.defaultKey = L"B.lnk";
    ASSERT_TRUE(PlvArrange::WriteGroup(withDefault));
    ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"2", L"None", {L"C.lnk", L"D.lnk"})));
    // Stores an empty default on purpose, so that group 2 has none and its icon must come from its
    // first member, C.
    ASSERT_TRUE(PlvArrange::SetGroupDefault(L"2", L""));
    PlvArrange::ApplyGroups(tree);
    ProgramsView::ProgramIcons icons;
    for (const wchar_t* name : {L"A", L"B", L"C", L"D"}) {
        icons.paths.push_back(Entry(name).path);
        // Icons run from 40 for A to 43 for D, so the default member B gives 41 and the first
        // member C gives 42.
        icons.icons.push_back(static_cast<int32_t>(icons.icons.size()) + 40);
    }
    std::vector<const ListItem*> changed;
    // Groups are applied before the icons arrive, so the group rows must pick theirs up from their
    // members here. The changed list holds pointers into the tree, which stay valid only while its
    // child lists are not altered.
    ProgramsView::ApplyIcons(tree.root, icons, &changed);
    ASSERT_EQ(Names(tree.root), (Strings{L"None", L"Default", L"Tools"})) << "both at their index 0";
    EXPECT_EQ(tree.root.children[1].iconIndex, 41) << "the default member's";
    EXPECT_EQ(tree.root.children[0].iconIndex, 42) << "the first member's";
    EXPECT_NE(std::find(changed.begin(), changed.end(), &tree.root.children[0]), changed.end());
}

// Index -2 asks for the natural place: group rows stand before the ordinary rows, sorted by name
// without letter case. Both a group and a folder are called Tools here; Placed names "Tools" as
// its neighbour and lands after the folder, since that is the row with this key.
TEST_F(Arrange, NaturalPlaceGroupsLeadInNameOrder)
{
    ProgramsTree tree = Fixture();
    ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"1", L"Tools", {L"A.lnk"}, L"", -2)));
    ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"2", L"apps 2", {L"B.lnk"}, L"", -2)));
    ASSERT_TRUE(PlvArrange::WriteGroup(MakeGroup(L"3", L"Apps", {L"C.lnk"}, L"", -2)));
    Group placed = MakeGroup(L"4", L"Placed", {L"D.lnk"}, L"", 0);
    placed.prev = L"Tools";
    ASSERT_TRUE(PlvArrange::WriteGroup(placed));
    PlvArrange::ApplyGroups(tree);
    EXPECT_EQ(Names(tree.root), (Strings{L"Apps", L"apps 2", L"Tools", L"Tools", L"Placed"}));
    EXPECT_EQ(tree.root.children[2].groupId, L"1");
}

TEST_F(Arrange, LeadingRowsFollowTheGroupOrder)
{
    ProgramsTree tree = Fixture();
    for (const wchar_t* id : {L"1", L"2", L"3"}) {
        ListItem row = Folder(std::wstring(L"G") + id, {});
        row.groupId = id;
        tree.root.children.push_back(row);
    }
    ProgramsTree plain = Fixture();
    // The stored order is tidied as it is applied. The line at the start is dropped, lines in a
    // row become one even across the unknown group 9, and the second mention of group 3 is
    // ignored. Group 2 is not listed, so it follows the listed ones, and the End-of-Groups row
    // closes the head.
    ASSERT_TRUE(PlvArrange::WriteGroupOrder(
        L"", {L"line", L"GROUP:3", L"line", L"line", L"group:9", L"line", L"group:1", L"group:3"}));
    PlvArrange::PutLeadingRows(tree, L"");
    EXPECT_EQ(Names(tree.root),
              (Strings{L"G3", L"-", L"G1", L"G2", L"E", L"A", L"B", L"C", L"D", L"Tools"}));
    // The same order is still stored, yet with no group rows in the tree neither lines nor an
    // End-of-Groups row are added.
    PlvArrange::PutLeadingRows(plain, L"");
    EXPECT_EQ(Names(plain.root), (Strings{L"A", L"B", L"C", L"D", L"Tools"})) << "no group row, no head";

    ASSERT_TRUE(PlvArrange::WriteGroupOrder(L"", {}));
    EXPECT_TRUE(PlvArrange::ReadGroupOrder(L"").empty());
    EXPECT_TRUE(PlvArrange::WriteGroupOrder(L"", {})) << "already absent";
}

TEST_F(Arrange, NaturalPlaceExtrasSortAmongTheEntries)
{
    PlvTestSupport::TempFolder folder;
    const std::wstring alpha = folder.Path() + L"\\alpha", beta = folder.Path() + L"\\Beta";
    // The folders really exist on disk, which is what the later checks of isFolder and isMissing
    // rest on.
    ASSERT_TRUE(CreateDirectoryW(alpha.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(beta.c_str(), nullptr));
    ASSERT_TRUE(PlvArrange::WriteExtra({L"1", alpha, L"", L"", L"", -2}));
    ASSERT_TRUE(PlvArrange::WriteExtra({L"2", beta, L"", L"", L"", -2}));
    ProgramsTree tree;
    tree.userRoot = L"C:\\U";
    ListItem zeta = Folder(L"Zeta", {});
    // The groupId makes Zeta a group row, so it stays in front although its name sorts last. The
    // extras sort only among the rows after it, without letter case: alpha, Apple, Beta, Cherry.
    zeta.groupId = L"7";
    tree.root.children = {zeta, Entry(L"Apple"), Entry(L"Cherry")};
    PlvArrange::ApplyExtras(tree, tree.root);
    EXPECT_EQ(Names(tree.root), (Strings{L"Zeta", L"alpha", L"Apple", L"Beta", L"Cherry"}));
    EXPECT_EQ(tree.root.children[1].extraId, L"1");
    EXPECT_TRUE(tree.root.children[1].isFolder);
    EXPECT_FALSE(tree.root.children[1].isMissing);
}

TEST_F(Arrange, OrderLinesReadOnlyWithFiveFields)
{
    // A line holds key, list, previous, next and index, parted by tabs. Of these seven, the one
    // with an empty key and those with four or six fields are skipped, which leaves four. The
    // index is read leniently: an empty one gives 0 and "7x" gives 7.
    ASSERT_TRUE(PlvRegistry::WriteMultiString(
        PlvCustom::ProgramsKey(), L"Order",
        {L"Accessories\\Paint.lnk\tAccessories\tAccessories\\Notepad.lnk\t\t3", L"\tlist\tprev\tnext\t1",
         L"a\tb\tc\td", L"a\tb\tc\td\te\tf", L"I1\t\t\t\t-1", L"I2\t\t\t\t", L"I3\t\t\t\t7x"}));
    std::vector<PlvArrange::OrderLine> lines = PlvArrange::ReadOrder();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].key, L"Accessories\\Paint.lnk");
    EXPECT_EQ(lines[0].list, L"Accessories");
    EXPECT_EQ(lines[0].prev, L"Accessories\\Notepad.lnk");
    EXPECT_EQ(lines[0].next, L"");
    EXPECT_EQ(lines[0].index, 3);
    EXPECT_EQ(lines[1].index, -1);
    EXPECT_EQ(lines[2].index, 0);
    EXPECT_EQ(lines[3].index, 7);
    EXPECT_EQ(PlvText::SplitAtTabs(L"no tabs"), Strings{L"no tabs"});
}

TEST_F(Arrange, MovesKeepOneLinePerKeyAndApplyInOrder)
{
    ASSERT_TRUE(PlvArrange::PlaceInOrder(L"A.lnk", L"", L"C.lnk", L"", 0));
    ASSERT_TRUE(PlvArrange::PlaceInOrder(L"X.lnk", L"Gone", L"", L"", 0));
    ASSERT_TRUE(PlvArrange::PlaceInOrder(L"B.lnk", L"", L"Q.lnk", L"", 1));
    // Replaces the line of B.lnk, since keys match without letter case, and the new line goes to
    // the end with the new spelling.
    ASSERT_TRUE(PlvArrange::PlaceInOrder(L"b.LNK", L"", L"A.lnk", L"", 0));
    std::vector<PlvArrange::OrderLine> lines = PlvArrange::ReadOrder();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back().key, L"b.LNK");
    ProgramsTree tree = Fixture();
    // Lines apply from first to last, each on the result of the one before. A moves after C,
    // giving B, C, A, D, Tools; then B moves after A, giving C, A, B, D, Tools. The line for X
    // belongs to another list and has no effect here.
    PlvArrange::ApplyOrder(tree, tree.root);
    EXPECT_EQ(Names(tree.root), (Strings{L"C", L"A", L"B", L"D", L"Tools"}));

    // Clearing a list without lines succeeds, and "gone" clears the lines of "Gone". The empty
    // name stands for the top list; with its lines gone none remain, and the Order value itself is
    // removed.
    ASSERT_TRUE(PlvArrange::ClearListOrder(L"nothing here"));
    ASSERT_TRUE(PlvArrange::ClearListOrder(L"gone"));
    ASSERT_TRUE(PlvArrange::ClearListOrder(L""));
    std::vector<std::wstring> left;
    EXPECT_FALSE(PlvRegistry::ReadMultiString(PlvCustom::ProgramsKey(), L"Order", left)) << "deleted";
}

// A second running copy moved a row after this copy's move: the undo takes back only this copy's
// move, and the other copy's line stays.
TEST_F(Arrange, UndoTakesBackOnlyItsOwnMove)
{
    ASSERT_TRUE(PlvArrange::PlaceInOrder(L"A.lnk", L"", L"C.lnk", L"", 0));
    const std::vector<PlvArrange::OrderLine> before = PlvArrange::ReadOrder();
    ASSERT_TRUE(PlvArrange::PlaceInOrder(L"A.lnk", L"", L"D.lnk", L"", 3));
    // Takes the order from before the move but is called after it, and before the other copy
    // writes. That sequence lets the undo tell this copy's change from later ones.
    PlvArrange::KeepOrderForUndo(before);
    // The other copy's move.
    ASSERT_TRUE(PlvArrange::PlaceInOrder(L"B.lnk", L"", L"", L"E.lnk", 1));
    ASSERT_TRUE(PlvArrange::UndoOrderMove());
    const std::vector<PlvArrange::OrderLine> after = PlvArrange::ReadOrder();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].key, L"A.lnk");
    EXPECT_EQ(after[0].prev, L"C.lnk") << "A back where it was";
    EXPECT_EQ(after[1].key, L"B.lnk");
    EXPECT_EQ(after[1].next, L"E.lnk");
}

TEST_F(Arrange, RefusedUndoKeepsTheSnapshot)
{
    ASSERT_TRUE(PlvArrange::PlaceInOrder(L"A.lnk", L"", L"C.lnk", L"", 0));
    std::vector<PlvArrange::OrderLine> before = PlvArrange::ReadOrder();
    // B has no line in the order read just before, so undoing this move means removing its line
    // and not restoring an older one.
    ASSERT_TRUE(PlvArrange::PlaceInOrder(L"B.lnk", L"", L"D.lnk", L"", 0));
    PlvArrange::KeepOrderForUndo(before);
    EXPECT_TRUE(PlvArrange::CanUndoOrderMove());
    PlvArrange::SetRefuseWrite(RefuseAll);
    // A refused undo must change nothing and stay available, so that the same undo can succeed
    // once writes are allowed again. After that success the snapshot is used up and a further undo
    // fails.
    EXPECT_FALSE(PlvArrange::UndoOrderMove());
    EXPECT_TRUE(PlvArrange::CanUndoOrderMove());
    EXPECT_EQ(PlvArrange::ReadOrder().size(), 2u);
    PlvArrange::SetRefuseWrite(nullptr);
    EXPECT_TRUE(PlvArrange::UndoOrderMove());
    EXPECT_FALSE(PlvArrange::CanUndoOrderMove());
    ASSERT_EQ(PlvArrange::ReadOrder().size(), 1u);
    EXPECT_EQ(PlvArrange::ReadOrder()[0].key, L"A.lnk");
    EXPECT_FALSE(PlvArrange::UndoOrderMove()) << "nothing held";
    PlvArrange::KeepOrderForUndo({});
    PlvArrange::ForgetOrderUndo();
    EXPECT_FALSE(PlvArrange::CanUndoOrderMove());
}

} // namespace
