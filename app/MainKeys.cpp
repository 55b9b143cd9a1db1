// The keyboard zones of the main window: the keyboard focus stays in the search edit, and the keys
// typed there are offered here first. Tab walks the zones that have something to focus, the arrows
// move inside the focused zone, Enter and Space run its focused item, and a frame marks the
// focused control of the title band, the bottom panel and the footer.
#include "app/MainWindow.h"

#include "app/MainBottom.h"
#include "app/MainLayout.h"
#include "appearance/Palette.h"
#include "appearance/Theme.h"
#include "base/KeyNav.h"
#include "listview/Keys.h"
#include "listview/LeftPanelList.h"
#include "widgets/ui/Panes.h"

#include <windowsx.h>

#include <algorithm>

namespace {

// The high bit of GetKeyState makes the result negative while the key is down. The state is that
// at the message being handled, not at the present moment.
bool Held(int key)
{
    return GetKeyState(key) < 0;
}

// A turned-round rectangle, whose right lies left of its left, counts as empty too.
bool EmptyRect(const RECT& rect)
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

// The numbers are the ones MainLayout::ButtonRect maps to Settings, Help, File, the Add button and
// the Power button, and must change together with it. ZoneKey lets the Down key click only these.
bool IsMenuControl(int kind)
{
    return kind == 11 || kind == 12 || kind == 13 || kind == 16 || kind == 18;
}

} // namespace

// The order here is the order in which Left and Right walk the title band, and zone 2 remembers
// its item as an index into this list. The Lock button shifts what follows it: Power is item 7
// with it and 6 without.
std::vector<int> MainWindow::TopButtonsFor(bool lockAvailable)
{
    std::vector<int> kinds = {HitFile, HitSettings, HitHelp, HitUserTile, HitOnTop, HitAddButton};
    if (lockAvailable)
        kinds.push_back(HitLockButton);
    kinds.push_back(HitPowerButton);
    kinds.push_back(HitPin);
    return kinds;
}

std::vector<int> MainWindow::TopButtons() const
{
    return TopButtonsFor(lockAvailable);
}

// Reduces the counts to present or not, so that the walk passes over a zone with nothing to focus.
int MainWindow::NextZone(int zone, bool backwards, const ZoneCounts& counts)
{
    PlvKeyNav::Present present{};
    for (int z = 0; z < PlvKeyNav::PaneCount; z++)
        present[static_cast<size_t>(z)] = counts[static_cast<size_t>(z)] > 0;
    return static_cast<int>(PlvKeyNav::NextPane(static_cast<PlvKeyNav::Pane>(zone), backwards, present));
}

namespace {
constexpr int WidgetsZone = static_cast<int>(PlvKeyNav::Pane::Widgets);
}

MainWindow::ZoneCounts MainWindow::CurrentZoneCounts() const
{
    ZoneCounts counts{};
    for (int z = 0; z < PlvKeyNav::PaneCount; z++)
        counts[static_cast<size_t>(z)] = ZoneItemCount(z);
    return counts;
}

// The zone numbers used throughout: 0 the search edit, 1 the mode box, 2 the title band, 3 to 5
// the lists, 6 the widgets, 7 the bottom panel, 8 the footer. An unknown zone counts as empty.
int MainWindow::ZoneItemCount(int zone) const
{
    switch (zone) {
    case 0:
        return searchBox.historyEdit ? 1 : 0;
    case 1:
        return searchBox.modeCombo ? 1 : 0;
    case 2:
        return static_cast<int>(TopButtons().size());
    case 3:
    case 4:
    case 5:
        // Zones 3, 4 and 5 are panes 1, 2 and 3, as in SetKeyZone. The answer is only 0 or 1,
        // because the focused row is kept by the list and not in zoneItems.
        return PlvList::PaneHasRows(zone - 2) ? 1 : 0;
    case 6:
        return PlvWidgets::LaidOutCount();
    case 7: {
        MainLayout layout = GetLayout();
        // The plus is the item after the last entry: with 3 entries there are 4 items, and item 3
        // is the plus. When the plus got no place in the panel, the whole zone counts as empty.
        return EmptyRect(layout.Plus) ? 0 : static_cast<int>(layout.EntryRects.size()) + 1;
    }
    case 8:
        return static_cast<int>(GetLayout().FooterButtons.size());
    default:
        return 0;
    }
}

