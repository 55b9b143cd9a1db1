/*
 * Builds menu entries, searches them and turns them into Win32 menus. A submenu is an entry whose
 * own list is not empty, so the searches and Fill recurse through the same tree. Build and Append
 * both rely on Fill, which stops at the first entry Windows refuses.
 */
#include "base/MenuEntries.h"

namespace PlvMenu {

Entry Item(UINT id, const std::wstring& label, bool greyed, bool checked)
{
    Entry entry;
    entry.id = id;
    entry.label = label;
    entry.greyed = greyed;
    entry.checked = checked;
    return entry;
}

Entry Separator()
{
    Entry entry;
    entry.separator = true;
    return entry;
}

// With an empty list the result counts as a plain item with id 0.
Entry Submenu(const std::wstring& label, std::vector<Entry> entries)
{
    Entry entry;
    entry.label = label;
    entry.sub = std::move(entries);
    return entry;
}

// The pointer leads into the caller's vector and holds only while that is unchanged.
const Entry* Find(const std::vector<Entry>& entries, UINT id)
{
    for (const Entry& entry : entries) {
        // Separators and submenus keep id 0, so a search for 0 must pass them by.
        if (!entry.separator && entry.sub.empty() && entry.id == id)
            return &entry;
        if (const Entry* inner = Find(entry.sub, id))
            return inner;
    }
    return nullptr;
}

std::vector<UINT> Ids(const std::vector<Entry>& entries)
{
    std::vector<UINT> ids;
    for (const Entry& entry : entries) {
        if (!entry.sub.empty()) {
            // Items 1, a submenu of 2 and 3, then 4 give 1, 2, 3, 4.
            std::vector<UINT> inner = Ids(entry.sub);
            ids.insert(ids.end(), inner.begin(), inner.end());
        } else if (!entry.separator) {
            ids.push_back(entry.id);
        }
    }
    return ids;
}

namespace {

bool Fill(HMENU menu, const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries) {
        if (entry.separator) {
            if (!AppendMenuW(menu, MF_SEPARATOR, 0, nullptr))
                return false;
            continue;
        }
        UINT flags = MF_STRING | (entry.greyed ? MF_GRAYED : 0) | (entry.checked ? MF_CHECKED : 0);
        if (!entry.sub.empty()) {
            HMENU sub = CreatePopupMenu();
            if (!sub)
                return false;
            // The submenu is filled before it is attached: until then no parent owns it, so a
            // failure must destroy it here.
            if (!Fill(sub, entry.sub) ||
                !AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), entry.label.c_str())) {
                DestroyMenu(sub);
                return false;
            }
            continue;
        }
        if (!AppendMenuW(menu, flags, entry.id, entry.label.c_str()))
            return false;
    }
    return true;
}

} // namespace

// On failure, entries added before the refused one stay in the menu.
bool Append(HMENU menu, const std::vector<Entry>& entries)
{
    return menu && Fill(menu, entries);
}

HMENU Build(const std::vector<Entry>& entries)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    if (!Fill(menu, entries)) {
        // This also destroys the submenus already attached.
        DestroyMenu(menu);
        return nullptr;
    }
    return menu;
}

} // namespace PlvMenu
