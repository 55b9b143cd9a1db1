/*
 * Collects the texts that stand together in a menu level or a dialog and finds those that compete
 * for one access key. Both AddMenu walks append a group per menu level, the parent before its
 * submenus, and TemplateTexts reads a dialog's texts out of its template words. SameKeys then
 * compares the texts of one such group, with Key deciding which unit each text marks. Nothing is
 * kept between calls.
 */
#include "base/AccessKeys.h"

namespace PlvAccessKeys {

wchar_t Key(std::wstring_view text)
{
    // Stops one unit early, so a "&" at the very end marks nothing; an empty text gives 0.
    for (size_t i = 0; i + 1 < text.size(); i++) {
        if (text[i] != L'&')
            continue;
        if (text[i + 1] == L'&') {
            // Steps over both units of the pair, so in "A&&&B" the third "&" is seen as a mark and
            // the key is B.
            i++;
            continue;
        }
        wchar_t key[2] = {text[i + 1], 0};
        CharUpperBuffW(key, 1);
        return key[0];
    }
    return 0;
}

std::vector<std::pair<size_t, size_t>> SameKeys(const std::vector<std::wstring>& texts)
{
    std::vector<std::pair<size_t, size_t>> same;
    for (size_t i = 0; i < texts.size(); i++) {
        const wchar_t key = Key(texts[i]);
        if (!key)
            continue;
        // Each clash is listed pairwise: three texts with one key give (0,1), (0,2) and (1,2).
        for (size_t j = i + 1; j < texts.size(); j++) {
            if (Key(texts[j]) == key)
                same.emplace_back(i, j);
        }
    }
    return same;
}

namespace {

// A submenu's name in a report: its text without the "&" marks, other than ASCII as "?".
std::string SubmenuName(const std::string& name, const std::wstring& label)
{
    std::string out = name + " > ";
    for (size_t i = 0; i < label.size(); i++) {
        wchar_t unit = label[i];
        // Takes the unit after "&" unchecked, so "&&" leaves one "&"; a final "&" is kept.
        if (unit == L'&' && i + 1 < label.size())
            unit = label[++i];
        out += unit >= 32 && unit < 127 ? static_cast<char>(unit) : '?';
    }
    return out;
}

} // namespace

void AddMenu(const std::vector<PlvMenu::Entry>& entries, const std::string& name, std::vector<Group>& groups)
{
    Group group{name, {}};
    for (const PlvMenu::Entry& entry : entries) {
        if (!entry.separator)
            group.texts.push_back(entry.label);
    }
    groups.push_back(std::move(group));
    for (const PlvMenu::Entry& entry : entries) {
        if (!entry.sub.empty())
            AddMenu(entry.sub, SubmenuName(name, entry.label), groups);
    }
}

void AddMenu(HMENU menu, const std::string& name, std::vector<Group>& groups)
{
    Group group{name, {}};
    // Submenus wait here until this level's group is appended, which keeps the parent first.
    std::vector<std::pair<HMENU, std::wstring>> subs;
    // A null menu still adds its group, with no texts.
    const int count = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; i++) {
        wchar_t text[512] = {};
        MENUITEMINFOW info = {sizeof(info)};
        info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = 512;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info) || (info.fType & MFT_SEPARATOR))
            continue;
        group.texts.push_back(text);
        if (info.hSubMenu)
            subs.emplace_back(info.hSubMenu, text);
    }
    groups.push_back(std::move(group));
    for (const auto& [sub, label] : subs)
        AddMenu(sub, SubmenuName(name, label), groups);
}

std::vector<std::wstring> TemplateTexts(const std::vector<WORD>& t)
{
    std::vector<std::wstring> texts;
    size_t at = 0;
    // Gives 0 past the end, so a template cut short runs out quietly instead of being read beyond
    // its last word.
    auto word = [&]() -> WORD { return at < t.size() ? t[at++] : 0; };
    // A text, or an ordinal (0xFFFF and a number), which names none.
    auto text = [&]() {
        std::wstring s;
        if (at < t.size() && t[at] == 0xFFFF) {
            at += 2;
            return s;
        }
        while (at < t.size() && t[at])
            s += static_cast<wchar_t>(t[at++]);
        at++;
        return s;
    };
    const DWORD style = MAKELONG(word(), word());
    at += 2; // extended style
    const WORD count = word();
    at += 4; // x, y, cx, cy
    text();  // menu
    text();  // class
    text();  // title
    // The point size and face name exist only with this style; reading them without it would shift
    // every item after.
    if (style & DS_SETFONT) {
        word();
        text();
    }
    for (WORD i = 0; i < count && at < t.size(); i++) {
        // Items start on a DWORD boundary, which is an even index in this array of words.
        if (at % 2)
            at++;
        const DWORD itemStyle = MAKELONG(word(), word());
        at += 2 + 4 + 1; // extended style, x, y, cx, cy, id
        const std::wstring cls = text();
        std::wstring label = text();
        // The creation data: its size in bytes, its own word included.
        const WORD extra = word();
        // Rounds the bytes after the size word up to whole words: a size of 5 leaves 3 bytes, and
        // (5 - 1) / 2 skips 2 words.
        if (extra > 2)
            at += (extra - 1) / 2;
        const bool isStatic = lstrcmpiW(cls.c_str(), L"STATIC") == 0;
        // A class given as an ordinal was read as empty and matches neither name.
        if (isStatic ? !(itemStyle & SS_NOPREFIX) : lstrcmpiW(cls.c_str(), L"BUTTON") == 0)
            texts.push_back(std::move(label));
    }
    return texts;
}

} // namespace PlvAccessKeys
