// The settings window: the dialog built from the section records, its pages filled from their
// owners, the dependent controls enabled, and the changed values written at OK.
#include "appearance/ui/SettingsDialog.h"

#include "appearance/file/SettingsFile.h"

#include "base/App.h"
#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Payloads.h"
#include "base/Places.h"
#include "integration/Power.h"
#include "integration/Setup.h"
#include "launch/shell/Apps.h"
#include "listview/LeftPanel.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "panels/Recent.h"
#include "programs/Custom.h"
#include "programs/Highlight.h"
#include "programs/ListSettings.h"
#include "programs/ui/CustomDialogs.h"
#include "search/FileSearch.h"
#include "search/SettingsItems.h"
#include "search/WebSearch.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cwctype>

namespace PlvSettings {

namespace {

// Consulted by Set and SetNumber before the real setter. When it answers true for a value's name,
// the write counts as refused and the setter is not called; null, the default, lets each write
// through.
RefuseSetter refuseSetter = nullptr;

// The fourteen tick boxes and their fields, in the pages' order.
struct TickField {
    int id;
    // A pointer to the bool member, so one loop can read or write that field in whichever State it
    // is given.
    bool State::*field;
};
// Used in both directions: InitControls ticks the boxes from the snapshot and ReadControls fills a
// State from the boxes. A box without a row here would be neither filled nor read. IdWide is left
// out because it starts from data.wide and is stored at the click, not at OK.
const TickField TickFields[] = {
    {IdColumnLines, &State::ColumnLines},       {IdGroupsFirst, &State::GroupsFirst},
    {IdDistinctHighlights, &State::DistinctHighlights}, {IdScrollVertically, &State::ScrollVertically},
    {IdLockWidth, &State::LockWidth},           {IdShowStoreApps, &State::ShowStoreApps},
    {IdLeftIconView, &State::LeftIconView},     {IdShowRecent, &State::ShowRecent},
    {IdRecentIconView, &State::RecentIconView}, {IdRecentRight, &State::RecentRight},
    {IdHighlightNew, &State::HighlightNew},     {IdSearchSettings, &State::SearchSettings},
    {IdSearchFiles, &State::SearchFiles},       {IdStartAtLogon, &State::StartAtLogon},
};

// Labels that FitTitlesToText narrows to their text, at open and again after an aspect switch has
// given them back their full record width.
const int TitleIds[] = {IdProgramsTitle, IdLeftTitle, IdRecentProgramsTitle, IdSearchTitle, IdGeneralTitle,
                        IdNamesTitle, IdRecentItemsTitle, IdAppearanceTitle, IdPowerTitle};

// The name serves the refusal hook alone; the setter knows its own value. False means the value
// was not stored, which WriteChanges counts as a refusal.
bool Set(const wchar_t* name, bool (*setter)(bool), bool on)
{
    if (refuseSetter && refuseSetter(name))
        return false;
    return setter(on);
}

bool SetNumber(const wchar_t* name, bool (*setter)(int), int value)
{
    if (refuseSetter && refuseSetter(name))
        return false;
    return setter(value);
}

void Warn(HWND dialog, const std::wstring& text)
{
    MessageBoxW(dialog, text.c_str(), PlvApp::ProductName, MB_OK | MB_ICONWARNING);
}

// A number box's value: -1 when it holds no number, at most 100000.
int ReadNumber(HWND dialog, int id)
{
    wchar_t text[32] = {};
    GetDlgItemTextW(dialog, id, text, 32);
    std::wstring digits = text;
    // Nothing but the digits 0 to 9 is accepted, so an empty box, "-5" or " 7" gives -1. Apply
    // then rejects it, as its ranges start at 1.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
        return -1;
    long long value = 0;
    for (wchar_t c : digits) {
        value = value * 10 + (c - L'0');
        // Tested after each digit, so the value never grows enough to overflow. "1234567" stops at
        // its sixth digit, 123456, and gives 100000, which is still above both upper limits in
        // Apply.
        if (value > 100000)
            return 100000;
    }
    return static_cast<int>(value);
}

// Reports a number out of range and returns the user to it. The message box has to end before the
// focus is set; selecting the whole text lets the next key typed replace the wrong number. The
// limits are passed as text because they fill %1 and %2.
void StopAtNumber(HWND dialog, int id, const wchar_t* english, const wchar_t* low, const wchar_t* high)
{
    Warn(dialog, PlvLang::Format(english, low, high));
    HWND box = GetDlgItem(dialog, id);
    SetFocus(box);
    SendMessageW(box, EM_SETSEL, 0, -1);
}

// Measures the label's text in the label's own font and cuts the width down to it; position and
// height stay. It never widens a label, so text that is too long for its record keeps the record's
// width.
void NarrowToText(HWND dialog, HWND label)
{
    wchar_t text[128] = {};
    GetWindowTextW(label, text, 128);
    RECT rect = {};
    GetWindowRect(label, &rect);
    // The two corners are converted together, from screen to dialog coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    HDC dc = GetDC(label);
    if (!dc)
        return;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    RECT measure = {0, 0, 0, 0};
    DrawTextW(dc, text, -1, &measure, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    // The label's font is not owned here, and the device context has to get its previous font back
    // before it is released.
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    int width = measure.right - measure.left;
    // An empty label measures 0 and is left as it is.
    if (width > 0 && width < rect.right - rect.left)
        SetWindowPos(label, nullptr, 0, 0, width, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Paints the names button to look like a drop-down list. Whether it looks pressed follows
// data.nameList, which is why OpenNameList and CloseNameList both cause a repaint.
void DrawNamesBox(HWND dialog, DialogData& data, const DRAWITEMSTRUCT& item)
{
    RECT rect = item.rcItem;
    bool enabled = IsWindowEnabled(item.hwndItem) != FALSE;
    bool open = data.nameList != nullptr;
    HDC dc = item.hDC;
    UINT dpi = GetDpiForWindow(dialog);
    if (dpi == 0)
        dpi = 96;
    // The arrow is as wide as a scroll bar at this DPI, but no wider than the box itself.
    int button = std::min<int>(GetSystemMetricsForDpi(SM_CXVSCROLL, dpi), rect.right - rect.left);
    RECT glyph = {rect.right - button, rect.top, rect.right, rect.bottom};
    COLORREF disabledText = GetSysColor(COLOR_GRAYTEXT);
    // Drawn as the visual style draws a read-only drop-down list, so it looks like its neighbours.
    HTHEME theme = IsAppThemed() ? OpenThemeData(item.hwndItem, L"COMBOBOX") : nullptr;
    if (theme) {
        int face = !enabled ? CBRO_DISABLED : open ? CBRO_PRESSED : CBRO_NORMAL;
        int arrow = !enabled ? CBXSR_DISABLED : open ? CBXSR_PRESSED : CBXSR_NORMAL;
        DrawThemeBackground(theme, dc, CP_READONLY, face, &rect, nullptr);
        DrawThemeBackground(theme, dc, CP_DROPDOWNBUTTONRIGHT, arrow, &glyph, nullptr);
        COLORREF themed = 0;
        // The style's own colour for disabled text is taken when it has one; otherwise the system
        // grey chosen above stays.
        if (SUCCEEDED(GetThemeColor(theme, CP_READONLY, CBRO_DISABLED, TMT_TEXTCOLOR, &themed)))
            disabledText = themed;
        CloseThemeData(theme);
    } else {
        // BF_ADJUST shrinks rect to the inside of the edge, so the arrow's place is worked out
        // again below. With a box 200 wide, a 2 pixel edge and a 17 pixel arrow, rect ends at 198
        // and the arrow runs from 181 to 198.
        DrawEdge(dc, &rect, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        FillRect(dc, &rect, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
        glyph.top = rect.top;
        glyph.bottom = rect.bottom;
        glyph.right = rect.right;
        glyph.left = std::max(rect.left, glyph.right - button);
        DrawFrameControl(dc, &glyph, DFC_SCROLL,
                         DFCS_SCROLLCOMBOBOX | (enabled ? 0 : DFCS_INACTIVE) | (open ? DFCS_PUSHED : 0));
    }
    RECT text = {rect.left, rect.top, glyph.left, rect.bottom};
    // The highlight is shown only while the list is closed; once it is open, the list holds the
    // focus.
    bool focused = GetFocus() == item.hwndItem && !open;
    if (focused) {
        int inset = MulDiv(1, static_cast<int>(dpi), 96);
        RECT area = {text.left + inset, text.top + inset, text.right - inset, text.bottom - inset};
        FillRect(dc, &area, GetSysColorBrush(COLOR_HIGHLIGHT));
        DrawFocusRect(dc, &area);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, !enabled ? disabledText : GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    text.left += MulDiv(4, static_cast<int>(dpi), 96);
    // The text comes from the same ControlState that UpdateEnabled asks whether the box is
    // enabled, so both follow one rule. The count is taken from data.ticked at each paint, so a
    // repaint is enough to show a new tick.
    std::wstring summary = ControlState(IdNamesBox, data.snapshot, false, static_cast<int>(data.names.size()),
                                        TickedCount(data))
                               .text;
    DrawTextW(dc, summary.c_str(), -1, &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | DT_LEFT);
}

// The window's outer size for the records of an aspect, as this window maps them.
SIZE OuterSize(HWND dialog, const Controls& controls)
{
    // The records are in dialog units. MapDialogRect turns them into pixels by the dialog's font,
    // then the frame and caption are added around them. That moves left and top below zero, so the
    // size is taken as a difference.
    RECT size = {0, 0, controls.width, controls.height};
    MapDialogRect(dialog, &size);
    UINT dpi = GetDpiForWindow(dialog);
    AdjustWindowRectExForDpi(&size, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)), dpi ? dpi : 96);
    return {size.right - size.left, size.bottom - size.top};
}

// Whether the window may take the other aspect's size on the work area of the monitor it is on: the
// other aspect fits, or it reaches less far past the work area than the aspect shown (both added up
// across and down, as the aspect a window opens in is picked). A work area that cannot be read stops
// nothing.
bool MayTakeSize(HWND dialog, SIZE size)
{
    MONITORINFO info = {sizeof(info)};
    RECT now = {};
    if (!GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &info) || !GetWindowRect(dialog, &now))
        return true;
    auto over = [&](LONG width, LONG height) {
        return std::max(0L, width - (info.rcWork.right - info.rcWork.left)) +
               std::max(0L, height - (info.rcWork.bottom - info.rcWork.top));
    };
    // On a work area of 1000 by 700, a window shown at 600 by 800 reaches 100 too far. Another
    // aspect of 1050 by 600 reaches 50 too far and is allowed, as 50 is less than 100; with an
    // equal overhang the switch is refused.
    const LONG taken = over(size.cx, size.cy);
    return taken == 0 || taken < over(now.right - now.left, now.bottom - now.top);
}

// Moves every control to its place in the other aspect and resizes the window around them. An
// aspect that would reach past the screen is not taken (its Cancel and close box would be out of
// reach) and not stored: the window opens in the aspect it shows.
void SwitchAspect(HWND dialog, DialogData& data, bool wide)
{
    Controls controls = BuildControls(wide);
    const SIZE outer = OuterSize(dialog, controls);
    if (!MayTakeSize(dialog, outer)) {
        // Setting the tick from code sends no BN_CLICKED, so this does not start another switch.
        CheckDlgButton(dialog, IdWide, data.wide ? BST_CHECKED : BST_UNCHECKED);
        Warn(dialog, PlvLang::Translate(
                         wide ? L"The wide settings window does not fit on this screen, so it stays narrow."
                              : L"The narrow settings window does not fit on this screen, so it stays wide."));
        return;
    }
    if (!SetSettingsWide(wide)) {
        CheckDlgButton(dialog, IdWide, data.wide ? BST_CHECKED : BST_UNCHECKED);
        Warn(dialog, PlvLang::Translate(L"The setting could not be saved in the registry; nothing was changed."));
        return;
    }
    // Marks that this window has stored an aspect; without it PutBackAspect leaves the stored
    // value alone.
    data.wideWritten = true;
    // The open list was placed by the names box's old position and would be left behind when the
    // box moves.
    CloseNameList(dialog, data);
    // Painting is held back while the controls move one by one; the RedrawWindow below then paints
    // the window and its children once.
    SendMessageW(dialog, WM_SETREDRAW, FALSE, 0);
    // Each control is put behind the one before it. The order of the windows is also the Tab
    // order, so Tab follows the records of the new aspect.
    HWND after = HWND_TOP;
    for (const ControlRecord& record : controls.records) {
        HWND control = GetDlgItem(dialog, record.id);
        if (!control)
            continue;
        // The record's edges are mapped, not its size, because MapDialogRect converts a
        // rectangle's four sides.
        RECT rect = {record.x, record.y, record.x + record.cx, record.y + record.cy};
        MapDialogRect(dialog, &rect);
        SetWindowPos(control, after, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOACTIVATE);
        after = control;
    }
    // The controls have just been given the full widths of their records, so the titles and the
    // aspect label must be narrowed again.
    FitTitlesToText(dialog);
    FitLabelToText(dialog);
    const int width = outer.cx, height = outer.cy;
    // Each aspect has its own name for its remembered place, the same two names WM_INITDIALOG
    // uses.
    POINT at = PlvPlaces::SwitchDialogPlace(dialog, wide ? L"settings" : L"settingsnarrow", width, height);
    SetWindowPos(dialog, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(dialog, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(dialog, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    data.wide = wide;
}

// "Wide" is stored as it is clicked, so that the window takes the other aspect at once; Cancel puts
// back what was stored when the window opened, unless another copy has stored its own since.
void PutBackAspect(const DialogData& data)
{
    bool now = false;
    // A stored value that differs from data.wide is not the one this window wrote last, so someone
    // else stored it and it stays. The same holds when no value can be read any more.
    if (!data.wideWritten || !ReadSettingsWide(now) || now != data.wide)
        return;
    // A refusal leaves the aspect last shown, which decides no more than how the window opens next.
    if (data.storedWidePresent)
        (void)SetSettingsWide(data.storedWide);
    else
        (void)ClearSettingsWide();
}


inline constexpr UINT_PTR NamesBoxSubclassId = 7144;
inline constexpr UINT_PTR NameListSubclassId = 7145;

// GetAsyncKeyState reports the physical buttons, so with swapped buttons the primary one is the
// right. The high bit means that it is down at this moment.
bool PrimaryButtonDown()
{
    int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    return (GetAsyncKeyState(button) & 0x8000) != 0;
}

// F4 and Alt+Down open the list as a click would; a release clears the click-closed mark.
LRESULT CALLBACK NamesBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR reference)
{
    auto* data = reinterpret_cast<DialogData*>(reference);
    if ((message == WM_KEYDOWN && wParam == VK_F4) || (message == WM_SYSKEYDOWN && wParam == VK_DOWN)) {
        // Posted as an ordinary click, so the key takes the same path as the mouse, and the list
        // opens after this key message has been dealt with.
        PostMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(IdNamesBox, BN_CLICKED), reinterpret_cast<LPARAM>(box));
        return 0;
    }
    // The list's loss of activation closes it only through a posted message; a press that arrives
    // while it is still open is the press that closed it.
    if (message == WM_LBUTTONDOWN && data->nameList)
        data->clickClosed = true;
    // The subclass takes itself off on the window's last message, which is still passed on below.
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(box, NamesBoxProc, NamesBoxSubclassId);
    // The button sends its BN_CLICKED from within its own handling of WM_LBUTTONUP. The mark must
    // therefore still be set during this call and be cleared after it; clearing it first would
    // open the list again. The clearing below also covers a release outside the box, which sends
    // no click.
    LRESULT result = DefSubclassProc(box, message, wParam, lParam);
    if (message == WM_LBUTTONUP)
        data->clickClosed = false;
    return result;
}

// Tab, Enter and Esc close the list, and so does its losing activation; a press on the names box
// that took the activation away is noted, so that the same click does not open the list again.
LRESULT CALLBACK NameListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR reference)
{
    auto* data = reinterpret_cast<DialogData*>(reference);
    // The list is a pop-up window owned by the dialog, not its child, so the dialog is found as
    // the owner.
    HWND dialog = GetWindow(list, GW_OWNER);
    switch (message) {
    case WM_GETDLGCODE:
        // Asks for Tab, Enter and Esc as plain key messages, so the WM_KEYDOWN case can close the
        // list on them.
        return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_ESCAPE) {
            // Posted, not called, so the list is destroyed after this procedure has returned.
            // PostCommand also records the message, and DialogProc drops a MsgCloseNameList that
            // was not recorded.
            PlvPayloads::PostCommand(dialog, MsgCloseNameList);
            return 0;
        }
        break;
    case WM_CHAR:
        // The characters that follow the three closing keys (27 is Esc) are kept from the list
        // view, which takes typed characters as a search for a row.
        if (wParam == L'\t' || wParam == L'\r' || wParam == 27)
            return 0;
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            POINT cursor = {};
            GetCursorPos(&cursor);
            // The activation is lost before the box hears of the press, so the button and the
            // window under the cursor tell whether this press will become a click on the names
            // box.
            if (PrimaryButtonDown() && WindowFromPoint(cursor) == GetDlgItem(dialog, IdNamesBox))
                data->clickClosed = true;
            PlvPayloads::PostCommand(dialog, MsgCloseNameList);
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(list, NameListProc, NameListSubclassId);
        break;
    default:
        break;
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

} // namespace

void SetRefuseSetterForTests(RefuseSetter refuse)
{
    refuseSetter = refuse;
}

// Turns the records into a dialog template in memory, which RunDialog gets instead of a resource.
// The header carries the number of controls, so it must match the controls added after it.
std::vector<WORD> DialogTemplate(const Controls& controls)
{
    std::vector<WORD> t;
    PlvDialogs::BeginTemplate(t, PlvDialogs::FixedStyle, static_cast<WORD>(controls.records.size()), controls.width,
                              controls.height, WindowTitle().c_str());
    for (const ControlRecord& record : controls.records)
        PlvDialogs::AddControl(t, record.style, record.x, record.y, record.cx, record.cy,
                               static_cast<WORD>(record.id), record.className, record.text.c_str());
    // A WORD is two bytes, so an even count ends the template on a DWORD boundary: 101 words
    // become 102.
    if (t.size() % 2)
        t.push_back(0);
    return t;
}

namespace {
// Set at WM_INITDIALOG and cleared at WM_DESTROY, by the window it names alone. Null means there
// is no window to tell anything.
HWND openDialog = nullptr;
} // namespace

HWND OpenDialog()
{
    return openDialog;
}

// Does nothing without an open window. The message goes through PostCommand because DialogProc
// ignores a MsgBackgroundsDecoded that this process did not record.
void NoteBackgroundsDecoded()
{
    if (openDialog)
        (void)PlvPayloads::PostCommand(openDialog, MsgBackgroundsDecoded);
}

Result ShowDialog(HWND owner, bool focusWidgetsBackground)
{
    // Registers the list view class, which OpenNameList needs when it creates the names list.
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    // The power buttons section lists what Windows offers now.
    PlvPower::ForgetCapabilities();
    // Lives on this stack frame while the window runs. DialogProc and both subclass procedures
    // keep its address, so it must not be moved or copied away from under them.
    DialogData data;
    data.owner = owner;
    data.focusWidgets = focusWidgetsBackground;
    // Read before the window can store another aspect. The presence flag lets Cancel tell a stored
    // "narrow" from nothing stored, which it puts back by clearing the value.
    data.storedWidePresent = ReadSettingsWide(data.storedWide);
    data.wide = ChooseAspect(owner);
    std::vector<WORD> t = DialogTemplate(BuildControls(data.wide));
    PlvDialogs::RunDialog(t, owner, DialogProc, reinterpret_cast<LPARAM>(&data));
    // Freed after the window has gone, because DialogProc hands messages to the appearance section
    // up to the end.
    PlvAppearance::DeleteData(data.appearance);
    return data.result;
}

// Takes what the controls show now, stored or not. The numbers are not checked here: -1 stands for
// a box without a number, and Apply decides whether that matters.
State ReadControls(HWND dialog)
{
    State state;
    for (const TickField& tick : TickFields)
        state.*tick.field = IsDlgButtonChecked(dialog, tick.id) == BST_CHECKED;
    LRESULT selected = SendDlgItemMessageW(dialog, IdLanguage, CB_GETCURSEL, 0, 0);
    // The first entry, "Same as Windows", is -1 and the languages follow it, so position 3 is
    // language 2. No selection also gives -1.
    state.Language = selected == CB_ERR || selected <= 0 ? -1 : static_cast<int>(selected) - 1;
    state.HighlightNewDays = ReadNumber(dialog, IdDays);
    state.RecentMax = ReadNumber(dialog, IdRecentMax);
    state.Wide = IsDlgButtonChecked(dialog, IdWide) == BST_CHECKED;
    return state;
}

// Reads the names again and keeps names and ticked the same length, which the loops over both rely
// on. Ticks survive only for names that match keepTicked: none at open, the failed ones after a
// restore.
void LoadRenamedNames(DialogData& data, const std::vector<RenamedName>& keepTicked)
{
    data.names = CollectRenamedNames();
    data.ticked.assign(data.names.size(), false);
    for (size_t i = 0; i < data.names.size(); ++i)
        for (const RenamedName& kept : keepTicked)
            if (data.names[i].SameAs(kept))
                data.ticked[i] = true;
}

int TickedCount(const DialogData& data)
{
    return static_cast<int>(std::count(data.ticked.begin(), data.ticked.end(), true));
}

void SetRowTick(HWND list, int row, bool ticked)
{
    LVITEMW item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    // A check box list view shows its ticks as state images: 1 is the empty box and 2 the ticked
    // one. The macro shifts the number into bits 12 to 15, so ticked is 0x2000.
    item.state = INDEXTOSTATEIMAGEMASK(ticked ? 2 : 1);
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Opens below the box when the wanted height fits there, and otherwise on the side with more room.
// With a box from 500 to 520 on a work area from 0 to 700 and 300 wanted, 180 is free below and
// 500 above, so the list runs from 200 to 500. Equal room means below.
RECT NameListRect(const RECT& box, const RECT& work, int width, int wantedHeight, int minimumHeight)
{
    int below = work.bottom - box.bottom;
    int above = box.top - work.top;
    int height = wantedHeight;
    bool upwards = false;
    if (wantedHeight > below) {
        if (above > below) {
            upwards = true;
            height = std::min(above, wantedHeight);
        } else {
            height = below;
        }
    }
    // The minimum wins over the free room, so one row stays visible even if the list then passes
    // the edge of the work area.
    height = std::max(height, minimumHeight);
    width = std::min<int>(width, work.right - work.left);
    int left = box.left;
    // A list that would pass the right edge is moved left. Its width is already at most the work
    // area's, so the clamp to the left edge does not push it out on the right again.
    if (left + width > work.right)
        left = work.right - width;
    left = std::max<int>(left, work.left);
    int top = upwards ? box.top - height : box.bottom;
    return {left, top, left + width, top + height};
}

void OpenNameList(HWND dialog, DialogData& data)
{
    // A list already open is left alone. With no names there is nothing to show, and "Tick all"
    // would count as ticked, since 0 equals 0.
    if (data.nameList || data.names.empty())
        return;
    HWND box = GetDlgItem(dialog, IdNamesBox);
    RECT boxRect = {};
    GetWindowRect(box, &boxRect);
    UINT dpiValue = GetDpiForWindow(dialog);
    int dpi = dpiValue ? static_cast<int>(dpiValue) : 96;
    DWORD style = WS_POPUP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER;
    int boxWidth = boxRect.right - boxRect.left;
    HWND list = CreateWindowExW(WS_EX_TOOLWINDOW, WC_LISTVIEWW, L"", style, boxRect.left, boxRect.bottom, boxWidth,
                                100, dialog, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!list)
        return;
    SendMessageW(list, WM_SETFONT, SendMessageW(dialog, WM_GETFONT, 0, 0), FALSE);
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES,
                 LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    LVCOLUMNW column = {};
    column.mask = LVCF_WIDTH;
    column.cx = boxWidth;
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    // Noted before the rows go in, so the list's notifications are recognised as its own from here
    // on; busy keeps them from being taken for the user's ticks.
    data.nameList = list;

    // Filling and ticking rows sends LVN_ITEMCHANGED, which leads to OnNameTicked. Without this
    // mark, setting the "Tick all" row would overwrite the tick of each name.
    data.busy = true;
    int count = static_cast<int>(data.names.size());
    // Row 0 is "Tick all" and row r stands for names[r - 1], hence one row more than there are
    // names.
    for (int row = 0; row <= count; ++row) {
        std::wstring text = row == 0 ? std::wstring(PlvLang::Translate(L"Tick all"))
                                     : RenamedName::DisplayText(data.names[static_cast<size_t>(row - 1)]);
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = text.data();
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    SetRowTick(list, 0, TickedCount(data) == count);
    for (int row = 1; row <= count; ++row)
        SetRowTick(list, row, data.ticked[static_cast<size_t>(row - 1)]);
    data.busy = false;

    // Sizes the column to its longest text, just to measure it; the final width is set once the
    // list has its size.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
    int columnWidth = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
    // The message reads the part it is asked for from the rectangle's left member, so LVIR_BOUNDS
    // goes in there.
    RECT rowRect = {LVIR_BOUNDS};
    int rowHeight = SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rowRect))
                        ? std::max<int>(1, rowRect.bottom - rowRect.top)
                        : 1;
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRectExForDpi(&frame, style, FALSE, WS_EX_TOOLWINDOW, static_cast<UINT>(dpi));
    int frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;
    // With 5 names, rows of 18 pixels and a frame of 2 this is 2 + 6 * 18 = 110.
    int wanted = frameHeight + (count + 1) * rowHeight;

    MONITORINFO monitor = {sizeof(monitor)};
    GetMonitorInfoW(MonitorFromRect(&boxRect, MONITOR_DEFAULTTONEAREST), &monitor);
    // The list is placed twice. The first pass shows whether the height is cut, in which case a
    // vertical scroll bar appears and needs width of its own; the second uses the width that
    // results. The list is never asked to be narrower than the box.
    RECT placed = NameListRect(boxRect, monitor.rcWork, boxWidth, wanted, frameHeight + rowHeight);
    bool cut = placed.bottom - placed.top < wanted;
    int width = std::max(boxWidth, (cut ? GetSystemMetricsForDpi(SM_CXVSCROLL, static_cast<UINT>(dpi)) : 0) +
                                       MulDiv(4, dpi, 96) + frameWidth + columnWidth);
    placed = NameListRect(boxRect, monitor.rcWork, width, wanted, frameHeight + rowHeight);

    // Attached before the list is shown, so that the loss of its first activation is already seen.
    SetWindowSubclass(list, NameListProc, NameListSubclassId, reinterpret_cast<DWORD_PTR>(&data));
    SetWindowPos(list, nullptr, placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // For the last column this setting also takes the width left over, so the single column fills
    // the list.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE_USEHEADER);
    LVITEMW focus = {};
    // The keyboard starts on "Tick all".
    focus.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
    focus.state = LVIS_FOCUSED | LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&focus));
    ShowWindow(list, SW_SHOW);
    SetFocus(list);
    // The box is repainted in its open look.
    InvalidateRect(box, nullptr, TRUE);
}

void CloseNameList(HWND dialog, DialogData& data)
{
    if (!data.nameList)
        return;
    HWND list = data.nameList;
    // Cleared before the list is destroyed. Destroying it takes its activation away, and
    // NameListProc posts another close for that; the second one then finds no list and returns.
    data.nameList = nullptr;
    DestroyWindow(list);
    // The focus goes back to the box only if the dialog is in front. Otherwise another window was
    // activated, and the caption, which WM_NCACTIVATE kept active for the list's sake, must now be
    // drawn inactive.
    if (GetForegroundWindow() == dialog)
        SetFocus(GetDlgItem(dialog, IdNamesBox));
    else
        SendMessageW(dialog, WM_NCACTIVATE, FALSE, 0);
    UpdateEnabled(dialog, data);
}

// Keeps data.ticked in step with the list. Row 0 copies its tick to each name; another row stores
// its own and then ticks row 0 exactly when no name is left unticked.
void OnNameTicked(HWND dialog, DialogData& data, int row)
{
    int count = static_cast<int>(data.names.size());
    // busy is set while the code itself ticks rows, here or in OpenNameList, and those
    // notifications must not come back in.
    if (data.busy || !data.nameList || row < 0 || row > count)
        return;
    HWND list = data.nameList;
    auto ticked = [&](int r) {
        // Reads back what SetRowTick writes: the state image number from bits 12 to 15, where 2 is
        // ticked.
        return ((SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(r), LVIS_STATEIMAGEMASK) >> 12) & 0xF) == 2;
    };
    data.busy = true;
    if (row == 0) {
        bool all = ticked(0);
        for (int r = 1; r <= count; ++r) {
            data.ticked[static_cast<size_t>(r - 1)] = all;
            SetRowTick(list, r, all);
        }
    } else {
        data.ticked[static_cast<size_t>(row - 1)] = ticked(row);
        SetRowTick(list, 0, TickedCount(data) == count);
    }
    data.busy = false;
    InvalidateRect(GetDlgItem(dialog, IdNamesBox), nullptr, TRUE);
}

void FitTitlesToText(HWND dialog)
{
    for (int id : TitleIds)
        if (HWND label = GetDlgItem(dialog, id))
            NarrowToText(dialog, label);
}

// Narrows the label, then draws the "Wide" box up to it with a gap of 4 dialog units. The box only
// moves left: with the label ending at 80 and a gap of 7 it goes from 120 to 87, but from 85 it
// stays.
void FitLabelToText(HWND dialog)
{
    HWND label = GetDlgItem(dialog, IdAspectLabel);
    HWND wide = GetDlgItem(dialog, IdWide);
    if (!label || !wide)
        return;
    NarrowToText(dialog, label);
    RECT labelRect = {}, wideRect = {};
    GetWindowRect(label, &labelRect);
    GetWindowRect(wide, &wideRect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&labelRect), 2);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&wideRect), 2);
    RECT gap = {0, 0, 4, 0};
    MapDialogRect(dialog, &gap);
    int x = labelRect.right + gap.right;
    if (x < wideRect.left)
        SetWindowPos(wide, nullptr, x, wideRect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Fills the controls from the stores. UpdateEnabled comes after the filling because it reads the
// controls back, and the names box is subclassed last.
void InitControls(HWND dialog, DialogData& data)
{
    // The base against which WriteChanges later compares the controls; a value equal to it is not
    // written.
    data.snapshot = ReadState();
    LoadRenamedNames(data, {});
    for (const TickField& tick : TickFields)
        CheckDlgButton(dialog, tick.id, data.snapshot.*tick.field ? BST_CHECKED : BST_UNCHECKED);
    HWND languages = GetDlgItem(dialog, IdLanguage);
    SendMessageW(languages, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PlvLang::Translate(L"Same as Windows")));
    for (unsigned i = 0; i < PlvLang::Count(); ++i)
        SendMessageW(languages, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PlvLang::Info(i).nativeName));
    int language = data.snapshot.Language;
    // The entries are moved by one for "Same as Windows", so language 2 selects position 3. A
    // language outside the list selects the first entry.
    SendMessageW(languages, CB_SETCURSEL,
                 language < 0 || language >= static_cast<int>(PlvLang::Count()) ? 0 : language + 1, 0);
    SendDlgItemMessageW(dialog, IdDays, EM_LIMITTEXT, NumberBoxDigits(IdDays), 0);
    // A negative stored number is shown as 0, since the box is set as an unsigned number.
    SetDlgItemInt(dialog, IdDays, static_cast<UINT>(std::max(0, data.snapshot.HighlightNewDays)), FALSE);
    SendDlgItemMessageW(dialog, IdRecentMax, EM_LIMITTEXT, NumberBoxDigits(IdRecentMax), 0);
    SetDlgItemInt(dialog, IdRecentMax, static_cast<UINT>(std::max(0, data.snapshot.RecentMax)), FALSE);
    FitTitlesToText(dialog);
    CheckDlgButton(dialog, IdWide, data.wide ? BST_CHECKED : BST_UNCHECKED);
    FitLabelToText(dialog);
    UpdateEnabled(dialog, data);
    SetWindowSubclass(GetDlgItem(dialog, IdNamesBox), NamesBoxProc, NamesBoxSubclassId,
                      reinterpret_cast<DWORD_PTR>(&data));
}

