#pragma once
// Monitors, taskbars and the Start button: where the menu goes next to the Start button, and how
// a dragged window snaps to that place and to the work area.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace PlvScreen {

// One taskbar on one monitor.
struct TaskbarGeometry {
    // Where a menu goes when the Start button was not found: 0 bottom edge, left end; 1 bottom
    // edge, centred; 2 top-left (a top or a left taskbar); 3 top-right (a right taskbar).
    int Alignment = 0;
    RECT WorkArea = {};
    int Edge = 0; // the taskbar's edge: 0 bottom, 1 top, 2 left, 3 right
    bool HasStart = false; // Start is known and its centre lies on this monitor
    RECT Start = {};
};

inline constexpr int EdgeBottom = 0, EdgeTop = 1, EdgeLeft = 2, EdgeRight = 3;
// Bits of the edges a frame drag moves.
inline constexpr int MoveLeft = 1, MoveTop = 2, MoveRight = 4, MoveBottom = 8;

// "bottom-left", "bottom-center", "top-left", "top-right"; "?" for any other value.
const char* AlignmentName(int alignment);
// "bottom", "top", "left", "right"; "?" otherwise.
const char* EdgeName(int edge);

// The geometry of a taskbar from what the screen gives: the monitor's full rectangle and work
// area, the taskbar's window rectangle, whether Windows is Windows 11, the TaskbarAl value (-1
// when absent or unreadable), and the Start button's rectangle (null when not found).
TaskbarGeometry GeometryFrom(const RECT& monitor, const RECT& work, const RECT& taskbar, bool windows11,
                             int taskbarAl, const RECT* start);

// The top-left point of a menu of that size next to the Start button.
POINT MenuOrigin(const TaskbarGeometry& geometry, int width, int height);
// Moves each moving edge (MoveLeft...) of rect onto its target when within distance pixels.
void SnapEdges(const TaskbarGeometry& geometry, RECT& rect, int movingEdges, int distance);
// Moves rect (size kept) to the menu's place when its top-left lies within distance of it.
bool SnapToMenuPlace(const TaskbarGeometry& geometry, RECT& rect, int distance);

// MulDiv(pixels, dpi, 96), a DPI of 0 or less counting as 96.
int Scale(int pixels, int dpi);

// The largest side a window or a work area can have. Mouse messages carry a point as two signed
// 16-bit numbers, so nothing past 32767 px of a window could ever be pointed at, and no screen
// comes near it: sizes beyond are refused at the edges, and the layout arithmetic bounds itself by
// it so that no loop over a size runs away.
inline constexpr int MaxWindowSide = 32767;

// The taskbar window on that monitor ("Shell_TrayWnd" or a "Shell_SecondaryTrayWnd"), or null.
HWND TaskbarOfMonitor(HMONITOR monitor);
// False when the monitor is null, unreadable or has no taskbar; true also without Start.
[[nodiscard]] bool ReadTaskbarGeometry(HMONITOR monitor, TaskbarGeometry& geometry);
// Windows build 22000 or later; tested once per process.
bool IsWindows11();
// The monitor's effective DPI; 96 when it cannot be read.
UINT MonitorDpi(HMONITOR monitor);

// The screens as the placement code sees them. The system's is the real one; tests give
// synthetic monitors so the placement rules run over any arrangement of screens.
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual HMONITOR FromPoint(POINT point, DWORD flags) const = 0;
    virtual HMONITOR FromRect(const RECT& rect, DWORD flags) const = 0;
    virtual bool Info(HMONITOR monitor, MONITORINFO& info) const = 0;
    virtual UINT Dpi(HMONITOR monitor) const = 0;
    virtual UINT SystemDpi() const = 0;
    virtual bool Geometry(HMONITOR monitor, TaskbarGeometry& geometry) const = 0;
};
const Desktop& SystemDesktop();

// The Start button through the calling thread's cache (10 s while found, 2 s after a miss).
[[nodiscard]] bool StartButtonRect(HWND taskbar, RECT& rect);
// A found button whose cache runs out within marginMs is looked up again now, so that the next
// StartButtonRect finds it cached; a miss, or a button cached for longer, is left as it is.
// True when the button is known.
bool RefreshStartButtonAhead(HWND taskbar, ULONGLONG marginMs);
// A fresh lookup that refills the cache; description (may be null) says how, or why not.
[[nodiscard]] bool LocateStartButton(HWND taskbar, RECT& rect, std::string* description);
// Releases the thread's automation objects; before the thread uninitialises COM.
void ReleaseAutomationCache();

// The part of UI Automation the finder uses, behind a seam: Wine has no UI Automation, so the
// finder's rules are tested with a fake while Windows runs the real one.
class AutomationElement {
public:
    virtual ~AutomationElement() = default;
    // The element's current bounding rectangle; false when unreadable.
    virtual bool BoundingRect(RECT& rect) = 0;
};
enum class AutomationFind { Found, NoTaskbarElement, NoStartButton };
class Automation {
public:
    virtual ~Automation() = default;
    // The descendant of the taskbar's element whose AutomationId is "StartButton".
    virtual AutomationFind FindStartButton(HWND taskbar, std::unique_ptr<AutomationElement>& element) = 0;
};
// Creates the thread's automation object; null when UI Automation is unavailable.
using AutomationFactory = std::unique_ptr<Automation> (*)();
using TickSource = ULONGLONG (*)();
// Replaces the automation factory and the clock (null restores the real ones) and clears the
// calling thread's cache.
void SetFinderSeam(AutomationFactory factory, TickSource ticks);

} // namespace PlvScreen
