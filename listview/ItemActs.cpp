/*
 * Gathers what can be done with a file, a folder or a shell name, offers it as menu entries and
 * carries out the chosen one. MakeItemActs takes the facts once; AddRunAsEntries and RunItemAct
 * both work from them, so label and command agree. Work that starts programs, opens Explorer or
 * makes files goes into one shared queue, which RunAfterMenu empties when the menu is gone.
 * Questions, messages, menu tracking and posting pass through one replaceable platform. Changes to
 * names, order and hiding are written at once, and a refused write is told in a message box.
 */
#include "listview/ItemMenu.h"

#include "base/App.h"
#include "base/Payloads.h"
#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Text.h"
#include "launch/Launch.h"
#include "launch/shell/Apps.h"
#include "launch/shell/Shell.h"
#include "listview/LeftPanelList.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "panels/LeftUser.h"
#include "panels/Recent.h"
#include "programs/Arrange.h"
#include "programs/Custom.h"
#include "programs/ProgramsView.h"

#include <shlobj.h>

namespace ProgramsViewImpl {

namespace {

std::vector<std::function<void()>> afterMenu;
// SetMenuPlatform replaces it whole, so a member left null in the new value falls back to the
// Windows call even if the former one had it set.
MenuPlatform platform;

// Kept in the source language and passed through Translate when shown, so it follows the language
// in force at that time.
const wchar_t ChangeNotSaved[] = L"The change could not be saved in the registry; nothing was changed.";

HWND MainWindow()
{
    return PlvList::MainWindowHandle();
}

} // namespace

void QueueAfterMenu(std::function<void()> action)
{
    afterMenu.push_back(std::move(action));
}

void RunAfterMenu()
{
    // Moved out before the first action runs: an action can show a dialog whose message loop lets
    // another menu queue more, and a push into the vector being walked would invalidate the loop.
    // Whatever is queued meanwhile waits for the next call.
    std::vector<std::function<void()>> actions = std::move(afterMenu);
    afterMenu.clear();
    for (std::function<void()>& action : actions)
        action();
}

size_t AfterMenuCount()
{
    return afterMenu.size();
}

void SetMenuPlatform(MenuPlatform given)
{
    platform = std::move(given);
}

// Blocks until the box is closed while messages go on being dispatched. The text is shown as
// given, so translating it is the caller's part.
void ShowMessage(const std::wstring& text, UINT icon)
{
    if (platform.message) {
        platform.message(text, icon);
        return;
    }
    MessageBoxW(MainWindow(), text.c_str(), PlvApp::ProductName, MB_OK | icon);
}

int AskYesNo(const std::wstring& text)
{
    if (platform.askYesNo)
        return platform.askYesNo(text);
    // MessageBoxW gives 0 when the box cannot be made, so callers should test for IDYES and not
    // for IDNO.
    return MessageBoxW(MainWindow(), text.c_str(), PlvApp::ProductName, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
}

int AskYesNoYesFirst(const std::wstring& text)
{
    if (platform.askYesNoYesFirst)
        return platform.askYesNoYesFirst(text);
    return MessageBoxW(MainWindow(), text.c_str(), PlvApp::ProductName, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1);
}

UINT TrackPopup(HMENU menu, HWND owner, POINT point)
{
    if (platform.track)
        return platform.track(menu, owner, point);
    // TPM_RETURNCMD hands back the chosen id instead of sending WM_COMMAND to the owner; 0 means
    // that the menu was dismissed or could not be shown.
    return static_cast<UINT>(
        TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, owner, nullptr));
}

void PostHideUnlessPinned()
{
    HWND main = MainWindow();
    // The replacement is asked before the null test, so it is called even when there is no main
    // window.
    if (platform.post) {
        platform.post(main, PlvLaunch::MsgHideUnlessPinned);
        return;
    }
    if (main)
        PlvPayloads::PostCommand(main, PlvLaunch::MsgHideUnlessPinned);
}

// The index counts the rows passed over as well: with some other kind of row at 0 and the path at
// 1 the result is 1, which is the number EditRow is given for unpinning.
int32_t PinnedRowOf(const std::wstring& path)
{
    const std::vector<PlvLeftUser::Row>& rows = PlvLeftUser::ReadRows();
    for (size_t i = 0; i < rows.size(); i++) {
        if (PlvLeftUser::IsFileOrFolder(rows[i]) && PlvText::EqualsNoCase(rows[i].path, path))
            return static_cast<int32_t>(i);
    }
    return -1;
}

ItemActs MakeItemActs(const std::wstring& path, bool isFolder)
{
    ItemActs acts;
    acts.path = path;
    acts.isFolder = isFolder;
    // An empty path or a "::" name keeps the defaults, with no run-as choice and pinnedRow at -1.
    // AddRunAsEntries makes the same test and then adds nothing.
    if (path.empty() || path.starts_with(L"::"))
        return acts;
    // An apps-folder name is not read as a shortcut; only its pinned row is looked up below.
    if (!PlvApps::IsAppsFolderName(path)) {
        const PlvShell::ShortcutInfo link = isFolder ? PlvShell::ShortcutInfo() : PlvShell::ReadShortcut(path);
        // A shortcut whose bytes did not come in time offers nothing that reads it again.
        if (link.givenUp) {
            // This box comes up before the menu does, since the facts are taken first. The pinned
            // row is still looked up, so an entry already pinned can be unpinned.
            ShowMessage(PlvShell::GivenUpText(path));
            acts.pinnedRow = PinnedRowOf(path);
            return acts;
        }
        acts.runAsChoice = PlvShell::RunAsChoice(path, isFolder);
        acts.isShortcut = link.ok;
        // The target is looked for only when the shortcut could be read.
        acts.targetExists = acts.isShortcut && PlvShell::HasTargetFile(path);
    }
    acts.pinnedRow = PinnedRowOf(path);
    return acts;
}

void AddRunAsEntries(std::vector<PlvMenu::Entry>& menu, const ItemActs& acts, bool withPin)
{
    using PlvLang::Translate;
    if (acts.path.empty() || acts.path.starts_with(L"::"))
        return;
    if (!PlvApps::IsAppsFolderName(acts.path)) {
        // 0 gives no submenu, 1 offers the administrator and any other value the normal user.
        // RunItemAct passes the same number on to RunAs, so the label and the start cannot differ.
        if (acts.runAsChoice != 0) {
            const wchar_t* label = acts.runAsChoice == 1 ? L"Run as &Administrator" : L"Run as &Normal User";
            menu.push_back(PlvMenu::Submenu(Translate(L"&Run as"), {PlvMenu::Item(CmdRunAs, Translate(label))}));
        }
        if (acts.isShortcut) {
            menu.push_back(PlvMenu::Item(CmdOpenTarget, Translate(L"Open &Target Folder"), !acts.targetExists));
            menu.push_back(PlvMenu::Item(CmdOpenFolder, Translate(L"Open Short&cut Folder")));
        } else {
            menu.push_back(PlvMenu::Item(CmdOpenFolder, Translate(L"Open &Containing Folder")));
        }
        menu.push_back(PlvMenu::Item(CmdCopyPath, Translate(L"Cop&y Target Path")));
    }
    if (withPin) {
        // The line is needed only below entries added above; for an apps-folder name there are
        // none, and Pin stands alone.
        if (!PlvApps::IsAppsFolderName(acts.path))
            menu.push_back(PlvMenu::Separator());
        menu.push_back(
            PlvMenu::Item(CmdPin, Translate(acts.pinnedRow < 0 ? L"Pin in PL&V" : L"Unpin from PL&V")));
    }
}

// The result says whether the id belongs here, not whether the act succeeded: a failed copy still
// gives true.
bool RunItemAct(UINT id, const ItemActs& acts)
{
    switch (id) {
    case CmdRunAs:
    case CmdOpenTarget:
    case CmdOpenFolder: {
        std::wstring path = acts.path;
        int32_t choice = acts.runAsChoice;
        QueueAfterMenu([id, path, choice] { (void)RunItemActNow(id, path, choice); });
        return true;
    }
    case CmdCopyPath:
        // Copying runs at once, as it opens no window of its own and need not wait for the menu to
        // be gone.
        if (!PlvShell::CopyToClipboard(MainWindow(), PlvShell::QuotedTarget(acts.path)))
            ShowMessage(PlvLang::Translate(L"The path could not be put on the clipboard."));
        return true;
    case CmdPin:
        // Both report their own failures.
        if (acts.pinnedRow >= 0)
            (void)PlvLeftPanel::EditRow(2, acts.pinnedRow);
        else
            PlvLeftPanel::AddPath(acts.path, acts.isFolder);
        return true;
    default:
        return false;
    }
}

// Ends in one of three ways: an error text is shown and gives false, no text but not done gives
// false silently, and success asks the main window to hide.
bool RunItemActNow(UINT id, const std::wstring& path, int32_t runAsChoice)
{
    std::wstring error;
    bool done = false;
    if (id == CmdRunAs)
        done = PlvShell::RunAs(MainWindow(), path, runAsChoice, error);
    else if (id == CmdOpenTarget)
        done = PlvShell::OpenFileLocation(PlvShell::ReadShortcut(path).target, error);
    else if (id == CmdOpenFolder)
        done = PlvShell::OpenFileLocation(path, error);
    if (!error.empty()) {
        ShowMessage(error);
        return false;
    }
    if (!done)
        return false; // a declined elevation prompt
    // Only a run counts as a start for the recent programs; opening a folder is not recorded.
    if (id == CmdRunAs)
        (void)PlvRecent::RecordStart(path, PlvLeftUser::RowForPath(path, false).name); // nothing to tell
    PostHideUnlessPinned();
    return true;
}

// Cases that write at once leave their outcome in saved and break to the one message at the end. A
// cancelled rename, and the two New commands, return past it.
void OverrideFor(UINT id, const std::wstring& key, const std::wstring& name, const std::wstring& path)
{
    using PlvLang::Translate;
    PlvList::ClosePopups(1);
    bool saved = true;
    switch (id) {
    case CmdRename: {
        // When the user has renamed the entry, name holds the user's text, so the original is
        // worked out again from the path; otherwise name is already the original.
        std::wstring original = PlvCustom::ShownNameFor(key).empty() ? name : ProgramsView::DisplayNameOf(path);
        std::wstring newName;
        bool restore = false;
        if (!PlvDialogs::RenameDialog(MainWindow(), L"Rename in PLV", L"Name shown by PLV:", name, newName,
                                      original.c_str(), &restore))
            return;
        // The restore choice wins over any text left in the name field.
        saved = restore ? PlvCustom::RestoreName(key) : PlvCustom::SetShownName(key, newName);
        break;
    }
    case CmdRestoreName:
        saved = PlvCustom::RestoreName(key);
        break;
    case CmdHide:
        saved = PlvCustom::Hide(key);
        break;
    case CmdFoldersFirst:
    case CmdByName: {
        // The sort belongs to the folder that holds the entry, so choosing it on one entry affects
        // all its neighbours.
        std::wstring list = PlvCustom::ParentKey(key);
        saved = PlvCustom::SetFoldersFirst(list, id == CmdByName);
        // ClearListOrder is reached only after the sort choice was saved.
        saved = saved && PlvArrange::ClearListOrder(list);
        break;
    }
    case CmdNewFolder:
    case CmdNewShortcut: {
        std::wstring root = PlvList::CurrentTree ? PlvList::CurrentTree->userRoot : std::wstring();
        std::wstring folder = PlvShell::ParentFolderOr(path, root, PlvCustom::ParentKey(key));
        // Holds a plain name for a folder but a picked file for a shortcut; isFolder travels along
        // to tell MakeNewEntryNow which it is.
        std::wstring chosen;
        bool isFolder = id == CmdNewFolder;
        bool ok = isFolder ? PlvDialogs::RenameDialog(MainWindow(), L"New Folder in PLV", L"Name of the new folder:",
                                                      std::wstring(), chosen)
                           : PlvDialogs::PickPath(MainWindow(), false, L"New Shortcut in PLV", L"NewShortcut", chosen);
        // The dialog is answered now and the making waits for the queue; a cancelled dialog queues
        // nothing. MakeNewEntryNow reports its own failures, hence the return.
        if (ok)
            QueueAfterMenu([folder, chosen, isFolder] { (void)MakeNewEntryNow(folder, chosen, isFolder); });
        return;
    }
    default:
        return;
    }
    if (!saved)
        ShowMessage(Translate(ChangeNotSaved));
}

bool MakeNewEntryNow(const std::wstring& folder, const std::wstring& nameOrFile, bool isFolder)
{
    std::wstring made;
    std::wstring error;
    bool denied = false;
    bool done = isFolder ? PlvShell::NewFolder(folder, nameOrFile, made, error, &denied)
                         : PlvShell::NewShortcut(folder, nameOrFile, made, error, &denied);
    // Only a denied access is tried again with elevation. The first text is cleared, so what is
    // shown comes from the second try; other failures keep theirs.
    if (!done && denied) {
        error.clear();
        (void)PlvShell::RunElevatedSetup(MainWindow(), isFolder, folder, nameOrFile, error); // the text tells
    }
    if (!error.empty()) {
        ShowMessage(error);
        return false;
    }
    return true;
}

void AddToCollection(const std::wstring& name, const std::vector<CollectionSource>& sources)
{
    PlvList::ClosePopups(1);
    std::wstring chosen;
    // The sources are tested first, so no dialog opens when there is nothing to add.
    if (sources.empty() || !PlvDialogs::ChooseCollection(MainWindow(), name, chosen))
        return;
    std::wstring id;
    int result = PlvCollections::AddToCollection(chosen, sources, id);
    // An item already there is told as information, not as a warning. Its collection is named
    // through the id filled in by the call; results other than 2 and 3 are silent.
    if (result == 2)
        ShowMessage(PlvLang::Format(L"\"%1\" is already in the collection \"%2\".", name, PlvCollections::NameOf(id)),
                    MB_ICONINFORMATION);
    else if (result == 3)
        ShowMessage(PlvLang::Translate(L"The collection could not be saved in the registry; nothing was changed."));
}

void WindowsProperties(const std::wstring& path)
{
    QueueAfterMenu([path] { (void)ShowProperties(path); });
}

bool ShowProperties(const std::wstring& path)
{
    if (SHObjectProperties(MainWindow(), SHOP_FILEPATH, path.c_str(), nullptr))
        return true;
    ShowMessage(PlvLang::Format(L"Windows could not show the properties of \"%1\".", path));
    return false;
}

std::vector<PlvMenu::Entry> RecentMenuEntries()
{
    std::vector<PlvMenu::Entry> menu;
    AddRecentToggles(menu);
    return menu;
}

// Appends to a given menu, because the full menu of a recent row puts these toggles below its own
// Remove entry.
void AddRecentToggles(std::vector<PlvMenu::Entry>& menu)
{
    using PlvLang::Translate;
    menu.push_back(PlvMenu::Item(CmdRecentIconView, Translate(L"Show Icon Vie&w"), false, PlvRecent::IsIconView()));
    menu.push_back(PlvMenu::Item(CmdRecentRightSide, Translate(L"Show Recently Used Programs on Ri&ght Side"), false,
                                 PlvRecent::RightSide()));
}

void RecentPanelMenu(HWND owner, POINT point)
{
    HMENU menu = PlvMenu::Build(RecentMenuEntries());
    if (!menu)
        return;
    UINT id = TrackMenu(menu, owner, point);
    // The id is a plain number and outlives the menu, so the menu can go before the toggle runs.
    // Neither toggle runs for a dismissed menu, whose id is 0.
    DestroyMenu(menu);
    ApplyHeldScan();
    if (id == CmdRecentIconView)
        PlvRecent::ToggleIconView();
    else if (id == CmdRecentRightSide)
        PlvRecent::ToggleRightSide();
}

} // namespace ProgramsViewImpl