void UpdateEnabled(HWND dialog, DialogData& data)
{
    // The controls decide, not the stores, so the dependent ones follow a tick that has not been
    // saved yet.
    State state = ReadControls(dialog);
    // Read again each time, because the hidden items dialog opened from this window can change the
    // answer.
    bool hidden = !PlvCustom::ReadHidden().empty();
    int count = static_cast<int>(data.names.size());
    for (int id : {IdLockWidth, IdRecentIconView, IdRecentRight, IdRecentMaxLabel, IdRecentMax, IdDaysLabel, IdDays,
                   IdHiddenItems, IdNamesBox})
        PlvDialogs::EnableControl(GetDlgItem(dialog, id),
                                  ControlState(id, state, hidden, count, TickedCount(data)).enabled);
    InvalidateRect(GetDlgItem(dialog, IdNamesBox), nullptr, TRUE);
}

// Writes the values that differ from the snapshot and goes on after a refusal. The follow-up work
// is only noted in the outcome, so Apply can do each kind once however many values ask for it.
WriteOutcome WriteChanges(const State& shown, const State& snapshot)
{
    WriteOutcome outcome;
    auto note = [&](bool ok) {
        ok ? ++outcome.written : ++outcome.refused;
        return ok;
    };
    auto flag = [&](bool State::*field, const wchar_t* name, bool (*setter)(bool)) {
        // The order of the tests matters: an unchanged value is neither written nor counted, and
        // the result is true only for a change that was stored. A refused write therefore asks for
        // no repaint or new layout.
        return shown.*field != snapshot.*field && note(Set(name, setter, shown.*field));
    };
    if (flag(&State::ColumnLines, L"ColumnLines", SetColumnLines))
        outcome.repaintLists = true;
    if (flag(&State::DistinctHighlights, L"DistinctHighlights", SetDistinctHighlights))
        outcome.repaintLists = true;
    flag(&State::GroupsFirst, L"GroupsFirst", SetGroupsFirst);
    if (flag(&State::ScrollVertically, L"ScrollVertically", SetScrollVertically))
        outcome.relayout = true;
    // Lock width is refused by its store while the list does not scroll vertically, so it is
    // written only after Scroll vertically, and only when that now reads on.
    if (shown.ScrollVertically && ScrollVertically() && flag(&State::LockWidth, L"LockWidth", SetLockWidth))
        outcome.relayout = true;
    if (flag(&State::LeftIconView, L"LeftIconView", SetLeftIconView))
        outcome.rebuildLeft = true;
    // Compared here as well, so that CancelAll runs only when the value is about to change.
    if (shown.ShowStoreApps != snapshot.ShowStoreApps) {
        PlvList::CancelAll();
        flag(&State::ShowStoreApps, L"ShowStoreApps", PlvApps::SetShowStoreApps);
    }
    if (flag(&State::RecentIconView, L"RecentIconView", PlvRecent::SetIconView))
        outcome.recentChanged = true;
    if (flag(&State::RecentRight, L"RecentRight", PlvRecent::SetRightSide))
        outcome.recentChanged = true;
    if (flag(&State::ShowRecent, L"ShowRecent", PlvRecent::SetShown))
        outcome.recentChanged = true;
    // The number is written only while its tick box is on. Apply skips its range check when the
    // box is off, so this test also keeps an unchecked number, such as -1 for an empty box, out of
    // the store.
    if (shown.ShowRecent && shown.RecentMax != snapshot.RecentMax &&
        note(SetNumber(L"RecentMax", PlvRecent::SetMaxCount, shown.RecentMax)))
        outcome.recentChanged = true;
    flag(&State::SearchSettings, L"SearchSettings", PlvSearch::SetSearchSettings);
    flag(&State::SearchFiles, L"SearchFiles", PlvSearch::SetSearchFiles);
    flag(&State::StartAtLogon, L"StartAtLogon", PlvSetup::SetStartAtLogon);
    if (flag(&State::HighlightNew, L"HighlightNew", PlvHighlight::SetEnabled))
        outcome.repaintLists = true;
    // The same rule as for RecentMax: without HighlightNew the number is neither checked nor
    // written.
    if (shown.HighlightNew && shown.HighlightNewDays != snapshot.HighlightNewDays &&
        note(SetNumber(L"HighlightNewDays", PlvHighlight::SetNewDays, shown.HighlightNewDays)))
        outcome.repaintLists = true;
    return outcome;
}

