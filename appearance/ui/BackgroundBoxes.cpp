// The two background boxes of the settings window: filling, drawing, previewing, the procedure
// on their drop-down lists, and the colour and picture choosers with the entries' menu.
#include "appearance/ui/SettingsAppearance.h"

#include "appearance/Backgrounds.h"
#include "appearance/Theme.h"
#include "base/App.h"
#include "base/dialogs/Dialogs.h"
#include "base/Handles.h"
#include "base/Lang.h"
#include "base/Payloads.h"

#include <windowsx.h>

#include <memory>

namespace PlvAppearance {

namespace {

// AttachList sets the property under this name, and BackgroundListProc reads and removes it, so
// all three must use the same string.
const wchar_t LinkProperty[] = L"PLV_AppData";

// The static is made on first use. While it holds no runner, RunColourDialog shows the real
// dialog.
ColourDialogRunner& ColourRunner()
{
    static ColourDialogRunner runner;
    return runner;
}

MenuRunner& ChoiceMenuRunner()
{
    static MenuRunner runner;
    return runner;
}

// What a drop-down list finds through its property.
struct ListLink {
    // Both pointers are borrowed: the Data and the Chooser must stay at the same address for as
    // long as the list window lives.
    Data* data = nullptr;
    Chooser* chooser = nullptr;
};

// Falls back to 96, the unscaled value, when there is no window or its DPI cannot be read.
int WindowDpi(HWND window)
{
    UINT dpi = window ? GetDpiForWindow(window) : 0;
    return dpi ? static_cast<int>(dpi) : 96;
}

void Warn(HWND owner, const std::wstring& text)
{
    MessageBoxW(owner, text.c_str(), PlvApp::ProductName, MB_OK | MB_ICONWARNING);
}

bool IsAction(const BackgroundChoice& choice)
{
    return choice.kind == BackgroundChoice::AddPicture || choice.kind == BackgroundChoice::AddColour;
}

// Compares ordinally without regard to case, so two spellings of one file path count as the same
// source, and so do colour names that differ only in case.
bool SameSource(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool Valid(const Chooser& chooser, int index)
{
    return index >= 0 && index < static_cast<int>(chooser.entries.size());
}

// The value of which is also the box's index: 0 is the window's box, 1 the widgets'.
Chooser& OtherOf(Data& data, const Chooser& chooser)
{
    return data.boxes[chooser.which == 1 ? 0 : 1];
}

// The source the box falls back to: the widgets follow the window, the window shows none.
std::wstring FallbackSource(const Chooser& chooser)
{
    return chooser.which == 1 ? PlvBackgrounds::WindowSource() : std::wstring();
}

// CB_SETCURSEL sends the parent no selection notice, so this moves only what the box shows; the
// background changes through ApplyBackgroundChoice. An index of -1 clears the selection.
void Select(const Chooser& chooser, int index)
{
    SendMessageW(chooser.box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool RunColourDialog(HWND owner, const std::wstring& oldName, std::wstring& name, COLORREF& colour,
                     std::function<void(COLORREF)> preview)
{
    if (ColourRunner())
        return ColourRunner()(owner, oldName, name, colour, std::move(preview));
    // The real dialog writes into a local, so the caller's name changes only when the user
    // confirms.
    std::wstring chosen;
    if (!PlvDialogs::ColourDialog(owner, oldName, chosen, colour, std::move(preview)))
        return false;
    name = chosen;
    return true;
}

// The picture the user chose; empty when cancelled or when no picker could be made.
std::wstring PickImage(HWND owner)
{
    PlvApp::ComPtr<IFileOpenDialog> dialog;
    if (FAILED(PlvDialogs::MakeOpenPicker(&dialog.p)) || !dialog)
        return {};
    std::wstring label = PlvLang::Translate(L"Images (*.jpg, *.png, *.bmp)");
    COMDLG_FILTERSPEC types[] = {{label.c_str(), L"*.jpg;*.jpeg;*.png;*.bmp"}};
    dialog->SetFileTypes(1, types);
    dialog->SetTitle(PlvLang::Translate(L"Add a background image"));
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options)))
        options = 0;
    // The choice is stored as a path, so the picker is limited to file system items that exist. If
    // that limit cannot be set, the picker is not shown at all.
    if (FAILED(dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST)))
        return {};
    if (FAILED(PlvDialogs::ShowPicker(dialog.p, owner, L"BackgroundImage")))
        return {};
    PlvApp::ComPtr<IShellItem> result;
    if (FAILED(dialog->GetResult(&result.p)))
        return {};
    return PlvDialogs::FileSystemPath(result.p);
}

// The entry under a point of the list's client area; -1 outside the entries.
int EntryAt(HWND list, const Chooser& chooser, LPARAM point)
{
    LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, point);
    // A nonzero high word means the point is outside the client area. The low word still names the
    // nearest entry then, so it must not be used before this test.
    if (HIWORD(hit) != 0)
        return -1;
    int index = static_cast<int>(LOWORD(hit));
    return Valid(chooser, index) ? index : -1;
}

