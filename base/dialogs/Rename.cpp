// The one small dialog that asks for a line of text, with the restoring of an original name.
#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Places.h"

#include <algorithm>
#include <cwctype>

namespace PlvDialogs {

namespace {

constexpr int EditId = 100;
constexpr int RestoreId = 101;

struct RenameRecord {
    std::wstring current;
    std::wstring text; // as read at OK
    bool restore = false;
    bool blanksAnswer = false; // the caller checks the text itself: blanks alone are an answer
};

void EnableOk(HWND dialog, const RenameRecord& record)
{
    if (record.blanksAnswer)
        EnableControl(GetDlgItem(dialog, IDOK), GetWindowTextLengthW(GetDlgItem(dialog, EditId)) > 0);
    else
        EnableOkForText(dialog);
}

std::wstring WindowText(HWND window)
{
    int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

INT_PTR CALLBACK RenameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* record = reinterpret_cast<RenameRecord*>(lParam);
        HWND edit = GetDlgItem(dialog, EditId);
        SetWindowTextW(edit, record->current.c_str());
        // Setting an empty text over an empty field need not report a change.
        EnableOk(dialog, *record);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SetFocus(edit);
        PlvPlaces::RestoreDialogPlace(dialog, L"name");
        return FALSE;
    }
    case WM_COMMAND: {
        auto* record = reinterpret_cast<RenameRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (!record)
            return FALSE;
        switch (LOWORD(wParam)) {
        case EditId:
            // A name of blanks only would show as nothing at all: OK waits for a visible character
            // (an address, checked by its caller, takes any text).
            if (HIWORD(wParam) == EN_CHANGE)
                EnableOk(dialog, *record);
            return TRUE;
        case IDOK:
            record->text = WindowText(GetDlgItem(dialog, EditId));
            EndDialog(dialog, IDOK);
            return TRUE;
        case RestoreId:
            record->restore = true;
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

// The same white space that TrimmedWindowText takes away, so OK and the result agree.
bool IsBlank(const std::wstring& text)
{
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return std::iswspace(c) != 0; });
}

} // namespace

bool ShowsOriginalName(const std::wstring& current, const wchar_t* original)
{
    return original && *original && current != original;
}

std::vector<WORD> RenameTemplate(const wchar_t* title, const wchar_t* prompt, const std::wstring& original)
{
    bool wide = !original.empty();
    int width = wide ? 260 : 220, inner = width - 16, buttonsY = wide ? 54 : 40;
    std::vector<WORD> t;
    BeginTemplate(t, FixedStyle, wide ? 6 : 4, width, wide ? 76 : 62, PlvLang::Translate(title));
    AddControl(t, 0, 8, 8, inner, 10, 0xFFFF, L"STATIC", PlvLang::Translate(prompt));
    AddControl(t, EditStyle, 8, 20, inner, 12, EditId, L"EDIT", L"");
    if (wide) {
        // SS_NOPREFIX: an "&" in a name is shown, not taken as a mark; a long name ends in "...".
        AddControl(t, SS_ENDELLIPSIS | SS_NOPREFIX, 8, 36, inner, 10, 0xFFFF, L"STATIC",
                   PlvLang::Format(L"Original name: %1", original).c_str());
        AddControl(t, WS_TABSTOP, 8, 54, 104, 14, RestoreId, L"BUTTON", PlvLang::Translate(L"Restore &Original Name"));
    }
    AddControl(t, WS_TABSTOP | BS_DEFPUSHBUTTON, width - 112, buttonsY, 50, 14, IDOK, L"BUTTON",
               PlvLang::Translate(L"OK"));
    AddControl(t, WS_TABSTOP, width - 58, buttonsY, 50, 14, IDCANCEL, L"BUTTON", PlvLang::Translate(L"Cancel"));
    return t;
}

bool AskTextDialog(HWND owner, const wchar_t* title, const wchar_t* prompt, const std::wstring& current,
                   std::wstring& answer)
{
    RenameRecord record;
    record.current = current;
    record.blanksAnswer = true;
    std::vector<WORD> t = RenameTemplate(title, prompt, std::wstring());
    if (RunDialog(t, owner, RenameProc, reinterpret_cast<LPARAM>(&record)) != IDOK)
        return false;
    if (record.text.empty() || record.text == current)
        return false;
    answer = record.text;
    return true;
}

bool RenameDialog(HWND owner, const wchar_t* title, const wchar_t* prompt, const std::wstring& current,
                  std::wstring& newName, const wchar_t* original, bool* restored)
{
    if (restored)
        *restored = false;
    bool showsOriginal = ShowsOriginalName(current, original);
    RenameRecord record;
    record.current = current;
    std::vector<WORD> t = RenameTemplate(title, prompt, showsOriginal ? std::wstring(original) : std::wstring());
    if (RunDialog(t, owner, RenameProc, reinterpret_cast<LPARAM>(&record)) != IDOK)
        return false;
    if (record.restore && showsOriginal) {
        newName = original;
        if (restored)
            *restored = true;
        return true;
    }
    // Blanks kept around a name are the user's choice; blanks alone are no name.
    if (IsBlank(record.text) || record.text == current)
        return false;
    newName = record.text;
    return true;
}

} // namespace PlvDialogs
