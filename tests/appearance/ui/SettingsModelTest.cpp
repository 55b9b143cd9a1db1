// The settings window's model in-process: the aspect pick and the restore of renamed names.
#include "appearance/ui/SettingsWindow.h"

#include "panels/LeftUser.h"
#include "programs/Custom.h"

#include "tests/support/Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

TEST(SettingsAspect, PickFollowsFitThenOverflowThenSavedChoice)
{
    // Outer sizes: narrow 800 x 700, wide 1100 x 550.
    struct Case {
        int workWidth, workHeight;
        bool narrowFits, wideFits, pick;
    };
    const Case cases[] = {
        {2000, 2000, true, true, false},  // both fit: narrow
        {1100, 699, false, true, true},   // only wide fits
        {1099, 550, false, false, true},  // wide overflows by 1, narrow by 150
        {800, 549, false, false, false},  // narrow 151, wide 301
        {900, 600, false, false, false},  // equal overflows (100 each) give narrow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.workWidth) + "x" + std::to_string(c.workHeight));
        PlvSettings::AspectFit fit;
        fit.narrowWidth = 800;
        fit.narrowHeight = 700;
        fit.wideWidth = 1100;
        fit.wideHeight = 550;
        // DecideFit takes the four outer sizes set above and fills in narrowFits, wideFits and
        // pick, where true means wide. Equality still fits: at 1100 x 699 the wide window matches
        // the width exactly, while the narrow one is 1 too tall.
        PlvSettings::DecideFit(fit, c.workWidth, c.workHeight);
        EXPECT_EQ(fit.narrowFits, c.narrowFits);
        EXPECT_EQ(fit.wideFits, c.wideFits);
        EXPECT_EQ(fit.pick, c.pick);
        // A saved choice holds only while its aspect fits.
        EXPECT_EQ(PlvSettings::PickAspect(true, true, fit), c.wideFits ? true : c.pick);
        EXPECT_EQ(PlvSettings::PickAspect(true, false, fit), c.narrowFits ? false : c.pick);
        // With the first argument false no choice is saved, and the second must not count: at 2000
        // x 2000 it says wide, yet the answer stays the narrow pick.
        EXPECT_EQ(PlvSettings::PickAspect(false, true, fit), c.pick);
    }
}

TEST(SettingsRecords, EmptyTextsStayEmptyAndTheOthersAreStored)
{
    std::vector<PlvSettings::ControlRecord> records;
    // One section makes two records, its title and then its frame, so the control added next is
    // the third. The title is inset by 5 on either side: x is 7 + 5 = 12 and the width 204 - 2 * 5
    // = 194.
    PlvSettings::AddSection(records, 7131, 7132, 7, 20, 204, 41, L" General ");
    PlvSettings::AddControl(records, 7135, L"COMBOBOX", PlvSettings::StyleList, 1, 2, 3, 4, L"");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].text, L" General ");
    EXPECT_EQ(records[0].x, 12);
    EXPECT_EQ(records[0].cx, 194);
    EXPECT_EQ(records[0].cy, 8);
    EXPECT_EQ(records[1].style, 0x4000007u);
    EXPECT_TRUE(records[1].text.empty());
    EXPECT_EQ(records[1].cy, 41);
    EXPECT_TRUE(records[2].text.empty());
}

TEST(SettingsRecords, PowerSectionGrowsByRowsOfTwo)
{
    // Two actions share a row, and each further row adds 14 to the 27 of the first: five actions
    // need three rows, 27 + 2 * 14 = 55. With no action the section keeps the height of one row.
    for (auto [offered, height] : {std::pair{0, 27}, {1, 27}, {2, 27}, {3, 41}, {4, 41}, {5, 55}}) {
        std::vector<PlvSettings::PowerRow> rows(static_cast<size_t>(offered), {1, L"Shut down", L""});
        std::vector<PlvSettings::ControlRecord> records;
        EXPECT_EQ(PlvAppearance::AddPowerSection(records, 431, 221, 222, rows), 221 + height) << offered;
        // Two records for the section and two for each action; an ASSERT, since the indexes below
        // rely on the count.
        ASSERT_EQ(records.size(), 2u + 2u * static_cast<size_t>(offered));
        if (offered >= 2) { // the second action sits in the right column of the first row
            // The second action's records are 4 and 5, after the section's two and the first
            // action's two. Margins of 7 leave 208 of the width of 222, two columns of 104, so the
            // right one starts at 431 + 7 + 104 = 542.
            EXPECT_EQ(records[4].id, 6141);
            EXPECT_EQ(records[4].x, 431 + 7 + 104);
            EXPECT_EQ(records[5].id, 6121);
            EXPECT_EQ(records[5].x, 431 + 7 + 104 + 14);
            EXPECT_EQ(records[5].cx, 104 - 16);
        }
    }
    PlvSettings::Controls wide = PlvSettings::BuildControls(true, std::vector<PlvSettings::PowerRow>(5, {1, L"x", L""}));
    // The power section starts at 7 + 207 + 7 = 221, the top used above; its 55 for five actions
    // and the 64 below make 340.
    EXPECT_EQ(wide.height, 7 + 207 + 7 + 55 + 64);
}

