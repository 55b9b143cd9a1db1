// The in-memory dialog template and the control helpers every dialog shares.
#include "base/dialogs/Dialogs.h"

#include <commctrl.h>

#include <algorithm>
#include <cwctype>

namespace PlvDialogs {

// A null text counts as an empty one and leaves just the 0 word. That word is what ends a string
// in a template, so it may not be left out.
void AppendText(std::vector<WORD>& t, const wchar_t* text)
{
    for (const wchar_t* p = text; p && *p; p++)
        t.push_back(static_cast<WORD>(*p));
    t.push_back(0);
}

namespace {

void AppendDword(std::vector<WORD>& t, DWORD value)
{
    // Low word first, as a DWORD lies in memory on Windows, because the finished vector is read as
    // a raw block.
    t.push_back(LOWORD(value));
    t.push_back(HIWORD(value));
}

// Writes the fields in the fixed order of a DLGTEMPLATE: style, extended style, control count,
// position, size, then menu, class and title. Windows finds each one by its place alone, so no
// word may be added, dropped or moved.
void AppendHeader(std::vector<WORD>& t, DWORD style, WORD count, int cx, int cy, const wchar_t* title)
{
    AppendDword(t, style);
    AppendDword(t, 0);
    t.push_back(count);
    // The position, x and then y, is 0 for both.
    t.push_back(0);
    t.push_back(0);
    t.push_back(static_cast<WORD>(static_cast<short>(cx)));
    t.push_back(static_cast<WORD>(static_cast<short>(cy)));
    t.push_back(0); // no menu
    t.push_back(0); // the standard dialog class
    AppendText(t, title);
}

} // namespace

void AddControl(std::vector<WORD>& t, DWORD style, int x, int y, int cx, int cy, WORD id, const wchar_t* cls,
                const wchar_t* text)
{
    // Each item starts on a 4-byte boundary of the block (the heap block itself is aligned).
    if (t.size() % 2 != 0)
        t.push_back(0);
    AppendDword(t, style | WS_CHILD | WS_VISIBLE);
    AppendDword(t, 0);
    for (int value : {x, y, cx, cy})
        t.push_back(static_cast<WORD>(static_cast<short>(value)));
    t.push_back(id);
    // The class goes in by name, as a string, so any registered window class can be used here.
    AppendText(t, cls);
    AppendText(t, text);
    t.push_back(0); // no creation data
}

void BeginTemplate(std::vector<WORD>& t, DWORD style, WORD count, int cx, int cy, const wchar_t* title)
{
    // Clearing first lets a vector be used again, and it means that controls can only be added
    // after this call. Their number must match count, since Windows reads that many items.
    t.clear();
    AppendHeader(t, style, count, cx, cy, title);
    // Windows looks for the point size and face name only when the style has DS_SETFONT, which
    // both FixedStyle and SizableStyle contain. With a style lacking it, these words would be read
    // as the start of the first control.
    t.push_back(9);
    AppendText(t, L"Segoe UI");
}

void BeginBareTemplate(std::vector<WORD>& t, DWORD style, int cx, int cy, const wchar_t* title)
{
    t.clear();
    AppendHeader(t, style & ~static_cast<DWORD>(DS_SETFONT), 0, cx, cy, title);
}

INT_PTR RunDialog(const std::vector<WORD>& t, HWND owner, DLGPROC procedure, LPARAM parameter)
{
    // An empty vector has no header for Windows to read.
    if (t.empty())
        return -1;
    // The call returns only once the dialog has closed, so the template and whatever parameter
    // points to need only outlive this call.
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(t.data()), owner,
                                   procedure, parameter);
}

