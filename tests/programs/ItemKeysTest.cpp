/*
 * Checks how a path under one of two root folders is turned into a relative key, and how such a
 * key is turned back into a file's path. The key table, the root tests and the parent tests work
 * on strings alone, so their paths need not exist. ResolveKeyTest builds two real roots in a
 * temporary folder, because its answers depend on which files are there. An empty string is the
 * expected answer for a path or key that yields nothing.
 */
#include "programs/Custom.h"
#include "programs/ItemKeys.h"

#include "Support.h"

#include <gtest/gtest.h>

namespace {

const wchar_t* const User = L"C:\\users\\me\\Start Menu\\Programs";
const wchar_t* const Common = L"C:\\ProgramData\\Start Menu\\Programs";

struct KeyCase {
    const wchar_t* path;
    const wchar_t* key;
};

class ItemKeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(ItemKeyTable, MakesTheKey)
{
    EXPECT_EQ(PlvDefaults::ItemKey(GetParam().path, User, Common), GetParam().key);
}

// The key is what follows the root and its separator. A root must end at a whole folder name, so
// ProgramsX does not count as lying under Programs, and the root itself gives an empty key with or
// without its last backslash. The shell:AppsFolder prefix matches in either case and becomes
// "app:".
INSTANTIATE_TEST_SUITE_P(
    Keys, ItemKeyTable,
    testing::Values(KeyCase{L"C:\\users\\me\\Start Menu\\Programs\\Tools\\Edit.lnk", L"Tools\\Edit.lnk"},
                    KeyCase{L"C:\\ProgramData\\Start Menu\\Programs\\Accessories\\Notepad.lnk",
                            L"Accessories\\Notepad.lnk"},
                    KeyCase{L"C:\\ProgramData\\Start Menu\\Programs\\Accessories", L"Accessories"},
                    // The root's letters may differ in case; the key keeps the path's own.
                    KeyCase{L"c:\\USERS\\me\\start menu\\programs\\Folder\\Sub\\Name.LNK", L"Folder\\Sub\\Name.LNK"},
                    KeyCase{L"C:\\users\\me\\Start Menu\\Programs", L""},
                    KeyCase{L"C:\\users\\me\\Start Menu\\Programs\\", L""},
                    KeyCase{L"C:\\users\\me\\Start Menu\\ProgramsX\\a.lnk", L""},
                    KeyCase{L"D:\\Elsewhere\\a.lnk", L""},
                    KeyCase{L"::{645FF040-5081-101B-9F08-00AA002F954E}", L""},
                    KeyCase{L"https://example.com/", L""},
                    KeyCase{L"SHELL:APPSFOLDER\\Some.App!Main", L"app:Some.App!Main"},
                    KeyCase{L"shell:AppsFolder\\", L""}));

TEST(ItemKeys, UserRootIsTriedFirstAndEmptyRootsHoldNothing)
{
    // The path lies under both roots: the user root gives Sub\a.lnk, while the common one would
    // give a.lnk, so the answer shows which was tried first.
    EXPECT_EQ(PlvDefaults::ItemKey(L"C:\\P\\Sub\\a.lnk", L"C:\\P", L"C:\\P\\Sub"), L"Sub\\a.lnk");
    EXPECT_EQ(PlvDefaults::ItemKey(L"C:\\P\\a.lnk", L"", L""), L"");
    EXPECT_TRUE(PlvDefaults::IsUnderRoot(L"C:\\P\\a", L"C:\\P\\"));
    EXPECT_FALSE(PlvDefaults::IsUnderRoot(L"C:\\P", L"C:\\P"));
}

TEST(ItemKeys, ParentKeys)
{
    EXPECT_EQ(PlvCustom::ParentKey(L"Folder\\Sub\\Name.lnk"), L"Folder\\Sub");
    EXPECT_EQ(PlvCustom::ParentKey(L"Folder\\Sub"), L"Folder");
    EXPECT_EQ(PlvCustom::ParentKey(L"Name.lnk"), L"");
}

class ResolveKeyTest : public testing::Test {
protected:
    void SetUp() override
    {
        user_ = temp_.Path() + L"\\user";
        common_ = temp_.Path() + L"\\common";
        // The roots stand before their Tools folders in the list because CreateDirectoryW makes
        // only the last folder of a path.
        for (const std::wstring& folder : {user_, common_, user_ + L"\\Tools", common_ + L"\\Tools"})
            ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        for (const std::wstring& file : {user_ + L"\\Tools\\both.lnk", common_ + L"\\Tools\\both.lnk",
                                         common_ + L"\\Tools\\common.lnk", temp_.Path() + L"\\outside.lnk",
                                         user_ + L"\\.dotted.lnk"})
            Touch(file);
    }
    static void Touch(const std::wstring& path)
    {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        // A failure here returns from Touch alone and SetUp goes on, but gtest then skips the
        // test's body.
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    std::wstring Resolve(const wchar_t* key) { return PlvDefaults::ResolveKey(key, user_, common_); }

    PlvTestSupport::TempFolder temp_;
    std::wstring user_, common_;
};

TEST_F(ResolveKeyTest, FindsTheFileUserRootFirst)
{
    EXPECT_EQ(Resolve(L"Tools\\both.lnk"), user_ + L"\\Tools\\both.lnk");
    // The file is found whatever the case, and the result keeps the key's spelling instead of the
    // one on disk.
    EXPECT_EQ(Resolve(L"tools\\COMMON.lnk"), common_ + L"\\tools\\COMMON.lnk");
    EXPECT_EQ(Resolve(L".dotted.lnk"), user_ + L"\\.dotted.lnk") << "a name beginning with a dot is a name";
    EXPECT_EQ(Resolve(L"Tools"), L"") << "a folder never resolves";
    EXPECT_EQ(Resolve(L"app:Some.App!Main"), L"");
    EXPECT_EQ(Resolve(L""), L"");
    EXPECT_EQ(Resolve(L"Tools\\absent.lnk"), L"");
}

TEST_F(ResolveKeyTest, KeysThatLeaveTheRootNeverResolve)
{
    // Each names a file that exists, outside or through a detour.
    for (const wchar_t* key : {L"..\\outside.lnk", L"Tools\\..\\..\\outside.lnk", L"../outside.lnk",
                               L".\\Tools\\both.lnk", L"Tools\\.\\both.lnk", L"Tools\\..\\Tools\\both.lnk"}) {
        // Joined to the user root, ..\outside.lnk would reach a file that SetUp made, so the empty
        // answer has to come from the form of the key and not from a missing file.
        EXPECT_EQ(Resolve(key), L"") << testing::PrintToString(std::wstring(key));
    }
    std::wstring absolute = temp_.Path() + L"\\outside.lnk";
    EXPECT_EQ(Resolve(absolute.c_str()), L"") << "a drive letter holds a colon";
    EXPECT_EQ(Resolve(L"Tools\\both.lnk:stream"), L"");
}

} // namespace
