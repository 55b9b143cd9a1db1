/*
 * Runs the fitsize and vscroll commands through RunTest, which takes the arguments and the exit
 * code to expect, and checks the lines they print. Expected figures are worked out here with the
 * program's own layout, list and widget functions, so a test holds both for the command and for
 * its agreement with them. Settings, widgets and chosen folders are written before the command
 * runs, and the fixture resets the program key around each test to keep them apart. Tests that lay
 * Start menu shortcuts must hold COM first and run the command before clearing the shortcuts
 * again.
 */
#include "tests/programs/StartMenuFixture.h"

#include "app/MainLayout.h"
#include "appearance/Sizes.h"
#include "listview/LeftPanel.h"
#include "listview/Metrics.h"
#include "panels/WinFolders.h"
#include "programs/ListSettings.h"
#include "widgets/ui/Panes.h"
#include "widgets/WidgetList.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using PlvTestSupport::RunTest;
using Strings = std::vector<std::string>;

class FitCommands : public testing::Test {
protected:
    // Reset before as well as after each test, so a run that was cut off cannot pass its settings
    // on to the next one.
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        PlvAppearance::UnloadSizes();
    }
    void TearDown() override { PlvTestSupport::ResetProgramKey(); }
    // Laying the fixture's shortcuts needs COM on this thread.
    struct Com {
        // A failed call, such as RPC_E_CHANGED_MODE on a thread with another apartment model, must
        // not be balanced by CoUninitialize; hence the kept result.
        HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ~Com()
        {
            if (SUCCEEDED(result))
                CoUninitialize();
        }
    };
    // rfind with position 0 tests the prefix only, so the rest of the usage line may change
    // freely.
    static bool IsUsage(const Strings& lines)
    {
        return !lines.empty() && lines[0].rfind("usage: Pilvandor.exe -test", 0) == 0;
    }
    // The number after "key=" in a line; -1 when the key is missing.
    static long Value(const std::string& line, const std::string& key)
    {
        size_t at = line.find(" " + key + "=");
        if (at == std::string::npos) {
            if (line.rfind(key + "=", 0) != 0)
                return -1;
            at = 0;
        } else {
            // Steps over the space, so that in both cases the index stands on the key's first
            // letter.
            at++;
        }
        return std::stol(line.substr(at + key.size() + 1));
    }
    // The fixture's top-level entry count, as the programs list shows them.
    static size_t FixtureEntries()
    {
        HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ProgramsTree tree;
        ProgramsView::BuildProgramsTree(tree);
        if (SUCCEEDED(com))
            CoUninitialize();
        return tree.root.children.size();
    }
};

TEST_F(FitCommands, FitSizeChoosesAWholeProgramsListInsideTheWorkArea)
{
    Com com;
    PlvFixture::Clear();
    ASSERT_TRUE(PlvFixture::LayStartMenu());
    // Counted while the shortcuts are still laid, as the command must see the same Start menu.
    const size_t entries = FixtureEntries();
    Strings lines = RunTest(L"fitsize 1280 1000", 0);
    Strings scaled = RunTest(L"fitsize 1900 1400 144", 0);
    // Cleared before the checks, because a failing ASSERT leaves the test at once and would leave
    // the shortcuts behind.
    PlvFixture::Clear();

    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "entries=" + std::to_string(entries) + " work=1280x1000 dpi=96 rowh=" +
                            std::to_string(PlvList::RowHeight(96)));
    long width = 0, height = 0;
    ASSERT_EQ(sscanf(lines[1].c_str(), "size=%ldx%ld", &width, &height), 2) << lines[1];
    EXPECT_GE(width, 240);
    EXPECT_LE(width, 1280);
    EXPECT_GE(height, 200);
    EXPECT_LE(height, 1000);
    EXPECT_EQ(Value(lines[1], "fits"), 1) << lines[1];
    EXPECT_NE(lines[1].find(" scroll=no"), std::string::npos) << lines[1];
    char ratio[32];
    // The command must print the ratio of the very size it chose, rounded to three places; the
    // spaces around it make sure that no further digits follow.
    snprintf(ratio, sizeof(ratio), " ratio=%.3f ", static_cast<double>(width) / height);
    EXPECT_NE(lines[1].find(ratio), std::string::npos) << lines[1];
    // No widgets were added, so nothing is needed, and needing nothing counts as whole.
    EXPECT_EQ(lines[2], "widgetsh=0 widgetsneed=0 widgetswhole=1");
    EXPECT_EQ(lines[3], "leftband=0 leftshown=0 leftwant=0 leftwhole=1 leftrows=1");

    ASSERT_EQ(scaled.size(), 4u);
    EXPECT_EQ(scaled[0].rfind("entries=" + std::to_string(entries) + " work=1900x1400 dpi=144 rowh=" +
                                  std::to_string(PlvList::RowHeight(144)),
                              0),
              0u);
    EXPECT_EQ(Value(scaled[1], "fits"), 1) << scaled[1];
    long scaledWidth = 0, scaledHeight = 0;
    ASSERT_EQ(sscanf(scaled[1].c_str(), "size=%ldx%ld", &scaledWidth, &scaledHeight), 2);
    // The least width of 240 px grows with the dpi: 240 * 144 / 96 = 360.
    EXPECT_GE(scaledWidth, 360);
    EXPECT_LE(scaledWidth, 1900);
    EXPECT_LE(scaledHeight, 1400);
}