void EnableControl(HWND control, bool enable)
{
    if (!control)
        return;
    HWND focus = GetFocus();
    bool holdsFocus = focus && (focus == control || IsChild(control, focus));
    // Enabling, disabling again, or disabling a control without the focus leaves the focus alone,
    // so a plain EnableWindow is enough.
    if (enable || !IsWindowEnabled(control) || !holdsFocus) {
        EnableWindow(control, enable);
        return;
    }
    // A disabled window keeps the focus it had and the keyboard goes dead: hand it on first.
    HWND root = GetAncestor(control, GA_ROOT);
    HWND next = root ? GetNextDlgTabItem(root, control, FALSE) : nullptr;
    // With no other tab item the search can come back to the control itself or to something inside
    // it. Focus there would end up in the window about to be disabled, so it counts as nothing
    // found.
    if (next && (next == control || IsChild(control, next)))
        next = nullptr;
    if (next) {
        wchar_t cls[16] = {};
        GetClassNameW(root, cls, 16);
        // "#32770" is the class of the system's dialog boxes, and they understand WM_NEXTDLGCTL;
        // TRUE says that wParam is a window handle. Any other root window just gets a plain
        // SetFocus.
        if (lstrcmpW(cls, L"#32770") == 0)
            SendMessageW(root, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
        else
            SetFocus(next);
        EnableWindow(control, FALSE);
        return;
    }
    EnableWindow(control, FALSE);
    SetFocus(root);
}

std::wstring TrimmedWindowText(HWND window)
{
    int length = window ? GetWindowTextLengthW(window) : 0;
    if (length <= 0)
        return {};
    // GetWindowTextW also writes a terminating zero, hence one character more. The announced
    // length may be larger than the real one, so the string is cut to the count actually copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    size_t begin = 0, end = text.size();
    while (begin < end && std::iswspace(text[begin]))
        begin++;
    while (end > begin && std::iswspace(text[end - 1]))
        end--;
    return text.substr(begin, end - begin);
}

void EnableOkForText(HWND dialog)
{
    // A missing control 100 reads as blank and so disables OK. Going through EnableControl matters
    // when OK itself has the focus at that moment.
    EnableControl(GetDlgItem(dialog, IDOK), !TrimmedWindowText(GetDlgItem(dialog, 100)).empty());
}

namespace {

// A first F5 presses OK when OK can be pressed; true when the key was a first press.
bool PressOkForF5(HWND dialog, LPARAM lParam, bool closeCombo)
{
    // Bit 30 of a key message's lParam is set when the key was already down, which marks the
    // repeats of a held key.
    if (lParam & (1 << 30))
        return false;
    HWND ok = GetDlgItem(dialog, IDOK);
    if (ok && IsWindowEnabled(ok)) {
        // The list is closed before the command is sent, so it is not left open while the dialog
        // handles OK.
        if (closeCombo)
            SendDlgItemMessageW(dialog, 100, CB_SHOWDROPDOWN, FALSE, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
    }
    // Also true when OK is missing or disabled: the first press is used up even though nothing was
    // pressed.
    return true;
}

void SubclassTree(HWND dialog, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data)
{
    // EnumChildWindows hands its callback a single value, so the three travel together in one
    // record. It may live on the stack because the enumeration is over before this function
    // returns.
    struct Install {
        SUBCLASSPROC procedure;
        UINT_PTR id;
        DWORD_PTR data;
    } install = {procedure, id, data};
    // The enumeration leaves out the dialog itself, so it is subclassed separately. Controls
    // created after this call are not covered, so it belongs after the last one is made.
    SetWindowSubclass(dialog, procedure, id, data);
    // EnumChildWindows reaches every descendant, a combo box's own edit field included.
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) -> BOOL {
            auto* in = reinterpret_cast<Install*>(data);
            SetWindowSubclass(child, in->procedure, in->id, in->data);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&install));
}

} // namespace

