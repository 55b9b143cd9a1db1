// Shows, without the menu, what becomes of the keys typed right after a window takes the
// foreground under Wine: Notepad in front, the Windows key (caught by a low-level hook of this
// probe's own), then at once a few letters. The probe's window shows itself, takes the foreground
// and puts the focus in its edit, as a Start menu does; each try prints what its edit and Notepad
// got. Run through tools/wine/focus-probe.sh.
//   plv_focus_probe.exe [TRIES]
// With "double": two quick Windows keys (the probe's window shows and hides again), then a word
// with capitals 0 to 30 ms later at 15 ms a letter, which belongs to Notepad. Each try prints the
// order in which the presses and releases of Shift, the letters and the digits reached the
// low-level hook, with the time stamp each carried, what those events type in the order they came
// and in the order of their stamps, what Notepad got, and the keys the system still has down
// afterwards.
//   plv_focus_probe.exe TRIES double
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr UINT MsgShow = WM_APP + 1;
constexpr UINT MsgHide = WM_APP + 2;

HWND window, edit;
DWORD uiThread;
std::atomic<int> lettersSeen{0};
bool windowsKeyAlone = false;
bool shown = false; // the hook thread's idea of the probe's window, for the double mode
// The letters' and digits' events as the hook saw them: "a+" press, "a-" release, and their stamps.
CRITICAL_SECTION seenLock;
struct Seen {
    wchar_t key;
    bool press;
    DWORD time;
};
Seen seen[256];
int seenCount = 0;

