/*
 * Runs the search row: a small box for the search mode and an editable box with the history of
 * past searches. A typed or chosen text, or a new mode, arrives through OnCommand and goes to
 * Research, which looks for the first match among the owner's candidates and reports it through
 * SetMatch. SetMatch is the one place that changes the current match and the no-match state, and
 * it tells the owner. Create must run first; mode and history are kept in the registry under names
 * the owner supplies. While suppressNotifications is set, the history box's notifications are
 * swallowed, so that the code's own changes to its text start no search.
 */
#include "search/ui/SearchBox.h"

#include "appearance/Theme.h"
#include "base/Settings.h"
#include "search/History.h"
#include "search/Matcher.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>

namespace PlvSearch {

namespace {

constexpr UINT_PTR EditSubclassId = 0;

// Empty when the index is bad or the text cannot be read. The buffer has one place more for the
// null that CB_GETLBTEXT writes, and the resize cuts it off again.
std::wstring ComboItemText(HWND combo, int index)
{
    LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR || length < 0)
        return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    LRESULT copied = SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == CB_ERR || copied < 0 ? 0 : static_cast<size_t>(copied));
    return text;
}

int TextWidth(HDC dc, const std::wstring& text, int characters)
{
    SIZE size = {};
    if (characters > 0 && GetTextExtentPoint32W(dc, text.c_str(), characters, &size))
        return size.cx;
    return 0;
}

} // namespace

// Any value that is missing, of another type or size, or above 2 reads as mode 0, so the result
// can index ModeNames directly.
int32_t ReadSearchMode(const std::wstring& valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0, value = 0, size = sizeof(value);
    LSTATUS status =
        RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value) || value > 2)
        return 0;
    return static_cast<int32_t>(value);
}

// The text moves to the front and its older copy is left out: "b" with the list a, b, c gives b,
// a, c. The comparison is exact, so "B" and "b" are two entries. Once MaxHistory is reached, the
// entries at the end drop out.
std::vector<std::wstring> RememberedHistory(const std::vector<std::wstring>& list, const std::wstring& text)
{
    if (text.empty())
        return list;
    std::vector<std::wstring> result{text};
    for (const std::wstring& entry : list) {
        if (entry != text && result.size() < MaxHistory)
            result.push_back(entry);
    }
    return result;
}

// Measures only the first character of each name, as the closed box draws no more than that. A
// widest letter of 12, a scroll bar of 17 and a padding of 12 give 41. The caller must have
// selected the box's font into dc. A dpi of 0 or less counts as 96.
int32_t ModeBoxWidthFor(HDC dc, int32_t dpi, int32_t padding)
{
    int widest = 0;
    for (const wchar_t* name : ModeNames)
        widest = std::max(widest, TextWidth(dc, name, 1));
    return widest + GetSystemMetricsForDpi(SM_CXVSCROLL, static_cast<UINT>(dpi > 0 ? dpi : 96)) + padding;
}

