// The item list commands of -test: the programs list's columns, Scroll Vertically and Lock Width
// at work, where a cascading pop-up opens and how its rows are gridded, and the size a first
// start chooses for the window, and what dragging a path out of the menu offers.
#include "diagnostics/Commands.h"

#include "app/MainLayout.h"
#include "app/MainWindow.h"
#include "base/Com.h"
#include "base/FileReads.h"
#include "base/Screen.h"
#include "listview/DragDrop.h"
#include "listview/Icons.h"
#include "listview/Layout.h"
#include "listview/LeftPanel.h"
#include "listview/Metrics.h"
#include "listview/Shorten.h"
#include "panels/WinFolders.h"
#include "programs/ListSettings.h"
#include "programs/ProgramsView.h"

#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace PlvTest {

namespace {

// Synthetic lists larger than this are refused: each entry costs memory and a pass per column.
constexpr int MaxSyntheticCount = 100000;

// Accepts a whole number from 1 up. Zero, a negative number or text that is no number gives false,
// and the commands then return the usage error before dpi is used for any measuring.
bool ParseDpi(const wchar_t* text, int& dpi)
{
    return ParseInt(text, dpi) && dpi >= 1;
}

// Widths 120 and 95 give "widths=120,95". An empty list gives just "widths=", so the output line
// is there even for a list without columns.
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

// A gap lies between two columns and not before the first, so n columns add n - 1 gaps: widths
// 100, 80 and 60 with a gap of 10 make 260. The sum is kept in a long long because many wide
// columns can add up to more than an int holds.
long long TotalWidth(const std::vector<int32_t>& widths, int gap)
{
    long long total = 0;
    for (size_t i = 0; i < widths.size(); i++)
        total += widths[i] + (i > 0 ? gap : 0);
    return total;
}

// Scans the real programs tree and measures its top list only; what lies inside folders takes no
// part. The scan's own result is not looked at, so the two vectors describe whatever children the
// tree holds, possibly none.
void MeasureProgramsTree(int dpi, std::vector<int32_t>& widths, std::vector<bool>& folders)
{
    // Declared first, so it stays alive through both the scan and the measuring and ends last.
    PlvApp::ComScope com;
    ProgramsTree tree;
    ProgramsView::BuildProgramsTree(tree);
    PlvList::MeasureNames(tree.root.children, dpi, widths, folders);
}

// A number of at least least; anything else is a usage error.
bool ParseAtLeast(const wchar_t* text, int least, int& value)
{
    // The comparison runs only when the parse succeeded, so value is not judged by what a failed
    // parse left in it.
    return ParseInt(text, value) && value >= least;
}

// The right and bottom edges of a RECT lie just outside it, so the plain difference is the size:
// left 10 and right 110 make 100, with nothing to add.
int Width(const RECT& rect)
{
    return rect.right - rect.left;
}

int Height(const RECT& rect)
{
    return rect.bottom - rect.top;
}

} // namespace

// The number of arguments picks the source. Two or three (width, height, dpi) measure the
// installed programs; four or five (count, text width, width, height, dpi) build a uniform list
// without any scan, so its result does not depend on what is installed. Both end in the same
// LayoutHorizontal call and the same output lines.
int Columns(Args& args)
{
    std::vector<int32_t> widths;
    std::vector<bool> folders;
    // 96 is the Windows dpi at 100 percent scaling; it stands when the last argument is left out.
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
        // This has to come before the assign calls: a negative count cast to size_t would become
        // an enormous length.
        if (count < 0 || count > MaxSyntheticCount || textWidth < 0)
            return Usage();
        // "5 200 800 600" gives five entries of width 200, none of them a folder, to be laid out
        // in 800 by 600.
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
    // Adds up the widths the layout gave its columns, not the measured names, and puts the gaps
    // between them.
    Print("total=%lld", TotalWidth(layout.columnWidths, metrics.gap));
    return 0;
}

