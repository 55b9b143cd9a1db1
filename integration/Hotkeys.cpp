#include "integration/Hotkeys.h"

namespace PlvHotkeys {

uint16_t HotkeyFor(const std::wstring&)
{
    return 0;
}

std::wstring HotkeyText(uint16_t)
{
    return {};
}

void EditShortcut(const std::wstring&, const std::wstring&) {}

} // namespace PlvHotkeys
