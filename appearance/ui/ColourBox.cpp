// The colour box: a name, a swatch, Windows' colour dialog and an eyedropper target.
#include "appearance/Backgrounds.h"
#include "base/App.h"
#include "base/dialogs/Dialogs.h"
#include "base/Handles.h"
#include "base/Lang.h"
#include "base/Places.h"
#include "base/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>

namespace PlvDialogs {

namespace {

constexpr int NameId = 101;
constexpr int SwatchId = 102;
constexpr int TextId = 103;
constexpr int ChooseId = 104;
constexpr int TargetId = 105;
constexpr int HintId = 106;
const wchar_t CustomColoursValue[] = L"CustomColours";

ColourChooser& TestChooser()
{
    // Empty until a test sets it, and Choose then falls back to Windows' own dialog. As a local
    // static it is built on first use.
    static ColourChooser chooser;
    return chooser;
}

} // namespace

// Lives on the stack of ColourDialog; the box keeps it in DWLP_USER.
struct ColourBoxRecord {
    // The name the colour has now, or empty for a new colour. It fills the field at first and goes
    // along to the name check when OK is pressed.
    std::wstring presentName;
    // This pointer and the next lead to the caller's variables. PressOk writes them after the name
    // has passed its check, so a cancelled box leaves both as they were.
    std::wstring* newName = nullptr;
    COLORREF* colour = nullptr;
    // May be empty; ShowColour tests it before calling.
    std::function<void(COLORREF)> preview;
    COLORREF current = 0;
    // The colour to go back to when an eyedropper drag is given up.
    COLORREF beforeDrag = 0;
    bool dragging = false;
    HCURSOR dragCursor = nullptr;
    HICON targetIcon = nullptr;
    int iconSide = 0;
    HWND target = nullptr;
    // Null until InitBox has replaced the target's procedure, and again once the target is
    // destroyed. TargetWndProc tests it before passing a message on.
    WNDPROC oldTargetProc = nullptr;
};

namespace {

// Null for messages that reach the box before WM_INITDIALOG has stored the record, so callers have
// to test the result.
ColourBoxRecord* RecordOf(HWND box)
{
    return box ? reinterpret_cast<ColourBoxRecord*>(GetWindowLongPtrW(box, DWLP_USER)) : nullptr;
}

std::wstring FieldText(HWND box)
{
    // Roomy enough: InitBox limits what can be typed to 60 characters.
    wchar_t text[128] = {};
    GetDlgItemTextW(box, NameId, text, 128);
    return text;
}

int DpiOf(HWND window)
{
    int dpi = static_cast<int>(GetDpiForWindow(window));
    return dpi > 0 ? dpi : 96;
}

void Choose(HWND box, ColourBoxRecord& record);

} // namespace

// The colour, its text and the swatch change together here, so the three cannot disagree. With
// preview false the change stays inside the box.
void ShowColour(HWND box, ColourBoxRecord& record, COLORREF colour, bool preview)
{
    record.current = colour;
    SetDlgItemTextW(box, TextId, ColourText(colour).c_str());
    HWND swatch = GetDlgItem(box, SwatchId);
    InvalidateRect(swatch, nullptr, FALSE);
    // Painted at once: during a drag the mouse moves would otherwise hold back the paint message,
    // which waits for a quiet queue.
    UpdateWindow(swatch);
    if (preview && record.preview)
        record.preview(colour);
}

void EndEyedropperDrag(HWND box, ColourBoxRecord& record, bool take)
{
    // A drag can end by the button, by Esc or by a lost capture, and one ending may set off
    // another. The first call does the work and later ones stop here.
    if (!record.dragging)
        return;
    record.dragging = false;
    POINT cursor = {};
    GetCursorPos(&cursor);
    // Taking reads the pixel under the pointer at this moment, not the one shown at the last mouse
    // move.
    COLORREF colour = take ? PlvBackgrounds::ScreenPixel(cursor) : record.beforeDrag;
    // Cleared first: the WM_CAPTURECHANGED that ReleaseCapture sends finds no drag to end.
    if (GetCapture() == record.target)
        ReleaseCapture();
    // A drag given up needs no preview, because its moves were shown in the box alone and the menu
    // still has the earlier colour.
    ShowColour(box, record, colour, take);
    // The target was left blank while it was on the cursor; this draws it in its place again.
    InvalidateRect(record.target, nullptr, FALSE);
}

// A COLORREF keeps red in its lowest byte, so the parts are taken out one by one rather than
// printed as one number. RGB(255, 128, 0) gives "#FF8000   (255, 128, 0)".
std::wstring ColourText(COLORREF colour)
{
    wchar_t text[64];
    swprintf(text, 64, L"#%02X%02X%02X   (%u, %u, %u)", GetRValue(colour), GetGValue(colour), GetBValue(colour),
             GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

std::vector<WORD> ColourTemplate(bool editing)
{
    std::vector<WORD> t;
    BeginTemplate(t, FixedStyle, 10, 260, 108,
                  PlvLang::Translate(editing ? L"Edit Background Color" : L"New Background Color"));
    // The label comes right before the field, as its Alt key moves the focus to the next control
    // that can take it.
    AddControl(t, 0, 8, 10, 40, 10, 0xFFFF, L"STATIC", PlvLang::Translate(L"&Name:"));
    AddControl(t, EditStyle, 48, 8, 204, 12, NameId, L"EDIT", L"");
    AddControl(t, 0, 8, 31, 40, 10, 0xFFFF, L"STATIC", PlvLang::Translate(L"Color:"));
    AddControl(t, SS_OWNERDRAW, 48, 28, 28, 14, SwatchId, L"STATIC", L"");
    AddControl(t, SS_NOPREFIX, 82, 31, 170, 10, TextId, L"STATIC", L"");
    AddControl(t, WS_TABSTOP, 48, 52, 56, 14, ChooseId, L"BUTTON", PlvLang::Translate(L"&Choose..."));
    // SS_NOTIFY is what lets a static control receive the mouse. Without it the clicks would fall
    // through to the box and no drag could start.
    AddControl(t, SS_OWNERDRAW | SS_NOTIFY, 112, 48, 24, 22, TargetId, L"STATIC", L"");
    AddControl(t, 0, 142, 48, 110, 32, HintId, L"STATIC",
               PlvLang::Translate(L"Drag the target onto any point of the screen to take its color."));
    AddControl(t, WS_TABSTOP | BS_DEFPUSHBUTTON, 148, 86, 50, 14, IDOK, L"BUTTON", PlvLang::Translate(L"OK"));
    AddControl(t, WS_TABSTOP, 202, 86, 50, 14, IDCANCEL, L"BUTTON", PlvLang::Translate(L"Cancel"));
    return t;
}

// Draws a dot, a ring and four arms pixel by pixel, so the target is sharp at any size. The caller
// owns the result and must destroy it; null means that a bitmap or the cursor could not be made.
HCURSOR MakeTargetCursor(int side)
{
    const int n = std::max(side, 8);
    // The centre of an even size lies between two pixels, which keeps the shape symmetric: side 32
    // gives c = 15.5, a ring radius of 11.52 and a stroke of 2. The arms then run from about 4.4
    // to 16.5 pixels from the centre, crossing the ring.
    const double c = (n - 1) / 2.0, ringRadius = 0.36 * n, stroke = std::max(n / 16.0, 1.0);
    const double armEnd = ringRadius + 2.5 * stroke, armStart = 0.38 * ringRadius, half = stroke / 2;
    std::vector<char> shape(static_cast<size_t>(n) * n, 0);
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            double dx = x - c, dy = y - c, d = std::sqrt(dx * dx + dy * dy);
            double ax = std::fabs(dx), ay = std::fabs(dy);
            bool in = d <= 0.8 * stroke || std::fabs(d - ringRadius) <= half ||
                      (ay <= half && ax >= armStart && ax <= armEnd) || (ax <= half && ay >= armStart && ay <= armEnd);
            shape[static_cast<size_t>(y) * n + x] = in ? 1 : 0;
        }
    }
    // An outline keeps a large target visible on dark screens; small ones stay plain black.
    double ratio = n / 32.0;
    // Side 32 has ratio 1 and no outline; side 48 has ratio 1.5, which rounds to an outline of 2
    // pixels.
    int outline = ratio > 1 ? static_cast<int>(std::lround(ratio)) : 0;

    void* bits = nullptr;
    HBITMAP colour = PlvApp::NewDib(n, n, &bits);
    if (!colour)
        return nullptr;
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            uint32_t value = 0;
            if (shape[static_cast<size_t>(y) * n + x]) {
                // The top byte is the alpha: shape pixels are opaque black, outline pixels opaque
                // white, and the rest stay 0, fully transparent.
                value = 0xFF000000;
            } else {
                // Looks for a shape pixel in the square around this one, clipped to the bitmap.
                // Both loops stop at the first hit, and with no outline the square is this pixel
                // alone, which is already known to be empty.
                for (int oy = std::max(0, y - outline); oy <= std::min(n - 1, y + outline) && !value; oy++)
                    for (int ox = std::max(0, x - outline); ox <= std::min(n - 1, x + outline) && !value; ox++)
                        if (shape[static_cast<size_t>(oy) * n + ox])
                            value = 0xFFFFFFFF;
            }
            pixels[static_cast<size_t>(y) * n + x] = value;
        }
    }
    GdiFlush();
    // Rows of a one-bit bitmap are padded to 16 bits: 32 pixels take 4 bytes, 33 take 6. The mask
    // stays zero because the alpha of the colour bitmap decides what shows.
    std::vector<BYTE> maskBits(static_cast<size_t>((n + 15) / 16 * 2) * n, 0);
    HBITMAP mask = CreateBitmap(n, n, 1, 1, maskBits.data());
    ICONINFO icon = {};
    // FALSE makes it a cursor, for which Windows heeds the hot spot. It is the middle, so the
    // pixel taken is the one under the dot.
    icon.fIcon = FALSE;
    icon.xHotspot = static_cast<DWORD>(n / 2);
    icon.yHotspot = static_cast<DWORD>(n / 2);
    icon.hbmMask = mask;
    icon.hbmColor = colour;
    HCURSOR cursor = mask ? CreateIconIndirect(&icon) : nullptr;
    // CreateIconIndirect copies both bitmaps, so these are freed whether or not it succeeded.
    if (mask)
        DeleteObject(mask);
    DeleteObject(colour);
    return cursor;
}

