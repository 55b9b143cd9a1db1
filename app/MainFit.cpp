// The window size of a first start: the user has never sized the window, so it is made just wide
// enough to show every Programs entry without scrolling, as near to 16:9 as the work area allows.
#include "app/MainLayout.h"

#include "base/Screen.h"
#include "listview/Layout.h"
#include "listview/LeftPanel.h"
#include "listview/Metrics.h"
#include "widgets/ui/Panes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Widescreen = 16.0 / 9.0;
constexpr double ScoreTie = 1e-9;
constexpr int Refinements = 4;

struct Candidate {
    bool found = false;
    int width = 0;
    int height = 0;
    double score = 0;

    // Nearer to 16:9 wins; within a tie the smaller window.
    void Offer(int w, int h, double s)
    {
        bool better = !found || s < score - ScoreTie ||
                      (std::fabs(s - score) <= ScoreTie &&
                       static_cast<long long>(w) * h < static_cast<long long>(width) * height);
        if (!better)
            return;
        found = true;
        width = w;
        height = h;
        score = s;
    }
};

} // namespace

MainLayout::LeftWidgets MainLayout::LeftWidgetsIn(const RECT& leftList, int dpi, int foldersBandHeight)
{
    LeftWidgets left;
    RECT upper{}, foldersBand{}, user{};
    PlvList::SplitFoldersBand(leftList, dpi, foldersBandHeight, upper, foldersBand);
    PlvList::SplitWidgetsArea(upper, dpi, user, left.band);
    PlvWidgets::RoomNote note;
    for (const PlvWidgets::Slot& slot : PlvWidgets::LayoutSide(0, left.band, dpi, &note))
        left.ids.push_back(slot.id);
    left.noted = !IsRectEmpty(&note.rect);
    left.shown = static_cast<int>(left.ids.size());
    left.wanted = static_cast<int>(PlvWidgets::SideList(0).size());
    return left;
}

std::vector<std::wstring> MainLayout::DrawnWidgets(const MainLayout& layout, int dpi, int foldersBandHeight)
{
    std::vector<std::wstring> drawn;
    PlvWidgets::RoomNote note;
    for (const PlvWidgets::Slot& slot : PlvWidgets::LayoutSide(1, layout.Widgets, dpi, &note))
        drawn.push_back(slot.id);
    if (!IsRectEmpty(&note.rect))
        drawn.push_back(NoteMark(1));
    if (PlvWidgets::SideHasWidgets(0)) {
        const LeftWidgets left = LeftWidgetsIn(layout.LeftList, dpi, foldersBandHeight);
        drawn.insert(drawn.end(), left.ids.begin(), left.ids.end());
        if (left.noted)
            drawn.push_back(NoteMark(0));
    }
    return drawn;
}

std::wstring MainLayout::NoteMark(int side)
{
    // No widget id has a space in it.
    return side == 0 ? L"note left" : L"note right";
}

SIZE MainLayout::FitWindowSize(const std::vector<int32_t>& names, const std::vector<bool>& folders, int dpi,
                               const RECT& workArea, int leftWidthUser, const std::vector<std::wstring>* slotTexts,
                               int recentWidthUser, int foldersBandHeight, bool& fitted)
{
    Inputs inputs = ReadInputs(dpi, slotTexts == nullptr);
    inputs.leftRowsWhole = [dpi](const RECT& leftList, int bandHeight) {
        return PlvList::LeftRowsWhole(leftList, dpi, bandHeight);
    };
    return FitWindowSize(names, folders, dpi, workArea, leftWidthUser, slotTexts, recentWidthUser, foldersBandHeight,
                         fitted, inputs, PlvList::MetricsFor(dpi), LeftWidgetsWhole(dpi));
}

std::function<bool(const RECT& leftList, int foldersBandHeight)> MainLayout::LeftWidgetsWhole(int dpi)
{
    return [dpi](const RECT& leftList, int bandHeight) {
        LeftWidgets left = LeftWidgetsIn(leftList, dpi, bandHeight);
        return left.shown == left.wanted;
    };
}

bool MainLayout::WidgetsWhole(const MainLayout& layout, int dpi, int foldersBandHeight)
{
    Inputs inputs;
    inputs.leftWidgets = PlvWidgets::SideHasWidgets(0);
    inputs.rightWidgets = PlvWidgets::SideHasWidgets(1);
    inputs.rightWidgetsHeight = [](int width, int atDpi) { return PlvWidgets::NeededHeight(1, width, atDpi); };
    return WidgetsWhole(layout, inputs, dpi, foldersBandHeight, LeftWidgetsWhole(dpi));
}

bool MainLayout::WidgetsWhole(const MainLayout& layout, const Inputs& inputs, int dpi, int foldersBandHeight,
                              const std::function<bool(const RECT& leftList, int foldersBandHeight)>& leftWidgetsWhole)
{
    // Both sides count: a right pane that holds its widgets does not make up for a left one that
    // cannot place its own, and a right column the width leaves no room for holds none.
    if (inputs.rightWidgets) {
        const int width = layout.Widgets.right - layout.Widgets.left;
        const int need = inputs.rightWidgetsHeight ? inputs.rightWidgetsHeight(width, dpi) : 0;
        if (IsRectEmpty(&layout.Widgets) || layout.Widgets.bottom - layout.Widgets.top < need)
            return false;
    }
    return !inputs.leftWidgets || (leftWidgetsWhole && leftWidgetsWhole(layout.LeftList, foldersBandHeight));
}

int MainLayout::SmallestWholeHeight(int from, int most, int step, const std::function<bool(int height)>& whole)
{
    if (most < from)
        return -1;
    step = std::max(1, step);
    int below = from - 1; // the tallest height known not to hold
    int h = from;
    while (!whole(h)) {
        if (h >= most)
            return -1;
        below = h;
        h = most - h <= step ? most : h + step;
    }
    while (h - below > 1) {
        const int middle = below + (h - below) / 2;
        if (whole(middle))
            h = middle;
        else
            below = middle;
    }
    return h;
}

