// -test commands of the screens and the main window's place: monitors, geometry, zone, drag,
// startbutton, leftwidth.
#include "diagnostics/Commands.h"

#include "app/MainWindow.h"
#include "base/Com.h"
#include "base/Places.h"
#include "base/Screen.h"

#include <iterator>
#include <vector>

namespace PlvTest {

namespace {

// Called once per monitor by EnumDisplayMonitors. The number it prints lives in the caller's
// variable behind data and grows by one per call, so afterwards it is also the total.
BOOL CALLBACK PrintMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    int& index = *reinterpret_cast<int*>(data);
    MONITORINFO info = {};
    // GetMonitorInfoW fails unless the size is set beforehand.
    info.cbSize = sizeof(info);
    GetMonitorInfoW(monitor, &info);
    Print("monitor=%d primary=%d dpi=%u", index, (info.dwFlags & MONITORINFOF_PRIMARY) ? 1 : 0,
          PlvScreen::MonitorDpi(monitor));
    PrintRect("  rect", info.rcMonitor);
    PrintRect("  work", info.rcWork);
    PlvScreen::TaskbarGeometry geometry;
    // A taskbar can be read without its Start button being found, so the two cases print different
    // lines: anchor=none for no taskbar data, startbutton=none for no button.
    if (PlvScreen::ReadTaskbarGeometry(monitor, geometry)) {
        Print("  anchor=%s side=%s", PlvScreen::AlignmentName(geometry.Alignment), PlvScreen::EdgeName(geometry.Edge));
        if (geometry.HasStart)
            PrintRect("  startbutton", geometry.Start);
        else
            Print("  startbutton=none");
    } else {
        Print("  anchor=none");
    }
    index++;
    return TRUE;
}

// Only gathers the handles, so that StartButton can do its longer work in an ordinary loop after
// the enumeration. Returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
    return TRUE;
}

} // namespace

int Monitors(Args&)
{
    PlvApp::ComScope com;
    int index = 0;
    // The call returns only after the last callback, so passing the address of a local variable
    // works and index is final on the next line.
    EnumDisplayMonitors(nullptr, nullptr, PrintMonitor, reinterpret_cast<LPARAM>(&index));
    Print("monitors=%d", index);
    return 0;
}

// Shows where the window would open in the given mode and which saved values lead there; it opens
// no window.
int Geometry(Args& args)
{
    bool floating = false;
    if (args.size() != 1 || !ParseWindowMode(args[0], floating))
        return Usage();
    PlvApp::ComScope com;
    bool found = false;
    // found comes back true when the rectangle was read from the registry and false when it is the
    // default.
    RECT open = MainWindow::StartRect(floating, &found);
    const char* mode = floating ? "float" : "menu";
    Print("mode=%s", mode);
    Print("source=%s", found ? "registry" : "default");
    Print("layout=%s key=%s", Ascii(PlvPlaces::ScreenLayoutKey()).c_str(), Ascii(MainWindow::PlaceKey(floating)).c_str());
    PrintRect("open", open);
    unsigned width = 0;
    // Both reads share width, but it is printed only after a read returned true. A false return
    // means no width set by the user, shown as auto.
    if (MainWindow::ReadLeftWidthUser(floating, width))
        Print("leftwidth=%u", width);
    else
        Print("leftwidth=auto");
    if (MainWindow::ReadRecentWidthUser(floating, width))
        Print("recentwidth=%u", width);
    else
        Print("recentwidth=auto");
    Print("attached=%d", MainWindow::IsAttachedToStart(floating) ? 1 : 0);
    return 0;
}

// Arguments are width, height, x, y and an optional dpi, which is 96 (100% scaling) when left out.
// No window position is passed, so the point counts from the window's own top left corner.
int Zone(Args& args)
{
    if (args.size() != 4 && args.size() != 5)
        return Usage();
    int w = 0, h = 0, x = 0, y = 0, dpi = 96;
    if (!ParseInt(args[0], w) || !ParseInt(args[1], h) || !ParseInt(args[2], x) || !ParseInt(args[3], y))
        return Usage();
    if (args.size() == 5 && !ParsePositive(args[4], dpi))
        return Usage();
    Print("zone=%s", FrameZoneName(MainWindow::FrameHit({x, y}, w, h, dpi)));
    return 0;
}

