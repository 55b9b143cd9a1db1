// Shows, without the menu, what becomes of the keys typed right after a window takes the
// foreground under Wine: Notepad in front, the Windows key (caught by a low-level hook of this
// probe's own), then at once a few letters. The probe's window shows itself, takes the foreground
// and puts the focus in its edit, as a Start menu does; each try prints what its edit and Notepad
// got. Run through tools/wine/focus-probe.sh.
//   plv_focus_probe.exe [TRIES]
#include <windows.h>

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

LRESULT CALLBACK KeyboardProc(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    if (code == HC_ACTION) {
        const bool press = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
        if (key->vkCode == VK_LWIN) {
            if (press)
                windowsKeyAlone = true;
            else if (windowsKeyAlone)
                PostThreadMessageW(uiThread, MsgShow, 0, 0);
            return 1;
        }
        windowsKeyAlone = false;
        if (press)
            lettersSeen++;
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
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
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
};

DWORD WINAPI Drive(void* parameter)
{
    const Run& run = *static_cast<Run*>(parameter);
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
    Run run = {argc > 1 ? _wtoi(argv[1]) : 20, nullptr, nullptr};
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
