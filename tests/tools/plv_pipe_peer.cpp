// Test helper: a program other than the menu and the hook host at one end of the hook pipe, to
// show that each refuses a stranger.
// Usage: plv_pipe_peer client        opens the session's hook pipe and reports what the host did:
//                                    exit 0 when the host cut the connection without a word,
//                                    1 when the host sent something, 2 when the pipe is absent.
//        plv_pipe_peer server EVENT  serves the session's hook pipe name until EVENT is set
//                                    (at most 30 s); exit 0.
#include "integration/HookPipe.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>

namespace {

int Client()
{
    std::wstring name = PlvHook::PipeName();
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (int i = 0; i < 100 && pipe == INVALID_HANDLE_VALUE; i++) {
        pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE)
            Sleep(50);
    }
    if (pipe == INVALID_HANDLE_VALUE)
        return 2;
    // Says "ready" as a menu would; a host that refused the peer never reads it.
    PlvHook::HookMessage ready = {PlvHook::Magic, PlvHook::CodeReady, 0, 0};
    DWORD done = 0;
    WriteFile(pipe, &ready, sizeof ready, &done, nullptr);
    unsigned char buffer[16];
    BOOL got = ReadFile(pipe, buffer, sizeof buffer, &done, nullptr);
    CloseHandle(pipe);
    return got ? 1 : 0;
}

int Server(const wchar_t* eventName)
{
    HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, eventName);
    std::wstring name = PlvHook::PipeName();
    HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 512, 512, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE || !quit) {
        fprintf(stderr, "cannot serve the pipe: %lu\n", GetLastError());
        return 1;
    }
    WaitForSingleObject(quit, 30000);
    CloseHandle(pipe);
    CloseHandle(quit);
    return 0;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc == 2 && lstrcmpiW(argv[1], L"client") == 0)
        return Client();
    if (argc == 3 && lstrcmpiW(argv[1], L"server") == 0)
        return Server(argv[2]);
    fprintf(stderr, "usage: plv_pipe_peer client | server EVENT\n");
    return 3;
}
