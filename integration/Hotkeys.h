#pragma once
// Global keyboard shortcuts of programs. Not built yet: no program has a shortcut, the text of
// one is empty and the shortcut dialog is cancelled at once.
#include <cstdint>
#include <string>

namespace PlvHotkeys {

// The stored hot-key value of the path (bits 0-7 the key, 8-15 the HOTKEYF_ flags); 0 for none.
uint16_t HotkeyFor(const std::wstring& path);
// The shortcut as the menus show it ("Ctrl+Alt+K"); empty for 0.
std::wstring HotkeyText(uint16_t hotkey);
// The keyboard shortcut dialog of the entry.
void EditShortcut(const std::wstring& path, const std::wstring& name);

} // namespace PlvHotkeys
