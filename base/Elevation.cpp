/*
 * Lets a process with a full administrator token start a second copy of its program at the user's
 * ordinary level. RestartAtUserLevel runs the sequence: it checks the token and the desktop's
 * owner, creates a named event, launches the copy through the desktop's shell or, if that is
 * refused, with the linked token, and waits on the event. The new copy confirms by calling
 * SignalDeElevated, so the event has to exist before the launch. User SIDs pass between the
 * functions as raw bytes in a std::string, with an empty string meaning failure.
 */
#include "base/Elevation.h"

#include "base/Handles.h"

#include <exdisp.h>
#include <objbase.h>
#include <sddl.h>
#include <shldisp.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <vector>

namespace PlvElevation {

namespace {

const wchar_t DeElevatedEventName[] = L"Local\\TavikPilvandorDeElevated";

} // namespace

std::string WithError(const char* text, unsigned long error)
{
    // A longer text is cut to 511 characters; snprintf still ends it with a null.
    char buffer[512];
    snprintf(buffer, sizeof(buffer), "%s (Windows error %lu)", text, error);
    return buffer;
}

int ElevationType(unsigned long processId)
{
    HANDLE process = processId == 0 ? GetCurrentProcess()
                                     : OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return 0;
    int type = 0;
    HANDLE token = nullptr;
    if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
        TOKEN_ELEVATION_TYPE value = TokenElevationTypeDefault;
        DWORD size = 0;
        if (GetTokenInformation(token, TokenElevationType, &value, sizeof(value), &size))
            type = value == TokenElevationTypeFull ? 2 : value == TokenElevationTypeLimited ? 3 : 1;
        CloseHandle(token);
    }
    // GetCurrentProcess returns a pseudo handle that needs no closing; only a handle from
    // OpenProcess is owned here.
    if (processId != 0)
        CloseHandle(process);
    return type;
}

const char* ElevationName(int type)
{
    switch (type) {
    case 1: return "default";
    case 2: return "full";
    case 3: return "limited";
    default: return "unknown";
    }
}

std::string TokenUserSid(HANDLE token)
{
    DWORD size = 0;
    // This call is expected to fail: it only reports the size needed, since a SID's length varies.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    if (!IsValidSid(sid))
        return {};
    // The SID lies inside buffer, so its bytes are copied out before buffer is freed. The length
    // is passed because a SID contains zero bytes that would end a C string early.
    return std::string(static_cast<const char*>(sid), GetLengthSid(sid));
}

std::string ProcessUserSid(unsigned long processId)
{
    HANDLE process = processId == 0 ? GetCurrentProcess()
                                     : OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return {};
    std::string sid;
    HANDLE token = nullptr;
    if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
        sid = TokenUserSid(token);
        CloseHandle(token);
    }
    if (processId != 0)
        CloseHandle(process);
    return sid;
}

std::wstring SidText(const std::string& sid)
{
    PSID bytes = const_cast<char*>(sid.data());
    wchar_t* text = nullptr;
    // The empty check comes first so that IsValidSid is never handed a string without SID bytes.
    // The converted text is allocated by the system and is released with LocalFree once copied.
    if (sid.empty() || !IsValidSid(bytes) || !ConvertSidToStringSidW(bytes, &text))
        return {};
    std::wstring result = text;
    LocalFree(text);
    return result;
}

int DesktopOwner()
{
    HWND shell = GetShellWindow();
    DWORD processId = 0;
    if (!shell || !GetWindowThreadProcessId(shell, &processId) || processId == 0)
        return 0;
    std::string theirs = ProcessUserSid(processId);
    std::string ours = ProcessUserSid(0);
    if (theirs.empty() || ours.empty())
        return 0;
    // The full and the limited token of one account carry the same user SID, so an elevated
    // process still matches its own shell. Elevating with another account's credentials gives 2.
    return theirs == ours ? 1 : 2;
}

const char* DesktopOwnerName(int owner)
{
    return owner == 1 ? "same" : owner == 2 ? "other" : "none";
}

