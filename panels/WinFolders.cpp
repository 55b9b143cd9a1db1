/*
 * Supplies the left panel with rows for Windows' own places and tools, stores which are chosen and
 * which open in Explorer, lists shell folders and counts the recycle bin on a thread. An id is
 * matched without regard to case against two fixed tables; ItemForId turns it into a row by asking
 * the shell for name, path and icon, and BuildRoot puts the rows together. ReadFolder fills in a
 * row's children on demand. Child listing, the hidden-items setting, the Windows build and the bin
 * query go through one replaceable Shell object. The count is shared under a lock:
 * InvalidateRecycleBinCount makes it stale, StartRecycleBinCount refills it.
 */
#include "panels/WinFolders.h"

#include "base/Handles.h"
#include "base/Lang.h"
#include "base/Registry.h"
#include "base/Settings.h"
#include "base/Text.h"

#include <knownfolders.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace PlvWinFolders {

namespace {

// The Settings app has no known folder id here, so the "settings" row and the icon of each
// settings page are both taken from this item.
const wchar_t SettingsAppName[] =
    L"shell:AppsFolder\\windows.immersivecontrolpanel_cw5n1h2txyewy!microsoft.windows.immersivecontrolpanel";
const wchar_t RunDialogPath[] = L"shell:::{2559a1f3-21d7-11d4-bdaf-00c04f60b9f0}";

struct FolderRow {
    const wchar_t* id;
    const KNOWNFOLDERID* known; // null: the Settings app
    bool shownByDefault;
};
// The order here is the order in the panel, since ChosenIds walks the tables rather than the
// stored list. The rows marked true make up the choice when no stored list can be read.
const FolderRow Folders[] = {
    {L"desktop", &FOLDERID_Desktop, true},
    {L"thispc", &FOLDERID_ComputerFolder, true},
    {L"controlpanel", &FOLDERID_ControlPanelFolder, true},
    {L"videos", &FOLDERID_Videos, true},
    {L"music", &FOLDERID_Music, true},
    {L"pictures", &FOLDERID_Pictures, true},
    {L"documents", &FOLDERID_Documents, true},
    {L"downloads", &FOLDERID_Downloads, false},
    {L"userfolder", &FOLDERID_Profile, false},
    {L"network", &FOLDERID_NetworkFolder, false},
    {L"recyclebin", &FOLDERID_RecycleBinFolder, false},
    {L"settings", nullptr, false},
};

// Where a tool's target lives.
enum ToolKind { InSystem = 0, SettingsPage = 1, ShellName = 2, AppAlias = 3, InWindows = 4 };
// How target is read depends on kind: a path below the system or Windows folder, an alias's file
// name, or a complete URI or shell name used as it stands.
struct ToolRow {
    const wchar_t* id;
    const wchar_t* oldName; // before Windows build 22000
    const wchar_t* newName;
    const wchar_t* target;
    bool admin;
    ToolKind kind;
};
const ToolRow Tools[] = {
    {L"apps", L"Apps and Features", L"Installed apps", L"ms-settings:appsfeatures", false, SettingsPage},
    {L"poweroptions", L"Power Options", L"Power Options", L"ms-settings:powersleep", false, SettingsPage},
    {L"eventviewer", L"Event Viewer", L"Event Viewer", L"eventvwr.msc", false, InSystem},
    {L"system", L"System", L"System", L"ms-settings:about", false, SettingsPage},
    {L"devicemanager", L"Device Manager", L"Device Manager", L"devmgmt.msc", false, InSystem},
    {L"networkconnections", L"Network Connections", L"Network Connections", L"ms-settings:network", false,
     SettingsPage},
    {L"diskmanagement", L"Disk Management", L"Disk Management", L"diskmgmt.msc", false, InSystem},
    {L"computermanagement", L"Computer Management", L"Computer Management", L"compmgmt.msc", false, InSystem},
    {L"terminal", L"Terminal", L"Terminal", L"wt.exe", false, AppAlias},
    {L"terminaladmin", L"Terminal (Admin)", L"Terminal (Admin)", L"wt.exe", true, AppAlias},
    {L"powershell", L"Windows PowerShell", L"Windows PowerShell", L"WindowsPowerShell\\v1.0\\powershell.exe", false,
     InSystem},
    {L"powershelladmin", L"Windows PowerShell (Admin)", L"Windows PowerShell (Admin)",
     L"WindowsPowerShell\\v1.0\\powershell.exe", true, InSystem},
    {L"taskmanager", L"Task Manager", L"Task Manager", L"taskmgr.exe", false, InSystem},
    {L"fileexplorer", L"File Explorer", L"File Explorer", L"explorer.exe", false, InWindows},
    {L"search", L"Search", L"Search", L"shell:::{2559a1f8-21d7-11d4-bdaf-00c04f60b9f0}", false, ShellName},
    {L"showdesktop", L"Show Desktop", L"Show Desktop", L"shell:::{3080F90D-D7AD-11D9-BD98-0000947B0257}", false,
     ShellName},
};

// Gives an empty string when the shell has no name of that form; callers treat empty as failure.
// The shell allocates the name, so it is freed here once copied.
std::wstring TakeName(IShellItem* item, SIGDN form)
{
    std::wstring text;
    PWSTR name = nullptr;
    if (SUCCEEDED(item->GetDisplayName(form, &name)) && name) {
        text = name;
        CoTaskMemFree(name);
    }
    return text;
}

// SHGFI_PIDL makes the shell read the first argument as an id list, hence the cast. The result is
// an index into the system image list, which owns the icon, so nothing has to be destroyed; -1
// means no icon.
int IconOfIdList(PCIDLIST_ABSOLUTE list)
{
    SHFILEINFOW info = {};
    if (!list || !SHGetFileInfoW(reinterpret_cast<LPCWSTR>(list), 0, &info, sizeof(info),
                                 SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON))
        return -1;
    return info.iIcon;
}

int IconOfShellItem(IShellItem* item)
{
    PIDLIST_ABSOLUTE list = nullptr;
    if (FAILED(SHGetIDListFromObject(item, &list)))
        return -1;
    int icon = IconOfIdList(list);
    CoTaskMemFree(list);
    return icon;
}

int IconOfParsingName(const wchar_t* path)
{
    PIDLIST_ABSOLUTE list = nullptr;
    if (FAILED(SHParseDisplayName(path, nullptr, &list, 0, nullptr)))
        return -1;
    int icon = IconOfIdList(list);
    CoTaskMemFree(list);
    return icon;
}

// The rule every shell item passes before it becomes a row: a name and a path, and no name
// that is itself a parsing name (what the shell gives an object it cannot name).
bool Acceptable(const std::wstring& name, const std::wstring& path)
{
    return !name.empty() && !path.empty() && name.compare(0, 2, L"::") != 0;
}

// On refusal the row is left untouched, because both names are checked before the first field is
// written. A missing icon does not refuse the item; iconIndex is then -1.
bool ItemForShellItem(IShellItem* shellItem, bool isFolder, ListItem& item)
{
    std::wstring name = TakeName(shellItem, SIGDN_NORMALDISPLAY);
    std::wstring path = TakeName(shellItem, SIGDN_DESKTOPABSOLUTEPARSING);
    if (!Acceptable(name, path))
        return false;
    item.name = std::move(name);
    item.path = std::move(path);
    item.iconIndex = IconOfShellItem(shellItem);
    item.isFolder = isFolder;
    item.isShellFolder = true;
    return true;
}

// False when this Windows has no such folder or its item fails Acceptable. Failing to get the
// category name for the Control Panel is not an error: the name already taken stays.
bool ItemForKnownFolder(REFKNOWNFOLDERID known, ListItem& item)
{
    PlvApp::ComPtr<IShellItem> shellItem;
    if (FAILED(SHGetKnownFolderItem(known, KF_FLAG_DEFAULT, nullptr, IID_PPV_ARGS(&shellItem.p))))
        return false;
    if (!ItemForShellItem(shellItem.p, true, item))
        return false;
    if (IsEqualGUID(known, FOLDERID_ControlPanelFolder)) {
        // The category view's name is what Windows shows for the Control Panel.
        PlvApp::ComPtr<IShellItem> category;
        if (SUCCEEDED(SHCreateItemFromParsingName(L"::{26EE0668-A00A-44D7-9371-BEB064C98683}", nullptr,
                                                  IID_PPV_ARGS(&category.p)))) {
            std::wstring name = TakeName(category.p, SIGDN_NORMALDISPLAY);
            if (!name.empty())
                item.name = name;
        }
    }
    return true;
}

// The children through the folder's own IShellFolder, as Windows' shell item enumeration lists them.
bool EachChildOfShellFolder(IShellItem* folder, const std::function<void(IShellItem*)>& each)
{
    PlvApp::ComPtr<IShellFolder> shellFolder;
    if (FAILED(folder->BindToHandler(nullptr, BHID_SFObject, IID_PPV_ARGS(&shellFolder.p))))
        return false;
    // The enumeration yields ids relative to the folder. They need the folder's absolute id list
    // in front before a shell item can be made of them.
    PIDLIST_ABSOLUTE parent = nullptr;
    if (FAILED(SHGetIDListFromObject(folder, &parent)) || !parent)
        return false;
    // Hidden children too: the caller decides by their attributes, as for the shell's enumeration.
    PlvApp::ComPtr<IEnumIDList> list;
    const HRESULT listed =
        shellFolder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &list.p);
    if (FAILED(listed)) {
        CoTaskMemFree(parent);
        return false;
    }
    // S_FALSE without a list: a folder with nothing to list.
    for (PITEMID_CHILD child = nullptr; list && list->Next(1, &child, nullptr) == S_OK; child = nullptr) {
        // ILCombine allocates a new list, so the child's own can be freed at once. A child that
        // cannot be combined or turned into an item is skipped and the listing goes on.
        PIDLIST_ABSOLUTE full = ILCombine(parent, child);
        CoTaskMemFree(child);
        if (!full)
            continue;
        PlvApp::ComPtr<IShellItem> item;
        if (SUCCEEDED(SHCreateItemFromIDList(full, IID_PPV_ARGS(&item.p))) && item)
            each(item.p);
        CoTaskMemFree(full);
    }
    CoTaskMemFree(parent);
    return true;
}

