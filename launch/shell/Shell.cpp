/*
 * Does the shell work behind menu items: reading shortcuts, starting programs elevated or at the
 * user's level, making folders and shortcuts, opening a file's location and filling the clipboard.
 * Shortcut bytes come through PlvFileReads and are loaded into a link object from memory;
 * ReadShortcut turns that into plain fields, on which the loop check, the run-as choice and the
 * target checks build. Methods with an error parameter return false and put a text for the user
 * there. Many of those texts come from the thread's last error, so the order of calls after a
 * failure matters.
 */
#include "launch/shell/Shell.h"

#include "base/Errors.h"
#include "base/FileReads.h"
#include "base/Handles.h"
#include "base/Lang.h"
#include "base/Text.h"
#include "launch/shell/Apps.h"
#include "programs/items/ProgramsRoots.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <memory>
#include <string>

namespace PlvShell {

namespace {

bool HasExtension(const std::wstring& path, const wchar_t* extension)
{
    // For a path without an extension PathFindExtensionW points at the terminating null, so the
    // comparison is with an empty text.
    return lstrcmpiW(PathFindExtensionW(path.c_str()), extension) == 0;
}

bool StartsWithDoubleColon(const std::wstring& path)
{
    return path.size() >= 2 && path[0] == L':' && path[1] == L':';
}

// The whole value of an environment variable, also when it is longer than any fixed buffer, and
// whether it was there at all, so that it can be put back exactly as it was.
struct SavedVariable {
    bool present = false;
    std::wstring value;
};

SavedVariable SaveVariable(const wchar_t* name)
{
    SavedVariable saved;
    std::wstring buffer(256, L'\0');
    for (;;) {
        // A variable that is set but empty also gives 0 characters. Clearing the last error first
        // lets the check below tell it from a missing one.
        SetLastError(ERROR_SUCCESS);
        DWORD got = GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got == 0) {
            saved.present = GetLastError() != ERROR_ENVVAR_NOT_FOUND;
            return saved;
        }
        // On success the count leaves out the terminator and is below the buffer size; otherwise
        // it is the size needed. A value of 255 characters fits the first buffer of 256; one of
        // 256 returns 257, and the loop goes round with 258. It loops because the value may have
        // grown in between.
        if (got < buffer.size()) {
            buffer.resize(got);
            saved.present = true;
            saved.value = buffer;
            return saved;
        }
        buffer.assign(got + 1, L'\0');
    }
}

void RestoreVariable(const wchar_t* name, const SavedVariable& saved)
{
    // Null removes the variable, so one that was missing before does not stay behind as an empty
    // one.
    SetEnvironmentVariableW(name, saved.present ? saved.value.c_str() : nullptr);
}

// A normalised absolute path: "." and ".." parts resolved, "/" read as "\", no trailing
// backslash except after a drive's colon. Empty for a relative or unreadable path.
std::wstring NormalisedFolder(const std::wstring& folder)
{
    if (folder.empty() || PathIsRelativeW(folder.c_str()))
        return {};
    DWORD needed = GetFullPathNameW(folder.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return {};
    std::wstring full(needed, L'\0');
    DWORD got = GetFullPathNameW(folder.c_str(), needed, full.data(), nullptr);
    // The first call's size includes the terminator and the second's length does not, so a count
    // that reaches the size means the path did not fit.
    if (got == 0 || got >= needed)
        return {};
    full.resize(got);
    // Three characters are the least that is kept: "C:\" stays as it is, while "C:\Menu\" becomes
    // "C:\Menu".
    while (full.size() > 3 && full.back() == L'\\')
        full.pop_back();
    return full;
}

bool IsSameOrInside(const std::wstring& path, const std::wstring& root)
{
    if (root.empty() || path.size() < root.size())
        return false;
    if (!PlvText::EqualsNoCase(std::wstring_view(path).substr(0, root.size()), root))
        return false;
    // Equal beginnings are not enough: "C:\Menu" holds "C:\Menu\Games" but not "C:\Menus". A root
    // such as "D:\" ends in the separator itself, so whatever follows it is inside.
    return path.size() == root.size() || root.back() == L'\\' || path[root.size()] == L'\\';
}

// What a new folder and a new shortcut start with: every result cleared, and no Programs folder
// refused.
bool BeginNewItem(const std::wstring& folder, std::wstring& made, std::wstring& error, bool* accessDenied)
{
    made.clear();
    error.clear();
    if (accessDenied)
        *accessDenied = false;
    if (folder.empty()) {
        error = PlvLang::Translate(L"Windows gave no Programs folder for this user.");
        return false;
    }
    return true;
}

} // namespace

std::wstring ExpandVariables(const std::wstring& text)
{
    if (text.find(L'%') == std::wstring::npos)
        return text;
    DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0)
        return text;
    std::wstring buffer(needed + 1, L'\0');
    if (ExpandEnvironmentStringsW(text.c_str(), buffer.data(), needed + 1) == 0)
        return text;
    // The buffer holds the terminator and a spare character, which would otherwise count as part
    // of the text.
    buffer.resize(wcslen(buffer.c_str()));
    return buffer;
}

