#pragma once
// The item menu of the lists' rows: what can be done with a row (its item actions and app
// actions), the Windows shell's own context menu merged below them, the modal tracking of a
// menu and the commands run once it has closed. Everything here belongs to the UI thread.
#include "base/MenuEntries.h"
#include "launch/shell/Uninstall.h"
#include "panels/Collections.h"
#include "programs/items/ListItem.h"
#include "programs/ui/CustomDialogs.h"

#include <windows.h>
#include <shobjidl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ListView;

namespace ProgramsViewImpl {

// Command ids of the system's own entries; the shell's entries take 100 to 32767.
enum MenuCommand : UINT {
    CmdStartByDefault = 1,
    CmdRemoveWindowsFolder = 2,
    CmdAddToCollection = 12,
    CmdRunAs = 13,
    CmdOpenTarget = 14,
    CmdOpenFolder = 15,
    CmdCopyPath = 16,
    CmdPin = 17,
    CmdRename = 18,
    CmdRestoreName = 19,
    CmdHide = 20,
    CmdFoldersFirst = 21,
    CmdByName = 22,
    CmdNewFolder = 23,
    CmdNewShortcut = 24,
    CmdProperties = 25,
    CmdSchedule = 26,
    CmdUngroup = 27,
    CmdGroupDefault = 28,
    CmdRemoveFromGroup = 29,
    CmdRemoveExtra = 30,
    CmdAddToGroup = 31,
    CmdRemoveFromCollection = 33,
    CmdUninstall = 35,
    CmdRemoveRecent = 36,
    CmdShortcutKey = 37,
    CmdRecentIconView = 38,
    CmdRecentRightSide = 39,
    CmdRenameInCollection = 40,
    CmdRestoreInCollection = 41,
    CmdOpenInExplorer = 42,
    CmdLineAbove = 43,
    CmdLineBelow = 44,
    CmdRemoveLine = 45,
    CmdEditGroup = 46,
    CmdFirstDocument = 70,
    CmdLastDocument = 89,
    CmdFirstShell = 100,
    CmdLastShell = 0x7FFF,
};

// ---- After-menu actions ------------------------------------------------------------------

// Actions that start something, open Explorer, make a file or show Windows' properties run
// after the menu has closed; each owns copies of what it needs.
void QueueAfterMenu(std::function<void()> action);
// Runs and empties the queue, in the order queued.
void RunAfterMenu();
size_t AfterMenuCount();

// What the menus ask of the user and of Windows; a test puts its own in place (null members:
// Windows').
struct MenuPlatform {
    std::function<UINT(HMENU menu, HWND owner, POINT point)> track; // TrackPopupMenuEx, the chosen id
    std::function<void(const std::wstring& text, UINT icon)> message; // a box titled with the product
    std::function<int(const std::wstring& text)> askYesNo;          // IDYES or IDNO, No the default
    std::function<int(const std::wstring& text)> askYesNoYesFirst;  // IDYES or IDNO, Yes the default
    std::function<void(HWND window, UINT message)> post;
};
void SetMenuPlatform(MenuPlatform platform);
// The warning box (MB_ICONWARNING) or another icon, owned by the main window.
void ShowMessage(const std::wstring& text, UINT icon = MB_ICONWARNING);
// The Yes/No question with No as the default: IDYES or anything else.
int AskYesNo(const std::wstring& text);
// The same question with Yes as the default, for a change that loses nothing.
int AskYesNoYesFirst(const std::wstring& text);
// The modal tracking call itself (TrackMenu wraps it).
UINT TrackPopup(HMENU menu, HWND owner, POINT point);
// Posts the main window's hide-unless-pinned message.
void PostHideUnlessPinned();

// ---- Item actions --------------------------------------------------------------------------

struct ItemActs {
    std::wstring path;
    bool isFolder = false;
    int32_t runAsChoice = 0; // PlvShell::RunAsChoice
    bool isShortcut = false;
    bool targetExists = false;
    int32_t pinnedRow = -1;  // the left panel's file or folder row with the same path
};

// The first file or folder row of the left panel whose path equals the path without regard to
// case; -1 when none.
int32_t PinnedRowOf(const std::wstring& path);
ItemActs MakeItemActs(const std::wstring& path, bool isFolder);
void AddRunAsEntries(std::vector<PlvMenu::Entry>& menu, const ItemActs& acts, bool withPin);
bool RunItemAct(UINT id, const ItemActs& acts);
bool RunItemActNow(UINT id, const std::wstring& path, int32_t runAsChoice);
void OverrideFor(UINT id, const std::wstring& key, const std::wstring& name, const std::wstring& path);
bool MakeNewEntryNow(const std::wstring& folder, const std::wstring& nameOrFile, bool isFolder);
void AddToCollection(const std::wstring& name, const std::vector<CollectionSource>& sources);
void WindowsProperties(const std::wstring& path);
bool ShowProperties(const std::wstring& path);
// The menu of the recent rows' own entries (icon view, right side), owned by that list window.
void RecentPanelMenu(HWND owner, POINT point);
void AddRecentToggles(std::vector<PlvMenu::Entry>& menu);

// ---- App actions ---------------------------------------------------------------------------

struct RecentDoc {
    std::wstring name;
    std::wstring path;
};

struct AppActs {
    std::wstring path;
    std::wstring name;
    PlvUninstall::Uninstaller uninstall;
    std::vector<RecentDoc> recentDocs;
    bool canShortcut = false;
    uint16_t hotkey = 0;
};

AppActs MakeAppActs(const std::wstring& path, const std::wstring& name, bool isFolder);
void AddAppActEntries(std::vector<PlvMenu::Entry>& menu, const AppActs& acts);
bool IsAppAct(UINT id);
void RunAppAct(UINT id, const AppActs& acts);
std::vector<RecentDoc> RecentDocsForShortcut(const std::wstring& path, int32_t max);
std::vector<RecentDoc> RecentDocsForAppId(const std::wstring& appId, int32_t max);
bool OpenRecentWithApp(HWND owner, const RecentDoc& document, const std::wstring& entryPath, std::wstring& error);
bool ShellOpen(HWND owner, const std::wstring& file, const std::wstring& parameters, const std::wstring& folder,
               std::wstring& error);

// One element of an app's recent-document list as Windows gives it: a shell item (its parsing
// and display names) or a shell link (its raw path and description).
struct ListedDocument {
    bool isLink = false;
    std::wstring path;
    std::wstring name; // the display name, or the link's description
};
// The documents of the listed elements: a link without description is named by its file name,
// elements without path or name are dropped, and so is a path listed before in any letter case.
std::vector<RecentDoc> CollectDocuments(const std::vector<ListedDocument>& listed, int32_t max);

// Where the recent documents and the opening come from; a test puts its own in place (null:
// Windows'). Wine's document lists answer E_NOTIMPL, so there it lists none.
using DocumentLister = std::function<bool(const std::wstring& appId, int32_t max, std::vector<ListedDocument>& listed)>;
using ShellOpener = std::function<bool(HWND owner, const std::wstring& file, const std::wstring& parameters,
                                       const std::wstring& folder, std::wstring& error)>;
void SetDocumentLister(DocumentLister lister);
void SetShellOpener(ShellOpener opener);

// ---- Shell context menus and tracking -------------------------------------------------------

IContextMenu* AppendShellMenu(HMENU menu, const std::wstring& path, HWND owner);
void DropShellVerbs(HMENU menu, IContextMenu* context);
UINT TrackMenu(HMENU menu, HWND owner, POINT point);
void ApplyHeldScan();
void InvokeShellCommand(IContextMenu* context, UINT id, POINT point);
std::vector<std::wstring> ShellMenuLines(const std::wstring& path);
// The shell's verb of a menu id (id - 100 as its command offset); empty when it has none.
std::wstring ShellVerb(IContextMenu* context, UINT id);
// The held IContextMenu3 and IContextMenu2 of the menu being tracked; true and the result when
// the message went to one of them.
bool ForwardMenuMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
bool HoldsShellMenu();
void ReleaseHeldMenus();

// ---- The item menu ---------------------------------------------------------------------------

// Which menu a row gets.
enum class RowMenu { None, Line, Recent, GroupOnly, Full };
RowMenu MenuKindFor(const ListView& list, int row);

// The values of the full item menu, taken before it is built.
struct ItemMenuValues {
    std::wstring groupId;
    std::wstring groupName;
    bool inGroup = false;
    ListItem start; // the start member: its path, name and isFolder are the item's
    std::vector<CollectionSource> sources;
    std::wstring key;
    bool canDefault = false;
    bool isDefault = false;
    bool web = false;
    bool setting = false;
    std::wstring scheduleTarget;
    ItemActs acts;
    AppActs appActs;
    std::wstring winId;
    std::wstring collectionId;
    std::wstring collectionName;
    bool isRecent = false;
    bool windowsList = false;   // the Windows-folders list or one of its pop-ups
    bool showsPlace = false;
    bool renamed = false;             // the key has a name of the user's
    bool renamedInCollection = false; // the shown collection names the item itself
    bool sortedByName = false;        // the key's folder is sorted by name
    bool canGroup = false;            // the row can be put in a group
};
ItemMenuValues MenuValuesFor(const ListView& list, int row);
// The entries of steps 1 to 11 (the shell's come on the real menu); the recent-list menu for
// RowMenu::Recent and the group entries alone for RowMenu::GroupOnly.
std::vector<PlvMenu::Entry> ItemMenuEntries(const ListView& list, int row, const ItemMenuValues& values);
std::vector<PlvMenu::Entry> RecentMenuEntries();
// Runs a chosen id of the full menu other than the shell's and 31, from the values alone: the
// rows may have changed under the menu by then.
void RunItemMenuCommand(UINT id, const ItemMenuValues& values);
// The changes of the properties dialog after OK, in order: the shown name, start by default, the
// hidden box; false when any of them could not be written (what could be stays written).
bool SavePropertiesChanges(const ItemMenuValues& values, const PlvCustom::EntryProperties& entry);
// Builds, tracks and runs the menu of the row; the point is in screen coordinates.
void ShowItemMenu(ListView& list, int row, POINT point);

} // namespace ProgramsViewImpl