// Stands in for the target's own procedure during the life of the box. It keeps no state of its
// own: the drag lives in the box's record, where Draw and the box's Esc handling see it too.
LRESULT CALLBACK TargetWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND box = GetParent(window);
    ColourBoxRecord* record = RecordOf(box);
    if (!record || !record->oldTargetProc)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_LBUTTONDOWN:
        record->dragging = true;
        // Noted before the first move, since each move overwrites the current colour.
        record->beforeDrag = record->current;
        // With the capture, moves and the button's release arrive here even when the pointer is
        // over other windows.
        SetCapture(window);
        if (record->dragCursor)
            SetCursor(record->dragCursor);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_SETCURSOR:
        if (record->dragging && record->dragCursor) {
            SetCursor(record->dragCursor);
            // TRUE ends the handling, so the usual cursor is not put back over the target.
            return TRUE;
        }
        break;
    case WM_MOUSEMOVE:
        if (record->dragging) {
            if (record->dragCursor)
                SetCursor(record->dragCursor);
            POINT cursor = {};
            // Screen coordinates are needed, as the pointer may be far outside this window.
            GetCursorPos(&cursor);
            // Only shown: the preview waits for the drop, so the menu is not redrawn at every move.
            ShowColour(box, *record, PlvBackgrounds::ScreenPixel(cursor), false);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (record->dragging) {
            EndEyedropperDrag(box, *record, true);
            return 0;
        }
        break;
    case WM_CAPTURECHANGED:
        // lParam is the window that gains the capture. When another one takes it, the drag is
        // given up and the earlier colour returns.
        if (record->dragging && reinterpret_cast<HWND>(lParam) != window)
            EndEyedropperDrag(box, *record, false);
        break;
    case WM_NCDESTROY: {
        // The old procedure is put back and the field cleared before the last message goes on. The
        // copy in old is needed because the field is null by then.
        WNDPROC old = record->oldTargetProc;
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        record->oldTargetProc = nullptr;
        return CallWindowProcW(old, window, message, wParam, lParam);
    }
    }
    return CallWindowProcW(record->oldTargetProc, window, message, wParam, lParam);
}

