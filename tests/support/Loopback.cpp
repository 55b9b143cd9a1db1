// Before windows.h, which the support header brings.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "Loopback.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace PlvTestSupport {

namespace {

// Wine's own export that gives the Linux path of a Windows path; the server is a Linux program.
std::string UnixPath(const std::wstring& path)
{
    using Convert = char*(CDECL*)(const wchar_t*);
    // Looked up at run time because Windows itself has no such export; the empty result then tells
    // the caller that this is not Wine.
    auto convert = reinterpret_cast<Convert>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    if (!convert)
        return {};
    char* unix = convert(path.c_str());
    if (!unix)
        return {};
    std::string text = unix;
    // Wine allocates the string on the process heap, so it goes back there once copied.
    HeapFree(GetProcessHeap(), 0, unix);
    return text;
}

std::wstring Widened(const std::string& text)
{
    // Turns each byte into one wide character, which is right for ASCII text.
    return std::wstring(text.begin(), text.end());
}

} // namespace

LoopbackServer::LoopbackServer(int seconds)
{
    // Done first, because a child process takes its copy of the environment when it starts.
    ClearProxyVariables();
    const std::string state = UnixPath(state_.Path());
    const std::string script = std::string(PLV_SOURCE_DIR) + "/tests/webdata/fixture/loopback_http.py";
    if (state.empty()) {
        ADD_FAILURE() << "no Linux path for the server's folder (not running under Wine?)";
        return;
    }
    if (!StartLinux(L"Z:\\usr\\bin\\python3", L"python3 \"" + Widened(script) + L"\" \"" + Widened(state) +
                                                    L"\" " + std::to_wstring(seconds))) {
        ADD_FAILURE() << "python3 could not be started, error " << GetLastError();
        return;
    }
    // The port file is written whole (renamed into place) once the socket listens.
    for (int waited = 0; waited < 15000 && port_ == 0; waited += 50) {
        // atoi gives 0 for empty text, which counts as "not yet". The loop tries up to 300 times,
        // 50 ms apart, about 15 seconds in all.
        port_ = atoi(ReadFileBytes(state_.Path() + L"\\port").c_str());
        if (port_ == 0)
            Sleep(50);
    }
    if (port_ == 0)
        ADD_FAILURE() << "the loopback server did not report its port";
}

LoopbackServer::~LoopbackServer()
{
    const std::string pid = ReadFileBytes(state_.Path() + L"\\pid");
    // Empty or unreadable text gives 0, and kill takes 0 as its own process group and 1 as the
    // init process, so neither is passed on.
    if (atoi(pid.c_str()) > 1)
        StartLinux(L"Z:\\bin\\kill", L"kill " + Widened(pid));
}

std::wstring LoopbackServer::Url(const std::wstring& path) const
{
    return L"http://127.0.0.1:" + std::to_wstring(port_) + path;
}

std::string LoopbackServer::Log() const
{
    return ReadFileBytes(state_.Path() + L"\\requests.log");
}

void LoopbackServer::SetFile(const std::wstring& name, const std::string& bytes) const
{
    const std::wstring path = state_.Path() + L"\\" + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "error " << GetLastError();
    DWORD written = 0;
    // Empty bytes need no write: CREATE_ALWAYS has already emptied the file, and written stays 0,
    // equal to the size.
    const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr);
    // Closed before the assertion, which leaves the function when it fails.
    CloseHandle(file);
    ASSERT_TRUE(ok && written == bytes.size());
}

void LoopbackServer::RemoveFile(const std::wstring& name) const
{
    DeleteFileW((state_.Path() + L"\\" + name).c_str());
}

int ClosedPort()
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 0;
    int port = 0;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s != INVALID_SOCKET) {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof(address);
        // The zeroed port asks the system to pick a free one, and getsockname tells which. The
        // socket never listens, and any failure leaves the result 0.
        if (bind(s, (sockaddr*)&address, sizeof(address)) == 0 && getsockname(s, (sockaddr*)&address, &size) == 0)
            port = ntohs(address.sin_port);
        closesocket(s);
    }
    WSACleanup();
    return port;
}

void ClearProxyVariables()
{
    for (const wchar_t* name : {L"http_proxy", L"https_proxy", L"no_proxy", L"HTTP_PROXY", L"HTTPS_PROXY", L"NO_PROXY"})
        SetEnvironmentVariableW(name, nullptr);
}

} // namespace PlvTestSupport
