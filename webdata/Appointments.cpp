/*
 * Reads the user's Windows appointments between two local times and appends them as calendar
 * entries. ReadAppointments guards Read against running out of memory; Read turns the window into
 * UTC units, calls through storeCall and maps the results back to local time, or a failure to an
 * error text. storeCall is WindowsStore unless SetStoreCall replaced it, and is plain shared state
 * without a lock. WindowsStore walks the Windows Runtime chain in a fixed order (manager, store,
 * options, find, list) and blocks twice on the way, once for the store and once for the results.
 */
#include "webdata/Appointments.h"

#include "base/Com.h"
#include "base/Lang.h"
#include "webdata/AppointmentsAbi.h"

#include <roapi.h>
#include <winstring.h>

#include <cstdio>
#include <new>

namespace PlvCalendar {

namespace {

using namespace PlvCalendarAbi;

// Releases a Windows Runtime object at the end of a scope.
template <typename T>
struct Held {
    // Filled through &p by the call that creates the object, with the reference it hands over.
    // Filling it twice would lose the first reference, and copying the holder would release one
    // reference twice.
    T* p = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (p)
            p->Release();
    }
};

// Owns a string handle returned by Windows. A null handle is the Windows Runtime's empty string,
// and WindowsDeleteString accepts it.
struct OwnedString {
    HSTRING h = nullptr;
    OwnedString() = default;
    OwnedString(const OwnedString&) = delete;
    OwnedString& operator=(const OwnedString&) = delete;
    ~OwnedString() { WindowsDeleteString(h); }
    std::wstring Text() const
    {
        // The length comes from the handle, not from a terminator, so a NUL inside the text does
        // not cut it.
        UINT32 length = 0;
        const wchar_t* raw = WindowsGetStringRawBuffer(h, &length);
        return raw ? std::wstring(raw, length) : std::wstring();
    }
};

HRESULT Factory(const wchar_t* className, const GUID& iid, void** factory)
{
    HSTRING name = nullptr;
    HRESULT hr = WindowsCreateString(className, static_cast<UINT32>(wcslen(className)), &name);
    if (SUCCEEDED(hr))
        hr = RoGetActivationFactory(name, iid, factory);
    // Runs on both paths: name is still null when its creation failed.
    WindowsDeleteString(name);
    return hr;
}

// Windows answers both requests within moments; one that never ends would otherwise hold the fetch
// thread, and with it the widget's reading mark, for good. The bound is the location's.
constexpr DWORD WaitBoundMs = 120000;

// Blocks until the operation ends, at most WaitBoundMs; this thread is in the multithreaded
// apartment, so nothing needs pumping.
template <typename T>
HRESULT Wait(IAsyncOperationOf<T>* operation, T** results)
{
    const HRESULT hr = PlvApp::WaitForAsync(operation, WaitBoundMs);
    // GetResults is valid once the operation has completed, so a failed wait returns first and
    // leaves *results untouched.
    return FAILED(hr) ? hr : operation->GetResults(results);
}

// The property names come from Windows itself, so none are spelled here; the caller owns the
// returned string.
HRESULT PropertyName(IAppointmentPropertiesStatics* properties, Property property, HSTRING* name)
{
    switch (property) {
    case Property::Subject:
        return properties->get_Subject(name);
    case Property::StartTime:
        return properties->get_StartTime(name);
    case Property::Duration:
        return properties->get_Duration(name);
    case Property::AllDay:
        return properties->get_AllDay(name);
    }
    return E_INVALIDARG;
}

HRESULT WindowsStore(int64_t rangeStart, int64_t rangeLength, const FindOptions& options, bool& storeFound,
                     std::vector<Appointment>& found)
{
    // Set before the first call that can fail, so the caller never sees an old value.
    storeFound = false;
    Held<IAppointmentManagerStatics2> manager;
    HRESULT hr = Factory(L"Windows.ApplicationModel.Appointments.AppointmentManager", IID_IAppointmentManagerStatics2,
                         reinterpret_cast<void**>(&manager.p));
    if (FAILED(hr))
        return hr;
    Held<IAsyncOperationOf<IAppointmentStore>> storeOperation;
    if (FAILED(hr = manager.p->RequestStoreAsync(AllCalendarsReadOnly, &storeOperation.p)))
        return hr;
    Held<IAppointmentStore> store;
    if (FAILED(hr = Wait(storeOperation.p, &store.p)))
        return hr;
    // No error but no store: success with storeFound still false, which Read reports in its own
    // words.
    if (!store.p)
        return S_OK;
    storeFound = true;

    Held<IAppointmentPropertiesStatics> properties;
    if (FAILED(hr = Factory(L"Windows.ApplicationModel.Appointments.AppointmentProperties",
                            IID_IAppointmentPropertiesStatics, reinterpret_cast<void**>(&properties.p))))
        return hr;
    Held<IInspectable> instance;
    HSTRING optionsClass = nullptr;
    const wchar_t optionsName[] = L"Windows.ApplicationModel.Appointments.FindAppointmentsOptions";
    hr = WindowsCreateString(optionsName, static_cast<UINT32>(wcslen(optionsName)), &optionsClass);
    if (SUCCEEDED(hr))
        hr = RoActivateInstance(optionsClass, &instance.p);
    // Freed before hr is checked, so a failed activation does not leak the name.
    WindowsDeleteString(optionsClass);
    if (FAILED(hr))
        return hr;
    Held<IFindAppointmentsOptions> find;
    if (FAILED(hr = instance.p->QueryInterface(IID_IFindAppointmentsOptions, reinterpret_cast<void**>(&find.p))))
        return hr;
    // This is the options object's own list, so appending to it changes what the find loads.
    Held<IHStringVector> fetch;
    if (FAILED(hr = find.p->get_FetchProperties(&fetch.p)))
        return hr;
    for (Property property : options.properties) {
        OwnedString name;
        if (FAILED(hr = PropertyName(properties.p, property, &name.h)) || FAILED(hr = fetch.p->Append(name.h)))
            return hr;
    }
    if (FAILED(hr = find.p->put_MaxCount(options.maxCount)))
        return hr;

    Held<IAsyncOperationOf<IAppointmentVectorView>> findOperation;
    if (FAILED(hr = store.p->FindAppointmentsAsyncWithOptions({rangeStart}, {rangeLength}, find.p, &findOperation.p)))
        return hr;
    Held<IAppointmentVectorView> list;
    if (FAILED(hr = Wait(findOperation.p, &list.p)))
        return hr;
    UINT32 count = 0;
    // A missing list counts as no appointments; hr is returned only when the size call failed.
    if (!list.p || FAILED(hr = list.p->get_Size(&count)))
        return list.p ? hr : S_OK;
    // A failure midway leaves the earlier appointments in found; Read drops them because it looks
    // at hr first.
    for (UINT32 i = 0; i < count; i++) {
        Held<IAppointment> item;
        if (FAILED(hr = list.p->GetAt(i, &item.p)))
            return hr;
        Appointment appointment;
        DateTime start{};
        TimeSpan duration{};
        boolean allDay = 0;
        OwnedString subject;
        if (FAILED(hr = item.p->get_StartTime(&start)) || FAILED(hr = item.p->get_Duration(&duration)) ||
            FAILED(hr = item.p->get_AllDay(&allDay)) || FAILED(hr = item.p->get_Subject(&subject.h)))
            return hr;
        appointment.start = start.UniversalTime;
        appointment.duration = duration.Duration;
        appointment.allDay = allDay != 0;
        appointment.subject = subject.Text();
        found.push_back(std::move(appointment));
    }
    return S_OK;
}

StoreCall storeCall = WindowsStore;

// Converts with the PC's current time zone (the nullptr) to 100-ns units since 1601, joining the
// two 32-bit halves of the FILETIME.
bool LocalToUtcUnits(const SYSTEMTIME& local, int64_t& units)
{
    SYSTEMTIME utc{};
    FILETIME time{};
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &time))
        return false;
    units = static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return true;
}

