/*
 * Checks how the user and common Programs folders become one tree of rows, how rows are named,
 * hidden and ordered, and how newest times are worked out. The ScanTest cases run against real
 * shortcuts laid in both roots: each stores its customisations or links first, then builds the
 * tree and compares it with what was laid. Stored customisations do not leak between these cases,
 * because the base fixture resets the program key before each one. The plain TEST cases leave the
 * Start menu alone and use a temporary folder or hand-built items.
 */
#include "StartMenuFixture.h"

#include "programs/Custom.h"
#include "programs/Highlight.h"
#include "programs/ItemKeys.h"
#include "Support.h"

#include <gtest/gtest.h>

namespace {

using PlvFixture::Child;

class ScanTest : public PlvFixture::StartMenuTest {
protected:
    void SetUp() override
    {
        // The base step must come first: it enters COM, which writing shortcuts needs, and clears
        // old fixture entries, so a menu laid before it would be deleted again. If laying fails,
        // the fatal assertion makes gtest skip the test body, but TearDown still removes whatever
        // was laid.
        StartMenuTest::SetUp();
        ASSERT_TRUE(PlvFixture::LayStartMenu());
    }
};

std::vector<std::wstring> NamesOf(const ListItem& folder)
{
    std::vector<std::wstring> names;
    for (const ListItem& child : folder.children)
        names.push_back(child.name);
    return names;
}

TEST_F(ScanTest, MergesBothRootsIntoOneTree)
{
    ProgramsTree tree;
    ASSERT_TRUE(ProgramsView::BuildProgramsTree(tree));
    const std::wstring user = PlvFixture::UserRoot(), common = PlvFixture::CommonRoot();
    EXPECT_EQ(tree.userRoot, user);
    EXPECT_EQ(tree.commonRoot, common);
    // The order matters: the user root comes first, and where both roots hold the same entry, the
    // first one supplies the path.
    EXPECT_EQ(tree.root.sourcePaths, (std::vector<std::wstring>{user, common}));
    EXPECT_EQ(tree.root.path, user);

    int both = 0;
    for (const ListItem& child : tree.root.children)
        both += child.name == L"PlvFx Both";
    EXPECT_EQ(both, 1) << "a shortcut in both roots shows once";
    const ListItem* shortcut = Child(tree.root, L"PlvFx Both");
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->path, user + L"\\PlvFx Both.lnk") << "the user root's shortcut wins";
    EXPECT_GE(shortcut->iconIndex, 0);
    EXPECT_NE(shortcut->newestTime, 0u);
    const ListItem* commonOnly = Child(tree.root, L"PlvFx Common");
    ASSERT_NE(commonOnly, nullptr);
    EXPECT_EQ(commonOnly->path, common + L"\\PlvFx Common.lnk");

    const ListItem* folder = Child(tree.root, L"PlvFx Folder");
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->isFolder);
    // A folder present in both roots becomes one row that keeps both source paths, so its children
    // come from both: a10 and Same from the user side, a2 and Sub from the common side.
    EXPECT_EQ(folder->sourcePaths,
              (std::vector<std::wstring>{user + L"\\PlvFx Folder", common + L"\\PlvFx Folder"}));
    // Hidden and system files are left out; "a2" sorts before "a10".
    EXPECT_EQ(NamesOf(*folder), (std::vector<std::wstring>{L"a2", L"a10", L"Same", L"Sub"}));
    EXPECT_EQ(Child(*folder, L"Same")->path, user + L"\\PlvFx Folder\\Same.lnk");
    EXPECT_EQ(Child(*folder, L"a2")->path, common + L"\\PlvFx Folder\\a2.lnk");
    const ListItem* sub = Child(*folder, L"Sub");
    ASSERT_EQ(sub->children.size(), 1u);
    EXPECT_EQ(sub->children[0].name, L"deep");
    // Folders carry the newest time of what they hold.
    EXPECT_EQ(folder->newestTime, std::max({Child(*folder, L"a2")->newestTime, Child(*folder, L"a10")->newestTime,
                                            Child(*folder, L"Same")->newestTime, sub->newestTime}));
}

