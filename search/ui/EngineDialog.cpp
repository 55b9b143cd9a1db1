// The dialog in which the user picks the engine that Shift+Enter searches the web with.
#include "search/WebSearch.h"

#include "base/App.h"
#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Places.h"

namespace PlvWebSearch {

namespace {

inline constexpr int ListId = 100;
inline constexpr int PreviewId = 101;

std::vector<WORD> EngineTemplate()
{
    std::vector<WORD> t;
    PlvDialogs::BeginTemplate(t, PlvDialogs::FixedStyle, 5, 230, 148, PlvLang::Translate(L"Default Search Engine"));
    PlvDialogs::AddControl(t, 0, 8, 8, 214, 10, static_cast<WORD>(-1), L"STATIC",
                           PlvLang::Translate(L"Shift + Enter in the search box searches the web with:"));
    // Without LBS_SORT the list keeps the order of insertion, so a list position is an engine
    // index; sorting it would save the wrong engine. LBS_NOTIFY is what makes the list report
    // selection changes and double clicks.
    PlvDialogs::AddControl(t, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 8, 20, 214, 84, ListId, L"LISTBOX",
                           L"");
    // SS_NOPREFIX shows an ampersand in an address as it is instead of underlining the next
    // character.
    PlvDialogs::AddControl(t, SS_NOPREFIX | SS_ENDELLIPSIS, 8, 108, 214, 10, PreviewId, L"STATIC", L"");
    PlvDialogs::AddControl(t, BS_DEFPUSHBUTTON | WS_TABSTOP, 118, 126, 50, 14, IDOK, L"BUTTON",
                           PlvLang::Translate(L"OK"));
    PlvDialogs::AddControl(t, WS_TABSTOP, 172, 126, 50, 14, IDCANCEL, L"BUTTON", PlvLang::Translate(L"Cancel"));
    return t;
}

// Adds 1000 to the index to keep a choice apart from IDCANCEL, which is 2, and from the -1 of a
// failed dialog: index 3 ends the dialog with 1003. With nothing selected the dialog stays open.
void EndWithSelection(HWND dialog)
{
    LRESULT selected = SendDlgItemMessageW(dialog, ListId, LB_GETCURSEL, 0, 0);
    if (selected != LB_ERR)
        EndDialog(dialog, 1000 + selected);
}

} // namespace

void ShowPreview(HWND dialog)
{
    LRESULT selected = SendDlgItemMessageW(dialog, ListId, LB_GETCURSEL, 0, 0);
    std::wstring line;
    if (selected != LB_ERR)
        line = PlvLang::Format(L"Opens: %1<the text>", EngineUrl(static_cast<int32_t>(selected)));
    SetDlgItemTextW(dialog, PreviewId, line.c_str());
    EnableWindow(GetDlgItem(dialog, IDOK), selected != LB_ERR);
}

// Enter reaches the IDOK case through the default button, and Esc arrives as IDCANCEL.
INT_PTR CALLBACK EngineDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        HWND list = GetDlgItem(dialog, ListId);
        for (int32_t i = 0; i < EngineCount(); ++i)
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(EngineName(i).c_str()));
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(CurrentEngine()), 0);
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the first preview has to be asked for here.
        ShowPreview(dialog);
        SetFocus(list);
        PlvPlaces::RestoreDialogPlace(dialog, L"websearch");
        // FALSE tells the dialog manager that the focus was set here; TRUE would let it choose the
        // control.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ListId:
            if (HIWORD(wParam) == LBN_SELCHANGE)
                ShowPreview(dialog);
            else if (HIWORD(wParam) == LBN_DBLCLK)
                EndWithSelection(dialog);
            return TRUE;
        case IDOK:
            EndWithSelection(dialog);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// Saves only after the dialog has closed. A cancel returns false silently, a failed save returns
// false after a message, so the caller need not report either.
bool ChooseEngineDialog(HWND owner)
{
    INT_PTR result = PlvDialogs::RunDialog(EngineTemplate(), owner, EngineDialogProc, 0);
    if (result < 1000)
        return false;
    if (!SaveEngine(static_cast<int32_t>(result - 1000))) {
        MessageBoxW(owner, PlvLang::Translate(L"The search engine could not be saved in the registry; nothing was changed."),
                    PlvApp::ProductName, MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

} // namespace PlvWebSearch