// Takes ten numbers: the anchor's left, top, right and bottom, two numbers handed to PlacePopup as
// they are, then the work area's four edges. An eleventh argument may only be the word left, which
// asks for a pop-up that opens leftwards.
int Cascade(Args& args)
{
    if (args.size() != 10 && args.size() != 11)
        return Usage();
    int numbers[10] = {};
    for (size_t i = 0; i < 10; i++) {
        if (!ParseInt(args[i], numbers[i]))
            return Usage();
    }
    // The count alone settles the wish; the check below then refuses any other word instead of
    // ignoring it.
    bool opensLeft = args.size() == 11;
    if (opensLeft && !IsWord(args[10], L"left"))
        return Usage();
    RECT anchor{numbers[0], numbers[1], numbers[2], numbers[3]};
    RECT work{numbers[6], numbers[7], numbers[8], numbers[9]};
    bool leftwards = false;
    RECT placed = PlvList::PlacePopup(anchor, numbers[4], numbers[5], work, opensLeft, &leftwards);
    PrintRect("cascade", placed);
    // PlacePopup reports the direction it took in leftwards. Asked to the right but opened to the
    // left gives yes; asked to the left and opened there gives no, since only a change of
    // direction counts.
    Print("flipped=%s", leftwards != opensLeft ? "yes" : "no");
    return 0;
}

// Arguments are the entry count, the work area's height and an optional dpi.
int CascadeFit(Args& args)
{
    if (args.size() != 2 && args.size() != 3)
        return Usage();
    int count = 0, workHeight = 0, dpi = 96;
    if (!ParseInt(args[0], count) || !ParseInt(args[1], workHeight) || (args.size() == 3 && !ParseDpi(args[2], dpi)))
        return Usage();
    int rows = 0, columns = 0;
    // rows and columns are filled by the call; the line below repeats the inputs beside them, so
    // that one output line can be read alone.
    PlvList::PopupGrid(count, workHeight, dpi, rows, columns);
    Print("count=%d workh=%d dpi=%d rows=%d cols=%d", count, workHeight, dpi, rows, columns);
    return 0;
}