TEST_F(FitCommands, FitSizeWithoutAFittingSizeTakesTheWholeWorkArea)
{
    // 150 px is narrower than the least window width of 240 px, so nothing can fit.
    Strings lines = RunTest(L"fitsize 150 700", 0);
    ASSERT_EQ(lines.size(), 4u);
    // 150 / 700 is 0.2143, printed as 0.214. The command still ends with 0: finding no fitting
    // size is an answer and not an error.
    EXPECT_EQ(lines[1].rfind("size=150x700 ratio=0.214 fits=0 ", 0), 0u) << lines[1];
}

// With widgets on both sides and more Windows folders chosen, the first start's size holds them
// whole: the numbers are those of the layout at the printed size, with the Windows Folders band as
// tall as its rows.
TEST_F(FitCommands, FitSizeMakesRoomForBothSidesWidgetsBelowTheWindowsFolders)
{
    Com com;
    ASSERT_FALSE(PlvWidgets::AddWidget(1, 0, -1).empty()); // a calendar on the left
    ASSERT_FALSE(PlvWidgets::AddWidget(0, 1, -1).empty()); // a clock on the right
    std::vector<std::wstring> ids = PlvWinFolders::AllIds();
    // The min keeps resize from growing a shorter list, which would add empty ids.
    ids.resize(std::min<size_t>(ids.size(), 8));
    ASSERT_TRUE(PlvWinFolders::WriteChosenIds(ids));
    Strings lines = RunTest(L"fitsize 1600 1000", 0);
    ASSERT_EQ(lines.size(), 4u);
    long width = 0, height = 0;
    ASSERT_EQ(sscanf(lines[1].c_str(), "size=%ldx%ld", &width, &height), 2) << lines[1];
    EXPECT_EQ(Value(lines[1], "fits"), 1) << lines[1];

    // The layout is computed again from the printed size, so the figures below do not rest on the
    // command's own sums.
    const MainLayout layout = MainLayout::Compute(width, height, 96, -1, nullptr, -1, -1);
    const int paneWidth = layout.Widgets.right - layout.Widgets.left;
    const long need = Value(lines[2], "widgetsneed");
    EXPECT_GT(need, 0) << lines[2];
    // The height needed depends on the pane's width, so it is asked for at the width this layout
    // gives.
    EXPECT_EQ(need, PlvWidgets::NeededHeight(1, paneWidth, 96)) << lines[2];
    EXPECT_EQ(Value(lines[2], "widgetsh"), layout.Widgets.bottom - layout.Widgets.top) << lines[2];
    EXPECT_EQ(Value(lines[2], "widgetswhole"), 1) << lines[2];

    const int foldersRows = static_cast<int>(PlvWinFolders::BuildRoot().children.size());
    EXPECT_GE(foldersRows, static_cast<int>(ids.size())) << "the chosen folders are rows of the band";
    RECT upper{}, folders{}, user{}, band{};
    // The order matters: the folders band is cut from the bottom of the left list first, and the
    // widgets then share only what is left above it.
    PlvList::SplitFoldersBand(layout.LeftList, 96, foldersRows * PlvList::RowHeight(96), upper, folders);
    PlvList::SplitWidgetsArea(upper, 96, user, band);
    EXPECT_GT(band.bottom - band.top, 0);
    EXPECT_EQ(lines[3], "leftband=" + std::to_string(band.bottom - band.top) +
                            " leftshown=1 leftwant=1 leftwhole=1 leftrows=1");
    // The band lies above the Windows Folders rows, which keep their room.
    EXPECT_LE(band.bottom, folders.top);
    EXPECT_GE(folders.bottom - folders.top, foldersRows * PlvList::RowHeight(96));
}

TEST_F(FitCommands, FitSizeOnThePrimaryMonitor)
{
    Strings lines = RunTest(L"fitsize", 0);
    ASSERT_EQ(lines.size(), 4u);
    long workW = 0, workH = 0, width = 0, height = 0;
    // The entry count is read with %*d, which sscanf does not count, so two results mean a full
    // match.
    ASSERT_EQ(sscanf(lines[0].c_str(), "entries=%*d work=%ldx%ld", &workW, &workH), 2) << lines[0];
    ASSERT_EQ(sscanf(lines[1].c_str(), "size=%ldx%ld", &width, &height), 2) << lines[1];
    EXPECT_GT(workW, 0);
    EXPECT_LE(width, workW);
    EXPECT_LE(height, workH);
}

