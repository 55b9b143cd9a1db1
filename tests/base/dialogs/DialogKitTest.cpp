// The in-memory dialog template and the control helpers, on real dialogs made from it.
#include "appearance/Theme.h"
#include "base/dialogs/Dialogs.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Counts are in 16-bit words. An item must start on an even word, so an odd number of words before
// it needs one word of padding.
struct AlignCase {
    size_t wordsBefore;
    size_t padding;
};

TEST(DialogTemplate, ControlItemsStartOnFourByteBoundaries)
{
    const AlignCase cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {10, 0}, {11, 1}};
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.wordsBefore);
        // The filler is not 0, so it cannot pass for padding.
        std::vector<WORD> t(c.wordsBefore, 7);
        PlvDialogs::AddControl(t, 0x00810080, 8, -20, 204, 12, 100, L"EDIT", L"");
        size_t at = c.wordsBefore;
        for (size_t i = 0; i < c.padding; i++)
            EXPECT_EQ(t[at++], 0);
        // The sum is style 2, extended style 2, position and size 4, id 1, "EDIT" with its end 5,
        // empty text 1 and creation data 1: 16 words after the padding.
        ASSERT_EQ(t.size(), at + 2 + 2 + 4 + 1 + 5 + 1 + 1);
        EXPECT_EQ(at % 2, 0u);
        // Double words are stored low word first, as MAKELONG puts them together.
        EXPECT_EQ(MAKELONG(t[at], t[at + 1]), 0x50810080); // WS_CHILD and WS_VISIBLE added
        EXPECT_EQ(MAKELONG(t[at + 2], t[at + 3]), 0);      // extended style
        // Coordinates are signed: -20 is stored as 0xFFEC and reads as -20 only through short.
        EXPECT_EQ(static_cast<short>(t[at + 4]), 8);
        EXPECT_EQ(static_cast<short>(t[at + 5]), -20);
        EXPECT_EQ(t[at + 6], 204);
        EXPECT_EQ(t[at + 7], 12);
        EXPECT_EQ(t[at + 8], 100);
        EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(&t[at + 9])), L"EDIT");
        EXPECT_EQ(t[at + 14], 0); // the empty text is one 0 word
        EXPECT_EQ(t[at + 15], 0); // no creation data
    }
}

TEST(DialogTemplate, HeaderAndTextsAsWritten)
{
    std::vector<WORD> t;
    PlvDialogs::BeginTemplate(t, PlvDialogs::FixedStyle, 3, 220, 62, L"Ab");
    // In order: style, extended style, control count, x, y, width, height, no menu, the standard
    // dialog class, the title, then the point size and font name. The last two belong there only
    // because the style has DS_SETFONT.
    const WORD expected[] = {0x08C0, 0x80C8, 0, 0, 3, 0, 0, 220, 62, 0, 0, L'A', L'b', 0, 9,
                             L'S', L'e', L'g', L'o', L'e', L' ', L'U', L'I', 0};
    EXPECT_EQ(t, std::vector<WORD>(std::begin(expected), std::end(expected)));

    PlvDialogs::AddControl(t, 0, 1, 2, 3, 4, 0xFFFF, L"STATIC", L"&Go");
    EXPECT_EQ(t[3], 0); // the control count is the header's business
    EXPECT_EQ(t[4], 3);
    // Five words from the end: "&Go" with its terminating 0 takes four, the creation data word
    // one.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(&t[t.size() - 5])), L"&Go");

    // The bare header has neither a font nor DS_SETFONT.
    PlvDialogs::BeginBareTemplate(t, PlvDialogs::SizableStyle, 300, 200, L"T");
    const WORD bare[] = {0x08C0 & ~DS_SETFONT, 0x80CC, 0, 0, 0, 0, 0, 300, 200, 0, 0, L'T', 0};
    EXPECT_EQ(t, std::vector<WORD>(std::begin(bare), std::end(bare)));
}

