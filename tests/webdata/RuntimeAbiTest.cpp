// The Windows Runtime interfaces of the location and of the calendar appointments, declared by
// hand, against the Windows 10 SDK (10.0.14393.0) as published: the interface definitions
// winrt/windows.devices.geolocation.idl and winrt/Windows.ApplicationModel.appointments.idl for
// the IIDs and method orders, and the templates of winrt/windows.foundation.collections.h for the
// parameterized IAsyncOperation, IVector and IVectorView. The classes do not exist under Wine,
// so this is where a wrong slot would show before Windows runs it.
#include "webdata/AppointmentsAbi.h"
#include "webdata/GeolocationAbi.h"

#include "SlotProbe.h"

#include <gtest/gtest.h>

namespace {

using PlvSlotProbe::Call;
using PlvSlotProbe::Check;
using PlvSlotProbe::Object;
using PlvSlotProbe::Reference;

// The parameterized interfaces, the same for every argument.
const Reference AsyncOperation = {"Windows.Foundation.IAsyncOperation<T>", "", 6,
                                  {"put_Completed", "get_Completed", "GetResults"}};
// The names stand in slot order, and counting starts at 6 because three IUnknown and three
// IInspectable methods come before an interface's own. So GetAt is slot 6, get_Size 7, GetView 8
// and Append 13. Adding, dropping or moving a name here shifts the expected slot of every name
// after it.
const Reference Vector = {"Windows.Foundation.Collections.IVector<T>", "", 6,
                          {"GetAt", "get_Size", "GetView", "IndexOf", "SetAt", "InsertAt", "RemoveAt", "Append",
                           "RemoveAtEnd", "Clear", "GetMany", "ReplaceAll"}};
// This is not a shortened IVector. The view has no GetView, so IndexOf moves up from slot 9 to
// slot 8, and GetMany follows at 9. A declaration copied from the vector would call the wrong
// method from the third one on.
const Reference VectorView = {"Windows.Foundation.Collections.IVectorView<T>", "", 6,
                              {"GetAt", "get_Size", "IndexOf", "GetMany"}};

// Each Check pairs a published method list with lambdas that make the call through the
// hand-written declaration, so the C++ compiler's own slot choice is what gets tested. The nulls
// and zeros are placeholders: the calls are made for the slot they go through, not for a result.
TEST(RuntimeInterfaces, GeolocationMatchesThePublishedDefinitions)
{
    using namespace PlvLocation::Abi;
    // The method used comes first in the published list, at slot 6, so the two history methods
    // behind it need no call here. They stay in the list to keep it the whole published interface.
    Check({"Windows.Devices.Geolocation.IGeolocatorStatics",
           "9A8E7571-2DF5-4591-9F87-EB5FD894E9B7",
           6,
           {"RequestAccessAsync", "GetGeopositionHistoryAsync", "GetGeopositionHistoryWithDurationAsync"}},
          &IID_IGeolocatorStatics,
          {{"RequestAccessAsync", [](Object& o) { o.As<IGeolocatorStatics>()->RequestAccessAsync(nullptr); }}});
    // Thirteen names are listed and the first nine are called, up to
    // GetGeopositionAsyncWithAgeAndTimeout at slot 14. The four event methods come last, at 15 to
    // 18, so they cannot shift any method before them. A new call to one of them needs an entry
    // among the lambdas too, or its slot goes unchecked.
    Check({"Windows.Devices.Geolocation.IGeolocator",
           "A9C3BF62-4524-4989-8AA9-DE019D2E551F",
           6,
           {"get_DesiredAccuracy", "put_DesiredAccuracy", "get_MovementThreshold", "put_MovementThreshold",
            "get_ReportInterval", "put_ReportInterval", "get_LocationStatus", "GetGeopositionAsync",
            "GetGeopositionAsyncWithAgeAndTimeout", "add_PositionChanged", "remove_PositionChanged",
            "add_StatusChanged", "remove_StatusChanged"}},
          &IID_IGeolocator,
          {{"get_DesiredAccuracy", [](Object& o) { o.As<IGeolocator>()->get_DesiredAccuracy(nullptr); }},
           {"put_DesiredAccuracy", [](Object& o) { o.As<IGeolocator>()->put_DesiredAccuracy(AccuracyDefault); }},
           {"get_MovementThreshold", [](Object& o) { o.As<IGeolocator>()->get_MovementThreshold(nullptr); }},
           {"put_MovementThreshold", [](Object& o) { o.As<IGeolocator>()->put_MovementThreshold(0); }},
           {"get_ReportInterval", [](Object& o) { o.As<IGeolocator>()->get_ReportInterval(nullptr); }},
           {"put_ReportInterval", [](Object& o) { o.As<IGeolocator>()->put_ReportInterval(0); }},
           {"get_LocationStatus", [](Object& o) { o.As<IGeolocator>()->get_LocationStatus(nullptr); }},
           {"GetGeopositionAsync", [](Object& o) { o.As<IGeolocator>()->GetGeopositionAsync(nullptr); }},
           {"GetGeopositionAsyncWithAgeAndTimeout",
            [](Object& o) { o.As<IGeolocator>()->GetGeopositionAsyncWithAgeAndTimeout({0}, {0}, nullptr); }}});
    // No IID constant is handed over for this interface, so the IID in the table has no declared
    // counterpart here and the method order is what the lambdas cover. get_CivicAddress at slot 7
    // is called as well, which makes the check cover the interface to its end.
    Check({"Windows.Devices.Geolocation.IGeoposition", "C18D0454-7D41-4FF7-A957-9DFFB4EF7F5B", 6,
           {"get_Coordinate", "get_CivicAddress"}},
          nullptr,
          {{"get_Coordinate", [](Object& o) { o.As<IGeoposition>()->get_Coordinate(nullptr); }},
           {"get_CivicAddress", [](Object& o) { o.As<IGeoposition>()->get_CivicAddress(nullptr); }}});
    // The point sits on an interface of its own, and COM reaches a further interface of an object
    // by QueryInterface with its IID. A wrong digit in that constant would give E_NOINTERFACE at
    // run time even with the slot right, so the constant is passed along with the one method.
    Check({"Windows.Devices.Geolocation.IGeocoordinateWithPoint", "FEEA0525-D22C-4D46-B527-0B96066FC7DB", 6,
           {"get_Point"}},
          &IID_IGeocoordinateWithPoint,
          {{"get_Point", [](Object& o) { o.As<IGeocoordinateWithPoint>()->get_Point(nullptr); }}});
    // get_Position fills a structure that the caller provides, so the right slot is not enough:
    // the size of BasicGeoposition, compared further down, has to agree as well, or the callee
    // would write past the caller's memory.
    Check({"Windows.Devices.Geolocation.IGeopoint", "6BFA00EB-E56E-49BB-9CAF-CBAA78A8BCEF", 6, {"get_Position"}},
          nullptr, {{"get_Position", [](Object& o) { o.As<IGeopoint>()->get_Position(nullptr); }}});
    using Request = IAsyncOperation<IGeoposition*>;
    // One instantiation stands for the template: the argument changes the type that GetResults
    // hands out, not the order of the three methods. The IID of a parameterized interface is
    // computed from its argument, so a table shared by every argument goes without a constant to
    // compare.
    Check(AsyncOperation, nullptr,
          {{"put_Completed", [](Object& o) { o.As<Request>()->put_Completed(nullptr); }},
           {"get_Completed", [](Object& o) { o.As<Request>()->get_Completed(nullptr); }},
           {"GetResults", [](Object& o) { o.As<Request>()->GetResults(nullptr); }}});
    // The structures passed by value or filled in have the published sizes.
    EXPECT_EQ(sizeof(BasicGeoposition), 3 * sizeof(double));
    // TimeSpan is passed by value, twice in GetGeopositionAsyncWithAgeAndTimeout. A structure of
    // another size would move the arguments after it, so the callee would read the wrong value as
    // the result pointer although the slot was right.
    EXPECT_EQ(sizeof(TimeSpan), 8u);
}

// The same method as for the location, applied to the chain from the manager to the store, its
// search options, the property names, the appointments found and the collections that carry them.
// The interfaces are checked separately, so a wrong slot shows at the interface that has it.
TEST(RuntimeInterfaces, AppointmentsMatchThePublishedDefinitions)
{
    using namespace PlvCalendarAbi;
    // The 2 in the name does not mean that the methods of an earlier interface come first. Windows
    // Runtime interfaces derive straight from IInspectable, so counting starts again at 6 and
    // RequestStoreAsync is slot 9. All four methods are called here.
    Check({"Windows.ApplicationModel.Appointments.IAppointmentManagerStatics2",
           "0A81F60D-D04F-4034-AF72-A36573B45FF0",
           6,
           {"ShowAppointmentDetailsAsync", "ShowAppointmentDetailsWithDateAsync", "ShowEditNewAppointmentAsync",
            "RequestStoreAsync"}},
          &IID_IAppointmentManagerStatics2,
          {{"ShowAppointmentDetailsAsync",
            [](Object& o) { o.As<IAppointmentManagerStatics2>()->ShowAppointmentDetailsAsync(nullptr, nullptr); }},
           {"ShowAppointmentDetailsWithDateAsync",
            [](Object& o) {
                // The date goes by value between two pointers, so this call also needs DateTime to
                // have its published size, which is compared at the end of this test.
                o.As<IAppointmentManagerStatics2>()->ShowAppointmentDetailsWithDateAsync(nullptr, {0}, nullptr);
            }},
           {"ShowEditNewAppointmentAsync",
            [](Object& o) { o.As<IAppointmentManagerStatics2>()->ShowEditNewAppointmentAsync(nullptr, nullptr); }},
           {"RequestStoreAsync",
            [](Object& o) { o.As<IAppointmentManagerStatics2>()->RequestStoreAsync(AllCalendarsReadOnly, nullptr); }}});
    // Twenty-one names are listed and the first nine are called, ending with
    // FindAppointmentsAsyncWithOptions at slot 14. Overloads take a slot each under a name of
    // their own: FindAppointmentCalendarsAsync is 11 and its form with options 12. Leaving out one
    // that seems unused would move the two FindAppointments methods up by one.
    Check({"Windows.ApplicationModel.Appointments.IAppointmentStore",
           "A461918C-7A47-4D96-96C9-15CD8A05A735",
           6,
           {"get_ChangeTracker", "CreateAppointmentCalendarAsync", "GetAppointmentCalendarAsync", "GetAppointmentAsync",
            "GetAppointmentInstanceAsync", "FindAppointmentCalendarsAsync", "FindAppointmentCalendarsAsyncWithOptions",
            "FindAppointmentsAsync", "FindAppointmentsAsyncWithOptions", "FindConflictAsync",
            "FindConflictAsyncWithInstanceStart", "MoveAppointmentAsync", "ShowAddAppointmentAsync",
            "ShowReplaceAppointmentAsync", "ShowReplaceAppointmentWithPlacementAndDateAsync",
            "ShowRemoveAppointmentAsync", "ShowRemoveAppointmentWithPlacementAndDateAsync",
            "ShowAppointmentDetailsAsync", "ShowAppointmentDetailsWithDateAsync", "ShowEditNewAppointmentAsync",
            "FindLocalIdsFromRoamingIdAsync"}},
          nullptr,
          {{"get_ChangeTracker", [](Object& o) { o.As<IAppointmentStore>()->get_ChangeTracker(nullptr); }},
           {"CreateAppointmentCalendarAsync",
            [](Object& o) { o.As<IAppointmentStore>()->CreateAppointmentCalendarAsync(nullptr, nullptr); }},
           {"GetAppointmentCalendarAsync",
            [](Object& o) { o.As<IAppointmentStore>()->GetAppointmentCalendarAsync(nullptr, nullptr); }},
           {"GetAppointmentAsync", [](Object& o) { o.As<IAppointmentStore>()->GetAppointmentAsync(nullptr, nullptr); }},
           {"GetAppointmentInstanceAsync",
            [](Object& o) { o.As<IAppointmentStore>()->GetAppointmentInstanceAsync(nullptr, {0}, nullptr); }},
           {"FindAppointmentCalendarsAsync",
            [](Object& o) { o.As<IAppointmentStore>()->FindAppointmentCalendarsAsync(nullptr); }},
           {"FindAppointmentCalendarsAsyncWithOptions",
            [](Object& o) { o.As<IAppointmentStore>()->FindAppointmentCalendarsAsyncWithOptions(0, nullptr); }},
           {"FindAppointmentsAsync",
            [](Object& o) { o.As<IAppointmentStore>()->FindAppointmentsAsync({0}, {0}, nullptr); }},
           {"FindAppointmentsAsyncWithOptions",
            [](Object& o) { o.As<IAppointmentStore>()->FindAppointmentsAsyncWithOptions({0}, {0}, nullptr, nullptr); }}});
    // The two lists have a getter and no setter, so the get and put pairs begin at slot 8:
    // get_IncludeHidden 8, put_IncludeHidden 9, get_MaxCount 10, put_MaxCount 11. Giving the lists
    // setters for symmetry would push the pairs out of place. All six methods are called.
    Check({"Windows.ApplicationModel.Appointments.IFindAppointmentsOptions",
           "55F7DC55-9942-3086-82B5-2CB29F64D5F5",
           6,
           {"get_CalendarIds", "get_FetchProperties", "get_IncludeHidden", "put_IncludeHidden", "get_MaxCount",
            "put_MaxCount"}},
          &IID_IFindAppointmentsOptions,
          {{"get_CalendarIds", [](Object& o) { o.As<IFindAppointmentsOptions>()->get_CalendarIds(nullptr); }},
           {"get_FetchProperties", [](Object& o) { o.As<IFindAppointmentsOptions>()->get_FetchProperties(nullptr); }},
           {"get_IncludeHidden", [](Object& o) { o.As<IFindAppointmentsOptions>()->get_IncludeHidden(nullptr); }},
           {"put_IncludeHidden", [](Object& o) { o.As<IFindAppointmentsOptions>()->put_IncludeHidden(0); }},
           {"get_MaxCount", [](Object& o) { o.As<IFindAppointmentsOptions>()->get_MaxCount(nullptr); }},
           {"put_MaxCount", [](Object& o) { o.As<IFindAppointmentsOptions>()->put_MaxCount(0); }}});
    // Every member is a getter of the same shape, so two swapped lines would compile and run and
    // merely hand out the wrong property name. The first eleven are called, from get_Subject at
    // slot 6 to get_AllDay at 16. The order is not that of IAppointment, which starts with the
    // start time and has the location before the subject.
    Check({"Windows.ApplicationModel.Appointments.IAppointmentPropertiesStatics",
           "25141FE9-68AE-3AAE-855F-BC4441CAA234",
           6,
           {"get_Subject", "get_Location", "get_StartTime", "get_Duration", "get_Reminder", "get_BusyStatus",
            "get_Sensitivity", "get_OriginalStartTime", "get_IsResponseRequested", "get_AllowNewTimeProposal",
            "get_AllDay", "get_Details", "get_OnlineMeetingLink", "get_ReplyTime", "get_Organizer",
            "get_UserResponse", "get_HasInvitees", "get_IsCanceledMeeting", "get_IsOrganizedByUser",
            "get_Recurrence", "get_Uri", "get_Invitees", "get_DefaultProperties"}},
          &IID_IAppointmentPropertiesStatics,
          {{"get_Subject", [](Object& o) { o.As<IAppointmentPropertiesStatics>()->get_Subject(nullptr); }},
           {"get_Location", [](Object& o) { o.As<IAppointmentPropertiesStatics>()->get_Location(nullptr); }},
           {"get_StartTime", [](Object& o) { o.As<IAppointmentPropertiesStatics>()->get_StartTime(nullptr); }},
           {"get_Duration", [](Object& o) { o.As<IAppointmentPropertiesStatics>()->get_Duration(nullptr); }},
           {"get_Reminder", [](Object& o) { o.As<IAppointmentPropertiesStatics>()->get_Reminder(nullptr); }},
           {"get_BusyStatus", [](Object& o) { o.As<IAppointmentPropertiesStatics>()->get_BusyStatus(nullptr); }},
           {"get_Sensitivity", [](Object& o) { o.As<IAppointmentPropertiesStatics>()->get_Sensitivity(nullptr); }},
           {"get_OriginalStartTime",
            [](Object& o) { o.As<IAppointmentPropertiesStatics>()->get_OriginalStartTime(nullptr); }},
           {"get_IsResponseRequested",
            [](Object& o) { o.As<IAppointmentPropertiesStatics>()->get_IsResponseRequested(nullptr); }},
           {"get_AllowNewTimeProposal",
            [](Object& o) { o.As<IAppointmentPropertiesStatics>()->get_AllowNewTimeProposal(nullptr); }},
           {"get_AllDay", [](Object& o) { o.As<IAppointmentPropertiesStatics>()->get_AllDay(nullptr); }}});
    // Getters and setters alternate from slot 6 up to put_Organizer at 19. get_Invitees at 20 has
    // no setter, so from there on the getters stand on odd slots: get_Recurrence 21,
    // get_BusyStatus 23, get_AllDay 25. The calls end there, and the five names after it are
    // listed without a call.
    Check({"Windows.ApplicationModel.Appointments.IAppointment",
           "DD002F2F-2BDD-4076-90A3-22C275312965",
           6,
           {"get_StartTime",   "put_StartTime",  "get_Duration",   "put_Duration",   "get_Location",
            "put_Location",    "get_Subject",    "put_Subject",    "get_Details",    "put_Details",
            "get_Reminder",    "put_Reminder",   "get_Organizer",  "put_Organizer",  "get_Invitees",
            "get_Recurrence",  "put_Recurrence", "get_BusyStatus", "put_BusyStatus", "get_AllDay",
            "put_AllDay",      "get_Sensitivity", "put_Sensitivity", "get_Uri",      "put_Uri"}},
          nullptr,
          {{"get_StartTime", [](Object& o) { o.As<IAppointment>()->get_StartTime(nullptr); }},
           {"put_StartTime", [](Object& o) { o.As<IAppointment>()->put_StartTime({0}); }},
           {"get_Duration", [](Object& o) { o.As<IAppointment>()->get_Duration(nullptr); }},
           {"put_Duration", [](Object& o) { o.As<IAppointment>()->put_Duration({0}); }},
           {"get_Location", [](Object& o) { o.As<IAppointment>()->get_Location(nullptr); }},
           {"put_Location", [](Object& o) { o.As<IAppointment>()->put_Location(nullptr); }},
           {"get_Subject", [](Object& o) { o.As<IAppointment>()->get_Subject(nullptr); }},
           {"put_Subject", [](Object& o) { o.As<IAppointment>()->put_Subject(nullptr); }},
           {"get_Details", [](Object& o) { o.As<IAppointment>()->get_Details(nullptr); }},
           {"put_Details", [](Object& o) { o.As<IAppointment>()->put_Details(nullptr); }},
           {"get_Reminder", [](Object& o) { o.As<IAppointment>()->get_Reminder(nullptr); }},
           {"put_Reminder", [](Object& o) { o.As<IAppointment>()->put_Reminder(nullptr); }},
           {"get_Organizer", [](Object& o) { o.As<IAppointment>()->get_Organizer(nullptr); }},
           {"put_Organizer", [](Object& o) { o.As<IAppointment>()->put_Organizer(nullptr); }},
           {"get_Invitees", [](Object& o) { o.As<IAppointment>()->get_Invitees(nullptr); }},
           {"get_Recurrence", [](Object& o) { o.As<IAppointment>()->get_Recurrence(nullptr); }},
           {"put_Recurrence", [](Object& o) { o.As<IAppointment>()->put_Recurrence(nullptr); }},
           {"get_BusyStatus", [](Object& o) { o.As<IAppointment>()->get_BusyStatus(nullptr); }},
           {"put_BusyStatus", [](Object& o) { o.As<IAppointment>()->put_BusyStatus(0); }},
           {"get_AllDay", [](Object& o) { o.As<IAppointment>()->get_AllDay(nullptr); }}});
    // The string vector is called up to Append at slot 13, and the four methods after it are left
    // uncalled. The null passed as an element is a valid value, since a null HSTRING is the empty
    // string.
    Check(Vector, nullptr,
          {{"GetAt", [](Object& o) { o.As<IHStringVector>()->GetAt(0, nullptr); }},
           {"get_Size", [](Object& o) { o.As<IHStringVector>()->get_Size(nullptr); }},
           {"GetView", [](Object& o) { o.As<IHStringVector>()->GetView(nullptr); }},
           {"IndexOf", [](Object& o) { o.As<IHStringVector>()->IndexOf(nullptr, nullptr, nullptr); }},
           {"SetAt", [](Object& o) { o.As<IHStringVector>()->SetAt(0, nullptr); }},
           {"InsertAt", [](Object& o) { o.As<IHStringVector>()->InsertAt(0, nullptr); }},
           {"RemoveAt", [](Object& o) { o.As<IHStringVector>()->RemoveAt(0); }},
           {"Append", [](Object& o) { o.As<IHStringVector>()->Append(nullptr); }}});
    // GetAt and get_Size are enough to walk a result, and they come first, so the two uncalled
    // methods behind them cannot disturb their slots. A declaration that gains IndexOf or GetMany
    // needs a call added here.
    Check(VectorView, nullptr,
          {{"GetAt", [](Object& o) { o.As<IAppointmentVectorView>()->GetAt(0, nullptr); }},
           {"get_Size", [](Object& o) { o.As<IAppointmentVectorView>()->get_Size(nullptr); }}});
    using Find = IAsyncOperationOf<IAppointmentVectorView>;
    // The async operation is checked a second time because this test goes through
    // IAsyncOperationOf, a different template from the IAsyncOperation of the location test. A
    // right order in one says nothing about the other.
    Check(AsyncOperation, nullptr,
          {{"put_Completed", [](Object& o) { o.As<Find>()->put_Completed(nullptr); }},
           {"get_Completed", [](Object& o) { o.As<Find>()->get_Completed(nullptr); }},
           {"GetResults", [](Object& o) { o.As<Find>()->GetResults(nullptr); }}});
    // DateTime holds one 64-bit number and travels by value in put_StartTime and in the date
    // ranges of the store's searches, where a different size would misplace the arguments that
    // follow.
    EXPECT_EQ(sizeof(DateTime), 8u);
    // Compared again because this name is looked up through PlvCalendarAbi here and through
    // PlvLocation::Abi in the test above.
    EXPECT_EQ(sizeof(TimeSpan), 8u);
}

} // namespace
