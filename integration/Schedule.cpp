#include "integration/Schedule.h"

#include <windows.h>

#include <algorithm>
#include <memory>

namespace PlvSchedule {

namespace {

std::vector<std::wstring> snapshot; // lower-cased, sorted, unique

std::wstring Lower(std::wstring text)
{
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

} // namespace

bool HasTask(const ListItem& entry)
{
    if (entry.path.empty() || snapshot.empty())
        return false;
    return std::binary_search(snapshot.begin(), snapshot.end(), Lower(entry.path));
}

bool StoreTaskMarkers(std::vector<std::wstring>* posted)
{
    std::unique_ptr<std::vector<std::wstring>> owned(posted);
    if (!owned)
        return false;
    std::vector<std::wstring> markers;
    markers.reserve(owned->size());
    for (const std::wstring& marker : *owned)
        markers.push_back(Lower(marker));
    std::sort(markers.begin(), markers.end());
    markers.erase(std::unique(markers.begin(), markers.end()), markers.end());
    if (markers == snapshot)
        return false;
    snapshot.swap(markers);
    return true;
}

void ScheduleDialog(HWND, const std::wstring&, const std::wstring&) {}

void RefreshTaskList() {}

} // namespace PlvSchedule