class RealShell : public Shell {
public:
    // Each enumerated child is handed on, even one without a usable name; ReadFolder does the
    // filtering. Only acceptable children get an icon lookup, as the others never become rows.
    bool Children(const std::wstring& path, std::vector<Child>& children) override
    {
        PlvApp::ComPtr<IShellItem> folder;
        if (FAILED(SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&folder.p))))
            return false;
        return EachChildItem(folder.p, [&](IShellItem* child) {
            Child found;
            SFGAOF mask = SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_STREAM | SFGAO_HIDDEN;
            // GetAttributes returns S_FALSE when not all the asked bits are set, which is a normal
            // answer, so only real failures clear the attributes. Cleared attributes make
            // ReadFolder show the child as a file that is not hidden.
            if (FAILED(child->GetAttributes(mask, &found.attributes)))
                found.attributes = 0;
            found.name = TakeName(child, SIGDN_NORMALDISPLAY);
            found.path = TakeName(child, SIGDN_DESKTOPABSOLUTEPARSING);
            if (Acceptable(found.name, found.path))
                found.iconIndex = IconOfShellItem(child);
            children.push_back(std::move(found));
        });
    }
    bool ShowsHiddenItems() override
    {
        SHELLSTATEW state = {};
        SHGetSetSettings(&state, SSF_SHOWALLOBJECTS, FALSE);
        return state.fShowAllObjects != 0;
    }
    // A result of 0 makes ToolName choose the older names. GetVersionExW reports a Windows 8 build
    // unless the program's manifest declares support for Windows 10, so the comparison with 22000
    // depends on that manifest.
    unsigned WindowsBuild() override
    {
        OSVERSIONINFOW version = {};
        version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        if (!GetVersionExW(&version))
            return 0;
#pragma GCC diagnostic pop
        return version.dwBuildNumber;
    }
    // The null path asks for the recycle bins of all drives together. The outputs are written only
    // on success.
    bool QueryRecycleBin(uint64_t& count, uint64_t& size) override
    {
        SHQUERYRBINFO info = {};
        info.cbSize = sizeof(info);
        if (FAILED(SHQueryRecycleBinW(nullptr, &info)))
            return false;
        count = static_cast<uint64_t>(info.i64NumItems);
        size = static_cast<uint64_t>(info.i64Size);
        return true;
    }
};

