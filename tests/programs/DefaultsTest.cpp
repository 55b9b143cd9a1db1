/*
 * Checks which program each Start menu folder starts by default: the automatic choice, the user's
 * explicit one, and the switch that blocks the automatic one. The fixture pairs a hand-built
 * ProgramsTree with real shortcut files in temporary folders, since the rules look at both the
 * tree and the disk. AllDefaults works out the list of folder and path pairs, which the toggle and
 * query calls then take, so a test fetches it again after each change it wants to see. Explicit
 * choices and blocks are two registry stores, and the last tests refuse writes to show that a
 * change is made completely or not at all.
 */
#include "programs/Defaults.h"

#include "tests/programs/StartMenuFixture.h"

#include "Support.h"

#include <gtest/gtest.h>

namespace {

using PlvDefaults::DefaultsList;

std::wstring Stored(const wchar_t* subKey, const std::wstring& name)
{
    wchar_t buffer[1024];
    DWORD size = sizeof(buffer);
    // A value of another type also reads as absent. RegGetValueW counts the size in bytes and ends
    // the string with a null, so the buffer can be returned as it is.
    if (RegGetValueW(HKEY_CURRENT_USER, subKey, name.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return L"<absent>";
    return buffer;
}

void StoreDword(const wchar_t* subKey, const std::wstring& name, DWORD value)
{
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, subKey, name.c_str(), REG_DWORD, &value, sizeof(value)), ERROR_SUCCESS);
}

TEST(Uninstallers, NamesAndShortcutTargets)
{
    EXPECT_TRUE(PlvDefaults::IsUninstallerName(L"Uninstall Foo"));
    EXPECT_TRUE(PlvDefaults::IsUninstallerName(L"Foo UNINSTALLER"));
    EXPECT_FALSE(PlvDefaults::IsUninstallerName(L"Foo"));
    // An unins prefix on the file name is enough, in either case and after either slash, but unin
    // is too short. For msiexec, with or without its extension, the arguments decide: x or
    // uninstall as a switch of its own, led by a slash or a dash and also after other switches.
    // Thus /package/x does not count, and neither does /x given to notepad.
    struct Case {
        const wchar_t* target;
        const wchar_t* arguments;
        bool uninstaller;
    } cases[] = {
        {L"C:\\Program Files\\Foo\\unins000.exe", L"", true},
        {L"C:\\Foo\\UNINS.exe", L"", true},
        {L"C:\\Foo\\unin.exe", L"", false},
        {L"C:/Foo/unins001.exe", L"", true},
        {L"C:\\Windows\\System32\\MsiExec.exe", L"/X{1234}", true},
        {L"C:\\Windows\\System32\\MsiExec.exe", L"/I{1234}", false},
        {L"msiexec.exe", L"/uninstall {1234}", true},
        {L"C:\\Windows\\msiexec", L"/qb -x {1234}", true},
        {L"C:\\Windows\\msiexec", L"-uninstall", true},
        {L"C:\\Windows\\notepad.exe", L"/x", false},
        {L"C:\\Windows\\msiexec.exe", L"/package/x", false},
    };
    for (const Case& c : cases) {
        PlvShell::ShortcutInfo info;
        info.ok = true;
        info.target = c.target;
        info.arguments = c.arguments;
        EXPECT_EQ(PlvDefaults::IsUninstallerShortcut(info), c.uninstaller)
            << testing::PrintToString(std::wstring(c.target)) << " " << testing::PrintToString(std::wstring(c.arguments));
    }
    // The target alone would match; ok was not set, and that decides.
    PlvShell::ShortcutInfo unread;
    unread.target = L"unins000.exe";
    EXPECT_FALSE(PlvDefaults::IsUninstallerShortcut(unread)) << "a file that is no readable shortcut";
}

class StartByDefault : public testing::Test {
protected:
    void SetUp() override
    {
        // Shortcuts are made and read through the shell's COM objects, so the thread has to be
        // initialised before any test body runs.
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        PlvTestSupport::ResetProgramKey();
        // Both roots are temporary folders, so the user's own Start menu plays no part.
        tree_.userRoot = user_.Path();
        tree_.commonRoot = common_.Path();
    }
    void TearDown() override
    {
        PlvTestSupport::ResetProgramKey();
        // S_FALSE also counts as success and needs its own CoUninitialize; a failed call must not
        // get one.
        if (SUCCEEDED(com_))
            CoUninitialize();
    }
    // A folder at the top of the tree with shortcuts (name -> target) in the user root.
    ListItem& AddFolder(const std::wstring& name, const std::vector<std::pair<std::wstring, std::wstring>>& files)
    {
        ListItem folder;
        folder.name = name;
        folder.path = user_.Path() + L"\\" + name;
        folder.isFolder = true;
        PlvFixture::MakeFolder(folder.path);
        for (const auto& [file, target] : files) {
            ListItem entry;
            // The name is without the extension and the path with it; keys such as One\Prog.lnk
            // follow the path.
            entry.name = file;
            entry.path = folder.path + L"\\" + file + L".lnk";
            EXPECT_TRUE(PlvFixture::MakeShortcut(entry.path, target));
            folder.children.push_back(entry);
        }
        // The tree gets a copy, so children added later must go through the returned reference.
        tree_.root.children.push_back(folder);
        return tree_.root.children.back();
    }
    // A failure until SetUp has run, so TearDown never balances a call that was not made.
    HRESULT com_ = E_FAIL;
    PlvTestSupport::TempFolder user_, common_;
    ProgramsTree tree_;
};

const std::wstring Notepad = L"C:\\windows\\notepad.exe";

TEST_F(StartByDefault, AutomaticDefaultsNeedExactlyOneProgramAmongFiles)
{
    // Two files but one program, as the uninstaller is not counted. In the next folder only the
    // target gives the uninstaller away; its name does not.
    AddFolder(L"One", {{L"Prog", Notepad}, {L"Uninstall Prog", Notepad}});
    AddFolder(L"ByTarget", {{L"Setup remover", L"C:\\Program Files\\X\\unins000.exe"}, {L"Prog", Notepad}});
    // Two programs leave no single choice, and the two folders after it have none at all, so none
    // of the three gets a default.
    AddFolder(L"Two", {{L"A", Notepad}, {L"B", Notepad}});
    AddFolder(L"OnlyUninstallers", {{L"Uninstall A", Notepad}});
    AddFolder(L"Empty", {});
    // One program, but a subfolder beside it: Nested gets no automatic default, while Inner, with
    // a single file, does.
    ListItem& nested = AddFolder(L"Nested", {{L"Top", Notepad}});
    ListItem inner;
    inner.isFolder = true;
    inner.path = nested.path + L"\\Inner";
    inner.name = L"Inner";
    ListItem innerEntry;
    innerEntry.path = inner.path + L"\\Deep.lnk";
    innerEntry.name = L"Deep";
    ASSERT_TRUE(PlvFixture::MakeShortcut(innerEntry.path));
    inner.children.push_back(innerEntry);
    // Added last because it is copied: anything put into inner after this would not reach the
    // tree.
    nested.children.push_back(inner);

    DefaultsList all = PlvDefaults::AllDefaults(tree_);
    DefaultsList expected{{L"One", user_.Path() + L"\\One\\Prog.lnk"},
                          {L"ByTarget", user_.Path() + L"\\ByTarget\\Prog.lnk"},
                          {L"Nested\\Inner", inner.path + L"\\Deep.lnk"}};
    // The comparison includes the order, which is that of the tree.
    EXPECT_EQ(all, expected);
}

TEST_F(StartByDefault, ExplicitDefaultsWinWhileTheirFileExists)
{
    // Two of the names count as uninstallers, which leaves Prog as the automatic choice. The
    // explicit one is an uninstaller on purpose: the user's choice is not filtered by name.
    AddFolder(L"One", {{L"Prog", Notepad}, {L"Other uninstall", Notepad}, {L"Readme uninstall", Notepad}});
    ASSERT_TRUE(PlvDefaults::SetDefault(L"One\\Readme uninstall.lnk"));
    DefaultsList all = PlvDefaults::AllDefaults(tree_);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].second, user_.Path() + L"\\One\\Readme uninstall.lnk");
    // Only the file goes; tree_ still lists the entry, so the existence check has to look at the
    // disk.
    ASSERT_TRUE(DeleteFileW((user_.Path() + L"\\One\\Readme uninstall.lnk").c_str()));
    all = PlvDefaults::AllDefaults(tree_);
    ASSERT_EQ(all.size(), 1u) << "the automatic one returns";
    EXPECT_EQ(all[0].second, user_.Path() + L"\\One\\Prog.lnk");
    EXPECT_EQ(PlvDefaults::ReadDefaults().size(), 1u) << "the stale explicit value is kept";
}

