// The title band's menus and the main window's commands: building and running the menus, the
// dispatcher of their ids, Exit, About, the tip beside the Power menu's Restart item and the
// account settings of the user tile.
#include "app/MainWindow.h"

#include "app/BandMenus.h"
#include "app/Help.h"
#include "app/MainBottom.h"
#include "app/MainSeams.h"
#include "base/App.h"
#include "base/Errors.h"
#include "base/Lang.h"
#include "base/Payloads.h"
#include "integration/Power.h"
#include "integration/Schedule.h"
#include "listview/LeftPanel.h"
#include "listview/LeftPanelList.h"
#include "listview/Popups.h"
#include "panels/ui/WinFoldersDialog.h"
#include "programs/Arrangements.h"
#include "widgets/ui/Panes.h"
#include "widgets/WidgetList.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

using namespace PlvBandMenus;

namespace {

// The widgets added from the File menu go to the right pane.
constexpr int WidgetSide = 1;
// The id of the Restart item is the Power base plus the action's number; OnCommand subtracts the
// base again before it calls RunPower.
constexpr UINT RestartItem = CmdPowerBase + PlvPower::ActionRestart;

// The tool of the Restart tip.
TOOLINFOW TipTool(HWND owner)
{
    TOOLINFOW tool = {};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = owner;
    // Window and id together name the tool, so later messages must carry the same pair.
    tool.uId = 1;
    return tool;
}

} // namespace

// Builds the menu of one band button; the caller must destroy it. Null means that building failed
// or, for Settings, that the button has no menu. A kind not named here gets the Help menu.
HMENU MainWindow::BuildMenu(int kind)
{
    switch (kind) {
    case HitSettings:
        return nullptr;
    case HitFile: {
        HMENU menu = PlvMenu::Build(FileHead());
        if (!menu)
            return nullptr;
        HMENU widgets = CreatePopupMenu();
        // Until AppendMenuW succeeds the submenu belongs to no menu and is destroyed separately;
        // afterwards DestroyMenu on the parent takes it along.
        if (!widgets ||
            !AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(widgets), PlvLang::Translate(L"Add W&idget"))) {
            if (widgets)
                DestroyMenu(widgets);
            DestroyMenu(menu);
            return nullptr;
        }
        PlvWidgets::AppendAddMenu(widgets, CmdWidgetBase);
        // The widgets that found no room are reached here too, also when their pane is hidden.
        const std::vector<PlvWidgets::ListEntry> undrawn = PlvWidgets::UndrawnEntries(WidgetSide);
        if (!undrawn.empty() && AppendMenuW(widgets, MF_SEPARATOR, 0, nullptr))
            (void)PlvWidgets::AppendUndrawnMenu(widgets, CmdUndrawnWidgetBase, undrawn);
        PlvArrangements::AddMenu(menu);
        if (!PlvMenu::Append(menu, FileTail())) {
            DestroyMenu(menu);
            return nullptr;
        }
        return menu;
    }
    case HitAddButton:
        return PlvMenu::Build(NewLeftEntries());
    case HitPowerButton:
        return PlvMenu::Build(PowerEntries(PlvPower::MenuEntries(PlvPower::ReadCapabilities())));
    default:
        return PlvMenu::Build(HelpEntries());
    }
}

// Runs a band button's menu, from drawing the button as open to carrying out the choice. The
// command runs last, after the menu is destroyed and the band's state is reset, so a dialog it
// opens does not find a menu still marked open.
void MainWindow::OpenBandMenu(int kind)
{
    RECT control = MainLayout::ButtonRect(kind, GetLayout());
    // The button's rectangle is in client coordinates and menus are placed in screen coordinates;
    // the 2 converts both corners.
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&control), 2);
    PlvList::CancelAll();
    if (kind == HitSettings) {
        openMenuKind = kind;
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
        OpenSettings(0);
        return;
    }
    HMENU menu = BuildMenu(kind);
    if (!menu)
        return;
    openMenuKind = kind;
    InvalidateRect(hwnd, nullptr, FALSE);
    // Paints at once, because the menu call below does not return until the menu closes.
    UpdateWindow(hwnd);
    // Set before tracking, as OnMenuSelect recognises the Power menu by this handle while it is
    // open.
    if (kind == HitPowerButton)
        powerMenu = menu;
    const int id =
        PlvMainSeams::TrackMenu(menu, TPM_RETURNCMD | TPM_VERTICAL, control.left, control.bottom, hwnd, &control);
    // Read at once: the key may be let go while the command runs.
    const bool shift = PlvMainSeams::ShiftHeld();
    // Reports the menu as closed, which hides the Restart tip.
    OnMenuSelect(nullptr, 0, 0xFFFF);
    powerMenu = nullptr;
    DestroyMenu(menu);
    openMenuKind = 0;
    // A leave request is used up once it has fired, so it is made again after the menu.
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, hwnd, 0};
    trackingMouse = TrackMouseEvent(&track) != FALSE;
    SetHover(0, -1);
    InvalidateRect(hwnd, nullptr, FALSE);
    // A timer action picked while the menu was open goes before the returned id, which is then
    // ignored. It is cleared first, so the next menu does not repeat it.
    if (timerPick != 0) {
        const int action = timerPick;
        timerPick = 0;
        PlvList::CancelAll();
        if (PlvMainSeams::TimerDialog(hwnd, false, action))
            PlvSchedule::RefreshTaskList();
        return;
    }
    if (id != 0)
        OnCommand(id, shift);
}

