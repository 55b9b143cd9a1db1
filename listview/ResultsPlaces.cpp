// The places of the programs list: the programs themselves, or a collection chosen in the left
// panel or the bottom panel shown in their stead.
#include "base/Payloads.h"
#include "listview/FolderView.h"
#include "listview/GroupDrag.h"
#include "listview/ListWindow.h"
#include "listview/Paint.h"
#include "listview/Popups.h"
#include "listview/Results.h"

namespace PlvList {

void SetPlace(const std::wstring& key)
{
    if (!MainView.hwnd)
        return;
    ClosePopups(1);
    PlvArrange::ClearTicks();
    (void)PlvArrange::CancelRowDrag(); // the dragged group row is no row of the place
    PlaceKey = key;
    if (CurrentTree)
        MainView.root = ShownRoot(*CurrentTree, PlaceKey, ProgramsView::FolderViewItem());
    MainView.openRow = MainView.pressedRow = MainView.hoverRow = -1;
    MainView.firstRow = MainView.firstColumn = 0;
    MainView.keyboardRow = KeptKeyboardRow(MainView.keyboardRow, RowCount(MainView));
    LayoutColumns(MainView);
    // Their collection rows show which place is current.
    Invalidate(FoldersView);
    Invalidate(ItemsView);
    if (HWND main = MainWindowHandle())
        PlvPayloads::PostCommand(main, MsgListsChanged);
}

void ShowPlace(const std::wstring& key)
{
    const bool closed = ProgramsView::CloseFolderView();
    SetPlace(key);
    // The folder header no longer takes its band.
    if (closed)
        RefitMainList();
}

std::wstring CurrentPlace()
{
    return PlaceKey;
}

bool ForwardWinKey(UINT key)
{
    return ProgramsViewImpl::WinKey(key);
}

bool FolderViewOpen()
{
    return ProgramsView::FolderViewOpen();
}

std::wstring PlaceForDrop()
{
    return PlaceKey;
}

bool ReportCollectionDrop(int code)
{
    return MainView.hwnd && PlvPayloads::PostCommand(MainView.hwnd, MsgDropDone, static_cast<WPARAM>(code));
}

} // namespace PlvList
