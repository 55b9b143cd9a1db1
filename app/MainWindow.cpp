// The main window object: its class, its creation in floating and menu mode, and the way every
// message reaches the object.
#include "app/MainWindow.h"

#include "app/MainBottom.h"
#include "appearance/Backgrounds.h"
#include "appearance/Theme.h"
#include "base/App.h"
#include "base/Lang.h"
#include "base/Log.h"
#include "base/Places.h"
#include "integration/HookPipe.h"
#include "integration/Hotkeys.h"
#include "launch/Launch.h"
#include "listview/DragDrop.h"
#include "listview/Keys.h"
#include "listview/LeftPanelList.h"
#include "listview/ListWindow.h"
#include "listview/Results.h"
#include "widgets/ui/Panes.h"

#include <commctrl.h>
#include <wtsapi32.h>

#include <random>

namespace {

bool StripDropCallback(void* window, int code, POINTL point, const std::vector<CollectionSource>& sources)
{
    return PlvTabs::OnStripDrop(static_cast<MainWindow*>(window), code, POINT{point.x, point.y}, sources);
}

int ScaleUserSize(bool have, unsigned value, int dpi)
{
    if (!have)
        return -1;
    return MulDiv(static_cast<int>(value), dpi <= 0 ? 96 : dpi, 96);
}

// Per-monitor awareness, so that the window is laid out for the monitor it is on. Windows 10
// 1703 and later take version 2; where it is refused, version 1, and an access error means the
// process is already aware.
void BecomeDpiAware()
{
    if (SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
        return;
    if (!SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE) &&
        GetLastError() != ERROR_ACCESS_DENIED)
        PlvLog::Print("menu", "per-monitor DPI awareness not set (Windows error %lu)", GetLastError());
}

struct ToolTip {
    UINT id;
    const wchar_t* text;
};
const ToolTip ToolTips[] = {
    {1, L"Add to Left Panel"},
    {2, L"Lock"},
    {3, L"Power"},
    {4, L"Keep TAVIK Start Menu open after a start"},
    {5, L"Keeps TAVIK Start Menu in front of your other windows while it is shown. A program started from it then "
        L"opens behind it."},
};

} // namespace

// How long a window of the menu's class is given to answer the hello: a busy menu answers within
// it, one that hangs is no menu to show.
constexpr UINT HelloWaitMs = 2000;

HWND MainWindow::FindRunning(bool* standIn)
{
    if (standIn)
        *standIn = false;
    // Class, title and style are anyone's to copy: the window counts when its process is this
    // program's and holds the menu's name, which it shows by answering a number never asked before.
    std::random_device random;
    for (HWND window = FindWindowExW(nullptr, nullptr, ClassName, PlvApp::ProductName); window;
         window = FindWindowExW(nullptr, window, ClassName, PlvApp::ProductName)) {
        // A floating copy's window has the same class and title, but it is no menu to show.
        if (!(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW))
            continue;
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        std::string refused;
        DWORD_PTR answer = 0;
        const WPARAM number = (static_cast<WPARAM>(random()) << 32) | random();
        if (PlvHook::CheckPipePeer(process, refused) &&
            SendMessageTimeoutW(window, PlvApp::HelloMessageId(), number, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                HelloWaitMs, &answer) &&
            static_cast<LRESULT>(answer) == PlvApp::HelloAnswer(number, process))
            return window;
        if (standIn)
            *standIn = true;
    }
    return nullptr;
}

int MainWindow::WindowDpi(HWND window)
{
    UINT value = window ? GetDpiForWindow(window) : GetDpiForSystem();
    return value == 0 ? 96 : static_cast<int>(value);
}

std::wstring MainWindow::HostErrorText(const std::wstring& error)
{
    static const std::wstring prefix = L"its start-up task did not start (error 0x";
    if (error.size() > prefix.size() && error.compare(0, prefix.size(), prefix) == 0)
        return PlvLang::Format(L"its start-up task did not start (error 0x%1)",
                               error.substr(prefix.size(), error.size() - prefix.size() - 1));
    return PlvLang::Translate(error.c_str());
}

