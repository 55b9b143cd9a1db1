// New rows of the left panel asked for from the main window's menus.
#include "panels/LeftPanel.h"

#include "app/dialogs/Dialogs.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "panels/CollectionEditor.h"
#include "panels/Collections.h"
#include "panels/Tabs.h"

namespace PlvLeftPanel {

void AddRowAt(int kind, int32_t slot)
{
    if (kind == PlvLeftUser::RowLine) {
        PutRowAt(PlvLeftUser::Row{PlvLeftUser::RowLine, {}, {}}, slot);
        return;
    }
    if (kind != PlvLeftUser::RowFile && kind != PlvLeftUser::RowFolder)
        return;
    const bool folder = kind == PlvLeftUser::RowFolder;
    PlvList::ClosePopups(1);
    std::wstring path;
    if (!PlvDialogs::PickPath(PlvList::MainWindowHandle(), folder,
                              folder ? L"Add to Left Panel - Folder" : L"Add to Left Panel - File",
                              folder ? L"LeftEntryFolder" : L"LeftEntryFile", path))
        return;
    PutRowAt(PlvLeftUser::RowForPath(path, folder), slot);
}

void NewCollectionAt(int32_t slot)
{
    PlvList::ClosePopups(1);
    std::wstring id;
    if (!PlvCollections::EditorDialog(PlvList::MainWindowHandle(), L"", id, {}) || id.empty())
        return;
    const PlvLeftUser::Row row{PlvLeftUser::RowCollection, PlvCollections::NameOf(id), id};
    if (!TryPutRowAt(row, slot))
        return;
    // The new collection becomes the current one and shows; a refusal here leaves it only less
    // convenient, the row itself is written.
    (void)PlvTabs::RemoveEntry(id);
    (void)PlvTabs::WriteCurrent(id);
    PlvList::ShowPlace(id);
}

void AddFromMainMenu(int command)
{
    if (command == PlvLeftUser::RowCollection)
        NewCollectionAt(-1);
    else
        AddRowAt(command, -1);
}

} // namespace PlvLeftPanel
