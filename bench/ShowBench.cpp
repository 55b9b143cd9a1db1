// The menu shown on the Windows key against a minimal program that does the same: the hook host
// (-hook) and the menu (-deelevated) run as they do for the user, the Windows key comes from
// SendInput, and each show is timed until the window's own pixels are on the screen. Beside it,
// plv_show_baseline.exe, a window with its own keyboard hook and nothing else. Twenty shows of
// each after one to learn the pixels; prints the medians and their ratio.
#include "app/MainWindow.h"
#include "base/App.h"
#include "base/Log.h"
#include "bench/MenuProcess.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using PlvBench::Beside;
using PlvBench::LogTail;
using PlvBench::Process;
using PlvBench::WaitFor;

constexpr int Rounds = 20;

double Now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A child window of class "Start" over the taskbar's own button, the shape Windows 10 gives its
// Start button, so that the menu finds and follows a Start button as it does there.
class StartButton {
public:
    StartButton() : quit_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
        if (thread_)
            WaitForSingleObject(ready_, 5000);
    }
    ~StartButton()
    {
        SetEvent(quit_);
        if (thread_) {
            WaitForSingleObject(thread_, 5000);
            CloseHandle(thread_);
        }
        CloseHandle(ready_);
        CloseHandle(quit_);
    }
    StartButton(const StartButton&) = delete;
    StartButton& operator=(const StartButton&) = delete;

private:
    static DWORD WINAPI Run(void* self)
    {
        auto* me = static_cast<StartButton*>(self);
        HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
        HWND start = nullptr;
        if (tray) {
            RECT place = {0, 0, 48, 0};
            RECT client = {};
            GetClientRect(tray, &client);
            place.bottom = client.bottom;
            if (HWND button = FindWindowExW(tray, nullptr, L"Button", nullptr)) {
                GetWindowRect(button, &place);
                MapWindowPoints(HWND_DESKTOP, tray, reinterpret_cast<POINT*>(&place), 2);
            }
            WNDCLASSW windowClass = {};
            windowClass.lpfnWndProc = DefWindowProcW;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"Start";
            windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
            RegisterClassW(&windowClass);
            start = CreateWindowExW(0, L"Start", L"Start", WS_CHILD | WS_VISIBLE, place.left, place.top,
                                    place.right - place.left, place.bottom - place.top, tray, nullptr,
                                    windowClass.hInstance, nullptr);
        }
        SetEvent(me->ready_);
        for (;;) {
            DWORD wait = MsgWaitForMultipleObjects(1, &me->quit_, FALSE, INFINITE, QS_ALLINPUT);
            if (wait != WAIT_OBJECT_0 + 1)
                break;
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
        }
        if (start)
            DestroyWindow(start);
        return 0;
    }
    HANDLE quit_, ready_ = nullptr, thread_ = nullptr;
};

