#pragma once
// The collection editor: the modal dialog in which a collection is made or changed, its name and
// its content as an ordered list of sources. UI thread only.
#include "panels/Collections.h"

#include <windows.h>

#include <string>
#include <vector>

namespace PlvCollections {

// An empty id opens it for a new collection with the items as its first content. True when a
// collection was created, updated or renamed while it was open (also when left with Cancel after
// that), with the id of the collection saved last.
bool EditorDialog(HWND owner, const std::wstring& id, std::wstring& savedId, const std::vector<CollectionSource>& items);

} // namespace PlvCollections
