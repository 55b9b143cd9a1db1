/*
 * EditorDialog returns false for each call and leaves savedId unchanged.
 */
#include "panels/CollectionEditor.h"

namespace PlvCollections {

bool EditorDialog(HWND, const std::wstring&, std::wstring&, const std::vector<CollectionSource>&)
{
    return false;
}

} // namespace PlvCollections
