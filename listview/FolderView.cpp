#include "listview/FolderView.h"

#include "base/Handles.h"
#include "base/Lang.h"
#include "base/Payloads.h"
#include "base/Text.h"
#include "launch/Launch.h"
#include "listview/GroupDrag.h"
#include "listview/ItemMenu.h"
#include "listview/ListWindow.h"
#include "listview/Paint.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "listview/ResultsHead.h"
#include "panels/WinFolders.h"

#include <commctrl.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <memory>
#include <utility>

namespace ProgramsView {

namespace {

// ---- Module state (UI thread only) --------------------------------------------------------------

std::wstring shownFolderPath;
ListItem folderItem;
ULONG folderNotifyId = 0;
int32_t folderReadNumber = 0;
bool folderReading = false;
int32_t popupReadNumber = 0;
int32_t popupReadCounter = 0;
const ListView* popupReadList = nullptr;
std::wstring popupReadPath;
ULONG recycleNotifyId = 0;

ShellMenuMaker shellMenuMaker;

// Read numbers wrap instead of overflowing.
int32_t Next(int32_t number)
{
    return static_cast<int32_t>(static_cast<uint32_t>(number) + 1u);
}

// What a reader thread gets: its result and the window it posts it to.
template <typename Result>
struct ReadJob {
    HWND window = nullptr;
    UINT message = 0;
    std::unique_ptr<Result> result;
};

// Reads the job's folder with the shell and posts the result; the post frees it when it fails.
template <typename Result>
DWORD RunReadJob(void* parameter)
{
    std::unique_ptr<ReadJob<Result>> job(static_cast<ReadJob<Result>*>(parameter));
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // A folder the shell cannot read comes back without rows: the view counts 0 items.
    (void)PlvWinFolders::ReadFolder(job->result->folder);
    if (SUCCEEDED(com))
        CoUninitialize();
    const WPARAM number = static_cast<WPARAM>(static_cast<uint32_t>(job->result->number));
    (void)PlvPayloads::Post(job->window, job->message, number, std::move(job->result));
    return 0;
}

DWORD WINAPI FolderViewThread(void* parameter)
{
    return RunReadJob<FolderRead>(parameter);
}

DWORD WINAPI PopupReaderThread(void* parameter)
{
    return RunReadJob<PopupRead>(parameter);
}

// Starts the thread on the job, which it then owns; false (job still the caller's) when it
// cannot be made.
bool StartThread(LPTHREAD_START_ROUTINE routine, void* job)
{
    HANDLE thread = CreateThread(nullptr, 0, routine, job, 0, nullptr);
    if (!thread)
        return false;
    CloseHandle(thread);
    return true;
}

void StopWatchingFolder()
{
    if (folderNotifyId) {
        SHChangeNotifyDeregister(folderNotifyId);
        folderNotifyId = 0;
    }
    if (PlvList::MainView.hwnd)
        KillTimer(PlvList::MainView.hwnd, TimerFolderChanged);
}

// Registers the programs list for the shell's changes of the folder. A folder without an ID list
// goes without: it is read again only after its own commands.
void WatchFolder(const std::wstring& path)
{
    PIDLIST_ABSOLUTE idList = nullptr;
    if (FAILED(SHParseDisplayName(path.c_str(), nullptr, &idList, 0, nullptr)) || !idList)
        return;
    SHChangeNotifyEntry entry = {idList, FALSE};
    folderNotifyId = SHChangeNotifyRegister(PlvList::MainView.hwnd, SHCNRF_InterruptLevel | SHCNRF_ShellLevel,
                                            SHCNE_ALLEVENTS, MsgFolderChanged, 1, &entry);
    CoTaskMemFree(idList);
}

void TakeFolderRead(LPARAM lParam)
{
    std::unique_ptr<FolderRead> result = PlvPayloads::Take<FolderRead>(PlvList::MainView.hwnd, MsgFolderRead, lParam);
    // A stale result (a newer read started, or the view closed) is only freed.
    if (!result || result->number != folderReadNumber || !FolderViewOpen())
        return;
    if (PlvList::CascadeRoot == &PlvList::MainView)
        PlvList::ClosePopups(1);
    PlvArrange::ClearTicks();
    PlvList::StopNameScrollIn(PlvList::MainView);
    folderItem.children = std::move(result->folder.children);
    folderReading = false;
    RefreshCursor();
    ListView& list = PlvList::MainView;
    list.hoverRow = list.openRow = -1;
    const int32_t count = PlvList::RowCount(list);
    if (list.keyboardRow >= count)
        list.keyboardRow = count - 1;
    PlvList::RelayoutMain();
    PlvList::ShowFoundHead(true);
}

ListView* LiveList(const ListView* wanted)
{
    for (ListView* list : {&PlvList::MainView, &PlvList::ResultsView, &PlvList::FoldersView, &PlvList::RecentView,
                           &PlvList::ItemsView}) {
        if (list == wanted)
            return list;
    }
    for (const std::unique_ptr<ListView>& popup : PlvList::PopupStack) {
        if (popup.get() == wanted)
            return popup.get();
    }
    return nullptr;
}

void TakePopupRead(LPARAM lParam)
{
    std::unique_ptr<PopupRead> result = PlvPayloads::Take<PopupRead>(PlvList::MainView.hwnd, MsgPopupRead, lParam);
    if (!result)
        return;
    const bool pending = popupReadNumber != 0 && result->number == popupReadNumber;
    if (pending)
        CancelPopupRead();
    // The list must still be there: a pop-up closed meanwhile took its rows with it.
    ListView* list = LiveList(result->list);
    if (!list)
        return;
    const int32_t count = PlvList::RowCount(*list);
    for (int32_t i = 0; i < count; i++) {
        const ListItem& row = PlvList::RowAt(*list, i);
        if (!row.isShellFolder || row.childrenRead || !PlvText::EqualsNoCase(row.path, result->folder.path))
            continue;
        // The rows are the list's own; RowAt only hands them out read-only.
        ListItem& target = const_cast<ListItem&>(row);
        target.children = std::move(result->folder.children);
        target.childrenRead = true;
        if (pending && (i == list->hoverRow || (PlvList::KeyboardList == list && i == list->keyboardRow)))
            PlvList::OpenPopup(*list, i);
        return;
    }
}

} // namespace

// ---- The folder view ---------------------------------------------------------------------------

void OpenFolderView(const ListItem& row)
{
    if (!PlvList::MainView.hwnd || row.path.empty())
        return;
    // The row may belong to a list that the steps below change: what is needed is copied first.
    ListItem root;
    root.name = row.name;
    root.path = row.path;
    root.iconIndex = row.iconIndex;
    root.isFolder = root.isShellFolder = root.childrenRead = true;
    CloseFolderView();
    shownFolderPath = root.path;
    folderItem = std::move(root);
    PlvList::SetPlace(L"");
    PlvList::RefitMainList();
    StopWatchingFolder();
    WatchFolder(shownFolderPath);
    ReadFolderViewAsync();
    PlvList::ShowFoundHead(true);
}

bool CloseFolderView()
{
    if (!FolderViewOpen())
        return false;
    StopWatchingFolder();
    shownFolderPath.clear();
    folderItem = ListItem{};
    // A read still running arrives stale.
    folderReadNumber = Next(folderReadNumber);
    folderReading = false;
    RefreshCursor();
    PlvList::ShowFoundHead(false);
    return true;
}

void LeaveFolderView()
{
    if (!CloseFolderView())
        return;
    PlvList::SetPlace(PlvList::CurrentPlace());
    PlvList::RefitMainList();
}

bool FolderViewOpen()
{
    return !shownFolderPath.empty();
}

bool FolderViewReading()
{
    return FolderViewOpen() && folderReading;
}

ListItem* FolderViewItem()
{
    return FolderViewOpen() ? &folderItem : nullptr;
}

bool IsShownFolder(const ListItem& item)
{
    return FolderViewOpen() && PlvText::EqualsNoCase(item.path, shownFolderPath);
}

bool HoldsFolderRows(const ListView& list)
{
    return FolderViewOpen() &&
           (&list == &PlvList::MainView || (list.level > 0 && PlvList::CascadeRoot == &PlvList::MainView));
}

bool ShowsRecycleBin()
{
    return FolderViewOpen() && PlvWinFolders::IsRecycleBin(folderItem);
}

void ReadFolderViewAsync()
{
    if (!FolderViewOpen())
        return;
    folderReadNumber = Next(folderReadNumber);
    auto job = std::make_unique<ReadJob<FolderRead>>();
    job->window = PlvList::MainView.hwnd;
    job->message = MsgFolderRead;
    job->result = std::make_unique<FolderRead>();
    job->result->number = folderReadNumber;
    ListItem& folder = job->result->folder;
    folder.name = folderItem.name;
    folder.path = folderItem.path;
    folder.iconIndex = folderItem.iconIndex;
    folder.isFolder = folder.isShellFolder = true;
    folderReading = true;
    if (StartThread(FolderViewThread, job.get()))
        job.release();
    else
        folderReading = false;
    RefreshCursor();
    PlvList::ShowFoundHead(true);
}

bool FolderViewMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MsgFolderRead:
        TakeFolderRead(lParam);
        return true;
    case MsgFolderChanged:
        // A burst of changes (a copy of many files) gives one read, after the last of them.
        if (FolderViewOpen() && PlvList::MainView.hwnd)
            SetTimer(PlvList::MainView.hwnd, TimerFolderChanged, FolderChangeDelay, nullptr);
        return true;
    case WM_TIMER:
        if (wParam != TimerFolderChanged)
            return false;
        if (PlvList::MainView.hwnd)
            KillTimer(PlvList::MainView.hwnd, TimerFolderChanged);
        if (FolderViewOpen())
            ReadFolderViewAsync();
        return true;
    case PlvList::MsgCloseFolderView:
        LeaveFolderView();
        return true;
    default:
        return false;
    }
}

