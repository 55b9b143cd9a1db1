/*
 * Runs a thread that keeps a programs tree current and posts copies of it to a window. Each cycle
 * in Run arms the registry keys, reads the collections, brings the folder watches in line with
 * them, rebuilds the kept tree if something asked for it, and posts a copy with the collections
 * built in unless it matches the last one. Wait then blocks until a key, a folder or the stop
 * event is signalled, or a poll falls due, and Handle turns the signal into flags for the next
 * cycle. The kept tree, the flags and the watches belong to one Watcher on that thread's stack.
 */
#include "programs/Watch.h"

#include "base/Payloads.h"
#include "launch/shell/Apps.h"
#include "programs/Custom.h"
#include "programs/Defaults.h"
#include "programs/Highlight.h"
#include "programs/ListSettings.h"
#include "programs/ProgramsView.h"
#include "search/SettingsItems.h"

#include <objbase.h>

#include <memory>

namespace PlvWatch {

namespace {

// Carries the arguments into the new thread. Start allocates it and Thread frees it, except that
// Start frees it itself when no thread was made.
struct StartRecord {
    HWND window;
    HANDLE stopEvent;
};

// A registry key paired with the event its changes signal. A notification reports one change only,
// so Arm has to be called again for the next.
struct KeyWatch {
    HKEY key = nullptr;
    HANDLE event = nullptr;
    BOOL subtree = FALSE;
    DWORD filter = 0;

    bool Ready() const { return key && event; }
    void Arm() const
    {
        if (Ready())
            RegNotifyChangeKeyValue(key, subtree, filter, event, TRUE);
    }
    // The key goes first: closing it with a notification pending signals the event, which must
    // still exist then. The nulls make a second call harmless.
    void Close()
    {
        if (key)
            RegCloseKey(key);
        if (event)
            CloseHandle(event);
        key = nullptr;
        event = nullptr;
    }
};

// Indexes keys_, and is carried in keyOf by Wait so that Handle knows which key was signalled.
enum KeyIndex { KeyCollections, KeyPrograms, KeyPackages, KeySettings, KeyCount };

std::wstring Lower(std::wstring text)
{
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// With create set, a key that does not exist yet is made, so that it can be watched from the
// start. Without it, a missing key gives a watch that is not Ready and is left out of the wait.
KeyWatch OpenKey(const wchar_t* path, bool create, BOOL subtree, DWORD filter)
{
    KeyWatch watch;
    watch.subtree = subtree;
    watch.filter = filter;
    LSTATUS status = create ? RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_READ, nullptr, &watch.key,
                                              nullptr)
                            : RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_NOTIFY, &watch.key);
    if (status != ERROR_SUCCESS) {
        watch.key = nullptr;
        return watch;
    }
    // Auto-reset: whichever wait sees the signal also consumes it.
    watch.event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return watch;
}

bool SameIds(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b)
{
    return a == b;
}

// A path whose attributes cannot be read counts as missing. Run then polls, since the return of
// such a source may raise no notification.
bool AnySourceMissing(const std::vector<Collection>& collections)
{
    for (const Collection& collection : collections) {
        for (const CollectionSource& source : collection.sources) {
            if (GetFileAttributesW(source.path.c_str()) == INVALID_FILE_ATTRIBUTES)
                return true;
        }
    }
    return false;
}

class Watcher {
public:
    Watcher(HWND window, HANDLE stopEvent) : window_(window), stopEvent_(stopEvent) {}
    DWORD Run();

private:
    // Go means keep waiting for quiet, EndWait that the array of handles is out of date and a new
    // cycle must start, Stop that the thread ends.
    enum class Outcome { Go, EndWait, Stop };

    Outcome Handle(DWORD result, const std::vector<HANDLE>& handles, const std::vector<int>& keyOf,
                   size_t fixedCount);
    bool Wait(bool polling);
    void FetchIcons();
    void CloseAll();

