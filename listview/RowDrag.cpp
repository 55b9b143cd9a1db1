#include "listview/RowDrag.h"

#include "listview/DragDrop.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"

namespace PlvList {

RowDrag Drag;

} // namespace PlvList
