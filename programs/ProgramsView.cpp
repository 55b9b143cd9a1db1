/*
 * Builds the trees of rows shown for the Programs folders and for the user's collections. A scan
 * merges like-named entries of several source folders into one row and can keep what the directory
 * read told of them in a ScanState. FillFromFacts turns such facts into names, times and icons and
 * lists the icons still to be fetched. BuildProgramsTree then adds store apps and applies the
 * user's arrangement in a fixed sequence, while BuildSourceTree runs a shorter form of these steps
 * for one collection source after another. The filling steps work on plain pointers into the tree,
 * which hold only while its child vectors stay unchanged.
 */
#include "programs/ProgramsView.h"

#include "base/FileReads.h"
#include "base/Lang.h"
#include "base/Text.h"
#include "launch/shell/Apps.h"
#include "programs/Arrange.h"
#include "programs/Custom.h"
#include "programs/Highlight.h"
#include "programs/ItemKeys.h"
#include "programs/ScanCache.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace ProgramsView {

namespace {

// Gives the key by which the scan merges names: Notes.lnk in one root and NOTES.LNK in the other
// become the same key.
std::wstring Lower(std::wstring text)
{
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

bool IsDirectory(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    // The failure value has all bits set, so the directory bit alone would make a missing path
    // look like a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

using LocalizedNames = std::unordered_map<std::wstring, std::wstring>;

uint64_t FromFileTime(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// What the directory read told of each entry, so that naming it and knowing it again need no
// further call per file.
struct EntryFacts {
    IconJob job;
    // One table is shared by the entries of a folder; null when the folder gave no such names.
    std::shared_ptr<const LocalizedNames> localized; // its folder's desktop.ini names
};
// Facts gathered by one scan. Worker threads fill a part of their own, so the maps need no lock;
// Find may run only after the workers have ended.
struct ScanState {
    std::unordered_map<std::wstring, EntryFacts> entries; // by path as scanned
    std::vector<std::unique_ptr<ScanState>> parts;         // of folders read on other threads
    bool onWorker = false;                                  // a part: its folders are read in turn

    // Looks in the state's own entries first, then down through the parts. The path must be
    // spelled as the scan built it, since case counts here. The pointer stays good while the entry
    // remains in its map; null means the scan did not meet the path.
    const EntryFacts* Find(const std::wstring& path) const
    {
        auto found = entries.find(path);
        if (found != entries.end())
            return &found->second;
        for (const std::unique_ptr<ScanState>& part : parts) {
            if (const EntryFacts* facts = part->Find(path))
                return facts;
        }
        return nullptr;
    }
};

// skipSources, when given, marks the item's sourcePaths that must not be read (reparse points).
void ScanFolderImpl(ListItem& item, int depth, ProgramsTree& tree, bool withSubfolders,
                    const std::vector<bool>* skipSources, ScanState* state)
{
    // Working sets for merging the sources: files and folderIndex are keyed by lower-cased name,
    // and folderSkips runs parallel to folders and, inside, to each folder's sourcePaths. If both
    // roots hold a plain folder Tools, folders gets one row with two source paths and folderSkips
    // gets {false, false}.
    std::unordered_set<std::wstring> files;
    std::unordered_map<std::wstring, size_t> folderIndex;
    std::vector<ListItem> folders;
    std::vector<std::vector<bool>> folderSkips;

    for (size_t s = 0; s < item.sourcePaths.size(); s++) {
        if (skipSources && s < skipSources->size() && (*skipSources)[s])
            continue;
        const std::wstring source = item.sourcePaths[s];
        WIN32_FIND_DATAW found;
        // The basic info level leaves out the short 8.3 names, which nothing here uses, and the
        // large fetch asks for bigger buffers per directory query.
        HANDLE find = FindFirstFileExW((source + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH);
        // A source that cannot be opened is passed over; the rows of the other sources still
        // appear.
        if (find == INVALID_HANDLE_VALUE)
            continue;
        std::shared_ptr<LocalizedNames> localized;
        // Where this source's rows begin, so that the names in its desktop.ini go only to the rows
        // it added itself.
        size_t firstChild = item.children.size(), firstFolder = folders.size();
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            // Tested ahead of the hidden and system filter below, because a desktop.ini usually
            // carries those attributes and would be dropped before it was noticed. The names are
            // read only when there is a state to keep them in.
            if (state && !localized && PlvText::EqualsNoCase(name, L"desktop.ini") &&
                !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                localized = std::make_shared<LocalizedNames>(LocalizedFileNames(source));
            if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
                continue;
            std::wstring full = source + L"\\" + name;
            if (state) {
                EntryFacts& facts = state->entries[full];
                facts.job.path = full;
                facts.job.attributes = found.dwFileAttributes;
                facts.job.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
                facts.job.lastWrite = FromFileTime(found.ftLastWriteTime);
                // The later of creation and last write: a file copied today keeps its old write
                // time but gets a new creation time, and so counts as new.
                facts.job.ownNewest = std::max(FromFileTime(found.ftCreationTime), facts.job.lastWrite);
            }
            std::wstring key = Lower(name);
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                // The first source to hold a name wins. BuildProgramsTree lists the user root
                // first, so a user's shortcut hides a like-named one of the common root.
                if (!files.insert(key).second)
                    continue;
                ListItem entry;
                entry.path = std::move(full);
                item.children.push_back(std::move(entry));
                tree.itemCount++;
                continue;
            }
            // Without subfolders, a folder leaves no row at all, not even an empty one.
            if (!withSubfolders)
                continue;
            // A junction or symbolic link may lead to a drive root or back to a parent: it is
            // shown as a folder row but never read.
            bool reparse = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            auto known = folderIndex.find(key);
            if (known == folderIndex.end()) {
                ListItem folder;
                folder.isFolder = true;
                folder.path = full;
                folder.sourcePaths.push_back(std::move(full));
                // The size before the push is the slot the folder is about to take.
                folderIndex.emplace(std::move(key), folders.size());
                folders.push_back(std::move(folder));
                folderSkips.push_back({reparse});
            } else {
                folders[known->second].sourcePaths.push_back(std::move(full));
                // The mark belongs to this one source path, so a link in one root does not keep
                // the real folder of the same name in the other root from being read.
                folderSkips[known->second].push_back(reparse);
            }
        } while (FindNextFileW(find, &found));
        FindClose(find);
        // The desktop.ini may come after the entries it names: hand its names to them now.
        if (localized && !localized->empty()) {
            // The state needs no null check, as localized is set only when there is one. Names
            // already handed out are not replaced. A merged folder is marked only by the source
            // that listed it first, because its path is that source's.
            auto mark = [&](const std::wstring& path) {
                auto known = state->entries.find(path);
                if (known != state->entries.end() && !known->second.localized)
                    known->second.localized = localized;
            };
            for (size_t c = firstChild; c < item.children.size(); c++)
                mark(item.children[c].path);
            for (size_t f = firstFolder; f < folders.size(); f++)
                mark(folders[f].path);
        }
    }

    // The first level with several folders is read side by side: each directory read waits on
    // the file system, not on the processor. Each thread counts and records into its own part.
    if (state && !state->onWorker && folders.size() >= 4 && depth < MaxScanDepth) {
        const unsigned threads = ScanThreads();
        std::vector<std::unique_ptr<ScanState>> parts;
        // One tally per thread, used for its two counters alone and added to the real tree once
        // the threads are done.
        std::vector<ProgramsTree> counts(threads);
        for (unsigned t = 0; t < threads; t++) {
            parts.push_back(std::make_unique<ScanState>());
            parts.back()->onWorker = true;
        }
        // Each call works on a folder of its own and on the tally and part of its thread. The
        // lines after this move the parts and folders away, so ShareOut must not return before the
        // last call has ended. The parts are marked onWorker, which keeps the deeper levels from
        // starting threads again.
        ShareOut(folders.size(), threads, false, [&](unsigned t, size_t i) {
            ScanFolderImpl(folders[i], depth + 1, counts[t], true, &folderSkips[i], parts[t].get());
        });
        for (unsigned t = 0; t < threads; t++) {
            tree.folderCount += counts[t].folderCount;
            tree.itemCount += counts[t].itemCount;
            state->parts.push_back(std::move(parts[t]));
        }
        // Joined in the order in which the folders were found, so the result does not depend on
        // which thread finished first.
        for (ListItem& folder : folders) {
            tree.folderCount++;
            item.children.push_back(std::move(folder));
        }
        return;
    }
    for (size_t i = 0; i < folders.size(); i++) {
        tree.folderCount++;
        // A folder below the depth limit is still counted and shown, but its contents are not
        // read. Fewer than four folders also come this way with the same state, so a deeper level
        // may still be shared out among threads.
        if (depth < MaxScanDepth)
            ScanFolderImpl(folders[i], depth + 1, tree, true, &folderSkips[i], state);
        item.children.push_back(std::move(folders[i]));
    }
}

// Names and newest times of the items, and their icons as far as they are known; the rows whose
// icon must still be found are listed in pending with their generic icon meanwhile. Only names
// that the file name cannot give cost a shell call, spread over worker threads.
void FillFromFacts(const std::vector<ListItem*>& items, const ScanState* state, std::vector<IconJob>& pending)
{
    NameRules rules = ReadNameRules();
    TargetTimes targets;
    std::vector<ListItem*> needName;
    std::vector<IconJob> needNameJobs;
    std::unordered_map<std::wstring, std::shared_ptr<LocalizedNames>> parents;
    for (ListItem* item : items) {
        if (PlvCollections::IsWebAddress(item->path)) {
            FillNameAndIcon(item->path, *item);
            continue;
        }
        IconJob job;
        const LocalizedNames* localized = nullptr;
        const EntryFacts* found = state ? state->Find(item->path) : nullptr;
        if (found) {
            job = found->job;
            localized = found->localized.get();
        } else {
            job.path = item->path;
            if (!ReadJobFacts(job)) {
                // Gone since it was listed: the shell says what it can, as for any other path.
                FillNameAndIcon(item->path, *item);
                // Folders get no time of their own here or below; BuildProgramsTree and
                // BuildSourceTree call PropagateNewest once their rows are in place.
                if (!item->isFolder)
                    item->newestTime = PlvHighlight::EntryNewestTime(item->path);
                continue;
            }
            // Without the scan's directory read, each parent's desktop.ini is read once here.
            std::wstring parent = item->path.substr(0, item->path.find_last_of(L'\\') == std::wstring::npos
                                                           ? 0
                                                           : item->path.find_last_of(L'\\'));
            // Keyed by parent, so a hundred items of one folder cost one read. An item without a
            // backslash has no parent and gets an empty table.
            auto& names = parents[parent];
            if (!names)
                names = std::make_shared<LocalizedNames>(parent.empty() ? LocalizedNames() : LocalizedFileNames(parent));
            // The plain pointer stays good for this round because parents owns the table until the
            // function ends.
            localized = names.get();
        }
        KnownFacts known = Recall(job, targets);
        // Emptied because the shell loop at the end takes an empty name as the sign that the shell
        // gave none; an old name left here would pass for a fresh one.
        item->name.clear();
        if (!NameWithoutShell(item->path, item->isFolder, job.attributes, localized, rules, item->name)) {
            if (known.hasShellName) {
                item->name = known.shellName;
            } else {
                // needName and needNameJobs grow together: the loop at the end uses one index for
                // both.
                needName.push_back(item);
                needNameJobs.push_back(job);
            }
        }
        // Without a remembered time the file's own one stands in, until FillPendingIcons brings a
        // better one.
        if (!item->isFolder)
            item->newestTime = known.hasNewest ? known.newestTime : job.ownNewest;
        if (known.hasIcon) {
            item->iconIndex = known.iconIndex;
        } else {
            item->iconIndex = GenericIcon(item->path, item->isFolder);
            // The job is moved away here, so this has to stay the last use of it in the round.
            pending.push_back(std::move(job));
        }
    }
    if (needName.empty())
        return;
    // Runs on several threads: a call writes only to its own item, but RememberShellName is
    // entered by more than one thread at a time.
    ShareOut(needName.size(), ScanThreads(), true, [&](unsigned, size_t i) {
        ListItem& item = *needName[i];
        SHFILEINFOW info = {};
        if (PlvFileReads::NamesDevice(item.path))
            item.name = DeviceNamedName(item.path);
        else if (ShellFileInfo(item.path.c_str(), 0, &info, SHGFI_DISPLAYNAME) && info.szDisplayName[0])
            item.name = info.szDisplayName;
        // The last part of the path stands in, so that no row is left without a name.
        if (item.name.empty())
            item.name = PathFindFileNameW(item.path.c_str());
        RememberShellName(needNameJobs[i], item.name);
    });
}

// Fetches the pending icons now and writes them into the items.
void FillPendingIcons(const std::vector<ListItem*>& items, const std::vector<IconJob>& pending)
{
    if (pending.empty())
        return;
    ProgramIcons all;
    // Icons arrive in lots. The three vectors are parallel, so they must be appended together for
    // one index to mean the same file in all of them.
    FetchIcons(pending, [&](ProgramIcons&& lot) {
        all.paths.insert(all.paths.end(), lot.paths.begin(), lot.paths.end());
        all.icons.insert(all.icons.end(), lot.icons.begin(), lot.icons.end());
        all.newestTimes.insert(all.newestTimes.end(), lot.newestTimes.begin(), lot.newestTimes.end());
    });
    // Results are matched to items by path and not by position, so the order of the lots does not
    // matter and two rows with the same path both get their icon.
    std::unordered_map<std::wstring, size_t> byPath;
    for (size_t i = 0; i < all.paths.size(); i++)
        byPath[all.paths[i]] = i;
    for (ListItem* item : items) {
        auto found = byPath.find(item->path);
        if (found == byPath.end())
            continue;
        item->iconIndex = all.icons[found->second];
        // A time of 0 carries no information and leaves the time set by FillFromFacts in place.
        if (!item->isFolder && all.newestTimes[found->second] != 0)
            item->newestTime = all.newestTimes[found->second];
    }
}

// Sorts this level and then, through SortNatural, which calls back here, the levels below it.
void SortChildren(ListItem& root)
{
    std::stable_sort(root.children.begin(), root.children.end(), NaturalLess);
    for (ListItem& child : root.children)
        SortNatural(child);
}

} // namespace

void ScanFolder(ListItem& item, int depth, ProgramsTree& tree, bool withSubfolders)
{
    // Without a state the scan stays on the calling thread, records no facts and reads no
    // desktop.ini. The rows have only paths afterwards; FillNamesAndIcons gives them the rest.
    ScanFolderImpl(item, depth, tree, withSubfolders, nullptr, nullptr);
}

HIMAGELIST SystemSmallImageList()
{
    // The process has one system image list for its whole life: asked for once, not at every
    // paint (a shell call that costs up to milliseconds under Wine). Asked again while none came.
    static std::atomic<HIMAGELIST> kept{nullptr};
    if (HIMAGELIST list = kept.load())
        return list;
    SHFILEINFOW info = {};
    auto list = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    // Two threads that get here first may both ask; they receive the same list, so it does not
    // matter whose store comes last. A null is not kept, which is what lets the next call try
    // again.
    if (list)
        kept.store(list);
    return list;
}

namespace {

// The shown name alone: the shell is asked for no icon, which it would decode from the file's source.
void FillName(const std::wstring& path, ListItem& item)
{
    SHFILEINFOW info = {};
    if (PlvCollections::IsWebAddress(path))
        item.name = PlvCollections::WebDisplayName(path);
    else if (PlvFileReads::NamesDevice(path))
        item.name = DeviceNamedName(path); // the shell opens the file by its plain path, which reaches the device
    else if (ShellFileInfo(path.c_str(), 0, &info, SHGFI_DISPLAYNAME))
        item.name = info.szDisplayName;
    if (item.name.empty())
        item.name = PathFindFileNameW(path.c_str());
}

} // namespace

void FillNameAndIcon(const std::wstring& path, ListItem& item)
{
    FillName(path, item);
    if (PlvCollections::IsWebAddress(path)) {
        SHFILEINFOW info = {};
        // With USEFILEATTRIBUTES the shell goes by the extension and needs no such file to exist.
        // If the call fails, the item keeps the icon index it had.
        if (ShellFileInfo(L".html", FILE_ATTRIBUTE_NORMAL, &info,
                          SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON))
            item.iconIndex = info.iIcon;
        return;
    }
    if (PlvFileReads::NamesDevice(path)) {
        // Asked through the literal path, since the plain one would reach the device instead of
        // the file. If the attributes cannot be read, the entry is taken for a file.
        const DWORD attributes = GetFileAttributesW(PlvFileReads::LiteralPath(path).c_str());
        item.iconIndex =
            DeviceNamedIcon(path, attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
        return;
    }
    item.iconIndex = EntryIcon(path);
}

std::wstring DisplayNameOf(const std::wstring& path)
{
    ListItem item;
    FillName(path, item);
    return item.name;
}

void FillNamesAndIcons(const std::vector<ListItem*>& items)
{
    SystemSmallImageList();
    std::vector<IconJob> pending;
    // No scan state is passed, so the facts are read from the file system item by item. Returns
    // with the icons fetched, unlike a tree built with iconsLater.
    FillFromFacts(items, nullptr, pending);
    FillPendingIcons(items, pending);
}

bool NaturalLess(const ListItem& a, const ListItem& b)
{
    // Runs of digits compare by their value, so "File 2" comes before "File 10". Equal names fall
    // back to the path, which gives two like-named rows a fixed order.
    int order = StrCmpLogicalW(a.name.c_str(), b.name.c_str());
    if (order != 0)
        return order < 0;
    return a.path < b.path;
}

void SortNatural(ListItem& item)
{
    SortChildren(item);
}

// Lists the rows depth first, a folder before its contents, without the item itself. The pointers
// lead into the child vectors: adding, removing or sorting rows makes them wrong, so use them
// before such a step.
void Flatten(ListItem& item, std::vector<ListItem*>& out)
{
    for (ListItem& child : item.children) {
        out.push_back(&child);
        Flatten(child, out);
    }
}

bool BuildProgramsTree(ProgramsTree& tree, std::vector<IconJob>* iconsLater)
{
    tree = ProgramsTree();
    ProgramsRoots(tree.userRoot, tree.commonRoot);
    bool found = false;
    tree.root.isFolder = true;
    tree.root.name = PlvLang::Translate(L"Programs");
    // The user root comes first: it wins when both roots hold the same file name, and it gives the
    // root row its path.
    for (const std::wstring& root : {tree.userRoot, tree.commonRoot}) {
        if (!root.empty() && IsDirectory(root)) {
            tree.root.sourcePaths.push_back(root);
            found = true;
        }
    }
    if (!tree.root.sourcePaths.empty())
        tree.root.path = tree.root.sourcePaths.front();

    ScanState state;
    ScanFolderImpl(tree.root, 0, tree, true, nullptr, &state);
    std::vector<ListItem*> flat;
    Flatten(tree.root, flat);
    SystemSmallImageList();
    std::vector<IconJob> pending;
    FillFromFacts(flat, &state, pending);
    // With iconsLater the tree is ready sooner and its rows keep the generic icons; the caller has
    // to fetch the appended jobs and find the rows by path, as the steps below move them about.
    if (iconsLater)
        iconsLater->insert(iconsLater->end(), pending.begin(), pending.end());
    else
        FillPendingIcons(flat, pending);

    std::vector<PlvApps::AppEntry> apps;
    PlvApps::EnumerateApps(apps);
    PlvApps::SetAppList(apps);
    if (PlvApps::ShowStoreAppsOn()) {
        for (const PlvApps::AppEntry& app : apps) {
            if (!app.packaged)
                continue;
            // Compares shown names, so it has to follow FillFromFacts. Only the top level is
            // searched: a shortcut inside a folder does not keep the app from being listed. Apps
            // added earlier in this loop count too, so two with the same name give one row.
            bool taken = std::any_of(tree.root.children.begin(), tree.root.children.end(), [&](const ListItem& c) {
                return !c.isFolder && _wcsicmp(c.name.c_str(), app.displayName.c_str()) == 0;
            });
            if (taken)
                continue;
            ListItem entry;
            entry.name = app.displayName;
            entry.path = PlvApps::AppsFolderName(app.appId);
            entry.iconIndex = app.iconIndex;
            tree.root.children.push_back(std::move(entry));
            tree.itemCount++;
            found = true;
        }
    }

    // The sequence matters. Sorting uses the names as customised; groups, extras and the stored
    // order place rows in the sorted lists, and a later sort would undo them. ApplyOrder follows
    // the groups and extras so that it can find the rows they bring. The newest times are passed
    // up last, when the rows have reached their final folders.
    PlvCustom::ApplyToTree(tree);
    SortChildren(tree.root);
    PlvCustom::ApplyFoldersFirst(tree);
    PlvArrange::ApplyGroups(tree);
    PlvArrange::ApplyExtras(tree, tree.root);
    PlvArrange::ApplyOrder(tree, tree.root);
    PlvArrange::ApplyGroupOrder(tree);
    PlvHighlight::PropagateNewest(tree.root);
    return found;
}

std::vector<std::wstring> ResolveSourceFolder(const CollectionSource& source)
{
    if (!source.isFolder || source.path.empty())
        return {};
    if (source.asSubmenu) {
        std::wstring userRoot, commonRoot;
        ProgramsRoots(userRoot, commonRoot);
        std::wstring key = PlvDefaults::ItemKey(source.path, userRoot, commonRoot);
        // A submenu source under one root stands for that folder in both: the key Tools\Net yields
        // the Tools\Net of the user root and of the common root, as far as they exist. An "app:"
        // key is turned down here because of its colon.
        if (!key.empty() && PlvDefaults::IsSafeRelativeKey(key)) {
            std::vector<std::wstring> folders;
            for (const std::wstring& root : {userRoot, commonRoot}) {
                if (root.empty())
                    continue;
                std::wstring folder = root + L"\\" + key;
                if (IsDirectory(folder))
                    folders.push_back(folder);
            }
            if (!folders.empty())
                return folders;
        }
    }
    // Also reached when neither root holds the folder; the path is then returned without a check
    // that it exists.
    return {source.path};
}

// Appends the rows of the sources to root, one source after the other. The count is added to, not
// set, so the caller has to start it at a known value; null means no count is wanted.
void BuildSourceTree(const std::vector<CollectionSource>& sources, ListItem& root, int* count,
                     const std::vector<std::wstring>& excluded, const std::vector<std::wstring>& renames,
                     const std::vector<std::wstring>& order)
{
    root.isFolder = true;
    for (const CollectionSource& source : sources) {
        if (source.path.empty())
            continue;
        // A web source has no file to ask about and gets plain file attributes, so it passes the
        // two tests below as a non-folder.
        DWORD attributes = source.isWeb ? FILE_ATTRIBUTE_NORMAL : GetFileAttributesW(source.path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            continue;
        // What lies on disk must still be of the stored kind: a source saved as a folder is left
        // out if a file now has its path.
        if (source.isFolder != ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0))
            continue;
        // A fresh tree for each source, so that renaming, sorting and removing touch only its rows
        // and the sources stay in their given order.
        ProgramsTree working;
        ListItem& work = working.root;
        if (source.isFolder && source.asSubmenu) {
            ListItem folder;
            folder.isFolder = true;
            folder.path = source.path;
            folder.sourcePaths = ResolveSourceFolder(source);
            ScanFolder(folder, 0, working, true);
            // The scan counts what it finds inside the folder; the submenu row itself is added
            // here.
            working.folderCount++;
            work.children.push_back(std::move(folder));
        } else if (source.isFolder) {
            work.path = source.path;
            work.sourcePaths = {source.path};
            ScanFolder(work, 0, working, source.withSubfolders);
        } else {
            ListItem entry;
            entry.path = source.path;
            work.children.push_back(std::move(entry));
            working.itemCount = 1;
        }
        std::vector<ListItem*> flat;
        Flatten(work, flat);
        FillNamesAndIcons(flat);
        // Renamed after the names are filled, which would overwrite the new ones, and before the
        // sort, which goes by the shown name.
        if (!renames.empty())
            ApplyRenames(work, renames);
        SortChildren(work);
        if (!excluded.empty())
            RemoveListedDeep(work, excluded);
        if (count)
            *count += working.folderCount + working.itemCount;
        for (ListItem& child : work.children)
            root.children.push_back(std::move(child));
    }
    // Rows missing from the order share the last position, and the stable sort keeps them as they
    // were: order C, A with rows A B C D gives C A B D. Only the top level is arranged.
    if (!order.empty() && root.children.size() > 1)
        std::stable_sort(root.children.begin(), root.children.end(), [&](const ListItem& a, const ListItem& b) {
            return PositionInOrder(order, a) < PositionInOrder(order, b);
        });
    PlvHighlight::PropagateNewest(root);
}

void ApplyRenames(ListItem& item, const std::vector<std::wstring>& lines)
{
    for (ListItem& child : item.children) {
        for (const std::wstring& line : lines) {
            size_t tab = line.find(L'\t');
            // A line is a path, a tab and the new name. One without a tab or with nothing after it
            // is ignored, so a row cannot be renamed to nothing.
            if (tab == std::wstring::npos || tab + 1 == line.size())
                continue;
            // Every matching line is applied: a later line overrides an earlier one.
            if (PlvText::EqualsNoCase(line.substr(0, tab), child.path))
                child.name = line.substr(tab + 1);
        }
        if (child.isFolder)
            ApplyRenames(child, lines);
    }
}

size_t PositionInOrder(const std::vector<std::wstring>& order, const ListItem& item)
{
    for (size_t i = 0; i < order.size(); i++) {
        if (PlvText::EqualsNoCase(order[i], item.path))
            return i;
    }
    // One past the last valid index, so unlisted items sort behind the listed ones.
    return order.size();
}

void RemoveListed(std::vector<ListItem>& children, const std::vector<std::wstring>& paths)
{
    // Erasing shifts the rows that follow, so pointers taken by Flatten before this call must not
    // be used after it.
    std::erase_if(children, [&](const ListItem& child) {
        return std::any_of(paths.begin(), paths.end(),
                           [&](const std::wstring& p) { return PlvText::EqualsNoCase(p, child.path); });
    });
}

void RemoveListedDeep(ListItem& item, const std::vector<std::wstring>& paths)
{
    // Removing first spares the walk through folders that are going away with all their contents.
    RemoveListed(item.children, paths);
    for (ListItem& child : item.children) {
        if (child.isFolder)
            RemoveListedDeep(child, paths);
    }
}

} // namespace ProgramsView

namespace PlvCollections {

void BuildItemTrees(const std::vector<Collection>& collections, ProgramsTree& tree)
{
    for (const Collection& collection : collections) {
        ListItem root;
        root.name = collection.name;
        root.isFolder = true;
        root.iconIndex = -1;
        ProgramsView::BuildSourceTree(collection.sources, root, nullptr, collection.hidden, collection.names,
                                      collection.order);
        // The ids and trees are parallel: index i in one belongs to index i in the other, so both
        // must be appended in the same round, even for a collection without rows.
        tree.collectionIds.push_back(collection.id);
        tree.collectionTrees.push_back(std::move(root));
    }
}

} // namespace PlvCollections