// Only colours and pictures the user added have a menu. The -1 that EntryAt returns gives false
// here, so callers can pass its result straight in.
bool HasMenu(const Chooser& chooser, int index)
{
    if (!Valid(chooser, index))
        return false;
    int kind = chooser.entries[static_cast<size_t>(index)].kind;
    return kind == BackgroundChoice::UserColour || kind == BackgroundChoice::UserPicture;
}

} // namespace

// The chooser owns its swatch bitmaps, which are freed here with it.
Chooser::~Chooser()
{
    DropSwatches(*this);
}

void SetColourDialogForTests(ColourDialogRunner runner)
{
    ColourRunner() = std::move(runner);
}

void SetChoiceMenuForTests(MenuRunner runner)
{
    ChoiceMenuRunner() = std::move(runner);
}

// Call this after the entries are replaced, as FillChooser does: both vectors are sized to the
// entries of that moment. Clearing the made marks lets DrawBackgroundItem ask for each swatch
// again when it next draws the entry.
void DropSwatches(Chooser& chooser)
{
    for (HBITMAP swatch : chooser.swatches)
        if (swatch)
            DeleteObject(swatch);
    chooser.swatches.assign(chooser.entries.size(), nullptr);
    chooser.made.assign(chooser.entries.size(), false);
    // Swatches still being made belong to the entries as they were (another theme, other entries).
    chooser.swatchTag++;
}

void TakeSwatch(Data& data, HWND settings, LPARAM lParam)
{
    std::unique_ptr<PlvBackgrounds::MadeSwatch> made =
        PlvPayloads::Take<PlvBackgrounds::MadeSwatch>(settings, PlvSettings::MsgSwatchMade, lParam);
    if (!made)
        return;
    for (Chooser& chooser : data.boxes) {
        // The tag carries the box in its lowest bit and the chooser's counter above it: counter 5
        // for box 1 gives 11. A swatch asked for before the last DropSwatches has an older counter
        // and matches neither box.
        if (made->tag != (chooser.swatchTag << 1 | static_cast<unsigned>(chooser.which)) ||
            chooser.swatches.size() != chooser.entries.size())
            continue;
        for (size_t i = 0; i < chooser.entries.size() && made->bitmap; i++) {
            const BackgroundChoice& choice = chooser.entries[i];
            // Same as the window has no picture of its own, so it is matched by the window's
            // current source, the same substitution DrawBackgroundItem makes when asking.
            const std::wstring source =
                choice.kind == BackgroundChoice::SameAsWindow ? PlvBackgrounds::CurrentSource(0) : choice.source;
            // Passes over entries that never asked, those that already have a bitmap, and those
            // with another source. Matching by source rather than by index keeps this right after
            // RemoveChoice has shifted the entries.
            if (!chooser.made[i] || chooser.swatches[i] || source != made->source)
                continue;
            // The chooser now owns the bitmap. Clearing the pointer ends the loop, so that two
            // entries cannot hold, and later delete, the same handle.
            chooser.swatches[i] = made->bitmap;
            made->bitmap = nullptr;
        }
        if (chooser.box)
            InvalidateRect(chooser.box, nullptr, TRUE);
        if (chooser.list)
            InvalidateRect(chooser.list, nullptr, TRUE);
    }
}

