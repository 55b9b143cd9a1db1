// What the pop-ups decide without windows: a press outside them, and their column width.
#include "listview/Metrics.h"
#include "listview/Popups.h"

#include <gtest/gtest.h>

namespace {

using PlvList::HookAction;
using PlvList::HookPress;

// DecidePress works from the flags in HookPress alone, so no hook or window is needed to try it.
// On a fixed list the button matters: a left press closes the pop-ups and is swallowed, a right
// press closes them and still goes on.
TEST(PopupRules, APressOutsideThePopupsClosesThemAndOnlyTheMainWindowAndFixedListsStillGetIt)
{
    struct Case {
        const char* what;
        HookPress press;
        HookAction action;
    };
    auto make = [](bool popup, bool main, bool fixed, bool left, bool right) {
        HookPress p;
        p.onPopup = popup;
        p.onMainWindow = main;
        p.onFixedList = fixed;
        p.left = left;
        p.right = right;
        return p;
    };
    // This is the same press as the fixed-list case that ends in CloseAndSwallow; keepsOpenRow
    // alone turns the answer into PassOn.
    HookPress openRow = make(false, false, true, true, false);
    openRow.keepsOpenRow = true;
    HookPress groupRow = make(false, false, true, true, false);
    groupRow.groupOrTick = true;
    // Built on groupRow so that the two differ in tickCloses only: without it the press just
    // passes on, with it the pop-ups close as well.
    HookPress tick = groupRow;
    tick.tickCloses = true;
    const Case cases[] = {
        {"left press on a pop-up", make(true, false, false, true, false), HookAction::PassOn},
        {"right press on a pop-up", make(true, false, false, false, true), HookAction::PassOn},
        {"left press on the main window", make(false, true, false, true, false), HookAction::CloseAndPassOn},
        {"left press on another row of a fixed list", make(false, false, true, true, false),
         HookAction::CloseAndSwallow},
        {"right press on a fixed list", make(false, false, true, false, true), HookAction::CloseAndPassOn},
        {"middle press on a fixed list", make(false, false, true, false, false), HookAction::CloseAndSwallow},
        {"press on another window", make(false, false, false, true, false), HookAction::CloseAndSwallow},
        {"open folder row with a default program", openRow, HookAction::PassOn},
        {"group row of the programs list", groupRow, HookAction::PassOn},
        {"tick click", tick, HookAction::CloseAndPassOn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlvList::DecidePress(c.press), c.action);
    }
}

// The minimum wins over the cap: half of a work area of 200 would be 100, yet the width is 120. At
// 192 DPI the fixed limits double, so a text of 10, which needs 56 + 32 + 10 = 98, is raised to
// 240.
TEST(PopupRules, APopupColumnIsAtLeast120AndAtMostHalfTheWorkAreaOr400WhenNamesAreShortened)
{
    struct Case {
        int text;
        int work;
        bool shorten;
        int dpi;
        int width;
    };
    // 16 + 6 + icon + 6 around the text, all scaled.
    const Case cases[] = {
        {10, 1920, false, 96, 120},        // raised to 120
        {200, 1920, false, 96, 244},       // 28 + 16 + 200
        {2000, 1920, false, 96, 960},      // half the work area
        {2000, 1920, true, 96, 400},       // 400 with ShortenNames
        {2000, 200, false, 96, 120},       // never below 120 even on a narrow screen
        {10, 1920, false, 192, 240},
        {2000, 3840, true, 192, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text=" << c.text << " work=" << c.work << " dpi=" << c.dpi);
        // The icon's size goes in already scaled, 32 at 192 DPI, while the margins are scaled from
        // the dpi argument.
        int icon = PlvList::Scale(16, c.dpi);
        EXPECT_EQ(PlvList::PopupColumnWidth(c.text, icon, c.work, c.shorten, c.dpi), c.width);
    }
}

} // namespace