int MainLayout::ProgramsColumnsWidth(const std::vector<int32_t>& names, const std::vector<bool>& folders, int height,
                                     int dpi, int leftWidthUser, const std::vector<std::wstring>* slotTexts,
                                     int recentWidthUser, const Inputs& inputs, const PlvList::RowMetrics& metrics)
{
    // Whether the list holds them at a client width. A wider window holds them too: the list only
    // widens, and grows taller where the bottom panel's slots wrap into fewer rows. Followed from a
    // width, the list's height and the columns it needs can swing to and fro between two widths.
    auto holds = [&](int width) {
        const MainLayout layout = Compute(width, height, dpi, leftWidthUser, slotTexts, recentWidthUser, -1, inputs);
        const int listW = layout.ProgramsList.right - layout.ProgramsList.left;
        return listW >= layout.MiddleMinWidth &&
               listW >= PlvList::ColumnsWidth(metrics, names, folders,
                                              layout.ProgramsList.bottom - layout.ProgramsList.top);
    };
    int below = 0, width = PlvScreen::MaxWindowSide;
    if (!holds(width))
        return width;
    while (width - below > 1) {
        const int middle = below + (width - below) / 2;
        if (holds(middle))
            width = middle;
        else
            below = middle;
    }
    return width;
}

FirstStartFit MainLayout::FirstStart(const std::vector<int32_t>& names, const std::vector<bool>& folders, int dpi,
                                     const RECT& workArea, int leftWidthUser,
                                     const std::vector<std::wstring>* slotTexts, int recentWidthUser,
                                     int foldersBandHeight)
{
    FirstStartFit fit;
    fit.size = FitWindowSize(names, folders, dpi, workArea, leftWidthUser, slotTexts, recentWidthUser,
                             foldersBandHeight, fit.fitted);
    fit.layout = Compute(fit.size.cx, fit.size.cy, dpi, leftWidthUser, slotTexts, recentWidthUser, -1);
    if (!IsRectEmpty(&fit.layout.Widgets))
        fit.rightWidgetsNeed = PlvWidgets::NeededHeight(1, fit.layout.Widgets.right - fit.layout.Widgets.left, dpi);
    fit.left = LeftWidgetsIn(fit.layout.LeftList, dpi, foldersBandHeight);
    fit.leftRowsWhole = PlvList::LeftRowsWhole(fit.layout.LeftList, dpi, foldersBandHeight);
    return fit;
}

SIZE MainLayout::FitWindowSize(const std::vector<int32_t>& names, const std::vector<bool>& folders, int dpi,
                               const RECT& workArea, int leftWidthUser, const std::vector<std::wstring>* slotTexts,
                               int recentWidthUser, int foldersBandHeight, bool& fitted, const Inputs& inputs,
                               const PlvList::RowMetrics& metrics,
                               const std::function<bool(const RECT& leftList, int foldersBandHeight)>& leftWidgetsWhole)
{
    auto m = [dpi](int n) { return PlvScreen::Scale(n, dpi); };
    const int workW = workArea.right - workArea.left;
    const int workH = workArea.bottom - workArea.top;
    fitted = false;
    SIZE whole = {workW, workH};
    if (workW < 1 || workH < 1)
        return whole;

    const int minW = m(240);
    const int step = std::max(1, metrics.rowHeight);
    // The heights tried stop at the largest window: one more row each, they would otherwise be
    // counted to a work area of any size, and the step must not wrap past the int limit.
    const int lastH = std::min(workH, PlvScreen::MaxWindowSide);
    // The left lists' rows rank with the programs: a size that shows them all is taken first when
    // the work area has one, and among those a size where the widgets are whole as well.
    Candidate programsFit, widgetsFit, rowsFit, allFit;
    for (int h = std::min(m(200), lastH);; h = lastH - h <= step ? lastH : h + step) {
        int w = std::max(minW, std::min(m(640), workW));
        for (int pass = 0; pass < Refinements; pass++) {
            MainLayout layout = Compute(w, h, dpi, leftWidthUser, slotTexts, recentWidthUser, -1, inputs);
            const int listW = layout.ProgramsList.right - layout.ProgramsList.left;
            const int listH = layout.ProgramsList.bottom - layout.ProgramsList.top;
            const int need = PlvList::ColumnsWidth(metrics, names, folders, listH);
            const bool programs = listW >= need && listW >= layout.MiddleMinWidth;
            const bool widgets = WidgetsWhole(layout, inputs, dpi, foldersBandHeight, leftWidgetsWhole);
            const int w2 = std::max(minW, WidthForProgramsColumn(w, h, dpi, leftWidthUser, need, slotTexts,
                                                                 recentWidthUser, inputs));
            if (w2 != w) {
                w = w2;
                continue;
            }
            if (programs && w <= workW) {
                double score = std::fabs(static_cast<double>(w) / h - Widescreen);
                const bool rows = !inputs.leftRowsWhole || inputs.leftRowsWhole(layout.LeftList, foldersBandHeight);
                programsFit.Offer(w, h, score);
                if (widgets)
                    widgetsFit.Offer(w, h, score);
                if (rows)
                    rowsFit.Offer(w, h, score);
                if (rows && widgets)
                    allFit.Offer(w, h, score);
            }
            break;
        }
        if (h >= lastH)
            break;
    }
    fitted = programsFit.found;
    for (const Candidate* best : {&allFit, &rowsFit, &widgetsFit, &programsFit}) {
        if (best->found)
            return {best->width, best->height};
    }
    return whole;
}
