// Describing item keys for the group dialogs, and the group picker's entry point.
#include "listview/GroupPick.h"

#include "appearance/Theme.h"
#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Places.h"
#include "base/Screen.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "listview/Scroll.h"
#include "programs/Defaults.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

namespace PlvGroupPick {

namespace {

// A child is tested before its own children are searched, so a folder that bears the key wins over
// anything inside it. The result points into the tree's own items and is good only as long as
// those stay in place.
const ListItem* FindIn(const ProgramsTree& tree, const ListItem& folder, const std::wstring& key)
{
    for (const ListItem& child : folder.children) {
        if (child.kind == KindEntry && !child.IsGroupRow() && !child.path.empty() &&
            PlvDefaults::SameKey(PlvDefaults::ItemKey(child.path, tree.userRoot, tree.commonRoot), key))
            return &child;
        // A group row cannot match by itself, yet its children are searched just like a folder's.
        if (child.isFolder || child.IsGroupRow()) {
            if (const ListItem* found = FindIn(tree, child, key))
                return found;
        }
    }
    return nullptr;
}

PickForTests pickForTests = nullptr;

constexpr int Margin = 8;
HWND openDialog = nullptr;
// A null hwnd in this record is how the functions below tell that there is no picker list to lay
// out, scroll or hit.
ListView pickerList;
// Item keys in the order they were ticked. Run reads them after the dialog has closed, so closing
// must not clear them.
std::vector<std::wstring> ticked;
int tickWidth = 0;
// Wheel travel short of a full notch, kept for the next message; positive means to the right.
int wheelRemainder = 0;

bool SameKey(const std::wstring& a, const std::wstring& b)
{
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

bool Contains(const std::vector<std::wstring>& keys, const std::wstring& key)
{
    return std::any_of(keys.begin(), keys.end(), [&](const std::wstring& k) { return SameKey(k, key); });
}

// GetDpiForWindow gives 0 for an invalid window, and 96, the unscaled value, then stands in.
int Dpi(HWND window)
{
    UINT dpi = window ? GetDpiForWindow(window) : 0;
    return dpi ? static_cast<int>(dpi) : 96;
}

} // namespace

const ListItem* FindEntry(const ProgramsTree& tree, const std::wstring& key)
{
    return key.empty() ? nullptr : FindIn(tree, tree.root, key);
}

EntryInfo DescribeEntryIn(const ProgramsTree* tree, const std::wstring& key)
{
    EntryInfo info;
    info.key = key;
    if (const ListItem* entry = tree ? FindEntry(*tree, key) : nullptr) {
        info.name = entry->name;
        info.path = entry->path;
        info.isFolder = entry->isFolder;
        info.found = true;
        return info;
    }
    // Without an entry the name comes from the key: Tools\Editor.lnk gives Editor.lnk, then
    // Editor. A name that is just .lnk has 4 characters and is kept whole, since cutting it would
    // leave nothing. The path stays empty and found stays false.
    size_t slash = key.find_last_of(L'\\');
    info.name = slash == std::wstring::npos ? key : key.substr(slash + 1);
    if (info.name.size() > 4 && _wcsicmp(info.name.c_str() + info.name.size() - 4, L".lnk") == 0)
        info.name.resize(info.name.size() - 4);
    return info;
}

std::wstring KeyOf(const std::wstring& path)
{
    const ProgramsTree* tree = PlvList::CurrentTree;
    if (!tree || path.empty())
        return {};
    return PlvDefaults::ItemKey(path, tree->userRoot, tree->commonRoot);
}

EntryInfo DescribeEntry(const std::wstring& key)
{
    return DescribeEntryIn(PlvList::CurrentTree, key);
}

bool Run(HWND owner, const std::wstring& title, std::vector<std::wstring>& keys)
{
    // Asked before the other checks, so the answer needs neither a programs tree nor a window.
    if (pickForTests)
        return pickForTests(title, keys);
    // The ticks, the list record and the dialog handle exist once, so a second picker would
    // overwrite those of the first.
    if (!PlvList::CurrentTree || openDialog)
        return false;
    // The dialog works on this copy, which leaves keys untouched until OK. A key that has no row
    // in the tree cannot be unticked, so it is still counted and comes back on OK.
    ticked = keys;
    wheelRemainder = 0;
    PlvList::ClosePopups(1);
    std::vector<WORD> t = PickerTemplate(title);
    INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(t.data()),
                                             owner, DialogProc, 0);
    // Pop-ups are closed while the picker's record is still filled. CascadeRoot must then leave
    // pickerList, or the cascade would hang on the emptied record.
    PlvList::ClosePopups(1);
    if (PlvList::CascadeRoot == &pickerList)
        PlvList::CascadeRoot = &PlvList::MainView;
    pickerList = ListView{};
    openDialog = nullptr;
    // A dialog that could not be created gives 0 or -1 here and so counts as cancelled.
    if (result != IDOK)
        return false;
    // Old keys keep their old order even if unticked and ticked again. With keys A, B, C and ticks
    // C, D, A, the first loop gives A, C and the second adds D.
    std::vector<std::wstring> result2;
    for (const std::wstring& key : keys) {
        if (Contains(ticked, key))
            result2.push_back(key);
    }
    for (const std::wstring& key : ticked) {
        if (!Contains(keys, key))
            result2.push_back(key);
    }
    keys = std::move(result2);
    return true;
}

// Position 0, 0 is a placeholder for each control, as LayoutDialog places them in pixels. The list
// is missing from the template because it needs &pickerList at creation; WM_INITDIALOG makes it.
std::vector<WORD> PickerTemplate(const std::wstring& title)
{
    std::vector<WORD> t;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | DS_MODALFRAME | DS_SETFONT;
    PlvDialogs::BeginTemplate(t, style, 3, 300, 200, title.c_str());
    PlvDialogs::AddControl(t, SS_ENDELLIPSIS | SS_NOPREFIX, 0, 0, 10, 10, CounterId, L"STATIC", L"");
    PlvDialogs::AddControl(t, WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 50, 14, IDOK, L"BUTTON",
                           PlvLang::Translate(L"OK (F5)"));
    PlvDialogs::AddControl(t, WS_TABSTOP, 0, 0, 50, 14, IDCANCEL, L"BUTTON", PlvLang::Translate(L"Cancel"));
    return t;
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        // Set before the steps below because UpdateCount does nothing while openDialog is null.
        openDialog = dialog;
        pickerList = ListView{};
        // This points into the current tree rather than copying it, which is why a new tree has to
        // be handed over through AdoptTree.
        pickerList.root = PlvList::CurrentTree ? &PlvList::CurrentTree->root : nullptr;
        tickWidth = PlvTheme::CheckBoxWidth(dialog);
        CreateWindowExW(WS_EX_CLIENTEDGE, PlvList::ClassName, L"",
                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL, 0, 0, 0, 0, dialog, nullptr,
                        GetModuleHandleW(nullptr), &pickerList);
        PlaceDialog(dialog);
        // The list was created with no size, so it must be laid out here before its columns can be
        // fitted to it.
        LayoutDialog(dialog);
        PlvList::LayoutColumns(pickerList);
        UpdateCount();
        // Must follow the creation of the list, whose hwnd is compared there to leave it out.
        SubclassChildren(dialog);
        SetFocus(GetDlgItem(dialog, IDOK));
        PlvPlaces::KeepDialogPlace(dialog, L"grouppick", true, PlvScreen::Scale(480, Dpi(dialog)),
                                   PlvScreen::Scale(320, Dpi(dialog)));
        // FALSE keeps the focus set above; TRUE would let the dialog manager choose the control.
        return FALSE;
    }
    case WM_SIZE:
        LayoutDialog(dialog);
        if (pickerList.hwnd)
            PlvList::LayoutColumns(pickerList);
        return TRUE;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // A wheel message that a child leaves to default handling is passed up to the dialog, so
        // the list scrolls although OK has the focus.
        OnWheel(GET_WHEEL_DELTA_WPARAM(wParam), message == WM_MOUSEHWHEEL);
        return TRUE;
    case WM_COMMAND:
        // Esc and the close box arrive as IDCANCEL too. The id given to EndDialog becomes the
        // result Run tests.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            PlvList::ClosePopups(1);
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        PlvList::ClosePopups(1);
        return FALSE;
    default:
        return FALSE;
    }
}

