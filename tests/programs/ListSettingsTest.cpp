#include "programs/Highlight.h"
#include "programs/ListSettings.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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

// The lists read their settings at every paint and are given them as last read: whichever way a
// value changes after a read, the next read has the change.
TEST_F(ListSettings, AChangeByAnyWayShowsAtTheNextRead)
{
    const std::wstring settings = L"HKCU\\Software\\TAVIK\\Pilvandor\\Settings";
    auto reg = [&](const std::wstring& arguments) {
        const auto run = PlvTestSupport::RunProgram(L"C:\\windows\\system32\\reg.exe", arguments);
        return run.started && !run.timedOut && run.exitCode == 0;
    };
    const struct {
        const char* how;
        std::function<bool()> change;
        bool columnLines; // as read after the change
    } cases[] = {
        {"the setter", [] { return PlvSettings::SetColumnLines(false); }, false},
        {"a plain registry write",
         [] { return PlvSettings::WriteDword(PlvSettings::SettingsKey, L"ColumnLines", 0); }, false},
        {"another process",
         [&] { return reg(L"add " + settings + L" /v ColumnLines /t REG_DWORD /d 0 /f"); }, false},
        {"the value deleted",
         [] {
             return PlvSettings::WriteDword(PlvSettings::SettingsKey, L"ColumnLines", 0) &&
                    !PlvSettings::ColumnLines() &&
                    RegDeleteKeyValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, L"ColumnLines") == ERROR_SUCCESS;
         },
         true},
        {"the program's key deleted",
         [] {
             return PlvSettings::SetColumnLines(false) && !PlvSettings::ColumnLines() &&
                    RegDeleteTreeW(HKEY_CURRENT_USER, PlvSettings::ProgramKey) == ERROR_SUCCESS;
         },
         true},
        {"the key deleted by another process",
         [&] {
             return PlvSettings::SetColumnLines(false) && !PlvSettings::ColumnLines() &&
                    reg(L"delete HKCU\\Software\\TAVIK\\Pilvandor /f");
         },
         true},
    };
    for (const auto& c : cases) {
        PlvTestSupport::ResetProgramKey();
        ASSERT_TRUE(PlvSettings::ColumnLines()) << c.how << ": the default, read and kept";
        ASSERT_TRUE(c.change()) << c.how;
        EXPECT_EQ(PlvSettings::ColumnLines(), c.columnLines) << c.how;
        // Kept again after the change: a second read agrees, and another value of the same key too.
        EXPECT_EQ(PlvSettings::ColumnLines(), c.columnLines) << c.how;
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"HighlightNewDays", 30)) << c.how;
        EXPECT_EQ(PlvHighlight::NewDays(), 30) << c.how;
    }
}

} // namespace
