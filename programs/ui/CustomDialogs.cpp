// The hidden entries dialog and the entry properties dialog.
#include "programs/ui/CustomDialogs.h"

#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Places.h"
#include "programs/Custom.h"

#include <algorithm>

namespace PlvCustom {

namespace {

constexpr int ListId = 100;
constexpr int UnhideId = 101;
constexpr int UnhideAllId = 102;
constexpr int WindowsPropertiesId = 107;
constexpr DWORD ReadOnlyEditStyle = 0x50810880;

} // namespace

// The 5 equals the number of controls added below (label, list, three buttons); keep the two in
// step. The ids given here are the ones that FillHiddenList and HiddenDialogProc look up.
std::vector<WORD> HiddenTemplate()
{
    std::vector<WORD> t;
    PlvDialogs::BeginTemplate(t, PlvDialogs::FixedStyle, 5, 260, 170, PlvLang::Translate(L"Hidden Items"));
    PlvDialogs::AddControl(t, 0x50000000, 8, 8, 244, 10, 0xFFFF, L"STATIC",
                           PlvLang::Translate(L"Programs entries hidden from PLV (nothing was deleted):"));
    PlvDialogs::AddControl(t, 0x50B10100, 8, 21, 244, 119, ListId, L"LISTBOX", L"");
    PlvDialogs::AddControl(t, 0x50010000, 8, 148, 56, 14, UnhideId, L"BUTTON", PlvLang::Translate(L"&Unhide"));
    PlvDialogs::AddControl(t, 0x50010000, 68, 148, 56, 14, UnhideAllId, L"BUTTON", PlvLang::Translate(L"Unhide &All"));
    // Close carries IDCANCEL, so the button, Escape and the title bar's close box all arrive as
    // the same command.
    PlvDialogs::AddControl(t, 0x50010001, 196, 148, 56, 14, IDCANCEL, L"BUTTON", PlvLang::Translate(L"Close"));
    return t;
}

void FillHiddenList(HWND dialog)
{
    HWND list = GetDlgItem(dialog, ListId);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    std::vector<std::wstring> keys = ReadHidden();
    // The comparison ignores case, and the stable sort leaves keys that differ only in case in the
    // order ReadHidden gave them.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) < 0; });
    for (const std::wstring& key : keys)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(key.c_str()));
    // A line is selected after each refill, so Unhide can be pressed repeatedly without choosing
    // again.
    if (!keys.empty())
        SendMessageW(list, LB_SETCURSEL, 0, 0);
    PlvDialogs::EnableControl(GetDlgItem(dialog, UnhideId), !keys.empty());
    PlvDialogs::EnableControl(GetDlgItem(dialog, UnhideAllId), !keys.empty());
}

void ShowNotSaved(HWND dialog)
{
    MessageBoxW(dialog, PlvLang::Translate(L"The change could not be saved in the registry; nothing was changed."),
                PlvLang::Translate(L"Hidden Items"), MB_OK | MB_ICONWARNING);
}

// Unhide and Unhide All are carried out and stored at once, each followed by a refill. Closing
// therefore has nothing to confirm or undo, and IDOK and IDCANCEL are treated alike.
INT_PTR CALLBACK HiddenDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        FillHiddenList(dialog);
        PlvPlaces::RestoreDialogPlace(dialog, L"hidden");
        // TRUE lets Windows set the initial focus; PropertiesDialogProc sets its own and returns
        // FALSE.
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        case UnhideId: {
            HWND list = GetDlgItem(dialog, ListId);
            LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
            // LB_ERR means that no line is selected: the command counts as handled and nothing
            // changes.
            if (selected == LB_ERR)
                return TRUE;
            LRESULT length = SendMessageW(list, LB_GETTEXTLEN, selected, 0);
            if (length == LB_ERR)
                return TRUE;
            // LB_GETTEXT also writes a terminating NUL, which LB_GETTEXTLEN does not count. A key
            // of 8 characters gets a buffer of 9, and the resize to the returned 8 drops the NUL
            // again, so that Unhide gets the bare key.
            std::wstring key(static_cast<size_t>(length) + 1, L'\0');
            key.resize(static_cast<size_t>(SendMessageW(list, LB_GETTEXT, selected, reinterpret_cast<LPARAM>(key.data()))));
            if (!Unhide(key))
                ShowNotSaved(dialog);
            // Refilled from the registry either way: the list shows what it holds.
            FillHiddenList(dialog);
            return TRUE;
        }
        case UnhideAllId:
            if (!UnhideAll())
                ShowNotSaved(dialog);
            FillHiddenList(dialog);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

void HiddenDialog(HWND owner)
{
    // The result is not needed, since the dialog procedure has already stored each change.
    PlvDialogs::RunDialog(HiddenTemplate(), owner, HiddenDialogProc, 0);
}

