#include "listview/LeftPanelList.h"

#include "base/App.h"
#include "base/FileReads.h"
#include "base/Lang.h"
#include "base/Log.h"
#include "base/Payloads.h"
#include "base/Text.h"
#include "launch/Launch.h"
#include "launch/shell/Apps.h"
#include "listview/FolderView.h"
#include "listview/Icons.h"
#include "listview/LeftPanel.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "listview/Scroll.h"
#include "listview/Tiles.h"
#include "panels/Collections.h"
#include "panels/Tabs.h"
#include "panels/WinFolders.h"
#include "programs/Arrange.h"
#include "programs/ProgramsView.h"
#include "widgets/Room.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace PlvLeftPanel {

namespace {

using PlvLeftUser::Row;
using PlvList::ItemsView;

const wchar_t RowsNotSaved[] = L"The left panel could not be saved in the registry; nothing was changed.";

ListItem rootItem;
std::vector<ListItem> rowItems;
// The row indices the list shows, ascending as the fitting gives them; past the stored rows, the empty
// slots below them.
std::vector<int32_t> shownIndices;
int32_t rowItemCount = 0;
ShowFailure showFailure = nullptr;

void Fail(const wchar_t* text)
{
    ShowText(text, MB_ICONWARNING);
}

// What a worker found of a row's path: whether it is surely gone, and its own icon (-1: the icon of its
// kind), with the rebuild it was asked for.
struct RowLook {
    int32_t icon = -1;
    bool missing = false;
    uint32_t rebuild = 0;
};

// The looks at the rows' files, by lower-cased path. The UI thread never looks at a row's file or
// drive: a drive may be asleep, removed or on the network, and the menu holds thousands of rows. A row
// shows as present with the icon of its kind until its look comes, as a repaint; every rebuild asks
// again (a file may have gone, come back or changed its icon), the last look shown meanwhile.
std::unordered_map<std::wstring, RowLook> knownLooks;
uint32_t rebuildCount = 0;
std::unordered_set<std::wstring> wantedKeys;
std::vector<std::wstring> wantedLooks;
std::function<void()> looksArrived;
// Where each path's rows are, by lower-cased path, so that a look reaches its rows without a walk
// over all of them.
std::unordered_map<std::wstring, std::vector<int32_t>> slotsByPath;

// The worker that looks: one path at a time, told to stop between paths, handing on what it found
// in batches so that the rows shown first change first.
struct LookFetch {
    HWND target = nullptr;
    std::vector<std::wstring> paths;
    std::shared_ptr<std::atomic<bool>> stop;
};
HANDLE fetchThread = nullptr;
std::shared_ptr<std::atomic<bool>> fetchStop;
constexpr size_t LooksPerBatch = 256;
constexpr ULONGLONG BatchEveryMs = 250;

// What a worker learnt of the drives in one fetch: a drive's type is asked once, as every ask may
// be a call to another process, and a drive that did not answer in its time is given up.
struct DriveFacts {
    std::wstring dead;
    std::unordered_map<wchar_t, UINT> types;
};

// The type of the path's drive, asked once a fetch through a bounded reader; false for a path without
// a drive letter, or whose drive did not answer in its time (given up for the rest of the fetch).
bool DriveTypeOf(const std::wstring& path, DriveFacts& drives, UINT& type)
{
    if (path.size() < 3 || path[1] != L':' || PathIsUNCW(path.c_str()))
        return false;
    const wchar_t letter = static_cast<wchar_t>(towupper(path[0]));
    if (drives.dead.find(letter) != std::wstring::npos)
        return false;
    auto known = drives.types.find(letter);
    if (known == drives.types.end()) {
        const std::wstring root = {letter, L':', L'\\'};
        auto asked = std::make_shared<UINT>(DRIVE_UNKNOWN);
        if (!PlvFileReads::Run(root, [root, asked] { *asked = GetDriveTypeW(root.c_str()); })) {
            drives.dead += letter;
            return false;
        }
        known = drives.types.emplace(letter, *asked).first;
    }
    type = known->second;
    return true;
}

// One path's look, on the worker. The file system is asked through a bounded reader: a drive that
// does not answer in its time is given up for the rest of the fetch, its rows counted as present.
RowLook LookAt(const std::wstring& path, DriveFacts& drives)
{
    RowLook look;
    if (PlvApps::IsAppsFolderName(path)) {
        look.icon = PlvApps::AppIconIndex(path);
        return look;
    }
    UINT type = DRIVE_UNKNOWN;
    if (!DriveTypeOf(path, drives, type))
        return look;
    bool answered = true;
    look.missing = PlvLeftUser::PathIsMissingWithin(path, type, &answered);
    if (!answered) {
        drives.dead += static_cast<wchar_t>(towupper(path[0]));
        return look;
    }
    // Only a file on a local fixed or RAM drive is asked for its own icon; removable, network and UNC
    // paths never wake a drive for a picture.
    if (!look.missing && (type == DRIVE_FIXED || type == DRIVE_RAMDISK))
        look.icon = ProgramsView::EntryIcon(path);
    return look;
}

DWORD WINAPI FetchLooks(void* parameter)
{
    std::unique_ptr<LookFetch> fetch(static_cast<LookFetch*>(parameter));
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    DriveFacts drives;
    auto found = std::make_unique<RowLooks>();
    const ULONGLONG began = GetTickCount64();
    ULONGLONG posted = began;
    size_t looked = 0, missing = 0;
    for (const std::wstring& path : fetch->paths) {
        if (fetch->stop->load())
            break;
        const RowLook look = LookAt(path, drives);
        looked++;
        missing += look.missing ? 1 : 0;
        found->paths.push_back(path);
        found->icons.push_back(look.icon);
        found->missing.push_back(look.missing);
        if (found->paths.size() >= LooksPerBatch || GetTickCount64() - posted >= BatchEveryMs) {
            // A list that is gone refuses the post, which frees the looks; the rest are of no use then.
            if (!PlvPayloads::Post(fetch->target, PlvList::MsgRowIcons, 0, std::move(found)))
                break;
            found = std::make_unique<RowLooks>();
            posted = GetTickCount64();
        }
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    PlvLog::Print("menu", "left panel: looked at %d of %d paths in %llu ms, %d missing", static_cast<int>(looked),
                  static_cast<int>(fetch->paths.size()), GetTickCount64() - began, static_cast<int>(missing));
    // The last batch tells the list that the worker has ended (wParam 1), also when it is empty.
    (void)PlvPayloads::Post(fetch->target, PlvList::MsgRowIcons, 1, std::move(found));
    return 0;
}

// Starts the worker on the looks wanted, unless one is running (its end starts the next).
void FetchWanted()
{
    if (fetchThread || wantedLooks.empty() || !ItemsView.hwnd)
        return;
    auto fetch = std::make_unique<LookFetch>();
    fetch->target = ItemsView.hwnd;
    fetch->paths.swap(wantedLooks);
    fetch->stop = fetchStop = std::make_shared<std::atomic<bool>>(false);
    fetchThread = CreateThread(nullptr, 0, FetchLooks, fetch.get(), 0, nullptr);
    if (fetchThread) {
        fetch.release();
    } else {
        PlvLog::Print("menu", "left panel: no thread for the rows' looks");
        wantedLooks.swap(fetch->paths);
    }
}

// The look last found for the path, null when none was; a path not looked at since the last rebuild
// is wanted.
const RowLook* KnownLook(const std::wstring& path)
{
    std::wstring key = PlvText::ToLower(path);
    auto known = knownLooks.find(key);
    const bool fresh = known != knownLooks.end() && known->second.rebuild == rebuildCount;
    if (!fresh && wantedKeys.insert(key).second)
        wantedLooks.push_back(path);
    return known == knownLooks.end() ? nullptr : &known->second;
}

int32_t IconFor(const Row& row, const RowLook* look)
{
    if (look && look->icon >= 0)
        return look->icon;
    // A packaged app has no file: its icon comes with its look.
    if (PlvApps::IsAppsFolderName(row.path))
        return -1;
    return ProgramsView::TypeIcon(row.path, row.kind == PlvLeftUser::RowFolder);
}

void HideTip()
{
    if (HWND tip = PlvList::ListTooltip())
        SendMessageW(tip, TTM_POP, 0, 0);
    if (ItemsView.hwnd)
        KillTimer(ItemsView.hwnd, PlvList::TimerHover);
}

void Tell()
{
    if (HWND main = PlvList::MainWindowHandle())
        PlvPayloads::PostCommand(main, PlvList::MsgLeftPanelChanged);
}

// The list position showing the row index; -1 for none.
int32_t PositionOf(int32_t slot)
{
    auto at = std::lower_bound(shownIndices.begin(), shownIndices.end(), slot);
    return at == shownIndices.end() || *at != slot ? -1 : static_cast<int32_t>(at - shownIndices.begin());
}

// The stored file or folder row that the list shows at the position; null for any other.
const Row* FileOrFolderRowAt(int position)
{
    if (position < 0 || position >= rowItemCount || static_cast<size_t>(position) >= shownIndices.size())
        return nullptr;
    const int32_t slot = shownIndices[static_cast<size_t>(position)];
    const std::vector<Row>& rows = PlvLeftUser::ReadRows();
    if (slot < 0 || static_cast<size_t>(slot) >= rows.size())
        return nullptr;
    const Row& row = rows[static_cast<size_t>(slot)];
    return PlvLeftUser::IsFileOrFolder(row) ? &row : nullptr;
}

// The edit sequence: write, undo bookkeeping, rebuild, scroll the slot into view, tell the main
// window. False (with one box) when the registry refused; nothing in memory changes then.
bool Commit(const std::vector<Row>& rows, const std::vector<Row>* before, int32_t scrollSlot)
{
    // The user's rows take room from the left widgets: an edit that leaves one undrawn however tall
    // the window grows is refused, the rows put back as they were.
    const std::vector<Row> was = PlvLeftUser::ReadRows();
    PlvWidgets::RoomChange change;
    change.make = [&] { return PlvLeftUser::WriteRows(rows); };
    change.undo = [&] { return PlvLeftUser::WriteRows(was); };
    switch (PlvWidgets::ChangeWithRoom(change)) {
    case PlvWidgets::RoomOutcome::NotMade:
        Fail(RowsNotSaved);
        return false;
    case PlvWidgets::RoomOutcome::Refused:
        return false;
    default:
        // Kept; or the rows could not be put back, which the box said: the edit stands, and the widget
        // is reached from the menus.
        break;
    }
    if (before)
        PlvLeftUser::KeepUndo(*before);
    else
        PlvLeftUser::ForgetUndo();
    // Undo Last Move undoes the latest move only: a snapshot of another store is older.
    PlvTabs::ForgetUndo();
    PlvArrange::ForgetOrderUndo();
    Rebuild();
    if (scrollSlot >= 0 && ItemsView.hwnd) {
        int32_t position = PositionOf(scrollSlot);
        if (position >= 0)
            PlvList::ScrollIntoView(ItemsView, position);
    }
    Tell();
    return true;
}

} // namespace

void SetShowFailure(ShowFailure show)
{
    showFailure = show;
}

void ShowText(const wchar_t* text, UINT icon)
{
    if (showFailure) {
        showFailure(text);
        return;
    }
    MessageBoxW(PlvList::MainWindowHandle(), PlvLang::Translate(text), PlvApp::ProductName, icon);
}

int32_t RowItemCount()
{
    return rowItemCount;
}

void ReportFailure(const wchar_t* text)
{
    Fail(text);
}

bool CommitRows(const std::vector<Row>& rows, int32_t scrollSlot)
{
    return Commit(rows, nullptr, scrollSlot);
}

bool CommitMovedRows(const std::vector<Row>& rows, const std::vector<Row>& before, int32_t scrollSlot)
{
    return Commit(rows, &before, scrollSlot);
}

int32_t RowIconIndex(const Row& row)
{
    if (!PlvLeftUser::IsFileOrFolder(row))
        return -1;
    const int32_t icon = IconFor(row, KnownLook(row.path));
    FetchWanted();
    return icon;
}

bool RowIsMissing(const Row& row)
{
    if (!PlvLeftUser::IsFileOrFolder(row))
        return false;
    const RowLook* look = KnownLook(row.path);
    FetchWanted();
    return look && look->missing;
}

void SetLooksArrived(std::function<void()> arrived)
{
    looksArrived = std::move(arrived);
}

void TakeRowLooks(HWND window, WPARAM wParam, LPARAM lParam)
{
    std::unique_ptr<RowLooks> found = PlvPayloads::Take<RowLooks>(window, PlvList::MsgRowIcons, lParam);
    if (!found)
        return;
    const bool ended = wParam == 1;
    if (ended && fetchThread) {
        CloseHandle(fetchThread);
        fetchThread = nullptr;
    }
    const std::vector<Row>& rows = PlvLeftUser::ReadRows();
    bool changed = false;
    for (size_t i = 0; i < found->paths.size() && i < found->icons.size() && i < found->missing.size(); i++) {
        std::wstring key = PlvText::ToLower(found->paths[i]);
        wantedKeys.erase(key);
        RowLook& look = knownLooks[key];
        look = {found->icons[i], found->missing[i], rebuildCount};
        auto slots = slotsByPath.find(key);
        if (slots == slotsByPath.end())
            continue;
        for (int32_t slot : slots->second) {
            if (static_cast<size_t>(slot) >= rowItems.size() || static_cast<size_t>(slot) >= rows.size())
                continue;
            const int32_t icon = IconFor(rows[static_cast<size_t>(slot)], &look);
            ListItem* items[] = {&rowItems[static_cast<size_t>(slot)], nullptr};
            const int32_t position = PositionOf(slot);
            if (position >= 0 && static_cast<size_t>(position) < rootItem.children.size())
                items[1] = &rootItem.children[static_cast<size_t>(position)];
            for (ListItem* item : items) {
                if (item && (item->iconIndex != icon || item->isMissing != look.missing)) {
                    item->iconIndex = icon;
                    item->isMissing = look.missing;
                    changed = true;
                }
            }
        }
    }
    if (changed)
        PlvList::Invalidate(ItemsView);
    if (looksArrived)
        looksArrived();
    if (ended)
        FetchWanted();
}

void StopIconFetch()
{
    if (fetchStop)
        fetchStop->store(true);
    if (fetchThread) {
        // A file it waits on is given up within its reader's limit; a shell call that never returns
        // keeps the thread, whose post then finds no window.
        WaitForSingleObject(fetchThread, 2 * PlvFileReads::ReadLimitMs + 1000);
        CloseHandle(fetchThread);
        fetchThread = nullptr;
    }
    wantedLooks.clear();
    wantedKeys.clear();
}

bool LooksPending()
{
    return fetchThread || !wantedKeys.empty();
}

ListItem ItemForRow(const Row& row)
{
    ListItem item;
    switch (row.kind) {
    case PlvLeftUser::RowSpace:
        item.kind = KindSpace;
        break;
    case PlvLeftUser::RowSmallSpace:
        item.kind = KindSmallSpace;
        break;
    case PlvLeftUser::RowLine:
        item.kind = KindLine;
        break;
    case PlvLeftUser::RowCollection:
        item.kind = KindCollection;
        item.collectionId = row.path;
        item.name = PlvCollections::NameOf(row.path);
        if (item.name.empty())
            item.name = row.name;
        break;
    default: {
        item.name = row.name;
        item.path = row.path;
        item.isFolder = item.isShellFolder = row.kind == PlvLeftUser::RowFolder;
        const RowLook* look = KnownLook(row.path);
        item.isMissing = look && look->missing;
        item.iconIndex = IconFor(row, look);
        break;
    }
    }
    return item;
}

const std::vector<ListItem>& RowItems()
{
    return rowItems;
}

const std::vector<int32_t>& ShownIndices()
{
    return shownIndices;
}

void Rebuild()
{
    if (PlvList::CascadeRoot == &ItemsView)
        PlvList::ClosePopups(1);
    HideTip();
    PlvList::SavedSelection kept = PlvList::SaveSelection(ItemsView);
    rootItem = ListItem();
    rootItem.name = L"Left panel entries";
    rootItem.isFolder = true;
    rowItems.clear();
    slotsByPath.clear();
    // Each rebuild looks at the files afresh: the looks of a worker still running are of the rows
    // before, so it stops and the next starts on these.
    rebuildCount++;
    wantedKeys.clear();
    wantedLooks.clear();
    if (fetchStop)
        fetchStop->store(true);
    const std::vector<Row>& rows = PlvLeftUser::ReadRows();
    rowItems.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); i++) {
        rowItems.push_back(ItemForRow(rows[i]));
        if (PlvLeftUser::IsFileOrFolder(rows[i]))
            slotsByPath[PlvText::ToLower(rows[i].path)].push_back(static_cast<int32_t>(i));
    }
    FetchWanted();
    rootItem.children = rowItems;
    rowItemCount = static_cast<int32_t>(rowItems.size());
    shownIndices.clear();
    for (int32_t i = 0; i < rowItemCount; i++)
        shownIndices.push_back(i);
    ItemsView.root = &rootItem;
    ItemsView.hoverRow = ItemsView.openRow = ItemsView.keyboardRow = -1;
    Relayout();
    PlvList::RestoreSelection(ItemsView, kept);
    PlvList::Invalidate(ItemsView);
    if (PlvList::SearchResultsShown())
        PlvList::FillSearchResults();
}

