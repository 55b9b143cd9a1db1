#include "panels/Collections.h"

#include "app/Text.h"
#include "programs/ProgramsView.h"

#include <windows.h>

namespace PlvCollections {

const wchar_t* CollectionsKey()
{
    return L"Software\\TAVIK\\Pilvandor\\Groups";
}

std::vector<Collection> ReadAll()
{
    // Collections are not stored yet: there are none.
    return {};
}

void BuildItemTrees(const std::vector<Collection>& collections, ProgramsTree& tree)
{
    for (const Collection& collection : collections) {
        ListItem root;
        root.name = collection.name;
        root.isFolder = true;
        ProgramsView::BuildSourceTree(collection.sources, root, nullptr, collection.hidden, collection.names,
                                      collection.order);
        tree.collectionIds.push_back(collection.id);
        tree.collectionTrees.push_back(std::move(root));
    }
}

bool IsWebAddress(std::wstring_view text)
{
    for (std::wstring_view prefix : {std::wstring_view(L"http://"), std::wstring_view(L"https://")}) {
        if (text.size() > prefix.size() && PlvText::StartsWithNoCase(text, prefix))
            return true;
    }
    return false;
}

std::wstring WebAddressName(std::wstring_view address)
{
    size_t at = address.find(L"://");
    if (at == std::wstring_view::npos)
        return std::wstring(address);
    std::wstring_view rest = address.substr(at + 3);
    if (!rest.empty() && rest.back() == L'/')
        rest.remove_suffix(1);
    return rest.empty() ? std::wstring(address) : std::wstring(rest);
}

std::wstring NameOf(const std::wstring& id)
{
    for (const Collection& collection : ReadAll()) {
        if (collection.id == id)
            return collection.name;
    }
    return {};
}

bool Read(const std::wstring& id, Collection& collection)
{
    for (Collection& found : ReadAll()) {
        if (found.id == id) {
            collection = std::move(found);
            return true;
        }
    }
    return false;
}

std::wstring ItemNameIn(const Collection& collection, const std::wstring& path)
{
    for (const std::wstring& line : collection.names) {
        size_t tab = line.find(L'\t');
        if (tab != std::wstring::npos && PlvText::EqualsNoCase(std::wstring_view(line).substr(0, tab), path))
            return line.substr(tab + 1);
    }
    return {};
}

std::vector<CollectionSource> SourcesForPaths(const std::vector<std::wstring>&, bool, const std::vector<std::wstring>&)
{
    return {};
}

int AddToCollection(const std::wstring&, const std::vector<CollectionSource>&, std::wstring&)
{
    return 3;
}

int RemoveItem(const std::wstring& id, const std::wstring& path)
{
    Collection collection;
    if (path.empty() || !Read(id, collection))
        return 2;
    // Hidden paths are not stored yet.
    return 4;
}

bool SetItemName(const std::wstring&, const std::wstring&, const std::wstring&)
{
    // Item names are not stored yet.
    return false;
}

} // namespace PlvCollections