void PlaceDialog(HWND dialog)
{
    const int dpi = Dpi(dialog);
    const int m = PlvScreen::Scale(Margin, dpi);
    RECT button = {0, 0, 50, 14};
    // Turns the 50 x 14 dialog units of the template's buttons into pixels; with left and top at
    // 0, right and bottom are the button's size.
    MapDialogRect(dialog, &button);
    int listWidth = PlvScreen::Scale(760, dpi), listHeight = PlvScreen::Scale(460, dpi);
    bool anchored = false;
    RECT programs = {};
    // A programs list that is missing or too small to be a useful model leaves the default size
    // and the centred position.
    if (PlvList::MainView.hwnd && GetWindowRect(PlvList::MainView.hwnd, &programs) &&
        programs.right - programs.left >= PlvScreen::Scale(200, dpi) &&
        programs.bottom - programs.top >= PlvScreen::Scale(100, dpi)) {
        listWidth = programs.right - programs.left;
        listHeight = programs.bottom - programs.top;
        anchored = true;
    }
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE));
    // Must agree with LayoutDialog, which takes the same margins off again. With m 8, a button 23
    // high and a list of 600 x 400, the client area is 616 x 447.
    RECT frame = {0, 0, listWidth + 2 * m, listHeight + button.bottom + 3 * m};
    AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, static_cast<UINT>(dpi));
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // AdjustWindowRectExForDpi moves frame.left and frame.top below 0 by the border and caption.
    // With programs.left 100, m 8 and frame.left -8, x is 84: the client area begins at 92 and the
    // list at 100.
    int x = 0, y = 0;
    if (anchored) {
        // The client point (m, m), where the list begins, falls on the programs list.
        x = programs.left - m - (-frame.left);
        y = programs.top - m - (-frame.top);
    } else {
        HWND owner = GetWindow(dialog, GW_OWNER);
        RECT around = {};
        GetWindowRect(owner ? owner : GetDesktopWindow(), &around);
        x = (around.left + around.right - width) / 2;
        y = (around.top + around.bottom - height) / 2;
    }
    POINT place = PlvPlaces::ClampToWorkArea(x, y, width, height);
    SetWindowPos(dialog, nullptr, place.x, place.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Works upward from the bottom edge: the button row takes its fixed height and the list gets the
// rest, never less than 0. The moves do not repaint; the one InvalidateRect at the end does.
void LayoutDialog(HWND dialog)
{
    const int dpi = Dpi(dialog);
    const int m = PlvScreen::Scale(Margin, dpi);
    RECT button = {0, 0, 50, 14};
    MapDialogRect(dialog, &button);
    const int bw = button.right, bh = button.bottom;
    RECT client = {};
    GetClientRect(dialog, &client);
    const int w = client.right, h = client.bottom;
    if (pickerList.hwnd)
        MoveWindow(pickerList.hwnd, m, m, std::max(0, w - 2 * m), std::max(0, h - 3 * m - bh), FALSE);
    const int y = h - bh - m;
    MoveWindow(GetDlgItem(dialog, IDCANCEL), w - bw - m, y, bw, bh, FALSE);
    // Leaves half a margin between the buttons. With w 400, bw 75 and m 8, OK spans 238 to 313 and
    // Cancel starts at 317; the counter ends at 234.
    MoveWindow(GetDlgItem(dialog, IDOK), m / 2 + w - 2 * m - 2 * bw, y, bw, bh, FALSE);
    const int counterHeight = PlvScreen::Scale(16, dpi);
    MoveWindow(GetDlgItem(dialog, CounterId), m, y + (bh - counterHeight) / 2, std::max(0, w - 3 * m - 2 * bw),
               counterHeight, FALSE);
    InvalidateRect(dialog, nullptr, TRUE);
}

void UpdateCount()
{
    if (!openDialog)
        return;
    std::wstring text = PlvLang::Format(L"Ticked items: %1", std::to_wstring(ticked.size()));
    SetDlgItemTextW(openDialog, CounterId, text.c_str());
}

// F5 acts as a click on OK whichever subclassed window has the focus. Returning 0 for repeats as
// well keeps the key from the control itself.
LRESULT CALLBACK F5SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data)
{
    if (message == WM_KEYDOWN && wParam == VK_F5) {
        // A held key repeats: only its first press counts.
        if (!(lParam & (1 << 30))) {
            auto dialog = reinterpret_cast<HWND>(data);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        }
        return 0;
    }
    // The last message a window gets, and so the last chance to take the subclass off; it is still
    // passed on.
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(window, F5SubclassProc, id);
    return DefSubclassProc(window, message, wParam, lParam);
}