// The 15 given to BeginTemplate is the number of controls: five labels, five fields, two check
// boxes and three buttons. The fields have the ids 100 to 104 and the check boxes 105 and 106;
// PropertiesDialogProc uses the same numbers.
std::vector<WORD> PropertiesTemplate()
{
    static const wchar_t* const labels[] = {L"&Name shown by PLV:", L"File:", L"Target:", L"Arguments:", L"Start in:"};
    std::vector<WORD> t;
    PlvDialogs::BeginTemplate(t, PlvDialogs::FixedStyle, 15, 320, 158, PlvLang::Translate(L"Start Menu Properties"));
    // Each row lies 16 units below the one before, and its field gets the id 100 + i. For Target,
    // i is 2: label at 42, field at 40, id 102. A new label in the middle would shift the ids
    // after it.
    for (int i = 0; i < 5; i++) {
        // The label must come directly before its field: the key marked with & in a static text
        // moves the focus to the next control that can take it.
        PlvDialogs::AddControl(t, 0x50000000, 8, 10 + 16 * i, 86, 10, 0xFFFF, L"STATIC", PlvLang::Translate(labels[i]));
        PlvDialogs::AddControl(t, i == 0 ? 0x50810080 : ReadOnlyEditStyle, 98, 8 + 16 * i, 214, 12,
                               static_cast<WORD>(100 + i), L"EDIT", L"");
    }
    PlvDialogs::AddControl(t, 0x50010003, 98, 92, 150, 10, 105, L"BUTTON", PlvLang::Translate(L"Start by &default"));
    PlvDialogs::AddControl(t, 0x50010003, 98, 106, 150, 10, 106, L"BUTTON", PlvLang::Translate(L"&Hidden from PLV"));
    PlvDialogs::AddControl(t, 0x50010000, 8, 136, 84, 14, WindowsPropertiesId, L"BUTTON",
                           PlvLang::Translate(L"&Windows Properties..."));
    PlvDialogs::AddControl(t, 0x50010001, 204, 136, 52, 14, IDOK, L"BUTTON", PlvLang::Translate(L"OK"));
    PlvDialogs::AddControl(t, 0x50010000, 260, 136, 52, 14, IDCANCEL, L"BUTTON", PlvLang::Translate(L"Cancel"));
    return t;
}

// Fills the controls from the caller's EntryProperties and writes back only on OK, so that after
// any other ending the record is as the caller made it. The code passed to EndDialog tells
// PropertiesDialog which way the dialog was left.
INT_PTR CALLBACK PropertiesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* entry = reinterpret_cast<EntryProperties*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        // Only the address is kept, for the messages that follow; the record stays the caller's
        // and must outlive the dialog.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        entry = reinterpret_cast<EntryProperties*>(lParam);
        SetDlgItemTextW(dialog, 100, entry->shownName.c_str());
        SetDlgItemTextW(dialog, 101, entry->file.c_str());
        SetDlgItemTextW(dialog, 102, entry->isShortcut ? entry->target.c_str() : PlvLang::Translate(L"(not a shortcut)"));
        SetDlgItemTextW(dialog, 103, entry->arguments.c_str());
        SetDlgItemTextW(dialog, 104, entry->startIn.c_str());
        CheckDlgButton(dialog, 105, entry->startByDefault ? BST_CHECKED : BST_UNCHECKED);
        // A disabled box keeps its check mark, so OK reads back the state the record came with
        // when the caller does not allow a change.
        EnableWindow(GetDlgItem(dialog, 105), entry->canStartByDefault);
        CheckDlgButton(dialog, 106, entry->hidden ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(GetDlgItem(dialog, 106), entry->canHide);
        HWND name = GetDlgItem(dialog, 100);
        // The whole name is selected, so typing replaces it.
        SendMessageW(name, EM_SETSEL, 0, -1);
        SetFocus(name);
        PlvPlaces::RestoreDialogPlace(dialog, L"properties");
        // FALSE because the focus was set above; with TRUE Windows would move it to its own
        // choice.
        return FALSE;
    }
    case WM_COMMAND:
        // Commands that arrive before WM_INITDIALOG has stored the record find a null pointer
        // here.
        if (!entry)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK:
            // The record must be complete before the dialog ends, as the caller reads it as soon
            // as it sees 1.
            entry->shownName = PlvDialogs::TrimmedWindowText(GetDlgItem(dialog, 100));
            entry->startByDefault = IsDlgButtonChecked(dialog, 105) == BST_CHECKED;
            entry->hidden = IsDlgButtonChecked(dialog, 106) == BST_CHECKED;
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case WindowsPropertiesId:
            // Whatever was typed or checked is dropped here: 2 only asks the caller for the
            // Windows properties.
            EndDialog(dialog, 2);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

int PropertiesDialog(HWND owner, EntryProperties& entry)
{
    // A dialog that could not be shown (-1) counts as cancelled: nothing is to be carried out.
    INT_PTR result = PlvDialogs::RunDialog(PropertiesTemplate(), owner, PropertiesDialogProc,
                                           reinterpret_cast<LPARAM>(&entry));
    return result == 1 || result == 2 ? static_cast<int>(result) : 0;
}

} // namespace PlvCustom