// A picture still being decoded keeps its path in addedPicture and is looked at again on the next
// call.
void CheckAddedPictures(HWND settings, Data& data)
{
    for (Chooser& chooser : data.boxes) {
        if (chooser.addedPicture.empty() || PlvBackgrounds::IsPending(chooser.which))
            continue;
        // Copied and cleared before the warning, because a message box dispatches messages while
        // it is open and a second call in that time would warn again.
        const std::wstring path = chooser.addedPicture;
        chooser.addedPicture.clear();
        // Another choice made meanwhile is what the box shows now: nothing to say of this one.
        if (SameSource(PlvBackgrounds::CurrentSource(chooser.which), PlvBackgrounds::FileSource(path)) &&
            !PlvBackgrounds::IsDrawable(chooser.which))
            Warn(settings, PlvLang::Format(L"This image could not be read:\n\n%1", path));
    }
}

void DropAllSwatches(Data& data)
{
    for (Chooser& chooser : data.boxes) {
        DropSwatches(chooser);
        if (chooser.box)
            InvalidateRect(chooser.box, nullptr, TRUE);
        if (chooser.list)
            InvalidateRect(chooser.list, nullptr, TRUE);
    }
}

// Rebuilds the entries and the box together and selects the entry for the given source, without
// applying it. Only the fixed entries are translated; names the user gave are shown as they are.
void FillChooser(Chooser& chooser, const std::wstring& source)
{
    chooser.entries = BackgroundChoices(chooser.which == 1);
    for (BackgroundChoice& choice : chooser.entries)
        if (choice.kind == BackgroundChoice::None || choice.kind == BackgroundChoice::AddColour ||
            choice.kind == BackgroundChoice::Taskbar || choice.kind == BackgroundChoice::SameAsWindow)
            choice.label = PlvLang::Translate(choice.label.c_str());
    int index = FindChoice(chooser.entries, source);
    DropSwatches(chooser);
    SendMessageW(chooser.box, CB_RESETCONTENT, 0, 0);
    // Strings are added in the order of the entries, so an index in the box is also an index into
    // entries. Drawing, selecting and removing depend on this.
    for (const BackgroundChoice& choice : chooser.entries)
        SendMessageW(chooser.box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.label.c_str()));
    Select(chooser, index);
    chooser.applied = index;
}

int FallbackChoice(const Chooser& chooser)
{
    return FindChoice(chooser.entries, FallbackSource(chooser));
}

void ApplyBackgroundChoice(Data& data, Chooser& chooser, int index)
{
    // An index of -1, from a source that was not found, ends here with nothing changed.
    if (!Valid(chooser, index))
        return;
    const BackgroundChoice choice = chooser.entries[static_cast<size_t>(index)];
    // The two Add rows are not backgrounds; ColourBox and AddImage do their work.
    if (IsAction(choice))
        return;
    // The index alone is not enough, since a preview can have changed the background while the box
    // kept its entry. Callers that need the choice applied regardless set applied to -1 first.
    if (index == chooser.applied && SameSource(choice.source, PlvBackgrounds::CurrentSource(chooser.which)))
        return;
    HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    // The taskbar's colour is what As Windows follows, so choosing it makes the theme follow too.
    bool themeChanged = false;
    if (chooser.which == 0 && choice.kind == BackgroundChoice::Taskbar &&
        PlvTheme::ThemeSetting() != PlvTheme::ThemeAsWindows) {
        PlvTheme::SetThemeSetting(PlvTheme::ThemeAsWindows);
        themeChanged = true;
    }
    // A picture that cannot be drawn is still the choice: the background is then plain.
    PlvBackgrounds::ApplySoon(choice.source, chooser.which);
    FillThemeList(data.settings);
    // The swatches are dropped with the theme because they were made for the old one; the next
    // drawing asks for new ones.
    if (themeChanged) {
        PlvBackgrounds::ReloadSoon();
        DropAllSwatches(data);
    }
    chooser.applied = index;
    RefreshMainWindow(data.main);
    SetCursor(old);
}