TEST_F(StartByDefault, SettingWritesEveryEnclosingFolderAndClearingRemovesThem)
{
    // Written once for each folder on the way up: Tools\Admin and Tools both get the full key of
    // the entry.
    ASSERT_TRUE(PlvDefaults::SetDefault(L"Tools\\Admin\\Run.lnk"));
    EXPECT_EQ(Stored(PlvDefaults::DefaultsKey, L"Tools\\Admin"), L"Tools\\Admin\\Run.lnk");
    EXPECT_EQ(Stored(PlvDefaults::DefaultsKey, L"Tools"), L"Tools\\Admin\\Run.lnk");
    EXPECT_TRUE(PlvDefaults::IsExplicitDefault(L"tools\\admin\\run.LNK"));
    ASSERT_TRUE(PlvDefaults::SetDefault(L"Other\\X.lnk"));
    // Clearing goes by the entry stored, not by one folder, so both values go, while Other, which
    // holds another entry, stays.
    ASSERT_TRUE(PlvDefaults::ClearDefaultsFor(L"TOOLS\\Admin\\Run.lnk"));
    EXPECT_EQ(Stored(PlvDefaults::DefaultsKey, L"Tools\\Admin"), L"<absent>");
    EXPECT_EQ(Stored(PlvDefaults::DefaultsKey, L"Tools"), L"<absent>");
    EXPECT_EQ(Stored(PlvDefaults::DefaultsKey, L"Other"), L"Other\\X.lnk");
    EXPECT_TRUE(PlvDefaults::ClearDefaultsFor(L"Nothing\\Here.lnk")) << "nothing to delete is success";

    EXPECT_FALSE(PlvDefaults::SetDefault(L"Top.lnk")) << "a top-level key has no folder";
    EXPECT_FALSE(PlvDefaults::SetDefault(L""));
    EXPECT_FALSE(PlvDefaults::IsExplicitDefault(L"Top.lnk"));
    // Only Other is left, so the refused calls above wrote nothing.
    EXPECT_EQ(PlvDefaults::ReadDefaults().size(), 1u);
}

