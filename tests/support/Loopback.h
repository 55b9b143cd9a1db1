#pragma once
// The loopback HTTP server of the download and feed tests (tests/webdata/fixture/loopback_http.py):
// a Linux python3 process bound to 127.0.0.1 only, started by the test that uses it and stopped by
// its pid; it ends by itself after a deadline when a test dies before stopping it.
#include "Support.h"

#include <string>

namespace PlvTestSupport {

class LoopbackServer {
public:
    explicit LoopbackServer(int seconds = 180);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // 0 when the server did not start (the test fails with the reason).
    int Port() const { return port_; }
    // "http://127.0.0.1:P" followed by the path.
    std::wstring Url(const std::wstring& path) const;
    // Every request line and header received so far, one per line, a blank line after each request.
    std::string Log() const;
    // Sets what /file/NAME answers: the bytes, or 404 after Remove.
    void SetFile(const std::wstring& name, const std::string& bytes) const;
    void RemoveFile(const std::wstring& name) const;

private:
    TempFolder state_;
    int port_ = 0;
};

// A 127.0.0.1 port that nothing listens on (bound and closed again at once).
int ClosedPort();

// "http_proxy", "https_proxy" and "no_proxy" in either case removed from this process's
// environment, so WinHTTP and the programs the test starts go to the loopback server directly.
void ClearProxyVariables();

} // namespace PlvTestSupport
