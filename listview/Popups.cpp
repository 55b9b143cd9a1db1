// Cascading pop-ups of folder rows, the hover that opens them, and the mouse hook that closes
// them on a click outside.
#include "listview/Popups.h"

#include "appearance/Sizes.h"
#include "base/Lang.h"
#include "integration/ClockMark.h"
#include "integration/Schedule.h"
#include "listview/Accessible.h"
#include "listview/DragDrop.h"
#include "listview/FolderView.h"
#include "listview/GroupBadge.h"
#include "listview/GroupDrag.h"
#include "listview/GroupPick.h"
#include "listview/Layout.h"
#include "listview/LeadingRows.h"
#include "listview/LeftPanelList.h"
#include "listview/ListWindow.h"
#include "listview/Metrics.h"
#include "listview/Paint.h"
#include "listview/Results.h"
#include "listview/RowDrag.h"
#include "listview/Scroll.h"
#include "programs/ItemKeys.h"

#include <commctrl.h>

#include <algorithm>

namespace PlvList {

// Outermost first: index i holds the pop-up of level i + 1. Each record is allocated on its own,
// so the raw pointers to it in windows, Drag and KeyboardList survive growth of the vector.
std::vector<std::unique_ptr<ListView>> PopupStack;
// The level 0 list whose row opened the stack. It keeps its value after the stack empties, so it
// does not tell whether a pop-up is open.
ListView* CascadeRoot = &MainView;
HHOOK PopupHook = nullptr;
// Set while the windows are hidden but their records still sit on the stack; cleared once the
// stack is empty.
bool PopupsHidden = false;

namespace {

// Set together with the pointer position by StopHoverTimers, and cleared by HoverStoppedAt at the
// first other position.
bool hoverStopped = false;
POINT hoverStoppedAt = {};
// Row keys from the outermost pop-up inwards. They are text because pointers to items would not
// survive a rebuild of the tree.
std::vector<std::wstring> openPathKeys;
ULONGLONG openPathDeadline = 0;

ListView* const FixedLists[] = {&MainView, &ResultsView, &FoldersView, &RecentView, &ItemsView};

ListView* FixedListOf(HWND window)
{
    for (ListView* list : FixedLists) {
        if (window && list->hwnd == window)
            return list;
    }
    return nullptr;
}

void RemoveHook()
{
    if (PopupHook) {
        UnhookWindowsHookEx(PopupHook);
        PopupHook = nullptr;
    }
}

// The name by which a row is found again after a rebuild.
std::wstring RowKeyOf(const ListItem& item)
{
    // The prefixes keep a group and an extra item with the same id apart. Without a tree the key
    // is empty, which SameKey matches with nothing.
    if (!item.groupId.empty())
        return L"group:" + item.groupId;
    if (!item.extraId.empty())
        return L"extra:" + item.extraId;
    if (!CurrentTree)
        return {};
    return PlvDefaults::ItemKey(item.path, CurrentTree->userRoot, CurrentTree->commonRoot);
}

// Ignores case, as Windows paths do. Two empty keys are not the same, or any two rows without a
// key would match.
bool SameKey(const std::wstring& a, const std::wstring& b)
{
    return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Sees a press before its window does: it gathers the facts, lets DecidePress choose, and swallows
// the press by returning 1. Closing from here empties the stack and so removes this hook while it
// still runs.
LRESULT CALLBACK PopupMouseHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code != HC_ACTION || MenuOpen)
        return CallNextHookEx(nullptr, code, wParam, lParam);
    switch (wParam) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        break;
    default:
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    const auto* mouse = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
    HookPress press;
    press.onPopup = IsPopupWindow(mouse->hwnd);
    press.onMainWindow = mouse->hwnd && mouse->hwnd == MainWindowHandle();
    ListView* fixed = FixedListOf(mouse->hwnd);
    press.onFixedList = fixed != nullptr;
    press.left = wParam == WM_LBUTTONDOWN || wParam == WM_NCLBUTTONDOWN;
    press.right = wParam == WM_RBUTTONDOWN || wParam == WM_NCRBUTTONDOWN;
    if (fixed && press.left) {
        // The hook reports screen coordinates, while rows are hit-tested in the list's client
        // coordinates.
        POINT point = mouse->pt;
        ScreenToClient(fixed->hwnd, &point);
        int row = HitTest(*fixed, point.x, point.y);
        if (fixed == &MainView && CurrentTree && PlaceKey.empty() && IsValidRow(*fixed, row)) {
            // A group row handles its own pop-up; a folder's rows are no groups.
            const bool folderView = ProgramsView::FolderViewOpen();
            if (!folderView && !RowAt(*fixed, row).groupId.empty())
                press.groupOrTick = true;
            // Shift or Ctrl on a row that takes a tick (of the programs, or of the Recycle Bin
            // shown): the pop-ups close and the list takes the press.
            const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
            if ((shift || ctrl) &&
                ((!folderView && PlvArrange::IsTickPress(*fixed, row, shift, ctrl)) || ProgramsView::ShowsRecycleBin())) {
                press.groupOrTick = true;
                press.tickCloses = true;
            }
        }
        // Pressing the row whose pop-up is open leaves the pop-up alone only if the folder has a
        // default program to start and the press is outside the arrow zone.
        if (row >= 0 && row == fixed->openRow && IsValidRow(*fixed, row)) {
            const ListItem& open = RowAt(*fixed, row);
            press.keepsOpenRow = open.isFolder && !open.isShellFolder && !DefaultTargetShown(*fixed, open).empty() &&
                                 !InArrowZone(RowRect(*fixed, row), point.x, ListDpi());
        }
    }
    HookAction action = DecidePress(press);
    if (action == HookAction::PassOn)
        return CallNextHookEx(nullptr, code, wParam, lParam);
    ClosePopups(1);
    if (action == HookAction::CloseAndSwallow)
        return 1;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

// The order of the tests decides. A left press on some other folder row of a fixed list fails
// every test down to the last one, and as the list is not the main window itself, the press is
// swallowed: that click only closes the pop-ups. A right press there closes them and still reaches
// the row.
HookAction DecidePress(const HookPress& press)
{
    if (press.onPopup)
        return HookAction::PassOn;
    if (press.groupOrTick)
        return press.tickCloses ? HookAction::CloseAndPassOn : HookAction::PassOn;
    if (press.left && press.onFixedList && press.keepsOpenRow)
        return HookAction::PassOn;
    if (press.right && press.onFixedList)
        return HookAction::CloseAndPassOn;
    return press.onMainWindow ? HookAction::CloseAndPassOn : HookAction::CloseAndSwallow;
}

ListView* PopupOf(HWND window)
{
    for (const std::unique_ptr<ListView>& popup : PopupStack) {
        if (window && popup->hwnd == window)
            return popup.get();
    }
    return nullptr;
}

bool IsPopupWindow(HWND window)
{
    return PopupOf(window) != nullptr;
}

// The system's menu delay in milliseconds, or 400 if it cannot be read. A setting of 0 becomes 1,
// so the hover still goes through the timer.
UINT HoverDelay()
{
    UINT delay = 400;
    if (!SystemParametersInfoW(SPI_GETMENUSHOWDELAY, 0, &delay, 0))
        delay = 400;
    return std::max<UINT>(delay, 1);
}

// With sizes unscaled and a 16 px icon, a 200 px text gives 16 + 6 + 16 + 6 + 200 = 244. A 50 px
// text gives 94, raised to 120; a 500 px text gives 544, cut to 400 when names are shortened. The
// upper bound is never below the lower one, even on a very narrow work area.
int PopupColumnWidth(int textWidth, int iconSize, int workWidth, bool shortenNames, int dpi)
{
    int width = Scale(16, dpi) + Scale(6, dpi) + iconSize + Scale(6, dpi) + textWidth;
    int least = Scale(120, dpi);
    int most = std::max(least, shortenNames ? Scale(400, dpi) : workWidth / 2);
    return std::min(std::max(width, least), most);
}

// Closes what lies deeper than the list, measures the folder's names, fits the window into the
// monitor's work area and puts the new record on the stack. It reports no result, so a caller that
// needs to know must look at the top of PopupStack.
void OpenPopup(ListView& list, int row)
{
    if (!IsValidRow(list, row))
        return;
    // This must run before CascadeRoot changes, because ClosePopups clears the open row of the
    // list that CascadeRoot names.
    if (list.level == 0 && &list != CascadeRoot)
        ClosePopups(1);
    ClosePopups(list.level + 1);
    if (list.level == 0)
        CascadeRoot = &list;
    const ListItem& rowItem = RowAt(list, row);
    ListItem& folder = const_cast<ListItem&>(&list == &ResultsView ? ShownResultFolder(row, rowItem) : rowItem);
    if (folder.isShellFolder && !folder.childrenRead) {
        // Shell folders are read in the background first; their reader opens the pop-up.
        ProgramsView::ReadPopupFolderAsync(list, row);
        return;
    }
    int dpi = ListDpi();
    auto popup = std::make_unique<ListView>();
    popup->level = list.level + 1;
    // A plain pointer to the live item, not a copy: the pop-up must be closed before that item is
    // moved or destroyed.
    popup->root = &folder;

    RECT rowRect = RowRect(list, row);
    // The work area is in screen coordinates, so the row has to be too.
    MapWindowPoints(list.hwnd, nullptr, reinterpret_cast<POINT*>(&rowRect), 2);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromRect(&rowRect, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;

    int textWidth = 0;
    HDC screen = GetDC(nullptr);
    HGDIOBJ oldFont = SelectObject(screen, ListFont(dpi));
    auto measure = [&](const std::wstring& text) {
        SIZE size = {};
        GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
    // The cap applies to the name alone; the widths of the group badge and the clock mark are
    // added on top, so a capped name still leaves room for them.
    int maxName = MaxNameWidth(dpi);
    if (folder.children.empty()) {
        textWidth = measure(PlvLang::Translate(L"(empty)"));
    } else {
        for (const ListItem& child : folder.children) {
            int width = std::min(maxName, measure(child.name));
            if (!child.groupId.empty())
                width += PlvArrange::GroupBadgeWidth(dpi);
            if (PlvSchedule::HasTask(child))
                width += PlvSchedule::ClockMarkWidth(dpi);
            textWidth = std::max(textWidth, width);
        }
    }
    SelectObject(screen, oldFont);
    ReleaseDC(nullptr, screen);
    int columnWidth = PopupColumnWidth(textWidth, RowIconSize(dpi), work.right - work.left,
                                       PlvAppearance::ShortenNames(), dpi);
    if (PlvGroupPick::IsPickerList(list))
        columnWidth += PlvGroupPick::TickBoxWidth();
    RECT anchor = rowRect;
    OffsetRect(&anchor, 0, -ViewMargin(*popup));
    const PopupFit fit =
        FitPopup(static_cast<int>(folder.children.size()), columnWidth, anchor, work, list.opensLeft, dpi);
    const PopupLayout& layout = fit.layout;
    const RECT& place = fit.rect;
    popup->rowsPerColumn = layout.rowsPerColumn;
    popup->visibleColumns = layout.visibleColumns;
    popup->maxFirstColumn = layout.maxFirstColumn;
    SetColumnWidths(*popup, std::vector<int32_t>(static_cast<size_t>(layout.columnCount), fit.columnWidth));
    popup->opensLeft = fit.leftwards;

    // The pointer stays valid after the move, which passes on ownership only. The record is on the
    // stack before the window exists, so messages sent during creation already find it there, and
    // a failed creation has to take it off again.
    ListView* record = popup.get();
    PopupStack.push_back(std::move(popup));
    // Only a pop-up wider than the room beside its row scrolls sideways, as the programs list does.
    DWORD style = WS_POPUP | (layout.scrolls ? WS_HSCROLL : 0);
    HWND window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, ClassName, nullptr, style, place.left,
                                  place.top, place.right - place.left, place.bottom - place.top, MainWindowHandle(),
                                  nullptr, GetModuleHandleW(nullptr), record);
    if (!window) {
        PopupStack.pop_back();
        return;
    }
    if (layout.scrolls) {
        // The range counts columns from 0. With 7 columns and 3 visible, nMax is 6 and nPage 3, so
        // the thumb stops at 6 - 3 + 1 = 4, the first column of the last full view.
        SCROLLINFO bar = {};
        bar.cbSize = sizeof(bar);
        bar.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        bar.nMax = layout.columnCount - 1;
        bar.nPage = static_cast<UINT>(layout.visibleColumns);
        SetScrollInfo(window, SB_HORZ, &bar, FALSE);
    }
    // Marked only now, so a window that could not be created leaves no row shown as open.
    list.openRow = row;
    Invalidate(list);
    HookPopupMouse();
    ShowWindow(window, SW_SHOWNOACTIVATE);
}

// Calling it again is harmless. The hook covers this thread only, so clicks in other programs do
// not reach it.
void HookPopupMouse()
{
    if (!PopupHook)
        PopupHook = SetWindowsHookExW(WH_MOUSE, PopupMouseHook, nullptr, GetCurrentThreadId());
}

// Closes the given level and all deeper ones, innermost first; a level below 1 counts as 1. With
// three pop-ups open, level 2 closes the third and the second, and the first becomes the deepest.
void ClosePopups(int level)
{
    size_t n = static_cast<size_t>(std::max(level, 1));
    bool keyboardUp = false;
    while (PopupStack.size() >= n) {
        std::unique_ptr<ListView> popup = std::move(PopupStack.back());
        PopupStack.pop_back();
        // The record is freed at the end of this pass, so every pointer to it that is kept
        // elsewhere must be dropped first.
        if (Drag.source == popup.get())
            Drag.source = nullptr;
        if (Drag.sourcePopup == popup.get()) {
            Drag.sourcePopup = nullptr;
            Drag.popupDrop = -1;
        }
        PlvArrange::ForgetList(*popup);
        if (popup->hwnd && NameScroll().window == popup->hwnd)
            StopNameScroll();
        if (KeyboardList == popup.get()) {
            KeyboardList = nullptr;
            keyboardUp = true;
        }
        if (popup->hwnd) {
            KillTimer(popup->hwnd, TimerHover);
            KillTimer(popup->hwnd, TimerNameScroll);
            // DestroyWindow sends messages at once; with the user data cleared, none of them can
            // reach the record through it.
            SetWindowLongPtrW(popup->hwnd, GWLP_USERDATA, 0);
            DestroyWindow(popup->hwnd);
        }
    }
    if (PopupStack.empty())
        PopupsHidden = false;

    // The list that is now innermost: the root when all are closed, else the pop-up one level
    // above those closed. It stays null if the stack did not reach that far, as with level 3 on an
    // empty stack.
    ListView* deepest = nullptr;
    if (n == 1)
        deepest = CascadeRoot;
    else if (n - 2 < PopupStack.size())
        deepest = PopupStack[n - 2].get();
    if (deepest) {
        bool changed = deepest->openRow != -1;
        bool eligible = deepest->level > 0 || deepest == &MainView || deepest == &ItemsView ||
                        deepest == &FoldersView || deepest == &RecentView;
        // The keyboard goes back to the row that opened the closed pop-up, or to the list's last
        // keyboard row, at least 0. This reads openRow, so it must come before the reset below.
        if (keyboardUp && eligible) {
            KeyboardList = deepest;
            deepest->keyboardRow = deepest->openRow >= 0 ? deepest->openRow : std::max(deepest->keyboardRow, 0);
            changed = true;
        }
        deepest->openRow = -1;
        if (changed)
            Invalidate(*deepest);
    }
    if (PopupStack.empty())
        RemoveHook();
}

// Hides the windows but keeps them and their records until DestroyHiddenPopups or ClosePopups. The
// hook goes at once, or it would go on swallowing clicks for pop-ups nobody sees.
void HidePopups()
{
    for (const std::unique_ptr<ListView>& popup : PopupStack) {
        if (popup->hwnd) {
            KillTimer(popup->hwnd, TimerHover);
            ShowWindow(popup->hwnd, SW_HIDE);
        }
    }
    RemoveHook();
    PopupsHidden = true;
    if (CascadeRoot && CascadeRoot->openRow != -1) {
        CascadeRoot->openRow = -1;
        Invalidate(*CascadeRoot);
    }
}

void DestroyHiddenPopups()
{
    if (!PopupsHidden)
        return;
    PopupsHidden = false;
    ClosePopups(1);
}

void SetHover(ListView& list, int row, bool byMouse)
{
    // Leaving the rows does not clear the hover of the results. A special row still does, since it
    // turns into -1 only after this test.
    if (&list == &ResultsView && row == -1)
        return;
    if (IsValidRow(list, row) && IsSpecialRow(RowAt(list, row)))
        row = -1;
    // Moves within one row end here, so they do not restart the hover delay.
    if (row == list.hoverRow)
        return;
    list.hoverRow = row;
    if (row >= 0)
        StartNameScroll(list, row);
    else
        StopNameScrollIn(list);
    if (!byMouse)
        NotifyFocus(list, row);
    if ((&list == &FoldersView || &list == &RecentView || &list == &ItemsView) && ListTooltip())
        SendMessageW(ListTooltip(), TTM_POP, 0, 0);
    Invalidate(list);
    if (list.hwnd) {
        KillTimer(list.hwnd, TimerHover);
        if (byMouse && row >= 0)
            SetTimer(list.hwnd, TimerHover, HoverDelay(), nullptr);
    }
}

// A window timer repeats, so it is stopped first to act once per hover. Resting on a row that is
// no folder closes the pop-ups deeper than this list.
void OnHoverTimer(ListView& list)
{
    if (list.hwnd)
        KillTimer(list.hwnd, TimerHover);
    if (list.hoverRow == -1 || list.hoverRow == list.openRow || !IsValidRow(list, list.hoverRow))
        return;
    const ListItem& row = RowAt(list, list.hoverRow);
    if (&list == &FoldersView && row.isShellFolder && row.isFolder)
        return;
    if (row.isFolder)
        OpenPopup(list, list.hoverRow);
    else
        ClosePopups(list.level + 1);
}

void StopHoverTimers()
{
    hoverStopped = true;
    GetCursorPos(&hoverStoppedAt);
    for (ListView* list : FixedLists) {
        if (list->hwnd)
            KillTimer(list->hwnd, TimerHover);
    }
    for (const std::unique_ptr<ListView>& popup : PopupStack) {
        if (popup->hwnd)
            KillTimer(popup->hwnd, TimerHover);
    }
}

// After a stop at (300, 200), moves reported there give true. The first one at (301, 200) gives
// false and ends the stop, so a later return to (300, 200) gives false as well.
bool HoverStoppedAt(POINT screen)
{
    if (!hoverStopped)
        return false;
    if (screen.x == hoverStoppedAt.x && screen.y == hoverStoppedAt.y)
        return true;
    hoverStopped = false;
    return false;
}

// Clears the old path first, so a call while another list or a collection is shown leaves nothing
// to reopen.
void RememberOpenPath()
{
    openPathKeys.clear();
    if (!CurrentTree || CascadeRoot != &MainView || !PlaceKey.empty())
        return;
    for (const std::unique_ptr<ListView>& popup : PopupStack) {
        if (popup->root)
            openPathKeys.push_back(RowKeyOf(*popup->root));
    }
    openPathDeadline = GetTickCount64() + 5000;
}

void ReopenPath()
{
    std::vector<std::wstring> keys;
    // Taking the keys out makes this a single attempt, even when one of the checks below gives up.
    keys.swap(openPathKeys);
    if (keys.empty() || GetTickCount64() > openPathDeadline || !CurrentTree || !PlaceKey.empty() || !MainView.hwnd ||
        !IsWindowVisible(MainView.hwnd))
        return;
    ListView* list = &MainView;
    for (const std::wstring& key : keys) {
        int found = -1;
        const std::vector<ListItem>& rows = Rows(*list);
        for (size_t i = 0; i < rows.size() && found < 0; i++) {
            if (rows[i].isFolder && SameKey(RowKeyOf(rows[i]), key))
                found = static_cast<int>(i);
        }
        if (found < 0)
            return;
        OpenPopup(*list, found);
        if (PopupStack.empty())
            return;
        ListView* deepest = PopupStack.back().get();
        // A shell folder still to be read opens nothing yet and leaves its parent on top, so the
        // roots differ and the walk ends here, with the outer pop-ups left open.
        if (deepest->root != &rows[static_cast<size_t>(found)])
            return;
        list = deepest;
    }
}

// The result speaks of the row drag alone; closed pop-ups and cleared ticks do not count.
bool CancelAll()
{
    ClosePopups(1);
    PlvArrange::ClearTicks();
    return PlvArrange::CancelRowDrag();
}

// Undoes just the first thing found, from a drag in progress out to the folder view, and returns
// false when there was nothing to undo.
bool CancelOneLevel()
{
    if (PlvArrange::CancelRowDrag())
        return true;
    if (Drag.active) {
        PlvLeftPanel::FinishDrag(false, nullptr, false);
        return true;
    }
    if (Drag.source) {
        ListView* pressed = Drag.source;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once, so its handling
        // already finds no pressed source.
        Drag.source = nullptr;
        Drag.refused = false;
        pressed->pressedRow = -1;
        if (pressed->hwnd && GetCapture() == pressed->hwnd)
            ReleaseCapture();
        return true;
    }
    if (!PopupStack.empty()) {
        // The pointer may rest on the row of the pop-up that closes: a hover still waiting from
        // before, or a move the system sends there without motion, must not open it again.
        StopHoverTimers();
        // The stack's size is the level of the innermost pop-up: with three open, this closes the
        // third only.
        ClosePopups(static_cast<int>(PopupStack.size()));
        return true;
    }
    if (ProgramsView::FolderViewOpen()) {
        ProgramsView::LeaveFolderView();
        return true;
    }
    return false;
}

void DragOutUnhooked(const std::wstring& path, bool rightButton)
{
    // The shell's drag loop feeds the hook every move and release: with it set, the pop-ups would
    // take the drag for a click outside them and close.
    if (PopupHook) {
        UnhookWindowsHookEx(PopupHook);
        PopupHook = nullptr;
    }
    (void)PlvDragDrop::DragOut(MainWindowHandle(), path, nullptr, rightButton);
    // Messages run during the drag, so the pop-ups may have been closed or hidden meanwhile, or a
    // new one may have set the hook already.
    if (!PopupStack.empty() && !PopupsHidden && !PopupHook)
        PopupHook = SetWindowsHookExW(WH_MOUSE, PopupMouseHook, nullptr, GetCurrentThreadId());
}

} // namespace PlvList
