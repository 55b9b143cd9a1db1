/*
 * Works out where a menu belongs beside the taskbar and pulls dragged windows onto that place.
 * ReadTaskbarGeometry gathers the monitor, taskbar and Start button from Windows and passes them
 * to GeometryFrom, which reduces them to a TaskbarGeometry. MenuOrigin turns that into a point,
 * and SnapEdges and SnapToMenuPlace both build on that point, so snapping and placing agree. These
 * steps after the gathering are plain arithmetic on their arguments and work with any rectangles.
 * SystemScreens offers the same queries through the Desktop interface.
 */
#include "base/Screen.h"

#include <shellscalingapi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace PlvScreen {

namespace {

bool Within(int value, int target, int distance)
{
    return std::abs(value - target) <= distance;
}

bool PointOn(const RECT& rect, POINT point)
{
    // Right and bottom are excluded, so a point on the border of two adjoining monitors belongs to
    // one of them: x = 1920 is not on a screen spanning 0 to 1920.
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

class SystemScreens : public Desktop {
public:
    HMONITOR FromPoint(POINT point, DWORD flags) const override { return MonitorFromPoint(point, flags); }
    HMONITOR FromRect(const RECT& rect, DWORD flags) const override { return MonitorFromRect(&rect, flags); }
    bool Info(HMONITOR monitor, MONITORINFO& info) const override
    {
        // GetMonitorInfoW fails unless the size is set; filling it in here lets callers pass a
        // zeroed structure.
        info.cbSize = sizeof(info);
        return monitor && GetMonitorInfoW(monitor, &info);
    }
    UINT Dpi(HMONITOR monitor) const override { return MonitorDpi(monitor); }
    UINT SystemDpi() const override
    {
        UINT dpi = GetDpiForSystem();
        return dpi ? dpi : 96;
    }
    bool Geometry(HMONITOR monitor, TaskbarGeometry& geometry) const override
    {
        return ReadTaskbarGeometry(monitor, geometry);
    }
};

// The taskbar's alignment setting: -1 when absent or unreadable.
int ReadTaskbarAl()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    // RRF_RT_REG_DWORD makes a value of another type fail too, so it also ends as -1, which
    // GeometryFrom does not take for left alignment.
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced",
                     L"TaskbarAl", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return -1;
    return static_cast<int>(value);
}

} // namespace

const char* AlignmentName(int alignment)
{
    static const char* const Names[] = {"bottom-left", "bottom-center", "top-left", "top-right"};
    return alignment >= 0 && alignment < 4 ? Names[alignment] : "?";
}

const char* EdgeName(int edge)
{
    static const char* const Names[] = {"bottom", "top", "left", "right"};
    return edge >= 0 && edge < 4 ? Names[edge] : "?";
}

int Scale(int pixels, int dpi)
{
    // MulDiv rounds to the nearest whole pixel: 5 pixels at 144 DPI are 7.5 and become 8.
    return MulDiv(pixels, dpi > 0 ? dpi : 96, 96);
}

TaskbarGeometry GeometryFrom(const RECT& monitor, const RECT& work, const RECT& taskbar, bool windows11,
                             int taskbarAl, const RECT* start)
{
    TaskbarGeometry g;
    // A bar taller than wide stands at a side. Comparing centres then picks the side: on a monitor
    // 0 to 1920 (centre 960), a bar from 1872 to 1920 (centre 1896) is at the right.
    if (taskbar.right - taskbar.left < taskbar.bottom - taskbar.top) {
        g.Edge = (monitor.left + monitor.right) / 2 < (taskbar.left + taskbar.right) / 2 ? EdgeRight : EdgeLeft;
    } else {
        // With y growing downwards, a bar from 1032 to 1080 has its centre at 1056, below the
        // monitor's 540, so its edge is the bottom. Equal centres count as top.
        g.Edge = (monitor.top + monitor.bottom) / 2 >= (taskbar.top + taskbar.bottom) / 2 ? EdgeTop : EdgeBottom;
    }
    g.WorkArea = work;
    switch (g.Edge) {
    case EdgeBottom:
        // Windows 11 centres the Start button unless the user chose left alignment.
        g.Alignment = windows11 && taskbarAl != 0 ? 1 : 0;
        break;
    case EdgeRight:
        g.Alignment = 3;
        break;
    // Top and left taskbars share the top-left corner, so one alignment serves both.
    default:
        g.Alignment = 2;
        break;
    }
    // A button whose centre is on another monitor is ignored, and the menu then falls back to
    // Alignment.
    if (start) {
        POINT centre = {(start->left + start->right) / 2, (start->top + start->bottom) / 2};
        if (PointOn(monitor, centre)) {
            g.HasStart = true;
            g.Start = *start;
        }
    }
    return g;
}

