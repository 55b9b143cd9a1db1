/*
 * Merges the shell's context menu for a path into a popup menu, tracks that menu and runs the
 * shell command picked from it. AppendShellMenu adds the entries and returns a context menu that
 * the caller must release, while a second reference stays in heldMenu3 or heldMenu2, through which
 * ForwardMenuMessage serves submenus during tracking. TrackMenu drops the held reference once the
 * menu has closed, so InvokeShellCommand works with the caller's. ShellMenuLines builds the same
 * menu without showing it and lists its entries as text.
 */
#include "listview/ItemMenu.h"

#include "base/FileReads.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "search/SettingsItems.h"

#include <shlobj.h>
#include <shlwapi.h>

namespace ProgramsViewImpl {

namespace {

// The shell menu merged into the menu being tracked, kept so that the owner list can hand it the
// messages of owner-drawn submenus. At most one of them is filled.
IContextMenu3* heldMenu3 = nullptr;
IContextMenu2* heldMenu2 = nullptr;

bool IsShellId(UINT id)
{
    // Both ends count. QueryContextMenu gets the same range, so id - CmdFirstShell is the
    // zero-based number by which the shell knows the command.
    return id >= CmdFirstShell && id <= CmdLastShell;
}

bool IsSeparatorAt(HMENU menu, int position)
{
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    return GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info) && (info.fType & MFT_SEPARATOR);
}

} // namespace

void ReleaseHeldMenus()
{
    // Each pointer is cleared after its release, so a call with nothing held does nothing.
    if (heldMenu3) {
        heldMenu3->Release();
        heldMenu3 = nullptr;
    }
    if (heldMenu2) {
        heldMenu2->Release();
        heldMenu2 = nullptr;
    }
}

bool HoldsShellMenu()
{
    return heldMenu3 || heldMenu2;
}

bool ForwardMenuMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message != WM_INITMENUPOPUP && message != WM_DRAWITEM && message != WM_MEASUREITEM &&
        message != WM_MENUCHAR)
        return false;
    if (heldMenu3) {
        // Cleared before the call and again on failure, so a handler that fails midway leaves no
        // stray value. The message counts as handled either way.
        result = 0;
        if (FAILED(heldMenu3->HandleMenuMsg2(message, wParam, lParam, &result)))
            result = 0;
        return true;
    }
    // IContextMenu2 has no way to return the answer that WM_MENUCHAR needs, so that message stays
    // with the caller.
    if (heldMenu2 && message != WM_MENUCHAR) {
        (void)heldMenu2->HandleMenuMsg(message, wParam, lParam); // its answer is not a message result
        // A window answers TRUE when it has drawn or measured an item, and 0 for WM_INITMENUPOPUP.
        result = message == WM_INITMENUPOPUP ? 0 : TRUE;
        return true;
    }
    return false;
}

std::wstring ShellVerb(IContextMenu* context, UINT id)
{
    if (!context || !IsShellId(id))
        return {};
    wchar_t verb[64] = {};
    // GCS_VERBW makes the handler write wide characters through the LPSTR parameter, and 64 counts
    // characters, not bytes.
    if (FAILED(context->GetCommandString(id - CmdFirstShell, GCS_VERBW, nullptr, reinterpret_cast<LPSTR>(verb), 64)))
        return {};
    verb[63] = 0;
    return verb;
}

IContextMenu* AppendShellMenu(HMENU menu, const std::wstring& path, HWND owner)
{
    PIDLIST_ABSOLUTE idList = nullptr;
    // The shell's own entries read the file by its plain path (a device name's is the device) and wait
    // for it as long as it takes: a file named so, or one that does not answer, has none of them.
    if (PCIDLIST_ABSOLUTE kept = PlvSearch::SettingItemFor(path))
        idList = ILCloneFull(kept);
    else if (PlvFileReads::NamesDevice(path) || !PlvFileReads::Answers(path))
        idList = nullptr;
    else if (FAILED(SHParseDisplayName(path.c_str(), nullptr, &idList, 0, nullptr)))
        idList = nullptr;
    if (!idList)
        return nullptr;
    IShellFolder* parent = nullptr;
    PCUITEMID_CHILD child = nullptr;
    IContextMenu* context = nullptr;
    // child points into idList, so the list is freed only after GetUIObjectOf has used it.
    if (SUCCEEDED(SHBindToParent(idList, IID_PPV_ARGS(&parent), &child)) && parent) {
        if (FAILED(parent->GetUIObjectOf(owner, 1, &child, IID_IContextMenu, nullptr,
                                         reinterpret_cast<void**>(&context))))
            context = nullptr;
        parent->Release();
    }
    CoTaskMemFree(idList);
    if (!context)
        return nullptr;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // Counted after the separator went in, so the shell's entries land below it; a failed count of
    // -1 becomes 0.
    int count = GetMenuItemCount(menu);
    if (FAILED(context->QueryContextMenu(menu, static_cast<UINT>(count < 0 ? 0 : count), CmdFirstShell, CmdLastShell,
                                         CMF_NORMAL))) {
        context->Release();
        return nullptr;
    }
    DropShellVerbs(menu, context);
    // A menu held from an earlier call must be released before the pointers are filled again, or
    // its reference would leak.
    ReleaseHeldMenus();
    // IContextMenu3 is tried first because it can return a message result; IContextMenu2 is the
    // fallback. With neither, ForwardMenuMessage passes everything back to the caller.
    if (FAILED(context->QueryInterface(IID_PPV_ARGS(&heldMenu3))) || !heldMenu3) {
        heldMenu3 = nullptr;
        if (FAILED(context->QueryInterface(IID_PPV_ARGS(&heldMenu2))))
            heldMenu2 = nullptr;
    }
    return context;
}

