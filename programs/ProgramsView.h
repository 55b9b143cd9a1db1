#pragma once
// The programs tree: both Start-menu Programs folders merged into one tree with names, icons and
// newest times, the packaged apps, and the user's customisations applied in a fixed order.
// Nothing here touches a window; it runs on the watcher thread or the diagnostic command line.
#include "panels/Collections.h"
#include "programs/items/ListItem.h"
#include "programs/items/ProgramsRoots.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ProgramsView {

struct IconJob;

// Folders nested deeper than this below the scanned item show as rows that are not read.
inline constexpr int MaxScanDepth = 32;

// Rebuilds the whole tree; true when a Programs root exists as a folder or an app was added.
// Needs COM on the calling thread. With iconsLater, the rows whose icon is not known yet keep the
// generic icon of their kind and their paths are listed there for FetchIcons; without it every
// icon is fetched before the call returns.
bool BuildProgramsTree(ProgramsTree& tree, std::vector<IconJob>* iconsLater = nullptr);
// Appends the entries of every folder of the item's sourcePaths to its children. Folders of the
// same name in several sources merge into one folder row; the first source wins for files.
// Reparse points (junctions, symbolic links) are shown but never read.
void ScanFolder(ListItem& item, int depth, ProgramsTree& tree, bool withSubfolders);
void FillNamesAndIcons(const std::vector<ListItem*>& items);

// Icons (and newest times that only a shortcut's target gives) found after a tree was handed
// to the lists: every row with one of these paths takes the icon and, when not 0, the time.
struct ProgramIcons {
    std::vector<std::wstring> paths;
    std::vector<int32_t> icons;
    std::vector<uint64_t> newestTimes;
};
// Finds the icons of those paths on worker threads, one shell call per distinct icon source
// (what a shortcut's icon location or target names), and hands each lot to deliver as it is
// known; deliver may run on any of the threads, one call at a time. Needs nothing of the caller's
// COM apartment.
// A row whose icon is to be found; the file's facts when the scan had them (attributes
// INVALID_FILE_ATTRIBUTES: read them again).
struct IconJob {
    std::wstring path;
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    uint64_t size = 0;
    uint64_t lastWrite = 0;
    uint64_t ownNewest = 0; // the later of the file's creation and last write
};
void FetchIcons(const std::vector<IconJob>& jobs, const std::function<void(ProgramIcons&&)>& deliver);
// Writes the icons into every item of the subtree with one of their paths; the changed items are
// appended to changed when given. True when a newest time changed.
bool ApplyIcons(ListItem& item, const ProgramIcons& icons, std::vector<const ListItem*>* changed = nullptr);
// The same for the given items themselves, not their children.
bool ApplyIconsTo(const std::vector<ListItem*>& items, const ProgramIcons& icons,
                  std::vector<const ListItem*>* changed = nullptr);
// Forgets what earlier scans learned about files and icon sources (a test starts afresh).
void ForgetScans();

// The shell's file information call. Every scan call goes through it, so a test can count them.
using FileInfoCall = DWORD_PTR (*)(const wchar_t* path, DWORD attributes, SHFILEINFOW* info, UINT flags);
void SetFileInfoCall(FileInfoCall call); // null: SHGetFileInfoW
DWORD_PTR ShellFileInfo(const wchar_t* path, DWORD attributes, SHFILEINFOW* info, UINT flags);

// What Explorer does with a file name's extension when it shows the name.
enum class ExtensionShown { Kept, Hidden, AskShell };
// The Explorer setting HideFileExt (-1 when it is absent), read once per scan.
int HideFileExtSetting();
// By the extension's file type: hideFileExt as read above; neverShow: the type's class has
// NeverShowExt; alwaysShow: AlwaysShowExt; registered: the extension names a class that exists.
ExtensionShown ExtensionRule(bool hasExtension, int hideFileExt, bool neverShow, bool alwaysShow, bool registered);
// The rules of one scan: the setting and each extension's rule, read once.
struct NameRules {
    int hideFileExt = -1;
    std::unordered_map<std::wstring, ExtensionShown> byExtension; // lower-case extension with its dot
};
NameRules ReadNameRules();
// The names of a folder's desktop.ini [LocalizedFileNames]: file name lower-cased to shown name,
// indirect strings ("@file,-id") resolved. Empty when the file or the section is absent.
std::unordered_map<std::wstring, std::wstring> LocalizedFileNames(const std::wstring& folder);
// The shown name of a scanned entry when it can be had without the shell: the folder's localized
// name, else the file name with its extension hidden as the rule for it says. False when only
// the shell knows (a customised folder, a path too long for it, an extension the rule leaves open).
bool NameWithoutShell(const std::wstring& path, bool isFolder, DWORD attributes,
                      const std::unordered_map<std::wstring, std::wstring>* localized, NameRules& rules,
                      std::wstring& name);
void FillNameAndIcon(const std::wstring& path, ListItem& item);
// The icon the programs list gives the file or folder at the path, as the scan finds it: a shortcut's
// bytes and the file's kind read on a bounded reader (a device name's through its literal path, never
// by the shell), the icon source measured before the shell decodes anything (PlvPictures), the
// shortcut's own icon where the shell gives the generic one (Wine does for every shortcut). The icon
// of its kind for a file given up, refused or missing. Needs COM; not for the UI thread.
int32_t EntryIcon(const std::wstring& path);
// The icon the shell gives a path of that type without looking at the path (a shortcut shows the
// shortcut's), asked once per type: what a row shows whose own file is not asked about, or not yet.
int32_t TypeIcon(const std::wstring& path, bool isFolder);
std::wstring DisplayNameOf(const std::wstring& path);
HIMAGELIST SystemSmallImageList();
// Natural order of the names (StrCmpLogicalW); equal names by path, code unit by code unit.
bool NaturalLess(const ListItem& a, const ListItem& b);
void SortNatural(ListItem& item);
void Flatten(ListItem& item, std::vector<ListItem*>& out);

void BuildSourceTree(const std::vector<CollectionSource>& sources, ListItem& root, int* count,
                     const std::vector<std::wstring>& excluded, const std::vector<std::wstring>& renames,
                     const std::vector<std::wstring>& order);
std::vector<std::wstring> ResolveSourceFolder(const CollectionSource& source);
void ApplyRenames(ListItem& item, const std::vector<std::wstring>& lines);
size_t PositionInOrder(const std::vector<std::wstring>& order, const ListItem& item);
void RemoveListed(std::vector<ListItem>& children, const std::vector<std::wstring>& paths);
void RemoveListedDeep(ListItem& item, const std::vector<std::wstring>& paths);

} // namespace ProgramsView

namespace PlvCollections {

// One root per collection, built from its sources, appended with its id to the tree. It stands with
// the tree's build: the collections' store knows no tree.
void BuildItemTrees(const std::vector<Collection>& collections, ProgramsTree& tree);

} // namespace PlvCollections