bool MeasureItem(HWND settings, MEASUREITEMSTRUCT& item)
{
    // Returns false for other controls, so the caller knows that the item was not measured here.
    if (item.CtlType != ODT_COMBOBOX || (item.CtlID != 6102 && item.CtlID != 6161))
        return false;
    // Each part is scaled and rounded by itself, as in DrawBackgroundItem, so the swatch fits
    // exactly. At 144 DPI the swatch is 36 and each margin 4.5 rounded to 5, which makes a height
    // of 46.
    int dpi = WindowDpi(settings);
    // A 24-pixel swatch with 3 pixels above and below.
    item.itemHeight = static_cast<UINT>(MulDiv(24, dpi, 96) + 2 * MulDiv(3, dpi, 96));
    return true;
}

void DrawBackgroundItem(HWND settings, Data& data, Chooser& chooser, const DRAWITEMSTRUCT& item)
{
    HDC dc = item.hDC;
    bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // An item number of -1 means the box has no selection; the background is filled, and there is
    // no entry to draw.
    if (item.itemID == static_cast<UINT>(-1) || item.itemID >= chooser.entries.size())
        return;
    const BackgroundChoice& choice = chooser.entries[item.itemID];
    int dpi = WindowDpi(settings);
    int s = MulDiv(24, dpi, 96), p = MulDiv(3, dpi, 96);
    SetBkMode(dc, TRANSPARENT);
    // The highlight colour comes first, so a missing picture is grey only while it is not
    // selected.
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : choice.missing ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    RECT text = item.rcItem;
    if (IsAction(choice)) {
        DrawTextW(dc, choice.label.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        return;
    }
    RECT swatch = {item.rcItem.left + p, (item.rcItem.top + item.rcItem.bottom - s) / 2, 0, 0};
    swatch.right = swatch.left + s;
    swatch.bottom = swatch.top + s;
    // These entries have no image to show: they are filled with the plain colour, and no swatch is
    // requested for them.
    bool plain = choice.kind == BackgroundChoice::None || choice.missing ||
                 (choice.kind == BackgroundChoice::SameAsWindow && PlvBackgrounds::CurrentSource(0).empty());
    HBITMAP bitmap = nullptr;
    if (!plain) {
        // The vectors are indexed by item number below, so they must first be brought to the
        // length of the entries.
        if (chooser.swatches.size() != chooser.entries.size())
            DropSwatches(chooser);
        // Marked before the request, so repaints while the worker is busy do not ask again. If no
        // bitmap ever comes, the entry keeps its filled square until the swatches are dropped.
        if (!chooser.made[item.itemID]) {
            chooser.made[item.itemID] = true;
            std::wstring source =
                choice.kind == BackgroundChoice::SameAsWindow ? PlvBackgrounds::CurrentSource(0) : choice.source;
            // A picture's swatch is made on the pictures' worker and comes as MsgSwatchMade.
            chooser.swatches[item.itemID] =
                PlvBackgrounds::SwatchSoon(source, s, settings, PlvSettings::MsgSwatchMade,
                                           chooser.swatchTag << 1 | static_cast<unsigned>(chooser.which));
        }
        bitmap = chooser.swatches[item.itemID];
    }
    if (bitmap) {
        HDC memory = CreateCompatibleDC(dc);
        // The old bitmap is selected back before the DC goes, so the swatch is left free to be
        // selected again or deleted later.
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(dc, swatch.left, swatch.top, s, s, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    } else {
        // An entry that is not plain but has no bitmap yet shows the window colour until
        // TakeSwatch delivers one and repaints.
        HBRUSH brush = CreateSolidBrush(plain ? PlvBackgrounds::PlainColour() : GetSysColor(COLOR_WINDOW));
        FillRect(dc, &swatch, brush);
        DeleteObject(brush);
    }
    HBRUSH frame = CreateSolidBrush(RGB(160, 160, 160));
    FrameRect(dc, &swatch, frame);
    DeleteObject(frame);
    text.left = swatch.right + MulDiv(6, dpi, 96);
    // In the open list a picture carries its remove mark at the right; the label ends before it.
    if (choice.kind == BackgroundChoice::UserPicture && !(item.itemState & ODS_COMBOBOXEDIT) &&
        data.removeMarkWidth > 0) {
        // The mark has the same width as the strip BackgroundListProc tests for clicks; the two
        // must change together. The closed box carries no mark, since only the list handles such
        // clicks.
        RECT mark = {item.rcItem.right - data.removeMarkWidth, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
        DrawTextW(dc, L"(-)", -1, &mark, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        text.right = mark.left;
    }
    DrawTextW(dc, choice.label.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

LRESULT CALLBACK BackgroundListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without the link the earlier procedure cannot be found, so the message gets the default
    // handling.
    auto* link = static_cast<ListLink*>(GetPropW(list, LinkProperty));
    if (!link)
        return DefWindowProcW(list, message, wParam, lParam);
    Data& data = *link->data;
    Chooser& chooser = *link->chooser;
    // Kept in a local because WM_NCDESTROY clears listProc before the last call through it.
    WNDPROC previous = chooser.listProc;
    switch (message) {
    case WM_LBUTTONDOWN: {
        int index = EntryAt(list, chooser, lParam);
        if (index >= 0 && chooser.entries[static_cast<size_t>(index)].kind == BackgroundChoice::UserPicture) {
            RECT item = {};
            SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
            // Both sides are in the list's client coordinates: with an entry ending at 200 and a
            // mark 30 wide, clicks from 170 on remove the picture. Clicks further left go on to
            // the list as an ordinary choice.
            if (GET_X_LPARAM(lParam) >= item.right - data.removeMarkWidth) {
                // Set before the removal, which can show a question and dispatch messages. The
                // release that belongs to this press is then dropped; otherwise the list would
                // take it as choosing an entry and close.
                chooser.swallowUp = true;
                RemoveChoice(data.settings, data, chooser, index);
                return 0;
            }
        }
        break;
    }
    case WM_LBUTTONUP:
        if (chooser.swallowUp) {
            chooser.swallowUp = false;
            return 0;
        }
        break;
    case WM_RBUTTONDOWN:
        // The press is held back from the list for entries with a menu; the menu itself comes with
        // the release.
        if (HasMenu(chooser, EntryAt(list, chooser, lParam)))
            return 0;
        break;
    case WM_RBUTTONUP: {
        int index = EntryAt(list, chooser, lParam);
        if (!HasMenu(chooser, index))
            break;
        POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(list, &at);
        // Kept in Data because the posted message has room only for the index and the box.
        // TrackPopupMenu needs screen coordinates, hence the conversion.
        data.menuPoint = at;
        // The open list holds the mouse, so it is closed first, and the menu is posted rather than
        // shown from inside the list's own message.
        SendMessageW(chooser.box, CB_SHOWDROPDOWN, FALSE, 0);
        PlvPayloads::PostCommand(data.settings, PlvSettings::MsgBackgroundMenu, static_cast<WPARAM>(index),
                                 chooser.which);
        return 0;
    }
    case WM_NCDESTROY:
        // The earlier procedure goes back first, then the property and the link go, and the
        // message is passed on last. The chooser reference outlives the link, which only pointed
        // to it.
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropW(list, LinkProperty);
        delete link;
        chooser.list = nullptr;
        chooser.listProc = nullptr;
        return CallWindowProcW(previous, list, message, wParam, lParam);
    default:
        break;
    }
    return CallWindowProcW(previous, list, message, wParam, lParam);
}

// Must run once for each list: a second call would store BackgroundListProc as its own
// predecessor, and each forwarded message would call itself without end.
void AttachList(Data& data, Chooser& chooser)
{
    COMBOBOXINFO info = {sizeof(info)};
    if (!GetComboBoxInfo(chooser.box, &info) || !info.hwndList)
        return;
    auto link = std::make_unique<ListLink>(ListLink{&data, &chooser});
    // The property is set before the procedure is swapped, so the first message already finds its
    // link. If it cannot be set, the link is freed and the list keeps its own procedure.
    if (!SetPropW(info.hwndList, LinkProperty, link.get()))
        return;
    link.release(); // the list frees it at WM_NCDESTROY
    chooser.list = info.hwndList;
    chooser.listProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(info.hwndList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BackgroundListProc)));
}

// An index of -1 adds a new colour; any other edits that entry, which must be a named colour.
// Saved, refused or cancelled, the run goes through the same steps afterwards, which end the
// preview and refill both boxes.
void ColourBox(HWND owner, Data& data, Chooser& chooser, int index)
{
    chooser.pending = false;
    std::wstring oldName;
    if (index >= 0 &&
        (!Valid(chooser, index) || !PlvBackgrounds::ColourName(chooser.entries[static_cast<size_t>(index)].source, oldName)))
        return;
    Chooser& other = OtherOf(data, chooser);
    // The source in use before the dialog opens, noted because the preview replaces it with each
    // colour picked.
    std::wstring noted = PlvBackgrounds::CurrentSource(chooser.which);
    // A new colour starts from the mean colour of the present background, an edited one from its
    // own value.
    COLORREF colour = PlvBackgrounds::MeanColour(chooser.which);
    if (index >= 0) {
        COLORREF own = 0;
        if (PlvBackgrounds::ColourOf(chooser.entries[static_cast<size_t>(index)].source, own))
            colour = own;
    }
    std::wstring name = oldName;
    int which = chooser.which;
    HWND main = data.main;
    // Captures the box number and the window handle by value, so the callback holds no reference
    // to the chooser or its entries.
    auto preview = [which, main](COLORREF picked) {
        PlvBackgrounds::ApplySoon(PlvBackgrounds::RgbSource(picked), which);
        RefreshMainWindow(main);
    };
    bool saved = false;
    if (RunColourDialog(owner, oldName, name, colour, preview)) {
        saved = index >= 0 ? PlvBackgrounds::EditUserColour(oldName, name, colour)
                           : PlvBackgrounds::AddUserColour(name, colour);
        if (!saved)
            Warn(owner, PlvLang::Translate(L"The color could not be saved in the registry."));
    }
    std::wstring newSource = PlvBackgrounds::ColourSource(name);
    std::wstring otherShown = PlvBackgrounds::CurrentSource(other.which);
    if (saved && index >= 0) {
        // The edited colour keeps its place wherever its old name was in use or noted.
        std::wstring oldSource = PlvBackgrounds::ColourSource(oldName);
        // If "Sea" is renamed "Deep", each of these four that named "Sea" now names "Deep". A
        // source left with the old name would point to a colour that is no longer stored.
        for (std::wstring* source : {&noted, &otherShown, &chooser.sourceAtOpen, &other.sourceAtOpen})
            if (SameSource(*source, oldSource))
                *source = newSource;
    }
    // Ends the preview, and shows an edited colour's new value wherever it is used.
    PlvBackgrounds::ApplySoon(noted, chooser.which);
    PlvBackgrounds::ApplySoon(otherShown, other.which);
    // User colours are listed in both boxes, so both are refilled. FillChooser also sets applied
    // to the entry for the source it is given.
    FillChooser(other, otherShown);
    FillChooser(chooser, noted);
    // A saved colour becomes this box's choice, even if it was edited while another was in use.
    // Otherwise the box stays on the noted background.
    int select = saved ? FindChoice(chooser.entries, newSource) : chooser.applied;
    Select(chooser, select);
    if (select >= 0) {
        // With -1 no index matches, so ApplyBackgroundChoice cannot return early when the edited
        // colour was already the one in use.
        chooser.applied = -1;
        ApplyBackgroundChoice(data, chooser, select);
    }
    RefreshMainWindow(data.main);
}

void AddImage(HWND owner, Data& data, Chooser& chooser)
{
    chooser.pending = false;
    std::wstring path = PickImage(owner);
    // After a cancel the box would still show the Add row that opened the picker, so the selection
    // goes back to the entry in use.
    if (path.empty()) {
        Select(chooser, chooser.applied);
        return;
    }
    if (!PlvBackgrounds::AddUserImage(path)) {
        Warn(owner, PlvLang::Translate(L"The image could not be added: the registry refused the write."));
        Select(chooser, chooser.applied);
        return;
    }
    // The new picture is listed in both boxes. Each is refilled with its own current source, so
    // the other box keeps its background.
    Chooser& other = OtherOf(data, chooser);
    FillChooser(other, PlvBackgrounds::CurrentSource(other.which));
    FillChooser(chooser, PlvBackgrounds::CurrentSource(chooser.which));
    // If the picture is not in the new list, this is -1: the selection is cleared and nothing is
    // applied.
    int index = FindChoice(chooser.entries, PlvBackgrounds::FileSource(path));
    Select(chooser, index);
    ApplyBackgroundChoice(data, chooser, index);
    // A picture decoded on the worker is checked when its decode ends (CheckAddedPictures).
    if (PlvBackgrounds::IsPending(chooser.which))
        chooser.addedPicture = path;
    else if (!PlvBackgrounds::IsDrawable(chooser.which))
        Warn(owner, PlvLang::Format(L"This image could not be read:\n\n%1", path));
}

// ChoiceMenu compares against these command numbers. Neither may be 0, which TrackPopupMenu
// returns when the menu is dismissed. The caller destroys the menu.
HMENU ChoiceMenuItems(bool colour)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    if (colour)
        AppendMenuW(menu, MF_STRING, 1, PlvLang::Translate(L"&Edit..."));
    AppendMenuW(menu, MF_STRING, 2, PlvLang::Translate(L"&Remove"));
    return menu;
}

void ChoiceMenu(HWND owner, Data& data, Chooser& chooser, int index)
{
    // The index comes by a posted message, and the entries may have changed since the click, so it
    // is tested again.
    if (!HasMenu(chooser, index))
        return;
    bool colour = chooser.entries[static_cast<size_t>(index)].kind == BackgroundChoice::UserColour;
    HMENU menu = ChoiceMenuItems(colour);
    if (!menu)
        return;
    UINT command = ChoiceMenuRunner()
                       ? ChoiceMenuRunner()(menu, data.menuPoint)
                       : static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, data.menuPoint.x,
                                                          data.menuPoint.y, 0, owner, nullptr));
    DestroyMenu(menu);
    if (command == 1 && colour)
        ColourBox(owner, data, chooser, index);
    else if (command == 2)
        RemoveChoice(owner, data, chooser, index);
}