// When set and returning true for a value's name, the write or deletion fails before the registry
// is touched.
RefuseWrite refuseWrite = nullptr;

bool Refused(const wchar_t* valueName)
{
    return refuseWrite && refuseWrite(valueName);
}

RealShell realShell;
Shell* shell = &realShell;

const ToolRow* ToolOf(const std::wstring& id)
{
    for (const ToolRow& tool : Tools) {
        if (PlvText::EqualsNoCase(id, tool.id))
            return &tool;
    }
    return nullptr;
}

const FolderRow* FolderOf(const std::wstring& id)
{
    for (const FolderRow& folder : Folders) {
        if (PlvText::EqualsNoCase(id, folder.id))
            return &folder;
    }
    return nullptr;
}

// Fills the row only after every check that can fail, so on false the caller's row is as it was. A
// tool whose file is absent yields no row.
bool ItemForTool(const ToolRow& tool, ListItem& item)
{
    std::wstring path;
    if (tool.kind == InSystem || tool.kind == InWindows) {
        wchar_t folder[MAX_PATH] = {};
        UINT length = tool.kind == InSystem ? GetSystemDirectoryW(folder, MAX_PATH)
                                            : GetWindowsDirectoryW(folder, MAX_PATH);
        // 259 is MAX_PATH less the terminator. With a buffer too small these functions return the
        // size they need, 260 or more, and the buffer holds no path to use; 0 means failure.
        if (length < 1 || length > 259)
            return false;
        path = std::wstring(folder, length) + L"\\" + tool.target;
    } else if (tool.kind == AppAlias) {
        PWSTR local = nullptr;
        if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)) || !local) {
            CoTaskMemFree(local);
            return false;
        }
        // Windows keeps the aliases of packaged apps in this per-user folder, so wt.exe is found
        // without knowing its package's versioned path.
        path = std::wstring(local) + L"\\Microsoft\\WindowsApps\\" + tool.target;
        CoTaskMemFree(local);
    } else {
        path = tool.target;
    }
    // Settings pages and shell names are not files and would fail this test, so they are taken as
    // present.
    if ((tool.kind == InSystem || tool.kind == InWindows || tool.kind == AppAlias) &&
        GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    // The English name from the table is the key for the translation, which is why ToolName itself
    // returns it untranslated.
    item.name = PlvLang::Translate(ToolName(tool.id).c_str());
    item.path = path;
    item.runAsAdmin = tool.admin;
    item.isFolder = false;
    item.isShellFolder = false;
    // A settings URI has no file to take an icon from, so these rows borrow the Settings app's.
    if (tool.kind == SettingsPage) {
        PlvApp::ComPtr<IShellItem> settings;
        item.iconIndex = SUCCEEDED(SHCreateItemFromParsingName(SettingsAppName, nullptr, IID_PPV_ARGS(&settings.p)))
                             ? IconOfShellItem(settings.p)
                             : -1;
    } else if (tool.kind == ShellName) {
        item.iconIndex = IconOfParsingName(path.c_str());
    } else {
        SHFILEINFOW info = {};
        item.iconIndex =
            SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON) ? info.iIcon
                                                                                                        : -1;
    }
    return true;
}