bool ElevatedOverOwnShell()
{
    return ElevationType(0) == 2 && DesktopOwner() == 1;
}

HANDLE MakeDeElevatedEvent(std::string& reason)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        reason = WithError("OpenProcessToken failed", GetLastError());
        return nullptr;
    }
    std::wstring sidText = SidText(TokenUserSid(token));
    CloseHandle(token);
    if (sidText.empty()) {
        reason = "this process's user could not be read";
        return nullptr;
    }
    // The access list has a single entry, for this user. The label is medium with no-write-up: a
    // copy at medium level can set the event, while a process at low level cannot.
    std::wstring sddl = L"D:(A;;0x1F0003;;;" + sidText + L")S:(ML;;NW;;;ME)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        reason = WithError("the event's security could not be made", GetLastError());
        return nullptr;
    }
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
    // Auto-reset and initially unsignalled, with a handle that child processes do not inherit.
    HANDLE event = CreateEventW(&attributes, FALSE, FALSE, DeElevatedEventName);
    // Read before LocalFree, which could overwrite it. It is needed on success too, because an
    // existing name shows only in this code.
    DWORD error = GetLastError();
    LocalFree(descriptor);
    if (!event) {
        reason = WithError("the start event could not be made", error);
        return nullptr;
    }
    // For an existing name CreateEventW still returns a valid handle, to the other object and with
    // the descriptor above ignored, so it must be closed here.
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(event);
        reason = "the start event existed already (made by another program, so its signal proves nothing)";
        return nullptr;
    }
    return event;
}

void SignalDeElevated()
{
    // In a copy that no elevated parent is waiting for, the open fails and the call does nothing.
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, DeElevatedEventName);
    if (!event)
        return;
    SetEvent(event);
    CloseHandle(event);
}

// Walks from the list of shell windows to the desktop's window, its browser, its view and the
// view's background object, whose Application object lives in Explorer. ShellExecute called on
// that object runs in Explorer, so the program gets Explorer's token and not this process's. COM
// must already be initialised on the calling thread.
bool ShellExecuteThroughDesktop(const std::wstring& path, const std::wstring& arguments)
{
    PlvApp::ComPtr<IShellWindows> windows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(&windows.p))))
        return false;
    VARIANT empty;
    VariantInit(&empty);
    long handle = 0;
    PlvApp::ComPtr<IDispatch> desktop;
    // Compared with S_OK because S_FALSE is a success code as well and would pass a FAILED test.
    if (windows->FindWindowSW(&empty, &empty, SWC_DESKTOP, &handle, SWFO_NEEDDISPATCH, &desktop.p) != S_OK || !desktop)
        return false;
    PlvApp::ComPtr<IServiceProvider> provider;
    if (FAILED(desktop->QueryInterface(IID_PPV_ARGS(&provider.p))))
        return false;
    PlvApp::ComPtr<IShellBrowser> browser;
    if (FAILED(provider->QueryService(SID_STopLevelBrowser, IID_PPV_ARGS(&browser.p))))
        return false;
    PlvApp::ComPtr<IShellView> view;
    if (FAILED(browser->QueryActiveShellView(&view.p)))
        return false;
    PlvApp::ComPtr<IDispatch> background;
    if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_PPV_ARGS(&background.p))))
        return false;
    PlvApp::ComPtr<IShellFolderViewDual> folderView;
    if (FAILED(background->QueryInterface(IID_PPV_ARGS(&folderView.p))))
        return false;
    PlvApp::ComPtr<IDispatch> application;
    if (FAILED(folderView->get_Application(&application.p)))
        return false;
    PlvApp::ComPtr<IShellDispatch2> shell;
    if (FAILED(application->QueryInterface(IID_PPV_ARGS(&shell.p))))
        return false;

    BSTR file = SysAllocString(path.c_str());
    VARIANT args, show;
    VariantInit(&args);
    args.vt = VT_BSTR;
    args.bstrVal = SysAllocString(arguments.c_str());
    VariantInit(&show);
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    // Success means that the shell took the request, not that the program runs; RestartAtUserLevel
    // relies on the event for that.
    bool accepted = file && args.bstrVal && SUCCEEDED(shell->ShellExecute(file, args, empty, empty, show));
    SysFreeString(file);
    // Frees the arguments string too, as the variant owns it; only file needs its own
    // SysFreeString.
    VariantClear(&args);
    return accepted;
}