bool MainWindow::Create(HINSTANCE instance, bool floatingMode)
{
    floating = floatingMode;
    BecomeDpiAware();

    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = StaticWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.lpszClassName = ClassName;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        PlvLog::Print("menu", "main window: the class was not registered (Windows error %lu)", GetLastError());
        return false;
    }

    screenLayout = PlvPlaces::ScreenLayoutKey();
    int adopted = 0;
    int adoption = PlvPlaces::AdoptOldPlaces(screenLayout, &adopted);
    PlvLog::Print("menu", "screens %s: old places %s (%d values)", PlvLog::Utf8(screenLayout).c_str(),
                  PlvPlaces::AdoptResultName(adoption), adopted);

    bool found = false;
    RECT start = StartRect(floating, &found);
    fitPending = !found;
    widthPending = found;

    HWND window = CreateWindowExW(floating ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW, ClassName, PlvApp::ProductName,
                                  WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX, start.left, start.top,
                                  start.right - start.left, start.bottom - start.top, nullptr, nullptr, instance,
                                  this);
    if (!window) {
        PlvLog::Print("menu", "main window: not created (Windows error %lu)", GetLastError());
        hwnd = nullptr;
        return false;
    }
    // The menu is left out when the taskbar's colour is read off the screen.
    PlvBackgrounds::SetMenuWindow(window);
    WTSRegisterSessionNotification(hwnd, NOTIFY_FOR_THIS_SESSION);
    attachedToStart = IsAttachedToStart(floating);
    SetTimer(hwnd, TimerFollowStart, FollowStartMs, nullptr);
    // Every start begins with no collection current.
    if (!PlvTabs::WriteCurrent(L""))
        PlvLog::Print("menu", "bottom panel: Current could not be cleared");
    PlvTabs::Reload(*this);

    PlvTheme::SetThemeSetting(PlvTheme::ReadTheme());
    StartBackgrounds();
    PlvTheme::SetFontSizeSetting(PlvTheme::ReadFontSize());

    unsigned stored = 0;
    bool have = ReadLeftWidthUser(floating, stored);
    leftWidthUser = ScaleUserSize(have, stored, dpi);
    have = ReadRecentWidthUser(floating, stored);
    recentWidthUser = ScaleUserSize(have, stored, dpi);
    have = ReadWidgetsHeightUser(floating, stored);
    widgetsHeightUser = ScaleUserSize(have, stored, dpi);

    // Starts report to this window: it hides the menu and remembers the search after them.
    PlvLaunch::SetMainWindow(hwnd);
    CreateSearch(instance);
    // The bottom panel's files show what the left panel's worker finds of them.
    PlvLeftPanel::SetLooksArrived([this] {
        if (PlvTabs::RefreshLooks(*this))
            InvalidateRect(hwnd, nullptr, FALSE);
    });
    PlvList::CreateLists(hwnd, instance, dpi);
    PlvList::BindWindowKeyLists();
    PlvHotkeys::SetMainWindow(hwnd);
    PlvHotkeys::CreateHotkeyWindow();
    PlvWidgets::CreatePanes(hwnd, instance);
    // A change is refused when it leaves a widget that a window as tall as the work area drew
    // before undrawn even then.
    PlvWidgets::SetRoomCheck([this] {
        MONITORINFO info = {};
        info.cbSize = sizeof(info);
        if (!hwnd || !GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info))
            return std::vector<std::wstring>();
        return UndrawableWidgets(info.rcWork);
    });
    PlvList::ShowPlace(currentPlace);

    tooltips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, instance,
                               nullptr);
    if (tooltips) {
        SendMessageW(tooltips, TTM_SETMAXTIPWIDTH, 0, MulDiv(360, dpi, 96));
        for (const ToolTip& tip : ToolTips) {
            TTTOOLINFOW tool = {};
            tool.cbSize = sizeof(tool);
            tool.uFlags = TTF_SUBCLASS;
            tool.hwnd = hwnd;
            tool.uId = tip.id;
            tool.lpszText = const_cast<wchar_t*>(PlvLang::Translate(tip.text));
            SendMessageW(tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }

    ApplyLayout();
    // The place kept from an earlier run may be too small for what this one shows (another language's
    // texts, widgets added meanwhile): the window grows for them where its screen allows. A first start
    // fits itself once the programs are read.
    if (!fitPending)
        GrowForRoom();
    // Files dragged in from the shell onto the bottom panel; without the target the panel only
    // misses those drops.
    if (!PlvDragDrop::RegisterStripTarget(hwnd, StripDropCallback, this))
        PlvLog::Print("menu", "the bottom panel takes no dropped files (no drop target)");

    if (floating) {
        FollowStartButton();
        ShowWindow(hwnd, SW_SHOW);
        // Shown at once, so its widgets are seen: they fetch and tick from here.
        MenuShownChanged(true);
        ApplyZOrder();
        SetForegroundWindow(hwnd);
        PlvLog::Print("menu", "floating window shown");
        return true;
    }

    return ConnectAtCreation();
}

LRESULT CALLBACK MainWindow::StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* object = static_cast<MainWindow*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
        if (object) {
            object->hwnd = window;
            object->dpi = WindowDpi(window);
        }
    }
    auto* object = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!object)
        return DefWindowProcW(window, message, wParam, lParam);
    return object->WndProc(message, wParam, lParam);
}
