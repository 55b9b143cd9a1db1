// Sends and then posts one message to a window of another process, as any program on the
// desktop could: a program for the tests of messages that carry pointers.
//   plv_send_message.exe WINDOW MESSAGE WPARAM LPARAM   (all numbers in hexadecimal)
// Exits 0 when both went out (the send's result does not matter), 1 when the window is gone.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 5)
        return 2;
    auto number = [](const wchar_t* text) { return static_cast<ULONG_PTR>(wcstoull(text, nullptr, 16)); };
    HWND window = reinterpret_cast<HWND>(number(argv[1]));
    UINT message = static_cast<UINT>(number(argv[2]));
    WPARAM wParam = number(argv[3]);
    LPARAM lParam = static_cast<LPARAM>(number(argv[4]));
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 10000, &result))
        return 1;
    if (!PostMessageW(window, message, wParam, lParam))
        return 1;
    return 0;
}