// On success the caller owns one reference to the link object and must release it; on failure the
// pointer is null. The optional flag becomes true only when the read was given up, not when the
// file is missing or no shortcut.
bool LoadShortcut(std::wstring_view path, IShellLinkW** loaded, bool* givenUp)
{
    *loaded = nullptr;
    if (givenUp)
        *givenUp = false;
    std::wstring file(path);
    if (file.empty() || lstrcmpiW(PathFindExtensionW(file.c_str()), L".lnk") != 0)
        return false;
    std::string bytes;
    const PlvFileReads::Outcome read = PlvFileReads::ReadHead(file, MostShortcutBytes, bytes);
    if (read != PlvFileReads::Outcome::Read) {
        if (givenUp)
            *givenUp = read == PlvFileReads::Outcome::GivenUp;
        return false;
    }
    PlvApp::ComPtr<IShellLinkW> link;
    PlvApp::ComPtr<IPersistStream> persist;
    PlvApp::ComPtr<IStream> stream;
    // The link object gets a memory stream and not the path, so the waiting for a slow file lies
    // in ReadHead. The stream holds its own copy of the bytes.
    stream.p = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    if (!stream || FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link.p))) ||
        FAILED(link.p->QueryInterface(IID_PPV_ARGS(&persist.p))) || FAILED(persist.p->Load(stream.p)))
        return false;
    *loaded = link.p;
    // The reference now belongs to the caller; without this the smart pointer would release it on
    // return.
    link.p = nullptr;
    return true;
}

ShortcutInfo ReadShortcut(std::wstring_view path)
{
    ShortcutInfo info;
    PlvApp::ComPtr<IShellLinkW> link;
    if (!LoadShortcut(path, &link.p, &info.givenUp))
        return info;
    // Says only that the shortcut was loaded. Each field below is read separately and keeps its
    // default when its call fails.
    info.ok = true;

    wchar_t buffer[1024] = {};
    // SLGP_RAWPATH returns the path with its variables still in it, so they are expanded here.
    if (SUCCEEDED(link.p->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH)))
        info.target = ExpandVariables(buffer);
    // Emptied before each use, so that the text of the field before cannot show up in the next
    // one.
    buffer[0] = L'\0';
    if (SUCCEEDED(link.p->GetArguments(buffer, 1024)))
        info.arguments = buffer;
    buffer[0] = L'\0';
    if (SUCCEEDED(link.p->GetWorkingDirectory(buffer, MAX_PATH)))
        info.workFolder = ExpandVariables(buffer);
    PlvApp::ComPtr<IShellLinkDataList> data;
    DWORD flags = 0;
    if (SUCCEEDED(link.p->QueryInterface(IID_PPV_ARGS(&data.p))) && SUCCEEDED(data.p->GetFlags(&flags)))
        info.runAsAdmin = (flags & SLDF_RUNAS_USER) != 0;
    WORD hotkey = 0;
    if (SUCCEEDED(link.p->GetHotkey(&hotkey)))
        info.hotkey = hotkey;
    return info;
}

