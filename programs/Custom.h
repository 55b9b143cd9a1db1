#pragma once
// Hidden, renamed and folders-first entries of the programs list: three text lists under
// Programs keyed by item keys, applied to every programs tree while it is built.
#include "programs/items/ListItem.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace PlvCustom {

const wchar_t* ProgramsKey(); // "Software\TAVIK\Pilvandor\Programs"

// The strings of a REG_MULTI_SZ value of the Programs key; empty when absent or unreadable.
std::vector<std::wstring> ReadProgramsList(const wchar_t* valueName);

// How a list is read before it is changed and written back: false when a stored list exists but
// could not be read, so that the caller writes nothing over it; an absent value or one of another
// type is an empty list. Tests put a reader of their own in its place (SetListReader returns the
// one it replaced).
using ListReader = bool (*)(const wchar_t* valueName, std::vector<std::wstring>& items);
bool ReadListForChange(const wchar_t* valueName, std::vector<std::wstring>& items);
ListReader SetListReader(ListReader reader);

// A test seam under every write of these lists: when set, a write for which it returns true is
// refused as the registry refuses one (Wine enforces no key security). Null puts back none.
using RefuseListWrite = bool (*)(const wchar_t* valueName);
void SetRefuseListWrite(RefuseListWrite refuse);

std::vector<std::wstring> ReadHidden();
[[nodiscard]] bool Hide(const std::wstring& key);
[[nodiscard]] bool Unhide(const std::wstring& key);
[[nodiscard]] bool UnhideAll();

using NamePair = std::pair<std::wstring, std::wstring>; // key, shown name
std::vector<NamePair> ReadNames();
std::wstring ShownNameFor(const std::wstring& key);
// An empty name removes the key's shown name.
[[nodiscard]] bool SetShownName(const std::wstring& key, const std::wstring& name);
[[nodiscard]] bool RestoreName(const std::wstring& key);

std::wstring ParentKey(const std::wstring& key);
// The folder's list is in plain natural order (empty key: the top list, stored as ".").
bool SortedByName(const std::wstring& folderKey);
[[nodiscard]] bool SetFoldersFirst(const std::wstring& folderKey, bool sortedByName);

// Shown names and hidden entries, applied to a tree being built (after the scan, before the sort).
void ApplyToTree(ProgramsTree& tree);
void ApplyToFolder(ListItem& folder, ProgramsTree& tree, const std::unordered_map<std::wstring, std::wstring>& names,
                   const std::unordered_set<std::wstring>& hidden);
// Folders before other entries in the lists named by FoldersFirst (after the natural sort).
void ApplyFoldersFirst(ProgramsTree& tree);

} // namespace PlvCustom