void RemoveChoice(HWND owner, Data& data, Chooser& chooser, int index)
{
    if (!Valid(chooser, index))
        return;
    // A copy, because the entry is erased below while its source and label are still needed.
    const BackgroundChoice entry = chooser.entries[static_cast<size_t>(index)];
    Chooser& other = OtherOf(data, chooser);
    // The other box is affected in two ways: it may show this source now, or hold it in
    // sourceAtOpen. Either one calls for the question.
    bool otherShows = SameSource(PlvBackgrounds::CurrentSource(other.which), entry.source);
    bool otherNoted = SameSource(other.sourceAtOpen, entry.source);
    if (otherShows || otherNoted) {
        // Asked from a click in the open list, which holds the mouse: the question needs it.
        if (SendMessageW(chooser.box, CB_GETDROPPEDSTATE, 0, 0))
            SendMessageW(chooser.box, CB_SHOWDROPDOWN, FALSE, 0);
        const wchar_t* question =
            other.which == 1
                ? L"\"%1\" is also the widgets' background, which then goes back to Same as the window. Remove it?"
                : L"\"%1\" is also the window's background, which then goes back to None. Remove it?";
        std::wstring text = PlvLang::Format(question, entry.label);
        // No is the default button, and any answer but Yes leaves the entry and both backgrounds
        // as they were.
        if (MessageBoxW(owner, text.c_str(), PlvApp::ProductName, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return;
    }
    std::wstring rest;
    bool removed = false;
    if (entry.kind == BackgroundChoice::UserPicture && PlvBackgrounds::FilePath(entry.source, rest))
        removed = PlvBackgrounds::RemoveUserImage(rest);
    else if (entry.kind == BackgroundChoice::UserColour && PlvBackgrounds::ColourName(entry.source, rest))
        removed = PlvBackgrounds::RemoveUserColour(rest);
    // Also reached by entries that are not the user's own, which match neither branch above.
    // Nothing in the box has changed yet, so it still agrees with what is stored.
    if (!removed)
        return;

    // The three vectors lose the same position, so their indexes keep matching. The counter is not
    // raised, and swatches still being made for the remaining entries are therefore accepted when
    // they arrive.
    size_t at = static_cast<size_t>(index);
    if (at < chooser.swatches.size() && chooser.swatches[at])
        DeleteObject(chooser.swatches[at]);
    chooser.entries.erase(chooser.entries.begin() + index);
    if (at < chooser.swatches.size())
        chooser.swatches.erase(chooser.swatches.begin() + index);
    if (at < chooser.made.size())
        chooser.made.erase(chooser.made.begin() + index);
    SendMessageW(chooser.box, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
    // The entry in use is gone, so the fallback is applied in its place: Same as the window for
    // the widgets, None for the window.
    if (index == chooser.applied) {
        int fallback = FallbackChoice(chooser);
        Select(chooser, fallback);
        chooser.applied = -1;
        ApplyBackgroundChoice(data, chooser, fallback);
    } else {
        // Entries after the removed one move up by one: with entry 5 applied and entry 3 removed,
        // applied becomes 4.
        if (index < chooser.applied)
            --chooser.applied;
        // The box's face keeps the entry in use, not whatever the removal left selected.
        if (!SendMessageW(chooser.box, CB_GETDROPPEDSTATE, 0, 0))
            Select(chooser, chooser.applied);
    }

    // Otherwise sourceAtOpen would go on naming the removed entry.
    if (otherNoted)
        other.sourceAtOpen = FallbackSource(other);
    if (otherShows) {
        // The other box showed the removed entry, so it is refilled and its fallback applied as
        // well; with applied at -1 the call cannot return early.
        FillChooser(other, FallbackSource(other));
        other.applied = -1;
        ApplyBackgroundChoice(data, other, FallbackChoice(other));
    } else {
        // Only the list of the other box has changed here; it is refilled around its current
        // source, and nothing is applied.
        FillChooser(other, PlvBackgrounds::CurrentSource(other.which));
    }
}

} // namespace PlvAppearance
