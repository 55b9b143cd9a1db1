// Room for the widgets and the footer's buttons: the window's size is fitted once at the first
// start, so whatever makes a pane need more room later (a widget added or moved, its settings, a
// countdown, a larger font, a row of the left panel) would leave widgets undrawn, and a larger
// font would leave footer buttons out. The window grows for them instead, and a change that would
// leave a widget undrawn however tall the window is asks the window first (PlvWidgets' room check).
#include "app/MainWindow.h"

#include "app/MainBottom.h"
#include "base/Log.h"
#include "base/Screen.h"
#include "listview/LeftPanel.h"
#include "listview/ListWindow.h"
#include "listview/Metrics.h"
#include "panels/Recent.h"
#include "programs/ListSettings.h"
#include "widgets/WidgetList.h"
#include "widgets/ui/Panes.h"

#include <algorithm>

namespace {

// Every id of wanted is among drawn.
bool Holds(const std::vector<std::wstring>& drawn, const std::vector<std::wstring>& wanted)
{
    return std::all_of(wanted.begin(), wanted.end(), [&](const std::wstring& id) {
        return std::find(drawn.begin(), drawn.end(), id) != drawn.end();
    });
}

} // namespace

// The window's layouts at one client width with what stands now, and what they draw: the inputs
// are read once for the many heights a search tries.
struct MainWindow::RoomProbe {
    RoomProbe(const MainWindow& window, int width)
        : window(window), width(width), slotTexts(PlvTabs::SlotTexts(window)),
          inputs(MainLayout::ReadInputs(window.dpi, false)), foldersBand(PlvList::FoldersBandNow(window.dpi))
    {
    }

    MainLayout At(int w, int height) const
    {
        return MainLayout::Compute(w, height, window.dpi, window.leftWidthUser, &slotTexts, window.recentWidthUser,
                                   window.widgetsHeightUser, inputs);
    }
    std::vector<std::wstring> DrawnAt(int height) const
    {
        return MainLayout::DrawnWidgets(At(width, height), window.dpi, foldersBand);
    }
    // Every footer button placed at a client width.
    bool FooterWholeAt(int w, int height) const
    {
        return At(w, height).FooterButtons.size() == inputs.footerButtons.size();
    }
    // Every footer label and the recent list's title whole at a client width.
    bool TextsWholeAt(int w, int height) const { return At(w, height).TextsWhole; }

    const MainWindow& window;
    int width;
    std::vector<std::wstring> slotTexts;
    MainLayout::Inputs inputs;
    int foldersBand;
};

int MainWindow::RightColumnWidthToCome() const
{
    const bool recent = PlvRecent::ShownOnRight();
    const bool widgets = PlvWidgets::SideHasWidgets(1);
    if (!recent && !widgets)
        return 0;
    int natural = recent ? RecentColumnWidth(dpi) : 0;
    if (widgets)
        natural = std::max(natural, PlvWidgets::AutoWidth(dpi));
    if (recent && widgets)
        natural = std::max(natural, MainLayout::RecentTitleWidth(dpi));
    return std::max(PlvScreen::Scale(80, dpi), recentWidthUser >= 0 ? recentWidthUser : natural);
}

RECT MainWindow::LockedWidthRect(const RECT& window, const RECT& client, const RECT& workArea) const
{
    const std::vector<std::wstring> slotTexts = PlvTabs::SlotTexts(*this);
    const int clientWidth =
        MainLayout::WidthForProgramsColumn(client.right, client.bottom, dpi, leftWidthUser,
                                           PlvList::MainListVerticalWidth(dpi), &slotTexts, recentWidthUser);
    return ResizedInWorkArea(window, workArea, clientWidth + (window.right - window.left) - client.right, dpi);
}

int MainWindow::ClientWidthToCome(const RECT& window, const RECT& client, const RECT& workArea) const
{
    RECT fitted = PlvSettings::WidthLocked()
                      ? LockedWidthRect(window, client, workArea)
                      : RightColumnFit(window, workArea, RightColumnSpan(std::max(rightColumnWidth, 0), dpi),
                                       RightColumnSpan(RightColumnWidthToCome(), dpi), dpi);
    return (fitted.right - fitted.left) - ((window.right - window.left) - client.right);
}

std::vector<std::wstring> MainWindow::UndrawableWidgets(const RECT& workArea) const
{
    RECT window = {}, client = {};
    if (!hwnd || !GetWindowRect(hwnd, &window) || !GetClientRect(hwnd, &client))
        return {};
    const RoomProbe probe(*this, ClientWidthToCome(window, client, workArea));
    const int frame = (window.bottom - window.top) - client.bottom;
    const int most = std::min(static_cast<int>(workArea.bottom - workArea.top), PlvScreen::MaxWindowSide) - frame;
    const std::vector<std::wstring> best = probe.DrawnAt(std::max(most, static_cast<int>(client.bottom)));
    std::vector<std::wstring> undrawable;
    for (const PlvWidgets::ListEntry& entry : PlvWidgets::ReadList()) {
        if (std::find(best.begin(), best.end(), entry.id) == best.end())
            undrawable.push_back(entry.id);
    }
    return undrawable;
}

