#include "programs/Highlight.h"
#include "programs/ListSettings.h"

#include "Support.h"

#include <gtest/gtest.h>

namespace {

class ListSettings : public testing::Test {
protected:
    void SetUp() override { PlvTestSupport::ResetProgramKey(); }
    static void SetDword(const wchar_t* name, DWORD value)
    {
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, name, value));
    }
    static void SetText(const wchar_t* name)
    {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, name, REG_SZ, L"1", 4), ERROR_SUCCESS);
    }
};

TEST_F(ListSettings, DefaultsOnAResetKey)
{
    EXPECT_TRUE(PlvSettings::ColumnLines());
    EXPECT_FALSE(PlvSettings::DistinctHighlights());
    EXPECT_TRUE(PlvSettings::GroupsFirst());
    EXPECT_FALSE(PlvSettings::LeftIconView());
    EXPECT_TRUE(PlvSettings::LockWidthValue());
    EXPECT_FALSE(PlvSettings::ScrollVertically());
    EXPECT_FALSE(PlvSettings::WidthLocked());
    bool wide = true;
    EXPECT_FALSE(PlvSettings::ReadSettingsWide(wide));
    EXPECT_TRUE(wide) << "untouched";
    EXPECT_TRUE(PlvHighlight::Enabled());
    EXPECT_EQ(PlvHighlight::NewDays(), 7);
}

TEST_F(ListSettings, AnyNonZeroIsOnAndAnotherTypeReadsTheDefault)
{
    SetDword(L"DistinctHighlights", 7);
    SetDword(L"ColumnLines", 0);
    SetText(L"ScrollVertically");
    SetText(L"GroupsFirst");
    EXPECT_TRUE(PlvSettings::DistinctHighlights());
    EXPECT_FALSE(PlvSettings::ColumnLines());
    EXPECT_FALSE(PlvSettings::ScrollVertically());
    EXPECT_TRUE(PlvSettings::GroupsFirst());
}

TEST_F(ListSettings, LockWidthNeedsScrollVertically)
{
    EXPECT_FALSE(PlvSettings::SetLockWidth(false));
    DWORD stored = 0;
    EXPECT_FALSE(PlvSettings::ReadDword(PlvSettings::SettingsKey, L"LockWidth", stored)) << "nothing written";
    ASSERT_TRUE(PlvSettings::SetScrollVertically(true));
    EXPECT_TRUE(PlvSettings::WidthLocked()) << "LockWidth absent counts as on";
    ASSERT_TRUE(PlvSettings::SetLockWidth(false));
    EXPECT_FALSE(PlvSettings::WidthLocked());
    EXPECT_FALSE(PlvSettings::LockWidthValue());
}

TEST_F(ListSettings, SettingsWideReadsWritesAndClears)
{
    ASSERT_TRUE(PlvSettings::SetSettingsWide(true));
    bool wide = false;
    ASSERT_TRUE(PlvSettings::ReadSettingsWide(wide));
    EXPECT_TRUE(wide);
    EXPECT_TRUE(PlvSettings::ClearSettingsWide());
    EXPECT_TRUE(PlvSettings::ClearSettingsWide()) << "absent counts as cleared";
    EXPECT_FALSE(PlvSettings::ReadSettingsWide(wide));
}

TEST_F(ListSettings, HighlightDaysClampOnReadAndAreCheckedOnWrite)
{
    SetDword(L"HighlightNewDays", 0);
    EXPECT_EQ(PlvHighlight::NewDays(), 1);
    SetDword(L"HighlightNewDays", 1000);
    EXPECT_EQ(PlvHighlight::NewDays(), 365);
    EXPECT_FALSE(PlvHighlight::SetNewDays(0));
    EXPECT_FALSE(PlvHighlight::SetNewDays(366));
    EXPECT_EQ(PlvHighlight::NewDays(), 365) << "a refused write leaves the value";
    ASSERT_TRUE(PlvHighlight::SetNewDays(365));
    ASSERT_TRUE(PlvHighlight::SetNewDays(1));
    EXPECT_EQ(PlvHighlight::NewDays(), 1);
}

TEST_F(ListSettings, CutoffFollowsTheHighlightSettings)
{
    uint64_t before = PlvHighlight::Now();
    uint64_t cutoff = PlvHighlight::NewCutoff();
    EXPECT_GE(cutoff, before - 7 * PlvHighlight::OneDay);
    EXPECT_LE(cutoff, PlvHighlight::Now() - 7 * PlvHighlight::OneDay);
    ASSERT_TRUE(PlvHighlight::SetEnabled(false));
    EXPECT_EQ(PlvHighlight::NewCutoff(), 0u);
}

} // namespace
