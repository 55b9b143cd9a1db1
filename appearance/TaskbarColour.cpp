// The colour the taskbar shows, and single pixels read off the screen.
#include "appearance/Backgrounds.h"

#include "base/Handles.h"
#include "base/Log.h"
#include "base/Registry.h"
#include "base/Screen.h"
#include "base/Settings.h"
#include "base/Text.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstdlib>
#include <cwchar>

namespace PlvBackgrounds {

namespace {

// The live implementation behind TaskbarScreen: Look gathers the facts SampleTaskbar decides on,
// and Copy fetches the pixels. SetTaskbarSeams can put another implementation in its place.
class RealTaskbarScreen : public TaskbarScreen {
public:
    void Look(HWND menuWindow, TaskbarFacts& facts) override
    {
        facts = TaskbarFacts();
        bool haveMenu = menuWindow && IsWindow(menuWindow);
        // The taskbar examined is the one on the menu's monitor; without a usable menu window it
        // is the primary monitor's, which holds the point 0, 0.
        HMONITOR monitor = haveMenu ? MonitorFromWindow(menuWindow, MONITOR_DEFAULTTOPRIMARY)
                                    : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        HWND taskbar = PlvScreen::TaskbarOfMonitor(monitor);
        facts.found = taskbar != nullptr;
        if (!taskbar)
            return;
        facts.visible = IsWindowVisible(taskbar) != FALSE;
        APPBARDATA bar = {};
        bar.cbSize = sizeof(bar);
        facts.autoHide = (SHAppBarMessage(ABM_GETSTATE, &bar) & ABS_AUTOHIDE) != 0;
        QUERY_USER_NOTIFICATION_STATE state = QUNS_ACCEPTS_NOTIFICATIONS;
        // These states mean that a full-screen program or a presentation is running, so pixels at
        // the taskbar's place may not be the taskbar's. If the query fails, covered keeps its
        // default.
        if (SUCCEEDED(SHQueryUserNotificationState(&state)))
            facts.covered = state == QUNS_BUSY || state == QUNS_RUNNING_D3D_FULL_SCREEN || state == QUNS_PRESENTATION_MODE;
        MONITORINFO info = {};
        info.cbSize = sizeof(info);
        facts.haveRects = GetMonitorInfoW(monitor, &info) && GetWindowRect(taskbar, &facts.taskbar);
        facts.monitor = info.rcMonitor;
        // A hidden or minimised menu covers nothing, so its rectangle is reported only while it is
        // on screen.
        facts.haveMenu = haveMenu && IsWindowVisible(menuWindow) && !IsIconic(menuWindow) &&
                         GetWindowRect(menuWindow, &facts.menu);
    }

    // Copies a screen rectangle into pixels, row after row with width entries each. The vector is
    // changed only on CopyOk; the other results separate a missing screen DC from a later failure.
    int Copy(const RECT& rect, std::vector<DWORD>& pixels) override
    {
        int width = rect.right - rect.left, height = rect.bottom - rect.top;
        HDC screen = GetDC(nullptr);
        if (!screen)
            return CopyNoDc;
        int result = CopyFailed;
        HDC memory = CreateCompatibleDC(screen);
        void* bits = nullptr;
        HBITMAP bitmap = memory ? PlvApp::NewDib(width, height, &bits) : nullptr;
        if (bitmap) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            if (BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY)) {
                // GDI may batch drawing calls, so the blit has to be flushed before the bitmap's
                // memory is read directly.
                GdiFlush();
                const DWORD* first = static_cast<const DWORD*>(bits);
                pixels.assign(first, first + static_cast<size_t>(width) * height);
                result = CopyOk;
            }
            // A bitmap must be out of the DC before it can be deleted, which is why the clean-up
            // runs in this order.
            SelectObject(memory, old);
        }
        if (bitmap)
            DeleteObject(bitmap);
        if (memory)
            DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return result;
    }
};

RealTaskbarScreen realScreen;
TaskbarScreen* screenSeam = nullptr;
const WindowsColours* coloursSeam = nullptr;

HWND menuWindow = nullptr;
// Doubles as the sign that the menu is running: it decides whether TaskbarColour logs and whether
// a measured colour goes to the registry.
bool menuWindowSet = false;
// Set once the registry has been asked, even if nothing usable was there; savedPresent holds the
// answer.
bool savedRead = false;
bool savedPresent = false;
COLORREF savedColour = 0;
std::wstring lastLoggedKey;