// The way back from LocalToUtcUnits. When the local step fails, the UTC time is returned instead.
SYSTEMTIME UtcUnitsToLocal(int64_t units)
{
    const uint64_t value = static_cast<uint64_t>(units);
    FILETIME time = {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
    SYSTEMTIME utc{}, local{};
    if (!FileTimeToSystemTime(&time, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return utc;
    return local;
}

bool Read(const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd, uint32_t maxCount, std::vector<Entry>& entries,
          std::wstring& errorText)
{
    // The store wants a start and a length. A window of one 24-hour day gives end - start =
    // 864000000000 units; a day shortened by an hour for daylight saving gives 828000000000.
    int64_t start = 0, end = 0;
    if (!LocalToUtcUnits(windowStart, start) || !LocalToUtcUnits(windowEnd, end)) {
        errorText = PlvLang::Translate(L"Windows' calendar could not be read.");
        return false;
    }
    FindOptions options;
    options.properties = {Property::Subject, Property::StartTime, Property::Duration, Property::AllDay};
    options.maxCount = maxCount;
    bool storeFound = false;
    std::vector<Appointment> found;
    const HRESULT hr = storeCall(start, end - start, options, storeFound, found);
    // Checked before the general failure, since this is one the user can change in Windows'
    // settings.
    if (hr == E_ACCESSDENIED) {
        errorText = PlvLang::Translate(L"Windows' privacy settings do not let programs read the calendar.");
        return false;
    }
    if (FAILED(hr)) {
        wchar_t code[16];
        swprintf(code, 16, L"%08X", static_cast<unsigned>(hr));
        errorText = PlvLang::Format(L"Windows' calendar could not be read (0x%1).", code);
        return false;
    }
    if (!storeFound) {
        errorText = PlvLang::Translate(L"Windows' calendar could not be opened.");
        return false;
    }
    for (const Appointment& appointment : found) {
        Entry entry;
        entry.start = UtcUnitsToLocal(appointment.start);
        // Start and end are converted separately, so an appointment that spans a daylight saving
        // change still gets the right wall-clock end.
        entry.end = UtcUnitsToLocal(appointment.start + appointment.duration);
        entry.allDay = appointment.allDay;
        entry.text = appointment.subject;
        entries.push_back(std::move(entry));
    }
    return true;
}

} // namespace

void SetStoreCall(StoreCall call)
{
    storeCall = call ? call : WindowsStore;
}

bool ReadAppointments(const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd, uint32_t maxCount,
                      std::vector<Entry>& entries, std::wstring& errorText)
{
    // Unwinding runs the destructors of Held and OwnedString, so the Windows Runtime references
    // are released. Entries appended before the failure stay.
    try {
        return Read(windowStart, windowEnd, maxCount, entries, errorText);
    } catch (const std::bad_alloc&) {
        errorText = PlvLang::Translate(L"Windows' calendar could not be read.");
        return false;
    }
}

} // namespace PlvCalendar