void Relayout()
{
    if (!ItemsView.hwnd)
        return;
    RECT client = {};
    GetClientRect(ItemsView.hwnd, &client);
    int margin = PlvList::ViewMargin(ItemsView);
    std::vector<int32_t> shown =
        ProgramsView::UserShown(PlvLeftUser::ReadRows(), client.bottom - 2 * margin,
                                std::max(0, static_cast<int>(client.right) - 2 * margin),
                                static_cast<unsigned>(PlvList::ListDpi()));
    if (shown != shownIndices) {
        PlvList::ClosePopups(1);
        PlvList::SavedSelection kept = PlvList::SaveSelection(ItemsView);
        // Contents that a pop-up already read stay with their row.
        for (size_t i = 0; i < static_cast<size_t>(rowItemCount) && i < rootItem.children.size() &&
                           i < shownIndices.size();
             i++) {
            int32_t slot = shownIndices[i];
            if (rootItem.children[i].childrenRead && slot >= 0 && static_cast<size_t>(slot) < rowItems.size())
                rowItems[static_cast<size_t>(slot)] = rootItem.children[i];
        }
        HideTip();
        shownIndices = shown;
        rootItem.children.clear();
        rowItemCount = 0;
        for (int32_t slot : shownIndices) {
            if (slot >= 0 && static_cast<size_t>(slot) < rowItems.size()) {
                rootItem.children.push_back(rowItems[static_cast<size_t>(slot)]);
                rowItemCount++;
            } else {
                ListItem space;
                space.kind = KindSpace;
                rootItem.children.push_back(std::move(space));
            }
        }
        ItemsView.hoverRow = ItemsView.openRow = -1;
        PlvList::LayoutSingleColumn(ItemsView);
        PlvList::RestoreSelection(ItemsView, kept);
        return;
    }
    PlvList::LayoutSingleColumn(ItemsView);
}

