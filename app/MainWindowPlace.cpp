// The live window's place: showing and hiding, z-order, following the Start button, saving the
// place, screen changes, the Pin and On top toggles, and moves and resizes by the mouse.
#include "app/MainWindow.h"

#include "app/MainBottom.h"
#include "appearance/Backgrounds.h"
#include "base/App.h"
#include "base/Lang.h"
#include "base/Log.h"
#include "base/Places.h"
#include "base/Settings.h"
#include "listview/LeftPanel.h"
#include "listview/Metrics.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "programs/ListSettings.h"

namespace {

bool TopLeftIsMenuPlace(HWND window, const RECT& rect)
{
    const PlvScreen::Desktop& desktop = PlvScreen::SystemDesktop();
    PlvScreen::TaskbarGeometry geometry;
    if (!desktop.Geometry(desktop.FromRect(rect, MONITOR_DEFAULTTONEAREST), geometry))
        return false;
    POINT origin = PlvScreen::MenuOrigin(geometry, rect.right - rect.left, rect.bottom - rect.top);
    (void)window;
    return origin.x == rect.left && origin.y == rect.top;
}

} // namespace

bool MainWindow::WantsTopmost(bool floating)
{
    return IsOnTop(floating) || (!floating && !IsPinned(false));
}

void MainWindow::ApplyZOrder()
{
    if (!hwnd || !IsWindowVisible(hwnd))
        return;
    bool topmost = WantsTopmost(floating);
    SetWindowPos(hwnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    zOrderBand = topmost ? 1 : 0;
}

bool MainWindow::SameScreenLayout() const
{
    return PlvPlaces::ScreenLayoutKey() == screenLayout;
}

void MainWindow::FollowStartButton()
{
    if (!hwnd || !attachedToStart || moving || splitterDrag || IsIconic(hwnd) || !SameScreenLayout())
        return;
    RECT rect;
    if (!GetWindowRect(hwnd, &rect))
        return;
    const PlvScreen::Desktop& desktop = PlvScreen::SystemDesktop();
    PlvScreen::TaskbarGeometry geometry;
    if (!desktop.Geometry(desktop.FromRect(rect, MONITOR_DEFAULTTONEAREST), geometry) || !geometry.HasStart)
        return;
    POINT target = PlvScreen::MenuOrigin(geometry, rect.right - rect.left, rect.bottom - rect.top);
    if (target.x == rect.left && target.y == rect.top)
        return;
    SetWindowPos(hwnd, nullptr, target.x, target.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlvLog::Print("menu", "followed the Start button to %ld,%ld", target.x, target.y);
    SavePlace();
}

void MainWindow::SavePlace()
{
    if (!hwnd || placeFrozen || !SameScreenLayout())
        return;
    RECT rect;
    if (!GetWindowRect(hwnd, &rect))
        return;
    std::wstring key = PlaceKey(floating);
    // A failed write keeps the place for this run only; nothing to tell the user.
    (void)PlvSettings::WriteDword(key.c_str(), L"Left", static_cast<DWORD>(rect.left));
    (void)PlvSettings::WriteDword(key.c_str(), L"Top", static_cast<DWORD>(rect.top));
    (void)PlvSettings::WriteDword(key.c_str(), L"Width", static_cast<DWORD>(rect.right - rect.left));
    (void)PlvSettings::WriteDword(key.c_str(), L"Height", static_cast<DWORD>(rect.bottom - rect.top));
}

void MainWindow::OnScreensChanged()
{
    if (!hwnd)
        return;
    std::wstring now = PlvPlaces::ScreenLayoutKey();
    if (now == screenLayout)
        return;
    EndMove(true);
    EndSplitterDrag(true);
    int adopted = 0;
    int adoption = PlvPlaces::AdoptOldPlaces(now, &adopted);
    screenLayout = now;
    bool found = false;
    RECT start = StartRect(floating, &found);
    unsigned stored = 0;
    leftWidthUser = ReadLeftWidthUser(floating, stored) ? MulDiv(static_cast<int>(stored), dpi, 96) : -1;
    recentWidthUser = ReadRecentWidthUser(floating, stored) ? MulDiv(static_cast<int>(stored), dpi, 96) : -1;
    widgetsHeightUser = ReadWidgetsHeightUser(floating, stored) ? MulDiv(static_cast<int>(stored), dpi, 96) : -1;
    placingWindow = true;
    SetWindowPos(hwnd, nullptr, start.left, start.top, start.right - start.left, start.bottom - start.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    placingWindow = false;
    PlvLog::Print("menu", "screens now %s: %s, old places %s (%d values)", PlvLog::Utf8(screenLayout).c_str(),
                  found ? "its saved place" : "the default", PlvPlaces::AdoptResultName(adoption), adopted);
    ApplyLayout();
    InvalidateRect(hwnd, nullptr, FALSE);
    fitPending = !found;
    widthPending = found;
    FitFirstStart();
    FitWidthToPrograms();
    attachedToStart = IsAttachedToStart(floating);
    FollowStartButton();
}

void MainWindow::FitFirstStart()
{
    if (!hwnd || !fitPending || moving || splitterDrag || PlvSettings::WidthLocked())
        return;
    std::vector<int32_t> names;
    std::vector<bool> folders;
    // Until the programs have been read there is nothing to fit to: the next change of the lists asks again.
    if (!PlvList::MeasureMainNames(dpi, names, folders))
        return;
    fitPending = false;
    if (names.empty())
        return;
    HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info))
        return;
    const std::vector<std::wstring> slotTexts = PlvTabs::SlotTexts(*this);
    // The Windows Folders band with the recent rows the user asked for, as fitsize counts it.
    const int foldersBand = PlvList::FoldersBandNow(dpi);
    const FirstStartFit fit = MainLayout::FirstStart(names, folders, dpi, info.rcWork, leftWidthUser, &slotTexts,
                                                     recentWidthUser, foldersBand);
    RECT rect = {};
    PlaceOnMonitor(rect, monitor, fit.size.cx, fit.size.cy);
    SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOACTIVATE | SWP_NOZORDER);
    PlvLog::Print("menu", "first start: %ldx%ld fitted (%s)", fit.size.cx, fit.size.cy,
                  fit.fitted ? "no scrolling" : "the work area");
    SavePlace();
    // A size that does not hold everything the window shows (no height showed the programs, the left
    // rows and the widgets at once) grows for what it left out, as far as the screen allows.
    GrowForRoom();
}

