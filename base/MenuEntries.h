#pragma once
// A context menu as data: the entries are made first (so that a test reads them without a
// window) and turned into a Win32 pop-up menu only to be shown.
#include <windows.h>

#include <string>
#include <vector>

namespace PlvMenu {

struct Entry {
    UINT id = 0;              // 0 for a separator or a submenu
    std::wstring label;       // as shown, "&" marking the access key
    bool separator = false;
    bool greyed = false;
    bool checked = false;
    bool checkGlyph = false;  // the check-mark glyph drawn beside the label
    std::vector<Entry> sub;   // a submenu when not empty
};

Entry Item(UINT id, const std::wstring& label, bool greyed = false, bool checked = false);
Entry Separator();
Entry Submenu(const std::wstring& label, std::vector<Entry> entries);

// The first entry with the id, submenus searched too; null when none.
const Entry* Find(const std::vector<Entry>& entries, UINT id);
// Every id of the entries in menu order, submenus included.
std::vector<UINT> Ids(const std::vector<Entry>& entries);

// A pop-up menu with the entries; null when Windows gives none.
HMENU Build(const std::vector<Entry>& entries);
// The entries added at the end of a menu that exists; false when Windows refused one.
[[nodiscard]] bool Append(HMENU menu, const std::vector<Entry>& entries);

} // namespace PlvMenu
