#pragma once
// Floating main windows started as real processes, the screen as the user sees it, and the X
// mouse driven through xdotool.
#include "app/MainWindow.h"
#include "base/App.h"
#include "base/Lang.h"
#include "base/Sync.h"
#include "listview/Layout.h"
#include "listview/ListWindow.h"
#include "listview/Metrics.h"

#include "Support.h"
#include "Tasks.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <oleacc.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace PlvMainWindowTest {

// Every visible window of the main window's class and title.
inline std::vector<HWND> MainWindows()
{
    std::vector<HWND> found;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            wchar_t name[64] = {};
            wchar_t title[64] = {};
            GetClassNameW(window, name, 64);
            GetWindowTextW(window, title, 64);
            if (lstrcmpW(name, MainWindow::ClassName) == 0 && lstrcmpW(title, PlvApp::ProductName) == 0 &&
                IsWindowVisible(window))
                reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Gives the floating window the default start rectangle as its saved place when it has none.
// Without a saved place a start sizes the window to its programs once the watcher's first tree
// arrives, some time after the window shows: a test of something else measures a window that
// stays where it opened.
inline void SaveDefaultFloatingPlace()
{
    RECT rect = {};
    if (MainWindow::ReadSavedPlace(true, rect))
        return;
    rect = MainWindow::StartRect(true, nullptr);
    const std::wstring key = MainWindow::PlaceKey(true);
    const std::pair<const wchar_t*, LONG> values[] = {
        {L"Left", rect.left}, {L"Top", rect.top}, {L"Width", rect.right - rect.left}, {L"Height", rect.bottom - rect.top}};
    for (const auto& [name, value] : values) {
        DWORD data = static_cast<DWORD>(value);
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &data, sizeof(data));
    }
}

inline bool WaitForPaintOnScreen(HWND window, DWORD timeoutMs = 15000);

// Floating copies of the program, each with its window; closed and waited for at the end.
class FloatingRuns {
public:
    // Starts "-float -deelevated" and returns its new window, or null when none appeared in time.
    // A window without a saved place opens at the default one (SaveDefaultFloatingPlace) unless
    // firstStart asks for the first start's own fit.
    HWND Start(const std::wstring& arguments = L"-float -deelevated", bool firstStart = false)
    {
        if (!firstStart)
            SaveDefaultFloatingPlace();
        std::vector<HWND> before = MainWindows();
        auto run = std::make_shared<PlvTestSupport::Task<PlvTestSupport::RunResult>>(
            PlvTestSupport::RunAsTask([arguments] { return PlvTestSupport::RunPilvandor(arguments, 600000); }));
        HWND window = nullptr;
        // Bounds that only a hang reaches: a menu shows in a second or two, many times that on a busy machine.
        for (const ULONGLONG start = GetTickCount64(); !window && GetTickCount64() - start < 120000;) {
            Sleep(25);
            for (HWND candidate : MainWindows()) {
                bool old = false;
                for (HWND b : before)
                    old = old || b == candidate;
                if (!old)
                    window = candidate;
            }
            if (run->Ended(std::chrono::milliseconds(0)))
                break;
        }
        runs_.push_back({window, run});
        if (window) {
            EXPECT_TRUE(WaitForPaintOnScreen(window)) << "the window's first paint did not reach the screen";
        }
        return window;
    }
    // Posts WM_CLOSE to the window of run index and waits for that process to end.
    PlvTestSupport::RunResult Close(size_t index)
    {
        if (index < runs_.size() && runs_[index].window)
            PostMessageW(runs_[index].window, WM_CLOSE, 0, 0);
        return Wait(index);
    }
    PlvTestSupport::RunResult Wait(size_t index)
    {
        if (index >= runs_.size() || !runs_[index].done)
            return {};
        PlvTestSupport::RunResult result = runs_[index].done->get();
        runs_[index].done.reset();
        return result;
    }
    void CloseAll()
    {
        for (size_t i = 0; i < runs_.size(); i++) {
            if (runs_[i].done)
                Close(i);
        }
        runs_.clear();
    }

private:
    struct Run {
        HWND window;
        std::shared_ptr<PlvTestSupport::Task<PlvTestSupport::RunResult>> done;
    };
    std::vector<Run> runs_;
};

