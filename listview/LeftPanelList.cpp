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
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace PlvLeftPanel {

namespace {

using PlvLeftUser::Row;
using PlvList::ItemsView;

const wchar_t RowsNotSaved[] = L"The left panel could not be saved in the registry; nothing was changed.";

// The rows the list shows when fitted to its window; without a window the list shows rowsRoot itself.
ListItem rootItem;
// The items of the stored rows, by slot, as the children of a root of their own. The search's index
// points into them and a worker folds their names, so a rebuild makes a new root rather than change
// this one; the window's thread changes only their looks and what a pop-up read into a folder row,
// which neither the fold nor the looks' worker reads.
std::shared_ptr<ListItem> rowsRoot = std::make_shared<ListItem>();
// The row indices the list shows, ascending as the fitting gives them; past the stored rows, the empty
// slots below them.
std::vector<int32_t> shownIndices;
// What the fitting gave for shownIndices: the plan it came from, the candidates hidden and the slots added.
struct FittedAt {
    uint32_t plan = 0; // none: plans are counted from 1
    size_t hidden = 0;
    int32_t slots = 0;
    bool operator==(const FittedAt&) const = default;
};
FittedAt shownFit;
// Changed with every set of rows the list shows, so that its layout keeps the tops it made for the same.
uint64_t rowsStamp = 0;
int32_t rowItemCount = 0;
ShowFailure showFailure = nullptr;

void Fail(const wchar_t* text)
{
    ShowText(text, MB_ICONWARNING);
}

// What a worker found of a path: whether it is surely gone and its own icon (-1: the icon of its
// kind), with the rebuild whose pass found it; and the first row that holds the path.
struct PathLook {
    int32_t icon = -1;
    uint32_t rebuild = 0;
    int32_t slot = -1; // -1: a path of no row (a bottom panel entry's)
    bool known = false;
    bool missing = false;
    bool wanted = false; // asked for and not arrived
};

// Paths compare as the file system does, case ignored, without a lower-cased copy of each.
struct FoldedHash {
    size_t operator()(std::wstring_view text) const noexcept
    {
        uint64_t hash = 1469598103934665603ull;
        for (wchar_t c : text) {
            hash ^= static_cast<uint64_t>(std::towlower(c));
            hash *= 1099511628211ull;
        }
        return static_cast<size_t>(hash);
    }
};
struct FoldedEqual {
    bool operator()(std::wstring_view a, std::wstring_view b) const noexcept
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); i++) {
            if (a[i] != b[i] && std::towlower(a[i]) != std::towlower(b[i]))
                return false;
        }
        return true;
    }
};

// The looks at the rows' files, one per path. The UI thread never looks at a row's file or drive: a
// drive may be asleep, removed or on the network, and the menu holds thousands of rows. A row shows as
// present with the icon of its kind until its look comes, as a repaint; every rebuild asks again (a
// file may have gone, come back or changed its icon), the last look shown meanwhile. A row's path is
// its key where the row item holds it; the paths of no row are kept in otherPaths.
using LookMap = std::unordered_map<std::wstring_view, PathLook, FoldedHash, FoldedEqual>;
LookMap looks;
std::deque<std::wstring> otherPaths;
// The other rows of a path that more than one row holds, by the first one's slot.
std::unordered_map<int32_t, std::vector<int32_t>> moreSlots;
uint32_t rebuildCount = 0;
// Asked for and not handed to a worker yet: rows by slot, other paths by themselves.
std::vector<int32_t> wantedSlots;
std::vector<std::wstring> wantedOthers;
std::function<void()> looksArrived;

// The worker that looks: one path at a time, told to stop between paths, handing on what it found
// in batches so that the rows shown first change first. It reads the rows' paths from the items it
// shares and owns the other paths.
struct LookFetch {
    HWND target = nullptr;
    uint32_t rebuild = 0;
    std::shared_ptr<const ListItem> rows;
    std::vector<int32_t> slots;
    std::vector<std::wstring> others;
    std::shared_ptr<std::atomic<int>> stop;
};
// What a fetch is told: go on, stop and say so (the rows changed), stop and say nothing (the list goes).
constexpr int FetchGoOn = 0, FetchStopAndTell = 1, FetchStopQuietly = 2;
HANDLE fetchThread = nullptr;
std::shared_ptr<std::atomic<int>> fetchStop;
constexpr size_t LooksPerBatch = 256;
constexpr ULONGLONG BatchEveryMs = 250;

