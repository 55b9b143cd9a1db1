// The item list commands of -test: the programs list's columns, and where a cascading pop-up
// opens and how its rows are gridded.
#include "diagnostics/Commands.h"

#include "app/Com.h"
#include "listview/Layout.h"
#include "listview/Metrics.h"
#include "programs/ProgramsView.h"

#include <string>
#include <vector>

namespace PlvTest {

namespace {

// Synthetic lists larger than this are refused: each entry costs memory and a pass per column.
constexpr int MaxSyntheticCount = 100000;

bool ParseDpi(const wchar_t* text, int& dpi)
{
    return ParseInt(text, dpi) && dpi >= 1;
}

std::string WidthsText(const std::vector<int32_t>& widths)
{
    std::string text = "widths=";
    for (size_t i = 0; i < widths.size(); i++) {
        if (i > 0)
            text += ",";
        text += std::to_string(widths[i]);
    }
    return text;
}

long long TotalWidth(const std::vector<int32_t>& widths, int gap)
{
    long long total = 0;
    for (size_t i = 0; i < widths.size(); i++)
        total += widths[i] + (i > 0 ? gap : 0);
    return total;
}

void MeasureProgramsTree(int dpi, std::vector<int32_t>& widths, std::vector<bool>& folders)
{
    PlvApp::ComScope com;
    ProgramsTree tree;
    ProgramsView::BuildProgramsTree(tree);
    PlvList::MeasureNames(tree.root.children, dpi, widths, folders);
}

} // namespace

int Columns(Args& args)
{
    std::vector<int32_t> widths;
    std::vector<bool> folders;
    int width = 0, height = 0, dpi = 96;
    if (args.size() == 2 || args.size() == 3) {
        if (!ParseInt(args[0], width) || !ParseInt(args[1], height) || (args.size() == 3 && !ParseDpi(args[2], dpi)))
            return Usage();
        MeasureProgramsTree(dpi, widths, folders);
        Print("source=programs entries=%d", static_cast<int>(widths.size()));
    } else if (args.size() == 4 || args.size() == 5) {
        int count = 0, textWidth = 0;
        if (!ParseInt(args[0], count) || !ParseInt(args[1], textWidth) || !ParseInt(args[2], width) ||
            !ParseInt(args[3], height) || (args.size() == 5 && !ParseDpi(args[4], dpi)))
            return Usage();
        if (count < 0 || count > MaxSyntheticCount || textWidth < 0)
            return Usage();
        widths.assign(static_cast<size_t>(count), textWidth);
        folders.assign(static_cast<size_t>(count), false);
        Print("source=synthetic count=%d textw=%d", count, textWidth);
    } else {
        return Usage();
    }
    PlvList::RowMetrics metrics = PlvList::MetricsFor(dpi);
    PlvList::ColumnLayout layout = PlvList::LayoutHorizontal(metrics, widths, folders, width, height);
    Print("size=%dx%d dpi=%d rowh=%d gap=%d maxname=%d", width, height, dpi, metrics.rowHeight, metrics.gap,
          metrics.maxNameWidth);
    Print("rows=%d cols=%d visible=%d maxfirst=%d scroll=%s", layout.rowsPerColumn, layout.columnCount,
          layout.visibleColumns, layout.maxFirstColumn, layout.scrolls ? "yes" : "no");
    Print("%s", WidthsText(layout.columnWidths).c_str());
    Print("total=%lld", TotalWidth(layout.columnWidths, metrics.gap));
    return 0;
}

int Cascade(Args& args)
{
    if (args.size() != 10 && args.size() != 11)
        return Usage();
    int numbers[10] = {};
    for (size_t i = 0; i < 10; i++) {
        if (!ParseInt(args[i], numbers[i]))
            return Usage();
    }
    bool opensLeft = args.size() == 11;
    if (opensLeft && !IsWord(args[10], L"left"))
        return Usage();
    RECT anchor{numbers[0], numbers[1], numbers[2], numbers[3]};
    RECT work{numbers[6], numbers[7], numbers[8], numbers[9]};
    bool leftwards = false;
    RECT placed = PlvList::PlacePopup(anchor, numbers[4], numbers[5], work, opensLeft, &leftwards);
    PrintRect("cascade", placed);
    Print("flipped=%s", leftwards != opensLeft ? "yes" : "no");
    return 0;
}

int CascadeFit(Args& args)
{
    if (args.size() != 2 && args.size() != 3)
        return Usage();
    int count = 0, workHeight = 0, dpi = 96;
    if (!ParseInt(args[0], count) || !ParseInt(args[1], workHeight) || (args.size() == 3 && !ParseDpi(args[2], dpi)))
        return Usage();
    int rows = 0, columns = 0;
    PlvList::PopupGrid(count, workHeight, dpi, rows, columns);
    Print("count=%d workh=%d dpi=%d rows=%d cols=%d", count, workHeight, dpi, rows, columns);
    return 0;
}

} // namespace PlvTest