// Sorts an id into its range: the widget commands are tried first, then the fixed ids, then help
// languages, power actions and arrangements. An id of 0 or less means nothing was chosen.
void MainWindow::OnCommand(int id, bool shift)
{
    if (id <= 0)
        return;
    const UINT command = static_cast<UINT>(id);
    if (PlvWidgets::AddFromMenu(command, CmdWidgetBase, WidgetSide) ||
        PlvWidgets::RunUndrawnCommand(command, CmdUndrawnWidgetBase, WidgetSide))
        return;
    switch (command) {
    case CmdExit:
        // The hook host stays only for a menu; a floating window has none to tell.
        if (!floating) {
            exiting = true;
            PlvMainSeams::SendToHost(4, 0, 0);
        }
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return;
    case CmdBottomCollection:
        (void)PlvTabs::NewCollection(*this, L"", {}, -1);
        return;
    case CmdExport:
        ExportSettings();
        return;
    case CmdRestoreOverwrite:
    case CmdRestoreMerge:
        RestoreSettings(command == CmdRestoreMerge);
        return;
    case CmdWindowsFolders:
        PlvList::CancelAll();
        if (PlvWinFolders::ChooserDialog(hwnd))
            PlvList::RefreshWindowsFolders();
        return;
    case CmdLeftFile:
        PlvLeftPanel::AddFromMainMenu(PlvLeftUser::RowFile);
        return;
    case CmdLeftFolder:
        PlvLeftPanel::AddFromMainMenu(PlvLeftUser::RowFolder);
        return;
    case CmdLeftLine:
        PlvLeftPanel::AddFromMainMenu(PlvLeftUser::RowLine);
        return;
    case CmdLeftCollection:
        PlvLeftPanel::AddFromMainMenu(PlvLeftUser::RowCollection);
        return;
    case CmdBottomFile:
    case CmdBottomFolder:
        PlvTabs::AddFromPicker(*this, command == CmdBottomFolder, -1);
        return;
    case CmdAbout:
        PlvMainSeams::Box(hwnd, AboutText(), PlvLang::Translate(L"About TAVIK Start Menu"), MB_OK | MB_ICONINFORMATION);
        return;
    case CmdSystemHelp:
        PlvHelp::OpenChm(hwnd, PlvHelp::Automatic);
        return;
    case CmdManual:
        PlvHelp::OpenManual(hwnd);
        return;
    case CmdTimer:
        PlvList::CancelAll();
        if (PlvMainSeams::TimerDialog(hwnd, false, PlvPower::ActionShutDown))
            PlvSchedule::RefreshTaskList();
        return;
    default:
        break;
    }
    // As many ids are taken as there are languages, up to the maximum. With 3 languages the base
    // itself is language 0 and base + 2 the last.
    if (command >= CmdHelpLanguage && command < CmdHelpLanguage + std::min(PlvLang::Count(), MaxHelpLanguages)) {
        PlvHelp::OpenChm(hwnd, static_cast<int>(command - CmdHelpLanguage));
        return;
    }
    // The base itself is no action: base + 1 to base + 9 become 1 to 9.
    if (command > CmdPowerBase && command <= CmdPowerBase + 9) {
        RunPower(static_cast<int>(command - CmdPowerBase), shift);
        return;
    }
    if (command >= CmdArrangementFirst && command <= CmdArrangementLast && PlvArrangements::RunCommand(hwnd, command))
        PlvList::CancelAll();
}

