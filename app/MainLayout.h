#pragma once
// Every rectangle of the main window for one client size, DPI and set of the user's panel sizes.
// The frame, title band, user tile, buttons, splitters, bottom panel and footer are drawn into the
// main window itself and found by rectangle; the child windows are moved to rectangles of the same
// computation. A layout is computed whenever it is needed and never kept.
#include "panels/Tabs.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace PlvList {
struct RowMetrics;
}

struct FirstStartFit;

struct MainLayout {
    // One power button of the footer: its action (1-9) and its label as the power menu shows it,
    // translated, without "&" and trailing full stops.
    struct FooterButton {
        int action = 0;
        std::wstring label;
    };

    // What the layout takes from the panels around it, so that a test can give it without the stores.
    // ReadInputs fills it (at a DPI) from the stores; withSlots false leaves the slot texts empty
    // for a caller that hands Compute its own. The icon sizes of the bottom panel's tiles and of
    // the left panel's tiles come from their own metrics (PlvTabs::TileMetrics, PlvList::LeftTileWidth).
    struct Inputs {
        std::wstring userName;
        // The width the left panel's own rows need.
        int leftRowsWidth = 0;
        // The recent-programs list: shown in the right column, in its icon view.
        bool recentOnRight = false;
        bool recentIconView = false;
        // Widgets placed on the left and on the right side.
        bool leftWidgets = false;
        bool rightWidgets = false;
        // The height the right side's widgets need at a width; null: none.
        std::function<int(int width, int dpi)> rightWidgetsHeight;
        // Whether the left lists in a rectangle show every row of theirs without scrolling, below a
        // Windows Folders band of a height (PlvList::LeftRowsWhole); null: they always do.
        std::function<bool(const RECT& leftList, int foldersBandHeight)> leftRowsWhole;
        // The height the right side's widgets that fit a height take (PlvWidgets::UsedHeight); null:
        // the pane keeps the height it is given.
        std::function<int(int width, int height, int dpi)> rightWidgetsUsed;
        // The bottom panel in its icon view, and the slot texts used when Compute is given none
        // (U+001E + name: entry with an icon, U+001F: separator, empty: empty slot, any other
        // text: an entry's name).
        bool bottomIconView = false;
        std::vector<std::wstring> slotTexts;
        // The footer's power buttons, in power-menu order.
        std::vector<FooterButton> footerButtons;
        // The width of the search box's mode box for a context with the base font selected;
        // null: the widest first letter of the three mode names, a scroll-bar width and padding.
        std::function<int(HDC dc, int dpi, int padding)> modeBoxWidth;
        // Settings\ScrollVertically and the stored LockWidth.
        bool scrollVertically = false;
        bool lockWidth = true;
    };
    static Inputs ReadInputs(int dpi, bool withSlots = true);

    RECT Inner{};
    RECT FooterLine{};
    RECT Footer{};
    RECT Search{};
    int SearchExtra = 0;
    RECT LeftList{};
    RECT LeftColumn{};
    RECT Programs{};
    RECT Bottom{};
    RECT LeftSplitter{};
    RECT LeftSplitterHit{};
    RECT LeftSplitterMarks[3]{};
    RECT BottomLine{};
    RECT File{};
    RECT Settings{};
    RECT Help{};
    RECT UserPicture{};
    RECT UserName{};
    RECT AddButton{};
    RECT LockButton{};
    RECT PowerButton{};
    RECT Pin{};
    RECT PinBox{};
    RECT OnTop{};
    RECT OnTopBox{};
    RECT ProgramsList{};
    RECT BottomArea{};
    std::vector<RECT> EntryRects;
    RECT Plus{};
    std::vector<RECT> SlotRects;
    std::vector<int> SlotEntry;
    std::vector<bool> SlotIsSeparator;
    int BottomRows = 1;
    int LeftWidth = 0;
    int BottomHeight = 0;
    bool ScrollVertically = false;
    bool WidthLocked = false;
    int MiddleMinWidth = 0;
    RECT RightColumn{};
    RECT Recent{};
    RECT RightSplitter{};
    RECT RightSplitterHit{};
    RECT RightSplitterMarks[3]{};
    int RightWidth = 0;
    RECT Widgets{};
    RECT WidgetsSplitter{};
    RECT WidgetsSplitterHit{};
    RECT RecentTitle{};
    RECT WidgetsSplitterMarks[3]{};
    int WidgetsHeight = 0;
    std::vector<RECT> FooterButtons;
    std::vector<int> FooterActions;
    // The label each of FooterButtons shows: the action's label, cut short with "..." when the
    // labels do not fit whole, empty for a button shown as its glyph alone.
    std::vector<std::wstring> FooterLabels;
    int FooterGlyphSize = 0;
    // Every footer button shows its whole label, and the recent list's title between the right
    // widgets and the list reads whole: a wider window, where the screen has one, shows the texts
    // that this one cuts.
    bool TextsWhole = true;

