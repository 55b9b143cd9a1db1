/*
 * Collects what a program entry offers besides being opened, turns it into menu entries and runs
 * the one that was picked. MakeAppActs fills a record, AddAppActEntries builds entries from it,
 * and RunAppAct needs a record with the same document order, because a document command is just an
 * index into recentDocs. Uninstalling and opening a document are queued with copied data rather
 * than run on the spot. Two replaceable functions stand before the shell: one for reading document
 * lists, one for opening files.
 */
#include "listview/ItemMenu.h"

#include "base/Handles.h"
#include "base/Lang.h"
#include "base/Text.h"
#include "integration/Hotkeys.h"
#include "launch/shell/Apps.h"
#include "launch/shell/Shell.h"
#include "listview/ListWindow.h"

#include <shlobj.h>
#include <shobjidl.h>

namespace ProgramsViewImpl {

namespace {

// While these are empty, ShellDocumentLists and ShellExecuteOpen below do the work.
DocumentLister documentLister;
ShellOpener shellOpener;

// Compares from the last dot on, so the extension is passed with its dot. A dot in a folder does
// no harm: "C:\a.b\tool" yields ".b\tool", which is not ".exe".
bool HasExtension(const std::wstring& text, const wchar_t* extension)
{
    size_t dot = text.rfind(L'.');
    return dot != std::wstring::npos && PlvText::EqualsNoCase(std::wstring_view(text).substr(dot), extension);
}

// Copies the shell's string and frees it. A failed call gives an empty name, and CollectDocuments
// later drops an entry without a path.
std::wstring DisplayName(IShellItem* item, SIGDN kind)
{
    PWSTR text = nullptr;
    std::wstring name;
    if (SUCCEEDED(item->GetDisplayName(kind, &text)) && text)
        name = text;
    CoTaskMemFree(text);
    return name;
}

// Appends to listed what the shell keeps as recent for the application id. False means the list
// itself could not be had; a single unreadable element is just skipped. The calling thread needs
// COM initialised.
bool ShellDocumentLists(const std::wstring& appId, int32_t max, std::vector<ListedDocument>& listed)
{
    PlvApp::ComPtr<IApplicationDocumentLists> lists;
    PlvApp::ComPtr<IObjectArray> array;
    if (FAILED(CoCreateInstance(CLSID_ApplicationDocumentLists, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&lists.p))) ||
        FAILED(lists->SetAppID(appId.c_str())) ||
        FAILED(lists->GetList(ADLT_RECENT, static_cast<UINT>(max), IID_PPV_ARGS(&array.p))))
        return false;
    UINT count = 0;
    if (FAILED(array->GetCount(&count)))
        return false;
    for (UINT i = 0; i < count; i++) {
        ListedDocument document;
        PlvApp::ComPtr<IShellItem> item;
        PlvApp::ComPtr<IShellLinkW> link;
        // An element is either a shell item or a shell link, so the second interface is tried when
        // the first is refused.
        if (SUCCEEDED(array->GetAt(i, IID_PPV_ARGS(&item.p)))) {
            document.path = DisplayName(item.p, SIGDN_DESKTOPABSOLUTEPARSING);
            document.name = DisplayName(item.p, SIGDN_NORMALDISPLAY);
        } else if (SUCCEEDED(array->GetAt(i, IID_PPV_ARGS(&link.p)))) {
            document.isLink = true;
            wchar_t text[260] = {};
            if (SUCCEEDED(link->GetPath(text, 260, nullptr, SLGP_RAWPATH)))
                document.path = text;
            wchar_t description[260] = {};
            if (SUCCEEDED(link->GetDescription(description, 260)))
                document.name = description;
        } else {
            continue;
        }
        listed.push_back(std::move(document));
    }
    return true;
}

bool ShellExecuteOpen(HWND owner, const std::wstring& file, const std::wstring& parameters, const std::wstring& folder,
                      std::wstring& error)
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // NOASYNC makes the call finish its work before returning, so it does not depend on this
    // thread pumping messages afterwards. NO_UI keeps Windows from showing its own error box,
    // since the caller shows the error text.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    PIDLIST_ABSOLUTE idList = nullptr;
    // A name starting with "::" is a shell namespace object, not a file, so it is opened by its ID
    // list. If parsing fails, lpFile keeps the text and the call is tried with that.
    if (file.starts_with(L"::") && SUCCEEDED(SHParseDisplayName(file.c_str(), nullptr, &idList, 0, nullptr)) &&
        idList) {
        info.fMask |= SEE_MASK_INVOKEIDLIST;
        info.lpFile = nullptr;
        info.lpIDList = idList;
    }
    BOOL done = ShellExecuteExW(&info);
    // Read before CoTaskMemFree, which could change the last error.
    DWORD code = GetLastError();
    CoTaskMemFree(idList);
    // Cancelling, for example at the elevation prompt, returns true with no error text, so no
    // message appears.
    if (!done && code != ERROR_CANCELLED) {
        error = PlvLang::Format(L"\"%1\" could not be opened (Windows error %2).", file, std::to_wstring(code));
        return false;
    }
    return true;
}

} // namespace