std::wstring FolderHeadText()
{
    if (!FolderViewOpen())
        return {};
    if (folderReading)
        return PlvLang::Format(L"%1 - reading...", folderItem.name);
    const size_t count = folderItem.children.size();
    if (count == 1)
        return PlvLang::Format(L"%1 - 1 item", folderItem.name);
    return PlvLang::Format(L"%1 - %2 items", folderItem.name, FormatThousands(count));
}

std::wstring GroupThousands(uint64_t n, const std::wstring& separator)
{
    const std::wstring digits = std::to_wstring(n);
    std::wstring text;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += separator;
        text += digits[i];
    }
    return text;
}

std::wstring FormatThousands(uint64_t n)
{
    wchar_t separator[8] = {};
    if (!GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8))
        return GroupThousands(n, L",");
    return GroupThousands(n, separator);
}

void OpenInExplorer(const ListItem& item, bool keepOpen)
{
    ListItem start;
    start.name = item.name;
    start.path = item.path;
    PlvList::ClosePopups(1);
    // A start that fails has told the user already.
    (void)PlvLaunch::StartItem(start, keepOpen, false);
}

// ---- The shell's own menu of the shown rows ------------------------------------------------------

std::vector<std::wstring> SelectedRowPaths(const ListView& list, int row, const std::vector<int>& ticked)
{
    std::vector<std::wstring> paths;
    for (int index : ticked) {
        if (PlvList::IsValidRow(list, index))
            paths.push_back(PlvList::RowAt(list, index).path);
    }
    if (ticked.empty() && PlvList::IsValidRow(list, row))
        paths.push_back(PlvList::RowAt(list, row).path);
    return paths;
}

