// The Edit Group dialog. It works on a copy of the group read when it opens; OK writes it back
// (or ungroups) in one step through the group store.
#include "listview/EditGroup.h"

#include "base/App.h"
#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Places.h"
#include "listview/GroupPick.h"
#include "programs/Defaults.h"

#include <commctrl.h>

#include <algorithm>

namespace PlvDialogs {

namespace {

// Runs a modal editor whose list rows and state.entries share one index: the entries are the data,
// and the list is refilled from them after a pick or a drop. Only ticks travel the other way, from
// the list into the entry of the same row. EditGroupDialog builds the state and passes its address
// through WM_INITDIALOG, which hangs it on the dialog for later messages. A drag is on while
// state.dragged is 0 or more; it starts with LVN_BEGINDRAG and ends on button release, cancel or
// loss of the mouse capture.
constexpr int NameId = 100;
constexpr int ContentId = 101;
constexpr int FromStartMenuId = 102;
constexpr int ContentLabelId = 103;

// Null until WM_INITDIALOG has stored the pointer; a dialog gets messages before that one, so
// EditGroupProc has to test the result.
EditGroupState* StateOf(HWND dialog)
{
    return reinterpret_cast<EditGroupState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// An entry starts ticked because its key is either a member of the group as read or one that came
// back from the picker.
ContentEntry EntryFor(const std::wstring& key)
{
    PlvGroupPick::EntryInfo info = PlvGroupPick::DescribeEntry(key);
    ContentEntry entry;
    entry.key = info.key;
    entry.name = info.name;
    entry.path = info.path;
    entry.isFolder = info.isFolder;
    entry.found = info.found;
    entry.ticked = true;
    return entry;
}

// Dialog units to pixels.
SIZE Units(HWND dialog, int x, int y)
{
    // With left and top at 0, the mapped right and bottom are the sizes themselves. The result
    // depends on the dialog's font, so it is asked for anew rather than kept as constants.
    RECT rect = {0, 0, x, y};
    MapDialogRect(dialog, &rect);
    return {rect.right, rect.bottom};
}

void EndDrag(EditGroupState& state)
{
    // The index is cleared before the capture goes: ReleaseCapture sends WM_CAPTURECHANGED at
    // once, and its handler would otherwise take this for a broken-off drag and refill the list.
    state.dragged = -1;
    ReleaseCapture();
}

void SelectOnly(HWND list, int row)
{
    LVITEMW item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = 0;
    // Index -1 addresses the whole list, so the old selection and focus are cleared before the one
    // row gets them.
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    SendMessageW(list, LVM_ENSUREVISIBLE, row, FALSE);
}

void Warn(HWND dialog, const std::wstring& text)
{
    MessageBoxW(dialog, text.c_str(), PlvApp::ProductName, MB_OK | MB_ICONWARNING);
}

} // namespace

std::vector<WORD> EditGroupTemplate()
{
    std::vector<WORD> t;
    // The 7 equals the number of AddControl calls below. A dialog template carries its item count
    // in its header, so a control added or removed has to change it too.
    BeginTemplate(t, SizableStyle, 7, 260, 214, PlvLang::Translate(L"Edit Group"));
    // A static's mnemonic moves the focus to the control that follows it, so each label has to
    // stay directly before its field.
    AddControl(t, 0x50000000, 8, 10, 52, 10, 0xFFFF, L"STATIC", PlvLang::Translate(L"&Group name:"));
    AddControl(t, 0x50810080, 60, 8, 192, 12, NameId, L"EDIT", L"");
    AddControl(t, 0x50004000, 8, 28, 244, 10, ContentLabelId, L"STATIC",
               PlvLang::Translate(L"&Content (untick to take an item out, drag to change the order):"));
    AddControl(t, 0x5081400D, 8, 40, 244, 144, ContentId, L"SysListView32", L"");
    AddControl(t, 0x50010000, 8, 192, 76, 14, FromStartMenuId, L"BUTTON", PlvLang::Translate(L"&From Start Menu"));
    AddControl(t, 0x50010001, 148, 192, 50, 14, IDOK, L"BUTTON", PlvLang::Translate(L"OK (F5)"));
    AddControl(t, 0x50010000, 202, 192, 50, 14, IDCANCEL, L"BUTTON", PlvLang::Translate(L"Cancel"));
    return t;
}

std::wstring ContentLabel(const EditGroupState& state, const ContentEntry& entry)
{
    // Not found is tested first, so a missing entry that is also the group's default shows only as
    // not found.
    if (!entry.found)
        return PlvLang::Format(L"%1 (not found)", entry.name);
    if (!state.group.defaultKey.empty() && PlvDefaults::SameKey(entry.key, state.group.defaultKey))
        return PlvLang::Format(L"%1 (starts by default)", entry.name);
    return entry.name;
}

void FillGroupContent(HWND dialog, EditGroupState& state, int select)
{
    HWND list = GetDlgItem(dialog, ContentId);
    // Setting a row's state sends LVN_ITEMCHANGED back into EditGroupProc before the call returns.
    // The flag keeps those notifications from overwriting the ticks that are being shown.
    state.filling = true;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < state.entries.size(); i++) {
        std::wstring label = ContentLabel(state, state.entries[i]);
        LVITEMW item = {};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(i);
        item.pszText = label.data();
        int row = static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
        if (row < 0)
            continue;
        LVITEMW tick = {};
        tick.stateMask = LVIS_STATEIMAGEMASK;
        // State image 1 is the empty box and 2 the ticked one.
        tick.state = INDEXTOSTATEIMAGEMASK(state.entries[i].ticked ? 2 : 1);
        SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&tick));
    }
    // Callers pass -1 to leave no row selected; the range test also covers a group without
    // entries.
    if (select >= 0 && select < static_cast<int>(state.entries.size()))
        SelectOnly(list, select);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    state.filling = false;
}

