#include "programs/Arrangements.h"

namespace PlvArrangements {

bool SortNaturalOrder()
{
    return false;
}

bool Restore(const std::wstring&)
{
    return false;
}

std::vector<Saved> List()
{
    return {};
}

std::wstring SavedText(const Saved& entry)
{
    return entry.saved;
}

void AddMenu(HMENU) {}

bool RunCommand(HWND, UINT)
{
    return false;
}

} // namespace PlvArrangements
