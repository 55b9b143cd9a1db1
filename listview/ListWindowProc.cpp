// What each message means for a list window: mouse input into hover, press, activation and
// pop-ups; scroll bars and wheels; paint; and the payload messages that hand results to a list.
#include "base/App.h"
#include "base/Lang.h"
#include "base/Payloads.h"
#include "base/ShowPhases.h"
#include "base/Text.h"
#include "integration/Schedule.h"
#include "listview/Accessible.h"
#include "listview/FolderView.h"
#include "listview/GroupDrag.h"
#include "listview/GroupMenu.h"
#include "listview/GroupPick.h"
#include "listview/ItemMenu.h"
#include "listview/LeftPanelList.h"
#include "listview/ListWindow.h"
#include "listview/Metrics.h"
#include "listview/Paint.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "listview/ResultsHead.h"
#include "listview/RowDrag.h"
#include "listview/Scroll.h"
#include "panels/Recent.h"
#include "panels/WinFolders.h"
#include "search/SearchWorker.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace PlvList {

namespace {

struct RightPressRecord {
    ListView* list = nullptr;
    int row = -1;
    POINT point = {};
};
RightPressRecord rightPress;
bool swallowRightUp = false;
// Where and when the last left press came, and the row that the release of such a press started:
// the second click of a double click on that row is no second start.
struct ClickRecord {
    HWND window = nullptr;
    int row = -1;
    DWORD time = 0;
    POINT point = {};
};
ClickRecord lastPress;
ClickRecord lastStart;
// The tooltip copies the text before the next request.
std::wstring tipText;

bool KeyDown(int key)
{
    return GetKeyState(key) < 0;
}

void Warn(const wchar_t* text)
{
    MessageBoxW(MainWindowHandle(), PlvLang::Translate(text), PlvApp::ProductName, MB_ICONWARNING);
}

void MergeFolderContents(HWND window, LPARAM lParam)
{
    std::unique_ptr<std::vector<ListItem>> posted = PlvPayloads::Take<std::vector<ListItem>>(window, MsgFolderContents,
                                                                                           lParam);
    if (!posted || !FoldersView.root)
        return;
    std::vector<ListItem>& rows = FoldersView.root->children;
    for (size_t i = 0; i < posted->size() && i < rows.size(); i++) {
        ListItem& row = rows[i];
        ListItem& copy = (*posted)[i];
        if (row.isShellFolder && !row.childrenRead && copy.childrenRead && copy.path == row.path) {
            row.children = std::move(copy.children);
            row.childrenRead = true;
        }
    }
}

void TakeTaskSnapshot(HWND window, LPARAM lParam)
{
    std::unique_ptr<std::vector<std::wstring>> markers =
        PlvPayloads::Take<std::vector<std::wstring>>(window, MsgTaskSnapshot, lParam);
    if (!markers)
        return;
    if (!PlvSchedule::StoreTaskMarkers(markers.release()))
        return;
    LayoutColumns(MainView);
    for (ListView* list : {&ResultsView, &FoldersView, &ItemsView, &RecentView})
        Invalidate(*list);
    for (const std::unique_ptr<ListView>& popup : PopupStack)
        Invalidate(*popup);
    if (HWND main = MainWindowHandle()) {
        PlvPayloads::PostCommand(main, MsgListsChanged);
        InvalidateRect(main, nullptr, FALSE);
    }
}

void DefaultAction(ListView& list, int row)
{
    if (!list.root || !IsValidRow(list, row))
        return;
    const ListItem& entry = RowAt(list, row);
    if (entry.isFolder && !entry.isShellFolder && DefaultTargetShown(list, entry).empty())
        OpenPopup(list, row);
    else
        ActivateRow(list, row, false);
}

bool PastDragBox(const ListView& list, POINT from, POINT to)
{
    const UINT dpi = list.hwnd ? GetDpiForWindow(list.hwnd) : static_cast<UINT>(ListDpi());
    return std::abs(to.x - from.x) >= GetSystemMetricsForDpi(SM_CXDRAG, dpi) ||
           std::abs(to.y - from.y) >= GetSystemMetricsForDpi(SM_CYDRAG, dpi);
}

void ForgetPress()
{
    Drag.source = nullptr;
    Drag.refused = false;
}

// A pressed row that may become a drag: true when the move was taken.
bool PressedRowMove(ListView& list, WPARAM keys)
{
    if (Drag.source != &list || Drag.active)
        return false;
    if (!(keys & MK_LBUTTON) || !list.hwnd || GetCapture() != list.hwnd) {
        ForgetPress();
        return false;
    }
    POINT cursor = {};
    GetCursorPos(&cursor);
    if (!PastDragBox(list, Drag.pressPoint, cursor))
        return false;
    if (Drag.refused)
        PlvLeftPanel::RefuseDragWhileSearching(list);
    else
        PlvLeftPanel::BeginDrag();
    return true;
}

// The mouse while a row drag holds the capture of this list; every message is taken.
void DragMessage(ListView& list, UINT message, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE:
        PlvLeftPanel::TrackDrag();
        break;
    case WM_LBUTTONDOWN:
        if (Drag.rightButton)
            PlvLeftPanel::FinishDrag(false, nullptr, false);
        else
            OnButtonDown(list, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        break;
    case WM_RBUTTONDOWN:
        if (!Drag.rightButton) {
            PlvLeftPanel::FinishDrag(false, nullptr, false);
            SwallowNextRightUp();
        }
        break;
    case WM_CONTEXTMENU:
        if (!Drag.rightButton)
            PlvLeftPanel::FinishDrag(false, nullptr, false);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        const bool own = (message == WM_RBUTTONUP) == Drag.rightButton;
        if (own) {
            POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(list.hwnd, &screen);
            PlvLeftPanel::FinishDrag(true, &screen, false);
        } else if (message == WM_RBUTTONUP) {
            PlvLeftPanel::FinishDrag(false, nullptr, false);
        }
        break;
    }
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != list.hwnd)
            PlvLeftPanel::FinishDrag(false, nullptr, false);
        break;
    case WM_MOUSELEAVE:
        list.leaveTracking = false;
        break;
    default:
        break;
    }
}