    // width x height is the client size; the three user sizes are pixels at this DPI, or negative
    // for the default. slotTexts null: the bottom panel's own slots. Measures on a screen context.
    static MainLayout Compute(int width, int height, int dpi, int leftWidthUser,
                              const std::vector<std::wstring>* slotTexts, int recentWidthUser,
                              int widgetsHeightUser);
    static MainLayout Compute(int width, int height, int dpi, int leftWidthUser,
                              const std::vector<std::wstring>* slotTexts, int recentWidthUser,
                              int widgetsHeightUser, const Inputs& inputs);

    // The right column's width that shows the recent list's title whole between the right widgets and
    // the list (the column's default width when it holds both).
    static int RecentTitleWidth(int dpi);

    // The resize-mark square of corner 1-4 (top-left, top-right, bottom-left, bottom-right).
    static RECT CornerRect(int corner, int width, int height, int dpi);
    // The corner squares, in corner order, that overlap the rectangle, cut to it.
    static std::vector<RECT> CornerCutouts(const RECT& rect, int width, int height, int dpi);

    struct Marks {
        int thick = 0;
        int len = 0;
        RECT topLeft{};
        RECT topRight{};
        RECT top[3]{};
        RECT right[3]{};
    };
    static Marks ResizeMarks(int width, int height, int dpi);

    // The client width at which ProgramsList is exactly max(need, MiddleMinWidth) wide; need <= 0
    // gives width back.
    static int WidthForProgramsColumn(int width, int height, int dpi, int leftWidthUser, int need,
                                      const std::vector<std::wstring>* slotTexts, int recentWidthUser);
    static int WidthForProgramsColumn(int width, int height, int dpi, int leftWidthUser, int need,
                                      const std::vector<std::wstring>* slotTexts, int recentWidthUser,
                                      const Inputs& inputs);

    // The first start's client size inside the work area: every Programs entry without scrolling,
    // the ratio nearest to 16:9, preferring sizes where the left lists show every row (inputs'
    // leftRowsWhole) and then those where both sides' widgets are whole; fitted
    // tells whether any size fitted (else the whole work area). names and folders are the
    // programs list's measured rows; foldersBandHeight the Windows Folders rows' height.
    // leftWidgetsWhole says whether the left side's widgets all fit the left lists' rectangle;
    // null: whole only when the left side has none.
    static SIZE FitWindowSize(const std::vector<int32_t>& names, const std::vector<bool>& folders, int dpi,
                              const RECT& workArea, int leftWidthUser, const std::vector<std::wstring>* slotTexts,
                              int recentWidthUser, int foldersBandHeight, bool& fitted);
    static SIZE FitWindowSize(const std::vector<int32_t>& names, const std::vector<bool>& folders, int dpi,
                              const RECT& workArea, int leftWidthUser, const std::vector<std::wstring>* slotTexts,
                              int recentWidthUser, int foldersBandHeight, bool& fitted, const Inputs& inputs,
                              const PlvList::RowMetrics& metrics,
                              const std::function<bool(const RECT& leftList, int foldersBandHeight)>& leftWidgetsWhole);

