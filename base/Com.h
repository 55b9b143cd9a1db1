#pragma once
// The COM apartment that short diagnostic runs enter around their work.
#include <windows.h>

namespace PlvApp {

// CoInitializeEx, apartment-threaded with OLE1 DDE off; the caller keeps the result.
HRESULT InitCom();
// Releases the thread's Start-button automation objects, then leaves COM when InitCom succeeded.
void UninitCom(HRESULT initResult);

// Enters COM for a scope; the automation cache is released before COM is left.
class ComScope {
public:
    ComScope() : result_(InitCom()) {}
    ~ComScope() { UninitCom(result_); }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

// Waits for a Windows Runtime asynchronous operation (or action) to end by asking its IAsyncInfo,
// on a thread of the multithreaded apartment, where nothing needs pumping. S_OK when it
// completed; its error code when it failed or was cancelled (cancelled without one:
// HRESULT_FROM_WIN32(ERROR_CANCELLED)); HRESULT_FROM_WIN32(ERROR_TIMEOUT) when it was still
// running after boundMs (INFINITE: no bound). The operation is neither cancelled nor released.
[[nodiscard]] HRESULT WaitForAsync(IUnknown* operation, DWORD boundMs);
// The same wait, S_OK as soon as the operation has ended however it ended: for results that
// describe a failure themselves.
[[nodiscard]] HRESULT WaitForAsyncEnd(IUnknown* operation, DWORD boundMs);

} // namespace PlvApp