TEST_F(ScanTest, ShownNamesHiddenEntriesAndFoldersFirstApply)
{
    // A key is the path below a Programs root and does not say which root: a2.lnk lies in the
    // common one. The new name moves the row from the front of its folder to the end.
    ASSERT_TRUE(PlvCustom::SetShownName(L"PlvFx Folder\\a2.lnk", L"Zed"));
    ASSERT_TRUE(PlvCustom::Hide(L"plvfx common.LNK")); // keys match without regard to case
    ASSERT_TRUE(PlvCustom::SetFoldersFirst(L"PlvFx Folder", false));
    ProgramsTree tree;
    ProgramsView::BuildProgramsTree(tree);
    EXPECT_EQ(Child(tree.root, L"PlvFx Common"), nullptr);
    // A hidden entry is moved to tree.hidden rather than dropped. The size is asserted fatally
    // because the next line indexes the first element.
    ASSERT_EQ(tree.hidden.children.size(), 1u);
    EXPECT_EQ(tree.hidden.children[0].name, L"PlvFx Common");
    const ListItem* folder = Child(tree.root, L"PlvFx Folder");
    ASSERT_NE(folder, nullptr);
    // The sort sees the shown name; the folder then leads its list.
    EXPECT_EQ(NamesOf(*folder), (std::vector<std::wstring>{L"Sub", L"a10", L"Same", L"Zed"}));
}

TEST_F(ScanTest, HidingAFolderTakesItsEntriesAlong)
{
    ASSERT_TRUE(PlvCustom::Hide(L"PlvFx Folder"));
    ProgramsTree tree;
    ProgramsView::BuildProgramsTree(tree);
    EXPECT_EQ(Child(tree.root, L"PlvFx Folder"), nullptr);
    const ListItem* hidden = Child(tree.hidden, L"PlvFx Folder");
    ASSERT_NE(hidden, nullptr);
    // The four are a2, a10, Same and Sub. The files with the hidden or system attribute are not
    // counted here either.
    EXPECT_EQ(hidden->children.size(), 4u);
}

TEST_F(ScanTest, LinksAreShownButNeverRead)
{
    const std::wstring user = PlvFixture::UserRoot();
    // A link back to the Programs root (a loop) and one to a drive root.
    ASSERT_TRUE(PlvFixture::MakeFolderLink(user + L"\\PlvFx Folder\\Loop", user))
        << "the scan must see a link as a reparse point";
    // Following Loop would lead back to PlvFx Folder and Loop again without end, and following
    // this one would read a whole drive.
    ASSERT_TRUE(PlvFixture::MakeFolderLink(user + L"\\PlvFx Drive", L"C:\\"));
    ProgramsTree tree;
    ProgramsView::BuildProgramsTree(tree);
    const ListItem* drive = Child(tree.root, L"PlvFx Drive");
    ASSERT_NE(drive, nullptr);
    EXPECT_TRUE(drive->isFolder);
    EXPECT_TRUE(drive->children.empty());
    const ListItem* loop = Child(*Child(tree.root, L"PlvFx Folder"), L"Loop");
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->children.empty());
    // This is a bound and not an exact count because the roots may hold entries besides the
    // fixture.
    EXPECT_LT(tree.itemCount, 2000) << "nothing behind the links was read";
}