TEST_F(StartByDefault, TogglingAnAutomaticDefaultUsesNoAutoDefault)
{
    AddFolder(L"Tool", {{L"Tool", Notepad}, {L"Uninstall Tool", Notepad}});
    DefaultsList list = PlvDefaults::AllDefaults(tree_);
    ASSERT_TRUE(PlvDefaults::IsDefaultInFolder(tree_, list, L"Tool\\Tool.lnk"));
    EXPECT_FALSE(PlvDefaults::IsDefaultInFolder(tree_, list, L"Tool\\Uninstall Tool.lnk"));
    EXPECT_TRUE(PlvDefaults::FolderHasDefault(tree_, list, L"Tool") == false) << "a top-level folder key";

    // An automatic default has no stored value to delete, so turning it off has to mark the folder
    // as blocked instead.
    ASSERT_TRUE(PlvDefaults::ToggleDefault(tree_, list, L"Tool\\Tool.lnk"));
    EXPECT_TRUE(PlvDefaults::NoAutoDefaultSet(L"tool"));
    list = PlvDefaults::AllDefaults(tree_);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(PlvDefaults::IsDefaultInFolder(tree_, list, L"Tool\\Tool.lnk"));

    // Nothing is in the list now, so the toggle turns the default on. Lifting the block is enough,
    // as the automatic choice falls on the same file again.
    ASSERT_TRUE(PlvDefaults::ToggleDefault(tree_, list, L"Tool\\Tool.lnk"));
    EXPECT_FALSE(PlvDefaults::NoAutoDefaultSet(L"Tool"));
    EXPECT_TRUE(PlvDefaults::ReadDefaults().empty()) << "turning it on again writes nothing to Defaults";
    EXPECT_EQ(PlvDefaults::AllDefaults(tree_).size(), 1u);

    EXPECT_FALSE(PlvDefaults::ToggleDefault(tree_, list, L"Tool.lnk")) << "a top-level entry";
}

