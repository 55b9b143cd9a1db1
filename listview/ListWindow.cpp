// The five list windows, the module state they share, and their creation and teardown with the
// threads that feed them.
#include "listview/ListWindow.h"

#include "listview/LeftPanel.h"
#include "listview/LeftPanelList.h"
#include "panels/Recent.h"
#include "panels/Tabs.h"

#include "base/Log.h"
#include "base/Payloads.h"
#include "integration/Schedule.h"
#include "launch/Launch.h"
#include "listview/Accessible.h"
#include "listview/DragDrop.h"
#include "listview/FileDrop.h"
#include "listview/FolderRows.h"
#include "listview/FolderView.h"
#include "listview/GroupDrag.h"
#include "listview/GroupPick.h"
#include "listview/LeftPanel.h"
#include "listview/LeftPanelList.h"
#include "listview/Metrics.h"
#include "listview/Paint.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "listview/ResultsHead.h"
#include "listview/RowDrag.h"
#include "listview/Scroll.h"
#include "programs/Highlight.h"
#include "programs/ProgramsView.h"
#include "programs/Watch.h"
#include "search/SearchWorker.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>

namespace PlvList {

ListView MainView;
ListView ResultsView;
ListView FoldersView;
ListView RecentView;
ListView ItemsView;

ProgramsTree* CurrentTree = nullptr;
ProgramsTree* PendingTree = nullptr;
std::wstring PlaceKey;
ListView* KeyboardList = nullptr;
ListView* LastLeftList = nullptr;
bool MenuOpen = false;

namespace {

HINSTANCE instanceHandle = nullptr;
HWND mainWindow = nullptr;
HWND tooltip = nullptr;
HANDLE watcherThread = nullptr;
HANDLE watcherStop = nullptr;
DWORD watcherId = 0;
PlvDefaults::DefaultsList startDefaults;
RECT storedRect = {};
bool forcePlace = false;
bool haveRegion = false;
RECT regionStored = {};
std::vector<RECT> regionRects;

ListView* const FixedLists[] = {&MainView, &ResultsView, &FoldersView, &RecentView, &ItemsView};

// A fresh record with the creation flags of one list; the window handle is set at WM_NCCREATE.
void Initialise(ListView& list, bool singleColumn, bool bottomAlign, bool varyingHeights)
{
    list = ListView{};
    list.singleColumn = singleColumn;
    list.bottomAlign = bottomAlign;
    list.varyingHeights = varyingHeights;
}

HWND CreateList(ListView& list, DWORD extraStyle)
{
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_VSCROLL | extraStyle;
    HWND window = CreateWindowExW(0, ClassName, nullptr, style, 0, 0, 0, 0, mainWindow, nullptr, instanceHandle, &list);
    if (!window) {
        PlvLog::Print("menu", "a list window was not created (Windows error %lu)", GetLastError());
        list.hwnd = nullptr;
    }
    return window;
}

void AddTool(HWND list, UINT flags, UINT_PTR id)
{
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof(tool);
    tool.uFlags = flags;
    tool.hwnd = list;
    tool.uId = id;
    if (!(flags & TTF_IDISHWND))
        GetClientRect(list, &tool.rect);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void CreateTooltip()
{
    tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, mainWindow, nullptr,
                              instanceHandle, nullptr);
    if (!tooltip)
        return;
    AddTool(ItemsView.hwnd, TTF_SUBCLASS, 1);
    SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, Scale(600, ListDpi()));
    if (FoldersView.hwnd)
        AddTool(FoldersView.hwnd, TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(FoldersView.hwnd));
    if (RecentView.hwnd)
        AddTool(RecentView.hwnd, TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(RecentView.hwnd));
}

void StopWatcher()
{
    if (watcherThread) {
        SetEvent(watcherStop);
        DWORD waited = WaitForSingleObject(watcherThread, 10000);
        CloseHandle(watcherThread);
        watcherThread = nullptr;
        if (waited == WAIT_OBJECT_0) {
            CloseHandle(watcherStop);
        } else {
            // The thread may still wait on its stop event: the handle stays open for it.
            PlvLog::Print("menu", "programs watcher did not end within 10 s");
        }
        watcherStop = nullptr;
    } else if (watcherStop) {
        CloseHandle(watcherStop);
        watcherStop = nullptr;
    }
}

// Keeps only the window handle: the window outlives the reset until its parent destroys it.
void Reset(ListView& list)
{
    HWND window = list.hwnd;
    bool singleColumn = list.singleColumn, bottomAlign = list.bottomAlign, varying = list.varyingHeights;
    Initialise(list, singleColumn, bottomAlign, varying);
    list.hwnd = window;
}

} // namespace