// The one place here that changes keyZone. A zone that is out of range or empty falls back to the
// search box, and a negative item keeps the one the zone remembered from its last visit.
void MainWindow::SetKeyZone(int zone, int item)
{
    if (zone < 0 || zone >= PlvKeyNav::PaneCount || ZoneItemCount(zone) < 1)
        zone = 0;
    int previous = keyZone;
    keyZone = zone;
    if (item >= 0)
        zoneItems[zone] = item;
    int count = ZoneItemCount(zone);
    // The remembered item may be out of date, since entries and buttons come and go: with 3 items
    // left, a remembered 5 becomes 2.
    zoneItems[zone] = count < 2 ? 0 : std::clamp(zoneItems[zone], 0, count - 1);
    // Holds for a move from one list to another as well, not only for leaving the lists.
    if (zone != previous && previous >= 3 && previous <= 5)
        PlvList::CancelAllLists();
    PlvList::FocusPane(zone == 3 ? 1 : zone == 4 ? 2 : zone == 5 ? 3 : 0);
    PlvWidgets::SetFocus(zone == WidgetsZone, zoneItems[WidgetsZone]);
    if (hwnd)
        InvalidateRect(hwnd, nullptr, FALSE);
}

// True means the key is used up; false leaves it to the search edit, which holds the real keyboard
// focus. That is why some keys below are taken although they do nothing: the edit would otherwise
// move its caret.
bool MainWindow::ZoneKey(UINT message, WPARAM key)
{
    if (message == WM_CHAR) {
        // The character follows a Tab, Enter or Space key-down that has already done its work, so
        // it must not be typed as well. Enter with Ctrl held arrives as a line feed.
        if (swallowNextChar && (key == L'\t' || key == L'\n' || key == L'\r' || key == L' ')) {
            swallowNextChar = false;
            return true;
        }
        // A different character ends the wait, or the flag would eat a space typed later.
        swallowNextChar = false;
        if (keyZone == WidgetsZone && PlvWidgets::TypeIntoCalculator(static_cast<wchar_t>(key)))
            return true;
        // Typing anywhere goes on in the search box.
        if (key >= 32 && keyZone != 0)
            SetKeyZone(0, -1);
        // The zone is the search box by now, and false lets this same character go there, so the
        // first letter typed from another zone is not lost.
        return false;
    }
    if (message == WM_SYSKEYDOWN) {
        // Alt+Up / Alt+Down move the left panel's keyboard row; the menu key that follows the
        // Alt is swallowed so that the system menu does not open.
        if ((key == VK_UP || key == VK_DOWN) && !Held(VK_CONTROL) && keyZone >= 3 && keyZone <= 5 &&
            PlvLeftPanel::MoveSelectedByKey(key == VK_UP)) {
            swallowKeyMenu = true;
            return true;
        }
        // Alt+Left / Alt+Right move the bottom panel's focused entry.
        if ((key == VK_LEFT || key == VK_RIGHT) && !Held(VK_CONTROL) && keyZone == 7) {
            PlvTabs::MoveFocusedByKey(*this, key == VK_LEFT);
            swallowKeyMenu = true;
            return true;
        }
        return false;
    }
    if (message != WM_KEYDOWN)
        return false;

    // A key without Alt ends the Alt sequence, so a flag left from it must not swallow a later
    // menu key.
    swallowKeyMenu = false;
    if (key == VK_TAB && !Held(VK_CONTROL)) {
        // The -1 returns to the item that zone had last. The flag set next eats the tab character
        // that follows.
        SetKeyZone(NextZone(keyZone, Held(VK_SHIFT), CurrentZoneCounts()), -1);
        swallowNextChar = true;
        return true;
    }
    if (keyZone == 0)
        return false;

    if (keyZone == WidgetsZone) {
        if (PlvWidgets::CalculatorKey(static_cast<UINT>(key), Held(VK_CONTROL)))
            return true;
        if (key == VK_HOME || key == VK_END || key == VK_UP || key == VK_DOWN) {
            // The index is read back from the widgets, so that a later SetKeyZone with -1 lands on
            // the same widget.
            if (PlvWidgets::MoveFocus(static_cast<UINT>(key)))
                zoneItems[WidgetsZone] = PlvWidgets::FocusedIndex();
            return true;
        }
        // Space reaches a focused calculator as a character.
        if (key == VK_SPACE && PlvWidgets::FocusedIsCalculator())
            return true;
    }

    bool navigation = key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME || key == VK_LEFT ||
                      key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
    // The navigation keys go to the list as they are; Enter and Space go on to the switch below.
    if (keyZone >= 3 && keyZone <= 5 && navigation) {
        PlvList::NavigateKey(static_cast<UINT>(key));
        return true;
    }

    switch (key) {
    case VK_RETURN:
    case VK_SPACE:
        swallowNextChar = true;
        ActivateZoneItem(Held(VK_CONTROL));
        return true;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
        return true;
    case VK_LEFT:
    case VK_RIGHT:
        if (keyZone == 2 || keyZone == 7 || keyZone == 8) {
            // Left and Right walk only the zones laid out in a row. The floor of 0 keeps a
            // negative result from being stored as an index.
            zoneItems[keyZone] = std::max(0, PlvKeyNav::StepInRow(zoneItems[keyZone], ZoneItemCount(keyZone),
                                                                   key == VK_LEFT ? -1 : 1));
            if (hwnd)
                InvalidateRect(hwnd, nullptr, FALSE);
        }
        return true;
    case VK_UP:
    case VK_DOWN:
        if (keyZone == 1) {
            CycleSearchMode(key == VK_UP ? -1 : 1);
        } else if (keyZone == 2 && key == VK_DOWN) {
            std::vector<int> top = TopButtons();
            int item = zoneItems[2];
            // The list is built anew and may be shorter than when the item was stored, so the
            // index is checked first. Down does nothing on the user tile, On top, Lock and Pin.
            if (item >= 0 && item < static_cast<int>(top.size()) && IsMenuControl(top[static_cast<size_t>(item)]))
                ClickControl(top[static_cast<size_t>(item)], -1);
        }
        return true;
    default:
        return false;
    }
}

