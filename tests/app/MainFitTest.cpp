#include "app/MainLayout.h"
#include "base/Screen.h"
#include "listview/Layout.h"
#include "listview/Metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using Inputs = MainLayout::Inputs;

int Scale(int n, int dpi)
{
    return MulDiv(n, dpi, 96);
}

Inputs Plain()
{
    Inputs inputs;
    inputs.userName = L"Maria Virtanen";
    return inputs;
}

struct Names {
    std::vector<int32_t> widths;
    std::vector<bool> folders;
};

Names Make(int count, int width)
{
    Names names;
    names.widths.assign(static_cast<size_t>(count), width);
    names.folders.assign(static_cast<size_t>(count), false);
    return names;
}

struct Fit {
    SIZE size{};
    bool fitted = false;
};

Fit FitFor(const Names& names, int dpi, RECT work, const Inputs& inputs,
        const std::function<bool(const RECT&, int)>& leftWhole = nullptr)
{
    Fit fit;
    fit.size = MainLayout::FitWindowSize(names.widths, names.folders, dpi, work, -1, nullptr, -1, 0, fit.fitted,
                                         inputs, PlvList::MetricsFor(dpi), leftWhole);
    return fit;
}

MainLayout LayoutAt(const Fit& fit, int dpi, const Inputs& inputs)
{
    return MainLayout::Compute(fit.size.cx, fit.size.cy, dpi, -1, nullptr, -1, -1, inputs);
}

// Whether the programs list at that layout shows every name without scrolling.
bool ProgramsWhole(const MainLayout& layout, const Names& names, int dpi)
{
    const RECT& list = layout.ProgramsList;
    PlvList::ColumnLayout grid = PlvList::LayoutHorizontal(PlvList::MetricsFor(dpi), names.widths, names.folders,
                                                           list.right - list.left, list.bottom - list.top);
    return !grid.scrolls;
}

TEST(MainFit, ChosenSizeShowsEveryEntryInsideTheWorkArea)
{
    const Inputs inputs = Plain();
    struct Case {
        int count;
        int width;
        int dpi;
        RECT work;
    } cases[] = {
        {12, 120, 96, {0, 0, 1920, 1040}},
        {60, 180, 96, {0, 0, 1920, 1040}},
        {60, 180, 144, {0, 0, 2560, 1400}},
        {150, 150, 96, {0, 0, 1920, 1040}},
        {30, 100, 96, {0, 0, 1024, 728}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.width << " at " << c.dpi);
        Names names = Make(c.count, c.width);
        Fit fit = FitFor(names, c.dpi, c.work, inputs);
        ASSERT_TRUE(fit.fitted);
        EXPECT_LE(fit.size.cx, c.work.right - c.work.left);
        EXPECT_LE(fit.size.cy, c.work.bottom - c.work.top);
        EXPECT_GE(fit.size.cx, Scale(240, c.dpi));
        EXPECT_TRUE(ProgramsWhole(LayoutAt(fit, c.dpi, inputs), names, c.dpi));
    }
}

TEST(MainFit, HeightsStepByOneRowFromTheStartHeight)
{
    const Inputs inputs = Plain();
    const RECT work = {0, 0, 1920, 1040};
    for (int dpi : {96, 120, 144}) {
        Fit fit = FitFor(Make(40, 160), dpi, work, inputs);
        ASSERT_TRUE(fit.fitted);
        int start = std::min(Scale(200, dpi), 1040);
        int step = std::max(1, PlvList::MetricsFor(dpi).rowHeight);
        EXPECT_TRUE(fit.size.cy == 1040 || (fit.size.cy - start) % step == 0) << dpi << ": " << fit.size.cy;
    }
}

TEST(MainFit, FewNamesGiveTheHeightNearestToSixteenByNine)
{
    // Few short names: the width follows the window's own controls and stays the same at every
    // height, so the nearest ratio lies within one row of width * 9 / 16.
    const Inputs inputs = Plain();
    const RECT work = {0, 0, 1920, 1040};
    Fit fit = FitFor(Make(5, 80), 96, work, inputs);
    ASSERT_TRUE(fit.fitted);
    int step = PlvList::MetricsFor(96).rowHeight;
    double ideal = fit.size.cx * 9.0 / 16.0;
    EXPECT_LE(std::fabs(fit.size.cy - ideal), step) << fit.size.cx << "x" << fit.size.cy;
}

