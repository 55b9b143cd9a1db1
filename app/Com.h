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

} // namespace PlvApp