// True means the menu key has been dealt with, even where no menu opens; only the search box hands
// it back.
bool MainWindow::ZoneContextMenu()
{
    switch (keyZone) {
    case 0:
        return false; // the edit's own menu
    case 3:
    case 4:
    case 5:
        PlvList::FocusRowMenu();
        return true;
    case WidgetsZone:
        PlvWidgets::ShowFocusedMenu();
        return true;
    case 7:
    case 8: {
        // An entry's menu opens at its lower left corner, a footer button's above the button;
        // the "+" button has no menu of its own.
        const MainLayout layout = GetLayout();
        const std::vector<RECT>& rects = keyZone == 7 ? layout.EntryRects : layout.FooterButtons;
        const int item = zoneItems[keyZone];
        // An index equal to the number of entries is the plus, which ends here.
        if (item < 0 || item >= static_cast<int>(rects.size()) || !hwnd)
            return true;
        const RECT& rect = rects[static_cast<size_t>(item)];
        POINT point = {rect.left, keyZone == 7 ? rect.bottom : rect.top};
        ClientToScreen(hwnd, &point);
        if (keyZone == 7)
            PlvTabs::EntryMenu(*this, item, point);
        else
            FooterButtonMenu(item, point);
        return true;
    }
    default:
        return true; // the mode box and the title band have no menus of their own
    }
}

// Each stored index is checked against the present buttons or entries, because the layout may have
// changed since the item got the focus.
void MainWindow::ActivateZoneItem(bool ctrlHeld)
{
    int item = zoneItems[keyZone];
    switch (keyZone) {
    case 1:
        CycleSearchMode(1);
        break;
    case 2: {
        std::vector<int> top = TopButtons();
        if (item >= 0 && item < static_cast<int>(top.size()))
            ClickControl(top[static_cast<size_t>(item)], -1);
        break;
    }
    case 3:
    case 4:
    case 5:
        PlvList::ActivateFocusRow(ctrlHeld);
        break;
    case WidgetsZone:
        PlvWidgets::ActivateFocused();
        break;
    case 7: {
        int entries = static_cast<int>(GetLayout().EntryRects.size());
        if (item >= 0 && item < entries)
            ClickControl(HitBottomEntry, item);
        else if (item == entries)
            ClickControl(HitBottomPlus, -1);
        break;
    }
    case 8:
        if (item >= 0 && item < static_cast<int>(GetLayout().FooterButtons.size()))
            ClickControl(HitFooterButton, item);
        break;
    default:
        break;
    }
}

