// The way out to Task Scheduler's console, or to a task manager of the user's own, after a task
// was made.
#include "integration/Schedule.h"

#include "base/dialogs/Dialogs.h"
#include "base/Handles.h"
#include "base/Lang.h"
#include "base/Places.h"
#include "base/Registry.h"
#include "base/Screen.h"
#include "base/Settings.h"

#include <shellapi.h>

namespace PlvSchedule {

namespace {

// While this is empty, Open goes to ShellExecuteW; once set, it takes over every start made here.
ShellOpener opener;
std::wstring programFolderForTests;

constexpr wchar_t Title[] = L"TAVIK Start Menu";
constexpr wchar_t Console[] = L"taskschd.msc";
constexpr int QuestionId = 200, CheckId = 201, PathId = 202, BrowseId = 203;

// The result follows ShellExecuteW's scale, where a value above 32 means started. A replacement
// opener has to answer on the same scale, because StartCustomManager compares with 32.
INT_PTR Open(HWND owner, const std::wstring& file, const std::wstring& folder)
{
    if (opener)
        return opener(owner, file, folder);
    return reinterpret_cast<INT_PTR>(ShellExecuteW(owner, L"open", file.c_str(), nullptr,
                                                   folder.empty() ? nullptr : folder.c_str(), SW_SHOWNORMAL));
}

// An empty result means the path could not be had, and CustomManagerAvailable then answers no.
std::wstring ProgramFolder()
{
    if (!programFolderForTests.empty())
        return programFolderForTests;
    wchar_t path[520];
    const DWORD length = GetModuleFileNameW(nullptr, path, 520);
    // A path too long for the buffer is cut and reported as 520, so 519 characters is the longest
    // that counts as whole.
    if (length == 0 || length > 519)
        return {};
    return FolderOf(std::wstring(path, length));
}

std::wstring TextOf(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    // The extra character is room for the terminator. For "abc" the buffer holds 4, GetWindowTextW
    // returns 3, and the resize drops the terminator again.
    std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

HWND AddChild(HWND dialog, const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int cx, int cy, int id)
{
    // The wstring makes this a comparison of text, not of pointers. For a child window the menu
    // parameter carries the control id.
    return CreateWindowExW(cls == std::wstring(L"EDIT") ? WS_EX_CLIENTEDGE : 0, cls, text, WS_CHILD | WS_VISIBLE | style,
                           x, y, cx, cy, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// Runs at set-up and after each click on the check box, so the path box and its button are enabled
// only while it is ticked. The typed path stays in the disabled box.
void FollowCheck(HWND dialog)
{
    const bool on = IsDlgButtonChecked(dialog, CheckId) == BST_CHECKED;
    PlvDialogs::EnableControl(GetDlgItem(dialog, PathId), on);
    PlvDialogs::EnableControl(GetDlgItem(dialog, BrowseId), on);
}

void Browse(HWND dialog)
{
    // Needs COM initialised on this thread; without it the creation fails and the click does
    // nothing.
    PlvApp::ComPtr<IFileOpenDialog> picker;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&picker.p))) ||
        !picker)
        return;
    FILEOPENDIALOGOPTIONS options = 0;
    picker->GetOptions(&options);
    // Added to the picker's own defaults. FOS_NODEREFERENCELINKS gives back a chosen .lnk itself
    // instead of its target, and FOS_NOCHANGEDIR leaves the process's current folder alone.
    picker->SetOptions(options | FOS_NOCHANGEDIR | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST |
                       FOS_NODEREFERENCELINKS);
    picker->SetTitle(PlvLang::Translate(L"Custom task manager shortcut"));
    const COMDLG_FILTERSPEC types[] = {
        {PlvLang::Translate(L"Programs and shortcuts (*.exe;*.lnk;*.vbs;*.cmd;*.bat)"), L"*.exe;*.lnk;*.vbs;*.cmd;*.bat"},
        {PlvLang::Translate(L"All files (*.*)"), L"*.*"}};
    picker->SetFileTypes(2, types);
    if (FAILED(PlvDialogs::ShowPicker(picker.p, dialog, L"CustomTaskManager")))
        return;
    PlvApp::ComPtr<IShellItem> item;
    if (FAILED(picker->GetResult(&item.p)) || !item)
        return;
    const std::wstring path = PlvDialogs::FileSystemPath(item.p);
    if (!path.empty())
        SetDlgItemTextW(dialog, PathId, path.c_str());
}

void Initialise(HWND dialog, OpenQuestion& question)
{
    // Later messages find the question through this pointer. It belongs to the caller and has to
    // outlive the dialog.
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&question));
    SetWindowTextW(dialog, question.title.c_str());
    UINT dpi = GetDpiForWindow(dialog);
    if (dpi == 0)
        dpi = GetDpiForSystem();
    const int d = static_cast<int>(dpi);
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        question.font = CreateFontIndirectW(&metrics.lfMessageFont);
    auto s = [d](int pixels) { return PlvScreen::Scale(pixels, d); };
    const int width = s(480), margin = s(12), button = s(84), buttonHeight = s(24);

    // DT_CALCRECT draws nothing: it wraps the text to the given width (480 - 2 * 12 = 456 before
    // scaling) and moves the bottom down to fit. DT_NOPREFIX matches the label's SS_NOPREFIX, so
    // an ampersand measures as it is shown.
    RECT measure = {0, 0, width - 2 * margin, 0};
    HDC dc = GetDC(dialog);
    HGDIOBJ old = dc && question.font ? SelectObject(dc, question.font) : nullptr;
    if (dc)
        DrawTextW(dc, question.text.c_str(), -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    // The font must not stay selected in a device context, since it is deleted later.
    if (old)
        SelectObject(dc, old);
    if (dc)
        ReleaseDC(dialog, dc);
    const int textHeight = measure.bottom - measure.top;

    // From here y is the top of the next row; after the last row and margin it is the height of
    // the client area.
    int y = margin;
    AddChild(dialog, L"STATIC", question.text.c_str(), SS_NOPREFIX, margin, y, width - 2 * margin, textHeight, QuestionId);
    y += textHeight + s(14);
    AddChild(dialog, L"BUTTON", PlvLang::Translate(L"Use a custom task manager shortcut"), BS_AUTOCHECKBOX | WS_TABSTOP,
             margin, y, width - 2 * margin, s(20), CheckId);
    y += s(20) + s(4);
    const int editHeight = s(22);
    // Before scaling the box runs from 32 to 376 (480 - 24 - 112 = 344 wide) and the button starts
    // at 384, which leaves a gap of 8. The button is 2 taller than the box, so it starts 1 higher
    // to sit centred on it.
    AddChild(dialog, L"EDIT", question.customPath.c_str(), ES_AUTOHSCROLL | WS_TABSTOP, margin + s(20), y,
             width - 2 * margin - s(112), editHeight, PathId);
    AddChild(dialog, L"BUTTON", PlvLang::Translate(L"Browse..."), WS_TABSTOP, width - margin - button,
             y + (editHeight - buttonHeight) / 2, button, buttonHeight, BrowseId);
    y += editHeight + s(18);
    AddChild(dialog, L"BUTTON", PlvLang::Translate(L"&Yes"), BS_DEFPUSHBUTTON | WS_TABSTOP,
             width - 2 * button - margin - s(8), y, button, buttonHeight, IDYES);
    AddChild(dialog, L"BUTTON", PlvLang::Translate(L"&No"), WS_TABSTOP, width - margin - button, y, button,
             buttonHeight, IDNO);
    y += buttonHeight + margin;

    // Reaches only children that exist already, so it comes after the last AddChild.
    if (question.font)
        EnumChildWindows(dialog, SetChildFont, reinterpret_cast<LPARAM>(question.font));
    CheckDlgButton(dialog, CheckId, question.useCustom ? BST_CHECKED : BST_UNCHECKED);
    FollowCheck(dialog);

    // Turns the client size into the outer size at this DPI. Left and top can come out negative,
    // hence the differences below.
    RECT frame = {0, 0, width, y};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)), dpi);
    const int frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;
    RECT over = {};
    HWND owner = GetWindow(dialog, GW_OWNER);
    // Without a usable owner the dialog is centred in the work area of the primary monitor.
    if (!owner || !GetWindowRect(owner, &over))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &over, 0);
    SetWindowPos(dialog, nullptr, over.left + (over.right - over.left - frameWidth) / 2,
                 over.top + (over.bottom - over.top - frameHeight) / 2, frameWidth, frameHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Has to follow the centring, which would overwrite any place set here.
    PlvPlaces::RestoreDialogPlace(dialog, L"schedulemenu");
    SetFocus(GetDlgItem(dialog, IDYES));
}

} // namespace

