// The main window's side of searching: the search box in the search rectangle, what a change of
// its text does, and the keys typed into its edit before the keyboard zones see the rest.
#include "app/MainWindow.h"

#include "app/MainBottom.h"
#include "appearance/Theme.h"
#include "base/Lang.h"
#include "launch/Launch.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "search/Matcher.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <windowsx.h>

#include <algorithm>

namespace {

constexpr UINT_PTR SearchEditSubclassId = 1;

bool KeyHeld(int key)
{
    return GetKeyState(key) < 0;
}

bool IsRightButton(UINT message)
{
    return message == WM_RBUTTONDOWN || message == WM_RBUTTONUP;
}

// The messages after which a dark edit may have gone from empty to not empty or back.
bool MayChangeText(UINT message)
{
    switch (message) {
    case WM_SETTEXT:
    case EM_REPLACESEL:
    case EM_UNDO:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
        return true;
    default:
        return false;
    }
}

// The edit shows its own cue while dark: the system's cue text would be drawn black on black.
bool PaintDarkCue(HWND edit)
{
    const wchar_t* cue = PlvLang::Translate(L"Search");
    if (!cue || !cue[0])
        return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(edit, &paint);
    if (!dc)
        return true;
    HWND combo = GetParent(edit);
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(combo, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit)));
    RECT client = {};
    GetClientRect(edit, &client);
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
    RECT text = client;
    SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(160, 160, 160));
    DrawTextW(dc, cue, -1, &text, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, old);
    EndPaint(edit, &paint);
    return true;
}

} // namespace

std::vector<std::wstring> MainWindow::SearchCandidates()
{
    std::vector<std::wstring> names;
    for (const ListItem* item : PlvList::ProgramNames())
        names.push_back(item->name);
    return names;
}

void MainWindow::CreateSearch(HINSTANCE instance)
{
    searchBox.Create(
        hwnd, instance, PlvTheme::BaseFontForDpi(dpi), SearchModeId, SearchHistoryId, L"SearchMode", L"SearchHistory",
        [] { return SearchCandidates(); }, [this](int32_t, int32_t) { RunSearch(); },
        [this](int32_t size) { return MulDiv(size, dpi > 0 ? dpi : 96, 96); });
    // The programs' names are kept with the shown tree: each keystroke reads them in place.
    searchBox.candidateList = []() -> const std::vector<const ListItem*>& { return PlvList::ProgramNames(); };
    // Found from the index's folded names rather than each name folded again at every keystroke.
    searchBox.findCandidate = [](int32_t mode, const std::wstring& text, int32_t start) {
        return PlvList::FindProgramName(mode, text, start);
    };
    // Installed after the box's own subclass, so it sees every message first.
    if (searchBox.historyEdit)
        SetWindowSubclass(searchBox.historyEdit, SearchEditProc, SearchEditSubclassId, reinterpret_cast<DWORD_PTR>(this));
    RefreshSearchTheme();
}