TEST_F(StartByDefault, OnlyANonZeroDwordBlocksTheAutomaticDefault)
{
    AddFolder(L"Tool", {{L"Tool", Notepad}});
    StoreDword(PlvDefaults::NoAutoDefaultKey, L"Tool", 0);
    EXPECT_EQ(PlvDefaults::AllDefaults(tree_).size(), 1u);
    const wchar_t text[] = L"1";
    // Replaces the DWORD under the same name. The size takes in the terminating null because text
    // is an array, not a pointer.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvDefaults::NoAutoDefaultKey, L"Tool", REG_SZ, text, sizeof(text)),
              ERROR_SUCCESS);
    EXPECT_EQ(PlvDefaults::AllDefaults(tree_).size(), 1u);
    // Registry value names ignore case, so this overwrites the string stored as Tool and changes
    // its type back.
    StoreDword(PlvDefaults::NoAutoDefaultKey, L"TOOL", 5);
    EXPECT_TRUE(PlvDefaults::AllDefaults(tree_).empty());
}

TEST_F(StartByDefault, TogglingAnExplicitDefaultOfANestedFolder)
{
    // Two programs here and two in Inner rule out an automatic default in both, so every default
    // seen below is an explicit one.
    ListItem& outer = AddFolder(L"Outer", {{L"Main", Notepad}, {L"Second", Notepad}});
    ListItem inner;
    inner.isFolder = true;
    inner.name = L"Inner";
    inner.path = outer.path + L"\\Inner";
    for (const wchar_t* name : {L"Run", L"Walk"}) {
        ListItem entry;
        entry.name = name;
        entry.path = inner.path + L"\\" + name + L".lnk";
        ASSERT_TRUE(PlvFixture::MakeShortcut(entry.path));
        inner.children.push_back(entry);
    }
    outer.children.push_back(inner);

    DefaultsList list = PlvDefaults::AllDefaults(tree_);
    // Turned on, the entry becomes the default of Inner and also of Outer, which encloses it.
    ASSERT_TRUE(PlvDefaults::ToggleDefault(tree_, list, L"Outer\\Inner\\Run.lnk"));
    EXPECT_EQ(Stored(PlvDefaults::DefaultsKey, L"Outer\\Inner"), L"Outer\\Inner\\Run.lnk");
    EXPECT_EQ(Stored(PlvDefaults::DefaultsKey, L"Outer"), L"Outer\\Inner\\Run.lnk");
    list = PlvDefaults::AllDefaults(tree_);
    // The key here is a folder. It counts as the default in Outer because Outer starts the same
    // entry as Inner does.
    EXPECT_TRUE(PlvDefaults::IsDefaultInFolder(tree_, list, L"Outer\\Inner")) << "the folder's default is its parent's";
    EXPECT_TRUE(PlvDefaults::FolderHasDefault(tree_, list, L"Outer\\Inner"));

    // The folder's entry turned off takes its default out of the enclosing folders only.
    ASSERT_TRUE(PlvDefaults::ToggleDefault(tree_, list, L"Outer\\Inner"));
    EXPECT_EQ(Stored(PlvDefaults::DefaultsKey, L"Outer"), L"<absent>");
    EXPECT_EQ(Stored(PlvDefaults::DefaultsKey, L"Outer\\Inner"), L"Outer\\Inner\\Run.lnk");
    list = PlvDefaults::AllDefaults(tree_);
    EXPECT_FALSE(PlvDefaults::IsDefaultInFolder(tree_, list, L"Outer\\Inner"));
    // Inner kept its own default, so turning the folder on again can copy that value up to Outer.
    ASSERT_TRUE(PlvDefaults::ToggleDefault(tree_, list, L"Outer\\Inner"));
    EXPECT_EQ(Stored(PlvDefaults::DefaultsKey, L"Outer"), L"Outer\\Inner\\Run.lnk");
}

