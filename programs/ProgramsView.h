#pragma once
// The programs tree: both Start-menu Programs folders merged into one tree with names, icons and
// newest times, the packaged apps, and the user's customisations applied in a fixed order.
// Nothing here touches a window; it runs on the watcher thread or the diagnostic command line.
#include "panels/Collections.h"
#include "programs/ListItem.h"

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace ProgramsView {

// Folders nested deeper than this below the scanned item show as rows that are not read.
inline constexpr int MaxScanDepth = 32;

// Rebuilds the whole tree; true when a Programs root exists as a folder or an app was added.
// Needs COM on the calling thread.
bool BuildProgramsTree(ProgramsTree& tree);
// The known folders Programs and CommonPrograms, not checked for existence; empty when unknown.
void ProgramsRoots(std::wstring& userRoot, std::wstring& commonRoot);
// Appends the entries of every folder of the item's sourcePaths to its children. Folders of the
// same name in several sources merge into one folder row; the first source wins for files.
// Reparse points (junctions, symbolic links) are shown but never read.
void ScanFolder(ListItem& item, int depth, ProgramsTree& tree, bool withSubfolders);
void FillNamesAndIcons(const std::vector<ListItem*>& items);
void FillNameAndIcon(const std::wstring& path, ListItem& item);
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