void Forget()
{
    rootItem = ListItem();
    rowItems.clear();
    shownIndices.clear();
    rowItemCount = 0;
    slotsByPath.clear();
}

bool EditRow(int command, int32_t slot)
{
    std::vector<Row> rows = PlvLeftUser::ReadRows();
    bool edited = command == 2 ? PlvLeftUser::ClearRow(rows, slot)
                  : command == 6 ? PlvLeftUser::RemoveSpace(rows, slot)
                                 : false;
    return edited && Commit(rows, nullptr, -1);
}

bool TryPutRowAt(const Row& row, int32_t slot)
{
    std::vector<Row> rows = PlvLeftUser::ReadRows();
    if (slot < 0)
        slot = PlvLeftUser::LastFreeSlot(rows, shownIndices);
    return PlvLeftUser::PutRow(rows, slot, row) && Commit(rows, nullptr, slot);
}

void PutRowAt(const Row& row, int32_t slot)
{
    // The failure box has already been shown when the write was refused.
    (void)TryPutRowAt(row, slot);
}

void InsertLine(int32_t slot, bool after)
{
    std::vector<Row> rows = PlvLeftUser::ReadRows();
    int32_t final = -1;
    PlvLeftUser::DropPlace place{slot, after ? PlvLeftUser::MarkAfter : PlvLeftUser::MarkBefore};
    if (PlvLeftUser::MoveRow(rows, -1, Row{PlvLeftUser::RowLine, {}, {}}, place, &final) == 2)
        (void)Commit(rows, nullptr, final);
}

