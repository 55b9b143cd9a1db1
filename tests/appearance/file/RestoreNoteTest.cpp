// What a restore or merge leaves for the copy its restart starts: taken once, only by the copy of the
// process that left it, whole or not at all, and never carried by a settings file.
#include "appearance/file/RestoreNote.h"
#include "appearance/file/SettingsFile.h"

#include "base/Registry.h"
#include "base/Settings.h"

#include "Support.h"
#include "tests/appearance/file/IdleCopy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace PlvTestSupport;
using PlvSettingsFile::RestoreNote;
using PlvSettingsTest::IdleCopy;

namespace {

const wchar_t NoteValue[] = L"RestoreNote";

class RestoreNotes : public testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override { ResetProgramKey(); }
    static bool Present()
    {
        return RegGetValueW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, NoteValue, RRF_RT_ANY, nullptr, nullptr,
                            nullptr) == ERROR_SUCCESS;
    }
    static std::wstring Self() { return std::to_wstring(GetCurrentProcessId()); }
};

TEST_F(RestoreNotes, TheCopyOfTheProcessThatLeftItTakesItOnce)
{
    const RestoreNote left{true, L"C:\\Saved\\Mine.plvset", L"C:\\Backups\\Before.plvset"};
    ASSERT_TRUE(PlvSettingsFile::LeaveRestoreNote(left));
    ASSERT_TRUE(Present());
    RestoreNote taken;
    ASSERT_TRUE(PlvSettingsFile::TakeRestoreNote(GetCurrentProcessId(), taken));
    EXPECT_TRUE(taken.merged);
    EXPECT_EQ(taken.file, left.file);
    EXPECT_EQ(taken.backup, left.backup);
    EXPECT_FALSE(Present()) << "gone before it is told";
    EXPECT_FALSE(PlvSettingsFile::TakeRestoreNote(GetCurrentProcessId(), taken)) << "never told twice";
    EXPECT_TRUE(taken.file.empty());
}

// A record not whole is nobody's: deleted untold.
TEST_F(RestoreNotes, ARecordNotWholeIsDroppedUntold)
{
    struct Case {
        const char* what;
        std::vector<std::wstring> items;
    } cases[] = {
        {"no backup", {Self(), L"overwrite", L"C:\\F"}},
        {"one too many", {Self(), L"overwrite", L"C:\\F", L"C:\\B", L"x"}},
        {"a kind unknown", {Self(), L"replace", L"C:\\F", L"C:\\B"}},
        {"no number", {Self() + L"x", L"merge", L"C:\\F", L"C:\\B"}},
        {"no process", {L"0", L"merge", L"C:\\F", L"C:\\B"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(PlvRegistry::WriteMultiString(PlvSettings::ProgramKey, NoteValue, c.items)) << c.what;
        RestoreNote taken;
        EXPECT_FALSE(PlvSettingsFile::TakeRestoreNote(GetCurrentProcessId(), taken)) << c.what;
        EXPECT_FALSE(Present()) << c.what;
    }
    // Of another type altogether.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, NoteValue, REG_SZ, L"C:\\F", 10),
              ERROR_SUCCESS);
    RestoreNote taken;
    EXPECT_FALSE(PlvSettingsFile::TakeRestoreNote(GetCurrentProcessId(), taken));
    EXPECT_FALSE(Present());
}

// A floating copy started while a menu restarts, or a copy that cannot tell its parent, looks at the
// record first: it is left to the copy it is for, which takes it after them.
TEST_F(RestoreNotes, ACopyItIsNotForLeavesItToTheCopyItIsFor)
{
    IdleCopy started;
    ASSERT_NE(started.Pid(), 0u);
    const RestoreNote left{false, L"C:\\Saved\\Mine.plvset", L"C:\\Backups\\Before.plvset"};
    ASSERT_TRUE(PlvSettingsFile::LeaveRestoreNote(left));
    RestoreNote taken;
    for (DWORD parent : {started.Pid(), DWORD(0)}) {
        EXPECT_FALSE(PlvSettingsFile::TakeRestoreNote(parent, taken)) << parent;
        EXPECT_TRUE(taken.file.empty()) << parent;
        EXPECT_TRUE(Present()) << parent;
    }
    ASSERT_TRUE(PlvSettingsFile::TakeRestoreNote(GetCurrentProcessId(), taken));
    EXPECT_FALSE(taken.merged);
    EXPECT_EQ(taken.file, left.file);
    EXPECT_EQ(taken.backup, left.backup);
    EXPECT_FALSE(Present());
}

// A record whose writer has ended without a copy (a copy killed before it looked, a start that
// failed) can reach no one: the next copy that looks deletes it untold.
TEST_F(RestoreNotes, ARecordNoCopyCanComeForIsDroppedUntold)
{
    IdleCopy writer;
    ASSERT_NE(writer.Pid(), 0u);
    ASSERT_TRUE(PlvRegistry::WriteMultiString(PlvSettings::ProgramKey, NoteValue,
                                              {std::to_wstring(writer.Pid()), L"merge", L"C:\\F", L"C:\\B"}));
    RestoreNote taken;
    EXPECT_FALSE(PlvSettingsFile::TakeRestoreNote(GetCurrentProcessId(), taken));
    EXPECT_TRUE(Present()) << "its writer still runs";
    ASSERT_TRUE(writer.End());
    EXPECT_FALSE(PlvSettingsFile::TakeRestoreNote(GetCurrentProcessId(), taken));
    EXPECT_TRUE(taken.file.empty());
    EXPECT_FALSE(Present());
}

TEST_F(RestoreNotes, NothingToTellLeavesNoRecord)
{
    EXPECT_FALSE(PlvSettingsFile::LeaveRestoreNote({false, L"", L"C:\\B"}));
    EXPECT_FALSE(PlvSettingsFile::LeaveRestoreNote({false, L"C:\\F", L""}));
    EXPECT_FALSE(Present());
    ASSERT_TRUE(PlvSettingsFile::LeaveRestoreNote({false, L"C:\\F", L"C:\\B"}));
    PlvSettingsFile::DropRestoreNote();
    EXPECT_FALSE(Present());
    PlvSettingsFile::DropRestoreNote(); // already gone: nothing to do
}

// Beside the settings, not among them: an export does not carry it and a restore does not delete it.
TEST_F(RestoreNotes, TheRecordIsNoneOfTheSettings)
{
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"ColumnLines", 1));
    ASSERT_TRUE(PlvSettingsFile::LeaveRestoreNote({false, L"C:\\F", L"C:\\B"}));
    for (const PlvSettingsFile::SettingValue& value : PlvSettingsFile::Collect())
        EXPECT_NE(value.name, NoteValue) << Printable(value.key);
    PlvSettingsFile::DeleteKnownKeys();
    EXPECT_TRUE(Present());
}

TEST(RestoreNoteText, NamesTheFileAndTheBackup)
{
    EXPECT_EQ(PlvSettingsFile::RestoreNoteText({false, L"C:\\F.plvset", L"C:\\B.plvset"}),
              L"The settings were restored from \"C:\\F.plvset\".\n\nThe settings of before are kept in "
              L"\"C:\\B.plvset\".");
    EXPECT_EQ(PlvSettingsFile::RestoreNoteText({true, L"C:\\F.plvset", L"C:\\B.plvset"}),
              L"The settings were merged from \"C:\\F.plvset\".\n\nThe settings of before are kept in "
              L"\"C:\\B.plvset\".");
}

} // namespace