// Arguments are the zone, the four edges of the start rectangle, the cursor's movement in x and y,
// and an optional dpi. DragRect gets the numbers directly, so a drag can be tried without a window
// or a mouse.
int Drag(Args& args)
{
    if (args.size() != 7 && args.size() != 8)
        return Usage();
    // The position in this table is the code given to DragRect and FrameZoneName, so "tr" is 2 and
    // "b" is 8. Reordering the words would silently change which edge is dragged.
    static const wchar_t* const Zones[] = {L"move", L"tl", L"tr", L"bl", L"br", L"l", L"r", L"t", L"b"};
    int kind = -1;
    for (int code = 0; code < static_cast<int>(std::size(Zones)); code++) {
        if (IsWord(args[0], Zones[code]))
            kind = code;
    }
    int numbers[6] = {};
    for (int i = 0; i < 6; i++) {
        if (!ParseInt(args[i + 1], numbers[i]))
            return Usage();
    }
    int dpi = 0;
    if (args.size() == 8 && !ParsePositive(args[7], dpi))
        return Usage();
    if (kind < 0)
        return Usage();
    PlvApp::ComScope com;
    RECT start = {numbers[0], numbers[1], numbers[2], numbers[3]};
    // Halves drop their fraction toward zero, as C++ division does.
    POINT grab = {(start.left + start.right) / 2, (start.top + start.bottom) / 2};
    // The drag starts in the middle of the rectangle. For 0 0 101 51 with a movement of 10 and -5,
    // grab is 50,25 and cursor is 60,20.
    POINT cursor = {grab.x + numbers[4], grab.y + numbers[5]};
    // Without a dpi argument the monitor under the rectangle decides. The nearest one is taken
    // when the rectangle lies off every screen, so there is still a monitor to ask.
    if (args.size() == 7)
        dpi = static_cast<int>(PlvScreen::MonitorDpi(MonitorFromRect(&start, MONITOR_DEFAULTTONEAREST)));
    RECT result = MainWindow::DragRect(kind, start, grab, cursor, dpi);
    Print("zone=%s dpi=%d", FrameZoneName(kind), dpi);
    PrintRect("start", start);
    PrintRect("result", result);
    return 0;
}

// For each monitor it reports how the Start button was located and where a menu of the given size
// would be placed. The size is 640 x 480 unless both numbers are given; a single number is
// refused.
int StartButton(Args& args)
{
    int w = 640, h = 480;
    if (args.size() == 2) {
        if (!ParsePositive(args[0], w) || !ParsePositive(args[1], h))
            return Usage();
    } else if (!args.empty()) {
        return Usage();
    }
    PlvApp::ComScope com;
    Print("follow=%d", 1);
    std::vector<HMONITOR> monitors;
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    for (size_t i = 0; i < monitors.size(); i++) {
        HWND taskbar = PlvScreen::TaskbarOfMonitor(monitors[i]);
        RECT button = {};
        std::string how;
        // The search for the button and the geometry read further down are separate calls. The
        // button's rectangle is printed from this one, while beside= comes from the geometry.
        bool found = PlvScreen::LocateStartButton(taskbar, button, &how);
        Print("monitor=%d taskbar=%d how=%s", static_cast<int>(i), taskbar ? 1 : 0, how.c_str());
        if (found)
            PrintRect("  button", button);
        PlvScreen::TaskbarGeometry geometry;
        if (PlvScreen::ReadTaskbarGeometry(monitors[i], geometry)) {
            // The menu's size goes in along with the taskbar's geometry, so other numbers on the
            // command line can give another place.
            POINT place = PlvScreen::MenuOrigin(geometry, w, h);
            Print("  side=%s beside=%d place=%ld,%ld size=%dx%d", PlvScreen::EdgeName(geometry.Edge),
                  geometry.HasStart ? 1 : 0, place.x, place.y, w, h);
        } else {
            Print("  anchor=none");
        }
    }
    Print("monitors=%d", static_cast<int>(monitors.size()));
    return 0;
}

int LeftWidth(Args& args)
{
    if (args.size() > 1 || (args.size() == 1 && !IsWord(args[0], L"reset")))
        return Usage();
    if (args.size() == 1) {
        // After a successful reset the code runs on into the listing, which shows the widths as
        // they are now. A failed reset returns 1 without the listing.
        bool ok = MainWindow::ForgetLeftWidth();
        Print("reset=%s", ok ? "ok" : "failed");
        if (!ok)
            return 1;
    }
    for (bool floating : {true, false}) {
        unsigned width = 0;
        if (MainWindow::ReadLeftWidthUser(floating, width))
            Print("%s leftwidth=%u", floating ? "float" : "menu", width);
        else
            Print("%s leftwidth=auto", floating ? "float" : "menu");
    }
    return 0;
}

} // namespace PlvTest