// A modeless dialog made with the kit: a label, the edit field 100, OK, Cancel and a further
// push button; OK presses are counted instead of ending it.
class KitDialog : public testing::Test {
protected:
    void TearDown() override
    {
        // The test may not have opened a dialog, or it may be gone already.
        if (dialog_ && IsWindow(dialog_))
            DestroyWindow(dialog_);
        // Messages still queued are handled here, so they do not run into the next test.
        Pump();
    }

    // Finds its fixture through DWLP_USER, which is filled from the creation parameter in
    // WM_INITDIALOG.
    static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            return TRUE;
        }
        // Messages that come before WM_INITDIALOG find 0 here, hence the check of self below.
        auto* self = reinterpret_cast<KitDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK && self) {
            self->okPresses_++;
            // Taken while the command is handled: asked after the key press, the state could not
            // show whether the list closed before or after OK.
            self->droppedAtOk_ = SendDlgItemMessageW(dialog, 100, CB_GETDROPPEDSTATE, 0, 0) != 0;
            return TRUE;
        }
        return FALSE;
    }

    // Gives null if the dialog could not be made, so callers assert on it. The class and style of
    // control 100 can be changed, which the combo box test uses.
    HWND Open(const wchar_t* inputClass = L"EDIT", DWORD inputStyle = PlvDialogs::EditStyle)
    {
        std::vector<WORD> t;
        // The 5 must equal the number of AddControl calls below, as the system reads that many
        // items from the template. A control added here needs the count raised too.
        PlvDialogs::BeginTemplate(t, PlvDialogs::FixedStyle, 5, 220, 90, L"Kit test");
        PlvDialogs::AddControl(t, 0, 8, 8, 100, 10, 0xFFFF, L"STATIC", L"&Label");
        PlvDialogs::AddControl(t, inputStyle, 8, 20, 204, 80, 100, inputClass, L"");
        PlvDialogs::AddControl(t, WS_TABSTOP | BS_DEFPUSHBUTTON, 54, 70, 50, 14, IDOK, L"BUTTON", L"OK");
        PlvDialogs::AddControl(t, WS_TABSTOP, 108, 70, 50, 14, IDCANCEL, L"BUTTON", L"Cancel");
        PlvDialogs::AddControl(t, WS_TABSTOP, 162, 70, 50, 14, 110, L"BUTTON", L"&More");
        // The template is read during this call, so the local vector may go afterwards. The
        // fixture's address reaches Proc as the lParam of WM_INITDIALOG.
        dialog_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(t.data()),
                                             nullptr, Proc, reinterpret_cast<LPARAM>(this));
        if (dialog_) {
            ShowWindow(dialog_, SW_SHOW);
            SetForegroundWindow(dialog_);
            Pump();
        }
        return dialog_;
    }
    // Dispatches without IsDialogMessageW, so Tab and Enter get no dialog handling; the tests send
    // the messages they need themselves.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    bool IsDefault(int id) const
    {
        // The button type is a number in the low bits, not a set of flags, so it is masked and
        // compared as a whole. A test for the BS_DEFPUSHBUTTON bit alone would also accept
        // BS_AUTOCHECKBOX, which is 3.
        return (GetWindowLongW(GetDlgItem(dialog_, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    }

    HWND dialog_ = nullptr;
    int okPresses_ = 0;
    bool droppedAtOk_ = false;
};

TEST_F(KitDialog, DisablingTheFocusedOkHandsFocusAndDefaultOn)
{
    ASSERT_TRUE(Open());
    HWND ok = GetDlgItem(dialog_, IDOK), cancel = GetDlgItem(dialog_, IDCANCEL);
    // Unlike SetFocus, this message also moves the default button, so OK starts with both.
    SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ok), TRUE);
    ASSERT_EQ(GetFocus(), ok);

    PlvDialogs::EnableControl(ok, false);
    EXPECT_FALSE(IsWindowEnabled(ok));
    // Cancel is the next tab stop after OK in the template.
    EXPECT_EQ(GetFocus(), cancel);
    EXPECT_TRUE(IsDefault(IDCANCEL));
    EXPECT_FALSE(IsDefault(IDOK));

    // Without the focus, disabling and enabling leave the focus where it is.
    PlvDialogs::EnableControl(ok, true);
    EXPECT_TRUE(IsWindowEnabled(ok));
    PlvDialogs::EnableControl(GetDlgItem(dialog_, 110), false);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog_, 110)));
    EXPECT_EQ(GetFocus(), cancel);
    PlvDialogs::EnableControl(nullptr, false); // nothing to do, nothing breaks
}

