#include "base/Com.h"

#include "base/Screen.h"

#include <asyncinfo.h>
#include <objbase.h>

namespace PlvApp {

HRESULT InitCom()
{
    return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}

void UninitCom(HRESULT initResult)
{
    PlvScreen::ReleaseAutomationCache();
    if (SUCCEEDED(initResult))
        CoUninitialize();
}

namespace {

// Polls the operation's status until it is no longer running or the bound has passed; on S_OK
// error is the operation's own code for a failed or cancelled one, else S_OK.
HRESULT WaitUntilEnded(IUnknown* operation, DWORD boundMs, HRESULT& error)
{
    if (!operation)
        return E_POINTER;
    IAsyncInfo* info = nullptr;
    HRESULT hr = operation->QueryInterface(__uuidof(IAsyncInfo), reinterpret_cast<void**>(&info));
    if (FAILED(hr) || !info)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    constexpr DWORD PollMs = 10;
    const ULONGLONG start = GetTickCount64();
    AsyncStatus status = AsyncStatus::Started;
    while (SUCCEEDED(hr = info->get_Status(&status)) && status == AsyncStatus::Started) {
        if (boundMs != INFINITE && GetTickCount64() - start >= boundMs) {
            hr = HRESULT_FROM_WIN32(ERROR_TIMEOUT);
            break;
        }
        Sleep(PollMs);
    }
    error = S_OK;
    if (SUCCEEDED(hr) && status != AsyncStatus::Completed &&
        (FAILED(info->get_ErrorCode(&error)) || SUCCEEDED(error)))
        error = status == AsyncStatus::Canceled ? HRESULT_FROM_WIN32(ERROR_CANCELLED) : E_FAIL;
    info->Release();
    return hr;
}

} // namespace

HRESULT WaitForAsync(IUnknown* operation, DWORD boundMs)
{
    HRESULT error = S_OK;
    const HRESULT hr = WaitUntilEnded(operation, boundMs, error);
    return FAILED(hr) ? hr : error;
}

HRESULT WaitForAsyncEnd(IUnknown* operation, DWORD boundMs)
{
    HRESULT error = S_OK;
    return WaitUntilEnded(operation, boundMs, error);
}

} // namespace PlvApp