HWND MainWindowHandle()
{
    return mainWindow;
}

HWND ListTooltip()
{
    return tooltip;
}

const PlvDefaults::DefaultsList& StartDefaults()
{
    return startDefaults;
}

bool WatcherRunning()
{
    return watcherThread != nullptr;
}

DWORD WatcherThreadId()
{
    return watcherId;
}

bool CreateLists(HWND main, HINSTANCE instance, int dpi)
{
    instanceHandle = instance;
    mainWindow = main;
    SetListDpi(dpi);
    ProgramsView::SystemSmallImageList();

    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = ClassName;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        PlvLog::Print("menu", "lists: the class was not registered (Windows error %lu)", GetLastError());
        return false;
    }

    Initialise(MainView, false, false, false);
    if (!CreateList(MainView, WS_VISIBLE | WS_HSCROLL))
        return false;
    // Without the target the list only misses files dragged in from the shell.
    if (!PlvDragDrop::RegisterListTarget(MainView.hwnd, PlaceForDrop, [](int code) { (void)ReportCollectionDrop(code); },
                                         PlvArrange::OnFilesDropped))
        PlvLog::Print("menu", "lists: the programs list takes no dropped files (no drop target)");
    LayoutColumns(MainView);
    PlvSchedule::SetTaskListWindow(MainView.hwnd, MsgTaskSnapshot);
    PlvSchedule::RefreshTaskList();

    Initialise(ResultsView, true, false, false);
    CreateList(ResultsView, 0);
    // Without its header the results list still works: nothing is stopped for it.
    CreateResultsHead(main, instance);
    CreateFolderHead(main, instance);

    Initialise(FoldersView, true, true, false);
    if (CreateList(FoldersView, WS_VISIBLE)) {
        RebuildWindowsFolders();
        ProgramsView::WatchRecycleBin(true);
    }

    Initialise(RecentView, true, false, false);
    CreateList(RecentView, 0);

    Initialise(ItemsView, true, true, true);
    if (CreateList(ItemsView, WS_VISIBLE)) {
        PlvLeftPanel::Rebuild();
        CreateTooltip();
    }

    watcherStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (watcherStop)
        watcherThread = PlvWatch::Start(MainView.hwnd, watcherStop);
    watcherId = watcherThread ? GetThreadId(watcherThread) : 0;
    if (!watcherThread)
        PlvLog::Print("menu", "lists: the programs watcher did not start");
    // The keyboard-shortcut window is made by the main window right after the lists
    // (MainWindow::Create), since it belongs to the shortcuts, not to a list.
    if (ResultsView.hwnd) {
        // The file search is simply unavailable when its thread cannot start.
        try {
            if (!PlvSearch::StartWorker(ResultsView.hwnd, MsgSearchResults))
                PlvLog::Print("menu", "lists: the search worker did not start");
        } catch (...) {
            PlvLog::Print("menu", "lists: the search worker did not start");
        }
    }
    return watcherThread != nullptr;
}

