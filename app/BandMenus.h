#pragma once
// The title band's menus as data: the File menu around its widget and arrangement entries, the
// add button's menu, the Power menu and the Help menu. Texts are translated. The command ids are
// the main window's (MainWindow::OnCommand runs them).
#include "base/MenuEntries.h"
#include "integration/Power.h"

#include <windows.h>

#include <vector>

namespace PlvBandMenus {

enum Command : UINT {
    CmdExit = 1,
    CmdBottomCollection = 3,
    CmdExport = 5,
    CmdRestoreOverwrite = 6,
    CmdRestoreMerge = 7,
    CmdWindowsFolders = 8,
    CmdLeftFile = 9,
    CmdLeftFolder = 10,
    CmdLeftLine = 11,
    CmdBottomFile = 16,
    CmdBottomFolder = 17,
    CmdLeftCollection = 18,
    CmdAbout = 301,
    CmdSystemHelp = 303,
    CmdManual = 304,
    CmdHelpLanguage = 310, // + the language's index
    CmdPowerBase = 400,    // + the action, 401 to 409
    CmdTimer = 460,
    CmdArrangementFirst = 480,
    CmdArrangementLast = 490,
    CmdWidgetBase = 500,        // + the widget kind
    CmdUndrawnWidgetBase = 510, // the undrawn widgets' entries, PlvWidgets::UndrawnIdCount of them
};

// Room for the language ids before the next block of ids.
inline constexpr unsigned MaxHelpLanguages = 90;

// The File menu up to its "Add to Bottom &Panel" submenu, and from the separator before "&Export
// Settings..." to "E&xit"; the widget submenu and the arrangement entries come between.
std::vector<PlvMenu::Entry> FileHead();
std::vector<PlvMenu::Entry> FileTail();
// The three new rows of the left panel (the add button, and the File menu's submenu).
std::vector<PlvMenu::Entry> NewLeftEntries();
// The power rows in their order (action 0: a separator), then a separator and "Set a &Timer...".
std::vector<PlvMenu::Entry> PowerEntries(const std::vector<PlvPower::MenuEntry>& rows);
// A footer button's menu: "Set a &Timer..." (1) and "&Remove from the Footer" (2).
std::vector<PlvMenu::Entry> FooterEntries();
// "&About", the "&Windows Help" submenu of the help files beside the executable, and the manual.
std::vector<PlvMenu::Entry> HelpEntries();

} // namespace PlvBandMenus