const wchar_t* RefusalText(const WriteOutcome& outcome)
{
    // Values before and after a refused one were written: saying nothing changed would be false.
    return outcome.written > 0 ? PlvLang::Translate(L"A change could not be saved in the registry.")
                               : PlvLang::Translate(L"The setting could not be saved in the registry; nothing was changed.");
}

// Returns true when the window may close. Both numbers are checked before the first write, so a
// wrong number leaves the stores as they were; a refusal later on keeps the window open with the
// other values written.
bool Apply(HWND dialog, DialogData& data)
{
    State shown = ReadControls(dialog);
    // Both of ReadNumber's special results fail here: -1 is below 1 and 100000 is above 365.
    if (shown.HighlightNew && (shown.HighlightNewDays < 1 || shown.HighlightNewDays > 365)) {
        StopAtNumber(dialog, IdDays, L"Enter a number of days from %1 to %2.", L"1", L"365");
        return false;
    }
    if (shown.ShowRecent && (shown.RecentMax < 1 || shown.RecentMax > 50)) {
        StopAtNumber(dialog, IdRecentMax, L"Enter a number of programs from %1 to %2.", L"1", L"50");
        return false;
    }
    WriteOutcome outcome = WriteChanges(shown, data.snapshot);

    std::vector<RenamedName> chosen, failures;
    for (size_t i = 0; i < data.names.size(); ++i)
        if (data.ticked[i])
            chosen.push_back(data.names[i]);
    int restored = 0;
    if (!chosen.empty()) {
        // The result is a set of bits telling what the restored names touch, and each bit leads to
        // its own refresh; failures receives the names that kept their changed form.
        restored = RestoreRenamedNames(chosen, failures);
        if (restored & RestoredCollection)
            data.result.ReloadBottom = true;
    }

    if (shown.Language != data.snapshot.Language) {
        // An answer of 1 counts as a refusal and 2 also asks for a restart through the result;
        // other answers simply count as written.
        int answer = PlvSetup::ApplyLanguageChoice(dialog, shown.Language);
        if (answer == 1)
            ++outcome.refused;
        else
            ++outcome.written;
        if (answer == 2)
            data.result.Restart = true;
    }

    // Done after the writes, so the lists are refreshed from the final values.
    if (outcome.repaintLists)
        PlvList::InvalidateAll();
    if (outcome.relayout) {
        PlvList::ResetMainScroll();
        // Left to the caller, which gets it in ShowDialog's result.
        data.result.Relayout = true;
    }
    if (outcome.rebuildLeft || (restored & RestoredLeftRows))
        PlvList::RebuildUserRows();
    if (outcome.recentChanged)
        PlvRecent::ApplySettingChange();
    // The restored names drop out of the list and the failed ones stay ticked, ready for another
    // try.
    if (!chosen.empty())
        LoadRenamedNames(data, failures);
    // Read from the stores, not copied from the controls, so a refused value still differs and the
    // next OK tries it again, while the stored ones are not written twice.
    data.snapshot = ReadState();

    if (outcome.refused > 0)
        Warn(dialog, RefusalText(outcome));
    if (!failures.empty()) {
        std::wstring lines;
        for (const RenamedName& failure : failures)
            lines += L"\n" + RenamedName::DisplayText(failure);
        Warn(dialog, PlvLang::Format(L"These names could not be restored:%1", lines));
    }
    // The controls and names may no longer match what was shown before, so the dependent ones are
    // worked out again for the window that stays open.
    if (outcome.refused > 0 || !failures.empty()) {
        UpdateEnabled(dialog, data);
        return false;
    }
    return true;
}