namespace {

// A path as the file system names it: full, with long names where the file exists, so that two
// spellings of one shortcut compare equal without regard to case.
std::wstring CanonicalPath(const std::wstring& path)
{
    // The system names a device by such a path ("\\.\aux"): the path is taken as the scan found it.
    if (PlvFileReads::NamesDevice(path))
        return path;
    std::wstring full = path;
    DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed > 0) {
        std::wstring buffer(needed, L'\0');
        DWORD got = GetFullPathNameW(path.c_str(), needed, buffer.data(), nullptr);
        if (got > 0 && got < needed)
            full.assign(buffer.data(), got);
    }
    // Fails when the file does not exist, and the full path then stands. For an existing file
    // "C:\MENUIT~1\a.lnk" and "C:\Menu Items\a.lnk" come out the same.
    needed = GetLongPathNameW(full.c_str(), nullptr, 0);
    if (needed > 0) {
        std::wstring buffer(needed, L'\0');
        DWORD got = GetLongPathNameW(full.c_str(), buffer.data(), needed);
        if (got > 0 && got < needed)
            full.assign(buffer.data(), got);
    }
    return full;
}

} // namespace

// Follows a shortcut from target to target for as long as each target is itself a .lnk file. If
// a.lnk leads to b.lnk and that back to a.lnk, the chain becomes a, b, a and the result is true;
// the repeated file is kept as the last entry so that a message can show the circle. False means
// that the chain ended at another kind of target or at a shortcut that could not be read.
bool ShortcutLoop(const std::wstring& path, std::vector<std::wstring>& chain, std::wstring* givenUp)
{
    chain.clear();
    if (givenUp)
        givenUp->clear();
    std::vector<std::wstring> seen; // the chain's shortcuts as the file system names them
    std::wstring current = path;
    for (;;) {
        ShortcutInfo link = ReadShortcut(current);
        // Names the shortcut at which reading stopped, which may be a later one of the chain and
        // not the path asked about.
        if (link.givenUp && givenUp)
            *givenUp = current;
        if (!link.ok)
            return false;
        const std::wstring canonical = CanonicalPath(current);
        const bool again = std::any_of(seen.begin(), seen.end(),
                                       [&](const std::wstring& earlier) { return PlvText::EqualsNoCase(earlier, canonical); });
        chain.push_back(current);
        if (again)
            return true;
        seen.push_back(canonical);
        // Every shortcut of a longer chain is a distinct file: no real start goes through so
        // many, and the shell is not handed one.
        if (chain.size() > MaxShortcutChain)
            return true;
        // The ordinary end: a program, a document, or a shell item without a path.
        if (link.target.empty() || !HasExtension(link.target, L".lnk"))
            return false;
        // A relative target is relative to the shortcut's own folder.
        size_t slash = current.find_last_of(L"\\/");
        // In "C:\Menu\a.lnk" the target "b.lnk" becomes "C:\Menu\b.lnk".
        bool relative = PathIsRelativeW(link.target.c_str()) && slash != std::wstring::npos;
        current = relative ? JoinPath(current.substr(0, slash), link.target) : link.target;
    }
}

std::wstring ShortcutLoopText(const std::wstring& name, const std::vector<std::wstring>& chain)
{
    // The chain a, b, a becomes three lines: "a", "-> b" and "-> a".
    std::wstring lines;
    for (size_t i = 0; i < chain.size(); i++)
        lines += (i ? L"\n-> " : L"") + chain[i];
    return PlvLang::Format(L"%1 was not started: its shortcut leads back to itself.\n\n%2", name, lines);
}

