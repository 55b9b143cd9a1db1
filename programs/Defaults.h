#pragma once
// Start by default: a folder of the programs list that starts one of its programs when it is
// activated. Explicit defaults are kept under Defaults (folder key -> item key, written for the
// parent folder and every enclosing one); a folder that holds only files of which exactly one is
// not an uninstaller gets that one automatically unless NoAutoDefault names it.
#include "launch/shell/Shell.h"
#include "programs/ItemKeys.h"
#include "programs/items/ListItem.h"

#include <string>
#include <utility>
#include <vector>

namespace PlvDefaults {

inline constexpr const wchar_t* DefaultsKey = L"Software\\TAVIK\\Pilvandor\\Defaults";
inline constexpr const wchar_t* NoAutoDefaultKey = L"Software\\TAVIK\\Pilvandor\\NoAutoDefault";

// What the callers show when a change was refused; the store is then as it was. English, to be
// translated by the caller.
inline constexpr const wchar_t* SaveFailedText =
    L"The change could not be saved in the registry; nothing was changed.";

// (folder key, text): item keys in the store, full paths in a defaults list.
using Pair = std::pair<std::wstring, std::wstring>;
using DefaultsList = std::vector<Pair>;

DefaultsList ReadDefaults();
std::wstring ReadDefault(const std::wstring& folderKey);
// The text of the first pair whose folder key matches; empty for an empty key or no match.
std::wstring DefaultFor(const DefaultsList& list, const std::wstring& folderKey);
// The stored pairs whose item key names an existing file, as (folder key, full path).
DefaultsList ExplicitDefaults(const std::wstring& userRoot, const std::wstring& commonRoot);
// The explicit defaults that resolve, then the automatic ones in the order of the tree.
DefaultsList AllDefaults(const ProgramsTree& tree);

struct AutoContext {
    const ProgramsTree* tree = nullptr;
    size_t explicitCount = 0;
    DefaultsList* list = nullptr;
    std::vector<std::wstring> blocked; // the NoAutoDefault names in force
};
void AddAutomaticDefaults(const ListItem& folder, AutoContext& context);
// The folder's only child that is not an uninstaller, when all its children are files.
const ListItem* AutomaticDefaultOf(const ListItem& folder);

bool IsUninstaller(const ListItem& entry);
// The name rule alone, and the shortcut rule alone over what the shortcut holds.
bool IsUninstallerName(const std::wstring& name);
bool IsUninstallerShortcut(const PlvShell::ShortcutInfo& shortcut);

bool NoAutoDefaultSet(const std::wstring& folderKey);
// The folder entry below the given one whose item key matches; null when absent.
const ListItem* FindFolder(const ProgramsTree& tree, const ListItem& folder, const std::wstring& key);
bool FolderHasDefault(const ProgramsTree& tree, const DefaultsList& list, const std::wstring& key);
// The check mark of "Start by Default": the entry or folder is its parent folder's default.
bool IsDefaultInFolder(const ProgramsTree& tree, const DefaultsList& list, const std::wstring& key);
bool IsExplicitDefault(const std::wstring& key);

// Each returns true on success; on a refused write or delete the values it had changed are put
// back, so that the store is as it was.
[[nodiscard]] bool SetDefault(const std::wstring& key);
[[nodiscard]] bool ClearDefaultsFor(const std::wstring& key);
[[nodiscard]] bool ToggleDefault(const ProgramsTree& tree, const DefaultsList& list, const std::wstring& key);

// A test seam under the writes: when set, a change for which it returns true is refused as the
// registry refuses one (Wine does not enforce key security, so the refusal path needs it).
using RefuseChange = bool (*)(const wchar_t* subKey, const std::wstring& valueName);
void SetRefuseChange(RefuseChange refuse);

// The key up to its last backslash; empty when it has none.
std::wstring ParentKey(const std::wstring& key);

} // namespace PlvDefaults
