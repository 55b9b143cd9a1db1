// The Add Windows Folders dialog: a list of every folder and tool this PC can show, with the
// list's own check box for "shown" and a second, drawn one for "opens in Explorer".
#include "panels/ui/WinFoldersDialog.h"

#include "appearance/Theme.h"
#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Log.h"
#include "base/Places.h"
#include "base/Registry.h"
#include "panels/WinFolders.h"

#include <commctrl.h>

#include <algorithm>

namespace PlvWinFolders {

namespace {

constexpr int ListId = 100;
// Kept untranslated; the template and the warning box each translate it when they use it.
const wchar_t Title[] = L"Add Windows Folders";

// Gives null for messages that arrive before WM_INITDIALOG has stored the pointer, so callers must
// check it.
ChooserState* StateOf(HWND dialog)
{
    return reinterpret_cast<ChooserState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// A dialog procedure answers a notification through DWLP_MSGRESULT.
INT_PTR Answer(HWND dialog, LONG_PTR result)
{
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}

// Also the bounds check for opensInExplorer, which grows in step with canOpenInExplorer. A row of
// -1, as a hit test gives for a click on no row, answers false.
bool CanOpen(const ChooserState& state, int row)
{
    return row >= 0 && static_cast<size_t>(row) < state.canOpenInExplorer.size() && state.canOpenInExplorer[row];
}

// The cast only satisfies the structure's type: on insertion the control reads the text and does
// not write to it.
void AddColumn(HWND list, int index, const wchar_t* text, int width, int format)
{
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = format;
    column.cx = width;
    column.pszText = const_cast<wchar_t*>(text);
    column.iSubItem = index;
    SendMessageW(list, LVM_INSERTCOLUMNW, index, reinterpret_cast<LPARAM>(&column));
}

// With LVS_EX_CHECKBOXES the list draws its box from the state image: 1 is unticked, 2 is ticked.
// OnOk reads the same numbers back.
void SetTick(HWND list, int row, bool ticked)
{
    LVITEMW item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(ticked ? 2 : 1);
    SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

// Fills the list and the state together. The position of an id in listedIds is its row number, and
// later drawing, clicks and OK all index by row, so the list must not be sorted or changed on its
// own.
void InitChooser(HWND dialog, ChooserState& state)
{
    HWND list = GetDlgItem(dialog, ListId);
    // The check box style has to be on before SetTick is called, since it supplies the state
    // images the ticks refer to.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES,
                 LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    RECT client = {};
    GetClientRect(list, &client);
    ChooserColumns widths = ChooserColumnWidths(client.right - client.left, GetSystemMetrics(SM_CXVSCROLL));
    AddColumn(list, 0, PlvLang::Translate(L"Folder or tool"), widths.name, LVCFMT_LEFT);
    AddColumn(list, 1, PlvLang::Translate(L"Open in Explorer"), widths.explorer, LVCFMT_CENTER);

    std::vector<std::wstring> chosen = ChosenIds();
    for (const std::wstring& id : AllIds()) {
        ListItem made;
        if (!ItemForId(id, made))
            continue; // a tool whose file is missing on this PC
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        // The number of ids listed so far is the next free row, so ids skipped above leave no gap
        // between rows and vectors.
        item.iItem = static_cast<int>(state.listedIds.size());
        item.pszText = made.name.data();
        int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        // A row the list did not take gets no entry in any vector, which keeps the indexes in
        // step.
        if (row < 0)
            continue;
        bool canOpen = IsShellFolderId(id);
        state.listedIds.push_back(id);
        state.canOpenInExplorer.push_back(canOpen);
        // A tool is stored as false whatever the registry says, so its row cannot add an Explorer
        // id later.
        state.opensInExplorer.push_back(canOpen && OpensInExplorer(id));
        SetTick(list, row, std::find(chosen.begin(), chosen.end(), id) != chosen.end());
    }
    PlvPlaces::RestoreDialogPlace(dialog, L"addfolders");
}

// The control sends each later stage only if the answer to the earlier one asked for it: the whole
// list asks for items, and each item asks for its post-paint. The Explorer box is drawn there,
// over the finished row. Dropping one of these answers makes the boxes disappear.
INT_PTR OnCustomDraw(HWND dialog, const ChooserState& state, NMLVCUSTOMDRAW& draw)
{
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return Answer(dialog, CDRF_NOTIFYITEMDRAW);
    case CDDS_ITEMPREPAINT:
        return Answer(dialog, CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT);
    case CDDS_ITEMPOSTPAINT: {
        int row = static_cast<int>(draw.nmcd.dwItemSpec);
        if (CanOpen(state, row)) {
            RECT cell = {};
            // The message takes its input in the rectangle it fills: top is the sub-item index,
            // left the kind of rectangle. Both must be set anew before each call.
            cell.top = 1;
            cell.left = LVIR_BOUNDS;
            if (SendMessageW(draw.nmcd.hdr.hwndFrom, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell)))
                PlvTheme::DrawCheckBox(draw.nmcd.hdr.hwndFrom, draw.nmcd.hdc, cell, state.opensInExplorer[row]);
        }
        return Answer(dialog, CDRF_DODEFAULT);
    }
    }
    return Answer(dialog, CDRF_DODEFAULT);
}

// Flips the drawn Explorer box in the state only; the registry is not touched until OK. Clicks in
// the first column, beside the rows or on a tool's row do nothing here.
void OnClick(ChooserState& state, const NMITEMACTIVATE& click)
{
    // Where the click landed, asked of the list itself: the sub-item of the notification is not
    // filled the same way by every version of the control.
    LVHITTESTINFO hit = {};
    hit.pt = click.ptAction;
    if (SendMessageW(click.hdr.hwndFrom, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)) < 0 ||
        hit.iSubItem != 1 || !CanOpen(state, hit.iItem))
        return;
    state.opensInExplorer[hit.iItem] = !state.opensInExplorer[hit.iItem];
    // The list knows nothing of this box, so without a redraw the old tick would stay on screen.
    SendMessageW(click.hdr.hwndFrom, LVM_REDRAWITEMS, hit.iItem, hit.iItem);
}

// Collects the list's own ticks, which are kept by the control and not in the state. This has to
// happen before EndDialog, as the control is gone once RunDialog returns.
void OnOk(HWND dialog, ChooserState& state)
{
    HWND list = GetDlgItem(dialog, ListId);
    state.tickedIds.clear();
    for (size_t row = 0; row < state.listedIds.size(); row++) {
        // InitChooser gave each listed row image 1 or 2, so anything but 1 counts as ticked.
        LRESULT image = SendMessageW(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK;
        if (image != INDEXTOSTATEIMAGEMASK(1))
            state.tickedIds.push_back(state.listedIds[row]);
    }
    EndDialog(dialog, IDOK);
}

// Takes its list by value, so the caller's order survives the comparison.
std::vector<std::wstring> Sorted(std::vector<std::wstring> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// With a client width of 300 and a scroll bar of 17, the Explorer column gets 100 and the name
// column 300 - 100 - 17 - 4 = 179. At 150 the third would be 50, so the minimum of 60 applies and
// the name column gets 69.
ChooserColumns ChooserColumnWidths(int clientWidth, int scrollBarWidth)
{
    ChooserColumns columns;
    columns.explorer = std::max(clientWidth / 3, 60);
    columns.name = clientWidth - columns.explorer - scrollBarWidth - 4;
    return columns;
}

// For example, with A and X stored, rows A and B listed, A unticked and B ticked, the result is X,
// B: X is kept because no row stands for it, A is dropped and B is added.
std::vector<std::wstring> NewExplorerIds(const std::vector<std::wstring>& stored, const ChooserState& state)
{
    std::vector<std::wstring> ids;
    for (const std::wstring& id : stored) {
        if (std::find(state.listedIds.begin(), state.listedIds.end(), id) == state.listedIds.end())
            ids.push_back(id);
    }
    for (size_t row = 0; row < state.listedIds.size(); row++) {
        if (row < state.canOpenInExplorer.size() && state.canOpenInExplorer[row] && row < state.opensInExplorer.size() &&
            state.opensInExplorer[row])
            ids.push_back(state.listedIds[row]);
    }
    return ids;
}

SaveOutcome SaveChooser(const ChooserState& state)
{
    bool wrote = false;
    PlvRegistry::SavedValue explorerBefore;
    bool explorerSaved = false;
    std::vector<std::wstring> stored = ExplorerIds();
    std::vector<std::wstring> explorer = NewExplorerIds(stored, state);
    // Compared sorted because NewExplorerIds moves unlisted ids to the front; stored B, X can come
    // back as X, B with no box touched, and that must not count as a change.
    if (Sorted(explorer) != Sorted(stored)) {
        // Kept exactly as stored, so that a refusal of the second value can undo the first.
        explorerSaved = PlvRegistry::SaveValue(LeftPanelKey, L"Explorer", explorerBefore);
        if (!WriteExplorerIds(explorer))
            return SaveOutcome::Refused;
        wrote = true;
    }
    // Here order matters: ticked ids come in row order, so the same ids stored in another order
    // are written again.
    if (state.tickedIds != ChosenIds()) {
        if (!WriteChosenIds(state.tickedIds)) {
            // wrote is true here only if Explorer was rewritten above; otherwise there is nothing
            // to undo. Undoing needs the value saved before that write.
            if (wrote && (!explorerSaved || !PlvRegistry::RestoreValue(LeftPanelKey, L"Explorer", explorerBefore)))
                PlvLog::Print("menu", "Add Windows Folders: the Explorer value could not be put back");
            return SaveOutcome::Refused;
        }
        wrote = true;
    }
    return wrote ? SaveOutcome::Saved : SaveOutcome::Unchanged;
}

// The 4 is the number of controls added below and must change with them.
std::vector<WORD> ChooserTemplate()
{
    std::vector<WORD> t;
    PlvDialogs::BeginTemplate(t, PlvDialogs::FixedStyle, 4, 260, 300, PlvLang::Translate(Title));
    PlvDialogs::AddControl(t, 0, 8, 8, 244, 10, 0xFFFF, L"STATIC",
                           PlvLang::Translate(L"The Windows folders and tools the left panel shows:"));
    PlvDialogs::AddControl(t, WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 8, 22, 244, 248, ListId,
                           WC_LISTVIEWW, L"");
    PlvDialogs::AddControl(t, WS_TABSTOP | BS_DEFPUSHBUTTON, 144, 278, 52, 14, IDOK, L"BUTTON",
                           PlvLang::Translate(L"OK"));
    PlvDialogs::AddControl(t, WS_TABSTOP, 200, 278, 52, 14, IDCANCEL, L"BUTTON", PlvLang::Translate(L"Cancel"));
    return t;
}

INT_PTR CALLBACK ChooserDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ChooserState* state = StateOf(dialog);
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        // Uses lParam because the local state was read before the pointer was stored and is still
        // null here.
        InitChooser(dialog, *reinterpret_cast<ChooserState*>(lParam));
        return TRUE;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (!state || header->idFrom != ListId)
            return FALSE;
        // OnCustomDraw's TRUE has to be passed on, or the dialog manager ignores the answer left
        // in DWLP_MSGRESULT.
        if (header->code == NM_CUSTOMDRAW)
            return OnCustomDraw(dialog, *state, *reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
        if (header->code == NM_CLICK)
            OnClick(*state, *reinterpret_cast<NMITEMACTIVATE*>(lParam));
        return FALSE;
    }
    case WM_COMMAND:
        if (!state)
            return FALSE;
        if (LOWORD(wParam) == IDOK) {
            OnOk(dialog, *state);
            return TRUE;
        }
        // Escape and the close button also arrive as IDCANCEL. Ticks not yet confirmed are dropped
        // with the state.
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// Registers the list view class first, since a dialog whose template names an unknown class is not
// created. The state lives on this stack frame, which outlasts the modal dialog using it.
// SaveChooser runs only after OK, so cancelling writes nothing.
bool ChooserDialog(HWND owner)
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    ChooserState state;
    if (PlvDialogs::RunDialog(ChooserTemplate(), owner, ChooserDialogProc, reinterpret_cast<LPARAM>(&state)) != IDOK)
        return false;
    SaveOutcome outcome = SaveChooser(state);
    if (outcome == SaveOutcome::Refused)
        MessageBoxW(owner, PlvLang::Translate(L"The choice could not be saved in the registry; nothing was changed."),
                    PlvLang::Translate(Title), MB_OK | MB_ICONWARNING);
    return outcome == SaveOutcome::Saved;
}

} // namespace PlvWinFolders