// The parent here is no dialog and has no other tab stop, so the window itself is what remains to
// take the focus. The fixture serves only for Pump; dialog_ stays null.
TEST_F(KitDialog, DisablingTheOnlyTabItemOfAPlainWindowFocusesTheWindow)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(window);
    HWND button = CreateWindowExW(0, L"BUTTON", L"Only", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 80, 24, window,
                                  reinterpret_cast<HMENU>(5), GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(window);
    SetFocus(button);
    Pump();
    ASSERT_EQ(GetFocus(), button);

    PlvDialogs::EnableControl(button, false);
    EXPECT_FALSE(IsWindowEnabled(button));
    EXPECT_EQ(GetFocus(), window);
    DestroyWindow(window);
}

TEST_F(KitDialog, TrimmedTextAndOkForText)
{
    ASSERT_TRUE(Open());
    HWND edit = GetDlgItem(dialog_, 100);
    struct Case {
        const wchar_t* text;
        const wchar_t* trimmed;
    };
    // Blanks and tabs go from both ends while the one inside "a b" stays. Three blanks trim to
    // nothing, so they must leave OK disabled just as the empty text does.
    const Case cases[] = {{L"", L""}, {L"   ", L""}, {L" \t Otter  \t", L"Otter"}, {L"a b", L"a b"}};
    for (const Case& c : cases) {
        SetWindowTextW(edit, c.text);
        EXPECT_EQ(PlvDialogs::TrimmedWindowText(edit), c.trimmed);
        PlvDialogs::EnableOkForText(dialog_);
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog_, IDOK)) != FALSE, *c.trimmed != 0);
    }
}

// Sees every key that the F5 handler passes on to the control.
LRESULT CALLBACK KeyRecorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    if (message == WM_KEYDOWN && wParam == VK_F5)
        ++*reinterpret_cast<int*>(data);
    return DefSubclassProc(window, message, wParam, lParam);
}

TEST_F(KitDialog, F5PressesOkOnceAndHeldF5PassesOn)
{
    ASSERT_TRUE(Open());
    HWND edit = GetDlgItem(dialog_, 100);
    int passedOn = 0;
    // Installed before the F5 handler. The subclass added last is called first, so this one sees
    // only the keys the handler lets through.
    ASSERT_TRUE(SetWindowSubclass(edit, KeyRecorder, 999, reinterpret_cast<DWORD_PTR>(&passedOn)));
    PlvDialogs::SubclassForF5(dialog_);
    // Bit 30 of lParam says that the key was already down, which marks the repeats of a held key.
    const LPARAM first = 0x003F0001, held = first | (1 << 30);

    EXPECT_EQ(SendMessageW(edit, WM_KEYDOWN, VK_F5, first), 0);
    EXPECT_EQ(okPresses_, 1);
    EXPECT_EQ(passedOn, 0);
    // In this form a repeat neither presses OK nor is swallowed: both reach the recorder.
    SendMessageW(edit, WM_KEYDOWN, VK_F5, held);
    SendMessageW(edit, WM_KEYDOWN, VK_F5, held);
    EXPECT_EQ(okPresses_, 1);
    EXPECT_EQ(passedOn, 2);
    // Installed on every window of the dialog, the dialog itself too.
    SendMessageW(GetDlgItem(dialog_, 110), WM_KEYDOWN, VK_F5, first);
    SendMessageW(dialog_, WM_KEYDOWN, VK_F5, first);
    EXPECT_EQ(okPresses_, 3);

    EnableWindow(GetDlgItem(dialog_, IDOK), FALSE);
    EXPECT_EQ(SendMessageW(edit, WM_KEYDOWN, VK_F5, first), 0);
    EXPECT_EQ(okPresses_, 3);
    EXPECT_EQ(passedOn, 2); // swallowed all the same
    // The counter is a local variable and the dialog lives until TearDown, so the recorder has to
    // go first.
    RemoveWindowSubclass(edit, KeyRecorder, 999);
}