std::wstring MainWindow::AboutText()
{
    std::wstring text;
    // Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
    // 0x00E9 and not 0xFFE9.
    for (const char* unit = PlvApp::ReleaseText(); *unit; unit++)
        text += static_cast<wchar_t>(static_cast<unsigned char>(*unit));
    text += L"\n\n";
    // The maker's name and address read the same in every language.
    text += L"TAVIK\nhttps://tavik.app/start-menu";
    return text;
}

// Puts the tip to the right of the item, or to its left if it would cross the work area's right
// edge, but not beyond the left edge. At 96 dpi the gap is 8: for an item from 1600 to 1800, a tip
// 200 wide and a work area ending at 1920, the tip would reach 2008, so it starts at 1392.
POINT MainWindow::RestartTipPlace(const RECT& item, const RECT& work, int tipWidth, int dpi)
{
    const int gap = 2 * MulDiv(4, dpi > 0 ? dpi : 96, 96);
    POINT place = {item.right + gap, item.top};
    if (place.x + tipWidth > work.right)
        place.x = std::max(work.left, item.left - gap - tipWidth);
    return place;
}

void MainWindow::OnMenuSelect(HMENU menu, UINT itemId, UINT flags)
{
    // With MF_POPUP the number is a submenu's position and not an id, and flags of 0xFFFF report a
    // closed menu, so both are ruled out before comparing.
    const bool restart = menu && menu == powerMenu && flags != 0xFFFF && !(flags & MF_POPUP) && itemId == RestartItem;
    if (!restart) {
        if (powerMenuTip) {
            TOOLINFOW tool = TipTool(hwnd);
            SendMessageW(powerMenuTip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
        }
        return;
    }
    // The tip window is made on first use and kept for later menus.
    if (!powerMenuTip) {
        powerMenuTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
        if (!powerMenuTip)
            return;
        TOOLINFOW tool = TipTool(hwnd);
        tool.lpszText = const_cast<wchar_t*>(
            PlvLang::Translate(L"Shift + click: restart to the advanced startup options (recovery, safe mode)"));
        SendMessageW(powerMenuTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    int position = -1;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count && position < 0; i++) {
        if (GetMenuItemID(menu, i) == RestartItem)
            position = i;
    }
    // No window for a pop-up menu: the call finds the menu's own window (given the owner, the
    // rectangle would be mapped from the owner's client area instead).
    RECT item = {};
    if (position < 0 || !GetMenuItemRect(nullptr, menu, static_cast<UINT>(position), &item))
        return;
    TOOLINFOW tool = TipTool(hwnd);
    const int gap = 2 * MulDiv(4, dpi, 96);
    // Placed before it is activated, so it does not appear at its previous position.
    SendMessageW(powerMenuTip, TTM_TRACKPOSITION, 0, MAKELPARAM(item.right + gap, item.top));
    SendMessageW(powerMenuTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    // Its width is known once it shows; near the screen's right edge it moves to the item's left.
    RECT tip = {};
    GetWindowRect(powerMenuTip, &tip);
    MONITORINFO monitor = {sizeof(monitor)};
    if (!GetMonitorInfoW(MonitorFromRect(&item, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const POINT place = RestartTipPlace(item, monitor.rcWork, tip.right - tip.left, dpi);
    if (place.x != item.right + gap)
        SendMessageW(powerMenuTip, TTM_TRACKPOSITION, 0, MAKELPARAM(place.x, place.y));
}

bool MainWindow::OpenAccountSettings()
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    // Windows shows no error box of its own; the one below takes its place.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.hwnd = hwnd;
    info.lpVerb = L"open";
    info.lpFile = L"ms-settings:yourinfo";
    info.nShow = SW_SHOWNORMAL;
    if (PlvMainSeams::ShellExecute(&info)) {
        PlvPayloads::PostCommand(hwnd, MsgHideUnlessPinned);
        return true;
    }
    // Read before any other call can overwrite it.
    const DWORD error = GetLastError();
    PlvMainSeams::Box(hwnd,
                      PlvLang::Format(L"Windows did not open the account settings: %1.", PlvApp::ErrorText(error)),
                      PlvApp::ProductName, MB_OK | MB_ICONWARNING);
    return false;
}