// Key messages go to the focused control and not to its parent, so each child needs the subclass
// as well as the dialog.
void SubclassChildren(HWND dialog)
{
    SetWindowSubclass(dialog, F5SubclassProc, F5SubclassId, reinterpret_cast<DWORD_PTR>(dialog));
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) -> BOOL {
            if (child != pickerList.hwnd)
                SetWindowSubclass(child, F5SubclassProc, F5SubclassId, static_cast<DWORD_PTR>(data));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(dialog));
}

HWND OpenDialog()
{
    return openDialog;
}

ListView& PickerList()
{
    return pickerList;
}

const std::vector<std::wstring>& TickedKeys()
{
    return ticked;
}

bool IsPickerList(const ListView& list)
{
    if (!pickerList.hwnd)
        return false;
    // A pop-up has a record of its own, so it is recognised by its level and by the cascade
    // starting at the picker's list.
    return &list == &pickerList || (list.level > 0 && PlvList::CascadeRoot == &pickerList);
}

int TickBoxWidth()
{
    if (!pickerList.hwnd)
        return 0;
    return PlvScreen::Scale(6, PlvList::ListDpi()) + tickWidth;
}

// An empty result means the row takes no tick. Folders with a path do get a key, so they can be
// ticked as a whole.
std::wstring TickKey(const ListView& list, int row)
{
    const std::vector<ListItem>& rows = PlvList::Rows(list);
    if (!PlvList::CurrentTree || row < 0 || row >= static_cast<int>(rows.size()))
        return {};
    const ListItem& item = rows[static_cast<size_t>(row)];
    if (PlvList::IsSpecialRow(item) || item.kind != KindEntry || !item.groupId.empty() || !item.extraId.empty() ||
        item.isShellFolder || item.path.empty())
        return {};
    return KeyOf(item.path);
}