bool MainWindow::HoldsAllAt(int width, int height, const RECT& workArea) const
{
    RECT window = {};
    if (!hwnd || !GetWindowRect(hwnd, &window))
        return false;
    RECT client = {};
    GetClientRect(hwnd, &client);
    const RoomProbe probe(*this, width);
    const int frame = (window.bottom - window.top) - client.bottom;
    const int most = std::min(static_cast<int>(workArea.bottom - workArea.top), PlvScreen::MaxWindowSide) - frame;
    const int mostW = std::min(static_cast<int>(workArea.right - workArea.left), PlvScreen::MaxWindowSide) -
                      ((window.right - window.left) - client.right);
    // The texts count where a window as wide as the screen allows would show them whole.
    const bool texts = PlvSettings::WidthLocked() || probe.TextsWholeAt(width, height) ||
                       !probe.TextsWholeAt(std::max(mostW, width), height);
    return texts && probe.FooterWholeAt(width, height) &&
           Holds(probe.DrawnAt(height), probe.DrawnAt(std::max(most, height)));
}

void MainWindow::GrowForRoom()
{
    if (!hwnd || moving || splitterDrag || IsIconic(hwnd) || IsZoomed(hwnd))
        return;
    RECT window = {}, client = {};
    HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetWindowRect(hwnd, &window) || !GetClientRect(hwnd, &client) || !GetMonitorInfoW(monitor, &info))
        return;
    const int frameW = (window.right - window.left) - client.right;
    const int frameH = (window.bottom - window.top) - client.bottom;
    const int mostW = std::min(static_cast<int>(info.rcWork.right - info.rcWork.left), PlvScreen::MaxWindowSide);
    const int mostH = std::min(static_cast<int>(info.rcWork.bottom - info.rcWork.top), PlvScreen::MaxWindowSide);
    RoomProbe probe(*this, client.right);
    // Wider first, for the footer's labels and the recent list's title where the screen has the room
    // for them whole (a locked width follows the programs list instead), else for footer buttons not
    // even their glyphs alone find room for: the widgets' heights do not follow the width.
    const int step = PlvScreen::Scale(16, dpi);
    const bool texts = !PlvSettings::WidthLocked();
    const bool footerWhole = probe.FooterWholeAt(client.right, client.bottom);
    if ((texts && !probe.TextsWholeAt(client.right, client.bottom)) || !footerWhole) {
        const int whole =
            !texts ? -1
                   : MainLayout::SmallestWholeHeight(client.right + 1, mostW - frameW, step,
                                                     [&](int w) { return probe.TextsWholeAt(w, client.bottom); });
        if (whole > 0) {
            probe.width = whole;
        } else if (!footerWhole) {
            const int wider = MainLayout::SmallestWholeHeight(client.right + 1, mostW - frameW, step, [&](int w) {
                return probe.FooterWholeAt(w, client.bottom);
            });
            probe.width = wider > 0 ? wider : std::max(static_cast<int>(client.right), mostW - frameW);
        }
    }
    // Then tall enough for every widget the window can draw at all; one that no height holds is
    // reached from the menus, and the action that made it so was refused or kept by the user.
    const std::vector<std::wstring> best = probe.DrawnAt(std::max(mostH - frameH, static_cast<int>(client.bottom)));
    auto holds = [&](int height) { return Holds(probe.DrawnAt(height), best); };
    int height = client.bottom;
    if (!holds(height)) {
        height = MainLayout::SmallestWholeHeight(client.bottom + 1, mostH - frameH, PlvList::RowHeight(dpi), holds);
        if (height < 0)
            height = std::max(static_cast<int>(client.bottom), mostH - frameH);
    }
    if (probe.width == client.right && height == client.bottom)
        return;
    const int width = probe.width + frameW;
    const int windowHeight = height + frameH;
    RECT rect = window;
    if (attachedToStart) {
        PlaceOnMonitor(rect, monitor, width, windowHeight);
    } else {
        // A window the user put elsewhere keeps its top left corner unless it would leave the work area.
        rect = ResizedInWorkArea(window, info.rcWork, width, dpi);
        rect.bottom = rect.top + windowHeight;
        const LONG below = std::max(0L, rect.bottom - info.rcWork.bottom);
        rect.top -= below;
        rect.bottom -= below;
    }
    SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    PlvLog::Print("menu", "grown to %ldx%ld for the widgets and the footer", rect.right - rect.left,
                  rect.bottom - rect.top);
    SavePlace();
}
