// Test helper: starts xdotool on the X display Wine draws on, with the arguments given. A test
// starts this helper instead of xdotool itself, so that the Linux program is spawned from a
// short-lived process of its own and never from the test process that ctest watches.
// Usage: plv_xdo XDOTOOL-ARGUMENTS...   exit 0 when xdotool was started, 1 otherwise
#include <windows.h>

#include <string>

int main()
{
    // Everything after this program's own name goes to xdotool as it was written.
    const wchar_t* line = GetCommandLineW();
    bool quoted = *line == L'"';
    const wchar_t* rest = line + (quoted ? 1 : 0);
    while (*rest && (quoted ? *rest != L'"' : *rest != L' '))
        rest++;
    if (quoted && *rest)
        rest++;
    while (*rest == L' ')
        rest++;
    std::wstring command = std::wstring(L"xdotool ") + rest;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(L"Z:\\usr\\bin\\xdotool", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return 1;
    // Wine gives no handle of a Linux process: what it leaves in the process information is
    // junk that may name another handle of this process, so nothing of it is closed.
    return 0;
}