    HWND window_;
    HANDLE stopEvent_;
    std::wstring userRoot_, commonRoot_;
    KeyWatch keys_[KeyCount];
    std::vector<WatchedFolder> folders_;
    // Holds no collections: they are built into a copy each cycle, so a change to them alone needs
    // no new scan.
    ProgramsTree kept_;
    std::vector<ProgramsView::IconJob> pendingIcons_; // rows of kept_ still showing a generic icon
    bool groupsFirst_ = true;
    bool rebuildNeeded_ = true;
    bool builtOnce_ = false;
    // Set by a rebuild and cleared only by a post, so a cycle cut short before posting still
    // leaves the new tree due.
    bool treeChanged_ = false;
    bool postedOnce_ = false;
    std::vector<std::wstring> postedIds_;
    std::vector<ListItem> postedTrees_;
};

DWORD Watcher::Run()
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ProgramsView::ProgramsRoots(userRoot_, commonRoot_);
    const DWORD namesAndValues = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;
    keys_[KeyCollections] = OpenKey(PlvCollections::GroupsKey(), true, TRUE, namesAndValues);
    keys_[KeyPrograms] = OpenKey(PlvCustom::ProgramsKey(), true, TRUE, namesAndValues);
    keys_[KeyPackages] = OpenKey(PlvApps::PackagesRepositoryKey(), false, FALSE, REG_NOTIFY_CHANGE_NAME);
    keys_[KeySettings] = OpenKey(PlvSettings::SettingsKey, true, FALSE, REG_NOTIFY_CHANGE_LAST_SET);
    groupsFirst_ = PlvSettings::GroupsFirst();

    for (;;) {
        // Armed before anything is read: a change made during the reading then signals the event
        // and brings another cycle, instead of being missed.
        for (const KeyWatch& key : keys_)
            key.Arm();
        std::vector<Collection> collections = PlvCollections::ReadAll();
        // CollectFolders stands on the left so that it runs every time; the sources need checking
        // only if every folder got its handle.
        bool polling = !CollectFolders(folders_, userRoot_, commonRoot_, collections) || AnySourceMissing(collections);

        if (rebuildNeeded_ || !builtOnce_) {
            pendingIcons_.clear();
            ProgramsView::BuildProgramsTree(kept_, &pendingIcons_);
            // The lists look for each folder's default program on every new tree: the shortcuts
            // that takes are read here, before the icon workers keep the file system busy.
            PlvDefaults::AllDefaults(kept_);
            PlvSearch::SettingsItems();
            rebuildNeeded_ = false;
            builtOnce_ = true;
            treeChanged_ = true;
        }

        std::unique_ptr<ProgramsTree> copy(new ProgramsTree(kept_));
        PlvCollections::BuildItemTrees(collections, *copy);
        // This test consumes the signal, and the next pass arms the key again.
        if (keys_[KeyCollections].event && WaitForSingleObject(keys_[KeyCollections].event, 0) == WAIT_OBJECT_0)
            continue; // the collections changed while they were built: build them again at once

        bool post = true;
        // A file saved in a watched folder may start a cycle that changes no item; the list is
        // then left alone.
        if (!treeChanged_ && postedOnce_ && SameIds(copy->collectionIds, postedIds_) &&
            SameItems(copy->collectionTrees, postedTrees_))
            post = false;
        if (post) {
            // Taken before the move below, which leaves copy empty.
            postedIds_ = copy->collectionIds;
            postedTrees_ = copy->collectionTrees;
            postedOnce_ = true;
            treeChanged_ = false;
            // The record frees the tree when posting fails or the list goes away first.
            PlvPayloads::Post(window_, MsgProgramsScanned, 0, std::move(copy));
        }
        // The tree is posted first, so the list need not wait for icons. Only a rebuild fills the
        // jobs, so later cycles skip this.
        if (!pendingIcons_.empty() && postedOnce_ && !treeChanged_)
            FetchIcons();
        if (!Wait(polling))
            break;
    }