// Messages pass through in a fixed order: row heights, the check of the window's own commands, the
// clean-up at WM_DESTROY, the appearance section, and then the cases below.
INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Comes before WM_INITDIALOG, with no record yet: the background boxes' rows only.
    if (message == WM_MEASUREITEM)
        return PlvAppearance::MeasureItem(dialog, *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
    // The window's own commands (a background's menu or picker, the names list closed) count only
    // when this process recorded them: any program of the desktop can post a window such a message.
    if ((message == MsgCloseNameList || message == MsgChooseBackground || message == MsgBackgroundMenu ||
         message == MsgBackgroundsDecoded) &&
        !PlvPayloads::TakeCommand(dialog, message, wParam, lParam))
        return TRUE;
    if (message == WM_DESTROY) {
        // Compared first, so that a window clears only its own entry.
        if (openDialog == dialog)
            openDialog = nullptr;
        // Swatches the worker still posts find no window; those queued are freed here.
        PlvPayloads::PurgeWindow(dialog);
    }
    // Null until WM_INITDIALOG has stored it, which is why the cases below test it.
    auto* data = reinterpret_cast<DialogData*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    INT_PTR taken = 0;
    // The appearance section sees each message first, and one it takes does not reach the switch.
    if (data && PlvAppearance::Dispatch(data->appearance, dialog, message, wParam, lParam, taken))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG:
        // The address of ShowDialog's DialogData, passed through RunDialog.
        data = reinterpret_cast<DialogData*>(lParam);
        SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
        openDialog = dialog;
        InitControls(dialog, *data);
        data->appearance = PlvAppearance::CreatePage(dialog, data->owner, data->focusWidgets);
        PlvPlaces::RestoreDialogPlace(dialog, data->wide ? L"settings" : L"settingsnarrow");
        PlvPlaces::DragAnywhere(dialog);
        // TRUE lets the dialog manager put the focus on the first control; FALSE keeps it from
        // doing so when the widgets' background is to have the focus.
        return data->focusWidgets ? FALSE : TRUE;
    case WM_DRAWITEM:
        if (data && wParam == static_cast<WPARAM>(IdNamesBox)) {
            DrawNamesBox(dialog, *data, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND: {
        if (!data)
            return FALSE;
        int id = LOWORD(wParam);
        int code = HIWORD(wParam);
        switch (id) {
        case IDOK: {
            CloseNameList(dialog, *data);
            // The writes do not mix with another copy's restore or merge: the window stays open
            // and says why while one runs.
            PlvSettingsFile::ChangeLock lock;
            std::wstring error;
            if (!lock.Take(0, error)) {
                Warn(dialog, error);
                return TRUE;
            }
            // Apply comes first because it can refuse. The appearance values are written only once
            // it has succeeded, so until then they remain previews that Cancel can undo.
            if (Apply(dialog, *data)) {
                PlvAppearance::SaveAll(dialog, *data->appearance);
                lock.Release();
                EndDialog(dialog, IDOK);
            }
            return TRUE;
        }
        // Esc and the close box arrive here too. It takes back the two things that take effect
        // before OK: the appearance previews and the stored aspect.
        case IDCANCEL:
            CloseNameList(dialog, *data);
            PlvAppearance::UndoPreviews(data->appearance);
            PutBackAspect(*data);
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case IdHiddenItems:
            if (code == BN_CLICKED) {
                PlvList::CancelAll();
                PlvCustom::HiddenDialog(dialog);
                // The dialog may have emptied the list of hidden items, on which the button's
                // state depends.
                UpdateEnabled(dialog, *data);
            }
            return TRUE;
        case IdScrollVertically:
        case IdShowRecent:
        case IdHighlightNew:
            if (code == BN_CLICKED)
                UpdateEnabled(dialog, *data);
            return TRUE;
        case IdNamesBox:
            // The second of two quick clicks can arrive as a double click and has to count like
            // the first.
            if (code == BN_CLICKED || code == BN_DOUBLECLICKED) {
                // This click's press has already closed the list, so it is used up here once and
                // the next one opens the list again.
                if (data->clickClosed)
                    data->clickClosed = false;
                else
                    OpenNameList(dialog, *data);
            }
            return TRUE;
        case IdSearchEngine:
            if (code == BN_CLICKED) {
                PlvList::CancelAll();
                PlvWebSearch::ChooseEngineDialog(dialog); // it saves and reports its own choice
            }
            return TRUE;
        case IdWide:
            if (code == BN_CLICKED) {
                bool wide = IsDlgButtonChecked(dialog, IdWide) == BST_CHECKED;
                // A click that leaves the tick as the window already is needs no switch.
                if (wide != data->wide)
                    SwitchAspect(dialog, *data, wide);
            }
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!data || !data->nameList || header->hwndFrom != data->nameList)
            return FALSE;
        if (header->code == LVN_ITEMCHANGED) {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            // The two states differ in the image bits only when a tick changed: from 0x1000 to
            // 0x2000 leaves 0x3000. A change of selection or focus leaves 0 and is ignored.
            if ((change->uChanged & LVIF_STATE) &&
                ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK))
                OnNameTicked(dialog, *data, change->iItem);
        } else if (header->code == NM_CLICK) {
            // A click anywhere on a row ticks or unticks it, not only on its box.
            const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
            LVHITTESTINFO hit = {};
            hit.pt = click->ptAction;
            int row = static_cast<int>(SendMessageW(data->nameList, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
            // A click on the box itself is already toggled by the list view, and a second toggle
            // would undo it. Outside the rows the hit test gives -1.
            if (row >= 0 && !(hit.flags & LVHT_ONITEMSTATEICON)) {
                bool ticked = ((SendMessageW(data->nameList, LVM_GETITEMSTATE, static_cast<WPARAM>(row),
                                             LVIS_STATEIMAGEMASK) >> 12) & 0xF) == 2;
                // This sends LVN_ITEMCHANGED, so OnNameTicked records the tick just as it does for
                // a click on the box.
                SetRowTick(data->nameList, row, !ticked);
            }
        }
        return TRUE;
    }
    case WM_NCACTIVATE:
        // Applies only to a loss of activation while the list is open. CloseNameList clears
        // nameList before it sends its own WM_NCACTIVATE, so that one gets the normal inactive
        // caption.
        if (data && data->nameList && !wParam) {
            // The pop-up list has the activation; the window still looks active meanwhile.
            SetWindowLongPtrW(dialog, DWLP_MSGRESULT, DefWindowProcW(dialog, WM_NCACTIVATE, TRUE, lParam));
            return TRUE;
        }
        return FALSE;
    case WM_DPICHANGED:
        // The list was measured for the old DPI, so it is closed and built anew at the next click;
        // FALSE leaves the rest of the change to the default handling.
        if (data)
            CloseNameList(dialog, *data);
        return FALSE;
    case MsgCloseNameList:
        if (data)
            CloseNameList(dialog, *data);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace PlvSettings
