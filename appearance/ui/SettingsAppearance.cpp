// The Appearance section of the settings window.
#include "appearance/ui/SettingsAppearance.h"

#include "appearance/Backgrounds.h"
#include "appearance/Sizes.h"
#include "appearance/Theme.h"
#include "appearance/ui/SettingsWindow.h"
#include "base/App.h"
#include "base/ListMerge.h"
#include "base/Payloads.h"
#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Screen.h"
#include "integration/Power.h"
#include "widgets/Room.h"

#include <windowsx.h>

#include <algorithm>

namespace PlvAppearance {

namespace {

enum : int {
    IdFontSize = 6104, IdTheme = 6106, IdIconSize = 6108, IdRowSpacing = 6110, IdLeftIconSize = 6112,
    IdShorten = 6113, IdMaxChars = 6115, IdBottomChars = 6163, IdBottomIconView = 6165, IdBottomIconSize = 6167,
    IdWidgetsBackground = 6161,
};

inline constexpr UINT MsgAppearanceChanged = WM_APP + 0x32;

// Falls back to 96, the unscaled DPI, without a window or when Windows reports 0.
int WindowDpi(HWND window)
{
    UINT dpi = window ? GetDpiForWindow(window) : 0;
    return dpi ? static_cast<int>(dpi) : 96;
}

// Fills a list with the entries, each carrying its value, and selects the current one.
void FillList(HWND dialog, int id, const std::vector<int>& values, const std::vector<std::wstring>& texts,
              int current)
{
    HWND list = GetDlgItem(dialog, id);
    // Emptied first, because the theme list is filled again whenever Windows changes between light
    // and dark.
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    // A current value that is not among the entries leaves the first one selected.
    int selected = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        // The value goes to the position the list reports, but the selection uses the loop's
        // index, so these lists must keep their entries in the order added. texts must be at least
        // as long as values.
        LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i].c_str()));
        SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), values[i]);
        if (values[i] == current)
            selected = static_cast<int>(i);
    }
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// The sizes 16 and 24 with a default of 16 give "16 (default)" and "24".
std::vector<std::wstring> SizeTexts(const std::vector<int>& sizes, int defaultSize)
{
    std::vector<std::wstring> texts;
    for (int size : sizes)
        texts.push_back(size == defaultSize ? PlvLang::Format(L"%1 (default)", std::to_wstring(size))
                                            : std::to_wstring(size));
    return texts;
}

} // namespace

void FillThemeList(HWND dialog)
{
    std::vector<std::wstring> texts;
    // Only the entry that follows Windows tells which theme that means now. The selection comes
    // from the setting in force, so refilling the list keeps a choice that is not yet saved.
    for (unsigned value = 0; value < 3; ++value) {
        std::wstring name = PlvLang::Translate(PlvTheme::ThemeName(value));
        if (value == PlvTheme::ThemeAsWindows)
            name = PlvLang::Format(PlvTheme::WindowsIsDark() ? L"%1 (now Dark)" : L"%1 (now Light)", name);
        texts.push_back(name);
    }
    FillList(dialog, IdTheme, {0, 1, 2}, texts, static_cast<int>(PlvTheme::ThemeSetting()));
}

