#pragma once
// The Windows folders and tools of the left panel's lower band: the two built-in tables, the
// user's choice of them and of the folders that open in Explorer (LeftPanel\WindowsFolders and
// LeftPanel\Explorer, read on every call), the list item of each, the band's root item, the
// one-level read of a shell folder, and the recycle bin's count made on a thread of its own.
#include "programs/items/ListItem.h"

#include <windows.h>

#include <shobjidl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace PlvWinFolders {

// What the shell answers that Wine answers differently from Windows: the children of a folder
// with their attributes, the running Windows build and the recycle bin's query. The real one
// asks the shell; tests put a fake in its place.
struct Child {
    std::wstring name; // SIGDN_NORMALDISPLAY
    std::wstring path; // SIGDN_DESKTOPABSOLUTEPARSING
    SFGAOF attributes = 0;
    int32_t iconIndex = -1;
};
struct Shell {
    virtual ~Shell() = default;
    // False when the folder cannot be opened or enumerated.
    virtual bool Children(const std::wstring& path, std::vector<Child>& children) = 0;
    virtual bool ShowsHiddenItems() = 0;
    virtual unsigned WindowsBuild() = 0;
    // SHQueryRecycleBinW over all drives; runs on the counting thread.
    virtual bool QueryRecycleBin(uint64_t& count, uint64_t& size) = 0;
};
// null puts the real shell back.
void SetShell(Shell* shell);

// Where WindowsFolders and Explorer lie, under HKEY_CURRENT_USER.
inline constexpr wchar_t LeftPanelKey[] = L"Software\\TAVIK\\Pilvandor\\LeftPanel";
inline constexpr wchar_t RecycleBinPath[] = L"::{645FF040-5081-101B-9F08-00AA002F954E}";

std::vector<std::wstring> AllIds();
std::vector<std::wstring> ChosenIds();
std::vector<std::wstring> ExplorerIds();
bool OpensInExplorer(const std::wstring& id);
bool IsShellFolderId(const std::wstring& id);
// The name of a tool for the running Windows build (untranslated); empty for no tool.
std::wstring ToolName(const std::wstring& id);
[[nodiscard]] bool ItemForId(const std::wstring& id, ListItem& item);
std::wstring IdForTarget(const std::wstring& target, bool runAsAdmin);
ListItem BuildRoot();
// Fills the item's children once; false when the folder could not be opened.
bool ReadFolder(ListItem& item);
// Calls each for every child of a shell folder: the shell's item enumeration, or where that fails (Wine
// has none) the folder's IShellFolder listing, hidden children included. False when neither lists it.
bool EachChildItem(IShellItem* folder, const std::function<void(IShellItem*)>& each);
bool IsRecycleBin(const ListItem& item);

// Tests refuse writes of WindowsFolders or Explorer here (Wine enforces no registry security); a
// refused write returns false and leaves the value as it was. Null refuses nothing.
using RefuseWrite = bool (*)(const wchar_t* valueName);
void SetRefuseWrite(RefuseWrite refuse);

[[nodiscard]] bool WriteChosenIds(const std::vector<std::wstring>& ids);
[[nodiscard]] bool WriteExplorerIds(const std::vector<std::wstring>& ids);
[[nodiscard]] bool RemoveId(const std::wstring& id);
[[nodiscard]] bool ResetChoice();
[[nodiscard]] bool SetOpenInExplorer(const std::wstring& id, bool on);

// The recycle bin count: one thread at a time; the window gets the message (wParam and lParam 0)
// when the thread ends, also when its result was dropped by an invalidation meanwhile.
bool StartRecycleBinCount(HWND window, UINT message);
void InvalidateRecycleBinCount();
bool RecycleBinCountReady();
bool RecycleBinCounting();
std::wstring RecycleBinText();
[[nodiscard]] bool QueryRecycleBin(uint64_t& count, uint64_t& size);

} // namespace PlvWinFolders
