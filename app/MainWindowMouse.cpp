// The mouse over the main window: what lies under it, what is drawn hot, what a press starts, and
// the splitter drags with the dotted line that shows where the splitter goes.
#include "app/MainWindow.h"

#include "app/MainBottom.h"
#include "app/MainLayout.h"
#include "base/Settings.h"
#include "integration/Power.h"
#include "listview/Popups.h"

MainLayout MainWindow::GetLayout() const
{
    RECT client = {};
    if (hwnd)
        GetClientRect(hwnd, &client);
    // The window's own copy of the slots: a layout on every mouse move reads no registry.
    std::vector<std::wstring> slotTexts = PlvTabs::SlotTexts(*this);
    return MainLayout::Compute(client.right, client.bottom, dpi, leftWidthUser, &slotTexts, recentWidthUser,
                               widgetsHeightUser);
}

int MainWindow::HitAt(POINT point) const
{
    RECT client;
    if (!hwnd || !GetClientRect(hwnd, &client))
        return 0;
    return HitTest(point, GetLayout(), client.right, client.bottom, dpi);
}

void MainWindow::SetHover(int kind, int index)
{
    if (kind != 22)
        index = -1;
    if (kind == hoverKind && index == hoverIndex)
        return;
    MainLayout layout = GetLayout();
    for (int k : {hoverKind, kind}) {
        RECT rect = k == 20 ? MainLayout::UserTileRect(layout, dpi) : MainLayout::ButtonRect(k, layout);
        if (k == 22)
            rect = layout.Footer;
        if (rect.left < rect.right && rect.top < rect.bottom)
            InvalidateRect(hwnd, &rect, FALSE);
    }
    hoverKind = kind;
    hoverIndex = index;
}

void MainWindow::SetHoverCorner(int corner)
{
    if (corner == hoverCorner)
        return;
    RECT client;
    GetClientRect(hwnd, &client);
    for (int c : {hoverCorner, corner}) {
        RECT rect = MainLayout::CornerRect(c, client.right, client.bottom, dpi);
        if (rect.left < rect.right)
            InvalidateRect(hwnd, &rect, FALSE);
    }
    hoverCorner = corner;
}

int MainWindow::FooterButtonIndex(POINT point) const
{
    return MainLayout::FooterButtonAt(point, GetLayout());
}

bool MainWindow::IsClickControl(int kind)
{
    switch (kind) {
    case HitBottomPlus:
    case HitPin:
    case HitOnTop:
    case HitLockButton:
    case HitFooterButton:
    case HitSettings:
    case HitHelp:
    case HitFile:
    case HitAddButton:
    case HitPowerButton:
    case HitUserTile:
        return true;
    default:
        return false;
    }
}

