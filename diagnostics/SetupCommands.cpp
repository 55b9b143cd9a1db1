// setup: the installer's actions for this executable, and what its Finished page would find.
#include "diagnostics/Commands.h"

#include "integration/Setup.h"

#include <objbase.h>

#include <string>
#include <vector>

namespace PlvTest {

namespace {

// Gives "x,y" for a link found on the desktop view, else "-", so a link without a place is not
// mistaken for one at 0,0.
std::string Position(const PlvSetup::LinkFields& link)
{
    return link.onView ? std::to_string(link.position.x) + "," + std::to_string(link.position.y) : "-";
}

// Runs one installer action and prints its messages before the result. 0 prints "done", 1 "failed"
// and any other value "badargs"; a 2 also brings up the usage text, and the result is the exit
// code.
int SetupAction(const std::wstring& executable, const Args& args)
{
    std::vector<std::wstring> words(args.begin(), args.end());
    std::vector<std::wstring> messages;
    int result = PlvSetup::RunAction(executable, words, messages);
    for (const std::wstring& message : messages)
        Print("%s", Ascii(message).c_str());
    Print("result=%s", result == 0 ? "done" : result == 1 ? "failed" : "badargs");
    return result == 2 ? Usage() : result;
}

// Reads only: the desktop links with their view, the Run value and the Start-menu folder.
int SetupState(const std::wstring& executable)
{
    PlvSetup::DesktopScan scan = PlvSetup::ScanDesktop(executable, true);
    for (const PlvSetup::LinkFields& link : scan.links) {
        Print("link path=%s kind=%s diff=%s pos=%s target=%s args=%s", Ascii(link.path).c_str(),
              link.standard ? "standard" : "custom", Ascii(link.differences).c_str(), Position(link).c_str(),
              Ascii(link.target).c_str(), Ascii(link.arguments).c_str());
    }
    // A negative anchor means none; otherwise it is an index into scan.links, so it is tested
    // before it is used.
    Print("links=%d standard=%d new=%s anchor=%s", static_cast<int>(scan.links.size()), scan.standardExists ? 1 : 0,
          Ascii(scan.newLinkPath).c_str(), scan.anchor < 0 ? "-" : Ascii(scan.links[scan.anchor].path).c_str());
    std::string cell =
        scan.cellFound ? std::to_string(scan.cell.x) + "," + std::to_string(scan.cell.y) : std::string("-");
    Print("view=%d autoarrange=%d spacing=%ld,%ld cell=%s", scan.viewFound ? 1 : 0, scan.autoArrange ? 1 : 0,
          static_cast<long>(scan.spacing.cx), static_cast<long>(scan.spacing.cy), cell.c_str());
    std::wstring folder = PlvSetup::MenuFolderPath();
    // An empty folder path counts as an absent folder and is not handed to Windows.
    DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(folder.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so it must be ruled
    // out first or a missing folder would print as there. A plain file of that name prints 0 as
    // well.
    Print("autostart=%d pilvandor=%s pilvandor_there=%d", PlvSetup::IsAutostartFor(executable) ? 1 : 0,
          Ascii(folder).c_str(),
          attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0);
    return 0;
}

} // namespace

int Setup(Args& args)
{
    wchar_t own[520] = {};
    DWORD length = GetModuleFileNameW(nullptr, own, 520);
    // GetModuleFileNameW returns 0 on failure and the buffer size when the path was cut off. Both
    // give an empty string, so a shortened path is never compared or acted on.
    std::wstring executable = length == 0 || length >= 520 ? std::wstring() : std::wstring(own, length);
    // A failed initialisation does not stop the command; only a successful one is undone.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // The exit code is kept in a variable so that COM is left only after the work is done.
    int exitCode = args.empty() ? SetupState(executable) : SetupAction(executable, args);
    // S_FALSE, for a thread that already had COM, counts as success too and needs its own
    // CoUninitialize.
    if (SUCCEEDED(com))
        CoUninitialize();
    return exitCode;
}

} // namespace PlvTest