int ContentRowAt(HWND list, POINT screen)
{
    POINT point = screen;
    ScreenToClient(list, &point);
    LVHITTESTINFO hit = {};
    hit.pt = point;
    int row = static_cast<int>(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (row >= 0)
        return row;
    int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    if (count <= 0)
        return -1;
    RECT first = {};
    // LVM_GETITEMRECT reads from the left field which rectangle is wanted and then overwrites it
    // with the answer.
    first.left = LVIR_BOUNDS;
    if (SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)) && point.y < first.top)
        return 0;
    return count - 1;
}

// The order of the entries is the order handed to the store, and an empty result is what makes
// EditGroupOk ungroup.
std::vector<std::wstring> TickedContentKeys(const EditGroupState& state)
{
    std::vector<std::wstring> keys;
    for (const ContentEntry& entry : state.entries) {
        if (entry.ticked)
            keys.push_back(entry.key);
    }
    return keys;
}

void MoveContentEntry(std::vector<ContentEntry>& entries, int from, int to)
{
    int count = static_cast<int>(entries.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    ContentEntry moved = std::move(entries[from]);
    entries.erase(entries.begin() + from);
    // The same index serves both directions because the entry is taken out first. With A B C D,
    // moving 0 to 2 leaves B C D and gives B C A D; moving 3 to 1 leaves A B C and gives A D B C.
    // The last old index equals the new size, which inserts at the end.
    int at = std::min(to, static_cast<int>(entries.size()));
    entries.insert(entries.begin() + at, std::move(moved));
}

// The name is checked before the ticks, so an empty name, or one that another group holds, stops
// even an ungroup.
void EditGroupOk(HWND dialog, EditGroupState& state)
{
    HWND nameField = GetDlgItem(dialog, NameId);
    std::wstring name = TrimmedWindowText(nameField);
    if (name.empty())
        return;
    std::wstring holder = PlvArrange::GroupIdByName(name);
    // The group's own id is let through, so that OK with an unchanged name is not taken for a
    // clash.
    if (!holder.empty() && holder != state.id) {
        Warn(dialog, PlvLang::Format(L"Another group is already named \"%1\". Choose another name.", name));
        SetFocus(nameField);
        SendMessageW(nameField, EM_SETSEL, 0, -1);
        return;
    }
    std::vector<std::wstring> keys = TickedContentKeys(state);
    bool written = false;
    if (keys.empty()) {
        // The question shows the stored name, not the typed one, because a rename is not written
        // on this path.
        std::wstring question = PlvLang::Format(L"Ungroup \"%1\"?\n\nIts items show again where they were.", state.group.name);
        if (MessageBoxW(dialog, question.c_str(), PlvApp::ProductName, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        written = PlvArrange::DeleteGroup(state.id);
    } else {
        // The dialog never edits state.group, so these are still the items as read at opening,
        // whatever was ticked or moved since.
        written = PlvArrange::EditGroup(state.id, name, keys, &state.group.items);
    }
    if (!written) {
        // The dialog stays with the user's changes, so that OK can be tried again.
        Warn(dialog, PlvLang::Translate(L"The group could not be saved in the registry; nothing was changed."));
        return;
    }
    state.saved = true;
    EndDialog(dialog, IDOK);
}

// Only ticked keys go to the picker. When it is accepted, the entries are rebuilt from the keys it
// leaves, so a row unticked earlier disappears unless it was picked again; when it is cancelled,
// the entries and their ticks stay as they were.
void EditGroupPickPrograms(HWND dialog, EditGroupState& state)
{
    std::vector<std::wstring> keys = TickedContentKeys(state);
    std::wstring name = TrimmedWindowText(GetDlgItem(dialog, NameId));
    std::wstring title = PlvLang::Format(L"From Start Menu - %1", name.empty() ? state.group.name : name);
    if (!PlvGroupPick::Run(dialog, title, keys))
        return;
    state.entries.clear();
    for (const std::wstring& key : keys)
        state.entries.push_back(EntryFor(key));
    FillGroupContent(dialog, state, -1);
}

void LayoutEditGroup(HWND dialog)
{
    RECT client = {};
    GetClientRect(dialog, &client);
    int w = client.right, h = client.bottom;
    SIZE margin = Units(dialog, 8, 8);
    int mx = margin.cx, my = margin.cy;
    int labelWidth = Units(dialog, 52, 0).cx, button = Units(dialog, 50, 0).cx, wide = Units(dialog, 76, 0).cx;
    int v10 = Units(dialog, 0, 10).cy, v12 = Units(dialog, 0, 12).cy, v14 = Units(dialog, 0, 14).cy;
    int v20 = Units(dialog, 0, 20).cy, v32 = Units(dialog, 0, 32).cy;
    auto place = [&](int id, int x, int y, int cx, int cy) {
        if (HWND control = GetDlgItem(dialog, id))
            MoveWindow(control, x, y, std::max(cx, 0), std::max(cy, 0), FALSE);
    };
    // At the template's size of 260 by 214 units these sums give the template's own places:
    // buttons at 214 - 8 - 14 = 192, the list 192 - 8 - 40 = 144 high, OK at 260 - 2 * 58 + 4 =
    // 148 and Cancel at 260 - 50 - 8 = 202. A change in one place needs the other.
    int buttonsTop = h - my - v14;
    place(NameId, mx + labelWidth, my, w - 2 * mx - labelWidth, v12);
    place(ContentLabelId, mx, my + v20, w - 2 * mx, v10);
    place(ContentId, mx, my + v32, w - 2 * mx, buttonsTop - my - (my + v32));
    place(FromStartMenuId, mx, buttonsTop, wide, v14);
    place(IDOK, w - 2 * (button + mx) + mx / 2, buttonsTop, button, v14);
    place(IDCANCEL, w - button - mx, buttonsTop, button, v14);
    HWND list = GetDlgItem(dialog, ContentId);
    RECT inner = {};
    // The client width leaves out a vertical scroll bar, so the single column fills the list
    // without needing a horizontal one.
    if (list && GetClientRect(list, &inner))
        SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, inner.right);
    InvalidateRect(dialog, nullptr, TRUE);
}

INT_PTR CALLBACK EditGroupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    EditGroupState* state = StateOf(dialog);
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        state = reinterpret_cast<EditGroupState*>(lParam);
        HWND name = GetDlgItem(dialog, NameId);
        SetWindowTextW(name, state->group.name.c_str());
        HWND list = GetDlgItem(dialog, ContentId);
        SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES,
                     LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
        RECT inner = {};
        GetClientRect(list, &inner);
        LVCOLUMNW column = {};
        column.mask = LVCF_WIDTH;
        column.cx = inner.right;
        SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        // The checkbox style and the column have to exist by now: the ticks are state images of
        // that style, and report view shows rows through a column.
        FillGroupContent(dialog, *state, 0);
        EnableOkForText(dialog);
        SubclassForF5(dialog);
        SetFocus(name);
        SendMessageW(name, EM_SETSEL, 0, -1);
        LayoutEditGroup(dialog);
        PlvPlaces::RestoreSizableDialogPlace(dialog, L"editgroup", 0, 0);
        // FALSE keeps the focus just set on the name field; TRUE would let the dialog manager
        // choose the control.
        return FALSE;
    }
    // Answered before the test for a state, since the layout needs only the dialog and its
    // controls.
    case WM_SIZE:
        LayoutEditGroup(dialog);
        return TRUE;
    }
    if (!state)
        return FALSE;
    switch (message) {
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->idFrom != ContentId)
            return FALSE;
        if (header->code == LVN_ITEMCHANGED) {
            auto* change = reinterpret_cast<NMLISTVIEW*>(lParam);
            // A refill sets the boxes itself: only the user's ticks change entries.
            if (!state->filling && (change->uChanged & LVIF_STATE) &&
                ((change->uOldState ^ change->uNewState) & LVIS_STATEIMAGEMASK) && change->iItem >= 0 &&
                change->iItem < static_cast<int>(state->entries.size())) {
                UINT now = static_cast<UINT>(
                    SendMessageW(header->hwndFrom, LVM_GETITEMSTATE, change->iItem, LVIS_STATEIMAGEMASK));
                // The state image index sits in bits 12 to 15: a ticked box reads 0x2000, which
                // shifts to 2, an empty one 0x1000, which shifts to 1.
                state->entries[change->iItem].ticked = (now >> 12) != 1;
            }
            return TRUE;
        }
        if (header->code == LVN_BEGINDRAG) {
            state->dragged = reinterpret_cast<NMLISTVIEW*>(lParam)->iItem;
            // With the capture the dialog itself gets the mouse moves and the release, even when
            // the cursor is over the list or outside the window.
            SetCapture(dialog);
            return TRUE;
        }
        return FALSE;
    }
    case WM_MOUSEMOVE: {
        if (state->dragged < 0)
            return FALSE;
        HWND list = GetDlgItem(dialog, ContentId);
        POINT cursor = {};
        GetCursorPos(&cursor);
        int row = ContentRowAt(list, cursor);
        // The selection only previews the target row; the entries keep their order until the
        // button is released.
        if (row >= 0)
            SelectOnly(list, row);
        return TRUE;
    }
    case WM_LBUTTONUP: {
        if (state->dragged < 0)
            return FALSE;
        int dragged = state->dragged;
        EndDrag(*state);
        POINT cursor = {};
        GetCursorPos(&cursor);
        int target = ContentRowAt(GetDlgItem(dialog, ContentId), cursor);
        if (target >= 0 && target != dragged)
            MoveContentEntry(state->entries, dragged, target);
        // The refill is needed even when nothing moved, because the preview has shifted the
        // selection. After a move the entry sits at the target index, so selecting that row
        // follows it.
        FillGroupContent(dialog, *state, target >= 0 ? target : dragged);
        return TRUE;
    }
    case WM_CAPTURECHANGED:
        // Reached with a drag still on only when something else took the capture: the order stays,
        // and the selection returns to the dragged row.
        if (state->dragged >= 0 && reinterpret_cast<HWND>(lParam) != dialog) {
            int dragged = state->dragged;
            state->dragged = -1;
            FillGroupContent(dialog, *state, dragged);
        }
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            EditGroupOk(dialog, *state);
            return TRUE;
        case IDCANCEL:
            // Escape arrives here too and can come in the middle of a drag, so the capture is
            // given up before the dialog closes.
            if (state->dragged >= 0)
                EndDrag(*state);
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case NameId:
            if (HIWORD(wParam) == EN_CHANGE)
                EnableOkForText(dialog);
            return TRUE;
        case FromStartMenuId:
            EditGroupPickPrograms(dialog, *state);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

bool EditGroupDialog(HWND owner, const std::wstring& id)
{
    EditGroupState state;
    state.id = id;
    if (!PlvArrange::ReadGroup(id, state.group))
        return false;
    for (const std::wstring& key : state.group.items)
        state.entries.push_back(EntryFor(key));
    // The list view class has to be registered before the template is used, or the dialog could
    // not be created.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    // The dialog holds the bare address of this local state, which therefore has to outlive it;
    // the result is read once the dialog has closed.
    RunDialog(EditGroupTemplate(), owner, EditGroupProc, reinterpret_cast<LPARAM>(&state));
    return state.saved;
}

} // namespace PlvDialogs
