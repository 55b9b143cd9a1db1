/*
 * Moves the keyboard focus through the widgets of both panes as one running index, the left pane's
 * slots first and the right pane's after them, and turns keys into actions on the widget it stands
 * on. Each action looks that widget up afresh through FindFocused, so an index that fits no slot
 * any more ends quietly. Calculator input passes through Append and then EvaluateAndShow; Enter
 * puts the result in place of the expression and sets expressionIsResult, which the next Append
 * reads. carriedText and carriedValue keep the unrounded value beside its digits until Evaluate
 * finds the digits changed.
 */
#include "widgets/ui/Kinds.h"

#include "base/Lang.h"
#include "launch/shell/Shell.h"

#include <algorithm>
#include <cwchar>
#include <string_view>

namespace PlvWidgets {

namespace {

// A null pane is the sign that nothing is focused; slot can be set even then. The shared pointer
// keeps the record alive while a caller works on it.
struct Focused {
    Pane* pane = nullptr;
    int slot = -1;
    std::shared_ptr<Live> live;
};

// The focused widget, or nothing when the focus is hidden, out of range or its record is missing.
Focused FindFocused()
{
    Focused focused;
    const FocusState& focus = Focus();
    if (!focus.shown)
        return focused;
    Pane& left = PaneOf(0);
    Pane& right = PaneOf(1);
    const int l = static_cast<int>(left.slots.size());
    const int r = static_cast<int>(right.slots.size());
    if (focus.index < 0 || focus.index >= l + r)
        return focused;
    // With three slots on the left and two on the right, index 4 is slot 1 of the right pane.
    focused.pane = focus.index < l ? &left : &right;
    focused.slot = focus.index < l ? focus.index : focus.index - l;
    focused.live = FindLive(focused.pane->slots[static_cast<size_t>(focused.slot)].id);
    if (!focused.live)
        focused.pane = nullptr;
    return focused;
}

// The expression's value, going on from a result Enter put at its start while that is still there whole.
bool Evaluate(Live& live, double& value, bool& exact, std::wstring* error)
{
    // An empty carriedText matches any expression. Once a character of the carried digits is
    // deleted the text is dropped for good, so typing that digit again gives the plain number.
    if (live.expression.compare(0, live.carriedText.size(), live.carriedText) != 0)
        live.carriedText.clear();
    return EvaluateExpression(live.expression, live.carriedText, live.carriedValue, value, exact, error);
}

// An expression that cannot be evaluated yet, such as "2+", shows an empty result; the error text
// is asked for on Enter alone.
void EvaluateAndShow(Live& live)
{
    double value = 0;
    bool exact = false;
    live.calcResult = Evaluate(live, value, exact, nullptr) ? NumberText(value) : std::wstring();
    RedrawPanes();
}

// wcschr also finds the terminating zero, so a zero character would pass. Callers keep it out:
// typing by its lower bound of 32, pasting by cutting the text at the first zero.
bool Evaluable(wchar_t c, bool withX)
{
    return (c >= L'0' && c <= L'9') || wcschr(L"+-*/%^()., ", c) != nullptr || (withX && (c == L'x' || c == L'X'));
}

// After Enter the input holds the result. A digit, a point or an opening bracket starts the next
// expression (2+3 Enter, then 4*2 is 4*2, not 54*2); an operator goes on from the result; a blank
// leaves that to the character after it.
void Append(Live& live, wchar_t c)
{
    if (live.expressionIsResult && c != L' ') {
        if ((c >= L'0' && c <= L'9') || c == L'.' || c == DecimalSeparator() || c == L'(') {
            live.expression.clear();
            // The new expression might begin with the same digits by chance and would then take
            // the old value.
            live.carriedText.clear();
        }
        live.expressionIsResult = false;
    }
    live.expression += c;
}

// A pasted text goes in whole or not at all: a text the calculator would change to read (1e-99 without
// its e is 1-99) gives another number than the one copied. Line ends and blanks around it are no part of it.
void Paste(Live& live, std::wstring_view text)
{
    const size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring_view::npos)
        text = {};
    else
        text = text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
    // An empty or blank text passes this test too; it adds nothing and the expression is merely
    // evaluated again.
    const bool readable = std::all_of(text.begin(), text.end(), [](wchar_t c) {
        return Evaluable(c, false) || c == L'\t' || c == DecimalSeparator();
    });
    if (!readable) {
        live.calcResult = PlvLang::Translate(L"Not pasted: the calculator cannot read all of that text.");
        RedrawPanes();
        return;
    }
    // Both checks come before the first character goes in, so a refused paste leaves the
    // expression untouched.
    if (live.expression.size() + text.size() > LongestCalculatorInput) {
        live.calcResult = PlvLang::Translate(L"The expression is too long");
        RedrawPanes();
        return;
    }
    // Going through Append gives a paste after Enter the same rule as typing: "4*2" replaces the
    // result, "*2" goes on from it.
    for (wchar_t c : text)
        Append(live, c);
    EvaluateAndShow(live);
}

} // namespace