// With a size given, the layout is worked out for that size; without arguments, for the window's
// own start rectangle, its monitor's dpi and the saved left width. The scroll and lock settings
// are the stored ones in both forms. Widths are measured first, then the window's width is
// settled, then the main layout, and last the grid inside its programs rectangle; each step feeds
// the next.
int VScroll(Args& args)
{
    // A leftWidth of -1 means that none is known: it stays so when a size is given and when no
    // width was saved.
    int width = 0, height = 0, dpi = 96, leftWidth = -1;
    if (args.size() == 2 || args.size() == 3) {
        if (!ParseSide(args[0], width) || !ParseSide(args[1], height) ||
            (args.size() == 3 && !ParseAtLeast(args[2], 1, dpi)))
            return Usage();
    } else if (args.empty()) {
        RECT window = MainWindow::StartRect(true, nullptr);
        width = Width(window);
        height = Height(window);
        // The dpi comes from the monitor nearest to the start rectangle, which need not be the
        // primary one.
        dpi = static_cast<int>(PlvScreen::MonitorDpi(MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST)));
        unsigned stored = 0;
        // The saved width is in units of 96 dpi and has to be scaled to pixels: 200 at 144 dpi
        // becomes 300. A dpi below 1 is taken as 96, which leaves the number as it was.
        if (MainWindow::ReadLeftWidthUser(true, stored))
            leftWidth = MulDiv(static_cast<int>(stored), dpi < 1 ? 96 : dpi, 96);
    } else {
        return Usage();
    }
    std::vector<int32_t> widths;
    std::vector<bool> folders;
    MeasureProgramsTree(dpi, widths, folders);
    // Whether the width is locked is asked apart from the lock setting itself, and both are
    // printed, so a case where they differ can be seen.
    const bool locked = PlvSettings::WidthLocked();
    Print("scrollvertically=%d lockwidth=%d locked=%d entries=%d", PlvSettings::ScrollVertically() ? 1 : 0,
          PlvSettings::LockWidthValue() ? 1 : 0, locked ? 1 : 0, static_cast<int>(widths.size()));
    PlvList::RowMetrics metrics = PlvList::MetricsFor(dpi);
    const int oneColumn = PlvList::VerticalListWidth(metrics, widths, folders);
    // With the lock on, the window's width is derived from the width one column of names needs;
    // otherwise the asked width stands. The layout below must use this result, not width, or the
    // programs rectangle would belong to another window size.
    const int windowWidth =
        locked ? MainLayout::WidthForProgramsColumn(width, height, dpi, leftWidth, oneColumn, nullptr, -1) : width;
    MainLayout layout = MainLayout::Compute(windowWidth, height, dpi, leftWidth, nullptr, -1, -1);
    // size= repeats the width asked for, while lockedwidth= is the one the layout was made with;
    // without the lock the two are equal.
    Print("size=%dx%d dpi=%d leftpx=%d onecolumnneed=%d needright=%d lockedwidth=%d", width, height, dpi,
          layout.LeftWidth, oneColumn, layout.MiddleMinWidth, windowWidth);
    const RECT& programs = layout.ProgramsList;
    PrintRect("programs", programs);
    // The layout's own flag picks the grid, not the setting printed above, so fit= tells what the
    // layout really chose for this size.
    const bool vertical = layout.ScrollVertically;
    PlvList::ColumnLayout grid =
        vertical ? PlvList::LayoutVertical(metrics, widths, folders, Width(programs), Height(programs),
                                           PlvSettings::LockWidthValue())
                 : PlvList::LayoutHorizontal(metrics, widths, folders, Width(programs), Height(programs));
    Print("fit=%s rows=%d cols=%d visiblerows=%d maxfirstrow=%d visiblecols=%d maxfirstcol=%d scroll=%s",
          vertical ? "vertical" : "horizontal", grid.rowsPerColumn, grid.columnCount, grid.rowsThatFit,
          grid.maxFirstRow, grid.visibleColumns, grid.maxFirstColumn, grid.scrolls ? "yes" : "no");
    Print("%s", WidthsText(grid.columnWidths).c_str());
    Print("tabrows=%d", layout.BottomRows);
    return 0;
}

