// What each message means for the main window.
#include "app/MainBottom.h"
#include "app/MainWindow.h"

#include "appearance/Backgrounds.h"
#include "base/App.h"
#include "base/KeyNav.h"
#include "base/KeyState.h"
#include "base/Log.h"
#include "base/Payloads.h"
#include "base/ShowPhases.h"
#include "integration/HookPipe.h"
#include "integration/Hotkeys.h"
#include "launch/Launch.h"
#include "listview/DragDrop.h"
#include "listview/FolderView.h"
#include "listview/LeftPanelList.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "listview/ResultsHead.h"
#include "panels/Recent.h"
#include "widgets/ui/Panes.h"

#include <windowsx.h>
#include <wtsapi32.h>

namespace {

// Long enough after an activation by another program for the X server to have taken that
// program's own focus change (the two clocks are matched only roughly).
constexpr UINT RenewFocusDelayMs = 150;

UINT TaskbarCreatedId()
{
    static const UINT id = RegisterWindowMessageW(L"TaskbarCreated");
    return id;
}

const wchar_t* CursorFor(int kind)
{
    switch (kind) {
    case 1:
    case 4:
        return IDC_SIZENWSE;
    case 2:
    case 3:
        return IDC_SIZENESW;
    case 5:
    case 6:
    case 9:
    case 21:
        return IDC_SIZEWE;
    case 7:
    case 8:
    case 10:
    case 24:
        return IDC_SIZENS;
    default:
        return IDC_ARROW;
    }
}

} // namespace

// A private message other than the host's wake and a drop's announced record makes the window act
// only when this process recorded it; a menu command comes back from its menu, never as a
// WM_COMMAND without a control. Any program of the desktop can post either.
bool MainWindow::TakesCommand(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The decoded backgrounds' payload is taken only from the record where the worker put it.
    const bool privateMessage = message >= WM_APP && message <= 0xBFFF && message != MsgHostRequest &&
                                message != MsgBottomPanelDrop && message != MsgBackgroundsDecoded;
    if (!privateMessage && !(message == WM_COMMAND && lParam == 0))
        return true;
    return PlvPayloads::TakeCommand(hwnd, message, wParam, lParam);
}