// What a worker learnt of the drives in one fetch: a drive's type is asked once, as every ask may
// be a call to another process; a drive that did not answer in its time is given up.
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

// One path's look, on the worker. The file system is asked through a bounded reader. A path that does
// not answer in its time stays not known (present, the icon of its kind) and its drive's other rows
// are still looked at: one slow or hung file says nothing of the rest. Only when the drive's root does
// not answer either is the drive given up for the rest of the fetch, so that a drive that hangs costs
// the pass two waits rather than one for each of its rows.
PathLook LookAt(const std::wstring& path, DriveFacts& drives)
{
    PathLook look;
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
        const wchar_t letter = static_cast<wchar_t>(towupper(path[0]));
        const std::wstring root = {letter, L':', L'\\'};
        if (!PlvFileReads::Run(root, [root] { (void)GetFileAttributesW(root.c_str()); }))
            drives.dead += letter;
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
    found->rebuild = fetch->rebuild;
    const ULONGLONG began = GetTickCount64();
    ULONGLONG posted = began;
    const size_t asked = fetch->slots.size() + fetch->others.size();
    size_t looked = 0, missing = 0;
    bool gone = false;
    for (size_t i = 0; i < asked && !gone; i++) {
        if (fetch->stop->load() != FetchGoOn)
            break;
        const bool row = i < fetch->slots.size();
        const std::wstring& path = row ? fetch->rows->children[static_cast<size_t>(fetch->slots[i])].path
                                       : fetch->others[i - fetch->slots.size()];
        const PathLook look = LookAt(path, drives);
        looked++;
        missing += look.missing ? 1 : 0;
        if (row)
            found->rows.push_back({fetch->slots[i], {look.icon, look.missing}});
        else
            found->others.push_back({path, {look.icon, look.missing}});
        if (found->rows.size() + found->others.size() >= LooksPerBatch || GetTickCount64() - posted >= BatchEveryMs) {
            // A list that is gone refuses the post, which frees the looks; the rest are of no use then.
            gone = !PlvPayloads::Post(fetch->target, PlvList::MsgRowIcons, 0, std::move(found));
            found = std::make_unique<RowLooks>();
            found->rebuild = fetch->rebuild;
            posted = GetTickCount64();
        }
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    PlvLog::Print("menu", "left panel: looked at %d of %d paths in %llu ms, %d missing", static_cast<int>(looked),
                  static_cast<int>(asked), GetTickCount64() - began, static_cast<int>(missing));
    // The last batch tells the list that the worker has ended (wParam 1), also when it is empty; a list
    // going away is told nothing.
    if (!gone && fetch->stop->load() != FetchStopQuietly)
        (void)PlvPayloads::Post(fetch->target, PlvList::MsgRowIcons, 1, std::move(found));
    return 0;
}

// Starts the worker on the looks wanted, unless one is running (its end starts the next).
void FetchWanted()
{
    if (fetchThread || (wantedSlots.empty() && wantedOthers.empty()) || !ItemsView.hwnd)
        return;
    auto fetch = std::make_unique<LookFetch>();
    fetch->target = ItemsView.hwnd;
    fetch->rebuild = rebuildCount;
    fetch->rows = rowsRoot;
    fetch->slots.swap(wantedSlots);
    fetch->others.swap(wantedOthers);
    fetch->stop = fetchStop = std::make_shared<std::atomic<int>>(FetchGoOn);
    fetchThread = CreateThread(nullptr, 0, FetchLooks, fetch.get(), 0, nullptr);
    if (fetchThread) {
        fetch.release();
    } else {
        PlvLog::Print("menu", "left panel: no thread for the rows' looks");
        wantedSlots.swap(fetch->slots);
        wantedOthers.swap(fetch->others);
    }
}

// Asks for the path's look unless one of this rebuild's is known or asked for.
void Want(std::wstring_view path, PathLook& look)
{
    if (look.wanted || (look.known && look.rebuild == rebuildCount))
        return;
    look.wanted = true;
    if (look.slot >= 0)
        wantedSlots.push_back(look.slot);
    else
        wantedOthers.emplace_back(path);
}

// The look last found for the path, null when none was; a path not looked at since the last rebuild
// is wanted. A path of no row is kept for its look.
const PathLook* KnownLook(const std::wstring& path)
{
    auto at = looks.find(path);
    if (at == looks.end()) {
        otherPaths.push_back(path);
        at = looks.emplace(std::wstring_view(otherPaths.back()), PathLook{}).first;
    }
    Want(at->first, at->second);
    return at->second.known ? &at->second : nullptr;
}

int32_t IconFor(const std::wstring& path, bool isFolder, const PathLook* look)
{
    if (look && look->icon >= 0)
        return look->icon;
    // A packaged app has no file: its icon comes with its look.
    if (PlvApps::IsAppsFolderName(path))
        return -1;
    return ProgramsView::TypeIcon(path, isFolder);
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

// The row item at the slot and the list's copy of it, when shown, take the look; true when one
// changed.
bool ShowLook(int32_t slot, const PathLook& look)
{
    std::vector<ListItem>& items = rowsRoot->children;
    if (slot < 0 || static_cast<size_t>(slot) >= items.size())
        return false;
    ListItem& held = items[static_cast<size_t>(slot)];
    const int32_t icon = IconFor(held.path, held.isFolder, &look);
    ListItem* shown[] = {&held, nullptr};
    const int32_t position = PositionOf(slot);
    if (position >= 0 && position < rowItemCount && static_cast<size_t>(position) < rootItem.children.size())
        shown[1] = &rootItem.children[static_cast<size_t>(position)];
    bool changed = false;
    for (ListItem* item : shown) {
        if (item && (item->iconIndex != icon || item->isMissing != look.missing)) {
            item->iconIndex = icon;
            item->isMissing = look.missing;
            changed = true;
        }
    }
    return changed;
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
    change.ask = PlvWidgets::RoomAsk::LeftRows;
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
    const int32_t icon = IconFor(row.path, row.kind == PlvLeftUser::RowFolder, KnownLook(row.path));
    FetchWanted();
    return icon;
}

bool RowIsMissing(const Row& row)
{
    if (!PlvLeftUser::IsFileOrFolder(row))
        return false;
    const PathLook* look = KnownLook(row.path);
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
    // The slots of a fetch begun before the last rebuild are of rows that are gone; that rebuild asked
    // for every row's look again.
    const bool current = found->rebuild == rebuildCount;
    const std::vector<ListItem>& items = rowsRoot->children;
    bool changed = false;
    auto take = [&](PathLook& look, const RowLooks::Look& seen) {
        look.icon = seen.icon;
        look.missing = seen.missing;
        look.known = true;
        look.rebuild = found->rebuild;
        if (current)
            look.wanted = false;
    };
    for (const auto& [slot, seen] : current ? found->rows : decltype(found->rows)()) {
        if (slot < 0 || static_cast<size_t>(slot) >= items.size())
            continue;
        auto at = looks.find(items[static_cast<size_t>(slot)].path);
        if (at == looks.end() || at->second.slot != slot)
            continue;
        take(at->second, seen);
        changed = ShowLook(slot, at->second) || changed;
        auto more = moreSlots.find(slot);
        if (more != moreSlots.end()) {
            for (int32_t other : more->second)
                changed = ShowLook(other, at->second) || changed;
        }
    }
    for (const auto& [path, seen] : found->others) {
        auto at = looks.find(path);
        if (at != looks.end() && at->second.slot < 0)
            take(at->second, seen);
    }
    if (changed)
        PlvList::Invalidate(ItemsView);
    if (looksArrived)
        looksArrived();
    if (ended) {
        FetchWanted();
        if (!LooksPending())
            PlvLog::Print("menu", "left panel: every look asked for is in (%zu rows)", rowsRoot->children.size());
    }
}

void StopIconFetch()
{
    if (fetchStop)
        fetchStop->store(FetchStopQuietly);
    if (fetchThread) {
        // A look waits for a file at most its reader's limit, and so does the closing window for the
        // worker: one in a shell call that does not return, or still busy with its look, is let go, and
        // ends without a word to the list.
        WaitForSingleObject(fetchThread, PlvFileReads::ReadLimitMs);
        CloseHandle(fetchThread);
        fetchThread = nullptr;
    }
    wantedSlots.clear();
    wantedOthers.clear();
    for (auto& [path, look] : looks)
        look.wanted = false;
}

bool LooksPending()
{
    return fetchThread || !wantedSlots.empty() || !wantedOthers.empty();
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
        const PathLook* look = KnownLook(row.path);
        item.isMissing = look && look->missing;
        item.iconIndex = IconFor(row.path, item.isFolder, look);
        break;
    }
    }
    return item;
}