bool ReadUserDword(const wchar_t* key, const wchar_t* name, DWORD& value)
{
    DWORD size = sizeof(value);
    // The type flag makes a value of another type fail, so callers see it as absent.
    return RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
}

void SaveTaskbarRgb(COLORREF colour)
{
    wchar_t text[8];
    // Six hex digits in the order red, green, blue plus the terminator fit the eight characters;
    // ReadSavedTaskbarRgb reads the same text back through ParseRgb.
    swprintf(text, 8, L"%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    // A refused write only means the next start measures without a fallback.
    RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, L"TaskbarRgb", REG_SZ, text,
                    static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
}

} // namespace

// Every value travels with its own have flag or keeps its default, so one missing entry does not
// spoil the rest and TaskbarColour can choose a fallback for each.
WindowsColours ReadWindowsColours()
{
    WindowsColours colours;
    const wchar_t* personalize = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    colours.havePrevalence = ReadUserDword(personalize, L"ColorPrevalence", colours.prevalence);
    colours.haveLight = ReadUserDword(personalize, L"SystemUsesLightTheme", colours.light);
    colours.haveTransparency = ReadUserDword(personalize, L"EnableTransparency", colours.transparency);
    colours.haveAccent = ReadUserDword(L"Software\\Microsoft\\Windows\\DWM", L"AccentColor", colours.accent);
    const wchar_t* accentKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Accent";
    DWORD size = 0;
    // The first call only asks for the size, and anything empty or above 4096 bytes is passed
    // over. If the value grows before the second call, that call fails and the palette ends up
    // empty.
    if (RegGetValueW(HKEY_CURRENT_USER, accentKey, L"AccentPalette", RRF_RT_REG_BINARY, nullptr, nullptr, &size) ==
            ERROR_SUCCESS &&
        size > 0 && size <= 4096) {
        colours.palette.resize(size);
        colours.havePalette = RegGetValueW(HKEY_CURRENT_USER, accentKey, L"AccentPalette", RRF_RT_REG_BINARY, nullptr,
                                           colours.palette.data(), &size) == ERROR_SUCCESS;
        colours.palette.resize(colours.havePalette ? size : 0);
    }
    wchar_t build[16] = {};
    DWORD buildSize = sizeof(build);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"CurrentBuildNumber",
                     RRF_RT_REG_SZ, nullptr, build, &buildSize) == ERROR_SUCCESS)
        colours.build = wcstoul(build, nullptr, 10);
    return colours;
}

// Only the pointers are kept, so both objects must outlive their use here. Null returns to the
// real screen or the real registry values.
void SetTaskbarSeams(TaskbarScreen* screen, const WindowsColours* colours)
{
    screenSeam = screen;
    coloursSeam = colours;
}

// Clears the remembered colour and the last log key, so the next call reads the registry again and
// the next reading is logged. The stored value itself, the seams and the menu window stay.
void ForgetTaskbarMemory()
{
    savedRead = false;
    savedPresent = false;
    savedColour = 0;
    lastLoggedKey.clear();
}

void SetMenuWindow(HWND window)
{
    menuWindow = window;
    menuWindowSet = window != nullptr;
}

bool ReadSavedTaskbarRgb(COLORREF& colour)
{
    if (!savedRead) {
        savedRead = true;
        std::wstring text;
        savedPresent = PlvRegistry::ReadString(PlvSettings::AppearanceKey, L"TaskbarRgb", text) &&
                       ParseRgb(text, savedColour);
    }
    // The caller's colour is left untouched when nothing was saved.
    if (savedPresent)
        colour = savedColour;
    return savedPresent;
}

