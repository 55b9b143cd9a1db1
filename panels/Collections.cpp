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

} // namespace PlvCollections