TEST_F(FitCommands, FitSizeRefusesBadNumbers)
{
    // In turn: a width and a height just below the least value of 100, a dpi of 0, a missing
    // height, a letter o among the digits, an argument too many and a negative dpi.
    for (const wchar_t* arguments : {L"fitsize 99 600", L"fitsize 800 99", L"fitsize 800 600 0", L"fitsize 800",
                                     L"fitsize 8o0 600", L"fitsize 800 600 96 1", L"fitsize 800 600 -96"}) {
        Strings lines = RunTest(arguments, 2);
        EXPECT_TRUE(IsUsage(lines)) << testing::PrintToString(arguments);
    }
    // The bound itself is accepted, even though no window of 240 px fits into it.
    Strings least = RunTest(L"fitsize 100 100", 0);
    EXPECT_EQ(least.size(), 4u);
}

TEST_F(FitCommands, VScrollOffLaysOutSideways)
{
    Strings lines = RunTest(L"vscroll 800 600", 0);
    ASSERT_EQ(lines.size(), 6u);
    // With the settings untouched, lock width is on but locked stays 0: it takes vertical
    // scrolling as well.
    EXPECT_EQ(lines[0].rfind("scrollvertically=0 lockwidth=1 locked=0 entries=", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("size=800x600 dpi=96 leftpx=", 0), 0u) << lines[1];
    EXPECT_EQ(Value(lines[1], "lockedwidth"), 800);
    EXPECT_EQ(lines[2].rfind("programs=", 0), 0u);
    EXPECT_EQ(lines[3].rfind("fit=horizontal ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4].rfind("widths=", 0), 0u);
    EXPECT_EQ(lines[5].rfind("tabrows=", 0), 0u);
}

TEST_F(FitCommands, VScrollWithLockWidthSizesTheWindowToOneColumn)
{
    Com com;
    PlvFixture::Clear();
    ASSERT_TRUE(PlvFixture::LayStartMenu());
    ASSERT_TRUE(PlvSettings::SetScrollVertically(true));
    Strings locked = RunTest(L"vscroll 800 600", 0);
    // Only lock width differs between the two runs, so a changed width in the first is due to the
    // lock.
    ASSERT_TRUE(PlvSettings::SetLockWidth(false));
    Strings free = RunTest(L"vscroll 800 600", 0);
    PlvFixture::Clear();

    ASSERT_EQ(locked.size(), 6u);
    EXPECT_EQ(locked[0].rfind("scrollvertically=1 lockwidth=1 locked=1 entries=", 0), 0u) << locked[0];
    EXPECT_GT(Value(locked[0], "entries"), 0);
    long need = Value(locked[1], "onecolumnneed");
    long middle = Value(locked[1], "needright");
    EXPECT_GT(need, 0);
    // The programs rectangle is exactly as wide as the larger need.
    long listW = 0, listH = 0;
    // The rectangle's size is looked for with its leading space, and sscanf starts there, whatever
    // is printed before it.
    size_t at = locked[2].find(" size=");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(sscanf(locked[2].c_str() + at, " size=%ldx%ld", &listW, &listH), 2);
    // If one column needed 300 px and the right side 340, the list would have to be 340 wide.
    EXPECT_EQ(listW, std::max(need, middle)) << locked[1] << " / " << locked[2];
    // The locked width replaces the 800 that was asked for; without the lock, below, 800 stays.
    EXPECT_NE(Value(locked[1], "lockedwidth"), 800);
    EXPECT_EQ(locked[3].rfind("fit=vertical rows=", 0), 0u) << locked[3];
    EXPECT_EQ(Value(locked[3], "cols"), 1);

    ASSERT_EQ(free.size(), 6u);
    EXPECT_EQ(free[0].rfind("scrollvertically=1 lockwidth=0 locked=0 ", 0), 0u) << free[0];
    EXPECT_EQ(Value(free[1], "lockedwidth"), 800);
    EXPECT_EQ(free[3].rfind("fit=vertical ", 0), 0u) << free[3];
}

TEST_F(FitCommands, VScrollWithoutArgumentsUsesTheFloatingWindow)
{
    Strings lines = RunTest(L"vscroll", 0);
    ASSERT_EQ(lines.size(), 6u);
    // The window's size and dpi depend on the machine, so only the form of the line is checked.
    EXPECT_EQ(lines[1].rfind("size=", 0), 0u);
    EXPECT_GT(Value(lines[1], "dpi"), 0);
}

TEST_F(FitCommands, VScrollRefusesBadNumbers)
{
    // Unlike fitsize, which starts at 100, the sizes tried here are refused for being zero,
    // negative, incomplete or no number.
    for (const wchar_t* arguments : {L"vscroll 0 600", L"vscroll 800 0", L"vscroll 800 600 0", L"vscroll 800",
                                     L"vscroll 8o0 600", L"vscroll 800 600 96 1", L"vscroll -800 600"}) {
        Strings lines = RunTest(arguments, 2);
        EXPECT_TRUE(IsUsage(lines)) << testing::PrintToString(arguments);
    }
}

} // namespace