std::wstring GivenUpText(const std::wstring& path)
{
    return PlvLang::Format(L"The file \"%1\" did not answer in time and was left alone.", path);
}

std::wstring DeviceNameText(const std::wstring& name, const std::wstring& path)
{
    return PlvLang::Format(L"%1 was not started: Windows takes the name of \"%2\" for a device.", name, path);
}

std::wstring QuotedTarget(const std::wstring& path)
{
    ShortcutInfo link = ReadShortcut(path);
    // A file that is no readable shortcut, or a shortcut without a target path, stands for itself.
    std::wstring command = link.ok && !link.target.empty() ? link.target : path;
    if (command.find(L' ') != std::wstring::npos)
        return L"\"" + command + L"\"";
    return command;
}

std::wstring ParentFolderOr(const std::wstring& path, const std::wstring& folder, const std::wstring& name)
{
    // Backslashes in Apps-folder names and "::" paths do not separate folders on disk, so these go
    // to the fallback.
    if (!path.empty() && !PlvApps::IsAppsFolderName(path) && !StartsWithDoubleColon(path)) {
        size_t slash = path.rfind(L'\\');
        // A backslash at index 0 or 1 belongs to a root or to the start of a network name and ends
        // no folder name.
        if (slash != std::wstring::npos && slash >= 2)
            return path.substr(0, slash);
    }
    return folder.empty() ? std::wstring() : JoinPath(folder, name);
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name)
{
    return name.empty() ? folder : folder + L"\\" + name;
}

std::wstring ErrorText(DWORD code, const std::wstring& subject)
{
    std::wstring result = subject.empty() ? PlvApp::SystemText(code) : PlvApp::SystemText(code, subject);
    // Windows ends its messages with a line break, which would split the sentences these texts are
    // put into.
    while (!result.empty() && (result.back() == L' ' || result.back() == L'\t' || result.back() == L'\r' ||
                               result.back() == L'\n'))
        result.pop_back();
    if (result.empty())
        result = PlvLang::Format(L"error %1", std::to_wstring(static_cast<unsigned long>(code)));
    return result;
}

std::wstring LastErrorText(const std::wstring& subject)
{
    // No other Windows call may come between the failure and this one, or it may replace the code.
    return ErrorText(GetLastError(), subject);
}

bool MakeFolders(const std::wstring& folder, std::wstring& error)
{
    // Makes missing parent folders too, and takes a folder that is already there as done, so it
    // can be called before each new item.
    int result = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (result == ERROR_SUCCESS || result == ERROR_FILE_EXISTS || result == ERROR_ALREADY_EXISTS)
        return true;
    // SHCreateDirectoryExW returns its error code as the result, so the code is put where
    // LastErrorText looks for it.
    SetLastError(static_cast<DWORD>(result));
    error = PlvLang::Format(L"The folder \"%1\" could not be made: %2", folder, LastErrorText());
    return false;
}

bool IsProgramExtension(const std::wstring& path)
{
    for (const wchar_t* extension : {L".exe", L".bat", L".cmd", L".com", L".msc"}) {
        if (HasExtension(path, extension))
            return true;
    }
    return false;
}

bool IsNetworkOrRemovable(const std::wstring& path)
{
    if (PathIsUNCW(path.c_str()))
        return true;
    if (path.size() < 3 || path[1] != L':')
        return false;
    wchar_t root[4] = {path[0], L':', L'\\', L'\0'};
    // Whatever is not a fixed disk counts, so also an optical drive or a letter with no drive
    // behind it.
    return GetDriveTypeW(root) != DRIVE_FIXED;
}

