// The product's links: making them, reading and judging them, removing them and pointing them at
// a moved program folder.
#include "integration/Setup.h"

#include "base/Handles.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace PlvSetup {

namespace {

// The text before the last backslash; empty without one.
std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Expects a path already run through FullPath, which writes a root as "C:\" with its backslash;
// "C:" alone would not match.
bool IsDriveRoot(const std::wstring& full)
{
    return full.size() == 3 && full[1] == L':' && full[2] == L'\\';
}

// Joins the names with commas and no spaces, giving for example "args,hotkey".
void Append(std::wstring& list, const wchar_t* name)
{
    if (!list.empty())
        list += L',';
    list += name;
}

} // namespace

// Fills a new link object in memory; nothing reaches the disk before Save. COM has to be
// initialised on the calling thread. With empty arguments and the executable as target, the fields
// set here are ones ClassifyLink accepts as standard.
bool CreateLink(const std::wstring& path, const std::wstring& target, const std::wstring& arguments,
                const std::wstring& description)
{
    PlvApp::ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link.p))))
        return false;
    link->SetPath(target.c_str());
    link->SetWorkingDirectory(FolderOf(target).c_str());
    if (!arguments.empty())
        link->SetArguments(arguments.c_str());
    link->SetDescription(description.c_str());
    PlvApp::ComPtr<IPersistFile> persist;
    return SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(&persist.p))) && SUCCEEDED(persist->Save(path.c_str(), TRUE));
}

// Loads the file before touching fields, so a failed load leaves them alone. After that, a single
// value that cannot be read keeps what the caller had in it, so pass a fresh LinkFields for each
// link.
bool ReadLinkFields(const std::wstring& path, LinkFields& fields)
{
    PlvApp::ComPtr<IShellLinkW> link;
    PlvApp::ComPtr<IPersistFile> persist;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link.p))) ||
        FAILED(link->QueryInterface(IID_PPV_ARGS(&persist.p))) || FAILED(persist->Load(path.c_str(), STGM_READ)))
        return false;
    fields.path = path;
    wchar_t text[1024];
    // The shared buffer is emptied before each call; otherwise a call that succeeds without
    // writing text would pass on the previous field's value.
    text[0] = L'\0';
    if (SUCCEEDED(link->GetPath(text, 260, nullptr, 0)))
        fields.target = text;
    text[0] = L'\0';
    if (SUCCEEDED(link->GetArguments(text, 1024)))
        fields.arguments = text;
    text[0] = L'\0';
    if (SUCCEEDED(link->GetWorkingDirectory(text, 260)))
        fields.workFolder = text;
    text[0] = L'\0';
    int index = 0;
    if (SUCCEEDED(link->GetIconLocation(text, 260, &index))) {
        fields.iconPath = text;
        fields.iconIndex = index;
    }
    int show = SW_SHOWNORMAL;
    if (SUCCEEDED(link->GetShowCmd(&show)))
        fields.showCommand = show;
    WORD hotkey = 0;
    if (SUCCEEDED(link->GetHotkey(&hotkey)))
        fields.hotkey = hotkey;
    // The run-as-administrator mark has no getter in IShellLinkW; it is one bit of the link's
    // flags, which this second interface gives.
    PlvApp::ComPtr<IShellLinkDataList> data;
    DWORD flags = 0;
    if (SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(&data.p))) && SUCCEEDED(data->GetFlags(&flags)))
        fields.runAsAdmin = (flags & SLDF_RUNAS_USER) != 0;
    return true;
}

// Tests each property in a fixed order and lists those that differ. The outcome decides what
// happens to a link: RemoveLinks deletes standard ones only, and DesktopLink makes no new link
// when a standard one exists. Adding a test here therefore also protects more links from removal.
void ClassifyLink(LinkFields& fields, const std::wstring& executable)
{
    std::wstring differences;
    if (!SamePath(fields.target, executable))
        Append(differences, L"target");
    if (!fields.arguments.empty())
        Append(differences, L"args");
    // An empty working folder counts as standard, as does the program's own folder.
    if (!fields.workFolder.empty() && !SamePath(fields.workFolder, FolderOf(executable)))
        Append(differences, L"workdir");
    if (fields.showCommand != SW_SHOWNORMAL)
        Append(differences, L"show");
    if (fields.hotkey != 0)
        Append(differences, L"hotkey");
    if (fields.runAsAdmin)
        Append(differences, L"runas");
    // No icon path means that the target's own icon is shown, and naming the executable with index
    // 0 gives the same picture, so both are standard. Index 1 of the same file is a difference.
    if (!fields.iconPath.empty() && (!SamePath(fields.iconPath, executable) || fields.iconIndex != 0))
        Append(differences, L"icon");
    fields.differences = differences;
    fields.standard = differences.empty();
}

