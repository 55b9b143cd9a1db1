// The places of the programs list: the programs themselves, or a collection chosen in the left
// panel or the bottom panel shown in their stead.
#include "listview/ListWindow.h"
#include "listview/Paint.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "programs/GroupDrag.h"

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
        MainView.root = ShownRoot(*CurrentTree, PlaceKey, nullptr);
    MainView.openRow = MainView.pressedRow = MainView.hoverRow = -1;
    MainView.firstRow = MainView.firstColumn = 0;
    MainView.keyboardRow = KeptKeyboardRow(MainView.keyboardRow, RowCount(MainView));
    LayoutColumns(MainView);
    // Their collection rows show which place is current.
    Invalidate(FoldersView);
    Invalidate(ItemsView);
    if (HWND main = MainWindowHandle())
        PostMessageW(main, MsgListsChanged, 0, 0);
}

void ShowPlace(const std::wstring& key)
{
    // An open folder view is closed here first (and the programs list refitted) once it exists.
    SetPlace(key);
}

std::wstring CurrentPlace()
{
    return PlaceKey;
}

std::wstring PlaceForDrop()
{
    return PlaceKey;
}

bool ReportCollectionDrop(int code)
{
    return MainView.hwnd && PostMessageW(MainView.hwnd, MsgDropDone, static_cast<WPARAM>(code), 0);
}

} // namespace PlvList