bool IsDragMessage(UINT message)
{
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_CONTEXTMENU:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_MOUSELEAVE:
        return true;
    default:
        return false;
    }
}

void OnMouseMove(ListView& list, int x, int y, WPARAM keys)
{
    if (PlvArrange::DragTicks(list, x, y, keys) || PlvArrange::TrackRowDrag(list, keys) ||
        PressedRowMove(list, keys))
        return;
    if (!list.leaveTracking && list.hwnd) {
        TRACKMOUSEEVENT track = {};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = list.hwnd;
        list.leaveTracking = TrackMouseEvent(&track) != FALSE;
    }
    POINT screen = {x, y};
    ClientToScreen(list.hwnd, &screen);
    if (HoverStoppedAt(screen))
        return;
    SetHover(list, HitTest(list, x, y), true);
}

void OnButtonUp(ListView& list, int x, int y)
{
    if (Drag.source == &list)
        ForgetPress();
    if (PlvArrange::EndTickDrag(list) || PlvArrange::DropRow(list, KeyDown(VK_CONTROL)))
        return;
    int row = HitTest(list, x, y);
    int pressed = list.pressedRow;
    list.pressedRow = -1;
    if (GetCapture() == list.hwnd)
        ReleaseCapture();
    if (row != -1 && row == pressed) {
        lastStart = lastPress;
        lastStart.row = row;
        ActivateRow(list, row, KeyDown(VK_CONTROL));
    }
}

