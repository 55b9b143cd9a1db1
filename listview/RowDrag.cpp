#include "listview/RowDrag.h"

namespace PlvList {

RowDrag Drag;

} // namespace PlvList
