// The main window's layout, hit test and splitter drags for a window of any size, without a window.
#include "app/MainLayout.h"
#include "app/MainWindow.h"
#include "diagnostics/Commands.h"
#include "integration/Power.h"

#include <algorithm>

namespace PlvTest {

namespace {

// W H [dpi [left bottom]]: W and H a window's sides, dpi positive, left and bottom of any sign
// (-1: the default).
// The bottom panel's height follows its content, so bottom is checked and then left unused.
struct LayoutArgs {
    int width = 0;
    int height = 0;
    // Stays at 96, the unscaled Windows dpi, when only the two sides are given.
    int dpi = 96;
    int left = -1;
    int bottom = -1;
};

// The index first is where W stands, so callers can keep words of their own in front. On false,
// out may be partly filled and must not be used.
bool ParseLayoutArgs(const Args& args, size_t first, LayoutArgs& out)
{
    // The subtraction is unsigned, so first is limited to the size. With one argument and first =
    // 2 this gives 1 - 1 = 0, which is refused below, instead of a huge count.
    size_t count = args.size() - std::min(first, args.size());
    // Four numbers are refused because left is accepted only together with bottom.
    if (count != 2 && count != 3 && count != 5)
        return false;
    if (!ParseSide(args[first], out.width) || !ParseSide(args[first + 1], out.height))
        return false;
    if (count >= 3 && !ParsePositive(args[first + 2], out.dpi))
        return false;
    if (count == 5 && (!ParseInt(args[first + 3], out.left) || !ParseInt(args[first + 4], out.bottom)))
        return false;
    return true;
}

// The layout, hit and split commands all come through here, so they work on the same rectangles
// for the same arguments.
MainLayout ComputeFor(const LayoutArgs& a)
{
    return MainLayout::Compute(a.width, a.height, a.dpi, a.left, nullptr, -1, -1);
}

// The format must hold exactly one %d. A label longer than 63 characters is cut by snprintf and
// does not overrun the buffer.
void PrintNumbered(const char* format, int number, const RECT& rect)
{
    char label[64];
    snprintf(label, sizeof label, format, number);
    PrintRect(label, rect);
}

} // namespace

// Numbering differs by group: tabs and splitter handles count from 1, slots (pos) and footer
// buttons (pin) from 0. Whoever reads the output depends on that, as on the label words.
void PrintLayout(const MainLayout& layout)
{
    PrintRect("inner", layout.Inner);
    PrintRect("left", layout.LeftColumn);
    // Without a right column its rectangles are left out altogether, and recentpx=0 below tells
    // the reader why.
    if (layout.RightWidth > 0) {
        PrintRect("recent", layout.RightColumn);
        PrintRect("recentlist", layout.Recent);
        PrintRect("barr", layout.RightSplitter);
        PrintRect("barrhit", layout.RightSplitterHit);
    }
    Print("recentpx=%d", layout.RightWidth);
    PrintRect("barv", layout.LeftSplitter);
    PrintRect("barvhit", layout.LeftSplitterHit);
    for (int i = 0; i < 3; i++)
        PrintNumbered("splithandle%d", i + 1, layout.LeftSplitterMarks[i]);
    PrintRect("righttop", layout.Programs);
    PrintRect("barh", layout.BottomLine);
    PrintRect("rightbottom", layout.Bottom);
    PrintRect("file", layout.File);
    PrintRect("settings", layout.Settings);
    PrintRect("help", layout.Help);
    PrintRect("picture", layout.UserPicture);
    PrintRect("name", layout.UserName);
    PrintRect("newleft", layout.AddButton);
    PrintRect("lock", layout.LockButton);
    PrintRect("powertop", layout.PowerButton);
    PrintRect("pinbox", layout.Pin);
    PrintRect("pinsquare", layout.PinBox);
    PrintRect("ontopbox", layout.OnTop);
    PrintRect("ontopsquare", layout.OnTopBox);
    PrintRect("programs", layout.ProgramsList);
    PrintRect("tabs", layout.BottomArea);
    Print("tabrows=%d tabcount=%d", layout.BottomRows, static_cast<int>(layout.EntryRects.size()));
    for (size_t i = 0; i < layout.EntryRects.size(); i++)
        PrintNumbered("tab%d", static_cast<int>(i + 1), layout.EntryRects[i]);
    PrintRect("tabplus", layout.Plus);
    Print("poscount=%d", static_cast<int>(layout.SlotRects.size()));
    // Rectangle and entry of a slot share an index, so the loop ends with the shorter vector.
    for (size_t i = 0; i < layout.SlotRects.size() && i < layout.SlotEntry.size(); i++) {
        int n = static_cast<int>(i);
        PrintNumbered("pos%d", n, layout.SlotRects[i]);
        // The entry index is raised by one to match the tab labels: a slot with entry 1 prints 2
        // and belongs to the rectangle tab2. An entry of -1 prints 0, which is no tab.
        Print("pos%dtab=%d", n, layout.SlotEntry[i] + 1);
        // The separator flags may be fewer than the slots. A slot past their end prints no line
        // mark.
        if (i < layout.SlotIsSeparator.size() && layout.SlotIsSeparator[i])
            Print("pos%dline=1", n);
    }
    PrintRect("barf", layout.FooterLine);
    PrintRect("footer", layout.Footer);
    PrintRect("search", layout.Search);
    Print("searchgrow=%d", layout.SearchExtra);
    Print("pins=%d pinglyph=%d", static_cast<int>(layout.FooterButtons.size()), layout.FooterGlyphSize);
    // Button rectangles and actions are parallel vectors, and a button without an action is not
    // printed, although pins= counts it.
    for (size_t i = 0; i < layout.FooterButtons.size() && i < layout.FooterActions.size(); i++) {
        int n = static_cast<int>(i);
        PrintNumbered("pin%d", n, layout.FooterButtons[i]);
        Print("pin%dcmd=%s", n, Ascii(PlvPower::ActionKeyword(layout.FooterActions[i])).c_str());
    }
    PrintRect("found", layout.LeftList);
    Print("leftpx=%d", layout.LeftWidth);
    Print("bottompx=%d", layout.BottomHeight);
}

int Layout(Args& args)
{
    LayoutArgs a;
    if (!ParseLayoutArgs(args, 0, a))
        return Usage();
    Print("size=%dx%d dpi=%d", a.width, a.height, a.dpi);
    PrintLayout(ComputeFor(a));
    // The resize marks depend on the size and dpi alone, so a different left width does not move
    // them.
    MainLayout::Marks marks = MainLayout::ResizeMarks(a.width, a.height, a.dpi);
    Print("markdot=%d markstep=%d", marks.thick, marks.len);
    PrintRect("tritopleft", marks.topLeft);
    PrintRect("tritopright", marks.topRight);
    std::vector<RECT> cutouts =
        MainLayout::CornerCutouts(ComputeFor(a).ProgramsList, a.width, a.height, a.dpi);
    Print("programs_cutouts=%d", static_cast<int>(cutouts.size()));
    for (size_t i = 0; i < cutouts.size(); i++)
        PrintNumbered("programs_cut%d", static_cast<int>(i + 1), cutouts[i]);
    for (int i = 0; i < 3; i++) {
        PrintNumbered("handletop%d", i + 1, marks.top[i]);
        PrintNumbered("handleright%d", i + 1, marks.right[i]);
    }
    return 0;
}

int Hit(Args& args)
{
    // hit W H X Y [dpi [left bottom]]: the point sits between the size and the rest.
    if (args.size() < 4)
        return Usage();
    int x = 0, y = 0;
    if (!ParseInt(args[2], x) || !ParseInt(args[3], y))
        return Usage();
    // Takes X and Y out so that the common parser sees its usual order: 800 600 10 20 96 becomes
    // 800 600 96. The check for four arguments above keeps begin() + 4 inside the vector.
    Args rest = {args[0], args[1]};
    rest.insert(rest.end(), args.begin() + 4, args.end());
    LayoutArgs a;
    if (!ParseLayoutArgs(rest, 0, a))
        return Usage();
    MainLayout layout = ComputeFor(a);
    // HitTest gets the computed layout and the size as arguments, which is why no window is
    // needed.
    Print("zone=%s", FrameZoneName(MainWindow::HitTest({x, y}, layout, a.width, a.height, a.dpi)));
    return 0;
}

int Split(Args& args)
{
    // Covers only the bar letter and the distance. A missing W or H is caught by ParseLayoutArgs,
    // which starts at index 2.
    if (args.size() < 2)
        return Usage();
    bool vertical = IsWord(args[0], L"V");
    if (!vertical && !IsWord(args[0], L"H"))
        return Usage();
    int d = 0;
    LayoutArgs a;
    if (!ParseInt(args[1], d) || !ParseLayoutArgs(args, 2, a))
        return Usage();
    // Kept unchanged beside the result, so the output can show both the widths before and after
    // the drag.
    MainLayout start = ComputeFor(a);
    // The horizontal line has no drag: the bottom panel's height follows its content, so an H
    // drag gives the start layout back.
    int kind = vertical ? MainWindow::HitLeftSplitter : 10;
    // The distance goes to one axis and the other gets 0: V with 40 passes 40, 0 and H with 40
    // passes 0, 40. The sign is passed on as given.
    MainLayout result = MainWindow::SplitterLayout(kind, start, vertical ? d : 0, vertical ? 0 : d, a.width,
                                                   a.height, a.dpi, nullptr);
    Print("bar=%s d=%d", vertical ? "V" : "H", d);
    Print("start leftpx=%d bottompx=%d", start.LeftWidth, start.BottomHeight);
    Print("result leftpx=%d bottompx=%d", result.LeftWidth, result.BottomHeight);
    PrintRect("resultbar", vertical ? result.LeftSplitter : result.BottomLine);
    return 0;
}

} // namespace PlvTest