void SetDocumentLister(DocumentLister lister)
{
    documentLister = std::move(lister);
}

void SetShellOpener(ShellOpener opener)
{
    shellOpener = std::move(opener);
}

// Filters in the given order, so the first of several equal paths stays. The limit counts kept
// documents: with max 2, the paths A, a, B give A and B.
std::vector<RecentDoc> CollectDocuments(const std::vector<ListedDocument>& listed, int32_t max)
{
    std::vector<RecentDoc> documents;
    for (const ListedDocument& element : listed) {
        if (static_cast<int32_t>(documents.size()) >= max)
            break;
        RecentDoc document{element.name, element.path};
        // A link without a description is named after its file: "C:\Docs\a.txt" becomes "a.txt". A
        // path ending in a backslash leaves the name empty and is dropped below.
        if (element.isLink && document.name.empty()) {
            size_t slash = document.path.rfind(L'\\');
            document.name = slash == std::wstring::npos ? document.path : document.path.substr(slash + 1);
        }
        if (document.path.empty() || document.name.empty())
            continue;
        bool seen = false;
        for (const RecentDoc& before : documents)
            seen = seen || PlvText::EqualsNoCase(before.path, document.path);
        if (!seen)
            documents.push_back(std::move(document));
    }
    return documents;
}

std::vector<RecentDoc> RecentDocsForAppId(const std::wstring& appId, int32_t max)
{
    // Also keeps a negative max from becoming a huge UINT in ShellDocumentLists.
    if (appId.empty() || max <= 0)
        return {};
    std::vector<ListedDocument> listed;
    bool read = documentLister ? documentLister(appId, max, listed) : ShellDocumentLists(appId, max, listed);
    return read ? CollectDocuments(listed, max) : std::vector<RecentDoc>{};
}

// The first id that yields documents wins; lists of several ids are not merged.
std::vector<RecentDoc> RecentDocsForShortcut(const std::wstring& path, int32_t max)
{
    for (const std::wstring& candidate : PlvApps::AppUserModelIds(path)) {
        std::vector<RecentDoc> documents = RecentDocsForAppId(candidate, max);
        if (!documents.empty())
            return documents;
    }
    return {};
}

AppActs MakeAppActs(const std::wstring& path, const std::wstring& name, bool isFolder)
{
    AppActs acts;
    acts.path = path;
    acts.name = name;
    // Folders, shell objects and empty paths keep the default values, so AddAppActEntries has
    // nothing to add for them.
    if (path.empty() || isFolder || path.starts_with(L"::"))
        return acts;
    acts.uninstall = PlvUninstall::FindUninstaller(path);
    acts.recentDocs = RecentDocsForShortcut(path, 10);
    acts.canShortcut = true;
    acts.hotkey = PlvHotkeys::HotkeyFor(path);
    return acts;
}