namespace {

// The selected entry's value; false without a selection.
bool SelectedValue(HWND dialog, int id, int& value)
{
    LRESULT selected = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    // Callers leave the setting alone when nothing is selected, and value keeps what it had.
    if (selected == CB_ERR)
        return false;
    value = static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
    return true;
}

// Selects the entry that carries the value.
void SelectValue(HWND dialog, int id, int value)
{
    // Without a match the selection stays. CB_SETCURSEL sends no CBN_SELCHANGE, so putting a size
    // back does not start another preview.
    const LRESULT count = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++) {
        if (SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value) {
            SendDlgItemMessageW(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
}

// A size chosen in a list (the font, the icons, the row spacing) makes the widgets and the panels'
// rows taller: shown in the menu unless it leaves a widget undrawn that a window as tall
// as the work area drew before; then the size goes back, in the list too, and the box names it.
void PreviewSize(HWND settings, const Data& data, int id, int now, int chosen, void (*set)(int))
{
    // Both steps capture the locals here by reference, so they have to run before this function
    // returns.
    PlvWidgets::RoomChange change;
    change.ask = PlvWidgets::RoomAsk::Size;
    change.make = [&] {
        set(chosen);
        return true;
    };
    // The setting and the list go back together; otherwise the list would show a size that is not
    // in force.
    change.undo = [&] {
        set(now);
        SelectValue(settings, id, now);
        return true;
    };
    change.owner = settings;
    // The menu is redrawn here just for a size that was kept.
    if (PlvWidgets::ChangeWithRoom(change) == PlvWidgets::RoomOutcome::Kept)
        RefreshMainWindow(data.main);
}

// Gives the unsigned setting the signature that PreviewSize expects of its setters.
void SetFontSize(int size)
{
    PlvTheme::SetFontSizeSetting(static_cast<unsigned>(size));
}

void Warn(HWND owner, const wchar_t* english)
{
    MessageBoxW(owner, PlvLang::Translate(english), PlvApp::ProductName, MB_OK | MB_ICONWARNING);
}

// The pointer leads into data and is good as long as data lives. Null tells the caller that the
// control is not a background box.
Chooser* ChooserOf(Data& data, int id)
{
    for (Chooser& chooser : data.boxes)
        if (chooser.id == id)
            return &chooser;
    return nullptr;
}

} // namespace

std::vector<int> FontSizeChoices()
{
    // 0 stands for the default size and comes first; the two label functions below turn it into
    // words.
    std::vector<int> choices = {0};
    for (int size : PlvTheme::FontSizes())
        choices.push_back(size);
    return choices;
}

// The untranslated form of FontSizeText. Size 11 gives "11 pt"; size 0 gives "Default (9 pt)" when
// Windows' size is 9, or plain "Default" when it is not known.
std::wstring FontSizeLabel(int size, int dpi)
{
    if (size > 0)
        return std::to_wstring(size) + L" pt";
    int windows = PlvTheme::DefaultFontSize(dpi);
    return windows > 0 ? L"Default (" + std::to_wstring(windows) + L" pt)" : std::wstring(L"Default");
}

std::wstring FontSizeText(int size, int dpi)
{
    if (size > 0)
        return std::to_wstring(size) + L" pt";
    int windows = PlvTheme::DefaultFontSize(dpi);
    return windows > 0 ? PlvLang::Format(L"Default (%1 pt)", std::to_wstring(windows))
                       : std::wstring(PlvLang::Translate(L"Default"));
}

void RefreshMainWindow(HWND main)
{
    // The settings can be used without a menu window; there is then nothing to redraw.
    if (!main)
        return;
    PlvPayloads::SendCommand(main, MsgAppearanceChanged);
    // Paints now rather than when the queue is empty, so the user sees the effect while still
    // choosing.
    UpdateWindow(main);
}

namespace {

// A power button's glyph, centred in its square in the colours the dialog gives its texts.
void DrawPowerGlyph(HWND settings, const DRAWITEMSTRUCT& item)
{
    // Asking the dialog does two things: it returns the background brush and sets the text colour
    // in the DC. It must therefore come before GetTextColor below.
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(settings, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(item.hDC),
                                                       reinterpret_cast<LPARAM>(item.hwndItem)));
    FillRect(item.hDC, &item.rcItem, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
    // Room for one character and the ending null; the control's text is just the glyph that
    // CreatePage put there.
    wchar_t glyph[2] = {};
    GetWindowTextW(item.hwndItem, glyph, 2);
    PlvPower::DrawIconGlyph(item.hDC, item.rcItem, glyph[0], GetTextColor(item.hDC),
                            MulDiv(16, WindowDpi(settings), 96));
}

// "(-)" in the dialog's font with 6 pixels on each side.
int MeasureRemoveMark(HWND settings)
{
    // Both sides together: 12 pixels at 96 DPI, 18 at 144. Without a DC to measure the text, this
    // margin is all that is returned.
    int margin = 2 * MulDiv(6, WindowDpi(settings), 96);
    HDC dc = GetDC(settings);
    if (!dc)
        return margin;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(settings, WM_GETFONT, 0, 0)));
    SIZE size = {};
    GetTextExtentPoint32W(dc, L"(-)", 3, &size);
    // The old font goes back before the DC is released, so the dialog's font is not left selected
    // in it.
    SelectObject(dc, old);
    ReleaseDC(settings, dc);
    return size.cx + margin;
}

} // namespace