void MainWindow::RefreshSearchTheme()
{
    if (!searchBox.historyCombo)
        return;
    HFONT font = PlvTheme::BaseFontForDpi(dpi);
    searchBox.font = font;
    for (HWND combo : {searchBox.modeCombo, searchBox.historyCombo}) {
        if (combo)
            SendMessageW(combo, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    const bool dark = PlvTheme::IsDark();
    if (dark)
        SetWindowTheme(searchBox.historyCombo, L"", L"");
    else
        SetWindowTheme(searchBox.historyCombo, nullptr, nullptr);
    if (searchBox.historyEdit)
        SendMessageW(searchBox.historyEdit, EM_SETCUEBANNER, TRUE,
                     reinterpret_cast<LPARAM>(dark ? L"" : PlvLang::Translate(L"Search")));
    searchBox.ModeBoxWidth();
    for (HWND combo : {searchBox.modeCombo, searchBox.historyCombo}) {
        if (combo)
            InvalidateRect(combo, nullptr, TRUE);
    }
}

void MainWindow::PlaceSearchBox(const MainLayout& layout)
{
    HWND history = searchBox.historyCombo;
    if (!history)
        return;
    const RECT& area = layout.Search;
    const int height = area.bottom - area.top;
    RECT now = {};
    if (height > 0 && GetWindowRect(history, &now) && now.bottom - now.top != height) {
        // The closed combo is as high as its selection field makes it.
        LRESULT field = SendMessageW(history, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
        LRESULT wanted = field + (height - (now.bottom - now.top));
        if (field != CB_ERR && wanted > 0)
            SendMessageW(history, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), wanted);
    }
    searchBox.MatchHeights();
    const int gap = MulDiv(4, dpi > 0 ? dpi : 96, 96);
    PlvSearch::SearchBox::Places places = searchBox.Layout(area.left, area.top, area.right - area.left, gap);
    const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER;
    if (searchBox.modeCombo)
        SetWindowPos(searchBox.modeCombo, nullptr, places.modeX, places.top, places.modeWidth, 5 * height, flags);
    SetWindowPos(history, nullptr, places.editX, places.top, std::max(0, places.editWidth), 12 * height, flags);
}

void MainWindow::RunSearch()
{
    const std::wstring text = searchBox.Text();
    const int32_t mode = searchBox.Mode();
    if (text.empty()) {
        regexShown = false;
        PlvList::HideSearchResults();
        return;
    }
    bool run = true;
    if (mode == PlvSearch::ModeRegex) {
        // Only Enter runs an expression: while it is typed only the Run row is offered.
        run = regexRunRequested;
        regexShown = run;
    }
    PlvList::ShowSearchResults(mode, text, run);
}

void MainWindow::ReapplySearch()
{
    const std::wstring text = searchBox.Text();
    if (text.empty())
        return;
    const int32_t mode = searchBox.Mode();
    PlvList::ShowSearchResults(mode, text, mode != PlvSearch::ModeRegex || regexShown);
}

bool MainWindow::SearchEditKey(UINT key)
{
    switch (key) {
    case VK_RETURN: {
        const std::wstring text = searchBox.Text();
        const bool ctrl = KeyHeld(VK_CONTROL);
        if (KeyHeld(VK_SHIFT)) {
            PlvList::RunWebSearch(text, ctrl);
        } else if (searchBox.Mode() == PlvSearch::ModeRegex && !regexShown && !text.empty()) {
            const int32_t index = PlvList::FindProgramName(PlvSearch::ModeRegex, text, 0);
            // The runner reads the request while SetMatch calls it, and only then.
            regexRunRequested = true;
            searchBox.SetMatch(index, index < 0);
            regexRunRequested = false;
        } else {
            PlvList::ActivateSearchResult(ctrl);
        }
        return true;
    }
    case VK_ESCAPE:
        if (PlvTabs::EndDrag(*this) || PlvList::CancelOneLevel())
            return true;
        if (searchBox.Text().empty()) {
            SendMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
            return true;
        }
        return false; // the box's own Esc clears the text, which hides the results
    case VK_DELETE:
        // With no text to delete from, the key may delete the ticked rows of the Recycle Bin.
        return searchBox.Text().empty() && PlvList::ForwardWinKey(VK_DELETE);
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        return PlvList::SearchResultsKey(key);
    default:
        return false;
    }
}

LRESULT CALLBACK MainWindow::SearchEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                            DWORD_PTR refData)
{
    auto* self = reinterpret_cast<MainWindow*>(refData);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(edit, SearchEditProc, id);
        return DefSubclassProc(edit, message, wParam, lParam);
    }
    const bool dark = PlvTheme::IsDark();
    if (message == WM_PAINT && dark && GetWindowTextLengthW(edit) == 0 && PaintDarkCue(edit))
        return 0;
    if (IsRightButton(message) && PlvList::IsSwallowedRightUp(message))
        return 0;
    const bool dropped = SendMessageW(GetParent(edit), CB_GETDROPPEDSTATE, 0, 0) != 0;
    if (self && !dropped) {
        if (message == WM_LBUTTONDOWN)
            self->SetKeyZone(0, -1);
        if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_CHAR) &&
            self->ZoneKey(message, wParam))
            return 0;
        // From the keyboard both coordinates are -1; the search zone keeps the edit's own menu.
        if (message == WM_CONTEXTMENU && GET_X_LPARAM(lParam) == -1 && GET_Y_LPARAM(lParam) == -1 &&
            self->ZoneContextMenu())
            return 0;
        // Keys the search zone does not take (Esc with a text among them) go on to the box's own
        // subclass, which this one was installed after.
        if (message == WM_KEYDOWN && self->SearchEditKey(static_cast<UINT>(wParam)))
            return 0;
        if (message == WM_CHAR && (wParam == 10 || wParam == 13 || wParam == 27))
            return 0;
    }
    if (dark && MayChangeText(message)) {
        const bool wasEmpty = GetWindowTextLengthW(edit) == 0;
        LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
        if (wasEmpty != (GetWindowTextLengthW(edit) == 0))
            RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return result;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

bool MainWindow::OnSearchCommand(int controlId, int code)
{
    if (controlId == SearchModeId && code == CBN_DROPDOWN)
        SetKeyZone(1, -1);
    // The click that opened the mode list gave the combo the keyboard, where typed letters would
    // choose modes: once the list closes, the keys go back to the search edit.
    if (controlId == SearchModeId && code == CBN_CLOSEUP && searchBox.historyEdit)
        SetFocus(searchBox.historyEdit);
    return searchBox.OnCommand(controlId, code);
}

HBRUSH MainWindow::SearchColours(HDC dc, HWND control)
{
    HWND history = searchBox.historyCombo;
    const bool ours = control && (control == searchBox.historyEdit || control == searchBox.modeCombo ||
                                  (history && (control == history || GetParent(control) == history)));
    if (!ours)
        return nullptr;
    const bool dark = PlvTheme::IsDark();
    const COLORREF background = dark ? RGB(45, 45, 45) : RGB(255, 255, 255);
    if (!editBrush || editBrushColour != background) {
        if (editBrush)
            DeleteObject(editBrush);
        editBrush = CreateSolidBrush(background);
        editBrushColour = background;
    }
    COLORREF text = dark ? RGB(220, 220, 220) : RGB(0, 0, 0);
    if (searchBox.ShowsNoMatch(control))
        text = dark ? RGB(255, 110, 110) : RGB(200, 0, 0);
    SetTextColor(dc, text);
    SetBkColor(dc, background);
    return editBrush;
}

void MainWindow::OnSearchStarted(bool keepText)
{
    searchBox.RememberText();
    if (!keepText)
        searchBox.OnKey(VK_ESCAPE);
}

void MainWindow::RememberBeforeHide()
{
    // A start posts the hide before the message that remembers the search, and hiding clears the
    // text: remember it now, while it is still there. The later message then finds nothing.
    MSG queued;
    if (PeekMessageW(&queued, hwnd, PlvLaunch::MsgStarted, PlvLaunch::MsgStarted, PM_NOREMOVE | PM_NOYIELD))
        searchBox.RememberText();
}