bool RequiresAdministrator(const std::wstring& path)
{
    // The loader opens the file by its plain path, which for a device name is the device.
    if (!HasExtension(path, L".exe") || IsNetworkOrRemovable(path) || PlvFileReads::NamesDevice(path))
        return false;
    // The item menus ask on the UI thread: the manifest is read through the bounded reader, and a
    // program that does not answer in time is taken as one that does not ask.
    auto asks = std::make_shared<bool>(false);
    // The path and the flag are captured by value: should the work go on after Run has given up,
    // it still has a flag it shares in owning. The flag is read below only when Run reports that
    // the work ended.
    const bool ended = PlvFileReads::Run(path, [path, asks] {
        // Mapped as data only: none of the program's code runs and its imports are not loaded.
        HMODULE module =
            LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE);
        if (!module)
            return;
        if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
            HGLOBAL loaded = LoadResource(module, found);
            const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
            DWORD size = SizeofResource(module, found);
            if (bytes && size > 0) {
                // Resource bytes need not end in a null, so the length comes from SizeofResource.
                std::string text(bytes, size);
                // Lower case lets the search find "requireAdministrator" in whatever case it is
                // written. It is a plain text search over the whole manifest, which is not parsed.
                for (char& c : text)
                    c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
                *asks = text.find("requireadministrator") != std::string::npos;
            }
        }
        FreeLibrary(module);
    });
    return ended && *asks;
}

// Decides which other way of starting fits an item. A program that would ask for administrator by
// itself, through its manifest or the shortcut's flag, gets RunAsNormal; another program gets
// RunAsAdmin. For a shortcut the target decides, so one that leads to a document gets RunAsNone.
int RunAsChoice(const std::wstring& path, bool isFolder)
{
    if (isFolder || path.empty() || StartsWithDoubleColon(path))
        return RunAsNone;
    ShortcutInfo link = ReadShortcut(path);
    if (link.ok) {
        if (link.target.empty() || !IsProgramExtension(link.target))
            return RunAsNone;
        return link.runAsAdmin || RequiresAdministrator(link.target) ? RunAsNormal : RunAsAdmin;
    }
    if (!IsProgramExtension(path))
        return RunAsNone;
    return RequiresAdministrator(path) ? RunAsNormal : RunAsAdmin;
}

bool RunAs(HWND owner, const std::wstring& path, int mode, std::wstring& error)
{
    error.clear();
    // An unknown mode fails with an empty error, so there is no text to show.
    if (mode != RunAsAdmin && mode != RunAsNormal)
        return false;
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // NOASYNC keeps the call from returning before the start is done, which the temporary
    // environment variable below relies on. NO_UI stops the shell's own error boxes, since
    // failures are told through the error text.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.nShow = SW_SHOWNORMAL;
    // Windows' shell never ends resolving a shortcut that leads back to itself.
    std::vector<std::wstring> chain;
    std::wstring givenUp;
    if (ShortcutLoop(path, chain, &givenUp)) {
        error = ShortcutLoopText(L"\"" + path + L"\"", chain);
        return false;
    }
    if (!givenUp.empty()) {
        error = GivenUpText(givenUp);
        return false;
    }
    ShortcutInfo link = ReadShortcut(path);
    // The shell opens a file by its plain path, which for a device name is the device: such a
    // shortcut starts its target as the shortcut gives it, and such another file not at all.
    const bool device = PlvFileReads::NamesDevice(path);
    if (device && !link.ok) {
        error = DeviceNameText(L"\"" + path + L"\"", path);
        return false;
    }
    // A normal start goes to the target, because starting the shortcut itself would apply its
    // run-as-administrator flag. An elevated start hands over the shortcut, unless its path names
    // a device.
    const bool throughTarget = link.ok && (mode == RunAsNormal || device);
    std::wstring file = throughTarget ? link.target : path;
    // The structure only points into file and link, so both must stay alive and unchanged until
    // the start is done.
    info.lpFile = file.c_str();
    // The shell is not reading the shortcut in this case, so its arguments and working folder have
    // to be passed along.
    if (throughTarget) {
        info.lpParameters = link.arguments.empty() ? nullptr : link.arguments.c_str();
        info.lpDirectory = link.workFolder.empty() ? nullptr : link.workFolder.c_str();
    }
    if (mode == RunAsAdmin) {
        info.lpVerb = L"runas";
        if (ShellExecuteExW(&info))
            return true;
        // Declining the elevation prompt gives ERROR_CANCELLED: the result is false but error
        // stays empty, as the user needs no message about it.
        if (GetLastError() != ERROR_CANCELLED)
            error = PlvLang::Format(L"\"%1\" could not be started as administrator: %2", path, LastErrorText(path));
        return false;
    }
    info.lpVerb = L"open";
    // The compatibility layer "RunAsInvoker" makes Windows start a program that asks for
    // administrator at the user's own level; the started process inherits it, this one must not.
    const wchar_t* layer = L"__COMPAT_LAYER";
    SavedVariable saved = SaveVariable(layer);
    SetEnvironmentVariableW(layer, L"RunAsInvoker");
    bool started = ShellExecuteExW(&info) != FALSE;
    // The text is made before the variable is restored, because that call could replace the last
    // error.
    std::wstring failure = started ? std::wstring() : LastErrorText(file);
    RestoreVariable(layer, saved);
    if (started)
        return true;
    error = PlvLang::Format(L"\"%1\" could not be started as a normal user: %2", file, failure);
    return false;
}