// Every spelling of the id goes: a restored value may hold it in another case.
std::vector<std::wstring> Without(std::vector<std::wstring> ids, const std::wstring& id)
{
    auto same = [&](const std::wstring& text) { return PlvText::EqualsNoCase(text, id); };
    ids.erase(std::remove_if(ids.begin(), ids.end(), same), ids.end());
    return ids;
}

// The recycle bin count, shared by the counting thread and the UI thread.
SRWLOCK countLock = SRWLOCK_INIT;
struct CountState {
    // Raised by each invalidation. A counting thread compares it with the number in its request to
    // learn whether its result is still wanted.
    uint32_t generation = 0;
    // A finished count is held, even a failed one; failed then tells the two apart. It is never
    // set together with running once the lock is released.
    bool fresh = false;
    bool running = false;
    bool failed = false;
    uint64_t count = 0;
    uint64_t size = 0;
} countState;

struct CountRequest {
    uint32_t generation;
    HWND window;
    UINT message;
};

// Owns the request and frees it on return. The query runs outside the lock, since a large bin can
// take long and the UI thread takes the same lock to draw the text.
DWORD WINAPI RecycleBinCountThread(void* parameter)
{
    std::unique_ptr<CountRequest> request(static_cast<CountRequest*>(parameter));
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    uint64_t count = 0, size = 0;
    bool ok = shell->QueryRecycleBin(count, size);
    // Only a successful CoInitializeEx may be balanced with CoUninitialize.
    if (SUCCEEDED(com))
        CoUninitialize();
    AcquireSRWLockExclusive(&countLock);
    // A count begun at generation 4 is dropped if the bin was invalidated meanwhile and the
    // generation is now 5; fresh then stays false.
    if (request->generation == countState.generation) {
        countState.fresh = true;
        countState.failed = !ok;
        countState.count = ok ? count : 0;
        countState.size = ok ? size : 0;
    }
    // Cleared for a dropped result too; otherwise StartRecycleBinCount would report a running
    // count forever and never start another.
    countState.running = false;
    ReleaseSRWLockExclusive(&countLock);
    // Posted after running is cleared and for dropped results as well, so a handler that finds
    // RecycleBinCountReady false can start a new count at once.
    PostMessageW(request->window, request->message, 0, 0);
    return 0;
}

} // namespace