void DestroyLists()
{
    // The keyboard-shortcut window is destroyed by the main window just before the lists
    // (WM_DESTROY). The worker stops before the results it still queued go with their payloads.
    PlvSearch::StopWorker();
    PlvPayloads::Purge(ResultsView.hwnd, MsgSearchResults);
    // A task-list thread still running posts to a window that is gone; the post fails and it
    // frees its list.
    PlvSchedule::SetTaskListWindow(nullptr, MsgTaskSnapshot);

    ClosePopups(1);
    if (PopupStack.empty() && PopupHook) {
        UnhookWindowsHookEx(PopupHook);
        PopupHook = nullptr;
    }
    // A list that never became a target gives an error here that changes nothing.
    if (MainView.hwnd)
        (void)PlvDragDrop::Revoke(MainView.hwnd);

    StopWatcher();
    PlvPayloads::Purge(MainView.hwnd, MsgProgramsScanned);
    PlvPayloads::Purge(MainView.hwnd, MsgProgramIcons);

    StopWindowsFolders();
    PlvPayloads::Purge(FoldersView.hwnd, MsgFolderContents);
    ProgramsView::WatchRecycleBin(false);
    ProgramsView::CancelPopupRead();
    // The view's shell registration goes with the window; a read still running arrives stale
    // at a window that is gone, and its sender frees it.
    (void)ProgramsView::CloseFolderView();
    // The watcher posts its lists to the Windows Folders list; stopping it purges them there.
    PlvRecent::StartWatcher(false);
    PlvPayloads::Purge(FoldersView.hwnd, MsgRecentList);
    PlvLeftPanel::StopIconFetch();
    PlvPayloads::Purge(ItemsView.hwnd, MsgRowIcons);
    // The search's index worker is stopped before the commands still queued for the lists go; the
    // results shown go first, so that none of their hits is made a row on the way out.
    ForgetSearch(SearchState());
    ForgetProgramIndex();
    // Whatever else is still registered for a list (task snapshots...) goes too: every sender
    // has stopped, so nothing can arrive at a list after this.
    for (ListView* list : FixedLists) {
        if (list->hwnd) {
            MSG msg;
            while (PeekMessageW(&msg, list->hwnd, WM_APP, WM_APP + 0x3F, PM_REMOVE | PM_NOYIELD)) {
            }
            PlvPayloads::PurgeWindow(list->hwnd);
        }
    }

    for (ListView* list : FixedLists) {
        PlvArrange::ForgetList(*list);
        Reset(*list);
    }
    Drag = RowDrag{};
    PlvLeftPanel::Forget();
    ForgetSearch(SearchState());
    KeyboardList = nullptr;
    LastLeftList = nullptr;

    if (tooltip) {
        DestroyWindow(tooltip);
        tooltip = nullptr;
    }
    CascadeRoot = &MainView;
    delete CurrentTree;
    CurrentTree = nullptr;
    delete PendingTree;
    PendingTree = nullptr;
    startDefaults.clear();
    PlaceKey.clear();
    MenuOpen = false;
    storedRect = {};
    forcePlace = false;
    haveRegion = false;
    regionRects.clear();
}

bool IsSpecialRow(const ListItem& item)
{
    return item.kind >= KindLine && item.kind <= KindEndOfGroups;
}

bool IsValidRow(const ListView& list, int row)
{
    return row >= 0 && row < RowCount(list);
}

void Invalidate(const ListView& list)
{
    if (list.hwnd)
        InvalidateRect(list.hwnd, nullptr, FALSE);
}

void InvalidateAll()
{
    for (ListView* list : FixedLists)
        Invalidate(*list);
    RepaintResultsHead();
    for (const std::unique_ptr<ListView>& popup : PopupStack)
        Invalidate(*popup);
}

void SetFocusRow(ListView* list, int row)
{
    if (KeyboardList && KeyboardList != list)
        Invalidate(*KeyboardList);
    if (!list) {
        KeyboardList = nullptr;
        return;
    }
    KeyboardList = list;
    list->keyboardRow = row;
    NotifyFocus(*list, row);
    StartNameScroll(*list, row);
    if (list == &ItemsView || list == &FoldersView) {
        ListView& other = list == &ItemsView ? FoldersView : ItemsView;
        if (other.keyboardRow != -1) {
            other.keyboardRow = -1;
            Invalidate(other);
        }
        LastLeftList = list;
    }
    Invalidate(*list);
}

bool ShowsPlace(const ListView& list)
{
    if (PlaceKey.empty())
        return false;
    return &list == &MainView || (list.level > 0 && CascadeRoot == &MainView);
}

void RefreshDefaults()
{
    startDefaults = CurrentTree ? PlvDefaults::AllDefaults(*CurrentTree) : PlvDefaults::DefaultsList{};
}

std::wstring DefaultTargetShown(const ListView& list, const ListItem& item)
{
    if (!CurrentTree || ShowsPlace(list))
        return {};
    return DefaultTargetOf(*CurrentTree, startDefaults, item);
}

