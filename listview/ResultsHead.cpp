/*
 * Draws and runs the two bars that sit above temporary list content, one for search results and
 * one for an open folder. Each bar is a lasting FoundHead record tied to a child window: creation
 * hands the record's address to the window, and WndProc reads it back for each message. The text
 * is asked for through a callback at every paint, so a bar keeps no copy that could go stale.
 * Layout cuts a strip off the top of the caller's rectangle, and a click in the close box posts
 * the bar's closeMessage instead of ending the search or folder view here. Without a window,
 * placing, showing and repainting do nothing.
 */
#include "listview/ResultsHead.h"

#include "appearance/Backgrounds.h"
#include "appearance/Palette.h"
#include "appearance/Theme.h"
#include "base/Handles.h"
#include "base/Lang.h"
#include "base/Payloads.h"
#include "base/ShowPhases.h"
#include "base/Text.h"
#include "listview/FolderView.h"
#include "listview/ListView.h"
#include "listview/ListWindow.h"
#include "listview/Metrics.h"
#include "listview/Results.h"

#include <windowsx.h>

#include <algorithm>

namespace PlvList {

std::wstring ResultsHeadText(const std::wstring& searchText)
{
    return PlvLang::Format(L"Results for \"%1\"", searchText);
}

std::wstring ResultsHeadCurrentText()
{
    return ResultsHeadText(SearchState().query);
}

// The record is made on the first call and keeps its address, which the window holds as its user
// data. No target is set, so WndProc posts the close message to the bar's parent.
FoundHead& ResultsHead()
{
    // Both bars live until the process ends.
    static FoundHead* head = [] {
        auto* h = new FoundHead;
        h->text = ResultsHeadCurrentText;
        h->closeMessage = MsgClearSearchHead;
        return h;
    }();
    return *head;
}

FoundHead& FolderHead()
{
    static FoundHead* head = [] {
        auto* h = new FoundHead;
        h->text = ProgramsView::FolderHeadText;
        // Looked up at the click, not when the record is made, so the list window may be created
        // after this bar.
        h->target = [] { return MainView.hwnd; };
        h->closeMessage = MsgCloseFolderView;
        return h;
    }();
    return *head;
}

bool CreateResultsHead(HWND parent, HINSTANCE instance)
{
    return FoundHead::Create(ResultsHead(), parent, instance);
}

bool CreateFolderHead(HWND parent, HINSTANCE instance)
{
    return FoundHead::Create(FolderHead(), parent, instance);
}

namespace {

// Without a window the rectangle stays whole and the list gets all the space. Visibility is not
// checked: a hidden bar still takes its strip, so the caller decides when to call this.
void Place(FoundHead& head, RECT& rect)
{
    if (!head.window)
        return;
    RECT band = FoundHead::BandOf(rect, RowHeight(ListDpi()));
    SetWindowPos(head.window, nullptr, band.left, band.top, band.right - band.left, band.bottom - band.top,
                 SWP_NOACTIVATE | SWP_NOZORDER);
}

} // namespace

void PlaceResultsHead(RECT& rect)
{
    Place(ResultsHead(), rect);
}

void PlaceFolderHead(RECT& rect)
{
    Place(FolderHead(), rect);
}

void ShowResultsHead(bool show)
{
    FoundHead::Show(ResultsHead(), show);
}

void ShowFoundHead(bool show)
{
    FoundHead::Show(FolderHead(), show);
}

void RepaintResultsHead()
{
    // Invalidating is enough for a new query, as Paint fetches the text again.
    if (ResultsHead().window)
        InvalidateRect(ResultsHead().window, nullptr, FALSE);
}

void DestroyHeads()
{
    for (FoundHead* head : {&ResultsHead(), &FolderHead()}) {
        if (head->window && IsWindow(head->window))
            DestroyWindow(head->window);
        // WM_NCDESTROY has already cleared this for a window destroyed just now; the line also
        // drops a handle that IsWindow rejected.
        head->window = nullptr;
        head->hot = head->tracking = false;
    }
}

} // namespace PlvList

