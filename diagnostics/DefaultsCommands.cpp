// The start-by-default commands of -test: the stored and automatic defaults, setting, clearing and
// toggling one, and what a left click on a folder does.
#include "diagnostics/Commands.h"

#include "base/Com.h"
#include "listview/FolderRows.h"
#include "programs/Defaults.h"
#include "programs/ProgramsView.h"

#include <algorithm>
#include <string>

namespace PlvTest {

namespace {

// Needs a tree that is already built, since the key is worked out from the item's path and both of
// the tree's roots.
std::wstring KeyOf(const ProgramsTree& tree, const ListItem& item)
{
    return PlvDefaults::ItemKey(item.path, tree.userRoot, tree.commonRoot);
}

// Folders holding only files: their uninstallers, and the folders left without a program.
void PrintUninstallerBans(const ProgramsTree& tree, const ListItem& folder)
{
    // Files lying directly in the folder passed in are skipped, so the top level itself gives no
    // lines.
    for (const ListItem& child : folder.children) {
        if (!child.isFolder)
            continue;
        bool hasSubfolder = false;
        // One subfolder is enough to make the child a branch: the walk goes into it, and its own
        // files are not examined.
        for (const ListItem& entry : child.children)
            hasSubfolder = hasSubfolder || entry.isFolder;
        if (hasSubfolder) {
            PrintUninstallerBans(tree, child);
            continue;
        }
        std::string key = Ascii(KeyOf(tree, child));
        bool anyProgram = false;
        // A folder with one program and one uninstaller gives one "banned" line and nothing more.
        // With uninstallers alone, each gets its "banned" line and a "skipped" line follows.
        for (const ListItem& entry : child.children) {
            if (PlvDefaults::IsUninstaller(entry))
                Print("banned folder=%s item=%s", key.c_str(), Ascii(entry.name).c_str());
            else
                anyProgram = true;
        }
        // An empty folder also leaves anyProgram false; the empty test keeps it out of the output
        // and keeps front() from being called on an empty list.
        if (!child.children.empty() && !anyProgram)
            Print("skipped uninstaller folder=%s item=%s", key.c_str(), Ascii(child.children.front().name).c_str());
    }
}

// Depth first in the order of the list, a folder's own key before its children.
const ListItem* FindFolderByKey(const ProgramsTree& tree, const ListItem& item, const std::wstring& key)
{
    // The item passed in is not compared itself, only what lies below it. The pointer returned
    // points into the tree, so it is good only as long as the tree lives unchanged.
    for (const ListItem& child : item.children) {
        if (!child.isFolder)
            continue;
        if (PlvDefaults::SameKey(KeyOf(tree, child), key))
            return &child;
        if (const ListItem* found = FindFolderByKey(tree, child, key))
            return found;
    }
    return nullptr;
}

} // namespace

int Defaults(Args& args)
{
    if (!args.empty())
        return Usage();
    // Declared before the tree, so it is destroyed after it.
    PlvApp::ComScope com;
    ProgramsTree tree;
    ProgramsView::BuildProgramsTree(tree);
    PlvDefaults::DefaultsList stored = PlvDefaults::ReadDefaults();
    Print("count=%d", static_cast<int>(stored.size()));
    for (const PlvDefaults::Pair& pair : stored) {
        // A stored pair whose item key resolves to nothing is still listed, with found=0.
        bool found = !PlvDefaults::ResolveKey(pair.second, tree.userRoot, tree.commonRoot).empty();
        Print("default folder=%s item=%s found=%d", Ascii(pair.first).c_str(), Ascii(pair.second).c_str(),
              found ? 1 : 0);
    }
    PlvDefaults::DefaultsList all = PlvDefaults::AllDefaults(tree);
    size_t explicitCount = PlvDefaults::ExplicitDefaults(tree.userRoot, tree.commonRoot).size();
    // The explicit defaults are taken to stand first in the full list, so their count is the index
    // where the automatic ones begin. The cap keeps the unsigned subtraction below from wrapping:
    // with 5 explicit and 3 in all, the count becomes 3 and auto=0.
    explicitCount = std::min(explicitCount, all.size());
    Print("auto=%d", static_cast<int>(all.size() - explicitCount));
    for (size_t i = explicitCount; i < all.size(); i++)
        Print("auto folder=%s item=%s", Ascii(all[i].first).c_str(), Ascii(all[i].second).c_str());
    PrintUninstallerBans(tree, tree.root);
    return 0;
}

int Default(Args& args)
{
    if (args.size() != 2)
        return Usage();
    std::wstring key = args[1];
    // Setting and clearing need only the key, so they finish before COM is started and the tree is
    // built.
    if (IsWord(args[0], L"set") || IsWord(args[0], L"clear")) {
        bool set = IsWord(args[0], L"set");
        bool done = set ? PlvDefaults::SetDefault(key) : PlvDefaults::ClearDefaultsFor(key);
        // isdefault is asked after the change, so it shows the state that resulted, also when the
        // change failed.
        Print("%s=%s isdefault=%d", set ? "set" : "clear", done ? "ok" : "failed",
              PlvDefaults::IsExplicitDefault(key) ? 1 : 0);
        return done ? 0 : 1;
    }
    if (!IsWord(args[0], L"toggle"))
        return Usage();
    PlvApp::ComScope com;
    ProgramsTree tree;
    ProgramsView::BuildProgramsTree(tree);
    // One list serves both the check before and the toggle, so both judge the same state.
    PlvDefaults::DefaultsList list = PlvDefaults::AllDefaults(tree);
    bool before = PlvDefaults::IsDefaultInFolder(tree, list, key);
    bool done = PlvDefaults::ToggleDefault(tree, list, key);
    // The list is worked out again, because the earlier one was made before the toggle.
    bool after = PlvDefaults::IsDefaultInFolder(tree, PlvDefaults::AllDefaults(tree), key);
    // Asked with the parent's key: the mark belongs to the folder, not to the item that was
    // toggled.
    bool noAuto = PlvDefaults::NoAutoDefaultSet(PlvDefaults::ParentKey(key));
    Print("toggle=%s checked_before=%d checked_after=%d noauto=%d", done ? "ok" : "failed", before ? 1 : 0,
          after ? 1 : 0, noAuto ? 1 : 0);
    return done ? 0 : 1;
}

int ClickFolder(Args& args)
{
    if (args.size() != 1)
        return Usage();
    PlvApp::ComScope com;
    ProgramsTree tree;
    ProgramsView::BuildProgramsTree(tree);
    // args[0] is a folder's key, not its display name.
    const ListItem* folder = FindFolderByKey(tree, tree.root, args[0]);
    if (!folder) {
        Print("folder=notfound");
        return 1;
    }
    PlvDefaults::DefaultsList list = PlvDefaults::AllDefaults(tree);
    std::wstring target = PlvList::DefaultTargetOf(tree, list, *folder);
    int icon = PlvList::FolderIconIndex(tree, list, *folder);
    Print("folder=%s", Ascii(folder->name).c_str());
    // An empty target means that a click opens the folder as a submenu; otherwise the target is
    // started.
    Print("click=%s", target.empty() ? "submenu" : "start");
    Print("target=%s", Ascii(target).c_str());
    // "shows" is decided by the two indexes alone: icon=12 with foldericon=12 prints "folder",
    // icon=40 with foldericon=12 prints "item".
    Print("icon=%d foldericon=%d shows=%s", icon, folder->iconIndex, icon == folder->iconIndex ? "folder" : "item");
    return 0;
}

} // namespace PlvTest