void AddAppActEntries(std::vector<PlvMenu::Entry>& menu, const AppActs& acts)
{
    using PlvLang::Translate;
    if (!acts.recentDocs.empty()) {
        std::vector<PlvMenu::Entry> documents;
        // Ids are CmdFirstDocument + index, which RunAppAct reverses; the loop ends where the
        // reserved id range does.
        for (size_t i = 0; i < acts.recentDocs.size() && CmdFirstDocument + i <= CmdLastDocument; i++)
            documents.push_back(PlvMenu::Item(static_cast<UINT>(CmdFirstDocument + i),
                                              PlvText::MenuEscape(acts.recentDocs[i].name)));
        // Both go to the front, so the separator is inserted first and ends up below the submenu.
        menu.insert(menu.begin(), PlvMenu::Separator());
        menu.insert(menu.begin(), PlvMenu::Submenu(Translate(L"Recent &Items"), std::move(documents)));
    }
    if (acts.canShortcut) {
        std::wstring label = Translate(L"&Keyboard Shortcut...");
        if (acts.hotkey != 0)
            label += L"\t" + PlvHotkeys::HotkeyText(acts.hotkey);
        menu.push_back(PlvMenu::Item(CmdShortcutKey, label));
    }
    if (acts.uninstall.kind != PlvUninstall::KindNone)
        menu.push_back(PlvMenu::Item(CmdUninstall, Translate(L"&Uninstall...")));
}

bool IsAppAct(UINT id)
{
    return id == CmdUninstall || id == CmdShortcutKey || (id >= CmdFirstDocument && id <= CmdLastDocument);
}

void RunAppAct(UINT id, const AppActs& acts)
{
    if (id == CmdUninstall) {
        if (AskYesNo(PlvUninstall::ConfirmText(acts.uninstall)) != IDYES)
            return;
        PlvUninstall::Uninstaller uninstaller = acts.uninstall;
        // The lambda holds copies, so it stays valid after acts is gone.
        QueueAfterMenu([uninstaller] {
            std::wstring error;
            if (PlvUninstall::RunUninstaller(PlvList::MainWindowHandle(), uninstaller, error)) {
                // A package's removal tells its own outcome; the menu stays for it.
                if (uninstaller.kind == PlvUninstall::KindProgram)
                    PostHideUnlessPinned();
            } else {
                ShowMessage(error);
            }
        });
        return;
    }
    if (id == CmdShortcutKey) {
        PlvHotkeys::EditShortcut(acts.path, acts.name);
        return;
    }
    if (id < CmdFirstDocument || id > CmdLastDocument)
        return;
    size_t index = id - CmdFirstDocument;
    // The id range may be longer than the list, so a valid id can still have no document.
    if (index >= acts.recentDocs.size())
        return;
    RecentDoc document = acts.recentDocs[index];
    std::wstring path = acts.path;
    QueueAfterMenu([document, path] {
        std::wstring error;
        if (OpenRecentWithApp(PlvList::MainWindowHandle(), document, path, error))
            PostHideUnlessPinned();
        else
            ShowMessage(error);
    });
}

bool OpenRecentWithApp(HWND owner, const RecentDoc& document, const std::wstring& entryPath, std::wstring& error)
{
    std::wstring program;
    std::wstring arguments;
    std::wstring folder;
    size_t dot = entryPath.rfind(L'.');
    if (dot != std::wstring::npos) {
        if (PlvApps::IsAppsFolderName(entryPath) || !HasExtension(entryPath, L".lnk")) {
            if (HasExtension(entryPath, L".exe"))
                program = entryPath;
        } else {
            PlvShell::ShortcutInfo link = PlvShell::ReadShortcut(entryPath);
            if (link.ok) {
                program = link.target;
                arguments = link.arguments;
                folder = link.workFolder;
            }
        }
    }
    // A quote inside the document's path would end the quoted argument early and hand the rest
    // to the program as arguments of their own, so such a document opens by itself.
    if (!program.empty() && HasExtension(program, L".exe") && !document.path.starts_with(L"::") &&
        document.path.find(L'"') == std::wstring::npos) {
        // Stored arguments come first: -n and C:\a b.txt give -n "C:\a b.txt".
        if (!arguments.empty())
            arguments += L' ';
        arguments += L'"' + document.path + L'"';
        return ShellOpen(owner, program, arguments, folder, error);
    }
    return ShellOpen(owner, document.path, std::wstring(), std::wstring(), error);
}

bool ShellOpen(HWND owner, const std::wstring& file, const std::wstring& parameters, const std::wstring& folder,
               std::wstring& error)
{
    // Cleared first, so a successful call leaves no older text behind.
    error.clear();
    if (shellOpener)
        return shellOpener(owner, file, parameters, folder, error);
    return ShellExecuteOpen(owner, file, parameters, folder, error);
}

} // namespace ProgramsViewImpl