void AddPath(const std::wstring& path, bool isFolder)
{
    PutRowAt(PlvLeftUser::RowForPath(path, isFolder), -1);
}

bool PlaceRow(const Row& row)
{
    return PlvLeftUser::HasTarget(row) && TryPutRowAt(row, -1);
}

bool SaveRows(const std::vector<Row>& rows)
{
    if (!PlvLeftUser::WriteRows(rows))
        return false;
    Rebuild();
    Tell();
    return true;
}

bool UndoLastMove()
{
    std::vector<Row> rows;
    if (!PlvLeftUser::TakeUndo(rows))
        return false;
    // A refused write keeps the snapshot for another try.
    return Commit(rows, nullptr, -1);
}

bool MoveSelectedByKey(bool up)
{
    if (PlvList::KeyboardList != &ItemsView || ItemsView.keyboardRow < 0 ||
        static_cast<size_t>(ItemsView.keyboardRow) >= shownIndices.size())
        return false;
    PlvList::StopHoverTimers();
    int32_t from = shownIndices[static_cast<size_t>(ItemsView.keyboardRow)];
    int32_t to = PlvLeftUser::NeighbourIndex(shownIndices, from, up);
    if (to < 0 || PlvLeftUser::IsLocked())
        return true;
    std::vector<Row> before = PlvLeftUser::ReadRows();
    std::vector<Row> rows = before;
    if (!PlvLeftUser::SwapRows(rows, from, to) || !Commit(rows, &before, to))
        return true;
    int32_t position = PositionOf(to);
    if (position >= 0)
        PlvList::SetFocusRow(&ItemsView, position);
    return true;
}