const std::vector<ListItem>& RowItems()
{
    return rowsRoot->children;
}

std::shared_ptr<const ListItem> SearchRows()
{
    return rowsRoot;
}

uint32_t RowsChangeCount()
{
    return rebuildCount;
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
    shownIndices.clear();
    shownFit = {};
    rowItemCount = 0;
    // Each rebuild looks at the files afresh: the looks of a worker still running are of the rows
    // before, so it stops and the next starts on these. The looks asked for the paths of no row and
    // not handed to it yet stay asked for (the bottom panel asks before the lists exist).
    rebuildCount++;
    if (fetchStop && fetchStop->load() == FetchGoOn)
        fetchStop->store(FetchStopAndTell);
    wantedSlots.clear();
    const std::shared_ptr<ListItem> before = rowsRoot; // the old keys point into its rows
    LookMap previous = std::move(looks);
    looks = LookMap();
    moreSlots.clear();

    auto held = std::make_shared<ListItem>();
    held->name = rootItem.name;
    held->isFolder = true;
    const std::vector<Row>& rows = PlvLeftUser::ReadRows();
    std::vector<ListItem>& items = held->children;
    items.reserve(rows.size());
    for (const Row& row : rows) {
        if (PlvLeftUser::IsFileOrFolder(row)) {
            ListItem item;
            item.name = row.name;
            item.path = row.path;
            item.isFolder = item.isShellFolder = row.kind == PlvLeftUser::RowFolder;
            items.push_back(std::move(item));
        } else {
            items.push_back(ItemForRow(row));
        }
    }
    // Keyed by the items' own paths, now that the items stay where they are.
    looks.reserve(items.size());
    for (size_t i = 0; i < items.size(); i++) {
        ListItem& item = items[i];
        if (!PlvLeftUser::IsFileOrFolder(rows[i]))
            continue;
        const int32_t slot = static_cast<int32_t>(i);
        auto [at, added] = looks.try_emplace(std::wstring_view(item.path));
        PathLook& look = at->second;
        if (!added) {
            moreSlots[look.slot].push_back(slot);
        } else {
            auto old = previous.find(item.path);
            if (old != previous.end())
                look = old->second;
            look.slot = slot;
            look.wanted = false;
            Want(at->first, look);
        }
        item.isMissing = look.known && look.missing;
        item.iconIndex = IconFor(item.path, item.isFolder, look.known ? &look : nullptr);
    }
    // The paths of no row keep their looks; those not handed to a worker yet stay asked for.
    for (auto& [path, look] : previous) {
        if (look.slot >= 0 || looks.count(path))
            continue;
        look.wanted = false;
        looks.emplace(path, look);
    }
    for (const std::wstring& path : wantedOthers) {
        auto at = looks.find(path);
        if (at != looks.end())
            at->second.wanted = true;
    }
    rowsRoot = held;
    FetchWanted();
    // The index of the search folds the new rows on a worker; until it has, the search reads the old.
    PlvList::StartProgramIndex();

    ItemsView.root = &rootItem;
    ItemsView.rowsStamp = ++rowsStamp;
    ItemsView.hoverRow = ItemsView.openRow = ItemsView.keyboardRow = -1;
    if (ItemsView.hwnd) {
        Relayout();
    } else {
        // No window to fit them to: every row is shown, from the row items themselves rather than a copy
        // of each (a window's list holds copies of the rows it shows, a screen's worth).
        ItemsView.root = held.get();
        rowItemCount = static_cast<int32_t>(items.size());
        for (int32_t i = 0; i < rowItemCount; i++)
            shownIndices.push_back(i);
    }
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
    const int height = client.bottom - 2 * PlvList::ViewMargin(ItemsView);
    // Which rows the fitting shows is told from the rows' plan without a pass over them: a size that
    // hides as many and adds as many empty slots as the list shows now shows the same rows (resizing the
    // window over a large panel fitted and compared every row at each size).
    const PlvLeftUser::FitPlan& plan = PlvList::UserRowsPlan(PlvList::ListDpi());
    std::vector<ListItem>& items = rowsRoot->children;
    // The list's window is sized as it is made, before Rebuild has made the stored rows' items: until then
    // it shows nothing, rather than an empty slot for each of the stored rows.
    const bool made = static_cast<size_t>(plan.RowCount()) == items.size();
    const FittedAt fitted =
        made ? FittedAt{PlvList::UserRowsPlansMade(), plan.HiddenAt(height), plan.SlotsAt(height)} : FittedAt{};
    // A list that shows every stored row in order (rows that fill more than the window, which then
    // scrolls through them) shows the row items themselves, as a list without a window does: a copy of
    // each held a second item for every one of the user's rows. Otherwise it takes copies of those it
    // shows, a screen's worth, among them the empty slots the fitting adds.
    const bool everyRow = made && fitted.hidden == 0 && fitted.slots == 0;
    ListItem* const root = everyRow ? rowsRoot.get() : &rootItem;
    if (ItemsView.root != root || fitted != shownFit || !made) {
        std::vector<int32_t> shown = made ? plan.ShownAt(height) : std::vector<int32_t>();
        shownFit = fitted;
        if (shown == shownIndices && ItemsView.root == root) {
            PlvList::LayoutSingleColumn(ItemsView);
            return;
        }
        PlvList::ClosePopups(1);
        PlvList::SavedSelection kept = PlvList::SaveSelection(ItemsView);
        // Contents that a pop-up already read stay with their row (the row item's children only: the
        // rest of it is shared with the workers).
        for (size_t i = 0; i < static_cast<size_t>(rowItemCount) && i < rootItem.children.size() &&
                           i < shownIndices.size();
             i++) {
            int32_t slot = shownIndices[i];
            ListItem& shownItem = rootItem.children[i];
            if (shownItem.childrenRead && slot >= 0 && static_cast<size_t>(slot) < items.size()) {
                items[static_cast<size_t>(slot)].children = std::move(shownItem.children);
                items[static_cast<size_t>(slot)].childrenRead = true;
            }
        }
        HideTip();
        shownIndices = std::move(shown);
        // Emptied of its room too: the copies of a larger set of rows are not kept for a smaller.
        std::vector<ListItem>().swap(rootItem.children);
        rowItemCount = everyRow ? static_cast<int32_t>(items.size()) : 0;
        for (size_t i = 0; !everyRow && i < shownIndices.size(); i++) {
            const int32_t slot = shownIndices[i];
            if (slot >= 0 && static_cast<size_t>(slot) < items.size()) {
                rootItem.children.push_back(items[static_cast<size_t>(slot)]);
                rowItemCount++;
            } else {
                ListItem space;
                space.kind = KindSpace;
                rootItem.children.push_back(std::move(space));
            }
        }
        ItemsView.root = root;
        ItemsView.rowsStamp = ++rowsStamp;
        ItemsView.hoverRow = ItemsView.openRow = -1;
        PlvList::LayoutSingleColumn(ItemsView);
        PlvList::RestoreSelection(ItemsView, kept);
        return;
    }
    PlvList::LayoutSingleColumn(ItemsView);
}

void Forget()
{
    if (ItemsView.root == rowsRoot.get())
        ItemsView.root = &rootItem;
    rootItem = ListItem();
    rowsRoot = std::make_shared<ListItem>();
    ItemsView.rowsStamp = ++rowsStamp;
    shownIndices.clear();
    shownFit = {};
    rowItemCount = 0;
    rebuildCount++;
    looks.clear();
    moreSlots.clear();
    otherPaths.clear();
    wantedSlots.clear();
    wantedOthers.clear();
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
    (void)PlvList::DrawKeptIcon(dc, iconIndex, size, x, y);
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
