/*
 * Reads the PC's position through the Windows Runtime geolocator and turns each failure into a
 * text for the user. PositionThread joins an apartment and calls GetPosition, which runs
 * ReadPosition and maps its result to an error text. ReadPosition takes the process-wide factories
 * from GetFactories, asks for access, and only when that is granted creates a locator and follows
 * its answer down to the coordinates. Both asynchronous calls are waited for on the calling
 * thread, so it blocks throughout.
 */
#include "webdata/Location.h"

#include "base/Com.h"
#include "base/Handles.h"
#include "base/Lang.h"
#include "base/Sync.h"
#include "webdata/GeolocationAbi.h"

#include <activation.h>
#include <roapi.h>
#include <winstring.h>

#include <cstdio>
#include <new>

namespace PlvLocation {

namespace {

using namespace Abi;

// Both spans count units of 100 ns: 18000000000 / 10000000 = 1800 s.
constexpr int64_t MaximumAge = 18000000000LL; // 30 minutes
constexpr int64_t Timeout = 100000000LL;       // 10 seconds
// The access prompt waits for the user; a generous bound keeps a lost answer from holding the thread forever.
constexpr DWORD WaitBoundMs = 120000;

// Plain pointers without a reference of their own; a copy must not be released.
struct Factories {
    IActivationFactory* activation = nullptr;
    IGeolocatorStatics* statics = nullptr;
};

// The runtime's factories are kept for the process: fetch threads may still use them while it exits,
// so they are never released. A failed activation is tried again next time.
HRESULT GetFactories(Factories& out)
{
    // Held during activation too, so threads arriving together cannot each create and cache a
    // pair.
    static PlvSync::Lock lock;
    static Factories cached;
    std::lock_guard<PlvSync::Lock> guard(lock);
    if (!cached.activation) {
        HSTRING name = nullptr;
        HRESULT hr = WindowsCreateString(GeolocatorClass, (UINT32)wcslen(GeolocatorClass), &name);
        if (FAILED(hr))
            return hr;
        IActivationFactory* activation = nullptr;
        hr = RoGetActivationFactory(name, __uuidof(IActivationFactory), reinterpret_cast<void**>(&activation));
        IGeolocatorStatics* statics = nullptr;
        // The two factories are cached together or not at all, since only cached.activation is
        // tested on the next call. If this second request fails, the first factory is released
        // below.
        if (SUCCEEDED(hr))
            hr = RoGetActivationFactory(name, IID_IGeolocatorStatics, reinterpret_cast<void**>(&statics));
        WindowsDeleteString(name);
        if (FAILED(hr)) {
            if (activation)
                activation->Release();
            return hr;
        }
        cached.activation = activation;
        cached.statics = statics;
    }
    out = cached;
    return S_OK;
}

// A refusal is not a failure here: it returns S_OK with allowed false and leaves the coordinates
// untouched, so callers must check both.
HRESULT ReadPosition(double& latitude, double& longitude, bool& allowed)
{
    Factories factories;
    HRESULT hr = GetFactories(factories);
    if (FAILED(hr))
        return hr;

    PlvApp::ComPtr<IAsyncOperation<GeolocationAccessStatus>> access;
    hr = factories.statics->RequestAccessAsync(&access.p);
    if (FAILED(hr) || FAILED(hr = PlvApp::WaitForAsync(access.p, WaitBoundMs)))
        return hr;
    GeolocationAccessStatus status = AccessUnspecified;
    if (FAILED(hr = access->GetResults(&status)))
        return hr;
    // Any other status, AccessUnspecified included, counts as a refusal.
    allowed = status == AccessAllowed;
    if (!allowed)
        return S_OK;

    PlvApp::ComPtr<IInspectable> instance;
    if (FAILED(hr = factories.activation->ActivateInstance(&instance.p)))
        return hr;
    PlvApp::ComPtr<IGeolocator> locator;
    if (FAILED(hr = instance->QueryInterface(IID_IGeolocator, reinterpret_cast<void**>(&locator.p))))
        return hr;
    if (FAILED(hr = locator->put_DesiredAccuracy(AccuracyDefault)))
        return hr;
    PlvApp::ComPtr<IAsyncOperation<IGeoposition*>> request;
    if (FAILED(hr = locator->GetGeopositionAsyncWithAgeAndTimeout({MaximumAge}, {Timeout}, &request.p)))
        return hr;
    if (FAILED(hr = PlvApp::WaitForAsync(request.p, WaitBoundMs)))
        return hr;
    PlvApp::ComPtr<IGeoposition> position;
    // A call that succeeds but hands back null becomes E_POINTER, so the next step never calls
    // through a null pointer.
    if (FAILED(hr = request->GetResults(&position.p)) || !position.p)
        return FAILED(hr) ? hr : E_POINTER;
    PlvApp::ComPtr<IInspectable> coordinate;
    if (FAILED(hr = position->get_Coordinate(&coordinate.p)) || !coordinate.p)
        return FAILED(hr) ? hr : E_POINTER;
    PlvApp::ComPtr<IGeocoordinateWithPoint> withPoint;
    if (FAILED(hr = coordinate->QueryInterface(IID_IGeocoordinateWithPoint, reinterpret_cast<void**>(&withPoint.p))))
        return hr;
    PlvApp::ComPtr<IGeopoint> point;
    if (FAILED(hr = withPoint->get_Point(&point.p)) || !point.p)
        return FAILED(hr) ? hr : E_POINTER;
    BasicGeoposition where = {};
    if (FAILED(hr = point->get_Position(&where)))
        return hr;
    latitude = where.latitude;
    longitude = where.longitude;
    return S_OK;
}

} // namespace

bool GetPosition(double& latitude, double& longitude, std::wstring& error)
{
    const wchar_t* const Off = L"Windows' location is off for programs (Settings > Privacy > Location).";
    try {
        double lat = 0, lon = 0;
        bool allowed = false;
        const HRESULT hr = ReadPosition(lat, lon, allowed);
        // A refusal arrives in two ways, as E_ACCESSDENIED from one of the calls or as a status
        // other than allowed; both get the text that names the setting.
        if (hr == E_ACCESSDENIED || (SUCCEEDED(hr) && !allowed)) {
            error = PlvLang::Translate(Off);
            return false;
        }
        if (FAILED(hr)) {
            wchar_t code[16];
            // Eight hex digits and the terminator fit the 16 characters; E_POINTER gives 80004003.
            swprintf(code, 16, L"%08X", (unsigned)hr);
            error = PlvLang::Format(L"Windows' location could not be read (0x%1).", code);
            return false;
        }
        latitude = lat;
        longitude = lon;
        return true;
    } catch (...) {
        error = PlvLang::Translate(L"Windows' location could not be read.");
        return false;
    }
}

DWORD WINAPI PositionThread(void* block)
{
    PositionArgs* args = static_cast<PositionArgs*>(block);
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    *args->ok = GetPosition(*args->latitude, *args->longitude, *args->error);
    // S_FALSE, for a thread already initialized, also needs this balancing call; a failed join
    // must not get one.
    if (SUCCEEDED(joined))
        CoUninitialize();
    // The block must come from new. What its pointers refer to is not freed and must outlive the
    // thread's writes.
    delete args;
    return 0;
}

} // namespace PlvLocation