// First notes the settings in force, then fills the controls from them. Those notes serve both
// ways out: SaveAll compares with them and UndoPreviews returns to them. The caller owns the
// result and frees it with DeleteData.
Data* CreatePage(HWND settings, HWND main, bool focusWidgets)
{
    auto* data = new Data;
    data->settings = settings;
    data->main = main;
    data->focusWidgets = focusWidgets;
    // Box 0 is the window's background and box 1 the widgets'. The same number is used to ask for
    // the current source and to apply one.
    for (int which = 0; which < 2; ++which) {
        Chooser& chooser = data->boxes[which];
        chooser.which = which;
        chooser.id = which == 0 ? 6102 : IdWidgetsBackground;
        chooser.box = GetDlgItem(settings, chooser.id);
        chooser.sourceAtOpen = PlvBackgrounds::CurrentSource(which);
    }
    data->fontSize = PlvTheme::FontSizeSetting();
    data->theme = PlvTheme::ThemeSetting();
    data->iconSize = IconSize();
    data->rowSpacing = RowSpacing();
    data->leftIconSize = LeftIconSize();
    data->shortenNames = ShortenNames();
    data->maxNameChars = MaxNameChars();
    data->bottomNameChars = BottomNameChars();
    data->bottomIconView = BottomIconView();
    data->bottomIconSize = BottomIconSize();
    data->footerButtons = PlvPower::FooterButtons();
    data->offered = PlvPower::AvailableActions();

    // The menu's DPI counts, as that is where the font will be seen; the settings window may be on
    // another monitor.
    int dpi = WindowDpi(main ? main : settings);
    std::vector<int> fonts = FontSizeChoices();
    std::vector<std::wstring> fontTexts;
    for (int size : fonts)
        fontTexts.push_back(FontSizeText(size, dpi));
    FillList(settings, IdFontSize, fonts, fontTexts, static_cast<int>(data->fontSize));
    FillList(settings, IdIconSize, IconSizeChoices(), SizeTexts(IconSizeChoices(), 16), data->iconSize);
    std::vector<std::wstring> spacingTexts;
    std::vector<int> spacings = RowSpacingChoices();
    for (size_t i = 0; i < spacings.size(); ++i) {
        std::wstring name = PlvLang::Translate(RowSpacingName(spacings[i]));
        // The first spacing offered is taken to be the default, so the order of RowSpacingChoices
        // matters here.
        spacingTexts.push_back(i == 0 ? PlvLang::Format(L"%1 (default)", name) : name);
    }
    FillList(settings, IdRowSpacing, spacings, spacingTexts, data->rowSpacing);
    FillList(settings, IdLeftIconSize, PanelIconSizeChoices(), SizeTexts(PanelIconSizeChoices(), 48),
             data->leftIconSize);
    FillList(settings, IdBottomIconSize, PanelIconSizeChoices(), SizeTexts(PanelIconSizeChoices(), 32),
             data->bottomIconSize);
    FillThemeList(settings);
    CheckDlgButton(settings, IdShorten, data->shortenNames ? BST_CHECKED : BST_UNCHECKED);
    // Setting the numbers raises EN_CHANGE as typing does. The flag makes HandleMessage ignore it,
    // so filling the boxes is not taken for a change by the user.
    data->filling = true;
    SendDlgItemMessageW(settings, IdMaxChars, EM_LIMITTEXT, PlvSettings::NumberBoxDigits(IdMaxChars), 0);
    SetDlgItemInt(settings, IdMaxChars, static_cast<UINT>(data->maxNameChars), FALSE);
    SendDlgItemMessageW(settings, IdBottomChars, EM_LIMITTEXT, PlvSettings::NumberBoxDigits(IdBottomChars), 0);
    SetDlgItemInt(settings, IdBottomChars, static_cast<UINT>(data->bottomNameChars), FALSE);
    data->filling = false;
    PlvDialogs::EnableControl(GetDlgItem(settings, IdMaxChars), data->shortenNames);
    CheckDlgButton(settings, IdBottomIconView, data->bottomIconView ? BST_CHECKED : BST_UNCHECKED);
    // Tick box and glyph number n belong to offered[n]. HandleMessage goes back from a control to
    // its action the same way, so offered must not change while the window is open.
    for (size_t n = 0; n < data->offered.size(); ++n) {
        int action = data->offered[n];
        int index = static_cast<int>(n);
        CheckDlgButton(settings, PlvSettings::IdPowerTickFirst + index,
                       PlvPower::IsFooterButton(action) ? BST_CHECKED : BST_UNCHECKED);
        wchar_t glyph[2] = {PlvPower::ActionGlyph(action), 0};
        SetDlgItemTextW(settings, PlvSettings::IdPowerGlyphFirst + index, glyph);
    }
    for (Chooser& chooser : data->boxes) {
        std::wstring path;
        // A picture in use is listed, so the box can show it; when the list cannot take it the box
        // falls back below.
        if (PlvBackgrounds::FilePath(chooser.sourceAtOpen, path) && !path.empty())
            (void)PlvBackgrounds::AddUserImage(path);
        // Filled after the picture was added, so that the new entry is in the list.
        FillChooser(chooser, chooser.sourceAtOpen);
        // A negative applied means no entry stands for the source in use. The fallback is only
        // selected: sourceAtOpen keeps the real source, so leaving the box alone saves nothing.
        if (chooser.applied < 0)
            SendMessageW(chooser.box, CB_SETCURSEL, static_cast<WPARAM>(FallbackChoice(chooser)), 0);
        AttachList(*data, chooser);
    }
    data->removeMarkWidth = MeasureRemoveMark(settings);
    if (focusWidgets)
        SetFocus(GetDlgItem(settings, IdWidgetsBackground));
    return data;
}

