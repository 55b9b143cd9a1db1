#pragma once
// Drag and drop between the lists, the shell and the collections.
#include "panels/Collections.h"

#include <windows.h>

#include <string>
#include <vector>

namespace PlvDragDrop {

// One source per dropped path that exists: a folder source (with its subfolders) for a folder,
// else a web or file source, in the order of the paths.
std::vector<CollectionSource> SourcesFromPaths(const std::vector<std::wstring>& paths);
// 1 when no path gives a source, else the collection store's AddSources code for those sources.
int AddPathsToCollection(const std::wstring& id, const std::vector<std::wstring>& paths);

// The shell drag of a path out of the program, run to its end on the UI thread; effect, when
// given, gets the effect carried out. False when the path gives nothing to drag.
bool DragOut(HWND window, const std::wstring& path, DWORD* effect, bool rightButton);

} // namespace PlvDragDrop