std::vector<std::wstring> SelectedRowPaths(const ListView& list, int row)
{
    return SelectedRowPaths(list, row, PlvArrange::TickedRows(list));
}

std::vector<PIDLIST_ABSOLUTE> IdListsFor(const std::vector<std::wstring>& paths)
{
    std::vector<PIDLIST_ABSOLUTE> idLists;
    if (paths.empty())
        return idLists;
    if (!ShowsRecycleBin()) {
        for (const std::wstring& path : paths) {
            PIDLIST_ABSOLUTE idList = nullptr;
            if (SUCCEEDED(SHParseDisplayName(path.c_str(), nullptr, &idList, 0, nullptr)) && idList)
                idLists.push_back(idList);
        }
        return idLists;
    }
    // A deleted file's path does not parse: the bin's own items are matched by their names.
    PlvApp::ComPtr<IShellItem> bin;
    if (FAILED(SHCreateItemFromParsingName(shownFolderPath.c_str(), nullptr, IID_PPV_ARGS(&bin.p))))
        return idLists;
    (void)PlvWinFolders::EachChildItem(bin.p, [&](IShellItem* item) { // an unreadable bin gives no menu
        wchar_t* name = nullptr;
        if (idLists.size() >= paths.size() || FAILED(item->GetDisplayName(SIGDN_DESKTOPABSOLUTEPARSING, &name)) ||
            !name)
            return;
        const std::wstring parsing = name;
        CoTaskMemFree(name);
        bool wanted = false;
        for (const std::wstring& path : paths)
            wanted = wanted || PlvText::EqualsNoCase(path, parsing);
        PIDLIST_ABSOLUTE idList = nullptr;
        if (wanted && SUCCEEDED(SHGetIDListFromObject(item, &idList)) && idList)
            idLists.push_back(idList);
    });
    return idLists;
}