bool IsTicked(const std::wstring& key)
{
    return Contains(ticked, key);
}

// A press on a tickable row merely arms it; OnButtonUp makes the change. On a folder the tick area
// arms and the rest opens or closes its pop-up: with the row at 200 and a tick area of 22, x 221
// arms and 222 opens.
void OnButtonDown(ListView& list, int x, int y)
{
    list.pressedRow = -1;
    const int row = PlvList::HitTest(list, x, y);
    const std::vector<ListItem>& rows = PlvList::Rows(list);
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    const ListItem& item = rows[static_cast<size_t>(row)];
    const bool hasKey = !TickKey(list, row).empty();
    if (hasKey && (!item.isFolder || x < PlvList::RowRect(list, row).left + TickBoxWidth())) {
        list.pressedRow = row;
        // Capture brings the release here even when the pointer has left the list, so pressedRow
        // is not left armed.
        if (list.hwnd)
            SetCapture(list.hwnd);
        return;
    }
    if (!item.isFolder)
        return;
    PlvList::StopHoverTimers();
    if (row == list.openRow)
        PlvList::ClosePopups(list.level + 1);
    else
        PlvList::OpenPopup(list, row);
}

void OnButtonUp(ListView& list, int x, int y)
{
    // Taken and cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once. Letting go
    // over another row leaves the ticks alone.
    const int pressed = list.pressedRow;
    list.pressedRow = -1;
    if (list.hwnd && GetCapture() == list.hwnd)
        ReleaseCapture();
    if (pressed < 0 || PlvList::HitTest(list, x, y) != pressed)
        return;
    const std::wstring key = TickKey(list, pressed);
    if (key.empty())
        return;
    // Erasing keeps the order of the others and a new key goes last, which is the order Run
    // appends new keys in.
    auto at = std::find_if(ticked.begin(), ticked.end(), [&](const std::wstring& k) { return SameKey(k, key); });
    if (at != ticked.end())
        ticked.erase(at);
    else
        ticked.push_back(key);
    if (list.hwnd)
        InvalidateRect(list.hwnd, nullptr, FALSE);
    UpdateCount();
}

void OnWheel(int delta, bool horizontal)
{
    if (!pickerList.hwnd)
        return;
    // These layouts scroll by rows, so sideways wheel travel is dropped.
    if (pickerList.singleColumn || pickerList.verticalColumns) {
        if (!horizontal)
            PlvList::WheelRows(pickerList, delta);
        return;
    }
    // Turning the wheel toward the user moves right.
    wheelRemainder += horizontal ? delta : -delta;
    // Finer wheels send less than WHEEL_DELTA, which is 120. Three messages of -50 add up to 150:
    // one column to the right, with 30 left over.
    while (wheelRemainder >= WHEEL_DELTA) {
        wheelRemainder -= WHEEL_DELTA;
        PlvList::ScrollToColumn(pickerList, pickerList.firstColumn + 1);
    }
    while (wheelRemainder <= -WHEEL_DELTA) {
        wheelRemainder += WHEEL_DELTA;
        PlvList::ScrollToColumn(pickerList, pickerList.firstColumn - 1);
    }
}

void AdoptTree(ProgramsTree* tree)
{
    if (!pickerList.hwnd || !tree)
        return;
    pickerList.root = &tree->root;
    // Row numbers of the old tree mean nothing in the new one. The ticks are key strings, not
    // pointers, so they need no change.
    pickerList.openRow = -1;
    pickerList.pressedRow = -1;
    PlvList::LayoutColumns(pickerList);
    InvalidateRect(pickerList.hwnd, nullptr, FALSE);
}

void SetPickForTests(PickForTests pick)
{
    pickForTests = pick;
}

} // namespace PlvGroupPick