TEST(MainFit, NoFittingSizeGivesTheWholeWorkArea)
{
    const Inputs inputs = Plain();
    struct Case {
        const char* what;
        Names names;
        RECT work;
    } cases[] = {
        // Every width tried is at least 240 px, wider than this work area.
        {"narrow work area", Make(3, 60), {100, 50, 100 + 230, 50 + 700}},
        // Far too many names for any size.
        {"too many names", Make(4000, 200), {0, 0, 1280, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fit fit = FitFor(c.names, 96, c.work, inputs);
        EXPECT_FALSE(fit.fitted);
        EXPECT_EQ(fit.size.cx, c.work.right - c.work.left);
        EXPECT_EQ(fit.size.cy, c.work.bottom - c.work.top);
    }
    Fit empty = FitFor(Make(3, 60), 96, {0, 0, 0, 0}, inputs);
    EXPECT_FALSE(empty.fitted);
    EXPECT_EQ(empty.size.cx, 0);
}

// The heights tried stop at the largest window: a work area of any height is searched in bounded
// time, and the step never wraps past the int limit.
TEST(MainFit, AWorkAreaPastTheLargestWindowIsSearchedUpToIt)
{
    const Inputs inputs = Plain();
    const Names names = Make(60, 180);
    Fit fit = FitFor(names, 96, {0, 0, 1920, INT_MAX}, inputs);
    ASSERT_TRUE(fit.fitted);
    EXPECT_LE(fit.size.cx, 1920);
    EXPECT_LE(fit.size.cy, PlvScreen::MaxWindowSide);
    EXPECT_TRUE(ProgramsWhole(LayoutAt(fit, 96, inputs), names, 96));
}

TEST(MainFit, PrefersASizeWhereTheRightWidgetsAreWhole)
{
    Inputs plain = Plain();
    plain.rightWidgets = true;
    const RECT work = {0, 0, 1920, 1040};
    const Names names = Make(20, 120);
    Fit small = FitFor(names, 96, work, plain);
    ASSERT_TRUE(small.fitted);

    Inputs tall = plain;
    tall.rightWidgetsHeight = [](int, int) { return 700; };
    Fit fit = FitFor(names, 96, work, tall);
    ASSERT_TRUE(fit.fitted);
    MainLayout layout = LayoutAt(fit, 96, tall);
    EXPECT_GE(layout.Widgets.bottom - layout.Widgets.top, 700);
    EXPECT_GT(fit.size.cy, small.size.cy);
    EXPECT_TRUE(ProgramsWhole(layout, names, 96));

    // Widgets that never fit leave the choice to the programs alone.
    Inputs never = plain;
    never.rightWidgetsHeight = [](int, int) { return 5000; };
    Fit fallback = FitFor(names, 96, work, never);
    EXPECT_TRUE(fallback.fitted);
    EXPECT_EQ(fallback.size.cx, small.size.cx);
    EXPECT_EQ(fallback.size.cy, small.size.cy);
}

TEST(MainFit, LeftWidgetsCountOnlyWhenTheLeftSideCanPlaceThem)
{
    Inputs inputs = Plain();
    inputs.leftWidgets = true;
    const RECT work = {0, 0, 1920, 1040};
    const Names names = Make(20, 120);
    Fit unplaced = FitFor(names, 96, work, inputs);
    ASSERT_TRUE(unplaced.fitted);

    // The left lists must be at least 600 px high for the widgets to be whole.
    auto tallLeft = [](const RECT& left, int) { return left.bottom - left.top >= 600; };
    Fit fit = FitFor(names, 96, work, inputs, tallLeft);
    ASSERT_TRUE(fit.fitted);
    MainLayout layout = LayoutAt(fit, 96, inputs);
    EXPECT_GE(layout.LeftList.bottom - layout.LeftList.top, 600);
    EXPECT_GT(fit.size.cy, unplaced.size.cy);

    // A right pane whose widgets are whole does not excuse left widgets that are not.
    inputs.rightWidgets = true;
    inputs.rightWidgetsHeight = [](int, int) { return 100; };
    Fit both = FitFor(names, 96, work, inputs, tallLeft);
    ASSERT_TRUE(both.fitted);
    MainLayout bothLayout = LayoutAt(both, 96, inputs);
    EXPECT_GE(bothLayout.LeftList.bottom - bothLayout.LeftList.top, 600);
    EXPECT_GE(bothLayout.Widgets.bottom - bothLayout.Widgets.top, 100);
}

// The left lists' rows rank with the programs: a size where they show every row is taken when the
// work area has one, before a size where only the widgets are whole; otherwise the programs decide.
TEST(MainFit, LeftRowsAreShownWholeWhenTheWorkAreaAllows)
{
    Inputs plain = Plain();
    const RECT work = {0, 0, 1920, 1040};
    const Names names = Make(5, 80);
    Fit small = FitFor(names, 96, work, plain);
    ASSERT_TRUE(small.fitted);
    const int smallLeft = LayoutAt(small, 96, plain).LeftList.bottom - LayoutAt(small, 96, plain).LeftList.top;

    struct Case {
        const char* name;
        int leftNeed;      // the left lists' height that shows every row
        bool rightWidgets; // right widgets that want 900 px, more than the rows need
    } cases[] = {
        {"rows taller than the programs need", smallLeft + 150, false},
        {"rows and right widgets", smallLeft + 150, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Inputs inputs = plain;
        const int need = c.leftNeed;
        inputs.leftRowsWhole = [need](const RECT& left, int) { return left.bottom - left.top >= need; };
        if (c.rightWidgets) {
            inputs.rightWidgets = true;
            inputs.rightWidgetsHeight = [](int, int) { return 900; };
        }
        Fit fit = FitFor(names, 96, work, inputs);
        ASSERT_TRUE(fit.fitted);
        MainLayout layout = LayoutAt(fit, 96, inputs);
        EXPECT_GE(layout.LeftList.bottom - layout.LeftList.top, need);
        EXPECT_GT(fit.size.cy, small.size.cy);
        EXPECT_TRUE(ProgramsWhole(layout, names, 96));
        if (c.rightWidgets) {
            EXPECT_GE(layout.Widgets.bottom - layout.Widgets.top, 900);
        }
    }

    // Rows that no height shows leave the choice to the programs alone.
    Inputs never = plain;
    never.leftRowsWhole = [](const RECT&, int) { return false; };
    Fit fallback = FitFor(names, 96, work, never);
    EXPECT_TRUE(fallback.fitted);
    EXPECT_EQ(fallback.size.cx, small.size.cx);
    EXPECT_EQ(fallback.size.cy, small.size.cy);
}

// The width a saved place is widened to at a start is the least client width at which the programs
// list shows every column at the window's height: with a left panel made wider by its rows (another
// language's names) it is wider by as much, and with bottom-panel slots that wrap into more rows at
// narrower widths (where following the list's height from one width to the next swings between two
// widths) it is still the least.
TEST(MainFit, ProgramsColumnsWidthIsTheLeastWidthThatShowsEveryColumn)
{
    const int dpi = 96;
    const std::vector<std::wstring> fewSlots = {L"Documents", L"Pictures"};
    std::vector<std::wstring> manySlots;
    for (int i = 0; i < 14; i++)
        manySlots.push_back(L"Collection number " + std::to_wstring(i));
    struct Case {
        const char* what;
        int leftRowsWidth;
        const std::vector<std::wstring>* slots;
    } cases[] = {
        {"the left panel's own width", 0, &fewSlots},
        {"a wider left panel", 260, &fewSlots},
        {"slots that wrap", 0, &manySlots},
    };
    const Names names = Make(40, 170);
    const int height = 560;
    int plain = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inputs inputs = Plain();
        inputs.leftRowsWidth = c.leftRowsWidth;
        auto at = [&](int width) { return MainLayout::Compute(width, height, dpi, -1, c.slots, -1, -1, inputs); };
        const int width = MainLayout::ProgramsColumnsWidth(names.widths, names.folders, height, dpi, -1, c.slots, -1,
                                                           inputs, PlvList::MetricsFor(dpi));
        EXPECT_TRUE(ProgramsWhole(at(width), names, dpi)) << width;
        for (int narrower : {width - 1, width - 40, width - 200})
            EXPECT_FALSE(ProgramsWhole(at(narrower), names, dpi)) << narrower << " of " << width;
        if (c.leftRowsWidth == 0 && c.slots == &fewSlots)
            plain = width;
        if (c.leftRowsWidth > 0) {
            EXPECT_EQ(width - plain,
                      at(width).LeftWidth - MainLayout::Compute(plain, height, dpi, -1, c.slots, -1, -1, Plain()).LeftWidth);
        }
    }
}

// The height search for the widgets' room finds the least height that holds, to the pixel, whatever
// the step, and none when even the largest does not.
TEST(MainFit, SmallestWholeHeightFindsTheLeastHeightThatHolds)
{
    struct Case {
        int from, most, step, threshold, expected;
    } cases[] = {
        {300, 1000, 17, 300, 300}, // already whole
        {300, 1000, 17, 301, 301},
        {300, 1000, 17, 555, 555},
        {300, 1000, 1, 555, 555},
        {300, 1000, 17, 1000, 1000}, // only the last height, past the last step
        {300, 1000, 17, 1001, -1},
        {300, 299, 17, 0, -1}, // nothing to search
    };
    for (const Case& c : cases) {
        int calls = 0;
        const int threshold = c.threshold;
        int found = MainLayout::SmallestWholeHeight(c.from, c.most, c.step, [&](int h) {
            calls++;
            EXPECT_GE(h, c.from);
            EXPECT_LE(h, c.most);
            return h >= threshold;
        });
        EXPECT_EQ(found, c.expected) << c.from << ".." << c.most << " step " << c.step << " at " << c.threshold;
        EXPECT_LE(calls, (c.most - c.from) / c.step + 20) << "a search, not a walk by the pixel";
    }
}

} // namespace