POINT MenuOrigin(const TaskbarGeometry& g, int w, int h)
{
    const RECT& W = g.WorkArea;
    // Without a button only the corner or centre is known. Centred, a menu 600 wide in a work area
    // from 0 to 1920 starts at 660.
    if (!g.HasStart) {
        switch (g.Alignment) {
        case 0:
            return {W.left, W.bottom - h};
        case 1:
            return {W.left + (W.right - W.left - w) / 2, W.bottom - h};
        case 3:
            return {W.right - w, W.top};
        default:
            return {W.left, W.top};
        }
    }
    const RECT& S = g.Start;
    if (g.Edge == EdgeLeft || g.Edge == EdgeRight) {
        // A button that sits nearer the corner than its own size lines the menu up with the corner.
        int anchor = S.top - W.top < S.bottom - S.top ? W.top : S.top;
        // The far limit is applied first and the near one last, so a menu taller than the work
        // area starts at its top.
        int y = std::max<int>(W.top, std::min<int>(W.bottom - h, anchor));
        return {g.Edge == EdgeRight ? W.right - w : W.left, y};
    }
    // The same rule along a horizontal bar. In a work area from 0 to 1920, a menu 600 wide with
    // its button at 800 starts at 800; with the button at 1500 it is held at 1320 so that it ends
    // at the right edge.
    int anchor = S.left - W.left < S.right - S.left ? W.left : S.left;
    int x = std::max<int>(W.left, std::min<int>(W.right - w, anchor));
    return {x, g.Edge == EdgeBottom ? W.bottom - h : W.top};
}

void SnapEdges(const TaskbarGeometry& g, RECT& rect, int edges, int d)
{
    const RECT& W = g.WorkArea;
    // The origin depends on the size, so it is computed from the rectangle as it came in, before
    // any snap changes its width or height.
    POINT origin = MenuOrigin(g, rect.right - rect.left, rect.bottom - rect.top);
    // Targets are taken before any edge moves, so the snaps do not depend on one another.
    auto snap = [&](int bit, LONG& edge, int target) {
        // An edge the drag does not move stays put however near its target is; a gap of exactly d
        // still snaps.
        if ((edges & bit) && Within(edge, target, d))
            edge = target;
    };
    // With a button two edges can snap: first the one that lines up with the button along the bar,
    // then the one that touches the bar.
    if (g.HasStart) {
        if (g.Edge == EdgeLeft || g.Edge == EdgeRight)
            snap(MoveTop, rect.top, origin.y);
        else
            snap(MoveLeft, rect.left, origin.x);
        switch (g.Edge) {
        case EdgeBottom:
            snap(MoveBottom, rect.bottom, W.bottom);
            break;
        case EdgeTop:
            snap(MoveTop, rect.top, W.top);
            break;
        case EdgeLeft:
            snap(MoveLeft, rect.left, W.left);
            break;
        default:
            snap(MoveRight, rect.right, W.right);
            break;
        }
        return;
    }
    // Without a button the targets follow the fallback place: left and bottom for 0, only the
    // bottom for 1, left and top for 2, top and right for 3.
    if (g.Alignment == 0 || g.Alignment == 2)
        snap(MoveLeft, rect.left, W.left);
    if (g.Alignment == 2 || g.Alignment == 3)
        snap(MoveTop, rect.top, W.top);
    if (g.Alignment == 3)
        snap(MoveRight, rect.right, W.right);
    if (g.Alignment == 0 || g.Alignment == 1)
        snap(MoveBottom, rect.bottom, W.bottom);
}