// Null brings back the real shell. The replacement is not owned and must outlive its use. The
// counting thread reads this pointer without a lock, so change it only while no count is running.
void SetShell(Shell* replacement)
{
    shell = replacement ? replacement : &realShell;
}

std::vector<std::wstring> AllIds()
{
    std::vector<std::wstring> ids;
    for (const FolderRow& folder : Folders)
        ids.push_back(folder.id);
    for (const ToolRow& tool : Tools)
        ids.push_back(tool.id);
    return ids;
}

// The stored list serves only as a set. Walking AllIds drops unknown ids, folds duplicates and
// restores the table's spelling and order: a stored "Settings", "desktop", "DESKTOP", "abc" gives
// "desktop", "settings".
std::vector<std::wstring> ChosenIds()
{
    std::vector<std::wstring> stored;
    std::vector<std::wstring> ids;
    if (!PlvRegistry::ReadMultiString(LeftPanelKey, L"WindowsFolders", stored)) {
        for (const FolderRow& folder : Folders) {
            if (folder.shownByDefault)
                ids.push_back(folder.id);
        }
        return ids;
    }
    for (const std::wstring& id : AllIds()) {
        if (std::any_of(stored.begin(), stored.end(),
                        [&](const std::wstring& text) { return PlvText::EqualsNoCase(text, id); }))
            ids.push_back(id);
    }
    return ids;
}