// Works out the first start's window for a given work area, or for the primary monitor's when
// there are no arguments, then lays out the programs list inside it to show whether it scrolls at
// that size.
int FitSize(Args& args)
{
    RECT work = {};
    // Zero means not given, so that the system's dpi can be asked for below, both for a given work
    // area without a dpi and for the real one.
    int dpi = 0;
    if (args.size() == 2 || args.size() == 3) {
        int workW = 0, workH = 0;
        // A side under 100 is refused as a usage error.
        if (!ParseSide(args[0], workW) || !ParseSide(args[1], workH) || workW < 100 || workH < 100 ||
            (args.size() == 3 && !ParseAtLeast(args[2], 1, dpi)))
            return Usage();
        // A given area starts at the origin: "1920 1040" becomes 0, 0, 1920, 1040.
        work = {0, 0, workW, workH};
    } else if (!args.empty()) {
        return Usage();
    } else {
        MONITORINFO info = {};
        // Windows requires the size to be set before the call; without it GetMonitorInfoW fails.
        info.cbSize = sizeof(info);
        // The point 0, 0 lies on the primary monitor. rcWork leaves out the taskbar, and the
        // fallback asks for the same kind of area another way.
        if (GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info))
            work = info.rcWork;
        else
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    }
    if (dpi < 1)
        dpi = static_cast<int>(GetDpiForSystem());
    // Last resort, so that measuring and scaling below do not start from zero.
    if (dpi < 1)
        dpi = 96;
    std::vector<int32_t> widths;
    std::vector<bool> folders;
    MeasureProgramsTree(dpi, widths, folders);
    // The scope inside MeasureProgramsTree has ended by now, so building the folders' root needs
    // one of its own. Only the height leaves the block.
    int foldersHeight = 0;
    {
        PlvApp::ComScope com;
        // As the window's first start counts it: the recent rows the user wants at the band's top.
        foldersHeight = PlvList::FoldersBandFor(static_cast<int>(PlvWinFolders::BuildRoot().children.size()), dpi);
    }
    PlvList::RowMetrics metrics = PlvList::MetricsFor(dpi);

    // Gets the same widths, folders and dpi as the grid below, so the printed columns and rows
    // belong to the list the size was chosen for.
    const FirstStartFit fit = MainLayout::FirstStart(widths, folders, dpi, work, -1, nullptr, -1, foldersHeight);
    const RECT& programs = fit.layout.ProgramsList;
    PlvList::ColumnLayout grid =
        PlvList::LayoutHorizontal(metrics, widths, folders, Width(programs), Height(programs));
    Print("entries=%d work=%ldx%ld dpi=%d rowh=%d", static_cast<int>(widths.size()), work.right - work.left,
          work.bottom - work.top, dpi, metrics.rowHeight);
    // A height under 2 is divided as 1, which keeps the ratio from dividing by zero; 1600 by 1000
    // prints 1.600.
    Print("size=%ldx%ld ratio=%.3f fits=%d programs=%ldx%d cols=%d rows=%d scroll=%s", fit.size.cx, fit.size.cy,
          static_cast<double>(fit.size.cx) / (fit.size.cy < 2 ? 1 : fit.size.cy), fit.fitted ? 1 : 0,
          programs.right - programs.left, Height(programs), grid.columnCount, grid.rowsPerColumn,
          grid.scrolls ? "yes" : "no");
    // An empty rectangle counts as no height. widgetswhole can still be 1 then, namely when the
    // widgets need nothing.
    const int widgetsHeight = IsRectEmpty(&fit.layout.Widgets) ? 0 : Height(fit.layout.Widgets);
    Print("widgetsh=%d widgetsneed=%d widgetswhole=%d", widgetsHeight, fit.rightWidgetsNeed,
          widgetsHeight >= fit.rightWidgetsNeed ? 1 : 0);
    Print("leftband=%d leftshown=%d leftwant=%d leftwhole=%d leftrows=%d", Height(fit.left.band), fit.left.shown,
          fit.left.wanted, fit.left.shown == fit.left.wanted ? 1 : 0, fit.leftRowsWhole ? 1 : 0);
    return 0;
}

namespace {

// Names are at most a hundred characters wide; a room of more than this many is no name's room.
constexpr int MaxShortenChars = 10000;
// A roll stops after this many steps however long the text.
constexpr int MaxShortenSteps = 400;

} // namespace

// Shows how a name is cut to a room of so many characters and how it moves step by step. The first
// two arguments are the room in characters and the dpi; the rest is the text.
int Shorten(Args& args)
{
    int chars = 0, dpi = 0;
    if (args.size() < 3 || !ParseInt(args[0], chars) || !ParseInt(args[1], dpi) || chars < 1 ||
        chars > MaxShortenChars || dpi < 48)
        return Usage();
    // Multiplied as long long and checked before the cast, because FitText takes an int. If a
    // character unit were 8 pixels, 30 characters would give a room of 240.
    const long long room = static_cast<long long>(PlvList::CharUnit(dpi)) * chars;
    if (room > INT_MAX)
        return Usage();
    // All arguments from the third on are joined, so a name with spaces can be typed as several
    // words.
    const std::wstring text = JoinArguments(args, 2);
    const PlvList::ShortName first = PlvList::FitText(text, static_cast<int>(room), 0, dpi);
    Print("text=%s room=%d cut=%d", Ascii(text).c_str(), static_cast<int>(room), first.shortened ? 1 : 0);
    for (int step = 0; step < MaxShortenSteps; step++) {
        // Each step is asked for by its number alone; nothing is carried over from the step
        // before. Head and tail are printed directly behind each other.
        const PlvList::ShortName shown = PlvList::FitText(text, static_cast<int>(room), step, dpi);
        Print("step=%d shown=%s%s end=%d", step, Ascii(shown.head).c_str(), Ascii(shown.tail).c_str(),
              shown.atEnd ? 1 : 0);
        // A text that fits prints step 0 and stops. A cut one goes on until its end is shown or
        // the step limit is reached.
        if (!shown.shortened || shown.atEnd)
            break;
    }
    return 0;
}