// If the mode box cannot be made, the rest still works in mode 0. Without the history box there is
// nothing to search with, and the other methods test the handles for these cases.
void SearchBox::Create(HWND parent, HINSTANCE instance, HFONT boxFont, int32_t modeControlId, int32_t historyControlId,
                       const std::wstring& modeValue, const std::wstring& historyValue, CandidatesFn candidatesFn,
                       MatchChangedFn matchChangedFn, ScaleFn scaleFn)
{
    parentWindow = parent;
    font = boxFont;
    modeId = modeControlId;
    historyId = historyControlId;
    modeValueName = modeValue;
    historyValueName = historyValue;
    candidates = std::move(candidatesFn);
    matchChanged = std::move(matchChangedFn);
    scale = std::move(scaleFn);

    modeCombo = CreateWindowExW(0, L"COMBOBOX", L"",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST |
                                    CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                                0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(modeId)), instance,
                                nullptr);
    if (modeCombo) {
        SendMessageW(modeCombo, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        for (const wchar_t* name : ModeNames)
            SendMessageW(modeCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        // CB_SETCURSEL sends no CBN_SELCHANGE, so restoring the mode neither saves it again nor
        // starts a search.
        SendMessageW(modeCombo, CB_SETCURSEL, static_cast<WPARAM>(ReadSearchMode(modeValueName)), 0);
    }

    historyCombo = CreateWindowExW(0, L"COMBOBOX", L"",
                                   WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 0,
                                   0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(historyId)), instance,
                                   nullptr);
    if (!historyCombo)
        return;
    SendMessageW(historyCombo, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Dark: the classic look, which takes the owner's colours; light: the system's theme.
    if (PlvTheme::IsDark())
        SetWindowTheme(historyCombo, L"", L"");
    else
        SetWindowTheme(historyCombo, nullptr, nullptr);

    ReadHistory(historyValueName, history);
    {
        Quiet quiet(*this);
        for (const std::wstring& entry : history)
            SendMessageW(historyCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }

    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    if (GetComboBoxInfo(historyCombo, &info) && info.hwndItem) {
        historyEdit = info.hwndItem;
        // The edit control keeps this object's address, so the SearchBox must stay where it is
        // until that window is destroyed.
        SetWindowSubclass(historyEdit, EditProc, EditSubclassId, reinterpret_cast<DWORD_PTR>(this));
        SendMessageW(historyEdit, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"Search projects"));
    }
}

std::wstring SearchBox::Text() const
{
    if (!historyCombo)
        return std::wstring();
    int length = GetWindowTextLengthW(historyCombo);
    if (length <= 0)
        return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int copied = GetWindowTextW(historyCombo, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

// With nothing selected CB_GETCURSEL gives -1, which reads as mode 0.
int32_t SearchBox::Mode() const
{
    if (!modeCombo)
        return 0;
    LRESULT selected = SendMessageW(modeCombo, CB_GETCURSEL, 0, 0);
    return selected >= 0 && selected <= 2 ? static_cast<int32_t>(selected) : 0;
}

std::vector<std::wstring> SearchBox::Candidates() const
{
    if (candidateList) {
        std::vector<std::wstring> names;
        for (const ListItem* item : candidateList())
            names.push_back(item->name);
        return names;
    }
    return candidates ? candidates() : std::vector<std::wstring>();
}

// candidateList takes precedence over candidates when both are set, and findCandidate is used only
// together with it. The start index lets a caller go on from an earlier match; Research passes 0.
int32_t SearchBox::FindMatch(int32_t start) const
{
    if (candidateList)
        return findCandidate ? findCandidate(Mode(), Text(), start)
                             : FindInItems(candidateList(), Mode(), Text(), start);
    return FindInList(Candidates(), Mode(), Text(), start);
}

// Calls matchChanged even when the index is the same as before, so the owner must cope with
// repeats.
void SearchBox::SetMatch(int32_t index, bool noMatchNow)
{
    // An index is checked against the candidates as they are now, because the list may have become
    // shorter since the search; one past the end becomes -1.
    if (index >= 0 && static_cast<size_t>(index) >= (candidateList ? candidateList().size() : Candidates().size()))
        index = -1;
    const int32_t previous = currentMatch;
    currentMatch = index;
    if (noMatch != noMatchNow) {
        noMatch = noMatchNow;
        // Only a change of the state repaints the edit, which avoids flicker at each keystroke.
        if (historyEdit)
            InvalidateRect(historyEdit, nullptr, TRUE);
    }
    if (matchChanged)
        matchChanged(previous, index);
}

void SearchBox::Research()
{
    // A regular expression is not tried while it is typed: the owner runs it when asked.
    if (Mode() == ModeRegex || Text().empty()) {
        SetMatch(-1, false);
        return;
    }
    const int32_t index = FindMatch(0);
    // Only a search that ran and found nothing sets the no-match state; an empty text does not.
    SetMatch(index, index < 0);
}

// Widens the list to its longest text plus a margin of Scale(16), starting from least. The cap
// comes last and so wins over least; a most of 0 means no cap. Unscaled, a text of 300 with a
// least of 200 needs 316, and a most of 280 cuts that to 280.
void SearchBox::FitDroppedWidth(HWND combo, const std::vector<std::wstring>& texts, int32_t least, int32_t most)
{
    int32_t width = least;
    HDC dc = GetDC(combo);
    if (dc) {
        HGDIOBJ old = SelectObject(dc, font);
        for (const std::wstring& text : texts)
            width = std::max(width, TextWidth(dc, text, static_cast<int>(text.size())) + Scale(16));
        SelectObject(dc, old);
        ReleaseDC(combo, dc);
    }
    if (most > 0)
        width = std::min(width, most);
    SendMessageW(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(std::max(width, 0)), 0);
}

// True means that the notification came from one of the two boxes, even when nothing was done
// about it; false leaves it to the owner.
bool SearchBox::OnCommand(int32_t controlId, int32_t notificationCode)
{
    if (modeCombo && controlId == modeId) {
        if (notificationCode == CBN_DROPDOWN) {
            FitDroppedWidth(modeCombo, {ModeNames[0], ModeNames[1], ModeNames[2]}, 0, 0);
        } else if (notificationCode == CBN_SELCHANGE) {
            DWORD mode = static_cast<DWORD>(Mode());
            // A mode that cannot be saved still holds for this run.
            (void)PlvSettings::WriteDword(PlvSettings::ProgramKey, modeValueName.c_str(), mode);
            Research();
        }
        return true;
    }
    if (historyCombo && controlId == historyId) {
        if (suppressNotifications)
            return true;
        if (notificationCode == CBN_EDITCHANGE) {
            Research();
        } else if (notificationCode == CBN_SELCHANGE) {
            LRESULT selected = SendMessageW(historyCombo, CB_GETCURSEL, 0, 0);
            if (selected != CB_ERR && selected >= 0) {
                // At CBN_SELCHANGE the edit still holds the old text. The chosen entry is
                // therefore put there first, or Research would search for the previous text.
                const std::wstring chosen = ComboItemText(historyCombo, static_cast<int>(selected));
                {
                    Quiet quiet(*this);
                    SetWindowTextW(historyCombo, chosen.c_str());
                }
                Research();
            }
        } else if (notificationCode == CBN_DROPDOWN) {
            RECT rect = {};
            // The list is at least as wide as the box itself and leaves a margin of the screen's
            // width free.
            GetWindowRect(historyCombo, &rect);
            FitDroppedWidth(historyCombo, history, rect.right - rect.left,
                            GetSystemMetrics(SM_CXSCREEN) - Scale(40));
        }
        return true;
    }
    return false;
}

// False means the item belongs to another control and the owner must draw it.
bool SearchBox::DrawModeItem(const DRAWITEMSTRUCT& item)
{
    if (item.CtlType != ODT_COMBOBOX || !modeCombo || item.hwndItem != modeCombo)
        return false;
    if (item.itemID > 2)
        return true; // also the empty field of a combo with nothing selected
    const bool dark = PlvTheme::IsDark();
    COLORREF background = dark ? RGB(45, 45, 45) : RGB(255, 255, 255);
    COLORREF text = dark ? RGB(220, 220, 220) : RGB(0, 0, 0);
    if (item.itemState & ODS_SELECTED) {
        background = GetSysColor(COLOR_HIGHLIGHT);
        text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    // Comes after the selection so that a disabled item has grey text even when it is selected.
    if (item.itemState & ODS_DISABLED)
        text = dark ? RGB(110, 110, 110) : RGB(160, 160, 160);
    HDC dc = item.hDC;
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &item.rcItem, brush);
    DeleteObject(brush);
    HGDIOBJ oldFont = SelectObject(dc, font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, text);
    RECT rect = item.rcItem;
    const wchar_t* name = ModeNames[item.itemID];
    // The closed box shows only the first character of the name, centred; the dropped list shows
    // the whole name.
    if (item.itemState & ODS_COMBOBOXEDIT) {
        DrawTextW(dc, name, 1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    } else {
        rect.left += Scale(4);
        DrawTextW(dc, name, -1, &rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The device context belongs to the combo box, so its colour, mode and font must be put back
    // before returning.
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    if (item.itemState & ODS_FOCUS)
        DrawFocusRect(dc, &item.rcItem);
    return true;
}

// Only Esc is used: it empties the text and drops the match. For any other key, Enter included,
// the result is false and the key goes on its usual way.
bool SearchBox::OnKey(unsigned virtualKey)
{
    if (!historyCombo || !IsWindowEnabled(historyCombo))
        return false;
    if (virtualKey != VK_ESCAPE)
        return false;
    {
        Quiet quiet(*this);
        SetWindowTextW(historyCombo, L"");
    }
    // The emptied text does not run Research by itself here, so the match is cleared directly.
    SetMatch(-1, false);
    return true;
}

// Sits in front of the edit inside the history box, because Enter and Esc go to that inner window
// and not to the combo box.
LRESULT CALLBACK SearchBox::EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR subclassId,
                                     DWORD_PTR refData)
{
    auto* box = reinterpret_cast<SearchBox*>(refData);
    if (message == WM_NCDESTROY) {
        // A subclass must be removed before its window is gone; the message still has to reach the
        // procedures below.
        RemoveWindowSubclass(window, EditProc, subclassId);
        return DefSubclassProc(window, message, wParam, lParam);
    }
    // While the list is open, Enter and Esc belong to the combo box, which closes the list with
    // them.
    const bool dropped = SendMessageW(GetParent(window), CB_GETDROPPEDSTATE, 0, 0) != 0;
    if (box && !dropped) {
        switch (message) {
        case WM_GETDLGCODE: {
            const MSG* asked = reinterpret_cast<const MSG*>(lParam);
            // In a dialog Enter and Esc would otherwise go to the default and cancel buttons. Only
            // these two are claimed, so Tab still moves the focus. lParam is null when the
            // question is not about a particular message.
            if (asked && asked->message == WM_KEYDOWN && (asked->wParam == VK_RETURN || asked->wParam == VK_ESCAPE))
                return DefSubclassProc(window, message, wParam, lParam) | DLGC_WANTALLKEYS;
            break;
        }
        case WM_KEYDOWN:
            if ((wParam == VK_RETURN || wParam == VK_ESCAPE) && box->OnKey(static_cast<unsigned>(wParam)))
                return 0;
            break;
        case WM_CHAR:
            // The characters of Enter and Esc would only make the edit beep.
            if (wParam == 10 || wParam == 13 || wParam == 27)
                return 0;
            break;
        default:
            break;
        }
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void SearchBox::RememberText()
{
    const std::wstring text = Text();
    if (text.empty())
        return;
    // Put first in the history as it is stored now, so that searches another running copy
    // remembered meanwhile stay.
    std::vector<std::wstring> stored;
    ReadHistory(historyValueName, stored);
    history = RememberedHistory(stored, text);
    SaveHistory(historyValueName, history);
    Quiet quiet(*this);
    // CB_RESETCONTENT empties the edit too, so the text read at the start is written back below,
    // with the caret at its end.
    SendMessageW(historyCombo, CB_RESETCONTENT, 0, 0);
    for (const std::wstring& entry : history)
        SendMessageW(historyCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    SetWindowTextW(historyCombo, text.c_str());
    if (historyEdit) {
        const WPARAM end = static_cast<WPARAM>(text.size());
        SendMessageW(historyEdit, EM_SETSEL, end, static_cast<LPARAM>(end));
    }
}

// Writes the REG_MULTI_SZ form: each entry ends with a null and one more null ends the list. The
// entries "ab" and "c" make 3 + 2 + 1 = 6 characters, or 12 bytes. Entries past MaxHistory are not
// written.
void SearchBox::SaveHistory(const std::wstring& valueName, const std::vector<std::wstring>& list)
{
    std::wstring data;
    for (size_t i = 0; i < list.size() && i < MaxHistory; i++) {
        data += list[i];
        data += L'\0';
    }
    data += L'\0';
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return; // the history stays in memory for this run
    RegSetValueExW(key, valueName.c_str(), 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                   static_cast<DWORD>(data.size() * sizeof(wchar_t)));
    RegCloseKey(key);
}

bool SearchBox::ShowsNoMatch(HWND control) const
{
    // The first test keeps a null control from matching a historyEdit that was never found.
    return control && control == historyEdit && noMatch;
}

// Measures again at each call, so it must be called before Layout when the font or the DPI
// changes. If no device context is to be had, the last width stands.
int32_t SearchBox::ModeBoxWidth()
{
    HWND window = modeCombo ? modeCombo : parentWindow;
    HDC dc = GetDC(window);
    if (!dc)
        return modeBoxWidth;
    // The text is measured in the selected font, and the old one must be back before the context
    // is released.
    HGDIOBJ old = SelectObject(dc, font);
    int dpi = window ? static_cast<int>(GetDpiForWindow(window)) : 96;
    modeBoxWidth = ModeBoxWidthFor(dc, dpi, Scale(12));
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return modeBoxWidth;
}

// Places the mode box first and gives the edit what is left: x 10, width 300, a mode box of 42 and
// a gap of 4 put the edit at 56 with a width of 254. A mode width below 1 counts as not measured
// and is replaced by Scale(42).
SearchBox::Places SearchBox::Layout(int32_t x, int32_t top, int32_t width, int32_t gap) const
{
    Places places;
    places.modeWidth = modeBoxWidth >= 1 ? modeBoxWidth : Scale(42);
    places.modeX = x;
    places.editX = x + places.modeWidth + gap;
    places.editWidth = width - places.modeWidth - gap;
    places.top = top;
    return places;
}

// Copies the history box's heights to the owner-drawn mode box so that both line up. It must run
// again after a change of font, which can change those heights.
void SearchBox::MatchHeights()
{
    if (!historyCombo || !modeCombo)
        return;
    // Item -1 is the closed field and item 0 stands for the rows of the list; they have separate
    // heights.
    for (WPARAM item : {static_cast<WPARAM>(-1), static_cast<WPARAM>(0)}) {
        LRESULT height = SendMessageW(historyCombo, CB_GETITEMHEIGHT, item, 0);
        if (height > 0 && height != SendMessageW(modeCombo, CB_GETITEMHEIGHT, item, 0))
            SendMessageW(modeCombo, CB_SETITEMHEIGHT, item, height);
    }
}

// Without a scale function sizes are used as they are.
int32_t SearchBox::Scale(int32_t size) const
{
    return scale ? scale(size) : size;
}

} // namespace PlvSearch