bool StartWithLinkedToken(const std::wstring& path, const std::wstring& arguments, std::string& reason)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY | TOKEN_DUPLICATE, &token)) {
        reason = WithError("OpenProcessToken failed", GetLastError());
        return false;
    }
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    // Not checked: without the privilege CreateProcessWithTokenW below fails and says so.
    if (LookupPrivilegeValueW(nullptr, SE_IMPERSONATE_NAME, &privileges.Privileges[0].Luid))
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);

    TOKEN_LINKED_TOKEN linked = {};
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenLinkedToken, &linked, sizeof(linked), &size) || !linked.LinkedToken) {
        reason = WithError("the limited token could not be read", GetLastError());
        CloseHandle(token);
        return false;
    }
    // The quotes keep a path with spaces in one piece: C:\My Tools\a.exe with /x becomes "C:\My
    // Tools\a.exe" /x. The string is a named variable because the call below takes a writable
    // buffer.
    std::wstring commandLine = L"\"" + path + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    bool started = CreateProcessWithTokenW(linked.LinkedToken, 0, path.c_str(), commandLine.data(), 0, nullptr,
                                           nullptr, &startup, &process);
    if (started) {
        // Closing these handles does not end the new process.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        DWORD error = GetLastError();
        reason = WithError(error == ERROR_SERVICE_NOT_ACTIVE
                               ? "CreateProcessWithTokenW failed (1058 = the Secondary Logon service is off)"
                               : "CreateProcessWithTokenW failed",
                           error);
    }
    CloseHandle(linked.LinkedToken);
    CloseHandle(token);
    return started;
}

// True only once the new copy has signalled. False after a launch does not prove that no copy
// runs: it may merely have been slower than the wait. way stays empty when a check fails before
// the launch.
bool RestartAtUserLevel(const std::wstring& arguments, std::string& way, std::string& reason)
{
    way.clear();
    reason.clear();
    if (ElevationType(0) != 2) {
        reason = "no limited token to drop to (UAC off, or the built-in Administrator)";
        return false;
    }
    int owner = DesktopOwner();
    if (owner != 1) {
        reason = owner == 2 ? "the desktop belongs to another account" : "no desktop shell (Explorer) is running";
        return false;
    }
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A path that does not fit is cut and reported as length MAX_PATH, so that value counts as
    // failure too.
    if (length == 0 || length >= MAX_PATH) {
        reason = WithError("GetModuleFileName failed", GetLastError());
        return false;
    }
    HANDLE event = MakeDeElevatedEvent(reason);
    if (!event)
        return false;

    // Fails if the thread already has COM in another mode; COM is usable then, but this call took
    // no reference, so CoUninitialize must be skipped.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    bool throughShell = ShellExecuteThroughDesktop(path, arguments);
    if (SUCCEEDED(com))
        CoUninitialize();
    way = throughShell ? "explorer" : "linked token";

    bool started = throughShell;
    // Tried only when the shell refused. A request it accepted but nobody confirmed is not
    // repeated, which could start two copies.
    if (!throughShell) {
        std::string linkedReason;
        started = StartWithLinkedToken(path, arguments, linkedReason);
        if (!started)
            reason = "Explorer could not be asked; " + linkedReason;
    }
    bool confirmed = false;
    if (started) {
        // A signal sent before this wait begins is not lost: the event stays set until a wait
        // consumes it.
        confirmed = WaitForSingleObject(event, 10000) == WAIT_OBJECT_0;
        if (!confirmed)
            reason = std::string(throughShell ? "Explorer was asked" : "started by the linked token") +
                     ", but no new copy said it runs within 10 s";
    }
    CloseHandle(event);
    return confirmed;
}

} // namespace PlvElevation
