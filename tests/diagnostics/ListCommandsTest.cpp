/*
 * Runs the program with its cascade, cascadefit, columns and dragout test commands and compares
 * the printed lines and exit codes with expected ones. ListCommands::Run starts the program,
 * records a wrong exit code and hands back the output as lines; IsUsage recognises a refusal,
 * which goes with exit code 2. Several expected values are worked out in the test process through
 * PlvList::RowHeight or BuildProgramsTree, so the test and the program it starts must see the same
 * settings and Start menu contents.
 */
#include "tests/programs/StartMenuFixture.h"

#include "appearance/Sizes.h"
#include "listview/Metrics.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using PlvTestSupport::Lines;
using Strings = std::vector<std::string>;

class ListCommands : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        PlvAppearance::UnloadSizes();
    }
    // Failures are recorded with EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value. The test goes on after one, possibly with an empty list.
    static Strings Run(const std::wstring& arguments, DWORD expectedExit)
    {
        PlvTestSupport::RunResult run = PlvTestSupport::RunPilvandor(L"-test " + arguments);
        EXPECT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, expectedExit) << testing::PrintToString(arguments);
        return Lines(run.output);
    }
    static bool IsUsage(const Strings& lines)
    {
        // rfind with position 0 is a prefix test; the empty check has to come first because
        // lines[0] is read.
        return !lines.empty() && lines[0].rfind("usage: Pilvandor.exe -test", 0) == 0;
    }
};

