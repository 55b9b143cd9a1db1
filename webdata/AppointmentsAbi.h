/*
 * Describes the Windows Runtime objects that lead from the appointment manager to single
 * appointments. IAppointmentManagerStatics2 gives an operation whose result is an
 * IAppointmentStore; the store takes an IFindAppointmentsOptions and gives a second operation,
 * whose result is a list of IAppointment. IAppointmentPropertiesStatics supplies the property
 * names that go into the options' IHStringVector. Nothing is implemented here: a call goes through
 * the object's function table, where a method is found by its position alone, counted after the
 * six slots of IInspectable and its base IUnknown.
 */
#pragma once
// The few Windows Runtime interfaces of Windows' appointments that reading the calendar needs, declared by hand
// in their binary layout (the cross toolchain ships no header for them). The slots before the last one called
// keep their places with their own names; their order is the runtime's binary interface and must not change.
#include <windows.h>
#include <hstring.h>
#include <inspectable.h>

#include <cstdint>

namespace PlvCalendarAbi {

// Passed by value through the interfaces, so it must stay one 8-byte integer.
struct DateTime {
    int64_t UniversalTime; // 100-ns units since 1601, UTC
};
// The same layout as DateTime, but a length rather than a moment.
struct TimeSpan {
    int64_t Duration; // 100-ns units
};

// The access type WindowsStore passes to RequestStoreAsync.
constexpr int AllCalendarsReadOnly = 1;

// Windows.Foundation.Collections.IVector<HSTRING>.
struct IHStringVector : IInspectable {
    // IUnknown and IInspectable fill slots 0 to 5, so GetAt is slot 6 and Append, the one method
    // WindowsStore calls here, is slot 13.
    virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, HSTRING* item) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetView(IInspectable** view) = 0;
    virtual HRESULT STDMETHODCALLTYPE IndexOf(HSTRING value, UINT32* index, boolean* found) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAt(UINT32 index, HSTRING item) = 0;
    virtual HRESULT STDMETHODCALLTYPE InsertAt(UINT32 index, HSTRING item) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveAt(UINT32 index) = 0;
    virtual HRESULT STDMETHODCALLTYPE Append(HSTRING item) = 0;
};

// One appointment of the result. The declaration ends at get_AllDay, slot 25: six inherited slots,
// then nineteen methods before it.
struct IAppointment : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_StartTime(DateTime* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_StartTime(DateTime value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Duration(TimeSpan* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Duration(TimeSpan value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Location(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Location(HSTRING value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Subject(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Subject(HSTRING value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Details(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Details(HSTRING value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Reminder(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Reminder(IInspectable* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Organizer(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Organizer(IInspectable* value) = 0;
    // Has no setter beside it, unlike its neighbours; adding one would move get_AllDay to another
    // slot.
    virtual HRESULT STDMETHODCALLTYPE get_Invitees(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Recurrence(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Recurrence(IInspectable* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BusyStatus(int32_t* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_BusyStatus(int32_t value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllDay(boolean* value) = 0;
};

// Windows.Foundation.Collections.IVectorView<Appointment>.
struct IAppointmentVectorView : IInspectable {
    // Hands over a reference that the caller must release; WindowsStore lets Held do it.
    virtual HRESULT STDMETHODCALLTYPE GetAt(UINT32 index, IAppointment** item) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Size(UINT32* size) = 0;
};

// Windows.Foundation.IAsyncOperation<T> for an interface T: the completion is waited for through IAsyncInfo.
template <typename T>
struct IAsyncOperationOf : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE put_Completed(IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(IUnknown** handler) = 0;
    // Hands over a reference too. WindowsStore checks the store and the list for null even when
    // this succeeds.
    virtual HRESULT STDMETHODCALLTYPE GetResults(T** results) = 0;
};

// Filled before the find: property names go into the list from get_FetchProperties (slot 7), the
// limit goes through put_MaxCount (slot 11).
struct IFindAppointmentsOptions : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_CalendarIds(IHStringVector** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FetchProperties(IHStringVector** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IncludeHidden(boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IncludeHidden(boolean value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MaxCount(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MaxCount(UINT32 value) = 0;
};

// The store's last declared method is slot 14. Separate names for the overloads matter, since some
// compilers do not lay out overloaded virtual functions in the order of their declaration.
struct IAppointmentStore : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_ChangeTracker(IInspectable** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateAppointmentCalendarAsync(HSTRING name, IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAppointmentCalendarAsync(HSTRING calendarId, IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAppointmentAsync(HSTRING localId, IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAppointmentInstanceAsync(HSTRING localId, DateTime instanceStart,
                                                                  IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAppointmentCalendarsAsync(IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAppointmentCalendarsAsyncWithOptions(UINT32 options,
                                                                               IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAppointmentsAsync(DateTime rangeStart, TimeSpan rangeLength,
                                                            IAsyncOperationOf<IAppointmentVectorView>** result) = 0;
    // The range is a start and a length, not an end, and both structures travel by value.
    virtual HRESULT STDMETHODCALLTYPE FindAppointmentsAsyncWithOptions(
        DateTime rangeStart, TimeSpan rangeLength, IFindAppointmentsOptions* options,
        IAsyncOperationOf<IAppointmentVectorView>** result) = 0;
};

// Reached as the factory of the AppointmentManager class, since these methods belong to the class
// and not to an instance. RequestStoreAsync is slot 9, after three methods WindowsStore does not
// call.
struct IAppointmentManagerStatics2 : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE ShowAppointmentDetailsAsync(HSTRING appointmentId, IInspectable** action) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowAppointmentDetailsWithDateAsync(HSTRING appointmentId, DateTime instanceStart,
                                                                          IInspectable** action) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowEditNewAppointmentAsync(IInspectable* appointment,
                                                                  IInspectable** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestStoreAsync(int32_t accessType,
                                                        IAsyncOperationOf<IAppointmentStore>** operation) = 0;
};

// Also a class factory. Its getters return a property's name as text, not its value, in a string
// the caller must delete. get_AllDay is slot 16.
struct IAppointmentPropertiesStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Subject(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Location(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_StartTime(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Duration(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Reminder(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BusyStatus(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Sensitivity(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_OriginalStartTime(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsResponseRequested(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllowNewTimeProposal(HSTRING* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllDay(HSTRING* value) = 0;
};

// Factory and QueryInterface ask for an interface by these identifiers; the store, the lists and
// the operations arrive as results of calls and need none here. An identifier stands for one exact
// order of methods, so it must change together with its interface.
constexpr GUID IID_IAppointmentManagerStatics2 = {
    0x0a81f60d, 0xd04f, 0x4034, {0xaf, 0x72, 0xa3, 0x65, 0x73, 0xb4, 0x5f, 0xf0}};
constexpr GUID IID_IAppointmentPropertiesStatics = {
    0x25141fe9, 0x68ae, 0x3aae, {0x85, 0x5f, 0xbc, 0x44, 0x41, 0xca, 0xa2, 0x34}};
constexpr GUID IID_IFindAppointmentsOptions = {
    0x55f7dc55, 0x9942, 0x3086, {0x82, 0xb5, 0x2c, 0xb2, 0x9f, 0x64, 0xd5, 0xf5}};

} // namespace PlvCalendarAbi