void PressWindowsKey()
{
    INPUT keys[2] = {};
    for (INPUT& key : keys) {
        key.type = INPUT_KEYBOARD;
        key.ki.wVk = VK_LWIN;
        key.ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
    }
    keys[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
}

// Three rows of the window's rectangle as the screen shows them, every fourth pixel.
class Rows {
public:
    explicit Rows(const RECT& rect) : rect_(rect), width_(rect.right - rect.left)
    {
        screen_ = GetDC(nullptr);
        memory_ = CreateCompatibleDC(screen_);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width_;
        info.bmiHeader.biHeight = -3;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bitmap_ = CreateDIBSection(screen_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        old_ = SelectObject(memory_, bitmap_);
    }
    ~Rows()
    {
        SelectObject(memory_, old_);
        DeleteObject(bitmap_);
        DeleteDC(memory_);
        ReleaseDC(nullptr, screen_);
    }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    std::vector<uint32_t> Grab()
    {
        std::vector<uint32_t> samples;
        if (!bits_)
            return samples;
        int height = rect_.bottom - rect_.top;
        for (int row = 0; row < 3; row++)
            BitBlt(memory_, 0, row, width_, 1, screen_, rect_.left, rect_.top + height * (row + 1) / 4, SRCCOPY);
        GdiFlush();
        for (int row = 0; row < 3; row++) {
            for (int x = 2; x < width_ - 2; x += 4)
                samples.push_back(bits_[static_cast<size_t>(row) * width_ + x] & 0xFFFFFF);
        }
        return samples;
    }

private:
    RECT rect_;
    int width_;
    HDC screen_ = nullptr, memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
};

// The menu's own account of a show ("show took: request=... painted=... prepare=..."): each
// name's value, moments as the counter's milliseconds, the same clock as Now() here.
std::vector<std::pair<std::string, double>> ParsePhases(const std::string& line)
{
    std::vector<std::pair<std::string, double>> values;
    size_t at = 0;
    while (at < line.size()) {
        size_t equals = line.find('=', at), end = line.find(' ', at);
        if (end == std::string::npos)
            end = line.size();
        if (equals != std::string::npos && equals < end)
            values.emplace_back(line.substr(at, equals - at),
                                std::atof(line.substr(equals + 1, end - equals - 1).c_str()));
        at = end + 1;
    }
    return values;
}

struct Timing {
    std::vector<double> painted; // the window's pixels on the screen
    std::vector<double> mapped;  // the window reported visible
    // Each show's parts as the menu timed them, in the menu's order; the first two turned into
    // milliseconds since the key (request, painted), the rest as the menu's own durations.
    std::vector<std::vector<std::pair<std::string, double>>> phases;
};

// Times Rounds shows of the window on the Windows key; false with the reason on failure. With a
// log, each show's own account is read after it is hidden again.
bool Measure(HWND window, Timing& timing, const char*& error, LogTail* log = nullptr)
{
    auto visible = [&] { return IsWindowVisible(window) != FALSE; };
    auto hidden = [&] { return !IsWindowVisible(window); };
    // One show to learn what the window looks like and what is there without it.
    PressWindowsKey();
    if (!WaitFor(visible, 5000)) {
        error = "the window did not show";
        return false;
    }
    Sleep(1500);
    RECT rect = {};
    GetWindowRect(window, &rect);
    Rows rows(rect);
    std::vector<uint32_t> shown = rows.Grab();
    PressWindowsKey();
    if (!WaitFor(hidden, 5000)) {
        error = "the window did not hide";
        return false;
    }
    Sleep(500);
    std::vector<uint32_t> gone = rows.Grab();
    if (log && !WaitFor([&] { return !log->Take("show took: ").empty(); }, 5000)) {
        error = "the menu wrote no account of a show";
        return false;
    }
    std::vector<size_t> telling;
    for (size_t i = 0; i < shown.size() && i < gone.size(); i++) {
        if (shown[i] != gone[i])
            telling.push_back(i);
    }
    if (telling.size() < 20) {
        error = "the window cannot be told from the screen without it";
        return false;
    }

    for (int round = 0; round < Rounds; round++) {
        double began = Now(), mappedAt = 0;
        PressWindowsKey();
        for (;;) {
            if (Now() - began > 5000) {
                error = "a show did not reach the screen";
                return false;
            }
            if (IsWindowVisible(window)) {
                if (mappedAt == 0)
                    mappedAt = Now();
                std::vector<uint32_t> now = rows.Grab();
                size_t same = 0;
                for (size_t i : telling)
                    same += i < now.size() && now[i] == shown[i] ? 1 : 0;
                // A caret or a hover may differ; the window is there when nine in ten agree.
                if (same * 10 >= telling.size() * 9)
                    break;
            }
            Sleep(1);
        }
        timing.painted.push_back(Now() - began);
        timing.mapped.push_back(mappedAt - began);
        Sleep(200);
        PressWindowsKey();
        if (!WaitFor(hidden, 5000)) {
            error = "the window did not hide";
            return false;
        }
        if (log) {
            std::string line;
            if (!WaitFor([&] { return !(line = log->Take("show took: ")).empty(); }, 5000)) {
                error = "the menu wrote no account of a show";
                return false;
            }
            auto values = ParsePhases(line);
            for (auto& [name, value] : values) {
                if (name == "request" || name == "painted")
                    value -= began;
            }
            timing.phases.push_back(std::move(values));
        }
        Sleep(300);
    }
    return true;
}

} // namespace

int wmain()
{
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    // The pointer away from where the windows open, so that nothing is drawn hot.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, 0);
    LogTail log;
    const char* error = nullptr;

    Timing baseline;
    {
        Process minimal(Beside(L"plv_show_baseline.exe"), L"");
        HWND window = nullptr;
        if (!minimal.Started() ||
            !WaitFor([&] { return (window = FindWindowW(L"PlvShowBaseline", nullptr)) != nullptr; }, 10000)) {
            std::printf("error=the minimal program did not start\n");
            return 1;
        }
        Sleep(500);
        bool ok = Measure(window, baseline, error);
        PostMessageW(window, WM_CLOSE, 0, 0);
        minimal.Wait(5000);
        if (!ok) {
            std::printf("error=minimal program: %s\n", error);
            return 1;
        }
    }

    Timing menu;
    {
        StartButton button;
        const std::wstring exe = Beside(L"Pilvandor.exe");
        // Wine's Task Scheduler cannot run the host's task: the host first, then the menu, told
        // that it already runs at the user's level (every Wine process counts as elevated).
        Process host(exe, L"-hook");
        if (!host.Started() || !WaitFor([&] { return log.Has("hooks keyboard=1 mouse=1"); }, 15000)) {
            std::printf("error=the hook host did not start\n");
            return 1;
        }
        Process shell(exe, L"-deelevated");
        HWND window = nullptr;
        if (!shell.Started() || !WaitFor([&] { return log.Has("armed (ui ready)"); }, 30000) ||
            !WaitFor([&] { return (window = FindWindowW(MainWindow::ClassName, PlvApp::ProductName)) != nullptr; },
                     10000)) {
            std::printf("error=the menu did not start\n");
            return 1;
        }
        Sleep(3000); // the programs tree and the icons arrive
        // The account of the show that learns the pixels is not one of the timed ones.
        bool ok = Measure(window, menu, error, &log);
        shell.End();
        host.Wait(8000);
        if (!ok) {
            std::printf("error=menu: %s\n", error);
            return 1;
        }
    }

    // Each part's median over the shows; "other" is what the menu's parts do not account for
    // between the request and the end of the first paint (Wine's own work on the menu's thread,
    // the window's messages), "screen" what follows the paint until its pixels are seen.
    if (!menu.phases.empty()) {
        std::printf("show_phases");
        for (size_t i = 0; i < menu.phases[0].size(); i++) {
            std::vector<double> values;
            for (const auto& show : menu.phases) {
                if (i < show.size())
                    values.push_back(show[i].second);
            }
            std::printf(" %s_ms=%.1f", menu.phases[0][i].first.c_str(), Median(values));
        }
        std::vector<double> other, screen;
        for (size_t round = 0; round < menu.phases.size() && round < menu.painted.size(); round++) {
            double request = 0, painted = 0, parts = 0;
            for (const auto& [name, value] : menu.phases[round]) {
                if (name == "request")
                    request = value;
                else if (name == "painted")
                    painted = value;
                else
                    parts += value;
            }
            other.push_back(painted - request - parts);
            screen.push_back(menu.painted[round] - painted);
        }
        std::printf(" other_ms=%.1f screen_ms=%.1f\n", Median(other), Median(screen));
    }
    double shown = Median(menu.painted), least = Median(baseline.painted);
    std::printf("show_visible median_ms=%.1f baseline_ms=%.1f\n", Median(menu.mapped), Median(baseline.mapped));
    std::printf("show median_ms=%.1f baseline_ms=%.1f ratio=%.2f\n", shown, least, least > 0 ? shown / least : 0.0);
    return 0;
}
