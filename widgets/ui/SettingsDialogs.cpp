/*
 * Runs the modal dialogs that edit a widget's settings or a countdown, each described by a list of
 * DialogItem rows that point at the fields they edit. DialogTemplate lays the rows out as an
 * in-memory template, InitItems fills the controls from the fields, OnCommand answers the user,
 * and on OK AcceptDialog checks the controls and writes them back. Control ids derive from a row's
 * index, so all these steps must see the same rows in the same order. Fields are written row by
 * row, so the callers undo a dialog that is not confirmed, or edit local copies.
 */
#include "widgets/ui/SettingsDialogs.h"

#include "base/dialogs/Dialogs.h"
#include "base/Handles.h"
#include "base/Lang.h"
#include "base/Places.h"
#include "widgets/WidgetList.h"

#include <commctrl.h>
#include <shobjidl.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cwchar>
#include <utility>

namespace PlvWidgets {

namespace {

const wchar_t AppTitle[] = L"TAVIK Start Menu";
constexpr DWORD EditControlStyle = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD NumberStyle = WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_RIGHT | ES_AUTOHSCROLL;
constexpr DWORD ComboStyle = WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
// LBS_NOTIFY makes the list report double clicks, which OnCommand needs to take a place. There is
// no LBS_SORT, because a line's index must stay the index of its city in context.found.
constexpr DWORD PlaceListStyle = WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOTIFY;
// Five rows are 80 dialog units: the list starts 24 below the row's origin and is 60 high, so it
// ends at 84, just above the next row's controls at 88.
constexpr int PlaceRows = 5;
constexpr size_t PlaceFinds = 60;

void RealWarningBox(HWND owner, const std::wstring& text)
{
    MessageBoxW(owner, text.c_str(), AppTitle, MB_OK | MB_ICONWARNING);
}

// An empty box means that ShowWarning uses the real message box.
WarningBox& Warning()
{
    static WarningBox box;
    return box;
}

void ShowWarning(HWND owner, const std::wstring& text)
{
    if (Warning())
        Warning()(owner, text);
    else
        RealWarningBox(owner, text);
}

// An empty runner means that RunDialogTemplate shows a real dialog.
DialogRunner& Runner()
{
    static DialogRunner runner;
    return runner;
}

// A row's height in steps of 16 dialog units. DialogTemplate uses it both for the total height and
// for each row's origin, so the two cannot disagree; a heading with column names needs a second
// step for them.
int RowsOf(const DialogItem& item)
{
    if (item.kind == ItemHeading && !item.column1.empty())
        return 2;
    return item.kind == ItemPlace ? PlaceRows : 1;
}

// At most limit characters of the window's text, longer text being cut. The buffer has one more
// because GetWindowTextW counts the terminating null in its size. An empty window and a failed
// call both give an empty string.
std::wstring WindowText(HWND window, int limit)
{
    std::wstring text(static_cast<size_t>(limit) + 1, L'\0');
    const int length = GetWindowTextW(window, text.data(), limit + 1);
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return text;
}

// "%.4f" with a "." whatever the user's locale.
std::wstring Fixed4(double value)
{
    char buffer[64] = {};
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    // The digits, sign and point are plain ASCII, so widening them one by one is exact: 52.52
    // becomes "52.5200".
    return std::wstring(buffer, result.ptr);
}

// Writes the place's line and both coordinates together, so that the stored name and position
// describe the same city. A field the row does not point at is skipped.
void TakeCity(const DialogItem& item, const PlvWeather::City& city)
{
    if (item.text1)
        *item.text1 = CityLine(city);
    if (item.latitude)
        *item.latitude = Fixed4(city.latitude);
    if (item.longitude)
        *item.longitude = Fixed4(city.longitude);
}

// Setting an edit's text sends EN_CHANGE before the call returns, so the flag is up just while
// OnCommand sees it. Without it, a double-clicked place would start a new search for its full line
// and empty the list that holds the selection.
void SetPlaceText(HWND dialog, DialogContext& context, size_t i, const std::wstring& text)
{
    context.settingPlace = true;
    SetDlgItemTextW(dialog, PrimaryId(i), text.c_str());
    context.settingPlace = false;
}

// Searches for the text typed so far and shows the matches. The list and context.found are
// replaced together and in the same order, since a selected line is later used as an index into
// found.
void FillPlaceList(HWND dialog, DialogContext& context, size_t i)
{
    const std::wstring text = WindowText(GetDlgItem(dialog, PrimaryId(i)), 255);
    context.found = PlvWeather::FindCities(text, PlaceFinds);
    HWND list = GetDlgItem(dialog, SecondId(i));
    // Drawing is off while the lines change, so the list is painted once at the end instead of for
    // each line.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    // This drops the selection too: typing after a pick cancels the pick, and AcceptPlace then
    // goes by the text.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::wstring& line : CityLines(context.found))
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// A drop-down's list as wide as its longest entry, so that long names (the time zones) are read
// whole; never narrower than the box, never wider than the screen it is on.
void FitDroppedWidth(HWND combo, const std::vector<std::wstring>& texts)
{
    if (!combo)
        return;
    HDC dc = GetDC(combo);
    if (!dc)
        return;
    // A new DC holds the system font; the widths count only when measured in the font the combo
    // draws with. The old font goes back before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(combo, WM_GETFONT, 0, 0)));
    int widest = 0;
    for (const std::wstring& text : texts) {
        SIZE size = {};
        if (GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size))
            widest = std::max(widest, static_cast<int>(size.cx));
    }
    SelectObject(dc, old);
    ReleaseDC(combo, dc);
    const UINT dpi = GetDpiForWindow(combo);
    // The entries' margins and the list's scroll bar and border.
    widest += GetSystemMetricsForDpi(SM_CXVSCROLL, dpi) + 4 * GetSystemMetricsForDpi(SM_CXEDGE, dpi) + 8;
    RECT box = {};
    GetWindowRect(combo, &box);
    MONITORINFO monitor = {sizeof(monitor)};
    int room = GetMonitorInfoW(MonitorFromWindow(combo, MONITOR_DEFAULTTONEAREST), &monitor)
                   ? static_cast<int>(monitor.rcWork.right - monitor.rcWork.left)
                   : GetSystemMetrics(SM_CXSCREEN);
    // The screen's limit is applied last and so wins: a widest entry of 700 over a box of 270
    // gives 700, but 640 where the work area is only 640 wide.
    const int width = std::min(std::max(widest, static_cast<int>(box.right - box.left)), room);
    SendMessageW(combo, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

// Runs during WM_INITDIALOG. A row without a target field keeps its control empty, unchecked, at 0
// or at the first entry.
void InitItems(HWND dialog, DialogContext& context)
{
    for (size_t i = 0; i < context.items.size(); i++) {
        const DialogItem& item = context.items[i];
        HWND primary = GetDlgItem(dialog, PrimaryId(i));
        HWND second = GetDlgItem(dialog, SecondId(i));
        // wParam 1: the hint stays while the edit has the focus.
        if (!item.cue1.empty() && primary)
            SendMessageW(primary, EM_SETCUEBANNER, 1, reinterpret_cast<LPARAM>(item.cue1.c_str()));
        if (!item.cue2.empty() && second)
            SendMessageW(second, EM_SETCUEBANNER, 1, reinterpret_cast<LPARAM>(item.cue2.c_str()));
        switch (item.kind) {
        case ItemCheck:
            CheckDlgButton(dialog, PrimaryId(i), item.flag && *item.flag ? BST_CHECKED : BST_UNCHECKED);
            break;
        case ItemNumber:
            SetDlgItemInt(dialog, PrimaryId(i), item.number ? static_cast<UINT>(*item.number) : 0, FALSE);
            // This limits what the user can type to three digits; the range itself is checked in
            // AcceptDialog.
            SendMessageW(primary, EM_LIMITTEXT, 3, 0);
            break;
        case ItemChoice: {
            for (const std::wstring& text : item.choiceTexts)
                SendMessageW(primary, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            const int count = static_cast<int>(item.choiceTexts.size());
            // A stored index outside the list, negative or too large, shows the first entry.
            const int index = item.number && *item.number >= 0 && *item.number < count ? *item.number : 0;
            SendMessageW(primary, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
            FitDroppedWidth(primary, item.choiceTexts);
            break;
        }
        case ItemHeading:
            break;
        case ItemPlace: {
            const std::wstring place = item.text1 ? *item.text1 : std::wstring();
            SetPlaceText(dialog, context, i, place);
            // Kept so that AcceptPlace can tell an untouched place from an edited one. The list
            // stays empty at opening, because SetPlaceText suppresses the search.
            context.placeAtOpening = place;
            SendMessageW(primary, EM_LIMITTEXT, 200, 0);
            break;
        }
        default: // text, pair of texts, text and choice
            if (item.text1)
                SetDlgItemTextW(dialog, PrimaryId(i), item.text1->c_str());
            if (item.kind == ItemTextPair && item.text2)
                SetDlgItemTextW(dialog, SecondId(i), item.text2->c_str());
            if (item.kind == ItemTextChoice) {
                // Entry 0 stands when no value matches, so an OK then stores entry 0's value. The
                // comparison ignores case, and the search stops taking matches once an entry after
                // the first was found.
                int selected = 0;
                for (size_t c = 0; c < item.choiceTexts.size(); c++) {
                    SendMessageW(second, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.choiceTexts[c].c_str()));
                    if (item.choiceTarget && c < item.choiceValues.size() && selected == 0 &&
                        CompareStringOrdinal(item.choiceValues[c].c_str(), -1, item.choiceTarget->c_str(), -1,
                                             TRUE) == CSTR_EQUAL)
                        selected = static_cast<int>(c);
                }
                SendMessageW(second, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
                FitDroppedWidth(second, item.choiceTexts);
            }
            // Below the 2047 characters AcceptDialog reads, so text typed into this field is never
            // cut there.
            SendMessageW(primary, EM_LIMITTEXT, 2000, 0);
            break;
        }
    }
}

// Handles a control's notification; true when it was dealt with. The rows are asked first, then OK
// and Cancel.
bool OnCommand(HWND dialog, DialogContext& context, int id, int code)
{
    for (size_t i = 0; i < context.items.size(); i++) {
        const DialogItem& item = context.items[i];
        if (item.kind == ItemPlace) {
            if (id == PrimaryId(i) && code == EN_CHANGE) {
                if (!context.settingPlace)
                    FillPlaceList(dialog, context, i);
                return true;
            }
            // A double click only copies the line into the edit. The line stays selected, so OK
            // takes that very city with its coordinates and need not find it again by name.
            if (id == SecondId(i) && code == LBN_DBLCLK) {
                const LRESULT selected = SendDlgItemMessageW(dialog, SecondId(i), LB_GETCURSEL, 0, 0);
                // LB_GETCURSEL gives a negative value when nothing is selected, so the sign is
                // tested before the cast to an unsigned index.
                if (selected >= 0 && static_cast<size_t>(selected) < context.found.size())
                    SetPlaceText(dialog, context, i, CityLine(context.found[static_cast<size_t>(selected)]));
                return true;
            }
        }
        if (item.kind == ItemTextPair && item.fileButton && id == FileButtonId(i) && code == BN_CLICKED) {
            std::wstring path;
            if (ChooseCalendarFile(dialog, path)) {
                SetDlgItemTextW(dialog, SecondId(i), path.c_str());
                // The file's name is offered only where the user has not given one; a name already
                // typed stays.
                if (GetWindowTextLengthW(GetDlgItem(dialog, PrimaryId(i))) == 0)
                    SetDlgItemTextW(dialog, PrimaryId(i), CalendarNameOfPath(path).c_str());
            }
            return true;
        }
    }
    if (id == IDOK) {
        // A refused field leaves the dialog open with the focus on it; the dialog ends only when
        // every row was taken.
        if (AcceptDialog(dialog, context))
            EndDialog(dialog, IDOK);
        return true;
    }
    if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return true;
    }
    return false;
}

// Warns about row i and puts the focus on its first or second control. The result is always false,
// so that a check can return it directly as its refusal.
bool Fail(HWND dialog, size_t i, const std::wstring& text, bool toSecond = false)
{
    ShowWarning(dialog, text);
    // As the dialog moves the focus: an edit's text comes selected, ready to be typed over.
    if (HWND control = GetDlgItem(dialog, toSecond ? SecondId(i) : PrimaryId(i)))
        SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    return false;
}

// Takes the place from the most certain source to the least: the line selected in the list, an
// empty edit (which clears the place), the unchanged text, a pair of coordinates, then a place
// named in full. Anything else is refused and the fields stay as they were.
bool AcceptPlace(HWND dialog, DialogContext& context, size_t i)
{
    const DialogItem& item = context.items[i];
    const LRESULT selected = SendDlgItemMessageW(dialog, SecondId(i), LB_GETCURSEL, 0, 0);
    // The selection belongs to the present text or was made from its matches, because every typed
    // change refills the list and clears it.
    if (selected >= 0 && static_cast<size_t>(selected) < context.found.size()) {
        TakeCity(item, context.found[static_cast<size_t>(selected)]);
        return true;
    }
    const std::wstring text = WindowText(GetDlgItem(dialog, PrimaryId(i)), 2047);
    if (text.empty()) {
        for (std::wstring* field : {item.text1, item.latitude, item.longitude})
            if (field)
                field->clear();
        return true;
    }
    // The stored coordinates stay as they are. Without this, a user who changed only another
    // setting could be refused over a place name that cannot be looked up unpicked.
    if (text == context.placeAtOpening)
        return true;
    double latitude = 0, longitude = 0;
    // With typed coordinates the text itself serves as the place's name, while the fields get the
    // normalised form: a latitude of 59.9 is stored as "59.9000".
    if (PlvWeather::ParseLatLon(text, latitude, longitude)) {
        if (item.text1)
            *item.text1 = text;
        if (item.latitude)
            *item.latitude = Fixed4(latitude);
        if (item.longitude)
            *item.longitude = Fixed4(longitude);
        return true;
    }
    // Only a place named whole, with its country, is taken unpicked: the first of the places a name
    // begins (Kairouan for Kairo, St. Petersburg in Florida for the one in Russia) is seldom the one meant.
    PlvWeather::City city;
    if (PlvWeather::FindPlace(text, city)) {
        TakeCity(item, city);
        return true;
    }
    // With no matches there is nothing to pick, so the focus returns to the edit; otherwise it
    // goes to the list, where the choice has to be made.
    if (context.found.empty())
        return Fail(dialog, i,
                    PlvLang::Format(L"No place matches \"%1\": type the start of a city's name and pick it in the "
                                    L"list, or latitude, longitude.",
                                    text));
    return Fail(dialog, i, PlvLang::Format(L"Pick the place you mean in the list under \"%1\".", text), true);
}

} // namespace

namespace {

// One control of a widget dialog's template, in dialog units.
struct Control {
    DWORD style;
    int x, y, cx, cy;
    int id;
    // Not owned: the window class names passed here are string literals, which outlive the list.
    const wchar_t* cls;
    std::wstring text;
};

// The labels end at 108 and the fields start at 112. The fields and the full-width rows end at
// 292, which leaves the same margin of 8 on the right as on the left.
constexpr int LabelLeft = 8, LabelWidth = 100, FieldLeft = 112, DialogWidth = 300;

// The rows are laid out for English; in another language the labels' column widens to its
// longest label, the fields move right with it, and any other text that needs more room widens
// the dialog. Gives the dialog's width.
int FitToTexts(std::vector<Control>& controls)
{
    // Example: a longest label that needs 130 gives a shift of 30. Labels become 130 wide, fields
    // move from 112 to 142, a full-width row grows from 284 to 314, and the dialog is 330 wide
    // before FitColumn asks for more.
    int labels = LabelWidth;
    for (const Control& control : controls) {
        if (control.x == LabelLeft && control.cx == LabelWidth)
            labels = std::max(labels, PlvDialogs::TextNeed(control.cls, control.style, control.text));
    }
    const int shift = labels - LabelWidth;
    // The order of the tests matters: fields also reach the right edge, so they must be caught as
    // fields and moved before the test for full-width rows would widen them. OK and Cancel count
    // as fields here and move too.
    for (Control& control : controls) {
        if (control.x == LabelLeft && control.cx == LabelWidth)
            control.cx = labels;
        else if (control.x >= FieldLeft)
            control.x += shift;
        else if (control.x + control.cx >= DialogWidth - LabelLeft)
            control.cx += shift; // full-width rows
    }
    // One box per control in the same order, so that the fitted positions can be copied back by
    // index.
    std::vector<PlvDialogs::FitBox> boxes;
    for (const Control& control : controls)
        boxes.push_back({control.x, control.y, control.cx, control.cy,
                         PlvDialogs::TextNeed(control.cls, control.style, control.text)});
    const int wider = PlvDialogs::FitColumn(boxes, 0, DialogWidth + shift);
    for (size_t i = 0; i < controls.size(); i++) {
        controls[i].x = boxes[i].x;
        controls[i].cx = boxes[i].cx;
    }
    return DialogWidth + shift + wider;
}

} // namespace

// Lays out the rows from top to bottom in dialog units and returns the finished template. The
// controls are gathered in a list first, because their count and the dialog's width must be known
// before the template is begun.
std::vector<WORD> DialogTemplate(const std::wstring& caption, const std::vector<DialogItem>& items)
{
    int rows = 0;
    for (const DialogItem& item : items)
        rows += RowsOf(item);
    std::vector<Control> controls;
    auto add = [&](DWORD style, int x, int y, int cx, int cy, int id, const wchar_t* cls, const std::wstring& text) {
        controls.push_back({style, x, y, cx, cy, id, cls, text});
    };
    int origin = 0;
    for (size_t i = 0; i < items.size(); i++) {
        const DialogItem& item = items[i];
        const int r = origin;
        const int primary = PrimaryId(i);
        const int second = SecondId(i);
        switch (item.kind) {
        case ItemCheck:
            add(WS_TABSTOP | BS_AUTOCHECKBOX, 8, r + 9, 284, 12, primary, L"BUTTON", item.label);
            break;
        case ItemHeading:
            // SS_NOPREFIX shows an "&" in the text as it is instead of underlining the next
            // letter.
            add(SS_NOPREFIX, 8, r + 12, 284, 10, LabelId(i), L"STATIC", item.label);
            if (!item.column1.empty()) {
                // The column names stand at 112 and 172, exactly over the two edits of the
                // ItemTextPair rows that follow.
                add(SS_NOPREFIX, 112, r + 26, 56, 10, primary, L"STATIC", item.column1);
                add(SS_NOPREFIX, 172, r + 26, 120, 10, second, L"STATIC", item.column2);
            }
            break;
        default:
            // The label goes in before its field, because the order in the template is also the
            // keyboard's order: an access key in a static text moves the focus to the next control
            // that can take it.
            add(0, LabelLeft, r + 10, LabelWidth, 10, LabelId(i), L"STATIC", item.label);
            break;
        }
        switch (item.kind) {
        case ItemText:
            add(EditControlStyle, 112, r + 8, 180, 12, primary, L"EDIT", L"");
            break;
        case ItemNumber:
            add(NumberStyle, 112, r + 8, 28, 12, primary, L"EDIT", L"");
            break;
        case ItemChoice:
            // A drop-down's height includes its opened list, so 160 does not make the closed box
            // taller.
            add(ComboStyle, 112, r + 8, 180, 160, primary, L"COMBOBOX", L"");
            break;
        case ItemTextPair:
            add(EditControlStyle, 112, r + 8, 56, 12, primary, L"EDIT", L"");
            // With a file button the edit ends at 252, leaving a gap of 4 before the button at
            // 256; without one it runs on to 292.
            add(EditControlStyle, 172, r + 8, item.fileButton ? 80 : 120, 12, second, L"EDIT", L"");
            if (item.fileButton)
                add(WS_TABSTOP, 256, r + 7, 36, 14, FileButtonId(i), L"BUTTON", PlvLang::Translate(L"File..."));
            break;
        case ItemTextChoice:
            add(EditControlStyle, 112, r + 8, 56, 12, primary, L"EDIT", L"");
            add(ComboStyle, 172, r + 8, 120, 160, second, L"COMBOBOX", L"");
            break;
        case ItemPlace:
            add(EditControlStyle, 112, r + 8, 180, 12, primary, L"EDIT", L"");
            add(PlaceListStyle, 112, r + 24, 180, 60, second, L"LISTBOX", L"");
            break;
        default:
            break;
        }
        origin += 16 * RowsOf(item);
    }
    // Three one-row items have origins 0, 16 and 32. The buttons are then at 62 and end at 76, and
    // the dialog is 84 high, which leaves 8 below them.
    const int buttons = 16 * rows + 14;
    add(WS_TABSTOP | BS_DEFPUSHBUTTON, 188, buttons, 50, 14, IDOK, L"BUTTON", PlvLang::Translate(L"OK"));
    add(WS_TABSTOP, 242, buttons, 50, 14, IDCANCEL, L"BUTTON", PlvLang::Translate(L"Cancel"));
    // Comes after the last add, so that the buttons are moved and measured along with the rows.
    const int width = FitToTexts(controls);

    std::vector<WORD> t;
    // The count given here must equal the number of AddControl calls that follow, because the
    // system reads that many controls from the template.
    PlvDialogs::BeginTemplate(t, PlvDialogs::FixedStyle, static_cast<WORD>(controls.size()), width, 16 * rows + 36,
                              caption.c_str());
    for (const Control& control : controls)
        PlvDialogs::AddControl(t, control.style, control.x, control.y, control.cx, control.cy,
                               static_cast<WORD>(control.id), control.cls, control.text.c_str());
    return t;
}

// True only when the user confirmed. The items are const, but their pointers are not: a dialog
// that returns false may already have written some of the caller's fields.
bool RunDialogTemplate(HWND owner, const std::wstring& caption, const std::vector<DialogItem>& items,
                       const std::wstring& placeName)
{
    if (Runner())
        return Runner()(owner, caption, items, placeName);
    // A local is enough for the dialog's state, since RunDialog returns its result only after the
    // dialog has ended.
    DialogContext context;
    context.items = items;
    context.placeName = placeName;
    const std::vector<WORD> t = DialogTemplate(caption, items);
    // -1 (the dialog could not be shown) is not a confirmation.
    return PlvDialogs::RunDialog(t, owner, DialogProc, reinterpret_cast<LPARAM>(&context)) == IDOK;
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // Stored before InitItems, because filling the controls sends WM_COMMAND back into this
        // procedure. Commands that come before this message find no context and are left
        // unhandled.
        SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
        auto* context = reinterpret_cast<DialogContext*>(lParam);
        if (context) {
            InitItems(dialog, *context);
            PlvPlaces::RestoreDialogPlace(dialog, context->placeName);
        }
        return TRUE;
    }
    if (message == WM_COMMAND) {
        auto* context = reinterpret_cast<DialogContext*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
        if (context && OnCommand(dialog, *context, LOWORD(wParam), HIWORD(wParam)))
            return TRUE;
    }
    return FALSE;
}

// Reads every row back into its field, in order, and stops at the first one refused. Rows before
// it are already written by then; a later OK simply writes them again.
bool AcceptDialog(HWND dialog, DialogContext& context)
{
    for (size_t i = 0; i < context.items.size(); i++) {
        const DialogItem& item = context.items[i];
        switch (item.kind) {
        case ItemCheck:
            if (item.flag)
                *item.flag = IsDlgButtonChecked(dialog, PrimaryId(i)) == BST_CHECKED;
            break;
        case ItemNumber: {
            BOOL read = FALSE;
            const UINT value = GetDlgItemInt(dialog, PrimaryId(i), &read, FALSE);
            // An empty field or a number too large to read leaves read FALSE. The comparison is
            // made in 64 bits so that an unsigned value and signed limits compare correctly: with
            // limits 1 and 9, both 0 and 12 are refused.
            if (!read || static_cast<int64_t>(value) < item.minimum || static_cast<int64_t>(value) > item.maximum)
                return Fail(dialog, i,
                            PlvLang::Format(L"%1 takes a number from %2 to %3.", item.label,
                                            std::to_wstring(item.minimum), std::to_wstring(item.maximum)));
            if (item.number)
                *item.number = static_cast<int32_t>(value);
            break;
        }
        case ItemChoice: {
            const LRESULT index = SendDlgItemMessageW(dialog, PrimaryId(i), CB_GETCURSEL, 0, 0);
            // Without a selection the index is negative and the number keeps its old value.
            if (item.number && index >= 0 && index < static_cast<LRESULT>(item.choiceTexts.size()))
                *item.number = static_cast<int32_t>(index);
            break;
        }
        case ItemHeading:
            break;
        case ItemPlace:
            if (!AcceptPlace(dialog, context, i))
                return false;
            break;
        default: {
            if (item.text1) {
                std::wstring text = WindowText(GetDlgItem(dialog, PrimaryId(i)), 2047);
                // Done before the check, so that accepts sees the same text that is stored.
                for (wchar_t& c : text)
                    if (c == L'\t')
                        c = L' ';
                if (item.accepts && !item.accepts(text))
                    return Fail(dialog, i, item.refusal);
                *item.text1 = text;
            }
            if (item.kind == ItemTextPair && item.text2)
                *item.text2 = WindowText(GetDlgItem(dialog, SecondId(i)), 2047);
            if (item.kind == ItemTextChoice && item.choiceTarget) {
                const LRESULT index = SendDlgItemMessageW(dialog, SecondId(i), CB_GETCURSEL, 0, 0);
                *item.choiceTarget = index >= 0 && static_cast<size_t>(index) < item.choiceValues.size()
                                         ? item.choiceValues[static_cast<size_t>(index)]
                                         : std::wstring();
            }
            break;
        }
        }
    }
    return true;
}

// The item keeps the address of the setting, not its value, so the setting must outlive the
// dialog. An "&" in the label marks the check box's access key.
DialogItem CheckItem(const wchar_t* label, bool& setting)
{
    DialogItem item;
    item.kind = ItemCheck;
    item.label = PlvLang::Translate(label);
    item.flag = &setting;
    return item;
}

// Both limits are allowed values; AcceptDialog names them in its warning when a number lies
// outside them.
DialogItem NumberItem(const wchar_t* label, int32_t& setting, int32_t minimum, int32_t maximum)
{
    DialogItem item;
    item.kind = ItemNumber;
    item.label = PlvLang::Translate(label);
    item.number = &setting;
    item.minimum = minimum;
    item.maximum = maximum;
    return item;
}

// A one-row heading; a caller that fills in column1 and column2 afterwards gets the two-row form
// with column names.
DialogItem HeadingItem(const wchar_t* text)
{
    DialogItem item;
    item.kind = ItemHeading;
    item.label = PlvLang::Translate(text);
    return item;
}

// Only spaces and tabs at the ends are removed, those inside stay; a text of nothing but blanks
// gives an empty one.
std::wstring TrimBlanks(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return {};
    const size_t last = text.find_last_not_of(L" \t");
    return text.substr(first, last - first + 1);
}

// Name, region and country, as in "Springfield, Illinois, United States"; a city without a region
// has just the name and the country.
std::wstring CityLine(const PlvWeather::City& city)
{
    return city.name + L", " + (city.region.empty() ? L"" : city.region + L", ") + city.country;
}

// One line per city, in the order given, so that a line's index is also its city's index.
std::vector<std::wstring> CityLines(const std::vector<PlvWeather::City>& cities)
{
    std::vector<std::wstring> lines;
    for (const PlvWeather::City& city : cities)
        lines.push_back(CityLine(city));
    // Places the region does not tell apart get their coordinates.
    const wchar_t separator = DecimalSeparator();
    // Duplicates are counted in this untouched copy. Counted in lines, the second of two equal
    // places would look unique as soon as the first had its coordinates added.
    const std::vector<std::wstring> plain = lines;
    for (size_t i = 0; i < lines.size(); i++) {
        if (std::count(plain.begin(), plain.end(), plain[i]) < 2)
            continue;
        wchar_t where[64];
        // With a decimal comma the two numbers are parted by a semicolon, giving "(52,52; 13,41)"
        // instead of "(52.52, 13.41)".
        swprintf(where, 64, L" (%.2f%ls %.2f)", cities[i].latitude, separator == L',' ? L";" : L",",
                 cities[i].longitude);
        std::wstring text = where;
        // Replaced in the coordinates alone, before they are appended, so that the dots of a name
        // such as "St. Petersburg" stay.
        std::replace(text.begin(), text.end(), L'.', separator);
        lines[i] += text;
    }
    return lines;
}

// The file name without its folder and last extension: "C:\Cal\Team.plan.ics" gives "Team.plan". A
// name whose only dot comes first, such as ".ics", is kept whole.
std::wstring CalendarNameOfPath(const std::wstring& path)
{
    const size_t slash = path.rfind(L'\\');
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0)
        name.resize(dot);
    return name;
}

// The rows of a widget kind's dialog, in the order shown: the common ones, then the kind's own.
// They point into s, which must stay in place for as long as the rows are used.
std::vector<DialogItem> SettingsItems(int kind, Settings& s)
{
    std::vector<DialogItem> items;
    DialogItem name;
    name.kind = ItemText;
    name.label = PlvLang::Translate(L"Name:");
    name.text1 = &s.Name;
    // The kind's name appears as the hint, since that is the title a widget without a name gets.
    name.cue1 = PlvLang::Translate(KindDisplayName(kind).c_str());
    items.push_back(std::move(name));
    items.push_back(CheckItem(L"Show the &title line", s.Title));
    items.push_back(CheckItem(L"Show a &frame", s.Frame));

    switch (kind) {
    case KindClock: {
        items.push_back(CheckItem(L"Show the &seconds", s.Seconds));
        items.push_back(CheckItem(L"Show the &date", s.Date));
        items.push_back(HeadingItem(L"Other time zones (a label, then the zone):"));
        // texts and values run in parallel, one for the eye and one for the record. "(none)" with
        // an empty value comes first, because InitItems falls back to entry 0 for a zone it does
        // not find.
        std::vector<std::wstring> texts{PlvLang::Translate(L"(none)")};
        std::vector<std::wstring> values{L""};
        for (auto& [key, display] : ListTimeZones()) {
            texts.push_back(display);
            values.push_back(key);
        }
        std::wstring* labels[3] = {&s.Label1, &s.Label2, &s.Label3};
        std::wstring* zones[3] = {&s.Zone1, &s.Zone2, &s.Zone3};
        for (int n = 0; n < 3; n++) {
            DialogItem clock;
            clock.kind = ItemTextChoice;
            clock.label = PlvLang::Format(L"Clock %1:", std::to_wstring(n + 1));
            clock.text1 = labels[n];
            clock.cue1 = PlvLang::Translate(L"Label");
            clock.choiceTexts = texts;
            clock.choiceValues = values;
            clock.choiceTarget = zones[n];
            items.push_back(std::move(clock));
        }
        break;
    }
    case KindCalendar: {
        items.push_back(CheckItem(L"Show the week &numbers", s.WeekNumbers));
        // Zero is allowed here, unlike for the headlines and the forecast days, which start at 1.
        items.push_back(NumberItem(L"Event lines:", s.Events, 0, 20));
        items.push_back(CheckItem(L"Show the events of &Windows' calendar", s.WindowsCalendar));
        // Typed-in rows lose their grey hints: the columns keep their names above them.
        DialogItem heading = HeadingItem(L"Calendars by private link or .ics file (Google, Outlook.com, iCloud ...):");
        heading.column1 = PlvLang::Translate(L"Name");
        heading.column2 = PlvLang::Translate(L"Private link or file");
        items.push_back(std::move(heading));
        std::wstring* names[5] = {&s.IcsName1, &s.IcsName2, &s.IcsName3, &s.IcsName4, &s.IcsName5};
        std::wstring* urls[5] = {&s.IcsUrl1, &s.IcsUrl2, &s.IcsUrl3, &s.IcsUrl4, &s.IcsUrl5};
        for (int n = 0; n < 5; n++) {
            DialogItem calendar;
            calendar.kind = ItemTextPair;
            calendar.label = PlvLang::Format(L"Calendar %1:", std::to_wstring(n + 1));
            calendar.text1 = names[n];
            calendar.text2 = urls[n];
            calendar.cue1 = PlvLang::Translate(L"Name");
            calendar.cue2 = PlvLang::Translate(L"https://... or a file");
            calendar.fileButton = true;
            items.push_back(std::move(calendar));
        }
        break;
    }
    case KindSystem:
        items.push_back(CheckItem(L"&CPU", s.Cpu));
        items.push_back(CheckItem(L"&Memory", s.Memory));
        items.push_back(CheckItem(L"Fixed &drives", s.Drives));
        items.push_back(CheckItem(L"&Network", s.Network));
        items.push_back(CheckItem(L"&Up time", s.Uptime));
        items.push_back(CheckItem(L"&Battery (when the PC has one)", s.Battery));
        break;
    case KindTimer:
        items.push_back(CheckItem(L"Show the stop&watch", s.Stopwatch));
        items.push_back(CheckItem(L"Show PLV's &power and lock timers", s.PowerTimers));
        items.push_back(CheckItem(L"Play a &sound when a countdown ends", s.Sound));
        break;
    case KindFeeds: {
        items.push_back(NumberItem(L"Headlines per feed:", s.Headlines, 1, 30));
        std::wstring* feeds[5] = {&s.Feed1, &s.Feed2, &s.Feed3, &s.Feed4, &s.Feed5};
        for (int n = 0; n < 5; n++) {
            DialogItem feed;
            feed.kind = ItemText;
            feed.label = PlvLang::Format(L"Feed %1:", std::to_wstring(n + 1));
            feed.text1 = feeds[n];
            feed.cue1 = L"https://...";
            items.push_back(std::move(feed));
        }
        break;
    }
    case KindWeather: {
        DialogItem place;
        place.kind = ItemPlace;
        place.label = PlvLang::Translate(L"Place:");
        // The three fields belong together: AcceptPlace writes or clears the name and both
        // coordinates in one go.
        place.text1 = &s.WeatherPlace;
        place.latitude = &s.WeatherLat;
        place.longitude = &s.WeatherLon;
        items.push_back(std::move(place));
        items.push_back(CheckItem(L"&Use this PC's location (Windows asks your permission)", s.WeatherHere));
        items.push_back(NumberItem(L"Days:", s.WeatherDays, 1, 9));
        DialogItem units;
        units.kind = ItemChoice;
        units.label = PlvLang::Translate(L"Units:");
        units.number = &s.WeatherUnits;
        const wchar_t* metric = PlvLang::Translate(L"Celsius, mm");
        const wchar_t* imperial = PlvLang::Translate(L"Fahrenheit, inches");
        // The setting stores the index: 0 follows Windows, 1 is metric, 2 is imperial. Reordering
        // the entries would change the meaning of settings already stored. The first entry names
        // in brackets what following Windows means at present.
        units.choiceTexts = {PlvLang::Format(L"As Windows (%1)", RegionIsMetric() ? metric : imperial), metric,
                             imperial};
        items.push_back(std::move(units));
        items.push_back(CheckItem(L"Show the next &hours", s.WeatherHours));
        items.push_back(HeadingItem(L"Places from GeoNames (CC BY 4.0). Forecasts: data from MET Norway."));
        break;
    }
    default: // the calculator has only the common rows
        break;
    }
    return items;
}

// Shows the settings dialog on the caller's record; true when the user confirmed. On false the
// record is as it was before the call.
bool SettingsDialogOf(HWND owner, int kind, Settings& settings)
{
    // The record is the caller's copy: its name is the widget's name as shown in the title.
    const std::wstring title =
        settings.Name.empty() ? std::wstring(PlvLang::Translate(KindDisplayName(kind).c_str())) : settings.Name;
    const std::wstring caption = PlvLang::Format(L"Widget Settings: %1", title);
    const Settings before = settings;
    const std::vector<DialogItem> items = SettingsItems(kind, settings);
    if (!RunDialogTemplate(owner, caption, items, L"widget")) {
        // Items already read before a failed check were written: put the record back.
        settings = before;
        return false;
    }
    // Blanks go first, so that the quotes are found at the very ends. The size test keeps a single
    // quote mark from counting as both the opening and the closing one.
    for (std::wstring* url : {&settings.IcsUrl1, &settings.IcsUrl2, &settings.IcsUrl3, &settings.IcsUrl4,
                              &settings.IcsUrl5}) {
        *url = TrimBlanks(*url);
        // A path copied from Explorer comes in quotes.
        if (url->size() >= 2 && url->front() == L'"' && url->back() == L'"')
            *url = url->substr(1, url->size() - 2);
    }
    for (std::wstring* feed : {&settings.Feed1, &settings.Feed2, &settings.Feed3, &settings.Feed4, &settings.Feed5})
        *feed = TrimBlanks(*feed);
    return true;
}

// Edits copies of the name and the length, so the countdown changes only when both have been
// taken.
bool CountdownDialogOf(HWND owner, bool newOne, Countdown& countdown)
{
    std::wstring name = countdown.name;
    // A countdown without a length yet is offered 300 seconds, shown as "0:05:00".
    const int seconds = countdown.length < 1 ? 300 : countdown.length;
    wchar_t lengthText[32] = {};
    // 3725 seconds give "1:02:05": 3725 / 3600 is 1, 3725 / 60 % 60 is 2 and 3725 % 60 is 5.
    // ParseCountdownLength reads this form back to the same number.
    swprintf(lengthText, 32, L"%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    std::wstring length = lengthText;

    std::vector<DialogItem> items(2);
    items[0].kind = ItemText;
    items[0].label = PlvLang::Translate(L"Name:");
    items[0].text1 = &name;
    items[0].cue1 = PlvLang::Translate(L"Countdown");
    items[1].kind = ItemText;
    items[1].label = PlvLang::Translate(L"Length (h:mm:ss):");
    items[1].text1 = &length;
    // The length is checked while the dialog is open, so that its warning stands over the dialog
    // and the user goes on in the refused field.
    items[1].accepts = [](const std::wstring& text) { return ParseCountdownLength(text) > 0; };
    items[1].refusal =
        PlvLang::Translate(L"The length is h:mm:ss (or a number of minutes), from 1 second to 100 hours.");
    const std::wstring caption = PlvLang::Translate(newOne ? L"New Countdown" : L"Edit Countdown");
    if (!RunDialogTemplate(owner, caption, items, L"countdown"))
        return false;
    // The check in the dialog only says yes or no, so the accepted text is parsed once more for
    // its value.
    const int parsed = ParseCountdownLength(length);
    if (parsed <= 0)
        return false; // a runner that skipped the check: nothing is taken
    countdown.name = name;
    countdown.length = parsed;
    return true;
}

// The length in seconds, or 0 for a text that is refused. One group is minutes, two are minutes
// and seconds, three are hours, minutes and seconds: "90" is 5400, "1:30" is 90 and "1:02:05" is
// 3725.
int ParseCountdownLength(const std::wstring& text)
{
    // The added colon closes the last group, so the loop needs no separate step after its end.
    const std::wstring all = text + L":";
    int64_t groups[3] = {};
    int count = 0;
    int digits = 0;
    int64_t current = 0;
    for (wchar_t c : all) {
        // Spaces are skipped wherever they stand, even between digits: "1 0" reads as 10.
        if (c == L' ')
            continue;
        if (c >= L'0' && c <= L'9') {
            // Four digits per group keep the sums small. A group may exceed 59, so "0:90" is 90
            // seconds.
            if (++digits > 4)
                return 0;
            current = current * 10 + (c - L'0');
        } else if (c == L':') {
            // Refuses an empty group, as in "1::5" or an empty text, and a fourth group before it
            // could be written past the end of the array.
            if (digits == 0 || count == 3)
                return 0;
            groups[count++] = current;
            digits = 0;
            current = 0;
        } else {
            return 0;
        }
    }
    int64_t seconds = 0;
    if (count == 1)
        seconds = groups[0] * 60;
    else if (count == 2)
        seconds = groups[0] * 60 + groups[1];
    else
        seconds = (groups[0] * 60 + groups[1]) * 60 + groups[2];
    return seconds >= 1 && seconds <= MaxCountdownSeconds ? static_cast<int>(seconds) : 0;
}

// Asks for a file and writes path only on success; a cancelled or failed dialog returns false and
// leaves it alone.
bool ChooseCalendarFile(HWND owner, std::wstring& path)
{
    PlvApp::ComPtr<IFileOpenDialog> dialog;
    if (FAILED(PlvDialogs::MakeOpenPicker(&dialog.p)) || !dialog)
        return false;
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options)))
        options = 0;
    // The flags are added to the picker's own. FOS_FORCEFILESYSTEM limits the choice to items that
    // have a file system path, which is what is stored.
    if (FAILED(dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST)))
        return false;
    dialog->SetTitle(PlvLang::Translate(L"Choose a Calendar File"));
    const COMDLG_FILTERSPEC types[2] = {{PlvLang::Translate(L"Calendar files (*.ics)"), L"*.ics"},
                                        {PlvLang::Translate(L"All files (*.*)"), L"*.*"}};
    dialog->SetFileTypes(2, types);
    if (FAILED(PlvDialogs::ShowPicker(dialog.p, owner, L"CalendarFile")))
        return false;
    PlvApp::ComPtr<IShellItem> result;
    if (FAILED(dialog->GetResult(&result.p)) || !result)
        return false;
    std::wstring chosen = PlvDialogs::FileSystemPath(result.p);
    if (chosen.empty())
        return false;
    path = std::move(chosen);
    return true;
}