// Answers the "TAVIK Start Menu" box on screen, if one is, with Enter and waits for it to close;
// texts receives what it said.
inline void AnswerBox(std::vector<std::wstring>& texts)
{
    HWND box = FindWindowW(L"#32770", PlvApp::ProductName);
    if (!box)
        return;
    wchar_t text[512] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 512);
    texts.push_back(text);
    HWND ok = GetDlgItem(box, IDOK);
    PostMessageW(ok ? ok : box, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(ok ? ok : box, WM_KEYUP, VK_RETURN, 0xC0000000);
    for (int i = 0; i < 200 && IsWindow(box); i++)
        Sleep(25);
}

// Polls done every 25 ms; false when it did not come true within timeoutMs.
inline bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(25);
    }
    return true;
}

// The milliseconds of the nth log line (from 0) that holds `line` and goes on "... in N ms": work the
// program timed itself in the same run, against which a test can set what a window's answers took. -1
// when there is no such line.
inline double LoggedMs(const std::string& log, const std::string& line, size_t nth = 0)
{
    size_t at = log.find(line);
    for (size_t i = 0; i < nth && at != std::string::npos; i++)
        at = log.find(line, at + line.size());
    if (at == std::string::npos)
        return -1.0;
    const size_t end = log.find_first_of("\r\n", at);
    const std::string text = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t in = text.rfind(" in ");
    if (in == std::string::npos || text.find(" ms", in) == std::string::npos)
        return -1.0;
    return std::atof(text.c_str() + in + 4);
}

// Milliseconds the window (of any thread) took to answer WM_NULL; the time given when it did not.
inline double AnswerMs(HWND window, UINT timeoutMs = 5000)
{
    bool answered = false;
    const double ms = PlvTestSupport::ElapsedMs([&] {
        DWORD_PTR answer = 0;
        answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &answer) != 0;
    });
    return answered ? ms : timeoutMs;
}

// A window with nothing to do, on a thread of its own: what "at once" is on this machine at this
// moment. On a busy machine every thread waits its turn, a window with no work as well; a window
// that answers "at once" answers like this one asked at the same moments.
class QuietWindow {
public:
    QuietWindow()
        : thread_([this] {
              threadId_ = GetCurrentThreadId();
              HWND made = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
              handle_ = made;
              made_.Set();
              MSG msg;
              while (made && GetMessageW(&msg, nullptr, 0, 0) > 0)
                  DispatchMessageW(&msg);
              if (made)
                  DestroyWindow(made);
          })
    {
        made_.Wait();
    }
    ~QuietWindow()
    {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    QuietWindow(const QuietWindow&) = delete;
    QuietWindow& operator=(const QuietWindow&) = delete;
    HWND Handle() const { return handle_; }

private:
    PlvSync::Signal made_;
    // Set by the thread before it hands its window over: made before it, so that nothing sets them again after.
    DWORD threadId_ = 0;
    HWND handle_ = nullptr;
    PlvSync::Thread thread_;
};

// Probes the window with WM_NULL from a thread of its own, one probe at a time, each beside a probe
// of a window with nothing to do (QuietWindow), and keeps the longest wait for an answer of each (a
// probe not answered in 60 s counts as 60 s: past any bound a case sets, short of a hang). The window answers "at once" when its longest wait is
// the quiet window's, give or take what the check allows: on a busy machine both wait their turns.
class Prober {
public:
    explicit Prober(HWND window)
        : thread_([this, window] {
              while (!stop_) {
                  longest_ = std::max(longest_.load(), AnswerMs(window, 60000));
                  quietLongest_ = std::max(quietLongest_.load(), AnswerMs(quiet_.Handle(), 60000));
                  probes_++;
                  Sleep(25);
              }
          })
    {
    }
    ~Prober() { Stop(); }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    double Longest() const { return longest_; }
    double QuietLongest() const { return quietLongest_; }
    int Probes() const { return probes_; }

private:
    QuietWindow quiet_;
    std::atomic<bool> stop_{false};
    std::atomic<double> longest_{0.0}, quietLongest_{0.0};
    std::atomic<int> probes_{0};
    PlvSync::Thread thread_;
};

// Milliseconds of processor time the thread has spent so far, in its own code and the system's for it:
// work a thread does costs it about the same on a busy machine as on a quiet one, where the time it
// takes to answer does not. -1 when the thread cannot be looked at.
inline double ThreadCpuMs(DWORD threadId)
{
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, threadId);
    if (!thread)
        return -1.0;
    FILETIME created{}, exited{}, kernel{}, user{};
    const BOOL read = GetThreadTimes(thread, &created, &exited, &kernel, &user);
    CloseHandle(thread);
    if (!read)
        return -1.0;
    const auto ticks = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
}

