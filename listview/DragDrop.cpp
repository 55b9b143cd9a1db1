#include "listview/DragDrop.h"

#include <windows.h>

namespace PlvDragDrop {

std::vector<CollectionSource> SourcesFromPaths(const std::vector<std::wstring>& paths)
{
    std::vector<CollectionSource> sources;
    for (const std::wstring& path : paths) {
        DWORD attributes = GetFileAttributesW(path.c_str());
        if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES)
            continue;
        for (CollectionSource& source :
             PlvCollections::SourcesForPaths(path, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, {}))
            sources.push_back(std::move(source));
    }
    return sources;
}

int AddPathsToCollection(const std::wstring& id, const std::vector<std::wstring>& paths)
{
    std::vector<CollectionSource> sources = SourcesFromPaths(paths);
    if (sources.empty())
        return 1;
    return PlvCollections::AddSources(id, sources);
}

bool DragOut(HWND, const std::wstring&, DWORD* effect, bool)
{
    // No shell drag is offered yet: nothing leaves the program.
    if (effect)
        *effect = 0;
    return false;
}

} // namespace PlvDragDrop
