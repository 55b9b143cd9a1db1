#include "listview/RowDrag.h"

#include "listview/DragDrop.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"

namespace PlvList {

RowDrag Drag;

void DragOutUnhooked(const std::wstring& path, bool rightButton)
{
    // The modal drag loop's own mouse messages would reach the hook and close the pop-ups.
    if (PopupHook) {
        UnhookWindowsHookEx(PopupHook);
        PopupHook = nullptr;
    }
    (void)PlvDragDrop::DragOut(MainWindowHandle(), path, nullptr, rightButton); // a refused drag leaves nothing to undo
    if (!PopupStack.empty() && !PopupsHidden)
        HookPopupMouse();
}

} // namespace PlvList