bool MainWindow::ClickControl(int kind, int index)
{
    switch (kind) {
    case HitBottomEntry:
        PlvTabs::Activate(*this, index);
        return true;
    case HitBottomPlus:
        PlvTabs::PlusMenu(*this);
        return true;
    case HitPin:
        TogglePin();
        return true;
    case HitOnTop:
        ToggleOnTop();
        return true;
    case HitLockButton:
        if (lockAvailable)
            RunPower(PlvPower::ActionLock, false);
        return true;
    case HitFooterButton: {
        const MainLayout layout = GetLayout();
        if (index < 0 || index >= static_cast<int>(layout.FooterActions.size()))
            return false;
        // Shift held restarts into the start-up options.
        RunPower(layout.FooterActions[static_cast<size_t>(index)], GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    case HitSettings:
    case HitHelp:
    case HitFile:
    case HitAddButton:
    case HitPowerButton:
        OpenBandMenu(kind);
        return true;
    case HitUserTile:
        (void)OpenAccountSettings(); // a failure has told the user
        return true;
    default:
        return false;
    }
}

void MainWindow::OnMouseMove(POINT point)
{
    if (PlvTabs::PressOrDragUnderWay(*this)) {
        PlvTabs::OnDragMove(*this);
        return;
    }
    if (splitterDrag) {
        SplitterStep();
        return;
    }
    if (moving) {
        MoveStep();
        return;
    }
    if (!trackingMouse) {
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, hwnd, 0};
        trackingMouse = TrackMouseEvent(&track) != FALSE;
    }
    int kind = HitAt(point);
    SetHoverCorner(kind >= 1 && kind <= 4 ? kind : 0);
    bool hot = kind == 11 || kind == 12 || kind == 13 || kind == 16 || kind == 18 || kind == 19 || kind == 20 ||
               kind == 22 || kind == 23 || (kind == 17 && lockAvailable);
    SetHover(hot ? kind : 0, kind == 22 ? FooterButtonIndex(point) : -1);
    PlvTabs::SetHotEntry(*this, kind == HitBottomEntry ? PlvTabs::EntryAt(point, GetLayout().BottomPanel()) : -1);
}

namespace {

// A mouse message of the system's: the one it delivers from the input queue after changing the
// button's state. Another program's posted or sent message finds the state as it was (the button up
// at a press, still down at a release).
bool SystemsButtonMessage(bool down)
{
    return !InSendMessage() && (GetKeyState(VK_LBUTTON) < 0) == down;
}

} // namespace

void MainWindow::OnLeftButtonDown(POINT point)
{
    pressedKind = 0;
    pressedIndex = -1;
    if (!SystemsButtonMessage(true))
        return;
    int kind = HitAt(point);
    int index = kind == 22 ? FooterButtonIndex(point) : -1;
    if (kind == HitBottomEntry)
        index = PlvTabs::EntryAt(point, GetLayout().BottomPanel());
    // A click on a control also moves the keyboard zone to it.
    (void)FocusClickedControl(kind, index);
    if (kind == HitBottomEntry) {
        // A file or folder entry opens when the button comes up without a drag; a collection
        // becomes current at once.
        if (index >= 0 && index < static_cast<int>(bottom.entries.size()) &&
            !bottom.entries[static_cast<size_t>(index)].isFile)
            PlvTabs::Activate(*this, index);
        PlvTabs::BeginPress(*this, index);
        return;
    }
    if (IsClickControl(kind)) {
        // It runs when the button comes up over it, as a push button does.
        pressedKind = kind;
        pressedIndex = index;
        SetCapture(hwnd);
        return;
    }
    if (kind == HitLeftSplitter || kind == HitRightSplitter || kind == HitWidgetsSplitter) {
        BeginSplitterDrag(kind);
        return;
    }
    BeginMove(kind >= 1 && kind <= 8 ? kind : 0);
}

void MainWindow::OnLeftButtonUp(POINT point)
{
    const int kind = pressedKind, index = pressedIndex;
    if (kind == 0 || !SystemsButtonMessage(false))
        return;
    pressedKind = 0;
    pressedIndex = -1;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    int at = HitAt(point);
    const int atIndex = at == HitFooterButton ? FooterButtonIndex(point) : -1;
    if (at == kind && atIndex == index)
        (void)ClickControl(kind, index);
}

void MainWindow::OnRightButtonUp(POINT point)
{
    if (FooterRightClick(point))
        return;
    const PlvTabs::PanelRects panel = GetLayout().BottomPanel();
    POINT screen = point;
    ClientToScreen(hwnd, &screen);
    int entry = PlvTabs::EntryAt(point, panel);
    if (entry >= 0) {
        PlvTabs::EntryMenu(*this, entry, screen);
        return;
    }
    int separator = PlvTabs::SeparatorAt(point, panel);
    if (separator >= 0) {
        PlvTabs::SeparatorMenu(*this, separator, screen);
        return;
    }
    int hit = PlvTabs::HitTest(point, panel);
    if (hit <= -100)
        PlvTabs::BackgroundMenu(*this, -hit - 100, screen);
}

namespace {

RECT SplitterRect(int kind, const MainLayout& layout)
{
    switch (kind) {
    case 9:
        return layout.LeftSplitter;
    case 21:
        return layout.RightSplitter;
    case 24:
        return layout.WidgetsSplitter;
    default:
        return {};
    }
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

POINT MessageClientPoint(HWND window)
{
    DWORD position = GetMessagePos();
    POINT point = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    ScreenToClient(window, &point);
    return point;
}

} // namespace

void MainWindow::DrawDragLine(const RECT& rect, bool vertical)
{
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return;
    // The window clips its children (WS_CLIPCHILDREN), so its ordinary DC would draw the line only
    // in the gaps between the lists: a cache DC of its client area asked for without
    // DCX_CLIPCHILDREN draws across them. Erasing draws the same lines through the same kind of DC.
    HDC dc = GetDCEx(hwnd, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    if (!dc)
        return;
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    int oldMix = SetROP2(dc, R2_NOTXORPEN);
    if (vertical) {
        int m = (rect.left + rect.right) / 2;
        for (int x : {m - 1, m + 1}) {
            MoveToEx(dc, x, rect.top, nullptr);
            LineTo(dc, x, rect.bottom);
        }
    } else {
        int m = (rect.top + rect.bottom) / 2;
        for (int y : {m - 1, m + 1}) {
            MoveToEx(dc, rect.left, y, nullptr);
            LineTo(dc, rect.right, y);
        }
    }
    SetROP2(dc, oldMix);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    ReleaseDC(hwnd, dc);
}

void MainWindow::BeginSplitterDrag(int kind)
{
    PlvList::CancelAll();
    splitterDrag = true;
    splitterKind = kind;
    splitterStart = MessageClientPoint(hwnd);
    // What the layout reads of the stores is read once for the whole drag, with the window's own
    // copy of the bottom panel's slots: a mouse move reads no registry.
    dragInputs = MainLayout::ReadInputs(dpi, false);
    dragInputs.slotTexts = PlvTabs::SlotTexts(*this);
    dragBaseLayout = GetLayout();
    dragLayout = dragBaseLayout;
    SetCapture(hwnd);
    DrawDragLine(SplitterRect(kind, dragLayout), kind != 24);
}

void MainWindow::SplitterStep()
{
    if (!splitterDrag)
        return;
    POINT cursor = MessageClientPoint(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    MainLayout next = SplitterLayout(splitterKind, dragBaseLayout, cursor.x - splitterStart.x,
                                     cursor.y - splitterStart.y, client.right, client.bottom, dpi, dragInputs);
    RECT before = SplitterRect(splitterKind, dragLayout), after = SplitterRect(splitterKind, next);
    if (!SameRect(before, after)) {
        DrawDragLine(before, splitterKind != 24);
        DrawDragLine(after, splitterKind != 24);
    }
    dragLayout = std::move(next);
}

void MainWindow::EndSplitterDrag(bool cancel)
{
    if (!splitterDrag)
        return;
    if (!cancel)
        SplitterStep();
    int kind = splitterKind;
    splitterDrag = false;
    DrawDragLine(SplitterRect(kind, dragLayout), kind != 24);
    if (GetCapture() == hwnd)
        ReleaseCapture();
    splitterKind = 0;
    if (cancel)
        return;
    int size = 0;
    const wchar_t* name = nullptr;
    if (kind == 24) {
        widgetsHeightUser = size = dragLayout.WidgetsHeight;
        name = L"WidgetsHeightUser";
    } else if (kind == 21) {
        recentWidthUser = size = dragLayout.RightWidth;
        name = L"RecentWidthUser";
    } else if (kind == 9) {
        leftWidthUser = size = dragLayout.LeftWidth;
        name = L"LeftWidthUser";
    } else {
        return;
    }
    ApplyLayout();
    InvalidateRect(hwnd, nullptr, FALSE);
    if (kind != 24)
        SavePlace();
    if (SameScreenLayout())
        (void)PlvSettings::WriteDword(PlaceKey(floating).c_str(), name,
                                      static_cast<DWORD>(MulDiv(size, 96, dpi <= 0 ? 96 : dpi)));
}