void SetShellMenuMaker(ShellMenuMaker maker)
{
    shellMenuMaker = std::move(maker);
}

IContextMenu* ShellMenuFor(const std::vector<std::wstring>& paths)
{
    if (shellMenuMaker)
        return shellMenuMaker(paths);
    std::vector<PIDLIST_ABSOLUTE> idLists = IdListsFor(paths);
    if (idLists.empty())
        return nullptr;
    IContextMenu* menu = nullptr;
    PlvApp::ComPtr<IShellItemArray> array;
    if (SUCCEEDED(SHCreateShellItemArrayFromIDLists(static_cast<UINT>(idLists.size()),
                                                    const_cast<PCIDLIST_ABSOLUTE_ARRAY>(idLists.data()), &array.p)) &&
        array) {
        if (FAILED(array->BindToHandler(nullptr, BHID_SFUIObject, IID_PPV_ARGS(&menu))))
            menu = nullptr;
    }
    for (PIDLIST_ABSOLUTE idList : idLists)
        CoTaskMemFree(idList);
    return menu;
}

void ShellRowMenu(ListView& list, int row, POINT point)
{
    std::vector<std::wstring> paths;
    if (ShowsRecycleBin() && &list == &PlvList::MainView) {
        // A right click on an unticked row makes it the one the menu is for, as Explorer does.
        if (PlvList::IsValidRow(list, row) && !PlvArrange::IsTicked(list, row))
            PlvArrange::TickRow(list, row, false, false);
        paths = SelectedRowPaths(list, row);
    } else if (PlvList::IsValidRow(list, row)) {
        paths.push_back(PlvList::RowAt(list, row).path);
    }
    IContextMenu* context = ShellMenuFor(paths);
    if (!context)
        return;
    bool ran = false;
    HMENU menu = CreatePopupMenu();
    if (menu && SUCCEEDED(context->QueryContextMenu(menu, 0, ProgramsViewImpl::CmdFirstShell,
                                                    ProgramsViewImpl::CmdLastShell, CMF_NORMAL))) {
        const UINT id = ProgramsViewImpl::TrackMenu(menu, list.hwnd, point);
        if (id >= ProgramsViewImpl::CmdFirstShell) {
            ProgramsViewImpl::InvokeShellCommand(context, id, point);
            ran = true;
        }
    }
    if (menu)
        DestroyMenu(menu);
    context->Release();
    ProgramsViewImpl::ApplyHeldScan();
    // The command runs once the menu is gone; the view shows what it did.
    ProgramsViewImpl::RunAfterMenu();
    if (ran && FolderViewOpen())
        ReadFolderViewAsync();
}

// ---- Pop-up folders ------------------------------------------------------------------------------

void ReadPopupFolderAsync(ListView& list, int row)
{
    if (!PlvList::IsValidRow(list, row))
        return;
    const ListItem& item = PlvList::RowAt(list, row);
    // Asked again while its read runs (the hover and a click): one read is enough.
    if (popupReadNumber != 0 && popupReadList == &list && PlvText::EqualsNoCase(popupReadPath, item.path))
        return;
    popupReadCounter = Next(popupReadCounter);
    if (popupReadCounter == 0)
        popupReadCounter = 1;
    popupReadNumber = popupReadCounter;
    popupReadList = &list;
    popupReadPath = item.path;

    auto job = std::make_unique<ReadJob<PopupRead>>();
    job->window = PlvList::MainView.hwnd;
    job->message = MsgPopupRead;
    job->result = std::make_unique<PopupRead>();
    job->result->number = popupReadNumber;
    job->result->list = &list;
    ListItem& folder = job->result->folder;
    folder.name = item.name;
    folder.path = item.path;
    folder.iconIndex = item.iconIndex;
    folder.isFolder = item.isFolder;
    folder.isShellFolder = item.isShellFolder;
    folder.opensInExplorer = item.opensInExplorer;
    if (job->window && StartThread(PopupReaderThread, job.get())) {
        job.release();
        RefreshCursor();
        return;
    }
    // Without a thread the folder is read here, at the cost of a wait.
    job.reset();
    CancelPopupRead();
    ListItem& target = const_cast<ListItem&>(PlvList::RowAt(list, row));
    (void)PlvWinFolders::ReadFolder(target);
    PlvList::OpenPopup(list, row);
}