namespace {

void Choose(HWND box, ColourBoxRecord& record)
{
    COLORREF custom[16];
    // White is the palette when nothing is stored. A shorter stored value replaces just the first
    // entries: 8 bytes fill 2 of the 16. One too long for the buffer makes the read fail, and all
    // 16 stay white.
    std::fill(std::begin(custom), std::end(custom), RGB(255, 255, 255));
    BYTE stored[sizeof(custom)] = {};
    DWORD size = sizeof(stored);
    if (RegGetValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, CustomColoursValue, RRF_RT_REG_BINARY, nullptr,
                     stored, &size) == ERROR_SUCCESS)
        memcpy(custom, stored, std::min<DWORD>(size, sizeof(custom)));
    CHOOSECOLORW choose = {};
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = box;
    choose.rgbResult = record.current;
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
    BOOL chosen = TestChooser() ? TestChooser()(choose) : ChooseColorW(&choose);
    // Cancelling changes neither the colour nor the stored palette, even if custom colours were
    // edited in the dialog.
    if (!chosen)
        return;
    // Losing the custom colours only costs the user their palette next time.
    (void)RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, CustomColoursValue, REG_BINARY, custom,
                          sizeof(custom));
    // A colour confirmed in the dialog is final enough to preview at once, unlike the moves of a
    // drag.
    ShowColour(box, record, choose.rgbResult, true);
}

