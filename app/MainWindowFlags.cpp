// Pin and On top, kept apart for the menu and the floating window.
#include "app/MainWindow.h"

#include "base/Settings.h"

#include <string>

namespace {

std::wstring FlagKey(bool floating)
{
    return std::wstring(PlvSettings::ProgramKey) + (floating ? L"\\Float" : L"\\Menu");
}

} // namespace

bool MainWindow::IsOnTop(bool floating)
{
    DWORD value = 0;
    return PlvSettings::ReadDword(FlagKey(floating).c_str(), L"OnTop", value) && value != 0;
}

bool MainWindow::SaveOnTop(bool floating, bool on)
{
    return PlvSettings::WriteDword(FlagKey(floating).c_str(), L"OnTop", on ? 1 : 0);
}

bool MainWindow::ReadPin(bool floating, bool& value)
{
    DWORD stored = 0;
    if (!PlvSettings::ReadDword(FlagKey(floating).c_str(), L"Pin", stored))
        return false;
    value = stored != 0;
    return true;
}

bool MainWindow::IsPinned(bool floating)
{
    bool value = false;
    // A floating window stays open after a start until told otherwise; the menu hides.
    return ReadPin(floating, value) ? value : floating;
}

bool MainWindow::SavePin(bool floating, bool on)
{
    return PlvSettings::WriteDword(FlagKey(floating).c_str(), L"Pin", on ? 1 : 0);
}

bool MainWindow::ForgetPin(bool floating)
{
    LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, FlagKey(floating).c_str(), L"Pin");
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}