// Works in two passes: the first finds the fullest of 32 x 32 x 32 colour bins, the second
// averages the sampled pixels close to that bin's centre. This yields an exact colour instead of a
// bin's middle, while icons and text of other colours stay out of the mean. It fails on empty or
// too small input and when under a quarter of the samples are close; share is set even then.
bool DominantColour(const std::vector<DWORD>& pixels, int width, int height, POINT origin, const RECT* leftOut,
                    COLORREF& colour, int& share)
{
    share = 0;
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height)
        return false;
    auto sampled = [&](int x, int y) {
        if (!leftOut)
            return true;
        // leftOut is in screen coordinates, so the pixel's position is shifted by the origin of
        // the copied area first.
        POINT at = {origin.x + x, origin.y + y};
        return !PtInRect(leftOut, at);
    };
    std::vector<unsigned> bins(32 * 32 * 32, 0);
    unsigned long long count = 0;
    // Every second pixel in both directions is enough, a quarter of the work. The second pass must
    // use the same steps and the same test, or share would compare different sets.
    for (int y = 0; y < height; y += 2) {
        for (int x = 0; x < width; x += 2) {
            if (!sampled(x, y))
                continue;
            DWORD pixel = pixels[static_cast<size_t>(y) * width + x];
            int red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
            // Each channel is cut to 5 bits: 0x1C1C1C has 28 per channel, 28 / 8 = 3, so it lands
            // in bin 3 * 1024 + 3 * 32 + 3 = 3171, whose centre is again 28.
            bins[(red / 8) * 1024 + (green / 8) * 32 + blue / 8]++;
            count++;
        }
    }
    size_t dominant = 0;
    for (size_t bin = 1; bin < bins.size(); bin++) {
        // Strictly greater, so the lowest bin wins a tie.
        if (bins[bin] > bins[dominant])
            dominant = bin;
    }
    int centre[3] = {static_cast<int>(dominant / 1024) * 8 + 4, static_cast<int>(dominant / 32 % 32) * 8 + 4,
                     static_cast<int>(dominant % 32) * 8 + 4};
    unsigned long long sums[3] = {0, 0, 0};
    unsigned long long nearCount = 0;
    for (int y = 0; y < height; y += 2) {
        for (int x = 0; x < width; x += 2) {
            if (!sampled(x, y))
                continue;
            DWORD pixel = pixels[static_cast<size_t>(y) * width + x];
            int channels[3] = {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                               static_cast<int>(pixel & 0xFF)};
            // A distance of 12 reaches past the bin into its neighbours: around 28 it takes 16 to
            // 40. A shade that straddles a bin border is thus averaged as a whole.
            if (std::abs(channels[0] - centre[0]) > 12 || std::abs(channels[1] - centre[1]) > 12 ||
                std::abs(channels[2] - centre[2]) > 12)
                continue;
            for (int c = 0; c < 3; c++)
                sums[c] += channels[c];
            nearCount++;
        }
    }
    // In thousandths: 1200 close pixels out of 4800 samples give 250, which just passes.
    share = count ? static_cast<int>(nearCount * 1000 / count) : 0;
    if (nearCount == 0 || share < 250)
        return false;
    // Adding half the count rounds the mean to the nearest integer.
    colour = RGB((sums[0] + nearCount / 2) / nearCount, (sums[1] + nearCount / 2) / nearCount, (sums[2] + nearCount / 2) / nearCount);
    return true;
}

// Runs the checks from cheap to costly and copies pixels only once the taskbar is known to be
// showing. Each failure leaves colour alone and puts its reason in reading.read; unusable marks
// the cases where a taskbar was there but could not be measured because it was covered, not copied
// or without a dominant colour.
bool SampleTaskbar(COLORREF& colour, TaskbarReading& reading)
{
    TaskbarScreen& screen = screenSeam ? *screenSeam : realScreen;
    TaskbarFacts facts;
    screen.Look(menuWindowSet ? menuWindow : nullptr, facts);
    reading.share = 0;
    reading.unusable = false;
    reading.captured = RECT{};
    auto fail = [&](const wchar_t* reason, bool unusable) {
        reading.read = reason;
        reading.unusable = unusable;
        return false;
    };
    if (!facts.found)
        return fail(L"notaskbar", false);
    if (!facts.visible)
        return fail(L"hidden", false);
    if (facts.autoHide)
        return fail(L"autohide", false);
    if (facts.covered)
        return fail(L"covered", true);
    RECT captured;
    // Cuts off whatever part of the taskbar lies beyond its monitor; an empty remainder counts as
    // off screen.
    if (!facts.haveRects || !IntersectRect(&captured, &facts.taskbar, &facts.monitor))
        return fail(L"offscreen", false);
    reading.captured = captured;
    std::vector<DWORD> pixels;
    int copied = screen.Copy(captured, pixels);
    if (copied == CopyNoDc)
        return fail(L"nodc", true);
    if (copied != CopyOk)
        return fail(L"nocopy", true);
    COLORREF measured = 0;
    if (!DominantColour(pixels, captured.right - captured.left, captured.bottom - captured.top,
                        POINT{captured.left, captured.top}, facts.haveMenu ? &facts.menu : nullptr, measured,
                        reading.share))
        return fail(L"noshare", true);
    reading.read = L"screen";
    colour = measured;
    return true;
}

