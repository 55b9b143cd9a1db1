// The keys of the lists over the list windows themselves.
#include "listview/Keys.h"

#include "listview/FolderView.h"
#include "listview/ItemMenu.h"
#include "listview/LeftPanelList.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "listview/Scroll.h"

namespace PlvList {

// Fills the shared KeyLists with the real windows. The four list addresses are taken once, so
// those records must outlive the binding; KeyboardList, LastLeftList, PopupStack and CascadeRoot
// are read inside the lambdas at each call, so later changes are seen.
void BindWindowKeyLists()
{
    KeyLists& l = WindowKeyLists();
    l.items = &ItemsView;
    l.folders = &FoldersView;
    l.programs = &MainView;
    l.recent = &RecentView;
    // IsWindowVisible also looks at the parent windows, so a list inside a hidden panel counts as
    // hidden.
    l.visible = [](const ListView& list) { return list.hwnd && IsWindowVisible(list.hwnd); };
    l.visibleRows = [](const ListView& list) { return VisibleRows(list); };
    l.keyboardList = [] { return KeyboardList; };
    l.lastLeftList = [] { return LastLeftList; };
    // PopupStack keeps ownership. The raw pointers handed out are good only until the stack
    // changes, so they should be fetched again after a pop-up opens or closes.
    l.popups = [] {
        std::vector<ListView*> out;
        for (const std::unique_ptr<ListView>& popup : PopupStack)
            out.push_back(popup.get());
        return out;
    };
    l.cascadeRoot = [] { return CascadeRoot; };
    l.closePopups = [](int level) { ClosePopups(level); };
    l.openPopup = [](ListView& list, int row) { OpenPopup(list, row); };
    l.setFocusRow = [](ListView* list, int row) { SetFocusRow(list, row); };
    l.stopHoverTimers = [] { StopHoverTimers(); };
    l.scrollIntoView = [](ListView& list, int row) { ScrollIntoView(list, row); };
    l.scrollMainToColumn = [](int column) { ScrollMainToColumn(column); };
    l.scrollPopupToColumn = [](ListView& popup, int column) { ScrollToColumn(popup, column); };
    // The row's whole column: a row the list's edge cuts is scrolled to until it is seen whole.
    l.rowRect = [](const ListView& list, int row) { return ColumnRowRect(list, row); };
    // Without a window the right edge is 0.
    l.clientRight = [](const ListView& list) {
        RECT client = {};
        if (list.hwnd)
            GetClientRect(list.hwnd, &client);
        return static_cast<int>(client.right);
    };
    l.defaultTarget = [](const ListView& list, const ListItem& item) { return DefaultTargetShown(list, item); };
    l.activateRow = [](ListView& list, int row, bool keepOpen) { ActivateRow(list, row, keepOpen); };
    l.rowMenu = [](ListView& list, int row, POINT point) {
        // The order decides the menu: Your Items is told apart by address, then lists holding
        // folder rows get the shell menu, and the rest get the item menu.
        if (&list == &ItemsView)
            PlvLeftPanel::RowMenu(row, point);
        else if (ProgramsView::HoldsFolderRows(list))
            ProgramsView::ShellRowMenu(list, row, point);
        else
            ProgramsViewImpl::ShowItemMenu(list, row, point);
    };
    l.toScreen = [](const ListView& list, POINT point) {
        // Without a window the point is returned unconverted.
        if (list.hwnd)
            ClientToScreen(list.hwnd, &point);
        return point;
    };
    l.cancelAll = [] { CancelAll(); };
}

} // namespace PlvList