TEST_F(KitDialog, F5InTheButtonFormClicksAUsableButtonAndSwallowsEveryF5)
{
    ASSERT_TRUE(Open());
    HWND edit = GetDlgItem(dialog_, 100);
    HWND button = GetDlgItem(dialog_, IDOK);
    int passedOn = 0;
    ASSERT_TRUE(SetWindowSubclass(edit, KeyRecorder, 999, reinterpret_cast<DWORD_PTR>(&passedOn)));
    PlvDialogs::SubclassForF5(dialog_, IDOK);
    const LPARAM first = 0x003F0001, held = first | (1 << 30);
    // presses is the running total: three first presses with a usable button make 3, and the
    // disabled and the hidden button leave it there.
    struct Case {
        const char* what;
        HWND target;
        LPARAM key;
        bool enabled, visible;
        int presses;
    };
    const Case cases[] = {
        {"first press", edit, first, true, true, 1},
        {"held", edit, held, true, true, 1},
        {"on the dialog itself", dialog_, first, true, true, 2},
        {"on another button", GetDlgItem(dialog_, 110), first, true, true, 3},
        {"disabled", edit, first, false, true, 3},
        {"hidden", edit, first, true, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnableWindow(button, c.enabled);
        ShowWindow(button, c.visible ? SW_SHOW : SW_HIDE);
        // 0 means handled. Held keys are swallowed too in this form, unlike in the one without a
        // button id.
        EXPECT_EQ(SendMessageW(c.target, WM_KEYDOWN, VK_F5, c.key), 0);
        EXPECT_EQ(okPresses_, c.presses);
    }
    EXPECT_EQ(passedOn, 0);
    RemoveWindowSubclass(edit, KeyRecorder, 999);
}

TEST_F(KitDialog, F5InTheComboFormClosesTheListFirstAndSwallowsHeldKeys)
{
    ASSERT_TRUE(Open(L"COMBOBOX", 0x00210042));
    HWND combo = GetDlgItem(dialog_, 100);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"One"));
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Two"));
    PlvDialogs::SubclassForF5Combo(dialog_);
    // The combo box keeps an edit window of its own, and that one has the focus when the user
    // types. The key is therefore sent there and not to control 100.
    HWND comboEdit = FindWindowExW(combo, nullptr, L"Edit", nullptr);
    ASSERT_TRUE(comboEdit);
    SetFocus(comboEdit);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    // With a list that never opened, the check of droppedAtOk_ below would prove nothing.
    ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));

    SendMessageW(comboEdit, WM_KEYDOWN, VK_F5, 0x003F0001);
    EXPECT_EQ(okPresses_, 1);
    EXPECT_FALSE(droppedAtOk_);
    // The same key with bit 30 set, so a repeat: no second press.
    SendMessageW(comboEdit, WM_KEYDOWN, VK_F5, 0x403F0001);
    EXPECT_EQ(okPresses_, 1);
}