bool RemoveMovedSource(const MovedSource& source)
{
    if (source.rowIndex >= 0) {
        const std::vector<Row>& rows = PlvLeftUser::ReadRows();
        if (static_cast<size_t>(source.rowIndex) >= rows.size())
            return true;
        const Row& row = rows[static_cast<size_t>(source.rowIndex)];
        if (!PlvLeftUser::HasTarget(row) || row.path != source.rowPath)
            return true; // the slot changed meanwhile: nothing of the source is left there
        return EditRow(2, source.rowIndex);
    }
    if (!source.collectionId.empty() && PlvCollections::RemoveItem(source.collectionId, source.itemPath) > 2) {
        Fail(L"The collection could not be changed in the registry; nothing was changed.");
        return false;
    }
    return true;
}

std::wstring RowPathAt(const ListView& view, int position)
{
    const std::vector<ListItem>& rows = PlvList::Rows(view);
    if (position < 0 || static_cast<size_t>(position) >= rows.size())
        return {};
    if (&view == &ItemsView) {
        const Row* row = FileOrFolderRowAt(position);
        return row ? row->path : std::wstring();
    }
    const ListItem& item = rows[static_cast<size_t>(position)];
    return PlvList::IsSpecialRow(item) ? std::wstring() : item.path;
}

