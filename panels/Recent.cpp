#include "panels/Recent.h"

#include "app/Settings.h"

namespace PlvRecent {

namespace {

const wchar_t LeftPanelKey[] = L"Software\\TAVIK\\Pilvandor\\LeftPanel";

bool ReadFlag(const wchar_t* name, bool absent)
{
    DWORD value = 0;
    if (!PlvSettings::ReadDword(LeftPanelKey, name, value))
        return absent;
    return value != 0;
}

} // namespace

bool IsShown()
{
    return ReadFlag(L"ShowRecent", false);
}

bool SetShown(bool on)
{
    return PlvSettings::WriteDword(LeftPanelKey, L"ShowRecent", on ? 1 : 0);
}

bool RightSide()
{
    return ReadFlag(L"RecentRight", true);
}

bool SetRightSide(bool on)
{
    return PlvSettings::WriteDword(LeftPanelKey, L"RecentRight", on ? 1 : 0);
}

bool IsIconView()
{
    return ReadFlag(L"RecentIconView", false);
}

bool SetIconView(bool on)
{
    return PlvSettings::WriteDword(LeftPanelKey, L"RecentIconView", on ? 1 : 0);
}

} // namespace PlvRecent
