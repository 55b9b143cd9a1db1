/*
 * Follows changes of the Recycle Bin for the Windows Folders list. A shell notification makes the
 * stored count invalid, a tip over the bin starts a new count, and the message at its end makes
 * the tooltip and the cursor ask again. Both messages reach ListFolderMessage through the list's
 * window.
 */
#include "listview/RecycleBinWatch.h"

#include "listview/ListWindow.h"
#include "panels/WinFolders.h"

#include <commctrl.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace ProgramsView {

namespace {

ULONG recycleNotifyId = 0;

} // namespace

void WatchRecycleBin(bool on)
{
    // The old registration goes first, so repeated calls leave at most one, made for the current
    // window.
    if (recycleNotifyId) {
        SHChangeNotifyDeregister(recycleNotifyId);
        recycleNotifyId = 0;
    }
    HWND folders = PlvList::FoldersView.hwnd;
    if (!on || !folders)
        return;
    PIDLIST_ABSOLUTE bin = nullptr;
    if (FAILED(SHGetKnownFolderIDList(FOLDERID_RecycleBinFolder, 0, nullptr, &bin)) || !bin)
        return;
    SHChangeNotifyEntry entry = {bin, FALSE};
    recycleNotifyId = SHChangeNotifyRegister(folders, SHCNRF_InterruptLevel | SHCNRF_ShellLevel, SHCNE_ALLEVENTS,
                                             MsgRecycleBinChanged, 1, &entry);
    CoTaskMemFree(bin);
}

void CountRecycleBinForTip()
{
    // false also when a fresh count is stored: nothing to wait for then.
    (void)PlvWinFolders::StartRecycleBinCount(PlvList::FoldersView.hwnd, MsgRecycleBinCounted);
    RefreshCursor();
}

bool ListFolderMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    if (message == MsgRecycleBinCounted) {
        // The tip shown over the bin asks for its text again and finds the count.
        if (HWND tip = PlvList::ListTooltip())
            SendMessageW(tip, TTM_UPDATE, 0, 0);
        RefreshCursor();
        return true;
    }
    if (message == MsgRecycleBinChanged) {
        PlvWinFolders::InvalidateRecycleBinCount();
        return true;
    }
    return false;
}

bool Busy()
{
    return PlvWinFolders::RecycleBinCounting();
}

bool SetBusyCursor()
{
    if (!Busy())
        return false;
    SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
    return true;
}

void RefreshCursor()
{
    POINT point = {};
    if (!GetCursorPos(&point))
        return;
    HWND window = WindowFromPoint(point);
    DWORD process = 0;
    // Only windows of this process get the messages below; SendMessageW waits for an answer, and
    // another program could hold it up.
    if (!window || !GetWindowThreadProcessId(window, &process) || process != GetCurrentProcessId())
        return;
    LRESULT hit = SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    // WM_SETCURSOR expects the hit code in the low word and the mouse message in the high one, as
    // if the mouse had just moved.
    SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                 MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

} // namespace ProgramsView