void InitBox(HWND box, ColourBoxRecord& record)
{
    HWND field = GetDlgItem(box, NameId);
    SendMessageW(field, EM_LIMITTEXT, 60, 0);
    SetWindowTextW(field, record.presentName.c_str());
    // For a new colour the name is empty, so OK starts disabled and EN_CHANGE enables it once
    // something other than blanks is typed.
    EnableControl(GetDlgItem(box, IDOK), !PlvBackgrounds::TrimName(record.presentName).empty());

    record.target = GetDlgItem(box, TargetId);
    int dpi = DpiOf(box);
    RECT client = {};
    GetClientRect(record.target, &client);
    // Leaves a margin inside the sunken edge that Draw paints: 6 pixels in all at 96 DPI, 9 at
    // 144.
    int side = std::min(client.right - client.left, client.bottom - client.top) - MulDiv(6, dpi, 96);
    // 8 is also the least side MakeTargetCursor draws, so iconSide stays the true size of the icon
    // and Draw does not stretch it.
    record.iconSide = side < 9 ? 8 : side;
    record.targetIcon = MakeTargetCursor(record.iconSide);
    record.dragCursor = MakeTargetCursor(MulDiv(32, dpi, 96));
    // The new procedure can be called before this assignment is done; its test for a null
    // oldTargetProc covers that moment.
    record.oldTargetProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(record.target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TargetWndProc)));

    ShowColour(box, record, record.current, false);
    SetFocus(field);
    SendMessageW(field, EM_SETSEL, 0, -1);
    PlvPlaces::RestoreDialogPlace(box, L"colourbox");
}

// Paints the two owner-drawn controls: the swatch, and otherwise the target.
void Draw(const ColourBoxRecord& record, const DRAWITEMSTRUCT& item)
{
    RECT rect = item.rcItem;
    if (item.CtlID == SwatchId) {
        HBRUSH fill = CreateSolidBrush(record.current);
        FillRect(item.hDC, &rect, fill);
        DeleteObject(fill);
        HBRUSH frame = CreateSolidBrush(RGB(160, 160, 160));
        FrameRect(item.hDC, &rect, frame);
        DeleteObject(frame);
        return;
    }
    // A system brush belongs to Windows and is not deleted, unlike the two made for the swatch.
    FillRect(item.hDC, &rect, GetSysColorBrush(COLOR_WINDOW));
    DrawEdge(item.hDC, &rect, EDGE_SUNKEN, BF_RECT);
    // While dragging the target is on the cursor, not in its place.
    if (!record.dragging && record.targetIcon) {
        int x = (rect.left + rect.right - record.iconSide) / 2, y = (rect.top + rect.bottom - record.iconSide) / 2;
        DrawIconEx(item.hDC, x, y, record.targetIcon, record.iconSide, record.iconSide, 0, nullptr, DI_NORMAL);
    }
}