// A square as wide as the bar is high: a client of 300 by 20 gives a box from x 280 to 300. A bar
// narrower than its height gives a box that starts at 0.
RECT FoundHead::CloseBox(const RECT& client)
{
    long height = client.bottom - client.top;
    return {std::max(0L, client.right - height), client.top, client.right, client.bottom};
}

int FoundHead::CrossHalf(int height)
{
    // A third of the height, halved by integer division: height 24 gives 8, then 4. Below 15 the 4
    // is used, so the result is never less than 2.
    int m = height / 3;
    if (m < 5)
        m = 4;
    return m / 2;
}

// Cuts the strip off rect itself. With 200 of height and rows of 20, the band takes 20 and rect
// keeps 180; with 10 of height the band takes it all and rect is left empty. An inverted rectangle
// counts as zero size, so rect.top never moves up.
RECT FoundHead::BandOf(RECT& rect, int rowHeight)
{
    int width = std::max(0, static_cast<int>(rect.right - rect.left));
    int height = std::max(0, std::min(static_cast<int>(rect.bottom - rect.top), rowHeight));
    RECT band = {rect.left, rect.top, rect.left + width, rect.top + height};
    rect.top += height;
    return band;
}

bool FoundHead::Create(FoundHead& head, HWND parent, HINSTANCE instance)
{
    // Both bars share one window class, so the second Create skips the registration. A class that
    // already exists counts as success.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = WndProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = PlvList::FoundHeadClass;
        if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return false;
        registered = true;
    }
    head.hot = head.tracking = false;
    // The last argument reaches WM_NCCREATE as lpCreateParams, so head must outlive the window.
    // Size and position stay zero until the bar is placed.
    head.window = CreateWindowExW(WS_EX_LEFT, PlvList::FoundHeadClass, L"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                  parent, nullptr, instance, &head);
    return head.window != nullptr;
}

void FoundHead::Show(FoundHead& head, bool show)
{
    if (!head.window)
        return;
    if (show) {
        std::wstring text = head.text ? head.text() : std::wstring();
        // Sets the window's caption; Paint does not read it but calls head.text itself.
        SetWindowTextW(head.window, text.c_str());
        InvalidateRect(head.window, nullptr, FALSE);
        // The bar's own flag: IsWindowVisible also answers false while the main window is hidden,
        // and a bar left shown then would come back with it.
        if (!(GetWindowLongPtrW(head.window, GWL_STYLE) & WS_VISIBLE))
            ShowWindow(head.window, SW_SHOWNOACTIVATE);
        return;
    }
    if (GetWindowLongPtrW(head.window, GWL_STYLE) & WS_VISIBLE)
        ShowWindow(head.window, SW_HIDE);
    // Otherwise the close box could still be drawn lit when the bar is next shown.
    head.hot = false;
}

void FoundHead::SetHot(FoundHead& head, bool hot)
{
    if (head.hot == hot)
        return;
    head.hot = hot;
    RECT client;
    if (head.window && GetClientRect(head.window, &client)) {
        // The hot state changes nothing outside the close box, so the rest of the bar is not
        // repainted.
        RECT box = CloseBox(client);
        InvalidateRect(head.window, &box, FALSE);
    }
}

