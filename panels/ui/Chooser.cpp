// The small dialog that asks which group or collection something goes into: an existing name from
// the list or a new one typed into the same box.
#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Places.h"
#include "panels/Collections.h"

namespace PlvDialogs {

namespace {

constexpr int NamesId = 100;
constexpr int LabelId = 101;
// Both messages are posted by the dialog to itself, so their work runs only after the message
// being handled has finished.
constexpr UINT OpenListMessage = WM_APP + 1;
constexpr UINT UpdateOkMessage = WM_APP + 2;

} // namespace

// The request pointer arrives as the creation parameter and is kept in DWLP_USER. Until
// WM_INITDIALOG has stored it the pointer reads as null, which is why WM_COMMAND checks it first.
INT_PTR CALLBACK ChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* request = reinterpret_cast<ChooserRequest*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        request = reinterpret_cast<ChooserRequest*>(lParam);
        HWND names = GetDlgItem(dialog, NamesId);
        std::wstring label =
            request->groupMode ? request->labelText : PlvLang::Format(L"Add \"%1\" to:", request->itemName);
        SetDlgItemTextW(dialog, LabelId, label.c_str());
        if (request->groupMode) {
            for (const std::wstring& name : request->names)
                SendMessageW(names, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        } else {
            for (const Collection& collection : PlvCollections::ReadAll())
                SendMessageW(names, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(collection.name.c_str()));
        }
        // CB_GETCOUNT gives CB_ERR on failure, so only a real count of one or more makes the list
        // open by itself.
        LRESULT count = SendMessageW(names, CB_GETCOUNT, 0, 0);
        request->hasEntries = count != CB_ERR && count >= 1;
        EnableOkForText(dialog);
        // Posted: the list opens below the box only once the dialog has been moved to its place.
        if (request->hasEntries)
            PostMessageW(dialog, OpenListMessage, 0, 0);
        if (request->groupMode)
            SubclassForF5Combo(dialog);
        // FALSE is returned below because the focus is set here; TRUE would let the dialog manager
        // move it to its own default control.
        SetFocus(names);
        PlvPlaces::RestoreDialogPlace(dialog, L"addgroup");
        return FALSE;
    }
    case OpenListMessage: {
        HWND names = GetDlgItem(dialog, NamesId);
        // The list opens only over an empty box. Text typed before the posted message arrives is
        // left alone.
        if (GetWindowTextLengthW(names) == 0) {
            SendMessageW(names, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            SendMessageW(names, CB_SHOWDROPDOWN, TRUE, 0);
        }
        return TRUE;
    }
    case UpdateOkMessage:
        EnableOkForText(dialog);
        return TRUE;
    case WM_COMMAND:
        if (!request)
            return FALSE;
        switch (LOWORD(wParam)) {
        case NamesId:
            if (HIWORD(wParam) == CBN_EDITCHANGE)
                EnableOkForText(dialog);
            // The edit field takes the picked name only after this notification.
            else if (HIWORD(wParam) == CBN_SELCHANGE)
                PostMessageW(dialog, UpdateOkMessage, 0, 0);
            return TRUE;
        // OK has two meanings here: with the list open it only closes the list, otherwise it takes
        // the name and ends the dialog.
        case IDOK: {
            HWND names = GetDlgItem(dialog, NamesId);
            // Enter in an open list picks the highlighted name first; a second Enter ends.
            if (SendMessageW(names, CB_GETDROPPEDSTATE, 0, 0)) {
                SendMessageW(names, CB_SHOWDROPDOWN, FALSE, 0);
                EnableOkForText(dialog);
                return TRUE;
            }
            // An empty name keeps the dialog open, so IDOK is the result only when chosenName
            // holds text.
            request->chosenName = TrimmedWindowText(names);
            if (!request->chosenName.empty())
                EndDialog(dialog, IDOK);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// The 5 given to BeginTemplate has to match the number of AddControl calls below; change both
// together.
std::vector<WORD> ChooserTemplate(const wchar_t* caption, const wchar_t* okText, bool groupMode)
{
    std::vector<WORD> t;
    BeginTemplate(t, FixedStyle, 5, 230, 74, PlvLang::Translate(caption));
    AddControl(t, 0x50004080, 8, 8, 214, 10, LabelId, L"STATIC", L"");
    // This label must come directly before the combo box, because its & shortcut moves the focus
    // to the next control that can take it.
    AddControl(t, 0x50000000, 8, 26, 50, 10, 0xFFFF, L"STATIC",
               PlvLang::Translate(groupMode ? L"&Group name:" : L"&Collection name:"));
    // The height of a combo box includes its dropped list, so 24 + 120 may reach past the dialog's
    // 74 units.
    AddControl(t, 0x50210042, 60, 24, 162, 120, NamesId, L"COMBOBOX", L"");
    AddControl(t, 0x50010001, 118, 52, 50, 14, IDOK, L"BUTTON", PlvLang::Translate(okText));
    AddControl(t, 0x50010000, 172, 52, 50, 14, IDCANCEL, L"BUTTON", PlvLang::Translate(L"Cancel"));
    return t;
}

// Blocks until the dialog ends, so the caller's request outlives the pointer handed to
// ChooserProc. On cancel, failure or an empty name it returns false and leaves name as it was.
bool RunChooser(HWND owner, const wchar_t* caption, const wchar_t* okText, ChooserRequest& request,
                std::wstring& name)
{
    std::vector<WORD> t = ChooserTemplate(caption, okText, request.groupMode);
    if (RunDialog(t, owner, ChooserProc, reinterpret_cast<LPARAM>(&request)) != IDOK || request.chosenName.empty())
        return false;
    name = request.chosenName;
    return true;
}

// Passes no names and leaves groupMode at its default; outside group mode ChooserProc reads the
// collections itself while it is being set up.
bool ChooseCollection(HWND owner, const std::wstring& itemName, std::wstring& name)
{
    ChooserRequest request;
    request.itemName = itemName;
    return RunChooser(owner, L"Add to Collection", L"OK", request, name);
}

// Group mode makes ChooserProc show the caller's label and names instead of building them from an
// item name and the stored collections.
bool ChooseGroup(HWND owner, const wchar_t* caption, const std::wstring& label, const std::vector<std::wstring>& names,
                 std::wstring& name)
{
    ChooserRequest request;
    request.labelText = label;
    request.names = names;
    request.groupMode = true;
    return RunChooser(owner, caption, L"OK (F5)", request, name);
}

} // namespace PlvDialogs