bool NewFolder(const std::wstring& folder, const std::wstring& name, std::wstring& made, std::wstring& error,
               bool* accessDenied)
{
    if (!BeginNewItem(folder, made, error, accessDenied))
        return false;
    // Separators are refused so that the name stays one folder level; "." and ".." would name
    // folders that already exist.
    if (name.empty() || name.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos || name == L"." || name == L"..") {
        error = PlvLang::Translate(L"A folder name cannot be empty nor hold any of \\ / : * ? \" < > |.");
        return false;
    }
    std::wstring path = JoinPath(folder, name);
    // Looks at files as well as folders and gives a clearer text than the system's. Should the
    // name appear after this check, CreateDirectoryW still fails.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        error = PlvLang::Format(L"\"%1\" is already there.", name);
        return false;
    }
    if (!MakeFolders(folder, error))
        return false;
    if (CreateDirectoryW(path.c_str(), nullptr)) {
        made = path;
        return true;
    }
    if (accessDenied)
        *accessDenied = GetLastError() == ERROR_ACCESS_DENIED;
    error = PlvLang::Format(L"The folder \"%1\" could not be made: %2", name, LastErrorText());
    return false;
}

bool NewShortcut(const std::wstring& folder, const std::wstring& file, std::wstring& made, std::wstring& error,
                 bool* accessDenied)
{
    if (!BeginNewItem(folder, made, error, accessDenied))
        return false;
    if (file.empty()) {
        error = PlvLang::Translate(L"No file was chosen.");
        return false;
    }
    if (!MakeFolders(folder, error))
        return false;

    std::wstring base = PathFindFileNameW(file.c_str());
    size_t dot = base.rfind(L'.');
    // Only the last extension goes: "tool.v2.exe" gives "tool.v2". A name such as ".config", whose
    // only dot comes first, is kept whole.
    if (dot != std::wstring::npos && dot != 0)
        base.resize(dot);
    std::wstring candidate = folder + L"\\" + base + L".lnk";
    // Tries "Tool.lnk", then "Tool (2).lnk" and so on up to "Tool (999).lnk", and stops at the
    // first free name.
    for (int n = 2; GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES && n < 1000; n++)
        candidate = folder + L"\\" + base + L" (" + std::to_wstring(n) + L").lnk";
    // Every name up to number 999 taken: no shortcut of the user's is overwritten.
    if (GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) {
        error = PlvLang::Format(L"The shortcut \"%1\" could not be saved.", candidate);
        return false;
    }

    PlvApp::ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link.p)))) {
        error = PlvLang::Translate(L"Windows' shortcut object is not available.");
        return false;
    }
    link.p->SetPath(file.c_str());
    size_t slash = file.rfind(L'\\');
    // The program starts in its own folder: "C:\Tools\a.exe" gives "C:\Tools".
    if (slash != std::wstring::npos && slash > 0)
        link.p->SetWorkingDirectory(file.substr(0, slash).c_str());
    PlvApp::ComPtr<IPersistFile> persist;
    HRESULT saved = E_FAIL;
    if (SUCCEEDED(link.p->QueryInterface(IID_PPV_ARGS(&persist.p))))
        saved = persist.p->Save(candidate.c_str(), TRUE);
    if (FAILED(saved)) {
        // COM reports the refusal in its result and not in the last error, so the result is what
        // gets tested.
        if (accessDenied)
            *accessDenied = saved == E_ACCESSDENIED;
        error = PlvLang::Format(L"The shortcut \"%1\" could not be saved.", candidate);
        return false;
    }
    made = candidate;
    return true;
}

