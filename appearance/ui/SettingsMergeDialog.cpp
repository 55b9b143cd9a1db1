// The merge dialog: the values that differ between the settings and the file, one tick box each,
// ticked to take the file's value.
#include "appearance/file/SettingsFile.h"

#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Places.h"

#include <commctrl.h>

#include <algorithm>

namespace PlvSettingsFile {

namespace {

// Has to differ from IDOK and IDCANCEL, which are 1 and 2 in the same dialog.
constexpr WORD ListId = 100;

// Lives on the stack of MergeDialog while the modal dialog runs and only refers to the caller's
// conflicts. In each pair the first is the present value and the second the file's. The ticks stay
// empty until the user presses Merge.
struct MergeDialogState {
    const std::vector<std::pair<SettingValue, SettingValue>>& conflicts;
    std::vector<bool> ticks;
};

void InsertColumn(HWND list, int index, const wchar_t* title, int width)
{
    // A copy of its own, because the column structure wants a pointer to writable text. The list
    // view copies the text during the message, so the string may go afterwards.
    std::wstring text = PlvLang::Translate(title);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = text.data();
    column.cx = width;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

void SetCell(HWND list, int row, int column, std::wstring text)
{
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text.data();
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Adds one row for each conflict, in order, so that a row number is also an index into the
// conflicts. Nothing is ticked here: new rows start unticked, which keeps the present values.
void FillList(HWND list, const MergeDialogState& state)
{
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES,
                 LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    RECT inner = {};
    GetClientRect(list, &inner);
    int width = inner.right - inner.left;
    // Shares of the client width, rounded down. A width of 600 gives 204, 198 and 194, so the
    // columns stay 4 short of the edge.
    InsertColumn(list, 0, L"Setting", width * 34 / 100);
    InsertColumn(list, 1, L"Now", width * 33 / 100);
    InsertColumn(list, 2, L"In the file", width * 33 / 100 - 4);
    for (size_t i = 0; i < state.conflicts.size(); i++) {
        const SettingValue& now = state.conflicts[i].first;
        // A value under a subkey is shown as key\name, one at the top by its name alone.
        std::wstring setting = now.key.empty() ? now.name : now.key + L"\\" + now.name;
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = setting.data();
        int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        if (row < 0)
            continue;
        SetCell(list, row, 1, ValueText(now));
        SetCell(list, row, 2, ValueText(state.conflicts[i].second));
    }
}

} // namespace

// One line of text for a table cell: numbers in decimal, strings as they are, and other types as
// their list joined with bars, so "a" and "b" become "a | b".
std::wstring ValueText(const SettingValue& value)
{
    std::wstring text;
    if (value.type == REG_DWORD) {
        text = std::to_wstring(value.dword);
    } else if (value.type == REG_SZ) {
        text = value.text;
    } else {
        for (size_t i = 0; i < value.list.size(); i++)
            text += (i ? L" | " : L"") + value.list[i];
    }
    for (wchar_t& c : text) {
        if (c == L'\t')
            c = L' ';
    }
    // 80 characters still fit whole. From 81 on, 77 are kept and three dots bring the length back
    // to 80.
    if (text.size() > 80)
        text = text.substr(0, 77) + L"...";
    return text;
}

std::vector<WORD> MergeDialogTemplate()
{
    using namespace PlvDialogs;
    const std::wstring hint = PlvLang::Translate(
        L"These settings differ. Tick the ones to take from the file; the others keep their value now.");
    const std::wstring merge = PlvLang::Translate(L"Merge"), cancel = PlvLang::Translate(L"Cancel");
    // Laid out for English; a language whose buttons need more room widens them leftwards from the
    // right edge, and the dialog when they would pass its left margin. The hint takes as many lines
    // as its words need at that width, and what is below it moves down by as much.
    const int mergeWidth = std::max(52, TextNeed(L"BUTTON", BS_DEFPUSHBUTTON, merge));
    const int cancelWidth = std::max(52, TextNeed(L"BUTTON", BS_PUSHBUTTON, cancel));
    // The sum is both buttons, the 4 between them and 8 at each side. At the least widths it is
    // 124, so 380 holds until the buttons together pass 360.
    const int width = std::max(380, 8 + mergeWidth + 4 + cancelWidth + 8);
    const int inner = width - 16;
    // The extra height over a hint of 10. A hint that needs 26 gives 16, which moves the list to
    // 38 and the buttons to 194, and makes the dialog 216 high.
    const int lower = std::max(10, WrappedTextHeight(hint, inner)) - 10;
    std::vector<WORD> t;
    // A dialog template's header holds the number of its controls, so the 4 must match the
    // AddControl calls that follow.
    BeginTemplate(t, FixedStyle, 4, width, 200 + lower, PlvLang::Translate(L"Restore Settings (Merge)"));
    AddControl(t, SS_LEFT, 8, 8, inner, 10 + lower, 0xFFFF, L"STATIC", hint.c_str());
    AddControl(t, LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER | WS_BORDER | WS_TABSTOP, 8, 22 + lower, inner, 148,
               ListId, WC_LISTVIEWW, L"");
    AddControl(t, BS_DEFPUSHBUTTON | WS_TABSTOP, width - 8 - cancelWidth - 4 - mergeWidth, 178 + lower, mergeWidth,
               14, IDOK, L"BUTTON", merge.c_str());
    AddControl(t, BS_PUSHBUTTON | WS_TABSTOP, width - 8 - cancelWidth, 178 + lower, cancelWidth, 14, IDCANCEL,
               L"BUTTON", cancel.c_str());
    return t;
}

// Gets the state through WM_INITDIALOG and writes the ticks back into it on Merge. Cancel ends the
// dialog without touching them.
INT_PTR CALLBACK MergeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // Kept with the window because only WM_INITDIALOG carries the pointer; later messages
        // fetch it from here.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        FillList(GetDlgItem(dialog, ListId), *reinterpret_cast<MergeDialogState*>(lParam));
        PlvPlaces::RestoreDialogPlace(dialog, L"settingsfile");
        return TRUE;
    }
    // Null for messages that arrive before WM_INITDIALOG, such as WM_SETFONT.
    auto* state = reinterpret_cast<MergeDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (!state || message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: {
        HWND list = GetDlgItem(dialog, ListId);
        state->ticks.assign(state->conflicts.size(), false);
        for (size_t i = 0; i < state->conflicts.size(); i++) {
            // The list view keeps the number of the state image in bits 12 to 15, and for tick
            // boxes 1 is empty and 2 is ticked. A state of 0x2000 shifted by 12 gives 2.
            auto image = static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK)) >> 12;
            state->ticks[i] = image != 1;
        }
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// Gives true only when the user chose Merge; then ticks holds one entry for each conflict, in the
// same order. On Cancel, or when the dialog could not be run, the caller's ticks stay as they
// were.
bool MergeDialog(HWND owner, const std::vector<std::pair<SettingValue, SettingValue>>& conflicts,
                 std::vector<bool>& ticks)
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES};
    // The list view's class must be registered before the dialog is created, as creating a dialog
    // fails when a control's class is unknown.
    InitCommonControlsEx(&controls);
    MergeDialogState state{conflicts, {}};
    if (PlvDialogs::RunDialog(MergeDialogTemplate(), owner, MergeDialogProc, reinterpret_cast<LPARAM>(&state)) !=
        IDOK)
        return false;
    ticks = std::move(state.ticks);
    return true;
}

} // namespace PlvSettingsFile