    // The least client width at which the programs list, at a client height, holds the measured
    // names' columns side by side (and the middle column its least width); the largest window's
    // width when none does.
    static int ProgramsColumnsWidth(const std::vector<int32_t>& names, const std::vector<bool>& folders, int height,
                                    int dpi, int leftWidthUser, const std::vector<std::wstring>* slotTexts,
                                    int recentWidthUser, const Inputs& inputs, const PlvList::RowMetrics& metrics);

    // The left widgets' band as the left panel cuts it from the left lists' rectangle, below the
    // Windows Folders rows of foldersBandHeight, and how many of the left side's widgets it holds.
    struct LeftWidgets {
        RECT band{};
        int shown = 0;
        int wanted = 0;
        // The ids of those it holds, in order.
        std::vector<std::wstring> ids;
        // The band names those it has no room for, under the others.
        bool noted = false;
    };
    static LeftWidgets LeftWidgetsIn(const RECT& leftList, int dpi, int foldersBandHeight);
    // Whether the band cut from a left lists' rectangle holds every left widget (LeftWidgetsIn).
    static std::function<bool(const RECT& leftList, int foldersBandHeight)> LeftWidgetsWhole(int dpi);
    // The ids of the widgets that layout draws: the right pane's, then the left band's below a
    // Windows Folders band of foldersBandHeight; after each side's, NoteMark(side) where its note names
    // the widgets it has no room for (a window grows for the note as for a widget).
    static std::vector<std::wstring> DrawnWidgets(const MainLayout& layout, int dpi, int foldersBandHeight);
    static std::wstring NoteMark(int side);

    // Whether every widget of both sides is laid out in that layout's panes, the left widgets below
    // a Windows Folders band of foldersBandHeight: with the stores' widgets, or with the inputs'
    // (rightWidgets with rightWidgetsHeight) and a left check (null: the left side places none).
    static bool WidgetsWhole(const MainLayout& layout, int dpi, int foldersBandHeight);
    static bool WidgetsWhole(const MainLayout& layout, const Inputs& inputs, int dpi, int foldersBandHeight,
                             const std::function<bool(const RECT& leftList, int foldersBandHeight)>& leftWidgetsWhole);
    // The smallest height from from to most (both included) at which whole holds, searched a step
    // at a time and then to the pixel, whole growing no less true with the height; -1 when none.
    static int SmallestWholeHeight(int from, int most, int step, const std::function<bool(int height)>& whole);

    // The first start's size for the programs list's measured names (FitWindowSize with the
    // stores' inputs) and what the window holds at that size. The window's first start and the
    // diagnostic command line both take it from here, so that the one prints what the other does.
    static FirstStartFit FirstStart(const std::vector<int32_t>& names, const std::vector<bool>& folders, int dpi,
                                    const RECT& workArea, int leftWidthUser, const std::vector<std::wstring>* slotTexts,
                                    int recentWidthUser, int foldersBandHeight);

    // The bottom panel's rectangles, for its hit tests.
    PlvTabs::PanelRects BottomPanel() const;

    // A title-band label with its padding and, withArrow, room for the drop-down arrow.
    static int BandLabelWidth(HDC dc, const wchar_t* text, int dpi, bool withArrow);

    // The rectangle of a control by hit kind (empty for kinds without one).
    static RECT ButtonRect(int kind, const MainLayout& layout);
    // The user tile's hot zone: picture and name, the name cut short of the left column's edge.
    static RECT UserTileRect(const MainLayout& layout, int dpi);
    // Index into FooterButtons of the button under the point, or -1.
    static int FooterButtonAt(POINT point, const MainLayout& layout);
};

struct FirstStartFit {
    SIZE size{};
    // Some size shows every Programs entry without scrolling (else size is the work area's).
    bool fitted = false;
    // The layout at that size with the user's panel sizes.
    MainLayout layout;
    // What the right widget pane's widgets need at its width; 0 without the pane.
    int rightWidgetsNeed = 0;
    MainLayout::LeftWidgets left;
    // The left lists show every row without scrolling at that size.
    bool leftRowsWhole = true;
};