bool SnapToMenuPlace(const TaskbarGeometry& g, RECT& rect, int distance)
{
    int w = rect.right - rect.left;
    int h = rect.bottom - rect.top;
    POINT origin = MenuOrigin(g, w, h);
    // Both coordinates must be near, unlike SnapEdges, which treats each edge alone; otherwise
    // rect is left unchanged.
    if (!Within(rect.left, origin.x, distance) || !Within(rect.top, origin.y, distance))
        return false;
    rect = {origin.x, origin.y, origin.x + w, origin.y + h};
    return true;
}

HWND TaskbarOfMonitor(HMONITOR monitor)
{
    // A taskbar lying on no monitor also gives null below, so without this test a null monitor
    // could match it.
    if (!monitor)
        return nullptr;
    HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    if (tray && MonitorFromWindow(tray, MONITOR_DEFAULTTONULL) == monitor)
        return tray;
    // Each search continues after the window found before, so all secondary taskbars are tried
    // until one is on the monitor or none is left.
    for (HWND secondary = FindWindowExW(nullptr, nullptr, L"Shell_SecondaryTrayWnd", nullptr); secondary;
         secondary = FindWindowExW(nullptr, secondary, L"Shell_SecondaryTrayWnd", nullptr)) {
        if (MonitorFromWindow(secondary, MONITOR_DEFAULTTONULL) == monitor)
            return secondary;
    }
    return nullptr;
}

bool IsWindows11()
{
    // 0 untested, 1 no, 2 yes; a repeated first test on two threads gives the same answer.
    static std::atomic<int> known{0};
    int state = known.load();
    if (state == 0) {
        state = 1;
        using RtlGetVersionProc = LONG(WINAPI*)(OSVERSIONINFOW*);
        // RtlGetVersion gives the real version, whereas the documented version calls answer
        // according to the program's manifest. GetModuleHandleW takes no reference, so there is
        // nothing to free.
        HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        auto getVersion =
            ntdll ? reinterpret_cast<RtlGetVersionProc>(GetProcAddress(ntdll, "RtlGetVersion")) : nullptr;
        OSVERSIONINFOW version = {};
        version.dwOSVersionInfoSize = sizeof(version);
        // A return of 0 means success. If the function is missing or fails, state stays 1 and the
        // system counts as older than Windows 11 for the rest of the process.
        if (getVersion && getVersion(&version) == 0 && version.dwMajorVersion >= 10 && version.dwBuildNumber >= 22000)
            state = 2;
        known.store(state);
    }
    return state == 2;
}

UINT MonitorDpi(HMONITOR monitor)
{
    UINT x = 0, y = 0;
    // The effective DPI is the same on both axes, so x alone is tested and returned.
    if (!monitor || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) || x == 0)
        return 96;
    return x;
}

bool ReadTaskbarGeometry(HMONITOR monitor, TaskbarGeometry& geometry)
{
    if (!monitor)
        return false;
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info))
        return false;
    HWND taskbar = TaskbarOfMonitor(monitor);
    RECT bar = {};
    // Each failure returns before geometry is assigned, so the caller's structure keeps its old
    // contents.
    if (!taskbar || !GetWindowRect(taskbar, &bar))
        return false;
    bool windows11 = IsWindows11();
    int taskbarAl = -1;
    // The setting matters only on Windows 11; elsewhere the registry is not read and GeometryFrom
    // ignores the -1.
    if (windows11)
        taskbarAl = ReadTaskbarAl();
    RECT start = {};
    bool found = StartButtonRect(taskbar, start);
    // A button that was not found is passed as null, which is still a success: the geometry then
    // has HasStart false.
    geometry = GeometryFrom(info.rcMonitor, info.rcWork, bar, windows11, taskbarAl, found ? &start : nullptr);
    return true;
}

const Desktop& SystemDesktop()
{
    // Created on first use and kept until the process ends, so the returned reference can serve as
    // a default argument elsewhere.
    static const SystemScreens screens;
    return screens;
}

} // namespace PlvScreen
