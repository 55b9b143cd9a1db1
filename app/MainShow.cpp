// Showing and hiding the window: the parts of each are timed, and a show or hide that keeps the
// user waiting 300 ms or more is logged with what took the time.
#include "app/MainWindow.h"

#include "base/Log.h"
#include "base/ShowPhases.h"
#include "integration/Hotkeys.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "widgets/ui/Panes.h"

#include <optional>
#include <string>

namespace {

constexpr UINT ShownLineDelayMs = 200;

// Milliseconds since the tick, the tick then moved on to now.
unsigned long Lap(DWORD& tick)
{
    DWORD now = GetTickCount();
    unsigned long part = now - tick;
    tick = now;
    return part;
}

// The box goes into the window's band and comes in front. Windows keeps a window's own boxes
// above it, but a box opened before the menu turned topmost would stay below it.
bool BringBoxToFront(HWND window, HWND box)
{
    const bool topmost = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    SetWindowPos(box, topmost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return SetForegroundWindow(box) && GetForegroundWindow() == box;
}

} // namespace

HWND MainWindow::OpenModalBox(HWND window)
{
    // Only a modal box disables its owner: a modeless window of the menu's never stands in for it.
    if (!window || IsWindowEnabled(window))
        return nullptr;
    // A box opened from a dialog of the menu's disables that dialog in turn: the innermost one
    // takes the keys. The chain is short; the bound only guards against an ownership loop.
    HWND box = window;
    for (int depth = 0; depth < 8 && box && !IsWindowEnabled(box); depth++) {
        HWND next = GetLastActivePopup(box);
        if (!next || next == box || !IsWindowVisible(next))
            return nullptr;
        box = next;
    }
    return box && box != window && IsWindowEnabled(box) ? box : nullptr;
}

bool MainWindow::Show()
{
    if (!hwnd)
        return false;
    DWORD tick = GetTickCount();
    const DWORD began = tick;
    bool hidden = !IsWindowVisible(hwnd) || IsIconic(hwnd);
    if (hidden && !PlvShowPhases::Open())
        PlvShowPhases::Begin(PlvShowPhases::NowMs());
    std::optional<PlvShowPhases::Part> part(PlvShowPhases::Prepare);
    // A menu shown over its own modal box would sit disabled in front of it and look frozen: the
    // box comes to the front instead. Looked for first, while the box is still the last active.
    const HWND box = OpenModalBox(hwnd);

    // Every show from hidden starts on the programs, not on a collection or folder left open.
    if (hidden && (!currentPlace.empty() || !PlvList::CurrentPlace().empty() || PlvList::FolderViewOpen())) {
        currentPlace.clear();
        bottom.currentId.clear();
        if (!PlvTabs::WriteCurrent(L""))
            PlvLog::Print("menu", "bottom panel: Current could not be cleared");
        PlvList::ShowPlace(L"");
        ApplyLayout();
    }
    // Keys another program has let go of since the last show are taken now.
    if (hidden)
        PlvHotkeys::RegisterAll();
    unsigned long programs = Lap(tick);

    if (hidden)
        FollowStartButton();
    unsigned long place = Lap(tick);

    part.reset();
    part.emplace(PlvShowPhases::Window);
    ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : box ? SW_SHOWNA : SW_SHOW);
    unsigned long window = Lap(tick);

    MenuShownChanged(true);
    // Shown from hidden and brought to the front, the window is already at the top of the band
    // it was left in: it is restacked only to change band, or when it could not come in front.
    const bool sameBand = hidden && zOrderBand == (WantsTopmost(floating) ? 1 : 0);
    if (!sameBand)
        ApplyZOrder();
    unsigned long widgets = Lap(tick);

    bool front = box ? BringBoxToFront(hwnd, box) : SetForegroundWindow(hwnd) && GetForegroundWindow() == hwnd;
    if (sameBand && !front)
        ApplyZOrder();
    unsigned long foreground = Lap(tick);

    if (GetTickCount() - began >= 300)
        PlvLog::Print("menu", "show slow: programs %lu, place %lu, window %lu, widgets %lu, front %lu ms", programs,
                      place, window, widgets, foreground);
    // The keyboard stays with the box: a focus in the window would activate it over the box.
    if (!box)
        FocusSearch();
    part.reset();
    // Timer messages wait behind the window's paints, and the delay passes a show's first paint.
    shownLine = front ? 1 : 0;
    SetTimer(hwnd, TimerShownLine, ShownLineDelayMs, nullptr);
    return front;
}

void MainWindow::WriteShownLine()
{
    if (hwnd)
        KillTimer(hwnd, TimerShownLine);
    if (shownLine < 0)
        return;
    PlvLog::Print("menu", "shown front=%d", shownLine);
    shownLine = -1;
}

void MainWindow::PrepareShow()
{
    // Only a window that follows the Start button looks for it when it shows.
    if (!hwnd || !attachedToStart || IsIconic(hwnd))
        return;
    RECT rect;
    if (!GetWindowRect(hwnd, &rect))
        return;
    // Looked up again before the cached button runs out between two ticks, so that a show never
    // waits for a lookup (through UI Automation on Windows 11, the slowest part of a show).
    HWND taskbar = PlvScreen::TaskbarOfMonitor(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST));
    (void)PlvScreen::RefreshStartButtonAhead(taskbar, 2 * FollowStartMs);
    // The hidden window already stands where the next show puts it.
    FollowStartButton();
}

void MainWindow::Hide()
{
    if (!hwnd)
        return;
    WriteShownLine();
    DWORD tick = GetTickCount();
    const DWORD began = tick;

    ClearSearchText();
    unsigned long search = Lap(tick);

    // A menu hidden while another window was active still has its pop-ups and ticked rows: the
    // next show starts without them.
    PlvList::CancelAll();
    unsigned long submenus = Lap(tick);

    if (floating) {
        ShowWindow(hwnd, SW_MINIMIZE);
    } else {
        ShowWindow(hwnd, SW_HIDE);
        MenuShownChanged(false);
    }
    unsigned long window = Lap(tick);

    if (GetTickCount() - began >= 300)
        PlvLog::Print("menu", "hide slow: search %lu, submenus %lu, window %lu ms", search, submenus, window);
    // Written once the menu is out of the way, so that the show it describes is not slowed.
    const std::string phases = PlvShowPhases::TakeLine();
    if (!phases.empty())
        PlvLog::Print("menu", "show took: %s", phases.c_str());
}

void MainWindow::MenuShownChanged(bool shown)
{
    // The widget panes fetch and tick actively only while the menu is seen.
    PlvWidgets::SetMenuShown(shown);
}

void MainWindow::FocusSearch()
{
    if (searchBox.historyEdit)
        SetFocus(searchBox.historyEdit);
    else if (GetForegroundWindow() == hwnd)
        SetFocus(hwnd);
    SetKeyZone(0, -1);
}

void MainWindow::ClearSearchText()
{
    // Clearing the text also brings the programs back in place of the results.
    if (!searchBox.Text().empty())
        searchBox.OnKey(VK_ESCAPE);
}
