#pragma once
// Small lists of the programs list spelt as one letter per row, under made-up roots: no file
// needs to exist for an item key.
#include "programs/items/ListItem.h"

#include <string>

namespace PlvRowLetters {

inline const wchar_t UserRoot[] = L"C:\\users\\fx\\Start Menu\\Programs";
inline const wchar_t CommonRoot[] = L"C:\\ProgramData\\Start Menu\\Programs";

// g group row (id index + 1), l separator line, e "End of Groups", p entry, f folder, s shell
// folder, x an entry outside both roots, _ a space. Rows are named by letter and index ("p3"),
// and an entry's key is its name.
inline ListItem RowOf(wchar_t letter, int index)
{
    ListItem row;
    row.name = std::wstring(1, letter) + std::to_wstring(index);
    row.path = std::wstring(UserRoot) + L"\\" + row.name;
    switch (letter) {
    case L'g':
        row.groupId = std::to_wstring(index + 1);
        row.groupName = row.name;
        break;
    case L'l': row.kind = KindLine; row.path.clear(); break;
    case L'e': row.kind = KindEndOfGroups; row.path.clear(); break;
    case L'f': row.isFolder = true; break;
    case L's': row.isFolder = row.isShellFolder = true; break;
    case L'x': row.path = L"D:\\elsewhere\\" + row.name + L".exe"; break;
    case L'_': row.kind = KindSpace; break;
    default: break;
    }
    return row;
}

inline ListItem ListOf(const std::wstring& letters)
{
    ListItem root;
    root.isFolder = true;
    for (size_t i = 0; i < letters.size(); i++)
        root.children.push_back(RowOf(letters[i], static_cast<int>(i)));
    return root;
}

} // namespace PlvRowLetters