TEST_F(ListCommands, CascadePlacesThePopupBesideItsRow)
{
    // The numbers are the row's edges, the popup's size and the work area's edges. Row 100..300
    // puts a 200 wide popup at 300..500. Row 700..900 would need 1100 of 1000, so it goes left to
    // 500..700. Row 100..900 fits on neither side and is pushed back to 800..1000. A row top of
    // 750 plus 100 passes 800, so the top becomes 700.
    struct Case {
        const wchar_t* arguments;
        const char* rect;
        // Relative to the side asked for: with "left" and a row starting at 100 the popup would
        // start at -100, so it opens on the right and reports yes.
        const char* flipped;
    } cases[] = {
        {L"100 50 300 70 200 100 0 0 1000 800", "cascade=300,50,500,150 size=200x100", "flipped=no"},
        {L"700 50 900 70 200 100 0 0 1000 800", "cascade=500,50,700,150 size=200x100", "flipped=yes"},
        {L"100 50 900 70 200 100 0 0 1000 800", "cascade=800,50,1000,150 size=200x100", "flipped=no"},
        {L"300 50 500 70 200 100 0 0 1000 800 LEFT", "cascade=100,50,300,150 size=200x100", "flipped=no"},
        {L"100 50 300 70 200 100 0 0 1000 800 left", "cascade=300,50,500,150 size=200x100", "flipped=yes"},
        {L"100 750 300 770 200 100 0 0 1000 800", "cascade=300,700,500,800 size=200x100", "flipped=no"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(std::wstring(L"cascade ") + c.arguments, 0), (Strings{c.rect, c.flipped}));
}

TEST_F(ListCommands, CascadeRefusesBadArguments)
{
    EXPECT_TRUE(IsUsage(Run(L"cascade 100 50 300 70 200 100 0 0 1000 800 right", 2)));
    EXPECT_TRUE(IsUsage(Run(L"cascade 100 50 300 70 200 100 0 0 1000", 2)));
    // A number must be read to its end; a trailing letter refuses the whole command.
    EXPECT_TRUE(IsUsage(Run(L"cascade 100 50 300 70 200 100x 0 0 1000 800", 2)));
    EXPECT_TRUE(IsUsage(Run(L"cascadefit 10", 2)));
    EXPECT_TRUE(IsUsage(Run(L"cascadefit 10 800 0", 2)));
    EXPECT_TRUE(IsUsage(Run(L"cascadefit ten 800", 2)));
}

TEST_F(ListCommands, CascadeFitGridsAnyCount)
{
    int rowHeight = PlvList::RowHeight(96);
    int rows = (1000 - 6) / rowHeight;
    // Zero entries still give a grid of one by one, where plain rounding up would give no column.
    EXPECT_EQ(Run(L"cascadefit 0 1000", 0), (Strings{"count=0 workh=1000 dpi=96 rows=1 cols=1"}));
    EXPECT_EQ(Run(L"cascadefit 1 1000", 0), (Strings{"count=1 workh=1000 dpi=96 rows=1 cols=1"}));
    // Rounds up in 64 bits, since 2147483647 + rows - 1 does not fit an int. With 40 rows, 500
    // entries would take (500 + 39) / 40 = 13 columns.
    long long columns = (2147483647LL + rows - 1) / rows;
    EXPECT_EQ(Run(L"cascadefit 2147483647 1000", 0),
              (Strings{"count=2147483647 workh=1000 dpi=96 rows=" + std::to_string(rows) +
                       " cols=" + std::to_string(columns)}));
    Strings scaled = Run(L"cascadefit 500 1000 144", 0);
    int rows144 = (1000 - 4) / PlvList::RowHeight(144);
    EXPECT_EQ(scaled, (Strings{"count=500 workh=1000 dpi=144 rows=" + std::to_string(rows144) +
                               " cols=" + std::to_string((500 + rows144 - 1) / rows144)}));
}

TEST_F(ListCommands, SyntheticColumnsFitExactlyOrScroll)
{
    Strings lines = Run(L"columns 25 100 5000 600", 0);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "source=synthetic count=25 textw=100");
    EXPECT_EQ(lines[1].rfind("size=5000x600 dpi=96 rowh=" + std::to_string(PlvList::RowHeight(96)) + " gap=", 0), 0u);
    ASSERT_EQ(lines[4].rfind("total=", 0), 0u);
    int total = std::stoi(lines[4].substr(6));
    ASSERT_GT(total, 0);
    // The height stays at 600 in all three runs, so the rows per column, and with them the
    // measured total, can be carried over.
    std::wstring height = L" 600";
    // Eight pixels beyond the columns are the exact fit: a total of 400 needs a width of 408, and
    // 407 already scrolls.
    Strings exact = Run(L"columns 25 100 " + std::to_wstring(total + 8) + height, 0);
    EXPECT_EQ(exact[2].substr(exact[2].size() - 9), "scroll=no") << exact[2];
    Strings tight = Run(L"columns 25 100 " + std::to_wstring(total + 7) + height, 0);
    EXPECT_EQ(tight[2].substr(tight[2].size() - 10), "scroll=yes") << tight[2];
}

TEST_F(ListCommands, AnEmptySyntheticListStillPrintsItsGrid)
{
    Strings lines = Run(L"columns 0 50 800 600", 0);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "source=synthetic count=0 textw=50");
    // An empty list keeps its row count, and visible stays at 1 although there are no columns.
    EXPECT_EQ(lines[2], "rows=" + std::to_string((600 - 8) / PlvList::RowHeight(96)) +
                            " cols=0 visible=1 maxfirst=0 scroll=no");
    EXPECT_EQ(lines[3], "widths=");
    EXPECT_EQ(lines[4], "total=0");
}

TEST_F(ListCommands, ColumnsRefusesBadNumbersAndHugeCounts)
{
    EXPECT_TRUE(IsUsage(Run(L"columns 10 50 800 600 0", 2)));
    EXPECT_TRUE(IsUsage(Run(L"columns -1 50 800 600", 2)));
    EXPECT_TRUE(IsUsage(Run(L"columns 10 -50 800 600", 2)));
    // This count fits an int, so it is turned down by a limit on the count and not by a failed
    // parse; 100000 below is still accepted.
    EXPECT_TRUE(IsUsage(Run(L"columns 2000000000 50 800 600", 2)));
    EXPECT_TRUE(IsUsage(Run(L"columns 800", 2)));
    EXPECT_TRUE(IsUsage(Run(L"columns 800 600 96 1 2 3", 2)));
    // The height is a six followed by two letters O.
    EXPECT_TRUE(IsUsage(Run(L"columns 800 6OO", 2)));
    EXPECT_EQ(Run(L"columns 100000 1 10 10", 0)[0], "source=synthetic count=100000 textw=1");
}

