#pragma once
// Small hand-made trees for the matcher's tests: an entry's path names it unless one is given.
#include "programs/items/ListItem.h"

#include <string>
#include <utility>
#include <vector>

namespace PlvSearchFixture {

inline ListItem Entry(const std::wstring& name, const std::wstring& path = {})
{
    ListItem item;
    item.name = name;
    item.path = path.empty() ? L"C:\\Fixture\\" + name + L".lnk" : path;
    return item;
}

inline ListItem Folder(const std::wstring& name, std::vector<ListItem> children)
{
    ListItem folder = Entry(name);
    folder.isFolder = true;
    folder.children = std::move(children);
    return folder;
}

} // namespace PlvSearchFixture