LRESULT MainWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!TakesCommand(message, wParam, lParam))
        return 0;
    if (message == TaskbarCreatedId()) {
        FollowStartButton();
        return 0;
    }
    if (message == MsgHostRequest) {
        OnHostWake();
        return 0;
    }
    if (message == PlvApp::ShowMessageId()) {
        if (!floating)
            Show();
        return 0;
    }
    if (message == PlvApp::HelloMessageId())
        return !floating && PlvApp::HoldsMenuName() ? PlvApp::HelloAnswer(wParam, GetCurrentProcessId()) : 0;

    switch (message) {
    case WM_DESTROY:
        WriteShownLine();
        Destroyed();
        return 0;
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED) {
            ClearSearchText();
            ScheduleAppearanceRefresh(500);
        }
        ApplyLayout();
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            PlvList::CancelAll();
            break;
        }
        // Before any key of this activation is read: a modifier let go over another window must
        // not hold the letters typed next.
        PlvKeyState::CatchUpWithSystem();
        // The recent programs' time texts are brought up to date each time the menu opens, and
        // so is whether locking is offered (a policy may have changed meanwhile).
        PlvRecent::OnActivate();
        RefreshLockAvailable();
        if (!HIWORD(wParam) && searchBox.historyEdit) {
            // The keyboard lives in the search edit; the zones start over at the search box. The
            // default handling would put the focus back on the window itself, where typed keys
            // are lost: it is not called.
            SetFocus(searchBox.historyEdit);
            SetKeyZone(0, -1);
            // Activated by another program (a taskbar button), Wine hands the X keyboard focus
            // over with the time of this thread's last message, older than that program's own
            // focus change, and the keys stay with it. The focus is handed over once more from
            // a fresh message; on Windows that changes nothing.
            SetTimer(hwnd, TimerRenewFocus, RenewFocusDelayMs, nullptr);
            return 0;
        }
        break;
    case WM_SETFOCUS:
        // Whatever hands the window the focus (a box closing, the default activation), the keys
        // go on to the search edit.
        if (searchBox.historyEdit)
            SetFocus(searchBox.historyEdit);
        return 0;
    case WM_PAINT:
        PlvShowPhases::TimedPaint(hwnd, PlvShowPhases::Paint, [&](HDC dc) { Paint(dc); });
        return 0;
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_CLOSE:
        if (floating || exiting)
            break;
        Hide();
        return 0;
    case WM_SETTINGCHANGE:
        if (wParam == SPI_SETWORKAREA ||
            (lParam && lstrcmpW(reinterpret_cast<const wchar_t*>(lParam), L"TraySettings") == 0))
            FollowStartButton();
        OnColourSettingChange(wParam, reinterpret_cast<const wchar_t*>(lParam));
        PlvWidgets::ForgetTimeZones();
        break;
    case WM_TIMECHANGE:
        PlvWidgets::ForgetTimeZones();
        break;
    case WM_SHOWWINDOW:
        if (!wParam)
            ScheduleAppearanceRefresh(500);
        break;
    case WM_ACTIVATEAPP:
        OnActivateApp(wParam != 0, static_cast<DWORD>(lParam));
        break;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            int kind = moveKind;
            if (splitterDrag)
                kind = splitterKind;
            else if (!moving) {
                POINT point;
                GetCursorPos(&point);
                ScreenToClient(hwnd, &point);
                kind = HitAt(point);
            }
            const wchar_t* cursor = CursorFor(kind);
            // Over no sizing zone the cursor shows work going on in the background.
            if (cursor == IDC_ARROW && ProgramsView::Busy())
                cursor = IDC_APPSTARTING;
            SetCursor(LoadCursorW(nullptr, cursor));
            return 1;
        }
        break;
    case WM_DISPLAYCHANGE:
        PlvPayloads::PostCommand(hwnd, MsgScreensChanged);
        break;
    case WM_WTSSESSION_CHANGE:
        if (wParam == WTS_CONSOLE_CONNECT || wParam == WTS_REMOTE_CONNECT)
            PlvPayloads::PostCommand(hwnd, MsgScreensChanged);
        break;
    case WM_DPICHANGED:
        OnDpiChanged(reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_DELETE && PlvList::ForwardWinKey(VK_DELETE))
            return 0;
        if (wParam == VK_ESCAPE) {
            // The first that applies: a bottom panel drag, a splitter drag, a move, the lists.
            if (PlvTabs::EndDrag(*this))
                return 0;
            if (splitterDrag)
                EndSplitterDrag(true);
            else if (moving)
                EndMove(true);
            else if (!PlvList::CancelOneLevel())
                PostMessageW(hwnd, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_KEYMENU && swallowKeyMenu) {
            swallowKeyMenu = false;
            return 0;
        }
        break;
    case WM_TIMER:
        if (wParam == TimerFollowStart) {
            if (IsWindowVisible(hwnd))
                FollowStartButton();
            else
                PrepareShow();
            return 0;
        }
        if (wParam == TimerShownLine) {
            WriteShownLine();
            return 0;
        }
        if (wParam == TimerNameScroll) {
            PlvTabs::OnNameScrollTimer(*this);
            return 0;
        }
        if (wParam == TimerRenewFocus) {
            KillTimer(hwnd, TimerRenewFocus);
            if (searchBox.historyEdit && GetActiveWindow() == hwnd && GetFocus() == searchBox.historyEdit) {
                // The combo box selects its whole text when its edit takes the focus, and the next
                // letter would replace what the user has typed since the show: the caret stays.
                DWORD start = 0, end = 0;
                SendMessageW(searchBox.historyEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                             reinterpret_cast<LPARAM>(&end));
                SetFocus(nullptr);
                SetFocus(searchBox.historyEdit);
                SendMessageW(searchBox.historyEdit, EM_SETSEL, start, end);
            }
            return 0;
        }
        if (wParam == TimerAppearance) {
            OnAppearanceTimer();
            return 0;
        }
        if (wParam == TimerHostWatchdog) {
            KillTimer(hwnd, TimerHostWatchdog);
            HostWatchdog();
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        OnMouseMove({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONDOWN:
        OnLeftButtonDown({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONUP:
        if (PlvTabs::PressOrDragUnderWay(*this)) {
            PlvTabs::FinishDrag(*this, true, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        } else if (splitterDrag) {
            EndSplitterDrag(false);
        } else if (moving) {
            MoveStep();
            EndMove(false);
        } else {
            OnLeftButtonUp({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        }
        return 0;
    case WM_RBUTTONDOWN:
        // A right press only ends a drag of the bottom panel; its release opens no menu then.
        if (PlvTabs::EndDrag(*this)) {
            PlvList::SwallowNextRightUp();
            return 0;
        }
        (void)PlvList::IsSwallowedRightUp(WM_RBUTTONDOWN);
        break;
    case WM_RBUTTONUP:
        if (!PlvList::IsSwallowedRightUp(WM_RBUTTONUP))
            OnRightButtonUp({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case MsgBottomPanelDrop:
        return PlvTabs::OnDropMessage(*this, wParam, lParam);
    case MsgNewCollectionFromDrop:
        PlvTabs::OnNewCollectionFromDrop(*this);
        return 0;
    case MsgUndoLastMove:
        PlvTabs::UndoLastMove(*this);
        return 0;
    case MsgStripDrop:
        PlvTabs::OnStripDropMessage(*this);
        return 0;
    case WM_CAPTURECHANGED:
        if (pressedKind != 0 && reinterpret_cast<HWND>(lParam) != hwnd) {
            pressedKind = 0; // the press of a control ends without a click
            pressedIndex = -1;
            return 0;
        }
        if (PlvTabs::PressOrDragUnderWay(*this)) {
            if (reinterpret_cast<HWND>(lParam) != hwnd)
                (void)PlvTabs::EndDrag(*this);
        } else if (splitterDrag)
            EndSplitterDrag(true);
        else
            EndMove(false);
        return 0;
    case WM_MOUSELEAVE:
        trackingMouse = false;
        if (!moving && !splitterDrag) {
            SetHoverCorner(0);
            SetHover(0, -1);
            PlvTabs::SetHotEntry(*this, -1);
        }
        return 0;
    case MsgHideUnlessPinned:
        if (!IsPinned(floating)) {
            RememberBeforeHide();
            Hide();
        }
        return 0;
    case PlvLaunch::MsgStarted:
        OnSearchStarted(wParam != 0);
        return 0;
    case WM_COMMAND:
        // A control's notification is the search box's or nothing; a command comes without one.
        if (lParam)
            (void)OnSearchCommand(LOWORD(wParam), HIWORD(wParam));
        else
            OnCommand(LOWORD(wParam), false);
        return 0;
    case WM_MENUSELECT:
        OnMenuSelect(reinterpret_cast<HMENU>(lParam), LOWORD(wParam), HIWORD(wParam));
        break;
    case WM_EXITMENULOOP:
        OnMenuSelect(nullptr, 0, 0xFFFF);
        break;
    case WM_MENURBUTTONUP:
        // A right-button release on a power action picks its timer instead; the dialog opens
        // once the menu has closed.
        if (powerMenu && reinterpret_cast<HMENU>(lParam) == powerMenu) {
            const UINT id = GetMenuItemID(powerMenu, static_cast<int>(wParam));
            if (id >= 401 && id <= 409) {
                timerPick = static_cast<int>(id) - 400;
                EndMenu();
            }
        }
        break;
    case WM_DRAWITEM:
        if (lParam && searchBox.DrawModeItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)))
            return TRUE;
        break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        if (HBRUSH brush = SearchColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)))
            return reinterpret_cast<LRESULT>(brush);
        break;
    case MsgScreensChanged:
        OnScreensChanged();
        return 0;
    case MsgAppearanceChanged:
        RefreshAppearance();
        return 0;
    case MsgBackgroundsDecoded:
        TakeDecodedBackgrounds(lParam);
        return 0;
    case MsgPicturesDecoded:
        // The user's tile is made again from the picture decoded meanwhile.
        if (userPicture) {
            DeleteObject(userPicture);
            userPicture = nullptr;
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case MsgOpenAppearance:
        OpenSettings(1);
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        PlvList::OnWheel(GET_WHEEL_DELTA_WPARAM(wParam), message == WM_MOUSEHWHEEL);
        return 0;
    case PlvList::MsgListClicked:
        // A press in a list: its zone, set directly so that the list keeps its own rows.
        keyZone = wParam == 2 ? 4 : wParam == 3 ? 5 : 3;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case PlvList::MsgClearSearchHead:
        ClearSearchText();
        if (searchBox.historyEdit)
            SetFocus(searchBox.historyEdit);
        return 0;
    case PlvList::MsgLeftPanelChanged:
        // The rows' own width decides the panel's width again.
        if (!ForgetLeftWidth())
            PlvLog::Print("menu", "left panel: the user's width could not be forgotten");
        leftWidthUser = -1;
        PlvTabs::Reload(*this);
        ApplyLayout();
        // A row more leaves the left widgets less room: the window grows so that none goes undrawn.
        GrowForRoom();
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case PlvList::MsgRecentPlaceChanged:
        FitRightColumn(static_cast<int>(wParam));
        return 0;
    case PlvList::MsgListsChanged:
        PlvTabs::Reload(*this);
        // The list may have left a collection that is gone: the window follows it.
        if (PlvList::CurrentPlace() != currentPlace) {
            currentPlace = PlvList::CurrentPlace();
            if (PlvTabs::CurrentIndex(*this) < 0)
                currentPlace.clear();
        }
        ReapplySearch();
        FitFirstStart();
        FitWidthToPrograms();
        ApplyLayout();
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case MsgRunPowerForced:
        RunPowerForced(static_cast<int>(wParam), lParam != 0);
        return 0;
    case MsgWidgetsChanged:
        FitRightColumn(rightColumnWidth);
        GrowForRoom();
        return 0;
    case MsgWidgetClicked:
        SetKeyZone(static_cast<int>(PlvKeyNav::Pane::Widgets), static_cast<int>(wParam));
        return 0;
    case MsgStartDrag:
        if (!moving && !splitterDrag && GetKeyState(VK_LBUTTON) < 0)
            BeginMove(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void MainWindow::OnActivateApp(bool active, DWORD threadId)
{
    if (floating || active || !IsWindowVisible(hwnd) || IsPinned(false))
        return;
    // A window of this process (a dialog, a pop-up list) coming forward keeps the menu open; a
    // thread that cannot be asked counts as another program's.
    DWORD process = 0;
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, threadId);
    if (thread) {
        process = GetProcessIdOfThread(thread);
        CloseHandle(thread);
    }
    if (process != GetCurrentProcessId())
        Hide();
}

void MainWindow::OnDpiChanged(const RECT* suggested)
{
    int old = dpi;
    dpi = WindowDpi(hwnd);
    EndSplitterDrag(true);
    if (old > 0 && old != dpi) {
        for (int* size : {&leftWidthUser, &recentWidthUser, &widgetsHeightUser}) {
            if (*size >= 0)
                *size = MulDiv(*size, dpi, old);
        }
    }
    if (!moving && !placingWindow && suggested)
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    RefreshSearchTheme();
    ApplyLayout();
    InvalidateRect(hwnd, nullptr, FALSE);
}

void MainWindow::Destroyed()
{
    KillTimer(hwnd, TimerFollowStart);
    KillTimer(hwnd, TimerAppearance);
    KillTimer(hwnd, TimerRenewFocus);
    // A picture still being decoded ends alone: its post finds no window.
    PlvBackgrounds::SetDecodeWindow(nullptr, 0);
    if (!floating) {
        KillTimer(hwnd, TimerHostWatchdog);
        PlvHook::Disconnect();
        PlvLog::Print("menu", "window closed");
    }
    // A window that never became a target gives an error here that changes nothing.
    (void)PlvDragDrop::Revoke(hwnd);
    WTSUnRegisterSessionNotification(hwnd);
    PlvHotkeys::DestroyHotkeyWindow();
    PlvHotkeys::SetMainWindow(nullptr);
    PlvWidgets::SetRoomCheck(nullptr);
    PlvWidgets::DestroyPanes();
    PlvList::DestroyLists();
    PlvLeftPanel::SetLooksArrived(nullptr);
    PlvLaunch::SetMainWindow(nullptr);
    PlvPayloads::PurgeWindow(hwnd);
    if (editBrush) {
        DeleteObject(editBrush);
        editBrush = nullptr;
    }
    if (userPicture) {
        DeleteObject(userPicture);
        userPicture = nullptr;
    }
    if (!IsIconic(hwnd))
        SavePlace();
    PostQuitMessage(0);
}