// Unlike ChosenIds this returns the stored strings as they are, unknown ids and other spellings
// included, so comparisons with them must ignore case.
std::vector<std::wstring> ExplorerIds()
{
    std::vector<std::wstring> ids;
    if (!PlvRegistry::ReadMultiString(LeftPanelKey, L"Explorer", ids))
        ids = {L"recyclebin", L"thispc", L"documents"};
    return ids;
}

// Reads the registry on each call, so a change counts at once. The empty id is refused first, as
// it would match an empty stored string.
bool OpensInExplorer(const std::wstring& id)
{
    if (id.empty())
        return false;
    std::vector<std::wstring> ids = ExplorerIds();
    return std::any_of(ids.begin(), ids.end(), [&](const std::wstring& text) { return PlvText::EqualsNoCase(text, id); });
}

// False for tools and also for "settings", which sits in the folder table but has no known folder.
bool IsShellFolderId(const std::wstring& id)
{
    const FolderRow* folder = FolderOf(id);
    return folder && folder->known;
}

// Build 19045 gives "Apps and Features" for "apps", build 22631 gives "Installed apps". An id
// outside the tool table gives an empty string.
std::wstring ToolName(const std::wstring& id)
{
    const ToolRow* tool = ToolOf(id);
    if (!tool)
        return {};
    return shell->WindowsBuild() >= 22000 ? tool->newName : tool->oldName;
}

// The row is reset first and the helpers write only on success, so false always leaves a default
// row, with nothing of an earlier item in it.
bool ItemForId(const std::wstring& id, ListItem& item)
{
    item = ListItem();
    if (const ToolRow* tool = ToolOf(id))
        return ItemForTool(*tool, item);
    const FolderRow* folder = FolderOf(id);
    if (!folder)
        return false;
    if (folder->known)
        return ItemForKnownFolder(*folder->known, item);
    PlvApp::ComPtr<IShellItem> settings;
    if (FAILED(SHCreateItemFromParsingName(SettingsAppName, nullptr, IID_PPV_ARGS(&settings.p))))
        return false;
    return ItemForShellItem(settings.p, false, item);
}

// Searches only the chosen ids, so a target that is not in the panel gives an empty string. The
// administrator flag has to match because "powershell" and "powershelladmin" share one path. Each
// candidate's row is built in full, icon included, which makes this too slow for a tight loop.
std::wstring IdForTarget(const std::wstring& target, bool runAsAdmin)
{
    if (target.empty())
        return {};
    for (const std::wstring& id : ChosenIds()) {
        ListItem item;
        if (ItemForId(id, item) && item.runAsAdmin == runAsAdmin && PlvText::EqualsNoCase(item.path, target))
            return id;
    }
    return {};
}

// The order is fixed: the Run row, a line, the chosen rows, then the programs row. The children of
// folder rows are not read here; ReadFolder does that.
ListItem BuildRoot()
{
    ListItem root;
    root.name = L"Left panel";
    root.isFolder = true;
    ListItem run;
    run.name = PlvLang::Translate(L"Run...");
    run.path = RunDialogPath;
    run.iconIndex = IconOfParsingName(RunDialogPath);
    root.children.push_back(std::move(run));
    ListItem line;
    line.kind = KindLine;
    root.children.push_back(std::move(line));
    for (const std::wstring& id : ChosenIds()) {
        ListItem item;
        // An id that yields no row now, such as "terminal" without its alias, is left out of the
        // panel but stays in the stored choice, so it returns once the tool is there.
        if (!ItemForId(id, item))
            continue;
        item.opensInExplorer = item.isFolder && IsShellFolderId(id) && OpensInExplorer(id);
        root.children.push_back(std::move(item));
    }
    ListItem programs;
    if (ItemForKnownFolder(FOLDERID_Programs, programs)) {
        // ItemForKnownFolder marked the row as a shell folder; both marks are taken back so that
        // only its kind tells what it is.
        programs.isFolder = false;
        programs.isShellFolder = false;
        programs.kind = KindProgramsRow;
        root.children.push_back(std::move(programs));
    }
    return root;
}