void DropShellVerbs(HMENU menu, IContextMenu* context)
{
    // From the end, because a deletion shifts only the positions behind it, which are done
    // already.
    for (int position = GetMenuItemCount(menu) - 1; position >= 0; position--) {
        UINT id = GetMenuItemID(menu, position);
        if (!IsShellId(id))
            continue;
        std::wstring verb = ShellVerb(context, id);
        if (StrCmpIW(verb.c_str(), L"delete") == 0 || StrCmpIW(verb.c_str(), L"cut") == 0)
            DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
    }
    // Over the whole menu: the system's own entries may end in a separator too.
    for (int position = GetMenuItemCount(menu) - 1; position >= 1; position--) {
        // Entries A, -, -, B, - show both cases: position 4 is last and goes, position 2 follows
        // another separator and goes, and A, -, B remain. The count is read anew each time, so a
        // run of separators at the end disappears whole.
        if (!IsSeparatorAt(menu, position))
            continue;
        if (IsSeparatorAt(menu, position - 1) || position == GetMenuItemCount(menu) - 1)
            DeleteMenu(menu, static_cast<UINT>(position), MF_BYPOSITION);
    }
}

UINT TrackMenu(HMENU menu, HWND owner, POINT point)
{
    HWND main = PlvList::MainWindowHandle();
    // A popup menu closes on a click elsewhere only when its window is in the foreground; the
    // WM_NULL posted afterwards is the usual companion of this call.
    if (main)
        SetForegroundWindow(main);
    PlvList::MenuOpen = true;
    UINT id = TrackPopup(menu, owner, point);
    PlvList::MenuOpen = false;
    if (main)
        PostMessageW(main, WM_NULL, 0, 0);
    ReleaseHeldMenus();
    return id;
}

void ApplyHeldScan()
{
    ProgramsTree* held = PlvList::PendingTree;
    // Cleared before the tree is applied, so whatever runs during ApplyProgramsTree finds no
    // pending tree and cannot apply this one twice.
    PlvList::PendingTree = nullptr;
    if (held)
        PlvList::ApplyProgramsTree(held);
}

void InvokeShellCommand(IContextMenu* context, UINT id, POINT point)
{
    if (!context)
        return;
    std::wstring verb = ShellVerb(context, id);
    CMINVOKECOMMANDINFOEX info = {};
    info.cbSize = sizeof(info);
    // Without these flags the shell ignores lpVerbW and ptInvoke.
    info.fMask = CMIC_MASK_UNICODE | CMIC_MASK_PTINVOKE;
    info.hwnd = PlvList::MainWindowHandle();
    info.lpVerb = MAKEINTRESOURCEA(id - CmdFirstShell);
    info.lpVerbW = MAKEINTRESOURCEW(id - CmdFirstShell);
    info.nShow = SW_SHOWNORMAL;
    info.ptInvoke = point;
    PlvList::ClosePopups(1);
    bool isStart = StrCmpIW(verb.c_str(), L"open") == 0 || StrCmpIW(verb.c_str(), L"runas") == 0;
    // The caller releases its reference once this returns, before the action runs: the action
    // keeps one of its own until the command has been invoked.
    context->AddRef();
    // info is copied into the action. Its verbs are numbers in pointer form, so nothing in it
    // refers to locals that are gone by then.
    QueueAfterMenu([context, info, isStart]() mutable {
        HRESULT hr = context->InvokeCommand(reinterpret_cast<CMINVOKECOMMANDINFO*>(&info));
        context->Release();
        // Other verbs, and commands that failed, leave the window as it is.
        if (SUCCEEDED(hr) && isStart)
            PostHideUnlessPinned();
    });
}

std::vector<std::wstring> ShellMenuLines(const std::wstring& path)
{
    std::vector<std::wstring> lines;
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return lines;
    IContextMenu* context = AppendShellMenu(menu, path, nullptr);
    if (context) {
        int count = GetMenuItemCount(menu);
        for (int position = 0; position < count; position++) {
            wchar_t text[257] = {};
            GetMenuStringW(menu, static_cast<UINT>(position), text, 257, MF_BYPOSITION);
            MENUITEMINFOW info = {};
            info.cbSize = sizeof(info);
            info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
            if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info))
                continue;
            if (info.fType & MFT_SEPARATOR) {
                lines.push_back(L"-");
                continue;
            }
            // ShellVerb gives an empty verb for ids outside the shell range, such as those of some
            // submenus.
            std::wstring line = L"id=" + std::to_wstring(info.wID) + L" verb=" + ShellVerb(context, info.wID) +
                                L" text=" + text;
            if (info.hSubMenu)
                line += L" sub";
            lines.push_back(std::move(line));
        }
        context->Release();
    }
    // TrackMenu does not run here, so the reference held by AppendShellMenu has to be dropped by
    // hand.
    ReleaseHeldMenus();
    DestroyMenu(menu);
    return lines;
}

} // namespace ProgramsViewImpl