void MainWindow::FitWidthToPrograms()
{
    if (!hwnd || !widthPending || moving || splitterDrag || IsIconic(hwnd) || IsZoomed(hwnd))
        return;
    std::vector<int32_t> names;
    std::vector<bool> folders;
    // Until the programs have been read there is nothing to fit to: the next change of the lists asks again.
    if (!PlvList::MeasureMainNames(dpi, names, folders))
        return;
    widthPending = false;
    // A locked width follows the programs list's one column already.
    if (names.empty() || PlvSettings::WidthLocked())
        return;
    RECT window = {}, client = {};
    HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetWindowRect(hwnd, &window) || !GetClientRect(hwnd, &client) || !GetMonitorInfoW(monitor, &info))
        return;
    // The place was saved in another language, or before the left panel's or the bottom panel's
    // texts grew: the columns may need more than it gives the programs list now.
    const std::vector<std::wstring> slotTexts = PlvTabs::SlotTexts(*this);
    const int need = MainLayout::ProgramsColumnsWidth(names, folders, client.bottom, dpi, leftWidthUser, &slotTexts,
                                                      recentWidthUser, MainLayout::ReadInputs(dpi, false),
                                                      PlvList::MetricsFor(dpi));
    const int frameW = (window.right - window.left) - client.right;
    const int most = std::min(static_cast<int>(info.rcWork.right - info.rcWork.left), PlvScreen::MaxWindowSide);
    const int width = std::min(need + frameW, most);
    if (width <= window.right - window.left) {
        PlvLog::Print("menu", "programs' columns: %d px wide, the window keeps %ld px", need + frameW,
                      window.right - window.left);
        return;
    }
    RECT rect = window;
    if (attachedToStart)
        PlaceOnMonitor(rect, monitor, width, window.bottom - window.top);
    else
        rect = ResizedInWorkArea(window, info.rcWork, width, dpi);
    SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOACTIVATE | SWP_NOZORDER);
    SavePlace();
    PlvLog::Print("menu", "programs' columns: %d px wide, the window widened to %ldx%ld", need + frameW,
                  rect.right - rect.left, rect.bottom - rect.top);
}

namespace {

void WarnNotSaved(HWND window)
{
    MessageBoxW(window, PlvLang::Translate(L"The setting could not be saved in the registry; nothing was changed."),
                PlvApp::ProductName, MB_ICONWARNING);
}

} // namespace

void MainWindow::ToggleOnTop()
{
    if (!SaveOnTop(floating, !IsOnTop(floating)))
        WarnNotSaved(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
    ApplyZOrder();
}

void MainWindow::TogglePin()
{
    if (!SavePin(floating, !IsPinned(floating)))
        WarnNotSaved(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
    ApplyZOrder();
}

void MainWindow::BeginMove(int kind)
{
    if (!hwnd)
        return;
    PlvList::CancelAll();
    moving = true;
    moveKind = kind;
    DWORD position = GetMessagePos();
    moveStartCursor = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    GetWindowRect(hwnd, &moveStartRect);
    SetCapture(hwnd);
}

void MainWindow::MoveStep()
{
    if (!moving)
        return;
    DWORD position = GetMessagePos();
    POINT cursor = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    RECT rect = DragRect(moveKind, moveStartRect, moveStartCursor, cursor, dpi);
    SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateWindow(hwnd);
}

void MainWindow::EndMove(bool cancel)
{
    if (!moving)
        return;
    moving = false;
    int kind = moveKind;
    if (cancel)
        SetWindowPos(hwnd, nullptr, moveStartRect.left, moveStartRect.top, moveStartRect.right - moveStartRect.left,
                     moveStartRect.bottom - moveStartRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (GetCapture() == hwnd)
        ReleaseCapture();
    moveKind = 0;
    // A locked width follows the programs list, and a move may have brought the window onto a
    // monitor whose work area no longer holds that width.
    if (kind != 0 || PlvSettings::WidthLocked()) {
        ApplyLayout();
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    if (!cancel) {
        if (kind != 0) {
            FollowStartButton();
        } else {
            RECT rect;
            const PlvScreen::Desktop& desktop = PlvScreen::SystemDesktop();
            PlvScreen::TaskbarGeometry geometry;
            if (GetWindowRect(hwnd, &rect) &&
                desktop.Geometry(desktop.FromRect(rect, MONITOR_DEFAULTTONEAREST), geometry)) {
                attachedToStart = TopLeftIsMenuPlace(hwnd, rect);
                if (!placeFrozen && SameScreenLayout())
                    (void)PlvSettings::WriteDword(PlaceKey(floating).c_str(), L"AttachedToStart",
                                                  attachedToStart ? 1 : 0);
            }
        }
    }
    SavePlace();
}
