// The tip about groups over a real pop-up menu: shown 3000 ms after "Add to &Group..." is
// highlighted, beside the item, and gone when another item or a submenu is highlighted or the
// menu closes. The menu is driven by keys posted into its own loop.
#include "listview/GroupMenu.h"
#include "listview/ItemMenu.h"
#include "listview/ListWindow.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // What the list window does with these messages.
    switch (message) {
    case WM_MENUSELECT:
        PlvArrange::GroupTipOnMenuSelect(window, reinterpret_cast<HMENU>(lParam), LOWORD(wParam), HIWORD(wParam));
        break;
    case WM_EXITMENULOOP:
        PlvArrange::GroupTipOnMenuSelect(window, nullptr, 0, 0xFFFF);
        break;
    case WM_TIMER:
        if (wParam == PlvList::TimerGroupTip)
            PlvArrange::ShowGroupTip(window);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// One step of the script runs on each tick of a thread timer inside the menu's loop.
struct Script {
    HWND owner = nullptr;
    HMENU menu = nullptr;
    int step = 0;
    ULONGLONG highlighted = 0;
    ULONGLONG shownAfter = 0;
    RECT item = {};
    RECT tip = {};
    bool tipVisible = false;
    bool goneOnOther = false;
    bool timerAfterOther = true;
    bool goneOnSubmenu = false;
    ULONGLONG deadline = 0;
};
Script script;

void Key(UINT key)
{
    PostMessageW(script.owner, WM_KEYDOWN, key, 0);
    PostMessageW(script.owner, WM_KEYUP, key, 0xC0000000);
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    Script& s = script;
    if (GetTickCount64() > s.deadline) {
        EndMenu();
        return;
    }
    HWND tip = PlvArrange::GroupTipWindow();
    switch (s.step) {
    case 0: // the menu is up: highlight the first item, "Add to &Group..."
        Key(VK_DOWN);
        s.highlighted = GetTickCount64();
        s.step = 1;
        break;
    case 1:
        if (!tip)
            break;
        s.shownAfter = GetTickCount64() - s.highlighted;
        GetMenuItemRect(s.owner, s.menu, 0, &s.item);
        GetWindowRect(tip, &s.tip);
        s.tipVisible = IsWindowVisible(tip) != FALSE;
        Key(VK_DOWN); // "Other"
        s.step = 2;
        break;
    case 2:
        s.goneOnOther = !tip && !IsWindow(tip);
        // Armed again by "Add to &Group..." and then left for the submenu before it shows.
        Key(VK_UP);
        s.step = 3;
        break;
    case 3:
        Key(VK_UP); // wraps to the submenu at the end
        s.step = 4;
        break;
    case 4:
        s.goneOnSubmenu = !tip;
        s.timerAfterOther = KillTimer(s.owner, PlvList::TimerGroupTip) != FALSE;
        Key(VK_ESCAPE);
        s.step = 5;
        break;
    default:
        break;
    }
}

TEST(GroupTipWindow, ShowsAfterTheDelayBesideTheItemAndGoesWithTheHighlight)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"PlvFxTipOwner";
    RegisterClassW(&windowClass);
    HWND owner = CreateWindowExW(0, L"PlvFxTipOwner", L"tip owner", WS_POPUP | WS_VISIBLE, 40, 40, 50, 50, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    SetForegroundWindow(owner);
    HMENU menu = PlvMenu::Build({PlvMenu::Item(ProgramsViewImpl::CmdAddToGroup, L"Add to &Group..."),
                                 PlvMenu::Item(5, L"Other"),
                                 PlvMenu::Submenu(L"More", {PlvMenu::Item(6, L"Inner")})});
    ASSERT_NE(menu, nullptr);
    script = Script{owner, menu};
    script.deadline = GetTickCount64() + 30000;
    UINT_PTR timer = SetTimer(nullptr, 0, 100, Tick);
    TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, 60, 60, owner, nullptr);
    KillTimer(nullptr, timer);

    EXPECT_EQ(script.step, 5) << "the script did not run to its end";
    EXPECT_GE(script.shownAfter, 2900u);
    // Not before its delay; later only by what the machine's load adds, which four delays leave it.
    EXPECT_LT(script.shownAfter, 4 * PlvArrange::GroupTipDelay);
    EXPECT_TRUE(script.tipVisible);
    // Wine puts a tracking tip's window one border outside the asked position.
    EXPECT_NEAR(script.tip.left, script.item.right + MulDiv(8, PlvList::ListDpi(), 96), 1);
    EXPECT_NEAR(script.tip.top, script.item.top, 1);
    EXPECT_TRUE(script.goneOnOther);
    EXPECT_TRUE(script.goneOnSubmenu);
    EXPECT_FALSE(script.timerAfterOther) << "a submenu's highlight stops the delay";
    EXPECT_EQ(PlvArrange::GroupTipWindow(), nullptr);

    // Closed while armed: no tip comes later.
    PlvArrange::GroupTipOnMenuSelect(owner, menu, ProgramsViewImpl::CmdAddToGroup, MF_HILITE);
    PlvArrange::GroupTipOnMenuSelect(owner, nullptr, 0, 0xFFFF);
    EXPECT_FALSE(KillTimer(owner, PlvList::TimerGroupTip));
    DestroyMenu(menu);
    DestroyWindow(owner);
}

} // namespace