void FoundHead::Paint(FoundHead& head, HDC dc)
{
    RECT client;
    if (!head.window || !GetClientRect(head.window, &client) || client.right <= 0 || client.bottom <= 0)
        return;
    PlvApp::PaintBuffer buffer(dc, client.right, client.bottom);
    if (!buffer.dc)
        return;
    HDC memory = buffer.dc;

    // The bar continues the main window's background underneath it.
    POINT offset = {0, 0};
    // Turns the bar's origin into the parent's coordinates, so the background is drawn from the
    // matching spot.
    MapWindowPoints(head.window, GetParent(head.window), &offset, 1);
    PlvBackgrounds::Paint(memory, client, offset, 0);

    Palette palette = PlvTheme::WindowPalette();
    RECT box = CloseBox(client);
    if (head.hot) {
        HBRUSH fill = CreateSolidBrush(palette.HotFill);
        FillRect(memory, &box, fill);
        DeleteObject(fill);
    }

    int dpi = PlvList::ListDpi();
    // It names a folder, or quotes what was typed: bidirectional controls in them reorder nothing.
    std::wstring text = PlvText::BidiInert(head.text ? head.text() : std::wstring());
    // Ends where the close box begins, so a long text gets its ellipsis before the X. DT_NOPREFIX
    // below keeps a typed & as a character instead of an underline mark.
    RECT textRect = {PlvList::Scale(6, dpi), 0, box.left, client.bottom};
    HGDIOBJ oldFont = SelectObject(memory, PlvTheme::MessageFont(dpi));
    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, palette.DimText);
    DrawTextW(memory, text.c_str(), static_cast<int>(text.size()), &textRect,
              DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    SelectObject(memory, oldFont);

    // One pixel at 96 dpi, two at 144, as MulDiv rounds 1.5 up.
    HPEN pen = CreatePen(PS_SOLID, std::max(1, MulDiv(1, dpi, 96)), palette.Text);
    HGDIOBJ oldPen = SelectObject(memory, pen);
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    int m = CrossHalf(client.bottom);
    MoveToEx(memory, cx - m, cy - m, nullptr);
    // LineTo leaves out its end point, so the extra 1 makes both arms reach equally far from the
    // centre.
    LineTo(memory, cx + m + 1, cy + m + 1);
    MoveToEx(memory, cx + m, cy - m, nullptr);
    LineTo(memory, cx - m - 1, cy + m + 1);
    // The pen must leave the DC before it is deleted, as GDI does not delete a selected pen.
    SelectObject(memory, oldPen);
    DeleteObject(pen);

    buffer.CopyTo(dc);
}

LRESULT CALLBACK FoundHead::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null for messages that come before WM_NCCREATE or after WM_NCDESTROY; these go to the
    // default handler.
    auto* head = reinterpret_cast<FoundHead*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!head)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        PlvShowPhases::TimedPaint(window, PlvShowPhases::Lists, [&](HDC dc) { Paint(*head, dc); });
        return 0;
    case WM_PRINTCLIENT:
        Paint(*head, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        // Claims the erase as done: Paint covers the whole client from its buffer, and a separate
        // erase would flicker.
        return 1;
    case WM_MOUSEMOVE: {
        // A TME_LEAVE request ends once WM_MOUSELEAVE is delivered. That message clears tracking,
        // so the next move asks again; a failed request leaves it false and is retried on the next
        // move.
        if (!head->tracking) {
            TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, window, 0};
            head->tracking = TrackMouseEvent(&track) != FALSE;
        }
        RECT client;
        GetClientRect(window, &client);
        RECT box = CloseBox(client);
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        SetHot(*head, PtInRect(&box, point) != FALSE);
        return 0;
    }
    case WM_LBUTTONUP: {
        RECT client;
        GetClientRect(window, &client);
        RECT box = CloseBox(client);
        POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (PtInRect(&box, point)) {
            // A record without a target callback falls back to the parent; a callback that returns
            // null means nothing is posted.
            HWND target = head->target ? head->target() : GetParent(window);
            if (target)
                PlvPayloads::PostCommand(target, head->closeMessage);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        head->tracking = false;
        SetHot(*head, false);
        return 0;
    // Also reached when the parent's destruction takes the bar with it. Clearing the handle makes
    // the other functions see no bar, and the break still lets DefWindowProcW finish the message.
    case WM_NCDESTROY:
        if (head->window == window)
            head->window = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
