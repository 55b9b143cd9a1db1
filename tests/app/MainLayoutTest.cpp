#include "app/MainLayout.h"
#include "app/MainWindow.h"
#include "app/UserTile.h"
#include "appearance/Sizes.h"
#include "appearance/Theme.h"
#include "base/Lang.h"
#include "base/Screen.h"
#include "panels/Recent.h"
#include "panels/Tabs.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

using Inputs = MainLayout::Inputs;

bool Empty(const RECT& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Overlap(const RECT& a, const RECT& b)
{
    RECT both = {};
    return IntersectRect(&both, &a, &b) != FALSE;
}

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

int Width(const RECT& r)
{
    return r.right - r.left;
}

POINT Centre(const RECT& r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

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

Inputs WithRecent()
{
    Inputs inputs = Plain();
    inputs.recentOnRight = true;
    return inputs;
}

Inputs WithRecentAndWidgets()
{
    Inputs inputs = WithRecent();
    inputs.rightWidgets = true;
    inputs.leftWidgets = true;
    inputs.rightWidgetsHeight = [](int, int dpi) { return Scale(300, dpi); };
    return inputs;
}

Inputs WithWidgetsOnly()
{
    Inputs inputs = Plain();
    inputs.rightWidgets = true;
    return inputs;
}

Inputs WithFooterAndTabs()
{
    Inputs inputs = Plain();
    inputs.footerButtons = {{1, L"Lock"}, {4, L"Sign Out"}, {6, L"Sleep"}, {8, L"Restart"}, {9, L"Shut Down"}};
    inputs.slotTexts = {L"Documents", L"\x1F", L"", L"\x1E" L"report.txt", L"Pictures"};
    return inputs;
}

MainLayout Layout(int w, int h, int dpi, const Inputs& inputs, int left = -1, int recent = -1, int widgets = -1)
{
    return MainLayout::Compute(w, h, dpi, left, nullptr, recent, widgets, inputs);
}

// The least left width at a DPI: a user width of 0 is raised to it on a window with room.
int LeastLeft(int dpi, const Inputs& inputs)
{
    return Layout(3000, 2000, dpi, inputs, 0).LeftWidth;
}

struct Variant {
    const char* name;
    Inputs (*make)();
};

const Variant Variants[] = {
    {"plain", Plain},
    {"recent", WithRecent},
    {"recent+widgets", WithRecentAndWidgets},
    {"widgets", WithWidgetsOnly},
    {"footer+tabs", WithFooterAndTabs},
};

// Over every size from the least window to 2000 x 1400 at four DPIs: the panes stay in the window,
// the three columns never overlap, and the left column keeps its least width when there is room.
TEST(MainLayout, PanesStayInsideAndColumnsApartAtEverySize)
{
    for (const Variant& variant : Variants) {
        const Inputs inputs = variant.make();
        for (int dpi : {96, 120, 144, 192}) {
            const int least = LeastLeft(dpi, inputs);
            for (int w = Scale(240, dpi); w <= 2000; w += 37) {
                for (int h = Scale(200, dpi); h <= 1400; h += 53) {
                    SCOPED_TRACE(std::string(variant.name) + " " + std::to_string(w) + "x" + std::to_string(h) +
                                 " dpi " + std::to_string(dpi));
                    MainLayout L = Layout(w, h, dpi, inputs);
                    const RECT window = {0, 0, w, h};
                    for (const RECT* pane : {&L.Inner, &L.LeftColumn, &L.LeftList, &L.Programs, &L.ProgramsList,
                                             &L.Bottom, &L.RightColumn, &L.Recent, &L.Widgets, &L.Footer, &L.Search}) {
                        if (!Empty(*pane)) {
                            ASSERT_TRUE(Inside(*pane, L.Inner)) << Text(*pane) << " inner " << Text(L.Inner);
                        }
                    }
                    ASSERT_TRUE(Inside(L.Inner, window));
                    ASSERT_FALSE(Overlap(L.LeftColumn, L.Programs)) << Text(L.LeftColumn) << " " << Text(L.Programs);
                    ASSERT_FALSE(Overlap(L.LeftColumn, L.RightColumn));
                    ASSERT_FALSE(Overlap(L.Programs, L.RightColumn)) << Text(L.Programs) << " " << Text(L.RightColumn);
                    ASSERT_FALSE(Overlap(L.Programs, L.Bottom));
                    ASSERT_FALSE(Overlap(L.Widgets, L.Recent));
                    if (Width(L.Inner) - 3 >= least) {
                        ASSERT_GE(L.LeftWidth, least);
                    }
                    for (const RECT& button : L.FooterButtons)
                        ASSERT_TRUE(Inside(button, L.Footer)) << Text(button);
                    // Slots below the panel are cut; a name wider than a narrow panel may run past
                    // its right edge, as the "+" keeps its place.
                    for (const RECT& slot : L.SlotRects) {
                        if (!Empty(slot)) {
                            ASSERT_TRUE(slot.top >= L.Bottom.top && slot.bottom <= L.Bottom.bottom)
                                << Text(slot) << " in " << Text(L.Bottom);
                        }
                    }
                    // The resize handles lie in the frame margin, outside the inner rectangle.
                    MainLayout::Marks marks = MainLayout::ResizeMarks(w, h, dpi);
                    for (int i = 0; i < 3; i++) {
                        ASSERT_LE(marks.top[i].bottom, L.Inner.top);
                        ASSERT_GE(marks.right[i].left, L.Inner.right);
                    }
                }
            }
        }
    }
}

TEST(MainLayout, TinyWindowCollapsesToTheMargin)
{
    for (auto [w, h] : {std::pair{0, 0}, {15, 19}, {19, 400}, {400, 19}}) {
        MainLayout L = Layout(w, h, 96, WithRecent());
        EXPECT_EQ(Text(L.Inner), Text(RECT{10, 10, std::max(w - 10, 10), std::max(h - 10, 10)}));
        if (w < 20) {
            EXPECT_EQ(L.LeftWidth, 0);
            EXPECT_EQ(L.RightWidth, 0);
        }
        if (h < 20) {
            EXPECT_EQ(L.BottomHeight, 0);
        }
    }
}

// A size near the int limit is laid out as the largest window, at once: the bottom panel's fillers
// are counted from the width, never by sums that wrap. At every width the fillers reach the "+"
// and stop there: one more would not fit before it.
TEST(MainLayout, SizesPastTheLargestWindowAreLaidOutAsTheLargest)
{
    const Inputs inputs = WithFooterAndTabs();
    const int most = PlvScreen::MaxWindowSide;
    const int F = 4, slotW = 40; // at 96 DPI
    struct Case {
        int w, h;
    } cases[] = {{1000, 700}, {1920, 1080}, {most, 700}, {most + 1, 700}, {INT_MAX, 700}, {1000, INT_MAX},
                 {INT_MAX, INT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        MainLayout L = Layout(c.w, c.h, 96, inputs);
        MainLayout largest = Layout(std::min(c.w, most), std::min(c.h, most), 96, inputs);
        EXPECT_EQ(Text(L.Inner), Text(largest.Inner));
        EXPECT_EQ(Text(L.Plus), Text(largest.Plus));
        ASSERT_EQ(L.SlotRects.size(), largest.SlotRects.size());
        ASSERT_GT(L.SlotRects.size(), 5u) << "the five slots and fillers";
        const RECT& last = L.SlotRects.back();
        EXPECT_EQ(last.right - last.left, slotW);
        const long gap = L.Plus.left - last.right;
        EXPECT_GE(gap, F) << Text(last) << " plus " << Text(L.Plus);
        EXPECT_LT(gap, slotW + 2 * F) << Text(last) << " plus " << Text(L.Plus);
    }
}

TEST(MainLayout, SameInputsGiveEqualLayouts)
{
    MainLayout a = Layout(900, 700, 120, WithFooterAndTabs());
    MainLayout b = Layout(900, 700, 120, WithFooterAndTabs());
    EXPECT_EQ(Text(a.Programs), Text(b.Programs));
    ASSERT_EQ(a.SlotRects.size(), b.SlotRects.size());
    for (size_t i = 0; i < a.SlotRects.size(); i++)
        EXPECT_EQ(Text(a.SlotRects[i]), Text(b.SlotRects[i]));
    EXPECT_EQ(a.FooterActions, b.FooterActions);
}

TEST(MainLayout, LeftWidthFollowsTheUserWithinItsBounds)
{
    const Inputs inputs = Plain();
    const int least = LeastLeft(96, inputs);
    struct Case {
        int width, user, expected;
    };
    const int innerW = 1000 - 20;
    const Case cases[] = {
        {1000, -1, least},                            // the default is the least width
        {1000, 0, least},                             // raised to the least width
        {1000, least + 50, least + 50},               // the user's width
        {1000, 5000, innerW - 2 * 2 - 80 - 3},        // the middle column keeps m(80)
        {least + 20 + 10, 5000, least},               // the least width wins over the middle column
        {least + 20 - 30, -1, least + 20 - 30 - 20 - 3}, // capped below the least width: inner width - 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " user " + std::to_string(c.user));
        MainLayout L = Layout(c.width, 600, 96, inputs, c.user);
        EXPECT_EQ(L.LeftWidth, c.expected);
        EXPECT_EQ(L.LeftColumn.right - L.LeftColumn.left, L.LeftWidth);
        EXPECT_EQ(L.LeftSplitter.left, L.LeftColumn.right);
    }
}

TEST(MainLayout, LongUserNameNeedsRoomForItsShortForm)
{
    Inputs shortName = Plain();
    shortName.userName = L"Ann";
    Inputs longName = Plain();
    longName.userName = L"Annabelle-Charlotte Wolkenstein-Rodenegg von Trostburg";
    MainLayout a = Layout(1200, 700, 96, shortName, 0);
    MainLayout b = Layout(1200, 700, 96, longName, 0);
    EXPECT_GE(b.LeftWidth, a.LeftWidth);
    // At the least width "On top" still fits beside the (shortened) name, inside the column.
    for (const MainLayout* L : {&a, &b}) {
        EXPECT_GT(L->UserName.right, L->UserName.left);
        EXPECT_LE(L->OnTop.right, L->LeftColumn.right);
        EXPECT_EQ(L->OnTop.left, L->UserName.right + 3 * 4);
    }
    // With room the whole name shows, up to its measured width.
    MainLayout wide = Layout(1600, 700, 96, longName, 700);
    EXPECT_GT(wide.UserName.right - wide.UserName.left, b.UserName.right - b.UserName.left);
}

TEST(MainLayout, RightColumnWidthIsBoundedOrDropped)
{
    const Inputs inputs = WithRecent();
    const int least = LeastLeft(96, inputs);
    MainLayout def = Layout(1200, 700, 96, inputs);
    EXPECT_EQ(def.RightWidth, 240);
    EXPECT_EQ(Text(def.Recent), Text(RECT{1190 - 240, 10 + 16, 1190, def.LeftColumn.bottom}));
    EXPECT_EQ(def.RightSplitter.right, def.RightColumn.left - 2);
    EXPECT_EQ(def.Programs.right, def.RightSplitterHit.left);

    MainLayout narrowUser = Layout(1200, 700, 96, inputs, -1, 10);
    EXPECT_EQ(narrowUser.RightWidth, 80);

    MainLayout wideUser = Layout(1200, 700, 96, inputs, -1, 5000);
    EXPECT_EQ(wideUser.RightWidth, 1180 - 4 * 2 - least - 80 - 6);

    // Without room for m(80) the column goes away and the middle reaches the inner edge.
    MainLayout dropped = Layout(least + 20 + 100, 700, 96, inputs);
    EXPECT_EQ(dropped.RightWidth, 0);
    EXPECT_TRUE(Empty(dropped.RightColumn) && Empty(dropped.Recent) && Empty(dropped.Widgets));
    EXPECT_EQ(dropped.Programs.right, dropped.Inner.right);

    MainLayout none = Layout(1200, 700, 96, Plain());
    EXPECT_EQ(none.RightWidth, 0);
    EXPECT_EQ(none.Programs.right, none.Inner.right);
}

TEST(MainLayout, WidgetsAndRecentShareTheRightColumn)
{
    const Inputs inputs = WithRecentAndWidgets();
    MainLayout L = Layout(1400, 900, 96, inputs);
    EXPECT_EQ(L.RightWidth, 260); // the widgets' width beats the list's 240
    EXPECT_EQ(L.WidgetsHeight, 300);
    EXPECT_EQ(L.Widgets.bottom - L.Widgets.top, 300);
    EXPECT_EQ(L.WidgetsSplitterHit.top, L.Widgets.bottom);
    EXPECT_EQ(L.Recent.top, L.WidgetsSplitterHit.bottom);
    EXPECT_GE(L.Recent.bottom - L.Recent.top, 80);
    EXPECT_TRUE(Inside(L.WidgetsSplitter, L.WidgetsSplitterHit));

    // A dragged height is kept within: the recent list keeps m(80), the widgets get m(80).
    MainLayout tall = Layout(1400, 900, 96, inputs, -1, -1, 5000);
    EXPECT_EQ(tall.Recent.bottom - tall.Recent.top, 80);
    MainLayout flat = Layout(1400, 900, 96, inputs, -1, -1, 0);
    EXPECT_EQ(flat.WidgetsHeight, 80);

    // Widgets that need more than the column leaves: the pane ends below those that fit (three
    // widgets of 200 px each with their margins) and the recent list takes the rest.
    Inputs crowded = inputs;
    crowded.rightWidgetsHeight = [](int, int) { return 6 + 4 * 206; };
    crowded.rightWidgetsUsed = [](int, int height, int) { return std::min(height, 6 + (height - 6) / 206 * 206); };
    MainLayout short_ = Layout(1400, 900, 96, crowded);
    EXPECT_EQ(short_.WidgetsHeight, 6 + 3 * 206);
    EXPECT_EQ(short_.Widgets.bottom - short_.Widgets.top, 6 + 3 * 206);
    EXPECT_EQ(short_.Recent.top, short_.WidgetsSplitterHit.bottom);
    EXPECT_GT(short_.Recent.bottom - short_.Recent.top, 80);
    // A height the user dragged stays as it is.
    EXPECT_EQ(Layout(1400, 900, 96, crowded, -1, -1, 700).WidgetsHeight, 700);

    MainLayout only = Layout(1400, 900, 96, WithWidgetsOnly());
    EXPECT_TRUE(Empty(only.Recent));
    EXPECT_EQ(Text(only.Widgets), Text(RECT{1390 - 260, 26, 1390, only.LeftColumn.bottom}));
    EXPECT_EQ(only.WidgetsHeight, only.Widgets.bottom - only.Widgets.top);
}

// The recent list's title between the right widgets and the list reads whole in every language where the
// right column has its own width: that width grows for a long title. A window too narrow for it, or a
// column the user dragged narrower, cuts it, and the layout says its texts are not whole.
TEST(MainLayout, TheRecentTitleReadsWholeInTheColumnsOwnWidth)
{
    const int before = PlvLang::Current();
    const Inputs inputs = WithRecentAndWidgets();
    bool grew = false;
    for (unsigned language = 0; language < PlvLang::Count(); language++) {
        PlvLang::UseForTests(language);
        SCOPED_TRACE(PlvTestSupport::Printable(PlvLang::Info(language).code));
        for (int dpi : {96, 144}) {
            const int need = MainLayout::RecentTitleWidth(dpi);
            const MainLayout wide = Layout(Scale(1600, dpi), Scale(900, dpi), dpi, inputs);
            EXPECT_EQ(wide.RightWidth, std::max(Scale(260, dpi), need));
            ASSERT_FALSE(Empty(wide.RecentTitle));
            EXPECT_TRUE(wide.TextsWhole);
            grew = grew || need > Scale(260, dpi);
            // The narrowest window that still gives the column its width, and one a pixel narrower.
            int below = Scale(300, dpi), w = Scale(1600, dpi);
            while (w - below > 1) {
                const int middle = below + (w - below) / 2;
                (Layout(middle, Scale(900, dpi), dpi, inputs).RightWidth == wide.RightWidth ? w : below) = middle;
            }
            const MainLayout narrow = Layout(w - 1, Scale(900, dpi), dpi, inputs);
            EXPECT_EQ(narrow.TextsWhole, narrow.RightWidth >= need) << narrow.RightWidth << " of " << need;
            EXPECT_FALSE(Layout(Scale(1600, dpi), Scale(900, dpi), dpi, inputs, -1, need - 1).TextsWhole)
                << "the user's narrower column";
        }
    }
    PlvLang::UseForTests(static_cast<unsigned>(before));
    EXPECT_TRUE(grew) << "some language's title is longer than the widgets' width";
}

TEST(MainLayout, BottomPanelFlowsSlotsAndKeepsThePlusAtTheEnd)
{
    MainLayout L = Layout(1000, 700, 96, WithFooterAndTabs());
    // Five slots, then fillers; entries are the named slots in order.
    ASSERT_GE(L.SlotRects.size(), 5u);
    ASSERT_EQ(L.SlotEntry.size(), L.SlotRects.size());
    ASSERT_EQ(L.SlotIsSeparator.size(), L.SlotRects.size());
    EXPECT_EQ(L.EntryRects.size(), 3u);
    const std::vector<int> entries = {0, -1, -1, 1, 2};
    for (size_t i = 0; i < entries.size(); i++)
        EXPECT_EQ(L.SlotEntry[i], entries[i]) << i;
    EXPECT_TRUE(L.SlotIsSeparator[1]);
    EXPECT_FALSE(L.SlotIsSeparator[0] || L.SlotIsSeparator[2]);
    for (size_t i = 5; i < L.SlotRects.size(); i++)
        EXPECT_EQ(L.SlotEntry[i], -1);
    // One row; the "+" closes it at the right end of the panel.
    EXPECT_EQ(L.BottomRows, 1);
    EXPECT_EQ(L.Plus.right, L.Bottom.right - 4);
    for (const RECT& slot : L.SlotRects)
        EXPECT_LE(slot.right, L.Plus.left);
    EXPECT_EQ(L.BottomLine.bottom, L.Bottom.top);
    EXPECT_EQ(L.Programs.bottom, L.BottomLine.top);
}

TEST(MainLayout, EmptyBottomPanelStillHasThePlus)
{
    MainLayout L = Layout(900, 700, 96, Plain());
    EXPECT_TRUE(L.EntryRects.empty());
    EXPECT_FALSE(Empty(L.Plus));
    EXPECT_EQ(L.BottomRows, 1);
    EXPECT_FALSE(L.SlotRects.empty()); // fillers before the "+"
    for (size_t i = 0; i < L.SlotRects.size(); i++)
        EXPECT_EQ(L.SlotEntry[i], -1);
}

TEST(MainLayout, BottomPanelWrapsAndIsCappedByTheContent)
{
    Inputs inputs = Plain();
    for (int i = 0; i < 60; i++)
        inputs.slotTexts.push_back(L"Collection number " + std::to_wstring(i));
    MainLayout roomy = Layout(900, 1400, 96, inputs);
    EXPECT_GT(roomy.BottomRows, 3);
    EXPECT_EQ(roomy.EntryRects.size(), 60u);
    // On a low window the panel stops at contentH - m(80) - 3, and the rows below it get empty
    // rectangles.
    MainLayout low = Layout(900, 300, 96, inputs);
    const int contentH = low.LeftColumn.bottom - low.Inner.top;
    EXPECT_EQ(low.BottomHeight, contentH - 80 - 3);
    EXPECT_GE(low.Programs.bottom - low.Programs.top, 80);
    int cut = 0;
    for (const RECT& entry : low.EntryRects) {
        if (Empty(entry))
            cut++;
        else
            EXPECT_LE(entry.bottom, low.Bottom.bottom);
    }
    EXPECT_GT(cut, 0);
}

TEST(MainLayout, FooterButtonsStandInARowBesideTheSearchBox)
{
    Inputs inputs = WithFooterAndTabs();
    MainLayout wide = Layout(1400, 700, 96, inputs);
    ASSERT_EQ(wide.FooterButtons.size(), 5u);
    EXPECT_EQ(wide.FooterActions, (std::vector<int>{1, 4, 6, 8, 9}));
    EXPECT_EQ(wide.FooterLabels, (std::vector<std::wstring>{L"Lock", L"Sign Out", L"Sleep", L"Restart", L"Shut Down"}));
    for (size_t i = 1; i < wide.FooterButtons.size(); i++)
        EXPECT_EQ(wide.FooterButtons[i].left, wide.FooterButtons[i - 1].right + 4);
    EXPECT_GE(wide.FooterButtons.front().left, wide.Search.right);
    EXPECT_LE(wide.FooterButtons.back().right, std::min(1400L - 16, wide.Inner.right - 4));
    EXPECT_EQ(wide.FooterGlyphSize, 18);

    // A long label is cut for the buttons after it: none is left out while labels can give way.
    inputs.footerButtons = {{1, L"Lock"}, {4, std::wstring(120, L'W')}, {6, L"Z"}};
    MainLayout cut = Layout(1000, 700, 96, inputs);
    EXPECT_EQ(cut.FooterActions, (std::vector<int>{1, 4, 6}));
    ASSERT_EQ(cut.FooterLabels.size(), 3u);
    EXPECT_EQ(cut.FooterLabels[0], L"Lock");
    EXPECT_EQ(cut.FooterLabels[2], L"Z");
    EXPECT_EQ(cut.FooterLabels[1].substr(0, 3), L"WWW");
    EXPECT_EQ(cut.FooterLabels[1].substr(cut.FooterLabels[1].size() - 3), L"...");
    EXPECT_LE(cut.FooterButtons.back().right, std::min(1000L - 16, cut.Inner.right - 4));
}

// From a wide window to a narrow one, the labels give way first (cut short with "...", then the
// glyphs alone) and only then do buttons drop off the end of the row; the search box grows only
// while every label is whole.
TEST(MainLayout, FooterLabelsGiveWayBeforeAButtonIsLeftOut)
{
    const Inputs inputs = WithFooterAndTabs();
    const std::vector<std::wstring> whole = {L"Lock", L"Sign Out", L"Sleep", L"Restart", L"Shut Down"};
    bool sawWhole = false, sawCut = false, sawGlyphs = false, sawDropped = false;
    for (int dpi : {96, 144}) {
        size_t before = 5;
        for (int w = 1600; w >= 300; w -= 5) {
            SCOPED_TRACE(std::to_string(w) + " wide at " + std::to_string(dpi));
            const MainLayout L = Layout(w, 700, dpi, inputs);
            const size_t n = L.FooterButtons.size();
            ASSERT_EQ(L.FooterLabels.size(), n);
            ASSERT_LE(n, before) << "a narrower window never shows more";
            before = n;
            bool allWhole = n == 5, allGlyphs = true;
            for (size_t i = 0; i < n; i++) {
                const std::wstring& label = L.FooterLabels[i];
                EXPECT_EQ(L.FooterActions[i], inputs.footerButtons[i].action) << "the row keeps its order";
                allWhole = allWhole && label == whole[i];
                allGlyphs = allGlyphs && label.empty();
                if (!label.empty() && label != whole[i]) {
                    ASSERT_GE(label.size(), 5u) << "two letters at least, else the glyph alone";
                    EXPECT_EQ(label.substr(label.size() - 3), L"...");
                    EXPECT_EQ(whole[i].rfind(label.substr(0, label.size() - 3), 0), 0u) << "a start of the label";
                }
                EXPECT_GE(Width(L.FooterButtons[i]), Scale(18, dpi) + 2 * Scale(6, dpi));
                EXPECT_LE(L.FooterButtons[i].right,
                          std::min(static_cast<LONG>(w) - Scale(16, dpi), L.Inner.right - Scale(4, dpi)));
                if (i > 0) {
                    EXPECT_EQ(L.FooterButtons[i].left, L.FooterButtons[i - 1].right + Scale(4, dpi));
                }
            }
            EXPECT_EQ(L.TextsWhole, allWhole);
            if (n < 5) {
                EXPECT_TRUE(allGlyphs) << "a button was left out while a label could still give way";
            }
            if (!allWhole) {
                EXPECT_EQ(L.SearchExtra, 0) << "the search box took room the labels needed";
            }
            sawWhole = sawWhole || allWhole;
            sawCut = sawCut || (n == 5 && !allWhole && !allGlyphs);
            sawGlyphs = sawGlyphs || (n == 5 && allGlyphs);
            sawDropped = sawDropped || n < 5;
        }
    }
    EXPECT_TRUE(sawWhole && sawCut && sawGlyphs && sawDropped) << sawWhole << sawCut << sawGlyphs << sawDropped;
}

TEST(MainLayout, SearchBoxGrowsAtMostByItsTextPart)
{
    Inputs inputs = Plain();
    inputs.modeBoxWidth = [](HDC, int, int padding) { return 20 + padding; };
    MainLayout L = Layout(1600, 700, 96, inputs);
    const int before = L.Search.right - L.SearchExtra - L.Search.left;
    EXPECT_EQ(L.SearchExtra, before - 4 - 32);
    EXPECT_EQ(L.Search.left, L.File.left);
}

TEST(MainLayout, ScrollVerticallyMovesTheListBelowTheCornerMark)
{
    Inputs inputs = Plain();
    inputs.scrollVertically = true;
    MainLayout L = Layout(900, 700, 120, inputs);
    EXPECT_EQ(L.ProgramsList.top, 10 + Scale(16, 120));
    EXPECT_EQ(L.Programs.top, 10);
    EXPECT_TRUE(L.WidthLocked);
    inputs.lockWidth = false;
    EXPECT_FALSE(Layout(900, 700, 120, inputs).WidthLocked);
    inputs.recentOnRight = true; // the right column keeps the list clear of the mark itself
    MainLayout withRight = Layout(900, 700, 120, inputs);
    EXPECT_EQ(withRight.ProgramsList.top, withRight.Programs.top);
}

TEST(MainLayout, WidthForProgramsColumnGivesTheColumnItsNeed)
{
    const Inputs inputs = WithRecent();
    for (int dpi : {96, 144}) {
        for (int need : {300, 650, 1100}) {
            int w = MainLayout::WidthForProgramsColumn(900, 700, dpi, -1, need, nullptr, -1, inputs);
            MainLayout L = Layout(w, 700, dpi, inputs);
            EXPECT_EQ(L.ProgramsList.right - L.ProgramsList.left, std::max(need, L.MiddleMinWidth))
                << need << " dpi " << dpi;
        }
    }
    EXPECT_EQ(MainLayout::WidthForProgramsColumn(900, 700, 96, -1, 0, nullptr, -1, inputs), 900);
}

TEST(MainLayout, CornerRectsAndCutouts)
{
    EXPECT_EQ(Text(MainLayout::CornerRect(1, 640, 480, 96)), "10,10,26,26");
    EXPECT_EQ(Text(MainLayout::CornerRect(2, 640, 480, 96)), "614,10,630,26");
    EXPECT_EQ(Text(MainLayout::CornerRect(3, 640, 480, 144)), "10,446,34,470");
    EXPECT_EQ(Text(MainLayout::CornerRect(4, 640, 480, 96)), "614,454,630,470");
    EXPECT_EQ(Text(MainLayout::CornerRect(5, 640, 480, 96)), "0,0,0,0");

    std::vector<RECT> cuts = MainLayout::CornerCutouts({300, 0, 640, 100}, 640, 480, 96);
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(Text(cuts[0]), "614,10,630,26");
    EXPECT_TRUE(MainLayout::CornerCutouts({100, 100, 200, 200}, 640, 480, 96).empty());
    EXPECT_EQ(MainLayout::CornerCutouts({0, 0, 640, 480}, 640, 480, 96).size(), 4u);
}

TEST(MainLayout, ResizeMarks)
{
    MainLayout::Marks m96 = MainLayout::ResizeMarks(800, 600, 96);
    EXPECT_EQ(m96.thick, 2);
    EXPECT_EQ(m96.len, 4);
    EXPECT_EQ(Text(m96.top[0]), "189,2,211,4"); // e = 22 wide at x = 200 - 11, y = (7 - 2) / 2
    EXPECT_EQ(Text(m96.right[2]), "796,439,798,461");
    MainLayout::Marks m192 = MainLayout::ResizeMarks(800, 600, 192);
    EXPECT_EQ(m192.thick, 4);
    EXPECT_EQ(m192.len, 8);
    EXPECT_EQ(Text(m192.topRight), "758,10,790,42");
}

// The main window's hit test: each control at its centre, the frame first.
TEST(MainWindowHitTest, EveryControlAtItsCentre)
{
    const int w = 1200, h = 800, dpi = 96;
    Inputs inputs = WithRecentAndWidgets();
    inputs.footerButtons = WithFooterAndTabs().footerButtons;
    inputs.slotTexts = WithFooterAndTabs().slotTexts;
    MainLayout L = Layout(w, h, dpi, inputs);
    struct Case {
        const char* name;
        RECT rect;
        int kind;
    };
    const Case cases[] = {
        {"file", L.File, 13},
        {"settings", L.Settings, 11},
        {"help", L.Help, 12},
        {"picture", L.UserPicture, 20},
        {"add", L.AddButton, 16},
        {"lock", L.LockButton, 17},
        {"power", L.PowerButton, 18},
        {"pin", L.Pin, 19},
        {"pin box", L.PinBox, 19},
        {"on top", L.OnTop, 23},
        {"left splitter", L.LeftSplitterHit, 9},
        {"right splitter", L.RightSplitterHit, 21},
        {"widgets splitter", L.WidgetsSplitterHit, 24},
        {"entry", L.EntryRects[0], 14},
        {"plus", L.Plus, 15},
        {"footer button", L.FooterButtons[2], 22},
        {"programs", L.Programs, 0},
        {"left list", L.LeftList, 0},
        {"search", L.Search, 0},
        {"empty slot", L.SlotRects[2], 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainWindow::HitTest(Centre(c.rect), L, w, h, dpi), c.kind) << c.name;
    EXPECT_EQ(MainLayout::FooterButtonAt(Centre(L.FooterButtons[3]), L), 3);
    EXPECT_EQ(MainLayout::FooterButtonAt(Centre(L.Programs), L), -1);
}

TEST(MainWindowHitTest, FrameWinsAndLockedWidthTurnsSidesIntoMoves)
{
    Inputs inputs = Plain();
    const int w = 900, h = 700;
    MainLayout loose = Layout(w, h, 96, inputs);
    inputs.scrollVertically = true;
    MainLayout locked = Layout(w, h, 96, inputs);
    ASSERT_TRUE(locked.WidthLocked);
    struct Case {
        POINT point;
        int freeKind, lockedKind;
    };
    const Case cases[] = {
        {{2, 2}, 1, 7},     {{w - 2, 3}, 2, 7},   {{1, h - 1}, 3, 8}, {{w - 1, h - 1}, 4, 8},
        {{3, 300}, 5, 0},   {{w - 3, 300}, 6, 0}, {{400, 2}, 7, 7},   {{400, h - 2}, 8, 8},
        {{-50, -50}, 1, 7}, {{450, 350}, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MainWindow::HitTest(c.point, loose, w, h, 96), c.freeKind) << c.point.x << "," << c.point.y;
        EXPECT_EQ(MainWindow::HitTest(c.point, locked, w, h, 96), c.lockedKind) << c.point.x << "," << c.point.y;
    }
    // A corner over a control: the corner decides.
    EXPECT_EQ(MainWindow::HitTest({12, 12}, loose, w, h, 96), 1);
}

TEST(MainWindowHitTest, ButtonRectsAndTheUserTile)
{
    MainLayout L = Layout(1000, 700, 96, WithFooterAndTabs());
    EXPECT_EQ(Text(MainLayout::ButtonRect(13, L)), Text(L.File));
    EXPECT_EQ(Text(MainLayout::ButtonRect(23, L)), Text(L.OnTop));
    EXPECT_EQ(Text(MainLayout::ButtonRect(14, L)), "0,0,0,0");
    RECT footer = MainLayout::ButtonRect(22, L);
    EXPECT_EQ(footer.left, L.FooterButtons.front().left);
    EXPECT_EQ(footer.right, L.FooterButtons.back().right);
    EXPECT_EQ(Text(MainLayout::ButtonRect(22, Layout(1000, 700, 96, Plain()))), "0,0,0,0");

    RECT tile = MainLayout::UserTileRect(L, 96);
    EXPECT_EQ(tile.left, L.UserPicture.left);
    EXPECT_LE(tile.right, L.LeftColumn.right - 4);
    // A name with no width leaves the picture alone.
    MainLayout bare = L;
    bare.UserName.right = bare.UserName.left;
    EXPECT_EQ(Text(MainLayout::UserTileRect(bare, 96)), Text(bare.UserPicture));
}

TEST(MainWindowSplitter, LeftDragStaysWithinItsBoundsAndOthersCopy)
{
    // SplitterLayout reads the program's own inputs; only the left width is compared here.
    const int w = 1000, h = 700, dpi = 96;
    MainLayout start = MainLayout::Compute(w, h, dpi, -1, nullptr, -1, -1);
    MainLayout right = MainWindow::SplitterLayout(9, start, 120, 0, w, h, dpi, nullptr);
    EXPECT_EQ(right.LeftWidth, start.LeftWidth + 120);
    MainLayout back = MainWindow::SplitterLayout(9, start, -5000, 0, w, h, dpi, nullptr);
    EXPECT_EQ(back.LeftWidth, start.LeftWidth); // the default is already the least width
    MainLayout wide = MainWindow::SplitterLayout(9, start, 5000, 0, w, h, dpi, nullptr);
    EXPECT_GT(wide.LeftWidth, start.LeftWidth);
    EXPECT_GE(wide.Programs.right - wide.Programs.left, 80);
    MainLayout none = MainWindow::SplitterLayout(10, start, 0, 40, w, h, dpi, nullptr);
    EXPECT_EQ(none.BottomHeight, start.BottomHeight);
    EXPECT_EQ(Text(none.BottomLine), Text(start.BottomLine));
}

TEST(UserTile, DisplayNamePrefersTheFullName)
{
    struct Case {
        const wchar_t* account;
        const wchar_t* full;
        const wchar_t* display;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"mvirtanen", L"Maria Virtanen", L"Maria V.", L"Maria Virtanen"},
        {L"mvirtanen", L"", L"Maria V.", L"Maria V."},
        {L"mvirtanen", L"", L"", L"mvirtanen"},
        {L"", L"never asked", L"Shown", L"Shown"},
        {L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        PlvUserTile::NameSource source;
        int fullAsked = 0;
        source.accountName = [&] { return std::wstring(c.account); };
        source.fullName = [&](const std::wstring& account) {
            fullAsked++;
            EXPECT_EQ(account, c.account);
            return std::wstring(c.full);
        };
        source.displayName = [&] { return std::wstring(c.display); };
        EXPECT_EQ(PlvUserTile::ChooseDisplayName(source), c.expected);
        EXPECT_EQ(fullAsked, c.account[0] ? 1 : 0);
    }
    // Asked once: the same text for the rest of the process.
    EXPECT_EQ(&PlvUserTile::DisplayName(), &PlvUserTile::DisplayName());
    EXPECT_FALSE(PlvUserTile::DisplayName().empty());
}

} // namespace

namespace {

// The layout as the window computes it: its inputs read from the stores.
class MainLayoutFromStores : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        PlvAppearance::UnloadSizes();
    }
    void TearDown() override
    {
        PlvAppearance::UnloadSizes();
        PlvTestSupport::ResetProgramKey();
    }
};

// In the icon view the bottom panel's entries with an icon are tiles of the panel's own tile
// size, and the empty slots are as wide as a tile; in the text view neither is.
TEST_F(MainLayoutFromStores, TheBottomPanelsIconViewLaysOutTilesOfTheTileSize)
{
    const std::vector<std::wstring> slots = {std::wstring(1, PlvTabs::IconMark) + L"Notes", L"Work", L"",
                                             std::wstring(1, PlvTabs::IconMark) + L"Pictures"};
    for (int dpi : {96, 144}) {
        for (int iconSize : {32, 48}) {
            SCOPED_TRACE(testing::Message() << iconSize << " px at " << dpi);
            PlvAppearance::SetBottomIconView(true);
            PlvAppearance::SetBottomIconSize(iconSize);
            ASSERT_TRUE(MainLayout::ReadInputs(dpi).bottomIconView);
            MainLayout L = MainLayout::Compute(1400, 900, dpi, -1, &slots, -1, -1);
            HDC screen = GetDC(nullptr);
            HGDIOBJ old = SelectObject(screen, PlvTheme::BaseFont(dpi));
            const PlvTabs::Tile tile = PlvTabs::TileMetrics(dpi, PlvTabs::TextHeight(screen));
            SelectObject(screen, old);
            ReleaseDC(nullptr, screen);
            ASSERT_EQ(L.EntryRects.size(), 3u);
            for (size_t entry : {0u, 2u}) {
                EXPECT_EQ(Width(L.EntryRects[entry]), tile.width) << entry;
                EXPECT_EQ(L.EntryRects[entry].bottom - L.EntryRects[entry].top, tile.height) << entry;
            }
            EXPECT_EQ(Width(L.SlotRects[2]), tile.width) << "an empty slot";
            // The tab without an icon keeps its text size.
            EXPECT_LT(L.EntryRects[1].bottom - L.EntryRects[1].top, tile.height);

            PlvAppearance::SetBottomIconView(false);
            MainLayout text = MainLayout::Compute(1400, 900, dpi, -1, &slots, -1, -1);
            EXPECT_LT(text.EntryRects[0].bottom - text.EntryRects[0].top, tile.height);
            EXPECT_EQ(Width(text.SlotRects[2]), Scale(40, dpi));
        }
    }
}

// The recent programs as icons in the right column: two tiles of the left panel's icon size wide.
TEST_F(MainLayoutFromStores, TheRecentIconColumnFollowsTheLeftIconSize)
{
    ASSERT_TRUE(PlvRecent::SetShown(true));
    ASSERT_TRUE(PlvRecent::SetRightSide(true));
    ASSERT_TRUE(PlvRecent::SetIconView(true));
    for (int dpi : {96, 144}) {
        for (int iconSize : {32, 64, 96}) {
            SCOPED_TRACE(testing::Message() << iconSize << " px at " << dpi);
            PlvAppearance::SetLeftIconSize(iconSize);
            MainLayout L = MainLayout::Compute(1600, 900, dpi, -1, nullptr, -1, -1);
            EXPECT_EQ(L.RightWidth, 2 * Scale(4, dpi) + 2 * Scale(iconSize + 12, dpi));
            EXPECT_EQ(L.RightWidth, MainWindow::RecentColumnWidth(dpi));
        }
    }
}

} // namespace
