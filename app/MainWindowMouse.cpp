// The mouse over the main window: what lies under it, what is drawn hot, what a press starts, and
// the splitter drags with the dotted line that shows where the splitter goes.
#include "app/MainWindow.h"

#include "app/MainLayout.h"
#include "app/Settings.h"

MainLayout MainWindow::GetLayout() const
{
    RECT client = {};
    if (hwnd)
        GetClientRect(hwnd, &client);
    return MainLayout::Compute(client.right, client.bottom, dpi, leftWidthUser, nullptr, recentWidthUser,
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

bool MainWindow::ClickControl(int kind, int)
{
    switch (kind) {
    case HitPin:
        TogglePin();
        return true;
    case HitOnTop:
        ToggleOnTop();
        return true;
    case HitSettings:
        OpenBandMenu(kind);
        return true;
    default:
        // The menus, the bottom panel, the lock and power actions and the account settings run
        // here once their parts exist.
        return false;
    }
}

void MainWindow::OnMouseMove(POINT point)
{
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
}

void MainWindow::OnLeftButtonDown(POINT point)
{
    int kind = HitAt(point);
    int index = kind == 22 ? FooterButtonIndex(point) : -1;
    // A click on a control also moves the keyboard zone to it.
    (void)FocusClickedControl(kind, index);
    if (ClickControl(kind, index))
        return;
    if (kind == HitLeftSplitter || kind == HitRightSplitter || kind == HitWidgetsSplitter) {
        BeginSplitterDrag(kind);
        return;
    }
    BeginMove(kind >= 1 && kind <= 8 ? kind : 0);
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
    splitterDrag = true;
    splitterKind = kind;
    splitterStart = MessageClientPoint(hwnd);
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
                                     cursor.y - splitterStart.y, client.right, client.bottom, dpi, nullptr);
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