// An empty box brings the real message box back.
void SetWarningBoxForTests(WarningBox box)
{
    Warning() = std::move(box);
}

// Replaces only the showing of the dialog: SettingsDialogOf and CountdownDialogOf still build the
// rows, restore the record and tidy or check the results. An empty runner brings the real dialog
// back.
void SetDialogRunnerForTests(DialogRunner runner)
{
    Runner() = std::move(runner);
}

// The widgets' entry points; a test may put its own dialogs in their place.
namespace {

// These stand in for a whole dialog function, one level above Runner. They are never null, because
// the setters put the default back for a null argument, so EditSettings and EditCountdown call
// them unchecked.
SettingsDialog settingsDialog = SettingsDialogOf;
CountdownDialog countdownDialog = CountdownDialogOf;

} // namespace

void SetSettingsDialog(SettingsDialog dialog)
{
    settingsDialog = dialog ? dialog : SettingsDialogOf;
}

void SetCountdownDialog(CountdownDialog dialog)
{
    countdownDialog = dialog ? dialog : CountdownDialogOf;
}

// Goes through the replaceable pointer; calling SettingsDialogOf directly would pass by a dialog
// that a test has put in its place.
bool EditSettings(HWND owner, int kind, Settings& settings)
{
    return settingsDialog(owner, kind, settings);
}

bool EditCountdown(HWND owner, bool newOne, Countdown& countdown)
{
    return countdownDialog(owner, newOne, countdown);
}

} // namespace PlvWidgets