TEST_F(ListCommands, ColumnsLaysOutTheRealProgramsTree)
{
    // BuildProgramsTree runs in this process, which needs COM for it. The result is kept because
    // only a successful CoInitializeEx may be balanced by CoUninitialize.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    PlvFixture::Clear();
    ASSERT_TRUE(PlvFixture::LayStartMenu());
    ProgramsTree tree;
    ProgramsView::BuildProgramsTree(tree);
    // Two numbers select the real programs, four or more the synthetic list. This must run before
    // Clear, while the program still finds the entries that the tree above was built from.
    Strings lines = Run(L"columns 800 600", 0);
    PlvFixture::Clear();
    if (SUCCEEDED(com))
        CoUninitialize();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "source=programs entries=" + std::to_string(tree.root.children.size()));
    EXPECT_EQ(lines[1].rfind("size=800x600 dpi=96 rowh=", 0), 0u);
    EXPECT_EQ(lines[3].rfind("widths=", 0), 0u);
    Strings zero = Run(L"columns 0 0", 0);
    ASSERT_EQ(zero.size(), 5u);
    EXPECT_EQ(zero[1].rfind("size=0x0 dpi=96 ", 0), 0u);
}

} // namespace

namespace {

void WriteText(const std::wstring& path, const char* text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A fatal failure here leaves just this helper; the calling test carries on.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(file);
}

TEST_F(ListCommands, DragOutOffersEffectsByKindAndNeedsAnExistingPath)
{
    PlvTestSupport::TempFolder folder;
    const std::wstring& base = folder.Path();
    {
        HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        // The odd capitals check that the shortcut extension is matched without regard to case.
        ASSERT_TRUE(PlvTestSupport::WriteShortcut(base + L"\\X.LnK", L"C:\\windows\\notepad.exe"));
        if (SUCCEEDED(com))
            CoUninitialize();
    }
    WriteText(base + L"\\Y.url", "[InternetShortcut]\r\nURL=http://example.com/\r\n");
    WriteText(base + L"\\tool.exe", "MZ");
    ASSERT_TRUE(CreateDirectoryW((base + L"\\sub").c_str(), nullptr));
    // A search for the last dot in the whole path would take ".b\c" as the extension of this file.
    ASSERT_TRUE(CreateDirectoryW((base + L"\\a.b").c_str(), nullptr));
    WriteText(base + L"\\a.b\\c", "no extension: the dot is in the folder's name");
    // Effects follow from the name alone: gone.lnk does not exist, yet it gets copy and link like
    // X.LnK. What fails is the data object, and that makes the exit code 1.
    struct Case {
        const wchar_t* name;
        const char* line;
        DWORD exit;
    } cases[] = {
        {L"\\X.LnK", "effects=copy,link dataobject=1 path=", 0},
        {L"\\Y.url", "effects=copy,link dataobject=1 path=", 0},
        {L"\\tool.exe", "effects=link dataobject=1 path=", 0},
        {L"\\sub", "effects=link dataobject=1 path=", 0},
        {L"\\a.b\\c", "effects=link dataobject=1 path=", 0},
        {L"\\gone.lnk", "effects=copy,link dataobject=0 path=", 1},
    };
    for (const Case& c : cases) {
        const std::wstring path = base + c.name;
        EXPECT_EQ(Run(L"dragout \"" + path + L"\"", c.exit),
                  (Strings{c.line + PlvTestSupport::Printable(path)}));
    }
    EXPECT_TRUE(IsUsage(Run(L"dragout", 2)));
    // The quote closes after sub, so "second" arrives as a separate argument and the count is
    // wrong.
    EXPECT_TRUE(IsUsage(Run(L"dragout \"" + base + L"\\sub\" second", 2)));
}

} // namespace