int LaidOutCount()
{
    return static_cast<int>(PaneOf(0).slots.size() + PaneOf(1).slots.size());
}

int FocusedIndex()
{
    return Focus().index;
}

void SetFocus(bool show, int index)
{
    FocusState& focus = FocusRecord();
    focus.shown = show;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. With no widgets the index becomes 0, which FindFocused rejects because 0 is not
    // below the count.
    focus.index = std::clamp(index, 0, std::max(LaidOutCount() - 1, 0));
    RedrawPanes();
}

bool MoveFocus(UINT key)
{
    const int count = LaidOutCount();
    if (count <= 0)
        return false;
    FocusState& focus = FocusRecord();
    int index = focus.index;
    switch (key) {
    case VK_UP:
        index--;
        break;
    case VK_DOWN:
        index++;
        break;
    case VK_HOME:
        index = 0;
        break;
    case VK_END:
        index = count - 1;
        break;
    default:
        return false;
    }
    focus.shown = true;
    // At either end the focus stays put, and the key still counts as used.
    focus.index = std::clamp(index, 0, count - 1);
    RedrawPanes();
    return true;
}

// The first row whose code lies above RowNextMonth is the one Enter acts on, so this depends on
// the order of the row codes. Gives -1 when there is no such row.
int ActivationRow(const std::vector<Row>& rows)
{
    for (size_t i = 0; i < rows.size(); i++) {
        if (rows[i].code > RowNextMonth)
            return static_cast<int>(i);
    }
    return -1;
}

void ActivateFocused()
{
    Focused focused = FindFocused();
    if (!focused.pane)
        return;
    if (focused.live->kind == KindCalc) {
        (void)CalculatorKey(VK_RETURN, false);
        return;
    }
    // Rows are kept in a list apart from the slots, so the slot number is checked against it as
    // well.
    if (focused.slot >= static_cast<int>(focused.pane->rows.size()))
        return;
    const std::vector<Row>& rows = focused.pane->rows[static_cast<size_t>(focused.slot)];
    const int index = ActivationRow(rows);
    if (index < 0)
        return;
    // A copy, because Click can open a dialog, and a repaint meanwhile may refill the list the row
    // came from.
    Row row = rows[static_cast<size_t>(index)];
    if (Click(MainWindowHandle(), *focused.live, &row) && focused.pane->window)
        InvalidateRect(focused.pane->window, nullptr, FALSE);
}

void ShowFocusedMenu()
{
    Focused focused = FindFocused();
    if (!focused.pane) {
        // No widget drawn to focus: a pane on the screen still offers the undrawn ones by name.
        if (UndrawnEntries(0).empty())
            return;
        for (int side = 0; side < 2; side++) {
            Pane& pane = PaneOf(side);
            if (!pane.window || !IsWindowVisible(pane.window))
                continue;
            POINT point = {0, 0};
            ClientToScreen(pane.window, &point);
            ShowMenu(pane, -1, -1, point);
            return;
        }
        return;
    }
    const RECT& whole = focused.pane->slots[static_cast<size_t>(focused.slot)].whole;
    // Slot rectangles share the coordinates of the pane's area; taking off the area's corner gives
    // window coordinates, which ClientToScreen needs.
    POINT point = {whole.left - focused.pane->area.left, whole.top - focused.pane->area.top};
    if (focused.pane->window)
        ClientToScreen(focused.pane->window, &point);
    ShowMenu(*focused.pane, focused.slot, -1, point);
}

