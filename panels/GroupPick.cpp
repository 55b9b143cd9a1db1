// Describing item keys for the group dialogs, and the group picker's entry point.
#include "panels/GroupPick.h"

#include "listview/ListWindow.h"
#include "programs/Defaults.h"

namespace PlvGroupPick {

namespace {

// Tests the children, never the folder passed in, and searches inside a child before its next
// sibling. The result points into the tree itself, so it is valid only while the tree is neither
// changed nor freed.
const ListItem* FindIn(const ProgramsTree& tree, const ListItem& folder, const std::wstring& key)
{
    for (const ListItem& child : folder.children) {
        if (child.kind == KindEntry && !child.IsGroupRow() && !child.path.empty() &&
            PlvDefaults::SameKey(PlvDefaults::ItemKey(child.path, tree.userRoot, tree.commonRoot), key))
            return &child;
        // Group rows cannot match above but may hold entries, so they are searched like folders.
        if (child.isFolder || child.IsGroupRow()) {
            if (const ListItem* found = FindIn(tree, child, key))
                return found;
        }
    }
    return nullptr;
}

PickForTests pickForTests = nullptr;

} // namespace

const ListItem* FindEntry(const ProgramsTree& tree, const std::wstring& key)
{
    // Without this guard an empty key would match an entry whose own item key came out empty.
    return key.empty() ? nullptr : FindIn(tree, tree.root, key);
}

EntryInfo DescribeEntryIn(const ProgramsTree* tree, const std::wstring& key)
{
    EntryInfo info;
    info.key = key;
    if (const ListItem* entry = tree ? FindEntry(*tree, key) : nullptr) {
        info.name = entry->name;
        info.path = entry->path;
        info.isFolder = entry->isFolder;
        info.found = true;
        return info;
    }
    // Not found: the name comes from the key, so "Tools\Editor.lnk" gives "Editor", while path
    // stays empty.
    size_t slash = key.find_last_of(L'\\');
    info.name = slash == std::wstring::npos ? key : key.substr(slash + 1);
    // The size test keeps the subtraction from wrapping and leaves a bare ".lnk" unstripped.
    if (info.name.size() > 4 && _wcsicmp(info.name.c_str() + info.name.size() - 4, L".lnk") == 0)
        info.name.resize(info.name.size() - 4);
    return info;
}

std::wstring KeyOf(const std::wstring& path)
{
    const ProgramsTree* tree = PlvList::CurrentTree;
    if (!tree || path.empty())
        return {};
    return PlvDefaults::ItemKey(path, tree->userRoot, tree->commonRoot);
}

EntryInfo DescribeEntry(const std::wstring& key)
{
    return DescribeEntryIn(PlvList::CurrentTree, key);
}

bool Run(HWND, const std::wstring& title, std::vector<std::wstring>& keys)
{
    // The seam edits the caller's keys directly.
    if (pickForTests)
        return pickForTests(title, keys);
    return false;
}

void SetPickForTests(PickForTests pick)
{
    pickForTests = pick;
}

} // namespace PlvGroupPick
