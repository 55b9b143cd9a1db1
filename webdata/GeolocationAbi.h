#pragma once
// The few Windows.Devices.Geolocation interfaces this program calls, declared by hand: the
// cross compiler's headers have none for Geolocation. Only the slots up to the last one used are
// named; their order is the runtime's binary interface and must not change.
#include <inspectable.h>

namespace PlvLocation::Abi {

enum GeolocationAccessStatus : int32_t { AccessUnspecified = 0, AccessAllowed = 1, AccessDenied = 2 };
enum PositionAccuracy : int32_t { AccuracyDefault = 0, AccuracyHigh = 1 };

struct TimeSpan {
    int64_t duration; // 100 ns units
};

struct BasicGeoposition {
    double latitude;
    double longitude;
    double altitude;
};

// IAsyncOperation<T> for the two results used: the slots after IInspectable are put_Completed,
// get_Completed and GetResults. Completion is watched through IAsyncInfo, so no handler is needed.
template <typename Result>
struct IAsyncOperation : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE put_Completed(void* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(void** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults(Result* result) = 0;
};

struct IGeopoint : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Position(BasicGeoposition* position) = 0;
};

struct IGeocoordinateWithPoint : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Point(IGeopoint** point) = 0;
};

struct IGeoposition : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Coordinate(IInspectable** coordinate) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CivicAddress(IInspectable** address) = 0;
};

struct IGeolocator : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_DesiredAccuracy(PositionAccuracy* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DesiredAccuracy(PositionAccuracy value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MovementThreshold(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MovementThreshold(double value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ReportInterval(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ReportInterval(UINT32 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LocationStatus(int32_t* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGeopositionAsync(IAsyncOperation<IGeoposition*>** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGeopositionAsyncWithAgeAndTimeout(
        TimeSpan maximumAge, TimeSpan timeout, IAsyncOperation<IGeoposition*>** operation) = 0;
};

struct IGeolocatorStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE RequestAccessAsync(IAsyncOperation<GeolocationAccessStatus>** operation) = 0;
};

inline constexpr wchar_t GeolocatorClass[] = L"Windows.Devices.Geolocation.Geolocator";
inline constexpr GUID IID_IGeolocator = {0xa9c3bf62, 0x4524, 0x4989, {0x8a, 0xa9, 0xde, 0x01, 0x9d, 0x2e, 0x55, 0x1f}};
inline constexpr GUID IID_IGeolocatorStatics = {
    0x9a8e7571, 0x2df5, 0x4591, {0x9f, 0x87, 0xeb, 0x5f, 0xd8, 0x94, 0xe9, 0xb7}};
inline constexpr GUID IID_IGeocoordinateWithPoint = {
    0xfeea0525, 0xd22c, 0x4d46, {0xb5, 0x27, 0x0b, 0x96, 0x06, 0x6f, 0xc7, 0xdb}};

} // namespace PlvLocation::Abi