// Prefers a colour measured on screen, then the one saved earlier, and only then the colour worked
// out from the Windows settings. The reading's source names which one won, while accent, light and
// transparency describe the settings in either case.
COLORREF TaskbarColour(TaskbarReading* out)
{
    WindowsColours real;
    if (!coloursSeam)
        real = ReadWindowsColours();
    const WindowsColours& values = coloursSeam ? *coloursSeam : real;
    TaskbarReading reading;
    reading.accent = values.havePrevalence && values.prevalence == 1;
    reading.light = values.haveLight && values.light == 1;
    reading.newBuild = values.build >= 22000;
    COLORREF colour = 0;
    if (reading.accent) {
        // The size test covers the bytes used, 20 to 22, taken as red, green and blue. Next comes
        // the accent value without its top byte, as a COLORREF has none, and last a fixed colour:
        // 0xD77800 has red in the low byte and so is RGB(0, 120, 215).
        if (values.havePalette && values.palette.size() >= 32)
            colour = RGB(values.palette[20], values.palette[21], values.palette[22]);
        else if (values.haveAccent)
            colour = values.accent & 0xFFFFFF;
        else
            colour = 0xD77800;
        reading.source = L"accent";
    } else if (reading.light) {
        colour = 0xEEEEEE;
        reading.source = L"light";
    } else {
        colour = reading.newBuild ? 0x1C1C1C : 0x101010;
        reading.source = L"dark";
    }
    // A missing value counts as transparency switched on.
    reading.transparency = !values.haveTransparency || values.transparency == 1;
    COLORREF saved = 0;
    // Read before measuring, so hadSaved and saved describe the state before this call may replace
    // it.
    reading.hadSaved = ReadSavedTaskbarRgb(saved);

    COLORREF measured = 0;
    if (SampleTaskbar(measured, reading)) {
        colour = measured;
        reading.source = L"screen";
        // An unchanged colour skips the registry write.
        if (!reading.hadSaved || saved != measured) {
            savedRead = true;
            savedPresent = true;
            savedColour = measured;
            // Only the menu keeps what it measured: the command line measures without writing.
            if (menuWindowSet)
                SaveTaskbarRgb(measured);
        }
    } else if (reading.hadSaved) {
        colour = saved;
        reading.source = L"kept";
    }
    if (menuWindowSet)
        LogTaskbarReading(reading, colour);
    if (out)
        *out = reading;
    return colour;
}

// Logs only when the pair of source and read reason differs from the last one logged, so repeated
// calls do not fill the log; a change of colour alone adds no line. Share is kept in thousandths
// and printed in percent, 437 as 43.
void LogTaskbarReading(const TaskbarReading& reading, COLORREF colour)
{
    std::wstring key = reading.source + L"/" + reading.read;
    if (key == lastLoggedKey)
        return;
    lastLoggedKey = key;
    PlvLog::Print("menu", "taskbar source=%s read=%s rgb=%02X%02X%02X share=%d transparency=%d light=%d",
                  PlvText::Utf8(reading.source).c_str(), PlvText::Utf8(reading.read).c_str(), GetRValue(colour),
                  GetGValue(colour), GetBValue(colour), reading.share / 10, reading.transparency ? 1 : 0,
                  reading.light ? 1 : 0);
}

// Black stands for failure as well: no screen DC, or a point for which GetPixel has no colour.
COLORREF ScreenPixel(POINT point)
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return 0;
    COLORREF colour = GetPixel(screen, point.x, point.y);
    ReleaseDC(nullptr, screen);
    return colour == CLR_INVALID ? 0 : colour;
}

} // namespace PlvBackgrounds