TEST_F(KitDialog, LabelWidthsMeasureWhatTheControlShows)
{
    ASSERT_TRUE(Open());
    // No padding, so results can be compared with plain text extents.
    auto measure = [&](const wchar_t* text) { return PlvDialogs::LabelWidth(dialog_, 110, text, 0); };
    EXPECT_GT(measure(L"Choose..."), 0);
    EXPECT_EQ(measure(L"&Choose..."), measure(L"Choose..."));
    // "&&" shows one "&": the measure of the plain text "A&B" in the control's font.
    HWND more = GetDlgItem(dialog_, 110);
    HDC dc = GetDC(more);
    // GetTextExtentPoint32W gives "&" no special meaning, so three characters measure exactly what
    // "A&&B" shows. The font belongs to the dialog and is not deleted here.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(more, WM_GETFONT, 0, 0)));
    SIZE plain = {};
    GetTextExtentPoint32W(dc, L"A&B", 3, &plain);
    SelectObject(dc, old);
    ReleaseDC(more, dc);
    EXPECT_EQ(measure(L"A&&B"), plain.cx);
    EXPECT_GT(measure(L"A&&B"), measure(L"AB"));
    EXPECT_EQ(PlvDialogs::LabelWidth(dialog_, 110, L"Choose...", 12), measure(L"Choose...") + 12);
    // A missing control measures in the dialog's font, which its controls share.
    EXPECT_EQ(PlvDialogs::LabelWidth(dialog_, 4242, L"Choose...", 0), measure(L"Choose..."));

    // A missing control: no present width, its empty text measures nothing, only the padding.
    EXPECT_EQ(PlvDialogs::NeededWidth(dialog_, 4242, L"", 10), 10);
    EXPECT_EQ(PlvDialogs::NeededWidth(dialog_, 4242, L"Wide text", 10), measure(L"Wide text") + 10);

    // The present width wins over a shorter text; a longer text wins over it.
    RECT rect = {};
    GetWindowRect(GetDlgItem(dialog_, 110), &rect);
    int present = rect.right - rect.left;
    // The result is the larger of the present width and the text's width with padding. "x" needs
    // less than the button already has, so the present width stands.
    EXPECT_EQ(PlvDialogs::NeededWidth(dialog_, 110, L"x", 0), present);
    std::wstring longText(60, L'W');
    int longWidth = measure(longText.c_str());
    // Makes sure that the text, not the button, decides the next result.
    ASSERT_GT(longWidth, present);
    EXPECT_EQ(PlvDialogs::NeededWidth(dialog_, 110, longText.c_str(), 4), longWidth + 4);

    POINT before = {rect.left, rect.top};
    // MoveControlX places in the dialog's client coordinates, while GetWindowRect answers in
    // screen coordinates.
    ScreenToClient(dialog_, &before);
    PlvDialogs::MoveControlX(dialog_, 110, 3, longWidth);
    GetWindowRect(GetDlgItem(dialog_, 110), &rect);
    POINT after = {rect.left, rect.top};
    ScreenToClient(dialog_, &after);
    EXPECT_EQ(after.x, 3);
    // Only x and width are given, so the vertical position has to survive the move.
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(rect.right - rect.left, longWidth);
    PlvDialogs::MoveControlX(dialog_, 4242, 3, 10); // a missing control is left alone
}

TEST(CheckBox, DrawnCentredWithinItsWidth)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's DC: a new memory DC holds a monochrome bitmap, and one compatible
    // with it would have no colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 60, 30);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The upper bound of 30 makes sure that the box fits the height of the bitmap.
    int width = PlvTheme::CheckBoxWidth(nullptr);
    ASSERT_GT(width, 4);
    ASSERT_LT(width, 30);

    // Starts from white each time, so the two results differ only by the check mark. Pixels are
    // stored row by row: x, y is at y * 60 + x.
    auto draw = [&](bool checked) {
        RECT all = {0, 0, 60, 30};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        PlvTheme::DrawCheckBox(nullptr, dc, all, checked);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 30; y++)
            for (int x = 0; x < 60; x++)
                pixels.push_back(GetPixel(dc, x, y));
        return pixels;
    };
    std::vector<COLORREF> unchecked = draw(false), checked = draw(true);
    EXPECT_NE(unchecked, checked);
    // Start values of an empty range. If nothing is drawn, left stays 60 and right -1, and the
    // ASSERT_LE after the loop stops the test.
    int left = 60, right = -1;
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 60; x++)
            if (checked[static_cast<size_t>(y) * 60 + x] != RGB(255, 255, 255)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LE(left, right);
    EXPECT_LE(right - left + 1, width + 2);
    // left + right + 1 is twice the middle of the drawing, and 60 is twice the middle of the
    // bitmap. A box from 23 to 35 gives 59, off by 1, which passes; the tolerance of 2 is one
    // pixel of shift.
    EXPECT_LE(std::abs((left + right + 1) - 60), 2); // centred
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace
