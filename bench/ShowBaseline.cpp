// The show benchmark's yardstick: the least a program can do to show a window on the Windows
// key. Its own low-level keyboard hook sees the key's release and posts to its window, which
// shows itself in front with the keyboard (or hides when shown). It paints one colour. The
// bench ends it with WM_CLOSE.
#include <windows.h>

namespace {

constexpr UINT MsgToggle = WM_APP + 1;
constexpr COLORREF Colour = RGB(0x20, 0x60, 0xA0);
HWND window = nullptr;

LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && (wParam == WM_KEYUP || wParam == WM_SYSKEYUP)) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        if (key->vkCode == VK_LWIN || key->vkCode == VK_RWIN)
            PostMessageW(window, MsgToggle, 0, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MsgToggle:
        if (IsWindowVisible(hwnd)) {
            ShowWindow(hwnd, SW_HIDE);
        } else {
            ShowWindow(hwnd, SW_SHOW);
            SetForegroundWindow(hwnd);
            SetFocus(hwnd);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        HBRUSH brush = CreateSolidBrush(Colour);
        FillRect(dc, &paint.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace

int wmain()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"PlvShowBaseline";
    if (!RegisterClassW(&windowClass))
        return 1;
    // Where and how large a menu opens next to a Start button at the bottom-left.
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int width = 640, height = 720;
    window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"PlvShowBaseline", L"PlvShowBaseline",
                             WS_POPUP | WS_BORDER, work.left, work.bottom - height, width, height, nullptr, nullptr,
                             instance, nullptr);
    if (!window)
        return 1;
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardHook, instance, 0);
    if (!hook)
        return 1;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    UnhookWindowsHookEx(hook);
    return 0;
}