LRESULT CALLBACK F5PressesOkCombo(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data)
{
    if (message == WM_KEYDOWN && wParam == VK_F5) {
        PressOkForF5(reinterpret_cast<HWND>(data), lParam, true);
        return 0;
    }
    // WM_NCDESTROY is the last message a window gets, so the subclass is taken off here. Procedure
    // and id must be the pair it was installed with; the message still goes on down the chain.
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(window, F5PressesOkCombo, F5ComboSubclassId);
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK F5PressesOk(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    if (message == WM_KEYDOWN && wParam == VK_F5 && PressOkForF5(reinterpret_cast<HWND>(data), lParam, false))
        return 0;
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(window, F5PressesOk, F5SubclassId);
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK F5PressesButton(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    if (message == WM_KEYDOWN && wParam == VK_F5) {
        auto button = reinterpret_cast<HWND>(data);
        // The button can be destroyed while other subclassed windows live on, so its handle is
        // checked first. The command goes to the button's own parent, which need not be the
        // dialog, with the same parameters as a real click.
        if (!(lParam & (1 << 30)) && IsWindow(button) && IsWindowEnabled(button) && IsWindowVisible(button))
            SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(window, F5PressesButton, F5ButtonSubclassId);
    return DefSubclassProc(window, message, wParam, lParam);
}

void SubclassForF5Combo(HWND dialog)
{
    SubclassTree(dialog, F5PressesOkCombo, F5ComboSubclassId, reinterpret_cast<DWORD_PTR>(dialog));
}

void SubclassForF5(HWND dialog)
{
    SubclassTree(dialog, F5PressesOk, F5SubclassId, reinterpret_cast<DWORD_PTR>(dialog));
}

void SubclassForF5(HWND dialog, int button)
{
    HWND control = GetDlgItem(dialog, button);
    if (control)
        SubclassTree(dialog, F5PressesButton, F5ButtonSubclassId, reinterpret_cast<DWORD_PTR>(control));
}

int LabelWidth(HWND dialog, int id, const wchar_t* text, int padding)
{
    std::wstring shown;
    // A doubled "&" is shown as one and a single one is only a mark: "Save && E&xit" is measured
    // as "Save & Exit". The step past the second "&" keeps it from being taken for another mark.
    for (const wchar_t* p = text; p && *p; p++) {
        if (*p != L'&')
            shown += *p;
        else if (p[1] == L'&')
            shown += *++p;
    }
    HWND control = GetDlgItem(dialog, id);
    HWND measured = control ? control : dialog;
    HDC dc = GetDC(measured);
    if (!dc)
        return 0;
    auto font = reinterpret_cast<HFONT>(SendMessageW(measured, WM_GETFONT, 0, 0));
    // A window without a font of its own answers 0, and the text is then measured in the device
    // context's default font.
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size = {};
    GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    // The window's font must not stay selected in a device context that is given back.
    if (old)
        SelectObject(dc, old);
    ReleaseDC(measured, dc);
    return size.cx + padding;
}

namespace {

bool ControlRect(HWND dialog, int id, RECT& rect)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control || !GetWindowRect(control, &rect))
        return false;
    // Mapping both corners in one call keeps left below right in a mirrored, right-to-left dialog
    // too.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return true;
}

} // namespace

int NeededWidth(HWND dialog, int id, const wchar_t* further, int padding)
{
    RECT rect = {};
    // A missing control starts from 0. Otherwise the present width is the floor: 70 wide, own text
    // 50, further text 80 and padding 10 give 90, while a shorter further text leaves 70.
    int width = ControlRect(dialog, id, rect) ? rect.right - rect.left : 0;
    wchar_t own[256] = {};
    GetDlgItemTextW(dialog, id, own, 256);
    width = std::max(width, LabelWidth(dialog, id, own, padding));
    if (further && *further)
        width = std::max(width, LabelWidth(dialog, id, further, padding));
    return width;
}

void MoveControlX(HWND dialog, int id, int x, int width)
{
    RECT rect = {};
    if (!ControlRect(dialog, id, rect))
        return;
    // FALSE means that nothing is repainted here, so a caller can move several controls and then
    // redraw them together.
    MoveWindow(GetDlgItem(dialog, id), x, rect.top, width, rect.bottom - rect.top, FALSE);
}

} // namespace PlvDialogs