// The dialog of that title once it is shown and in the foreground (5 s at most); null when it is not.
inline HWND WaitForForegroundDialog(const wchar_t* title)
{
    HWND found = nullptr;
    WaitFor(
        [&] {
            found = FindWindowW(L"#32770", title);
            return found && IsWindowVisible(found) && GetForegroundWindow() == found;
        },
        5000);
    return found && IsWindowVisible(found) ? found : nullptr;
}

// Presses Enter on every box titled "TAVIK Start Menu" while the run lasts and for linger ms
// after it (a copy it started may show one too); texts receives what the boxes said.
inline PlvTestSupport::RunResult RunAnsweringBoxes(const std::wstring& arguments, std::vector<std::wstring>& texts,
                                                   DWORD lingerMs)
{
    PlvTestSupport::Task<PlvTestSupport::RunResult> done =
        PlvTestSupport::RunAsTask([arguments] { return PlvTestSupport::RunPilvandor(arguments, 30000); });
    DWORD endedAt = 0;
    for (;;) {
        bool ended = done.Ended(std::chrono::milliseconds(25));
        if (ended && endedAt == 0)
            endedAt = GetTickCount();
        AnswerBox(texts);
        if (ended && GetTickCount() - endedAt >= lingerMs)
            break;
    }
    return done.get();
}

// The screen's pixels in a rectangle, as COLORREF values.
class Screenshot {
public:
    static Screenshot Take(const RECT& rect, HWND)
    {
        Screenshot shot;
        shot.width_ = rect.right - rect.left;
        shot.height_ = rect.bottom - rect.top;
        shot.pixels_ = PlvTestSupport::ScreenPixels(rect);
        return shot;
    }
    bool Valid() const { return !pixels_.empty(); }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    COLORREF At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty())
            return CLR_INVALID;
        uint32_t p = pixels_[static_cast<size_t>(y) * width_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t> pixels_;
};

// True once the window (of any process) has painted itself and its children and the screen shows it:
// nothing of it waits to be painted, also after its thread has answered a message (so a paint under
// way has ended), and two looks at the screen over it 100 ms apart agree (Wine puts what a window
// painted on the screen when its thread next waits, a moment later on a busy machine; a caret's
// blink between two looks only asks for another).
inline bool WaitForPaintOnScreen(HWND window, DWORD timeoutMs)
{
    const auto clean = [](HWND hwnd) {
        RECT update = {};
        bool none = !GetUpdateRect(hwnd, &update, FALSE);
        EnumChildWindows(
            hwnd,
            [](HWND child, LPARAM data) -> BOOL {
                RECT childUpdate = {};
                if (IsWindowVisible(child) && GetUpdateRect(child, &childUpdate, FALSE))
                    *reinterpret_cast<bool*>(data) = false;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&none));
        return none;
    };
    const auto painted = [&] {
        DWORD_PTR result = 0;
        return clean(window) && SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result) &&
               clean(window);
    };
    std::vector<uint32_t> last;
    DWORD lastAt = 0;
    return WaitFor(
        [&] {
            if (!painted()) {
                last.clear();
                return false;
            }
            if (!last.empty() && GetTickCount() - lastAt < 100)
                return false;
            RECT rect = {};
            GetWindowRect(window, &rect);
            Screenshot shot = Screenshot::Take(rect, window);
            const bool same = shot.Valid() && shot.Pixels() == last;
            last = shot.Pixels();
            lastAt = GetTickCount();
            return same;
        },
        timeoutMs);
}