// The seam refuses changes of one store, as a locked-down registry would on Windows.
const wchar_t* refusedKey = nullptr;
bool RefuseOneStore(const wchar_t* subKey, const std::wstring&)
{
    // Compared as text, not as pointers, and only after the null check, since a null cannot be
    // compared with a wstring. With no key set nothing is refused.
    return refusedKey && std::wstring(subKey) == refusedKey;
}

// Refuses one store for the length of a block. The destructor also runs when a failed ASSERT
// leaves the test early, so the refusal cannot reach later tests.
struct RefuseScope {
    explicit RefuseScope(const wchar_t* key)
    {
        refusedKey = key;
        PlvDefaults::SetRefuseChange(RefuseOneStore);
    }
    ~RefuseScope()
    {
        PlvDefaults::SetRefuseChange(nullptr);
        refusedKey = nullptr;
    }
};

TEST_F(StartByDefault, AChangeRefusedHalfWayIsPutBack)
{
    AddFolder(L"Tool", {{L"Tool", Notepad}, {L"Uninstall Tool", Notepad}});
    // Tool.lnk would be the automatic default as well, so deleting the explicit value alone would
    // not turn it off. The toggle needs both stores, which gives it a second step that can fail.
    ASSERT_TRUE(PlvDefaults::SetDefault(L"Tool\\Tool.lnk"));
    DefaultsList list = PlvDefaults::AllDefaults(tree_);
    ASSERT_TRUE(PlvDefaults::IsDefaultInFolder(tree_, list, L"Tool\\Tool.lnk"));
    {
        RefuseScope refuse(PlvDefaults::NoAutoDefaultKey);
        // The Defaults value is deleted first, then NoAutoDefault is refused: the value returns.
        EXPECT_FALSE(PlvDefaults::ToggleDefault(tree_, list, L"Tool\\Tool.lnk"));
    }
    EXPECT_EQ(Stored(PlvDefaults::DefaultsKey, L"Tool"), L"Tool\\Tool.lnk");
    EXPECT_FALSE(PlvDefaults::NoAutoDefaultSet(L"Tool"));
    {
        RefuseScope refuse(PlvDefaults::DefaultsKey);
        EXPECT_FALSE(PlvDefaults::SetDefault(L"A\\B\\C.lnk"));
        EXPECT_FALSE(PlvDefaults::ClearDefaultsFor(L"Tool\\Tool.lnk"));
    }
    // Compares the whole list, so a leftover value for A\B or A would show as well.
    ASSERT_EQ(PlvDefaults::ReadDefaults(), (DefaultsList{{L"Tool", L"Tool\\Tool.lnk"}}));
}

TEST_F(StartByDefault, ASetRefusedAtAnEnclosingFolderWritesNothing)
{
    ASSERT_TRUE(PlvDefaults::SetDefault(L"A\\Old.lnk"));
    // Static, so that the lambda can use it without a capture.
    static const wchar_t* refusedName = L"A";
    // Goes by the name alone: A is refused, A\B passes. The set thus gets through its first folder
    // and fails at the enclosing one.
    PlvDefaults::SetRefuseChange([](const wchar_t*, const std::wstring& name) { return name == refusedName; });
    EXPECT_FALSE(PlvDefaults::SetDefault(L"A\\B\\New.lnk"));
    PlvDefaults::SetRefuseChange(nullptr);
    EXPECT_EQ(PlvDefaults::ReadDefaults(), (DefaultsList{{L"A", L"A\\Old.lnk"}})) << "A\\B is taken out again";
}

} // namespace