// True when a press at the screen point and message time is the second click of a double click
// (the system's time and rectangle) whose first click started the row.
bool SecondClickOfStart(HWND window, int row, DWORD time, POINT point)
{
    if (!window || window != lastStart.window || row < 0 || row != lastStart.row)
        return false;
    if (time - lastStart.time > GetDoubleClickTime())
        return false;
    return 2 * std::abs(point.x - lastStart.point.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
           2 * std::abs(point.y - lastStart.point.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
}

// True when the press was taken: it cancelled a left press that waited on this list.
bool OnRightButtonDown(ListView& list, int x, int y)
{
    IsSwallowedRightUp(WM_RBUTTONDOWN);
    if ((Drag.source == &list && !Drag.active) || list.pressedRow >= 0) {
        ForgetPress();
        list.pressedRow = -1;
        if (list.hwnd && GetCapture() == list.hwnd)
            ReleaseCapture();
        SwallowNextRightUp();
        return true;
    }
    int row = HitTest(list, x, y);
    if (row >= 0 && !Drag.active) {
        rightPress.list = &list;
        rightPress.row = row;
        GetCursorPos(&rightPress.point);
        SetCapture(list.hwnd);
    }
    return false;
}

// True when the release goes on to become a context menu.
bool OnRightButtonUp(ListView& list, int x, int y)
{
    if (IsSwallowedRightUp(WM_RBUTTONUP))
        return false;
    if (rightPress.list != &list)
        return true;
    int pressedRow = rightPress.row;
    rightPress = RightPressRecord{};
    if (GetCapture() == list.hwnd)
        ReleaseCapture();
    POINT screen = {x, y};
    ClientToScreen(list.hwnd, &screen);
    return WindowFromPoint(screen) == list.hwnd && HitTest(list, x, y) == pressedRow;
}

} // namespace

bool RightDragMove(ListView& list, WPARAM keys)
{
    if (rightPress.list != &list)
        return false;
    if (!(keys & MK_RBUTTON) || !list.hwnd || GetCapture() != list.hwnd) {
        rightPress = RightPressRecord{};
        return false;
    }
    POINT cursor = {};
    GetCursorPos(&cursor);
    if (!PastDragBox(list, rightPress.point, cursor))
        return false;
    const int row = rightPress.row;
    const std::wstring path = PlvLeftPanel::RowPathAt(list, row);
    if (path.empty())
        return false;
    const POINT point = rightPress.point;
    rightPress = RightPressRecord{};
    if (PlvLeftPanel::CanStartDrag(list, row)) {
        Drag.source = &list;
        Drag.pressedRow = row;
        Drag.pressPoint = point;
        Drag.rightButton = true;
        PlvLeftPanel::BeginDrag();
        return true;
    }
    KillTimer(list.hwnd, TimerHover);
    if (HWND tip = ListTooltip())
        SendMessageW(tip, TTM_POP, 0, 0);
    DragOutUnhooked(path, true);
    ClosePopups(1);
    return true;
}

namespace {

LRESULT OnTooltipText(ListView& list, NMHDR* header)
{
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    tipText.clear();
    info->szText[0] = 0;
    info->hinst = nullptr;
    if (IsValidRow(list, list.hoverRow)) {
        const ListItem& row = RowAt(list, list.hoverRow);
        if (&list == &FoldersView) {
            if (PlvWinFolders::IsRecycleBin(row)) {
                ProgramsView::CountRecycleBinForTip();
                tipText = PlvWinFolders::RecycleBinText();
            }
            if (row.isShellFolder && row.isFolder) {
                if (!tipText.empty())
                    tipText += L". ";
                tipText += PlvLang::Translate(row.opensInExplorer ? L"A click opens it in Explorer."
                                                                  : L"A click shows it in the main panel.");
            }
        } else if (&list == &RecentView) {
            if (!list.cellRects.empty()) {
                tipText = row.name;
                if (!row.note.empty())
                    tipText += L"\r\n" + row.note;
            }
        } else if (&list == &ItemsView) {
            if (row.isMissing)
                tipText = PlvLang::Format(L"Target not found: %1", row.path);
            if (!list.cellRects.empty())
                tipText = tipText.empty() ? row.name : row.name + L"\r\n" + tipText;
        }
    }
    // The tip names a row: its bidirectional controls reorder nothing.
    tipText = PlvText::BidiInert(tipText);
    info->lpszText = tipText.data();
    return 0;
}

// The left panel's own rows have menus of their own; every other row, those of the pop-ups that
// Your Items opens included, has the item menu.
void OnContextMenu(ListView& list, LPARAM lParam)
{
    const bool leftPanel = &list == &ItemsView;
    POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    int row = -1;
    if (point.x == -1 && point.y == -1) {
        // The menu key: the keyboard row, the menu at its lower left corner.
        row = list.keyboardRow;
        if (!IsValidRow(list, row))
            return;
        RECT rect = RowRect(list, row);
        point = {rect.left, rect.bottom};
        ClientToScreen(list.hwnd, &point);
    } else {
        POINT client = point;
        ScreenToClient(list.hwnd, &client);
        row = HitTest(list, client.x, client.y);
        if (!IsValidRow(list, row)) {
            if (leftPanel)
                PlvLeftPanel::IconViewMenu(point);
            else if (&list == &RecentView)
                ProgramsViewImpl::RecentPanelMenu(list.hwnd, point);
            else if (&list == &MainView)
                PlvLeftPanel::ArrangeMenu(list.hwnd, point);
            return;
        }
    }
    // The rows of a shown folder are the shell's: they get its menu.
    if (leftPanel)
        PlvLeftPanel::RowMenu(row, point);
    else if (ProgramsView::FolderViewOpen() && (&list == &MainView || (list.level > 0 && CascadeRoot == &MainView)))
        ProgramsView::ShellRowMenu(list, row, point);
    else
        ProgramsViewImpl::ShowItemMenu(list, row, point);
}

} // namespace

ListView* ViewOf(HWND window)
{
    if (!window)
        return nullptr;
    wchar_t name[32] = {};
    if (!GetClassNameW(window, name, 32) || lstrcmpW(name, ClassName) != 0)
        return nullptr;
    return reinterpret_cast<ListView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void SwallowNextRightUp()
{
    swallowRightUp = true;
}

bool IsSwallowedRightUp(UINT message)
{
    if (message == WM_RBUTTONDOWN) {
        swallowRightUp = false;
        return false;
    }
    if (message == WM_RBUTTONUP && swallowRightUp) {
        swallowRightUp = false;
        return true;
    }
    return false;
}

void StartWindowDrag(ListView& list)
{
    // The group picker's list never moves the main window.
    if (list.level == 0 && MainWindowHandle())
        PlvPayloads::SendCommand(MainWindowHandle(), WM_APP + 0x26);
}

void OnButtonDown(ListView& list, int x, int y)
{
    int row = HitTest(list, x, y);
    list.pressedRow = -1;
    ForgetPress();
    if (!Drag.active)
        Drag.rightButton = false;
    POINT screen = {x, y};
    ClientToScreen(list.hwnd, &screen);
    const DWORD time = static_cast<DWORD>(GetMessageTime());
    const bool second = SecondClickOfStart(list.hwnd, row, time, screen);
    lastStart = ClickRecord{};
    lastPress = ClickRecord{list.hwnd, row, time, screen};
    // A double click on a program is one start: its first click started it already.
    if (second)
        return;
    if (row < 0) {
        PlvArrange::ClearTicks();
        StartWindowDrag(list);
        return;
    }
    bool fixed = &list == &MainView || &list == &FoldersView || &list == &ItemsView || &list == &RecentView;
    if (fixed) {
        SetFocusRow(&list, row);
        if (MainWindowHandle())
            PlvPayloads::PostCommand(MainWindowHandle(), MsgListClicked,
                                     &list == &MainView ? 2 : (&list == &RecentView ? 3 : 1));
    }
    if (PlvArrange::BeginRowDrag(list, row, x) ||
        PlvArrange::TickOnPress(list, row, KeyDown(VK_SHIFT), KeyDown(VK_CONTROL)))
        return;
    // A press that may become a row drag holds the capture until it moves far enough.
    if (PlvLeftPanel::CanStartDrag(list, row) || PlvLeftPanel::DragBlockedBySearch(list, row)) {
        Drag.source = &list;
        Drag.pressedRow = row;
        Drag.pressPoint = screen;
        Drag.refused = !PlvLeftPanel::CanStartDrag(list, row);
    }
    const ListItem& entry = RowAt(list, row);
    if (IsSpecialRow(entry)) {
        // A line of Your Items is dragged to its new place; a press on any other line or space
        // moves the window.
        if (Drag.source == &list && !Drag.refused)
            SetCapture(list.hwnd);
        else if (Drag.source != &list)
            StartWindowDrag(list);
        return;
    }
    // The Recycle Bin's rows are only chosen, never started or dragged.
    if (&list == &MainView && ProgramsView::ShowsRecycleBin()) {
        ForgetPress();
        PlvArrange::TickRow(list, row, KeyDown(VK_CONTROL), KeyDown(VK_SHIFT));
        return;
    }
    bool opensAtOnce = false;
    if (entry.isFolder && !(&list == &FoldersView && entry.isShellFolder)) {
        opensAtOnce = InArrowZone(RowRect(list, row), x, ListDpi()) ||
                      (!entry.isShellFolder && DefaultTargetShown(list, entry).empty());
    }
    if (!opensAtOnce) {
        list.pressedRow = row;
        SetCapture(list.hwnd);
        return;
    }
    // A folder that opens at once may still be dragged; setting the capture again would tell the
    // list it lost the capture.
    if (Drag.source == &list && GetCapture() != list.hwnd)
        SetCapture(list.hwnd);
    if (list.hwnd)
        KillTimer(list.hwnd, TimerHover);
    if (row == list.openRow)
        ClosePopups(list.level + 1);
    else
        OpenPopup(list, row);
}

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* record = static_cast<ListView*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
        if (record)
            record->hwnd = window;
    }
    ListView* list = reinterpret_cast<ListView*>(GetWindowLongPtrW(window, GWLP_USERDATA));

    if (message == WM_GETOBJECT && static_cast<LONG>(static_cast<DWORD>(lParam)) == OBJID_CLIENT)
        return OnGetObject(window, wParam);
    // A command that makes a list act (start a row, warn, close the folder view) counts only when this
    // process recorded it: any program of the desktop can post a window such a message.
    if ((message == MsgDefaultAction || message == MsgExtrasDropped || message == MsgDropDone ||
         message == MsgCloseFolderView) &&
        !PlvPayloads::TakeCommand(window, message, wParam, lParam))
        return 0;
    if (message == MsgDefaultAction) {
        if (list)
            DefaultAction(*list, static_cast<int>(wParam));
        return 0;
    }
    // Owner-drawn submenus of the shell's context menu draw and measure through the menu's owner.
    if (MenuOpen && ProgramsViewImpl::HoldsShellMenu()) {
        LRESULT result = 0;
        if (ProgramsViewImpl::ForwardMenuMessage(message, wParam, lParam, result))
            return result;
    }
    if (list == &MainView && ProgramsView::FolderViewMessage(message, wParam, lParam))
        return 0;
    switch (message) {
    case MsgProgramsScanned:
        // Only a tree that a sender registered is taken: teardown may have freed any other.
        if (std::unique_ptr<ProgramsTree> tree = PlvPayloads::Take<ProgramsTree>(window, message, lParam))
            ApplyProgramsTree(tree.release());
        return 0;
    case MsgProgramIcons:
        if (std::unique_ptr<ProgramsView::ProgramIcons> icons =
                PlvPayloads::Take<ProgramsView::ProgramIcons>(window, message, lParam))
            ApplyProgramIcons(*icons);
        return 0;
    case MsgFolderContents:
        MergeFolderContents(window, lParam);
        return 0;
    case MsgRowIcons:
        // Only the left panel's list is posted to; another list frees what it finds.
        if (list == &ItemsView)
            PlvLeftPanel::TakeRowLooks(window, wParam, lParam);
        else
            PlvPayloads::Discard(window, message, lParam);
        return 0;
    case MsgProgramIndex:
        if (list == &ResultsView && PlvPayloads::TakeCommand(window, message, wParam, lParam))
            TakeProgramIndex();
        return 0;
    case MsgSearchResults:
        if (std::unique_ptr<PlvSearch::FileResults> results =
                PlvPayloads::Take<PlvSearch::FileResults>(window, message, lParam))
            TakeFileResults(results->sequence, results->query, results->mode, std::move(results->items));
        return 0;
    case MsgRecentList:
        // Only the Windows Folders list is posted to; a stale or foreign lParam changes nothing.
        if (list == &FoldersView)
            (void)PlvRecent::TakePostedList(window, lParam);
        else
            PlvPayloads::Discard(window, message, lParam);
        return 0;
    case MsgTaskSnapshot:
        TakeTaskSnapshot(window, lParam);
        return 0;
    case ProgramsView::MsgRecycleBinCounted:
    case ProgramsView::MsgRecycleBinChanged:
    case ProgramsView::MsgPopupRead:
        (void)ProgramsView::ListFolderMessage(message, wParam, lParam);
        return 0;
    case MsgExtrasDropped:
        Warn(L"The dropped items could not be saved in the registry; some may be missing.");
        return 0;
    case MsgDropDone:
        if (wParam == 2)
            Warn(L"This collection is gone; nothing was changed.");
        else if (wParam == 3)
            Warn(L"The content of this collection could not be read from the registry; nothing was changed.");
        else if (wParam == 4)
            Warn(L"The content of this collection could not be saved in the registry; nothing was changed.");
        return 0;
    default:
        break;
    }
    if (!list)
        return DefWindowProcW(window, message, wParam, lParam);

    int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    // The group picker's list is modal and only ticks: no menus, no right drags, and it lays out
    // itself.
    if (PlvGroupPick::IsPickerList(*list)) {
        switch (message) {
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU:
            return 0;
        case WM_SIZE:
            if (list->level == 0)
                LayoutColumns(*list);
            return 0;
        case WM_HSCROLL:
            if (!list->verticalColumns && (list->level == 0 || list->maxFirstColumn > 0))
                OnHScroll(*list, LOWORD(wParam));
            return 0;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            PlvGroupPick::OnWheel(GET_WHEEL_DELTA_WPARAM(wParam), message == WM_MOUSEHWHEEL);
            return 0;
        default:
            break;
        }
    }
    if (Drag.active && Drag.captureList == list && IsDragMessage(message)) {
        DragMessage(*list, message, lParam);
        return 0;
    }
    // The recent line takes its own drag before the rows see the mouse.
    if (list == &FoldersView &&
        (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONUP ||
         message == WM_CAPTURECHANGED) &&
        PlvRecent::OnSplitterMouse(window, message, x, y))
        return 0;
    switch (message) {
    case WM_NCDESTROY:
        if (list->hwnd == window)
            list->hwnd = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        break;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && list == &FoldersView) {
            POINT point;
            GetCursorPos(&point);
            ScreenToClient(window, &point);
            int row = HitTest(*list, point.x, point.y);
            // During the line's drag the cursor may be anywhere over the list, or above it.
            if (PlvRecent::LineDragRunning() || (IsValidRow(*list, row) && RowAt(*list, row).kind == KindRecentLine)) {
                SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
                return TRUE;
            }
        }
        if (LOWORD(lParam) == HTCLIENT && ProgramsView::SetBusyCursor())
            return TRUE;
        break;
    case WM_RBUTTONDOWN:
        if (OnRightButtonDown(*list, x, y))
            return 0;
        break;
    case WM_RBUTTONUP:
        if (!OnRightButtonUp(*list, x, y))
            return 0;
        break;
    case WM_CAPTURECHANGED:
        if (rightPress.list == list)
            rightPress = RightPressRecord{};
        if (Drag.source == list && reinterpret_cast<HWND>(lParam) != window)
            ForgetPress();
        PlvArrange::OnCaptureLost(*list);
        list->pressedRow = -1;
        return 0;
    case WM_SIZE:
        if (list == &ItemsView) {
            // The rows are fitted to the new height: spaces hidden or empty slots added.
            PlvLeftPanel::Relayout();
            if (HWND tip = ListTooltip()) {
                TTTOOLINFOW tool = {};
                tool.cbSize = sizeof(tool);
                tool.hwnd = window;
                tool.uId = 1;
                GetClientRect(window, &tool.rect);
                SendMessageW(tip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
            }
        } else if (list->singleColumn) {
            LayoutSingleColumn(*list);
        } else if (list->level == 0) {
            LayoutColumns(MainView);
        }
        return 0;
    case WM_PAINT:
        PlvShowPhases::TimedPaint(window, PlvShowPhases::Lists, [&](HDC dc) { Paint(*list, dc); });
        return 0;
    case WM_PRINTCLIENT:
        Paint(*list, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SHOWWINDOW:
        // Showing the programs list refreshes the scheduled tasks' marks. The recent lists are
        // refreshed when the main window is activated (PlvRecent::OnActivate) and the keyboard
        // shortcuts registered again when it is shown from hidden (MainWindow::Show).
        if (wParam && list == &MainView)
            PlvSchedule::RefreshTaskList();
        break;
    case WM_MOUSEACTIVATE:
        if (list->level > 0)
            return MA_NOACTIVATE;
        break;
    case WM_TIMER:
        if (wParam == TimerHover)
            OnHoverTimer(*list);
        else if (wParam == TimerNameScroll)
            OnNameScrollTimer(*list);
        else if (wParam == TimerGroupTip)
            PlvArrange::ShowGroupTip(window);
        else if (wParam == TimerDragScroll && list == &ItemsView)
            PlvLeftPanel::OnDragScrollTimer();
        return 0;
    case WM_MENUSELECT:
        PlvArrange::GroupTipOnMenuSelect(window, reinterpret_cast<HMENU>(lParam), LOWORD(wParam), HIWORD(wParam));
        break;
    case WM_EXITMENULOOP:
        PlvArrange::GroupTipOnMenuSelect(window, nullptr, 0, 0xFFFF);
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header && header->code == TTN_GETDISPINFOW && header->hwndFrom == ListTooltip())
            return OnTooltipText(*list, header);
        break;
    }
    case WM_CONTEXTMENU:
        OnContextMenu(*list, lParam);
        return 0;
    case WM_HSCROLL:
        // The programs list's sideways layout, or a pop-up wider than its work area.
        if (!list->singleColumn && !list->verticalColumns && (list->level == 0 || list->maxFirstColumn > 0))
            OnHScroll(*list, LOWORD(wParam));
        return 0;
    case WM_VSCROLL:
        if (list->singleColumn || list->verticalColumns)
            OnVScroll(*list, LOWORD(wParam));
        return 0;
    case WM_MOUSEMOVE:
        if (RightDragMove(*list, wParam))
            return 0;
        OnMouseMove(*list, x, y, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        // In the group picker a press ticks a row or toggles a folder's pop-up, nothing else.
        if (PlvGroupPick::IsPickerList(*list))
            PlvGroupPick::OnButtonDown(*list, x, y);
        else
            OnButtonDown(*list, x, y);
        return 0;
    case WM_LBUTTONUP:
        if (PlvGroupPick::IsPickerList(*list))
            PlvGroupPick::OnButtonUp(*list, x, y);
        else
            OnButtonUp(*list, x, y);
        return 0;
    case WM_MOUSEWHEEL:
        if (list->singleColumn)
            WheelRows(*list, GET_WHEEL_DELTA_WPARAM(wParam));
        else
            OnWheel(GET_WHEEL_DELTA_WPARAM(wParam), false);
        return 0;
    case WM_MOUSEHWHEEL:
        OnHorizontalWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_MOUSELEAVE:
        list->leaveTracking = false;
        SetHover(*list, -1, true);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace PlvList