void CancelPopupRead()
{
    popupReadNumber = 0;
    popupReadList = nullptr;
    popupReadPath.clear();
    RefreshCursor();
}

bool ListFolderMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    switch (message) {
    case MsgRecycleBinCounted:
        // The tip shown over the bin asks for its text again and finds the count.
        if (HWND tip = PlvList::ListTooltip())
            SendMessageW(tip, TTM_UPDATE, 0, 0);
        RefreshCursor();
        return true;
    case MsgRecycleBinChanged:
        PlvWinFolders::InvalidateRecycleBinCount();
        return true;
    case MsgPopupRead:
        TakePopupRead(lParam);
        return true;
    default:
        return false;
    }
}

// ---- The Recycle Bin row -------------------------------------------------------------------------

void WatchRecycleBin(bool on)
{
    if (recycleNotifyId) {
        SHChangeNotifyDeregister(recycleNotifyId);
        recycleNotifyId = 0;
    }
    HWND folders = PlvList::FoldersView.hwnd;
    if (!on || !folders)
        return;
    PIDLIST_ABSOLUTE bin = nullptr;
    if (FAILED(SHGetKnownFolderIDList(FOLDERID_RecycleBinFolder, 0, nullptr, &bin)) || !bin)
        return;
    SHChangeNotifyEntry entry = {bin, FALSE};
    recycleNotifyId = SHChangeNotifyRegister(folders, SHCNRF_InterruptLevel | SHCNRF_ShellLevel, SHCNE_ALLEVENTS,
                                             MsgRecycleBinChanged, 1, &entry);
    CoTaskMemFree(bin);
}

void CountRecycleBinForTip()
{
    // false also when a fresh count is stored: nothing to wait for then.
    (void)PlvWinFolders::StartRecycleBinCount(PlvList::FoldersView.hwnd, MsgRecycleBinCounted);
    RefreshCursor();
}

// ---- The busy cursor -----------------------------------------------------------------------------

bool Busy()
{
    return popupReadNumber != 0 || FolderViewReading() || PlvWinFolders::RecycleBinCounting();
}

bool SetBusyCursor()
{
    if (!Busy())
        return false;
    SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
    return true;
}

void RefreshCursor()
{
    POINT point = {};
    if (!GetCursorPos(&point))
        return;
    HWND window = WindowFromPoint(point);
    DWORD process = 0;
    if (!window || !GetWindowThreadProcessId(window, &process) || process != GetCurrentProcessId())
        return;
    LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                 MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

} // namespace ProgramsView

namespace ProgramsViewImpl {

bool WinKey(UINT key)
{
    if (key != VK_DELETE || !ProgramsView::ShowsRecycleBin())
        return false;
    // Only the ticked rows go, never the keyboard row alone: a delete for good needs a choice.
    const std::vector<std::wstring> paths = ProgramsView::SelectedRowPaths(PlvList::MainView, -1);
    if (paths.empty())
        return true;
    if (IContextMenu* menu = ProgramsView::ShellMenuFor(paths)) {
        CMINVOKECOMMANDINFO info = {};
        info.cbSize = sizeof(info);
        info.hwnd = PlvList::MainWindowHandle();
        info.lpVerb = "delete";
        info.nShow = SW_SHOWNORMAL;
        // The shell asks and reports for itself; the view is read again either way.
        (void)menu->InvokeCommand(&info);
        menu->Release();
        if (ProgramsView::FolderViewOpen())
            ProgramsView::ReadFolderViewAsync();
    }
    return true;
}

} // namespace ProgramsViewImpl