// False means the folder could not be listed; an empty folder gives true. The item passed to the
// callback is released after the call, so a callback that wants to keep it must add its own
// reference.
bool EachChildItem(IShellItem* folder, const std::function<void(IShellItem*)>& each)
{
    if (!folder)
        return false;
    PlvApp::ComPtr<IEnumShellItems> items;
    if (FAILED(folder->BindToHandler(nullptr, BHID_EnumItems, IID_PPV_ARGS(&items.p))) || !items)
        return EachChildOfShellFolder(folder, each); // Wine has no shell item enumeration
    for (;;) {
        PlvApp::ComPtr<IShellItem> child;
        // The end of the list and an error in the middle both stop the loop, so the caller keeps
        // the children received so far and still gets true.
        if (items->Next(1, &child.p, nullptr) != S_OK || !child)
            break;
        each(child.p);
    }
    return true;
}

// Reads the children once and answers true from then on; clear childrenRead to read the folder
// again.
bool ReadFolder(ListItem& item)
{
    if (item.childrenRead)
        return true;
    // Set before the listing, so a folder that fails is not asked again each time. The first call
    // returns false, later ones true with no children.
    item.childrenRead = true;
    ListItem::DestroyVector(item.children);
    item.children.clear();
    std::vector<Child> children;
    if (!shell->Children(item.path, children))
        return false;
    bool showHidden = shell->ShowsHiddenItems();
    bool recycleBin = IsRecycleBin(item);
    for (Child& child : children) {
        if ((child.attributes & SFGAO_HIDDEN) && !showHidden)
            continue;
        if (!Acceptable(child.name, child.path))
            continue;
        ListItem row;
        // An archive the shell also shows as a folder is a stream, and opens as a file.
        row.isFolder = (child.attributes & SFGAO_FOLDER) && !(child.attributes & SFGAO_STREAM) &&
                       (child.attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR));
        row.isShellFolder = true;
        row.name = std::move(child.name);
        row.path = std::move(child.path);
        row.iconIndex = child.iconIndex;
        // Names in the bin can carry the original location; "C:\\Work\\a.txt" is shown as "a.txt".
        // The path is left alone, since it identifies the item.
        if (recycleBin) {
            const wchar_t* last = PathFindFileNameW(row.name.c_str());
            if (last && *last)
                row.name = last;
        }
        item.children.push_back(std::move(row));
    }
    // Folders come first, then names by Explorer's numeric order, where "file2" precedes "file10".
    // The stable sort keeps the shell's order for names that compare equal.
    std::stable_sort(item.children.begin(), item.children.end(), [](const ListItem& a, const ListItem& b) {
        if (a.isFolder != b.isFolder)
            return a.isFolder;
        return StrCmpLogicalW(a.name.c_str(), b.name.c_str()) < 0;
    });
    return true;
}

bool IsRecycleBin(const ListItem& item)
{
    return PlvText::EqualsNoCase(item.path, RecycleBinPath);
}

void SetRefuseWrite(RefuseWrite refuse)
{
    refuseWrite = refuse;
}

bool WriteChosenIds(const std::vector<std::wstring>& ids)
{
    if (Refused(L"WindowsFolders"))
        return false;
    return PlvRegistry::WriteMultiString(LeftPanelKey, L"WindowsFolders", ids);
}

bool WriteExplorerIds(const std::vector<std::wstring>& ids)
{
    if (Refused(L"Explorer"))
        return false;
    return PlvRegistry::WriteMultiString(LeftPanelKey, L"Explorer", ids);
}

