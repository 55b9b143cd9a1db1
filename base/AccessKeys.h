#pragma once
// Access keys: the letter after "&" in a menu item's or a dialog control's text. Two items of one
// menu, or two controls of one dialog, that mark the same key leave the key to reach only the first;
// the texts that stand together are read from the menus and dialog templates as they are built.
#include "base/MenuEntries.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace PlvAccessKeys {

// The key a text marks: the unit after a single "&" ("&&" stands for the character itself),
// upper-cased; 0 when the text marks none.
wchar_t Key(std::wstring_view text);

// The texts that stand together in one menu (one level of it) or one dialog, as they are shown.
struct Group {
    std::string name; // "the menu of a calc widget on the right"
    std::vector<std::wstring> texts;
};
// The pairs of the texts (by index, the earlier first) that mark the same key.
std::vector<std::pair<size_t, size_t>> SameKeys(const std::vector<std::wstring>& texts);

// Each level of a menu as one group: the menu under the name, each submenu under the name followed by
// " > " and the submenu's own text.
void AddMenu(const std::vector<PlvMenu::Entry>& entries, const std::string& name, std::vector<Group>& groups);
void AddMenu(HMENU menu, const std::string& name, std::vector<Group>& groups);
// The texts of a dialog template's labels and buttons in their order: those that can carry a key
// (labels with SS_NOPREFIX and every other class are left out).
std::vector<std::wstring> TemplateTexts(const std::vector<WORD>& t);

} // namespace PlvAccessKeys