void DeleteData(Data* data)
{
    delete data;
}

namespace {

// Asks the settings window for the chooser of the box's action entry, once.
void AskForChooser(Data& data, Chooser& chooser)
{
    // One pick can raise several notifications. The flag lets the first through and stops the rest
    // from opening a second chooser.
    if (chooser.pending)
        return;
    chooser.pending = true;
    // The chooser starts from a message of its own, handled under MsgChooseBackground, and not in
    // the middle of the box's notification.
    PlvPayloads::PostCommand(data.settings, PlvSettings::MsgChooseBackground, chooser.which == 1 ? 1 : 0);
}

// Tells apart the ways to choose: an ordinary entry is applied as soon as it is selected, while an
// action entry waits until it is confirmed or picked on the closed box.
void BoxNotification(Data& data, Chooser& chooser, int code)
{
    int index = static_cast<int>(SendMessageW(chooser.box, CB_GETCURSEL, 0, 0));
    // Without a selection the index is -1, which must not reach the entries; kind is then -1 and
    // matches no case.
    bool valid = index >= 0 && index < static_cast<int>(chooser.entries.size());
    int kind = valid ? chooser.entries[static_cast<size_t>(index)].kind : -1;
    bool action = kind == BackgroundChoice::AddPicture || kind == BackgroundChoice::AddColour;
    // Left alone while a request is pending, so a later notification cannot turn a request for a
    // picture into one for a colour.
    if (action && !chooser.pending)
        chooser.colourChooser = kind == BackgroundChoice::AddColour;
    bool open = SendMessageW(chooser.box, CB_GETDROPPEDSTATE, 0, 0) != 0;
    switch (code) {
    case CBN_SELCHANGE:
        // With the list open, the arrow keys raise this too, which previews each entry passed. An
        // action entry passed on the way does nothing, as the user may be heading for one beyond
        // it.
        if (valid && !action)
            ApplyBackgroundChoice(data, chooser, index);
        else if (action && !open)
            AskForChooser(data, chooser); // chosen by key on the closed box
        break;
    case CBN_DROPDOWN:
        // Each opening starts unconfirmed; CBN_SELENDOK sets the flag, and CBN_CLOSEUP reads it.
        chooser.confirmed = false;
        chooser.swallowUp = false;
        break;
    case CBN_CLOSEUP:
        // Closed without confirming, for instance by Esc, the box shows the applied entry again.
        // With a chooser pending the selection is left for now.
        if (chooser.confirmed && valid && !action)
            ApplyBackgroundChoice(data, chooser, index);
        else if (!chooser.confirmed && !chooser.pending)
            SendMessageW(chooser.box, CB_SETCURSEL, static_cast<WPARAM>(chooser.applied), 0);
        break;
    case CBN_SELENDOK:
        chooser.confirmed = true;
        if (action)
            AskForChooser(data, chooser);
        break;
    default:
        break;
    }
}

} // namespace