// An empty function brings ShellExecuteW back.
void SetShellOpenerForTests(ShellOpener replacement) { opener = std::move(replacement); }

// An empty string brings back the folder of the running program.
void SetProgramFolderForTests(const std::wstring& folder) { programFolderForTests = folder; }

BOOL CALLBACK SetChildFont(HWND child, LPARAM font)
{
    // Returning FALSE from here would end the enumeration and leave the remaining controls without
    // the font.
    SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    return TRUE;
}

INT_PTR CALLBACK OpenQuestionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored it; some messages arrive before that, so the other cases
    // check it.
    auto* question = reinterpret_cast<OpenQuestion*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG:
        Initialise(dialog, *reinterpret_cast<OpenQuestion*>(lParam));
        return FALSE; // the focus is set
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case CheckId:
            FollowCheck(dialog);
            return TRUE;
        case BrowseId:
            Browse(dialog);
            return TRUE;
        case IDYES:
        case IDNO:
        // Esc and the close box arrive as IDCANCEL and count as No.
        case IDCANCEL:
            if (question) {
                // Read while the controls still exist, and for No as well, because the caller
                // saves the choice whatever the answer.
                question->useCustom = IsDlgButtonChecked(dialog, CheckId) == BST_CHECKED;
                question->customPath = TextOf(GetDlgItem(dialog, PathId));
            }
            EndDialog(dialog, LOWORD(wParam) == IDYES ? IDYES : IDNO);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_DESTROY:
        if (question && question->font) {
            DeleteObject(question->font);
            question->font = nullptr;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void OpenStandardTaskScheduler() { Open(nullptr, Console, {}); }

// Looks beside the program for a file with exactly this name and no extension; a folder of that
// name does not count. The file is only a switch for the longer question and is not opened.
bool CustomManagerAvailable()
{
    const std::wstring folder = ProgramFolder();
    if (folder.empty())
        return false;
    const DWORD attributes = GetFileAttributesW((folder + L"\\Custom Task Manager").c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// True only when the custom manager started. On false the user has been told and the standard
// console has been requested, so a caller needs no fallback of its own.
bool StartCustomManager(HWND owner, const std::wstring& path)
{
    if (owner && !IsWindow(owner))
        owner = nullptr;
    const bool present = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (present && Open(owner, path, FolderOf(path)) > 32)
        return true;
    // The extra line appears only for an absent file; one that exists but would not start is named
    // without it.
    const std::wstring missing = present ? std::wstring() : PlvLang::Translate(L"\n\n(the file does not exist)");
    MessageBoxW(owner,
                PlvLang::Format(L"The custom task manager could not be started:\n\n%1%2\n\nOpening the standard Task "
                                L"Scheduler instead.",
                                path, missing)
                    .c_str(),
                Title, MB_ICONWARNING);
    Open(nullptr, Console, {});
    return false;
}

void OfferToOpenTaskScheduler(HWND owner, const std::wstring& text)
{
    if (!CustomManagerAvailable()) {
        if (MessageBoxW(owner, text.c_str(), Title, MB_ICONINFORMATION | MB_YESNO) == IDYES)
            OpenStandardTaskScheduler();
        return;
    }
    OpenQuestion question;
    question.text = text;
    question.title = Title;
    DWORD enabled = 0;
    // The value counts only if it could be read, so an absent setting leaves the box unticked.
    question.useCustom = PlvSettings::ReadDword(PlvSettings::ProgramKey, L"CustomTaskManagerEnabled", enabled) && enabled;
    if (!PlvRegistry::ReadString(PlvSettings::ProgramKey, L"CustomTaskManagerPath", question.customPath))
        question.customPath.clear();

    std::vector<WORD> t;
    // The size here is provisional; Initialise sets the real one after measuring the text.
    PlvDialogs::BeginBareTemplate(t, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 200, 80, Title);
    const INT_PTR answer = PlvDialogs::RunDialog(t, owner, OpenQuestionProc, reinterpret_cast<LPARAM>(&question));

    // Saved before the answer is looked at, so No keeps a changed tick or path too.
    const DWORD on = question.useCustom ? 1 : 0;
    (void)PlvSettings::WriteDword(PlvSettings::ProgramKey, L"CustomTaskManagerEnabled", on);
    // The size is in bytes and includes the terminator: 8 characters give (8 + 1) * 2 = 18.
    RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, L"CustomTaskManagerPath", REG_SZ,
                    question.customPath.c_str(), static_cast<DWORD>((question.customPath.size() + 1) * sizeof(wchar_t)));
    if (answer != IDYES)
        return;
    // A tick with an empty path falls back to the console and warns first; no tick opens the
    // console without a message.
    const std::wstring target = question.useCustom && !question.customPath.empty() ? question.customPath : Console;
    if (target == Console) {
        if (question.useCustom)
            MessageBoxW(owner, PlvLang::Translate(L"No custom task manager is set.\n\nOpening the standard Task Scheduler instead."),
                        Title, MB_ICONWARNING);
        OpenStandardTaskScheduler();
        return;
    }
    StartCustomManager(owner, target);
}

} // namespace PlvSchedule