// The right pane ("Widgets", in the window's language: a language index) of the main window.
inline HWND RightPane(HWND main, int language = -1)
{
    const std::wstring title =
        language < 0 ? L"Widgets" : PlvLang::TranslateInto(static_cast<unsigned>(language), L"Widgets");
    return FindWindowExW(main, nullptr, L"TavikPilvandorWidgets", title.c_str());
}

// The left panel's widget pane ("Widgets (left panel)", in the window's language) of the main window.
inline HWND LeftPane(HWND main, int language = -1)
{
    const std::wstring title =
        language < 0 ? L"Widgets (left panel)"
                      : PlvLang::TranslateInto(static_cast<unsigned>(language), L"Widgets (left panel)");
    return FindWindowExW(main, nullptr, L"TavikPilvandorWidgets", title.c_str());
}

// The screen's bands of drawn rows in the pane, top to bottom: runs of pixel lines that differ from the
// pane's background (its top-left pixel). Each row's text lies inside its own line.
inline std::vector<std::pair<int, int>> TextBands(HWND pane)
{
    RECT rect{};
    GetWindowRect(pane, &rect);
    Screenshot shot = Screenshot::Take(rect, pane);
    std::vector<std::pair<int, int>> bands;
    if (!shot.Valid())
        return bands;
    const COLORREF background = shot.At(0, 0);
    bool inBand = false;
    for (int y = 0; y < shot.Height(); y++) {
        bool drawn = false;
        for (int x = 0; x < shot.Width() && !drawn; x++)
            drawn = shot.At(x, y) != background;
        if (drawn && !inBand)
            bands.push_back({rect.top + y, rect.top + y});
        if (drawn)
            bands.back().second = rect.top + y;
        inBand = drawn;
    }
    return bands;
}

// A control's text in another process: only WM_GETTEXT reaches it there.
inline std::wstring EditText(HWND edit)
{
    wchar_t text[256] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(edit, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &copied))
        return L"(no answer)";
    return text;
}

