/*
 * Turns a point in the window into the code of the control under it, and works out the new layout
 * while a splitter is dragged. The hit test asks for the resize frame first, then goes through the
 * fixed controls, the bottom entries, the plus and the footer buttons, and the first match ends
 * it. The drag side starts from the layout it is handed, shifts one of its sizes and has the whole
 * layout computed afresh, so no rectangle is ever patched by hand.
 */
#include "app/MainLayout.h"
#include "app/MainWindow.h"
#include "panels/Tabs.h"

#include <algorithm>

int MainWindow::HitTest(POINT point, const MainLayout& layout, int width, int height, int dpi)
{
    int frame = FrameHit(point, width, height, dpi);
    if (layout.WidthLocked) {
        // The width follows the programs list: side edges move the window, corners size only
        // the height.
        if (frame == HitLeft || frame == HitRight)
            frame = HitNothing;
        else if (frame == HitTopLeft || frame == HitTopRight)
            frame = HitTop;
        else if (frame == HitBottomLeft || frame == HitBottomRight)
            frame = HitBottom;
    }
    if (frame != HitNothing)
        return frame;

    RECT tile = MainLayout::UserTileRect(layout, dpi);
    const std::pair<const RECT*, int> controls[] = {
        {&layout.File, HitFile},
        {&layout.Settings, HitSettings},
        {&layout.Help, HitHelp},
        {&tile, HitUserTile},
        {&layout.AddButton, HitAddButton},
        {&layout.LockButton, HitLockButton},
        {&layout.PowerButton, HitPowerButton},
        {&layout.Pin, HitPin},
        {&layout.OnTop, HitOnTop},
        {&layout.LeftSplitterHit, HitLeftSplitter},
        {&layout.RightSplitterHit, HitRightSplitter},
        {&layout.WidgetsSplitterHit, HitWidgetsSplitter},
    };
    // PtInRect leaves out the right and bottom edges, so two controls that share an edge never
    // both match.
    for (const auto& [rect, kind] : controls) {
        if (PtInRect(rect, point))
            return kind;
    }
    if (PlvTabs::EntryAt(point, layout.BottomPanel()) >= 0)
        return HitBottomEntry;
    if (PtInRect(&layout.Plus, point))
        return HitBottomPlus;
    if (MainLayout::FooterButtonAt(point, layout) >= 0)
        return HitFooterButton;
    return HitNothing;
}

MainLayout MainWindow::SplitterLayout(int kind, const MainLayout& start, int dx, int dy, int width, int height,
                                      int dpi, const std::vector<std::wstring>* slotTexts)
{
    // Stored slot names are read only when the caller brings none.
    MainLayout::Inputs inputs = MainLayout::ReadInputs(dpi, slotTexts == nullptr);
    if (slotTexts)
        inputs.slotTexts = *slotTexts;
    return SplitterLayout(kind, start, dx, dy, width, height, dpi, inputs);
}

MainLayout MainWindow::SplitterLayout(int kind, const MainLayout& start, int dx, int dy, int width, int height,
                                      int dpi, const MainLayout::Inputs& inputs)
{
    // A right column that is not there keeps its default, so that it can appear at its own width.
    int recentKept = start.RightWidth > 0 ? start.RightWidth : -1;
    switch (kind) {
    case HitLeftSplitter:
        // The offset is added to the start layout's width, so dx is the whole way moved since
        // then. A start of 200 with dx -250 gives 0, not -50: Compute takes a negative width as a
        // wish for the default.
        return MainLayout::Compute(width, height, dpi, std::max(0, start.LeftWidth + dx), nullptr, recentKept,
                                   start.WidgetsHeight, inputs);
    case HitRightSplitter:
        // This column grows to the left, so the offset is subtracted: 240 with dx 30 gives 210.
        return MainLayout::Compute(width, height, dpi, start.LeftWidth, nullptr, std::max(0, start.RightWidth - dx),
                                   start.WidgetsHeight, inputs);
    case HitWidgetsSplitter:
        return MainLayout::Compute(width, height, dpi, start.LeftWidth, nullptr, recentKept,
                                   std::max(0, start.WidgetsHeight + dy), inputs);
    default:
        return start;
    }
}