// Takes a path and an optional size from 8 to 256 pixels. A path that is not found still prints
// its line, with index=-1, and returns 1.
int Icon(Args& args)
{
    int px = 48;
    if (args.empty() || args.size() > 2 || (args.size() == 2 && (!ParseInt(args[1], px) || px < 8 || px > 256)))
        return Usage();
    PlvApp::ComScope com;
    const std::wstring path = args[0];
    // The icon the lists show: its source measured first, a shortcut's own where the shell gives only the
    // generic one.
    const bool found = PlvFileReads::Answers(path) &&
                       GetFileAttributesW(PlvFileReads::ReadablePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
    const int index = found ? ProgramsView::EntryIcon(path) : -1;
    Print("icon path=%s px=%d index=%d fillcell=%d", Ascii(path).c_str(), px, index, 1);
    if (!found)
        return 1;
    // Both ways of choosing run on the same index and size, so the old and new lines can be
    // compared directly.
    for (bool newChoice : {false, true}) {
        PlvList::IconPick pick = PlvList::ProbeIconAtSize(index, px, newChoice);
        // Starts as zeros, so bounds that are not filled in print as zeros.
        RECT drawn = {};
        PlvList::IconInkBounds(pick.icon, drawn);
        Print("%s list=%s cell=%d seen=%ld,%ld,%ld,%ld fills=%d drawn=%ld,%ld,%ld,%ld drawnw=%ld drawnh=%ld",
              newChoice ? "new" : "old", pick.source.c_str(), pick.sourceSize, pick.ink.left, pick.ink.top,
              pick.ink.right, pick.ink.bottom, pick.fills ? 1 : 0, drawn.left, drawn.top, drawn.right, drawn.bottom,
              drawn.right - drawn.left, drawn.bottom - drawn.top);
        // The icon belongs to this loop and is destroyed once its ink has been measured and
        // printed; a pick without an icon has nothing to release.
        if (pick.icon)
            DestroyIcon(pick.icon);
    }
    return 0;
}

// Asks what a drag of the path would offer without starting one. The exit code follows the data
// object alone: 0 when the path can be dragged out, 1 when not.
int DragOut(Args& args)
{
    if (args.size() != 1)
        return Usage();
    const std::wstring path = args[0];
    DWORD effects = 0;
    bool dataObject = false;
    {
        // The scope ends before printing; only a number and a flag leave the block, nothing that
        // still needs COM.
        PlvApp::ComScope com;
        effects = PlvDragDrop::EffectsForPath(path, false);
        dataObject = PlvDragDrop::CanDragOut(path);
    }
    // Only these two bits are looked at; any other effect in the mask does not show in the output.
    const bool copy = (effects & DROPEFFECT_COPY) != 0, link = (effects & DROPEFFECT_LINK) != 0;
    Print("effects=%s%s%s dataobject=%d path=%s", copy ? "copy" : "", copy ? "," : "", link ? "link" : "",
          dataObject ? 1 : 0, Ascii(path).c_str());
    return dataObject ? 0 : 1;
}

} // namespace PlvTest