bool MakeMenuFolder(const std::wstring& executable, const std::wstring& uninstaller,
                    std::vector<std::wstring>& messages)
{
    std::wstring folder = MenuFolderPath();
    // A folder that is already there is fine, so the action can be repeated. If a file holds that
    // name, the error is the same, and the failure shows when the links are saved.
    if (folder.empty() || !CreateDirectoryW(folder.c_str(), nullptr)) {
        // An empty path means that no system call was made, so there is no last error to read and
        // a fitting code is supplied.
        DWORD error = folder.empty() ? ERROR_PATH_NOT_FOUND : GetLastError();
        if (folder.empty() || error != ERROR_ALREADY_EXISTS) {
            messages.push_back(
                FormatText(L"pilvandor: FAILED to create the folder %ls (error %lu)", folder.c_str(), error));
            return false;
        }
    }
    // Every link is tried: an installer that gets two of three still leaves a usable menu entry.
    bool saved = CreateLink(folder + L"\\" + LinkName, executable, L"", LinkDescription);
    // CreateLink stands before "&& saved" on purpose: the other way round, one failure would stop
    // the later links from being tried.
    saved = CreateLink(folder + L"\\" + WindowLinkName, executable, L"-float", LinkDescription) && saved;
    if (!uninstaller.empty())
        saved = CreateLink(folder + L"\\" + UninstallLinkName, uninstaller, L"", LinkDescription) && saved;
    messages.push_back(FormatText(L"pilvandor: %ls %ls", saved ? L"made" : L"FAILED in", folder.c_str()));
    return saved;
}

// The result covers the start at log-on and the standard desktop links. What remains in the menu
// folder is logged but does not make the action fail.
bool RemoveLinks(const std::wstring& executable, std::vector<std::wstring>& messages)
{
    bool result = SetAutostart(executable, false, messages);

    std::wstring folder = MenuFolderPath();
    if (!folder.empty()) {
        // What the user put into the folder keeps it, and a link that cannot go stays: the
        // uninstall goes on either way.
        for (const wchar_t* name : {LinkName, WindowLinkName, UninstallLinkName})
            DeleteFileW((folder + L"\\" + name).c_str());
        // Removes the folder only when it is empty. Asking for its attributes afterwards also
        // reports removed=1 when it had never existed.
        RemoveDirectoryW(folder.c_str());
        bool gone = GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
        messages.push_back(FormatText(L"pilvandor: removed=%d", gone ? 1 : 0));
    }

    // The view is not asked for, since only files are deleted here. Standard links go from both
    // desktops; a customised link, including one to a copy of the program elsewhere, is kept and
    // its differences are logged.
    DesktopScan scan = ScanDesktop(executable, false);
    for (const LinkFields& link : scan.links) {
        if (link.standard) {
            bool deleted = DeleteFileW(link.path.c_str()) != FALSE;
            messages.push_back(
                FormatText(L"desktop: %ls %ls", deleted ? L"removed" : L"FAILED to remove", link.path.c_str()));
            result = result && deleted;
        } else {
            messages.push_back(
                FormatText(L"desktop: kept %ls (customised: %ls)", link.path.c_str(), link.differences.c_str()));
        }
    }
    return result;
}

// Moves the start at log-on first, then the links in the menu folder and on both desktops. Only
// the log-on part can make it return false; a link that could not be changed simply gets no
// message.
bool RelinkMoved(const std::wstring& executable, const std::wstring& previous, std::vector<std::wstring>& messages)
{
    // A previous path without a backslash names no folder: the current folder is never guessed.
    std::wstring oldFolder =
        previous.find(L'\\') == std::wstring::npos ? std::wstring() : FullPath(FolderOf(FullPath(previous)));
    // FullPath runs again on the folder because FolderOf turns "C:\Pilvandor.exe" into "C:", which
    // it then completes to "C:\" for the comparisons.
    std::wstring newFolder = FullPath(FolderOf(FullPath(executable)));
    if (oldFolder.empty() || SamePath(oldFolder, newFolder)) {
        messages.push_back(L"moved: the same folder, nothing to do");
        return true;
    }
    bool result = true;
    // The entry is rewritten only if it names the previous executable, so a start at log-on that
    // is off stays off. This works with whole paths and so also for a program that lay in a
    // drive's root, where MapIntoFolder declines to follow links.
    if (IsAutostartFor(previous))
        result = SetAutostart(executable, true, messages);
    RelinkFolder(MenuFolderPath(), oldFolder, newFolder, messages);
    RelinkFolder(KnownFolderPath(FOLDERID_Desktop), oldFolder, newFolder, messages);
    RelinkFolder(KnownFolderPath(FOLDERID_PublicDesktop), oldFolder, newFolder, messages);
    messages.push_back(FormatText(L"moved: from %ls to %ls", oldFolder.c_str(), newFolder.c_str()));
    return result;
}

