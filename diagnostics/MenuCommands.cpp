// The title band's menus and the About text, as the main window would show them.
#include "diagnostics/Commands.h"

#include "app/MainWindow.h"

#include <string>

namespace PlvTest {

// Prints one level and calls itself for submenus. The prefix carries the way down: the third item
// in the submenu of the second item is labelled 1.2. Positions count from 0 and separators take
// one too.
void PrintMenu(HMENU menu, const std::string& prefix)
{
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        const std::string label = prefix + std::to_string(i);
        wchar_t text[128] = {};
        // Made anew for each item, since the call writes its results into the structure, the text
        // length among them.
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING | MIIM_FTYPE;
        info.dwTypeData = text;
        // One less than the buffer, which leaves room for the closing zero.
        info.cch = 127;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info))
            text[0] = 0;
        // The menu's own texts are the one output that keeps the code page's letters.
        char ansi[128] = {};
        // The buffer starts as zeros and its last byte is kept out of reach, so the text stays
        // terminated.
        WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof(ansi) - 1, nullptr, nullptr);
        const char* state = info.fState & (MFS_GRAYED | MFS_DISABLED) ? "grayed" : "enabled";
        if (info.fType & MFT_SEPARATOR) {
            Print("item=%s separator", label.c_str());
        } else if (info.hSubMenu) {
            Print("item=%s submenu state=%s text=%s", label.c_str(), state, ansi);
            PrintMenu(info.hSubMenu, label + ".");
        } else {
            Print("item=%s id=%u state=%s%s text=%s", label.c_str(), info.wID, state,
                  info.fState & MFS_CHECKED ? ",checked" : "", ansi);
        }
    }
}

// The word only picks a hit code; the menu itself comes from the main window's own builder.
int Menu(Args& args)
{
    if (args.size() != 1)
        return Usage();
    int kind = 0;
    if (IsWord(args[0], L"file"))
        kind = MainWindow::HitFile;
    else if (IsWord(args[0], L"help"))
        kind = MainWindow::HitHelp;
    else if (IsWord(args[0], L"newleft"))
        kind = MainWindow::HitAddButton;
    else if (IsWord(args[0], L"power"))
        kind = MainWindow::HitPowerButton;
    else
        return Usage();
    HMENU menu = MainWindow::BuildMenu(kind);
    if (!menu)
        return Usage();
    Print("items=%d", GetMenuItemCount(menu));
    PrintMenu(menu, "");
    // Also destroys the submenus attached to it, so PrintMenu must not release them.
    DestroyMenu(menu);
    return 0;
}

// Splits the text at line feeds. Empty lines in between are printed, but a line feed at the very
// end adds none.
int About(Args&)
{
    const std::wstring text = MainWindow::AboutText();
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) {
            // The piece after the last line feed only when there is one.
            if (start < text.size())
                end = text.size();
            else
                break;
        }
        std::string line;
        // Only ASCII is kept; any other character becomes a question mark.
        for (size_t i = start; i < end; i++)
            line += text[i] < 128 ? static_cast<char>(text[i]) : '?';
        Print("%s", line.c_str());
        // Steps over the line feed. After a last piece without one, start passes the text's size
        // and the loop ends: for "ab", end is 2 and start becomes 3.
        start = end + 1;
    }
    return 0;
}

} // namespace PlvTest