void PressOk(HWND box, ColourBoxRecord& record)
{
    // The name is trimmed before it is checked and handed back, so blanks around it are neither
    // compared nor returned.
    std::wstring name = PlvBackgrounds::TrimName(FieldText(box));
    if (name.empty())
        return;
    std::wstring reason;
    if (PlvBackgrounds::CheckColourName(name, record.presentName, &reason)) {
        *record.newName = name;
        *record.colour = record.current;
        // Reached after both results are written, so a caller that sees IDOK can rely on them. A
        // refused name leaves the box open.
        EndDialog(box, IDOK);
        return;
    }
    // A pasted name may hold a tab, which the stored line cannot: that is no name in use.
    const std::wstring text = reason == L"used"
                                  ? PlvLang::Format(L"A color named \"%1\" already exists.", name)
                                  : std::wstring(PlvLang::Translate(L"A color name cannot be empty nor hold a tab."));
    MessageBoxW(box, text.c_str(), PlvApp::ProductName, MB_OK | MB_ICONWARNING);
    HWND field = GetDlgItem(box, NameId);
    SetFocus(field);
    // The whole name is selected, so typing replaces the refused one.
    SendMessageW(field, EM_SETSEL, 0, -1);
}

INT_PTR CALLBACK ColourBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // Stored before InitBox runs, because filling the field and painting the swatch send
        // messages back to this procedure, and they need the record.
        SetWindowLongPtrW(box, DWLP_USER, lParam);
        InitBox(box, *reinterpret_cast<ColourBoxRecord*>(lParam));
        // FALSE because InitBox has set the focus itself; TRUE would let Windows choose the
        // control.
        return FALSE;
    }
    ColourBoxRecord* record = RecordOf(box);
    if (!record)
        return FALSE;
    switch (message) {
    case WM_DRAWITEM:
        if (wParam == SwatchId || wParam == TargetId) {
            Draw(*record, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case NameId:
            if (HIWORD(wParam) == EN_CHANGE)
                EnableControl(GetDlgItem(box, IDOK), !PlvBackgrounds::TrimName(FieldText(box)).empty());
            return TRUE;
        case ChooseId:
            if (HIWORD(wParam) == BN_CLICKED)
                Choose(box, *record);
            return TRUE;
        case IDOK:
            PressOk(box, *record);
            return TRUE;
        case IDCANCEL:
            // Esc first drops a drag under way; only a second one closes the box.
            if (record->dragging)
                EndEyedropperDrag(box, *record, false);
            else
                EndDialog(box, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        if (record->dragCursor)
            DestroyCursor(record->dragCursor);
        if (record->targetIcon)
            DestroyIcon(record->targetIcon);
        // The target is destroyed after the box gets this message and may still receive some of
        // its own. The cleared handles make the drawing and cursor code skip what is gone.
        record->dragCursor = nullptr;
        record->targetIcon = nullptr;
        return FALSE;
    }
    return FALSE;
}

} // namespace

bool ColourDialog(HWND owner, const std::wstring& name, std::wstring& newName, COLORREF& colour,
                  std::function<void(COLORREF)> preview)
{
    // The record can live on the stack because RunDialog returns after the box has closed. The
    // caller's colour is the starting one, and an empty name picks the title for a new colour.
    ColourBoxRecord record;
    record.presentName = name;
    record.newName = &newName;
    record.colour = &colour;
    record.preview = std::move(preview);
    record.current = colour;
    return RunDialog(ColourTemplate(!name.empty()), owner, ColourBoxProc, reinterpret_cast<LPARAM>(&record)) == IDOK;
}

void SetColourChooserForTests(ColourChooser chooser)
{
    // An empty chooser brings Windows' dialog back.
    TestChooser() = std::move(chooser);
}

} // namespace PlvDialogs