    CloseAll();
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

// The icons of the tree just posted, sent to the list lot by lot as they are found, and kept for
// the trees posted after it.
void Watcher::FetchIcons()
{
    // The callback posts a copy of each lot and moves the original in here; kept_ is touched only
    // after the fetch. The callback holds this local by reference, so the fetch must be done
    // calling it when it returns.
    std::vector<ProgramsView::ProgramIcons> found;
    ProgramsView::FetchIcons(pendingIcons_, [&](ProgramsView::ProgramIcons&& lot) {
        // The record frees the lot when posting fails or the list goes away first.
        PlvPayloads::Post(window_, MsgProgramIcons, 0, std::make_unique<ProgramsView::ProgramIcons>(lot));
        found.push_back(std::move(lot));
    });
    pendingIcons_.clear();
    for (const ProgramsView::ProgramIcons& lot : found) {
        ProgramsView::ApplyIcons(kept_.root, lot);
        ProgramsView::ApplyIcons(kept_.hidden, lot);
    }
    PlvHighlight::PropagateNewest(kept_.root);
}

// Index 0 is the stop event, those below fixedCount are keys and the rest folders. With all four
// keys watched fixedCount is 5, so index 2 is KeyPrograms and index 6 the second folder in the
// array.
Watcher::Outcome Watcher::Handle(DWORD result, const std::vector<HANDLE>& handles, const std::vector<int>& keyOf,
                                 size_t fixedCount)
{
    if (result == WAIT_TIMEOUT)
        return Outcome::Go;
    // A failed wait lands here too and ends the thread rather than spinning.
    if (result < WAIT_OBJECT_0 || result >= WAIT_OBJECT_0 + handles.size())
        return Outcome::Stop;
    size_t index = result - WAIT_OBJECT_0;
    if (index == 0)
        return Outcome::Stop;
    if (index < fixedCount) {
        switch (keyOf[index]) {
        case KeyPrograms:
        case KeyPackages:
            rebuildNeeded_ = true;
            break;
        case KeySettings: {
            // The key reports a change to any of its values, but only this one calls for a new
            // tree.
            bool now = PlvSettings::GroupsFirst();
            if (now != groupsFirst_) {
                groupsFirst_ = now;
                rebuildNeeded_ = true;
            }
            break;
        }
        default:
            break; // the collections are built again every cycle anyway
        }
        return Outcome::Go;
    }
    WatchedFolder* folder = nullptr;
    // Searched by handle, because folders without one were left out of the array and positions
    // need not match.
    for (WatchedFolder& candidate : folders_) {
        if (candidate.changeHandle == handles[index]) {
            folder = &candidate;
            break;
        }
    }
    if (!folder)
        return Outcome::Go;
    if (folder->programsRoot)
        rebuildNeeded_ = true;
    // Arms the handle for the next change. If that fails the handle is closed while still in the
    // caller's array, so waiting on that array must end.
    if (!FindNextChangeNotification(folder->changeHandle)) {
        FindCloseChangeNotification(folder->changeHandle);
        folder->changeHandle = INVALID_HANDLE_VALUE; // opened again by the next cycle
        return Outcome::EndWait;
    }
    return Outcome::Go;
}

// Returns false when the thread should end and true when another cycle is due.
bool Watcher::Wait(bool polling)
{
    // The stop event comes first because the lowest signalled index is the one reported, so it
    // wins over a stream of changes.
    std::vector<HANDLE> handles{stopEvent_};
    std::vector<int> keyOf{-1};
    if (keys_[KeyCollections].event) {
        handles.push_back(keys_[KeyCollections].event);
        keyOf.push_back(KeyCollections);
    }
    if (keys_[KeyPrograms].event) {
        handles.push_back(keys_[KeyPrograms].event);
        keyOf.push_back(KeyPrograms);
    }
    for (int index : {KeyPackages, KeySettings}) {
        if (keys_[index].Ready()) {
            handles.push_back(keys_[index].event);
            keyOf.push_back(index);
        }
    }
    size_t fixedCount = handles.size();
    for (const WatchedFolder& folder : folders_) {
        // The system waits on at most 64 handles; the stop event and four keys leave room for 59
        // folders.
        if (folder.changeHandle != INVALID_HANDLE_VALUE && handles.size() < MAXIMUM_WAIT_OBJECTS)
            handles.push_back(folder.changeHandle);
    }

    DWORD count = static_cast<DWORD>(handles.size());
    DWORD result = WaitForMultipleObjects(count, handles.data(), FALSE, polling ? PollMs : INFINITE);
    Outcome outcome = Handle(result, handles, keyOf, fixedCount);
    if (outcome == Outcome::Stop)
        return false;
    if (outcome == Outcome::EndWait)
        return true;
    // Nothing is rebuilt while changes keep coming.
    for (;;) {
        // Each signal starts the quiet period afresh. Folders are armed again by Handle, keys only
        // by the next cycle.
        result = WaitForMultipleObjects(count, handles.data(), FALSE, QuietMs);
        if (result == WAIT_TIMEOUT)
            return true;
        outcome = Handle(result, handles, keyOf, fixedCount);
        if (outcome == Outcome::Stop)
            return false;
        if (outcome == Outcome::EndWait)
            return true;
    }
}

// Leaves the stop event open, as it came from the caller of Start.
void Watcher::CloseAll()
{
    for (WatchedFolder& folder : folders_) {
        if (folder.changeHandle != INVALID_HANDLE_VALUE)
            FindCloseChangeNotification(folder.changeHandle);
        folder.changeHandle = INVALID_HANDLE_VALUE;
    }
    for (KeyWatch& key : keys_)
        key.Close();
}

} // namespace