// True means the message is dealt with and result holds the answer. False lets the settings window
// go on with it, even where something was done here, as for a change of theme or DPI.
bool HandleMessage(Data& data, HWND settings, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result)
{
    result = 0;
    // lParam may be null for this message, so it is tested before the text is compared.
    // "ImmersiveColorSet" is what Windows sends when its colours or its light or dark mode change.
    if (message == WM_WININICHANGE && lParam &&
        lstrcmpW(reinterpret_cast<const wchar_t*>(lParam), L"ImmersiveColorSet") == 0) {
        // The settings window may hear the change before the menu's window does.
        PlvTheme::ForgetWindowsTheme();
        // Comes after the remembered theme is forgotten, because the list asks whether Windows is
        // dark now.
        FillThemeList(settings);
        DropAllSwatches(data);
        return false;
    }
    if (message == WM_DPICHANGED) {
        // The height of an entry with 3 units above and below: 30 pixels at 96 DPI. At 144 it is
        // 36 + 2 * 5 = 46, as MulDiv rounds 4.5 up.
        int height = MulDiv(24, WindowDpi(settings), 96) + 2 * MulDiv(3, WindowDpi(settings), 96);
        for (Chooser& chooser : data.boxes) {
            // -1 sets the height of the closed box, 0 that of the entries in the list; they are
            // separate and both have to follow the DPI.
            SendMessageW(chooser.box, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
            SendMessageW(chooser.box, CB_SETITEMHEIGHT, 0, height);
        }
        // The swatches and the mark's width were made for the old DPI.
        DropAllSwatches(data);
        data.removeMarkWidth = MeasureRemoveMark(settings);
        return false;
    }
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Negative or too large for controls that are not glyphs, which the next test sorts out.
        const int glyph = static_cast<int>(item->CtlID) - PlvSettings::IdPowerGlyphFirst;
        if (glyph >= 0 && glyph < static_cast<int>(data.offered.size())) {
            DrawPowerGlyph(settings, *item);
            result = TRUE;
            return true;
        }
        Chooser* chooser = ChooserOf(data, static_cast<int>(item->CtlID));
        if (!chooser)
            return false;
        DrawBackgroundItem(settings, data, *chooser, *item);
        result = TRUE;
        return true;
    }
    if (message == WM_CONTEXTMENU) {
        Chooser* chooser = nullptr;
        // wParam is the window that was clicked, so it is compared with the handles of the boxes,
        // not with their ids.
        for (Chooser& box : data.boxes)
            if (reinterpret_cast<HWND>(wParam) == box.box)
                chooser = &box;
        if (!chooser)
            return false;
        // -1 is how Windows marks a menu asked for by key, without a mouse position.
        if (lParam == -1) {
            // From the keyboard: under the box, a little in from its left edge.
            RECT rect = {};
            GetWindowRect(chooser->box, &rect);
            data.menuPoint = {rect.left + MulDiv(16, WindowDpi(settings), 96), rect.bottom};
        } else {
            // These macros keep the sign: on a monitor to the left of or above the main one the
            // coordinates are negative.
            data.menuPoint = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        }
        ChoiceMenu(settings, data, *chooser, static_cast<int>(SendMessageW(chooser->box, CB_GETCURSEL, 0, 0)));
        return true;
    }
    if (message == PlvSettings::MsgChooseBackground) {
        Chooser& chooser = data.boxes[wParam == 1 ? 1 : 0];
        // A message without a request pending opens nothing. Which chooser opens was settled when
        // the request was made, not by what is selected now.
        if (chooser.pending) {
            if (chooser.colourChooser)
                ColourBox(settings, data, chooser, -1);
            else
                AddImage(settings, data, chooser);
        }
        return true;
    }
    if (message == PlvSettings::MsgSwatchMade) {
        TakeSwatch(data, settings, lParam);
        return true;
    }
    if (message == PlvSettings::MsgBackgroundsDecoded) {
        CheckAddedPictures(settings, data);
        return true;
    }
    // wParam is the entry's index and lParam tells the box, the reverse of MsgChooseBackground,
    // where wParam tells the box.
    if (message == PlvSettings::MsgBackgroundMenu) {
        ChoiceMenu(settings, data, data.boxes[lParam == 1 ? 1 : 0], static_cast<int>(wParam));
        return true;
    }
    if (message != WM_COMMAND)
        return false;
    int id = LOWORD(wParam);
    int code = HIWORD(wParam);
    int value = 0;
    // The background boxes come first because their notifications need more than the single change
    // the other lists react to.
    if (Chooser* chooser = ChooserOf(data, id)) {
        BoxNotification(data, *chooser, code);
        return true;
    }
    int power = id - PlvSettings::IdPowerTickFirst;
    if (power >= 0 && power < static_cast<int>(data.offered.size())) {
        if (code == BN_CLICKED) {
            // Shown in the menu at once but not stored; SaveAll does that.
            PlvPower::ShowFooterButton(data.offered[static_cast<size_t>(power)],
                                       IsDlgButtonChecked(settings, id) == BST_CHECKED);
            RefreshMainWindow(data.main);
        }
        return true;
    }
    switch (id) {
    case IdFontSize:
        // Choosing the size already in force does nothing, which spares the check for room and a
        // redraw.
        if (code == CBN_SELCHANGE && SelectedValue(settings, id, value) &&
            static_cast<unsigned>(value) != PlvTheme::FontSizeSetting())
            PreviewSize(settings, data, id, static_cast<int>(PlvTheme::FontSizeSetting()), value, SetFontSize);
        return true;
    case IdIconSize:
    case IdRowSpacing:
    case IdLeftIconSize:
        if (code == CBN_SELCHANGE && SelectedValue(settings, id, value)) {
            // The size in force is read now, not taken from data: after several tries the preview
            // must go back to the last one kept, not to the one at open.
            if (id == IdIconSize)
                PreviewSize(settings, data, id, IconSize(), value, SetIconSize);
            else if (id == IdRowSpacing)
                PreviewSize(settings, data, id, RowSpacing(), value, SetRowSpacing);
            else
                PreviewSize(settings, data, id, LeftIconSize(), value, SetLeftIconSize);
        }
        return true;
    case IdBottomIconSize:
        if (code == CBN_SELCHANGE && SelectedValue(settings, id, value))
            PreviewSize(settings, data, id, BottomIconSize(), value, SetBottomIconSize);
        return true;
    case IdShorten:
        if (code == BN_CLICKED) {
            bool on = IsDlgButtonChecked(settings, IdShorten) == BST_CHECKED;
            SetShortenNames(on);
            // The number of characters has a meaning only while names are shortened, so its box
            // follows the tick.
            PlvDialogs::EnableControl(GetDlgItem(settings, IdMaxChars), on);
            RefreshMainWindow(data.main);
        }
        return true;
    case IdBottomIconView:
        if (code == BN_CLICKED) {
            SetBottomIconView(IsDlgButtonChecked(settings, IdBottomIconView) == BST_CHECKED);
            RefreshMainWindow(data.main);
        }
        return true;
    case IdMaxChars:
    case IdBottomChars:
        if (code == EN_CHANGE && !data.filling) {
            BOOL ok = FALSE;
            // ok turns FALSE for an empty box or a number too large to read, so such text changes
            // nothing.
            int typed = static_cast<int>(GetDlgItemInt(settings, id, &ok, FALSE));
            // A value out of range is a step of typing ("5" on the way to "50"): the preview waits.
            bool maxBox = id == IdMaxChars;
            // The limits are 10 to 100 for the first box and 4 to 100 for the second. Typing "50"
            // in the first skips "5" and applies 50; in the second, 5 is applied on the way.
            int low = maxBox ? 10 : 4;
            int current = maxBox ? MaxNameChars() : BottomNameChars();
            // Text out of range leaves the last good number in force, and that is the one SaveAll
            // sees.
            if (ok && typed >= low && typed <= 100 && typed != current) {
                maxBox ? SetMaxNameChars(typed) : SetBottomNameChars(typed);
                RefreshMainWindow(data.main);
            }
        }
        return true;
    case IdTheme:
        if (code == CBN_SELCHANGE && SelectedValue(settings, id, value) && value >= 0 && value <= 2 &&
            static_cast<unsigned>(value) != PlvTheme::ThemeSetting()) {
            // Set first, so that the backgrounds and swatches made again below are made for the
            // new theme.
            PlvTheme::SetThemeSetting(static_cast<unsigned>(value));
            PlvBackgrounds::ReloadSoon();
            DropAllSwatches(data);
            RefreshMainWindow(data.main);
        }
        return true;
    default:
        return false;
    }
}