// The search edit: the one edit among the main window's descendants.
inline HWND SearchEdit(HWND main)
{
    HWND found = nullptr;
    EnumChildWindows(
        main,
        [](HWND window, LPARAM data) -> BOOL {
            wchar_t name[32] = {};
            GetClassNameW(window, name, 32);
            if (lstrcmpiW(name, L"Edit") != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(data) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// What the thread of the given window (of any process) holds: focus, capture; all null when it cannot be read.
inline GUITHREADINFO ThreadHolds(HWND window)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (!window || !GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
        return GUITHREADINFO{};
    return info;
}

// The window that has the keyboard focus in the thread of the given window; null when none has.
inline HWND FocusedWindow(HWND window)
{
    return ThreadHolds(window).hwndFocus;
}

// The window that holds the mouse capture in the thread of the given window; null when none does.
inline HWND CapturingWindow(HWND window)
{
    return ThreadHolds(window).hwndCapture;
}

// True once the thread of the window (of any process) has answered WM_NULL: what it was handling
// when asked, a command or the rest of a box's handler, has returned. A check that something did not
// follow waits for this, not for a time.
inline bool Answers(HWND window, UINT timeoutMs = 15000)
{
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &answer) != 0;
}

// The rows of a list (of any process) as a screen reader reads them: a row's name, with its note
// after a comma; empty for a line or a space. None when the list cannot be read. Needs COM on the thread.
inline std::vector<std::wstring> AccessibleRows(HWND list)
{
    std::vector<std::wstring> rows;
    IAccessible* object = nullptr;
    if (!list || AccessibleObjectFromWindow(list, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                            reinterpret_cast<void**>(&object)) != S_OK || !object)
        return rows;
    LONG count = 0;
    if (SUCCEEDED(object->get_accChildCount(&count))) {
        for (LONG id = 1; id <= count; id++) {
            VARIANT child;
            VariantInit(&child);
            child.vt = VT_I4;
            child.lVal = id;
            BSTR text = nullptr;
            const bool named = object->get_accName(child, &text) == S_OK && text;
            rows.push_back(named ? std::wstring(text, SysStringLen(text)) : std::wstring());
            SysFreeString(text);
        }
    }
    object->Release();
    return rows;
}

// The first of the rows that is named so, its note aside; -1 when none is.
inline int AccessibleRowOf(const std::vector<std::wstring>& rows, const std::wstring& name)
{
    for (size_t i = 0; i < rows.size(); i++) {
        if (rows[i] == name || rows[i].rfind(name + L", ", 0) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Waits until the list shows a row of that name: the watcher hands the list its first tree some time
// after the window shows, the later on a busy machine. Needs COM on the thread.
inline bool WaitForRow(HWND list, const std::wstring& name, DWORD timeoutMs = 20000)
{
    return WaitFor([&] { return AccessibleRowOf(AccessibleRows(list), name) >= 0; }, timeoutMs);
}

// True while a process of that program file name ("plv_marker.exe") runs. A program a window started
// has either ended, after all it did, or shows here.
inline bool ProgramRuns(const wchar_t* fileName)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
        found = lstrcmpiW(entry.szExeFile, fileName) == 0;
    CloseHandle(snapshot);
    return found;
}

// True when a pop-up menu shows.
inline bool MenuShown()
{
    HWND menu = FindWindowW(L"#32768", nullptr);
    return menu && IsWindowVisible(menu);
}

// Starts xdotool with the arguments on the X display that Wine draws on. Wine gives no handle
// that waits for a Linux program: callers look for its outcome.
inline bool RunXdotool(const std::wstring& arguments)
{
    return PlvTestSupport::StartLinux(L"Z:\\usr\\bin\\xdotool", L"xdotool " + arguments);
}

// The X window that has the keyboard, as xdotool reads it, into a file, since Wine gives no handle
// that waits for a Linux program; 0 when it cannot be read.
inline uintptr_t XKeyboardFocus()
{
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unixName =
        reinterpret_cast<UnixName>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    if (!unixName)
        return 0;
    static int calls = 0;
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    const std::wstring file = std::wstring(folder) + L"plv-xfocus-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++calls) + L".txt";
    char* unixPath = unixName(file.c_str());
    if (!unixPath)
        return 0;
    const std::string path = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    const std::string script = "xdotool getwindowfocus > '" + path + ".part' && mv '" + path + ".part' '" + path + "'";
    std::wstring command = L"sh -c \"" + std::wstring(script.begin(), script.end()) + L"\"";
    if (!PlvTestSupport::StartLinux(L"Z:\\bin\\sh", command))
        return 0;
    std::string focus;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 3000 && focus.empty(); Sleep(10))
        focus = PlvTestSupport::ReadFileBytes(file);
    DeleteFileW(file.c_str());
    return focus.empty() ? 0 : static_cast<uintptr_t>(std::strtoull(focus.c_str(), nullptr, 10));
}

// True when the X server's keyboard focus is on the window (a top-level window of any process):
// under Wine the keys the X server hands a window that has the foreground but not yet the X focus
// go elsewhere. Wine keeps each top-level window's X window in a property.
inline bool XKeyboardFocusIs(HWND window)
{
    const auto xWindow = reinterpret_cast<uintptr_t>(GetPropW(window, L"__wine_x11_whole_window"));
    return xWindow && XKeyboardFocus() == xWindow;
}

// Which top-level window has the X keyboard, by its class and process, for a failure's message.
inline std::string XKeyboardFocusOwner()
{
    struct Search {
        uintptr_t focus;
        std::string found;
    } search{XKeyboardFocus(), {}};
    if (!search.focus)
        return "none read";
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* search = reinterpret_cast<Search*>(param);
            if (reinterpret_cast<uintptr_t>(GetPropW(window, L"__wine_x11_whole_window")) != search->focus)
                return TRUE;
            char name[128] = {};
            GetClassNameA(window, name, static_cast<int>(sizeof(name)));
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            search->found = std::string("\"") + name + "\" of process " + std::to_string(pid) +
                            (IsWindowVisible(window) ? "" : " (hidden)");
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found.empty() ? "X window " + std::to_string(search.focus) + ", no window of Wine's" : search.found;
}

// Runs xdotool through a helper process of its own (see plv_xdo) and waits for it to end; true
// when it ran and succeeded.
inline bool XdotoolAndWait(const std::wstring& arguments)
{
    PlvTestSupport::RunResult run =
        PlvTestSupport::RunProgram(PlvTestSupport::BuiltProgram(L"plv_xdo.exe"), arguments, 10000);
    return run.started && !run.timedOut && run.exitCode == 0;
}

// The visible pop-up lists that the main window owns, in the order Windows lists them.
inline std::vector<HWND> PopupLists(HWND main)
{
    struct Search {
        HWND main;
        std::vector<HWND> found;
    } search{main, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (lstrcmpW(name, PlvList::ClassName) == 0 && IsWindowVisible(window) && GetWindow(window, GW_OWNER) == s->main)
                s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The largest visible list inside the main window: the programs list.
inline HWND ProgramsListOf(HWND main)
{
    HWND largest = nullptr;
    long area = 0;
    for (HWND child = FindWindowExW(main, nullptr, PlvList::ClassName, nullptr); child;
         child = FindWindowExW(main, child, PlvList::ClassName, nullptr)) {
        RECT rect = {};
        GetWindowRect(child, &rect);
        long size = static_cast<long>(rect.right - rect.left) * (rect.bottom - rect.top);
        if (IsWindowVisible(child) && size > area) {
            area = size;
            largest = child;
        }
    }
    return largest;
}

// A point 30 px into the first column of a row of a list (a pop-up's margin differs from a
// top-level list's), on the screen.
inline POINT RowPoint(HWND list, int row, bool popup)
{
    int dpi = MainWindow::WindowDpi(list);
    int margin = popup ? PlvList::PopupMargin(dpi) : PlvList::TopMargin(dpi);
    int height = PlvList::RowHeight(dpi);
    RECT rect = {};
    GetWindowRect(list, &rect);
    return {rect.left + margin + 30, rect.top + margin + row * height + height / 2};
}

// Moves the X pointer to the point and clicks the left button there count times; false when
// xdotool could not be started.
inline bool ClickAt(POINT point, int count = 1)
{
    std::wstring text = L"mousemove " + std::to_wstring(point.x) + L" " + std::to_wstring(point.y) + L" click";
    if (count > 1)
        text += L" --repeat " + std::to_wstring(count) + L" --delay 120";
    return XdotoolAndWait(text + L" 1");
}

inline POINT CentreOf(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The screen point at the middle of a control of the main window, from -test layout's rectangle of that
// key ("file", "settings", ...) at the window's client size; false when there is none.
inline bool LayoutCentre(HWND main, const char* key, POINT& centre)
{
    RECT client = {};
    GetClientRect(main, &client);
    RECT rect = {};
    const std::string pattern = std::string(key) + "=%ld,%ld,%ld,%ld";
    for (const std::string& line : PlvTestSupport::RunTest(L"layout " + std::to_wstring(client.right) + L" " +
                                                               std::to_wstring(client.bottom) + L" " +
                                                               std::to_wstring(GetDpiForWindow(main)),
                                                           0))
        if (line.rfind(std::string(key) + "=", 0) == 0 &&
            std::sscanf(line.c_str(), pattern.c_str(), &rect.left, &rect.top, &rect.right, &rect.bottom) == 4)
            break;
    if (rect.right <= rect.left)
        return false;
    centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(main, &centre);
    return true;
}

// Clicks the Settings label of the band of the main window and waits for the settings window of that
// title (the English one unless the language is another); the settings window, or null.
inline HWND OpenSettingsFromTheBand(HWND main, const wchar_t* title = L"TAVIK Start Menu - Settings")
{
    POINT centre = {};
    if (!LayoutCentre(main, "settings", centre) || !ClickAt(centre))
        return nullptr;
    HWND dialog = nullptr;
    WaitFor(
        [&] {
            dialog = FindWindowW(L"#32770", title);
            return dialog && IsWindowVisible(dialog);
        },
        10000);
    return dialog;
}

// Presses the keys (xdotool key names, "Escape", "Return") one after the other.
inline bool PressKeys(const std::wstring& keys)
{
    return XdotoolAndWait(L"key " + keys);
}

// Types the text on the X keyboard, a letter every 60 ms.
inline bool TypeText(const std::wstring& text)
{
    return XdotoolAndWait(L"type --delay 60 " + text);
}

// True when the window comes to have the keyboard focus of its thread. Like the next, it waits for the
// keys that xdotool types once it runs, which on a busy machine can be seconds after plv_xdo started it:
// the bound only ends a hang.
inline bool FocusComesTo(HWND window)
{
    return WaitFor([&] { return FocusedWindow(window) == window; }, 60000);
}

// True when the edit of another process comes to show the text.
inline bool EditComesToShow(HWND edit, const std::wstring& text)
{
    return WaitFor([&] { return EditText(edit) == text; }, 60000);
}

// Presses the left button at from and moves to to in small steps, with pauses.
inline std::wstring MouseDownAndMove(POINT from, POINT to)
{
    std::wstring text = L"mousemove " + std::to_wstring(from.x) + L" " + std::to_wstring(from.y) +
                        L" sleep 0.2 mousedown 1 sleep 0.2";
    for (int step = 1; step <= 4; step++) {
        int x = from.x + (to.x - from.x) * step / 4, y = from.y + (to.y - from.y) * step / 4;
        text += L" mousemove " + std::to_wstring(x) + L" " + std::to_wstring(y) + L" sleep 0.1";
    }
    return text;
}

inline bool MouseDrag(POINT from, POINT to)
{
    return RunXdotool(MouseDownAndMove(from, to) + L" sleep 0.2 mouseup 1");
}

// Clicks a folder row of the programs list and a folder row of its pop-up, then presses Esc twice
// with the mouse resting where it clicked: each Esc must close one pop-up at once and leave the
// window visible. Call through ASSERT_NO_FATAL_FAILURE.
inline void EscapeTwoClickedPopups(HWND main, HWND programs, int outerRow, int innerRow)
{
    ASSERT_TRUE(ClickAt(RowPoint(programs, outerRow, false)));
    std::vector<HWND> popups;
    ASSERT_TRUE(WaitFor([&] { return (popups = PopupLists(main)).size() == 1; }, 60000)) << "the folder opened";
    HWND outer = popups[0];
    ASSERT_TRUE(ClickAt(RowPoint(outer, innerRow, true)));
    ASSERT_TRUE(WaitFor([&] { return PopupLists(main).size() == 2; }, 60000)) << "the inner folder opened";

    // Each wait ends as the pop-up closes; its bound only ends a hang (a second a pop-up was enough on a
    // quiet machine, not beside other work).
    ASSERT_TRUE(PressKeys(L"Escape"));
    EXPECT_TRUE(WaitFor([&] { return PopupLists(main) == std::vector<HWND>{outer}; }, 60000))
        << "the first Esc closes the inner pop-up: " << PopupLists(main).size() << " open";
    ASSERT_TRUE(PressKeys(L"Escape"));
    EXPECT_TRUE(WaitFor([&] { return PopupLists(main).empty(); }, 60000))
        << "the second Esc closes the other: " << PopupLists(main).size() << " open";
    Sleep(300);
    EXPECT_TRUE(IsWindowVisible(main)) << "the pop-ups took the Escs, not the window";
}

// The window's rectangle once the condition holds (or when the time is up); a short settling
// wait follows so that a move in progress has ended.
inline RECT WaitForRect(HWND window, const std::function<bool(const RECT&)>& done, DWORD timeoutMs = 5000)
{
    RECT rect = {};
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        GetWindowRect(window, &rect);
        if (done(rect))
            break;
        Sleep(25);
    }
    Sleep(600);
    GetWindowRect(window, &rect);
    return rect;
}

} // namespace PlvMainWindowTest