// Returns the thread handle for the caller to close, or null on failure. Once the thread exists
// the record is its own and must not be touched here.
HANDLE Start(HWND window, HANDLE stopEvent)
{
    StartRecord* record = new StartRecord{window, stopEvent};
    HANDLE thread = CreateThread(nullptr, 0, Thread, record, 0, nullptr);
    if (!thread)
        delete record;
    return thread;
}

DWORD WINAPI Thread(void* parameter)
{
    std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(parameter));
    if (!record)
        return 0;
    Watcher watcher(record->window, record->stopEvent);
    return watcher.Run();
}

// Keeps one entry per folder, compared in lower case, with the wider demands of both. C:\Tools
// without subfolders and then c:\tools with them gives one entry that watches the subtree.
void AddFolder(std::vector<WatchedFolder>& folders, const std::wstring& folder, bool watchSubtree, bool programsRoot)
{
    if (folder.empty())
        return;
    std::wstring path = Lower(folder);
    for (WatchedFolder& known : folders) {
        if (known.path == path) {
            known.watchSubtree = known.watchSubtree || watchSubtree;
            known.programsRoot = known.programsRoot || programsRoot;
            return;
        }
    }
    folders.push_back({path, watchSubtree, programsRoot, INVALID_HANDLE_VALUE});
}

// Replaces the watched set, keeping handles that still fit. Returns false if any folder is left
// without a handle, which makes the caller poll.
bool CollectFolders(std::vector<WatchedFolder>& folders, const std::wstring& userRoot, const std::wstring& commonRoot,
                    const std::vector<Collection>& collections)
{
    std::vector<WatchedFolder> fresh;
    // The roots go in first, so they are ahead of other folders when new handles are opened and
    // when Wait fills its array.
    AddFolder(fresh, userRoot, true, true);
    AddFolder(fresh, commonRoot, true, true);
    for (const Collection& collection : collections) {
        for (const CollectionSource& source : collection.sources) {
            if (source.isFolder && source.asSubmenu) {
                for (const std::wstring& folder : ProgramsView::ResolveSourceFolder(source))
                    AddFolder(fresh, folder, true, false);
            } else if (source.isFolder) {
                AddFolder(fresh, source.path, source.withSubfolders, false);
            } else {
                // A file is watched through its parent folder: C:\a\b.lnk gives C:\a, without
                // subfolders.
                size_t slash = source.path.find_last_of(L"\\/");
                if (slash != std::wstring::npos && slash > 0)
                    AddFolder(fresh, source.path.substr(0, slash), false, false);
            }
        }
    }

    // Carrying a handle over keeps changes already recorded on it. The subtree setting is fixed
    // when a handle is opened, so it must match; programsRoot is only our own mark and need not.
    for (WatchedFolder& old : folders) {
        if (old.changeHandle == INVALID_HANDLE_VALUE)
            continue;
        bool taken = false;
        for (WatchedFolder& now : fresh) {
            if (now.changeHandle == INVALID_HANDLE_VALUE && now.path == old.path &&
                now.watchSubtree == old.watchSubtree) {
                now.changeHandle = old.changeHandle;
                taken = true;
                break;
            }
        }
        if (!taken)
            FindCloseChangeNotification(old.changeHandle);
        old.changeHandle = INVALID_HANDLE_VALUE;
    }

    bool all = true;
    // Handles carried over count towards the limit before any new one is opened.
    size_t open = 0;
    for (const WatchedFolder& folder : fresh) {
        if (folder.changeHandle != INVALID_HANDLE_VALUE)
            open++;
    }
    for (WatchedFolder& folder : fresh) {
        if (folder.changeHandle != INVALID_HANDLE_VALUE)
            continue;
        if (open < FolderHandleLimit) {
            folder.changeHandle = FindFirstChangeNotificationW(
                folder.path.c_str(), folder.watchSubtree,
                FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE);
        }
        // The entry stays in the list without a handle, so the next cycle tries it again.
        if (folder.changeHandle == INVALID_HANDLE_VALUE) {
            all = false;
            continue;
        }
        open++;
    }
    folders.swap(fresh);
    return all;
}

// Order matters, and children are compared to full depth. A ListItem field not compared here
// cannot by itself cause a new post.
bool SameItems(const std::vector<ListItem>& a, const std::vector<ListItem>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        const ListItem& x = a[i];
        const ListItem& y = b[i];
        if (x.name != y.name || x.path != y.path || x.isFolder != y.isFolder || x.iconIndex != y.iconIndex ||
            x.groupId != y.groupId || x.groupName != y.groupName || x.extraId != y.extraId ||
            x.isMissing != y.isMissing || x.kind != y.kind || !SameItems(x.children, y.children))
            return false;
    }
    return true;
}

} // namespace PlvWatch