bool ProgramsFolderFor(const std::wstring& folder, const std::wstring& userRoot, const std::wstring& commonRoot,
                       std::wstring& normalised)
{
    // Resolving ".." comes before the comparison: with the root "C:\Menu", the folder
    // "C:\Menu\..\Other" becomes "C:\Other" and is refused. The normalised path is handed back
    // also when the answer is false.
    normalised = NormalisedFolder(folder);
    if (normalised.empty())
        return false;
    for (const std::wstring& root : {userRoot, commonRoot}) {
        std::wstring fullRoot = NormalisedFolder(root);
        // A root that Windows did not give is empty and is passed over, so that it matches
        // nothing.
        if (!fullRoot.empty() && IsSameOrInside(normalised, fullRoot))
            return true;
    }
    return false;
}

bool CheckProgramsFolder(bool isFolder, const std::wstring& folder, const std::wstring& nameOrFile,
                         std::wstring& normalised, std::wstring& error)
{
    error.clear();
    normalised.clear();
    // An empty folder passes with an empty normalised path; BeginNewItem is what refuses it, with
    // a text of its own.
    if (folder.empty())
        return true;
    std::wstring userRoot, commonRoot;
    ProgramsView::ProgramsRoots(userRoot, commonRoot);
    if (ProgramsFolderFor(folder, userRoot, commonRoot, normalised))
        return true;
    // No Windows call has failed here, so the access-denied code is given outright for the reason.
    error = isFolder ? PlvLang::Format(L"The folder \"%1\" could not be made: %2", nameOrFile,
                                       ErrorText(ERROR_ACCESS_DENIED))
                     : PlvLang::Format(L"The shortcut \"%1\" could not be saved.", nameOrFile);
    return false;
}

