/*
 * Keeps the list of recently used programs and shows it in two places: as the first rows of the
 * Windows Folders list and as a list of its own on the right. A watcher thread builds the list,
 * posts it to a window and builds it again after changes in three known folders or one registry
 * key. TakePostedList takes the posted list over and Refresh fills both places from it. The
 * watcher gets its inputs in a WatcherStart, so the variables below stay with the thread that owns
 * the windows. The left rows are the first recentRowCount children of the folder list's root, and
 * that count has to match the root whenever FillList runs.
 */
#include "panels/Recent.h"

#include "base/App.h"
#include "base/Lang.h"
#include "base/Payloads.h"
#include "base/Text.h"
#include "listview/LeftPanel.h"
#include "listview/ListWindow.h"
#include "listview/Metrics.h"
#include "listview/Popups.h"
#include "listview/Scroll.h"
#include "listview/Tiles.h"
#include "panels/LeftUser.h"
#include "programs/ProgramsView.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace PlvRecent {

namespace {

const wchar_t LeftPanelKey[] = L"Software\\TAVIK\\Pilvandor\\LeftPanel";
const wchar_t AllPath[] = L"plv-recent:all";
constexpr int WatcherListCount = 100;
constexpr DWORD QuietMs = 500;
constexpr DWORD StopWaitMs = 10000;

// Replaced as a whole by TakePostedList, shortened by RemoveFromPanel and emptied when the watcher
// stops.
std::vector<RecentItem> currentList;
// Counts everything BuildItems put in front of the folder rows, with the recent line and the
// spacers, so the rows below the line are one fewer.
int recentRowCount = 0;
// The right list's root pointer refers to this object for good; only its children are replaced.
ListItem rightRoot;
// startY is in screen coordinates; both counts leave out the recent line itself.
struct LineDrag {
    bool running = false;
    int startY = 0;
    int startCount = 0;
    int shownCount = 0;
} lineDrag;
const wchar_t SizeNotSaved[] = L"The size of the recently used programs could not be saved in the registry.";
const wchar_t SettingNotSaved[] = L"The setting could not be saved in the registry; nothing was changed.";
ShowFailure showFailure = nullptr;
// 0 while the right list has no place; FillRightList then makes no rows.
int rightWidth = 0;
// The view the right rows were last laid out for. A switch of view forces a new layout even when
// the rows are equal.
bool rightIconView = false;
// Empty until SetLeftRect is called; RowsThatFit then limits by the counts alone.
RECT leftRect = {};
// Null stands for BuildList. The value is copied when a watcher starts, so a change reaches only
// the next start.
ListBuilder listBuilder = nullptr;

// The stop event, shared by the UI thread and the watcher: whichever lets go last closes it, so
// a watcher that outlives the bounded wait at a stop never waits on a closed handle.
struct StopSignal {
    // Manual reset: once set it stays set, so the stop is seen in whichever of its two waits the
    // watcher is, or at the next one after a build.
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~StopSignal()
    {
        if (event)
            CloseHandle(event);
    }
    // A copy would close the same handle a second time, so sharing goes through shared_ptr.
    StopSignal() = default;
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;
};

// Belongs to StartWatcher until the thread exists, then to the thread, which deletes it.
struct WatcherStart {
    std::shared_ptr<StopSignal> stop;
    HWND target = nullptr;
    uint32_t generation = 0;
    ListBuilder builder = nullptr;
};

HANDLE watcherThread = nullptr;
HWND watcherTarget = nullptr;
std::shared_ptr<StopSignal> watcherStop;
// Raised by every start; a posted list carries the generation of the watcher that built it.
uint32_t watcherGeneration = 0;

// Children are compared by number only; SameRows compares them one by one.
bool SameItem(const ListItem& a, const ListItem& b)
{
    return a.kind == b.kind && a.path == b.path && a.note == b.note && a.name == b.name &&
           a.iconIndex == b.iconIndex && a.children.size() == b.children.size();
}

// One level of children is enough here: only the entry for all programs has any, and those come
// from ProgramRow, which gives them none.
bool SameRows(const std::vector<ListItem>& a, const std::vector<ListItem>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (!SameItem(a[i], b[i]))
            return false;
        for (size_t j = 0; j < a[i].children.size(); j++) {
            if (!SameItem(a[i].children[j], b[i].children[j]))
                return false;
        }
    }
    return true;
}