bool FocusedIsCalculator()
{
    Focused focused = FindFocused();
    return focused.pane && focused.live->kind == KindCalc;
}

// With a calculator focused, each character is reported as taken, including those it cannot use.
bool TypeIntoCalculator(wchar_t character)
{
    Focused focused = FindFocused();
    if (!focused.pane || focused.live->kind != KindCalc)
        return false;
    if (character >= 32 && Evaluable(character, true)) {
        Append(*focused.live, character == L'x' || character == L'X' ? L'*' : character);
        EvaluateAndShow(*focused.live);
    }
    return true;
}

// False hands the key back to the caller: Backspace and Escape do so once the expression is empty,
// while Enter and Delete are taken even then.
bool CalculatorKey(UINT key, bool ctrl)
{
    Focused focused = FindFocused();
    if (!focused.pane || focused.live->kind != KindCalc)
        return false;
    Live& live = *focused.live;
    switch (key) {
    case VK_BACK:
        if (live.expression.empty())
            return false;
        live.expression.pop_back();
        // What is left of a result counts as typed text, so the next digit extends it instead of
        // starting anew.
        live.expressionIsResult = false;
        EvaluateAndShow(live);
        return true;
    case VK_ESCAPE:
        if (live.expression.empty())
            return false;
        live.expression.clear();
        live.expressionIsResult = false;
        EvaluateAndShow(live);
        return true;
    case VK_RETURN:
        if (!live.expression.empty()) {
            double value = 0;
            bool exact = false;
            std::wstring error;
            if (Evaluate(live, value, exact, &error)) {
                const std::wstring result = NumberText(value);
                // Newest first, at most three. Measure adds a fixed three lines to the
                // calculator's height, however many entries there are.
                live.history.insert(live.history.begin(), live.expression + L" = " + result);
                if (live.history.size() > 3)
                    live.history.resize(3);
                // The value itself goes on, not the digits shown: 1/3, then *3, is 1.
                live.expression = ResultAsInput(value);
                // With exact set nothing is carried, and the digits in the expression speak for
                // themselves.
                live.carriedText = exact ? std::wstring() : live.expression;
                live.carriedValue = value;
                live.expressionIsResult = true;
                live.calcResult = result;
            } else {
                // The expression stays as typed, so it can be corrected; the message takes the
                // place of the result.
                live.calcResult = PlvLang::Translate(error.c_str());
            }
            RedrawPanes();
        }
        return true;
    case VK_DELETE:
        live.expression.clear();
        live.expressionIsResult = false;
        EvaluateAndShow(live);
        return true;
    default:
        break;
    }
    if (!ctrl)
        return false;
    if (key == 'C') {
        if (live.calcResult.empty())
            return false;
        PlvShell::CopyToClipboard(MainWindowHandle(), live.calcResult);
        return true;
    }
    if (key == 'V') {
        if (!PlvShell::OpenClipboardSoon(MainWindowHandle()))
            return false;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const wchar_t* text = static_cast<const wchar_t*>(GlobalLock(data))) {
                // The block may lack its terminating NUL: its size bounds the text.
                const size_t units = GlobalSize(data) / sizeof(wchar_t);
                // The pointer holds only while the block is locked, so the text is copied before
                // the unlock.
                const std::wstring copy(text, wcsnlen(text, units));
                GlobalUnlock(data);
                // Closed before the evaluation, since other programs cannot open the clipboard
                // until then.
                CloseClipboard();
                Paste(live, copy);
                return true;
            }
        }
        // Reached when there is no text or it cannot be locked; the clipboard must be closed on
        // this path too.
        CloseClipboard();
        EvaluateAndShow(live);
        return true;
    }
    return false;
}

} // namespace PlvWidgets