bool Dispatch(Data* data, HWND settings, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result)
{
    // Without data the message counts as not handled and result is left untouched, so the settings
    // window can pass messages on before the page exists.
    return data && HandleMessage(*data, settings, message, wParam, lParam, result);
}

// Stores what the previews have already put in force. A failed write brings a warning and the
// value stays in use for this run.
void SaveAll(HWND settings, const Data& data)
{
    // Only what the user changed in this window is written: another running copy may have stored
    // its own change of the others meanwhile, and the values noted at open would undo it.
    const std::wstring window = PlvBackgrounds::CurrentSource(0), widgets = PlvBackgrounds::CurrentSource(1);
    if ((window != data.boxes[0].sourceAtOpen && !PlvBackgrounds::SaveWindowSource(window)) ||
        (widgets != data.boxes[1].sourceAtOpen && !PlvBackgrounds::SaveWidgetsSource(widgets)))
        Warn(settings, L"The background could not be saved in the registry; it is shown until PLV closes.");
    if (PlvTheme::ThemeSetting() != data.theme && !PlvTheme::SaveTheme(PlvTheme::ThemeSetting()))
        Warn(settings, L"The theme could not be saved in the registry; it is used until PLV closes.");
    if (PlvTheme::FontSizeSetting() != data.fontSize && !PlvTheme::SaveFontSize(PlvTheme::FontSizeSetting()))
        Warn(settings, L"The font size could not be saved in the registry; it is used until PLV closes.");
    // An unchanged value counts as saved without being written, so it cannot cause the warning.
    // One warning serves all the values in this group.
    auto save = [](auto now, auto atOpen, bool (*write)(decltype(now))) { return now == atOpen || write(now); };
    bool sizes = save(IconSize(), data.iconSize, SaveIconSize) && save(RowSpacing(), data.rowSpacing, SaveRowSpacing) &&
                 save(LeftIconSize(), data.leftIconSize, SaveLeftIconSize) &&
                 save(ShortenNames(), data.shortenNames, SaveShortenNames) &&
                 save(MaxNameChars(), data.maxNameChars, SaveMaxNameChars) &&
                 save(BottomNameChars(), data.bottomNameChars, SaveBottomNameChars) &&
                 save(BottomIconView(), data.bottomIconView, SaveBottomIconView) &&
                 save(BottomIconSize(), data.bottomIconSize, SaveBottomIconSize);
    if (!sizes)
        Warn(settings, L"The icon size or row spacing could not be saved in the registry; it is used until PLV closes.");
    const std::vector<int> shown = PlvPower::FooterButtons();
    // Unchanged buttons end the work here, so anything added to this function for other settings
    // must stand above this line.
    if (shown == data.footerButtons)
        return;
    // The buttons ticked and cleared here, carried onto the list as it is stored now.
    std::vector<int> merged;
    for (int action : PlvListMerge::Rebase(data.footerButtons, shown, PlvPower::ReadPowerButtons())) {
        // An action present twice after the merge is kept at its first place: 2, 5, 2 becomes 2,
        // 5.
        if (std::find(merged.begin(), merged.end(), action) == merged.end())
            merged.push_back(action);
    }
    // The buttons in force are replaced after the write has succeeded. If it fails, the menu keeps
    // the ones ticked in the window, as the warning says.
    if (PlvPower::WritePowerButtons(merged))
        PlvPower::SetFooterButtons(merged);
    else
        Warn(settings, L"The power buttons could not be saved in the registry; they are shown until PLV closes.");
}

// Puts back in memory what CreatePage noted and writes nothing to the registry, as previews were
// not stored either. Null means the page was never made, so there is nothing to undo.
void UndoPreviews(const Data* data)
{
    if (!data)
        return;
    // The theme goes back before the backgrounds, so these are asked for with the right theme in
    // force.
    PlvTheme::SetThemeSetting(data->theme);
    for (const Chooser& chooser : data->boxes)
        PlvBackgrounds::ApplySoon(chooser.sourceAtOpen, chooser.which);
    PlvTheme::SetFontSizeSetting(data->fontSize);
    SetIconSize(data->iconSize);
    SetRowSpacing(data->rowSpacing);
    SetLeftIconSize(data->leftIconSize);
    SetShortenNames(data->shortenNames);
    SetMaxNameChars(data->maxNameChars);
    SetBottomNameChars(data->bottomNameChars);
    SetBottomIconView(data->bottomIconView);
    SetBottomIconSize(data->bottomIconSize);
    PlvPower::SetFooterButtons(data->footerButtons);
    // One redraw at the end covers all the settings above, so the menu does not pass through
    // half-restored states.
    RefreshMainWindow(data->main);
}

} // namespace PlvAppearance