// Joins the two halves of the FILETIME into one count of 100 ns units.
uint64_t SystemNow()
{
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

ListItem ProgramRow(const RecentItem& item, uint64_t now)
{
    ListItem row;
    row.name = item.name;
    row.path = item.path;
    row.iconIndex = item.iconIndex;
    // The text depends on the current time, so an unchanged list can still give changed rows;
    // SameRows compares the note and lets such a refresh through.
    row.note = item.added ? item.whenText : WhenText(item.time, now);
    row.isRecent = true;
    return row;
}

// The index is one into the system image list; -1 when the shell gives none.
int FolderIcon()
{
    SHSTOCKICONINFO info = {};
    info.cbSize = sizeof(info);
    if (FAILED(SHGetStockIconInfo(SIID_FOLDER, SHGSI_SYSICONINDEX | SHGSI_SMALLICON, &info)))
        return -1;
    return info.iSysImageIndex;
}

void Warn(const wchar_t* text)
{
    // The handler gets the untranslated text; only the message box translates it here.
    if (showFailure) {
        showFailure(text);
        return;
    }
    MessageBoxW(PlvList::MainWindowHandle(), PlvLang::Translate(text), PlvApp::ProductName, MB_ICONWARNING);
}

void Relaid(ListView& list)
{
    // Both are row indexes and would point at other rows after the change.
    list.hoverRow = list.pressedRow = -1;
    PlvList::LayoutSingleColumn(list);
    PlvList::Invalidate(list);
}

void Post(HWND target, uint32_t generation, std::vector<RecentItem> items)
{
    auto list = std::make_unique<PostedList>();
    list->generation = generation;
    list->items = std::move(items);
    // Once posted, the list belongs to the message until TakePostedList takes it; when posting
    // fails, the unique_ptr deletes it here.
    if (PlvPayloads::Post(target, PlvList::MsgRecentList, 0, list.get()))
        list.release();
}

// The watched folders and key, their handles closed when the watcher ends.
struct Watches {
    std::vector<HANDLE> folders;
    HKEY key = nullptr;
    HANDLE keyEvent = nullptr;

    ~Watches()
    {
        // Change notification handles have their own close function; CloseHandle is not the one
        // for them.
        for (HANDLE folder : folders)
            FindCloseChangeNotification(folder);
        if (keyEvent)
            CloseHandle(keyEvent);
        if (key)
            RegCloseKey(key);
    }
    // One registration signals one time only, so it has to be made again after each change. It
    // covers the values of this key, not its subkeys.
    bool ArmKey()
    {
        return RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_THREAD_AGNOSTIC, keyEvent,
                                       TRUE) == ERROR_SUCCESS;
    }
    // A folder or key that can't be watched is left out, and the watcher runs with the rest.
    void Open()
    {
        const struct {
            const KNOWNFOLDERID* id;
            BOOL subtree;
            DWORD filter;
        } watched[] = {
            {&FOLDERID_Recent, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE},
            {&FOLDERID_Programs, TRUE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME},
            {&FOLDERID_CommonPrograms, TRUE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME},
        };
        for (const auto& w : watched) {
            PWSTR path = nullptr;
            if (SUCCEEDED(SHGetKnownFolderPath(*w.id, 0, nullptr, &path)) && path) {
                HANDLE change = FindFirstChangeNotificationW(path, w.subtree, w.filter);
                if (change != INVALID_HANDLE_VALUE)
                    folders.push_back(change);
            }
            // The shell asks for this call after a failure too; null is allowed.
            CoTaskMemFree(path);
        }
        // Creating the key when it is missing lets the watch start before a first setting is
        // stored.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, LeftPanelKey, 0, nullptr, 0, KEY_NOTIFY, nullptr, &key, nullptr) !=
            ERROR_SUCCESS) {
            key = nullptr;
            return;
        }
        // Auto reset: the wait that reports the change also clears the event, ready for the next
        // registration.
        keyEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!keyEvent || !ArmKey()) {
            if (keyEvent)
                CloseHandle(keyEvent);
            // A null event is the sign that the key isn't watched: the wait list leaves it out.
            // The key itself stays open for the destructor.
            keyEvent = nullptr;
        }
    }
    // Re-arms the handle at index i of the wait list (0 is the stop event).
    void Rearm(size_t i)
    {
        // With three folders, indexes 1 to 3 are folders and 4 is the key. Index 0 must not be
        // passed, since i - 1 would wrap around.
        if (i - 1 < folders.size())
            FindNextChangeNotification(folders[i - 1]);
        else if (keyEvent)
            ArmKey();
    }
};