// Renamed names restored together: a left panel with two renamed file rows and one renamed program.
class RestoreNames : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        PlvTestSupport::ResetProgramKey();
        PlvLeftUser::ForgetCache();
        writes_ = 0;
        refuse_ = false;
        // The lambda captures nothing, so the counter and the switch it uses are static and SetUp
        // has to reset them for each test.
        PlvLeftUser::SetRefuseWrite([] {
            ++writes_;
            return refuse_;
        });
        for (const wchar_t* name : {L"one.txt", L"two.txt"}) {
            std::wstring path = folder_.Path() + L"\\" + name;
            HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            CloseHandle(file);
            PlvLeftUser::Row row = PlvLeftUser::RowForPath(path, false);
            ASSERT_FALSE(row.name.empty());
            standard_.push_back(row.name);
            row.name = std::wstring(L"Mine ") + name;
            rows_.push_back(row);
        }
        ASSERT_TRUE(PlvLeftUser::WriteRows(rows_));
        ASSERT_TRUE(PlvCustom::SetShownName(L"Tools\\editor.lnk", L"My editor"));
        // The setup's own write must not count: the tests look at the writes of the restore alone.
        writes_ = 0;
    }
    void TearDown() override
    {
        PlvLeftUser::SetRefuseWrite(nullptr);
        PlvTestSupport::ResetProgramKey();
        PlvLeftUser::ForgetCache();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }
    static int writes_;
    static bool refuse_;
    // Stays a failure until CoInitializeEx has run, so that TearDown balances just an
    // initialisation that succeeded.
    HRESULT com_ = E_FAIL;
    PlvTestSupport::TempFolder folder_;
    std::vector<PlvLeftUser::Row> rows_;
    std::vector<std::wstring> standard_;
};
int RestoreNames::writes_ = 0;
bool RestoreNames::refuse_ = false;

TEST_F(RestoreNames, CollectsThreeWithTheirOriginals)
{
    std::vector<RenamedName> names = PlvSettings::CollectRenamedNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].kind, RenamedName::Left);
    EXPECT_EQ(names[0].now, L"Mine one.txt");
    EXPECT_EQ(names[0].original, standard_[0]);
    EXPECT_EQ(names[0].row, 0);
    EXPECT_EQ(names[1].row, 1);
    EXPECT_EQ(names[2].kind, RenamedName::Programs);
    EXPECT_EQ(names[2].where, L"Programs\\Tools");
    EXPECT_EQ(names[2].original, L"editor.lnk");
    EXPECT_EQ(RenamedName::DisplayText(names[2]), L"My editor (Programs\\Tools) - was editor.lnk");
}

TEST_F(RestoreNames, TwoRowsAndAProgramWriteTheRowsOnce)
{
    std::vector<RenamedName> names = PlvSettings::CollectRenamedNames(), failures;
    // The result tells of the left rows, not of the program: the flag is the same with a program
    // restored beside them, and the refused write below gives 0 although the program's name was
    // restored.
    EXPECT_EQ(PlvSettings::RestoreRenamedNames(names, failures), PlvSettings::RestoredLeftRows);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(writes_, 1);
    EXPECT_TRUE(PlvSettings::CollectRenamedNames().empty());
    // Dropping the cache makes ReadRows show what was stored, not what was remembered.
    PlvLeftUser::ForgetCache();
    EXPECT_EQ(PlvLeftUser::ReadRows()[1].name, standard_[1]);
}

TEST_F(RestoreNames, ARefusedRowsWriteFailsBothRowsButNotTheProgram)
{
    std::vector<RenamedName> names = PlvSettings::CollectRenamedNames(), failures;
    refuse_ = true;
    EXPECT_EQ(PlvSettings::RestoreRenamedNames(names, failures), 0);
    // Both rows go into one write, so its refusal fails them together; the program's name is
    // stored apart and is restored all the same.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].kind, RenamedName::Left);
    EXPECT_EQ(failures[1].kind, RenamedName::Left);
    EXPECT_TRUE(PlvCustom::ReadNames().empty());
    PlvLeftUser::ForgetCache();
    EXPECT_EQ(PlvLeftUser::ReadRows()[0].name, L"Mine one.txt");
}

TEST_F(RestoreNames, AMovedRowFailsAndChangesNothing)
{
    std::vector<RenamedName> names = PlvSettings::CollectRenamedNames(), failures;
    // The names were collected before this swap: names[0] still says row 0 and "Mine one.txt",
    // while row 0 now holds "Mine two.txt". The restore has to notice the mismatch, or it would
    // rename the wrong row.
    std::swap(rows_[0], rows_[1]);
    ASSERT_TRUE(PlvLeftUser::WriteRows(rows_));
    writes_ = 0;
    EXPECT_EQ(PlvSettings::RestoreRenamedNames({names[0]}, failures), 0);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].SameAs(names[0]));
    EXPECT_EQ(writes_, 0);
    PlvLeftUser::ForgetCache();
    EXPECT_EQ(PlvLeftUser::ReadRows()[0].name, L"Mine two.txt");
    EXPECT_EQ(PlvLeftUser::ReadRows()[1].name, L"Mine one.txt");
}

} // namespace
