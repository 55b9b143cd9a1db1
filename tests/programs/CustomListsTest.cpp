/*
 * Covers the user's hidden entries, changed names and FoldersFirst folders, each kept as a
 * multi-string value under the programs key. The tests change the lists through PlvCustom and
 * compare the raw strings in the registry, or lay raw strings and see what PlvCustom makes of
 * them. One rule runs through them: a missing or mistyped value counts as empty and may be
 * written, while a list whose read fails must stay as it was.
 */
#include "base/Registry.h"
#include "programs/Custom.h"

#include "Support.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::wstring>;

// Reads past PlvCustom, so that the strings are seen as stored, malformed ones included.
Strings Stored(const wchar_t* value)
{
    Strings items;
    EXPECT_TRUE(PlvRegistry::ReadMultiString(PlvCustom::ProgramsKey(), value, items)) << "value " << value;
    return items;
}

void Store(const wchar_t* value, const Strings& items)
{
    ASSERT_TRUE(PlvRegistry::WriteMultiString(PlvCustom::ProgramsKey(), value, items));
}

class CustomLists : public testing::Test {
protected:
    void SetUp() override { PlvTestSupport::ResetProgramKey(); }
    void TearDown() override { PlvCustom::SetListReader(nullptr); }
};

TEST_F(CustomLists, HideUnhideAndUnhideAll)
{
    EXPECT_FALSE(PlvCustom::Hide(L""));
    ASSERT_TRUE(PlvCustom::Hide(L"Tools\\Edit.lnk"));
    ASSERT_TRUE(PlvCustom::Hide(L"app:Some.App!Main"));
    // Keys match without regard to case, and a second Hide succeeds but keeps the first spelling.
    ASSERT_TRUE(PlvCustom::Hide(L"TOOLS\\edit.LNK")) << "already hidden in another case";
    EXPECT_EQ(PlvCustom::ReadHidden(), (Strings{L"Tools\\Edit.lnk", L"app:Some.App!Main"}));
    ASSERT_TRUE(PlvCustom::Unhide(L"tools\\EDIT.lnk"));
    EXPECT_EQ(PlvCustom::ReadHidden(), (Strings{L"app:Some.App!Main"}));
    ASSERT_TRUE(PlvCustom::UnhideAll());
    EXPECT_EQ(Stored(L"Hidden"), Strings{}) << "present and empty";
    EXPECT_TRUE(PlvCustom::ReadHidden().empty());
}

TEST_F(CustomLists, NamesKeepOnePairPerKeyAndDropMalformedStrings)
{
    // The first three have no tab, no key and no name; only the last is a pair.
    Store(L"Names", {L"no tab", L"\tname first", L"key only\t", L"Old.lnk\tOld name"});
    EXPECT_EQ(PlvCustom::ReadNames(), (std::vector<PlvCustom::NamePair>{{L"Old.lnk", L"Old name"}}));
    ASSERT_TRUE(PlvCustom::SetShownName(L"A.lnk", L"First"));
    // The same key in another case replaces the pair, takes the new spelling and goes to the end.
    // A string splits at its first tab, so a name may hold tabs but a key may not.
    ASSERT_TRUE(PlvCustom::SetShownName(L"a.LNK", L"Second\twith tab"));
    EXPECT_EQ(Stored(L"Names"), (Strings{L"Old.lnk\tOld name", L"a.LNK\tSecond\twith tab"}));
    EXPECT_EQ(PlvCustom::ShownNameFor(L"A.lnk"), L"Second\twith tab");
    ASSERT_TRUE(PlvCustom::RestoreName(L"old.lnk"));
    EXPECT_EQ(Stored(L"Names"), (Strings{L"a.LNK\tSecond\twith tab"}));
    EXPECT_FALSE(PlvCustom::SetShownName(L"", L"x"));
    EXPECT_FALSE(PlvCustom::SetShownName(L"bad\tkey", L"x"));
}

TEST_F(CustomLists, FoldersFirstStoresTheTopListAsDot)
{
    EXPECT_TRUE(PlvCustom::SortedByName(L""));
    ASSERT_TRUE(PlvCustom::SetFoldersFirst(L"", false));
    ASSERT_TRUE(PlvCustom::SetFoldersFirst(L"Tools", false));
    // False adds a folder and true takes it out. The top list's key is empty, and an empty string
    // would end a REG_MULTI_SZ, hence the dot.
    EXPECT_EQ(Stored(L"FoldersFirst"), (Strings{L".", L"Tools"}));
    EXPECT_FALSE(PlvCustom::SortedByName(L""));
    EXPECT_FALSE(PlvCustom::SortedByName(L"TOOLS"));
    ASSERT_TRUE(PlvCustom::SetFoldersFirst(L"tools", true));
    EXPECT_EQ(Stored(L"FoldersFirst"), (Strings{L"."}));
}

TEST_F(CustomLists, AnAbsentOrWrongTypeValueIsAnEmptyList)
{
    // The size is in bytes: x and its terminating null, two bytes each.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvCustom::ProgramsKey(), L"Hidden", REG_SZ, L"x", 4), ERROR_SUCCESS);
    ASSERT_TRUE(PlvCustom::Hide(L"New.lnk"));
    EXPECT_EQ(Stored(L"Hidden"), (Strings{L"New.lnk"}));
}

bool FailingReader(const wchar_t*, std::vector<std::wstring>& items)
{
    // Fills the list and still reports failure, so a caller that ignored the result would write
    // junk back and be caught.
    items = {L"junk"};
    return false;
}

TEST_F(CustomLists, AListThatCannotBeReadIsNeverOverwritten)
{
    Store(L"Hidden", {L"Kept.lnk"});
    Store(L"Names", {L"Kept.lnk\tKept"});
    Store(L"FoldersFirst", {L"Kept"});
    PlvCustom::SetListReader(FailingReader);
    EXPECT_FALSE(PlvCustom::Hide(L"New.lnk"));
    EXPECT_FALSE(PlvCustom::Unhide(L"Kept.lnk"));
    EXPECT_FALSE(PlvCustom::SetShownName(L"New.lnk", L"New"));
    EXPECT_FALSE(PlvCustom::RestoreName(L"Kept.lnk"));
    EXPECT_FALSE(PlvCustom::SetFoldersFirst(L"", false));
    PlvCustom::SetListReader(nullptr);
    EXPECT_EQ(Stored(L"Hidden"), (Strings{L"Kept.lnk"}));
    EXPECT_EQ(Stored(L"Names"), (Strings{L"Kept.lnk\tKept"}));
    EXPECT_EQ(Stored(L"FoldersFirst"), (Strings{L"Kept"}));
}

} // namespace