DWORD WINAPI WatcherThread(void* parameter)
{
    std::unique_ptr<WatcherStart> start(static_cast<WatcherStart*>(parameter));
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    {
        // The inner block closes the watches before CoUninitialize runs.
        Watches watches;
        watches.Open();
        // The stop event comes first because the wait reports the lowest signalled index: a stop
        // wins over a change that is signalled with it.
        std::vector<HANDLE> handles = {start->stop->event};
        handles.insert(handles.end(), watches.folders.begin(), watches.folders.end());
        if (watches.keyEvent)
            handles.push_back(watches.keyEvent);
        DWORD count = static_cast<DWORD>(handles.size());
        for (bool running = true; running;) {
            // The first list goes out without waiting for a change. The watches are armed before
            // the build, so a change during it is noticed by the next wait.
            Post(start->target, start->generation,
                 start->builder ? start->builder(WatcherListCount)
                                : BuildList(WatcherListCount, 0, &ProgramsView::EntryIcon));
            DWORD fired = WaitForMultipleObjects(count, handles.data(), FALSE, INFINITE);
            // A burst of changes gives one rebuild: wait until 500 ms pass without another.
            while (running) {
                if (fired == WAIT_TIMEOUT)
                    break;
                // With 5 handles only 1 to 4 are changes. 0 is the stop, and anything from 5 up
                // that isn't the timeout is a failed wait; both end the thread.
                if (fired <= WAIT_OBJECT_0 || fired >= WAIT_OBJECT_0 + count) {
                    running = false;
                    break;
                }
                watches.Rearm(fired - WAIT_OBJECT_0);
                // Each change starts the quiet time again: changes at 0, 300 and 700 ms give one
                // rebuild at about 1200 ms.
                fired = WaitForMultipleObjects(count, handles.data(), FALSE, QuietMs);
            }
        }
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

} // namespace

const std::vector<RecentItem>& CurrentList()
{
    return currentList;
}

bool TakePostedList(HWND window, LPARAM lParam)
{
    // Taking the payload first makes this function its owner, so a refused list is deleted on
    // return.
    std::unique_ptr<PostedList> list = PlvPayloads::Take<PostedList>(window, PlvList::MsgRecentList, lParam);
    if (!list || !watcherThread || list->generation != watcherGeneration)
        return false;
    currentList = std::move(list->items);
    Refresh();
    return true;
}

// Builds the recent line, the programs shown, the entry for all programs where one is needed, and
// spacers. With full the caller asks for the right list's version.
std::vector<ListItem> BuildItems(int rows, bool full)
{
    std::vector<ListItem> items;
    ListItem line;
    line.kind = KindRecentLine;
    items.push_back(line);
    uint64_t now = SystemNow();
    int count = static_cast<int>(currentList.size());
    int shown = ShownCount(count, rows, full);
    for (int i = 0; i < shown; i++)
        items.push_back(ProgramRow(currentList[static_cast<size_t>(i)], now));
    if (NeedsAllEntry(count, rows, full)) {
        ListItem all;
        all.name = PlvLang::Translate(L"All Recently Used Programs");
        all.path = AllPath;
        all.isFolder = true;
        all.iconIndex = FolderIcon();
        // The pop-up holds the whole list, including the programs already shown above the entry.
        for (const RecentItem& item : currentList)
            all.children.push_back(ProgramRow(item, now));
        items.push_back(std::move(all));
    }
    // Spacers keep the height steady when there are few programs: 5 rows with 3 programs and no
    // further entry give the line, 3 programs and 2 spacers, 6 items in all.
    while (static_cast<int>(items.size()) < rows + 1) {
        ListItem spacer;
        spacer.kind = KindSpace;
        items.push_back(spacer);
    }
    return items;
}

// Returns true only when the rows changed; the caller must then lay the list out again. A count of
// 0 takes the recent rows out.
bool FillList(int rows)
{
    ListItem* root = PlvList::FoldersView.root;
    if (!root)
        return false;
    std::vector<ListItem> fresh = rows > 0 ? BuildItems(rows, false) : std::vector<ListItem>();
    // The limit keeps the ranges below inside the vector when the root has fewer children than
    // were counted.
    size_t oldCount = std::min(static_cast<size_t>(recentRowCount), root->children.size());
    std::vector<ListItem> old(root->children.begin(), root->children.begin() + static_cast<ptrdiff_t>(oldCount));
    if (SameRows(old, fresh))
        return false;
    root->children.erase(root->children.begin(), root->children.begin() + static_cast<ptrdiff_t>(oldCount));
    root->children.insert(root->children.begin(), fresh.begin(), fresh.end());
    recentRowCount = static_cast<int>(fresh.size());
    return true;
}

// Gives the number of recent rows the left column has room for, at most the wanted number and
// MaxCount, and from 1 to 20 in every case.
int RowsThatFit(int wanted)
{
    int r = std::clamp(std::min(wanted, MaxCount()), 1, 20);
    int dpi = PlvList::ListDpi();
    int rowH = PlvList::RowHeight(dpi);
    if (IsRectEmpty(&leftRect) || rowH <= 0)
        return r;
    int margin = PlvList::MarginAtDpi(dpi);
    int height = leftRect.bottom - leftRect.top;
    // The recent programs take what the user's own rows leave.
    int usersH = PlvList::UserRowsRoom(leftRect, dpi);
    // The recent rows now in the list are taken off, as their room is what gets shared out here.
    int folderRows = PlvList::RowCount(PlvList::FoldersView) - recentRowCount;
    int freeH = height - usersH - folderRows * rowH - 2 * margin;
    int n = 0;
    // Tiles stand two in a row below the line. With 300 pixels free, a line of 20 and tiles of 60,
    // 280 / 60 gives 4 rows and so 8 programs; LayoutTiles is called only to measure the line.
    if (recentRowCount > 0 && IsShown() && IsIconView()) {
        int lineH = 0;
        (void)PlvList::LayoutTiles(std::vector<int32_t>{1}, 0, dpi, &lineH);
        n = (freeH - lineH) / std::max(PlvList::LeftTileHeight(dpi), 1) * 2;
    } else {
        // One row goes to the recent line: 260 pixels free at 24 a row give 10 rows and 9
        // programs.
        n = freeH / rowH - 1;
    }
    // One row stays even when the room is used up or negative.
    return std::clamp(std::min(n, r), 1, 20);
}

int RecentRowCount()
{
    return recentRowCount;
}

// For a root whose children were made anew without recent rows. With the old count, FillList would
// erase that many folder rows.
void ForgetRecentRows()
{
    recentRowCount = 0;
}

void SetLeftRect(const RECT& rect)
{
    leftRect = rect;
}

// Returns true when it replaced the rows, which includes the new layout; false leaves any layout
// to the caller.
bool FillRightList()
{
    ListView& recent = PlvList::RecentView;
    if (!recent.hwnd)
        return false;
    int dpi = PlvList::ListDpi();
    bool iconView = IsIconView();
    std::vector<ListItem> rows;
    if (ShownOnRight() && rightWidth > 0) {
        RECT client = {};
        GetClientRect(recent.hwnd, &client);
        int avail = client.bottom - 2 * PlvList::ViewMargin(recent);
        int n = iconView ? std::max(avail / std::max(PlvList::LeftTileHeight(dpi), 1) * 2, 2)
                         : std::max(avail / std::max(PlvList::RowHeight(dpi), 1), 1);
        rows = BuildItems(std::min(n, MaxCount()), true);
        rows.erase(rows.begin()); // the right column has no recent line
        // The right list needs no spacers to hold its height.
        while (!rows.empty() && rows.back().kind == KindSpace)
            rows.pop_back();
    }
    // The root test makes the first call go through even when there are no rows to show.
    if (recent.root == &rightRoot && iconView == rightIconView && SameRows(rightRoot.children, rows))
        return false;
    // An open pop-up comes from a row that is about to be replaced, so it closes first.
    if (PlvList::CascadeRoot == &recent)
        PlvList::ClosePopups(1);
    rightRoot.children = std::move(rows);
    rightRoot.isFolder = true;
    rightIconView = iconView;
    recent.root = &rightRoot;
    Relaid(recent);
    return true;
}

// An empty rectangle hides the list and drops its rows; any other is the new place in the parent's
// client coordinates.
void PlaceRightList(const RECT& rect)
{
    ListView& recent = PlvList::RecentView;
    if (!recent.hwnd)
        return;
    if (IsRectEmpty(&rect)) {
        // Must come before FillRightList, which empties the rows because of this 0.
        rightWidth = 0;
        if (IsWindowVisible(recent.hwnd)) {
            if (PlvList::CascadeRoot == &recent)
                PlvList::ClosePopups(1);
            ShowWindow(recent.hwnd, SW_HIDE);
        }
        (void)FillRightList();
        return;
    }
    rightWidth = rect.right - rect.left;
    RECT now = {};
    GetWindowRect(recent.hwnd, &now);
    // GetWindowRect gives screen coordinates; the comparison needs those of the parent.
    MapWindowPoints(nullptr, GetParent(recent.hwnd), reinterpret_cast<POINT*>(&now), 2);
    if (EqualRect(&now, &rect)) {
        (void)FillRightList();
    } else {
        if (PlvList::CascadeRoot == &recent)
            PlvList::ClosePopups(1);
        SetWindowPos(recent.hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // The size changed, so the layout is due even when the rows did not change and
        // FillRightList did nothing.
        if (!FillRightList())
            PlvList::LayoutSingleColumn(recent);
    }
    // Shown last, when the rows and the place are already the new ones, and without taking the
    // focus.
    if (!IsWindowVisible(recent.hwnd))
        ShowWindow(recent.hwnd, SW_SHOWNOACTIVATE);
}

int RightWidth()
{
    return rightWidth;
}

bool LineDragRunning()
{
    return lineDrag.running;
}

bool IconViewShown()
{
    return recentRowCount > 0 && IsShown() && IsIconView();
}

// Drags the recent line to change the number of recent rows. Returns true when the message belongs
// to the drag; x and y are client coordinates of window.
bool OnSplitterMouse(HWND window, UINT message, int x, int y)
{
    ListView& folders = PlvList::FoldersView;
    POINT screen = {x, y};
    ClientToScreen(window, &screen);
    if (message == WM_LBUTTONDOWN) {
        int row = PlvList::HitTest(folders, x, y);
        if (row < 0 || row >= PlvList::RowCount(folders) || PlvList::Rows(folders)[static_cast<size_t>(row)].kind !=
                                                                  KindRecentLine)
            return false;
        // The count without the line is the number of rows below it, the unit RowsThatFit and
        // FillList work in.
        lineDrag = {true, screen.y, recentRowCount - 1, recentRowCount - 1};
        PlvList::ClosePopups(1);
        // The capture keeps the moves coming when the mouse leaves the window.
        SetCapture(window);
        SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
        return true;
    }
    if (!lineDrag.running)
        return false;
    if (message == WM_MOUSEMOVE) {
        // The captured mouse gets no WM_SETCURSOR: the drag keeps its own cursor.
        SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
        int dpi = PlvList::ListDpi();
        bool tiles = IconViewShown();
        int step = tiles ? PlvList::LeftTileHeight(dpi) : PlvList::RowHeight(dpi);
        int perStep = tiles ? 2 : 1;
        int steps = 0;
        if (step > 0) {
            // The division cuts toward zero, so half a step in the direction of the move rounds to
            // the nearest: at 24 pixels a step, 40 up gives 52 / 24 = 2, 40 down gives -2, and 8
            // gives 0.
            int half = step / 2;
            // Moving up adds rows; the count changes at half a step.
            steps = ((screen.y < lineDrag.startY ? half : -half) + lineDrag.startY - screen.y) / step;
        }
        // Counted from the start of the drag, not from the last move, so rounding doesn't add up.
        int n = RowsThatFit(steps * perStep + lineDrag.startCount);
        if (n != lineDrag.shownCount) {
            lineDrag.shownCount = n;
            (void)FillList(n);
            Relaid(folders);
            if (HWND main = PlvList::MainWindowHandle())
                PlvPayloads::PostCommand(main, PlvList::MsgListsChanged);
        }
        return true;
    }
    // Button up or the capture lost: the drag ends, and a changed count is kept.
    lineDrag.running = false;
    // ReleaseCapture sends WM_CAPTURECHANGED before it returns. The drag is already marked as
    // ended, so that message isn't taken for a second end.
    if (message == WM_LBUTTONUP && GetCapture() == window)
        ReleaseCapture();
    if (lineDrag.shownCount != lineDrag.startCount && !SetRowCount(lineDrag.shownCount))
        Warn(SizeNotSaved);
    return true;
}

void Refresh()
{
    (void)FillRightList();
    ListView& folders = PlvList::FoldersView;
    // The left rows are only refilled, never added here: a count of 0 means the list has none. A
    // running drag sets its own count and is left alone.
    if (!folders.hwnd || !folders.root || lineDrag.running || !IsShown() || recentRowCount == 0)
        return;
    if (FillList(RowsThatFit(RowCount())))
        Relaid(folders);
}

void OnActivate()
{
    Refresh();
}

bool RemoveFromPanel(const std::wstring& path)
{
    auto found = std::find_if(currentList.begin(), currentList.end(),
                              [&](const RecentItem& item) { return PlvText::EqualsNoCase(item.path, path); });
    if (found == currentList.end())
        return false;
    // Read before the erase, which makes the iterator invalid.
    uint64_t time = found->time;
    currentList.erase(found);
    // A refusal leaves the program out of view only until the watcher's next list.
    if (!HideItem(path, time))
        return false;
    PlvList::ClosePopups(1);
    Refresh();
    return true;
}

void ToggleIconView()
{
    if (!SetIconView(!IsIconView()))
        Warn(SettingNotSaved);
    ApplySettingChange();
}

void ToggleRightSide()
{
    if (!SetRightSide(!RightSide()))
        Warn(SettingNotSaved);
    ApplySettingChange();
}

void ApplySettingChange()
{
    ListView& folders = PlvList::FoldersView;
    if (!folders.hwnd)
        return;
    // Read before the rebuild and sent along, as rightWidth may have changed by the time the main
    // window handles the message.
    int before = rightWidth;
    PlvList::ClosePopups(1);
    PlvList::RebuildWindowsFolders();
    PlvList::Invalidate(folders);
    if (HWND main = PlvList::MainWindowHandle()) {
        PlvPayloads::PostCommand(main, PlvList::MsgListsChanged);
        PlvPayloads::PostCommand(main, PlvList::MsgRecentPlaceChanged, static_cast<WPARAM>(before));
    }
}

void SetShowFailure(ShowFailure show)
{
    showFailure = show;
}

void StartWatcher(bool on)
{
    StartWatcher(on, PlvList::FoldersView.hwnd);
}

// A second start while a watcher runs does nothing, even with another target; it has to be stopped
// first.
void StartWatcher(bool on, HWND target)
{
    if (on) {
        if (watcherThread)
            return;
        auto stop = std::make_shared<StopSignal>();
        if (!stop->event)
            return;
        auto start = std::make_unique<WatcherStart>();
        start->stop = stop;
        start->target = target;
        start->generation = ++watcherGeneration;
        start->builder = listBuilder;
        HANDLE thread = CreateThread(nullptr, 0, WatcherThread, start.get(), 0, nullptr);
        // The unique_ptr and the shared_ptr free everything made so far.
        if (!thread)
            return;
        // The thread owns the object now and may already have deleted it; release only lets go of
        // the pointer.
        start.release();
        watcherThread = thread;
        watcherStop = std::move(stop);
        watcherTarget = target;
        return;
    }
    if (!watcherThread)
        return;
    SetEvent(watcherStop->event);
    // A watcher still inside a build after the wait keeps its own share of the stop event, and
    // its late list carries a generation that no longer counts.
    WaitForSingleObject(watcherThread, StopWaitMs);
    // Closes the handle only; a thread that outlived the wait runs on to its own end.
    CloseHandle(watcherThread);
    watcherThread = nullptr;
    watcherStop.reset();
    watcherGeneration++;
    // Lists already waiting in the target's queue are dropped while the target is still known.
    PlvPayloads::Purge(watcherTarget, PlvList::MsgRecentList);
    watcherTarget = nullptr;
    currentList.clear();
}

bool WatcherRunning()
{
    return watcherThread != nullptr;
}

void SetListBuilder(ListBuilder builder)
{
    listBuilder = builder;
}

} // namespace PlvRecent