LRESULT CALLBACK KeyboardProc(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    if (code == HC_ACTION) {
        const bool press = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
        if (key->vkCode == VK_LWIN) {
            if (press)
                windowsKeyAlone = true;
            else if (windowsKeyAlone) {
                PostThreadMessageW(uiThread, shown ? MsgHide : MsgShow, 0, 0);
                shown = !shown;
            }
            return 1;
        }
        windowsKeyAlone = false;
        if (press)
            lettersSeen++;
        const DWORD vk = key->vkCode;
        if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
            EnterCriticalSection(&seenLock);
            if (seenCount < 256)
                seen[seenCount++] = {static_cast<wchar_t>(vk >= 'A' ? vk - 'A' + 'a' : vk), press, key->time};
            LeaveCriticalSection(&seenLock);
        } else if (vk == VK_LSHIFT || vk == VK_RSHIFT) {
            EnterCriticalSection(&seenLock);
            if (seenCount < 256)
                seen[seenCount++] = {L'^', press, key->time};
            LeaveCriticalSection(&seenLock);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

DWORD WINAPI HookThread(void*)
{
    SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardProc, GetModuleHandleW(nullptr), 0);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}

bool Xdotool(const std::wstring& arguments)
{
    std::wstring command = L"xdotool " + arguments;
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(L"Z:\\usr\\bin\\xdotool", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    // Wine gives no handle of a Linux process: what it leaves in the process information is
    // junk that may name another handle of this process, so nothing of it is closed.
    return true;
}

template <typename Condition> bool WaitFor(Condition condition, DWORD limitMs)
{
    for (DWORD began = GetTickCount(); GetTickCount() - began < limitMs; Sleep(10)) {
        if (condition())
            return true;
    }
    return condition();
}

std::wstring TextOf(HWND control)
{
    wchar_t text[128] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, &copied);
    return text;
}

struct Run {
    int tries;
    HWND note, noteEdit;
    bool twice;
};

// What a run of the hook's events types ('^' is Shift), or nothing where a key's release comes
// before its press.
std::wstring TypedBy(const Seen* events, int count)
{
    std::wstring text;
    bool down[128] = {};
    for (int i = 0; i < count; i++) {
        const wchar_t key = events[i].key;
        if (!events[i].press && !down[key])
            return L"";
        down[key] = events[i].press;
        if (events[i].press && key != L'^')
            text += down[L'^'] && key >= L'a' && key <= L'z' ? static_cast<wchar_t>(key - L'a' + L'A') : key;
    }
    return text;
}

// What the hook saw since the last call, "a+ 1234 b+ 1250 a- 1251 ...", and what those events
// type in the order they came and in the order of their stamps.
std::wstring TakeSeen(std::wstring& typedByArrival, std::wstring& typedByStamp)
{
    EnterCriticalSection(&seenLock);
    Seen copy[256];
    const int count = seenCount;
    std::copy(seen, seen + count, copy);
    seenCount = 0;
    LeaveCriticalSection(&seenLock);
    std::wstring text;
    for (int i = 0; i < count; i++)
        text += std::wstring(1, copy[i].key) + (copy[i].press ? L"+" : L"-") + L" " + std::to_wstring(copy[i].time) + L" ";
    typedByArrival = TypedBy(copy, count);
    std::stable_sort(copy, copy + count, [](const Seen& a, const Seen& b) { return static_cast<LONG>(a.time - b.time) < 0; });
    typedByStamp = TypedBy(copy, count);
    return text;
}

std::wstring KeysDown()
{
    std::wstring down;
    for (int vk = 1; vk < 256; vk++)
        if (GetAsyncKeyState(vk) & 0x8000)
            down += std::to_wstring(vk) + L" ";
    return down;
}

// Two quick Windows keys, then a word for Notepad.
DWORD WINAPI DriveTwice(const Run& run)
{
    int whole = 0, byArrival = 0, byStamp = 0, both = 0;
    for (int i = 1; i <= run.tries; i++) {
        RECT rect = {};
        GetWindowRect(run.noteEdit, &rect);
        Xdotool(L"mousemove " + std::to_wstring((rect.left + rect.right) / 2) + L" " +
                std::to_wstring((rect.top + rect.bottom) / 2) + L" click 1");
        WaitFor([&] { return GetForegroundWindow() == run.note; }, 5000);
        std::wstring ignored;
        TakeSeen(ignored, ignored);
        const std::wstring word = L"NotepadXyz" + std::to_wstring(i);
        const int pauseMs = (i * 7) % 31;
        wchar_t pause[16];
        swprintf(pause, 16, L"%d.%03d", pauseMs / 1000, pauseMs % 1000);
        lettersSeen = 0;
        Xdotool(L"key --delay 30 super super sleep " + std::wstring(pause) + L" type --delay 30 " + word);
        WaitFor([&] { return lettersSeen >= static_cast<int>(word.size()) && TextOf(run.noteEdit) == word; }, 3000);
        WaitFor([&] { return KeysDown().empty(); }, 1000);
        std::wstring arrivalText, stampText;
        const std::wstring arrived = TakeSeen(arrivalText, stampText);
        const std::wstring got = TextOf(run.noteEdit);
        whole += got == word ? 1 : 0;
        byArrival += arrivalText == word ? 1 : 0;
        byStamp += stampText == word ? 1 : 0;
        both += arrivalText == word && stampText == word ? 1 : 0;
        wprintf(L"try %2d (%2d ms): typed \"%ls\", the hook's events type \"%ls\" as they came and \"%ls\" by "
                L"their stamps, Notepad \"%ls\", keys down: %ls\n  hook: %ls\n",
                i, pauseMs, word.c_str(), arrivalText.c_str(), stampText.c_str(), got.c_str(), KeysDown().c_str(),
                arrived.c_str());
        fflush(stdout);
        SendMessageW(run.noteEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    }
    wprintf(L"%d of %d words whole in Notepad; the hook's events typed the word as they came in %d, by their stamps "
            L"in %d, both ways in %d\n",
            whole, run.tries, byArrival, byStamp, both);
    fflush(stdout);
    PostThreadMessageW(uiThread, WM_QUIT, 0, 0);
    return 0;
}

DWORD WINAPI Drive(void* parameter)
{
    const Run& run = *static_cast<Run*>(parameter);
    if (run.twice)
        return DriveTwice(run);
    int whole = 0;
    for (int i = 1; i <= run.tries; i++) {
        RECT rect = {};
        GetWindowRect(run.noteEdit, &rect);
        Xdotool(L"mousemove " + std::to_wstring((rect.left + rect.right) / 2) + L" " +
                std::to_wstring((rect.top + rect.bottom) / 2) + L" click 1");
        WaitFor([&] { return GetForegroundWindow() == run.note; }, 5000);
        const std::wstring word = L"abc" + std::to_wstring(i);
        lettersSeen = 0;
        Xdotool(L"key super type --delay 60 " + word);
        WaitFor([&] { return lettersSeen >= static_cast<int>(word.size()) && TextOf(edit) == word; }, 3000);
        const std::wstring got = TextOf(edit), lost = TextOf(run.noteEdit);
        whole += got == word ? 1 : 0;
        wprintf(L"try %2d: typed \"%ls\", the probe's edit \"%ls\", Notepad \"%ls\"\n", i, word.c_str(), got.c_str(),
                lost.c_str());
        fflush(stdout);
        SendMessageW(run.noteEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        PostThreadMessageW(uiThread, MsgHide, 0, 0);
        WaitFor([] { return !IsWindowVisible(window); }, 2000);
    }
    wprintf(L"%d of %d words whole in the probe's edit\n", whole, run.tries);
    fflush(stdout);
    PostThreadMessageW(uiThread, WM_QUIT, 0, 0);
    return 0;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
        SetFocus(edit);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    Run run = {argc > 1 ? _wtoi(argv[1]) : 20, nullptr, nullptr, argc > 2 && wcscmp(argv[2], L"double") == 0};
    InitializeCriticalSection(&seenLock);
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    wchar_t notepad[] = L"notepad.exe";
    if (!CreateProcessW(nullptr, notepad, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        wprintf(L"Notepad did not start (error %lu)\n", GetLastError());
        return 1;
    }
    WaitFor([&] { return (run.note = FindWindowW(L"Notepad", nullptr)) && IsWindowVisible(run.note); }, 15000);
    run.noteEdit = run.note ? FindWindowExW(run.note, nullptr, L"Edit", nullptr) : nullptr;
    if (!run.noteEdit) {
        wprintf(L"Notepad's window did not come\n");
        return 1;
    }
    MoveWindow(run.note, 500, 100, 600, 400, TRUE);

    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"PlvFocusProbe";
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&windowClass);
    window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"PlvFocusProbe", L"focus probe", WS_POPUP | WS_BORDER,
                             0, 300, 400, 400, nullptr, nullptr, instance, nullptr);
    edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 300, 24, window, nullptr,
                           instance, nullptr);
    uiThread = GetCurrentThreadId();
    CloseHandle(CreateThread(nullptr, 0, HookThread, nullptr, 0, nullptr));
    CloseHandle(CreateThread(nullptr, 0, Drive, &run, 0, nullptr));

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.hwnd == nullptr && message.message == MsgShow) {
            SetWindowTextW(edit, L"");
            ShowWindow(window, SW_SHOW);
            SetForegroundWindow(window);
            SetFocus(edit);
            continue;
        }
        if (message.hwnd == nullptr && message.message == MsgHide) {
            ShowWindow(window, SW_HIDE);
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    TerminateProcess(process.hProcess, 0);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return 0;
}