// Starts this same program elevated with "-setup" and waits for it, so that only the making of the
// one item runs with administrator rights. The outcome is known by the exit code alone, 0 for
// done.
bool RunElevatedSetup(HWND owner, bool isFolder, const std::wstring& folder, const std::wstring& nameOrFile,
                      std::wstring& error)
{
    error.clear();
    // For a folder the text reads the last error at the moment of the call, so it must follow the
    // failing step directly.
    auto failed = [&]() {
        error = isFolder ? PlvLang::Format(L"The folder \"%1\" could not be made: %2", nameOrFile, LastErrorText())
                         : PlvLang::Format(L"The shortcut \"%1\" could not be saved.", nameOrFile);
        return false;
    };
    wchar_t own[520] = {};
    DWORD length = GetModuleFileNameW(nullptr, own, 520);
    // A path cut to fit returns the full buffer size of 520, so that counts as a failure too.
    if (length == 0 || length >= 520)
        return failed();
    // For a folder this gives: -setup newfolder "C:\Menu" "Games". The quotes keep names with
    // spaces in one argument.
    std::wstring parameters = std::wstring(L"-setup ") + (isFolder ? L"newfolder" : L"newshortcut") + L" \"" +
                              folder + L"\" \"" + nameOrFile + L"\"";
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // NOCLOSEPROCESS returns the process handle needed for the wait and the exit code; it is
    // closed below.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = owner;
    info.lpVerb = L"runas";
    info.lpFile = own;
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    if (!ShellExecuteExW(&info) || !info.hProcess)
        return failed();
    // Starts as a failure: if the process has not ended within 60 seconds the code stays 1. The
    // process itself is not stopped then.
    DWORD exitCode = 1;
    if (WaitForSingleObject(info.hProcess, 60000) == WAIT_OBJECT_0 && !GetExitCodeProcess(info.hProcess, &exitCode))
        exitCode = 1;
    CloseHandle(info.hProcess);
    if (exitCode == 0)
        return true;
    // The elevated process' own error code does not come back, so a refusal stands for the reason.
    SetLastError(ERROR_ACCESS_DENIED);
    return failed();
}

bool OpenFileLocation(const std::wstring& path, std::wstring& error)
{
    error.clear();
    PIDLIST_ABSOLUTE item = ILCreateFromPathW(path.c_str());
    if (!item) {
        error = PlvLang::Format(L"\"%1\" could not be found.", path);
        return false;
    }
    // With a count of 0 the item itself is the one selected, and its parent folder is what opens.
    HRESULT opened = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    ILFree(item);
    if (FAILED(opened)) {
        error = PlvLang::Format(L"Explorer could not open the folder of \"%1\".", path);
        return false;
    }
    return true;
}

bool HasTargetFile(const std::wstring& path)
{
    ShortcutInfo link = ReadShortcut(path);
    if (!link.ok || link.target.empty() || StartsWithDoubleColon(link.target))
        return false;
    if (link.target.size() >= 3 && link.target.find(L"://") != std::wstring::npos)
        return false;
    // Taken as present without looking, as a network share or an empty drive may take long to
    // answer.
    if (IsNetworkOrRemovable(link.target))
        return true;
    // Asked for an item's menu on the UI thread: a target that does not answer in time counts as missing.
    auto found = std::make_shared<bool>(false);
    const std::wstring target = link.target;
    // The order matters: the flag counts only if Run reports that the check ended in time.
    return PlvFileReads::Run(target,
                             [target, found] {
                                 *found = GetFileAttributesW(PlvFileReads::ReadablePath(target).c_str()) !=
                                          INVALID_FILE_ATTRIBUTES;
                             }) &&
           *found;
}

bool OpenClipboardSoon(HWND owner)
{
    for (int tries = 1;; tries++) {
        if (OpenClipboard(owner))
            return true;
        // 25 tries 10 ms apart: longer than anyone holds the clipboard to read it, short on the UI thread.
        if (tries == 25)
            return false;
        // With 25 tries there are at most 24 waits, about a quarter of a second in all.
        Sleep(10);
    }
}

bool CopyToClipboard(HWND owner, const std::wstring& text)
{
    if (!OpenClipboardSoon(owner))
        return false;
    // Also makes the opening window the clipboard's owner, and has to come before the new data is
    // set.
    EmptyClipboard();
    bool set = false;
    // CF_UNICODETEXT must end in a null: "Menu" takes 5 characters of 2 bytes, so 10 bytes.
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
        if (void* locked = GlobalLock(memory)) {
            memcpy(locked, text.c_str(), bytes);
            GlobalUnlock(memory);
            // Once this succeeds the memory belongs to the system and must not be freed or written
            // here; it is freed below only when it was not handed over.
            set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        }
        if (!set)
            GlobalFree(memory);
    }
    CloseClipboard();
    return set;
}

} // namespace PlvShell
