#include "panels/Tabs.h"

#include "app/MainLayout.h"

namespace PlvTabs {

int EntryAt(POINT point, const MainLayout& layout)
{
    for (size_t i = 0; i < layout.EntryRects.size(); i++) {
        if (PtInRect(&layout.EntryRects[i], point))
            return static_cast<int>(i);
    }
    return -1;
}

void ForgetUndo()
{
}

} // namespace PlvTabs