void ActivateRow(ListView& list, int row, bool keepOpen)
{
    if (!IsValidRow(list, row))
        return;
    const ListItem& entry = RowAt(list, row);
    if (&list == &ResultsView && row == SearchState().runRowIndex) {
        ClosePopups(1);
        PlvLaunch::RunTypedCommand(SearchState().query, keepOpen);
        return;
    }
    // Tabs\Current names the place shown, so that the bottom panel marks its tab (or none) when
    // the lists tell the main window that they changed. A refused write only leaves that mark
    // behind: the place is shown all the same.
    if (entry.kind == KindProgramsRow) {
        ClosePopups(1);
        if (!PlaceKey.empty() || ProgramsView::FolderViewOpen()) {
            (void)PlvTabs::WriteCurrent(L"");
            ShowPlace(L"");
        }
        return;
    }
    if (entry.kind == KindCollection) {
        std::wstring id = entry.collectionId; // the rows may change under the reference
        ClosePopups(1);
        (void)PlvTabs::WriteCurrent(id);
        ShowPlace(id);
        Invalidate(ItemsView);
        return;
    }
    if (&list == &FoldersView && entry.isFolder && entry.isShellFolder) {
        if (entry.opensInExplorer)
            ProgramsView::OpenInExplorer(entry, keepOpen);
        else
            ProgramsView::OpenFolderView(entry);
        return;
    }
    // Your Items opens its own file and folder rows: a folder shows its contents in the programs list.
    if (&list == &ItemsView && PlvLeftPanel::OpenRowAt(row, keepOpen))
        return;
    // The Recycle Bin's rows are deleted files: nothing of them can start.
    if (ProgramsView::ShowsRecycleBin() && (&list == &MainView || (list.level > 0 && CascadeRoot == &MainView)))
        return;
    ListItem start;
    start.name = entry.name;
    start.path = entry.path;
    start.arguments = entry.arguments;
    start.runAsAdmin = entry.runAsAdmin;
    if (entry.isFolder && !entry.isShellFolder) {
        start.path = DefaultTargetShown(list, entry);
        if (start.path.empty())
            return;
        start.arguments.clear();
    }
    bool rememberSearch = &list == &ResultsView || (list.level > 0 && CascadeRoot == &ResultsView);
    ClosePopups(1);
    PlvLaunch::StartItem(start, keepOpen, rememberSearch);
}

namespace {

// The programs list at the stored rectangle, less the folder header's band while a folder view
// is open.
void MoveMainList()
{
    RECT rect = storedRect;
    if (ProgramsView::FolderViewOpen())
        PlaceFolderHead(rect);
    SetWindowPos(MainView.hwnd, nullptr, rect.left, rect.top, std::max(0L, rect.right - rect.left),
                 std::max(0L, rect.bottom - rect.top), SWP_NOACTIVATE | SWP_NOZORDER);
}

} // namespace

void PlaceMainList(const RECT& rect, int dpi)
{
    if (!MainView.hwnd)
        return;
    int old = ListDpi();
    SetListDpi(dpi);
    bool dpiChanged = ListDpi() != old;
    if (EqualRect(&rect, &storedRect) && !dpiChanged && !forcePlace)
        return;
    forcePlace = false;
    storedRect = rect;
    ClosePopups(1);
    MoveMainList();
    if (dpiChanged) {
        LayoutColumns(MainView);
        LayoutSingleColumn(ResultsView);
        LayoutSingleColumn(FoldersView);
        PlvLeftPanel::Relayout();
    }
}

void RefitMainList()
{
    forcePlace = true;
    if (!MainView.hwnd)
        return;
    forcePlace = false;
    ClosePopups(1);
    MoveMainList();
}

void CutMainListRegion(const std::vector<RECT>& rects)
{
    if (!MainView.hwnd)
        return;
    bool same = haveRegion && EqualRect(&regionStored, &storedRect) && rects.size() == regionRects.size();
    for (size_t i = 0; same && i < rects.size(); i++)
        same = EqualRect(&rects[i], &regionRects[i]) != 0;
    if (same)
        return;
    haveRegion = true;
    regionStored = storedRect;
    regionRects = rects;
    if (rects.empty()) {
        SetWindowRgn(MainView.hwnd, nullptr, TRUE);
        return;
    }
    RECT window = {};
    GetWindowRect(MainView.hwnd, &window);
    HRGN region = CreateRectRgn(0, 0, window.right - window.left, window.bottom - window.top);
    for (const RECT& cut : rects) {
        HRGN piece = CreateRectRgn(cut.left - storedRect.left, cut.top - storedRect.top, cut.right - storedRect.left,
                                   cut.bottom - storedRect.top);
        CombineRgn(region, region, piece, RGN_DIFF);
        DeleteObject(piece);
    }
    if (!SetWindowRgn(MainView.hwnd, region, TRUE))
        DeleteObject(region);
}

void RelayoutMain()
{
    LayoutColumns(MainView);
}

void RelayoutAll()
{
    if (!MainView.hwnd)
        return;
    ClosePopups(1);
    LayoutColumns(MainView);
    LayoutSingleColumn(ResultsView);
    LayoutSingleColumn(FoldersView);
    PlvLeftPanel::Relayout();
    if (RecentView.hwnd && !PlvRecent::FillRightList())
        LayoutSingleColumn(RecentView);
}

void ResetMainScroll()
{
    if (!MainView.hwnd)
        return;
    ClosePopups(1);
    MainView.hoverRow = -1;
    MainView.firstRow = 0;
    MainView.firstColumn = 0;
    LayoutColumns(MainView);
}