// Moves the keyboard focus to a clicked control, so that the arrows go on from there. An index in
// TopButtons is the item number of zone 2, hence the search in that list. False means the control
// belongs to none of these zones.
bool MainWindow::FocusClickedControl(int kind, int index)
{
    std::vector<int> top = TopButtons();
    auto at = std::find(top.begin(), top.end(), kind);
    if (at != top.end()) {
        SetKeyZone(2, static_cast<int>(at - top.begin()));
        return true;
    }
    if (kind == HitBottomEntry && index >= 0) {
        SetKeyZone(7, index);
        return true;
    }
    if (kind == HitBottomPlus) {
        SetKeyZone(7, static_cast<int>(GetLayout().EntryRects.size()));
        return true;
    }
    if (kind == HitFooterButton && index >= 0) {
        SetKeyZone(8, index);
        return true;
    }
    // The Lock button drawn disabled: the click is taken and does nothing.
    return kind == HitLockButton;
}

void MainWindow::CycleSearchMode(int step)
{
    if (!searchBox.modeCombo)
        return;
    int n = ComboBox_GetCount(searchBox.modeCombo);
    if (n <= 0)
        return;
    int current = ComboBox_GetCurSel(searchBox.modeCombo);
    // Wraps at both ends. With 4 modes, a step of -1 from 0 gives (4 - 1) % 4 = 3, and a step of 1
    // from 3 gives 0. Adding n is needed because % keeps the minus sign.
    int next = (n + (step + current) % n) % n;
    ComboBox_SetCurSel(searchBox.modeCombo, next);
    // A combo box sends no CBN_SELCHANGE when its selection is set by program, so the handler is
    // called directly.
    searchBox.OnCommand(searchBox.modeId, CBN_SELCHANGE);
    InvalidateRect(searchBox.modeCombo, nullptr, TRUE);
}

// 2 pixels at 96 DPI and 3 at 144; a DPI of 0 or less is taken as 96.
int MainWindow::FocusFrameWidth(int dpi)
{
    return MulDiv(2, dpi <= 0 ? 96 : dpi, 96);
}

// Gives the ring's rectangle in client coordinates. The lists and the widgets get an empty one,
// which DrawFocusFrameAt does not draw.
RECT MainWindow::FocusFrameRect(const MainLayout& layout) const
{
    RECT rect = {};
    int item = zoneItems[keyZone];
    switch (keyZone) {
    case 0:
    case 1: {
        HWND control = keyZone == 0 ? searchBox.historyCombo : searchBox.modeCombo;
        if (!control || !GetWindowRect(control, &rect))
            return {};
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&rect), 2);
        // The combo's window includes its drop-down list: the frame goes round the closed box.
        rect.bottom = std::min(rect.bottom, layout.Search.bottom);
        int grow = FocusFrameWidth(dpi);
        // DrawFocusFrameAt draws inwards, so growing by its full width puts the ring just outside
        // the box.
        InflateRect(&rect, grow, grow);
        return rect;
    }
    case 2: {
        std::vector<int> top = TopButtons();
        if (item < 0 || item >= static_cast<int>(top.size()))
            return {};
        int kind = top[static_cast<size_t>(item)];
        // UserTileRect also cuts the name at the edge of the left column, which ButtonRect does
        // not.
        return kind == HitUserTile ? MainLayout::UserTileRect(layout, dpi) : MainLayout::ButtonRect(kind, layout);
    }
    case 7:
        if (item >= 0 && item < static_cast<int>(layout.EntryRects.size()))
            return layout.EntryRects[static_cast<size_t>(item)];
        return item == static_cast<int>(layout.EntryRects.size()) ? layout.Plus : RECT{};
    case 8:
        if (item >= 0 && item < static_cast<int>(layout.FooterButtons.size()))
            return layout.FooterButtons[static_cast<size_t>(item)];
        return {};
    default:
        return {};
    }
}

// FrameRect draws a border one pixel wide, so the ring is built from nested ones, each a pixel
// further in: three at 144 DPI. A small rectangle stops the loop once nothing is left inside.
void MainWindow::DrawFocusFrameAt(HDC dc, const RECT& rect, int dpi, COLORREF colour)
{
    if (EmptyRect(rect))
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    RECT ring = rect;
    for (int i = FocusFrameWidth(dpi); i > 0 && !EmptyRect(ring); i--) {
        FrameRect(dc, &ring, brush);
        InflateRect(&ring, -1, -1);
    }
    DeleteObject(brush);
}

void MainWindow::DrawFocusFrame(HDC dc, const MainLayout& layout)
{
    DrawFocusFrameAt(dc, FocusFrameRect(layout), dpi, PlvTheme::WindowPalette().Accent);
}
