// Where the main window opens: its saved place under the current screen layout, or next to
// the Start button; and the panel sizes the user dragged.
#include "app/MainWindow.h"

#include "base/Places.h"
#include "base/Settings.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

// The limit is inclusive. Stored values are unsigned, so a negative number written as a DWORD
// appears as a huge one and is refused too.
constexpr unsigned MaxUserSize = 30000;

// The value is written only on success, so a default the caller put there survives a missing or
// oversized entry.
bool ReadUserSize(bool floating, const wchar_t* name, unsigned& value)
{
    DWORD stored = 0;
    if (!PlvSettings::ReadDword(MainWindow::PlaceKey(floating).c_str(), name, stored) || stored > MaxUserSize)
        return false;
    value = stored;
    return true;
}

// The place next to the Start button on a monitor, or its work area's bottom-left corner when
// the taskbar cannot be read.
bool PlaceOn(const PlvScreen::Desktop& desktop, HMONITOR monitor, int width, int height, RECT& rect)
{
    MONITORINFO info = {};
    if (!desktop.Info(monitor, info))
        return false;
    PlvScreen::TaskbarGeometry geometry;
    // In the fallback, a work area ending at 1040 and a height of 720 give a top of 320.
    POINT origin = desktop.Geometry(monitor, geometry) ? PlvScreen::MenuOrigin(geometry, width, height)
                                                       : POINT{info.rcWork.left, info.rcWork.bottom - height};
    rect = {origin.x, origin.y, origin.x + width, origin.y + height};
    return true;
}

} // namespace

// The floating window and the menu keep their places and panel sizes under separate keys.
std::wstring MainWindow::PlaceKey(bool floating)
{
    return PlvPlaces::PlacesKey(std::wstring(PlvSettings::ProgramKey) + (floating ? L"\\Float" : L"\\Menu"));
}

// Needs all four numbers, and leaves rect untouched when it returns false.
bool MainWindow::ReadSavedPlace(bool floating, RECT& rect, const PlvScreen::Desktop& desktop)
{
    std::wstring key = PlaceKey(floating);
    DWORD left = 0, top = 0, width = 0, height = 0;
    if (!PlvSettings::ReadDword(key.c_str(), L"Left", left) || !PlvSettings::ReadDword(key.c_str(), L"Top", top) ||
        !PlvSettings::ReadDword(key.c_str(), L"Width", width) ||
        !PlvSettings::ReadDword(key.c_str(), L"Height", height))
        return false;
    // Left and Top are screen coordinates and may be negative; the sums are taken in 64 bits, so
    // that numbers near the ends of the range cannot wrap round onto a monitor.
    int64_t x = static_cast<int32_t>(left), y = static_cast<int32_t>(top);
    // Sizes are read as signed as well, so a stored negative width falls below the minimum of 100
    // instead of passing as a huge one.
    int64_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
    if (w < 100 || h < 100 || x + w > INT_MAX || y + h > INT_MAX)
        return false;
    // The centre has to lie on a monitor, so a window partly off the screen is still accepted.
    // With x -1500 and width 600 it is at -1200, which needs a monitor to the left of the primary
    // one.
    POINT centre = {static_cast<LONG>((2 * x + w) / 2), static_cast<LONG>((2 * y + h) / 2)};
    if (!desktop.FromPoint(centre, MONITOR_DEFAULTTONULL))
        return false;
    rect = {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + w), static_cast<LONG>(y + h)};
    return true;
}

// If the monitor cannot be read, the window goes to the screen's origin at the requested size.
void MainWindow::PlaceOnMonitor(RECT& rect, HMONITOR monitor, int width, int height, const PlvScreen::Desktop& desktop)
{
    if (!PlaceOn(desktop, monitor, width, height, rect))
        rect = {0, 0, width, height};
}

// The saved place wins; otherwise a default size is placed on the primary monitor. The caller may
// pass null for found.
RECT MainWindow::StartRect(bool floating, bool* found, const PlvScreen::Desktop& desktop)
{
    RECT rect = {};
    if (ReadSavedPlace(floating, rect, desktop)) {
        if (found)
            *found = true;
        return rect;
    }
    if (found)
        *found = false;
    HMONITOR primary = desktop.FromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    int dpi = static_cast<int>(desktop.SystemDpi());
    MONITORINFO info = {};
    if (!desktop.Info(primary, info))
        return {0, 0, PlvScreen::Scale(640, dpi), PlvScreen::Scale(720, dpi)};
    // The default size is cut to the work area: a scaled height of 1080 on a work area 1040 high
    // becomes 1040.
    int width = std::min<int>(info.rcWork.right - info.rcWork.left, PlvScreen::Scale(640, dpi));
    int height = std::min<int>(info.rcWork.bottom - info.rcWork.top, PlvScreen::Scale(720, dpi));
    PlaceOn(desktop, primary, width, height, rect);
    return rect;
}

// Decides in three steps: an explicit stored choice, then the lack of a usable saved place, then
// how near the saved place is to the one beside the Start button.
bool MainWindow::IsAttachedToStart(bool floating, const PlvScreen::Desktop& desktop)
{
    DWORD stored = 0;
    if (PlvSettings::ReadDword(PlaceKey(floating).c_str(), L"AttachedToStart", stored))
        return stored != 0;
    RECT saved = {};
    if (!ReadSavedPlace(floating, saved, desktop))
        return true; // a window at its default place follows the Start button
    HMONITOR monitor = desktop.FromRect(saved, MONITOR_DEFAULTTONEAREST);
    PlvScreen::TaskbarGeometry geometry;
    if (!desktop.Geometry(monitor, geometry))
        return false;
    POINT place = PlvScreen::MenuOrigin(geometry, saved.right - saved.left, saved.bottom - saved.top);
    // Both axes must be within the tolerance, limits included. At 20 px, a place saved at 0, 320
    // still matches 12, 300, but not 12, 299.
    int tolerance = PlvScreen::Scale(20, static_cast<int>(desktop.Dpi(monitor)));
    return std::abs(saved.left - place.x) <= tolerance && std::abs(saved.top - place.y) <= tolerance;
}

bool MainWindow::ReadLeftWidthUser(bool floating, unsigned& value)
{
    return ReadUserSize(floating, L"LeftWidthUser", value);
}

bool MainWindow::ReadRecentWidthUser(bool floating, unsigned& value)
{
    return ReadUserSize(floating, L"RecentWidthUser", value);
}

bool MainWindow::ReadWidgetsHeightUser(bool floating, unsigned& value)
{
    return ReadUserSize(floating, L"WidgetsHeightUser", value);
}

// Removes the dragged left width from the program's own keys and from those of each listed screen
// layout. With two layouts that makes six deletions.
bool MainWindow::ForgetLeftWidth()
{
    std::wstring program = PlvSettings::ProgramKey;
    std::vector<std::wstring> layouts = PlvPlaces::ListLayouts();
    bool ok = true;
    auto forget = [&](const std::wstring& key) {
        LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"LeftWidthUser");
        // A value that was never stored counts as forgotten. Any other error makes the result
        // false, but the remaining keys are still processed.
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            ok = false;
    };
    for (const wchar_t* name : {L"Float", L"Menu"}) {
        forget(program + L"\\" + name);
        for (const std::wstring& layout : layouts)
            forget(program + L"\\Places\\" + layout + L"\\" + name);
    }
    return ok;
}