int FindSavedRow(const std::vector<ListItem>& rows, const SavedSelection& saved)
{
    if (saved.index < 0 || rows.empty())
        return -1;
    int best = -1;
    for (size_t i = 0; i < rows.size(); i++) {
        if (rows[i].path != saved.path || rows[i].name != saved.name)
            continue;
        int index = static_cast<int>(i);
        if (best < 0 || std::abs(index - saved.index) < std::abs(best - saved.index))
            best = index;
    }
    if (best >= 0)
        return best;
    return std::min<int>(saved.index, static_cast<int>(rows.size()) - 1);
}

SavedSelection SaveSelection(const ListView& list)
{
    SavedSelection saved;
    if (!IsValidRow(list, list.keyboardRow))
        return saved;
    const ListItem& row = RowAt(list, list.keyboardRow);
    saved.index = list.keyboardRow;
    saved.path = row.path;
    saved.name = row.name;
    return saved;
}

void RestoreSelection(ListView& list, const SavedSelection& saved)
{
    if (saved.index == -1)
        return;
    list.keyboardRow = FindSavedRow(Rows(list), saved);
    if (KeyboardList == &list)
        Invalidate(list);
}

void ApplyProgramsTree(ProgramsTree* tree)
{
    if (!tree)
        return;
    if (MenuOpen) {
        delete PendingTree;
        PendingTree = tree;
        return;
    }
    StopNameScroll();
    PlvArrange::ClearTicks();
    (void)PlvArrange::CancelRowDrag(); // a drag of a row the new tree may not have
    ClosePopups(1);

    SavedSelection saved = SaveSelection(MainView);

    // Shown results are filled again from the new tree below: their hits need not become rows.
    const bool refillResults = SearchResultsShown();
    if (refillResults)
        DropResultHits(SearchState());
    // The search reads the index of the tree before until the new tree's is folded.
    ProgramsTree* former = CurrentTree;
    CurrentTree = tree;
    KeepFormerTree(former);
    StartProgramIndex();

    if (!PlaceKey.empty() &&
        std::find(tree->collectionIds.begin(), tree->collectionIds.end(), PlaceKey) == tree->collectionIds.end())
        PlaceKey.clear();

    MainView.root = ShownRoot(*tree, PlaceKey, ProgramsView::FolderViewItem());
    MainView.openRow = -1;
    MainView.pressedRow = -1;
    MainView.hoverRow = -1;
    PlvGroupPick::AdoptTree(tree);

    RefreshDefaults();
    LayoutColumns(MainView);

    if (saved.index >= 0) {
        MainView.keyboardRow = FindSavedRow(Rows(MainView), saved);
        if (KeyboardList == &MainView)
            Invalidate(MainView);
    }
    // The results may hold rows of the old tree.
    if (refillResults)
        FillSearchResults();
    ReopenPath();
    if (mainWindow)
        PlvPayloads::PostCommand(mainWindow, MsgListsChanged);
}

void ApplyProgramIcons(const ProgramsView::ProgramIcons& icons)
{
    std::vector<const ListItem*> changed;
    for (ProgramsTree* tree : {CurrentTree, PendingTree}) {
        if (!tree)
            continue;
        bool newer = ProgramsView::ApplyIcons(tree->root, icons, &changed);
        ProgramsView::ApplyIcons(tree->hidden, icons, &changed);
        for (ListItem& collection : tree->collectionTrees)
            newer = ProgramsView::ApplyIcons(collection, icons, &changed) || newer;
        if (newer)
            PlvHighlight::PropagateNewest(tree->root);
    }
    // The results hold copies of the rows.
    if (ResultsView.root)
        ApplyIconsToResultRows(SearchState(), icons, changed);
    if (changed.empty())
        return;
    std::sort(changed.begin(), changed.end());
    // Only the rows that changed are painted again, so the list never flickers as a whole.
    auto repaint = [&](const ListView& list) {
        if (!list.hwnd || !list.root)
            return;
        // A row not made yet was never shown: it takes the icon from the tree when it is made.
        const int count = RowCount(list);
        for (int row = 0; row < count; row++) {
            const ListItem* item = list.rowSource ? list.rowSource->Made(row) : &RowAt(list, row);
            if (item && std::binary_search(changed.begin(), changed.end(), item)) {
                RECT rect = RowRect(list, row);
                InvalidateRect(list.hwnd, &rect, FALSE);
            }
        }
    };
    for (const ListView* list : {&MainView, &ResultsView, &FoldersView})
        repaint(*list);
    for (const std::unique_ptr<ListView>& popup : PopupStack)
        repaint(*popup);
}

} // namespace PlvList
