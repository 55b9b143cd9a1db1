#pragma once
// The few Windows.Management.Deployment interfaces that removing a packaged app calls, declared
// by hand in their binary layout: the cross compiler's headers carry none of them. The slots
// before the last one called keep their places with their own names; their order is the
// runtime's binary interface and must not change.
#include <windows.h>
#include <hstring.h>
#include <inspectable.h>
#include <oleauto.h>

namespace PlvUninstall::Abi {

struct IDeploymentResult : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_ErrorText(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ActivityId(GUID* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ExtendedErrorCode(HRESULT* value) = 0;
};

// IAsyncOperationWithProgress<DeploymentResult, DeploymentProgress>: its completion is waited
// for through IAsyncInfo, so no handler is set.
struct IDeploymentOperation : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE put_Progress(IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Progress(IUnknown** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Completed(IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(IUnknown** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults(IDeploymentResult** result) = 0;
};

struct IPackageManager : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE AddPackageAsync(IUnknown* packageUri, IUnknown* dependencies, int options,
                                                      IDeploymentOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdatePackageAsync(IUnknown* packageUri, IUnknown* dependencies, int options,
                                                         IDeploymentOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemovePackageAsync(HSTRING fullName, IDeploymentOperation** operation) = 0;
};

// The error information the Windows Runtime leaves for a failed call (a COM interface of
// combase, whose header the cross compiler lacks too).
struct IRestrictedErrorInfo : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetErrorDetails(BSTR* description, HRESULT* error, BSTR* restrictedDescription,
                                                      BSTR* capabilitySid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetReference(BSTR* reference) = 0;
};

inline constexpr wchar_t PackageManagerClass[] = L"Windows.Management.Deployment.PackageManager";
inline constexpr GUID IID_IPackageManager = {
    0x9a7d4b65, 0x5e8f, 0x4fc7, {0xa2, 0xe5, 0x7f, 0x69, 0x25, 0xcb, 0x8b, 0x53}};
inline constexpr GUID IID_IRestrictedErrorInfo = {
    0x82ba7092, 0x4c88, 0x427d, {0xa7, 0xbc, 0x16, 0xdd, 0x93, 0xfe, 0xb6, 0x7e}};

} // namespace PlvUninstall::Abi