void RemoveWindowsFolder(const std::wstring& id)
{
    if (!PlvWinFolders::RemoveId(id)) {
        Fail(RowsNotSaved);
        return;
    }
    PlvList::RefreshWindowsFolders();
}

void DrawIconAt(HDC dc, int iconIndex, int x, int y, int size)
{
    if (iconIndex < 0 || size <= 0)
        return;
    if (HICON icon = PlvList::CachedIcon(iconIndex, size))
        DrawIconEx(dc, x, y, icon, size, size, 0, nullptr, DI_NORMAL);
}

void OpenRow(const Row& row, bool keepOpen)
{
    if (!PlvLeftUser::IsFileOrFolder(row))
        return;
    PlvList::ClosePopups(1);
    if (row.kind == PlvLeftUser::RowFolder) {
        ProgramsView::OpenFolderView(ItemForRow(row));
        return;
    }
    ListItem item;
    item.name = row.name;
    item.path = row.path;
    (void)PlvLaunch::StartItem(item, keepOpen, false);
}

bool OpenRowAt(int position, bool keepOpen)
{
    const Row* stored = FileOrFolderRowAt(position);
    if (!stored)
        return false;
    // A copy: opening may rebuild the rows it came from.
    const Row row = *stored;
    OpenRow(row, keepOpen);
    return true;
}

} // namespace PlvLeftPanel
