// The interfaces that removing a packaged app declares by hand, against the Windows 10 SDK
// (10.0.14393.0) as published: winrt/windows.management.deployment.idl for the package manager
// and its result, the template of IAsyncOperationWithProgress in
// winrt/windows.foundation.collections.h, and the MIDL output restrictederrorinfo.h for the
// error information. Wine has no package manager, so only this test sees a wrong slot.
#include "launch/shell/DeploymentAbi.h"

#include "SlotProbe.h"

#include <gtest/gtest.h>

namespace {

using PlvSlotProbe::Check;
using PlvSlotProbe::Object;

// The order in which an interface declares its methods alone decides which table slot a call
// reaches. So each Check sets the published method names, in order, beside calls made through the
// hand-written declaration; two methods swapped there would reach each other's slots.
TEST(RuntimeInterfaces, PackageRemovalMatchesThePublishedDefinitions)
{
    using namespace PlvUninstall::Abi;
    // Own methods start at slot 6 because a Windows Runtime interface follows the three methods of
    // IUnknown and the three of IInspectable. RemovePackageAsync is third in the list, so its call
    // belongs in slot 8. The two methods before it are checked as well, since its place depends on
    // them.
    Check({"Windows.Management.Deployment.IPackageManager",
           "9A7D4B65-5E8F-4FC7-A2E5-7F6925CB8B53",
           6,
           {"AddPackageAsync", "UpdatePackageAsync", "RemovePackageAsync", "StagePackageAsync", "RegisterPackageAsync",
            "FindPackages", "FindPackagesByUserSecurityId", "FindPackagesByNamePublisher",
            "FindPackagesByUserSecurityIdNamePublisher", "FindUsers", "SetPackageState",
            "FindPackageByPackageFullName", "CleanupPackageForUserAsync", "FindPackagesByPackageFamilyName",
            "FindPackagesByUserSecurityIdPackageFamilyName", "FindPackageByUserSecurityIdPackageFullName"}},
          &IID_IPackageManager,
          {{"AddPackageAsync",
            [](Object& o) { o.As<IPackageManager>()->AddPackageAsync(nullptr, nullptr, 0, nullptr); }},
           {"UpdatePackageAsync",
            [](Object& o) { o.As<IPackageManager>()->UpdatePackageAsync(nullptr, nullptr, 0, nullptr); }},
           {"RemovePackageAsync", [](Object& o) { o.As<IPackageManager>()->RemovePackageAsync(nullptr, nullptr); }}});
    // The three getters take slots 6, 7 and 8. There is no declared id to pass here, hence the
    // null pointer.
    Check({"Windows.Management.Deployment.IDeploymentResult", "2563B9AE-B77D-4C1F-8A7B-20E6AD515EF3", 6,
           {"get_ErrorText", "get_ActivityId", "get_ExtendedErrorCode"}},
          nullptr,
          {{"get_ErrorText", [](Object& o) { o.As<IDeploymentResult>()->get_ErrorText(nullptr); }},
           {"get_ActivityId", [](Object& o) { o.As<IDeploymentResult>()->get_ActivityId(nullptr); }},
           {"get_ExtendedErrorCode", [](Object& o) { o.As<IDeploymentResult>()->get_ExtendedErrorCode(nullptr); }}});
    // The published id is left empty because each instance of a generic Windows Runtime interface
    // has an id computed from its type arguments. GetResults comes fifth, so it belongs in slot
    // 10, after the four progress and completion accessors.
    Check({"Windows.Foundation.IAsyncOperationWithProgress<TResult, TProgress>", "", 6,
           {"put_Progress", "get_Progress", "put_Completed", "get_Completed", "GetResults"}},
          nullptr,
          {{"put_Progress", [](Object& o) { o.As<IDeploymentOperation>()->put_Progress(nullptr); }},
           {"get_Progress", [](Object& o) { o.As<IDeploymentOperation>()->get_Progress(nullptr); }},
           {"put_Completed", [](Object& o) { o.As<IDeploymentOperation>()->put_Completed(nullptr); }},
           {"get_Completed", [](Object& o) { o.As<IDeploymentOperation>()->get_Completed(nullptr); }},
           {"GetResults", [](Object& o) { o.As<IDeploymentOperation>()->GetResults(nullptr); }}});
    // This interface derives straight from IUnknown, so its methods start at slot 3, not 6:
    // GetErrorDetails is in 3 and GetReference in 4.
    Check({"IRestrictedErrorInfo", "82BA7092-4C88-427D-A7BC-16DD93FEB67E", 3, {"GetErrorDetails", "GetReference"}},
          &IID_IRestrictedErrorInfo,
          {{"GetErrorDetails",
            [](Object& o) { o.As<IRestrictedErrorInfo>()->GetErrorDetails(nullptr, nullptr, nullptr, nullptr); }},
           {"GetReference", [](Object& o) { o.As<IRestrictedErrorInfo>()->GetReference(nullptr); }}});
}

} // namespace