TEST(Scan, FolderChainDeeperThanTheLimitEndsInAnUnreadRow)
{
    PlvTestSupport::TempFolder temp;
    std::wstring path = temp.Path();
    for (int level = 1; level <= 33; level++) {
        // Short names keep the deepest path small: d1 to d33 add 9 * 3 + 24 * 4 = 123 characters
        // to the temporary folder's path.
        path += L"\\d" + std::to_wstring(level);
        ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
        HANDLE file = CreateFileW((path + L"\\x.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    ProgramsTree tree;
    ListItem root;
    root.isFolder = true;
    // The root item gets no path of its own, so the scan has to find the folder through
    // sourcePaths.
    root.sourcePaths = {temp.Path()};
    ProgramsView::ScanFolder(root, 0, tree, true);
    const ListItem* at = &root;
    for (int level = 1; level <= 32; level++) {
        // The root holds only d1, while each folder below it holds x.txt and the next folder. The
        // walk relies on the subfolder being the last child, although "d2" would sort before "x"
        // by name.
        ASSERT_EQ(at->children.size(), level == 1 ? 1u : 2u) << "level " << level;
        at = &at->children.back();
        ASSERT_TRUE(at->isFolder);
    }
    ASSERT_EQ(at->children.size(), 2u);
    const ListItem& last = at->children.back();
    EXPECT_TRUE(last.isFolder);
    EXPECT_TRUE(last.children.empty()) << "the 33rd folder is not read";
    EXPECT_EQ(tree.folderCount, 33);
    // One x.txt for each of d1 to d32; the one in d33 is never reached.
    EXPECT_EQ(tree.itemCount, 32);
}

TEST(Scan, NaturalOrderThenPath)
{
    ListItem a2, a10, sameB, sameA;
    a2.name = L"a2";
    a10.name = L"a10";
    sameA.name = sameB.name = L"x";
    sameA.path = L"C:\\A";
    sameB.path = L"C:\\B";
    EXPECT_TRUE(ProgramsView::NaturalLess(a2, a10));
    EXPECT_FALSE(ProgramsView::NaturalLess(a10, a2));
    EXPECT_TRUE(ProgramsView::NaturalLess(sameA, sameB));
    EXPECT_FALSE(ProgramsView::NaturalLess(sameB, sameA));
    // An item must not be less than itself, since std::sort requires a strict ordering.
    EXPECT_FALSE(ProgramsView::NaturalLess(sameA, sameA));
}

TEST(Highlight, NewestTimeRisesThroughFoldersAndGroups)
{
    ListItem root;
    root.isFolder = true;
    ListItem deep;
    deep.newestTime = 500;
    ListItem level3;
    level3.isFolder = true;
    // push_back stores a copy, so the tree is built from the innermost item outwards and the
    // results are read through root.children, not from these locals.
    level3.children.push_back(deep);
    ListItem level2;
    level2.isFolder = true;
    level2.newestTime = 9999; // a folder's own time is not used
    level2.children.push_back(level3);
    ListItem group;
    group.groupId = L"3";
    ListItem member;
    member.newestTime = 700;
    group.children.push_back(member);
    ListItem empty;
    empty.isFolder = true;
    empty.newestTime = 42;
    root.children = {level2, group, empty};
    PlvHighlight::PropagateNewest(root);
    EXPECT_EQ(root.children[0].newestTime, 500u);
    // The group is not marked as a folder, yet it still takes its member's time.
    EXPECT_EQ(root.children[1].newestTime, 700u);
    EXPECT_EQ(root.children[2].newestTime, 0u);
    // The largest of 500, 700 and 0. The empty folder's own 42 was replaced by 0, so it adds
    // nothing.
    EXPECT_EQ(root.newestTime, 700u);
}

TEST(Highlight, ShortcutTakesItsLocalTargetsNewerTime)
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    PlvTestSupport::TempFolder temp;
    std::wstring target = temp.Path() + L"\\tool.exe";
    // Creating the target now gives it a current time, well inside the seven days used below.
    HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    std::wstring local = temp.Path() + L"\\local.lnk";
    std::wstring remote = temp.Path() + L"\\remote.lnk";
    ASSERT_TRUE(PlvFixture::MakeShortcut(local, target));
    ASSERT_TRUE(PlvFixture::MakeShortcut(remote, L"\\\\server\\share\\tool.exe"));
    // Both shortcuts were made long ago.
    FILETIME old = {0, 0x01C00000};
    for (const std::wstring& link : {local, remote}) {
        HANDLE handle = CreateFileW(link.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        // All three times are set, so the shortcut counts as old whichever of them is read.
        ASSERT_TRUE(SetFileTime(handle, &old, &old, &old));
        CloseHandle(handle);
    }
    uint64_t cutoff = PlvHighlight::CutoffForDays(7);
    bool fromTarget = false;
    EXPECT_GE(PlvHighlight::EntryNewestTime(local, &fromTarget), cutoff);
    EXPECT_TRUE(fromTarget);
    EXPECT_LT(PlvHighlight::EntryNewestTime(remote, &fromTarget), cutoff);
    // The flag was still true from the local shortcut, so this also shows that the call resets it.
    EXPECT_FALSE(fromTarget);
    EXPECT_EQ(PlvHighlight::EntryNewestTime(temp.Path() + L"\\absent.lnk", &fromTarget), 0u);
    // Only a successful CoInitializeEx, S_FALSE included, may be balanced by CoUninitialize.
    if (SUCCEEDED(com))
        CoUninitialize();
}

} // namespace
