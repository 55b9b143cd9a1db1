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
#include <memory>
#include <unordered_map>

namespace PlvLeftPanel {

namespace {

using PlvLeftUser::Row;
using PlvList::ItemsView;

const wchar_t RowsNotSaved[] = L"The left panel could not be saved in the registry; nothing was changed.";

ListItem rootItem;
std::vector<ListItem> rowItems;
std::vector<int32_t> shownIndices;
int32_t rowItemCount = 0;
ShowFailure showFailure = nullptr;

void Fail(const wchar_t* text)
{
    ShowText(text, MB_ICONWARNING);
}

// A path on a local fixed or RAM drive that is there: only such a path is asked on disk for its
// icon; removable, network and UNC paths never wake a drive.
bool AskDisk(const std::wstring& path, bool missing)
{
    if (missing || path.size() < 3 || path[1] != L':' || PathIsUNCW(path.c_str()))
        return false;
    wchar_t root[] = {path[0], L':', L'\\', 0};
    UINT type = GetDriveTypeW(root);
    return type == DRIVE_FIXED || type == DRIVE_RAMDISK;
}

// The icons of the rows' files as a worker found them, by lower-cased path: asking the shell about a
// file may cost it a decode of the file's icon source, or a wait on the file, neither of which the UI
// thread may take. A row shows the icon of its kind until its own comes.
std::unordered_map<std::wstring, int32_t> knownIcons;
std::vector<std::wstring> wantedIcons;
std::function<void()> iconsArrived;

// The worker that finds them: one at a time, told to stop between files.
struct IconFetch {
    HWND target = nullptr;
    std::vector<std::wstring> paths;
    std::shared_ptr<std::atomic<bool>> stop;
};
HANDLE fetchThread = nullptr;
std::shared_ptr<std::atomic<bool>> fetchStop;

DWORD WINAPI FetchIcons(void* parameter)
{
    std::unique_ptr<IconFetch> fetch(static_cast<IconFetch*>(parameter));
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    auto found = std::make_unique<RowIcons>();
    for (const std::wstring& path : fetch->paths) {
        if (fetch->stop->load())
            break;
        found->paths.push_back(path);
        found->icons.push_back(ProgramsView::EntryIcon(path));
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    // A list that is gone refuses the post, which frees the icons.
    (void)PlvPayloads::Post(fetch->target, PlvList::MsgRowIcons, 0, std::move(found));
    return 0;
}

// Starts the worker on the icons wanted, unless one is running (its arrival starts the next).
void FetchWanted()
{
    if (fetchThread || wantedIcons.empty() || !ItemsView.hwnd)
        return;
    auto fetch = std::make_unique<IconFetch>();
    fetch->target = ItemsView.hwnd;
    fetch->paths.swap(wantedIcons);
    fetch->stop = fetchStop = std::make_shared<std::atomic<bool>>(false);
    fetchThread = CreateThread(nullptr, 0, FetchIcons, fetch.get(), 0, nullptr);
    if (fetchThread)
        fetch.release();
    else
        PlvLog::Print("menu", "left panel: no thread for the rows' icons");
}

int32_t IconFor(const Row& row, bool missing)
{
    if (PlvApps::IsAppsFolderName(row.path))
        return PlvApps::AppIconIndex(row.path);
    bool folder = row.kind == PlvLeftUser::RowFolder;
    DWORD attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    if (AskDisk(row.path, missing)) {
        auto known = knownIcons.find(PlvText::ToLower(row.path));
        if (known != knownIcons.end() && known->second >= 0)
            return known->second;
        // A file the worker found no icon for keeps the icon of its kind.
        if (known == knownIcons.end() &&
            std::find(wantedIcons.begin(), wantedIcons.end(), row.path) == wantedIcons.end())
            wantedIcons.push_back(row.path);
    }
    SHFILEINFOW info = {};
    if (SHGetFileInfoW(row.path.c_str(), attributes, &info, sizeof(info),
                       SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES))
        return info.iIcon;
    return -1;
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

int32_t PositionOf(int32_t slot)
{
    auto at = std::find(shownIndices.begin(), shownIndices.end(), slot);
    return at == shownIndices.end() ? -1 : static_cast<int32_t>(at - shownIndices.begin());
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
    const int32_t icon = IconFor(row, PlvLeftUser::PathIsMissing(row.path));
    FetchWanted();
    return icon;
}

void SetIconsArrived(std::function<void()> arrived)
{
    iconsArrived = std::move(arrived);
}

void TakeRowIcons(HWND window, LPARAM lParam)
{
    std::unique_ptr<RowIcons> found = PlvPayloads::Take<RowIcons>(window, PlvList::MsgRowIcons, lParam);
    if (!found)
        return;
    if (fetchThread) {
        CloseHandle(fetchThread);
        fetchThread = nullptr;
    }
    bool changed = false;
    for (size_t i = 0; i < found->paths.size() && i < found->icons.size(); i++) {
        const int32_t icon = found->icons[i];
        knownIcons[PlvText::ToLower(found->paths[i])] = icon;
        for (std::vector<ListItem>* items : {&rowItems, &rootItem.children}) {
            for (ListItem& item : *items) {
                if (icon >= 0 && item.iconIndex != icon && PlvText::EqualsNoCase(item.path, found->paths[i])) {
                    item.iconIndex = icon;
                    changed = true;
                }
            }
        }
    }
    if (changed)
        PlvList::Invalidate(ItemsView);
    if (iconsArrived)
        iconsArrived();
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
    wantedIcons.clear();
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
    default:
        item.name = row.name;
        item.path = row.path;
        item.isFolder = item.isShellFolder = row.kind == PlvLeftUser::RowFolder;
        item.isMissing = PlvLeftUser::PathIsMissing(row.path);
        item.iconIndex = IconFor(row, item.isMissing);
        break;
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
    // Each rebuild asks for the files' icons afresh: a file may have changed its own.
    knownIcons.clear();
    for (const Row& row : PlvLeftUser::ReadRows())
        rowItems.push_back(ItemForRow(row));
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