// Writes the whole list back. With nothing stored, ChosenIds gives the seven defaults, so removing
// "music" stores the other six, and the choice no longer follows the defaults until ResetChoice.
bool RemoveId(const std::wstring& id)
{
    return WriteChosenIds(Without(ChosenIds(), id));
}

// Deletes the value instead of writing the defaults, so ChosenIds falls back to the table. A value
// that was not there counts as success.
bool ResetChoice()
{
    if (Refused(L"WindowsFolders"))
        return false;
    LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, LeftPanelKey, L"WindowsFolders");
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

// Taking the id out before adding it keeps it in the list once, whatever its earlier spelling. The
// id is not checked against the tables.
bool SetOpenInExplorer(const std::wstring& id, bool on)
{
    std::vector<std::wstring> ids = Without(ExplorerIds(), id);
    if (on)
        ids.push_back(id);
    return WriteExplorerIds(ids);
}

// True means a count is under way and its message will come, sent to the window of the call that
// started it. False means a result is already held or the thread could not be created;
// RecycleBinCountReady tells which.
bool StartRecycleBinCount(HWND window, UINT message)
{
    AcquireSRWLockExclusive(&countLock);
    if (countState.fresh || countState.running) {
        bool running = countState.running;
        ReleaseSRWLockExclusive(&countLock);
        return running;
    }
    auto* request = new CountRequest{countState.generation, window, message};
    // Set under the same lock as the check, before the thread exists, so a second call cannot
    // start a second count.
    countState.running = true;
    ReleaseSRWLockExclusive(&countLock);
    HANDLE thread = CreateThread(nullptr, 0, RecycleBinCountThread, request, 0, nullptr);
    // No thread took over the request, so it is freed here, and running is withdrawn so that a
    // later call can try again.
    if (!thread) {
        delete request;
        AcquireSRWLockExclusive(&countLock);
        countState.running = false;
        ReleaseSRWLockExclusive(&countLock);
        return false;
    }
    CloseHandle(thread);
    return true;
}

// A count in progress is not stopped; the new generation makes its result void. Call
// StartRecycleBinCount again after its message arrives, as until then it only reports the running
// count.
void InvalidateRecycleBinCount()
{
    AcquireSRWLockExclusive(&countLock);
    countState.generation++;
    countState.fresh = false;
    ReleaseSRWLockExclusive(&countLock);
}

// True after a failed count too, in which case RecycleBinText is empty.
bool RecycleBinCountReady()
{
    AcquireSRWLockShared(&countLock);
    bool fresh = countState.fresh;
    ReleaseSRWLockShared(&countLock);
    return fresh;
}

bool RecycleBinCounting()
{
    AcquireSRWLockShared(&countLock);
    bool running = countState.running;
    ReleaseSRWLockShared(&countLock);
    return running;
}

std::wstring RecycleBinText()
{
    AcquireSRWLockShared(&countLock);
    // Copied so that translating and formatting happen outside the lock, on values that belong
    // together.
    CountState copy = countState;
    ReleaseSRWLockShared(&countLock);
    if (!copy.fresh)
        return PlvLang::Translate(L"Counting...");
    if (copy.failed)
        return {};
    if (copy.count == 0)
        return PlvLang::Translate(L"Empty");
    wchar_t size[64] = {};
    StrFormatByteSizeW(static_cast<LONGLONG>(copy.size), size, 64);
    // A count of 3 with 1536 bytes gives "3 items, 1.50 KB" in English; the singular form is for
    // exactly 1, as 0 has returned above.
    return PlvLang::Format(copy.count == 1 ? L"%1 item, %2" : L"%1 items, %2", std::to_wstring(copy.count), size);
}

// Asks the shell directly on the calling thread, which waits for the answer; the shared count is
// neither used nor updated. The outputs are zeroed first, so they are defined even when the query
// fails.
bool QueryRecycleBin(uint64_t& count, uint64_t& size)
{
    count = size = 0;
    return shell->QueryRecycleBin(count, size);
}

} // namespace PlvWinFolders