// Goes through the links directly in the folder, not those in subfolders. An empty path, as for a
// known folder Windows does not give, is skipped without a message.
void RelinkFolder(const std::wstring& folder, const std::wstring& oldFolder, const std::wstring& newFolder,
                  std::vector<std::wstring>& messages)
{
    if (folder.empty())
        return;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*.lnk").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        // A directory may carry a name ending in .lnk as well, and it is no link to load.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::wstring path = folder + L"\\" + found.cFileName;
        if (RelinkLink(path, oldFolder, newFolder))
            messages.push_back(FormatText(L"moved: %ls now points into %ls", path.c_str(), newFolder.c_str()));
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// Loads the link, changes it in memory and saves it over itself, so arguments, hotkey, window
// state and description survive. False covers both "not concerned" and "could not be loaded or
// saved"; each early return comes before the save and leaves the file untouched.
bool RelinkLink(const std::wstring& path, const std::wstring& oldFolder, const std::wstring& newFolder)
{
    PlvApp::ComPtr<IShellLinkW> link;
    PlvApp::ComPtr<IPersistFile> persist;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link.p))) ||
        FAILED(link->QueryInterface(IID_PPV_ARGS(&persist.p))) || FAILED(persist->Load(path.c_str(), STGM_READWRITE)))
        return false;
    wchar_t text[260] = {};
    if (FAILED(link->GetPath(text, 260, nullptr, SLGP_RAWPATH)))
        return false;
    std::wstring target = MapIntoFolder(text, oldFolder, newFolder);
    // The old folder may have been shared with other programs (Downloads, a tools folder): only a
    // target that really is in the new folder is followed, the user's other links stay as they were.
    if (target.empty() || GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    link->SetPath(target.c_str());
    text[0] = L'\0';
    // Working folder and icon are judged apart from the target: either one that lies outside the
    // old folder keeps its value.
    if (SUCCEEDED(link->GetWorkingDirectory(text, 260))) {
        std::wstring work = MapIntoFolder(text, oldFolder, newFolder);
        if (!work.empty())
            link->SetWorkingDirectory(work.c_str());
    }
    text[0] = L'\0';
    int index = 0;
    if (SUCCEEDED(link->GetIconLocation(text, 260, &index)) && text[0]) {
        std::wstring icon = MapIntoFolder(text, oldFolder, newFolder);
        // The index is passed along unchanged, so the link goes on showing the same icon from the
        // moved file.
        if (!icon.empty())
            link->SetIconLocation(icon.c_str(), index);
    }
    return SUCCEEDED(persist->Save(path.c_str(), TRUE));
}

// Compares whole folder names, ignoring case, and keeps subfolders. From C:\Tools to D:\Apps,
// C:\tools\bin\a.exe becomes D:\Apps\bin\a.exe.
std::wstring MapIntoFolder(const std::wstring& path, const std::wstring& oldFolder, const std::wstring& newFolder)
{
    std::wstring old = FullPath(oldFolder), full = FullPath(path);
    // A drive's root holds everything on the drive: following it would re-point every link there.
    if (old.empty() || IsDriveRoot(old))
        return {};
    std::wstring target = FullPath(newFolder);
    // The character after the prefix has to be a backslash: for C:\Tools, 8 characters long,
    // C:\Tools2\a.exe has a "2" there and does not match. The size test comes first and keeps that
    // index inside the string.
    if (old.size() < full.size() && full[old.size()] == L'\\' &&
        CompareStringOrdinal(full.c_str(), static_cast<int>(old.size()), old.c_str(), static_cast<int>(old.size()),
                             TRUE) == CSTR_EQUAL) {
        // A new folder at a drive's root already ends with its backslash.
        std::wstring rest = full.substr(old.size());
        if (!target.empty() && target.back() == L'\\')
            rest.erase(0, 1);
        return target + rest;
    }
    // The old folder itself maps to the new one. RelinkLink relies on this for the working folder,
    // which is usually the program's folder and not something below it.
    if (!full.empty() && SamePath(full, old))
        return target;
    return {};
}

} // namespace PlvSetup
